// The screen (TOvDiagram): a new screen's settings (its background read
// from rendered pixels), the rulers switch, the application of an older
// screen's attributes with their conversions and errors, the naming rule,
// new layer names, selecting a layer's controls, the stored rows and their
// order, and loading with LastSelControl.
#include <gtest/gtest.h>

#include <QImage>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/diagram_edit.h"
#include "designer/diagram/group_block.h"
#include "designer/diagram/qt/render.h"
#include "designer/widgets/dgr_button.h"
#include "designer/diagram/ov_diagram.h"
#include "designer/widgets/legacy/dgr_button_old.h"
#include "designer/widgets/widget_classes.h"

namespace qb::widgets {
using namespace qb::diagram;
namespace test_screen {
namespace {

using qb::designer::EDesignerError;
using qb::designer::TImportPNRAScreenStruct;

// Hands the block to the diagram through the unique_ptr, so the reference returned is only
// borrowed: it ends when the diagram lets the block go. The name is set before the block joins,
// because the tests need it kept exactly as given.
TCustomDiagramBlock& AddNamed(TatDiagram& d, const std::string& name, double left = 0, double top = 0) {
  auto b = std::make_unique<TCustomDiagramBlock>();
  b->Name = name;
  b->Left = left, b->Top = top, b->Width = 20, b->Height = 10;
  return d.AddControl(std::move(b));
}

TEST(Screen, ANewScreenHasTheScreenDefaults) {
  TOvDiagram screen;
  EXPECT_EQ(screen.Color, 0x5C5C5C);
  // The colour is checked through real drawing as well as through the field. 0x5C is 92 in each of
  // the three channels, and the pixel at (20, 15) is the middle of the 40 x 30 image, away from
  // its edges.
  QImage image(40, 30, QImage::Format_RGB32);
  RenderDiagram(screen, image);
  const QColor background = image.pixelColor(20, 15);
  EXPECT_EQ((std::vector<int>{background.red(), background.green(), background.blue()}), (std::vector<int>{92, 92, 92}));
  EXPECT_EQ(screen.GetOrientation(), 1);
  EXPECT_EQ(screen.SnapGrid.Style, gsLines);
  EXPECT_EQ(screen.Name, "Screen1");
  EXPECT_TRUE(screen.LiveDrag);
  EXPECT_EQ(screen.HandlesStyle, hsVisio);
  EXPECT_TRUE(screen.ShowHint);
  // The three texts are references, so a row must not outlive the screen it is built from; the
  // volume is a copy.
  struct TSound {
    const std::string &sound, &tone, &pitch;
    int volume;
  };
  // The same four defaults are expected in four sets of fields. Running all sets through one loop
  // makes a default missed in a single set fail here.
  for (const TSound s : {TSound{screen.SoundUp, screen.ToneUp, screen.PitchUp, screen.VolumeUp},
                         TSound{screen.SoundDown, screen.ToneDown, screen.PitchDown, screen.VolumeDown},
                         TSound{screen.SoundPress, screen.TonePress, screen.PitchPress, screen.VolumePress},
                         TSound{screen.SoundTagChange, screen.ToneTagChange, screen.PitchTagChange, screen.VolumeTagChange}}) {
    EXPECT_EQ(s.sound, "None");
    EXPECT_EQ(s.tone, "XYLOPHONE");
    EXPECT_EQ(s.pitch, "A5");
    EXPECT_EQ(s.volume, 100);
  }
  EXPECT_TRUE(screen.DControlNames.empty());
  EXPECT_TRUE(screen.PageSettings.PaperName.empty());  // no designer project
  // Its one undo snapshot is the screen as made: nothing to undo.
  EXPECT_EQ(screen.UndoStack().Count(), 1u);
  EXPECT_FALSE(screen.UndoStack().HasNextUndo());
  // With a designer project the paper is named after the board's size.
  qb::designer::TProjectPNRA project;
  // The board is moved into the project, which owns it from then on. It has to be in place before
  // the screen is constructed, since that is when its size is read.
  auto board = std::make_unique<qb::designer::TBoard>();
  board->SetSize("800x480");
  project.SetBoard(std::move(board));
  // ActiveDesignerProject is a global, so it is set just around the constructor and cleared at
  // once: project is a local variable, and a pointer left behind would dangle for the tests that
  // run later. The paper name is checked after the clearing, which shows that the screen took it
  // while being made.
  qb::designer::ActiveDesignerProject = &project;
  TOvDiagram onBoard;
  qb::designer::ActiveDesignerProject = nullptr;
  EXPECT_EQ(onBoard.PageSettings.PaperName, "800x480");
}

TEST(Screen, ShowRulerIsTrueOnlyWithBothRulers) {
  TOvDiagram screen;
  struct TCase {
    bool top, left, show;
  };
  // The whole truth table: one visible ruler is not enough. Both rulers are set again for each
  // row, so no row depends on the one before.
  for (const TCase c : {TCase{false, false, false}, TCase{true, false, false}, TCase{false, true, false},
                        TCase{true, true, true}}) {
    screen.SetTopRuler({c.top, 20});
    screen.SetLeftRuler({c.left, 20});
    EXPECT_EQ(screen.ShowRuler(), c.show) << c.top << c.left;
  }
  // The last row left both rulers visible, so this call has two rulers to hide and the check would
  // notice one left over.
  screen.SetShowRuler(false);
  EXPECT_FALSE(screen.TopRuler().Visible || screen.LeftRuler().Visible);
  EXPECT_EQ(GetPropValue(screen, "ShowRuler").Int, 0);
  // Writing the property by name must reach both rulers just as SetShowRuler does; reading it by
  // name gives the boolean as the integer 0 or 1.
  SetPropValue(screen, "ShowRuler", TValue::OfInt(1));
  EXPECT_TRUE(screen.TopRuler().Visible && screen.LeftRuler().Visible);
}

// An older screen's plain diagram: a landscape page of 480 x 272, colour
// $00112233.
struct TSource {
  // The values differ from a new screen's, so the tests can tell what was copied. The grid step,
  // the zoom and the layer stand for the view settings, and the unequal paper sides make a turn
  // visible.
  TSource() {
    diagram.PageSettings.Orientation = dpoLandscape;
    diagram.PageSettings.PaperWidth = 480;
    diagram.PageSettings.PaperHeight = 272;
    diagram.PageSettings.PaperName = "480x272";
    diagram.Color = 0x112233;
    diagram.SnapGrid.SizeX = 8;
    diagram.AddLayer("Back");
    diagram.SetZoom(150);
  }
  TatDiagram diagram;
};

TEST(Screen, AttributesTurnAndNameTheScreenAndKeepTheSourceColourWithoutAText) {
  struct TCase {
    std::string orientation, color;
    int expectedOrientation;
    double paperWidth, paperHeight;
    TColor expectedColor;
    bool snapshot;  // an undo step recorded
  };
  // Only the text "1" turns the page: orientation becomes 0, 480 x 272 becomes 272 x 480 and an
  // undo step is recorded. "0", "2" and an empty text leave it at 1. For colours, an empty text
  // keeps the source's 0x112233, a name, a $ hexadecimal or a decimal number is converted
  // (16711680 is 0xFF0000), and an unreadable text gives white, 0xFFFFFF. Red is the low byte, so
  // clRed is 0x0000FF.
  const TCase cases[] = {{"1", "", 0, 272, 480, 0x112233, true},     {"0", "clRed", 1, 480, 272, 0x0000FF, false},
                         {"2", "$00FF00", 1, 480, 272, 0x00FF00, false}, {"", "no colour", 1, 480, 272, 0xFFFFFF, false},
                         {"1", "16711680", 0, 272, 480, 0xFF0000, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE("orientation '" + c.orientation + "' colour '" + c.color + "'");
    // Source and screen are made anew for each case, because an undo step or a turned page from
    // one case would spoil the next.
    TSource source;
    TOvDiagram screen;
    TImportPNRAScreenStruct a;
    a.Name = "Main";
    a.Orientation = c.orientation;
    a.Color = c.color;
    // Layer 2 is stored as CurrLayer although the screen ends up with a single layer: the number
    // is not checked against the layer count.
    a.Layer = "2";
    // The four boolean texts cover words and digits, and upper and lower case: "TRUE" and "1" are
    // true, "0" and "false" are false.
    a.StartScreen = "TRUE";
    a.Static = "0";
    a.OnUp = "TouchUp";
    a.SoundUp = "Play";
    a.VolumeDown = "55";
    a.Active = "1";
    a.SniffObjectEvents = "false";
    screen.AssignScreenAttributes(&source.diagram, &a);
    EXPECT_EQ(screen.Name, "Main");
    EXPECT_EQ(screen.GetOrientation(), c.expectedOrientation);
    EXPECT_EQ(screen.PageSettings.PaperWidth, c.paperWidth);
    EXPECT_EQ(screen.PageSettings.PaperHeight, c.paperHeight);
    EXPECT_EQ(screen.PageSettings.PaperName, "480x272");
    EXPECT_EQ(screen.Color, c.expectedColor);
    // The turn alone adds the step. Name, colour and sounds change in all five cases, yet the undo
    // stack grows only where the orientation text is "1".
    EXPECT_EQ(screen.UndoStack().HasNextUndo(), c.snapshot);
    // The view settings come from the source.
    EXPECT_EQ(screen.SnapGrid.SizeX, 8);
    EXPECT_EQ(screen.Zoom(), 150);
    ASSERT_EQ(screen.LayerCount(), 1u);
    EXPECT_EQ(screen.LayerAt(0)->Name, "Back");
    // The texts.
    EXPECT_EQ(screen.CurrLayer, 2);
    EXPECT_TRUE(screen.StartScreen);
    EXPECT_FALSE(screen.Static_);
    EXPECT_EQ(screen.OnUp, "TouchUp");
    EXPECT_EQ(screen.SoundUp, "Play");
    EXPECT_EQ(screen.SoundDown, "");  // set even when empty
    EXPECT_EQ(screen.ToneUp, "");
    EXPECT_EQ(screen.VolumeDown, 55);
    EXPECT_EQ(screen.VolumeUp, 100);  // an empty number stays
    EXPECT_TRUE(screen.Active);
    EXPECT_FALSE(screen.SniffObjectEvents);
  }
  // Either argument missing: nothing happens.
  TOvDiagram screen;
  TImportPNRAScreenStruct a;
  a.Name = "X";
  // Here the name X would show if anything were applied without a source diagram. The second call
  // passes a diagram but no attributes and has to return without reading them.
  screen.AssignScreenAttributes(nullptr, &a);
  TSource source;
  screen.AssignScreenAttributes(&source.diagram, nullptr);
  EXPECT_EQ(screen.Name, "Screen1");
}

TEST(Screen, AnAttributeThatDoesNotConvertNamesItsFieldAndKeepsWhatCameBefore) {
  struct TCase {
    // A pointer to member lets one table spoil a different attribute in each case.
    std::string TImportPNRAScreenStruct::*field;
    std::string text, message;
  };
  using A = TImportPNRAScreenStruct;
  // The message names the screen's property, not the attribute's field: a bad Layer is reported as
  // CurrLayer. "1.5" is refused, not rounded, and "yes" does not count as a boolean.
  const TCase cases[] = {{&A::VolumeUp, "x", "'x' is not a valid integer value for VolumeUp"},
                         {&A::Layer, "1.5", "'1.5' is not a valid integer value for CurrLayer"},
                         {&A::StartScreen, "yes", "'yes' is not a valid boolean value for StartScreen"},
                         {&A::SniffObjectEvents, "maybe", "'maybe' is not a valid boolean value for SniffObjectEvents"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message);
    TSource source;
    TOvDiagram screen;
    A a;
    a.Name = "Second";
    a.OnDown = "Pressed";
    a.Color = "clBlue";
    a.VolumePress = "7";
    // Written after the valid values, so that the bad text is the one that stays in the chosen
    // field.
    a.*c.field = c.text;
    try {
      screen.AssignScreenAttributes(&source.diagram, &a);
      // Without this line a call that throws nothing would pass the try block unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EDesignerError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // The name and the view settings come first and stay.
    EXPECT_EQ(screen.Name, "Second");
    // An error does not roll the screen back. What was assigned before the bad text stays, so a
    // caller that catches the error holds a partly changed screen.
    EXPECT_EQ(screen.SnapGrid.SizeX, 8);
  }
  // The volume error comes after the colour and the event names...
  TSource source;
  // This second part fixes the order of assignment: colour, event names, then volumes with
  // VolumeUp before VolumePress. Changing that order in the code changes what survives an error.
  TOvDiagram screen;
  A a;
  a.Color = "clBlue";
  a.OnDown = "Pressed";
  a.VolumeUp = "x";
  a.VolumePress = "7";
  EXPECT_THROW(screen.AssignScreenAttributes(&source.diagram, &a), EDesignerError);
  EXPECT_EQ(screen.Color, 0xFF0000);
  EXPECT_EQ(screen.OnDown, "Pressed");
  // ...and before the later volumes.
  EXPECT_EQ(screen.VolumePress, 100);
}

TEST(Screen, TheNamingRuleTakesTheFirstFreeNumber) {
  RegisterWidgetClasses();
  TOvDiagram screen;
  AddNamed(screen, "Button1");
  // The small b matters: names are compared without regard to case, so this one blocks Button3.
  AddNamed(screen, "button3");
  TDgrButton button;
  // Button1 is taken and 2 is free, so the gap is filled. Once BUTTON2 is added, 1, 2 and 3 are
  // all in use and the next answer is 4. The button asked about never joins the screen; the call
  // only works out a name.
  EXPECT_EQ(TOvDiagram::UniqueControlName(screen, button), "Button2");
  AddNamed(screen, "BUTTON2");
  EXPECT_EQ(TOvDiagram::UniqueControlName(screen, button), "Button4");
  TDgrButtonOld old;
  EXPECT_EQ(TOvDiagram::UniqueControlName(screen, old), "ButtonOld1");
  TGroupBlock group;
  EXPECT_EQ(TOvDiagram::UniqueControlName(screen, group), "___dgrGroup___1");
  TOvDiagram other;
  // The screen itself is called Screen1 from its construction, yet the number 1 counts as free:
  // the names of the blocks are compared, not the diagram's own.
  EXPECT_EQ(TOvDiagram::UniqueControlName(screen, other), "Screen1");
  TCustomDiagramBlock plain;
  // Here the prefix is the full class name with its T, unlike Button for TDgrButton. A third
  // argument replaces the prefix, and the search for a number works as before.
  EXPECT_EQ(TOvDiagram::UniqueControlName(screen, plain), "TCustomDiagramBlock1");
  EXPECT_EQ(TOvDiagram::UniqueControlName(screen, plain, "Button"), "Button4");
  // The screen names what joins it by the rule: a block placed, a group.
  InsertBlock(screen, std::make_unique<TDgrButton>());
  // Index 3 because three blocks were added by name before it; a new block goes to the end.
  EXPECT_EQ(screen.Controls(3)->Name, "Button4");
  screen.ClearSelection();
  // The selection is cleared first so that the group is made of exactly these two blocks.
  screen.Select(screen.Controls(0));
  screen.Select(screen.Controls(1));
  TGroupBlock* made = GroupSelection(screen);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Name, "___dgrGroup___1");
}

TEST(Screen, LayerNamesAndSelectingALayersControls) {
  TOvDiagram screen;
  screen.AddLayer("Layer0");
  screen.AddLayer("Layer2");
  // Layer1 is free, as the check below shows, but it is not used. Layer names do not fill gaps in
  // the way control names do.
  EXPECT_EQ(TOvDiagram::NewLayerName(screen), "Layer3");
  EXPECT_TRUE(TOvDiagram::LayerNameExists(screen, "LAYER2"));
  EXPECT_FALSE(TOvDiagram::LayerNameExists(screen, "Layer1"));
  TCustomDiagramBlock& a = AddNamed(screen, "A");
  TCustomDiagramBlock& b = AddNamed(screen, "B");
  TCustomDiagramBlock& c = AddNamed(screen, "C");
  b.Layer = 1;
  c.Layer = 1;
  // A is selected beforehand to show that SelectLayerControls replaces the selection instead of
  // adding to it.
  screen.Select(&a);
  TOvDiagram::SelectLayerControls(screen, 1);
  EXPECT_FALSE(screen.IsSelected(&a));
  EXPECT_TRUE(screen.IsSelected(&b));
  EXPECT_TRUE(screen.IsSelected(&c));
  // Blocks placed by the user go to the current layer.
  screen.CurrLayer = 1;
  EXPECT_EQ(InsertBlock(screen, std::make_unique<TCustomDiagramBlock>()).Layer, 1);
  // Deleting a layer takes its blocks; the later layers' blocks move down.
  screen.AddLayer("Layer3");
  TCustomDiagramBlock& d = AddNamed(screen, "D");
  d.Layer = 2;
  // Layer 1 holds B, C and the block just inserted, so five blocks become two. D moves from layer
  // 2 to 1 and still belongs to Layer3, as that layer moved down with it. The references b and c
  // must not be used after this.
  ASSERT_TRUE(DeleteLayer(screen, 1));
  EXPECT_EQ(screen.ControlCount(), 2u);
  EXPECT_EQ(screen.Controls(1)->Name, "D");
  EXPECT_EQ(screen.Controls(1)->Layer, 1);
  EXPECT_EQ(screen.Controls(1)->LayerName, "Layer3");
  EXPECT_EQ(screen.LayerCount(), 2u);
  // An index past the last layer is refused with false.
  EXPECT_FALSE(DeleteLayer(screen, 5));
}

TEST(Screen, SelectedOfKindTwoPassesOverGroups) {
  TOvDiagram screen;
  TCustomDiagramBlock& a = AddNamed(screen, "A");
  TCustomDiagramBlock& b = AddNamed(screen, "B");
  screen.Select(&a);
  screen.Select(&b);
  TGroupBlock* group = GroupSelection(screen);
  ASSERT_NE(group, nullptr);
  TCustomDiagramBlock& c = AddNamed(screen, "C");
  screen.Select(&c);
  // The index counts only the selected blocks that pass the filter. The group is first and C
  // second, so with skNoGroups C becomes number 0 and number 1 does not exist. An index out of
  // range, negative ones included, gives null.
  EXPECT_EQ(screen.GetSelectedOfKind(0, skAll), group);
  EXPECT_EQ(screen.GetSelectedOfKind(0, skNoGroups), &c);
  EXPECT_EQ(screen.GetSelectedOfKind(1, skNoGroups), nullptr);
  EXPECT_EQ(screen.GetSelectedOfKind(-1, skAll), nullptr);
}

TEST(Screen, RowsAreStoredInTheirOrderAndLoadingSelectsLastSelControl) {
  RegisterScreenClass();
  TOvDiagram screen;
  screen.Name = "Main";
  // Just a name at this point, as B does not exist yet. It is looked up among the blocks when a
  // stored screen is loaded.
  screen.LastSelControl = "B";
  screen.DControlNames = {"A", "B"};
  screen.StaticResourceSize = 4096;
  AddNamed(screen, "A", 10, 10);
  AddNamed(screen, "B", 40, 10);
  const TTextObject tree = ComponentToText(screen);
  std::vector<std::string> names;
  for (const auto& row : tree.Rows) names.push_back(row.Name);
  // The order is part of the stored form and is not regular: Press comes before TagChange for the
  // tones but after it for pitches, volumes and sounds. Tidying it would change the text that is
  // written.
  const std::vector<std::string> own = {"LastSelControl", "Color", "Static_", "StartScreen", "CurrLayer", "Active",
                                        "SniffObjectEvents", "ToneUp", "ToneDown", "TonePress", "ToneTagChange",
                                        "PitchUp", "PitchDown", "PitchTagChange", "PitchPress", "VolumeUp",
                                        "VolumeDown", "VolumeTagChange", "VolumePress", "SoundUp", "SoundDown",
                                        "SoundTagChange", "SoundPress", "ShowRuler", "DControlNames",
                                        "StaticResourceSize", "Orientation"};
  // Stops the test if there are too few rows, since stepping back from names.end() would otherwise
  // go before the start of the vector.
  ASSERT_GE(names.size(), own.size());
  // The diagram's rows first (no colour among them), then the screen's.
  EXPECT_EQ(std::vector<std::string>(names.end() - std::ptrdiff_t(own.size()), names.end()), own);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Color"), 1);
  EXPECT_EQ(names.front(), "SnapGrid.Style");
  // These three values are a new screen's defaults and are written all the same, with the colour
  // as a decimal number and lines ending in CR LF.
  const std::string text = screen.SaveToText();
  EXPECT_NE(text.find("Color = 6052956\r\n"), std::string::npos);  // $5C5C5C
  EXPECT_NE(text.find("Orientation = 1\r\n"), std::string::npos);
  EXPECT_NE(text.find("ShowRuler = False\r\n"), std::string::npos);
  TOvDiagram loaded;
  loaded.LoadFromText(text);
  EXPECT_EQ(loaded.Name, "Main");
  EXPECT_EQ(loaded.DControlNames, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(loaded.StaticResourceSize, 4096);
  ASSERT_EQ(loaded.ControlCount(), 2u);
  ASSERT_EQ(loaded.SelectedCount(), 1u);
  EXPECT_EQ(loaded.Selecteds(0)->Name, "B");
  EXPECT_FALSE(loaded.UndoStack().HasNextUndo());
  // Saving what was loaded gives the same text character for character, so neither the loading nor
  // the selection it makes alters a stored value.
  EXPECT_EQ(loaded.SaveToText(), text);
  // A LastSelControl that names no widget selects nothing.
  loaded.LastSelControl = "Gone";
  // B is still selected here, but the text keeps "Gone": saving writes the field as it stands and
  // does not refresh it from the selection.
  const std::string gone = loaded.SaveToText();
  TOvDiagram again;
  again.LoadFromText(gone);
  EXPECT_EQ(again.SelectedCount(), 0u);
}

}  // namespace
}  // namespace test_screen
}  // namespace qb::widgets
