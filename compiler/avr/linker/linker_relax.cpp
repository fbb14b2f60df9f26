// Jump and call relaxation, and the RAMPZ clean-up of devices whose flash a
// 16-bit pointer reaches.
#include <algorithm>
#include <map>

#include "compiler/avr/instr_table.h"
#include "compiler/avr/linker/linker.h"
#include "compiler/avr/linker/peephole.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb {

namespace {

bool IsInstruction(const TCodeStruct* r) { return r->Kind == rkInstruction || r->Kind == 1; }

uint8_t OppositeBranch(uint8_t instr) {
  switch (instr) {
    case iBREQ: return iBRNE;
    case iBRNE: return iBREQ;
    case iBRGE: return iBRLT;
    case iBRLT: return iBRGE;
    case iBRLO: return iBRSH;
    case iBRSH: return iBRLO;
    default: return 0;
  }
}

uint8_t OppositeSkip(uint8_t instr) {
  switch (instr) {
    case iSBIC: return iSBIS;
    case iSBIS: return iSBIC;
    case iSBRC: return iSBRS;
    case iSBRS: return iSBRC;
    default: return 0;
  }
}

}  // namespace

void TAvrLinker::RunPeephole(TSymbol* routine, bool secondMode) {
  TPeepHoleOptAvr pass;
  pass.NewRecord = [this](const TCodeStruct* templ) { return NewRecord(templ); };
  pass.Callee = [this](const TCodeStruct& call) -> const TSymbol* {
    if (call.Kind1() == okSymbol) return SymbolRef(call.Value1);
    if (call.Kind1() == okNumber || call.Kind1() == okImmediate) return FindSymbolAt(skFunction, call.Value1);
    return nullptr;
  };
  pass.Device = FMcu->SupportedInstructions();
  pass.SetSecondMode(secondMode);
  TRoutineLink& l = LinkData(routine);
  if (l.Unit >= 0) SelectUnit(l.Unit);
  pass.Run(l.Code);
}

void TAvrLinker::RelaxJumps(TSymbol* routine) {
  TRoutineLink& l = LinkData(routine);
  auto& code = l.Code;
  struct TJump {
    size_t Record;
    int64_t Offset;
    int32_t Label;
  };
  std::vector<TJump> jumps;
  std::map<int32_t, std::pair<int64_t, size_t>> labels;  // number -> offset, record
  int64_t offset = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    const TCodeStruct* r = code[i];
    if (r->Kind == rkLabel) {
      labels.emplace(r->Value1, std::make_pair(offset, i));
      continue;
    }
    if (!IsInstruction(r)) continue;
    // Only jumps to labels of the routine have a known distance; the others
    // stay long.
    if (r->Instruction == iJMP && r->Kind1() == okLabel) jumps.push_back({i, offset, r->Value1});
    offset += (FNoLongJump && (r->Instruction == iJMP || r->Instruction == iCALL)) ? 3
                                                                                     : InstructionWords(r->Instruction);
  }
  auto shift = [&](size_t afterRecord, int64_t from, int64_t words) {
    for (TJump& j : jumps)
      if (j.Offset > from) j.Offset -= words;
    for (auto& [number, at] : labels)
      if (at.second > afterRecord) at.first -= words;
  };
  auto previousInstruction = [&](size_t i) -> TCodeStruct* {
    return i > 0 && IsInstruction(code[i - 1]) ? code[i - 1] : nullptr;
  };
  // Relaxes the jump if it reaches; true when it did.
  auto tryRelax = [&](size_t n) {
    TJump j = jumps[n];
    const auto label = labels.find(j.Label);
    if (label == labels.end()) return false;
    const int64_t d = label->second.first - j.Offset;
    if (d < -2047 || d > 2048) return false;
    TCodeStruct* jump = code[j.Record];
    TCodeStruct* p = previousInstruction(j.Record);
    const bool labelFollows = j.Record + 1 < code.size() && code[j.Record + 1]->Kind == rkLabel;
    const int64_t saved = FNoLongJump ? 2 : 1;
    const int64_t branchK = d > 0 ? d - saved - 1 : d;
    if (p != nullptr && OppositeBranch(p->Instruction) != 0 && p->Kind1() == okLabel && labelFollows &&
        code[j.Record + 1]->Value1 == p->Value1 && branchK >= -64 && branchK <= 63) {
      p->Kind = rkDeleted;
      jump->Instruction = OppositeBranch(p->Instruction);
      shift(j.Record, j.Offset - 1, saved + 1);
    } else if (p != nullptr && OppositeSkip(p->Instruction) != 0 && d == (FNoLongJump ? 4 : 3)) {
      jump->Kind = rkDeleted;
      p->Instruction = OppositeSkip(p->Instruction);
      shift(j.Record, j.Offset, saved + 1);
    } else {
      jump->Instruction = iRJMP;
      shift(j.Record, j.Offset, saved);
    }
    jumps.erase(jumps.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
  };
  for (size_t n = 0; n < jumps.size();)
    if (!tryRelax(n)) ++n;
  for (size_t n = jumps.size(); n-- > 0;)
    while (n < jumps.size() && tryRelax(n)) {
    }
}

int64_t TAvrLinker::ShortenCallsIn(TSymbol* routine) {
  TRoutineLink& l = LinkData(routine);
  if (l.Unit >= 0) SelectUnit(l.Unit);
  auto& code = l.Code;
  const int64_t base = EffectiveAddress(routine);
  int64_t offset = (!FInitVars.empty() && platform::AnsiSameText(routine->AsmName, "_main")) ? (FNoLongJump ? 3 : 2) : 0;
  int64_t saved = 0;
  // The two Z loads in front of a marked ICALL, when they are the records
  // right before it.
  auto zLoads = [&](size_t i, size_t& first, size_t& second) {
    int found = 0;
    size_t k = i;
    while (k > 0 && found < 2) {
      --k;
      if (code[k]->Kind == rkDeleted) continue;
      if (code[k]->Kind != rkInstruction || code[k]->Instruction != iLDI) return false;
      if (found++ == 0) second = k;
    }
    first = k;
    return found == 2 && code[first]->Value1 == 30 && code[second]->Value1 == 31;
  };
  for (size_t i = 0; i < code.size(); ++i) {
    TCodeStruct* r = code[i];
    if (!IsInstruction(r)) continue;
    const bool farCall = FNoLongJump ? (r->Instruction == iICALL && r->Value2 == -1) : r->Instruction == iCALL;
    if (farCall) {
      int64_t target = -1;
      const TCodeStruct* targetRecord = r;
      size_t firstLoad = i, secondLoad = i;
      if (FNoLongJump) {
        if (!zLoads(i, firstLoad, secondLoad)) {
          offset += 1;
          continue;
        }
        targetRecord = code[firstLoad];
      }
      const uint8_t kind = FNoLongJump ? targetRecord->Kind2() : targetRecord->Kind1();
      const int32_t value = FNoLongJump ? targetRecord->Value2 : targetRecord->Value1;
      const uint16_t off = FNoLongJump ? targetRecord->Offset2 : targetRecord->Offset1;
      switch (kind) {
        case okSymbol: {
          const TSymbol* s = SymbolRef(value);
          if (s != nullptr) target = EffectiveAddress(s) + off;
          break;
        }
        case okNumber:
        case okImmediate:
          target = FNoLongJump ? (value & 0xFF) | (code[secondLoad]->Value2 & 0xFF) << 8 : value;
          break;
        default:
          PostError(12, r->Line, SymbolUnit(routine), routine->Name);
          break;
      }
      const int64_t at = base + offset - (FNoLongJump ? 2 : 0);
      const int64_t k = target - at - 1;
      if (target >= 0 && k >= -2048 && k <= 2047) {
        if (FNoLongJump) {
          r->SetKinds(okNumber, okNone);
          r->Value1 = static_cast<int32_t>(target);
          r->Value2 = 0;
          for (size_t d = firstLoad; d < i; ++d)
            if (code[d]->Kind == rkInstruction) code[d]->Kind = rkDeleted;
          offset -= 2;
          saved += 3 - 1;
        } else {
          saved += 1;
        }
        r->Instruction = iRCALL;
        offset += 1;
        continue;
      }
    }
    offset += InstructionWords(r->Instruction);
  }
  routine->Size = static_cast<int32_t>(routine->Size - saved);
  return saved;
}

void TAvrLinker::ShortenCalls() {
  // Calls become relative where the callee is near. Routines keep their
  // addresses, so every distance computed here stays exact.
  for (const TSymbolList& group : FCallGroups)
    for (TSymbol* r : group)
      if (!IsMainBlock(r)) ShortenCallsIn(r);
}

void TAvrLinker::TrackRampz(TSymbol* routine) {
  const bool smallDevice = FMcu->RomEnd() + 1 <= 0x10000 ||
                           FindSymbol(FMcu->IsXmega() ? "CPU_RAMPZ" : "RAMPZ") == nullptr;
  if (!smallDevice) return;  // RAMPZ loads of large devices stay as generated
  TRoutineLink& l = LinkData(routine);
  const int32_t unitRampz = l.Unit >= 0 && FUnits[static_cast<size_t>(l.Unit)].Xmega ? 59 : 91;
  auto& code = l.Code;
  for (size_t i = 0; i < code.size(); ++i) {
    TCodeStruct* r = code[i];
    if (r->Kind != rkInstruction) continue;
    switch (r->Instruction) {
      case iELPM: r->Instruction = iLPM; break;
      case iELPM_Z: r->Instruction = iLPM_Z; break;
      case iELPM_ZPlus: r->Instruction = iLPM_ZPlus; break;
      case iOUT: {
        const bool literal = (r->Kind1() == okNumber || r->Kind1() == okImmediate) &&
                             (r->Kind2() == okNumber || r->Kind2() == okImmediate);
        if (!literal || r->Value1 != unitRampz) break;
        r->Kind = rkDeleted;
        for (size_t k = i; k-- > 0;) {
          TCodeStruct* p = code[k];
          if (p->Kind != rkInstruction) continue;
          if (p->Instruction == iLDI && p->Value1 == r->Value2 &&
              (p->Kind2() == okNumber || p->Kind2() == okImmediate))
            p->Kind = rkDeleted;
          break;
        }
        break;
      }
      default: break;
    }
  }
  routine->Size = RoutineWords(routine, false);
}

}  // namespace qb
