#include "programmer/core/buffers/hex_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/intel_hex.h"
#include "platform/paths.h"
#include "programmer/link/seams.h"

namespace qb::programmer {

namespace {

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
  // Every refusal names the file on its last line: a job's log shows which
  // of its files it was.
  const std::string file = "\r\nFile: " + fileName;
  std::string refusal;
  platform::TIntelHex hex;
  std::string text;
  platform::TReadError why;
  if (!platform::ReadFileBytes(fileName, text, kMaxHexFileBytes, &why)) {
    // A name that is no regular file (a FIFO, a device, a folder) is
    // refused without waiting on it, naming what it is.
    refusal = why.Failure == platform::TReadFailure::Missing ? "Error at line 0\r\nFile not found !" + file
                                                               : platform::ReadErrorText(why) + "." + file;
  } else {
    // The records after the end-of-file record are loaded too.
    platform::THexError bad;
    if (!platform::ReadIntelHex(text, platform::THexEnd::ReadOn, hex, bad))
      refusal = platform::HexErrorText(fileName, bad);
  }
  if (!refusal.empty()) {
    Show(io, refusal, "Error", MB_ICONERROR);
    return false;
  }
  // Bytes of data records stored into the images being loaded: a file with
  // none (empty, an end record alone, comments only) is no program.
  std::uint64_t stored = 0;
  // The lowest address the file gives past what a buffer holds (CODE,
  // DATA): no device takes it, and the file is refused; and the lowest it
  // gives past the device's memory.
  std::uint64_t pastBuffer[2] = {UINT64_MAX, UINT64_MAX};
  std::uint64_t pastDevice[2] = {UINT64_MAX, UINT64_MAX};
  const std::uint32_t sizes[2] = {io.CodeSize, io.DataSize};
  std::vector<std::uint8_t>* images[2] = {&code, &data};
  const bool loads[2] = {loadCode, loadData};
  const std::uint32_t lastLine = hex.Records.empty() ? 0 : static_cast<std::uint32_t>(hex.Records.back().Line);
  Progress(io, lastLine > 0 ? lastLine - 1 : 0, 0);
  for (const platform::THexRecord& record : hex.Records) {
    Progress(io, lastLine - 1, static_cast<std::uint32_t>(record.Line - 1));
    if (record.Type != platform::kHexData) continue;
    const std::uint8_t* bytes = hex.Data(record);
    for (int m = 0; m < 2; ++m) {
      if (!loads[m]) continue;
      std::vector<std::uint8_t>& image = *images[m];
      for (std::size_t k = 0; k < record.Count; ++k) {
        const std::uint64_t address = record.Address(k);
        if (address >= sizes[m]) pastDevice[m] = std::min(pastDevice[m], address);
        if (address >= image.size()) {
          pastBuffer[m] = std::min(pastBuffer[m], address);
          continue;
        }
        image[static_cast<std::size_t>(address)] = bytes[k];
        ++stored;
      }
    }
  }
  Progress(io, 0, 0);
  // Data past the device's memory: the first address of it is named. What
  // the buffer cannot hold refuses the file; what it holds is loaded with a
  // warning, and Write refuses it.
  std::uint64_t first[2] = {UINT64_MAX, UINT64_MAX};
  for (int m = 0; m < 2; ++m) {
    if (!loads[m]) continue;
    // Data the buffer held before past the device's size counts too.
    const std::int64_t held = FirstDataAddress(*images[m], sizes[m]);
    first[m] = std::min(pastDevice[m], held < 0 ? UINT64_MAX : static_cast<std::uint64_t>(held));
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
  // Whole records of 16 bytes: the CODE buffer after a linear base of 0,
  // the DATA buffer after a segment base of 0.
  platform::TIntelHexWriter hex(16);
  if (saveCode && codeLength > 0) {
    const std::uint32_t length = std::min(codeLength, kCodeBufferSize) / 16 * 16;
    if (length > 0) {
      hex.LinearAddress(0);
      hex.Data(0, buffers.CODEBuf.data(), length);
    }
  }
  if (saveData && dataLength > 0) {
    hex.SegmentAddress(0);
    hex.Data(0, buffers.DATABuf.data(), std::min(dataLength, kDataBufferSize) / 16 * 16);
  }
  hex.EndOfFile();
  const std::string text = hex.Text();

  // A new file beside the old one, renamed over it once it is complete.
  const bool ok = platform::WriteFileReplacing(fileName, text);
  if (!ok) Show(io, "Can not rewrite existing file!", "Error", MB_ICONERROR);
  return ok;
}

}  // namespace qb::programmer
