// The RAMPZ clean-up of devices whose flash a 16-bit pointer reaches: the
// value RAMPZ holds is tracked through each routine, loads that change
// nothing go and the loads a routine needs are placed where it needs them.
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

// RAMPZ values of the tracking: 0-255 known, and these.
constexpr int32_t kRampzUnknown = -1;   // unknown or varying
constexpr int32_t kRampzAtEntry = -2;   // as the routine found it
constexpr int32_t kRampzUnseen = -3;    // no path reaches the point yet
constexpr int32_t kRampzTracked = 100;  // a routine's value: returns RAMPZ as it found it

int32_t MeetRampz(int32_t a, int32_t b) {
  if (a == kRampzUnseen) return b;
  if (b == kRampzUnseen) return a;
  return a == b ? a : kRampzUnknown;
}

bool IsJumpLike(uint8_t instr) {
  const TInstrDesc* d = InstrAt(instr);
  return (d != nullptr && (d->Flags & ifJump) != 0) || instr == iIJMP || instr == iEIJMP;
}

bool LeavesBlockForGood(uint8_t instr) {
  return instr == iJMP || instr == iRJMP || instr == iIJMP || instr == iEIJMP || instr == iRET || instr == iRETI;
}

bool IsCallInstr(uint8_t instr) {
  const TInstrDesc* d = InstrAt(instr);
  return d != nullptr && (d->Flags & (ifCall | ifIndirectCall)) != 0;
}

// Loads and stores through Z: on XMEGA devices RAMPZ is the third byte of
// their data address.
bool IsDataAccessThroughZ(uint8_t instr) {
  switch (instr) {
    case iLD_Z: case iLD_ZPlus: case iLD_MinusZ: case iLDD_Z:
    case iST_Z: case iST_ZPlus: case iST_MinusZ: case iSTD_Z:
      return true;
    default:
      return false;
  }
}

bool IsLiteralKind(uint8_t kind) { return kind == okNumber || kind == okImmediate; }

enum class TR27Use { None, Reads, Writes, Unknown };

// What an instruction does with R27 (the register the RAMPZ loads go
// through): reads it, writes it without reading it, or leaves the straight
// line (jumps, calls, skips, returns).
TR27Use R27Use(const TCodeStruct* r) {
  const uint8_t instr = r->Instruction;
  const TInstrDesc* d = InstrAt(instr);
  if (d == nullptr || IsJumpLike(instr) || IsCallInstr(instr) || IsSkip(instr) || instr == iRET || instr == iRETI)
    return TR27Use::Unknown;
  switch (instr) {
    case iLD_X: case iLD_XPlus: case iLD_MinusX: case iST_X: case iST_XPlus: case iST_MinusX:
      return TR27Use::Reads;
    case iADIW: case iSBIW:
      if (r->Value1 == 26 || r->Value1 == 27) return TR27Use::Reads;
      return TR27Use::None;
    case iMOVW:
      if (r->Value2 == 26) return TR27Use::Reads;
      return r->Value1 == 26 ? TR27Use::Writes : TR27Use::None;
    default:
      break;
  }
  const bool second = d->Class2 == ocRegister && IsLiteralKind(r->Kind2()) && r->Value2 == 27;
  const bool first = d->Class1 == ocRegister && IsLiteralKind(r->Kind1()) && r->Value1 == 27;
  if (second) return TR27Use::Reads;
  if (!first) return TR27Use::None;
  switch (instr) {
    case iLDI: case iLDS: case iIN: case iPOP: case iMOV: case iSER: case iCLR:
    case iLD_Y: case iLD_YPlus: case iLD_MinusY: case iLDD_Y:
    case iLD_Z: case iLD_ZPlus: case iLD_MinusZ: case iLDD_Z:
    case iLPM_Z: case iLPM_ZPlus: case iELPM_Z: case iELPM_ZPlus:
      return TR27Use::Writes;
    default:
      return TR27Use::Reads;
  }
}

// True when R27 is written before it is read on every path from record
// `from`, following jumps and branches to labels of the routine; whatever
// the scan cannot follow (returns, calls, computed jumps) counts as a read.
bool R27DeadFrom(const std::vector<TCodeStruct*>& code, size_t from, int& budget, std::set<size_t>& seen) {
  for (size_t k = from; k < code.size(); ++k) {
    const TCodeStruct* r = code[k];
    if (!r->IsInstruction()) continue;
    if (--budget < 0 || !seen.insert(k).second) return budget >= 0;  // a path met before adds nothing
    const TR27Use use = R27Use(r);
    if (use == TR27Use::Writes) return true;
    if (use == TR27Use::Reads) return false;
    if (use == TR27Use::None) continue;
    const bool jump = IsJumpLike(r->Instruction) && r->Instruction != iIJMP && r->Instruction != iEIJMP;
    if (!jump || r->Kind1() != okLabel) return false;
    size_t target = code.size();
    for (size_t t = 0; t < code.size(); ++t)
      if (code[t]->Kind == rkLabel && code[t]->Value1 == r->Value1) target = t;
    if (target == code.size() || !R27DeadFrom(code, target, budget, seen)) return false;
    if (r->Instruction == iJMP || r->Instruction == iRJMP) return true;
  }
  return false;
}

bool R27DeadFrom(const std::vector<TCodeStruct*>& code, size_t from) {
  int budget = 256;
  std::set<size_t> seen;
  return R27DeadFrom(code, from, budget, seen);
}

// A RAMPZ load queued in front of a record.
struct TRampzLoad {
  size_t Before;
  int32_t Value;
  bool SaveR27;
};

}  // namespace

// One basic block of the routine being tracked.
struct TasmBasicBlock {
  size_t First = 0, Last = 0;      // record indexes
  int32_t LabelNumber = -1;        // the label it starts with, -1 none
  bool FallsIn = false;            // the block before it can fall into it
  bool ForcedUnknown = false;      // reached from places the tracking does not see
  std::vector<size_t> JumpsFrom;   // blocks whose last jump or branch targets its label
  int32_t EntryValue = kRampzUnseen, ExitValue = kRampzUnseen;
  bool Returns = false;            // ends with RET or RETI
  bool Leaves = false;             // ends with a jump out of the routine
};

void TAvrLinker::TrackRampz(TSymbol* routine) {
  TRoutineLink& l = LinkData(routine);
  l.Rampz = kRampzTracked;
  if (l.Unit >= 0) SelectUnit(l.Unit);
  const bool unitXmega = l.Unit >= 0 && FUnits[static_cast<size_t>(l.Unit)].Xmega;
  const int32_t unitRampz = unitXmega ? 59 : 91;
  const bool xmega = FMcu->IsXmega();
  const int32_t deviceRampz = xmega ? 59 : 91;
  const char* rampzName = xmega ? "CPU_RAMPZ" : "RAMPZ";
  auto& code = l.Code;
  const bool smallDevice = FMcu->RomEnd() + 1 <= 0x10000 || FindSymbol(rampzName) == nullptr;
  if (smallDevice) {
    for (size_t i = 0; i < code.size(); ++i) {
      TCodeStruct* r = code[i];
      if (r->Kind != rkInstruction) continue;
      switch (r->Instruction) {
        case iELPM: r->Instruction = iLPM; break;
        case iELPM_Z: r->Instruction = iLPM_Z; break;
        case iELPM_ZPlus: r->Instruction = iLPM_ZPlus; break;
        case iOUT: {
          if (!IsLiteralKind(r->Kind1()) || !IsLiteralKind(r->Kind2()) || r->Value1 != unitRampz) break;
          r->Kind = rkDeleted;
          for (size_t k = i; k-- > 0;) {
            TCodeStruct* p = code[k];
            if (p->Kind != rkInstruction) continue;
            if (p->Instruction == iLDI && p->Value1 == r->Value2 && IsLiteralKind(p->Kind2())) p->Kind = rkDeleted;
            break;
          }
          break;
        }
        default: break;
      }
    }
    routine->Size = RoutineWords(routine, false);
    l.Rampz = kRampzUnknown;
    return;
  }

  // Reading flash through ELPM Rd,Z+ carries into RAMPZ only past the end of
  // a 64 KB page; no constant reaches that far when none ends at or crosses
  // a page end.
  bool pagesKept = true;
  for (const TSymbol* c : FRomConsts)
    if (c->Address >= 0 && c->Size > 0 && (int64_t{c->Address} >> 16) != ((int64_t{c->Address} + c->Size) >> 16))
      pagesKept = false;
  const bool zNeedsZero = xmega && FFarConstants;
  // An interrupt routine that changes RAMPZ can do so between any two
  // instructions: then no load is redundant.
  bool interruptsChangeRampz = false;
  for (size_t g = 1; g < FCallGroups.size() && !interruptsChangeRampz; ++g)
    for (TSymbol* r : FCallGroups[g]) {
      TRoutineLink& isr = LinkData(r);
      if (isr.Unit >= 0) SelectUnit(isr.Unit);
      for (const TCodeStruct* c : isr.Code) {
        if (!c->IsInstruction()) continue;
        const TSymbol* named = c->Kind1() == okSymbol ? SymbolRef(c->Value1) : nullptr;
        if (((c->Instruction == iOUT || c->Instruction == iSTS) && IsLiteralKind(c->Kind1()) &&
             (c->Value1 == 59 || c->Value1 == 91)) ||
            ((c->Instruction == iOUT || c->Instruction == iSTS) && named != nullptr &&
             (platform::AnsiSameText(named->AsmName, "RAMPZ") || platform::AnsiSameText(named->AsmName, "CPU_RAMPZ"))) ||
            (c->Instruction == iELPM_ZPlus && !pagesKept) || (zNeedsZero && IsDataAccessThroughZ(c->Instruction)))
          interruptsChangeRampz = true;
      }
    }
  if (l.Unit >= 0) SelectUnit(l.Unit);

  auto isInstr = [&](size_t i) { return code[i]->IsInstruction(); };
  // The instruction before record i on the straight line (labels stop it).
  auto previousInstruction = [&](size_t i) -> std::optional<size_t> {
    for (size_t k = i; k-- > 1;) {
      if (isInstr(k)) return k;
      if (code[k]->Kind == rkLabel) return std::nullopt;
    }
    return std::nullopt;
  };
  auto afterSkip = [&](size_t i) {
    const auto p = previousInstruction(i);
    return p && IsSkip(code[*p]->Instruction);
  };

  // Word offsets of the records (for "$"-relative targets).
  std::vector<int64_t> offsets(code.size() + 1, 0);
  for (size_t i = 0; i < code.size(); ++i)
    offsets[i + 1] = offsets[i] + (isInstr(i) ? InstructionWords(code[i]->Instruction) : 0);
  auto recordAtOffset = [&](int64_t word) -> std::optional<size_t> {
    for (size_t i = 1; i < code.size(); ++i)
      if (isInstr(i) && offsets[i] == word) return i;
    return std::nullopt;
  };

  // Basic blocks: a block starts at the first instruction or label, at
  // every label, after every jump, branch or return, and at every target of a
  // "$"-relative jump.
  bool blind = false;  // jumps into the routine the tracking cannot follow
  std::set<size_t> relativeTargets;
  std::set<int32_t> labelsTaken;  // labels whose address is loaded: reached indirectly
  std::vector<std::pair<size_t, size_t>> relativeJumps;  // record, target record
  for (size_t i = 1; i < code.size(); ++i) {
    if (!isInstr(i)) continue;
    const TCodeStruct* r = code[i];
    const TInstrDesc* d = InstrAt(r->Instruction);
    const bool transfer = IsJumpLike(r->Instruction) || IsSkip(r->Instruction) ||
                          (d != nullptr && (d->Flags & ifCall) != 0);
    for (int n = 0; n < 2; ++n) {
      const uint8_t kind = r->OperandKind(n);
      if (kind == okRelative && transfer) {
        const auto t = recordAtOffset(offsets[i] + r->Value(n));
        if (t) {
          relativeTargets.insert(*t);
          relativeJumps.emplace_back(i, *t);
        } else {
          blind = true;
        }
      } else if ((kind == okLabel && !transfer) || kind == okLabelHi || kind == okLabelHigher) {
        labelsTaken.insert(r->Value(n));
      } else if (IsJumpLike(r->Instruction) && (kind == okNumber || kind == okImmediate) && n == 0 &&
                 r->Instruction != iJMP) {
        blind = true;  // a relative jump to a literal place
      }
    }
  }
  std::vector<TasmBasicBlock> blocks;
  std::map<int32_t, size_t> labelBlock;
  bool startNew = true;
  for (size_t i = 1; i < code.size(); ++i) {
    const TCodeStruct* r = code[i];
    const bool label = r->Kind == rkLabel;
    if (!label && !isInstr(i)) continue;
    if (startNew || label || relativeTargets.count(i) != 0) {
      TasmBasicBlock b;
      b.First = i;
      if (!blocks.empty()) {
        // After a jump or return the line goes on only when a skip may pass
        // over it; at a label or a "$" target inside a line it falls in.
        const size_t last = blocks.back().Last;
        b.FallsIn = !startNew || !isInstr(last) || !LeavesBlockForGood(code[last]->Instruction) || afterSkip(last);
      }
      if (label) {
        b.LabelNumber = r->Value1;
        labelBlock.emplace(r->Value1, blocks.size());
        if (labelsTaken.count(r->Value1) != 0) b.ForcedUnknown = true;
      }
      if (relativeTargets.count(i) != 0) b.ForcedUnknown = true;
      blocks.push_back(b);
    }
    blocks.back().Last = i;
    startNew = false;
    if (!label && (IsJumpLike(r->Instruction) || r->Instruction == iRET || r->Instruction == iRETI)) {
      startNew = true;
      TasmBasicBlock& b = blocks.back();
      b.Returns = r->Instruction == iRET || r->Instruction == iRETI;
      b.Leaves = r->Instruction == iIJMP || r->Instruction == iEIJMP ||
                 (IsJumpLike(r->Instruction) && r->Kind1() != okLabel && r->Kind1() != okRelative);
    }
  }
  if (blocks.empty()) {
    l.Rampz = kRampzTracked;
    return;
  }
  for (size_t b = 0; b < blocks.size(); ++b) {
    const TCodeStruct* last = code[blocks[b].Last];
    if (!isInstr(blocks[b].Last) || !IsJumpLike(last->Instruction) || last->Kind1() != okLabel) continue;
    const auto target = labelBlock.find(last->Value1);
    if (target != labelBlock.end()) blocks[target->second].JumpsFrom.push_back(b);
  }
  for (size_t b = 1; b < blocks.size(); ++b)
    if (!blocks[b].FallsIn && blocks[b].JumpsFrom.empty()) blocks[b].ForcedUnknown = true;

  // The value RAMPZ has after each instruction. `apply` deletes the loads
  // that write the value RAMPZ already holds and queues the loads of 0 that
  // XMEGA data accesses through Z need.
  std::vector<TRampzLoad> queued;
  auto callee = [&](const TCodeStruct* r) -> const TSymbol* {
    if (r->Kind1() == okSymbol) return SymbolRef(r->Value1);
    if (IsLiteralKind(r->Kind1()) && InstrAt(r->Instruction) != nullptr &&
        (InstrAt(r->Instruction)->Flags & ifIndirectCall) == 0)
      return FindSymbolAt(skFunction, r->Value1);
    return nullptr;
  };
  // The value an LDI or CLR right before an OUT puts into RAMPZ; -1 when it
  // is not such a load.
  auto loadedValue = [&](size_t load, const TCodeStruct* out) -> int32_t {
    const TCodeStruct* p = code[load];
    if (!p->IsInstruction()) return kRampzUnknown;
    if (afterSkip(load)) return kRampzUnknown;
    if (!IsLiteralKind(p->Kind1()) || p->Value1 != out->Value2) return kRampzUnknown;
    if (p->Instruction == iCLR) return 0;
    if (p->Instruction != iLDI) return kRampzUnknown;
    switch (p->Kind2()) {
      case okNumber:
      case okImmediate:
        return p->Value2 & 0xFF;
      case okSymbol:
      case okExternConstByte:
      case okLoAddr:
      case okHiAddr: {
        const TSymbol* s = SymbolRef(p->Value2);
        if (s == nullptr || s->Kind != skConstant || s->Space == spCode) return kRampzUnknown;
        const int64_t v = SymbolIntValue(s);
        const int shift = p->Kind2() == okHiAddr ? 8 : 0;
        return static_cast<int32_t>((v >> shift) & 0xFF);
      }
      case okHigherAddr: {
        const TSymbol* s = SymbolRef(p->Value2);
        if (s == nullptr || s->Address < 0 || s->Kind == skFunction) return kRampzUnknown;
        return static_cast<int32_t>(((int64_t{s->Address} + p->Offset2) >> 16) & 0xFF);
      }
      default:
        return kRampzUnknown;
    }
  };
  auto transfer = [&](const TasmBasicBlock& b, int32_t v, bool apply) {
    for (size_t i = b.First; i <= b.Last; ++i) {
      if (!isInstr(i)) continue;
      TCodeStruct* r = code[i];
      const uint8_t instr = r->Instruction;
      const bool conditional = afterSkip(i);
      int32_t next = v;
      // OUT names RAMPZ by its address or, in assembly, by the register's name.
      const bool outByName = instr == iOUT && r->Kind1() == okSymbol && SymbolRef(r->Value1) != nullptr &&
                             (platform::AnsiSameText(SymbolRef(r->Value1)->AsmName, "RAMPZ") ||
                              platform::AnsiSameText(SymbolRef(r->Value1)->AsmName, "CPU_RAMPZ"));
      if (outByName ||
          (instr == iOUT && IsLiteralKind(r->Kind1()) && (r->Value1 == unitRampz || r->Value1 == deviceRampz))) {
        if (apply && !outByName && r->Value1 == unitRampz) r->Value1 = deviceRampz;
        const auto p = previousInstruction(i);
        const int32_t w = p && *p >= b.First && !conditional ? loadedValue(*p, r) : kRampzUnknown;
        if (apply && !interruptsChangeRampz && w >= 0 && w == v && relativeTargets.count(i) == 0 &&
            relativeTargets.count(*p) == 0) {
          // The load's register keeps its value for whoever reads it later.
          r->Kind = rkDeleted;
          if (code[*p]->Value1 == 27 && R27DeadFrom(code, i + 1)) code[*p]->Kind = rkDeleted;
        }
        next = !IsLiteralKind(r->Kind2()) ? kRampzUnknown : w;
      } else if (instr == iSTS && ((IsLiteralKind(r->Kind1()) && r->Value1 == deviceRampz) ||
                                   (r->Kind1() == okSymbol && SymbolRef(r->Value1) != nullptr &&
                                    (platform::AnsiSameText(SymbolRef(r->Value1)->AsmName, "RAMPZ") ||
                                     platform::AnsiSameText(SymbolRef(r->Value1)->AsmName, "CPU_RAMPZ"))))) {
        next = kRampzUnknown;
      } else if (instr == iELPM_ZPlus && !pagesKept) {
        next = kRampzUnknown;
      } else if (zNeedsZero && IsDataAccessThroughZ(instr)) {
        if (v != 0) {
          if (apply) {
            const size_t at = conditional ? *previousInstruction(i) : i;
            queued.push_back({at, 0, !R27DeadFrom(code, at)});
          }
          v = 0;
        }
        next = 0;
      } else if (IsCallInstr(instr)) {
        const TSymbol* c = callee(r);
        const TRoutineLink* cl = c == nullptr || c == routine ? nullptr : LinkOf(c);
        const int32_t value = cl == nullptr ? kRampzUnknown : cl->Rampz;
        next = value == kRampzTracked ? v : value;
      }
      v = conditional ? MeetRampz(v, next) : next;
    }
    return v;
  };

  // Values at block entries, to a fixed point.
  for (TasmBasicBlock& b : blocks) b.EntryValue = b.ExitValue = kRampzUnseen;
  bool changed = true;
  for (int round = 0; changed && round < 1000; ++round) {
    changed = false;
    for (size_t n = 0; n < blocks.size(); ++n) {
      TasmBasicBlock& b = blocks[n];
      int32_t in = n == 0 ? kRampzAtEntry : kRampzUnseen;
      if (blind || b.ForcedUnknown) in = kRampzUnknown;
      if (b.FallsIn) in = MeetRampz(in, blocks[n - 1].ExitValue);
      for (size_t from : b.JumpsFrom) in = MeetRampz(in, blocks[from].ExitValue);
      if (in == kRampzUnseen) continue;
      const int32_t out = transfer(b, in, false);
      if (in != b.EntryValue || out != b.ExitValue) {
        b.EntryValue = in;
        b.ExitValue = out;
        changed = true;
      }
    }
  }
  // Edits, and the value the routine returns with.
  int32_t result = kRampzUnseen;
  for (TasmBasicBlock& b : blocks) {
    if (b.EntryValue == kRampzUnseen) b.EntryValue = kRampzUnknown;
    b.ExitValue = transfer(b, blind ? kRampzUnknown : b.EntryValue, !blind);
    if (blind) b.ExitValue = transfer(b, kRampzUnknown, false);
    if (b.Returns) result = MeetRampz(result, b.ExitValue);
    if (b.Leaves) result = MeetRampz(result, kRampzUnknown);
  }
  if (blind) {
    // Nothing is deleted; the accesses through Z still get their loads.
    for (TasmBasicBlock& b : blocks) {
      int32_t v = kRampzUnknown;
      for (size_t i = b.First; i <= b.Last; ++i)
        if (isInstr(i) && zNeedsZero && IsDataAccessThroughZ(code[i]->Instruction)) {
          const bool conditional = afterSkip(i);
          const size_t at = conditional ? *previousInstruction(i) : i;
          queued.push_back({at, 0, !R27DeadFrom(code, at)});
          v = 0;
        }
      (void)v;
    }
  }
  if (blind) result = kRampzUnknown;
  l.Rampz = result == kRampzUnseen || result == kRampzAtEntry ? kRampzTracked : result;

  // The queued loads: LDI R27 with the value and OUT to RAMPZ, wrapped in
  // a save of R27 where R27 still holds a value.
  if (queued.empty()) {
    routine->Size = RoutineWords(routine, false);
    return;
  }
  TSymbol* r27 = FindSymbol("R27");
  TSymbol* rampz = FindSymbol(rampzName);
  if (r27 == nullptr || rampz == nullptr) {
    PostError(36, routine->Line, SymbolUnit(routine), r27 == nullptr ? "R27" : "RAMPZ");
    routine->Size = RoutineWords(routine, false);
    return;
  }
  const int32_t reg = r27->Address;
  const int32_t port = rampz->Address;
  std::stable_sort(queued.begin(), queued.end(),
                   [](const TRampzLoad& a, const TRampzLoad& b) { return a.Before < b.Before; });
  // Records of "$"-relative jumps keep their targets: a target with loads in
  // front of it becomes the first of them.
  std::vector<TCodeStruct*> jumpRecords, targetRecords;
  for (const auto& [jump, target] : relativeJumps) {
    jumpRecords.push_back(code[jump]);
    targetRecords.push_back(code[target]);
  }
  std::map<const TCodeStruct*, TCodeStruct*> firstInFront;
  std::vector<TCodeStruct*> out;
  out.reserve(code.size() + 4 * queued.size());
  size_t q = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    TCodeStruct* first = nullptr;
    for (; q < queued.size() && queued[q].Before == i; ++q) {
      const TCodeStruct* templ = code[i];
      auto add = [&](uint8_t instr, uint8_t k1, int32_t v1, uint8_t k2, int32_t v2) {
        TCodeStruct* n = NewRecord(templ)->SetInstruction(instr, k1, v1, k2, v2);
        out.push_back(n);
        if (first == nullptr) first = n;
      };
      if (queued[q].SaveR27) add(iPUSH, okNumber, reg, okNone, 0);
      add(iLDI, okNumber, reg, okImmediate, queued[q].Value);
      add(iOUT, okNumber, port, okNumber, reg);
      if (queued[q].SaveR27) add(iPOP, okNumber, reg, okNone, 0);
    }
    if (first != nullptr) firstInFront[code[i]] = first;
    out.push_back(code[i]);
  }
  code = std::move(out);
  if (!jumpRecords.empty()) {
    std::map<const TCodeStruct*, int64_t> at;
    int64_t word = 0;
    for (size_t i = 0; i < code.size(); ++i) {
      at[code[i]] = word;
      if (isInstr(i)) word += InstructionWords(code[i]->Instruction);
    }
    for (size_t j = 0; j < jumpRecords.size(); ++j) {
      TCodeStruct* jump = jumpRecords[j];
      const auto front = firstInFront.find(targetRecords[j]);
      const TCodeStruct* target = front != firstInFront.end() ? front->second : targetRecords[j];
      const int64_t distance = at[target] - at[jump];
      if (jump->Kind1() == okRelative) jump->Value1 = static_cast<int32_t>(distance);
      else if (jump->Kind2() == okRelative) jump->Value2 = static_cast<int32_t>(distance);
    }
  }
  routine->Size = RoutineWords(routine, false);
}

}  // namespace qb
