// Build + Program with a recording fake programmer named by a temporary
// registry file, the bootloader start and the power options window.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QTest>

#include "ide/projects/config_bits.h"
#include "ide/shell/build/external_tools.h"
#include "ide/shell/build/program_starter.h"
#include "platform/qt/qt_file_names.h"
#include "platform/user_folders.h"
#include "road_fixture.h"

namespace qb::test {
namespace test_programs {
namespace {

using namespace qb::ide;

// A programmer installation: the fake as program, a settings folder with
// "MCU Settings.INI", both named in a registry file.
struct TProgrammer {
  fs::path Root;
  fs::path Program, Settings, Record;
  TConfigBits Bits;
  // `folder`: the installation's folder inside the scratch folder.
  explicit TProgrammer(TIdeProject& project, const std::string& folder = "")
      : Root(ScratchFolder("branwick") / folder),
        Program(Root / "bin" / "Branwick"),
        Settings(Root / "settings" / "MCU Settings.INI"),
        Record(Root / "Branwick.txt") {
    fs::create_directories(Program.parent_path());
    fs::copy_file(QB_FAKE_TOOL, Program);
    WriteAll(Settings, "[Form_ATMEGA16]\r\nOwnKey=1\r\n[Form_ATTINY85]\r\nX=1\r\n");
    platform::TSuiteRegistry registry((Root / "registry.ini").string());
    registry.WriteString(platform::kRegBrancoteKey, platform::kRegProgramPath, Program.string());
    registry.WriteString(platform::kRegBrancoteKey, platform::kRegSettingsFolder, Settings.parent_path().string());
    Bits.LoadProgrammerDevices(registry);
    // The Edit Project form's fuse state for the project's device.
    Bits.LoadDeviceDefinition(CompilerFolder() + "Defs/ATmega16A.qlk");
    Bits.ApplyDefaults();
    Bits.SelectItem(flBOOT, 1);
    Bits.WriteConfigFile(project.ConfigFile);
  }
};

TEST(ProgramStart, BuildAndProgramHandsTheFusesAndTheHexToTheProgrammer) {
  TRoadFixture f("ATMEGA16A");
  TProgrammer prog(f.S.P);
  ASSERT_EQ(prog.Bits.ProgrammerExePath, prog.Program.string());
  TRecordingDialogs dialogs;
  TProgramStarter starter(dialogs);
  WriteScript(f.Script, {Msg("139\t0\t \tok")});
  ::setenv("QB_FAKE_COPY", prog.Settings.c_str(), 1);
  // Each fake records into a file named after its program.
  ::unsetenv("QB_FAKE_RECORD");
  ::setenv("QB_FAKE_RECORD_DIR", prog.Root.c_str(), 1);

  // Saving fails: nothing is built, nothing programmed.
  f.SaveResult = 1;
  EXPECT_NE(BuildAndProgram(*f.Road, starter, f.S.P, prog.Bits, false, "ATMEGA16A"), 0);
  // No 139: a failed build, nothing programmed.
  f.SaveResult = 0;
  WriteScript(f.Script, {Msg("140\t0\t \tstopped")});
  EXPECT_NE(BuildAndProgram(*f.Road, starter, f.S.P, prog.Bits, false, "ATMEGA16A"), 0);
  // The starter starts the programmer before it returns, and only through
  // it: it has started nothing.
  EXPECT_FALSE(starter.Programmed);
  EXPECT_EQ(starter.LastProgrammedFile, "");
  EXPECT_FALSE(fs::exists(prog.Record));
  EXPECT_FALSE(f.Road->Programmed());

  // A successful build starts the programmer; EEPROM on, close when done.
  WriteScript(f.Script, {Msg("139\t0\t \tok")});
  WriteAll(f.S.P.HexFile, ":00000001FF\r\n");
  f.S.P.SetUseEeprom(true);
  f.S.P.SetModified(false);
  ::setenv("QB_FAKE_EXIT", "0", 1);
  EXPECT_EQ(BuildAndProgram(*f.Road, starter, f.S.P, prog.Bits, true, "ATMEGA16A"), 0);
  ASSERT_TRUE(WaitForFile(prog.Record));
  // The mark waits for the programmer's end.
  ASSERT_TRUE(starter.WaitForProgrammer(120000));
  const std::string record = ReadAll(prog.Record);
  const size_t copy = record.find("--copy--\n");
  ASSERT_NE(copy, std::string::npos);
  std::vector<std::string> args = Lines(record.substr(0, copy));
  args.erase(args.begin());  // the current folder
  // The project's fuse bytes go with the job (HIGH: BOOTSZ 01, the second
  // item of the IDE's list; JTAGEN unprogrammed).
  EXPECT_EQ(args, (std::vector<std::string>{"-w", "-fC" + f.S.P.HexFile, "-fD" + f.S.P.IntelHexFile,
                                            "-FUSE:0xDBC1", "-Q", "-pATMEGA16"}));
  // "MCU Settings.INI" had the device's fuse boxes before the start, and no
  // list position in the IDE's order.
  const std::string ini = record.substr(copy + 9);
  EXPECT_NE(ini.find("[Form_ATMEGA16]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("CheckBox_FuseJTAGEN_Checked=False"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("ComboBox_BOOTSZ_ItemIndex"), std::string::npos) << ini;
  EXPECT_NE(ini.find("OwnKey=1"), std::string::npos) << ini;
  EXPECT_TRUE(f.Road->Programmed());
  EXPECT_EQ(starter.LastProgrammedFile, f.S.P.HexFile);
  EXPECT_TRUE(dialogs.Calls.empty());

  // Without EEPROM and without "Close when finished".
  fs::remove(prog.Record);
  f.S.P.SetUseEeprom(false);
  f.S.P.SetModified(false);
  EXPECT_EQ(BuildAndProgram(*f.Road, starter, f.S.P, prog.Bits, false, "ATMEGA16A"), 0);
  ASSERT_TRUE(WaitForFile(prog.Record));
  const std::string again = ReadAll(prog.Record);
  args = Lines(again.substr(0, again.find("--copy--")));
  EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()),
            (std::vector<std::string>{"-w", "-fC" + f.S.P.HexFile, "-FUSE:0xDBC1", "-pATMEGA16"}));
  ASSERT_TRUE(starter.WaitForProgrammer(120000));
  ::unsetenv("QB_FAKE_COPY");
  ::unsetenv("QB_FAKE_RECORD_DIR");
  ::unsetenv("QB_FAKE_EXIT");
}

// The project is marked programmed only when the programmer exits with 0:
// while it runs the starter says so, and a programmer that fails leaves the
// mark off with its last message as the reason.
TEST(ProgramStart, TheMarkWaitsForTheProgrammersSuccess) {
  TRoadFixture f("ATMEGA16A");
  TProgrammer prog(f.S.P);
  TRecordingDialogs dialogs;
  TProgramStarter starter(dialogs);
  ::setenv("QB_FAKE_RECORD_DIR", prog.Root.c_str(), 1);
  WriteAll(f.S.P.HexFile, ":0100000042BD\r\n:00000001FF\r\n");
  struct TCase {
    const char* Exit;
    const char* Stderr;
    bool Programmed;
    std::string Failure;
  };
  const TCase cases[] = {
      {"1", "Branwick: No programmer attached to the USB bus.", false, "No programmer attached to the USB bus."},
      // An unattended job's message: the caption of its box, then the text
      // over several lines; the last message counts, and what the window
      // system said before it does not.
      {"1",
       "This plugin does not support propagateSizeHints()\nBranwick: Warning\nThe content of HEX file exceeds the "
       "CODE size.\nBranwick: Error\nInvalid FUSE value specified: 0xDF.\nAT90S2313 has no FUSE bits that can be "
       "programmed: the job gives none.",
       false,
       "Error\nInvalid FUSE value specified: 0xDF.\nAT90S2313 has no FUSE bits that can be programmed: the job gives "
       "none."},
      {"1", nullptr, false, "Branwick ended with exit status 1"},
      {"0", nullptr, true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Exit + std::string(" ") + (c.Stderr ? c.Stderr : ""));
    f.Road->SetProgrammed(false);
    WriteScript(f.Script, {Msg("139\t0\t \tok")});
    ::setenv("QB_FAKE_EXIT", c.Exit, 1);
    if (c.Stderr) ::setenv("QB_FAKE_STDERR", c.Stderr, 1);
    else ::unsetenv("QB_FAKE_STDERR");
    f.S.P.SetModified(false);
    // The programmer (the fake plays the build's script too) is still at
    // work when Build + Program returns: the mark comes from the event loop.
    EXPECT_EQ(BuildAndProgram(*f.Road, starter, f.S.P, prog.Bits, true, "ATMEGA16A"), 0);
    EXPECT_FALSE(f.Road->Programmed());
    EXPECT_TRUE(starter.WaitForProgrammer(120000));
    EXPECT_FALSE(starter.Programming());
    EXPECT_EQ(f.Road->Programmed(), c.Programmed);
    EXPECT_EQ(starter.Programmed, c.Programmed);
    EXPECT_EQ(starter.ProgrammingFailure(), c.Failure);
  }
  EXPECT_TRUE(dialogs.Calls.empty());
  ::unsetenv("QB_FAKE_EXIT");
  ::unsetenv("QB_FAKE_STDERR");
  ::unsetenv("QB_FAKE_RECORD_DIR");
}

// A project, a programmer and an IDE folder whose names hold letters beyond
// ASCII and blanks, in UTF-8 and in another code page (bytes that do not
// read as UTF-8): the programmer and the bootloader are found, and get
// every file name as the file system's bytes.
TEST(ProgramStart, FileNamesReachProgrammerAndBootloaderAsTheirBytes) {
  // "äöü" in UTF-8, then "é" and "à" in Windows-1252.
  for (const std::string wide : {"\xC3\xA4\xC3\xB6\xC3\xBC", "\xE9\xE0"}) {
    SCOPED_TRACE(wide);
    TRoadFixture f("ATMEGA16A", {{"main " + wide + ".qbas", "x"}}, "Proj " + wide);
    TProgrammer prog(f.S.P, "Branwick " + wide);
    const fs::path ide = ScratchFolder("idefolder") / ("IDE " + wide);
    fs::create_directories(ide / "Tools/quorBootloader");
    fs::copy_file(QB_FAKE_TOOL, ide / "Tools/quorBootloader/quorBootloader");
    const std::string saved = platform::IdeFolder();
    platform::SetIdeFolder(ide.string() + "/");
    TRecordingDialogs dialogs;
    TProgramStarter starter(dialogs);
    ::unsetenv("QB_FAKE_RECORD");
    ::setenv("QB_FAKE_RECORD_DIR", prog.Root.c_str(), 1);
    WriteScript(f.Script, {Msg("139\t0\t \tok")});
    WriteAll(f.S.P.HexFile, ":00000001FF\r\n");
    f.S.P.SetUseEeprom(true);
    f.S.P.SetModified(false);
    EXPECT_EQ(BuildAndProgram(*f.Road, starter, f.S.P, prog.Bits, true, "ATMEGA16A"), 0);
    EXPECT_TRUE(starter.StartBootloader(&f.S.P));
    const std::string folder = f.S.Root.string();
    ASSERT_NE(folder.find("/Proj " + wide), std::string::npos);
    struct Row {
      const char* Program;
      std::vector<std::string> Arguments;
    };
    const Row rows[] = {
        {"Branwick",
         {"-w", "-fC" + folder + "/demo.hex", "-fD" + folder + "/demo.ihex", "-FUSE:0xDBC1", "-Q", "-pATMEGA16"}},
        {"quorBootloader", {"ATMEGA16A", folder + "/demo.hex"}},
    };
    for (const Row& row : rows) {
      const fs::path record = prog.Root / (std::string(row.Program) + ".txt");
      ASSERT_TRUE(WaitForFile(record)) << row.Program;
      const std::string text = ReadAll(record);
      std::vector<std::string> args = Lines(text.substr(0, text.find("--copy--")));
      ASSERT_FALSE(args.empty()) << row.Program;
      args.erase(args.begin());  // the current folder
      EXPECT_EQ(args, row.Arguments) << row.Program;
    }
    EXPECT_TRUE(dialogs.Calls.empty());
    ::unsetenv("QB_FAKE_RECORD_DIR");
    platform::SetIdeFolder(saved);
  }
}

// A Tools menu entry: the program in a folder whose name is not UTF-8,
// with arguments that name such files, starts in its own folder and gets
// every name as the file system's bytes; what is no program is refused
// with the reason, naming it.
TEST(ProgramStart, AToolGetsItsProgramFolderAndArgumentsAsTheirBytes) {
  const fs::path root = ScratchFolder("tool") / "T\xE9l\xE9";
  fs::create_directories(root / "folder");
  fs::copy_file(QB_FAKE_TOOL, root / "tool \xE0");
  WriteAll(root / "plain.txt", "");
  const fs::path record = root / "record.txt";
  ::setenv("QB_FAKE_RECORD", record.c_str(), 1);
  const std::string hex = (root / "r\xE9sum\xE9.hex").string();
  QString error;
  ASSERT_TRUE(StartDetachedProgram(platform::FileNameToQString((root / "tool \xE0").string()),
                                   {platform::FileNameToQString(hex), "-x", QString::fromUtf8("\xC3\xA9t\xC3\xA9")},
                                   error))
      << error.toStdString();
  ASSERT_TRUE(WaitForFile(record));
  EXPECT_EQ(Lines(ReadAll(record)), (std::vector<std::string>{root.string(), hex, "-x", "\xC3\xA9t\xC3\xA9"}));
  ::unsetenv("QB_FAKE_RECORD");
  struct Row {
    fs::path Program;
    std::string Error;
  };
  const Row rows[] = {
      {root / "gone", "The program \"" + (root / "gone").string() + "\" does not exist."},
      {root / "folder", "The file \"" + (root / "folder").string() + "\" is not a program."},
      {root / "plain.txt", "The file \"" + (root / "plain.txt").string() + "\" is not a program."},
  };
  for (const Row& row : rows) {
    error.clear();
    EXPECT_FALSE(StartDetachedProgram(platform::FileNameToQString(row.Program.string()), {}, error));
    EXPECT_EQ(platform::QStringToFileName(error), row.Error);
  }
}

TEST(ProgramStart, UnsupportedDeviceOrMissingProgrammerStartsNothing) {
  TScratchProject s("ATMEGA328P", 8000000, {{"m.qbas", ""}});
  TRecordingDialogs dialogs;
  TProgramStarter starter(dialogs);
  TConfigBits none;
  platform::TSuiteRegistry empty((ScratchFolder("reg") / "registry.ini").string());
  none.LoadProgrammerDevices(empty);
  EXPECT_FALSE(starter.ProgramDevice(s.P, none, false, "ATMEGA328P"));
  TConfigBits listed;
  listed.ProgrammerDevices = {"ATMEGA328P"};
  listed.ProgrammerExePath = (s.Root / "gone" / "Branwick").string();
  EXPECT_FALSE(starter.ProgramDevice(s.P, listed, false, "ATMEGA328P"));
  EXPECT_EQ(dialogs.Calls,
            (std::vector<std::string>{"info: ATMEGA328P is not supported in Branwick | MCU ATMEGA328P is not "
                                      "supported in Branwick programmer",
                                      "error: Registry entry not found | Registry entry for Branwick programmer was "
                                      "not found"}));
  EXPECT_FALSE(starter.Programmed);
}

TEST(ProgramStart, BootloaderGetsTheDeviceAndTheHexFile) {
  TScratchProject s("ATMEGA16A", 8000000, {{"m.qbas", ""}});
  const fs::path ide = ScratchFolder("idefolder");
  const std::string saved = platform::IdeFolder();
  platform::SetIdeFolder(ide.string() + "/");
  TRecordingDialogs dialogs;
  TProgramStarter starter(dialogs);
  // Not there: an error naming the path.
  EXPECT_FALSE(starter.StartBootloader(&s.P));
  ASSERT_EQ(dialogs.Calls.size(), 1u);
  EXPECT_NE(dialogs.Calls[0].find(ide.string() + "/Tools/quorBootloader/quorBootloader"), std::string::npos);
  fs::create_directories(ide / "Tools/quorBootloader");
  fs::copy_file(QB_FAKE_TOOL, ide / "Tools/quorBootloader/quorBootloader");
  const fs::path record = s.Root / "boot.txt";
  ::setenv("QB_FAKE_RECORD", record.c_str(), 1);
  EXPECT_TRUE(starter.StartBootloader(&s.P));
  ASSERT_TRUE(WaitForFile(record));
  std::vector<std::string> args = Lines(ReadAll(record));
  EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()),
            (std::vector<std::string>{"ATMEGA16A", s.Root.string() + "/demo.hex"}));
  fs::remove(record);
  EXPECT_TRUE(starter.StartBootloader(nullptr));
  ASSERT_TRUE(WaitForFile(record));
  EXPECT_EQ(Lines(ReadAll(record)).size(), 1u);  // the folder only: no arguments
  // The USB HID bootloader is outside this system: missing, it says so.
  EXPECT_FALSE(starter.StartUsbHidBootloader());
  EXPECT_EQ(dialogs.Calls.back(), "info: Bootloader not found | Bootloader not found on \"" + ide.string() +
                                      "/Tools/USB HID BootLoader/\" location");
  ::unsetenv("QB_FAKE_RECORD");
  platform::SetIdeFolder(saved);
}

TEST(PowerOptions, CancelRestoresWhatWasShownAndOkKeepsIt) {
  TfrmPowerOptions w;
  int modified = 0;
  w.OnModified = [&] { ++modified; };
  w.show();
  w.JvxSlider1()->setValue(4500);
  EXPECT_DOUBLE_EQ(w.NxNumberEdit1()->value(), 4.5);
  w.NxNumberEdit1()->setValue(5.25);
  EXPECT_EQ(w.JvxSlider1()->value(), 5250);
  QTest::mouseClick(w.powerFromMPChB(), Qt::LeftButton);
  EXPECT_TRUE(w.powerFromMPChB()->isChecked());
  EXPECT_GE(modified, 3);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.powerFromMPChB()->isChecked());
  EXPECT_EQ(w.JvxSlider1()->value(), 3000);
  w.show();
  w.JvxSlider1()->setValue(4000);
  w.accept();
  EXPECT_EQ(w.JvxSlider1()->value(), 4000);
}

}  // namespace
}  // namespace test_programs
}  // namespace qb::test
