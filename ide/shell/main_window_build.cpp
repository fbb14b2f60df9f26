// The main window's builds: the Messages window in its dock, the build road
// with what it asks of the window (saving, the project manager, the Edit
// Project form's boot settings, the recent devices), the build and
// programmer actions, the Options dialog and the other programs of the
// Tools menu.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <filesystem>

#include "ide/editor/page/editor_page.h"
#include "ide/projects/edit_project.h"
#include "ide/projects/project.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/build/build_road.h"
#include "ide/shell/build/messages_window.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/build/program_starter.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/shell/main_window.h"
#include "ide/shell/project_panel/project_panel.h"
#include "ide/shell/project_window_state.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb::ide {

using editor::TfrmEditor;
using platform::AnsiToQString;
using platform::QStringToAnsi;

namespace {

constexpr const char* kMessagesSection = "frmMain\\TfrmMain.FBuildStatus";
constexpr const char* kRecentDevicesSection = "frmMain\\TfrmMain.MRUDevices";

QString QPathOf(const std::string& name) { return QString::fromStdString(name); }

}  // namespace

// ---- creation -------------------------------------------------------------------

void TfrmMain::CreateBuildWindows() {
  FBuildStatus = new TfrmBuildStatus;
  FBuildStatus->setObjectName("frmBuildStatus");
  FBuildStatus->OnOpenMessage = [this](const TIdeMessage& m) { OpenBuildMessage(m); };
  // "Edit Search Paths" comes with the project tools; until then message
  // 1501 shows the search-path panel.
  FBuildStatus->OnEditSearchPaths = [this] { ShowPanel("Search Paths"); };

  frmOptions = new TfrmOptions(FSettings, FDialogs, this);
  frmOptions->setObjectName("frmOptions");
  frmOptions->StyleItems = [this] {
    QStringList items;
    for (int i = 0; i < ComboBox1->count(); ++i) items << ComboBox1->itemText(i);
    return items;
  };
  frmOptions->StyleIndex = [this] { return ComboBox1->currentIndex(); };
  frmOptions->OnStyleChanged = [this](int index) { ApplyStyle(index); };
  frmOptions->OnApplyOptions = [this] {
    TakeOptions();
    ApplyOptions();
  };

  FPowerOptions = new TfrmPowerOptions(this);
  FPowerOptions->setObjectName("frmPowerOptions");
  FPowerOptions->OnModified = [this] {
    if (TIdeProject* p = GetActiveProject()) p->SetModified(true);
  };
  FProgramStarter = std::make_unique<TProgramStarter>(*FDialogs);

  TBuildHost host;
  host.SaveModifiedProjectSources = [this] { return SaveModifiedProjectSources(); };
  host.SaveProject = [this] {
    if (TIdeProject* p = GetActiveProject()) FProjectManager->SaveProject(*p);
  };
  // The library manager writes its checked libraries into the project.
  host.StoreCheckedLibraries = [this] { StoreCheckedLibraries(GetActiveProject()); };
  host.UpdateBuildActions = [this](bool building) {
    FBuilding = building;
    UpdateBuildActions();
    // Start Debugger waits for the build: offered again the moment it ends.
    UpdateDebugActions();
  };
  host.MessagesPanelVisible = [this] { return IsPanelVisible("Messages"); };
  host.ShowMessagesPanel = [this] { ShowPanel("Messages"); };
  host.AddRecentDevice = [this](const std::string& device) {
    MRUDevices.MoveToTop(device);
  };
  host.RefreshProjectNode = [this] {
    if (TIdeProject* p = GetActiveProject()) FProjectManager->RefreshProjectNode(p, "");
  };
  // Code insight's word list and the installed packages' library folders.
  host.RefreshSpellWords = [this] { RefreshSpellWords(); };
  host.PackageUsesFolders = [this] { return GetPackageUsesFolders(); };
  host.BootChoice = [this] { return BootChoice(); };
  host.Options = [this] { return frmOptions->BuildOptions(); };
  host.ShowError = [this](const std::string& i, const std::string& c, const std::string& d) {
    FDialogs->ShowError(TextForWindow(i), TextForWindow(c), TextForWindow(d));
  };
  FBuildRoad = std::make_unique<TBuildRoad>(*FBuildStatus, std::move(host));
  FBuildRoad->SetIdeFolder(FIdeFolder);

  MRUDevices.OnChange = [this] { FProjectSettings->MRUDevicesChange(MRUDevices.Items()); };
  FEditProject->OnShowOutputOptions = [this] { ShowOutputOptions(); };
}

void TfrmMain::BindBuildActions() {
  // The hour-glass while the build runs.
  auto build = [this](bool rebuildAll) {
    if (SaidNoProjectActive()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Build(false, false, true, rebuildAll);
    QApplication::restoreOverrideCursor();
  };
  Bind("actBuild", [build] { build(false); });
  Bind("actBuildProgram", [this] { BuildAndProgramDevice(); });
  Bind("actBuildAll", [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BuildAllProjects();
    QApplication::restoreOverrideCursor();
  });
  Bind("actStopBuildAll", [this] { FStopBuildAll = true; });
  BindLibraryBuildActions();
  Bind("actRebuildAllSources", [build] { build(true); });
  Bind("actProgram", [this] { ProgramDevice(); });
  Bind("actBootloader", [this] { FProgramStarter->StartBootloader(GetActiveProject()); });
  Bind("actUDPTerminal", [this] { FProgramStarter->StartUdpTerminal(); });
  Bind("actUSBHIDBootloader", [this] { FProgramStarter->StartUsbHidBootloader(); });
  Bind("actHIDTerminal", [this] { FProgramStarter->StartHidTerminal(); });
  Bind("actShowOptions", [this] { ShowOptions(); });
  Action("actBuild")->setToolTip("Build Project");
  Action("actBuildProgram")->setToolTip("Build + Program");
  UpdateBuildActions();
}

// ---- settings -------------------------------------------------------------------

void TfrmMain::RestoreBuildSettings() {
  // The filters and the column widths of the Messages window.
  QCheckBox* boxes[] = {FBuildStatus->chbxHints(), FBuildStatus->chbxWarnings(), FBuildStatus->chbxErrors()};
  const char* keys[] = {"chbxHints_Checked", "chbxWarnings_Checked", "chbxErrors_Checked"};
  // Each box's toggle sets the window's filter (the boxes start unchecked,
  // as the filter does).
  for (int i = 0; i < 3; ++i) boxes[i]->setChecked(FSettings.ReadBool(kMessagesSection, keys[i], true));
  QHeaderView* header = FBuildStatus->MessagesList()->horizontalHeader();
  for (int c = 0; c < header->count(); ++c) {
    const int width = FSettings.ReadInteger(kMessagesSection, "Column" + std::to_string(c) + "_Width", 0);
    if (width > 0 && width < 5000) header->resizeSection(c, width);
  }
  MRUDevices.LoadFrom(FSettings, kRecentDevicesSection);
  FProjectSettings->MRUDevicesChange(MRUDevices.Items());
  FProgramStarter->LastProgrammedFile = FSettings.ReadString(kSettingsSection, "Last_Programmed", "");
  FProgramStarter->LastProgrammedAge = FSettings.ReadInteger(kSettingsSection, "Last_Programmed_Time", 0);

  // The Options dialog: its stored controls, then what the start-up does
  // to it; the main window then reads its settings.
  frmOptions->RestoreSettings();
  frmOptions->ApplyStartupState();
  TakeOptions();
}

void TfrmMain::StoreBuildSettings() {
  FSettings.WriteBool(kMessagesSection, "chbxHints_Checked", FBuildStatus->chbxHints()->isChecked());
  FSettings.WriteBool(kMessagesSection, "chbxWarnings_Checked", FBuildStatus->chbxWarnings()->isChecked());
  FSettings.WriteBool(kMessagesSection, "chbxErrors_Checked", FBuildStatus->chbxErrors()->isChecked());
  QHeaderView* header = FBuildStatus->MessagesList()->horizontalHeader();
  for (int c = 0; c < header->count(); ++c)
    FSettings.WriteInteger(kMessagesSection, "Column" + std::to_string(c) + "_Width", header->sectionSize(c));
  MRUDevices.SaveTo(FSettings, kRecentDevicesSection);
  FSettings.WriteString(kSettingsSection, "Last_Programmed", FProgramStarter->LastProgrammedFile);
  FSettings.WriteInteger(kSettingsSection, "Last_Programmed_Time", int32_t(FProgramStarter->LastProgrammedAge));
  frmOptions->StoreSettings();
}

void TfrmMain::TakeOptions() {
  Options.LoadLastProjectOnStartup = frmOptions->LoadLastProject();
  Options.ShowPageOnStartup = frmOptions->ShowStartPage();
  Options.EnableAutoSave = frmOptions->AutoSaveEnabled();
  Options.AutoSaveMinutes = frmOptions->AutoSaveMinutes();
  Options.UseDebugLayout = frmOptions->UseDebugLayout();
}

void TfrmMain::ShowOptions() {
  const int result = ExecOptionsDialog ? ExecOptionsDialog(*frmOptions) : frmOptions->exec();
  if (result == QDialog::Accepted) {
    TakeOptions();
    ApplyOptions();
  }
}

void TfrmMain::ShowOutputOptions() {
  frmOptions->ShowOutputPage();
  ShowOptions();
}

// ---- builds ----------------------------------------------------------------------

TBootChoice TfrmMain::BootChoice() const {
  TBootChoice boot;
  boot.DeviceBoxText = QStringToAnsi(FProjectSettings->DeviceText());
  TConfigBits& bits = FEditProject->FuseViewModel();
  boot.ProgrammerDevice = FEditProject->IsProgrammerDevice(boot.DeviceBoxText);
  boot.BootComboVisible = bits.Lists[flBOOT].Shown;
  boot.BootComboText = FEditProject->BootSizeText();
  boot.BootRadioIndex = bits.RadioGroupBootLoader.Shown ? bits.RadioGroupBootLoader.ItemIndex : 0;
  boot.XmegaRadioVisible = bits.XMEGARadioGroupBootLoader.Shown;
  boot.XmegaRadioIndex = bits.XMEGARadioGroupBootLoader.ItemIndex;
  return boot;
}

// A group whose file names no active project opens with none active: the
// build and debug commands stay offered there and say why they do nothing.
bool TfrmMain::GroupWithoutActiveProject() const {
  return GetActiveProject() == nullptr && FProjectManager && FProjectManager->Group().Count() > 0;
}

bool TfrmMain::SaidNoProjectActive() {
  if (!GroupWithoutActiveProject()) return false;
  FTaskDialog->Execute(tdbOK, 2, "Warning", "No project is active.",
                       "Make a project of the group active (Activate in the Project Manager) and try again.", "",
                       "", "");
  return true;
}

bool TfrmMain::BuildActionsAllowed() const {
  return (GetActiveProject() != nullptr || GroupWithoutActiveProject()) && !FBuilding && !FGeneratingCode;
}

void TfrmMain::UpdateBuildActions() {
  if (!FBuildRoad) return;
  const bool allowed = BuildActionsAllowed();
  Action("actBuild")->setEnabled(allowed);
  Action("actBuildProgram")->setEnabled(allowed && !FDebugging);
  Action("actRebuildAllSources")->setEnabled(allowed);
  const bool hasProject = FProjectManager && FProjectManager->Group().Count() > 0;
  Action("actProgram")->setEnabled(hasProject && !FDebugging);
  // The project commands wait for the build, and so does the Project
  // Settings dock: a device or clock set there meanwhile would change the
  // project under the build that runs with the old one.
  UpdateProjectActions();
  if (FProjectSettings) FProjectSettings->setEnabled(!FBuilding);
}

void TfrmMain::BuildAllProjects() {
  if (!FProjectManager || FBuilding) return;
  // The active project keeps what the window showed of it; the run's
  // messages then gather in the window, and each project keeps those of its
  // own build.
  if (!FMessagesOfRun) KeepWindowMessages(GetActiveProject());
  FBuildStatus->ClearMessages();
  FMessagesOfRun = true;
  FBuildRoad->ResetFirstError();
  Action("actCloseProjectGroup")->setEnabled(false);
  FStopBuildAll = false;
  FBuildingAll = true;
  TProjectGroup& group = FProjectManager->Group();
  std::vector<TIdeProject*> projects;
  for (int32_t i = 0; i < group.Count(); ++i) projects.push_back(group.At(i));
  for (TIdeProject* project : projects) {
    if (group.IndexOf(project) < 0) continue;  // closed meanwhile
    FProjectManager->SetActiveProject(project);
    if (GetActiveProject() != project) break;  // the change was refused
    if (FEditProject) {
      const std::string description = DeviceDescriptionFile(*project);
      if (!description.empty()) FEditProject->RefreshConfig(project->ConfigFile, description);
    }
    const size_t first = FBuildStatus->Messages().Messages().size();
    Build(false, false, false, false);
    if (TKeptProjectWindows* kept = KeptWindowsOf(project, true)) kept->Messages = WindowMessages(first);
    QApplication::processEvents();
    if (FStopBuildAll) {
      FStopBuildAll = false;
      break;
    }
  }
  FBuildingAll = false;
  // The run may leave another project active than the one it started from.
  NoteActiveProject(GetActiveProject());
  if (FBuildRoad->Reader().FirstErrorIndex() != -1) FBuildStatus->ShowMessageAt(FBuildRoad->Reader().FirstErrorIndex());
  UpdateBuildActions();
}

int TfrmMain::Build(bool library, bool rebuild, bool clearMessages, bool rebuildAll) {
  TIdeProject* project = GetActiveProject();
  if (project == nullptr || FBuilding) return 1;
  FBuildRoad->SetProject(project);
  if (!FBuildingAll) FMessagesOfRun = false;
  // The road sets FBuilding and the build actions through its host.
  const int result = FBuildRoad->Build(library, rebuild, clearMessages, rebuildAll);
  // The window showed the build to its end, whichever project was made
  // active meanwhile: its messages are the built project's, and the window
  // shows the active project's again.
  if (!FBuildingAll && GetActiveProject() != project && FProjectManager->Group().IndexOf(project) >= 0) {
    KeepWindowMessages(project);
    ShowKeptMessages(GetActiveProject());
  }
  UpdateStatusBar();
  return result;
}

bool TfrmMain::IsBuildSource(const TIdeProject& project, const std::string& fileName) {
  return project.Files.IndexOf(fileName) >= 0 || project.Headers.IndexOf(fileName) >= 0 ||
         project.Defines.IndexOf(fileName) >= 0 || IsProjectModule(fileName);
}

std::vector<TIdeMessage> TfrmMain::WindowMessages(size_t first) const {
  std::vector<TIdeMessage> messages;
  const auto& all = FBuildStatus->Messages().Messages();
  for (size_t i = first; i < all.size(); ++i) messages.push_back(*all[i]);
  return messages;
}

void TfrmMain::KeepWindowMessages(TIdeProject* project) {
  if (TKeptProjectWindows* kept = KeptWindowsOf(project, project != nullptr)) kept->Messages = WindowMessages(0);
}

void TfrmMain::ShowKeptMessages(TIdeProject* project) {
  FMessagesOfRun = false;
  FBuildStatus->ClearMessages();
  if (const TKeptProjectWindows* kept = KeptWindowsOf(project); kept && kept->Messages)
    for (const TIdeMessage& m : *kept->Messages) FBuildStatus->AddMessage(std::make_unique<TIdeMessage>(m));
}

int TfrmMain::SaveModifiedProjectSources() {
  TIdeProject* project = GetActiveProject();
  if (project == nullptr || project->Files.Count() == 0) return 0;
  auto modifiedPage = [this](const std::string& name) -> TfrmEditor* {
    TfrmEditor* page = FindEditorByFileName(QPathOf(name));
    return page && page->SrcEditor && page->SrcEditor->Modified() ? page : nullptr;
  };
  // A source that was not saved ends the build before it runs, and the
  // Messages window says which and why (the user may have kept the file on
  // disk rather than save over it).
  auto notSaved = [this](TfrmEditor* page) {
    const bool kept = page->IsModified() && page->FileChangedOnDisk();
    auto m = std::make_unique<TIdeMessage>();
    m->Kind = imkError;
    m->FileName = page->FileName;
    m->Text = "The build did not run: \"" + page->FileName + "\" " +
              (kept ? "changed on disk since it was loaded and was not saved over it."
                    : "was not saved.");
    FBuildStatus->AddMessage(std::move(m));
    if (!IsPanelVisible("Messages")) ShowPanel("Messages");
    return 1;
  };
  for (const TquorFileList* list : {&project->Files, &project->Headers, &project->Defines}) {
    for (int32_t i = 0; i < list->Count(); ++i) {
      TfrmEditor* page = modifiedPage((*list)[i].FullName());
      if (!page) continue;
      // (A page that leaves after its Save As was saved: -1.)
      const int r = page->NewFileFlag != 0 ? SaveEditorAs(page) : SaveEditor(page);
      if (r == 1) return notSaved(page);
    }
  }
  // Every page of the project that is still modified is saved in place; the
  // first failure ends the build.
  const QList<TOpenEditor> editors = FOpenEditors;
  for (const TOpenEditor& e : editors) {
    TfrmEditor* page = e.Page;
    if (!page->SrcEditor || !page->SrcEditor->Modified()) continue;
    if (!IsBuildSource(*project, page->FileName)) continue;
    if (SaveEditor(page) == 1) return notSaved(page);
  }
  return 0;
}

void TfrmMain::OpenBuildMessage(const TIdeMessage& message) {
  const std::string file = ResolveMessageFile(GetActiveProject(), message.FileName);
  if (file.empty()) return;
  const QString name = QPathOf(file);
  TfrmEditor* page = FindEditorByFileName(name);
  if (!page) {
    if (OpenFile(name) != 0) return;
    page = FindEditorByFileName(name);
  }
  if (!page || !page->SrcEditor) return;
  ActivateEditor(name, false);
  auto* editor = page->SrcEditor;
  const int lines = editor->Lines().Count();
  const int line = std::clamp(message.Line, 1, std::max(1, lines));
  const int column = std::max(1, message.Column);
  editor->SetCaretXYEx(true, {column, line});
  editor->setFocus();
}

// ---- the programmer and the other programs ---------------------------------------

void TfrmMain::ProgramDevice() {
  TIdeProject* project = GetActiveProject();
  if (project == nullptr) return;
  // The programmer's place and devices as the suite's registry names them
  // now (the programmer writes them whenever it starts).
  FEditProject->FuseViewModel().LoadProgrammerDevices(platform::TSuiteRegistry());
  // The mark comes when the programmer has programmed the chip (exit 0);
  // meanwhile the status bar says it is at work, afterwards why it failed.
  const bool started = FProgramStarter->ProgramDevice(
      *project, FEditProject->FuseViewModel(), frmOptions->CloseWhenFinished(),
      QStringToAnsi(FProjectSettings->DeviceText()), [this, file = project->FileName](bool programmed) {
        if (programmed && FBuildRoad->Project() && FBuildRoad->Project()->FileName == file)
          FBuildRoad->SetProgrammed(true);
        UpdateStatusBar();
      });
  if (started) {
    FBuildRoad->SetProgrammed(false);
    QApplication::processEvents();
  }
  UpdateStatusBar();
}

void TfrmMain::BuildAndProgramDevice() {
  if (SaidNoProjectActive()) return;
  // The programmer starts only after a build that returned 0.
  if (Build(false, false, true, false) == 0) ProgramDevice();
}

}  // namespace qb::ide
