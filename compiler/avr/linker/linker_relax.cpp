// Jump and call relaxation.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "compiler/avr/linker/linker.h"
#include "compiler/avr/linker/peephole.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb {

namespace {

// Gives the branch that tests the reverse condition, or 0 for an instruction outside these three
// pairs. RelaxJumps takes 0 to mean that the instruction before a jump cannot be folded with it.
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

// Gives the skip that tests the same bit for the other state. CPSE has no counterpart, so it
// yields 0 and a jump behind it is not folded away.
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

// Wires the peephole pass to the linker through callbacks, so that the pass can create records and
// resolve callees and symbols, then lets it edit the routine's records in place. A call operand
// may be a symbol index or a plain number; a number is looked up as the address of a function, and
// other operand kinds give null.
void TAvrLinker::RunPeephole(TSymbol* routine, bool secondMode) {
  TPeepHoleOptAvr pass;
  pass.NewRecord = [this](const TCodeStruct* templ) { return NewRecord(templ); };
  pass.Callee = [this](const TCodeStruct& call) -> const TSymbol* {
    if (call.Kind1() == okSymbol) return SymbolRef(call.Value1);
    if (call.Kind1() == okNumber || call.Kind1() == okImmediate) return FindSymbolAt(skFunction, call.Value1);
    return nullptr;
  };
  pass.SymbolAt = [this](int32_t index) -> const TSymbol* { return SymbolRef(index); };
  pass.Device = FMcu->SupportedInstructions();
  pass.SetSecondMode(secondMode);
  TRoutineLink& l = LinkData(routine);
  // The routine's own unit is selected before the pass runs, because the callbacks resolve operand
  // indexes while it is running.
  if (l.Unit >= 0) SelectUnit(l.Unit);
  pass.Run(l.Code);
}

// Replaces JMP to a label of the same routine by RJMP, by a reversed branch or by nothing at all.
// Word offsets are measured once at the start; after each replacement `shift` corrects the
// remaining jumps and the labels, so later distances are computed on the code as it has become.
void TAvrLinker::RelaxJumps(TSymbol* routine) {
  TRoutineLink& l = LinkData(routine);
  auto& code = l.Code;
  struct TJump {
    size_t Record;
    int64_t Offset;
    int32_t Label;
  };
  std::vector<TJump> jumps;
  // The record index is kept beside the offset because a label directly in front of an instruction
  // has the same offset as that instruction, and only the index tells which comes first.
  std::map<int32_t, std::pair<int64_t, size_t>> labels;  // number -> offset, record
  int64_t offset = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    const TCodeStruct* r = code[i];
    if (r->Kind == rkLabel) {
      labels.emplace(r->Value1, std::make_pair(offset, i));
      continue;
    }
    if (!r->IsInstruction()) continue;
    // Only jumps to labels of the routine have a known distance; the others
    // stay long.
    if (r->Instruction == iJMP && r->Kind1() == okLabel) jumps.push_back({i, offset, r->Value1});
    // Without long jumps a CALL or JMP is counted at the length of the sequence that stands in for
    // it: FarCallWords for a call, which depends on whether the device has MOVW, and three words
    // for a jump.
    if (FNoLongJump && r->Instruction == iCALL)
      offset += FarCallWords(code, i, FMcu->SupportedInstructions().test(iMOVW));
    else
      offset += (FNoLongJump && r->Instruction == iJMP) ? 3 : InstructionWords(r->Instruction);
  }
  // Jumps move when they lie beyond the given offset, labels when their record comes after the
  // changed one. A label right before the jump shares its offset and must stay where it is.
  auto shift = [&](size_t afterRecord, int64_t from, int64_t words) {
    for (TJump& j : jumps)
      if (j.Offset > from) j.Offset -= words;
    for (auto& [number, at] : labels)
      if (at.second > afterRecord) at.first -= words;
  };
  // Only the directly preceding record counts. If a label stood between, other code could arrive
  // at the jump without passing the branch or skip, and folding the two would change that path.
  auto previousInstruction = [&](size_t i) -> TCodeStruct* {
    return i > 0 && code[i - 1]->IsInstruction() ? code[i - 1] : nullptr;
  };
  // Relaxes the jump if it reaches; true when it did.
  auto tryRelax = [&](size_t n) {
    TJump j = jumps[n];
    const auto label = labels.find(j.Label);
    if (label == labels.end()) return false;
    const int64_t d = label->second.first - j.Offset;
    // RJMP reaches -2048 to 2047 words from the word after itself, while d is taken from the
    // jump's own first word, which makes the range -2047 to 2048. Measuring before the jump
    // shrinks is enough, since shrinking code only brings a label closer.
    if (d < -2047 || d > 2048) return false;
    TCodeStruct* jump = code[j.Record];
    TCodeStruct* p = previousInstruction(j.Record);
    const bool labelFollows = j.Record + 1 < code.size() && code[j.Record + 1]->Kind == rkLabel;
    const int64_t saved = FNoLongJump ? 2 : 1;
    // Distance for the case where a branch replaces both instructions. It will stand one word
    // before the jump, and a forward target moves back by saved + 1 words. With a two-word JMP and
    // d = 10, the branch at word 0 finds its target at word 9 instead of 11, so k is 8. A backward
    // target stays put and k equals d.
    const int64_t branchK = d > 0 ? d - saved - 1 : d;
    // A branch that merely hops over the jump to the label right behind it becomes one branch with
    // the reversed condition, going to the jump's own label. Conditional branches reach only -64
    // to 63 words; beyond that the pair stays and the jump becomes an RJMP.
    if (p != nullptr && OppositeBranch(p->Instruction) != 0 && p->Kind1() == okLabel && labelFollows &&
        code[j.Record + 1]->Value1 == p->Value1 && branchK >= -64 && branchK <= 63) {
      p->Kind = rkDeleted;
      jump->Instruction = OppositeBranch(p->Instruction);
      shift(j.Record, j.Offset - 1, saved + 1);
    } else if (p != nullptr && OppositeSkip(p->Instruction) != 0 && d == (FNoLongJump ? 4 : 3)) {
      // The jump passes over exactly one word, so a one-word instruction stands between it and the
      // label: 2 + 1 = 3 words, or 3 + 1 = 4 without long jumps. Reversing the skip lets it pass
      // over that instruction directly, and the whole jump goes.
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
  // On success the entry is erased and the next one slides into position n, so n advances only on
  // failure.
  for (size_t n = 0; n < jumps.size();)
    if (!tryRelax(n)) ++n;
  // The first walk may have brought jumps it had already refused into reach, so they are tried
  // again from the end. After a success the entry that slid into position n gets another try as
  // well.
  for (size_t n = jumps.size(); n-- > 0;)
    while (n < jumps.size() && tryRelax(n)) {
    }
}

// Turns the calls of one routine into RCALL where the target is within reach, and returns the
// number of words saved. It handles plain CALL, the marked ICALL with its two Z loads, and the
// sequence ending in a marked RET. `offset` follows the current record in the code as already
// shortened.
int64_t TAvrLinker::ShortenCallsIn(TSymbol* routine) {
  TRoutineLink& l = LinkData(routine);
  if (l.Unit >= 0) SelectUnit(l.Unit);
  auto& code = l.Code;
  const int64_t base = EffectiveAddress(routine);
  // When FInitVars is not empty, the records of _main are counted from two or three words past its
  // address, and the call distances have to include those words.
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
      // The walk goes backwards, so the first LDI met is the one nearer the call; it must load R31
      // and the one before it R30.
      if (found++ == 0) second = k;
    }
    first = k;
    return found == 2 && code[first]->Value1 == 30 && code[second]->Value1 == 31;
  };
  const int64_t start = offset;
  // Word offsets of every record as the code stands now.
  auto offsetsNow = [&]() {
    std::vector<int64_t> at(code.size() + 1, start);
    for (size_t k = 0; k < code.size(); ++k)
      at[k + 1] = at[k] + (code[k]->IsInstruction() ? InstructionWords(code[k]->Instruction) : 0);
    return at;
  };
  // The instruction at record i shrinks by `words`: every "$"-relative jump
  // or call across it keeps its target.
  auto keepRelativeTargets = [&](size_t i, int64_t words) {
    // Offsets are taken with record i still at its old width. When it shrinks by one word at
    // offset 8, a jump at 5 with distance 10 gets 9, and a jump at 15 with distance -7 gets -6.
    const std::vector<int64_t> at = offsetsNow();
    for (size_t j = 0; j < code.size(); ++j) {
      TCodeStruct* r = code[j];
      if (j == i || !r->IsInstruction()) continue;
      for (int n = 0; n < 2; ++n) {
        if (r->OperandKind(n) != okRelative) continue;
        int32_t& v = n == 0 ? r->Value1 : r->Value2;
        const int64_t target = at[j] + v;
        if (at[j] < at[i] && at[i] < target) v -= static_cast<int32_t>(words);
        else if (target <= at[i] && at[i] < at[j]) v += static_cast<int32_t>(words);
      }
    }
  };
  // The records of a far call that keeps Z (the peephole pass's sequence
  // ending in a RET marked -2, Part of the call rewrite), from its first
  // record to the record of the LDI R30 with the target; false when the
  // records before the RET are not that sequence.
  auto keptZCall = [&](size_t i, size_t& first, size_t& load) {
    // The shape is listed from the RET backwards; in running order it starts with the MOVW that
    // copies Z away and the RCALL, and ends with the two pushes and the MOVW before the RET.
    static constexpr uint8_t kShape[] = {iMOVW, iPUSH, iPUSH, iLDI, iLDI, iRJMP, iRCALL, iMOVW};
    size_t k = i;
    for (uint8_t want : kShape) {
      int moves = want == iMOVW ? 2 : 1;  // a MOVW or, without it, two MOVs
      while (true) {
        if (k == 0) return false;
        --k;
        if (code[k]->Kind == rkDeleted) continue;
        if (code[k]->Kind != rkInstruction) return false;
        const uint8_t op = code[k]->Instruction;
        if (want == iMOVW && op == iMOV && --moves > 0) continue;
        if (op != want && !(want == iMOVW && op == iMOV)) return false;
        break;
      }
      if (want == iLDI && code[k]->Value1 == 30) load = k;
    }
    first = k;
    return code[load]->Value1 == 30;
  };
  for (size_t i = 0; i < code.size(); ++i) {
    TCodeStruct* r = code[i];
    if (!r->IsInstruction()) continue;
    if (FNoLongJump && r->Instruction == iRET && r->Value2 == -2) {
      size_t first = i, load = i;
      if (keptZCall(i, first, load)) {
        int64_t target = -1;
        const TCodeStruct* l = code[load];
        if (l->Kind2() == okSymbol) {
          const TSymbol* s = SymbolRef(l->Value2);
          if (s != nullptr) target = EffectiveAddress(s) + l->Offset2;
        } else {
          // A literal target is split over the two loads: the low byte is in the R30 load and the
          // high byte in the next instruction.
          size_t hi = load + 1;
          while (hi < i && code[hi]->Kind != rkInstruction) ++hi;
          target = (l->Value2 & 0xFF) | (code[hi]->Value2 & 0xFF) << 8;
        }
        int64_t words = 0;
        for (size_t d = first; d < i; ++d)
          if (code[d]->IsInstruction()) words += InstructionWords(code[d]->Instruction);
        // The RET record itself becomes the RCALL, at the place where the sequence began. With
        // base 256, the RET at offset 20 and 8 words before it, the RCALL lands at 268; a target
        // of 300 gives k = 31.
        const int64_t k = target - (base + offset - words) - 1;
        if (target >= 0 && k >= -2048 && k <= 2047) {
          for (size_t d = first; d < i; ++d)
            if (code[d]->IsInstruction()) keepRelativeTargets(d, InstructionWords(code[d]->Instruction));
          for (size_t d = first; d < i; ++d)
            if (code[d]->Kind == rkInstruction) code[d]->Kind = rkDeleted;
          offset -= words;
          saved += words;
          r->Instruction = iRCALL;
          r->SetKinds(okNumber, okNone);
          r->Value1 = static_cast<int32_t>(target);
          r->Value2 = 0;
          offset += 1;
          continue;
        }
      }
    }
    const bool markedCall = FNoLongJump && r->Instruction == iICALL && r->Value2 == -1;
    if (markedCall || r->Instruction == iCALL) {
      int64_t target = -1;
      const TCodeStruct* targetRecord = r;
      size_t firstLoad = i, secondLoad = i;
      if (markedCall) {
        if (!zLoads(i, firstLoad, secondLoad)) {
          offset += 1;
          continue;
        }
        targetRecord = code[firstLoad];
      }
      const uint8_t kind = markedCall ? targetRecord->Kind2() : targetRecord->Kind1();
      const int32_t value = markedCall ? targetRecord->Value2 : targetRecord->Value1;
      const uint16_t off = markedCall ? targetRecord->Offset2 : targetRecord->Offset1;
      switch (kind) {
        case okSymbol: {
          const TSymbol* s = SymbolRef(value);
          if (s != nullptr) target = EffectiveAddress(s) + off;
          break;
        }
        case okNumber:
        case okImmediate:
          // The R30 load holds the low byte and the R31 load the high byte: 0x34 and 0x12 give
          // 0x1234.
          target = markedCall ? (value & 0xFF) | (code[secondLoad]->Value2 & 0xFF) << 8 : value;
          break;
        case okLabel: {
          // A label of the routine, where it stands now.
          const std::vector<int64_t> at = offsetsNow();
          for (size_t k = 0; k < code.size(); ++k)
            if (code[k]->Kind == rkLabel && code[k]->Value1 == value) target = base + at[k];
          break;
        }
        case okRelative:
          target = base + offset + value;
          break;
        default:
          PostError(12, r->Line, SymbolUnit(routine), routine->Name);
          break;
      }
      // The two loads are already counted in `offset`, but they disappear, so the RCALL will stand
      // where the first of them was.
      const int64_t at = base + offset - (markedCall ? 2 : 0);
      const int64_t k = target - at - 1;
      if (target >= 0 && k >= -2048 && k <= 2047) {
        if (markedCall) {
          // The two Z loads go: "$"-relative jumps across them keep their targets.
          keepRelativeTargets(firstLoad, 1);
          keepRelativeTargets(secondLoad, 1);
          r->SetKinds(okNumber, okNone);
          r->Value1 = static_cast<int32_t>(target);
          r->Value2 = 0;
          for (size_t d = firstLoad; d < i; ++d)
            if (code[d]->Kind == rkInstruction) code[d]->Kind = rkDeleted;
          offset -= 2;
          // Two loads and an ICALL, three words, become a single RCALL.
          saved += 3 - 1;
        } else {
          keepRelativeTargets(i, 1);
          // A "$"-relative target after the call moves back with the code.
          if (kind == okRelative && value > 1) r->Value1 = value - 1;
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
  // Every rewrite is done: an instruction the device lacks (written in
  // inline assembly, or a long jump nothing could shorten) stops the link
  // rather than reach the image.
  const TInstrSet supported = FMcu->SupportedInstructions();
  // A routine may be listed in more than one call group; the set keeps its errors from being
  // reported twice.
  std::set<const TSymbol*> checked;
  for (const TSymbolList& group : FCallGroups)
    for (TSymbol* r : group) {
      if (IsMainBlock(r) || !checked.insert(r).second) continue;
      for (const TCodeStruct* c : LinkData(r).Code)
        if (c->IsInstruction() && !supported.test(c->Instruction)) {
          const TInstrDesc* d = InstrAt(c->Instruction);
          PostError(166, CodeLine(LinkData(r).Code, c), SymbolUnit(r), d != nullptr ? d->Mnemonic : "?",
                    FMcu->DeviceName());
        }
    }
}

}  // namespace qb
