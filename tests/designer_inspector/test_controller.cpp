// The inspector controller's checks and sends, and the edits the display
// makes on the selection, driven through the window's grids.
#include "designer/diagram/capabilities.h"
#include "designer/diagram/diagram_edit.h"
#include "designer/workspace/inspector_commands.h"
#include "designer/generators/code_generator_basic.h"
#include "designer/generators/commands/editor_model.h"
#include "designer/workspace/inspector_edits.h"
#include <QPushButton>

#include "platform/text.h"
#include "tests/designer_inspector/inspector_test_util.h"

namespace qb::workspace::test {
namespace test_controller {
namespace {

std::vector<std::string> NamesAfter(const TSpy& spy, size_t from) {
  std::vector<std::string> out;
  // "after item edit" ends every edit of the object grid.
  for (size_t i = from; i < spy.Seen.size(); ++i)
    if (spy.Seen[i].Name != "after item edit") out.push_back(spy.Seen[i].Name);
  return out;
}

double Left(TCustomDiagramBlock& b) { return query<IOvBoundsProperty>(&b)->GetLeft(); }

TEST(InspectorController, NothingIsSentWhileBuilding) {
  TInspectorWorkspace w;
  auto& button = w.Add(0, "TDgrButton", "Button1");
  w.Select({&button});
  w.project.Modified = false;
  w.project.DesignModified = false;
  const size_t before = w.spy->Seen.size();
  w.window->SetBuilding(true);
  auto* left = w.Obj("Left");
  TInspectorWorkspace::Type(w.window->ObjInspector, left, "40");
  // The screen's rows that send even then.
  TInspectorGrid* s = w.window->ScreenInspector;
  TInspectorWorkspace::Type(s, TInspectorWorkspace::Find(s, "Color"), "clRed");
  TInspectorWorkspace::Toggle(s, TInspectorWorkspace::Find(s, "StartScreen"));
  TInspectorWorkspace::Pick(s, TInspectorWorkspace::Find(s, "Orientation"), "dpoPortrait");
  w.window->SetBuilding(false);
  EXPECT_EQ(NamesAfter(*w.spy, before),
            (std::vector<std::string>{"inspector changed", "sccreen orientation changed"}));
  EXPECT_EQ(Left(button), 0);
  EXPECT_FALSE(w.project.Modified);
  EXPECT_FALSE(w.project.DesignModified);
}

TEST(InspectorController, ActionRows) {
  TInspectorWorkspace w;
  auto& button = w.Add(0, "TDgrButton", "Button1");
  query<IOvEventsProperty>(&button)->SetOnUp("Pressed");
  w.display->Model().HandlerNames = {"Pressed", "Other"};
  w.Select({&button});
  TInspectorGrid* g = w.window->EventsInspector;
  auto* up = TInspectorWorkspace::Find(g, "Action", "OnUp");
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->Choices(), (std::vector<std::string>{"Other", "Pressed"}));
  // The name shown when the row was selected sends nothing.
  size_t before = w.spy->Seen.size();
  TInspectorWorkspace::Type(g, up, "Pressed");
  EXPECT_EQ(w.spy->CountOf("inspector changed"), 0u);
  (void)before;
  // "NewEvent!" passes, is sent, and then the handler list is filled.
  auto* click = TInspectorWorkspace::Find(g, "Action", "OnClick");
  before = w.spy->Seen.size();
  TInspectorWorkspace::Type(g, click, "NewEvent!");
  EXPECT_EQ(NamesAfter(*w.spy, before), (std::vector<std::string>{"inspector changed", "fill events handler list"}));
  EXPECT_EQ(query<IOvEventsProperty>(&button)->GetOnClick(), "Button1OnClick");
  EXPECT_TRUE(w.project.Modified);
  // A name that is no identifier is corrected and not sent.
  before = w.spy->Seen.size();
  TInspectorWorkspace::Type(g, TInspectorWorkspace::Find(g, "Action", "OnDown"), "on 2nd");
  EXPECT_EQ(TInspectorWorkspace::Find(g, "Action", "OnDown")->Text(), "on_2nd");
  EXPECT_EQ(w.spy->CountOf("inspector changed"), 1u);
}

TEST(InspectorController, ColourFontAndFormCommands) {
  TInspectorWorkspace w;
  auto& box = w.Add(0, "TDgrBox", "Box1");
  w.Select({&box});
  TInspectorGrid* g = w.window->ObjInspector;
  // "-255" is accepted and shows "255".
  TInspectorWorkspace::Type(g, w.Obj("Color"), "-255");
  EXPECT_EQ(w.Obj("Color")->Text(), "255");
  EXPECT_EQ(query<IOvBrushProperty>(&box)->GetColor(), 255);
  // A text that is no colour goes back to the value the row had.
  const size_t sent = w.spy->CountOf("inspector changed");
  TInspectorWorkspace::Type(g, w.Obj("Color"), "bluish");
  EXPECT_EQ(w.Obj("Color")->Text(), "255");
  EXPECT_EQ(w.spy->CountOf("inspector changed"), sent);

  // "require inspector form" is always answered.
  for (int i = 0; i < 2; ++i) w.spy->SendObject("require inspector form", nullptr);
  const auto shown = w.spy->Named("show inspector form");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Object, static_cast<qb::designer::TObject*>(w.window));
}

TEST(InspectorController, FontRows) {
  TInspectorWorkspace w;
  auto& label = w.Add(0, "TDgrLabel", "Label1");
  w.Select({&label});
  TInspectorGrid* g = w.window->ObjInspector;
  auto* size = w.Obj("Size", "Font");
  ASSERT_NE(size, nullptr);
  const std::string before = size->Text();
  // A font size that is no integer is refused.
  TInspectorWorkspace::Type(g, size, "big");
  EXPECT_EQ(w.Obj("Size", "Font")->Text(), before);
  TInspectorWorkspace::Type(g, w.Obj("Size", "Font"), "14");
  EXPECT_EQ(query<IOvTextProperty>(&label)->GetFontSize(), 14);
  // A font name that is none of the installed ones comes back.
  auto* name = w.Obj("Name", "Font");
  const std::string font = name->Text();
  TInspectorWorkspace::Type(g, name, "No Such Font 123");
  EXPECT_EQ(w.Obj("Name", "Font")->Text(), font);
  EXPECT_EQ(query<IOvTextProperty>(&label)->GetFontName(), font);

  // The style row shows the widget's style: each bit under its own name, as
  // selected and after an edit.
  auto bit = [](TFontStyle s) { return TFontStyles(1) << s; };
  const struct {
    TFontStyles Style;
    const char* Shown;
  } styles[] = {{0, "[]"},
                {bit(fsBold), "[bold]"},
                {bit(fsItalic), "[italic]"},
                {bit(fsUnderline), "[underline]"},
                {bit(fsStrikeOut), "[strikeout]"},
                {bit(fsBold) | bit(fsStrikeOut), "[bold,strikeout]"}};
  for (const auto& c : styles) {
    query<IOvTextProperty>(&label)->SetFontStyle(c.Style);
    w.Select({&label});
    ASSERT_NE(w.Obj("Style", "Font"), nullptr);
    EXPECT_EQ(w.Obj("Style", "Font")->Text(), c.Shown);
  }
  TInspectorWorkspace::Type(g, w.Obj("Style", "Font"), "italic,underline");
  EXPECT_EQ(query<IOvTextProperty>(&label)->GetFontStyle(), bit(fsItalic) | bit(fsUnderline));
  EXPECT_EQ(w.Obj("Style", "Font")->Text(), "[italic,underline]");
}

TEST(InspectorEdits, FontTypeSwitchesTheFont) {
  TInspectorWorkspace w("FT810");
  auto& text = w.Add(0, "TDgrEveText", "EveText1");
  auto* t = query<IOvTextProperty>(&text);
  t->SetSystemFont(true);
  w.Select({&text});
  auto* type = w.Obj("Type", "Font");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->Text(), "SystemFont");
  EXPECT_EQ(w.Obj("Name", "Font")->Choices(), (std::vector<std::string>{"Nouveau IBM", "Roboto", "Helvetica"}));
  TInspectorWorkspace::Pick(w.window->ObjInspector, type, "WindowsFont");
  EXPECT_FALSE(t->GetSystemFont());
  // The name row now offers the installed fonts (fontconfig's, sorted).
  const auto names = w.Obj("Name", "Font")->Choices();
  EXPECT_FALSE(names.empty());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_NE(names, (std::vector<std::string>{"Nouveau IBM", "Roboto", "Helvetica"}));
  EXPECT_EQ(w.Obj("Size", "Font")->Choices().size(), 17u);
}

TEST(InspectorController, EverySentCommandHasAReceiver) {
  // Each command the inspector sends, sent by the user's action, is acted
  // on in the designer. "after item edit" is sent for whoever wants it (no
  // designer part acts on it) and "show inspector form" goes to the
  // designer window; both are checked where they are sent.
  TInspectorWorkspace w;
  auto& b1 = w.Add(0, "TDgrButton", "Button1");
  auto& image = w.Add(0, "TDgrImage", "Image1");
  w.spy->SendCommand(std::make_unique<TCommand>("get inspector components combo list", nullptr,
                                                new TTextLines({"Button1", "Image1"}), std::string(), 0, true));
  // "Component combo changed": picking a name selects that control.
  QComboBox* components = w.window->ComponentsCB;
  components->setFocus();
  components->setCurrentIndex(-1);
  QTest::keyClick(components, Qt::Key_Down);
  QTest::keyClick(components, Qt::Key_Down);
  EXPECT_EQ(w.spy->Named(inspector_commands::kComponentComboChanged).back().Pointer, 1);
  ASSERT_EQ(w.D().SelectedCount(), 1u);
  EXPECT_EQ(w.D().Selecteds(0), &image);
  // "Screen combo changed": picking a screen makes it the active one.
  w.spy->SendObject("add screen", nullptr);
  QTest::keyClick(w.window->ScreensCB, Qt::Key_Up);
  EXPECT_EQ(w.display->DisplayForm().ScreensPager->currentIndex(), 0);
  // "inspector changed" and "inspector edit dbl click event".
  w.Select({&b1});
  TInspectorWorkspace::Type(w.window->ObjInspector, w.Obj("Left"), "25");
  EXPECT_EQ(Left(b1), 25);
  w.window->componentsPager->setCurrentIndex(1);
  TInspectorGrid* g = w.window->EventsInspector;
  auto* action = TInspectorWorkspace::Find(g, "Action", "OnUp");
  g->setCurrentIndex(g->ValueIndex(action));
  w.spy->SendObject(inspector_commands::kInspectorEditDblClick, g);
  EXPECT_EQ(query<IOvEventsProperty>(&b1)->GetOnUp(), "Button1OnUp");
  // "fill events handler list": the display gathers the names in use and
  // the "Action" rows offer them.
  w.spy->Send(inspector_commands::kFillEventsHandlerList);
  EXPECT_EQ(action->Choices(), (std::vector<std::string>{"Button1OnUp"}));
  // "Load Image to Object": the PicturePath row's button asks the display
  // for a picture.
  int asked = 0;
  w.display->DisplayForm().ChoosePicture = [&](const QString&) {
    ++asked;
    return QString();
  };
  w.Select({&image});
  auto* path = w.Obj("PicturePath");
  ASSERT_NE(path, nullptr);
  auto* editor = TInspectorWorkspace::Open(w.window->ObjInspector, path);
  ASSERT_NE(editor, nullptr);
  auto* button = editor->findChild<QPushButton*>("ellipsis");
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(w.spy->CountOf(inspector_commands::kLoadImageToObject), 1u);
}

// ---- edits on the selection -----------------------------------------------------------

TEST(InspectorEdits, RenameToANameInUseGivesAFreshName) {
  TInspectorWorkspace w;
  auto& b1 = w.Add(0, "TDgrButton", "Button1");
  auto& b2 = w.Add(0, "TDgrButton", "Button2");
  w.D().DControlNames = {"Button1", "Button2"};
  w.spy->SendCommand(std::make_unique<TCommand>("get inspector components combo list", nullptr,
                                                new TTextLines(w.D().DControlNames), std::string(), 0, true));
  w.Select({&b2});
  // Button1 is taken: the button gets the first free button name, which
  // the row, the names list and the combo show.
  TInspectorWorkspace::Type(w.window->ObjInspector, w.Obj("Name"), "Button1");
  EXPECT_EQ(b1.Name, "Button1");
  EXPECT_EQ(b2.Name, "Button2");
  EXPECT_EQ(w.Obj("Name")->Text(), "Button2");
  EXPECT_EQ(w.D().DControlNames, (std::vector<std::string>{"Button1", "Button2"}));
  // A free name is taken as it is; one that is no identifier is made one.
  TInspectorWorkspace::Type(w.window->ObjInspector, w.Obj("Name"), "Start");
  EXPECT_EQ(b2.Name, "Start");
  EXPECT_EQ(w.D().DControlNames, (std::vector<std::string>{"Button1", "Start"}));
  EXPECT_EQ(w.window->ComponentsCB->currentText().toStdString(), "Start");
  TInspectorWorkspace::Type(w.window->ObjInspector, w.Obj("Name"), "ok 2");
  EXPECT_EQ(b2.Name, "ok_2");
  EXPECT_EQ(w.Obj("Name")->Text(), "ok_2");
  EXPECT_EQ(w.window->ComponentsCB->currentText().toStdString(), "ok_2");
}

// A stored size beyond every integer (a damaged or hand-edited designer
// file) is shown as it is stored, not as a number it never was.
TEST(InspectorWindow, ANumberBeyondTheIntegersIsShownAsStored) {
  TInspectorWorkspace w;
  auto& button = w.Add(0, "TDgrButton", "Button1");
  button.Width = 1e30;
  button.Height = 99999999;
  w.Select({&button});
  ASSERT_NE(w.Obj("Width"), nullptr);
  EXPECT_EQ(w.Obj("Width")->Text(), "1E30");
  EXPECT_EQ(w.Obj("Height")->Text(), "99999999");
}

TEST(InspectorEdits, NamesAreUniqueOverAllScreens) {
  TInspectorWorkspace w;
  w.spy->SendObject("add screen", nullptr);
  ASSERT_EQ(w.display->Model().ScreenNames(), (std::vector<std::string>{"Screen1", "Screen2"}));
  auto place = [&](int screen) -> TCustomDiagramBlock& {
    auto made = ClassRegistry().Create("TDgrButton");
    return qb::diagram::InsertBlock(w.Diagram(screen),
                                    std::unique_ptr<TCustomDiagramBlock>(dynamic_cast<TCustomDiagramBlock*>(made.release())));
  };
  EXPECT_EQ(place(0).Name, "Button1");
  // The first button of the second screen is not Button1 again.
  TCustomDiagramBlock& second = place(1);
  EXPECT_EQ(second.Name, "Button2");
  // A copy of Button1 pasted on the second screen takes a fresh name too.
  w.Diagram(0).ClearSelection();
  w.Diagram(0).Select(w.Diagram(0).Controls(0));
  const auto pasted = qb::diagram::PasteText(w.Diagram(1), qb::diagram::SelectionToText(w.Diagram(0)));
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted[0]->Name, "Button3");
  // Renamed in the inspector to a name in use on either screen, or a
  // screen's: the first free button name, which is its own.
  w.display->DisplayForm().ScreensPager->setCurrentIndex(1);
  w.Diagram(1).ClearSelection();
  w.Diagram(1).Select(&second);
  auto payload = BuildSelectionPayload(w.Diagram(1), false, false);
  w.spy->SendCommand(std::make_unique<TCommand>("selection has changed on screen", nullptr, payload.release(),
                                                std::string(), 0, true));
  for (const char* taken : {"button1", "Button3", "Screen1"}) {
    TInspectorWorkspace::Type(w.window->ObjInspector, w.Obj("Name"), taken);
    EXPECT_EQ(second.Name, "Button2") << taken;
  }
}

TEST(InspectorEdits, NewEventOnTwoButtonsNamesBothAfterTheFirst) {
  TInspectorWorkspace w;
  auto& b1 = w.Add(0, "TDgrButton", "Button1");
  auto& b2 = w.Add(0, "TDgrButton", "Button2");
  w.Select({&b1, &b2});
  TInspectorWorkspace::Type(w.window->EventsInspector,
                            TInspectorWorkspace::Find(w.window->EventsInspector, "Action", "OnClick"), "NewEvent!");
  EXPECT_EQ(query<IOvEventsProperty>(&b1)->GetOnClick(), "Button1OnClick");
  EXPECT_EQ(query<IOvEventsProperty>(&b2)->GetOnClick(), "Button1OnClick");
}

TEST(InspectorEdits, EnablingOneAnimationSwitchesTheOthersOff) {
  TInspectorWorkspace w("FT810");
  auto& spinner = w.Add(0, "TDgrEveSpinner", "Spinner1");
  auto& sketch = w.Add(0, "TDgrEveSketch", "Sketch1");
  auto& saver = w.Add(0, "TDgrEveScreenSaver", "ScreenSaver1");
  query<IOvEnabledProperty>(&spinner)->SetEnabled(false);
  query<IOvEnabledProperty>(&sketch)->SetEnabled(true);
  query<IOvEnabledProperty>(&saver)->SetEnabled(true);
  w.Select({&spinner});
  auto* enabled = w.Obj("Enabled");
  ASSERT_NE(enabled, nullptr);
  TInspectorWorkspace::Toggle(w.window->ObjInspector, enabled);
  EXPECT_TRUE(query<IOvEnabledProperty>(&spinner)->GetEnabled());
  EXPECT_FALSE(query<IOvEnabledProperty>(&sketch)->GetEnabled());
  EXPECT_FALSE(query<IOvEnabledProperty>(&saver)->GetEnabled());
}

TEST(InspectorEdits, VerticalText) {
  TInspectorWorkspace w;
  auto& button = w.Add(0, "TDgrButton", "Button1");
  w.Select({&button});
  auto* vertical = w.Obj("VerticalText", "Text Align");
  ASSERT_NE(vertical, nullptr);
  ASSERT_FALSE(query<IOvVerticalTextProperty>(&button)->GetVerticalText());
  // The display told of the value the widget already has: nothing changes,
  // no undo step.
  const size_t steps = w.D().UndoStack().Count();
  EXPECT_FALSE(ApplyInspectorEdit(*w.display, *w.Screen(0), *vertical));
  EXPECT_EQ(w.D().UndoStack().Count(), steps);
  // Switched on: centred, the alignment row hidden with "taCenter", the
  // vertical alignment row shown; off again: middle, and back.
  query<IOvTextProperty>(&button)->SetTextAlign(_taLeft);
  TInspectorWorkspace::Toggle(w.window->ObjInspector, vertical);
  EXPECT_TRUE(query<IOvVerticalTextProperty>(&button)->GetVerticalText());
  EXPECT_EQ(query<IOvTextProperty>(&button)->GetTextAlign(), _taCenter);
  EXPECT_TRUE(w.Obj("TextAlign", "Text Align")->Hidden());
  EXPECT_EQ(w.Obj("TextAlign", "Text Align")->Text(), "taCenter");
  EXPECT_FALSE(w.Obj("TextAlignVertical", "Text Align")->Hidden());
  EXPECT_EQ(w.D().UndoStack().Count(), steps + 1);
  query<IOvVerticalTextProperty>(&button)->SetTextAlignVertical(_tavTop);
  TInspectorWorkspace::Toggle(w.window->ObjInspector, vertical);
  EXPECT_EQ(query<IOvVerticalTextProperty>(&button)->GetTextAlignVertical(), _tavMiddle);
  EXPECT_TRUE(w.Obj("TextAlignVertical", "Text Align")->Hidden());
  EXPECT_FALSE(w.Obj("TextAlign", "Text Align")->Hidden());
}

TEST(InspectorEdits, AValueThatDoesNotConvertChangesNoControl) {
  TInspectorWorkspace w;
  auto& b1 = w.Add(0, "TDgrButton", "Button1");
  auto& b2 = w.Add(0, "TDgrButton", "Button2");
  query<IOvBoundsProperty>(&b1)->SetLeft(7);
  query<IOvBoundsProperty>(&b2)->SetLeft(7);
  w.Select({&b1, &b2});
  const size_t steps = w.D().UndoStack().Count();
  TInspectorWorkspace::Type(w.window->ObjInspector, w.Obj("Left"), "12x");
  EXPECT_EQ(Left(b1), 7);
  EXPECT_EQ(Left(b2), 7);
  EXPECT_EQ(w.Obj("Left")->Text(), "7");
  EXPECT_EQ(w.D().UndoStack().Count(), steps);
  ASSERT_FALSE(w.dialogs.Shown().empty());
  EXPECT_EQ(w.dialogs.Shown().back().Kind, "ShowError");
  EXPECT_EQ(w.dialogs.Shown().back().Instruction, "'12x' is not a valid integer value");
}

TEST(InspectorEdits, OneEditOnThreeWidgetsIsOneUndoStep) {
  TInspectorWorkspace w;
  auto& b1 = w.Add(0, "TDgrButton", "Button1");
  auto& b2 = w.Add(0, "TDgrButton", "Button2");
  auto& b3 = w.Add(0, "TDgrButton", "Button3");
  w.D().PushUndoStack("placed");
  w.Select({&b1, &b2, &b3});
  TInspectorWorkspace::Type(w.window->ObjInspector, w.Obj("Top"), "30");
  for (auto* b : {&b1, &b2, &b3}) EXPECT_EQ(query<IOvBoundsProperty>(b)->GetTop(), 30);
  w.spy->Send("undo diagram action");
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(query<IOvBoundsProperty>(w.D().Controls(i))->GetTop(), 0) << i;
  // While the mouse moves the selection, a position edit records no step.
  w.spy->Send("redo diagram action");
  const size_t steps = w.D().UndoStack().Count();
  w.D().SetMoving(true);
  w.Select({w.D().Controls(0)});
  TInspectorWorkspace::Type(w.window->ObjInspector, w.Obj("Left"), "44");
  w.D().SetMoving(false);
  EXPECT_EQ(Left(*w.D().Controls(0)), 44);
  EXPECT_EQ(w.D().UndoStack().Count(), steps);
}

TEST(InspectorEdits, RowsNameTheirIds) {
  using namespace qb::designer;
  TInspectorGrid grid;
  TInspectorItem* root = grid.CreateRoot();
  auto add = [&](TInspectorItem* parent, const char* caption) { return grid.Add(parent, TRowKind::Text, caption); };
  TInspectorItem* font = add(root, "Font");
  TInspectorItem* up = add(root, "OnUp");
  TInspectorItem* sound = add(up, "Sound");
  TInspectorItem* press = add(root, "Press Color");
  struct TCase {
    TInspectorItem* Row;
    TObjectProperty Id;
  } cases[] = {
      {add(root, "Left"), _opLeft},          {add(font, "Size"), _opFontSize},
      {add(add(root, "Pen"), "Color"), _opPenColor}, {add(sound, "Tone"), _opToneUp},
      {sound, _opSoundUp},                   {add(up, "Action"), _opOnUp},
      {add(press, "Enabled"), _opPressColorEnabled}, {add(press, "Color"), _opPressColor},
      {add(add(root, "Gradient"), "Direction"), _opGradientDirection},
      {add(add(root, "Text Align"), "TextAlign"), _opTextAlign},
  };
  for (const auto& c : cases) EXPECT_EQ(RowProperty(*c.Row), c.Id) << c.Row->Caption();
  EXPECT_FALSE(RowProperty(*add(root, "Nothing")).has_value());
}

// Rows of two properties that share a place (a check box's alignment and a
// button's, an FT8xx number's value and a dial's) each edit their widget.
TEST(InspectorEdits, RowsSharingAPlaceEditTheirWidget) {
  {
    TInspectorWorkspace w;
    auto& box = w.Add(0, "TDgrCheckBox", "CheckBox1");
    w.Select({&box});
    auto* align = w.Obj("TextAlign", "Text Align");
    ASSERT_NE(align, nullptr);
    ASSERT_NE(query<IOvTextProperty>(&box)->GetTextAlign(), _taRight);
    TInspectorWorkspace::Pick(w.window->ObjInspector, align, "taRight");
    EXPECT_EQ(query<IOvTextProperty>(&box)->GetTextAlign(), _taRight);
  }
  {
    TInspectorWorkspace w("FT810");
    auto& number = w.Add(0, "TDgrEveNumber", "Number1");
    w.Select({&number});
    ASSERT_NE(w.Obj("Value"), nullptr);
    TInspectorWorkspace::Type(w.window->ObjInspector, w.Obj("Value"), "1234");
    EXPECT_EQ(query<IOvValueProperty>(&number)->GetValue(), 1234);
  }
}


// ---- handlers attached from the inspector ---------------------------------------------------

namespace test_handlers {

using qb::generators::TStringList;

class TQuietDialogs : public qb::generators::IGeneratorDialogs {
 public:
  void ShowError(const std::string& i, const std::string& c, const std::string&) override {
    Shown.push_back(i + ": " + c);
  }
  void ShowMessage(const std::string& t) override { Shown.push_back(t); }
  std::vector<std::string> Shown;
};

// The open events page and the editor container as the IDE has them: a
// new events text goes into the page, an "Action" row jumps to its handler
// and writes its stub when the page lacks it, and every change of the page
// is reported through the callback the editor controller installed.
class TEventsPage : public qb::generators::IEditorContainer, public qb::generators::IEditorPages {
 public:
  std::string File;
  TStringList Lines;
  std::function<void(const TStringList&)> Changed;

  size_t PageCount() const override { return 1; }
  std::string PageFileName(size_t) const override { return File; }
  int PageEditorType(size_t) const override { return qb::designer::_etEvents; }
  TStringList PageLines(size_t) const override { return Lines; }
  void SetEventsChangedCallback(std::function<void(const TStringList&)> callback) override {
    Changed = std::move(callback);
  }
  void Update(TCommand& command) override {
    if (command.GetName() == "add missing handler functions") {
      if (auto* text = dynamic_cast<TTextLines*>(command.GetObject())) SetText(text->Lines);
    } else if (command.GetName() == "inspector changed") {
      auto* row = dynamic_cast<TInspectorItem*>(command.GetObject());
      if (row == nullptr || row->Caption() != "Action" || row->Text().empty()) return;
      for (const std::string& name : qb::generators::HandlerRoutineNames(Lines))
        if (qb::platform::SameText(name, row->Text())) return;
      TStringList text = Lines;
      text.insert(text.begin() + qb::generators::FindEndDotLine(text),
                  {"sub procedure " + row->Text() + "()", "", "end sub", ""});
      SetText(text);
    }
  }
  void SetText(const TStringList& text) {
    Lines = text;
    if (Changed) Changed(Lines);
  }
  // How many routines of that name the page implements.
  size_t Count(const std::string& name) const {
    size_t n = 0;
    for (const std::string& line : Lines)
      if (qb::platform::SameText(qb::platform::Trim(line), "sub procedure " + name + "()")) ++n;
    return n;
  }
};

struct THandlerRig : TInspectorWorkspace {
  explicit THandlerRig(const std::string& controller) : TInspectorWorkspace(controller) {
    project.SetFileName(TempPath("Demo.qbpav"));
    qb::designer::AddDesignerProjectFiles(project, false);
    page.File = project.EventsFileName;
    page.Lines = {"module Demo_events_code", "", "implements", "", "sub procedure NextPress()", "", "end sub",
                  "", "end."};
    auto made = std::make_unique<qb::generators::TEditorController>(qb::generators::olBasic, generatorDialogs);
    editor = static_cast<qb::generators::TEditorController*>(qb::designer::ControlCenter().Register(std::move(made)));
    editor->Model().SetEditorPages(&page);
    editor->SetContainerFinder([this] { return &page; });
    editor->BindEditorContainer();
  }
  // The controllers go before the page they point to.
  ~THandlerRig() { qb::designer::ControlCenter().ReleaseAll(); }
  // The handler question as often as it was asked.
  size_t Questions() const {
    size_t n = 0;
    for (const auto& d : dialogs.Shown())
      if (d.Content.startsWith("Handler function [")) ++n;
    return n;
  }
  TQuietDialogs generatorDialogs;
  TEventsPage page;
  qb::generators::TEditorController* editor = nullptr;
};

}  // namespace test_handlers

TEST(InspectorController, AHandlerAttachedInOneStepIsWrittenOnce) {
  using test_handlers::THandlerRig;
  for (const std::string controller : {"ILI9341_8bit", "FT800"}) {
    SCOPED_TRACE(controller);
    THandlerRig w(controller);
    auto& button = w.Add(0, w.FT8xx() ? "TDgrEveButton" : "TDgrButton", "Button1");
    w.Select({&button});
    TInspectorGrid* g = w.window->EventsInspector;
    // The events module's routines are offered, though the design names none.
    ASSERT_NE(TInspectorWorkspace::Find(g, "Action", "OnPress"), nullptr);
    EXPECT_EQ(TInspectorWorkspace::Find(g, "Action", "OnPress")->Choices(), (std::vector<std::string>{"NextPress"}));
    // A name the events module has, and a new one: no question, and each
    // routine once.
    TInspectorWorkspace::Type(g, TInspectorWorkspace::Find(g, "Action", "OnPress"), "NextPress");
    TInspectorWorkspace::Type(g, TInspectorWorkspace::Find(g, "Action", "OnUp"), "ButtonUp");
    EXPECT_EQ(query<IOvEventsProperty>(&button)->GetOnPress(), "NextPress");
    EXPECT_EQ(query<IOvEventsProperty>(&button)->GetOnUp(), "ButtonUp");
    EXPECT_EQ(w.Questions(), 0u);
    EXPECT_EQ(w.page.Count("NextPress"), 1u);
    EXPECT_EQ(w.page.Count("ButtonUp"), 1u);
    w.Select({&button});
    EXPECT_EQ(TInspectorWorkspace::Find(g, "Action", "OnDown")->Choices(),
              (std::vector<std::string>{"ButtonUp", "NextPress"}));
  }
}

TEST(InspectorController, HandlersTheEventsModuleLostAreAskedForOnce) {
  using test_handlers::THandlerRig;
  // The design names three handlers; the events module implements one of
  // them under other letter case.
  struct TCase {
    const char* Name;
    std::vector<int> Answers;
    size_t Questions;
    std::vector<size_t> Written;  // routines of Gone, Lost, NextPress
    bool Referenced;              // the design still names Gone and Lost
  } cases[] = {
      {"No", {qb::ide::idNo, qb::ide::idNo}, 2, {1, 1, 1}, true},
      {"No to All", {10}, 1, {1, 1, 1}, true},
      {"Yes", {qb::ide::idYes, qb::ide::idYes}, 2, {0, 0, 1}, false},
      {"Yes to All", {11}, 1, {0, 0, 1}, false},
  };
  for (const auto& c : cases) {
    for (const std::string controller : {"ILI9341_8bit", "FT800"}) {
      SCOPED_TRACE(std::string(c.Name) + " on " + controller);
      THandlerRig w(controller);
      auto* a = query<IOvEventsProperty>(&w.Add(0, w.FT8xx() ? "TDgrEveButton" : "TDgrButton", "Button1"));
      auto* b = query<IOvEventsProperty>(&w.Add(0, w.FT8xx() ? "TDgrEveButton" : "TDgrButton", "Button2"));
      a->SetOnPress("NEXTPRESS");
      a->SetOnUp("Gone");
      b->SetOnDown("Lost");
      b->SetOnClick("Gone");
      for (int answer : c.Answers) w.dialogs.Answer(answer);
      // The user edits the events module: every change is reported.
      qb::generators::TStringList text = w.page.Lines;
      text.insert(text.begin() + 3, "' a comment");
      w.page.SetText(text);
      EXPECT_EQ(w.Questions(), c.Questions);
      EXPECT_EQ(w.dialogs.PendingAnswers(), 0u);
      EXPECT_EQ((std::vector<size_t>{w.page.Count("Gone"), w.page.Count("Lost"), w.page.Count("NextPress")}),
                c.Written);
      EXPECT_EQ(a->GetOnUp(), c.Referenced ? "Gone" : "");
      EXPECT_EQ(b->GetOnClick(), c.Referenced ? "Gone" : "");
      EXPECT_EQ(b->GetOnDown(), c.Referenced ? "Lost" : "");
      EXPECT_EQ(a->GetOnPress(), "NEXTPRESS");
      // A further edit asks nothing more.
      w.page.SetText(w.page.Lines);
      EXPECT_EQ(w.Questions(), c.Questions);
    }
  }
}

}  // namespace
}  // namespace test_controller
}  // namespace qb::workspace::test
