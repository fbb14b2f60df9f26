// Data moves and memory access: assignment, the choice of the move
// instruction for a destination and a source, the byte-wise expansion of a
// move, widening to a longer destination, address loads, reads through
// pointers, truncated assignments and the fixed-register loads of the
// run-time routine calls.
//
// R27 carries constants into registers LDI cannot load (R0 to R15), bytes
// from and to memory, and extension bytes. MOVW is emitted on every device;
// the post-link pass expands it where the device lacks it.
#include <algorithm>

#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

namespace {

// The displacement limit of LDD and STD.
constexpr int32_t kMaxDisplacement = 63;

bool IsStore(uint8_t instruction) {
  return instruction == iSTD_Y || instruction == iSTS || instruction == iOUT || instruction == iST_XPlus ||
         instruction == iST_ZPlus || instruction == iST_Z || instruction == iST_X;
}

bool IsPointerStore(uint8_t instruction) {
  return instruction == iST_XPlus || instruction == iST_ZPlus || instruction == iST_Z || instruction == iST_X;
}

bool IsPointerLoad(uint8_t instruction) {
  return instruction == iLD_Z || instruction == iLD_ZPlus || instruction == iLPM_Z || instruction == iLPM_ZPlus ||
         instruction == iELPM_Z || instruction == iELPM_ZPlus;
}

const char* InstructionName(uint8_t instruction) {
  const TInstrDesc* desc = InstrAt(instruction);
  return desc != nullptr ? desc->Mnemonic : "?";
}

}  // namespace

// --- helpers -------------------------------------------------------------------

TSymbol* TAVRCodeGen::RegisterView(TSymbol* symbol, uint8_t typeCode, int32_t size) {
  TSymbol* view = NewOwnedSymbol();
  view->Assign(*symbol);
  view->TypeCode = typeCode;
  view->Size = size;
  view->Signedness = IsSignedTypeCode(typeCode) ? sgSigned : sgUnsigned;
  view->AccessWidth = kWholeAccessWidth;
  return view;
}

void TAVRCodeGen::LoadScratch(const TAvrOperand& byte, int32_t& lastLoaded) {
  if (byte.Kind == okImmediate && byte.Value == lastLoaded) return;
  Emit2(iLDI, RegOperand(kRegScratch), byte);
  lastLoaded = byte.Kind == okImmediate ? byte.Value : -1;
}

// --- assignment -----------------------------------------------------------------

void TAVRCodeGen::GenAssign(TinstMIR& i) { GenAssign(i.Dest, i.Src1); }

void TAVRCodeGen::GenAssign(TSymbol* d, TSymbol* s) {
  if (d == nullptr || s == nullptr) InternalError("assignment without an operand");
  // A library-copy reservation: its zero needs no code.
  if (d->StorageClass == scTemporary && !d->ByRef &&
      ((d->TypeCode == tcByte && d->Size == 1) || (d->TypeCode == tcLongWord && d->Size == 3)) &&
      d->IntValue() == kLibraryCopyReservation && IsZeroConstant(s) && !s->IsFloatType())
    return;
  if (IsBitCode(d->TypeCode)) return AssignBit(d, s);
  if (IsBitCode(s->TypeCode)) return BitToValue(d, s);
  MoveValue(d, s);
}

void TAVRCodeGen::MoveValue(TSymbol* d, TSymbol* s) {
  if (d == nullptr || s == nullptr) InternalError("move without an operand");
  const bool sourceUsable = InRegister(s) || s->IsConstant();

  if (ThroughPointer(d)) {
    if (d->Referent->Name == "??X") {
      MarkUsed(kRegX);
      if (d->IntValue() == kStringTerminatorStore) return MoveBytes(d, s, iST_X);
      if (d->IntValue() != kBoundedStringStore) return MoveBytes(d, s, iST_XPlus);
      // A character of a string: stored while X stands below the string's
      // last byte (its address in R25:R24), which keeps the terminating zero.
      const int32_t skip = NewLabel();
      Emit2(iCP, RegOperand(kRegX), RegOperand(24));
      Emit2(iCPC, RegOperand(kRegX + 1), RegOperand(25));
      Emit1(iBRSH, LabelOperand(skip));
      MoveBytes(d, s, iST_XPlus);
      PlaceLabel(skip);
      FlagsValid = false;
      return;
    }
    return MoveBytes(d, s, d->Size == 1 && d->Referent->Name != "??Z" ? iST_Z : iST_ZPlus);
  }

  if (InRegister(d)) {
    if (ThroughPointer(s)) return MoveBytes(d, s, d->Size == 1 && s->Referent->Name != "??Z" ? iLD_Z : iLD_ZPlus);
    if (IsFrameVariable(s)) {
      const int32_t q = FrameOffset(s);
      if (q + s->Size - 1 <= kMaxDisplacement) return MoveBytes(d, s, iLDD_Y);
      // Beyond the reach of LDD: through Z. When Z itself is loaded, the
      // bytes go to R0, R1, ... first.
      const int32_t dreg = RegisterOf(d);
      const int32_t n = std::min(d->Size, s->Size);
      if (n > 1 && dreg + d->Size > kRegZ && dreg < kRegZ + 2) {
        AddWordConstant(SymZ, SymY, q);
        TSymbol* temp = RegisterSymbol(0, n, s->TypeCode);
        temp->Signedness = s->Signedness;
        for (int k = 0; k < n; ++k) MarkUsed(k);
        MoveBytes(temp, s, iLD_ZPlus);
        return MoveValue(d, temp);
      }
      // Z may hold a pointer that a later instruction reads (the address
      // of a store whose value is loaded here): it waits on the stack.
      const bool keepLow = !(dreg <= kRegZ && kRegZ < dreg + d->Size);
      const bool keepHigh = !(dreg <= kRegZ + 1 && kRegZ + 1 < dreg + d->Size);
      SaveZ(keepLow, keepHigh);
      AddWordConstant(SymZ, SymY, q);
      MoveBytes(d, s, d->Size == 1 ? iLD_Z : iLD_ZPlus);
      return RestoreZ(keepLow, keepHigh);
    }
    if (s->IsConstant()) return MoveBytes(d, s, iLDI);
    if (InRegister(s)) return MoveBytes(d, s, iMOV);
    if (InIoSpace(s)) return MoveBytes(d, s, iIN);
    if (InDataMemory(s)) return MoveBytes(d, s, iLDS);
    return NoInstruction("move of " + s->Name + " into a register");
  }

  // Two spilled temporaries in frame slots: a slot onto itself needs no
  // code, another slot is read through R0 (R0:R1).
  const bool slots = !sourceUsable && IsFrameVariable(d) && IsFrameVariable(s);
  if (slots && SameLocation(d, s) && d->Size <= s->Size) return;
  if (slots && d->Size <= 2 && d->Size <= s->Size) {
    TSymbol* temp = RegisterSymbol(0, d->Size, s->TypeCode);
    temp->Signedness = s->Signedness;
    for (int k = 0; k < d->Size; ++k) MarkUsed(k);
    MoveValue(temp, s);
    return MoveValue(d, temp);
  }
  // Memory to memory (a frame slot, a global) of any length, e.g. a spilled
  // float temporary into a global or another slot: two bytes at a time
  // through R0:R1. A shorter source is read into R0 (R0:R1) and widened on
  // the way out.
  const bool memoryD = IsFrameVariable(d) || InDataMemory(d);
  const bool memoryS = IsFrameVariable(s) || InDataMemory(s);
  if (!sourceUsable && memoryD && memoryS && d->Size > s->Size && s->Size <= 2) {
    TSymbol* temp = RegisterSymbol(0, s->Size, s->TypeCode);
    temp->Signedness = s->Signedness;
    for (int k = 0; k < s->Size; ++k) MarkUsed(k);
    MoveValue(temp, s);
    return MoveValue(d, temp);
  }
  if (!sourceUsable && memoryD && memoryS && d->Size <= s->Size) {
    for (int32_t offset = 0; offset < d->Size; offset += 2) {
      const int32_t n = std::min<int32_t>(2, d->Size - offset);
      const uint8_t code = n == 2 ? tcWord : tcByte;
      TSymbol* temp = RegisterSymbol(0, n, code);
      for (int k = 0; k < n; ++k) MarkUsed(k);
      MoveValue(temp, PartOf(s, offset, code, n));
      MoveValue(PartOf(d, offset, code, n), temp);
    }
    return;
  }
  if (!sourceUsable) return NoInstruction("move of " + s->Name + " to " + d->Name);

  if (IsFrameVariable(d)) {
    const int32_t q = FrameOffset(d);
    if (q + d->Size - 1 <= kMaxDisplacement) return MoveBytes(d, s, iSTD_Y);
    // Beyond the reach of STD: through Z, which a source in Z leaves first.
    const int32_t sreg = RegisterOf(s);
    if (sreg >= 0 && sreg + s->Size > kRegZ && sreg < kRegZ + 2) {
      TSymbol* temp = RegisterSymbol(0, s->Size, s->TypeCode);
      temp->Signedness = s->Signedness;
      for (int k = 0; k < s->Size; ++k) MarkUsed(k);
      MoveValue(temp, s);
      s = temp;
    }
    SaveZ(true, true);
    AddWordConstant(SymZ, SymY, q);
    MoveBytes(d, s, d->Size == 1 ? iST_Z : iST_ZPlus);
    return RestoreZ(true, true);
  }
  if (InIoSpace(d)) return MoveBytes(d, s, iOUT);
  if (InDataMemory(d)) return MoveBytes(d, s, iSTS);
  NoInstruction("move of " + s->Name + " to " + d->Name);
}

// A frame byte beyond the reach of LDD and STD is reached through
// Z := Y + offset; the bytes of Z that the access does not load keep their
// value on the stack (PUSH and POP leave the flags alone).
void TAVRCodeGen::SaveZ(bool low, bool high) {
  MarkUsed(kRegZ);
  MarkUsed(kRegZ + 1);
  if (low) Emit1(iPUSH, RegOperand(kRegZ));
  if (high) Emit1(iPUSH, RegOperand(kRegZ + 1));
}

void TAVRCodeGen::RestoreZ(bool low, bool high) {
  if (high) Emit1(iPOP, RegOperand(kRegZ + 1));
  if (low) Emit1(iPOP, RegOperand(kRegZ));
}

void TAVRCodeGen::MoveBytes(TSymbol* d, TSymbol* s, uint8_t instruction) {
  const bool knownConstant = IsKnownConstant(s);
  const int32_t n = knownConstant ? d->Size : std::min(d->Size, s->Size);
  int32_t lastLoaded = -1;

  // The byte k of the source as a register operand: constants through R27.
  auto sourceByte = [&](int k) {
    if (!s->IsConstant()) return LocationOperand(s, k);
    LoadScratch(LocationOperand(s, k), lastLoaded);
    return RegOperand(kRegScratch);
  };

  if (IsPointerStore(instruction)) {
    for (int k = 0; k < n; ++k) {
      const TAvrOperand byte = sourceByte(k);
      Emit1(instruction, byte);
    }
  } else if (instruction == iSTD_Y || instruction == iSTS || instruction == iOUT) {
    for (int k = 0; k < n; ++k) {
      const TAvrOperand byte = sourceByte(k);
      Emit2(instruction, LocationOperand(d, k), byte);
    }
  } else if (instruction == iIN || instruction == iLDD_Y || instruction == iLDS) {
    for (int k = 0; k < n; ++k) Emit2(instruction, LocationOperand(d, k), LocationOperand(s, k));
  } else if (IsPointerLoad(instruction)) {
    for (int k = 0; k < n; ++k) Emit1(instruction, LocationOperand(d, k));
  } else if (instruction == iLDI) {
    const int32_t dreg = RegisterOf(d);
    const bool zero = IsZeroConstant(s);
    for (int k = 0; k < n; ++k) {
      if (dreg + k >= 16) {
        Emit2(iLDI, LocationOperand(d, k), LocationOperand(s, k));
      } else if (zero) {
        Emit1(iCLR, LocationOperand(d, k));
      } else {
        LoadScratch(LocationOperand(s, k), lastLoaded);
        Emit2(iMOV, LocationOperand(d, k), RegOperand(kRegScratch));
      }
    }
  } else if (instruction == iMOV) {
    const int32_t dreg = RegisterOf(d);
    const int32_t sreg = RegisterOf(s);
    if (!SameLocation(d, s) && n > 0) {
      // A destination that starts inside the source bytes copied is written
      // from its top down, so that no byte is overwritten before it is read
      // (also when the destination is narrower: R21:R22 <- R20..R23).
      const bool downward = sreg >= 0 && dreg > sreg && dreg < sreg + n;
      const bool bytewise = (dreg & 1) != 0 || (sreg & 1) != 0 || s->IsConstant();
      // Widened from a signed source that the copy overwrites: its sign is
      // taken into R27 first.
      const bool signFirst = downward && d->Size > n && IsSigned(s);
      if (signFirst) LoadExtensionByte(s);
      auto mov = [&](int k) { Emit2(iMOV, LocationOperand(d, k), LocationOperand(s, k)); };
      auto movw = [&](int k) { Emit2(iMOVW, LocationOperand(d, k), LocationOperand(s, k)); };
      if (bytewise) {
        if (downward) {
          for (int k = n - 1; k >= 0; --k) mov(k);
        } else {
          for (int k = 0; k < n; ++k) mov(k);
        }
      } else if (downward) {
        if (n % 2 != 0) mov(n - 1);
        for (int k = (n / 2 - 1) * 2; k >= 0; k -= 2) movw(k);
      } else {
        for (int k = 0; k + 1 < n; k += 2) movw(k);
        if (n % 2 != 0) mov(n - 1);
      }
      if (signFirst) {
        for (int k = n; k < d->Size; ++k) Emit2(iMOV, LocationOperand(d, k), RegOperand(kRegScratch));
        return;
      }
    }
  } else {
    return NoInstruction(std::string("move with ") + InstructionName(instruction));
  }

  if (d->Size <= n) return;
  if (IsStore(instruction)) {
    LoadExtensionByte(s);
    for (int k = n; k < d->Size; ++k) {
      if (IsPointerStore(instruction)) {
        Emit1(instruction, RegOperand(kRegScratch));
      } else {
        Emit2(instruction, LocationOperand(d, k), RegOperand(kRegScratch));
      }
    }
  } else if (instruction == iMOV || instruction == iLDI) {
    ExtendTo(d, s, n);
  } else {
    // A load: the loaded bytes are extended in place.
    ExtendTo(d, RegisterView(d, s->TypeCode, n), n);
  }
}

// --- widening ------------------------------------------------------------------------

void TAVRCodeGen::ExtendTo(TSymbol* d, TSymbol* s, int first) {
  if (!InRegister(d) || !(InRegister(s) || s->IsConstant())) return NoInstruction("extension of " + s->Name);
  if (first >= d->Size) return;
  const int32_t dreg = RegisterOf(d);
  const bool known = IsKnownConstant(s);

  // Byte first.
  if (s->IsConstant()) {
    const TAvrOperand byte = known ? ImmOperand(ConstantByte(s, first)) : LocationOperand(s, first);
    if (dreg + first >= 16) {
      Emit2(iLDI, LocationOperand(d, first), byte);
    } else {
      Emit2(iLDI, RegOperand(kRegScratch), byte);
      Emit2(iMOV, LocationOperand(d, first), RegOperand(kRegScratch));
    }
  } else if (IsSigned(s)) {
    // A sign byte that the first written byte would overwrite is read into
    // R27 before anything is written.
    const int32_t top = RegisterOf(s) + s->Size - 1;
    const bool overwritten = top >= dreg + first && top < dreg + d->Size;
    if (dreg + first >= 16 && !overwritten) {
      Emit2(iLDI, LocationOperand(d, first), ImmOperand(0));
      Emit2(iSBRC, LocationOperand(s, s->Size - 1), ImmOperand(7));
      Emit2(iLDI, LocationOperand(d, first), ImmOperand(255));
    } else {
      LoadExtensionByte(s);
      Emit2(iMOV, LocationOperand(d, first), RegOperand(kRegScratch));
    }
  } else if (dreg + first >= 16) {
    Emit2(iLDI, LocationOperand(d, first), ImmOperand(0));
  } else {
    Emit2(iLDI, RegOperand(kRegScratch), ImmOperand(0));
    Emit2(iMOV, LocationOperand(d, first), RegOperand(kRegScratch));
  }

  // The bytes above it.
  for (int j = first + 1; j < d->Size; ++j) {
    if (dreg + j >= 16 && s->IsConstant()) {
      Emit2(iLDI, LocationOperand(d, j), ImmOperand(known ? ConstantByte(s, j) : 0));
    } else {
      Emit2(iMOV, LocationOperand(d, j), LocationOperand(d, first));
    }
  }
}

void TAVRCodeGen::LoadExtensionByte(TSymbol* s) { LoadExtensionByte(s, s); }

void TAVRCodeGen::LoadExtensionByte(TSymbol* s, TSymbol* copy) {
  if (s->IsConstant()) {
    const int32_t value = IsSigned(s) && IsKnownConstant(s) ? ConstantByte(s, s->Size) : 0;
    Emit2(iLDI, RegOperand(kRegScratch), ImmOperand(value));
    return;
  }
  if (!InRegister(s)) return NoInstruction("extension byte of " + s->Name);
  Emit2(iLDI, RegOperand(kRegScratch), ImmOperand(0));
  if (IsSigned(s)) {
    Emit2(iSBRC, LocationOperand(copy, copy->Size - 1), ImmOperand(7));
    Emit2(iLDI, RegOperand(kRegScratch), ImmOperand(255));
  }
}

// --- addresses and pointers ---------------------------------------------------------

void TAVRCodeGen::LoadAddress(TinstMIR& i) { LoadAddress(i.Dest, i.Src1, i.Width); }

void TAVRCodeGen::LoadAddress(TSymbol* d, TSymbol* s, int32_t width) {
  if (d == nullptr) InternalError("address load without a destination");
  if (width == kScratchSaveWidth) return MoveValue(d, SymSP);
  if (s == nullptr) InternalError("address load without a source");
  if (ThroughPointer(s)) return MoveValue(d, s->Referent);
  if (IsFrameVariable(s)) {
    const int32_t offset = FrameOffset(s);
    if (offset == 0) return MoveValue(d, SymY);
    const int dwidth = d->Size == 1 ? wiByte : d->Size == 2 ? wiWord : wiLongWord;
    return RunOwn(AddTable[static_cast<size_t>(dwidth)], opAdd, d, SymY, ConstantSymbol(offset), dwidth);
  }
  if (!InRegister(d)) return NoInstruction("address load into " + d->Name);
  const int32_t dreg = RegisterOf(d);
  auto load = [&](int k, const TAvrOperand& byte) {
    if (dreg + k >= 16) {
      Emit2(iLDI, LocationOperand(d, k), byte);
    } else {
      Emit2(iLDI, RegOperand(kRegScratch), byte);
      Emit2(iMOV, LocationOperand(d, k), RegOperand(kRegScratch));
    }
  };
  if (d->IntValue() == kAddressByte2Only) {
    // The 64 KB page of a far object stays symbolic even when the object's
    // address is fixed: the linker checks that the object does not cross a
    // page end where the code reads it within one page.
    TAvrOperand page = AddressByteOperand(s, 2);
    if (page.Kind == okImmediate && s->Address >= 0 && s->Kind == skConstant && s->Offset == 0)
      page = {s->Index, 0, okHigherAddr};
    return load(0, page);
  }
  const int32_t bytes = std::min<int32_t>(d->Size, 4);
  for (int k = 0; k < bytes; ++k) load(k, k < 3 ? AddressByteOperand(s, k) : ImmOperand(0));
}

void TAVRCodeGen::GenDeref(TinstMIR& i) {
  TSymbol* d = i.Dest;
  TSymbol* p = i.Src1;
  if (d == nullptr || p == nullptr) InternalError("dereference without an operand");
  if (!InRegister(d)) return NoInstruction("dereference into " + d->Name);
  TSymbol* target = i.Pointee;
  if (target == nullptr) target = RegisterView(d, d->TypeCode, d->Size);
  target->Referent = p;
  const bool inZ = p == SymZ || p->Name == "??Z" || (p->Space == spRx && p->Address == kRegZ);
  if (!inZ) MoveValue(SymZ, p);
  const bool single = d->Size == 1 && p->Name != "??Z";
  uint8_t instruction = single ? iLD_Z : iLD_ZPlus;
  if (PointsToConst(p)) {
    if (PointerKind(p) == pkFarCode) {
      instruction = single ? iELPM_Z : iELPM_ZPlus;
    } else {
      instruction = single ? iLPM_Z : iLPM_ZPlus;
    }
  }
  MoveBytes(d, target, instruction);
}

// --- truncated assignments and fixed registers ----------------------------------------

void TAVRCodeGen::AssignTruncated(TinstMIR& i, int n) { AssignTruncated(i.Dest, i.Src1, n); }

void TAVRCodeGen::AssignTruncated(TSymbol* d, TSymbol* s, int n) {
  if (d == nullptr || s == nullptr) InternalError("assignment without an operand");
  if (n == 1 ? d->Size < 1 : d->Size < n) return;
  if (d->Size == n) return GenAssign(d, s);
  TSymbol* view = NewOwnedSymbol();
  view->Assign(*d);
  view->Size = n;
  view->AccessWidth = kWholeAccessWidth;
  GenAssign(view, s);
}

void TAVRCodeGen::LoadR16(TSymbol* value, int32_t size) {
  TSymbol* reg = RegisterSymbol(16, size, value != nullptr && IsSigned(value) ? SignedTypeForSize(size) : tcNone);
  GenAssign(reg, value);
}

void TAVRCodeGen::LoadR20(TSymbol* value, int32_t size) {
  TSymbol* reg = RegisterSymbol(20, size, value != nullptr && IsSigned(value) ? SignedTypeForSize(size) : tcNone);
  GenAssign(reg, value);
}

void TAVRCodeGen::CopyRegisters(int32_t destReg, int32_t sourceReg, int32_t size) {
  GenAssign(RegisterSymbol(destReg, size), RegisterSymbol(sourceReg, size));
}

}  // namespace qb
