/*
 * Executes the compiler's intermediate code on a byte array that stands for the AVR data memory,
 * so that tests can look at what a program computes. Run steps through the instructions, handling
 * calls and returns itself and passing the rest to Execute. Operands go through ReadAs, Read and
 * Write, which ask Locate and Place for an address; Place gives a symbol its storage on first use.
 * Pushed parameters gather in pending_ until Call makes it the frame of the called routine. The
 * first Fail fixes the message and sets failed_, which must be tested after reads, since a failed
 * read still returns a value.
 */
#include "ir_interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "compiler/ir/optimizer.h"
#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb::testing {

namespace {

bool IsRoutineSymbol(const TSymbol* s) { return s != nullptr && s->Routine != nullptr && s->Kind == skFunction; }

// The variable a view lies in: the last owner before a routine.
const TSymbol* RootOf(const TSymbol* s) {
  // For a field of a local record the chain runs field, record, routine, and the record is the
  // answer. The limit of 64 steps ends the walk if owners ever form a circle.
  for (int steps = 0; s->Owner != nullptr && !IsRoutineSymbol(s->Owner) && steps < 64; ++steps)
    s = s->Owner;
  return s;
}

// Symbols with an address lie there; but a routine's own register
// parameters are values of its frame, taken from their registers when the
// routine is entered (Call).
// An address temporary bound to a register pair for a library routine
// keeps the register number in Index.
bool IsBoundRegister(const TSymbol* s) {
  return s->Space == spRx && s->Address < 0 && s->StorageClass == scGlobal && s->Index >= 0 &&
         s->Index < 32;
}

// A symbol tied to a fixed first register (the reservation of a library
// call's registers, whose views are the length and X).
bool IsTiedRegister(const TSymbol* s) { return s->RegisterHint == 24 || s->RegisterHint == 26; }

bool IsFixed(const TSymbol* s) {
  if (IsBoundRegister(s) || IsTiedRegister(s)) return true;
  return s->Address >= 0 && (s->Space == spRx || s->Space == spIo || s->Space == spSfr ||
                             s->Linkage == lkAbsolute || s->Linkage == lkRegister);
}

int32_t FixedAddress(const TSymbol* s) {
  if (IsBoundRegister(s)) return s->Index;
  if (IsTiedRegister(s)) return s->RegisterHint;
  // I/O addresses count from the start of the I/O space, which the AVR maps at 0x20 in data
  // memory: I/O address 0x05 becomes 0x25. Other spaces already use data addresses.
  return s->Space == spIo ? s->Address + 0x20 : s->Address;
}

// Constants and literals count as global whatever their storage class, so one copy serves all
// frames.
bool IsGlobalRoot(const TSymbol* s) {
  if (s->Owner != nullptr) return false;
  return s->StorageClass == scGlobal || s->StorageClass == scBitVariable || s->Kind == skConstant ||
         s->Kind == skLiteral || s->Linkage == lkExternal;
}

// A by-reference symbol stores a two-byte address, whatever the size of the object behind it. The
// minimum of one byte keeps symbols of size zero from sharing an address with their neighbour.
int32_t StorageSize(const TSymbol* s) {
  if (s->ByRef) return 2;
  if (s->TypeCode == tcPointer) return s->Size > 0 ? s->Size : 2;
  return std::max(s->Size, 1);
}

bool IsBitCode(uint8_t c) { return c == tcBit || c == tcSBit; }

// Operand type of an operation: the type its width index names.
uint8_t OperandType(const TinstMIR& i) {
  if (i.OwnWidth == 0 || i.Width < 0) return tcNone;
  // Widths 0 to 5 stand for the type codes 1 to 6. Width 2, for instance, gives code 3, which
  // IntSize maps to 4 bytes. With tcNone as the answer, Execute falls back on the type of the
  // destination.
  if (i.Width <= 5) return static_cast<uint8_t>(i.Width + 1);
  if (i.Width == 6 || i.Width == 7) return tcFloat;
  return tcNone;
}

int32_t IntSize(uint8_t code) {
  static const int32_t sizes[] = {0, 1, 2, 4, 1, 2, 4};
  return code <= tcLongInt ? sizes[code] : 4;
}

}  // namespace

// Jumps and calls look up these two indexes instead of scanning the code. All memory starts as
// written, so only slots that Allocate poisons can trigger the report of an unwritten read.
IrInterpreter::IrInterpreter(const TMIRmachine& machine)
    : Memory(kMemorySize, 0), machine_(machine), written_(kMemorySize, 1) {
  for (int32_t k = 0; k < machine.Count(); ++k) {
    const TinstMIR& i = *machine.Items(k);
    // The first label with a given target wins, because emplace does not replace an entry.
    if (i.Kind == ikLabel) labelAt_.emplace(i.Target, k);
    if (i.Kind == ikRoutineBegin) routineBegins_.push_back(k);
  }
}

// The result is always false, so callers can leave with "return Fail(...)". Only the first text is
// kept, as later failures tend to follow from it.
bool IrInterpreter::Fail(const std::string& text) {
  if (!failed_) Failure = text;
  failed_ = true;
  return false;
}

// The stack grows down towards the globals, which grow up, and a gap of 0x100 bytes must remain
// between them. A poisoned slot is zeroed too, but its bytes are marked unwritten so that
// ReadBytes reports a read that comes too early.
int32_t IrInterpreter::Allocate(int32_t size, bool poisoned) {
  stackPointer_ -= size;
  if (stackPointer_ < nextGlobal_ + 0x100) {
    Fail("stack overflow");
    stackPointer_ = kStackTop;
  }
  std::fill_n(Memory.begin() + stackPointer_, size, 0);
  std::fill_n(written_.begin() + stackPointer_, size, poisoned ? 0 : 1);
  return stackPointer_;
}

// Finds the address of a root symbol, trying fixed addresses, then globals, then the slots of the
// given frame. The first use reserves the storage and later uses must find the same address, so
// each new address is recorded at once.
int32_t IrInterpreter::Place(const TSymbol* root, Frame& frame) {
  // The routine's own parameters skip the fixed address even when they arrive in registers: a
  // later call may overwrite those registers while the parameter is still needed.
  const bool ownParameter = root->StorageClass == scParameter && frame.Routine != nullptr &&
                            root->Owner == frame.Routine;
  if (IsFixed(root) && !ownParameter) return FixedAddress(root);
  if (IsGlobalRoot(root)) {
    auto found = globals_.find(root);
    if (found != globals_.end()) return found->second;
    const int32_t address = nextGlobal_;
    nextGlobal_ += StorageSize(root);
    globals_.emplace(root, address);
    // Constants and literals stay out of globalNames_, so Globals reports variables only.
    if (root->Kind != skConstant && root->Kind != skLiteral)
      globalNames_.emplace(root->AsmName.empty() ? root->Name : root->AsmName, root);
    if (root->Elements) {
      // A structured constant: its elements in memory order.
      int32_t at = address;
      for (const TSymbol* e : *root->Elements) {
        const int32_t size = std::max(e->Size, 1);
        // An element supplies at most the 8 bytes of its value and never writes past the end of
        // the constant. Elements of two bytes land at offsets 0, 2, 4 and so on.
        for (int32_t b = 0; b < size && b < 8 && at + b < address + StorageSize(root); ++b)
          Memory[static_cast<size_t>(at + b)] = e->Value[static_cast<size_t>(b)];
        at += size;
      }
    } else if (root->IsConstant()) {
      for (int32_t b = 0; b < StorageSize(root) && b < 8; ++b)
        Memory[static_cast<size_t>(address + b)] = root->Value[static_cast<size_t>(b)];
    }
    return address;
  }
  auto found = frame.Slots.find(root);
  if (found != frame.Slots.end()) return found->second;
  // Only temporaries are poisoned. Any other local that is read before it is assigned yields zero.
  const int32_t address = Allocate(StorageSize(root), root->StorageClass == scTemporary);
  frame.Slots.emplace(root, address);
  if (root->StorageClass == scNumberedCopy && root->CopyOf != nullptr && root->CopyOf != root) {
    // A version read before the routine defines it: the variable's value
    // on entry.
    const int32_t from = Place(RootOf(root->CopyOf), frame);
    // The bytes are copied straight from memory, without the check for unwritten data. The version
    // keeps this value even if the variable changes later.
    for (int32_t b = 0; b < StorageSize(root); ++b)
      Memory[static_cast<size_t>(address + b)] = Memory[static_cast<size_t>((from + b) & 0xFFFF)];
  }
  return address;
}

// Turns a symbol into a byte address and, for bits, a bit number. Read and Write take a bit number
// of zero or more as the sign of a bit access.
IrInterpreter::Location IrInterpreter::Locate(const TSymbol* s) {
  Location at;
  if (s->Referent != nullptr) {
    // The symbol lies where its referent points, so the referent's value is the address. It is
    // read anew on each access because the pointer may have changed.
    at.Address = static_cast<int32_t>(Read(s->Referent).Int & 0xFFFF);
    if (IsBitCode(s->TypeCode)) {
      at.Address += s->Offset;
      at.Bit = s->BitPos;
    }
    return at;
  }
  const TSymbol* root = RootOf(s);
  Frame& frame = frames_.empty() ? pending_ : frames_.back();
  at.Address = Place(root, frame);
  // Offsets of a view count from the same base as its root's offset. With a root at offset 4
  // placed at 0x300, a view at offset 6 lies at 0x302.
  if (root != s) at.Address += s->Offset - root->Offset;
  // A bit inside another object uses its own position. A free-standing bit variable has a byte to
  // itself and lives in bit 0, as the next line sets.
  if (IsBitCode(s->TypeCode) && (root != s || s->StorageClass != scBitVariable)) at.Bit = s->BitPos;
  if (IsBitCode(s->TypeCode) && root == s && s->StorageClass == scBitVariable) at.Bit = 0;
  at.Address &= 0xFFFF;
  return at;
}

// A routine's address: its number among the routines, which no
// transformation of the code changes.
int32_t IrInterpreter::RoutineId(const TSymbol* routine) const {
  // The second routine in the code gets 0x8001. An unknown routine gets 0, which Run rejects when
  // it subtracts 0x8000 for a call through a pointer.
  const int32_t at = FindRoutine(routine);
  for (size_t k = 0; k < routineBegins_.size(); ++k)
    if (routineBegins_[k] == at) return 0x8000 + static_cast<int32_t>(k);
  return 0;
}

// Identity is tried over all routines before names, so an exact symbol beats one that merely has
// the same name. The comparison by name ignores case and catches a call made through another
// symbol of the routine.
int32_t IrInterpreter::FindRoutine(const TSymbol* routine) const {
  for (int32_t k : routineBegins_)
    if (machine_.Items(k)->Src1 == routine) return k;
  for (int32_t k : routineBegins_) {
    const TSymbol* r = machine_.Items(k)->Src1;
    if (r != nullptr && routine != nullptr && platform::AnsiSameText(r->Name, routine->Name)) return k;
  }
  return -1;
}

// The address an address literal stands for.
int32_t IrInterpreter::AddressValue(const TSymbol* s) {
  const TSymbol* target = s->BaseType;
  // Routines have numbers instead of memory addresses, so they must be sorted out before Place
  // could reserve storage for them. The same holds for a target whose owner is a routine.
  if (IsRoutineSymbol(target)) return RoutineId(target);
  if (target->Owner != nullptr && IsRoutineSymbol(target->Owner)) return RoutineId(target->Owner);
  if (target->Owner == nullptr) return Locate(target).Address;
  // A copy of the addressed object's type that lies where the object does.
  const TSymbol* root = RootOf(target);
  Frame& frame = frames_.empty() ? pending_ : frames_.back();
  int32_t address = Place(root, frame);
  if (root != target->Owner || target->Offset != root->Offset) address += target->Offset - root->Offset;
  return address & 0xFFFF;
}

// Builds the value with the low byte first: 0x34 followed by 0x12 is 0x1234. Passing null for the
// symbol turns off the check for unwritten bytes, as reads of registers and through pointers do.
int64_t IrInterpreter::ReadBytes(int32_t address, int32_t size, bool isSigned, const TSymbol* what) {
  uint64_t u = 0;
  for (int32_t b = 0; b < size && b < 8; ++b) {
    const size_t at = static_cast<size_t>((address + b) & 0xFFFF);
    if (!written_[at] && what != nullptr && !failed_)
      Fail("read of the unwritten " + std::string(what->StorageClass == scTemporary ? "temporary " : "") +
           (what->Name.empty() ? what->AsmName : what->Name));
    u |= static_cast<uint64_t>(Memory[at]) << (8 * b);
  }
  // Extends the sign to 64 bits. For one byte 0xFF the top bit is set, so all bits above the
  // eighth are filled and the result is -1.
  if (size > 0 && size < 8 && isSigned && (u >> (8 * size - 1)) != 0) u |= ~((uint64_t{1} << (8 * size)) - 1);
  return static_cast<int64_t>(u);
}

void IrInterpreter::WriteBytes(int32_t address, int32_t size, uint64_t value) {
  for (int32_t b = 0; b < size; ++b) {
    const size_t at = static_cast<size_t>((address + b) & 0xFFFF);
    // Bytes past the eighth become zero, because a shift of a 64-bit value by 64 or more is
    // undefined.
    Memory[at] = b < 8 ? static_cast<uint8_t>(value >> (8 * b)) : 0;
    written_[at] = 1;
  }
}

IrInterpreter::Value IrInterpreter::Read(const TSymbol* s) {
  Value v;
  if (s == nullptr) return v;
  // This must come before the test for constants, which also accepts pointers and would take the
  // literal's stored value instead of the address of its target.
  if (s->Kind == skLiteral && s->TypeCode == tcPointer && s->BaseType != nullptr) {
    v.Int = AddressValue(s);
    return v;
  }
  if (s->IsConstant() && !s->Elements && (s->IsSimpleType() || s->TypeCode == tcPointer)) {
    if (s->IsFloatType()) {
      v.Float = true;
      v.Real = SymbolFloatValue(s);
    } else {
      v.Int = SymbolIntValue(s);
    }
    return v;
  }
  if (IsRoutineSymbol(s)) {
    v.Int = RoutineId(s);
    return v;
  }
  const Location at = Locate(s);
  if (at.Bit >= 0) {
    // Memory is read in whole bytes, so the bit is shifted down and isolated, giving 0 or 1.
    v.Int = (ReadBytes(at.Address, 1, false, s) >> at.Bit) & 1;
    return v;
  }
  // A float passed by reference holds an address here, so it falls through to the integer read
  // below.
  if (s->IsFloatType() && !s->ByRef) {
    v.Float = true;
    if (s->Size > 4) {
      const uint64_t u = static_cast<uint64_t>(ReadBytes(at.Address, 8, false, s));
      std::memcpy(&v.Real, &u, 8);
    } else {
      const uint32_t u = static_cast<uint32_t>(ReadBytes(at.Address, 4, false, s));
      float f;
      std::memcpy(&f, &u, 4);
      v.Real = f;
    }
    return v;
  }
  // An address is unsigned even when the type behind it is signed; 0x8000 must not turn negative.
  const bool isSigned = !s->ByRef && IsSignedTypeCode(s->TypeCode);
  v.Int = ReadBytes(at.Address, std::min(StorageSize(s), 8), isSigned, s);
  return v;
}

// Reads an operand as the type of its cast, leaving it unchanged when there is none. A cast to a
// type that is neither floating, integral, character, boolean nor pointer has no effect either.
IrInterpreter::Value IrInterpreter::ReadAs(const TSymbol* s, const TSymbol* cast) {
  Value v = Read(s);
  if (cast == nullptr || failed_) return v;
  if (cast->IsFloatType()) {
    if (!v.Float) v.Real = static_cast<double>(v.Int);
    v.Float = true;
    // Going through float drops the precision that a four-byte float cannot hold.
    if (cast->Size <= 4) v.Real = static_cast<float>(v.Real);
  } else if (IsIntegralOrCharCode(cast->TypeCode) || cast->TypeCode == tcBoolean || cast->TypeCode == tcPointer) {
    // Conversion to an integer cuts towards zero, so -2.7 becomes -2.
    if (v.Float) v.Int = static_cast<int64_t>(std::trunc(v.Real));
    v.Float = false;
    // For unsigned casts tcByte merely says "unsigned"; the real width is given by StorageSize.
    v.Int = optsupport::NormalizeInt(v.Int, IsSignedTypeCode(cast->TypeCode) ? cast->TypeCode : tcByte,
                                     StorageSize(cast));
  }
  return v;
}

void IrInterpreter::Write(const TSymbol* s, const Value& v) {
  if (s == nullptr) return;
  const Location at = Locate(s);
  if (at.Bit >= 0) {
    const int64_t bit = v.Float ? (v.Real != 0) : (v.Int != 0);
    uint8_t& byte = Memory[static_cast<size_t>(at.Address)];
    // Only the addressed bit changes, since its neighbours in the byte may belong to other
    // variables. Any value other than zero sets it.
    byte = static_cast<uint8_t>(bit ? (byte | (1u << at.Bit)) : (byte & ~(1u << at.Bit)));
    written_[static_cast<size_t>(at.Address)] = 1;
    return;
  }
  if (s->IsFloatType() && !s->ByRef) {
    const double real = v.Float ? v.Real : static_cast<double>(v.Int);
    if (s->Size > 4) {
      uint64_t u;
      std::memcpy(&u, &real, 8);
      WriteBytes(at.Address, 8, u);
    } else {
      const float f = static_cast<float>(real);
      uint32_t u;
      std::memcpy(&u, &f, 4);
      WriteBytes(at.Address, 4, u);
    }
    return;
  }
  const int64_t value = v.Float ? static_cast<int64_t>(std::trunc(v.Real)) : v.Int;
  // WriteBytes keeps the low bytes only, so a value too large for the symbol loses its upper part.
  WriteBytes(at.Address, StorageSize(s), static_cast<uint64_t>(value));
}

bool IrInterpreter::CallLibrary(const std::string& name) {
  // Registers occupy the lowest addresses of data memory, so the pairs Z and X are read as
  // two-byte values at 30 and 26.
  const int32_t z = static_cast<int32_t>(ReadBytes(30, 2, false, nullptr));
  const int32_t x = static_cast<int32_t>(ReadBytes(26, 2, false, nullptr));
  if (name == "__CS2S" || name == "__CCS2S" || name == "__CFCS2S") {
    int32_t k = 0;
    // Copies up to the zero byte, but at most 0x1000 bytes, so that a string without an end cannot
    // hang the test.
    for (; k < 0x1000 && Memory[static_cast<size_t>((z + k) & 0xFFFF)] != 0; ++k)
      WriteBytes(x + k, 1, Memory[static_cast<size_t>((z + k) & 0xFFFF)]);
    WriteBytes(x + k, 1, 0);
    // X is left on the terminator, so the next string copied is appended. Copying "ab" to 0x200
    // leaves X at 0x202.
    WriteBytes(26, 2, static_cast<uint64_t>(x + k));
    return true;
  }
  if (name == "__CA2AW" || name == "__CCA2AW" || name == "__CFCA2AW") {
    const int32_t n = static_cast<int32_t>(ReadBytes(24, 2, false, nullptr));
    for (int32_t k = 0; k < n; ++k) WriteBytes(x + k, 1, Memory[static_cast<size_t>((z + k) & 0xFFFF)]);
    // The block copy takes its length from registers 24 and 25, writes no terminator and leaves X
    // just behind the last byte.
    WriteBytes(26, 2, static_cast<uint64_t>(x + n));
    return true;
  }
  if (name == "__FZinS") {
    int32_t k = 0;
    while (k < 0x1000 && Memory[static_cast<size_t>((x + k) & 0xFFFF)] != 0) ++k;
    WriteBytes(26, 2, static_cast<uint64_t>(x + k));
    return true;
  }
  // Memory is left as it is; Allocate has already zeroed every slot it handed out.
  if (name == "__FillZeros") return true;
  return Fail("call of the library routine " + name + ", which the interpreter does not know");
}

bool IrInterpreter::IsLibraryCall(const TSymbol* routine) const {
  static const char* const kKnown[] = {"__CS2S", "__CCS2S", "__CFCS2S", "__CA2AW", "__CCA2AW",
                                       "__CFCA2AW", "__FZinS", "__FillZeros"};
  for (const char* name : kKnown)
    if (routine->Name == name) return true;
  // A routine without a begin mark in this code can only come from the library. CallLibrary then
  // fails with its name if it does not know it.
  return FindRoutine(routine) < 0;
}

// Enters a routine by making a frame and setting pc to its begin mark, or carries out a library
// routine on the spot and leaves pc alone. The library case must come first, because begin may be
// -1 there.
bool IrInterpreter::Call(const TSymbol* routine, int32_t& pc) {
  const int32_t begin = FindRoutine(routine);
  if (IsLibraryCall(routine)) {
    hasPending_ = false;
    // Library routines take their arguments from registers, so a frame left pending is dropped and
    // cannot leak into the next call.
    pending_ = Frame();
    return CallLibrary(routine->Name);
  }
  // Taking the pending frame over empties it, so that pushes made inside the callee start a frame
  // of their own.
  Frame frame = hasPending_ ? std::move(pending_) : Frame();
  pending_ = Frame();
  hasPending_ = false;
  frame.Routine = machine_.Items(begin)->Src1;
  // Through a routine pointer the caller pushed the parameters of the
  // routine type: the callee finds them by position.
  const TSymbolList* params = frame.Routine->Routine ? frame.Routine->Routine->Params.get() : nullptr;
  std::unordered_map<const TSymbol*, int32_t> slots;
  for (const auto& [symbol, address] : frame.Slots) {
    const TSymbol* owner = symbol->Owner;
    const TSymbol* target = symbol;
    if (params != nullptr && owner != nullptr && owner != frame.Routine && owner->Routine &&
        owner->Routine->Params) {
      const TSymbolList& pushed = *owner->Routine->Params;
      const auto found = std::find(pushed.begin(), pushed.end(), symbol);
      const size_t index = static_cast<size_t>(found - pushed.begin());
      // A slot pushed for the second parameter of the routine type is filed under the callee's
      // second parameter, keeping its address. Slots that belong to the callee already keep their
      // symbol.
      if (found != pushed.end() && index < params->size()) target = (*params)[index];
    }
    slots.emplace(target, address);
  }
  frame.Slots = std::move(slots);
  if (params != nullptr) {
    for (const TSymbol* p : *params) {
      // Only parameters that arrive in registers and were not pushed need a slot here. Their bytes
      // are copied on entry, before the body can reuse the registers.
      if (p->Space != spRx || p->Address < 0 || frame.Slots.count(p)) continue;
      const int32_t size = StorageSize(p);
      const int32_t address = Allocate(size, false);
      for (int32_t b = 0; b < size; ++b) Memory[static_cast<size_t>(address + b)] = Memory[static_cast<size_t>((p->Address + b) & 0xFFFF)];
      frame.Slots.emplace(p, address);
    }
  }
  frames_.push_back(std::move(frame));
  pc = begin;
  return true;
}

// Runs a routine and all it calls until it returns. Memory and globals are kept from one run to
// the next, and so is a failure: once failed_ is set, every later run ends at once.
bool IrInterpreter::Run(const std::string& routineName) {
  int32_t pc = -1;
  for (int32_t k : routineBegins_) {
    const TSymbol* r = machine_.Items(k)->Src1;
    if (r != nullptr && platform::AnsiSameText(r->Name, routineName)) pc = k;
  }
  if (pc < 0) return Fail("no routine " + routineName);
  frames_.clear();
  frames_.push_back(Frame{machine_.Items(pc)->Src1, {}});
  struct Return {
    int32_t Pc;
    int32_t StackPointer;
    const TSymbol* Dest;
  };
  std::vector<Return> returns;
  std::vector<int32_t> stackMarks{stackPointer_};
  for (int64_t steps = 0; steps < StepLimit; ++steps) {
    if (failed_) return false;
    // The step comes before the fetch, so pc may rest on a begin mark, a label or a call, and
    // execution goes on with the instruction after it.
    ++pc;
    if (pc >= machine_.Count()) return Fail("ran past the end of the code");
    const TinstMIR& i = *machine_.Items(pc);
    if (i.Kind == ikReturn || i.Kind == ikRoutineEnd) {
      // The result is saved as raw bytes while the callee's frame is still on top, because its
      // symbol is located through that frame.
      returned_.clear();
      if (i.Kind == ikReturn && i.Dest != nullptr) {
        const Location at = Locate(i.Dest);
        const int32_t size = StorageSize(i.Dest);
        for (int32_t b = 0; b < size; ++b) {
          const size_t a = static_cast<size_t>((at.Address + b) & 0xFFFF);
          if (!written_[a] && i.Dest->StorageClass == scTemporary) return Fail("return of an unwritten temporary");
          returned_.push_back(Memory[a]);
        }
      }
      // With no caller left this was the routine Run started with, and its result stays in
      // returned_.
      if (returns.empty()) return !failed_;
      const Return back = returns.back();
      returns.pop_back();
      frames_.pop_back();
      stackPointer_ = back.StackPointer;
      pc = back.Pc;
      if (back.Dest != nullptr) {
        // The destination belongs to the caller, so it may be located only after the callee's
        // frame is gone.
        const Location at = Locate(back.Dest);
        for (size_t b = 0; b < returned_.size(); ++b) WriteBytes(at.Address + static_cast<int32_t>(b), 1, returned_[b]);
      }
      continue;
    }
    if (i.Kind == ikCall) {
      const TSymbol* routine = i.Src1;
      if (routine == nullptr) return Fail("call without a routine");
      if (routine->Referent != nullptr) {
        // Undoes RoutineId: a pointer holding 0x8001 gives index 1, the second routine. The range
        // is checked because any number may be stored in the pointer.
        const int32_t id = static_cast<int32_t>(Read(routine->Referent).Int) - 0x8000;
        if (id < 0 || id >= static_cast<int32_t>(routineBegins_.size()))
          return Fail("call through a pointer that holds no routine");
        routine = machine_.Items(routineBegins_[static_cast<size_t>(id)])->Src1;
      }
      const int32_t mark = stackPointer_;
      const int32_t from = pc;
      // A library call is finished when Call returns, so no return entry is pushed and pc still
      // stands on the call.
      if (IsLibraryCall(routine)) {
        if (!Call(routine, pc)) return false;
        continue;
      }
      if (!Call(routine, pc)) return false;
      returns.push_back({from, mark, i.Dest});
      continue;
    }
    if (!Execute(i, pc)) return false;
  }
  // An endless loop in the tested program ends here as a failure.
  return Fail("step limit reached");
}

// Carries out one instruction that is neither a call nor a return. False means that the run has
// failed; pc changes only for a jump that is taken.
bool IrInterpreter::Execute(const TinstMIR& i, int32_t& pc) {
  switch (i.Kind) {
    case ikLabel:
    case ikNop:
    case ikPop:
    case ikRemoved:
    case ikVarLocation:
    case ikRoutineBegin:
      return true;
    case ikGoto: {
      auto found = labelAt_.find(i.Target);
      if (found == labelAt_.end()) return Fail("jump to a missing label");
      pc = found->second;
      return true;
    }
    case ikAsm:
      return Fail("inline assembly");
    case ikCondJump: {
      const Value a = ReadAs(i.Src1, i.Src1Cast);
      bool taken = false;
      if (i.Operator == opCopy || i.Operator == opNot) {
        const bool zero = a.Float ? a.Real == 0 : a.Int == 0;
        // With opCopy the jump is taken on a value other than zero, with opNot on zero.
        taken = i.Operator == opCopy ? !zero : zero;
      } else if (IsCompareOperator(i.Operator)) {
        Value b = ReadAs(i.Src2, i.Src2Cast);
        int c;
        if (a.Float || b.Float) {
          const double x = a.Float ? a.Real : static_cast<double>(a.Int);
          const double y = b.Float ? b.Real : static_cast<double>(b.Int);
          c = x < y ? -1 : x > y ? 1 : 0;
        } else {
          int64_t x = a.Int, y = b.Int;
          // The operands are brought to the type of the instruction first, as the same bits can
          // order differently when signed and unsigned. Without a width above 0 they are compared
          // as read.
          const uint8_t type = i.Width > 0 ? OperandType(i) : tcNone;
          if (type != tcNone && type != tcFloat) {
            x = optsupport::NormalizeInt(x, type, IntSize(type));
            y = optsupport::NormalizeInt(y, type, IntSize(type));
          }
          c = x < y ? -1 : x > y ? 1 : 0;
        }
        switch (i.Operator) {
          case opEqual: taken = c == 0; break;
          case opNotEqual: taken = c != 0; break;
          case opGreater: taken = c > 0; break;
          case opLess: taken = c < 0; break;
          case opGreaterEqual: taken = c >= 0; break;
          default: taken = c <= 0; break;
        }
      } else {
        return Fail("condition operator " + std::to_string(i.Operator));
      }
      // A failed operand read leaves an arbitrary value, which must not decide the jump.
      if (failed_) return false;
      if (taken) {
        auto found = labelAt_.find(i.Target);
        if (found == labelAt_.end()) return Fail("jump to a missing label");
        pc = found->second;
      }
      return true;
    }
    case ikAssign:
      break;
    default:
      return Fail("instruction kind " + std::to_string(i.Kind));
  }

  const uint8_t op = i.Operator;
  if (op == opPush) {
    // These pushes pass no parameter, so they must not start a pending frame.
    if (InstrOperandWidth(i) == kScratchSaveWidth || InstrOperandWidth(i) == kEntrySaveWidth ||
        InstrOperandWidth(i) == 254 || i.Dest == nullptr || i.Dest == i.Src1)
      return true;
    const bool block = !i.Dest->IsSimpleType() && !i.Dest->ByRef && i.Dest->TypeCode != tcPointer;
    // The argument is read or located before the pending frame goes on top, since its symbol
    // belongs to the caller. Once that frame is on top, Locate would search the callee's slots.
    const Value v = block ? Value{} : ReadAs(i.Src1, i.Src1Cast);
    const Location from = block ? Locate(i.Src1) : Location{};
    if (failed_) return false;
    // The first push of a call opens the frame, and the following ones add their slots to it until
    // Call takes it.
    if (!hasPending_) {
      pending_ = Frame();
      hasPending_ = true;
    }
    // The parameter's slot in the callee's frame to be.
    frames_.push_back(std::move(pending_));
    if (block) {
      const Location to = Locate(i.Dest);
      for (int32_t b = 0; b < StorageSize(i.Dest); ++b)
        WriteBytes(to.Address + b, 1, Memory[static_cast<size_t>((from.Address + b) & 0xFFFF)]);
    } else {
      Write(i.Dest, v);
    }
    // The frame goes back to pending_ with its new slot, and the caller's frame is on top again
    // for the next argument.
    pending_ = std::move(frames_.back());
    frames_.pop_back();
    return !failed_;
  }
  if (op == opAddressOf) {
    Value v;
    v.Int = IsRoutineSymbol(i.Src1) ? RoutineId(i.Src1) : Locate(i.Src1).Address;
    Write(i.Dest, v);
    return !failed_;
  }
  if (op == opDeref) {
    // The pointer's value is the address to read from. The type and size come from the
    // destination, since the pointer operand does not tell them here.
    const int32_t address = static_cast<int32_t>(ReadAs(i.Src1, i.Src1Cast).Int & 0xFFFF);
    if (failed_) return false;
    const TSymbol* d = i.Dest;
    Value v;
    if (d->IsFloatType()) {
      v.Float = true;
      if (d->Size > 4) {
        const uint64_t u = static_cast<uint64_t>(ReadBytes(address, 8, false, nullptr));
        std::memcpy(&v.Real, &u, 8);
      } else {
        const uint32_t u = static_cast<uint32_t>(ReadBytes(address, 4, false, nullptr));
        float f;
        std::memcpy(&f, &u, 4);
        v.Real = f;
      }
    } else {
      v.Int = ReadBytes(address, std::min(StorageSize(d), 8), IsSignedTypeCode(d->TypeCode), nullptr);
    }
    Write(d, v);
    return !failed_;
  }
  if ((op == opCopy || op == opTypeCast) && i.Dest != nullptr && i.Src1 != nullptr &&
      IsComplexCode(i.Dest->TypeCode) && !i.Dest->ByRef) {
    // A structure copy.
    const Location to = Locate(i.Dest);
    const Location from = Locate(i.Src1);
    for (int32_t b = 0; b < StorageSize(i.Dest); ++b)
      WriteBytes(to.Address + b, 1, Memory[static_cast<size_t>((from.Address + b) & 0xFFFF)]);
    return !failed_;
  }
  if (op == opCopy || op == opTypeCast || op == opSetBit) {
    Value v = ReadAs(i.Src1, i.Src1Cast);
    if (failed_) return false;
    // Only the lowest bit counts, so 2 clears the target and 3 sets it.
    if (op == opSetBit) v.Int &= 1;
    Write(i.Dest, v);
    return !failed_;
  }
  // Choosing an operand of a phi needs the block control came from, and only pc is tracked here.
  if (op == opPhi) return Fail("phi instruction");

  const bool binary = IsBinaryOperator(op);
  Value a = ReadAs(i.Src1, i.Src1Cast);
  Value b = binary ? ReadAs(i.Src2, i.Src2Cast) : Value{};
  if (failed_) return false;
  uint8_t type = OperandType(i);
  if (type == tcNone && i.Dest != nullptr) type = i.Dest->TypeCode;
  // One floating operand is enough to calculate in floating point; the other is converted.
  const bool floating = a.Float || b.Float || type == tcFloat || type == tcDouble;
  Value r;
  if (floating) {
    const double x = a.Float ? a.Real : static_cast<double>(a.Int);
    const double y = b.Float ? b.Real : static_cast<double>(b.Int);
    r.Float = true;
    // A comparison of floats gives an integer, 255 for true and 0 for false, the same values as
    // the integer operators below.
    auto compare = [&](bool holds) {
      r.Float = false;
      r.Int = holds ? 255 : 0;
    };
    switch (op) {
      case opAdd: r.Real = x + y; break;
      case opSub: r.Real = x - y; break;
      case opMul: r.Real = x * y; break;
      case opDiv:
        if (y == 0) return Fail("division by zero");
        r.Real = x / y;
        break;
      case opNegate: r.Real = -x; break;
      case opEqual: compare(x == y); break;
      case opNotEqual: compare(x != y); break;
      case opGreater: compare(x > y); break;
      case opLess: compare(x < y); break;
      case opGreaterEqual: compare(x >= y); break;
      case opLessEqual: compare(x <= y); break;
      case opNot: compare(x == 0); break;
      default: return Fail("floating operator " + std::to_string(op));
    }
    // The calculation runs in double and is then rounded to four-byte precision.
    if (r.Float) r.Real = static_cast<float>(r.Real);
    Write(i.Dest, r);
    return !failed_;
  }
  const bool typed = IsIntegralCode(type);
  const int32_t size = typed ? IntSize(type) : 8;
  int64_t x = typed ? optsupport::NormalizeInt(a.Int, type, size) : a.Int;
  int64_t y = b.Int;
  // A shift count is not a value of the operation's type and stays as it was read, so narrowing
  // cannot change it.
  if (typed && op != opShl && op != opShr) y = optsupport::NormalizeInt(b.Int, type, size);
  // Add, subtract, multiply and negate use these unsigned copies, because they wrap around where
  // signed overflow would be undefined.
  const uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
  int64_t v = 0;
  switch (op) {
    case opAdd: v = static_cast<int64_t>(ux + uy); break;
    case opSub: v = static_cast<int64_t>(ux - uy); break;
    case opMul: v = static_cast<int64_t>(ux * uy); break;
    case opDiv:
    case opMod:
      if (y == 0) return Fail("division by zero");
      // This quotient does not fit into 64 bits and is undefined in C++, so the wrapped result is
      // set by hand: the dividend itself, with remainder 0.
      if (x == INT64_MIN && y == -1) v = op == opDiv ? x : 0;
      else v = op == opDiv ? x / y : x % y;
      break;
    case opEqual: v = x == y ? 255 : 0; break;
    case opNotEqual: v = x != y ? 255 : 0; break;
    case opGreater: v = x > y ? 255 : 0; break;
    case opLess: v = x < y ? 255 : 0; break;
    case opGreaterEqual: v = x >= y ? 255 : 0; break;
    case opLessEqual: v = x <= y ? 255 : 0; break;
    // C++ leaves shifts by 64 or more undefined, so they are given the value 0 here.
    case opShl: v = uy >= 64 ? 0 : static_cast<int64_t>(ux << uy); break;
    case opShr:
      // Signed types shift copies of the sign in: -8 shifted by 1 is -4. A count capped at 63
      // leaves -1 for negative values and 0 for the others.
      if (typed && IsSignedTypeCode(type)) v = x >> std::min<uint64_t>(uy, 63);
      else v = uy >= 64 ? 0 : static_cast<int64_t>(ux >> uy);
      break;
    case opAnd: v = x & y; break;
    case opOr: v = x | y; break;
    case opXor: v = x ^ y; break;
    case opNot: v = x == 0 ? 255 : 0; break;
    case opBitNot: v = ~x; break;
    case opNegate: v = static_cast<int64_t>(0 - ux); break;
    // A check yields no value, so it leaves before the write below.
    case opCheck: return true;
    default: return Fail("operator " + std::to_string(op));
  }
  // The result is cut back to the width of the type. Comparisons and opNot are exempt, because 255
  // would turn into -1 in a signed type of one byte.
  r.Int = typed && !IsCompareOperator(op) && op != opNot ? optsupport::NormalizeInt(v, type, size) : v;
  Write(i.Dest, r);
  return !failed_;
}

// Gives the current bytes of each named global, low address first. A variable appears only after
// Place has given it storage, so one that was never touched, or that lies at a fixed address, is
// absent.
std::map<std::string, std::vector<uint8_t>> IrInterpreter::Globals() const {
  std::map<std::string, std::vector<uint8_t>> out;
  for (const auto& [name, symbol] : globalNames_) {
    const int32_t address = globals_.at(symbol);
    out[name] = std::vector<uint8_t>(Memory.begin() + address, Memory.begin() + address + StorageSize(symbol));
  }
  return out;
}

}  // namespace qb::testing
