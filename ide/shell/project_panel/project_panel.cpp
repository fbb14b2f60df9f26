/*
 * Couples a device box and a clock edit to one project, in both directions. User edits run through
 * cbDeviceNameChange and advEdOscillatorChange into the project; ShowProject carries the project's
 * values back into the widgets. FShowing mutes the edit handlers while the panel fills its own
 * widgets, FDeviceChanging stops the device handler from nesting, and FClockChanging keeps
 * ShowProject from rewriting the clock text during typing. The panel does not own the project,
 * which may be null.
 */
#include "ide/shell/project_panel/project_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "ide/projects/edit_project.h"
#include "ide/projects/project.h"
#include "ide/common/dialogs.h"
#include "ide/shell/project_panel/device_list.h"
#include "platform/qt/qt_text.h"

namespace qb::ide {

using platform::AnsiToQString;
using platform::QStringToAnsi;

namespace {

constexpr double kClockMaximum = 1000;

QGroupBox* RadioGroup(const QString& name, const QStringList& items, QWidget* parent) {
  auto* box = new QGroupBox(parent);
  box->setObjectName(name);
  auto* layout = new QHBoxLayout(box);
  for (const QString& item : items) layout->addWidget(new QRadioButton(item, box));
  // The first button starts checked, so items must hold at least one entry.
  box->findChildren<QRadioButton*>().front()->setChecked(true);
  return box;
}

QString ClockDisplay(double mhz) { return QString::number(mhz, 'f', 6); }

}  // namespace

TProjectSettingsPanel::TProjectSettingsPanel(IDialogs& dialogs, QWidget* parent)
    : QWidget(parent), FDialogs(dialogs) {
  setObjectName("AdvToolPanel8");
  setWindowTitle("Project Settings");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cbDeviceName = new QComboBox(this);
  cbDeviceName->setObjectName("cbDeviceName");
  cbDeviceName->setEditable(true);
  // Otherwise Enter would add the typed text as an item, and cbDeviceNameExit would then accept it
  // as a known device.
  cbDeviceName->setInsertPolicy(QComboBox::NoInsert);
  cbDeviceName->setMaxVisibleItems(16);
  form->addRow("Name:", cbDeviceName);
  auto* clockRow = new QHBoxLayout;
  advEdOscillator = new QLineEdit("1.000000", this);
  advEdOscillator->setObjectName("advEdOscillator");
  X2CheckBox = new QCheckBox("x2", this);
  X2CheckBox->setObjectName("X2CheckBox");
  clockRow->addWidget(advEdOscillator);
  clockRow->addWidget(new QLabel("MHz", this));
  clockRow->addWidget(X2CheckBox);
  form->addRow("Frequency:", clockRow);
  layout->addLayout(form);
  HTMLrgBuildType = RadioGroup("HTMLrgBuildType", {"Release", "ICD Debug"}, this);
  HTMLrgDebugger = RadioGroup("HTMLrgDebugger", {"Software", "In-circuit debugger"}, this);
  HTMLRadioGroup3 = RadioGroup("HTMLRadioGroup3", {"Small", "Compact", "Large"}, this);
  for (QGroupBox* g : {HTMLrgBuildType, HTMLrgDebugger, HTMLRadioGroup3}) {
    layout->addWidget(g);
    g->hide();
  }
  layout->addStretch();

  // Every change of the text arrives here, typed or picked, and also those the code makes;
  // FShowing tells the latter apart when they must not reach the project.
  connect(cbDeviceName, &QComboBox::currentTextChanged, this, [this] {
    if (!FShowing) cbDeviceNameChange();
  });
  cbDeviceName->installEventFilter(this);
  InstallClockKeyFilter(advEdOscillator, [this] { setFocus(); });
  connect(advEdOscillator, &QLineEdit::textChanged, this, [this] {
    if (!FShowing) advEdOscillatorChange();
  });
}

void TProjectSettingsPanel::FillDeviceList(const std::string& ideFolder) {
  // Clearing and adding items changes the current text, which would otherwise set the first
  // entries as the project's device.
  FShowing = true;
  cbDeviceName->clear();
  for (const auto& d : qb::ide::FillDeviceList(ideFolder)) cbDeviceName->addItem(AnsiToQString(d));
  cbDeviceName->setCurrentIndex(0);
  FShowing = false;
}

void TProjectSettingsPanel::MRUDevicesChange(const std::vector<std::string>& recent) {
  std::vector<std::string> items = DeviceItems();
  // Taken before the list is cleared, since clearing loses the selection.
  QString text = cbDeviceName->currentText();
  ApplyRecentDevices(items, recent);
  FShowing = true;
  cbDeviceName->clear();
  for (const auto& d : items) cbDeviceName->addItem(AnsiToQString(d));
  // A device can stand both above and below the separator; the search returns the first match, so
  // the recent entry gets selected. The match ignores case, and a text that is not in the list
  // falls back to the first item.
  int at = cbDeviceName->findText(text, Qt::MatchFixedString);
  cbDeviceName->setCurrentIndex(at >= 0 ? at : 0);
  FShowing = false;
}

std::vector<std::string> TProjectSettingsPanel::DeviceItems() const {
  std::vector<std::string> items;
  for (int i = 0; i < cbDeviceName->count(); ++i) items.push_back(QStringToAnsi(cbDeviceName->itemText(i)));
  return items;
}

QString TProjectSettingsPanel::DeviceText() const { return cbDeviceName->currentText(); }
QString TProjectSettingsPanel::ClockText() const { return advEdOscillator->text(); }

void TProjectSettingsPanel::SetProject(TIdeProject* project) {
  FProject = project;
  ShowProject();
}

void TProjectSettingsPanel::ShowProject() {
  if (!FProject) return;
  FShowing = true;
  // A device missing from the list is still shown, as plain edit text, so the panel does not
  // present a different device as the project's.
  int at = cbDeviceName->findText(AnsiToQString(FProject->DeviceName), Qt::MatchFixedString);
  if (at >= 0)
    cbDeviceName->setCurrentIndex(at);
  else
    cbDeviceName->setEditText(AnsiToQString(FProject->DeviceName));
  // While the user types, the text must stay as typed: a "8" just entered would otherwise turn
  // into "8.000000" under the cursor.
  if (!FClockChanging) advEdOscillator->setText(ClockDisplay(FProject->Clock / 1e6));
  FShowing = false;
}

// FShowing stays false here on purpose of the call: the widget changes run the ordinary edit
// handlers, and those write to the project. A device that is not in the list leaves the box as it
// is.
void TProjectSettingsPanel::TakeDeviceAndClock(const QString& device, const QString& clock) {
  int at = cbDeviceName->findText(device, Qt::MatchFixedString);
  if (at >= 0) cbDeviceName->setCurrentIndex(at);
  advEdOscillator->setText(clock);
}

void TProjectSettingsPanel::cbDeviceNameChange() {
  if (FDeviceChanging) return;
  QString text = cbDeviceName->currentText();
  int index = cbDeviceName->currentIndex();
  // Typing changes the text but not the current index, so the index can belong to another item.
  // Only a complete, case-exact name counts; a half-typed one finds nothing and the project keeps
  // its device.
  if (index < 0 || cbDeviceName->itemText(index) != text)
    index = cbDeviceName->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (index < 0) return;
  // Moving off the separator below changes the text and calls this handler again; the flag makes
  // that inner call return at once.
  FDeviceChanging = true;
  if (text == kDeviceSeparator) {
    int count = cbDeviceName->count();
    // The separator cannot be chosen: the selection moves to the item after it, or to the one
    // before it when it is last. If it is the only item it stays selected, and the test below
    // keeps it out of the project.
    int next = index + 1 < count ? index + 1 : (index > 0 ? index - 1 : index);
    cbDeviceName->setCurrentIndex(next);
  }
  QString taken = cbDeviceName->currentText();
  if (taken != kDeviceSeparator && FProject) {
    FProject->SetDevice(QStringToAnsi(taken));
    if (OnDeviceChanged) OnDeviceChanged(*FProject);
  }
  if (SyncEepromEditor) SyncEepromEditor(false);
  FDeviceChanging = false;
  // A change made to the box during the callbacks was dropped by the flag, so a text that differs
  // by now is handled in a further run.
  if (cbDeviceName->currentText() != taken) cbDeviceNameChange();
}

bool TProjectSettingsPanel::cbDeviceNameExit() {
  QString text = cbDeviceName->currentText();
  bool known = cbDeviceName->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0;
  // The separator is an item too, so being found in the list is not enough.
  if (known && !text.contains("---")) return true;
  // The project's own device was reported when the project became active;
  // only a name the user typed is reported here.
  if (FProject && text.compare(AnsiToQString(FProject->DeviceName), Qt::CaseInsensitive) == 0) return true;
  FDialogs.ShowError("Unknown device.", "\"" + text + "\" could not be found.",
                     "Please select a valid device name from the list");
  // Focus is still moving while this runs, so it is taken back from the event loop afterwards.
  // With the box as context, the call is dropped if the box is destroyed first.
  QTimer::singleShot(0, cbDeviceName, [box = cbDeviceName] { box->setFocus(); });
  return false;
}

void TProjectSettingsPanel::advEdOscillatorChange() {
  if (!FProject) return;
  QString text = advEdOscillator->text();
  text.replace(',', '.');
  bool ok = false;
  double mhz = text.toDouble(&ok);
  // Unfinished input such as an empty text leaves the project's clock unchanged.
  if (!ok || mhz < 0) return;
  if (mhz >= kClockMaximum) {
    // Runs this handler again, which sets 1 MHz.
    advEdOscillator->setText(ClockDisplay(1));
    return;
  }
  FClockChanging = true;
  // Rounding rather than truncating keeps a decimal fraction from losing 1 Hz; 999.999999 MHz
  // gives 999999999, which fits int32_t.
  FProject->SetClock(int32_t(std::nearbyint(mhz * 1000000.0L)));
  FClockChanging = false;
}

bool TProjectSettingsPanel::OwnListOpen() const {
  // The open list is a popup below the box in the widget tree, so walking up the parents reaches
  // the box; a popup of another widget does not.
  for (QWidget* w = QApplication::activePopupWidget(); w; w = w->parentWidget())
    if (w == cbDeviceName) return true;
  return false;
}

bool TProjectSettingsPanel::eventFilter(QObject* watched, QEvent* event) {
  // The box's own drop-down list taking the focus, or anything while that
  // list is open, is no leaving of the box.
  if (watched == cbDeviceName && event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !OwnListOpen())
    cbDeviceNameExit();
  return QWidget::eventFilter(watched, event);
}

}  // namespace qb::ide
