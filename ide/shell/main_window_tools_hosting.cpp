// The main window's side of the serial terminal and the display tools: each
// fills its tool panel once; their settings go with the IDE's.
#include "ide/debugger-tools/terminal_window.h"
#include "ide/shell/main_window.h"

namespace qb::ide {

QWidget* TfrmMain::CreateToolsHostedWindow(const QString& caption) {
  if (caption == " Orventa Usart Terminal") {
    auto* terminal = new tools::TfrmTerminal(FDialogs);
    terminal->LoadSettings(FSettings);
    FUartTerminal = terminal;
    return terminal;
  }
  return nullptr;
}

void TfrmMain::StoreToolsHostedSettings() {
  if (auto* terminal = static_cast<tools::TfrmTerminal*>(FUartTerminal)) terminal->SaveSettings(FSettings);
}

}  // namespace qb::ide
