#include "platform/intel_hex.h"

#include <algorithm>
#include <cstdio>

#include "platform/numparse.h"

namespace qb::platform {

namespace {

// The byte of the two hexadecimal digits at `at`; -1 when either is none.
int HexPair(std::string_view line, std::size_t at) {
  const int high = HexDigit(line[at]);
  const int low = HexDigit(line[at + 1]);
  return high < 0 || low < 0 ? -1 : high << 4 | low;
}

std::string TypeText(int type) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(type));
  return text;
}

// Why a record of this type and byte count is refused; empty when it is not.
std::string TypeRefusal(int type, int count) {
  switch (type) {
    case kHexData:
      return {};
    case kHexEndOfFile:
      return count == 0 ? std::string() : "End-of-file record with data!";
    case kHexSegmentAddress:
    case kHexLinearAddress:
      return count == 2 ? std::string() : "Record type " + TypeText(type) + " must have 2 data bytes!";
    case kHexStartSegment:
    case kHexStartLinear:
      return count == 4 ? std::string() : "Record type " + TypeText(type) + " must have 4 data bytes!";
    default:
      return "Unknown record type " + TypeText(type) + "!";
  }
}

// A run of data at consecutive addresses: a record, or one of the two
// pieces of a record that wraps within its segment.
struct TRun {
  std::uint64_t Address;
  std::uint32_t From;
  std::uint32_t Count;
  std::size_t Line;
};

// The first line (in the order of the text) that gives a byte another value
// than an earlier line gave it, with that address; 0 when none does. The
// runs are taken in address order; only runs that overlap are painted, each
// group of them into a buffer of its own span (never wider than their
// bytes), in the order of their lines.
std::size_t FirstConflict(const TIntelHex& hex, std::uint64_t& address) {
  std::vector<TRun> runs;
  for (const THexRecord& r : hex.Records) {
    if (r.Type != kHexData || r.Count == 0) continue;
    std::uint32_t first = r.Count;
    // A segment's offset wraps at 64 KB: the record's second piece starts
    // at the segment's base.
    if (r.Segmented && std::uint32_t{r.Offset} + r.Count > 0x10000) first = 0x10000 - r.Offset;
    runs.push_back({r.Address(), r.From, first, r.Line});
    if (first < r.Count) runs.push_back({r.Base, r.From + first, r.Count - first, r.Line});
  }
  std::sort(runs.begin(), runs.end(), [](const TRun& a, const TRun& b) {
    return a.Address != b.Address ? a.Address < b.Address : a.Line < b.Line;
  });
  std::size_t conflict = 0;
  std::vector<const TRun*> group;
  std::vector<std::uint8_t> value, given;
  for (std::size_t i = 0; i < runs.size();) {
    std::uint64_t end = runs[i].Address + runs[i].Count;
    std::size_t j = i + 1;
    while (j < runs.size() && runs[j].Address < end) {
      end = std::max<std::uint64_t>(end, runs[j].Address + runs[j].Count);
      ++j;
    }
    if (j - i > 1) {
      const std::uint64_t start = runs[i].Address;
      group.clear();
      for (std::size_t k = i; k < j; ++k) group.push_back(&runs[k]);
      // (The two pieces of a wrapped record share a line and never a byte.)
      std::sort(group.begin(), group.end(), [](const TRun* a, const TRun* b) {
        return a->Line != b->Line ? a->Line < b->Line : a->Address < b->Address;
      });
      value.assign(static_cast<std::size_t>(end - start), 0);
      given.assign(value.size(), 0);
      for (const TRun* run : group) {
        if (conflict != 0 && run->Line >= conflict) break;
        bool found = false;
        for (std::uint32_t k = 0; k < run->Count; ++k) {
          const std::size_t at = static_cast<std::size_t>(run->Address - start) + k;
          const std::uint8_t byte = hex.Bytes[run->From + k];
          if (given[at] && value[at] != byte) {
            conflict = run->Line;
            address = start + at;
            found = true;
            break;
          }
          value[at] = byte;
          given[at] = 1;
        }
        if (found) break;
      }
    }
    i = j;
  }
  return conflict;
}

}  // namespace

bool ReadIntelHex(std::string_view text, THexEnd end, TIntelHex& hex, THexError& error) {
  hex = TIntelHex{};
  error = THexError{};
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::uint64_t base = 0;
  bool based = false, segmented = false;
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find_first_of("\r\n", pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (eol < text.size() && text[eol] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    ++lineNo;
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    std::string reason;
    int count = 0;
    if (line.front() != ':' || line.size() < 11) {
      reason = kHexNoColon;
    } else if ((count = HexPair(line, 1)) < 0) {
      reason = kHexBadDigit;
    } else if (line.size() != static_cast<std::size_t>(2 * count + 11)) {
      reason = kHexBadLength;
    }
    // count, address high and low, type, data, checksum
    std::uint8_t bytes[260] = {};
    unsigned sum = 0;
    for (std::size_t k = 0; reason.empty() && k < static_cast<std::size_t>(count) + 5; ++k) {
      const int byte = HexPair(line, 1 + 2 * k);
      if (byte < 0) reason = kHexBadDigit;
      bytes[k] = static_cast<std::uint8_t>(byte);
      sum += static_cast<unsigned>(byte);
    }
    if (reason.empty() && (sum & 0xFF) != 0) reason = kHexBadChecksum;
    // The type is known only once the record's digits are read.
    const int type = reason.empty() ? bytes[3] : -1;
    if (reason.empty()) reason = TypeRefusal(type, count);
    if (!reason.empty()) {
      error = {lineNo, reason};
      break;
    }
    THexRecord record;
    record.Line = lineNo;
    record.Type = static_cast<std::uint8_t>(type);
    record.Count = static_cast<std::uint8_t>(count);
    record.Offset = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
    record.Base = base;
    record.Based = based;
    record.Segmented = segmented;
    record.From = static_cast<std::uint32_t>(hex.Bytes.size());
    hex.Bytes.insert(hex.Bytes.end(), bytes + 4, bytes + 4 + count);
    hex.Records.push_back(record);
    if (type == kHexSegmentAddress || type == kHexLinearAddress) {
      // The latest extended address record sets the base alone.
      const std::uint64_t value = static_cast<std::uint64_t>(bytes[4] << 8 | bytes[5]);
      segmented = type == kHexSegmentAddress;
      base = segmented ? value << 4 : value << 16;
      based = true;
    }
    if (type == kHexEndOfFile && end == THexEnd::Stop) break;
  }
  // A byte given two values: the line that gave the second one, when it
  // comes before a bad line.
  std::uint64_t address = 0;
  const std::size_t conflict = FirstConflict(hex, address);
  if (conflict != 0 && (error.Line == 0 || conflict < error.Line))
    error = {conflict, "Overlapping records: address " + HexAddressText(address) + " is given two different bytes!"};
  if (error.Line == 0) return true;
  hex = TIntelHex{};
  return false;
}

std::string HexErrorText(const std::string& path, const THexError& error) {
  return "Error at line " + std::to_string(error.Line) + "\r\n" + error.Reason + "\r\nFile: " + path;
}

TIntelHexWriter::TIntelHexWriter(std::size_t recordLength)
    : FRecordLength(std::clamp<std::size_t>(recordLength, 1, 255)) {}

void TIntelHexWriter::Record(std::uint8_t type, std::uint16_t offset, const std::uint8_t* data, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line;
  line.reserve(11 + 2 * count);
  line += ':';
  unsigned sum = 0;
  auto put = [&](std::uint8_t byte) {
    line += kDigits[byte >> 4];
    line += kDigits[byte & 0xF];
    sum += byte;
  };
  put(static_cast<std::uint8_t>(count));
  put(static_cast<std::uint8_t>(offset >> 8));
  put(static_cast<std::uint8_t>(offset));
  put(type);
  for (std::size_t k = 0; k < count; ++k) put(data[k]);
  // The checksum makes the sum of every byte of the record 0 modulo 256.
  put(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
  FLines.push_back(std::move(line));
}

void TIntelHexWriter::SegmentAddress(std::uint16_t segment) {
  const std::uint8_t data[2] = {static_cast<std::uint8_t>(segment >> 8), static_cast<std::uint8_t>(segment)};
  Record(kHexSegmentAddress, 0, data, 2);
  FBase = std::uint64_t{segment} << 4;
}

void TIntelHexWriter::LinearAddress(std::uint16_t upper) {
  const std::uint8_t data[2] = {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)};
  Record(kHexLinearAddress, 0, data, 2);
  FBase = std::uint64_t{upper} << 16;
}

void TIntelHexWriter::Data(std::uint64_t address, const std::uint8_t* data, std::size_t count) {
  for (std::size_t pos = 0; pos < count;) {
    const std::uint64_t at = address + pos;
    if (at < FBase || at - FBase >= 0x10000) LinearAddress(static_cast<std::uint16_t>(at >> 16));
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>({FRecordLength, count - pos, FBase + 0x10000 - at}));
    Record(kHexData, static_cast<std::uint16_t>(at - FBase), data + pos, n);
    pos += n;
  }
}

void TIntelHexWriter::EndOfFile() { Record(kHexEndOfFile, 0, nullptr, 0); }

std::string TIntelHexWriter::Text() const {
  std::size_t size = 0;
  for (const std::string& line : FLines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : FLines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string HexAddressText(std::uint64_t address, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(address));
  return text;
}

}  // namespace qb::platform
