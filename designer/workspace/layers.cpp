/*
 * Shows the layers of the active screen as grid rows and carries out what the user does to them.
 * Clicks, edits and menu actions in the window become named commands; the controller takes those
 * names in HandleObject, hands them to the model's Relay, and the model notifies the window, whose
 * Update changes both the diagram and the grid. Renaming is the exception: Relay writes the new
 * name itself. Row numbers double as layer indexes, so rows and layers must be added and removed
 * together. The cells also hold state, since the visibility and lock codes are read back from
 * them.
 */
#include "designer/workspace/layers.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QMenu>
#include <QPainter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/ov_diagram.h"
#include "designer/diagram/view/diagram_view.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/ov_screen.h"

namespace qb::workspace {

using qb::designer::TCommand;
using qb::designer::TObject;
using namespace qb::diagram;

// ---- the model ----------------------------------------------------------------------------

void TLayerSelectorModel::Relay(const std::string& name, TObject* object) {
  // A rename ends here without a notification, because the grid already shows the typed text. The
  // layer is looked up on the active screen, as the edit command carries no screen of its own.
  if (name == "layer grid acepted edit") {
    auto* s = dynamic_cast<TLayerStruct*>(object);
    if (s != nullptr && ActiveScreen() != nullptr)
      if (TDiagramLayer* layer = ActiveScreen()->OvDiagram().LayerAt(s->Row)) layer->Name = s->Name;
    return;
  }
  if (name == "layer grid cell selected") {
    // From the grid (a TLayerStruct) or from the display's selection (its
    // layer cell).
    TOvScreen* screen = nullptr;
    int row = -1;
    bool fromGrid = false;
    if (auto* s = dynamic_cast<TLayerStruct*>(object)) {
      screen = s->Screen;
      row = s->Row;
      fromGrid = s->FromGrid != 0;
    } else if (auto* c = dynamic_cast<TLayerCell*>(object)) {
      screen = c->Screen;
      row = c->Layer;
    }
    if (ActiveScreen() != nullptr) ActiveScreen()->OvDiagram().CurrLayer = row;
    // The row travels as a number inside the pointer argument, so row 3 arrives as pointer value
    // 3. It must never be dereferenced; Update casts it back to an integer. The text tells a click
    // in the grid ("True") from a selection made on the display ("False").
    Notify(std::make_unique<TCommand>(name, reinterpret_cast<void*>(intptr_t(row)), screen, fromGrid ? "True" : "False"));
    return;
  }
  // The remaining commands pass through with their object untouched; Update finds out by a cast
  // whether it is a screen or a TLayerStruct.
  Notify(std::make_unique<TCommand>(name, nullptr, object));
}

// ---- the window ---------------------------------------------------------------------------

namespace {
// Draws the picture for a cell code: "1" and "0" are the eye column, "2" and "3" the lock column.
// An unknown code gives a fully transparent icon.
QIcon CellIcon(const QString& index) {
  QPixmap pix(16, 16);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.2));
  if (index == "1") {  // visible: an open eye
    p.drawEllipse(QRectF(1.5, 4.5, 13, 7));
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(6, 6, 4, 4));
  } else if (index == "0") {  // hidden: the eye struck out
    p.setPen(QPen(Qt::gray, 1.2));
    p.drawEllipse(QRectF(1.5, 4.5, 13, 7));
    p.drawLine(2, 14, 14, 2);
  } else if (index == "2") {  // locked: a closed padlock
    p.setBrush(QColor(200, 160, 40));
    p.drawRect(QRectF(3.5, 7.5, 9, 7));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree from three o'clock, counter-clockwise, so 0
    // to 180 * 16 is the upper half of the ellipse: the shackle.
    p.drawArc(QRectF(5, 2, 6, 8), 0, 180 * 16);
  } else if (index == "3") {  // unlocked: the padlock open
    p.setPen(QPen(Qt::gray, 1.2));
    p.drawRect(QRectF(3.5, 7.5, 9, 7));
    // The same shackle moved 3 to the right and 1 up, so that it stands off the body.
    p.drawArc(QRectF(8, 1, 6, 8), 0, 180 * 16);
  }
  return QIcon(pix);
}
}  // namespace

TfrmLayerSelector::TfrmLayerSelector(QWidget* parent) : QWidget(parent) {
  setObjectName("frmLayerSelector");
  setWindowTitle("Layers");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  ToolBar = new QToolBar(this);
  ToolBar->setIconSize(QSize(16, 16));
  l->addWidget(ToolBar);
  // Adding each action to the window as well puts it in the window's actions() list, which the
  // controller's destructor walks to disconnect them.
  auto make = [this](const char* name, const char* caption) {
    auto* a = new QAction(QString::fromLatin1(caption), this);
    a->setObjectName(QString::fromLatin1(name));
    addAction(a);
    return a;
  };
  actAddLayer = make("actAddLayer", "Add Layer");
  actDeleteLayer = make("actDeleteLayer", "Delete Layer");
  actSetLayerVisible = make("actSetLayerVisible", "Visible");
  actLockLayer = make("actLockLayer", "Locked");
  actShowAllLayerObjects = make("actShowAllLayerObjects", "Show All Layer Objects");
  // Moving layers up and down is not settled yet: the buttons are there and
  // do nothing.
  ToolBar->addAction("Move Layer Up")->setObjectName("MoveLayerUp_Btn");
  ToolBar->addAction("Move Layer Down")->setObjectName("MoveLayerDown_Btn");
  ToolBar->addAction(actAddLayer);
  // The toolbar creates the button when the action is added, so widgetForAction has something to
  // return only after addAction.
  ToolBar->widgetForAction(actAddLayer)->setObjectName("InsertLayer_Btn");
  ToolBar->widgetForAction(actAddLayer)->setToolTip("New");
  ToolBar->addAction(actDeleteLayer);
  ToolBar->widgetForAction(actDeleteLayer)->setObjectName("DeleteLayer_Btn");
  ToolBar->widgetForAction(actDeleteLayer)->setToolTip("Delete layer");
  showAllLayers_CB = new QCheckBox("Show All Layers", ToolBar);
  showAllLayers_CB->setObjectName("showAllLayers_CB");
  ToolBar->addWidget(showAllLayers_CB);

  LayersGrid = new QTableWidget(0, 3, this);
  LayersGrid->setObjectName("LayersGrid");
  LayersGrid->setHorizontalHeaderLabels({"Visible", "Layer name", "Lock layer"});
  LayersGrid->verticalHeader()->hide();
  LayersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several rows can be marked at once, which the delete command relies on: it removes every
  // marked layer except the first.
  LayersGrid->setSelectionMode(QAbstractItemView::MultiSelection);
  LayersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The two picture columns are as wide as their captions, the name takes
  // the rest; the grid is never narrower than its three captions (with
  // room for the scroll bar), so the pane shows every caption whole.
  QHeaderView* header = LayersGrid->horizontalHeader();
  header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(1, QHeaderView::Stretch);
  header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  int captions = 0;
  for (int c = 0; c < LayersGrid->columnCount(); ++c) captions += header->sectionSizeHint(c);
  LayersGrid->setMinimumWidth(captions + 2 * LayersGrid->frameWidth() +
                              LayersGrid->verticalScrollBar()->sizeHint().width());
  l->addWidget(LayersGrid);
  auto* popup = new QMenu(LayersGrid);
  popup->addActions({actAddLayer, actDeleteLayer, actSetLayerVisible, actLockLayer, actShowAllLayerObjects});
  LayersGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports this position in viewport coordinates. Mapping it through the grid
  // itself would shift the menu by the height of the header.
  connect(LayersGrid, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& at) { popup->popup(LayersGrid->viewport()->mapToGlobal(at)); });

  connect(LayersGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    // The eye turns with every click, the first of a double click among
    // them: the double click itself would turn it back.
    if (column == 0) return;
    if (OnDblClick) OnDblClick(row, column);
  });
  connect(LayersGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
    // A name is only edited after a double click on it.
    LayersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The row is announced as selected before the eye is handled, so the selection command goes
    // out ahead of the visibility command.
    if (OnCellSelected) OnCellSelected(row, column);
    // A click on the eye shows or hides the layer, as the eye says.
    if (column == 0 && OnVisibleClicked) OnVisibleClicked(row);
  });
  connect(LayersGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // The signal also fires for changes made by code. FFilling holds back the names written by
    // AddRow, and the column test holds back icon changes, so what passes on is a change to a
    // layer name.
    if (FFilling || item->column() != 1 || !OnAcceptEdit) return;
    OnAcceptEdit(item->row(), item->column(), item->text());
  });
}

// Writes one cell, creating its item on first use. The name column holds plain text; the two
// picture columns keep their code under UserRole, so the cell shows just the icon while CellText
// can still read the state.
void TfrmLayerSelector::SetCell(int row, int column, const QString& value) {
  QTableWidgetItem* item = LayersGrid->item(row, column);
  if (item == nullptr) {
    item = new QTableWidgetItem();
    LayersGrid->setItem(row, column, item);
  }
  if (column == 1) {
    item->setText(value);
  } else {
    item->setData(Qt::UserRole, value);
    item->setIcon(CellIcon(value));
    // Editing is opened for the whole grid when a name is double-clicked, so the picture cells
    // have to refuse an editor themselves.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  }
}

// Reads back what SetCell stored: the name, or the code behind a picture. A missing cell gives an
// empty string, which matches none of the codes.
QString TfrmLayerSelector::CellText(int row, int column) const {
  const QTableWidgetItem* item = LayersGrid->item(row, column);
  if (item == nullptr) return QString();
  return column == 1 ? item->text() : item->data(Qt::UserRole).toString();
}

bool TfrmLayerSelector::RowMarked(int row) const {
  return row >= 0 && row < LayersGrid->rowCount() && LayersGrid->selectionModel()->isRowSelected(row, QModelIndex());
}

// The Rows flag widens the one index to the whole row, which RowMarked needs to count it as
// selected. Other rows keep their marks, and a row outside the grid is ignored.
void TfrmLayerSelector::MarkRow(int row, bool marked) {
  if (row < 0 || row >= LayersGrid->rowCount()) return;
  LayersGrid->selectionModel()->select(LayersGrid->model()->index(row, 0),
                                       (marked ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                           QItemSelectionModel::Rows);
}

void TfrmLayerSelector::UnmarkAll() { LayersGrid->clearSelection(); }

// Appends a row, which gives it the index of a layer appended at the same time. A visible,
// unlocked layer gets the codes "1" and "3"; a hidden, locked one gets "0" and "2".
void TfrmLayerSelector::AddRow(const std::string& name, bool visible, bool enabled) {
  FFilling = true;
  const int row = LayersGrid->rowCount();
  LayersGrid->insertRow(row);
  SetCell(row, 0, visible ? "1" : "0");
  SetCell(row, 1, QString::fromStdString(name));
  SetCell(row, 2, enabled ? "3" : "2");
  FFilling = false;
}

// Rebuilds the grid from the diagram and makes layer 0 current. A diagram without layers is given
// "Layer0" first, so there is a row to mark at the end. Marks from before the call are lost.
void TfrmLayerSelector::LoadLayers(TOvScreen& screen) {
  TOvDiagram& d = screen.OvDiagram();
  d.CurrLayer = 0;
  LayersGrid->setRowCount(0);
  if (d.LayerCount() == 0) {
    d.AddLayer("Layer0");
    AddRow("Layer0", true, true);
  } else {
    for (size_t i = 0; i < d.LayerCount(); ++i) {
      const TDiagramLayer* layer = d.LayerAt(int(i));
      AddRow(layer->Name, layer->Visible, layer->Enabled);
    }
  }
  UnmarkAll();
  MarkRow(d.CurrLayer, true);
}

// Compares the number of rows with the number of layers. A reload also resets the current layer to
// 0 and clears the marks, so callers must read neither before this call.
void TfrmLayerSelector::EnsureLoaded(TOvScreen& screen) {
  // A screen read from its file after the pane showed it has new layers:
  // the rows follow them before any change.
  if (int(screen.OvDiagram().LayerCount()) != LayersGrid->rowCount()) LoadLayers(screen);
}

void TfrmLayerSelector::AddLayer(TOvScreen& screen) {
  EnsureLoaded(screen);
  TOvDiagram& d = screen.OvDiagram();
  // At the limit nothing is added and the project is not marked modified.
  if (int(d.LayerCount()) >= kMaxLayers) return;
  const std::string name = TOvDiagram::NewLayerName(d);
  d.AddLayer(name);
  AddRow(name, true, true);
  UnmarkAll();
  if (MarkModified) MarkModified();
}

// Asks once for all marked rows, then deletes from the last row to the first, so the rows still to
// visit keep their numbers. With rows 1 and 3 of four marked, 3 goes first, then 1, and a control
// on layer 2 ends up on layer 1.
void TfrmLayerSelector::RemoveSelectedLayers(TOvScreen& screen) {
  int marked = 0;
  for (int r = 0; r < LayersGrid->rowCount(); ++r) marked += RowMarked(r) ? 1 : 0;
  const QString question = QString("Are you sure you want to delete all %1 selected layer(s)? All controls placed "
                                   "on selected layer(s) will be deleted too.")
                               .arg(marked);
  // Without a dialog object there is no consent, so nothing is deleted; the same holds for an
  // answer other than yes.
  if (Dialogs == nullptr || Dialogs->ConfirmYesNo("Delete layer", question, QString()) != qb::ide::idYes) return;
  TOvDiagram& d = screen.OvDiagram();
  for (int r = LayersGrid->rowCount() - 1; r >= 0; --r) {
    if (!RowMarked(r)) continue;
    // Row 0 is kept whatever else is marked, which guarantees that one layer remains. It is
    // visited last, so the other marked layers are already gone when the message appears.
    if (r == 0) {
      Dialogs->ShowInfo("", "You can not delete all layers. Screen must always have at least one layer.", QString());
      continue;
    }
    // The layer's controls go with it; the controls of the layers above it
    // keep their layer, which moves down by one.
    for (size_t i = d.ControlCount(); i-- > 0;) {
      // Counting down keeps the indexes still to come valid when a control is taken out of the
      // list.
      TCustomDiagramBlock* b = d.Controls(i);
      if (b->Layer == r)
        d.RemoveControl(b);
      else if (b->Layer > r)
        --b->Layer;
    }
    if (size_t(r) < d.Layers.Items.size()) d.Layers.Items.erase(d.Layers.Items.begin() + r);
    // Keeps the current layer inside the shortened list: if layer 3 of four was current and is
    // deleted, three remain and the current one becomes 2.
    if (d.CurrLayer >= int(d.LayerCount())) d.CurrLayer = int(d.LayerCount()) - 1;
    LayersGrid->removeRow(r);
    if (MarkModified) MarkModified();
  }
  d.RequestPaint();
}

// Flips a layer between shown and hidden. The code in the cell decides the direction, and cell and
// layer flag are then set together so they stay in step. A row without a layer or without a known
// code changes nothing.
void TfrmLayerSelector::ToggleLayerVisible(TOvScreen& screen, int row) {
  EnsureLoaded(screen);
  TDiagramLayer* layer = screen.OvDiagram().LayerAt(row);
  if (layer == nullptr) return;
  const QString cell = CellText(row, 0);
  if (cell == "1") {
    SetCell(row, 0, "0");
    layer->Visible = false;
  } else if (cell == "0") {
    SetCell(row, 0, "1");
    layer->Visible = true;
  } else {
    return;
  }
  if (!layer->Visible) {
    // What is hidden is no longer selected: keys and the inspector act on
    // what the screen shows.
    TOvDiagram& d = screen.OvDiagram();
    bool deselected = false;
    // Goes backwards because deselecting a control shortens the list being walked.
    for (size_t i = d.SelectedCount(); i-- > 0;)
      if (TCustomDiagramBlock* b = d.Selecteds(i); b->Layer == row) {
        d.Select(b, false);
        deselected = true;
      }
    // Listeners are told once, after the loop, and just when a control really lost its selection.
    if (deselected)
      if (auto* c = screen.View().Controller(); c && c->OnSelectionChanged) c->OnSelectionChanged();
  }
  // The flag is kept with the screen.
  if (MarkModified) MarkModified();
  screen.OvDiagram().RequestPaint();
}

// Switches the lock of the topmost marked row on or off, despite the name. Further marked rows are
// not toggled; with no row marked the index stays at -1.
void TfrmLayerSelector::MakeLayerObjectsSelectable(TOvScreen& screen) {
  TOvDiagram& d = screen.OvDiagram();
  int row = -1;
  for (int r = 0; r < LayersGrid->rowCount() && row < 0; ++r)
    if (RowMarked(r)) row = r;
  TDiagramLayer* layer = d.LayerAt(row);
  if (layer == nullptr) return;
  layer->Enabled = !layer->Enabled;
  if (layer->Enabled) {
    SetCell(row, 2, "3");
    TOvDiagram::SelectLayerControls(d, row);
  } else {
    SetCell(row, 2, "2");
  }
  // crNoSelect is a bit position, not a mask. The bit is set and cleared on its own, so the other
  // restrictions of a control survive locking and unlocking.
  const int64_t noSelect = int64_t(1) << crNoSelect;
  const bool locked = !layer->Enabled;
  for (size_t i = 0; i < d.ControlCount(); ++i) {
    TCustomDiagramBlock* b = d.Controls(i);
    if (b->Layer != d.CurrLayer) continue;
    if (locked)
      b->Restrictions |= noSelect;
    else if (CellText(row, 2) == "3")
      b->Restrictions &= ~noSelect;
  }
  d.RequestPaint();
}

void TfrmLayerSelector::MarkLayerRow(int row, TOvScreen* screen) {
  if (row < 0 || row >= LayersGrid->rowCount() || screen == nullptr) return;
  // Keeps the grid from sending its own signals while marks are changed in answer to a selection.
  const QSignalBlocker block(LayersGrid);
  // A single selected control leaves just its own layer marked. With more selected, earlier marks
  // stay, so rows 0 and 2 can be marked together.
  if (screen->OvDiagram().SelectedCount() == 1) UnmarkAll();
  MarkRow(row, true);
}

void TfrmLayerSelector::Update(TCommand& command) {
  const std::string& n = command.GetName();
  // A command carries either a screen or a TLayerStruct, so at least one of these casts gives
  // null. Each branch tests the one it needs and does nothing when it is missing.
  auto* screen = dynamic_cast<TOvScreen*>(command.GetObject());
  auto* layer = dynamic_cast<TLayerStruct*>(command.GetObject());
  if (n == "load all layers") {
    if (screen) LoadLayers(*screen);
  } else if (n == "add new layer") {
    if (screen) AddLayer(*screen);
  } else if (n == "remove layer") {
    if (screen) RemoveSelectedLayers(*screen);
  } else if (n == "set layer (not)visible") {
    if (layer && layer->Screen) ToggleLayerVisible(*layer->Screen, layer->Row);
  } else if (n == "lock layer") {
    if (screen) MakeLayerObjectsSelectable(*screen);
  } else if (n == "select all layer objects") {
    if (screen) {
      TOvScreen& s = *screen;
      TOvDiagram::SelectLayerControls(s.OvDiagram(), s.OvDiagram().CurrLayer);
      s.OvDiagram().RequestPaint();
    }
  } else if (n == "layer grid dbl clicked") {
    if (layer == nullptr || layer->Screen == nullptr) return;
    if (layer->Column == 0) {
      ToggleLayerVisible(*layer->Screen, layer->Row);
    } else if (layer->Column == 1) {
      // The grid normally refuses editing. It is opened here just before the editor starts, and
      // the next cell click closes it again.
      LayersGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
      if (QTableWidgetItem* item = LayersGrid->item(layer->Row, 1)) LayersGrid->editItem(item);
    } else if (layer->Column == 2) {
      MakeLayerObjectsSelectable(*layer->Screen);
    }
    if (MarkModified) MarkModified();
  } else if (n == "clear all layers") {
    LayersGrid->setRowCount(0);
  } else if (n == "clear all layers selection") {
    UnmarkAll();
  } else if (n == "layer grid cell selected") {
    MarkLayerRow(int(reinterpret_cast<intptr_t>(command.GetPointer())), screen);
  }
}

// ---- the controller -----------------------------------------------------------------------

TLayerSelectorController::TLayerSelectorController()
    : FModel(std::make_unique<TLayerSelectorModel>()), FWindow(std::make_unique<TfrmLayerSelector>()) {
  FOwnDialogs = std::make_unique<qb::ide::TQtDialogs>(FWindow.get());
  FWindow->Dialogs = FOwnDialogs.get();
  FWindow->MarkModified = [] {
    // With no active project there is nothing to mark, and the change goes unrecorded.
    if (auto* p = qb::designer::ActiveDesignerProject) {
      p->SetModified(true);
      p->SetDesignModified(true);
    }
  };
  FWindow->OnDblClick = [this](int row, int column) {
    SendCommand(std::make_unique<TCommand>("layer grid dbl clicked", nullptr,
                                           new TLayerStruct("", row, FModel->ActiveScreen(), column, 0), "", 0, true));
  };
  FWindow->OnAcceptEdit = [this](int row, int column, const QString& text) {
    // The screen is left null because Relay applies the name to the active screen. The command
    // name is matched letter by letter in Relay and HandleObject, so its spelling can only change
    // in all places together.
    SendCommand(std::make_unique<TCommand>("layer grid acepted edit", nullptr,
                                           new TLayerStruct(text.toStdString(), row, nullptr, column, 0), "", 0, true));
  };
  FWindow->OnVisibleClicked = [this](int row) {
    SendCommand(std::make_unique<TCommand>("set layer (not)visible", nullptr,
                                           new TLayerStruct("", row, FModel->ActiveScreen(), 0, 0), "", 0, true));
  };
  FWindow->OnCellSelected = [this](int row, int column) {
    // The closing 1 is the FromGrid flag, which Relay turns into the text "True".
    SendCommand(std::make_unique<TCommand>("layer grid cell selected", nullptr,
                                           new TLayerStruct("", row, FModel->ActiveScreen(), column, 1), "", 0, true));
  };
  // Makes the window an observer of the model; without this the commands relayed by the model
  // would never reach Update.
  FModel->Attach(FWindow.get());
  // Runs the action and then refreshes the enabled states, since adding or removing a layer can
  // change whether deletion is allowed.
  auto bind = [this](QAction* a, std::function<void()> run) {
    QObject::connect(a, &QAction::triggered, FWindow.get(), [this, run] {
      run();
      UpdateActions();
    });
  };
  bind(FWindow->actAddLayer, [this] { SendObject("add new layer", FModel->ActiveScreen()); });
  bind(FWindow->actDeleteLayer, [this] { SendObject("remove layer", FModel->ActiveScreen()); });
  bind(FWindow->actSetLayerVisible, [this] {
    TOvScreen* s = FModel->ActiveScreen();
    // The menu action works on the current layer, not on the marked rows. Without an active screen
    // it sends row 0 with a null screen, which Update ignores.
    SendCommand(std::make_unique<TCommand>("set layer (not)visible", nullptr,
                                           new TLayerStruct("", s ? s->OvDiagram().CurrLayer : 0, s, 0, 0), "", 0,
                                           true));
  });
  bind(FWindow->actLockLayer, [this] { SendObject("lock layer", FModel->ActiveScreen()); });
  bind(FWindow->actShowAllLayerObjects, [this] { SendObject("select all layer objects", FModel->ActiveScreen()); });
  UpdateActions();
}

TLayerSelectorController::~TLayerSelectorController() {
  // The connected lambdas use this controller and its model, so they are cut off before either
  // goes. The model is then released before the window that is attached to it.
  for (QAction* a : FWindow->actions()) QObject::disconnect(a, nullptr, FWindow.get(), nullptr);
  FModel.reset();
  FWindow.reset();
}

void TLayerSelectorController::UpdateActions() {
  TOvScreen* s = FModel->ActiveScreen();
  for (QAction* a : {FWindow->actAddLayer, FWindow->actSetLayerVisible, FWindow->actLockLayer,
                     FWindow->actShowAllLayerObjects})
    a->setEnabled(s != nullptr);
  // Deleting needs at least two layers, because the first one cannot be removed.
  FWindow->actDeleteLayer->setEnabled(s != nullptr && s->OvDiagram().LayerCount() > 1);
}

void TLayerSelectorController::HandleText(const std::string& name, const std::string&) {
  // The screens were read again: the active one's layers come anew.
  if (name == "load PNRA from file" && FModel->ActiveScreen() != nullptr) FWindow->LoadLayers(*FModel->ActiveScreen());
}

void TLayerSelectorController::HandleObject(const std::string& name, TObject* object) {
  if (name == "require layers form") {
    SendObject("show layers form", FWindow.get());
  } else if (name == "send active diagram control") {
    // An object that is not a screen casts to null, which leaves no active screen: Update then
    // loads nothing and the actions are disabled below.
    FModel->SetActiveScreen(dynamic_cast<TOvScreen*>(object));
    SendObject("load all layers", FModel->ActiveScreen());
  } else if (name == "load all layers" || name == "add new layer" || name == "remove layer" ||
             name == "set layer (not)visible" || name == "lock layer" || name == "layer grid acepted edit" ||
             name == "layer grid dbl clicked" || name == "clear all layers" || name == "clear all layers selection" ||
             name == "select all layer objects" || name == "layer grid cell selected") {
    FModel->Relay(name, object);
  } else {
    // Names not listed above leave early, so a new layer command has to be added to this list as
    // well as to Update before it has an effect.
    return;
  }
  UpdateActions();
}

}  // namespace qb::workspace
