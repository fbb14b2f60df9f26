// The "Project Settings" panel: the device list and the clock of the active
// project. Picking a device sets it in the project and loads its
// definition; the clock edit sets the project's clock in Hz. The main
// window docks the panel and fills its events.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace qb::ide {

class IDialogs;
class TIdeProject;

class TProjectSettingsPanel : public QWidget {
  Q_OBJECT
 public:
  TProjectSettingsPanel(IDialogs& dialogs, QWidget* parent = nullptr);

  // The separator and every device of the IDE folder and its packages.
  void FillDeviceList(const std::string& ideFolder);
  // The recent devices (most recent first) above the separator.
  void MRUDevicesChange(const std::vector<std::string>& recent);
  // The project the panel edits (none: nothing is set); shows its device
  // and clock.
  void SetProject(TIdeProject* project);
  // Device and clock of the project again (its change event).
  void ShowProject();
  std::vector<std::string> DeviceItems() const;
  QString DeviceText() const;
  QString ClockText() const;
  // The Edit Project dialog's OK: device and clock back into the panel,
  // which sets them in the project.
  void TakeDeviceAndClock(const QString& device, const QString& clock);

  void cbDeviceNameChange();
  // False when the text is no device (the error was shown).
  bool cbDeviceNameExit();
  void advEdOscillatorChange();

  // After the project's device changed: the main window reloads the
  // device's libraries and spell words and follows with the EEPROM editor.
  std::function<void(TIdeProject&)> OnDeviceChanged;
  std::function<void(bool forced)> SyncEepromEditor;

  QComboBox* cbDeviceName = nullptr;
  QLineEdit* advEdOscillator = nullptr;
  QCheckBox* X2CheckBox = nullptr;
  QGroupBox* HTMLrgBuildType = nullptr;
  QGroupBox* HTMLrgDebugger = nullptr;
  QGroupBox* HTMLRadioGroup3 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The device box's drop-down list is open.
  bool OwnListOpen() const;
  IDialogs& FDialogs;
  TIdeProject* FProject = nullptr;
  bool FDeviceChanging = false;
  bool FShowing = false;
  bool FClockChanging = false;  // the project's change event comes back from the clock edit
};

}  // namespace qb::ide
