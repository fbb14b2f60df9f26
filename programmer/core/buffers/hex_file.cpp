#include "programmer/core/buffers/hex_file.h"

#include <algorithm>
#include <cstdio>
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

// The text as lines (CR LF, LF or CR end a line).
void SplitLines(const std::string& text, std::vector<std::string>& lines) {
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

std::int64_t FirstDataAddress(const std::vector<std::uint8_t>& buffer, std::size_t from) {
  for (std::size_t at = from; at < buffer.size(); ++at)
    if (buffer[at] != 0xFF) return static_cast<std::int64_t>(at);
  return -1;
}

std::string ExceedsSizeText(bool code, std::uint32_t size, std::uint64_t address) {
  char text[160];
  const char* memory = code ? "CODE" : "DATA";
  std::snprintf(text, sizeof text,
                "The content of HEX file exceeds the %s size.\r\nIt reaches address 0x%05llX, past the %u bytes of the "
                "device's %s memory.",
                memory, static_cast<unsigned long long>(address), static_cast<unsigned>(size), memory);
  return text;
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
  // The lowest address of a record that lies past what a buffer holds
  // (CODE, DATA): no device takes it, and the file is refused.
  std::uint64_t pastBuffer[2] = {UINT64_MAX, UINT64_MAX};
  std::string text;
  platform::TReadError why;
  if (!platform::ReadFileBytes(fileName, text, kMaxHexFileBytes, &why)) {
    // A name that is no regular file (a FIFO, a device, a folder) is
    // refused without waiting on it, naming what it is.
    reason = why.Failure == platform::TReadFailure::Missing ? "File not found !" : platform::ReadErrorText(why);
  } else {
    SplitLines(text, lines);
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
      if (type == 0 && count > 0) {
        const std::uint64_t start = static_cast<std::uint64_t>(base) + address;
        auto store = [&](std::vector<std::uint8_t>& image, std::uint64_t& past) {
          if (start + static_cast<std::uint64_t>(count) > image.size()) {
            past = std::min(past, std::max<std::uint64_t>(start, image.size()));
            return;
          }
          for (int k = 0; k < count; ++k) image[start + static_cast<std::uint64_t>(k)] = static_cast<std::uint8_t>(payload[k]);
          stored += static_cast<std::uint64_t>(count);
        };
        if (loadCode) store(code, pastBuffer[0]);
        if (loadData) store(data, pastBuffer[1]);
      } else if ((type == 2 || type == 4) && count >= 2) {
        const std::uint32_t value = static_cast<std::uint32_t>(payload[0] << 8 | payload[1]);
        base = type == 2 ? value * 16 : value * 65536;
      }
      // Every other record type, the end-of-file record too, is passed over.
    }
  }
  Progress(io, 0, 0);
  // Every refusal names the file: a job's log shows which of its files it was.
  const std::string file = "\r\nFile: " + fileName;
  if (!reason.empty()) {
    Show(io, "Error at line " + std::to_string(errorLine) + "\r\n" + reason + file, "Error", MB_ICONERROR);
    return false;
  }
  // Data past the device's memory: the first address of it is named. What
  // the buffer cannot hold refuses the file; what it holds is loaded with a
  // warning, and Write refuses it.
  std::uint64_t first[2] = {UINT64_MAX, UINT64_MAX};
  const std::uint32_t sizes[2] = {io.CodeSize, io.DataSize};
  const std::vector<std::uint8_t>* images[2] = {&code, &data};
  for (int m = 0; m < 2; ++m) {
    if (m == 0 ? !loadCode : !loadData) continue;
    const std::int64_t held = FirstDataAddress(*images[m], sizes[m]);
    first[m] = std::min(pastBuffer[m], held < 0 ? UINT64_MAX : static_cast<std::uint64_t>(held));
    if (pastBuffer[m] != UINT64_MAX) {
      Show(io, ExceedsSizeText(m == 0, sizes[m], first[m]) + file, "Error", MB_ICONERROR);
      return false;
    }
  }
  if (stored == 0) {
    Show(io, std::string(kHexFileWithoutData) + file, "Error", MB_ICONERROR);
    return false;
  }
  if (loadCode) {
    // The buffers stay where they are: others hold their address.
    std::copy(code.begin(), code.end(), buffers.CODEBuf.begin());
    if (first[0] != UINT64_MAX) Show(io, ExceedsSizeText(true, io.CodeSize, first[0]) + file, "Warning", MB_ICONWARNING);
  }
  if (loadData) {
    std::copy(data.begin(), data.end(), buffers.DATABuf.begin());
    if (first[1] != UINT64_MAX) Show(io, ExceedsSizeText(false, io.DataSize, first[1]) + file, "Warning", MB_ICONWARNING);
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
