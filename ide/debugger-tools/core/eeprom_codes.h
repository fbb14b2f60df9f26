// The byte-level helpers of the EEPROM editor, the row editor and the ASCII
// chart: control-character names, the row-text parser, the Microchip 32-bit
// float layout, binary texts and the tab-separated field splitter. Texts are
// 8-bit Windows-1252, as the rest of the IDE keeps them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb::ide::tools {

// "NUL" .. "US" for 0..31, "DEL" for 127, empty otherwise.
std::string ControlName(int code);
// The code of a control name (any letter case; "DEL" is 127), -1 when the
// text names none.
int SymbolCode(std::string_view name);

// What the row editor makes of a row text: control names in angle brackets
// ("<CR>", any case, at most three letters) are one symbol each, every
// other character is one symbol; at most sixteen symbols are taken.
struct TParsedRow {
  std::array<std::string, 16> Symbols;  // empty past the text's symbols
  std::string ResultHex;                // two upper-case digits per symbol
  int LengthState = 0;                  // 0 exactly 16, 1 more, 2 fewer
};
TParsedRow ParseRow(std::string_view text);
// The byte a symbol stands for: its control code, else its first character.
uint8_t SymbolByte(std::string_view symbol);
// A row text from symbols: control names as "<" + name + ">".
std::string SymbolsToText(const std::array<std::string, 16>& symbols);

// The character column's text of bytes: control codes as "<NAME>", every
// other byte as itself.
std::string BytesToRowText(const uint8_t* bytes, size_t count);

// The lowest `bits` bits (at most 32) of the value, most significant first,
// a blank before every bit whose position from 1 is a multiple of `group`;
// trimmed (65, 8, 4 gives "0100 0001").
std::string BinaryText(uint32_t value, int bits, int group);
// The ASCII chart's symbol of a code: control names, "SPC" for 32, "DEL"
// for 127, else the character itself.
std::string AsciiSymbol(int code);
// The chart's hint of a code, four lines joined by CR LF.
std::string AsciiHint(int code);
// One form of a code for the clipboard: 0 symbol, 1 decimal, 2 "0x" + two
// hexadecimal digits, 3 binary text.
std::string AsciiCopyText(int code, int form);

// The Microchip 32-bit float layout (exponent in the top byte, sign in
// bit 23).
uint32_t FloatToMchp(double value);
float MchpToFloat(uint32_t word);
// A single as the hint shows it: up to 15 significant digits, point as
// the decimal separator (1.1f gives "1.10000002384186").
std::string FloatText(float value);

// The fields of a tab-separated line: characters 1..32 separate, a run of
// them is one separator, a field that begins with a double quote runs to
// the closing quote (two quotes inside stand for one).
std::vector<std::string> SplitFields(std::string_view line);
// The lines of a file's bytes: CR, LF or CR LF end a line, a NUL ends the
// text, a final line break adds no empty line.
std::vector<std::string> SplitFileLines(std::string_view bytes);

// `length` div 2 character pairs of the line from `start` (counted from 1),
// in their order or in reversed pair order; empty when the line is shorter
// than start + length - 1.
std::string StrExtract(std::string_view line, int start, bool reverse, int length);

bool IsHexText(std::string_view text);  // non-empty, only 0-9 A-F a-f
std::string HexByte(uint8_t value);     // two upper-case digits

}  // namespace qb::ide::tools
