/*
 * Builds a main window around a diagram view and turns menu, toolbar and layer pane commands into
 * calls on the view, its controller or the diagram. The window owns the diagram and hands the view
 * a plain pointer to it. A diagram, read from a file or newly made, enters through SetDiagram,
 * which also sets the controller's handlers that feed the status bar. Layer edits change the
 * diagram first and record an undo step after that; the pane is refilled where its rows may have
 * changed. The view, the labels and the layer list must exist before the first SetDiagram call,
 * which uses them.
 */
#include "designer/diagram/view/demo/demo_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <vector>

#include "designer/diagram/diagram_edit.h"
#include "designer/diagram/group_block.h"
#include "designer/diagram/object_text.h"
#include "designer/diagram/ov_diagram.h"
#include "platform/qt/qt_text.h"

namespace qb::diagram {

namespace {

// The diagram of an object text's root: the root itself, or a new diagram
// that takes over the root block and the blocks under it.
std::unique_ptr<TatDiagram> DiagramOf(std::unique_ptr<TComponent> root) {
  // The cast is tested before release(), so ownership passes straight from one pointer to the
  // other and a diagram root comes back with its own settings. The root must not be null, as its
  // Children are read below.
  if (dynamic_cast<TatDiagram*>(root.get()) != nullptr)
    return std::unique_ptr<TatDiagram>(static_cast<TatDiagram*>(root.release()));
  auto diagram = std::make_unique<TatDiagram>();
  // The children are taken out first, because root.release() below leaves nothing to reach them
  // through. The root block and its former children so become controls side by side: a block with
  // two child blocks gives three controls, the root added first.
  std::vector<std::unique_ptr<TComponent>> children = std::move(root->Children);
  if (dynamic_cast<TCustomDiagramBlock*>(root.get()) != nullptr)
    diagram->AddControl(std::unique_ptr<TCustomDiagramBlock>(static_cast<TCustomDiagramBlock*>(root.release())));
  // A child that is no diagram block is not released from the vector, so it is destroyed with it
  // on return.
  for (auto& child : children)
    if (dynamic_cast<TCustomDiagramBlock*>(child.get()) != nullptr)
      diagram->AddControl(std::unique_ptr<TCustomDiagramBlock>(static_cast<TCustomDiagramBlock*>(child.release())));
  return diagram;
}

// A new screen of a 480 x 272 display.
std::unique_ptr<TatDiagram> EmptyPage() {
  auto d = std::make_unique<qb::diagram::TOvDiagram>();
  d->Color = clWhite;
  d->PageSettings.PaperName = "480x272";
  d->PageSettings.PaperWidth = 480;
  d->PageSettings.PaperHeight = 272;
  d->SnapGrid.Visible = true;
  d->SnapGrid.Style = gsLines;
  d->SetShowRuler(true);
  // The settings above were made after the diagram was built. Clearing the stack and pushing one
  // snapshot makes the finished page the state that undo goes back to; the controller's
  // constructor, which pushes a snapshot onto an empty stack, then has nothing to add.
  d->UndoStack().Clear();
  d->PushUndoStack();
  return std::unique_ptr<TatDiagram>(d.release());
}

// Two blocks named A and B give "A, B"; an empty list gives an empty text.
QString Names(const std::vector<TCustomDiagramBlock*>& blocks) {
  QStringList names;
  for (const TCustomDiagramBlock* b : blocks) names << platform::AnsiToQString(b->Name);
  return names.join(QStringLiteral(", "));
}

}  // namespace

TDiagramDemoWindow::TDiagramDemoWindow() {
  setWindowTitle(QStringLiteral("designer-view-demo"));
  // The view, the labels and the layer list get the window as parent, so Qt deletes them with it
  // and the raw pointers kept here need no delete.
  FView = new TDiagramView(this);
  setCentralWidget(FView);
  FZoom = new QLabel(this);
  FEvent = new QLabel(this);
  statusBar()->addWidget(FZoom);
  statusBar()->addWidget(FEvent, 1);
  // The page outside the paper is grey with a black frame, as the
  // designer's display shows it.
  FView->OnAfterPaint = [this](QPainter& painter) {
    // The paper is in diagram units, while the painter is used here in viewport pixels;
    // DiagramToClient converts, so the frame follows zoom and scrolling.
    const QRectF paper = FView->PaperRect();
    if (paper.isEmpty()) return;
    const QPointF corner = FView->DiagramToClient(paper.bottomRight());
    const QRectF client = FView->viewport()->rect();
    // Two overlapping strips cover what lies right of and below the paper. With a viewport of 800
    // x 600 and the corner at 480, 272, the first spans x 480 to 800 at full height and the second
    // y 272 to 600 at full width.
    painter.fillRect(QRectF(QPointF(corner.x(), client.top()), client.bottomRight()), QColor(0xA0, 0xA0, 0xA4));
    painter.fillRect(QRectF(QPointF(client.left(), corner.y()), client.bottomRight()), QColor(0xA0, 0xA0, 0xA4));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(QRectF(FView->DiagramToClient(QPointF(0, 0)), corner));
  };
  FLayers = new QTreeWidget(this);
  FLayers->setColumnCount(3);
  FLayers->setHeaderLabels({QStringLiteral("Visible"), QStringLiteral("Layer name"), QStringLiteral("Lock layer")});
  FLayers->setRootIsDecorated(false);
  FLayers->header()->setStretchLastSection(false);
  // Qt sends itemChanged for changes made by the program too. FFilling holds back those that
  // FillLayers causes; otherwise filling the pane would edit the layers and record undo steps.
  connect(FLayers, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (!FFilling) LayerEdited(FLayers->indexOfTopLevelItem(item), column);
  });
  auto* pane = new QWidget(this);
  auto* layout = new QVBoxLayout(pane);
  layout->addWidget(FLayers);
  // The connection keeps its own copy of act, so the closure outlives the constructor. The helper
  // itself captures locals by reference and must not be kept beyond it.
  auto button = [&](const QString& caption, std::function<void()> act) {
    auto* b = new QPushButton(caption, pane);
    connect(b, &QPushButton::clicked, this, act);
    layout->addWidget(b);
  };
  // The step is recorded after the change because the undo stack takes the state reached. The pane
  // is filled last, so that its rows match the new list of layers.
  button(QStringLiteral("Add layer"), [this] {
    FDiagram->AddLayer(NewLayerName(*FDiagram));
    FView->Controller()->Record("Add layer");
    FillLayers();
  });
  button(QStringLiteral("Delete layer"), [this] {
    // Without a current row the index is -1, so the one test below covers both that case and the
    // first layer.
    const int row = FLayers->indexOfTopLevelItem(FLayers->currentItem());
    if (row <= 0) return;  // the first layer stays
    DeleteLayer(*FDiagram, row);
    FView->Controller()->Record("Delete layer");
    FillLayers();
  });
  button(QStringLiteral("Selection to layer"), [this] {
    // Row 0 is allowed here, unlike in deleting: blocks can be put back on the first layer.
    const int row = FLayers->indexOfTopLevelItem(FLayers->currentItem());
    if (row < 0) return;
    for (size_t i = 0; i < FDiagram->SelectedCount(); ++i) SetBlockLayer(*FDiagram, *FDiagram->Selecteds(i), row);
    FView->Controller()->Record("Layer");
  });
  button(QStringLiteral("Select layer objects"), [this] {
    const int row = FLayers->indexOfTopLevelItem(FLayers->currentItem());
    if (row >= 0) SelectLayerBlocks(*FDiagram, row);
  });
  auto* dock = new QDockWidget(QStringLiteral("Layers"), this);
  dock->setWidget(pane);
  addDockWidget(Qt::RightDockWidgetArea, dock);
  BuildMenus();
  SetDiagram(EmptyPage());
}

// Rebuilds the pane from the diagram, and has to run after whatever may replace the layers: a new
// diagram, undo, redo, adding or deleting. Row i stands for layer i, and the other handlers use
// the row as the layer index, so the list must not be sorted or filtered.
void TDiagramDemoWindow::FillLayers() {
  FFilling = true;
  FLayers->clear();
  // Gives the pane at least one row, the one that "Delete layer" refuses to remove.
  if (FDiagram->LayerCount() == 0) FDiagram->AddLayer("Layer0");
  for (size_t i = 0; i < FDiagram->LayerCount(); ++i) {
    const TDiagramLayer& layer = *FDiagram->LayerAt(int(i));
    auto* item = new QTreeWidgetItem(FLayers);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    item->setCheckState(0, layer.Visible ? Qt::Checked : Qt::Unchecked);
    item->setText(1, platform::AnsiToQString(layer.Name));
    // The column shows the lock, which is the inverse of Enabled: an enabled layer is unchecked.
    // LayerEdited turns it round again.
    item->setCheckState(2, layer.Enabled ? Qt::Unchecked : Qt::Checked);
  }
  // Cleared after the last row. A return added above this line would have to clear it as well, or
  // later edits in the pane would be ignored.
  FFilling = false;
}

// Carries one edited cell over to the layer of the same row; the column tells which property it
// is.
void TDiagramDemoWindow::LayerEdited(int row, int column) {
  TDiagramLayer* layer = FDiagram->LayerAt(row);
  QTreeWidgetItem* item = FLayers->topLevelItem(row);
  // The row comes from the widget and is used as an index into the diagram's layers, so both
  // lookups are tested before use.
  if (layer == nullptr || item == nullptr) return;
  if (column == 0) layer->Visible = item->checkState(0) == Qt::Checked;
  if (column == 1) layer->Name = platform::QStringToAnsi(item->text(1));
  if (column == 2) layer->Enabled = item->checkState(2) != Qt::Checked;
  // Blocks of a layer that is hidden or locked leave the selection.
  for (size_t i = FDiagram->SelectedCount(); i-- > 0;) {
    // Counting down matters, since Select(b, false) takes the block out of the list being walked.
    // With three selected, removing index 2 leaves 0 and 1 in place; counting up would skip a
    // block after each removal.
    TCustomDiagramBlock* b = FDiagram->Selecteds(i);
    if (!FDiagram->LayerVisible(*b) || !FDiagram->LayerEnabled(*b)) FDiagram->Select(b, false);
  }
  FView->Controller()->Record("Layer");
  FDiagram->RequestPaint();
}

void TDiagramDemoWindow::SetDiagram(std::unique_ptr<TatDiagram> diagram) {
  // The view lets go of the old diagram first, because the assignment below destroys it. The new
  // diagram must not be null.
  FView->SetDiagram(nullptr);
  FDiagram = std::move(diagram);
  FDiagram->WheelZoom = true;
  FView->SetDiagram(FDiagram.get());
  // A controller is bound by reference to one diagram, so it is fetched after the view has the new
  // one, and the handlers are set again with each diagram.
  TDiagramController& c = *FView->Controller();
  c.OnSelectionChanged = [this] {
    ShowEvent(QStringLiteral("selection: %1 block(s)").arg(FDiagram->SelectedCount()));
  };
  // The distances count from the place of the press, after snapping and the paper limit, not from
  // the previous mouse move.
  c.OnMoving = [this](const std::vector<TCustomDiagramBlock*>&, double dx, double dy) {
    ShowEvent(QStringLiteral("moving by %1, %2").arg(dx).arg(dy));
  };
  c.OnAfterMove = [this](const std::vector<TCustomDiagramBlock*>& blocks) {
    ShowEvent(QStringLiteral("moved %1").arg(Names(blocks)));
  };
  // The controller also calls this after turning a block or moving its rotation centre, which is
  // why the text includes the angle.
  c.OnAfterResize = [this](TCustomDiagramBlock& b) {
    ShowEvent(QStringLiteral("%1: %2, %3, %4 x %5, angle %6")
                  .arg(platform::AnsiToQString(b.Name))
                  .arg(b.Left)
                  .arg(b.Top)
                  .arg(b.Width)
                  .arg(b.Height)
                  .arg(b.Angle));
  };
  c.OnControlInserted = [this](TCustomDiagramBlock& b) {
    ShowEvent(QStringLiteral("inserted %1 at %2, %3").arg(platform::AnsiToQString(b.Name)).arg(b.Left).arg(b.Top));
  };
  c.OnControlClick = [this](TCustomDiagramBlock& b) { ShowEvent(QStringLiteral("click on %1").arg(platform::AnsiToQString(b.Name))); };
  // The controller calls this handler without zooming itself. The queued call runs from the event
  // loop once the wheel event has been dealt with, so the label shows the resulting zoom. Leaving
  // the bool alone means the wheel is not taken as handled.
  c.OnMouseWheel = [this](double, TShiftState, bool&) { QMetaObject::invokeMethod(this, [this] { UpdateStatus(); }, Qt::QueuedConnection); };
  FView->OnAfterEditText = [this](TCustomDiagramBlock& b) {
    ShowEvent(QStringLiteral("text of %1 edited").arg(platform::AnsiToQString(b.Name)));
  };
  FillLayers();
  UpdateStatus();
}

bool TDiagramDemoWindow::OpenFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    QMessageBox::warning(this, windowTitle(), QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    return false;
  }
  try {
    // The text is parsed before SetDiagram is entered, so a text that throws while being read
    // leaves the shown diagram and the window title as they were.
    SetDiagram(DiagramOf(ObjectTextToComponent(file.readAll().toStdString(), ClassRegistry())));
  } catch (const std::exception& e) {
    QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
    return false;
  }
  setWindowTitle(QStringLiteral("designer-view-demo - %1").arg(fileName));
  return true;
}

// The zoom label is refreshed along with the event text, so it also catches up with zoom changes
// that had no update of their own.
void TDiagramDemoWindow::ShowEvent(const QString& text) {
  FEvent->setText(text);
  UpdateStatus();
}

void TDiagramDemoWindow::UpdateStatus() { FZoom->setText(QStringLiteral("Zoom %1%").arg(FView->Zoom())); }

// The actions look up FDiagram and the controller when they are triggered instead of capturing
// them here. That is needed because SetDiagram replaces the diagram, and it lets the constructor
// build the menus before there is one.
void TDiagramDemoWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&Open..."), QKeySequence::Open, this, [this] {
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Open object text"));
    if (!name.isEmpty()) OpenFile(name);
  });
  file->addAction(QStringLiteral("&New screen"), QKeySequence::New, this, [this] { SetDiagram(EmptyPage()); });
  file->addAction(QStringLiteral("&Save as..."), QKeySequence::SaveAs, this, [this] {
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Save object text"));
    if (name.isEmpty()) return;
    QSaveFile out(name);
    const std::string text = ComponentToObjectText(*FDiagram);
    // QSaveFile puts the text in place at commit(), so a failure leaves an existing file as it
    // was. The chain stops at the first failure: commit() is reached after the file was opened and
    // the full length written, and a short write counts as a failure.
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !out.commit())
      QMessageBox::warning(this, windowTitle(), QStringLiteral("Cannot write file \"%1\"").arg(name));
  });
  file->addAction(QStringLiteral("&Quit"), QKeySequence::Quit, qApp, &QApplication::quit);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  // A step can bring back a different set of layers, hence the refill after undo and redo.
  QAction* undo = edit->addAction(QStringLiteral("&Undo"), QKeySequence::Undo, this, [this] {
    FView->Controller()->Undo();
    FillLayers();
  });
  QAction* redo = edit->addAction(QStringLiteral("&Redo"), QKeySequence::Redo, this, [this] {
    FView->Controller()->Redo();
    FillLayers();
  });
  edit->addSeparator();
  QAction* cut = edit->addAction(QStringLiteral("Cu&t"), QKeySequence::Cut, this, [this] { FView->CutSelection(); });
  QAction* copy = edit->addAction(QStringLiteral("&Copy"), QKeySequence::Copy, this, [this] { FView->CopySelection(); });
  QAction* paste = edit->addAction(QStringLiteral("&Paste"), QKeySequence::Paste, this, [this] {
    // An exception must not travel from a slot into Qt's event loop, so it ends here as a message.
    try {
      FView->Paste();
    } catch (const std::exception& e) {
      QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
    }
  });
  edit->addSeparator();
  edit->addAction(QStringLiteral("Select &all"), QKeySequence::SelectAll, this, [this] { FView->Controller()->SelectAll(); });
  QAction* remove = edit->addAction(QStringLiteral("&Delete"), this, [this] { FView->Controller()->DeleteSelected(); });
  edit->addSeparator();
  QAction* group = edit->addAction(QStringLiteral("&Group"), QKeySequence(Qt::CTRL | Qt::Key_G), this, [this] {
    if (TGroupBlock* g = FView->Controller()->GroupSelected()) {
      // Restrictions is a set of bits numbered by the cr constants. The 1 is widened to 64 bits
      // before the shift, and the or keeps the bits already set.
      g->Restrictions |= (int64_t(1) << crNoRotation) | (int64_t(1) << crNoEdit);
      ShowEvent(QStringLiteral("grouped as %1").arg(platform::AnsiToQString(g->Name)));
    }
  });
  QAction* ungroup = edit->addAction(QStringLiteral("U&ngroup"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), this,
                                     [this] { FView->Controller()->UngroupSelected(); });
  // The actions follow the diagram's state when the menu opens (their keys
  // always reach them).
  connect(edit, &QMenu::aboutToShow, this, [=, this] {
    // The lambda copies the action pointers, as the local variables are gone when the menu opens;
    // the actions themselves belong to the menu.
    undo->setText(QStringLiteral("&Undo %1").arg(QString::fromStdString(FDiagram->UndoStack().NextUndoName())));
    redo->setText(QStringLiteral("&Redo %1").arg(QString::fromStdString(FDiagram->UndoStack().NextRedoName())));
    undo->setEnabled(FDiagram->UndoStack().HasNextUndo());
    redo->setEnabled(FDiagram->UndoStack().HasNextRedo());
    cut->setEnabled(FView->CanCopy());
    copy->setEnabled(FView->CanCopy());
    remove->setEnabled(FView->CanCopy());
    paste->setEnabled(TDiagramView::HasClipboardContent());
    group->setEnabled(FDiagram->SelectedCount() > 1);
    ungroup->setEnabled(SelectedCountOfKind(*FDiagram, skGroups) > 0);
  });
  connect(edit, &QMenu::aboutToHide, this, [=, this] {
    // Qt ignores the shortcut of a disabled action. Without this, an Undo greyed out at the last
    // opening would stay deaf to its key after the next edit. The methods called cope with having
    // nothing to do.
    for (QAction* a : {undo, redo, cut, copy, paste, remove, group, ungroup}) a->setEnabled(true);
  });

  QMenu* insert = menuBar()->addMenu(QStringLiteral("&Insert"));
  QToolBar* tools = addToolBar(QStringLiteral("Blocks"));
  // One row per insertable block. Rectangle and Text share a shape, so it is the class name that
  // tells them apart.
  struct TEntry {
    const char* Caption;
    TBlockShape Shape;
    const char* ClassName;
  };
  const TEntry entries[] = {{"Rectangle", bsRectangle, "TCustomDiagramBlock"},
                            {"Ellipse", bsEllipse, "TCustomDiagramBlock"},
                            {"Diamond", bsDiamond, "TCustomDiagramBlock"},
                            {"Text", bsRectangle, "TTextBlock"},
                            {"Line", bsNoShape, "TDiagramLine"}};
  for (const TEntry& e : entries) {
    // The entry is captured by value because the table is local; its pointers lead to string
    // literals, which last as long as the program.
    QAction* a = insert->addAction(QString::fromLatin1(e.Caption), this, [this, e] {
      const std::string className = e.ClassName;
      const TBlockShape shape = e.Shape;
      const std::string caption = e.Caption;
      // StartInsert just stores this factory. The block is made when the page is pressed, and the
      // factory is used up by that, so another block needs another choice from the menu or
      // toolbar.
      FView->Controller()->StartInsert([className, shape, caption]() -> std::unique_ptr<TCustomDiagramBlock> {
        std::unique_ptr<TComponent> made = ClassRegistry().Create(className);
        // The unchecked cast relies on the table naming block classes; a new row must name a
        // registered class derived from TCustomDiagramBlock.
        auto* block = static_cast<TCustomDiagramBlock*>(made.release());
        std::unique_ptr<TCustomDiagramBlock> b(block);
        b->Shape = shape;
        // A size is set here because InsertAt falls back to its default size when width and height
        // are both 0. A line needs none: InsertAt sets its end points.
        if (auto* text = dynamic_cast<TTextBlock*>(b.get())) {
          text->Strings.Strings = {caption};
          text->Width = 80, text->Height = 24;
        } else if (className == "TCustomDiagramBlock") {
          b->Color = 0xE0C090;
          b->AddTextCell().Text = caption;
          b->Width = 80, b->Height = 50;
        }
        return b;
      });
      ShowEvent(QStringLiteral("click on the page to place a %1 (Escape cancels)").arg(QString::fromLatin1(e.Caption)));
    });
    tools->addAction(a);
  }

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  // SteppedZoom moves by one WheelZoomIncrement and stays inside the diagram's wheel limits. "Zoom
  // 100%" below sets its value without asking those limits.
  view->addAction(QStringLiteral("Zoom &in"), QKeySequence::ZoomIn, this, [this] {
    FView->SetZoom(SteppedZoom(*FDiagram, 1));
    UpdateStatus();
  });
  view->addAction(QStringLiteral("Zoom &out"), QKeySequence::ZoomOut, this, [this] {
    FView->SetZoom(SteppedZoom(*FDiagram, -1));
    UpdateStatus();
  });
  view->addAction(QStringLiteral("Zoom &100%"), this, [this] {
    FView->SetZoom(100);
    UpdateStatus();
  });
  view->addSeparator();
  // Adds a checkable entry whose mark is read through get when the menu opens, so it follows a
  // newly set diagram. The setter hangs on triggered, which setChecked does not emit; with
  // toggled, opening the menu could write to the diagram.
  auto toggle = [&](const QString& caption, std::function<bool()> get, std::function<void(bool)> set) {
    QAction* a = view->addAction(caption);
    a->setCheckable(true);
    connect(view, &QMenu::aboutToShow, a, [a, get] { a->setChecked(get()); });
    connect(a, &QAction::triggered, this, [this, set](bool on) {
      set(on);
      // Some setters write plain fields, so the repaint is asked for here for all of them.
      FView->viewport()->update();
    });
    return a;
  };
  toggle(QStringLiteral("Show &grid"), [this] { return FDiagram->SnapGrid.Visible; },
         [this](bool on) { FDiagram->SnapGrid.Visible = on; });
  toggle(QStringLiteral("&Snap to grid"), [this] { return FDiagram->SnapGrid.Active; },
         [this](bool on) { FDiagram->SnapGrid.Active = on; });
  // Checked when both rulers are visible. If one is hidden the entry is unchecked, and choosing it
  // shows both, each with its own size kept.
  toggle(QStringLiteral("&Rulers"), [this] { return FDiagram->TopRuler().Visible && FDiagram->LeftRuler().Visible; },
         [this](bool on) {
           FDiagram->SetTopRuler({on, FDiagram->TopRuler().Size});
           FDiagram->SetLeftRuler({on, FDiagram->LeftRuler().Size});
         });
  toggle(QStringLiteral("&Live drag"), [this] { return FDiagram->LiveDrag; }, [this](bool on) { FDiagram->LiveDrag = on; });
  toggle(QStringLiteral("&Visio-like handles"), [this] { return FDiagram->HandlesStyle == hsVisio; },
         [this](bool on) { FDiagram->HandlesStyle = on ? hsVisio : hsClassic; });
  // The caption says the opposite of the field, so both directions are inverted.
  toggle(QStringLiteral("Stay on the &paper"), [this] { return !FDiagram->CanMoveOutOfBounds; },
         [this](bool on) { FDiagram->CanMoveOutOfBounds = !on; });
  QMenu* style = view->addMenu(QStringLiteral("Grid st&yle"));
  const std::pair<const char*, TGridStyle> styles[] = {{"Dots", gsDots}, {"Lines", gsLines}, {"Ruler", gsRuler}};
  for (const auto& [caption, value] : styles) {
    // The lambda runs long after the local array is gone, so it captures a copy of the value.
    const TGridStyle s = value;
    style->addAction(QString::fromLatin1(caption), this, [this, s] {
      FDiagram->SnapGrid.Style = s;
      FView->viewport()->update();
    });
  }
}

}  // namespace qb::diagram
