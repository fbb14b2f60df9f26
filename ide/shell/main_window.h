// The main window of quorIDE: frame (settings, status bar, colour styles,
// toolbars, timers), every docking tool window, named layouts, the action
// table with its menus, the About window and the single-instance hand-over
// it receives. Editor pages, projects, builds and the debugger come later;
// their entry points here (OpenFile, OpenProject, the build and debug
// flags) are stand-ins that later parts replace.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ini.h"

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QToolBar;
class QTreeWidget;

namespace qb::ide {

class IDialogs;
class IDesktopOpener;
class TfrmAbout;
class TfrmEditorContainer;
class TSplitterStyle;

// What the main window reads of the Options dialog until that dialog exists.
struct TIdeOptions {
  bool LoadLastProjectOnStartup = true;
  bool ShowPageOnStartup = true;
  bool EnableAutoSave = true;
  int AutoSaveMinutes = 3;  // 1..60
  bool UseDebugLayout = true;
};

// The panels of the tool windows: show, hide, caption; Esc in a tool window
// hides its panel.
class IToolPanels {
 public:
  virtual ~IToolPanels() = default;
  virtual bool ShowPanel(const QString& name) = 0;
  virtual bool HidePanel(const QString& name) = 0;
  virtual bool IsPanelVisible(const QString& name) const = 0;
  virtual bool SetPanelCaption(const QString& name, const QString& caption) = 0;
};

struct TMainWindowSetup {
  std::string IdeFolder;     // read only; ends with "/"
  std::string ConfigFolder;  // per-user; ends with "/"
  QStringList Arguments;     // file names of the command line
  IDialogs* Dialogs = nullptr;
  IDesktopOpener* Opener = nullptr;
};

class TfrmMain : public QMainWindow, public IToolPanels {
  Q_OBJECT
 public:
  explicit TfrmMain(const TMainWindowSetup& setup, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // ---- state later parts use ----
  bool FBuilding = false;
  bool FDebugging = false;
  bool FClosing = false;
  bool FOpeningGroup = false;
  QString FBaseCaption;
  QString FUpdateUrl;
  QString FPackageManagerPath;
  QString UpdateVersionText;
  QString CompilerVersionText;
  TIdeOptions Options;
  bool FDebugFileExists = false, FListingExists = false, FAsmFileExists = false;

  // ---- stand-ins of later parts ----
  // Opens any file by its extension; records the call (OnOpenFile) and
  // returns 0 (done).
  std::function<int(const QString&)> OnOpenFile;
  std::function<int(const QString&)> OnOpenProject;
  std::function<int(const QString&)> OnOpenProjectGroup;
  int OpenFile(const QString& fileName);
  int OpenProject(const QString& fileName);
  int LoadProjectGroup(const QString& fileName);
  void StopDebugging() { FDebugging = false; }

  // ---- hooks of later parts ----
  // Run by the 250 ms timer: external changes, then output-file presence.
  std::vector<std::function<void()>> ExternalChangeChecks;
  std::vector<std::function<void()>> OutputFileChecks;
  // Run by ApplyOptions for every editor page.
  std::vector<std::function<void()>> ApplyOptionsHooks;
  // Run by the auto-save timer when something is unsaved.
  std::function<bool()> HasUnsavedFiles;
  std::function<void()> SaveAll;

  void ApplyOptions();
  void Timer2Timer();
  void AutoSaveTimerTimer();

  // ---- single-instance hand-over ----
  // The data of a hand-over: only its first name is taken, and only as a
  // file name: an existing file is opened. The answer is always 1.
  int WMCopyData(const QByteArray& data);
  void WMRestoreInstance();

  // ---- layouts ----
  void SaveLayout();
  // True when a layout file was loaded.
  bool SetLayout();
  void RemoveLayout();
  QString LayoutFileName(const QString& name) const;

  // ---- tool panels ----
  bool ShowPanel(const QString& name) override;
  bool HidePanel(const QString& name) override;
  bool IsPanelVisible(const QString& name) const override;
  bool SetPanelCaption(const QString& name, const QString& caption) override;
  // A docking control by identity, component name or caption.
  QDockWidget* Panel(const QString& name) const;

  // ---- parts the tests look at ----
  QAction* Action(const QString& name) const { return FActions.value(name); }
  const QList<QAction*>& MainActionList() const { return FMainActions; }
  const QList<QAction*>& AllTools() const { return FToolActions; }
  QToolBar* Toolbar(const QString& name) const;
  QList<QDockWidget*> ToolDocks() const { return FDocks; }
  QLabel* StatusPanel(int index) const { return FPanels.value(index); }
  QComboBox* ComboBox1 = nullptr;  // styles
  QComboBox* ComboBox2 = nullptr;  // layouts
  TfrmEditorContainer* EditorContainer = nullptr;
  TfrmAbout* About() const { return FAbout; }
  int StyleNumber() const { return FStyle; }
  QTimer Timer2, AutoSaveTimer;
  const std::string& ConfigFolder() const { return FConfigFolder; }
  void ShowAbout();

  // The settings file and the docking file as found (any letter case).
  std::string SettingsFileName() const;
  std::string DockingFileName() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void PrepareMainWindow();
  void CreateActions();
  void CreateMenus();
  void CreateToolbars();
  void CreateStatusBar();
  void CreateToolWindows();
  void RestoreWorkspace();
  void ArrangeDefaultSizes();
  void OpenStartupFiles();
  void RestoreSettings();
  void StoreSettings();
  void ApplyStyle(int itemIndex);
  void UpdateStatusBar();
  void ReportDamaged(const QString& fileName, const QString& what);
  void Bind(const char* name, std::function<void()> handler);
  void BindPanelToggle(const char* action, const QString& panel);
  QMenu* AddMenu(QMenu* menu, std::initializer_list<const char*> items);
  QString ReadUpdateVersionFile();

  std::string FIdeFolder, FConfigFolder;
  QStringList FArguments;
  IDialogs* FDialogs;
  IDesktopOpener* FOpener;
  std::unique_ptr<IDialogs> FOwnDialogs;
  std::unique_ptr<IDesktopOpener> FOwnOpener;
  platform::TIniFile FSettings;
  bool FSettingsDamaged = false;
  QHash<QString, QAction*> FActions;
  QList<QAction*> FMainActions, FToolActions;
  QHash<QString, QToolBar*> FToolbars;
  QList<QDockWidget*> FDocks;
  QList<QLabel*> FPanels;
  QPointer<TfrmAbout> FAbout;
  QTreeWidget* tvCodeExplorer = nullptr;
  int FStyle = -1;
  bool FShown = false;
  bool FDockStateRestored = false;
  std::unique_ptr<TSplitterStyle> FSplitterStyle;
  QStringList FReported;
};

}  // namespace qb::ide
