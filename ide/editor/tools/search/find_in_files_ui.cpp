/*
 * Asks the user what to search for and where, then shows the hits of a search running on another
 * thread. The dialog turns its fields into a job, keeps the histories behind its boxes and saves
 * them in an ini file. The results window hands a job to its worker, whose callbacks only post
 * closures back, so rows and records are touched on the window's own thread alone. A search has a
 * generation number, and closures from a superseded one do nothing. Tree rows and stored records
 * run in parallel, joined by row index.
 */
#include "ide/editor/tools/search/find_in_files_ui.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ide/common/dialogs.h"
#include "ide/editor/tools/search/search_core.h"
#include "platform/paths.h"
#include "platform/ini.h"
#include "platform/qt/form_storage.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::ide::editor {

using platform::AnsiToQString;
using platform::QStringToAnsi;

namespace {

// The name is more than a label: both BoxText overloads choose the text conversion by it.
QComboBox* FindInFilesHistoryBox(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(true);
  // Keeps Qt from adding an entry when Enter is pressed, so the lists change only through the code
  // below.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMaxVisibleItems(10);
  box->setMinimumWidth(300);
  return box;
}

// The folder and mask boxes hold file names (the file system's bytes), the
// text box code page text.
std::string BoxText(const QComboBox* box, const QString& text) {
  return box->objectName() == "ComboBoxTextToFind" ? QStringToAnsi(text) : platform::QStringToFileName(text);
}

// Must make the same choice as the overload above, or an entry would be read from a box with one
// conversion and put back with another.
QString BoxText(const QComboBox* box, const std::string& text) {
  return box->objectName() == "ComboBoxTextToFind" ? AnsiToQString(text) : platform::FileNameToQString(text);
}

std::vector<std::string> Items(const QComboBox* box) {
  std::vector<std::string> items;
  for (int i = 0; i < box->count(); ++i) items.push_back(BoxText(box, box->itemText(i)));
  return items;
}

// Clearing an editable box also empties its edit field, and the first item added to an empty box
// becomes the current one. The typed text is therefore saved first and put back last.
void SetItems(QComboBox* box, const std::vector<std::string>& items) {
  QString text = box->currentText();
  box->clear();
  for (const std::string& item : items) box->addItem(BoxText(box, item));
  box->setEditText(text);
}

// The list makes a round trip as byte strings, the form UpdateHistory works on. The text in the
// edit field stays as it was, because SetItems restores it.
void UpdateBox(QComboBox* box) {
  std::vector<std::string> items = Items(box);
  UpdateHistory(items, BoxText(box, box->currentText()));
  SetItems(box, items);
}

// A list in the form storage: its count and one key per entry.
void StoreItems(platform::TFormStorage& storage, const char* box, const std::vector<std::string>& items) {
  // Keys left from a longer earlier list are not removed here. They do no harm, because
  // RestoreItems reads no further than this count.
  storage.WriteInteger(box, "ItemCount", static_cast<int32_t>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) storage.WriteString(box, "Item" + std::to_string(i), items[i]);
}

std::vector<std::string> RestoreItems(const platform::TFormStorage& storage, const char* box) {
  std::vector<std::string> items;
  // The count comes from a file, so it is forced into range: -3 gives no entries, and a huge
  // number gives at most kHistoryLimit reads.
  const int count = std::clamp(storage.ReadInteger(box, "ItemCount", 0), 0, kHistoryLimit);
  for (int i = 0; i < count; ++i) {
    std::string item = storage.ReadString(box, "Item" + std::to_string(i), "");
    // A missing key reads as empty and is skipped, so the result can be shorter than the stored
    // count.
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

}  // namespace

// ---- the dialog ------------------------------------------------------------------

TfrmFindInFiles::TfrmFindInFiles(IDialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
  setObjectName("frmFindInFiles");
  setWindowTitle("Find In Files");
  auto* layout = new QVBoxLayout(this);
  auto* textRow = new QHBoxLayout;
  ComboBoxTextToFind = FindInFilesHistoryBox(this, "ComboBoxTextToFind");
  auto* textLabel = new QLabel("&Text to find:", this);
  textLabel->setBuddy(ComboBoxTextToFind);
  textRow->addWidget(textLabel);
  textRow->addWidget(ComboBoxTextToFind, 1);
  layout->addLayout(textRow);

  auto* middle = new QHBoxLayout;
  auto* where = new QGroupBox("Where", this);
  where->setObjectName("RadioGroupWhereToSearch");
  auto* wl = new QVBoxLayout(where);
  rbCurrentFile = new QRadioButton("&Current file", where);
  rbOpenFiles = new QRadioButton("&All opened files", where);
  rbDirectories = new QRadioButton("Search in &directories", where);
  rbCurrentFile->setObjectName("rbCurrentFile");
  rbOpenFiles->setObjectName("rbOpenFiles");
  rbDirectories->setObjectName("rbDirectories");
  // Checked before the toggled signals are connected: the handler uses the path and mask widgets,
  // which are still null at this point. The direct call at the end of the constructor sets their
  // first state instead.
  rbCurrentFile->setChecked(true);
  for (QRadioButton* b : {rbCurrentFile, rbOpenFiles, rbDirectories}) {
    wl->addWidget(b);
    // A change of choice fires twice, for the button that goes off and the one that comes on. The
    // handler rereads the state rather than counting signals, so the second call is harmless.
    connect(b, &QRadioButton::toggled, this, [this] { RadioGroupWhereToSearchClick(); });
  }
  auto* options = new QGroupBox("Options", this);
  auto* ol = new QVBoxLayout(options);
  CheckBox2 = new QCheckBox("&Case sensitive", options);
  CheckBox2->setObjectName("CheckBox2");
  CheckBox4 = new QCheckBox("&Whole words", options);
  CheckBox4->setObjectName("CheckBox4");
  ol->addWidget(CheckBox2);
  ol->addWidget(CheckBox4);
  ol->addStretch();
  middle->addWidget(where);
  middle->addWidget(options);
  layout->addLayout(middle);

  auto* folder = new QGroupBox("Search directory options", this);
  auto* fl = new QGridLayout(folder);
  ComboBoxPath = FindInFilesHistoryBox(folder, "ComboBoxPath");
  ComboBoxMask = FindInFilesHistoryBox(folder, "ComboBoxMask");
  auto* pathLabel = new QLabel("Pat&h:", folder);
  pathLabel->setBuddy(ComboBoxPath);
  Button4 = new QPushButton("...", folder);
  Button4->setObjectName("Button4");
  Button4->setToolTip("Click to open Browse for folder dialog");
  CheckBox5 = new QCheckBox("Include &subdirectories", folder);
  CheckBox5->setObjectName("CheckBox5");
  fl->addWidget(pathLabel, 0, 0);
  fl->addWidget(ComboBoxPath, 0, 1);
  fl->addWidget(Button4, 0, 2);
  fl->addWidget(new QLabel("Files mask:", folder), 1, 0);
  fl->addWidget(ComboBoxMask, 1, 1);
  fl->addWidget(CheckBox5, 2, 1);
  layout->addWidget(folder);
  // A path ends with the folder separator once it is left.
  connect(ComboBoxPath->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    // Runs on Enter or when the field loses the focus: "src" becomes "src/", while "src/" and an
    // empty field stay as they are.
    QString path = ComboBoxPath->currentText();
    if (!path.isEmpty() && !path.endsWith('/')) ComboBoxPath->setEditText(path + '/');
  });
  connect(Button4, &QPushButton::clicked, this, [this] {
    QString chosen = QFileDialog::getExistingDirectory(this, "Browse for folder", ComboBoxPath->currentText());
    // A cancelled folder dialog returns an empty string, and the old path then stays.
    if (!chosen.isEmpty()) ComboBoxPath->setEditText(chosen.endsWith('/') ? chosen : chosen + '/');
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ButtonOk = new QPushButton("OK", this);
  ButtonOk->setObjectName("ButtonOk");
  ButtonOk->setDefault(true);
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setObjectName("ButtonCancel");
  buttons->addWidget(ButtonOk);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
  connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] {
    ButtonOk->setEnabled(true);
    reject();
  });
  RadioGroupWhereToSearchClick();
}

int TfrmFindInFiles::WhereToSearch() const {
  return rbDirectories->isChecked() ? 2 : rbOpenFiles->isChecked() ? 1 : 0;
}

// Takes any number: whatever is neither 1 nor 2, such as a bad value from the ini file, selects
// the current file.
void TfrmFindInFiles::SetWhereToSearch(int index) {
  (index == 2 ? rbDirectories : index == 1 ? rbOpenFiles : rbCurrentFile)->setChecked(true);
}

std::string TfrmFindInFiles::TextToFind() const { return QStringToAnsi(ComboBoxTextToFind->currentText()); }

void TfrmFindInFiles::SetTextToFind(const std::string& text) { ComboBoxTextToFind->setEditText(AnsiToQString(text)); }

TFindSettings TfrmFindInFiles::Settings() const {
  TFindSettings s;
  s.Text = TextToFind();
  s.CaseSensitive = CheckBox2->isChecked();
  s.WholeWords = CheckBox4->isChecked();
  return s;
}

// Files stays empty, as the job is meant for the folder walk. Path and mask are converted as file
// names, while the search text, taken through Settings, is converted to the code page.
TFindJob TfrmFindInFiles::FolderJob() const {
  TFindJob job;
  job.Settings = Settings();
  job.Folder = platform::QStringToFileName(ComboBoxPath->currentText());
  job.Mask = platform::QStringToFileName(ComboBoxMask->currentText());
  // An empty mask would match no file at all, so it is read as all files.
  if (job.Mask.empty()) job.Mask = "*.*";
  job.Subfolders = CheckBox5->isChecked();
  return job;
}

void TfrmFindInFiles::AddSearchPath(const std::string& folder) {
  QString path = platform::FileNameToQString(folder);
  // MatchFixedString alone ignores case. The extra flag keeps "Src/" and "src/" apart, as they can
  // be different folders.
  if (ComboBoxPath->findText(path, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
    ComboBoxPath->insertItem(0, path);
  // The folder just given (the active project's) is the one searched next.
  ComboBoxPath->setCurrentIndex(ComboBoxPath->findText(path, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void TfrmFindInFiles::RadioGroupWhereToSearchClick() {
  bool folders = rbDirectories->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxPath, ComboBoxMask, Button4, CheckBox5})
    w->setEnabled(folders);
}

// Brings the text in the field to the top of its list before the dialog is used. With the entries
// a, b, c and the text c, the first and third trade places, giving c, b, a; a text not listed is
// inserted at the top. With an empty field the top entry is offered.
void TfrmFindInFiles::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QString text = ComboBoxTextToFind->currentText();
  if (!text.isEmpty()) {
    int at = ComboBoxTextToFind->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (at < 0) {
      ComboBoxTextToFind->insertItem(0, text);
    } else if (at > 0) {
      QString top = ComboBoxTextToFind->itemText(0);
      ComboBoxTextToFind->setItemText(0, text);
      ComboBoxTextToFind->setItemText(at, top);
    }
  }
  if (ComboBoxTextToFind->count() > 0) ComboBoxTextToFind->setCurrentIndex(0);
  ComboBoxTextToFind->setFocus();
  // Path and mask fall back to their first entry only when empty, so a folder set by AddSearchPath
  // or a path typed earlier is kept.
  if (ComboBoxPath->count() > 0 && ComboBoxPath->currentText().isEmpty()) ComboBoxPath->setCurrentIndex(0);
  if (ComboBoxMask->count() > 0 && ComboBoxMask->currentText().isEmpty()) ComboBoxMask->setCurrentIndex(0);
}

// A missing text or folder closes the dialog with kFindRetry, which tells the caller to show it
// again. Both checks come before the histories and the old results are touched, so a refused OK
// changes neither.
void TfrmFindInFiles::ButtonOkClick() {
  if (ComboBoxTextToFind->currentText().isEmpty()) {
    dialogs_.ShowError("Text to find not specified", "", "");
    done(kFindRetry);
    return;
  }
  if (rbDirectories->isChecked() && ComboBoxPath->currentText().isEmpty()) {
    dialogs_.ShowError("Search directory not specified", "", "");
    done(kFindRetry);
    return;
  }
  // Filled in before the histories are updated, so that the mask list receives "*.*" and not an
  // empty entry.
  if (ComboBoxMask->currentText().isEmpty()) ComboBoxMask->setEditText("*.*");
  UpdateBox(ComboBoxTextToFind);
  UpdateBox(ComboBoxPath);
  UpdateBox(ComboBoxMask);
  // Old rows go here because StartSearch does not clear them. A dialog without a results window
  // skips this step.
  if (Results) {
    Results->ClearResults();
    Results->show();
  }
  accept();
}

// Missing keys give empty lists, the current file and unchecked boxes. The edit fields keep their
// text, so on a new dialog they stay empty until showEvent picks the first entries.
void TfrmFindInFiles::RestoreOptions(const std::string& fileName) {
  platform::TIniFile ini(fileName);
  platform::TFormStorage storage(ini, "frmFindInFiles\\");
  SetItems(ComboBoxTextToFind, RestoreItems(storage, "ComboBoxTextToFind"));
  SetItems(ComboBoxPath, RestoreItems(storage, "ComboBoxPath"));
  SetItems(ComboBoxMask, RestoreItems(storage, "ComboBoxMask"));
  // If this changes the checked button, its toggled signal also enables or disables the folder
  // fields.
  SetWhereToSearch(storage.ReadInteger("RadioGroupWhereToSearch", "ItemIndex", 0));
  CheckBox2->setChecked(storage.ReadBool("CheckBox2", "Checked", false));
  CheckBox4->setChecked(storage.ReadBool("CheckBox4", "Checked", false));
  CheckBox5->setChecked(storage.ReadBool("CheckBox5", "Checked", false));
}

// Section and key names must match those in RestoreOptions. Only list entries are saved, so text
// still being typed is not kept unless it has joined a list.
void TfrmFindInFiles::StoreOptions(const std::string& fileName) const {
  platform::TIniFile ini(fileName);
  platform::TFormStorage storage(ini, "frmFindInFiles\\");
  StoreItems(storage, "ComboBoxTextToFind", Items(ComboBoxTextToFind));
  StoreItems(storage, "ComboBoxPath", Items(ComboBoxPath));
  StoreItems(storage, "ComboBoxMask", Items(ComboBoxMask));
  storage.WriteInteger("RadioGroupWhereToSearch", "ItemIndex", WhereToSearch());
  storage.WriteBool("CheckBox2", "Checked", CheckBox2->isChecked());
  storage.WriteBool("CheckBox4", "Checked", CheckBox4->isChecked());
  storage.WriteBool("CheckBox5", "Checked", CheckBox5->isChecked());
  ini.UpdateFile();
}

// ---- the results window ----------------------------------------------------------

TfrmFindResults::TfrmFindResults(IDialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
  setObjectName("frmFindResults");
  setWindowTitle("Find In Files Results");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar1");
  layout->addWidget(ToolBar);
  auto* split = new QSplitter(Qt::Vertical, this);
  SearchResults = new QTreeWidget(split);
  SearchResults->setObjectName("SearchResults");
  SearchResults->setRootIsDecorated(false);
  SearchResults->setSelectionBehavior(QAbstractItemView::SelectRows);
  SearchResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SearchResults->setHeaderLabels({"Line/Column", "Text", "File Name"});
  SearchResults->setColumnWidth(0, 100);
  SearchResults->setColumnWidth(1, 200);
  SearchResults->setColumnWidth(2, 250);
  HTMLStaticText1 = new QTextBrowser(split);
  HTMLStaticText1->setObjectName("HTMLStaticText1");
  // Stops the browser from following a link and replacing the preview with another page.
  HTMLStaticText1->setOpenLinks(false);
  layout->addWidget(split, 1);
  StatusPanel = new QLabel("No matches", this);
  StatusPanel->setObjectName("StatusPanel");
  layout->addWidget(StatusPanel);
  // The item is null when nothing is current, for example after the list is cleared; the preview
  // is then emptied.
  connect(SearchResults, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    const TFindData* data = item ? ResultData(SearchResults->indexOfTopLevelItem(item)) : nullptr;
    HTMLStaticText1->setHtml(data ? AnsiToQString(data->Preview) : QString());
  });
  connect(SearchResults, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelectedResult(); });
}

TfrmFindResults::~TfrmFindResults() {
  // The worker ends before anything it posts to could go.
  worker_.Stop();
  // Once the worker has ended nothing new can be posted, and closures still queued for this window
  // are discarded by QObject's destructor.
  worker_.Wait();
}

// Either action may be null and is then left out. Each call appends another pair of Goto and Stop
// buttons, so it is meant to be called once.
void TfrmFindResults::SetToolbarActions(QAction* findInFiles, QAction* refresh) {
  if (findInFiles) ToolBar->addAction(findInFiles);
  if (refresh) ToolBar->addAction(refresh);
  QAction* gotoLine = ToolBar->addAction("Goto line");
  gotoLine->setObjectName("actGotoLine");
  gotoLine->setToolTip("Goto Line");
  connect(gotoLine, &QAction::triggered, this, [this] { OpenSelectedResult(); });
  QAction* stop = ToolBar->addAction("Stop Search");
  stop->setObjectName("actStopSearch");
  stop->setToolTip("Stop Search");
  connect(stop, &QAction::triggered, this, [this] { SetStopRequested(true); });
}

void TfrmFindResults::ClearResults() {
  SearchResults->clear();
  data_.clear();
  HTMLStaticText1->clear();
  UpdateCount();
}

// Row n of the tree belongs to data_[n]. Sorting the tree or removing a single row without its
// record would break this. A row of -1, which Qt returns for no item, gives null.
const TFindData* TfrmFindResults::ResultData(int row) const {
  return row >= 0 && row < static_cast<int>(data_.size()) ? data_[row].get() : nullptr;
}

int TfrmFindResults::ResultCount() const { return SearchResults->topLevelItemCount(); }

void TfrmFindResults::AddResult(const TFindData& data) {
  auto* item = new QTreeWidgetItem(
      {QString("%1/%2").arg(data.Line).arg(data.Column), AnsiToQString(data.Text), QString::fromLocal8Bit(data.FileName)});
  // The record is stored before its row is added, so a selection change caused by the new row
  // already finds it.
  data_.push_back(std::make_unique<TFindData>(data));
  SearchResults->addTopLevelItem(item);
  UpdateCount();
}

void TfrmFindResults::UpdateCount() {
  int n = ResultCount();
  StatusPanel->setText(n == 0 ? QString("No matches") : n == 1 ? QString("1 match") : QString("%1 matches").arg(n));
}

// Blocks the window's thread until the file being searched is finished. This cannot deadlock,
// because the worker posts its results without waiting for them to be handled. The replaced search
// never reports its end: its callback is overwritten and its Finish is ignored.
void TfrmFindResults::StartSearch(TFindJob job, std::function<void(bool)> done) {
  // A running search ends first; what it still posts is dropped.
  worker_.Stop();
  worker_.Wait();
  // If search 3 is replaced, this becomes 4, and rows still queued with 3 fail the comparison
  // below. The counter needs no lock, as it is read and changed only on the window's thread.
  const int generation = ++generation_;
  searching_ = true;
  done_ = std::move(done);
  TFindSink sink;
  sink.Found = [this, generation](const TFindData& data) {
    // The record is captured by value, since the worker's reference need not outlive the call that
    // reports it.
    QMetaObject::invokeMethod(this, [this, generation, data] {
      if (generation == generation_) AddResult(data);
    }, Qt::QueuedConnection);
  };
  sink.Unreadable = [this, generation](const std::string& fileName) {
    QMetaObject::invokeMethod(this, [this, generation, fileName] {
      if (generation == generation_)
        dialogs_.ShowError("Access is denied.", "Can not open \"" + QString::fromLocal8Bit(fileName) + "\"", "");
    }, Qt::QueuedConnection);
  };
  worker_.Start(std::move(job), std::move(sink), [this, generation](bool stopped) {
    // Queued from the same thread as the rows and after them, so Qt delivers it last and the
    // callback sees the complete list.
    QMetaObject::invokeMethod(this, [this, generation, stopped] { Finish(stopped, generation); },
                              Qt::QueuedConnection);
  });
}

void TfrmFindResults::Finish(bool stopped, int generation) {
  if (generation != generation_) return;
  // Cleared before the callback runs, so Searching() is already false there. The SearchFinished
  // signal follows the callback.
  searching_ = false;
  if (stopped) SetStopRequested(false);
  if (auto done = std::move(done_)) done(stopped);
  done_ = nullptr;
  emit SearchFinished(stopped);
}

void TfrmFindResults::SetStopRequested(bool flag) {
  if (flag) worker_.Stop();
}

// Must be called on the window's thread, since it handles the posted events itself.
void TfrmFindResults::WaitForSearch() {
  worker_.Wait();
  // Queued calls travel as MetaCall events. Sending them now adds the last rows and runs Finish,
  // with its callback, before this returns, without going back to the event loop.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TfrmFindResults::OpenSelectedResult() {
  // With no current item the index is -1 and no record is found, so nothing opens.
  const TFindData* data = ResultData(SearchResults->indexOfTopLevelItem(SearchResults->currentItem()));
  // The file may have been deleted or renamed since it was searched.
  if (!data || !platform::FileExists(data->FileName)) return;
  if (OnOpenResult) OnOpenResult(data->FileName, data->Line, data->Column, static_cast<int>(SearchText.size()));
}

void TfrmFindResults::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OpenSelectedResult();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    // Only hides the window; a running search goes on and keeps adding rows.
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace qb::ide::editor
