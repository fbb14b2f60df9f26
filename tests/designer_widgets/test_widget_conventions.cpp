// What every widget shares: the palette and reading registration by display
// controller, the defaults taken from the controller at construction, the
// opacity, visible and handler-name rules, the sound normalisation and the
// system-font rule of the import, the inspector rows as identifier numbers,
// and a new label's stored rows as pnra-tool prints them.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "designer/diagram/object_text.h"
#include "designer/widgets/dgr_box.h"
#include "designer/widgets/dgr_button.h"
#include "designer/widgets/dgr_circle.h"
#include "designer/widgets/dgr_label.h"
#include "designer/widgets/dgr_line.h"
#include "designer/widgets/dgr_polygon.h"
#include "designer/widgets/legacy/dgr_clock_old.h"
#include "designer/widgets/legacy/dgr_label_old.h"
#include "designer/widgets/legacy/dgr_line_old.h"
#include "designer/widgets/screen_blocks.h"
#include "tests/designer_widgets/widget_test_util.h"
#include "tests/support/run_tool.h"

namespace qb::widgets {
namespace test_widget_conventions {
namespace {

using test::TBoardGuard;
using ::testing::HasSubstr;

// ---- registration ----------------------------------------------------------------

// The palette registration changes the program's class registry; every test
// here leaves it as the widget tests expect (all current classes readable).
class WidgetRegistration : public ::testing::Test {
 protected:
  // A test may start after another one has narrowed the class registry. EnsureRegistered does its
  // work once per program, so it does not repair such a change; TearDown does that after each
  // test.
  void SetUp() override { test::EnsureRegistered(); }
  // The order matters: RegisterAllScreenBlocks makes the classes readable again but also fills the
  // palette, as the import test shows, so the palette is cleared after it. Clearing first would
  // leave 27 entries behind for the next test.
  void TearDown() override {
    RegisterAllScreenBlocks();
    BlockRegistry().Clear();
  }
  // Each entry becomes one string, such as "Basic/Box/TDgrBox", so a single vector comparison
  // checks category, caption, class name and palette order together.
  static std::vector<std::string> Palette() {
    std::vector<std::string> out;
    for (const auto& e : BlockRegistry().Items()) out.push_back(e.Category + "/" + e.Caption + "/" + e.ClassName);
    return out;
  }
  // Reads a minimal object of the class and turns the outcome into a string: "read" on success,
  // otherwise the exception's message. Tests can so compare with "read" or look for a part of the
  // message.
  static std::string ReadError(const std::string& className) {
    try {
      ObjectTextToComponent("object X: " + className + "\nend\n", ClassRegistry());
    } catch (const std::exception& e) {
      return e.what();
    }
    return "read";
  }
};

// Both lists are walked with one index, so a row added to or moved in one list must be added or
// moved at the same place in the other.
TEST_F(WidgetRegistration, TheTwoListsPairEachClassWithItsTwin) {
  const auto& current = CurrentScreenBlockRows();
  const auto& legacy = LegacyScreenBlockRows();
  // The sizes are asserted, not merely expected, because the loop below indexes the legacy list by
  // the size of the current one.
  ASSERT_EQ(current.size(), 27u);
  ASSERT_EQ(legacy.size(), 27u);
  std::map<std::string, int> categories;
  for (size_t i = 0; i < current.size(); ++i) {
    ++categories[current[i].Category];
    // For example TDgrLabel at some index requires TDgrLabelOld at the same index of the legacy
    // list.
    EXPECT_EQ(std::string(legacy[i].ClassName), std::string(current[i].ClassName) + "Old");
    EXPECT_STREQ(legacy[i].Category, current[i].Category);
    const std::string caption = current[i].Caption;
    // "Line" is the one caption that stays the same in both lists; "Label", for instance, becomes
    // "LabelOld". The class name still takes the suffix in either case.
    EXPECT_EQ(legacy[i].Caption, caption == "Line" ? caption : caption + "Old") << current[i].ClassName;
    EXPECT_EQ(current[i].FT8xxOnly, std::string(current[i].Category) == "EVE");
    // rfind with start position 0 can match at the beginning alone, so this is a prefix test.
    // Category, class name prefix and the FT8xxOnly flag must agree for each row.
    EXPECT_EQ(std::string(current[i].ClassName).rfind("TDgrEve", 0) == 0, current[i].FT8xxOnly);
  }
  // The three counts add up to the 27 rows asserted above, and comparing the whole map also rules
  // out a fourth category.
  EXPECT_EQ(categories, (std::map<std::string, int>{{"EVE", 15}, {"Basic", 4}, {"Common", 8}}));
  // Neither the polygon nor the audio block is listed.
  for (const auto& row : current) {
    EXPECT_STRNE(row.ClassName, "TDgrPolygon");
    EXPECT_STRNE(row.ClassName, "TDgrAudio");
  }
  // The rows whose classes other widget issues build; the registrations
  // skip them until then.
  std::vector<std::string> unbuilt;
  // A row whose class Find does not know is collected here; with all 27 rows built the list has to
  // stay empty.
  for (const auto& row : current)
    if (!CurrentWidgetClasses().Find(row.ClassName)) unbuilt.push_back(row.ClassName);
  EXPECT_TRUE(unbuilt.empty()) << unbuilt.size();
}

// Registers one controller type after another in the same process, so every step also checks that
// the palette of the step before has been replaced and not extended.
TEST_F(WidgetRegistration, PaletteFollowsTheControllerType) {
  const std::vector<std::string> basicAndCommon = {"Basic/Box/TDgrBox", "Basic/Rounded Box/TDgrBoxRound",
                                                   "Basic/Circle/TDgrCircle", "Basic/Line/TDgrLine",
                                                   "Common/Label/TDgrLabel", "Common/Button/TDgrButton",
                                                   "Common/Rounded Button/TDgrButtonRound",
                                                   "Common/Circle Button/TDgrCircleButton",
                                                   "Common/Image/TDgrImage", "Common/CheckBox/TDgrCheckBox",
                                                   "Common/Radio Button/TDgrRadioButton",
                                                   "Common/ProgressBar/TDgrProgressBar"};
  std::vector<std::string> withEve = {
      "EVE/EveClock/TDgrEveClock",       "EVE/EveGauge/TDgrEveGauge",   "EVE/EveDial/TDgrEveDial",
      "EVE/EveButton/TDgrEveButton",     "EVE/EveKeys/TDgrEveKeys",     "EVE/EveText/TDgrEveText",
      "EVE/EveNumber/TDgrEveNumber",     "EVE/EveToggle/TDgrEveToggle", "EVE/EveSlider/TDgrEveSlider",
      "EVE/EveScrollBar/TDgrEveScrollBar", "EVE/EveProgressBar/TDgrEveProgressBar",
      "EVE/EveGradient/TDgrEveGradient", "EVE/EveSketch/TDgrEveSketch", "EVE/EveSpinner/TDgrEveSpinner",
      "EVE/EveScreenSaver/TDgrEveScreenSaver"};
  // The EVE entries come first and the shared twelve follow in unchanged order, 15 + 12 = 27
  // entries for an FT8xx controller.
  withEve.insert(withEve.end(), basicAndCommon.begin(), basicAndCommon.end());
  // The types sit on both sides of the limits: 17 and 22 give the FT8xx palette, while their
  // neighbours 16 and 23 do not. Type 23 directly follows 22, so the EVE entries must disappear
  // again.
  const struct {
    uint8_t type;
    bool ft8xx;
  } cases[] = {{5, false}, {16, false}, {17, true}, {22, true}, {23, false}, {0, false}};
  for (const auto& c : cases) {
    RegisterScreenBlocks(c.type);
    SCOPED_TRACE(int(c.type));
    EXPECT_EQ(Palette(), c.ft8xx ? withEve : basicAndCommon);
    // The FT8xx widgets are readable only with an FT8xx palette.
    EXPECT_EQ(ReadError("TDgrEveButton") == "read", c.ft8xx);
    EXPECT_EQ(ReadError("TDgrLabel"), "read");
  }
  // Type 5 leaves the FT8xx classes unreadable, and the reader names the class it could not find.
  // The polygon and the audio block are refused in the same way, although they are no FT8xx
  // widgets.
  RegisterScreenBlocks(5);
  EXPECT_THAT(ReadError("TDgrEveButton"), HasSubstr("Class TDgrEveButton not found"));
  EXPECT_THAT(ReadError("TDgrEveClock"), HasSubstr("Class TDgrEveClock not found"));
  EXPECT_THAT(ReadError("TDgrPolygon"), HasSubstr("Class TDgrPolygon not found"));
  EXPECT_THAT(ReadError("TDgrAudio"), HasSubstr("Class TDgrAudio not found"));
}

// The tool prints the palette of a controller type, one tab-separated line
// per entry in palette order; a type that is no number is refused.
TEST(WidgetPaletteTool, PrintsThePaletteInOrder) {
  // The tool runs as a separate process, so its palette does not depend on what the other tests
  // have registered here.
  const auto eve = qb::test::RunTool({QB_PNRA_TOOL, "palette", "17"});
  ASSERT_EQ(eve.Code, 0) << eve.Output;
  // The text up to the first line break is the first entry. This pins both the tab-separated
  // format and the EVE group's place at the front.
  EXPECT_EQ(eve.Output.substr(0, eve.Output.find('\n')), "EVE\tEveClock\tTDgrEveClock");
  EXPECT_NE(eve.Output.find("Common\tLabel\tTDgrLabel\n"), std::string::npos);
  const auto generic = qb::test::RunTool({QB_PNRA_TOOL, "palette", "5"});
  ASSERT_EQ(generic.Code, 0);
  EXPECT_EQ(generic.Output.find("EVE"), std::string::npos);
  EXPECT_EQ(generic.Output.substr(0, generic.Output.find('\n')), "Basic\tBox\tTDgrBox");
  // Exit code 2 is what marks the refused argument; the text that goes with it is not checked.
  EXPECT_EQ(qb::test::RunTool({QB_PNRA_TOOL, "palette", "x"}).Code, 2);
}

// Registers the same FT8xx type twice and compares palette and class names before and after, then
// checks that the widgets' own registration does not undo the choice of a controller type.
TEST_F(WidgetRegistration, RepeatedRegistrationAddsNothingTwice) {
  RegisterScreenBlocks(22);
  const auto once = Palette();
  const auto classesOnce = ClassRegistry().Names();
  RegisterScreenBlocks(22);
  RegisterWidgetClasses();  // a later call of the widgets' own registration changes nothing
  EXPECT_EQ(Palette(), once);
  auto names = ClassRegistry().Names();
  // adjacent_find sees equal neighbours only, so the names have to be sorted before it can find a
  // duplicate.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_EQ(names.size(), classesOnce.size());
  // After type 5 the FT8xx classes are gone, and a further RegisterWidgetClasses must not bring
  // them back. Otherwise a late call would make FT8xx widgets readable on a board without such a
  // controller.
  RegisterScreenBlocks(5);
  RegisterWidgetClasses();
  EXPECT_THAT(ReadError("TDgrEveButton"), HasSubstr("not found"));
}

// Follows the order of registrations around an import: a controller type, the legacy classes, then
// all current ones. At the end both an old label and an FT8xx button can be read, although the
// type registered at the start was 5.
TEST_F(WidgetRegistration, ImportKeepsLegacyClassesReadableAndListsTheCurrentOnes) {
  RegisterScreenBlocks(5);
  RegisterLegacyScreenBlocks();
  const auto legacyPalette = Palette();
  // The legacy palette starts with an FT8xx class even though type 5 was registered just before,
  // so the legacy registration does not filter by controller.
  EXPECT_EQ(legacyPalette.front(), "EVE/EveClockOld/TDgrEveClockOld");
  EXPECT_NE(std::find(legacyPalette.begin(), legacyPalette.end(), "Basic/Line/TDgrLineOld"), legacyPalette.end());
  RegisterAllScreenBlocks();
  // The palette lists the current classes, the FT8xx ones too, until the
  // next RegisterScreenBlocks.
  const auto palette = Palette();
  EXPECT_EQ(palette.front(), "EVE/EveClock/TDgrEveClock");
  EXPECT_EQ(palette.size(), 27u);  // the built classes
  for (const auto& e : palette) EXPECT_THAT(e, ::testing::Not(HasSubstr("Old")));
  // The old label keeps its text in the first item of TextCells; GetCaption has to return that
  // text, which shows that the collection was read and not just the class name.
  auto read = ObjectTextToComponent(
      "object L: TDgrLabelOld\n  TextCells = <\n    item\n      Text = 'kept'\n    end>\nend\n", ClassRegistry());
  // Asserted so that the reference cast on the next line has an object of the right type to work
  // on.
  ASSERT_NE(dynamic_cast<TDgrLabelOld*>(read.get()), nullptr);
  EXPECT_EQ(dynamic_cast<TDgrLabelOld&>(*read).GetCaption(), "kept");
  EXPECT_EQ(ReadError("TDgrEveButton"), "read");
}

// ---- construction by controller -----------------------------------------------------

TEST(WidgetConventions, GenericWidgetsTakeSoundAndFontDefaultsFromTheController) {
  test::EnsureRegistered();
  enum TBoard { kNoProject, kOther, kFT8xx };
  for (const TBoard b : {kNoProject, kOther, kFT8xx}) {
    std::unique_ptr<TBoardGuard> board;
    // The guard has to exist before the widget is created, because the defaults are taken in the
    // constructor. Held by a pointer declared in the loop body, it ends with each round and resets
    // the active project, so the round without a project really has none.
    if (b != kNoProject) board = std::make_unique<TBoardGuard>(b == kFT8xx);
    const bool ft8xx = b == kFT8xx;
    for (const char* cls : {"TDgrLabel", "TDgrButton", "TDgrBox", "TDgrBoxRound", "TDgrCircle"}) {
      // The widgets are made by class name through the class list, as the registry would make
      // them, and are then examined through their interfaces alone.
      auto made = CurrentWidgetClasses().Create(cls);
      SCOPED_TRACE(std::string(cls) + " board " + std::to_string(b));
      auto* events = query<IOvEventsProperty>(made.get());
      ASSERT_NE(events, nullptr);
      // The order is tone, pitch and sound, four events each, and must match the expected list
      // below: four XYLOPHONE, four A5, four None. Off FT8xx, and without a project, all twelve
      // are empty.
      const std::vector<std::string> strings = {
          events->GetToneUp(),  events->GetToneDown(),  events->GetToneClick(),  events->GetTonePress(),
          events->GetPitchUp(), events->GetPitchDown(), events->GetPitchClick(), events->GetPitchPress(),
          events->GetSoundUp(), events->GetSoundDown(), events->GetSoundClick(), events->GetSoundPress()};
      const std::vector<std::string> expected =
          ft8xx ? std::vector<std::string>{"XYLOPHONE", "XYLOPHONE", "XYLOPHONE", "XYLOPHONE", "A5", "A5", "A5", "A5",
                                           "None", "None", "None", "None"}
                : std::vector<std::string>(12);
      EXPECT_EQ(strings, expected);
      for (const int v : {events->GetVolumeUp(), events->GetVolumeDown(), events->GetVolumeClick(),
                          events->GetVolumePress()})
        EXPECT_EQ(v, ft8xx ? 100 : 0);
      EXPECT_TRUE(events->GetActive());
      // Widgets without the text interface skip these checks. The first character depends on the
      // controller, 0 or 32, while the last is 127 in both cases.
      if (auto* text = query<IOvTextProperty>(made.get())) {
        EXPECT_EQ(text->GetSystemFont(), ft8xx);
        EXPECT_EQ(text->GetStartChar(), ft8xx ? 0 : 32);
        EXPECT_EQ(text->GetEndChar(), 127);
      }
      EXPECT_EQ(dynamic_cast<TComponent&>(*made).Tag, 255);
    }
  }
}

TEST(WidgetConventions, OpacityVisibleAndHandlerNames) {
  TBoardGuard board(false);
  TDgrLabel label;
  TDgrLine line;
  TDgrPolygon polygon;
  // Three unrelated widget classes are driven through the same interfaces, so the rules are tested
  // as shared ones and not as the label's own.
  for (TPersistent* w : std::initializer_list<TPersistent*>{&label, &line, &polygon}) {
    IOvOpacityProperty* opacity = query<IOvOpacityProperty>(w);
    ASSERT_NE(opacity, nullptr) << w->ClassName();
    EXPECT_EQ(opacity->GetOpacity(), 100);
    opacity->SetOpacity(30);
    // Opacity is not stored itself but as its complement to 100: setting 30 leaves Transparency at
    // 70, and reading gives 100 - 70 = 30 again.
    EXPECT_EQ(static_cast<TCustomDiagramBlock*>(dynamic_cast<TCustomDiagramBlock*>(w))->Transparency, 70);
    EXPECT_EQ(opacity->GetOpacity(), 30);
    // The stored flag of the generated object: the block stays shown.
    query<IOvVisibleProperty>(w)->SetVisible(false);
    EXPECT_TRUE(dynamic_cast<TCustomDiagramBlock*>(w)->Visible) << w->ClassName();
  }
  // 300 characters exceed the limit of 255, so the setters must keep the first 255 and drop 45
  // without an error.
  const std::string longName(300, 'h');
  IOvEventsProperty* events = query<IOvEventsProperty>(&label);
  events->SetOnUp(longName);
  events->SetOnPress(longName);
  EXPECT_EQ(events->GetOnUp(), std::string(255, 'h'));
  EXPECT_EQ(events->GetOnPress().size(), 255u);
  // A file's row is cut the same way.
  SetPropValue(label, "OnDown", TValue::OfStr(longName));
  EXPECT_EQ(label.GetOnDown().size(), 255u);
}

TEST(WidgetConventions, ImportNormalisesSoundsAndClearsTheSystemFontOffFT8xx) {
  test::EnsureRegistered();
  // The sound names cover each case of the import: 'Start' becomes 'Play', 'Stop' and 'Play' stay,
  // and 'Pause', the empty text and the lower-case 'stop' become 'None', so the comparison is
  // case-sensitive. Label2 gives no SoundPress at all, which also ends as 'None'.
  const std::string older =
      "object Screen: TatDiagram\n"
      "  object Label1: TDgrLabelOld\n"
      "    SystemFont = True\n"
      "    SoundUp = 'Start'\n    SoundDown = 'Stop'\n    SoundClick = 'Pause'\n    SoundPress = ''\n"
      "  end\n"
      "  object Label2: TDgrLabelOld\n"
      "    SoundUp = 'None'\n    SoundDown = 'Play'\n    SoundClick = 'stop'\n"
      "  end\n"
      "  object Line1: TDgrLineOld\n"
      "  end\n"
      "end\n";
  for (const uint8_t type : {uint8_t(5), uint8_t(17)}) {
    // The active board is a non-FT8xx one in both rounds. A system font that survives with type 17
    // therefore follows the type passed to ConvertLegacyBlocks and not the active project.
    TBoardGuard board(false);
    auto read = ObjectTextToComponent(older, ClassRegistry());
    TatDiagram& scratch = dynamic_cast<TatDiagram&>(*read);
    TatDiagram screen;
    // The legacy blocks are read into one diagram and converted into another; the empty result and
    // the count of three show that each block was taken over, and the index casts below rely on
    // their order.
    EXPECT_TRUE(ConvertLegacyBlocks(scratch, screen, type).empty());
    ASSERT_EQ(screen.ControlCount(), 3u);
    auto& first = dynamic_cast<TDgrLabel&>(*screen.Controls(0));
    auto& second = dynamic_cast<TDgrLabel&>(*screen.Controls(1));
    EXPECT_EQ(std::vector<std::string>({first.GetSoundUp(), first.GetSoundDown(), first.GetSoundClick(),
                                        first.GetSoundPress()}),
              (std::vector<std::string>{"Play", "Stop", "None", "None"}));
    EXPECT_EQ(std::vector<std::string>({second.GetSoundUp(), second.GetSoundDown(), second.GetSoundClick(),
                                        second.GetSoundPress()}),
              (std::vector<std::string>{"None", "Play", "None", "None"}));
    EXPECT_EQ(first.GetSystemFont(), type == 17) << int(type);
    EXPECT_TRUE(dynamic_cast<TDgrLine&>(*screen.Controls(2)).GetVisible());
  }
}

// ---- inspector rows ----------------------------------------------------------------

// The identifier numbers of the inspector rows, written out here (not taken
// from the enumeration).
std::vector<int> Members(const qb::designer::TObjectPropertySet& set) {
  std::vector<int> out;
  // The indices are visited upwards, so the result is sorted and the expected lists have to be
  // written in ascending order.
  for (size_t i = 0; i < set.size(); ++i)
    if (set.test(i)) out.push_back(int(i));
  return out;
}

TEST(WidgetConventions, InspectorRowsByIdentifierNumber) {
  // Name 0, Left 1, Top 2, Caption 7, VerticalText 20, MaxLength 21, font
  // type, name, size, colour, start and end character, style 23 to 29,
  // Visible 32, Active 33, Opacity 34, OnUp ... OnPress 54 to 57, Static 65,
  // Tag 91; the sound rows 98 to 113.
  const std::vector<int> labelOther = {0, 1, 2, 7, 20, 21, 23, 24, 25, 26, 27, 28, 29, 32, 33, 34, 54, 55, 56, 57, 65, 91};
  // Compared with the other boards the FT8xx label loses VerticalText (20) and gains the 16 rows
  // from 98 to 113.
  std::vector<int> labelFT8xx = {0, 1, 2, 7, 21, 23, 24, 25, 26, 27, 28, 29, 32, 33, 34, 54, 55, 56, 57, 65, 91};
  for (int id = 98; id <= 113; ++id) labelFT8xx.push_back(id);
  // Name 0, pen width 30 and colour 31, Visible 32, the points 58 to 61,
  // Static 65, Tag 91.
  const std::vector<int> line = {0, 30, 31, 32, 58, 59, 60, 61, 65, 91};
  for (const bool ft8xx : {false, true}) {
    TBoardGuard board(ft8xx);
    TDgrLabel l;
    TDgrLine n;
    TDgrPolygon p;
    EXPECT_EQ(Members(query<IOvPropertySet>(&l)->GetPropertySet()), ft8xx ? labelFT8xx : labelOther);
    EXPECT_EQ(Members(query<IOvPropertySet>(&n)->GetPropertySet()), line);
    // The polygon offers the interface but an empty set, so the query must succeed and still yield
    // no rows.
    EXPECT_TRUE(Members(query<IOvPropertySet>(&p)->GetPropertySet()).empty());
  }
  // The 15 bytes, bit n of byte n / 8: the label's first byte holds 0, 1, 2
  // and 7; its twelfth holds Tag (91 = 11 * 8 + 3).
  TBoardGuard board(false);
  TDgrLabel l;
  const TPropertySetBytes bytes = PropertySetToBytes(l.GetPropertySet());
  // Bits 0, 1, 2 and 7 give 1 + 2 + 4 + 128 = 135, which is 0x87.
  EXPECT_EQ(bytes[0], 0x87);
  EXPECT_EQ(bytes[11], 0x08);
  // The last byte covers the numbers 112 to 119. The sound rows 112 and 113 would set bits here,
  // so zero also shows that they are absent on this board.
  EXPECT_EQ(bytes[14], 0x00);
}

// ---- stored rows ------------------------------------------------------------------

// The label's published properties in stored order as the table of the
// label lists them, less LinkPoints, BitmapMode and PictureMode, which the
// pack does not keep (a file's rows of them are kept as read).
const std::vector<std::string> kLabelTable = {
    "Tag", "Left", "Top", "Width", "Height", "Angle", "Brush", "SelBrush", "Color", "SelColor", "Pen", "Shape",
    "Strings", "Alignment", "VertAlign", "ClipText", "WordWrap", "TextCells", "Restrictions", "Font", "DiagramFont",
    "MinWidth", "MinHeight", "Shadow", "ShowHint", "ParentShowHint", "Hint", "Gradient", "Bitmap",
    "BitmapTransparent", "Metafile", "Picture", "Transparent", "Cursor", "StringData", "Visible", "Layer",
    "LayerName", "Transparency", "OnUp", "OnDown", "OnClick", "OnPress", "ColorTo", "PressColor", "PressColorTo",
    "Static_", "StartChar", "EndChar", "TextAlign", "VerticalText", "SystemFont", "ToneUp", "ToneDown", "TonePress",
    "ToneClick", "PitchUp", "PitchDown", "PitchClick", "PitchPress", "VolumeUp", "VolumeDown", "VolumeClick",
    "VolumePress", "SoundUp", "SoundDown", "SoundClick", "SoundPress", "Active", "MaxLength"};

// Compares names and positions at once, so a property published, removed or moved in the label
// needs the same change in kLabelTable. The dump test below relies on that table for its order.
TEST(WidgetConventions, LabelPublishesTheTableInOrder) {
  std::vector<std::string> names;
  for (const TPropInfo* p : AllProperties(TDgrLabel::StaticClassInfo())) names.push_back(p->Name);
  EXPECT_EQ(names, kLabelTable);
}

// The rows pnra-tool prints for a new label: their names in the table's
// order (the writer leaves out empty texts and zero positions) and the
// values of the controller's defaults.
std::map<std::string, std::string> DumpRows(const std::string& out, std::vector<std::string>& order) {
  std::map<std::string, std::string> rows;
  std::istringstream in(out);
  int depth = 0;
  for (std::string line; std::getline(in, line);) {
    // Lines at the left margin, the object's header and its closing end, carry no rows and are
    // skipped.
    if (line.rfind("  ", 0) != 0) continue;
    const std::string body = line.substr(line.find_first_not_of(' '));
    const size_t eq = body.find(" = ");
    if (depth == 0 && eq != std::string::npos) {
      const std::string name = body.substr(0, eq);
      rows[name] = body.substr(eq + 3);
      const std::string top = name.substr(0, name.find('.'));
      // "Font.Name" and "Font.Size" in a row add "Font" once. Only the last name is compared, so a
      // group that turns up again later is added a second time and fails the caller's order check.
      if (order.empty() || order.back() != top) order.push_back(top);
    } else if (depth > 0 && eq != std::string::npos) {
      // The prefix is fixed, so rows of any collection would be filed under TextCells, and a
      // second item would overwrite the first. That suffices for a new label with its one text.
      rows["TextCells." + body.substr(0, eq)] = body.substr(eq + 3);
    }
    // Tested after the row was stored, so the opening line "TextCells = <" still counts as a
    // top-level row and enters the order. An empty collection written as "<>" ends in '>' and
    // leaves the depth at 0.
    if (body.find(" = <") != std::string::npos && body.back() != '>') depth = 1;
    if (depth > 0 && body.size() >= 4 && body.compare(body.size() - 4, 4, "end>") == 0) depth = 0;
  }
  return rows;
}

// Creates the label in the tool's own process, once per kind of controller, and checks the printed
// rows first for order and then for their values.
TEST(WidgetConventions, PnraToolDumpsANewLabelInDeclaredOrder) {
  for (const bool ft8xx : {false, true}) {
    std::vector<std::string> args = {QB_PNRA_TOOL, "new", "TDgrLabel"};
    if (ft8xx) args.push_back("--ft8xx");
    args.push_back("--dump");
    const qb::test::TToolRun run = qb::test::RunTool(args);
    ASSERT_EQ(run.Code, 0) << run.Output;
    std::vector<std::string> order;
    const auto rows = DumpRows(run.Output, order);
    // Each printed row in the table's order.
    size_t at = 0;
    for (const auto& name : order) {
      // The search starts behind the previous match, so gaps for rows that are not written are
      // accepted, but a repeated or misplaced name is not found. After "Tag" at index 0, for
      // instance, it goes on from index 1.
      const auto it = std::find(kLabelTable.begin() + at, kLabelTable.end(), name);
      ASSERT_NE(it, kLabelTable.end()) << name << " out of order";
      at = size_t(it - kLabelTable.begin()) + 1;
    }
    // MaxLength is the last name of the table, so finding it at the end shows that the dump was
    // not cut short.
    EXPECT_EQ(order.back(), "MaxLength");
    EXPECT_EQ(rows.at("Tag"), "255");
    EXPECT_EQ(rows.at("TextAlign"), "_taNoAlignmentObject");
    EXPECT_EQ(rows.at("TextCells.Text"), "'Text'");
    // The text cell's font and the label's own font have separate sizes: on FT8xx the cell gets 10
    // while the label's Font stays at 8.
    EXPECT_EQ(rows.at("TextCells.Font.Size"), ft8xx ? "10" : "8");
    EXPECT_EQ(rows.at("Font.Size"), "8");
    EXPECT_EQ(rows.at("StartChar"), ft8xx ? "0" : "32");
    EXPECT_EQ(rows.at("SystemFont"), ft8xx ? "True" : "False");
    EXPECT_EQ(rows.at("PressColor"), "14869218");  // $E2E2E2
    if (ft8xx) {
      EXPECT_EQ(rows.at("TextCells.Font.Name"), "'Roboto'");
      EXPECT_EQ(rows.at("Font.Name"), "'Roboto'");
      EXPECT_EQ(rows.at("ToneClick"), "'XYLOPHONE'");
      EXPECT_EQ(rows.at("PitchPress"), "'A5'");
      EXPECT_EQ(rows.at("VolumeUp"), "100");
      EXPECT_EQ(rows.at("SoundPress"), "'None'");
    } else {
      // The absence is checked with count, because at would throw for a row that is not there. A
      // volume of 0 is written nevertheless, as the next line shows.
      EXPECT_EQ(rows.count("ToneUp"), 0u);  // empty texts are not written
      EXPECT_EQ(rows.at("VolumeUp"), "0");
    }
  }
}

}  // namespace
}  // namespace test_widget_conventions
}  // namespace qb::widgets
