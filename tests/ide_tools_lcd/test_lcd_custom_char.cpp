// The custom character's code lines and its ".lcd" record, read back byte by
// byte.
#include <gtest/gtest.h>

#include "ide/debugger-tools/core/lcd_custom_char.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide::tools::testing {
namespace test_lcd_custom_char {
namespace {

TEST(LcdCustomChar, LeftColumnInFiveBySevenGivesTheRoutine) {
  TLcdCustomChar c;
  for (int row = 1; row <= 11; ++row) c.SetDot(row, 1, true);
  c.SetChar(2);
  c.SetDataRow(0);
  EXPECT_EQ(c.DataText(), "16,16,16,16,16,16,16,16");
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
  ASSERT_EQ(bytes.size(), 58u);
  EXPECT_EQ(bytes[0], 1);
  for (int column = 1; column <= 5; ++column)
    for (int row = 1; row <= 11; ++row) {
      const bool on = row <= 8 && !(row == 3 && column == 2);
      EXPECT_EQ(bytes[size_t(1 + 11 * (column - 1) + (row - 1))], on ? 1 : 0) << row << "," << column;
    }
  EXPECT_EQ(bytes[56], 5);
  EXPECT_EQ(bytes[57], 6);

  // A 5x7 file read into a 5x10 drawing: rows 9 to 11 keep their dots.
  TLcdCustomChar d;
  d.Small = false;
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
  EXPECT_EQ(c.DataText(), "0,0,0,0,0,0,0,0,0,0,0");
  EXPECT_FALSE(c.Save((dir / "no" / "such" / "x.lcd").string(), error));
}

}  // namespace
}  // namespace test_lcd_custom_char
}  // namespace qb::ide::tools::testing
