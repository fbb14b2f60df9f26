// 8-bit text in the Windows-1252 code page, kept as bytes in std::string.
// One table serves every case conversion and the conversion to and from
// UTF-8, so that cores and the GUI boundary agree on every byte.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qb::platform {

// Case mapping of a single byte as the Windows ANSI functions do it for
// code page 1252 (letters a-z, the accented letters 0xE0-0xFE except 0xF7,
// and the pairs 0x8A/0x9A, 0x8C/0x9C, 0x8E/0x9E, 0x9F/0xFF).
unsigned char AnsiUpperChar(unsigned char c);
unsigned char AnsiLowerChar(unsigned char c);

// Whole-string case mapping over the same table.
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

// ASCII-only mapping (letters a-z / A-Z); other bytes stay as they are.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

// Case-insensitive comparison over the Windows-1252 table: bytes are
// upper-cased and compared as unsigned values; <0, 0 or >0.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
// Case-sensitive byte comparison; <0, 0 or >0.
int AnsiCompareStr(std::string_view a, std::string_view b);
// ASCII-only case-insensitive comparison and equality.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// True when text begins with prefix, compared without regard to case.
bool AnsiStartsText(std::string_view prefix, std::string_view text);

// Trimming of blanks and control characters (bytes up to 0x20).
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// The lines of a text split at CR LF, CR or LF; the text after the last line
// end is the last line (empty when the text ends with a line end).
std::vector<std::string> SplitLines(std::string_view text);

// Unicode code point of one Windows-1252 byte. The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control of the same value, so every byte survives a round trip.
char32_t Cp1252ToCodePoint(unsigned char c);
// Windows-1252 byte for a code point; false when the code page has none.
bool CodePointToCp1252(char32_t cp, unsigned char& out);

// Conversion of whole strings. Every Windows-1252 byte converts; on the way
// back, characters the code page cannot hold and malformed UTF-8 bytes
// become the replacement byte.
std::string Cp1252ToUtf8(std::string_view text);
std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

// Formats a message text: each "%s" takes the next argument in order, "%%"
// gives "%". A "%s" beyond the arguments given takes an empty text, so the
// message is still printed with the arguments there are; surplus arguments are
// ignored. Any other "%" sequence is kept as written.
std::string FormatMessageText(std::string_view format,
                              std::initializer_list<std::string_view> args);

}  // namespace qb::platform
