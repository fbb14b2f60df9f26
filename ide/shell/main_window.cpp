/*
 * Builds the main window of the IDE and runs it from its first show to its close. The constructor
 * settles which dialog services to use; FormCreate then seeds the user's files, loads the settings
 * and creates the actions before the bars, menus and docks that look them up by name. The first
 * show event restores placement, style and layout and opens the startup files. After that a timer
 * keeps the status bar and the action states current. Closing first asks its questions, then
 * closes projects and pages, and only then writes the toolbar state, the layout and the settings.
 */
#include "ide/shell/main_window.h"
#include "ide/shell/help_viewer.h"
#include "ide/projects/project.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/project_panel/image_preview.h"
#include "ide/shell/project_panel/project_panel.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QScrollArea>
#include <QTabBar>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "ide/shell/action_table.h"
#include "ide/shell/build/build_road.h"
#include "ide/shell/build/messages_window.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/build/program_starter.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/common/launcher.h"
#include "ide/shell/convertor.h"
#include "ide/editor/page/editor_page.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/files_window.h"
#include "ide/shell/page_rules.h"
#include "ide/shell/shell_core.h"
#include "ide/shell/splash.h"
#include "ide/shell/splitter_style.h"
#include "ide/shell/tool_windows.h"
#include "ide/debugger-tools/eeprom_window.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/qt/qt_files.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/single_instance.h"
#include "platform/user_folders.h"

namespace qb::ide {

namespace {

namespace fs = std::filesystem;
using platform::AnsiToQString;
using platform::QStringToAnsi;

// A layout file is this header followed directly by the raw bytes of saveState(1). SetLayout
// refuses a file that does not start with it and hands the rest to restoreState. The 1 is the
// state version: restoreState fails when it is given another version than the stored one, so all
// saveState and restoreState calls must keep the same number, and raising it makes every stored
// layout unreadable.
constexpr const char* kLayoutHeader = "QBLAYOUT 1\n";

std::string FindNoCase(const std::string& folder, const std::string& name) { return FindFileNoCase(folder, name); }

// The IDE's own settings files are small: far less than this.
constexpr uint64_t kSettingsReadLimit = uint64_t(16) << 20;

// A settings file through the one read helper: one that is not a regular
// file or is larger than any settings file counts as damaged.
bool ReadBytes(const QString& fileName, QByteArray& bytes) {
  return platform::ReadNamedFile(fileName, bytes, kSettingsReadLimit);
}

// The whole file or nothing: the old file stays when the write fails.
bool WriteBytes(const QString& fileName, const QByteArray& bytes) {
  return platform::WriteBytesReplacing(fileName, bytes);
}

// The five colours a style is described by, each as 0xAARRGGBB. PaletteOf derives the remaining
// roles from them, such as the alternate rows and the disabled text, and StyleSheetOf mixes its
// gradients from Window and Button, so a new style needs no more than one row in kStyles.
struct TStylePalette {
  QRgb Window, Base, Button, Highlight, Text;
};

// The nine colour styles, by style number.
constexpr TStylePalette kStyles[9] = {
    {0xFFDCE6F4, 0xFFFFFFFF, 0xFFC4D6EE, 0xFF3D78C8, 0xFF15283F},  // Blue
    {0xFFC9CDD3, 0xFFF4F5F7, 0xFFB3B9C2, 0xFF4F5B6B, 0xFF1C2026},  // Dark Silver
    {0xFFE3E8D2, 0xFFFCFDF8, 0xFFCCD6AE, 0xFF74893C, 0xFF2A3116},  // Olive
    {0xFFECE9D8, 0xFFFFFFFF, 0xFFD6D3C2, 0xFF316AC5, 0xFF000000},  // Office Classic
    {0xFFD9E5F7, 0xFFFFFFFF, 0xFFB6CDEF, 0xFF2D5FB8, 0xFF102446},  // Luna
    {0xFF3C3F44, 0xFF2A2C30, 0xFF4A4E55, 0xFF5D8FD1, 0xFFE6E8EB},  // Obsidian
    {0xFFECE9D8, 0xFFFFFFFF, 0xFFE1DCC6, 0xFF0A59D8, 0xFF000000},  // Windows XP
    {0xFFEEEEE6, 0xFFFFFFFF, 0xFFDCDCD0, 0xFF4A6DA7, 0xFF1E1E1E},  // Whidbey
    {0xFFEDEFF2, 0xFFFFFFFF, 0xFFDCE0E6, 0xFF5A7AA8, 0xFF1D2430},  // Light Silver
};

// The index is not checked here, so style must be 0 to 8. ApplyStyle therefore passes the result
// of StyleNumberOf and not the raw number from the combo box or the settings.
QPalette PaletteOf(int style) {
  const TStylePalette& s = kStyles[style];
  QPalette p;
  QColor text = QColor::fromRgb(s.Text);
  p.setColor(QPalette::Window, QColor::fromRgb(s.Window));
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, QColor::fromRgb(s.Base));
  p.setColor(QPalette::AlternateBase, QColor::fromRgb(s.Window).lighter(104));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor::fromRgb(s.Button));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Highlight, QColor::fromRgb(s.Highlight));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
  p.setColor(QPalette::ToolTipText, Qt::black);
  // Disabled text keeps the style's text colour and is only made translucent, 110 of 255, which
  // works on the light styles and on the dark Obsidian alike. The calls above name no colour group
  // and so set all groups at once; these three have to follow them, or they would be overwritten.
  QColor disabled = text;
  disabled.setAlpha(110);
  p.setColor(QPalette::Disabled, QPalette::Text, disabled);
  p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
  return p;
}

// Fills the markers of the sheet from two colours: %1 is the window colour slightly lightened, %2
// the button colour and %3 the button colour slightly darkened. The toolbars run from %1 down to
// %2 and the status bar the other way round. As in PaletteOf, style must be a valid index of
// kStyles.
QString StyleSheetOf(int style) {
  const TStylePalette& s = kStyles[style];
  QColor w = QColor::fromRgb(s.Window), b = QColor::fromRgb(s.Button);
  return QString(
             "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);"
             " border: none; spacing: 2px; padding: 1px; }"
             "QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %1); }"
             "QStatusBar QLabel { padding: 0 4px; }"
             "QDockWidget::title { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3);"
             " padding: 3px 6px; }"
             "QMenuBar { background: %1; }")
      .arg(w.lighter(103).name(), b.name(), b.darker(108).name());
}

// A tool window whose own part of the IDE is not there yet.
QWidget* Placeholder(const QString& caption) {
  // Created without a parent: the dock that makeDock puts it in takes ownership through setWidget.
  auto* w = new QWidget;
  auto* lay = new QVBoxLayout(w);
  auto* label = new QLabel(caption.trimmed(), w);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  label->setAlignment(Qt::AlignCenter);
  auto* note = new QLabel("This window is not available in this version.", w);
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  note->setEnabled(false);
  lay->addStretch();
  lay->addWidget(label);
  lay->addWidget(note);
  lay->addStretch();
  return w;
}

}  // namespace

// ---- creation ---------------------------------------------------------------

TfrmMain::TfrmMain(const TMainWindowSetup& setup, QWidget* parent)
    : QMainWindow(parent),
      FIdeFolder(setup.IdeFolder),
      FConfigFolder(setup.ConfigFolder),
      FArguments(setup.Arguments),
      FDialogs(setup.Dialogs),
      FOpener(setup.Opener),
      FChoice(setup.ChoiceDialog),
      FFileDialogs(setup.FileDialogs),
      FTaskDialog(setup.TaskDialog) {
  setObjectName("frmMain");
  FCurrentFolder = platform::CurrentFolderName();
  // Each service the setup leaves null is created and owned here. The rest of the code uses the
  // plain pointer and need not know which case applies, but an object passed in by the caller has
  // to outlive the window. All four are settled before FormCreate, which wires the handlers that
  // use them.
  if (!FChoice) {
    FOwnChoice = std::make_unique<TQtChoiceDialog>(this);
    FChoice = FOwnChoice.get();
  }
  if (!FFileDialogs) {
    FOwnFileDialogs = std::make_unique<TQtFileDialogs>(this);
    FFileDialogs = FOwnFileDialogs.get();
  }
  if (!FDialogs) {
    FOwnDialogs = std::make_unique<TQtDialogs>(this);
    FDialogs = FOwnDialogs.get();
  }
  if (!FOpener) {
    FOwnOpener = std::make_unique<TDesktopOpener>();
    FOpener = FOwnOpener.get();
  }
  FormCreate();
  SetupActiveComments();
}

TfrmMain::~TfrmMain() {
  // Focus moves while the pages and docks go; the status bar must not be
  // refreshed from a window half taken down.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  if (FAbout) delete FAbout.data();
  // The pages go first: each takes its explorer tree back from the dock.
  FClosing = true;
  // The page is the first entry each time round, so it is entry 0 that gets unregistered, and that
  // is what brings the loop to its end. The explorer tree is detached while the page still exists;
  // deleting the page first would leave DetachExplorer with a dead pointer.
  while (!FOpenEditors.isEmpty()) {
    editor::TfrmEditor* page = FOpenEditors.first().Page;
    DetachExplorer(page);
    UnregisterPage(0);
    delete page;
  }
  // A widget does not own the style set on it, and FSplitterStyle is a member, destroyed before
  // the QMainWindow base. Without these two lines the base would be taken down with a pointer to a
  // style that is gone. The sheet goes first because Qt lays its own style over the set one while
  // a sheet is active.
  setStyleSheet(QString());
  setStyle(nullptr);
}

void TfrmMain::FormCreate() {
  // The unique_ptr is the only owner of the style: it has no parent, and setStyle does not take it
  // over. The destructor takes it off the window again before the member goes.
  FSplitterStyle = std::make_unique<TSplitterStyle>();
  FSplitterStyle->setParent(nullptr);
  setStyle(FSplitterStyle.get());
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
  setDocumentMode(false);
  platform::ForceFolder(FConfigFolder);
  // Defaults the IDE folder may carry are copied only where the user has
  // no file yet.
  std::vector<std::string> defaults = {"Settings.ini", "docking.ini", "AutoComplete.ini"};
  // The colour schemes the IDE folder ships ("quorDream.col" is the
  // default scheme of the Options).
  std::error_code error;
  // The forms with an error code are used because the plain ones throw. If the IDE folder is
  // missing or cannot be read, the iterator equals the end at once and only the three fixed names
  // remain.
  for (fs::directory_iterator it(FIdeFolder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error) && platform::AnsiSameText(it->path().extension().string(), ".col"))
      defaults.push_back(it->path().filename().string());
  // The search ignores letter case. If it comes back with another spelling than the plain one, the
  // user already has the file, for example "settings.ini" for "Settings.ini", and no second copy
  // is put beside it. Both tests must hold before the default is copied.
  for (const std::string& name : defaults)
    if (FindNoCase(FConfigFolder, name) == FConfigFolder + name && !fs::exists(FConfigFolder + name))
      platform::SeedDefault(FIdeFolder + name, FConfigFolder + name);
  SeedSuiteRegistry();
  platform::SeedDefault(FIdeFolder + "Layouts", FConfigFolder + "Layouts");
  platform::ForceFolder(FConfigFolder + "Layouts/");

  // The settings file; one that cannot be read as text is reported once
  // and kept until the next save replaces it.
  std::string settings = SettingsFileName();
  // A file that cannot be read or that holds a zero byte leaves FSettings empty and sets
  // FSettingsDamaged. The message waits for RestoreSettings, which runs when the window is first
  // shown. StoreSettings looks at the flag as well and then takes nothing over from the file on
  // disk.
  QByteArray bytes;
  if (fs::exists(settings)) {
    if (!ReadBytes(QPath(settings), bytes) || bytes.contains('\0')) {
      FSettingsDamaged = true;
      FSettings = platform::TIniFile();
    } else {
      FSettings.LoadFromFile(settings);
    }
  }
  if (!FSettingsDamaged && !fs::exists(settings)) FSettings.LoadFromFile(settings);

  // The auto-complete templates: an empty file is created when missing.
  std::string autoComplete = FindNoCase(FConfigFolder, "AutoComplete.ini");
  if (!fs::exists(autoComplete)) platform::WriteFileReplacing(autoComplete, "");

  EditorContainer = new TfrmEditorContainer(this);
  setCentralWidget(EditorContainer);
  EditorContainer->OnPageChanged = [this](QWidget* page) {
    UpdateStatusBar();
    EditorPageChanged();
    // A page that is no editor page (the start page) has no code: the code
    // explorer and the routine list stop showing the page that was in
    // front before it.
    if (page && !page->property("editorPage").toBool()) {
      RefreshCodeExplorer(nullptr);
      if (OnRefillRoutineList) OnRefillRoutineList(nullptr);
    }
  };
  // The container asks this before it closes a page; a false answer keeps the page open.
  EditorContainer->OnCloseQuery = [this](QWidget* page) { return CanCloseEditorPage(page, false); };
  setAcceptDrops(true);

  // The order of these calls matters. The actions come first, since bars, menus and bindings look
  // them up by name. CreateMenus fills the menu pointers of FShellCommands and the recent menus
  // before BindShellCommands and the recent lists further down run. The project manager, the image
  // preview, the project settings and the messages window have to exist before CreateToolWindows
  // puts them into their docks.
  CreateActions();
  CreateToolbars();
  CreateMenus();
  BindShellCommands();
  CreateStatusBar();
  CreateProjectWindows();
  CreateBuildWindows();
  CreateToolWindows();
  CreatePageCommands();
  BindProjectActions();
  BindBuildActions();
  CreateInsight();
  CreateEditTools();
  CreateDebugger();
  // The recent lists as stored; each read rebuilds its menus.
  MRUFiles.OnChange = [this] { MRUFilesChange(); };
  MRUProjects.OnChange = [this] { MRUProjectsChange(); };
  MRUFiles.LoadFrom(FSettings, kRecentFilesSection);
  MRUProjects.LoadFrom(FSettings, kRecentProjectsSection);
  MRUFilesChange();
  MRUProjectsChange();
  SetupToolsArea();

  // The update address: when the file is there but names none, the default
  // is written back to the user's copy.
  bool updateFile = false;
  FUpdateUrl = AnsiToQString(ReadUpdateValue(FConfigFolder, FIdeFolder, "UPDATE_URL", "URL", &updateFile));
  // When ReadUpdateValue reports no file, both folders are tried once more. If neither holds an
  // UpdateVersion.ini that loads, nothing is written and FUpdateUrl stays as it was read, so the
  // default address is never stored for an IDE that came without such a file.
  if (!updateFile) {
    platform::TIniFile probe;
    updateFile = probe.LoadFromFile(FindNoCase(FIdeFolder, "UpdateVersion.ini")) ||
                 probe.LoadFromFile(FindNoCase(FConfigFolder, "UpdateVersion.ini"));
  }
  if (updateFile && FUpdateUrl.isEmpty()) {
    FUpdateUrl = DefaultUpdateUrl();
    platform::TIniFile user(FindNoCase(FConfigFolder, "UpdateVersion.ini"));
    user.WriteString("UPDATE_URL", "URL", QStringToAnsi(FUpdateUrl));
    user.UpdateFile();
  }
  UpdateVersionText = ReadUpdateVersionFile();

  Action("actExceptionStackingEntry")->setVisible(false);
  for (const char* n : {"actViewClicks", "actViewFreeRTOSTasks", "actViewFreeRTOSQueues"})
    Action(n)->setVisible(false);
  Action("actViewFreeRTOSTasks")->setEnabled(false);
  Action("actViewFreeRTOSQueues")->setEnabled(false);

  Timer2.setInterval(250);
  connect(&Timer2, &QTimer::timeout, this, &TfrmMain::Timer2Timer);
  Timer2.start();
  // Only connected here. ApplyOptions sets the interval and starts the timer, or stops it when
  // auto-save is off.
  connect(&AutoSaveTimer, &QTimer::timeout, this, &TfrmMain::AutoSaveTimerTimer);
  // Auto-save runs Save All while it is enabled.
  HasUnsavedFiles = [this] { return Action("actSaveAll")->isEnabled(); };
  SaveAll = [this] { SaveAllEditors(); };
  connect(qApp, &QApplication::focusChanged, this, [this] { UpdateStatusBar(); });
}

void TfrmMain::SeedSuiteRegistry() {
  // What an installer writes into the suite's registry, for the
  // installation this IDE belongs to: only values that are missing.
  platform::TSuiteRegistry registry;
  // Two guards make this fit to run at each start: an empty text is not written, and a value that
  // is already there stays, even if it names another installation's folder.
  auto seed = [&registry](std::string_view key, std::string_view value, const std::string& text) {
    if (!text.empty() && !registry.ValueExists(key, value)) registry.WriteString(key, value, text);
  };
  const std::string examples = platform::ResolveFileName(FIdeFolder + "Examples");
  if (!examples.empty() && fs::is_directory(examples))
    seed(platform::kRegQuorBasicKey, platform::kRegExamples, platform::IncludeTrailingPathDelimiter(examples));
  // The programmer beside the IDE; it writes both values itself whenever
  // it starts.
  const std::string programmer = FIdeFolder + "Tools/Branwick/Branwick";
  if (fs::is_regular_file(programmer)) {
    seed(platform::kRegBrancoteKey, platform::kRegProgramPath, programmer);
    seed(platform::kRegBrancoteKey, platform::kRegSettingsFolder, platform::UserConfigFolder("Branwick"));
  }
}

QString TfrmMain::ReadUpdateVersionFile() {
  return AnsiToQString(ReadUpdateVersionText(FConfigFolder, FIdeFolder));
}

std::string TfrmMain::SettingsFileName() const { return FindNoCase(FConfigFolder, "Settings.ini"); }
std::string TfrmMain::DockingFileName() const { return FindNoCase(FConfigFolder, "docking.ini"); }

// CreateActions leaves each action disabled; this call enables it, marks it "bound" and connects
// its handler. A second call for the same action adds a handler and does not replace the first, so
// both would run on one click. The result of Action is used unchecked: the name has to be one that
// CreateActions registered.
void TfrmMain::Bind(const char* name, std::function<void()> handler) {
  QAction* a = Action(name);
  a->setEnabled(true);
  a->setProperty("bound", true);
  connect(a, &QAction::triggered, this, [handler] { handler(); });
}

void TfrmMain::CreateActions() {
  // Makes one action from a table row. The texts are string views, which need not end in a zero,
  // so each is converted with its length.
  auto make = [this](const TActionDef& def, QList<QAction*>& list) {
    auto* a = new QAction(QString::fromUtf8(def.Caption.data(), int(def.Caption.size())), this);
    QString name = QString::fromUtf8(def.Name.data(), int(def.Name.size()));
    a->setObjectName(name);
    a->setProperty("category", QString::fromUtf8(def.Category.data(), int(def.Category.size())));
    if (!def.Shortcut.empty())
      a->setShortcut(QKeySequence(QString::fromUtf8(def.Shortcut.data(), int(def.Shortcut.size()))));
    // The shortcut works whichever window of the application has the focus, so floating tool
    // windows answer it too. That is wider than wanted, and the event filter installed next holds
    // the key back for windows that do not belong to this one.
    a->setShortcutContext(Qt::ApplicationShortcut);
    a->installEventFilter(this);
    // Until its part is there, an action does nothing and shows so.
    a->setEnabled(false);
    // The key is the exact name, capitals included. The tables use both "act" and "Act" at the
    // start, so a name has to be copied as it stands.
    FActions.insert(name, a);
    list.append(a);
    // An action's shortcut works only once the action is attached to a widget. Attaching it to the
    // window makes the key independent of whether a menu or toolbar shows the action.
    addAction(a);
  };
  for (const TActionDef& def : MainActions()) make(def, FMainActions);
  for (const TActionDef& def : ToolActions()) make(def, FToolActions);
  for (QAction* a : FToolActions) a->setVisible(false);  // no external tool is set up
  Action("actUpdateStatusBar")->setVisible(false);

  // The frame's own actions.
  Bind("actExit", [this] { close(); });
  Bind("actAbout", [this] { ShowAbout(); });
  Bind("actSaveLayout", [this] { SaveLayout(); });
  Bind("actSetLayout", [this] { SetLayout(); });
  Bind("actRemoveLayout", [this] { RemoveLayout(); });
  // The lambda holds nothing but this and is copied into each handler, so the handlers stay valid
  // after CreateActions has returned.
  auto web = [this](const char* url) {
    TLauncher launcher(*FDialogs, *FOpener);
    launcher.Launch(TLaunchKind::WebAddress, url);
  };
  Bind("actQuorWeb", [web] { web("https://www.orventa.example/"); });
  Bind("actQuorForum", [web] { web("https://forum.orventa.example/"); });
  Bind("actShelvio", [web] { web("https://www.shelvio.example/"); });

  // Tool windows shown and hidden through their panels.
  BindPanelToggle("ActViewBookmarks", "Bookmarks");
  BindPanelToggle("actViewCodeExplorer", QString::fromUtf8(kCodeExplorerIdentity.data()));
  BindPanelToggle("actViewLibraryManager", "Library Manager");
  BindPanelToggle("actViewMacroEditor", "Macros");
  BindPanelToggle("actViewMessages", "Messages");
  // Found by its identity: its caption names the active project.
  BindPanelToggle("actViewProjectManager", kProjectManagerDock);
  BindPanelToggle("actProjectSetup", QString::fromUtf8(kProjectSettingsIdentity.data()));
  BindPanelToggle("actViewRoutineList", "Routine List");
  BindPanelToggle("actViewQuickConverter", "Quick Converter");
  BindPanelToggle("actViewImagePreview", "Image Preview");
  BindPanelToggle("actViewProjectExplorer", "Project Explorer");
  // Files: shown, or hidden when it is docked visible.
  BindPanelToggle("actViewFiles", "Files");
  BindPanelToggle("actViewBreakpoints", "Breakpoints");
  BindPanelToggle("actViewWatchWindow", "Watch Values");
  BindPanelToggle("actViewRam", "RAM");
  BindPanelToggle("actViewClock", "WCLOCK");
  BindPanelToggle("actAsciiChart", "ASCII");
  BindPanelToggle("actEEPROMEditor", "EEPROM_EDIT");
  BindPanelToggle("actGLCDEditor", "GLCDEDITOR");
  BindPanelToggle("actLCDCustomChar", "LCDCUSTOM");
  BindPanelToggle("actSevenSegmentConverter", "SSE");
  BindPanelToggle("actUsartTerminal", "UTERM");
}

void TfrmMain::BindPanelToggle(const char* action, const QString& panel) {
  // The panel is kept by name, because its dock is created only later, in CreateToolWindows; each
  // trigger looks it up afresh. CreateToolWindows also reads the "panel" property to tie the check
  // mark to the dock, so that a panel closed by its own button or by Esc loses its mark too.
  QAction* a = Action(action);
  a->setCheckable(true);
  a->setProperty("panel", panel);
  Bind(action, [this, panel] {
    if (IsPanelVisible(panel))
      HidePanel(panel);
    else
      ShowPanel(panel);
  });
}

QToolBar* TfrmMain::Toolbar(const QString& name) const { return FToolbars.value(name); }

void TfrmMain::CreateToolbars() {
  // One row describes one bar: its object name, its caption, the View action that shows and hides
  // it, and its buttons in order. saveState and restoreState know a bar by its object name, so a
  // renamed bar loses its place in every stored layout.
  struct TBar {
    const char* Name;
    const char* Caption;
    const char* ViewAction;
    std::initializer_list<const char*> Items;
  };
  const TBar bars[] = {
      {"ToolbarFile", "File", "actViewToolbarFile",
       {"actFileOpen", "actFileSave", "actSaveAll", "actPrint", "actPrintPreview"}},
      {"ToolbarEdit", "Edit", "ActViewToolbarEdit", {"actUndo", "actRedo", "actCut", "actCopy", "actPaste"}},
      {"ToolbarFindReplace", "Find", "ActViewToolbarFindReplace",
       {"actFindInFiles", "actReplace", "actFindPrevious", "actFindNext", "actFind"}},
      {"ToolbarProject", "Project", "actViewToolbarProject",
       {"actNewProject", "actOpenProject", "actSaveProject", "actEditProject", "actAddToProject",
        "actRemoveFromProject"}},
      {"ToolbarBuild", "Build", "actViewToolbarBuild",
       {"actProgram", "actBuildProgram", "actBuildAll", "actBuild", "actGenerateCode"}},
      {"ToolbarDebugger", "Debug", "actViewToolbarDebugger",
       {"actStartDebugger", "actPauseDebugger", "actStopDebugger", "actStepInto", "actStepOver", "actStepOut",
        "actRunToCursor", "actToggleBreakpoint"}},
      {"ToolbarStyle", "Style", "actViewToolbarStyles", {}},
      {"ToolbarLayout", "Layout", "actViewLayoutToolbar", {"actSaveLayout", "actSetLayout", "actRemoveLayout"}},
      {"ToolbarHelp", "Help", "actViewHelpToolbar", {"actHelp", "actViewExamples"}},
      {"ToolBarView", "View", "actViewToolbar", {"actViewAssembly", "actViewListing", "actViewStatistics"}},
      {"ToolbarAdvancedEdit", "Advanced", "actViewToolbarAdvancedEdit",
       {"actDoCommentCode", "actDoUncommentCode", "actIncreaseIndent", "actDecreaseIndent", "actDoUpperCase",
        "actDoLowerCase"}},
      {"NavigationToolbar", "History", "actViewHistoryToolBar", {"actNavigateBack", "actNavigateForward"}},
  };
  // Icons from the desktop style, so every button has a picture.
  QStyle* st = style();
  const QHash<QString, QStyle::StandardPixmap> icons = {
      {"actFileOpen", QStyle::SP_DialogOpenButton},   {"actFileSave", QStyle::SP_DialogSaveButton},
      {"actSaveAll", QStyle::SP_DriveFDIcon},         {"actPrint", QStyle::SP_FileIcon},
      {"actPrintPreview", QStyle::SP_FileDialogContentsView},
      {"actUndo", QStyle::SP_ArrowBack},              {"actRedo", QStyle::SP_ArrowForward},
      {"actCut", QStyle::SP_DialogDiscardButton},     {"actCopy", QStyle::SP_FileLinkIcon},
      {"actPaste", QStyle::SP_DialogApplyButton},     {"actFind", QStyle::SP_FileDialogDetailedView},
      {"actFindNext", QStyle::SP_ArrowDown},          {"actFindPrevious", QStyle::SP_ArrowUp},
      {"actReplace", QStyle::SP_BrowserReload},       {"actFindInFiles", QStyle::SP_DirOpenIcon},
      {"actNewProject", QStyle::SP_FileDialogNewFolder}, {"actOpenProject", QStyle::SP_DirIcon},
      {"actSaveProject", QStyle::SP_DialogSaveButton}, {"actEditProject", QStyle::SP_FileDialogInfoView},
      {"actAddToProject", QStyle::SP_FileIcon},       {"actRemoveFromProject", QStyle::SP_TrashIcon},
      {"actProgram", QStyle::SP_DriveHDIcon},         {"actBuildProgram", QStyle::SP_MediaSeekForward},
      {"actBuildAll", QStyle::SP_MediaSkipForward},   {"actBuild", QStyle::SP_MediaPlay},
      {"actGenerateCode", QStyle::SP_ComputerIcon},   {"actStartDebugger", QStyle::SP_MediaPlay},
      {"actPauseDebugger", QStyle::SP_MediaPause},    {"actStopDebugger", QStyle::SP_MediaStop},
      {"actStepInto", QStyle::SP_ArrowDown},          {"actStepOver", QStyle::SP_ArrowRight},
      {"actStepOut", QStyle::SP_ArrowUp},             {"actRunToCursor", QStyle::SP_MediaSeekForward},
      {"actToggleBreakpoint", QStyle::SP_DialogNoButton}, {"actSaveLayout", QStyle::SP_DialogSaveButton},
      {"actSetLayout", QStyle::SP_DialogApplyButton}, {"actRemoveLayout", QStyle::SP_DialogDiscardButton},
      {"actHelp", QStyle::SP_DialogHelpButton},       {"actViewExamples", QStyle::SP_DirHomeIcon},
      {"actViewAssembly", QStyle::SP_FileDialogListView}, {"actViewListing", QStyle::SP_FileDialogDetailedView},
      {"actViewStatistics", QStyle::SP_FileDialogInfoView}, {"actDoCommentCode", QStyle::SP_ArrowLeft},
      {"actDoUncommentCode", QStyle::SP_ArrowRight},  {"actIncreaseIndent", QStyle::SP_ArrowRight},
      {"actDecreaseIndent", QStyle::SP_ArrowLeft},    {"actDoUpperCase", QStyle::SP_TitleBarShadeButton},
      {"actDoLowerCase", QStyle::SP_TitleBarUnshadeButton}, {"actNavigateBack", QStyle::SP_ArrowBack},
      {"actNavigateForward", QStyle::SP_ArrowForward}, {"actAbout", QStyle::SP_MessageBoxInformation},
      {"actExit", QStyle::SP_DialogCloseButton},
  };
  for (auto it = icons.begin(); it != icons.end(); ++it) Action(it.key())->setIcon(st->standardIcon(it.value()));

  // Counts the bars to break the rows: a break comes before the fifth and the ninth. The 12 bars
  // therefore stand four to a row, and the tools bar added after the loop joins the end of the
  // third.
  int row = 0;
  for (const TBar& bar : bars) {
    auto* tb = new QToolBar(bar.Caption, this);
    tb->setObjectName(bar.Name);
    tb->setIconSize(QSize(16, 16));
    for (const char* item : bar.Items) tb->addAction(Action(item));
    if (QString(bar.Name) == "ToolbarStyle") {
      ComboBox1 = new QComboBox(tb);
      ComboBox1->setObjectName("ComboBox1");
      for (std::string_view n : kStyleNames) ComboBox1->addItem(QString::fromUtf8(n.data(), int(n.size())));
      // A combo box picks its first entry when it is filled, so this has to follow the loop. The
      // -1 means that no style is chosen yet; RestoreWorkspace relies on it to put in the default
      // when the settings name none.
      ComboBox1->setCurrentIndex(-1);
      ComboBox1->setToolTip("Colour style");
      ComboBox1->setMinimumContentsLength(12);
      // This signal comes only when the user picks an entry, not from setCurrentIndex. ApplyStyle
      // can therefore set the index itself without being called again.
      connect(ComboBox1, &QComboBox::activated, this, [this](int index) { ApplyStyle(index); });
      tb->addWidget(ComboBox1);
    }
    if (QString(bar.Name) == "ToolbarLayout") {
      ComboBox2 = new QComboBox(tb);
      ComboBox2->setObjectName("ComboBox2");
      ComboBox2->setEditable(true);
      // Enter in the edit field adds nothing to the list. The entries stand for layout files, so
      // SaveLayout adds a typed name only after its file has been written.
      ComboBox2->setInsertPolicy(QComboBox::NoInsert);
      ComboBox2->setMinimumContentsLength(14);
      ComboBox2->setToolTip("Layout name");
      tb->addWidget(ComboBox2);
    }
    // The three first rows hold the most used bars.
    if (row == 4 || row == 8) addToolBarBreak();
    addToolBar(Qt::TopToolBarArea, tb);
    FToolbars.insert(bar.Name, tb);
    QAction* view = Action(bar.ViewAction);
    view->setCheckable(true);
    view->setChecked(true);
    view->setEnabled(true);
    connect(view, &QAction::triggered, tb, [tb] { tb->setVisible(!tb->isVisible()); });
    // The mark follows the bar itself, so it is also right when a restored layout or the context
    // menu of the toolbar area shows or hides the bar.
    connect(tb, &QToolBar::visibilityChanged, view, [view](bool visible) { view->setChecked(visible); });
    ++row;
  }
  // The external tools' bar.
  auto* tools = new QToolBar("Tools", this);
  tools->setObjectName("ToolbarTools");
  for (QAction* a : FToolActions) tools->addAction(a);
  addToolBar(Qt::TopToolBarArea, tools);
  FToolbars.insert("ToolbarTools", tools);
  QAction* viewTools = Action("actViewTools");
  viewTools->setCheckable(true);
  viewTools->setEnabled(true);
  viewTools->setChecked(true);
  connect(viewTools, &QAction::triggered, tools, [tools] { tools->setVisible(!tools->isVisible()); });
  connect(tools, &QToolBar::visibilityChanged, viewTools, [viewTools](bool v) { viewTools->setChecked(v); });
  // The layout and style bars stay small.
  Toolbar("ToolbarStyle")->setToolTip("Style");
}

QMenu* TfrmMain::AddMenu(QMenu* menu, std::initializer_list<const char*> items) {
  // "-" stands for a separator. Menus and toolbars share the same action objects, so enabling,
  // hiding or checking an action changes each place that shows it.
  for (const char* item : items) {
    if (QString(item) == "-")
      menu->addSeparator();
    else
      menu->addAction(Action(item));
  }
  return menu;
}

void TfrmMain::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("AdvMainMenu1");
  QMenu* file = bar->addMenu("&File");
  QMenu* fileNew = file->addMenu("New");
  AddMenu(fileNew, {"actNewProject", "actFileNew"});
  AddMenu(file, {"actFileOpen"});
  QMenu* recentFiles = file->addMenu("Recent Files");
  recentFiles->setObjectName("miRecentFiles");
  RecentFilesMenu = recentFiles;
  AddMenu(file, {"actFileSave", "actFileSaveAs", "actSaveAll", "actFileClose", "actFileCloseAll", "-",
                 "actPrintPreview", "actPrint", "-", "actExit"});

  QMenu* edit = bar->addMenu("&Edit");
  FShellCommands.EditMenu = edit;
  AddMenu(edit, {"actUndo", "actRedo", "-", "actCut", "actCopy", "actPaste", "actDelete", "actSelectAll", "-",
                 "actFind", "actFindNext", "actFindPrevious", "actReplace", "actFindInFiles", "actGoto",
                 "actAddVariableDeclaration", "-"});
  AddMenu(edit->addMenu("Advanced"), {"actDoCommentCode", "actDoUncommentCode", "-", "actIncreaseIndent",
                                      "actDecreaseIndent", "-", "actDoLowerCase", "actDoUpperCase",
                                      "actDoTitleCase"});

  QMenu* view = bar->addMenu("&View");
  AddMenu(view->addMenu("Debug Windows"),
          {"actViewFreeRTOSTasks", "actViewFreeRTOSQueues", "actViewWatchWindow", "actViewClock", "-",
           "actViewBreakpoints", "actAdvancedBreakpoints", "-", "actViewRam", "actWatchEeprom", "actWatchCode",
           "actExceptionStackingEntry"});
  AddMenu(view->addMenu("Toolbars"),
          {"actViewToolbarFile", "ActViewToolbarEdit", "ActViewToolbarFindReplace", "actViewToolbarProject",
           "actViewToolbarBuild", "actViewToolbarDebugger", "actViewToolbarStyles", "actViewLayoutToolbar",
           "actViewHelpToolbar", "actViewToolbar", "actViewToolbarAdvancedEdit", "actViewHistoryToolBar",
           "actViewTools", "actViewScreenToolbar", "actViewAlignToolbar", "actViewZoomToolbar",
           "actViewEditToolbar"});
  AddMenu(view, {"-", "ActViewBookmarks", "actViewCodeExplorer", "actViewLibraryManager", "actViewMacroEditor",
                 "actViewMessages", "actViewProjectManager", "actProjectSetup", "actViewRoutineList",
                 "actViewQuickConverter", "actViewImagePreview", "actViewProjectExplorer", "actViewClicks",
                 "actStartPage", "actShowDesign"});
  AddMenu(view->addMenu("Panora Windows"),
          {"actViewPNRAWindows", "actViewPNRADisplay", "actViewPNRAInspector", "actViewPNRATools",
           "actViewPNRALayers", "actViewCompareList"});
  AddMenu(view, {"-", "actViewAssembly", "actViewListing", "-", "actViewStatistics", "-"});
  AddMenu(view->addMenu("Jump History"), {"actNavigateBack", "actNavigateForward"});
  AddMenu(view, {"-", "Action15"});

  QMenu* project = bar->addMenu("&Project");
  AddMenu(project, {"actNewProject", "actOpenProject", "actOpenProjectGroup"});
  QMenu* recentProjects = project->addMenu("Recent Projects");
  recentProjects->setObjectName("miRecentProjects");
  RecentProjectsMenu = recentProjects;
  AddMenu(project, {"actSaveProject", "actSaveProjectAs", "actCloseProject", "actCloseProjectGroup", "-",
                    "actFileNew", "actAddToProject", "actRemoveFromProject", "actRenameFileInProject", "-",
                    "actEditSearchPath", "actEditProject", "actCleanProject", "-", "actImportPNRAProject", "-",
                    "actExportProject", "-", "actViewExamples", "-"});

  QMenu* build = bar->addMenu("Build");
  AddMenu(build, {"actBuild", "actRebuildAllSources", "actBuildAll", "actStopBuildAll", "actBuildProgram",
                  "actGenerateCode", "actGenerateCode4All", "actGenerateAndBuildAll"});

  QMenu* run = bar->addMenu("Run");
  AddMenu(run, {"actSimulator", "actQuorICD", "-", "actStartDebugger", "actStopDebugger", "actPauseDebugger", "-",
                "actStepInto", "actStepOver", "actStepOut", "actRunToCursor", "actJumpToInterrupt", "-",
                "actToggleBreakpoint", "actClearBreakpoints", "-", "actDisAssembly"});

  QMenu* tools = bar->addMenu("Tools");
  FShellCommands.ToolsMenu = tools;
  AddMenu(tools, {"actProgram", "actQuorProgOptions", "actARMPowerOptions", "actPackageManager", "-",
                  "actActiveCommentEditor", "actAsciiChart", "actEEPROMEditor", "actCodeToHtml",
                  "actFilterDesignerTool", "actGLCDEditor", "actHIDTerminal", "actInterruptAssistant",
                  "actLCDCustomChar", "actBootloader", "actSevenSegmentConverter", "actUDPTerminal",
                  "actUsartTerminal", "actUSBHIDBootloader", "-", "actTool1", "actTool2", "actTool3", "actTool4",
                  "actTool5", "actTool6", "actTool7", "actTool8", "actTool9", "actTool10", "-", "actShowOptions"});
  // The external tools show with their names where their programs are set
  // (the Options set the actions); an empty group leaves no separator.
  tools->setSeparatorsCollapsible(true);

  // Each caption is paired with a pointer to the TShellCommands member that receives the menu, so
  // one loop can create all three menus and store each in its own field. A menu's entry in the
  // menu bar is its menuAction, and that is what has to be hidden, not the menu.
  const std::pair<const char*, QMenu* TShellCommands::*> designerMenus[] = {
      {"Screen", &TShellCommands::ScreenMenu},
      {"Align and Distribute", &TShellCommands::AlignMenu},
      {"Zoom", &TShellCommands::ZoomMenu}};
  for (const auto& [caption, member] : designerMenus) {
    QMenu* m = bar->addMenu(caption);
    m->menuAction()->setVisible(false);  // shown with the screen designer
    FShellCommands.*member = m;
  }

  QMenu* help = bar->addMenu("&Help");
  AddMenu(help, {"actHelp", "actQuickHelp", "actMigrationDocument", "-", "actCheckForUpdate", "actQuorWeb",
                 "actQuorForum", "actShelvio", "-", "actAbout"});
}

void TfrmMain::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("AdvOfficeStatusBar1");
  bar->setSizeGripEnabled(true);
  // The position in this list is the index UpdateStatusBar writes to: 1 is the caret, 2 the insert
  // mode, 3 the modified mark, 4 the build state and 5 the file name. The last label has no
  // minimum width and takes the remaining room through its stretch of 1. The 400 of label 5 holds
  // until resizeEvent replaces it with a share of the bar's width.
  const int widths[7] = {120, 100, 50, 160, 160, 400, 0};
  for (int i = 0; i < 7; ++i) {
    auto* label = new QLabel(bar);
    label->setObjectName(QString("Panel%1").arg(i));
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    if (widths[i] > 0) label->setMinimumWidth(widths[i]);
    if (i == 6)
      bar->addWidget(label, 1);
    else
      bar->addWidget(label);
    FPanels.append(label);
  }
}

namespace {

// The Quick Converter scrolls in its panel, so a panel beside the editor
// of a small window never makes the window larger.
QWidget* ScrolledConvertor() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName("frmConvertorScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  // The converter fills a panel that is larger than it needs; scroll bars come only when the panel
  // is smaller than its minimum size.
  scroll->setWidgetResizable(true);
  scroll->setWidget(new TfrmConvertor);
  return scroll;
}

}  // namespace

void TfrmMain::CreateToolWindows() {
  // Wraps content in a dock and lists it in FDocks, where Panel finds it. The identity becomes the
  // object name, by which saveState and restoreState recognise the dock, so it must not change
  // between runs, while the caption may. The event filter goes on both the dock and its content,
  // since eventFilter compares the watched object with each of them to hide a panel on Esc.
  auto makeDock = [this](const QString& caption, const QString& identity, const QString& name, int image, int tag,
                         QWidget* content) {
    auto* dock = new QDockWidget(caption, this);
    dock->setObjectName(identity);
    dock->setProperty("componentName", name);
    dock->setProperty("imageIndex", image);
    dock->setProperty("tag", tag);
    dock->setWidget(content);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    dock->installEventFilter(this);
    content->installEventFilter(this);
    // Runs when the dock is torn off and again when it is docked, but acts only on the first. A
    // window without an entry under its component name keeps the size it has. The minimum is set
    // before the resize, and only when the entry has one.
    connect(dock, &QDockWidget::topLevelChanged, dock, [dock](bool floating) {
      TFloatingSize size;
      QString n = dock->property("componentName").toString();
      if (!floating || !FloatingSizeOf(n.toStdString(), size)) return;
      if (size.MinWidth > 0) dock->setMinimumSize(size.MinWidth, size.MinHeight);
      dock->resize(size.Width, size.Height);
    });
    FDocks.append(dock);
    return dock;
  };
  for (const TToolWindowDef& def : ToolWindows()) {
    QString caption = QString::fromUtf8(def.Caption.data(), int(def.Caption.size()));
    // The content is chosen by the exact caption, the leading blank of some included; a caption
    // changed in the table alone would fall through to the placeholder. Some windows already exist
    // by now and are only placed here, while others, such as the files window and the character
    // chart, are created on the spot.
    QWidget* content = caption == "Quick Converter" ? ScrolledConvertor()
                       : caption == "Files"         ? static_cast<QWidget*>(FFilesWindow = new TfrmFiles)
                       : caption == "Project Manager" ? static_cast<QWidget*>(FProjectManager)
                       : caption == "Image Preview"   ? static_cast<QWidget*>(FImagePrev)
                       : caption == "Messages"        ? static_cast<QWidget*>(FBuildStatus)
                       : caption == "Ascii Chart"     ? static_cast<QWidget*>(FAsciiChart = new tools::TfrmAscii)
                       : caption == " Orventa EEPROM Editor" ? static_cast<QWidget*>(CreateEepromEditor())
                       : caption == " Orventa Usart Terminal" ? CreateToolsHostedWindow(caption)
                       : caption == " Orventa LCD Custom Char Generator" ? CreateToolsHostedWindow(caption)
                       : caption == " Orventa GLCD Bitmap Editor" ? CreateToolsHostedWindow(caption)
                       : caption == " Orventa Seven Segment Editor" ? CreateToolsHostedWindow(caption)
                                                     : Placeholder(caption);
    // Content that brings its own name keeps it. Otherwise the name comes from the caption without
    // its blanks: the placeholder of "Library Manager" becomes "frmLibraryManager".
    if (content->objectName().isEmpty())
      content->setObjectName(caption == "Quick Converter" ? "frmConvertor" : "frm" + caption.simplified().remove(' '));
    QDockWidget* dock = makeDock(caption, QString::fromUtf8(def.Identity.data(), int(def.Identity.size())),
                                 QString::fromUtf8(def.Name.data(), int(def.Name.size())), def.Image, def.Tag,
                                 content);
    if (caption == "Library Manager") dock->setMinimumWidth(278);
    dock->hide();
  }
  // The code explorer: a tree and two buttons.
  auto* explorer = new QWidget;
  explorer->setObjectName("frmCodeExplorer");
  auto* lay = new QVBoxLayout(explorer);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* buttons = new QToolBar(explorer);
  buttons->setObjectName("CodeExplorerToolbar");
  buttons->setIconSize(QSize(16, 16));
  QAction* locate = buttons->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), "Locate in code");
  locate->setObjectName("AdvGlowButton58");
  locate->setEnabled(false);
  QAction* collapse = buttons->addAction(style()->standardIcon(QStyle::SP_TitleBarShadeButton), "Full Collapse/Expand");
  collapse->setObjectName("AdvGlowButton60");
  // The empty tree marks the dock's place; the active page's own explorer
  // tree is shown in front of it.
  FExplorerStack = new QStackedWidget(explorer);
  FExplorerStack->setObjectName("CodeExplorerDock");
  VirtualStringTree1 = new QTreeWidget(FExplorerStack);
  VirtualStringTree1->setObjectName("VirtualStringTree1");
  VirtualStringTree1->setHeaderHidden(true);
  FExplorerStack->addWidget(VirtualStringTree1);
  connect(collapse, &QAction::triggered, this, [this] {
    auto* tree = qobject_cast<QTreeView*>(FExplorerStack->currentWidget());
    if (!tree || !tree->model()) return;
    // Only the top rows decide. If one of them is open, everything is collapsed, and only when all
    // are closed is everything expanded. It works on whichever tree the stack shows at the moment,
    // the active page's or the empty one. Updates are off in between, so that the tree is painted
    // once and not for each step.
    bool anyExpanded = false;
    for (int i = 0; i < tree->model()->rowCount(); ++i) anyExpanded |= tree->isExpanded(tree->model()->index(i, 0));
    tree->setUpdatesEnabled(false);
    anyExpanded ? tree->collapseAll() : tree->expandAll();
    tree->setUpdatesEnabled(true);
  });
  lay->addWidget(buttons);
  lay->addWidget(FExplorerStack);
  makeDock("Code Explorer", QString::fromUtf8(kCodeExplorerIdentity.data()), "", 0, 0, explorer);
  makeDock("Project Settings", QString::fromUtf8(kProjectSettingsIdentity.data()), "", 0, 0,
           FProjectSettings);

  // The arrangement before any layout: project windows on the left, the
  // converter and routine list on the right, the output at the bottom.
  auto place = [this](const QString& name, Qt::DockWidgetArea area, bool visible) {
    QDockWidget* d = Panel(name);
    addDockWidget(area, d);
    d->setVisible(visible);
    return d;
  };
  // The steps build on each other: the three docks have to be in the left area before the explorer
  // is split off below the project manager and the settings are laid behind it as a tab. The dock
  // tabbed last would lie in front, so the manager is raised at the end.
  QDockWidget* pm = place("Project Manager", Qt::LeftDockWidgetArea, true);
  QDockWidget* ce = place(QString::fromUtf8(kCodeExplorerIdentity.data()), Qt::LeftDockWidgetArea, true);
  QDockWidget* ps = place(QString::fromUtf8(kProjectSettingsIdentity.data()), Qt::LeftDockWidgetArea, true);
  splitDockWidget(pm, ce, Qt::Vertical);
  tabifyDockWidget(pm, ps);
  pm->raise();
  QDockWidget* rl = place("Routine List", Qt::RightDockWidgetArea, true);
  place("Library Manager", Qt::RightDockWidgetArea, true);
  tabifyDockWidget(rl, Panel("Library Manager"));
  // These docks start hidden but already have their place. Tabbed onto the routine list, they open
  // later as a further tab there and do not take a strip of their own from the editor.
  for (const char* n : {"Quick Converter", "Project Explorer", "Image Preview", "Watch Values", "RAM", "Stopwatch",
                        "Search Paths", "Macros"}) {
    QDockWidget* d = place(n, Qt::RightDockWidgetArea, false);
    tabifyDockWidget(rl, d);
  }
  rl->raise();
  QDockWidget* msg = place("Messages", Qt::BottomDockWidgetArea, true);
  for (const char* n : {"Breakpoints", "Bookmarks", "Files", "Ascii Chart", " Orventa Usart Terminal",
                        " Orventa GLCD Bitmap Editor", " Orventa LCD Custom Char Generator", " Orventa EEPROM Editor",
                        " Orventa Seven Segment Editor"}) {
    QDockWidget* d = place(n, Qt::BottomDockWidgetArea, false);
    tabifyDockWidget(msg, d);
  }
  msg->raise();
  ArrangeDefaultSizes();

  // The check marks of the panel actions follow their windows.
  for (QAction* a : std::as_const(FMainActions)) {
    QString panel = a->property("panel").toString();
    if (panel.isEmpty()) continue;
    QDockWidget* d = Panel(panel);
    a->setChecked(d->isVisible());
    // The signal also reports false when another tab comes to the front, although the panel is
    // still open. The handler therefore ignores the argument and asks isHidden, which is true only
    // for a panel that was really put away.
    connect(d, &QDockWidget::visibilityChanged, a, [a, d] { a->setChecked(!d->isHidden()); });
  }
}

// ---- tool panels --------------------------------------------------------------

QDockWidget* TfrmMain::Panel(const QString& name) const {
  // A panel answers to its identity, its component name, or its caption with or without outer
  // blanks, so "UTERM" and "Ascii Chart" both work. The first match in order of creation wins.
  // SetPanelCaption can change a caption at run time; a panel whose caption changes is found
  // reliably only by its identity or component name.
  for (QDockWidget* d : FDocks)
    if (d->objectName() == name || d->property("componentName").toString() == name ||
        d->windowTitle() == name || d->windowTitle().trimmed() == name)
      return d;
  return nullptr;
}

bool TfrmMain::ShowPanel(const QString& name) {
  QDockWidget* d = Panel(name);
  if (!d) return false;
  d->show();
  d->raise();
  // The content may have been hidden by itself, and showing a parent does not bring back a child
  // that was hidden explicitly.
  if (d->widget()) d->widget()->show();
  return true;
}

bool TfrmMain::HidePanel(const QString& name) {
  QDockWidget* d = Panel(name);
  if (!d) return false;
  d->hide();
  return true;
}

bool TfrmMain::IsPanelVisible(const QString& name) const {
  QDockWidget* d = Panel(name);
  // A panel behind another tab counts as visible, and so does one whose main window is not on
  // screen yet. The toggle actions therefore hide a covered panel and do not bring it to the
  // front.
  return d && !d->isHidden();
}

bool TfrmMain::SetPanelCaption(const QString& name, const QString& caption) {
  QDockWidget* d = Panel(name);
  if (!d) return false;
  d->setWindowTitle(caption);
  return true;
}

void TfrmMain::childEvent(QChildEvent* event) {
  QMainWindow::childEvent(event);
  // QMainWindow creates the tab bars of its docks by itself as they are needed, so they can only
  // be caught here. When a child is added its constructor may still be running and the cast to
  // QTabBar could fail; by the time it is polished it is complete. The captions then stay
  // unshortened and the bar scrolls instead.
  if (event->type() != QEvent::ChildPolished) return;
  if (auto* bar = qobject_cast<QTabBar*>(event->child())) {
    bar->setElideMode(Qt::ElideNone);
    bar->setUsesScrollButtons(true);
  }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Shortcut && qobject_cast<QAction*>(watched)) {
    // The window's commands answer their keys only in the main window and
    // the windows it owns (floating tool windows, its dialogs); a key
    // pressed in a window of its own (the help) is that window's.
    QWidget* window = QApplication::focusWidget() ? QApplication::focusWidget()->window() : QApplication::activeWindow();
    // parentWidget leads from a window to its owner, so a floating dock or a dialog gets back to
    // this window and its key goes on. If the chain ends elsewhere, returning true stops the event
    // before the action sees it. With neither a focused nor an active window there is nobody else
    // to claim the key, and the action runs.
    for (QWidget* w = window; w; w = w->parentWidget())
      if (w == this) return QMainWindow::eventFilter(watched, event);
    if (window) return true;
  }
  // The filter sits only on the dock and its direct content. A field deeper inside gets the key
  // first, and Esc arrives here only if that field leaves it unused.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Esc in a tool window hides its panel.
    for (QDockWidget* d : std::as_const(FDocks))
      if (watched == d || watched == d->widget()) {
        d->hide();
        return true;
      }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- showing, settings and the workspace ------------------------------------

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!FShown) {
    // Set before the call, because FormShow shows the window and processes events itself; a show
    // event arriving meanwhile must not start it a second time.
    FShown = true;
    FormShow();
  }
}

void TfrmMain::ReportDamaged(const QString& fileName, const QString& what) {
  if (FReported.contains(fileName)) return;
  FReported.append(fileName);
  FDialogs->ShowError("File not accessible", QString("\"%1\" is damaged").arg(QFileInfo(fileName).fileName()),
                      QString("The %1 in \"%2\" could not be read; the defaults apply. The file is kept until "
                              "the IDE saves its settings again.")
                          .arg(what, fileName));
}

void TfrmMain::RestoreSettings() {
  if (FSettingsDamaged) ReportDamaged(QString::fromStdString(SettingsFileName()), "settings");
  // The toolbar positions.
  std::string docking = DockingFileName();
  if (fs::exists(docking)) {
    QByteArray bytes;
    bool ok = ReadBytes(QPath(docking), bytes) && !bytes.contains('\0');
    if (ok) {
      platform::TIniFile ini;
      ini.LoadFromText(bytes.toStdString());
      // The state is stored as base64, since an INI value is text. By default the decoder skips
      // characters it does not know and returns what is left; with this option broken text gives
      // an empty result, which is then reported as damage and does not go to restoreState.
      QByteArray state = QByteArray::fromBase64(QByteArray::fromStdString(ini.ReadString("ToolbarDock", "State", "")),
                                                QByteArray::AbortOnBase64DecodingErrors);
      ok = !state.isEmpty() && restoreState(state, 1);
    }
    // RestoreWorkspace uses this: the default sizes are arranged only when neither this state nor
    // a layout could be taken.
    FDockStateRestored = ok;
    if (!ok) ReportDamaged(QPath(docking), "toolbar positions");
  }
  // The placement.
  int w = FSettings.ReadInteger(kSettingsSection, "Width", 0), h = FSettings.ReadInteger(kSettingsSection, "Height", 0);
  // Missing entries read as 0 and fail this test, so a first start keeps the size the window has.
  // Values outside 200 x 150 to 20000 x 20000 are passed over together with the stored position.
  if (w >= 200 && h >= 150 && w <= 20000 && h <= 20000) {
    QPoint pos(FSettings.ReadInteger(kSettingsSection, "Left", x()), FSettings.ReadInteger(kSettingsSection, "Top", y()));
    // A place on a screen that is gone is not taken, and the window is no
    // larger than the screen it opens on (a stored size from a larger
    // screen would put its status bar out of reach).
    QScreen* screen = QGuiApplication::screenAt(pos + QPoint(40, 10));
    // The screen is looked up at a point 40 to the right of and 10 below the stored corner, so a
    // window slightly over the edge still counts: a corner at -8, -8 is tested at 32, 2, inside a
    // screen that begins at 0, 0. When no screen is there, the primary one limits the size and the
    // window is not moved.
    const QRect room = (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    resize(std::min(w, room.width()), std::min(h, room.height()));
    if (screen) move(pos);
  }
  // The style.
  if (FSettings.ValueExists(kSettingsSection, "ComboBox1_ItemIndex"))
    ApplyStyle(FSettings.ReadInteger(kSettingsSection, "ComboBox1_ItemIndex", 0));
}

void TfrmMain::FormShow() {
  // The order matters. RestoreSettings leaves the style and the mark for the restored toolbar
  // state, from which RestoreWorkspace decides what to fill in with defaults. The startup files
  // open last, once the window is arranged, and the events processed before that let it appear on
  // screen while they load.
  RestoreSettings();
  PrepareMainWindow();
  RestoreBuildSettings();
  ApplyOptions();
  RestoreWorkspace();
  QApplication::processEvents();
  if (Options.LoadLastProjectOnStartup) OpenStartupFiles();
  Action("actQuorProgOptions")->setVisible(false);
  Action("actQuorProgOptions")->setEnabled(false);
  // The caption names the project the start opened.
  UpdateCaption();
}

void TfrmMain::PrepareMainWindow() {
  CompilerVersionText = QString::fromStdString(ShortFileVersionText());
  FBaseCaption = QString::fromUtf8(kCaptionPrefix.data(), int(kCaptionPrefix.size())) + UpdateVersionText;
  setWindowTitle(FBaseCaption);
  for (const char* n : {"actWatchCode", "actReadCode", "actReadEepromICD", "actWatchEeprom", "actRecursiveBuild",
                        "actStopRecursiveBuild", "actFastLibBuild", "actHIDTerminal", "actMigrationDocument",
                        "actImportProject"}) {
    Action(n)->setVisible(false);
    Action(n)->setEnabled(false);
  }
  Action("actAdvancedBreakpoints")->setVisible(false);
  Action("actInterruptAssistant")->setVisible(true);
  // Programs outside this system: their items show only when their files
  // are there.
  struct TOutside {
    const char* Action;
    const char* File;
  };
  const TOutside outside[] = {{"actHIDTerminal", "Tools/HID Terminal/HidTerminal"},
                              {"actUDPTerminal", "Tools/UDP Terminal/UdpTerminal"},
                              {"actUSBHIDBootloader", "Tools/USB HID Bootloader/UsbHidBootloader"}};
  for (const TOutside& o : outside) {
    bool present = QFileInfo::exists(QString::fromStdString(FIdeFolder) + o.File);
    // An item shows only when its program is found below the IDE folder. The HID terminal is the
    // exception: the loop above hides it, and this condition keeps it hidden even when the file
    // exists.
    Action(o.Action)->setVisible(present && QString(o.Action) != "actHIDTerminal");
  }
  FPackageManagerPath.clear();
  Action("actPackageManager")->setVisible(!FPackageManagerPath.isEmpty());
  Action("actPackageManager")->setEnabled(false);
  Action("actFindInterface")->setShortcut(QKeySequence("Ctrl+Shift+Down"));
}

void TfrmMain::RestoreWorkspace() {
  ComboBox2->clear();
  QDir layouts(QString::fromStdString(FConfigFolder) + "Layouts");
  QStringList names;
  for (const QFileInfo& fi : layouts.entryInfoList({"*.dat"}, QDir::Files, QDir::Name))
    if (!fi.completeBaseName().isEmpty()) names.append(fi.completeBaseName());
  ComboBox2->addItems(names);
  // A layout's name is its file's name.
  QString last = QPath(FSettings.ReadString(kSettingsSection, "LastLayout", Path8(ComboBox2->currentText())));
  // The layout used last is wanted first, then one called "Default", then none. Without a stored
  // name the current text is looked for, which is the first name of the sorted list. When nothing
  // is found the index is -1 and the edit field is emptied, so that SetLayout sees an empty name
  // and returns false without a message.
  int index = ComboBox2->findText(last);
  if (index < 0) index = ComboBox2->findText("Default");
  ComboBox2->setCurrentIndex(index);
  if (index < 0) ComboBox2->setEditText({});
  // SetLayout comes first in the test because it does the work: it loads the layout and returns
  // whether that succeeded.
  if (!SetLayout() && !FDockStateRestored) ArrangeDefaultSizes();
  if (ComboBox1->currentIndex() < 0) ComboBox1->setCurrentIndex(kStyleWhidbey);
  // A negative number means that RestoreSettings found no stored style. The style has to be
  // applied explicitly, because setting the index of the combo box does not trigger it.
  if (FStyle < 0) ApplyStyle(ComboBox1->currentIndex());
  Panel("Watch Values")->resize(400, 500);
  Panel("UTERM")->resize(629, 445);
  QApplication::processEvents();
  int showCmd = FSettings.ReadInteger(kSettingsSection, "ShowCmd", 0);
  // StoreSettings starts from 3 for a maximized window, 2 for a minimized one and 1 otherwise. A
  // window that was closed minimized is opened in view and not minimized again. The 0 read when
  // nothing is stored leaves the state as it is.
  if (showCmd == 2 || showCmd == 6 || showCmd == 7) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
  } else if (showCmd == 1) {
    setWindowState(Qt::WindowNoState);
  } else if (showCmd == 3) {
    setWindowState(Qt::WindowMaximized);
  }
}

void TfrmMain::OpenStartupFiles() {
  if (FArguments.isEmpty()) {
    QString last = QPath(FSettings.ReadString(kSettingsSection, "Last Project", ""));  // a file name's bytes
    if (!last.isEmpty()) {
      // A relative name is taken from the IDE folder and not from the folder the IDE was started
      // in; a name with a colon is left as it stands. A project that no longer exists is passed
      // over without a message.
      if (!last.contains(':') && !QDir::isAbsolutePath(last))
        last = QFileInfo(QPath(FIdeFolder) + last).absoluteFilePath();
      if (platform::FileNameExists(last)) {
        // The extension, in exactly this letter case and not at the very start of the name, tells
        // a group from a single project.
        if (last.indexOf(".qbavgroup", 1, Qt::CaseSensitive) > 0)
          LoadProjectGroup(last);
        else
          OpenProject(last);
      }
    }
  } else {
    OpenNamedFiles(FArguments);
  }
  // The dialogs start in the folder of the project opened here, not in the
  // folder the IDE was started from.
  if (TIdeProject* project = GetActiveProject()) FCurrentFolder = QPath(project->ProjectFolder);
}

void TfrmMain::OpenNamedFiles(const QStringList& names) {
  // Names are the file system's bytes, which need not be UTF-8: looked up
  // as such, exactly as given. A folder is no file to open; what else is
  // there is opened, and the page says why when it cannot be read.
  QStringList notOpened;
  // A name with a problem does not stop the others. The reasons are collected and shown in one
  // message after the loop, so that a long list does not bring up a box for each name.
  for (const QString& name : names) {
    const QString problem = platform::FileNameProblem(name);
    if (problem.isEmpty())
      OpenFile(name);
    else
      notOpened.append(ShortenedForWindow(problem) + ".");
  }
  if (notOpened.isEmpty()) return;
  FDialogs->ShowError(notOpened.size() == 1 ? QStringLiteral("A file was not opened")
                                            : QStringLiteral("Some files were not opened"),
                      notOpened.join("\r\n"), {});
}

void TfrmMain::ApplyStyle(int itemIndex) {
  // The number kept from here on is the one StyleNumberOf returns, and the combo box is brought in
  // line with it. The palette is set for the application as well as for this window, so that
  // separate windows and dialogs take the colours too. The style sheet is set on this window alone
  // and reaches its child widgets from there.
  FStyle = StyleNumberOf(itemIndex);
  if (ComboBox1->currentIndex() != FStyle) ComboBox1->setCurrentIndex(FStyle);
  QApplication::setPalette(PaletteOf(FStyle));
  setPalette(PaletteOf(FStyle));
  setStyleSheet(StyleSheetOf(FStyle));
}

// ---- timers and options --------------------------------------------------------

void TfrmMain::Timer2Timer() {
  // The timer rests while the checks run: one that opens a message would otherwise be entered
  // again by the next tick from inside that message. The start at the end must be reached in every
  // case, or the checks would stop for good; that is why exceptions end here. After a failing
  // check the remaining ones wait for the next tick, but the status bar and the actions are still
  // updated.
  Timer2.stop();
  try {
    for (auto& check : ExternalChangeChecks) check();
    for (auto& check : OutputFileChecks) check();
  } catch (...) {
    // A failing check waits for the next tick.
  }
  UpdateStatusBar();
  UpdatePageActions();
  UpdateBuildActions();
  Timer2.start();
}

void TfrmMain::AutoSaveTimerTimer() {
  if (!HasUnsavedFiles || !HasUnsavedFiles() || !SaveAll) return;
  // A question open (a modal window, a pop-up) is answered first: the save
  // may ask questions of its own, which are not put on top of it. The next
  // tick tries again.
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
  // Stopped while saving, so that a question asked by SaveAll is not overtaken by another tick.
  // The start afterwards begins a full new interval, counted from the end of the save.
  AutoSaveTimer.stop();
  SaveAll();
  AutoSaveTimer.start();
}

void TfrmMain::ApplyOptions() {
  for (const TOpenEditor& e : std::as_const(FOpenEditors)) ApplyEditorSettings(e.Page);
  for (auto& hook : ApplyOptionsHooks) {
    // Each hook has its own try, so a failing one does not keep the later hooks from getting the
    // new options.
    try {
      hook();
    } catch (...) {
    }
  }
  // Limits the interval to 1 to 60 minutes: 0 becomes 1 minute, or 60000 ms, and 90 becomes 60
  // minutes, or 3600000 ms. Without the lower limit, 0 would make the timer fire without pause.
  // Starting a timer that is already running begins its interval anew, so applying the options
  // also puts off the next save.
  int minutes = std::clamp(Options.AutoSaveMinutes, 1, 60);
  AutoSaveTimer.setInterval(minutes * 60000);
  if (Options.EnableAutoSave)
    AutoSaveTimer.start();
  else
    AutoSaveTimer.stop();
}

void TfrmMain::UpdateStatusBar() {
  // The page handler of the editor container is set before CreateStatusBar runs, so this can be
  // called while there are no labels yet.
  if (FPanels.size() < 7) return;
  // Sets a text only when it differs. This function runs on every timer tick and every change of
  // focus, and setting the same text again would cost a layout of the bar each time.
  auto show = [](QLabel* panel, const QString& text) {
    if (panel->text() != text) panel->setText(text);
  };
  editor::TfrmEditor* page = GetActiveEditor();
  if (!page) {
    // Panel 4 is left out on purpose: it belongs to the project and not to the page, and is filled
    // further down with or without an open page.
    for (int i : {0, 1, 2, 3, 5}) show(FPanels[i], QString());
  } else {
    editor::TSynEdit* ed = page->IsPicture ? nullptr : page->SrcEditor;
    // The caret as buffer line and column: collapsed regions count.
    show(FPanels[1], ed ? QString("%1: %2").arg(ed->RowToLine(ed->CaretY())).arg(ed->CaretX()) : QString());
    show(FPanels[2], ed ? (ed->InsertMode() ? QString("Insert") : QString("Overwrite")) : QString());
    // A page that may not be changed (a file the user may not write, or no
    // text) says so where a changed one says "Modified".
    const bool readOnly = ed && ed->GetReadOnly() && !page->IncrementalSearch;
    show(FPanels[3], page->IsModified() ? QString("Modified") : readOnly ? QString("Read only") : QString());
    QString name;
    if (page->IncrementalSearch) {
      name = "Search: " + AnsiToQString(page->IncrementalText);
    } else {
      // The width is measured with the font of the status bar, and on the converted text, since
      // the file name is kept in bytes whose number says nothing about the width. Names wider than
      // 600 pixels are the ones that need shortening.
      const QFontMetrics metrics(statusBar()->font());
      name = QPath(MinimizeFileName(page->FileName, 600, [&metrics](const std::string& text) {
        return metrics.horizontalAdvance(QPath(text));
      }));
    }
    show(FPanels[5], name);
  }
  // "Compiled" after a build of the active project that ended without
  // errors, with nothing unsaved since; "Programmed" once the programmer
  // was started for it.
  TIdeProject* project = GetActiveProject();
  // The build road keeps its marks for one project. If another project is active, both marks count
  // as not set for it, and its unsaved changes do not clear the marks of the first.
  const bool own = project && FBuildRoad && FBuildRoad->Project() == project;
  const bool unsaved = project && (project->Modified || Action("actSaveAll")->isEnabled());
  // Anything unsaved means the last build and programming no longer
  // describe the sources: the marks go and stay gone after the save.
  if (own && unsaved) {
    FBuildRoad->ClearMarks();
    if (FProgramStarter && FProgramStarter->ProgrammedProject() == project->FileName)
      FProgramStarter->ClearProgrammingFailure();
  }
  QString state = QString::fromStdString(
      BuildStateText(project != nullptr, !unsaved, own && FBuildRoad->Compiled(), own && FBuildRoad->Programmed()));
  // The programmer at work, or why it did not program the chip.
  QString programming, reason;
  if (FProgramStarter && FProgramStarter->Programming()) {
    programming = QStringLiteral("Programming\u2026");
  } else if (FProgramStarter && !FProgramStarter->ProgrammingFailure().empty() && project &&
             FProgramStarter->ProgrammedProject() == project->FileName) {
    // Only the project the programmer failed for shows why.
    programming = "Programming failed";
    reason = "Programming failed: " + QString::fromLocal8Bit(FProgramStarter->ProgrammingFailure());
  }
  // The two parts are joined by a backslash, as in "Compiled\Programming failed". With no build
  // state the second part stands alone.
  if (!programming.isEmpty()) state += (state.isEmpty() ? "" : "\\") + programming;
  if (FPanels[4]->text() != state) FPanels[4]->setText(state);
  // Pointed at, the panel says why the programmer failed.
  if (FPanels[4]->toolTip() != reason) FPanels[4]->setToolTip(reason);
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The file name gets 38 percent of the bar, so 380 pixels of a bar 1000 wide. Resize events can
  // arrive before the labels are created, hence the test.
  if (FPanels.size() > 5) FPanels[5]->setMinimumWidth(int(std::lround(statusBar()->width() * 0.38)));
}

void TfrmMain::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && FAbout) FAbout->SetMainActive(isActiveWindow());
  QMainWindow::changeEvent(event);
}

bool TfrmMain::ClaimsShortcut(const QKeySequence& key) {
  // Answers whether a command of this window would take the key at this moment: a disabled or
  // hidden action does not claim its shortcut. The whole sequence is compared, not just its first
  // key.
  if (key.isEmpty()) return false;
  for (const QList<QAction*>* list : {&FMainActions, &FToolActions})
    for (QAction* a : *list)
      if (a->isEnabled() && a->isVisible() && a->shortcuts().contains(key)) return true;
  return false;
}

// ---- About and the hand-over ------------------------------------------------------

void TfrmMain::ShowAbout() {
  if (FAbout) return;
  FAbout = new TfrmAbout(this);
  FAbout->OnLink = [this](const QString& target) {
    // Mail addresses go straight to the desktop; every other target is launched as a web address
    // through the same services as the web commands in the menus.
    if (target.startsWith("mailto:"))
      QDesktopServices::openUrl(QUrl(target));
    else
      TLauncher(*FDialogs, *FOpener).Launch(TLaunchKind::WebAddress, target);
  };
  FAbout->Execute(UpdateVersionText);
}

int TfrmMain::WMCopyData(const QByteArray& data) {
  // Every name, in order, as the command line of a first start: a name that
  // opens nothing is said so, with the reason.
  OpenNamedFiles(platform::ArgumentList(data));
  // The result is 1 whether or not the names could be opened; the user has already been told about
  // those that could not.
  return 1;
}

void TfrmMain::WMRestoreInstance() {
  // Only the minimized flag is cleared, so a window that was maximized before comes back
  // maximized.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  if (!isVisible()) show();
  raise();
  activateWindow();
}

// ---- layouts ---------------------------------------------------------------------

QString TfrmMain::LayoutFileName(const QString& name) const {
  // Builds the path without looking at the name, which may be any text typed into the combo box.
  // Callers have to test it with IsLayoutFileName before they read, write or delete the file.
  return QString::fromStdString(FConfigFolder) + "Layouts/" + name + ".dat";
}

void TfrmMain::SaveLayout() {
  QString name = ComboBox2->currentText();
  if (IsSystemLayout(QStringToAnsi(name))) {
    FDialogs->ShowError("Cannot override system section", "Cannot override system section",
                        "System section cannot be override.");
    return;
  }
  bool listed = ComboBox2->findText(name) >= 0;
  if (listed) {
    int answer = FDialogs->AskWarning(
        QString("Overwrite \"%1\"?").arg(name), QString("Do you want to overwrite \"%1\"?").arg(name),
        "You are trying to modify an existing layout. If you choose \"Yes\", the old layout will be replaced by "
        "the new one. Choose \"No\" to keep the old layout intact.");
    if (answer != idYes) return;
  }
  QString file = LayoutFileName(name);
  // The chain stops at the first failure: the name is tested first, then the folder is made, and
  // only then is the file written. Nothing is written under a name that cannot be a file name, and
  // all three failures end in the same message below.
  bool ok = IsLayoutFileName(name.toStdString()) && platform::ForceFolder(FConfigFolder + "Layouts/") &&
            WriteBytes(file, QByteArray(kLayoutHeader) + saveState(1));
  if (ok) {
    // The toolbar positions go with every saved layout.
    platform::TIniFile dock;
    dock.LoadFromFile(DockingFileName());
    // docking.ini is loaded first, so that its other entries survive the rewrite. Here the state
    // goes in as base64 text, while the layout file holds the same bytes as they are. This is also
    // the state RestoreSettings takes at the next start.
    dock.WriteString("ToolbarDock", "State", saveState(1).toBase64().toStdString());
    ok = dock.UpdateFile();
  }
  if (!ok) {
    FDialogs->ShowError("File not accessible", QString("Failed to save \"%1\"").arg(name),
                        QString("Error occured in attempt to save \"%1\"").arg(file));
    return;
  }
  // A new name joins the list only now, after both files have been written, so a failed save
  // leaves no entry without a file.
  if (!listed) ComboBox2->addItem(name);
  ComboBox2->setCurrentIndex(ComboBox2->findText(name));
}

void TfrmMain::ArrangeDefaultSizes() {
  QDockWidget *pm = Panel("Project Manager"), *rl = Panel("Routine List"), *msg = Panel("Messages"),
              *ce = Panel(QString::fromUtf8(kCodeExplorerIdentity.data()));
  // Gives the left column 250 and the right one 280 in width, the output 160 in height, and
  // divides the left column 300 to 260 between project manager and code explorer. The docks have
  // to be placed already. The numbers are wishes: resizeDocks keeps to the minimum sizes and the
  // room there is.
  resizeDocks({pm, rl}, {250, 280}, Qt::Horizontal);
  resizeDocks({msg}, {160}, Qt::Vertical);
  resizeDocks({pm, ce}, {300, 260}, Qt::Vertical);
}

bool TfrmMain::SetLayout() {
  bool loaded = false;
  QAction* a = Action("actSetLayout");
  // Off until the end of the function, so that the command cannot be given again while a message
  // about a failed load is open. There is no return in between, so it is switched on again on each
  // path.
  a->setEnabled(false);
  QString name = ComboBox2->currentText();
  QString file = LayoutFileName(name);
  // An empty name, one that cannot be a file name and one without a file all return false in
  // silence, which suits the call at start-up. A message appears only for a file that exists but
  // cannot be read, lacks the header or is refused by restoreState.
  if (!name.isEmpty() && IsLayoutFileName(name.toStdString()) && QFileInfo(file).isFile()) {
    QByteArray bytes;
    bool ok = ReadBytes(file, bytes) && bytes.startsWith(kLayoutHeader) &&
              restoreState(bytes.mid(int(qstrlen(kLayoutHeader))), 1);
    if (!ok)
      FDialogs->ShowError("File not accessible", QString("Failed to load \"%1\"").arg(name),
                          QString("Error occured in attempt to load \"%1\"").arg(file));
    loaded = ok;
  }
  for (QAction* v : Toolbar("ToolBarView")->actions()) v->setIconText(QString());
  // The layout decides whether the image preview belongs on screen; a
  // project without a valid active image keeps it hidden all the same.
  if (loaded && FImagePrev) {
    QDockWidget* preview = Panel("Image Preview");
    // Records what the layout asks for before the dock may be hidden again just below. An index of
    // -1, or one at or past the number of images, means that there is no image to show; the wish
    // to see the preview is kept in FShown all the same.
    FImagePrev->FShown = preview && preview->isVisible();
    TIdeProject* project = GetActiveProject();
    if (FImagePrev->FShown && project &&
        (project->ActiveImageIndex < 0 || project->ActiveImageIndex >= project->Images.Count()))
      preview->hide();
  }
  a->setEnabled(true);
  return loaded;
}

void TfrmMain::RemoveLayout() {
  QString name = ComboBox2->currentText();
  if (IsSystemLayout(QStringToAnsi(name))) {
    FDialogs->ShowError("Cannot delete system section", "Cannot delete system section",
                        "System section cannot be deleted.");
    return;
  }
  int index = ComboBox2->findText(name);
  QString file = LayoutFileName(name);
  if (index >= 0) {
    int answer = FDialogs->AskWarning(
        QString("Delete \"%1\"?").arg(name), QString("Do you want to delete \"%1\"?").arg(name),
        "You are trying to delete existing layout. If you choose \"Yes\", the layout will be permanently deleted. "
        "Choose \"No\" to keep the layout.");
    if (answer != idYes) return;
  }
  // A listed layout whose file has already gone counts as deleted, so its entry can still be
  // removed. A typed name that is not in the list skips the question above and ends in the error
  // message.
  bool ok = index >= 0 && IsLayoutFileName(name.toStdString()) && (!QFileInfo::exists(file) || QFile::remove(file));
  if (!ok) {
    FDialogs->ShowError("File not accessible", QString("Failed to delete \"%1\"").arg(name),
                        QString("Error occured in attempt to delete \"%1\"").arg(file));
    return;
  }
  ComboBox2->removeItem(index);
  // Only selects the first remaining name; the arrangement on screen stays until the user sets a
  // layout.
  ComboBox2->setCurrentIndex(ComboBox2->count() > 0 ? 0 : -1);
}

// ---- closing ---------------------------------------------------------------------

bool TfrmMain::FormCloseQuery() {
  // Decides whether the window may close; false keeps it open. Debugging is ended first, whatever
  // the later answers are. A running build or a group still being opened refuses the exit before
  // any question is asked.
  if (FDebugging) StopDebugging();
  if (RefusedWhileBuilding("Exit") || FOpeningGroup) return false;
  // What a second start handed over before the exit began is opened first;
  // from here on a start is told to wait.
  if (OnExitStarting) OnExitStarting();
  // Tested a second time because OnExitStarting may have opened files in between, and the state
  // from before that call can no longer be relied on.
  if (FBuilding || FOpeningGroup) return false;
  // Set only once nothing stands in the way. Each return of false after this point has to reset
  // it, or the window would stay open but go on behaving as if it were closing.
  FExiting = true;
  // Every question comes before anything closes: unsaved EEPROM images,
  // the group, the projects, the pages. Cancel at any of them keeps the
  // IDE as it was (projects, group and settings).
  if ((FEepromEditor && !FEepromEditor->CloseQuery()) || !AskExitQuestions()) {
    // An answer given for all files holds for this one attempt. It is cleared here and after the
    // pages have closed, so that the next close asks again.
    FSaveToAll.Reset();
    FExiting = false;
    EditorPageChanged();
    return false;
  }
  if (!CloseProjectsForExit()) {
    FExiting = false;
    return false;
  }
  // The pages of no project close as answered.
  FClosing = true;
  // The loop takes the first page each time, as closing one removes it from the list. A result
  // other than 0 ends the loop and calls off the exit; pages closed up to then stay closed.
  int result = 0;
  while (!FOpenEditors.isEmpty() && result == 0) result = CloseEditor(FOpenEditors.first().Page, true);
  FSaveToAll.Reset();
  FClosing = false;
  if (result != 0) {
    FExiting = false;
    EditorPageChanged();
    return false;
  }
  // Any other page may refuse.
  while (EditorContainer->count() > 0) {
    // What is left are pages that are not editors, such as the start page. The first one that
    // refuses ends the loop, which would otherwise ask the same page forever.
    if (!EditorContainer->ClosePage(EditorContainer->widget(0))) break;
  }
  // The exit goes through only with an empty container. Both flags take this result, so after a
  // refusal the window goes on as usual.
  bool canClose = EditorContainer->count() == 0;
  FClosing = canClose;
  FExiting = canClose;
  return canClose;
}

void TfrmMain::StoreSettings() {
  StoreBuildSettings();
  if (FEepromEditor) FEepromEditor->SaveSettings(FSettings);
  StoreToolsHostedSettings();
  // Values read at start-up stay; the frame's keys are written with their
  // current values (their defaults when never set).
  for (const TFrameKey& k : FrameKeys()) {
    std::string key(k.Key);
    if (!FSettings.ValueExists(kSettingsSection, key)) FSettings.WriteString(kSettingsSection, key, k.Default);
  }
  FSettings.WriteInteger(kSettingsSection, "ComboBox1_ItemIndex", ComboBox1->currentIndex());
  MRUFiles.SaveTo(FSettings, kRecentFilesSection);
  MRUProjects.SaveTo(FSettings, kRecentProjectsSection);
  FSettings.WriteString(kSettingsSection, "LastLayout", Path8(ComboBox2->currentText()));
  int showCmd = isMaximized() ? 3 : (isMinimized() ? 2 : 1);
  // The normal geometry is the place the window has when it is neither maximized nor minimized.
  // Storing it means that a window closed maximized still returns to a sensible size when it is
  // restored later.
  QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
  FSettings.WriteInteger(kSettingsSection, "Left", g.x());
  FSettings.WriteInteger(kSettingsSection, "Top", g.y());
  FSettings.WriteInteger(kSettingsSection, "Width", g.width());
  FSettings.WriteInteger(kSettingsSection, "Height", g.height());
  FSettings.WriteInteger(kSettingsSection, "ShowCmd", StoredShowCmd(showCmd));
  // The screen designer writes its own section [Settings] of this file key
  // by key while the IDE runs: that section is taken as it is on disk now.
  if (!FSettingsDamaged) {
    // FSettings holds this section as it was at start-up, and writing it back would undo what was
    // stored since. It is erased first, so that keys removed on disk do not come back.
    const platform::TIniFile onDisk(SettingsFileName());
    if (onDisk.SectionExists("Settings")) {
      FSettings.EraseSection("Settings");
      // Each line is split at its first equals sign, so "a=b=c" gives the key "a" with the value
      // "b=c". A line without one becomes a key with an empty value, because a substr up to npos
      // takes the whole line.
      for (const std::string& line : onDisk.ReadSectionValues("Settings")) {
        const size_t eq = line.find('=');
        FSettings.WriteString("Settings", line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1));
      }
    }
  }
  // A damaged file is replaced now; the INI engine writes the name it was
  // given (any letter case it was found in).
  platform::TIniFile target(SettingsFileName());
  // The complete text goes into an object bound to the name found on disk, since FSettings was
  // reset without a file name if the old file was damaged. A failed write is only logged, as the
  // window is already closing.
  target.LoadFromText(FSettings.Text());
  if (!target.UpdateFile()) qWarning("quorIDE: the settings could not be written to %s", SettingsFileName().c_str());
}

void TfrmMain::FormClose() {
  platform::TIniFile dock;
  std::string docking = DockingFileName();
  QByteArray old;
  if (ReadBytes(QPath(docking), old) && !old.contains('\0')) dock.LoadFromText(old.toStdString());
  // The text moves to a second object that is bound to the file. From a readable docking.ini the
  // other entries are carried over; from a damaged one nothing is, and it is replaced by a file
  // with this state alone.
  platform::TIniFile dockOut(docking);
  dockOut.LoadFromText(dock.Text());
  dockOut.WriteString("ToolbarDock", "State", saveState(1).toBase64().toStdString());
  dockOut.UpdateFile();
  QString name = ComboBox2->currentText();
  // The layout named in the combo box is overwritten with the present arrangement without a
  // question, even if the name was only typed and never saved. System layouts and an empty name
  // are left alone. A failure is reported but does not stop the closing.
  if (!name.isEmpty() && !IsSystemLayout(QStringToAnsi(name))) {
    QString file = LayoutFileName(name);
    bool ok = IsLayoutFileName(name.toStdString()) && platform::ForceFolder(FConfigFolder + "Layouts/") &&
              WriteBytes(file, QByteArray(kLayoutHeader) + saveState(1));
    if (!ok)
      FDialogs->ShowError("File not accessible.", QString("\"%1\" could not be accessed").arg(name),
                          QString("IDE attempted to write settings to \"%1\".\r\nThe following error occured: \"%2\"")
                              .arg(file, "the file could not be written"));
  }
  StoreSettings();
  if (FAbout) FAbout->close();
  // Every help window closes with the IDE.
  if (FHelp) FHelp->CloseAll();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // The files are written only after the close has been agreed to, and while the window and its
  // docks still exist, because saveState and the stored geometry are taken from them.
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

}  // namespace qb::ide
