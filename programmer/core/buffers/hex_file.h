// The CODE and DATA images to and from Intel HEX files. The loader works on
// private copies and commits them only when the whole file was accepted, so
// a bad file never leaves a half-loaded buffer; the writer writes a new file
// beside the old one and renames it over it, so a failed write keeps the old
// file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

// True when a regular file of exactly that name exists.
bool RegularFileExists(const std::string& name);

// The refusal of a file without a single byte of data for the buffer
// loaded (empty, an end record alone, text or a binary without records).
inline constexpr const char* kHexFileWithoutData = "The HEX file holds no data!";

// Loads the file into the CODE or the DATA buffer (or both), on top of the
// current content unless `clearFirst`. False, with the error shown (its last
// line names the file) and the buffers unchanged, when the file is missing,
// a line is bad or no data record gives the loaded buffer a byte.
bool LoadHexFile(const THexIo& io, const std::string& fileName, bool clearFirst, bool loadCode, bool loadData);

// Writes the first `codeLength` bytes of CODE and/or `dataLength` bytes of
// DATA as 16-byte records with CR LF line ends. False, with
// "Can not rewrite existing file!" shown, when the file cannot be written.
bool SaveHexFile(const THexIo& io, const std::string& fileName, std::uint32_t codeLength, std::uint32_t dataLength,
                 bool saveCode, bool saveData);

}  // namespace qb::programmer
