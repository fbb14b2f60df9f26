// The Find In Files dialog and the results window. The results window runs
// each search on a worker thread; rows arrive as the worker finds them, and
// Stop ends the search after the file being searched.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/editor/tools/search/find_in_files.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTextBrowser;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace qb::ide {
class IDialogs;
}

namespace qb::ide::editor {

class TfrmFindResults;

// The retry result: the main window shows the dialog again.
inline constexpr int kFindRetry = 4;

class TfrmFindInFiles : public QDialog {
  Q_OBJECT
 public:
  TfrmFindInFiles(IDialogs& dialogs, QWidget* parent = nullptr);

  QComboBox* ComboBoxTextToFind = nullptr;
  QRadioButton* rbCurrentFile = nullptr;
  QRadioButton* rbOpenFiles = nullptr;
  QRadioButton* rbDirectories = nullptr;
  QCheckBox* CheckBox2 = nullptr;  // "&Case sensitive"
  QCheckBox* CheckBox4 = nullptr;  // "&Whole words"
  QComboBox* ComboBoxPath = nullptr;
  QComboBox* ComboBoxMask = nullptr;
  QCheckBox* CheckBox5 = nullptr;  // "Include &subdirectories"
  QPushButton* Button4 = nullptr;  // "..."
  QPushButton* ButtonOk = nullptr;
  QPushButton* ButtonCancel = nullptr;
  // The results window OK prepares (not owned).
  TfrmFindResults* Results = nullptr;

  // 0 current file, 1 all opened files, 2 directories.
  int WhereToSearch() const;
  void SetWhereToSearch(int index);
  std::string TextToFind() const;
  void SetTextToFind(const std::string& text);
  // The job the dialog's settings describe for the folder walk.
  TFindJob FolderJob() const;
  TFindSettings Settings() const;
  // The project's folder joins the path history.
  // Puts the folder at the top of the paths unless it is listed, and makes
  // it the path the next search takes.
  void AddSearchPath(const std::string& folder);

  // Everything the per-user "findinfiles.ini" keeps.
  void RestoreOptions(const std::string& fileName);
  void StoreOptions(const std::string& fileName) const;

  void ButtonOkClick();
  void RadioGroupWhereToSearchClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  IDialogs& dialogs_;
};

class TfrmFindResults : public QWidget {
  Q_OBJECT
 public:
  TfrmFindResults(IDialogs& dialogs, QWidget* parent = nullptr);
  ~TfrmFindResults() override;

  QToolBar* ToolBar = nullptr;
  QTreeWidget* SearchResults = nullptr;
  QTextBrowser* HTMLStaticText1 = nullptr;
  QLabel* StatusPanel = nullptr;

  // The searched text: its length is the selection made when a row opens.
  std::string SearchText;
  // Opens a row: file, line, column, length.
  std::function<void(const std::string&, int, int, int)> OnOpenResult;
  // The toolbar's first two buttons run these (the main window's actions).
  void SetToolbarActions(QAction* findInFiles, QAction* refresh);

  void ClearResults();
  const TFindData* ResultData(int row) const;
  int ResultCount() const;
  // Starts a search on the worker; `done` runs on this window's thread once
  // every row is shown, with the stopped flag (the flag is then cleared).
  void StartSearch(TFindJob job, std::function<void(bool stopped)> done = {});
  void SetStopRequested(bool flag);
  bool Searching() const { return searching_; }
  // Blocks until the running search has ended and its rows are shown.
  void WaitForSearch();
  void OpenSelectedResult();

 signals:
  void SearchFinished(bool stopped);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void AddResult(const TFindData& data);
  void UpdateCount();
  void Finish(bool stopped, int generation);

  IDialogs& dialogs_;
  std::vector<std::unique_ptr<TFindData>> data_;
  TFindWorker worker_;
  bool searching_ = false;
  int generation_ = 0;
  std::function<void(bool)> done_;
};

}  // namespace qb::ide::editor
