/*
 * Creates the designer extension for a main window, finds it again through the host's extension
 * list, and serves the design on show. Focus goes to the display pane, while unsaved screens are
 * read from the registered display controller into the project's text.
 */
#include "designer/ide/designer_host.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QStackedWidget>

#include "designer/core/project_pnra.h"
#include "designer/workspace/designer_window.h"
#include "designer/workspace/display_controller.h"
#include "ide/shell/shell_host.h"

namespace qb::ide {

// The window, as QObject parent, deletes this object with itself, so the plain new in Make and
// Install has no matching delete.
TDesignerHost::TDesignerHost(IShellHost& host) : QObject(&host.Window()), FHost(host) {
  setObjectName("DesignerHost");
}

IShellExtension* TDesignerHost::Make(IShellHost& host) { return new TDesignerHost(host); }

TDesignerHost* TDesignerHost::Install(IShellHost& host) {
  auto* designer = new TDesignerHost(host);
  host.InstallExtension(designer);
  return designer;
}

TDesignerHost* TDesignerHost::Of(const IShellHost& host) {
  for (IShellExtension* extension : host.Extensions())
    if (auto* host = dynamic_cast<TDesignerHost*>(extension)) return host;
  return nullptr;
}

void TDesignerHost::Install() { CreateDesignerOptions(); }

void TDesignerHost::KeepUnsavedDesign(qb::designer::TProjectPNRA& project) {
  auto* display = qb::workspace::TDisplayController::Registered();
  // Any one of these cases clears the flag and leaves DesignerText as it was; otherwise the flag
  // stays set beside the new text.
  if (display == nullptr || !project.DesignerLoadError.empty() || !project.DesignUnsaved) {
    project.DesignUnsaved = false;
    return;
  }
  // The text comes from the display, not the project, so call this while the display still holds
  // this project's design.
  project.DesignerText = display->ScreensToText();
}

void TDesignerHost::FocusDesigner() {
  if (FCentralStack == nullptr || FCentralStack->currentWidget() != PNRAPanel) return;
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  QDockWidget* display = window ? window->Pane(qb::workspace::TfrmPNRAMain::kDisplay) : nullptr;
  if (display && display->widget() && display->widget()->isVisible()) display->widget()->setFocus();
  // A box that closed leaves no window active where no window manager
  // hands the activation back.
  if (FHost.Window().isVisible() && !FHost.Window().isActiveWindow()) FHost.Window().activateWindow();
}

// The project manager's designer action has nothing to do here yet.
void TDesignerHost::Command(const QString&) {}

}  // namespace qb::ide
