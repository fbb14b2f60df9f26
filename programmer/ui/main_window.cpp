/*
 * Puts the main window over the model: user actions from menus, buttons and keys go to the model,
 * and the model's callbacks bring its state back into the widgets. Those callbacks capture the
 * window, so the constructor sets them before it starts the model and the destructor clears them.
 * The view of the current device form is replaced whenever the model changes that form. Options go
 * from the registry file into options_ and from there to the model, the hints and the theme.
 * Command line jobs wait in a queue and run one at a time, one step per turn of the event loop,
 * and report their status through a callback.
 */
#include "programmer/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QProcess>
#include <QStyleFactory>
#include <QToolButton>
#include <QCheckBox>
#include <QDateTime>
#include <unistd.h>
#include <filesystem>

#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"
#include "programmer/core/forms/device_form.h"
#include "programmer/ui/device_form_view.h"
#include "programmer/ui/dump_windows.h"
#include "programmer/ui/log_windows.h"
#include "programmer/ui/options_dialog.h"
#include "programmer/ui/qt_services.h"
#include "programmer/ui/usb_window.h"

namespace qb::programmer::ui {

using platform::AnsiToQString;

namespace {

// Makes a sunken status label. Plain text is set because file names are shown here, and one with a
// "<" in it must not be taken for markup. A width of 0 leaves the size to the layout or to the
// caller.
QLabel* Panel(QWidget* parent, int width, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setTextFormat(Qt::PlainText);
  label->setContentsMargins(1, 0, 1, 0);
  if (width > 0) label->setFixedWidth(width);
  return label;
}

QPushButton* PanelButton(const char* text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(QString::fromLatin1(text), parent);
  b->setObjectName(name);
  // With tab focus only, clicking a button does not take the keyboard focus away from the current
  // control.
  b->setFocusPolicy(Qt::TabFocus);
  b->setMinimumHeight(24);
  return b;
}

}  // namespace

// The programmer panel of the CODE status bar: one 18-pixel slot per
// attached programmer, the selected one filled; a click selects a slot.
class TProgrammerSlots final : public QFrame {
 public:
  // Holds no copy of the device list: painting and clicks use the link's list as it is at that
  // moment. The link must outlive this widget, and whoever changes the list has to call update().
  TProgrammerSlots(ProgrammerLink& link, QWidget* parent) : QFrame(parent), link_(link) {
    setObjectName("ProgrammerSlots");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedWidth(100);
    setToolTip(QStringLiteral("<b>USB Device</b><br>Show USB Programer connection"));
  }
  static constexpr int kSlot = 18;
  // A slot was chosen: the list window selects the same line.
  std::function<void()> OnSelected;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& devices = link_.Devices();
    // Drawing stops at the first slot that would start beyond the right edge: at a width of 100, i
    // * 18 stays below it up to i = 5, so at most six slots are drawn.
    for (std::size_t i = 0; i < devices.size() && static_cast<int>(i) * kSlot < width(); ++i) {
      // Each mark starts 4 pixels into its slot and is 12 wide: slot 0 covers x from 4 to 16 and
      // slot 1 from 22 to 34, which leaves a gap of 6.
      const QRectF r(static_cast<double>(i) * kSlot + 4, 4, kSlot - 6, height() - 8);
      p.setPen(QColor(0, 0, 128));
      p.setBrush(devices[i].Selected ? QColor(40, 160, 60) : QColor(230, 230, 230));
      p.drawRoundedRect(r, 2, 2);
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The position is turned into a slot by whole division: x = 40 gives 40 / 18 = 2, the third
    // programmer. Gaps belong to the slot on their left.
    const int slot = static_cast<int>(event->position().x()) / kSlot;
    // The selection is exclusive, so the old marks are cleared before the link is told of the new
    // choice.
    for (TDevice& d : link_.MutableDevices()) d.Selected = false;
    link_.ListBox_DevicesClick(slot);
    if (OnSelected) OnSelected();
    update();
  }

 private:
  ProgrammerLink& link_;
};

// The order of the steps matters. The status bars come first because their width decides the width
// of the window, the event log has to exist before the windows that read it, and all widgets and
// callbacks must be in place before FormCreate lets the model report changes. The model is kept by
// reference and must outlive the window.
TForm_MAIN::TForm_MAIN(TMainModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
  setObjectName("Form_MAIN");
  QFont small = font();
  small.setPointSizeF(8);
  setFont(small);
  auto* client = new QWidget(this);
  setCentralWidget(client);
  const int areaHeight = kClientHeight - 3 * kStatusHeight;
  // The client area is as wide as the main status bar's panels need.
  QWidget* bars = BuildStatusBars(client);
  clientWidth_ = std::max(kClientWidth, bars->minimumSizeHint().width());
  client->setFixedSize(clientWidth_, kClientHeight);
  bars->setGeometry(0, areaHeight, clientWidth_, 3 * kStatusHeight);
  formArea_ = new QWidget(client);
  formArea_->setGeometry(0, 0, clientWidth_ - kPanelWidth, areaHeight);
  QWidget* panel = BuildButtonPanel(client);
  panel->setGeometry(clientWidth_ - kPanelWidth, 0, kPanelWidth, areaHeight);
  BuildMenus();
  // BuildWindows hands this log to the message window by reference, so it has to be created first.
  driverEvents_ = std::make_unique<TDriverEventLog>(model_.SettingsFolder());
  BuildWindows();

  model_.OnChanged = [this] { Refresh(); };
  model_.OnFormClosing = [this] { FormClosing(); };
  model_.OnFormChanged = [this] { FormChanged(); };
  // Closing is put off to the event loop. Done directly, closeEvent would remove the form view and
  // close the model while the model is still inside the call that asked for it.
  model_.OnQuit = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
  model_.State().OnStatusChanged = [this] { RefreshStatus(); };
  model_.Link().OnProgress = [this] { RefreshProgress(); };
  // A refresh of the programmer list: the list window follows it, and the
  // programmer panel is enabled while a programmer is attached.
  model_.Link().OnDevicesChanged = [this] {
    FormUSB->RefreshList();
    Slots->setEnabled(!model_.Link().Devices().empty());
    Slots->update();
  };
  model_.Link().OnDriverEvent = [this](const ProgrammerLink::TDriverEvent& e) { DriverEvent(e); };
  // The abort flag is raised only while a device form is open.
  escape_ = std::make_unique<TEscapeFilter>([this] {
    if (model_.CurrentDeviceForm()) model_.Link().AbortFlag = true;
  });
  qApp->installEventFilter(escape_.get());
  // Installed on the application, the filter sees keys meant for any control before the control
  // does. Qt asks the filter installed last first, so this window's filter runs before the Escape
  // filter.
  qApp->installEventFilter(this);

  model_.FormCreate();
  // WindowPositions holds x and y pairs: 0 and 1 for this window, 2 and 3 for the CODE dump, 4 and
  // 5 for the DATA dump.
  move(model_.WindowPositions[0], model_.WindowPositions[1]);
  Refresh();
  RefreshStatus();
  // Setup is posted as well as called from showEvent and StartNextJob, so it runs even when the
  // window is not shown; whichever comes first does the work.
  QTimer::singleShot(0, this, [this] { Setup(); });
}

// The model and its link live on after the window, so every callback that captured it is emptied
// here; one left behind would call into a destroyed object. The filters are removed before escape_
// is freed, and the form view goes while its form still exists.
TForm_MAIN::~TForm_MAIN() {
  qApp->removeEventFilter(this);
  qApp->removeEventFilter(escape_.get());
  FormClosing();
  model_.OnChanged = nullptr;
  model_.OnFormClosing = nullptr;
  model_.OnFormChanged = nullptr;
  model_.OnQuit = nullptr;
  model_.State().OnStatusChanged = nullptr;
  model_.Link().OnProgress = nullptr;
  model_.Link().OnDevicesChanged = nullptr;
  model_.Link().OnDriverEvent = nullptr;
}

// Runs once, whoever calls it first. The flag is set before the work, so a call arriving during
// FirstActivation returns at once. The options follow the activation because loading them ends
// with ApplyTheme, which reactivates the device form.
void TForm_MAIN::Setup() {
  if (setUp_) return;
  setUp_ = true;
  model_.FirstActivation();
  LoadOptions();
}

void TForm_MAIN::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  Setup();
}

// --- Building ---------------------------------------------------------------------

QWidget* TForm_MAIN::BuildButtonPanel(QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName("Panel_Buttons");
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(8, 6, 8, 6);
  v->setSpacing(3);

  v->addWidget(new QLabel(QStringLiteral("Device"), panel));
  ComboBox_MPU = new QComboBox(panel);
  ComboBox_MPU->setObjectName("ComboBox_MPU");
  ComboBox_MPU->setMaxVisibleItems(20);
  v->addWidget(ComboBox_MPU);
  // The activated signal comes from a choice by the user and not from setCurrentIndex, so Refresh
  // can set the index without calling back into the model. The same holds for the frequency box.
  connect(ComboBox_MPU, &QComboBox::activated, this, [this](int index) { model_.SelectDevice(index); });

  v->addWidget(new QLabel(QStringLiteral("Device frequency [MHz]"), panel));
  ComboBox_MPUclk = new QComboBox(panel);
  ComboBox_MPUclk->setObjectName("ComboBox_MPUclk");
  ComboBox_MPUclk->setToolTip(QStringLiteral("For proper operation, select frequency\nEQUAL or LESS !!!"));
  for (const TClockEntry& e : kClockEntries) ComboBox_MPUclk->addItem(QString::fromLatin1(e.Text));
  ComboBox_MPUclk->setMaxVisibleItems(16);
  v->addWidget(ComboBox_MPUclk);
  connect(ComboBox_MPUclk, &QComboBox::activated, this, [this](int index) {
    model_.ComboBox_MPUclkSelect(index);
    // The focus moves on to the device box, but not when that box is hidden or disabled, as it is
    // while the model has the controls locked.
    if (isVisible() && ComboBox_MPU->isEnabled()) ComboBox_MPU->setFocus();
  });

  Label_PROGRESS = new QLabel(QStringLiteral("Progress:"), panel);
  v->addWidget(Label_PROGRESS);
  Gauge = new QProgressBar(panel);
  Gauge->setObjectName("Gauge");
  Gauge->setToolTip(QStringLiteral("Progress of Action"));
  Gauge->setTextVisible(false);
  Gauge->setFixedHeight(14);
  // The range must not be 0 to 0, which Qt shows as a moving busy bar. RefreshProgress keeps to
  // the same lower limit.
  Gauge->setRange(0, 1);
  Gauge->setValue(0);
  v->addWidget(Gauge);
  v->addSpacing(4);

  auto* ops = new QGridLayout;
  ops->setSpacing(4);
  SpeedButton_RD = PanelButton("Read", "SpeedButton_RD", panel);
  SpeedButton_WR = PanelButton("Write", "SpeedButton_WR", panel);
  SpeedButton_ERASE = PanelButton("Erase", "SpeedButton_ERASE", panel);
  SpeedButton_VERIFY = PanelButton("Verify", "SpeedButton_VERIFY", panel);
  SpeedButton_Options = PanelButton("Options", "SpeedButton_Options", panel);
  SpeedButton_Options->setToolTip(QStringLiteral("Options"));
  ops->addWidget(SpeedButton_RD, 0, 0);
  ops->addWidget(SpeedButton_WR, 0, 1);
  ops->addWidget(SpeedButton_ERASE, 1, 0);
  ops->addWidget(SpeedButton_VERIFY, 1, 1);
  ops->addWidget(SpeedButton_Options, 2, 0, 1, 2);
  v->addLayout(ops);
  connect(SpeedButton_RD, &QPushButton::clicked, this, [this] { model_.SpeedButton_RDClick(); });
  connect(SpeedButton_WR, &QPushButton::clicked, this, [this] { model_.SpeedButton_WRClick(); });
  connect(SpeedButton_ERASE, &QPushButton::clicked, this, [this] { model_.SpeedButton_ERASEClick(); });
  connect(SpeedButton_VERIFY, &QPushButton::clicked, this, [this] { model_.SpeedButton_VERIFYClick(); });
  connect(SpeedButton_Options, &QPushButton::clicked, this, [this] { SpeedButton_OptionsClick(); });

  // Builds the CODE or the DATA group. The buttons come in as references to pointers, so the
  // members themselves are filled in; the last argument picks the object names and the model
  // calls.
  auto group = [&](const char* title, QPushButton*& load, QPushButton*& reload, QPushButton*& save,
                   QPushButton*& view, bool code) {
    auto* box = new QGroupBox(QString::fromLatin1(title), panel);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(6, 4, 6, 6);
    g->setSpacing(4);
    load = PanelButton("Load", code ? "SpeedButton_LoadC" : "SpeedButton_LoadD", box);
    reload = PanelButton("Reload", code ? "SpeedButton_ReloadC" : "SpeedButton_ReloadD", box);
    save = PanelButton("Save", code ? "SpeedButton_SaveC" : "SpeedButton_SaveD", box);
    view = PanelButton(title, code ? "SpeedButton_CODE" : "SpeedButton_DATA", box);
    view->setCheckable(true);
    // Reload stays disabled until Refresh finds that the model has a file to reload.
    reload->setEnabled(false);
    g->addWidget(load, 0, 0);
    g->addWidget(reload, 0, 1);
    g->addWidget(save, 1, 0);
    g->addWidget(view, 1, 1);
    v->addWidget(box);
    connect(load, &QPushButton::clicked, this, [this, code] { code ? model_.LoadCodeClick() : model_.LoadDataClick(); });
    // Both groups call the same reload of the model; they differ in when their button is enabled.
    connect(reload, &QPushButton::clicked, this, [this] { model_.ReloadClick(); });
    connect(save, &QPushButton::clicked, this, [this, code] { code ? model_.SaveCodeClick() : model_.SaveDataClick(); });
    // A click has already toggled the button, so checked is the wanted state. The Show methods
    // then set the button to what really happened, for example back to unchecked when no device
    // form is open.
    connect(view, &QPushButton::clicked, this, [this, code](bool checked) {
      code ? ShowCodeView(checked) : ShowDataView(checked);
    });
  };
  group("CODE", SpeedButton_LoadC, SpeedButton_ReloadC, SpeedButton_SaveC, SpeedButton_CODE, true);
  group("DATA", SpeedButton_LoadD, SpeedButton_ReloadD, SpeedButton_SaveD, SpeedButton_DATA, false);
  v->addStretch(1);
  // Refresh enables and disables these together. The two Reload buttons are not among them,
  // because they also depend on the state of their own file.
  panelControls_ = {ComboBox_MPU,        ComboBox_MPUclk,    SpeedButton_RD,    SpeedButton_WR,
                    SpeedButton_ERASE,   SpeedButton_VERIFY, SpeedButton_LoadC, SpeedButton_SaveC,
                    SpeedButton_LoadD,   SpeedButton_SaveD,  SpeedButton_Options, SpeedButton_CODE,
                    SpeedButton_DATA};
  return panel;
}

QWidget* TForm_MAIN::BuildStatusBars(QWidget* parent) {
  // Stacks three rows of equal height: the CODE file with the programmer slots, the DATA file, and
  // the main bar. Every width set here counts towards the minimum width that the constructor
  // reads.
  auto* bars = new QWidget(parent);
  auto* v = new QVBoxLayout(bars);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto row = [&](const char* name) {
    auto* bar = new QFrame(bars);
    bar->setObjectName(name);
    bar->setFixedHeight(kStatusHeight);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(1, 0, 1, 0);
    h->setSpacing(2);
    v->addWidget(bar);
    return std::pair{bar, h};
  };
  auto [fileC, hc] = row("LMDStatusBar_FileC");
  StatusFileC[0] = Panel(fileC, 0, "StatusFileC_0");
  auto* programmers = new TProgrammerSlots(model_.Link(), fileC);
  // The list window is built after the bars, so it is looked up when a slot is clicked and not
  // captured now.
  programmers->OnSelected = [this] {
    if (FormUSB) FormUSB->RefreshList();
  };
  Slots = programmers;
  hc->addWidget(StatusFileC[0], 1);
  hc->addWidget(Slots);
  auto [fileD, hd] = row("LMDStatusBar_FileD");
  StatusFileD = Panel(fileD, 0, "StatusFileD");
  hd->addWidget(StatusFileD, 1);
  auto [main, hm] = row("LMDStatusBar");
  // The device panel is wide enough for the longest device name, the
  // operation panel for the bold request to press Escape; the third panel
  // (the programmer's hardware and firmware) takes the rest.
  Status[0] = Panel(main, 0, "Status_0");
  // Each name is put into the real label and measured, so that font, frame and margins count. 126
  // is the lower limit: a widest name of 140 pixels gives 140, while names that all need less
  // leave 126. The label is cleared before its width is fixed.
  int device = 126;
  for (const std::string& name : ProgrammerDeviceList()) {
    Status[0]->setText(QString::fromStdString(" Device: " + name));
    device = std::max(device, Status[0]->sizeHint().width());
  }
  Status[0]->clear();
  Status[0]->setFixedWidth(device);
  Status[1] = Panel(main, 0, "Status_1");
  // Panel sets plain text; this label needs markup for its bold request, so text shown here is
  // read as rich text.
  Status[1]->setTextFormat(Qt::RichText);
  Status[1]->setText(QString::fromLatin1(kPressEscText));
  Status[1]->setFixedWidth(std::max(215, Status[1]->sizeHint().width()));
  Status[1]->clear();
  Status[2] = Panel(main, 0, "Status_2");
  // A label has no click signal; eventFilter turns a mouse release on this one into an abort.
  Status[2]->installEventFilter(this);
  // Room for the programmer's hardware and firmware as a connection shows
  // them.
  Status[2]->setText(QString::fromStdString(std::string(" HW:  ") + kProgrammerId + "   v00.00.00.00"));
  Status[2]->setMinimumWidth(Status[2]->sizeHint().width());
  Status[2]->clear();

  hm->addWidget(Status[0]);
  hm->addWidget(Status[1]);
  hm->addWidget(Status[2], 1);
  fileBars_[0] = fileC;
  fileBars_[1] = fileD;
  return bars;
}

void TForm_MAIN::BuildMenus() {
  QMenuBar* bar = menuBar();
  // Each menu made here is remembered in menus_, and Refresh disables those while the controls are
  // locked. Entries placed directly on the bar, such as About, are not affected.
  auto menu = [&](const char* title) {
    QMenu* m = bar->addMenu(QString::fromLatin1(title));
    menus_.push_back(m);
    return m;
  };
  // Keys that the window's own key handler serves are only shown in the
  // menu (Ctrl+O, Ctrl+S, Alt+R, Alt+V, Alt+E).
  auto shown = [](QAction* a, const QKeySequence& keys) {
    // With the default context Qt would take the keys itself and trigger the menu entry. For
    // Ctrl+O that loads CODE alone, whereas HandleKey loads CODE and then DATA.
    a->setShortcut(keys);
    a->setShortcutContext(Qt::WidgetShortcut);
  };
  QMenu* file = menu("File");
  shown(file->addAction(QStringLiteral("Load HEX"), this, [this] { model_.LoadCodeClick(); }), QKeySequence("Ctrl+O"));
  shown(file->addAction(QStringLiteral("Save HEX"), this, [this] { model_.SaveCodeClick(); }), QKeySequence("Ctrl+S"));
  CodeReloadMenu = file->addMenu(QStringLiteral("&CODE Reload"));
  DataReloadMenu = file->addMenu(QStringLiteral("&DATA Reload"));
  // The history entries are created once, without text; Refresh names them and hides the empty
  // ones. Entry numbers start at 1 and array indexes at 0, hence n - 1.
  for (bool code : {true, false}) {
    QMenu* m = code ? CodeReloadMenu : DataReloadMenu;
    auto& actions = code ? CodeHistoryActions : DataHistoryActions;
    for (int n = 1; n <= kHistorySize; ++n) {
      // code and n are captured by value because the action is triggered long after the loops have
      // ended.
      actions[static_cast<std::size_t>(n - 1)] = m->addAction(QString(), this, [this, code, n] {
        code ? model_.CodeHistoryClick(n) : model_.DataHistoryClick(n);
      });
    }
    m->addSeparator();
    m->addAction(QStringLiteral("&Clear History"), this,
                 [this, code] { code ? model_.ClearCodeHistory() : model_.ClearDataHistory(); });
  }
  ActionInfo = file->addAction(QStringLiteral("&Info"), this, [this] { ShowFileInfo(); });
  file->addSeparator();
  file->addAction(QStringLiteral("&Exit"), this, [this] { close(); });

  QMenu* device = menu("Device");
  shown(device->addAction(QStringLiteral("Read"), this, [this] { model_.SpeedButton_RDClick(); }), QKeySequence("Alt+R"));
  // F11 is a real shortcut of this action, as HandleKey does not serve it. HandleKey offers Alt+W
  // as a second way to write.
  device->addAction(QStringLiteral("Write"), QKeySequence(Qt::Key_F11), this, [this] { model_.SpeedButton_WRClick(); });
  shown(device->addAction(QStringLiteral("Verify"), this, [this] { model_.SpeedButton_VERIFYClick(); }),
        QKeySequence("Alt+V"));
  shown(device->addAction(QStringLiteral("Erase"), this, [this] { model_.SpeedButton_ERASEClick(); }),
        QKeySequence("Alt+E"));

  QMenu* buffer = menu("Buffer");
  buffer->addAction(QStringLiteral("Erase All"), this, [this] { model_.BufferEraseAll(); });
  buffer->addAction(QStringLiteral("Erase CODE"), this, [this] { model_.BufferEraseCODE(); });
  buffer->addAction(QStringLiteral("Erase DATA"), this, [this] { model_.BufferEraseDATA(); });
  buffer->addSeparator();
  buffer->addAction(QStringLiteral("Randomize All"), this, [this] { model_.BufferRandomizeAll(); });
  buffer->addAction(QStringLiteral("Randomize CODE"), this, [this] { model_.BufferRandomizeCODE(); });
  buffer->addAction(QStringLiteral("Randomize DATA"), this, [this] { model_.BufferRandomizeDATA(); });

  QMenu* windows = menu("Windows");
  // The triggered signal hands over the new check state. ShowCodeView and ShowDataView then set
  // both the action and the panel button, so the two agree.
  ActionCodeView = windows->addAction(QStringLiteral("CODE View"), this, [this](bool on) { ShowCodeView(on); });
  ActionDataView = windows->addAction(QStringLiteral("DATA View"), this, [this](bool on) { ShowDataView(on); });
  ActionCodeView->setCheckable(true);
  ActionDataView->setCheckable(true);
  QMenu* usb = menu("USB");
  ActionShowDevices = usb->addAction(QStringLiteral("Show Devices"), this, [this] { ShowDevices(); });
  ActionDriverMessages = usb->addAction(QStringLiteral("Driver Messages"), this, [this] { ShowDriverMessages(); });
  ActionAbout = bar->addAction(QStringLiteral("About"));
  connect(ActionAbout, &QAction::triggered, this, [this] { ShowAbout(); });
  ActionHistory = bar->addAction(QStringLiteral("History"));
  connect(ActionHistory, &QAction::triggered, this, [this] { ShowChanges(); });

  // The context menu; "&Blank" has no action.
  auto* context = new QMenu(this);
  context->addAction(QStringLiteral("&Load HEX"), this, [this] { model_.LoadCodeClick(); });
  context->addAction(QStringLiteral("&Save HEX"), this, [this] { model_.SaveCodeClick(); });
  context->addAction(QStringLiteral("&Reload HEX"), this, [this] { model_.ReloadClick(); });
  context->addSeparator();
  context->addAction(QStringLiteral("R&ead"), this, [this] { model_.SpeedButton_RDClick(); });
  context->addAction(QStringLiteral("&Write"), this, [this] { model_.SpeedButton_WRClick(); });
  context->addAction(QStringLiteral("&Verify"), this, [this] { model_.SpeedButton_VERIFYClick(); });
  context->addAction(QStringLiteral("&Blank"));
  context->addSeparator();
  context->addAction(QStringLiteral("E&xit"), this, [this] { close(); });
  ContextMenu = context;
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The menu opens under the same condition that enables the menu bar, so it offers no way round
    // a lock.
    if (model_.ControlsEnabled()) ContextMenu->popup(mapToGlobal(at));
  });
}

// --- Mirroring the model ---------------------------------------------------------------

void TForm_MAIN::Refresh() {
  // Brings every widget in line with the model and can be called at any time. It sets states and
  // never asks the model to change, which is why the two boxes are silenced while their index is
  // set.
  setWindowTitle(AnsiToQString(model_.Caption()));
  // The panels and the history name files as the file system has them.
  StatusFileC[0]->setText(platform::MessageToQString(model_.CodeFilePanel()));
  StatusFileD->setText(platform::MessageToQString(model_.DataFilePanel()));
  {
    const QSignalBlocker block(ComboBox_MPU);
    const auto& items = model_.DeviceItems();
    // The entries are filled again only when their number differs, so an ordinary refresh keeps
    // the list and its colours and sets just the index.
    if (ComboBox_MPU->count() != static_cast<int>(items.size())) {
      ComboBox_MPU->clear();
      for (const std::string& name : items) ComboBox_MPU->addItem(AnsiToQString(name));
      // Every entry is drawn in navy.
      for (int i = 0; i < ComboBox_MPU->count(); ++i)
        ComboBox_MPU->setItemData(i, QColor(0, 0, 128), Qt::ForegroundRole);
    }
    ComboBox_MPU->setCurrentIndex(model_.DeviceIndex());
  }
  {
    const QSignalBlocker block(ComboBox_MPUclk);
    ComboBox_MPUclk->setCurrentIndex(model_.ClockIndex());
  }
  const bool enabled = model_.ControlsEnabled();
  for (QMenu* m : menus_) m->menuAction()->setEnabled(enabled);
  for (QWidget* w : panelControls_) w->setEnabled(enabled);
  for (QFrame* f : fileBars_) f->setEnabled(enabled);
  // Reload needs both: unlocked controls and a file of its own kind to reload.
  SpeedButton_ReloadC->setEnabled(enabled && model_.CodeReloadEnabled());
  SpeedButton_ReloadD->setEnabled(enabled && model_.DataReloadEnabled());
  for (bool code : {true, false}) {
    auto& actions = code ? CodeHistoryActions : DataHistoryActions;
    for (int n = 1; n <= kHistorySize; ++n) {
      QAction* a = actions[static_cast<std::size_t>(n - 1)];
      // An empty text marks an unused history entry, which is hidden rather than shown blank.
      const std::string text = model_.HistoryMenuText(code, n);
      a->setText(platform::MessageToQString(text));
      a->setVisible(!text.empty());
    }
  }
  RefreshDumps();
}

void TForm_MAIN::RefreshStatus() {
  // Covers just the panels and the visibility of the progress display, so the frequent status
  // changes during an operation need no full Refresh.
  const TProgrammerState& s = model_.State();
  Status[0]->setText(platform::MessageToQString(s.StatusPanel[0]));
  Status[1]->setText(platform::MessageToQString(s.StatusPanel[1]));
  Status[2]->setText(platform::MessageToQString(s.StatusPanel[2]));
  Label_PROGRESS->setVisible(s.ProgressVisible);
  Gauge->setVisible(s.ProgressVisible);
}

void TForm_MAIN::RefreshProgress() {
  const ProgrammerLink& link = model_.Link();
  // A maximum of 0 is raised to 1 and the position is cut to the maximum, because QProgressBar
  // ignores a value outside its range and the bar would stand still. A maximum of 256 with
  // position 300 shows 256; a maximum of 0 with position 5 shows 1 of 1, a full bar.
  Gauge->setRange(0, static_cast<int>(std::max<std::uint32_t>(link.ProgressMax, 1)));
  Gauge->setValue(static_cast<int>(std::min(link.ProgressPos, std::max<std::uint32_t>(link.ProgressMax, 1))));
}

// The view refers to the model's form, so it is deleted at once and not with deleteLater, which
// could leave it alive after the form. The pointer is reset, so repeated calls from the model,
// closeEvent and the destructor do no harm.
void TForm_MAIN::FormClosing() {
  if (!formView_) return;
  delete formView_;
  formView_ = nullptr;
}

// Removes the old view before anything else, so the area is left empty when the model has no form
// now or has one that is not a TDeviceForm; the cast yields null in both cases.
void TForm_MAIN::FormChanged() {
  FormClosing();
  auto* form = dynamic_cast<TDeviceForm*>(model_.CurrentDeviceForm());
  if (!form) return;
  formView_ = new TDeviceFormView(*form, formArea_);
  // Centred in the area left of the button panel, above the status bars.
  const int left = (clientWidth_ - kPanelWidth - TDeviceFormView::kWidth) / 2;
  const int top = (kClientHeight - 3 * kStatusHeight - TDeviceFormView::kHeight) / 2;
  formView_->move(left, top);
  formView_->show();
  // The dump windows show the new form's buffers.
  if (FormCODE && FormCODE->isVisible()) FormCODE->SetBuffer(form->CODEBuffer(), form->CODESize());
  if (FormDATA && FormDATA->isVisible()) FormDATA->SetBuffer(form->DATABuffer(), form->DATASize());
}

// --- Keys, clicks and closing -------------------------------------------------------------

bool TForm_MAIN::HandleKey(QKeyEvent* key) {
  // Other modifier bits, such as the keypad's, are dropped, and the rest is compared as a whole:
  // Alt+R reads the device, but Alt+Shift+R matches nothing here and goes on to the control.
  const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                                         Qt::MetaModifier);
  // Returning false means that the key was not used and travels on. While the controls are locked
  // no command key is taken.
  if (!model_.ControlsEnabled()) return false;
  if (mods == Qt::AltModifier) {
    switch (key->key()) {
      case Qt::Key_R: model_.SpeedButton_RDClick(); return true;
      case Qt::Key_W: model_.SpeedButton_WRClick(); return true;
      case Qt::Key_V: model_.SpeedButton_VERIFYClick(); return true;
      case Qt::Key_E: model_.SpeedButton_ERASEClick(); return true;
      case Qt::Key_D:
        ComboBox_MPU->setFocus();
        ComboBox_MPU->showPopup();
        return true;
      default: return false;
    }
  }
  if (mods == Qt::ControlModifier) {
    switch (key->key()) {
      case Qt::Key_S:
        // The key saves CODE and then DATA, whereas the Save HEX entry of the menu saves CODE
        // alone.
        model_.SaveCodeClick();
        model_.SaveDataClick();
        return true;
      case Qt::Key_O:
        model_.LoadCodeClick();
        model_.LoadDataClick();
        return true;
      case Qt::Key_R:
        if (model_.CodeReloadEnabled()) model_.ReloadClick();
        if (model_.DataReloadEnabled()) model_.ReloadClick();
        return true;
      default: return false;
    }
  }
  return false;
}

bool TForm_MAIN::eventFilter(QObject* watched, QEvent* event) {
  // The filter is called for every object of the application. Qt passes a key to the window's
  // QWindow object first, which the cast turns into null, so it is handled once, at the widget.
  // Dialogs are windows of their own even as children of this one, so their keys are left alone.
  if (event->type() == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The window sees its keys before its controls.
    if (w && w->window() == this && HandleKey(static_cast<QKeyEvent*>(event))) return true;
  }
  // The release is not swallowed: after the abort it continues to the base class and the label.
  if (watched == Status[2] && event->type() == QEvent::MouseButtonRelease) model_.AbortClick();
  return QMainWindow::eventFilter(watched, event);
}

// When the model refuses, nothing has been changed yet and the window stays. Otherwise all window
// positions must be in the model before FormClose: this window's are stored here, and those of
// open dump windows by the OnClosed callbacks that their close() sets off.
void TForm_MAIN::closeEvent(QCloseEvent* event) {
  if (!model_.CloseQuery()) {
    event->ignore();
    return;
  }
  model_.WindowPositions[0] = x();
  model_.WindowPositions[1] = y();
  if (FormCODE->isVisible()) FormCODE->close();
  if (FormDATA->isVisible()) FormDATA->close();
  FormAbout->close();
  FormSysLog->close();
  FormClosing();
  model_.FormClose();
  // A job cut short by the closing has failed: a second start waiting for
  // it and the program's exit status learn so.
  closing_ = true;
  // closing_ has to be set by now: OnEnded reads it to keep the status in closedJobStatus_ instead
  // of asking for a quit or starting the next job.
  if (job_) job_->Abandon();
  event->accept();
}

// --- Windows of the program ---------------------------------------------------------

void TForm_MAIN::ShowDevices() {
  // The list is filled before it is shown, so it opens with the current programmers.
  FormUSB->RefreshList();
  FormUSB->show();
  FormUSB->raise();
}

void TForm_MAIN::BuildWindows() {
  // All these windows are children of the main window, made once and then shown and hidden.
  // Creating them before the model starts lets the callbacks rely on them.
  FormUSB = new TForm_USB(model_.Link(), this);
  FormUSB->OnClosed = [this] {
    for (QFrame* bar : fileBars_) bar->update();
  };
  FormSettings = new TForm_Settings(options_, this);
  // A chosen theme is saved and applied at once, without waiting for the dialog to be accepted.
  FormSettings->OnThemeChosen = [this] {
    SaveOptions();
    ApplyTheme();
  };
  // Hints switch at once too; when the dialog is cancelled, SpeedButton_OptionsClick sets them
  // again from the restored checks.
  FormSettings->OnHintsChanged = [this](bool disabled) { disabled ? HintsOff() : HintsOn(); };

  FormCODE = new TForm_CODE(this);
  FormCODE->OnErase = [this] { model_.BufferEraseCODE(); };
  FormCODE->OnRandomize = [this] { model_.BufferRandomizeCODE(); };
  // This also runs when the user closes the dump window itself, so the button and the menu entry
  // are cleared here and not just in ShowCodeView. The position is kept for the next time it
  // opens.
  FormCODE->OnClosed = [this] {
    model_.WindowPositions[2] = FormCODE->x();
    model_.WindowPositions[3] = FormCODE->y();
    SpeedButton_CODE->setChecked(false);
    ActionCodeView->setChecked(false);
  };
  FormDATA = new TForm_DATA(this);
  FormDATA->OnErase = [this] { model_.BufferEraseDATA(); };
  FormDATA->OnRandomize = [this] { model_.BufferRandomizeDATA(); };
  FormDATA->OnClosed = [this] {
    model_.WindowPositions[4] = FormDATA->x();
    model_.WindowPositions[5] = FormDATA->y();
    SpeedButton_DATA->setChecked(false);
    ActionDataView->setChecked(false);
  };

  FormSysLog = new TForm_SysLog(*driverEvents_, this);
  TForm_SendLog* send = FormSysLog->SendLog;
  // This form of temp_directory_path reports a failure in error instead of throwing, and the
  // folder is then an empty string.
  std::error_code error;
  send->TempFolder = std::filesystem::temp_directory_path(error).string();
  // The support address is configured; none is built in.
  send->SupportAddress =
      platform::TSuiteRegistry(model_.RegistryFileName()).ReadString(MainRegistryKey(), "Support E-Mail");
  // startDetached returns without waiting, and the mail program keeps running when this program
  // ends.
  send->Launcher = [](const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
  };
  send->Message = [this](const std::string& text, const std::string& caption) {
    model_.Link().MsgBoxOrLog(text, caption, MB_ICONERROR);
  };
  FormFInfo = new TForm_FInfo(this);
  FormChanges = new TForm_Changes(this);
  FormAbout = new TForm_About(this);
}

void TForm_MAIN::RefreshDumps() {
  // Hidden dump windows are skipped; they get the current buffer from ShowCodeView or ShowDataView
  // when they open.
  if (FormCODE && FormCODE->isVisible()) FormCODE->RefreshView();
  if (FormDATA && FormDATA->isVisible()) FormDATA->RefreshView();
}

// Opens or closes the CODE dump for the button and for the menu entry. Without a device form there
// is no buffer to show, so a request to open ends with both unchecked. setChecked sends neither
// clicked nor triggered, so setting them does not lead back here.
void TForm_MAIN::ShowCodeView(bool show) {
  TATForm* form = model_.CurrentDeviceForm();
  if (!show || !form) {
    if (FormCODE->isVisible()) FormCODE->close();
    SpeedButton_CODE->setChecked(false);
    ActionCodeView->setChecked(false);
    return;
  }
  FormCODE->SetBuffer(form->CODEBuffer(), form->CODESize());
  // Two zeros mean that no position is stored, and the placing is left to the window system.
  if (model_.WindowPositions[2] || model_.WindowPositions[3])
    FormCODE->move(model_.WindowPositions[2], model_.WindowPositions[3]);
  FormCODE->show();
  FormCODE->raise();
  SpeedButton_CODE->setChecked(true);
  ActionCodeView->setChecked(true);
}

// Works as ShowCodeView does, with the DATA buffer and position entries 4 and 5.
void TForm_MAIN::ShowDataView(bool show) {
  TATForm* form = model_.CurrentDeviceForm();
  if (!show || !form) {
    if (FormDATA->isVisible()) FormDATA->close();
    SpeedButton_DATA->setChecked(false);
    ActionDataView->setChecked(false);
    return;
  }
  FormDATA->SetBuffer(form->DATABuffer(), form->DATASize());
  if (model_.WindowPositions[4] || model_.WindowPositions[5])
    FormDATA->move(model_.WindowPositions[4], model_.WindowPositions[5]);
  FormDATA->show();
  FormDATA->raise();
  SpeedButton_DATA->setChecked(true);
  ActionDataView->setChecked(true);
}

void TForm_MAIN::ShowDriverMessages() {
  // The window reads the log in its own showEvent. When it is open already, this just brings it to
  // the front and its list stays as it was read.
  FormSysLog->show();
  FormSysLog->raise();
}

void TForm_MAIN::ShowFileInfo() {
  const std::string& name = model_.CODEFile();
  std::error_code error;
  // Without a CODE file, or when the name no longer leads to a regular file, nothing opens. The
  // error argument keeps the check from throwing on an unreachable path.
  if (name.empty() || !std::filesystem::is_regular_file(name, error)) return;
  FormFInfo->ShowFile(name);
  FormFInfo->open();
}

// open() returns at once, so the event loop and any job go on while the list is shown.
// InstanceCommand dismisses it when another start hands over a job.
void TForm_MAIN::ShowChanges() { FormChanges->open(); }

void TForm_MAIN::ShowAbout() {
  // Centres the picture over this window: with a centre at (500, 400) and a size of 420 by 240 its
  // corner goes to (290, 280). It is moved on every opening because the main window may have moved
  // since.
  FormAbout->move(geometry().center() - QPoint(FormAbout->width() / 2, FormAbout->height() / 2));
  FormAbout->show();
  FormAbout->raise();
  FormAbout->activateWindow();
  // The picture needs the focus so that Escape reaches it.
  FormAbout->setFocus();
}

// Turns an event of the link into a record of the driver log, adding time, user and computer. A
// message window that is already open shows it after its next read.
void TForm_MAIN::DriverEvent(const ProgrammerLink::TDriverEvent& e) {
  TDriverEvent event;
  const QDateTime now = QDateTime::currentDateTime();
  // Time is a count of days with the time of day as the fraction, and 1 January 1970 is day 25569.
  // The offset from UTC is added, so local time is stored: noon UTC on that day at an offset of
  // one hour gives 25569 + 46800000 / 86400000, about 25569.54.
  event.Time = 25569.0 + static_cast<double>(now.toMSecsSinceEpoch() + now.offsetFromUtc() * 1000LL) / 86400000.0;
  event.Type = e.Error ? "Error" : "Information";
  // getenv returns null for an unset variable, and a string must not be built from null.
  const char* user = std::getenv("USER");
  event.User = user ? user : "";
  // The buffer is zeroed and one byte is held back, so the name is terminated even if it is cut
  // off or the call fails.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  event.Computer = host;
  event.EventId = e.Code;
  event.Message = e.Text;
  event.Strings = e.SystemText;
  driverEvents_->Append(event);
}

// --- Options and themes -------------------------------------------------------------------

void TForm_MAIN::SpeedButton_OptionsClick(std::function<void()> done) {
  if (FormSettings->isVisible()) return;
  // The snapshot has to be taken before the dialog opens, as RestoreChecks goes back to it when
  // the dialog is cancelled.
  FormSettings->SnapshotChecks();
  // The connection lasts for one closing. A permanent one would add a handler with each opening,
  // and the done callbacks of earlier openings would run again.
  connect(
      FormSettings, &QDialog::finished, this,
      [this, done](int result) {
        if (result == QDialog::Accepted) SaveOptions();
        else FormSettings->RestoreChecks();
        // Runs after a cancel as well: the options are then the restored ones, and the model and
        // the hints are set to match them.
        options_.CopyTo(model_.Options);
        options_.Checked(TProgrammerOptions::HINTSD) ? HintsOff() : HintsOn();
        if (done) done();
      },
      Qt::SingleShotConnection);
  // open() does not wait for the user; everything that depends on the choice happens in the
  // handler above.
  FormSettings->open();
}

void TForm_MAIN::LoadOptions() {
  // The options are read once and then handed on to everything that keeps its own copy or display
  // of them: the model, the dialog, the hints and the theme.
  const platform::TSuiteRegistry registry(model_.RegistryFileName());
  options_.Load(registry, MainRegistryKey());
  options_.CopyTo(model_.Options);
  FormSettings->ShowOptions();
  options_.Checked(TProgrammerOptions::HINTSD) ? HintsOff() : HintsOn();
  ApplyTheme();
}

void TForm_MAIN::SaveOptions() {
  platform::TSuiteRegistry registry(model_.RegistryFileName());
  options_.Save(registry, MainRegistryKey());
}

namespace {

// The eight looks: window, base, button, text and highlight colours.
QPalette ThemePalette(int theme) {
  // The index is used unchecked, so theme must lie within the table; ApplyTheme asks ThemeValid
  // first. The order of the rows is the numbering of the stored option, so new looks belong at the
  // end.
  struct TLook {
    QColor Window, Base, Button, Text, Highlight, HighlightedText;
  };
  static const TLook looks[kThemeCount] = {
      {{236, 236, 241}, {255, 255, 255}, {226, 228, 236}, {0, 0, 0}, {61, 123, 173}, {255, 255, 255}},     // Default
      {{83, 83, 83}, {60, 60, 60}, {94, 94, 94}, {240, 240, 240}, {140, 180, 230}, {0, 0, 0}},           // 2007 Obsidian
      {{195, 218, 249}, {255, 255, 255}, {221, 236, 254}, {0, 0, 0}, {49, 106, 197}, {255, 255, 255}},   // 2003 Blue
      {{218, 221, 192}, {255, 255, 255}, {238, 240, 218}, {0, 0, 0}, {140, 170, 90}, {255, 255, 255}},   // 2003 Olive
      {{224, 223, 231}, {255, 255, 255}, {243, 243, 247}, {0, 0, 0}, {124, 124, 148}, {255, 255, 255}},  // 2003 Silver
      {{191, 219, 255}, {255, 255, 255}, {220, 233, 250}, {0, 0, 0}, {248, 182, 76}, {0, 0, 0}},         // 2007 Luna
      {{192, 192, 192}, {255, 255, 255}, {192, 192, 192}, {0, 0, 0}, {0, 0, 128}, {255, 255, 255}},      // Windows 98
      {{208, 212, 221}, {255, 255, 255}, {237, 238, 243}, {0, 0, 0}, {110, 138, 168}, {255, 255, 255}},  // 2007 Silver
  };
  const TLook& l = looks[theme];
  // Qt derives the remaining shades from the button and window colours; the roles set below
  // replace the derived ones.
  QPalette p(l.Button, l.Window);
  p.setColor(QPalette::Base, l.Base);
  // Alternate rows are the window colour made 6 percent brighter: a grey of 192 becomes about 203.
  p.setColor(QPalette::AlternateBase, l.Window.lighter(106));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, l.Text);
  p.setColor(QPalette::Highlight, l.Highlight);
  p.setColor(QPalette::HighlightedText, l.HighlightedText);
  p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  p.setColor(QPalette::ToolTipText, Qt::black);
  return p;
}

}  // namespace

void TForm_MAIN::ApplyTheme() {
  // An invalid theme number leaves style and palette as they are, but the dialog and the device
  // form are still refreshed.
  const int theme = options_.Theme;
  if (options_.ThemeValid()) {
    // The About and change-list windows keep their look.
    const QPalette aboutPalette = FormAbout->palette(), changesPalette = FormChanges->palette();
    // Theme 6 is the Windows 98 row of the table and gets the matching Qt style; the others use
    // Fusion. The application takes ownership of the new style.
    QApplication::setStyle(QStyleFactory::create(theme == 6 ? QStringLiteral("Windows") : QStringLiteral("Fusion")));
    QApplication::setPalette(ThemePalette(theme));
    FormAbout->setPalette(aboutPalette);
    FormChanges->setPalette(changesPalette);
  }
  FormSettings->ShowOptions();
  model_.ReactivateDeviceForm();
}

void TForm_MAIN::HintsOff() {
  // Moves the tooltips of the listed widgets into hints_, from where HintsOn puts them back. A
  // tooltip on a widget that is not listed stays in place.
  std::vector<QWidget*> widgets = {SpeedButton_RD,       SpeedButton_WR,      SpeedButton_ERASE,
                                   SpeedButton_VERIFY,   SpeedButton_Options, SpeedButton_LoadC,
                                   SpeedButton_LoadD,    SpeedButton_ReloadC, SpeedButton_ReloadD,
                                   SpeedButton_CODE,     SpeedButton_DATA,    Status[0],
                                   Status[1],            Status[2],           FormCODE->Button_Erase,
                                   FormCODE->Button_Randomize, FormDATA->Button_Erase, FormDATA->Button_Randomize,
                                   FormSettings->Box(TProgrammerOptions::AutoHEXReload),
                                   FormSettings->Box(TProgrammerOptions::VerifyWR)};
  for (QWidget* w : widgets) {
    // This test makes repeated calls harmless: on a second call the tooltips are already empty,
    // and storing them would overwrite the saved texts with nothing.
    if (w->toolTip().isEmpty()) continue;
    hints_[w] = w->toolTip();
    w->setToolTip(QString());
  }
}

void TForm_MAIN::HintsOn() {
  // Emptying the map afterwards makes a second call do nothing, so a tooltip set later is not
  // replaced by an old one.
  for (auto& [w, hint] : hints_) w->setToolTip(hint);
  hints_.clear();
}

// --- Jobs ------------------------------------------------------------------------------------

void TForm_MAIN::SetJobPrompt(TJobPrompt* prompt, const std::string& logFolder) {
  // Until this has been called there is no job object, and StartNextJob answers a request with
  // status 1. The prompt is kept by pointer and has to outlive the window's jobs.
  jobPrompt_ = prompt;
  job_ = std::make_unique<TJob>(model_, *prompt, logFolder);
  // A job that asks for the options pauses: the flag stops JobStep from posting further steps, and
  // closing the dialog clears it and posts the next one.
  job_->OnOptions = [this] {
    waitingForOptions_ = true;
    SpeedButton_OptionsClick([this] {
      waitingForOptions_ = false;
      PostJobStep();
    });
  };
  job_->Echo = [this](const std::string& entry) {
    // Entries go out only for an unattended job; otherwise the user sees the messages on the
    // screen.
    if (job_->Unattended() && JobEcho) JobEcho(entry);
  };
  job_->OnEnded = [this](int status, bool quit) {
    // The callback is taken out and the member emptied before the call, because a set jobDone_
    // marks a job as running and would hold up the next one. The explicit reset is needed since a
    // moved-from std::function may still hold something.
    auto done = std::move(jobDone_);
    jobDone_ = nullptr;
    if (done) done(status);
    // While the window closes, the status is just kept for the program's exit, and no further job
    // begins.
    if (closing_) {
      closedJobStatus_ = status;
      return;
    }
    if (quit && OnQuitJob) {
      OnQuitJob(status);
      return;
    }
    // The next job starts from the event loop, after the calls of the one that just ended have
    // returned.
    QTimer::singleShot(0, this, [this] { StartNextJob(); });
  };
}

void TForm_MAIN::RunJob(const std::vector<std::string>& arguments, const std::string& asGiven,
                        std::function<void(int status)> done) {
  // The job starts at once when none is running and otherwise waits its turn behind the earlier
  // ones.
  pendingJobs_.push_back({arguments, asGiven, std::move(done)});
  StartNextJob();
}

void TForm_MAIN::StartNextJob() {
  // jobDone_ is set from the start of a job until OnEnded, so it closes the gap in which a job is
  // parsed but has not taken its first step.
  if (pendingJobs_.empty() || JobActive() || jobDone_) return;
  TPendingJob next = std::move(pendingJobs_.front());
  pendingJobs_.pop_front();
  if (!job_) {
    if (next.Done) next.Done(1);
    return;
  }
  // A job can arrive before the window was ever shown, and the options must be loaded before it
  // runs.
  Setup();
  // A missing callback is replaced by an empty function, because jobDone_ has to be set for as
  // long as the job runs.
  jobDone_ = next.Done ? std::move(next.Done) : [](int) {};
  job_->Parse(next.Arguments, next.AsGiven);
  PostJobStep();
}

void TForm_MAIN::PostJobStep() {
  // Each step gets its own turn of the event loop, so the window can repaint and react in between.
  // With this window as the timer's context, a pending step is dropped when the window is
  // destroyed.
  QTimer::singleShot(0, this, [this] { JobStep(); });
}

void TForm_MAIN::JobStep() {
  if (!job_) return;
  // Step returns true while there is more to do. If the step has opened the options, the dialog's
  // end posts the next step, so posting one here too would run the job on behind the dialog.
  if (job_->Step() && !waitingForOptions_) PostJobStep();
}

void TForm_MAIN::InstanceCommand(const std::vector<std::string>& arguments, const std::string& asGiven,
                                 std::function<void(int status)> done) {
  // The running instance comes to the front.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  // The About picture and the change list stay on top of other windows and would cover the running
  // job, so they are dismissed first.
  FormAbout->close();
  if (FormChanges->isVisible()) FormChanges->reject();
  // Lets the closing and raising of windows take effect on the screen before the job is queued.
  QCoreApplication::processEvents();
  RunJob(arguments, asGiven, std::move(done));
}

}  // namespace qb::programmer::ui
