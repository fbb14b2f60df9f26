// The IDE's serial terminal window: line settings, connect and disconnect,
// the send box with its options, the send and receive displays, logging,
// the message box and the line lamps, over the terminal core. A 20 ms timer
// drains what the reader thread received and polls the lamps.
#pragma once

#include <QWidget>
#include <memory>

#include "ide/debugger-tools/core/uart_terminal.h"
#include "platform/serial_port.h"

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace qb::platform {
class TIniFile;
}
namespace qb::ide {
class IDialogs;
}

namespace qb::ide::tools {

// A read-only display fed from a growing list of lines: only the last shown
// line and the new ones are rewritten. CR CR LF inside a line shows as a line
// break; any other CR is not shown.
class TLineView {
 public:
  explicit TLineView(QPlainTextEdit* memo) : FMemo(memo) {}
  void Update(const std::vector<std::string>& lines);
  static QString DisplayText(const std::string& line);

 private:
  QPlainTextEdit* FMemo;
  size_t FShown = 0;   // list lines on screen
  int FLastStart = 0;  // where the last of them starts
  QString FLastText;
};

class TfrmTerminal : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmTerminal(IDialogs* dialogs, QWidget* parent = nullptr);
  ~TfrmTerminal() override;

  // Ends the session: logging, repeat sending and the connection stop.
  void CloseSession();
  void LoadSettings(const platform::TIniFile& ini);
  void SaveSettings(platform::TIniFile& ini) const;

  TUartTerminal& Terminal() { return *FTerminal; }
  // The drain timer's work, once.
  void HandleSendRecv();
  void RefreshPortList();

  QComboBox *PortCombo, *BaudCombo, *StopCombo, *ParityCombo, *DataCombo, *BufferSizeCB, *FlowControlCB;
  QCheckBox *ParityCheck, *AutoConnectCB;
  QPushButton *RefreshButton, *ConnectBtn, *DisconnectBtn;
  QLineEdit* SendEdit;
  QPushButton* SendBtn;
  QCheckBox *AppendNewLineCheckBox, *SendAsTypingCB, *AddTimeSendCB, *SupportASCIICB;
  QSpinBox* AsciiEdit;
  QPushButton* AsciiSendButton;
  QCheckBox* RepeatSendingCheckBox;
  QSpinBox* RepeatAdvSpinEdit;
  QLineEdit* SendFileEdit;
  QPushButton* SendFromFileBtn;
  QPlainTextEdit *SendMemo, *RcvMemo, *MsgMemo;
  QPushButton *ClearSendButton, *ClearReceiveBtn, *ClearMsgButton;
  QButtonGroup *NewLineRadioGroup, *DataFormatGrp;
  QCheckBox* AddTimeRcvCB;
  QLineEdit* LogFileEdit;
  QCheckBox* AppendToLogCheckbox;
  QPushButton* LogToFileBtn;
  QToolButton *DtrBtn, *RtsBtn;
  QLabel *RxLamp, *TxLamp, *ConnectedLamp, *CtsLamp, *DsrLamp, *DcdLamp, *RingLamp;
  QTimer *TimerHandleSendRecv, *TimerRepeat;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 public:
  // Wide, the port settings, the line and data choices and the sending and
  // displays stand in three columns and the window is low; narrower, the
  // choices go under the port settings. The least width is the narrow one.
  QSize minimumSizeHint() const override;
  bool WideLayout() const;

 private:
  void FormShow();
  void Connect();
  void DisconnectClick();
  void SendClick();
  void SendFromFileClick();
  void LogToFileClick();
  void RepeatClick();
  void FlowChanged();
  void SetSettingsEnabled(bool enabled);
  void UpdateLineToggles();
  void CheckFileNames();
  void Message(const QString& line);
  void Error(const std::exception& e);
  void ApplyChoices();
  void SetLamp(QLabel* lamp, bool on);
  // Runs a handler; an exception takes the common error path.
  template <class F>
  void Guard(F&& f);

  IDialogs* FDialogs;
  platform::TSerialPort FPort;
  std::unique_ptr<TUartTerminal> FTerminal;
  std::unique_ptr<TLineView> FSendView, FRecvView;
  QString FPortName;
  QBoxLayout* FControls = nullptr;  // the port settings and the choices
  QSize FWideMinimum, FNarrowMinimum;
  bool FSessionOpen = false;
  size_t FSentCount = 0;
};

}  // namespace qb::ide::tools
