/*
 * Keeps the project's bookmarks in a list window and records, replays and lists keyboard macros.
 * In the bookmarks window a change goes to rows_ first and Refill then rebuilds the view from it,
 * so a row's index in the view is also its record's index. The recorder hooks itself into one
 * editor, collects its commands as steps and writes them to a file; Play reads that file and sends
 * the steps through an editor's command processor. The macro list shows one row per macro name,
 * and renaming a row renames its file.
 */
#include "ide/editor/tools/search/bookmarks_window.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ide/common/dialogs.h"
#include "platform/paths.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::ide::editor {

namespace fs = std::filesystem;
using platform::AnsiToQString;
using platform::QStringToAnsi;

// ---- Add/Edit bookmark -------------------------------------------------------------

TfrmAddBookmarkDlg::TfrmAddBookmarkDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAddBookmarkDlg");
  setWindowTitle("Add/Edit bookmark");
  auto* form = new QFormLayout(this);
  AdvSpinEdit1 = new QSpinBox(this);
  AdvSpinEdit1->setObjectName("AdvSpinEdit1");
  AdvSpinEdit1->setMinimum(1);
  AdvSpinEdit1->setValue(1);
  AdvEdit1 = new QLineEdit(this);
  AdvEdit1->setObjectName("AdvEdit1");
  AdvEdit1->setMinimumWidth(300);
  form->addRow("&Line:", AdvSpinEdit1);
  form->addRow("&Comment:", AdvEdit1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("AdvGlowButton1");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("AdvGlowButton2");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Enter in the comment closes with OK.
  connect(AdvEdit1, &QLineEdit::returnPressed, this, &QDialog::accept);
  form->addRow(buttons);
}

// TfrmBookmarks reuses one dialog object for its edits, so the focus is set at each show;
// otherwise it could stay where the last run left it.
void TfrmAddBookmarkDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  AdvEdit1->setFocus();
}

// ---- the Bookmarks window ----------------------------------------------------------

TfrmBookmarks::TfrmBookmarks(QWidget* parent) : QWidget(parent) {
  setObjectName("frmBookmarks");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  AdvToolBar1 = new QToolBar(this);
  AdvToolBar1->setObjectName("AdvToolBar1");
  AdvToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  layout->addWidget(AdvToolBar1);
  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName("ListView1");
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Cells are not edited in place; changes go through the dialog, which updates the record too.
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setHeaderLabels({"ID", "Line", "File Name", "Comment"});
  ListView1->setColumnWidth(2, 200);
  ListView1->setColumnWidth(3, 350);
  ListView1->header()->setSectionsClickable(true);
  ListView1->installEventFilter(this);
  layout->addWidget(ListView1, 1);
  connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int c) { ListView1ColumnClick(c); });
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] {
    // Going through the action keeps its enabled state in force; goto_ is null until SetActions
    // has run.
    if (goto_ && goto_->isEnabled()) goto_->trigger();
  });
  Dialog = new TfrmAddBookmarkDlg(this);
}

void TfrmBookmarks::SetActions(QAction* add, QAction* remove, QAction* edit, QAction* go, QAction* removeAll) {
  for (QAction* a : {add, remove, edit, go, removeAll})
    if (a) AdvToolBar1->addAction(a);
  goto_ = go;
  remove_ = remove;
}

void TfrmBookmarks::Refill(int select) {
  // Clearing drops the selection, so callers that want to keep it pass SelectedRow(), which is
  // evaluated before this runs.
  ListView1->clear();
  // Added as one list: the view takes them in one step.
  QList<QTreeWidgetItem*> items;
  items.reserve(rows_.Count());
  for (const TBookMark& m : rows_.Rows()) {
    QStringList cells;
    for (int c = 0; c < 4; ++c) cells << (c == 2 ? platform::FileNameToQString(m.FileName) : AnsiToQString(TBookmarkRows::Cell(m, c)));
    items.append(new QTreeWidgetItem(cells));
  }
  ListView1->addTopLevelItems(items);
  SelectRow(select);
}

int TfrmBookmarks::SelectedRow() const {
  QTreeWidgetItem* item = ListView1->currentItem();
  // A tree can have a current item that is not selected; that counts as no selection.
  return item && item->isSelected() ? ListView1->indexOfTopLevelItem(item) : -1;
}

void TfrmBookmarks::SelectRow(int index) {
  // An index outside the rows, such as -1, selects nothing.
  if (index >= 0 && index < ListView1->topLevelItemCount())
    ListView1->setCurrentItem(ListView1->topLevelItem(index));
}

bool TfrmBookmarks::AddBookmark(int line, int number, bool suppress, const std::string& comment,
                                const std::string& fileName) {
  if (suppress || !rows_.Add(line, number, comment, fileName)) return false;
  Refill(SelectedRow());
  return true;
}

bool TfrmBookmarks::AddLoaded(const TBookMark& mark) {
  if (!rows_.AddLoaded(mark)) return false;
  Refill(SelectedRow());
  return true;
}

int TfrmBookmarks::AddLoadedRows(const std::vector<TBookMark>& marks) {
  const int added = rows_.AddLoadedRows(marks);
  if (added > 0) Refill(SelectedRow());
  return added;
}

void TfrmBookmarks::ClearBookmarks() {
  rows_.Clear();
  Refill(-1);
}

bool TfrmBookmarks::EditSelectedBookmark(int line, const std::string&) {
  int row = SelectedRow();
  if (row < 0) return false;
  Dialog->AdvSpinEdit1->setValue(1);
  Dialog->AdvSpinEdit1->setMaximum(INT_MAX);
  Dialog->AdvSpinEdit1->setValue(line);
  Dialog->AdvEdit1->setText(AnsiToQString(TBookmarkRows::Cell(rows_.Row(row), 3)));
  // A Runner, when set, stands in for the modal exec and has to return a dialog result code.
  int result = Runner ? Runner(*Dialog) : Dialog->exec();
  if (result != QDialog::Accepted) return false;
  // The record follows the edit, so saving, the duplicate test and the
  // editor's mark agree with what the row shows.
  int oldLine = rows_.Row(row).Line;
  rows_.Edit(row, Dialog->AdvSpinEdit1->value(), QStringToAnsi(Dialog->AdvEdit1->text()));
  // A copy, because the callback may change the rows while it still uses the mark. It is also
  // called when just the comment was edited.
  TBookMark edited = rows_.Row(row);
  Refill(row);
  if (OnBookmarkMoved) OnBookmarkMoved(edited, oldLine);
  return true;
}

void TfrmBookmarks::RemoveBookmark(int line, const std::string& fileName) {
  int before = rows_.Count();
  rows_.Remove(line, fileName);
  // An unchanged count means no row matched, so the view need not be rebuilt.
  if (rows_.Count() != before) Refill(SelectedRow());
}

void TfrmBookmarks::RemoveSelectedBookmark() { RemoveRow(SelectedRow()); }

void TfrmBookmarks::RemoveRow(int index) {
  if (index < 0 || index >= rows_.Count()) return;
  rows_.RemoveAt(index);
  // The row that moves up takes the selection. Removing index 4 of 5 rows selects min(4, 3) = 3;
  // removing the last remaining row gives -1, which selects nothing.
  Refill(std::min(index, rows_.Count() - 1));
}

void TfrmBookmarks::RemoveFileBookmarks(const std::string& fileName) {
  if (rows_.RemoveFile(fileName) > 0) Refill(-1);
}

void TfrmBookmarks::RenameFileBookmarks(const std::string& fileName, const std::string& newName) {
  if (rows_.RenameFile(fileName, newName) > 0) Refill(SelectedRow());
}

void TfrmBookmarks::ShiftLines(const std::string& fileName, int first, int delta) {
  rows_.ShiftLines(fileName, first, delta);
  Refill(SelectedRow());
}

void TfrmBookmarks::ListView1ColumnClick(int column) {
  // A second click on the same column turns the direction round, another column keeps it. From the
  // initial state (column 0, descending) a click on ID sorts ascending, while a click on Line
  // sorts descending.
  if (column == sortColumn_)
    ascending_ = !ascending_;
  else
    sortColumn_ = column;
  rows_.Sort(column, ascending_);
  // The records themselves were reordered, so the old index would now select a different bookmark.
  Refill(-1);
}

bool TfrmBookmarks::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListView1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    if (remove_ && remove_->isEnabled()) remove_->trigger();
    // The key is consumed even when the action is disabled, so the list does not act on it.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- the macro recorder -------------------------------------------------------------

TMacroRecorder::~TMacroRecorder() {
  // The editor would otherwise keep calling a destroyed hook; an editor that goes away first has
  // to be reported through Forget.
  if (editor_) editor_->RemoveCommandHook(this, nullptr);
}

bool TMacroRecorder::StartRecording(TCustomSynEdit& editor, std::string& reason) {
  // The file must be writable before anything is recorded: its folder
  // takes the new file, and a file already there may be replaced.
  std::error_code error;
  const fs::path folder = fs::path(FileName).parent_path();
  fs::create_directories(folder, error);
  const auto refuse = [&](int code) {
    reason = std::strerror(code);
    return false;
  };
  if (FileName.empty()) return refuse(ENOENT);
  // Creating a file needs write and search permission on its folder. A name without a folder is
  // checked against the current directory.
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) return refuse(errno);
  if (fs::is_directory(FileName, error)) return refuse(EISDIR);
  if (fs::exists(FileName, error) && ::access(FileName.c_str(), W_OK) != 0) return refuse(errno);
  // Reached after all checks have passed, so a refused start leaves a running recording and its
  // steps as they were. Dropping the old hook first keeps the recorder attached to one editor at a
  // time.
  Forget(editor_);
  steps_.clear();
  editor_ = &editor;
  editor.AddCommandHook(this, nullptr);
  return true;
}

bool TMacroRecorder::StopRecording() {
  // Unhooked before writing, so no step is added meanwhile. The steps stay in memory until the
  // next StartRecording clears them.
  Forget(editor_);
  return platform::WriteFileReplacing(FileName, WriteMacroText(steps_));
}

void TMacroRecorder::Forget(TCustomSynEdit* editor) {
  // Callers may report whichever editor is closing; one that is not being recorded, or null,
  // changes nothing.
  if (!editor || editor != editor_) return;
  editor_->RemoveCommandHook(this, nullptr);
  editor_ = nullptr;
}

void TMacroRecorder::HookedCommand(TCustomSynEdit&, bool afterProcessing, bool&, TSynEditorCommand& command,
                                   char& ch, void* data, void*) {
  // Taking just the call made after processing records a command once. playing_ keeps a playback
  // in the recorded editor from being recorded as new steps.
  if (!afterProcessing || playing_ || command < 1 || command > 1000) return;
  // Commands that carry other data than a position are not replayable.
  TMacroStep step;
  step.Command = command;
  // Through uint8_t a byte of 128 or more is converted without a sign; Play casts it back to char.
  step.Char = static_cast<uint8_t>(ch);
  if (command == ecGotoXY || command == ecSelGotoXY) {
    if (!data) return;
    // The coordinates are copied out, as the pointer belongs to the caller and the step outlives
    // this call.
    auto* p = static_cast<TBufferCoord*>(data);
    step.HasPosition = true;
    step.Column = p->Char;
    step.Row = p->Line;
  } else if (data) {
    return;
  }
  steps_.push_back(step);
}

bool TMacroRecorder::Play(TCustomSynEdit& editor, std::string& error) {
  // A macro file is small; what is not a regular file is refused, naming it.
  std::string text;
  platform::TReadError why;
  if (!platform::ReadFileBytes(FileName, text, uint64_t(16) << 20, &why)) {
    error = platform::ReadErrorText(why);
    return false;
  }
  std::vector<TMacroStep> steps;
  if (!ReadMacroText(text, steps, error)) return false;
  // Set before the first command, because HookedCommand checks it while the steps run.
  playing_ = true;
  editor.BeginUndoBlock();
  // An exception is turned into the error text so that the undo block is still closed and playing_
  // reset. The steps already played stay in the text.
  try {
    for (const TMacroStep& s : steps) {
      // Each step gets its own position, column before row, and the command receives a pointer to
      // it; steps without one pass null.
      TBufferCoord position{s.Column, s.Row};
      editor.CommandProcessor(s.Command, static_cast<char>(s.Char), s.HasPosition ? &position : nullptr);
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  editor.EndUndoBlock();
  playing_ = false;
  return error.empty();
}

// ---- the macro list ------------------------------------------------------------------

TfrmMacroEditor::TfrmMacroEditor(IDialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
  setObjectName("frmMacroEditor");
  setWindowTitle("Macro Editor");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  AdvToolBar1 = new QToolBar(this);
  AdvToolBar1->setObjectName("AdvToolBar1");
  AdvToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  layout->addWidget(AdvToolBar1);
  JvListView1 = new QListWidget(this);
  JvListView1->setObjectName("JvListView1");
  // F2 renames the selected macro; other keys do not start an edit.
  JvListView1->setEditTriggers(QAbstractItemView::EditKeyPressed);
  JvListView1->installEventFilter(this);
  layout->addWidget(JvListView1, 1);
  // itemChanged also fires when code alters an item, not just after a user's edit; filling_ masks
  // those changes.
  connect(JvListView1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!filling_) JvListView1Edited(item, item->text());
  });
}

void TfrmMacroEditor::SetActions(QAction* start, QAction* stop, QAction* play, QAction* add, QAction* remove) {
  for (QAction* a : {start, stop, play, add, remove})
    if (a) AdvToolBar1->addAction(a);
  delete_ = remove;
}

// Plain concatenation: BaseFolder "/p/" and the name Loop give "/p/Macros/Loop.mac".
std::string TfrmMacroEditor::MacroFile(const std::string& name) const { return BaseFolder + "Macros/" + name + ".mac"; }

void TfrmMacroEditor::AddMacro(const std::string& name) {
  filling_ = true;
  // A macro's name is its file's name.
  auto* item = new QListWidgetItem(platform::FileNameToQString(name), JvListView1);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  // The user role holds the last accepted name, which JvListView1Edited needs to find the old file
  // and to undo a refused edit.
  item->setData(Qt::UserRole, platform::FileNameToQString(name));
  filling_ = false;
}

void TfrmMacroEditor::LoadMacroList() {
  std::vector<std::string> names;
  std::error_code error;
  // Rows are appended without clearing the list, so it should be empty before the call. A folder
  // that cannot be read sets error and adds no rows.
  for (fs::directory_iterator it(BaseFolder + "Macros", error), end; !error && it != end; it.increment(error))
    if (platform::AnsiSameText(it->path().extension().string(), ".mac"))
      names.push_back(it->path().stem().string());
  // Directory order is unspecified, so the names are sorted before they are shown.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) AddMacro(name);
}

std::vector<std::string> TfrmMacroEditor::Names() const {
  std::vector<std::string> names;
  for (int i = 0; i < JvListView1->count(); ++i) names.push_back(platform::QStringToFileName(JvListView1->item(i)->text()));
  return names;
}

int TfrmMacroEditor::SelectedRow() const {
  QListWidgetItem* item = JvListView1->currentItem();
  return item && item->isSelected() ? JvListView1->row(item) : -1;
}

std::string TfrmMacroEditor::SelectedName() const {
  int row = SelectedRow();
  return row < 0 ? std::string() : platform::QStringToFileName(JvListView1->item(row)->text());
}

void TfrmMacroEditor::RemoveSelected() {
  int row = SelectedRow();
  // takeItem hands the item over to the caller, hence the delete. This removes the row alone, not
  // the macro's file.
  if (row >= 0) delete JvListView1->takeItem(row);
}

void TfrmMacroEditor::JvListView1Edited(QListWidgetItem* item, const QString& text) {
  const QString old = item->data(Qt::UserRole).toString();
  if (text == old) return;
  const std::string oldName = platform::QStringToFileName(old), newName = platform::QStringToFileName(text);
  bool ok = IsValidMacroName(newName);
  if (ok) {
    // A macro not yet recorded has no file; only its name changes.
    std::error_code error;
    if (fs::exists(MacroFile(oldName), error)) {
      ok = platform::RenameFileNoReplace(MacroFile(oldName), MacroFile(newName));
    }
  }
  // Both branches below change the item and would fire itemChanged, running this routine again
  // from within itself.
  filling_ = true;
  if (ok) {
    item->setData(Qt::UserRole, text);
  } else {
    item->setText(old);
  }
  filling_ = false;
  if (!ok)
    dialogs_.ShowError("Invalid character", "Attempt to use an invalid character in Macro name",
                       "Macro name can not contain special characters (%, #, $, &&, ^, *, `, ?)");
}

bool TfrmMacroEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == JvListView1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    if (delete_ && delete_->isEnabled()) delete_->trigger();
    // Consumed whether or not the action ran, as in the bookmarks list.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qb::ide::editor
