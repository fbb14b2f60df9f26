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

class TAddDeviceFrm : public QDialog {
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

 private:
  TDeviceListFiles FFiles;
  IBootMessages& FMessages;
};

class TRemoveDeviceFrm : public QDialog {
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

 private:
  TDeviceListFiles FFiles;
  IBootMessages& FMessages;
};

}  // namespace qb::bootloader
