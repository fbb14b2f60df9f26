/*
 * Holds the device list as one XML tree in memory and edits it there. Load comes first, since the
 * checks and edits reach the tree through Root, which throws while there is no root element.
 * ValidateInput and AppendDevice are separate steps: appending does not repeat the checks, so a
 * caller validates first. Edits touch the tree alone until SaveTo writes it out. Entries are
 * recognised by the position of their child elements, not by tag name.
 */
#include "bootloader/core/device_list_document.h"

// Has to stand before the include: pcre2.h uses it to map the generic names to the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "bootloader/core/hw_devices.h"
#include "bootloader/core/xml_file.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb::bootloader {

namespace {

// Whether the whole subject matches a PCRE pattern compiled with no options.
bool Matches(const char* pattern, const std::string& subject) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &error,
                                   &offset, nullptr);
  // A pattern that does not compile counts as no match, so the input is refused.
  if (code == nullptr) return false;
  pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
  // No anchoring option is passed: the ^ and $ in the callers' patterns are what make the match
  // cover the whole text.
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, match,
                             nullptr);
  pcre2_match_data_free(match);
  pcre2_code_free(code);
  // Negative codes cover both "no match" and matching errors.
  return rc >= 0;
}

bool IsNumber(const std::string& text, int32_t& value) { return platform::TryStrToInt(text, value); }

// The element at or after `node` among its siblings.
pugi::xml_node ElementFrom(pugi::xml_node node) {
  while (node && node.type() != pugi::node_element) node = node.next_sibling();
  // A null node comes back when no element is left; comments and loose text are stepped over.
  return node;
}

// An entry's ID and name are its first and second child elements.
pugi::xml_node IdElement(const pugi::xml_node& entry) { return ElementFrom(entry.first_child()); }
pugi::xml_node NameElement(const pugi::xml_node& entry) {
  const pugi::xml_node id = IdElement(entry);
  return id ? ElementFrom(id.next_sibling()) : pugi::xml_node();
}

// The ID of an entry: the number of its first child element, low 16 bits.
uint16_t EntryId(const pugi::xml_node& entry) {
  // The cast keeps 16 bits, so a stored 65836 is read as 300.
  return static_cast<uint16_t>(DeviceTextToInt(NodeText(IdElement(entry))));
}

// Collects the handles up front, so a caller can remove entries from the tree without disturbing
// its own loop.
std::vector<pugi::xml_node> Entries(const pugi::xml_node& root) {
  std::vector<pugi::xml_node> entries;
  for (const pugi::xml_node entry : root.children())
    if (entry.type() == pugi::node_element) entries.push_back(entry);
  return entries;
}

// The values are listed in the order TNewDevice declares its fields; a reordered struct would mix
// them up silently.
TNewDevice Trimmed(const TNewDevice& d) {
  return {platform::Trim(d.Id),      platform::Trim(d.Name),      platform::Trim(d.BaudRate),
          platform::Trim(d.McuName), platform::Trim(d.FlashSize), platform::Trim(d.FlashBlockSize)};
}

// The dialog texts are Windows-1252 while pugixml holds UTF-8, hence the conversion.
void AddText(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).text().set(platform::Cp1252ToUtf8(text).c_str());
}

}  // namespace

TDeviceListDocument::TDeviceListDocument() : FDocument(std::make_unique<pugi::xml_document>()) {}
// Defined here because the header only forward-declares xml_document, and unique_ptr needs the
// complete type to delete it.
TDeviceListDocument::~TDeviceListDocument() = default;

// Parses into a fresh document and swaps it in only on success, so a failed load leaves the
// earlier list in place.
void TDeviceListDocument::Load(const std::string& path) {
  auto document = std::make_unique<pugi::xml_document>();
  LoadDeviceXml(*document, path);
  FDocument = std::move(document);
}

// The handle returned refers into the tree, so changes made through it alter the document even
// though this method is const.
pugi::xml_node TDeviceListDocument::Root() const {
  const pugi::xml_node root = FDocument->document_element();
  if (!root) throw std::runtime_error("The device list is not loaded.");
  return root;
}

std::string TDeviceListDocument::ValidateInput(const TNewDevice& input) const {
  const TNewDevice d = Trimmed(input);
  if (d.Id.empty() || d.Name.empty() || d.BaudRate.empty() || d.McuName.empty() || d.FlashSize.empty() ||
      d.FlashBlockSize.empty())
    return "All fields must be a filled.";
  int32_t id = 0, number = 0;
  if (!IsNumber(d.Id, id)) return "ID must be a number.";
  // IDs are compared as numbers: "0103", "$67" and "0x67" are all 103.
  if (id == kLegacyDeviceId) return "ID = 103 is reserved for legacy hardware devices. Please use another value.";
  // The range check precedes the search below, which compares against 16-bit values and could
  // never match a larger ID.
  if (id < 1 || id > 65535) return "ID must be between 1 and 65535.";
  for (const pugi::xml_node& entry : Entries(Root())) {
    // An entry whose ID is no number cannot hold this one.
    int32_t other = 0;
    // Masked the way EntryId reads it: a stored 65836 already occupies ID 300.
    if (IsNumber(NodeText(IdElement(entry)), other) && (other & 0xFFFF) == id)
      return "ID must be unique. Please select another one.";
  }
  if (!IsNumber(d.BaudRate, number)) return "Baud Rate must be a number.";
  if (!IsNumber(d.FlashSize, number)) return "Flash Size must be a number.";
  if (!IsNumber(d.FlashBlockSize, number)) return "Flash Block Size must be a number.";
  if (!Matches("^[a-zA-Z0-9\\s]*$", d.Name))
    return "Invalid value for Name property. Please use only letters and numbers.";
  if (!Matches("^[a-zA-Z0-9]*$", d.McuName))
    return "Invalid value for Mcu Name property. Please use only letters and numbers.";
  return {};
}

void TDeviceListDocument::AppendDevice(const TNewDevice& input) {
  const TNewDevice d = Trimmed(input);
  pugi::xml_node device = Root().append_child("HWDEVICE");
  // ID and NAME must stay the first two children, in this order, because IdElement and NameElement
  // find them by position.
  AddText(device, "ID", platform::IntToStr(DeviceTextToInt(d.Id)));
  AddText(device, "NAME", d.Name);
  AddText(device, "COMMTYPE", "UART");
  AddText(device, "BAUDRATE", d.BaudRate);
  AddText(device, "LEGACY", "0");
  AddText(device, "CDEL", "1");
  pugi::xml_node mcu = device.append_child("MCU");
  AddText(mcu, "NAME", d.McuName);
  AddText(mcu, "FLASH", d.FlashSize);
  AddText(mcu, "BLOCKSIZE", d.FlashBlockSize);
}

std::vector<TRemovableDevice> TDeviceListDocument::RemovableDevices() const {
  std::vector<TRemovableDevice> devices;
  for (const pugi::xml_node& entry : Entries(Root())) {
    const uint16_t id = EntryId(entry);
    // The legacy entry is left out, so the list never offers it; RemoveDevices itself does not
    // refuse that ID.
    if (id == kLegacyDeviceId) continue;
    devices.push_back({NodeText(NameElement(entry)), id});
  }
  return devices;
}

int TDeviceListDocument::RemoveDevices(const std::vector<uint16_t>& ids) {
  // Every ID is read first, so an entry that is no number stops the removal
  // before anything has changed.
  std::vector<std::pair<pugi::xml_node, uint16_t>> entries;
  for (const pugi::xml_node& entry : Entries(Root())) entries.emplace_back(entry, EntryId(entry));
  pugi::xml_node root = Root();
  int removed = 0;
  // Each requested ID takes out one entry at most: with two entries of ID 300, {300} removes the
  // first and {300, 300} removes both. An ID not found is skipped, so the result can be lower than
  // the number asked for.
  for (const uint16_t id : ids) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->second != id) continue;
      root.remove_child(it->first);
      // Erasing keeps a repeated ID from hitting the removed node again. It also invalidates the
      // iterator, so the break must follow.
      entries.erase(it);
      ++removed;
      break;
    }
  }
  return removed;
}

void TDeviceListDocument::SaveTo(const std::string& path) const {
  std::ostringstream out;
  // Serialised to memory first, so the file is written in a single call with the complete text.
  FDocument->save(out, "    ", pugi::format_indent, pugi::encoding_utf8);
  const std::string folder = platform::ExtractFileDir(path);
  // A bare file name has no folder part, and then there is nothing to create.
  if ((!folder.empty() && !platform::ForceFolder(folder)) || !platform::WriteFileReplacing(path, out.str()))
    throw std::runtime_error("Cannot write the device list '" + path + "'.");
}

}  // namespace qb::bootloader
