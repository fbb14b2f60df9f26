// The controller configuration routines in C and Pascal: TSC2006_Config,
// STMPE610_Config and TFTIntern_Config, whole, line for line. The expected
// lines are written by hand from the routines' steps with each language's
// words; the settings give the library constants that the settings readers
// answer for them. That the C routines compile is checked by
// tests/screen_codegen_e2e/test_c_pascal_sets.cpp.
#include <gtest/gtest.h>

#include "designer/core/configure.h"
#include "designer/generators/touch_startup.h"
#include "devkit/files.h"
#include "devkit/screen_fixture.h"
#include "devkit/screen_generation.h"

namespace qb::generators::test {
namespace test_c_pascal_config {

using namespace qb::designer;

// A landscape start screen with one button on the given board.
void StartScreen(TScreenFixture& f) {
  // The second argument false makes the screen a RAM one and the third, true, makes it landscape,
  // so the boards here are described with their longer side as the width: 320 by 240, or 480 by
  // 272.
  f.AddButton(f.AddScreen("Home", false, true), "Ok");
  // The three preparing calls run after the button is added, so they work on the finished design.
  // Both tests of the routines pass through here before they ask for any lines.
  f.Generator.FillUsedObjectTypes();
  f.Generator.SetDesignSize();
  f.Generator.SetLibraryCallNames();
}

// The internal controller's settings: no ping-pong, the offset without
// "0x".
void TivaSettings(TBoard& board) { SetTivaSettings(board, "1000", false); }

// One routine in one language. Name does double duty: Generate compares it to pick the board and
// the generator function, and the test prints it as the label of a failure.
struct TCase {
  const char* Name;
  // Either olC or olPascal. The label in the test calls anything that is not olC Pascal, so a
  // BASIC case added to the table would be reported under the wrong name.
  uint8_t Language;
  // One element is one generated line, compared with its spaces. Neighbouring literals without a
  // comma between them form a single long line, so a comma dropped between two elements merges two
  // expected lines and still compiles.
  TStringList Expected;
};

// The board of each routine: TSC2006 and STMPE610 with the settings of the
// complete test boards (chip select PORTB.0, reset PORTB.5; STMPE610 at
// 0x82, interrupts on touch and GPIO); the internal controller with a
// resistive panel, so its routine answers a byte.
TStringList Generate(const TCase& k, size_t& dialogs) {
  // Fields not set below keep their defaults. The TSC2006 and STMPE610 cases change only the touch
  // controller, and their expected 320 and 240 come from the default display size.
  TBoardSpec spec;
  // Copied into a std::string so that the comparisons below look at the text; comparing the const
  // char pointer with a literal would compare addresses.
  const std::string name = k.Name;
  if (name == "TSC2006") spec.TouchController = "TSC2006";
  if (name == "STMPE610") spec.TouchController = "STMPE610";
  // The comma operators keep the three assignments under the one condition. With semicolons the
  // size and the ARM architecture would be set for the other two routines as well.
  if (name == "TIVA") spec.Controller = "TIVA", spec.Size = "480x272", spec.Architecture = _arARM;
  // The specification has to be complete here, because the fixture takes it, together with the
  // language, when it is constructed.
  TScreenFixture f(spec, k.Language);
  CompleteBoard(f.Board(), true);
  // Comes after CompleteBoard, so that nothing written there can replace these settings. The
  // offset is given as "1000" and stands in the expected lines as 0x1000, which shows that the
  // generator adds the prefix.
  if (name == "TIVA") TivaSettings(f.Board());
  StartScreen(f);
  TStringList lines;
  // The three conditions exclude each other, so one routine is written per case. A name that
  // matches none leaves the list empty, and the comparison with the expected lines then fails.
  if (name == "TSC2006") AddTSC2006Config(f.Generator, lines);
  if (name == "STMPE610") AddSTMPE610Config(f.Generator, lines);
  if (name == "TIVA") AddTFTInternConfig(f.Generator, lines);
  // Counted while the fixture still exists, for it ends with this function. The count goes out
  // through the parameter because the return value is already taken by the lines.
  dialogs = f.Dialogs.Shown.size();
  return lines;
}

}  // namespace test_c_pascal_config

using namespace test_c_pascal_config;

// Compares each whole list, so a missing, additional, reordered or differently spaced line fails
// the case. The blank lines at the start and the end belong to the routine's text and are compared
// too.
TEST(ScreenConfigCPascal, ConfigurationRoutinesLineForLine) {
  // Each routine stands in C and then in Pascal with the same steps. From one to the other "|"
  // becomes "or", "&" becomes "@", "=" becomes ":=", "!=" becomes "<>", and the indent grows from
  // two spaces to four. An early "return X;" becomes "Result := X;" followed by "Exit;" inside a
  // begin and end block, while the last return needs no Exit. Double spaces, as before
  // _TSC2006_CB1_SWRST, are part of the text in both languages.
  const TCase cases[] = {
      {"TSC2006",
       olC,
       {"",
        "void TSC2006_Config() {",
        "",
        "  GPIO_Digital_Output(&PORTB, _GPIO_PINMASK_0);",
        "  GPIO_Digital_Output(&PORTB, _GPIO_PINMASK_5);",
        "  TSC2006_Reset();",
        "  TSC2006_WriteCB1(_TSC2006_CB1_RES_12_BIT | _TSC2006_CB1_STOP |  _TSC2006_CB1_SWRST);",
        "  TSC2006_WriteCB1(0);",
        "  TSC2006_WriteCB0(_TSC2006_CB0_CMD_WRITE_REG |  _TSC2006_CB0_ADDR_CFR0,",
        "                    (_TSC2006_CFR0_TSC_CONV |  _TSC2006_CFR0_STS_NRML | _TSC2006_CFR0_RM_12_BIT | "
        "_TSC2006_CFR0_CLK_4MHz | _TSC2006_CFR0_PVS_100uS | ",
        "                    _TSC2006_CFR0_PRE_84us | _TSC2006_CFR0_SNS_96us | _TSC2006_CFR0_LSM_OFF));",
        "  TSC2006_WriteCB0(_TSC2006_CB0_CMD_WRITE_REG, _TSC2006_CB0_ADDR_CFR1  | _TSC2006_CFR1_BTD_0mS);",
        "  TSC2006_WriteCB0(_TSC2006_CB0_CMD_WRITE_REG | _TSC2006_CB0_ADDR_CFR2, (_TSC2006_CFR2_DAV1 | "
        "_TSC2006_CFR2_ZONE_DIS | _TSC2006_CFR2_MAVE_DIS));",
        "  TSC2006_WriteCB1(_TSC2006_CB1_RES_12_BIT | _TSC2006_CB1_CF_XYZ1Z2_SCAN);",
        "  TSC2006_SetTouchPressureThreshold(500);",
        "  TSC2006_SetDisplaySize(320, 240);",
        "}",
        ""}},
      {"TSC2006",
       olPascal,
       {"",
        "procedure TSC2006_Config() ;",
        "begin",
        "",
        "    GPIO_Digital_Output(@PORTB, _GPIO_PINMASK_0);",
        "    GPIO_Digital_Output(@PORTB, _GPIO_PINMASK_5);",
        "    TSC2006_Reset();",
        "    TSC2006_WriteCB1(_TSC2006_CB1_RES_12_BIT or _TSC2006_CB1_STOP or  _TSC2006_CB1_SWRST);",
        "    TSC2006_WriteCB1(0);",
        "    TSC2006_WriteCB0(_TSC2006_CB0_CMD_WRITE_REG or  _TSC2006_CB0_ADDR_CFR0,",
        "                      (_TSC2006_CFR0_TSC_CONV or  _TSC2006_CFR0_STS_NRML or _TSC2006_CFR0_RM_12_BIT or "
        "_TSC2006_CFR0_CLK_4MHz or _TSC2006_CFR0_PVS_100uS or ",
        "                      _TSC2006_CFR0_PRE_84us or _TSC2006_CFR0_SNS_96us or _TSC2006_CFR0_LSM_OFF));",
        "    TSC2006_WriteCB0(_TSC2006_CB0_CMD_WRITE_REG, _TSC2006_CB0_ADDR_CFR1  or _TSC2006_CFR1_BTD_0mS);",
        "    TSC2006_WriteCB0(_TSC2006_CB0_CMD_WRITE_REG or _TSC2006_CB0_ADDR_CFR2, (_TSC2006_CFR2_DAV1 or "
        "_TSC2006_CFR2_ZONE_DIS or _TSC2006_CFR2_MAVE_DIS));",
        "    TSC2006_WriteCB1(_TSC2006_CB1_RES_12_BIT or _TSC2006_CB1_CF_XYZ1Z2_SCAN);",
        "    TSC2006_SetTouchPressureThreshold(500);",
        "    TSC2006_SetDisplaySize(320, 240);",
        "end;",
        ""}},
      {"STMPE610",
       olC,
       {"",
        "char STMPE610_Config() {",
        "",
        "  STMPE610_SetI2CAddress(STMPE610_I2C_ADDR0);",
        "  if (STMPE610_IsOperational() != 0){",
        "    return STMPE610_IO_NOT_OPERATIONAL;",
        "  }",
        "",
        "  STMPE610_Reset();",
        "  STMPE610_Module(STMPE610_MODULE_TS | STMPE610_MODULE_ADC, STMPE610_ENABLE);",
        "  STMPE610_AlternateFunction(STMPE610_GPIO_PIN1, STMPE610_ENABLE);",
        "  STMPE610_SetGPIOPin(STMPE610_GPIO_PIN1, 0);   // IN1 to \"0\" -> I2C communication",
        "  STMPE610_SetSize(320,240);",
        "  STMPE610_Module(STMPE610_MODULE_TS | STMPE610_MODULE_ADC, STMPE610_ENABLE);",
        "  STMPE610_EnableInterrupt(STMPE610_IE_TOUCH_DET | STMPE610_IE_GPIO, STMPE610_ENABLE);",
        "  STMPE610_ConfigureInterrupt(STMPE610_INT_POLARITY_ACTIVE_LOW | STMPE610_INT_TYPE_EDGE | "
        "STMPE610_INT_ENABLE_ALL);",
        "  STMPE610_SetADC(STMPE610_ADC_CTRL1_SAMPLETIME_80 | STMPE610_ADC_CTRL1_ADC_12BIT | "
        "STMPE610_ADC_CTRL1_INT_REFERENCE);",
        "  Delay_ms(10); Delay_ms(10);",
        "  STMPE610_SetADCClock(STMPE610_ADC_CTRL2_6500_kHZ);",
        "  STMPE610_AlternateFunction(STMPE610_GPIO_PIN4 | STMPE610_GPIO_PIN5 | STMPE610_GPIO_PIN6 | "
        "STMPE610_GPIO_PIN7, STMPE610_DISABLE);",
        "  STMPE610_ConfigureTSC(STMPE610_TSC_CFG_AVE_CTRL_4S, STMPE610_TSC_CFG_TOUCH_DET_DELAY_500uS, "
        "STMPE610_TSC_CFG_TOUCH_SETTLING_500uS);",
        "  STMPE610_SetFIFOThreshold(1);",
        "  STMPE610_ResetFIFO();",
        "  STMPE610_TSIDrive(STMPE610_TSC_I_DRIVE_50mA);",
        "  STMPE610_TSControl(STMPE610_TSC_CTRL_TRACK0 | STMPE610_TSC_CTRL_ACQU_XYZ | STMPE610_TSC_CTRL_ENABLE);",
        "  STMPE610_ZDataFraction(STMPE610_FRACP4_WHOLP4);",
        "  STMPE610_SetTouchPressureThreshold(6);",
        "  STMPE610_ClearInterrupts();",
        "  STMPE610_WriteReg(STMPE610_INT_CTRL_REG, 0x01);",
        "  return STMPE610_OK;",
        "}",
        ""}},
      {"STMPE610",
       olPascal,
       {"",
        "function STMPE610_Config()  : byte;",
        "begin",
        "",
        "    STMPE610_SetI2CAddress(STMPE610_I2C_ADDR0);",
        "    if (STMPE610_IsOperational() <> 0) then",
        "    begin",
        "        Result := STMPE610_IO_NOT_OPERATIONAL;",
        "        Exit;",
        "    end;",
        "",
        "    STMPE610_Reset();",
        "    STMPE610_Module(STMPE610_MODULE_TS or STMPE610_MODULE_ADC, STMPE610_ENABLE);",
        "    STMPE610_AlternateFunction(STMPE610_GPIO_PIN1, STMPE610_ENABLE);",
        "    STMPE610_SetGPIOPin(STMPE610_GPIO_PIN1, 0);   // IN1 to \"0\" -> I2C communication",
        "    STMPE610_SetSize(320,240);",
        "    STMPE610_Module(STMPE610_MODULE_TS or STMPE610_MODULE_ADC, STMPE610_ENABLE);",
        "    STMPE610_EnableInterrupt(STMPE610_IE_TOUCH_DET or STMPE610_IE_GPIO, STMPE610_ENABLE);",
        "    STMPE610_ConfigureInterrupt(STMPE610_INT_POLARITY_ACTIVE_LOW or STMPE610_INT_TYPE_EDGE or "
        "STMPE610_INT_ENABLE_ALL);",
        "    STMPE610_SetADC(STMPE610_ADC_CTRL1_SAMPLETIME_80 or STMPE610_ADC_CTRL1_ADC_12BIT or "
        "STMPE610_ADC_CTRL1_INT_REFERENCE);",
        "    Delay_ms(10); Delay_ms(10);",
        "    STMPE610_SetADCClock(STMPE610_ADC_CTRL2_6500_kHZ);",
        "    STMPE610_AlternateFunction(STMPE610_GPIO_PIN4 or STMPE610_GPIO_PIN5 or STMPE610_GPIO_PIN6 or "
        "STMPE610_GPIO_PIN7, STMPE610_DISABLE);",
        "    STMPE610_ConfigureTSC(STMPE610_TSC_CFG_AVE_CTRL_4S, STMPE610_TSC_CFG_TOUCH_DET_DELAY_500uS, "
        "STMPE610_TSC_CFG_TOUCH_SETTLING_500uS);",
        "    STMPE610_SetFIFOThreshold(1);",
        "    STMPE610_ResetFIFO();",
        "    STMPE610_TSIDrive(STMPE610_TSC_I_DRIVE_50mA);",
        "    STMPE610_TSControl(STMPE610_TSC_CTRL_TRACK0 or STMPE610_TSC_CTRL_ACQU_XYZ or "
        "STMPE610_TSC_CTRL_ENABLE);",
        "    STMPE610_ZDataFraction(STMPE610_FRACP4_WHOLP4);",
        "    STMPE610_SetTouchPressureThreshold(6);",
        "    STMPE610_ClearInterrupts();",
        "    STMPE610_WriteReg(STMPE610_INT_CTRL_REG, 0x01);",
        "    Result := STMPE610_OK;",
        "end;",
        ""}},
      {"TIVA",
       olC,
       {"char TFTIntern_Config() {",
        "TLCDRasterTiming Timings;",
        "",
        "  GPIO_Alternate_Function_Enable(&_GPIO_MODULE_LCD_RASTER_24BPP);",
        "  SYSCTL_RCGCLCD = 0x01;",
        "  TFTIntern_ModeSet(_TFT_INTERN_MODE_RASTER, 9000000, 8000000);",
        "  TFTIntern_RasterConfigSet(_RASTER_FMT_ACTIVE_24BPP_UNPACKED | "
        "(_RASTER_LOAD_DATA_ONLY | _RASTER_LOAD_PALETTE_ONLY), 0);",
        "  Timings.config =  _RASTER_TIMING_SYNCS_ON_RISING_PIXCLK | _RASTER_TIMING_ACTIVE_HIGH_OE | "
        "_RASTER_TIMING_ACTIVE_LOW_PIXCLK | _RASTER_TIMING_ACTIVE_LOW_HSYNC | _RASTER_TIMING_ACTIVE_LOW_VSYNC;",
        "  Timings.displayWidth  = 480;",
        "  Timings.displayHeight = 272;",
        "  Timings.horizontalFrontPorch = 8;",
        "  Timings.horizontalBackPorch  = 43;",
        "  Timings.horizontalSyncWidth  = 41;",
        "  Timings.verticalFrontPorch   = 4;",
        "  Timings.verticalBackPorch    = 12;",
        "  Timings.verticalSyncWidth    = 10;",
        "  Timings.biasLineCount        = 0;",
        "  TFTIntern_RasterTimingSet(&Timings);",
        "  TFTIntern_SetDisplaySize(480, 272);",
        "  TFTIntern_DMAConfigSet(_TFT_INTERN_DMA_PRIORITY_7 | _TFT_INTERN_DMA_FIFORDY_512_WORDS | "
        "_TFT_INTERN_DMA_BURST_16 | _TFT_INTERN_DMA_BYTE_ORDER_3210);",
        "  TFTIntern_RasterFrameBufferSet(0, (unsigned long *)(0x10000000+0x1000),261120);",
        "  TFTIntern_RasterPaletteSet(_TFT_INTERN_PALETTE_TYPE_DIRECT, (unsigned long *)(0x10000000), 0, 0, 0);",
        "  TFTIntern_SetMemoryStartAddr((unsigned int *)(0x10000000));",
        "  TFTIntern_RasterEnable();",
        "}",
        ""}},
      {"TIVA",
       olPascal,
       {"function TFTIntern_Config()  : byte;",
        "var Timings : TLCDRasterTiming;",
        "begin",
        "",
        "    GPIO_Alternate_Function_Enable(@_GPIO_MODULE_LCD_RASTER_24BPP);",
        "    SYSCTL_RCGCLCD := 0x01;",
        "    TFTIntern_ModeSet(_TFT_INTERN_MODE_RASTER, 9000000, 8000000);",
        "    TFTIntern_RasterConfigSet(_RASTER_FMT_ACTIVE_24BPP_UNPACKED or "
        "(_RASTER_LOAD_DATA_ONLY or _RASTER_LOAD_PALETTE_ONLY), 0);",
        "    Timings.config :=  _RASTER_TIMING_SYNCS_ON_RISING_PIXCLK or _RASTER_TIMING_ACTIVE_HIGH_OE or "
        "_RASTER_TIMING_ACTIVE_LOW_PIXCLK or _RASTER_TIMING_ACTIVE_LOW_HSYNC or _RASTER_TIMING_ACTIVE_LOW_VSYNC;",
        "    Timings.displayWidth  := 480;",
        "    Timings.displayHeight := 272;",
        "    Timings.horizontalFrontPorch := 8;",
        "    Timings.horizontalBackPorch  := 43;",
        "    Timings.horizontalSyncWidth  := 41;",
        "    Timings.verticalFrontPorch   := 4;",
        "    Timings.verticalBackPorch    := 12;",
        "    Timings.verticalSyncWidth    := 10;",
        "    Timings.biasLineCount        := 0;",
        "    TFTIntern_RasterTimingSet(@Timings);",
        "    TFTIntern_SetDisplaySize(480, 272);",
        "    TFTIntern_DMAConfigSet(_TFT_INTERN_DMA_PRIORITY_7 or _TFT_INTERN_DMA_FIFORDY_512_WORDS or "
        "_TFT_INTERN_DMA_BURST_16 or _TFT_INTERN_DMA_BYTE_ORDER_3210);",
        "    TFTIntern_RasterFrameBufferSet(0, ^dword(0x10000000+0x1000),261120);",
        "    TFTIntern_RasterPaletteSet(_TFT_INTERN_PALETTE_TYPE_DIRECT, ^dword(0x10000000), 0, 0, 0);",
        "    TFTIntern_SetMemoryStartAddr(^word(0x10000000));",
        "    TFTIntern_RasterEnable();",
        "end;",
        ""}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(std::string(k.Name) + (k.Language == olC ? " C" : " Pascal"));
    // Starts at zero for each case and is overwritten by Generate through its reference parameter.
    size_t dialogs = 0;
    // Has to stay a statement of its own before the check of the dialogs, because this call is
    // what fills the count.
    EXPECT_EQ(Generate(k, dialogs), k.Expected);
    // A routine with the right lines still fails if the generator showed a message on the way,
    // since the settings of these boards are meant to be complete.
    EXPECT_EQ(dialogs, 0u);
  }
}

// The heads and ends that follow the board's touch controller: the
// internal controller's routine has no result on a TSC2006 board; BASIC
// keeps its words.
TEST(ScreenConfigCPascal, InternalControllerHeadFollowsTheTouchController) {
  // One head and end of the same TFTIntern_Config. Only the language and the touch controller
  // vary, so a difference between two rows of one language comes from the touch controller alone.
  struct THead {
    uint8_t Language;
    const char* Touch;
    TStringList Frame;  // head, local, [begin,] ... last two lines
  };
  // With TSC2006 the routine has no result: void, procedure, sub procedure. With "Default" the
  // BASIC head turns into a sub function "as byte", while its end stays "end sub". The C and
  // Pascal heads with a result are covered by the TIVA cases of the test above.
  const THead heads[] = {
      {olC, "TSC2006", {"void TFTIntern_Config() {", "TLCDRasterTiming Timings;", "}", ""}},
      {olPascal, "TSC2006", {"procedure TFTIntern_Config() ;", "var Timings : TLCDRasterTiming;", "end;", ""}},
      {olBasic, "TSC2006", {"sub procedure TFTIntern_Config() ", "dim Timings as TLCDRasterTiming", "end sub", ""}},
      {olBasic, "Default", {"sub function TFTIntern_Config()  as byte", "dim Timings as TLCDRasterTiming", "end sub", ""}},
  };
  for (const THead& h : heads) {
    // std::to_string promotes the uint8_t to int, so the label shows the language's number;
    // streamed directly it would appear as a character.
    SCOPED_TRACE(std::to_string(h.Language) + " " + h.Touch);
    TBoardSpec spec;
    // Here the board is the same for each row, so the comma operators only join the assignments.
    // The display is the 480x272 one that the TIVA case of Generate uses.
    spec.Controller = "TIVA", spec.Size = "480x272", spec.Architecture = _arARM, spec.TouchController = h.Touch;
    TScreenFixture f(spec, h.Language);
    // The same order as in Generate: the board is completed, the internal controller's settings
    // are written over it, and the screen is added before the routine is asked for.
    CompleteBoard(f.Board(), true);
    TivaSettings(f.Board());
    StartScreen(f);
    TStringList lines;
    AddTFTInternConfig(f.Generator, lines);
    // Must be an ASSERT: with fewer than two lines, size() - 2 in the next statement would wrap
    // round to a huge index. Four is the number of lines compared.
    ASSERT_GE(lines.size(), 4u);
    // Takes the first two and the last two lines and skips the body, so "begin" and the steps are
    // not checked here. The parentheses around the list are needed because the macro would
    // otherwise split its arguments at the commas inside the braces.
    EXPECT_EQ((TStringList{lines[0], lines[1], lines[lines.size() - 2], lines.back()}), h.Frame);
  }
}

}  // namespace qb::generators::test
