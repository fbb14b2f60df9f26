// Number texts of the watch window and the Edit Value dialog: unsigned
// 64-bit decimal and hexadecimal text, binary digit text, the bytes of
// IEEE 754 singles and doubles, and the debugger's float text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/numparse.h"

namespace qb::ide {

// A text that is no number of the kind asked for.
using platform::EConvertError;
class EInvalidBinaryNumber : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decimal, or hexadecimal after "$", "0x" or "0X"; leading blanks and one
// "+" are skipped. Raises EConvertError ("'<text>' is not a valid UInt64
// value") for a minus sign, an empty text, a prefix alone, a character that
// is no digit (trailing blanks too) and values beyond 64 bits.
uint64_t StrToUInt64(const std::string& text);
bool TryStrToUInt64(const std::string& text, uint64_t& value);
// Decimal digits without leading zeros; "0" for 0.
std::string UInt64ToStr(uint64_t value);
// Binary digits, the last one bit 0; anything but "0" and "1" raises
// EInvalidBinaryNumber ("Not a valid binary number: 0b<text>").
int64_t BinStrToInt64(const std::string& text);
// Up to 4 bytes: the single's bit pattern in the low 32 bits; larger sizes:
// the double's bit pattern.
uint64_t FloatToBytes(int32_t size, double value);
// Up to 4 bytes: the low 4 bytes as a single; 5 to 8 (and more): the low
// size bytes as a double, the missing high bytes 0.
double BytesToFloat(int32_t size, uint64_t value);
// One digit, ".", six digits, "E", the exponent's sign and at least three
// exponent digits (1.5 gives "1.500000E+000"); "NAN", "INF", "-INF".
std::string FloatText(double value);
// The signed 64-bit and the floating text conversions are the platform's:
// decimal or "$"/"0x" hexadecimal text (the bit pattern, at most 16 digits),
// decimal numbers refused outside the signed range; floats with "." and an
// optional exponent, locale-free, no "nan" or "inf".
using platform::TryStrToInt64;
using platform::TryStrToFloat;
// True when the single's range holds the number (or it is no finite number).
bool FitsSingle(double value);

}  // namespace qb::ide
