// The "File Compare List" pane and the controller of the generated
// modules' history. Before each generation the controller updates the
// history; after it, it merges every module with the user's edits, says
// what was merged, and lists the modules whose changed lines must be merged
// by hand. The pane lists them; each opened entry gets a page with a merge
// editor.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designer/core/patterns.h"
#include "designer/workspace/history.h"

class QAction;
class QLineEdit;
class QTabWidget;
class QToolBar;
class QTreeWidget;

namespace qb::ide {
class IDialogs;
class ITaskDialog;
}  // namespace qb::ide

namespace qb::designer {

class TSettingsModel;
class TfrmMergeEdits;

class TfrmCompareList : public QWidget, public IObserver, public TObject {
 public:
  explicit TfrmCompareList(QWidget* parent = nullptr);
  ~TfrmCompareList() override;

  QTabWidget* AdvOfficePager1 = nullptr;
  QTreeWidget* VirtualStringTreePM = nullptr;
  QLineEdit* UserFolderEdit = nullptr;
  QLineEdit* MergedFolderEdit = nullptr;
  QToolBar* ToolBar = nullptr;
  QAction *actCopyAllToRight, *actPrevDiff, *actCopyToRight, *actCopyToLeft, *actCopyAllToLeft, *actNextDiffernce,
      *actSave, *actRefresh, *actSaveAll, *actCopySingleLineToLeft, *actCopySingleLineToRight;

  // The entries to list (owned by the history); the list is rebuilt.
  void SetEntries(const std::vector<std::unique_ptr<TDiffClassInfo>>* entries);
  // Empties the list and frees every merge page.
  void ClearCompareList();
  int EntryCount() const;
  // Opens an entry as a double click does: its page with a merge editor,
  // made on the first opening.
  void OpenEntry(int index);
  // The merge editor of the current page; nil on the list page.
  TfrmMergeEdits* CurrentEditor() const;
  TfrmMergeEdits* EditorOfEntry(int index) const;
  // Closes a merge page, asking to save an edited one.
  void ClosePage(int pageIndex);
  void UpdateActions();

  // The IDE's confirmation dialogs (the closing of an edited page).
  ide::IDialogs* Dialogs = nullptr;
  // A merge editor saved a file of "Generated": the controller sends it on.
  std::function<void(const std::string& fileName)> OnGeneratedFileSaved;

  void Update(TCommand& command) override;
  int PanelStyle() const { return FStyle; }

 private:
  void DoAction(QAction* action);
  void EntryActivated();
  void PageChanged(int index);

  const std::vector<std::unique_ptr<TDiffClassInfo>>* FEntries = nullptr;
  // Per entry: its merge page (nil until opened).
  std::vector<QWidget*> FPages;
  int FStyle = 0;
};

// Relays the style command to the pane.
class TCompareListModel : public TObservable {
 public:
  void NotifyPointer(std::string_view name, void* pointer);
};

class TCompareListController : public TController {
 public:
  TCompareListController();
  ~TCompareListController() override;

  TfrmCompareList* Form() const { return FForm; }
  TCompareListModel& Model() { return FModel; }
  TDesignerHistory& History() { return FHistory; }

  // What the IDE gives: the active project's file name, the designer's
  // settings (nil: no settings controller, nothing runs), whether a group
  // build runs, the task dialog, a Messages-window warning row, the
  // designer view, and the compare-list action's check.
  std::function<std::string()> ActiveProjectFile;
  std::function<TSettingsModel*()> Settings;
  std::function<bool()> GroupBuildRunning;
  std::function<bool()> ImportedProject;
  ide::ITaskDialog* TaskDialog = nullptr;
  std::function<void(const std::string& text)> Warning;
  std::function<void()> ShowDesigner;
  std::function<void(bool visible)> CompareListShown;

  void PrepareHistory();
  void MergeAfterGeneration();

 protected:
  void HandleObject(const std::string& name, TObject* object) override;
  void HandlePointer(const std::string& name, void* pointer) override;

 private:
  bool GroupBuild() const { return GroupBuildRunning && GroupBuildRunning(); }

  TDesignerHistory FHistory;
  TCompareListModel FModel;
  TfrmCompareList* FForm = nullptr;
};

}  // namespace qb::designer
