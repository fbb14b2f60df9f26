// Rows whose caption stands in more than one group of the inspector (a
// button's "Color" at the top and under "Font", "Pen" and "Press Color";
// "Enabled" under "Gradient" and "Press Color"; a screen's "Action" under
// each event): an edit reaches the property of its own group and leaves
// the others as they were.
#include "designer/diagram/capabilities.h"
#include "designer/workspace/inspector_edits.h"
#include "platform/colors.h"
#include "tests/designer_inspector/inspector_test_util.h"

namespace qb::workspace::test {
namespace test_edit_groups {
namespace {

// The colours of a button that share the caption "Color".
struct TColours {
  TColor Fill, Font, Pen, Press;
  bool operator==(const TColours&) const = default;
};

TColours ColoursOf(TCustomDiagramBlock& button) {
  auto* brush = query<IOvBrushProperty>(&button);
  return {brush->GetColor(), query<IOvTextProperty>(&button)->GetFontColor(),
          query<IOvPenProperty>(&button)->GetPenColor(), brush->GetPressColor()};
}

TEST(InspectorEditGroups, AColourRowEditsTheColourOfItsGroup) {
  struct TCase {
    const char* Group;
    TColor TColours::*Changed;
  } const cases[] = {{"", &TColours::Fill},
                     {"Font", &TColours::Font},
                     {"Pen", &TColours::Pen},
                     {"Press Color", &TColours::Press}};
  for (const TCase& c : cases) {
    TInspectorWorkspace w;
    auto& button = w.Add(0, "TDgrButton", "Button1");
    w.Select({&button});
    const TColours before = ColoursOf(button);
    ASSERT_NE(before.*c.Changed, platform::clRed) << c.Group;
    TInspectorItem* row = w.Obj("Color", c.Group);
    ASSERT_NE(row, nullptr) << c.Group;
    if (!row->Enabled()) TInspectorWorkspace::Toggle(w.window->ObjInspector, w.Obj("Enabled", c.Group));
    TInspectorWorkspace::Type(w.window->ObjInspector, row, "clRed");
    TColours expected = before;
    expected.*c.Changed = platform::clRed;
    EXPECT_EQ(ColoursOf(button), expected) << "\"Color\" under \"" << c.Group << "\"";
  }
}

TEST(InspectorEditGroups, AnEnabledRowSwitchesTheSwitchOfItsGroup) {
  TInspectorWorkspace w;
  auto& button = w.Add(0, "TDgrButton", "Button1");
  w.Select({&button});
  auto* brush = query<IOvBrushProperty>(&button);
  const bool gradient = brush->GetGradient(), press = brush->GetPressColorEnabled();
  ASSERT_NE(w.Obj("Enabled", "Gradient"), nullptr);
  ASSERT_NE(w.Obj("Enabled", "Press Color"), nullptr);
  TInspectorWorkspace::Toggle(w.window->ObjInspector, w.Obj("Enabled", "Press Color"));
  EXPECT_EQ(brush->GetPressColorEnabled(), !press);
  EXPECT_EQ(brush->GetGradient(), gradient);
  TInspectorWorkspace::Toggle(w.window->ObjInspector, w.Obj("Enabled", "Gradient"));
  EXPECT_EQ(brush->GetGradient(), !gradient);
  EXPECT_EQ(brush->GetPressColorEnabled(), !press);
}

// A new handler asked for on one of the screen's events names that event
// after the screen, and only that one.
TEST(InspectorEditGroups, ANewScreenHandlerGoesToItsOwnEvent) {
  TInspectorWorkspace w("FT810");
  TInspectorGrid* events = w.window->ScrEventsInspector;
  TOvDiagram& screen = w.D();
  const std::string name = w.Screen(0)->GetName();
  for (const char* event : {"OnPress", "OnTagChange", "OnUp"}) {
    TInspectorItem* action = TInspectorWorkspace::Find(events, "Action", event);
    ASSERT_NE(action, nullptr) << event;
    events->CommitValue(*action, "NewScreenEvent!");
    TInspectorWorkspace::Settle();
  }
  EXPECT_EQ(screen.OnPress, name + "OnPress");
  EXPECT_EQ(screen.OnTagChange, name + "OnTagChange");
  EXPECT_EQ(screen.OnUp, name + "OnUp");
  EXPECT_EQ(screen.OnDown, "");
}

}  // namespace
}  // namespace test_edit_groups
}  // namespace qb::workspace::test
