// The device model: one AVR microcontroller as the compiler, the code
// generator, the linker, the simulator and the IDE see it. It is loaded from
// the device's ".qlk" description (XML) and holds the memory spaces with their
// address ranges and free maps, the RAM image, the flash ranges, the interrupt
// vectors, the library lists, the instruction groups and the flags derived
// from them, and the allocation services the linker places variables with.
//
// Loading a description also sets the device-support bytes of the shared
// instruction table (compiler/isa/instr_table.h), so loads must not run on two
// threads at once.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/isa/instr_table.h"

namespace pugi {
class xml_node;
}

namespace qb {

// Memory space numbers of the AVR model.
enum : int {
  msRX = 0,   // registers R0-R31
  msIO = 1,   // the I/O window (IN/OUT)
  msEIO = 2,  // extended I/O (LDS/STS)
  msRAM = 3,  // internal SRAM
  msSpare = 4,  // never loaded
};
constexpr int kMcuSpaceCount = 9;   // slots of the space table
constexpr int kAvrSpaceCount = 5;   // slots the AVR model fills
constexpr int kRamRangeSpan = 256;  // addresses one TRamRange can map

// An address range, both bounds inclusive.
class TRange {
 public:
  TRange() = default;
  virtual ~TRange() = default;
  TRange(const TRange&) = delete;
  TRange& operator=(const TRange&) = delete;

  virtual void SetRange(int64_t lower, int64_t upper);
  int64_t MinAddress() const { return FLower; }
  int64_t MaxAddress() const { return FUpper; }
  bool Contains(int64_t address) const { return FLower <= address && address <= FUpper; }

 protected:
  int64_t FLower = 0;
  int64_t FUpper = 0;
};

// A range of at most 256 addresses with a map of the addresses still free.
// Bit k stands for address MinAddress() + k; addresses beyond lower + 255
// have no bit and never count as free.
class TRamRange : public TRange {
 public:
  // Stores the bounds and marks every address that has a bit free.
  void SetRange(int64_t lower, int64_t upper) override;
  // Clears the bit of the address when it has one.
  void MarkUsed(int64_t address);
  // True when the address has a bit and it is set.
  bool IsFree(int64_t address) const;
  // A negative address asks for the first free address of the range (at a
  // multiple of alignment when alignment > 1); a non-negative one must be
  // free. On success address holds the address found.
  bool FindFree(int64_t& address, int32_t alignment) const;

 private:
  std::bitset<kRamRangeSpan> FFree;
};

using TRamRangeArray = std::vector<std::unique_ptr<TRamRange>>;
using TRangeArray = std::vector<std::unique_ptr<TRange>>;

// A text with a number, as the vector list (description and word address)
// and the library alias list (alias and index of its file) hold them.
struct TMcuListItem {
  std::string Text;
  int64_t Value = 0;
};
using TMcuList = std::vector<TMcuListItem>;

class TMcuInfoAbstract {
 public:
  TMcuInfoAbstract();
  virtual ~TMcuInfoAbstract();
  TMcuInfoAbstract(const TMcuInfoAbstract&) = delete;
  TMcuInfoAbstract& operator=(const TMcuInfoAbstract&) = delete;

  virtual void SetBuildType(uint8_t buildType) { FBuildType = buildType; }
  // Marks the address used in the first range of the selected space that
  // contains it.
  virtual void MarkAddressUsed(int64_t address);
  // Number of addresses of the selected space.
  virtual int32_t SpaceSize() const;
  // Number of flash bytes over all ROM ranges.
  virtual int32_t RomSize() const;
  // Forgets what a load read: errors, ranges, vectors, libraries, the
  // bit-allocation state. Boot, heap, rebuild-all and build type stay.
  virtual void Clear();
  // True when the description loaded without a counted error.
  virtual bool LoadFromFile(const std::string& fileName) = 0;

  // Counts one error of the current load and returns the new count; the text
  // says what went wrong and goes to LoadErrors().
  int32_t AddError(std::string_view text = {});
  int32_t ErrorCount() const { return FErrorCount; }
  // Readable reasons of the last load's problems, one per counted error (and
  // one for a missing file, which counts none).
  const std::vector<std::string>& LoadErrors() const { return FLoadErrors; }

  uint8_t BuildType() const { return FBuildType; }

  // Upper bound of the last range of the selected space; 0 when it has none.
  int64_t SpaceEnd() const;
  // True when some range of the selected space finds the address free.
  bool IsAddressFree(int64_t address) const;
  // The range array of a space number (0-8), or nullptr.
  const TRamRangeArray* Space(int number) const;

  const TMcuList& InterruptVectors() const { return FInterruptVectors; }
  bool IsInterruptVector(int64_t address) const;
  const std::vector<std::string>& LibraryFiles() const { return FLibraryFiles; }
  const TMcuList& LibraryAliases() const { return FLibraryAliases; }
  const std::vector<std::string>& SystemLibraryFiles() const { return FSystemLibraryFiles; }
  const std::vector<std::string>& SystemLibraryAliases() const { return FSystemLibraryAliases; }

  // Flash ranges in bytes; RomEnd is the upper bound of the last (0 when none).
  const TRangeArray& RomRanges() const { return FRomRanges; }
  int64_t RomEnd() const;

  bool HasEEPROM() const { return FHasEEPROM; }
  const TRange& EEPROMRange() const { return FEEPROMRange; }

  // Settings the options write before the load; a load keeps them.
  bool RebuildAll = false;  // -RA
  int32_t BootSize = 0;     // -BOOTSZ, words
  int32_t BootOption = 0;   // -BOOTOP
  int32_t HeapSize = 0;     // -HEAP, bytes

 protected:
  int32_t FErrorCount = 0;
  std::vector<std::string> FLoadErrors;
  uint16_t FBitCounter = 16;      // next bit in the current bit byte
  int64_t FCurrentBitByte = 0;    // address of the byte that holds allocated bits
  TRamRangeArray* FSelected = nullptr;
  TMcuList FInterruptVectors;     // sorted by address after a load
  std::vector<std::string> FLibraryFiles;
  TMcuList FLibraryAliases;
  std::vector<std::string> FSystemLibraryFiles;
  std::vector<std::string> FSystemLibraryAliases;
  TRamRangeArray* FSpaceTable[kMcuSpaceCount] = {};
  uint8_t FBuildType = 0;
  bool FHasEEPROM = false;
  TRange FEEPROMRange;
  TRangeArray FRomRanges;
};

class TMcuInfoAvr : public TMcuInfoAbstract {
 public:
  TMcuInfoAvr();
  ~TMcuInfoAvr() override;

  // Also marks the RAM image byte of the address used.
  void MarkAddressUsed(int64_t address) override;
  // Reads the file (found without regard to the case of its name); false
  // when it is missing or loads with errors.
  bool LoadFromFile(const std::string& fileName) override;
  // Loads a description held in memory, as LoadFromFile does with a file.
  bool LoadFromText(std::string_view xml);

  // Chooses the space the range and allocation operations work on: 0 RX,
  // 1 IO, 2 EIO, 3 RAM, 4 spare; any other number selects no usable space.
  void SelectSpace(int number);
  int SelectedSpace() const { return FSelectedNumber; }

  // Lowest start of a run of size free addresses in the selected space
  // (first fit), or -1.
  int64_t FindFreeAddress(int64_t size) const;
  // Places size bytes (address < 0: anywhere, else at address) or, with
  // size 0, one bit packed eight to a byte. Returns 0 placed, 2 beyond the
  // space, 3 no room. bitNumber receives the bit of a bit request.
  int32_t Allocate(int64_t& address, int64_t size, int32_t& bitNumber,
                   int32_t alignment = -1);
  // Longest run of free RAM bytes (the first on a tie); false with -1, -1
  // when no byte is free.
  bool LargestFreeBlock(int64_t& start, int64_t& length) const;
  // Used RAM bytes from the lowest RAM address to the end of the image.
  int32_t UsedCount() const;

  // The RAM image: 1 free RAM byte, 0 used or not RAM.
  const std::vector<uint8_t>& RamImage() const { return FRamImage; }
  int32_t LowestRamAddress() const { return FLowestRamAddress; }

  const std::string& DeviceName() const { return FDeviceName; }
  // The INTERNAL list: five entries, each the group letter followed by the
  // group's text ("A1, 2, 3").
  const std::vector<std::string>& InternalList() const { return FInternalList; }
  // True when the INTERNAL entry of the letter holds the token as a word.
  bool InternalHas(char letter, std::string_view token) const;
  // The whole-word test: the token occurs in the entry (letter case ignored)
  // with no letter, digit or "_" right before or after it.
  static bool HasToken(std::string_view entry, std::string_view token);

  // Bit i is set when row i of the instruction table is available.
  const TInstrSet& SupportedInstructions() const { return FSupported; }
  // Distance in words between the first two interrupt vectors.
  int32_t VectorSize() const { return FVectorSize; }
  bool IsXmega() const { return FXmega; }
  bool HasHardwareMultiplier() const { return FHardwareMultiplier; }
  // True unless the flash ends above 64K words.
  bool IsFlashAtMost64KWords() const { return FFlashLTE64KW; }

 private:
  void BeginLoad();
  void ReadDocument(const pugi::xml_node& root);
  void BuildInstructionSet();
  void LoadRange(int space, int64_t lower, int64_t upper);

  std::vector<uint8_t> FRamImage;
  int32_t FLowestRamAddress = INT32_MAX;
  int FSelectedNumber = -1;
  std::string FDeviceName;
  std::vector<std::string> FInternalList;
  TRamRangeArray FRanges[kAvrSpaceCount];
  TInstrSet FSupported;
  int32_t FVectorSize = 0;
  bool FXmega = false;
  bool FHardwareMultiplier = false;
  bool FFlashLTE64KW = true;
};

// The folder of the device descriptions and definition units inside the
// compiler folder (which ends in "/"), and the file of one device there:
// <compiler folder>Defs/<device><ext>.
std::string DeviceDefinitionFolder(std::string_view compilerFolder);
std::string DeviceDefinitionPath(std::string_view compilerFolder, std::string_view device,
                                 std::string_view ext);

}  // namespace qb
