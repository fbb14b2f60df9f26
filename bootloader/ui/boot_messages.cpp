#include "bootloader/ui/boot_messages.h"

#include <QApplication>
#include <QMessageBox>

namespace qb::bootloader {

void TQtBootMessages::Warning(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, QApplication::applicationName(), text, QMessageBox::Ok);
}

void TQtBootMessages::Error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QApplication::applicationName(), text, QMessageBox::Ok);
}

}  // namespace qb::bootloader
