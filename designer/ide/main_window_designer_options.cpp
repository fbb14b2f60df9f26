// The designer's project options in the IDE: the options controller with
// its forms on the Edit Project window's designer page, and designer
// projects opened as such (their board read from the designer file).
#include <QDir>

#include "designer/core/board_defs.h"
#include "designer/core/configure.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/patterns.h"
#include "designer/core/project_pnra.h"
#include "designer/forms/options_controller.h"
#include "designer/forms/options_edit_project.h"
#include "designer/ide/designer_host.h"
#include "designer/ide/generated_editors.h"
#include "designer/workspace/controllers.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/common/ide_utils.h"
#include "ide/projects/edit_project.h"
#include "ide/projects/project_group.h"
#include "ide/shell/shell_host.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::ide {

using platform::AnsiToQString;

void TDesignerHost::CreateDesignerOptions() {
  using namespace qb::designer;
  // The designer panel and commands come first: they work without the
  // project options. Generated modules of designer projects reach their
  // editors or files.
  InstallDesigner();
  ConnectGeneratedEditors(FHost);
  // The board definitions: the shipped ones beside the IDE, the user's in
  // its per-user folder.
  BoardDefsFolder().SetFolders(FHost.IdeFolder() + std::string(kBoardDefsFolderName),
                               FHost.ConfigFolder() + std::string(kBoardDefsFolderName));
  TPNRAOptionsController* options = nullptr;
  try {
    options = static_cast<TPNRAOptionsController*>(
        ControlCenter().Register(std::make_unique<TPNRAOptionsController>(FHost.Dialogs(), FHost.Launcher())));
  } catch (const EDesignerError& e) {
    // The designer page stays empty; the user learns which file is wrong
    // when a designer project opens.
    FDesignerOptionsError = e.what();
    return;
  }
  if (!options) return;
  // A board a project brings is saved among the user's boards; the form
  // says so in the IDE's dialogs.
  if (options->Options()) options->Options()->Dialogs = &FHost.Dialogs();
  auto* link = static_cast<TEditProjectOptionsLink*>(
      ControlCenter().Register(std::make_unique<TEditProjectOptionsLink>(*FHost.EditProjectWindow(), *options)));
  link->Dialogs = &FHost.Dialogs();
  link->ActiveProject = [this] { return FHost.ActiveProject(); };
  link->OnRefreshIde = [this](TProjectPNRA& project) {
    FHost.TakeEditProjectSettings(AnsiToQString(project.DeviceName), FHost.EditProjectWindow()->ClockText());
  };
  link->OnWriteDesignFile = [this](TProjectPNRA& project) {
    if (!FHost.SaveProject(project) && !project.DesignerError().empty())
      FHost.Dialogs().ShowError("Error saving project", TextForWindow(project.DesignerError()), QString());
  };
  // The controllers and their forms go with the Edit Project window, before
  // its pages (the forms are docked there) and while the application runs.
  FHost.EditProjectWindow()->OnDestroy = [options, link] {
    ControlCenter().Unregister(link);
    ControlCenter().Unregister(options);
  };
  FHost.SetProjectFileOpener([this](const QString& fileName) { return OpenDesignerProjectFile(fileName); });
}

namespace {

// The names are the file system's bytes (a window's file name maps bytes
// that are not UTF-8 to characters of its own, which Qt's file classes do
// not find): tests and parts of names go through the platform's helpers.
bool IsDesignerFileName(const QString& fileName) {
  return platform::AnsiSameText(platform::ExtractFileExt(Path8(fileName)), ".pnra");
}

// A window's file name made absolute against the working folder.
QString AbsoluteName(const QString& fileName) {
  return QDir::cleanPath(QDir::isAbsolutePath(fileName) ? fileName : platform::CurrentFolderName() + "/" + fileName);
}

}  // namespace

int TDesignerHost::OpenFile(const QString& fileName) {
  if (!IsDesignerFileName(fileName)) return 1;
  return OpenDesignerProjectFile(fileName);
}

int TDesignerHost::OpenDesignerProjectFile(const QString& fileName) {
  using namespace qb::designer;
  // A designer file: an older design goes to the import, a current one
  // opens with the project that names it.
  if (IsDesignerFileName(fileName)) {
    const std::string file = Path8(AbsoluteName(fileName));
    int version = 0;
    try {
      version = ReadPNRAFileVersion(file);
    } catch (const EDesignerError& e) {
      FHost.Dialogs().ShowError("Cannot open designer file.", TextForWindow(e.what()), QString());
      return 1;
    }
    if (version <= 6) {
      qb::workspace::CreateDesignerControllers();
      ControlCenter().SendText("import old PNRA project", file);
      return 0;
    }
    const std::string projectFile = FindCompilerProjectFile(file, GetProductTitle());
    if (!projectFile.empty() && platform::AnsiSameText(platform::NormalizePath(GetProjectPNRAFile(projectFile)),
                                                       platform::NormalizePath(file)))
      return FHost.OpenFile(QPath(projectFile));
    FHost.Dialogs().ShowError("Cannot find project file.",
                        TextForWindow("Project file using " + platform::ExtractFileName(file) + " cannot be found."),
                        "IDE Cannot find project file. Try to locate project file, then open it.");
    return 0;
  }
  const QString name = AbsoluteName(fileName);
  const std::string designerFile = GetProjectPNRAFile(Path8(name));
  // A design that is there but no regular file opens as a designer project
  // whose load refuses it, naming it.
  if (designerFile.empty() || !DesignFileThere(designerFile) ||
      FHost.ProjectGroup().FindByFile(Path8(name)))
    return FHost.OpenProject(name, !FHost.DroppingFiles(), true, false, true, true);
  if (!FDesignerOptionsError.empty())
    FHost.Dialogs().ShowError("Designer project options", TextForWindow(FDesignerOptionsError), QString());
  auto project = std::make_unique<TProjectPNRA>();
  TProjectPNRA* raw = project.get();
  if (!FHost.OpenExtensionProject(Path8(name), true, std::move(project))) return 1;
  raw->CompilerFolder = FHost.IdeFolder();
  // Becoming the active project listed the design and loaded it; a project
  // that did not become active lists it now. (One load: each would say
  // again what is wrong with the file.)
  if (ListDesignFile(*raw) && FHost.ActiveProject() == raw) {
    ActiveDesignerProject = raw;
    LoadScreenDesign(raw);
  }
  // The pages the project had open come back as a plain project's do.
  FHost.ReopenProjectFiles(raw);
  raw->SetModified(false);
  UpdateDesignerActions();
  FHost.UpdateCaption();
  return 0;
}

}  // namespace qb::ide
