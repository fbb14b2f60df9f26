#include "compiler/sim/intel_hex.h"

#include "compiler/model/file_limits.h"
#include "platform/paths.h"

namespace qb {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string LineError(size_t line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// At least `digits` digits, more where the value needs them.
std::string HexDigits(uint64_t v, int digits) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string s;
  for (; v != 0 || static_cast<int>(s.size()) < digits; v >>= 4) s.insert(s.begin(), kDigits[v & 15]);
  return s;
}

}  // namespace

std::string ParseIntelHex(std::string_view text, THexImage& image, uint32_t maxBytes) {
  image = THexImage{};
  uint32_t base = 0;
  bool ended = false;
  size_t lineNo = 0;
  size_t pos = 0;
  std::vector<uint8_t> rec;
  auto fail = [&](const std::string& msg) {
    image = THexImage{};
    return msg;
  };

  while (pos < text.size()) {
    // A line ends in CR LF, LF or CR alone.
    size_t eol = text.find_first_of("\r\n", pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (eol < text.size() && text[eol] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    ++lineNo;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) continue;
    if (ended) return fail(LineError(lineNo, "data after the end-of-file record"));
    if (line.front() != ':') return fail(LineError(lineNo, "a record must start with ':'"));
    line.remove_prefix(1);
    if (line.size() % 2 != 0) return fail(LineError(lineNo, "odd number of hex digits"));
    if (line.size() < 10) return fail(LineError(lineNo, "record too short"));
    rec.clear();
    for (size_t i = 0; i < line.size(); i += 2) {
      const int hi = HexDigit(line[i]);
      const int lo = HexDigit(line[i + 1]);
      if (hi < 0 || lo < 0) return fail(LineError(lineNo, "invalid hex digit"));
      rec.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    const size_t count = rec[0];
    if (rec.size() != count + 5)
      return fail(LineError(lineNo, "byte count " + std::to_string(count) +
                                        " does not match the record length"));
    uint8_t sum = 0;
    for (uint8_t b : rec) sum = static_cast<uint8_t>(sum + b);
    if (sum != 0) return fail(LineError(lineNo, "checksum error"));
    const uint32_t offset = static_cast<uint32_t>(rec[1]) << 8 | rec[2];
    const uint8_t type = rec[3];
    const uint8_t* data = rec.data() + 4;
    switch (type) {
      case 0x00: {
        const uint64_t first = static_cast<uint64_t>(base) + offset;
        const uint64_t end = first + count;
        if (end > maxBytes)
          return fail(LineError(lineNo, "data at address 0x" + HexDigits(first, 6) +
                                            " lies beyond the program memory (0x" +
                                            HexDigits(maxBytes, 6) + " bytes)"));
        if (end > image.Bytes.size()) {
          image.Bytes.resize(static_cast<size_t>(end), 0xFF);
          image.Present.resize(static_cast<size_t>(end), 0);
        }
        for (size_t i = 0; i < count; ++i) {
          image.Bytes[static_cast<size_t>(first) + i] = data[i];
          image.Present[static_cast<size_t>(first) + i] = 1;
        }
        break;
      }
      case 0x01:
        if (count != 0) return fail(LineError(lineNo, "end-of-file record with data"));
        ended = true;
        break;
      case 0x02:
        if (count != 2) return fail(LineError(lineNo, "extended segment address record needs 2 bytes"));
        base = (static_cast<uint32_t>(data[0]) << 8 | data[1]) << 4;
        break;
      case 0x04:
        if (count != 2) return fail(LineError(lineNo, "extended linear address record needs 2 bytes"));
        base = (static_cast<uint32_t>(data[0]) << 8 | data[1]) << 16;
        break;
      case 0x03:
      case 0x05:
        if (count != 4) return fail(LineError(lineNo, "start address record needs 4 bytes"));
        break;  // the start address does not matter: the program starts at 0
      default:
        return fail(LineError(lineNo, "unknown record type " + std::to_string(type)));
    }
  }
  if (!ended) return fail("the end-of-file record is missing");
  return {};
}

std::string LoadIntelHexFile(const std::string& path, THexImage& image, uint32_t maxBytes) {
  image = THexImage{};
  std::string text;
  platform::TReadError unread;
  if (!platform::ReadFileBytes(path, text, kHexFileLimit, &unread)) return platform::ReadErrorText(unread);
  const std::string err = ParseIntelHex(text, image, maxBytes);
  if (err.empty()) return {};
  return "Invalid Intel HEX file \"" + path + "\", " + err;
}

}  // namespace qb
