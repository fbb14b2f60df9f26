// The canvas-state emitters: the library calls and the blocks of lines the
// drawing routines are made of, by chip word, architecture and object type.
#include <gtest/gtest.h>

#include <functional>

#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"

namespace qb::generators::test {
namespace test_canvas_emitters {
namespace {

using ft8xx::TCodeGeneratorFT800_Basic;
using qb::designer::TArhitecture;

using TEmit = std::function<void(TCodeGeneratorFT800_Basic&, TStringList&)>;

// One table row: the generator is set up from Chip, Architecture and Binary, Emit runs on it, and
// the list it fills must equal Lines. The rows fill the struct by position, so a field added or
// moved in the middle means changing each row of both tables.
struct Case {
  const char* What;
  // Goes to the fixture as the chip to generate for. The emitters turn it into a prefix: "FT812"
  // gives calls such as FT812_Canvas_Pen and constants such as _FT812_BRUSH_STYLE_SOLID.
  const char* Chip;
  // Decides how the pressed object is recognised in the expected lines. On AVR the object type is
  // compared before the pointer; the ARM, ARM_ST and PIC32 rows compare the pointer alone. The
  // _Const calls for static captions are likewise expected on AVR and not on PIC32.
  TArhitecture Architecture;
  // True when resources come from a binary file instead of code memory; Emitted stores the
  // opposite in ResourcesAsCode. The font rows show the effect: FT800_Canvas_Font when false,
  // FT800_Canvas_FontExt when true.
  bool Binary;
  // The rows pass generic lambdas, which std::function instantiates for the generator and list
  // types of this signature. A lambda may call several emitters; their lines then follow each
  // other in the same list.
  TEmit Emit;
  // Compared as a whole, so line count, order, indentation and trailing blanks all matter.
  TStringList Lines;
};

// Short names that keep the rows readable, since nearly every one of them names an architecture.
constexpr TArhitecture kAVR = qb::designer::_arAVR, kARM = qb::designer::_arARM, kPIC32 = qb::designer::_arPIC32,
                       kSTM = qb::designer::_arARM_ST;

// Builds a new fixture for each call, so board settings and indentation from one row can't leak
// into the next.
TStringList Emitted(const Case& c) {
  TFt8xxFixture f({c.Chip});
  // Both board settings must be in place before Emit runs, because the emitters choose their
  // output while they write.
  f.Board().Architecture = c.Architecture;
  f.Board().ExtMem.ResourcesAsCode = !c.Binary;
  TStringList lines;
  // One level of indentation, as inside a draw routine.
  f.Generator.SetIndentLevel(1);
  // The emitter appends to a list that starts empty, so what is returned is its output alone.
  c.Emit(f.Generator, lines);
  // EXPECT is required here: the ASSERT macros return without a value and don't compile in a
  // function that returns a list. The level was set to 1 above, so a block that opens an "if" and
  // forgets to step back would show up as 2.
  EXPECT_EQ(f.Generator.IndentLevel, 1) << "a block leaves the level as it found it";
  return lines;
}

// The number each row passes last is the object type, and it selects the pointer type of the press
// test: 9 gives TCirclePtr, 10 gives TCCirclePtr for the constant twin. Type 2, a constant button,
// uses ButtonCP_Const on AVR, while type 1 in RAM uses plain ButtonCP. Pressed colours stand in
// the first branch and normal colours after the "else".
TEST(Ft8xxCanvasEmitters, BlocksByChipArchitectureAndType) {
  // Some expected "else " lines end in a blank and others don't, even within the gradient brush
  // row, where the pressed half has "else " and the other half "else". The comparison is exact, so
  // an editor or formatter that trims blanks inside these strings breaks the rows.
  const std::vector<Case> cases = {
      {"pen on FT812", "FT812", kAVR, false, [](auto& g, auto& l) { g.AddObjectPen(l, "AButton", 1); },
       {"  FT812_Canvas_Pen(AButton^.Pen_Width, AButton^.Pen_Color, AButton^.Opacity)"}},
      {"tag", "FT800", kAVR, false, [](auto& g, auto& l) { g.AddObjectTag(l, "ABox", 13); },
       {"  if (ABox^.Tag) then", "    FT800_Canvas_Tag(ABox^.Tag)", "  end if"}},
      {"single brush, long test on AVR", "FT810", kAVR, false,
       [](auto& g, auto& l) { g.AddObjectBrushSingle(l, "ACircle", 9); },
       {"  if ((PNRA_OT_CIRCLE = TouchS.ActObjInfo.Type) and (ACircle = TCirclePtr(TouchS.ActObjInfo.Obj))) then",
        "    FT810_Canvas_BrushSingleColor(_FT810_BRUSH_STYLE_SOLID, ACircle^.Press_Color, ACircle^.Opacity)",
        "  else ", "    FT810_Canvas_BrushSingleColor(_FT810_BRUSH_STYLE_SOLID, ACircle^.Color, ACircle^.Opacity)",
        "  end if"}},
      {"single brush, short test on ARM", "FT810", kARM, false,
       [](auto& g, auto& l) { g.AddObjectBrushSingle(l, "ACircle", 10); },
       {"  if (ACircle = TCCirclePtr(TouchS.ActObjInfo.Obj)) then",
        "    FT810_Canvas_BrushSingleColor(_FT810_BRUSH_STYLE_SOLID, ACircle^.Press_Color, ACircle^.Opacity)",
        "  else ", "    FT810_Canvas_BrushSingleColor(_FT810_BRUSH_STYLE_SOLID, ACircle^.Color, ACircle^.Opacity)",
        "  end if"}},
      {"radio button's brush by fields", "FT800", kPIC32, false,
       [](auto& g, auto& l) { g.AddObjectBrushSingleByFields(l, "ARadio", "Press_Color", "Background_Color", 22); },
       {"  if (ARadio = TRadioButtonPtr(TouchS.ActObjInfo.Obj)) then",
        "    FT800_Canvas_BrushSingleColor(_FT800_BRUSH_STYLE_SOLID, ARadio^.Press_Color, ARadio^.Opacity)", "  else ",
        "    FT800_Canvas_BrushSingleColor(_FT800_BRUSH_STYLE_SOLID, ARadio^.Background_Color, ARadio^.Opacity)",
        "  end if"}},
      {"gradient brush", "FT800", kAVR, false, [](auto& g, auto& l) { g.AddObjectBrushGradient(l, "AB", 2); },
       {"  if ((PNRA_OT_CBUTTON = TouchS.ActObjInfo.Type) and (AB = TCButtonPtr(TouchS.ActObjInfo.Obj))) then",
        "    if (AB^.Gradient <> _FT800_BRUSH_GR_NONE) then",
        "      FT800_Canvas_BrushGradient(_FT800_BRUSH_STYLE_SOLID, AB^.Gradient, AB^.Press_Color, AB^.Press_ColorTo, "
        "AB^.Opacity)",
        "    else ", "      FT800_Canvas_BrushSingleColor(_FT800_BRUSH_STYLE_SOLID, AB^.Press_Color, AB^.Opacity)",
        "    end if", "  else", "    if (AB^.Gradient <> _FT800_BRUSH_GR_NONE) then",
        "      FT800_Canvas_BrushGradient(_FT800_BRUSH_STYLE_SOLID, AB^.Gradient, AB^.Color, AB^.ColorTo, AB^.Opacity)",
        "    else", "      FT800_Canvas_BrushSingleColor(_FT800_BRUSH_STYLE_SOLID, AB^.Color, AB^.Opacity)",
        "    end if", "  end if"}},
      {"dual brush", "FT800", kSTM, false, [](auto& g, auto& l) { g.AddObjectBrushDual(l, "AC", 21); },
       {"  if (AC = TCheckBoxPtr(TouchS.ActObjInfo.Obj)) then",
        "    FT800_Canvas_BrushDualColor(_FT800_BRUSH_STYLE_SOLID, AC^.Press_Color, AC^.Color, AC^.Opacity)",
        "  else ",
        "    FT800_Canvas_BrushDualColor(_FT800_BRUSH_STYLE_SOLID, AC^.Background_Color, AC^.Color, AC^.Opacity)",
        "  end if"}},
      {"slider's dual brush by fields", "FT812", kAVR, false,
       [](auto& g, auto& l) {
         // The three field names are the pressed colour, the normal colour and the second colour,
         // in that order. Press_Color and Background_Color swap between the two branches, while
         // Thumb_Color is the second argument in both.
         g.AddObjectBrushDualByFields(l, "AS", "Press_Color", "Background_Color", "Thumb_Color", 33);
       },
       {"  if ((PNRA_OT_EVESLIDER = TouchS.ActObjInfo.Type) and (AS = TEveSliderPtr(TouchS.ActObjInfo.Obj))) then",
        "    FT812_Canvas_BrushDualColor(_FT812_BRUSH_STYLE_SOLID, AS^.Press_Color, AS^.Thumb_Color, AS^.Opacity)",
        "  else ",
        "    FT812_Canvas_BrushDualColor(_FT812_BRUSH_STYLE_SOLID, AS^.Background_Color, AS^.Thumb_Color, "
        "AS^.Opacity)",
        "  end if"}},
      {"EVE keys' brush is one line", "FT800", kAVR, false, [](auto& g, auto& l) { g.AddEveObjectBrush(l, "AK", 29); },
       {"  FT800_Canvas_Brush(_FT800_BRUSH_STYLE_SOLID, _FT800_BRUSH_GR_BOTTOM_TO_TOP, AK^.Color, AK^.ColorTo, "
        "AK^.Press_Color, AK^.Opacity)"}},
      {"EVE button's brush", "FT810", kARM, false, [](auto& g, auto& l) { g.AddEveObjectBrush(l, "AE", 37); },
       {"  if (AE = TEveButtonPtr(TouchS.ActObjInfo.Obj)) then",
        "    FT810_Canvas_BrushGradient(_FT810_BRUSH_STYLE_SOLID, _FT810_BRUSH_GR_BOTTOM_TO_TOP, AE^.Press_Color, "
        "AE^.Press_ColorTo, AE^.Opacity)",
        "  else",
        "    FT810_Canvas_BrushGradient(_FT810_BRUSH_STYLE_SOLID, _FT810_BRUSH_GR_BOTTOM_TO_TOP, AE^.Color, "
        "AE^.ColorTo, AE^.Opacity)",
        "  end if"}},
      {"EVE gradient's brush, opacity 255", "FT800", kARM, false,
       [](auto& g, auto& l) { g.AddEveObjectBrush(l, "AG", 40); },
       {"  if (AG = TCEveGradientPtr(TouchS.ActObjInfo.Obj)) then",
        "    FT800_Canvas_BrushGradient(_FT800_BRUSH_STYLE_SOLID, AG^.Gradient, AG^.Press_Color, AG^.Press_ColorTo, "
        "255)",
        "  else", "    FT800_Canvas_BrushGradient(_FT800_BRUSH_STYLE_SOLID, AG^.Gradient, AG^.Color, AG^.ColorTo, 255)",
        "  end if"}},
      {"font in code memory", "FT800", kAVR, false, [](auto& g, auto& l) { g.AddObjectFont(l, "AL", 6); },
       {"  if (AL^.FontHandle >= 16) then", "    FT800_Canvas_FontSystem(AL^.FontHandle, AL^.Font_Color, AL^.Opacity)",
        "  else", "    FT800_Canvas_Font(AL^.FontHandle, AL^.FontName, AL^.Source, AL^.Font_Color, AL^.Opacity)",
        "  end if"}},
      {"font from binary resources", "FT800", kAVR, true, [](auto& g, auto& l) { g.AddObjectFont(l, "AL", 5); },
       {"  if (AL^.FontHandle >= 16) then", "    FT800_Canvas_FontSystem(AL^.FontHandle, AL^.Font_Color, AL^.Opacity)",
        "  else", "    FT800_Canvas_FontExt(AL^.FontHandle, AL^.FontName, AL^.Source, AL^.Font_Color, AL^.Opacity)",
        "  end if"}},
      {"static button on AVR: _Const", "FT800", kAVR, false, [](auto& g, auto& l) { g.AddObjectButton(l, "AB", 2); },
       {"  FT800_Screen_ButtonCP_Const(AB^.Left_, AB^.Top, AB^.Width, AB^.Height, AB^.Caption)"}},
      {"RAM button on AVR", "FT800", kAVR, false, [](auto& g, auto& l) { g.AddObjectButton(l, "AB", 1); },
       {"  FT800_Screen_ButtonCP(AB^.Left_, AB^.Top, AB^.Width, AB^.Height, AB^.Caption)"}},
      {"static button on PIC32", "FT800", kPIC32, false, [](auto& g, auto& l) { g.AddObjectButton(l, "AB", 2); },
       {"  FT800_Screen_ButtonCP(AB^.Left_, AB^.Top, AB^.Width, AB^.Height, AB^.Caption)"}},
      {"static EVE text", "FT810", kAVR, false, [](auto& g, auto& l) { g.AddObjectText(l, "AT", 42); },
       {"  FT810_Screen_TextCP_Const(AT^.Left_, AT^.Top, AT^.Caption)"}},
      {"static keys", "FT810", kAVR, false, [](auto& g, auto& l) { g.AddObjectKeys(l, "AK", 29); },
       {"  FT810_Screen_KeysCP_Const(AK^.Left_, AK^.Top, AK^.Width, AK^.Height, AK^.Caption)"}},
      {"round box", "FT800", kAVR, false, [](auto& g, auto& l) { g.AddObjectBox(l, "AB", 16); },
       {"  FT800_Screen_BoxRound(AB^.Left_, AB^.Top, AB^.Left_+AB^.Width-1, AB^.Top+AB^.Height-1, "
        "AB^.Corner_Radius)"}},
      {"box", "FT800", kAVR, false, [](auto& g, auto& l) { g.AddObjectBox(l, "AB", 13); },
       {"  FT800_Screen_Box(AB^.Left_, AB^.Top, AB^.Left_+AB^.Width-1, AB^.Top+AB^.Height-1)"}},
      {"circle over three lines", "FT800", kAVR, false, [](auto& g, auto& l) { g.AddObjectCircle(l, "AC", 9); },
       {"  FT800_Screen_Circle(AC^.Left_+AC^.Radius, ", "                    AC^.Top+AC^.Radius, ",
        "                    AC^.Radius)"}},
      {"clock, dial and gauge continuation blanks", "FT812", kAVR, false,
       [](auto& g, auto& l) {
         // Three emitters write to one list, giving nine lines. The continuation lines are
         // indented by the length of the call's name, so ClockCP and GaugeCP get one blank more
         // than the shorter DialCP.
         g.AddScreenClock(l, "x", "y", "r");
         g.AddScreenDial(l, "x", "y", "r");
         g.AddScreenGauge(l, "x", "y", "r");
       },
       {"  FT812_Screen_ClockCP(x, ", "                     y, ", "                     r)", "  FT812_Screen_DialCP(x, ",
        "                    y, ", "                    r)", "  FT812_Screen_GaugeCP(x, ", "                     y, ",
        "                     r)"}},
      {"clock's time, gauge's marks, range, value, size", "FT810", kAVR, false,
       [](auto& g, auto& l) {
         // Hour, minute and second come from the object; the fourth argument is written as a
         // literal 0.
         g.AddObjectTime(l, "A", 25);
         // The one emitter here that writes two lines, Major and then Minor, which is why five
         // calls give six expected lines.
         g.AddObjectMajorMinor(l, "A", 26);
         g.AddObjectRange(l, "A", 31);
         g.AddObjectValue(l, "A", 31);
         g.AddObjectSize(l, "A", 31);
       },
       {"  FT810_Canvas_CPGraphics_Time(A^.Hour, A^.Min, A^.Sec, 0)", "  FT810_Canvas_CPGraphics_Major(A^.Major)",
        "  FT810_Canvas_CPGraphics_Minor(A^.Minor)", "  FT810_Canvas_CPGraphics_Range(A^.Range)",
        "  FT810_Canvas_CPGraphics_Value(A^.Value)", "  FT810_Canvas_CPGraphics_Size(A^.Size)"}},
      {"toggle, line, number, slider", "FT800", kAVR, false,
       [](auto& g, auto& l) {
         // The OFF caption is passed before the ON caption. Swapping them would still give a valid
         // call, but the toggle's labels would be exchanged.
         g.AddObjectToggle(l, "A", 32);
         // A line is placed by its two end points instead of the Left_, Top, Width and Height used
         // for the slider below.
         g.AddObjectLine(l, "A", 17);
         // Passes the object's Value where the text emitter passes a Caption.
         g.AddObjectNumber(l, "A", 43);
         g.AddObjectSlider(l, "A", 33);
       },
       {"  FT800_Screen_ToggleCP(A^.Left_, A^.Top, A^.Width, A^.State, A^.StateOFF_Caption, A^.StateON_Caption)",
        "  FT800_Screen_Line(A^.First_Point_X, A^.First_Point_Y, A^.Second_Point_X, A^.Second_Point_Y)",
        "  FT800_Screen_NumberCP(A^.Left_, A^.Top, A^.Value)",
        "  FT800_Screen_SliderCP(A^.Left_, A^.Top, A^.Width, A^.Height)"}},
      {"bitmap from binary resources", "FT800", kAVR, true,
       [](auto& g, auto& l) { g.AddBitmapFullSize(l, g.ExtSuffix(), "0", "n", "s", "b", "o"); },
       {"  FT800_Canvas_BitmapFullSizeExt(0, n, s, b, o)"}},
  };
  for (const Case& c : cases) {
    // Adds the row's name to a failure message; without it a mismatch would show two lists and not
    // say which row they belong to.
    SCOPED_TRACE(c.What);
    // EXPECT lets the loop go on, so one run reports each row that differs.
    EXPECT_EQ(Emitted(c), c.Lines);
  }
}

// Each block clears drawOptions, ORs in one flag per test that holds, and ends by passing the
// result to DrawingOptions. Which tests appear depends on the type: the clock has five, the gauge
// four and the dial just Flat. A flag that switches something off is set when its "Visible" field
// is 0, so TicksVisible = 0 adds NOTICKS.
TEST(Ft8xxCanvasEmitters, DrawingOptionsByType) {
  // The gauge tests NoPointer directly where the clock tests HandsVisible = 0, yet both add NOPTR.
  // Keys OR in TouchS.Tag, but only while they are the object being touched. In the number row the
  // alignments form a nested chain, so at most one of them is added, and Text_Length is ORed in as
  // a value without a test.
  const std::vector<Case> cases = {
      {"EVE dial: the Flat test alone", "FT800", kAVR, false,
       [](auto& g, auto& l) { g.AddObjectDrawingOptions(l, "AD", 27); },
       {"  drawOptions = 0", "  if (AD^.Flat) then", "    drawOptions = drawOptions or _FT800_CP_DRAW_OPT_FLAT",
        "  end if", "  FT800_Canvas_CPGraphics_DrawingOptions(drawOptions)"}},
      {"EVE clock", "FT810", kAVR, false, [](auto& g, auto& l) { g.AddObjectDrawingOptions(l, "A", 25); },
       {"  drawOptions = 0", "  if (A^.Flat) then", "    drawOptions = drawOptions or _FT810_CP_DRAW_OPT_FLAT",
        "  end if", "  if (A^.NoBackground) then", "    drawOptions = drawOptions or _FT810_CP_DRAW_OPT_NOBACK",
        "  end if", "  if (A^.TicksVisible = 0) then", "    drawOptions = drawOptions or _FT810_CP_DRAW_OPT_NOTICKS",
        "  end if", "  if (A^.HandsVisible = 0) then", "    drawOptions = drawOptions or _FT810_CP_DRAW_OPT_NOPTR",
        "  end if", "  if (A^.SecsVisible = 0) then", "    drawOptions = drawOptions or _FT810_CP_DRAW_OPT_NOSECS",
        "  end if", "  FT810_Canvas_CPGraphics_DrawingOptions(drawOptions)"}},
      {"EVE gauge", "FT800", kARM, false, [](auto& g, auto& l) { g.AddObjectDrawingOptions(l, "A", 26); },
       {"  drawOptions = 0", "  if (A^.Flat) then", "    drawOptions = drawOptions or _FT800_CP_DRAW_OPT_FLAT",
        "  end if", "  if (A^.NoBackground) then", "    drawOptions = drawOptions or _FT800_CP_DRAW_OPT_NOBACK",
        "  end if", "  if (A^.TicksVisible = 0) then", "    drawOptions = drawOptions or _FT800_CP_DRAW_OPT_NOTICKS",
        "  end if", "  if (A^.NoPointer) then", "    drawOptions = drawOptions or _FT800_CP_DRAW_OPT_NOPTR",
        "  end if", "  FT800_Canvas_CPGraphics_DrawingOptions(drawOptions)"}},
      {"EVE keys on ARM", "FT800", kARM, false, [](auto& g, auto& l) { g.AddObjectDrawingOptions(l, "AK", 28); },
       {"  drawOptions = 0", "  if (AK^.Flat) then", "    drawOptions = drawOptions or _FT800_CP_DRAW_OPT_FLAT",
        "  end if", "  if (AK = TEveKeysPtr(TouchS.ActObjInfo.Obj)) then", "    drawOptions = drawOptions or TouchS.Tag",
        "  end if", "  if (AK^.AutoSize) then", "    drawOptions = drawOptions or _FT800_CP_DRAW_OPT_CENTER", "  end if",
        "  FT800_Canvas_CPGraphics_DrawingOptions(drawOptions)"}},
      {"EVE number: alignment chain, Signed and Text_Length", "FT812", kAVR, false,
       [](auto& g, auto& l) { g.AddObjectDrawingOptions(l, "AN", 43); },
       {"  drawOptions = 0", "  if (AN^.TextAlign = taCenter) then",
        "    drawOptions = drawOptions or _FT812_CP_DRAW_OPT_CENTER", "  else", "    if (AN^.TextAlign = taCenterX) then",
        "      drawOptions = drawOptions or _FT812_CP_DRAW_OPT_CENTERX", "    else",
        "      if (AN^.TextAlign = taCenterY) then", "        drawOptions = drawOptions or _FT812_CP_DRAW_OPT_CENTERY",
        "      else", "        if (AN^.TextAlign = taRightX) then",
        "          drawOptions = drawOptions or _FT812_CP_DRAW_OPT_RIGHTX", "        end if", "      end if",
        "    end if", "  end if", "  if (AN^.Signed) then", "    drawOptions = drawOptions or _FT812_CP_DRAW_OPT_SIGNED",
        "  end if", "  drawOptions = drawOptions or AN^.Text_Length",
        "  FT812_Canvas_CPGraphics_DrawingOptions(drawOptions)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The nested chain makes the indentation part of what is tested: the fourth alignment,
    // taRightX, sits three levels deeper than the first.
    EXPECT_EQ(Emitted(c), c.Lines);
  }
  // EVE text: the chain without the Flat test and without the number's lines.
  const TStringList text = Emitted({"", "FT800", kAVR, false,
                                [](auto& g, auto& l) { g.AddObjectDrawingOptions(l, "AT", 41); }, {}});
  // The 17 lines are the clearing of drawOptions, 15 lines of alignment chain and the final call.
  // ASSERT stops the test on another size, since the next two checks index into the list.
  ASSERT_EQ(text.size(), 17u);
  // Index 1 follows directly after the clearing, so a Flat test in front of the chain would be
  // caught here.
  EXPECT_EQ(text[1], "  if (AT^.TextAlign = taCenter) then");
  // Index 15 is the outermost "end if" of the chain. With the final call at 16, there is no room
  // for Signed or Text_Length lines.
  EXPECT_EQ(text[15], "  end if");
}

// Covers the form of AddLine that takes a pointer to the list. No check follows the call: the test
// passes that part if the null pointer is neither followed nor written through.
TEST(Ft8xxCanvasEmitters, NoListReceivesNothing) {
  TFt8xxFixture f;
  // A typed variable makes the argument a list pointer, so the call is resolved by its type and
  // not by a bare nullptr.
  TStringList* none = nullptr;
  f.Generator.AddLine(none, "x");
  TStringList lines;
  f.Generator.AddScreenText(lines, "", "1", "2", "");
  // No indentation is expected because this test never sets a level, unlike Emitted, which works
  // at level 1.
  EXPECT_EQ(lines, TStringList{"FT800_Screen_TextCP(1, 2, )"}) << "an empty argument is written empty";
}

}  // namespace
}  // namespace test_canvas_emitters
}  // namespace qb::generators::test
