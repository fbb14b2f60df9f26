#include "compiler/avr/linker/peephole.h"

#include "compiler/model/symbol.h"
#include "platform/text.h"

namespace qb {

namespace {

bool IsLiteral(uint8_t kind) { return kind == okNumber || kind == okImmediate; }

// Whether the instructions before the call at `at` (back to the previous
// label, call or jump) write R30 or R31: Z then carries an argument (the
// source of a string copy) that a call through Z would lose.
bool WritesZBeforeCall(const std::vector<TCodeStruct*>& code, size_t at) {
  for (size_t k = at; k-- > 0;) {
    const TCodeStruct* r = code[k];
    if (r->Kind == rkLabel) return false;
    if (r->Kind != rkInstruction) continue;
    const uint8_t op = r->Instruction;
    if (op == iCALL || op == iRCALL || op == iICALL || op == iEICALL || op == iJMP || op == iRJMP ||
        op == iIJMP || op == iEIJMP || op == iRET || op == iRETI)
      return false;
    if (r->Kind1() == okNumber && (r->Value1 == 30 || r->Value1 == 31 || (op == iMOVW && r->Value1 == 30)))
      return true;
  }
  return false;
}

}  // namespace

int64_t FarCallWords(const std::vector<TCodeStruct*>& code, size_t at, bool hasMovw) {
  // MOVW, RCALL, RJMP, LDI, LDI, PUSH, PUSH, MOVW, RET (a MOVW is two MOVs
  // without it); else LDI, LDI, ICALL.
  return WritesZBeforeCall(code, at) ? (hasMovw ? 9 : 11) : 3;
}

TCodeStruct* TPeepHoleOptAvr::Insert(size_t at, const TCodeStruct* templ, uint8_t instr, uint8_t k1, int32_t v1,
                                     uint8_t k2, int32_t v2, uint16_t offset2) {
  TCodeStruct* r = NewRecord(templ)->SetInstruction(instr, k1, v1, k2, v2);
  r->Offset2 = offset2;
  FCode->insert(FCode->begin() + static_cast<std::ptrdiff_t>(at), r);
  return r;
}

void TPeepHoleOptAvr::AddSubtract(size_t& at, bool add) {
  TCodeStruct* r = (*FCode)[at];
  if (!IsLiteral(r->Kind2())) return;
  const int32_t k = r->Value2;
  if (Has(add ? iADIW : iSBIW)) {
    if ((k & 0xFFFF) == 0) Delete(at);
    return;
  }
  const int32_t v = add ? -k : k;
  r->Instruction = iSUBI;
  r->SetKinds(r->Kind1(), okImmediate);
  r->Value2 = v & 0xFF;
  Insert(at + 1, r, iSBCI, r->Kind1(), r->Value1 + 1, okImmediate, (v >> 8) & 0xFF);
  ++at;
}

void TPeepHoleOptAvr::AddAdiwZ(size_t& at) {
  Insert(at + 1, (*FCode)[at], iADIW, okNumber, 30, okImmediate, 1);
  ++at;
  AddSubtract(at, true);
}

// LPM Rd,Z (or ELPM Rd,Z) as the plain form into R0 and a move.
void TPeepHoleOptAvr::ExpandLpmZ(size_t& at, uint8_t plainInstr) {
  TCodeStruct* r = (*FCode)[at];
  const int32_t reg = r->Value1;
  r->Instruction = plainInstr;
  r->SetKinds(okNone, okNone);
  r->Value1 = r->Value2 = 0;
  if (reg != 0) {
    Insert(at + 1, r, iMOV, okNumber, reg, okNumber, 0);
    ++at;
  }
}

void TPeepHoleOptAvr::StoreBack(size_t at) {
  const TCodeStruct* lds = (*FCode)[at];
  if (at + 1 >= FCode->size()) return;
  const TCodeStruct* sts = (*FCode)[at + 1];
  if (!IsInstr(sts, iSTS) || lds->Kind1() != okNumber || lds->Kind2() != okSymbol) return;
  if (sts->Kind1() != okSymbol || sts->Kind2() != okNumber || sts->Value1 != lds->Value2 ||
      sts->Offset1 != lds->Offset2 || sts->Value2 != lds->Value1)
    return;
  // A volatile variable (an I/O register in data space among them) is
  // written back all the same: the write may act, e.g. clear the flags that
  // were read as ones.
  const TSymbol* stored = SymbolAt ? SymbolAt(sts->Value1) : nullptr;
  if (stored != nullptr && (stored->Volatile || stored->Qualifier == qfVolatile || stored->Qualifier == qfConstVolatile)) return;
  Delete(at + 1);
}

void TPeepHoleOptAvr::CallRewrite(size_t& at) {
  TCodeStruct* call = (*FCode)[at];
  const TSymbol* callee = Callee ? Callee(*call) : nullptr;
  if (callee != nullptr &&
      platform::AnsiUpperCase(callee->SourceFile).find("__LIB_SYSTEM_NOCALL") != std::string::npos) {
    // The no-call variant takes its pointer in Y.
    auto retarget = [this](size_t from) {
      int found = 0;
      for (size_t k = from + 1; k-- > 1 && found < 2;) {
        TCodeStruct* r = (*FCode)[k];
        if (r->Kind != rkInstruction) continue;
        if (!IsInstr(r, iLDI) || (r->Value1 != 30 && r->Value1 != 31)) break;
        r->Value1 -= 2;
        ++found;
      }
    };
    if (at >= 1) retarget(at - 1);
    if (at >= 4) retarget(at - 4);
  }
  if (!FSecondMode) return;
  const uint8_t kind = call->Kind1();
  const int32_t target = call->Value1;
  const uint16_t offset = call->Offset1;
  if (kind != okSymbol && !IsLiteral(kind)) return;
  if (WritesZBeforeCall(*FCode, at)) {
    // Z holds an argument: it waits in R0:R1 while Z takes the target, which
    // goes onto the stack above the return address that RCALL pushed; Z
    // comes back and RET enters the routine, whose RET returns to the RJMP
    // past the sequence. (A device without CALL has two-byte return
    // addresses.) The RET carries the mark -2: the call shortening makes one
    // RCALL of the sequence where the routine is in reach.
    //   MOVW R0, R30 / RCALL $+2 / RJMP past / LDI R30 / LDI R31 / PUSH R30 /
    //   PUSH R31 / MOVW R30, R0 / RET
    std::vector<TCodeStruct*> seq;
    auto add = [&](uint8_t instr, uint8_t k1, int32_t v1, uint8_t k2 = okNone, int32_t v2 = 0,
                   uint16_t offset2 = 0) {
      seq.push_back(NewRecord(call)->SetInstruction(instr, k1, v1, k2, v2));
      seq.back()->Offset2 = offset2;
    };
    auto moveWord = [&](int32_t to, int32_t from) {
      if (Has(iMOVW)) {
        add(iMOVW, okNumber, to, okNumber, from);
      } else {
        add(iMOV, okNumber, to, okNumber, from);
        add(iMOV, okNumber, to + 1, okNumber, from + 1);
      }
    };
    moveWord(0, 30);
    add(iRCALL, okRelative, 2);
    const size_t jump = seq.size();
    add(iRJMP, okRelative, 0);
    if (kind == okSymbol) {
      add(iLDI, okNumber, 30, okSymbol, target, offset);
      add(iLDI, okNumber, 31, okHiAddr, target, offset);
    } else {
      add(iLDI, okNumber, 30, okImmediate, target & 0xFF);
      add(iLDI, okNumber, 31, okImmediate, (target >> 8) & 0xFF);
    }
    add(iPUSH, okNumber, 30);
    add(iPUSH, okNumber, 31);
    moveWord(30, 0);
    int64_t words = 1;  // the RET
    for (size_t k = jump + 1; k < seq.size(); ++k) words += InstructionWords(seq[k]->Instruction);
    seq[jump]->Value1 = static_cast<int32_t>(words + 1);
    FCode->insert(FCode->begin() + static_cast<std::ptrdiff_t>(at), seq.begin(), seq.end());
    at += seq.size();
    call->Instruction = iRET;
    call->SetKinds(okNone, okNone);
    call->Value1 = 0;
    call->Value2 = -2;
    return;
  }
  if (kind == okSymbol) {
    Insert(at, call, iLDI, okNumber, 30, okSymbol, target, offset);
    Insert(at + 1, call, iLDI, okNumber, 31, okHiAddr, target, offset);
  } else {
    Insert(at, call, iLDI, okNumber, 30, okImmediate, target & 0xFF);
    Insert(at + 1, call, iLDI, okNumber, 31, okImmediate, (target >> 8) & 0xFF);
  }
  at += 2;
  call->Instruction = iICALL;
  call->SetKinds(okNone, okNone);
  call->Value1 = 0;
  call->Value2 = -1;  // the mark of a far call, for the call shortening
}

void TPeepHoleOptAvr::JumpRewrite(size_t& at) {
  if (!FSecondMode) return;
  TCodeStruct* jump = (*FCode)[at];
  const uint8_t kind = jump->Kind1();
  const int32_t target = jump->Value1;
  const uint16_t offset = jump->Offset1;
  if (IsLiteral(kind)) {
    Insert(at, jump, iLDI, okNumber, 30, kind, target & 0xFF);
    Insert(at + 1, jump, iLDI, okNumber, 31, okNumber, (target >> 8) & 0xFF);
  } else if (kind == okLabel) {
    Insert(at, jump, iLDI, okNumber, 30, okLabel, target);
    Insert(at + 1, jump, iLDI, okNumber, 31, okLabelHi, target);
  } else if (kind == okSymbol) {
    // A jump to a routine loads Z from the routine's address like a call.
    Insert(at, jump, iLDI, okNumber, 30, okSymbol, target, offset);
    Insert(at + 1, jump, iLDI, okNumber, 31, okHiAddr, target, offset);
  } else {
    return;  // no target Z could be loaded with: the jump stays as it is
  }
  at += 2;
  jump->Instruction = iIJMP;
  jump->SetKinds(okNone, okNone);
  jump->Value1 = jump->Value2 = 0;
}

void TPeepHoleOptAvr::KeepSkippable(size_t first, size_t& last, TCodeStruct* original) {
  if (first == 0) return;
  const TCodeStruct* before = (*FCode)[first - 1];
  if (before->Kind != rkInstruction || !IsSkip(before->Instruction)) return;
  int instructions = 0;
  int64_t words = 0;
  for (size_t k = first; k <= last; ++k)
    if ((*FCode)[k]->Kind == rkInstruction) {
      ++instructions;
      words += InstructionWords((*FCode)[k]->Instruction);
    }
  if (instructions == 1) return;
  if (instructions == 0) {
    // The skip would pass over the next instruction instead: the one that
    // does nothing stays.
    original->Kind = rkInstruction;
    return;
  }
  // The skip passes over the first RJMP, which the other path takes to the
  // sequence; the second RJMP leads the skipping path past it.
  Insert(first, original, iRJMP, okRelative, 2);
  Insert(first + 1, original, iRJMP, okRelative, static_cast<int32_t>(words + 1));
  last += 2;
}

void TPeepHoleOptAvr::Run(std::vector<TCodeStruct*>& code) {
  FCode = &code;
  const bool noElpm = !Has(iELPM) && !Has(iELPM_Z) && !Has(iELPM_ZPlus);
  for (size_t at = 0; at < code.size(); ++at) {
    TCodeStruct* r = code[at];
    if (r->Kind != rkInstruction) continue;
    const size_t first = at;
    switch (r->Instruction) {
      case iADIW: AddSubtract(at, true); break;
      case iSBIW: AddSubtract(at, false); break;
      case iANDI:
        if (IsLiteral(r->Kind2()) && (r->Value2 & 0xFF) == 0xFF) Delete(at);
        break;
      case iORI:
        if (IsLiteral(r->Kind2()) && (r->Value2 & 0xFF) == 0) Delete(at);
        break;
      case iLDS: StoreBack(at); break;
      case iMOVW:
        if (!Has(iMOVW)) {
          Insert(at, r, iMOV, r->Kind1(), r->Value1, r->Kind2(), r->Value2, r->Offset2);
          ++at;
          auto bump = [](uint8_t kind, int32_t& value, uint16_t& offset) {
            if (kind == okSymbol) ++offset;
            else ++value;
          };
          r->Instruction = iMOV;
          bump(r->Kind1(), r->Value1, r->Offset1);
          bump(r->Kind2(), r->Value2, r->Offset2);
        }
        break;
      case iLPM_Z:
        if (!Has(iLPM_Z)) ExpandLpmZ(at, iLPM);
        break;
      case iLPM_ZPlus:
        if (!Has(iLPM_ZPlus)) {
          r->Instruction = iLPM_Z;
          if (!Has(iLPM_Z)) ExpandLpmZ(at, iLPM);
          AddAdiwZ(at);
        }
        break;
      case iELPM_Z:
        if (!Has(iELPM_Z)) {
          if (noElpm) {
            r->Instruction = iLPM_Z;
            if (!Has(iLPM_Z)) ExpandLpmZ(at, iLPM);
          } else {
            ExpandLpmZ(at, iELPM);
          }
        }
        break;
      case iELPM_ZPlus:
        if (!Has(iELPM_ZPlus)) {
          if (noElpm) {
            r->Instruction = Has(iLPM_ZPlus) ? iLPM_ZPlus : iLPM_Z;
            if (r->Instruction == iLPM_Z) {
              if (!Has(iLPM_Z)) ExpandLpmZ(at, iLPM);
              AddAdiwZ(at);
            }
          } else {
            r->Instruction = iELPM_Z;
            if (!Has(iELPM_Z)) ExpandLpmZ(at, iELPM);
            AddAdiwZ(at);
          }
        }
        break;
      case iCALL: CallRewrite(at); break;
      case iJMP: JumpRewrite(at); break;
      default: break;
    }
    KeepSkippable(first, at, r);
  }
  FCode = nullptr;
}

}  // namespace qb
