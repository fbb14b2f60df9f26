// The Edit Project dialog: device, clock, heap, boot use and the fuse bits
// of the active project. The fuse controls show the project's fuse view
// model (TConfigBits) and write into it; the ".cfg" is written on OK when a
// setting changed and with every project save. One instance lives for the
// run of the IDE; the main window hands it its device list, device and
// clock before it is shown and takes device and clock back after OK.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ide/projects/config_bits.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace qb::ide {

class IDialogs;
class TIdeProject;

class TfrmConfigs : public QDialog {
  Q_OBJECT
 public:
  // Who runs the device change: the user's pick, the OK button (stored
  // values of another device are taken), the dialog itself on show after a
  // Cancel, or nobody (a save).
  enum class TSender { User, ButtonOK, Dialog, None };

  TfrmConfigs(IDialogs& dialogs, QWidget* parent = nullptr);
  ~TfrmConfigs() override;

  // The project the dialog edits (none: no project open).
  void SetProject(TIdeProject* project);
  // The IDE folder (ends with "/") whose "Defs/" holds the device
  // descriptions; by default the running program's folder.
  void SetIdeFolder(const std::string& folder) { FDefsFolder = folder + "Defs/"; }
  // The main window's device list, selected device and clock text, copied
  // into the dialog before it is shown.
  void TakeEditProjectSettings(const std::vector<std::string>& devices, const std::string& device,
                               const QString& clockText);
  // Brings the dialog in step with a project: its ".cfg" (or the project
  // file name) and the definition file of its device.
  void RefreshConfig(const std::string& cfgName, const std::string& definitionFile);
  // The ".cfg" of a project save: a file naming another device than the
  // project's is left as it is.
  bool SaveProjectConfig(TIdeProject& project);
  void cbDeviceNameChange(TSender sender);

  // --- what other parts read -----------------------------------------------
  TConfigBits& FuseViewModel() { return FConfig; }
  // The boot-size list's text (the part before "words;" names the size).
  std::string BootSizeText() const;
  // Item index of the shown boot-usage group (-1 when none is shown).
  int BootRadioIndex() const;
  bool HeapChecked() const;
  int HeapSize() const;
  QString DeviceText() const;
  QString ClockText() const;
  bool Changed() const { return FChanged; }
  bool IsProgrammerDevice(std::string_view name) const { return FConfig.IsProgrammerDevice(name); }

  // After OK with a change: the main window takes device and clock.
  std::function<void(const QString& device, const QString& clock)> OnTakeDeviceAndClock;
  // A project's device became the dialog's: the main window selects it in
  // its own device list too.
  std::function<void(const QString& device)> OnSelectMainDevice;
  // The main window's Edit Project without showing the dialog: its device
  // list, device and clock into the dialog (TakeEditProjectSettings).
  std::function<void()> OnEditProjectInStep;
  // "General Output Settings ...": the main window's output options.
  std::function<void()> OnShowOutputOptions;

  // --- the designer page ("PNRA settings", designer projects only) ---------
  // Whether the project edited is a designer project (it has a designer
  // file).
  bool IsDesignerProject() const;
  // Puts the designer's options form on the designer page.
  void SetDesignerPage(QWidget* form);
  // Shown for a designer project: the designer is asked for its forms.
  std::function<void()> OnDesignerShow;
  // OK for a designer project, before the dialog's own OK work: false when
  // the designer refused the board change (the device is then not taken).
  std::function<bool()> OnDesignerOk;
  // Closed without OK for a designer project: false refuses the close once
  // (the designer's board wizard was running and is cancelled instead).
  std::function<bool()> OnDesignerCancel;
  // The board wizard's layout: an 815 x 515 window captioned "New pattern
  // wizard"; off gives the dialog its own caption and size back.
  void SetWizardLayout(bool on);
  // A board's default device and clock (text in MHz) into the controls,
  // without change events.
  void SelectDeviceAndClock(const QString& device, const QString& clockMHz);
  // The designer's change mark ("PNRA options has changed" sets it, a
  // cancelled wizard clears it).
  void SetDesignerChanged(bool on) { FChanged = on; }
  // Activates the designer page and shows the dialog when it is hidden.
  void ShowDesignerPage();
  // Called first when the dialog is destroyed, while its pages still
  // exist (the designer takes its forms away).
  std::function<void()> OnDestroy;

  // The controls, by their names in the form.
  QTabWidget* projectSettigs_Pager = nullptr;
  QWidget* pgGeneral = nullptr;
  QWidget* pgPNRA = nullptr;
  QComboBox* cbDeviceName = nullptr;
  QLineEdit* advEdOscillator = nullptr;
  QCheckBox* UseHeapCheckBox = nullptr;
  QSpinBox* HeapSizeEdit = nullptr;
  QGroupBox* RadioGroupBootLoader = nullptr;
  QGroupBox* XMEGARadioGroupBootLoader = nullptr;
  QPlainTextEdit* MemoConfigWord = nullptr;
  std::array<QCheckBox*, TConfigBits::kCheckBoxCount> CheckBoxes{};
  std::array<QComboBox*, flCount> Lists{};
  std::array<QLabel*, flCount> ListLabels{};
  QPushButton* Button_OK = nullptr;
  QPushButton* Button_Cancel = nullptr;
  QPushButton* Button_Default = nullptr;
  QPushButton* BtnSettingsOutput = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void Button_OKClick();
  void Button_CancelClick();
  void Button_DefaultClick();
  void LoadDeviceDefinition(const std::string& device);
  // The model's state into the widgets (no change events meanwhile).
  void ShowModel();
  void ShowMessages();
  void SetChanged() { FChanged = true; }
  std::string DefinitionFile(const std::string& device) const;

  IDialogs& FDialogs;
  TConfigBits FConfig;
  TIdeProject* FProject = nullptr;
  std::string FCurrentDevice;   // the device whose definition is loaded
  std::string FLastCfgName;
  int64_t FLastCfgTime = 0;
  std::string FDefsFolder;
  bool FRevertOnShow = false;
  bool FChanged = false;
  bool FUpdating = false;
  int FLastDeviceIndex = -1;
  std::string FMainDevice;
  QString FOwnCaption;
  QSize FOwnSize;
  bool FWizardLayout = false;
};

// The key rules of every clock edit: Enter runs onEnter, ',' becomes '.',
// and a second decimal separator is refused.
void InstallClockKeyFilter(QLineEdit* edit, std::function<void()> onEnter);

// The folder of the dialog's colour and fuse schemes in the per-user
// folder; made when missing.
std::string SchemesFolder();

}  // namespace qb::ide
