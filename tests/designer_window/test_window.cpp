// The designer window and its controllers offscreen: panes, the registry,
// the main controller's action rules and the parking of the edit shortcuts,
// driven with keys and clicks.
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QMimeData>
#include <QComboBox>
#include <QSlider>
#include <QTest>
#include <QToolBar>

#include "designer/diagram/view/diagram_view.h"
#include "designer/workspace/display_window.h"
#include "platform/ini.h"
#include "window_fixture.h"

namespace qb::workspace::test {
namespace test_window {
namespace {

TEST(DesignerWindow, FormsAreDockedIntoTheirPanesAndViewActionsToggleThem) {
  TDesigner d;
  TfrmPNRAMain& w = d.Window();
  EXPECT_EQ(w.Pane(TfrmPNRAMain::kDisplay)->widget(), &d.display->DisplayForm());
  EXPECT_EQ(w.Pane(TfrmPNRAMain::kTools)->widget(), &d.tools->Window());
  EXPECT_EQ(w.Pane(TfrmPNRAMain::kLayers)->widget(), &d.layers->Window());
  // The inspector's pane shows an empty page until its content comes.
  EXPECT_TRUE(w.Pane(TfrmPNRAMain::kInspector)->widget()->objectName().endsWith("_empty"));
  QWidget inspector;
  w.SetInspectorContent(&inspector);
  EXPECT_EQ(w.Pane(TfrmPNRAMain::kInspector)->widget(), &inspector);
  w.Pane(TfrmPNRAMain::kInspector)->setWidget(nullptr);
  inspector.setParent(nullptr);

  ASSERT_TRUE(w.PaneShown(TfrmPNRAMain::kTools));
  d.Act("actViewTools")->trigger();
  EXPECT_FALSE(w.PaneShown(TfrmPNRAMain::kTools));
  d.Act("actViewTools")->trigger();
  EXPECT_TRUE(w.PaneShown(TfrmPNRAMain::kTools));

  // The compare list: shown beside the display, a second request while it
  // is docked hides it.
  QWidget compare;
  EXPECT_FALSE(w.PaneShown(TfrmPNRAMain::kCompare));
  struct TForm : QWidget, qb::designer::TObject {} form;
  d.spy->SendObject("show compare list", &form);
  EXPECT_TRUE(w.PaneShown(TfrmPNRAMain::kCompare));
  EXPECT_EQ(w.Pane(TfrmPNRAMain::kCompare)->widget(), &form);
  d.spy->SendObject("show compare list", &form);
  EXPECT_FALSE(w.PaneShown(TfrmPNRAMain::kCompare));
  w.Pane(TfrmPNRAMain::kCompare)->setWidget(nullptr);
  form.setParent(nullptr);
}

// The zoom shows the same value wherever it is read: "-" and "+" on the
// screen, the Zoom Out button and a choice in the zoom selector each move
// the screen's zoom by one step or to the choice, and the selector and the
// slider show it.
TEST(DesignerWindow, KeysButtonsAndTheSelectorZoomAndTheSelectorShowsTheZoom) {
  TDesigner d;
  TOvScreen* s = d.AddScreen();
  TfrmPNRAMain& w = d.Window();
  QWidget* port = s->View().viewport();
  port->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(s->OvDiagram().Zoom(), 100);
  EXPECT_EQ(w.DgrZoomSelector->currentText(), "100%");
  const auto shows = [&](int zoom) {
    EXPECT_EQ(s->OvDiagram().Zoom(), zoom);
    EXPECT_EQ(w.DgrZoomSelector->currentText(), QString::number(zoom) + "%");
    EXPECT_EQ(w.ZoomSlider->value(), zoom);
  };
  QTest::keyClick(port, Qt::Key_Minus);
  shows(90);
  QTest::keyClick(port, Qt::Key_Plus);
  QTest::keyClick(port, Qt::Key_Plus);
  shows(110);
  d.Act("actZoomOut")->trigger();
  shows(100);
  // A choice in the selector: the next entry down from 100 % is 150 %.
  w.DgrZoomSelector->setFocus();
  QTest::keyClick(w.DgrZoomSelector, Qt::Key_Down);
  shows(150);
  QTest::keyClick(port, Qt::Key_Minus);
  shows(140);
  // Every toolbar shows all it holds at the designer's first layout.
  for (QToolBar* bar : {w.EditToolBar, w.ToolbarScreen, w.ToolbarZoom}) {
    SCOPED_TRACE(bar->objectName().toStdString());
    for (QAction* a : bar->actions()) {
      QWidget* shown = bar->widgetForAction(a);
      ASSERT_NE(shown, nullptr);
      EXPECT_TRUE(shown->isVisible()) << a->text().toStdString();
    }
  }
}

// The first layout gives the display the room its screen needs: a 480 x 272
// screen is seen whole at 100 %, beside the inspector and the palette, and
// keeps that room when the window grows.
TEST(DesignerWindow, TheFirstLayoutShowsAWholeScreenAtFullSize) {
  TDesigner d;
  TOvScreen* s = d.AddScreen();
  TfrmPNRAMain& w = d.Window();
  QApplication::processEvents();
  const auto seenWhole = [&] {
    const QPointF corner = s->View().DiagramToClient(QPointF(480, 272));
    const QSize port = s->View().viewport()->size();
    return corner.x() <= port.width() && corner.y() <= port.height();
  };
  ASSERT_EQ(s->OvDiagram().Zoom(), 100);
  EXPECT_TRUE(seenWhole()) << s->View().viewport()->width() << " x " << s->View().viewport()->height();
  QDockWidget* inspector = w.Pane(TfrmPNRAMain::kInspector);
  QDockWidget* tools = w.Pane(TfrmPNRAMain::kTools);
  EXPECT_GE(inspector->width(), 200);
  EXPECT_GE(tools->width(), 180);
  // A wider window: the display takes the width that comes.
  const int before = w.Pane(TfrmPNRAMain::kDisplay)->width();
  d.host.resize(1600, 800);
  QApplication::processEvents();
  EXPECT_GE(w.Pane(TfrmPNRAMain::kDisplay)->width(), before + 200);
  EXPECT_TRUE(seenWhole());
}

TEST(DesignerWindow, TheRegistryRegistersEachControllerOnceAndFreesThemAll) {
  TDesigner d;
  auto& centre = qb::designer::ControlCenter();
  const size_t count = centre.RegisteredCount();
  CreateDesignerControllers();
  EXPECT_EQ(centre.RegisteredCount(), count);
  FreeDesignerControllers();
  // The spy stays; tools, display, layers and the main controller are gone.
  EXPECT_EQ(centre.RegisteredCount(), 1u);
  for (auto* ref : DesignerControllers().Refs) EXPECT_EQ(ref, nullptr);
  centre.ReleaseAll();
  FreeDesignerControllers();  // an empty control centre: nothing happens
  EXPECT_EQ(centre.RegisteredCount(), 0u);
}

TEST(DesignerWindow, CopyFollowsTheFocusBetweenEditorAndDisplay) {
  TDesigner d;
  TOvScreen* s = d.AddScreen();
  auto& button = d.Add(*s, "TDgrButton", "Button1", 20, 20);
  s->OvDiagram().Select(&button);
  QApplication::clipboard()->clear();

  // In the source editor the designer's Copy is parked: Ctrl+C copies text.
  d.editor->setFocus();
  d.editor->selectAll();
  d.main->UpdateActions();
  QAction* copy = d.Act("actDgrCopy");
  EXPECT_TRUE(copy->shortcut().isEmpty());
  EXPECT_NE(copy->property("Tag").toLongLong(), 0);
  QTest::keyClick(d.editor, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "dim x as byte");
  EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(TDiagramView::kClipboardFormat));
  EXPECT_EQ(s->OvDiagram().SelectedCount(), 1u);

  // A click into the display gives Copy its shortcut back; Ctrl+C copies
  // the widget.
  TDesigner::ClickAt(*s, QPointF(25, 25));
  ASSERT_TRUE(s->View().viewport()->hasFocus() || s->View().hasFocus());
  d.main->UpdateActions();
  EXPECT_EQ(copy->shortcut(), QKeySequence("Ctrl+C"));
  EXPECT_EQ(copy->property("Tag").toLongLong(), 0);
  EXPECT_TRUE(copy->isEnabled());
  QTest::keyClick(s->View().viewport(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(TDiagramView::kClipboardFormat));
}

TEST(DesignerWindow, DeleteInTheDisplayDeletesWhileTheShortcutIsParked) {
  TDesigner d;
  TOvScreen* s = d.AddScreen();
  auto& button = d.Add(*s, "TDgrButton", "Button1", 20, 20);
  d.editor->setFocus();
  d.main->UpdateActions();
  ASSERT_NE(d.Act("actDeleteSelected")->property("Tag").toLongLong(), 0);
  // The display takes the focus without an action update in between.
  s->View().setFocus();
  s->OvDiagram().Select(&button);
  d.dialogs.Answer(qb::ide::idYes);  // in case the display asks first
  QTest::keyClick(s->View().viewport(), Qt::Key_Delete);
  EXPECT_EQ(s->OvDiagram().ControlCount(), 0u);
}

TEST(DesignerWindow, ActionRulesFollowTheSelection) {
  TDesigner d;
  // A design without screens can be given one; the commands on a screen
  // wait for it.
  EXPECT_TRUE(d.Act("actAddScreen")->isEnabled());
  EXPECT_FALSE(d.Act("actDeleteScreen")->isEnabled());
  TOvScreen* s = d.AddScreen();
  auto& a = d.Add(*s, "TDgrButton", "Button1", 10, 10);
  auto& b = d.Add(*s, "TDgrLabel", "Label1", 100, 10);
  auto& c = d.Add(*s, "TDgrBox", "Box1", 200, 10);
  d.main->UpdateActions();
  EXPECT_TRUE(d.Act("actAddScreen")->isEnabled());
  struct TCase {
    std::vector<TCustomDiagramBlock*> Selected;
    bool Group, Align, Space;
  };
  for (const TCase& k : {TCase{{&a}, false, false, false}, TCase{{&a, &b}, true, true, false},
                         TCase{{&a, &b, &c}, true, true, true}}) {
    s->OvDiagram().ClearSelection();
    for (auto* x : k.Selected) s->OvDiagram().Select(x);
    d.main->UpdateActions();
    EXPECT_EQ(d.Act("actGroupSelecteds")->isEnabled(), k.Group) << k.Selected.size();
    EXPECT_EQ(d.Act("actAlignLeft")->isEnabled(), k.Align) << k.Selected.size();
    EXPECT_EQ(d.Act("actSpaceEquallyHorz")->isEnabled(), k.Space) << k.Selected.size();
  }
  // Executing an action sends its command.
  d.Act("actAlignTop")->trigger();
  EXPECT_EQ(d.spy->CountOf("align diagram controls top"), 1u);
  d.Act("actNextScreen")->trigger();
  EXPECT_EQ(d.spy->CountOf("goto next scrreen"), 1u);
}

TEST(DesignerWindow, ClosingWritesTheLayoutSectionAndLeavesTheOtherSectionsAsTheyWere) {
  const std::string file = TempDir() + "docking.ini";
  const std::string ide = "[ToolbarDock]\r\nState=AAAA\r\n\r\n[Other]\r\nx = 1\r\n; a comment\r\n";
  std::ofstream(file, std::ios::binary) << ide;
  {
    TDesigner d(0, file);
    d.Act("actViewLayers")->trigger();  // the layers pane hidden
    d.Window().close();
  }
  const std::string text = ReadAll(file);
  EXPECT_EQ(text.substr(0, ide.size()), ide) << "the IDE's sections stay byte for byte";
  platform::TIniFile ini(file);
  EXPECT_FALSE(ini.ReadString("PNRADockPanel", "State", "").empty());
  EXPECT_FALSE(ini.ReadBool("PNRADockPanel", "aqLayers.Visible", true));
  EXPECT_TRUE(ini.ReadBool("PNRADockPanel", "aqTools.Visible", false));
  {
    // The next window comes back with the layers pane hidden.
    TDesigner d(0, file);
    EXPECT_FALSE(d.Window().PaneShown(TfrmPNRAMain::kLayers));
    EXPECT_TRUE(d.Window().PaneShown(TfrmPNRAMain::kTools));
  }
  // A damaged section is reported once and the first layout applies.
  std::ofstream(file, std::ios::binary) << ide << "[PNRADockPanel]\r\nState=###\r\n";
  int reports = 0;
  TfrmPNRAMain::OnLayoutDamaged = [&](const QString& name) {
    ++reports;
    EXPECT_EQ(name.toStdString(), file);
  };
  TfrmPNRAMain w("", nullptr, file);
  EXPECT_FALSE(w.LoadLayout());
  TfrmPNRAMain::OnLayoutDamaged = nullptr;
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(w.PaneShown(TfrmPNRAMain::kDisplay));
  EXPECT_TRUE(w.PaneShown(TfrmPNRAMain::kLayers));
}

}  // namespace
}  // namespace test_window
}  // namespace qb::workspace::test
