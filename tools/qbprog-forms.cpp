// qbprog-forms: prints the lock, fuse and clock editors of Branwick's device
// forms (lists, items, codes, fuse boxes, start-up texts, stored states),
// for every device of the device list or for the devices named. With
// --installation-settings FILE it writes the "MCU Settings.INI" an
// installation brings beside the programmer instead.
#include <iostream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "programmer/core/app/main_model.h"
#include "programmer/core/forms/device_specs.h"
#include "programmer/core/forms/editor_listing.h"

int main(int argc, char** argv) {
  using namespace qb::programmer;
  std::vector<std::string> devices(argv + 1, argv + argc);
  if (!devices.empty() && (devices[0] == "-h" || devices[0] == "--help")) {
    std::cout << "usage: qbprog-forms [DEVICE]...\n"
                 "       qbprog-forms --installation-settings FILE\n"
                 "  prints the editors of the device forms, of every device of the device list by default,\n"
                 "  or writes the settings file an installation brings (a section for every device form)\n";
    return 0;
  }
  if (!devices.empty() && devices[0] == "--installation-settings") {
    if (devices.size() != 2) {
      std::cerr << "qbprog-forms: --installation-settings takes one file name\n";
      return 1;
    }
    if (!qb::platform::WriteFileReplacing(devices[1], InstallationMcuSettingsText())) {
      std::cerr << "qbprog-forms: cannot write \"" << devices[1] << "\"\n";
      return 1;
    }
    return 0;
  }
  if (devices.empty()) devices = ProgrammerDeviceList();
  int status = 0;
  for (const std::string& device : devices) {
    const TDeviceFormSpec* spec = FindDeviceFormSpec(device);
    if (!spec) {
      std::cerr << "qbprog-forms: no device form for \"" << device << "\"\n";
      status = 1;
      continue;
    }
    std::cout << EditorListing(*spec->Editor);
  }
  return status;
}
