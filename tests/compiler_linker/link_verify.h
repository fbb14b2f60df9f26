// Checks a linked program image the way a device would meet it: every word of
// every placed routine decodes to an instruction the device has, and every
// relative branch, RJMP and RCALL lands inside the flash.
#pragma once

#include <string>
#include <vector>

#include "compiler/avr/linker/linker.h"
#include "compiler/model/mcu_info.h"
#include "tests/support/code_verify.h"

namespace qb::linktest {

inline std::vector<std::string> VerifyImage(const TAvrLinker& linker, const TMcuInfoAvr& mcu) {
  std::vector<const TSymbol*> routines{linker.VectorTable(), linker.JumpTable(), linker.HandlerTable()};
  for (const TSymbolList& group : linker.CallGroups())
    for (const TSymbol* r : group) routines.push_back(r);
  std::vector<test::TCodeRange> ranges;
  for (const TSymbol* r : routines) {
    if (r == nullptr || r->Size <= 0) continue;
    ranges.push_back({r->AsmName, linker.EffectiveAddress(r), r->Size});
  }
  return test::VerifyCode(linker.Image(), ranges, mcu);
}

}  // namespace qb::linktest
