// Routine entry and exit: the start and end records the linker and the
// debugger rely on, the routine label, the referenced-data records, the
// interrupt context, the main routine's stack set-up and end loop, and the
// software frame addressed through Y.
//
// Frame layout after the prologue, with b the size of the locals area:
// locals at Y+0 .. Y+b-1, the caller's Y above them, then the return address
// (two or three bytes), then the parameters from Y+b+4 (or Y+b+5). Without
// locals Y points at the first parameter byte.
#include <algorithm>

#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb {

namespace {

bool SameUnit(const std::string& a, const std::string& b) {
  return platform::SameText(FileNameWithoutExt(a), FileNameWithoutExt(b));
}

// The library writer leaves, behind a routine's symbol record, its
// information record and then its code-range record, whose index it stores
// in the routine's start and end fields. Answers that record, or null when
// the image holds no such pair at that index.
TSymbolQCLStruct* CodeRangeRecord(TQCLFile& image, int32_t index) {
  if (index < 1 || static_cast<size_t>(index) >= image.Symbols.size()) return nullptr;
  if (image.Symbols[static_cast<size_t>(index) - 1]->Kind != qcl_kind::Follower) return nullptr;
  return image.Symbols[static_cast<size_t>(index)].get();
}

}  // namespace

// --- referenced data -----------------------------------------------------------

void TAVRCodeGen::EmitReferencedSymbols(const TSymbolList& symbols, const std::string& unitFile) {
  for (TSymbol* s : symbols) {
    if (s == nullptr) continue;
    const bool otherUnit = !SameUnit(s->SourceFile, unitFile);
    if (otherUnit && s->Address >= 0 && s->Index != 0) continue;
    // Registers need no placing.
    if (s->Address >= 0 && s->Address <= 31 && (!IsXmega() || s->Space == spRx)) continue;
    EmitRecord(s->Kind == skVariable ? rkRefVariable : rkRefConstant, {s->Index, 0, okNone});
  }
}

void TAVRCodeGen::EmitUsedSymbols() {
  if (UsedSymbols != nullptr) EmitReferencedSymbols(*UsedSymbols, Image->FileName);
}

// --- interrupts ------------------------------------------------------------------

bool TAVRCodeGen::IsInterruptRoutine(const TSymbol* r) const {
  if (McuInfo == nullptr || r == nullptr) return false;
  const int64_t vector = r->Routine ? r->Routine->VectorAddress : -1;
  if (vector >= 0) return McuInfo->IsInterruptVector(vector);
  return r->Address >= 0 && McuInfo->IsInterruptVector(r->Address);
}

bool TAVRCodeGen::IsMainRoutine(const TSymbol* r) {
  return r != nullptr && platform::LowerCase(r->Name) == "main";
}

void TAVRCodeGen::SaveInterruptContext(TSymbol* r) {
  if (ContextSavingDisabled || (r->Routine && r->Routine->InterruptSaving == 3)) return;
  Emit1(iPUSH, RegOperand(30));
  Emit1(iPUSH, RegOperand(31));
  Emit1(iPUSH, RegOperand(kRegScratch));
  Emit2(iIN, RegOperand(kRegScratch), LocationOperand(SymSREG, 0));
  Emit1(iPUSH, RegOperand(kRegScratch));
}

void TAVRCodeGen::RestoreInterruptContext(TSymbol* r) {
  if (ContextSavingDisabled || (r->Routine && r->Routine->InterruptSaving == 3)) return;
  Emit1(iPOP, RegOperand(kRegScratch));
  Emit2(iOUT, LocationOperand(SymSREG, 0), RegOperand(kRegScratch));
  Emit1(iPOP, RegOperand(kRegScratch));
  Emit1(iPOP, RegOperand(31));
  Emit1(iPOP, RegOperand(30));
}

// --- frame layout ----------------------------------------------------------------

int32_t TAVRCodeGen::LayOutFrame(TSymbol* r) {
  auto onFrame = [this](const TSymbol* s) {
    return s != nullptr && s->Kind == skVariable && IsFrameLocal(s) && s->TypeCode != tcNone && s->Space != spRx;
  };
  // Lays out one list from offset; bit variables share bytes, eight per
  // byte, and a byte is closed when full or when another variable follows.
  auto layOut = [&](const std::shared_ptr<TSymbolList>& list, int32_t offset) {
    int32_t bits = 0;
    if (list) {
      for (TSymbol* s : *list) {
        if (!onFrame(s)) continue;
        if (s->TypeCode == tcBit || s->TypeCode == tcSBit) {
          s->SetTypeCode(tcSBit);
          s->FrameOffset = offset;
          s->BitPos = bits;
          if (++bits == 8) {
            ++offset;
            bits = 0;
          }
          continue;
        }
        if (bits > 0) {
          ++offset;
          bits = 0;
        }
        s->FrameOffset = offset;
        offset += std::max<int32_t>(s->Size, 0);
      }
    }
    return offset + (bits > 0 ? 1 : 0);
  };

  TFuncContent* content = r->Routine.get();
  if (content == nullptr) {
    LocalsSize = 0;
    return 0;
  }
  LocalsSize = layOut(content->Locals, 0);
  const int32_t first = LocalsSize == 0 ? 0 : LocalsSize + (SmallFlash() ? 4 : 5);
  const int32_t last = layOut(content->Params, first);
  return std::max(LocalsSize, last == first ? LocalsSize : last);
}

// --- routine start and end ----------------------------------------------------------

void TAVRCodeGen::GenRoutineStart(TSymbol* r) {
  CurrentRoutine = r;
  FrameBuilt = false;
  LocalsSize = 0;
  DeferredPops.clear();
  ArgBytes.clear();

  ExitLabel = NewEndLabel();

  const int32_t start = EmitRecord(rkRoutineStart, {r->Index, 0, okSymbol});
  if (TSymbolQCLStruct* range = CodeRangeRecord(*Image, r->FirstRecord)) range->Data1 = start;
  r->FirstRecord = start;

  const int32_t label = LabelList->Add(r->AsmName);
  LabelList->Prefix = r->AsmName;
  PlaceLabel(label);

  if (r->Routine && r->Routine->UsedGlobals) EmitReferencedSymbols(*r->Routine->UsedGlobals, r->SourceFile);

  if (IsInterruptRoutine(r)) SaveInterruptContext(r);

  const bool isMain = IsMainRoutine(r);
  // The linker puts the top of RAM in place of the two constants.
  if (isMain) {
    MoveValue(SymSP, ConstantSymbol(255));
    ClearRamAtStart(r);
  }

  const int32_t last = LayOutFrame(r);
  if (last > 0) {
    FrameBuilt = true;
    if (!isMain) {
      Emit1(iPUSH, RegOperand(kRegY));
      Emit1(iPUSH, RegOperand(kRegY + 1));
    }
    MoveValue(SymY, SymSP);
    if (LocalsSize > 0) {
      SubWordConstant(SymY, SymY, LocalsSize);
      MoveValue(SymSP, SymY);
      AddWordConstant(SymY, SymY, 1);
    } else {
      AddWordConstant(SymY, SymY, SmallFlash() ? 5 : 6);
    }
  }
  EmitRecord(rkStatementStart, {});
}

// A program's main clears the RAM below its stack before anything else runs
// (the linker's copy of initial values follows this call): the library's
// "__FillZeros" takes the first RAM address in X and the stack pointer, as
// just set up, in R24:R25, and clears everything between but the return
// address of the call.
void TAVRCodeGen::ClearRamAtStart(TSymbol* r) {
  if (McuInfo == nullptr || r->Routine == nullptr || r->Routine->Callees == nullptr) return;
  bool listed = false;
  for (const TCalleeRef& c : *r->Routine->Callees)
    listed = listed || (c.Symbol != nullptr && platform::LowerCase(c.Symbol->Name) == "__fillzeros");
  if (!listed) return;
  const TRamRangeArray* ram = McuInfo->Space(msRAM);
  if (ram == nullptr || ram->empty()) return;
  int64_t first = INT64_MAX;
  for (const auto& range : *ram) first = std::min(first, range->MinAddress());
  MoveValue(SymX, ConstantSymbol(first));
  MoveValue(RegisterSymbol(24, 2), SymSP);
  MarkUsed(24);
  MarkUsed(25);
  MarkUsed(kRegX);
  CallRuntime("___FillZeros");
}

void TAVRCodeGen::GenRoutineEnd(TSymbol* r) {
  CurrentRoutine = r;
  PlaceLabel(ExitLabel);

  std::vector<TinstMIR*> pops;
  pops.swap(DeferredPops);
  for (TinstMIR* pop : pops) {
    pop->Width = 0;
    PopValue(*pop);
  }

  const bool isMain = IsMainRoutine(r);
  if (!isMain) {
    if (LocalsSize > 0) {
      if (LocalsSize >= 2) AddWordConstant(SymY, SymY, LocalsSize - 1);
      MoveValue(SymSP, SymY);
    }
    if (FrameBuilt) {
      Emit1(iPOP, RegOperand(kRegY + 1));
      Emit1(iPOP, RegOperand(kRegY));
    }
  }

  if (IsInterruptRoutine(r)) RestoreInterruptContext(r);

  const int64_t vector = r->Routine ? r->Routine->VectorAddress : -1;
  const bool isVector = McuInfo != nullptr && ((vector >= 0 && McuInfo->IsInterruptVector(vector)) ||
                                               (r->Address >= 0 && McuInfo->IsInterruptVector(r->Address)));
  if (isVector) {
    Emit0(iRETI);
  } else if (!isMain) {
    Emit0(iRET);
  } else {
    // The program ends in an endless loop.
    const int32_t loop = NewNamedLabel("end_loop");
    PlaceLabel(loop);
    EmitJump(loop);
  }

  const int32_t end = EmitRecord(rkRoutineEnd, {r->Index, 0, okSymbol});
  if (TSymbolQCLStruct* range = CodeRangeRecord(*Image, r->LastRecord)) {
    TSymbolQCLStruct* info = Image->Symbols[static_cast<size_t>(r->LastRecord) - 1].get();
    if (r->Routine) info->Data1 = static_cast<int32_t>(static_cast<uint32_t>(info->Data1) | r->Routine->UsedRegisters);
    range->Data2 = end;
  }
  r->LastRecord = end;
  FrameBuilt = false;
  LocalsSize = 0;
}

}  // namespace qb
