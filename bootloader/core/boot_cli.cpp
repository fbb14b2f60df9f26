/*
 * Carries one upload from arguments to exit code on the calling thread, with nobody to ask. The
 * arguments are screened first; then the device list and image are loaded, the port is set up and
 * opened, and the board is identified and programmed. Connect and StartOrStopUpload report their
 * failures as history lines instead of throwing, so the engine's state is tested after them and
 * the last failure line kept by the printer becomes the message on standard error.
 */
#include "bootloader/core/boot_cli.h"

#include <chrono>
#include <exception>
#include <ostream>
#include <thread>

#include "bootloader/core/boot_engine.h"
#include "bootloader/core/boot_settings.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/serial_port.h"

namespace qb::bootloader {

namespace {

// History lines to standard output; the last failure remembered for
// standard error.
class TPrintedHistory : public IBootEvents {
 public:
  explicit TPrintedHistory(std::ostream& out) : FOut(out) {}
  void History(const std::string& line) override {
    FOut << line << '\n' << std::flush;
    // rfind from position 0 can match at the start alone, so these are prefix tests. A later
    // failure line replaces an earlier one.
    if (line.rfind("Error: ", 0) == 0 || line.rfind("Unable to ", 0) == 0 || line == "No COM ports available.")
      LastFailure = line;
  }
  std::string LastFailure;

 private:
  std::ostream& FOut;
};

bool ParseRate(const std::string& text, uint32_t& rate) {
  // Nine digits give at most 999,999,999, so value cannot overflow; "96" goes 9, then 9 * 10 + 6 =
  // 96.
  if (text.empty() || text.size() > 9) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  rate = value;
  return value > 0;
}

}  // namespace

std::string UsageText() {
  return "Usage: quorBootloader [MCU name [HEX file]]\n"
         "       quorBootloader MCU FILE.hex PORT [BAUD]\n"
         "The first form opens the window; the second uploads FILE.hex through the serial port PORT\n"
         "(at BAUD, else the stored rate, else 9600) without a window.\n";
}

std::string ArgumentRefusal(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (argument.size() > 1 && argument[0] == '-' && !platform::FileExists(argument))
      return "Unknown argument: " + argument + ".";
  if (arguments.size() > 4) return "Too many arguments: " + arguments[4] + ".";
  uint32_t rate = 0;
  if (arguments.size() == 4 && !ParseRate(arguments[3], rate)) return "Invalid baud rate: " + arguments[3] + ".";
  return {};
}

int RunCommandLineUpload(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                         TCommandLineUpload setup) {
  if (const std::string refusal = ArgumentRefusal(arguments); !refusal.empty() || arguments.size() < 3) {
    err << (refusal.empty() ? "" : refusal + "\n") << UsageText();
    return kExitFailed;
  }
  uint32_t rate = 0;
  // The text has already passed ArgumentRefusal; rate stays 0 when no BAUD was given.
  if (arguments.size() == 4) ParseRate(arguments[3], rate);
  const std::string& mcu = arguments[0];
  const std::string& file = arguments[1];
  platform::TSerialPort port;
  TPrintedHistory history(out);
  TBootEngine engine(port, history);
  // With this sleep the time bound ends a wait first: 1,638,400 polls of 50 microseconds would
  // take about 82 s, against 3 s.
  engine.Pump = setup.Pump ? setup.Pump : [] { std::this_thread::sleep_for(std::chrono::microseconds(50)); };
  engine.Now = setup.Now;
  auto fail = [&](const std::string& message) {
    err << message << '\n';
    return kExitFailed;
  };
  try {
    engine.Devices.LoadFromXml(setup.Files.FileToRead());
    THwDevice* device = engine.FindMcu(mcu);
    if (device == nullptr) return fail("Unknown MCU: " + mcu + ".");
    // A file the board cannot take (no regular file, no data, data past
    // its flash) is refused here, before the port is even opened.
    engine.SelectAndLoad(device, file);
    if (!engine.ImageLoaded()) return fail("File not found: " + file);
    platform::TIniFile ini(setup.SettingsFile.empty() ? SettingsFileName() : setup.SettingsFile);
    // Stored settings come first, so that PORT and BAUD from the command line override them.
    LoadPortSettings(ini, port.Settings());
    port.Settings().Port = arguments[2];
    if (rate != 0) port.Settings().BaudRate = rate;
    engine.Connect(device);
    // A silent board leaves just "Disconnected." in the history, which is no failure line, hence
    // the fallback text.
    if (engine.State() != TBootState::Connected)
      return fail(history.LastFailure.empty() ? "Error: No answer from " + mcu + " on " + arguments[2] + "."
                                              : history.LastFailure);
    engine.StartOrStopUpload();
  } catch (const std::exception& e) {
    return fail(std::string("Error: ") + e.what());
  }
  if (engine.Completed()) return kExitCompleted;
  return fail(history.LastFailure.empty() ? "Error: Uploading program was aborted." : history.LastFailure);
}

}  // namespace qb::bootloader
