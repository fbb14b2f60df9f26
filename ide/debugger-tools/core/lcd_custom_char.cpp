/*
 * Turns the dot grid into row numbers, into the CustomChar source in three languages and into a
 * file record, and reads such a record back. RowValues feeds DataText, whose list each code
 * generator puts into its constant array, so a change to the bit order reaches them all. Save and
 * Load share one byte layout and must change together. Rows(), which follows Small, bounds what is
 * generated, written and read.
 */
#include "ide/debugger-tools/core/lcd_custom_char.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/paths.h"

namespace qb::ide::tools {

// Column 1 gives the highest of five bits: dots in columns 1 and 5 make 16 + 1 = 17, a full row
// 31.
std::vector<int> TLcdCustomChar::RowValues() const {
  std::vector<int> values;
  for (int row = 1; row <= Rows(); ++row) {
    int v = 0;
    for (int column = 1; column <= kColumns; ++column)
      if (Dot(row, column)) v |= 1 << (kColumns - column);
    values.push_back(v);
  }
  return values;
}

std::string TLcdCustomChar::DataText() const {
  std::string text;
  for (int v : RowValues()) text += (text.empty() ? "" : ",") + std::to_string(v);
  return text;
}

// The array's upper bound and the loop's end both come from Rows() - 1, 7 or 10, so the routine
// sends exactly the values DataText lists. For character 2 with data row 0 the address command is
// 64 + 16 + 0 = 80.
std::vector<std::string> TLcdCustomChar::CodePascal() const {
  const std::string n = std::to_string(Rows() - 1), a = std::to_string(Address()), k = std::to_string(FChar);
  return {"const character: array[0.." + n + "] of byte = (" + DataText() + ");",
          "",
          "procedure CustomChar(pos_row, pos_char: Byte);",
          "var i: Byte;",
          "begin",
          "  Lcd_Cmd(" + a + ");",
          "  for i := 0 to " + n + " do Lcd_Chr_CP(character[i]);",
          "  Lcd_Cmd(_LCD_RETURN_HOME);",
          "  Lcd_Chr(pos_row, pos_char, " + k + ");",
          "end;"};
}

// Here the array is declared by its length, 8 or 11, while the loop still ends at the last index.
std::vector<std::string> TLcdCustomChar::CodeBasic() const {
  const std::string n = std::to_string(Rows() - 1), a = std::to_string(Address()), k = std::to_string(FChar);
  return {"const character as byte[" + std::to_string(Rows()) + "] = (" + DataText() + ")",
          "",
          "sub procedure CustomChar(dim pos_row as byte, dim pos_char as byte)",
          "  dim i as byte",
          "    Lcd_Cmd(" + a + ")",
          "    for i = 0 to " + n,
          "      Lcd_Chr_CP(character[i])",
          "    next i",
          "    Lcd_Cmd(_LCD_RETURN_HOME)",
          "    Lcd_Chr(pos_row, pos_char, " + k + ")",
          "end sub"};
}

std::vector<std::string> TLcdCustomChar::CodeC() const {
  const std::string n = std::to_string(Rows() - 1), a = std::to_string(Address()), k = std::to_string(FChar);
  return {"const char character[] = {" + DataText() + "};",
          "",
          "void CustomChar(char pos_row, char pos_char) {",
          "  char i;",
          "    Lcd_Cmd(" + a + ");",
          "    for (i = 0; i<=" + n + "; i++) Lcd_Chr_CP(character[i]);",
          "    Lcd_Cmd(_LCD_RETURN_HOME);",
          "    Lcd_Chr(pos_row, pos_char, " + k + ");",
          "}"};
}

// Only a dot in fourth place from the end counts: "a.txt" stays, "a.c" becomes "a.c.lcd". The size
// test keeps the index from wrapping on shorter names.
std::string TLcdCustomChar::SaveName(const std::string& chosen) {
  if (chosen.size() >= 4 && chosen[chosen.size() - 4] == '.') return chosen;
  return chosen + ".lcd";
}

bool TLcdCustomChar::Save(const std::string& fileName, std::string& error) const {
  // Zeroed first, so that rows 9 to 11 of a 5x7 character reach the file as 0.
  char record[kFileSize] = {};
  record[0] = Small ? 1 : 0;
  // A column takes 11 bytes in either layout: row 3 of column 2 goes to byte 1 + 11 + 2 = 14.
  for (int column = 1; column <= kColumns; ++column)
    for (int row = 1; row <= Rows(); ++row) record[1 + kRows * (column - 1) + (row - 1)] = Dot(row, column) ? 1 : 0;
  record[56] = char(FChar);
  record[57] = char(FDataRow);
  if (!platform::WriteFileReplacing(fileName, std::string_view(record, kFileSize))) {
    error = "Cannot create file \"" + fileName + "\". " + platform::WriteErrorReason(fileName, errno);
    return false;
  }
  return true;
}

bool TLcdCustomChar::Load(const std::string& fileName, std::string& error) {
  std::string record;
  platform::TReadError why;
  // One byte more than a record tells a longer file from a record.
  if (!platform::ReadFileHead(fileName, record, kFileSize + 1, &why)) {
    error = "Cannot open file \"" + fileName + "\". " +
            (why.Failure == platform::TReadFailure::NotRegular ? platform::ReadErrorText(why) + "."
                                                              : std::string(std::strerror(why.Errno)));
    return false;
  }
  if (record.size() < size_t(kFileSize)) {
    error = "Read beyond end of file \"" + fileName + "\".";
    return false;
  }
  // The generator's own record: exactly 58 bytes, the layout and every dot
  // 0 or 1, the two numbers 0 to 7. Anything else is another kind of file,
  // whose bytes would only blacken the grid.
  const std::string notOurs = "\"" + fileName + "\" is not an LCD custom character file";
  if (record.size() > size_t(kFileSize)) {
    error = notOurs + ": it is longer than the " + std::to_string(kFileSize) + " bytes of a character.";
    return false;
  }
  // Covers the layout byte and all 55 dots, also those of rows that a 5x7 record does not use.
  for (int i = 0; i < 1 + kColumns * kRows; ++i)
    if (record[size_t(i)] != 0 && record[size_t(i)] != 1) {
      error = notOurs + ": its byte " + std::to_string(i) + " is neither 0 nor 1.";
      return false;
    }
  // Read as unsigned, since a byte of 0x80 or more could otherwise count as negative and pass the
  // test.
  for (int i : {56, 57})
    if (static_cast<unsigned char>(record[size_t(i)]) > 7) {
      error = notOurs + ": its byte " + std::to_string(i) + " is no number from 0 to 7.";
      return false;
    }
  // The object changes only from here on, after every check has passed, so a refused file leaves
  // the drawing as it was.
  SetChar(static_cast<unsigned char>(record[56]));
  SetDataRow(static_cast<unsigned char>(record[57]));
  // Must come before the loop, because Rows() reads it to decide how many rows are taken over.
  Small = record[0] != 0;
  for (int column = 1; column <= kColumns; ++column)
    for (int row = 1; row <= Rows(); ++row) SetDot(row, column, record[1 + kRows * (column - 1) + (row - 1)] != 0);
  return true;
}

}  // namespace qb::ide::tools
