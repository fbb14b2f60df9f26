// The RAM window's texts and its edit rule: the grid shows the data memory
// 16 bytes a row, the bytes as two hexadecimal digits and a character column
// that names every byte; a cell takes a hexadecimal text and writes its low
// byte when it differs from the stored one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qb {
class TAbstractDebuger;
}

namespace qb::ide {

// Grid rows for a data memory ending at `highestAddress`: the heading row
// and one row per 16 bytes.
int RamGridRows(int64_t highestAddress);
// The data address of byte column `column` (1..16) of grid row `row` (1..).
inline int32_t RamCellAddress(int column, int row) { return column + row * 16 - 17; }
// The heading text of byte column `column`, "00" to "0F"; a row's address
// as at least four upper-case hexadecimal digits.
std::string RamColumnHeading(int column);
std::string RamRowAddress(int row);
// A byte as two upper-case hexadecimal digits.
std::string RamByteText(int32_t value);
// The name of a byte in the character column (UTF-8): "." for 0, the
// control names "<SOH>" .. "<US>", "<SPC>" for 32, then the character of the
// Windows-1252 code page.
std::string RamCharName(uint8_t code);
// A row's character text: a blank and the name of each of its 16 bytes.
std::string RamCharText(const std::function<int32_t(int32_t)>& readByte, int row);

// A cell's text read as hexadecimal ("$" + text as a 32-bit integer);
// false when it is none.
bool ParseRamCellText(const std::string& text, int32_t& value);
// The edit of the byte at `address`: true when the text was a number that
// differs from the stored byte and its low byte was written.
bool ApplyRamCellEdit(TAbstractDebuger& sim, int32_t address, const std::string& text);

}  // namespace qb::ide
