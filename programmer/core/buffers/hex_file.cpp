#include "programmer/core/buffers/hex_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/paths.h"
#include "programmer/link/seams.h"

namespace qb::programmer {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte of the two hex digits at `at`, or -1 when either is not one.
int HexPair(const std::string& line, std::size_t at) {
  const int hi = HexDigit(line[at]);
  const int lo = HexDigit(line[at + 1]);
  return hi < 0 || lo < 0 ? -1 : hi << 4 | lo;
}

// The file as text lines (CR LF, LF or CR end a line).
bool ReadLines(const std::string& fileName, std::vector<std::string>& lines) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return true;
}

std::string Trim(const std::string& s) {
  std::size_t from = 0, to = s.size();
  while (from < to && static_cast<unsigned char>(s[from]) <= ' ') ++from;
  while (to > from && static_cast<unsigned char>(s[to - 1]) <= ' ') --to;
  return s.substr(from, to - from);
}

std::string Hex2(unsigned v) {
  char t[4];
  std::snprintf(t, sizeof t, "%02X", v & 0xFF);
  return t;
}

// A record line: ":" + the bytes (count, address, type, data) + checksum.
std::string Record(const std::vector<std::uint8_t>& bytes) {
  std::string line = ":";
  unsigned sum = 0;
  for (std::uint8_t b : bytes) {
    line += Hex2(b);
    sum += b;
  }
  return line + Hex2(0x100 - (sum & 0xFF));
}

void Show(const THexIo& io, const std::string& text, const std::string& caption, unsigned flags) {
  if (io.Message) io.Message(text, caption, flags);
}

void Progress(const THexIo& io, std::uint32_t max, std::uint32_t pos) {
  if (io.Progress) io.Progress(max, pos);
}

}  // namespace

bool RegularFileExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool LoadHexFile(const THexIo& io, const std::string& fileName, bool clearFirst, bool loadCode, bool loadData) {
  TMemoryBuffers& buffers = *io.Buffers;
  std::vector<std::uint8_t> code(kCodeBufferSize, 0xFF), data(kDataBufferSize, 0xFF);
  if (!clearFirst) {
    code = buffers.CODEBuf;
    data = buffers.DATABuf;
  }
  std::vector<std::string> lines;
  std::size_t errorLine = 0;
  std::string reason;
  // Bytes of data records stored into the images being loaded: a file with
  // none (empty, an end record alone, no record at all) is no program.
  std::uint64_t stored = 0;
  if (!RegularFileExists(fileName) || !ReadLines(fileName, lines)) {
    reason = "File not found !";
  } else {
    Progress(io, lines.empty() ? 0 : static_cast<std::uint32_t>(lines.size() - 1), 0);
    std::uint32_t base = 0;
    for (std::size_t i = 0; i < lines.size() && reason.empty(); ++i) {
      Progress(io, static_cast<std::uint32_t>(lines.size() - 1), static_cast<std::uint32_t>(i));
      errorLine = i + 1;
      const std::string line = Trim(lines[i]);
      if (line.empty() || line[0] == ';') continue;
      if (line[0] != ':' || line.size() < 11) {
        reason = "Line must begin with \":\" character!";
        break;
      }
      const int count = HexPair(line, 1);
      if (count < 0) {
        reason = "Invalid hex digit!";
        break;
      }
      if (line.size() != static_cast<std::size_t>(2 * count + 11)) {
        reason = "Line too short!";
        break;
      }
      // count, address high and low, type, data, checksum
      std::vector<int> bytes;
      for (std::size_t at = 1; at + 1 < line.size(); at += 2) bytes.push_back(HexPair(line, at));
      if (std::find(bytes.begin(), bytes.end(), -1) != bytes.end()) {
        reason = "Invalid hex digit!";
        break;
      }
      unsigned sum = 0;
      for (std::size_t k = 0; k + 1 < bytes.size(); ++k) sum += static_cast<unsigned>(bytes[k]);
      if (((0x100 - (sum & 0xFF)) & 0xFF) != static_cast<unsigned>(bytes.back())) {
        reason = "Checksum error!";
        break;
      }
      const std::uint32_t address = static_cast<std::uint32_t>(bytes[1] << 8 | bytes[2]);
      const int type = bytes[3];
      const auto* payload = bytes.data() + 4;
      if (type == 0) {
        const std::uint64_t start = static_cast<std::uint64_t>(base) + address;
        auto store = [&](std::vector<std::uint8_t>& image) {
          if (start + static_cast<std::uint64_t>(count) > image.size()) return;  // the record is dropped
          for (int k = 0; k < count; ++k) image[start + static_cast<std::uint64_t>(k)] = static_cast<std::uint8_t>(payload[k]);
          stored += static_cast<std::uint64_t>(count);
        };
        if (loadCode) store(code);
        if (loadData) store(data);
      } else if ((type == 2 || type == 4) && count >= 2) {
        const std::uint32_t value = static_cast<std::uint32_t>(payload[0] << 8 | payload[1]);
        base = type == 2 ? value * 16 : value * 65536;
      }
      // Every other record type, the end-of-file record too, is passed over.
    }
  }
  Progress(io, 0, 0);
  // Every refusal names the file: a job's log shows which of its files it was.
  if (!reason.empty()) {
    Show(io, "Error at line " + std::to_string(errorLine) + "\r\n" + reason + "\r\nFile: " + fileName, "Error",
         MB_ICONERROR);
    return false;
  }
  if (stored == 0) {
    Show(io, std::string(kHexFileWithoutData) + "\r\nFile: " + fileName, "Error", MB_ICONERROR);
    return false;
  }
  auto beyond = [](const std::vector<std::uint8_t>& image, std::uint32_t size) {
    return std::any_of(image.begin() + std::min<std::size_t>(size, image.size()), image.end(),
                       [](std::uint8_t b) { return b != 0xFF; });
  };
  if (loadCode) {
    // The buffers stay where they are: others hold their address.
    std::copy(code.begin(), code.end(), buffers.CODEBuf.begin());
    if (beyond(buffers.CODEBuf, io.CodeSize))
      Show(io, "The content of HEX file exceeds the CODE size.", "Warning", MB_ICONWARNING);
  }
  if (loadData) {
    std::copy(data.begin(), data.end(), buffers.DATABuf.begin());
    if (beyond(buffers.DATABuf, io.DataSize))
      Show(io, "The content of HEX file exceeds the DATA size.", "Warning", MB_ICONWARNING);
  }
  return true;
}

bool SaveHexFile(const THexIo& io, const std::string& fileName, std::uint32_t codeLength, std::uint32_t dataLength,
                 bool saveCode, bool saveData) {
  const TMemoryBuffers& buffers = *io.Buffers;
  std::string text;
  auto add = [&](const std::string& line) { text += line + "\r\n"; };
  if (saveCode && codeLength > 0) {
    const std::uint32_t records = std::min(codeLength, kCodeBufferSize) / 16;
    long lastUpper = -1;
    for (std::uint32_t r = 0; r < records; ++r) {
      const std::uint32_t address = 16 * r;
      const long upper = static_cast<long>(address >> 16);
      if (upper != lastUpper) {
        add(Record({2, 0, 0, 4, static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)}));
        lastUpper = upper;
      }
      std::vector<std::uint8_t> rec{16, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), 0};
      rec.insert(rec.end(), buffers.CODEBuf.begin() + address, buffers.CODEBuf.begin() + address + 16);
      add(Record(rec));
    }
  }
  if (saveData && dataLength > 0) {
    add(":020000020000FC");
    const std::uint32_t records = std::min(dataLength, kDataBufferSize) / 16;
    for (std::uint32_t r = 0; r < records; ++r) {
      const std::uint32_t address = 16 * r;
      std::vector<std::uint8_t> rec{16, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), 0};
      rec.insert(rec.end(), buffers.DATABuf.begin() + address, buffers.DATABuf.begin() + address + 16);
      add(Record(rec));
    }
  }
  add(":00000001FF");

  // A new file beside the old one, renamed over it once it is complete.
  const bool ok = platform::WriteFileReplacing(fileName, text);
  if (!ok) Show(io, "Can not rewrite existing file!", "Error", MB_ICONERROR);
  return ok;
}

}  // namespace qb::programmer
