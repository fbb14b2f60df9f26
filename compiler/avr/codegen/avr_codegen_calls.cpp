// Calls, arguments and stack operations. Arguments travel on the hardware
// stack, most significant byte first; the caller pushes them, calls, and
// afterwards moves SP back over them. A direct call is followed by the
// callee's signature records, which the linker compares with the routine it
// reaches. A pop that a save push would immediately undo is removed together
// with that push.
#include <algorithm>
#include <string>

#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

namespace {

// Width index of a type code as a signature byte.
uint8_t SignatureWidth(uint8_t typeCode) { return static_cast<uint8_t>((typeCode & 0x7F) - 1); }

}  // namespace

// --- calls ----------------------------------------------------------------------

void TAVRCodeGen::GenCall(TinstMIR& i) {
  TSymbol* callee = i.Src1;
  if (callee == nullptr) InternalError("call without a routine");
  // A call written through the pointer ("p^(...)") names the dereference,
  // whose referent is the pointer.
  if (callee->TypeCode != tcPointer && callee->Referent != nullptr && callee->Referent->TypeCode == tcPointer)
    callee = callee->Referent;
  // ICALL takes its target address from Z, so the pointer's value has to be there first. The move
  // is skipped when the callee already is Z.
  if (callee->TypeCode == tcPointer) {
    // Through a routine pointer.
    if (!SameLocation(SymZ, callee)) MoveValue(SymZ, callee);
    MarkUsed(kRegZ);
    MarkUsed(kRegZ + 1);
    Emit0(iICALL);
  } else {
    if (AddCallee) AddCallee(CurrentRoutine, callee->AsmName);
    Emit1(iCALL, LocationOperand(callee, 0));
    // The header goes out before the number of signature bytes is known, so its index is kept and
    // Value2 is filled in once EmitSignature has returned the count.
    const int32_t header = EmitRecord(rkSignature, {}, {});
    const int32_t count = EmitSignature(callee);
    Image->Code[static_cast<size_t>(header)]->Value2 = count;
  }
  // Release the argument bytes of this call.
  int32_t bytes = 0;
  // GenPush added up these bytes under the same Tag. The entry is erased even when SP is not moved
  // below, so a later call that reuses the tag starts from zero.
  if (const auto pushed = ArgBytes.find(i.Tag); pushed != ArgBytes.end()) {
    bytes = pushed->second;
    ArgBytes.erase(pushed);
  }
  const TSymbol* routine = RoutineOf(callee);
  const bool hasParams =
      routine != nullptr && routine->Routine != nullptr && routine->Routine->Params && !routine->Routine->Params->empty();
  if (!hasParams || bytes <= 0) return;
  // SP cannot be added to directly, so it goes through X, whose old contents are lost. The stack
  // grows downwards, so adding releases: three argument bytes pushed from SP 0x08F0 leave 0x08ED,
  // and adding 3 gives 0x08F0 again.
  MarkUsed(kRegX);
  MarkUsed(kRegX + 1);
  Emit2(iIN, RegOperand(kRegX), LocationOperand(SymSP, 0));
  Emit2(iIN, RegOperand(kRegX + 1), LocationOperand(SymSP, 1));
  AddWordConstant(SymX, SymX, bytes);
  Emit2(iOUT, LocationOperand(SymSP, 0), RegOperand(kRegX));
  Emit2(iOUT, LocationOperand(SymSP, 1), RegOperand(kRegX + 1));
}

// Builds the signature as one byte for the result, one for each parameter and one for the frame
// space, then packs these into records. Returns the number of signature bytes, not of records: 17
// parameters give 19 bytes, which take two records, the second holding one byte and 17 zeros.
int32_t TAVRCodeGen::EmitSignature(TSymbol* routine) {
  std::vector<uint8_t> bytes;
  const TSymbol* content = RoutineOf(routine);
  const TSymbol* result = ResultTypeOf(routine);
  bytes.push_back(SignatureWidth(result != nullptr ? result->TypeCode : tcVoid));
  if (content != nullptr && content->Routine != nullptr && content->Routine->Params) {
    for (const TSymbol* p : *content->Routine->Params) {
      if (p == nullptr) continue;
      int value = SignatureWidth(p->TypeCode);
      // The two marks add up, so a parameter of width 3 gives 3 as it is, 103 in spRx, 53 by
      // reference and 153 with both.
      if (p->Space == spRx) value += 100;
      if (p->ByRef) value += 50;
      bytes.push_back(static_cast<uint8_t>(value));
    }
  }
  bytes.push_back(content != nullptr && content->Routine != nullptr ? content->Routine->FrameSpace : spData);

  // 18 bytes per record: instruction and operand kinds, then file, line,
  // offset 1 and offset 2 (two bytes each, lower first), then value 1 and
  // value 2 (four bytes each, lowest first).
  for (size_t start = 0; start < bytes.size(); start += 18) {
    // Zeroed for each record, so that the unused tail of the last one is written as zeros.
    uint8_t b[18] = {};
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(start),
              bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), start + 18)), b);
    const int32_t index = EmitRecord(rkSignature, {}, {});
    TCodeStruct& r = *Image->Code[static_cast<size_t>(index)];
    // From here on the fields are mere storage for signature bytes; Instruction holds no opcode
    // and Line no source line.
    r.Instruction = b[0];
    r.OperandKinds = b[1];
    r.FileIndex = static_cast<uint16_t>(b[2] | b[3] << 8);
    r.Line = static_cast<uint16_t>(b[4] | b[5] << 8);
    r.Offset1 = static_cast<uint16_t>(b[6] | b[7] << 8);
    r.Offset2 = static_cast<uint16_t>(b[8] | b[9] << 8);
    // The bytes are widened to unsigned before the shift, since a byte of 0x80 or more shifted by
    // 24 would run into the sign bit of an int.
    r.Value1 = static_cast<int32_t>(static_cast<uint32_t>(b[10]) | static_cast<uint32_t>(b[11]) << 8 |
                                    static_cast<uint32_t>(b[12]) << 16 | static_cast<uint32_t>(b[13]) << 24);
    r.Value2 = static_cast<int32_t>(static_cast<uint32_t>(b[14]) | static_cast<uint32_t>(b[15]) << 8 |
                                    static_cast<uint32_t>(b[16]) << 16 | static_cast<uint32_t>(b[17]) << 24);
  }
  return static_cast<int32_t>(bytes.size());
}

void TAVRCodeGen::CallRuntime(const std::string& name) {
  // A routine the libraries do not hold is reported by the resolver, with
  // its name; no call is written then.
  TSymbol* routine = AddCallee ? AddCallee(CurrentRoutine, name) : nullptr;
  if (routine == nullptr) return;
  // Unlike GenCall, this writes no signature records and releases no stack, so operands must
  // already be in the registers the routine expects.
  Emit1(iCALL, LocationOperand(routine, 0));
}

// --- pushes -----------------------------------------------------------------------

void TAVRCodeGen::GenPush(TinstMIR& i) {
  TSymbol* d = i.Dest;
  // Counts the bytes for GenCall to release. The destination's size is used because PushValue
  // pushes that many bytes, whatever the size of the source. Scratch saves are left out, as their
  // own pops take them off the stack.
  if (d != nullptr && d->StorageClass == scParameter && i.Width != kScratchSaveWidth) ArgBytes[i.Tag] += d->Size;
  PushValue(i);
}

// Pushes m bytes, the size of the destination if there is one. A narrower simple value is extended
// and a wider one loses its upper bytes. With the highest byte pushed first, the value lies in
// memory lowest byte first.
void TAVRCodeGen::PushValue(TinstMIR& i) {
  TSymbol* s = i.Src1;
  const int32_t m = i.Dest != nullptr ? i.Dest->Size : OperandSize(s);
  if (s == nullptr) return NoInstruction("push without a value");
  // When the earlier pop could be removed, its bytes are still on the stack and serve as this
  // save, so nothing is pushed.
  if (i.Width == kScratchSaveWidth && !PushPops.Empty() && RemovePushedPop(i)) return;

  if (IsComplexCode(s->TypeCode)) {
    if (m > 8) {
      // Copied from its end down, counted in R27 (256 as 0) or in X.
      AddWordConstant(SymZ, SymZ, m);
      MarkUsed(0);
      const int32_t loop = NewLabel();
      if (m <= 256) {
        MarkUsed(kRegScratch);
        // A count of 256 is loaded as 0; the first DEC turns it into 255, so the loop still runs
        // 256 times.
        Emit2(iLDI, RegOperand(kRegScratch), ImmOperand(m & 0xFF));
      } else {
        MarkUsed(kRegX);
        MarkUsed(kRegX + 1);
        MoveValue(SymX, ConstantSymbol(m));
      }
      PlaceLabel(loop);
      Emit1(iLD_MinusZ, RegOperand(0));
      Emit1(iPUSH, RegOperand(0));
      if (m <= 256) {
        Emit1(iDEC, RegOperand(kRegScratch));
      } else {
        Emit2(iSBIW, RegOperand(kRegX), ImmOperand(1));
      }
      // Tests the flags of the DEC or SBIW just before it. Testing at the bottom is enough,
      // because m is above 8 here and the count cannot start at zero.
      Emit1(iBRNE, LabelOperand(loop));
      return;
    }
    if (ThroughPointer(s)) {
      AddWordConstant(SymZ, SymZ, m);
      MarkUsed(kRegScratch);
      for (int k = 0; k < m; ++k) {
        Emit1(iLD_MinusZ, RegOperand(kRegScratch));
        Emit1(iPUSH, RegOperand(kRegScratch));
      }
      return;
    }
    for (int k = m - 1; k >= 0; --k) Emit1(iPUSH, ByteInRegister(s, k, kRegScratch));
    return;
  }

  if (IsBitCode(s->TypeCode)) {
    MarkUsed(kRegScratch);
    // The zero upper bytes go first, both for the byte order and because BitToValue then
    // overwrites R27 with the bit's value.
    if (m > 1) {
      Emit1(iCLR, RegOperand(kRegScratch));
      for (int k = 1; k < m; ++k) Emit1(iPUSH, RegOperand(kRegScratch));
    }
    BitToValue(SymR27, s);
    Emit1(iPUSH, RegOperand(kRegScratch));
    return;
  }

  if (m <= 0) return;
  const int32_t size = OperandSize(s);
  if (InRegister(s)) {
    if (m > size) {
      LoadExtensionByte(s);
      MarkUsed(kRegScratch);
      for (int k = size; k < m; ++k) Emit1(iPUSH, RegOperand(kRegScratch));
    }
    // With m smaller than the size only the low bytes go out: a four-byte value passed as two
    // pushes byte 1, then byte 0.
    for (int k = std::min(m, size) - 1; k >= 0; --k) Emit1(iPUSH, LocationOperand(s, k));
    return;
  }
  MarkUsed(kRegScratch);
  if (IsConstantOperand(s)) {
    int32_t last = -1;
    // A constant needs no separate extension step, since each byte up to m - 1 is taken from the
    // constant operand itself.
    for (int k = m - 1; k >= 0; --k) {
      LoadScratch(LocationOperand(s, k), last);
      Emit1(iPUSH, RegOperand(kRegScratch));
    }
    return;
  }
  if (m > size) {
    // The extension has to be pushed before the value's own bytes, which are loaded through the
    // same R27.
    ExtensionTo(kRegScratch, s);
    for (int k = size; k < m; ++k) Emit1(iPUSH, RegOperand(kRegScratch));
  }
  for (int k = std::min(m, size) - 1; k >= 0; --k) {
    LoadByteTo(kRegScratch, s, k);
    Emit1(iPUSH, RegOperand(kRegScratch));
  }
}

// Registers [first, first + count) that an operand occupies, with the
// pointer registers of an operand reached through a pointer.
void TAVRCodeGen::OperandRegisters(const TSymbol* s, std::vector<std::pair<int32_t, int32_t>>& out) const {
  if (s == nullptr) return;
  // What counts here is the pointer pair that the access reads, not the value behind it. Operands
  // in neither a pointer pair nor a register add nothing to the list.
  if (ThroughPointer(s)) {
    const bool x = s->Referent != nullptr && s->Referent->Name == "??X";
    out.push_back({x ? kRegX : kRegZ, 2});
    return;
  }
  const int32_t r = RegisterOf(s);
  if (r >= 0) out.push_back({r, OperandSize(s)});
}

// Handles the sequence save, pop, save, restoring pop of one location. If the value is not needed
// in between, the middle pop and the second save both go, and the restoring pop takes the bytes of
// the first save. Returns true when the caller must emit no push. A refusal also clears PushPops,
// so that later saves cannot match an older pop.
bool TAVRCodeGen::RemovePushedPop(TinstMIR& push) {
  TPushPopInfo* pop = PushPops.Last();
  TSymbol* s = push.Src1;
  int32_t popAddress = 0, pushAddress = 0;
  const int32_t m = push.Dest != nullptr ? push.Dest->Size : OperandSize(s);
  if (pop == nullptr || !SymbolAddress(pop->Symbol, popAddress) || Routines == nullptr) {
    PushPops.Clear();
    return false;
  }
  // The pop that restores this save.
  int32_t restore = -1;
  for (size_t n = static_cast<size_t>(CurrentIndex) + 1; n < Routines->size(); ++n) {
    const TinstMIR* x = (*Routines)[n].get();
    if (x == nullptr) continue;
    if (x->Kind == ikRoutineEnd) break;
    if (x->Kind == ikPop && x->Width == kScratchSaveWidth) {
      restore = static_cast<int32_t>(n);
      break;
    }
  }
  // Both must name the same address and agree on being in registers or not, and a restoring pop
  // must follow in this routine to take the bytes left on the stack.
  bool removable = restore >= 0 && SymbolAddress(s, pushAddress) && pushAddress == popAddress &&
                   InRegister(s) == InRegister(pop->Symbol) && pop->ByteCount / 2 == m / 2;
  const int32_t first = RegisterOf(s);
  const int32_t last = first + OperandSize(s);
  auto uses = [&](const TSymbol* operand) {
    std::vector<std::pair<int32_t, int32_t>> regs;
    OperandRegisters(operand, regs);
    // Overlap of two half-open ranges. For a save of R16 and R17 (first 16, last 18), an operand
    // at 17 of two bytes overlaps, while one starting at 18 does not.
    for (const auto& [r, n] : regs)
      if (r < last && first < r + n) return true;
    return false;
  };
  if (removable && first >= 0) {
    for (int32_t n = pop->Position + 1; n < restore && removable; ++n) {
      if (n == CurrentIndex) continue;
      const TinstMIR* x = (*Routines)[static_cast<size_t>(n)].get();
      if (x == nullptr || (x->Kind != ikAssign && x->Kind != ikCondJump)) continue;
      // Without the middle pop the register keeps its unrestored contents until the restoring pop.
      // Reads anywhere in between would see the wrong value. A write before this save would be
      // lost, because the save that should have kept it is gone; a write after it does not matter,
      // as the restoring pop overwrites it.
      if (n < CurrentIndex && uses(x->Dest)) removable = false;
      if (uses(x->Src1) || uses(x->Src2)) removable = false;
    }
  }
  if (!removable) {
    PushPops.Clear();
    return false;
  }
  auto& code = Image->Code;
  // Cuts out exactly the instructions PopValue wrote for this pop. Only the newest entry is
  // removed this way, so the code positions held by earlier entries stay valid.
  code.erase(code.begin() + pop->CountBefore, code.begin() + pop->CountAfter);
  PushPops.RemoveLast();
  return true;
}

// --- pops ----------------------------------------------------------------------------

void TAVRCodeGen::PopValue(TinstMIR& i) {
  if (i.Width == kEntrySaveWidth) {
    // No code is written for these pops here; the address of the instruction is kept, so it must
    // stay alive while DeferredPops is in use.
    DeferredPops.push_back(&i);
    return;
  }
  TSymbol* d = i.Dest;
  if (d == nullptr) return NoInstruction("pop without a destination");
  const int32_t before = CodeCount();
  const int32_t size = OperandSize(d);
  if (InRegister(d)) {
    // Lowest byte first, the reverse of the order in which PushValue pushes.
    for (int k = 0; k < size; ++k) Emit1(iPOP, LocationOperand(d, k));
  } else {
    // A destination outside the registers takes each byte through R27.
    MarkUsed(kRegScratch);
    for (int k = 0; k < size; ++k) {
      Emit1(iPOP, RegOperand(kRegScratch));
      MoveValue(PartOf(d, k, tcByte, 1), SymR27);
    }
  }
  TPushPopInfo info;
  info.Symbol = d;
  info.ByteCount = size;
  // CountBefore and CountAfter enclose the emitted code, including the moves out of R27, while
  // Position is the index in the intermediate code. RemovePushedPop needs the first two to erase
  // and the last to scan.
  info.CountAfter = CodeCount();
  info.CountBefore = before;
  info.Position = CurrentIndex;
  PushPops.Add(info);
}

// A part of a variable: the bytes from offset on, with their own type.
TSymbol* TAVRCodeGen::PartOf(TSymbol* v, int32_t offset, uint8_t typeCode, int32_t size) {
  TSymbol* part = NewOwnedSymbol();
  part->Assign(*v);
  part->SetTypeCode(typeCode);
  part->Signedness = IsSignedTypeCode(typeCode) ? sgSigned : sgUnsigned;
  part->Size = size;
  part->AccessWidth = kWholeAccessWidth;
  // The copied address is dropped, so that the part is placed by Owner and Offset.
  part->Address = kNoAddress;
  part->Space = v->Space;
  part->Linkage = v->Linkage;
  const bool root = RootOf(v) == v;
  part->Owner = root ? v : v->Owner;
  // Offsets add up for a part of a part: offset 2 within a part that lies at 4 gives 6, counted
  // from that part's owner rather than from the part.
  part->Offset = (root ? 0 : v->Offset) + offset;
  return part;
}

// --- initial values ---------------------------------------------------------------------

void TAVRCodeGen::GenInitGroup(int32_t start) {
  // Collects the run of initialisations from start that share one space, then writes them either
  // one by one or as a single block copy.
  if (Routines == nullptr) return;
  std::vector<TinstMIR*> group;
  int32_t sum = 0;
  uint8_t space = 0;
  for (size_t n = static_cast<size_t>(start); n < Routines->size(); ++n) {
    TinstMIR* x = (*Routines)[n].get();
    if (x == nullptr) continue;
    if (x->Kind == ikNop || x->Kind == ikVarLocation) continue;
    if (x->Kind != ikInitialise) break;
    TSymbol* v = x->Dest;
    if (v == nullptr || v->TypeCode == tcNone) {
      x->Kind = ikNop;
      continue;
    }
    // A change of space ends the group. This instruction keeps its kind, so it is still there to
    // begin a group of its own.
    if (!group.empty() && v->Space != space) break;
    if (group.empty()) space = v->Space;
    group.push_back(x);
    x->Kind = ikNop;  // done: the main loop passes it over
    sum += v->Size;
    if (InRegister(v)) break;
  }
  if (group.empty()) return;

  TSymbol* first = group.front()->Dest;
  // A total of 7 bytes is assigned piece by piece, 8 or more in one copy. The copy receives just
  // the first variable, the first initial value and the total, so it relies on both runs lying in
  // the same order without gaps.
  if (sum < 8 || InRegister(first)) {
    for (TinstMIR* x : group) InitialiseElements(x->Dest, x->Src1);
    return;
  }
  // One block copy from the flash image of the initial values.
  LoadAddress(SymZ, group.front()->Src1, wiWord);
  LoadAddress(SymX, first, wiWord);
  // The runtime routine takes the source in Z, the destination in X and the byte count in R24 and
  // R25.
  MoveValue(RegisterSymbol(24, 2), ConstantSymbol(sum));
  MarkUsed(24);
  MarkUsed(25);
  MarkUsed(kRegX);
  CallRuntime("___CC2DW");
}

void TAVRCodeGen::InitialiseElements(TSymbol* v, TSymbol* w) {
  if (v == nullptr || w == nullptr) return;
  const bool list = w->Elements && !w->Elements->empty();
  if (list && (IsComplexCode(v->TypeCode) || v->TypeCode == tcPointer)) {
    int32_t offset = 0;
    for (TSymbol* e : *w->Elements) {
      // A skipped element does not advance the offset, so the next one takes its place. Elements
      // of 1, 2 and 1 bytes go to offsets 0, 1 and 3.
      if (e == nullptr || e->TypeCode == tcNone) continue;
      TSymbol* part = PartOf(v, offset, e->TypeCode, e->Size);
      GenAssign(part, e);
      offset += e->Size;
    }
    return;
  }
  // A simple variable given a list takes its first element; a value without a list is assigned
  // whole.
  GenAssign(v, list ? w->Elements->front() : w);
}

}  // namespace qb
