// Checks program code the way a device would meet it: every word of every
// code range decodes to an instruction the device has, and every relative
// branch, RJMP and RCALL lands inside the flash. The ranges come from the
// linker itself (its placed routines and tables) or from a built program's
// disassembly map (every word address that holds an instruction).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compiler/isa/decoder.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/mcu_info.h"

namespace qb::test {

// Words [Start, Start + Words) of the image that hold instructions only.
struct TCodeRange {
  std::string Name;
  int64_t Start = 0;
  int64_t Words = 0;
};

inline std::vector<std::string> VerifyCode(const std::vector<uint8_t>& image, const std::vector<TCodeRange>& ranges,
                                           const TMcuInfoAvr& mcu) {
  std::vector<std::string> problems;
  const int64_t flashWords = (mcu.RomEnd() + 1) / 2;
  auto word = [&image](int64_t w) -> int64_t {
    const size_t at = static_cast<size_t>(2 * w);
    if (w < 0 || at + 1 >= image.size()) return -1;
    return image[at] | (image[at + 1] << 8);
  };
  for (const TCodeRange& r : ranges) {
    for (int64_t pc = r.Start; pc < r.Start + r.Words;) {
      const int64_t w0 = word(pc);
      if (w0 < 0) {
        problems.push_back(r.Name + ": no code at word " + std::to_string(pc));
        break;
      }
      const int64_t w1 = word(pc + 1);
      const TDecodedInstr d = DecodeInstruction(static_cast<uint16_t>(w0),
                                                w1 >= 0 ? std::optional<uint16_t>(static_cast<uint16_t>(w1))
                                                        : std::nullopt,
                                                mcu.IsXmega());
      if (d.Row < 0) {
        problems.push_back(r.Name + ": unknown word at " + std::to_string(pc));
      } else {
        if (!mcu.SupportedInstructions().test(static_cast<size_t>(d.Row)))
          problems.push_back(r.Name + ": " + instr_desc[d.Row].Mnemonic + " at word " + std::to_string(pc) +
                             " is not an instruction of the device");
        if (instr_desc[d.Row].IsRelativeTarget()) {
          const int64_t distance = instr_desc[d.Row].HasOperand2() ? d.Value2 : d.Value1;
          const int64_t target = pc + 1 + distance;
          if (target < 0 || target >= flashWords)
            problems.push_back(r.Name + ": relative target outside the flash at word " + std::to_string(pc));
        }
      }
      pc += d.Words;
    }
  }
  return problems;
}

}  // namespace qb::test
