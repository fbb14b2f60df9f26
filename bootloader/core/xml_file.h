// Loading the device list file into a pugixml document: the one place that
// turns a file that cannot be read or parsed into the loader's message.
#pragma once

#include <pugixml.hpp>
#include <cstdint>
#include <string>

namespace qb::bootloader {

// The most of a device list that is read (a list of some hundred boards
// takes a few hundred KB).
inline constexpr uint64_t kMaxDeviceListBytes = uint64_t(16) << 20;

// Loads `path` (comments kept) and returns the document element; throws
// std::runtime_error when the file cannot be read (a name that is no regular
// file is refused without waiting on it), is not well-formed or has no root
// element.
pugi::xml_node LoadDeviceXml(pugi::xml_document& document, const std::string& path);

// The text of a node as Windows-1252 bytes.
std::string NodeText(const pugi::xml_node& node);

}  // namespace qb::bootloader
