// The message boxes and dialogs of quorBootloader behind interfaces, so
// that tests record them and never wait on a window.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "bootloader/core/hw_devices.h"
#include "platform/serial_port.h"

class QWidget;

namespace qb::bootloader {

class IBootMessages {
 public:
  virtual ~IBootMessages() = default;
  // A warning box with an OK button.
  virtual void Warning(QWidget* parent, const QString& text) = 0;
  // The standard error box.
  virtual void Error(QWidget* parent, const QString& text) = 0;
  // The task dialog: title "Success", an instruction, a content and an
  // expanded text behind "Show details"; one OK button.
  virtual void Task(QWidget* parent, const QString& instruction, const QString& content,
                    const QString& expanded) = 0;
};

class TQtBootMessages : public IBootMessages {
 public:
  void Warning(QWidget* parent, const QString& text) override;
  void Error(QWidget* parent, const QString& text) override;
  void Task(QWidget* parent, const QString& instruction, const QString& content, const QString& expanded) override;
};

// The dialogs the main window opens.
class IBootDialogs {
 public:
  virtual ~IBootDialogs() = default;
  // The open dialog for a HEX file: the chosen path, empty when cancelled.
  virtual QString OpenHexFile(QWidget* parent) = 0;
  // The port set-up dialog; true when the user took the new settings.
  virtual bool SetupPort(QWidget* parent, platform::TSerialSettings& settings, const std::vector<std::string>& ports) = 0;
  // The add and the remove dialog of the device list, modal.
  virtual void AddDevice(QWidget* parent, const TDeviceListFiles& files, IBootMessages& messages) = 0;
  virtual void RemoveDevice(QWidget* parent, const TDeviceListFiles& files, IBootMessages& messages) = 0;
};

class TQtBootDialogs : public IBootDialogs {
 public:
  QString OpenHexFile(QWidget* parent) override;
  bool SetupPort(QWidget* parent, platform::TSerialSettings& settings, const std::vector<std::string>& ports) override;
  void AddDevice(QWidget* parent, const TDeviceListFiles& files, IBootMessages& messages) override;
  void RemoveDevice(QWidget* parent, const TDeviceListFiles& files, IBootMessages& messages) override;

 private:
  QString FLastFolder;
};

}  // namespace qb::bootloader
