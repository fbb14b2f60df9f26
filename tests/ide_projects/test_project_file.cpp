// The project file (".qbpav"): load, save, the names in it, the round trip
// against an expected file written by hand, and what qbavr and Python's
// configparser read from a saved file.
#include <unistd.h>

#include <algorithm>
#include <array>

#include "compiler/model/qcl_reader.h"
#include "ide/projects/project.h"
#include "ide/projects/search_paths.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "projects_fixture.h"

namespace qb::test {
namespace test_project_file {
namespace {

using ide::ReadSearchPathEntries;
using ide::TIdeProject;

std::string Crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// A project folder with the given files (empty content) and a project file.
struct TProjectFolder {
  fs::path Root = ScratchFolder("proj");
  void Touch(const std::string& rel) { WriteAll(Root / rel, "program x\r\nend.\r\n"); }
  std::string Project(const std::vector<std::string>& lines, const std::string& name = "p.qbpav") {
    WriteAll(Root / name, Crlf(lines));
    return (Root / name).string();
  }
};

// Each (section, key, value) of a saved project file.
void ExpectKeys(const std::string& file, const std::vector<std::array<std::string, 3>>& keys) {
  platform::TIniFile ini(file);
  for (const auto& [section, key, value] : keys)
    EXPECT_EQ(ini.ReadString(section, key, "?"), value) << section << "/" << key;
}

std::unique_ptr<TIdeProject> Open(const std::string& file) {
  auto p = std::make_unique<TIdeProject>();
  p->CompilerFolder = CompilerFolder();
  EXPECT_TRUE(p->LoadFromFile(file)) << p->LastError();
  return p;
}

TEST(ProjectFile, NamesLoadFullAndSaveRelative) {
  TProjectFolder f;
  f.Touch("x.qbas");
  f.Touch("sub/y.qbas");
  std::string file = f.Project({"[FILES]", "Count=2", "File0=x.qbas", "File1=.\\sub\\y.qbas"});
  auto p = Open(file);
  ASSERT_EQ(p->Files.Count(), 2);
  EXPECT_EQ(p->Files[0].FullName(), Dir(f.Root) + "x.qbas");
  EXPECT_EQ(p->Files[1].FullName(), Dir(f.Root) + "sub/y.qbas");
  ASSERT_TRUE(p->SaveToFile(file));
  ExpectKeys(file, {{"FILES", "File0", "x.qbas"}, {"FILES", "File1", "./sub/y.qbas"}, {"FILES", "Count", "2"}});
}

// Files below, beside and above the project folder are saved with as many
// "../" as the way from the project folder needs, and the saved project
// finds them again.
TEST(ProjectFile, FilesOutsideTheProjectFolderSaveRelativeAndReopen) {
  TProjectFolder f;
  const struct {
    const char* File;   // below f.Root
    const char* Saved;  // the value of its key in the project at f.Root/p1/p2
  } cases[] = {
      {"p1/p2/main.qbas", "main.qbas"},
      {"p1/p2/sub/below.qbas", "./sub/below.qbas"},
      {"p1/p2/sub/deeper/more.qbas", "./sub/deeper/more.qbas"},
      {"p1/side/beside.qbas", "../side/beside.qbas"},
      {"p1/up.qbas", "../up.qbas"},
      {"top.qbas", "../../top.qbas"},
      {"other/far/away.qbas", "../../other/far/away.qbas"},
  };
  std::vector<std::string> lines = {"[DEVICE]", "Name=ATmega16", "[FILES]", "Count=" + std::to_string(std::size(cases))};
  for (size_t i = 0; i < std::size(cases); ++i) {
    f.Touch(cases[i].File);
    lines.push_back("File" + std::to_string(i) + "=" + Dir(f.Root) + cases[i].File);  // absolute names
  }
  const std::string file = f.Project(lines, "p1/p2/p.qbpav");
  auto p = Open(file);
  ASSERT_EQ(p->Files.Count(), int32_t(std::size(cases)));
  ASSERT_TRUE(p->SaveToFile(file));
  platform::TIniFile ini(file);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ini.ReadString("FILES", "File" + std::to_string(i), "?"), cases[i].Saved) << cases[i].File;
  auto again = Open(file);
  ASSERT_EQ(again->Files.Count(), int32_t(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(again->Files[int32_t(i)].FullName(), Dir(f.Root) + cases[i].File);
}

// A list section's Count says how many keys there may be, not how many
// there are: the load visits the keys present (a 92-byte file with
// Count=1000000000 and one key File999999999 loads at once), and keys that
// name one file twice, in any letter case, give one entry.
TEST(ProjectFile, ListSectionsVisitOnlyTheKeysPresent) {
  TProjectFolder f;
  f.Touch("main.qbas");
  for (const char* count : {"100000", "1000000000"}) {
    const std::string last = std::to_string(std::stoll(count) - 1);
    const std::string file =
        f.Project({"[DEVICE]", "Name=ATmega16", "Clock=8000000", "[FILES]", std::string("Count=") + count,
                   "File" + last + "=main.qbas"});
    const uint64_t before = platform::TIniFile::KeyLookups();
    auto p = Open(file);
    // Every key the loader reads by name, whatever Count says.
    ASSERT_LT(platform::TIniFile::KeyLookups() - before, 100u) << "Count=" << count;
    ASSERT_EQ(p->Files.Count(), 1);
    EXPECT_EQ(p->Files[0].FullName(), Dir(f.Root) + "main.qbas");
  }
  f.Touch("Util.qbas");
  fs::create_directories(f.Root / "extra");
  auto p = Open(f.Project({"[FILES]", "Count=3", "File0=main.qbas", "File1=UTIL.QBAS", "File2=.\\Main.qbas",
                           "[OTHER_FILES]", "Count=4", "File0=a.txt", "File1=b.txt", "File2=A.TXT", "File3=b.txt",
                           "[Useses]", "Count=3", "File0=__Lib_A", "File1=__LIB_a", "File2=__Lib_B",
                           "[SEARCH_PATH]", "Count=2", "Path0=extra", "Path1=EXTRA/"}));
  ASSERT_EQ(p->Files.Count(), 2);
  EXPECT_EQ(p->Files[1].FullName(), Dir(f.Root) + "Util.qbas");
  ASSERT_EQ(p->OtherFiles.Count(), 2);
  EXPECT_EQ(p->OtherFiles[0].FullName(), Dir(f.Root) + "a.txt");
  EXPECT_EQ(p->OtherFiles[1].FullName(), Dir(f.Root) + "b.txt");
  EXPECT_EQ(p->Useses, (std::vector<std::string>{"__Lib_A", "__Lib_B"}));
  EXPECT_EQ(std::count_if(p->SearchPaths.begin(), p->SearchPaths.end(),
                          [&](const std::string& s) { return platform::AnsiSameText(s, Dir(f.Root) + "extra/"); }),
            1);
}

TEST(ProjectFile, DeletedSourceLeavesAGapInTheNumbering) {
  TProjectFolder f;
  for (const char* n : {"a.qbas", "b.qbas", "c.qbas"}) f.Touch(n);
  std::string file = f.Project({"[FILES]", "Count=3", "File0=a.qbas", "File1=b.qbas", "File2=c.qbas"});
  auto p = Open(file);
  fs::remove(f.Root / "b.qbas");
  ASSERT_TRUE(p->SaveToFile(file));
  platform::TIniFile ini(file);
  EXPECT_EQ(ini.ReadSection("FILES"), (std::vector<std::string>{"File0", "File2", "Count"}));
  EXPECT_EQ(ini.ReadString("FILES", "Count", ""), "3");
  // The reader skips the gap.
  auto again = Open(file);
  EXPECT_EQ(again->Files.Count(), 2);
}

TEST(ProjectFile, MissingDeviceSectionGivesUnknownAndTenMegahertz) {
  TProjectFolder f;
  auto p = Open(f.Project({"[OTHER]", "A=1"}));
  EXPECT_EQ(p->DeviceName, "UNKNOWN");
  EXPECT_EQ(p->Clock, 10000000);
  EXPECT_FALSE(p->Modified);
}

TEST(ProjectFile, SavedSearchPathsHoldNoDefaultFolderInAnyCase) {
  TProjectFolder f;
  fs::create_directories(f.Root / "extra");
  std::string up = platform::AnsiUpperCase(Dir(f.Root));
  std::string file = f.Project({"[DEVICE]", "Name=ATmega16", "[SEARCH_PATH]", "Count=6",
                                "Path0=" + up, "Path1=" + CompilerFolder() + "defs\\",
                                "Path2=" + CompilerFolder() + "USES\\lte64kw\\",
                                "Path3=" + CompilerFolder() + "Uses\\GT64KW",
                                "Path4=" + CompilerFolder() + "uses\\", "Path5=extra"});
  auto p = Open(file);
  ASSERT_TRUE(p->SaveToFile(file));
  ExpectKeys(file, {{"SEARCH_PATH", "Count", "1"},
                    {"SEARCH_PATH", "Path0", "./extra/"},
                    {"HEADER_PATH", "Count", "0"}});
}

// A folder given relative to the project stays relative when the project is
// saved, so the project keeps it when its folder moves; a full name stays
// full; the Search Paths window's relative entries are written relative too,
// its full ones in full.
TEST(ProjectFile, RelativeSearchPathsAreSavedRelative) {
  const fs::path top = ScratchFolder("moving");
  fs::create_directories(top / "a/proj/inc");
  fs::create_directories(top / "a/extra");
  fs::create_directories(top / "full");
  const std::string full = Dir(top / "full");
  const std::string file = (top / "a/proj/p.qbpav").string();
  WriteAll(file, Crlf({"[DEVICE]", "Name=ATmega16", "[SEARCH_PATH]", "Count=3", "Path0=..\\extra",
                       "Path1=" + full, "Path2=.\\inc\\", "[HEADER_PATH]", "Count=1", "Path0=../extra/"}));
  auto p = Open(file);
  EXPECT_TRUE(NameListContains(p->SearchPaths, Dir(top / "a/extra")));
  ASSERT_TRUE(p->SaveToFile(file));
  ExpectKeys(file, {{"SEARCH_PATH", "Count", "3"},
                    {"SEARCH_PATH", "Path0", "../extra/"},
                    {"SEARCH_PATH", "Path1", full},
                    {"SEARCH_PATH", "Path2", "./inc/"},
                    {"HEADER_PATH", "Path0", "../extra/"}});

  // Moved with its neighbour folder, the project finds the folder again.
  fs::rename(top / "a", top / "b");
  auto moved = Open((top / "b/proj/p.qbpav").string());
  EXPECT_TRUE(NameListContains(moved->SearchPaths, Dir(top / "b/extra")));

  // Entries read back from the Search Paths window carry their mark.
  moved->SearchPaths.clear();
  moved->RelativeSearchPaths.clear();
  fs::create_directories(top / "b/typed");
  ReadSearchPathEntries({{"../typed/", true}, {full, false}}, moved->SearchPaths, moved->ProjectFolder,
                        &moved->RelativeSearchPaths);
  ASSERT_TRUE(moved->SaveToFile(moved->FileName));
  ExpectKeys(moved->FileName, {{"SEARCH_PATH", "Count", "2"},
                               {"SEARCH_PATH", "Path0", "../typed/"},
                               {"SEARCH_PATH", "Path1", full}});
}

TEST(ProjectFile, BackslashesAndOtherLetterCaseFindEveryFile) {
  TProjectFolder f;
  f.Touch("Main.qbas");
  f.Touch("Units/Helper.qbas");
  WriteAll(f.Root / "Units/Notes.TXT", "n");
  WriteAll(f.Root / "Pics/Logo.png", "p");
  std::string file = f.Project({"[DEVICE]", "Name=atmega328p", "[FILES]", "Count=2", "File0=MAIN.QBAS",
                                "File1=.\\units\\HELPER.qbas", "[OTHER_FILES]", "Count=1",
                                "File0=UNITS\\notes.txt", "[IMAGES]", "Count=1",
                                "File0=C:\\ignored\\.." + ReplaceAll(f.Root.string(), "/", "\\") +
                                    "\\pics\\LOGO.PNG",
                                "[ACTIVE_TAB]", "Value=units\\helper.QBAS"});
  auto p = Open(file);
  ASSERT_EQ(p->Files.Count(), 2);
  EXPECT_EQ(p->Files[0].FullName(), Dir(f.Root) + "Main.qbas");
  EXPECT_EQ(p->Files[1].FullName(), Dir(f.Root) + "Units/Helper.qbas");
  ASSERT_EQ(p->OtherFiles.Count(), 1);
  EXPECT_EQ(p->OtherFiles[0].FullName(), Dir(f.Root) + "Units/Notes.TXT");
  ASSERT_EQ(p->Images.Count(), 1);
  EXPECT_EQ(p->Images[0].FullName(), Dir(f.Root) + "Pics/Logo.png");
  EXPECT_EQ(p->ActiveFile, Dir(f.Root) + "Units/Helper.qbas");
  for (const auto* list : {&p->Files, &p->OtherFiles, &p->Images})
    for (int32_t i = 0; i < list->Count(); ++i) EXPECT_TRUE(fs::exists((*list)[i].FullName()));
  // Saved with "/" and the names as they are on disk.
  ASSERT_TRUE(p->SaveToFile(file));
  ExpectKeys(file, {{"FILES", "File1", "./Units/Helper.qbas"},
                    {"OTHER_FILES", "File0", "./Units/Notes.TXT"},
                    {"ACTIVE_TAB", "Value", "Units/Helper.qbas"}});
}

TEST(ProjectFile, RoundTripMatchesTheExpectedFileAndQbavrBuildsIt) {
  fs::path dir = CopyFixture("roundtrip");
  std::string file = (dir / "blink.qbpav").string();
  auto p = Open(file);
  // The older expanded-nodes section is converted and erased from the file
  // the load read.
  EXPECT_EQ(p->ExpandedNodes, (std::vector<std::string>{"0=blink.qbpav", "1=Sources"}));
  EXPECT_EQ(ReadAll(file).find("EXPANDED NODES"), std::string::npos);
  ASSERT_TRUE(p->SaveToFile(file));
  std::string expected = ReplaceAll(ReadAll(dir / "blink.expected"), "@DIR@", dir.string());
  EXPECT_EQ(ReadAll(file), expected);

  // Python's configparser reads the same sections and values.
  std::string script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(strict=False,interpolation=None)\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1])\n"
      "for s in c.sections():\n"
      "  print('['+s+']')\n"
      "  for k,v in c.items(s): print(k+'='+v)\n";
  WriteAll(dir / "dump.py", script);
  int code = 0;
  std::string dumped = RunCommand("python3 " + Quote((dir / "dump.py").string()) + " " + Quote(file), code);
  ASSERT_EQ(code, 0) << dumped;
  EXPECT_EQ(ReplaceAll(expected, "\r\n", "\n"), dumped);

  // The compiler reads the saved file and builds the project for ATmega16 at 8 MHz.
  std::string out = RunCommand("cd " + Quote(dir.string()) + " && " + Quote(CompilerFolder() + "qbavr") +
                            " -PF blink.qbpav",
                        code);
  ASSERT_EQ(code, 0) << out;
  EXPECT_TRUE(fs::exists(dir / "blink.hex"));
  TSymbolPool owned;
  TQclReader reader(&owned);
  ASSERT_EQ(reader.ReadGeneralInfo((dir / "blink.qcl").string()), 0);
  EXPECT_TRUE(platform::AnsiSameText(reader.DeviceName, "ATmega16")) << reader.DeviceName;
  EXPECT_TRUE(reader.ClockDependent);
  EXPECT_EQ(reader.Clock, 8.0);
  EXPECT_TRUE(fs::exists(dir / "sub" / "delay.qcl"));

  // The identifier dictionary of the built project: the device's symbols
  // and the public ones of the units, lower case, sorted into the ".dct".
  auto built = Open(file);
  int loaded = 0;
  built->SetSymbolsLoadedHandler([&] { ++loaded; });
  built->RebuildDictionary();
  EXPECT_EQ(loaded, 1);
  std::string dct = ReadAll(dir / "blink.dct");
  for (const char* word : {"\r\nwait3\r\n", "\r\nportb\r\n", "\r\nsreg\r\n"})
    EXPECT_NE(dct.find(word), std::string::npos) << word;
  std::vector<std::string> words;
  for (size_t at = 0, end; (end = dct.find("\r\n", at)) != std::string::npos; at = end + 2)
    words.push_back(dct.substr(at, end - at));
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
}

TEST(ProjectFile, DamagedOrMissingFileChangesNothing) {
  TProjectFolder f;
  f.Touch("a.qbas");
  auto p = Open(f.Project({"[DEVICE]", "Name=ATmega16", "Clock=4000000", "[FILES]", "Count=1", "File0=a.qbas"}));
  std::string damaged = std::string("[DEVICE]\r\nName=ATtiny85\r\n\0\xFF[FILES]\r\nCount=0\r\n", 36);
  WriteAll(f.Root / "bad.qbpav", damaged);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_FALSE(p->LoadFromFile((f.Root / "bad.qbpav").string()));
  EXPECT_NE(p->LastError().find("bad.qbpav"), std::string::npos);
  EXPECT_EQ(p->DeviceName, "ATMEGA16");
  EXPECT_EQ(p->Clock, 4000000);
  EXPECT_EQ(p->Files.Count(), 1);
  EXPECT_EQ(p->FileName, (f.Root / "p.qbpav").string());
  EXPECT_EQ(ReadAll(f.Root / "bad.qbpav"), damaged);
  EXPECT_FALSE(p->LoadFromFile((f.Root / "none.qbpav").string()));
  EXPECT_EQ(p->DeviceName, "ATMEGA16");
  // Loading never moves the process's current folder.
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(cwd, after);
}

TEST(ProjectFile, FailedSaveKeepsTheOldFile) {
  TProjectFolder f;
  std::string file = f.Project({"[DEVICE]", "Name=ATmega16"});
  auto p = Open(file);
  p->SetClock(1);
  std::string blocked = (f.Root / "nofolder" / "x.qbpav").string();
  EXPECT_FALSE(p->SaveToFile(blocked));
  EXPECT_NE(p->LastError().find("x.qbpav"), std::string::npos);
  EXPECT_TRUE(p->Modified);
  EXPECT_EQ(ReadAll(file), Crlf({"[DEVICE]", "Name=ATmega16"}));
}

TEST(ProjectFile, ExpandedNodesOfOneDepthStayApart) {
  TProjectFolder f;
  // The form written by older versions, "Count" included, still loads.
  auto old = Open(f.Project({"[EXPANDED_NODES]", "0=p.qbpav", "1=Sources", "Count=2"}));
  EXPECT_EQ(old->ExpandedNodes, (std::vector<std::string>{"0=p.qbpav", "1=Sources"}));
  old->ExpandedNodes = {"0=p.qbpav", "1=Sources", "1=Headers", "1=Other Files"};
  ASSERT_TRUE(old->SaveToFile(old->FileName));
  auto again = Open(old->FileName);
  EXPECT_EQ(again->ExpandedNodes, old->ExpandedNodes);
}

// A second file of one name cannot be copied beside the first: the copy
// fails, names it and writes nothing; without it every file is copied. A
// different file in the way fails the copy that has no question to ask.
TEST(ProjectFile, CopyToCopiesEveryFileOrNone) {
  TProjectFolder f;
  f.Touch("main.qbas");
  f.Touch("a/util.qbas");
  f.Touch("b/util.qbas");
  auto p = Open(f.Project({"[DEVICE]", "Name=ATmega16", "Clock=8000000", "[FILES]", "Count=3",
                           "File0=main.qbas", "File1=a/util.qbas", "File2=b/util.qbas"}));
  WriteAll(f.Root / "p.cfg", "<?xml version=\"1.0\"?>\n");
  fs::path to = ScratchFolder("copy");
  EXPECT_FALSE(p->CopyTo((to / "q.qbpav").string(), CompilerFolder()));
  EXPECT_EQ(p->CopySkipped(), (std::vector<std::string>{Dir(f.Root) + "b/util.qbas"}));
  EXPECT_NE(p->LastError().find("b/util.qbas\" has the name of another file"), std::string::npos) << p->LastError();
  EXPECT_TRUE(fs::is_empty(to));
  p->Files.Delete(2);
  auto copy = p->CopyTo((to / "q.qbpav").string(), CompilerFolder());
  ASSERT_TRUE(copy) << p->LastError();
  EXPECT_TRUE(p->CopySkipped().empty());
  ASSERT_EQ(copy->Files.Count(), 2);
  EXPECT_EQ(copy->Files[1].FullName(), Dir(to) + "util.qbas");
  EXPECT_EQ(ReadAll(to / "util.qbas"), ReadAll(f.Root / "a/util.qbas"));
  EXPECT_EQ(copy->OpenedFiles.Count(), 1);
  EXPECT_EQ(copy->DeviceName, "ATMEGA16");
  EXPECT_EQ(copy->Clock, 8000000);
  EXPECT_TRUE(fs::exists(to / "q.cfg"));
  WriteAll(f.Root / "main.qbas", "changed");
  EXPECT_FALSE(p->CopyTo((to / "q.qbpav").string(), CompilerFolder()));
  EXPECT_NE(p->LastError().find("would replace the different file"), std::string::npos) << p->LastError();
  EXPECT_NE(ReadAll(to / "main.qbas"), "changed");
}

}  // namespace
}  // namespace test_project_file
}  // namespace qb::test
