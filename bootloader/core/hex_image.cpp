#include "bootloader/core/hex_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::bootloader {

namespace {

// A non-empty run of hexadecimal digits (at most 8).
bool ParseHex(std::string_view text, uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    const int d = platform::HexDigit(c);
    if (d < 0) return false;
    value = value << 4 | static_cast<uint32_t>(d);
  }
  return true;
}

std::string FileNameOnly(const std::string& path) { return platform::ExtractFileName(path); }

// The lines of a text: a line ends at CR, LF or CR LF; a last line without
// its break counts, a final break makes no extra line. A leading UTF-8
// byte-order mark is not part of the first line.
std::vector<std::string_view> TextLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsEndOfFileLine(std::string_view line) { return platform::SameText(line, ":00000001FF"); }

// Reads the hexadecimal field of `length` characters at 0-based `pos` of a
// line; a field cut short by the end of the line or holding another
// character fails.
class TLineFields {
 public:
  TLineFields(std::string_view line, size_t index, const std::string& fileName)
      : FLine(line), FIndex(index), FFileName(fileName) {}

  uint32_t Field(size_t pos, size_t length) const {
    const std::string_view text = pos < FLine.size() ? FLine.substr(pos, length) : std::string_view();
    uint32_t value = 0;
    if (text.size() != length || !ParseHex(text, value)) Fail(text);
    return value;
  }
  // A field that may be cut short by the end of the line (checksum pass).
  uint32_t ShortField(size_t pos, size_t length) const {
    const std::string_view text = FLine.substr(pos, length);
    uint32_t value = 0;
    if (!ParseHex(text, value)) Fail(text);
    return value;
  }

 private:
  [[noreturn]] void Fail(std::string_view text) const {
    throw std::runtime_error("Invalid hex number '" + std::string(text) + "' in line " + std::to_string(FIndex) +
                             " of file '" + FFileName + "'.");
  }
  std::string_view FLine;
  size_t FIndex;
  const std::string& FFileName;
};

constexpr uint64_t kStmFlashOffset = 0x08000000;
// A PIC18 file holds its ID locations, configuration words and EEPROM data
// from 0x200000 on; the bootloader writes the program memory alone.
constexpr uint64_t kPicProgramLimit = 0x200000;

std::string HexAddress(uint64_t address) { return "0x" + platform::IntToHex(int64_t(address), 4); }

}  // namespace

// ---- THexEntry, TBinary ------------------------------------------------------

THexEntry::THexEntry(uint32_t address, uint16_t count, const uint8_t* source)
    : FAddress(address), FData(source, source + count) {}

void TBinary::Clear() {
  FEntries.clear();
  FEntryCount = 0;
  FLowest = 0;
  FEnd = 0;
  FTotal = 0;
  FImage.clear();
}

void TBinary::AddEntry(std::unique_ptr<THexEntry> entry) {
  const uint64_t address = entry->Address();
  const uint64_t end = address + entry->Size();
  if (FEntries.empty()) {
    FLowest = address;
    FEnd = end;
  } else {
    FLowest = std::min(FLowest, address);
    FEnd = std::max(FEnd, end);
  }
  FTotal += entry->Size();
  ++FEntryCount;
  FEntries.push_back(std::move(entry));
}

void TBinary::Build() {
  FImage.clear();
  if (FEntries.empty()) return;
  const uint64_t length = FEnd - FLowest;
  if (length > kMaxImageSize) throw EHexToBin("Image span exceeds the 16 MB limit");
  FImage.assign(length, FFillByte);
  for (const auto& entry : FEntries) {
    const uint64_t offset = entry->Address() - FLowest;
    if (offset + entry->Size() > length) throw EHexToBin("Writing binary above end address");
    std::copy(entry->Data().begin(), entry->Data().end(), FImage.begin() + static_cast<ptrdiff_t>(offset));
  }
}

// ---- THexToBin ---------------------------------------------------------------

THexToBin::THexToBin(std::string_view text) : FBuffer(text) { Convert(); }

void THexToBin::CopyTo(uint8_t* destination) const {
  std::copy(FBinary.Image().begin(), FBinary.Image().end(), destination);
}

uint8_t THexToBin::ReadHexByte() {
  if (FRemaining < 2) throw EHexToBin("Invalid read");
  const std::string_view text(FBuffer.data() + FPosition, 2);
  uint32_t value = 0;
  if (!ParseHex(text, value)) throw std::runtime_error("'" + std::string(text) + "' is not a valid integer value");
  FPosition += 2;
  FRemaining -= 2;
  return static_cast<uint8_t>(value);
}

uint16_t THexToBin::ReadHexWord() {
  const uint8_t high = ReadHexByte();
  const uint8_t low = ReadHexByte();
  return static_cast<uint16_t>(high << 8 | low);
}

void THexToBin::SkipLineBreaks() {
  while (FRemaining > 0 && (FBuffer[FPosition] == '\r' || FBuffer[FPosition] == '\n')) {
    ++FPosition;
    --FRemaining;
  }
}

void THexToBin::Convert() {
  FPosition = 0;
  FRemaining = static_cast<int64_t>(FBuffer.size());
  uint64_t upper = 0;
  FBinary.Clear();
  uint8_t bytes[256];
  while (FRemaining > 0) {
    if (FBuffer[FPosition] != ':') throw EHexToBin("Invalid start code");
    ++FPosition;
    --FRemaining;
    const uint8_t count = ReadHexByte();
    const uint16_t address = ReadHexWord();
    const uint8_t type = ReadHexByte();
    unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
    uint8_t all = 0xFF;
    bool endOfFile = false;
    switch (type) {
      case 0:
        for (unsigned k = 0; k < count; ++k) {
          bytes[k] = ReadHexByte();
          sum += bytes[k];
          all &= bytes[k];
        }
        break;
      case 1:
        if (count != 0) throw EHexToBin("Invalid byte count for EOF record type");
        endOfFile = true;
        break;
      case 2:
        throw EHexToBin("Unimplemented record type: Extended Segment Address.");
      case 3:
        throw EHexToBin("Unimplemented record type: Start Segment Address");
      case 4: {
        if (count != 2) throw EHexToBin("Invalid byte count for Extended Linear Address record type");
        const uint16_t value = ReadHexWord();
        upper = value;
        sum += (value >> 8) + (value & 0xFF);
        break;
      }
      case 5:
        throw EHexToBin("Unimplemented record type: Start Linear Address");
      default:
        throw EHexToBin("Invalid record type");
    }
    const uint8_t checksum = ReadHexByte();
    if ((sum + checksum) % 256 != 0) throw EHexToBin("Invalid CRC");
    // Records made only of 0xFF bytes are left to the fill byte.
    if (type == 0 && count > 0 && all != 0xFF)
      FBinary.AddEntry(std::make_unique<THexEntry>(static_cast<uint32_t>(upper << 16 | address), count, bytes));
    if (endOfFile) break;
    SkipLineBreaks();
  }
  // The bounds are known: refuse a span no flash has before taking memory.
  if (FBinary.EndAddress() - FBinary.LowestAddress() > kMaxImageSize)
    throw EHexToBin("Image span exceeds the 16 MB limit");
  FBinary.Build();
}

// ---- THexImage -----------------------------------------------------------------

void THexImage::EnsureSize(size_t n) {
  if (Data.size() < n) Data.resize(n, 0xFF);
}

uint16_t THexImage::FillerCount(uint32_t blockSize) const {
  if (blockSize == 0) throw std::runtime_error("Flash block size is 0.");
  const uint64_t length = Data.size();
  return static_cast<uint16_t>((uint64_t{blockSize} - length % blockSize + 1) & 0xFFFF);
}

template <typename Load>
bool THexImage::LoadAllOrNothing(const std::string& path, Load&& load) {
  FLoaded = false;
  Data.clear();
  TArrayOfByte image;
  bool done = false;
  try {
    done = load(image);
  } catch (...) {
    Data.clear();
    throw;
  }
  if (!done) return false;
  // A file without a single data byte for the board (empty, an end record
  // alone, a binary or a text without records) is no program: uploading it
  // would send filler bytes over the board's first page.
  if (image.empty())
    throw std::runtime_error("No data records in file '" + FileNameOnly(path) + "'.\r\nNo data will be loaded.");
  Data = std::move(image);
  FLoaded = true;
  return true;
}

bool THexImage::ReadHexText(const std::string& path, std::string& text) {
  platform::TReadError why;
  if (platform::ReadFileBytes(path, text, kMaxHexFileBytes, &why)) return true;
  if (why.Failure == platform::TReadFailure::Missing) return false;
  throw std::runtime_error(platform::ReadErrorText(why) + ".");
}

void THexImage::PastTheFlash(const std::string& path, uint64_t address) const {
  throw std::runtime_error("The program in file '" + FileNameOnly(path) + "' does not fit " +
                           (FMcuName.empty() ? std::string("the MCU") : FMcuName) + ": it reaches address " +
                           HexAddress(address) + ", past the " + std::to_string(FFlashBytes) +
                           " bytes of its flash.");
}

bool THexImage::LoadLines(const std::string& path, TLineFamily family) {
  return LoadAllOrNothing(path, [&](TArrayOfByte& image) {
    std::string text;
    if (!ReadHexText(path, text)) return false;
    const std::string fileName = FileNameOnly(path);
    const std::vector<std::string_view> lines = TextLines(text);

    // Checksum pass: every byte of a record line, the checksum included,
    // adds up to 0 modulo 256.
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string_view line = lines[i];
      if (IsEndOfFileLine(line)) break;
      if (line.empty() || line[0] != ':') continue;
      const TLineFields fields(line, i, fileName);
      uint32_t total = 0;
      // Pairs from the second character on; a last pair cut short by the
      // end of the line is its one character.
      for (size_t j = 1; j <= line.size() / 2; ++j) total += fields.ShortField(2 * j - 1, 2);
      if ((total & 0xFF) != 0)
        throw std::runtime_error("CRC check failed. Invalid CRC at line " + std::to_string(i) + " in file '" +
                                 fileName + "'.\r\nNo data will be loaded.");
    }

    // Data pass. A record's address is ELA * 65536 + segment * 16 + its
    // address field. Records past the flash are not stored: the lowest file
    // address any of them needs is named in the refusal.
    uint64_t upper = 0, segment = 0;
    uint64_t pastFlash = UINT64_MAX;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string_view line = lines[i];
      if (IsEndOfFileLine(line)) break;
      if (line.empty() || line[0] != ':') continue;
      const TLineFields fields(line, i, fileName);
      const uint32_t type = fields.Field(7, 2);
      if (type == 4) upper = fields.Field(9, 4);
      if (type == 2) segment = fields.Field(9, 4);
      const uint32_t count = fields.Field(1, 2);
      const uint64_t address = (upper << 16) + (segment << 4) + fields.Field(3, 4);
      uint64_t a = address;  // the offset in the image
      bool take = type == 0;
      switch (family) {
        case TLineFamily::Pic:
          take = take && a < kPicProgramLimit;
          break;
        case TLineFamily::Stm32:
          if (a < kStmFlashOffset)
            throw std::runtime_error("Start address of hex input in line '" + std::to_string(i) +
                                     "' violates internal flash offset.");
          a -= kStmFlashOffset;
          break;
        case TLineFamily::Avr:
        case TLineFamily::Msp432:
          break;
      }
      if (!take) continue;
      // A record of no bytes still lengthens the image to its address.
      if (FFlashBytes > 0 && a + count > FFlashBytes) {
        const uint64_t offset = count > 0 ? std::max(a, FFlashBytes) : FFlashBytes;
        pastFlash = std::min(pastFlash, offset + (address - a));
        continue;
      }
      if (a + count > kMaxImageSize)
        throw std::runtime_error("Address of hex input in line '" + std::to_string(i) +
                                 "' lies beyond the 16 MB image limit.");
      if (image.size() < a + count) image.resize(a + count, 0xFF);
      for (uint32_t k = 0; k < count; ++k) image[a + k] = static_cast<uint8_t>(fields.Field(9 + 2 * k, 2));
    }
    if (pastFlash != UINT64_MAX) PastTheFlash(path, pastFlash);
    return true;
  });
}

bool TArmCecHexImage::LoadFromFile(const std::string& path) {
  return LoadAllOrNothing(path, [&](TArrayOfByte& image) {
    std::string text;
    if (!ReadHexText(path, text))
      throw std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(ENOENT));
    const THexToBin parser(text);
    const size_t size = parser.BinarySize();
    const size_t length = (size + 4095) / 4096 * 4096;
    // The image starts at the file's lowest address and is sent in whole blocks.
    if (FFlashBytes > 0 && length > FFlashBytes) PastTheFlash(path, parser.LowestAddress() + FFlashBytes);
    image.assign(length, 0xFF);
    parser.CopyTo(image.data());
    return true;
  });
}

std::unique_ptr<THexImage> MakeHexImage(std::string_view family, uint16_t deviceId, uint32_t blockSize) {
  if (family == "avr") return std::make_unique<TAVRHexImage>(deviceId, blockSize);
  if (family == "pic") return std::make_unique<TPICHexImage>(deviceId, blockSize);
  if (family == "stm32") return std::make_unique<TArmStmHexImage>(deviceId, blockSize);
  if (family == "msp432") return std::make_unique<TArmMsp432HexImage>(deviceId, blockSize);
  if (family == "cec") return std::make_unique<TArmCecHexImage>(deviceId, blockSize);
  return nullptr;
}

}  // namespace qb::bootloader
