// The Intel HEX writer: data records of at most 16 bytes, extended linear
// address records at every 64 KB block, and the end record.
#include <cerrno>
#include <map>

#include "compiler/avr/linker/linker.h"
#include "compiler/model/mcu_info.h"
#include "platform/numparse.h"
#include "platform/paths.h"

namespace qb {

namespace {

std::string HexByte(uint32_t v) { return platform::IntToHex(int64_t{v & 0xFF}, 2); }

std::string Record(uint32_t address, uint8_t type, const uint8_t* data, size_t count) {
  uint32_t sum = static_cast<uint32_t>(count) + ((address >> 8) & 0xFF) + (address & 0xFF) + type;
  std::string line = ":" + HexByte(static_cast<uint32_t>(count)) + HexByte(address >> 8) + HexByte(address) + HexByte(type);
  for (size_t i = 0; i < count; ++i) {
    line += HexByte(data[i]);
    sum += data[i];
  }
  return line + HexByte((0x100 - (sum & 0xFF)) & 0xFF);
}

int HexValue(const std::string& line, size_t pos, size_t digits) {
  if (pos + digits > line.size()) return -1;
  int v = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char c = line[pos + i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return -1;
    v = v * 16 + d;
  }
  return v;
}

// The bytes of the data records, by address.
std::map<int64_t, uint8_t> ParseLines(const std::vector<std::string>& lines) {
  std::map<int64_t, uint8_t> bytes;
  int64_t upper = 0;
  for (const std::string& line : lines) {
    if (line.size() < 11 || line[0] != ':') continue;
    const int count = HexValue(line, 1, 2);
    const int address = HexValue(line, 3, 4);
    const int type = HexValue(line, 7, 2);
    if (count < 0 || address < 0 || type < 0) continue;
    if (type == 4) {
      const int u = HexValue(line, 9, 4);
      if (u >= 0) upper = u;
    } else if (type == 0) {
      for (int i = 0; i < count; ++i) {
        const int b = HexValue(line, 9 + 2 * static_cast<size_t>(i), 2);
        if (b < 0) break;
        bytes[(upper << 16) | (address + i)] = static_cast<uint8_t>(b);
      }
    }
  }
  return bytes;
}

}  // namespace

void TAvrLinker::WriteUpperAddress(int64_t upper) {
  const uint8_t data[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
  FHexLines.push_back(Record(0, 4, data, 2));
  FLastUpper = upper;
}

void TAvrLinker::AppendHexRecord(int64_t address, const uint8_t* data, size_t count) {
  size_t pos = 0;
  while (pos < count) {
    const int64_t at = address + static_cast<int64_t>(pos);
    if ((at >> 16) != FLastUpper) WriteUpperAddress(at >> 16);
    size_t n = std::min<size_t>(16, count - pos);
    n = std::min<size_t>(n, static_cast<size_t>(0x10000 - (at & 0xFFFF)));
    FHexLines.push_back(Record(static_cast<uint32_t>(at & 0xFFFF), 0, data + pos, n));
    pos += n;
  }
}

void TAvrLinker::WriteRoutineHex(TSymbol* routine) {
  if (IsMainBlock(routine)) return;
  const TRoutineLink& l = LinkData(routine);
  if (l.Unit >= 0) SelectUnit(l.Unit);
  const int64_t start = 2 * EffectiveAddress(routine);
  std::vector<uint8_t> bytes;
  for (const TCodeStruct* c : l.Code) {
    uint8_t out[4];
    const TEncodeResult r = EncodeRecord(*c, out, start, start + static_cast<int64_t>(bytes.size()), *this);
    if (r.Error == TEncodeError::RelativeOutOfRange) {
      // A branch written in inline assembly whose target lies beyond its
      // field: the line, the instruction, the distance and the reach.
      const TInstrDesc& desc = instr_desc[c->Instruction];
      const int n = desc.HasOperand2() ? 1 : 0;
      const int64_t current = start + static_cast<int64_t>(bytes.size());
      const int64_t distance = OperandValue(*c, n, start / 2, current / 2, *this).Value;
      const int64_t reach = int64_t{1} << (desc.OperandBits(n) - 1);
      PostError(23, CodeLine(l.Code, c), SymbolUnit(routine),
                "(" + std::string(desc.Mnemonic) + " in " + routine->Name + ": its target lies " +
                    std::to_string(distance) + " words away, it reaches " + std::to_string(-reach) +
                    " to +" + std::to_string(reach - 1) + ")");
      continue;
    }
    if (r.Error != TEncodeError::None) {
      PostError(12, CodeLine(l.Code, c), SymbolUnit(routine), "unknown instruction in " + routine->Name);
      continue;
    }
    bytes.insert(bytes.end(), out, out + r.Size);
  }
  AppendHexRecord(start, bytes.data(), bytes.size());
}

void TAvrLinker::WriteConstantHex(TSymbol* constant) {
  const auto it = FConstImages.find(constant);
  if (it == FConstImages.end() || it->second.empty() || constant->Address < 0) return;
  AppendHexRecord(constant->Address, it->second.data(), it->second.size());
}

void TAvrLinker::RebuildLongHex() {
  const std::map<int64_t, uint8_t> bytes = ParseLines(FHexLines);
  FHexLines.clear();
  if (bytes.empty()) return;
  const int64_t end = bytes.rbegin()->first + 1;
  int64_t upper = 0;
  for (int64_t address = 0; address < end; address += 16) {
    if ((address >> 16) != upper) {
      upper = address >> 16;
      const uint8_t data[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
      FHexLines.push_back(Record(0, 4, data, 2));
    }
    uint8_t data[16];
    for (int64_t i = 0; i < 16; ++i) {
      const auto b = bytes.find(address + i);
      data[i] = b == bytes.end() ? 0xFF : b->second;
    }
    FHexLines.push_back(Record(static_cast<uint32_t>(address & 0xFFFF), 0, data, 16));
  }
}

int32_t TAvrLinker::WriteHex() {
  FHexLines.clear();
  FLastUpper = 0;
  BuildVectorTable();
  if (FErrorCount != 0) return 0;
  WriteRoutineHex(FVectorTable);
  if (FJumpTable->Size > 0) WriteRoutineHex(FJumpTable);
  if (FHandlerTable->Size > 0) WriteRoutineHex(FHandlerTable);
  int32_t words = 0;
  for (const TSymbolList& group : FCallGroups)
    for (TSymbol* r : group) {
      WriteRoutineHex(r);
      words += r->Size;
    }
  for (TSymbol* c : FRomConsts) WriteConstantHex(c);
  if (FLongHex) RebuildLongHex();
  FHexLines.push_back(":00000001FF");
  if (FErrorCount != 0) return words;
  SaveOutput(FSettings.HexFile, FHexLines);
  return words;
}

void TAvrLinker::SaveOutput(const std::string& fileName, const std::vector<std::string>& lines) {
  size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  if (!platform::WriteFileReplacing(fileName, text)) PostNotSaved(fileName);
}

void TAvrLinker::PostNotSaved(const std::string& fileName) {
  // Called right after the failed write, whose errno says why.
  PostError(4, 0, "", NotSavedText(fileName, errno));
}

std::vector<uint8_t> TAvrLinker::Image() const {
  const std::map<int64_t, uint8_t> bytes = ParseLines(FHexLines);
  std::vector<uint8_t> image;
  if (bytes.empty()) return image;
  image.assign(static_cast<size_t>(bytes.rbegin()->first + 1), 0xFF);
  for (const auto& [address, b] : bytes) image[static_cast<size_t>(address)] = b;
  return image;
}

}  // namespace qb
