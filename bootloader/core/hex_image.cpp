/*
 * Turns Intel HEX text into a contiguous byte image by two routes. LoadLines places each byte at
 * its file address less a fixed origin, while the CEC route gathers entries in a TBinary and
 * starts the image at the lowest one. Both run inside LoadAllOrNothing, which hands the result to
 * Data only after complete success. SetFlash has to be called before loading, because the flash
 * size is checked during the load; a size of 0 turns that check off.
 */
#include "bootloader/core/hex_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/intel_hex.h"
#include "platform/paths.h"

namespace qb::bootloader {

namespace {

// Subtracted from STM32 addresses, so file address 0x08000100 lands at image offset 0x100.
constexpr uint64_t kStmFlashOffset = 0x08000000;
// A PIC18 file holds its ID locations, configuration words and EEPROM data
// from 0x200000 on; the bootloader writes the program memory alone.
constexpr uint64_t kPicProgramLimit = 0x200000;

}  // namespace

// ---- THexEntry, TBinary ------------------------------------------------------

THexEntry::THexEntry(uint32_t address, uint16_t count, const uint8_t* source)
    : FAddress(address), FData(source, source + count) {}

// The fill byte is a setting, not collected data, and survives.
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
  // The first entry sets the bounds outright; taking the minimum with the initial 0 would pin the
  // lowest address to 0.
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

// Entries at 0x100 (4 bytes) and 0x110 (2 bytes) give an 18-byte image: 4 data bytes, 12 fill
// bytes, 2 data bytes. Without entries the image stays empty.
void TBinary::Build() {
  FImage.clear();
  if (FEntries.empty()) return;
  const uint64_t length = FEnd - FLowest;
  // Two small records far apart can span gigabytes, so the span is tested before the memory is
  // taken.
  if (length > kMaxImageSize) throw EHexToBin("Image span exceeds the 16 MB limit");
  FImage.assign(length, FFillByte);
  for (const auto& entry : FEntries) {
    const uint64_t offset = entry->Address() - FLowest;
    if (offset + entry->Size() > length) throw EHexToBin("Writing binary above end address");
    std::copy(entry->Data().begin(), entry->Data().end(), FImage.begin() + static_cast<ptrdiff_t>(offset));
  }
}

// ---- THexToBin ---------------------------------------------------------------

THexToBin::THexToBin(std::string_view text, std::string fileName) : FBuffer(text), FFileName(std::move(fileName)) {
  Convert();
}

// The destination must have room for BinarySize() bytes; no length is passed or checked.
void THexToBin::CopyTo(uint8_t* destination) const {
  std::copy(FBinary.Image().begin(), FBinary.Image().end(), destination);
}

void THexToBin::Convert() {
  FBinary.Clear();
  platform::TIntelHex hex;
  platform::THexError error;
  // Nothing after the end-of-file record is read.
  if (!platform::ReadIntelHex(FBuffer, platform::THexEnd::Stop, hex, error))
    throw EHexToBin(FFileName.empty() ? "Error at line " + std::to_string(error.Line) + "\r\n" + error.Reason
                                      : platform::HexErrorText(FFileName, error));
  // Record types not named in the switch are passed over; only the data records contribute
  // entries.
  for (const platform::THexRecord& record : hex.Records) {
    switch (record.Type) {
      case platform::kHexSegmentAddress:
        throw EHexToBin("Unimplemented record type: Extended Segment Address.");
      case platform::kHexStartSegment:
        throw EHexToBin("Unimplemented record type: Start Segment Address");
      case platform::kHexStartLinear:
        throw EHexToBin("Unimplemented record type: Start Linear Address");
      case platform::kHexData: {
        // Records made only of 0xFF bytes are left to the fill byte.
        const uint8_t* bytes = hex.Data(record);
        // A skipped record neither widens the span nor overwrites earlier bytes at its addresses.
        // A file made only of such records therefore yields an empty image.
        if (record.Count > 0 && !std::all_of(bytes, bytes + record.Count, [](uint8_t b) { return b == 0xFF; }))
          FBinary.AddEntry(std::make_unique<THexEntry>(static_cast<uint32_t>(record.Address()), record.Count, bytes));
        break;
      }
      default:
        break;
    }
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
  // With 256-byte blocks, 1000 bytes leave a remainder of 232 and give 256 - 232 + 1 = 25. A
  // length that is already a multiple, such as 1024, gives 257, not 1.
  return static_cast<uint16_t>((uint64_t{blockSize} - length % blockSize + 1) & 0xFFFF);
}

// The loader works on a local image, and the old Data is dropped before it runs, so no failure can
// leave the previous program behind. A loader returning false ends the same way, without an
// exception.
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
    throw std::runtime_error("No data records in file '" + path + "'.\r\nNo data will be loaded.");
  Data = std::move(image);
  FLoaded = true;
  return true;
}

bool THexImage::ReadHexText(const std::string& path, std::string& text) {
  platform::TReadError why;
  if (platform::ReadFileBytes(path, text, kMaxHexFileBytes, &why)) return true;
  // Only a missing file is reported by the return value; other read failures carry their own
  // message in the exception.
  if (why.Failure == platform::TReadFailure::Missing) return false;
  throw std::runtime_error(platform::ReadErrorText(why) + ".");
}

void THexImage::PastTheFlash(const std::string& path, uint64_t address) const {
  throw std::runtime_error("The program in file '" + path + "' does not fit " +
                           (FMcuName.empty() ? std::string("the MCU") : FMcuName) + ": it reaches address " +
                           platform::HexAddressText(address) + ", past the " + std::to_string(FFlashBytes) +
                           " bytes of its flash.");
}

// For each data record: apply the family's address rule, work out the image length it needs, check
// that against the flash and the image limit, then grow the image and copy the bytes.
bool THexImage::LoadLines(const std::string& path, TLineFamily family) {
  return LoadAllOrNothing(path, [&](TArrayOfByte& image) {
    std::string text;
    if (!ReadHexText(path, text)) return false;
    platform::TIntelHex hex;
    platform::THexError error;
    // Nothing after the end-of-file record is read.
    if (!platform::ReadIntelHex(text, platform::THexEnd::Stop, hex, error))
      throw std::runtime_error(platform::HexErrorText(path, error));

    // Records past the flash are not stored: the lowest file address any of
    // them needs is named in the refusal.
    uint64_t pastFlash = UINT64_MAX;
    for (const platform::THexRecord& record : hex.Records) {
      if (record.Type != platform::kHexData) continue;
      const std::string line = std::to_string(record.Line);
      // The file address of image offset 0.
      uint64_t origin = 0;
      switch (family) {
        case TLineFamily::Pic:
          // Skipped before the flash check, so configuration words above the program memory do not
          // make a PIC file too large.
          if (record.Address() >= kPicProgramLimit) continue;
          break;
        case TLineFamily::Stm32:
          if (record.Address() < kStmFlashOffset)
            throw std::runtime_error("Start address of hex input in line '" + line +
                                     "' violates internal flash offset.");
          origin = kStmFlashOffset;
          break;
        case TLineFamily::Avr:
        case TLineFamily::Msp432:
          break;
      }
      // A record of no bytes still lengthens the image to its address.
      uint64_t end = record.Address() - origin;
      // Asks for the address of each byte instead of adding the count, so the end is right even if
      // the addresses within a record do not simply run on. Sixteen consecutive bytes from offset
      // 0x20 give 0x30.
      for (size_t k = 0; k < record.Count; ++k) end = std::max(end, record.Address(k) - origin + 1);
      if (FFlashBytes > 0 && end > FFlashBytes) {
        // Finds the lowest offset outside the flash. With 0x8000 bytes of flash, 16 bytes from
        // 0x7FF8 end at 0x8008 and give 0x8000. A record without bytes has no such offset, so the
        // flash size stands in.
        uint64_t first = record.Count > 0 ? UINT64_MAX : FFlashBytes;
        for (size_t k = 0; k < record.Count; ++k)
          if (record.Address(k) - origin >= FFlashBytes) first = std::min(first, record.Address(k) - origin);
        // The origin is added back because the message names file addresses, not image offsets.
        pastFlash = std::min(pastFlash, first + origin);
        continue;
      }
      // Still needed after the flash check, which does nothing when the flash size is 0 and allows
      // more when it exceeds this limit.
      if (end > kMaxImageSize)
        throw std::runtime_error("Address of hex input in line '" + line + "' lies beyond the 16 MB image limit.");
      if (image.size() < end) image.resize(end, 0xFF);
      const uint8_t* bytes = hex.Data(record);
      // Where records overlap, the later one in the file wins.
      for (size_t k = 0; k < record.Count; ++k) image[record.Address(k) - origin] = bytes[k];
    }
    // Thrown after the loop because records need not be in address order; stopping at the first
    // offender could name a higher address than necessary.
    if (pastFlash != UINT64_MAX) PastTheFlash(path, pastFlash);
    return true;
  });
}

bool TArmCecHexImage::LoadFromFile(const std::string& path) {
  return LoadAllOrNothing(path, [&](TArrayOfByte& image) {
    std::string text;
    // Unlike the LoadLines families, a missing file throws here, so this loader never returns
    // false.
    if (!ReadHexText(path, text))
      throw std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(ENOENT));
    const THexToBin parser(text, path);
    const size_t size = parser.BinarySize();
    // Rounds up to whole blocks: 5000 becomes 8192, 4096 stays 4096, and 0 stays 0, which
    // LoadAllOrNothing then refuses.
    const size_t length = (size + 4095) / 4096 * 4096;
    // The image starts at the file's lowest address and is sent in whole blocks.
    if (FFlashBytes > 0 && length > FFlashBytes) PastTheFlash(path, parser.LowestAddress() + FFlashBytes);
    // Filled first, so the bytes after the parsed data up to the block end read 0xFF.
    image.assign(length, 0xFF);
    parser.CopyTo(image.data());
    return true;
  });
}

// Names are compared exactly, including case: "AVR" gives a null pointer, which the caller has to
// test for.
std::unique_ptr<THexImage> MakeHexImage(std::string_view family, uint16_t deviceId, uint32_t blockSize) {
  if (family == "avr") return std::make_unique<TAVRHexImage>(deviceId, blockSize);
  if (family == "pic") return std::make_unique<TPICHexImage>(deviceId, blockSize);
  if (family == "stm32") return std::make_unique<TArmStmHexImage>(deviceId, blockSize);
  if (family == "msp432") return std::make_unique<TArmMsp432HexImage>(deviceId, blockSize);
  if (family == "cec") return std::make_unique<TArmCecHexImage>(deviceId, blockSize);
  return nullptr;
}

}  // namespace qb::bootloader
