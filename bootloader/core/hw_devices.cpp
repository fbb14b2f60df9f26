/*
 * Turns the device list file into THwDevice objects and answers look-ups on them. LoadFromXml has
 * LoadDeviceXml read and parse the file, sends each text it takes through NodeText, converts the
 * numbers and Booleans, and appends the finished device to PDevices, which the two Find methods
 * scan. Failures travel to the caller as std::runtime_error. TDeviceListFiles works out which path
 * is to be loaded.
 */
#include "bootloader/core/hw_devices.h"

#include <filesystem>
#include <stdexcept>

#include "bootloader/core/xml_file.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb::bootloader {

// The returned node is a handle into `document`, so the caller must keep the document alive as
// long as it uses the node.
pugi::xml_node LoadDeviceXml(pugi::xml_document& document, const std::string& path) {
  std::string text;
  platform::TReadError why;
  if (!platform::ReadFileBytes(path, text, kMaxDeviceListBytes, &why))
    throw std::runtime_error(why.Failure == platform::TReadFailure::Missing
                                 ? "Cannot load '" + path + "': File was not found."
                                 : platform::ReadErrorText(why) + ".");
  const pugi::xml_parse_result parsed = document.load_buffer(
      text.data(), text.size(), pugi::parse_default | pugi::parse_comments, pugi::encoding_auto);
  if (!parsed)
    throw std::runtime_error("Cannot load '" + path + "': " + parsed.description() + " at offset " +
                             platform::IntToStr(parsed.offset) + ".");
  const pugi::xml_node root = document.document_element();
  if (!root) throw std::runtime_error("Cannot load '" + path + "': the document has no root element.");
  return root;
}

// A missing element gives a null node, whose child_value() is an empty string rather than an
// error.
std::string NodeText(const pugi::xml_node& node) { return platform::Utf8ToCp1252(node.child_value()); }

int32_t DeviceTextToInt(std::string_view text) {
  int32_t value = 0;
  if (!platform::TryStrToInt(text, value))
    throw std::runtime_error("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

bool DeviceTextToBool(std::string_view text) {
  if (text == "1" || platform::SameText(text, "true")) return true;
  if (text == "0" || platform::SameText(text, "false")) return false;
  // Empty text ends here too, so an entry without LEGACY or CDEL stops the load.
  throw std::runtime_error("'" + std::string(text) + "' is not a valid boolean value");
}

void THwDevices::LoadFromXml(const std::string& path) {
  pugi::xml_document document;
  const pugi::xml_node root = LoadDeviceXml(document, path);
  for (const pugi::xml_node entry : root.children()) {
    // Comments are kept by the parse and show up as children of the root; they are no devices.
    if (entry.type() != pugi::node_element) continue;
    auto device = std::make_unique<THwDevice>();
    device->PId = static_cast<uint16_t>(DeviceTextToInt(NodeText(entry.child("ID"))));
    device->PName = NodeText(entry.child("NAME"));
    device->PCommType = NodeText(entry.child("COMMTYPE"));
    device->PLegacy = DeviceTextToBool(NodeText(entry.child("LEGACY")));
    device->PCDel = DeviceTextToBool(NodeText(entry.child("CDEL")));
    const pugi::xml_node mcu = entry.child("MCU");
    device->PMcu->PName = NodeText(mcu.child("NAME"));
    device->PMcu->PFlash = static_cast<uint32_t>(DeviceTextToInt(NodeText(mcu.child("FLASH"))));
    device->PMcu->PBlockSize = static_cast<uint16_t>(DeviceTextToInt(NodeText(mcu.child("BLOCKSIZE"))));
    // Appended after the last conversion, so a throwing entry leaves no half-filled device behind.
    PDevices.push_back(std::move(device));
  }
}

// The list keeps ownership of the device; the pointer is valid while its entry stays in PDevices.
THwDevice* THwDevices::FindById(uint16_t id) const {
  for (const auto& device : PDevices)
    if (device->PId == id) return device.get();
  return nullptr;
}

THwDevice* THwDevices::FindByMcuName(std::string_view mcuName) const {
  for (const auto& device : PDevices)
    if (device->PMcu->PName == mcuName) return device.get();
  return nullptr;
}

TDeviceListFiles TDeviceListFiles::Default() { return WithShippedFolder(platform::ProgramDataFolder()); }

TDeviceListFiles TDeviceListFiles::WithShippedFolder(const std::string& shippedFolder) {
  return {platform::IncludeTrailingPathDelimiter(shippedFolder) + kDeviceListFileName,
          platform::UserConfigFolder("quorBootloader") + kDeviceListFileName};
}

std::string TDeviceListFiles::FileToRead() const {
  std::error_code error;
  // With the error_code overload a failing check throws nothing and counts as no user file, so the
  // shipped list is chosen.
  return std::filesystem::is_regular_file(UserFile, error) ? UserFile : ShippedFile;
}

}  // namespace qb::bootloader
