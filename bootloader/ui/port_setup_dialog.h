// The port set-up dialog: port, named or custom rate, data bits, stop bits,
// parity and flow control.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "platform/serial_port.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;

namespace qb::bootloader {

// The text of the rate combo box's last item, and the name a custom rate
// shows after the set-up.
inline constexpr const char* kCustomRate = "Custom";

class TPortSetupDialog : public QDialog {
  Q_OBJECT
 public:
  TPortSetupDialog(const platform::TSerialSettings& settings, const std::vector<std::string>& ports,
                   QWidget* parent = nullptr);

  // The settings as the controls hold them.
  platform::TSerialSettings Settings() const;

  QComboBox* ComboPort = nullptr;
  QComboBox* ComboBaudRate = nullptr;
  QLineEdit* EditCustomRate = nullptr;
  QComboBox* ComboDataBits = nullptr;
  QComboBox* ComboStopBits = nullptr;
  QComboBox* ComboParity = nullptr;
  QComboBox* ComboFlowControl = nullptr;
  QDialogButtonBox* Buttons = nullptr;

 private:
  void UpdateCustomRate();
};

}  // namespace qb::bootloader
