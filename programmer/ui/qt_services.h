// What the programmer link and the main window need of the window library:
// the event pump that keeps the windows alive while an operation waits,
// message boxes, the HEX file dialogs, and the application-wide filter that
// turns the Escape key into the abort flag.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "programmer/core/app/main_model.h"
#include "programmer/link/seams.h"

class QWidget;

namespace qb::programmer::ui {

// The program's name, under which its settings and its single-instance
// socket are found. No display name is set: the window system would add it
// to every window's caption, and each window's caption is its own.
void SetApplicationNames();

class TQtEventPump final : public EventPump {
 public:
  void ProcessMessages() override;
};

// Standard message boxes owned by `owner` (the main window once it exists).
class TQtPrompt final : public Prompt {
 public:
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  QWidget* Owner = nullptr;
};

class TQtMainDialogs final : public IMainDialogs {
 public:
  std::string OpenHexFile(const std::string& title, const std::string& folder) override;
  std::string SaveHexFile(const std::string& title, const std::string& folder) override;
  QWidget* Owner = nullptr;
};

// Sees every event of the application before its receiver: a key press of
// Escape runs `onEscape`; the event goes on as usual.
class TEscapeFilter final : public QObject {
 public:
  explicit TEscapeFilter(std::function<void()> onEscape, QObject* parent = nullptr)
      : QObject(parent), onEscape_(std::move(onEscape)) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> onEscape_;
};

// Message text for a window: CR LF becomes a line break.
QString MessageText(const std::string& text);

}  // namespace qb::programmer::ui
