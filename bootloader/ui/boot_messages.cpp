/*
 * Shows the program's message boxes and dialogs with Qt widgets. Each call builds a modal box or
 * dialog and returns once the user has closed it, so the caller carries on with the answer. The
 * folder of the last chosen HEX file is the state kept between calls.
 */
#include "bootloader/ui/boot_messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "bootloader/ui/device_forms.h"
#include "bootloader/ui/port_setup_dialog.h"

namespace qb::bootloader {

void TQtBootMessages::Warning(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, QApplication::applicationName(), text, QMessageBox::Ok);
}

void TQtBootMessages::Error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QApplication::applicationName(), text, QMessageBox::Ok);
}

void TQtBootMessages::Task(QWidget* parent, const QString& instruction, const QString& content,
                           const QString& expanded) {
  QMessageBox box(parent);
  box.setWindowTitle("Success");
  box.setIcon(QMessageBox::Information);
  // The instruction is escaped because it stands between bold tags. Without one, the content moves
  // up to be the main text and no second text is set.
  box.setText(instruction.isEmpty() ? content : "<b>" + instruction.toHtmlEscaped() + "</b>");
  if (!instruction.isEmpty()) box.setInformativeText(content);
  if (!expanded.isEmpty()) box.setDetailedText(expanded);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

QString TQtBootDialogs::OpenHexFile(QWidget* parent) {
  const QString path = QFileDialog::getOpenFileName(parent, "Open", FLastFolder, "HEX files (*.hex)");
  // A cancelled dialog gives an empty path, and the remembered folder stays as it was.
  if (!path.isEmpty()) FLastFolder = QFileInfo(path).absolutePath();
  return path;
}

bool TQtBootDialogs::SetupPort(QWidget* parent, platform::TSerialSettings& settings,
                               const std::vector<std::string>& ports) {
  TPortSetupDialog dialog(settings, ports, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Written back on acceptance alone; a cancel leaves the caller's settings untouched.
  settings = dialog.Settings();
  return true;
}

void TQtBootDialogs::AddDevice(QWidget* parent, const TDeviceListFiles& files, IBootMessages& messages) {
  TAddDeviceFrm dialog(files, messages, parent);
  dialog.exec();
}

void TQtBootDialogs::RemoveDevice(QWidget* parent, const TDeviceListFiles& files, IBootMessages& messages) {
  TRemoveDeviceFrm dialog(files, messages, parent);
  dialog.exec();
}

}  // namespace qb::bootloader
