// The Search Paths window: an editor of the project's two folder lists,
// "Sources Path" and "Headers Path". The owner fills and reads the lists
// and plugs in four callbacks (store, reload, hide, may a source folder
// go); everything else is the user's work with the buttons, keys and the
// lists' popup menu. Relative texts are taken against ProjectFolder; the
// process's current folder is never changed.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ide/projects/search_paths.h"

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidget;

namespace qb::ide {

class IDialogs;

class TfrmSearchPaths : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSearchPaths(IDialogs& dialogs, QWidget* parent = nullptr);
  ~TfrmSearchPaths() override;

  // ---- what the owner sets and reads ----
  bool PathsModified = false;
  std::string ProjectFolder;
  std::function<void()> OnApplyPaths;
  std::function<void()> OnRestorePaths;
  std::function<void()> OnHidePaths;
  // A full folder name; true when it may leave the source list.
  std::function<bool(const std::string&)> OnCanRemovePath;
  // The folder picker (a start folder; empty answer: cancelled). A real
  // folder dialog unless set.
  std::function<QString(const QString&)> PickFolder;

  void FillList(QTreeWidget* list, const std::vector<TSearchPathEntry>& entries);
  std::vector<TSearchPathEntry> ReadList(const QTreeWidget* list) const;
  // True when the entry's folder (relative texts against ProjectFolder)
  // exists: such entries are drawn in the window text colour, others in
  // silver.
  bool EntryExists(const QString& text) const;

  // ---- the form's parts ----
  QGroupBox* SourcesPanel = nullptr;
  QGroupBox* HeadersPanel = nullptr;
  QSplitter* Splitter = nullptr;
  QTreeWidget* SourcesList = nullptr;
  QTreeWidget* HeadersList = nullptr;
  QLineEdit* SourcesFileNameEdt = nullptr;
  QLineEdit* HeadersFileNameEdt = nullptr;
  QToolButton* SourcesBrowse = nullptr;
  QToolButton* HeadersBrowse = nullptr;
  QAction *actAddToSources = nullptr, *actRemoveFromSources = nullptr, *actReplaceSources = nullptr,
          *actRemoveInvalidSources = nullptr;
  QAction *actAddToHeaders = nullptr, *actRemoveFromHeaders = nullptr, *actReplaceHeadres = nullptr,
          *actRemoveInvalidHeaders = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction *Cut1 = nullptr, *Copy1 = nullptr, *Paste1 = nullptr, *SelectAll1 = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* ApplyBtn = nullptr;
  QPushButton* RestoreBtn = nullptr;

  // The enabled state of the eight actions from the lists and edits.
  void UpdateActions();
  void OkBtnClick();
  void ApplyBtnClick();
  void RestoreBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TSide {
    QTreeWidget* List;
    QLineEdit* Edit;
    QAction *Add, *Remove, *Replace, *Purge;
  };
  QGroupBox* MakePanel(const QString& caption, const QString& prefix, TSide& side);
  TSide& SideOf(const QObject* list);
  bool IsPathListed(const QString& text, const QTreeWidget* list) const;
  void AddPath(const QString& text, QTreeWidget* list);
  bool RemoveSelectedPaths(QTreeWidget* list, bool check);
  bool ReplaceSelectedPath(QTreeWidget* list, const QString& text);
  void RemoveInvalidPaths(QTreeWidget* list);
  void ShowSelectedPath(QTreeWidget* list);
  void BrowseFolder(TSide& side);
  QTreeWidget* FocusedList() const;
  void CopySelectedPaths(QTreeWidget* list);
  void CutSelectedPaths(QTreeWidget* list);
  void PastePaths(QTreeWidget* list);

  IDialogs& FDialogs;
  TSide FSources{}, FHeaders{};
};

}  // namespace qb::ide
