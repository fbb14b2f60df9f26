// The screen designer in the IDE's main window: the designer panel in
// place of the editor pages (F12 switches), the designer's View, Project
// and Build commands, the Edit menu bound to the designer while it shows,
// loading a designer project's screens when it becomes active, saving the
// design and generating the code for one project or for the whole group.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <filesystem>

#include "designer/core/board_defs.h"
#include "designer/core/configure.h"
#include "designer/core/options_model.h"
#include "designer/core/project_pnra.h"
#include "designer/core/settings_model.h"
#include "designer/core/import_model.h"
#include "designer/forms/designer_settings.h"
#include "designer/forms/import_pnra_project.h"
#include "designer/forms/resource_collection.h"
#include "designer/generators/commands/editor_model.h"
#include "designer/ide/designer_host.h"
#include "designer/ide/generated_editors.h"
#include "designer/ide/designer_commands.h"
#include "designer/widgets/screen_blocks.h"
#include "designer/workspace/compare_list.h"
#include "designer/workspace/controllers.h"
#include "designer/workspace/designer_window.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/display_model.h"
#include "designer/workspace/inspector_controller.h"
#include "designer/workspace/ov_screen.h"
#include "ide/editor/page/editor_page.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/common/ide_utils.h"
#include "ide/projects/edit_project.h"
#include "ide/projects/project_group.h"
#include "ide/projects/project_wizard.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/shell_host.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"

namespace qb::designer {

uint32_t OscillatorHz(std::string_view mhzText) {
  // Exact decimal arithmetic: the whole megahertz and the first six digits
  // of the fraction; later digits are cut off (a fraction of a hertz is not
  // rounded up).
  std::string_view t = mhzText;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  uint64_t whole = 0, fraction = 0;
  size_t i = 0, digits = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    whole = whole * 10 + uint64_t(t[i] - '0');
    ++digits;
    if (whole > 4294) return 0;  // beyond a 32-bit clock
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    for (int k = 0; k < 6; ++k) {
      fraction *= 10;
      if (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        fraction += uint64_t(t[i] - '0');
        ++i;
        ++digits;
      }
    }
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  }
  if (i != t.size() || digits == 0) return 0;
  const uint64_t hz = whole * 1000000 + fraction;
  return hz > 0xFFFFFFFFu ? 0 : uint32_t(hz);
}

// The link between the resource collection's "load image/font from
// resource collection" and the current screen's selection.
class TResourceSelectionLink : public TController {
 protected:
  void HandleObject(const std::string& name, TObject* object) override {
    if (name != "load image from resource collection" && name != "load font from resource collection") return;
    auto* screen = dynamic_cast<qb::workspace::TOvScreen*>(object);
    auto* resources =
        qb::workspace::DesignerControllers().Get<TResourceCollectionController>(qb::workspace::dcResources);
    if (screen == nullptr || resources == nullptr) return;
    qb::diagram::TOvDiagram& diagram = screen->OvDiagram();
    // What the selection holds before: a picture or font taken from the
    // collection is a change of the design like any other.
    const std::string before = Held(diagram);
    if (name == "load image from resource collection")
      resources->ApplyImageToSelection(diagram);
    else
      resources->ApplyFontToSelection(diagram);
    if (Held(diagram) == before) return;
    if (ActiveDesignerProject != nullptr) {
      ActiveDesignerProject->SetDesignModified(true);
      ActiveDesignerProject->SetModified(true);
    }
    // The inspector shows the new rows at once.
    SendText("image loaded", FirstPicturePath(diagram));
  }

 private:
  static std::string FirstPicturePath(qb::diagram::TOvDiagram& d) {
    for (size_t i = 0; i < d.SelectedCount(); ++i)
      if (auto* image = qb::diagram::query<qb::diagram::IOvImageProperties>(d.Selecteds(i)))
        return image->GetPicturePath();
    return {};
  }
  static std::string Held(qb::diagram::TOvDiagram& d) {
    std::string held;
    for (size_t i = 0; i < d.SelectedCount(); ++i) {
      qb::diagram::TCustomDiagramBlock* c = d.Selecteds(i);
      held += c->Name + '\n' + c->Picture + '\n';
      if (auto* text = qb::diagram::query<qb::diagram::IOvTextProperty>(c))
        held += text->GetFontName() + '\n' + std::to_string(text->GetFontSize()) + '\n' +
                std::to_string(text->GetFontColor()) + '\n' + std::to_string(text->GetFontStyle()) + '\n' +
                std::to_string(text->GetStartChar()) + '\n' + std::to_string(text->GetEndChar()) + '\n';
      if (auto* image = qb::diagram::query<qb::diagram::IOvImageProperties>(c))
        held += image->GetPicturePath() + '\n' + image->GetPictureName() + '\n';
    }
    return held;
  }
};

// The code generation's editor controller over the IDE: the generators
// read the open editor pages and the display's screens, show their errors
// in the IDE's dialogs, and hand each module text to the main window's
// generated-module editors.
class TIdeEditorController : public qb::generators::TEditorController,
                             private qb::generators::IEditorPages,
                             private qb::generators::IScreenSource {
 public:
  TIdeEditorController(uint8_t language, qb::ide::IShellHost& shell, qb::ide::IDialogs& dialogs)
      : TIdeEditorController(language, shell, std::make_unique<TDialogs>(dialogs)) {}

 private:
  class TDialogs : public qb::generators::IGeneratorDialogs {
   public:
    explicit TDialogs(qb::ide::IDialogs& dialogs) : FDialogs(dialogs) {}
    void ShowError(const std::string& instruction, const std::string& content, const std::string& detail) override {
      FDialogs.ShowError(qb::ide::TextForWindow(instruction), qb::ide::TextForWindow(content),
                         qb::ide::TextForWindow(detail));
    }
    void ShowMessage(const std::string& text) override {
      FDialogs.ShowInfo(qb::ide::TextForWindow(text), QString(), QString());
    }

   private:
    qb::ide::IDialogs& FDialogs;
  };

  TIdeEditorController(uint8_t language, qb::ide::IShellHost& shell, std::unique_ptr<TDialogs> dialogs)
      : TEditorController(language, *dialogs, Services(shell)),
        FDialogs(std::move(dialogs)),
        FWindow(&shell.Window()),
        FShell(&shell) {
    Model().SetEditorPages(this);
    SetScreenSource(this);
    QPointer<QObject> window(&shell.Window());
    qb::ide::IShellHost* host = &shell;
    SetContainerFinder([window, host]() -> qb::generators::IEditorContainer* {
      return window ? qb::ide::ConnectGeneratedEditors(*host) : nullptr;
    });
    // Bound at once: a save before the first generation keeps the screens
    // the display writes ("PNRA file generated response") as well.
    BindEditorContainer();
  }
  static qb::generators::TGenerationServices Services(const qb::ide::IShellHost& shell) {
    qb::generators::TGenerationServices services;
    services.CompilerFolder = shell.IdeFolder();
    return services;
  }

  // ---- the open editor pages -----------------------------------------------------------
  qb::ide::editor::TfrmEditor* Page(size_t index) const {
    if (!FWindow || index >= PageCount()) return nullptr;
    return FShell->EditorPage(int(index));
  }
  size_t PageCount() const override { return FWindow ? size_t(FShell->EditorPageCount()) : 0; }
  std::string PageFileName(size_t index) const override {
    auto* page = Page(index);
    return page ? page->FileName : std::string();
  }
  int PageEditorType(size_t index) const override {
    auto* page = Page(index);
    return page ? page->EditorType : 0;
  }
  qb::generators::TStringList PageLines(size_t index) const override {
    qb::generators::TStringList lines;
    auto* page = Page(index);
    if (page == nullptr || page->SrcEditor == nullptr) return lines;
    const auto& list = page->SrcEditor->Lines();
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
    // The editor shows the final line end as an empty last line.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  // ---- the display's screens -------------------------------------------------------------
  qb::generators::TScreenList Screens() const override {
    qb::generators::TScreenList screens;
    if (auto* display = qb::workspace::TDisplayController::Registered())
      for (qb::workspace::TOvScreen* screen : display->Model().Screens)
        if (screen != nullptr) screens.push_back(&screen->OvDiagram());
    return screens;
  }
  qb::generators::TStringList UsedHandlerNames() const override {
    qb::generators::TStringList names;
    if (auto* display = qb::workspace::TDisplayController::Registered())
      names.assign(display->Model().HandlerNames.begin(), display->Model().HandlerNames.end());
    return names;
  }
  qb::diagram::TatDiagram* ResourceScreen() const override {
    auto* resources =
        qb::workspace::DesignerControllers().Get<TResourceCollectionController>(qb::workspace::dcResources);
    return resources ? &resources->GetResourceDiagram() : nullptr;
  }

  std::unique_ptr<TDialogs> FDialogs;
  // The window (gone in tests that outlive it) and what it offers.
  QPointer<QObject> FWindow;
  qb::ide::IShellHost* FShell;
};

}  // namespace qb::designer

namespace qb::ide {

using platform::AnsiToQString;
using qb::designer::ActiveDesignerProject;
using qb::designer::ControlCenter;
using qb::designer::TController;
using qb::designer::TProjectPNRA;
using qb::designer::Importing;
using qb::designer::IsOlderDesignerProject;
using qb::designer::TCompareListController;
using qb::designer::TImportPNRAProjectController;
using qb::workspace::DesignerControllers;
using qb::workspace::DesignerImportActive;
using qb::workspace::GeneratingAllDesignerCode;
using qb::workspace::TfrmPNRAMain;
using qb::workspace::TMainController;

namespace {

// The Edit menu's commands and the designer's commands that stand in for
// them while the designer shows.
std::vector<std::pair<QAction* TShellCommands::*, QAction*>> EditBindings(const TfrmPNRAMain::TMenuCommands& d) {
  return {{&TShellCommands::Cut, d.Cut},           {&TShellCommands::Copy, d.Copy},
          {&TShellCommands::Paste, d.Paste},       {&TShellCommands::Delete, d.DeleteSelected},
          {&TShellCommands::SelectAll, d.SelectAll}, {&TShellCommands::Undo, d.Undo},
          {&TShellCommands::Redo, d.Redo}};
}

// The code view's commands, hidden while the designer shows.
constexpr QAction* TShellCommands::*kCodeViewActions[] = {
    &TShellCommands::FileSave,           &TShellCommands::FileNew,           &TShellCommands::FileSaveAs,
    &TShellCommands::FileCloseAll,       &TShellCommands::FileClose,         &TShellCommands::AddToProject,
    &TShellCommands::ViewBreakpoints,    &TShellCommands::ViewProjectManager, &TShellCommands::ViewQuickConverter,
    &TShellCommands::ProjectSetup,       &TShellCommands::ViewMessages,      &TShellCommands::ViewCodeExplorer,
    &TShellCommands::ViewBookmarks,      &TShellCommands::ViewLibraryManager, &TShellCommands::ViewWatchWindow,
    &TShellCommands::ViewRoutineList,    &TShellCommands::ViewImagePreview,  &TShellCommands::ViewProjectExplorer,
    &TShellCommands::StartPage};

// The New Project Wizard's designer project: the board file gives the
// board, the device and the clock (its text without "."), and the
// generated modules and the designer file are listed.
std::unique_ptr<TIdeProject> CreateWizardDesignerProject(const std::string& projectFile, const std::string& boardFile,
                                                         std::string& error) {
  using namespace qb::designer;
  auto project = std::make_unique<TProjectPNRA>();
  project->SetFileName(projectFile);
  TBoard* board = project->Board();
  try {
    board->LoadFromXML(boardFile, GetProductTitle());
  } catch (const EDesignerError& e) {
    error = e.what();
    return nullptr;
  }
  std::string clock = board->DefaultClock;
  std::erase(clock, '.');
  int32_t hz = 0;
  const auto [end, bad] = std::from_chars(clock.data(), clock.data() + clock.size(), hz);
  if (clock.empty() || bad != std::errc() || end != clock.data() + clock.size() || hz <= 0) {
    error = "The board \"" + board->Name + "\" gives no clock in Hz (\"" + board->DefaultClock + "\").";
    return nullptr;
  }
  project->SetDevice(board->DefaultDevice);
  project->SetClock(hz);
  // The module list depends on the board's display controller, which the
  // listing reads from the active designer project.
  TProjectPNRA* previous = ActiveDesignerProject;
  ActiveDesignerProject = project.get();
  AddDesignerProjectFiles(*project, false);
  ActiveDesignerProject = previous;
  project->DesignerFiles.Add(project->DesignerFileName);
  project->ActiveFile = project->MainFileName;
  std::error_code missing;
  // The mark goes with the project: one whose write failed takes it along.
  project->MainModuleExistedBefore = std::filesystem::exists(project->MainFileName, missing);
  project->AwaitsFirstDesign = true;
  return project;
}

// The device and clock a board pattern brings, as the wizard shows them:
// "ATmega2560, 16 MHz"; empty when the board cannot be read.
std::string WizardBoardDevice(const std::string& boardFile) {
  using namespace qb::designer;
  TBoard board;
  try {
    board.LoadFromXML(boardFile, qb::ide::GetProductTitle());
  } catch (const EDesignerError&) {
    return {};
  }
  if (board.DefaultDevice.empty()) return {};
  std::string clock = board.DefaultClock;
  std::erase(clock, '.');
  int64_t hz = 0;
  const auto [end, bad] = std::from_chars(clock.data(), clock.data() + clock.size(), hz);
  if (clock.empty() || bad != std::errc() || end != clock.data() + clock.size() || hz <= 0) return board.DefaultDevice;
  std::string mhz = std::to_string(hz / 1000000);
  if (int64_t part = hz % 1000000; part != 0) {
    std::string digits = std::to_string(1000000 + part).substr(1);
    while (digits.back() == '0') digits.pop_back();
    mhz += "." + digits;
  }
  return board.DefaultDevice + ", " + mhz + " MHz";
}

}  // namespace

void TDesignerHost::InstallDesigner() {
  if (PNRAPanel != nullptr) return;
  PlaceDesignerPanel();
  RegisterControllers();
  ImportOlderProjectsFromExplorer();
  InstallDesignerSettingsPage();
  FreeControllersOnQuit();
  FollowProjectSaves();
  JoinSaveAll();
  BindDesignerActions();
  ReturnToCodeView();
  OfferWizardProjects();
  MakeDesignerProjects();
  FollowActiveProject();
  UpdateDesignerActions();
}

// The designer panel beside the editor pages.
void TDesignerHost::PlaceDesignerPanel() {
  QWidget* pages = FHost.Window().takeCentralWidget();
  FCentralStack = new QStackedWidget(&FHost.Window());
  FCentralStack->setObjectName("CentralStack");
  FCentralStack->addWidget(pages);
  PNRAPanel = new QWidget(FCentralStack);
  PNRAPanel->setObjectName("PNRAPanel");
  PNRAPanel->setEnabled(false);
  FCentralStack->addWidget(PNRAPanel);
  FHost.Window().setCentralWidget(FCentralStack);
  FCentralStack->setCurrentWidget(pages);
}

// The factories of the designer's controllers over the IDE's services.
void TDesignerHost::RegisterControllers() {
  using namespace qb::designer;
  // The controllers of the IDE's own kinds.
  auto& registry = DesignerControllers();
  // (The factories outlive a main window only in tests; they then make
  // nothing.)
  QPointer<QObject> self(&FHost.Window());
  QPointer<TDesignerHost> host(this);
  IShellHost* shell = &FHost;
  IDialogs* dialogs = &FHost.Dialogs();
  registry.Factories[qb::workspace::dcResources] = [self, dialogs]() -> std::unique_ptr<TController> {
    if (!self) return nullptr;
    return std::make_unique<TResourceCollectionController>(*dialogs, nullptr);
  };
  registry.Factories[qb::workspace::dcSettings] = [self]() -> std::unique_ptr<TController> {
    if (!self) return nullptr;
    return std::make_unique<TSettingsController>();
  };
  // The display's questions and messages are the IDE's dialogs (once the
  // window is gone, in tests, its own).
  registry.Factories[qb::workspace::dcDisplay] = [self, dialogs]() -> std::unique_ptr<TController> {
    auto display = std::make_unique<qb::workspace::TDisplayController>();
    if (self) display->SetDialogs(dialogs);
    return display;
  };
  registry.Factories[qb::workspace::dcInspector] = [self]() -> std::unique_ptr<TController> {
    if (!self) return nullptr;
    return std::make_unique<qb::workspace::TInspectorController>();
  };
  registry.Factories[qb::workspace::dcEditor] = [self, shell, dialogs]() -> std::unique_ptr<TController> {
    if (!self) return nullptr;
    return std::make_unique<TIdeEditorController>(uint8_t(TargetLanguage), *shell, *dialogs);
  };
  registry.Factories[qb::workspace::dcCompare] = [self, shell, host, dialogs]() -> std::unique_ptr<TController> {
    if (!self) return nullptr;
    auto compare = std::make_unique<TCompareListController>();
    compare->ActiveProjectFile = [self, shell] {
      TIdeProject* p = self ? shell->ActiveProject() : nullptr;
      return p ? p->FileName : std::string();
    };
    compare->Settings = []() -> TSettingsModel* {
      auto* settings = DesignerControllers().Get<TSettingsController>(qb::workspace::dcSettings);
      return settings ? &settings->Model() : nullptr;
    };
    compare->GroupBuildRunning = [self, shell] { return self && shell->BuildingAll(); };
    compare->ImportedProject = [] { return Importing; };
    compare->TaskDialog = shell->TaskDialog();
    compare->Warning = [self, shell](const std::string& text) {
      if (self) shell->AddBuildMessage("1500\t0\t\t" + text);
    };
    compare->ShowDesigner = [self, shell, host] {
      if (self && host && !shell->CodeViewHidden() && dynamic_cast<TProjectPNRA*>(ActiveDesignerProject))
        host->ShowDesigner();
    };
    compare->CompareListShown = [self, shell](bool visible) {
      if (self) shell->Commands().ViewCompareList->setChecked(visible);
    };
    if (compare->Form()) compare->Form()->Dialogs = dialogs;
    return compare;
  };
  registry.Factories[qb::workspace::dcImport] = [self, shell, host, dialogs]() -> std::unique_ptr<TController> {
    if (!self) return nullptr;
    auto import = std::make_unique<TImportPNRAProjectController>();
    import->Dialogs = dialogs;
    import->AddMessage = [self, shell](const std::string& line) {
      if (self) shell->AddBuildMessage(line);
    };
    // The import runs inside its controller: opening the imported project
    // keeps the designer controllers (the import's among them).
    import->OpenProject = [host](const std::string& projectFile) {
      if (!host) return;
      DesignerImportActive = true;
      host->OpenDesignerProjectFile(QPath(projectFile));
    };
    return import;
  };
  TfrmPNRAMain::OnLayoutDamaged = [self, dialogs](const QString& file) {
    if (!self) return;
    dialogs->ShowError("Designer layout",
                        QString("The designer's layout in \"%1\" could not be read; the first layout applies.").arg(file),
                        QString());
  };
  // The resource collection's images and fonts reach the screen's selection.
  ControlCenter().Register(std::make_unique<TResourceSelectionLink>());
}

// Older designer projects found by the Project Explorer go to their import.
void TDesignerHost::ImportOlderProjectsFromExplorer() {
  FHost.SetOlderProjectImport([](const std::string& file) { return IsOlderDesignerProject(file); },
                              [this](const std::vector<std::string>& files) {
                                for (const std::string& file : files)
                                  if (IsOlderDesignerProject(file)) ImportOldDesignerProject(file);
                              });
}

// The controllers go before the application does.
void TDesignerHost::FreeControllersOnQuit() {
  // The controllers own their forms, some of them docked in the designer
  // window: they go while the application and the main window still exist.
  // The designer window's layout is written first, into its own section of
  // "docking.ini".
  connect(qApp, &QCoreApplication::aboutToQuit, this, [] {
    if (TfrmPNRAMain* w = TfrmPNRAMain::Instance()) w->SaveLayout();
    qb::workspace::FreeDesignerControllers();
  });
}

// A project's save, and the change of the active project, as the design
// needs them.
void TDesignerHost::FollowProjectSaves() {
  // A designer project's save asks the display for its screens first.
  FHost.AddBeforeProjectSave([this](TIdeProject* project) {
    if (project != nullptr && project == ActiveDesignerProject) RequestDesignFileWrite();
  });
  // A designer file that could not be read is left as it is by a save;
  // the user learns so each time.
  FHost.AddAfterProjectSave([this](TIdeProject* project) {
    if (auto* designer = dynamic_cast<TProjectPNRA*>(project); designer && !designer->DesignerNotSaved().empty())
      FHost.Dialogs().ShowError("Designer file not saved", TextForWindow(designer->DesignerNotSaved()),
                          TextForWindow(designer->DesignerLoadError +
                                        "\n\nMend the file and open the project again to work on its design."));
  });
  // The designer holds the design of one project: before another project
  // becomes active, changes not yet in the designer file are saved or
  // given up, as when the project closes (Cancel keeps the project).
  FHost.AddActiveProjectChangeCheck([this](TIdeProject* next, bool& allow) {
    auto* designer = dynamic_cast<TProjectPNRA*>(FHost.ActiveProject());
    if (!allow || designer == nullptr || designer == next || designer != ActiveDesignerProject ||
        !designer->DesignUnsaved)
      return;
    TTaskQuestion question;
    question.Title = question.Instruction = "Save Project";
    question.Content = QString("Do you want to save changes to project \"%1\"?")
                           .arg(QPath(platform::ExtractFileName(designer->FileName)));
    question.Buttons = tdbYes | tdbNo | tdbCancel;
    question.Icon = TTaskIcon::Question;
    const int answer = FHost.Choice().Ask(question).Button;
    if (answer == idCancel) {
      allow = false;
    } else if (answer == idYes) {
      FHost.SaveAllEditors();
      allow = FHost.SaveProject(*designer);
    } else {
      KeepUnsavedDesign(*designer);
    }
  });
}

// Save All and its auto-save take the open design along.
void TDesignerHost::JoinSaveAll() {
  // Save All writes the open design too (its enabling sees it through
  // HasUnsavedDesign), and so does the auto-save that runs it.
  FHost.SetUnsavedWorkCheck([] {
    auto* designer = dynamic_cast<TProjectPNRA*>(ActiveDesignerProject);
    return designer != nullptr && designer->DesignUnsaved && designer->DesignerLoadError.empty();
  });
  connect(FHost.Commands().SaveAll, &QAction::triggered, this, [this] { SaveOpenDesign(); });
  FHost.AddSaveAllStep([this] { SaveOpenDesign(); });
}

// The designer's View, Project and Build commands of the main window.
void TDesignerHost::BindDesignerActions() {
  const TShellCommands& commands = FHost.Commands();
  auto bind = [this](QAction* a, std::function<void()> run) {
    connect(a, &QAction::triggered, this, [run] { run(); });
  };
  bind(commands.ShowDesign, [this] {
    if (FHost.Commands().ShowDesign->property("Tag").toInt() == 0) {
      if (dynamic_cast<TProjectPNRA*>(ActiveDesignerProject)) ShowDesigner();
    } else {
      FHost.ShowCodeView();
    }
  });
  bind(commands.GenerateCode, [this] {
    FHost.UpdateBuildActions();
    if (dynamic_cast<TProjectPNRA*>(FHost.ActiveProject())) GenerateScreenCode(false, true);
    FHost.UpdateBuildActions();
  });
  bind(commands.GenerateCode4All, [this] { GenerateCodeForAllProjects(false); });
  bind(commands.GenerateAndBuildAll, [this] { GenerateCodeForAllProjects(true); });
  // Each pane's command switches the designer window's pane.
  const std::pair<QAction*, const char*> views[] = {{commands.ViewPNRADisplay, TfrmPNRAMain::kDisplay},
                                                    {commands.ViewPNRAInspector, TfrmPNRAMain::kInspector},
                                                    {commands.ViewPNRATools, TfrmPNRAMain::kTools},
                                                    {commands.ViewPNRALayers, TfrmPNRAMain::kLayers}};
  for (const auto& [mine, pane] : views) {
    const QString name = QString::fromLatin1(pane);
    mine->setCheckable(true);
    bind(mine, [name] {
      if (TfrmPNRAMain* w = TfrmPNRAMain::Instance())
        if (QDockWidget* p = w->Pane(name)) p->setVisible(p->isHidden());
    });
  }
  bind(commands.ViewCompareList, [] { ControlCenter().Send("make visible compare list"); });
  bind(commands.ImportPNRAProject, [this] { ImportOldDesignerProject(std::string()); });
  const std::pair<QAction*, QToolBar* TfrmPNRAMain::*> bars[] = {{commands.ViewScreenToolbar, &TfrmPNRAMain::ToolbarScreen},
                                                                 {commands.ViewAlignToolbar, &TfrmPNRAMain::ToolBarAlign},
                                                                 {commands.ViewZoomToolbar, &TfrmPNRAMain::ToolbarZoom},
                                                                 {commands.ViewEditToolbar, &TfrmPNRAMain::EditToolBar}};
  for (const auto& [mine, bar] : bars) {
    mine->setCheckable(true);
    bind(mine, [bar] {
      if (TfrmPNRAMain* w = TfrmPNRAMain::Instance())
        if (QToolBar* t = w->*bar) t->setVisible(t->isHidden());
    });
  }
  commands.GenerateCode->setVisible(false);
}

// The code view's way back: the editor pages in place of the panel, the
// code menus back, and a changed design generated again.
void TDesignerHost::ReturnToCodeView() {
  FHost.AddShowCodeViewHook([this] {
    if (FCentralStack) FCentralStack->setCurrentIndex(0);
    if (PNRAPanel) {
      PNRAPanel->setEnabled(false);
    }
    TfrmPNRAMain* w = TfrmPNRAMain::Instance();
    auto* designer = dynamic_cast<TProjectPNRA*>(ActiveDesignerProject);
    if (w && designer) w->HideFloatingForms();
    FHost.Commands().ShowDesign->setProperty("Tag", 0);
    SetCodeViewActionsVisible(true);
    RestoreCodeMenus();
    UpdateDesignerActions();
    if (designer && designer->DesignModified) {
      GenerateScreenCode(false, true);
      designer->SetDesignModified(false);
    }
  });
}

// New Project offers designer projects built from the board patterns of
// both board folders.
void TDesignerHost::OfferWizardProjects() {
  using namespace qb::designer;
  TfrmProjectWizard::DesignerProjects.BoardNames = [] { return BoardDefsFolder().BoardNames(); };
  TfrmProjectWizard::DesignerProjects.BoardFile = [](const std::string& pattern) {
    return IsSafeBoardName(pattern) ? BoardDefsFolder().BoardFileName(pattern) : std::string();
  };
  TfrmProjectWizard::DesignerProjects.Create = CreateWizardDesignerProject;
  TfrmProjectWizard::DesignerProjects.BoardDevice = WizardBoardDevice;
}

// A designer project the wizard made gets the designer's controllers, its
// palette, its first screen and its first generation, and the designer
// shows.
void TDesignerHost::StartWizardProject(qb::designer::TProjectPNRA* designer) {
  using namespace qb::designer;
  // New Project puts a plain program skeleton into a main module it does
  // not find. A designer project's main module is generated; left there,
  // the skeleton would be taken by the code merge for the user's own
  // changes to it.
  if (!designer->MainModuleExistedBefore) {
    std::error_code ec;
    std::filesystem::remove(designer->MainFileName, ec);
  }
  FHost.Commands().SaveAll->setEnabled(true);
  WatchDesign(*designer);
  qb::workspace::FreeDesignerControllers();
  qb::workspace::CreateDesignerControllers();
  designer->Compiler = GetProductTitle();
  CreateDesignerMainController();
  TBoard* board = designer->Board();
  board->DefaultDevice = designer->DeviceName;
  board->DefaultClock = std::to_string(designer->Clock);
  ControlCenter().SendObject("send pnra project object", designer);
  qb::widgets::RegisterScreenBlocks(board->GetControllerType());
  ControlCenter().Send("requrie tool controls");
  ControlCenter().Send("add screen");
  // The designer file holds the design the designer shows from the start:
  // a project closed before its first save opens again with its screen.
  // (The project file, which lists the modules, waits for them.)
  RequestDesignFileWrite();
  if (!designer->SaveDesignerFile())
    FHost.Dialogs().ShowError("Error saving project", TextForWindow(designer->DesignerError()), QString());
  // The project opens in the designer; the first generation's box shows
  // over it (the events page it makes comes behind).
  ShowDesigner();
  GenerateScreenCode(false, true);
  WriteWizardProject(*designer);
  UpdateDesignerActions();
  ShowDesigner();
}

void TDesignerHost::WriteWizardProject(qb::designer::TProjectPNRA& designer) {
  // What the wizard made is on the disk as one project: the modules of the
  // first generation (the events module from its page) and the project
  // file listing every one of them, so that a project closed before its
  // first save opens again whole and builds.
  for (int32_t i = 0; i < designer.Files.Count(); ++i) {
    const std::string file = designer.Files[i].FullName();
    if (platform::FileExists(file)) continue;
    editor::TfrmEditor* page = FHost.FindEditorByFileName(QPath(file));
    if (page != nullptr && page->SaveToFile(file))
      FHost.Dialogs().ShowError("Error saving project", TextForWindow(page->LastError), QString());
  }
  const bool wasModified = designer.Modified;
  if (!designer.SaveToFile(designer.FileName))
    FHost.Dialogs().ShowError("Error saving project", TextForWindow(designer.DesignerError()), QString());
  else if (wasModified)
    designer.SetModified(true);
}

// A project file that names an existing design is a designer project
// however the group loads it: opened from a group file, added to the
// group, or read again after an outside change.
void TDesignerHost::MakeDesignerProjects() {
  FHost.ProjectGroup().MakeProject = [](const std::string& fileName) -> std::unique_ptr<TIdeProject> {
    // (A design that is no regular file is named by the designer's load
    // error, not taken for a plain project.)
    const std::string design = qb::designer::GetProjectPNRAFile(fileName);
    if (design.empty() || !TDesignerHost::DesignFileThere(design)) return nullptr;
    return std::make_unique<TProjectPNRA>();
  };
}

// The active project's design: a new designer project of the wizard
// starts, another designer project's design loads.
void TDesignerHost::FollowActiveProject() {
  FHost.AddActiveProjectChanged([this](TIdeProject* project) {
    if (ActiveDesignerProject != nullptr && ActiveDesignerProject != project) KeepUndoSteps();
    if (auto* designer = dynamic_cast<TProjectPNRA*>(project); designer && designer->AwaitsFirstDesign) {
      designer->AwaitsFirstDesign = false;
      ActiveDesignerProject = designer;
      StartWizardProject(designer);
    } else if (designer) {
      ActiveDesignerProject = designer;
      if (!designer->NewProject) ListDesignFile(*designer);
      LoadScreenDesign(designer);
    } else {
      // The last project closed, or a plain one took the designer project's
      // place: nothing of that design stays in the designer.
      ClearDesigner();
    }
    UpdateDesignerActions();
  });
}

void TDesignerHost::ClearDesigner() {
  ActiveDesignerProject = nullptr;
  qb::workspace::FreeDesignerControllers();
  // The window stays for the next design; its commands wait for it.
  if (TfrmPNRAMain* w = TfrmPNRAMain::Instance())
    for (QAction* a : w->Actions()) a->setEnabled(false);
  // The code view comes back once the change of projects is over, unless
  // a designer project took the designer meanwhile (one project opened in
  // place of another).
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (ActiveDesignerProject == nullptr && FHost.CodeViewHidden()) FHost.ShowCodeView();
      },
      Qt::QueuedConnection);
}

void TDesignerHost::InstallDesignerSettingsPage() {
  using namespace qb::designer;
  // The designer's page joins the Options dialog's navigation and pages.
  QWidget* sheet = FHost.AddOptionsPage("Panora Settings", "PNRASettingsSheet");
  if (sheet == nullptr) return;
  FDesignerSettingsSheet = sheet;
  // The settings are read when the dialog is shown and written on OK while
  // a designer project is active; a refused range brings the dialog back
  // on the Windows font page.
  FHost.WrapOptionsDialog([this](TfrmOptions& dialog, const IShellHost::TOptionsRun& run) {
    auto* settings = DesignerControllers().Get<TSettingsController>(qb::workspace::dcSettings);
    if (settings == nullptr) {
      qb::workspace::CreateDesignerControllers();
      settings = DesignerControllers().Get<TSettingsController>(qb::workspace::dcSettings);
    }
    if (settings != nullptr) {
      TfrmSettings& form = settings->Form();
      if (form.parentWidget() != FDesignerSettingsSheet) {
        form.setParent(FDesignerSettingsSheet);
        if (FDesignerSettingsSheet->layout() == nullptr) new QVBoxLayout(FDesignerSettingsSheet);
        FDesignerSettingsSheet->layout()->addWidget(&form);
        form.show();
      }
      form.SetOptionsModified = [&dialog](bool on) { dialog.SetModified(on); };
      ControlCenter().SendObject("load settings from INI", &form);
    }
    for (;;) {
      const int result = run(dialog);
      settings = DesignerControllers().Get<TSettingsController>(qb::workspace::dcSettings);
      if (settings == nullptr) return result;
      if (result != QDialog::Accepted || !dynamic_cast<TProjectPNRA*>(FHost.ActiveProject())) {
        ControlCenter().SendObject("load settings from INI", &settings->Form());
        return result;
      }
      bool refused = false;
      settings->Form().KeepOptionsOpen = [&refused] { refused = true; };
      ControlCenter().SendObject("save settings to INI", &settings->Form());
      settings->Form().KeepOptionsOpen = nullptr;
      if (!refused) return result;
      dialog.SelectItem("Panora Settings");
    }
  });
}

void TDesignerHost::UpdateDesignerActions() {
  const TShellCommands& commands = FHost.Commands();
  auto* designer = dynamic_cast<TProjectPNRA*>(ActiveDesignerProject);
  TIdeProject* current = FHost.ActiveProject();
  commands.ShowDesign->setEnabled(designer != nullptr && !FGeneratorBusy);
  if (current != nullptr)
    commands.GenerateCode->setEnabled(dynamic_cast<TProjectPNRA*>(current) && !FHost.GeneratingCode() &&
                                      !FHost.Building());
  commands.GenerateCode->setVisible(designer != nullptr);
  const bool all = current != nullptr && !FHost.Building() && !FHost.GeneratingCode();
  commands.GenerateCode4All->setEnabled(all);
  commands.GenerateAndBuildAll->setEnabled(all);
  TfrmPNRAMain* w = TfrmPNRAMain::Instance();
  const std::pair<QAction*, const char*> views[] = {{commands.ViewPNRADisplay, TfrmPNRAMain::kDisplay},
                                                    {commands.ViewPNRAInspector, TfrmPNRAMain::kInspector},
                                                    {commands.ViewPNRATools, TfrmPNRAMain::kTools},
                                                    {commands.ViewPNRALayers, TfrmPNRAMain::kLayers}};
  for (const auto& [action, pane] : views) {
    action->setEnabled(w != nullptr);
    action->setChecked(w != nullptr && w->PaneShown(QString::fromLatin1(pane)));
  }
  commands.ViewPNRAWindows->setEnabled(PNRAPanel && FHost.CodeViewHidden());
  commands.ViewCompareList->setEnabled(designer != nullptr);
  commands.ViewCompareList->setCheckable(true);
  commands.ViewCompareList->setChecked(w != nullptr && w->PaneShown(TfrmPNRAMain::kCompare));
  const std::pair<QAction*, QToolBar* TfrmPNRAMain::*> bars[] = {{commands.ViewScreenToolbar, &TfrmPNRAMain::ToolbarScreen},
                                                                 {commands.ViewAlignToolbar, &TfrmPNRAMain::ToolBarAlign},
                                                                 {commands.ViewZoomToolbar, &TfrmPNRAMain::ToolbarZoom},
                                                                 {commands.ViewEditToolbar, &TfrmPNRAMain::EditToolBar}};
  for (const auto& [action, bar] : bars) {
    action->setVisible(FHost.CodeViewHidden());
    action->setEnabled(w != nullptr);
    if (w != nullptr && w->*bar != nullptr) action->setChecked(!(w->*bar)->isHidden());
  }
  commands.ImportPNRAProject->setEnabled(true);
}

void TDesignerHost::ShowDesigner() {
  FHost.SetCodeViewHidden(true);
  FCentralStack->setCurrentWidget(PNRAPanel);
  PNRAPanel->setEnabled(true);
  PNRAPanel->show();
  TfrmPNRAMain* w = TfrmPNRAMain::Instance();
  if (w && dynamic_cast<TProjectPNRA*>(ActiveDesignerProject)) w->ShowFloatingForms();
  FHost.Commands().ShowDesign->setProperty("Tag", 1);
  SetCodeViewActionsVisible(false);
  MergeDesignerMenus();
  if (w)
    if (QDockWidget* display = w->Pane(TfrmPNRAMain::kDisplay); display && display->widget())
      display->widget()->setFocus();
  UpdateDesignerActions();
  FHost.UpdatePageActions();
}

void TDesignerHost::SetCodeViewActionsVisible(bool visible) {
  for (QAction* TShellCommands::*action : kCodeViewActions) (FHost.Commands().*action)->setVisible(visible);
}

void TDesignerHost::MergeDesignerMenus() {
  TfrmPNRAMain* w = TfrmPNRAMain::Instance();
  if (w == nullptr) return;
  const TShellCommands& commands = FHost.Commands();
  const TfrmPNRAMain::TMenuCommands& theirs = w->MenuCommands();
  FHost.Window().menuBar()->setUpdatesEnabled(false);
  for (const auto& [own, designer] : EditBindings(theirs)) {
    QAction* mine = commands.*own;
    if (commands.EditMenu->actions().contains(mine)) {
      commands.EditMenu->insertAction(mine, designer);
      commands.EditMenu->removeAction(mine);
    }
  }
  // The designer's own menus; they are filled the first time.
  const std::pair<QMenu*, std::vector<QAction*>> menus[] = {
      {commands.ScreenMenu,
       {theirs.AddScreen, theirs.DeleteScreen, theirs.NextScreen, theirs.PreviousScreen, theirs.ImportScreen,
        theirs.ExportScreen}},
      {commands.ZoomMenu, {theirs.ZoomIn, theirs.ZoomOut}},
      {commands.AlignMenu,
       {theirs.AlignLeft, theirs.AlignRight, theirs.AlignVerticalCenters, theirs.AlignTop, theirs.AlignBottom,
        theirs.AlignHorizontalCenters, theirs.MakeSameWidth, theirs.MakeSameHeight, theirs.MakeSameSize,
        theirs.SpaceEquallyHorz, theirs.SpaceEquallyVert, theirs.StickHorizontal, theirs.StickVertical}}};
  for (const auto& [m, actions] : menus) {
    if (m->isEmpty())
      for (QAction* a : actions) m->addAction(a);
    m->menuAction()->setVisible(true);
  }
  if (!commands.ToolsMenu->actions().contains(theirs.ResourceCollection))
    commands.ToolsMenu->addAction(theirs.ResourceCollection);
  theirs.ResourceCollection->setVisible(true);
  commands.ShowDesign->setText("Compiler IDE (F12)");
  FHost.Window().menuBar()->setUpdatesEnabled(true);
}

void TDesignerHost::RestoreCodeMenus() {
  TfrmPNRAMain* w = TfrmPNRAMain::Instance();
  const TShellCommands& commands = FHost.Commands();
  FHost.Window().menuBar()->setUpdatesEnabled(false);
  if (w) {
    for (const auto& [own, designer] : EditBindings(w->MenuCommands())) {
      QAction* mine = commands.*own;
      if (commands.EditMenu->actions().contains(designer)) {
        commands.EditMenu->insertAction(designer, mine);
        commands.EditMenu->removeAction(designer);
      }
    }
  }
  for (QMenu* m : {commands.ScreenMenu, commands.ZoomMenu, commands.AlignMenu}) m->menuAction()->setVisible(false);
  if (w) w->MenuCommands().ResourceCollection->setVisible(false);
  commands.ShowDesign->setText("Panora (F12)");
  FHost.Window().menuBar()->setUpdatesEnabled(true);
}

void TDesignerHost::CreateDesignerMainController() {
  auto& registry = DesignerControllers();
  if (registry.Refs[qb::workspace::dcMain] != nullptr) return;
  auto main = std::make_unique<TMainController>(FHost.IdeFolder() + "Layouts/", PNRAPanel, nullptr, nullptr, nullptr,
                                                FHost.DockingFileName());
  ControlCenter().Register(std::move(main));
  ControlCenter().SendObject("main form created", nullptr);
}

void TDesignerHost::LoadScreenDesign(TIdeProject* ideProject) {
  using namespace qb::designer;
  using qb::workspace::DesignerImportActive;
  auto* project = dynamic_cast<TProjectPNRA*>(ideProject);
  if (project == nullptr || project->DesignerFiles.Count() == 0 || project->NewProject) return;
  const std::string file = project->DesignerFiles[0].FullName();
  // A design kept unsaved (KeepUnsavedDesign) comes back from the project's
  // designer text, with the project information it has.
  const bool kept = project->DesignUnsaved && !project->DesignerText.empty();
  if (!kept && !DesignFileThere(file)) return;
  WatchDesign(*project);
  // Reading the design the project names changes nothing of the project:
  // switching to it leaves it as unmodified as it was.
  const bool wasModified = project->Modified;
  if (!DesignerImportActive) {
    qb::workspace::FreeDesignerControllers();
    qb::workspace::CreateDesignerControllers();
  }
  // A designer file that cannot be read is said once, here; the project
  // keeps why, so that its save leaves that file as it is.
  project->DesignerLoadError.clear();
  auto failed = [&](const std::string& why) {
    project->DesignerLoadError = why;
    FHost.Dialogs().ShowError("Error opening project", TextForWindow(why), QString());
  };
  try {
    if (!kept) ReadPNRAProjectInfo(*project, file);
  } catch (const EDesignerError& e) {
    failed(e.what());
  }
  if (TBoard* board = project->Board()) {
    board->DefaultDevice = project->DeviceName;
    const QString clock = FHost.EditProjectWindow() ? FHost.EditProjectWindow()->ClockText() : QString();
    const uint32_t hz = OscillatorHz(platform::QStringToAnsi(clock));
    board->DefaultClock = std::to_string(hz != 0 ? hz : project->Clock);
    qb::widgets::RegisterScreenBlocks(board->GetControllerType());
  }
  CreateDesignerMainController();
  // Without its project information the screens would be read for no
  // board: the design stays empty.
  if (project->DesignerLoadError.empty()) {
    try {
      ControlCenter().SendText("load PNRA from file", file);
    } catch (const std::exception& e) {
      // The screens read before the error stay shown; the rest of the file
      // is not lost by a later save.
      std::string why = e.what();
      if (!why.empty() && why.back() != '.') why += '.';
      failed("Cannot read the designer file '" + file + "': " + why);
    }
  }
  ControlCenter().Send("requrie tool controls");
  ControlCenter().SendObject("send pnra project object", project);
  if (project->ExternalResources) ControlCenter().SendText("load resource collection from file", file);
  ControlCenter().Send("fill events handler list");
  project->NewProject = false;
  // What was read is what the file holds (a kept design is still unsaved).
  project->DesignUnsaved = kept;
  RestoreUndoSteps(*project);
  if (!wasModified) project->SetModified(false);
}

namespace {

// The screens' undo steps of a design another project took the designer
// from, by screen name, with the design they lead back from.
struct TKeptUndoSteps {
  std::string Design;
  std::vector<std::pair<std::string, qb::diagram::TDiagramUndoStack>> Steps;
};

// The design a project's screens are read from when it takes the designer
// again: the designer text kept unsaved, else the designer file's bytes.
// False when the file cannot be read.
bool DesignSource(const TProjectPNRA& project, std::string& design) {
  design.clear();
  if (project.DesignUnsaved) {
    for (const std::string& line : project.DesignerText) design += line + "\n";
    return true;
  }
  if (project.DesignerFiles.Count() == 0) return false;
  platform::TReadError why;
  return platform::ReadFileBytes(project.DesignerFiles[0].FullName(), design, qb::designer::kMaxDesignerFileBytes,
                                 &why);
}

}  // namespace

void TDesignerHost::KeepUndoSteps() {
  auto* designer = dynamic_cast<TProjectPNRA*>(ActiveDesignerProject);
  auto* display = qb::workspace::TDisplayController::Registered();
  // (A design that did not load whole shows no steps worth keeping.)
  if (designer == nullptr || display == nullptr || display->LoadFailed() || !designer->DesignerLoadError.empty() ||
      FHost.ProjectGroup().IndexOf(designer) < 0)
    return;
  auto kept = std::make_shared<TKeptUndoSteps>();
  if (!DesignSource(*designer, kept->Design)) return;
  for (qb::diagram::TOvDiagram* screen : display->Model().Diagrams())
    if (screen != nullptr) kept->Steps.emplace_back(screen->Name, screen->UndoStack());
  designer->KeptDesignerState = std::move(kept);
}

void TDesignerHost::RestoreUndoSteps(TProjectPNRA& project) {
  const auto kept = std::static_pointer_cast<TKeptUndoSteps>(std::move(project.KeptDesignerState));
  project.KeptDesignerState.reset();
  auto* display = qb::workspace::TDisplayController::Registered();
  if (!kept || display == nullptr || display->LoadFailed() || !project.DesignerLoadError.empty()) return;
  // The steps lead back from the design as it was left: a design read
  // from something else (its file changed meanwhile) starts its steps
  // anew.
  std::string design;
  if (!DesignSource(project, design) || design != kept->Design) return;
  for (qb::diagram::TOvDiagram* screen : display->Model().Diagrams())
    for (auto& [name, steps] : kept->Steps)
      if (screen != nullptr && screen->Name == name) screen->UndoStack() = std::move(steps);
  if (auto* main = DesignerControllers().Get<TMainController>(qb::workspace::dcMain)) main->UpdateActions();
}

bool TDesignerHost::DesignFileThere(const std::string& fileName) {
  return platform::FileExists(fileName) || platform::DirectoryExists(fileName);
}

bool TDesignerHost::ListDesignFile(qb::designer::TProjectPNRA& project) {
  if (project.DesignerFiles.Count() != 0 || project.DesignerFileName.empty()) return false;
  project.DesignerFiles.Add(project.DesignerFileName);
  project.SetModified(false);
  return true;
}

void TDesignerHost::WatchDesign(qb::designer::TProjectPNRA& designer) {
  // Without waiting for the window's poll: a save pressed right after a
  // change finds Save All enabled.
  designer.OnDesignChanged = [host = QPointer<TDesignerHost>(this)] {
    if (host) host->FHost.UpdatePageActions();
  };
}

void TDesignerHost::RequestDesignFileWrite() {
  auto* designer = dynamic_cast<TProjectPNRA*>(ActiveDesignerProject);
  if (designer == nullptr || designer->DesignerFiles.Count() == 0) return;
  ControlCenter().SendText("generate PNRA file request", designer->DesignerFiles[0].FullName());
}

void TDesignerHost::SaveOpenDesign() {
  auto* designer = dynamic_cast<TProjectPNRA*>(ActiveDesignerProject);
  // (A designer file that could not be read is not written by a save: its
  // project says so when it is saved as such.)
  if (designer == nullptr || !designer->DesignUnsaved || !designer->DesignerLoadError.empty() ||
      FHost.ProjectGroup().IndexOf(designer) < 0)
    return;
  // The design goes into its file with the project (whose save asks the
  // display for the screens first).
  FHost.SaveProject(*designer);
  FHost.UpdatePageActions();
}

void TDesignerHost::SaveDesignerProject() {
  if (dynamic_cast<TProjectPNRA*>(FHost.ActiveProject())) RequestDesignFileWrite();
  FHost.SaveAllEditors();
  if (TIdeProject* p = FHost.ActiveProject()) FHost.SaveProject(*p);
}

void TDesignerHost::RefreshLibraries() {
  TIdeProject* p = FHost.ActiveProject();
  if (p == nullptr) return;
  FHost.StoreCheckedLibraries(p);
  SaveDesignerProject();
}

void TDesignerHost::GenerateScreenCode(bool announceBuild, bool clearMessages) {
  using namespace qb::designer;
  using qb::workspace::DesignerImportActive;
  FHost.SetGeneratingCode(true);
  FGeneratorBusy = true;
  TIdeProject* current = FHost.ActiveProject();
  auto finish = [&] {
    FGeneratorBusy = false;
    if (DesignerImportActive) {
      FHost.SaveAllEditors();
      if (current) FHost.SaveProject(*current);
    }
    DesignerImportActive = false;
    Importing = false;
    FHost.SetGeneratingCode(false);
    UpdateDesignerActions();
    // Save All is offered for what the generation changed (modules, the
    // libraries the project ticks).
    FHost.UpdatePageActions();
    FocusDesigner();
  };
  try {
    auto* designer = dynamic_cast<TProjectPNRA*>(ActiveDesignerProject);
    if (designer && platform::FileExists(designer->EventsFileName))
      FHost.OpenFile(QPath(designer->EventsFileName));
    if (clearMessages) FHost.ClearBuildMessages();
    FHost.ResetFirstBuildError();
    // The generators write in the project's language: an editor controller
    // made for another one is replaced.
    auto& registry = DesignerControllers();
    auto* editor = registry.Get<qb::generators::TEditorController>(qb::workspace::dcEditor);
    if (editor != nullptr && editor->Model().Context().Language() != uint8_t(TargetLanguage)) {
      registry.Refs[qb::workspace::dcEditor] = nullptr;
      ControlCenter().Unregister(editor);
      editor = nullptr;
    }
    if (editor == nullptr && registry.Factories[qb::workspace::dcEditor]) {
      registry.Refs[qb::workspace::dcEditor] = ControlCenter().Register(registry.Factories[qb::workspace::dcEditor]());
      editor = registry.Get<qb::generators::TEditorController>(qb::workspace::dcEditor);
    }
    if (editor == nullptr) throw std::runtime_error("The code generator is not available.");
    qb::generators::TGenerateSequenceOptions options;
    options.WriteMessage = [this](const std::string& line) { FHost.AddBuildMessage(line); };
    options.ShowInformation = [this](const std::string& instruction, const std::string& content,
                                     const std::string& detail) {
      FHost.Dialogs().ShowInfo(TextForWindow(instruction), TextForWindow(content), TextForWindow(detail));
    };
    options.PartOfBuild = announceBuild;
    options.ShowCodeGeneratedMsg = TSettingsModel(TSettingsModel::DefaultFileName()).GetShowCodeGeneratedMsg();
    // The modules now follow the design: the code view generates again only
    // after the next change of it.
    const bool generated = qb::generators::RunGenerateSequence(*editor, editor->Model(), options);
    if (generated && designer != nullptr) designer->DesignModified = false;
    // The project builds the modules it lists: one whose list lacks a
    // generated module (written before the module was there) lists it
    // again, and its next save keeps it.
    if (designer != nullptr && !ListMissingDesignerModules(*designer).empty()) {
      designer->SetModified(true);
      FHost.RefreshProjectNode(*designer);
    }
  } catch (const std::exception& e) {
    finish();
    FHost.Dialogs().ShowError("PNRA Code Generation", TextForWindow(e.what()), QString());
    return;
  }
  finish();
}

void TDesignerHost::ImportOldDesignerProject(const std::string& projectFile) {
  // The import's controller comes with the designer's others; without a
  // file its dialog asks for one.
  qb::workspace::CreateDesignerControllers();
  std::string designerFile;
  if (!projectFile.empty()) {
    designerFile = qb::designer::GetProjectPNRAFile(projectFile);
    if (designerFile.empty()) return;
  }
  ControlCenter().SendText("import old PNRA project", designerFile);
}

void TDesignerHost::GenerateCodeForAllProjects(bool build) {
  using namespace qb::designer;
  using qb::workspace::GeneratingAllDesignerCode;
  TProjectGroup& group = FHost.ProjectGroup();
  GeneratingAllDesignerCode = true;
  group.ProjectSaved = false;
  FHost.ClearBuildMessages();
  FHost.Commands().CloseProjectGroup->setEnabled(false);
  FHost.ClearStopBuildAll();
  const int32_t count = group.Count();
  for (int32_t i = 0; i < count && i < group.Count(); ++i) {
    if (FHost.TakeStopBuildAll()) {
      break;
    }
    TIdeProject* current = FHost.ActiveProject();
    if (auto* d = dynamic_cast<TProjectPNRA*>(current); d && d->Modified) {
      RequestDesignFileWrite();
      RefreshLibraries();
    }
    TIdeProject* next = group.At(i);
    if (next != current) {
      KeepUndoSteps();
      qb::workspace::FreeDesignerControllers();
    }
    FHost.MakeProjectActive(next);
    if (dynamic_cast<TProjectPNRA*>(next)) GenerateScreenCode(build, false);
    SaveDesignerProject();
    // The saved mark is not cleared between projects: once one project of
    // the run was saved, every later project is built as well.
    if (build && group.ProjectSaved) FHost.Build(false, false, false, false);
  }
  GeneratingAllDesignerCode = false;
  FHost.UpdateProjectActions();
  UpdateDesignerActions();
}

}  // namespace qb::ide

// ---- library manager and the screen code generator ------------------------------------------------

namespace qb::ide {

namespace {

// The library manager as an observer of every editor model: after a
// generation has changed the active project's used libraries the model
// sends "update library manager" with the project, and the ticks follow.
class TLibraryManagerLink : public qb::designer::IObserver {
 public:
  TLibraryManagerLink(QObject& window, IShellHost& host) : FWindow(&window), FHost(host) {}
  void Update(qb::designer::TCommand& command) override {
    if (!command.Matches("update library manager") || !FWindow) return;
    if (auto* project = dynamic_cast<TIdeProject*>(command.GetObject())) FHost.ShowProjectLibraries(*project);
  }

 private:
  QPointer<QObject> FWindow;
  IShellHost& FHost;
};

// A library the project uses but the installation does not hold for its
// device never reaches the compiler: the messages name it, in the
// compiler's own words, before its errors about undeclared routines. The
// build stores the ticks right after clearing the messages and a save
// stores them again, so a library already named is not named twice.
void NameMissingLibraries(IShellHost& host, const std::vector<std::string>& aliases) {
  // The project stands in the unit column, as on the compiler's messages
  // about the whole build.
  const TIdeProject* project = host.ActiveProject();
  if (project == nullptr) return;
  for (const std::string& alias : aliases) {
    const std::string text = "Warning: Library \"" + alias + "\" was not found in search path";
    if (!host.ShowsBuildMessage(text)) host.AddBuildMessage("1013\t0\t" + project->FileName + "\t" + text);
  }
}

// Editor models are made by the designer's factory of the main window (the
// program has one), which exists by then.
std::unique_ptr<qb::designer::IObserver> MakeLibraryManagerLink(qb::generators::TEditorModel&) {
  IShellHost* host = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* h = dynamic_cast<IShellHost*>(w); h && host == nullptr) host = h;
  if (host == nullptr) return nullptr;
  QPointer<QObject> window(&host->Window());
  if (!host->SetMissingLibrariesHook([window, host](const std::vector<std::string>& aliases) {
        if (window) NameMissingLibraries(*host, aliases);
      }))
    return nullptr;
  return std::make_unique<TLibraryManagerLink>(host->Window(), *host);
}

[[maybe_unused]] const bool kLibraryManagerFollowsGenerators = [] {
  qb::generators::TEditorModel::SetStandingObserver(MakeLibraryManagerLink);
  return true;
}();

}  // namespace

}  // namespace qb::ide
