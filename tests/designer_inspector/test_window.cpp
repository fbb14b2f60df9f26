// The inspector window filled from selections and screens, and its event
// and screen rows, driven offscreen.
#include <bitset>

#include "designer/diagram/capabilities.h"
#include "tests/designer_inspector/inspector_test_util.h"

namespace qb::workspace::test {
namespace test_window {
namespace {

using qb::designer::TObjectPropertySet;

std::string ComboText(QComboBox* c) { return c->currentText().toStdString(); }

std::vector<std::string> Shown(const TInspectorItem* row) {
  std::vector<std::string> out;
  for (const auto& c : row->Choices()) out.push_back(TInspectorItem::ShownPart(c));
  return out;
}

TEST(InspectorWindow, SelectionNameAndRowsOfTheSelection) {
  TInspectorWorkspace w;
  auto& b1 = w.Add(0, "TDgrButton", "Button1");
  auto& b2 = w.Add(0, "TDgrButton", "Button2");
  auto& b3 = w.Add(0, "TDgrLabel", "Label1");
  w.spy->SendCommand(std::make_unique<TCommand>("get inspector components combo list", nullptr,
                                                new TTextLines({"Button1", "Button2", "Label1"}), std::string(), 0,
                                                true));
  struct TCase {
    std::vector<TCustomDiagramBlock*> Blocks;
    std::string Shown;
  } cases[] = {{{&b1, &b2, &b3}, "3 objects selected"}, {{}, ""}, {{&b2}, "Button2"}};
  for (const auto& c : cases) {
    w.D().ClearSelection();
    for (auto* b : c.Blocks) w.D().Select(b);
    auto payload = BuildSelectionPayload(w.D(), false, false);
    w.spy->SendCommand(std::make_unique<TCommand>("selection has changed on screen", nullptr, payload.release(),
                                                  std::string(), 0, true));
    EXPECT_EQ(ComboText(w.window->ComponentsCB), c.Shown);
  }
  // One button: its name, position and caption as rows with the button's
  // values; its Left row is a number 0 to 1000.
  auto* left = w.Obj("Left");
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->Text(), "0");
  EXPECT_EQ(left->Min(), 0);
  EXPECT_EQ(left->Max(), 1000);
  EXPECT_EQ(w.Obj("Name")->Text(), "Button2");
  // Not FT8xx: no sound, opacity, tag or font type rows, and a style row.
  for (const char* caption : {"Opacity", "Tag", "Sound"}) EXPECT_EQ(w.Obj(caption), nullptr) << caption;
  EXPECT_EQ(TInspectorWorkspace::Find(w.window->EventsInspector, "Sound"), nullptr);
  EXPECT_EQ(w.Obj("Type", "Font"), nullptr);
  EXPECT_NE(w.Obj("Style", "Font"), nullptr);
  // The button's events are shown on the "Events" page.
  EXPECT_TRUE(w.window->componentsPager->isTabVisible(1));
  EXPECT_NE(TInspectorWorkspace::Find(w.window->EventsInspector, "Action", "OnClick"), nullptr);
}

TEST(InspectorWindow, TextAlignRowsFollowTheKindOfWidget) {
  TInspectorWorkspace w;
  // A check box's alignment: one "TextAlign" row under "Text Align" with
  // only left and right.
  w.SendLines({"_opTextAlignCheckRadio=_taRight"});
  auto* align = w.Obj("TextAlign", "Text Align");
  ASSERT_NE(align, nullptr);
  EXPECT_EQ(Shown(align), (std::vector<std::string>{"taLeft", "taRight"}));
  EXPECT_EQ(align->Text(), "taRight");
  EXPECT_EQ(w.window->ObjInspector->Root()->ChildByCaption("Text Align")->ChildCount(), 1u);

  // Vertical text on hides "TextAlign", off hides "TextAlignVertical".
  for (const bool on : {true, false}) {
    w.SendLines({"_opTextAlign=_taLeft", "_opTextAlignVertical=_tavTop",
                 std::string("_opVerticalText=") + (on ? "True" : "False")});
    auto* h = w.Obj("TextAlign", "Text Align");
    auto* v = w.Obj("TextAlignVertical", "Text Align");
    ASSERT_TRUE(h && v);
    EXPECT_EQ(h->Hidden(), on);
    EXPECT_EQ(v->Hidden(), !on);
    EXPECT_EQ(w.window->ObjInspector->isRowHidden(h->IndexInParent(), w.window->ObjInspector->CaptionIndex(h->ParentItem())), on);
  }
  // Only the events root: the "Events" page is hidden, "Properties" shown.
  w.SendLines({"_opLeft=1"});
  EXPECT_FALSE(w.window->componentsPager->isTabVisible(1));
  EXPECT_EQ(w.window->componentsPager->currentIndex(), 0);
  // An unknown name adds no row.
  w.SendLines({"_opNoSuchThing=1", "_opTop=-3"});
  EXPECT_EQ(w.window->ObjInspector->Root()->ChildCount(), 1u);
  // A value starting with "-" makes the row signed.
  EXPECT_TRUE(w.Obj("Top")->Signed);
}

TEST(InspectorWindow, Ft8xxNumberSignedAndUnsigned) {
  TInspectorWorkspace w("FT810");
  auto& number = w.Add(0, "TDgrEveNumber", "Number1");
  query<IOvNumberProperty>(&number)->SetSigned(true);
  query<IOvValueProperty>(&number)->SetValue(-5);
  w.Select({&number});
  auto* value = w.Obj("Value");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->Text(), "-5");
  EXPECT_TRUE(value->Signed);
  EXPECT_EQ(value->Min(), -2147483648LL);
  // The user unticks Signed: the value becomes 0, ticking again keeps 0.
  auto* isSigned = w.Obj("Signed");
  ASSERT_NE(isSigned, nullptr);
  TInspectorWorkspace::Toggle(w.window->ObjInspector, isSigned);
  EXPECT_FALSE(query<IOvNumberProperty>(&number)->GetSigned());
  EXPECT_EQ(value->Text(), "0");
  EXPECT_FALSE(value->Signed);
  EXPECT_EQ(value->Max(), 4294967295.0);
  TInspectorWorkspace::Toggle(w.window->ObjInspector, isSigned);
  EXPECT_TRUE(query<IOvNumberProperty>(&number)->GetSigned());
  EXPECT_EQ(value->Text(), "0");
  // FT8xx rows a plain project does not have.
  EXPECT_NE(w.Obj("Type", "Font"), nullptr);
  EXPECT_NE(w.Obj("Opacity"), nullptr);
  EXPECT_NE(w.Obj("Tag"), nullptr);
}

// The property set bytes of the dial (least significant byte first) name
// its rows.
TObjectPropertySet FromBytes(std::initializer_list<unsigned> bytes) {
  TObjectPropertySet set;
  size_t bit = 0;
  for (unsigned b : bytes)
    for (int i = 0; i < 8; ++i, ++bit)
      if (bit < set.size() && (b >> i & 1)) set.set(bit);
  return set;
}

// The caption (and group) a row of each id carries.
std::pair<std::string, std::string> RowOf(qb::designer::TObjectProperty id) {
  using namespace qb::designer;
  switch (id) {
    case _opFontColor: return {"Color", "Font"};
    case _opFontName: return {"Name", "Font"};
    case _opFontSize: return {"Size", "Font"};
    case _opFontType: return {"Type", "Font"};
    case _opFontStyle: return {"Style", "Font"};
    case _opFontStartChar: return {"StartChar", "Font"};
    case _opFontEndChar: return {"EndChar", "Font"};
    case _opPenWidth: return {"Width", "Pen"};
    case _opPenColor: return {"Color", "Pen"};
    case _opGradientEnabled: return {"Enabled", "Gradient"};
    case _opGradientStartColor: return {"StartColor", "Gradient"};
    case _opGradientEndColor: return {"EndColor", "Gradient"};
    case _opNumberValue: return {"Value", ""};
    case _opTextAlignCheckRadio: return {"TextAlign", "Text Align"};
    case _opTextAlign: case _opTextAlignVertical: case _opVerticalText:
      return {std::string(EnumName(id).substr(3)), "Text Align"};
    default: return {std::string(EnumName(id).substr(3)), ""};
  }
}

bool IsEventOrSound(unsigned id) {
  using namespace qb::designer;
  return (id >= _opOnUp && id <= _opOnPress) || (id >= _opSoundUp && id <= _opTonePress);
}

TEST(InspectorWindow, RowsOfFt8xxWidgetsFollowTheirPropertySets) {
  TInspectorWorkspace w("FT810", "800x480");
  // The dial's set as the widget family documents it.
  const auto dialSet = FromBytes({0x0F, 0x10, 0x00, 0x80, 0x07, 0x10, 0xC4, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xFC,
                                  0xFF, 0x03});
  for (const char* cls : {"TDgrEveDial", "TDgrEveGauge", "TDgrEveSlider", "TDgrEveScrollBar", "TDgrEveToggle",
                          "TDgrEveGradient"}) {
    SCOPED_TRACE(cls);
    auto& widget = w.Add(0, cls, std::string(cls).substr(4) + "1");
    const auto set = query<IOvPropertySet>(&widget)->GetPropertySet();
    if (std::string(cls) == "TDgrEveDial") {
      EXPECT_EQ(set, dialSet);
    }
    w.Select({&widget});
    // Every id of the set gives its row, and no other row exists.
    size_t expected = 0;
    for (unsigned id = 0; id < set.size(); ++id) {
      if (!set.test(id) || IsEventOrSound(id)) continue;
      const auto op = qb::designer::TObjectProperty(id);
      if (op == qb::designer::_opFont || op == qb::designer::_opPictureName || op == qb::designer::_opOrientation ||
          op == qb::designer::_opRight || op == qb::designer::_opBottom || op == qb::designer::_opOnTagChange)
        continue;
      // A built-in font has no style row.
      if (op == qb::designer::_opFontStyle && w.Obj("Type", "Font") && w.Obj("Type", "Font")->Text() == "SystemFont")
        continue;
      const auto [caption, group] = RowOf(op);
      EXPECT_NE(w.Obj(caption, group), nullptr) << qb::designer::EnumName(op);
      ++expected;
    }
    size_t rows = 0;
    for (TInspectorItem* it : w.window->ObjInspector->AllItems())
      if (it->RowKind() != TRowKind::Group) ++rows;
    EXPECT_EQ(rows, expected);
    // Ranges: Width 1 to the board's display width, Range 1 to 65535.
    if (auto* width = w.Obj("Width")) {
      EXPECT_EQ(width->Min(), 1);
      EXPECT_EQ(width->Max(), 800);
    }
    if (auto* height = w.Obj("Height")) {
      EXPECT_EQ(height->Max(), 480);
    }
    if (auto* range = w.Obj("Range")) {
      EXPECT_EQ(range->Min(), 1);
      EXPECT_EQ(range->Max(), 65535);
    }
  }
}

TEST(InspectorEvents, SoundRowsFollowSoundAndTone) {
  TInspectorWorkspace w("FT810");
  auto& button = w.Add(0, "TDgrEveButton", "EveButton1");
  query<IOvEventsProperty>(&button)->SetSoundUp("Play");
  query<IOvEventsProperty>(&button)->SetToneUp("HARP");
  // The pitch of every event: the one read last is remembered.
  query<IOvEventsProperty>(&button)->SetPitchUp("C4");
  query<IOvEventsProperty>(&button)->SetPitchDown("C4");
  query<IOvEventsProperty>(&button)->SetPitchClick("C4");
  query<IOvEventsProperty>(&button)->SetPitchPress("C4");
  w.Select({&button});
  TInspectorGrid* g = w.window->EventsInspector;
  auto* sound = TInspectorWorkspace::Find(g, "Sound", "OnUp");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->Text(), "Play");
  auto* tone = sound->ChildByCaption("Tone");
  ASSERT_NE(tone, nullptr);
  EXPECT_EQ(tone->Text(), "HARP");
  EXPECT_EQ(sound->ChildByCaption("Pitch")->Text(), "C4");
  EXPECT_EQ(tone->Choices().size(), 44u);
  EXPECT_EQ(PitchList().size(), 88u);
  EXPECT_EQ(PitchList().front(), "A0");
  EXPECT_EQ(PitchList().back(), "C8");
  EXPECT_EQ(PitchList()[3], "C1");

  // DTMF_5 removes the pitch; HARP brings it back with the remembered pitch.
  TInspectorWorkspace::Pick(g, tone, "DTMF_5");
  EXPECT_EQ(sound->ChildByCaption("Pitch"), nullptr);
  EXPECT_EQ(query<IOvEventsProperty>(&button)->GetToneUp(), "DTMF_5");
  TInspectorWorkspace::Pick(g, sound->ChildByCaption("Tone"), "HARP");
  ASSERT_NE(sound->ChildByCaption("Pitch"), nullptr);
  EXPECT_EQ(sound->ChildByCaption("Pitch")->Text(), "C4");
  // "Stop" and "None" remove Tone, Volume and Pitch.
  for (const char* choice : {"Stop", "Play", "None"}) {
    TInspectorWorkspace::Pick(g, sound, choice);
    EXPECT_EQ(sound->ChildCount(), std::string(choice) == "Play" ? 3u : 0u) << choice;
  }
  EXPECT_EQ(query<IOvEventsProperty>(&button)->GetSoundUp(), "None");
}

TEST(InspectorEvents, DoubleClickOnAnEmptyActionRow) {
  TInspectorWorkspace w;
  auto& button = w.Add(0, "TDgrButton", "Button1");
  w.Select({&button});
  TInspectorGrid* g = w.window->EventsInspector;
  w.window->componentsPager->setCurrentIndex(1);
  auto* action = TInspectorWorkspace::Find(g, "Action", "OnClick");
  ASSERT_NE(action, nullptr);
  // A double click in the row's editor.
  auto dblClick = [](TInspectorGrid* grid, TInspectorItem* row) {
    auto* combo = qobject_cast<QComboBox*>(TInspectorWorkspace::Open(grid, row));
    ASSERT_TRUE(combo && combo->lineEdit());
    QTest::mouseDClick(combo->lineEdit(), Qt::LeftButton);
    TInspectorWorkspace::Settle();
  };
  dblClick(g, action);
  // "NewEvent!" goes through and is named after the widget.
  EXPECT_EQ(query<IOvEventsProperty>(&button)->GetOnClick(), "Button1OnClick");
  EXPECT_EQ(action->Text(), "Button1OnClick");
  // On a filled row the double click sends the row again.
  const size_t sent = w.spy->CountOf("inspector changed");
  dblClick(g, action);
  EXPECT_EQ(w.spy->CountOf("inspector changed"), sent + 1);

  // The screen's empty action: "NewScreenEvent!", named after the screen.
  w.window->screenPager->setTabVisible(1, true);
  w.window->screenPager->setCurrentIndex(1);
  TInspectorGrid* s = w.window->ScrEventsInspector;
  auto* screenAction = TInspectorWorkspace::Find(s, "Action", "OnDown");
  ASSERT_NE(screenAction, nullptr);
  dblClick(s, screenAction);
  EXPECT_EQ(screenAction->Text(), "Screen1OnDown");
  EXPECT_EQ(w.D().OnDown, "Screen1OnDown");
}

TEST(InspectorScreen, RowsOfTheScreen) {
  struct TCase {
    const char* Controller;
    bool Orientation, Ft;
  } cases[] = {{"ILI9341_16bit", true, false}, {"FT800", false, true}, {"FT801", false, true}, {"FT810", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Controller);
    TInspectorWorkspace w(c.Controller);
    TInspectorGrid* g = w.window->ScreenInspector;
    EXPECT_EQ(TInspectorWorkspace::Find(g, "Orientation") != nullptr, c.Orientation);
    EXPECT_EQ(TInspectorWorkspace::Find(g, "SniffObjectEvents") != nullptr, c.Ft);
    EXPECT_EQ(TInspectorWorkspace::Find(g, "Name")->Text(), "Screen1");
    EXPECT_EQ(TInspectorWorkspace::Find(g, "Style", "Grid")->Text(), "gsLines");
    // The new screen's colour 0x5C5C5C, as colour rows write colours.
    EXPECT_EQ(TInspectorWorkspace::Find(g, "Color")->Text(), "$005C5C5C");
    // Screen events always have their sound rows; the page is shown only
    // for FT8xx.
    EXPECT_NE(TInspectorWorkspace::Find(w.window->ScrEventsInspector, "Sound", "OnTagChange"), nullptr);
    w.spy->SendObject("on form show event", nullptr);
    EXPECT_EQ(w.window->screenPager->isTabVisible(1), c.Ft);
  }
}

TEST(InspectorScreen, ScreenRowsWriteTheScreen) {
  TInspectorWorkspace w;
  TInspectorGrid* g = w.window->ScreenInspector;
  const size_t changed = w.spy->CountOf("inspector changed");
  // Colour: written by the row itself; no "inspector changed".
  TInspectorWorkspace::Type(g, TInspectorWorkspace::Find(g, "Color"), "clRed");
  EXPECT_EQ(w.D().Color, 0x0000FF);
  EXPECT_EQ(w.spy->CountOf("inspector changed"), changed);
  EXPECT_TRUE(w.project.DesignModified);
  // A colour that is none shows the screen's colour again.
  TInspectorWorkspace::Type(g, TInspectorWorkspace::Find(g, "Color"), "reddish");
  EXPECT_EQ(TInspectorWorkspace::Find(g, "Color")->Text(), "clRed");
  EXPECT_EQ(w.D().Color, 0x0000FF);
  // Grid style, size and the orientation (which is also sent).
  TInspectorWorkspace::Pick(g, TInspectorWorkspace::Find(g, "Style", "Grid"), "gsDots");
  EXPECT_EQ(w.D().SnapGrid.Style, gsDots);
  TInspectorWorkspace::Type(g, TInspectorWorkspace::Find(g, "SizeX", "Grid"), "12");
  EXPECT_EQ(w.D().SnapGrid.SizeX, 12);
  TInspectorWorkspace::Pick(g, TInspectorWorkspace::Find(g, "Orientation"), "dpoPortrait");
  EXPECT_EQ(w.D().GetOrientation(), 0);
  EXPECT_EQ(w.spy->CountOf("sccreen orientation changed"), 1u);
  // The name of the screen.
  TInspectorWorkspace::Type(g, TInspectorWorkspace::Find(g, "Name"), "Main Menu");
  EXPECT_EQ(w.Screen(0)->GetName(), "Main_Menu");
}

}  // namespace
}  // namespace test_window
}  // namespace qb::workspace::test

namespace qb::workspace::test {
namespace test_window {
namespace {

TEST(InspectorWindow, CommandsKeepTheRowsInStep) {
  TInspectorWorkspace w;
  auto& button = w.Add(0, "TDgrButton", "Button1");
  w.Select({&button});
  auto send = [&](const char* name) {
    auto payload = BuildSelectionPayload(w.D(), false, false);
    w.spy->SendCommand(std::make_unique<TCommand>(name, nullptr, payload.release(), std::string(), 0, true));
  };
  // Moved and resized with the mouse: the rows follow, showing a stored
  // number as the selection's rows do (and the generated program writes
  // it): rounded.
  query<IOvBoundsProperty>(&button)->SetLeft(33.7);
  send("object moved on screen");
  EXPECT_EQ(w.Obj("Left")->Text(), "34");
  query<IOvBoundsProperty>(&button)->SetWidth(80);
  send("object resized on screen");
  EXPECT_EQ(w.Obj("Width")->Text(), "80");
  // The caption typed on the screen.
  w.spy->SendText("Text cell editor closed", "Hello");
  EXPECT_EQ(w.Obj("Caption")->Text(), "Hello");
  w.spy->SendText("Text cell editor closed", "");
  EXPECT_EQ(w.Obj("Caption")->Text(), "Hello");
  // Cleared.
  w.spy->Send("clear object inspector");
  EXPECT_EQ(w.window->ObjInspector->ItemCount(), 0u);
  w.spy->Send("clear screen inspector");
  EXPECT_EQ(w.window->ScreenInspector->ItemCount(), 0u);
}

TEST(InspectorScreen, ScreenSoundRowsAreTheScreens) {
  TInspectorWorkspace w("FT810");
  w.D().ToneUp = "HARP";
  w.D().PitchUp = "G4";
  w.spy->SendObject("refresh screen in inspector", w.Screen(0));
  TInspectorGrid* e = w.window->ScrEventsInspector;
  auto* sound = TInspectorWorkspace::Find(e, "Sound", "OnUp");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->Text(), "None");
  TInspectorWorkspace::Pick(e, sound, "Play");
  EXPECT_EQ(w.D().SoundUp, "Play");
  ASSERT_NE(sound->ChildByCaption("Tone"), nullptr);
  EXPECT_EQ(sound->ChildByCaption("Tone")->Text(), "HARP");
  EXPECT_EQ(sound->ChildByCaption("Pitch")->Text(), "G4");
  EXPECT_EQ(sound->ChildByCaption("Tone")->PropertyPath, "OvDiagram.ToneUp");
  TInspectorWorkspace::Pick(e, sound->ChildByCaption("Tone"), "CLICK");
  EXPECT_EQ(w.D().ToneUp, "CLICK");
  EXPECT_EQ(sound->ChildByCaption("Pitch"), nullptr);
}

}  // namespace
}  // namespace test_window
}  // namespace qb::workspace::test
