/*
 * Converts number texts to and from raw 64-bit patterns, so that unsigned, signed and floating
 * values can travel in the same integer type. A failed Try function here leaves its output as it
 * was, while StrToUInt64 and BinStrToInt64 throw. Sizes select between the single and the double
 * layout, but the range of a variable's type is left for the callers to check.
 */
#include "ide/debugger-tools/core/watch_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace qb::ide {

using platform::HexDigit;

bool TryStrToUInt64(const std::string& text, uint64_t& value) {
  size_t i = 0;
  if (text.empty()) return false;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == '-') return false;
  if (i < text.size() && text[i] == '+') ++i;
  uint64_t v = 0;
  if (i < text.size() && (text[i] == '$' || (text[i] == '0' && i + 1 < text.size() &&
                                             (text[i + 1] == 'x' || text[i + 1] == 'X')))) {
    i += text[i] == '$' ? 1 : 2;
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i) {
      const int d = HexDigit(text[i]);
      // The top four bits must be free before the shift, or a digit would be lost. Leading zeros
      // do not count, so "$" with 17 digits still passes if the first is 0.
      if (d < 0 || (v >> 60) != 0) return false;
      v = v * 16 + static_cast<uint64_t>(d);
    }
  } else {
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c < '0' || c > '9') return false;
      // 18446744073709551615 is the last number to pass; with a final 6 the multiplication still
      // fits and the addition overflows.
      if (__builtin_mul_overflow(v, uint64_t{10}, &v) ||
          __builtin_add_overflow(v, static_cast<uint64_t>(c - '0'), &v))
        return false;
    }
  }
  value = v;
  return true;
}

uint64_t StrToUInt64(const std::string& text) {
  uint64_t v = 0;
  if (!TryStrToUInt64(text, v)) throw EConvertError("'" + text + "' is not a valid UInt64 value");
  return v;
}

std::string UInt64ToStr(uint64_t value) {
  // Two rows of 20 decimal digits, lowest first: the sum and the power of
  // two of the bit at hand.
  uint8_t sum[20] = {}, power[20] = {};
  power[0] = 1;
  auto add = [](uint8_t* to, const uint8_t* from) {
    int carry = 0;
    for (int d = 0; d < 20; ++d) {
      int s = to[d] + from[d] + carry;
      carry = s > 9;
      to[d] = static_cast<uint8_t>(carry ? s - 10 : s);
    }
  };
  // power holds 2^bit in decimal and is doubled by adding a copy of itself. For 5, bits 0 and 2
  // add 1 and 4. The last doubling gives 2^64, which still has 20 digits.
  for (int bit = 0; bit < 64; ++bit) {
    if ((value >> bit) & 1) add(sum, power);
    uint8_t copy[20];
    std::memcpy(copy, power, sizeof copy);
    add(power, copy);
  }
  std::string text;
  // The search stops at digit 0, so zero still yields one digit.
  int top = 19;
  while (top > 0 && sum[top] == 0) --top;
  for (int d = top; d >= 0; --d) text += static_cast<char>('0' + sum[d]);
  return text;
}

// An empty text gives 0. Beyond 64 digits the earliest ones are shifted out unnoticed, so callers
// have to test the length themselves.
int64_t BinStrToInt64(const std::string& text) {
  uint64_t v = 0;
  for (char c : text) {
    if (c != '0' && c != '1') throw EInvalidBinaryNumber("Not a valid binary number: 0b" + text);
    v = (v << 1) | static_cast<uint64_t>(c - '0');
  }
  return static_cast<int64_t>(v);
}

uint64_t FloatToBytes(int32_t size, double value) {
  if (size <= 4) {
    // The number must already have passed FitsSingle, because converting a double beyond the range
    // of float is undefined.
    const float f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
  }
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double BytesToFloat(int32_t size, uint64_t value) {
  if (size <= 4) {
    const uint32_t bits = static_cast<uint32_t>(value);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // The mask is built only below 8 bytes, where the shift is at most 56; shifting by 64 would be
  // undefined.
  if (size < 8) value &= (uint64_t{1} << (8 * size)) - 1;
  double d;
  std::memcpy(&d, &value, sizeof d);
  return d;
}

std::string FloatText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6E", value);
  std::string text = buf;
  const size_t e = text.find('E');
  if (e == std::string::npos || e + 2 > text.size()) return text;
  // The C library writes at least two exponent digits, so "1.500000E+00" is padded to
  // "1.500000E+000". The offset of 2 skips the "E" and the sign.
  std::string digits = text.substr(e + 2);
  while (digits.size() < 3) digits.insert(0, "0");
  return text.substr(0, e + 2) + digits;
}


bool FitsSingle(double value) {
  return !std::isfinite(value) || std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max());
}

}  // namespace qb::ide
