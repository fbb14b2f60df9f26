// The hardware devices the bootloader program can talk to, read from the
// device list "ovHwDevices.xml": each entry ties the 16-bit ID a board's
// bootloader sends to a board name and the board's microcontroller.
//
// The file's document element is the root; every element child of it is one
// device with the child elements "ID", "NAME", "COMMTYPE", "BAUDRATE",
// "LEGACY", "CDEL" and "MCU" ("NAME", "FLASH", "BLOCKSIZE"). Texts are kept
// as Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb::bootloader {

// The ID several legacy boards share; the user picks the MCU after it.
inline constexpr uint16_t kLegacyDeviceId = 103;
inline constexpr const char* kDeviceListFileName = "ovHwDevices.xml";

class TMcu {
 public:
  std::string PName;
  uint32_t PFlash = 0;
  uint16_t PBlockSize = 0;
};

class THwDevice {
 public:
  uint16_t PId = 0;
  std::string PName;
  std::string PCommType;
  uint32_t PBaudRate = 0;  // not read from the file
  std::unique_ptr<TMcu> PMcu = std::make_unique<TMcu>();
  bool PLegacy = true;
  bool PCDel = false;
};

class THwDevices {
 public:
  std::vector<std::unique_ptr<THwDevice>> PDevices;
  uint16_t PCount() const { return static_cast<uint16_t>(PDevices.size()); }

  // Appends one device per element child of the root, in file order. A file
  // that cannot be read or is not well-formed, or an entry whose number or
  // Boolean text does not convert, throws std::runtime_error; the devices
  // before the failing entry stay in the list.
  void LoadFromXml(const std::string& path);

  // The first device with that ID / whose MCU name equals `mcuName` exactly.
  THwDevice* FindById(uint16_t id) const;
  THwDevice* FindByMcuName(std::string_view mcuName) const;
};

// Where the device list lives: the shipped list beside the executable is
// only read; the user's copy in the per-user configuration folder is read
// when it exists, and it is the only file the dialogs write.
struct TDeviceListFiles {
  std::string ShippedFile;
  std::string UserFile;

  // ProgramFolder()/ovHwDevices.xml and
  // $XDG_CONFIG_HOME/quorBootloader/ovHwDevices.xml (else ~/.config/...).
  static TDeviceListFiles Default();
  // The shipped list in `shippedFolder`, the user's copy as by Default().
  static TDeviceListFiles WithShippedFolder(const std::string& shippedFolder);

  // The user's copy when it exists, else the shipped list.
  std::string FileToRead() const;
};

// The conversions of the device list's texts, raising the platform's
// conversion messages: a 32-bit integer as StrToInt takes it, and "0", "1",
// "true", "false" in any letter case.
int32_t DeviceTextToInt(std::string_view text);
bool DeviceTextToBool(std::string_view text);

}  // namespace qb::bootloader
