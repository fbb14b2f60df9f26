// Starts the suite's other programs from the Tools menu: the programmer with
// the project's HEX file (after handing it the fuse settings through "MCU
// Settings.INI"), the serial bootloader, and the programs that lie outside
// this system when their files are there. Every start has an argument list.
// The programmer is watched without blocking the IDE: the project counts as
// programmed only when it exits with 0, and its last message tells why it
// did not. The others are detached. Also the target power options window.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QProcess;
class QTemporaryFile;
class QSlider;

namespace qb::ide {

class IDialogs;
class TConfigBits;
class TIdeProject;
class TBuildRoad;

class TProgramStarter {
 public:
  explicit TProgramStarter(IDialogs& dialogs);
  ~TProgramStarter();

  // Starts a program detached with its arguments; false when it could not
  // start (the error dialog names the path).
  bool Start(const std::string& program, const std::vector<std::string>& arguments);

  // The programmer with the project's HEX file. `configBits` holds the Edit
  // Project form's fuse state and the programmer's path; `deviceBoxText` is
  // the main toolbar's device. True when the programmer was started (never
  // while it still runs); `done` gets whether it then exited with 0, once it
  // has ended, from the event loop.
  bool ProgramDevice(TIdeProject& project, TConfigBits& configBits, bool closeWhenFinished,
                     const std::string& deviceBoxText, std::function<void(bool programmed)> done = {});
  // The programmer started by ProgramDevice is still running.
  bool Programming() const;
  // Why the last programming failed ("" when it did not, or while it runs):
  // the programmer's last message, else its exit status.
  const std::string& ProgrammingFailure() const { return FFailure; }
  void ClearProgrammingFailure() { FFailure.clear(); }
  // The project file the programmer was last started for.
  const std::string& ProgrammedProject() const { return FProject; }
  // Waits for the running programmer to end (tests; the IDE never waits).
  bool WaitForProgrammer(int milliseconds);
  // The serial bootloader in "Tools/quorBootloader/" of the IDE folder, with
  // the device and the HEX file of the project when there is one.
  bool StartBootloader(const TIdeProject* project);

  // The programs outside this system: their items show only when the file
  // exists.
  static std::string HidTerminalPath();
  static std::string UdpTerminalPath();
  static std::string UsbHidBootloaderFolder();
  static std::string UsbHidBootloaderPath();
  static std::string BootloaderPath();
  bool StartHidTerminal();
  bool StartUdpTerminal();
  bool StartUsbHidBootloader();

  // The HEX file last handed to the programmer and its date then.
  std::string LastProgrammedFile;
  int64_t LastProgrammedAge = 0;
  // Set when the programmer programmed the project (it exited with 0).
  bool Programmed = false;

 private:
  IDialogs& FDialogs;
  std::unique_ptr<QProcess> FProgrammer;
  std::unique_ptr<QTemporaryFile> FMessages;
  std::string FFailure;
  std::string FProject;
};

// What the programmer is started with for a project: writes the fuse boxes
// into "MCU Settings.INI" and returns the job's arguments, with the fuse
// bytes of the project's ".cfg" (else the factory defaults its description
// gives) as the job's FUSE value.
std::vector<std::string> PrepareProgrammerJob(const TIdeProject& project, TConfigBits& configBits,
                                              bool closeWhenFinished);

// "Build + Program": builds as "Build" does and starts the programmer only
// when the build returned 0; the road is marked programmed when the
// programmer exits with 0. The build's result.
int BuildAndProgram(TBuildRoad& road, TProgramStarter& starter, TIdeProject& project, TConfigBits& configBits,
                    bool closeWhenFinished, const std::string& deviceBoxText);

// "Target circuit power options": whether the programmer powers the target
// and at which voltage. Closing it any way but OK restores what it showed.
class TfrmPowerOptions : public QDialog {
 public:
  explicit TfrmPowerOptions(QWidget* parent = nullptr);
  // The current project is marked modified on every change.
  std::function<void()> OnModified;
  QCheckBox* powerFromMPChB() const { return FPower; }
  QSlider* JvxSlider1() const { return FSlider; }
  QDoubleSpinBox* NxNumberEdit1() const { return FVolts; }
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QCheckBox* FPower;
  QCheckBox* FShowEveryTime;
  QSlider* FSlider;
  QDoubleSpinBox* FVolts;
  bool FShownChecked = false;
  int FShownValue = 3000;
  bool FSyncing = false;
};

}  // namespace qb::ide
