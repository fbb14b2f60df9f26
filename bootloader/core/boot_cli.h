// quorBootloader's upload without a window: quorBootloader MCU FILE.hex
// PORT [BAUD]. The same engine as the window's; every history line goes to
// standard output, a failure's message to standard error as well.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "bootloader/core/hw_devices.h"

namespace qb::bootloader {

inline constexpr int kExitCompleted = 0;
// Any failure, a wrong argument too.
inline constexpr int kExitFailed = 1;

// The usage text of the command line.
std::string UsageText();

// Why the arguments are refused before anything is done (empty: they are
// not), naming the argument: one that looks like a switch ("-...", the
// program has none) and is no existing file, more than four, or a BAUD
// that is not a positive number.
std::string ArgumentRefusal(const std::vector<std::string>& arguments);

struct TCommandLineUpload {
  TDeviceListFiles Files = TDeviceListFiles::Default();
  // "Settings.ini" in the per-user configuration folder; empty: that one.
  std::string SettingsFile;
  // Run once per poll of every wait (the default sleeps 50 microseconds to
  // spare the processor; every wait still ends after its time).
  std::function<void()> Pump;
  // The engine's clock (seconds, steady); empty: the system's.
  std::function<double()> Now;
};

// Runs the upload for arguments MCU, FILE, PORT and an optional BAUD:
// 0 after "Completed successfully.", 1 on any failure (wrong arguments too,
// before the file is read or the port opened).
int RunCommandLineUpload(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                         TCommandLineUpload setup = {});

}  // namespace qb::bootloader
