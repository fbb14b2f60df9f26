/*
 * Turns text into integers and doubles and back, reporting text that does not convert by a false
 * result or the caller's fallback. Both integer widths share one path: the digits are gathered as
 * an unsigned magnitude, which is then range-checked and given its sign. Floating text has its
 * shape checked first and its value taken by from_chars afterwards. The functions keep no state
 * between calls, and a failed parse leaves the caller's variable untouched.
 */
#include "platform/numparse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace qb::platform {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

namespace {

// Parses into a magnitude of up to `bits` bits; decimal magnitudes are
// checked against the signed range by the caller.
bool ParseInteger(std::string_view text, int bits, bool& negative, bool& hex, uint64_t& magnitude) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A sign or prefix with no digit after it, such as "-", "$" or "0x", ends here, as does an empty
  // text.
  if (i >= text.size()) return false;
  // Shifting a 64-bit value by 64 is undefined, so the full width gets its limit directly.
  const uint64_t limit = bits == 64 ? UINT64_MAX : ((uint64_t{1} << bits) - 1);
  magnitude = 0;
  for (; i < text.size(); ++i) {
    if (hex) {
      const int d = HexDigit(text[i]);
      if (d < 0) return false;
      // Another digit would push set bits past the width. For 32 bits the bound is 0x0FFFFFFF, so
      // leading zeros cost nothing however many there are.
      if (magnitude > (limit >> 4)) return false;
      magnitude = (magnitude << 4) | static_cast<uint64_t>(d);
    } else {
      if (text[i] < '0' || text[i] > '9') return false;
      const uint64_t d = static_cast<uint64_t>(text[i] - '0');
      // The test is turned round so that it cannot overflow itself: for 32 bits, 429496729 may
      // still take a 5 (4294967295) but not a 6.
      if (magnitude > (limit - d) / 10) return false;
      magnitude = magnitude * 10 + d;
    }
  }
  return true;
}

template <class T>
bool TryParse(std::string_view text, T& value) {
  constexpr int bits = sizeof(T) * 8;
  using U = std::make_unsigned_t<T>;
  bool negative = false;
  bool hex = false;
  uint64_t magnitude = 0;
  if (!ParseInteger(text, bits, negative, hex, magnitude)) return false;
  if (!hex) {
    const uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<T>::max());
    // The negative side reaches one further: "-2147483648" fits 32 bits, "2147483648" does not.
    if (magnitude > maxPositive + (negative ? 1 : 0)) return false;
  }
  U bitsValue = static_cast<U>(magnitude);
  // Negating in the unsigned type wraps instead of overflowing, so the magnitude 2147483648
  // becomes the lowest 32-bit value. A sign before hexadecimal digits works too: "-$1" gives -1.
  if (negative) bitsValue = static_cast<U>(U{0} - bitsValue);
  value = static_cast<T>(bitsValue);
  return true;
}

}  // namespace

bool TryStrToInt(std::string_view text, int32_t& value) { return TryParse(text, value); }
bool TryStrToInt64(std::string_view text, int64_t& value) { return TryParse(text, value); }

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
  int32_t v = 0;
  return TryStrToInt(text, v) ? v : fallback;
}

int64_t StrToInt64Def(std::string_view text, int64_t fallback) {
  int64_t v = 0;
  return TryStrToInt64(text, v) ? v : fallback;
}

bool TryStrToFloat(std::string_view text, double& value) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  std::string_view t = text.substr(b, e - b);
  if (t.empty()) return false;
  // Check the shape ourselves: from_chars would also take "inf", "nan" and
  // hexadecimal floats, which are not numbers here.
  size_t i = 0;
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') {
    negative = t[i] == '-';
    ++i;
  }
  const size_t bodyStart = i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  // The sign stays behind because from_chars does not accept a leading '+'; it is applied again at
  // the end.
  std::string body(t.substr(bodyStart));
  if (body[0] == '.') body.insert(body.begin(), '0');
  double v = 0;
  const auto res = std::from_chars(body.data(), body.data() + body.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow is an error; underflow gives zero. Tell them apart by the
    // decimal exponent of the first significant digit.
    long exp10 = 0;
    size_t k = 0;
    bool seenPoint = false;
    bool significant = false;
    for (; k < body.size() && body[k] != 'e' && body[k] != 'E'; ++k) {
      if (body[k] == '.') {
        seenPoint = true;
      } else if (!significant) {
        if (body[k] != '0') {
          significant = true;
          // exp10 is the power of ten when the number is written as 0.d..., d being its first
          // significant digit: "123" ends at 3, "0.001" at -2.
          if (!seenPoint) exp10 = 1;
        } else if (seenPoint) {
          --exp10;
        }
      } else if (!seenPoint) {
        ++exp10;
      }
    }
    if (k < body.size()) {
      // The written exponent may exceed any integer type; saturate it.
      const char* first = body.data() + k + 1 + (body[k + 1] == '+' ? 1 : 0);
      const char* last = body.data() + body.size();
      constexpr long kExpCap = 1L << 30;
      long e10 = 0;
      // The digits are known to be valid, so a failure here means an exponent too large for long;
      // its sign then picks the cap.
      if (std::from_chars(first, last, e10).ec != std::errc()) e10 = *first == '-' ? -kExpCap : kExpCap;
      exp10 += std::clamp(e10, -kExpCap, kExpCap);
    }
    // Only values far from 1 get here, so the sign decides: "1e400" gives 401 and is refused,
    // "1e-400" gives -399 and becomes zero.
    if (exp10 > 0) return false;
    v = 0;
  } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
    return false;
  }
  value = negative ? -v : v;
  return true;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

namespace {
std::string HexOf(uint64_t v, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The body runs once even for zero, which gives "0" rather than an empty text.
  do {
    out.insert(out.begin(), kDigits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  while (static_cast<int>(out.size()) < digits) out.insert(out.begin(), '0');
  return out;
}
}  // namespace

std::string IntToHex(int32_t value, int digits) {
  // Going through uint32_t keeps -1 at "FFFFFFFF"; widening it directly would extend the sign to
  // sixteen digits.
  return HexOf(static_cast<uint32_t>(value), digits);
}

std::string IntToHex(int64_t value, int digits) {
  return HexOf(static_cast<uint64_t>(value), digits);
}

std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  const size_t e = s.find('e');
  if (e == std::string::npos) return s;
  // "1.5E+20" -> "1.5E20", "1E-05" -> "1E-5".
  std::string mantissa = s.substr(0, e);
  std::string exponent = s.substr(e + 1);
  bool negative = false;
  size_t k = 0;
  if (k < exponent.size() && (exponent[k] == '+' || exponent[k] == '-')) {
    negative = exponent[k] == '-';
    ++k;
  }
  while (k + 1 < exponent.size() && exponent[k] == '0') ++k;
  // The loop above leaves the last digit in place, so an exponent never ends up empty.
  return mantissa + "E" + (negative ? "-" : "") + exponent.substr(k);
}

std::string FloatToStrFixed(double value, int decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  // The largest double has 309 digits before the point; with a sign, the point and 18 decimals
  // that makes 329 characters, so the clamp on decimals keeps the result within the buffer.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

}  // namespace qb::platform
