/*
 * Links the dialog's widgets to the fuse model FConfig in both directions. A user action writes
 * into the model, marks the dialog changed and calls ShowModel, which repaints the controls from
 * the model while FUpdating mutes their handlers. Device changes run through cbDeviceNameChange,
 * which loads the definition before reading the project's stored values against it. OK writes the
 * ".cfg" and hands device, clock and heap on; a close without OK only sets FRevertOnShow, and the
 * next showEvent reads the stored values again. TakeEditProjectSettings has to supply the device
 * list before a device can be selected.
 */
#include "ide/projects/edit_project.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "ide/projects/project.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb::ide {

using platform::AnsiToQString;
using platform::QStringToAnsi;

namespace {

// A device list entry with this text is a divider, not a device; cbDeviceNameChange steps over it.
constexpr const char* kSeparator = "------------";
// Looked up by fuse list id, so the order must follow the TFuseListId values.
const char* const kListCaptions[flCount] = {"Brown-out detection level", "Boot size", "Start-up time",
                                            "Clock source", "Watchdog window period", "Watchdog period",
                                            "Brown-out in active mode", "Brown-out in power-down"};

// Builds one radio button per item, in item order. RadiosOf and CheckedRadio depend on that order,
// because they treat a button's position as its item index. Object names are the group's name plus
// the index, such as "RadioGroupBootLoader0".
QGroupBox* RadioGroup(const QString& title, const std::vector<std::string>& items, QWidget* parent,
                      const QString& name) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  for (size_t i = 0; i < items.size(); ++i) {
    auto* radio = new QRadioButton(AnsiToQString(items[i]), box);
    radio->setObjectName(name + QString::number(i));
    layout->addWidget(radio);
  }
  return box;
}

// The buttons come back in the order they were created, which makes list position and item index
// the same number.
QList<QRadioButton*> RadiosOf(QGroupBox* box) { return box->findChildren<QRadioButton*>(); }

// Gives -1 while no button is checked, which is possible until the model supplies a valid index.
int CheckedRadio(QGroupBox* box) {
  QList<QRadioButton*> radios = RadiosOf(box);
  for (int i = 0; i < radios.size(); ++i)
    if (radios[i]->isChecked()) return i;
  return -1;
}

// Event filter behind InstallClockKeyFilter. Returning true swallows a key, returning false lets
// the edit handle it as usual.
class TClockKeys : public QObject {
 public:
  TClockKeys(QLineEdit* edit, std::function<void()> onEnter)
      : QObject(edit), FEdit(edit), FOnEnter(std::move(onEnter)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter is swallowed even without a callback, so it never travels on to the dialog and presses
    // a default button.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (FOnEnter) FOnEnter();
      return true;
    }
    QString text = key->text();
    if (text == "," || text == ".") {
      // A second separator is refused unless the existing one is selected, since insert() replaces
      // the selection. With "8.0" and nothing selected, a comma does nothing; with ".0" selected
      // it leaves "8.".
      if (FEdit->text().contains('.') && !FEdit->selectedText().contains('.')) return true;
      FEdit->insert(".");
      return true;
    }
    return false;
  }

 private:
  QLineEdit* FEdit;
  std::function<void()> FOnEnter;
};

}  // namespace

// The filter is a child of the edit, so it is deleted with it and the caller has nothing to free.
// Anything onEnter captures must live as long as the edit.
void InstallClockKeyFilter(QLineEdit* edit, std::function<void()> onEnter) {
  edit->installEventFilter(new TClockKeys(edit, std::move(onEnter)));
}

// The returned path ends with "/", so a file name can be appended directly.
std::string SchemesFolder() {
  std::string folder = platform::IdeConfigFolder() + "Schemes/";
  platform::ForceFolder(folder);
  return folder;
}

// Creates all widgets first and wires the buttons, clock and heap afterwards, because those
// handlers use several controls at once. The closing ShowModel brings the new widgets to the state
// of the still unloaded model.
TfrmConfigs::TfrmConfigs(IDialogs& dialogs, QWidget* parent) : QDialog(parent), FDialogs(dialogs) {
  setObjectName("frmConfigs");
  setWindowTitle("Edit Project");
  QFont font("Tahoma");
  font.setPointSize(8);
  setFont(font);
  // Called for its side effect: the folder exists once the dialog does.
  SchemesFolder();
  // Only the default; SetIdeFolder replaces it, and DefinitionFile reads it anew on every call.
  FDefsFolder = platform::IdeFolder() + "Defs/";

  auto* outer = new QVBoxLayout(this);
  projectSettigs_Pager = new QTabWidget(this);
  projectSettigs_Pager->setObjectName("projectSettigs_Pager");
  pgGeneral = new QWidget;
  pgGeneral->setObjectName("pgGeneral");
  pgPNRA = new QWidget;
  pgPNRA->setObjectName("pgPNRA");
  projectSettigs_Pager->addTab(pgGeneral, "General project settings");
  projectSettigs_Pager->addTab(pgPNRA, "PNRA settings");
  // The designer's page belongs to designer projects only.
  projectSettigs_Pager->setTabVisible(1, false);
  outer->addWidget(projectSettigs_Pager);

  auto* columns = new QHBoxLayout(pgGeneral);
  // Left: the fuse controls.
  auto* scroll = new QScrollArea(pgGeneral);
  scroll->setObjectName("ScrollBox_CFG");
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setWidgetResizable(true);
  auto* fuses = new QWidget;
  auto* fuseLayout = new QVBoxLayout(fuses);
  for (int i = 0; i < TConfigBits::kCheckBoxCount; ++i) {
    CheckBoxes[size_t(i)] = new QCheckBox(fuses);
    CheckBoxes[size_t(i)]->setObjectName(QString("CheckBox%1").arg(i));
    fuseLayout->addWidget(CheckBoxes[size_t(i)]);
    // The guard stops a loop: ShowModel calls setChecked, which fires this signal again. The full
    // repaint afterwards shows whatever the model altered besides this one box.
    connect(CheckBoxes[size_t(i)], &QCheckBox::toggled, this, [this, i](bool on) {
      if (FUpdating) return;
      FConfig.SetChecked(i, on);
      SetChanged();
      ShowModel();
    });
  }
  for (int id = 0; id < flCount; ++id) {
    ListLabels[size_t(id)] = new QLabel(kListCaptions[id], fuses);
    Lists[size_t(id)] = new QComboBox(fuses);
    Lists[size_t(id)]->setObjectName(QString("List%1").arg(id));
    fuseLayout->addWidget(ListLabels[size_t(id)]);
    fuseLayout->addWidget(Lists[size_t(id)]);
    // UpdateMemo has to come before ShowModel, which merely copies the finished configuration
    // lines into the memo. The guard also keeps out the index changes that ShowModel causes when
    // it clears and refills a list.
    connect(Lists[size_t(id)], &QComboBox::currentIndexChanged, this, [this, id](int index) {
      if (FUpdating) return;
      FConfig.SelectItem(TFuseListId(id), index);
      FConfig.UpdateMemo();
      SetChanged();
      ShowModel();
    });
  }
  fuseLayout->addStretch();
  scroll->setWidget(fuses);
  scroll->setMinimumWidth(300);
  columns->addWidget(scroll, 1);

  // Middle: device, clock, heap, configuration words, boot use.
  auto* middle = new QWidget(pgGeneral);
  middle->setObjectName("MiddlePanel");
  auto* mid = new QVBoxLayout(middle);
  auto* mcu = new QGroupBox("MCU and Oscillator", middle);
  auto* mcuLayout = new QVBoxLayout(mcu);
  mcuLayout->addWidget(new QLabel("MCU Name", mcu));
  cbDeviceName = new QComboBox(mcu);
  cbDeviceName->setObjectName("cbDeviceName");
  cbDeviceName->setMaxVisibleItems(16);
  mcuLayout->addWidget(cbDeviceName);
  mcuLayout->addWidget(new QLabel("MCU Clock Frequency [MHz]", mcu));
  advEdOscillator = new QLineEdit(mcu);
  advEdOscillator->setObjectName("advEdOscillator");
  advEdOscillator->setMaxLength(12);
  mcuLayout->addWidget(advEdOscillator);
  mid->addWidget(mcu);
  auto* heap = new QGroupBox(middle);
  auto* heapLayout = new QHBoxLayout(heap);
  UseHeapCheckBox = new QCheckBox("Heap", heap);
  UseHeapCheckBox->setObjectName("UseHeapCheckBox");
  HeapSizeEdit = new QSpinBox(heap);
  HeapSizeEdit->setObjectName("HeapSizeEdit");
  // The upper bound is 1073741824, which still fits the int that HeapSize() returns.
  HeapSizeEdit->setRange(0, 1 << 30);
  HeapSizeEdit->setValue(2000);
  HeapSizeEdit->setAlignment(Qt::AlignRight);
  HeapSizeEdit->setEnabled(false);
  heapLayout->addWidget(UseHeapCheckBox);
  heapLayout->addWidget(new QLabel("Size", heap));
  heapLayout->addWidget(HeapSizeEdit);
  mid->addWidget(heap);
  auto* words = new QGroupBox("Configuration Registers", middle);
  auto* wordsLayout = new QVBoxLayout(words);
  MemoConfigWord = new QPlainTextEdit(words);
  MemoConfigWord->setObjectName("MemoConfigWord");
  MemoConfigWord->setReadOnly(true);
  MemoConfigWord->setFixedHeight(70);
  wordsLayout->addWidget(MemoConfigWord);
  mid->addWidget(words);
  // The buttons are made once from the model's items at construction. ShowModel later changes only
  // visibility and the checked button, so items added to the model afterwards would not appear.
  RadioGroupBootLoader =
      RadioGroup("Program Memory is used for", FConfig.RadioGroupBootLoader.Items, middle, "RadioGroupBootLoader");
  XMEGARadioGroupBootLoader = RadioGroup("Program Memory is used for", FConfig.XMEGARadioGroupBootLoader.Items,
                                         middle, "XMEGARadioGroupBootLoader");
  mid->addWidget(RadioGroupBootLoader);
  mid->addWidget(XMEGARadioGroupBootLoader);
  BtnSettingsOutput = new QPushButton("General Output Settings ...", middle);
  BtnSettingsOutput->setObjectName("BtnSettingsOutput");
  mid->addWidget(BtnSettingsOutput);
  mid->addStretch();
  columns->addWidget(middle);

  auto* right = new QVBoxLayout;
  Button_Default = new QPushButton("&Default", pgGeneral);
  Button_Default->setObjectName("Button_Default");
  right->addWidget(Button_Default);
  right->addStretch();
  columns->addLayout(right);

  auto* bottomPanel = new QHBoxLayout;
  bottomPanel->addStretch();
  Button_OK = new QPushButton("&OK", this);
  Button_OK->setObjectName("Button_OK");
  Button_Cancel = new QPushButton("&Cancel", this);
  Button_Cancel->setObjectName("Button_Cancel");
  bottomPanel->addWidget(Button_OK);
  bottomPanel->addWidget(Button_Cancel);
  bottomPanel->addStretch();
  outer->addLayout(bottomPanel);

  // Enter in the clock field moves the focus to OK instead of closing the dialog.
  InstallClockKeyFilter(advEdOscillator, [this] { Button_OK->setFocus(); });
  // textEdited reports typing but not setText(), so filling in the clock from code does not count
  // as a change and needs no FUpdating check.
  connect(advEdOscillator, &QLineEdit::textEdited, this, [this] { SetChanged(); });
  // activated fires for a pick by the user and not for setCurrentIndex(), so selecting a device
  // from code does not start a device change.
  connect(cbDeviceName, &QComboBox::activated, this, [this] { cbDeviceNameChange(TSender::User); });
  // The size field follows the box even while FUpdating is set; only the change mark is held back.
  connect(UseHeapCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    HeapSizeEdit->setEnabled(on);
    if (!FUpdating) SetChanged();
  });
  connect(HeapSizeEdit, &QSpinBox::valueChanged, this, [this] {
    if (!FUpdating) SetChanged();
  });
  for (auto* group : {RadioGroupBootLoader, XMEGARadioGroupBootLoader}) {
    for (QRadioButton* radio : RadiosOf(group))
      connect(radio, &QRadioButton::toggled, this, [this, group](bool on) {
        if (FUpdating || !on) return;
        int index = CheckedRadio(group);
        TRadioGroup& model =
            group == RadioGroupBootLoader ? FConfig.RadioGroupBootLoader : FConfig.XMEGARadioGroupBootLoader;
        model.ItemIndex = index;
        // The boot type goes to the project at once, not on OK. Without an open project only the
        // model's index changes and the dialog stays unchanged.
        if (FProject && index >= 0) {
          FProject->SetBootType(index);
          SetChanged();
        }
      });
  }
  connect(Button_OK, &QPushButton::clicked, this, [this] { Button_OKClick(); });
  connect(Button_Cancel, &QPushButton::clicked, this, [this] { Button_CancelClick(); });
  connect(Button_Default, &QPushButton::clicked, this, [this] { Button_DefaultClick(); });
  connect(BtnSettingsOutput, &QPushButton::clicked, this, [this] {
    if (OnShowOutputOptions) OnShowOutputOptions();
  });
  // An OK over a ".cfg" of another device than the main window's: the
  // dialog follows the main window first and takes the stored values
  // whatever device they were written for.
  FConfig.OnDeviceMismatch = [this](bool ask) {
    if (OnEditProjectInStep) OnEditProjectInStep();
    cbDeviceNameChange(ask ? TSender::None : TSender::ButtonOK);
  };
  ShowModel();
}

TfrmConfigs::~TfrmConfigs() {
  // The callback is moved into a local first, so it stays alive while it runs even if it assigns
  // OnDestroy. The child widgets are deleted later, by the base class destructor.
  if (auto destroy = std::move(OnDestroy)) destroy();
}

// When no matching file is found the plain path is returned instead of an empty one, so the
// model's loader still receives the name that was wanted.
std::string TfrmConfigs::DefinitionFile(const std::string& device) const {
  std::string file = FDefsFolder + device + ".qlk";
  std::string found = platform::ResolveFileName(file);
  return found.empty() ? file : found;
}

// Touches no widget: the heap controls take the project's values in showEvent, and the fuse values
// come through RefreshConfig or cbDeviceNameChange.
void TfrmConfigs::SetProject(TIdeProject* project) {
  FProject = project;
  FConfig.ProjectOpen = project != nullptr;
}

// Fills the controls without loading a definition; FCurrentDevice keeps naming the device loaded
// before. A device missing from the list gives index -1, an empty combo box and an empty
// SelectedDevice. FMainDevice is kept as the device to return to after a cancel.
void TfrmConfigs::TakeEditProjectSettings(const std::vector<std::string>& devices, const std::string& device,
                                          const QString& clockText) {
  FUpdating = true;
  cbDeviceName->clear();
  for (const auto& d : devices) cbDeviceName->addItem(AnsiToQString(d));
  int at = cbDeviceName->findText(AnsiToQString(device), Qt::MatchFixedString);
  cbDeviceName->setCurrentIndex(at);
  FLastDeviceIndex = at;
  advEdOscillator->setText(clockText);
  FMainDevice = device;
  FConfig.MainDevice = device;
  FConfig.SelectedDevice = QStringToAnsi(cbDeviceName->currentText());
  FUpdating = false;
}

// FCurrentDevice is set here so that cbDeviceNameChange can skip loading when the same device is
// chosen again.
void TfrmConfigs::LoadDeviceDefinition(const std::string& device) {
  FCurrentDevice = device;
  FConfig.SelectedDevice = device;
  FConfig.LoadDeviceDefinition(DefinitionFile(device));
  ShowMessages();
}

// The device is taken from the definition file's base name, and its definition is loaded only if
// it differs from FCurrentDevice. It must be loaded before the ".cfg", whose values are read for
// that device.
void TfrmConfigs::RefreshConfig(const std::string& cfgName, const std::string& definitionFile) {
  std::string device = platform::ExtractFileBaseName(definitionFile);
  bool deviceChanged = device != FCurrentDevice;
  if (deviceChanged) {
    FUpdating = true;
    int at = cbDeviceName->findText(AnsiToQString(device), Qt::MatchFixedString);
    if (at >= 0) cbDeviceName->setCurrentIndex(at);
    FLastDeviceIndex = at;
    FUpdating = false;
    FCurrentDevice = device;
    FConfig.SelectedDevice = device;
    FConfig.LoadDeviceDefinition(definitionFile);
    // The main window is told only about a device this list contains, and gets the spelling of the
    // list entry, since the search ignores case.
    if (OnSelectMainDevice && at >= 0) OnSelectMainDevice(cbDeviceName->itemText(at));
  }
  int64_t time = platform::FileModificationTime(platform::ChangeFileExt(cfgName, ".cfg")).value_or(0);
  // A time of 0 means no time could be read, so the settings are loaded again to be sure. With the
  // same device, name and nonzero time nothing is reloaded, and edits still held in the model
  // survive.
  bool cfgChanged = cfgName != FLastCfgName || time == 0 || time != FLastCfgTime;
  FLastCfgName = cfgName;
  FLastCfgTime = time;
  if (deviceChanged || cfgChanged) FConfig.LoadConfigOrScheme(cfgName);
  ShowMessages();
  ShowModel();
}

// Runs every device change. It moves off a divider, loads the definition if the device is new,
// reads the project's stored values, then rebuilds the memo and the controls. The sender decides
// whether values of another device are accepted and whether the change counts as an edit.
void TfrmConfigs::cbDeviceNameChange(TSender sender) {
  cbDeviceName->setEnabled(false);
  int index = cbDeviceName->currentIndex();
  if (cbDeviceName->currentText() == kSeparator) {
    // On in the direction of travel.
    int current = FLastDeviceIndex >= 0 ? FLastDeviceIndex : index - 1;
    // Mirrors the previous position across the divider at index: coming from 4 onto 5 gives 6,
    // coming from 6 gives 4. If that leaves the list, the next entry is taken, or the previous one
    // when the divider is last. With no previous position the code assumes index - 1 and so moves
    // down.
    int next = 2 * index - current;
    if (next < 0 || next >= cbDeviceName->count()) next = index + (index + 1 < cbDeviceName->count() ? 1 : -1);
    FUpdating = true;
    cbDeviceName->setCurrentIndex(next);
    FUpdating = false;
  }
  FLastDeviceIndex = cbDeviceName->currentIndex();
  std::string chosen = QStringToAnsi(cbDeviceName->currentText());
  if (!chosen.empty() && chosen != FCurrentDevice) LoadDeviceDefinition(chosen);
  FConfig.SelectedDevice = chosen;
  // Comes after the definition is loaded, since the stored values are applied to the device's
  // fuses. Without a project the fuses stay as the definition left them.
  if (FProject) FConfig.ReadConfigValues(FProject->ConfigFile, sender == TSender::ButtonOK);
  FConfig.UpdateMemo();
  // A revert on show or a call from the model must not count as an edit, or a later OK would write
  // the file and mark the project modified.
  if (sender == TSender::User) SetChanged();
  ShowMessages();
  ShowModel();
  cbDeviceName->setEnabled(true);
  // Disabling the box at the start took away its focus, so it is given back once the box is
  // enabled again.
  if (isVisible()) cbDeviceName->setFocus();
}

// Returns true when it leaves the file alone as well, so a skipped write does not look like a
// failed save. Only SaveConfigFile can make the result false.
bool TfrmConfigs::SaveProjectConfig(TIdeProject& project) {
  if (!FConfig.DefinitionLoaded) RefreshConfig(project.FileName, DefinitionFile(project.DeviceName));
  // The ".cfg" keeps the settings of the device it names until the user
  // picks the project's device here.
  std::string stored = TConfigBits::ReadConfigDeviceName(project.ConfigFile);
  // An empty name or "SCHEME" does not tie the file to a device, so such a file may be written for
  // the project's device.
  if (!stored.empty() && stored != "SCHEME" && !platform::AnsiSameText(stored, project.DeviceName)) return true;
  // The model may still hold another device's fuses, and writing those under this project would
  // store values that do not belong to its device.
  if (!platform::AnsiSameText(FConfig.CurrentDevice, project.DeviceName)) return true;
  bool ok = FConfig.SaveConfigFile(project.ConfigFile, true);
  // Remembers the time of the dialog's own write, so RefreshConfig does not take it for a change
  // made elsewhere.
  FLastCfgTime = platform::FileModificationTime(project.ConfigFile).value_or(0);
  ShowMessages();
  return ok;
}

// The ".cfg" is written first, then the main window takes device and clock, then the project takes
// the heap settings. With no change all of this is skipped and the dialog simply closes.
void TfrmConfigs::Button_OKClick() {
  // A designer project's board change the designer refuses keeps the old
  // device and clock.
  bool takeDevice = true;
  // Asked before FChanged is tested, so a mark set through SetDesignerChanged during the call
  // still counts.
  if (IsDesignerProject() && OnDesignerOk) takeDevice = OnDesignerOk();
  if (FChanged) {
    if (FProject) {
      FConfig.SaveConfigFile(FProject->ConfigFile, false);
      FLastCfgName = FProject->ConfigFile;
      FLastCfgTime = platform::FileModificationTime(FProject->ConfigFile).value_or(0);
      ShowMessages();
    }
    // A refusal holds back device and clock together; fuse and heap settings are stored all the
    // same.
    if (OnTakeDeviceAndClock && takeDevice)
      OnTakeDeviceAndClock(cbDeviceName->currentText(), advEdOscillator->text());
    if (FProject) {
      FProject->SetUseHeap(UseHeapCheckBox->isChecked());
      FProject->HeapSize = HeapSizeEdit->value();
    }
  }
  accept();
}

// Nothing is undone here. The flag makes the next showEvent read the stored values again, so the
// model keeps the cancelled edits until then.
void TfrmConfigs::Button_CancelClick() {
  FRevertOnShow = true;
  reject();
}

// The defaults go into the model only; the ".cfg" stays as it is until OK or a project save writes
// it.
void TfrmConfigs::Button_DefaultClick() {
  FConfig.ApplyDefaults();
  FConfig.UpdateMemo();
  SetChanged();
  ShowModel();
}

// OK, Cancel, Escape and the window's close button all end up here. Returning without calling
// QDialog::done keeps the dialog open. FChanged is not cleared, so Changed() can still be asked
// after the close; showEvent resets it.
void TfrmConfigs::done(int result) {
  if (result != QDialog::Accepted && IsDesignerProject() && OnDesignerCancel && !OnDesignerCancel()) return;
  if (result != QDialog::Accepted) FRevertOnShow = true;
  // The project is marked modified only when a setting changed.
  if (FChanged && result == QDialog::Accepted && FProject) FProject->SetModified(true);
  QDialog::done(result);
}

// Order matters: a pending revert comes first, then the heap values and the repaint, and the
// change marks are cleared after that. The designer is called last, so a change it reports is not
// wiped out.
void TfrmConfigs::showEvent(QShowEvent* event) {
  // Drops the edits of a cancelled run by selecting the main window's device and reading the
  // project's values again. The clock text is not restored here; it comes from
  // TakeEditProjectSettings.
  if (FRevertOnShow) {
    FRevertOnShow = false;
    FUpdating = true;
    int at = cbDeviceName->findText(AnsiToQString(FMainDevice), Qt::MatchFixedString);
    if (at >= 0) cbDeviceName->setCurrentIndex(at);
    FUpdating = false;
    cbDeviceNameChange(TSender::Dialog);
  }
  FUpdating = true;
  if (FProject) {
    UseHeapCheckBox->setChecked(FProject->UseHeap);
    HeapSizeEdit->setValue(FProject->HeapSize);
  }
  // Set explicitly because toggled does not fire when setChecked leaves the box in its present
  // state.
  HeapSizeEdit->setEnabled(UseHeapCheckBox->isChecked());
  FUpdating = false;
  bool designer = IsDesignerProject();
  projectSettigs_Pager->setTabVisible(1, designer);
  projectSettigs_Pager->setCurrentIndex(0);
  ShowModel();
  Button_OK->setFocus();
  FChanged = false;
  FConfig.ChangedFlag = false;
  QDialog::showEvent(event);
  if (designer && OnDesignerShow) OnDesignerShow();
}

bool TfrmConfigs::IsDesignerProject() const { return FProject && FProject->DesignerFiles.Count() > 0; }

// The page becomes the form's parent and would delete it with the dialog, unless the form is taken
// away in OnDestroy. A second call reuses the layout and adds the new form below the earlier one.
void TfrmConfigs::SetDesignerPage(QWidget* form) {
  if (!form) return;
  auto* layout = pgPNRA->layout();
  if (!layout) layout = new QVBoxLayout(pgPNRA);
  layout->setContentsMargins(0, 0, 0, 0);
  form->setParent(pgPNRA);
  layout->addWidget(form);
}

void TfrmConfigs::SetWizardLayout(bool on) {
  // A repeated call with true would otherwise save the wizard's caption and size as the dialog's
  // own, and switching off could not bring the real ones back.
  if (on == FWizardLayout) return;
  FWizardLayout = on;
  pgPNRA->hide();
  if (on) {
    FOwnCaption = windowTitle();
    FOwnSize = size();
    setWindowTitle("New pattern wizard");
    resize(815, 515);
  } else {
    setWindowTitle(FOwnCaption);
    resize(FOwnSize);
  }
  pgPNRA->show();
}

// Moves the controls only: no definition is loaded and the model keeps its device until
// cbDeviceNameChange runs. An unknown device leaves the selection alone, while the clock is taken
// anyway.
void TfrmConfigs::SelectDeviceAndClock(const QString& device, const QString& clockMHz) {
  FUpdating = true;
  int at = cbDeviceName->findText(device, Qt::MatchFixedString);
  if (at >= 0) cbDeviceName->setCurrentIndex(at);
  advEdOscillator->setText(clockMHz);
  FUpdating = false;
}

void TfrmConfigs::ShowDesignerPage() {
  projectSettigs_Pager->setCurrentWidget(pgPNRA);
  if (!isVisible()) exec();
}

// The model collects its messages instead of showing them, so this is called after work on the
// model. Clearing the list keeps a message from appearing again at the next call.
void TfrmConfigs::ShowMessages() {
  for (const auto& m : FConfig.Messages)
    FDialogs.ShowError(TextForWindow(m.Instruction), TextForWindow(m.Content), TextForWindow(m.Details));
  FConfig.Messages.clear();
}

// Copies the whole model into the widgets. It ends by setting FUpdating to false rather than
// restoring it, so calling it inside another guarded stretch would end that guard early.
void TfrmConfigs::ShowModel() {
  FUpdating = true;
  for (int i = 0; i < TConfigBits::kCheckBoxCount; ++i) {
    const TFuseCheckBox& m = FConfig.CheckBoxes[size_t(i)];
    QCheckBox* box = CheckBoxes[size_t(i)];
    box->setVisible(m.Shown);
    box->setText(AnsiToQString(m.Caption));
    box->setToolTip(AnsiToQString(m.Hint));
    box->setChecked(m.Checked);
    box->setEnabled(m.Enabled);
  }
  for (int id = 0; id < flCount; ++id) {
    const TFuseList& m = FConfig.Lists[size_t(id)];
    QComboBox* list = Lists[size_t(id)];
    list->setVisible(m.Shown);
    ListLabels[size_t(id)]->setVisible(m.Shown);
    QStringList items;
    for (const auto& item : m.Items) items << AnsiToQString(item);
    QStringList now;
    for (int i = 0; i < list->count(); ++i) now << list->itemText(i);
    // The list is rebuilt only when its texts differ, so an ordinary repaint does not empty and
    // refill each combo box.
    if (now != items) {
      list->clear();
      list->addItems(items);
    }
    // Set every time, since a refill moves the selection; an ItemIndex of -1 leaves the list
    // without one.
    list->setCurrentIndex(m.ItemIndex);
  }
  QStringList memo;
  for (const auto& line : FConfig.MemoConfigWord) memo << AnsiToQString(line);
  MemoConfigWord->setPlainText(memo.join("\n"));
  RadioGroupBootLoader->setVisible(FConfig.RadioGroupBootLoader.Shown);
  // At most one boot group is visible, the first taking precedence. BootRadioIndex tests them in
  // the same order, so it reports the group the user sees.
  XMEGARadioGroupBootLoader->setVisible(!FConfig.RadioGroupBootLoader.Shown && FConfig.XMEGARadioGroupBootLoader.Shown);
  for (auto [box, model] : {std::pair{RadioGroupBootLoader, &FConfig.RadioGroupBootLoader},
                            std::pair{XMEGARadioGroupBootLoader, &FConfig.XMEGARadioGroupBootLoader}}) {
    QList<QRadioButton*> radios = RadiosOf(box);
    // An index outside the group leaves the buttons as they are, so the previous choice stays
    // checked.
    if (model->ItemIndex >= 0 && model->ItemIndex < radios.size()) radios[model->ItemIndex]->setChecked(true);
  }
  FUpdating = false;
}

std::string TfrmConfigs::BootSizeText() const { return FConfig.Lists[flBOOT].Text(); }

int TfrmConfigs::BootRadioIndex() const {
  if (FConfig.RadioGroupBootLoader.Shown) return FConfig.RadioGroupBootLoader.ItemIndex;
  if (FConfig.XMEGARadioGroupBootLoader.Shown) return FConfig.XMEGARadioGroupBootLoader.ItemIndex;
  return -1;
}

bool TfrmConfigs::HeapChecked() const { return UseHeapCheckBox->isChecked(); }
int TfrmConfigs::HeapSize() const { return HeapSizeEdit->value(); }
QString TfrmConfigs::DeviceText() const { return cbDeviceName->currentText(); }
QString TfrmConfigs::ClockText() const { return advEdOscillator->text(); }

}  // namespace qb::ide
