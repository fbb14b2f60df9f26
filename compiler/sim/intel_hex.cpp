#include "compiler/sim/intel_hex.h"

#include <algorithm>

#include "compiler/model/file_limits.h"
#include "platform/intel_hex.h"
#include "platform/paths.h"

namespace qb {
namespace {

// The image of the text's records; false, with the line that refused it,
// when the reader refuses the text or a byte lies at or above maxBytes.
bool BuildImage(std::string_view text, THexImage& image, uint32_t maxBytes, platform::THexError& error) {
  image = THexImage{};
  platform::TIntelHex hex;
  // The records after the end-of-file record count like the others, as a
  // programmer loads them.
  if (!platform::ReadIntelHex(text, platform::THexEnd::ReadOn, hex, error)) return false;
  uint64_t end = 0;
  for (const platform::THexRecord& record : hex.Records) {
    if (record.Type != platform::kHexData) continue;
    for (size_t k = 0; k < record.Count; ++k) {
      const uint64_t address = record.Address(k);
      if (address >= maxBytes) {
        error = {record.Line, "Data at address " + platform::HexAddressText(address, 6) +
                                  " lies beyond the program memory (" + platform::HexAddressText(maxBytes, 6) +
                                  " bytes)!"};
        return false;
      }
      end = std::max(end, address + 1);
    }
  }
  image.Bytes.assign(static_cast<size_t>(end), 0xFF);
  image.Present.assign(static_cast<size_t>(end), 0);
  for (const platform::THexRecord& record : hex.Records) {
    if (record.Type != platform::kHexData) continue;
    const uint8_t* bytes = hex.Data(record);
    for (size_t k = 0; k < record.Count; ++k) {
      const size_t at = static_cast<size_t>(record.Address(k));
      image.Bytes[at] = bytes[k];
      image.Present[at] = 1;
    }
  }
  return true;
}

// The simulator prints its messages on a console: its lines end in LF.
std::string ConsoleLines(std::string text) {
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

}  // namespace

std::string ParseIntelHex(std::string_view text, THexImage& image, uint32_t maxBytes) {
  platform::THexError error;
  if (BuildImage(text, image, maxBytes, error)) return {};
  image = THexImage{};
  return "Error at line " + std::to_string(error.Line) + "\n" + error.Reason;
}

std::string LoadIntelHexFile(const std::string& path, THexImage& image, uint32_t maxBytes) {
  image = THexImage{};
  std::string text;
  platform::TReadError unread;
  if (!platform::ReadFileBytes(path, text, kHexFileLimit, &unread)) return platform::ReadErrorText(unread);
  platform::THexError error;
  if (!BuildImage(text, image, maxBytes, error)) {
    image = THexImage{};
    return ConsoleLines(platform::HexErrorText(path, error));
  }
  // A file without a single data byte (empty, blank lines, an end record
  // alone) is no program: refused as the programmer refuses it.
  if (std::find(image.Present.begin(), image.Present.end(), 1) == image.Present.end()) {
    image = THexImage{};
    return std::string(kHexFileWithoutData) + "\nFile: " + path;
  }
  return {};
}

}  // namespace qb
