/*
 * Holds an EEPROM's bytes together with the inputs that wrote them, and moves both between the
 * grid and three kinds of file. Nearly all cell changes go through WriteHexToGrid, which takes the
 * last digit pair first, so callers arrange their digits with the highest address in front. Typed
 * values pass a Check method first and then the matching Put method, which relies on that check.
 * Loaders set FileFlags at the end, because each grid write resets it. BaseOffset and the device
 * family decide where and how cells lie in an Intel HEX file.
 */
#include "ide/debugger-tools/core/eeprom_image.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "ide/debugger-tools/core/eeprom_codes.h"
#include "platform/intel_hex.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide::tools {

namespace fs = std::filesystem;

namespace {

// An EEPROM image or a device description is a few kilobytes: a bound far
// past the largest keeps a device or a FIFO from being read without end.
constexpr uint64_t kMaxEepromFileBytes = uint64_t(16) << 20;

// A field that should hold a hexadecimal number but does not; the reader
// that meets it stops and names the line.
struct TConvertError {
  // The text as it stood in the file, for the message.
  std::string Field;
};

int64_t HexField(const std::string& text) {
  // Eight digits at most always fit the conversion and give a value that is not negative. An empty
  // field is refused too, so a line that is too short ends up here.
  if (!IsHexText(text) || text.size() > 8) throw TConvertError{text};
  return static_cast<int64_t>(std::stoull(text, nullptr, 16));
}

// The whole file; false, with the reason shown, when it cannot be read.
bool ReadFileText(const std::string& file, std::string& text, IEepromPrompts& prompts) {
  platform::TReadError why;
  if (platform::ReadFileBytes(file, text, kMaxEepromFileBytes, &why)) return true;
  prompts.Error("Cannot read the file '" + file + "'." +
                (why.Failure == platform::TReadFailure::Missing ? "" : " " + platform::ReadErrorText(why) + "."));
  return false;
}

// Only the low 16 bits are kept, so 0x10000 gives "0000".
std::string Hex4(int64_t value) { return platform::IntToHex(int32_t(value & 0xFFFF), 4); }

std::string FileNameOf(const std::string& file) { return fs::path(file).filename().string(); }

std::string ConvertMessage(const TConvertError& e, size_t line, const std::string& file) {
  return "'" + e.Field + "' is not a valid hexadecimal number (line " + std::to_string(line) + " in file '" + file +
         "').\r\nLoading stopped; what was read before the line stays.";
}

// How cells are stored in a HEX file: famByte one file byte per cell, famWord16 a zero byte after
// each cell, famWord30 two zero bytes after each two cells.
enum TFamily { famByte, famWord16, famWord30 };

TFamily FamilyOf(const std::string& device) {
  const std::string name = platform::AnsiUpperCase(device);
  if (name.rfind("P16", 0) == 0 || name.rfind("P12", 0) == 0) return famWord16;
  if (name.rfind("P30", 0) == 0 || name.rfind("P24", 0) == 0 || name.rfind("P33", 0) == 0) return famWord30;
  return famByte;
}

bool EndsInFourDigits(const std::string& device) {
  if (device.size() < 5) return false;
  int32_t value = 0;
  return platform::TryStrToInt(device.substr(device.size() - 4), value);
}

const std::string kDataError = ": Invalid data input. ";
const std::string kAddressError = ": Invalid address input. ";

}  // namespace

const std::vector<int>& EepromSizes() {
  // EepromSizeIndex returns positions in this list (256 is at 5), so a size put in the middle
  // shifts the later ones.
  static const std::vector<int> sizes = {0, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
  return sizes;
}

int EepromSizeIndex(int64_t size) {
  const auto& sizes = EepromSizes();
  for (size_t i = 0; i < sizes.size(); ++i)
    if (sizes[i] == size) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> DeviceNamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code no exception leaves the loop: a folder that cannot be opened gives an
  // empty list, and an error on the way keeps the names found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // A name that is nothing but the extension has no device name and is passed over.
    if (name.size() > 4 && platform::AnsiSameText(name.substr(name.size() - 4), ".qlk"))
      names.push_back(name.substr(0, name.size() - 4));
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return platform::AnsiCompareText(a, b) < 0; });
  return names;
}

// The result has three outcomes: Found false when there is no such regular file, Found without
// Valid when it cannot be read, parsed or lacks a usable address, and both true with the two
// addresses set.
TDeviceEeprom ReadDeviceEeprom(const std::string& file) {
  TDeviceEeprom result;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return result;
  result.Found = true;
  std::string text;
  pugi::xml_document doc;
  if (!platform::ReadFileBytes(file, text, kMaxEepromFileBytes, nullptr) || !doc.load_buffer(text.data(), text.size()))
    return result;
  const pugi::xml_node eeprom = doc.document_element().child("EEPROM");
  auto number = [](std::string text, int64_t& value) {
    text = platform::Trim(text);
    // A C-style prefix is turned into the '$' form the number reader takes: "0x2100" becomes
    // "$2100".
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) text = "$" + text.substr(2);
    return platform::TryStrToInt64(text, value);
  };
  int64_t min = 0, max = 0;
  if (number(eeprom.child("MIN_ADDR").text().get(), min) && number(eeprom.child("MAX_ADDR").text().get(), max)) {
    result.MinAddr = min;
    result.MaxAddr = max;
    result.Valid = true;
  }
  return result;
}

TEepromImage::TEepromImage(IEepromPrompts& prompts) : FPrompts(prompts) {}

void TEepromImage::Rebuild(int size) {
  // Inputs go first, since the cells point to them. The new cells all hold 0xFF and belong to no
  // input; a negative size counts as zero.
  ClearInputs();
  FBytes.assign(static_cast<size_t>(std::max(size, 0)), 0xFF);
  FCellInput.assign(FBytes.size(), nullptr);
  FileFlags = 0;
}

std::string TEepromImage::CellText(int address) const { return HexByte(Byte(address)); }

std::string TEepromImage::RowText(int row) const {
  // Rows count from 1 and hold 16 cells, so row 3 starts at address 32. The last row can be
  // shorter.
  const int first = (row - 1) * 16;
  if (row < 1 || first >= Size()) return {};
  return BytesToRowText(FBytes.data() + first, static_cast<size_t>(std::min(16, Size() - first)));
}

// Writes digit pairs from the end of the text to rising addresses: "1234" at 0x10 puts 34 into
// 0x10 and 12 into 0x11. The text must hold hexadecimal digits only and the address must not be
// negative. What runs past the last cell is dropped. Without an input the cells keep the owner
// they had.
void TEepromImage::WriteHexToGrid(int address, const std::string& text, TEepromInput* input) {
  if (text.empty()) return;
  // Any write parts the grid from the files it matched, so a loader must set its flag after its
  // last write.
  FileFlags = 0;
  int at = address;
  size_t end = text.size();
  while (end >= 2 && at < Size()) {
    FBytes[static_cast<size_t>(at)] = static_cast<uint8_t>(std::stoul(text.substr(end - 2, 2), nullptr, 16));
    if (input != nullptr) FCellInput[static_cast<size_t>(at)] = input;
    ++at;
    end -= 2;
  }
  // A single digit left over replaces only the lower half of its cell: "5" written over AB gives
  // A5.
  if (end == 1 && at < Size()) {
    uint8_t& cell = FBytes[static_cast<size_t>(at)];
    cell = static_cast<uint8_t>((cell & 0xF0) | std::stoul(text.substr(0, 1), nullptr, 16));
    if (input != nullptr) FCellInput[static_cast<size_t>(at)] = input;
  }
}

void TEepromImage::Fill(uint8_t value) {
  // Only the bytes change; the inputs stay, and their descriptions then show the fill value.
  std::fill(FBytes.begin(), FBytes.end(), value);
  FileFlags = 0;
}

TEepromInput* TEepromImage::AddInput(int address, int length, bool highlighted, uint8_t type) {
  // Each input is allocated on its own, so the pointers kept in FCellInput stay good while the
  // list of inputs grows.
  auto input = std::make_unique<TEepromInput>();
  input->Address = static_cast<uint16_t>(address);
  input->Length = static_cast<uint16_t>(length);
  input->Highlighted = highlighted;
  input->InputType = type;
  FInputs.push_back(std::move(input));
  return FInputs.back().get();
}

void TEepromImage::ClearInputs() {
  // The list and the cell pointers must be emptied together, or InputAt would return a deleted
  // input. The bytes themselves stay.
  FInputs.clear();
  std::fill(FCellInput.begin(), FCellInput.end(), nullptr);
}

TEepromInput* TEepromImage::InputAt(int address) const {
  if (address < 0 || address >= Size()) return nullptr;
  return FCellInput[static_cast<size_t>(address)];
}

std::vector<uint8_t> TEepromImage::InputBytes(const TEepromInput& input, int count) const {
  std::vector<uint8_t> bytes;
  // The bytes are read from the grid as it is now, not as they were entered, and stop at its last
  // cell.
  for (int i = 0; i < count && input.Address + i < Size(); ++i) bytes.push_back(Byte(input.Address + i));
  return bytes;
}

std::string TEepromImage::InputDescription(const TEepromInput& input) const {
  const std::vector<uint8_t> bytes = InputBytes(input, input.Length);
  auto littleEndian = [&](size_t count) {
    uint64_t value = 0;
    // The highest address is taken first, so cells 34 12 give 0x1234.
    for (size_t i = std::min(count, bytes.size()); i-- > 0;) value = (value << 8) | bytes[i];
    return value;
  };
  auto single = [&](bool microchip) {
    // Four cells are read whatever length the input states; cells missing at the end of the grid
    // count as zero.
    const std::vector<uint8_t> four = InputBytes(input, 4);
    uint32_t word = 0;
    for (size_t i = four.size(); i-- > 0;) word = (word << 8) | four[i];
    if (microchip) return MchpToFloat(word);
    float value = 0;
    std::memcpy(&value, &word, 4);
    return value;
  };
  switch (input.InputType) {
    case eitHex: {
      std::string text = "HEX: 0x";
      for (size_t i = bytes.size(); i-- > 0;) text += HexByte(bytes[i]);
      return text;
    }
    case eitString: return "STR: " + std::string(bytes.begin(), bytes.end());
    case eitDecSigned: {
      // Sign-extended from the top bit of the last byte (up to 8 bytes).
      const size_t n = std::min<size_t>(bytes.size(), 8);
      uint64_t value = littleEndian(n);
      // Fills the bits above the value with the sign: one byte FE becomes -2. Eight bytes need no
      // filling and are left out, as a shift by 64 is undefined.
      if (n > 0 && n < 8 && (bytes[n - 1] & 0x80) != 0) value |= ~uint64_t{0} << (8 * n);
      return "DEC_SGN: " + std::to_string(static_cast<int64_t>(value));
    }
    case eitDecUnsigned: return "DEC_USGN: " + std::to_string(littleEndian(std::min<size_t>(bytes.size(), 8)));
    case eitFloatIeee: return "FLT_IEEE: " + FloatText(single(false));
    case eitFloatMchp: return "FLT_MCHP: " + FloatText(single(true));
    case eitHexString: {
      std::string text = "HEX_STR: ";
      for (uint8_t b : bytes) text += HexByte(b);
      return text;
    }
    default: return {};
  }
}

std::string TEepromImage::InputToEedLine(const TEepromInput& input) const {
  // The line holds four digits of address, four of length, two of type with 0x80 added when
  // highlighted, then the bytes in address order. Type 1, highlighted, at 0x0010 with cells 34 12
  // gives "00100002813412". LoadEedFile reads by these fixed columns.
  std::string line = Hex4(input.Address) + Hex4(input.Length) +
                     HexByte(static_cast<uint8_t>(input.InputType + (input.Highlighted ? 0x80 : 0)));
  for (uint8_t b : InputBytes(input, input.Length)) line += HexByte(b);
  return line;
}

// Gives the byte address in a HEX file that belongs to cell 0. With MinAddr 0 a famWord16 device
// starts at 0x1E000 when its name ends in four digits, else at 0x4200. Loading and saving must
// both use it, or a saved file would not come back to the same cells.
int64_t TEepromImage::BaseOffset() const {
  switch (FamilyOf(Device)) {
    case famWord16: return MinAddr + (EndsInFourDigits(Device) ? 0x1E000 : 0x4200);
    case famWord30: return MinAddr * 2;
    default: return platform::AnsiUpperCase(Device).rfind("P18", 0) == 0 ? MinAddr + 0xF00000 : MinAddr;
  }
}

bool TEepromImage::ReadLines(const std::string& file, std::vector<std::string>& lines) {
  std::string text;
  if (!ReadFileText(file, text, FPrompts)) return false;
  lines = SplitFileLines(text);
  return true;
}

bool TEepromImage::WriteLines(const std::string& file, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  // A failed write leaves the old file whole; the message says why.
  if (!platform::WriteFileReplacing(file, text)) {
    // errno has to be read right after the failed write, before another call can change it.
    std::string reason = platform::WriteErrorReason(file, errno);
    if (!reason.empty() && reason.back() != '.') reason += '.';
    FPrompts.Error("Cannot write the file '" + file + "'. " + reason);
    return false;
  }
  return true;
}

void TEepromImage::AdoptHexFile(const std::string& file) {
  // The name is set before the callback, so the handler already finds the new file.
  ProjectEepromFile = file;
  if (OnSetIHEXFile) OnSetIHEXFile();
}

void TEepromImage::LoadEedFileDispatcher(const std::string& file) {
  std::vector<std::string> lines;
  if (!ReadLines(file, lines)) return;
  // The first line alone decides the format: a first field of "0x00" means the row format,
  // anything else the input format. An empty file or a blank first line is refused.
  const std::vector<std::string> fields = lines.empty() ? std::vector<std::string>() : SplitFields(lines[0]);
  if (fields.empty()) {
    FPrompts.Error("The file '" + FileNameOf(file) + "' holds no EEPROM definition.");
    return;
  }
  if (platform::AnsiSameText(fields[0], "0x00"))
    LoadLegacyEedFile(file);
  else
    LoadEedFile(file);
}

void TEepromImage::LoadEedFile(const std::string& file) {
  std::vector<std::string> lines;
  if (!ReadLines(file, lines)) return;
  // Old inputs are dropped before the first line is read, so they are gone even when the file
  // turns out to be damaged. Bytes that no line covers stay.
  ClearInputs();
  size_t number = 0;
  try {
    for (const std::string& line : lines) {
      ++number;
      const int64_t address = HexField(line.substr(0, 4));
      const int64_t length = HexField(line.size() > 4 ? line.substr(4, 4) : std::string());
      // An input may end exactly at the last cell: in a grid of 256, address FE with length 2
      // fits. One that goes further is skipped and reading goes on.
      if (address + length > Size()) {
        FPrompts.Warning("Input No." + std::to_string(number) + " in file '" + FileNameOf(file) +
                         "' goes out of grid boundaries. It will be ignored.");
        continue;
      }
      // The top bit is the highlight mark and the rest the type: 81 means type 1, highlighted.
      const int64_t typeByte = HexField(line.size() > 8 ? line.substr(8, 2) : std::string());
      TEepromInput* input = AddInput(static_cast<int>(address), static_cast<int>(length), typeByte >= 0x80,
                                     static_cast<uint8_t>(typeByte >= 0x80 ? typeByte - 0x80 : typeByte));
      // The file lists bytes in address order while WriteHexToGrid starts from the end, so the
      // pairs are reversed: "3412" becomes "1234" and 34 lands at the start address. A line
      // shorter than its length claims gives no data, and its input is added without cells being
      // written.
      const std::string data = StrExtract(line, 11, true, static_cast<int>(2 * length));
      if (!data.empty() && !IsHexText(data)) throw TConvertError{line.substr(10)};
      WriteHexToGrid(static_cast<int>(address), data, input);
    }
  } catch (const TConvertError& e) {
    FPrompts.Error(ConvertMessage(e, number, FileNameOf(file)));
    return;
  }
  FileFlags = 1;
}

void TEepromImage::LoadLegacyEedFile(const std::string& file) {
  std::vector<std::string> lines;
  if (!ReadLines(file, lines)) return;
  size_t number = 0;
  try {
    for (const std::string& line : lines) {
      ++number;
      if (static_cast<int>(number) > Rows()) break;
      const std::vector<std::string> fields = SplitFields(line);
      // Line n fills row n. Its first field is passed over by the loops below, which start at 1.
      const int first = (static_cast<int>(number) - 1) * 16;
      // The row is checked whole before it is written.
      for (size_t j = 1; j < fields.size() && j <= 16; ++j)
        if (!IsHexText(fields[j]) || fields[j].size() > 2) throw TConvertError{fields[j]};
      // A one-digit field gets a leading zero, because a lone digit would replace only half the
      // cell: 5 over FF would leave F5 instead of 05.
      for (size_t j = 1; j < fields.size() && j <= 16 && first + int(j) - 1 < Size(); ++j)
        WriteHexToGrid(first + static_cast<int>(j) - 1, fields[j].size() == 1 ? "0" + fields[j] : fields[j], nullptr);
    }
  } catch (const TConvertError& e) {
    FPrompts.Error(ConvertMessage(e, number, FileNameOf(file)));
    return;
  }
  FileFlags = 4;
}

void TEepromImage::LoadTxtFile(const std::string& file) {
  std::vector<std::string> lines;
  if (!ReadLines(file, lines)) return;
  const std::string name = FileNameOf(file);
  // Declared outside the try block so that the message in the handler can name the row.
  size_t i = 0;
  try {
    for (i = 1; i <= lines.size(); ++i) {
      if (static_cast<int>(i) > Rows()) {
        FPrompts.Warning("Inputs following and including row " + std::to_string(i) + " in file '" + name +
                         "' go out of grid boundaries. These inputs will be ignored.");
        break;
      }
      const std::vector<std::string> fields = SplitFields(lines[i - 1]);
      bool aborted = false;
      // The row's cells are collected first, so a field that is not hexadecimal stops the load
      // before any of its row is written.
      std::vector<std::pair<int, std::string>> cells;
      for (size_t j = 1; j <= fields.size(); ++j) {
        if (j > 16) {
          FPrompts.Warning("Row " + std::to_string(i) + " in file '" + name + "' has more than" + "16" +
                           " inputs. These inputs will be ignored.");
          break;
        }
        const std::string& field = fields[j - 1];
        if (field.size() == 2) {
          if (!IsHexText(field)) throw TConvertError{field};
          cells.emplace_back(static_cast<int>(j), field);
          continue;
        }
        // A true answer means ignore: the field is left out, but its column still counts. From
        // "12", "ABC", "34" columns 1 and 3 are written and column 2 keeps its byte.
        if (!FPrompts.AbortIgnore("Input at (row=" + std::to_string(i) + ";col=" + std::to_string(j) +
                                  ") in file '" + name + "' has more/less than two characters.\r\n" +
                                  "Ignore this input and continue file loading or abort further file loading?")) {
          aborted = true;
          break;
        }
      }
      // After an abort the cells read before the refused field are still written.
      for (const auto& [column, text] : cells) {
        const int address = (static_cast<int>(i) - 1) * 16 + column - 1;
        if (address < Size()) WriteHexToGrid(address, text, nullptr);
      }
      if (aborted) break;
    }
  } catch (const TConvertError& e) {
    FPrompts.Error(ConvertMessage(e, i, name));
    return;
  }
  FileFlags = 4;
}

void TEepromImage::LoadIntelHexFile(const std::string& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return;
  std::string text;
  if (!ReadFileText(file, text, FPrompts)) return;
  const std::string name = FileNameOf(file);
  const int64_t base = BaseOffset();
  const TFamily family = FamilyOf(Device);
  // Every line is checked first: a damaged file loads nothing. The records
  // after the end-of-file record count like the others, as the programmer
  // that writes the file into the device loads them.
  platform::TIntelHex hex;
  platform::THexError error;
  if (!platform::ReadIntelHex(text, platform::THexEnd::ReadOn, hex, error)) {
    if (Interactive) FPrompts.Error(platform::HexErrorText(file, error));
    return;
  }
  // A file without a data byte (empty, an end record alone, blank lines
  // only) is no EEPROM image: nothing is loaded and the project keeps its
  // file.
  const auto& records = hex.Records;
  if (std::none_of(records.begin(), records.end(),
                   [](const platform::THexRecord& r) { return r.Type == platform::kHexData && r.Count > 0; })) {
    if (Interactive) FPrompts.Error("The HEX file holds no data!\r\nFile: " + file);
    return;
  }
  // A file that is taken replaces the typed inputs; the grid keeps what the
  // file does not give.
  ClearInputs();
  bool warnedBeyond = false;
  for (size_t i = 0; i < records.size(); ++i) {
    const platform::THexRecord& record = records[i];
    if (record.Type != platform::kHexData) continue;
    // Data before any extended address record lies relative to the
    // device's EEPROM base.
    auto eepromAddress = [&](const platform::THexRecord& r, size_t k) {
      const int64_t address = r.Based ? static_cast<int64_t>(r.Address(k)) : base + r.Offset + static_cast<int64_t>(k);
      // The distance from cell 0 in file bytes. The word-stored families use two file bytes per
      // cell, so distance 32 is cell 16.
      const int64_t at = address - base;
      return family != famByte ? at / 2 : at;  // rounds toward zero
    };
    const int64_t eeprom = eepromAddress(record, 0);
    // A data record that lies before the EEPROM ends the loop, while one past the end is only
    // skipped, with a single warning for the whole file.
    if (eeprom < 0) {
      if (Interactive) FPrompts.Warning("Intel HEX file was not generated for this MCU.");
      break;
    }
    if (eeprom >= Size()) {
      if (!warnedBeyond && Interactive)
        FPrompts.Warning("There are inputs  in file '" + name + "' which exceed eeprom space size.\r\n" +
                         "These inputs will be ignored.");
      warnedBeyond = true;
      continue;
    }
    const uint8_t* bytes = hex.Data(record);
    if (family == famByte) {
      // Bytes that run past the last row are dropped.
      for (size_t k = 0; k < record.Count; ++k) {
        const int64_t at = eepromAddress(record, k);
        if (at >= 0 && at < Size()) WriteHexToGrid(static_cast<int>(at), HexByte(bytes[k]), nullptr);
      }
      continue;
    }
    // Word-stored devices: two 16-byte records make eight EEPROM bytes.
    const platform::THexRecord* next = i + 1 < records.size() ? &records[i + 1] : nullptr;
    // The pair must be two neighbouring data records of 16 bytes each, since the loop below reads
    // 16 bytes from both without asking for their counts.
    if (record.Count != 16 || next == nullptr || next->Type != platform::kHexData || next->Count != 16) {
      // Names the record at fault: this one when its count is wrong or nothing follows it,
      // otherwise the next one.
      const size_t line = record.Count != 16 || next == nullptr ? record.Line : next->Line;
      FPrompts.Error("Line " + std::to_string(line) + " in file '" + name +
                     "' is not a data record of 16 bytes, as this MCU's word-stored EEPROM needs.\r\n" +
                     "Loading stopped; what was read before the line stays.");
      return;
    }
    std::string digits;
    // Each record gives eight cells, so a pair fills a row of sixteen. Every byte is put in front
    // of the earlier ones because the grid writer starts from the end: file bytes 12 00 34 00 give
    // "3412", and 12 goes to the lower address.
    for (const platform::THexRecord* r : {&record, next}) {
      const uint8_t* data = hex.Data(*r);
      for (size_t k = 0; k < 16; ++k)
        if (family == famWord16 ? k % 2 == 0 : k % 4 < 2) digits.insert(0, HexByte(data[k]));
    }
    WriteHexToGrid(static_cast<int>(eeprom), digits, nullptr);
    // The partner record has been used up and must not start a pair of its own.
    ++i;
  }
  FileFlags = 2;
  if (!platform::AnsiSameText(file, ProjectEepromFile)) {
    // Without interaction the file is taken into the project unasked; otherwise the user decides.
    if (!Interactive || FPrompts.YesNo("Use this EEPROM definition in project?")) AdoptHexFile(file);
  }
}

bool TEepromImage::SaveToEedFile(const std::string& file) {
  if (FInputs.empty()) {
    // Nothing is written, so the image does not count as saved.
    FPrompts.Information("Nothing to save.\r\nThere are no valid eed inputs.");
    return false;
  }
  std::vector<std::string> lines;
  for (const auto& input : FInputs) lines.push_back(InputToEedLine(*input));
  if (!WriteLines(file, lines)) return false;
  // Saving adds its bit where loading replaces the flags: 1 for inputs, 2 for Intel HEX, 4 for
  // text. The grid can match several saved files at once.
  FileFlags |= 1;
  return true;
}

bool TEepromImage::SaveToTxtFile(const std::string& file) {
  std::vector<std::string> lines;
  for (int row = 1; row <= Rows(); ++row) {
    std::string line;
    for (int c = 0; c < 16 && (row - 1) * 16 + c < Size(); ++c) {
      // Tabs stand only between cells, so LoadTxtFile gets back one two-digit field per cell.
      if (c > 0) line += '\t';
      line += CellText((row - 1) * 16 + c);
    }
    lines.push_back(line);
  }
  if (!WriteLines(file, lines)) return false;
  FileFlags |= 4;
  return true;
}

bool TEepromImage::SaveToIntelHexFile(const std::string& file) {
  const int64_t base = BaseOffset();
  // Splits the base into the upper 16 bits for the address record and the offset below them:
  // 0x1E000 gives upper 1 and address 0xE000.
  int64_t upper = (base / 0x10000) & 0xFFFF, address = base % 0x10000;
  const TFamily family = FamilyOf(Device);
  // Records of a row's 16 bytes (a word-stored EEPROM's two of 8 cells),
  // one after the other from the device's base, after an extended linear
  // address record; another one follows every record that ends the
  // address field's 64 KB.
  platform::TIntelHexWriter hex;
  auto record = [&](const std::vector<uint8_t>& data) {
    hex.Record(platform::kHexData, static_cast<uint16_t>(address), data.data(), data.size());
    // The step is fixed at 16, so each record has to carry 16 bytes for the next address to be
    // right.
    address += 16;
    if (address >= 0x10000) {
      address -= 0x10000;
      ++upper;
      hex.LinearAddress(static_cast<uint16_t>(upper));
    }
  };
  hex.LinearAddress(static_cast<uint16_t>(upper));
  for (int row = 1; row <= Rows(); ++row) {
    std::vector<uint8_t> data;
    for (int c = 1; c <= 16 && (row - 1) * 16 + c - 1 < Size(); ++c) {
      data.push_back(Byte((row - 1) * 16 + c - 1));
      if (family == famWord16) data.push_back(0);
      if (family == famWord30 && c % 2 == 0) data.insert(data.end(), {0, 0});
      // Eight cells and their zero bytes make 16 file bytes in both word families, hence two
      // records per row. This is the pairing LoadIntelHexFile asks for.
      if (family != famByte && (c == 8 || c == 16)) {
        record(data);
        data.clear();
      }
    }
    if (family == famByte) record(data);
  }
  hex.EndOfFile();
  if (!WriteLines(file, hex.Lines())) return false;
  FileFlags |= 2;
  if (!platform::AnsiSameText(file, ProjectEepromFile) && FPrompts.YesNo("Use this EEPROM definition in project?"))
    AdoptHexFile(file);
  return true;
}

// Like the other Check methods it returns an empty text when the input is fit, else the message.
// Addresses count from 0: with 256 cells "FF" passes and "100" does not.
std::string TEepromImage::CheckAddress(const std::string& text) const {
  if (text.empty()) return kAddressError + "Empty string.";
  if (!IsHexText(text)) return kAddressError + "Not a valid hexadecimal number.";
  if (std::stoll(text, nullptr, 16) >= Size()) return kAddressError + "Address is out of range.";
  return {};
}

std::string TEepromImage::CheckDec(const std::string& text, bool isSigned, int bytes) {
  if (text.empty()) return kDataError + "Empty string.";
  size_t start = 0;
  // A plus sign is accepted for both kinds, a minus only for signed values. A sign alone is caught
  // by the next test.
  if (text[0] == '+' || (text[0] == '-' && isSigned)) start = 1;
  if (start == text.size()) return kDataError + "Not a valid decimal number.";
  for (size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return kDataError + "Not a valid decimal number.";
  // At most 11 characters reach here; anything longer is out of range.
  if (text.size() - start > 12) return kDataError + "Data is out of range.";
  const int64_t value = std::stoll(text);
  const int bits = 8 * bytes;
  // One byte allows -128 to 127 signed and 0 to 255 unsigned. The shifts work in 64 bits, so bytes
  // must be from 1 to 7.
  const int64_t low = isSigned ? -(int64_t{1} << (bits - 1)) : 0;
  const int64_t high = isSigned ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
  if (value < low || value > high) return kDataError + "Data is out of range.";
  return {};
}

std::string TEepromImage::CheckHex(const std::string& text, int bytes) {
  if (text.empty()) return kDataError + "Empty string.";
  if (!IsHexText(text)) return kDataError + "Not a valid hexadecimal number.";
  // Fewer digits than the width are fine, as PutHex pads them with zeros.
  if (static_cast<int>(text.size()) > 2 * bytes) return kDataError + "Data is out of range.";
  return {};
}

std::string TEepromImage::CheckFloat(const std::string& text) {
  if (text.empty()) return kDataError + "Empty string.";
  double value = 0;
  // The limit is the largest single, so the narrowing in PutFloat stays finite.
  if (!platform::TryStrToFloat(text, value) || !std::isfinite(value) || std::fabs(value) > 3.4028234663852886e38)
    return kDataError + "Not a valid float number.";
  return {};
}

std::string TEepromImage::CheckString(const std::string& text, bool hex) {
  if (text.empty()) return kDataError + "Empty string.";
  if (hex) {
    if (!IsHexText(text)) return kDataError + "Input string contains non-hexadecimal characters.";
    if (text.size() % 2 != 0) return kDataError + "Input string must be of even length.";
  }
  return {};
}

// The common end of the Put methods. The address must already have passed CheckAddress, and the
// digits must have the highest address in front. An input that does not fit is refused whole, with
// grid and address unchanged. On success the result is ": " and not empty, unlike that of the
// Check methods.
std::string TEepromImage::Put(std::string& address, const std::string& hex, int bytes, bool withInput,
                              uint8_t type, bool autoInc) {
  const int64_t at = std::stoll(address, nullptr, 16);
  if (at + bytes > Size()) return kDataError + "Input goes out of grid boundaries.";
  TEepromInput* input = withInput ? AddInput(static_cast<int>(at), bytes, true, type) : nullptr;
  WriteHexToGrid(static_cast<int>(at), hex, input);
  // After the last cell of a 65536-byte grid the address wraps to "0000".
  if (autoInc) address = Hex4(at + bytes);
  return ": ";
}

std::string TEepromImage::PutDec(std::string& address, const std::string& value, bool isSigned, int bytes,
                                 bool autoInc) {
  const uint64_t bits = static_cast<uint64_t>(std::stoll(value));
  std::string hex;
  // The two's complement bytes are written highest first: -2 in two bytes gives "FFFE", so FE
  // lands at the address and FF behind it.
  for (int i = bytes - 1; i >= 0; --i) hex += HexByte(static_cast<uint8_t>(bits >> (8 * i)));
  return Put(address, hex, bytes, true, isSigned ? eitDecSigned : eitDecUnsigned, autoInc);
}

std::string TEepromImage::PutHex(std::string& address, const std::string& value, int bytes, bool autoInc,
                                 bool withInput) {
  std::string hex = platform::AnsiUpperCase(value);
  // Brings the text to exactly two digits per byte: "5" for two bytes becomes "0005". Digits
  // beyond the width would be cut from the front.
  if (static_cast<int>(hex.size()) < 2 * bytes) hex.insert(0, static_cast<size_t>(2 * bytes) - hex.size(), '0');
  hex = hex.substr(hex.size() - static_cast<size_t>(2 * bytes));
  return Put(address, hex, bytes, withInput, eitHex, autoInc);
}

std::string TEepromImage::PutFloat(std::string& address, const std::string& value, bool microchip, bool autoInc) {
  double parsed = 0;
  platform::TryStrToFloat(value, parsed);
  // Rounded to a single before either layout is made, so both store the same value.
  const float single = static_cast<float>(parsed);
  uint32_t word = 0;
  if (microchip)
    word = FloatToMchp(single);
  else
    std::memcpy(&word, &single, 4);
  std::string hex;
  // The lowest byte of the word ends up at the lowest address: 1.0 fills the cells 00 00 80 3F as
  // a single and 00 00 00 7F in the other layout.
  for (int i = 3; i >= 0; --i) hex += HexByte(static_cast<uint8_t>(word >> (8 * i)));
  return Put(address, hex, 4, true, microchip ? eitFloatMchp : eitFloatIeee, autoInc);
}

std::string TEepromImage::PutString(std::string& address, const std::string& value, bool hex, bool autoInc) {
  if (hex) {
    // Digit pairs in text order from the start address: reversed for the
    // grid writer, which puts the last pair first.
    std::string text;
    for (size_t k = value.size(); k >= 2; k -= 2) text += platform::AnsiUpperCase(value.substr(k - 2, 2));
    return Put(address, text, static_cast<int>((value.size() + 1) / 2), true, eitHexString, autoInc);
  }
  // Names are expanded before the length is taken, so "A<CR>" occupies two cells.
  const std::string expanded = ExpandControlNames(value);
  std::string text;
  for (auto it = expanded.rbegin(); it != expanded.rend(); ++it) text += HexByte(static_cast<uint8_t>(*it));
  return Put(address, text, static_cast<int>(expanded.size()), true, eitString, autoInc);
}

// False means the user declined and the old value should come back; a cancelled edit counts as
// done. The digits come in reading order, first symbol first, as ParseRow gives them.
bool TEepromImage::ApplyRowText(int row, const std::string& hex, int lengthState, const std::string& fillText) {
  if (hex.empty()) return true;  // the row editor was cancelled
  std::string text = hex;
  if (lengthState == 1) {
    if (!FPrompts.YesNo("Input string has more than 16 symbols.\r\nDo you want to make entry anyway (extra symbols "
                        "will be eliminated)? \r\nSelecting NO will restore previous value."))
      return false;
  } else if (lengthState == 2) {
    if (!FPrompts.YesNo("Input string has less than 16 symbols.\r\nDo you want to make entry anyway (input will be "
                        "padded with current eeprom fill symbol)?\r\nSelecting NO will restore previous value."))
      return false;
    // A fill text of "5" gives "05"; one that is not hexadecimal falls back to FF.
    const std::string fill = IsHexText(fillText) ? HexByte(static_cast<uint8_t>(std::stoul(fillText, nullptr, 16)))
                                                 : std::string("FF");
    for (size_t k = text.size() / 2; k < 16; ++k) text += fill;
  }
  std::string address = Hex4((row - 1) * 16);
  std::string reversed;
  // Turned round pair by pair for the grid writer, so that the first symbol reaches the first cell
  // of the row.
  for (size_t k = text.size(); k >= 2; k -= 2) reversed += text.substr(k - 2, 2);
  // No input is recorded, so the cells keep the owners they had.
  Put(address, reversed, static_cast<int>((text.size() + 1) / 2), false, eitHexString, false);
  return true;
}

// Replaces each control name in angle brackets by its one byte, so "<CR>" becomes 0x0D. The
// bracket scan follows the same rules as ParseRow, but a bracket that starts no known name brings
// a warning. Then only the '<' is copied and reading goes on behind it, so "<XY>" stays four plain
// characters.
std::string TEepromImage::ExpandControlNames(const std::string& text) {
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      result += text[i++];
      continue;
    }
    std::string name;
    bool closed = false;
    size_t k = i + 1;
    for (; k < text.size() && k <= i + 4; ++k) {
      if (text[k] == '>') {
        closed = true;
        break;
      }
      if (k == i + 4) break;
      name += text[k];
    }
    // Positions in the messages count from 1.
    const std::string position = std::to_string(i + 1);
    if (!closed) {
      FPrompts.Warning("'<' at position " + position + " in string '" + text + "' does not have '>' match.\r\n" +
                       "It will be placed in grid as plain character.");
      result += '<';
      ++i;
      continue;
    }
    const int code = SymbolCode(name);
    if (code >= 0) {
      result += static_cast<char>(code);
      i = k + 1;
    } else {
      FPrompts.Warning("'<" + name + ">' at position " + position + " in string '" + text +
                       "' is not a non-printing ASCII character.\r\nIt will be placed in grid as plain string.");
      result += '<';
      ++i;
    }
  }
  return result;
}

}  // namespace qb::ide::tools
