// The text of the dump windows and the options' rules and registry values.
#include <gtest/gtest.h>

#include <vector>

#include "programmer/core/buffers/dumps.h"
#include "programmer/core/app/options.h"
#include "devkit/scratch.h"

namespace qb::programmer::test {
namespace test_dumps_options {
namespace {

TEST(Dumps, CodeLinesAndPages) {
  const std::vector<std::uint8_t> bytes = {0x0C, 0x94, 0x34, 0x00, 0x0C, 0x94, 0x46, 0x00,
                                           0x7F, 0x20, 0x41, 0x7E, 0x80, 0xFF, 0x1F, 0x30};
  EXPECT_EQ(CodeDumpLine(bytes.data(), 16, 0), "00000: 0C 94 34 00 0C 94 46 00 ; ..4...F.");
  EXPECT_EQ(CodeDumpLine(bytes.data(), 16, 1), "00008: 7F 20 41 7E 80 FF 1F 30 ; . A~...0");
  // The line count does not simply grow with the height: 1080 gives 32, fewer than the 36 of 768,
  // so a formula interpolating between heights would fail here.
  const std::pair<int, int> heights[] = {{480, 8},   {600, 25},  {768, 36}, {864, 42},
                                         {960, 48},  {1024, 52}, {1200, 64}, {1080, 32}};
  for (auto [height, lines] : heights) EXPECT_EQ(CodeDumpLinesPerPage(height), lines) << height;
  // 4 KiB: 512 lines; the last page ends with the line of 00FF8.
  TCodeDumpScroll s;
  // Maximum is the index of the last line, not the furthest scroll position. With 52 lines on a
  // page, MoveTo stops at 512 - 52 = 460, so the page ends at 460 + 51 = 511.
  s.SetSize(4096, 52);
  EXPECT_EQ(s.Maximum, 511);
  s.MoveTo(10000);
  EXPECT_EQ(s.Position, 460);
  EXPECT_EQ(s.LastLine(), 511);
  std::vector<std::uint8_t> flash(4096, 0xFF);
  EXPECT_EQ(CodeDumpLine(flash.data(), 4096, static_cast<std::uint32_t>(s.LastLine())).substr(0, 6), "00FF8:");
  s.MoveTo(-3);
  EXPECT_EQ(s.FirstLine(), 0);
}

TEST(Dumps, DataCellsAndTheByteEditor) {
  EXPECT_EQ(DataRowAddress(0), "0x00");
  EXPECT_EQ(DataRowAddress(31), "0x1F0");
  // Rows count from 0 but data columns from 1: row 3, column 16 is byte 3 * 16 + 15 = 63, or 3F.
  EXPECT_EQ(DataAddressText(3, 16), "0x003F");
  EXPECT_EQ(CellTextValue("AB"), 0xAB);
  EXPECT_EQ(CellTextValue("a"), 0x0A);
  EXPECT_EQ(CellTextValue(""), 0);
  EXPECT_EQ(CellTextValue("G1"), 0);
  EXPECT_EQ(NormalizeCellText(""), "00");
  EXPECT_EQ(NormalizeCellText(" 7"), "07");
  // The second argument is the length of the text already in the cell. The flag lets a digit into
  // a full cell, and backspace passes at full length without it.
  EXPECT_TRUE(CellEditorAccepts('f', 1, false));
  EXPECT_FALSE(CellEditorAccepts('C', 2, false));  // a third character
  EXPECT_TRUE(CellEditorAccepts('C', 2, true));
  EXPECT_TRUE(CellEditorAccepts('\b', 2, false));
  EXPECT_FALSE(CellEditorAccepts('g', 0, false));
  // NextCell updates both variables in place, so each call continues from the cell the one before
  // it left.
  int row = 3, column = 16;
  NextCell(4, row, column);
  EXPECT_EQ(std::pair(row, column), std::pair(0, 1));  // last cell: row 0, column 1
  row = 2, column = 16;
  NextCell(4, row, column);
  EXPECT_EQ(std::pair(row, column), std::pair(3, 1));
  NextCell(4, row, column);
  EXPECT_EQ(std::pair(row, column), std::pair(3, 2));
}

TEST(Options, AllBoxesLockTheirGroup) {
  using B = TProgrammerOptions;
  TProgrammerOptions o;
  // Cleared first, so that the click on W_ALL has to check this box itself.
  o.SetChecked(B::W_DATA, false);
  o.Click(B::W_ALL);
  for (auto b : {B::W_CODE, B::W_DATA, B::W_LOCK, B::W_FUSE}) {
    EXPECT_TRUE(o.Boxes[b].Checked);
    EXPECT_FALSE(o.Boxes[b].Enabled);
  }
  o.SetChecked(B::W_DATA, false);  // locked: stays checked
  EXPECT_TRUE(o.Checked(B::W_DATA));
  EXPECT_TRUE(o.Boxes[B::V_DATA].Enabled);
  // Unlocking does not bring back the state from before the lock: W_DATA was cleared at the start
  // and still ends up checked.
  o.Click(B::W_ALL);
  EXPECT_TRUE(o.Boxes[B::W_DATA].Enabled);
  EXPECT_TRUE(o.Checked(B::W_DATA));
}

TEST(Options, RegistryValuesAndThemes) {
  using B = TProgrammerOptions;
  platform::TSuiteRegistry registry((qb::test::ProgramScratch() / "options" / "registry.ini").string());
  const std::string key = MainRegistryKey();
  TProgrammerOptions o;
  o.SetChecked(B::DATApreserve, true);
  o.SetChecked(B::V_FUSE, false);
  o.Theme = 6;
  o.Save(registry, key);
  EXPECT_EQ(registry.ReadString(key, "DATA Preserve"), "1");
  EXPECT_EQ(registry.ReadString(key, "Verify FUSE"), "0");
  EXPECT_EQ(registry.ReadString(key, "Theme"), "6");
  // A fresh object, so what it shows can only come from the registry or its own defaults.
  TProgrammerOptions back;
  back.Load(registry, key);
  EXPECT_TRUE(back.Checked(B::DATApreserve));
  EXPECT_FALSE(back.Checked(B::V_FUSE));
  EXPECT_EQ(back.ThemeCaption(), "Windows 98");
  TMainOptions main;
  back.CopyTo(main);
  EXPECT_TRUE(main.PreserveDATA);
  EXPECT_FALSE(main.VerifyFUSE);
  // A stored theme outside 0 to 7 is no look: the caption stays "Default".
  registry.WriteString(key, "Theme", "9");
  // Load keeps the number as stored, so ThemeValid has to be asked before Theme is used to pick a
  // look.
  back.Load(registry, key);
  EXPECT_EQ(back.Theme, 9);
  EXPECT_FALSE(back.ThemeValid());
  EXPECT_EQ(back.ThemeCaption(), "Default");
}

}  // namespace
}  // namespace test_dumps_options
}  // namespace qb::programmer::test
