// The generator base: screens and their numbers, the used object types, the
// counts, the line writer, the predicates and the checks of a generation.
#include <gtest/gtest.h>

#include "designer/generators/record_types.h"
#include "designer/widgets/legacy/dgr_button_old.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_generator_base {
namespace {

using namespace qb::designer;

// Checks the generator's shared state and predicates through TScreenFixture, which supplies the
// project, board, screen list and recorded dialogs. A test adds screens and widgets, and where the
// used types matter it calls FillUsedObjectTypes before it reads the sets or the counts, since
// they rest on that pass. The board predicates are static and read the active designer project, so
// a fixture must be alive when they are asked. The last test spoils a valid design and follows the
// fault from the checks to one dialog and an empty list of lines.
TEST(ScreenGeneratorBase, ScreensAreNumberedPerKind) {
  TScreenFixture f;
  TFixtureScreen& a = f.AddScreen("A", true);
  TFixtureScreen& b = f.AddScreen("B", false);
  TFixtureScreen& c = f.AddScreen("C", true);
  // Static and dynamic screens count separately, and static numbers start at 0x8000: A is static
  // 0, C is static 1 and so 0x8001, while B is still dynamic 0 although it stands second in the
  // list.
  EXPECT_EQ(f.Generator.ScreenID(&a), 0x8000);
  EXPECT_EQ(f.Generator.ScreenID(&b), 0);
  EXPECT_EQ(f.Generator.ScreenID(&c), 0x8001);
  EXPECT_EQ(f.Generator.StaticScreenCount(), 2);
  EXPECT_EQ(f.Generator.DynamicScreenCount(), 1);
  EXPECT_TRUE(f.Generator.HasStaticScreens() && f.Generator.HasDynamicScreens());

  // A screen outside the list: the count of listed screens of its kind.
  TFixtureScreen outside;
  outside.Static_ = true;
  // Two static screens are listed, so the answer is 2, without the 0x8000 that the listed static
  // screens carry.
  EXPECT_EQ(f.Generator.ScreenID(&outside), 2);

  TScreenFixture dynamicOnly;
  TFixtureScreen* screens[3];
  for (int i = 0; i < 3; ++i) screens[i] = &dynamicOnly.AddScreen("S" + std::to_string(i));
  // With no static screen in between, the dynamic number equals the position in the list.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dynamicOnly.Generator.ScreenID(screens[i]), i);
  EXPECT_FALSE(dynamicOnly.Generator.HasStaticScreens());
}

TEST(ScreenGeneratorBase, UsedTypesOfStaticAndDynamicScreens) {
  TScreenFixture f;
  TFixtureScreen& one = f.AddScreen("One", true);
  TFixtureScreen& two = f.AddScreen("Two");
  f.AddButton(one, "Button1", true);
  f.AddBlock(one, "Group1");  // type 0
  f.AddWidget(two, "TDgrEveNumber", "Number1", _otEveNumber, _otStaticEveNumber, true);
  f.AddWidget(two, "TDgrLabel", "Label1", _otLabel, _otStaticLabel);
  f.Generator.FillUsedObjectTypes();
  // 0 is the block, 2 the static button, 5 the label and 44 the static number; a static choice
  // turns 43 into 44 here.
  EXPECT_EQ(f.Generator.UsedTypes, (TObjTypeSet{0, 2, 5, 44}));
  // The split follows the screen and not the object: 44 is a static type, yet it lands in the
  // dynamic set because its screen Two is dynamic.
  EXPECT_EQ(f.Generator.UsedTypesStatic, (TObjTypeSet{0, 2}));
  EXPECT_EQ(f.Generator.UsedTypesDynamic, (TObjTypeSet{5, 44}));
  EXPECT_TRUE(f.Generator.HasStaticObjects);
  EXPECT_TRUE(f.Generator.HasDynamicObjects);  // the label, and the block without a static choice

  // Without a screen list nothing changes.
  f.Generator.SetScreens(nullptr);
  f.Generator.FillUsedObjectTypes();
  // The earlier sets are kept, not emptied, when the screen list is null.
  EXPECT_EQ(f.Generator.UsedTypes, (TObjTypeSet{0, 2, 5, 44}));
}

TEST(ScreenGeneratorBase, BlocksWithoutATypeTakeNoDrawingOrder) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  f.AddBlock(s, "Group1");
  f.AddButton(s, "Button1");
  qb::widgets::TDgrButtonOld* old = nullptr;
  {
    auto legacy = std::make_unique<qb::widgets::TDgrButtonOld>();
    // The raw pointer is taken before the move, because the screen receives the object and legacy
    // no longer points to it.
    old = legacy.get();
    s.AddControl(std::move(legacy));
  }
  old->Name = "Old1";
  f.Generator.FillUsedObjectTypes();
  // Type 0 must really be in the set, or the count of 1 below would not show that it is passed
  // over.
  ASSERT_TRUE(f.Generator.UsedTypes.Has(0));
  // The group block and the legacy button both resolve to type 0, so they count as two.
  EXPECT_EQ(f.Generator.CountObjectsOfType(&s, 0), 2);
  EXPECT_EQ(f.Generator.CountObjectsOfType(&s, 1), 1);
  // The drawing loop of the generated DrawScreen counts to this number.
  EXPECT_EQ(f.Generator.CountUsedObjectsOnScreen(&s), 1);
  EXPECT_EQ(f.Generator.CountUsedObjectsOnScreen(nullptr), 0);
}

TEST(ScreenGeneratorBase, IndentingLineWriter) {
  TScreenFixture f;
  TCodeGeneratorAbstract& g = f.Generator;
  g.SetIndentLevel(3);
  // Each level is two spaces, so level 3 gives six.
  EXPECT_EQ(g.IndentText, "      ");
  TStringList lines;
  g.AddLine(&lines, "x");
  g.AddLine(nullptr, "ignored");
  g.Outdent();
  // An empty line still receives the indentation: after Outdent the level is 2, which leaves four
  // spaces and no text.
  g.AddLine(&lines, "");
  EXPECT_EQ(lines, (TStringList{"      x", "    "}));
  g.SetIndentLevel(0);
  // The level may go below zero while the text stays empty, so the next Indent only brings it back
  // to 0 and it takes a second one to reach two spaces.
  g.Outdent();
  EXPECT_EQ(g.IndentLevel, -1);
  EXPECT_EQ(g.IndentText, "");
  g.Indent();
  g.Indent();
  EXPECT_EQ(g.IndentText, "  ");
}

TEST(ScreenGeneratorBase, ProjectNameAndChipWord) {
  TScreenFixture f;
  f.Generator.SetProjectFile("/work/two.dots/My.Project.qbpav");
  EXPECT_EQ(f.Generator.ProjectFile, "/work/two.dots/My.Project.qbpav");
  // Only the last extension is cut, so the dot inside the name survives and the dot in the folder
  // name does no harm.
  EXPECT_EQ(f.Generator.ProjectName, "My.Project");

  // Chips pair up under the lower number, as FT801 under FT800; a controller outside the family
  // leaves the word untouched.
  const std::pair<const char*, const char*> chips[] = {
      {"FT800", "FT800"}, {"FT801", "FT800"}, {"FT810", "FT810"}, {"FT811", "FT810"},
      {"FT812", "FT812"}, {"FT813", "FT812"}, {"ILI9341_8bit", "kept"}};
  for (const auto& [controller, word] : chips) {
    f.Board().Controller = controller;
    // Reset in each round, so that the last row can tell a word left alone from one carried over
    // from the row before.
    f.Generator.FTChipName = "kept";
    f.Generator.SetFTChipName();
    EXPECT_EQ(f.Generator.FTChipName, word) << controller;
  }
}

TEST(ScreenGeneratorBase, StartScreenOrientation) {
  TScreenFixture f;
  // Orientation 0 is portrait, but this screen is not a start screen and so has no say.
  f.AddScreen("Plain", false, false, 0);
  EXPECT_FALSE(f.Generator.StartScreenIsPortrait());  // no start screen
  f.AddScreen("Start", false, true, 0);
  f.AddScreen("Later", false, true, 1);
  EXPECT_TRUE(f.Generator.StartScreenIsPortrait());  // the first start screen decides
  // Screens[1] is "Start"; with its orientation at 1 the answer turns false, though "Plain" still
  // has 0.
  static_cast<TFixtureScreen*>(f.Screens[1])->Orientation = 1;
  EXPECT_FALSE(f.Generator.StartScreenIsPortrait());
}

TEST(ScreenGeneratorBase, ObjectNamesOfATypeSwitchTheScreenFontOff) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  auto& keys = f.AddWidget(s, "TDgrEveKeys", "Keys1", _otEveKeys);
  auto& label = f.AddWidget(s, "TDgrEveText", "Text1", _otEveText);
  auto& more = f.AddWidget(s, "TDgrEveKeys", "Keys2", _otEveKeys);
  auto& block = f.AddBlock(s, "Group1");  // no text cell
  f.Generator.AddressToken = "@";
  TStringList names;
  f.Generator.AddObjectNamesOfType(&s, names, _otEveKeys);
  // Each name comes with the address token in front and a comma behind, the last one too, so a
  // caller that closes a list has to deal with that comma.
  EXPECT_EQ(names, (TStringList{"@Keys1,", "@Keys2,"}));
  EXPECT_FALSE(keys.DiagramFont);
  EXPECT_FALSE(label.DiagramFont);  // of another type, switched off all the same
  EXPECT_FALSE(more.DiagramFont);
  EXPECT_TRUE(block.DiagramFont);
}

TEST(ScreenGeneratorBase, ObjectTypePredicates) {
  for (int t = 0; t <= 47; ++t) {
    // By the type table these are the lines, the progress bars, audio, the spinner and the screen
    // saver; type 0 and the nameless numbers 45 to 47 do count as having a press area.
    const bool noPress = t == 17 || t == 18 || t == 23 || t == 24 || t == 30 || t == 34 || t == 35;
    EXPECT_EQ(TCodeGeneratorAbstract::HasPressArea(t), !noPress) << t;
    // Circles and circle buttons with their static twins are 9 to 12; the clock, gauge and dial
    // are 25 to 27.
    const bool circular = (t >= 9 && t <= 12) || (t >= 25 && t <= 27);
    EXPECT_EQ(TCodeGeneratorAbstract::HasCircularPressArea(t), circular) << t;
  }
  EXPECT_FALSE(TCodeGeneratorAbstract::AnyPressAreaType({17, 23, 35}));
  // One member with a press area is enough, and type 0 is such a member.
  EXPECT_TRUE(TCodeGeneratorAbstract::AnyPressAreaType({17, 0}));

  TScreenFixture f;
  f.Generator.UsedTypes = {5, 36};
  EXPECT_TRUE(f.Generator.UsesEveAnimationTypes());
  EXPECT_FALSE(f.Generator.UsesCaptionObjectTypes());  // labels carry no alignment
  f.Generator.UsedTypes = {43};
  EXPECT_FALSE(f.Generator.UsesEveAnimationTypes());
  EXPECT_TRUE(f.Generator.UsesCaptionObjectTypes());
}

TEST(ScreenGeneratorBase, BoardPredicates) {
  struct Case {
    const char* Name;
    const char* Controller;
    TArhitecture Architecture;
    // The four answers are independent: the quormedia row has no 16-bit bus but uses the 16-bit
    // library, and the SSD1963 row has it the other way round.
    bool Bus16, Library16, DsPic16, Arch32;
  };
  const Case cases[] = {
      {"b", "ILI9341_16bit", _arAVR, true, true, false, false},
      {"b", "ILI9341_8bit", _arAVR, false, false, false, false},
      {"quormedia_for_atmega", "ILI9341_8bit", _arAVR, false, true, false, false},  // by name, any case
      {"b", "SSD1963", _ar8051, true, false, false, false},
      {"b", "ST7789V_16BIT", _arPIC32, true, false, true, true},
      {"b", "HX8347G_16bit", _arDsPIC, true, false, true, false},
      {"b", "ILI9340", _arARM_ST, true, false, false, true},
      {"b", "ILI9342", _arFT90x, true, true, false, false},
  };
  for (const Case& k : cases) {
    // A new fixture for each row makes that row's board the active one, which the static
    // predicates then read.
    TScreenFixture f({k.Name, k.Controller, "Default", "320x240", k.Architecture});
    SCOPED_TRACE(std::string(k.Controller) + " " + k.Name);
    EXPECT_EQ(TCodeGeneratorAbstract::Is16BitControllerType(), k.Bus16);
    EXPECT_EQ(TCodeGeneratorAbstract::Uses16BitTFTLibrary(), k.Library16);
    EXPECT_EQ(TCodeGeneratorAbstract::Is16BitDsPicOrPic32Board(), k.DsPic16);
    EXPECT_EQ(TCodeGeneratorAbstract::Is32BitArchitecture(), k.Arch32);
  }
  // Without an active designer project every answer is false.
  EXPECT_FALSE(TCodeGeneratorAbstract::Is16BitControllerType());
  EXPECT_FALSE(TCodeGeneratorAbstract::Uses16BitTFTLibrary());
}

TEST(ScreenGeneratorBase, InitialiserStateClears) {
  TInitElementBasicInfo info;
  EXPECT_EQ(info.List, nullptr);
  EXPECT_EQ(info.Width, -1);
  TStringList lines;
  info.List = &lines;
  info.OwnerName = "Screen1";
  info.Width = 12;
  info.ListForm = true;
  info.LinePrefix = "  ";
  // The list is a local of this test, so Clear may only drop the pointer and must not delete what
  // it points to; Width goes back to -1, not to 0.
  info.Clear();
  EXPECT_EQ(info.List, nullptr);
  EXPECT_EQ(info.OwnerName, "");
  EXPECT_EQ(info.Width, -1);
  EXPECT_FALSE(info.ListForm);
  EXPECT_EQ(info.LinePrefix, "");
}

// Bad input ends with one dialog naming the fault and no lines.
TEST(ScreenGeneratorBase, BadInputEndsWithADialogAndNoLines) {
  struct Case {
    const char* Name;
    std::function<void(TScreenFixture&)> Spoil;
    const char* Content;
  };
  const Case cases[] = {
      {"unknown widget class",
       [](TScreenFixture& f) { f.AddWidget(*f.Screens[0], "TDgrGadget", "Gadget1", _otButton); },
       "Screen1.Gadget1 is a TDgrGadget, a widget the code generator does not know. No code was generated."},
      {"no screens", [](TScreenFixture& f) { f.Screens.clear(); },
       "The design has no screens. No code was generated."},
      {"size text", [](TScreenFixture& f) { f.Board().Size = "320 by 240"; },
       "SIZE value '320 by 240' is invalid: a display size is two numbers joined by \"x\". No code was generated."},
      {"no project", [](TScreenFixture&) { qb::designer::ActiveDesignerProject = nullptr; },
       "There is no designer project with a board to generate code for."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TScreenFixture f;
    f.AddButton(f.AddScreen("Screen1"), "Button1");
    // The design is valid up to here, so the dialog can only come from the fault this row brings
    // in.
    k.Spoil(f);
    f.Generator.FillUsedObjectTypes();
    const auto lines = RecordTypeLines(f.Context);
    // A refused generation still hands back a list, an empty one, and not a null pointer.
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->empty());
    // The fault is reported once, although two steps have run over the same bad design.
    ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
    EXPECT_EQ(f.Dialogs.Shown[0].Kind, "ShowError");
    EXPECT_EQ(f.Dialogs.Shown[0].Content, k.Content);
  }
  // A legacy twin, a framework block and a block marked 111 are no unknown
  // widgets: they are left out without a word.
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  f.AddButton(s, "Button1");
  f.AddBlock(s, "Group1");
  s.AddControl(std::make_unique<qb::widgets::TDgrButtonOld>());
  // The same class stopped the generation in the first row above; the marker 111 alone makes it
  // pass silently.
  f.AddWidget(s, "TDgrGadget", "Gadget1", _otButton).StateMarker = 111;
  f.Generator.FillUsedObjectTypes();
  // Button1 is still generated, so leaving out the other controls does not empty the result.
  EXPECT_FALSE(RecordTypeLines(f.Context)->empty());
  EXPECT_TRUE(f.Dialogs.Shown.empty());
}

}  // namespace
}  // namespace test_generator_base
}  // namespace qb::generators::test
