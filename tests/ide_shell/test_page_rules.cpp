// The editor-page and recent-list rules of the main window, without a
// window.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ide/shell/page_rules.h"
#include "ide/shell/recent_files.h"
#include "platform/ini.h"

namespace qb::ide {
namespace test_page_rules {
namespace {

TEST(RecentList, TenNewestFirstWithoutDuplicates) {
  TRecentList list;
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  for (int i = 0; i < 11; ++i) list.Add("/p/f" + std::to_string(i) + ".qbas");
  ASSERT_EQ(list.Items().size(), 10u);
  EXPECT_EQ(list.Items().front(), "/p/f10.qbas");
  EXPECT_EQ(list.Items().back(), "/p/f1.qbas");  // f0 dropped
  EXPECT_EQ(changes, 11);
  // A listed name, in any case, keeps its place and raises nothing.
  list.Add("/P/F5.QBAS");
  EXPECT_EQ(list.Items()[5], "/p/f5.qbas");
  EXPECT_EQ(changes, 11);
  // Moving to the top is Remove, then Add.
  list.MoveToTop("/p/F5.qbas");
  EXPECT_EQ(list.Items().front(), "/p/F5.qbas");
  EXPECT_EQ(list.Items().size(), 10u);
  EXPECT_EQ(changes, 13);
  list.Remove("/nowhere.qbas");
  EXPECT_EQ(changes, 13);
}

TEST(RecentList, StoredOrderComesBack) {
  platform::TIniFile ini;
  // A stale entry past the list is erased with the section.
  ini.WriteString(kRecentFilesSection, "Item_9", "/old.qbas");
  TRecentList list;
  for (const char* n : {"/c.qbas", "/b.qbas", "/a.qbas"}) list.Add(n);
  list.SaveTo(ini, kRecentFilesSection);
  EXPECT_EQ(ini.ReadString("frmMain\\TfrmMain.MRUFiles", "Item_0", ""), "/a.qbas");
  EXPECT_EQ(ini.ReadString(kRecentFilesSection, "Item_2", ""), "/c.qbas");
  EXPECT_EQ(ini.ReadString(kRecentFilesSection, "Item_9", "<none>"), "<none>");
  // Gaps and empty values are skipped on reading.
  ini.WriteString(kRecentFilesSection, "Item_5", "");
  ini.WriteString(kRecentFilesSection, "Item_7", "/z.qbas");
  TRecentList back;
  back.LoadFrom(ini, kRecentFilesSection);
  EXPECT_EQ(back.Items(), (std::vector<std::string>{"/a.qbas", "/b.qbas", "/c.qbas", "/z.qbas"}));
}

TEST(RecentList, ItemCaptions) {
  EXPECT_EQ(RecentItemCaption(3, "/w/a. b.qbas"), "&3. /w/a. b.qbas");
  EXPECT_EQ(RecentItemFileName("&3. /w/a. b.qbas"), "/w/a. b.qbas");
  EXPECT_EQ(RecentItemFileName("no number"), "");
}

TEST(PageRules, SaveAsNames) {
  struct TCase {
    const char* Chosen;
    int Filter;
    const char* Expected;
    const char* Base;
  } cases[] = {
      {"/w/1 a.qbas", 1, "/w/_1_a.qbas", "_1_a"},
      {"/w/unit.txt", 1, "/w/unit.qbas", "unit"},
      {"/w/defs.pld", 2, "/w/defs.pld", "defs"},
      {"/w/a-b.c.qbas", 1, "/w/a_b_c.qbas", "a_b_c"},
      // Every file: the typed extension stays.
      {"/w/notes.txt", 3, "/w/notes.txt", "notes"},
      {"/w/my notes.TXT", 3, "/w/my_notes.TXT", "my_notes"},
      {"/w/readme", 3, "/w/readme", "readme"},
      // A "\" is a letter of the name, no folder.
      {"/w/back\\slash.qbas", 1, "/w/back_slash.qbas", "back_slash"},
  };
  for (const TCase& c : cases) {
    TSaveAsName name = SaveAsFileName(c.Chosen, c.Filter);
    EXPECT_EQ(name.FileName, c.Expected) << c.Chosen;
    EXPECT_EQ(name.Base, c.Base) << c.Chosen;
    EXPECT_EQ(name.Folder, "/w/");
  }
  EXPECT_EQ(FilterIndexOfExtension(kSaveAsFilter, ".qbas"), 1);
  EXPECT_EQ(FilterIndexOfExtension(kSaveAsFilter, ".PLD"), 2);
  EXPECT_EQ(FilterIndexOfExtension(kSaveAsFilter, ".txt"), 0);
  EXPECT_EQ(FilterIndexOfExtension(kOpenFilter, ".qbavgroup"), 3);
}

TEST(PageRules, ModuleHeaderLine) {
  std::vector<std::string> fresh = {"module ", "implements", "end."};
  EXPECT_EQ(ModuleHeaderLine(fresh, true, "NewUnit_0"), 0);
  std::vector<std::string> unit = {"' header", "  MODULE Old", "end."};
  EXPECT_EQ(ModuleHeaderLine(unit, false, "old"), 1);
  EXPECT_EQ(ModuleHeaderLine(unit, false, "other"), -1);
  // A new page whose header the user already named keeps it.
  EXPECT_EQ(ModuleHeaderLine({"module mine", "end."}, true, "NewUnit_0"), -1);
}

TEST(PageRules, NewNamesAndNeighbours) {
  std::set<std::string> taken = {"/w/NewUnit_0.qbas", "/w/NewUnit_1.qbas"};
  int number = 0;
  EXPECT_EQ(MakeNewFileName("/w/", number, ".qbas", [&](const std::string& f) { return taken.count(f) > 0; }),
            "/w/NewUnit_2.qbas");
  EXPECT_EQ(number, 2);
  struct TCase {
    int Position, Count;
    bool Forward;
    int Expected;
  } cases[] = {{2, 3, true, 0}, {0, 3, false, 2}, {1, 3, true, 2}, {1, 3, false, 0}, {0, 1, true, -1}, {-1, 3, true, -1}};
  for (const TCase& c : cases)
    EXPECT_EQ(NeighbourPageIndex(c.Position, c.Count, c.Forward), c.Expected) << c.Position << "/" << c.Count;
  TSaveToAll toAll;
  EXPECT_TRUE(toAll.AskNext());
  toAll.Take(idNoToAll);
  EXPECT_FALSE(toAll.AskNext());
  toAll.Reset();
  toAll.Take(6);
  EXPECT_TRUE(toAll.AskNext());
}

// The status bar's file name: leading folders give way to "..." one at a
// time (measured here in characters), the root kept while possible.
TEST(PageRules, FileNamesShortenedFromTheFront) {
  auto chars = [](const std::string& text) { return int(text.size()); };
  const std::string name = "/home/user/projects/blink/blink.qbas";
  struct TCase {
    int Width;
    const char* Shown;
  } cases[] = {{100, "/home/user/projects/blink/blink.qbas"}, {36, "/home/user/projects/blink/blink.qbas"},
               {35, "/.../user/projects/blink/blink.qbas"},  {30, "/.../projects/blink/blink.qbas"},
               {21, "/.../blink/blink.qbas"},                 {14, ".../blink.qbas"},
               {5, "blink.qbas"}};
  for (const TCase& c : cases) EXPECT_EQ(MinimizeFileName(name, c.Width, chars), c.Shown) << c.Width;
  EXPECT_EQ(MinimizeFileName("blink.qbas", 3, chars), "blink.qbas");
}

// The main unit of a new project: a program named after the unit's file,
// made an identifier the way the project wizard makes it.
TEST(PageRules, ProgramSkeletonOfANewProject) {
  const std::vector<std::string> lines = ProgramSkeleton("/w/fresh/blink.qbas");
  EXPECT_EQ(lines, (std::vector<std::string>{"program blink", "", "' Declarations section ", "", "main:",
                                             "'   Main program ", "end."}));
  EXPECT_EQ(ProgramSkeleton("/w/2nd try.qbas").front(), "program _2nd_try");
}

TEST(PageRules, DistinctFileCaptionsShowTheFolderWhereNamesCollide) {
  struct TCase {
    const char* What;
    std::vector<std::string> Names, Captions;
  };
  const TCase cases[] = {
      {"different names", {"/a/main.qbas", "/b/util.qbas"}, {"main.qbas", "util.qbas"}},
      {"one name in two folders", {"/w/ProjA/main.qbas", "/w/ProjB/Main.qbas", "/w/ProjA/x.qbas"},
       {"main.qbas (ProjA)", "Main.qbas (ProjB)", "x.qbas"}},
      {"the folders share their name too", {"/one/demo/demo.qbpav", "/two/demo/demo.qbpav"},
       {"demo.qbpav (/one/demo)", "demo.qbpav (/two/demo)"}},
      {"a name without folder", {"demo.qbas", "/x/demo.qbas"}, {"demo.qbas", "demo.qbas (x)"}},
      {"a \"\\\" in a name", {"/w/back\\slash.qbas", "/w/back/slash.qbas"}, {"back\\slash.qbas", "slash.qbas"}},
      {"none", {}, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(DistinctFileCaptions(c.Names), c.Captions) << c.What;
}

}  // namespace
}  // namespace test_page_rules
}  // namespace qb::ide
