// The Library Manager tool window: the catalogue of the active device's
// libraries as a tree with check boxes (libraries in maroon, their routines
// in green), its tool bar, search box and popup menu.
#pragma once

#include <QMenu>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "ide/common/tree_model.h"
#include "ide/projects/library_manager_core.h"

namespace qb::ide {

class IDialogs;
class TSearchEdit;

// Node kinds of the tree.
enum TLibraryNodeKind : int32_t { lnkRoot = 0, lnkLibrary = 1, lnkRoutine = 2 };

// The node model with check boxes on library nodes (State 1 = checked).
class TLibraryTreeModel : public TBasicTreeModel {
  Q_OBJECT
 public:
  using TBasicTreeModel::TBasicTreeModel;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // A library node's check changed by the user.
  std::function<void(const QModelIndex&)> OnChecked;
};

class TfrmLibraryManager : public QWidget {
  Q_OBJECT
 public:
  TfrmLibraryManager(const std::string& ideFolder, IDialogs& dialogs, QWidget* parent = nullptr);
  ~TfrmLibraryManager() override;

  TLibraryCatalog& Catalog() { return *FCatalog; }
  // The device model and project of the active project (nil: none).
  void SetProject(TIdeProject* project);
  TIdeProject* Project() const { return FProject; }

  // Refills the tree from the catalogue; without keepDevice the device
  // model is reloaded from the project's description first.
  void FillLibraryTree(bool keepDevice);
  void CheckAllLibraries(bool update);
  void UncheckAllLibraries(bool rebuild);
  void CheckLibraries(const std::vector<std::string>& aliases, bool dependencies);
  // The project's used libraries changed outside the window (the screen
  // code generator adds and drops the ones its code needs): the ticks
  // follow them, without dependencies, in one update of the tree, so the
  // build passes them to the compiler. Used libraries the installation
  // lacks for the device are handed to OnMissingLibraries.
  void ShowProjectLibraries(TIdeProject& project);
  // The ticks become the project's library modules and used libraries (the
  // build does this first); used libraries the installation lacks are
  // handed to OnMissingLibraries.
  void StoreCheckedLibraries(TIdeProject& project) const;
  std::vector<std::string> GetPackageUsesFolders() const { return FCatalog->GetPackageUsesFolders(); }
  // The tick of a library node: applied with its dependencies, the project
  // is marked modified.
  void NodeChecked(const QModelIndex& index);
  // "Uninstall package" on the selected node's package.
  void Uninstallpackage1Click();
  void Help1Click();
  void Examples1Click();
  void OpenLibSourceClick();
  void Copyfunctionname1Click();
  void Insertfunction1Click();
  void Restore();
  void Refresh();

  // What the main window connects.
  std::function<void(const std::string& file)> OnOpenFile;
  // Inserts the routine name and "(" at the active page's caret and opens
  // the parameter hint; false without an active page.
  std::function<bool(const std::string& name)> OnInsertFunction;
  std::function<void()> OnRebuild;
  // Names the used libraries of the project that no installed library
  // carries (see ShowProjectLibraries and StoreCheckedLibraries).
  std::function<void(const std::vector<std::string>& aliases)> OnMissingLibraries;
  std::function<void(const std::string& text)> OnStartDrag;
  std::function<void(int kind, const QString& target)> OnLaunch;  // TLaunchKind as int
  // Opens the package's help at a keyword, "Orvex" for the application's.
  std::function<void(const std::string& keyword)> OnApplicationHelp;
  // The Close Project Group command is disabled while a package goes.
  std::function<void(bool enabled)> OnEnableCloseGroup;
  // Moves a folder to the trash (the freedesktop trash by default).
  std::function<bool(const std::string& folder)> MoveToTrash;

  QTreeView* VirtualStringTree1 = nullptr;
  TLibraryTreeModel* Model = nullptr;
  QToolBar* ToolBar = nullptr;
  QMenu* PopupMenu1 = nullptr;
  TSearchEdit* SearchBox = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The catalogue's CompileLibraries: runs the installation's compiler.
  bool CompileLibraries(const std::string& device, const std::vector<std::string>& files, std::string& failure);
  QModelIndex Selected() const;
  // The root node of a node (the node itself for a root).
  QModelIndex RootOf(const QModelIndex& index) const;
  TLibraryEntry* EntryOf(const QModelIndex& libraryIndex);
  void UpdateMenu();
  void ReportMissingLibraries(const TIdeProject& project) const;
  void SyncChecks();

  std::unique_ptr<TLibraryCatalog> FCatalog;
  IDialogs& FDialogs;
  TIdeProject* FProject = nullptr;
  bool FFilling = false;
  QPoint FPressAt;
};

}  // namespace qb::ide
