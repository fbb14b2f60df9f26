// The object initialisers of the generic generator: the value formats, the
// constant and RAM forms of every widget kind, and InitializeObjects. The
// expected lines are written out from the rules of the generated code, not
// taken from the emitters.
#include <gtest/gtest.h>

#include "designer/generators/object_initializers.h"
#include "designer/generators/record_types.h"
#include "platform/text.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_object_initializers {
namespace {

using namespace qb::designer;

// Indentation of every line of a constant's value list, brackets included.
const std::string kNine(9, ' ');

// A constant-form value line: value, comment with the object's name and the
// field's suffix; `last` without the comma.
std::string C(const std::string& value, const std::string& object, const std::string& suffix, bool last = false) {
  // The value column is 22 characters wide. The max keeps resize from cutting a longer value, such
  // as a long font name; the comment then simply moves to the right.
  std::string v = value;
  v.resize(std::max<size_t>(v.size(), 22), ' ');
  // Two spaces take the place of the comma and its space, so the comments of the last line stay in
  // their column.
  return kNine + v + (last ? "  " : ", ") + "'   " + object + suffix;
}

// A RAM-form assignment line.
std::string R(const std::string& object, const std::string& label, const std::string& value) {
  // The label column, dot included, is 21 characters wide. ".Gradient_Orientation " already has 22
  // with its trailing space and must pass uncut, hence the max.
  std::string l = label;
  l.resize(std::max<size_t>(l.size(), 21), ' ');
  return "  " + object + l + "= " + value;
}

// An event assignment line.
std::string E(const std::string& object, const std::string& field, const std::string& value) {
  // The dot is written apart from the name, so 20 here ends in the same column as the 21 of the
  // other assignments. The plain resize would cut a longer name; the event fields passed here are
  // at most ten characters.
  std::string f = field;
  f.resize(20, ' ');
  return "  " + object + "." + f + "= " + value;
}

TEST(ScreenObjectInitializers, ValueFormats) {
  TScreenFixture f;
  // Colours are stored as blue, green, red from the high byte down and written with 5, 6 and 5
  // bits, red highest. For 0x5C5C5C each part is 92: 92 / 8 = 11 for red and blue, 92 / 4 = 23 for
  // green, and 11, 23, 11 packed give 0x5AEB.
  struct {
    TColor Color;
    const char* Text;
  } colours[] = {{clBlack, "0x0000"}, {clWhite, "0xFFFF"}, {0x0000FF, "0xF800"},  // red is the low byte
                 {0x00FF00, "0x07E0"}, {0xFF0000, "0x001F"}, {0x5C5C5C, "0x5AEB"}};
  for (const auto& c : colours) EXPECT_EQ(ColorValue(c.Color), c.Text);
  // Halves go to the even neighbour: 10.5 gives 10 but 11.5 gives 12. -0.5 becomes "0" without a
  // minus sign, and anything above a half, like 0.5000001, goes up.
  struct {
    double Value;
    const char* Text;
  } coordinates[] = {{10.5, "10"}, {11.5, "12"}, {20.4999, "20"}, {-0.5, "0"}, {-1.5, "-2"}, {0.5000001, "1"},
                     {65535, "65535"}};
  for (const auto& c : coordinates) EXPECT_EQ(CoordinateValue(c.Value), c.Text) << c.Value;
  EXPECT_EQ(HorizontalAlignmentValue(qb::diagram::_taRight), "_taRight");
  // An alignment without a constant yields an empty text. The emitters build on that: the RAM form
  // then leaves the row out, while the constant form puts in the left or top constant.
  EXPECT_EQ(HorizontalAlignmentValue(qb::diagram::_taNoAlignmentObject), "");
  EXPECT_EQ(VerticalAlignmentValue(qb::diagram::_tavBottom), "_tavBottom");
  EXPECT_EQ(VerticalAlignmentValue(qb::diagram::_tavNone), "");
  // Six characters filled up to 21, the label column that R() uses for its expected lines.
  EXPECT_EQ(PadFieldLabel(".Order"), ".Order               ");
  // 26 without the dot, five more than an object's label column with its dot counted.
  EXPECT_EQ(PadScreenField("ButtonsCount").size(), 26u);
}

// A static button on a static screen (AVR board): every row in the order
// of the constant record, the events last.
TEST(ScreenObjectInitializers, ConstantButton) {
  TScreenFixture f;
  // A static screen is named by its number in the owner row, 32768 for the first one; an object on
  // a dynamic screen of a design without static ones gets the address instead.
  TFixtureScreen& s = f.AddScreen("Screen1", true);
  auto& b = f.AddButton(s, "Button1", true);
  // Left 10.5 becomes 10 by the rounding to even, not 11.
  b.SetLeft(10.5), b.SetTop(20), b.SetWidth(100), b.SetHeight(30.5);
  b.SetPenWidth(2), b.SetPenColor(clBlack);
  b.SetCaption("OK");
  b.SetTextAlign(qb::diagram::_taRight);
  b.SetTextAlignVertical(qb::diagram::_tavBottom);
  b.SetFontColor(clWhite);
  b.SetGradient(true);
  b.SetGradientDirection(qb::diagram::grRightLeft);
  // The direction is right to left, so the two colours are expected the other way round: blue,
  // 0x001F, as the start and white as the end.
  b.SetGradientStartColor(clWhite), b.SetGradientEndColor(0xFF0000);
  b.SetColor(0x00FF00);
  // The pressed colour is written even when it is disabled, because a constant list needs a value
  // in every position.
  b.SetPressColorEnabled(false), b.SetPressColor(clBlack);
  b.SetOnClick("Button1OnClick");
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectFonts(f.Generator.Fonts);
  // The button is the one widget with text, so its font is entry 0. The "@" takes the address of
  // font data that lives in the program.
  const std::string font = "@" + f.Generator.FontEntryName(0);
  TStringList lines;
  AddConstObjectInitializer(f.Context, lines, "Screen1", b, 0);
  // The comments' trailing spaces differ from row to row and are compared too. The four event rows
  // are spelled out because they have two spaces after the apostrophe where C() puts three; the
  // last of them drops the comma.
  const TStringList expected = {
      kNine + "(",
      kNine + "32768                 , '   Button1.OwnerScreenID",
      C("0", "Button1", ".Order           "),
      C("10", "Button1", ".Left            "),
      C("20", "Button1", ".Top              "),
      C("100", "Button1", ".Width            "),
      C("30", "Button1", ".Height        "),  // 30.5 goes to the even neighbour
      C("2", "Button1", ".Pen_Width          "),
      C("0x0000", "Button1", ".Pen_Color       "),
      C("1", "Button1", ".Visible         "),
      C("1", "Button1", ".Active           "),
      C("1", "Button1", ".Transparent     "),  // filled
      C("@Button1_Caption", "Button1", ".Caption        "),
      C("_taRight", "Button1", ".TextAlign        "),
      C("_tavBottom", "Button1", ".TextAlignVertical        "),
      C(font, "Button1", ".FontName        "),
      C("0xFFFF", "Button1", ".FontColor       "),
      C("0", "Button1", ".VerticalText       "),
      C("1", "Button1", ".Gradient        "),
      // right to left: horizontal, the colours exchanged
      C("1", "Button1", ".Gradient_Orientation    "),
      C("0x001F", "Button1", ".Gradient_Start_Color    "),
      C("0xFFFF", "Button1", ".Gradient_End_Color    "),
      C("0x07E0", "Button1", ".Color           "),
      C("0", "Button1", ".PressColEnabled "),
      C("0x0000", "Button1", ".Press_Color     "),
      kNine + "0                     , '  Button1.OnUpPtr",
      kNine + "0                     , '  Button1.OnDownPtr",
      kNine + "@Button1OnClick       , '  Button1.OnClickPtr",
      kNine + "0                       '  Button1.OnPressPtr",
      kNine + ") code far"};
  EXPECT_EQ(lines, expected);
}

TEST(ScreenObjectInitializers, RamButton) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  auto& b = f.AddButton(s, "Button1");
  b.SetLeft(10.5), b.SetTop(20), b.SetWidth(100), b.SetHeight(30);
  b.SetPenWidth(1), b.SetPenColor(clBlack);
  // Turned on ahead of the caption, which is then split by line breaks when it is set.
  b.SetVerticalText(true);
  b.SetCaption("OK");  // stored one character per line
  // The row has the opposite sense of the designer's property: transparent gives 0, filled gives
  // 1.
  b.SetTransparent(true);
  b.SetGradient(false);
  // Top to bottom is orientation 0 and keeps the colours in the designer's order, white first.
  b.SetGradientDirection(qb::diagram::grTopBottom);
  b.SetGradientStartColor(clWhite), b.SetGradientEndColor(clBlack);
  b.SetColor(clWhite);
  b.SetFontColor(clBlack);
  b.SetPressColorEnabled(true), b.SetPressColor(0x0000FF);
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectFonts(f.Generator.Fonts);
  const std::string font = "@" + f.Generator.FontEntryName(0);
  TStringList lines;
  // The order is an argument and is not looked up: the button is the first control of its screen,
  // yet its row shows 3.
  AddRamObjectInitializer(f.Context, lines, "Screen1", b, 3);
  // The RAM form has a blank line in front and no brackets. Its rows name their fields, so their
  // sequence may differ from the constant list: the pressed-colour switch comes before the font
  // colour here and after the fill colour there.
  const TStringList expected = {"",
                                "  Button1.OwnerScreenAddress  = @Screen1",
                                R("Button1", ".Order", "3"),
                                R("Button1", ".Left_", "10"),
                                R("Button1", ".Top", "20"),
                                R("Button1", ".Width", "100"),
                                R("Button1", ".Height", "30"),
                                R("Button1", ".Pen_Width", "1"),
                                R("Button1", ".Pen_Color", "0x0000"),
                                R("Button1", ".Visible", "1"),
                                R("Button1", ".Active", "1"),
                                R("Button1", ".Transparent", "0"),
                                R("Button1", ".Caption", "@Button1_Caption"),
                                R("Button1", "_Caption", "\"OK\""),  // the line break is gone
                                R("Button1", ".TextAlign", "_taCenter"),
                                R("Button1", ".TextAlignVertical", "_tavMiddle"),
                                R("Button1", ".FontName", font),
                                R("Button1", ".PressColEnabled", "1"),
                                R("Button1", ".Font_Color", "0x0000"),
                                R("Button1", ".VerticalText", "1"),
                                R("Button1", ".Gradient", "0"),
                                R("Button1", ".Gradient_Orientation ", "0"),
                                R("Button1", ".Gradient_Start_Color ", "0xFFFF"),
                                R("Button1", ".Gradient_End_Color ", "0x0000"),
                                R("Button1", ".Color", "0xFFFF"),
                                R("Button1", ".Press_Color", "0xF800"),
                                E("Button1", "OnUpPtr", "0"),
                                E("Button1", "OnDownPtr", "0"),
                                E("Button1", "OnClickPtr", "0"),
                                E("Button1", "OnPressPtr", "0")};
  EXPECT_EQ(lines, expected);
}

// The rows that tell round buttons and boxes from plain ones, the box's
// end-colour suffix, and the alignment of the constant list.
TEST(ScreenObjectInitializers, RoundButtonsAndBoxes) {
  // The round kinds are expected to differ from the plain ones by a single radius row, whose place
  // depends on the form: after the fill colour in a constant button, after the pressed colour in a
  // RAM box.
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  auto& rb = f.Add<TRoundButtonStandIn>(s, "RButton1", true);
  rb.CornerRadius = 7;
  rb.AlignVertical = qb::diagram::_tavNone;  // no constant: the top one keeps the list whole
  auto& box = f.Add<TBoxStandIn>(s, "Box1", true);
  // Bottom to top shares orientation 0 with top to bottom and is expressed by exchanging the two
  // colours.
  box.Gradient.Direction = qb::diagram::grBottomTop;
  box.Gradient.StartColor = clWhite, box.Gradient.EndColor = clBlack;
  auto& ramBox = f.Add<TBoxStandIn>(s, "Box2");
  auto& ramRound = f.Add<TRoundBoxStandIn>(s, "RBox1");
  ramRound.CornerRadius = 4;
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectFonts(f.Generator.Fonts);

  TStringList lines;
  AddConstObjectInitializer(f.Context, lines, "Screen1", rb, 0);
  // One more than the 30 lines of the plain constant button: the radius row. The ASSERT also
  // protects the fixed indices below.
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[14], C("_tavTop", "RButton1", ".TextAlignVertical        "));
  EXPECT_EQ(lines[22], C("0xFFFF", "RButton1", ".Color           "));
  EXPECT_EQ(lines[23], C("7", "RButton1", ".CornerRadius           ")) << "right after the colour";
  EXPECT_EQ(lines[24], C("1", "RButton1", ".PressColEnabled "));

  lines.clear();
  AddConstObjectInitializer(f.Context, lines, "Screen1", box, 1);
  // The box lacks the six text rows of a button, from the caption to the vertical text flag: 30 -
  // 6 = 24.
  ASSERT_EQ(lines.size(), 24u);
  // The static box lies on a dynamic screen, so its owner is given by address and the comment says
  // OwnerScreen, not OwnerScreenID.
  EXPECT_EQ(lines[1], kNine + "@Screen1              , '   Box1.OwnerScreen");
  EXPECT_EQ(lines[13], C("0", "Box1", ".Gradient_Orientation    "));
  EXPECT_EQ(lines[14], C("0x0000", "Box1", ".Gradient_Start_Color    "));
  EXPECT_EQ(lines[15], C("0xFFFF", "Box1", ".Gradient_End_Color    ")) << "the designer's start colour";
  // The same box is emitted again with the colours in their own order. The value changes back to
  // black, and the comment ends in six spaces where the exchanged form has four.
  box.Gradient.Direction = qb::diagram::grTopBottom;
  lines.clear();
  AddConstObjectInitializer(f.Context, lines, "Screen1", box, 1);
  EXPECT_EQ(lines[15], C("0x0000", "Box1", ".Gradient_End_Color      "));

  lines.clear();
  AddRamObjectInitializer(f.Context, lines, "Screen1", ramBox, 2);
  AddRamObjectInitializer(f.Context, lines, "Screen1", ramRound, 3);
  // Counted over both boxes together: one row in total means that the plain box has none.
  size_t radiusRows = 0;
  for (const auto& l : lines) radiusRows += l.find(".Corner_Radius") != std::string::npos;
  EXPECT_EQ(radiusRows, 1u);
  // No pressed colour was set, so this is the widget's default.
  EXPECT_EQ(lines[18], R("Box2", ".Press_Color", ColorValue(0xE2E2E2)));
  EXPECT_EQ(lines[19], E("Box2", "OnUpPtr", "0"));
  // Box2 takes 23 lines, indices 0 to 22, so the round box starts at 23. Its pressed colour is the
  // row at 23 + 18 = 41, its radius follows at 42, and the events start at 43.
  EXPECT_EQ(lines[42], R("RBox1", ".Corner_Radius", "4")) << "between Press_Color and the events";
  EXPECT_EQ(lines[43], E("RBox1", "OnUpPtr", "0"));
}

TEST(ScreenObjectInitializers, Lines) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  auto& line = f.Add<TLineStandIn>(s, "Line1", true);
  // Both halves, 10.5 and 20.5, fall to their even neighbours 10 and 20.
  line.X1 = 10.5, line.Y1 = 20, line.X2 = 100, line.Y2 = 20.5;
  line.Pen.Width = 3, line.Pen.Color = 0x0000FF;
  f.Generator.FillUsedObjectTypes();
  TStringList lines;
  AddConstObjectInitializer(f.Context, lines, "Screen1", line, 4);
  // A line has no events, so its colour is the last value of the record and carries no comma. The
  // pen's colour goes into the field named Color, and there is no Pen_Color row.
  EXPECT_EQ(lines, (TStringList{kNine + "(", kNine + "@Screen1              , '   Line1.OwnerScreen",
                                C("4", "Line1", ".Order"), C("10", "Line1", ".First_Point_X  "),
                                C("20", "Line1", ".First_Point_Y  "), C("100", "Line1", ".Second_Point_X "),
                                C("20", "Line1", ".Second_Point_Y "), C("3", "Line1", ".Pen_Width      "),
                                C("1", "Line1", ".Visible        "), C("0xF800", "Line1", ".Color         ", true),
                                kNine + ") code far"}));
  lines.clear();
  AddRamObjectInitializer(f.Context, lines, "Screen1", line, 4);
  // Here Visible comes before Pen_Width, the reverse of the constant list. No event rows follow
  // the colour either.
  EXPECT_EQ(lines, (TStringList{"", R("Line1", ".OwnerScreenAddress", "@Screen1"), R("Line1", ".Order", "4"),
                                R("Line1", ".First_Point_X", "10"), R("Line1", ".First_Point_Y", "20"),
                                R("Line1", ".Second_Point_X", "100"), R("Line1", ".Second_Point_Y", "20"),
                                R("Line1", ".Visible", "1"), R("Line1", ".Pen_Width", "3"),
                                R("Line1", ".Color", "0xF800")}));
}

// Radius by form: the constant form halves and rounds, the RAM form
// rounds and halves.
TEST(ScreenObjectInitializers, CircleRadius) {
  struct {
    // Width 27 tells the forms apart: 27 / 2 = 13.5 rounds to 14 in the constant, while the RAM
    // form halves the whole number 27 to 13. Width 25 gives 12 both ways, since 12.5 goes to the
    // even 12. Width 26.5 gives 13.25 and so 13, or 26 and so 13.
    double Width;
    const char* Constant;
    const char* Ram;
  } cases[] = {{27, "14", "13"}, {26, "13", "13"}, {25, "12", "12"}, {31, "16", "15"}, {26.5, "13", "13"}};
  for (const auto& k : cases) {
    TScreenFixture f;
    TFixtureScreen& s = f.AddScreen("Screen1");
    auto& circle = f.Add<TCircleStandIn>(s, "Circle1");
    // Neither object is static. The emitters of a single kind are called directly below, so one
    // object can be written in both forms.
    auto& button = f.Add<TCircleButtonStandIn>(s, "CButton1");
    circle.Width = button.Width = k.Width;
    f.Generator.FillUsedObjectTypes();
    f.Generator.CollectFonts(f.Generator.Fonts);
    TStringList lines;
    // Left and top are followed by one radius in place of width and height, which puts it at index
    // 5 in the constant form as well as in the RAM form.
    AddCircleConstInitializer(f.Context, lines, "Screen1", circle, 0);
    EXPECT_EQ(lines[5], C(k.Constant, "Circle1", ".Radius          ")) << k.Width;
    lines.clear();
    AddCircleButtonConstInitializer(f.Context, lines, "Screen1", button, 1);
    // The comment's suffix is one space shorter than the circle's.
    EXPECT_EQ(lines[5], C(k.Constant, "CButton1", ".Radius         ")) << k.Width;
    lines.clear();
    AddCircleRamInitializer(f.Context, lines, "Screen1", circle, 0);
    AddCircleButtonRamInitializer(f.Context, lines, "Screen1", button, 1);
    EXPECT_EQ(lines[5], R("Circle1", ".Radius", k.Ram)) << k.Width;
    // The circle's RAM form takes 22 lines, so the button's radius is at 22 + 5 = 27 in the shared
    // list.
    EXPECT_EQ(lines[27], R("CButton1", ".Radius", k.Ram)) << k.Width;
  }
}

TEST(ScreenObjectInitializers, CirclesAndCircleButtons) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  auto& circle = f.Add<TCircleStandIn>(s, "Circle1", true);
  // As with buttons, the row is inverted: a transparent circle writes 0.
  circle.Transparent = true;
  circle.Gradient.Visible = true;
  // Right to left is orientation 1, with the colours exchanged: the designer's white start is
  // expected in the end row.
  circle.Gradient.Direction = qb::diagram::grRightLeft;
  circle.Gradient.StartColor = clWhite, circle.Gradient.EndColor = clBlack;
  auto& button = f.Add<TCircleButtonStandIn>(s, "CButton1");
  // Both alignments are set to values that have no constant in the generated language, to compare
  // how the two forms cope.
  button.Align = qb::diagram::_taNone;
  button.AlignVertical = qb::diagram::_tavNone;
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectFonts(f.Generator.Fonts);
  TStringList lines;
  AddConstObjectInitializer(f.Context, lines, "Screen1", circle, 0);
  EXPECT_EQ(lines[10], C("0", "Circle1", ".Transparent     "));
  EXPECT_EQ(lines[12], C("1", "Circle1", ".Gradient_Orientation    "));
  EXPECT_EQ(lines[13], C("0x0000", "Circle1", ".Gradient_Start_Color"));
  EXPECT_EQ(lines[14], C("0xFFFF", "Circle1", ".Gradient_End_Color"));

  // RAM: alignments without a constant write no row.
  lines.clear();
  AddRamObjectInitializer(f.Context, lines, "Screen1", button, 1);
  for (const auto& l : lines) EXPECT_EQ(l.find(".TextAlign"), std::string::npos) << l;
  // The caption rows and the font row are consecutive, 11 to 13, where a button with alignments
  // has two rows between them. The empty caption is still assigned, as a pair of quotes.
  EXPECT_EQ(lines[11], R("CButton1", ".Caption", "@CButton1_Caption"));
  EXPECT_EQ(lines[12], R("CButton1", "_Caption", "\"\""));
  // Compares the label alone, so the test need not know the font's entry name.
  EXPECT_EQ(lines[13].substr(0, 25), "  CButton1.FontName      ");
  // The constant form keeps its list whole with the left and top constants.
  lines.clear();
  // The button is a RAM object, hence the direct call of the constant emitter. A row left out here
  // would move each later value into the wrong field.
  AddCircleButtonConstInitializer(f.Context, lines, "Screen1", button, 1);
  EXPECT_EQ(lines[12], C("_taLeft", "CButton1", ".TextAlign        "));
  EXPECT_EQ(lines[13], C("_tavTop", "CButton1", ".TextAlignVertical "));
}

TEST(ScreenObjectInitializers, Labels) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  auto& label = f.Add<TLabelStandIn>(s, "Label1", true);
  // The line break goes and nothing takes its place: "Total" and ":" join to "Total:".
  label.SetCaption("Total\r\n:");
  label.Left = 3, label.Top = 4, label.Width = 50, label.Height = 12;
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectFonts(f.Generator.Fonts);
  const std::string font = "@" + f.Generator.FontEntryName(0);
  TStringList lines;
  AddConstObjectInitializer(f.Context, lines, "Screen1", label, 2);
  // The constant record of a label has no pen, fill or gradient rows, and Visible and Active come
  // after the text fields.
  EXPECT_EQ(lines, (TStringList{kNine + "(", kNine + "@Screen1              , '   Label1.OwnerScreen",
                                C("2", "Label1", ".Order          "), C("3", "Label1", ".Left           "),
                                C("4", "Label1", ".Top             "), C("50", "Label1", ".Width         "),
                                C("12", "Label1", ".Height       "), C("@Label1_Caption", "Label1", ".Caption        "),
                                C(font, "Label1", ".FontName       "), C("0x0000", "Label1", ".Font_Color     "),
                                C("0", "Label1", ".VerticalText   "), C("1", "Label1", ".Visible        "),
                                C("1", "Label1", ".Active        "), kNine + "0                     , '  Label1.OnUpPtr",
                                kNine + "0                     , '  Label1.OnDownPtr",
                                kNine + "0                     , '  Label1.OnClickPtr",
                                kNine + "0                       '  Label1.OnPressPtr", kNine + ") code far"}));
  lines.clear();
  AddRamObjectInitializer(f.Context, lines, "Screen1", label, 2);
  // In the RAM form Visible moves up to index 7, right behind the height, ahead of the caption and
  // the font.
  EXPECT_EQ(lines[7], R("Label1", ".Visible", "1"));
  EXPECT_EQ(lines[10], R("Label1", "_Caption", "\"Total:\""));
  EXPECT_EQ(lines[13], R("Label1", ".VerticalText", "0"));
}

// The file's extension selects the picture type, and the file name with its dot turned into an
// underscore is the name of the picture's data.
TEST(ScreenObjectInitializers, Images) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  auto& jpeg = f.Add<TPictureStandIn>(s, "Image1", true);
  // ".jpeg" gives type 1 and the data name Photo_jpeg.
  jpeg.Path = "/pics/Photo.jpeg";
  jpeg.PictureRatio = 2;
  auto& bmp = f.Add<TPictureStandIn>(s, "Image2");
  // The extension is recognised in upper case too and gives type 0; the data name keeps the
  // letters as they are, Icon_BMP.
  bmp.Path = "/pics/Icon.BMP";
  bmp.PictureRatio = 3;
  auto& gif = f.Add<TPictureStandIn>(s, "Image3", true);
  gif.Path = "/pics/Anim.gif";
  f.Generator.FillUsedObjectTypes();
  // The used types and the pictures are gathered before the rows that name the picture data are
  // written.
  f.Generator.CollectImages(&f.Generator.Images);

  TStringList lines;
  AddConstObjectInitializer(f.Context, lines, "Screen1", jpeg, 0);
  EXPECT_EQ(lines[7], C("@Photo_jpeg", "Image1", ".Picture_Name  "));
  EXPECT_EQ(lines[10], C("1", "Image1", ".Picture_Type   "));
  EXPECT_EQ(lines[11], C("2", "Image1", ".Picture_Ratio       "));
  lines.clear();
  // The object is static, yet the RAM form is written: the caller picks the form, and this emitter
  // does not look at the flag.
  AddRamObjectInitializer(f.Context, lines, "Screen1", jpeg, 0);
  EXPECT_EQ(lines[7], R("Image1", ".Picture_Type", "1"));
  EXPECT_EQ(lines[8], R("Image1", ".Picture_Ratio", "1")) << "a JPEG is drawn at its size";
  lines.clear();
  // The owner follows the name passed in, Screen2, and not the screen the picture was added to.
  AddRamObjectInitializer(f.Context, lines, "Screen2", bmp, 1);
  EXPECT_EQ(lines, (TStringList{"", R("Image2", ".OwnerScreenAddress", "@Screen2"), R("Image2", ".Order", "1"),
                                R("Image2", ".Left_", "0"), R("Image2", ".Top", "0"), R("Image2", ".Width", "0"),
                                R("Image2", ".Height", "0"), R("Image2", ".Picture_Type", "0"),
                                R("Image2", ".Picture_Ratio", "3"), R("Image2", ".Picture_Name", "@Icon_BMP"),
                                R("Image2", ".Visible", "1"), R("Image2", ".Active", "1"),
                                E("Image2", "OnUpPtr", "0"), E("Image2", "OnDownPtr", "0"),
                                E("Image2", "OnClickPtr", "0"), E("Image2", "OnPressPtr", "0")}));

  // A GIF: the RAM form has no type and ratio rows; the constant form
  // writes 0 for the picture and tells the user.
  lines.clear();
  AddRamObjectInitializer(f.Context, lines, "Screen1", gif, 2);
  for (const auto& l : lines) EXPECT_EQ(l.find("Picture_Type"), std::string::npos);
  // No dialog from the RAM form, so the one counted below comes from the constant form alone.
  EXPECT_TRUE(f.Dialogs.Shown.empty());
  lines.clear();
  AddConstObjectInitializer(f.Context, lines, "Screen1", gif, 2);
  EXPECT_EQ(lines[7], C("0", "Image3", ".Picture_Name  "));
  EXPECT_EQ(lines[10], C("0", "Image3", ".Picture_Type        "));
  EXPECT_EQ(lines[11], C("0", "Image3", ".Picture_Ratio       "));
  // The same 17 lines as for a picture that can be drawn: the zeros keep later fields in their
  // places.
  EXPECT_EQ(lines.size(), 17u) << "every field has its value";
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
  EXPECT_NE(f.Dialogs.Shown[0].Content.find("Screen1.Image3"), std::string::npos);
  // A picture without a file is treated like the GIF: all values are present and the user is told.
  // The dialogs add up, so two are expected now.
  gif.Path.clear();
  lines.clear();
  AddConstObjectInitializer(f.Context, lines, "Screen1", gif, 2);
  EXPECT_EQ(lines.size(), 17u);
  EXPECT_EQ(f.Dialogs.Shown.size(), 2u);

  // A widget of the image class without the image capability.
  auto& wrong = f.AddWidget(s, "TDgrImage", "Image4", _otImage, _otStaticImage);
  lines.clear();
  try {
    AddImageRamInitializer(f.Context, lines, "Screen1", wrong, 3);
    // Reached just when the call returns normally, so the missing exception is reported and not
    // passed over in silence.
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidInterface& e) {
    EXPECT_STREQ(e.what(), "Not IOvImageProperties interface");
  }
  // The refusal comes before the first row, so the caller's list is not left with half an object.
  EXPECT_TRUE(lines.empty());
}

TEST(ScreenObjectInitializers, CheckBoxesRadioButtonsAndProgressBars) {
  TScreenFixture f;
  // The screen is static while its three widgets are RAM objects, so their owner rows give the
  // number 32768 and no address.
  TFixtureScreen& s = f.AddScreen("Screen1", true);
  auto& check = f.Add<TCheckBoxStandIn>(s, "Check1");
  check.SetCaption("On\r\nOff");
  // Left has a constant and gets its row; the radio button's centred caption gets none.
  check.Align = qb::diagram::_taLeft;
  check.Checked = true, check.Rounded = true, check.CornerRadius = 3;
  check.OnClick = "Check1Click";
  auto& radio = f.Add<TRadioButtonStandIn>(s, "Radio1");
  radio.SetCaption("On\r\nOff");
  radio.Align = qb::diagram::_taCenter;
  radio.BackColor = clBlack;
  auto& bar = f.Add<TProgressBarStandIn>(s, "Bar1");
  // Set on purpose, to show that even an alignment with a constant writes no row for a progress
  // bar.
  bar.Align = qb::diagram::_taRight;
  bar.Position = 40, bar.MinPos = 10, bar.MaxPos = 90;
  bar.SetCaption("40%");
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectFonts(f.Generator.Fonts);
  const std::string font = "@" + f.Generator.FontEntryName(0);
  TStringList lines;
  AddRamObjectInitializer(f.Context, lines, "Screen1", check, 0);
  // Defaults that were not set above: the pressed colour and the gradient's end colour.
  const std::string press = ColorValue(0xE2E2E2), grey = ColorValue(clSilver);
  EXPECT_EQ(lines, (TStringList{"",
                                R("Check1", ".OwnerScreenID", "32768"),
                                R("Check1", ".Order", "0"),
                                R("Check1", ".Left_", "0"),
                                R("Check1", ".Top", "0"),
                                R("Check1", ".Width", "0"),
                                R("Check1", ".Height", "0"),
                                R("Check1", ".Pen_Width", "1"),
                                R("Check1", ".Pen_Color", "0x0000"),
                                R("Check1", ".Visible", "1"),
                                R("Check1", ".Active", "1"),
                                R("Check1", ".Checked", "1"),
                                R("Check1", ".Transparent", "1"),
                                R("Check1", ".Caption", "@Check1_Caption"),
                                R("Check1", "_Caption", "\"OnOff\""),
                                R("Check1", ".TextAlign", "_taLeft"),
                                R("Check1", ".FontName", font),
                                R("Check1", ".PressColEnabled", "1"),
                                R("Check1", ".Font_Color", "0x0000"),
                                R("Check1", ".Gradient", "0"),
                                R("Check1", ".Gradient_Orientation ", "0"),
                                R("Check1", ".Gradient_Start_Color ", "0xFFFF"),
                                R("Check1", ".Gradient_End_Color ", grey),
                                R("Check1", ".Color", "0xFFFF"),
                                R("Check1", ".Press_Color", press),
                                R("Check1", ".Rounded", "1"),
                                R("Check1", ".Corner_Radius", "3"),
                                E("Check1", "OnUpPtr", "0"),
                                E("Check1", "OnDownPtr", "0"),
                                E("Check1", "OnClickPtr", "@Check1Click"),
                                E("Check1", "OnPressPtr", "0")}));

  lines.clear();
  AddRamObjectInitializer(f.Context, lines, "Screen1", radio, 1);
  // The radio button keeps the line break that the check box drops. The string is put together
  // from quoted parts and the character codes 13 and 10.
  EXPECT_EQ(lines[14], R("Radio1", "_Caption", "\"On\" + Chr(13) + Chr(10) + \"Off\""));
  EXPECT_EQ(lines[15], R("Radio1", ".FontName", font)) << "no row for a centred caption";
  EXPECT_EQ(lines[23], R("Radio1", ".Press_Color", press));
  EXPECT_EQ(lines[24], R("Radio1", ".Background_Color ", "0x0000"));
  EXPECT_EQ(lines[25], E("Radio1", "OnUpPtr", "0"));
  // Four event rows, 25 to 28, end the list.
  EXPECT_EQ(lines.size(), 29u);

  lines.clear();
  AddRamObjectInitializer(f.Context, lines, "Screen1", bar, 2);
  // Prev_Position starts at the same value as Position, 40. Min and Max are written as they are;
  // the caption "40%" is text of its own and is not computed from them.
  EXPECT_EQ(lines, (TStringList{"",
                                R("Bar1", ".OwnerScreenID", "32768"),
                                R("Bar1", ".Order", "2"),
                                R("Bar1", ".Left_", "0"),
                                R("Bar1", ".Top", "0"),
                                R("Bar1", ".Width", "0"),
                                R("Bar1", ".Height", "0"),
                                R("Bar1", ".Pen_Width", "1"),
                                R("Bar1", ".Pen_Color", "0x0000"),
                                R("Bar1", ".Visible", "1"),
                                R("Bar1", ".Transparent", "1"),
                                R("Bar1", ".Caption", "@Bar1_Caption"),
                                R("Bar1", "_Caption", "\"40%\""),
                                R("Bar1", ".FontName", font),
                                R("Bar1", ".Font_Color", "0x0000"),
                                R("Bar1", ".Gradient", "0"),
                                R("Bar1", ".Gradient_Orientation ", "0"),
                                R("Bar1", ".Gradient_Start_Color ", "0xFFFF"),
                                R("Bar1", ".Gradient_End_Color ", grey),
                                R("Bar1", ".Color", "0xFFFF"),
                                R("Bar1", ".Background_Color ", "0xFFFF"),
                                R("Bar1", ".Min", "10"),
                                R("Bar1", ".Max", "90"),
                                R("Bar1", ".Position", "40"),
                                R("Bar1", ".Prev_Position", "40"),
                                R("Bar1", ".Show_Position", "1"),
                                R("Bar1", ".Show_Percentage", "1"),
                                R("Bar1", ".Smooth", "1"),
                                R("Bar1", ".Rounded", "0"),
                                R("Bar1", ".Corner_Radius", "5")}))
      << "no Active, press colour or event rows, and no TextAlign: the record has none";
}

// Every kind in every language: the constant value list holds one value per
// field of the constant record (a missing or extra value shifts every later
// field), and the RAM form assigns every field of the RAM record.
TEST(ScreenObjectInitializers, InitialisersCoverTheirRecords) {
  using TRecordEmitter = void (*)(TGenerationContext&, TStringList&, const std::string&, bool);
  // The rules for reading a member's name out of a record differ by language, which is why the
  // loop below has a branch for C and one for the other two.
  for (uint8_t language : {olBasic, olC, olPascal}) {
    SCOPED_TRACE(int(language));
    TScreenFixture f({}, language);
    TFixtureScreen& fixed = f.AddScreen("Fixed", true, true);
    TFixtureScreen& live = f.AddScreen("Live");
    // A common text and font for each widget with a caption, so that its caption and font rows
    // have something to name.
    auto text = [](IOvTextProperty& t) {
      t.SetCaption("Text");
      t.SetFontName("Tahoma");
      t.SetFontSize(10);
    };
    // The widget of a kind on the static screen (static) or the other one.
    std::vector<std::pair<TCustomDiagramBlock*, TRecordEmitter>> widgets;
    // The static pass fills the static screen and the other pass the dynamic one, so each of the
    // nine kinds is checked in both forms.
    for (bool isStatic : {true, false}) {
      TFixtureScreen& s = isStatic ? fixed : live;
      // The prefix keeps the names apart and later tells which form to emit, as the flag is not
      // stored next to the widget.
      const std::string p = isStatic ? "F" : "L";
      auto& button = f.AddButton(s, p + "Button", isStatic);
      text(button);
      // Pairs the widget with the emitter of its own record; a wrong pairing would compare the
      // values of one kind with the fields of another.
      widgets.push_back({&button, AddButtonRecordType});
      auto& round = f.Add<TRoundButtonStandIn>(s, p + "RButton", isStatic);
      text(round);
      widgets.push_back({&round, AddButtonRoundRecordType});
      auto& label = f.Add<TLabelStandIn>(s, p + "Label", isStatic);
      text(label);
      widgets.push_back({&label, AddLabelRecordType});
      auto& image = f.Add<TPictureStandIn>(s, p + "Image", isStatic);
      // A bitmap, because its RAM form writes the type and ratio rows; a GIF leaves them out, and
      // those fields would count as unassigned.
      image.Path = "/pics/Icon.bmp";
      widgets.push_back({&image, AddImageRecordType});
      widgets.push_back({&f.Add<TCircleStandIn>(s, p + "Circle", isStatic), AddCircleRecordType});
      auto& circleButton = f.Add<TCircleButtonStandIn>(s, p + "CButton", isStatic);
      text(circleButton);
      widgets.push_back({&circleButton, AddCircleButtonRecordType});
      widgets.push_back({&f.Add<TBoxStandIn>(s, p + "Box", isStatic), AddBoxRecordType});
      widgets.push_back({&f.Add<TRoundBoxStandIn>(s, p + "RBox", isStatic), AddBoxRoundRecordType});
      widgets.push_back({&f.Add<TLineStandIn>(s, p + "Line", isStatic), AddLineRecordType});
    }
    // Their alignment is written when it is left or right.
    auto& check = f.Add<TCheckBoxStandIn>(live, "Check");
    text(check);
    check.SetTextAlign(qb::diagram::_taLeft);
    widgets.push_back({&check, AddCheckBoxRecordType});
    auto& radio = f.Add<TRadioButtonStandIn>(live, "Radio");
    text(radio);
    radio.SetTextAlign(qb::diagram::_taRight);
    widgets.push_back({&radio, AddRadioButtonRecordType});
    f.Generator.FillUsedObjectTypes();
    f.Generator.CollectFonts(f.Generator.Fonts);
    f.Generator.CollectImages(&f.Generator.Images);
    for (auto [widget, emitter] : widgets) {
      SCOPED_TRACE(widget->Name);
      const bool isStatic = widget->Name[0] == 'F';
      TStringList record, init;
      emitter(f.Context, record, "word", isStatic);
      // Header, closing line and blank line are the least a record can have; with fewer, the
      // iterators of the slice below would cross.
      ASSERT_GE(record.size(), 3u);
      // Header, the fields, the closing line and a blank line.
      const std::vector<std::string> fields(record.begin() + 1, record.end() - 2);
      if (isStatic) {
        // A constant list has no field names to look up, so the count is compared: one line per
        // field and the two brackets.
        AddConstObjectInitializer(f.Context, init, "Fixed", *widget, 0);
        // The brackets around one value line per field.
        EXPECT_EQ(init.size(), fields.size() + 2);
        continue;
      }
      AddRamObjectInitializer(f.Context, init, "Live", *widget, 0);
      std::string assigned;
      // All assignments go into one upper-case text, so that a field and its assignment may differ
      // in letter case, as BASIC and Pascal allow.
      for (const std::string& line : init) assigned += platform::UpperCase(line) + "\n";
      for (const std::string& field : fields) {
        // The member's name: the last word, without C's pointer marks.
        std::string name = field.substr(field.find_first_not_of(' '));
        if (language == olC) {
          // Cutting at the first ";" or ")" and then taking what follows the last blank, "*" or
          // "(" handles plain members and function pointers alike: "void (*OnUpPtr)()" would
          // become "void (*OnUpPtr" and then "OnUpPtr".
          name = name.substr(0, name.find_first_of(";)"));
          name = name.substr(name.find_last_of(" *(") + 1);
        } else {
          // BASIC members begin with "dim ", four characters; Pascal members begin with the name.
          // The name ends at the first blank or colon.
          name = name.substr(language == olBasic ? 4 : 0);
          name = name.substr(0, name.find_first_of(" :"));
        }
        // The owner is kept as an address or as a number, under different names. The common
        // beginning "Owner" matches whichever of them the initialiser assigns.
        if (name == "OwnerScreen" || name == "OwnerScreenAddress" || name == "OwnerScreenID") name = "Owner";
        // The underscore is not the same in each place where the field is written, and the shorter
        // name is found in both spellings.
        if (name == "Left_") name = "Left";
        // The check box leaves its background colour at 0.
        if (widget == &check && name == "Background_Color") continue;
        // Searching for "Widget.Field" finds the beginning of a longer label too, which the two
        // shortened names above depend on.
        EXPECT_NE(assigned.find(platform::UpperCase(widget->Name + "." + name)), std::string::npos)
            << name << " is not assigned";
      }
    }
  }
}

// Binary resources: the font and picture identifiers without address
// token, the library's own font in place of the default one.
TEST(ScreenObjectInitializers, BinaryResourcesNameDataWithoutAddress) {
  TScreenFixture f;
  // The fonts and pictures now live in a resource file, so there is no variable in the program
  // whose address could be taken.
  f.Board().ExtMem.ResourcesAsCode = false;
  TFixtureScreen& s = f.AddScreen("Screen1");
  auto& label = f.Add<TLabelStandIn>(s, "Label1");
  auto& image = f.Add<TPictureStandIn>(s, "Image1");
  image.Path = "logo.bmp";
  f.Generator.FillUsedObjectTypes();
  // The entry is made by hand in place of CollectFonts, and the next line gives it the label's own
  // font, so the lookup for the label finds this entry.
  f.Generator.Fonts.Entries.push_back({"Tahoma,10,,Tahoma10x11_Regular", {}, {}});
  f.Generator.Fonts.Entries.back().Font = TFontSpec::Of(label);
  f.Generator.CollectImages(&f.Generator.Images);
  TStringList lines;
  AddRamObjectInitializer(f.Context, lines, "Screen1", label, 0);
  // A bare name without "@"; compare the address rows of the tests that keep their resources in
  // code.
  EXPECT_EQ(lines[11], R("Label1", ".FontName", "TFT_defaultFont"));
  lines.clear();
  AddRamObjectInitializer(f.Context, lines, "Screen1", image, 1);
  // The picture's row follows the same rule: the data name alone, with the dot as an underscore.
  EXPECT_EQ(lines[9], R("Image1", ".Picture_Name", "logo_bmp"));
}

// InitializeObjects: the dynamic screens' fields, a blank line per screen,
// then the RAM objects in screen and diagram order; static objects and
// blocks without a type are passed over and take no drawing order.
TEST(ScreenObjectInitializers, InitializeObjects) {
  TScreenFixture f;  // 320 x 240
  TFixtureScreen& fixed = f.AddScreen("Fixed", true);
  // The display is 320 x 240; in portrait the two change places, so this screen's Width row shows
  // 240 and its Height row 320.
  TFixtureScreen& main = f.AddScreen("Main", false, false, 0);  // portrait
  TFixtureScreen& other = f.AddScreen("Other");
  main.Color = 0x0000FF;
  f.AddButton(fixed, "Static1", true);
  // Its screen contributes no field rows, but the box itself lives in RAM and still has to be
  // filled when the program starts.
  f.Add<TBoxStandIn>(fixed, "Box1");  // a RAM box on a static screen
  f.AddBlock(main, "Group1");
  f.AddButton(main, "Button1");
  f.AddBlock(main, "Group2");
  // Static, so it gets no initialiser of its own; it still counts in CButtonsCount and
  // ObjectsCount and takes a place in the drawing order.
  f.AddButton(main, "Button2", true);
  f.AddButton(main, "Button3");
  f.Add<TLineStandIn>(main, "Line1");  // list position 5 after two group blocks: order 3
  f.Add<TLineStandIn>(other, "Line2");
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectFonts(f.Generator.Fonts);
  TStringList lines;
  AddInitializeObjects(f.Context, lines);
  // Makes sure that the 24 lines copied next exist.
  ASSERT_GE(lines.size(), 24u);
  const TStringList head(lines.begin(), lines.begin() + 24);
  // Main's total is 2 + 1 + 1 = 4: two RAM buttons, a constant one and a line, without the group
  // blocks. Other shows that a count of 0 is written while the pointer row for that kind is left
  // out. No row for boxes appears, although the static screen holds one.
  EXPECT_EQ(head, (TStringList{"", "sub procedure InitializeObjects()    ' static",
                               // the static screen: only its blank line
                               "",
                               "  Main.Color                     = 0xF800",
                               "  Main.Width                     = 240",
                               "  Main.Height                    = 320",
                               "  Main.ButtonsCount              = 2",
                               "  Main.Buttons                   = @Main_Buttons",
                               "  Main.CButtonsCount             = 1",
                               "  Main.CButtons                  = @Main_CButtons",
                               "  Main.LinesCount                = 1",
                               "  Main.Lines                     = @Main_Lines",
                               "  Main.ObjectsCount              = 4",
                               "",
                               // the fixed labels are 27 characters wide after the screen's name
                               "  Other.Color                     = 0xFFFF",
                               "  Other.Width                     = 320",
                               "  Other.Height                    = 240",
                               "  Other.ButtonsCount              = 0",
                               "  Other.CButtonsCount             = 0",
                               "  Other.LinesCount                = 1",
                               "  Other.Lines                     = @Other_Lines",
                               "  Other.ObjectsCount              = 1",
                               "",
                               ""}))
      << "the box's block opens with its own blank line";
  // Index of the first line that equals the text, or -1 when there is none.
  auto find = [&](const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == text) return int(i);
    return -1;
  };
  // Orders: the box 1 on its screen, Button1 0, Line1 3 (two group blocks
  // before it, the static button counted), Line2 0.
  const int box = find(R("Box1", ".Order", "1")), b1 = find(R("Button1", ".Order", "0")),
            l1 = find(R("Line1", ".Order", "3")), l2 = find(R("Line2", ".Order", "0"));
  // The screens' objects must come in order, the box of the static screen first. Starting with box
  // > 0 also rules out a missing line, since the later indices have to be larger still.
  EXPECT_TRUE(box > 0 && box < b1 && b1 < l1 && l1 < l2) << box << " " << b1 << " " << l1 << " " << l2;
  // The owner row stands directly above the order row. In a design with a static screen the
  // objects of dynamic screens are numbered too, 0 for Main and 1 for Other, where a purely
  // dynamic design writes the screen's address.
  EXPECT_EQ(find(R("Box1", ".OwnerScreenID", "32768")), box - 1);
  EXPECT_EQ(find(R("Line1", ".OwnerScreenID", "0")), l1 - 1);
  EXPECT_EQ(find(R("Line2", ".OwnerScreenID", "1")), l2 - 1);
  // The whole output is searched, so the constant button may not appear in a row of another object
  // either.
  for (const auto& l : lines) EXPECT_EQ(l.find("Static1"), std::string::npos);
  EXPECT_EQ(lines.back(), "end sub");

  // Only static screens: a blank line per screen and the RAM objects.
  TScreenFixture g;
  g.AddScreen("A", true);
  g.AddScreen("B", true);
  g.Generator.FillUsedObjectTypes();
  lines.clear();
  AddInitializeObjects(g.Context, lines);
  // The two blank lines in the middle are those of screens A and B; with no RAM objects the
  // procedure has no statements, yet its header and end are still written.
  EXPECT_EQ(lines, (TStringList{"", "sub procedure InitializeObjects()    ' static", "", "", "end sub"}));
}

}  // namespace
}  // namespace test_object_initializers
}  // namespace qb::generators::test
