// The behaviour of the programmer's main window without the window: the
// device list and the current device form, the target clock, the four
// device operations with their reports, the CODE and DATA files with their
// histories, the buffer menu and the window's registry values. The window
// mirrors what it holds and passes the user's actions on.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/user_folders.h"
#include "programmer/core/forms/at_form.h"
#include "programmer/core/buffers/hex_file.h"
#include "programmer/core/forms/mcu_settings.h"

namespace qb::programmer {

// The file dialogs the main window asks; an empty name means cancelled.
class IMainDialogs {
 public:
  virtual ~IMainDialogs() = default;
  virtual std::string OpenHexFile(const std::string& title, const std::string& folder) = 0;
  virtual std::string SaveHexFile(const std::string& title, const std::string& folder) = 0;
};

// The options of the settings dialog that the main window copies.
struct TMainOptions {
  bool PreserveDATA = false;
  bool ClearBuffersBeforeLoad = true;
  bool AutoHexReload = true;
  bool WriteCODE = true, WriteDATA = true, WriteLOCK = true, WriteFUSE = true;
  bool VerifyCODE = true, VerifyDATA = true, VerifyLOCK = true, VerifyFUSE = true;
};

inline constexpr const char* kProgramVersion = "2.20";
inline constexpr int kHistorySize = 10;
inline constexpr const char* kPressEscText =
    "<B><FONT color=\"#FF0000\">Press &lt;ESC&gt; to Abort Operation...</FONT></B>";

// The clock list: its texts and the clocks in MHz.
struct TClockEntry {
  const char* Text;
  double MHz;
};
extern const std::array<TClockEntry, 16> kClockEntries;

// An operation time as minutes, seconds and milliseconds: "00:03.050".
std::string TimeBenchText(double seconds);

// The 95 devices of the device list, in list order.
const std::vector<std::string>& ProgrammerDeviceList();

// The "MCU Settings.INI" an installation brings: the section
// "Form_<Device>" with "FormVersion=0" (what a form writes first) for every
// device of the device list that has a device form, in the list's order.
std::string InstallationMcuSettingsText();

class TMainModel {
 public:
  enum class TOperation { Read, Verify, Write, Erase };

  // `settingsFolder` holds "MCU Settings.INI"; `registryFile` is the
  // suite-wide registry file.
  TMainModel(ProgrammerLink& link, LinkClock& clock, IMainDialogs& dialogs, const std::string& settingsFolder,
             const std::string& registryFile);
  ~TMainModel();

  TProgrammerState& State() { return *state_; }
  TMcuSettings& Settings() { return settings_; }
  ProgrammerLink& Link() { return link_; }
  // The suite registry file and the programmer's settings folder.
  const std::string& RegistryFileName() const { return registry_.FileName(); }
  const std::string& SettingsFolder() const { return settingsFolder_; }
  TATForm* CurrentDeviceForm() { return current_.get(); }
  TMainOptions Options;

  // Writes the program's path and settings folder into the suite registry,
  // so the IDE finds the programmer, and brings the installation's
  // "MCU Settings.INI" into the settings folder when there is none yet.
  void RegisterProgram(const std::string& programPath);
  // Creation: the registry values, before the device list exists.
  void FormCreate();
  // The first activation: the device list, the registry values again, the
  // caption, the histories, and the restored device selected.
  void FirstActivation();
  bool FirstActivationDone() const { return firstActivation_; }

  // --- Device and clock lists ------------------------------------------------
  const std::vector<std::string>& DeviceItems() const { return deviceItems_; }
  int DeviceIndex() const { return deviceIndex_; }
  int StoredDeviceIndex() const { return storedIndex_; }
  // The user picks device list entry `index`.
  void SelectDevice(int index);
  void ComboBox_MPUSelect();
  int ClockIndex() const { return clockIndex_; }
  void ComboBox_MPUclkSelect(int index);
  // A theme change: the current device's form is closed, freed and made
  // anew, the buffers keep their content. Nothing happens without a
  // device, or for the devices whose forms are not made anew.
  void ReactivateDeviceForm();

  // --- Operations ----------------------------------------------------------
  void SpeedButton_RDClick() { RunOperation(TOperation::Read); }
  void SpeedButton_VERIFYClick() { RunOperation(TOperation::Verify); }
  void SpeedButton_WRClick() { RunOperation(TOperation::Write); }
  void SpeedButton_ERASEClick() { RunOperation(TOperation::Erase); }
  void RunOperation(TOperation operation);
  // Why a Write with the current options would be refused before the chip
  // is touched (empty: it would not): a buffer holds data beyond the
  // device's memory (the load's size warning), or the buffers to write hold
  // no data at all.
  std::string WriteRefusal() const;
  bool OperationRunning() const { return running_; }
  bool OperationDone() const { return done_; }
  bool TimeBench = false;
  std::string ElapsedText() const;
  // What the last operation came to: it raised an exception (ended by
  // RecoverFromError), the write returned true, the verify was aborted.
  struct TOperationResult {
    bool Raised = false;
    bool Written = false;
    bool Aborted = false;
  };
  TOperationResult LastResult;

  // --- HEX files ---------------------------------------------------------------
  const std::string& CODEFile() const { return codeFile_; }
  const std::string& DATAFile() const { return dataFile_; }
  const std::array<std::string, kHistorySize>& CodeHistory() const { return codeHistory_; }
  const std::array<std::string, kHistorySize>& DataHistory() const { return dataHistory_; }
  void LoadCodeClick();
  void LoadDataClick();
  void SaveCodeClick();
  void SaveDataClick();
  void ReloadClick();
  void LoadHexFiles(const std::string& codeName, const std::string& dataName);
  // The job's load: the file into CODE or DATA, as LoadHexFiles, but a
  // missing file is reported like a bad one. True only when the file was
  // loaded without any message (no error, no size warning). `quiet` drops
  // the messages (the window's last file reloaded for a job that named
  // none).
  bool LoadJobHexFile(const std::string& name, bool code, bool quiet = false);
  // The DATA file name becomes empty (the job's start).
  void ClearDataFile();
  // History entry n (1 to 10) of the CODE or DATA menu.
  void CodeHistoryClick(int n);
  void DataHistoryClick(int n);
  void ClearCodeHistory();
  void ClearDataHistory();
  // "&1 - file" ... "1&0 - file"; empty for a hidden entry.
  std::string HistoryMenuText(bool code, int n) const;
  bool CodeReloadEnabled() const { return codeReloadEnabled_; }
  bool DataReloadEnabled() const { return dataReloadEnabled_; }

  // --- Buffer menu ----------------------------------------------------------------
  void BufferEraseAll();
  void BufferEraseCODE();
  void BufferEraseDATA();
  void BufferRandomizeAll();
  void BufferRandomizeCODE();
  void BufferRandomizeDATA();

  // --- What the window shows -----------------------------------------------------
  const std::string& Caption() const { return caption_; }
  const std::string& CodeFilePanel() const { return codePanel_; }
  const std::string& DataFilePanel() const { return dataPanel_; }
  bool ControlsEnabled() const { return controlsEnabled_; }
  // Told after every change of what the window shows; OnFormClosing
  // before the current device form goes, OnFormChanged when it was
  // replaced; OnQuit when a close confirmed
  // during an operation may now go ahead.
  std::function<void()> OnChanged;
  std::function<void()> OnFormClosing;
  std::function<void()> OnFormChanged;
  std::function<void()> OnQuit;

  // --- Closing ------------------------------------------------------------------------
  // False when the close must wait (the programmer is open: the user is
  // asked, and Yes aborts the operation and closes at its end).
  bool CloseQuery();
  void FormClose();
  // A click on the main status bar's last panel asks the operation to stop.
  void AbortClick() { link_.AbortFlag = true; }

  // Reads "MCU Settings.INI" from disk again; the next connection restores
  // the current form's stored settings from it first.
  void ReloadFormStorage();

  // --- Registry ------------------------------------------------------------------------
  void LoadRegistrySettings();
  void SaveRegistrySettings();
  std::array<int, 6> WindowPositions{};  // main left, top; CODE left, top; BOOT left, top

 private:
  void UpdateCaption();
  void BuildHistoryMenus();
  void RefreshFileInfo() { UpdateCaption(); }
  void Notify() {
    if (OnChanged) OnChanged();
  }
  THexIo HexIo();
  bool LoadInto(const std::string& name, bool code);
  static void PushHistory(std::array<std::string, kHistorySize>& history, const std::string& name);
  std::string RegistryKey() const;

  ProgrammerLink& link_;
  LinkClock& clock_;
  IMainDialogs& dialogs_;
  TMcuSettings settings_;
  platform::TSuiteRegistry registry_;
  std::string settingsFolder_;
  std::unique_ptr<TProgrammerState> state_;
  std::unique_ptr<TATForm> current_;
  std::vector<std::string> deviceItems_;
  int deviceIndex_ = -1, storedIndex_ = -1, clockIndex_ = -1;
  std::string codeFile_, dataFile_, lastFolder_;
  std::array<std::string, kHistorySize> codeHistory_, dataHistory_;
  bool codeReloadEnabled_ = false, dataReloadEnabled_ = false;
  bool firstActivation_ = false, running_ = false, done_ = false, controlsEnabled_ = true;
  double elapsed_ = 0;
  std::string caption_, codePanel_, dataPanel_;
};

}  // namespace qb::programmer
