// The project manager: the IDE's dockable project window and the owner of
// the project group. It shows the group as a tree (projects, their folder
// nodes, files, optionally below chains of subfolder nodes), opens, saves
// and closes projects, switches the active project and notices when the
// active project's file was changed outside the IDE. The main window fills
// the events: what the manager cannot do itself (open a file in an editor
// page, close an editor page, show a picture, ask before the active project
// changes) it asks through them.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "ide/projects/project_group.h"
#include "ide/common/tree_model.h"

class QAction;
class QMenu;
class QToolBar;
class QTreeView;

namespace qb::ide {

class IDialogs;
class ITaskDialog;
class TLauncher;
class TSearchEdit;

// The tree's model: the shared node model with the colour of a file's state
// (1 missing: red, 2 new: blue) and the hint of projects and files.
class TProjectTreeModel : public TBasicTreeModel {
  Q_OBJECT
 public:
  using TBasicTreeModel::TBasicTreeModel;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // The hint of a node: folder and text of a project node or of a node at
  // depth 2; empty for the others.
  QString NodeHint(const QModelIndex& index) const;
  // File nodes at depth 2 are edited in place; the new text goes to OnRename.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  std::function<bool(const QModelIndex&, const QString&)> OnRename;
};

class TfrmProjectManager : public QWidget {
  Q_OBJECT
 public:
  TfrmProjectManager(IDialogs& dialogs, ITaskDialog& taskDialog, TLauncher& launcher, QWidget* parent = nullptr);
  ~TfrmProjectManager() override;

  TProjectGroup& Group() { return FGroup; }
  TIdeProject* GetActiveProject() const { return FGroup.Active(); }

  // --- operations (see TProjectGroup for the rules) --------------------------
  // A project that fails to load is reported through the error dialog.
  TIdeProject* OpenProject(const std::string& fileName, bool makeActive);
  int32_t AttachProject(std::unique_ptr<TIdeProject> project, bool makeActive);
  // A designer project: the caller hands the project object of the
  // designer's project type (and marks it loading around the call). It is
  // marked unmodified and not new, gets the IDE folder as compiler folder,
  // loads the file and joins the group when the load succeeds; a failed
  // load is reported and the object is freed (nil then).
  TIdeProject* OpenDesignerProject(const std::string& fileName, bool makeActive,
                                   std::unique_ptr<TIdeProject> designerProject);
  void SetActiveProject(TIdeProject* project);
  void CloseProject(TIdeProject* project, bool activateFirst);
  // False when the save failed (the message box was shown).
  bool SaveProject(TIdeProject& project);
  bool SaveProjectGroup(const std::string& fileName, std::string* reason = nullptr);
  // Opens a group file; a damaged file shows the error and opens nothing,
  // a missing project is reported and the others are opened.
  bool OpenProjectGroup(const std::string& fileName);
  // Polled by the main window's timer: asks when the active project's file
  // changed on disk; Yes loads it again, No remembers the new stamp.
  void CheckProjectFileChanged();
  // Rebuilds the project's node (file name to focus, or empty).
  void RefreshProjectNode(TIdeProject* project, const std::string& fileToSelect);
  void AddFileToProject(TIdeProject* project, const std::string& fileName, uint8_t editorKind, bool newFile);
  // Removes the file from whichever list holds it, closes its editor page
  // unless told to keep it.
  void RemoveFileFromProject(TIdeProject* project, const std::string& fileName, bool keepEditor);
  // Stores the expanded nodes of the project's node into the project.
  void StoreExpandedNodes(TIdeProject* project);
  void SetFlatView(bool flat);
  bool FlatView() const { return FFlatView; }

  // --- the tree ---------------------------------------------------------------
  QTreeView* Tree() const { return VirtualStringTreePM; }
  TProjectTreeModel* Model() const { return FModel; }
  TSearchEdit* SearchBox() const { return FSearch; }
  QModelIndex FindProjectNode(const TIdeProject* project) const;
  // The folder node of a kind below a project node (invalid when absent).
  QModelIndex FolderNode(const QModelIndex& projectNode, TFolderKind kind) const;
  QModelIndex FolderNodeOfExt(const QModelIndex& projectNode, std::string_view ext) const;
  // The project of any node (that of its top node).
  TIdeProject* ProjectOfNode(const QModelIndex& node) const;
  // The file a file node stands for (full name), empty for other nodes.
  std::string FileOfNode(const QModelIndex& node) const;
  // Double click or Enter on a node (see the class comment).
  void OpenNode(const QModelIndex& node);
  // Renames the file of a node at depth 2 (the list entry, the opened
  // files and the file on disk); a text without the old extension gets it.
  bool RenameProjectFile(const QModelIndex& node, const QString& newText);
  // Starts the in-place edit of the focused file node.
  void RenameSelected();

  // The extension a new file gets in the focused folder node.
  std::string NewFileExtension() const;
  std::string SelectedFolder() const;

  // --- events the main window fills --------------------------------------------
  // Before and after the active project changes (allow may be cleared when
  // the new project is none: the debugger is stopped there).
  std::function<void(TIdeProject*, bool& allow)> OnBeforeActiveProjectChange;
  // Before another project becomes active; clearing "allow" refuses it.
  std::function<void(TIdeProject*, bool& allow)> OnConfirmActiveProjectChange;
  // The active project gives way to another one or none (the change was
  // allowed; it is still active); not raised when it is closed.
  std::function<void(TIdeProject*)> OnLeaveActiveProject;
  std::function<void(TIdeProject*)> OnActiveProjectChanged;
  // The close-project event (offers to save, closes the project's editors).
  std::function<void(TIdeProject*)> OnCloseOneProject;
  // Delete on a project node asks to close it only when a project may be
  // closed now (not while a build runs).
  std::function<bool()> CanCloseProject;
  // Every change of a project's lists, device or clock.
  std::function<void(TIdeProject&)> OnProjectChanged;
  std::function<void()> OnEepromChanged;
  std::function<void()> OnInsertKey;
  // Delete on a file node: the main window's "Remove File From Project".
  std::function<void()> OnRemoveFileAction;
  // True when the IDE edits files of this name; then OnOpenFile opens it
  // (as a new page when newFile is set). Other files go to the launcher.
  std::function<bool(const std::string&)> IsEditableFile;
  std::function<void(const std::string& fileName, bool newFile)> OnOpenFile;
  std::function<void(const std::string&)> OnCloseEditor;
  // A renamed file: its editor page follows.
  std::function<void(const std::string& oldName, const std::string& newName)> OnRenameEditor;
  // The picture to show in the image preview; empty clears it.
  std::function<void(const std::string&)> OnShowImage;
  // The active comments editor on an entry, the designer's action, the
  // ".cfg" written with every project save, breakpoints and bookmarks.
  std::function<void(const std::string&)> OnActiveComment;
  std::function<void()> OnDesignerAction;
  std::function<void(TIdeProject*)> OnSaveConfig;
  std::function<void(TIdeProject*)> OnBeforeSave;
  std::function<void(TIdeProject*)> OnAfterSave;

  // Toolbar and popup menu actions; those of the main window are connected
  // by it.
  QToolBar* ToolBar = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* F1 = nullptr;  // "Flat View"
  QAction* E1 = nullptr;  // "Expand All"
  QAction* X1 = nullptr;  // "Collapse All"

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The search box is reset whenever the window is shown.
  void showEvent(QShowEvent* event) override;

 private:
  void AddProjectNode(TIdeProject* project);
  QModelIndex AddFileNode(const QModelIndex& folderNode, TIdeProject* project, TFolderKind kind,
                          const std::string& fullName, uint8_t state);
  void KeyDown(QKeyEvent* event);
  // The hint follows the mouse over the tree.
  void ShowNodeHint(const QPoint& at, const QPoint& globalAt);
  void ShowActiveImage();

  TProjectGroup FGroup;
  IDialogs& FDialogs;
  ITaskDialog& FTaskDialog;
  TLauncher& FLauncher;
  QTreeView* VirtualStringTreePM = nullptr;
  TProjectTreeModel* FModel = nullptr;
  TSearchEdit* FSearch = nullptr;
  bool FFlatView = false;
};

}  // namespace qb::ide
