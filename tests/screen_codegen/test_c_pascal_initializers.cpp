// The C and Pascal forms of the object initialisers and InitializeObjects.
// The expected lines are written out from the rules of the generated code.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/object_initializers.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_c_pascal_initializers {
namespace {

using namespace qb::designer;

// The indent of every line in a constant's value list, brackets included.
const std::string kNine(9, ' ');

bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Gives the button distinct coordinates and a single handler, so that misplaced values show up and
// the event pointers without a handler can be expected as 0.
qb::widgets::TDgrButton& Button(TScreenFixture& f, TFixtureScreen& s, bool isStatic) {
  auto& b = f.AddButton(s, "Button1", isStatic);
  b.SetLeft(10), b.SetTop(20), b.SetWidth(100), b.SetHeight(30);
  // The caption holds both an apostrophe and double quotes, because Pascal has to break its
  // literal at the apostrophe but can leave the double quotes alone.
  b.SetCaption("It's \"OK\"?");
  b.SetOnClick("Button1OnClick");
  return b;
}

// A static button: the value list's brackets, comment token, address
// tokens and closing qualifier by language; the values keep their order.
TEST(ScreenObjectInitializersCPascal, ConstantButton) {
  // Only the parts that differ by language are listed; the lines shared by both, such as Left, are
  // checked directly in the loop.
  struct Case {
    uint8_t Language;
    const char *Open, *Owner, *Caption, *FontPrefix, *Click, *Press, *Close;
  };
  // Values are padded to 22 columns before the comma, and the last value has no comma. C takes the
  // caption's address with & and names the handler bare, while Pascal puts @ before both. Pascal's
  // event comments also have one more blank. The static screen's ID is 32768.
  const Case cases[] = {
      {olC, "{", "32768                 , //   Button1.OwnerScreenID",
       "&Button1_Caption      , //   Button1.Caption        ", "&", "Button1OnClick        , //   Button1.OnClickPtr",
       "0                       //   Button1.OnPressPtr", "};"},
      {olPascal, "(", "32768                 , //   Button1.OwnerScreenID",
       "@Button1_Caption      , //   Button1.Caption        ", "@",
       "@Button1OnClick       , //    Button1.OnClickPtr", "0                       //    Button1.OnPressPtr",
       "); code; far;"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.Language));
    TScreenFixture f({}, k.Language);
    TFixtureScreen& s = f.AddScreen("Screen1", true);
    auto& b = Button(f, s, true);
    f.Generator.FillUsedObjectTypes();
    // Fonts are collected before the initialiser runs, and the expected font entry is then read
    // from the same generator by its index 0, so the test does not fix the entry's name.
    f.Generator.CollectFonts(f.Generator.Fonts);
    TStringList lines;
    AddConstObjectInitializer(f.Context, lines, "Screen1", b, 0);
    // Opening bracket, 28 values and closing line. The list has no names the compiler could match,
    // so each value must stand at the position of its field in the record.
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[0], kNine + k.Open);
    EXPECT_EQ(lines[1], kNine + k.Owner);
    EXPECT_EQ(lines[3], kNine + "10                    , //   Button1.Left            ");
    EXPECT_EQ(lines[12], kNine + k.Caption);
    std::string font = k.FontPrefix + f.Generator.FontEntryName(0);
    // Pads the address token and name to the same 22 columns as the other values.
    font.resize(22, ' ');
    EXPECT_EQ(lines[15], kNine + font + ", //   Button1.FontName        ");
    EXPECT_EQ(lines[27], kNine + k.Click);
    EXPECT_EQ(lines[28], kNine + k.Press);
    EXPECT_EQ(lines[29], kNine + k.Close);
  }
  // A constant on an ARM board: Pascal closes with "code;" alone.
  TScreenFixture arm({"b", "ILI9341_8bit", "Default", "320x240", _arARM}, olPascal);
  TFixtureScreen& s = arm.AddScreen("Screen1", true);
  auto& b = Button(arm, s, true);
  arm.Generator.FillUsedObjectTypes();
  TStringList lines;
  // Fonts are not collected here, since only the closing line is checked.
  AddConstObjectInitializer(arm.Context, lines, "Screen1", b, 0);
  EXPECT_EQ(lines.back(), kNine + "); code;");
}

// A RAM button: indent, assignment, terminator, label widths and address
// tokens by language; C has no caption variable line, Pascal quotes with '.
TEST(ScreenObjectInitializersCPascal, RamButton) {
  {
    TScreenFixture f({}, olC);
    TFixtureScreen& s = f.AddScreen("Screen1");
    auto& b = Button(f, s, false);
    f.Generator.FillUsedObjectTypes();
    f.Generator.CollectFonts(f.Generator.Fonts);
    TStringList lines;
    // The last argument is the object's order within its screen; it comes back as the value of the
    // Order line.
    AddRamObjectInitializer(f.Context, lines, "Screen1", b, 3);
    // A blank line and 28 assignments, one for each field of the record.
    ASSERT_EQ(lines.size(), 29u);  // no caption variable line
    EXPECT_EQ(lines[0], "");
    // No screen is static, so the owner is the address of the screen. The InitializeObjects test
    // has a static screen and expects an ID in its place.
    EXPECT_EQ(lines[1], "  Button1.OwnerScreen     = &Screen1;");
    EXPECT_EQ(lines[2], "  Button1.Order           = 3;");
    EXPECT_EQ(lines[3], "  Button1.Left            = 10;");
    // The caption and the font name are assigned by name without &, unlike in the constant's value
    // list.
    EXPECT_EQ(lines[12], "  Button1.Caption         = Button1_Caption;");
    EXPECT_EQ(lines[15], "  Button1.FontName        = " + f.Generator.FontEntryName(0) + ";");
    EXPECT_EQ(lines[25], "  Button1.OnUpPtr         = 0;");
    EXPECT_EQ(lines[27], "  Button1.OnClickPtr      = Button1OnClick;");
    for (const auto& l : lines) EXPECT_EQ(l.find('@'), std::string::npos) << l;
  }
  {
    TScreenFixture f({}, olPascal);
    TFixtureScreen& s = f.AddScreen("Screen1");
    auto& b = Button(f, s, false);
    f.Generator.FillUsedObjectTypes();
    f.Generator.CollectFonts(f.Generator.Fonts);
    TStringList lines;
    AddRamObjectInitializer(f.Context, lines, "Screen1", b, 3);
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[1], "    Button1.OwnerScreenAddress  := @Screen1;");
    EXPECT_EQ(lines[3], "    Button1.Left                := 10;");
    EXPECT_EQ(lines[12], "    Button1.Caption             := @Button1_Caption;");
    // The text It's "OK"? is split at the apostrophe into 'It', Chr(39) and 's "OK"?', joined with
    // plus signs.
    EXPECT_EQ(lines[13], "    Button1_Caption             := 'It' + Chr(39) + 's \"OK\"?';");
    EXPECT_EQ(lines[16], "    Button1.FontName            := @" + f.Generator.FontEntryName(0) + ";");
    EXPECT_EQ(lines[28], "    Button1.OnClickPtr          := @Button1OnClick;");
    EXPECT_EQ(lines[29], "    Button1.OnPressPtr          := 0;");
  }
}

TEST(ScreenObjectInitializersCPascal, InitializeObjects) {
  for (const uint8_t language : {olC, olPascal}) {
    SCOPED_TRACE(int(language));
    TScreenFixture f({}, language);
    TFixtureScreen& main = f.AddScreen("Main");
    // The static screen is there for its side effect on the dynamic one: the button's owner is
    // then written as an ID, and Main, the first dynamic screen, has ID 0.
    f.AddScreen("Fixed", true);
    f.AddButton(main, "Button1");
    f.Generator.FillUsedObjectTypes();
    f.Generator.CollectFonts(f.Generator.Fonts);
    TStringList lines;
    AddInitializeObjects(f.Context, lines);
    const bool c = language == olC;
    const TStringList head = c ? TStringList{"", "static void InitializeObjects() {"}
                               : TStringList{"", "procedure InitializeObjects();    // static", "  begin"};
    // The slice below takes seven lines after the head, so the list must be longer than the head
    // plus six.
    ASSERT_GT(lines.size(), head.size() + 6);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), lines.begin()));
    const std::string in = c ? "  " : "    ", is = c ? "= " : ":= ";
    const TStringList fields(lines.begin() + long(head.size()), lines.begin() + long(head.size()) + 7);
    // The dynamic screen's own fields come first: colour, size, then a count and an array for the
    // one kind it holds, and the count of all objects. Only Pascal needs an address token before
    // the array. A blank line ends the group.
    EXPECT_EQ(fields, (TStringList{in + "Main.Color                     " + is + "0xFFFF;",
                                   in + "Main.Width                     " + is + "320;",
                                   in + "Main.Height                    " + is + "240;",
                                   in + "Main.ButtonsCount              " + is + "1;",
                                   in + "Main.Buttons                   " + is + (c ? "" : "@") + "Main_Buttons;",
                                   in + "Main.ObjectsCount              " + is + "1;", ""}));
    // The static screen's blank line, then the button's RAM form.
    EXPECT_TRUE(Has(lines, in + "Button1.OwnerScreenID" + (c ? "   " : "       ") + is + "0;"));
    EXPECT_EQ(lines.back(), c ? "}" : "  end;");
  }
}

}  // namespace
}  // namespace test_c_pascal_initializers
}  // namespace qb::generators::test
