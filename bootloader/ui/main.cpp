// quorBootloader: quorBootloader [MCU name [HEX file]] opens the window;
// quorBootloader MCU FILE.hex PORT [BAUD] uploads without one (no display
// needed).
#include <QApplication>
#include <QCoreApplication>
#include <iostream>
#include <string>
#include <vector>

#include "bootloader/core/boot_cli.h"
#include "bootloader/ui/boot_messages.h"
#include "bootloader/ui/boot_window.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  using namespace qb::bootloader;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // An argument the program does not understand ends it before a window
  // opens or a port is touched.
  if (const std::string refusal = ArgumentRefusal(arguments); !refusal.empty()) {
    std::cerr << refusal << '\n' << UsageText();
    return kExitFailed;
  }
  if (arguments.size() >= 3) {
    QCoreApplication application(argc, argv);
    return RunCommandLineUpload(arguments, std::cout, std::cerr);
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName("quorBootloader");
  TQtBootMessages messages;
  TQtBootDialogs dialogs;
  TqBootOptions options;
  options.ProgramPath = qb::platform::ProgramFolder() + "quorBootloader";
  options.Arguments = arguments;
  TqBoot window(options, messages, dialogs);
  window.show();
  return application.exec();
}
