// The designer's panes in the IDE's main window at the usual window sizes,
// offscreen: the inspector shows its property names whole, after Add
// Screen too, and its values do not scroll sideways after an edit.
#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>

#include "designer/workspace/designer_window.h"
#include "designer/workspace/ov_screen.h"
#include "devkit/files.h"
#include "ide/projects/project_manager.h"
#include "main_window_fixture.h"

namespace qb::ide {
namespace test_designer_layout {
namespace {

using qb::workspace::TInspectorGrid;
using qb::workspace::test::TInspectorWorkspace;

class DesignerLayoutTest : public TDesignerWorkTest {
 protected:
  DesignerLayoutTest() : TDesignerWorkTest("l") {}

  // Every name a grid shows fits its column, and the column is in view; a
// name's or a choice's value fits beside it.
  static void ExpectWholeNames(TInspectorGrid* grid, const char* what, bool shortValues = true) {
    SCOPED_TRACE(what);
    QApplication::processEvents();
    ASSERT_GT(grid->viewport()->width(), 0);
    int rows = 0;
    QStyleOptionViewItem option;
    option.initFrom(grid);
    for (qb::workspace::TInspectorItem* row : grid->AllItems()) {
      if (row->ParentItem() == nullptr || row->Caption().empty()) continue;
      const QModelIndex at = grid->CaptionIndex(row);
      if (!at.isValid() || grid->isRowHidden(at.row(), at.parent())) continue;
      ++rows;
      const QRect shown = grid->visualRect(at);
      EXPECT_GE(shown.width(), grid->itemDelegate()->sizeHint(option, at).width()) << row->Caption() << " is cut";
      EXPECT_LE(shown.right(), grid->viewport()->width()) << row->Caption() << " runs out of view";
      // A short value (a name, a choice) is shown whole beside its name.
      if (shortValues && (row->Caption() == "Name" || row->Caption() == "Orientation")) {
        const QModelIndex value = grid->ValueIndex(row);
        const int seen = grid->viewport()->width() - grid->visualRect(value).left();
        EXPECT_GE(seen, grid->itemDelegate()->sizeHint(option, value).width()) << row->Caption() << "'s value is cut";
      }
    }
    EXPECT_GT(rows, 3);
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
  }
};

// At 1600x1000 and 1280x800, on a generic and an FT813 board: the names of
// a button's properties, of the screen's, and after Add Screen; an edit
// leaves the values where they were; both tabs of the component pane show.
TEST_F(DesignerLayoutTest, TheInspectorShowsWholeNamesAtTheUsualSizes) {
  struct TCase {
    int Width, Height;
    const char* Pattern;
    const char* Button;
  };
  const TCase cases[] = {{1600, 1000, "Generic_Resistive_320x240", "Button"},
                         {1280, 800, "Generic_Resistive_320x240", "Button"},
                         {1600, 1000, "FT813_800x480", "EveButton"},
                         {1280, 800, "FT813_800x480", "EveButton"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " " + c.Pattern);
    StartMainWindow();
    FMain->Timer2.stop();
    FMain->resize(c.Width, c.Height);
    NewDesignerProject("Look", c.Pattern);
    if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
    QApplication::processEvents();
    Drop(c.Button, 20, 20);
    qb::workspace::TfrmInspector& view = Inspector().View();
    ExpectWholeNames(view.ObjInspector, "the button");
    ExpectWholeNames(view.ScreenInspector, "the screen");

    // Both tabs of the component pane lie within it.
    QTabBar* tabs = view.componentsPager->tabBar();
    ASSERT_TRUE(view.componentsPager->isTabVisible(1));
    EXPECT_LE(tabs->mapTo(view.componentsPager, tabs->tabRect(1).topRight()).x(), view.componentsPager->width())
        << "Events out of view";

    qb::workspace::TInspectorItem* name = TInspectorWorkspace::Find(view.ObjInspector, "Name");
    ASSERT_NE(name, nullptr);
    TInspectorWorkspace::Type(view.ObjInspector, name, "AVeryLongButtonNameIndeed");
    ExpectWholeNames(view.ObjInspector, "after an edit", false);

    qb::workspace::TfrmPNRAMain::Instance()->Action("actAddScreen")->trigger();
    QApplication::processEvents();
    ExpectWholeNames(view.ScreenInspector, "after Add Screen");
    Drop(c.Button, 20, 20);
    ExpectWholeNames(view.ObjInspector, "a button on the second screen");
    TearDown();
    Dialogs.Clear();
    SetUp();
  }
}

// A new project's screen is shown whole in the display: at 100 % when the
// pane has the room, else zoomed out to fit, the zoom box saying how much.
TEST_F(DesignerLayoutTest, TheFirstScreenIsShownWhole) {
  struct TCase {
    int Width, Height;
    const char* Pattern;
    bool AtFullSize;
  };
  const TCase cases[] = {{1600, 1000, "Generic_Resistive_320x240", true},
                         {1600, 1000, "FT813_800x480", false},
                         {1280, 800, "SSD1963_TSC2006_800x480", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " " + c.Pattern);
    StartMainWindow();
    FMain->Timer2.stop();
    FMain->resize(c.Width, c.Height);
    NewDesignerProject("Fit", c.Pattern);
    if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    qb::workspace::TOvScreen* page = Display().DisplayForm().ActivePage();
    ASSERT_NE(page, nullptr);
    const qb::diagram::TDrawRect paper = page->OvDiagram().PaperRect();
    const QPointF corner = page->View().DiagramToClient(QPointF(paper.Right, paper.Bottom));
    QWidget* port = page->View().viewport();
    EXPECT_LE(corner.x(), port->width());
    EXPECT_LE(corner.y(), port->height());
    EXPECT_EQ(page->OvDiagram().Zoom() == 100, c.AtFullSize) << page->OvDiagram().Zoom();
    auto* window = qb::workspace::TfrmPNRAMain::Instance();
    EXPECT_EQ(window->DgrZoomSelector->currentData().toInt(), page->OvDiagram().Zoom());
    TearDown();
    Dialogs.Clear();
    SetUp();
  }
}

// A design read with a zoom of its own shows it, and the zoom box and the
// slider say the same (the first screen is shown without a page change).
TEST_F(DesignerLayoutTest, TheZoomADesignWasSavedWithIsTheZoomShown) {
  StartMainWindow();
  FMain->Timer2.stop();
  const QString project = DesignerProject();
  const std::filesystem::path design = FRoot / "Demo" / "Demo.pnra";
  std::string text = test::ReadAll(design);
  const std::string head = "object Screen1: TOvDiagram";
  const size_t at = text.find(head);
  ASSERT_EQ(at, 0u);
  const size_t eol = text.find('\n', at);
  ASSERT_NE(eol, std::string::npos);
  text.insert(eol + 1, "  Zoom = 40\r\n");
  test::WriteAll(design, text);
  ASSERT_EQ(FMain->OpenProject(project), 0);
  if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  qb::workspace::TOvScreen* page = Display().DisplayForm().ActivePage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->OvDiagram().Zoom(), 40);
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  EXPECT_EQ(window->DgrZoomSelector->currentData().toInt(), 40);
  EXPECT_EQ(window->ZoomSlider->value(), 40);
}

// Two designs of a group, one that fits at 100 % and one zoomed out to fit,
// switched back and forth in the designer: the zoom box and the slider say
// the zoom the screen is drawn at, and Save All stores the zoom picked
// (none was: 100 %), not the one chosen to fit the pane.
TEST_F(DesignerLayoutTest, AfterASwitchOfProjectsTheZoomShownIsTheZoomDrawn) {
  StartMainWindow();
  FMain->Timer2.stop();
  FMain->resize(1600, 1000);
  NewDesignerProject("Small", "Generic_Resistive_320x240");
  FMain->Action("actSaveAll")->trigger();
  NewDesignerProject("Large", "FT813_800x480");
  FMain->Action("actSaveAll")->trigger();
  TProjectGroup& g = FMain->FProjectManager->Group();
  ASSERT_EQ(g.Count(), 2);
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  ASSERT_NE(window, nullptr);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    FMain->FProjectManager->SetActiveProject(g.At(round % 2));
    if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    qb::workspace::TOvScreen* page = Display().DisplayForm().ActivePage();
    ASSERT_NE(page, nullptr);
    const double drawn = page->View().Controller()->View().Scale * 100;
    EXPECT_EQ(page->OvDiagram().Zoom(), int(std::lround(drawn)));
    EXPECT_EQ(window->DgrZoomSelector->currentData().toInt(), int(std::lround(drawn)));
    EXPECT_EQ(window->ZoomSlider->value(), int(std::lround(drawn)));
    // The screen is shown whole.
    const qb::diagram::TDrawRect paper = page->OvDiagram().PaperRect();
    const QPointF corner = page->View().DiagramToClient(QPointF(paper.Right, paper.Bottom));
    EXPECT_LE(corner.x(), page->View().viewport()->width());
    FMain->Action("actSaveAll")->trigger();
    const std::string design = test::ReadAll(FRoot / (round % 2 ? "Large/Large.pnra" : "Small/Small.pnra"));
    const size_t zoom = design.find("  Zoom = ");
    const int stored = zoom == std::string::npos ? 100 : std::stoi(design.substr(zoom + 9));
    EXPECT_EQ(stored, 100);
  }
}

// A layout the user left in "docking.ini" keeps its pane widths, and an
// 800x480 screen opened in it is still zoomed out to be shown whole, the
// zoom box saying how much.
TEST_F(DesignerLayoutTest, AStoredLayoutStillShowsTheScreenWhole) {
  auto openLarge = [this] {
    StartMainWindow();
    FMain->Timer2.stop();
    FMain->resize(1600, 1000);
    ASSERT_EQ(Host().OpenDesignerProjectFile(DesignerProject()), 0);
    if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  };
  openLarge();
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->SaveLayout());
  // The IDE again, on the same settings folder.
  qb::workspace::FreeDesignerControllers();
  qb::designer::ControlCenter().ReleaseAll();
  qb::designer::ActiveDesignerProject = nullptr;
  for (int32_t i = 0; i < FMain->FProjectManager->Group().Count(); ++i)
    FMain->FProjectManager->Group().At(i)->SetModified(false);
  FMain->close();
  FMain.reset();
  openLarge();
  qb::workspace::TOvScreen* page = Display().DisplayForm().ActivePage();
  ASSERT_NE(page, nullptr);
  const qb::diagram::TDrawRect paper = page->OvDiagram().PaperRect();
  const QPointF corner = page->View().DiagramToClient(QPointF(paper.Right, paper.Bottom));
  EXPECT_LE(corner.x(), page->View().viewport()->width());
  EXPECT_LE(corner.y(), page->View().viewport()->height());
  EXPECT_LT(page->OvDiagram().Zoom(), 100);
  window = qb::workspace::TfrmPNRAMain::Instance();
  EXPECT_EQ(window->DgrZoomSelector->currentData().toInt(), page->OvDiagram().Zoom());
}

}  // namespace
}  // namespace test_designer_layout
}  // namespace qb::ide
