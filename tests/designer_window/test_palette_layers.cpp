// The tool palette and the layers pane, driven by clicks, a drag and the
// layer commands, offscreen.
#include <QDropEvent>
#include <QHeaderView>
#include <QStyle>
#include <QMimeData>
#include <QTableWidget>
#include <QToolButton>

#include "designer/diagram/persistent.h"
#include "window_fixture.h"

namespace qb::workspace::test {
namespace test_palette_layers {
namespace {

TEST(ToolPalette, FollowsTheRegisteredWidgets) {
  TDesigner d;
  TPaletteBar& bar = *d.tools->Window().dBtnsTools;
  // A plain controller: "Basic" then "Common", no "EVE".
  EXPECT_EQ(bar.CategoryCaptions(), (QStringList{"Basic", "Common"}));
  EXPECT_EQ(bar.ButtonCaptions().size(), 12);
  // An FT8xx controller puts the 15 "EVE" entries first.
  qb::widgets::RegisterScreenBlocks(17);
  d.spy->Send("requrie tool controls");
  ASSERT_EQ(bar.CategoryCaptions().value(0), "EVE");
  EXPECT_EQ(bar.ButtonCaptions().size(), 27);
  // Pictures by caption without regard to case, every entry with one.
  for (const QString& caption : bar.ButtonCaptions())
    EXPECT_FALSE(bar.Button(caption)->icon().isNull()) << caption.toStdString();
  EXPECT_FALSE(bar.Button("EveProgressBar")->icon().isNull());
  // Without the designer's widgets the palette stays empty.
  auto box = ClassRegistry().Create("TDgrBox");
  ClassRegistry().Unregister("TDgrBox");
  d.spy->Send("requrie tool controls");
  EXPECT_EQ(bar.CategoryCount(), 0);
  EXPECT_TRUE(bar.ButtonCaptions().isEmpty());
  qb::widgets::RegisterWidgetClasses();
  qb::widgets::RegisterScreenBlocks(0);
}

TEST(ToolPalette, ClickingRoundedButtonThenTheScreenPlacesOne) {
  TDesigner d;
  TOvScreen* s = d.AddScreen();
  QToolButton* button = d.tools->Window().dBtnsTools->Button("Rounded Button");
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(TfrmPNRAMain::GlobalCursor, 101);
  ASSERT_NE(d.spy->Last("update screen cursor"), nullptr);
  EXPECT_EQ(d.spy->Last("update screen cursor")->Text, "101");
  // The screen shows the insertion cursor until the click.
  EXPECT_FALSE(s->View().viewport()->cursor().pixmap().isNull());
  TDesigner::ClickAt(*s, QPointF(60, 40));
  ASSERT_EQ(s->OvDiagram().ControlCount(), 1u);
  EXPECT_EQ(s->OvDiagram().Controls(0)->ClassInfo().Name, "TDgrButtonRound");
  EXPECT_EQ(s->OvDiagram().Controls(0)->Name, "ButtonRound1");
}

TEST(ToolPalette, DraggingLabelOntoTheScreenPlacesItAtTheDropPoint) {
  TDesigner d;
  TOvScreen* s = d.AddScreen();
  ASSERT_EQ(s->View().Zoom(), 100);
  std::unique_ptr<QMimeData> dragged;
  d.tools->Window().StartDrag = [&](QMimeData* mime) { dragged.reset(mime); };
  QToolButton* label = d.tools->Window().dBtnsTools->Button("Label");
  QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(TfrmPNRAMain::GlobalCursor, 105);
  QMouseEvent move(QEvent::MouseMove, QPointF(12, 6), label->mapToGlobal(QPointF(12, 6)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(label, &move);
  ASSERT_TRUE(dragged) << "the move with the button held starts the drag";
  QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(12, 6));
  // The drop on the screen at client point (20, 30).
  const QPointF at = s->View().DiagramToClient(QPointF(20, 30));
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(s->View().viewport(), &enter);
  QDropEvent drop(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(s->View().viewport(), &drop);
  ASSERT_EQ(s->OvDiagram().ControlCount(), 1u);
  EXPECT_EQ(s->OvDiagram().Controls(0)->ClassInfo().Name, "TDgrLabel");
  auto* b = query<IOvBoundsProperty>(s->OvDiagram().Controls(0));
  EXPECT_EQ(b->GetLeft(), 20);
  EXPECT_EQ(b->GetTop(), 30);
}

struct TLayersPane : TDesigner {
  TLayersPane() : screen(AddScreen()), pane(layers->Window()) {}
  TOvDiagram& D() { return screen->OvDiagram(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int r = 0; r < pane.LayersGrid->rowCount(); ++r) out.push_back(pane.CellText(r, 1).toStdString());
    return out;
  }
  TOvScreen* screen;
  TfrmLayerSelector& pane;
};

TEST(LayersPane, LoadAddAndTheSixtyFourLayerLimit) {
  TLayersPane p;
  // A screen without layers gets "Layer0", visible and unlocked, marked.
  EXPECT_EQ(p.Names(), (std::vector<std::string>{"Layer0"}));
  EXPECT_EQ(p.pane.CellText(0, 0), "1");
  EXPECT_EQ(p.pane.CellText(0, 2), "3");
  EXPECT_TRUE(p.pane.RowMarked(0));
  EXPECT_FALSE(p.pane.actDeleteLayer->isEnabled());
  // Layer0 and Layer2: the count gives Layer2, which exists, so Layer3.
  p.D().AddLayer("Layer2");
  p.spy->SendObject("load all layers", p.screen);
  p.pane.actAddLayer->trigger();
  EXPECT_EQ(p.Names(), (std::vector<std::string>{"Layer0", "Layer2", "Layer3"}));
  EXPECT_TRUE(p.project.Modified);
  EXPECT_TRUE(p.pane.actDeleteLayer->isEnabled());
  while (p.D().LayerCount() < 64) p.pane.actAddLayer->trigger();
  p.pane.actAddLayer->trigger();
  EXPECT_EQ(p.D().LayerCount(), 64u);
  EXPECT_EQ(p.pane.LayersGrid->rowCount(), 64);
}

TEST(LayersPane, AScreenReadAgainAfterThePaneShowedItGetsItsOwnRowsBeforeAnAdd) {
  TLayersPane p;
  // The file's read replaces the layers the pane made ("Layer0").
  p.D().Layers.Clear();
  p.pane.actAddLayer->trigger();
  EXPECT_EQ(p.Names(), (std::vector<std::string>{"Layer0", "Layer1"}));
  ASSERT_EQ(p.D().LayerCount(), 2u);
  EXPECT_EQ(p.D().LayerAt(1)->Name, "Layer1");
}

TEST(LayersPane, DeletingAsksFirstAndKeepsTheFirstLayer) {
  TLayersPane p;
  p.pane.actAddLayer->trigger();
  p.pane.actAddLayer->trigger();
  auto& onTwo = p.Add(*p.screen, "TDgrButton", "Button1");
  onTwo.Layer = 2;
  auto& onOne = p.Add(*p.screen, "TDgrLabel", "Label1");
  onOne.Layer = 1;
  // Only row 0 marked: the question, then the refusal; nothing deleted.
  p.pane.UnmarkAll();
  p.pane.MarkRow(0, true);
  p.dialogs.Answer(qb::ide::idYes);
  p.pane.actDeleteLayer->trigger();
  ASSERT_EQ(p.dialogs.Shown().size(), 2u);
  EXPECT_EQ(p.dialogs.Shown()[0].Kind, "ConfirmYesNo");
  EXPECT_EQ(p.dialogs.Shown()[0].Content,
            "Are you sure you want to delete all 1 selected layer(s)? All controls placed on selected layer(s) will "
            "be deleted too.");
  EXPECT_EQ(p.dialogs.Shown()[1].Kind, "ShowInfo");
  EXPECT_EQ(p.dialogs.Shown()[1].Content,
            "You can not delete all layers. Screen must always have at least one layer.");
  EXPECT_EQ(p.D().LayerCount(), 3u);
  // Row 1 goes with its label; the button moves down with its layer.
  p.dialogs.Clear();
  p.pane.UnmarkAll();
  p.pane.MarkRow(1, true);
  p.dialogs.Answer(qb::ide::idNo);
  p.pane.actDeleteLayer->trigger();
  EXPECT_EQ(p.D().LayerCount(), 3u) << "No deletes nothing";
  p.dialogs.Answer(qb::ide::idYes);
  p.pane.actDeleteLayer->trigger();
  EXPECT_EQ(p.Names(), (std::vector<std::string>{"Layer0", "Layer2"}));
  ASSERT_EQ(p.D().ControlCount(), 1u);
  EXPECT_EQ(p.D().Controls(0)->Name, "Button1");
  EXPECT_EQ(p.D().Controls(0)->Layer, 1);
}

TEST(LayersPane, SelectionMarksRowsAndHidingAndLockingAct) {
  TLayersPane p;
  p.pane.actAddLayer->trigger();
  auto& a = p.Add(*p.screen, "TDgrButton", "Button1", 20, 20);
  auto& b = p.Add(*p.screen, "TDgrBox", "Box1", 200, 100);
  b.Layer = 1;
  // Two widgets on two layers selected: both rows marked (the display
  // clears the marks, then names each widget's layer).
  p.spy->Send("clear all layers selection");
  p.D().Select(&a);
  p.D().Select(&b);
  p.spy->SendCommand(std::make_unique<TCommand>("layer grid cell selected", nullptr, new TLayerCell(p.screen, 0), "", 0, true));
  p.spy->SendCommand(std::make_unique<TCommand>("layer grid cell selected", nullptr, new TLayerCell(p.screen, 1), "", 0, true));
  EXPECT_TRUE(p.pane.RowMarked(0));
  EXPECT_TRUE(p.pane.RowMarked(1));
  // Hiding layer 1 from the grid (double click on the visible cell).
  p.pane.OnDblClick(1, 0);
  EXPECT_EQ(p.pane.CellText(1, 0), "0");
  EXPECT_FALSE(p.D().LayerAt(1)->Visible);
  p.pane.OnDblClick(1, 0);
  EXPECT_TRUE(p.D().LayerAt(1)->Visible);

  // Locking layer 0: a click on its button selects nothing; unlocking
  // selects the layer's widgets.
  p.D().ClearSelection();
  p.pane.UnmarkAll();
  p.pane.MarkRow(0, true);
  p.D().CurrLayer = 0;
  p.pane.actLockLayer->trigger();
  EXPECT_EQ(p.pane.CellText(0, 2), "2");
  TDesigner::ClickAt(*p.screen, QPointF(25, 25));
  EXPECT_FALSE(p.D().IsSelected(&a));
  p.pane.actLockLayer->trigger();
  EXPECT_EQ(p.pane.CellText(0, 2), "3");
  EXPECT_TRUE(p.D().IsSelected(&a));
  EXPECT_FALSE(p.D().IsSelected(&b));
  p.D().ClearSelection();
  TDesigner::ClickAt(*p.screen, QPointF(25, 25));
  EXPECT_TRUE(p.D().IsSelected(&a));
}

// A click on a layer's eye hides the layer's widgets (they are no longer
// drawn, picked or selected) and a second click shows them again; a double
// click leaves the layer as its first click left it.
TEST(LayersPane, AClickOnTheEyeHidesAndShowsTheLayersWidgets) {
  TLayersPane p;
  p.pane.actAddLayer->trigger();
  auto& box = p.Add(*p.screen, "TDgrBox", "Box1", 40, 40);
  box.Layer = 1;
  p.Add(*p.screen, "TDgrButton", "Button1", 200, 40);
  QApplication::processEvents();
  const QPoint onBox = p.screen->View().DiagramToClient(QPointF(50, 50)).toPoint();
  const QRgb shown = p.screen->View().viewport()->grab().toImage().pixel(onBox);
  TDesigner::ClickAt(*p.screen, QPointF(50, 50));
  ASSERT_TRUE(p.D().IsSelected(&box));
  QTableWidget* grid = p.pane.LayersGrid;
  const QPoint eye = grid->visualRect(grid->model()->index(1, 0)).center();
  p.project.SetModified(false);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, eye);
  EXPECT_TRUE(p.project.Modified) << "the flag is kept with the screen";
  EXPECT_EQ(p.pane.CellText(1, 0), "0");
  EXPECT_FALSE(p.D().LayerAt(1)->Visible);
  EXPECT_FALSE(p.D().IsSelected(&box));
  EXPECT_TRUE(p.D().LayerAt(0)->Visible);
  QApplication::processEvents();
  EXPECT_NE(p.screen->View().viewport()->grab().toImage().pixel(onBox), shown) << "the box is no longer drawn";
  TDesigner::ClickAt(*p.screen, QPointF(50, 50));
  EXPECT_EQ(p.D().SelectedCount(), 0u) << "a hidden widget is not picked";
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, eye);
  EXPECT_EQ(p.pane.CellText(1, 0), "1");
  EXPECT_TRUE(p.D().LayerAt(1)->Visible);
  QApplication::processEvents();
  EXPECT_EQ(p.screen->View().viewport()->grab().toImage().pixel(onBox), shown);
  // A double click arrives as a click and then the second press.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, eye);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, eye);
  EXPECT_FALSE(p.D().LayerAt(1)->Visible);
  EXPECT_EQ(p.pane.CellText(1, 0), "0");
}

// At the designer's first layout every caption of the layers grid is shown
// whole: each section is as wide as its caption's text with the header's
// margins, and lies inside the grid's visible width.
TEST(LayersPane, EveryHeaderIsReadableAtTheFirstLayout) {
  TLayersPane p;
  QApplication::processEvents();
  QTableWidget* grid = p.pane.LayersGrid;
  ASSERT_TRUE(grid->isVisible());
  QHeaderView* header = grid->horizontalHeader();
  const QFontMetrics metrics(header->font());
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  // Rows enough for the scroll bar to show, as a grid in use has them.
  for (int i = 0; i < 20; ++i) p.pane.actAddLayer->trigger();
  QApplication::processEvents();
  for (int c = 0; c < 3; ++c) {
    const QString text = grid->horizontalHeaderItem(c)->text();
    SCOPED_TRACE(text.toStdString());
    EXPECT_GE(header->sectionSize(c), metrics.horizontalAdvance(text) + 2 * margin);
    EXPECT_GE(header->sectionViewportPosition(c), 0);
    EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), grid->viewport()->width());
  }
}

}  // namespace
}  // namespace test_palette_layers
}  // namespace qb::workspace::test
