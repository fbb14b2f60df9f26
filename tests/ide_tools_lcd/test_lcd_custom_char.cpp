// The custom character's code lines and its ".lcd" record, read back byte by
// byte.
#include <gtest/gtest.h>

#include <random>

#include "ide/debugger-tools/core/lcd_custom_char.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide::tools::testing {
namespace test_lcd_custom_char {
namespace {

// Checks the custom character model from three sides: the numbers and source lines it derives from
// the dots, the 58-byte record it saves, and the files it refuses to load. Dots are addressed by
// row 1 to 11 and column 1 to 5, and Small decides whether 8 or 11 of those rows appear in the
// data. The file tests save or write a record in a scratch folder, load it into a separate object,
// and compare the dots, the two numbers and the Small flag.
TEST(LcdCustomChar, LeftColumnInFiveBySevenGivesTheRoutine) {
  TLcdCustomChar c;
  // Sets all eleven rows, though the 5x7 data shows eight; the other three must not reach the
  // text.
  for (int row = 1; row <= 11; ++row) c.SetDot(row, 1, true);
  c.SetChar(2);
  c.SetDataRow(0);
  EXPECT_EQ(c.DataText(), "16,16,16,16,16,16,16,16");
  // 64 + 8 * 2 = 80: the character memory command starts at 64, and a character takes eight
  // addresses.
  EXPECT_EQ(c.Address(), 80);
  EXPECT_EQ(c.CodeBasic()[0], "const character as byte[8] = (16,16,16,16,16,16,16,16)");
  EXPECT_EQ(c.CodeC()[5], "    for (i = 0; i<=7; i++) Lcd_Chr_CP(character[i]);");
  EXPECT_EQ(c.CodeC()[7], "    Lcd_Chr(pos_row, pos_char, 2);");
  EXPECT_EQ(c.CodePascal()[5], "  Lcd_Cmd(80);");
  EXPECT_EQ(c.CodeBasic().size(), 11u);
  EXPECT_EQ(c.CodePascal().size(), 10u);
  EXPECT_EQ(c.CodeC().size(), 9u);
  // Column k is bit 5 - k.
  c.Clear();
  c.SetDot(1, 5, true);
  // Row 2 has columns 2 and 4 on: 8 + 2 = 10. Row 1 has column 5, which is bit 0, so 1.
  c.SetDot(2, 2, true);
  c.SetDot(2, 4, true);
  EXPECT_EQ(c.DataText(), "1,10,0,0,0,0,0,0");
}

TEST(LcdCustomChar, FiveByTenFilledAndTheLimitsOfTheNumbers) {
  TLcdCustomChar c;
  c.Small = false;
  c.Fill();
  EXPECT_EQ(c.DataText(), "31,31,31,31,31,31,31,31,31,31,31");
  const std::string line = c.CodePascal()[0];
  EXPECT_EQ(line, "const character: array[0..10] of byte = (31,31,31,31,31,31,31,31,31,31,31);");
  EXPECT_EQ(c.CodeBasic()[5], "    for i = 0 to 10");
  // Out-of-range numbers are clamped, not refused: 9 becomes 7 and -1 becomes 0.
  c.SetChar(9);
  c.SetDataRow(-1);
  EXPECT_EQ(c.Char(), 7);
  EXPECT_EQ(c.DataRow(), 0);
  c.Invert();
  EXPECT_EQ(c.DataText(), "0,0,0,0,0,0,0,0,0,0,0");
}

TEST(LcdCustomChar, FileRecordLayoutAndNames) {
  EXPECT_EQ(TLcdCustomChar::SaveName("heart"), "heart.lcd");
  EXPECT_EQ(TLcdCustomChar::SaveName("heart.bin"), "heart.bin");
  const auto dir = test::ScratchFolder("lcd");
  TLcdCustomChar c;
  c.Fill();  // rows 9 to 11 are on but not used in 5x7
  c.SetDot(3, 2, false);
  c.SetChar(5);
  c.SetDataRow(6);
  std::string error;
  ASSERT_TRUE(c.Save((dir / "heart.lcd").string(), error)) << error;
  const std::string bytes = test::ReadAll(dir / "heart.lcd");
  // One layout byte, 5 * 11 = 55 dot bytes and the two numbers: 58.
  ASSERT_EQ(bytes.size(), 58u);
  EXPECT_EQ(bytes[0], 1);
  for (int column = 1; column <= 5; ++column)
    for (int row = 1; row <= 11; ++row) {
      const bool on = row <= 8 && !(row == 3 && column == 2);
      // Dots are stored column by column, with eleven bytes to a column even in 5x7. The cleared
      // dot in row 3, column 2 is at 1 + 11 + 2 = 14.
      EXPECT_EQ(bytes[size_t(1 + 11 * (column - 1) + (row - 1))], on ? 1 : 0) << row << "," << column;
    }
  EXPECT_EQ(bytes[56], 5);
  EXPECT_EQ(bytes[57], 6);

  // A 5x7 file read into a 5x10 drawing: rows 9 to 11 keep their dots.
  TLcdCustomChar d;
  d.Small = false;
  // This dot lies in a row that the 5x7 record does not use, so it shows whether Load leaves such
  // rows alone.
  d.SetDot(10, 3, true);
  ASSERT_TRUE(d.Load((dir / "heart.lcd").string(), error)) << error;
  EXPECT_TRUE(d.Small);
  EXPECT_TRUE(d.Dot(10, 3));
  EXPECT_FALSE(d.Dot(3, 2));
  EXPECT_TRUE(d.Dot(8, 5));
  EXPECT_EQ(d.Char(), 5);
  EXPECT_EQ(d.DataRow(), 6);
}

TEST(LcdCustomChar, ShortOrMissingFilesChangeNothing) {
  const auto dir = test::ScratchFolder("lcd");
  // One byte short of a record, and with valid dot values, so the length is what gets it refused.
  test::WriteAll(dir / "short.lcd", std::string(57, '\1'));
  TLcdCustomChar c;
  c.Small = false;
  c.SetChar(3);
  std::string error;
  EXPECT_FALSE(c.Load((dir / "short.lcd").string(), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(c.Load((dir / "none.lcd").string(), error));
  EXPECT_FALSE(c.Small);
  EXPECT_EQ(c.Char(), 3);
  // Eleven values show that the layout is still 5x10, and the zeros that no dot was taken from the
  // short file.
  EXPECT_EQ(c.DataText(), "0,0,0,0,0,0,0,0,0,0,0");
  // Save does not create missing folders; it reports failure.
  EXPECT_FALSE(c.Save((dir / "no" / "such" / "x.lcd").string(), error));
}

// Only the generator's own record loads: 58 bytes, the layout and the dots
// 0 or 1, the two numbers 0 to 7. Another file (random bytes, a BASIC
// source of the same length, a record with one byte more) is refused with
// a message naming the file, and the drawing stays as it was.
TEST(LcdCustomChar, AFileOfAnotherFormatIsRefused) {
  const auto dir = test::ScratchFolder("lcd-format");
  std::string record(58, '\0');
  record[0] = 1;
  record[1] = 1;  // row 1 of column 1
  record[56] = 7;
  record[57] = 7;
  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(156);
  std::string noise(3000, '\0');
  for (char& b : noise) b = static_cast<char>(random() & 0xFF);
  const std::string basic = "program p\r\ndim x as byte\r\nmain:\r\n  x = 1\r\nend.\r\n' padding.";
  // The text must be as long as a record; otherwise the length would refuse it before its first
  // byte, 'p', is looked at.
  ASSERT_EQ(basic.size(), 58u);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // empty: loads
  };
  // Copies the good record and changes one byte, so a refusal can be traced to that byte alone.
  auto with = [&record](size_t at, char value) {
    std::string r = record;
    r[at] = value;
    return r;
  };
  const Case cases[] = {
      {"noise.lcd", noise, "longer than the 58 bytes"},
      {"source.lcd", basic, "byte 0 is neither 0 nor 1"},
      {"long.lcd", record + '\0', "longer than the 58 bytes"},
      {"dot.lcd", with(30, 2), "byte 30 is neither 0 nor 1"},
      {"layout.lcd", with(0, char(0xFF)), "byte 0 is neither 0 nor 1"},
      {"char.lcd", with(56, 8), "byte 56 is no number from 0 to 7"},
      {"row.lcd", with(57, char(200)), "byte 57 is no number from 0 to 7"},
      {"good.lcd", record, ""},
  };
  for (const Case& c : cases) {
    test::WriteAll(dir / c.name, c.bytes);
    TLcdCustomChar lcd;
    // A state that differs from the good record in layout, number and dots, so that even a partial
    // load would show.
    lcd.Small = false;
    lcd.SetChar(3);
    lcd.SetDot(5, 5, true);
    std::string error;
    const bool loaded = lcd.Load((dir / c.name).string(), error);
    if (*c.reason == '\0') {
      EXPECT_TRUE(loaded) << c.name << ": " << error;
      EXPECT_TRUE(lcd.Small);
      EXPECT_EQ(lcd.Char(), 7);
      EXPECT_TRUE(lcd.Dot(1, 1));
      continue;
    }
    EXPECT_FALSE(loaded) << c.name;
    // Searching backwards from position 0 can match just at the start, so this checks the prefix
    // of the message.
    EXPECT_EQ(error.rfind("\"" + (dir / c.name).string() + "\" is not an LCD custom character file: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_FALSE(lcd.Small) << c.name;
    EXPECT_EQ(lcd.Char(), 3) << c.name;
    // The one dot, row 5 and column 5, is bit 0 of the fifth value.
    EXPECT_EQ(lcd.DataText(), "0,0,0,0,1,0,0,0,0,0,0") << c.name;
  }
}

}  // namespace
}  // namespace test_lcd_custom_char
}  // namespace qb::ide::tools::testing
