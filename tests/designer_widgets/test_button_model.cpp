// The buttons' model: the rows a new button writes and their order, the
// defaults chosen by the board's display controller, the inspector's
// property sets, the capability interfaces and the object types.
#include <gtest/gtest.h>

#include <set>

#include "designer/core/pnra_constants.h"
#include "designer/diagram/capabilities.h"
#include "designer/widgets/dgr_button.h"
#include "tests/designer_widgets/widget_test_util.h"

namespace qb::widgets {
namespace test_button_model {
namespace {

using test::RowNames;
using test::TBoardGuard;

// The published properties in the order the screen file writes them, as
// the generic button's table lists them (Name is the object line's).
const std::vector<std::string> kButtonRows = {
    "Tag", "Left", "Top", "Width", "Height", "Font", "Color", "Pen", "Restrictions", "MinWidth", "MinHeight",
    "Transparent", "Layer", "LayerName", "Transparency", "ShowHint", "Hint", "Gradient", "TextCells", "OnUp",
    "OnDown", "OnClick", "OnPress", "GradientBackup", "ColorTo", "PressColor", "PressColorTo", "PressColorEnabled",
    "Static_", "StartChar", "EndChar", "TextAlign", "TextAlignVertical", "VerticalText", "SystemFont", "ToneUp",
    "ToneDown", "TonePress", "ToneClick", "PitchUp", "PitchDown", "PitchClick", "PitchPress", "VolumeUp",
    "VolumeDown", "VolumeClick", "VolumePress", "SoundUp", "SoundDown", "SoundClick", "SoundPress", "Caption",
    "MaxLength", "FontType", "Active", "Visible", "Opacity"};

// The FT8xx button's table.
const std::vector<std::string> kEveButtonRows = {
    "Tag", "Left", "Top", "width", "Height", "SelBrush", "Color", "Font", "Pen", "Restrictions", "MinWidth",
    "MinHeight", "Transparent", "Shadow", "Cursor", "Visible", "Layer", "LayerName", "Transparency", "ShowHint",
    "Hint", "Gradient", "TextCells", "OnUp", "OnDown", "OnClick", "OnPress", "GradientBackup", "ColorTo",
    "PressColor", "PressColorTo", "PressColorEnabled", "Static_", "StartChar", "EndChar", "TextAlign", "SystemFont",
    "ToneUp", "ToneDown", "TonePress", "ToneClick", "PitchUp", "PitchDown", "PitchClick", "PitchPress", "VolumeUp",
    "VolumeDown", "VolumeClick", "VolumePress", "SoundUp", "SoundDown", "SoundClick", "SoundPress", "Caption", "Flat",
    "Active", "Opacity", "MaxLength", "FontType"};

// The table's rows less those the writer leaves out: empty texts and zero
// positions (every ordinal is written, no widget property has a default).
std::vector<std::string> Without(const std::vector<std::string>& rows, const std::set<std::string>& omitted) {
  // The copy keeps the table's order, so a comparison with RowNames checks the order of the rows
  // as well as their presence. A name in omitted that matches no row is ignored without an error,
  // and matching is case-sensitive.
  std::vector<std::string> out;
  for (const auto& r : rows)
    if (!omitted.count(r)) out.push_back(r);
  return out;
}

// Left and Top are missing because a new button stands at zero, the other five because their texts
// are empty. Both tables spell these seven names alike, so the set serves both; a name such as
// Width could not be shared, since the FT8xx table has it as "width".
const std::set<std::string> kEmptyOnEveryBoard = {"Left", "Top", "LayerName", "OnUp", "OnDown", "OnClick", "OnPress"};

// The first set is taken by value, so the shared constant passed in stays as it was. Names found
// in both sets are kept once.
std::set<std::string> Plus(std::set<std::string> a, const std::set<std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Each button is built while its own guard is alive, because the generic button picks its defaults
// when it is created. The braces end one guard before the next begins.
TEST(WidgetButtonModel, RowsOfANewButtonFollowTheTableOnEitherBoard) {
  {
    TBoardGuard board(false);
    TDgrButton button;
    // The volumes are not listed although they are 0 on this board: a number is written even when
    // zero, while an empty tone, pitch, sound or font type is left out.
    const std::set<std::string> emptySounds = {"ToneUp",  "ToneDown",   "TonePress",  "ToneClick", "PitchUp",
                                               "PitchDown", "PitchClick", "PitchPress", "SoundUp",   "SoundDown",
                                               "SoundClick", "SoundPress", "FontType"};
    // The table has 57 rows; the 7 common ones and the 13 of this board go, so 37 are expected.
    EXPECT_EQ(RowNames(button), Without(kButtonRows, Plus(kEmptyOnEveryBoard, emptySounds)));
  }
  {
    TBoardGuard board(true);
    TDgrButton button;
    // With the FT8xx controller the sounds and FontType have texts from the start, so only the
    // seven common rows are missing and 50 remain.
    EXPECT_EQ(RowNames(button), Without(kButtonRows, kEmptyOnEveryBoard));
  }
  for (const bool ft8xx : {false, true}) {
    TBoardGuard board(ft8xx);
    TDgrEveButton button;
    // FontType is the one extra row left out, on both boards: this button's sounds are filled in
    // whatever the controller, but its constructor leaves the font type's text empty.
    EXPECT_EQ(RowNames(button), Without(kEveButtonRows, Plus(kEmptyOnEveryBoard, {"FontType"}))) << ft8xx;
    // With every text filled in and the button placed, all rows are written.
    button.Left = 3, button.Top = 4, button.LayerName = "L";
    button.SetOnUp("a"), button.SetOnDown("b"), button.SetOnClick("c"), button.SetOnPress("d");
    // SystemFont is already true in a new button, yet the call is needed: the setter also fills in
    // the FontType text, without which that row would still be missing below.
    button.SetSystemFont(true);
    EXPECT_EQ(RowNames(button), kEveButtonRows);
  }
}

// The two buttons are built under different controllers and both are checked with the FT8xx one
// set. A getter that asked the board instead of the button's own fields would return FT8xx values
// for the second button and fail.
TEST(WidgetButtonModel, GenericDefaultsFollowTheControllerAtCreation) {
  TBoardGuard board(true);
  TDgrButton ft;
  board.SetFT8xx(false);
  TDgrButton other;
  board.SetFT8xx(true);  // a later change of the controller changes neither
  struct TCase {
    const char* what;
    // A reference, so the checks read the very buttons built above and not copies made after the
    // controller changed.
    TDgrButton& b;
    const char* fontName;
    int fontSize, startChar;
    bool systemFont;
    const char* fontType;
    bool gradient;
    TColor gradStart, gradEnd, pressColor, pressColorTo;
    const char* tone;
    const char* pitch;
    int volume;
    const char* sound;
  } cases[] = {
      {"FT8xx", ft, "Roboto", 10, 0, true, "SystemFont", false, clSilver, clWhite, clWhite, clSilver, "XYLOPHONE", "A5",
       100, "None"},
      {"other", other, "DejaVu Sans", 8, 32, false, "", true, clWhite, clSilver, 0xE2E2E2, clBlack, "", "", 0, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDgrButton& b = c.b;
    EXPECT_EQ(b.Font.Name, c.fontName);
    EXPECT_EQ(b.Font.Size, c.fontSize);
    EXPECT_EQ(b.GetFontName(), c.fontName);  // the caption's cell follows the block font
    EXPECT_EQ(b.GetStartChar(), c.startChar);
    // The end of the character range is shared; the start differs, 0 with the FT8xx controller and
    // 32 otherwise.
    EXPECT_EQ(b.GetEndChar(), 127);
    EXPECT_EQ(b.GetSystemFont(), c.systemFont);
    EXPECT_EQ(b.FontType(), c.fontType);
    EXPECT_EQ(b.Gradient.Visible, c.gradient);
    EXPECT_EQ(b.Gradient.StartColor, c.gradStart);
    EXPECT_EQ(b.Gradient.EndColor, c.gradEnd);
    EXPECT_EQ(b.GetPressColor(), c.pressColor);
    EXPECT_EQ(b.GetPressColorTo(), c.pressColorTo);
    for (const auto& tone : {b.ToneUp, b.ToneDown, b.ToneClick, b.TonePress}) EXPECT_EQ(tone, c.tone);
    for (const auto& pitch : {b.PitchUp, b.PitchDown, b.PitchClick, b.PitchPress}) EXPECT_EQ(pitch, c.pitch);
    for (const int volume : {b.VolumeUp, b.VolumeDown, b.VolumeClick, b.VolumePress}) EXPECT_EQ(volume, c.volume);
    for (const auto& sound : {b.SoundUp, b.SoundDown, b.SoundClick, b.SoundPress}) EXPECT_EQ(sound, c.sound);
    // The same on every board.
    EXPECT_EQ(b.Tag, 255);
    EXPECT_EQ(b.Width, 50);
    EXPECT_EQ(b.Height, 25);
    EXPECT_EQ(b.MinWidth, 30);
    EXPECT_EQ(b.MinHeight, 17);
    EXPECT_EQ(b.Color, clSilver);
    EXPECT_EQ(b.GetColorTo(), clWhite);
    EXPECT_EQ(b.GetCaption(), "Text");
    EXPECT_EQ(b.Hint, "This is a button");
    // Restrictions is a set of bits indexed by the restriction's ordinal. The 1 is widened before
    // the shift so that the shift is done in 64 bits.
    EXPECT_EQ(b.Restrictions, int64_t(1) << crNoRotation);
    EXPECT_TRUE(b.GetPressColorEnabled());
    EXPECT_TRUE(b.GetActive());
    EXPECT_TRUE(b.GetVisible());
    EXPECT_FALSE(b.GetStatic());
    EXPECT_EQ(b.GetTextAlign(), _taCenter);
    EXPECT_EQ(b.GetTextAlignVertical(), _tavMiddle);
    EXPECT_EQ(b.GetOpacity(), 100);
  }
  EXPECT_EQ(ft.Gradient.Direction, grNone);
}

// Unlike the generic button, this class must ignore the controller, so the same literal values are
// expected in both passes of the loop.
TEST(WidgetButtonModel, FT8xxButtonIsTheSameOnEveryBoard) {
  for (const bool ft8xx : {false, true}) {
    TBoardGuard board(ft8xx);
    TDgrEveButton b;
    SCOPED_TRACE(ft8xx);
    EXPECT_EQ(b.Width, 100);
    EXPECT_EQ(b.Height, 30);
    // Colours are $00BBGGRR: 0xD17802 is blue 209, green 120, red 2, which the pixel tests expect
    // as (2, 120, 209).
    EXPECT_EQ(b.Color, 0xD17802);
    EXPECT_EQ(b.GetColorTo(), 0xFEC67A);
    // The pressed colours are the normal pair swapped: PressColor equals ColorTo and PressColorTo
    // equals Color.
    EXPECT_EQ(b.GetPressColor(), 0xFEC67A);
    EXPECT_EQ(b.GetPressColorTo(), 0xD17802);
    EXPECT_EQ(b.GetCaption(), "Button");
    EXPECT_EQ(b.GetFontName(), "Roboto");
    EXPECT_EQ(b.GetFontSize(), 10);
    EXPECT_EQ(b.GetFontColor(), clWhite);
    EXPECT_EQ(b.Font.Name, "Roboto");
    EXPECT_EQ(b.Font.Color, clWhite);
    EXPECT_EQ(b.Pen.Color, clWhite);
    EXPECT_EQ(b.Hint, "This is button");
    EXPECT_EQ(b.GetTextAlign(), _taNoAlignmentObject);
    EXPECT_TRUE(b.GetSystemFont());
    EXPECT_EQ(b.FontType(), "");  // the constructor sets the field only
    EXPECT_FALSE(b.GetPressColorEnabled());
    EXPECT_TRUE(b.Gradient.Visible);
    EXPECT_EQ(b.Gradient.Direction, grBottomTop);
    EXPECT_EQ(b.Gradient.StartColor, clWhite);
    EXPECT_EQ(b.Gradient.EndColor, clSilver);
    EXPECT_EQ(b.MinWidth, 10);
    EXPECT_EQ(b.MinHeight, 3);
    EXPECT_EQ(b.GetStartChar(), 0);
    EXPECT_EQ(b.SoundPress, "None");
    EXPECT_EQ(b.TonePress, "XYLOPHONE");
    EXPECT_EQ(b.PitchClick, "A5");
    EXPECT_EQ(b.VolumeDown, 100);
  }
}

// A set from the inspector's names ("FontName" is _opFontName).
TObjectPropertySet SetOf(const std::vector<std::string>& names) {
  // The enumerator's ordinal is the bit's position in the set. An unknown name is reported as a
  // failure and skipped, so the remaining names are still added; EXPECT is used because gtest's
  // ASSERT macros cannot return from a function with a result.
  TObjectPropertySet set;
  for (const auto& n : names) {
    const auto value = qb::designer::EnumValue<qb::designer::TObjectProperty>("_op" + n);
    EXPECT_TRUE(value.has_value()) << n;
    if (value) set.set(size_t(*value));
  }
  return set;
}

// Each set is checked twice. The names show which rows are meant, while the bytes pin the
// enumeration's ordinals: if its members were reordered, SetOf would follow the change but the
// bytes would not.
TEST(WidgetButtonModel, PropertySetsAreTheInspectorRowsOfTheClass) {
  const std::vector<std::string> other = {
      "Name", "Left", "Top", "Width", "Height", "Caption", "TextAlign", "TextAlignVertical", "VerticalText",
      "MaxLength", "FontType", "FontName", "FontSize", "FontColor", "FontStartChar", "FontEndChar", "FontStyle",
      "PenWidth", "PenColor", "Visible", "Active", "Opacity", "Transparent", "GradientEnabled", "Color",
      "GradientDirection", "GradientStartColor", "GradientEndColor", "PressColorEnabled", "PressColor", "OnUp",
      "OnDown", "OnClick", "OnPress", "Static"};
  const std::vector<std::string> ft8xx = {
      "Name", "Left", "Top", "Width", "Height", "Caption", "TextAlign", "MaxLength", "FontType", "FontName",
      "FontSize", "FontColor", "FontStartChar", "FontEndChar", "FontStyle", "PenWidth", "PenColor", "Visible",
      "Active", "Opacity", "Gradient", "Color", "ColorTo", "PressColor", "PressColorTo", "OnUp", "OnDown", "OnClick",
      "OnPress", "Static", "Tag", "SoundUp", "SoundDown", "SoundClick", "SoundPress", "VolumeUp", "VolumeDown",
      "VolumeClick", "VolumePress", "PitchUp", "PitchDown", "PitchClick", "PitchPress", "ToneUp", "ToneDown",
      "ToneClick", "TonePress"};
  const std::vector<std::string> eve = {
      "Name", "Left", "Top", "Width", "Height", "Caption", "MaxLength", "FontType", "FontName", "FontSize",
      "FontColor", "FontStartChar", "FontEndChar", "FontStyle", "Visible", "Active", "Opacity", "Color", "ColorTo",
      "PressColor", "PressColorTo", "OnUp", "OnDown", "OnClick", "OnPress", "Static", "Flat", "Tag", "SoundUp",
      "SoundDown", "SoundClick", "SoundPress", "VolumeUp", "VolumeDown", "VolumeClick", "VolumePress", "PitchUp",
      "PitchDown", "PitchClick", "PitchPress", "ToneUp", "ToneDown", "ToneClick", "TonePress"};
  ASSERT_EQ(other.size(), 35u);
  ASSERT_EQ(ft8xx.size(), 47u);
  ASSERT_EQ(eve.size(), 44u);
  // The order of these declarations matters: the first pair is created under the other controller,
  // the second pair after the switch to FT8xx.
  TBoardGuard board(false);
  TDgrButton generic;
  TDgrEveButton eveOther;
  board.SetFT8xx(true);
  TDgrButton onFT8xx;
  TDgrEveButton eveFT8xx;
  const struct {
    const char* what;
    // Both classes are reached through the same interface, which lets one table hold them.
    IOvPropertySet& widget;
    const char* bytes;
    const std::vector<std::string>& names;
  } cases[] = {
      {"generic", generic, "b7 00 b9 ff 07 da c7 03 02 00 00 00 00 00 00", other},
      {"generic on FT8xx", onFT8xx, "b7 00 a1 ff 07 34 cc 03 02 00 00 08 fc ff 03", ft8xx},
      {"FT8xx button", eveOther, "b7 00 a0 3f 07 30 cc 03 02 00 00 0a fc ff 03", eve},
      {"FT8xx button on FT8xx", eveFT8xx, "b7 00 a0 3f 07 30 cc 03 02 00 00 0a fc ff 03", eve},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PropertySetHex(c.widget.GetPropertySet()), c.bytes) << c.what;
    EXPECT_EQ(c.widget.GetPropertySet(), SetOf(c.names)) << c.what;
  }
  // The set is copied in and out.
  TObjectPropertySet one;
  one.set(3);
  generic.SetPropertySet(one);
  one.set(4);
  // Bit 3 alone gives 08 in the first byte. Had the widget shared the caller's set, bit 4 would be
  // there too and the byte would read 18.
  EXPECT_EQ(PropertySetHex(generic.GetPropertySet()), "08 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

// Registration comes first because the widgets are created by class name. The check returns a list
// of texts, so comparing it with an empty list prints any that come back.
TEST(WidgetButtonModel, EachClassAnswersItsRowsOfTheCapabilityMatrix) {
  test::EnsureRegistered();
  for (const bool ft8xx : {false, true}) {
    TBoardGuard board(ft8xx);
    // The name is a std::string so that "Old" can be appended to it for the twin in the legacy
    // registry, as in "TDgrButtonOld".
    for (const std::string name : {"TDgrButton", "TDgrEveButton"}) {
      auto widget = CurrentWidgetClasses().Create(name);
      EXPECT_EQ(CheckCapabilityMatrix(name, *widget), std::vector<std::string>()) << name;
      auto twin = LegacyWidgetClasses().Create(name + "Old");
      EXPECT_EQ(CheckCapabilityMatrix(name + "Old", *twin), std::vector<std::string>()) << name << "Old";
    }
  }
}

// The type is worked out from the object's present state, so the same two buttons give another
// type once SetStatic is called. A block of neither class gives _otUnknown.
TEST(WidgetButtonModel, ObjectTypeFollowsStatic) {
  TBoardGuard board(false);
  TDgrButton button;
  TDgrEveButton eve;
  TCustomDiagramBlock plain;
  using namespace qb::designer;
  EXPECT_EQ(ObjTypeOfControl(&button), _otButton);
  EXPECT_EQ(ObjTypeOfControl(&eve), _otEveButton);
  button.SetStatic(true);
  eve.SetStatic(true);
  EXPECT_EQ(ObjTypeOfControl(&button), _otStaticButton);
  EXPECT_EQ(ObjTypeOfControl(&eve), _otStaticEveButton);
  // The numbers themselves are pinned here, so inserting a member earlier in the enumeration fails
  // this test.
  EXPECT_EQ(int(_otStaticButton), 2);
  EXPECT_EQ(int(_otStaticEveButton), 38);
  EXPECT_EQ(ObjTypeOfControl(&plain), _otUnknown);
}

TEST(WidgetButtonModel, AScreenTextComesBackThroughTheSetters) {
  test::EnsureRegistered();
  TBoardGuard board(false);
  TDgrButton button;
  button.Name = "OK1";
  button.SetVerticalText(true);
  button.SetCaption("OK");
  button.SetOpacity(30);
  // A new button on this board already has SystemFont false but an empty FontType; calling the
  // setter is what produces the 'WindowsFont' text expected below.
  button.SetSystemFont(false);
  button.SetOnClick("DoIt");
  button.SoundClick = "Play";
  const std::string text = ComponentToObjectText(button);
  // With vertical text on, the letters of "OK" are separated by a line break, which the object
  // text writes as the character codes 13 and 10 between the quoted parts.
  EXPECT_NE(text.find("  Caption = 'O'#13#10'K'\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Opacity = 30\r\n"), std::string::npos);
  // Transparency is the complement of opacity: 100 - 30 = 70.
  EXPECT_NE(text.find("  Transparency = 70\r\n"), std::string::npos);
  EXPECT_NE(text.find("  FontType = 'WindowsFont'\r\n"), std::string::npos);
  auto back = ObjectTextToComponent(text, ClassRegistry());
  // The cast to a reference throws if the registry made another class, so the checks below cannot
  // run on the wrong object.
  auto& read = dynamic_cast<TDgrButton&>(*back);
  // The caption read from the text already holds its break and must not gain a second one.
  EXPECT_EQ(read.GetCaption(), "O\r\nK");
  EXPECT_TRUE(read.GetVerticalText());
  EXPECT_EQ(read.GetOpacity(), 30);
  EXPECT_EQ(read.FontType(), "WindowsFont");
  EXPECT_EQ(read.GetOnClick(), "DoIt");
  // Writing the read button again covers what is not checked singly, such as Name and SoundClick.
  EXPECT_EQ(ComponentToObjectText(read), text);
}

}  // namespace
}  // namespace test_button_model
}  // namespace qb::widgets
