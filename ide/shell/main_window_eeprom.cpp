// The main window's side of the EEPROM editor: the editor follows the
// active project's device and EEPROM image, and a HEX file the editor
// adopts becomes the project's EEPROM image.
#include <QAction>
#include <QDockWidget>
#include <QFileInfo>

#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/debugger-tools/eeprom_window.h"
#include "ide/projects/project.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/help_viewer.h"
#include "ide/shell/main_window.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::ide {

using platform::AnsiToQString;

namespace {

// The EEPROM editor's messages and questions as the IDE's task dialogs.
class TTaskPrompts final : public tools::IEepromPrompts {
 public:
  explicit TTaskPrompts(IChoiceDialog& dialog) : FDialog(dialog) {}
  void Warning(const std::string& text) override { Show(text, tdbOK, TTaskIcon::Warning, "Warning"); }
  void Information(const std::string& text) override { Show(text, tdbOK, TTaskIcon::Information, "Information"); }
  void Error(const std::string& text) override { Show(text, tdbOK, TTaskIcon::Error, "Error"); }
  // Only an explicit Yes gives true; whatever other button id the dialog returns counts as No.
  // OkCancel and AbortIgnore treat their answers the same way.
  bool YesNo(const std::string& text) override {
    return Show(text, tdbYes | tdbNo, TTaskIcon::Question, QString()) == idYes;
  }
  bool OkCancel(const std::string& text) override {
    return Show(text, tdbOK | tdbCancel, TTaskIcon::Question, "Confirm") == idOK;
  }
  // Builds its own question because Show only takes the standard button flags, while these two
  // captions have to be passed as custom buttons.
  bool AbortIgnore(const std::string& text) override {
    TTaskQuestion q;
    q.Title = "Confirm";
    q.Instruction = TextForWindow(text);
    q.CustomButtons = {{kAbort, "&Abort"}, {kIgnore, "&Ignore"}};
    return FDialog.Ask(q).Button == kIgnore;
  }

 private:
  // Ids that Ask returns for the custom buttons; they must stay distinct, since AbortIgnore tells
  // the answers apart by id alone.
  static constexpr int kAbort = 3, kIgnore = 5;
  int Show(const std::string& text, uint8_t buttons, TTaskIcon icon, const QString& title) {
    TTaskQuestion q;
    q.Title = title;
    q.Instruction = TextForWindow(text);
    q.Buttons = buttons;
    q.Icon = icon;
    return FDialog.Ask(q).Button;
  }
  // Held by reference and not owned, so the dialog must outlive this object.
  IChoiceDialog& FDialog;
};

}  // namespace

QWidget* TfrmMain::CreateEepromEditor() {
  // Created once and reused if the editor is created again. The editor receives only a raw
  // pointer, so this member must stay alive as long as the editor uses it. FChoice is dereferenced
  // here and must be set beforehand.
  if (!FEepromPrompts) FEepromPrompts = std::make_unique<TTaskPrompts>(*FChoice);
  FEepromEditor = new tools::TfrmEeprom(FEepromPrompts.get());
  FEepromEditor->LoadSettings(FSettings);
  FEepromEditor->OnSetIHEXFile = [this] { EepromFileChosen(); };
  FEepromEditor->SetHelpHandler([this] {
    if (THelpViewer* help = HelpViewer()) help->ShowTopic("EepromEditor");
  });
  return FEepromEditor;
}

void TfrmMain::ResizeEepromPanel() {
  QDockWidget* dock = Panel("EEPROM_EDIT");
  if (!dock || !dock->isVisible()) return;
  if (dock->isFloating()) {
    dock->resize(754, 506);
    return;
  }
  // A docked panel is sized along one axis only: at the left or right it gets a width of 754, in
  // any other area a height of 506.
  const Qt::DockWidgetArea area = dockWidgetArea(dock);
  const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
  resizeDocks({dock}, {side ? 754 : 506}, side ? Qt::Horizontal : Qt::Vertical);
}

// Brings the editor in line with the active project. A full sync also refills the device list and
// applies device and file unconditionally; otherwise each is applied only when it has changed.
void TfrmMain::SyncEepromEditor(bool full) {
  if (!FEepromEditor) return;
  tools::TfrmEeprom& editor = *FEepromEditor;
  tools::TEepromImage& image = editor.Image();
  // Follows the panel's visibility for the duration of the sync and is set back to true at the
  // end, so an early return added in between would leave it false for a hidden panel.
  image.Interactive = IsPanelVisible("EEPROM_EDIT");
  TIdeProject* project = GetActiveProject();
  if (full) {
    editor.FDefsFolder = QPath(FIdeFolder) + "Defs/";
    editor.FillDeviceList();
    if (project)
      editor.SetFileDialogDefaults(QPath(project->ProjectFolder), QPath(project->FileName));
  }
  if (project) {
    if (full || !platform::AnsiSameText(image.Device, project->DeviceName)) {
      editor.SelectDevice(AnsiToQString(project->DeviceName));
      editor.SetStatus(": ", false);
      editor.SetFileFlags(7);
    }
    const std::string first = project->EepromFiles.Count() > 0 ? project->EepromFiles[0].FullName() : std::string();
    // EepromDefinition remembers the file applied last. With an empty file list and a definition
    // of "a.hex" this is true, and the branch below clears the definition; with both empty nothing
    // is done.
    const bool differs = project->EepromFiles.Count() > 0
                             ? !platform::AnsiSameText(first, project->EepromDefinition)
                             : !project->EepromDefinition.empty();
    if (full || differs) {
      if (!first.empty()) {
        project->EepromDefinition = first;
        project->SetUseEeprom(true);
        image.ProjectEepromFile = first;
        // The device's EEPROM section gave the grid its size.
        if (image.Size() > 0) editor.LoadIntelHexFile(QPath(first));
      } else {
        project->EepromDefinition.clear();
        project->SetUseEeprom(false);
        image.ProjectEepromFile.clear();
      }
    }
  }
  image.Interactive = true;
}

// Carries the editor's choice back to the project, the reverse of SyncEepromEditor. The old
// entries are all removed first, so the list ends up with the chosen file alone, or empty if no
// file is set.
void TfrmMain::EepromFileChosen() {
  TIdeProject* project = GetActiveProject();
  if (!project || !FEepromEditor) return;
  const std::string file = FEepromEditor->Image().ProjectEepromFile;
  while (project->EepromFiles.Count() > 0) project->EepromFiles.Delete(0);
  // Recorded here too, so that a later partial sync compares equal with the new entry and does not
  // load the file again.
  project->EepromDefinition = file;
  if (!file.empty()) {
    project->AddFileEntry(project->EepromFiles, file, 0, 0, -1, false);
    project->SetUseEeprom(true);
  } else {
    project->SetUseEeprom(false);
  }
  project->SetModified(true);
  if (FProjectManager) FProjectManager->RefreshProjectNode(project, "");
}

// Applies only to a project that uses EEPROM but lists no EEPROM files; listed files are loaded by
// SyncEepromEditor instead. A saved file that no longer exists is skipped without a message.
void TfrmMain::LoadSavedProjectEeprom() {
  TIdeProject* project = GetActiveProject();
  if (!project || !FEepromEditor || !project->UseEeprom || project->EepromFiles.Count() > 0) return;
  if (platform::FileNameExists(QPath(project->EepromFile))) FEepromEditor->LoadEedFileDispatcher(QPath(project->EepromFile));
}

}  // namespace qb::ide
