/*
 * Maps, compares, trims, splits and converts strings whose bytes stand for Windows-1252
 * characters. The Ansi functions take their case mapping from two 256-entry tables that Tables()
 * builds on first use, while the plain variants touch just the ASCII letters. The four comparison
 * functions share CompareMapped and differ in the byte mapping they hand it. Conversion to and
 * from UTF-8 goes byte by byte through Unicode code points, with kHighControls read forwards in
 * one direction and searched in the other.
 */
#include "platform/text.h"

#include <array>

namespace qb::platform {

namespace {

// Code points of the bytes 0x80..0x9F; the other bytes are their own code
// point (Latin-1).
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Both tables start as the identity, so a byte without a case partner maps to itself; the pairs
// are then written over that in both directions.
struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  CaseTables() {
    for (int i = 0; i < 256; ++i) {
      upper[i] = static_cast<unsigned char>(i);
      lower[i] = static_cast<unsigned char>(i);
    }
    auto pair = [this](int up, int low) {
      upper[low] = static_cast<unsigned char>(up);
      lower[up] = static_cast<unsigned char>(low);
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 0x20);
    // Lower case lies 0x20 above upper case here, as in ASCII. 0xD7 is left out because it and
    // 0xF7 are the multiplication and division signs. The loop stops at 0xDE, so 0xDF stays
    // unpaired and 0xFF is free for its partner 0x9F below.
    for (int c = 0xC0; c <= 0xDE; ++c)
      if (c != 0xD7) pair(c, c + 0x20);
    pair(0x8A, 0x9A);  // S caron
    pair(0x8C, 0x9C);  // OE
    pair(0x8E, 0x9E);  // Z caron
    pair(0x9F, 0xFF);  // Y diaeresis
  }
};

// The function-local static is built on the first call, so the mapping also works when called
// while other static objects are still being initialised.
const CaseTables& Tables() {
  static const CaseTables tables;
  return tables;
}

unsigned char AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 0x20 : c; }

// The first differing mapped byte decides, and its difference is the result. When one text is a
// prefix of the other, the shorter sorts first: "ab" against "abc" gives -1. Going through
// unsigned char keeps bytes from 0x80 up above ASCII even where char is signed.
template <class F>
int CompareMapped(std::string_view a, std::string_view b, F map) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int ca = map(static_cast<unsigned char>(a[i]));
    const int cb = map(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The lead byte carries the length mark and the top bits, and the following bytes carry six bits
// apiece. The euro sign 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

unsigned char AnsiUpperChar(unsigned char c) { return Tables().upper[c]; }
unsigned char AnsiLowerChar(unsigned char c) { return Tables().lower[c]; }

std::string AnsiUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(c)));
  return out;
}

std::string AnsiLowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(AnsiLowerChar(static_cast<unsigned char>(c)));
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return out;
}

// Folding to upper case also fixes the order against the signs between the two alphabets: "_"
// (0x5F) sorts after "a", which is compared as 0x41.
int AnsiCompareText(std::string_view a, std::string_view b) {
  return CompareMapped(a, b, [](unsigned char c) { return AnsiUpperChar(c); });
}

bool AnsiSameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

int AnsiCompareStr(std::string_view a, std::string_view b) {
  return CompareMapped(a, b, [](unsigned char c) { return c; });
}

int CompareText(std::string_view a, std::string_view b) {
  return CompareMapped(a, b, AsciiUpper);
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

// The length test comes first so that the cut piece has exactly the prefix's length. An empty
// prefix matches every text.
bool AnsiStartsText(std::string_view prefix, std::string_view text) {
  return text.size() >= prefix.size() && AnsiSameText(prefix, text.substr(0, prefix.size()));
}

// The cast to unsigned char matters: with a signed char, bytes from 0x80 up would be negative and
// accented letters would be trimmed as blanks. The no-break space 0xA0 stays.
std::string TrimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
  return std::string(text.substr(0, n));
}

std::string Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

char32_t Cp1252ToCodePoint(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kHighControls[c - 0x80];
  return c;
}

// Code points 0x80 to 0x9F are not taken directly but looked up in the table, so U+0081 gives 0x81
// while U+0080 has no byte. On false, out is left unchanged.
bool CodePointToCp1252(char32_t cp, unsigned char& out) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    out = static_cast<unsigned char>(cp);
    return true;
  }
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == cp) {
      out = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  // A guess at the growth; the string still grows when many characters need two or three bytes.
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    char32_t cp = 0;
    size_t len = 0;
    // The smallest code point that needs this sequence length; anything below it is an overlong
    // form and is rejected. C0 80 decodes to 0, which is under 0x80.
    char32_t min = 0;
    if (lead < 0x80) {
      cp = lead;
      len = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      len = 2;
      min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      len = 3;
      min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07;
      len = 4;
      min = 0x10000;
    } else {
      out += replacement;  // stray continuation byte or invalid lead byte
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text fails here, before the loop can read past it.
    bool ok = i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      const unsigned char cont = static_cast<unsigned char>(text[i + k]);
      if ((cont & 0xC0) != 0x80) {
        ok = false;
      } else {
        cp = (cp << 6) | (cont & 0x3F);
      }
    }
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // Decoding resumes at the very next byte, so a valid character after a broken lead byte is
      // kept. The leftover continuation bytes are replaced one by one: a lone E2 82 gives two
      // replacement bytes.
      out += replacement;  // malformed: skip the lead byte only
      ++i;
      continue;
    }
    unsigned char b = 0;
    // A well-formed character without a byte in the code page costs one replacement, however many
    // UTF-8 bytes it had.
    out += CodePointToCp1252(cp, b) ? static_cast<char>(b) : replacement;
    i += len;
  }
  return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // CR LF counts as one line end, so "a\r\n\nb" gives "a", an empty line and "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // Pushed unconditionally, so the result has at least one entry, even for an empty text.
  lines.push_back(line);
  return lines;
}

std::string FormatMessageText(std::string_view format,
                              std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(format.size() + 32);
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    // A "%" at the very end of the format has no following character and is copied as it is.
    if (c == '%' && i + 1 < format.size()) {
      char spec = format[i + 1];
      if (spec == 's') {
        if (next != args.end()) {
          // The argument goes straight to the output and is not scanned again, so a "%s" inside it
          // stays literal.
          out.append(*next);
          ++next;
        }
        ++i;
        continue;
      }
      if (spec == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace qb::platform
