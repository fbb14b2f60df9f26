// The two modal dialogs that edit the device list file: TAddDeviceFrm adds
// an entry, TRemoveDeviceFrm removes checked entries. Both read the user's
// copy of the list (else the shipped list) and write only the user's copy;
// the behaviour lives in TDeviceListDocument, the windows only show it.
// The main window's own list is loaded once at start, so a change takes
// effect at the next start.
#pragma once

#include <QDialog>

#include "bootloader/core/hw_devices.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace qb::bootloader {

class IBootMessages;

// What both dialogs work with: the list's files and the message boxes.
class TDeviceListDialog : public QDialog {
 public:
  TDeviceListDialog(TDeviceListFiles files, IBootMessages& messages, QWidget* parent)
      : QDialog(parent), FFiles(std::move(files)), FMessages(messages) {}

 protected:
  TDeviceListFiles FFiles;
  IBootMessages& FMessages;
};

class TAddDeviceFrm : public TDeviceListDialog {
  Q_OBJECT
 public:
  TAddDeviceFrm(TDeviceListFiles files, IBootMessages& messages, QWidget* parent = nullptr);

  QLineEdit* EditId = nullptr;
  QLineEdit* EditName = nullptr;
  QLineEdit* EditBaudRate = nullptr;
  QLineEdit* EditMcuName = nullptr;
  QLineEdit* EditFlashSize = nullptr;
  QLineEdit* EditFlashBlockSize = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnSave = nullptr;

  void btnSaveClick();
  void btnCancelClick();
};

class TRemoveDeviceFrm : public TDeviceListDialog {
  Q_OBJECT
 public:
  TRemoveDeviceFrm(TDeviceListFiles files, IBootMessages& messages, QWidget* parent = nullptr);

  QListWidget* CheckListBoxDevices = nullptr;
  QLabel* LabelCheckedDevices = nullptr;
  QPushButton* BtnRemove = nullptr;
  QPushButton* BtnCancel = nullptr;

  // Fills the list from the file; called on every showing.
  void FormShow();
  void CheckListBoxDevicesClickCheck();
  void BtnRemoveClick();
  void BtnCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace qb::bootloader
