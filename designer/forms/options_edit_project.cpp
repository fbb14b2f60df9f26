/*
 * Carries the designer's project options through the Edit Project window. The window's show, OK
 * and Cancel hooks are turned into commands, and the commands and model notices that come back
 * change the window or the project. Showing sends the project, device and clock to the forms
 * before their snapshots are taken. OK goes out as a command; its success notice, handled in
 * Update, writes device and clock into the project and then runs the IDE callbacks. FRefused joins
 * the two directions: a notice arriving during the send sets it, and the OK hook reads it
 * afterwards.
 */
#include "designer/forms/options_edit_project.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <cmath>

#include "designer/core/diagram_utils.h"
#include "designer/core/project_pnra.h"
#include "designer/forms/options_controller.h"
#include "designer/workspace/display_controller.h"
#include "ide/common/dialogs.h"
#include "ide/projects/edit_project.h"
#include "platform/numparse.h"
#include "platform/qt/qt_text.h"

namespace qb::designer {

using platform::AnsiToQString;
using platform::QStringToAnsi;

// The hooks capture this, so the destructor has to unbind them while the window still exists.
// FAlive watches the same window as the FWindow reference and turns null when the window is
// destroyed.
TEditProjectOptionsLink::TEditProjectOptionsLink(ide::TfrmConfigs& window, TPNRAOptionsController& options)
    : FWindow(window), FAlive(&window), FOptions(options) {
  FWindow.OnDesignerShow = [this] { DesignerShow(); };
  FWindow.OnDesignerOk = [this] { return DesignerOk(); };
  FWindow.OnDesignerCancel = [this] { return DesignerCancel(); };
  FOptions.Model().Attach(this);
}

TEditProjectOptionsLink::~TEditProjectOptionsLink() {
  // With the window gone FWindow refers to nothing, and its hooks went with it.
  if (!FAlive) return;
  FWindow.OnDesignerShow = nullptr;
  FWindow.OnDesignerOk = nullptr;
  FWindow.OnDesignerCancel = nullptr;
}

void TEditProjectOptionsLink::DesignerShow() {
  // An unset ActiveProject, a project of another kind and one without a board all end here, before
  // any command is sent.
  auto* project = dynamic_cast<TProjectPNRA*>(ActiveProject ? ActiveProject() : nullptr);
  if (!project || !project->Board()) return;
  ActiveDesignerProject = project;
  FRefused = false;
  // The lists are asked for before the project goes out, because a board can only be selected by
  // name once its entry is in the list.
  SendObject("get board defs", nullptr);
  SendObject("get list of display controllers", nullptr);
  SendObject("send pnra project object", project);
  SendText("send device list to PNRAOptions", FWindow.DeviceText().toStdString());
  SendText("send device clock to PNRAOptions", FWindow.ClockText().toStdString());
  SendObject("require PNRAOptions form", nullptr);
  // The forms are on the window now: their snapshots hold what Cancel
  // brings back.
  FOptions.TakeSnapshots();
  // Filling the forms can raise the "PNRA options has changed" notice, which marks the window as
  // changed, so the mark is cleared last.
  FWindow.SetDesignerChanged(false);
}

bool TEditProjectOptionsLink::DesignerOk() {
  FRefused = false;
  try {
    SendObject("ask for edit project ok", nullptr);
  } catch (const std::exception& e) {
    // A board file that cannot be read ends the designer's OK here.
    FRefused = true;
    if (Dialogs) Dialogs->ShowError("Error", AnsiToQString(e.what()), "");
  }
  return !FRefused;
}

bool TEditProjectOptionsLink::DesignerCancel() {
  // During the wizard Cancel ends only the wizard and returns false. With the flag cleared, the
  // next Cancel reaches the options' own cancel below.
  if (ActiveDesignerProject && ActiveDesignerProject->BoardWizardRunning) {
    SendObject("Cancel new board wizard", nullptr);
    ActiveDesignerProject->BoardWizardRunning = false;
    return false;
  }
  SendObject("edit project cancel button", nullptr);
  return true;
}

void TEditProjectOptionsLink::HandleObject(const std::string& name, TObject* object) {
  TController::HandleObject(name, object);
  if (!FAlive) return;
  if (name == "show PNRAOptions form") {
    if (auto* form = dynamic_cast<QWidget*>(object)) {
      // A form already on the designer page is only shown again, not docked a second time.
      if (form->parentWidget() != FWindow.pgPNRA) FWindow.SetDesignerPage(form);
      form->show();
    }
  } else if (name == "show new board wizard") {
    if (auto* form = dynamic_cast<QWidget*>(object)) {
      if (form->parentWidget() != FWindow.pgPNRA) FWindow.SetDesignerPage(form);
      if (FOptions.Options()) FOptions.Options()->hide();
      form->show();
    }
  } else if (name == "edit project ok button") {
    // The options took OK (the controller ahead of this link in the chain
    // has written the pages into the board): the display follows the
    // display controller chosen there, with its palette, the widget
    // classes its screens may hold, and repainted screens.
    auto* display = qb::workspace::TDisplayController::Registered();
    if (display != nullptr && FOptions.Tabs() != nullptr)
      display->ControllerChanged(uint8_t(ControllerTypeFromName(QStringToAnsi(FOptions.Tabs()->ControllerCB->currentText()))));
  }
}

void TEditProjectOptionsLink::Update(TCommand& command) {
  if (!FAlive) return;
  const std::string& name = command.GetName();
  if (name == "update unConfigs form") {
    if (auto* board = dynamic_cast<TBoard*>(command.GetObject())) {
      double clock = 0;
      // DefaultClock is text in Hz while the window shows MHz with six decimals: "8000000" becomes
      // "8.000000".
      platform::TryStrToFloat(board->DefaultClock, clock);
      FWindow.SelectDeviceAndClock(AnsiToQString(board->DefaultDevice), QString::number(clock / 1000000.0, 'f', 6));
    }
  } else if (name == "show new board wizard") {
    FWindow.SetWizardLayout(true);
  } else if (name == "hide new board wizard") {
    FWindow.SetWizardLayout(false);
    if (auto* form = dynamic_cast<QWidget*>(command.GetObject())) form->hide();
    // The Project Settings form comes back; it was shown before the wizard.
    ShowQuietly(FOptions.Options());
  } else if (name == "edit project ok success") {
    auto* project = ActiveDesignerProject;
    if (!project) return;
    project->SetDevice(QStringToAnsi(FWindow.DeviceText()));
    double mhz = 0;
    if (platform::TryStrToFloat(QStringToAnsi(FWindow.ClockText()), mhz)) {
      // Rounding keeps a product that lands just below a whole number of Hz from losing one:
      // 32.768 gives 32768000. Text that is no number leaves the project's clock as it was.
      const auto hz = static_cast<int32_t>(std::llround(mhz * 1000000.0));
      if (hz != project->Clock) project->SetClock(hz);
    }
    if (OnRefreshIde) OnRefreshIde(*project);
    if (OnWriteDesignFile) OnWriteDesignFile(*project);
    // The command's text tells whether code has to be made again; OptionsChanged is cleared only
    // on that path, after the callback has run.
    if (OptionBoolText(command.GetText())) {
      if (OnGenerateCode) OnGenerateCode(*project);
      OptionsChanged = false;
    }
  } else if (name == "PNRA options has changed") {
    FWindow.SetDesignerChanged(true);
  } else if (name == "PNRA cancel wizad") {
    FWindow.SetDesignerChanged(false);
  } else if (name == "changing from FT8xx board def to non FT8xx board def not alowed") {
    FRefused = true;
  } else if (name == "show configs form") {
    FWindow.ShowDesignerPage();
  } else if (name == "update contrls style and colors") {
    TakeColourStyle(FWindow, command.GetPointer());
  }
}

}  // namespace qb::designer
