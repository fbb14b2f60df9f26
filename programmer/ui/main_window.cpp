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

#include "platform/qt/qt_text.h"
#include "programmer/core/device_form.h"
#include "programmer/ui/device_form_view.h"
#include "programmer/ui/qt_services.h"

namespace qb::programmer::ui {

using platform::AnsiToQString;

namespace {

QLabel* Panel(QWidget* parent, int width, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setTextFormat(Qt::PlainText);
  label->setContentsMargins(2, 0, 2, 0);
  if (width > 0) label->setFixedWidth(width);
  return label;
}

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(QString::fromLatin1(text), parent);
  b->setObjectName(name);
  b->setFocusPolicy(Qt::TabFocus);
  b->setMinimumHeight(24);
  return b;
}

}  // namespace

// The programmer panel of the CODE status bar: one 18-pixel slot per
// attached programmer, the selected one filled; a click selects a slot.
class TProgrammerSlots final : public QFrame {
 public:
  TProgrammerSlots(ProgrammerLink& link, QWidget* parent) : QFrame(parent), link_(link) {
    setObjectName("ProgrammerSlots");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedWidth(100);
    setToolTip(QStringLiteral("<b>USB Device</b><br>Show USB Programer connection"));
  }
  static constexpr int kSlot = 18;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& devices = link_.Devices();
    for (std::size_t i = 0; i < devices.size() && static_cast<int>(i) * kSlot < width(); ++i) {
      const QRectF r(static_cast<double>(i) * kSlot + 4, 4, kSlot - 6, height() - 8);
      p.setPen(QColor(0, 0, 128));
      p.setBrush(devices[i].Selected ? QColor(40, 160, 60) : QColor(230, 230, 230));
      p.drawRoundedRect(r, 2, 2);
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const int slot = static_cast<int>(event->position().x()) / kSlot;
    for (TDevice& d : link_.MutableDevices()) d.Selected = false;
    link_.ListBox_DevicesClick(slot);
    update();
  }

 private:
  ProgrammerLink& link_;
};

TForm_MAIN::TForm_MAIN(TMainModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
  setObjectName("Form_MAIN");
  QFont small = font();
  small.setPointSizeF(8);
  setFont(small);
  auto* client = new QWidget(this);
  client->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client);
  const int areaHeight = kClientHeight - 3 * kStatusHeight;
  formArea_ = new QWidget(client);
  formArea_->setGeometry(0, 0, kClientWidth - kPanelWidth, areaHeight);
  QWidget* panel = BuildButtonPanel(client);
  panel->setGeometry(kClientWidth - kPanelWidth, 0, kPanelWidth, areaHeight);
  QWidget* bars = BuildStatusBars(client);
  bars->setGeometry(0, areaHeight, kClientWidth, 3 * kStatusHeight);
  BuildMenus();

  model_.OnChanged = [this] { Refresh(); };
  model_.OnFormClosing = [this] { FormClosing(); };
  model_.OnFormChanged = [this] { FormChanged(); };
  model_.OnQuit = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
  model_.State().OnStatusChanged = [this] { RefreshStatus(); };
  model_.Link().OnProgress = [this] { RefreshProgress(); };
  model_.Link().OnDevicesChanged = [this] { Slots->update(); };
  escape_ = std::make_unique<TEscapeFilter>([this] {
    if (model_.CurrentDeviceForm()) model_.Link().AbortFlag = true;
  });
  qApp->installEventFilter(escape_.get());
  qApp->installEventFilter(this);

  model_.FormCreate();
  move(model_.WindowPositions[0], model_.WindowPositions[1]);
  Refresh();
  RefreshStatus();
  QTimer::singleShot(0, this, [this] { Setup(); });
}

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
}

void TForm_MAIN::Setup() {
  if (setUp_) return;
  setUp_ = true;
  model_.FirstActivation();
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
    if (isVisible() && ComboBox_MPU->isEnabled()) ComboBox_MPU->setFocus();
  });

  Label_PROGRESS = new QLabel(QStringLiteral("Progress:"), panel);
  v->addWidget(Label_PROGRESS);
  Gauge = new QProgressBar(panel);
  Gauge->setObjectName("Gauge");
  Gauge->setToolTip(QStringLiteral("Progress of Action"));
  Gauge->setTextVisible(false);
  Gauge->setFixedHeight(14);
  Gauge->setRange(0, 1);
  Gauge->setValue(0);
  v->addWidget(Gauge);
  v->addSpacing(4);

  auto* ops = new QGridLayout;
  ops->setSpacing(4);
  SpeedButton_RD = Button("Read", "SpeedButton_RD", panel);
  SpeedButton_WR = Button("Write", "SpeedButton_WR", panel);
  SpeedButton_ERASE = Button("Erase", "SpeedButton_ERASE", panel);
  SpeedButton_VERIFY = Button("Verify", "SpeedButton_VERIFY", panel);
  SpeedButton_Options = Button("Options", "SpeedButton_Options", panel);
  // The settings dialog comes with the options.
  SpeedButton_Options->setEnabled(false);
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

  auto group = [&](const char* title, QPushButton*& load, QPushButton*& reload, QPushButton*& save,
                   QPushButton*& view, bool code) {
    auto* box = new QGroupBox(QString::fromLatin1(title), panel);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(6, 4, 6, 6);
    g->setSpacing(4);
    load = Button("Load", code ? "SpeedButton_LoadC" : "SpeedButton_LoadD", box);
    reload = Button("Reload", code ? "SpeedButton_ReloadC" : "SpeedButton_ReloadD", box);
    save = Button("Save", code ? "SpeedButton_SaveC" : "SpeedButton_SaveD", box);
    view = Button(title, code ? "SpeedButton_CODE" : "SpeedButton_DATA", box);
    view->setCheckable(true);
    // The memory views come with the dump windows.
    view->setEnabled(false);
    reload->setEnabled(false);
    g->addWidget(load, 0, 0);
    g->addWidget(reload, 0, 1);
    g->addWidget(save, 1, 0);
    g->addWidget(view, 1, 1);
    v->addWidget(box);
    connect(load, &QPushButton::clicked, this, [this, code] { code ? model_.LoadCodeClick() : model_.LoadDataClick(); });
    connect(reload, &QPushButton::clicked, this, [this] { model_.ReloadClick(); });
    connect(save, &QPushButton::clicked, this, [this, code] { code ? model_.SaveCodeClick() : model_.SaveDataClick(); });
  };
  group("CODE", SpeedButton_LoadC, SpeedButton_ReloadC, SpeedButton_SaveC, SpeedButton_CODE, true);
  group("DATA", SpeedButton_LoadD, SpeedButton_ReloadD, SpeedButton_SaveD, SpeedButton_DATA, false);
  v->addStretch(1);
  panelControls_ = {ComboBox_MPU,        ComboBox_MPUclk,    SpeedButton_RD,    SpeedButton_WR,
                    SpeedButton_ERASE,   SpeedButton_VERIFY, SpeedButton_LoadC, SpeedButton_SaveC,
                    SpeedButton_LoadD,   SpeedButton_SaveD};
  return panel;
}

QWidget* TForm_MAIN::BuildStatusBars(QWidget* parent) {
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
  Slots = new TProgrammerSlots(model_.Link(), fileC);
  hc->addWidget(StatusFileC[0], 1);
  hc->addWidget(Slots);
  auto [fileD, hd] = row("LMDStatusBar_FileD");
  StatusFileD = Panel(fileD, 0, "StatusFileD");
  hd->addWidget(StatusFileD, 1);
  auto [main, hm] = row("LMDStatusBar");
  Status[0] = Panel(main, 126, "Status_0");
  Status[1] = Panel(main, 215, "Status_1");
  Status[1]->setTextFormat(Qt::RichText);
  Status[2] = Panel(main, 0, "Status_2");
  Status[2]->installEventFilter(this);
  hm->addWidget(Status[0]);
  hm->addWidget(Status[1]);
  hm->addWidget(Status[2], 1);
  fileBars_[0] = fileC;
  fileBars_[1] = fileD;
  return bars;
}

void TForm_MAIN::BuildMenus() {
  QMenuBar* bar = menuBar();
  auto menu = [&](const char* title) {
    QMenu* m = bar->addMenu(QString::fromLatin1(title));
    menus_.push_back(m);
    return m;
  };
  // Keys that the window's own key handler serves are only shown in the
  // menu (Ctrl+O, Ctrl+S, Alt+R, Alt+V, Alt+E).
  auto shown = [](QAction* a, const QKeySequence& keys) {
    a->setShortcut(keys);
    a->setShortcutContext(Qt::WidgetShortcut);
  };
  QMenu* file = menu("File");
  shown(file->addAction(QStringLiteral("Load HEX"), this, [this] { model_.LoadCodeClick(); }), QKeySequence("Ctrl+O"));
  shown(file->addAction(QStringLiteral("Save HEX"), this, [this] { model_.SaveCodeClick(); }), QKeySequence("Ctrl+S"));
  CodeReloadMenu = file->addMenu(QStringLiteral("&CODE Reload"));
  DataReloadMenu = file->addMenu(QStringLiteral("&DATA Reload"));
  for (bool code : {true, false}) {
    QMenu* m = code ? CodeReloadMenu : DataReloadMenu;
    auto& actions = code ? CodeHistoryActions : DataHistoryActions;
    for (int n = 1; n <= kHistorySize; ++n) {
      actions[static_cast<std::size_t>(n - 1)] = m->addAction(QString(), this, [this, code, n] {
        code ? model_.CodeHistoryClick(n) : model_.DataHistoryClick(n);
      });
    }
    m->addSeparator();
    m->addAction(QStringLiteral("&Clear History"), this,
                 [this, code] { code ? model_.ClearCodeHistory() : model_.ClearDataHistory(); });
  }
  file->addAction(QStringLiteral("&Info"))->setEnabled(false);
  file->addSeparator();
  file->addAction(QStringLiteral("&Exit"), this, [this] { close(); });

  QMenu* device = menu("Device");
  shown(device->addAction(QStringLiteral("Read"), this, [this] { model_.SpeedButton_RDClick(); }), QKeySequence("Alt+R"));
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

  // The memory views, the programmer list, the driver log, About and the
  // change list come with their windows.
  QMenu* windows = menu("Windows");
  windows->addAction(QStringLiteral("CODE View"))->setEnabled(false);
  windows->addAction(QStringLiteral("DATA View"))->setEnabled(false);
  QMenu* usb = menu("USB");
  usb->addAction(QStringLiteral("Show Devices"))->setEnabled(false);
  usb->addAction(QStringLiteral("Driver Messages"))->setEnabled(false);
  menu("About")->menuAction()->setEnabled(false);
  menu("History")->menuAction()->setEnabled(false);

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
    if (model_.ControlsEnabled()) ContextMenu->popup(mapToGlobal(at));
  });
}

// --- Mirroring the model ---------------------------------------------------------------

void TForm_MAIN::Refresh() {
  setWindowTitle(AnsiToQString(model_.Caption()));
  StatusFileC[0]->setText(AnsiToQString(model_.CodeFilePanel()));
  StatusFileD->setText(AnsiToQString(model_.DataFilePanel()));
  {
    const QSignalBlocker block(ComboBox_MPU);
    const auto& items = model_.DeviceItems();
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
  // About and History stay disabled until their windows exist.
  for (QMenu* m : menus_)
    if (m->title() != "About" && m->title() != "History") m->menuAction()->setEnabled(enabled);
  for (QWidget* w : panelControls_) w->setEnabled(enabled);
  for (QFrame* f : fileBars_) f->setEnabled(enabled);
  SpeedButton_ReloadC->setEnabled(enabled && model_.CodeReloadEnabled());
  SpeedButton_ReloadD->setEnabled(enabled && model_.DataReloadEnabled());
  for (bool code : {true, false}) {
    auto& actions = code ? CodeHistoryActions : DataHistoryActions;
    for (int n = 1; n <= kHistorySize; ++n) {
      QAction* a = actions[static_cast<std::size_t>(n - 1)];
      const std::string text = model_.HistoryMenuText(code, n);
      a->setText(AnsiToQString(text));
      a->setVisible(!text.empty());
    }
  }
}

void TForm_MAIN::RefreshStatus() {
  const TProgrammerState& s = model_.State();
  Status[0]->setText(AnsiToQString(s.StatusPanel[0]));
  Status[1]->setText(AnsiToQString(s.StatusPanel[1]));
  Status[2]->setText(AnsiToQString(s.StatusPanel[2]));
  Label_PROGRESS->setVisible(s.ProgressVisible);
  Gauge->setVisible(s.ProgressVisible);
}

void TForm_MAIN::RefreshProgress() {
  const ProgrammerLink& link = model_.Link();
  Gauge->setRange(0, static_cast<int>(std::max<std::uint32_t>(link.ProgressMax, 1)));
  Gauge->setValue(static_cast<int>(std::min(link.ProgressPos, std::max<std::uint32_t>(link.ProgressMax, 1))));
}

void TForm_MAIN::FormClosing() {
  if (!formView_) return;
  delete formView_;
  formView_ = nullptr;
}

void TForm_MAIN::FormChanged() {
  FormClosing();
  auto* form = dynamic_cast<TDeviceForm*>(model_.CurrentDeviceForm());
  if (!form) return;
  formView_ = new TDeviceFormView(*form, formArea_);
  // Centred in the area left of the button panel, above the status bars.
  const int left = (kClientWidth - kPanelWidth - TDeviceFormView::kWidth) / 2;
  const int top = (kClientHeight - 3 * kStatusHeight - TDeviceFormView::kHeight) / 2;
  formView_->move(left, top);
  formView_->show();
}

// --- Keys, clicks and closing -------------------------------------------------------------

bool TForm_MAIN::HandleKey(QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                                         Qt::MetaModifier);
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
  if (event->type() == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The window sees its keys before its controls.
    if (w && w->window() == this && HandleKey(static_cast<QKeyEvent*>(event))) return true;
  }
  if (watched == Status[2] && event->type() == QEvent::MouseButtonRelease) model_.AbortClick();
  return QMainWindow::eventFilter(watched, event);
}

void TForm_MAIN::closeEvent(QCloseEvent* event) {
  if (!model_.CloseQuery()) {
    event->ignore();
    return;
  }
  model_.WindowPositions[0] = x();
  model_.WindowPositions[1] = y();
  FormClosing();
  model_.FormClose();
  event->accept();
}

}  // namespace qb::programmer::ui
