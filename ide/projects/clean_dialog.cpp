/*
 * Runs the folder walk and the deletion on worker threads, while widgets and the project are
 * changed on the window thread. Showing the dialog starts a scan; Clean reads the ticks and starts
 * a thread that scans again and deletes. A worker hands its result to TakeResult by a queued call,
 * which updates the project's lists, rebuilds the tree and emits the finishing signal. FLock
 * guards the deleted names and their count, and FStop tells the workers to end.
 */
#include "ide/projects/clean_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/projects/project.h"
#include "platform/qt/qt_text.h"

namespace qb::ide {


TfrmCleanStatus::TfrmCleanStatus(QWidget* parent) : QDialog(parent) {
  setObjectName("frmCleanStatus");
  setWindowTitle("Cleaning project files");
  auto* layout = new QVBoxLayout(this);
  statusLabel = new QLabel("Cleaning project files...", this);
  statusLabel->setObjectName("statusLabel");
  layout->addWidget(statusLabel);
  OkButton = new QPushButton("Ok", this);
  layout->addWidget(OkButton, 0, Qt::AlignRight);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmCleanProjectFolder::TfrmCleanProjectFolder(IDialogs& dialogs, TIdeProject* project, QWidget* parent)
    : QDialog(parent), FDialogs(dialogs), FProject(project) {
  setObjectName("frmCleanProjectFolder");
  setWindowTitle("Clean Project Folder");
  // Without a project the folder stays empty, so StartThread returns at once and Clean does
  // nothing.
  if (project) FFolder = project->ProjectFolder;
  auto* layout = new QVBoxLayout(this);
  RTFLabel1 = new QLabel("Select the extensions of the files to delete from the project folder and its "
                         "subfolders. The usual build by-products are selected already.",
                         this);
  RTFLabel1->setObjectName("RTFLabel1");
  RTFLabel1->setWordWrap(true);
  layout->addWidget(RTFLabel1);
  HTMLTreeview1 = new QTreeWidget(this);
  HTMLTreeview1->setObjectName("HTMLTreeview1");
  HTMLTreeview1->setHeaderHidden(true);
  HTMLTreeview1->setRootIsDecorated(false);
  layout->addWidget(HTMLTreeview1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  AdvGlowButton1 = new QPushButton("Clean", this);
  AdvGlowButton1->setObjectName("AdvGlowButton1");
  AdvGlowButton2 = new QPushButton("Cancel", this);
  AdvGlowButton2->setObjectName("AdvGlowButton2");
  buttons->addWidget(AdvGlowButton1);
  buttons->addWidget(AdvGlowButton2);
  layout->addLayout(buttons);
  auto* statusBar = new QHBoxLayout;
  StatusFolder = new QLabel(QPath(FFolder), this);
  StatusFolder->setObjectName("StatusBar1Folder");
  StatusText = new QLabel(this);
  StatusText->setObjectName("StatusBar1Text");
  statusBar->addWidget(StatusFolder, 1);
  statusBar->addWidget(StatusText, 1);
  layout->addLayout(statusBar);
  // Qt deletes this child along with the dialog, so TakeResult can rely on FStatus being there.
  FStatus = new TfrmCleanStatus(this);
  connect(AdvGlowButton1, &QPushButton::clicked, this, [this] { Clean(); });
  connect(AdvGlowButton2, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmCleanProjectFolder::~TfrmCleanProjectFolder() {
  // The threads write into this dialog: they stop and are joined first;
  // results they posted are dropped with the dialog, but files a deletion
  // already removed leave the project's lists all the same.
  FStop = true;
  // Destroying a std::thread that is still joinable ends the program, so even threads whose work
  // finished long ago are joined here.
  for (std::thread& t : FThreads)
    if (t.joinable()) t.join();
  ApplyRemovals();
}

void TfrmCleanProjectFolder::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window; they must not start another scan.
  if (!event->spontaneous()) StartThread(false, {});
}

void TfrmCleanProjectFolder::StartThread(bool deleteMode, std::vector<std::string> extensions) {
  if (FFolder.empty()) return;
  // The worker owns copies of the folder and the extensions. It reaches the stop flag and the
  // deletion results through this, which stays valid because the destructor joins the thread.
  FThreads.emplace_back([this, deleteMode, extensions = std::move(extensions), folder = FFolder] {
    TCleanScan scan = ScanProjectFolder(folder, &FStop);
    if (deleteMode) {
      // Works on the walk just made, so files that appeared after the dialog's first scan are
      // covered too.
      std::vector<std::string> deleted = DeleteFilesByExtension(folder, scan.Files, extensions, &FStop);
      std::lock_guard<std::mutex> lock(FLock);
      // Recorded before FStop is tested below: a deletion that was told to stop still leaves its
      // names for the destructor's ApplyRemovals.
      FDeleted.insert(FDeleted.end(), deleted.begin(), deleted.end());
      FDeletedCount = int(deleted.size());
    }
    if (FStop) return;
    // The dialog is the context object, so the lambda runs on the window thread, where widgets may
    // be touched.
    QMetaObject::invokeMethod(
        this, [this, scan = std::move(scan), deleteMode] { TakeResult(scan, deleteMode); }, Qt::QueuedConnection);
  });
}

void TfrmCleanProjectFolder::ApplyRemovals() {
  std::vector<std::string> deleted;
  {
    std::lock_guard<std::mutex> lock(FLock);
    // The swap empties FDeleted under the lock, so no name is handed to the project twice, and
    // RemoveFile runs without holding up a worker.
    deleted.swap(FDeleted);
  }
  if (FProject)
    for (const std::string& file : deleted) FProject->RemoveFile(file);
}

void TfrmCleanProjectFolder::TakeResult(const TCleanScan& scan, bool deleteMode) {
  ApplyRemovals();
  int count = 0;
  if (deleteMode) {
    std::lock_guard<std::mutex> lock(FLock);
    count = FDeletedCount;
  }
  HTMLTreeview1->setUpdatesEnabled(false);
  HTMLTreeview1->clear();
  for (const std::string& ext : scan.Extensions) {
    // The item text is the extension itself; GetCheckedExtensions reads it back as the key for the
    // deletion.
    auto* item = new QTreeWidgetItem(HTMLTreeview1, {QPath(ext)});  // a part of file names
    const bool usual = IsDefaultCleanExtension(ext);
    QFont font = item->font(0);
    font.setBold(usual);
    item->setFont(0, font);
    item->setForeground(0, QColor(0, 0, 128));
    item->setCheckState(0, usual ? Qt::Checked : Qt::Unchecked);
  }
  HTMLTreeview1->setUpdatesEnabled(true);
  QStringList skipped;
  for (const std::string& folder : scan.Unreadable) skipped.append("\"" + QPath(folder) + "\"");
  StatusText->setText(skipped.isEmpty() ? QString() : "Folder(s) not readable, skipped: " + skipped.join(", "));
  FStatus->statusLabel->setText(QString::number(count) + " file(s) was deleted.");
  if (deleteMode)
    emit CleanFinished(count);
  else
    emit ScanFinished();
}

QStringList TfrmCleanProjectFolder::GetCheckedExtensions() const {
  QStringList checked;
  for (int i = 0; i < HTMLTreeview1->topLevelItemCount(); ++i)
    if (HTMLTreeview1->topLevelItem(i)->checkState(0) == Qt::Checked)
      checked.append(HTMLTreeview1->topLevelItem(i)->text(0));
  return checked;
}

void TfrmCleanProjectFolder::Clean() {
  // One project throughout: the one the dialog was made for.
  if (!FProject || !std::filesystem::is_directory(FFolder)) return;
  if (FDialogs.ConfirmYesNo("Are you sure you want to delete the selected files types?",
                            "If you chose \"Yes\", all the files with selected extension will be deleted permanently",
                            "") != idYes)
    return;
  accept();
  std::vector<std::string> extensions;
  // The ticks are read before the thread starts, because TakeResult clears the tree and ticks the
  // usual extensions afresh.
  for (const QString& ext : GetCheckedExtensions()) extensions.push_back(Path8(ext));
  FStatus->statusLabel->setText("Cleaning project files...");
  // Has to come before the status window: exec() blocks here, but its event loop delivers the
  // queued TakeResult that fills in the count.
  StartThread(true, std::move(extensions));
  if (ExecStatus)
    ExecStatus(*FStatus);
  else
    FStatus->exec();
}

}  // namespace qb::ide
