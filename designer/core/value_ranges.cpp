/*
 * Answers whether a number fits the type it is to be stored in. RoundedValue is the common base:
 * both the displayed text and the fit check use it, so the number shown in a message is the one
 * that was compared. The check functions report a problem as text and success as an empty string.
 */
#include "designer/core/value_ranges.h"

#include <cmath>

#include "platform/numparse.h"

namespace qb::designer {

TValueRange RangeOf(TValueType type) {
  switch (type) {
    case TValueType::Byte: return {0, 255};
    case TValueType::Word: return {0, 65535};
    case TValueType::Integer: return {-32768, 32767};
  }
  return {};
}

const char* ValueTypeName(TValueType type) {
  switch (type) {
    case TValueType::Byte: return "byte";
    case TValueType::Word: return "word";
    case TValueType::Integer: return "integer";
  }
  return "";
}

// Both sides must be below 256: 255 x 255 gives Byte, 256 x 100 gives Word.
TValueType CoordinateType(int64_t displayWidth, int64_t displayHeight) {
  return displayWidth < 256 && displayHeight < 256 ? TValueType::Byte : TValueType::Word;
}

std::optional<int64_t> RoundedValue(double value) {
  // 2^63 is the first double beyond int64_t; every double below it in size
  // converts exactly once rounded.
  constexpr double kLimit = 9223372036854775808.0;
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = std::nearbyint(value);
  // The limits differ because -2^63 itself fits int64_t while 2^63 does not.
  if (rounded >= kLimit || rounded < -kLimit) return std::nullopt;
  return static_cast<int64_t>(rounded);
}

std::string StoredNumberText(double value) {
  if (const auto rounded = RoundedValue(value)) return std::to_string(*rounded);
  return platform::FloatToStr(value);
}

// The check runs on the rounded value: for a byte 255.4 fits as 255, but 255.5 becomes 256 and is
// refused.
std::string ValueFitProblem(double value, TValueType type) {
  const TValueRange range = RangeOf(type);
  const auto rounded = RoundedValue(value);
  if (rounded && *rounded >= range.Min && *rounded <= range.Max) return {};
  return StoredNumberText(value) + " is outside " + std::to_string(range.Min) + " to " + std::to_string(range.Max) +
         ", the range of " + (type == TValueType::Integer ? "an " : "a ") + ValueTypeName(type);
}

std::string DisplaySizeProblem(int64_t width, int64_t height) {
  if (width >= 1 && width <= 65535 && height >= 1 && height <= 65535) return {};
  return "a display of " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels cannot be started: each side must be from 1 to 65535";
}

}  // namespace qb::designer
