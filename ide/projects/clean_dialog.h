// The Clean Project Folder dialog: a worker thread lists the extensions of
// every file below the project folder (the usual build by-products ticked);
// "Clean" deletes the files of the ticked extensions on a second thread,
// removes them from the project's lists and shows the count in the status
// window. Results reach the window thread as queued calls; the dialog stops
// and joins its threads before it goes, and a deletion that finished
// meanwhile still leaves the project's lists.
#pragma once

#include <QDialog>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ide/projects/project_clean.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace qb::ide {

class IDialogs;
class TIdeProject;

// "Cleaning project files": the result of a clean.
class TfrmCleanStatus : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCleanStatus(QWidget* parent = nullptr);
  QLabel* statusLabel = nullptr;
  QPushButton* OkButton = nullptr;
};

class TfrmCleanProjectFolder : public QDialog {
  Q_OBJECT
 public:
  // The dialog cleans this project's folder; the project outlives it.
  TfrmCleanProjectFolder(IDialogs& dialogs, TIdeProject* project, QWidget* parent = nullptr);
  ~TfrmCleanProjectFolder() override;

  // The ticked extensions.
  QStringList GetCheckedExtensions() const;
  // Shows the status window after "Clean"; modally unless set.
  std::function<int(QDialog&)> ExecStatus;

  QLabel* RTFLabel1 = nullptr;
  QTreeWidget* HTMLTreeview1 = nullptr;
  QLabel* StatusFolder = nullptr;  // first panel: the project folder
  QLabel* StatusText = nullptr;    // second panel: folders skipped
  QPushButton* AdvGlowButton1 = nullptr;  // "Clean"
  QPushButton* AdvGlowButton2 = nullptr;  // "Cancel"
  TfrmCleanStatus* Status() const { return FStatus; }

 signals:
  // A walk's result reached the window (after the tree and label changed).
  void ScanFinished();
  void CleanFinished(int deleted);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void StartThread(bool deleteMode, std::vector<std::string> extensions);
  void TakeResult(const TCleanScan& scan, bool deleteMode);
  void ApplyRemovals();
  void Clean();

  IDialogs& FDialogs;
  TIdeProject* FProject = nullptr;
  std::string FFolder;
  TfrmCleanStatus* FStatus = nullptr;
  std::atomic<bool> FStop{false};
  std::vector<std::thread> FThreads;
  std::mutex FLock;
  std::vector<std::string> FDeleted;  // deleted, not yet removed from the project
  int FDeletedCount = 0;
};

}  // namespace qb::ide
