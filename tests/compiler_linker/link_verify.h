// Checks a linked program image the way a device would meet it: every word of
// every placed routine decodes to an instruction the device has, and every
// relative branch, RJMP and RCALL lands inside the flash.
#pragma once

#include <string>
#include <vector>

#include "compiler/avr/decoder.h"
#include "compiler/avr/instr_table.h"
#include "compiler/avr/linker/linker.h"
#include "compiler/model/mcu_info.h"

namespace qb::linktest {

inline std::vector<std::string> VerifyImage(const TAvrLinker& linker, const TMcuInfoAvr& mcu) {
  std::vector<std::string> problems;
  const std::vector<uint8_t> image = linker.Image();
  const int64_t flashWords = (mcu.RomEnd() + 1) / 2;
  auto word = [&image](int64_t w) -> int64_t {
    const size_t at = static_cast<size_t>(2 * w);
    if (at + 1 >= image.size()) return -1;
    return image[at] | (image[at + 1] << 8);
  };
  std::vector<const TSymbol*> routines{linker.VectorTable(), linker.JumpTable(), linker.HandlerTable()};
  for (const TSymbolList& group : linker.CallGroups())
    for (const TSymbol* r : group) routines.push_back(r);
  for (const TSymbol* r : routines) {
    if (r == nullptr || r->Size <= 0) continue;
    const int64_t start = linker.EffectiveAddress(r);
    for (int64_t pc = start; pc < start + r->Size;) {
      const int64_t w0 = word(pc);
      if (w0 < 0) {
        problems.push_back(r->AsmName + ": no code at word " + std::to_string(pc));
        break;
      }
      const int64_t w1 = word(pc + 1);
      const TDecodedInstr d = DecodeInstruction(static_cast<uint16_t>(w0),
                                                w1 >= 0 ? std::optional<uint16_t>(static_cast<uint16_t>(w1))
                                                        : std::nullopt,
                                                mcu.IsXmega());
      if (d.Row < 0) {
        problems.push_back(r->AsmName + ": unknown word at " + std::to_string(pc));
      } else {
        if (!mcu.SupportedInstructions().test(static_cast<size_t>(d.Row)))
          problems.push_back(r->AsmName + ": " + instr_desc[d.Row].Mnemonic + " at word " + std::to_string(pc) +
                             " is not an instruction of the device");
        if (instr_desc[d.Row].IsRelativeTarget()) {
          const int64_t distance = instr_desc[d.Row].HasOperand2() ? d.Value2 : d.Value1;
          const int64_t target = pc + 1 + distance;
          if (target < 0 || target >= flashWords)
            problems.push_back(r->AsmName + ": relative target outside the flash at word " + std::to_string(pc));
        }
      }
      pc += d.Words;
    }
  }
  return problems;
}

}  // namespace qb::linktest
