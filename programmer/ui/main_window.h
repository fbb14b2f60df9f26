// The programmer's main window: the device form on the left, the button
// panel on the right (device and clock lists, progress, the four device
// operations, the CODE and DATA file groups), three status bars below and
// the main menu. It mirrors TMainModel and passes the user's actions on.
#pragma once

#include <QMainWindow>
#include <array>
#include <memory>

#include "programmer/core/main_model.h"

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

class TForm_MAIN final : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm_MAIN(TMainModel& model, QWidget* parent = nullptr);
  ~TForm_MAIN() override;

  TMainModel& Model() { return model_; }
  // The one-time set-up of the first activation (also posted at creation).
  void Setup();
  TDeviceFormView* DeviceFormView() const { return formView_; }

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

  TMainModel& model_;
  QWidget* formArea_ = nullptr;
  TDeviceFormView* formView_ = nullptr;
  std::vector<QMenu*> menus_;
  std::vector<QWidget*> panelControls_;
  QFrame* fileBars_[2] = {nullptr, nullptr};
  std::unique_ptr<TEscapeFilter> escape_;
  bool setUp_ = false;
};

}  // namespace qb::programmer::ui
