// The fuse model read from FUSE elements, the state of the dialog's
// controls, the generated FUSE elements against avr-libc's factory values,
// the ".cfg" file and "MCU Settings.INI".
#include "ide/projects/config_bits.h"
#include "platform/ini.h"
#include "platform/user_folders.h"
#include "../support/avr_libc_fuses.h"
#include "projects_fixture.h"

namespace qb::test {
namespace test_config_bits {
namespace {

using ide::TConfigBits;

std::string Setting(int i, int mask, const std::string& text) {
  return "<TEXT" + std::to_string(i) + "><MASK>" + std::to_string(mask) + "</MASK><VALUE>0</VALUE><TEXT>" +
         text + "</TEXT></TEXT" + std::to_string(i) + ">";
}

std::string Bit(int k, const std::string& name, char def, const std::string& text = "") {
  std::string tag = "FUSE" + std::to_string(k);
  return "<" + tag + "><NAME>" + name + "</NAME><DEFAULT>" + def + "</DEFAULT><TEXT>" +
         (text.empty() ? name : text) + "</TEXT></" + tag + ">";
}

std::string Definition(const std::string& device, const std::string& list, const std::string& bytes) {
  return "<?xml version=\"1.0\"?><MCU><DEVICE_NAME>" + device + "</DEVICE_NAME><FUSE><LIST>" + list +
         "</LIST>" + bytes + "</FUSE></MCU>";
}

// LOW: a clock field with its start-up field (two clock settings share a
// text) and CKDIV8; HIGH: four single bits and a four-item boot size.
std::string MainFixture() {
  std::string low = "<LOW><NMB_TEXT>6</NMB_TEXT>" +
                    Setting(1, 128, "Divide clock by 8 [CKDIV8=0]") +
                    Setting(2, 63, "Ext. Clock; 6 CK + 0 ms [CKSEL=0000 SUT=00]") +
                    Setting(3, 63, "Ext. Clock; 6 CK + 65 ms [CKSEL=0000 SUT=10]") +
                    Setting(4, 63, "Int. RC Osc.; 6 CK + 14 CK [CKSEL=0010 SUT=00]") +
                    Setting(5, 63, "Crystal; 258 CK [CKSEL=1001 SUT=00]") +
                    Setting(6, 63, "Crystal; 1K CK [CKSEL=1000 SUT=01]") +
                    Bit(0, "CKDIV8", '0', "Divide clock by 8") + Bit(2, "SUT1", '1') + Bit(3, "SUT0", '0') +
                    Bit(4, "CKSEL3", '0') + Bit(5, "CKSEL2", '0') + Bit(6, "CKSEL1", '1') +
                    Bit(7, "CKSEL0", '0') + "</LOW>";
  std::string high = "<HIGH><NMB_TEXT>8</NMB_TEXT>" + Setting(1, 128, "Reset disabled [RSTDISBL=0]") +
                     Setting(2, 64, "debugWIRE [DWEN=0]") + Setting(3, 32, "Serial programming [SPIEN=0]") +
                     Setting(4, 6, "Boot Flash size=256 words [BOOTSZ=11]") +
                     Setting(5, 6, "Boot Flash size=512 words [BOOTSZ=10]") +
                     Setting(6, 6, "Boot Flash size=1024 words [BOOTSZ=01]") +
                     Setting(7, 6, "Boot Flash size=2048 words [BOOTSZ=00]") +
                     Setting(8, 1, "Boot reset vector [BOOTRST=0]") + Bit(0, "RSTDISBL", '1') +
                     Bit(1, "DWEN", '1') + Bit(2, "SPIEN", '0') + Bit(5, "BOOTSZ1", '0') +
                     Bit(6, "BOOTSZ0", '0') + Bit(7, "BOOTRST", '1') + "</HIGH>";
  return Definition("ATtest", "[LOW:HIGH]", low + high);
}

const ide::TFuseCheckBox* Box(const TConfigBits& c, const std::string& caption) {
  for (const auto& b : c.CheckBoxes)
    if (b.Shown && b.Caption == caption) return &b;
  return nullptr;
}

TEST(ConfigBits, ControlsFollowTheFuseElement) {
  TConfigBits c;
  ASSERT_TRUE(c.LoadDeviceDefinitionText(MainFixture(), "ATtest.qlk"));
  EXPECT_TRUE(c.Messages.empty());
  ASSERT_EQ(c.Bytes.size(), 2u);
  EXPECT_EQ(c.Bytes[0]->Name, "LOW");
  EXPECT_EQ(c.Bytes[1]->Name, "HIGH");
  // Each clock text once; the two crystal settings told apart by their digits.
  EXPECT_EQ(c.Lists[ide::flCLOCK].Items,
            (std::vector<std::string>{"Ext. Clock", "Int. RC Osc.", "Crystal, Slow startup",
                                      "Crystal, Fast startup"}));
  EXPECT_TRUE(c.Lists[ide::flSTARTUP].Shown);
  EXPECT_EQ(c.Lists[ide::flBOOT].Items.size(), 4u);
  EXPECT_TRUE(c.RadioGroupBootLoader.Shown);
  EXPECT_FALSE(c.XMEGARadioGroupBootLoader.Shown);

  c.ApplyDefaults();
  const auto* spien = Box(c, "SPIEN");
  ASSERT_TRUE(spien);
  EXPECT_TRUE(spien->Checked && !spien->Enabled);
  for (const char* name : {"RSTDISBL", "DWEN"}) {
    const auto* b = Box(c, name);
    ASSERT_TRUE(b) << name;
    EXPECT_TRUE(!b->Checked && !b->Enabled) << name;
  }
  // CKDIV8 is programmed by the definition's default, unchecked by ours.
  EXPECT_EQ(c.FindFuseDesc("CKDIV8")->Default & 0x80, 0);
  EXPECT_FALSE(Box(c, "CKDIV8")->Checked);
  // Clock: the external clock and its first start-up time.
  EXPECT_EQ(c.Lists[ide::flCLOCK].Text(), "Ext. Clock");
  EXPECT_EQ(c.Lists[ide::flSTARTUP].Items, (std::vector<std::string>{"6 CK + 0 ms", "6 CK + 65 ms"}));
  EXPECT_EQ(c.Lists[ide::flBOOT].Text(), "Boot Flash size=2048 words");
  // LOW: CKDIV8 1, CKSEL 0000, SUT 00; HIGH: SPIEN 0, BOOTSZ 00, others 1.
  EXPECT_EQ(c.MemoConfigWord, (std::vector<std::string>{"LOW  = 0xC0 = 1100 0000", "HIGH = 0xD9 = 1101 1001"}));

  // Another clock refills the start-up list and selects its first item.
  c.SelectItem(ide::flCLOCK, 3);
  EXPECT_EQ(c.Lists[ide::flSTARTUP].Items, (std::vector<std::string>{"1K CK"}));
  EXPECT_EQ(c.Lists[ide::flSTARTUP].ItemIndex, 0);
  EXPECT_EQ(c.Bytes[0]->Value, 0xD8);  // CKSEL 1000, SUT 01; CKDIV8 and bit 6 unprogrammed
  // A disabled box does not change.
  c.SetChecked(int32_t(Box(c, "SPIEN") - &c.CheckBoxes[0]), false);
  EXPECT_TRUE(Box(c, "SPIEN")->Checked);
}

TEST(ConfigBits, UntouchedByteReadsFFAndJtagUserIdIsDropped) {
  std::string low = "<LOW><NMB_TEXT>1</NMB_TEXT>" + Setting(1, 1, "Reserved [RESERVED=0]") +
                    Bit(7, "RESERVED", '1') + "</LOW>";
  std::string high = "<HIGH><NMB_TEXT>1</NMB_TEXT>" + Setting(1, 8, "Preserve EEPROM [EESAVE=0]") +
                     Bit(4, "EESAVE", '1') + "</HIGH>";
  std::string jtag = "<FUSEBYTE0><NMB_TEXT>1</NMB_TEXT>" + Setting(1, 255, "JTAG User ID [INPUT8]") +
                     "</FUSEBYTE0>";
  TConfigBits c;
  ASSERT_TRUE(c.LoadDeviceDefinitionText(Definition("ATxmegaT", "[FUSEBYTE0:LOW:HIGH]", jtag + low + high), "t.qlk"));
  ASSERT_EQ(c.Bytes.size(), 2u);
  EXPECT_TRUE(c.XMEGARadioGroupBootLoader.Shown);
  c.ApplyDefaults();
  EXPECT_EQ(c.MemoConfigWord, (std::vector<std::string>{"LOW  = 0xFF = 1111 1111", "HIGH = 0xFF = 1111 1111"}));
}

TEST(ConfigBits, UndefinedSettingsAreRefused) {
  std::string good = "<HIGH><NMB_TEXT>1</NMB_TEXT>" + Setting(1, 8, "Preserve EEPROM [EESAVE=0]") +
                     Bit(4, "EESAVE", '1') + "</HIGH>";
  struct Case {
    const char* Why;
    std::string Low;
  } cases[] = {
      {"mask 0", "<LOW><NMB_TEXT>1</NMB_TEXT>" + Setting(1, 0, "Nothing [CKOUT=0]") + Bit(1, "CKOUT", '1') + "</LOW>"},
      {"three semicolons",
       "<LOW><NMB_TEXT>2</NMB_TEXT>" + Setting(1, 3, "A; B [CKSEL=00]") + Setting(2, 3, "A; B; C; D [CKSEL=01]") +
           Bit(6, "CKSEL1", '1') + Bit(7, "CKSEL0", '1') + "</LOW>"},
  };
  for (const auto& k : cases) {
    TConfigBits c;
    ASSERT_TRUE(c.LoadDeviceDefinitionText(Definition("ATx", "[LOW:HIGH]", k.Low + good), "ATx.qlk"));
    ASSERT_EQ(c.Bytes.size(), 1u) << k.Why;
    EXPECT_EQ(c.Bytes[0]->Name, "HIGH");
    ASSERT_EQ(c.Messages.size(), 1u) << k.Why;
    EXPECT_EQ(c.Messages[0].Instruction, "Bad file format.");
    EXPECT_EQ(c.Messages[0].Details, "Error occured in attempt to read file : ATx.qlk");
  }
}

TEST(ConfigBits, WatchdogPositionsCountReservedSettings) {
  std::string b = "<FUSEBYTE1><NMB_TEXT>4</NMB_TEXT>" + Setting(1, 3, "8 CLK [WDPER=00]") +
                  Setting(2, 3, "Reserved [WDPER=01]") + Setting(3, 3, "32 CLK [WDPER=10]") +
                  Setting(4, 3, "64 CLK [WDPER=11]") + Bit(6, "WDPER1", '1') + Bit(7, "WDPER0", '1') +
                  "</FUSEBYTE1>";
  TConfigBits c;
  ASSERT_TRUE(c.LoadDeviceDefinitionText(Definition("ATxmegaW", "[FUSEBYTE1]", b), "w.qlk"));
  EXPECT_EQ(c.Lists[ide::flWDPER].Items, (std::vector<std::string>{"8 CLK", "32 CLK", "64 CLK"}));
  c.ApplyDefaults();
  EXPECT_EQ(c.Lists[ide::flWDPER].Text(), "64 CLK");
  std::string cfg = "<MCU_DEVICE_FLAGS><DEVICE><DEVICE_NAME>ATxmegaW</DEVICE_NAME><VALUE><COUNT>1</COUNT>"
                    "<VALUE0><VAL>FUSEBYTE1:$FE</VAL></VALUE0></VALUE></DEVICE></MCU_DEVICE_FLAGS>";
  c.ReadConfigValues("nil", false, &cfg);
  EXPECT_EQ(c.Lists[ide::flWDPER].Text(), "32 CLK");
  EXPECT_EQ(c.Bytes[0]->Value, 0xFE);
}

// The factory bytes of generated descriptions are avr-libc's *FUSE_DEFAULT
// values (computed by avr-gcc), but for the boxes the IDE leaves unchecked on
// purpose (CKDIV8, JTAGEN, M103C: 1) and SPIEN, which stays programmed as
// the dialog shows it (AT90S4433: avr-libc gives 0xFF): the clock list takes the clock source
// and start-up time the chip leaves the factory with, also where avr-libc
// names the clock field SUT_CKSEL or CKSEL_SUT. Before, a new project set an
// external clock (ATmega328P: low byte 0xC0), and the lists of the single
// SUT_CKSEL and CKSEL_SUT fields wrote nothing (0xFF).
TEST(ConfigBits, FactoryDefaultsAreTheDevicesOwn) {
  for (const char* device : {"ATmega328P", "ATmega16", "ATtiny85", "ATmega2560", "ATtiny13", "ATtiny2313",
                             "ATmega128", "ATmega8A", "ATmega324P", "ATtiny441", "ATmega256RFR2", "AT90S4433"}) {
    SCOPED_TRACE(device);
    TConfigBits c;
    ASSERT_TRUE(c.LoadDeviceDefinition(CompilerFolder() + "Defs/" + device + ".qlk"));
    EXPECT_TRUE(c.Messages.empty()) << (c.Messages.empty() ? "" : c.Messages[0].Reason);
    c.ApplyDefaults();
    const std::map<std::string, int> factory = AvrLibcFuseDefaults(device);
    ASSERT_EQ(factory.size(), c.Bytes.size());
    for (const auto& byte : c.Bytes) {
      int expected = factory.at(byte->Name);
      for (const auto& d : byte->Descriptions)
        if (d->FirstName == "CKDIV8" || d->FirstName == "JTAGEN" || d->FirstName == "M103C") expected |= d->Mask;
        else if (d->FirstName == "SPIEN") expected &= ~d->Mask;
      EXPECT_EQ(byte->Value, expected) << byte->Name;
    }
  }
  // An XMEGA: FUSE1/2/4/5_DEFAULT 0xFF; FUSEBYTE0 holds the JTAG user ID
  // and is left out.
  TConfigBits x;
  ASSERT_TRUE(x.LoadDeviceDefinition(CompilerFolder() + "Defs/ATxmega128A1.qlk"));
  x.ApplyDefaults();
  EXPECT_EQ(x.MemoConfigWord, (std::vector<std::string>{"FUSEBYTE1 = 0xFF = 1111 1111", "FUSEBYTE2 = 0xFF = 1111 1111",
                                                        "FUSEBYTE4 = 0xFF = 1111 1111",
                                                        "FUSEBYTE5 = 0xFF = 1111 1111"}));
}

// The older devices whose fuse bits the serial instructions hold otherwise
// than avr-libc's header lays them out are described as the instructions
// hold them (the bytes the programmer writes and reads back), and the ones
// without a serially writable fuse bit have no fuse byte to choose or to
// hand over.
TEST(ConfigBits, OlderDevicesFollowTheirSerialInstructions) {
  struct TCase {
    const char* Device;
    std::map<std::string, int> Bits;  // fuse name -> bit of the LOW byte
    int Default;                      // the LOW byte of a new project
  };
  const TCase cases[] = {
      {"ATmega103", {{"SPIEN", 5}, {"EESAVE", 3}, {"SUT1", 1}, {"SUT0", 0}}, 0xDF},
      {"AT90S8535", {{"SPIEN", 5}, {"FSTRT", 0}}, 0xDF},
      {"AT90S2313", {}, -1},
      {"AT90S8515", {}, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Device);
    TConfigBits bits;
    ASSERT_TRUE(bits.LoadDeviceDefinition(CompilerFolder() + "Defs/" + c.Device + ".qlk"));
    EXPECT_TRUE(bits.Messages.empty());
    bits.ApplyDefaults();
    if (c.Bits.empty()) {
      EXPECT_TRUE(bits.Bytes.empty());
      for (const auto& box : bits.CheckBoxes) EXPECT_FALSE(box.Shown) << box.Caption;
      for (const auto& list : bits.Lists) EXPECT_FALSE(list.Shown);
      EXPECT_EQ(bits.ProgrammerFuseValue(ScratchFolder("none").string() + "/p.cfg"), "");
      continue;
    }
    ASSERT_EQ(bits.Bytes.size(), 1u);
    EXPECT_EQ(bits.Bytes[0]->Name, "LOW");
    EXPECT_EQ(bits.Bytes[0]->Value, c.Default);
    std::map<std::string, int> named;
    for (const auto& d : bits.Bytes[0]->Descriptions) {
      if (d->FirstName == "SUT") {
        named["SUT1"] = 1;
        named["SUT0"] = 0;
        EXPECT_EQ(d->Mask, 0x03);
      } else {
        named[d->FirstName] = __builtin_ctz(static_cast<unsigned>(d->Mask));
      }
    }
    EXPECT_EQ(named, c.Bits);
  }
}

// CKOPT stays unprogrammed with the internal RC oscillator (clock source
// codes 1 to 4): the box is off while such a source is chosen, says why,
// and the bytes never program it then.
TEST(ConfigBits, CkoptIsOffWithTheInternalRcOscillator) {
  for (const char* device : {"ATmega16", "ATmega8", "ATmega128", "ATmega8535"}) {
    SCOPED_TRACE(device);
    TConfigBits c;
    ASSERT_TRUE(c.LoadDeviceDefinition(CompilerFolder() + "Defs/" + device + ".qlk"));
    c.ApplyDefaults();
    int32_t box = -1;
    for (int32_t i = 0; i < TConfigBits::kCheckBoxCount; ++i)
      if (c.CheckBoxes[size_t(i)].Shown && c.CheckBoxes[size_t(i)].Caption == "CKOPT") box = i;
    ASSERT_GE(box, 0);
    const ide::TFuseDesc* ckopt = c.FindFuseDesc("CKOPT");
    const ide::TFuseDesc* clock = c.FindFuseDesc("CKSEL");
    ASSERT_TRUE(ckopt && clock);
    int checked = 0;
    for (int32_t item = 0; item < int32_t(c.Lists[ide::flCLOCK].Items.size()); ++item) {
      c.SelectItem(ide::flCLOCK, item);
      const auto& v = clock->Values[size_t(c.Lists[ide::flCLOCK].ValuePositions[size_t(item)])];
      const int code = (v.FirstValue >> __builtin_ctz(static_cast<unsigned>(clock->Mask))) & 0xF;
      const bool rc = code >= 1 && code <= 4;
      c.SetChecked(box, true);
      const ide::TFuseCheckBox& b = c.CheckBoxes[size_t(box)];
      EXPECT_EQ(b.Enabled, !rc) << code;
      EXPECT_EQ(b.Checked, !rc) << code;
      EXPECT_EQ(b.Hint == ide::kCkoptWithInternalRc, rc) << code;
      EXPECT_EQ((ckopt->Owner->Value & ckopt->Mask) != 0, rc) << code;
      if (!rc) c.SetChecked(box, false);
      ++checked;
    }
    EXPECT_GE(checked, 10);
  }
}

struct TCfgFolder {
  fs::path Root = ScratchFolder("cfg");
  TConfigBits C;
  TCfgFolder() {
    EXPECT_TRUE(C.LoadDeviceDefinitionText(MainFixture(), "ATtest.qlk"));
    C.ApplyDefaults();
  }
  std::string Name(const std::string& n) { return (Root / n).string(); }
};

TEST(ConfigFiles, CfgIsValidXmlAndReadsBackTheSameBytes) {
  TCfgFolder f;
  f.C.SelectItem(ide::flCLOCK, 2);
  f.C.SelectItem(ide::flBOOT, 1);
  f.C.SetChecked(int32_t(Box(f.C, "BOOTRST") - &f.C.CheckBoxes[0]), true);
  f.C.RadioGroupBootLoader.ItemIndex = 2;
  std::vector<std::string> memo = f.C.MemoConfigWord;
  std::string file = f.Name("p.cfg");
  ASSERT_TRUE(f.C.SaveConfigFile(file, true));
  std::string text = ReadAll(file);
  EXPECT_EQ(text.substr(0, text.find('\n')), "<?xml version=\"1.0\"?>");
  EXPECT_NE(text.find("<VAL>LOW:$C9</VAL>"), std::string::npos) << text;
  int code = 0;
  std::string out = RunCommand("xmllint --noout " + Quote(file), code);
  EXPECT_EQ(code, 0) << out;

  TConfigBits other;
  ASSERT_TRUE(other.LoadDeviceDefinitionText(MainFixture(), "ATtest.qlk"));
  other.LoadConfigOrScheme(f.Name("p.qbpav"));
  EXPECT_EQ(other.MemoConfigWord, memo);
  EXPECT_EQ(other.RadioGroupBootLoader.ItemIndex, 2);
  ASSERT_TRUE(other.WriteConfigFile(f.Name("q.cfg")));
  EXPECT_EQ(ReadAll(f.Name("q.cfg")), text);
}

TEST(ConfigFiles, OtherDeviceCountMismatchAndDamageChangeNothing) {
  TCfgFolder f;
  auto cfg = [&](const std::string& device, const std::string& values) {
    WriteAll(f.Root / "x.cfg", "<?xml version=\"1.0\"?><MCU_DEVICE_FLAGS><DEVICE><DEVICE_NAME>" + device +
                                   "</DEVICE_NAME><VALUE>" + values + "</VALUE></DEVICE></MCU_DEVICE_FLAGS>");
    return f.Name("x.cfg");
  };
  std::string two = "<COUNT>2</COUNT><VALUE0><VAL>LOW:$C2</VAL></VALUE0><VALUE1><VAL>HIGH:$D8</VAL></VALUE1>";
  std::vector<std::string> defaults = f.C.MemoConfigWord;
  // Another device: the defaults with the flag clear, the values with it set.
  f.C.ReadConfigValues(cfg("ATother", two), false);
  EXPECT_EQ(f.C.MemoConfigWord, defaults);
  f.C.ReadConfigValues(cfg("ATother", two), true);
  EXPECT_EQ(f.C.MemoConfigWord, (std::vector<std::string>{"LOW  = 0xC2 = 1100 0010", "HIGH = 0xD8 = 1101 1000"}));
  EXPECT_EQ(f.C.Lists[ide::flCLOCK].Text(), "Int. RC Osc.");
  std::vector<std::string> now = f.C.MemoConfigWord;
  f.C.ReadConfigValues(cfg("ATtest", "<COUNT>3</COUNT>"), false);
  EXPECT_EQ(f.C.MemoConfigWord, now);
  EXPECT_TRUE(f.C.Messages.empty());
  // A value that names the wrong byte: reported, and nothing changes.
  f.C.ReadConfigValues(cfg("ATtest", "<COUNT>2</COUNT><VALUE0><VAL>LOW:$00</VAL></VALUE0>"
                                     "<VALUE1><VAL>EXTENDED:$00</VAL></VALUE1>"),
                       false);
  EXPECT_EQ(f.C.MemoConfigWord, now);
  EXPECT_EQ(f.C.Bytes[0]->Value, 0xC2);
  ASSERT_EQ(f.C.Messages.size(), 1u);
  EXPECT_EQ(f.C.Messages[0].Instruction, "Config file not found or corrupted.");
  EXPECT_EQ(f.C.Messages[0].Details, "Error occured in attempt to read file : " + f.Name("x.cfg"));
  // A file in scheme form is refused when asked, left alone otherwise.
  std::string scheme = cfg("SCHEME", "");
  std::string before = ReadAll(scheme);
  EXPECT_FALSE(f.C.SaveConfigFile(scheme, true));
  EXPECT_EQ(f.C.Messages.back().Instruction, "Confing file can't be saved.");
  EXPECT_TRUE(f.C.SaveConfigFile(scheme, false));
  EXPECT_EQ(ReadAll(scheme), before);
}

TEST(ConfigFiles, ProgrammerSettingsGoToTheDevicesForm) {
  fs::path root = ScratchFolder("prog");
  fs::path settings = root / "settings";
  WriteAll(settings / "MCU Settings.INI",
           "[Form_ATMEGA16]\r\nComboBox_BOD_ItemIndex=7\r\nOwnKey=1\r\n[Form_ATtiny85]\r\nX=1\r\n[Main]\r\nLeft=10\r\n");
  WriteAll(root / "Branwick", "");
  platform::TSuiteRegistry registry((root / "registry.ini").string());
  TConfigBits c;
  c.LoadProgrammerDevices(registry);
  EXPECT_TRUE(c.ProgrammerDevices.empty());  // no entry: nothing is supported
  EXPECT_FALSE(c.IsProgrammerDevice("ATMEGA16"));
  ASSERT_TRUE(registry.WriteString(platform::kRegBrancoteKey, platform::kRegSettingsFolder, settings.string()));
  ASSERT_TRUE(registry.WriteString(platform::kRegBrancoteKey, platform::kRegProgramPath, (root / "Branwick").string()));
  c.LoadProgrammerDevices(registry);
  EXPECT_EQ(c.ProgrammerDevices, (std::vector<std::string>{"ATMEGA16", "ATTINY85", "MAIN"}));
  EXPECT_EQ(c.ProgrammerExePath, (root / "Branwick").string());
  EXPECT_TRUE(c.IsProgrammerDevice("ATMEGA16A"));
  EXPECT_FALSE(c.IsProgrammerDevice("ATMEGA32"));

  ASSERT_TRUE(c.LoadDeviceDefinition(CompilerFolder() + "Defs/ATmega16A.qlk"));
  c.ApplyDefaults();
  ASSERT_EQ(c.Lists[ide::flBOOT].Items.size(), 4u);
  c.SelectItem(ide::flBOOT, 1);
  std::string cfg = (root / "p.cfg").string();
  ASSERT_TRUE(c.WriteConfigFile(cfg));
  std::string before = ReadAll(settings / "MCU Settings.INI");
  c.WriteProgrammerSettings(cfg, c.ProgrammerSettingsFile);
  platform::TIniFile ini((settings / "MCU Settings.INI").string());
  EXPECT_EQ(ini.ReadString("Form_ATMEGA16", "CheckBox_FuseSPIEN_Checked", ""), "True");
  EXPECT_EQ(ini.ReadString("Form_ATMEGA16", "CheckBox_FuseJTAGEN_Checked", ""), "False");
  EXPECT_EQ(ini.ReadString("Form_ATMEGA16", "OwnKey", ""), "1");
  // List positions are the form's own (its lists are ordered its own way):
  // the IDE writes none, and the key the form keeps stays as it was. The
  // fuse bytes go with the job instead.
  EXPECT_FALSE(ini.ValueExists("Form_ATMEGA16", "ComboBox_BOOTSZ_ItemIndex"));
  EXPECT_FALSE(ini.ValueExists("Form_ATMEGA16", "ComboBox_CKSEL_ItemIndex"));
  EXPECT_FALSE(ini.ValueExists("Form_ATMEGA16", "ComboBox_SUT_ItemIndex"));
  EXPECT_EQ(ini.ReadString("Form_ATMEGA16", "ComboBox_BOD_ItemIndex", ""), "7");
  EXPECT_FALSE(ini.SectionExists("Form_ATMEGA16A"));
  // HIGH: BOOTSZ 01 (the second of the IDE's list), JTAGEN unprogrammed.
  EXPECT_EQ(c.ProgrammerFuseValue(cfg), "0xDBC1");
  std::string after = ReadAll(settings / "MCU Settings.INI");
  // The other sections keep their bytes.
  EXPECT_EQ(after.substr(after.find("[Form_ATtiny85]")), before.substr(before.find("[Form_ATtiny85]")));
}

// A fresh set-up: the programmer has never run, so the user's settings
// folder holds no "MCU Settings.INI". The one its installation brings beside
// the program (found through a link to it, as the IDE folder's
// Tools/Branwick/Branwick is) is copied into place: its devices are
// supported and the fuse choices have a file to go to. A file that is there
// already is not replaced.
TEST(ConfigFiles, AFreshSetUpTakesTheProgrammersInstalledSettings) {
  fs::path root = ScratchFolder("prog-fresh");
  const std::string installed = "[Form_ATmega16]\r\nFormVersion=0\r\n[Form_ATmega328P]\r\nFormVersion=0\r\n";
  WriteAll(root / "install" / "Branwick", "");
  WriteAll(root / "install" / "MCU Settings.INI", installed);
  fs::create_directories(root / "ide" / "Tools" / "Branwick");
  fs::create_symlink(root / "install" / "Branwick", root / "ide" / "Tools" / "Branwick" / "Branwick");
  const fs::path settings = root / "config" / "Branwick";
  platform::TSuiteRegistry registry((root / "registry.ini").string());
  ASSERT_TRUE(registry.WriteString(platform::kRegBrancoteKey, platform::kRegSettingsFolder, settings.string()));
  ASSERT_TRUE(registry.WriteString(platform::kRegBrancoteKey, platform::kRegProgramPath,
                                   (root / "ide" / "Tools" / "Branwick" / "Branwick").string()));
  TConfigBits c;
  c.LoadProgrammerDevices(registry);
  EXPECT_TRUE(c.IsProgrammerDevice("ATMEGA328P"));
  EXPECT_TRUE(c.IsProgrammerDevice("ATMEGA16A"));
  EXPECT_FALSE(c.IsProgrammerDevice("ATMEGA32"));
  EXPECT_EQ(c.ProgrammerSettingsFile, (settings / "MCU Settings.INI").string());
  EXPECT_EQ(ReadAll(settings / "MCU Settings.INI"), installed);

  WriteAll(settings / "MCU Settings.INI", "[Form_ATtiny85]\r\nFormVersion=0\r\n");
  c.LoadProgrammerDevices(registry);
  EXPECT_EQ(c.ProgrammerDevices, (std::vector<std::string>{"ATTINY85"}));
  EXPECT_EQ(ReadAll(settings / "MCU Settings.INI"), "[Form_ATtiny85]\r\nFormVersion=0\r\n");
}

}  // namespace
}  // namespace test_config_bits
}  // namespace qb::test

namespace qb::test {
namespace test_config_bits {
namespace {

// Damaged descriptions and ".cfg" files give errors, never a crash: every
// truncation and a run of byte changes of a real description and a real
// ".cfg".
TEST(ConfigBits, DamagedFilesNeverCrash) {
  std::string qlk = ReadAll(CompilerFolder() + "Defs/ATmega328P.qlk");
  std::string fuse = qlk.substr(qlk.find("<FUSE>"));
  ASSERT_NE(fuse.find("</FUSE>"), std::string::npos);
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 300; ++round) {
    std::string text = qlk;
    if (round % 3 == 0) {
      text.resize(qlk.find("<FUSE>") + next() % fuse.size());
    } else {
      for (int n = 0; n < 4; ++n)
        text[qlk.find("<FUSE>") + next() % fuse.size()] = "<>/[];=01 x"[next() % 11];
    }
    TConfigBits c;
    c.LoadDeviceDefinitionText(text, "damaged.qlk");
    c.ApplyDefaults();
    for (const auto& m : c.Messages) EXPECT_EQ(m.Content, "Failed to load qlk file.");
    std::string cfg = "<?xml version=\"1.0\"?><MCU_DEVICE_FLAGS><DEVICE><DEVICE_NAME>ATmega328P</DEVICE_NAME>"
                      "<VALUE><COUNT>3</COUNT><VALUE0><VAL>LOW:$C0</VAL></VALUE0><VALUE1><VAL>HIGH:$D9</VAL>"
                      "</VALUE1><VALUE2><VAL>EXTENDED:$FF</VAL></VALUE2></VALUE></DEVICE><BOOT>1</BOOT>"
                      "</MCU_DEVICE_FLAGS>";
    for (int n = 0; n < 3; ++n) cfg[next() % cfg.size()] = "<>/$:0F9 x-"[next() % 11];
    c.ReadConfigValues("nil", false, &cfg);
    c.ComputeConfigWords();
  }
}

}  // namespace
}  // namespace test_config_bits
}  // namespace qb::test
