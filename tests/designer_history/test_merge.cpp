#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>

#include "designer/core/project_pnra.h"
#include "designer/workspace/merge_diff.h"
#include "designer/workspace/merge_engine.h"
#include "tests/designer_history/history_test_util.h"

namespace test_merge {

using namespace qb::designer;
using qb::test::Crlf;
using qb::test::ReadFile;
using qb::test::RunOutput;
using qb::test::TTempFolder;
using qb::test::WriteFile;

namespace {

std::string Normalised(const std::string& line) {
  std::string out;
  for (char c : line)
    if (c != ' ' && c != '\t') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The number of unchanged lines GNU diff --minimal finds between the
// normalised texts: the first file's lines less those it deletes.
int DiffUnchanged(const TTempFolder& t, const TLines& a, const TLines& b) {
  std::string ta, tb;
  for (const auto& l : a) ta += Normalised(l) + "\n";
  for (const auto& l : b) tb += Normalised(l) + "\n";
  WriteFile(t / "a.txt", ta);
  WriteFile(t / "b.txt", tb);
  const std::string out = RunOutput("diff --minimal " + t / "a.txt" + " " + t / "b.txt");
  int deleted = 0;
  size_t pos = 0;
  while (pos < out.size()) {
    const size_t end = out.find('\n', pos);
    if (out.compare(pos, 2, "< ") == 0) ++deleted;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return static_cast<int>(a.size()) - deleted;
}

// Checks the records describe both sequences completely and in order.
void CheckRecords(const TDiff& d, const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  int i1 = 0, i2 = 0;
  for (const auto& r : d.Records()) {
    switch (r.Kind) {
      case ckNone:
        ASSERT_EQ(r.Index1, i1);
        ASSERT_EQ(r.Index2, i2);
        ASSERT_EQ(a[i1], b[i2]);
        ++i1, ++i2;
        break;
      case ckModify:
        ASSERT_EQ(r.Index1, i1);
        ASSERT_EQ(r.Index2, i2);
        ++i1, ++i2;
        break;
      case ckDelete:
        ASSERT_EQ(r.Index1, i1++);
        break;
      case ckAdd:
        ASSERT_EQ(r.Index2, i2++);
        break;
    }
  }
  EXPECT_EQ(i1, static_cast<int>(a.size()));
  EXPECT_EQ(i2, static_cast<int>(b.size()));
}

TLines ReadLines(const std::string& file) {
  TLines lines;
  EXPECT_TRUE(LoadTextLines(file, lines)) << file;
  return lines;
}

}  // namespace

TEST(MergeDiff, LineKeysArePythonsCrc32OfTheNormalisedLine) {
  const TLines lines{"", "  ", "Dim x As Byte", "\tDIM X AS BYTE ", "end.", "sub procedure Foo()", "caf\xe9"};
  std::string script = "import zlib,sys\nfor l in sys.stdin.buffer.read().split(b'\\n')[:-1]:\n"
                       "  print(zlib.crc32(l.replace(b' ',b'').replace(b'\\t',b'').lower()))\n";
  TTempFolder t;
  WriteFile(t / "k.py", script);
  std::string input;
  for (const auto& l : lines) input += l + "\n";
  WriteFile(t / "in.txt", input);
  const std::string out = RunOutput("python3 " + t / "k.py" + " < " + t / "in.txt");
  std::stringstream s(out);
  for (const auto& l : lines) {
    uint64_t expected = 0;
    ASSERT_TRUE(s >> expected) << out;
    EXPECT_EQ(LineKey(l), expected) << l;
  }
  EXPECT_EQ(LineKey(""), 0u);
  EXPECT_EQ(LineKey(" \t "), 0u);
  EXPECT_EQ(LineKey("Dim x As Byte"), LineKey("\tdim X  as byte"));
}

TEST(MergeDiff, MatchCountsAgreeWithGnuDiff) {
  TTempFolder t;
  std::mt19937 rng(99);
  const char* words[] = {"a", "b", "c", "d", "e"};
  for (int pair = 0; pair < 200; ++pair) {
    TLines a, b;
    const int na = rng() % 12, nb = rng() % 12;
    for (int i = 0; i < na; ++i) a.push_back(words[rng() % 5]);
    for (int i = 0; i < nb; ++i) b.push_back(words[rng() % 5]);
    TDiff d;
    const auto ka = LineKeys(a), kb = LineKeys(b);
    ASSERT_TRUE(d.Execute(ka, kb));
    ASSERT_EQ(d.Matches(), DiffUnchanged(t, a, b)) << "pair " << pair;
    CheckRecords(d, ka, kb);
  }
  // Real modules: the run-time library units compared with their siblings.
  const std::string libs = std::string(QB_SOURCE_DIR) + "/data/libs/";
  const std::pair<const char*, const char*> modules[] = {{"__Lib_System.qbas", "__Lib_System_Far.qbas"},
                                                         {"__Lib_System_Far.qbas", "__Lib_System_FarE.qbas"},
                                                         {"__Lib_Math.qbas", "__Lib_MathHW.qbas"}};
  for (const auto& [x, y] : modules) {
    const TLines a = ReadLines(libs + x), b = ReadLines(libs + y);
    TDiff d;
    const auto ka = LineKeys(a), kb = LineKeys(b);
    ASSERT_TRUE(d.Execute(ka, kb));
    EXPECT_EQ(d.Matches(), DiffUnchanged(t, a, b)) << x << " " << y;
    EXPECT_GT(d.Matches(), 0) << x;
    CheckRecords(d, ka, kb);
  }
}

TEST(MergeDiff, ChangedLinesPairIntoModifies) {
  TDiff d;
  ASSERT_TRUE(d.Execute(std::string_view("abXYc"), std::string_view("abZc")));
  ASSERT_EQ(d.Count(), 5);
  EXPECT_EQ(d.Record(2).Kind, ckModify);
  EXPECT_EQ(d.Record(3).Kind, ckDelete);
  EXPECT_EQ(d.Modifies(), 1);
  EXPECT_EQ(d.Deletes(), 1);
  EXPECT_EQ(d.Matches(), 3);
  // Empty sides.
  ASSERT_TRUE(d.Execute(std::string_view(""), std::string_view("ab")));
  EXPECT_EQ(d.Adds(), 2);
  ASSERT_TRUE(d.Execute(std::string_view(""), std::string_view("")));
  EXPECT_EQ(d.Count(), 0);
}

// A modified line marked character by character: the left pane shows what
// was not added, the right what was not deleted, each as runs of one kind.
TEST(MergeDiff, ModifiedLineRunsPerPane) {
  struct TCase {
    const char* Left;
    const char* Right;
    std::vector<TCharRun> LeftRuns, RightRuns;
  };
  const TCase cases[] = {
      // One character replaced at the end.
      {"a = 1", "a = 7", {{ckNone, 0, 4}, {ckModify, 4, 1}}, {{ckNone, 0, 4}, {ckModify, 4, 1}}},
      // Characters inserted: only the right pane shows them.
      {"a(b)", "a(x, b)", {{ckNone, 0, 4}}, {{ckNone, 0, 2}, {ckAdd, 2, 3}, {ckNone, 5, 2}}},
      // Characters removed: only the left pane shows them ("<" is text like
      // any other).
      {"x<y+1", "x<1", {{ckNone, 0, 2}, {ckDelete, 2, 2}, {ckNone, 4, 1}}, {{ckNone, 0, 3}}},
      // Nothing in common.
      {"ab", "xyz", {{ckModify, 0, 2}}, {{ckModify, 0, 2}, {ckAdd, 2, 1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CharRuns(c.Left, c.Right, false), c.LeftRuns) << c.Left << " | " << c.Right;
    EXPECT_EQ(CharRuns(c.Left, c.Right, true), c.RightRuns) << c.Left << " | " << c.Right;
  }
}

// The merge table: O (old generation), M (user's copy), G (fresh
// generation) and what the merge must give.
TEST(MergeEngine, Table) {
  struct TCase {
    const char* name;
    std::optional<TLines> O;
    TLines M, G;
    bool written, noHandMerge, userChanged;
    TLines A, B;
  };
  const TLines base{"program p_driver", "sub procedure Init()", "  x = 1", "end sub", "end."};
  const TCase cases[] = {
      // A line the user inserted stays in place; A equals B.
      {"inserted",
       base,
       {"program p_driver", "sub procedure Init()", "  x = 1", "  user = 5", "end sub", "end."},
       {"program p_driver", "sub procedure Init()", "  x = 2", "end sub", "end."},
       true,
       true,
       true,
       {"program p_driver", "sub procedure Init()", "  x = 2", "  user = 5", "end sub", "end."},
       {"program p_driver", "sub procedure Init()", "  x = 2", "  user = 5", "end sub", "end."}},
      // A changed line, the generator unchanged there: a hand merge; A holds
      // the generated line, B the user's.
      {"changed",
       base,
       {"program p_driver", "sub procedure Init()", "  x = 7", "end sub", "end."},
       base,
       true,
       false,
       true,
       base,
       {"program p_driver", "sub procedure Init()", "  x = 7", "end sub", "end."}},
      // A changed line the generator changed too.
      {"both changed",
       base,
       {"program p_driver", "sub procedure Init()", "  x = 7", "end sub", "end."},
       {"program p_driver", "sub procedure Init()", "  x = 2", "end sub", "end."},
       true,
       false,
       true,
       {"program p_driver", "sub procedure Init()", "  x = 2", "end sub", "end."},
       {"program p_driver", "sub procedure Init()", "  x = 7", "end sub", "end."}},
      // Case and indentation only: no change, nothing written.
      {"case only",
       base,
       {"PROGRAM p_driver", "sub procedure Init()", "x = 1", "END SUB", "end."},
       base,
       false,
       true,
       false,
       {},
       {}},
      // No old generation: every user line counts as new or changed. The
      // comparison pairs "mine = 1" with "x = 2" (a change: B takes the
      // user's line) and "x = 7" is only the user's (kept in both).
      {"missing O",
       std::nullopt,
       {"program p_driver", "  mine = 1", "  x = 7", "end."},
       {"program p_driver", "  x = 2", "end."},
       true,
       false,
       false,
       {"program p_driver", "  x = 2", "  x = 7", "end."},
       {"program p_driver", "  mine = 1", "  x = 7", "end."}},
      // A user line inserted where the generator changed the next line is
      // not lost.
      {"inserted next to a change",
       base,
       {"program p_driver", "sub procedure Init()", "  user = 5", "  x = 1", "end sub", "end."},
       {"program p_driver", "sub procedure Init()", "  x = 2", "end sub", "end."},
       true,
       true,
       true,
       {"program p_driver", "sub procedure Init()", "  user = 5", "  x = 2", "end sub", "end."},
       {"program p_driver", "sub procedure Init()", "  user = 5", "  x = 2", "end sub", "end."}},
      // An empty user copy: nothing written.
      {"empty M", base, {}, base, false, true, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDiff last;
    const TMergeResult r = MergeFiles(c.O, c.M, c.G, false, &last);
    EXPECT_EQ(r.Written, c.written);
    EXPECT_EQ(r.NoHandMerge, c.noHandMerge);
    EXPECT_EQ(r.UserChanged, c.userChanged);
    EXPECT_EQ(r.A, c.A);
    EXPECT_EQ(r.B, c.B);
    EXPECT_EQ(r.A.size(), r.B.size());
    if (c.written && c.noHandMerge) {
      EXPECT_EQ(last.Modifies(), 0);
    }
  }
}

TEST(MergeEngine, ImportedDriverTakesConnectionBlockFromG) {
  const TLines O{"program p_driver", "' TFT module connections", "dim a as sbit at PORTB.0", "' end TFT module connections",
                 "end."};
  const TLines M{"program p_driver", "' TFT module connections", "dim a as sbit at PORTB.5", "  user = 1",
                 "' end TFT module connections", "end."};
  const TLines G{"program p_driver", "' TFT module connections", "dim a as sbit at PORTC.0",
                 "' END TFT MODULE CONNECTIONS", "end."};
  const TMergeResult plain = MergeFiles(O, M, G, false);
  const TMergeResult imported = MergeFiles(O, M, G, true);
  // In A the block (rows 1..4) takes G's rows 1..3 and an empty line.
  EXPECT_EQ(imported.A, (TLines{"program p_driver", "' TFT module connections", "dim a as sbit at PORTC.0",
                                "' END TFT MODULE CONNECTIONS", "", "end."}));
  EXPECT_EQ(imported.B, imported.A);
  EXPECT_NE(plain.B, imported.B);
}

TEST(MergeEngine, FilesWrittenAndHookCalled) {
  TTempFolder t;
  const TLines O{"program p_driver", "  x = 1", "end."};
  WriteFile(t / "Old/p_driver.qbas", Crlf(O));
  WriteFile(t / "Mod/p_driver.qbas", Crlf({"program p_driver", "  x = 1", "  mine = 2", "end."}));
  WriteFile(t / "Gen/p_driver.qbas", Crlf({"program p_driver", "  x = 3", "end."}));
  std::vector<std::string> saved;
  TfrmMerge engine([&](const std::string& f) { saved.push_back(f); });
  bool userChanged = false;
  EXPECT_TRUE(engine.MergeFiles(t / "Old/p_driver.qbas", t / "Mod/p_driver.qbas", t / "Gen/p_driver.qbas", userChanged,
                                false));
  EXPECT_TRUE(userChanged);
  const std::string merged = Crlf({"program p_driver", "  x = 3", "  mine = 2", "end."});
  EXPECT_EQ(ReadFile(t / "Gen/p_driver.qbasmg"), merged);
  EXPECT_EQ(ReadFile(t / "Mod/p_driver.qbas"), merged);
  EXPECT_EQ(saved, (std::vector<std::string>{t / "Gen/p_driver.qbasmg"}));
  // Unchanged user copy: nothing written, no hook.
  TTempFolder u;
  WriteFile(u / "Old/p_driver.qbas", Crlf(O));
  WriteFile(u / "Mod/p_driver.qbas", Crlf(O));
  WriteFile(u / "Gen/p_driver.qbas", Crlf({"program p_driver", "  x = 3", "end."}));
  userChanged = false;
  EXPECT_TRUE(engine.MergeFiles(u / "Old/p_driver.qbas", u / "Mod/p_driver.qbas", u / "Gen/p_driver.qbas", userChanged,
                                false));
  EXPECT_FALSE(userChanged);
  EXPECT_FALSE(std::filesystem::exists(u / "Gen/p_driver.qbasmg"));
  EXPECT_EQ(saved.size(), 1u);
}

}  // namespace test_merge
