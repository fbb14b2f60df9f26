/*
 * Presents a chip kept in a folder as a USB transport, by wrapping an emulated bus that holds at
 * most one programmer. The static Open reads chip.ini, attaches the programmer, and lays the
 * stored fuses, signature, faults and memory images over it. Handle calls then pass to the bus
 * while a count of open handles marks the session: the first successful open takes a copy of the
 * flash, and the close that brings the count to zero applies the flash fault and saves. A failed
 * save is remembered by file name, and that name drives the error code and text reported
 * afterwards.
 */
#include "programmer/link/emu/folder_emulator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/ini.h"
#include "platform/paths.h"

namespace qb::programmer::emu {

namespace {

std::string Path(const std::string& folder, const char* name) { return (std::filesystem::path(folder) / name).string(); }

// Base 0 lets the prefix pick the radix: "0x62" gives 98, "98" gives 98, "010" gives 8. Empty text
// or trailing characters return false and leave `value` untouched, so callers keep their defaults.
bool ReadNumber(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 0);
  if (end == text.c_str() || *end != 0) return false;
  value = v;
  return true;
}

// Copies only what fits: a shorter file leaves the tail of the image as it was, a longer one is
// cut, and an unreadable one changes nothing.
void LoadImage(const std::string& name, std::vector<std::uint8_t>& image) {
  std::string bytes;
  if (!platform::ReadFileBytes(name, bytes)) return;
  for (std::size_t i = 0; i < bytes.size() && i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(bytes[i]);
}

bool SaveImage(const std::string& name, const std::vector<std::uint8_t>& image) {
  return platform::WriteFileReplacing(name, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

std::string Hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", v & 0xFF);
  return text;
}

}  // namespace

TFolderEmulator::TFolderEmulator(std::string folder, LinkClock& clock) : folder_(std::move(folder)), bus_(clock) {
  bus_.SetDeviceChangeHandler([this] { NotifyDeviceChange(); });
}

TFolderEmulator::~TFolderEmulator() {
  // The handler captures `this`, so it is removed before the object goes.
  bus_.SetDeviceChangeHandler(nullptr);
  Save();
}

std::unique_ptr<TFolderEmulator> TFolderEmulator::Open(const std::string& folder, LinkClock& clock,
                                                       std::string& error) {
  platform::TIniFile ini;
  const std::string iniName = Path(folder, "chip.ini");
  if (!ini.LoadFromFile(iniName)) {
    error = "Can not read the emulated chip: " + iniName;
    return nullptr;
  }
  const std::string device = ini.ReadString("Chip", "Device", "ATmega328P");
  const DeviceInfo* info = FindProgrammerDevice(device);
  if (!info || info->FlashBytes == 0) {
    error = "The emulated chip names an unknown device: " + device;
    return nullptr;
  }
  std::unique_ptr<TFolderEmulator> emulator(new TFolderEmulator(folder, clock));
  // With no programmer attached, programmer_ stays null, and the saves then succeed without
  // touching the folder.
  if (!ini.ReadBool("Programmer", "Attached", true)) return emulator;
  EmulatedProgrammer& p = emulator->bus_.Attach(*info);
  emulator->programmer_ = &p;
  long v = 0;
  if (ReadNumber(ini.ReadString("Programmer", "Firmware", ""), v)) p.Firmware = static_cast<std::uint32_t>(v);
  const char* fuseKeys[3] = {"LowFuse", "HighFuse", "ExtendedFuse"};
  for (int i = 0; i < 3; ++i)
    if (ReadNumber(ini.ReadString("Chip", fuseKeys[i], ""), v)) p.Chip.Fuses[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
  if (ReadNumber(ini.ReadString("Chip", "Lock", ""), v)) p.Chip.Lock = static_cast<std::uint8_t>(v);
  std::istringstream signature(ini.ReadString("Chip", "Signature", ""));
  for (std::size_t i = 0; i < 3; ++i) {
    std::string byte;
    // Signature pieces are bare hex: "1E" is read as "0x1E", or 30. A missing or malformed piece
    // keeps the byte the chip already has.
    if (signature >> byte && ReadNumber("0x" + byte, v)) p.Chip.Signature[i] = static_cast<std::uint8_t>(v);
  }
  if (ini.ReadBool("Faults", "NoEcho", false)) p.Chip.EchoFromTry = 0;
  if (ReadNumber(ini.ReadString("Faults", "UnplugAfterRecords", ""), v)) p.Faults.UnplugAfterRecords = static_cast<int>(v);
  if (ReadNumber(ini.ReadString("Faults", "FlashWriteFault", ""), v)) emulator->flashFault_ = v;
  LoadImage(Path(folder, "flash.bin"), p.Chip.Flash);
  LoadImage(Path(folder, "eeprom.bin"), p.Chip.Eeprom);
  return emulator;
}

Handle TFolderEmulator::Open(const std::string& path, Access access) {
  const Handle h = bus_.Open(path, access);
  if (h != kNoHandle && h != kInvalidHandle) {
    if (openHandles_++ == 0) {
      // A leftover name would make LastError keep reporting the write fault instead of the bus's
      // own error.
      saveFailed_.clear();
      if (programmer_) sessionFlash_ = programmer_->Chip.Flash;
    }
  }
  return h;
}

bool TFolderEmulator::Close(Handle handle) {
  bus_.Close(handle);
  // With three handles open, only the third close ends the session; the check above zero keeps
  // surplus closes from driving the count negative.
  if (openHandles_ > 0 && --openHandles_ == 0) return EndSession();
  return true;
}

bool TFolderEmulator::EndSession() {
  if (!programmer_) return true;
  auto& flash = programmer_->Chip.Flash;
  // A write that goes wrong in the chip: one bit of the written flash fails.
  if (flashFault_ >= 0 && static_cast<std::size_t>(flashFault_) < flash.size() && flash != sessionFlash_)
    flash[static_cast<std::size_t>(flashFault_)] ^= 0x01;
  return Save();
}

bool TFolderEmulator::Save() {
  saveFailed_.clear();
  if (!programmer_) return true;
  const EmulatedChip& chip = programmer_->Chip;
  // Keeps the first failing name only; the remaining files are still attempted.
  auto fail = [this](const std::string& name) {
    if (saveFailed_.empty()) saveFailed_ = name;
  };
  const std::string flash = Path(folder_, "flash.bin"), eeprom = Path(folder_, "eeprom.bin");
  if (!SaveImage(flash, chip.Flash)) fail(flash);
  if (!SaveImage(eeprom, chip.Eeprom)) fail(eeprom);
  const std::string iniName = Path(folder_, "chip.ini");
  platform::TIniFile ini(iniName);
  ini.WriteString("Chip", "LowFuse", Hex2(chip.Fuses[0]));
  ini.WriteString("Chip", "HighFuse", Hex2(chip.Fuses[1]));
  ini.WriteString("Chip", "ExtendedFuse", Hex2(chip.Fuses[2]));
  ini.WriteString("Chip", "Lock", Hex2(chip.Lock));
  if (!ini.UpdateFile()) fail(iniName);
  return saveFailed_.empty();
}

std::string TFolderEmulator::ErrorText(std::uint32_t code) const {
  if (code == kErrorWriteFault && !saveFailed_.empty()) return "Can not save the emulated chip: " + saveFailed_ + "\r\n";
  return bus_.ErrorText(code);
}

}  // namespace qb::programmer::emu
