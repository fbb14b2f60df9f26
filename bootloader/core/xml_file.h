// Loading the device list file into a pugixml document: the one place that
// turns a file that cannot be read or parsed into the loader's message.
#pragma once

#include <pugixml.hpp>
#include <string>

namespace qb::bootloader {

// Loads `path` (comments kept) and returns the document element; throws
// std::runtime_error when the file cannot be read, is not well-formed or has
// no root element.
pugi::xml_node LoadDeviceXml(pugi::xml_document& document, const std::string& path);

// The text of a node as Windows-1252 bytes.
std::string NodeText(const pugi::xml_node& node);

}  // namespace qb::bootloader
