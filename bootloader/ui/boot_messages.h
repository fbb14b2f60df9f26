// The message boxes of the bootloader's dialogs behind an interface, so that
// tests record them and never wait on a window.
#pragma once

#include <QString>

class QWidget;

namespace qb::bootloader {

class IBootMessages {
 public:
  virtual ~IBootMessages() = default;
  // A warning box with an OK button.
  virtual void Warning(QWidget* parent, const QString& text) = 0;
  // The standard error box.
  virtual void Error(QWidget* parent, const QString& text) = 0;
};

class TQtBootMessages : public IBootMessages {
 public:
  void Warning(QWidget* parent, const QString& text) override;
  void Error(QWidget* parent, const QString& text) override;
};

}  // namespace qb::bootloader
