// The Edit menu's rules without a window: search history and options, case
// commands, macro names and files, bookmark rows, find in files checked
// against grep, and the state, bookmarks and breakpoints files checked
// against xmllint.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>

#include "ide/editor/control/syn_edit_search.h"
#include "ide/editor/tools/search/find_in_files.h"
#include "ide/editor/tools/search/search_core.h"
#include "ide/editor/tools/search/state_files.h"
#include "platform/ini.h"
#include "devkit/scratch.h"

namespace qb::ide::editor {
namespace test_edit_tools {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

TEST(SearchHistory, KeepsTheNineteenMostRecentAndTheFirst) {
  std::vector<std::string> h;
  for (int i = 1; i <= 21; ++i) UpdateHistory(h, "t" + std::to_string(i));
  ASSERT_EQ(h.size(), 20u);
  EXPECT_EQ(h.front(), "t21");
  EXPECT_EQ(h[18], "t3");  // t2 was dropped from index 19
  EXPECT_EQ(h.back(), "t1");
  // A text already listed moves to the top without a second entry.
  UpdateHistory(h, "t10");
  EXPECT_EQ(h.size(), 20u);
  EXPECT_EQ(h.front(), "t10");
  EXPECT_EQ(std::count(h.begin(), h.end(), "t10"), 1);
}

TEST(SearchOptions, BitsOfTheDialogs) {
  struct TCase {
    TSearchChoices c;
    bool replace;
    uint8_t expected;
  } cases[] = {
      {{}, false, ssoEntireScope},
      {{.FromCaret = true}, false, 0},
      {{true, true, true, true, true}, false, ssoMatchCase | ssoWholeWord | ssoBackwards | ssoSelectedOnly},
      {{.FromCaret = true}, true, 192},
      {{.Backward = true}, true, 192 | ssoBackwards | ssoEntireScope},
  };
  for (const TCase& t : cases) EXPECT_EQ(SearchOptionSet(t.c, t.replace), t.expected);
}

TEST(CaseCommands, TitlecaseAndBytesAbove127) {
  EXPECT_EQ(AsciiTitleCase("hello.world(x)"), "Hello.World(X)");
  EXPECT_EQ(AsciiTitleCase("ONE two\tthree[four]{five}\"six\\seven;a:b/c,d"),
            "One Two\tThree[Four]{Five}\"Six\\Seven;A:B/C,D");
  const std::string high = "\xE9t\xE9 \xC9T\xC9";  // Windows-1252 letters with accents
  EXPECT_EQ(AsciiUpperCase(high), "\xE9T\xE9 \xC9T\xC9");
  EXPECT_EQ(AsciiLowerCase(high), "\xE9t\xE9 \xC9t\xC9");
  EXPECT_EQ(AsciiTitleCase(high), "\xE9t\xE9 \xC9t\xC9");
}

TEST(Macros, NamesFilesAndRefusedNames) {
  std::vector<std::string> names;
  names.push_back(NewMacroName(names));
  names.push_back(NewMacroName(names));
  EXPECT_EQ(names, (std::vector<std::string>{"Macro1", "Macro2"}));
  names.erase(names.begin());
  EXPECT_EQ(NewMacroName(names), "Macro1");
  EXPECT_EQ(NewMacroName({"macro1", "MACRO2"}), "Macro3");

  for (const char* bad : {"", "../x", "a?b", "a*b", "a/b", "a\\b", "..", "x\ty"}) EXPECT_FALSE(IsValidMacroName(bad)) << bad;
  for (const char* good : {"Macro 2", "copy_line", "x.y"}) EXPECT_TRUE(IsValidMacroName(good)) << good;

  std::vector<TMacroStep> steps = {{511, 'a'}, {509, 0}, {17, 0, true, 4, 2}};
  std::vector<TMacroStep> back;
  std::string error;
  ASSERT_TRUE(ReadMacroText(WriteMacroText(steps), back, error)) << error;
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].Char, 'a');
  EXPECT_TRUE(back[2].HasPosition);
  EXPECT_EQ(back[2].Row, 2);
  for (const char* damaged : {"", "hello\r\n", "QBMACRO 1\r\n511\r\n", "QBMACRO 1\r\n511 300\r\n", "QBMACRO 1\r\nx y\r\n"})
    EXPECT_FALSE(ReadMacroText(damaged, back, error)) << damaged;
}

TEST(BookmarkRows, DuplicatesShiftsRemovalAndNumbers) {
  TBookmarkRows rows;
  EXPECT_TRUE(rows.Add(10, 0, "a", "/p/One.qbas"));
  EXPECT_FALSE(rows.Add(10, 5, "other", "/p/one.QBAS"));  // same line and file: nothing
  EXPECT_TRUE(rows.Add(10, 1, "b", "/p/two.qbas"));
  EXPECT_TRUE(rows.Add(20, 2, "c", "/p/One.qbas"));
  // Three lines inserted above line 10 of one file.
  rows.ShiftLines("/p/one.qbas", 5, 3);
  EXPECT_EQ(rows.Row(0).Line, 13);
  EXPECT_EQ(rows.Row(1).Line, 10);
  EXPECT_EQ(rows.Row(2).Line, 23);
  // A deletion that takes line 23 with it removes its row; later lines move.
  rows.ShiftLines("/p/one.qbas", 20, -5);
  ASSERT_EQ(rows.Count(), 2);
  EXPECT_EQ(rows.Row(0).Line, 13);
  EXPECT_EQ(rows.RemoveFile("/P/ONE.qbas"), 1);
  ASSERT_EQ(rows.Count(), 1);
  EXPECT_EQ(rows.Row(0).FileName, "/p/two.qbas");
  rows.Edit(0, 42, "new");
  EXPECT_EQ(rows.Row(0).Line, 42);
  EXPECT_EQ(rows.Row(0).Comment, "new");

  EXPECT_EQ(FreeBookmarkNumber({}), 0);
  EXPECT_EQ(FreeBookmarkNumber({0, 1, 9}), 2);
  // The old numbering gave 1 after {9, 0}: a number the page already had.
  EXPECT_EQ(FreeBookmarkNumber({9, 0}), 1);
  EXPECT_EQ(FreeBookmarkNumber({2, 0, 1}), 3);
  EXPECT_EQ(FreeBookmarkNumber({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), -1);
}

// ---- find in files ---------------------------------------------------------------

class FindInFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test::ScratchFolder("fif");
    Write(root / "a.txt", "alpha beta\nnothing here\nBeta_gamma\nbeta\n");
    Write(root / "b.qbas", "dim beta as byte\r\nBETA = 1\r\nalphabeta\r\n");
    Write(root / "sub/c.txt", "x beta\n(beta)\n");
    Write(root / "sub/deeper/d.TXT", "gamma\nbeta.beta\n");
    Write(root / "img.txt", "<img src=\"x.png\"> beta\n");
    Write(root / "outside/e.txt", "beta outside\n");
    fs::create_directory_symlink(root / "outside", root / "link");
  }

  std::set<std::string> Ours(const TFindJob& job) {
    std::set<std::string> rows;
    TFindSink sink;
    sink.Found = [&](const TFindData& d) { rows.insert(d.FileName + ":" + std::to_string(d.Line)); };
    std::atomic<bool> stop{false};
    RunFindJob(job, sink, stop);
    return rows;
  }
  // Every line grep lists, as "file:line".
  std::set<std::string> Grep(const std::string& options) {
    std::set<std::string> rows;
    std::string out = Shell("LC_ALL=C grep -rn " + options + " beta " + root.string());
    size_t pos = 0;
    while (pos < out.size()) {
      size_t end = out.find('\n', pos);
      std::string line = out.substr(pos, end - pos);
      pos = end + 1;
      size_t first = line.find(':'), second = line.find(':', first + 1);
      rows.insert(line.substr(0, second));
    }
    return rows;
  }
  fs::path root;
};

TEST_F(FindInFilesTest, RowsEqualGrepsLinesForPlainTextAndWholeWords) {
  TFindJob job;
  job.Settings.Text = "beta";
  job.Folder = root.string() + "/";
  job.Subfolders = true;
  std::set<std::string> ours = Ours(job), grep = Grep("-i -F");
  // grep -r does not follow the link to "outside"; neither do we.
  EXPECT_EQ(ours, grep);
  EXPECT_FALSE(grep.empty());
  job.Settings.WholeWords = true;
  EXPECT_EQ(Ours(job), Grep("-i -w"));
  EXPECT_EQ(Ours(job).count((root / "a.txt").string() + ":3"), 0u);  // Beta_gamma: the underscore touches it
  job.Settings.CaseSensitive = true;
  EXPECT_EQ(Ours(job), Grep("-w"));
}

TEST_F(FindInFilesTest, FirstHitColumnMasksAndSubfolders) {
  TFindSettings s{"beta", false, false};
  EXPECT_EQ(FindInLine(s, "alphabeta BETA"), 6);
  s.WholeWords = true;
  EXPECT_EQ(FindInLine(s, "alphabeta BETA"), 11);
  EXPECT_EQ(WholeWordPos("", "x", false), 1);
  EXPECT_EQ(WholeWordPos("x", "", false), 0);

  TFindJob job;
  job.Settings.Text = "beta";
  job.Folder = root.string() + "/";
  // Without subfolders no file of a subfolder is searched, whatever the mask.
  for (const char* mask : {"*.*", "*.txt"}) {
    job.Mask = mask;
    for (const std::string& row : Ours(job)) EXPECT_EQ(fs::path(row).parent_path(), root) << mask << " " << row;
  }
  job.Subfolders = true;
  job.Mask = "*.txt";
  std::set<std::string> txt = Ours(job);
  EXPECT_EQ(txt.count((root / "sub/deeper/d.TXT").string() + ":2"), 1u);  // the extension in any case
  EXPECT_EQ(txt.count((root / "b.qbas").string() + ":1"), 0u);
  job.Mask = "a*.txt";  // a wildcard elsewhere than "*.ext" finds no files
  EXPECT_TRUE(Ours(job).empty());
}

TEST_F(FindInFilesTest, PreviewEscapesTextAndShowsFiveLinesEachSide) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 20; ++i) lines.push_back("line " + std::to_string(i));
  lines[9] = "<img src=\"x.png\"> Beta & beta";
  std::string html = BuildPreview(lines, 9, "be<ta");
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_NE(html.find("&lt;img src=&quot;x.png&quot;&gt;"), std::string::npos);
  html = BuildPreview(lines, 9, "beta");
  EXPECT_NE(html.find("   5</b>"), std::string::npos);
  EXPECT_NE(html.find("  15</b>"), std::string::npos);
  EXPECT_EQ(html.find("   4</b>"), std::string::npos);
  EXPECT_EQ(html.find("  16</b>"), std::string::npos);
  // Both hits shown as typed, in red.
  EXPECT_EQ(html.find("Beta"), std::string::npos);
  size_t first = html.find("<span style=\"color:red\"><b>beta</b></span>");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(html.find("<span style=\"color:red\"><b>beta</b></span>", first + 1), std::string::npos);
  // At the first and last line nothing is shown beyond the text.
  EXPECT_EQ(BuildPreview(lines, 0, "x").find("   7</b>"), std::string::npos);
  EXPECT_NE(BuildPreview(lines, 0, "x").find("   6</b>"), std::string::npos);
  EXPECT_NE(BuildPreview(lines, 19, "x").find("  15</b>"), std::string::npos);
}

TEST_F(FindInFilesTest, StopEndsAfterTheCurrentFileAndUnreadableFilesAreNamed) {
  fs::create_symlink(root / "missing.txt", root / "broken.txt");
  TFindJob job;
  job.Settings.Text = "beta";
  job.Folder = root.string() + "/";
  job.Subfolders = true;
  std::vector<std::string> files, unreadable;
  std::atomic<bool> stop{false};
  TFindSink sink;
  sink.Found = [&](const TFindData& d) {
    if (files.empty() || files.back() != d.FileName) files.push_back(d.FileName);
    stop = true;  // Stop pressed at the first hit
  };
  sink.Unreadable = [&](const std::string& f) { unreadable.push_back(f); };
  EXPECT_TRUE(RunFindJob(job, sink, stop));
  // The whole first file was searched (two hits in a.txt), then the walk ended.
  EXPECT_EQ(files, std::vector<std::string>{(root / "a.txt").string()});

  stop = false;
  files.clear();
  sink.Found = [&](const TFindData& d) { files.push_back(d.FileName); };
  EXPECT_FALSE(RunFindJob(job, sink, stop));
  EXPECT_EQ(unreadable, std::vector<std::string>{(root / "broken.txt").string()});
  EXPECT_GT(files.size(), 5u);

  // The worker: Stop ends its job after the current file and says so; the
  // same worker runs the next job from the start; a worker that goes while
  // a job runs stops and joins it.
  TFindWorker worker;
  std::atomic<int> found{0};
  std::atomic<int> ended{0};
  std::atomic<bool> stopped{false};
  TFindSink counting;
  counting.Found = [&](const TFindData&) {
    ++found;
    worker.Stop();
  };
  worker.Start(job, counting, [&](bool s) {
    stopped = s;
    ++ended;
  });
  worker.Wait();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(found, 3);  // the three hits of a.txt
  found = 0;
  counting.Found = [&](const TFindData&) { ++found; };
  worker.Start(job, counting, [&](bool s) {
    stopped = s;
    ++ended;
  });
  worker.Wait();
  EXPECT_FALSE(stopped);
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(found, static_cast<int>(files.size()));
  {
    TFindWorker leaving;
    leaving.Start(job, counting, nullptr);
  }
}

// ---- state files ------------------------------------------------------------------

TEST(StateFiles, EditorStateGoesByCount) {
  fs::path dir = test::ScratchFolder("state");
  std::string source = (dir / "main.qbas").string();
  SaveEditorStateFile(source, {120, 5, {30, 64}});
  TEditorState state;
  ASSERT_TRUE(LoadEditorStateFile(source, state));
  EXPECT_EQ(state.Line, 120);
  EXPECT_EQ(state.Column, 5);
  EXPECT_EQ(state.FoldedLines, (std::vector<int>{30, 64}));
  // Count 0 with keys left from an earlier save collapses nothing.
  Write(dir / "old.qbas.ini", "[Position]\r\nLine=3\r\nColumn=2\r\n[FoldedLines]\r\nLine3=9\r\nCount=0\r\n");
  ASSERT_TRUE(LoadEditorStateFile((dir / "old.qbas").string(), state));
  EXPECT_TRUE(state.FoldedLines.empty());
  EXPECT_FALSE(LoadEditorStateFile((dir / "none.qbas").string(), state));
  // The state of "back\\slash.qbas" is its own, never that of
  // "back/slash.qbas" beside it.
  fs::create_directory(dir / "back");
  const std::string decoy = "[Position]\r\nLine=7\r\nColumn=1\r\n";
  Write(dir / "back" / "slash.qbas.ini", decoy);
  const std::string slash = (dir / "back\\slash.qbas").string();
  EXPECT_FALSE(LoadEditorStateFile(slash, state));
  SaveEditorStateFile(slash, {2, 3, {}});
  ASSERT_TRUE(LoadEditorStateFile(slash, state));
  EXPECT_EQ(state.Line, 2);
  EXPECT_TRUE(fs::exists(dir / "back\\slash.qbas.ini"));
  std::ifstream kept(dir / "back" / "slash.qbas.ini", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), decoy);
}

TEST(StateFiles, BookmarksAndBreakpointsRoundTripAndPassXmllint) {
  fs::path dir = test::ScratchFolder("marks");
  std::string bmk = (dir / "p.bmk").string(), brk = (dir / "p.brk").string();
  std::vector<TBookMark> marks = {{3, 12, "/p/main.qbas", "a <b> & \"c\""}, {0, 1, "/p/x.qbas", ""}};
  ASSERT_TRUE(SaveBookmarkFile(bmk, marks));
  TBreakPointList bps = {{5, "main.qbas", 0, 1, 0}, {7, "", 0, 1, 2}, {9, "main.qbas", 0, 0, 0}};
  ASSERT_TRUE(SaveBreakpointFile(brk, bps));
  int status = 0;
  Shell("xmllint --noout " + bmk + " " + brk + " 2>&1", &status);
  EXPECT_EQ(status, 0);
  // Kind 2 is never written.
  EXPECT_EQ(Shell("xmllint --xpath 'count(/BREAKS/BP)' " + brk), "2\n");
  EXPECT_EQ(Shell("xmllint --xpath 'string(/BOOKMARKS/BM[1]/Comment)' " + bmk), "a <b> & \"c\"\n");

  auto loaded = LoadBookmarkFile(bmk);
  ASSERT_EQ(loaded.Items.size(), 2u);
  EXPECT_EQ(loaded.Items[0].Number, 3);
  EXPECT_EQ(loaded.Items[0].Line, 12);
  EXPECT_EQ(loaded.Items[0].Comment, "a <b> & \"c\"");
  EXPECT_TRUE(loaded.Error.empty());
  auto breaks = LoadBreakpointFile(brk, nullptr);
  ASSERT_EQ(breaks.Items.size(), 2u);
  EXPECT_EQ(breaks.Items[1].Line, 9);
  EXPECT_EQ(breaks.Items[1].Enabled, 0);

  // A folder that is gone: nothing is written.
  EXPECT_FALSE(SaveBookmarkFile((dir / "gone/p.bmk").string(), marks));
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

TEST(StateFiles, DamagedValuesStopTheLoadAndKeepWhatWasRead) {
  fs::path dir = test::ScratchFolder("damaged");
  Write(dir / "p.brk",
        "<BREAKS><BP><UnitName>m.qbas</UnitName><Line>4</Line><Enabled>True</Enabled><Type>0</Type></BP>"
        "<BP><UnitName>m.qbas</UnitName><Line>abc</Line><Enabled>True</Enabled><Type>0</Type></BP>"
        "<BP><UnitName>m.qbas</UnitName><Line>8</Line><Enabled>True</Enabled><Type>0</Type></BP></BREAKS>");
  auto b = LoadBreakpointFile((dir / "p.brk").string(), nullptr);
  ASSERT_EQ(b.Items.size(), 1u);
  EXPECT_EQ(b.Items[0].Line, 4);
  EXPECT_NE(b.Error.find("Breakpoint 2"), std::string::npos);

  Write(dir / "p.bmk",
        "<BOOKMARKS><BM><ID>1</ID><Line>4</Line><File>f</File><Comment/></BM>"
        "<BM><ID>x</ID><Line>5</Line><File>f</File><Comment/></BM></BOOKMARKS>");
  auto m = LoadBookmarkFile((dir / "p.bmk").string());
  EXPECT_EQ(m.Items.size(), 1u);
  EXPECT_FALSE(m.Error.empty());
  // A missing child ends the load as well, and says so; a file that is no
  // XML reports.
  Write(dir / "q.bmk", "<BOOKMARKS><BM><ID>1</ID><Line>4</Line><File>f</File><Comment/></BM><BM><ID>2</ID></BM>"
                       "<BM><ID>3</ID><Line>4</Line><File>g</File><Comment/></BM></BOOKMARKS>");
  m = LoadBookmarkFile((dir / "q.bmk").string());
  EXPECT_EQ(m.Items.size(), 1u);
  EXPECT_NE(m.Error.find("Bookmark 2 in '" + (dir / "q.bmk").string() + "' (line 1, column 70) lacks its \"Line\" element"),
            std::string::npos)
      << m.Error;
  Write(dir / "r.bmk", "<BOOKMARKS><BM>");
  EXPECT_FALSE(LoadBookmarkFile((dir / "r.bmk").string()).Error.empty());

  // Listing breakpoints take their address from the listing line; one
  // without a listing, or whose line gives no number, is dropped.
  Write(dir / "l.brk",
        "<BREAKS><BP><UnitName>m.lst</UnitName><Line>2</Line><Enabled>True</Enabled><Type>1</Type></BP>"
        "<BP><UnitName>m.lst</UnitName><Line>1</Line><Enabled>False</Enabled><Type>1</Type></BP>"
        "<BP><UnitName>m.lst</UnitName><Line>3</Line><Enabled>False</Enabled><Type>1</Type></BP></BREAKS>");
  std::vector<std::string> listing = {"; header", "$00A4 LDI R16, 1", "0x10 NOP"};
  b = LoadBreakpointFile((dir / "l.brk").string(), &listing);
  ASSERT_EQ(b.Items.size(), 2u);
  EXPECT_EQ(b.Items[0].LineOrAddress, 0xA4);
  EXPECT_EQ(b.Items[1].LineOrAddress, 0x10);
  EXPECT_TRUE(LoadBreakpointFile((dir / "l.brk").string(), nullptr).Items.empty());
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A bookmarks or breakpoints file that could not be read whole keeps its
// bytes beside it, under a name the message gives, together with the file
// and the place of the fault; the rows read before the fault are kept, and
// a save then writes the rows without touching the kept bytes. A second
// damaged file takes the next free name.
TEST(StateFiles, AFileNotReadWholeIsKeptBesideAndTheMessageSaysWhere) {
  const std::string bm = "<BM><ID>1</ID><Line>4</Line><File>f.qbas</File><Comment>c</Comment></BM>";
  const std::string bp = "<BP><UnitName>f.qbas</UnitName><Line>4</Line><Enabled>True</Enabled><Type>0</Type></BP>";
  struct Row {
    const char* What;
    std::string Bookmarks, Breakpoints;  // the file's bytes
    size_t Read;                         // rows read before the fault
    std::string Fault;                   // in the message, after the file's name
  };
  const std::string big(size_t(16) << 20, ' ');
  const Row rows[] = {
      {"truncated", "<BOOKMARKS>\n" + bm + "\n<BM><Line", "<BREAKS>\n" + bp + "\n<BP><Unit", 0,
       "' cannot be read: Error parsing start element tag at line 3, column 9."},
      {"empty", "", "", 0, "' cannot be read: No document element found at line 1, column 1."},
      {"junk", "\x89PNG\r\n\x1a\n\xff\xfe", "\x89PNG\r\n\x1a\n\xff\xfe", 0, "' cannot be read: "},
      {"over the bound", "<BOOKMARKS>" + big + "</BOOKMARKS>", "<BREAKS>" + big + "</BREAKS>", 0,
       "' cannot be read: it is larger than"},
      {"an entry lacking a child", "<BOOKMARKS>\n" + bm + "\n  <BM><ID>2</ID><Line>5</Line><File>g</File></BM>\n" + bm + "</BOOKMARKS>",
       "<BREAKS>\n" + bp + "\n  <BP><UnitName>g</UnitName><Line>5</Line><Type>0</Type></BP>\n" + bp + "</BREAKS>", 1,
       "' (line 3, column 4) lacks its \""},
      {"a bad entry in the middle",
       "<BOOKMARKS>\n" + bm + "\n<BM><ID>x</ID><Line>5</Line><File>g</File><Comment/></BM>\n" + bm + "</BOOKMARKS>",
       "<BREAKS>\n" + bp + "\n<BP><UnitName>g</UnitName><Line>5</Line><Enabled>maybe</Enabled><Type>0</Type></BP>\n" + bp +
           "</BREAKS>",
       1, "' (line 3, column 2) has no valid"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    const fs::path dir = test::ScratchFolder("kept");
    const std::string bmk = (dir / "p.bmk").string(), brk = (dir / "p.brk").string();
    Write(bmk, row.Bookmarks);
    Write(brk, row.Breakpoints);
    const auto marks = LoadBookmarkFile(bmk);
    const auto breaks = LoadBreakpointFile(brk, nullptr);
    EXPECT_EQ(marks.Items.size(), row.Read);
    EXPECT_EQ(breaks.Items.size(), row.Read);
    for (const auto& [name, error, bytes] : {std::tuple{bmk, marks.Error, row.Bookmarks},
                                             std::tuple{brk, breaks.Error, row.Breakpoints}}) {
      EXPECT_NE(error.find("'" + name + row.Fault), std::string::npos) << error;
      EXPECT_NE(error.find("Its contents are kept in '" + name + ".damaged'."), std::string::npos) << error;
      EXPECT_FALSE(fs::exists(name));
      EXPECT_TRUE(ReadBytes(name + ".damaged") == bytes);
    }
    // The rows go to the file's own name; the kept bytes stay.
    ASSERT_TRUE(SaveBookmarkFile(bmk, marks.Items));
    ASSERT_TRUE(SaveBreakpointFile(brk, breaks.Items));
    EXPECT_EQ(LoadBookmarkFile(bmk).Items.size(), row.Read);
    EXPECT_EQ(LoadBreakpointFile(brk, nullptr).Items.size(), row.Read);
    EXPECT_TRUE(ReadBytes(bmk + ".damaged") == row.Bookmarks);
    // Damaged again: the next free name.
    Write(bmk, row.Bookmarks);
    EXPECT_NE(LoadBookmarkFile(bmk).Error.find("kept in '" + bmk + ".damaged-2'"), std::string::npos);
    EXPECT_TRUE(ReadBytes(bmk + ".damaged") == row.Bookmarks);
    EXPECT_TRUE(ReadBytes(bmk + ".damaged-2") == row.Bookmarks);
  }
}

}  // namespace
}  // namespace test_edit_tools
}  // namespace qb::ide::editor
