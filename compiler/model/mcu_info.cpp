/*
 * Builds the device model from an XML description and serves memory allocation from it. A load
 * first resets the old state, then reads the elements in a fixed order, filling the range arrays,
 * the RAM image, the vector and library lists and, last, the instruction set. Problems are
 * collected through AddError, and a load succeeds only when the error count stays zero. Afterwards
 * SelectSpace picks the range array that the searching and allocating methods work on. Free
 * addresses are tracked twice, in the bit map of each range and in the RAM image, and
 * MarkAddressUsed keeps both in step.
 */
#include "compiler/model/mcu_info.h"

#include <algorithm>
#include <initializer_list>

#include <pugixml.hpp>

#include "compiler/isa/instr_table.h"
#include "compiler/model/file_limits.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

namespace {

// Raised while a description is read: a required element or child is
// missing. The reader that catches it counts one error.
struct EQlkFailure {
  std::string Text;
};

// Data addresses a range of the data spaces may use (24 bits, the widest
// AVR data space), and flash word addresses (22-bit program counter, with
// room to spare). Larger bounds are rejected before anything is allocated.
constexpr int64_t kMaxDataAddress = 0xFFFFFF;
constexpr int64_t kMaxRomWord = 0x7FFFFFFF;

// pugixml hands back a null node for an absent child, which tests false. The throw abandons the
// rest of ReadDocument unless an optional section catches it, so callers can use the result
// unchecked.
pugi::xml_node RequiredChild(const pugi::xml_node& parent, const char* name) {
  pugi::xml_node node = parent.child(name);
  if (!node) {
    throw EQlkFailure{std::string("element ") + name + " missing in " + parent.name()};
  }
  return node;
}

// An element without text yields an empty string, not a failure.
std::string TextOf(const pugi::xml_node& node) { return node.text().get(); }

// The standard integer conversion: decimal, or hexadecimal after "$" or "0x".
bool ReadInteger(const pugi::xml_node& node, int64_t& value) {
  return platform::TryStrToInt64(platform::Trim(TextOf(node)), value);
}

struct TBounds {
  int64_t Lower = 0;
  int64_t Upper = 0;
  bool LowerRead = false;
  bool UpperRead = false;
  // Tells a bound that was read as 0 from one that was set to 0 because its text was no number.
  bool Whole() const { return LowerRead && UpperRead; }
};

// A missing bound element throws, whereas an unreadable number only leaves its flag false, so each
// caller decides what a partly read range means.
TBounds ReadBounds(const pugi::xml_node& element) {
  pugi::xml_node lower = RequiredChild(element, "MIN_ADDR");
  pugi::xml_node upper = RequiredChild(element, "MAX_ADDR");
  TBounds b;
  b.LowerRead = ReadInteger(lower, b.Lower);
  if (!b.LowerRead) b.Lower = 0;
  b.UpperRead = ReadInteger(upper, b.Upper);
  if (!b.UpperRead) b.Upper = 0;
  return b;
}

bool IsWordChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

void AddRows(TInstrSet& set, std::initializer_list<int> rows) {
  for (int r : rows) set.set(static_cast<size_t>(r));
}

}  // namespace

// ---------------------------------------------------------------------------
// TRange, TRamRange

void TRange::SetRange(int64_t lower, int64_t upper) {
  FLower = lower;
  FUpper = upper;
}

// Bit numbers are offsets from lower: in a range starting at 96, address 100 has bit 4. The loop
// stops after 256 addresses even if upper lies further on, because the map has no more bits;
// LoadRange splits larger spaces beforehand.
void TRamRange::SetRange(int64_t lower, int64_t upper) {
  TRange::SetRange(lower, upper);
  for (int64_t a = lower; a <= upper && a - lower < kRamRangeSpan; ++a) {
    FFree.set(static_cast<size_t>(a - lower));
  }
}

void TRamRange::MarkUsed(int64_t address) {
  int64_t offset = address - FLower;
  // Addresses outside the map are ignored, so the bitset is not indexed out of range.
  if (offset >= 0 && offset < kRamRangeSpan) FFree.reset(static_cast<size_t>(offset));
}

bool TRamRange::IsFree(int64_t address) const {
  if (!Contains(address)) return false;
  int64_t offset = address - FLower;
  return offset < kRamRangeSpan && FFree.test(static_cast<size_t>(offset));
}

bool TRamRange::FindFree(int64_t& address, int32_t alignment) const {
  int64_t offset = 0;
  // A requested address is where the search starts. It must be free itself, but if it misses the
  // alignment the loop moves on to a later free multiple, so the result can be higher than the
  // request.
  if (address >= 0) {
    if (!Contains(address)) return false;
    offset = address - FLower;
    if (offset >= kRamRangeSpan || !FFree.test(static_cast<size_t>(offset))) return false;
  }
  for (;;) {
    if (offset >= kRamRangeSpan) return false;
    // Alignment is tested on the absolute address, not on the offset. With lower bound 97 and
    // alignment 4, offset 0 fails, the inner loop skips to offset 3, and address 100 is returned
    // if free.
    if (FFree.test(static_cast<size_t>(offset)) &&
        (alignment <= 1 || (FLower + offset) % alignment == 0)) {
      address = FLower + offset;
      return true;
    }
    ++offset;
    if (alignment > 1) {
      while (offset < kRamRangeSpan && (FLower + offset) % alignment != 0) ++offset;
    }
  }
}

// ---------------------------------------------------------------------------
// TMcuInfoAbstract

TMcuInfoAbstract::TMcuInfoAbstract() = default;
TMcuInfoAbstract::~TMcuInfoAbstract() = default;

int32_t TMcuInfoAbstract::AddError(std::string_view text) {
  // An empty text is replaced by a general one, so each counted error has its entry in the list.
  FLoadErrors.emplace_back(text.empty() ? std::string("error in device description") : std::string(text));
  return ++FErrorCount;
}

void TMcuInfoAbstract::MarkAddressUsed(int64_t address) {
  if (!FSelected) return;
  for (auto& r : *FSelected) {
    if (r->Contains(address)) {
      r->MarkUsed(address);
      // Stops at the first match; an overlapping later range would keep its bit set.
      return;
    }
  }
}

int32_t TMcuInfoAbstract::SpaceSize() const {
  if (!FSelected) return 0;
  int64_t sum = 0;
  for (const auto& r : *FSelected) sum += r->MaxAddress() - r->MinAddress() + 1;
  return static_cast<int32_t>(sum);
}

int32_t TMcuInfoAbstract::RomSize() const {
  int64_t sum = 0;
  for (const auto& r : FRomRanges) sum += r->MaxAddress() - r->MinAddress() + 1;
  return static_cast<int32_t>(sum);
}

// The range arrays are emptied in place and the selection pointer is left alone, so a space
// selected before a load is still selected after it.
void TMcuInfoAbstract::Clear() {
  FErrorCount = 0;
  FLoadErrors.clear();
  FHasEEPROM = false;
  // Any value of 8 or more means that no bit byte is open, so the first bit request after a load
  // fetches a new byte.
  FBitCounter = 16;
  FCurrentBitByte = 0;
  for (TRamRangeArray* space : FSpaceTable) {
    if (space) space->clear();
  }
  FRomRanges.clear();
  FInterruptVectors.clear();
  FLibraryFiles.clear();
  FLibraryAliases.clear();
  FSystemLibraryFiles.clear();
  FSystemLibraryAliases.clear();
}

// Takes the last range as the highest, which holds for one loaded space because LoadRange appends
// its pieces in ascending order.
int64_t TMcuInfoAbstract::SpaceEnd() const {
  if (!FSelected || FSelected->empty()) return 0;
  return FSelected->back()->MaxAddress();
}

bool TMcuInfoAbstract::IsAddressFree(int64_t address) const {
  if (!FSelected) return false;
  return std::any_of(FSelected->begin(), FSelected->end(),
                     [address](const auto& r) { return r->IsFree(address); });
}

const TRamRangeArray* TMcuInfoAbstract::Space(int number) const {
  // Numbers 5 to 8 pass this test but give nullptr too, since the AVR constructor fills just the
  // first five slots.
  if (number < 0 || number >= kMcuSpaceCount) return nullptr;
  return FSpaceTable[number];
}

bool TMcuInfoAbstract::IsInterruptVector(int64_t address) const {
  return std::any_of(FInterruptVectors.begin(), FInterruptVectors.end(),
                     [address](const TMcuListItem& v) { return v.Value == address; });
}

int64_t TMcuInfoAbstract::RomEnd() const {
  return FRomRanges.empty() ? 0 : FRomRanges.back()->MaxAddress();
}

// ---------------------------------------------------------------------------
// TMcuInfoAvr

TMcuInfoAvr::TMcuInfoAvr() {
  // The base class reaches the ranges through these pointers into this same object. That relies on
  // the deleted copy operations: a copied table would point into the source object.
  for (int i = 0; i < kAvrSpaceCount; ++i) FSpaceTable[i] = &FRanges[i];
}

TMcuInfoAvr::~TMcuInfoAvr() = default;

void TMcuInfoAvr::SelectSpace(int number) {
  if (number >= 0 && number < kAvrSpaceCount) {
    FSelectedNumber = number;
    FSelected = &FRanges[number];
  } else {
    FSelectedNumber = -1;
    FSelected = nullptr;
  }
}

// The image is indexed by data address and updated even when no space is selected. Addresses
// beyond its end are ignored.
void TMcuInfoAvr::MarkAddressUsed(int64_t address) {
  TMcuInfoAbstract::MarkAddressUsed(address);
  if (address >= 0 && address < static_cast<int64_t>(FRamImage.size())) {
    FRamImage[static_cast<size_t>(address)] = 0;
  }
}

// Tries a start, and on the first used address jumps to the next free one after it, because any
// start in between would run into the same used address. With 98 used and the rest free from 96
// on, a size of 4 tries 96, fails at 98, and returns 99.
int64_t TMcuInfoAvr::FindFreeAddress(int64_t size) const {
  if (!FSelected || FSelected->empty() || size <= 0) return -1;
  const int64_t last = FSelected->back()->MaxAddress();
  int64_t candidate = -1;
  for (const auto& r : *FSelected) {
    int64_t a = -1;
    if (r->FindFree(a, -1)) {
      candidate = a;
      break;
    }
  }
  if (candidate < 0) return -1;
  // Asks all ranges of the space, so a run may cross the border between two 256-address pieces.
  auto isFree = [this](int64_t a) {
    for (const auto& r : *FSelected) {
      if (r->IsFree(a)) return true;
    }
    return false;
  };
  for (;;) {
    if (candidate > last) return -1;
    int64_t failed = -1;
    for (int64_t k = 0; k < size; ++k) {
      if (!isFree(candidate + k)) {
        failed = candidate + k;
        break;
      }
    }
    if (failed < 0) return candidate;
    // Stays one past the end when nothing free follows, which makes the next pass return -1.
    int64_t next = last + 1;
    for (int64_t a = failed + 1; a <= last; ++a) {
      if (isFree(a)) {
        next = a;
        break;
      }
    }
    candidate = next;
  }
}

// Handles three cases by size: positive places bytes, zero places a bit, negative is refused with
// 3. A bit request with an address above 0 returns at once and leaves bitNumber untouched.
int32_t TMcuInfoAvr::Allocate(int64_t& address, int64_t size, int32_t& bitNumber,
                              int32_t alignment) {
  // Placement is first fit; the alignment only travels along.
  if (!FSelected || FSelected->empty()) return 3;
  if (size > 0) {
    if (address < 0) {
      address = FindFreeAddress(size);
      if (address == -1) return 3;
    } else if (address + size - 1 > FSelected->back()->MaxAddress()) {
      return 2;
    }
    // The virtual call clears the range bit and the image byte of each address together.
    for (int64_t a = address; a < address + size; ++a) MarkAddressUsed(a);
    return 0;
  }
  if (size < 0) return 3;
  if (address > 0) return 0;
  // One bit: bits are packed eight to a byte in request order.
  int32_t result = 0;
  // The current byte is full or none is open yet. Eight requests share one byte as bits 0 to 7,
  // and the ninth comes here again for a new byte, obtained by a one-byte request to this same
  // method.
  if (FBitCounter >= 8) {
    FBitCounter = 0;
    int32_t unused = 0;
    result = Allocate(address, 1, unused, alignment);
    if (result == 0) MarkAddressUsed(address);
    FCurrentBitByte = address;
  }
  address = FCurrentBitByte;
  bitNumber = FBitCounter;
  ++FBitCounter;
  return result;
}

bool TMcuInfoAvr::LargestFreeBlock(int64_t& start, int64_t& length) const {
  int64_t bestStart = -1;
  int64_t bestLength = -1;
  int64_t runStart = -1;
  const int64_t n = static_cast<int64_t>(FRamImage.size());
  // Runs one step past the end, where isFree is false, so that a free run reaching the last byte
  // is closed and measured like the others.
  for (int64_t a = 0; a <= n; ++a) {
    bool isFree = a < n && FRamImage[static_cast<size_t>(a)] == 1;
    if (isFree) {
      if (runStart < 0) runStart = a;
    } else if (runStart >= 0) {
      // The strict comparison keeps the earlier of two equally long runs.
      if (a - runStart > bestLength) {
        bestStart = runStart;
        bestLength = a - runStart;
      }
      runStart = -1;
    }
  }
  start = bestStart;
  length = bestLength;
  return bestStart >= 0;
}

int32_t TMcuInfoAvr::UsedCount() const {
  // Without any RAM range the lowest address is still INT32_MAX, and this test returns 0 before
  // the iterator is formed.
  if (FLowestRamAddress < 0 || FLowestRamAddress >= static_cast<int64_t>(FRamImage.size())) return 0;
  return static_cast<int32_t>(
      std::count(FRamImage.begin() + FLowestRamAddress, FRamImage.end(), uint8_t{0}));
}

// Tries each position, as a match inside a longer word must not end the search. In "B1, 2, 3A" the
// token "3A" is found but "3" is not, because "A" follows it. The group letter counts as a word
// character too, so "1" is not found there either.
bool TMcuInfoAvr::HasToken(std::string_view entry, std::string_view token) {
  if (token.empty() || token.size() > entry.size()) return false;
  for (size_t pos = 0; pos + token.size() <= entry.size(); ++pos) {
    if (!platform::SameText(entry.substr(pos, token.size()), token)) continue;
    if (pos > 0 && IsWordChar(static_cast<unsigned char>(entry[pos - 1]))) continue;
    size_t after = pos + token.size();
    if (after < entry.size() && IsWordChar(static_cast<unsigned char>(entry[after]))) continue;
    return true;
  }
  return false;
}

// Only the first entry starting with the letter is searched. A letter with no entry gives false,
// so instructions that depend on it stay out of the set.
bool TMcuInfoAvr::InternalHas(char letter, std::string_view token) const {
  for (const std::string& entry : FInternalList) {
    if (!entry.empty() && platform::SameText(entry.substr(0, 1), std::string_view(&letter, 1))) {
      return HasToken(entry, token);
    }
  }
  return false;
}

// Splits a space into pieces that a TRamRange can map. The bounds 96..1119 cover 1024 addresses
// and become four ranges: 96..351, 352..607, 608..863 and 864..1119.
void TMcuInfoAvr::LoadRange(int space, int64_t lower, int64_t upper) {
  if (lower < 0 || upper < 0 || lower > kMaxDataAddress || upper > kMaxDataAddress) {
    AddError("address range " + platform::IntToStr(lower) + ".." + platform::IntToStr(upper) +
             " lies outside the data space");
    return;
  }
  TRamRangeArray& ranges = FRanges[space];
  if (upper - lower + 1 <= kRamRangeSpan) {
    ranges.push_back(std::make_unique<TRamRange>());
    ranges.back()->SetRange(lower, upper);
  } else {
    for (int64_t lo = lower; lo <= upper; lo += kRamRangeSpan) {
      ranges.push_back(std::make_unique<TRamRange>());
      ranges.back()->SetRange(lo, std::min(lo + kRamRangeSpan - 1, upper));
    }
  }
  if (space == msRAM) {
    // New image bytes start as 0, so addresses below the RAM, or between two RAM ranges, read as
    // not free. Just the loaded range is then set to 1.
    if (upper + 1 > static_cast<int64_t>(FRamImage.size())) FRamImage.resize(static_cast<size_t>(upper + 1), 0);
    for (int64_t a = lower; a <= upper; ++a) FRamImage[static_cast<size_t>(a)] = 1;
    if (lower < FLowestRamAddress) FLowestRamAddress = static_cast<int32_t>(lower);
  }
}

void TMcuInfoAvr::BeginLoad() {
  // Starts at the maximum so that the first RAM range loaded lowers it.
  FLowestRamAddress = INT32_MAX;
  FHardwareMultiplier = false;
  FFlashLTE64KW = true;
  // A previous device's RAM must not stay free in the image.
  FRamImage.clear();
  Clear();
}

bool TMcuInfoAvr::LoadFromFile(const std::string& fileName) {
  // Resets before reading, so that an unreadable file does not leave the previous device's ranges
  // in place. LoadFromText resets again, at a point where no error has been recorded yet.
  BeginLoad();
  std::string text;
  platform::TReadError unread;
  if (!platform::ReadFileBytes(platform::NormalizePath(fileName), text, kDeviceFileLimit, &unread)) {
    if (unread.Failure == platform::TReadFailure::Missing)
      FLoadErrors.push_back("file not found: " + fileName);
    else
      AddError(platform::ReadErrorText(unread));
    return false;
  }
  return LoadFromText(text);
}

bool TMcuInfoAvr::LoadFromText(std::string_view xml) {
  BeginLoad();
  pugi::xml_document doc;
  // Texts are 8-bit bytes; they are taken as they stand, without conversion.
  pugi::xml_parse_result parsed =
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    AddError(std::string("malformed XML: ") + parsed.description() + " at offset " +
             platform::IntToStr(static_cast<int64_t>(parsed.offset)));
    return false;
  }
  pugi::xml_node root = doc.document_element();
  if (!root) {
    AddError("the description has no root element");
    return false;
  }
  // An error reported by AddError lets reading go on, so one load can list several. A thrown one
  // ends it, and the sections read up to then stay in the model although the load returns false.
  try {
    ReadDocument(root);
  } catch (const EQlkFailure& e) {
    AddError(e.Text);
  } catch (const std::exception& e) {
    AddError(e.what());
  }
  return FErrorCount == 0;
}

// The order matters in two places: BuildInstructionSet needs the flash range from step 2 and the
// group list from step 8.
void TMcuInfoAvr::ReadDocument(const pugi::xml_node& root) {
  // 1. Device name.
  FDeviceName = TextOf(RequiredChild(root, "DEVICE_NAME"));
  FXmega = IsXmegaDeviceName(FDeviceName);

  // 2. Flash, in words in the file and in bytes in the model.
  {
    TBounds b = ReadBounds(RequiredChild(root, "ROM"));
    if (b.Lower < 0 || b.Upper < 0 || b.Lower > kMaxRomWord || b.Upper > kMaxRomWord) {
      AddError("ROM range " + platform::IntToStr(b.Lower) + ".." + platform::IntToStr(b.Upper) +
               " lies outside the flash space");
    } else {
      FRomRanges.push_back(std::make_unique<TRange>());
      // Each word is two bytes, and the upper bound must include the second byte of the last word:
      // words 0..16383 become bytes 0..32767.
      FRomRanges.back()->SetRange(b.Lower * 2, b.Upper * 2 + 1);
      if ((FRomRanges.back()->MaxAddress() + 1) / 2 > 65536) FFlashLTE64KW = false;
    }
  }

  // 3.-6. Data spaces.
  auto readSpace = [this](const pugi::xml_node& element, int space) {
    TBounds b = ReadBounds(element);
    // A bound that is no number leaves the space without a range and counts no error, unlike a
    // missing element.
    if (b.Whole()) LoadRange(space, b.Lower, b.Upper);
  };
  readSpace(RequiredChild(root, "RAM"), msRAM);
  readSpace(RequiredChild(root, "IO"), msIO);
  if (pugi::xml_node eio = root.child("EIO")) {
    try {
      TBounds b = ReadBounds(eio);
      // LoadRange would count an error for bounds outside the data space and so fail the load;
      // testing them here just leaves this optional space empty.
      if (b.Whole() && b.Lower >= 0 && b.Upper >= 0 && b.Lower <= kMaxDataAddress &&
          b.Upper <= kMaxDataAddress) {
        LoadRange(msEIO, b.Lower, b.Upper);
      }
    } catch (const EQlkFailure&) {
      // the extended I/O space is optional
    }
  }
  readSpace(RequiredChild(root, "RX"), msRX);

  // 7. Interrupt vectors.
  {
    pugi::xml_node ivt = RequiredChild(root, "IVT");
    for (pugi::xml_node v = ivt.first_child(); v; v = v.next_sibling()) {
      if (v.type() != pugi::node_element) continue;
      pugi::xml_node address = v.child("ADDRESS");
      pugi::xml_node desc = v.child("DESC");
      if (!address || !desc) {
        AddError(std::string("vector without ") + (address ? "DESC" : "ADDRESS"));
        break;
      }
      int64_t a = 0;
      // A vector whose address is no number is skipped, while one lacking a child element is an
      // error and ends the list.
      if (!ReadInteger(address, a)) continue;
      FInterruptVectors.push_back({TextOf(desc), a});
    }
    // The vector size is taken from the two lowest addresses, so the list must be in order first,
    // whatever order the file uses. Addresses 4, 0, 2 give a size of 2 words; two vectors at the
    // same lowest address give 0, which is reported below.
    std::stable_sort(FInterruptVectors.begin(), FInterruptVectors.end(),
                     [](const TMcuListItem& x, const TMcuListItem& y) { return x.Value < y.Value; });
    int64_t size = FInterruptVectors.size() < 2
                       ? 0
                       : FInterruptVectors[1].Value - FInterruptVectors[0].Value;
    // Clamping keeps a very large distance positive instead of letting it wrap in the narrower
    // type.
    FVectorSize = static_cast<int32_t>(std::clamp<int64_t>(size, INT32_MIN, INT32_MAX));
    if (FVectorSize <= 0) AddError("the interrupt vectors give no vector size");
  }

  // 8. Instruction groups.
  {
    pugi::xml_node internal = RequiredChild(root, "INTERNAL");
    FInternalList.clear();
    for (const char* letter : {"A", "B", "C", "D", "E"}) {
      pugi::xml_node group = internal.child(letter);
      if (!group) {
        AddError(std::string("instruction group ") + letter + " missing");
        break;
      }
      // The letter goes in front because InternalHas finds the entry by its first character.
      FInternalList.push_back(letter + TextOf(group));
    }
  }

  // 9. Libraries.
  {
    pugi::xml_node libraries = RequiredChild(root, "LIBRARIES");
    for (pugi::xml_node lib = libraries.first_child(); lib; lib = lib.next_sibling()) {
      if (lib.type() != pugi::node_element) continue;
      pugi::xml_node type = lib.child("TYPE");
      pugi::xml_node file = lib.child("FILE");
      pugi::xml_node alias = lib.child("ALIAS");
      if (!type || !file || !alias) {
        AddError("library entry without TYPE, FILE or ALIAS");
        break;
      }
      std::string fileName = TextOf(file);
      if (platform::Trim(fileName).empty()) AddError("library entry with an empty FILE");
      if (platform::SameText(TextOf(type), "SYSTEM")) {
        FSystemLibraryAliases.push_back(TextOf(alias));
        FSystemLibraryFiles.push_back(fileName);
      } else {
        FLibraryFiles.push_back(fileName);
        // The file is appended first, so size - 1 is its index and the alias points to it. The
        // system lists have no such number; they match by position.
        FLibraryAliases.push_back({TextOf(alias), static_cast<int64_t>(FLibraryFiles.size() - 1)});
      }
    }
  }

  // 10. Supported instructions.
  BuildInstructionSet();

  // 11. EEPROM (optional).
  if (pugi::xml_node eeprom = root.child("EEPROM")) {
    try {
      TBounds b = ReadBounds(eeprom);
      if (b.Whole()) FEEPROMRange.SetRange(b.Lower, b.Upper);
      FHasEEPROM = true;
    } catch (const EQlkFailure&) {
      // a device without EEPROM simply has none
    }
  }
}

// Starts from rows given to every device and adds others as the group texts name them. It works on
// a local set and publishes it at the end, to the model and to the shared instruction table.
void TMcuInfoAvr::BuildInstructionSet() {
  TInstrSet s;
  AddRows(s, {iADC, iADD, iAND, iANDI, iCBR, iCLR, iCOM, iDEC, iEOR, iINC, iNEG, iOR, iORI, iSBC,
              iSBCI, iSBR, iSER, iSUB, iSUBI, iTST});
  if (InternalHas('A', "2")) AddRows(s, {iADIW, iSBIW});
  if (InternalHas('A', "3")) {
    AddRows(s, {iFMUL, iFMULS, iFMULSU, iMUL, iMULS, iMULSU});
    FHardwareMultiplier = true;
  }
  AddRows(s, {iBRBC, iBRBS, iBRCC, iBRCS, iBREQ, iBRGE, iBRHC, iBRHS, iBRID, iBRIE, iBRLO,
              iBRLT, iBRMI, iBRNE, iBRPL, iBRSH, iBRTC, iBRTS, iBRVC, iBRVS, iCP, iCPC, iCPI,
              iCPSE, iRCALL, iRET, iRETI, iRJMP, iSBIC, iSBIS, iSBRC, iSBRS});
  if (InternalHas('B', "2")) AddRows(s, {iICALL, iIJMP});
  if (InternalHas('B', "3")) AddRows(s, {iCALL, iJMP});
  // This group grants the long call and jump only with enough flash. RomEnd is a byte address, so
  // the limit is 16384 bytes, or 8192 words: a range of words 0..8191 just meets it.
  if (InternalHas('B', "3A") && RomEnd() + 1 >= 16384) AddRows(s, {iCALL, iJMP});
  if (InternalHas('B', "4")) AddRows(s, {iEICALL, iEIJMP});
  // Each of these rows depends on group B, so a group text that yields none of them makes the load
  // fail.
  if (!s.test(iICALL) && !s.test(iIJMP) && !s.test(iCALL) && !s.test(iJMP) && !s.test(iEICALL) &&
      !s.test(iEIJMP)) {
    AddError("the instruction groups name no long or indirect jump");
  }
  AddRows(s, {iASR, iBCLR, iBLD, iBSET, iBST, iCBI, iCLC, iCLH, iCLI, iCLN, iCLS, iCLT, iCLV,
              iCLZ, iLSL, iLSR, iROL, iROR, iSBI, iSEC, iSEH, iSEI, iSEN, iSES, iSET, iSEV, iSEZ,
              iSWAP});
  AddRows(s, {iIN, iLD_Z, iLDI, iMOV, iOUT, iST_Z});
  if (InternalHas('D', "2")) AddRows(s, {iLPM});
  if (InternalHas('D', "3")) {
    AddRows(s, {iLD_X, iLD_XPlus, iLD_MinusX, iLD_Y, iLD_YPlus, iLD_MinusY, iLD_ZPlus,
                iLD_MinusZ, iST_X, iST_XPlus, iST_MinusX, iST_Y, iST_YPlus, iST_MinusY,
                iST_ZPlus, iST_MinusZ, iLDD_Y, iLDD_Z, iSTD_Y, iSTD_Z, iLDS, iSTS, iPOP, iPUSH});
  }
  if (InternalHas('D', "4")) AddRows(s, {iLPM_Z});
  if (InternalHas('D', "4A")) AddRows(s, {iELPM});
  if (InternalHas('D', "5")) AddRows(s, {iLPM_ZPlus, iMOVW});
  if (InternalHas('D', "6")) AddRows(s, {iSPM});
  if (InternalHas('D', "7")) AddRows(s, {iELPM_Z});
  if (InternalHas('D', "8")) AddRows(s, {iELPM, iELPM_ZPlus});
  if (InternalHas('D', "9")) AddRows(s, {i_SPM_Zi});
  AddRows(s, {iNOP, iSLEEP, iWDR});
  if (InternalHas('E', "2")) AddRows(s, {iBREAK});
  FSupported = s;
  ApplyInstrSet(FSupported);
}

std::string DeviceDefinitionFolder(std::string_view compilerFolder) {
  return std::string(compilerFolder) + "Defs/";
}

// The extension brings its own dot: "qb/", "dev1" and ".qlk" give "qb/Defs/dev1.qlk".
std::string DeviceDefinitionPath(std::string_view compilerFolder, std::string_view device,
                                 std::string_view ext) {
  return DeviceDefinitionFolder(compilerFolder) + std::string(device) + std::string(ext);
}

}  // namespace qb
