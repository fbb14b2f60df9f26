#include <gtest/gtest.h>

#include <random>

#include "editor_fixture.h"
#include "platform/synhighlighter.h"

namespace qb::ide::editor::testing {
namespace test_line_list {
namespace {

TEST(EditorLineList, UpdateBracketsAndQuietObjects) {
  TSynEditStringList lines;
  std::vector<std::string> log;
  lines.OnChanging = [&] { log.push_back("changing"); };
  lines.OnChange = [&] { log.push_back("changed"); };
  lines.OnInserted = [&](int i, int n) { log.push_back("ins " + std::to_string(i) + " " + std::to_string(n)); };
  lines.OnDeleted = [&](int i, int n) { log.push_back("del " + std::to_string(i) + " " + std::to_string(n)); };
  lines.BeginUpdate();
  lines.BeginUpdate();
  lines.Add("a");
  lines.InsertLines(0, 2);
  lines.EndUpdate();
  lines.DeleteLines(1, 5);  // clipped to the lines there are
  lines.EndUpdate();
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "ins 0 1", "ins 0 2", "del 1 2", "changed"}));
  log.clear();
  TFoldRegion region;
  lines.PutObject(0, &region);
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "changed"}));
  log.clear();
  lines.SetQuietObjects(true);
  lines.PutObject(0, nullptr);
  lines.PutObject(7, &region);  // outside the list: ignored
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(lines.Objects(0), nullptr);
  EXPECT_EQ(lines.Objects(7), nullptr);
  EXPECT_EQ(lines.Get(-1), "");
}

TEST(EditorLineList, StatesAndLongestLine) {
  TSynEditStringList lines;
  lines.SetText("ab\r\n\tx\r\nabcdefghij");
  EXPECT_EQ(lines.LineState(0), TSynLineState::lsNone);
  lines.Put(0, "abc");
  EXPECT_EQ(lines.LineState(0), TSynLineState::lsModified);
  lines.MarkModifiedLinesAsSaved();
  EXPECT_EQ(lines.LineState(0), TSynLineState::lsSaved);
  EXPECT_EQ(lines.LineState(1), TSynLineState::lsNone);
  EXPECT_EQ(lines.LengthOfLongestLine(), 10);
  lines.SetTabWidth(16);
  EXPECT_EQ(lines.ExpandedStringLength(1), 17);
  EXPECT_EQ(lines.LengthOfLongestLine(), 17);
}

// The longest line's length, kept up to date edit by edit, is always what
// a walk over every line gives, whatever puts, inserts and deletes do.
TEST(EditorLineList, LongestLineFollowsEveryEdit) {
  TSynEditStringList lines;
  lines.SetText("abc\r\nabcdef\r\nabcdef\r\n\t");
  std::mt19937 random(164);
  auto walk = [&] {
    int longest = 0;
    for (int i = 0; i < lines.Count(); ++i) longest = std::max(longest, lines.ExpandedStringLength(i));
    return longest;
  };
  for (int step = 0; step < 3000; ++step) {
    const int count = lines.Count();
    const int at = count > 0 ? int(random() % unsigned(count)) : 0;
    const std::string text(random() % 12, random() % 5 == 0 ? '\t' : 'x');
    switch (random() % 5) {
      case 0: lines.Put(at, text); break;
      case 1: lines.Insert(at, text); break;
      case 2: lines.InsertLines(at, int(random() % 3)); break;
      case 3: lines.DeleteLines(at, int(random() % 3) + 1); break;
      default: if (random() % 50 == 0) lines.Clear(); else lines.Delete(at); break;
    }
    // Asked now and then: between the questions the edits alone keep it.
    if (step % 3 == 0 || step % 7 == 0) {
      ASSERT_EQ(lines.LengthOfLongestLine(), walk()) << "step " << step;
    }
  }
}

// Counts unclosed "(" across lines: the range is the open depth.
class DepthHighlighter : public platform::TSynCustomHighlighter {
 public:
  platform::TSynHighlighterAttributes* DefaultAttributes(int) const override { return nullptr; }
  std::string LanguageTitle() const override { return "Depth"; }
  void BeginLine(std::string_view text, int) override {
    text_ = text;
    pos_ = 0;
    ++linesScanned;
  }
  void NextToken() override {
    char c = text_[pos_++];
    if (c == '(') ++depth_;
    if (c == ')' && depth_ > 0) --depth_;
  }
  bool AtLineEnd() const override { return pos_ >= text_.size(); }
  std::string TokenText() const override { return std::string(1, text_[pos_]); }
  int TokenStart() const override { return static_cast<int>(pos_); }
  int TokenKind() const override { return 0; }
  platform::TSynHighlighterAttributes* TokenAttributes() const override { return nullptr; }
  int RangeState() const override { return depth_; }
  void SetRangeState(int value) override { depth_ = value; }
  void ResetRangeState() override { depth_ = 0; }
  int linesScanned = 0;

 private:
  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
};

TEST(EditorLineList, HighlighterRangesFollowEdits) {
  EditorFixture f;
  f.ed.Lines().SetText("a\r\n(b\r\nc\r\n)d\r\ne\r\nf");
  DepthHighlighter h;
  f.ed.SetHighlighter(&h);
  auto ranges = [&] {
    std::vector<int> r;
    for (int i = 0; i < f.ed.Lines().Count(); ++i) r.push_back(f.ed.Lines().Ranges(i));
    return r;
  };
  EXPECT_EQ(ranges(), (std::vector<int>{0, 1, 1, 0, 0, 0}));
  // A change that leaves line 1's end state alone stops the scan there.
  h.linesScanned = 0;
  f.ed.SetCaretXY({3, 1});
  f.ed.SetSelText("x");
  EXPECT_EQ(h.linesScanned, 1);
  // Opening a bracket on line 5 changes every later line.
  f.ed.SetCaretXY({1, 5});
  f.ed.SetSelText("(");
  EXPECT_EQ(ranges(), (std::vector<int>{0, 1, 1, 0, 1, 1}));
  // Inserted lines are scanned, and the line after them again.
  f.ed.SetCaretXY({1, 2});
  f.ed.SetSelText("((\r\n");
  EXPECT_EQ(ranges(), (std::vector<int>{0, 2, 3, 3, 2, 3, 3}));
  f.ed.SetHighlighter(nullptr);
}

}  // namespace
}  // namespace test_line_list
}  // namespace qb::ide::editor::testing
