// The device list file as the add and remove dialogs edit it: one load of
// the whole document, the checks of a new entry, appending and removing
// entries, and writing the document back whole. Nothing is written unless
// the whole change succeeded, and the file is replaced in one step (a
// temporary file beside it renamed over it), so no reader ever sees half a
// file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace qb::bootloader {

// The six texts of the add dialog (Windows-1252), as typed.
struct TNewDevice {
  std::string Id, Name, BaudRate, McuName, FlashSize, FlashBlockSize;
};

// An entry the remove dialog offers: its name and its 16-bit ID.
struct TRemovableDevice {
  std::string Name;
  uint16_t Id = 0;
};

class TDeviceListDocument {
 public:
  TDeviceListDocument();
  ~TDeviceListDocument();

  // Loads the whole file; throws std::runtime_error when it cannot be read
  // or is not well-formed XML with a root element.
  void Load(const std::string& path);

  // The checks of a new entry, in order; the message of the first that
  // fails, empty when all pass. The texts are taken trimmed.
  std::string ValidateInput(const TNewDevice& device) const;
  // Appends an element "HWDEVICE" with the trimmed texts (the ID as its
  // decimal value), COMMTYPE "UART", LEGACY "0", CDEL "1".
  void AppendDevice(const TNewDevice& device);

  // Every entry whose ID is not the legacy ID, in file order; throws when an
  // entry's ID is not a number.
  std::vector<TRemovableDevice> RemovableDevices() const;
  // Removes, for each ID in turn, the first entry with that ID (the low 16
  // bits of its first child element's number); the number removed. Throws,
  // before anything is removed, when an entry's ID is not a number.
  int RemoveDevices(const std::vector<uint16_t>& ids);

  // Writes the whole document to `path`, creating its folder; throws when
  // the file cannot be written whole (the old file then stays as it was).
  void SaveTo(const std::string& path) const;

 private:
  pugi::xml_node Root() const;
  std::unique_ptr<pugi::xml_document> FDocument;
};

}  // namespace qb::bootloader
