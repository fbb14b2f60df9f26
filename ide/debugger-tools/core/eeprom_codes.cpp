/*
 * Converts between bytes and the texts that stand for them: control names, row texts, binary and
 * hexadecimal digits, two 32-bit float layouts, and the fields and lines of files. The functions
 * share no changing state and can be called in any order. SymbolCode is the common base of the row
 * functions, and HexByte of those that give hexadecimal digits. Text that does not parse gives a
 * plain character, -1 or an empty result instead of an exception.
 */
#include "ide/debugger-tools/core/eeprom_codes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/numparse.h"
#include "platform/text.h"

namespace qb::ide::tools {

namespace {

// The position in the table is the control code, so the order must not change.
const char* const kNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// NUL is not a separator here; SplitFileLines already ends the text at the first one.
bool IsSeparator(unsigned char c) { return c >= 1 && c <= 32; }

}  // namespace

std::string ControlName(int code) {
  if (code == 127) return "DEL";
  if (code >= 0 && code < 32) return kNames[code];
  return {};
}

int SymbolCode(std::string_view name) {
  if (name.empty() || name.size() > 3) return -1;
  if (platform::AnsiSameText(std::string(name), "DEL")) return 127;
  for (int i = 0; i < 32; ++i)
    if (platform::AnsiSameText(std::string(name), kNames[i])) return i;
  return -1;
}

// No control name is a single letter, so a plain character is not mistaken for one: "A" gives
// 0x41, "CR" gives 0x0D.
uint8_t SymbolByte(std::string_view symbol) {
  if (symbol.empty()) return 0;
  const int code = SymbolCode(symbol);
  return code >= 0 ? static_cast<uint8_t>(code) : static_cast<uint8_t>(symbol[0]);
}

// Reads one symbol per round until the text ends or sixteen are taken. "<CR>A" gives the symbols
// CR and A, the digits 0D41 and length state 2.
TParsedRow ParseRow(std::string_view text) {
  TParsedRow row;
  size_t i = 0;
  int j = 0;
  while (i < text.size() && j < 16) {
    if (text[i] == '<') {
      std::string name;
      bool closed = false;
      size_t k = i + 1;
      for (; k < text.size() && k <= i + 4; ++k) {
        if (text[k] == '>') {
          closed = true;
          break;
        }
        // The fourth place after '<' may hold only the closing bracket, as in "<DEL>".
        if (k == i + 4) break;  // a fourth character: no name
        name += text[k];
      }
      if (closed && SymbolCode(name) >= 0) {
        row.Symbols[static_cast<size_t>(j)] = name;
        i = k + 1;
      } else {
        // Only the bracket is taken as a symbol and reading goes on right behind it, so "<X>"
        // becomes three symbols.
        row.Symbols[static_cast<size_t>(j)] = "<";
        ++i;
      }
    } else {
      row.Symbols[static_cast<size_t>(j)] = std::string(1, text[i]);
      ++i;
    }
    ++j;
  }
  row.LengthState = j < 16 ? 2 : (i < text.size() ? 1 : 0);
  for (const std::string& s : row.Symbols)
    if (!s.empty()) row.ResultHex += HexByte(SymbolByte(s));
  return row;
}

std::string SymbolsToText(const std::array<std::string, 16>& symbols) {
  std::string text;
  for (const std::string& s : symbols) text += SymbolCode(s) >= 0 ? "<" + s + ">" : s;
  return text;
}

std::string BytesToRowText(const uint8_t* bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] < 32 || bytes[i] == 127)
      text += "<" + ControlName(bytes[i]) + ">";
    else
      text += static_cast<char>(bytes[i]);
  }
  return text;
}

std::string BinaryText(uint32_t value, int bits, int group) {
  bits = std::min(std::max(bits, 0), 32);
  std::string text;
  for (int i = bits; i >= 1; --i) {
    text += ((value >> (i - 1)) & 1u) != 0 ? '1' : '0';
    // Groups are counted from the lowest bit, so an uneven one stands in front: 45 in 6 bits with
    // group 4 gives "10 1101".
    if (group > 0 && (i - 1) % group == 0 && i > 1) text += ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string AsciiSymbol(int code) {
  if (code == 32) return "SPC";
  if (code < 32 || code == 127) return ControlName(code);
  return std::string(1, static_cast<char>(code));
}

std::string AsciiCopyText(int code, int form) {
  switch (form) {
    case 0: return AsciiSymbol(code);
    case 1: return std::to_string(code);
    case 2: return "0x" + HexByte(static_cast<uint8_t>(code));
    // Form 3 and every other unlisted value give the binary text.
    default: return BinaryText(static_cast<uint32_t>(code), 8, 4);
  }
}

std::string AsciiHint(int code) {
  return "CHR: " + AsciiSymbol(code) + "\r\nDEC: " + std::to_string(code) + "\r\nHEX: 0x" +
         HexByte(static_cast<uint8_t>(code)) + "\r\nBIN: " + BinaryText(static_cast<uint32_t>(code), 8, 4);
}

uint32_t FloatToMchp(double value) {
  const bool negative = value < 0;
  double v = std::fabs(value);
  bool step = false;
  if (v != 0) {
    // A magnitude above the single range is halved so that the cast stays finite, and the exponent
    // gets one added below. 4e38 is cast as 2e38 with exponent 254 and stored with 255.
    if (v > 3.402823872035e38) {
      v /= 2;
      step = true;
    }
    if (v < 5.8774717541e-39) {
      v /= 2;
      step = true;
    }
  }
  float single = static_cast<float>(negative ? -v : v);
  uint32_t bits = 0;
  std::memcpy(&bits, &single, 4);
  const uint32_t b3 = bits >> 24, b2 = (bits >> 16) & 0xFF, low = bits & 0xFFFF;
  // In a single the exponent straddles the two top bytes; here it is gathered into one, and the
  // sign moves to the top of the next. 1.0 is 3F800000 as a single and becomes 7F000000; -1.0
  // becomes 7F800000.
  uint32_t n3 = ((b3 << 1) & 0xFF) + (b2 >> 7);
  if (step) n3 = (n3 + 1) & 0xFF;
  uint32_t n2 = (b3 & 0x80) | (b2 & 0x7F);
  if (negative) n2 |= 0x80;
  return (n3 << 24) | (n2 << 16) | low;
}

float MchpToFloat(uint32_t word) {
  // The reverse move: bit 23 becomes the sign, the top byte the exponent, and the low 23 bits
  // stay. 7F800000 gives -1.0.
  const uint32_t bits = (((word >> 23) & 1u) << 31) | ((word >> 24) << 23) | (word & 0x7FFFFF);
  float value = 0;
  std::memcpy(&value, &bits, 4);
  return value;
}

std::string FloatText(float value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15G", static_cast<double>(value));
  return buffer;
}

std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsSeparator(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    std::string field;
    // Text behind the closing quote joins the same field, so "a b"c is the one field a bc. An
    // empty pair of quotes gives an empty field, and a missing closing quote lets the field run to
    // the end of the line.
    if (line[i] == '"') {
      ++i;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      while (i < line.size() && !IsSeparator(static_cast<unsigned char>(line[i]))) field += line[i++];
    } else {
      while (i < line.size() && !IsSeparator(static_cast<unsigned char>(line[i]))) field += line[i++];
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

std::vector<std::string> SplitFileLines(std::string_view bytes) {
  const size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    // CR LF counts as one line end; two of them in a row still give an empty line between.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

std::string StrExtract(std::string_view line, int start, bool reverse, int length) {
  // The sum is formed in 64 bits so that a large start and length cannot overflow.
  if (start < 1 || length < 0 || static_cast<int64_t>(line.size()) < int64_t{start} + length - 1) return {};
  std::vector<std::string_view> pairs;
  // Pairs stay whole and only their order can turn: from "0102AABB", start 5, length 4, reversed,
  // comes "BBAA". An odd length drops the last character.
  for (int k = 0; k < length / 2; ++k) pairs.push_back(line.substr(static_cast<size_t>(start - 1 + 2 * k), 2));
  std::string text;
  if (reverse)
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) text += *it;
  else
    for (std::string_view p : pairs) text += p;
  return text;
}

// A sign, a blank or a "0x" prefix fails here, so callers may hand a text that passes to the
// standard number conversions, provided its length fits.
bool IsHexText(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (platform::HexDigit(c) < 0) return false;
  return true;
}

std::string HexByte(uint8_t value) { return platform::IntToHex(int32_t{value}, 2); }

}  // namespace qb::ide::tools
