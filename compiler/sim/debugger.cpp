#include "compiler/sim/debugger.h"

#include <optional>

#include "compiler/avr/decoder.h"

namespace qb {

TAbstractDebuger::TAbstractDebuger(const TSimDevice& device) : FDevice(device) {
  Memory.SetRange(0, kSimDataSize - 1);
  PreviousMemory.SetRange(0, kSimDataSize - 1);
}

TAbstractDebuger::~TAbstractDebuger() = default;

void TAbstractDebuger::WriteData(int32_t address, int32_t value) {
  PreviousMemory.Write(address, Memory.Read(address));
  Memory.Write(address, value);
}

void TAbstractDebuger::ReportError(int32_t number) {
  Running = 0;
  if (OnError) OnError(number, "Simulator Error: " + std::to_string(number));
}

void TAbstractDebuger::LoadFlashImage(const THexImage& image) {
  CodeTable.clear();
  FImageRecords.clear();
  const uint32_t size = image.Size();
  const uint32_t words = (size + 1) / 2;
  auto byteAt = [&](uint32_t a) -> uint8_t { return a < size ? image.Bytes[a] : 0xFF; };
  auto hasWord = [&](uint32_t w) { return image.Has(2 * w) || image.Has(2 * w + 1); };

  FImageRecords.reserve(words);
  for (uint32_t w = 0; w < words; ++w) {
    if (!hasWord(w)) continue;
    const uint16_t word0 = static_cast<uint16_t>(byteAt(2 * w) | byteAt(2 * w + 1) << 8);
    const uint16_t word1 = static_cast<uint16_t>(byteAt(2 * w + 2) | byteAt(2 * w + 3) << 8);
    const TDecodedInstr d = DecodeInstruction(word0, word1, FDevice.Xmega);
    TDebugCodeStruct rec;
    rec.Opcode[0] = static_cast<uint8_t>(word0);
    rec.Opcode[1] = static_cast<uint8_t>(word0 >> 8);
    if (d.Row < 0) {
      rec.RecordLength = 2;
      rec.InstructionType = 255;  // no handler
    } else {
      rec.InstructionType = static_cast<uint8_t>(d.Row);
      rec.RecordLength = static_cast<uint8_t>(2 * d.Words);
      if (d.Words == 2) {
        rec.Opcode[2] = static_cast<uint8_t>(word1);
        rec.Opcode[3] = static_cast<uint8_t>(word1 >> 8);
      }
    }
    FImageRecords.push_back(rec);
  }

  CodeTable.assign(static_cast<size_t>(words) * 2, nullptr);
  size_t next = 0;
  for (uint32_t w = 0; w < words; ++w)
    if (hasWord(w)) CodeTable[2 * static_cast<size_t>(w)] = &FImageRecords[next++];
}

std::string TAbstractDebuger::LoadHexFile(const std::string& path) {
  THexImage image;
  const uint32_t limit = FDevice.FlashBytes ? FDevice.FlashBytes : kHexMaxImageBytes;
  std::string err = LoadIntelHexFile(path, image, limit);
  if (!err.empty()) return err;
  LoadFlashImage(image);
  return {};
}

}  // namespace qb
