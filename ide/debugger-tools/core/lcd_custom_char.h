// One user-defined character of a character LCD: a 5 x 11 dot drawing of
// which 8 rows (5x7 and the cursor line) or all 11 (5x10 and the cursor
// line) are used, the CustomChar routine that loads it into the display's
// character-generator RAM in C, Pascal and BASIC, and its ".lcd" file.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace qb::ide::tools {

class TLcdCustomChar {
 public:
  static constexpr int kColumns = 5, kRows = 11, kFileSize = 58;

  // Rows 1..11 from the top, columns 1..5 from the left.
  bool Dot(int row, int column) const { return FDots[Index(row, column)]; }
  void SetDot(int row, int column, bool on) { FDots[Index(row, column)] = on; }
  void Toggle(int row, int column) { FDots[Index(row, column)] = !FDots[Index(row, column)]; }
  // All 55 dots, the rows hidden in 5x7 included.
  void Clear() { FDots.fill(false); }
  void Fill() { FDots.fill(true); }
  void Invert() {
    for (bool& d : FDots) d = !d;
  }

  bool Small = true;  // 5x7 (8 rows used), else 5x10 (11 rows)
  int Rows() const { return Small ? 8 : 11; }
  // "Char:" and "Char data row:", each kept within 0..7.
  int Char() const { return FChar; }
  int DataRow() const { return FDataRow; }
  void SetChar(int value) { FChar = Clamp(value); }
  void SetDataRow(int value) { FDataRow = Clamp(value); }

  // The row values (column 1 in bit 4), the set-CGRAM-address command.
  std::vector<int> RowValues() const;
  std::string DataText() const;
  int Address() const { return 64 + 8 * FChar + FDataRow; }
  std::vector<std::string> CodeC() const;
  std::vector<std::string> CodePascal() const;
  std::vector<std::string> CodeBasic() const;

  // The file name a save writes: ".lcd" appended unless the name has a
  // three-letter extension.
  static std::string SaveName(const std::string& chosen);
  // Writes the 58-byte record (rows beyond the used ones as 0); false with
  // `error` set when the file cannot be written.
  bool Save(const std::string& fileName, std::string& error) const;
  // Reads a record: the layout, the used rows' dots and the two numbers;
  // the rows beyond stay. A file that cannot be read, is short or is not a
  // record of this generator (its length, a dot or the layout other than
  // 0 or 1, a number above 7) changes nothing.
  bool Load(const std::string& fileName, std::string& error);

 private:
  static int Index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  static int Clamp(int v) { return v < 0 ? 0 : v > 7 ? 7 : v; }
  std::array<bool, kColumns * kRows> FDots{};
  int FChar = 0, FDataRow = 0;
};

}  // namespace qb::ide::tools
