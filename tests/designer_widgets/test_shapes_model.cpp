// The model of the captionless widgets (box, rounded box, circle, FT8xx
// clock) and the audio block: the rows a new widget writes and their order,
// the defaults chosen by the board's display controller, the inspector's
// property sets, the capability matrix and the object types.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "designer/core/pnra_constants.h"
#include "designer/diagram/capabilities.h"
#include "designer/widgets/dgr_audio.h"
#include "designer/widgets/dgr_box.h"
#include "designer/widgets/dgr_circle.h"
#include "designer/widgets/dgr_clock.h"
#include "designer/widgets/legacy/dgr_round_buttons_old.h"
#include "tests/designer_widgets/widget_test_util.h"

namespace qb::widgets {
namespace test_shapes_model {
namespace {

using test::RowNames;
using test::TBoardGuard;

// The order matters as well as the names, because this list is spliced into each row table below
// and compared element by element. The groups don't share one inner order: the Tone group runs Up,
// Down, Press, Click, while the others run Up, Down, Click, Press.
const std::vector<std::string> kSounds = {"ToneUp",     "ToneDown",   "TonePress",  "ToneClick", "PitchUp",
                                          "PitchDown",  "PitchClick", "PitchPress", "VolumeUp",  "VolumeDown",
                                          "VolumeClick", "VolumePress", "SoundUp",  "SoundDown", "SoundClick",
                                          "SoundPress"};

// Appends the parts in the order given and drops no duplicates. It runs while the namespace-scope
// tables are initialised, so kSounds has to stay defined above them: within one source file such
// objects are constructed from top to bottom.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The published rows in the order the screen file writes them (Name is the
// object line's), as the box, circle and clock tables list them.
const std::vector<std::string> kBoxRows = Join(
    {{"Tag", "Left", "Top", "Width", "Height", "Color", "Transparent", "Transparency", "Pen", "Gradient", "Layer",
      "LayerName", "ColorTo", "OnUp", "OnDown", "OnClick", "OnPress", "GradientBackup", "PressColor", "PressColorTo",
      "PressColorEnabled", "Static_"},
     kSounds,
     {"Active", "Visible", "Opacity"}});
// Not the box's list with one row added. ColorTo comes after GradientBackup instead of after
// LayerName, CornerRadius follows Static_, and the tail is Opacity, Visible, Active instead of
// Active, Visible, Opacity.
const std::vector<std::string> kBoxRoundRows = Join(
    {{"Tag", "Left", "Top", "Width", "Height", "Color", "Transparent", "Transparency", "Pen", "Gradient", "Layer",
      "LayerName", "OnUp", "OnDown", "OnClick", "OnPress", "GradientBackup", "ColorTo", "PressColor", "PressColorTo",
      "PressColorEnabled", "Static_", "CornerRadius"},
     kSounds,
     {"Opacity", "Visible", "Active"}});
const std::vector<std::string> kCircleRows = Join(
    {{"Tag", "Left", "Top", "Width", "Height", "Color", "Transparent", "Transparency", "Pen", "Gradient", "Layer",
      "LayerName", "Radius", "OnUp", "OnDown", "OnClick", "OnPress", "GradientBackup", "ColorTo", "PressColor",
      "PressColorTo", "PressColorEnabled", "Static_"},
     kSounds,
     {"Active", "Visible", "Opacity"}});
// The clock has no Gradient or GradientBackup row, and its tail has a third order: Visible,
// Opacity, Active.
const std::vector<std::string> kClockRows = Join(
    {{"Tag", "Left", "Top", "Width", "Height", "Radius", "Brush", "SelBrush", "Color", "Pen", "Restrictions",
      "MinWidth", "MinHeight", "Transparent", "Shadow", "Cursor", "Layer", "LayerName", "Transparency", "ShowHint",
      "TextCells", "Hint", "Hour", "Minute", "Second", "MiliSecond", "HourMinuteVisible", "SecondVisible",
      "TicksVisible", "Flat", "NoBG", "Static_", "ColorTo", "PressColor", "PressColorTo", "PressColorEnabled", "OnUp",
      "OnDown", "OnClick", "OnPress"},
     kSounds,
     {"Visible", "Opacity", "Active"}});

// Fills every text so that the writer leaves no row out.
template <class W>
void FillTexts(W& w) {
  // Left and Top must be nonzero here, since a position of zero is left out of the written rows
  // just as an empty text is.
  w.Left = 3, w.Top = 4, w.LayerName = "L";
  w.SetOnUp("a"), w.SetOnDown("b"), w.SetOnClick("c"), w.SetOnPress("d");
  // Tone, pitch and sound texts start out empty on boards without FT8xx, so without these calls
  // the same table could not hold for both controllers. The volumes need no call: they are numbers
  // and are written even when they are 0.
  w.SetToneUp("t"), w.SetToneDown("t"), w.SetToneClick("t"), w.SetTonePress("t");
  w.SetPitchUp("p"), w.SetPitchDown("p"), w.SetPitchClick("p"), w.SetPitchPress("p");
  w.SetSoundUp("None"), w.SetSoundDown("None"), w.SetSoundClick("None"), w.SetSoundPress("None");
}

TEST(WidgetShapesModel, RowsFollowTheTablesInOrder) {
  test::EnsureRegistered();
  for (const bool ft8xx : {false, true}) {
    // Has to be in place before Create below, because a widget picks its defaults by the
    // controller that is set when it is constructed.
    TBoardGuard board(ft8xx);
    const struct {
      const char* cls;
      // A reference is enough, as the tables live at namespace scope and outlast the loop.
      const std::vector<std::string>& rows;
    } cases[] = {{"TDgrBox", kBoxRows},
                 {"TDgrBoxRound", kBoxRoundRows},
                 {"TDgrCircle", kCircleRows},
                 {"TDgrEveClock", kClockRows}};
    for (const auto& c : cases) {
      auto made = CurrentWidgetClasses().Create(c.cls);
      // The cast to a reference throws std::bad_cast if the registry hands back something that
      // isn't a touch widget, so a wrong class fails here and not through a null pointer later.
      auto& widget = dynamic_cast<TTouchWidget&>(*made);
      // Hint is a row of the clock table alone among the four, and FillTexts works through
      // TTouchWidget, so it is filled separately.
      if (auto* clock = dynamic_cast<TDgrEveClock*>(made.get())) clock->Hint = "h";
      FillTexts(widget);
      EXPECT_EQ(RowNames(*made), c.rows) << c.cls << " on FT8xx " << ft8xx;
    }
  }
  // A new widget leaves out only its empty texts and zero positions.
  TBoardGuard board(false);
  // Made without FillTexts, so that the rows which depend on a value being present drop out.
  TDgrBox box;
  std::vector<std::string> written;
  // Derives the expected rows from the full table instead of listing them again. Of the 41 box
  // rows, Left, Top, LayerName and the four event rows go, and so do the twelve Tone, Pitch and
  // Sound texts. The four Volume rows stay although they are 0, which leaves 22. Calling rfind
  // with position 0 and comparing with 0 is a prefix test.
  for (const auto& r : kBoxRows)
    if (r != "Left" && r != "Top" && r != "LayerName" && r.rfind("On", 0) != 0 &&
        (r.rfind("Volume", 0) == 0 || std::find(kSounds.begin(), kSounds.end(), r) == kSounds.end()))
      written.push_back(r);
  EXPECT_EQ(RowNames(box), written);
}

TEST(WidgetShapesModel, DefaultsFollowTheControllerAtCreation) {
  // One widget with the defaults expected of it. The unique_ptr makes the struct movable but not
  // copyable, so the cases are built in place and moved into the vector.
  struct TCase {
    const char* what;
    bool ft8xx;
    std::unique_ptr<TTouchWidget> w;
    bool gradient;
    TColor gradStart, gradEnd;
    TGradientDirection direction;
    TColor colorTo, pressColorTo;
    const char* sound;
  };
  // Outlives the board guards of the loop below. The widgets are created under a guard but
  // examined after it has gone out of scope, so the checks also show that the defaults were stored
  // at creation and aren't looked up again from the current controller.
  std::vector<TCase> cases;
  for (const bool ft8xx : {false, true}) {
    TBoardGuard board(ft8xx);
    // The box is the one whose colours turn round on FT8xx: the gradient runs silver to white with
    // direction grNone instead of white to silver from top to bottom, and PressColorTo is silver
    // instead of black. Its ColorTo is white on either controller, where the other two shapes have
    // black.
    cases.push_back({"box", ft8xx, std::make_unique<TDgrBox>(), !ft8xx, ft8xx ? clSilver : clWhite,
                     ft8xx ? clWhite : clSilver, ft8xx ? grNone : grTopBottom, clWhite, ft8xx ? clSilver : clBlack,
                     ft8xx ? "None" : ""});
    // The rounded box and the circle keep their white-to-silver colours on
    // FT8xx, the gradient switched off.
    cases.push_back({"rounded box", ft8xx, std::make_unique<TDgrBoxRound>(), !ft8xx, clWhite, clSilver, grTopBottom,
                     clBlack, clBlack, ft8xx ? "None" : ""});
    cases.push_back({"circle", ft8xx, std::make_unique<TDgrCircle>(), !ft8xx, clWhite, clSilver, grTopBottom, clBlack,
                     clBlack, ft8xx ? "None" : ""});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.ft8xx ? " on FT8xx" : " elsewhere"));
    TTouchWidget& w = *c.w;
    EXPECT_EQ(w.Tag, 255);
    EXPECT_EQ(w.Color, clSilver);
    EXPECT_EQ(w.SelColor, clSilver);
    EXPECT_EQ(w.Gradient.Visible, c.gradient);
    EXPECT_EQ(w.Gradient.StartColor, c.gradStart);
    EXPECT_EQ(w.Gradient.EndColor, c.gradEnd);
    EXPECT_EQ(w.Gradient.Direction, c.direction);
    EXPECT_EQ(w.GetColorTo(), c.colorTo);
    // The three bytes are equal, 226 each, so the colour reads the same in either byte order.
    EXPECT_EQ(w.GetPressColor(), 0xE2E2E2);
    EXPECT_EQ(w.GetPressColorTo(), c.pressColorTo);
    EXPECT_TRUE(w.GetPressColorEnabled());
    EXPECT_FALSE(w.GetGradientBackup());
    EXPECT_FALSE(w.StaticFlag());
    EXPECT_TRUE(w.GetActive());
    EXPECT_TRUE(w.GetVisible());
    EXPECT_EQ(w.GetOpacity(), 100);
    // The board without FT8xx gives an empty text here, not "None". The writer tells the two
    // apart: an empty text has no row, "None" has one.
    for (const auto& s : {w.SoundUp, w.SoundDown, w.SoundClick, w.SoundPress}) EXPECT_EQ(s, c.sound);
    // Two members stand for each group of four in this line and the next two.
    for (const auto& t : {w.ToneUp, w.TonePress}) EXPECT_EQ(t, c.ft8xx ? "XYLOPHONE" : "");
    for (const auto& p : {w.PitchDown, w.PitchClick}) EXPECT_EQ(p, c.ft8xx ? "A5" : "");
    for (const int v : {w.VolumeUp, w.VolumePress}) EXPECT_EQ(v, c.ft8xx ? 100 : 0);
  }
  TBoardGuard board(false);
  TDgrBox box;
  TDgrBoxRound round;
  TDgrCircle circle;
  EXPECT_EQ(box.Width, 50);
  EXPECT_EQ(box.Height, 25);
  EXPECT_EQ(box.MinWidth, 1);
  EXPECT_EQ(box.Shape, bsNoShape);
  // Restrictions is a bit mask indexed by the enumerator. The 1 is widened to 64 bits before the
  // shift, so that a high enumerator can't overflow an int.
  EXPECT_EQ(box.Restrictions, int64_t(1) << crNoRotation);
  EXPECT_EQ(round.Width, 50);
  EXPECT_EQ(round.GetCornerRadius(), 3);
  EXPECT_EQ(round.MinWidth, 6) << "2 x CornerRadius at creation";
  EXPECT_EQ(round.MinHeight, 6);
  EXPECT_TRUE(round.GetRounded());
  EXPECT_EQ(circle.Width, 51);
  EXPECT_EQ(circle.Height, 51);
  // Half the width: 51 / 2 = 25.5, so the radius has to be a floating-point value.
  EXPECT_EQ(circle.GetRadius(), 25.5);
  EXPECT_EQ(circle.Restrictions, (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio));
  // The even handles are visible and 1, 3, 5 and 7 are hidden. The index is streamed so that a
  // failure names the handle.
  for (size_t i = 0; i < circle.Handles.size(); ++i)
    EXPECT_EQ(circle.Handles[i].Visible, i != 1 && i != 3 && i != 5 && i != 7) << i;
  // The style is set even though this handle is hidden.
  EXPECT_EQ(circle.Handles[1].RotateStyle, hrRotate);
}

TEST(WidgetShapesModel, ClockIsTheSameOnEveryBoard) {
  for (const bool ft8xx : {false, true}) {
    TBoardGuard board(ft8xx);
    // Constructed anew for each controller and held to one set of values, with no choice by ft8xx
    // as in the test above.
    TDgrEveClock c;
    SCOPED_TRACE(ft8xx);
    EXPECT_EQ(c.Width, 70);
    EXPECT_EQ(c.Height, 70);
    EXPECT_EQ(c.GetRadius(), 35);
    // Colours are stored as $00BBGGRR, so 0xD17802 is blue 209, green 120, red 2, and the press
    // colour 0xFF0000 below is pure blue, not red.
    EXPECT_EQ(c.Color, 0xD17802);
    EXPECT_EQ(c.Pen.Color, clBlack);
    EXPECT_EQ(c.GetPressColor(), 0xFF0000);
    EXPECT_FALSE(c.GetPressColorEnabled());
    EXPECT_EQ(c.GetColorTo(), clBlack);
    EXPECT_EQ(c.GetPressColorTo(), clBlack);
    EXPECT_EQ(c.MinWidth, 20);
    EXPECT_EQ(c.MinHeight, 20);
    // Compared as one vector, so that a failure prints the whole time, 1:15:30.0, and not a single
    // part.
    EXPECT_EQ((std::vector<int>{c.GetHour(), c.GetMinute(), c.GetSecond(), c.GetMiliSecond()}),
              (std::vector<int>{1, 15, 30, 0}));
    EXPECT_TRUE(c.GetHourMinuteVisible());
    EXPECT_TRUE(c.GetSecondVisible());
    EXPECT_TRUE(c.GetTicksVisible());
    EXPECT_FALSE(c.GetFlat());
    EXPECT_FALSE(c.GetNoBG());
    EXPECT_FALSE(c.GetGradientBackup());
    // On a board without FT8xx the box, rounded box and circle start with empty sound and tone
    // texts; the clock has these values there too.
    EXPECT_EQ(c.SoundClick, "None");
    EXPECT_EQ(c.ToneDown, "XYLOPHONE");
    EXPECT_EQ(c.Restrictions, (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio));
    EXPECT_FALSE(c.Handles[5].Visible);
    EXPECT_EQ(c.Shape, bsNoShape);
  }
}

// A set from the inspector's names ("PenWidth" is _opPenWidth).
TObjectPropertySet SetOf(const std::vector<std::string>& names) {
  TObjectPropertySet set;
  for (const auto& n : names) {
    // Looks the enumerator up by its spelled name, so the expected sets need no numbers. A
    // misspelt name yields an empty optional.
    const auto value = qb::designer::EnumValue<qb::designer::TObjectProperty>("_op" + n);
    // A non-fatal check is needed, since the fatal macros return without a value and this function
    // returns a set. The test is marked failed and goes on, which is why the next line must still
    // guard the dereference.
    EXPECT_TRUE(value.has_value()) << n;
    if (value) set.set(size_t(*value));
  }
  return set;
}

// Splits on any run of white space, so line breaks in the source literals don't matter as long as
// one space stands between two names. An empty text gives an empty list.
std::vector<std::string> Names(const std::string& spaced) {
  std::vector<std::string> out;
  std::istringstream in(spaced);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(WidgetShapesModel, PropertySetsAreTheInspectorRowsOfTheClass) {
  // The 22 names shared by the FT8xx forms of the box, rounded box and circle. The box adds 15 of
  // its own and reaches 37, the rounded box 13 for 35, the circle 11 for 33.
  const std::string touchFT8xx =
      "OnUp OnDown OnClick OnPress Static Tag SoundUp SoundDown SoundClick SoundPress VolumeUp VolumeDown VolumeClick "
      "VolumePress PitchUp PitchDown PitchClick PitchPress ToneUp ToneDown ToneClick TonePress";
  const std::string boxOther =
      "Name Left Top Width Height PenWidth PenColor Visible Active Opacity Transparent GradientEnabled Color "
      "GradientDirection GradientStartColor GradientEndColor PressColorEnabled PressColor OnUp OnDown OnClick OnPress "
      "Static Tag";
  const std::string boxRoundOther =
      "Name Left Top Width Height CornerRadius PenWidth PenColor Visible Active Opacity Transparent GradientEnabled "
      "Color GradientDirection GradientStartColor GradientEndColor PressColorEnabled PressColor OnUp OnDown OnClick "
      "OnPress Static Tag";
  const std::string circleOther =
      "Name Left Top Radius PenWidth PenColor Visible Active Opacity Transparent GradientEnabled Color "
      "GradientDirection GradientStartColor GradientEndColor PressColorEnabled PressColor OnUp OnDown OnClick OnPress "
      "Static Tag";
  TBoardGuard board(false);
  TDgrBox box;
  TDgrBoxRound round;
  TDgrCircle circle;
  TDgrEveClock clock;
  // Switches the controller for the four widgets that follow; the first four already exist. The
  // sets are read further down, while FT8xx is still on, so the first four must answer by the
  // controller they were made under.
  board.SetFT8xx(true);
  TDgrBox boxFT;
  TDgrBoxRound roundFT;
  TDgrCircle circleFT;
  TDgrEveClock clockFT;
  // Each row states one set in up to three ways: the bytes, the names and the number of members.
  // The bytes pin the numeric positions of the enumerators, which a comparison by name would miss
  // if they were renumbered.
  const struct {
    const char* what;
    IOvPropertySet& widget;
    const char* bytes;
    std::string names;
    size_t count;
  } cases[] = {
      {"box", box, "37 00 00 c0 07 da c7 03 02 00 00 08 00 00 00", boxOther, 24},
      {"box on FT8xx", boxFT, "37 00 00 c0 07 34 cc 03 02 00 00 08 fc ff 03",
       "Name Left Top Width Height PenWidth PenColor Visible Active Opacity Gradient Color ColorTo PressColor "
       "PressColorTo " + touchFT8xx,
       37},
      {"rounded box", round, "77 00 00 c0 07 da c7 03 02 00 00 08 00 00 00", boxRoundOther, 25},
      {"rounded box on FT8xx", roundFT, "77 00 00 c0 07 10 c4 03 02 00 00 08 fc ff 03",
       "Name Left Top Width Height CornerRadius PenWidth PenColor Visible Active Opacity Color PressColor " + touchFT8xx,
       35},
      {"circle", circle, "0f 00 00 c0 07 da c7 03 02 00 00 08 00 00 00", circleOther, 23},
      {"circle on FT8xx", circleFT, "0f 00 00 c0 07 10 c4 03 02 00 00 08 fc ff 03",
       "Name Left Top Radius PenWidth PenColor Visible Active Opacity Color PressColor " + touchFT8xx, 33},
      {"clock", clock, "0f 00 00 80 07 10 c4 03 00 c0 e1 0e fc ff 03",
       "Name Left Top Radius PenColor Visible Active Opacity Color PressColor OnUp OnDown OnClick OnPress Hour Minute "
       "Second HourMinuteVisible SecondVisible TicksVisible Flat NoBG Tag SoundUp SoundDown SoundClick SoundPress "
       "VolumeUp VolumeDown VolumeClick VolumePress PitchUp PitchDown PitchClick PitchPress ToneUp ToneDown ToneClick "
       "TonePress",
       39},
      {"clock on FT8xx", clockFT, "0f 00 00 80 07 10 c4 03 00 c0 e1 0e fc ff 03", "", 39},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PropertySetHex(c.widget.GetPropertySet()), c.bytes) << c.what;
    EXPECT_EQ(c.widget.GetPropertySet().count(), c.count) << c.what;
    // The clock on FT8xx leaves its names empty because its bytes equal those of the clock row
    // above, where the names are checked.
    if (!c.names.empty()) {
      EXPECT_EQ(c.widget.GetPropertySet(), SetOf(Names(c.names))) << c.what;
    }
  }
}

TEST(WidgetShapesModel, EachClassAnswersItsRowsOfTheCapabilityMatrix) {
  test::EnsureRegistered();
  for (const bool ft8xx : {false, true}) {
    TBoardGuard board(ft8xx);
    // The loop variable is a std::string and not a const char*, so that "Old" can be appended to
    // it below.
    for (const std::string name : {"TDgrBox", "TDgrBoxRound", "TDgrCircle", "TDgrEveClock"}) {
      auto widget = CurrentWidgetClasses().Create(name);
      // The check returns a list of texts that is empty when the widget agrees with the matrix.
      // Comparing with an empty vector, instead of asking whether it is empty, makes a failure
      // print the entries.
      EXPECT_EQ(CheckCapabilityMatrix(name, *widget), std::vector<std::string>()) << name;
      // The legacy twin is found in a registry of its own, under the same name with "Old" at the
      // end.
      auto twin = LegacyWidgetClasses().Create(name + "Old");
      EXPECT_EQ(CheckCapabilityMatrix(name + "Old", *twin), std::vector<std::string>()) << name << "Old";
    }
    // The legacy buttons whose current classes come with the generic TFT
    // widgets answer their twins' rows.
    for (const std::string name : {"TDgrButtonRoundOld", "TDgrCircleButtonOld"}) {
      auto twin = LegacyWidgetClasses().Create(name);
      EXPECT_EQ(CheckCapabilityMatrix(name, *twin), std::vector<std::string>()) << name;
    }
  }
}

TEST(WidgetShapesModel, ObjectTypes) {
  using namespace qb::designer;
  TBoardGuard board(false);
  TDgrBox box;
  TDgrBoxRound round;
  TDgrCircle circle;
  TDgrEveClock clock;
  const struct {
    // Null marks a widget that has no static switch; the loop then expects the same type before
    // and after.
    IOvStaticProperty* staticSwitch;
    TPersistent& widget;
    TObjTypes ram, constant;
  } cases[] = {
      {&box, box, _otBox, _otStaticBox},
      {&round, round, _otBox_Round, _otStaticBox_Round},
      {&circle, circle, _otCircle, _otStaticCircle},
      {nullptr, clock, _otEveClock, _otEveClock},  // no static variant
  };
  for (const auto& c : cases) {
    // The first type must be read before SetStatic, as the switch changes the widget for the rest
    // of the test.
    EXPECT_EQ(ObjTypeOfControl(&c.widget), c.ram) << c.widget.ClassName();
    if (c.staticSwitch) c.staticSwitch->SetStatic(true);
    EXPECT_EQ(ObjTypeOfControl(&c.widget), c.constant) << c.widget.ClassName();
  }
  // The flag can be set on the clock through the reference that StaticFlag returns, but the clock
  // doesn't offer IOvStaticProperty, and its object type stays _otEveClock.
  clock.StaticFlag() = true;
  EXPECT_EQ(ObjTypeOfControl(&clock), _otEveClock);
  EXPECT_EQ(query<IOvStaticProperty>(&clock), nullptr);
  // Pins the numeric values themselves, which the comparisons by name above would not notice
  // changing.
  EXPECT_EQ((std::vector<int>{_otCircle, _otBox, _otBox_Round, _otAudio, _otEveClock}),
            (std::vector<int>{9, 13, 15, 24, 25}));
}

// The audio block needs its picture: without the program's resource it is
// not made; with one it is a fixed 30 by 30 block that answers nothing.
TEST(WidgetShapesModel, AudioBlock) {
  // The reader is shared by the whole program, so it is cleared first in case an earlier test left
  // one installed.
  SetProgramResourceReader(nullptr);
  try {
    TDgrAudio missing;
    // Reached only if the constructor didn't throw. FAIL also leaves the test at once.
    FAIL() << "an audio block was made without its picture";
  } catch (const EResNotFound& e) {
    EXPECT_STREQ(e.what(), "Resource AUDIO_IMG not found");
  }
  // A reader fills in the bytes and returns whether it knows the name. This one makes the bytes
  // from the name, so the Picture check below shows both which resource was asked for and that its
  // bytes arrived.
  SetProgramResourceReader([](const std::string& name, std::string& bytes) {
    bytes = "picture of " + name;
    return name == "AUDIO_IMG";
  });
  TBoardGuard board(true);
  TDgrAudio audio;
  EXPECT_EQ(audio.Width, 30);
  EXPECT_EQ(audio.Height, 30);
  EXPECT_EQ(audio.Picture, "picture of AUDIO_IMG");
  EXPECT_EQ(audio.BufferSize, 5000);
  EXPECT_EQ(audio.Restrictions,
            (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio));
  for (const auto& handle : audio.Handles) EXPECT_FALSE(handle.Visible);
  EXPECT_EQ(audio.Pen.Style, psClear);
  EXPECT_EQ(audio.Pen.Width, 0);
  EXPECT_EQ(PropertySetHex(audio.PropertySet()), "00 00 00 00 00 00 00 00 00 08 00 00 00 00 00");
  EXPECT_EQ(audio.PropertySet(), SetOf({"BufferSize"}));
  EXPECT_EQ(ObjTypeOfControl(&audio), qb::designer::_otAudio);
  // Goes through the whole capability list, so a capability added later is covered without a
  // change here.
  for (const auto& capability : Capabilities())
    EXPECT_FALSE(capability.Answers(audio)) << capability.Name;
  // Tag keeps the component's 0, its declared default: not written.
  EXPECT_EQ(RowNames(audio),
            (std::vector<std::string>{"Width", "Height", "BufferSize", "Brush", "SelBrush", "Color", "SelColor",
                                      "Pen", "Restrictions", "MinWidth", "MinHeight", "Cursor", "Visible", "Layer",
                                      "ShowHint"}));
  // Neither a screen file nor the palette knows it.
  test::EnsureRegistered();
  // Registration has run just before, so a failed lookup means the class is really absent and not
  // that the registries are still empty.
  EXPECT_FALSE(ClassRegistry().Find("TDgrAudio"));
  EXPECT_FALSE(CurrentWidgetClasses().Find("TDgrAudio"));
  // Takes the test's reader out again, so that later tests don't find its made-up picture.
  SetProgramResourceReader(nullptr);
}

}  // namespace
}  // namespace test_shapes_model
}  // namespace qb::widgets
