// The object type table and the questions on types and controls.
#include <gtest/gtest.h>

#include "designer/generators/obj_types.h"
#include "designer/widgets/legacy/dgr_button_old.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_obj_types {
namespace {

using namespace qb::designer;

// Pins down the object type numbers, their names and the rules that give a control its number. One
// test walks the whole table row by row, another checks the bit set that holds type numbers and
// the longest names in such a set. The control tests build widgets on a fixture screen and follow
// how class, static choice and state marker together decide the type. The last test covers which
// record fields a control has and which types need a redraw on release.
struct TTypeRowCase {
  int Value;
  // Class is the designer's widget class. A type and its static twin share it, as 1 and 2 share
  // TDgrButton, so the class alone does not settle the number.
  const char *Short, *Record, *Array, *Constant, *Class;
  // True for the twins whose record is constant; their names put a "C" before the name of the RAM
  // type.
  bool Static;
};

// The table as the generated code's vocabulary has it, typed from the
// design notes, with the constant name of every row.
const TTypeRowCase kTable[] = {
    {0, "", "", "", "PNRA_OT_", "", false},
    {1, "Button", "TButton", "Buttons", "PNRA_OT_BUTTON", "TDgrButton", false},
    {2, "CButton", "TCButton", "CButtons", "PNRA_OT_CBUTTON", "TDgrButton", true},
    {3, "ButtonRound", "TButton_Round", "Buttons_Round", "PNRA_OT_BUTTONROUND", "TDgrButtonRound", false},
    {4, "CButtonRound", "TCButton_Round", "CButtons_Round", "PNRA_OT_CBUTTONROUND", "TDgrButtonRound", true},
    {5, "Label", "TLabel", "Labels", "PNRA_OT_LABEL", "TDgrLabel", false},
    {6, "CLabel", "TCLabel", "CLabels", "PNRA_OT_CLABEL", "TDgrLabel", true},
    {7, "Image", "TImage", "Images", "PNRA_OT_IMAGE", "TDgrImage", false},
    {8, "CImage", "TCImage", "CImages", "PNRA_OT_CIMAGE", "TDgrImage", true},
    {9, "Circle", "TCircle", "Circles", "PNRA_OT_CIRCLE", "TDgrCircle", false},
    {10, "CCircle", "TCCircle", "CCircles", "PNRA_OT_CCIRCLE", "TDgrCircle", true},
    {11, "CircleButton", "TCircleButton", "CircleButtons", "PNRA_OT_CIRCLEBUTTON", "TDgrCircleButton", false},
    {12, "CCircleButton", "TCCircleButton", "CCircleButtons", "PNRA_OT_CCIRCLEBUTTON", "TDgrCircleButton", true},
    {13, "Box", "TBox", "Boxes", "PNRA_OT_BOX", "TDgrBox", false},
    {14, "CBox", "TCBox", "CBoxes", "PNRA_OT_CBOX", "TDgrBox", true},
    {15, "BoxRound", "TBox_Round", "Boxes_Round", "PNRA_OT_BOXROUND", "TDgrBoxRound", false},
    {16, "CBoxRound", "TCBox_Round", "CBoxes_Round", "PNRA_OT_CBOXROUND", "TDgrBoxRound", true},
    {17, "Line", "TLine", "Lines", "PNRA_OT_LINE", "TDgrLine", false},
    {18, "CLine", "TCLine", "CLines", "PNRA_OT_CLINE", "TDgrLine", true},
    {19, "Polygon", "TPolygon", "Polygons", "PNRA_OT_POLYGON", "TDgrPolygon", false},
    {20, "CPolygon", "TCPolygon", "CPolygons", "PNRA_OT_CPOLYGON", "TDgrPolygon", true},
    {21, "CheckBox", "TCheckBox", "CheckBoxes", "PNRA_OT_CHECKBOX", "TDgrCheckBox", false},
    {22, "RadioButton", "TRadioButton", "RadioButtons", "PNRA_OT_RADIOBUTTON", "TDgrRadioButton", false},
    {23, "ProgressBar", "TProgressBar", "ProgressBars", "PNRA_OT_PROGRESSBAR", "TDgrProgressBar", false},
    {24, "Audio", "TAudio", "Audios", "PNRA_OT_AUDIO", "TDgrAudio", false},
    {25, "EveClock", "TEveClock", "EveClocks", "PNRA_OT_EVECLOCK", "TDgrEveClock", false},
    {26, "EveGauge", "TEveGauge", "EveGauges", "PNRA_OT_EVEGAUGE", "TDgrEveGauge", false},
    {27, "EveDial", "TEveDial", "EveDials", "PNRA_OT_EVEDIAL", "TDgrEveDial", false},
    {28, "EveKeys", "TEveKeys", "EveKeys", "PNRA_OT_EVEKEYS", "TDgrEveKeys", false},
    {29, "CEveKeys", "TCEveKeys", "CEveKeys", "PNRA_OT_CEVEKEYS", "TDgrEveKeys", true},
    {30, "EveProgressBar", "TEveProgressBar", "EveProgressBars", "PNRA_OT_EVEPROGRESSBAR", "TDgrEveProgressBar",
     false},
    {31, "EveScrollBar", "TEveScrollbar", "EveScrollBars", "PNRA_OT_EVESCROLLBAR", "TDgrEveScrollBar", false},
    {32, "EveToggle", "TEveToggle", "EveToggles", "PNRA_OT_EVETOGGLE", "TDgrEveToggle", false},
    {33, "EveSlider", "TEveSlider", "EveSliders", "PNRA_OT_EVESLIDER", "TDgrEveSlider", false},
    {34, "EveSpinner", "TEveSpinner", "EveSpinners", "PNRA_OT_EVESPINNER", "TDgrEveSpinner", false},
    {35, "EveScreenSaver", "TEveScreenSaver", "EveScreenSavers", "PNRA_OT_EVESCREENSAVER", "TDgrEveScreenSaver",
     false},
    {36, "EveSketch", "TEveSketch", "EveSketches", "PNRA_OT_EVESKETCH", "TDgrEveSketch", false},
    {37, "EveButton", "TEveButton", "EveButtons", "PNRA_OT_EVEBUTTON", "TDgrEveButton", false},
    {38, "CEveButton", "TCEveButton", "CEveButtons", "PNRA_OT_CEVEBUTTON", "TDgrEveButton", true},
    {39, "EveGradient", "TEveGradient", "EveGradients", "PNRA_OT_EVEGRADIENT", "TDgrEveGradient", false},
    {40, "CEveGradient", "TCEveGradient", "CEveGradients", "PNRA_OT_CEVEGRADIENT", "TDgrEveGradient", true},
    {41, "EveText", "TEveText", "EveTexts", "PNRA_OT_EVETEXT", "TDgrEveText", false},
    {42, "CEveText", "TCEveText", "CEveTexts", "PNRA_OT_CEVETEXT", "TDgrEveText", true},
    {43, "EveNumber", "TEveNumber", "EveNumbers", "PNRA_OT_EVENUMBER", "TDgrEveNumber", false},
    {44, "CEveNumber", "TCEveNumber", "CEveNumbers", "PNRA_OT_CEVENUMBER", "TDgrEveNumber", true},
    {45, "", "", "", "PNRA_OT_", "", false},
};

TEST(ScreenObjTypes, TheTableOfTypesZeroToFortyFive) {
  for (const auto& k : kTable) {
    SCOPED_TRACE(k.Value);
    EXPECT_EQ(ObjTypeShortName(k.Value), k.Short);
    EXPECT_EQ(ObjTypeRecordName(k.Value), k.Record);
    EXPECT_EQ(ObjTypeArrayName(k.Value), k.Array);
    // The constant is the prefix with the short name in capitals, so "ButtonRound" gives
    // PNRA_OT_BUTTONROUND and a row without a name leaves the bare prefix.
    EXPECT_EQ(ObjTypeConstantName(k.Value), k.Constant);
    EXPECT_EQ(ObjTypeClass(k.Value), k.Class);
    EXPECT_EQ(IsStaticObjType(k.Value), k.Static);
    // Both ways of asking must agree on each row. Circle, CircleButton and CheckBox begin with "C"
    // as well and are not static, so looking at the first letter alone would give wrong answers.
    EXPECT_EQ(IsStaticObjTypeByName(k.Value), k.Static);
  }
  // Numbers outside the table give an empty name and no static type, so a caller need not check
  // the range first.
  for (int v : {-1, 47, 48, 200}) {
    EXPECT_EQ(ObjTypeShortName(v), "");
    EXPECT_FALSE(IsStaticObjType(v));
  }
}

TEST(ScreenObjTypes, SetsAndTheirLongestNames) {
  // Member n is bit n mod 8 of byte n div 8. For 44 that is byte 5, bit 4 (0x10), and for 47 byte
  // 5, bit 7 (0x80), together 0x90.
  const TObjTypeSet set{0, 9, 44, 47};
  EXPECT_EQ(set.Byte(0), 0x01);  // type 0: bit 0 of byte 0
  EXPECT_EQ(set.Byte(1), 0x02);  // type 9: bit 1 of byte 1
  EXPECT_EQ(set.Byte(5), 0x90);  // types 44 and 47: bits 4 and 7 of byte 5
  // Members run from 0 to 47. Numbers on either side are dropped without an error, so the set
  // stays empty.
  TObjTypeSet outside;
  outside.Include(48);
  outside.Include(-1);
  EXPECT_TRUE(outside.Empty());

  // The longest name decides, not the highest type or the last one: "TButton" has 7 letters and
  // "TCButton_Round" has 14. These lengths serve to line up columns, and an empty set gives 0.
  EXPECT_EQ(MaxRecordNameLength({1, 4}), 14);  // "TCButton_Round"
  EXPECT_EQ(MaxRecordNameLength({}), 0);
  EXPECT_EQ(MaxShortNameLength({1, 5}), 6);      // "Button"
  // "EveKeys" has 7 letters and "EveSketches" 11; array names are plurals, so their lengths differ
  // from those of the short names.
  EXPECT_EQ(MaxArrayNameLength({28, 36}), 11);   // "EveSketches"
  EXPECT_EQ(MaxShortNameLength({0, 45, 47}), 0);  // members without a name
}

TEST(ScreenObjTypes, TypeOfAControl) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  auto& ram = f.AddButton(s, "Button1");
  // The last argument makes the control static, which selects the second of its two types.
  auto& constant = f.AddButton(s, "Button2", true);
  auto& eve = f.AddEveButton(s, "EveButton1", true);
  auto& label = f.AddWidget(s, "TDgrLabel", "Label1", _otLabel, _otStaticLabel, true);
  // The static type given is _otUnknown, as a check box has no constant twin; the static choice
  // then has no effect on the type.
  auto& check = f.AddWidget(s, "TDgrCheckBox", "CheckBox1", _otCheckBox, _otUnknown, true);
  auto& keys = f.AddWidget(s, "TDgrEveKeys", "Keys1", _otEveKeys, _otStaticEveKeys, true);
  // The widget claims to be a label, but its class is not the one the table holds for that type.
  auto& stranger = f.AddWidget(s, "TDgrFoo", "Foo1", _otLabel);
  auto& block = f.AddBlock(s, "Group1");
  // It stands on no screen, which the question does not need.
  qb::widgets::TDgrButtonOld old;

  EXPECT_EQ(ObjTypeOfControl(&ram), _otButton);
  EXPECT_EQ(ObjTypeOfControl(&constant), _otStaticButton);
  // The static EVE button becomes CEveButton, number 38 in the table, and not the plain static
  // button.
  EXPECT_EQ(ObjTypeOfControl(&eve), _otStaticEveButton);
  EXPECT_EQ(ObjTypeOfControl(&label), _otStaticLabel);
  EXPECT_EQ(ObjTypeOfControl(&check), _otCheckBox);  // static, still the RAM type
  EXPECT_EQ(ObjTypeOfControl(&keys), _otStaticEveKeys);
  EXPECT_EQ(ObjTypeOfControl(&stranger), _otUnknown);  // not the class of the type it claims
  EXPECT_EQ(ObjTypeOfControl(&block), _otUnknown);
  EXPECT_EQ(ObjTypeOfControl(&old), _otUnknown);  // a legacy twin
  // A null control is answered like an unknown one, so callers may pass the result of a failed
  // search.
  EXPECT_EQ(ObjTypeOfControl(nullptr), _otUnknown);
  // The marker 111 takes a control out of the generation even though its class and type are valid.
  constant.StateMarker = 111;
  EXPECT_EQ(ObjTypeOfControl(&constant), _otUnknown);
  // Only the exact value counts: 1111 also consists of ones but does not hide the control.
  constant.StateMarker = 1111;
  EXPECT_EQ(ObjTypeOfControl(&constant), _otStaticButton);

  // The button must have its type back by now; the marker is still 1111, which changes nothing.
  EXPECT_TRUE(IsStaticControl(&constant));
  EXPECT_FALSE(IsStaticControl(&ram));
  // The answer follows the resolved type: the keys become CEveKeys, which is static, while the
  // check box keeps its RAM type in spite of the same setting.
  EXPECT_TRUE(IsStaticControl(&keys));
  EXPECT_FALSE(IsStaticControl(&check));  // a check box never is
  EXPECT_FALSE(IsStaticControl(&block));
}

TEST(ScreenObjTypes, FieldsTheFT8xxInitialisersWrite) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  auto& spinner = f.AddWidget(s, "TDgrEveSpinner", "Spinner1", _otEveSpinner);
  auto& saver = f.AddWidget(s, "TDgrEveScreenSaver", "Saver1", _otEveScreenSaver);
  auto& button = f.AddButton(s, "Button1");
  // The spinner has a position but neither an order nor a size, so an initialiser that wrote those
  // fields would name ones the record does not have.
  EXPECT_FALSE(HasOrderField(&spinner));
  EXPECT_FALSE(HasSizeFields(&spinner));
  EXPECT_TRUE(HasPositionFields(&spinner));
  EXPECT_TRUE(HasOrderField(&saver));
  // The screen saver is the other way round: it takes part in the drawing order but has no
  // position.
  EXPECT_FALSE(HasPositionFields(&saver));
  // An ordinary button has all three groups, which shows that the spinner and the saver are the
  // exceptions.
  EXPECT_TRUE(HasOrderField(&button) && HasSizeFields(&button) && HasPositionFields(&button));

  // The radio button, 22, decides this; the line, 17, does not count, as the third check shows.
  EXPECT_TRUE(UsesReleaseRedrawTypes({17, 22}));
  // A static type can count too: 16 is the constant rounded box.
  EXPECT_TRUE(UsesReleaseRedrawTypes({16}));
  // Labels, images, lines, progress bars and the EVE button need no redraw on release, not even
  // when they are all used together.
  EXPECT_FALSE(UsesReleaseRedrawTypes({5, 6, 7, 17, 23, 37}));
  EXPECT_FALSE(UsesReleaseRedrawTypes({}));
}

}  // namespace
}  // namespace test_obj_types
}  // namespace qb::generators::test
