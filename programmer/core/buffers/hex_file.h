// The CODE and DATA images to and from Intel HEX files. The loader works on
// private copies and commits them only when the whole file was accepted, so
// a bad file never leaves a half-loaded buffer; the writer writes a new file
// beside the old one and renames it over it, so a failed write keeps the old
// file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "programmer/core/buffers/buffers.h"

namespace qb::programmer {

struct THexIo {
  TMemoryBuffers* Buffers = nullptr;
  // The current device's memory sizes: data above them gives a warning.
  std::uint32_t CodeSize = 0, DataSize = 0;
  // Shows (or logs) a message: text, caption, message-box flags.
  std::function<int(const std::string&, const std::string&, unsigned)> Message;
  // Moves the progress bar: maximum and position.
  std::function<void(std::uint32_t, std::uint32_t)> Progress;
};

// The most of a HEX file that is read: the 1 MB CODE buffer in records of
// 16 bytes takes 2.9 MB of text. A larger file (or a device that never
// ends) is refused before it is read whole.
inline constexpr std::uint64_t kMaxHexFileBytes = std::uint64_t(16) << 20;

// The address of the first byte at or after `from` that is not 0xFF; -1
// when there is none.
std::int64_t FirstDataAddress(const std::vector<std::uint8_t>& buffer, std::size_t from);

// "The content of HEX file exceeds the CODE size." and the first address
// past the device's `size` bytes of CODE (or DATA) memory.
std::string ExceedsSizeText(bool code, std::uint32_t size, std::uint64_t address);

// The refusal of a file without a single byte of data for the buffer
// loaded (empty, an end record alone, text or a binary without records).
inline constexpr const char* kHexFileWithoutData = "The HEX file holds no data!";

// Loads the file into the CODE or the DATA buffer (or both), on top of the
// current content unless `clearFirst`. The records are read by the suite's
// one Intel HEX reader (platform/intel_hex.h), the records after the
// end-of-file record too. False, with the error shown (its last line names
// the file) and the buffers unchanged, when the file is missing or no
// regular file, the reader refuses a line, a record lies past what the
// buffer holds, or no data record gives the loaded buffer a byte. Data past
// the device's size that the buffer holds (0xFF too) is loaded with a
// warning naming its first address.
bool LoadHexFile(const THexIo& io, const std::string& fileName, bool clearFirst, bool loadCode, bool loadData);

// Writes the first `codeLength` bytes of CODE and/or `dataLength` bytes of
// DATA as 16-byte records with CR LF line ends. False, with
// "Can not rewrite existing file!" shown, when the file cannot be written.
bool SaveHexFile(const THexIo& io, const std::string& fileName, std::uint32_t codeLength, std::uint32_t dataLength,
                 bool saveCode, bool saveData);

}  // namespace qb::programmer
