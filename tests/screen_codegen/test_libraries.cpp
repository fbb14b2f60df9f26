// The libraries a generated program needs and the constant blocks of the
// FT8xx generators.
#include <gtest/gtest.h>

#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_libraries {
namespace {

using namespace qb::designer;

// Checks what a generated program needs beside its screens: the library list, the constant blocks
// and the tables of draw handlers and animations. The libraries follow from the board, the
// project's touch setting, the way resources are stored and the used types, so FillUsedObjectTypes
// runs before they are asked for. The constant blocks and the handler table read UsedTypes, which
// those tests set by hand, along with the comment token. Each emitter appends to the caller's list
// and can write either a definition or an external declaration.
TEST(ScreenLibraries, ByBoardTouchControllerAndUsedTypes) {
  struct Case {
    const char* Name;
    // The board is given as name, controller, touch controller, size, architecture and chip.
    TBoardSpec Board;
    bool Touch, StaticScreen, ProgressBar, Binary;
    TStringList Libraries;
  };
  const Case cases[] = {
      {"resistive, progress bar, code resources",
       {"b", "ILI9341_8bit", "Default", "320x240", _arAVR, "ATmega1284P"},
       true, false, true, false,
       {"ADC", "Conversions", "String", "TFT", "TFT_Defs", "TFT_Fonts", "TFT_TouchPanel"}},
      {"FT800 on a large AVR, binary resources, no touch",
       {"b", "FT800", "FT80x", "480x272", _arAVR, "ATMEGA2560"},
       false, false, false, true,
       {"FAT32_Defs_gt", "FAT32_Driver_gt", "FAT32_gt", "FAT32_Types_gt", "FT800_Defs_GT", "FT800_GT",
        "FT800_Types_GT", "Mmc", "Port_Expander", "SPI", "String", "UART"}},
      {"FT810 on a small AVR, touch by the FT8xx",
       {"b", "FT811", "FT81x", "800x480", _arAVR, "ATMEGA1284P"},
       true, true, false, false,
       {"FT810_Defs_LTE", "FT810_LTE", "FT810_Types_LTE", "Port_Expander", "SPI", "String"}},
      {"16-bit bus, STMPE610, static screen",
       {"b", "ILI9341_16bit", "STMPE610", "320x240", _arAVR, "ATMEGA128"},
       true, true, false, false,
       {"I2C", "STMPE610", "String", "TFT_16bit", "TFT_16bit_Defs", "TFT_Fonts", "TWI"}},
      {"TSC2006, binary resources on a file system",
       {"b", "SSD1963_8bit", "TSC2006", "800x480", _arAVR, "ATMEGA128"},
       true, false, false, true,
       {"Conversions", "C_Type", "Mmc", "Mmc_FAT16", "Mmc_FAT16_Config", "Mmc_FAT16_Defs", "Port_Expander", "SPI",
        "String", "TFT", "TFT_Defs", "TFT_Fonts", "TSC2006"}},
      {"internal controller, touch switched off",
       {"b", "TIVA", "Default", "480x272", _arARM, "TM4C129XNCZAD"},
       false, false, false, false,
       {"EPI", "TFT_Internal", "UDMA"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TScreenFixture f(k.Board);
    // Touch is a project setting apart from the board's controller: the TIVA row names a touch
    // controller, but with the setting off it gets no touch library.
    f.Project.TouchPanelEnabled = k.Touch;
    // Binary resources are read from a card, so they bring in the Mmc and FAT libraries; resources
    // kept as code do not.
    f.Board().ExtMem.ResourcesAsCode = !k.Binary;
    TFixtureScreen& s = f.AddScreen("Screen1", k.StaticScreen);
    if (k.ProgressBar) f.AddWidget(s, "TDgrProgressBar", "Bar1", _otProgressBar);
    f.Generator.FillUsedObjectTypes();
    // The order counts as well. Names are sorted as if in capitals, which puts Conversions before
    // C_Type, because "O" comes before "_".
    EXPECT_EQ(*f.Generator.RequiredLibraries(), k.Libraries);
  }
  TScreenFixture pins({"Quormedia_for_dsPIC33_EP", "ILI9341_8bit", "Default", "320x240", _arDsPIC, "P33EP512MU810"});
  EXPECT_TRUE(pins.Generator.LibraryFlags() & 0x4000);
  // The fixture is still alive, but the flags are worked out from the global project; without one
  // the answer is 0 and not a failure.
  qb::designer::ActiveDesignerProject = nullptr;
  EXPECT_EQ(pins.Generator.LibraryFlags(), 0u);
}

TEST(ScreenLibraries, ObjectEventAndStackConstants) {
  TScreenFixture f;
  f.Generator.CommentToken = "'";
  TStringList lines;
  f.Generator.AddObjectTypeConstants(lines, olBasic, false);
  EXPECT_TRUE(lines.empty());  // no used type, not even the comments
  f.Generator.UsedTypes = {0, 1};  // type 0 (a group block) has no constant
  f.Generator.AddObjectTypeConstants(lines, olBasic, false);
  // A constant is the type number less one: the button is type 1 and gets 0, the label is type 5
  // and gets 4.
  EXPECT_EQ(lines, (TStringList{"' Object type constants", "' Usage: PNRA stack internally",
                                "const PNRA_OT_BUTTON as byte = 0", "' ~Object type constants"}));
  lines.clear();
  f.Generator.UsedTypes = {1, 5};
  // Each of the three calls writes five lines: two comments, two constants and a closing comment.
  // The blocks therefore start at 0, 5 and 10, and the label is the fourth line of each, at 3, 8
  // and 13.
  f.Generator.AddObjectTypeConstants(lines, olBasic, false);
  f.Generator.AddObjectTypeConstants(lines, olBasic, true);
  f.Generator.AddObjectTypeConstants(lines, olPascal, false);
  EXPECT_EQ(lines[2], "const PNRA_OT_BUTTON as byte = 0");
  EXPECT_EQ(lines[3], "const PNRA_OT_LABEL  as byte = 4");
  EXPECT_EQ(lines[8], "const PNRA_OT_LABEL as byte external");
  EXPECT_EQ(lines[13], "const PNRA_OT_LABEL:  byte = 4;");

  lines.clear();
  f.Generator.AddEventTypeConstants(lines, olBasic, false);
  // Appended to the same list, so the expected text is the seven event lines followed by the seven
  // flag lines. The external flags are padded, unlike the external object types.
  f.Generator.AddStackFlagConstants(lines, olBasic, true);
  EXPECT_EQ(lines, (TStringList{"' Event type constants", "' Usage: OnEvent", "const PNRA_EVT_UP    as byte = 0",
                                "const PNRA_EVT_DOWN  as byte = 1", "const PNRA_EVT_CLICK as byte = 2",
                                "const PNRA_EVT_PRESS as byte = 3", "' ~Event type constants", "' Stack flags",
                                "' Usage: internally used by PNRA stack",
                                "const PNRA_INT_REPAINT_ON_DOWN     as byte external",
                                "const PNRA_INT_REPAINT_ON_UP       as byte external",
                                "const PNRA_INT_BRING_TO_FRONT      as byte external",
                                "const PNRA_INT_INTRINSIC_CLICK_EFF as byte external", "' ~Stack flags"}));
  lines.clear();
  f.Generator.CommentToken = "//";
  f.Generator.AddStackFlagConstants(lines, olPascal, false);
  f.Generator.AddEventTypeConstants(lines, olC, true);
  // The flags are written as shifts and not as plain numbers.
  EXPECT_EQ(lines[2], "const PNRA_INT_REPAINT_ON_DOWN:     byte = 1 shl 0;");
  EXPECT_EQ(lines[9], "extern const PNRA_EVT_UP;");
}

TEST(ScreenLibraries, DrawHandlerAndAnimationTables) {
  TScreenFixture f;
  f.Generator.CommentToken = "'";
  f.Generator.UsedTypes = {1, 44};
  TStringList lines;
  f.Generator.AddDrawHandlerTable(lines, olBasic, false);
  // Two comments, the opening line, 44 entries, the closing bracket and the closing comment.
  ASSERT_EQ(lines.size(), 2u + 1 + 44 + 1 + 1);
  EXPECT_EQ(lines[2], "const DrawHandlerTable as TPointer[44] = (");
  // The 6 are "@Draw" and the comma. Type t stands at line t + 2 and in slot t - 1, the same
  // number as its PNRA_OT_ constant, so the table can be indexed by that constant.
  EXPECT_EQ(lines[3], "  @DrawButton,     ' Button draw handler");  // 16 wide: "CEveNumber" + 6
  // An unused type keeps its place with a 0; dropping the entry would shift each handler after it.
  EXPECT_EQ(lines[4], "  0,               ' CButton draw handler not used");
  // The last entry has no comma, and a space takes its place to keep the comments in line.
  EXPECT_EQ(lines[46], "  @DrawCEveNumber  ' CEveNumber draw handler");
  EXPECT_EQ(lines[47], ")");
  EXPECT_EQ(lines[48], "' ~Table of draw handler pointers");
  lines.clear();
  f.Generator.AddDrawHandlerTable(lines, olBasic, true);
  EXPECT_EQ(lines[2], "const DrawHandlerTable as TPointer[44] external");

  TFixtureScreen& one = f.AddScreen("One");
  f.AddScreen("Two");
  class TSpinner : public TStandInWidget, public IOvEnabledProperty {
   public:
    TSpinner() : TStandInWidget("TDgrEveSpinner", _otEveSpinner, _otUnknown) {}
    bool GetEnabled() override { return true; }
    void SetEnabled(bool) override {}
  };
  static_cast<TStandInWidget&>(one.AddControl(std::make_unique<TSpinner>())).TComponent::Name = "Spinner1";
  lines.clear();
  f.Generator.AddAnimationTable(lines, olBasic, false);
  // There is one slot for each screen, and 0 marks a screen without an animation. The spinner is
  // found on the screen itself: its type 34 is not in UsedTypes, which still holds 1 and 44.
  EXPECT_EQ(lines, (TStringList{"' Table of animations", "  ScreensEveAnimationTable[0] = @Spinner1",
                                "  ScreensEveAnimationTable[1] = 0", "' ~Table of animations", ""}));
  lines.clear();
  f.Generator.AddAnimationTable(lines, olBasic, true);
  EXPECT_EQ(lines.size(), 3u);
  lines.clear();
  f.Generator.AddAnimationTable(lines, olC, false);
  // C fills the array in its declaration, where Basic writes one assignment for each slot.
  EXPECT_EQ(lines[1], "void *ScreensEveAnimationTable[2] = {");
  EXPECT_EQ(lines[2], "  &Spinner1,");
  EXPECT_EQ(lines[3], "  0");
}

}  // namespace
}  // namespace test_libraries
}  // namespace qb::generators::test
