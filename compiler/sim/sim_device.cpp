/*
 * Answers a device name with the memory bounds and core flags the simulator needs. FindSimDevice
 * first looks in a folder for a description and condenses the loaded model through
 * SimDeviceFromMcu; it turns to the built-in table when no description is found. Errors travel as
 * returned text, and an empty string means success.
 */
#include "compiler/sim/sim_device.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

#include "compiler/model/mcu_info.h"

namespace qb {
namespace {

// The columns follow TSimDevice's field order. 131072 flash bytes are exactly 64K words, so
// Lte64KW is still true there; the 262144 bytes of the ATmega2560 are 128K words, so it is false.
const TSimDevice kBuiltin[] = {
    {"ATtiny13A", 1024, 0x60, 0x9F, true, false},
    {"ATtiny2313", 2048, 0x60, 0xDF, true, false},
    {"ATtiny45", 4096, 0x60, 0x15F, true, false},
    {"ATtiny85", 8192, 0x60, 0x25F, true, false},
    {"ATmega8", 8192, 0x60, 0x45F, true, false},
    {"ATmega16", 16384, 0x60, 0x45F, true, false},
    {"ATmega32", 32768, 0x60, 0x85F, true, false},
    {"ATmega168", 16384, 0x100, 0x4FF, true, false},
    {"ATmega328P", 32768, 0x100, 0x8FF, true, false},
    {"ATmega644P", 65536, 0x100, 0x10FF, true, false},
    {"ATmega128", 131072, 0x100, 0x10FF, true, false},
    {"ATmega1284P", 131072, 0x100, 0x40FF, true, false},
    {"ATmega1280", 131072, 0x200, 0x21FF, true, false},
    {"ATmega2560", 262144, 0x200, 0x21FF, false, false},
};

}  // namespace

const TSimDevice* FindBuiltinSimDevice(const std::string& name) {
  for (const TSimDevice& d : kBuiltin)
    if (strcasecmp(d.Name.c_str(), name.c_str()) == 0) return &d;
  return nullptr;
}

std::string BuiltinSimDeviceNames() {
  std::string s;
  for (const TSimDevice& d : kBuiltin) {
    if (!s.empty()) s += ", ";
    s += d.Name;
  }
  return s;
}

TSimDevice SimDeviceFromMcu(TMcuInfoAvr& mcu) {
  TSimDevice d;
  d.Name = mcu.DeviceName();
  const int64_t romEnd = mcu.RomEnd();
  // RomEnd is the last byte address, hence the added one: 0x1FFF gives 8192 bytes. An end of zero
  // or below counts as no flash.
  d.FlashBytes = romEnd > 0 ? static_cast<uint32_t>(romEnd + 1) : 0;
  // Selecting a space changes the model passed in, so the caller's selection is saved and put back
  // after the RAM end is read.
  const int previous = mcu.SelectedSpace();
  mcu.SelectSpace(msRAM);
  d.RamEnd = static_cast<uint32_t>(mcu.SpaceEnd());
  mcu.SelectSpace(previous);
  d.RamStart = mcu.LowestRamAddress() <= static_cast<int32_t>(d.RamEnd)
                   ? static_cast<uint32_t>(mcu.LowestRamAddress())
                   : d.RamEnd;
  d.Lte64KW = mcu.IsFlashAtMost64KWords();
  d.Xmega = mcu.IsXmega();
  return d;
}

namespace {

std::string FindDescription(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  if (folder.empty()) return {};
  const std::string wanted = name + ".qlk";
  std::error_code ec;
  // Whatever lies under the name is the description: one that is no
  // regular file (a FIFO, a folder) is named by the load, not passed over.
  const fs::path exact = fs::path(folder) / wanted;
  if (fs::exists(exact, ec)) return exact.string();
  // An error while listing the folder ends the loop through ec instead of throwing, and then
  // counts as no description found.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (strcasecmp(file.c_str(), wanted.c_str()) == 0 && it->exists(ec)) return it->path().string();
  }
  return {};
}

}  // namespace

std::string FindSimDevice(const std::string& name, const std::string& defsFolder, TSimDevice& device) {
  const std::string path = FindDescription(defsFolder, name);
  if (!path.empty()) {
    TMcuInfoAvr mcu;
    // A description that exists but does not load is reported at once; the built-in table does not
    // stand in for it.
    if (!mcu.LoadFromFile(path)) {
      std::string why = mcu.LoadErrors().empty() ? std::string("damaged") : mcu.LoadErrors().front();
      return "Cannot load the device description \"" + path + "\": " + why;
    }
    device = SimDeviceFromMcu(mcu);
    if (device.RamEnd == 0) return "The device description \"" + path + "\" has no RAM";
    return {};
  }
  if (const TSimDevice* d = FindBuiltinSimDevice(name)) {
    device = *d;
    return {};
  }
  return "Unknown device \"" + name + "\"" +
         (defsFolder.empty() ? std::string() : " (no \"" + name + ".qlk\" in \"" + defsFolder + "\")") +
         "; built-in devices: " + BuiltinSimDeviceNames();
}

}  // namespace qb
