/*
 * Shows the simulator's data memory as a table of sixteen editable byte columns and one of
 * characters. The model keeps no copy of the bytes: it asks the bound simulator whenever a cell is
 * needed, and the delegate draws the answer. Model, delegate and window share the Live flag, which
 * the window clears for a run and sets again afterwards. ResumeHistory therefore has to come
 * before RefreshRamGrid, which does nothing while the flag is off.
 */
#include "ide/debugger-tools/ram_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "compiler/sim/debugger.h"
#include "ide/debugger-tools/core/ram_dump.h"

namespace qb::ide {

namespace {
// Counted from 0, after the byte columns 0 to 15. The Ram... helpers count rows and columns from
// 1, hence the + 1 in the calls to them.
constexpr int kCharColumn = 16;
}

// The reset makes attached views drop their old indexes. The row count is worked out only here, so
// a different memory size needs a new Bind; a null simulator leaves an empty table.
void TRamGridModel::Bind(TAbstractDebuger* sim) {
  beginResetModel();
  FSim = sim;
  FRows = sim ? RamGridRows(sim->DeviceInfo().RamEnd) - 1 : 0;
  endResetModel();
}

// The table is flat: a valid parent is a cell, and cells have no children.
int TRamGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }
int TRamGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 17; }

QVariant TRamGridModel::data(const QModelIndex& index, int role) const {
  // While a run is in progress this returns before the simulator is touched, so a view may ask at
  // any time.
  if (!FSim || !Live || !index.isValid()) return {};
  const int row = index.row() + 1;
  if (index.column() == kCharColumn) {
    // The character column answers for its text alone. It reports no colour, and the delegate then
    // falls back to the palette's text colour.
    if (role != Qt::DisplayRole) return {};
    return QString::fromStdString(
        RamCharText([this](int32_t a) { return FSim->ReadDataRaw(a); }, row));
  }
  const int32_t address = RamCellAddress(index.column() + 1, row);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return QString::fromStdString(RamByteText(FSim->ReadDataRaw(address)));
    case Qt::ForegroundRole:
      return FSim->DataChanged(address) ? QColor(Qt::red) : QApplication::palette().color(QPalette::Text);
    case Qt::TextAlignmentRole:
      return int(Qt::AlignCenter);
    default:
      return {};
  }
}

QVariant TRamGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal)
    return section == kCharColumn ? QString("ASCII") : QString::fromStdString(RamColumnHeading(section + 1));
  return QString::fromStdString(RamRowAddress(section + 1));
}

Qt::ItemFlags TRamGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Bytes can be edited only with a simulator bound; the character column is derived from them and
  // stays read-only.
  if (index.isValid() && index.column() != kCharColumn && FSim) f |= Qt::ItemIsEditable;
  return f;
}

bool TRamGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !FSim || !index.isValid() || index.column() == kCharColumn) return false;
  const int32_t address = RamCellAddress(index.column() + 1, index.row() + 1);
  const std::string text = value.toString().toStdString();
  if (ApplyRamCellEdit(*FSim, address, text)) {
    // The text is parsed a second time to get the number for the listener, which hears only of
    // edits that were accepted.
    int32_t written = 0;
    ParseRamCellText(text, written);
    if (OnRefresh) OnRefresh(address, written);
  }
  // The cell shows the stored byte again, whatever was typed.
  emit dataChanged(index, this->index(index.row(), kCharColumn));
  return true;
}

void TRamGridModel::Changed() {
  // Without rows there is no valid corner cell to report.
  if (FRows > 0) emit dataChanged(index(0, 0), index(FRows - 1, kCharColumn));
}

// Draws the cells itself: the character text gives way to "..." when it is
// wider than its cell, and every drawing is counted.
class TRamCellDelegate : public QStyledItemDelegate {
 public:
  // The window is both the parent, which deletes the delegate, and the holder of the counter that
  // the const paint method raises through the reference.
  TRamCellDelegate(TfrmWatchRAM& window) : QStyledItemDelegate(&window), FWindow(window) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    ++FWindow.FPainted;
    const TRamGridModel* model = FWindow.FModel;
    if (!model->Simulator() || !model->Live) return;
    const QRect r = option.rect.adjusted(2, 2, -2, -2);
    painter->save();
    // The selection is painted over the base colour, and the text keeps its own colour, so a
    // changed byte stays red when selected.
    painter->fillRect(r, option.palette.color(QPalette::Base));
    if (option.state & QStyle::State_Selected) painter->fillRect(r, option.palette.color(QPalette::Highlight));
    const QString text = index.data(Qt::DisplayRole).toString();
    const QVariant colour = index.data(Qt::ForegroundRole);
    painter->setPen(colour.isValid() ? colour.value<QColor>() : option.palette.color(QPalette::Text));
    // The text needs two pixels to spare: a cell 32 wide leaves 28 after the inset, so up to 26
    // fit. A byte that does not fit becomes a single dot rather than a cut-off number that could
    // be misread.
    const int width = option.fontMetrics.horizontalAdvance(text);
    const QPoint corner = r.topLeft() + QPoint(2, 1);
    const QRect textRect(corner, r.bottomRight());
    if (index.column() == kCharColumn)
      painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, width <= r.width() - 2 ? text : QString("..."));
    else if (width <= r.width() - 2)
      painter->drawText(r, Qt::AlignCenter, text);
    else
      painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, ".");
    painter->restore();
  }

 private:
  TfrmWatchRAM& FWindow;
};

TfrmWatchRAM::TfrmWatchRAM(QWidget* parent) : QWidget(parent) {
  setObjectName("frmWatchRAM");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Pages = new QTabWidget(this);
  JvStringGrid_Ram = new QTableView;
  JvStringGrid_Ram->setObjectName("JvStringGrid_Ram");
  // The view does not take ownership of its model or delegate, so both get this window as parent.
  // The table itself gets its parent from addTab.
  FModel = new TRamGridModel(this);
  JvStringGrid_Ram->setModel(FModel);
  JvStringGrid_Ram->setItemDelegate(new TRamCellDelegate(*this));
  JvStringGrid_Ram->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
  JvStringGrid_Ram->setTabKeyNavigation(true);
  JvStringGrid_Ram->setSelectionMode(QAbstractItemView::ContiguousSelection);
  JvStringGrid_Ram->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  JvStringGrid_Ram->horizontalHeader()->setMinimumSectionSize(20);
  JvStringGrid_Ram->horizontalHeader()->setDefaultSectionSize(32);
  JvStringGrid_Ram->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
  JvStringGrid_Ram->setColumnWidth(kCharColumn, 236);
  JvStringGrid_Ram->setWordWrap(false);
  Pages->addTab(JvStringGrid_Ram, "RAM");
  layout->addWidget(Pages);
  ResumeHistory();
}

void TfrmWatchRAM::SetDebugger(TAbstractDebuger* sim) {
  FModel->Bind(sim);
  // Set again after the model reset, so the character column keeps its width whatever the reset
  // did to the header.
  JvStringGrid_Ram->setColumnWidth(kCharColumn, 236);
}

void TfrmWatchRAM::ResetPages() {
  while (Pages->count() > 1) Pages->removeTab(1);
  // Only the first page, the dump, remains. The loop removes index 1 each time because later pages
  // move down; removeTab does not delete their widgets.
  Pages->setCurrentIndex(0);
}

// Must be paired with ResumeHistory, or the grid stays frozen.
void TfrmWatchRAM::SuspendHistory() {
  FModel->Live = false;
  // The dump keeps what it showed: nothing is drawn until the run ends.
  JvStringGrid_Ram->viewport()->setUpdatesEnabled(false);
}

void TfrmWatchRAM::ResumeHistory() {
  FModel->Live = true;
  JvStringGrid_Ram->viewport()->setUpdatesEnabled(true);
}

void TfrmWatchRAM::RefreshRamGrid() {
  if (!FModel->Live) return;
  FModel->Changed();
  // repaint draws before returning instead of waiting for the event loop; a hidden grid is left to
  // draw when it is next shown.
  if (JvStringGrid_Ram->isVisible()) JvStringGrid_Ram->viewport()->repaint();
}

void TfrmWatchRAM::SetOnRefresh(std::function<void(int32_t, int32_t)> handler) {
  FModel->OnRefresh = std::move(handler);
}

}  // namespace qb::ide
