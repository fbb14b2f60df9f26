/*
 * Launches the helper programs of the IDE and builds the target power dialog. ProgramDevice checks
 * the device and the programmer, lets PrepareProgrammerJob write the settings and build the
 * arguments, then starts a QProcess whose finished handler records the outcome. The other tools go
 * through Start, which keeps no process object, so nothing about them is known after the launch.
 * BuildAndProgram chains a build to ProgramDevice and lets the road learn of success through the
 * callback. In the dialog, slider and number box mirror each other under one guard flag.
 */
#include "ide/shell/build/program_starter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QDir>
#include <QProcess>
#include <QTemporaryFile>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "ide/projects/config_bits.h"
#include "ide/projects/project.h"
#include "ide/shell/build/build_core.h"
#include "ide/shell/build/build_road.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "platform/paths.h"
#include "platform/qt/qt_process.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb::ide {

namespace {

using platform::AnsiToQString;

std::string ToolsFolder() { return platform::IncludeTrailingPathDelimiter(platform::IdeFolder()) + "Tools/"; }

}  // namespace

TProgramStarter::TProgramStarter(IDialogs& dialogs) : FDialogs(dialogs) {}

TProgramStarter::~TProgramStarter() {
  // A programmer still running goes on alone (its messages go to a file, so
  // nothing it writes can fail once the IDE is gone): the IDE only stops
  // watching it. Its process object is kept, not destroyed, since that would
  // end the programmer in the middle of a write.
  if (FProgrammer) {
    // The finished handler captures this object, so it has to be cut off before the members go;
    // otherwise a programmer ending later would write into a destroyed starter.
    QObject::disconnect(FProgrammer.get(), nullptr, nullptr, nullptr);
    if (FProgrammer->state() != QProcess::NotRunning) {
      static std::vector<std::unique_ptr<QProcess>> running;
      running.push_back(std::move(FProgrammer));
    }
  }
}

// The process object stays in FProgrammer after its end, so a non-null pointer alone does not mean
// a running programmer. A process that is still starting counts as running.
bool TProgramStarter::Programming() const { return FProgrammer && FProgrammer->state() != QProcess::NotRunning; }

// Alternates short rounds of event handling with short waits on the process, so the IDE's other
// events and the finished handler, with its `done` callback, can run inside this call. True at
// once when nothing runs; false when the time is up, and the programmer is then left running.
bool TProgramStarter::WaitForProgrammer(int milliseconds) {
  if (!Programming()) return true;
  QElapsedTimer timer;
  timer.start();
  while (Programming() && timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    FProgrammer->waitForFinished(20);
  }
  // One more round, so that events posted by the end of the process are handled before the caller
  // looks at the results.
  QCoreApplication::processEvents();
  return !Programming();
}

bool TProgramStarter::Start(const std::string& program, const std::vector<std::string>& arguments) {
  // The program and its arguments (file names and plain flags) reach the
  // child as the file system's bytes. Started with the IDE's own (normal)
  // priority; the IDE does not wait.
  if (platform::StartDetachedChild({program, arguments, {}})) return true;
  FDialogs.ShowError("Program not started", "The program \"" + QPath(program) + "\" could not be started.",
                     "Check that the file exists and can be run.");
  return false;
}

// Starts nothing itself. The settings are written first, then the fuse text is chosen from one of
// two sources, and both go into the argument list.
std::vector<std::string> PrepareProgrammerJob(const TIdeProject& project, TConfigBits& configBits,
                                              bool closeWhenFinished) {
  // The fuse file lies beside the HEX file under the same name: "out/Blink.hex" gives
  // "out/Blink.cfg".
  const std::string cfg = platform::ChangeFileExt(project.HexFile, ".cfg");
  configBits.WriteProgrammerSettings(cfg, configBits.ProgrammerSettingsFile);
  // The fuse bytes the project shows: the Edit Project model when it holds
  // the project's device (the main window keeps it in step), else the
  // device's description read for the purpose.
  std::string fuses;
  if (configBits.DefinitionLoaded && platform::AnsiSameText(configBits.CurrentDevice, project.DeviceName)) {
    fuses = configBits.ProgrammerFuseValue(cfg);
  } else {
    const std::string description =
        platform::ResolveFileName(platform::IncludeTrailingPathDelimiter(platform::IdeFolder()) + "Defs/" +
                                  project.DeviceName + ".qlk");
    // A separate model, so that loading another device does not overwrite the state that
    // `configBits` holds for the Edit Project form. If the description is not found or does not
    // load, `fuses` stays empty and the job is still built with it.
    TConfigBits own;
    if (!description.empty() && own.LoadDeviceDefinition(description)) {
      own.LoadConfigOrScheme(cfg);
      fuses = own.ProgrammerFuseValue(cfg);
    }
  }
  return ProgrammerArguments(project, closeWhenFinished, fuses);
}

// The refusals come in order: unsupported device, programmer not found, programmer still running.
// The first two show a dialog, the third returns silently. `done` is called only for a programmer
// that did start, so a caller that gets false must not wait for it.
bool TProgramStarter::ProgramDevice(TIdeProject& project, TConfigBits& configBits, bool closeWhenFinished,
                                    const std::string& deviceBoxText, std::function<void(bool)> done) {
  if (!configBits.IsProgrammerDevice(project.DeviceName)) {
    const QString d = AnsiToQString(deviceBoxText);
    FDialogs.ShowInfo(d + " is not supported in Branwick", "MCU " + d + " is not supported in Branwick programmer",
                      "It is not possible to program this MCU with current version of Branwick programmer.");
    return false;
  }
  const std::string& program = configBits.ProgrammerExePath;
  if (program.empty() || !platform::FileExists(program)) {
    FDialogs.ShowError("Registry entry not found", "Registry entry for Branwick programmer was not found",
                       "Check if Branwick programmer is installed properly.");
    return false;
  }
  // One programmer at a time: the one running has the chip.
  if (Programming()) return false;
  // Has to stay below the checks: it writes the settings file, which must not change for a refused
  // job or while another programmer is running.
  const std::vector<std::string> args = PrepareProgrammerJob(project, configBits, closeWhenFinished);
  // Both are set before the launch. If the program then fails to start, the failure text stays
  // empty, since the dialog has told the user, and ProgrammedProject already names this project.
  FFailure.clear();
  FProject = project.FileName;
  FProgrammer = std::make_unique<QProcess>();
  // The programmer gets the file system's bytes of every name.
  platform::SetChildCommand(*FProgrammer, {program, args, {}});
  // With the null device at both ends, a read gets end of file at once, and output nobody collects
  // cannot fill a pipe and stall the programmer.
  FProgrammer->setStandardInputFile(QProcess::nullDevice());
  FProgrammer->setStandardOutputFile(QProcess::nullDevice());
  // Its messages are read once it has ended.
  FMessages = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/quorIDE-Branwick-XXXXXX.txt");
  // A QTemporaryFile has its name only after open(), so the redirection must follow it. The IDE
  // writes nothing through its own handle, which therefore still stands at the start when the
  // handler reads the messages.
  if (FMessages->open()) FProgrammer->setStandardErrorFile(FMessages->fileName());
  FProgrammer->start();
  // Blocks for up to ten seconds, but only for the launch, not for the programming itself.
  if (!FProgrammer->waitForStarted(10000)) {
    FProgrammer.reset();
    FDialogs.ShowError("Program not started", "The program \"" + QPath(program) + "\" could not be started.",
                       "Check that the file exists and can be run.");
    return false;
  }
  const std::string hex = project.HexFile;
  // Taken now and not in the handler, because a build made during programming may replace the HEX
  // file, and the recorded date must belong to the earlier one. -1 stands for no HEX file and
  // makes the handler skip the record; 0 stands for a date that could not be read.
  const int64_t age = platform::FileExists(hex) ? platform::FileModificationTime(hex).value_or(0) : -1;
  QProcess* process = FProgrammer.get();
  // `hex`, `age` and `done` are captured by value because this call has long returned when the
  // handler runs. With the process as context object, the connection ends together with it.
  QObject::connect(process, &QProcess::finished, process, [this, process, hex, age, done](int code, QProcess::ExitStatus how) {
    // The exit code means something only after a normal exit, so a crash must fail here whatever
    // the code is.
    const bool ok = how == QProcess::NormalExit && code == 0;
    if (ok) {
      Programmed = true;
      if (age >= 0) {
        LastProgrammedFile = hex;
        LastProgrammedAge = age;
      }
    } else {
      // The programmer's messages come on standard error, each beginning
      // with a "Branwick: " line and going on over the lines after it (an
      // unattended job's: the caption of its box, then its text): the last
      // message, whole, says why.
      const QStringList lines = QString::fromLocal8Bit(FMessages ? FMessages->readAll() : process->readAllStandardError())
                                    .split('\n', Qt::SkipEmptyParts);
      QString reason;
      // Each prefixed line replaces `reason`, so the last message wins; mid(10) cuts the ten
      // characters of the prefix. The lines "Branwick: Reading", "Branwick: Error", "  No device"
      // leave "Error" and "No device" on two lines. Text ahead of the first prefix is ignored.
      for (const QString& line : lines) {
        if (line.startsWith("Branwick: ")) reason = line.mid(10).trimmed();
        else if (!reason.isEmpty() && !line.trimmed().isEmpty()) reason += '\n' + line.trimmed();
      }
      FFailure = reason.isEmpty() ? (how == QProcess::NormalExit ? "Branwick ended with exit status " + std::to_string(code)
                                                                 : std::string("Branwick ended abnormally"))
                                  : reason.toStdString();
    }
    // Called last, so the callback already finds Programmed, the last programmed file and the
    // failure text up to date.
    if (done) done(ok);
  });
  return true;
}

std::string TProgramStarter::BootloaderPath() { return ToolsFolder() + "quorBootloader/quorBootloader"; }
std::string TProgramStarter::HidTerminalPath() { return ToolsFolder() + "Hid Terminal/HidTerminal"; }
std::string TProgramStarter::UdpTerminalPath() { return ToolsFolder() + "UDP Terminal/UdpTerminal"; }
std::string TProgramStarter::UsbHidBootloaderFolder() { return ToolsFolder() + "USB HID BootLoader/"; }
std::string TProgramStarter::UsbHidBootloaderPath() { return UsbHidBootloaderFolder() + "UsbHidBootloader"; }

bool TProgramStarter::StartBootloader(const TIdeProject* project) {
  return Start(BootloaderPath(), BootloaderArguments(project));
}

bool TProgramStarter::StartHidTerminal() { return Start(HidTerminalPath(), {}); }
bool TProgramStarter::StartUdpTerminal() { return Start(UdpTerminalPath(), {}); }

// Looks for the file first, so that a missing tool brings a notice naming its folder and not the
// general start error.
bool TProgramStarter::StartUsbHidBootloader() {
  if (!platform::FileExists(UsbHidBootloaderPath())) {
    FDialogs.ShowInfo("Bootloader not found", "Bootloader not found on \"" + QPath(UsbHidBootloaderFolder()) + "\" location",
                      QString());
    return false;
  }
  return Start(UsbHidBootloaderPath(), {});
}

int BuildAndProgram(TBuildRoad& road, TProgramStarter& starter, TIdeProject& project, TConfigBits& configBits,
                    bool closeWhenFinished, const std::string& deviceBoxText) {
  const int result = road.Build(false, false, true, false);
  // ProgramDevice's own result is dropped: the returned number speaks for the build alone, even if
  // the programmer was refused. The callback holds `road` by reference, so the road must live
  // until the programmer ends, while the file name is a copy because the project may change
  // meanwhile.
  if (result == 0)
    starter.ProgramDevice(project, configBits, closeWhenFinished, deviceBoxText,
                          [&road, file = project.FileName](bool programmed) {
                            // Only for the project that was built: another may be open by now.
                            if (programmed && road.Project() && road.Project()->FileName == file)
                              road.SetProgrammed(true);
                          });
  return result;
}

// ---------------------------------------------------------------------------

TfrmPowerOptions::TfrmPowerOptions(QWidget* parent) : QDialog(parent) {
  setObjectName("frmPowerOptions");
  setWindowTitle("Target circuit power options");
  auto* layout = new QVBoxLayout(this);
  FPower = new QCheckBox("Power target circuit from quorProg", this);
  FPower->setObjectName("powerFromMPChB");
  layout->addWidget(FPower);
  FShowEveryTime = new QCheckBox("Show this form every time on debugger start", this);
  FShowEveryTime->setObjectName("ShowPowerOptionsCB");
  // Hidden and disabled, so the user cannot toggle it.
  FShowEveryTime->setVisible(false);
  FShowEveryTime->setEnabled(false);
  layout->addWidget(FShowEveryTime);
  auto* voltage = new QGroupBox("Voltage", this);
  voltage->setObjectName("AdvGroupBox1");
  auto* row = new QHBoxLayout(voltage);
  FSlider = new QSlider(Qt::Horizontal, voltage);
  FSlider->setObjectName("JvxSlider1");
  // The slider counts millivolts and the number box volts: 3000 to 6000 matches 3.0 to 6.0, and a
  // step of 125 is 0.125 V. The starting values are set before the signals are connected, so
  // building the dialog reports no change.
  FSlider->setRange(3000, 6000);
  FSlider->setSingleStep(125);
  FSlider->setPageStep(125);
  FSlider->setValue(3000);
  FVolts = new QDoubleSpinBox(voltage);
  FVolts->setObjectName("NxNumberEdit1");
  FVolts->setDecimals(2);
  FVolts->setRange(3.0, 6.0);
  FVolts->setSingleStep(0.125);
  FVolts->setValue(3.0);
  row->addWidget(FSlider, 1);
  row->addWidget(FVolts);
  row->addWidget(new QLabel("V", voltage));
  layout->addWidget(voltage);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton("Ok", this);
  ok->setObjectName("AdvGlowButtonOK");
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("AdvGlowButtonCancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Looks at OnModified on each call, so the owner may set it after construction.
  auto modified = [this] {
    if (OnModified) OnModified();
  };
  // FSyncing stops the echo between the two controls. The box keeps two decimals, so 3125 becomes
  // a rounded figure there; without the guard that figure would come back as a multiple of 10 and
  // push the slider off 3125. It also keeps one move from calling OnModified twice.
  connect(FSlider, &QSlider::valueChanged, this, [this, modified](int value) {
    if (FSyncing) return;
    FSyncing = true;
    FVolts->setValue(value / 1000.0);
    FSlider->setSingleStep(125);
    FSyncing = false;
    modified();
  });
  connect(FVolts, &QDoubleSpinBox::valueChanged, this, [this, modified](double volts) {
    if (FSyncing) return;
    FSyncing = true;
    // Rounded, not cut off, since a product such as volts * 1000 may fall just under the whole
    // number.
    FSlider->setValue(int(std::lround(volts * 1000.0)));
    FSyncing = false;
    modified();
  });
  connect(FPower, &QCheckBox::toggled, this, modified);
  connect(FShowEveryTime, &QCheckBox::toggled, this, modified);
  setFixedSize(sizeHint().expandedTo(QSize(297, 134)));
}

// The snapshot is taken on showing, so values the caller sets beforehand are what a cancel returns
// to.
void TfrmPowerOptions::showEvent(QShowEvent* event) {
  FShownChecked = FPower->isChecked();
  FShownValue = FSlider->value();
  QDialog::showEvent(event);
}

// Accepting, rejecting and closing a QDialog all end here. Restoring goes through the ordinary
// setters, so the number box follows the slider, and OnModified runs again for a value that really
// changes back.
void TfrmPowerOptions::done(int result) {
  if (result != QDialog::Accepted) {
    FPower->setChecked(FShownChecked);
    FSlider->setValue(FShownValue);
  }
  QDialog::done(result);
}

}  // namespace qb::ide
