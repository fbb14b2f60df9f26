/*
 * Shows a message list as a table and lets the user filter, copy and open its rows. The list
 * reports its changes to the model through the observer calls, and the model passes them on to the
 * view as Qt's insert and reset notices. The check boxes only set a filter on the list, which
 * decides what rows there are. Opening a message leaves through two callbacks, so the window
 * itself knows nothing of editors or search paths.
 */
#include "ide/shell/build/messages_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "ide/common/file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::ide {

using platform::AnsiToQString;


// Warnings and ROM usage share purple; a kind without a case gets the normal text colour.
platform::TColor MessageKindColor(uint8_t kind) {
  switch (kind) {
    case imkError: return platform::clRed;
    case imkWarning: return platform::clPurple;
    case imkHint: return platform::clNavy;
    case imkDiagnostics: return platform::clTeal;
    case imkRamUsage: return platform::clBlue;
    case imkRomUsage: return platform::clPurple;
    case imkSummary: return platform::clGreen;
    default: return platform::clWindowText;
  }
}

// The model holds a reference, not a copy, and registers itself as the list's observer, so the
// list must outlive it.
TIdeMessagesModel::TIdeMessagesModel(TMessageList& list, QObject* parent) : QAbstractTableModel(parent), FList(list) {
  FList.SetObserver(this);
}

// Without this the list would go on calling a deleted observer.
TIdeMessagesModel::~TIdeMessagesModel() { FList.SetObserver(nullptr); }

// Qt also asks for the children of a cell. In a flat table that answer has to be 0, hence the test
// of the parent here and in columnCount.
int TIdeMessagesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FList.RowCount(); }
int TIdeMessagesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant TIdeMessagesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FList.RowCount()) return {};
  const TIdeMessage& m = FList.Row(index.row());
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0: return QString::number(m.Line);
      // A message of the IDE's own (a missing source named before the
      // build) has no number.
      case 1: return m.Code == 0 ? QString() : QString::number(m.Code);
      case 2: return TextForWindow(m.Text);
      default: return TextForWindow(m.FileName);
    }
  }
  // The colour depends on the row's kind alone, so all four cells of a row share it.
  if (role == Qt::ForegroundRole) return QBrush(platform::ColorToQColor(MessageKindColor(m.Kind)));
  return {};
}

QVariant TIdeMessagesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kCaptions[] = {"Line", "Message No.", "Message Text", "Unit"};
  return section >= 0 && section < 4 ? QString(kCaptions[section]) : QVariant();
}

// A single row is announced, so first and last are the same number. Qt needs the list's change to
// happen between the begin call and its matching end call, for rows and resets alike.
void TIdeMessagesModel::BeginAddRow(int32_t row) { beginInsertRows(QModelIndex(), row, row); }
void TIdeMessagesModel::EndAddRow(int32_t) { endInsertRows(); }
void TIdeMessagesModel::BeginReset() { beginResetModel(); }
void TIdeMessagesModel::EndReset() { endResetModel(); }

TfrmBuildStatus::TfrmBuildStatus(QWidget* parent) : QWidget(parent) {
  setObjectName("frmBuildStatus");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(this);
  bar->setMovable(false);
  bar->setFloatable(false);
  FHints = new QCheckBox("Hints", bar);
  FHints->setObjectName("chbxHints");
  FWarnings = new QCheckBox("Warnings", bar);
  FWarnings->setObjectName("chbxWarnings");
  FErrors = new QCheckBox("Errors", bar);
  FErrors->setObjectName("chbxErrors");
  for (QCheckBox* box : {FHints, FWarnings, FErrors}) {
    bar->addWidget(box);
    // The handler reads all three boxes again, so it need not know which one was toggled.
    connect(box, &QCheckBox::toggled, this, [this] { chbxErrorsClick(); });
  }
  layout->addWidget(bar);
  // FList is a member of this widget while the model is its child object, which is why the
  // destructor has to order their ends itself.
  FModel = new TIdeMessagesModel(FList, this);
  FView = new QTableView(this);
  FView->setObjectName("MessagesList");
  FView->setModel(FModel);
  FView->setShowGrid(true);
  FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FView->setSelectionBehavior(QAbstractItemView::SelectRows);
  FView->setSelectionMode(QAbstractItemView::SingleSelection);
  FView->verticalHeader()->hide();
  FView->verticalHeader()->setDefaultSectionSize(FView->fontMetrics().height() + 4);
  const int widths[] = {150, 100, 350, 300};
  for (int c = 0; c < 4; ++c) FView->setColumnWidth(c, widths[c]);
  FView->setContextMenuPolicy(Qt::CustomContextMenu);
  FPopup = new QMenu(this);
  FPopup->setObjectName("AdvPopupMenu1");
  FPopup->addAction("Copy as text", this, [this] { Copyastext1Click(); })->setObjectName("Copyastext1");
  FPopup->addAction("Copy all as text", this, [this] { Copyallastext1Click(); })->setObjectName("Copyallastext1");
  // The view reports the position in the coordinates of its viewport, not of its frame, so the
  // viewport has to do the mapping; otherwise the header would shift the menu.
  connect(FView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { FPopup->popup(FView->viewport()->mapToGlobal(p)); });
  connect(FView, &QAbstractItemView::doubleClicked, this, [this] { MessagesListDblClick(); });
  layout->addWidget(FView);
}

TfrmBuildStatus::~TfrmBuildStatus() {
  // The model watches FList, which goes before the widget's children do.
  FView->setModel(nullptr);
  // Deleting a child takes it off its parent's list, so QWidget's destructor does not delete the
  // model again.
  delete FModel;
}

int32_t TfrmBuildStatus::AddMessage(std::unique_ptr<TIdeMessage> message) {
  int32_t row = FList.AddMessage(std::move(message));
  if (row >= 0) FView->scrollTo(FModel->index(row, 0));
  return row;
}

void TfrmBuildStatus::ClearMessages() { FList.ClearMessages(); }
void TfrmBuildStatus::ApplyFilter() { FList.ApplyFilter(); }

void TfrmBuildStatus::chbxErrorsClick() {
  // The order in the braces is hints, warnings, errors.
  FList.SetFilter(TMessageFilter{FHints->isChecked(), FWarnings->isChecked(), FErrors->isChecked()});
}

// Message 1501 is about search paths and is not passed to OnOpenMessage, even when
// OnEditSearchPaths is unset. The callbacks may be empty; the double-click then does nothing.
void TfrmBuildStatus::MessagesListDblClick() {
  const QModelIndex current = FView->currentIndex();
  if (!current.isValid() || current.row() >= FList.RowCount()) return;
  const TIdeMessage& m = FList.Row(current.row());
  if (m.Code == 1501) {
    if (OnEditSearchPaths) OnEditSearchPaths();
  } else if (OnOpenMessage) {
    OnOpenMessage(m);
  }
}

void TfrmBuildStatus::ShowMessageAt(int32_t row) {
  if (row < 0 || row >= FList.RowCount()) return;
  const QModelIndex index = FModel->index(row, 0);
  FView->scrollTo(index);
  // The current index must be set before MessagesListDblClick runs, because that method takes its
  // row from there and not from a parameter.
  FView->setCurrentIndex(index);
  FView->selectRow(row);
  MessagesListDblClick();
}

void TfrmBuildStatus::Copyastext1Click() {
  const QModelIndex current = FView->currentIndex();
  if (!current.isValid()) return;
  QApplication::clipboard()->setText(TextForWindow(FList.RowText(current.row())));
}

void TfrmBuildStatus::Copyallastext1Click() {
  const std::string all = FList.AllRowsText();
  // With no rows the clipboard keeps what it holds.
  if (!all.empty()) QApplication::clipboard()->setText(TextForWindow(all));
}

}  // namespace qb::ide
