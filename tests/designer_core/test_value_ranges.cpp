// The ranges of the generated program's numbers that designer values are
// checked against.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "designer/core/value_ranges.h"

namespace qb::designer::test {
namespace test_value_ranges {
namespace {

// Checks by tables of cases how a designer value is rounded, written as text and held against the
// range of a number type or a display side. The parts build on each other: a value is judged after
// rounding, and the message names it in its text form. The tests share no state.
TEST(DesignerValueRanges, RoundingAndTheTextShown) {
  const double inf = std::numeric_limits<double>::infinity();
  // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 9223372036854775808 is 2^63,
  // one past the largest int64_t, so it has no rounded value.
  const struct {
    double Value;
    std::optional<int64_t> Rounded;
    const char* Shown;
  } cases[] = {
      {2.5, 2, "2"},  {3.5, 4, "4"},     {-0.5, 0, "0"},   {99999999, 99999999, "99999999"},
      {1e30, {}, "1E30"}, {-1e30, {}, "-1E30"}, {inf, {}, "INF"}, {std::nan(""), {}, "NAN"},
      {9223372036854775808.0, {}, "9.22337203685478E18"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundedValue(c.Value), c.Rounded) << c.Shown;
    EXPECT_EQ(StoredNumberText(c.Value), c.Shown);
  }
}

TEST(DesignerValueRanges, ValuesAgainstTheirTypeAndTheDisplay) {
  // One type serves both sides: 320 is past 255, so 320 x 240 takes a word although 240 fits a
  // byte.
  EXPECT_EQ(CoordinateType(255, 200), TValueType::Byte);
  EXPECT_EQ(CoordinateType(320, 240), TValueType::Word);
  const struct {
    double Value;
    TValueType Type;
    const char* Problem;  // empty: fits
  } cases[] = {
      {65535, TValueType::Word, ""},
      {65535.4, TValueType::Word, ""},
      {65535.6, TValueType::Word, "65536 is outside 0 to 65535, the range of a word"},
      {99999999, TValueType::Word, "99999999 is outside 0 to 65535, the range of a word"},
      {1e30, TValueType::Word, "1E30 is outside 0 to 65535, the range of a word"},
      {-1, TValueType::Word, "-1 is outside 0 to 65535, the range of a word"},
      {256, TValueType::Byte, "256 is outside 0 to 255, the range of a byte"},
      {-32768, TValueType::Integer, ""},
      {32768, TValueType::Integer, "32768 is outside -32768 to 32767, the range of an integer"},
  };
  // 65535.4 rounds to 65535 and fits; 65535.6 rounds to 65536 and does not.
  for (const auto& c : cases) EXPECT_EQ(ValueFitProblem(c.Value, c.Type), c.Problem) << c.Value;
  EXPECT_EQ(DisplaySizeProblem(800, 480), "");
  EXPECT_EQ(DisplaySizeProblem(99999, 99999),
            "a display of 99999 x 99999 pixels cannot be started: each side must be from 1 to 65535");
  EXPECT_NE(DisplaySizeProblem(0, 240), "");
}

}  // namespace
}  // namespace test_value_ranges
}  // namespace qb::designer::test
