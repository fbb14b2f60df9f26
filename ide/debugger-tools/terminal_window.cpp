/*
 * Runs a serial terminal panel on top of TUartTerminal. ApplyChoices carries the user's choices
 * from the widgets into the terminal, and a 20 ms timer calls HandleSendRecv, which lets the
 * terminal work and brings changed lines and lamps back to the screen. A session starts in
 * FormShow when the panel is shown and ends in CloseSession when it is really hidden. Standard
 * exceptions thrown inside Guard go to the terminal's error handling. OnOpenChanged reports the
 * port state to the widgets, and from then on the enabled state of DisconnectBtn stands for an
 * open port.
 */
#include "ide/debugger-tools/terminal_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFontDatabase>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "ide/common/dialogs.h"
#include "platform/ini.h"
#include "platform/qt/form_storage.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::ide::tools {

using platform::AnsiToQString;
using platform::QStringToAnsi;
using platform::QStringToFileName;

namespace {

QString Q(const std::string& text) { return AnsiToQString(text); }

// The object name is more than a label: kStored refers to the lists by it, so renaming a list
// detaches its saved setting.
QComboBox* List(QWidget* owner, const char* name, const QStringList& items, int index) {
  auto* box = new QComboBox(owner);
  box->setObjectName(name);
  box->addItems(items);
  box->setCurrentIndex(index);
  // Narrow in the panel; the open list shows the whole texts.
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(9);
  return box;
}

QCheckBox* Check(QWidget* owner, const char* name, const QString& caption, bool checked = false) {
  auto* box = new QCheckBox(caption, owner);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}

QPushButton* Button(QWidget* owner, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, owner);
  b->setObjectName(name);
  return b;
}

// Wrapping is off, so a received line stays on one row. The fixed font keeps columns of HEX, DEC
// or BIN output aligned.
QPlainTextEdit* Memo(QWidget* owner, const char* name, bool fixed) {
  auto* memo = new QPlainTextEdit(owner);
  memo->setObjectName(name);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  if (fixed) memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return memo;
}

// Radio buttons in rows of `perRow`.
QButtonGroup* Radios(QWidget* owner, QGroupBox* box, const QStringList& items, int perRow) {
  // The id of a button is its position in items, and ApplyChoices casts that id to an enumeration,
  // so the captions have to keep the order of the enumeration. Items must not be empty, because
  // button 0 is checked at the end. With two in a row, item 3 lands in row 1, column 1.
  auto* group = new QButtonGroup(owner);
  auto* layout = new QGridLayout(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* r = new QRadioButton(items[i], box);
    group->addButton(r, i);
    layout->addWidget(r, i / perRow, i % perRow);
  }
  group->button(0)->setChecked(true);
  return group;
}

const char* const kFileFilter = "Text files (*.txt);;Log files (*.log);;All files (*.*)";
// Entries are object name and property, read and written by name in LoadSettings and SaveSettings.
// The two file names and the radio groups are stored separately there, and the port is not in the
// list.
const QStringList kStored = {"SendEdit.text",
                             "SupportASCIICB.checked",
                             "AppendNewLineCheckBox.checked",
                             "SendAsTypingCB.checked",
                             "AsciiEdit.value",
                             "RepeatSendingCheckBox.checked",
                             "RepeatAdvSpinEdit.value",
                             "AddTimeSendCB.checked",
                             "AddTimeRcvCB.checked",
                             "AppendToLogCheckbox.checked",
                             "BaudCombo.currentIndex",
                             "StopCombo.currentIndex",
                             "ParityCombo.currentIndex",
                             "ParityCheck.checked",
                             "DataCombo.currentIndex",
                             "BufferSizeCB.currentIndex",
                             "FlowControlCB.currentIndex",
                             "AutoConnectCB.checked"};

}  // namespace

// ---- the incremental display ------------------------------------------------

QString TLineView::DisplayText(const std::string& line) {
  // Reduces the line ends to a single LF: CR CR LF becomes one LF, and other CRs are dropped. The
  // bytes "a CR CR LF b CR LF" become "a LF b LF".
  std::string shown;
  shown.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line.compare(i, 3, "\r\r\n") == 0) {
      shown += '\n';
      i += 2;
    } else if (line[i] != '\r') {
      shown += line[i];
    }
  }
  return Q(shown);
}

// Appends to the memo instead of rewriting it, on the assumption that lines before the last shown
// one do not change. FShown counts the lines on display, FLastStart is the document position where
// the last one begins, and FLastText is its text. Fewer lines than before mean the list was
// cleared, so the display starts again from nothing.
void TLineView::Update(const std::vector<std::string>& lines) {
  QTextDocument* doc = FMemo->document();
  if (lines.size() < FShown || lines.empty()) {
    FMemo->clear();
    FShown = 0;
    FLastStart = 0;
    FLastText.clear();
    if (lines.empty()) return;
  }
  // The last shown line may have grown; everything after it is new.
  const size_t from = FShown == 0 ? 0 : FShown - 1;
  QString tail;
  // Example: "ab" and "c" are shown, so FLastStart is 3. If the lines are now "ab", "cd", "e", the
  // loop starts at "cd", tail becomes "cd LF e", and the new last line starts at 3 + 3 = 6.
  int lastStart = FShown == 0 ? 0 : FLastStart;
  QString lastText;
  for (size_t i = from; i < lines.size(); ++i) {
    const QString text = DisplayText(lines[i]);
    if (i + 1 == lines.size()) {
      lastStart += int(tail.size());
      lastText = text;
    }
    tail += text;
    if (i + 1 < lines.size()) tail += '\n';
  }
  // Nothing is touched when the last line is the same, so the user's scroll position and selection
  // survive a call without news.
  if (FShown == lines.size() && lastText == FLastText) return;
  QTextCursor cursor(doc);
  cursor.setPosition(FShown == 0 ? 0 : FLastStart);
  // Selects from the start of the old last line to the end, so that insertText replaces the grown
  // line and adds the new ones in one edit.
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  cursor.insertText(tail);
  FShown = lines.size();
  FLastStart = lastStart;
  FLastText = lastText;
  // After a change the view jumps to the end to follow the data.
  FMemo->moveCursor(QTextCursor::End);
  FMemo->verticalScrollBar()->setValue(FMemo->verticalScrollBar()->maximum());
}

// ---- the window -------------------------------------------------------------

TfrmTerminal::TfrmTerminal(IDialogs* dialogs, QWidget* parent)
    : QWidget(parent), FDialogs(dialogs), FTerminal(std::make_unique<TUartTerminal>(FPort)) {
  setObjectName("frmTerminal");
  setWindowTitle("USART Terminal");

  // Line settings.
  auto* settings = new QGroupBox("Settings", this);
  PortCombo = new QComboBox(settings);
  PortCombo->setObjectName("PortCombo");
  PortCombo->setEditable(true);  // a device path may be typed
  PortCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  PortCombo->setMinimumContentsLength(12);
  RefreshButton = Button(settings, "RefreshButton", "Refresh");
  // Connect reads the rate from the part before the space, so an entry has to begin with the
  // number. Index 6 preselects 9600.
  BaudCombo = List(settings, "BaudCombo",
                   {"110 bps", "300 bps", "600 bps", "1200 bps", "2400 bps", "4800 bps", "9600 bps", "14400 bps",
                    "19200 bps", "38400 bps", "56000 bps", "57600 bps", "115200 bps", "128000 bps", "256000 bps"},
                   6);
  StopCombo = List(settings, "StopCombo", {"One Stop Bit", "One and a Half Stop Bits", "Two Stop Bits"}, 0);
  // Stop bits, parity and flow control reach the terminal as bare list positions, so reordering
  // these entries changes their meaning. Index 2 preselects no parity.
  ParityCombo = List(settings, "ParityCombo", {"Even", "Mark", "None", "Odd", "Space"}, 2);
  ParityCheck = Check(settings, "ParityCheck", "C&heck Parity");
  DataCombo = List(settings, "DataCombo", {"Five", "Six", "Seven", "Eight"}, 3);
  BufferSizeCB = List(settings, "BufferSizeCB", {"1024", "2048", "4096", "8192", "16384", "32768", "65536"}, 0);
  FlowControlCB = List(settings, "FlowControlCB", {"None", "Hardware", "Software"}, 0);
  ConnectBtn = Button(settings, "ConnectBtn", "Connect");
  DisconnectBtn = Button(settings, "DisconnectBtn", "Disconnect");
  // Starts disabled because no port is open; other methods read this state as the open flag.
  DisconnectBtn->setEnabled(false);
  AutoConnectCB = Check(settings, "AutoConnectCB", "Auto Connect");
  AutoConnectCB->setToolTip("Connect on open window");
  auto* sl = new QGridLayout(settings);
  auto label = [&](const char* text, int row, int col) { sl->addWidget(new QLabel(text, settings), row, col); };
  label("Port", 0, 0);
  sl->addWidget(PortCombo, 0, 1);
  sl->addWidget(RefreshButton, 0, 2);
  label("Baud rate", 1, 0);
  sl->addWidget(BaudCombo, 1, 1);
  label("Data bits", 2, 0);
  sl->addWidget(DataCombo, 2, 1);
  label("Stop bits", 3, 0);
  sl->addWidget(StopCombo, 3, 1);
  label("Parity", 4, 0);
  sl->addWidget(ParityCombo, 4, 1);
  sl->addWidget(ParityCheck, 5, 1);
  label("Flow control", 6, 0);
  sl->addWidget(FlowControlCB, 6, 1);
  label("Buffer size", 7, 0);
  sl->addWidget(BufferSizeCB, 7, 1);
  sl->addWidget(ConnectBtn, 8, 0);
  sl->addWidget(DisconnectBtn, 8, 1);
  sl->addWidget(AutoConnectCB, 9, 1);

  // Lamps and the two output lines.
  auto* lamps = new QGroupBox("Lines", this);
  auto* ll = new QGridLayout(lamps);
  // Creates a lamp in its off state. Size and style are fixed, so switching a lamp does not move
  // the layout.
  auto lamp = [&](const char* name, const char* text, int row, int col) {
    auto* l = new QLabel(text, lamps);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(48, 22);
    l->setAutoFillBackground(true);
    ll->addWidget(l, row, col);
    SetLamp(l, false);
    return l;
  };
  ConnectedLamp = lamp("ConnectedLamp", "Conn", 0, 0);
  RxLamp = lamp("RxLamp", "RxD", 0, 1);
  TxLamp = lamp("TxLamp", "TxD", 0, 2);
  CtsLamp = lamp("CtsLamp", "CTS", 0, 3);
  DsrLamp = lamp("DsrLamp", "DSR", 0, 4);
  DcdLamp = lamp("DcdLamp", "DCD", 1, 0);
  RingLamp = lamp("RingLamp", "RI", 1, 1);
  DtrBtn = new QToolButton(lamps);
  DtrBtn->setObjectName("DTRBtn");
  DtrBtn->setText("DTR");
  DtrBtn->setCheckable(true);
  RtsBtn = new QToolButton(lamps);
  RtsBtn->setObjectName("RTSBtn");
  RtsBtn->setText("RTS");
  RtsBtn->setCheckable(true);
  ll->addWidget(DtrBtn, 1, 3);
  ll->addWidget(RtsBtn, 1, 4);
  ll->setColumnStretch(5, 1);

  auto* lineEnds = new QGroupBox("New line", this);
  NewLineRadioGroup = Radios(this, lineEnds, {"CR+LF (0x0D + 0x0A)", "LF (0x0A)", "CR (0x0D)"}, 1);
  lineEnds->setToolTip("Line ends: CR+LF on Windows like systems, LF on Unix-like systems, CR on Commodore, Apple II ...");
  auto* formats = new QGroupBox("Data format", this);
  DataFormatGrp = Radios(this, formats, {"ASCII", "HEX", "DEC", "BIN"}, 2);

  // Sending.
  auto* send = new QGroupBox("Send", this);
  SendEdit = new QLineEdit(send);
  SendEdit->setObjectName("SendEdit");
  SendBtn = Button(send, "SendBtn", "&Send");
  SendBtn->setDefault(true);
  AppendNewLineCheckBox = Check(send, "AppendNewLineCheckBox", "Append New Line");
  SendAsTypingCB = Check(send, "SendAsTypingCB", "Send as typing");
  AddTimeSendCB = Check(send, "AddTimeSendCB", "Add Time");
  SupportASCIICB = Check(send, "SupportASCIICB", "Support ASCII");
  SupportASCIICB->setToolTip("Support ASCII characters in format # folowed by 2 hex digits");
  AsciiEdit = new QSpinBox(send);
  AsciiEdit->setObjectName("AsciiEdit");
  // Limits the value to one byte, which the cast to char at the send button relies on.
  AsciiEdit->setRange(0, 255);
  AsciiEdit->setValue(65);
  AsciiSendButton = Button(send, "AsciiSendButton", "Send ASCII");
  RepeatSendingCheckBox = Check(send, "RepeatSendingCheckBox", "Repeat sending every");
  RepeatAdvSpinEdit = new QSpinBox(send);
  RepeatAdvSpinEdit->setObjectName("RepeatAdvSpinEdit");
  RepeatAdvSpinEdit->setRange(1, 60000);
  RepeatAdvSpinEdit->setValue(1000);
  SendFileEdit = new QLineEdit(send);
  SendFileEdit->setObjectName("SendFileEdit");
  auto* browseSend = new QToolButton(send);
  browseSend->setText("...");
  SendFromFileBtn = Button(send, "SendFromFileBtn", "Start Sending");
  auto* gl = new QVBoxLayout(send);
  // Lays the widgets out in one line. The widget at stretchAt takes the spare width; with the
  // default of -1 a stretch at the end pushes them to the left instead.
  auto row = [&](std::initializer_list<QWidget*> widgets, int stretchAt = -1) {
    auto* r = new QHBoxLayout;
    int i = 0;
    for (QWidget* w : widgets) r->addWidget(w, i++ == stretchAt ? 1 : 0);
    if (stretchAt < 0) r->addStretch();
    gl->addLayout(r);
  };
  row({SendEdit, SendBtn}, 0);
  row({AppendNewLineCheckBox, SendAsTypingCB, AddTimeSendCB, SupportASCIICB});
  row({AsciiEdit, AsciiSendButton});
  row({RepeatSendingCheckBox, RepeatAdvSpinEdit, new QLabel("miliseconds", send)});
  row({SendFileEdit, browseSend, SendFromFileBtn}, 0);

  // Displays, log and messages.
  SendMemo = Memo(this, "SendMemo", true);
  RcvMemo = Memo(this, "RcvMemo", true);
  MsgMemo = Memo(this, "MsgMemo", false);
  ClearSendButton = Button(this, "ClearSendButton", "Clear");
  ClearReceiveBtn = Button(this, "ClearReceiveBtn", "Clear");
  ClearMsgButton = Button(this, "ClearMsgButton", "Clear");
  AddTimeRcvCB = Check(this, "AddTimeRcvCB", "Add Time");
  LogFileEdit = new QLineEdit(this);
  LogFileEdit->setObjectName("LogFileEdit");
  auto* browseLog = new QToolButton(this);
  browseLog->setText("...");
  AppendToLogCheckbox = Check(this, "AppendToLogCheckbox", "Append to end of file", true);
  LogToFileBtn = Button(this, "LogToFileBtn", "Start Logging");

  auto pane = [&](const char* title, QPlainTextEdit* memo, std::initializer_list<QWidget*> tools) {
    auto* box = new QGroupBox(title, this);
    auto* v = new QVBoxLayout(box);
    v->addWidget(memo);
    auto* row = new QHBoxLayout;
    for (QWidget* w : tools) row->addWidget(w);
    row->addStretch();
    v->addLayout(row);
    return box;
  };
  auto* logRow = new QWidget(this);
  auto* lr = new QHBoxLayout(logRow);
  lr->setContentsMargins(0, 0, 0, 0);
  lr->addWidget(new QLabel("Log file", logRow));
  lr->addWidget(LogFileEdit, 1);
  lr->addWidget(browseLog);
  lr->addWidget(AppendToLogCheckbox);
  lr->addWidget(LogToFileBtn);

  // The received data, what was sent and the messages side by side, the
  // received data widest; the window stays low enough for a docked panel.
  auto* displays = new QSplitter(Qt::Horizontal, this);
  displays->addWidget(pane("Received", RcvMemo, {ClearReceiveBtn, AddTimeRcvCB}));
  displays->addWidget(pane("Sent", SendMemo, {ClearSendButton}));
  displays->addWidget(pane("Messages", MsgMemo, {ClearMsgButton}));
  displays->setStretchFactor(0, 2);
  displays->setStretchFactor(1, 1);
  displays->setStretchFactor(2, 1);
  displays->setChildrenCollapsible(false);
  for (QPlainTextEdit* memo : {RcvMemo, SendMemo, MsgMemo}) memo->setMinimumHeight(60);

  // Three columns: the port, the lines and data choices, sending and the
  // displays.
  auto* left = new QVBoxLayout;
  left->addWidget(settings);
  left->addStretch();
  auto* middle = new QVBoxLayout;
  middle->addWidget(lamps);
  middle->addWidget(lineEnds);
  middle->addWidget(formats);
  middle->addStretch();
  FControls = new QBoxLayout(QBoxLayout::LeftToRight);
  FControls->addLayout(left);
  FControls->addLayout(middle);
  auto* right = new QVBoxLayout;
  right->addWidget(send);
  right->addWidget(displays, 1);
  right->addWidget(logRow);
  auto* top = new QHBoxLayout(this);
  top->addLayout(FControls);
  top->addLayout(right, 1);
  // The least sizes of both arrangements, the wide one in use.
  FControls->setDirection(QBoxLayout::TopToBottom);
  // The layout caches its sizes, so it is invalidated after each change of direction; otherwise
  // both measurements could return the same value. The measuring has to come after the widgets are
  // in place, since resizeEvent and minimumSizeHint depend on the two results.
  top->invalidate();
  FNarrowMinimum = top->minimumSize();
  FControls->setDirection(QBoxLayout::LeftToRight);
  top->invalidate();
  FWideMinimum = top->minimumSize();

  FSendView = std::make_unique<TLineView>(SendMemo);
  FRecvView = std::make_unique<TLineView>(RcvMemo);

  // Not started here: FormShow starts it with the session, and HandleSendRecv restarts it after
  // each round.
  TimerHandleSendRecv = new QTimer(this);
  TimerHandleSendRecv->setInterval(20);
  TimerRepeat = new QTimer(this);
  // Fires once and is started again after the send, so the interval counts from the end of one
  // send and slow sends do not pile up.
  TimerRepeat->setSingleShot(true);

  TUartTerminal& t = *FTerminal;
  t.OnMessage = [this](const std::string& m) { Message(platform::MessageToQString(m)); };
  // When the terminal calls this during a long operation, the window stays responsive, but slots
  // of this class can then run while an earlier call is still active. The button states and the
  // stopped timer in the methods below exist for that case.
  t.ProcessEvents = [] { QApplication::processEvents(); };
  // Locks the line settings while the port is open. On closing, whatever the reason, it also ends
  // repeated sending and releases both line buttons.
  t.OnOpenChanged = [this](bool open) {
    SetSettingsEnabled(!open);
    if (!open) {
      TimerRepeat->stop();
      DtrBtn->setChecked(false);
      RtsBtn->setChecked(false);
    }
  };

  connect(TimerHandleSendRecv, &QTimer::timeout, this, [this] { HandleSendRecv(); });
  // The condition is tested again after the send, because an error may have closed the port or the
  // user may have cleared the box meanwhile. start() without an argument reuses the interval given
  // when repeating began.
  connect(TimerRepeat, &QTimer::timeout, this, [this] {
    if (RepeatSendingCheckBox->isChecked() && FTerminal->Connected()) {
      Guard([&] {
        ApplyChoices();
        FTerminal->SendText(QStringToAnsi(SendEdit->text()));
      });
    }
    if (RepeatSendingCheckBox->isChecked() && FTerminal->Connected()) TimerRepeat->start();
  });
  connect(RefreshButton, &QPushButton::clicked, this, [this] {
    RefreshButton->setEnabled(false);
    RefreshPortList();
    RefreshButton->setEnabled(true);
  });
  // Remembers the last name that was not empty, so RefreshPortList can restore the choice after
  // the list was rebuilt.
  connect(PortCombo, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (!text.isEmpty()) FPortName = text;
  });
  connect(ConnectBtn, &QPushButton::clicked, this, [this] { Connect(); });
  connect(DisconnectBtn, &QPushButton::clicked, this, [this] { DisconnectClick(); });
  connect(FlowControlCB, &QComboBox::currentIndexChanged, this, [this] { FlowChanged(); });
  connect(SendBtn, &QPushButton::clicked, this, [this] { SendClick(); });
  connect(SendEdit, &QLineEdit::returnPressed, this, [this] { SendClick(); });
  // The terminal learns of the new text in both modes: with typing on it handles the change as
  // input, with typing off the text goes to ResetTyped.
  connect(SendEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    Guard([&] {
      ApplyChoices();
      if (SendAsTypingCB->isChecked()) FTerminal->SendEditChanged(QStringToAnsi(text));
      else FTerminal->ResetTyped(QStringToAnsi(text));
    });
  });
  connect(AsciiSendButton, &QPushButton::clicked, this, [this] {
    // A spin box can be emptied while it is edited, and its value would then still be an old
    // number, so nothing is sent.
    if (AsciiEdit->text().isEmpty()) return;
    Guard([&] {
      ApplyChoices();
      // Built with an explicit length of 1, so the value 0 is sent as a zero byte as well; 65
      // sends "A".
      FTerminal->SendText(std::string(1, char(AsciiEdit->value())));
    });
  });
  connect(RepeatSendingCheckBox, &QCheckBox::toggled, this, [this] { RepeatClick(); });
  connect(SendFileEdit, &QLineEdit::textChanged, this, [this] { CheckFileNames(); });
  connect(LogFileEdit, &QLineEdit::textChanged, this, [this] { CheckFileNames(); });
  connect(SendFromFileBtn, &QPushButton::clicked, this, [this] { SendFromFileClick(); });
  connect(LogToFileBtn, &QPushButton::clicked, this, [this] { LogToFileClick(); });
  connect(browseSend, &QToolButton::clicked, this, [this] {
    const QString name = QFileDialog::getOpenFileName(this, QString(), SendFileEdit->text(), kFileFilter);
    if (!name.isEmpty()) SendFileEdit->setText(name);
  });
  connect(browseLog, &QToolButton::clicked, this, [this] {
    // The question about overwriting is switched off because an existing file is a normal choice
    // here: the log may be appended to it.
    const QString name = QFileDialog::getSaveFileName(this, QString(), LogFileEdit->text(), kFileFilter, nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (!name.isEmpty()) LogFileEdit->setText(name);
  });
  connect(ClearSendButton, &QPushButton::clicked, this, [this] {
    FTerminal->ClearSend();
    FSendView->Update(FTerminal->SendLines);
  });
  connect(ClearReceiveBtn, &QPushButton::clicked, this, [this] {
    FTerminal->ClearReceive();
    FRecvView->Update(FTerminal->RecvLines);
  });
  connect(ClearMsgButton, &QPushButton::clicked, MsgMemo, &QPlainTextEdit::clear);
  // The click has already toggled the button, so the wish is taken from the terminal's state and
  // the button is then set to what the terminal reports. Without a connection it springs back.
  connect(DtrBtn, &QToolButton::clicked, this, [this] {
    const bool want = !FTerminal->Lamps.Dtr;
    if (FTerminal->Connected()) FTerminal->SetDtr(want);
    DtrBtn->setChecked(FTerminal->Lamps.Dtr);
  });
  connect(RtsBtn, &QToolButton::clicked, this, [this] {
    const bool want = !FTerminal->Lamps.Rts;
    if (FTerminal->Connected()) FTerminal->SetRts(want);
    RtsBtn->setChecked(FTerminal->Lamps.Rts);
  });
  UpdateLineToggles();
  CheckFileNames();
}

// The direction of the layout is itself the record of the arrangement, so there is no second flag
// to keep in step.
bool TfrmTerminal::WideLayout() const { return FControls->direction() == QBoxLayout::LeftToRight; }

// Reports the narrow width in both arrangements. With the wide minimum the panel could not be made
// small enough for resizeEvent to stack the columns.
QSize TfrmTerminal::minimumSizeHint() const {
  return {FNarrowMinimum.width(), WideLayout() ? FWideMinimum.height() : FNarrowMinimum.height()};
}

// Switches at the least width of the wide arrangement: if that is 900, the columns stand side by
// side from 900 and are stacked at 899. Returning when nothing changes keeps the new layout from
// setting off further rounds, and updateGeometry announces the changed minimum height.
void TfrmTerminal::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = width() >= FWideMinimum.width();
  if (wide == WideLayout()) return;
  FControls->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  updateGeometry();
}

TfrmTerminal::~TfrmTerminal() {
  // The timers stop first because their slots use FTerminal.
  TimerHandleSendRecv->stop();
  TimerRepeat->stop();
  // The terminal goes first: its reader stops before the port does.
  FTerminal.reset();
}

// Runs f and turns a standard exception into a terminal error, so it does not escape into Qt's
// event loop. Code after a Guard call is reached after such an error too, which the callers use to
// restore their buttons.
template <class F>
void TfrmTerminal::Guard(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Error(e);
  }
}

void TfrmTerminal::Message(const QString& line) { MsgMemo->appendPlainText(line); }

// The terminal handles the error first; the port list is read again afterwards, because the device
// may have vanished.
void TfrmTerminal::Error(const std::exception& e) {
  FTerminal->HandleError(e.what());
  RefreshPortList();
}

// The state is kept in the property "on" beside the colours, so it can be read without parsing the
// style.
void TfrmTerminal::SetLamp(QLabel* lamp, bool on) {
  lamp->setProperty("on", on);
  lamp->setStyleSheet(on ? "background-color: #30c030; color: black; border: 1px solid #206020;"
                         : "background-color: #505050; color: #c0c0c0; border: 1px solid #303030;");
}

// Copies the choices just before they are used instead of on each click, so the methods that
// connect, send, log or poll call this first. A new option of this kind needs a line here.
// checkedId is -1 when no button is checked, which max turns into the first choice.
void TfrmTerminal::ApplyChoices() {
  TUartTerminal& t = *FTerminal;
  t.LineEnd = static_cast<TLineEnd>(std::max(0, NewLineRadioGroup->checkedId()));
  t.Format = static_cast<TByteFormat>(std::max(0, DataFormatGrp->checkedId()));
  t.AddTimeReceive = AddTimeRcvCB->isChecked();
  t.AddTimeSend = AddTimeSendCB->isChecked();
  t.AppendNewLine = AppendNewLineCheckBox->isChecked();
  t.SupportAscii = SupportASCIICB->isChecked();
  t.HardwareFlow = FlowControlCB->currentIndex() == 1;
}

void TfrmTerminal::RefreshPortList() {
  const QString keep = FPortName;
  // Clearing and filling the list would emit currentTextChanged and overwrite FPortName with the
  // first entry, so the signals stay blocked until the old choice is back.
  PortCombo->blockSignals(true);
  PortCombo->clear();
  for (const std::string& p : TerminalPortList()) PortCombo->addItem(Q(p));
  if (PortCombo->count() > 0) PortCombo->setCurrentIndex(0);
  // A typed device path the system does not list (a pseudo-terminal) stays.
  const int found = PortCombo->findText(keep, Qt::MatchFixedString);
  // The remembered port wins over the first entry. With A and B listed, B selects index 1, an
  // unlisted X stays as typed text, and no remembered name leaves A. The comparison ignores case.
  if (found >= 0) PortCombo->setCurrentIndex(found);
  else if (!keep.isEmpty()) PortCombo->setEditText(keep);
  PortCombo->blockSignals(false);
  // The blocked signal did not update the name, so it is done by hand; an empty field keeps the
  // old name.
  if (!PortCombo->currentText().isEmpty()) FPortName = PortCombo->currentText();
}

// Enabled means the port is closed. The two buttons are opposites, and the connection lamp follows
// them. HandleSendRecv and FormShow read the port state back from DisconnectBtn.
void TfrmTerminal::SetSettingsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{PortCombo, RefreshButton, BaudCombo, StopCombo, ParityCombo,
                                                    ParityCheck, DataCombo, BufferSizeCB, FlowControlCB})
    w->setEnabled(enabled);
  ConnectBtn->setEnabled(enabled);
  DisconnectBtn->setEnabled(!enabled);
  SetLamp(ConnectedLamp, !enabled);
}

// Index 1 is hardware flow control, under which the manual DTR and RTS buttons are hidden.
void TfrmTerminal::UpdateLineToggles() {
  const bool visible = FlowControlCB->currentIndex() != 1;
  DtrBtn->setVisible(visible);
  RtsBtn->setVisible(visible);
}

// Both lines start from off under the new mode. The lamps' state and the buttons are cleared
// together, since the click handlers derive the next state from the lamps.
void TfrmTerminal::FlowChanged() {
  UpdateLineToggles();
  FTerminal->HardwareFlow = FlowControlCB->currentIndex() == 1;
  FTerminal->Lamps.Dtr = FTerminal->Lamps.Rts = false;
  DtrBtn->setChecked(false);
  RtsBtn->setChecked(false);
}

// The captions of the two buttons record whether an operation is running. While one is, its button
// stays enabled whatever the name field holds, so it can be stopped.
void TfrmTerminal::CheckFileNames() {
  SendFromFileBtn->setEnabled(SendFromFileBtn->text() == "Stop Sending" ||
                              SendFileNameUsable(QStringToFileName(SendFileEdit->text())));
  LogToFileBtn->setEnabled(LogToFileBtn->text() == "Stop Logging" ||
                           LogFileNameUsable(QStringToFileName(LogFileEdit->text())));
}

// Gathers the settings from the widgets and opens the port; an empty port name ends the attempt
// silently. The port name is remembered before the attempt, so a failed connection keeps it in the
// list.
void TfrmTerminal::Connect() {
  const QString port = PortCombo->currentText().trimmed();
  if (port.isEmpty()) return;
  FPortName = port;
  ApplyChoices();
  TTerminalSettings s;
  s.Port = QStringToAnsi(port);
  // Takes the text before the first space: "9600 bps" gives 9600.
  s.BaudRate = BaudCombo->currentText().section(' ', 0, 0).toUInt();
  s.StopIndex = StopCombo->currentIndex();
  s.ParityIndex = ParityCombo->currentIndex();
  s.CheckParity = ParityCheck->isChecked();
  // The list begins at five bits, so index 3, "Eight", gives 5 + 3 = 8.
  s.DataBits = 5 + DataCombo->currentIndex();
  s.BufferSize = BufferSizeCB->currentText().toUInt();
  s.FlowIndex = FlowControlCB->currentIndex();
  DtrBtn->setChecked(false);
  RtsBtn->setChecked(false);
  if (FTerminal->Connect(s)) {
    // Covers a repeat box ticked while the port was closed, because RepeatClick starts the timer
    // for an open port only.
    if (RepeatSendingCheckBox->isChecked()) TimerRepeat->start(RepeatAdvSpinEdit->value());
    return;
  }
  // The terminal has written its lines; the dialog tells the user.
  if (FDialogs)
    FDialogs->ShowError("Port Error", "Communication port could not be opened.",
                        "Communication port '" + port + "'" + " could not be opened.");
  RefreshPortList();
}

// Repeating ends first so that no send falls into the closing. If the close fails, the settings
// are unlocked by hand, so the user is not left with a locked panel.
void TfrmTerminal::DisconnectClick() {
  TimerRepeat->stop();
  if (!FTerminal->Disconnect()) {
    Message("Unable to close COM port: " + FPortName + ".");
    SetSettingsEnabled(true);
  }
  RefreshPortList();
}

void TfrmTerminal::SendClick() {
  // The button stays off during the send, since events may be processed meanwhile and a second
  // click would start another send inside the first.
  SendBtn->setEnabled(false);
  Guard([&] {
    ApplyChoices();
    FTerminal->SendText(QStringToAnsi(SendEdit->text()));
  });
  SendBtn->setEnabled(true);
}

// The interval is read when the timer starts, so the field is locked while repeating is on.
// Ticking the box without a connection starts nothing yet; Connect does that later.
void TfrmTerminal::RepeatClick() {
  const bool on = RepeatSendingCheckBox->isChecked();
  RepeatAdvSpinEdit->setEnabled(!on);
  if (on && FTerminal->Connected()) TimerRepeat->start(RepeatAdvSpinEdit->value());
  else if (!on) TimerRepeat->stop();
}

// One button starts and stops, with its caption as the state. If SendFile lets events through, a
// second click runs this method again while the first call is still inside SendFile; it takes the
// stop branch, and the first call then finishes below.
void TfrmTerminal::SendFromFileClick() {
  if (SendFromFileBtn->text() == "Stop Sending") {
    FTerminal->StopSending();
    SendFromFileBtn->setText("Start Sending");
    SendFileEdit->setEnabled(true);
    return;
  }
  if (!SendFileNameUsable(QStringToFileName(SendFileEdit->text())) || !FTerminal->Connected()) return;
  // The caption has to change before SendFile, or a click during the transfer would not be
  // recognised as a stop.
  SendFromFileBtn->setText("Stop Sending");
  SendFileEdit->setEnabled(false);
  Guard([&] {
    ApplyChoices();
    if (!FTerminal->SendFile(QStringToFileName(SendFileEdit->text())))
      Message("Error: " + SendFileEdit->text() + " cannot be read.");
  });
  // Reached after a finished, stopped, unreadable or failed transfer alike, so the controls return
  // to their starting state in each case.
  FTerminal->StopSending();
  SendFromFileBtn->setText("Start Sending");
  SendFileEdit->setEnabled(true);
  CheckFileNames();
}

void TfrmTerminal::LogToFileClick() {
  if (LogToFileBtn->text() == "Stop Logging") {
    LogToFileBtn->setText("Start Logging");
    AppendToLogCheckbox->setEnabled(true);
    LogFileEdit->setEnabled(true);
    FTerminal->StopLogging();
    // Needed after the caption changed back: from now on the button depends on the file name
    // again.
    CheckFileNames();
    return;
  }
  if (!LogFileNameUsable(QStringToFileName(LogFileEdit->text()))) return;
  LogToFileBtn->setText("Stop Logging");
  ApplyChoices();
  FTerminal->StartLogging(QStringToFileName(LogFileEdit->text()), AppendToLogCheckbox->isChecked());
  // The file name and the append choice are used when logging starts, so they stay locked until it
  // stops.
  AppendToLogCheckbox->setEnabled(false);
  LogFileEdit->setEnabled(false);
}

// One round of polling. The timer is stopped for its duration, so events processed inside Tick
// cannot start a second round within the first, and it is started again after an error too.
void TfrmTerminal::HandleSendRecv() {
  TimerHandleSendRecv->stop();
  const bool wasOpen = DisconnectBtn->isEnabled();
  Guard([&] {
    ApplyChoices();
    const bool changed = FTerminal->Tick();
    // Lit for the rounds in which the display changed, so the lamp flickers with the traffic.
    SetLamp(RxLamp, changed);
    if (changed) FRecvView->Update(FTerminal->RecvLines);
    SetLamp(TxLamp, FTerminal->SendDisplayChanged);
    if (FTerminal->SendDisplayChanged) {
      // The terminal raises this flag and the window clears it. The lamp above has to read it
      // first.
      FTerminal->SendDisplayChanged = false;
      FSendView->Update(FTerminal->SendLines);
    }
    // With the port closed, default values are shown and the port is not asked for its lines.
    const TModemLines lines = FTerminal->Connected() ? FTerminal->ModemLines() : TModemLines();
    SetLamp(CtsLamp, lines.Cts);
    SetLamp(DsrLamp, lines.Dsr);
    SetLamp(DcdLamp, lines.Dcd);
    SetLamp(RingLamp, lines.Ri);
  });
  // The reader found the line hung up: the error path closed the port.
  if (wasOpen && !DisconnectBtn->isEnabled()) RefreshPortList();
  TimerHandleSendRecv->start();
}

// Starts a session. The flag is set first so that a further show event does not start another. The
// port list has to be filled before an automatic connection, because Connect reads the port from
// it, and polling begins when the rest is ready.
void TfrmTerminal::FormShow() {
  FSessionOpen = true;
  RefreshPortList();
  FTerminal->ResetReceiveState();
  CheckFileNames();
  FTerminal->ResetTyped(QStringToAnsi(SendEdit->text()));
  UpdateLineToggles();
  DtrBtn->setChecked(false);
  RtsBtn->setChecked(false);
  RepeatAdvSpinEdit->setEnabled(!RepeatSendingCheckBox->isChecked());
  if (AutoConnectCB->isChecked()) {
    Connect();
    // Connect has no result, so the button tells whether it succeeded and can take the focus.
    if (DisconnectBtn->isEnabled()) DisconnectBtn->setFocus();
  } else if (ConnectBtn->isEnabled()) {
    ConnectBtn->setFocus();
  }
  TimerHandleSendRecv->start();
}

void TfrmTerminal::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events also arrive when the panel's tab is raised again; an open session then goes on
  // undisturbed.
  if (!FSessionOpen) FormShow();
}

void TfrmTerminal::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The panel itself was hidden (not a tab raised over it, nor the main
  // window minimised): the session ends.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* dock = qobject_cast<QDockWidget*>(w)) {
      // The nearest dock decides. A dock that was closed is hidden itself and ends the session;
      // one merely covered by another tab is not.
      if (dock->isHidden()) CloseSession();
      return;
    }
  // Without a dock around it, a hide that comes from the window system, such as minimising, leaves
  // the session running.
  if (!event->spontaneous()) CloseSession();
}

// Ends logging, repeating and sending before the port is closed, so nothing still uses it then.
// The polling timer is stopped outside Guard and the buttons are updated after it, so both happen
// even when a step fails.
void TfrmTerminal::CloseSession() {
  FSessionOpen = false;
  TimerHandleSendRecv->stop();
  Guard([&] {
    if (FTerminal->Logging()) {
      LogToFileBtn->setText("Start Logging");
      AppendToLogCheckbox->setEnabled(true);
      LogFileEdit->setEnabled(true);
      FTerminal->StopLogging();
    }
    TimerRepeat->stop();
    FTerminal->StopSending();
    if (FTerminal->Connected()) FTerminal->Disconnect();
    RefreshPortList();
  });
  CheckFileNames();
}

void TfrmTerminal::LoadSettings(const platform::TIniFile& ini) {
  // The storage takes a writable file for both directions, hence the cast; this method only reads
  // through it.
  platform::TFormStorage storage(const_cast<platform::TIniFile&>(ini), "frmTerminal\\");
  storage.RestoreProperties(this, kStored);
  for (QLineEdit* edit : {SendFileEdit, LogFileEdit}) {
    const std::string component = edit->objectName().toStdString();
    // Tested first so that a missing entry leaves the field alone instead of emptying it. The key
    // is the object name plus "_text", as in "LogFileEdit_text".
    if (ini.ValueExists("frmTerminal\\", component + "_text"))
      edit->setText(platform::FileNameToQString(storage.ReadString(component, "text", "")));
  }
  // An index without a button, such as 7 among four formats, returns null and leaves the present
  // choice.
  if (QAbstractButton* b = DataFormatGrp->button(storage.ReadInteger("DataFormatGrp", "ItemIndex", 0)))
    b->setChecked(true);
  if (QAbstractButton* b = NewLineRadioGroup->button(storage.ReadInteger("NewLineRadioGroup", "ItemIndex", 0)))
    b->setChecked(true);
  // Restoring a value equal to the present one sends no change signal, so the dependent buttons
  // are brought up to date explicitly.
  UpdateLineToggles();
  CheckFileNames();
}

// Mirrors LoadSettings: section, component names and the radio groups' "ItemIndex" have to be the
// same in both, or a setting is saved but not found again.
void TfrmTerminal::SaveSettings(platform::TIniFile& ini) const {
  platform::TFormStorage storage(ini, "frmTerminal\\");
  storage.StoreProperties(this, kStored);
  // The file names are the file system's bytes.
  for (const QLineEdit* edit : {SendFileEdit, LogFileEdit})
    storage.WriteString(edit->objectName().toStdString(), "text", QStringToFileName(edit->text()));
  // Stores the button's position, so reordering the captions in the constructor would change the
  // meaning of saved settings.
  storage.WriteInteger("DataFormatGrp", "ItemIndex", DataFormatGrp->checkedId());
  storage.WriteInteger("NewLineRadioGroup", "ItemIndex", NewLineRadioGroup->checkedId());
}

}  // namespace qb::ide::tools
