/*
 * Converts a watched variable's 64-bit value to the text of an edit field and reads typed text
 * back into a value. Writing and reading switch on the same representation codes, so a change to
 * the shape of one text has to be matched in the reader. Reading first sorts out texts that keep
 * the old value, then parses by representation, then lets WatchValueFits or WatchFloatFits judge
 * the range and fill in the error. Nothing is kept between calls: the caller holds the value and
 * the text it was shown.
 */
#include "ide/debugger-tools/core/watch_edit.h"

#include <algorithm>
#include <cstdio>

#include "ide/debugger-tools/core/watch_numbers.h"
#include "platform/text.h"

namespace qb::ide {

namespace {

// An entry without a symbol counts as size 0, which selects the 32-bit layouts below and gives an
// empty signed decimal.
int32_t SizeOf(const TWatchClass& e) { return e.Symbol ? e.Symbol->Size : 0; }

// Groups are counted from the left, so they line up with the digit weights only because the
// callers pass padded texts of 16, 32 or 64 digits.
std::string Groups(const std::string& digits) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && i % 4 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

// Bytes above the variable's size are masked off before the sign bit is tested. For size 1, 0xFF
// has bit 7 set and (~v + 1) & 0xFF is 1, giving "-1"; 0x80 gives "-128". Sizes other than 1, 2, 4
// and 8 give an empty text.
std::string SignedDecimal(int32_t size, uint64_t v) {
  if (size == 1 || size == 2 || size == 4) {
    const int bits = 8 * size;
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    v &= mask;
    if ((v >> (bits - 1)) & 1) return "-" + std::to_string((~v + 1) & mask);
    return std::to_string(v);
  }
  if (size == 8) return std::to_string(static_cast<int64_t>(v));
  return {};
}

}  // namespace

std::string EditWatchText(const TWatchClass& entry, int32_t representation, int64_t value, bool signedBox) {
  if (TWatchTree::IsStructured(entry)) return "{...}";
  const int32_t size = SizeOf(entry);
  const uint64_t v = static_cast<uint64_t>(value);
  char buf[80];
  switch (representation) {
    case wfDecimal:
      if (signedBox) return SignedDecimal(size, v);
      // From 2^63 up the signed conversion below would print a minus sign, so eight unsigned bytes
      // need their own conversion.
      if (size == 8 && !entry.Signed) return UInt64ToStr(v);
      return std::to_string(value);
    case wfHex:
      if (size == 8) {
        std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(v));
        return Groups(buf);
      }
      // Smaller sizes all show 32 bits as two halves: 0x12345 gives "0001 2345".
      std::snprintf(buf, sizeof buf, "%04X %04X", static_cast<unsigned>((v >> 16) & 0xFFFF),
                    static_cast<unsigned>(v & 0xFFFF));
      return buf;
    case wfBinary: {
      const int digits = size == 8 ? 64 : 32;
      std::string bits;
      for (int b = digits - 1; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
      return Groups(bits);
    }
    case wfFloat:
      return FloatText(BytesToFloat(size, v));
    case wfChar:
      return std::string(1, static_cast<char>(v & 0xFF));
    default:
      return {};
  }
}

int32_t EditWatchMaxLength(const TWatchClass& entry) {
  // TextCapacity is 0 for an array of one char, so the lower bound keeps the limit at 1 or more.
  if (TWatchTree::IsText(entry)) return static_cast<int32_t>(std::clamp<int64_t>(TWatchTree::TextCapacity(entry), 1, 32767));
  // 64 binary digits and the 15 spaces between their groups make 79; 32 digits and 7 spaces make
  // 39.
  return SizeOf(entry) == 8 ? 79 : 39;
}

bool ReadEditWatchText(const TWatchClass& entry, int32_t representation, const std::string& text,
                       const std::string& shownText, bool displaySigned, int64_t& value, TWatchError& error) {
  if (TWatchTree::IsStructured(entry)) return true;
  // A text the user left as shown keeps the value (the shown text of a
  // float or a wide value need not carry every bit).
  if (text == shownText) return true;
  // FloatText can show these words but TryStrToFloat does not read them, so they keep the value
  // instead of failing as a format error.
  if (platform::SameText(text, "nan") || platform::SameText(text, "inf") || platform::SameText(text, "-inf"))
    return true;
  // Taking out the spaces undoes the grouping done by Groups. For a character the text stays
  // whole, because a space is a value there.
  std::string t = text;
  if (representation != wfChar) {
    t.clear();
    for (char c : text)
      if (c != ' ') t += c;
  }
  const int32_t size = SizeOf(entry);
  // The value read must fit the variable's type (or the sign shown); the
  // range check names the type's range and leaves the value as it was.
  auto fits = [&](int64_t read, bool decimal) {
    const bool ok = WatchValueFits(entry, text, decimal, displaySigned, read, error);
    // A refusal sets the result to -1, which is also a valid value, so the caller has to go by the
    // returned bool.
    value = ok ? read : -1;
    return ok;
  };
  switch (representation) {
    case wfDecimal: {
      bool ok;
      int64_t read = 0;
      uint64_t v = 0;
      // Eight bytes take numbers past the signed range unless both the
      // type and the display are signed.
      if (size == 8 && !(displaySigned && entry.Symbol && WatchTypeSigned(*entry.Symbol)) && TryStrToUInt64(t, v)) {
        ok = true;
        read = static_cast<int64_t>(v);
      } else {
        ok = TryStrToInt64(t, read);
      }
      if (ok) {
        // The decimal readers also take prefixed hexadecimal, which is checked as a bit pattern
        // and not as a signed number. For a signed one-byte variable shown signed, "0xFF" fits
        // while "255" is refused.
        const bool hexText =
            !t.empty() && (t[0] == '$' || (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')));
        return fits(read, !hexText);
      }
      error = {"Invalid number format", "Invalid decimal number supplied", text + " is not a valid decimal number"};
      break;
    }
    case wfHex: {
      // Any prefix is stripped and one "$" put back, so "1F", "$1F" and "0x1F" all read as 31, and
      // a prefix alone is a format error.
      std::string digits = t;
      if (!digits.empty() && digits[0] == '$')
        digits.erase(0, 1);
      else if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.erase(0, 2);
      uint64_t v = 0;
      if (!digits.empty() && TryStrToUInt64("$" + digits, v)) return fits(static_cast<int64_t>(v), false);
      error = {"Invalid number format", "Invalid hexadecimal number supplied",
               text + " is not a valid hexadecimal number. Use \"0x\" or \"$\" as hexadecimal prefix"};
      break;
    }
    case wfBinary: {
      std::string digits = t;
      if (!digits.empty() && digits[0] == '%') digits.erase(0, 1);
      try {
        const int64_t read = BinStrToInt64(digits);
        // The length is tested separately because BinStrToInt64 shifts surplus leading digits out
        // without raising an error.
        if (digits.size() <= 64) return fits(read, false);
      } catch (const EInvalidBinaryNumber&) {
      }
      error = {"Invalid number format", "Invalid binary number supplied",
               text + " is not a valid binary number. Use \"%\" as binary prefix"};
      break;
    }
    case wfFloat: {
      double d = 0;
      const bool read = TryStrToFloat(t, d);
      // A text shaped like a number that still could not be read is too large for a double, so it
      // goes on to the range error and not to the format error.
      if (read || LooksLikeDecimalNumber(t, true)) {
        // A number beyond a single (or a double) is out of range, and its
        // bytes must fit the variable.
        if (!WatchFloatFits(entry, text, d, read, error)) {
          value = -1;
          return false;
        }
        // The bit pattern is checked against the variable's width: 1.0 in a two-byte variable
        // becomes 0x3F800000, which is above 0xFFFF and is refused.
        return fits(static_cast<int64_t>(FloatToBytes(size, d)), false);
      }
      error = {"Invalid number format", "Invalid floating point number supplied",
               text + " is not a valid floating point number"};
      break;
    }
    case wfChar:
      // The cast to uint8_t stops sign extension: a char of 0xE9 has to arrive as 233, since a
      // negative number would fail the range check.
      return fits(text.empty() ? 0 : static_cast<uint8_t>(text[0]), false);
    default:
      return true;
  }
  value = -1;
  return false;
}

}  // namespace qb::ide
