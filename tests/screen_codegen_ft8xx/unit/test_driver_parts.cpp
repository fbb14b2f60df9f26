// The driver's graphics-RAM loading, configuration records and start-up,
// and the events module, as text: which routines and records are written
// for which designs and boards, the values computed from the board, and
// what regenerating the events module keeps of the user's text. The e2e
// area builds and runs the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "designer/core/board.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"

namespace qb::generators::test {
namespace test_driver_parts {
namespace {

using ft8xx::TCodeGeneratorFT800_Basic;

// Whole lines are compared, so the indentation and trailing blanks are part of what is checked: "
// SPI1_Init()" is not found in a text that holds "  spi1_init()" or the same call at four blanks.
bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
// Searches inside each line, which suits checks that something is absent, since a fragment is then
// caught at any indentation. An empty list contains nothing, so an absence check on a routine that
// was not written passes by itself and needs a presence check beside it.
bool Contains(const TStringList& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}
// The brackets make leading and trailing blanks and empty lines visible in a failure message.
std::string Joined(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += "[" + l + "]\n";
  return text;
}
// The head is matched as a prefix, so callers can leave out the parameters. The result runs to the
// first "end sub" at column 0 and includes it. It is empty when the head or its end is not found.
TStringList Routine(const TStringList& lines, const std::string& head) {
  auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
  // With no head found, this searches the empty range from end to end and gives end again, so the
  // test below covers both failures without reading past the list.
  auto end = std::find(at, lines.end(), "end sub");
  return at == lines.end() || end == lines.end() ? TStringList{} : TStringList(at, end + 1);
}

// Runs the steps in the order used by the tests here: the used types, the resources, then the
// driver. A null driver is recorded as a failure and becomes an empty list, so the caller goes on
// without touching a null pointer. EXPECT is needed because a fatal assertion cannot be used in a
// function that returns a value.
TStringList Driver(TFt8xxFixture& f) {
  f.Generator.FillUsedObjectTypes();
  f.Generator.GenerateResources();
  const auto driver = f.Generator.GenerateDriver();
  EXPECT_NE(driver, nullptr) << f.Shown();
  return driver ? *driver : TStringList{};
}

// ---- graphics-RAM loading --------------------------------------------------------------------

// Which of the four routines a design gets, and whether the screen drawing
// loads: no pictures, savers, sketches or custom fonts → none; only static
// pictures → the static part alone; pictures with built-in fonts only →
// clearing over the picture types, no font loading; a sketch alone → its
// buffers, no allocator, no clearing.
TEST(Ft8xxResourceLoading, RoutinesByDesign) {
  // Build fills a fresh fixture. The four flags say which pieces of text must exist, and Load
  // covers both the routine and its call. LoadHas holds whole lines and LoadHasNot fragments, both
  // looked up in the loading routine alone.
  struct TCase {
    const char* Name;
    std::function<void(TFt8xxFixture&)> Build;
    bool Load, Clear, Images, Fonts;
    std::vector<std::string> LoadHas, LoadHasNot;
  };
  const std::vector<TCase> cases = {
      {"a box only",
       [](TFt8xxFixture& f) { f.AddWidget(f.AddScreen("Home", true), "Box1", 14); },
       false, false, false, false, {}, {}},
      {"only static pictures",
       [](TFt8xxFixture& f) {
         // Home is a constant screen here, and the image's last argument is true. The RAM case
         // below has a RAM screen and passes false, which is the difference that decides between
         // static and dynamic loading.
         auto& home = f.AddScreen("Home", true);
         qb::test::WriteAll(f.Folder / "logo.bmp", BmpBytes(16, 4, 1, {0, 0xFFFFFF}));
         f.AddImage(home, "Logo", f.Folder / "logo.bmp", 16, 4, true);
       },
       true, false, false, false,
       {"  if (loadOptions and PNRA_LOAD_RES_STATIC) then",
        "        currSource = FT800_RES_LoadBitmapAddr(pCImage^.Source, pCImage^.Picture_Name)"},
       {"PNRA_LOAD_RES_DYNAMIC", "ClearDynObjSource", "_RES_BeginLoad"}},
      {"RAM pictures and a built-in font",
       [](TFt8xxFixture& f) {
         auto& home = f.AddScreen("Home");
         qb::test::WriteAll(f.Folder / "logo.bmp", BmpBytes(16, 4, 1, {0, 0xFFFFFF}));
         f.AddImage(home, "Logo", f.Folder / "logo.bmp", 16, 4, false);
         // The label is a text object, so without the built-in font it would ask for font loading.
         // With it, Fonts is expected to be false and the loading routine must not mention
         // FontHandle.
         f.AddText(home, "L1", 5, "Roboto", 24).SystemFont = true;
       },
       true, true, true, false,
       {"    ClearDynObjSource()", "    if (FT800_RES_BeginLoad(tmpDynResStart)) then",
        "        SetIdenticalImageSources(pImage^.Picture_Name, currSource)"},
       {"FontHandle", "SetIdenticalFontSources", "PNRA_LOAD_RES_STATIC"}},
      {"a sketch alone",
       [](TFt8xxFixture& f) { f.AddWidget(f.AddScreen("Home"), "Sketch1", 36); },
       true, false, false, false,
       {"      pEveSketch^.Source = tmpDynResStart", "      FT800_CP_CmdMemZero(pEveSketch^.Source, eveSketchRawBmpSize)"},
       {"_RES_BeginLoad", "ClearDynObjSource"}},
  };
  // Each case gets its own fixture, so the screens and picture files of one design cannot add
  // routines to the next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFt8xxFixture f;
    c.Build(f);
    const TStringList d = Driver(f);
    // The call and the definition are checked apart: a call without its routine would not build,
    // and a routine without its call would never load anything.
    EXPECT_EQ(Has(d, "  LoadCurrentScreenResToGRAM(aOptions)"), c.Load);
    const TStringList load = Routine(d, "sub procedure LoadCurrentScreenResToGRAM(");
    EXPECT_EQ(!load.empty(), c.Load) << Joined(d);
    EXPECT_EQ(Contains(d, "sub procedure ClearDynObjSource()"), c.Clear);
    EXPECT_EQ(Contains(d, "sub procedure SetIdenticalImageSources("), c.Images);
    EXPECT_EQ(Contains(d, "sub procedure SetIdenticalFontSources("), c.Fonts);
    for (const auto& line : c.LoadHas) EXPECT_TRUE(Has(load, line)) << line << "\n" << Joined(load);
    for (const auto& part : c.LoadHasNot) EXPECT_FALSE(Contains(load, part)) << part << "\n" << Joined(load);
  }
}

// Custom fonts on RAM text objects: each loaded where it is still -1 and
// handed on to the objects of the same font; the clearing covers the text
// type, and the font routine counts down at its top.
TEST(Ft8xxResourceLoading, DynamicFontsAreLoadedOnceAndShared) {
  TFt8xxFixture f;
  auto& home = f.AddScreen("Home");
  // Both labels get the same font arguments, so they count as two users of one font. With a single
  // label the handing on to other objects would have nothing to act on.
  f.AddText(home, "L1", 5, "DejaVu Sans", 12, 65, 70);
  f.AddText(home, "L2", 5, "DejaVu Sans", 12, 65, 70);
  const TStringList d = Driver(f);
  const TStringList load = Routine(d, "sub procedure LoadCurrentScreenResToGRAM(");
  // Read as nested steps: a label whose FontHandle is 16 or more is passed over, and one whose
  // Source is no longer -1 is not loaded again. L1 starts at -1, so the font is loaded and its
  // address is handed on by font name; when the loop comes to L2, its Source is already set and
  // the load is skipped.
  for (const char* line : {"      if (pLabel^.FontHandle < 16) then", "        if (pLabel^.Source = -1) then",
                           "          currSource = FT800_RES_LoadFont(pLabel^.FontName)",
                           "          SetIdenticalFontSources(pLabel^.FontName, currSource)"})
    EXPECT_TRUE(Has(load, line)) << line << "\n" << Joined(load);
  const TStringList fonts = Routine(d, "sub procedure SetIdenticalFontSources(");
  ASSERT_FALSE(fonts.empty());
  // The head is compared in full because the blank after "(" and the code-memory type of the name
  // are part of the expected text.
  EXPECT_EQ(fonts[0], "sub procedure SetIdenticalFontSources( dim AFontName as ^code far byte, dim ASource as longword)");
  EXPECT_TRUE(Has(fonts, "    dec(i)"));
  // The value written here must be the one the loading routine tests for. With another value the
  // cleared labels would look loaded, and their fonts would not be loaded again.
  EXPECT_TRUE(Has(Routine(d, "sub procedure ClearDynObjSource()"), "    pLabel^.Source = -1"));
}

// ---- touch processing ------------------------------------------------------------------------

// Only RAM objects on an 8-bit board: the RAM forms of the hit test and of
// the event dispatch alone; no click effects without check boxes, radio
// buttons and toggles. Constant objects: the code-memory forms, reached
// through the object's untyped address.
TEST(Ft8xxTouch, FormsByObjectKinds) {
  {
    // Type 13 is the RAM box and type 14 below its constant form, as the TBoxPtr and TCBoxPtr in
    // the expected lines show. Each block has its own fixture, so the two forms do not mix.
    TFt8xxFixture f;
    f.AddWidget(f.AddScreen("Home"), "Box1", 13);
    const TStringList d = Driver(f);
    const TStringList inside = Routine(d, "sub function IsInsideObject(");
    EXPECT_TRUE(Has(inside, "  dim ptrPressRect   as TRectPtr"));
    // The longer name is searched because the RAM name is its beginning: a search for
    // "ptrPressRect" would also match the line that must be there.
    EXPECT_FALSE(Contains(inside, "ptrPressRectC"));
    const TStringList on = Routine(d, "sub procedure OnEvent(");
    EXPECT_TRUE(Has(on, "  dim pEvent  as  ^TEvent"));
    EXPECT_FALSE(Contains(on, "ProcessCEvent"));
    EXPECT_TRUE(Has(on, "      ppEvent = (@TBoxPtr(AObjInfo^.Obj)^.OnUp)")) << Joined(on);
    EXPECT_FALSE(Contains(d, "ProcessIntrinsicClickEffects"));
  }
  {
    TFt8xxFixture f;
    auto& home = f.AddScreen("Home", true);
    f.AddWidget(home, "Box1", 14);
    // The check box is what brings in ProcessIntrinsicClickEffects. The box alone, as in the block
    // above, must not.
    f.AddText(home, "Check1", 21, "DejaVu Sans", 10, 65, 70);
    const TStringList d = Driver(f);
    const TStringList on = Routine(d, "sub procedure OnEvent(");
    EXPECT_TRUE(Has(on, "  dim ppEventC as ^code far ^TCEvent"));
    EXPECT_TRUE(Has(on, "      ppEventC = TPointer(@TCBoxPtr(AObjInfo^.Obj)^.OnUp)")) << Joined(on);
    EXPECT_TRUE(Has(on, "    ProcessCEvent(pEventC)"));
    const TStringList up = Routine(d, "sub procedure Process_TP_Up(");
    EXPECT_TRUE(Has(up, "    ProcessIntrinsicClickEffects(@actObj)"));
    // With constant screens the current screen is known by its number, so the redraw passes
    // CurrentScreenID and not a pointer.
    EXPECT_TRUE(Has(up, "    DrawScreen(CurrentScreenID)"));
    // The hit test: the four blocks chained by "else", every "if" closed.
    const TStringList inside = Routine(d, "sub function IsInsideObject(");
    EXPECT_TRUE(Has(inside, "      ptrPressRectC = TCRectPtr(TPointer(@TCBoxPtr(AObjInfo^.Obj)^.Left_))")) << Joined(inside);
    // The -1 makes the last row the bottom edge. With Top 10 and Height 5 the rows are 10 to 14: Y
    // = 14 gives 14 >= 14 and is inside, Y = 15 is outside.
    EXPECT_TRUE(Has(inside, "            if (ptrPressRectC^.Top +ptrPressRectC^.Height-1 >= Y) then"));
    // Whole lines are counted, so this sees only an "else" at exactly four blanks, the level that
    // links the blocks; one nested deeper does not disturb the count.
    EXPECT_EQ(std::count(inside.begin(), inside.end(), "    else"), 1);
    // Counts the nesting: every line that begins with "if (" opens a level and every "end if"
    // closes one. An "else" changes nothing, and the later lines of a long condition do not begin
    // with "if (".
    int open = 0;
    for (const auto& line : inside) {
      // On a blank line find_first_not_of gives npos, and substr would throw for it. Taking the
      // smaller of that and the line's size yields an empty string instead.
      const std::string t = line.substr(std::min(line.find_first_not_of(' '), line.size()));
      if (t.rfind("if (", 0) == 0) ++open;
      if (t == "end if") --open;
    }
    EXPECT_EQ(open, 0) << Joined(inside);
  }
}

// The touched object's flags: buttons and boxes test their gradient in
// both searches; a toggle compares its background; a label sets none.
TEST(Ft8xxTouch, PressedLookFlags) {
  TFt8xxFixture f;
  auto& home = f.AddScreen("Home");
  // The button and the label stand on one screen so that the same search routine shows both
  // results: the test for a pressed look written for the button and left out for the label.
  f.AddText(home, "B1", 1, "DejaVu Sans", 10, 65, 70);
  f.AddText(home, "L1", 5, "DejaVu Sans", 10, 65, 70);
  const TStringList d = Driver(f);
  const TStringList xy = Routine(d, "sub function GetActiveObjectByXY(");
  // These three lines are one condition. The look changes when the pressed colour differs, or when
  // a gradient is on and its pressed end colour differs. With the gradient off, a different
  // Press_ColorTo alone must not count, since that colour is not drawn.
  EXPECT_TRUE(Has(xy, "              if ((pButton^.Press_Color <> pButton^.Color) or")) << Joined(xy);
  EXPECT_TRUE(Has(xy, "                  ((pButton^.Gradient <> _FT800_BRUSH_GR_NONE) and"));
  EXPECT_TRUE(Has(xy, "                   (pButton^.Press_ColorTo <> pButton^.ColorTo))) then"));
  EXPECT_FALSE(Contains(xy, "pLabel^.Press_Color"));
  // The search by tag needs the same condition as the search by position, only at a shallower
  // nesting, so the expected indentation differs.
  const TStringList tag = Routine(d, "sub function GetActiveObjectByTag(");
  EXPECT_TRUE(Has(tag, "            ((pButton^.Gradient <> _FT800_BRUSH_GR_NONE) and")) << Joined(tag);
  // The object is kept as a plain byte pointer whatever its type. OnEvent has to cast it back to
  // the right type, as in TBoxPtr(AObjInfo^.Obj), before it reads a field.
  EXPECT_TRUE(Has(tag, "        AObjInfo^.Obj   = TBytePtr(pButton)"));
}

// The screen's events: with constant screens through the working copy,
// constant or RAM event by its Static_ flag; the tag change fires whether
// or not an object is touched.
TEST(Ft8xxTouch, ScreenEvents) {
  for (bool constant : {true, false}) {
    SCOPED_TRACE(constant);
    TFt8xxFixture f;
    // The box type follows the kind of screen: 14 on a constant one, 13 on a RAM one.
    f.AddWidget(f.AddScreen("Home", constant), "Box1", constant ? 14 : 13);
    const TStringList d = Driver(f);
    const TStringList tag = Routine(d, "sub procedure Process_TP_TagChange(");
    const TStringList down = Routine(d, "sub procedure Process_TP_Down(");
    if (constant) {
      // The routine is compared as a whole, so an added condition on the touched object would fail
      // the test as surely as a missing line.
      EXPECT_EQ(tag, (TStringList{"sub procedure Process_TP_TagChange()", "  ' Screen Event",
                                  "  if (CurrentOvScreen.Active) then", "    if (CurrentOvScreen.Static_) then",
                                  "      ProcessCEvent(CurrentOvScreen.OnTagChange)", "    else",
                                  "      ProcessEvent(CurrentOvScreen.OnTagChange)", "    end if", "  end if",
                                  "end sub"}));
      EXPECT_TRUE(Has(down, "        ProcessCEvent(CurrentOvScreen.OnDown)")) << Joined(down);
      EXPECT_TRUE(Has(down, "    DrawScreen(CurrentScreenID)"));
    } else {
      EXPECT_EQ(tag, (TStringList{"sub procedure Process_TP_TagChange()", "  ' Screen Event",
                                  "  if (CurrentScreen^.Active) then", "    ProcessEvent(CurrentScreen^.OnTagChange)",
                                  "  end if", "end sub"}));
      // The screen's own event runs when the screen also listens to touches on objects, or when no
      // object was touched (Obj is 0). A touch on an object with SniffObjectEvents off therefore
      // does not reach the screen's OnDown.
      EXPECT_TRUE(Has(down, "    if ((CurrentScreen^.SniffObjectEvents) or (TouchS.ActObjInfo.Obj = 0)) then"));
      EXPECT_TRUE(Has(down, "      ProcessEvent(CurrentScreen^.OnDown)")) << Joined(down);
      // Without constant screens the redraw takes the screen's pointer, where the other variant
      // takes its number. The argument has to match the head that DrawScreen is given for the same
      // design.
      EXPECT_TRUE(Has(down, "    DrawScreen(CurrentScreen)"));
    }
  }
}

// ---- configuration records ------------------------------------------------------------------

TEST(Ft8xxChipConfig, ComputedValues) {
  struct TCase {
    std::string Got, Want;
  };
  // The functions are static, so no board or fixture is needed. OutBitsValue packs three fields of
  // three bits: 6, 6, 6 is 110 110 110 in binary, or 6*64 + 6*8 + 6 = 438, which is 0x01B6.
  // RotateValue gives "1" for "2" as well as for "1".
  const std::vector<TCase> cases = {
      {TCodeGeneratorFT800_Basic::SwizzleValue(qb::designer::_roBGR, qb::designer::_boREVERSE), "0x0003"},
      {TCodeGeneratorFT800_Basic::SwizzleValue(qb::designer::_roRGB, qb::designer::_boNORMAL), "0x0000"},
      {TCodeGeneratorFT800_Basic::SwizzleValue(qb::designer::_roGBR, qb::designer::_boNORMAL), "0x0008"},
      {TCodeGeneratorFT800_Basic::SwizzleValue(qb::designer::_roRBG, qb::designer::_boREVERSE), "0x000F"},
      {TCodeGeneratorFT800_Basic::OutBitsValue(6, 6, 6), "0x01B6"},
      {TCodeGeneratorFT800_Basic::RotateValue("0"), "0"},
      {TCodeGeneratorFT800_Basic::RotateValue("1"), "1"},
      {TCodeGeneratorFT800_Basic::RotateValue("2"), "1"},
      {TCodeGeneratorFT800_Basic::RotateValue(""), "1"},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Got, c.Want);
}

// The records and the start-up by board: touch off, resistive and
// capacitive chips, manual and preset calibration, the FT800's clock.
TEST(Ft8xxChipConfig, RecordsAndStartUpByBoard) {
  // Has holds whole lines and HasNot fragments, both looked up in the complete driver. Frequency
  // is text because board parameters are set as text.
  struct TCase {
    const char* Name;
    std::string Chip;
    bool Touch, Preset;
    std::string Frequency;
    std::vector<std::string> Has, HasNot;
  };
  // Preset calibration brings the TOUCHTRANSFORM record and no Calibrate call; manual calibration
  // brings the call and no such record. The FT811 case expects names with the FT810 prefix while
  // the FT812 keeps its own, so the prefix does not simply follow the chip. On the FT800, 48000000
  // selects the 48 MHz PLL, and 30000000 gives the internal source with no PLL line.
  const std::vector<TCase> cases = {
      {"touch off", "FT800", false, true, "48000000",
       {"const PNRA_FT800_CONFIG_DISPLAY as TFT800Display =", "  FT800_Core_ClockPLL(_FT800_CLK_PLL_48MHz)"},
       {"_CONFIG_TOUCH", "TouchPtr", "_Touch_", "sub procedure ProcessPNRAStack()"}},
      {"FT800 resistive, manual calibration, 30 MHz", "FT800", true, false, "30000000",
       {"const PNRA_FT800_CONFIG_TOUCH as TFT800Touch =", "  FT800_Core_ClockSource(_FT800_CLK_SOURCE_INTERNAL)",
        "  FT800_Touch_Calibrate(_FT800_FONT_ROBOTO_SIZE_10, @calText)",
        "  TFT800TouchPtr(@cfgBuff)^ = PNRA_FT800_CONFIG_TOUCH"},
       {"_CONFIG_TOUCHTRANSFORM", "ClockPLL", "_Touch_Mode"}},
      {"FT811 capacitive, preset calibration", "FT811", true, true, "60000000",
       {"const PNRA_FT810_CONFIG_TOUCHTRANSFORM as TFT810TouchTransform =",
        "  FT810_Touch_Mode(_FT810_TOUCH_SMPL_MODE_CONTINUOUS, _FT810_TOUCH_OP_MODE_COMPATIBILITY)",
        "  FT810_Core_SetFrequency(PNRA_FT810_CONFIG_DISPLAY.Frequency)",
        "  FT810_TouchTransform_SetConfig(TFT810TouchTransformPtr(@cfgBuff))"},
       {"_CONFIG_TOUCH as", "_Touch_Calibrate", "TouchPtr          as"}},
      {"FT812 resistive, manual calibration", "FT812", true, false, "60000000",
       {"  FT812_Touch_Calibrate(_FT812_FONT_ROBOTO_SIZE_10, @calText, Home.Width/2, Home.Height/2)",
        "  TFT812TouchPtr(@cfgBuff)^ = PNRA_FT812_CONFIG_TOUCH"},
       {"_CONFIG_TOUCHTRANSFORM"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFt8xxFixture f({c.Chip});
    // The board and project settings have to be in place before the driver is generated, because
    // the records and the start-up are computed from them.
    f.Project.TouchPanelEnabled = c.Touch;
    f.Board().SetCalibrationPreset(c.Preset);
    f.Board().GetFT800Parameters()->SetParameter("CLOCK_FREQUENCY", c.Frequency);
    auto& home = f.AddScreen("Home", true);
    // Marking the start screen settles which screen the start-up draws; otherwise the generator
    // falls back to the first one and shows a message.
    home.StartScreen = true;
    f.AddWidget(home, "Box1", 14);
    const TStringList d = Driver(f);
    for (const auto& line : c.Has) EXPECT_TRUE(Has(d, line)) << line << "\n" << Joined(d);
    for (const auto& part : c.HasNot) EXPECT_FALSE(Contains(d, part)) << part;
    // The ".inc" declares exactly the records the module defines.
    const std::string inc = qb::test::ReadAll(f.Folder / "Demo_driver.inc");
    // The " as" after the name keeps the records apart: "_CONFIG_TOUCH" alone is also the
    // beginning of "_CONFIG_TOUCHTRANSFORM". Comparing the two results accepts a record that is in
    // both texts or in neither.
    for (const char* record : {"_CONFIG_TOUCH as", "_CONFIG_TOUCHTRANSFORM as", "_CONFIG_DISPLAY as"})
      EXPECT_EQ(inc.find(record) != std::string::npos, Contains(d, record)) << record;
  }
}

// One record line by line: value and comma padded to 16, the last field's
// comma taken out, ")" and the empty line.
TEST(Ft8xxChipConfig, RecordLines) {
  TFt8xxFixture f;
  f.Board().GetFT800Parameters()->SetParameter("BACKLIGHT_FREQUENCY", "250");
  f.Board().GetFT800Parameters()->SetParameter("BACKLIGHT_INTENSITY", "128");
  TStringList l;
  // The records need only the board, so no screen is added and no types are collected first.
  f.Generator.AddConfigurationRecords(l);
  const auto at = std::find(l.begin(), l.end(), "const PNRA_FT800_CONFIG_PWM as TFT800PWM =");
  // This must stop the test on failure, because the lines below step forward from the position
  // found.
  ASSERT_NE(at, l.end()) << Joined(l);
  // The padding can be followed on the two values. "250," has 4 characters and gets 12 blanks to
  // reach 16; "128" has lost its comma and gets 13. One more blank follows in both, so the comment
  // marks stand in the same column.
  EXPECT_EQ(TStringList(at, at + 5), (TStringList{"const PNRA_FT800_CONFIG_PWM as TFT800PWM =", "(",
                                                  "  250,             ' Freq = PWM frequency - 14 bits",
                                                  "  128              ' Duty = PWM duty cycle, 0 to 128 is the range",
                                                  ")"}));
  EXPECT_EQ(*(at + 5), "");
  EXPECT_TRUE(Has(l, "  48000000,        ' Frequency          = main clock frequency"));
  EXPECT_EQ(l.back(), "' ~Default configuration parameters");
  // The closing comment comes directly after the last ")", whereas the PWM record above is
  // followed by an empty line.
  EXPECT_EQ(*(l.end() - 2), ")") << "no empty line after the last record";
}

// The start-up's SPI set-up by the board's MCU code: initialised by the
// start-up unless the MCU code does it, then only selected (not on FT90x).
TEST(Ft8xxChipConfig, SpiSetUp) {
  // Mcu is the board's own start-up code, line by line; an empty list means the board has none.
  struct TCase {
    TStringList Mcu;
    qb::designer::TArhitecture Architecture;
    std::vector<std::string> Has, HasNot;
  };
  // The second case writes spi1_init() in lower case and still counts as initialising the SPI, so
  // the name is recognised whatever its case. In the third the MCU code holds "  SPI1_Init()"
  // itself, yet the line must be absent: the list checked is the start-up alone and the MCU code
  // is not copied into it.
  const std::vector<TCase> cases = {
      {{}, qb::designer::_arAVR, {"  SPI1_Init()"}, {"Init_MCU()", "SPI_Set_Active"}},
      {{"sub procedure Init_MCU()", "  spi1_init()", "end sub"}, qb::designer::_arAVR,
       {"  Init_MCU()", "  SPI_Set_Active(@SPI1_Read, @SPI1_Write)"}, {"  SPI1_Init()"}},
      {{"sub procedure Init_MCU()", "  SPI1_Init()", "end sub"}, qb::designer::_arFT90x, {"  Init_MCU()"},
       {"SPI_Set_Active", "  SPI1_Init()"}},
  };
  for (const TCase& c : cases) {
    TFt8xxFixture f;
    f.Board().McuInit = c.Mcu;
    f.Board().Architecture = c.Architecture;
    f.AddScreen("Home", true).StartScreen = true;
    TStringList l;
    f.Generator.FillUsedObjectTypes();
    // The start-up is generated alone, so its result is checked before its lines are; the used
    // types have to be collected first, as for a whole driver.
    ASSERT_TRUE(f.Generator.AddInitPNRAStack(l));
    for (const auto& line : c.Has) EXPECT_TRUE(Has(l, line)) << line << "\n" << Joined(l);
    for (const auto& part : c.HasNot) EXPECT_FALSE(Contains(l, part)) << part << "\n" << Joined(l);
  }
}

// External memory: the shared SPI lines as the board says; a value that
// is neither true nor false stops the driver with a message.
TEST(Ft8xxChipConfig, SharedSpiLines) {
  for (const std::string value : {"true", "1", "false", "maybe"}) {
    SCOPED_TRACE(value);
    TFt8xxFixture f;
    // The shared lines matter only when the resources are in external memory. The reading code
    // supplies the function whose name, PNRA_GetExtData, the start-up is expected to register
    // below.
    f.Board().ExtMem.ResourcesAsCode = false;
    f.Board().ExtMem.ReadCode = {"sub function PNRA_GetExtData() as byte", "end sub"};
    auto& pins = f.Board().GetFT800Parameters()->Pins;
    // An entry already in the list is taken out first, so that the value under test is the only
    // one and it does not matter which of two entries would be read.
    std::erase_if(pins, [](const std::string& p) { return p.rfind("SHARED_SPI_LINES=", 0) == 0; });
    pins.push_back("SHARED_SPI_LINES=" + value);
    f.AddScreen("Home", true).StartScreen = true;
    f.Generator.FillUsedObjectTypes();
    f.Generator.GenerateResources();
    // The Driver helper is not used here, because it counts a null driver as a failure and for
    // "maybe" null is the expected result.
    const auto d = f.Generator.GenerateDriver();
    if (value == "maybe") {
      EXPECT_EQ(d, nullptr);
      EXPECT_NE(f.Shown().find("SHARED_SPI_LINES value 'maybe' is neither true nor false"), std::string::npos)
          << f.Shown();
      continue;
    }
    ASSERT_NE(d, nullptr) << f.Shown();
    // Both "true" and "1" must give the call and "false" must not. The registration in the next
    // line is expected in all three cases.
    EXPECT_EQ(Has(*d, "  FT800_SPI_SharedWithExtMem()"), value != "false");
    EXPECT_TRUE(Has(*d, "  FT800_Register_GetExtData(@PNRA_GetExtData)"));
  }
}

// ---- events module ---------------------------------------------------------------------------

const TStringList kHandlers = {"A", "B"};

// Builds an earlier events module as the generator would find it. The marker lines must match the
// generator's exactly, since the user's blocks are found by them. The includes and handler
// declarations are left out: the generator writes those itself.
TStringList Frame(const TStringList& declarations, const TStringList& code, const TStringList& handlers) {
  TStringList t = {"module Demo_events_code", "", "'-------------- User code declarations ---------------'"};
  t.insert(t.end(), declarations.begin(), declarations.end());
  t.insert(t.end(), {"'-------------- End of User code declarations --------'", "", "implements",
                     "'--------------------- User code ---------------------'"});
  t.insert(t.end(), code.begin(), code.end());
  // The handlers have an opening marker and no closing one, so their section runs to the end of
  // the text and takes in the final "end.".
  t.insert(t.end(), {"'----------------- End of User code ------------------'", "", "' Event Handlers"});
  t.insert(t.end(), handlers.begin(), handlers.end());
  t.push_back("end.");
  return t;
}

TEST(Ft8xxEventsModule, FreshModule) {
  TFt8xxFixture f;
  f.AddScreen("Home");
  // The names are passed by address. The list is a constant of the namespace, so it outlives each
  // generator that is given it.
  f.Generator.SetUsedHandlerNames(&kHandlers);
  const auto m = f.Generator.GenerateEvents({});
  ASSERT_NE(m, nullptr);
  // The whole module is compared, which also fixes the order: each handler is declared before
  // "implements" and gets an empty body after the marker, in the order of the names.
  EXPECT_EQ(*m, (TStringList{"module Demo_events_code",
                             "",
                             "include Demo_types",
                             "include Demo_resources",
                             "",
                             "#I Demo_driver.inc",
                             "#I Demo_objects.inc",
                             "",
                             "sub procedure A()",
                             "sub procedure B()",
                             "",
                             "'-------------- User code declarations ---------------'",
                             "'-------------- End of User code declarations --------'",
                             "",
                             "implements",
                             "'--------------------- User code ---------------------'",
                             "'----------------- End of User code ------------------'",
                             "",
                             "' Event Handlers",
                             "",
                             "sub procedure A()",
                             "",
                             "end sub",
                             "",
                             "sub procedure B()",
                             "",
                             "end sub",
                             "end."}));
  EXPECT_TRUE(f.Dialogs.Shown.empty());
}

// The user's blocks survive; two handlers and "end." come back once after
// the marker with a single "end."; a second "end." inside the handlers is
// kept; with the C language byte the declarations are not taken.
TEST(Ft8xxEventsModule, Merge) {
  const TStringList handlers = {"", "sub procedure A()", "  x = 1", "end sub", "", "sub procedure B()", "end sub"};
  {
    TFt8xxFixture f;
    f.AddScreen("Home");
    f.Generator.SetUsedHandlerNames(&kHandlers);
    // Both handlers already have a body in the earlier text, so no empty one may be added for them
    // although their names are in use.
    const auto m = f.Generator.GenerateEvents(Frame({"dim x as byte"}, {"sub procedure Helper()", "end sub"}, handlers));
    ASSERT_NE(m, nullptr);
    const auto marker = std::find(m->begin(), m->end(), "' Event Handlers");
    ASSERT_NE(marker, m->end());
    // Comparing all that follows the marker shows that nothing is added, doubled or moved, the
    // empty line before the first handler included.
    TStringList after(marker + 1, m->end());
    TStringList want = handlers;
    want.push_back("end.");
    EXPECT_EQ(after, want);
    EXPECT_TRUE(Has(*m, "dim x as byte"));
    EXPECT_TRUE(Has(*m, "sub procedure Helper()"));
    // The earlier text brings an "end." at the end of its handler section and the module writes
    // its own. Unless one is dropped, each regeneration would add another.
    EXPECT_EQ(std::count(m->begin(), m->end(), "end."), 1);
    EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
  }
  {
    TFt8xxFixture f;
    f.AddScreen("Home");
    // No handler names are set, so what follows the marker comes from the earlier text and the
    // module's own ending alone.
    const auto m = f.Generator.GenerateEvents(Frame({}, {}, {"sub procedure A()", "end sub", "end.", "' kept"}));
    ASSERT_NE(m, nullptr);
    // The first "end." of the section goes; the frame's closing one is the
    // second and stays, before the module's own.
    EXPECT_EQ(TStringList(m->end() - 5, m->end()), (TStringList{"sub procedure A()", "end sub", "' kept", "end.", "end."}));
  }
  {
    TFt8xxFixture f;
    // A second generator is built with the C language and given the fixture's project file; the
    // fixture's own generator is not used in this block.
    TGenerationContext c(olC, f.Dialogs);
    TCodeGeneratorFT800_Basic g(c);
    g.SetProjectFile(f.ProjectFile().string());
    const TStringList old = {"//-------------- User code declarations ---------------//", "int declared;",
                             "//-------------- End of User code declarations --------//",
                             "//--------------------- User code ---------------------//", "int code;",
                             "//----------------- End of User code ------------------//", "// Event Handlers",
                             "void A() {}"};
    const auto m = g.GenerateEvents(old);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(Has(*m, "int declared;"));
    EXPECT_TRUE(Has(*m, "int code;"));
    EXPECT_TRUE(Has(*m, "void A() {}"));
    // The earlier markers are read in their "//" form, but the module is written with the Basic
    // ones, whatever the language in the context.
    EXPECT_TRUE(Has(*m, "'-------------- User code declarations ---------------'"));
  }
}

// With its page closed the module's file is the earlier text: a handler
// body on disk survives.
TEST(Ft8xxEventsModule, ClosedPageKeepsTheFileOnDisk) {
  TFt8xxFixture f;
  f.AddScreen("Home");
  f.Generator.SetUsedHandlerNames(&kHandlers);
  std::string file;
  // The file is written with CR LF. The check below compares whole lines, so it also shows that
  // the line ends are taken off when the file is read back.
  for (const auto& l : Frame({}, {}, {"", "sub procedure A()", "  PORTB = 1", "end sub"})) file += l + "\r\n";
  qb::test::WriteAll(f.Folder / "Demo_events_code.qbas", file);
  // An empty earlier text stands for a closed page. FreshModule passes the same, but there no file
  // exists and the handlers start out empty.
  const auto m = f.Generator.GenerateEvents({});
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(Has(*m, "  PORTB = 1")) << Joined(*m);
  EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
}

// A text whose markers were edited or are missing: the earlier text is
// saved beside the module and the dialog says where; nothing is saved for
// an intact text. A text of 100,000 lines is carried over whole, quickly.
TEST(Ft8xxEventsModule, EditedMarkersAndLargeTexts) {
  {
    TFt8xxFixture f;
    f.AddScreen("Home");
    f.Generator.SetUsedHandlerNames(&kHandlers);
    // A user's text without a single marker, so its blocks cannot be told apart.
    const TStringList old = {"sub procedure A()", "  mine = 1", "end sub"};
    const auto m = f.Generator.GenerateEvents(old);
    ASSERT_NE(m, nullptr);
    const auto backup = f.Folder / "Demo_events_code.qbas.bak";
    ASSERT_TRUE(std::filesystem::exists(backup));
    // The copy holds the lines unchanged, each ended with CR LF, the last one too.
    EXPECT_EQ(qb::test::ReadAll(backup), "sub procedure A()\r\n  mine = 1\r\nend sub\r\n");
    ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
    EXPECT_NE(f.Dialogs.Shown[0].Content.find("saved as " + backup.string()), std::string::npos) << f.Shown();
  }
  {
    TFt8xxFixture f;
    f.AddScreen("Home");
    TStringList body;
    for (int i = 0; i < 100000; ++i) body.push_back("  ' line " + std::to_string(i));
    // The steady clock does not jump when the system time is set, so the measured span is
    // reliable.
    const auto start = std::chrono::steady_clock::now();
    const auto m = f.Generator.GenerateEvents(Frame({}, body, {"sub procedure A()", "end sub"}));
    ASSERT_NE(m, nullptr);
    // The limit is wide on purpose: a slow machine stays under it, while work that grows with the
    // square of the 100,000 lines is likely to exceed it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(std::count_if(m->begin(), m->end(), [](const std::string& l) { return l.rfind("  ' line ", 0) == 0; }),
              100000);
    EXPECT_FALSE(std::filesystem::exists(f.Folder / "Demo_events_code.qbas.bak"));
    EXPECT_TRUE(f.Dialogs.Shown.empty());
  }
}

// Covers where the empty handlers go: before the "end." line, before the last line if there is no
// "end.", and alone if the text is empty.
TEST(Ft8xxEventsModule, MissingHandlers) {
  TFt8xxFixture f;
  // B comes before A although the names are given as A, B: each new handler goes in at the same
  // place, ahead of the one added before it. Each brings its own leading empty line.
  const TStringList stubs = {"", "sub procedure B()", "", "end sub", "", "sub procedure A()", "", "end sub"};
  struct TCase {
    TStringList Text, Want;
  };
  TStringList plain = {"module M", "implements", "end."};
  TStringList plainWant = {"module M", "implements"};
  plainWant.insert(plainWant.end(), stubs.begin(), stubs.end());
  plainWant.push_back("end.");
  // The "end." is recognised in capitals and with blanks around it. It keeps its spelling, and the
  // text after it stays after it.
  TStringList capitals = {"module M", "  END.  ", "' after"};
  TStringList capitalsWant = {"module M"};
  capitalsWant.insert(capitalsWant.end(), stubs.begin(), stubs.end());
  capitalsWant.insert(capitalsWant.end(), {"  END.  ", "' after"});
  // With no "end." the last line is taken for the closing one, so "last" ends up behind the new
  // handlers.
  TStringList noEnd = {"module M", "last"};
  TStringList noEndWant = {"module M"};
  noEndWant.insert(noEndWant.end(), stubs.begin(), stubs.end());
  noEndWant.push_back("last");
  const std::vector<TCase> cases = {{plain, plainWant}, {capitals, capitalsWant}, {noEnd, noEndWant}, {{}, stubs}};
  for (const TCase& c : cases) {
    const auto got = f.Generator.AddMissingHandlers(c.Text, {"A", "B"});
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, c.Want) << Joined(*got);
  }
}

}  // namespace
}  // namespace test_driver_parts
}  // namespace qb::generators::test
