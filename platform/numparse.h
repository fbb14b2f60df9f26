// Number parsing and formatting, always with '.' as the decimal separator.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qb::platform {

// A value that does not convert: a text that is no number of the kind
// asked for, or an object that cannot be assigned to another.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value of a hexadecimal digit (0-9, A-F, a-f), -1 for another character.
int HexDigit(char c);

// Integer text as StrToInt takes it: leading blanks, an optional sign, then
// decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X".
// Nothing may follow the digits. Decimal text must fit the target type;
// hexadecimal text may use every bit of it (so "$FFFFFFFF" is -1 as a
// 32-bit value).
bool TryStrToInt(std::string_view text, int32_t& value);
bool TryStrToInt64(std::string_view text, int64_t& value);
int32_t StrToIntDef(std::string_view text, int32_t fallback);
int64_t StrToInt64Def(std::string_view text, int64_t fallback);

// Floating text: optional blanks around, an optional sign, digits with an
// optional '.' fraction, an optional exponent (E or e, optional sign).
bool TryStrToFloat(std::string_view text, double& value);

// Decimal text of an integer.
std::string IntToStr(int64_t value);
// Upper-case hexadecimal text, at least digits long (zero-padded). A
// negative 32-bit value is written as its 32-bit two's complement, a
// negative 64-bit value as its 64-bit one.
std::string IntToHex(int32_t value, int digits);
std::string IntToHex(int64_t value, int digits);

// Shortest general form with 15 significant digits, as FloatToStr writes
// it: "1.5", "0.0001", "1E-5", "1.5E20", "-INF", "NAN".
std::string FloatToStr(double value);
// Fixed form with the given number of decimals (0..18).
std::string FloatToStrFixed(double value, int decimals);

}  // namespace qb::platform
