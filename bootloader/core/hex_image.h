// Intel HEX files turned into the flat byte image that the bootloader
// uploads, byte 0 first, one image class per device family. Gaps hold 0xFF,
// the erased state of flash.
//
// The records are read by the suite's one Intel HEX reader
// (platform/intel_hex.h), up to the end-of-file record: nothing after it is
// read. Each family then takes the records it keeps and places them; the
// CEC family's record parser THexToBin refuses the record types it does
// not implement. A load is all or nothing: when it fails, the image holds
// no part of the file. No image grows beyond kMaxImageSize.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qb::bootloader {

using TArrayOfByte = std::vector<uint8_t>;

// 16 MiB: far above the flash of every family; checked before memory is taken.
inline constexpr uint64_t kMaxImageSize = 0x1000000;

// The most of a HEX file that is read: a 16 MiB image in records of 16 bytes
// takes 47 MiB of text. A larger file (or a device that never ends) is
// refused before it is read whole.
inline constexpr uint64_t kMaxHexFileBytes = uint64_t(64) << 20;

// The record parser's errors.
class EHexToBin : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One kept data record.
class THexEntry {
 public:
  THexEntry(uint32_t address, uint16_t count, const uint8_t* source);
  uint32_t Address() const { return FAddress; }
  const TArrayOfByte& Data() const { return FData; }
  uint32_t Size() const { return static_cast<uint32_t>(FData.size()); }

 private:
  uint32_t FAddress;
  TArrayOfByte FData;
};

// The collected records and their flattening.
class TBinary {
 public:
  void Clear();
  void AddEntry(std::unique_ptr<THexEntry> entry);
  // Flattens the entries into one image from the lowest address to the end
  // address; later entries overwrite earlier ones.
  void Build();
  size_t Size() const { return FImage.size(); }
  const TArrayOfByte& Image() const { return FImage; }
  void SetFillByte(uint8_t fill) { FFillByte = fill; }
  uint64_t LowestAddress() const { return FLowest; }
  uint64_t EndAddress() const { return FEnd; }
  uint32_t EntryCount() const { return FEntryCount; }
  uint64_t TotalBytes() const { return FTotal; }

 private:
  uint8_t FFillByte = 0xFF;
  uint32_t FEntryCount = 0;
  std::vector<std::unique_ptr<THexEntry>> FEntries;
  uint64_t FLowest = 0;
  uint64_t FEnd = 0;  // one past the highest byte
  uint64_t FTotal = 0;
  TArrayOfByte FImage;
};

// The record parser of the CEC family: the records of the whole text (read
// by the shared reader up to the end-of-file record), of which it takes
// data and extended linear address records only.
class THexToBin {
 public:
  // Reads and converts the whole text; throws EHexToBin. A refusal of a
  // line names `fileName` when one is given.
  explicit THexToBin(std::string_view text, std::string fileName = {});
  size_t BinarySize() const { return FBinary.Size(); }
  // The address of the image's first byte.
  uint64_t LowestAddress() const { return FBinary.LowestAddress(); }
  void CopyTo(uint8_t* destination) const;

 private:
  void Convert();

  std::string FBuffer;
  std::string FFileName;
  TBinary FBinary;
};

// The image of one device family.
class THexImage {
 public:
  THexImage(uint16_t deviceId, uint32_t blockSize) : FDeviceId(deviceId), FBlockSize(blockSize) {}
  virtual ~THexImage() = default;
  THexImage(const THexImage&) = delete;
  THexImage& operator=(const THexImage&) = delete;

  // Fills Data from the HEX file. False when the file does not exist;
  // every other failure throws std::runtime_error (EHexToBin for the record
  // parser) with its message: a name that is no regular file (a FIFO, a
  // device, a folder), a file without any data record the board takes, and
  // data past the flash set with SetFlash. After a failure Data is empty and
  // Loaded() is false.
  virtual bool LoadFromFile(const std::string& path) = 0;

  // The flash of the MCU the image is for (0: not known): a file with data
  // the flash cannot hold is refused, naming the first address past it.
  void SetFlash(uint64_t bytes, std::string mcuName) {
    FFlashBytes = bytes;
    FMcuName = std::move(mcuName);
  }

  // Lengthens Data to n bytes of 0xFF when it is shorter.
  void EnsureSize(size_t n);
  // The number of 0xFF bytes that end an upload for flash blocks of
  // `blockSize` bytes: B - (L mod B) + 1 in 16 bits, L the image length.
  uint16_t FillerCount(uint32_t blockSize) const;

  bool Loaded() const { return FLoaded; }
  uint16_t DeviceId() const { return FDeviceId; }
  uint32_t BlockSize() const { return FBlockSize; }

  TArrayOfByte Data;

 protected:
  // Runs a loader that fills `image`; Data takes it only when it succeeds
  // with at least one byte (an image without any throws, naming `path`).
  template <typename Load>
  bool LoadAllOrNothing(const std::string& path, Load&& load);

  enum class TLineFamily { Avr, Pic, Stm32, Msp432 };
  // The image of AVR, PIC, STM32 and MSP432 files.
  bool LoadLines(const std::string& path, TLineFamily family);
  // The file's text; false when it does not exist. A name that is no
  // regular file, or a file above kMaxHexFileBytes, throws naming it.
  static bool ReadHexText(const std::string& path, std::string& text);
  // Throws the refusal of a file whose image needs `address` (a file
  // address) and what follows it, past the flash.
  [[noreturn]] void PastTheFlash(const std::string& path, uint64_t address) const;

  uint64_t FFlashBytes = 0;

 private:
  uint16_t FDeviceId;
  uint32_t FBlockSize;
  bool FLoaded = false;
  std::string FMcuName;
};

class TAVRHexImage : public THexImage {
 public:
  using THexImage::THexImage;
  bool LoadFromFile(const std::string& path) override { return LoadLines(path, TLineFamily::Avr); }
};

class TPICHexImage : public THexImage {
 public:
  using THexImage::THexImage;
  bool LoadFromFile(const std::string& path) override { return LoadLines(path, TLineFamily::Pic); }
};

// Common base of the ARM families.
class TArmHexImage : public THexImage {
 public:
  using THexImage::THexImage;
};

// Images start at the internal flash, 0x08000000.
class TArmStmHexImage : public TArmHexImage {
 public:
  using TArmHexImage::TArmHexImage;
  bool LoadFromFile(const std::string& path) override { return LoadLines(path, TLineFamily::Stm32); }
};

class TArmMsp432HexImage : public TArmHexImage {
 public:
  using TArmHexImage::TArmHexImage;
  bool LoadFromFile(const std::string& path) override { return LoadLines(path, TLineFamily::Msp432); }
};

// The span from the lowest record on, rounded up to whole 4096-byte blocks.
class TArmCecHexImage : public TArmHexImage {
 public:
  using TArmHexImage::TArmHexImage;
  bool LoadFromFile(const std::string& path) override;
};

// The image class for a family name as the developer tools name it:
// "avr", "pic", "stm32", "msp432", "cec"; none for another name.
std::unique_ptr<THexImage> MakeHexImage(std::string_view family, uint16_t deviceId = 0, uint32_t blockSize = 0);

}  // namespace qb::bootloader
