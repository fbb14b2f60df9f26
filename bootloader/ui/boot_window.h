// quorBootloader's main window TqBoot: four numbered steps (set up the port,
// connect, choose the HEX file, upload), the MCU list, the signal lamps, the
// progress bar, the history and the status bar. The window only shows
// TBootEngine: every button passes to it, and its events fill the controls.
// While the engine waits for the board it runs this window's event loop once
// per poll, so the window keeps painting and takes "Disconnect" and "Stop
// uploading"; closing the window then ends the wait first.
#pragma once

#include <QMainWindow>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bootloader/core/boot_engine.h"
#include "bootloader/core/hw_devices.h"
#include "platform/serial_port.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;

namespace qb::bootloader {

class IBootDialogs;
class IBootMessages;

// A signal lamp: a round light drawn off or on.
class TComLed : public QWidget {
  Q_OBJECT
 public:
  TComLed(const QString& caption, const QColor& onColor, QWidget* parent = nullptr);
  bool State() const { return FState; }
  void SetState(bool on);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString FCaption;
  QColor FOnColor;
  bool FState = false;
};

// A step's number: a large red digit.
class TStepDigit : public QWidget {
 public:
  explicit TStepDigit(int digit, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {34, 44}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int FDigit;
};

struct TqBootOptions {
  TDeviceListFiles Files = TDeviceListFiles::Default();
  // "Settings.ini" in the per-user configuration folder.
  std::string SettingsFile;
  std::string ProgramPath;
  std::vector<std::string> Arguments;
  std::function<std::vector<std::string>()> PortList = platform::SystemSerialPorts;
  int32_t MaxWaitPolls = kMaxWaitPolls;
  double MaxWaitSeconds = kMaxWaitSeconds;
};

class TqBoot : public QMainWindow, private IBootEvents {
  Q_OBJECT
 public:
  TqBoot(TqBootOptions options, IBootMessages& messages, IBootDialogs& dialogs, QWidget* parent = nullptr);
  ~TqBoot() override;

  TBootEngine& Engine() { return *FEngine; }
  platform::TSerialPort& Port() { return FPort; }
  // The history lines as shown.
  QStringList HistoryLines() const;
  QString StatusPanelText() const;

  QLabel* LabelTitle = nullptr;
  QLabel* JvLabel6 = nullptr;  // the port name
  QLabel* JvLabel7 = nullptr;  // the baud rate
  QPushButton* ButtonSetupPort = nullptr;
  QPushButton* ButtonConnect = nullptr;
  QPushButton* ButtonOpenHex = nullptr;
  QPushButton* ButtonStartBootloader = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPlainTextEdit* MemoHistoryWindow = nullptr;
  QComboBox* MCUComboBox = nullptr;
  QToolButton* btnDeleteDevice = nullptr;
  QToolButton* btnNewDevice = nullptr;
  TComLed* ComLedConnect = nullptr;
  TComLed* ComLedRx = nullptr;
  TComLed* ComLedTx = nullptr;
  QLabel* StatusPanel = nullptr;

  void ButtonSetupPortClick();
  void ButtonConnectClick();
  void ButtonOpenHexClick();
  void ButtonStartBootloaderClick();
  void MCUComboBoxChange(int index);
  void btnNewDeviceClick();
  void btnDeleteDeviceClick();
  // Files dropped on the window, in order.
  void FilesDropped(const std::vector<std::string>& paths);

 signals:
  void HistoryAdded(const QString& line);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // IBootEvents
  void History(const std::string& line) override;
  void StateChanged() override;
  void McuListChanged() override;
  void StatusChanged() override;
  void ProgressChanged(int position, int maximum) override;
  void DataReceived() override;
  void DataSent() override;
  void PortOpened() override;
  void UploadFinished(const std::string& content, const std::string& expanded) override;

  void BuildControls();
  void FormCreate();
  // A load that failed outside the engine's own error path (the command
  // line, a drop): its message in the history and in the error box.
  void RefusedLoad(const std::exception& error);
  void FormShow();
  void ShowPortLabels(bool customByName);
  void RestoreSettings();
  void SaveSettings();
  // Runs an engine call; a close asked for meanwhile happens afterwards.
  void RunEngine(const std::function<void()>& call);
  void Flash(TComLed* led, QTimer* timer);

  TqBootOptions FOptions;
  IBootMessages& FMessages;
  IBootDialogs& FDialogs;
  platform::TSerialPort FPort;
  std::unique_ptr<TBootEngine> FEngine;
  QTimer* FRxTimer = nullptr;
  QTimer* FTxTimer = nullptr;
  bool FShown = false;
  bool FSaved = false;
  int FEngineDepth = 0;
  bool FCloseRequested = false;
};

// The path shortened to `width` pixels of `metrics`: leading folders give
// way to "..." one at a time; the file name stays.
QString ShortenPath(const QString& path, const class QFontMetrics& metrics, int width);

}  // namespace qb::bootloader
