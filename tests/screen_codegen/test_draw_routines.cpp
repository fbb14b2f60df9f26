// The routine half of the driver module: inside test and accessors, the
// draw routines of every kind, the screen copy and DrawScreen. Expected
// lines are written out here by hand, never taken from the emitters.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/core/configure.h"
#include "designer/generators/draw_routines.h"
#include "designer/generators/language_tokens.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_draw_routines {
namespace {

using namespace qb::designer;

// Finds the first line at or after `from` that equals the text in full, or gives -1. The result is
// an int for the sake of that -1, so test it before casting it to size_t for use as an index.
int Find(const TStringList& lines, const std::string& text, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i] == text) return int(i);
  return -1;
}

// Looks for a piece inside any line, unlike Find. It suits checks that something is absent, where
// indentation and the rest of the line should not matter.
bool Contains(const TStringList& lines, const std::string& piece) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(piece) != std::string::npos; });
}

// The driver's routine half as the generation writes it.
TStringList Routines(TScreenFixture& f) {
  // Names and used types are set here and not in the fixture's constructor call, so a test must
  // change the project, board or context before calling this. The emitters append in the driver's
  // order: accessors, draw routines, the screen copy if the design has static screens, and
  // DrawScreen last.
  SetCaptionTokenNames(f.Context);
  f.Generator.FillUsedObjectTypes();
  TStringList lines;
  AddInsideTestAndAccessors(f.Context, lines);
  AddDrawRoutines(f.Context, lines);
  if (f.Generator.HasStaticScreens()) AddSetCurrentOvScreenByIndex(f.Context, lines);
  AddDrawScreen(f.Context, lines);
  return lines;
}

TEST(ScreenDrawRoutines, InsideTestAndAccessors) {
  TScreenFixture f;
  // The two true arguments make the screen static and the button constant, which is why the
  // accessor expected below is the one for CButton.
  f.AddButton(f.AddScreen("Main", true), "B1", true);
  f.Generator.FillUsedObjectTypes();
  TStringList lines;
  AddInsideTestAndAccessors(f.Context, lines);
  // The generated test compares Left_ with X before subtracting, because the values are unsigned
  // words and X - Left_ would wrap round for an X further left. With Left_ 10 and Width 5, X from
  // 10 to 14 is inside and 15 is not, since 15 - 10 is no longer below 5.
  const TStringList head = {
      "",
      "sub function IsInsideObject (dim X, Y as word, dim Left_, Top, Width, Height as word) as byte ' static",
      "  if ( (Left_<= X) and (X - Left_ < Width) and",
      "       (Top <= Y)  and (Y - Top < Height) ) then",
      "    Result = 1",
      "  else",
      "    Result = 0",
      "  end if",
      "end sub",
      ""};
  // Strictly greater, because the line just after the head block is read as well.
  ASSERT_GT(lines.size(), head.size());
  EXPECT_EQ(TStringList(lines.begin(), lines.begin() + long(head.size())), head);
  EXPECT_EQ(lines[head.size()], "sub function GetCButton (dim index as byte) as ^TCButton ' static")
      << "only constant buttons: the accessor of CButton alone";
  EXPECT_FALSE(Contains(lines, "GetButton "));
  // The accessors end with a blank line. This is why the button routine, which comes next, must
  // not start with one.
  EXPECT_EQ(lines.back(), "");
}

// The button on an 8-bit AVR board: the lines of the routine that carry
// its behaviour, as the driver must hold them.
TEST(ScreenDrawRoutines, ButtonRoutine) {
  TScreenFixture f;
  f.AddButton(f.AddScreen("Main"), "B1");
  TStringList lines = Routines(f);
  const int head = Find(lines, "sub procedure DrawButton(dim Abutton as ^TButton)");
  ASSERT_GE(head, 0);
  // Calls the emitter directly to see its very first line, which in the full text would follow the
  // accessors' blank line. The last argument chooses between the plain and the constant form;
  // false gives DrawButton.
  TStringList alone;
  AddButtonDrawRoutine(f.Context, alone, false);
  EXPECT_EQ(alone[0], "sub procedure DrawButton(dim Abutton as ^TButton)") << "no blank line before the head";
  // A pressed button clears object_pressed and is filled with the gradient colours swapped. The
  // caption is measured before the alignment code reads its size. With Left_ 10, Width 100 and a
  // caption 40 wide, ALeft becomes 14 for left, 40 for centre and 66 for right. Each "else if"
  // opens a nested if in this dialect, so a chain of three conditions needs three "end if" lines.
  const TStringList expected = {
      "sub procedure DrawButton(dim Abutton as ^TButton)",
      "dim ALeft, ATop as word",
      "  if (Abutton^.Visible <> 0) then",
      "    if object_pressed = 1 then",
      "      object_pressed = 0",
      "      TFT_Set_Brush(Abutton^.Transparent, Abutton^.Press_Color, Abutton^.Gradient, "
      "Abutton^.Gradient_Orientation, Abutton^.Gradient_End_Color, Abutton^.Gradient_Start_Color)",
      "    else",
      "      TFT_Set_Brush(Abutton^.Transparent, Abutton^.Color, Abutton^.Gradient, Abutton^.Gradient_Orientation, "
      "Abutton^.Gradient_Start_Color, Abutton^.Gradient_End_Color)",
      "    end if",
      "    TFT_Set_Pen(Abutton^.Pen_Color, Abutton^.Pen_Width)",
      "    TFT_Rectangle(Abutton^.Left_, Abutton^.Top, Abutton^.Left_ + Abutton^.Width - 1, Abutton^.Top + "
      "Abutton^.Height - 1)",
      "    if (Abutton^.VerticalText <> 0) then",
      "      TFT_Set_Font(Abutton^.FontName, Abutton^.Font_Color, FO_VERTICAL_COLUMN)",
      "    else",
      "      TFT_Set_Font(Abutton^.FontName, Abutton^.Font_Color, FO_HORIZONTAL)",
      "    end if",
      "    TFT_Write_Text_Return_Pos(Abutton^.Caption, Abutton^.Left_, Abutton^.Top)",
      "    if (Abutton^.TextAlign = _taLeft) then",
      "      ALeft = Abutton^.Left_ + 4",
      "      else if (Abutton^.TextAlign = _taCenter) then",
      "        ALeft = Abutton^.Left_ + (Abutton^.Width - caption_length) div 2",
      "        else if (Abutton^.TextAlign = _taRight) then",
      "          ALeft = Abutton^.Left_ + Abutton^.Width - caption_length - 4",
      "        end if",
      "      end if",
      "    end if",
      "",
      "    if (Abutton^.TextAlignVertical = _tavTop) then",
      "      ATop = Abutton^.Top + 4",
      "      else if (Abutton^.TextAlignVertical = _tavMiddle) then",
      "        ATop = Abutton^.Top + ((Abutton^.Height - caption_height) div 2)",
      "        else if (Abutton^.TextAlignVertical = _tavBottom) then",
      "          ATop = Abutton^.Top + Abutton^.Height - caption_height - 4",
      "        end if",
      "      end if",
      "    end if",
      "",
      "    TFT_Write_Text(Abutton^.Caption, ALeft, ATop)",
      "  end if",
      "end sub"};
  // Makes sure the block to be copied lies within the list before the iterators are formed.
  ASSERT_GE(lines.size(), size_t(head) + expected.size());
  EXPECT_EQ(TStringList(lines.begin() + head, lines.begin() + head + long(expected.size())), expected);
}

// Which routines a design gets, and how they are named on each board.
TEST(ScreenDrawRoutines, VariantsByDesignAndBoard) {
  {  // only constant buttons
    TScreenFixture f;
    f.AddButton(f.AddScreen("Main", true), "B1", true);
    const TStringList lines = Routines(f);
    EXPECT_GE(Find(lines, "sub procedure DrawCButton(dim Abutton as ^TCButton)"), 0);
    // The opening bracket and the missing C in the name keep the head of DrawCButton from
    // matching.
    EXPECT_FALSE(Contains(lines, "sub procedure DrawButton("));
    EXPECT_GE(Find(lines, "    TFT_Write_Const_Text(Abutton^.Caption, ALeft, ATop)"), 0) << "AVR: constant text";
  }
  {  // both kinds: DrawCButton right after DrawButton's end
    TScreenFixture f;
    TFixtureScreen& s = f.AddScreen("Main");
    f.AddButton(s, "B1");
    f.AddButton(s, "B2", true);
    const TStringList lines = Routines(f);
    const int second = Find(lines, "sub procedure DrawCButton(dim Abutton as ^TCButton)");
    ASSERT_GT(second, 0);
    // Looks at the line just before the second head, so a blank line between the two routines
    // would fail here.
    EXPECT_EQ(lines[size_t(second) - 1], "end sub");
  }
  {  // a 32-bit board writes constant captions with Write_Text
    TScreenFixture f({"b", "ILI9341_8bit", "Default", "320x240", _arARM});
    f.Add<TLabelStandIn>(f.AddScreen("Main"), "L1", true);
    const TStringList lines = Routines(f);
    // The label is constant, yet the line expected is the same TFT_Write_Text that a label in RAM
    // would get; on the AVR board above the constant form has its own call.
    EXPECT_GE(Find(lines, "    TFT_Write_Text(ALabel^.Caption, ALabel^.Left_, ALabel^.Top)"), 0);
  }
  {  // a 16-bit bus: every library call and the caption sizes in the 16-bit forms
    TScreenFixture f({"quormedia_for_ATmega", "HX8347D", "Default", "320x240", _arAVR, "ATmega2560"});
    f.Project.TouchPanelEnabled = false;
    TFixtureScreen& s = f.AddScreen("Main");
    f.AddButton(s, "B1");
    f.Add<TCheckBoxStandIn>(s, "C1");
    f.Add<TProgressBarStandIn>(s, "P1");
    const TStringList lines = Routines(f);
    EXPECT_GE(Find(lines, "        ALeft = Abutton^.Left_ + (Abutton^.Width - caption_length_16bit) div 2"), 0);
    EXPECT_GE(Find(lines, "      TFT_16bit_Set_Font(Abutton^.FontName, Abutton^.Font_Color, FO_HORIZONTAL_16bit)"), 0);
    // Visits each "TFT_" in a line, not just the first, by searching again one character further
    // on. At each place the text must go on as "TFT_16bit_" (10 characters) or "TFT_Init_" (9).
    // The second is let through because the initialisation call is named after the controller, as
    // the check below shows.
    for (const std::string& l : lines)
      for (size_t at = l.find("TFT_"); at != std::string::npos; at = l.find("TFT_", at + 1))
        if (l.compare(at, 10, "TFT_16bit_") != 0 && l.compare(at, 9, "TFT_Init_") != 0)
          ADD_FAILURE() << "not a 16-bit call: " << l;
    EXPECT_GE(Find(lines, "    TFT_Init_HX8347D(CurrentScreen^.Width, CurrentScreen^.Height)"), 0);
  }
  {  // binary resources: external fonts and pictures
    TScreenFixture f;
    f.Board().ExtMem.ResourcesAsCode = false;
    // The board setting is changed after the fixture was built, so the library call names are set
    // again to follow it. Without resources in code, fonts and pictures are reached through the
    // Ext calls.
    f.Generator.SetLibraryCallNames();
    TFixtureScreen& s = f.AddScreen("Main");
    f.AddButton(s, "B1");
    f.Add<TPictureStandIn>(s, "I1");
    // Set by hand, since the routine's picture form depends on this flag and not on the image
    // object alone.
    f.Context.BitmapPictureUsed = true;
    const TStringList lines = Routines(f);
    EXPECT_GE(Find(lines, "      TFT_Set_Ext_Font(Abutton^.FontName, Abutton^.Font_Color, FO_HORIZONTAL)"), 0);
    EXPECT_GE(Find(lines, "    TFT_Ext_Image(AImage^.Left_, AImage^.Top, AImage^.Picture_Name, AImage^.Picture_Ratio)"),
              0);
    // "TFT_Ext_Image(" does not contain this text, so only the call for pictures held in code
    // would match.
    EXPECT_FALSE(Contains(lines, "TFT_Image("));
    EXPECT_GE(Find(lines, "    TFT_Set_Ext_Buffer(@TFT_Get_Data)"), 0);
  }
}

// The image routine's picture forms by the pictures the resources hold.
TEST(ScreenDrawRoutines, ImagePictureForms) {
  // One row per combination of the two flags. With a single picture format the choice is made at
  // generation time and the body is one call. With both, the generated code chooses at run time by
  // Picture_Type, 0 for a bitmap and 1 for a JPEG. With neither, the body is just a comment.
  struct Case {
    bool Bitmap, Jpeg;
    TStringList Body;
  } cases[] = {
      {false, false, {"    ' No images found in Project"}},
      {true, false, {"    TFT_Image(AImage^.Left_, AImage^.Top, AImage^.Picture_Name, AImage^.Picture_Ratio)"}},
      {false, true, {"    TFT_Image_Jpeg(AImage^.Left_, AImage^.Top, AImage^.Picture_Name)"}},
      {true, true,
       {"    if (AImage^.Picture_Type = 0) then",
        "      TFT_Image(AImage^.Left_, AImage^.Top, AImage^.Picture_Name, AImage^.Picture_Ratio)", "    end if",
        "    if (AImage^.Picture_Type = 1) then", "      TFT_Image_Jpeg(AImage^.Left_, AImage^.Top, AImage^.Picture_Name)",
        "    end if"}},
  };
  for (const Case& k : cases) {
    // A fresh fixture per row keeps the flags of one case out of the next.
    TScreenFixture f;
    f.Context.BitmapPictureUsed = k.Bitmap;
    f.Context.JpegPictureUsed = k.Jpeg;
    TStringList lines;
    AddImageDrawRoutine(f.Context, lines, true);
    // The frame around the body is the same for all rows. Passing true above gives the constant
    // names DrawCImage and TCImage, and unlike the button routine this one begins with a blank
    // line.
    TStringList expected = {"", "sub procedure DrawCImage(dim AImage as ^TCImage)", "  if (AImage^.Visible <> 0) then"};
    expected.insert(expected.end(), k.Body.begin(), k.Body.end());
    expected.insert(expected.end(), {"  end if", "end sub"});
    EXPECT_EQ(lines, expected) << k.Bitmap << k.Jpeg;
  }
}

// The check box: once for several, none without; on the internal
// controller the caption is measured through local variables.
TEST(ScreenDrawRoutines, CheckBoxAndRadioButton) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Main");
  f.Add<TCheckBoxStandIn>(s, "C1");
  f.Add<TCheckBoxStandIn>(s, "C2");
  f.Add<TRadioButtonStandIn>(s, "R1");
  TStringList lines = Routines(f);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "sub procedure DrawCheckBox(dim ACheckBox as ^TCheckBox)"), 1);
  const int check = Find(lines, "sub procedure DrawCheckBox(dim ACheckBox as ^TCheckBox)");
  // The visibility test follows the head directly, so no local variables are declared on this
  // board; compare the internal controller below.
  EXPECT_EQ(lines[size_t(check) + 1], "  if (ACheckBox^.Visible <> 0) then");
  // The caption starts 3 pixels after a square as wide as the box is high: with Left_ 10 and
  // Height 20 it begins at 33.
  EXPECT_GE(Find(lines, "      TFT_Write_Text(ACheckBox^.Caption, ACheckBox^.Left_ + ACheckBox^.Height + 3, "
                        "(ACheckBox^.Top + ((ACheckBox^.Height - caption_height) div 2)))"),
            0);
  // Here the circle sits at the right end. With Left_ 10, Width 100 and Height 20 its centre is at
  // 100 and its radius is 10 less circleOffset. The two blanks after Left_ belong to the expected
  // text.
  EXPECT_GE(Find(lines, "        TFT_Circle(ARadioButton^.Left_  + ARadioButton^.Width - ARadioButton^.Height div 2, "
                        "ARadioButton^.Top + ARadioButton^.Height div 2, ARadioButton^.Height div 2 - circleOffset)"),
            0);

  TScreenFixture none;
  none.AddButton(none.AddScreen("Main"), "B1");
  EXPECT_FALSE(Contains(Routines(none), "DrawCheckBox"));

  TScreenFixture tiva({"b", "TIVA", "Default", "320x240", _arARM});
  tiva.Add<TCheckBoxStandIn>(tiva.AddScreen("Main"), "C1");
  lines = Routines(tiva);
  const int head = Find(lines, "sub procedure DrawCheckBox(dim ACheckBox as ^TCheckBox)");
  ASSERT_GE(head, 0);
  EXPECT_EQ(lines[size_t(head) + 1], "dim caption_length, caption_height as word");
  // The check box is the only object in this design, so the first such line belongs to its
  // routine. Both sizes must be set to 0 directly before the call that is handed their addresses.
  const int zero = Find(lines, "      caption_length = 0");
  ASSERT_GT(zero, 0);
  EXPECT_EQ(lines[size_t(zero) + 1], "      caption_height = 0");
  EXPECT_EQ(lines[size_t(zero) + 2],
            "      TFTIntern_Write_Text_Return_Pos(ACheckBox^.Caption, @caption_length, @caption_height)");
}

// The progress bar's percentage: no division by a range of 0, longword
// throughout, a position below Min counted as Min; gaps cut at the end of
// the filled part.
TEST(ScreenDrawRoutines, ProgressBarPercentage) {
  TScreenFixture f;
  f.Add<TProgressBarStandIn>(f.AddScreen("Main"), "P1");
  const TStringList lines = Routines(f);
  // With Min 20, Max 70 and position 45 the result is 25 * 100 div 50, or 50. The widening to
  // longword comes before the multiplication because a distance of 1000 already gives 100000, more
  // than a word holds. If Max equals Min, a position above them counts as 100 and any other as 0.
  // The "else if" again costs a second "end if".
  const TStringList percentage = {
      "sub function GetPBPercentage(dim AProgressBar as ^TProgressBar, dim APosition as word) as word",
      "  if (APosition <= AProgressBar^.Min) then",
      "    Result = 0",
      "  else if (AProgressBar^.Max = AProgressBar^.Min) then",
      "    Result = 100",
      "  else",
      "    Result = longword(APosition - AProgressBar^.Min) * 100 div (AProgressBar^.Max - AProgressBar^.Min)",
      "  end if",
      "  end if",
      "end sub"};
  const int at = Find(lines, percentage[0]);
  ASSERT_GE(at, 0);
  EXPECT_EQ(TStringList(lines.begin() + at, lines.begin() + at + long(percentage.size())), percentage);
  EXPECT_GE(Find(lines, "  else if (distance >= range) then"), 0);
  EXPECT_GE(Find(lines, "  locPosition = GetPBPercentage(AProgressBar, AProgressBar^.Position)"), 0);
  // This is the cut of the gaps. At 50 percent and a tmpWidth of 200 the filled part ends at 100,
  // so the condition holds from cnt - tmpRound = 97 on, where a gap of 3 would reach or pass that
  // end.
  EXPECT_GE(Find(lines, "          if  (cnt - tmpRound + 3 >=  (locPosition * tmpWidth) div 100) then"), 0);
  // No routine divides by the range itself any more.
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find("div _tempII"), std::string::npos) << l;
    EXPECT_EQ(l.find("div _tmpII"), std::string::npos) << l;
  }
  // Order of the routines.
  const int gradient = Find(lines, "sub function GetColorFromGradientRange(dim start_color, end_color,");
  const int update = Find(lines, "sub procedure UpdatePBPosition(dim AProgressBar as ^TProgressBar)");
  const int draw = Find(lines, "sub procedure DrawProgressBar(dim AProgressBar as ^TProgressBar)");
  // Indexes into the same list stand for the order of the text: gradient, percentage, update and
  // then draw.
  EXPECT_LT(gradient, at);
  EXPECT_LT(at, update);
  EXPECT_LT(update, draw);
}

// SetCurrentOvScreenByIndex and DrawScreen by the kinds of screens.
TEST(ScreenDrawRoutines, ScreenSwitching) {
  {  // static screens only: no else branch
    TScreenFixture f;
    f.AddButton(f.AddScreen("Main", true), "B1", true);
    f.Generator.FillUsedObjectTypes();
    TStringList lines;
    // Calls the one emitter by itself, so the whole list can be compared and not a cut-out of it.
    AddSetCurrentOvScreenByIndex(f.Context, lines);
    // The top bit of the screen number marks a static screen, and the xor removes it to leave the
    // index: 0x8003 becomes 3. The memset comes first so that fields which are not copied read as
    // 0. Only the button fields of the constant kind appear, because the design uses no other
    // object type.
    EXPECT_EQ(lines, (TStringList{"", "sub procedure SetCurrentOvScreenByIndex(dim aScreenID as word)",
                                  "  memset(@CurrentOvScreen, 0, sizeof(CurrentOvScreen))",
                                  "  if (aScreenID and 0x8000) then", "    aScreenID = aScreenID xor 0x8000",
                                  "    CurrentOvScreen.Color        =  CScreens[aScreenID]^.Color",
                                  "    CurrentOvScreen.Width        =  CScreens[aScreenID]^.Width",
                                  "    CurrentOvScreen.Height       =  CScreens[aScreenID]^.Height",
                                  "    CurrentOvScreen.ObjectsCount =  CScreens[aScreenID]^.ObjectsCount",
                                  "    CurrentOvScreen.CButtonsCount   =  CScreens[aScreenID]^.CButtonsCount",
                                  "    CurrentOvScreen.CButtons        =  CScreens[aScreenID]^.CButtons",
                                  "  end if", "end sub"}));
  }
  {  // dynamic screens only: no copy routine, the screen pointer throughout
    TScreenFixture f;
    f.Project.TouchPanelEnabled = false;
    TFixtureScreen& s = f.AddScreen("Main");
    f.Add<TBoxStandIn>(s, "X1");
    f.AddButton(s, "B1");
    const TStringList lines = Routines(f);
    EXPECT_FALSE(Contains(lines, "SetCurrentOvScreenByIndex"));
    EXPECT_FALSE(Contains(lines, "CurrentOvScreen"));
    const int head = Find(lines, "sub procedure DrawScreen(dim aScreen as ^TScreen)");
    ASSERT_GE(head, 0);
    // The loop merges the lists of each kind by Order. With a box of Order 0 and a button of Order
    // 1, the first pass skips the button and draws the box, and the second draws the button. It
    // advances only on a match, so the Order values must run from 0 without gaps and rise within
    // each list. Initialisation happens only when the size changes, with the backlight pin's state
    // saved before it and restored after the fill.
    const TStringList expected = {
        "sub procedure DrawScreen(dim aScreen as ^TScreen)",
        "dim order as word",
        "dim button_idx as byte",
        "    local_button as ^TButton",
        "dim box_idx as byte",
        "    local_box as ^TBox",
        "dim save_bled, save_bled_direction as byte",
        "",
        "  object_pressed = 0",
        "  order = 0",
        "  button_idx = 0",
        "  box_idx = 0",
        "  CurrentScreen = aScreen",
        "",
        "  if (display_width <> CurrentScreen^.Width) or (display_height <> CurrentScreen^.Height) then",
        "    save_bled = TFT_BLED",
        "    save_bled_direction = TFT_BLED_Direction",
        "    TFT_BLED_Direction = 1",
        "    TFT_BLED           = 0",
        "    TFT_Init_ILI9341_8bit(CurrentScreen^.Width, CurrentScreen^.Height)",
        "    TFT_Fill_Screen(CurrentScreen^.Color)",
        "    display_width = CurrentScreen^.Width",
        "    display_height = CurrentScreen^.Height",
        "    TFT_BLED           = save_bled",
        "    TFT_BLED_Direction = save_bled_direction",
        "  else",
        "    TFT_Fill_Screen(CurrentScreen^.Color)",
        "  end if",
        "",
        "",
        "  while (order < CurrentScreen^.ObjectsCount)",
        "    if (button_idx < CurrentScreen^.ButtonsCount) then",
        "      local_button = GetButton(button_idx)",
        "      if (order = local_button^.Order) then",
        "        Inc(button_idx)",
        "        Inc(order)",
        "        DrawButton(local_button)",
        "      end if",
        "    end if",
        "",
        "    if (box_idx < CurrentScreen^.BoxesCount) then",
        "      local_box = GetBox(box_idx)",
        "      if (order = local_box^.Order) then",
        "        Inc(box_idx)",
        "        Inc(order)",
        "        DrawBox(local_box)",
        "      end if",
        "    end if",
        "",
        "  wend",
        "end sub"};
    // Compares through to the end of the list, so DrawScreen must also be the last thing written.
    EXPECT_EQ(TStringList(lines.begin() + head, lines.end()), expected);
  }
  {  // both kinds: the copy has an else branch, DrawScreen takes a number
    TScreenFixture f;
    f.AddButton(f.AddScreen("Main", true), "B1", true);
    f.Add<TBoxStandIn>(f.AddScreen("Other"), "X1");
    const TStringList lines = Routines(f);
    const int copy = Find(lines, "sub procedure SetCurrentOvScreenByIndex(dim aScreenID as word)");
    // Starts at the copy routine because earlier routines, the inside test among them, have the
    // same "  else" line. If the routine were missing, both results would be -1 and the assertion
    // below would fail before any indexing.
    const int otherwise = Find(lines, "  else", size_t(copy));
    ASSERT_GT(otherwise, copy);
    // The else branch serves numbers without the top bit and reads from DScreens, with no xor
    // needed.
    EXPECT_EQ(lines[size_t(otherwise) + 1], "    CurrentOvScreen.Color        =  DScreens[aScreenID]^.Color");
    EXPECT_GE(Find(lines, "sub procedure DrawScreen(dim aScreenID as word)"), 0);
    EXPECT_GE(Find(lines, "  SetCurrentOvScreenByIndex(aScreenID)"), 0);
    // With static screens present, DrawScreen works on the copy, so fields are reached with a
    // plain dot and not through the CurrentScreen pointer.
    EXPECT_GE(Find(lines, "    if (cbutton_idx < CurrentOvScreen.CButtonsCount) then"), 0);
  }
}

}  // namespace
}  // namespace test_draw_routines
}  // namespace qb::generators::test
