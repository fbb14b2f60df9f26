// The controller of a designer project's options: it makes the options
// model, the option pages, the Project Settings form and the board wizard,
// turns the controls' events into commands, handles the routed commands of
// the options, writes the pages into the board on OK and makes a new board
// definition at the wizard's Finish. Snapshots keep the control values of
// each form as it was last shown, for Cancel.
#pragma once

#include <QPointer>
#include <QString>
#include <map>
#include <memory>
#include <string>

#include "designer/core/options_model.h"
#include "designer/forms/options_forms.h"
#include "designer/forms/options_tabs.h"

class QWidget;

namespace qb::ide {
class IDialogs;
class TLauncher;
}  // namespace qb::ide

namespace qb::designer {

// The values of a form's controls, by control name. Controls that no
// longer exist when the snapshot is restored (connection edits rebuilt
// since) are left out.
class TProjectPNRAMemento {
 public:
  explicit TProjectPNRAMemento(QWidget* form) : FForm(form) {}
  void Capture(QWidget* component);
  void Restore(QWidget* form);
  // The text of the combo named "BoardCB" met last while capturing.
  std::string BoardName;
  size_t Count() const { return FValues.size(); }

 private:
  QWidget* FForm;
  std::vector<std::pair<QString, QString>> FValues;
};

class TPNRAOptionsController : public TController {
 public:
  // Throws EDesignerError naming the controller definition file that is
  // missing or malformed.
  TPNRAOptionsController(ide::IDialogs& dialogs, ide::TLauncher* launcher);
  ~TPNRAOptionsController() override;

  TPNRAOptionsModel& Model() { return *FModel; }
  TfrmPNRAOptionsTabs* Tabs() const { return FTabs; }
  TfrmPNRAOptions* Options() const { return FOptions; }
  TfrmPatternWizard* Wizard() const { return FWizard; }

  void TakeSnapshot(std::unique_ptr<TProjectPNRAMemento>& snapshot, QWidget* form);
  // Snapshots of the three forms now (the Edit Project window opened).
  void TakeSnapshots();
  void RestoreSnapshots();
  bool CheckBoardChange(const std::string& newName);
  bool ConfirmPatternOverwrite(const std::string& fileName);
  static bool IsSystemPattern(const std::string& fileName);
  std::unique_ptr<TBoard> NewBoardFromPages();
  void ApplyPagesToBoard(TBoard* board, bool newBoard);
  void LocateResourceFile();

  bool BoardSwitchToFT8xx = false;
  bool FromExistingPattern = false;

 protected:
  void HandleText(const std::string& name, const std::string& text) override;
  void HandleObject(const std::string& name, TObject* object) override;
  void HandlePointer(const std::string& name, void* pointer) override;

 private:
  void BindHandlers();
  void Changed();
  void OkSequence();
  void WizardNextSequence(TObject* button);
  void ApplyConnections(TBoard* board, QWidget* container, bool append, bool display);
  void ApplyFT8xxParameters(TBoard* board);

  ide::IDialogs& FDialogs;
  ide::TLauncher* FLauncher;
  std::unique_ptr<TProjectPNRAMemento> FOptionsSnapshot, FTabsSnapshot, FWizardSnapshot;
  std::unique_ptr<TPNRAOptionsModel> FModel;
  QPointer<TfrmPNRAOptionsTabs> FTabs;
  QPointer<TfrmPNRAOptions> FOptions;
  QPointer<TfrmPatternWizard> FWizard;
  // The board the wizard made, until OK hands it to the project.
  std::unique_ptr<TBoard> FNewBoard;
  // The display controller type of the project's board when the forms
  // were shown: the old board's type when its name has no board file.
  int FShownControllerType = 0;
};

}  // namespace qb::designer
