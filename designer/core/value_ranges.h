// The ranges of the numbers a design holds as the generated program keeps
// them: positions and sizes of widgets in the records' bytes, words or
// integers, and the display size the display start-up takes. The inspector
// shows stored numbers by the same rounding, the code generation refuses a
// value that does not fit and names it, and a designer file's reader can ask
// the same questions of what it read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qb::designer {

// The number types of the generated records that designer values go into.
enum class TValueType { Byte, Word, Integer };

struct TValueRange {
  int64_t Min = 0, Max = 0;
};
TValueRange RangeOf(TValueType type);
// "byte", "word", "integer".
const char* ValueTypeName(TValueType type);

// The type the generated records keep positions and sizes in on a display
// of that size: bytes when both sides are below 256, else words.
TValueType CoordinateType(int64_t displayWidth, int64_t displayHeight);

// A stored number as the generated code writes it: rounded to the nearest
// integer, halves to the even neighbour; none when it is not a finite
// number that 64 bits hold.
std::optional<int64_t> RoundedValue(double value);
// The text the inspector shows for a stored number: the rounded integer;
// for a number RoundedValue cannot round, the number itself ("1E30").
std::string StoredNumberText(double value);

// Empty when the value fits the type; else why not, naming the value and
// the type's range ("99999999 is outside 0 to 65535, the range of a word").
std::string ValueFitProblem(double value, TValueType type);
// Empty when a display of that size can be started (each side from 1 to
// 65535: the display start-up takes words); else why not.
std::string DisplaySizeProblem(int64_t width, int64_t height);

}  // namespace qb::designer
