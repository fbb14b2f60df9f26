// The HEX file: the program's bytes in data records of at most 16 bytes
// (an extended linear address record before a record of another 64 KB
// block), or with the long-HEX option every 16 bytes from address 0 to the
// last one written, 0xFF where nothing is; and the end record.
#include <algorithm>
#include <cerrno>

#include "compiler/avr/linker/linker.h"
#include "compiler/model/mcu_info.h"
#include "platform/intel_hex.h"
#include "platform/paths.h"

namespace qb {

namespace {

// The bytes from address 0 up to the highest one written, 0xFF where none
// is; where pieces overlap the one written later holds.
std::vector<uint8_t> ImageOf(const std::vector<std::pair<int64_t, std::vector<uint8_t>>>& pieces) {
  int64_t end = 0;
  for (const auto& [address, bytes] : pieces)
    if (!bytes.empty()) end = std::max(end, address + static_cast<int64_t>(bytes.size()));
  std::vector<uint8_t> image(static_cast<size_t>(end), 0xFF);
  for (const auto& [address, bytes] : pieces) std::copy(bytes.begin(), bytes.end(), image.begin() + address);
  return image;
}

}  // namespace

void TAvrLinker::AppendHexData(int64_t address, const uint8_t* data, size_t count) {
  if (count > 0) FHexData.emplace_back(address, std::vector<uint8_t>(data, data + count));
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
  AppendHexData(start, bytes.data(), bytes.size());
}

void TAvrLinker::WriteConstantHex(TSymbol* constant) {
  const auto it = FConstImages.find(constant);
  if (it == FConstImages.end() || it->second.empty() || constant->Address < 0) return;
  AppendHexData(constant->Address, it->second.data(), it->second.size());
}

int32_t TAvrLinker::WriteHex() {
  FHexData.clear();
  FHexLines.clear();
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
  platform::TIntelHexWriter hex(16);
  if (FLongHex) {
    const std::vector<uint8_t> image = Image();
    hex.Data(0, image.data(), image.size());
  } else {
    for (const auto& [address, bytes] : FHexData) hex.Data(static_cast<uint64_t>(address), bytes.data(), bytes.size());
  }
  hex.EndOfFile();
  FHexLines = hex.Lines();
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
  std::vector<uint8_t> image = ImageOf(FHexData);
  // The long-HEX option writes whole records of 16 bytes.
  if (FLongHex) image.resize((image.size() + 15) / 16 * 16, 0xFF);
  return image;
}

}  // namespace qb
