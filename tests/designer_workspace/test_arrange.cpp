// The measures and arrangement rules of the display window as plain
// functions (no window, no diagram).
#include <gtest/gtest.h>

#include "designer/workspace/arrange.h"

namespace qb::workspace {
namespace test_arrange {
namespace {

// These tests check Measure, which reads one edge or size of a record, and Arrange, which changes
// a vector of records in place according to a command text. Arrange returns whether it knows the
// command, not whether anything moved. The helpers here build one record of each kind, and the
// inputs are chosen so that the results are whole numbers that can be compared exactly.
TMeasurable Box(double l, double t, double w, double h) {
  TMeasurable m;
  m.Kind = TMeasureKind::Bounds;
  m.Left = l, m.Top = t, m.Width = w, m.Height = h;
  return m;
}
TMeasurable Line(double x1, double y1, double x2, double y2) {
  TMeasurable m;
  m.Kind = TMeasureKind::Line;
  m.X1 = x1, m.Y1 = y1, m.X2 = x2, m.Y2 = y2;
  return m;
}
// Left and top are the corner of the square around the circle, not its centre: Circle(10, 20, 5)
// has its right edge at 10 + 2 * 5 = 20.
TMeasurable Circle(double l, double t, double r) {
  TMeasurable m;
  m.Kind = TMeasureKind::Circle;
  m.Left = l, m.Top = t, m.Radius = r;
  return m;
}

TEST(Arrange, MeasuresFollowTheKindOfControl) {
  struct TCase {
    TMeasurable item;
    double left, top, width, height, right, bottom;
  } cases[] = {
      {Box(10, 20, 30, 40), 10, 20, 30, 40, 40, 60},
      {Circle(10, 20, 5), 10, 20, 10, 10, 20, 30},
      // A line's width and right edge are its second point's X.
      {Line(10, 10, 30, 40), 10, 10, 30, 40, 30, 40},
      {TMeasurable{}, 0, 0, 0, 0, 0, 0},
  };
  // The line's height and bottom are likewise its second point's Y, so 40 and not 40 - 10 = 30. A
  // record with no kind set measures 0 throughout.
  for (const auto& c : cases) {
    EXPECT_EQ(Measure(c.item, TMeasure::Left), c.left);
    EXPECT_EQ(Measure(c.item, TMeasure::Top), c.top);
    EXPECT_EQ(Measure(c.item, TMeasure::Width), c.width);
    EXPECT_EQ(Measure(c.item, TMeasure::Height), c.height);
    EXPECT_EQ(Measure(c.item, TMeasure::Right), c.right);
    EXPECT_EQ(Measure(c.item, TMeasure::Bottom), c.bottom);
  }
}

TEST(Arrange, AlignRightMovesTheWholeLineToTheButtonsEdge) {
  std::vector<TMeasurable> items = {Line(10, 10, 30, 40), Box(50, 0, 40, 20)};
  ASSERT_TRUE(Arrange(items, "align diagram controls right"));
  // The common edge is the larger of 30 and 50 + 40, so 90. The line shifts by 90 - 30 = 60 at
  // both ends, 10 to 70 and 30 to 90, and keeps its slope because both Y values stay.
  EXPECT_EQ(items[0].X1, 70);
  EXPECT_EQ(items[0].Y1, 10);
  EXPECT_EQ(items[0].X2, 90);
  EXPECT_EQ(items[0].Y2, 40);
  EXPECT_EQ(items[1].Left, 50);
}

// Bottom alignment takes the lowest edge, 30 + 20 = 50, which gives tops 50 - 10 = 40 and 50 - 20
// = 30. Same size takes the largest width and the largest height separately, here from different
// boxes. Spacing leaves 90 - 30 = 60 for three gaps, so the box at 15 goes to 10 + 20 = 30 and the
// one at 40 to 30 + 10 + 20 = 60.
TEST(Arrange, AlignSizeAndStickRules) {
  struct TCase {
    const char* command;
    std::vector<TMeasurable> items;
    std::vector<double> lefts, tops, widths, heights;
  } cases[] = {
      {"align diagram controls left", {Box(30, 0, 10, 10), Box(10, 5, 20, 10)}, {10, 10}, {0, 5}, {10, 20}, {10, 10}},
      {"align diagram controls bottom", {Box(0, 0, 10, 10), Box(0, 30, 10, 20)}, {0, 0}, {40, 30}, {10, 10}, {10, 20}},
      // Middle of 0..50 is 25: each top is 25 - half its height.
      {"align diagram horizontals centers", {Box(0, 0, 10, 10), Box(0, 30, 10, 20)}, {0, 0}, {20, 15}, {10, 10}, {10, 20}},
      {"make diagram controls same size", {Box(0, 0, 10, 30), Box(0, 0, 20, 5)}, {0, 0}, {0, 0}, {20, 20}, {30, 30}},
      // Ordered by Left; each after the first starts at the right of the one before.
      {"stick diagram controls horizontally", {Box(100, 0, 10, 10), Box(0, 0, 30, 10), Box(50, 0, 5, 10)},
       {35, 0, 30}, {0, 0, 0}, {10, 30, 5}, {10, 10, 10}},
      // Free = 100 - 10 = 90, middle widths 10 + 20, N = 4: gap 20.
      {"space diagram controls equivalent horizontal",
       {Box(0, 0, 10, 10), Box(40, 0, 20, 10), Box(100, 0, 10, 10), Box(15, 0, 10, 10)},
       {0, 60, 100, 30}, {0, 0, 0, 0}, {10, 20, 10, 10}, {10, 10, 10, 10}},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(Arrange(c.items, c.command)) << c.command;
    // Expected values stand in input order: Arrange may work by position, but the records must
    // keep their places in the vector.
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(c.items[i].Left, c.lefts[i]) << c.command << " #" << i;
      EXPECT_EQ(c.items[i].Top, c.tops[i]) << c.command << " #" << i;
      EXPECT_EQ(c.items[i].Width, c.widths[i]) << c.command << " #" << i;
      EXPECT_EQ(c.items[i].Height, c.heights[i]) << c.command << " #" << i;
    }
  }
}

// Two controls have none between them to move. In the second set the outer boxes overlap, 40 - 50
// = -10, so there is no gap to share out; vertically every top is 0, with the same outcome. The
// command still counts as known, hence the true.
TEST(Arrange, EqualSpacingOfTwoOrOfOverlappingControlsChangesNothing) {
  const std::vector<std::vector<TMeasurable>> sets = {
      {Box(0, 0, 10, 10), Box(50, 0, 10, 10)},
      {Box(0, 0, 50, 10), Box(40, 0, 50, 10), Box(20, 0, 10, 10)},
  };
  for (const auto& set : sets) {
    for (const char* command : {"space diagram controls equivalent horizontal", "space diagram controls equivalent vertical"}) {
      auto items = set;
      ASSERT_TRUE(Arrange(items, command));
      for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Left, set[i].Left) << command;
        EXPECT_EQ(items[i].Top, set[i].Top) << command;
      }
    }
  }
}

TEST(Arrange, MembersOfASelectedGroupAreMeasuredButNotMoved) {
  TMeasurable member = Box(0, 0, 10, 10);
  member.Movable = false;
  member.InSelectedGroup = true;
  std::vector<TMeasurable> items = {Box(40, 0, 10, 10), member};
  // The box goes from 40 to 0 only because the member's Left takes part in the minimum; measured
  // alone it would stay at 40.
  Arrange(items, "align diagram controls left");
  EXPECT_EQ(items[0].Left, 0);  // the member's Left counted
  EXPECT_EQ(items[1].Left, 0);
  EXPECT_FALSE(Arrange(items, "align diagram controls sideways"));
}

}  // namespace
}  // namespace test_arrange
}  // namespace qb::workspace
