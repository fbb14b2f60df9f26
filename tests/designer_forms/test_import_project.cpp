// The import of older designer projects on a hand-written version-5
// project in a scratch folder, driven as the IDE drives it: the command
// "import old PNRA project" with the designer file and "=".
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "designer/core/configure.h"
#include "designer/core/import_model.h"
#include "designer/forms/import_pnra_project.h"
#include "designer/widgets/legacy/dgr_label_old.h"
#include "ide/common/dialogs.h"
#include "platform/ini.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

namespace qb::designer {
namespace test_import_project {
namespace {

namespace fs = std::filesystem;

// Runs the import on a small project written to a scratch folder and checks the files it leaves,
// the dialogs it shows and the project it opens. TOldProject writes the files, registers the
// controller and collects its output; Import then sends the command, and Read or Snapshot gives
// the bytes to compare. The later tests call the conversion functions directly. Python's
// configparser and pcre2test serve as independent judges, so both tools must be on the machine.
std::string Read(const fs::path& p) {
  // Binary mode keeps the line ends as they are, which the checks for "\r\n" depend on. A file
  // that cannot be opened reads as empty text.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Makes the missing folders and replaces a file already there. The stream is a temporary, so the
// file is closed before the function returns and can be read at once.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}
std::string Crlf(const std::vector<std::string>& lines) {
  std::string t;
  for (const auto& l : lines) t += l + "\r\n";
  return t;
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Keyed by the path relative to the folder, so two equal maps mean that no file was added,
  // removed, renamed or altered.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = Read(e.path());
  return files;
}

// The screen is called Screen1 as an object but Main in its section, which shows where the
// converted name comes from. The Hint holds a class name inside quotes, which the conversion must
// leave alone.
const std::vector<std::string> kScreens{
    "object Screen1: TatDiagram",
    "  object Label1: TDgrLabel",
    "    Left = 11.000000000000000000",
    "    Top = 12.000000000000000000",
    "    Width = 40.000000000000000000",
    "    Height = 15.000000000000000000",
    "    Hint = 'Type: TDgrButton x'",
    "  end",
    "end",
    "SCREEN_SECTION",
    "ScreenCount=1",
    "ScreenName=Main",
    "ScreenColor=255",
    "SCREEN_SECTION_END",
    ""};

// The version is taken as text so that a test can pass one that is no number, and tp is a whole
// line, since the name of that key differs between projects.
std::vector<std::string> Info(const std::string& version, const std::string& tp) {
  std::vector<std::string> info{"PROJECT_INFO_START",
                                "VERSION       = " + version,
                                "BOARD         = Generic_Resistive_320x240",
                                "COMPILER      = BASIC",
                                "CONTROLLER    = ILI9341_16bit",
                                "TPCONTROLLER  = Resistive",
                                "DIMENSIONS    = 240x320",
                                tp,
                                "TFT_CONNECTION_START",
                                "dim TFT_CS as sbit at PORTB.B0",
                                "TFT_CONNECTION_END",
                                "PROJECT_INFO_END"};
  return info;
}

// The paths are built from one another, so Root, Designer, ProjectFolder and Project must keep
// this order of declaration. The callbacks capture this, so the object must not be copied or
// moved.
struct TOldProject {
  fs::path Root = test::ScratchFolder("import");
  fs::path Designer = Root / "p.pnra";
  fs::path ProjectFolder = Root / "p_Code" / "quorBasic Tavik for AVR";
  fs::path Project = ProjectFolder / "p.qbpav";
  TControlCenter Centre;
  TImportPNRAProjectController* Controller = nullptr;
  ide::TScriptedDialogs Dialogs;
  std::vector<std::string> Messages, Opened;

  explicit TOldProject(const std::string& version, const std::string& tp = "TP_ENABLE     = 1") {
    std::vector<std::string> text = kScreens;
    for (const auto& l : Info(version, tp)) text.push_back(l);
    Write(Designer, Crlf(text));
    // The opened list names a file that belongs to neither of the other lists, so the import has
    // to replace it rather than add to it. Of the files listed only p_main.qbas is written to
    // disk.
    Write(Project, Crlf({"[DEVICE]", "Name=ATmega2560", "[FILES]", "Count=2", "FILE0=p_main.qbas",
                         "FILE1=p_driver.qbas", "[HEADERS]", "Count=1", "FILE0=p_objects.qbas", "[OPENED_FILES]",
                         "Count=1", "File0=other.qbas"}));
    Write(ProjectFolder / "p_main.qbas", "module\r\n");
    Write(Root / "p_Code" / "History" / "Modified" / "p_main.qbas", "old history\r\n");
    // The centre takes over ownership; Controller is only a pointer into it and must not be
    // deleted. The cast holds because the object registered is of exactly that type.
    Controller = static_cast<TImportPNRAProjectController*>(
        Centre.Register(std::make_unique<TImportPNRAProjectController>()));
    Controller->Dialogs = &Dialogs;
    Controller->AddMessage = [this](const std::string& l) { Messages.push_back(l); };
    Controller->OpenProject = [this](const std::string& p) { Opened.push_back(p); };
  }
  // The variable lives outside the fixture, so it is set back to 0 lest one import's controller
  // type reach the next test.
  ~TOldProject() { ImportedControllerType = 0; }
  void Import(const std::string& backupBase = "") {
    // The "=" is sent even without a backup base, so the text then ends in it.
    Controller->SendText("import old PNRA project", Designer.string() + "=" + backupBase);
  }
};

// A project of version 7 is left byte for byte as it is, but it is still opened after the notice.
TEST(ImportProject, VersionSevenNeedsNothing) {
  TOldProject p("7");
  const auto before = Snapshot(p.Root);
  p.Import();
  ASSERT_EQ(p.Dialogs.Shown().size(), 1u);
  EXPECT_EQ(p.Dialogs.Shown()[0].Kind, "ShowInfo");
  EXPECT_EQ(p.Dialogs.Shown()[0].Instruction, "Import PNRA Project");
  EXPECT_EQ(p.Dialogs.Shown()[0].Content, "No need for import.");
  EXPECT_EQ(Snapshot(p.Root), before);
  EXPECT_EQ(p.Opened, std::vector<std::string>{p.Project.string()});
}

TEST(ImportProject, VersionFiveIsBackedUpAndConverted) {
  TOldProject p("5");
  const std::string oldDesigner = Read(p.Designer);
  p.Import();
  EXPECT_TRUE(p.Dialogs.Shown().empty());
  ASSERT_EQ(p.Opened.size(), 1u);
  // The backup: the project folder and the old history, beside the designer
  // file; the history is gone from its place.
  const fs::path backup = p.Controller->BackupFolder();
  // The backup lies two levels below the root, in a folder of its own inside a backup folder.
  EXPECT_EQ(backup.parent_path().parent_path(), p.Root);
  // The copy must be made before the project file is rewritten: the [PNRA] section is new, so
  // finding it in the backup would mean the old state was lost.
  EXPECT_EQ(Read(backup / "p.qbpav").find("[PNRA]"), std::string::npos);
  EXPECT_EQ(Read(backup / "p_Code/History/Modified/p_main.qbas"), "old history\r\n");
  EXPECT_FALSE(fs::exists(p.Root / "p_Code" / "History"));
  ASSERT_EQ(p.Messages.size(), 1u);
  // The fields are separated by tabs, with the folder third and the text last.
  EXPECT_EQ(p.Messages[0], "  122\t0\t" + p.Controller->BackupFolder() + "\tProject backup in:");
  // The project file as Python's configparser reads it.
  const std::string pnra = test::RunTool({"python3", "-c",
                                          "import configparser,sys\n"
                                          "c=configparser.ConfigParser(interpolation=None)\nc.optionxform=str\n"
                                          "c.read(sys.argv[1])\n"
                                          "for s in ('PNRA','OPENED_FILES'):\n"
                                          "  for k in sorted(c[s]): print(s+':'+k+'='+c[s][k])\n",
                                          p.Project.string()})
                               .Output;
  // The keys keep their case through optionxform and come out sorted. configparser refuses a
  // repeated section or key, so the import has to replace [OPENED_FILES] and not append a second
  // one. Its three files are the main, driver and objects files found in [FILES] and [HEADERS].
  EXPECT_EQ(pnra, "PNRA:File=" + p.Designer.string() +
                      "\nPNRA:_etDriver=p_driver.qbas\nPNRA:_etMain=p_main.qbas\nPNRA:_etObjects=p_objects.qbas\n"
                      "OPENED_FILES:Count=3\nOPENED_FILES:File0=p_main.qbas\nOPENED_FILES:File1=p_driver.qbas\n"
                      "OPENED_FILES:File2=p_objects.qbas\n");
  // The designer file in the current form.
  const std::string converted = Read(p.Designer);
  EXPECT_NE(converted, oldDesigner);
  // The screen takes the name from ScreenName, so "Screen1: TatDiagram" becomes "Main:
  // TOvDiagram".
  EXPECT_NE(converted.find("object Main: TOvDiagram"), std::string::npos) << converted;
  // The line end is part of the search: the header must stop at TDgrLabel, without the "Old" that
  // RenameLegacyClasses puts behind class names.
  EXPECT_NE(converted.find("  object Label1: TDgrLabel\r\n"), std::string::npos);
  EXPECT_NE(converted.find("Hint = 'Type: TDgrButton x'"), std::string::npos);
  EXPECT_NE(converted.find("ScreenCount=1\r\n\r\nPROJECT_INFO_START\r\nVERSION       = 7\r\n"), std::string::npos);
  // The source says 240x320, so the sides are exchanged. In the same way TP_ENABLE = 1 becomes
  // TP_ENABLED = True.
  EXPECT_NE(converted.find("\r\nDIMENSIONS    = 320x240\r\n"), std::string::npos);
  EXPECT_NE(converted.find("\r\nTP_ENABLED    = True\r\n"), std::string::npos);
  EXPECT_NE(converted.find("TFT_CONNECTION_START\r\ndim TFT_CS as sbit at PORTB.B0\r\nTFT_CONNECTION_END\r\n"),
            std::string::npos);
  // Only the count survives from the old screen section, moved in front of the project
  // information.
  EXPECT_EQ(converted.find("SCREEN_SECTION"), std::string::npos);
}

TEST(ImportProject, UnwritableBackupStopsBeforeAnyChange) {
  TOldProject p("5");
  // The backup goes to <base>_backup/p: a file stands where that folder
  // would be made.
  const fs::path base = p.Root / "keep";
  fs::create_directories(base);
  Write(p.Root / "keep_backup", "in the way");
  // Taken after the blocking file is in place, so that file counts as part of the state to be
  // kept.
  const auto before = Snapshot(p.Root);
  p.Import(base.string());
  EXPECT_EQ(Snapshot(p.Root), before);
  EXPECT_TRUE(p.Opened.empty());
  ASSERT_EQ(p.Dialogs.Shown().size(), 1u);
  EXPECT_EQ(p.Dialogs.Shown()[0].Kind, "ShowError");
  // The message has to name the path that stood in the way.
  EXPECT_NE(p.Dialogs.Shown()[0].Content.toStdString().find("keep_backup"), std::string::npos);
  // A non-numeric version fails before anything changes as well.
  TOldProject q("five");
  const auto beforeQ = Snapshot(q.Root);
  q.Import();
  EXPECT_EQ(Snapshot(q.Root), beforeQ);
  ASSERT_EQ(q.Dialogs.Shown().size(), 1u);
  // The version is turned into a number before the backup, so this error comes while the files are
  // still untouched.
  EXPECT_EQ(q.Dialogs.Shown()[0].Content, "'five' is not a valid integer value");
}

// Counts read from the older project are no loop bounds: a project file
// whose lists claim a hundred million files is read by the keys it holds,
// at once; a screen count beyond the screens present fails before the
// backup is made, and nothing changes.
TEST(ImportProject, HugeCountsReadOnlyWhatIsPresent) {
  TOldProject p("5");
  // FILE7 follows FILE0 without the keys between, so a reader that stops at the first gap would
  // miss the driver, and one that counts up to Count would make a hundred million lookups.
  Write(p.Project, Crlf({"[DEVICE]", "Name=ATmega2560", "[FILES]", "Count=100000000", "FILE0=p_main.qbas",
                         "FILE7=p_driver.qbas", "[HEADERS]", "Count=100000000", "FILE0=p_objects.qbas"}));
  // The counter runs on across all ini files, so only the difference over this import says
  // anything.
  const uint64_t lookups = platform::TIniFile::KeyLookups();
  const auto started = std::chrono::steady_clock::now();
  p.Import();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_LT(platform::TIniFile::KeyLookups() - lookups, 1000u);
  EXPECT_TRUE(p.Dialogs.Shown().empty());
  ASSERT_EQ(p.Opened.size(), 1u);
  const std::string project = Read(p.Project);
  for (const char* line : {"_etMain=p_main.qbas", "_etDriver=p_driver.qbas", "_etObjects=p_objects.qbas",
                           "[OPENED_FILES]\r\nCount=3\r\nFile0=p_main.qbas\r\nFile1=p_driver.qbas\r\n"
                           "File2=p_objects.qbas\r\n"})
    EXPECT_NE(project.find(line), std::string::npos) << line << "\n" << project;

  TOldProject q("5");
  std::string designer = Read(q.Designer);
  // 13 is the length of "ScreenCount=1", so exactly that text is exchanged and the rest of the
  // file stays as it was.
  designer.replace(designer.find("ScreenCount=1"), 13, "ScreenCount=100000000");
  Write(q.Designer, designer);
  const auto before = Snapshot(q.Root);
  const auto again = std::chrono::steady_clock::now();
  q.Import();
  EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(20));
  ASSERT_EQ(q.Dialogs.Shown().size(), 1u);
  EXPECT_EQ(q.Dialogs.Shown()[0].Kind, "ShowError");
  // After the one screen present the reader looks for the next object and finds other text, which
  // ends the import at the second screen instead of after a hundred million rounds.
  EXPECT_NE(q.Dialogs.Shown()[0].Content.indexOf("'object' expected"), -1) << q.Dialogs.Shown()[0].Content.toStdString();
  EXPECT_EQ(Snapshot(q.Root), before) << "no backup folder, no change";
  EXPECT_TRUE(q.Opened.empty());
}

TEST(ImportConversion, HeadersRenamedAndAgreeWithPcre2test) {
  // The lines that must fail each miss one thing: the keyword at the start, the keyword as a whole
  // word, or a name before the colon.
  const std::vector<std::pair<std::string, bool>> lines{{"  object Label1: TDgrLabel", true},
                                                        {"object Screen1: TatDiagram", true},
                                                        {"\tinherited B2: TDgrButton", true},
                                                        {"  inline X_1 : TDgrBox", true},
                                                        {"    Hint = 'Type: TDgrButton x'", false},
                                                        {"    Caption = 'object A: TDgrButton'", false},
                                                        {"  objects A: TDgrButton", false},
                                                        {"  object : TDgrButton", false},
                                                        {"end", false}};
  // pcre2test reads the pattern between slashes on the first line and takes the lines after it as
  // subjects, so the same constant is tested by both sides.
  std::string input = std::string("/") + kObjectHeaderPattern + "/\n";
  for (const auto& [line, header] : lines) {
    EXPECT_EQ(IsObjectHeaderLine(line), header) << line;
    std::string escaped;
    // pcre2test strips blanks around a subject, which would lose the indentation, so spaces and
    // tabs are written as escapes.
    for (char c : line) escaped += c == ' ' ? std::string("\\x20") : c == '\t' ? std::string("\\t") : std::string(1, c);
    input += escaped + "\n";
  }
  const fs::path file = test::ScratchFolder("pcre") / "in.txt";
  Write(file, input);
  const std::string out = test::RunTool({"pcre2test", file.string()}).Output;
  // pcre2test answers each subject with " 0: ..." or "No match".
  std::vector<bool> answers;
  std::istringstream s(out);
  for (std::string l; std::getline(s, l);) {
    // Lines for captured groups begin with " 1:" and so on; only " 0:" marks a match, which leaves
    // one answer for each subject.
    if (l.rfind(" 0:", 0) == 0) answers.push_back(true);
    if (l.rfind("No match", 0) == 0) answers.push_back(false);
  }
  // Must hold before the loop below, which uses one index for both lists.
  ASSERT_EQ(answers.size(), lines.size()) << out;
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(answers[i], lines[i].second) << lines[i].first;
  TStringList text{"  object Label1: TDgrLabel", "    Hint = 'Type: TDgrButton x'", "object S: TatDiagram"};
  RenameLegacyClasses(text);
  EXPECT_EQ(text, (TStringList{"  object Label1: TDgrLabelOld", "    Hint = 'Type: TDgrButton x'",
                               "object S: TatDiagram"}));
}

// The renamed headers agree with PCRE2's own substitution of the older
// designer's pattern (pcre2test), on the lines that try its corners: the
// last class after a colon wins, the rest of the line goes, a colon without
// blanks or a "TDgr" without letters renames nothing.
TEST(ImportConversion, RenamedHeadersAgreeWithTheOlderPattern) {
  // In "object A: TDgrB: \tTDgrBox z" the greedy first group runs to the last colon before a
  // class, giving "object A: TDgrB: \tTDgrBoxOld". In "TDgrButton9 x y" the letters end at the 9,
  // so the line ends in "TDgrButtonOld".
  const std::vector<std::string> lines{"  object A: TDgrButton9 x y",  "object A:TDgrX",
                                       "object A: TDgrB: \tTDgrBox z", "object A: TDgr",
                                       "inline B: TDgrLabel",          "object C: TatDiagram: TDgrBox:x",
                                       "object D : \t TDgrLine;Old"};
  std::string input = "/(.+:\\s+)(TDgr[a-zA-Z]+).*/replace=$1$2Old\n";
  for (const std::string& line : lines) {
    std::string escaped;
    for (char c : line) escaped += c == ' ' ? std::string("\\x20") : c == '\t' ? std::string("\\t") : std::string(1, c);
    input += escaped + "\n";
  }
  const fs::path file = test::ScratchFolder("pcre_replace") / "in.txt";
  Write(file, input);
  const std::string out = test::RunTool({"pcre2test", file.string()}).Output;
  // Each subject is answered with " <count>: <the subject after replacing>".
  std::vector<std::string> expected;
  std::istringstream s(out);
  for (std::string l; std::getline(s, l);)
    if (l.size() > 4 && l[0] == ' ' && (l[1] == '0' || l[1] == '1') && l[2] == ':') {
      // Skips the count with its blank and colon, " 1: " or " 0: "; a subject that was not
      // replaced is printed too, so unchanged lines are compared as well.
      std::string subject = l.substr(4);  // pcre2test shows a tab as "\x09"
      for (size_t at; (at = subject.find("\\x09")) != std::string::npos;) subject.replace(at, 4, "\t");
      expected.push_back(subject);
    }
  ASSERT_EQ(expected.size(), lines.size()) << out;
  TStringList text(lines.begin(), lines.end());
  RenameLegacyClasses(text);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(text[i], expected[i]) << lines[i];
}

// A header line of any length is read without backtracking: lines that
// took the pattern seconds (20,000 characters) or minutes (330 KB) are
// converted far within a second each, with the class renamed or the line
// left as it is.
TEST(ImportConversion, LongHeaderLinesAreReadInLinearTime) {
  const auto Repeated = [](const std::string& part, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += part;
    return out;
  };
  for (const size_t length : {size_t(5000), size_t(20000), size_t(330000)}) {
    SCOPED_TRACE(length);
    const std::string tail(length, 'x');
    // The third line is the hardest: thousands of colons with blanks follow the class, but none
    // has a class behind it, so the first colon is the one that counts and everything after
    // TDgrBox goes.
    TStringList text{"  object Label1: TDgrLabel " + tail, "object Screen1: TatDiagram " + tail,
                     "object A: TDgrBox" + Repeated(": ", length / 2)};
    const auto start = std::chrono::steady_clock::now();
    RenameLegacyClasses(text);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The limit covers all three lines together, at each length.
    EXPECT_LT(seconds, 1.0);
    EXPECT_EQ(text[0], "  object Label1: TDgrLabelOld");
    // TatDiagram is not renamed, so its long tail must stay, while the renamed lines lose theirs.
    EXPECT_EQ(text[1], "object Screen1: TatDiagram " + tail);
    EXPECT_EQ(text[2], "object A: TDgrBoxOld");
  }
}

TEST(ImportConversion, OlderDesignerProjectsByVersion) {
  const fs::path folder = test::ScratchFolder("older");
  Write(folder / "a.qbpav", "[PNRA]\r\nFile=a.pnra\r\n");
  Write(folder / "b.qbpav", "[PNRA]\r\nFile=b.pnra\r\n");
  Write(folder / "c.qbpav", "[FILES]\r\nCount=0\r\n");
  // These files hold the information block alone, so the version must be readable without any
  // screens.
  Write(folder / "a.pnra", Crlf(Info("5", "TP_ENABLE = 1")));
  Write(folder / "b.pnra", Crlf(Info("7", "TP_ENABLE = 1")));
  // Only a.qbpav is older: b names a designer file of version 7, c has no [PNRA] section, and a
  // project file that does not exist gives false and no error. File=a.pnra has no folder and is
  // looked up beside the project.
  EXPECT_TRUE(IsOlderDesignerProject((folder / "a.qbpav").string()));
  EXPECT_FALSE(IsOlderDesignerProject((folder / "b.qbpav").string()));
  EXPECT_FALSE(IsOlderDesignerProject((folder / "c.qbpav").string()));
  EXPECT_FALSE(IsOlderDesignerProject((folder / "none.qbpav").string()));
}

TEST(ImportConversion, ProjectInfoValues) {
  const TStringList text{"PROJECT_INFO_START", "TP_CHECKED = False", "DIMENSIONS = 480x272", "PROJECT_INFO_END"};
  TStringList info;
  ExtractSection(info, text, "PROJECT_INFO_START", "", false, true);
  const TStringList block = NewProjectInfo(info, text, false);
  // There is no TP_ENABLE here, so TP_CHECKED decides.
  EXPECT_NE(std::find(block.begin(), block.end(), "TP_ENABLED    = False"), block.end());
  EXPECT_NE(std::find(block.begin(), block.end(), "DIMENSIONS    = 480x272"), block.end());
  EXPECT_NE(std::find(block.begin(), block.end(), "TP_ADC_START"), block.end());
  // The last argument decides whether ten lines of the block are written; with true they are left
  // out.
  EXPECT_EQ(NewProjectInfo(info, text, true).size(), block.size() - 10);
  const TStringList enabled{"PROJECT_INFO_START", "TP_ENABLE = 0", "TP_CHECKED = True", "DIMENSIONS = 1x2",
                            "PROJECT_INFO_END"};
  // info is emptied within the call, so nothing of the first block can reach the second result.
  ExtractSection(info = {}, enabled, "PROJECT_INFO_START", "", false, true);
  const TStringList b2 = NewProjectInfo(info, enabled, true);
  // With both keys present TP_ENABLE wins: 0 gives False although TP_CHECKED says True.
  EXPECT_NE(std::find(b2.begin(), b2.end(), "TP_ENABLED    = False"), b2.end());
  EXPECT_NE(std::find(b2.begin(), b2.end(), "DIMENSIONS    = 2x1"), b2.end());
}

}  // namespace
}  // namespace test_import_project
}  // namespace qb::designer
