// The text of the memory dump windows: the program-memory dump's lines and
// page, and the EEPROM grid's cells and the rules of its byte editor.
#pragma once

#include <cstdint>
#include <string>

namespace qb::programmer {

// "00000: 0C 94 34 00 0C 94 46 00 ; ..4...F.": the line of 8 bytes at
// address 8 x line (codes 32 to 126 as they are, any other as ".").
std::string CodeDumpLine(const std::uint8_t* buffer, std::uint32_t size, std::uint32_t line);
// The lines per page for a screen height: 480 gives 8, 600 25, 768 36,
// 864 42, 960 48, 1024 52, 1200 64, any other 32.
int CodeDumpLinesPerPage(int screenHeight);

// The scroll state of the program-memory dump: one step per line.
struct TCodeDumpScroll {
  int Maximum = 0;     // CODE size div 8 - 1
  int PageSize = 32;
  int Position = 0;
  void SetSize(std::uint32_t codeSize, int linesPerPage);
  // Limits a new position to 0 .. maximum - page size + 1.
  void MoveTo(int position);
  // The first and last line painted.
  int FirstLine() const;
  int LastLine() const;
};

// The EEPROM grid: 16 bytes per row.
inline constexpr int kDataColumns = 16;
std::string DataRowAddress(int row);                 // "0x" + 16 x row, at least two hex digits
std::string DataAddressText(int row, int column);    // "0x0010": four hex digits, column 1 to 16
std::string ByteText(std::uint8_t value);            // "0C"
// The byte a cell's text stands for: its hexadecimal value, 0 when the text
// is not hexadecimal (for example empty).
std::uint8_t CellTextValue(const std::string& text);
// The editor's text when it is left: blanks removed, "0" on the left up to
// two characters.
std::string NormalizeCellText(std::string text);
// Whether the editor takes a typed character: Backspace always; 0 to 9,
// A to F and a to f while fewer than two characters are there (or some are
// selected).
bool CellEditorAccepts(char c, int length, bool hasSelection);
// Enter moves to the next cell: from column 16 to column 1 of the next row,
// from the last row's column 16 to row 0.
void NextCell(int rows, int& row, int& column);

}  // namespace qb::programmer
