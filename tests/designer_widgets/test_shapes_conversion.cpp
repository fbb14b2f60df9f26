// The legacy boxes, circle, clock, rounded button and circle button, and the
// conversion of an older screen (fixtures/older_shapes.txt, hand-written in
// the older row order: a box, a rounded box, a circle and a clock) into
// current widgets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "designer/diagram/capabilities.h"
#include "designer/widgets/dgr_box.h"
#include "designer/widgets/dgr_circle.h"
#include "designer/widgets/dgr_clock.h"
#include "designer/widgets/legacy/dgr_box_old.h"
#include "designer/widgets/legacy/dgr_circle_old.h"
#include "designer/widgets/legacy/dgr_clock_old.h"
#include "designer/widgets/legacy/dgr_round_buttons_old.h"
#include "tests/designer_widgets/widget_test_util.h"

namespace qb::widgets {
namespace test_shapes_conversion {
namespace {

using test::TBoardGuard;

// Parses the older screen's text and returns its root as a TatDiagram, owned by the caller. A root
// of another class gives null, so callers check the result before they index into its controls.
// Registration comes first because the parser is handed ClassRegistry().
std::unique_ptr<TatDiagram> ReadOlderShapes() {
  test::EnsureRegistered();
  // Binary mode hands the parser the file's bytes with no newline translation.
  std::ifstream in(std::string(QB_TEST_DATA_DIR) + "/designer_widgets/fixtures/older_shapes.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto root = ObjectTextToComponent(text.str(), ClassRegistry());
  auto* diagram = dynamic_cast<TatDiagram*>(root.get());
  if (diagram == nullptr) return nullptr;
  // Ownership moves by hand: root and diagram point to the same object, so root must let go before
  // a new unique_ptr takes it, or it would be deleted twice. On the null return above, root still
  // owns the object and frees it.
  root.release();
  return std::unique_ptr<TatDiagram>(diagram);
}

// Holds both sides of one conversion: Scratch keeps the legacy controls as read, Screen receives
// the current ones. The accessors rely on the fixed order box, rounded box, circle, clock. They
// cast to references, so a control of an unexpected class throws std::bad_cast instead of giving a
// null pointer.
struct TConverted {
  std::unique_ptr<TatDiagram> Scratch;
  TatDiagram Screen;
  TDgrBox& Box() { return dynamic_cast<TDgrBox&>(*Screen.Controls(0)); }
  TDgrBoxRound& Round() { return dynamic_cast<TDgrBoxRound&>(*Screen.Controls(1)); }
  TDgrCircle& Circle() { return dynamic_cast<TDgrCircle&>(*Screen.Controls(2)); }
  TDgrEveClock& Clock() { return dynamic_cast<TDgrEveClock&>(*Screen.Controls(3)); }
};

// Fills c through a reference because ASSERT_ macros return without a value and so need a void
// function. The counts of 4 before and after the conversion back the indexes 0 to 3 used by the
// accessors.
void Convert(TConverted& c) {
  c.Scratch = ReadOlderShapes();
  ASSERT_NE(c.Scratch, nullptr);
  ASSERT_EQ(c.Scratch->ControlCount(), 4u);
  EXPECT_EQ(ConvertLegacyBlocks(*c.Scratch, c.Screen, 0), std::vector<std::string>());
  ASSERT_EQ(c.Screen.ControlCount(), 4u);
}

// Gathers the four sounds in the order up, down, click, press. The expected lists in the tests
// below follow that order.
std::vector<std::string> Sounds(IOvEventsProperty& e) {
  return {e.GetSoundUp(), e.GetSoundDown(), e.GetSoundClick(), e.GetSoundPress()};
}

TEST(WidgetShapesConversion, LegacyShapesReadTheOlderRowsIntoTheirStorage) {
  // The guard is declared before any widget is made, because the defaults a widget gets at
  // construction depend on whether the board is an FT8xx one.
  TBoardGuard board(false);
  auto scratch = ReadOlderShapes();
  ASSERT_NE(scratch, nullptr);
  auto& box = dynamic_cast<TDgrBoxOld&>(*scratch->Controls(0));
  // The legacy box does read its angle of 5; the conversion test below expects 0 on the current
  // box.
  EXPECT_EQ(box.Angle, 5);
  EXPECT_FALSE(box.GetVisible()) << "Shadow.VOffset 0";
  EXPECT_FALSE(box.GetActive()) << "RotateFont of the first cell";
  // Two values live side by side here: the getter answers Shadow.Color (0x00FF00), while the
  // PressColor field keeps what its own row held (0xFF00FF). The conversion takes the getter's
  // value.
  EXPECT_EQ(box.GetPressColor(), 0x00FF00) << "the brush answers Shadow.Color";
  EXPECT_EQ(box.PressColor, 0xFF00FF);
  EXPECT_EQ(box.ColorTo, 0x000080);
  EXPECT_TRUE(box.GetStatic());
  // The legacy side stores the sound name exactly as written. Names are mapped on conversion,
  // where this lower-case "start" ends up as "None".
  EXPECT_EQ(box.SoundPress, "start");
  auto& round = dynamic_cast<TDgrBoxRoundOld&>(*scratch->Controls(1));
  EXPECT_EQ(round.GetCornerRadius(), 12);
  EXPECT_TRUE(round.GetVisible());
  EXPECT_TRUE(round.GetActive());
  auto& circle = dynamic_cast<TDgrCircleOld&>(*scratch->Controls(2));
  // The radius of 30 goes with the width of 60 and not with the height of 40, so a legacy circle
  // need not be square.
  EXPECT_EQ(circle.GetRadius(), 30);
  EXPECT_EQ(circle.Height, 40);
  auto& clock = dynamic_cast<TDgrEveClockOld&>(*scratch->Controls(3));
  // The extra parentheses keep the commas inside the braces from being taken as separators between
  // macro arguments.
  EXPECT_EQ((std::vector<int>{clock.GetHour(), clock.GetMinute(), clock.GetSecond(), clock.GetMiliSecond()}),
            (std::vector<int>{9, 41, 7, 250}));
  EXPECT_TRUE(clock.GetNoBG());
  EXPECT_EQ(clock.GetPressColor(), 0xFF00FF);
  // Setters of the legacy storage.
  box.SetVisible(true);
  // The flag is stored as a number: true is written as 1, and the 0 read from the older screen
  // answered false above.
  EXPECT_EQ(box.Shadow.VOffset, 1);
  box.SetActive(true);
  EXPECT_TRUE(box.Cell(0)->RotateFont);
  box.SetPressColor(0x010203);
  // The setter writes to the place the getter reads, so the pair stays consistent while the
  // PressColor field is left alone.
  EXPECT_EQ(box.Shadow.Color, 0x010203);
  EXPECT_EQ(box.PressColor, 0xFF00FF) << "the row stays";
}

TEST(WidgetShapesConversion, BoxTakesTheOlderValues) {
  TBoardGuard board(false);
  TConverted c;
  Convert(c);
  TDgrBox& b = c.Box();
  EXPECT_EQ(b.Name, "DgrBox1");
  EXPECT_EQ((std::vector<double>{b.Left, b.Top, b.Width, b.Height}), (std::vector<double>{10, 20, 70, 30}));
  EXPECT_EQ(b.Tag, 3);
  EXPECT_EQ(b.Color, 0x0000FF);
  EXPECT_EQ(b.SelColor, clSilver) << "the selection colour is not touched";
  EXPECT_TRUE(b.Transparent);
  EXPECT_EQ(b.GetOpacity(), 60);
  EXPECT_EQ(b.GetColorTo(), 0x000080);
  EXPECT_EQ(b.Pen.Color, 0x800000);
  EXPECT_EQ(b.Pen.Width, 3);
  EXPECT_EQ(b.Pen.Style, psDash);
  // Visible and the gradient backup are carried over independently: the gradient is off here while
  // its backup flag is true.
  EXPECT_FALSE(b.Gradient.Visible);
  EXPECT_EQ(b.Gradient.Direction, grLeftRight);
  EXPECT_EQ(b.Gradient.StartColor, 0x00FFFF);
  EXPECT_TRUE(b.GetGradientBackup());
  EXPECT_EQ(b.GetPressColor(), 0x00FF00) << "Shadow.Color beats the PressColor row";
  EXPECT_EQ(b.GetPressColorTo(), 0x808000);
  EXPECT_FALSE(b.GetPressColorEnabled());
  EXPECT_TRUE(b.GetStatic());
  EXPECT_EQ(b.GetOnUp(), "BoxUp");
  EXPECT_EQ(b.GetOnPress(), "BoxPress");
  EXPECT_EQ(b.GetToneClick(), "PIANO");
  EXPECT_EQ(b.GetPitchPress(), "F4");
  EXPECT_EQ(b.GetVolumeClick(), 30);
  // The order is up, down, click, press. "Start" becomes "Play", "Stop" stays, and the empty name
  // becomes "None". The match is case-sensitive, so the lower-case "start" also becomes "None".
  EXPECT_EQ(Sounds(b), (std::vector<std::string>{"Play", "Stop", "None", "None"})) << "Start, Stop, '', start";
  EXPECT_FALSE(b.GetActive());
  EXPECT_FALSE(b.GetVisible()) << "Shadow.VOffset 0";
  EXPECT_EQ(b.Hint, "Older box");
  // Never carried over.
  EXPECT_EQ(b.Layer, 0);
  EXPECT_EQ(b.LayerName, "");
  // The legacy box held 5, so this 0 shows that the angle is dropped and not merely missing from
  // the older screen.
  EXPECT_EQ(b.Angle, 0);
  EXPECT_FALSE(b.ShowHint);
  // Restrictions is a set of bits indexed by the cr constants; the 1 is widened first so that the
  // shift is done in 64 bits.
  EXPECT_EQ(b.Restrictions, int64_t(1) << crNoRotation);
  EXPECT_EQ(b.MinWidth, 1);
  // The converted box carries the set that belongs to the current board, here the non-FT8xx one.
  // The FT8xx test below expects the other set from the same older screen.
  EXPECT_EQ(b.GetPropertySet(), TDgrBox::PropertySetOther());
}

TEST(WidgetShapesConversion, RoundedBoxCircleAndClockTakeTheOlderValues) {
  TBoardGuard board(false);
  TConverted c;
  Convert(c);
  TDgrBoxRound& r = c.Round();
  EXPECT_EQ(r.GetCornerRadius(), 12);
  EXPECT_EQ(r.Color, 0xFF0000);
  EXPECT_EQ(r.GetColorTo(), 0x008080);
  EXPECT_TRUE(r.Gradient.Visible);
  // The gradient's end colour and ColorTo stay two separate values after the conversion: black
  // here, 0x008080 above.
  EXPECT_EQ(r.Gradient.EndColor, clBlack);
  EXPECT_EQ(r.GetPressColor(), 0xFFFF00);
  EXPECT_TRUE(r.GetVisible());
  EXPECT_TRUE(r.GetActive());
  EXPECT_EQ(r.GetOnClick(), "RoundClick");
  EXPECT_EQ(Sounds(r), (std::vector<std::string>{"Play", "None", "None", "None"})) << "Play, x, '', ''";
  EXPECT_EQ(r.GetPropertySet(), TDgrBoxRound::PropertySetOther());

  TDgrCircle& k = c.Circle();
  // Conversion does not square the circle up: 60 by 40 survives, and the radius is still 30.
  EXPECT_EQ(k.Width, 60) << "the size as stored";
  EXPECT_EQ(k.Height, 40);
  EXPECT_EQ(k.GetRadius(), 30);
  EXPECT_EQ(k.Color, 0x800080);
  EXPECT_EQ(k.GetColorTo(), 0x808080);
  EXPECT_EQ(k.GetPressColor(), 0x00FFFF) << "Shadow.Color, whatever the PressColor row held";
  // All the mapped names appear here in one widget: "start" gives "None", "Start" and "Play" both
  // give "Play", and "Stop" stays.
  EXPECT_EQ(Sounds(k), (std::vector<std::string>{"None", "Play", "Stop", "Play"})) << "start, Start, Stop, Play";
  EXPECT_TRUE(k.GetActive());
  EXPECT_EQ(k.GetPropertySet(), TDgrCircle::PropertySetOther());

  TDgrEveClock& t = c.Clock();
  EXPECT_EQ(t.Tag, 11);
  EXPECT_EQ(t.Width, 80);
  EXPECT_EQ(t.Height, 60);
  EXPECT_EQ(t.Color, 0x008000);
  EXPECT_EQ(t.Pen.Color, clWhite);
  EXPECT_EQ((std::vector<int>{t.GetHour(), t.GetMinute(), t.GetSecond(), t.GetMiliSecond()}),
            (std::vector<int>{9, 41, 7, 250}));
  EXPECT_FALSE(t.GetHourMinuteVisible());
  EXPECT_TRUE(t.GetSecondVisible());
  EXPECT_FALSE(t.GetTicksVisible());
  EXPECT_TRUE(t.GetFlat());
  EXPECT_TRUE(t.GetNoBG());
  EXPECT_TRUE(t.StaticFlag());
  EXPECT_EQ(t.GetColorTo(), 0x800000);
  EXPECT_EQ(t.GetPressColorTo(), 0x000080);
  EXPECT_FALSE(t.GetPressColorEnabled());
  EXPECT_EQ(t.GetPressColor(), 0xFF00FF) << "Shadow.Color, not the PressColor row";
  EXPECT_EQ(t.GetOnDown(), "ClockDown");
  EXPECT_EQ(Sounds(t), (std::vector<std::string>{"Play", "None", "Stop", "None"}));
  EXPECT_TRUE(t.GetVisible());
  EXPECT_EQ(t.Hint, "Older clock");
  // The clock is compared with one default set instead of a board-specific one. The legacy clock's
  // sets further down are likewise the same bytes on both boards.
  EXPECT_EQ(t.GetPropertySet(), TDgrEveClock::DefaultPropertySet());
}

TEST(WidgetShapesConversion, OnAnFT8xxBoardTheBoxTakesColorToThroughItsSetter) {
  TBoardGuard board(true);
  TConverted c;
  Convert(c);
  // ColorTo moves the gradient's end colour, then the older gradient is
  // copied whole over it.
  EXPECT_EQ(c.Box().GetColorTo(), 0x000080);
  // With the two steps the other way round this would be 0x000080, the ColorTo value. ColorTo
  // itself still answers 0x000080 above, so copying the gradient does not disturb it.
  EXPECT_EQ(c.Box().Gradient.EndColor, 0x808080);
  EXPECT_EQ(c.Box().GetPropertySet(), TDgrBox::PropertySetFT8xx());
  EXPECT_EQ(c.Round().GetPropertySet(), TDgrBoxRound::PropertySetFT8xx());
  EXPECT_EQ(c.Circle().GetPropertySet(), TDgrCircle::PropertySetFT8xx());
  TDgrBox alone;
  TDgrBoxOld old;
  // The same order checked without the older screen: if ColorTo were applied last, the end colour
  // would be 0x445566 instead of the legacy default clSilver.
  old.ColorTo = 0x445566;
  alone.Assign(old);
  EXPECT_EQ(alone.Gradient.EndColor, clSilver) << "the legacy gradient, copied after ColorTo";
}

// Compares each legacy control with the current one at the same index, through the interfaces they
// share. This needs the conversion to keep the order of controls and to leave the legacy ones in
// Scratch.
TEST(WidgetShapesConversion, AConvertedShapeAnswersItsInterfacesLikeItsLegacyTwin) {
  TBoardGuard board(false);
  TConverted c;
  Convert(c);
  for (size_t i = 0; i < 4; ++i) {
    auto* legacy = c.Scratch->Controls(i);
    auto* current = c.Screen.Controls(i);
    auto* lb = query<IOvBrushProperty>(legacy);
    auto* cb = query<IOvBrushProperty>(current);
    auto* lv = query<IOvVisibleProperty>(legacy);
    auto* cv = query<IOvVisibleProperty>(current);
    auto* le = query<IOvEventsProperty>(legacy);
    auto* ce = query<IOvEventsProperty>(current);
    auto* lo = query<IOvOpacityProperty>(legacy);
    auto* co = query<IOvOpacityProperty>(current);
    // All eight pointers are checked before any is used, so a widget lacking an interface fails
    // here with its index instead of crashing on a null pointer.
    ASSERT_TRUE(lb && cb && lv && cv && le && ce && lo && co) << i;
    EXPECT_EQ(lb->GetPressColor(), cb->GetPressColor()) << i;
    EXPECT_EQ(lb->GetColor(), cb->GetColor()) << i;
    EXPECT_EQ(lb->GetPressColorTo(), cb->GetPressColorTo()) << i;
    EXPECT_EQ(lb->GetGradient(), cb->GetGradient()) << i;
    EXPECT_EQ(lv->GetVisible(), cv->GetVisible()) << i;
    EXPECT_EQ(le->GetActive(), ce->GetActive()) << i;
    EXPECT_EQ(le->GetOnUp(), ce->GetOnUp()) << i;
    EXPECT_EQ(le->GetVolumeDown(), ce->GetVolumeDown()) << i;
    EXPECT_EQ(lo->GetOpacity(), co->GetOpacity()) << i;
  }
  // Time and radius belong to single shapes, so they are compared outside the loop: index 3 is the
  // clock and index 2 the circle.
  auto* lc = query<IOvClockTimeProperty>(c.Scratch->Controls(3));
  auto* cc = query<IOvClockTimeProperty>(c.Screen.Controls(3));
  ASSERT_TRUE(lc && cc);
  EXPECT_EQ(lc->GetMinute(), cc->GetMinute());
  auto* lr = query<IOvCircleProperty>(c.Scratch->Controls(2));
  auto* cr = query<IOvCircleProperty>(c.Screen.Controls(2));
  ASSERT_TRUE(lr && cr);
  EXPECT_EQ(lr->GetRadius(), cr->GetRadius());
}

TEST(WidgetShapesConversion, LegacyShapeDefaultsAndOlderSets) {
  TBoardGuard board(false);
  TDgrBoxOld box;
  TDgrBoxRoundOld round;
  TDgrCircleOld circle;
  TDgrEveClockOld clock;
  // The switch sits between the two groups because defaults are fixed at construction. The first
  // four widgets keep their non-FT8xx values even though they are checked after the board has
  // changed.
  board.SetFT8xx(true);
  TDgrBoxOld boxFT;
  TDgrBoxRoundOld roundFT;
  TDgrCircleOld circleFT;
  TDgrEveClockOld clockFT;
  EXPECT_EQ(box.GetPressColor(), 0xE2E2E2);
  EXPECT_EQ(box.ColorTo, clBlack);
  EXPECT_TRUE(box.Gradient.Visible);
  EXPECT_EQ(boxFT.GetPressColor(), clWhite);
  EXPECT_EQ(boxFT.ColorTo, clWhite);
  EXPECT_EQ(boxFT.PressColorTo, clSilver);
  EXPECT_FALSE(boxFT.Gradient.Visible);
  EXPECT_EQ(boxFT.VolumeUp, 100);
  EXPECT_EQ(boxFT.SoundUp, "") << "the older sounds stay empty";
  EXPECT_EQ(round.MinWidth, 6);
  EXPECT_EQ(round.GetCornerRadius(), 3);
  EXPECT_FALSE(roundFT.Gradient.Visible);
  EXPECT_EQ(circle.Width, 37);
  EXPECT_EQ(circle.Height, 37);
  EXPECT_FALSE(circle.Handles[3].Visible);
  EXPECT_EQ(clock.MinWidth, 30);
  EXPECT_EQ(clock.GetPressColor(), 0xFEC67A);
  EXPECT_TRUE(clock.GetPressColorEnabled());
  EXPECT_EQ(clock.SelColor, TPackDefaults::BrushColor) << "the pack's colour when it was set";
  // The element type is spelled out because the four addresses have different pointer types, from
  // which no common type would be deduced.
  for (auto* w : std::initializer_list<TCustomDiagramBlock*>{&box, &round, &circle, &clock}) {
    EXPECT_TRUE(query<IOvVisibleProperty>(w)->GetVisible()) << w->ClassName();
    EXPECT_TRUE(query<IOvEventsProperty>(w)->GetActive()) << w->ClassName();
  }
  // The older 12-byte sets, copied in and out (what lies beyond is dropped).
  const struct {
    const char* what;
    IOvPropertySet& widget;
    const char* bytes;
  } sets[] = {
      {"circle", circle, "07 00 00 e0 06 0e 83 07 04 00 00 10 00 00 00"},
      {"circle on FT8xx", circleFT, "07 00 00 e0 06 0a 83 07 04 00 00 10 00 00 00"},
      {"clock", clock, "07 00 00 c0 06 08 83 07 00 80 c3 1d 00 00 00"},
      {"clock on FT8xx", clockFT, "07 00 00 c0 06 08 83 07 00 80 c3 1d 00 00 00"},
  };
  for (const auto& s : sets) EXPECT_EQ(PropertySetHex(s.widget.GetPropertySet()), s.bytes) << s.what;
  int redraws = 0;
  box.OnRedraw = [&](TCustomDiagramBlock&) { ++redraws; };
  box.SetPropertySet(TDgrBox::PropertySetFT8xx());
  // The set is copied in as its 12 older bytes; the three bytes after them read back as 00.
  EXPECT_EQ(PropertySetHex(box.GetPropertySet()), "37 00 00 c0 07 34 cc 03 02 00 00 08 00 00 00");
  // Replacing the property set must not raise OnRedraw; the handler above counts the calls.
  EXPECT_EQ(redraws, 0);
}

TEST(WidgetShapesConversion, LegacyShapesWriteTheOlderRowsInOrder) {
  TBoardGuard board(false);
  TDgrBoxRoundOld round;
  const std::vector<std::string> olderBlock = {
      "Tag", "Width", "Height", "Brush", "SelBrush", "Color", "SelColor", "Pen", "ClipText", "TextCells",
      "Restrictions", "Font", "DiagramFont", "MinWidth", "MinHeight", "Shadow", "ShowHint", "ParentShowHint",
      "Gradient", "BitmapTransparent", "Transparent", "Cursor", "Visible", "Layer", "Transparency"};
  // The rounded box writes the common block first and its own rows after it. Whole lists are
  // compared, so a missing, added or moved row fails the test.
  std::vector<std::string> rows = olderBlock;
  for (const char* r : {"GradientBackup", "ColorTo", "PressColor", "PressColorTo", "PressColorEnabled", "Static_",
                        "CornerRadius", "VolumeUp", "VolumeDown", "VolumeClick", "VolumePress"})
    rows.push_back(r);
  EXPECT_EQ(test::RowNames(round), rows);
  TDgrEveClockOld clock;
  // The clock has an order of its own and can't be built from the common block: it has no font
  // rows, for example, and TextCells comes after ShowHint.
  EXPECT_EQ(test::RowNames(clock),
            (std::vector<std::string>{
                "Tag", "Width", "Height", "Brush", "SelBrush", "Color", "SelColor", "Pen", "Restrictions", "MinWidth",
                "MinHeight", "Transparent", "Shadow", "Cursor", "Visible", "Layer", "Transparency", "ShowHint",
                "TextCells", "hh", "mm", "ss", "ms", "HourMinuteVisible", "SecondVisible", "TicksVisible", "Flat", "NoBG",
                "Static_", "ColorTo", "PressColor", "PressColorTo", "PressColorEnabled", "ToneUp", "ToneDown",
                "TonePress", "ToneClick", "PitchUp", "PitchDown", "PitchClick", "PitchPress", "VolumeUp", "VolumeDown",
                "VolumeClick", "VolumePress"}));
  // The older time rows keep their low 8 bits.
  test::EnsureRegistered();
  auto read = ObjectTextToComponent("object C: TDgrEveClockOld\n  hh = 300\nend\n", ClassRegistry());
  // 300 is 256 + 44, so the low 8 bits leave 44; the value is neither clamped nor rejected.
  EXPECT_EQ(dynamic_cast<TDgrEveClockOld&>(*read).GetHour(), 44);
}

// The legacy rounded and circle buttons: their current classes come with
// the generic TFT widgets; here their own side.
TEST(WidgetShapesConversion, LegacyRoundedAndCircleButtons) {
  for (const bool ft8xx : {false, true}) {
    SCOPED_TRACE(ft8xx);
    // The guard lives for one pass of the loop and comes before the buttons, so each pair is
    // constructed under the board it is checked against.
    TBoardGuard board(ft8xx);
    TDgrButtonRoundOld round;
    TDgrCircleButtonOld circle;
    // Each button is listed twice, as a block and through its text interface, so one loop can
    // check both views of the same object. SystemFont is copied by value when the table is built.
    const struct {
      const char* what;
      TCustomDiagramBlock& block;
      IOvTextProperty& text;
      bool systemFontField;
      const char* bytes;
    } cases[] = {
        {"rounded", round, round, round.SystemFont,
         ft8xx ? "7b c0 f8 ff 06 08 83 07 04 00 00 10 00 00 00" : "7b c0 fb ff 06 0e 83 07 04 00 00 10 00 00 00"},
        {"circle", circle, circle, circle.SystemFont,
         ft8xx ? "47 c0 f8 ff 06 08 83 07 04 00 00 10 00 00 00" : "47 c0 fb ff 06 0e 83 07 04 00 00 10 00 00 00"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(c.block.TextCells.Count(), 2u) << "two text cells";
      EXPECT_EQ(c.block.Cell(1)->Text, "");
      EXPECT_EQ(c.text.GetCaption(), "Text");
      EXPECT_EQ(c.text.GetFontName(), ft8xx ? "Roboto" : TPackDefaults::FontName);
      EXPECT_EQ(c.text.GetFontSize(), ft8xx ? 10 : 8);
      EXPECT_EQ(c.text.GetStartChar(), ft8xx ? 0 : 32);
      EXPECT_EQ(c.text.GetEndChar(), 127);
      EXPECT_TRUE(c.systemFontField);
      // The getter combines the stored flag with the board: the field is true in both passes, but
      // the answer is true on FT8xx alone.
      EXPECT_EQ(c.text.GetSystemFont(), ft8xx) << "true in the field, read false off FT8xx";
      EXPECT_EQ(c.text.GetTextAlign(), _taCenter);
      EXPECT_EQ(c.text.GetMaxLength(), 0);
      // The block font is a separate copy and not a view of the cell's font: on FT8xx the text
      // interface answers 10 while this stays 8.
      EXPECT_EQ(c.block.Font.Size, 8) << "the block font is the first cell's before the FT8xx size";
      EXPECT_EQ(c.block.Gradient.Visible, !ft8xx);
      EXPECT_EQ(c.block.Shadow.Color, 0xE2E2E2);
      EXPECT_EQ(PropertySetHex(query<IOvPropertySet>(&c.block)->GetPropertySet()), c.bytes);
      EXPECT_EQ(query<IOvEventsProperty>(&c.block)->GetSoundUp(), "") << "the older sounds stay empty";
      EXPECT_EQ(query<IOvEventsProperty>(&c.block)->GetVolumeUp(), ft8xx ? 100 : 0);
      // The maximum length lives in Shadow.HOffset.
      c.text.SetMaxLength(12);
      EXPECT_EQ(c.block.Shadow.HOffset, 12);
      EXPECT_EQ(c.text.GetMaxLength(), 12);
      // Vertical text: one character per line, and back.
      auto* vertical = query<IOvVerticalTextProperty>(&c.block);
      ASSERT_NE(vertical, nullptr);
      // Vertical mode is set before the caption because the test expects the caption setter to put
      // a line break between characters: "OK" becomes "O\r\nK", with no break at the end.
      // Switching the mode off takes the breaks out again.
      vertical->SetVerticalText(true);
      c.text.SetCaption("OK");
      EXPECT_EQ(c.block.Cell(0)->Text, "O\r\nK");
      EXPECT_EQ(c.text.GetCaption(), "O\r\nK");
      vertical->SetVerticalText(false);
      EXPECT_EQ(c.text.GetCaption(), "OK");
      // The font setters touch the first cell only; the style is replaced.
      c.text.SetFontStyle(1 << fsBold);
      // A second style replaces the first: after bold and then italic, the italic bit alone
      // remains, not both.
      c.text.SetFontStyle(1 << fsItalic);
      EXPECT_EQ(c.text.GetFontStyle(), 1 << fsItalic);
      c.text.SetFontName("Tahoma");
      EXPECT_EQ(c.block.Font.Name, ft8xx ? "Roboto" : TPackDefaults::FontName);
    }
    EXPECT_EQ(round.Width, 50);
    EXPECT_EQ(round.Height, 25);
    EXPECT_EQ(round.MinWidth, 10);
    EXPECT_EQ(round.GetCornerRadius(), 3);
    EXPECT_EQ(round.Restrictions, int64_t(1) << crNoRotation);
    EXPECT_EQ(circle.Width, 50);
    EXPECT_EQ(circle.Height, 50);
    // Besides the rotation bit it shares with the rounded button, the circle button sets the bit
    // for keeping its ratio.
    EXPECT_EQ(circle.Restrictions, (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio));
    EXPECT_FALSE(circle.Handles[7].Visible);
    EXPECT_EQ(circle.Handles[1].RotateStyle, TBlockHandle{}.RotateStyle) << "the handle styles stay the pack's";
    // The radius drives both sides: 2 * 30 gives 60 by 60, in place of the default 50 by 50.
    circle.SetRadius(30);
    EXPECT_EQ(circle.Width, 60);
    EXPECT_EQ(circle.Height, 60);
    EXPECT_EQ(round.ObjType(), qb::designer::_otButton_Round);
    EXPECT_EQ(circle.ObjType(), qb::designer::_otCircleButton);
  }
  // The import turns an older screen's rounded buttons into the current ones.
  test::EnsureRegistered();
  // The loop's guards are gone by now, so the import gets its own non-FT8xx board, set before the
  // controls are created.
  TBoardGuard board(false);
  TatDiagram scratch, screen;
  scratch.AddControl(std::make_unique<TDgrButtonRoundOld>());
  scratch.AddControl(std::make_unique<TDgrCircleButtonOld>());
  EXPECT_TRUE(ConvertLegacyBlocks(scratch, screen, 0).empty());
  ASSERT_EQ(screen.ControlCount(), 2u);
  // The controls keep their order, and each legacy class arrives as its current counterpart.
  EXPECT_EQ(screen.Controls(0)->ClassName(), "TDgrButtonRound");
  EXPECT_EQ(screen.Controls(1)->ClassName(), "TDgrCircleButton");
}

}  // namespace
}  // namespace test_shapes_conversion
}  // namespace qb::widgets
