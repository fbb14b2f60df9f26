// The draw routines of buttons, labels, images, circles, boxes, lines,
// check boxes and radio buttons in C and Pascal. Expected lines are written
// here by hand from the syntax table of the draw routines; the C routines
// of every kind are compiled with avr-gcc against the generated records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "designer/generators/draw_routines.h"
#include "designer/generators/language_tokens.h"
#include "designer/generators/record_types.h"
#include "platform/text.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_c_pascal_draw {

using namespace qb::designer;

// Selects the controller built into the MCU. Tests that use it expect calls starting with
// TFTIntern_ and font constants ending in _Intern, while a default TBoardSpec gives the TFT_
// calls.
const TBoardSpec kInternalBoard{"b", "TIVA", "Default", "320x240", _arARM};

// Returns the index of the first line equal to the text, blanks included, or -1 when there is
// none. Zero is a valid hit, so callers compare with -1 or test for a negative value.
int LineAt(const TStringList& lines, const std::string& text) {
  const auto at = std::find(lines.begin(), lines.end(), text);
  return at == lines.end() ? -1 : int(at - lines.begin());
}

// A screen holding one object of every kind with a draw routine, RAM and
// constant where the kind has both; pictures of both forms.
void AddEveryDrawnKind(TScreenFixture& f) {
  // Nine kinds are added twice, the second time with true for the constant variant, and two kinds
  // once: 9 * 2 + 2 = 20 objects. RoutinesAreWellFormed expects 20 routines from this list, so a
  // new kind here changes that number as well.
  TFixtureScreen& s = f.AddScreen("Main");
  f.AddButton(s, "B1");
  f.AddButton(s, "B2", true);
  f.Add<TRoundButtonStandIn>(s, "R1");
  f.Add<TRoundButtonStandIn>(s, "R2", true);
  f.Add<TLabelStandIn>(s, "L1");
  f.Add<TLabelStandIn>(s, "L2", true);
  f.Add<TPictureStandIn>(s, "I1");
  f.Add<TPictureStandIn>(s, "I2", true);
  f.Add<TCircleStandIn>(s, "C1");
  f.Add<TCircleStandIn>(s, "C2", true);
  f.Add<TCircleButtonStandIn>(s, "CB1");
  f.Add<TCircleButtonStandIn>(s, "CB2", true);
  f.Add<TBoxStandIn>(s, "X1");
  f.Add<TBoxStandIn>(s, "X2", true);
  f.Add<TRoundBoxStandIn>(s, "RX1");
  f.Add<TRoundBoxStandIn>(s, "RX2", true);
  f.Add<TLineStandIn>(s, "N1");
  f.Add<TLineStandIn>(s, "N2", true);
  // Check boxes and radio buttons have a state that changes at run time, and they are added in the
  // RAM form alone.
  f.Add<TCheckBoxStandIn>(s, "K1");
  f.Add<TRadioButtonStandIn>(s, "O1");
  // With both flags set, the image routine carries a branch for each picture form. Left unset, it
  // holds a comment in place of the calls, as the image test below shows.
  f.Context.BitmapPictureUsed = true;
  f.Context.JpegPictureUsed = true;
}

// The draw routines of the fixture's design as the driver writes them.
TStringList DrawRoutinesOf(TScreenFixture& f) {
  // Call this after the design is complete, as both preparing steps come before the lines are made
  // and objects added later would miss FillUsedObjectTypes. The fixture itself is changed: its
  // context keeps the token names and the used types afterwards.
  SetCaptionTokenNames(f.Context);
  f.Generator.FillUsedObjectTypes();
  TStringList lines;
  AddDrawRoutines(f.Context, lines);
  return lines;
}

// One routine: from its head to the first line `end` at column 0.
TStringList RoutineLines(const TStringList& lines, const std::string& head, const std::string& end) {
  // An absent head gives an empty list, so a comparison with the expected routine fails instead of
  // reading out of range.
  const int at = LineAt(lines, head);
  if (at < 0) return {};
  const auto last = std::find(lines.begin() + at, lines.end(), end);
  // The closing line is included. In Pascal the inner blocks end with an indented "  end;", which
  // is not equal to "end;", so the copy does not stop too early. If no closing line is found,
  // everything up to the end is returned and the comparison shows it.
  return TStringList(lines.begin() + at, last == lines.end() ? last : last + 1);
}

}  // namespace test_c_pascal_draw

using namespace test_c_pascal_draw;
using namespace qb::designer;

// The button on an 8-bit AVR board in C, RAM variant, line for line.
TEST(ScreenDrawRoutinesCPascal, CButtonRoutine) {
  // A default board with a single RAM button keeps the output small; the routine is then cut out
  // by its head, so text around it does not matter.
  TScreenFixture f({}, olC);
  f.AddButton(f.AddScreen("Main"), "B1");
  const TStringList lines = DrawRoutinesOf(f);
  // The pressed branch clears object_pressed, so the pressed colours last for one drawing, and it
  // passes the gradient colours in reverse order. The caption is measured before it is placed:
  // with Left 10, Width 100 and a caption of 40, centred text starts at 10 + 60 / 2 = 40 and
  // right-aligned text at 10 + 100 - 40 - 4 = 66. The rectangle's right edge is 109, its last
  // column.
  EXPECT_EQ(RoutineLines(lines, "void DrawButton(TButton *Abutton) {", "}"),
            (TStringList{
                "void DrawButton(TButton *Abutton) {",
                "  unsigned int ALeft, ATop;",
                "  if (Abutton->Visible != 0) {",
                "    if (object_pressed == 1) {",
                "      object_pressed = 0;",
                "      TFT_Set_Brush(Abutton->Transparent, Abutton->Press_Color, Abutton->Gradient, "
                "Abutton->Gradient_Orientation, Abutton->Gradient_End_Color, Abutton->Gradient_Start_Color);",
                "    }",
                "    else {",
                "      TFT_Set_Brush(Abutton->Transparent, Abutton->Color, Abutton->Gradient, "
                "Abutton->Gradient_Orientation, Abutton->Gradient_Start_Color, Abutton->Gradient_End_Color);",
                "    }",
                "    TFT_Set_Pen(Abutton->Pen_Color, Abutton->Pen_Width);",
                "    TFT_Rectangle(Abutton->Left, Abutton->Top, Abutton->Left + Abutton->Width - 1, "
                "Abutton->Top + Abutton->Height - 1);",
                "    if (Abutton->VerticalText != 0) {",
                "      TFT_Set_Font(Abutton->FontName, Abutton->Font_Color, FO_VERTICAL_COLUMN);",
                "    }",
                "    else {",
                "      TFT_Set_Font(Abutton->FontName, Abutton->Font_Color, FO_HORIZONTAL);",
                "    }",
                "    TFT_Write_Text_Return_Pos(Abutton->Caption, Abutton->Left, Abutton->Top);",
                "    if (Abutton->TextAlign == _taLeft)",
                "      ALeft = Abutton->Left + 4;",
                "    else if (Abutton->TextAlign == _taCenter)",
                "      ALeft = Abutton->Left + (Abutton->Width - caption_length) / 2;",
                "    else if (Abutton->TextAlign == _taRight)",
                "      ALeft = Abutton->Left + Abutton->Width - caption_length - 4;",
                "",
                "    if (Abutton->TextAlignVertical == _tavTop)",
                "      ATop = Abutton->Top + 4;",
                "    else if (Abutton->TextAlignVertical == _tavMiddle)",
                "      ATop = Abutton->Top + ((Abutton->Height - caption_height) / 2);",
                "    else if (Abutton->TextAlignVertical == _tavBottom)",
                "      ATop = Abutton->Top + (Abutton->Height - caption_height - 4);",
                "",
                "    TFT_Write_Text(Abutton->Caption, ALeft, ATop);",
                "  }",
                "}",
            }));
}

// The button on the MCU-internal controller in Pascal, RAM variant, line
// for line: the caption sizes are locals measured through their addresses.
TEST(ScreenDrawRoutinesCPascal, PascalButtonRoutineOnTheInternalController) {
  TScreenFixture f(kInternalBoard, olPascal);
  f.AddButton(f.AddScreen("Main"), "B1");
  const TStringList lines = DrawRoutinesOf(f);
  // Both caption sizes are set to 0 before their addresses are passed. With Top 20, Height 50 and
  // a caption 12 high, the middle case gives 20 + 38 div 2 = 39 and the bottom case 20 + 50 - 12 -
  // 4 = 54. Assignments before an else carry no semicolon; the last one of each chain does.
  EXPECT_EQ(RoutineLines(lines, "procedure DrawButton(Abutton : ^TButton);", "end;"),
            (TStringList{
                "procedure DrawButton(Abutton : ^TButton);",
                "var ALeft, ATop : word;",
                "var caption_length, caption_height : word;",
                "  begin",
                "  if (Abutton^.Visible <> 0) then",
                "  begin",
                "    if object_pressed = 1 then",
                "    begin",
                "      object_pressed := 0;",
                "      TFTIntern_Set_Brush(Abutton^.Transparent, Abutton^.Press_Color, Abutton^.Gradient, "
                "Abutton^.Gradient_Orientation, Abutton^.Gradient_End_Color, Abutton^.Gradient_Start_Color);",
                "    end",
                "    else",
                "    begin",
                "      TFTIntern_Set_Brush(Abutton^.Transparent, Abutton^.Color, Abutton^.Gradient, "
                "Abutton^.Gradient_Orientation, Abutton^.Gradient_Start_Color, Abutton^.Gradient_End_Color);",
                "    end;",
                "    TFTIntern_Set_Pen(Abutton^.Pen_Color, Abutton^.Pen_Width);",
                "    TFTIntern_Rectangle(Abutton^.Left, Abutton^.Top, Abutton^.Left + Abutton^.Width - 1, "
                "Abutton^.Top + Abutton^.Height - 1);",
                "    if (Abutton^.VerticalText <> 0) then",
                "    begin",
                "      TFTIntern_Set_Font(Abutton^.FontName, Abutton^.Font_Color, FO_VERTICAL_COLUMN_Intern);",
                "    end",
                "    else",
                "    begin",
                "      TFTIntern_Set_Font(Abutton^.FontName, Abutton^.Font_Color, FO_HORIZONTAL_Intern);",
                "    end;",
                "    caption_length := 0;",
                "    caption_height := 0;",
                "    TFTIntern_Write_Text_Return_Pos(Abutton^.Caption, @caption_length, @caption_height);",
                "    if (Abutton^.TextAlign = _taLeft) then",
                "      ALeft := Abutton^.Left + 4",
                "    else if (Abutton^.TextAlign = _taCenter) then",
                "      ALeft := Abutton^.Left + (Abutton^.Width - caption_length) div 2",
                "    else if (Abutton^.TextAlign = _taRight) then",
                "      ALeft := Abutton^.Left + Abutton^.Width - caption_length - 4;",
                "",
                "    if (Abutton^.TextAlignVertical = _tavTop) then",
                "      ATop := Abutton^.Top + 4",
                "    else if (Abutton^.TextAlignVertical = _tavMiddle) then",
                "      ATop := Abutton^.Top + ((Abutton^.Height - caption_height) div 2)",
                "    else if (Abutton^.TextAlignVertical = _tavBottom) then",
                "      ATop := Abutton^.Top + Abutton^.Height - caption_height - 4;",
                "",
                "    TFTIntern_Write_Text(Abutton^.Caption, ALeft, ATop);",
                "  end;",
                "end;",
            }));
}

// The constant button and the other board: what differs from the two
// routines above, and that the constant routine follows the RAM one with
// no blank line between.
TEST(ScreenDrawRoutinesCPascal, ConstantButtonsOnBothBoards) {
  // One row per pairing of language and board. A row lists the lines that tell the constant
  // routine apart and leaves out what it shares with the RAM routine, so lines in between may
  // change without touching the table.
  struct TCase {
    uint8_t Language;
    bool Internal;
    std::vector<std::string> Lines;  // in this order, not necessarily adjacent
  };
  // On the 8-bit board a constant caption goes through the _Const_ text calls, and the position
  // call takes Left and Top. On the internal controller the constant routine uses the same text
  // calls as the RAM routine and hands over the addresses of its own size variables.
  const TCase cases[] = {
      {olC,
       true,
       {"void DrawCButton(TCButton *Abutton) {", "  unsigned int ALeft, ATop;",
        "  unsigned int caption_length, caption_height;", "    caption_length = 0;", "    caption_height = 0;",
        "    TFTIntern_Write_Text_Return_Pos(Abutton->Caption, &caption_length, &caption_height);",
        "      ALeft = Abutton->Left + (Abutton->Width - caption_length) / 2;",
        "    TFTIntern_Write_Text(Abutton->Caption, ALeft, ATop);", "}"}},
      {olC,
       false,
       {"void DrawCButton(TCButton *Abutton) {", "  unsigned int ALeft, ATop;",
        "    TFT_Write_Const_Text_Return_Pos(Abutton->Caption, Abutton->Left, Abutton->Top);",
        "    TFT_Write_Const_Text(Abutton->Caption, ALeft, ATop);", "}"}},
      {olPascal,
       false,
       {"procedure DrawCButton(Abutton : ^TCButton);", "var ALeft, ATop : word;", "  begin",
        "    TFT_Write_Const_Text_Return_Pos(Abutton^.Caption, Abutton^.Left, Abutton^.Top);",
        "    TFT_Write_Const_Text(Abutton^.Caption, ALeft, ATop);", "  end;", "end;"}},
      {olPascal,
       true,
       {"procedure DrawCButton(Abutton : ^TCButton);", "var ALeft, ATop : word;",
        "var caption_length, caption_height : word;", "  begin",
        "    TFTIntern_Write_Text_Return_Pos(Abutton^.Caption, @caption_length, @caption_height);",
        "    TFTIntern_Write_Text(Abutton^.Caption, ALeft, ATop);", "end;"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Language == olC ? "C" : "Pascal") + (c.Internal ? ", internal" : ", 8-bit"));
    TScreenFixture f(c.Internal ? kInternalBoard : TBoardSpec{}, c.Language);
    // Both variants must be in the design: the RAM button gives the routine whose closing line is
    // expected directly before the constant routine.
    TFixtureScreen& s = f.AddScreen("Main");
    f.AddButton(s, "B1");
    f.AddButton(s, "B2", true);
    const TStringList lines = DrawRoutinesOf(f);
    const int head = LineAt(lines, c.Lines.front());
    // Stops for an absent head, which gives -1, and also for index 0, because the next check reads
    // the line before the head.
    ASSERT_GT(head, 0);
    EXPECT_EQ(lines[size_t(head) - 1], c.Language == olC ? "}" : "end;") << "right after the RAM routine";
    size_t at = size_t(head);
    // Each search starts at the line found last, not after it, which enforces the order and allows
    // gaps. The lines of a row must therefore differ from one another: a repeated line would match
    // the same place twice and prove nothing.
    for (const std::string& l : c.Lines) {
      const auto found = std::find(lines.begin() + long(at), lines.end(), l);
      // An assertion and not an expectation, because the position is computed from the found line
      // in the next step. It also leaves the whole test, so the rows after a failing one are not
      // run.
      ASSERT_NE(found, lines.end()) << l;
      at = size_t(found - lines.begin());
    }
    // On this board the measured sizes arrive in variables of the library. A local of the same
    // name would hide them, and the caption would be placed with values that were not measured.
    if (!c.Internal) {
      EXPECT_EQ(LineAt(lines, c.Language == olC ? "  unsigned int caption_length, caption_height;"
                                               : "var caption_length, caption_height : word;"),
                -1)
          << "the library's caption sizes off the internal controller";
    }
  }
}

// Of every other kind, the lines that carry its shape in each language.
TEST(ScreenDrawRoutinesCPascal, OtherKindsDistinctiveLines) {
  struct TCase {
    uint8_t Language;
    std::vector<std::string> Lines;  // consecutive
  };
  // Round buttons are drawn one pixel inside their frame: Left 10 and Width 100 give columns 11 to
  // 108. A circle button's box is twice the radius: with Top 10, Radius 20 and a caption 12 high,
  // bottom text starts at 10 + 40 - 12 - 4 = 34 and middle text at 10 + 20 - 6 = 24. A radio
  // button of Height 20 has an offset of 4, so its inner circle has radius 10 - 4 = 6 and its
  // caption is measured from Left + 24.
  const TCase cases[] = {
      {olC, {"", "void DrawRoundButton(TButton_Round *Around_button) {", "  unsigned int ALeft, ATop;"}},
      {olC,
       {"      TFT_Set_Brush(Around_button->Transparent, Around_button->Press_Color, Around_button->Gradient, "
        "Around_button->Gradient_Orientation,",
        "                    Around_button->Gradient_End_Color, Around_button->Gradient_Start_Color);"}},
      {olC,
       {"    TFT_Rectangle_Round_Edges(Around_button->Left + 1, Around_button->Top + 1,",
        "                              Around_button->Left + Around_button->Width - 2,",
        "                              Around_button->Top + Around_button->Height - 2, Around_button->Corner_Radius);"}},
      {olC,
       {"    else if (Around_button->TextAlignVertical == _tavMiddle)",
        "      ATop = Around_button->Top + (Around_button->Height - caption_height) / 2;",
        "    else if (Around_button->TextAlignVertical == _tavBottom)",
        "      ATop = Around_button->Top + Around_button->Height - caption_height - 4;"}},
      {olC, {"void DrawCCircleButton(TCCircleButton *ACircle_button) {"}},
      {olC,
       {"    TFT_Circle(ACircle_button->Left + ACircle_button->Radius,", "               ACircle_button->Top + ACircle_button->Radius,",
        "               ACircle_button->Radius);"}},
      {olC,
       {"    TFT_Write_Const_Text_Return_Pos(ACircle_button->Caption, ACircle_button->Left, ACircle_button->Top);", "",
        "    if (ACircle_button->TextAlign == _taLeft)"}},
      {olC, {"      ATop = ACircle_button->Top + (ACircle_button->Radius * 2) - caption_height - 4;"}},
      {olC,
       {"void DrawCLabel(TCLabel *ALabel) {", "  if (ALabel->Visible != 0) {", "    if (ALabel->VerticalText != 0) {"}},
      {olC, {"    TFT_Write_Const_Text(ALabel->Caption, ALabel->Left, ALabel->Top);", "  }", "}"}},
      {olC,
       {"void DrawImage(TImage *AImage) {", "  if (AImage->Visible != 0) {", "    if (AImage->Picture_Type == 0) {",
        "      TFT_Image(AImage->Left, AImage->Top, AImage->Picture_Name, AImage->Picture_Ratio);", "    }",
        "    if (AImage->Picture_Type == 1) {", "      TFT_Image_Jpeg(AImage->Left, AImage->Top, AImage->Picture_Name);",
        "    }", "  }", "}"}},
      {olC, {"void DrawCircle(TCircle *ACircle) {", "  if (ACircle->Visible != 0) {", "    if (object_pressed == 1) {"}},
      {olC,
       {"    TFT_Rectangle(ABox->Left, ABox->Top, ABox->Left + ABox->Width - 1, ABox->Top + ABox->Height - 1);", "  }",
        "}"}},
      {olC, {"void DrawCRoundBox(TCBox_Round *Around_box) {"}},
      {olC,
       {"void DrawLine(TLine *Aline) {", "  if (Aline->Visible != 0) {", "    TFT_Set_Pen(Aline->Color, Aline->Pen_Width);",
        "    TFT_Line(Aline->First_Point_X, Aline->First_Point_Y, Aline->Second_Point_X, Aline->Second_Point_Y);",
        "  }", "}"}},
      {olC,
       {"void DrawRadioButton(TRadioButton *ARadioButton) {", "  int circleOffset;",
        "  if (ARadioButton->Visible != 0) {", "    circleOffset = ARadioButton->Height / 5;"}},
      {olPascal,
       {"procedure DrawRoundButton(Around_button : ^TButton_Round);", "var ALeft, ATop : word;", "  begin",
        "  if (Around_button^.Visible <> 0) then", "  begin", "    if (object_pressed = 1) then", "    begin",
        "      object_pressed := 0;"}},
      {olPascal,
       {"                    Around_button^.Gradient_End_Color, Around_button^.Gradient_Start_Color);", "    end",
        "    else"}},
      {olPascal,
       {"    TFT_Circle(ACircle_button^.Left + ACircle_button^.Radius,", "               ACircle_button^.Top + ACircle_button^.Radius,",
        "               ACircle_button^.Radius);"}},
      {olPascal, {"      ATop := ACircle_button^.Top + ACircle_button^.Radius - caption_height div 2"}},
      {olPascal,
       {"procedure DrawLabel(ALabel : ^TLabel);", "  begin", "  if (ALabel^.Visible <> 0) then", "  begin",
        "    if (ALabel^.VerticalText <> 0) then"}},
      {olPascal,
       {"    if (AImage^.Picture_Type = 1) then", "    begin",
        "      TFT_Image_Jpeg(AImage^.Left, AImage^.Top, AImage^.Picture_Name);", "    end;", "  end;", "end;"}},
      {olPascal,
       {"    TFT_Set_Pen(Aline^.Color, Aline^.Pen_Width);",
        "    TFT_Line(Aline^.First_Point_X, Aline^.First_Point_Y, Aline^.Second_Point_X, Aline^.Second_Point_Y);",
        "  end;", "end;"}},
      {olPascal,
       {"procedure DrawRadioButton(ARadioButton : ^TRadioButton);", "var circleOffset : integer;", "  begin",
        "  if (ARadioButton^.Visible <> 0) then", "  begin", "    circleOffset := ARadioButton^.Height div 5;"}},
      {olPascal,
       {"        TFT_Circle(ARadioButton^.Left + ARadioButton^.Height div 2 , ARadioButton^.Top + "
        "ARadioButton^.Height div 2, ARadioButton^.Height div 2 - circleOffset);",
        "      end;",
        "      TFT_Write_Text_Return_Pos(ARadioButton^.Caption, ARadioButton^.Left + ARadioButton^.Height + 4, "
        "ARadioButton^.Top);"}},
  };
  // Index 0 holds the C routines and index 1 the Pascal ones. They are generated once from the
  // full design and shared by the rows, which merely read them.
  TStringList routines[2];
  for (const uint8_t language : {olC, olPascal}) {
    TScreenFixture f({}, language);
    AddEveryDrawnKind(f);
    routines[language == olC ? 0 : 1] = DrawRoutinesOf(f);
  }
  for (const TCase& c : cases) {
    const TStringList& lines = routines[c.Language == olC ? 0 : 1];
    // The row must occur as one unbroken run, so an empty string in it demands a blank line at
    // that place, as before DrawRoundButton. Where the run stands in the output is not checked.
    const auto at = std::search(lines.begin(), lines.end(), c.Lines.begin(), c.Lines.end());
    EXPECT_NE(at, lines.end()) << (c.Language == olC ? "C: " : "Pascal: ") << c.Lines.front();
  }
}

// The image routine's other forms: external pictures, and a project
// without pictures (a comment alone inside the visibility test).
TEST(ScreenDrawRoutinesCPascal, ImageWithoutPicturesAndWithBinaryResources) {
  for (const uint8_t language : {olC, olPascal}) {
    const bool c = language == olC;
    {
      TScreenFixture f({}, language);
      // The design does hold a picture object, but neither picture flag is set. The routine is
      // therefore still written, since the screen code may call it, and its visibility test
      // contains a comment alone.
      f.Add<TPictureStandIn>(f.AddScreen("Main"), "I1");
      const TStringList lines = DrawRoutinesOf(f);
      // The Pascal form needs its own begin and end around the comment, so it has two lines more
      // than C. The first and last entries also serve as the markers that cut the routine out of
      // the output.
      const TStringList expected =
          c ? TStringList{"void DrawImage(TImage *AImage) {", "  if (AImage->Visible != 0) {",
                                "    // No images found in Project", "  }", "}"}
                  : TStringList{"procedure DrawImage(AImage : ^TImage);", "  begin", "  if (AImage^.Visible <> 0) then",
                                "  begin", "    // No images found in Project", "  end;", "end;"};
      EXPECT_EQ(RoutineLines(lines, expected.front(), expected.back()), expected);
    }
    {
      TScreenFixture f({}, language);
      // The order matters: the flag is cleared first and the library call names are set
      // afterwards, so that the names can follow the new value before the routine is made.
      f.Board().ExtMem.ResourcesAsCode = false;
      f.Generator.SetLibraryCallNames();
      f.Add<TPictureStandIn>(f.AddScreen("Main"), "I1");
      // Only the bitmap flag is set here. The expected call is indented by four blanks, directly
      // under the visibility test, where the routine with both picture forms has it at six, under
      // a test of Picture_Type.
      f.Context.BitmapPictureUsed = true;
      const TStringList lines = DrawRoutinesOf(f);
      EXPECT_NE(LineAt(lines, c ? "    TFT_Ext_Image(AImage->Left, AImage->Top, AImage->Picture_Name, AImage->Picture_Ratio);"
                              : "    TFT_Ext_Image(AImage^.Left, AImage^.Top, AImage^.Picture_Name, AImage^.Picture_Ratio);"),
                -1);
    }
  }
}

// The C check box joins its two alignment tests, starts the left tick's
// second stroke a pen width further left and measures its caption at a
// quarter of the width; the Pascal check box keeps BASIC's statements.
TEST(ScreenDrawRoutinesCPascal, CheckBoxInCAndPascal) {
  TScreenFixture c({}, olC);
  c.Add<TCheckBoxStandIn>(c.AddScreen("Main"), "K1");
  const TStringList cl = DrawRoutinesOf(c);
  // The closing brace followed by else makes the two alignments exclusive: after a left-aligned
  // box is drawn, the right-aligned test is not evaluated. The caption of a left-aligned box
  // starts three pixels beyond the box, whose side is Height.
  const TStringList joined = {"      TFT_Write_Text(ACheckBox->Caption, ACheckBox->Left + ACheckBox->Height + 3, "
                              "(ACheckBox->Top + ((ACheckBox->Height - caption_height) / 2)));",
                              "    }", "    else if (ACheckBox->TextAlign == _taRight) {",
                              "      if (ACheckBox->Rounded != 0) {"};
  EXPECT_NE(std::search(cl.begin(), cl.end(), joined.begin(), joined.end()), cl.end());
  EXPECT_NE(LineAt(cl, "    if (ACheckBox->TextAlign == _taLeft) {"), -1);
  // With Left 10, Height 20 and Pen_Width 1 this stroke starts at 10 + 10 - 1 + 1 = 20. The Pascal
  // line below does not subtract the pen width and starts at 21. The two blanks after Left are
  // part of the exact text.
  EXPECT_NE(LineAt(cl, "        TFT_Line(ACheckBox->Left  + ACheckBox->Height / 2 - ACheckBox->Pen_Width + 1,"), -1);
  // With Left 10, Width 100 and Height 20, C measures at 10 + 25 + 3 = 38, while the Pascal
  // routine measures at 10 + 20 + 4 = 34. Both then write the caption at 10 + 20 + 3 = 33.
  EXPECT_NE(LineAt(cl, "      TFT_Write_Text_Return_Pos(ACheckBox->Caption, ACheckBox->Left + ACheckBox->Width / 4 + 3, "
                     "ACheckBox->Top);"),
            -1);
  EXPECT_NE(LineAt(cl, "      TFT_Write_Text_Return_Pos(ACheckBox->Caption, ACheckBox->Left + 3, ACheckBox->Top);"), -1)
      << "the right-aligned measuring stays";
  // The check box is the sole kind in this design, so the end of its routine is also the end of
  // the output and can be compared from the back.
  const TStringList tail = {"      TFT_Write_Text(ACheckBox->Caption, ACheckBox->Left + 3, ACheckBox->Top + "
                            "(ACheckBox->Height - caption_height) / 2);",
                            "    }", "  }", "}"};
  EXPECT_EQ(TStringList(cl.end() - 4, cl.end()), tail);

  TScreenFixture p({}, olPascal);
  p.Add<TCheckBoxStandIn>(p.AddScreen("Main"), "K1");
  const TStringList pl = DrawRoutinesOf(p);
  // Here the left block closes with "end;" and the right-aligned test is a statement of its own,
  // so it is evaluated even after the left block has run. That is harmless to the result, as
  // TextAlign can equal just one of the two values.
  const TStringList separate = {"      TFT_Write_Text(ACheckBox^.Caption, ACheckBox^.Left + ACheckBox^.Height + 3, "
                                "(ACheckBox^.Top + ((ACheckBox^.Height - caption_height) div 2)));",
                                "    end;", "    if (ACheckBox^.TextAlign = _taRight) then", "    begin"};
  EXPECT_NE(std::search(pl.begin(), pl.end(), separate.begin(), separate.end()), pl.end());
  EXPECT_NE(LineAt(pl, "        TFT_Line(ACheckBox^.Left  + ACheckBox^.Height div 2 + 1 ,"), -1);
  EXPECT_NE(LineAt(pl, "      TFT_Write_Text_Return_Pos(ACheckBox^.Caption, ACheckBox^.Left + ACheckBox^.Height + 4, "
                     "ACheckBox^.Top);"),
            -1);
  // For a right-aligned box the left edge is found from the far side: Left 10, Width 100 and
  // Height 20 give 10 + 100 - 20 = 90. The blanks before the first comma belong to the expected
  // line.
  EXPECT_NE(LineAt(pl, "        TFT_Rectangle(ACheckBox^.Left + ACheckBox^.Width - ACheckBox^.Height  , ACheckBox^.Top, "
                     "ACheckBox^.Left + ACheckBox^.Width, ACheckBox^.Top + ACheckBox^.Height - 1);"),
            -1);
}

// Every Pascal routine of every kind, on both boards: no ";" before an
// "else", as many "end" as "begin", the routine closed by "end;", and no
// word of BASIC or C left; every C routine balances its braces.
TEST(ScreenDrawRoutinesCPascal, RoutinesAreWellFormed) {
  // Both boards are run because the internal controller adds declarations and address arguments
  // that the 8-bit routines do not have, and these must obey the same rules of form.
  for (const bool internal : {false, true}) {
    SCOPED_TRACE(internal ? "internal controller" : "8-bit bus");
    TScreenFixture p(internal ? kInternalBoard : TBoardSpec{}, olPascal);
    AddEveryDrawnKind(p);
    const TStringList lines = DrawRoutinesOf(p);
    int routines = 0, depth = 0;
    // The word boundaries and the lower case keep field names such as Gradient_End_Color out of
    // the count. An "end" before an else, without a semicolon, is counted too.
    const std::regex word(R"(\b(begin|end)\b)");
    // An index is used because the semicolon rule below has to look at the following line.
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      // Searching backwards from position 0 is a test for a prefix. The depth must be back at 0 at
      // each head, so a block left open is reported at the next routine and not just at the end of
      // the output.
      if (l.rfind("procedure ", 0) == 0) {
        ++routines;
        EXPECT_EQ(depth, 0) << l;
      }
      for (auto it = std::sregex_iterator(l.begin(), l.end(), word); it != std::sregex_iterator(); ++it)
        depth += (*it)[1] == "begin" ? 1 : -1;
      // Catches an end that comes before its begin, which the final sum could hide when a later
      // begin makes up for it.
      EXPECT_GE(depth, 0) << l;
      // Inner blocks close with indented lines, so a bare "end;" at column 0 is taken as the end
      // of a routine, where no block may still be open.
      if (l == "end;") {
        EXPECT_EQ(depth, 0) << "routine end " << i;
      }
      // The last line has no successor and an empty line has no last character, so both are
      // excluded before back() is read. The next line is trimmed, since an else stands at the
      // indentation of its if.
      if (!l.empty() && i + 1 < lines.size() && platform::Trim(lines[i + 1]).rfind("else", 0) == 0) {
        EXPECT_NE(l.back(), ';') << l << " / " << lines[i + 1];
      }
      // Tokens carry blanks where the bare word could be part of a name. The apostrophe is listed
      // because it begins a comment in BASIC.
      for (const char* foreign : {" as ", "end if", "end sub", "->", "==", "!=", "{", "}", "dim ", "'"})
        EXPECT_EQ(l.find(foreign), std::string::npos) << l;
    }
    EXPECT_EQ(depth, 0);
    // Matches the 20 objects of AddEveryDrawnKind: one routine for each pair of kind and variant.
    EXPECT_EQ(routines, 20);

    TScreenFixture c(internal ? kInternalBoard : TBoardSpec{}, olC);
    AddEveryDrawnKind(c);
    int braces = 0;
    // The counter is shared with the Pascal half and must start again from 0, or the second count
    // would come to 40.
    routines = 0;
    for (const std::string& l : DrawRoutinesOf(c)) {
      if (l.rfind("void ", 0) == 0) {
        ++routines;
        EXPECT_EQ(braces, 0) << l;
      }
      // Counts braces within the line as well, so one that both closes and opens, as in "} else
      // {", adds nothing. The balance is examined at each routine head and once more after the
      // loop.
      braces += int(std::count(l.begin(), l.end(), '{')) - int(std::count(l.begin(), l.end(), '}'));
      // The list mirrors the Pascal one: the first two entries are BASIC, most of the others are
      // Pascal operators and words that would show a token not translated to C.
      for (const char* foreign : {" as ", "end if", "^.", "<>", " div ", "@", " then", "begin", "'"})
        EXPECT_EQ(l.find(foreign), std::string::npos) << l;
    }
    EXPECT_EQ(braces, 0);
    EXPECT_EQ(routines, 20);
  }
}

// The C routines of every kind compile with avr-gcc against the generated
// C records, on the 8-bit bus, the 16-bit bus and the internal controller.
// The display library is declared here with the argument orders of its
// BASIC interface; the caption sizes are the library's variables except on
// the internal controller, where the routines must declare their own.
TEST(ScreenDrawRoutinesCPascal, CRoutinesCompileWithAvrGcc) {
  // Without the compiler the test is reported as skipped and not as failed. The redirection relies
  // on a POSIX shell.
  if (std::system("avr-gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "avr-gcc is not installed";
  const TBoardSpec bus16{"quormedia_for_ATmega", "HX8347D", "Default", "320x240", _arAVR, "ATmega2560"};
  // The name does more than label the trace: it forms the scratch folder's name, and the value
  // "internal" decides below which declarations are written. Rename it in all of these places
  // together.
  for (const auto& [name, spec] : std::vector<std::pair<std::string, TBoardSpec>>{
           {"8bit", TBoardSpec{}}, {"16bit", bus16}, {"internal", kInternalBoard}}) {
    SCOPED_TRACE(name);
    TScreenFixture f(spec, olC);
    AddEveryDrawnKind(f);
    const TStringList routines = DrawRoutinesOf(f);
    const auto records = RecordTypeLines(f.Context);
    // The prefix and suffix come from the same context that produced the routines, so the
    // hand-written declarations match the called names on each board without a table of their own.
    const std::string p = f.Context.DisplayPrefix, s = f.Context.DisplaySuffix;
    // With an empty prefix the declarations below would be written under bare names such as
    // Circle, and the compiler log would hide the real cause.
    ASSERT_FALSE(p.empty());
    const auto dir = qb::test::ScratchFolder("cdraw_" + name);
    {
      // The inner scope closes the stream before avr-gcc is started; without it, text still held
      // in the buffer could be missing from the file being compiled.
      std::ofstream out(dir / "draw.c");
      // The qualifiers code and far are defined as nothing, because gcc does not know them. The
      // enums give the alignment names used in the routines, and TScreen may stay incomplete as
      // long as it is used through pointers. These lines must come before the records.
      out << "#define code\n#define far\n"
             "typedef enum { _taLeft, _taCenter, _taRight } TTextAlign;\n"
             "typedef enum { _tavTop, _tavMiddle, _tavBottom } TTextAlignVertical;\n"
             "typedef struct Screen TScreen;\n";
      for (const std::string& l : *records) out << l << "\n";
      // The suffix makes the font constants match the board, giving FO_HORIZONTAL_Intern on the
      // internal controller. An extern declaration is enough for object_pressed, since the file is
      // compiled and not linked.
      out << "#define FO_HORIZONTAL" << s << " 0\n#define FO_VERTICAL_COLUMN" << s << " 2\n"
          << "extern char object_pressed;\n";
      // On the internal controller the sizes are left undeclared on purpose of the check: a
      // routine that fails to declare its own then does not compile.
      if (name != "internal") out << "extern unsigned int caption_length, caption_height;\n";
      // The position calls take addresses on the internal controller and plain values elsewhere.
      // Passing the wrong one mixes integer and pointer, which gcc warns about and -Werror turns
      // into a failure.
      const std::string pos = name == "internal" ? "unsigned int *x, unsigned int *y" : "unsigned int x, unsigned int y";
      out << "void " << p << "Set_Pen(unsigned int pen_color, unsigned char pen_width);\n"
          << "void " << p << "Set_Brush(unsigned char brush_enabled, unsigned int brush_color, unsigned char "
          << "gradient_enabled, unsigned char gradient_orientation, unsigned int gradient_color_from, "
          << "unsigned int gradient_color_to);\n"
          << "void " << p << "Rectangle(int x_upper_left, int y_upper_left, int x_bottom_right, int y_bottom_right);\n"
          << "void " << p << "Rectangle_Round_Edges(int x_upper_left, int y_upper_left, int x_bottom_right, "
          << "int y_bottom_right, int round_radius);\n"
          << "void " << p << "Circle(int x_center, int y_center, int radius);\n"
          << "void " << p << "Line(int x1, int y1, int x2, int y2);\n"
          << "void " << p << "Write_Text(const char *text, unsigned int x, unsigned int y);\n"
          << "void " << p << "Write_Const_Text(const char *text, unsigned int x, unsigned int y);\n"
          << "void " << p << "Write_Text_Return_Pos(const char *text, " << pos << ");\n"
          << "void " << p << "Write_Const_Text_Return_Pos(const char *text, " << pos << ");\n"
          << "void " << p << "Image(unsigned int x_left, unsigned int y_top, const void *image, unsigned char "
          << "stretch);\n"
          << "void " << p << "Image_Jpeg(unsigned int x_left, unsigned int y_top, const void *image);\n"
          << "void " << p << "Set_Font(const void *active_font, unsigned int font_color, unsigned char "
          << "font_orientation);\n";
      // The routines go last, after the records, constants and declarations they use, as C reads
      // the file from top to bottom.
      for (const std::string& l : routines) out << l << "\n";
    }
    // With -Wall and -Werror, a call to an undeclared function or an unused local fails the build
    // as well as a syntax error. The -c option stops before linking, so the display library itself
    // is not needed.
    const std::string cmd = "avr-gcc -mmcu=atmega2560 -std=gnu11 -Wall -Werror -c " + (dir / "draw.c").string() +
                            " -o " + (dir / "draw.o").string() + " > " + (dir / "log.txt").string() + " 2>&1";
    // The compiler's messages go to a log file, which is added to the failure text so that the
    // faulty generated line can be seen in the test output.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << qb::test::ReadAll(dir / "log.txt");
  }
}

}  // namespace qb::generators::test
