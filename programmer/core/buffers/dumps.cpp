/*
 * Turns memory bytes into dump and grid text, turns edited cell text back into bytes, and works
 * out which dump lines are visible. SetSize must run before the scroll methods, since they limit
 * themselves by its Maximum and PageSize.
 */
#include "programmer/core/buffers/dumps.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qb::programmer {

std::string CodeDumpLine(const std::uint8_t* buffer, std::uint32_t size, std::uint32_t line) {
  const std::uint32_t address = line * 8;
  char text[16];
  std::snprintf(text, sizeof text, "%05X: ", address);
  std::string hex = text, chars;
  for (std::uint32_t i = 0; i < 8; ++i) {
    const std::uint8_t b = address + i < size ? buffer[address + i] : 0xFF;
    hex += ByteText(b) + " ";
    chars += b >= 32 && b <= 126 ? static_cast<char>(b) : '.';
  }
  return hex + "; " + chars;
}

int CodeDumpLinesPerPage(int screenHeight) {
  switch (screenHeight) {
    case 480: return 8;
    case 600: return 25;
    case 768: return 36;
    case 864: return 42;
    case 960: return 48;
    case 1024: return 52;
    case 1200: return 64;
    default: return 32;
  }
}

void TCodeDumpScroll::SetSize(std::uint32_t codeSize, int linesPerPage) {
  Maximum = std::max(0, static_cast<int>(codeSize / 8) - 1);
  PageSize = std::max(1, linesPerPage);
  Position = 0;
}

void TCodeDumpScroll::MoveTo(int position) {
  // With Maximum 1023 and PageSize 32 the highest position is 992. The inner max keeps the upper
  // limit from falling below 0 when the page is longer than the dump, which std::clamp does not
  // allow.
  Position = std::clamp(position, 0, std::max(0, Maximum - PageSize + 1));
}

int TCodeDumpScroll::FirstLine() const {
  const int last = Position + PageSize - 1;
  // Position 1000 with 32 lines would end at 1031, past 1023, so painting starts at 992 instead.
  return last > Maximum ? std::max(0, Maximum - PageSize + 1) : Position;
}

int TCodeDumpScroll::LastLine() const { return std::min(Maximum, FirstLine() + PageSize - 1); }

std::string DataRowAddress(int row) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", 16 * row);
  return text;
}

std::string DataAddressText(int row, int column) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", 16 * row + column - 1);
  return text;
}

std::string ByteText(std::uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

std::uint8_t CellTextValue(const std::string& text) {
  if (text.empty() || text.size() > 2) return 0;
  unsigned v = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
    // Either letter case works: "1f" gives 1 * 16 + 15 = 31.
    v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  return static_cast<std::uint8_t>(v);
}

std::string NormalizeCellText(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  while (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

bool CellEditorAccepts(char c, int length, bool hasSelection) {
  // Tested before the length, so a full cell can still be shortened.
  if (c == '\b') return true;
  if (length >= 2 && !hasSelection) return false;
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

void NextCell(int rows, int& row, int& column) {
  if (column < kDataColumns) {
    ++column;
    return;
  }
  column = 1;
  row = row + 1 < rows ? row + 1 : 0;
}

}  // namespace qb::programmer
