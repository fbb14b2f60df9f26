// Code records and operands: the emit operations every family appends
// through, the operand builders that turn a symbol and a byte number into an
// operand, and the location classes of a symbol.
#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

// --- records -----------------------------------------------------------------

namespace {

// The values are kept whole, the offsets only in their low 16 bits: an offset of -1 is stored as
// 0xFFFF.
void SetOperands(TCodeStruct& r, const TAvrOperand& a, const TAvrOperand& b) {
  r.SetKinds(a.Kind, b.Kind);
  r.Value1 = a.Value;
  r.Value2 = b.Value;
  r.Offset1 = static_cast<uint16_t>(a.Offset);
  r.Offset2 = static_cast<uint16_t>(b.Offset);
}

}  // namespace

// Emit0, Emit1 and EmitImm all end here. FlagsValid is cleared for every instruction, even one
// that leaves the processor flags alone, so a caller that knows the flags still hold must set it
// again after the call.
int32_t TAVRCodeGen::Emit2(uint8_t instruction, const TAvrOperand& op1, const TAvrOperand& op2) {
  auto r = std::make_unique<TCodeStruct>();
  r->Instruction = instruction;
  r->Kind = rkInstruction;
  r->FileIndex = static_cast<uint16_t>(CurrentFile);
  r->Line = static_cast<uint16_t>(CurrentLine);
  SetOperands(*r, op1, op2);
  FlagsValid = false;
  MarkRegistersOf(instruction, op1, op2);
  return Image->AddCode(std::move(r));
}

// Every register an instruction of the routine reads or writes joins the
// routine's register use, from which the linker takes what an interrupt
// entry saves. Y is left out: every routine that moves it saves and
// restores it around its frame.
void TAVRCodeGen::MarkRegistersOf(uint8_t instruction, const TAvrOperand& op1, const TAvrOperand& op2) {
  // Outside a routine there is no register use to add to, and the instruction is simply not
  // counted.
  if (CurrentRoutine == nullptr || CurrentRoutine->Routine == nullptr) return;
  const int64_t a = op1.Value + op1.Offset, b = op2.Value + op2.Offset;
  // Only a plain number can name a register. Other kinds pass a null pointer, so that the constant
  // 5 is not counted as R5.
  const uint32_t mask = InstructionRegisters(instruction, op1.Kind == okNumber ? &a : nullptr,
                                             op2.Kind == okNumber ? &b : nullptr);
  CurrentRoutine->Routine->UsedRegisters |= mask & ~(3u << kRegY);
}

int32_t TAVRCodeGen::Emit1(uint8_t instruction, const TAvrOperand& op) { return Emit2(instruction, op, {}); }

int32_t TAVRCodeGen::Emit0(uint8_t instruction) { return Emit2(instruction, {}, {}); }

// The caller names the register form, and a constant second operand turns it into the immediate
// one. Instructions not listed pass unchanged; AVR has no immediate ADD, for example. The
// immediate forms accept only R16 to R31 as first operand, which is not checked here.
int32_t TAVRCodeGen::EmitImm(uint8_t instruction, const TAvrOperand& op1, bool isConstant, const TAvrOperand& op2) {
  if (isConstant) {
    switch (instruction) {
      case iAND: instruction = iANDI; break;
      case iCP: instruction = iCPI; break;
      case iMOV: instruction = iLDI; break;
      case iOR: instruction = iORI; break;
      case iSBC: instruction = iSBCI; break;
      case iSUB: instruction = iSUBI; break;
      default: break;
    }
  }
  return Emit2(instruction, op1, op2);
}

// Unlike Emit2 this neither clears FlagsValid nor marks registers, so real instructions belong in
// Emit2. Only the three kinds tested below receive a source position.
int32_t TAVRCodeGen::EmitRecord(uint8_t kind, const TAvrOperand& op1, const TAvrOperand& op2, uint8_t instruction) {
  auto r = std::make_unique<TCodeStruct>();
  r->Kind = kind;
  r->Instruction = instruction;
  if (kind == rkLabel || kind == rkRoutineStart || kind == rkStatementStart) {
    r->FileIndex = static_cast<uint16_t>(CurrentFile);
    r->Line = static_cast<uint16_t>(CurrentLine);
  }
  SetOperands(*r, op1, op2);
  return Image->AddCode(std::move(r));
}

// --- symbols the generator makes ----------------------------------------------

TSymbol* TAVRCodeGen::NewOwnedSymbol() {
  // The generator owns the symbol. The returned pointer stays good while the list grows, because
  // the list moves its unique_ptr and not the symbol.
  OwnedSymbols.push_back(std::make_unique<TSymbol>());
  return OwnedSymbols.back().get();
}

// Gives a literal the smallest type that holds it, signed types first: 100 becomes a Short, 200 a
// Byte, 300 an Integer, 40000 a Word, 70000 a LongInt and 3000000000 a LongWord.
TSymbol* TAVRCodeGen::ConstantSymbol(int64_t value) {
  TSymbol* s = NewOwnedSymbol();
  s->SetKind(skLiteral);
  s->SetIntValue(value);
  uint8_t type = tcNone;
  int32_t size = 0;
  if (value >= -128 && value <= 127) {
    type = tcShort, size = 1;
  } else if (value >= 128 && value <= 255) {
    type = tcByte, size = 1;
  } else if (value >= 256 && value <= 32767) {
    type = tcInteger, size = 2;
  } else if (value >= 32768 && value <= 65535) {
    type = tcWord, size = 2;
  } else if (value >= 65536 && value <= 2147483647LL) {
    type = tcLongInt, size = 4;
  } else if (value >= -32768 && value <= -129) {
    type = tcInteger, size = 2;
  } else if (value < -32768) {
    type = tcLongInt, size = 4;
  } else if (value >= 2147483648LL && value <= 4294967295LL) {
    type = tcLongWord, size = 4;
  }
  // A value above 4294967295 matched no range; its symbol keeps the type and size it was created
  // with.
  if (type != tcNone) {
    s->SetTypeCode(type);
    s->Size = size;
    SetOperandClass(s);
  }
  s->Name = std::to_string(value);
  s->AsmName = s->Name;
  return s;
}

// --- location classes ---------------------------------------------------------

TSymbol* TAVRCodeGen::RootOf(const TSymbol* symbol) const { return OutermostOwner(symbol); }

namespace {

// An address plus offsets in the 32 bits of an operand, wrapping around: an
// absolute address near the top of that range is no data address of any
// device (the linker refuses the variable), and the sum must not overflow
// on the way there.
int32_t AddressSum(int32_t address, int64_t offset) {
  // For example 2147483647 plus 1 gives 0x80000000, read back as -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(address) + offset));
}

}  // namespace

// A symbol's own address wins. Otherwise a part takes the place of its outermost owner: offset 3
// in a record at 0x100 gives 0x103. On false the output is left untouched.
bool TAVRCodeGen::SymbolAddress(const TSymbol* s, int32_t& address) const {
  if (s == nullptr) return false;
  if (s->Address != kNoAddress && s->Address >= 0) {
    address = s->Address;
    return true;
  }
  const TSymbol* root = RootOf(s);
  if (root == nullptr || root == s || root->Address < 0) return false;
  address = AddressSum(root->Address, int64_t{root->Offset} + s->Offset);
  return true;
}

bool TAVRCodeGen::ThroughPointer(const TSymbol* s) const {
  return s != nullptr && s->Referent != nullptr && !s->IsConstant();
}

bool TAVRCodeGen::IsConstantOperand(const TSymbol* s) const { return s != nullptr && s->IsConstant(); }

bool TAVRCodeGen::InRegister(const TSymbol* s) const {
  if (s == nullptr || s->IsConstant() || ThroughPointer(s)) return false;
  int32_t address = 0;
  if (!SymbolAddress(s, address)) return false;
  const TSymbol* root = RootOf(s);
  if (root != nullptr && root->Space == spRx) return true;
  if (s->Space == spRx) return true;
  // Except on XMEGA, the register file also appears at data addresses 0 to 31, so such an address
  // means a register whatever the space says. On XMEGA those addresses are I/O registers.
  return address >= 0 && address <= 31 && !IsXmega();
}

// Immediate instructions such as LDI and CPI reach just this half of the register file.
bool TAVRCodeGen::InUpperRegister(const TSymbol* s) const {
  int32_t address = 0;
  return InRegister(s) && SymbolAddress(s, address) && address >= 16 && address <= 31;
}

bool TAVRCodeGen::InIoSpace(const TSymbol* s) const {
  if (s == nullptr || s->IsConstant() || ThroughPointer(s)) return false;
  const TSymbol* root = RootOf(s);
  const uint8_t space = root != nullptr ? root->Space : s->Space;
  if (space == spIo || s->Space == spIo) return true;
  if (space == spRx) return false;
  int32_t address = 0;
  if (!SymbolAddress(s, address)) return false;
  // The 64 I/O registers lie at data addresses 0x20 to 0x5F, I/O register 5 at 0x25 for instance;
  // on XMEGA both numberings are the same.
  return IsXmega() ? address >= 0 && address <= 0x3F : address >= 0x20 && address <= 0x5F;
}

bool TAVRCodeGen::InBitIoSpace(const TSymbol* s) const {
  int32_t address = 0;
  if (!InIoSpace(s) || !SymbolAddress(s, address)) return false;
  // SBI, CBI, SBIC and SBIS reach only the first 32 I/O registers.
  return IsXmega() ? address >= 0 && address <= 0x1F : address >= 0x20 && address <= 0x3F;
}

bool TAVRCodeGen::InDataMemory(const TSymbol* s) const {
  if (s == nullptr || s->IsConstant() || ThroughPointer(s)) return false;
  int32_t address = 0;
  if (SymbolAddress(s, address)) return address > (IsXmega() ? 0x3F : 0x5F);
  const TSymbol* root = RootOf(s);
  const uint8_t space = root != nullptr ? root->Space : s->Space;
  return space == spDefault || space == spSfr || space == spData;
}

bool TAVRCodeGen::IsFrameVariable(const TSymbol* s) const {
  return s != nullptr && !s->IsConstant() && !ThroughPointer(s) && IsFrameLocal(s) && !InRegister(s);
}

// Answers -1 for a symbol outside the registers, since 0 is a real one, R0.
int32_t TAVRCodeGen::RegisterOf(const TSymbol* s) const {
  int32_t address = 0;
  if (!InRegister(s) || !SymbolAddress(s, address)) return -1;
  return address;
}

// True means both symbols start at the same place; sizes are not compared. False does not prove
// them apart: a word at 0x100 and its second byte at 0x101 answer false.
bool TAVRCodeGen::SameLocation(const TSymbol* a, const TSymbol* b) const {
  if (a == nullptr || b == nullptr) return false;
  if (a == b) return true;
  if (a->IsConstant() || b->IsConstant() || ThroughPointer(a) || ThroughPointer(b)) return false;
  if (IsFrameVariable(a) || IsFrameVariable(b))
    return IsFrameVariable(a) && IsFrameVariable(b) && FrameOffset(a) == FrameOffset(b);
  int32_t x = 0, y = 0;
  // The register test matters on XMEGA, where the number 5 may be R5 or the I/O register at
  // address 5.
  if (SymbolAddress(a, x) && SymbolAddress(b, y)) return x == y && InRegister(a) == InRegister(b);
  const TSymbol* ra = RootOf(a);
  const TSymbol* rb = RootOf(b);
  return ra == rb && ra != nullptr && (a == ra ? 0 : a->Offset) == (b == rb ? 0 : b->Offset);
}

int TAVRCodeGen::WidthOf(const TSymbol* s) { return s == nullptr ? -1 : TypeIndexOf(s->TypeCode); }

bool TAVRCodeGen::IsSigned(const TSymbol* s) { return s != nullptr && IsSignedTypeCode(s->TypeCode); }

// Past the eight stored bytes the sign is repeated, so byte 9 of -1 is 0xFF.
uint8_t TAVRCodeGen::ConstantByte(const TSymbol* s, int k) {
  if (s == nullptr || k < 0) return 0;
  if (k < 8) return s->Value[static_cast<size_t>(k)];
  return (s->Value[7] & 0x80) != 0 ? 0xFF : 0x00;
}

// A field at offset 2 of a record at frame offset 5 gives 7. The 0 for a missing owner looks like
// a real offset, so ask IsFrameVariable first.
int32_t TAVRCodeGen::FrameOffset(const TSymbol* s) const {
  const TSymbol* root = RootOf(s);
  if (root == nullptr) return 0;
  return root->FrameOffset + (s == root ? 0 : s->Offset);
}

// --- operands -------------------------------------------------------------------

namespace {

bool IsAddressLiteral(const TSymbol* s) {
  return s->Kind == skLiteral && s->TypeCode == tcPointer && s->BaseType != nullptr;
}

}  // namespace

// The order of the tests matters: pointers and constants are settled before any place is looked
// up, and the frame before fixed addresses. What remains unplaced is left to the linker as a
// symbol index with an offset.
TAvrOperand TAVRCodeGen::LocationOperand(TSymbol* s, int k) {
  if (s == nullptr) InternalError("operand without a symbol");
  if (ThroughPointer(s)) return {s->Address, 0, okNumber};
  if (s->IsConstant()) {
    if (IsAddressLiteral(s)) return AddressByteOperand(s, k);
    if (!IsKnownConstant(s)) {
      TSymbol* root = RootOf(s);
      return {root->Index, (s == root ? 0 : s->Offset) + k, okExternConstByte};
    }
    return {ConstantByte(s, k), 0, okImmediate};
  }
  // This immediate is a distance within the frame, not a value. A local that was given a register
  // falls through to the next test.
  if (IsFrameLocal(s) && !InRegister(s)) return {FrameOffset(s) + k, 0, okImmediate};
  if (s->Address >= 0) return {AddressSum(s->Address, int64_t{s->Offset} + k), 0, okNumber};
  TSymbol* root = RootOf(s);
  const int32_t offset = (s == root ? 0 : s->Offset) + (root != nullptr ? root->Offset : 0) + k;
  if (root == nullptr || root->Address < 0) {
    CheckLinkerPlaces(root != nullptr ? root : s);
    return {root != nullptr ? root->Index : s->Index, offset, okSymbol};
  }
  return {AddressSum(root->Address, offset), 0, okNumber};
}

// Stops with an internal error when a routine's own variable arrives without a register or frame
// slot; otherwise the linker would be handed a variable it should never place.
void TAVRCodeGen::CheckLinkerPlaces(const TSymbol* root) const {
  if (root == nullptr || root->Address >= 0 || root->IsConstant() || root->Kind == skFunction ||
      root->Linkage == lkAbsolute || root->Linkage == lkExternal)
    return;
  switch (root->StorageClass) {
    case scLocal:
    case scParameter:
    case scTemporary:
    case scResult:
    case scAwaitingFrameSlot:
    case scNumberedCopy:
      InternalError("no register or frame slot for " + root->Name +
                    (root->AsmName.empty() || root->AsmName == root->Name ? std::string() : " (" + root->AsmName + ")"));
    default:
      return;
  }
}

// Byte k of an address: 0x1234 gives 0x34, 0x12 and 0 for k = 0, 1 and 2. Any other k gives 0.
TAvrOperand TAVRCodeGen::AddressByteOperand(TSymbol* s, int k) {
  if (s == nullptr) InternalError("address of nothing");
  if (k >= 3 || k < 0) return ImmOperand(0);
  if (s->Address >= 0) return ImmOperand((s->Address >> (8 * k)) & 0xFF);
  if (IsAddressLiteral(s)) {
    s = s->BaseType;
    if (s->Address >= 0) return ImmOperand((s->Address >> (8 * k)) & 0xFF);
  }
  TSymbol* root = RootOf(s);
  // The sum is formed before the byte is cut out, so a carry reaches the next byte: 0x01FF plus 1
  // has the high byte 0x02.
  if (root != nullptr && root != s && root->Address >= 0)
    return ImmOperand((AddressSum(root->Address, s->Offset) >> (8 * k)) & 0xFF);
  const uint8_t kind = k == 0 ? okLoAddr : k == 1 ? okHiAddr : okHigherAddr;
  // A frame local skips the check, which would stop on its storage class.
  if (!IsFrameLocal(s)) CheckLinkerPlaces(root != nullptr ? root : s);
  const int32_t index = root != nullptr ? root->Index : s->Index;
  return {index, s == root ? 0 : s->Offset, kind};
}

// Gives the bit number as a constant when the byte is already placed, and otherwise an operand the
// linker resolves. Only the low three bits count: position 11 is bit 3.
TAvrOperand TAVRCodeGen::BitNumberOperand(TSymbol* bit) {
  if (bit == nullptr) InternalError("bit operand without a symbol");
  if (bit->TypeCode == tcSBit) {
    const TSymbol* end = BitOwnerChainEnd(bit);
    const TSymbol* byte = end != nullptr ? end->Owner : nullptr;
    int32_t address = 0;
    if ((byte != nullptr && SymbolAddress(byte, address)) || !NeedsRelocation(bit))
      return ImmOperand(bit->BitPos & 7);
  }
  // A bit variable at a fixed address (absolute): its bit number is known.
  int32_t address = 0;
  if (bit->TypeCode == tcBit && SymbolAddress(bit, address)) return ImmOperand(bit->BitPos & 7);
  TAvrOperand op = LocationOperand(bit, 0);
  op.Kind = okBitPos;
  return op;
}

// Builds on the bit number: bit 3 becomes the mask 8, and a number still open becomes a mask the
// linker fills in.
TAvrOperand TAVRCodeGen::BitMaskOperand(TSymbol* bit) {
  TAvrOperand op = BitNumberOperand(bit);
  if (op.Kind == okImmediate) return ImmOperand(1 << (op.Value & 7));
  op.Kind = okBitMask;
  return op;
}

}  // namespace qb
