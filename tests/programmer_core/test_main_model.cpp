// The main window's behaviour without the window: a gcc-avr program loaded,
// written and verified on the emulated programmer, the verify reports, the
// file histories and the registry values.
#include <gtest/gtest.h>

#include "platform/ini.h"
#include "programmer/core/forms/device_specs.h"
#include "tests/programmer_core/prog_fixture.h"
#include "tests/support/run_tool.h"

namespace qb::programmer::test {
namespace test_main_model {
namespace {

// Drives the main window's model through its click handlers and checks what reaches the emulated
// chip, the message prompt, the job log and the INI files on disk. SetUp attaches a programmer and
// stores the ATmega328P as the remembered device before Start builds the model, so a test begins
// with that device's form in place. Start can be called again inside a test to act as a restart:
// the model is new, while the link and the files stay. Dialog answers have to be queued before the
// click that opens the dialog.
class MainModel : public ProgFixture {
 protected:
  void SetUp() override {
    ProgFixture::SetUp();
    Attach();
    RememberDevice(RegistryFile(), "ATmega328P");
    Start();
  }
  // The old model is destroyed before the new one is built on the same link. FormCreate and
  // FirstActivation complete the start; a model without them has no device form.
  void Start() {
    model.reset();
    model = std::make_unique<TMainModel>(*link, clock, dialogs, SettingsFolder(), RegistryFile());
    model->FormCreate();
    model->FirstActivation();
  }
  std::string RegistryFile() const { return (folder / "config" / "quorBasic" / "registry.ini").string(); }
  // The default text is one Intel HEX data record, the byte 0x42 at address 0, and the end record.
  // Its checksum is the two's complement of the sum of the bytes: 01 + 00 + 00 + 00 + 42 = 43, and
  // 100 - 43 = BD, all in hex.
  std::string File(const char* name, const std::string& text = ":0100000042BD\r\n:00000001FF\r\n") {
    const std::string path = (folder / name).string();
    WriteText(path, text);
    return path;
  }
  void Load(const std::string& name) {
    dialogs.Names.push_back(name);
    model->LoadCodeClick();
  }
  TScriptedDialogs dialogs;
  std::unique_ptr<TMainModel> model;
};

const char* const kProgram = R"(#include <avr/io.h>
#include <avr/eeprom.h>
const unsigned char table[300] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
int main(void) {
  DDRB = 0xFF;
  for (unsigned i = 0;; ++i) PORTB = table[i % sizeof table];
}
)";

TEST_F(MainModel, GccProgramIsWrittenAndVerified) {
  const std::filesystem::path src = folder / "blink.c", elf = folder / "blink.elf", hex = folder / "Blink.hex",
                              bin = folder / "blink.bin";
  WriteText(src, kProgram);
  ASSERT_EQ(qb::test::RunTool({"avr-gcc", "-mmcu=atmega328p", "-Os", "-o", elf.string(), src.string()}).Code, 0);
  ASSERT_EQ(qb::test::RunTool({"avr-objcopy", "-O", "ihex", "-R", ".eeprom", elf.string(), hex.string()}).Code, 0);
  // srec_cat makes the expected flash content without the model's own HEX reader: the program's
  // bytes, and 0xFF, the value of erased flash, for the rest of the 32768 bytes.
  ASSERT_EQ(qb::test::RunTool({"srec_cat", hex.string(), "-intel", "-fill", "0xFF", "0", "32768", "-o", bin.string(),
                               "-binary"})
                .Code,
            0);
  const std::string image = ReadText(bin);
  ASSERT_EQ(image.size(), 32768u);

  Load(hex.string());
  // The name keeps its case.
  EXPECT_EQ(model->CODEFile(), hex.string());
  EXPECT_EQ(model->CodeFilePanel(), " CODE HEX File: " + hex.string());
  EXPECT_EQ(dialogs.Titles, std::vector<std::string>{"Load CODE HEX File"});
  model->SpeedButton_WRClick();
  // The streamed text is evaluated when the check fails, so the first message is not indexed while
  // the list is empty.
  EXPECT_TRUE(prompt.Messages.empty()) << prompt.Messages[0].Text;
  const auto& flash = programmer->Chip.Flash;
  // The image is held in chars, which may be signed; without the cast a byte 0xFF would compare as
  // -1 against 255 and count as different.
  EXPECT_TRUE(std::equal(flash.begin(), flash.end(), image.begin(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
  EXPECT_TRUE(model->OperationDone());
  EXPECT_TRUE(model->ControlsEnabled());
  EXPECT_EQ(model->State().StatusPanel[1], "");

  model->SpeedButton_VERIFYClick();
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text, "\r\nThere is no differences.\r\nVerification SUCCESS!");

  // Flips one bit of one flash byte in the chip while the buffer stays, which gives exactly one
  // CODE error and none in the other memories.
  programmer->Chip.Flash[0x40] ^= 0x01;
  prompt.Messages.clear();
  model->SpeedButton_VERIFYClick();
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text,
            "\tDifferences found !\t\r\n\r\n- CODE: 1 Error(s)\r\n- DATA: 0 Error(s)\r\n- LOCK bits: 0 Error(s)\r\n"
            "- FUSE bits: 0 Error(s)");
  EXPECT_EQ(prompt.Messages[0].Caption, "Error");

  // In log mode the reports go to the job log.
  link->LogMode = true;
  // This write also repairs the byte changed at 0x40, which is why the verify after it finds no
  // differences.
  model->SpeedButton_WRClick();
  model->SpeedButton_VERIFYClick();
  // The write says which FUSE and LOCK bits it programmed, from the form.
  ASSERT_EQ(link->JobLog.size(), 4u);
  EXPECT_EQ(link->JobLog[0].rfind("\r\nFUSE bits written: 0x", 0), 0u) << link->JobLog[0];
  EXPECT_EQ(link->JobLog[1].rfind("\r\nLOCK bits written: 0x", 0), 0u) << link->JobLog[1];
  EXPECT_EQ(link->JobLog[2], "\r\nOK.\r\nWrite Finished!");
  EXPECT_EQ(link->JobLog[3], "\r\nThere is no differences.\r\nVerification SUCCESS!");
}

TEST_F(MainModel, RefusedConnectionShowsNoSuccess) {
  programmer->InfoIdentity = "Another programmer";
  model->SpeedButton_VERIFYClick();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Device currently selected is not  [Brancote prog - AVR] !"});
  // No programmer at all: nothing is shown either.
  bus.Unplug(*programmer);
  link->ProcessMessages();
  prompt.Messages.clear();
  model->SpeedButton_VERIFYClick();
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_TRUE(model->ControlsEnabled());
}

TEST_F(MainModel, ExceptionIsEndedByRecoverFromError) {
  // Gives the write 4096 bytes that differ from erased flash, 16 blocks of 256, so that the fault
  // after block 2 falls into the flash write.
  std::fill_n(model->State().Buffers.CODEBuf.begin(), 4096, 0x00);
  programmer->Faults.EscapeAfterBlock = 2;
  programmer->Faults.OnEscape = [&] { programmer->Faults.WithholdReply = true; };
  // The exception raised in here does not leave the click handler; with ProgramDevice called on
  // the form directly, the same fault throws.
  model->SpeedButton_WRClick();
  auto* form = static_cast<TDeviceForm*>(model->CurrentDeviceForm());
  EXPECT_TRUE(form->GroupBox_LOCK.Enabled());
  EXPECT_TRUE(form->GroupBox_FUSE.Enabled());
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(bus.OpenHandles(), 0);
  // The label keeps the step at which the exception struck; recovery does not set it back to Idle.
  EXPECT_EQ(form->Label_DevStatus.Caption(), "Programming CODE");
  EXPECT_TRUE(model->ControlsEnabled());
  EXPECT_TRUE(model->OperationDone());
}

TEST_F(MainModel, WithoutDeviceFormTheCommandsDoNothing) {
  model.reset();
  // Neither FormCreate nor FirstActivation is called, so the model stays without a device form.
  model = std::make_unique<TMainModel>(*link, clock, dialogs, SettingsFolder(), RegistryFile());
  ASSERT_EQ(model->CurrentDeviceForm(), nullptr);
  const std::string file = File("x.hex");
  dialogs.Names = {file, file};
  model->SpeedButton_RDClick();
  model->SpeedButton_VERIFYClick();
  model->SpeedButton_WRClick();
  model->SpeedButton_ERASEClick();
  model->LoadCodeClick();
  model->BufferRandomizeAll();
  EXPECT_TRUE(programmer->Records().empty());
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_TRUE(dialogs.Titles.empty());
  EXPECT_EQ(model->CODEFile(), "");
  EXPECT_FALSE(model->OperationDone());
}

TEST_F(MainModel, DeviceSelectionAndClock) {
  // Every device with a form, in list order.
  ASSERT_EQ(model->DeviceItems().size(), DeviceFormSpecs().size());
  ASSERT_EQ(model->DeviceItems()[static_cast<std::size_t>(DeviceListIndex("ATmega328P"))], "ATmega328P");
  TATForm* form = model->CurrentDeviceForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(model->State().StatusPanel[0], " Device: ATmega328P");
  EXPECT_TRUE(model->State().ProgressVisible);
  EXPECT_TRUE(std::all_of(model->State().Buffers.CODEReadBuf.begin(), model->State().Buffers.CODEReadBuf.end(),
                          [](std::uint8_t b) { return b == 0xFF; }));
  model->SelectDevice(DeviceListIndex("ATmega328P"));
  EXPECT_EQ(model->CurrentDeviceForm(), form);  // the same entry again: nothing happens
  model->ComboBox_MPUclkSelect(6);
  EXPECT_DOUBLE_EQ(link->TargetClockMHz, 11.0592);
}

TEST_F(MainModel, HistoriesFollowLoadsChoicesAndClears) {
  std::vector<std::string> files;
  for (int i = 0; i < 11; ++i) files.push_back(File(("f" + std::to_string(i) + ".hex").c_str()));
  EXPECT_FALSE(model->CodeReloadEnabled());
  Load(files[0]);
  EXPECT_TRUE(model->CodeReloadEnabled());
  EXPECT_FALSE(model->DataReloadEnabled());
  // Menu texts and CodeHistoryClick count entries from 1, while CodeHistory is indexed from 0. The
  // & marks the shortcut digit, which for entry 10 is the 0.
  EXPECT_EQ(model->HistoryMenuText(true, 1), "&1 - " + files[0]);
  for (int i = 1; i < 11; ++i) Load(files[static_cast<std::size_t>(i)]);
  // Every new file moves the entries down; the oldest is dropped.
  EXPECT_EQ(model->CodeHistory()[0], files[10]);
  EXPECT_EQ(model->CodeHistory()[9], files[1]);
  EXPECT_EQ(model->HistoryMenuText(true, 10), "1&0 - " + files[1]);
  // Loading a file already in the list moves the entries above it down.
  Load(files[5]);
  // Before this load the list runs f10, f9 down to f1, with f5 at index 5. It moves to the front
  // and f10 to f6 go down one place, so index 6 still holds f4 and index 9 still f1.
  EXPECT_EQ(model->CodeHistory()[0], files[5]);
  EXPECT_EQ(model->CodeHistory()[1], files[10]);
  EXPECT_EQ(model->CodeHistory()[6], files[4]);
  EXPECT_EQ(model->CodeHistory()[9], files[1]);
  // Choosing entry 3 swaps it with entry 1 and makes it the CODE file.
  model->CodeHistoryClick(3);
  // Entry 3 is index 2, which held f9; after the swap the list begins f9, f10, f5.
  EXPECT_EQ(model->CODEFile(), files[9]);
  EXPECT_EQ(model->CodeHistory()[0], files[9]);
  EXPECT_EQ(model->CodeHistory()[2], files[5]);
  // Reload from the CODE group reloads the DATA file too.
  const std::string data = File("d.hex", ":0100000042BD\r\n");
  dialogs.Names = {data};
  model->LoadDataClick();
  EXPECT_EQ(model->State().Buffers.DATABuf[0], 0x42);
  model->State().Buffers.DATABuf[0] = 0x00;
  model->ReloadClick();
  EXPECT_EQ(model->State().Buffers.DATABuf[0], 0x42);
  model->ClearCodeHistory();
  EXPECT_FALSE(model->CodeReloadEnabled());
  EXPECT_EQ(model->CODEFile(), "");
  EXPECT_EQ(model->HistoryMenuText(true, 1), "");
  EXPECT_TRUE(model->DataReloadEnabled());
}

TEST_F(MainModel, RegistryValuesAndSettingsSurviveARestart) {
  model->RegisterProgram("/opt/branwick/Branwick");
  const std::string code = File("c.hex");
  Load(code);
  model->ComboBox_MPUclkSelect(8);
  auto* form = static_cast<TDeviceForm*>(model->CurrentDeviceForm());
  form->ComboBox("ComboBox_BOD")->UserSelect(2);
  model->FormClose();
  model.reset();
  // The link outlives the model, so its clock is changed here; the 16 MHz expected after the
  // restart then has to come from the stored index 8.
  link->TargetClockMHz = 8.0;

  platform::TIniFile registry(RegistryFile());
  EXPECT_EQ(registry.ReadString("Software\\Orventa\\Brancote AVR", "ProgramPath", ""), "/opt/branwick/Branwick");
  EXPECT_EQ(registry.ReadString("Software\\Orventa\\Brancote AVR", "SettingsFolder", ""), SettingsFolder());
  const char* key = "Software\\Orventa\\Brancote AVR\\2.20";
  EXPECT_EQ(registry.ReadString(key, "LastFile C1", ""), code);
  EXPECT_EQ(registry.ReadString(key, "AT Index", ""), std::to_string(DeviceListIndex("ATmega328P")));
  EXPECT_EQ(registry.ReadString(key, "AT SPI Clk", ""), "8");
  platform::TIniFile mcu(SettingsFolder() + "MCU Settings.INI");
  EXPECT_EQ(mcu.ReadString("Form_ATmega328P", "ComboBox_BOD_ItemIndex", ""), "2");
  EXPECT_EQ(mcu.ReadString("Form_ATmega328P", "FormVersion", ""), "0");

  Start();
  EXPECT_EQ(model->CODEFile(), code);
  EXPECT_EQ(model->ClockIndex(), 8);
  // The restored clock entry is also the target clock.
  EXPECT_DOUBLE_EQ(link->TargetClockMHz, 16.0);
  form = static_cast<TDeviceForm*>(model->CurrentDeviceForm());
  EXPECT_EQ(form->ComboBox("ComboBox_BOD")->ItemIndex(), 2);
}

// The program's start on a fresh set-up brings the installation's settings
// file, a section for every device form (the IDE reads the programmer's
// devices from them); a form's save keeps them all, and a file that is
// there already is left as it is.
TEST_F(MainModel, AFreshSetUpBringsASectionForEveryDeviceForm) {
  const std::string file = SettingsFolder() + "MCU Settings.INI";
  ASSERT_FALSE(std::filesystem::exists(file));
  model->RegisterProgram("/opt/branwick/Branwick");
  // The expected sections follow the order of the device list, and devices without a form are left
  // out. The comparison covers the order as well as the names.
  std::vector<std::string> forms;
  for (const std::string& device : ProgrammerDeviceList())
    if (FindDeviceFormSpec(device)) forms.push_back("Form_" + device);
  // A fixed count, since a device missing from both the list and the file would pass the
  // comparison.
  EXPECT_EQ(forms.size(), 95u);
  EXPECT_EQ(platform::TIniFile(file).ReadSections(), forms);

  auto* form = static_cast<TDeviceForm*>(model->CurrentDeviceForm());
  form->ComboBox("ComboBox_BOD")->UserSelect(2);
  model->FormClose();
  platform::TIniFile saved(file);
  EXPECT_EQ(saved.ReadSections(), forms);
  EXPECT_EQ(saved.ReadString("Form_ATmega328P", "ComboBox_BOD_ItemIndex", ""), "2");

  // One section without the others shows whether a second registration would fill up an existing
  // file.
  WriteText(file, "[Form_ATmega16]\r\nFormVersion=0\r\n");
  Start();
  model->RegisterProgram("/opt/branwick/Branwick");
  EXPECT_EQ(ReadText(file), "[Form_ATmega16]\r\nFormVersion=0\r\n");
}

TEST_F(MainModel, WriteJobTakesTheFusesTheIdeWrote) {
  // The IDE writes the device's fuse keys before it starts a write job.
  std::filesystem::create_directories(SettingsFolder());
  platform::TIniFile ini(SettingsFolder() + "MCU Settings.INI");
  ini.WriteString("Form_ATmega328P", "ComboBox_CKSEL_ItemIndex", "15");
  ini.WriteString("Form_ATmega328P", "CheckBox_FuseCKDIV8_Checked", "False");
  ASSERT_TRUE(ini.UpdateFile());
  // Has to follow UpdateFile, since the write job is to take its values from the file on disk.
  model->ReloadFormStorage();
  Load(File("p.hex"));
  model->SpeedButton_WRClick();
  // The default low fuse is 0x62. Index 15 sets the four CKSEL bits to 1111, which gives 0x6F, and
  // the cleared CKDIV8 box sets bit 7, as a programmed fuse is a 0: 0xEF.
  EXPECT_EQ(programmer->Chip.Fuses[0], 0xEF);
  EXPECT_FALSE(model->State().ReloadStorageFlag);
  auto* form = static_cast<TDeviceForm*>(model->CurrentDeviceForm());
  EXPECT_EQ(form->ComboBox("ComboBox_CKSEL")->ItemIndex(), 15);
}

}  // namespace
}  // namespace test_main_model
}  // namespace qb::programmer::test
