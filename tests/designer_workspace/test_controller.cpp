// The display controller and its rules: start screen, handler names,
// screen import, the selection payload and screen names.
#include <QImage>

#include "designer/core/pnra_constants.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/group_block.h"
#include "designer/widgets/dgr_image.h"
#include "designer/workspace/display_rules.h"
#include "workspace_test_util.h"

namespace qb::workspace::test {
namespace test_controller {
namespace {

// The display rules are tested in two ways: directly, by calling functions such as
// StartScreenOnEdit, ReconcileHandlerNames and BuildSelectionPayload, and through the controller,
// by sending it commands from a workspace's spy. Results are read from the model, from the
// commands the spy recorded and from the dialogs shown. Answers to the scripted dialogs are queued
// before the command that asks for them. The later tests cover how controls and imported images
// are adapted to FT8xx controllers.
std::vector<bool> Starts(TWorkspace& w) {
  std::vector<bool> out;
  for (TOvScreen* s : w.display->Model().Screens) out.push_back(s->OvDiagram().StartScreen);
  return out;
}

void AddScreens(TWorkspace& w, int n) {
  for (int i = 0; i < n; ++i) w.spy->SendObject("add screen", nullptr);
}

TEST(DisplayController, TheStartScreenRule) {
  {
    TWorkspace w;
    AddScreens(w, 2);
    // The first screen added becomes the start screen, and adding a second doesn't take that away.
    EXPECT_EQ(Starts(w), (std::vector<bool>{true, false}));
    EXPECT_EQ(w.display->Model().ScreenNames(), (std::vector<std::string>{"Screen1", "Screen2"}));
    // The value sent is the page's index counted from 0, so the second screen is 1.
    EXPECT_EQ(w.spy->Named("set active screen").back().Pointer, 1);
  }
  struct TCase {
    int screens, start, switchedOff;
    std::vector<bool> after;
    bool tickAgain;
  } cases[] = {
      {3, 0, 0, {false, false, true}, false},  // the first gives it to the last
      {3, 1, 1, {true, false, false}, false},  // another gives it to the first
      {1, 0, 0, {true}, true},                 // the only screen keeps it
  };
  for (const auto& c : cases) {
    TWorkspace w;
    AddScreens(w, c.screens);
    TScreens screens = w.display->Model().Diagrams();
    // Adding the screens has already marked the first one, so every flag is set anew to get the
    // case's own starting point.
    for (int i = 0; i < c.screens; ++i) screens[size_t(i)]->StartScreen = i == c.start;
    // The call comes while the flag is still set on the screen being edited; false is the value
    // the user chose. With three screens and the second switched off, the first takes over. A true
    // result means the edit was refused, as with a single screen, which has to stay the start
    // screen.
    EXPECT_EQ(StartScreenOnEdit(screens, *screens[size_t(c.switchedOff)], false), c.tickAgain);
    EXPECT_EQ(Starts(w), c.after);
  }
  // Deleting any screen (after a Yes) makes the first remaining the start screen.
  for (int doomed = 0; doomed < 3; ++doomed) {
    TWorkspace w;
    AddScreens(w, 3);
    TScreens screens = w.display->Model().Diagrams();
    for (auto* s : screens) s->StartScreen = false;
    // The flag goes to a screen that survives and is not the first one left: the third, or the
    // second when the third is deleted. Deleting screen 0, for example, leaves 1 and 2 with the
    // flag on 2, and the rule must move it to 1. So the start screen changes even though it was
    // not the one deleted.
    screens[2]->StartScreen = doomed != 2;
    screens[1]->StartScreen = doomed == 2;
    // "delete screen" carries no object; the page that is current in the pager is the one that
    // goes.
    w.display->DisplayForm().ScreensPager->setCurrentIndex(doomed);
    w.dialogs.Answer(qb::ide::idYes);
    w.spy->SendObject("delete screen", nullptr);
    ASSERT_EQ(w.display->Model().Screens.size(), 2u) << doomed;
    EXPECT_EQ(Starts(w), (std::vector<bool>{true, false})) << doomed;
    EXPECT_EQ(w.dialogs.Shown().back().Content.toStdString(),
              "Are you sure you want to delete \"Screen" + std::to_string(doomed + 1) + "\"?");
  }
}

TEST(DisplayController, TheOnlyScreenIsNotDeleted) {
  TWorkspace w;
  AddScreens(w, 1);
  // No answer is queued, because the single dialog expected is the refusal itself and not the
  // question whether to delete.
  w.spy->SendObject("delete screen", nullptr);
  EXPECT_EQ(w.display->Model().Screens.size(), 1u);
  ASSERT_EQ(w.dialogs.Shown().size(), 1u);
  EXPECT_EQ(w.dialogs.Shown()[0].Instruction, "Cannot delete screen");
}

TEST(DisplayController, ReconcilingHandlersKeepsAStaticScreensNames) {
  TWorkspace w;
  AddScreens(w, 1);
  TOvDiagram& screen = w.Diagram(0);
  screen.Static_ = true;
  // Screen and button both name the missing handler, so one pass shows the difference: the static
  // screen keeps the name while the button loses it.
  screen.OnUp = "Gone";
  auto* events = query<IOvEventsProperty>(&w.Add(0, "TDgrButton", "Button1"));
  ASSERT_NE(events, nullptr);
  events->SetOnUp("Gone");
  events->SetOnDown("Kept");
  std::vector<std::string> asked;
  // The list is both input and output: it goes in with the handlers that exist in the code and
  // comes back with the lines to report.
  std::vector<std::string> list = {"Kept"};
  const bool changed = ReconcileHandlerNames(w.display->Model().Diagrams(), list, [&](const std::string& text) {
    asked.push_back(text);
    return THandlerAnswer::Yes;
  });
  EXPECT_TRUE(changed);
  // After a Yes the names that went in are gone from the list, and only the marker for a changed
  // design is left.
  EXPECT_EQ(list, (std::vector<std::string>{"DISPLAY modified"}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0],
            "Handler function [Gone] deleted from code. Do you want to remove reference in design?\n\r"
            "(Note: If No selected empty handler function will be added.)");
  EXPECT_EQ(screen.OnUp, "Gone");
  EXPECT_EQ(events->GetOnUp(), "");
  EXPECT_EQ(events->GetOnDown(), "Kept");

  // Nothing missing: an empty list, no marker lines, no question.
  std::vector<std::string> all = {"Gone", "Kept"};
  // The callback fails the test if it is called at all, since both names are in the list and there
  // is nothing to ask.
  EXPECT_FALSE(ReconcileHandlerNames(w.display->Model().Diagrams(), all, [](const std::string&) -> THandlerAnswer {
    ADD_FAILURE() << "asked";
    return THandlerAnswer::No;
  }));
  EXPECT_TRUE(all.empty());

  // Through the controller: "No to All" asks once and lists every name.
  screen.Static_ = false;
  // With the screen no longer static, four names are now in use: "A" and "B" from here, "Kept"
  // still on the button and "Gone" still on the screen. The list sent is empty, so all four are
  // missing.
  events->SetOnUp("A");
  events->SetOnClick("B");
  auto lines = std::make_unique<TTextLines>(std::vector<std::string>{});
  // One queued answer has to cover all four names, which is why exactly one dialog may appear.
  w.dialogs.Answer(10);
  // The test keeps ownership of the lines and the controller writes its result into the same
  // object, so it must live until the check below.
  w.spy->SendObject("update events file changed", lines.get());
  EXPECT_EQ(w.dialogs.Shown().size(), 1u);
  ASSERT_EQ(w.spy->CountOf("add missing handler functions"), 1u);
  // The names come back in alphabetical order, not in the order in which they were set.
  EXPECT_EQ(lines->Lines, (std::vector<std::string>{"A", "B", "Gone", "Kept"}));
}

TEST(DisplayController, AScreenFileImportsOnlyOntoABoardOfItsSize) {
  const std::string file = TempPath("wide.scr");
  {
    TWorkspace w("480x272");
    AddScreens(w, 1);
    w.Add(0, "TDgrButton", "Button1");
    w.Screen(0)->SaveToFile(file, "480x272");
  }
  {
    // A board with the same two sides turned round, 272 x 480, accepts the 480 x 272 file; the 320
    // x 240 board further down doesn't.
    TWorkspace w("272x480");
    AddScreens(w, 1);
    w.Add(0, "TDgrButton", "Button1");
    EXPECT_TRUE(w.display->ImportScreen(file));
    ASSERT_EQ(w.display->Model().Screens.size(), 2u);
    // Names are made unique over the pages before it.
    EXPECT_EQ(w.display->Model().ScreenNames()[1], "Screen2");
    // The file holds a "Screen1" and a "Button1", and both names are already in use here, so each
    // moves on to the next number.
    EXPECT_EQ(w.Controls(1), (std::vector<std::string>{"Button2"}));
  }
  {
    TWorkspace w("320x240");
    AddScreens(w, 1);
    EXPECT_FALSE(w.display->ImportScreen(file));
    // The refusal must leave no half-imported page behind, so the count is still 1.
    EXPECT_EQ(w.display->Model().Screens.size(), 1u);
    ASSERT_EQ(w.dialogs.Shown().size(), 1u);
    EXPECT_EQ(w.dialogs.Shown()[0].Instruction, "Screen cannot be imported.");
  }
}

// Splits each line at its first "=", so "_opLeft=10" gives the key "_opLeft" and the value "10",
// and a later "=" stays part of the value. A line without "=" becomes its own key and value, and
// of two lines with the same key the last one wins.
std::map<std::string, std::string> Lines(const std::vector<std::string>& payload) {
  std::map<std::string, std::string> m;
  for (const auto& l : payload) m[l.substr(0, l.find('='))] = l.substr(l.find('=') + 1);
  return m;
}

// Every layer of a selection is named once, the last control's last: the
// layers pane marks them all and keeps that one current, also for a
// selection of hundreds of widgets.
TEST(SelectionPayload, EachLayerOfTheSelectionIsNamedOnceTheLastControlsLast) {
  TWorkspace w;
  AddScreens(w, 1);
  TOvDiagram& d = w.Diagram(0);
  // The pattern repeats over 300 boxes. The last has i = 299 and 299 % 5 = 4, which is layer 1, so
  // 1 has to be named last although it also turns up early.
  const int layers[] = {0, 1, 0, 2, 1};
  for (int i = 0; i < 300; ++i) {
    auto& b = w.Add(0, "TDgrBox", "Box" + std::to_string(i + 1));
    b.Layer = layers[i % 5];
    d.Select(&b);
  }
  std::vector<int> named;
  TSelectionSends sends;
  // The callback stands in for the command to the layers pane and notes each layer in the order it
  // is named.
  sends.LayerCellSelected = [&](TatDiagram&, int layer) { named.push_back(layer); };
  BuildSelectionPayload(d, false, false, sends);
  EXPECT_EQ(named, (std::vector<int>{0, 2, 1})) << "the last box is on layer 1";
  named.clear();
  // The second argument says that a paste is running; the layers must not be named then.
  BuildSelectionPayload(d, true, false, sends);
  EXPECT_TRUE(named.empty()) << "nothing while pasting";
}

TEST(SelectionPayload, WhatTheInspectorIsSent) {
  TWorkspace w;
  AddScreens(w, 1);
  TOvDiagram& d = w.Diagram(0);
  auto& button = w.Add(0, "TDgrButton", "Button1");
  auto& label = w.Add(0, "TDgrLabel", "Label1");
  auto& button2 = w.Add(0, "TDgrButton", "Button2");
  // Left and opacity are made to differ between the two buttons, while Top stays equal, for the
  // two-button case below.
  query<IOvBoundsProperty>(&button)->SetLeft(10);
  query<IOvBoundsProperty>(&button2)->SetLeft(20);
  query<IOvOpacityProperty>(&button)->SetOpacity(50);
  query<IOvOpacityProperty>(&button2)->SetOpacity(80);

  // One control: its name, Count 1, the control, LastSelControl.
  d.Select(&button);
  auto one = BuildSelectionPayload(d, false, false);
  EXPECT_EQ(one->Count, 1);
  EXPECT_EQ(one->Control, &button);
  EXPECT_EQ(Lines(*one->Names).at("_opName"), "Button1");
  EXPECT_EQ(Lines(*one->Names).at("_opLeft"), "10");
  // LastSelControl is written by building the payload, not by Select, so the function also changes
  // the diagram.
  EXPECT_EQ(d.LastSelControl, "Button1");

  // A button and a label: only the ids both hold, no name.
  d.Select(&label);
  auto mixed = BuildSelectionPayload(d, false, false);
  const auto buttonSet = query<IOvPropertySet>(&button)->GetPropertySet();
  const auto labelSet = query<IOvPropertySet>(&label)->GetPropertySet();
  // The expected number of lines is worked out from the controls themselves: the ids present in
  // both sets, less the name, which belongs to one control only. It therefore stays right when a
  // widget gains a property.
  auto common = buttonSet & labelSet;
  common.reset(qb::designer::_opName);
  EXPECT_EQ(mixed->Names->size(), common.count());
  EXPECT_EQ(Lines(*mixed->Names).count("_opName"), 0u);
  EXPECT_EQ(mixed->Control, nullptr);
  EXPECT_EQ(mixed->Count, 2);

  // Two buttons: differing Left is empty, differing opacity reads 100.
  d.ClearSelection();
  d.Select(&button);
  d.Select(&button2);
  // Lefts 10 and 20 differ and give an empty value; opacities 50 and 80 give 100, which is neither
  // of them; Top is 0 on both and is sent as it is.
  auto two = Lines(*BuildSelectionPayload(d, false, false)->Names);
  EXPECT_EQ(two.at("_opLeft"), "");
  EXPECT_EQ(two.at("_opOpacity"), "100");
  EXPECT_EQ(two.at("_opTop"), "0");

  // Only group blocks: "nil".
  d.ClearSelection();
  auto group = std::make_unique<TGroupBlock>();
  group->Name = "___dgrGroup___1";
  // The diagram takes the group over, so the reference it returns is used from here on instead of
  // the moved pointer.
  TCustomDiagramBlock& g = d.AddControl(std::move(group));
  d.Select(&g);
  auto groups = BuildSelectionPayload(d, false, false);
  // Each line still carries its property id and only the value is "nil". The group itself is
  // passed on as the payload's control.
  for (const auto& line : *groups->Names) EXPECT_EQ(line.substr(line.find('=') + 1), "nil") << line;
  EXPECT_EQ(groups->Control, &g);

  // Through the controller: the page's selection event sends it, owned.
  d.ClearSelection();
  d.Select(&button);
  // Calls the view's selection handler directly, so the payload now goes out as a command instead
  // of being returned to the test.
  w.Screen(0)->View().Controller()->OnSelectionChanged();
  ASSERT_FALSE(w.spy->Named("selection has changed on screen").empty());
  EXPECT_EQ(w.spy->Named("selection has changed on screen").back().Count, 1);
  EXPECT_EQ(w.spy->Named("selection has changed on screen").back().Control, &button);
  EXPECT_GE(w.spy->CountOf("clear all layers selection"), 1u);
}

TEST(ScreenPages, RenamesAreCheckedAcrossScreensAndWidgets) {
  TWorkspace w;
  AddScreens(w, 2);
  w.Add(1, "TDgrButton", "Button1");
  TOvScreen& first = *w.Screen(0);
  // "screen2" differs from an existing name only in case and is refused too, so names are compared
  // without regard to case. "Button1" is a widget on the other screen.
  for (const char* taken : {"Screen2", "screen2", "Button1"}) {
    const size_t before = w.spy->CountOf("refresh screen in inspector");
    first.SetName(taken);
    EXPECT_EQ(first.GetName(), "Screen1") << taken;
    // Each refusal sends one refresh for this screen, with the old name still in place, instead of
    // failing without a sign.
    ASSERT_EQ(w.spy->CountOf("refresh screen in inspector"), before + 1) << taken;
    // The cast picks the page's TObject part, whose address can differ from that of the page
    // itself when a class has several bases.
    EXPECT_EQ(w.spy->Named("refresh screen in inspector").back().Object, static_cast<qb::designer::TObject*>(&first));
  }
  // Spaces become underscores, and a name starting with a digit gets one in front: "2 nd screen"
  // turns into "_2_nd_screen".
  first.SetName("2 nd screen");
  EXPECT_EQ(first.GetName(), "_2_nd_screen");
  EXPECT_EQ(w.display->DisplayForm().ScreensPager->tabText(0), "_2_nd_screen");
  // An accepted rename also updates the pager's tab and sends the full list of screen names, in
  // page order.
  EXPECT_EQ(w.spy->Named("get inspector screen combo list").back().Lines,
            (std::vector<std::string>{"_2_nd_screen", "Screen2"}));
  EXPECT_EQ(w.spy->Named("set active screen").back().Pointer, 0);
}

// Whether a name is free is a question about the other screens. A page with no display controller
// can't settle it, so the rename is dropped and the default name remains.
TEST(ScreenPages, WithoutADisplayControllerTheNameStays) {
  qb::widgets::RegisterWidgetClasses();
  TOvScreen page;
  page.SetName("Other");
  EXPECT_EQ(page.GetName(), "Screen1");
}

}  // namespace
}  // namespace test_controller
}  // namespace qb::workspace::test

namespace qb::workspace::test {
namespace test_controller {
namespace {

TEST(DisplayRules, PrepareControlFitsAControlToTheDisplayController) {
  TWorkspace w;
  AddScreens(w, 1);
  auto& button = w.Add(0, "TDgrButton", "Button1");
  auto* text = query<IOvTextProperty>(&button);
  auto* events = query<IOvEventsProperty>(&button);
  auto* set = query<IOvPropertySet>(&button);
  auto* brush = query<IOvBrushProperty>(&button);
  auto* vertical = query<IOvVerticalTextProperty>(&button);
  // All five properties are used through their pointers below, so the test has to stop here if one
  // is not there.
  ASSERT_TRUE(text && events && set && brush && vertical);
  // Not FT8xx: a built-in font becomes a Windows font, nothing else changes.
  text->SetSystemFont(true);
  events->SetSoundUp("Beep");
  // The second argument says whether the display controller is an FT8xx.
  PrepareControl(button, false);
  EXPECT_FALSE(text->GetSystemFont());
  EXPECT_EQ(events->GetSoundUp(), "Beep");
  // FT8xx: sounds "None", the sound ids shown, vertical text off, opaque, Tag 255.
  vertical->SetVerticalText(true);
  brush->SetTransparent(true);
  button.Tag = 0;
  PrepareControl(button, true);
  EXPECT_EQ(events->GetSoundUp(), "None");
  EXPECT_EQ(events->GetSoundPress(), "None");
  // The set is read after PrepareControl, which changes the ids themselves: sound and tone ids
  // come in, vertical alignment and transparency go out. Properties the controller can't show are
  // thus both reset and hidden from the set.
  const auto ids = set->GetPropertySet();
  EXPECT_TRUE(ids.test(qb::designer::_opSoundUp) && ids.test(qb::designer::_opTonePress));
  EXPECT_FALSE(ids.test(qb::designer::_opTextAlignVertical));
  EXPECT_FALSE(ids.test(qb::designer::_opTransparent));
  EXPECT_TRUE(ids.test(qb::designer::_opGradient));
  EXPECT_FALSE(vertical->GetVerticalText());
  EXPECT_EQ(vertical->GetTextAlignVertical(), _tavMiddle);
  EXPECT_FALSE(brush->GetTransparent());
  EXPECT_EQ(button.Tag, 255);
}

}  // namespace
}  // namespace test_controller
}  // namespace qb::workspace::test

namespace qb::workspace::test {
namespace test_controller {
namespace {

// FT8xx controllers show no JPEG pictures: an imported image of a JPEG file
// shows the placeholder picture under " no image"; a BMP picture stays.
TEST(DisplayRules, AnImportedJpegImageShowsThePlaceholderOnFT8xx) {
  const std::string file = TempPath("pictures.scr");
  {
    TWorkspace w("480x272");
    AddScreens(w, 1);
    struct {
      const char* name;
      const char* path;
    } images[] = {{"Photo", "/pictures/photo.JPG"}, {"Scan", "scan.jpeg"}, {"Logo", "/pictures/logo.bmp"}};
    // The extensions ".JPG" and ".jpeg" cover both spellings and both cases; the BMP is the one
    // that must come through unchanged.
    for (const auto& i : images) {
      auto& image = static_cast<qb::widgets::TDgrImage&>(w.Add(0, "TDgrImage", i.name));
      image.FPicturePath = i.path;
      image.FPictureName = std::filesystem::path(i.path).filename().string();
      image.Width = 120, image.Height = 80;
      image.FOriginalWidth = 120, image.FOriginalHeight = 80;
      // The restriction is saved with the image so that the import has something to clear; the
      // check below expects 0. The shift is done in 64 bits, the width of the field.
      image.Restrictions = int64_t(1) << crNoResize;
    }
    w.Screen(0)->SaveToFile(file, "480x272");
  }
  // Same board size as the file, so the size check passes and only the controller type makes a
  // difference.
  TWorkspace w("480x272", "FT800");
  AddScreens(w, 1);
  ASSERT_TRUE(w.display->ImportScreen(file));
  // The placeholder's size as Qt's own reader sees it.
  const QImage placeholder(":/qb/widgets/NO_IMAGE");
  // Without this check an unreadable placeholder would have size 0 x 0, and the size checks below
  // would compare against that.
  ASSERT_FALSE(placeholder.isNull());
  struct {
    size_t index;
    bool replaced;
    const char* path;
  } expect[] = {{0, true, "NO_IMAGE.BMP"}, {1, true, "NO_IMAGE.BMP"}, {2, false, "/pictures/logo.bmp"}};
  for (const auto& e : expect) {
    // Page 0 is the empty screen added above, so the imported one is page 1, with its images in
    // the order they were saved.
    auto* image = dynamic_cast<qb::widgets::TDgrImage*>(w.Diagram(1).Controls(e.index));
    ASSERT_NE(image, nullptr);
    SCOPED_TRACE(image->Name);
    EXPECT_EQ(image->FPicturePath, e.path);
    EXPECT_EQ(image->FPictureName, e.replaced ? " no image" : "logo.bmp");
    // A replaced image gives up its 120 x 80 for the placeholder's own size. Width and graphic
    // width are then equal, which is why the scale must be exactly 1.
    EXPECT_EQ(image->Width, e.replaced ? placeholder.width() : 120);
    EXPECT_EQ(image->Height, e.replaced ? placeholder.height() : 80);
    if (e.replaced) {
      EXPECT_EQ(image->GetGraphicWidth(), placeholder.width());
      EXPECT_EQ(image->GetScaleX(), 1.0);
    }
    // Every image is free to resize and turn, with all nine handles.
    EXPECT_EQ(image->Restrictions, 0);
    for (const TBlockHandle& h : image->Handles) EXPECT_TRUE(h.Visible);
    EXPECT_EQ(image->GetBlendColor(), TColor(0x00FFFFFF));
  }
}

}  // namespace
}  // namespace test_controller
}  // namespace qb::workspace::test
