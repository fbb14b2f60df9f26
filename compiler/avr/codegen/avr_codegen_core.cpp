// The generator's frame: construction, handler tables, the main loop over a
// unit's intermediate instructions, line records, register bindings, operand
// type overrides, pointer loading, inline assembly and the opcode
// dispatchers.
#include <algorithm>

#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/ir/mir_machine.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

// Turns a unit's flat list of intermediate instructions into AVR instructions and records in
// Image. GenerateUnit walks the list and GenerateInstruction switches on the kind; an assignment
// goes through OperationTable to a dispatcher such as GenAdd, which picks the handler for the
// operand width from a second table. The handlers share the current routine, source position, exit
// label and pointer register symbols, so CreateRegisterSymbols has to run before the first
// instruction. A combination without a handler ends in a TCodeGenError. Reset drops what one unit
// left behind, symbols included.
std::unique_ptr<TVirtualCodeGen> NewAvrCodeGen() { return std::make_unique<TAVRCodeGen>(); }

TAVRCodeGen::TAVRCodeGen() : Image(std::make_unique<TQCLFile>(kQclFormatVersion)) {
  PointerRegisterName = "Z";
  BindHandlers();
  MakeConstants();
}

TAVRCodeGen::~TAVRCodeGen() = default;

void TAVRCodeGen::BindHandlers() {
  using G = TAVRCodeGen;
  // Indexed by the instruction's Operator, so the order of the entries must follow the operator
  // codes. Entry 24 is empty, and an instruction with that code raises the internal error in
  // GenerateInstruction.
  OperationTable = {&G::GenAdd,        &G::GenSub,       &G::GenMul,    &G::GenDiv,         &G::GenMod,
                    &G::GenEqual,      &G::GenNotEqual,  &G::GenGreater, &G::GenLess,      &G::GenGreaterEqual,
                    &G::GenLessEqual,  &G::GenShr,       &G::GenShl,    &G::GenAnd,         &G::GenOr,
                    &G::GenXor,        &G::GenLogicalNot, &G::GenComplement, &G::GenAddressOf, &G::GenDeref,
                    &G::GenTypeCast,   &G::GenTest,      &G::GenPush,   &G::GenAssign,      nullptr,
                    &G::GenSetBit};
  RegisterByteTable = {&G::LocationByte0, &G::LocationByte1, &G::LocationByte2, &G::LocationByte3,
                       &G::LocationByte4};
  AddressByteTable = {&G::AddressLow, &G::AddressHigh, &G::AddressHigher, &G::AddressZeroByte};

  // Short, integer and longint add and subtract with the unsigned handler of
  // their size; the pointer entries stay empty (GenAdd maps pointers).
  AddTable = {&G::AddByte, &G::AddWord, &G::AddLongWord, &G::AddByte, &G::AddWord,
              &G::AddLongWord, &G::AddFloat, &G::AddDouble, nullptr};
  SubTable = {&G::SubByte, &G::SubWord, &G::SubLongWord, &G::SubByte, &G::SubWord,
              &G::SubLongWord, &G::SubFloat, &G::SubDouble, nullptr};
  // The tables by width share one order: byte, word, long word, short, integer, longint, float,
  // double, pointer. A table may stop early, because Dispatch treats an index past the end like an
  // empty entry.
  MulTable = {&G::MulByte, &G::MulWord, &G::MulLongWord, &G::MulShort,
              &G::MulInteger, &G::MulLongInt, &G::MulFloat, &G::MulDouble};
  DivTable = {&G::DivByte, &G::DivWord, &G::DivLongWord, &G::DivShort,
              &G::DivInteger, &G::DivLongInt, &G::DivFloat, &G::DivDouble};
  ModTable = {&G::ModByte, &G::ModWord, &G::ModLongWord, &G::ModShort, &G::ModInteger, &G::ModLongInt};
  AndTable = {&G::AndByte, &G::AndWord, &G::AndLongWord, &G::AndByte, &G::AndWord, &G::AndLongWord};
  OrTable = {&G::OrByte, &G::OrWord, &G::OrLongWord, &G::OrByte, &G::OrWord, &G::OrLongWord};
  XorTable = {&G::XorByte, &G::XorWord, &G::XorLongWord, &G::XorByte, &G::XorWord, &G::XorLongWord};
  ComplementTable = {&G::ComplementByte, &G::ComplementWord, &G::ComplementLongWord,
                     &G::ComplementByte, &G::ComplementWord, &G::ComplementLongWord};
  // Signed widths have their own handlers here, since the bits that enter at the top of a right
  // shift depend on the sign.
  ShrTable = {&G::ShrByte, &G::ShrWord, &G::ShrLongWord, &G::ShrShort, &G::ShrInteger, &G::ShrLongInt};
  // Three entries are enough: GenShl maps the signed widths onto them before it dispatches.
  ShlTable = {&G::ShlByte, &G::ShlWord, &G::ShlLongWord};
  GreaterTable = {&G::GreaterByte,  &G::GreaterWord,    &G::GreaterLongWord, &G::GreaterShort, &G::GreaterInteger,
                  &G::GreaterLongInt, &G::GreaterFloat, &G::GreaterDouble,   nullptr};
  GreaterEqualTable = {&G::GreaterEqualByte,    &G::GreaterEqualWord,  &G::GreaterEqualLongWord,
                       &G::GreaterEqualShort,   &G::GreaterEqualInteger, &G::GreaterEqualLongInt,
                       &G::GreaterEqualFloat,   &G::GreaterEqualDouble,  nullptr};
  LessTable = {&G::LessByte,    &G::LessWord,  &G::LessLongWord, &G::LessShort, &G::LessInteger,
               &G::LessLongInt, &G::LessFloat, &G::LessDouble,   nullptr};
  LessEqualTable = {&G::LessEqualByte,    &G::LessEqualWord,  &G::LessEqualLongWord,
                    &G::LessEqualShort,   &G::LessEqualInteger, &G::LessEqualLongInt,
                    &G::LessEqualFloat,   &G::LessEqualDouble,  nullptr};
  EqualTable = {&G::EqualByte,    &G::EqualWord,  &G::EqualLongWord, &G::EqualShort, &G::EqualInteger,
                &G::EqualLongInt, &G::EqualFloat, &G::EqualDouble,   nullptr};
  NotEqualTable = {&G::NotEqualByte,    &G::NotEqualWord,  &G::NotEqualLongWord, &G::NotEqualShort,
                   &G::NotEqualInteger, &G::NotEqualLongInt, &G::NotEqualFloat, &G::NotEqualDouble, nullptr};
  LogicalNotTable = {&G::LogicalNotByte, &G::LogicalNotWord, &G::LogicalNotLongWord};
  TestTable = {&G::TestByte, &G::TestWord, &G::TestLongWord};
  // Integer can share the short entry because the source is loaded as four bytes whatever its
  // size. The handlers differ only in calling the signed or the unsigned run-time conversion.
  ToFloatTable = {&G::ToFloatFromByte, &G::ToFloatFromWord, &G::ToFloatFromLongWord,
                  &G::ToFloatFromShort, &G::ToFloatFromShort, &G::ToFloatFromLongInt};
  FromFloatTable = {&G::FromFloatToByte, &G::FromFloatToWord, &G::FromFloatToLongWord,
                    &G::FromFloatToShort, &G::FromFloatToShort, &G::FromFloatToLongInt};
}

void TAVRCodeGen::MakeConstants() {
  Zero = ConstantSymbol(0);
  One = ConstantSymbol(1);
  MinusOne = ConstantSymbol(-1);
}

// Order matters in here: the pointers to generator-owned symbols are cleared along with the
// symbols themselves, and the constants are made again only after that. The register symbols stay
// null until GenerateUnit creates them.
void TAVRCodeGen::Reset() {
  DeferredPops.clear();
  PendingBindings.clear();
  PushPops.Clear();
  FrameBuilt = false;
  LocalsSize = 0;
  if (LabelList != nullptr) LabelList->Clear();
  SymX = SymY = SymZ = SymR0 = SymR1 = SymR27 = SymSP = SymSPL = SymSREG = nullptr;
  OperandCopy1 = OperandCopy2 = nullptr;
  OwnedSymbols.clear();
  Image->Clear();
  FlagsValid = false;
  CurrentFile = CurrentLine = 0;
  // A line record is written only for lines above 0, so -1 matches none of them and the first one
  // of the next unit is always written.
  LastRecordFile = LastRecordLine = -1;
  ArgBytes.clear();
  CurrentRoutine = nullptr;
  Routines = nullptr;
  CurrentIndex = -1;
  NextInstr = nullptr;
  ExitLabel = -1;
  MakeConstants();
}

// --- device queries ----------------------------------------------------------

bool TAVRCodeGen::IsXmega() const { return McuInfo != nullptr && McuInfo->IsXmega(); }
bool TAVRCodeGen::HasMultiplier() const { return McuInfo != nullptr && McuInfo->HasHardwareMultiplier(); }
// Without device data the answers are no XMEGA, no multiplier and small flash, so frames are then
// laid out for a two-byte return address.
bool TAVRCodeGen::SmallFlash() const { return McuInfo == nullptr || McuInfo->IsFlashAtMost64KWords(); }

// --- internal errors ---------------------------------------------------------

void TAVRCodeGen::InternalError(const std::string& text) const {
  // The routine name is empty for errors raised outside a routine; file and line are those of the
  // instruction GenerateInstruction took up last.
  const std::string routine = CurrentRoutine != nullptr ? CurrentRoutine->Name : std::string();
  throw TCodeGenError(text, routine, CurrentFile, CurrentLine);
}

// Ends in a throw, so a return that a caller places after it is not reached.
void TAVRCodeGen::NoInstruction(const std::string& what) const { InternalError("no code for " + what); }

void TAVRCodeGen::NotBuilt(const std::string& what) const {
  InternalError("no code for " + what + " (this operation is not available yet)");
}

// --- register pseudo-symbols -------------------------------------------------

TSymbol* TAVRCodeGen::RegisterSymbol(int32_t reg, int32_t size, uint8_t typeCode) {
  // Wraps a register or register group as a variable so that the ordinary move and arithmetic
  // helpers can take it as an operand. The reg argument is the lowest register: RegisterSymbol(24,
  // 2) stands for R24:R25. The generator owns the symbol, and it lasts until Reset.
  TSymbol* s = NewOwnedSymbol();
  s->SetKind(skVariable);
  // Without a given type the symbol is unsigned. A size other than 1 or 2 becomes a long word in
  // type while Size keeps the number passed in.
  if (typeCode == tcNone) typeCode = size == 1 ? tcByte : size == 2 ? tcWord : tcLongWord;
  s->SetTypeCode(typeCode);
  s->Signedness = IsSignedTypeCode(typeCode) ? sgSigned : sgUnsigned;
  s->Size = size;
  s->Address = reg;
  // This space makes Address a register number instead of a memory address; IsPointerRegister
  // relies on the pair.
  s->Space = spRx;
  s->StorageClass = scTemporary;
  s->Name = "R" + std::to_string(reg);
  s->AsmName = s->Name;
  return s;
}

void TAVRCodeGen::CreateRegisterSymbols() {
  SymX = RegisterSymbol(kRegX, 2);
  SymX->Name = SymX->AsmName = "X";
  SymY = RegisterSymbol(kRegY, 2);
  SymY->Name = SymY->AsmName = "Y";
  SymZ = RegisterSymbol(kRegZ, 2);
  SymZ->Name = SymZ->AsmName = "Z";
  SymR0 = RegisterSymbol(0, 1);
  SymR1 = RegisterSymbol(1, 1);
  SymR27 = RegisterSymbol(kRegScratch, 1);

  // SP has no address of its own: it is owned by the device's SPL, so its
  // two bytes are SPL and the register after it, SPH.
  SymSPL = FindRegister ? FindRegister("SPL") : nullptr;
  // Fallback for when no lookup is installed or the device does not list the register.
  if (SymSPL == nullptr) {
    SymSPL = NewOwnedSymbol();
    SymSPL->SetKind(skVariable);
    SymSPL->SetTypeCode(tcByte);
    SymSPL->Size = 1;
    SymSPL->Name = SymSPL->AsmName = "SPL";
    // These are data-space addresses. Classic AVR maps I/O registers 0x20 above their I/O address,
    // so 0x3D becomes 0x5D, while XMEGA maps them without an offset. SREG below follows the same
    // rule with 0x3F and 0x5F.
    SymSPL->Address = IsXmega() ? 0x3D : 0x5D;
    SymSPL->Space = spIo;
    SymSPL->Linkage = lkAbsolute;
  }
  SymSP = NewOwnedSymbol();
  SymSP->SetKind(skVariable);
  SymSP->SetTypeCode(tcWord);
  SymSP->Signedness = sgUnsigned;
  SymSP->Size = 2;
  SymSP->Name = SymSP->AsmName = "SP";
  SymSP->Space = spIo;
  SymSP->Owner = SymSPL;

  SymSREG = FindSymbol ? FindSymbol("SREG") : nullptr;
  if (SymSREG == nullptr) {
    SymSREG = NewOwnedSymbol();
    SymSREG->SetKind(skVariable);
    SymSREG->SetTypeCode(tcByte);
    SymSREG->Size = 1;
    SymSREG->Name = SymSREG->AsmName = "SREG";
    SymSREG->Address = IsXmega() ? 0x3F : 0x5F;
    SymSREG->Space = spIo;
    SymSREG->Linkage = lkAbsolute;
  }
}

// Collects one bit for each register the current routine touches; register 24 sets 0x01000000.
// GenRoutineEnd merges the mask into the routine's information record, so code that writes a
// register directly has to report it here. Calls outside a routine and numbers beyond 0 to 31 are
// ignored, which also keeps the shift within the 32-bit mask.
void TAVRCodeGen::MarkUsed(int32_t reg) {
  if (CurrentRoutine == nullptr || CurrentRoutine->Routine == nullptr || reg < 0 || reg > 31) return;
  CurrentRoutine->Routine->UsedRegisters |= 1u << reg;
}

// --- the main loop -------------------------------------------------------------

void TAVRCodeGen::GenerateUnit(TMIRmachine& machine) { GenerateUnit(machine.List()); }

// The list holds the instructions of all routines one after another, with begin and end markers
// between them. Routines, CurrentIndex and NextInstr give handlers a view of the neighbouring
// instructions and are valid only while this loop runs.
void TAVRCodeGen::GenerateUnit(std::vector<std::unique_ptr<TinstMIR>>& routines) {
  CreateRegisterSymbols();
  EmitUsedSymbols();
  Routines = &routines;
  for (size_t n = 0; n < routines.size(); ++n) {
    TinstMIR* instruction = routines[n].get();
    if (instruction == nullptr) continue;
    CurrentIndex = static_cast<int32_t>(n);
    // This is null at the end of the list and also when the next entry is empty; a return then
    // emits its jump instead of falling through.
    NextInstr = n + 1 < routines.size() ? routines[n + 1].get() : nullptr;
    GenerateInstruction(*instruction);
  }
  // Bindings queued by the last instructions have no later instruction to flush them.
  WritePendingBindings();
  Routines = nullptr;
  CurrentIndex = -1;
  NextInstr = nullptr;
}

void TAVRCodeGen::GenerateInstruction(TinstMIR& i) {
  // At a routine begin the line record has to wait until GenRoutineStart has written the routine's
  // start record.
  if (i.Kind != ikRoutineBegin) WriteLineRecord(i);
  // Set before the switch so that errors and the instructions built by RunOwn carry the right
  // source position.
  CurrentFile = i.FileIndex;
  CurrentLine = i.Line;
  // Queued bindings are written behind the code of the next instruction that leaves this flag set.
  bool writePending = true;

  switch (i.Kind) {
    case ikAssign: {
      // The overrides come first because they replace the source operands, and both the pointer
      // load and the handler have to see the replacements.
      ApplyOperandTypes(i);
      LoadPointerRegisters(i);
      const TInstrHandler handler = i.Operator < OperationTable.size() ? OperationTable[i.Operator] : nullptr;
      if (handler == nullptr)
        InternalError("no code for the intermediate operator " + std::to_string(i.Operator));
      (this->*handler)(i);
      break;
    }
    case ikGoto:
      EmitJump(i.Target);
      // What PushPops has noted holds for straight-line code only, so it is dropped wherever
      // control can leave or enter: jumps, calls, labels and routine starts.
      PushPops.Clear();
      break;
    case ikCondJump:
      ApplyOperandTypes(i);
      LoadPointerRegisters(i);
      GenIf(i);
      PushPops.Clear();
      break;
    case ikCall:
      GenCall(i);
      PushPops.Clear();
      break;
    case ikReturn:
      // GenRoutineEnd places the exit label first, so a return directly before it simply falls
      // through. Queued bindings then wait until the routine end has been generated.
      if (NextInstr != nullptr && NextInstr->Kind == ikRoutineEnd) {
        writePending = false;
      } else {
        EmitJump(ExitLabel);
      }
      break;
    case ikLabel:
      PlaceLabel(i.Target);
      PushPops.Clear();
      break;
    case ikRoutineBegin:
      if (i.Src1 == nullptr) InternalError("routine begin without a routine");
      if (LabelList != nullptr) LabelList->Prefix = i.Src1->Name;
      CurrentRoutine = i.Src1;
      GenRoutineStart(i.Src1);
      WriteLineRecord(i);
      PushPops.Clear();
      break;
    case ikRoutineEnd:
      if (i.Src1 == nullptr) InternalError("routine end without a routine");
      GenRoutineEnd(i.Src1);
      break;
    case ikAsm:
      EmitInlineAsm(i);
      break;
    case ikPop:
      PopValue(i);
      break;
    case ikInitialise:
      GenInitGroup(CurrentIndex);
      break;
    case ikVarLocation:
      // A positive tag means that the binding counts only after the next instruction, so it is
      // queued; the others are recorded at this point in the code.
      if (i.Tag > 0) {
        PendingBindings.push_back(&i);
      } else {
        WriteBinding(i);
      }
      // A binding must not flush the queue, or a run of several would not wait for the instruction
      // they belong to.
      writePending = false;
      break;
    default:  // no code
      break;
  }
  if (writePending) WritePendingBindings();
}

void TAVRCodeGen::WriteLineRecord(const TinstMIR& i) {
  if (!LineRecords || i.Line <= 0) return;
  if (i.FileIndex == LastRecordFile && i.Line == LastRecordLine) return;
  LastRecordFile = i.FileIndex;
  LastRecordLine = i.Line;
  EmitRecord(rkSourceLine, {i.FileIndex, 0, okNone}, {i.Line, 0, okNone});
}

void TAVRCodeGen::WriteBinding(TinstMIR& binding) {
  TSymbol* variable = binding.Dest;
  TSymbol* reg = binding.Src1;
  // A binding without a variable, or whose register symbol has no register assigned, leaves no
  // record.
  if (variable == nullptr || reg == nullptr || reg->Address < 0) return;
  EmitRecord(rkRegister, {variable->Index, 0, okSymbol}, {reg->Address, 0, okNumber},
             static_cast<uint8_t>(binding.Tag > 0 ? 1 : 0));
}

void TAVRCodeGen::WritePendingBindings() {
  // The queue is emptied from the back: bindings queued as A, B are written as B, A.
  while (!PendingBindings.empty()) {
    TinstMIR* binding = PendingBindings.back();
    PendingBindings.pop_back();
    WriteBinding(*binding);
  }
}

void TAVRCodeGen::EmitJump(int32_t label) { Emit1(iJMP, LabelOperand(label)); }

void TAVRCodeGen::PlaceLabel(int32_t label) { EmitRecord(rkLabel, {label, 0, okNone}); }

// --- operand type overrides and pointer registers ----------------------------

namespace {

// Maps a width index to bytes. Whatever is not listed counts as four bytes, float and double
// included.
int32_t SizeOfWidth(int width) {
  switch (width) {
    case wiByte:
    case wiShort: return 1;
    case wiWord:
    case wiInteger:
    case wiPointer: return 2;
    default: return 4;
  }
}

}  // namespace

// Applies a cast that holds for one instruction only. The operand is replaced by a retyped copy,
// because the original symbol may be used by other instructions and has to keep its own type. The
// copies belong to the generator and live until Reset.
void TAVRCodeGen::ApplyOperandTypes(TinstMIR& i) {
  auto apply = [this](TSymbol*& operand, TSymbol* override, TSymbol*& copySlot) {
    if (override == nullptr || operand == nullptr) return;
    TSymbol* copy = NewOwnedSymbol();
    copy->Assign(*operand);
    if (override->TypeCode == tcNone) {
      // No type: the override is a constant holding a width index.
      const int width = static_cast<int>(override->IntValue());
      // Type codes run one above the width indexes: integer, width 4, becomes type code 5 with a
      // size of 2.
      copy->TypeCode = static_cast<uint8_t>(width + 1);
      copy->Size = SizeOfWidth(width);
      copy->Signedness = IsSignedTypeCode(copy->TypeCode) ? sgSigned : sgUnsigned;
    } else {
      copy->TypeCode = override->TypeCode;
      copy->Size = override->Size;
      copy->Signedness = override->Signedness;
      // A value read as a pointer takes the pointer's type chain too: the
      // memory it points into (RAM, near or far code) is read from there.
      if (override->TypeCode == tcPointer) {
        copy->BaseType = override->BaseType;
        copy->IsTypeDecl = override->IsTypeDecl;
      }
    }
    operand = copy;
    copySlot = copy;
  };
  apply(i.Src1, i.Src1Cast, OperandCopy1);
  apply(i.Src2, i.Src2Cast, OperandCopy2);
}

namespace {

// Tells whether a pointer is already held in the given register pair, either by its reserved name
// or because it is a register symbol of at most two bytes at that address. It saves
// LoadPointerRegisters a needless move.
bool IsPointerRegister(const TSymbol* p, int reg, const char* name) {
  if (p == nullptr) return false;
  if (p->Name == name) return true;
  return p->Space == spRx && p->Address == reg && p->Size <= 2;
}

}  // namespace

// Prepares operands that are reached through a pointer, so that the handlers find the address in a
// pointer register. It has to run directly before the handler, since other code may use Z.
void TAVRCodeGen::LoadPointerRegisters(TinstMIR& i) {
  for (TSymbol* operand : {i.Src1, i.Src2}) {
    if (operand == nullptr || !ThroughPointer(operand)) continue;
    // Referent is the pointer variable itself; the operand stands for the memory it points to.
    TSymbol* pointer = operand->Referent;
    if (pointer == SymZ || IsPointerRegister(pointer, kRegZ, "??Z")) continue;
    MoveValue(SymZ, pointer);
  }
  if (i.Dest != nullptr && ThroughPointer(i.Dest)) {
    TSymbol* pointer = i.Dest->Referent;
    // A destination pointer with this name is kept in X, which leaves Z to a source pointer loaded
    // above. X is marked as used even though no code is emitted for it here.
    if (pointer->Name == "??X") {
      MarkUsed(kRegX);
      if (pointer != SymX && !IsPointerRegister(pointer, kRegX, "??X")) MoveValue(SymX, pointer);
    } else if (pointer != SymZ && !IsPointerRegister(pointer, kRegZ, "??Z")) {
      MoveValue(SymZ, pointer);
    }
  }
}

// --- inline assembly ----------------------------------------------------------

void TAVRCodeGen::EmitInlineAsm(TinstMIR& i) {
  std::shared_ptr<TMIRAsmOpnds> operands = i.AsmOperands;
  // A label defined in the block ("name:") places that label.
  if (i.Tag == -1 && operands && operands->OperandA.Present && (operands->OperandA.Kind & 0x0F) == okLabel) {
    // As with an ordinary label, control may arrive here from elsewhere, so PushPops is cleared
    // too.
    PlaceLabel(operands->OperandA.Value);
    PushPops.Clear();
    i.AsmOperands.reset();
    return;
  }
  auto operand = [](const TAsmOperandRec& rec) {
    TAvrOperand op;
    // The low four bits hold the operand kind and the rest is masked off: 0x25 gives kind 5. The
    // label tests in this method use the same mask.
    op.Kind = static_cast<uint8_t>(rec.Kind & 0x0F);
    op.Offset = rec.Offset;
    switch (op.Kind) {
      case okSymbol:
      case okExternConstByte:
      case okLoAddr:
      case okHiAddr:
      case okHigherAddr:
      case okBitPos:
      case okBitMask:
        // Kinds that refer to a symbol are emitted by the symbol's index; without a symbol the raw
        // value is used.
        op.Value = rec.Symbol != nullptr ? rec.Symbol->Index : rec.Value;
        break;
      default:
        op.Value = rec.Value;
        break;
    }
    return op;
  };
  TAvrOperand a, b;
  if (operands) {
    a = operand(operands->OperandA);
    b = operand(operands->OperandB);
  }
  // A label defined in the block: its place in the code.
  if (i.Tag < 0 && operands && operands->OperandA.Present && (operands->OperandA.Kind & 0x0F) == okLabel) {
    PlaceLabel(operands->OperandA.Value);
    i.AsmOperands.reset();
    return;
  }
  // From here on the tag is the opcode and has to fit in one byte, as the cast below would
  // otherwise cut it to a different instruction.
  if (i.Tag < 0 || i.Tag > 255) InternalError("inline assembly without an instruction");
  const int32_t index = Emit2(static_cast<uint8_t>(i.Tag), a, b);
  // The width can be stored only now, because Emit2 returns the index of the record it has just
  // added.
  Image->Code[static_cast<size_t>(index)]->Kind = static_cast<uint8_t>(InstrOperandWidth(i));
  if (operands && operands->Symbols && AddCallee) {
    // Routines named inside an assembly block have no call instruction of their own, so they are
    // reported as callees here.
    for (TSymbol* s : *operands->Symbols) {
      if (s != nullptr && s->TypeCode == tcRoutine) AddCallee(CurrentRoutine, s->AsmName);
    }
  }
  i.AsmOperands.reset();
}

// --- opcode dispatchers ---------------------------------------------------------

void TAVRCodeGen::Dispatch(const TInstrHandler* table, size_t size, int width, TinstMIR& i, const char* what) {
  // A negative width, one past the end of the table and an empty entry all lead to the same error.
  // Subtraction at pointer width is an example: its entry is null.
  const TInstrHandler handler =
      width >= 0 && static_cast<size_t>(width) < size ? table[static_cast<size_t>(width)] : nullptr;
  if (handler == nullptr) {
    NoInstruction(std::string(what) + " of width " + std::to_string(width));
    return;
  }
  (this->*handler)(i);
}

namespace {

// The width taken from the destination when the intermediate code left it
// open: its width hint when below 4, else its size, minus one. The width
// stays marked as not fixed by the intermediate code.
void FixWidthFromDest(TinstMIR& i) {
  if (i.OwnWidth != 0 || i.Dest == nullptr) return;
  // A hint of 4 or more counts as no hint. With a hint of 2 the width becomes 1, the word entry;
  // without a hint, a destination of one byte gives 0, the byte entry.
  const int32_t bytes = i.Dest->AccessWidth < 4 ? i.Dest->AccessWidth : i.Dest->Size;
  i.Width = bytes - 1;
}

bool IsBitWidth(int width) { return width == wiSBit || width == wiBit; }

}  // namespace

void TAVRCodeGen::GenAdd(TinstMIR& i) {
  FixWidthFromDest(i);
  int width = InstrOperandWidth(i);
  if (width == wiPointer) {
    const int32_t size = i.Dest != nullptr ? i.Dest->Size : 2;
    // Pointer additions borrow an unsigned handler chosen by the destination's size: 1 takes byte,
    // 2 and 3 take word, larger ones long word. Without a destination two bytes are assumed.
    width = size == 1 ? wiByte : size <= 3 ? wiWord : wiLongWord;
  }
  Dispatch(AddTable.data(), AddTable.size(), width, i, "add");
}

void TAVRCodeGen::GenSub(TinstMIR& i) {
  FixWidthFromDest(i);
  Dispatch(SubTable.data(), SubTable.size(), InstrOperandWidth(i), i, "subtract");
}

// Narrowing to the destination is possible because the low bytes of a product depend only on the
// low bytes of the factors: 300 * 2 = 600 has the low byte 88, and so does 44 * 2.
void TAVRCodeGen::GenMul(TinstMIR& i) {
  FixWidthFromDest(i);
  Dispatch(MulTable.data(), MulTable.size(), InstrOperandWidth(i), i, "multiply");
}

// The destination must not set the width here, because the high bytes of the dividend affect the
// low bytes of the quotient: 300 / 2 is 150, but the low byte of 300 alone gives 44 / 2 = 22.
// Modulo follows the same rule.
void TAVRCodeGen::GenDiv(TinstMIR& i) { Dispatch(DivTable.data(), DivTable.size(), InstrOperandWidth(i), i, "divide"); }

void TAVRCodeGen::GenMod(TinstMIR& i) { Dispatch(ModTable.data(), ModTable.size(), InstrOperandWidth(i), i, "modulo"); }

void TAVRCodeGen::GenEqual(TinstMIR& i) {
  // The width comes from the operands, as a comparison's destination holds only a truth value and
  // says nothing about their size. The other relations do the same.
  const int width = InstrOperandWidth(i);
  // Bit operands bypass the table, which covers whole-byte types only.
  if (IsBitWidth(width)) return EqualBit(i);
  Dispatch(EqualTable.data(), EqualTable.size(), width, i, "equal");
}

void TAVRCodeGen::GenNotEqual(TinstMIR& i) {
  const int width = InstrOperandWidth(i);
  if (IsBitWidth(width)) return NotEqualBit(i);
  Dispatch(NotEqualTable.data(), NotEqualTable.size(), width, i, "not equal");
}

void TAVRCodeGen::GenGreater(TinstMIR& i) {
  Dispatch(GreaterTable.data(), GreaterTable.size(), InstrOperandWidth(i), i, "greater");
}

void TAVRCodeGen::GenLess(TinstMIR& i) { Dispatch(LessTable.data(), LessTable.size(), InstrOperandWidth(i), i, "less"); }

void TAVRCodeGen::GenGreaterEqual(TinstMIR& i) {
  Dispatch(GreaterEqualTable.data(), GreaterEqualTable.size(), InstrOperandWidth(i), i, "greater or equal");
}

void TAVRCodeGen::GenLessEqual(TinstMIR& i) {
  Dispatch(LessEqualTable.data(), LessEqualTable.size(), InstrOperandWidth(i), i, "less or equal");
}

void TAVRCodeGen::GenShr(TinstMIR& i) {
  // The destination's size is left out, since high bits move down into the result: 0x0100 >> 1 is
  // 0x80, while the low byte alone would give 0.
  Dispatch(ShrTable.data(), ShrTable.size(), InstrOperandWidth(i), i, "shift right");
}

void TAVRCodeGen::GenShl(TinstMIR& i) {
  FixWidthFromDest(i);
  int width = InstrOperandWidth(i);
  // Signed widths 3 to 5 become 0 to 2, so integer (4) uses the word handler (1). A left shift
  // gives the same bits for signed and unsigned values.
  if (width >= wiShort && width <= wiLongInt) width -= 3;
  Dispatch(ShlTable.data(), ShlTable.size(), width, i, "shift left");
}

void TAVRCodeGen::GenAnd(TinstMIR& i) {
  FixWidthFromDest(i);
  const int width = InstrOperandWidth(i);
  // Bits go through one shared routine that is told which AVR instruction to use; or and exclusive
  // or differ only in that opcode.
  if (IsBitWidth(width)) return BitLogic(i, iAND);
  Dispatch(AndTable.data(), AndTable.size(), width, i, "and");
}

void TAVRCodeGen::GenOr(TinstMIR& i) {
  FixWidthFromDest(i);
  const int width = InstrOperandWidth(i);
  if (IsBitWidth(width)) return BitLogic(i, iOR);
  Dispatch(OrTable.data(), OrTable.size(), width, i, "or");
}

void TAVRCodeGen::GenXor(TinstMIR& i) {
  FixWidthFromDest(i);
  const int width = InstrOperandWidth(i);
  if (IsBitWidth(width)) return BitLogic(i, iEOR);
  Dispatch(XorTable.data(), XorTable.size(), width, i, "exclusive or");
}

void TAVRCodeGen::GenComplement(TinstMIR& i) {
  FixWidthFromDest(i);
  const int width = InstrOperandWidth(i);
  if (IsBitWidth(width)) return NotBit(i.Dest, i.Src1);
  Dispatch(ComplementTable.data(), ComplementTable.size(), width, i, "complement");
}

void TAVRCodeGen::GenAddressOf(TinstMIR& i) { LoadAddress(i); }

// Lets the generator reuse a handler for a step of its own by wrapping the operands in a temporary
// instruction. The handler is called directly, without type overrides or pointer loading, so
// operands must arrive ready to use. The instruction lives on the stack, and its address must not
// be kept after the call.
void TAVRCodeGen::RunOwn(TInstrHandler handler, uint8_t op, TSymbol* dest, TSymbol* src1, TSymbol* src2,
                         int32_t width) {
  TinstMIR own;
  own.Kind = ikAssign;
  own.Operator = op;
  own.Dest = dest;
  own.Src1 = src1;
  own.Src2 = src2;
  own.Width = width;
  // Marks the width as fixed, so that FixWidthFromDest leaves the caller's choice alone.
  own.OwnWidth = 1;
  own.FileIndex = CurrentFile;
  own.Line = CurrentLine;
  (this->*handler)(own);
}

}  // namespace qb
