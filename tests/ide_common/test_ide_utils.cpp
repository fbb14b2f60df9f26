// The IDE's utility routines: text, file and path rules, file kinds,
// search paths, the filter matching rules and the symbol hint.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "compiler/model/symbol.h"
#include "ide/common/basic_node_data.h"
#include "ide/common/ide_utils.h"
#include "devkit/scratch.h"
#include "tests/support/watchdog.h"

namespace qb::ide {
namespace test_ide_utils {
namespace {

namespace fs = std::filesystem;

// Checks the IDE's utility routines, mostly through tables of inputs with the result each must
// give, so a failing row prints the input that broke. The file test works on real files in a
// scratch folder, and its steps build on one another: later counts and sizes depend on what was
// written, appended or removed before. The filter test feeds the matchers text that already has a
// node's Tag joined to its caption, as FilterMatchText does. The node test follows who owns a
// symbol once it is attached to tree data.
TEST(IdeUtils, TextRoutineVectors) {
  EXPECT_EQ(IntToBinGrouped(5, 8), "0000 0101");
  EXPECT_EQ(IntToBinGrouped(0, 24), "0000 0000 0000 0000 0000 0000");
  EXPECT_EQ(IntToBinGrouped(uint64_t(-1), 8), "1111 1111");
  // Groups of four are counted from the low end, so ten digits split as 2, 4 and 4 and the short
  // group comes first.
  EXPECT_EQ(IntToBinGrouped(0x205, 10), "10 0000 0101");
  // The 64 digits make 16 groups, with 15 spaces between them and none at the ends: 79 characters.
  EXPECT_EQ(IntToBinGrouped(uint64_t(-1), 64).size(), 64u + 15u);
  EXPECT_EQ(IntToBinGrouped(0x1F, 3), "111");  // higher bits dropped

  // Matches do not overlap: in "aaa" the search resumes after the first "aa" and finds only one
  // more "a", giving 1. An empty substring counts 0, and case matters, so "A" is found once in
  // "aAa".
  struct Count {
    const char *Sub, *Text;
    int Expected;
  } counts[] = {{"aa", "aaaa", 2}, {"aa", "aaa", 1}, {"", "abc", 0}, {"x", "", 0}, {"zz", "abc", 0},
                {"A", "aAa", 1}};
  for (const Count& c : counts) EXPECT_EQ(CountSubstring(c.Sub, c.Text), c.Expected) << c.Sub << " in " << c.Text;

  // The empty name passes, so a caller that needs a name must test for emptiness itself. A dot is
  // accepted, while a hyphen, a space or a leading digit is not.
  struct Name {
    const char* Text;
    bool Valid;
  } names[] = {{"", true},       {"My_Project", true}, {"1st", false},    {"a-b", false},
               {"a b", false},   {"dir\\2nd", false},  {"x|y", false},    {"ok.qbpav", true}};
  for (const Name& n : names) EXPECT_EQ(IsValidProjectName(n.Text), n.Valid) << n.Text;

  // A path counts as absolute when it starts with a drive and a backslash, a double backslash or
  // "/". "C:" and "C:/x" fail for want of the backslash. Blanks around the path are ignored, but a
  // tab inside it is refused. The bar is accepted here, although a project name may not hold one.
  struct Path {
    const char* Text;
    bool Valid;
  } paths[] = {{"c:\\work", true},  {"\\\\server\\share", true}, {"work\\x", false}, {"C:", false},
               {"C:\\a?b", false},  {"C:\\a|b", true},           {"", false},        {"C:\\", true},
               {"  d:\\x  ", true}, {"C:\\a\tb", false},         {"/home/u/proj", true}, {"/", true},
               {"/a*b", false},     {"/a:b", false},             {"C:/x", false}};
  for (const Path& p : paths) EXPECT_EQ(IsValidAbsolutePath(p.Text), p.Valid) << p.Text;

  EXPECT_EQ(StripTags("a<b"), "a<b");  // an open "<" ends the stripping
  EXPECT_EQ(StripTags("x<b>y</b>z"), "xyz");
  // The two closed tags go first; the "<" of "<b" is never closed, so it stays with all that
  // follows it.
  EXPECT_EQ(StripTags("<i>a</i><b"), "a<b");
  EXPECT_EQ(StripTags("no tags"), "no tags");
  EXPECT_EQ(RemoveSpaces(" a b\tc "), "ab\tc");
  // The leading digit is kept behind an added underscore, whereas the hyphen and the dot are each
  // replaced by one.
  EXPECT_EQ(SanitizeIdentifier("1st-file.qbas"), "_1st_file_qbas");
  EXPECT_EQ(SanitizeIdentifier(""), "");
  // The digit is looked for after the last backslash: "9x" starts with one, but "x" in the next
  // check does not, whatever its folder is called.
  EXPECT_TRUE(NameStartsWithDigit("C:\\p\\9x"));
  EXPECT_FALSE(NameStartsWithDigit("9dir\\x"));
  EXPECT_EQ(IntToStrZeroPad(42, 5), "00042");
  // Zeros go in front of the whole text, sign included: "-5" has two characters, so two zeros fill
  // the width of 4. The width is a minimum, and longer numbers are not cut.
  EXPECT_EQ(IntToStrZeroPad(-5, 4), "00-5");
  EXPECT_EQ(IntToStrZeroPad(12345, 3), "12345");
  // The colour holds red in its lowest byte, so the bytes are written in reverse: 9B 55 01 becomes
  // 01 55 9B. In the next check the top byte FF is dropped.
  EXPECT_EQ(ColorToHexRGB(0x9B5501), "01559B");
  EXPECT_EQ(ColorToHexRGB(int32_t(0xFF0000C0u)), "C00000");
}

TEST(IdeUtils, MarkedLines) {
  const TStringList lines = {"a", "// start x", "one", "two", "// end", "three"};
  TStringList dest = {"kept"};
  // The markers are found as parts of a line, and the marker lines themselves are not copied. The
  // lines are appended, so what dest held before stays in front.
  CopyLinesBetweenMarkers(lines, "start", "end", dest);
  EXPECT_EQ(dest, (TStringList{"kept", "one", "two"}));
  dest.clear();
  // When the end marker does not occur, copying runs on to the last line instead of giving
  // nothing.
  CopyLinesBetweenMarkers(lines, "two", "nowhere", dest);
  EXPECT_EQ(dest, (TStringList{"// end", "three"}));
  dest.clear();
  // This routine compares the markers with whole lines and ignores case, unlike
  // CopyLinesBetweenMarkers, which is content with part of a line.
  EXPECT_TRUE(ExtractMarkedSection(lines, "// START X", "// end", dest));
  EXPECT_EQ(dest, (TStringList{"one", "two"}));
  dest.clear();
  EXPECT_FALSE(ExtractMarkedSection(lines, "start", "// end", dest));  // whole lines only
  // With neighbouring markers the section is found but empty, so the result tells "found" apart
  // from "has lines".
  EXPECT_TRUE(ExtractMarkedSection(lines, "one", "two", dest));
  EXPECT_TRUE(dest.empty());
}

TEST(IdeUtils, FileKindsAndSearchPaths) {
  // The extensions include their dot and match in either case; an empty extension belongs to no
  // kind tested here.
  struct Kind {
    bool (*Test)(std::string_view);
    const char* Ext;
    bool Expected;
  } kinds[] = {{IsBasicSourceExt, ".BAS", true}, {IsBasicSourceExt, ".ba", true},  {IsBasicSourceExt, "", false},
               {IsBasicSourceExt, ".qbas", true}, {IsBasicSourceExt, ".c", false}, {IsPascalSourceExt, ".QPAS", true},
               {IsCSourceExt, ".c", true},        {IsCSourceExt, ".hpp", false},   {IsDeviceDefExt, ".qlk", true},
               {IsHtmlExt, ".htm", true},         {IsListingExt, ".LST", true},    {IsAsmExt, ".s", false}};
  for (const Kind& k : kinds) EXPECT_EQ(k.Test(k.Ext), k.Expected) << k.Ext;
  EXPECT_TRUE(IsImageFileExt(".PNG"));
  EXPECT_FALSE(IsImageFileExt(".svg"));
  EXPECT_FALSE(IsImageFileExt(""));

  const char* proj = "C:\\Proj\\";
  const char* comp = "C:\\qb\\";
  // A path is custom when it is neither the project folder nor one of the compiler's own folders.
  // The trailing backslash may be missing, but case counts: "C:\Proj" is the project folder, while
  // "c:\proj" is taken as custom. A folder under Uses is built in only under certain names, so
  // "Uses\Mine" is custom.
  struct Search {
    const char* Path;
    bool Custom;
  } searches[] = {{"C:\\Proj", false},          {"c:\\proj", true},      {"", false},
                  {".\\", false},               {"\\", false},           {"C:\\qb\\Defs", false},
                  {"C:\\qb\\Uses\\LTE64KW\\", false}, {"C:\\qb\\Uses\\ST M7", false}, {"C:\\qb\\uses", true},
                  {"C:\\qb\\Uses\\Mine", true}, {"D:\\lib", true}};
  for (const Search& s : searches) EXPECT_EQ(IsCustomSearchPath(s.Path, proj, comp), s.Custom) << s.Path;
  EXPECT_FALSE(IsCustomSearchPath("/home/u/proj", "/home/u/proj/", "/opt/qb/"));
  EXPECT_FALSE(IsCustomSearchPath("/opt/qb/Uses/GT64KW", "/home/u/proj/", "/opt/qb/"));
  EXPECT_TRUE(IsCustomSearchPath("/home/u/lib", "/home/u/proj/", "/opt/qb/"));
}

TEST(IdeUtils, FileRoutines) {
  const fs::path dir = qb::test::ScratchFolder("files");
  std::ofstream(dir / "a.txt") << "plain";
  // The byte E9 lies above the ASCII range and makes this file fail IsAsciiFile; the upper-case
  // extension serves the mask check further down.
  std::ofstream(dir / "B.TXT") << "caf\xE9";
  std::ofstream(dir / ".hidden") << "x";
  fs::create_directory(dir / "sub");
  TStringList list = {"old"};
  // A missing folder gives -2 and a null list -3. Both are negative, so they cannot be mistaken
  // for a count, and the list keeps its old content.
  EXPECT_EQ(ListFolderFiles((dir / "missing").string(), &list, "*.*", 47), -2);
  EXPECT_EQ(list, (TStringList{"old"}));
  EXPECT_EQ(ListFolderFiles(dir.string(), nullptr, "*.*", 47), -3);
  EXPECT_EQ(ListFolderFiles(dir.string(), &list, "*.*", 47), 3);  // files, hidden included, no folder
  // Results are appended: "old" and the three files make four entries, while the return value
  // counts just the three added.
  EXPECT_EQ(list.size(), 4u);
  list.clear();
  // The mask ignores case, so both a.txt and B.TXT match.
  EXPECT_EQ(ListFolderFiles(dir.string(), &list, "*.txt", faArchive), 2);
  list.clear();
  // The folder holds four entries but three come back, so the attributes select entries as well as
  // the name pattern does.
  EXPECT_EQ(ListFolderFiles(dir.string(), &list, "*", faArchive | faDirectory), 3);

  EXPECT_TRUE(IsAsciiFile((dir / "a.txt").string()));
  EXPECT_FALSE(IsAsciiFile((dir / "B.TXT").string()));
  // A file that cannot be read throws instead of returning false, which would pass for "holds
  // other than ASCII".
  EXPECT_THROW(IsAsciiFile((dir / "none").string()), std::runtime_error);
  // A FIFO with no writer is looked at without waiting for one.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  {
    // Opening a FIFO for reading normally blocks until a writer appears, so a regression would
    // hang the whole run. The block limits the watchdog to these two checks.
    const qb::test::TWatchdog watchdog("looking at a FIFO with no writer");
    EXPECT_THROW(IsAsciiFile((dir / "pipe").string()), std::runtime_error);
    // The FIFO still has a time, because that can be had without reading its content.
    EXPECT_GT(GetFileDosTime((dir / "pipe").string()), 0);
  }
  // The two time routines report a missing file differently: -1 here, 0 from GetFileWriteTime.
  EXPECT_EQ(GetFileDosTime((dir / "none").string()), -1);
  EXPECT_GT(GetFileDosTime((dir / "a.txt").string()), 0);
  EXPECT_EQ(GetFileWriteTime((dir / "none").string()), 0);
  EXPECT_GT(GetFileWriteTime((dir / "a.txt").string()), 45000.0);  // after 2023
  // Change detection sees a change within the same 2 seconds.
  int64_t t1, s1, t2, s2;
  ASSERT_TRUE(GetFileStamp((dir / "a.txt").string(), t1, s1));
  std::ofstream(dir / "a.txt", std::ios::app) << "more";
  ASSERT_TRUE(GetFileStamp((dir / "a.txt").string(), t2, s2));
  // Either half of the stamp may show the change. The append takes the size from 5 to 9 bytes, so
  // it is seen even if the time has not moved on.
  EXPECT_TRUE(t1 != t2 || s1 != s2);
  // A name that holds a "\" is the file of that name, also with
  // "back/slash.txt" beside it; a Windows-style name of a stored file still
  // reaches the file it means.
  fs::create_directory(dir / "back");
  // The two files differ in length, 19 bytes against 5, and in being ASCII or not, so each check
  // below shows which one was reached.
  std::ofstream(dir / "back" / "slash.txt") << "caf\xE9, a longer text";
  std::ofstream(dir / "back\\slash.txt") << "plain";
  const std::string exact = (dir / "back\\slash.txt").string();
  ASSERT_TRUE(GetFileStamp(exact, t1, s1));
  EXPECT_EQ(s1, 5);
  EXPECT_TRUE(IsAsciiFile(exact));
  fs::remove(exact);
  // The same string now means the other file: with the exact name gone, the backslash is read as a
  // folder separator and leads to back/slash.txt.
  ASSERT_TRUE(GetFileStamp(exact, t1, s1));
  EXPECT_EQ(s1, 19);
  EXPECT_FALSE(IsAsciiFile(exact));

  // The base folder is matched without regard to case, and the result is one element for each path
  // part.
  EXPECT_EQ(SplitRelativePath("C:\\Proj\\src\\lcd\\x.qbas", "c:\\proj\\"), (TStringList{"src", "lcd", "x.qbas"}));
  EXPECT_EQ(SplitRelativePath("/home/u/other/x.qbas", "/home/u/proj"), (TStringList{"..", "other", "x.qbas"}));
  // No relative path joins two drives, so the full path is split, with the drive as its own
  // element.
  EXPECT_EQ(SplitRelativePath("D:\\x.qbas", "C:\\Proj\\"), (TStringList{"D:", "x.qbas"}));
  EXPECT_FALSE(HasRelativePath("/home/u/proj/", "/home/u/proj/"));
  EXPECT_TRUE(HasRelativePath("/home/u/proj/src/", "/home/u/proj/"));
}

TEST(IdeUtils, FilterRules) {
  // In plain mode a filter without "*" is searched for anywhere in the text, ignoring case. With
  // "*", the match must begin at the start of the text but may end early: "l*d" accepts
  // "lcd_init0". The star does not reach across a dot, so "lc.d0" fails. A lone backslash or an
  // empty filter matches nothing.
  struct Case {
    const char* Filter;
    bool Regex;
    const char* Text;
    bool Match;
  } cases[] = {
      {"lcd", false, "Glcd_Init0", true},   {"LCD", false, "glcd0", true},     {"lcd", false, "lc d0", false},
      {"0", false, "anything0", true},      {"\\", false, "a\\0", false},      {"", false, "x0", false},
      {"*init", false, "lcd_init0", true},  {"*init", false, "lcd0", false},   {"lcd*", false, "lcd0", true},
      {"lcd*", false, "LCD_init0", true},   {"lcd*", false, "glcd0", false},   {"l*d", false, "lcd0", true},
      {"l*d", false, "lcd_init0", true},    {"l*d", false, "lc.d0", false},    {"*l**t", false, "a_lcd_init0", true},
      {"*", false, "x0", true},             {"lc(*", false, "lc(x0", false},
      {"^lcd_", true, "LCD_init0", true},   {"i.it", true, "lcd_init0", true}, {"(", true, "(0", false},
      {"*init", true, "a*init0", true},     {"*init", true, "ainit0", false},  {"\\", true, "\\0", false},
  };
  for (const Case& c : cases) {
    // In regex mode a leading star has nothing to repeat and stands for itself, so "*init" needs a
    // real star in the text. An expression that does not compile matches nothing and does not
    // throw.
    const bool got = c.Regex ? MatchFilterRegex(c.Filter, c.Text) : MatchFilterPlain(c.Filter, c.Text);
    EXPECT_EQ(got, c.Match) << (c.Regex ? "regex " : "plain ") << c.Filter << " on " << c.Text;
  }
  // Caption and Tag are joined with no separator, which is why the filter "0" finds every node
  // whose Tag is 0.
  EXPECT_EQ(FilterMatchText("lcd", 0), "lcd0");
  EXPECT_EQ(FilterMatchText("x", -12), "x-12");
  EXPECT_EQ(HighlightPattern("\\"), "");
  // The star becomes ".*", which also spans a dot, so a highlight can reach further than the plain
  // filter's own star.
  EXPECT_EQ(HighlightPattern("ab*c"), "ab.*c");
  EXPECT_EQ(FindAllMatches("(", "((").size(), 0u);
  // Each pair is an offset and a length: "A" at 1 and "a" at 3, found without regard to case.
  EXPECT_EQ(FindAllMatches("a", "bAba"), (std::vector<std::pair<size_t, size_t>>{{1, 1}, {3, 1}}));
  EXPECT_EQ(FindAllMatches("x*", "axxb").size(), 1u);  // empty matches are skipped, not looped on
}

TEST(IdeUtils, NodeDataAndSymbolHint) {
  TBasicNodeData plain("caption", 3, nullptr, 7);
  EXPECT_EQ(plain.Text, "caption");
  EXPECT_EQ(plain.ImageIndex, 3);
  EXPECT_EQ(plain.Kind, 7);
  EXPECT_EQ(plain.Tag, 0);
  EXPECT_EQ(plain.State, 0);
  EXPECT_TRUE(plain.FileName.empty() && plain.Folder.empty() && plain.FullName.empty());
  EXPECT_EQ(plain.LinkedSymbol(), nullptr);

  int projectStandIn = 5;
  {
    // Node data linked to something it does not own leaves it alone.
    TBasicNodeData linked("p", 0, &projectStandIn, 1);
    // The node is destroyed at the end of this block and must not follow or free Data, which here
    // is no address at all.
    linked.Data = reinterpret_cast<void*>(intptr_t(2));  // a small integer, as the project manager stores
  }
  EXPECT_EQ(projectStandIn, 5);

  auto original = std::make_unique<TSymbol>();
  original->Name = "lcd_init";
  original->CompletionText = " \\color{4227140}variable  \\color{-4227140} \\column{} dim \\style{+B}lcd_init\\style{-B} as byte";
  TBasicNodeData node("lcd_init", 0, nullptr, 0);
  // The node takes its own copy and points Data at it. Renaming and then destroying the original
  // must therefore leave the node's symbol as it was.
  node.AssignSymbolCopy(*original);
  ASSERT_NE(node.SymbolCopy(), nullptr);
  EXPECT_EQ(node.Data, node.SymbolCopy());
  EXPECT_EQ(node.LinkedSymbol(), node.SymbolCopy());
  original->Name = "changed";
  original.reset();  // the reader that made the symbol is gone
  EXPECT_EQ(node.SymbolCopy()->Name, "lcd_init");
  // The color, column and style codes vanish with their braces, while the words between them stay
  // and the leading blank goes.
  EXPECT_EQ(SymbolHintText(node.SymbolCopy()->CompletionText), "variable   dim lcd_init as byte");
  // LinkedSymbol must notice that Data has been replaced; otherwise a caller would read this int
  // as a TSymbol.
  node.Data = &projectStandIn;  // overwritten by the tree: no longer a symbol
  EXPECT_EQ(node.LinkedSymbol(), nullptr);
  EXPECT_EQ(SymbolHintText("plain text"), "plain text");
}

TEST(IdeUtils, ProductConstantsAndComparators) {
  EXPECT_EQ(GetProductTitle(), "quorBasic Tavik for AVR");
  EXPECT_EQ(GetProductArchitecture(), 3);
  EXPECT_EQ(GetProductLanguage(), 3);
  EXPECT_EQ(GetTitleGradientColors(), (std::pair<int32_t, int32_t>{0x9B5501, 0xD08100}));
  // The two symbols sort one way by name and the other way by assembler name, so a comparator
  // reading the wrong field fails. "Z" comes after "y" only if case is ignored; by character code
  // it would come first.
  TSymbol a, b;
  a.Name = "Alpha";
  b.Name = "beta";
  a.AsmName = "Z";
  b.AsmName = "y";
  a.Size = 4;
  b.Size = 1;
  EXPECT_LT(CompareSymbolsByName(&a, &b), 0);
  EXPECT_GT(CompareSymbolsByAsmName(&a, &b), 0);
  // The result is the difference of the sizes, 4 - 1, and not just a sign.
  EXPECT_EQ(CompareSymbolsBySize(&a, &b), 3);
}

}  // namespace
}  // namespace test_ide_utils
}  // namespace qb::ide
