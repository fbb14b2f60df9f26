/*
 * Lets the user add one entry to the device list or delete several, through forms built in code.
 * The constructors lay out the controls and connect their signals; the click handlers collect the
 * input, load a fresh TDeviceListDocument, change it and save it, so no document outlives one
 * action. Text crosses between Qt strings and the document's byte strings here. Failures while
 * loading or saving arrive as exceptions and end in the error box instead of escaping from a slot.
 * The removal form fills its list when shown, and its count and button follow the check marks.
 */
#include "bootloader/ui/device_forms.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "bootloader/core/device_list_document.h"
#include "bootloader/ui/boot_messages.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::bootloader {

namespace {

// The edit is created without a parent; the form layout passes it to the widget the layout is
// installed on, which then owns and deletes it.
QLineEdit* AddEdit(QFormLayout* form, const char* objectName, const char* caption) {
  auto* edit = new QLineEdit;
  edit->setObjectName(objectName);
  form->addRow(caption, edit);
  return edit;
}

QPushButton* AddButton(QHBoxLayout* row, const char* objectName, const char* caption) {
  auto* button = new QPushButton(caption);
  button->setObjectName(objectName);
  // Push buttons in a dialog are auto-default unless told otherwise, so Enter in an edit field
  // could press one of them, Cancel being the first added.
  button->setAutoDefault(false);
  row->addWidget(button);
  return button;
}

std::string Ansi(const QLineEdit* edit) { return platform::QStringToAnsi(edit->text()); }

}  // namespace

// ---- TAddDeviceFrm -------------------------------------------------------------

TAddDeviceFrm::TAddDeviceFrm(TDeviceListFiles files, IBootMessages& messages, QWidget* parent)
    : TDeviceListDialog(std::move(files), messages, parent) {
  setObjectName("AddDeviceFrm");
  setWindowTitle("Add Device");
  auto* device = new QGroupBox("Device Parameters:");
  // This layout has no widget yet; its fields get their parent when deviceBox, installed on the
  // device group, takes it in through addLayout.
  auto* deviceForm = new QFormLayout;
  EditId = AddEdit(deviceForm, "EditId", "ID:");
  EditName = AddEdit(deviceForm, "EditName", "Name:");
  EditBaudRate = AddEdit(deviceForm, "EditBaudRate", "BaudRate:");
  auto* mcu = new QGroupBox("Mcu Parameters:");
  auto* mcuForm = new QFormLayout(mcu);
  EditMcuName = AddEdit(mcuForm, "EditMcuName", "Name:");
  EditFlashSize = AddEdit(mcuForm, "EditFlashSize", "Flash Size:");
  EditFlashBlockSize = AddEdit(mcuForm, "EditFlashBlockSize", "Flash Block Size:");
  auto* deviceBox = new QVBoxLayout(device);
  deviceBox->addLayout(deviceForm);
  deviceBox->addWidget(mcu);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnCancel = AddButton(buttons, "btnCancel", "Cancel");
  btnSave = AddButton(buttons, "btnSave", "Save");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(device);
  layout->addLayout(buttons);
  setMinimumWidth(320);

  connect(btnCancel, &QPushButton::clicked, this, &TAddDeviceFrm::btnCancelClick);
  connect(btnSave, &QPushButton::clicked, this, &TAddDeviceFrm::btnSaveClick);
}

void TAddDeviceFrm::btnCancelClick() { reject(); }

void TAddDeviceFrm::btnSaveClick() {
  TDeviceListDocument document;
  try {
    // Loading comes first because the checks run on the loaded document. A return from here or
    // from a failed check leaves the dialog open with the typed text intact.
    document.Load(FFiles.FileToRead());
  } catch (const std::exception& e) {
    FMessages.Error(this, platform::MessageToQString(e.what()));  // may name a file
    return;
  }
  // The values are positional and must follow the member order of TNewDevice; all six come from
  // Ansi as strings, so the compiler would not notice two of them swapped.
  const TNewDevice device{Ansi(EditId),      Ansi(EditName),      Ansi(EditBaudRate),
                          Ansi(EditMcuName), Ansi(EditFlashSize), Ansi(EditFlashBlockSize)};
  const std::string message = document.ValidateInput(device);
  // An empty message means the input passed; otherwise nothing has been appended or written yet.
  if (!message.empty()) {
    FMessages.Warning(this, platform::AnsiToQString(message));
    return;
  }
  try {
    document.AppendDevice(device);
    document.SaveTo(FFiles.UserFile);
  } catch (const std::exception& e) {
    FMessages.Error(this, platform::MessageToQString(e.what()));  // may name a file
  }
  accept();
}

// ---- TRemoveDeviceFrm -----------------------------------------------------------

TRemoveDeviceFrm::TRemoveDeviceFrm(TDeviceListFiles files, IBootMessages& messages, QWidget* parent)
    : TDeviceListDialog(std::move(files), messages, parent) {
  setObjectName("RemoveDeviceFrm");
  setWindowTitle("Remove Device");
  auto* group = new QGroupBox("Select Device(s) to remove:");
  auto* groupBox = new QVBoxLayout(group);
  CheckListBoxDevices = new QListWidget;
  CheckListBoxDevices->setObjectName("CheckListBoxDevices");
  LabelCheckedDevices = new QLabel("0 Device(s) selected");
  LabelCheckedDevices->setObjectName("LabelCheckedDevices");
  groupBox->addWidget(CheckListBoxDevices);
  groupBox->addWidget(LabelCheckedDevices);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BtnRemove = AddButton(buttons, "BtnRemove", "Remove Selected");
  BtnRemove->setEnabled(false);
  BtnCancel = AddButton(buttons, "BtnCancel", "Cancel");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  resize(320, 300);

  connect(CheckListBoxDevices, &QListWidget::itemChanged, this, &TRemoveDeviceFrm::CheckListBoxDevicesClickCheck);
  connect(BtnRemove, &QPushButton::clicked, this, &TRemoveDeviceFrm::BtnRemoveClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TRemoveDeviceFrm::BtnCancelClick);
}

void TRemoveDeviceFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TRemoveDeviceFrm::FormShow() {
  // The devices are gathered before the list widget is touched, so a failed load returns with the
  // earlier rows, check marks and count unchanged.
  std::vector<TRemovableDevice> devices;
  try {
    TDeviceListDocument document;
    document.Load(FFiles.FileToRead());
    devices = document.RemovableDevices();
  } catch (const std::exception& e) {
    FMessages.Error(this, platform::MessageToQString(e.what()));  // may name a file
    return;
  }
  {
    // Each new item already belongs to the list, so setting its flags, check state and data would
    // emit itemChanged and recount a half-filled list. The block ends with this scope, before the
    // single recount below.
    const QSignalBlocker quiet(CheckListBoxDevices);
    CheckListBoxDevices->clear();
    for (const TRemovableDevice& device : devices) {
      auto* item = new QListWidgetItem(platform::AnsiToQString(device.Name), CheckListBoxDevices);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // An item shows a check box only once it has a check state, so this call is needed even
      // though the state is unchecked.
      item->setCheckState(Qt::Unchecked);
      // The id travels with the row, so removal depends on neither the name shown nor the row
      // number.
      item->setData(Qt::UserRole, device.Id);
    }
  }
  // The count and the button follow the new, unchecked list.
  CheckListBoxDevicesClickCheck();
}

// Recounts every row instead of adjusting a stored number, so it is right whichever item changed
// and also after a refill. With 2 of 5 rows checked the label reads "2 Device(s) selected" and the
// button is enabled; with none it is disabled.
void TRemoveDeviceFrm::CheckListBoxDevicesClickCheck() {
  int checked = 0;
  for (int i = 0; i < CheckListBoxDevices->count(); ++i)
    if (CheckListBoxDevices->item(i)->checkState() == Qt::Checked) ++checked;
  LabelCheckedDevices->setText(QString::number(checked) + " Device(s) selected");
  BtnRemove->setEnabled(checked > 0);
}

void TRemoveDeviceFrm::BtnRemoveClick() {
  std::vector<uint16_t> ids;
  for (int i = 0; i < CheckListBoxDevices->count(); ++i) {
    const QListWidgetItem* item = CheckListBoxDevices->item(i);
    if (item->checkState() == Qt::Checked) ids.push_back(static_cast<uint16_t>(item->data(Qt::UserRole).toUInt()));
  }
  try {
    TDeviceListDocument document;
    // The file is read again and the entries are matched by id, so the removal works on its
    // present content, not on what FormShow read earlier.
    document.Load(FFiles.FileToRead());
    const int removed = document.RemoveDevices(ids);
    // With nothing removed the user's copy is neither created nor rewritten; the message then
    // reports 0.
    if (removed > 0) document.SaveTo(FFiles.UserFile);
    FMessages.Warning(this, QString::number(removed) + " device(s) removed.");
  } catch (const std::exception& e) {
    FMessages.Error(this, platform::MessageToQString(e.what()));  // may name a file
  }
  accept();
}

void TRemoveDeviceFrm::BtnCancelClick() { reject(); }

}  // namespace qb::bootloader
