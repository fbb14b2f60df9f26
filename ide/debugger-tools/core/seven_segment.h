// A seven-segment digit's geometry and codes: the segment polygons scaled to
// a control's size, the patterns of the values a digit shows, and the data
// byte of a lit pattern with its common-cathode and common-anode texts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qb::ide::tools {

// The segments, as bits of a set held in one byte.
enum TdsDisplaySegment : uint8_t {
  tsTop = 0,
  tsUpperLeft,
  tsUpperRight,
  tsMiddle,
  tsLowerLeft,
  tsLowerRight,
  tsBottom,
  tsDot,
};
using TdsDisplaySegments = uint8_t;
constexpr TdsDisplaySegments SegmentBit(TdsDisplaySegment s) { return TdsDisplaySegments(1u << s); }

// The polygon of a segment (tsTop .. tsBottom) on a `width` x `height`
// control: a grid of 20 by 38 units, `segmentWidth` units thick; each point
// rounded to the nearest pixel, halves to even.
std::vector<std::pair<int, int>> SegmentPolygon(TdsDisplaySegment segment, int width, int height, int segmentWidth);

// The segments a value shows (digits, their characters and a few letters);
// none for any other value.
TdsDisplaySegments ValuePattern(int32_t value);

// The byte on the data lines: bit 0 a (top), 1 b (upper right), 2 c (lower
// right), 3 d (bottom), 4 e (lower left), 5 f (upper left), 6 g (middle),
// 7 the decimal point.
uint8_t SegmentDataByte(TdsDisplaySegments segments, bool point);
// The common-cathode and common-anode values, in decimal or as "0xHH".
std::pair<std::string, std::string> SegmentValueTexts(uint8_t dataByte, bool hex);

}  // namespace qb::ide::tools
