/*
 * Computes the shape of each segment, the set of segments for a value, and the byte and texts for
 * that set. ValuePattern yields a set in the enum's bit order, SegmentDataByte reorders it for the
 * data lines, and SegmentValueTexts prints the result. The functions keep no state, so they can be
 * called in any order.
 */
#include "ide/debugger-tools/core/seven_segment.h"

#include <cmath>
#include <cstdio>

namespace qb::ide::tools {

// Corners are laid out in grid units and scaled at the end. With a 40 x 76 control and a thickness
// of 2, the top segment's corner (18 - 2, 1 + 2) = (16, 3) becomes pixel (32, 6).
std::vector<std::pair<int, int>> SegmentPolygon(TdsDisplaySegment segment, int width, int height, int segmentWidth) {
  const long double w = segmentWidth, h = w / 2;
  std::vector<std::pair<long double, long double>> units;
  switch (segment) {
    case tsTop: units = {{2, 1}, {18, 1}, {18 - w, 1 + w}, {2 + w, 1 + w}}; break;
    case tsUpperLeft: units = {{1, 2}, {1, 18}, {1 + w, 18 - w}, {1 + w, 2 + w}}; break;
    case tsUpperRight: units = {{19, 2}, {19, 18}, {19 - w, 18 - w}, {19 - w, 2 + w}}; break;
    // This bar lies around the line y = 19, half the thickness to each side, and so has six
    // corners instead of four.
    case tsMiddle:
      units = {{2, 19}, {2 + h, 19 - h}, {18 - h, 19 - h}, {18, 19}, {18 - h, 19 + h}, {2 + h, 19 + h}};
      break;
    case tsLowerLeft: units = {{1, 20}, {1, 36}, {1 + w, 36 - w}, {1 + w, 20 + w}}; break;
    case tsLowerRight: units = {{19, 20}, {19, 36}, {19 - w, 36 - w}, {19 - w, 20 + w}}; break;
    case tsBottom: units = {{2, 37}, {18, 37}, {18 - w, 37 - w}, {2 + w, 37 - w}}; break;
    // The point has no polygon; the result is empty.
    case tsDot: break;
  }
  std::vector<std::pair<int, int>> points;
  // nearbyint rounds in the default mode: to nearest, ties to even.
  for (auto [x, y] : units)
    points.emplace_back(int(std::nearbyint(x * width / 20)), int(std::nearbyint(y * height / 38)));
  return points;
}

// Takes both the plain number and the ASCII code: 7 and 55 ('7') give the same pattern.
// Look-alikes share one, such as 0 and 'O' (79). Unlisted values give the empty set, a blank
// digit.
TdsDisplaySegments ValuePattern(int32_t value) {
  constexpr TdsDisplaySegments a = SegmentBit(tsTop), b = SegmentBit(tsUpperRight), c = SegmentBit(tsLowerRight),
                               d = SegmentBit(tsBottom), e = SegmentBit(tsLowerLeft), f = SegmentBit(tsUpperLeft),
                               g = SegmentBit(tsMiddle);
  switch (value) {
    case 0: case 48: case 79: return a | b | c | d | e | f;
    case 1: case 49: case 73: return b | c;
    case 2: case 50: case 90: return a | b | d | e | g;
    case 3: case 51: return a | b | c | d | g;
    case 4: case 52: case 89: return b | c | f | g;
    case 5: case 53: case 83: return a | c | d | f | g;
    case 6: case 54: case 71: return a | c | d | e | f | g;
    case 7: case 55: return a | b | c;
    case 8: case 56: case 66: return a | b | c | d | e | f | g;
    case 9: case 57: return a | b | c | d | f | g;
    case 65: return a | b | c | e | f | g;
    case 67: return a | d | e | f;
    case 69: return a | d | e | f | g;
    case 70: return a | e | f | g;
    case 72: return b | c | e | f | g;
    case 74: return b | c | d | e;
    case 76: return d | e | f;
    case 80: return a | b | e | f | g;
    case 85: case 86: return b | c | d | e | f;
    default: return 0;
  }
}

uint8_t SegmentDataByte(TdsDisplaySegments segments, bool point) {
  // The enum's order is not the a to g order, hence this table. The pattern of 7 is 1 + 4 + 32 =
  // 37 as a set but 1 + 2 + 4 = 7 as a data byte, or 0x87 with the point. A tsDot bit in the set
  // is ignored.
  static constexpr TdsDisplaySegment order[7] = {tsTop,       tsUpperRight, tsLowerRight, tsBottom,
                                                 tsLowerLeft, tsUpperLeft,  tsMiddle};
  uint8_t byte = point ? 0x80 : 0;
  for (int bit = 0; bit < 7; ++bit)
    if (segments & SegmentBit(order[bit])) byte |= uint8_t(1u << bit);
  return byte;
}

// The anode value is the cathode value with all eight bits flipped: 0x07 pairs with 0xF8, or 7
// with 248.
std::pair<std::string, std::string> SegmentValueTexts(uint8_t dataByte, bool hex) {
  const unsigned cathode = dataByte, anode = dataByte ^ 0xFFu;
  if (!hex) return {std::to_string(cathode), std::to_string(anode)};
  char c[8], a[8];
  std::snprintf(c, sizeof c, "0x%02X", cathode);
  std::snprintf(a, sizeof a, "0x%02X", anode);
  return {c, a};
}

}  // namespace qb::ide::tools
