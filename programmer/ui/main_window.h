// The programmer's main window: the device form on the left, the button
// panel on the right (device and clock lists, progress, the four device
// operations, the CODE and DATA file groups), three status bars below and
// the main menu. It mirrors TMainModel and passes the user's actions on.
#pragma once

#include <QMainWindow>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "programmer/core/app/driver_log.h"
#include "programmer/core/app/job.h"
#include "programmer/core/app/main_model.h"
#include "programmer/core/app/options.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

namespace qb::programmer::ui {

class TDeviceFormView;
class TEscapeFilter;
class TProgrammerSlots;
class TForm_Settings;
class TForm_CODE;
class TForm_DATA;
class TForm_SysLog;
class TForm_FInfo;
class TForm_Changes;
class TForm_About;
class TForm_USB;

class TForm_MAIN final : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm_MAIN(TMainModel& model, QWidget* parent = nullptr);
  ~TForm_MAIN() override;

  TMainModel& Model() { return model_; }
  // The one-time set-up of the first activation (also posted at creation).
  void Setup();
  TDeviceFormView* DeviceFormView() const { return formView_; }

  // --- Options ---------------------------------------------------------------
  TProgrammerOptions& Options() { return options_; }
  // The options dialog (window-modal; "Ok" stores, any other close puts
  // the boxes back). `done` runs when it closes.
  void SpeedButton_OptionsClick(std::function<void()> done = {});
  void LoadOptions();
  void SaveOptions();
  // The look of theme 0 to 7 for the program's windows (others: none), then
  // the device form made anew.
  void ApplyTheme();
  void HintsOff();
  void HintsOn();

  // --- Jobs ----------------------------------------------------------------------
  // Jobs need the program's job prompt and the folder of the job log.
  void SetJobPrompt(TJobPrompt* prompt, const std::string& logFolder);
  // Runs a job from the program's arguments (program path not included);
  // `done` gets its exit status. A job that arrives while another runs
  // waits for it.
  void RunJob(const std::vector<std::string>& arguments, const std::string& asGiven,
              std::function<void(int status)> done = {});
  // A job handed over by a second start: the window comes to the front, the
  // About and change-list windows close, then the job runs.
  void InstanceCommand(const std::vector<std::string>& arguments, const std::string& asGiven,
                       std::function<void(int status)> done);
  bool JobActive() const { return job_ && job_->Active(); }
  bool JobUnattended() const { return job_ && job_->Unattended(); }
  // The status of the job the window's closing ended (-1: none did). A
  // window closed during a job (the user confirmed it during an operation)
  // ends that job as failed.
  int ClosedJobStatus() const { return closedJobStatus_; }
  // A job with the quit switch has ended: the program ends with its status.
  std::function<void(int status)> OnQuitJob;
  // Where every job-log entry of an unattended job goes (standard error).
  std::function<void(const std::string&)> JobEcho;

  // --- Windows ----------------------------------------------------------------------
  void ShowCodeView(bool show);
  void ShowDataView(bool show);
  void ShowDriverMessages();
  void ShowFileInfo();
  void ShowChanges();
  void ShowAbout();
  // "Show Devices": the programmer list window, not modal.
  void ShowDevices();
  TDriverEventLog& DriverEvents() { return *driverEvents_; }
  TForm_Settings* FormSettings = nullptr;
  TForm_CODE* FormCODE = nullptr;
  TForm_DATA* FormDATA = nullptr;
  TForm_SysLog* FormSysLog = nullptr;
  TForm_FInfo* FormFInfo = nullptr;
  TForm_Changes* FormChanges = nullptr;
  TForm_About* FormAbout = nullptr;
  TForm_USB* FormUSB = nullptr;
  QAction* ActionCodeView = nullptr;
  QAction* ActionDataView = nullptr;
  QAction* ActionInfo = nullptr;
  QAction* ActionShowDevices = nullptr;
  QAction* ActionDriverMessages = nullptr;
  QAction* ActionAbout = nullptr;
  QAction* ActionHistory = nullptr;

  static constexpr int kClientWidth = 582, kClientHeight = 447, kPanelWidth = 167, kStatusHeight = 19;

  QComboBox* ComboBox_MPU = nullptr;
  QComboBox* ComboBox_MPUclk = nullptr;
  QLabel* Label_PROGRESS = nullptr;
  QProgressBar* Gauge = nullptr;
  QPushButton* SpeedButton_RD = nullptr;
  QPushButton* SpeedButton_WR = nullptr;
  QPushButton* SpeedButton_ERASE = nullptr;
  QPushButton* SpeedButton_VERIFY = nullptr;
  QPushButton* SpeedButton_Options = nullptr;
  QPushButton* SpeedButton_LoadC = nullptr;
  QPushButton* SpeedButton_ReloadC = nullptr;
  QPushButton* SpeedButton_SaveC = nullptr;
  QPushButton* SpeedButton_CODE = nullptr;
  QPushButton* SpeedButton_LoadD = nullptr;
  QPushButton* SpeedButton_ReloadD = nullptr;
  QPushButton* SpeedButton_SaveD = nullptr;
  QPushButton* SpeedButton_DATA = nullptr;
  // LMDStatusBar_FileC (CODE file, programmer), LMDStatusBar_FileD (DATA
  // file), LMDStatusBar (device, operation, programmer version).
  std::array<QLabel*, 1> StatusFileC{};
  QFrame* Slots = nullptr;  // the programmer slots of LMDStatusBar_FileC
  QLabel* StatusFileD = nullptr;
  std::array<QLabel*, 3> Status{};
  QMenu* ContextMenu = nullptr;
  QMenu* CodeReloadMenu = nullptr;
  QMenu* DataReloadMenu = nullptr;
  std::array<QAction*, kHistorySize> CodeHistoryActions{}, DataHistoryActions{};

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  QWidget* BuildButtonPanel(QWidget* parent);
  QWidget* BuildStatusBars(QWidget* parent);
  void Refresh();
  void RefreshStatus();
  void RefreshProgress();
  void FormClosing();
  void FormChanged();
  bool HandleKey(QKeyEvent* key);
  void BuildWindows();
  void RefreshDumps();
  void StartNextJob();
  void PostJobStep();
  void JobStep();
  void DriverEvent(const ProgrammerLink::TDriverEvent& event);

  TMainModel& model_;
  QWidget* formArea_ = nullptr;
  TDeviceFormView* formView_ = nullptr;
  // The client area's width: kClientWidth, or more where the status bar's
  // texts need it.
  int clientWidth_ = kClientWidth;
  std::vector<QMenu*> menus_;
  std::vector<QWidget*> panelControls_;
  QFrame* fileBars_[2] = {nullptr, nullptr};
  std::unique_ptr<TEscapeFilter> escape_;
  bool setUp_ = false;
  TProgrammerOptions options_;
  std::unique_ptr<TDriverEventLog> driverEvents_;
  std::map<QWidget*, QString> hints_;
  TJobPrompt* jobPrompt_ = nullptr;
  std::unique_ptr<TJob> job_;
  std::function<void(int)> jobDone_;
  bool closing_ = false;
  int closedJobStatus_ = -1;
  struct TPendingJob {
    std::vector<std::string> Arguments;
    std::string AsGiven;
    std::function<void(int)> Done;
  };
  std::deque<TPendingJob> pendingJobs_;
  bool waitingForOptions_ = false;
};

}  // namespace qb::programmer::ui
