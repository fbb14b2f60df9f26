// The project model: file lists by kind, name resolution, predefined
// symbols, the module list in dependency order and renaming.
#include "ide/projects/project.h"
#include "projects_fixture.h"

namespace qb::test {
namespace test_project_model {
namespace {

using ide::TIdeProject;

// A project set up on disk for one test. The order matters: InitSearchPaths comes last because the
// library folder in the path lists depends on the compiler folder and the device set before it.
struct TModel {
  fs::path Root = ScratchFolder("model");
  TIdeProject P;
  explicit TModel(const std::string& device = "ATmega16") {
    P.CompilerFolder = CompilerFolder();
    P.SetFileName(Dir(Root) + "p.qbpav");
    P.SetDevice(device);
    P.InitSearchPaths();
  }
  // Only writes the file and returns its full path. It joins the project when a test passes that
  // path to AddFile, or when an include leads to it.
  std::string File(const std::string& rel, const std::string& text = "x") {
    WriteAll(Root / rel, text);
    return (Root / rel).string();
  }
};

TEST(ProjectModel, AddFileChoosesTheListByExtension) {
  struct Case {
    const char* Name;
    TquorFileList TIdeProject::*List;
    // Whether AddFile also puts the file's folder into SearchPaths; in this table only the
    // header's folder stays out.
    bool FolderJoinsSearchPaths;
  } cases[] = {
      {"inc/a.h", &TIdeProject::Headers, false},
      {"doc/readme.txt", &TIdeProject::OtherFiles, true},
      {"img/photo.jp", &TIdeProject::Images, true},  // a part of ".jpg": an image
      {"img/logo.PNG", &TIdeProject::Images, true},
      {"misc/Makefile", &TIdeProject::OtherFiles, true},
      {"defs/x.pld", &TIdeProject::Defines, true},
      {"ac/comment.xml", &TIdeProject::ActiveCommentFiles, true},
      {"lib/l.qcl", &TIdeProject::Binaries, true},
  };
  for (const auto& k : cases) {
    // A fresh project for each case, so that the count of 1 and the search paths come from this
    // file alone.
    TModel m;
    std::string name = m.File(k.Name);
    // AddFile gives -1 when the name was not listed yet, otherwise the index of the existing
    // entry, which is 0 in the second call below.
    EXPECT_EQ(m.P.AddFile(name, false, 0, 1), -1) << k.Name;
    const TquorFileList& list = m.P.*k.List;
    ASSERT_EQ(list.Count(), 1) << k.Name;
    EXPECT_EQ(list[0].FullName(), name);
    // Folders in the path lists end with a slash and parent_path gives none, so it is added for
    // the comparison.
    EXPECT_EQ(NameListContains(m.P.SearchPaths, fs::path(name).parent_path().string() + "/"),
              k.FolderJoinsSearchPaths)
        << k.Name;
    EXPECT_EQ(m.P.AddFile(name, false, 0, 1), 0) << "listed already: " << k.Name;
  }
}

TEST(ProjectModel, EepromFileNeedsADeviceWithEeprom) {
  TModel none("NoSuchDevice");  // no description: no EEPROM
  std::string hex = none.File("e/data.ihex");
  // The result is -1 although the file is refused, so only the list's count shows whether it was
  // taken.
  EXPECT_EQ(none.P.AddFile(hex, false, 0, 0), -1);
  EXPECT_EQ(none.P.EepromFiles.Count(), 0);
  // Refusing the file does not keep its folder out of the search paths.
  EXPECT_TRUE(NameListContains(none.P.SearchPaths, Dir(none.Root) + "e/"));

  TModel m("ATmega16");
  int fired = 0;
  m.P.SetEepromChangedHandler([&] { ++fired; });
  EXPECT_EQ(m.P.AddFile(m.File("e/data.ihex"), false, 0, 0), -1);
  EXPECT_EQ(m.P.EepromFiles.Count(), 1);
  EXPECT_EQ(m.P.AddFile(m.File("e/other.ihex"), false, 0, 0), -1);  // one at most
  EXPECT_EQ(m.P.EepromFiles.Count(), 1);
  // Two files were offered and one taken, and the handler ran once.
  EXPECT_EQ(fired, 1);
}

TEST(ProjectModel, UsesCycleEndsTheWalkWithBothUnitsListed) {
  TModel m;
  std::string a = m.File("a.qbas", "module a\r\ninclude \"b\"\r\nend.\r\n");
  std::string b = m.File("b.qbas", "module b\r\ninclude \"a\"\r\nend.\r\n");
  std::string main = m.File("main.qbas", "program main\r\ninclude \"c\"\r\ninclude \"a\"\r\nend.\r\n");
  std::string c = m.File("sub/c.qbas", "module c\r\nend.\r\n");
  m.P.AddFile(c, false, 0, 0);  // its folder joins the search paths
  m.P.AddFile(main, false, 0, 0);
  // Only c and main were added; a and b are reached through includes. Main names c first, so c is
  // listed first. Then a leads to b, whose include of a meets a unit already being walked, so b is
  // finished before a, and main comes last. Entries carry the folder but no extension.
  m.P.UpdateModuleList("");
  std::string r = Dir(m.Root);
  // Dependencies first; the cycle a -> b -> a ends the walk after both.
  EXPECT_EQ(m.P.ModuleList, (std::vector<std::string>{r + "sub/c", r + "b", r + "a", r + "main"}));
  (void)a;
  (void)b;
}

TEST(ProjectModel, ModuleWalkTakesTheOpenEditorText) {
  TModel m;
  std::string main = m.File("main.qbas", "program main\r\nend.\r\n");
  m.File("u.qbas", "module u\r\nend.\r\n");
  m.P.SetOpenTextProvider([&](const std::string& name, std::string& text) {
    // False leaves a unit to its file on disk, as for u. The saved main includes nothing, so u can
    // be listed only if the editor's text was used.
    if (name != main) return false;
    text = "program main\r\ninclude \"u\"\r\nend.\r\n";
    return true;
  });
  m.P.AddFile(main, false, 0, 0);
  m.P.UpdateModuleList("");
  EXPECT_EQ(m.P.ModuleList, (std::vector<std::string>{Dir(m.Root) + "u", Dir(m.Root) + "main"}));
}

TEST(ProjectModel, PredefinedSymbolsFollowTheDevice) {
  TModel x("ATxmega128A1");
  // Blanks around a name are trimmed, the empty line is skipped, and AVR, already set by the
  // device, is not repeated.
  std::string pld = x.File("defs.pld", "  FAST_MODE \r\n\r\nAVR\r\nDEBUG\r\n");
  x.P.AddFile(pld, false, 0, 0);
  std::vector<std::string> symbols;
  x.P.GetPredefinedSymbols(symbols);
  // 136 KB of flash: more than 64K words.
  EXPECT_EQ(symbols, (std::vector<std::string>{"ATXMEGA128A1", "AVR", "ATXMEGA", "GT64KW", "FAST_MODE",
                                               "DEBUG"}));
  // 8 KB of flash is 4K words, hence LTE64KW.
  TModel t("ATtiny85");
  symbols.clear();
  t.P.GetPredefinedSymbols(symbols);
  EXPECT_EQ(symbols, (std::vector<std::string>{"ATTINY85", "AVR", "ATTINY", "LTE64KW"}));
}

TEST(ProjectModel, RenameInListAndRemove) {
  TModel m;
  std::string a = m.File("a.txt"), b = m.File("b.txt");
  m.P.AddFile(a, false, 0, 0);
  m.P.AddFile(b, false, 0, 0);
  // True means the new name is already listed and nothing changed. False covers both a completed
  // rename and an old name that is not listed.
  EXPECT_TRUE(m.P.RenameInList(m.P.OtherFiles, a, b));
  EXPECT_EQ(m.P.OtherFiles[0].FullName(), a);
  EXPECT_FALSE(m.P.RenameInList(m.P.OtherFiles, a, Dir(m.Root) + "c.txt"));
  EXPECT_EQ(m.P.OtherFiles[0].FullName(), Dir(m.Root) + "c.txt");
  EXPECT_FALSE(m.P.RenameInList(m.P.OtherFiles, "nothere", "x"));
  int changes = 0;
  // Set after the files were added, so only removals are counted.
  m.P.SetChangeHandler([&](TIdeProject&) { ++changes; });
  // False means removed; the second call returns true because b is no longer listed, and it
  // reports no change.
  EXPECT_FALSE(m.P.RemoveFile(b));
  EXPECT_TRUE(m.P.RemoveFile(b));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(m.P.HasFileInFolder(Dir(m.Root)));
}

TEST(ProjectModel, FindInSearchPathsFailsOutsideThePaths) {
  TModel m;
  fs::path elsewhere = ScratchFolder("elsewhere");
  WriteAll(elsewhere / "lonely.qbas", "x");
  std::string name = (elsewhere / "lonely.qbas").string();
  // The name is both input and result: a failed search empties it, a successful one replaces it
  // with the full path in the capitals used on disk.
  EXPECT_FALSE(m.P.FindInSearchPaths(name, false));
  EXPECT_EQ(name, "");
  std::string local = m.File("Here.qbas");
  name = "HERE.QBAS";
  EXPECT_TRUE(m.P.FindInSearchPaths(name, false));
  EXPECT_EQ(name, local);
}

// A device of another flash size swaps the run-time library folder in both
// search-path lists at once; the lists keep their order and other folders.
TEST(ProjectModel, ChangingTheDeviceSwapsTheLibraryFolder) {
  TModel m("ATmega328P");
  const std::string small = CompilerFolder() + "Uses/LTE64KW/", large = CompilerFolder() + "Uses/GT64KW/";
  // Placed behind the library folder, so a swap that removed one folder and appended the other
  // would change the index checked below.
  m.P.SearchPaths.push_back("/some/extra/");
  ASSERT_TRUE(NameListContains(m.P.SearchPaths, small));
  const int32_t at = NameListIndexOf(m.P.SearchPaths, small);
  // 256 KB of flash is 128K words, past the 64K limit; the ATmega328P has 16K words.
  m.P.SetDevice("ATmega2560");
  for (const TNameList* list : {&m.P.SearchPaths, &m.P.HeaderPaths}) {
    EXPECT_FALSE(NameListContains(*list, small));
    EXPECT_TRUE(NameListContains(*list, large));
  }
  EXPECT_EQ(NameListIndexOf(m.P.SearchPaths, large), at);
  EXPECT_TRUE(NameListContains(m.P.SearchPaths, "/some/extra/"));
  m.P.SetDevice("ATmega16");
  EXPECT_TRUE(NameListContains(m.P.SearchPaths, small));
  EXPECT_FALSE(NameListContains(m.P.SearchPaths, large));
  EXPECT_FALSE(NameListContains(m.P.HeaderPaths, large));
}

}  // namespace
}  // namespace test_project_model
}  // namespace qb::test
