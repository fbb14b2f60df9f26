/*
 * Builds and runs the bootloader's main window around a TBootEngine. Clicks, shortcuts and dropped
 * files become engine calls; the engine reports back through the event methods at the end, which
 * refresh the history, buttons, lamps, MCU list and progress bar. While the engine waits, its Pump
 * handles window events, so handlers can run inside a call that has not returned yet. RunEngine
 * counts that nesting and closeEvent uses the count to put off closing. Port settings and window
 * geometry are read from an ini file at the start and written back at the end.
 */
#include "bootloader/ui/boot_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include "bootloader/core/boot_settings.h"
#include "bootloader/ui/boot_messages.h"
#include "bootloader/ui/port_setup_dialog.h"
#include "platform/paths.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"
#include "platform/user_folders.h"

#ifndef QB_BOOTLOADER_VERSION
#define QB_BOOTLOADER_VERSION ""
#endif

namespace qb::bootloader {

namespace {

using platform::AnsiToQString;
// File names are the file system's bytes; messages may name files.
using platform::FileNameToQString;
using platform::MessageToQString;
using platform::QStringToFileName;

const QColor kPanelColor(0xFA, 0xFA, 0xFA);
const QColor kRed(0xD0, 0x10, 0x10);
const char* kFamiliesHint = "Supported MCU Families: PIC, AVR, STM32, MSP432, CEC1302/1702";

// A panel of the window: the colour 0xFAFAFA, opaque, without a border.
QFrame* Panel(const char* objectName) {
  auto* frame = new QFrame;
  frame->setObjectName(objectName);
  frame->setFrameShape(QFrame::NoFrame);
  // A child widget normally lets its parent's background show through; without the fill the
  // palette colour set below would not be painted.
  frame->setAutoFillBackground(true);
  QPalette palette = frame->palette();
  palette.setColor(QPalette::Window, kPanelColor);
  frame->setPalette(palette);
  return frame;
}

QLabel* BoldLabel(const QString& text, const char* objectName = nullptr) {
  auto* label = new QLabel(text);
  if (objectName != nullptr) label->setObjectName(objectName);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

QPushButton* Button(const char* objectName, const QString& caption, const QString& tip) {
  auto* button = new QPushButton(caption);
  button->setObjectName(objectName);
  button->setToolTip(tip);
  button->setAutoDefault(false);
  button->setMinimumWidth(130);
  return button;
}

// A numbered step: the digit, its title and its controls.
QFrame* Step(int digit, const QString& title, const char* objectName, QLayout* controls) {
  QFrame* panel = Panel(objectName);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(8, 6, 10, 6);
  row->addWidget(new TStepDigit(digit));
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  column->addWidget(BoldLabel(title));
  column->addLayout(controls);
  row->addLayout(column, 1);
  return panel;
}

// Cuts each run from "<" to the next ">", so "<b>ABC</b> 1" becomes "ABC 1". Character entities
// are not decoded.
QString PlainOf(const std::string& html) {
  QString text = AnsiToQString(html);
  text.remove(QRegularExpression("<[^>]*>"));
  return text;
}

}  // namespace

// ---- lamps and digits ------------------------------------------------------------

TComLed::TComLed(const QString& caption, const QColor& onColor, QWidget* parent)
    : QWidget(parent), FCaption(caption), FOnColor(onColor) {
  // A fixed policy makes layouts give the lamp exactly its sizeHint(), on which the painting below
  // relies.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TComLed::SetState(bool on) {
  // Engine events may set the same state many times over; only a real change asks for a repaint.
  if (FState == on) return;
  FState = on;
  update();
}

QSize TComLed::sizeHint() const {
  const QFontMetrics metrics(font());
  // The height leaves 22 pixels for the lamp above one line of text. A caption 20 pixels wide
  // gives max(30, 28) = 30, one of 40 gives 48.
  return {std::max(30, metrics.horizontalAdvance(FCaption) + 8), 22 + metrics.height()};
}

void TComLed::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The lamp is 16 pixels wide and centred: in a widget of width 30 it runs from x = 7 to 23. It
  // ends at y = 18, just above the caption, which starts at 20.
  const QRectF lamp(width() / 2.0 - 8, 2, 16, 16);
  const QColor base = FState ? FOnColor : QColor(0x5A, 0x5A, 0x5A);
  // The gradient's centre is moved up and to the left, which gives the lamp a highlight and makes
  // it look round.
  QRadialGradient light(lamp.center() - QPointF(3, 3), 11);
  light.setColorAt(0, FState ? base.lighter(170) : QColor(0x9A, 0x9A, 0x9A));
  light.setColorAt(1, FState ? base : base.darker(130));
  painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
  painter.setBrush(light);
  painter.drawEllipse(lamp);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRect(0, 20, width(), height() - 20), Qt::AlignHCenter | Qt::AlignTop, FCaption);
}

TStepDigit::TStepDigit(int digit, QWidget* parent) : QWidget(parent), FDigit(digit) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void TStepDigit::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont digit = font();
  digit.setPixelSize(34);
  digit.setBold(true);
  painter.setFont(digit);
  painter.setPen(kRed);
  painter.drawText(rect(), Qt::AlignCenter, QString::number(FDigit));
}

// Replaces leading folders by "..." until the path fits `width` pixels, dropping one more folder
// on each pass. "/home/work/fw/app.hex" is tried as "/.../work/fw/app.hex", then
// "/.../fw/app.hex", then "/.../app.hex". A relative "a/b/c.hex" goes through ".../b/c.hex" to
// ".../c.hex".
QString ShortenPath(const QString& path, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(path) <= width) return path;
  QStringList parts = path.split('/');
  // parts: "" (root) or the first folder, ..., the file name.
  for (int first = parts.front().isEmpty() ? 1 : 0; first < parts.size() - 1; ++first) {
    QStringList shortened = parts.mid(0, first);
    shortened << "..." << parts.mid(first + 1);
    const QString candidate = shortened.join('/');
    if (metrics.horizontalAdvance(candidate) <= width) return candidate;
    // The list now has "..." in place of the dropped folder. Taking it out again below leaves the
    // folders still to be tried, so the next candidate has one "..." and not two.
    parts = shortened;
    // Keep the "..." and go on with the next folder.
    parts.removeAt(first);
    // The next folder has moved into this index, so the step back cancels the loop's increment.
    --first;
    // Nothing but the file name is left to drop, and that is kept.
    if (first + 1 >= parts.size() - 1) break;
  }
  // The shortest form is returned even if it is still wider than `width`; the file name itself is
  // never cut.
  return (parts.front().isEmpty() ? "/.../" : ".../") + parts.back();
}

// ---- the window --------------------------------------------------------------------

TqBoot::TqBoot(TqBootOptions options, IBootMessages& messages, IBootDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), FOptions(std::move(options)), FMessages(messages), FDialogs(dialogs) {
  if (FOptions.SettingsFile.empty()) FOptions.SettingsFile = SettingsFileName();
  // The engine comes first: BuildControls() ends in StateChanged(), which asks it for its state.
  // It works on this window's own FPort and reports to this window as its IBootEvents.
  FEngine = std::make_unique<TBootEngine>(FPort, static_cast<IBootEvents&>(*this));
  FEngine->MaxWaitPolls = FOptions.MaxWaitPolls;
  FEngine->MaxWaitSeconds = FOptions.MaxWaitSeconds;
  FEngine->PortList = FOptions.PortList;
  // The window paints and takes clicks while the engine waits.
  FEngine->Pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
  // The order matters. RestoreSettings() overrides the default size set by BuildControls() and
  // needs its minimum size, and FormCreate() may write to the history, which must exist by then.
  BuildControls();
  RestoreSettings();
  FormCreate();
}

TqBoot::~TqBoot() {
  // Covers a window destroyed without having been closed; after a normal close FSaved is set and
  // the file is not written a second time.
  if (!FSaved) SaveSettings();
}

// Most widgets here are created without a parent. They get one when their layout is installed on a
// panel or on the central widget, and are then deleted along with it.
void TqBoot::BuildControls() {
  setObjectName("frmqBoot");
  setWindowTitle(QString("Orventa Bootloader v") + QB_BOOTLOADER_VERSION);
  setAcceptDrops(true);
  auto* central = new QWidget;
  central->setObjectName("Background");
  central->setAutoFillBackground(true);
  QPalette background = central->palette();
  background.setColor(QPalette::Window, QColor(0xE4, 0xE6, 0xEA));
  central->setPalette(background);
  setCentralWidget(central);

  LabelTitle = new QLabel("quorBootloader");
  LabelTitle->setObjectName("LabelTitle");
  QFont title = LabelTitle->font();
  title.setPixelSize(26);
  title.setBold(true);
  LabelTitle->setFont(title);
  QPalette red = LabelTitle->palette();
  red.setColor(QPalette::WindowText, kRed);
  LabelTitle->setPalette(red);

  // Step 1: the port.
  JvLabel6 = BoldLabel("", "JvLabel6");
  JvLabel7 = BoldLabel("", "JvLabel7");
  ButtonSetupPort = Button("ButtonSetupPort", "Change Settings", "Set up the serial port (Ctrl+E)");
  auto* port = new QGridLayout;
  port->addWidget(new QLabel("COM Port:"), 0, 0);
  port->addWidget(JvLabel6, 0, 1);
  port->addWidget(new QLabel("Baud Rate:"), 1, 0);
  port->addWidget(JvLabel7, 1, 1);
  port->addWidget(ButtonSetupPort, 0, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
  port->setColumnStretch(1, 1);
  // Steps 2 to 4: one button each.
  ButtonConnect = Button("ButtonConnect", "Connect", "Open the port and wait for the board's ID (Ctrl+K)");
  ButtonOpenHex = Button("ButtonOpenHex", "Browse for HEX", "Open the HEX file to upload (Ctrl+O)");
  ButtonStartBootloader =
      Button("ButtonStartBootloader", "Begin uploading", "Upload the HEX file; press again to stop (Ctrl+U)");
  // Puts a button at the right edge of its step: the stretch before it takes up the free width.
  auto single = [](QPushButton* button) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button);
    return row;
  };
  auto* steps = new QVBoxLayout;
  steps->setSpacing(6);
  steps->addWidget(Step(1, "Setup port", "GroupSetupPort", port));
  steps->addWidget(Step(2, "Connect to MCU", "GroupConnect", single(ButtonConnect)));
  steps->addWidget(Step(3, "Choose HEX file", "GroupOpenHex", single(ButtonOpenHex)));
  steps->addWidget(Step(4, "Start bootloader", "GroupStart", single(ButtonStartBootloader)));

  // The MCU list.
  QFrame* mcu = Panel("GroupMcu");
  MCUComboBox = new QComboBox;
  MCUComboBox->setObjectName("MCUComboBox");
  MCUComboBox->setEnabled(false);
  MCUComboBox->setMinimumWidth(170);
  // Keeps the width of the box independent of its entries, so a long device name does not widen
  // the window.
  MCUComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // Lets eventFilter() see mouse presses on the box, for the hint on the MCU families.
  MCUComboBox->installEventFilter(this);
  btnNewDevice = new QToolButton;
  btnNewDevice->setObjectName("btnNewDevice");
  btnNewDevice->setText("+");
  btnNewDevice->setToolTip("Add a device to the list");
  btnDeleteDevice = new QToolButton;
  btnDeleteDevice->setObjectName("btnDeleteDevice");
  btnDeleteDevice->setText(QString::fromUtf8("\u2212"));
  btnDeleteDevice->setToolTip("Remove devices from the list");
  auto* mcuRow = new QHBoxLayout;
  mcuRow->addWidget(MCUComboBox, 1);
  mcuRow->addWidget(btnDeleteDevice);
  mcuRow->addWidget(btnNewDevice);
  auto* mcuColumn = new QVBoxLayout(mcu);
  mcuColumn->setContentsMargins(8, 6, 8, 8);
  mcuColumn->addWidget(BoldLabel("Select MCU"));
  mcuColumn->addLayout(mcuRow);

  // The history.
  QFrame* history = Panel("GroupHistory");
  MemoHistoryWindow = new QPlainTextEdit;
  MemoHistoryWindow->setObjectName("MemoHistoryWindow");
  MemoHistoryWindow->setReadOnly(true);
  MemoHistoryWindow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoHistoryWindow->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  MemoHistoryWindow->setMinimumHeight(120);
  auto* historyColumn = new QVBoxLayout(history);
  historyColumn->setContentsMargins(8, 6, 8, 8);
  historyColumn->addWidget(BoldLabel("History Window"));
  historyColumn->addWidget(MemoHistoryWindow, 1);

  // The progress.
  QFrame* progress = Panel("GroupProgress");
  ProgressBar1 = new QProgressBar;
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
  auto* progressRow = new QHBoxLayout(progress);
  progressRow->setContentsMargins(8, 6, 8, 6);
  auto* progressCaption = new QLabel("Bootloading\nprogress bar");
  progressCaption->setObjectName("LabelProgress");
  progressRow->addWidget(progressCaption);
  progressRow->addWidget(ProgressBar1, 1);

  // The signal lamps.
  QFrame* signalPanel = Panel("GroupSignals");
  ComLedConnect = new TComLed("Conn", QColor(0x20, 0xC0, 0x30));
  ComLedConnect->setObjectName("ComLedConnect");
  ComLedConnect->setToolTip("Connected");
  ComLedRx = new TComLed("Rx", QColor(0xF0, 0xC0, 0x10));
  ComLedRx->setObjectName("ComLedRx");
  ComLedRx->setToolTip("Received Data");
  ComLedTx = new TComLed("Tx", QColor(0xF0, 0x50, 0x20));
  ComLedTx->setObjectName("ComLedTx");
  ComLedTx->setToolTip("Transmitted Data");
  auto* lamps = new QHBoxLayout(signalPanel);
  lamps->setContentsMargins(8, 6, 8, 6);
  lamps->addWidget(BoldLabel("Signals"));
  lamps->addWidget(ComLedConnect);
  lamps->addWidget(ComLedRx);
  lamps->addWidget(ComLedTx);
  // One timer per lamp puts it out again; Flash() lights the lamp and starts the timer.
  FRxTimer = new QTimer(this);
  FRxTimer->setSingleShot(true);
  connect(FRxTimer, &QTimer::timeout, this, [this] { ComLedRx->SetState(false); });
  FTxTimer = new QTimer(this);
  FTxTimer->setSingleShot(true);
  connect(FTxTimer, &QTimer::timeout, this, [this] { ComLedTx->SetState(false); });

  auto* right = new QVBoxLayout;
  right->setSpacing(6);
  right->addWidget(mcu);
  right->addWidget(history, 1);
  auto* columns = new QHBoxLayout;
  columns->setSpacing(8);
  columns->addLayout(steps, 0);
  columns->addLayout(right, 1);
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  bottom->addWidget(progress, 1);
  bottom->addWidget(signalPanel);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(10, 6, 10, 8);
  layout->setSpacing(6);
  layout->addWidget(LabelTitle);
  layout->addLayout(columns, 1);
  layout->addLayout(bottom);

  StatusPanel = new QLabel(kNoFilesOpened);
  StatusPanel->setObjectName("StatusPanel");
  StatusPanel->setContentsMargins(2, 0, 2, 0);
  // A label otherwise asks for room for its whole text, and a long HEX path would keep the window
  // from being made narrower.
  StatusPanel->setMinimumWidth(1);
  statusBar()->setObjectName("StatusBar1");
  statusBar()->setSizeGripEnabled(true);
  statusBar()->addWidget(StatusPanel, 1);

  setTabOrder(ButtonSetupPort, ButtonConnect);
  setTabOrder(ButtonConnect, ButtonOpenHex);
  setTabOrder(ButtonOpenHex, ButtonStartBootloader);
  setTabOrder(ButtonStartBootloader, MCUComboBox);
  setTabOrder(MCUComboBox, btnDeleteDevice);
  setTabOrder(btnDeleteDevice, btnNewDevice);
  setTabOrder(btnNewDevice, MemoHistoryWindow);

  connect(ButtonSetupPort, &QPushButton::clicked, this, &TqBoot::ButtonSetupPortClick);
  connect(ButtonConnect, &QPushButton::clicked, this, &TqBoot::ButtonConnectClick);
  connect(ButtonOpenHex, &QPushButton::clicked, this, &TqBoot::ButtonOpenHexClick);
  connect(ButtonStartBootloader, &QPushButton::clicked, this, &TqBoot::ButtonStartBootloaderClick);
  // `activated` is sent for a choice by the user, not for setCurrentIndex(), so refilling the list
  // does not choose an MCU.
  connect(MCUComboBox, &QComboBox::activated, this, &TqBoot::MCUComboBoxChange);
  connect(btnNewDevice, &QToolButton::clicked, this, &TqBoot::btnNewDeviceClick);
  connect(btnDeleteDevice, &QToolButton::clicked, this, &TqBoot::btnDeleteDeviceClick);
  // The keys click the button instead of calling the handler, so a button that StateChanged() has
  // disabled is out of reach for its shortcut as well.
  auto shortcut = [this](const QKeySequence& keys, QPushButton* button) {
    connect(new QShortcut(keys, this), &QShortcut::activated, button, [button] {
      if (button->isEnabled()) button->click();
    });
  };
  shortcut(QKeySequence("Ctrl+E"), ButtonSetupPort);
  shortcut(QKeySequence("Ctrl+K"), ButtonConnect);
  shortcut(QKeySequence("Ctrl+O"), ButtonOpenHex);
  shortcut(QKeySequence("Ctrl+U"), ButtonStartBootloader);
  // Escape ends a wait or an upload and does nothing when the engine is idle.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
    if (FEngine->Busy()) FEngine->Stop();
  });
  // Goes through close() and so through closeEvent(), which saves the settings and holds back
  // while the engine is running.
  connect(new QShortcut(QKeySequence::Quit, this), &QShortcut::activated, this, &QWidget::close);

  setMinimumSize(640, 430);
  resize(700, 460);
  // Brings captions and enabled states in line with the engine before the window is first seen.
  StateChanged();
}

void TqBoot::FormCreate() {
  try {
    // The devices must be loaded before the MCU list is filled and the command line is run. An
    // exception here skips both, and the window still opens, with the error in its history.
    FEngine->Devices.LoadFromXml(FOptions.Files.FileToRead());
    McuListChanged();
    FEngine->CommandLine(FOptions.ProgramPath, FOptions.Arguments);
  } catch (const std::exception& e) {
    RefusedLoad(e);
  }
}

void TqBoot::RefusedLoad(const std::exception& error) {
  // The history keeps what the box said once the box is gone.
  History(std::string("Error: ") + error.what());
  FMessages.Error(this, MessageToQString(error.what()));
}

void TqBoot::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Qt sends a show event each time the window is shown again; the start-up work must run once.
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TqBoot::FormShow() {
  // The labels are filled after this check, so they show the port settings as it leaves them.
  FEngine->CheckComPort();
  ShowPortLabels(false);
  StateChanged();
}

// `customByName` matters just for a rate that IsNamedBaudRate() does not know: true shows
// kCustomRate, false the number. A known rate is shown as its number either way.
void TqBoot::ShowPortLabels(bool customByName) {
  const platform::TSerialSettings& settings = FPort.Settings();
  JvLabel6->setText(AnsiToQString(settings.Port));
  const bool named = platform::IsNamedBaudRate(settings.BaudRate);
  JvLabel7->setText(named || !customByName ? QString::number(settings.BaudRate) : QString(kCustomRate));
}

void TqBoot::RestoreSettings() {
  platform::TIniFile ini(FOptions.SettingsFile);
  LoadPortSettings(ini, FPort.Settings());
  const int width = ini.ReadInteger(kSettingsSection, "frmqBoot_Width", 0);
  const int height = ini.ReadInteger(kSettingsSection, "frmqBoot_Height", 0);
  // A missing or zero size keeps the default. A stored one is raised to the minimum of 640 by 430
  // where needed: 500 by 600 becomes 640 by 600.
  if (width > 0 && height > 0) resize(std::max(width, minimumWidth()), std::max(height, minimumHeight()));
  // The key's presence is tested, not its value, because 0 and negative numbers are valid
  // positions.
  if (ini.ValueExists(kSettingsSection, "frmqBoot_Left"))
    move(ini.ReadInteger(kSettingsSection, "frmqBoot_Left", 0), ini.ReadInteger(kSettingsSection, "frmqBoot_Top", 0));
  // Set after size and position, so that leaving the maximized state returns to the geometry just
  // restored.
  if (ini.ReadString(kSettingsSection, "frmqBoot_WindowState", "") == "Maximized")
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TqBoot::SaveSettings() {
  // Set before writing, so the destructor does not save again.
  FSaved = true;
  platform::TIniFile ini(FOptions.SettingsFile);
  StorePortSettings(ini, FPort.Settings());
  // For a maximized window this is the geometry it would return to. Storing the maximized size
  // instead would lose the user's own size. geometry() stands in when Qt has no valid normal
  // geometry.
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  ini.WriteInteger(kSettingsSection, "frmqBoot_Left", normal.x());
  ini.WriteInteger(kSettingsSection, "frmqBoot_Top", normal.y());
  ini.WriteInteger(kSettingsSection, "frmqBoot_Width", normal.width());
  ini.WriteInteger(kSettingsSection, "frmqBoot_Height", normal.height());
  ini.WriteString(kSettingsSection, "frmqBoot_WindowState", isMaximized() ? "Maximized" : "Normal");
  // The folder has to exist before UpdateFile() writes the file into it.
  platform::ForceFolder(platform::ExtractFilePath(FOptions.SettingsFile));
  ini.UpdateFile();
}

void TqBoot::closeEvent(QCloseEvent* event) {
  // A close may arrive through Pump in the middle of an engine call. Going ahead would let the
  // window, and the engine with it, go away under the code that is still running.
  if (FEngineDepth > 0) {
    // The engine is inside a wait: end it, and close when it has returned.
    FCloseRequested = true;
    FEngine->Stop();
    event->ignore();
    return;
  }
  SaveSettings();
  QMainWindow::closeEvent(event);
}

// Wraps engine calls that may wait. A click handled during the wait enters here again: the depth
// goes from 1 to 2 and back to 1, and only the outermost return, at 0, carries out a close that
// was put off.
void TqBoot::RunEngine(const std::function<void()>& call) {
  ++FEngineDepth;
  call();
  --FEngineDepth;
  if (FEngineDepth == 0 && FCloseRequested) {
    FCloseRequested = false;
    // Queued rather than called, so the handler that led here returns first. The new closeEvent()
    // then finds depth 0 and saves.
    QTimer::singleShot(0, this, &QWidget::close);
  }
}

QStringList TqBoot::HistoryLines() const {
  QStringList lines = MemoHistoryWindow->toPlainText().split('\n');
  // Splitting an empty text gives one empty string; an empty history is to give an empty list.
  if (lines.size() == 1 && lines.front().isEmpty()) lines.clear();
  return lines;
}

QString TqBoot::StatusPanelText() const { return MessageToQString(FEngine->StatusText()); }

// ---- handlers -----------------------------------------------------------------------

void TqBoot::ButtonSetupPortClick() {
  if (!FEngine->SetupPortAllowed()) return;
  // The dialog works on a copy, and the port takes it over only after the user has accepted.
  platform::TSerialSettings settings = FPort.Settings();
  std::vector<std::string> ports;
  // A port list that cannot be obtained is no reason to refuse the dialog; it opens with `ports`
  // empty.
  try {
    if (FOptions.PortList) ports = FOptions.PortList();
  } catch (const std::exception&) {
  }
  if (FDialogs.SetupPort(this, settings, ports)) FPort.Settings() = settings;
  ShowPortLabels(true);
  // Called after a cancel as well, so the engine learns in both cases that the dialog is over.
  FEngine->SetupPortDone();
}

void TqBoot::ButtonConnectClick() {
  RunEngine([this] { FEngine->Connect(); });
}

void TqBoot::ButtonOpenHexClick() {
  // The engine is asked before the dialog opens, so the user does not pick a file that would then
  // be refused.
  if (!FEngine->OpenHexAllowed()) return;
  const QString path = FDialogs.OpenHexFile(this);
  if (path.isEmpty()) return;
  FEngine->OpenHexFile(QStringToFileName(path));
}

void TqBoot::ButtonStartBootloaderClick() {
  // A second press comes in while the first call is still waiting. This nested call asks for the
  // stop and returns, after which the outer one can finish.
  RunEngine([this] { FEngine->StartOrStopUpload(); });
}

// The index is the row in the box. McuListChanged() adds the rows in the order of the engine's
// McuList(), so it serves as an index into that list too.
void TqBoot::MCUComboBoxChange(int index) { FEngine->ChooseMcu(index); }

void TqBoot::btnNewDeviceClick() {
  if (!FEngine->Busy()) FDialogs.AddDevice(this, FOptions.Files, FMessages);
}

void TqBoot::btnDeleteDeviceClick() {
  if (!FEngine->Busy()) FDialogs.RemoveDevice(this, FOptions.Files, FMessages);
}

void TqBoot::FilesDropped(const std::vector<std::string>& paths) {
  RunEngine([&] {
    // Caught inside the wrapped call, so that RunEngine() gets to count its depth down again.
    try {
      if (!FEngine->DropFiles(paths)) FMessages.Task(this, "", "Please connect first to the hardware.", "");
    } catch (const std::exception& e) {
      RefusedLoad(e);
    }
  });
}

void TqBoot::dragEnterEvent(QDragEnterEvent* event) {
  // Without this acceptance Qt sends no dropEvent() to the window.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TqBoot::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  // Addresses that are not local files are left out, so the list handed on may be shorter than the
  // drop, or empty.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(QStringToFileName(url.toLocalFile()));
  // Accepted first, since handling the files may wait in the engine or open a box.
  event->acceptProposedAction();
  FilesDropped(paths);
}

bool TqBoot::eventFilter(QObject* watched, QEvent* event) {
  // Shows the hint below the box for 5000 milliseconds, unless a tool tip is already up. The press
  // is passed on afterwards, so the list still opens.
  if (watched == MCUComboBox && event->type() == QEvent::MouseButtonPress && !QToolTip::isVisible())
    QToolTip::showText(MCUComboBox->mapToGlobal(QPoint(0, MCUComboBox->height())), kFamiliesHint, MCUComboBox, {},
                       5000);
  return QMainWindow::eventFilter(watched, event);
}

void TqBoot::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The room for the path has changed, so it is shortened anew from the full path.
  StatusChanged();
}

// ---- engine events ------------------------------------------------------------------

void TqBoot::History(const std::string& line) {
  const QString text = MessageToQString(line);
  MemoHistoryWindow->appendPlainText(text);
  emit HistoryAdded(text);
}

// Derives every button's state from the engine and the port afresh, so it can be called at any
// time and as often as needed.
void TqBoot::StateChanged() {
  const TBootState state = FEngine->State();
  const bool open = FPort.Connected();
  const bool busy = FEngine->Busy();
  // While the board is being identified this button is the way to give up, so it stays enabled
  // then; during an upload it is disabled.
  ButtonConnect->setText(state == TBootState::Identifying ? "Waiting... Disconnect" : open ? "Disconnect" : "Connect");
  ButtonConnect->setEnabled(state != TBootState::Uploading);
  ButtonSetupPort->setEnabled(!busy);
  ButtonOpenHex->setEnabled(!busy);
  ButtonStartBootloader->setText(FEngine->Running() ? "Stop uploading" : "Begin uploading");
  // Enabled when idle, to start, and while Running(), to stop. Busy with anything else, or
  // identifying, disables it.
  ButtonStartBootloader->setEnabled(state != TBootState::Identifying && !(busy && !FEngine->Running()));
  MCUComboBox->setEnabled(FEngine->McuListEnabled() && !busy);
  btnNewDevice->setEnabled(!busy);
  btnDeleteDevice->setEnabled(!busy);
  ComLedConnect->SetState(open);
  // With the port closed the lamps go out at once instead of waiting for their timers.
  if (!open) {
    ComLedRx->SetState(false);
    ComLedTx->SetState(false);
  }
}

void TqBoot::McuListChanged() {
  // Keeps the box from sending signals while it is emptied and refilled.
  const QSignalBlocker block(MCUComboBox);
  MCUComboBox->clear();
  for (const TMcuListItem& item : FEngine->McuList()) {
    // Each row carries the device index under the default role and the marked-up text under the
    // next one; the box itself shows the text without tags.
    MCUComboBox->addItem(PlainOf(item.Html), item.DeviceIndex);
    MCUComboBox->setItemData(MCUComboBox->count() - 1, AnsiToQString(item.Html), Qt::UserRole + 1);
  }
  MCUComboBox->setCurrentIndex(FEngine->McuListIndex());
  // Whether the box may be used can depend on the new list.
  StateChanged();
}

void TqBoot::StatusChanged() {
  // resizeEvent() leads here too, so both objects are checked before use.
  if (FEngine == nullptr || StatusPanel == nullptr) return;
  const std::string& path = FEngine->HexPath();
  if (path.empty()) {
    StatusPanel->setText(kNoFilesOpened);
    StatusPanel->setToolTip({});
    return;
  }
  const QFontMetrics metrics(StatusPanel->font());
  // What is left for the path: with a bar of 700 pixels, a "W" of 12 and ": " of 6, it is 700 - 12
  // - 6 - 24 = 658. At least 40 is used below, which keeps the width positive for a very narrow
  // bar.
  const int room = statusBar()->width() - metrics.horizontalAdvance('W') - metrics.horizontalAdvance(": ") - 24;
  StatusPanel->setText(": " + ShortenPath(FileNameToQString(path), metrics, std::max(room, 40)));
  // The tool tip holds the full path, as the panel may show a shortened one.
  StatusPanel->setToolTip(FileNameToQString(path));
}

void TqBoot::ProgressChanged(int position, int maximum) {
  // A maximum of 0 would turn the bar into a busy indicator.
  ProgressBar1->setRange(0, std::max(maximum, 1));
  // Clamped because QProgressBar ignores a value outside its range: 300 of 256 shows as 256, and 5
  // of 0 as 1 of 1.
  ProgressBar1->setValue(std::clamp(position, 0, std::max(maximum, 1)));
}

void TqBoot::Flash(TComLed* led, QTimer* timer) {
  led->SetState(true);
  // Starting a running timer restarts it, so the lamp goes out 60 milliseconds after the last
  // event and stays lit during steady traffic.
  timer->start(60);
}

void TqBoot::DataReceived() { Flash(ComLedRx, FRxTimer); }
void TqBoot::DataSent() { Flash(ComLedTx, FTxTimer); }
void TqBoot::PortOpened() { ComLedConnect->SetState(true); }

void TqBoot::UploadFinished(const std::string& content, const std::string& expanded) {
  // The user is already closing the window; a modal box here would hold up the return to
  // RunEngine(), which performs the close.
  if (FCloseRequested) return;
  FMessages.Task(this, "Reset MCU.", MessageToQString(content), MessageToQString(expanded));
}

}  // namespace qb::bootloader
