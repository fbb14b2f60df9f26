// The Project Explorer: every project file below a folder as a tree of
// folders and projects, to open or add projects to the group. One scanner
// thread at a time walks the folder; a new scan or the window's end stops
// and joins the running one, and a result reaches the window thread as a
// queued call that is dropped unless it belongs to the newest scan.
#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ide/projects/project_explorer_scan.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;
class QTreeView;

namespace qb::ide {

class TBasicTreeModel;
class TSearchEdit;

class TfrmProjectExplorer : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmProjectExplorer(QWidget* parent = nullptr);
  ~TfrmProjectExplorer() override;

  // ---- what the main window gives ----
  // The default folders: the examples folder and the packages folder
  // (empty when unknown).
  std::function<std::string()> ExamplesFolder;
  std::function<std::string()> PackagesFolder;
  // Opens a project: replacing the group and active, or joining it (active
  // only when told).
  std::function<void(const std::string& file)> OnOpenProject;
  std::function<void(const std::string& file, bool makeActive)> OnAddProject;
  // After projects joined: the group changed.
  std::function<void()> OnGroupChanged;
  std::function<bool()> HasActiveProject;
  // A batch build runs; the question before Open Project stops it.
  std::function<bool()> IsBuildingAll;
  std::function<void()> StopBuildAll;
  // Asks Yes/No (the build question); true for Yes.
  std::function<bool(const QString& caption, const QString& text)> AskYesNo;
  std::function<void(const std::string& folder)> OnOpenFolder;
  // The folder the window scans when it is first shown (the one kept from
  // the last run); empty: the default examples folder.
  std::function<QString()> StoredFolder;
  // The folder picker of the folder box (empty: cancelled).
  std::function<QString(const QString&)> PickFolder;
  // Hand-over to the import of older designer projects: whether a project
  // file belongs to a designer project of an older format, and the import
  // that takes a whole list of projects (with the folder they came from).
  // Add All Projects In Folder adds none of them when one is older.
  std::function<bool(const std::string& projectFile)> IsOlderDesignerProject;
  std::function<void(const std::vector<std::string>& files, const std::string& folder)> OnImportOlderDesignerProjects;

  // ---- operations ----
  void ScanFolder(const std::string& folder);
  void ShowDefaultFolder(bool packages);
  void StopScan();
  // A scan was started and its result is not shown yet.
  bool Scanning() const { return FScanner.joinable(); }
  // The folder the last scan took (also what the settings keep).
  QString Folder() const;
  // Scans the stored folder, else shows the default examples folder; runs
  // at the window's first show.
  void RestoreFolder(const QString& stored);

  // ---- the form's parts ----
  QTreeView* VirtualStringTree1 = nullptr;
  TBasicTreeModel* Model = nullptr;
  QLabel* treeBackPanel = nullptr;
  QStackedWidget* FPanels = nullptr;
  QToolButton *Home_Button = nullptr, *Stop_Button = nullptr, *Package_Examples_Button = nullptr,
              *Up_Button = nullptr, *Browse_Button = nullptr;
  QLineEdit* AdvDirectoryEdit1 = nullptr;
  TSearchEdit* SearchBox = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction *actOpenProject = nullptr, *actOpenContainingFolder = nullptr, *actAddProject = nullptr,
          *actAddAllProjects = nullptr, *actStopThread = nullptr;
  QLabel* StatusText = nullptr;  // folders the last walk could not read

  void UpdateActions();
  void OpenProjectExecute();
  void AddProjectExecute();
  void AddAllProjectsExecute();
  void OpenContainingFolderExecute();

 signals:
  // A scan's result is in the tree (or the empty panel shows).
  void ScanFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowScanResult(std::shared_ptr<TExplorerScan> scan, unsigned generation);
  void AddFolderNodes(const QModelIndex& parent, const TFolderDesc& folder);
  void ShowBackPanel(const QString& text);
  void ScanControlsEnabled(bool on);

  std::thread FScanner;
  std::atomic<bool> FStop{false};
  unsigned FGeneration = 0;
  bool FRestored = false;
  std::vector<std::string> FCollected;
};

}  // namespace qb::ide
