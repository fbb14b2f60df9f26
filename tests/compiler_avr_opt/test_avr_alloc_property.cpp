// Random straight-line, branching and looping routines run before and after
// register allocation by an interpreter whose storage is what the allocated
// code names: the register file, the routine's frame areas and the memory of
// variables. Results must agree, and no value may be read from a register
// byte that something else wrote since (two values alive at once never share
// a register byte).
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <unordered_map>

#include "test_avr_alloc_fixture.h"
#include "tests/compiler_ir/random_program.h"

using namespace qb;
using namespace qb::testing;

namespace {

// ---------------------------------------------------------------------------
// Interpreter

struct RunResult {
  bool ok = true;           // false: division by zero or endless
  std::string violation;    // a register read that found another value
  std::vector<int64_t> globals;
};

// Owner mark for register bits that hold no known value. The pointer leads to no object, so it may
// be compared but not dereferenced; Byte tests for it before it asks an owner for its Name.
const TSymbol* const kClobbered = reinterpret_cast<const TSymbol*>(uintptr_t{1});

// Executes a machine's instructions on modelled storage. Load and Store find a symbol's bytes
// through PlaceOf and Byte, so one class serves both sides of the comparison: before allocation a
// temporary is an entry of mem_, afterwards it is a register or a part of the frame area.
// Registers, ownership, stack and memory are not reset by Run, so a second run needs a new object.
class Interpreter {
 public:
  explicit Interpreter(const TMIRmachine& m) : m_(m) {
    // A recognisable filler instead of zero: memory reads as 0 until written, so a value moved
    // from memory to a register without being set first gives a different result.
    for (auto& r : reg_) r = 0xA5;
    for (int r = 0; r < 32; ++r) Own(r, kClobbered);
  }

  // Goes through Store, so the start value of a register variable lands in its register: that of
  // rg in R14.
  void Set(const TSymbol* s, int64_t v) { Store(s, v); }

  // Follows the code to a return or the routine's end and collects the globals in the order given,
  // which lets two results be compared with ==. Running out of steps or past the last item gives
  // ok = false.
  RunResult Run(const std::vector<TSymbol*>& globals) {
    RunResult result;
    // Collected before the run because a forward jump needs its label's position before execution
    // has come to it.
    std::unordered_map<int32_t, int32_t> labelAt;
    for (int32_t i = 0; i < m_.Count(); ++i)
      if (m_.Items(i)->Kind == ikLabel) labelAt[m_.Items(i)->Target] = i;
    // Item 0 is the line that begins the routine, which Run has no case for.
    int32_t pc = 1;
    // The increment also runs after continue, so a jump that sets pc to its label goes on with the
    // item behind the label. The step limit ends a loop that allocation has made endless.
    for (int steps = 0; steps < 200000 && pc < m_.Count(); ++steps, ++pc) {
      const TinstMIR& i = *m_.Items(pc);
      switch (i.Kind) {
        case ikReturn:
        case ikRoutineEnd:
          for (const TSymbol* g : globals) result.globals.push_back(Load(g, nullptr));
          // Taken after the globals are loaded, so that a bad register read during those loads is
          // reported too.
          result.violation = violation_;
          return result;
        case ikGoto:
          pc = labelAt.at(i.Target);
          continue;
        case ikCondJump: {
          const int64_t a = Load(i.Src1, i.Src1Cast);
          // The one-operand conditions opCopy and opNot test a against zero and leave b unused.
          const int64_t b = i.Src2 != nullptr ? Load(i.Src2, i.Src2Cast) : 0;
          bool taken = false;
          switch (i.Operator) {
            case opCopy: taken = a != 0; break;
            case opNot: taken = a == 0; break;
            case opEqual: taken = a == b; break;
            case opNotEqual: taken = a != b; break;
            case opLess: taken = a < b; break;
            case opGreater: taken = a > b; break;
            default: ADD_FAILURE() << "condition " << int(i.Operator); return Fail();
          }
          if (taken) pc = labelAt.at(i.Target);
          continue;
        }
        case ikPop:
          if (InstrOperandWidth(i) != kScratchSaveWidth || stack_.empty()) {
            ADD_FAILURE() << "pop";
            return Fail();
          }
          reg_[i.Dest->Address] = stack_.back().value;
          // The owners come back together with the value. Without them, whatever lived in the
          // register before the push would be reported as overwritten at its next read, although
          // its byte is intact.
          std::copy(std::begin(stack_.back().owners), std::end(stack_.back().owners), owner_[i.Dest->Address]);
          stack_.pop_back();
          continue;
        case ikAssign:
          if (!Assign(i)) return Fail();
          continue;
        case ikLabel:
        case ikNop:
          continue;
        default:
          ADD_FAILURE() << "kind " << int(i.Kind);
          return Fail();
      }
    }
    return Fail();
  }

 private:
  static RunResult Fail() {
    RunResult r;
    r.ok = false;
    return r;
  }

  // Where a symbol's bytes start. The root, not the symbol itself, is the identity used for
  // ownership and for memory, so a byte view of a temporary counts as that temporary.
  struct TPlace {
    bool inRegisters = false;
    int32_t at = 0;  // register number or byte offset
    const TSymbol* root = nullptr;
  };

  static TPlace PlaceOf(const TSymbol* s) {
    const TSymbol* root = OutermostOwner(s);
    TPlace p;
    p.root = root;
    // Offset is taken as the distance from the outermost owner. A view with offset 1 of a word in
    // R18 gives 1 here and 19 after the register number is added, the word's high byte.
    p.at = root != s ? s->Offset : 0;
    if (root->Space == spRx && root->Address >= 0) {
      p.inRegisters = true;
      p.at += root->Address;
    }
    return p;
  }
  // Storage of a value in registers must belong to the value.
  static bool Tracked(const TSymbol* root) {
    // A global such as rg is left out: a library operation marks R14 as clobbered along with the
    // rest, and reading rg after it is not a violation.
    return root->StorageClass == scTemporary || root->StorageClass == scResult ||
           root->StorageClass == scBitVariable || root->StorageClass == scLocal;
  }

  // Who wrote each bit of a register: a byte write owns all eight.
  void Own(int32_t r, const TSymbol* owner) {
    // Ownership is kept per bit because up to eight bit temporaries share a register; writing
    // R16.B1 must leave the owner of R16.B0 in place.
    for (auto& o : owner_[r]) o = owner;
  }
  // bit -1: the whole byte.
  uint8_t* Byte(const TPlace& p, int32_t k, bool write, int32_t bit = -1) {
    if (p.inRegisters) {
      const int32_t r = p.at + k;
      if (r < 0 || r > 31) {
        violation_ = "register out of range";
        // The caller reads or writes through the pointer it gets, so a bad register number is
        // recorded and the access diverted to a spare byte.
        return &dummy_;
      }
      // A write takes ownership without checking the former owner, since reusing a register whose
      // value is dead is allowed. An overlap of two live values shows when the older one is read
      // again.
      if (write) {
        if (bit < 0) Own(r, p.root);
        else owner_[r][bit] = p.root;
        return &reg_[r];
      }
      for (int32_t b = bit < 0 ? 0 : bit; b <= (bit < 0 ? 7 : bit); ++b) {
        // A violation already recorded is kept, as later mismatches often follow from the first.
        if (!Tracked(p.root) || owner_[r][b] == p.root || !violation_.empty()) continue;
        std::ostringstream text;
        text << p.root->Name << " read R" << r << "." << b << " which holds "
             << (owner_[r][b] == kClobbered ? std::string("a clobbered value") : owner_[r][b]->Name);
        violation_ = text.str();
      }
      return &reg_[r];
    }
    // Frame slots have the frame area as root and so share one byte vector. Two slots laid over
    // each other really overwrite each other here, and the error shows in the results.
    std::vector<uint8_t>& bytes = mem_[p.root];
    const size_t need = static_cast<size_t>(p.at + k + 1);
    // Growing the vector may move its bytes, so a pointer from an earlier call for the same root
    // must not be used after this.
    if (bytes.size() < need) bytes.resize(need, 0);
    return &bytes[static_cast<size_t>(p.at + k)];
  }

  int64_t Load(const TSymbol* s, const TSymbol* cast) {
    // A constant's value is used as it stands unless there is a cast, so it has to fit its type
    // already; Constant sees to that for generated code.
    if (s->IsConstant()) return Fit(s->IntValue(), cast);
    const TPlace p = PlaceOf(s);
    // Reads one bit and checks the owner of that bit alone, as its neighbours may belong to other
    // temporaries.
    if (IsBitCode(s->TypeCode) || s->Size == 0) return (*Byte(p, 0, false, s->BitPos) >> s->BitPos) & 1;
    uint64_t u = 0;
    // The lowest byte comes first: 0x34 at k = 0 and 0x12 at k = 1 give 0x1234.
    for (int32_t k = 0; k < s->Size; ++k) u |= uint64_t{*Byte(p, k, false)} << (8 * k);
    return Fit(optsupport::NormalizeInt(static_cast<int64_t>(u), s->TypeCode, s->Size), cast);
  }
  void Store(const TSymbol* s, int64_t v) {
    const TPlace p = PlaceOf(s);
    if (IsBitCode(s->TypeCode) || s->Size == 0) {
      // The whole byte is fetched, but ownership changes for the one bit; the mask below carries
      // the other seven over unchanged.
      uint8_t* b = Byte(p, 0, true, s->BitPos);
      *b = static_cast<uint8_t>((*b & ~(1u << s->BitPos)) | ((v != 0 ? 1u : 0u) << s->BitPos));
      return;
    }
    // Bytes beyond the symbol's size are dropped: 300 is 0x12C, so a byte variable receives 0x2C,
    // which is 44.
    for (int32_t k = 0; k < s->Size; ++k) *Byte(p, k, true) = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * k));
  }
  static int64_t Fit(int64_t v, const TSymbol* type) {
    if (type == nullptr || !IsIntegralCode(type->TypeCode)) return v;
    return optsupport::NormalizeInt(v, type->TypeCode, type->Size);
  }

  // Both operands are loaded before registers are clobbered and before the destination is stored,
  // so an operand may share registers with the result. A return of false makes Run fail.
  bool Assign(const TinstMIR& i) {
    if (i.Operator == opPush) {
      if (InstrOperandWidth(i) != kScratchSaveWidth) {
        ADD_FAILURE() << "push";
        return false;
      }
      // Value and owners are saved as a pair for ikPop to restore.
      TSaved saved;
      saved.value = reg_[i.Src1->Address];
      std::copy(std::begin(owner_[i.Src1->Address]), std::end(owner_[i.Src1->Address]), saved.owners);
      stack_.push_back(saved);
      return true;
    }
    const int64_t a = Load(i.Src1, i.Src1Cast);
    const int64_t b = i.Src2 != nullptr && IsBinaryOperator(i.Operator) ? Load(i.Src2, i.Src2Cast) : 0;
    // Add, subtract, multiply, negate and left shift work on the unsigned copies, where overflow
    // wraps instead of being undefined behaviour.
    const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    const bool bit = IsBitCode(i.Dest->TypeCode);
    // A true comparison is 1 in a bit and 255 in a byte.
    const int64_t yes = bit ? 1 : 255;
    int64_t r = 0;
    bool library = false;
    switch (i.Operator) {
      case opCopy: r = a; break;
      case opTypeCast: r = a; library = true; break;
      case opAdd: r = static_cast<int64_t>(ua + ub); break;
      case opSub: r = static_cast<int64_t>(ua - ub); break;
      case opMul: r = static_cast<int64_t>(ua * ub); library = true; break;
      case opDiv:
      case opMod:
        // Fails without a test failure: a random divisor may be zero, and the test skips such a
        // program when the reference run meets it.
        if (b == 0) return false;
        r = i.Operator == opDiv ? a / b : a % b;
        library = true;
        break;
      case opEqual: r = a == b ? yes : 0; break;
      case opNotEqual: r = a != b ? yes : 0; break;
      case opLess: r = a < b ? yes : 0; break;
      case opGreater: r = a > b ? yes : 0; break;
      case opShl: r = ub >= 64 ? 0 : static_cast<int64_t>(ua << ub); break;
      // The shift is done on 64 bits, so the sign bits above the operand's width move down into
      // it: a = -2 shifted by 1 ends in 0xFF, and a byte destination gets -1 again.
      case opShr: r = ub >= 64 ? 0 : static_cast<int64_t>(ua >> ub); break;
      case opAnd: r = a & b; break;
      case opOr: r = a | b; break;
      case opXor: r = a ^ b; break;
      case opNegate: r = static_cast<int64_t>(0 - ua); break;
      default: ADD_FAILURE() << "operator " << int(i.Operator); return false;
    }
    if (library) {
      // A library routine keeps nothing in registers; its result comes back
      // in R16 and up.
      for (int k = 0; k < 32; ++k) {
        // The filler depends on the register number alone, so an untracked rg reads 0x5A ^ 14 =
        // 0x54 after a library operation in both runs, and the results still agree.
        reg_[k] = static_cast<uint8_t>(0x5A ^ k);
        Own(k, kClobbered);
      }
      for (int32_t k = 0; k < std::max(i.Dest->Size, 1) && 16 + k < 32; ++k)
        reg_[16 + k] = static_cast<uint8_t>(static_cast<uint64_t>(r) >> (8 * k));
    }
    // Repeats the value when the destination is R16. When it is a frame slot, the bytes placed
    // above still serve a following copy out of R16, which the allocator may emit.
    Store(i.Dest, r);
    return true;
  }

  const TMIRmachine& m_;
  uint8_t reg_[32];
  const TSymbol* owner_[32][8];
  std::map<const TSymbol*, std::vector<uint8_t>> mem_;
  struct TSaved {
    uint8_t value = 0;
    const TSymbol* owners[8] = {};
  };
  std::vector<TSaved> stack_;
  std::string violation_;
  uint8_t dummy_ = 0;
};

// ---------------------------------------------------------------------------
// Generator

constexpr const auto& kTypes = kRandomTypes;
using Program = TRandomProgram<AllocFixture>;

// Builds random programs that read a temporary only where every path has defined it. vars_ holds
// variables readable everywhere, temps_ and bits_ the values readable at the current point, and
// keep_ the value made before a loop. The random state runs on from one program to the next, so a
// case is reproduced by generating all cases before it with the same seed.
class Generator : public TRandomChoices {
 public:
  explicit Generator(uint32_t seed) : TRandomChoices(seed) {}

  // Shape 0 is straight-line code, 1 adds forward jumps, and 2 adds one loop as well.
  Program Make(int shape) {
    Program p;
    AllocFixture& f = *p.f;
    f_ = &f;
    f.Begin("r" + std::to_string(counter_++));
    f.Routine->Routine->UsedRegisters = 1u << 14;  // the register variable below
    for (int k = 0; k < 4; ++k) {
      TSymbol* g = f.Global("g" + std::to_string(k), Pick(kTypes));
      p.globals.push_back(g);
      vars_.push_back(g);
    }
    TSymbol* rg = f.RegisterVar("rg", 14);
    p.globals.push_back(rg);
    vars_.push_back(rg);
    for (size_t k = 0; k < p.globals.size(); ++k) p.initial.push_back(static_cast<int64_t>(rng_()) - (1LL << 31));
    for (int k = 0; k < 3; ++k) {
      TSymbol* local = f.Local("l" + std::to_string(k), Pick(kTypes));
      vars_.push_back(local);
      // Each local is set at once. Unset, it would read as 0 in memory but as the register filler
      // after promotion.
      f.Copy(local, Below(2) == 0 ? Constant(local->TypeCode) : p.globals[static_cast<size_t>(k)]);
    }

    std::vector<int32_t> pending;
    const bool branching = shape >= 1;
    const bool loop = shape == 2;
    const int length = 10 + Below(30);
    const int loopStart = loop ? Below(length / 2) : -1;
    // The end may lie beyond the last statement: with length 10, start 4 and the longest body the
    // end is 14. Such a loop is closed after the statements.
    const int loopEnd = loop ? loopStart + 3 + Below(8) : -1;
    TSymbol* counter = nullptr;
    int32_t top = -1;
    for (int n = 0; n < length; ++n) {
      if (n == loopStart) {
        // Open labels are placed before the loop so that no earlier jump can skip the set-up of
        // its counter and of the value read inside it.
        for (int32_t label : pending) f.Machine.EmitLabel(label);
        pending.clear();
        Forget();
        // A value made before the loop and read inside it.
        TSymbol* before = f.Temp("pre" + std::to_string(n), Pick(kTypes));
        // The operands are drawn into variables first because C++ leaves the evaluation order of
        // arguments open, and another order would draw another program from the same seed.
        TSymbol* x = Operand(before->TypeCode);
        TSymbol* y = Constant(before->TypeCode);
        f.Op(opAdd, before, x, y);
        // The counter is not entered in vars_, so the body cannot overwrite it. It starts at 1 to
        // 3 and is tested at the bottom, so the body runs at least once and its temporaries stay
        // readable after the loop.
        counter = f.Local("cnt");
        f.Copy(counter, f.Const(1 + Below(3)));
        top = f.Labels.NewLabel();
        f.Machine.EmitLabel(top);
        temps_.clear();
        bits_.clear();
        temps_.push_back(before);
        // From here on Forget keeps this value: earlier jumps have landed already and later ones
        // start behind its definition.
        keep_ = before;
        continue;
      }
      if (n == loopEnd) {
        f.Op(opSub, counter, counter, f.Const(1));
        f.Machine.EmitCondJump(counter, nullptr, opCopy, top);
        top = -1;
        continue;
      }
      const bool inLoop = top >= 0;
      // No label or forward jump is placed inside the loop, so its body is straight-line code.
      // Choosing among the open labels at random lets jump ranges overlap without nesting.
      if (branching && !inLoop && !pending.empty() && Below(4) == 0) {
        const size_t k = static_cast<size_t>(Below(static_cast<int>(pending.size())));
        f.Machine.EmitLabel(pending[k]);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(k));
        Forget();
        continue;
      }
      // The label is placed later, so these jumps lead forward and the loop's jump is the one way
      // back. Temporaries stay readable on the path that falls through.
      if (branching && !inLoop && Below(6) == 0) {
        const int32_t label = f.Labels.NewLabel();
        pending.push_back(label);
        if (Below(4) == 0) {
          f.Machine.EmitGoto(label);
        } else if (!bits_.empty() && Below(2) == 0) {
          f.Machine.EmitCondJump(bits_[static_cast<size_t>(Below(static_cast<int>(bits_.size())))], nullptr,
                                 Below(2) == 0 ? opCopy : opNot, label);
        } else {
          const uint8_t type = Pick(kTypes);
          static constexpr uint8_t kConditions[] = {opEqual, opNotEqual, opLess, opGreater};
          const uint8_t op = Pick(kConditions);
          TSymbol* x = Operand(type);
          TSymbol* y = Operand(type);
          f.Machine.EmitCondJump(x, y, op, label);
        }
        continue;
      }
      Statement(f);
    }
    if (top >= 0) {
      f.Op(opSub, counter, counter, f.Const(1));
      f.Machine.EmitCondJump(counter, nullptr, opCopy, top);
    }
    for (int32_t label : pending) f.Machine.EmitLabel(label);
    // A jump to one of these labels may have skipped definitions, so the copies to the globals
    // below must not read them.
    if (!pending.empty()) Forget();
    // The values computed become visible.
    for (TSymbol* g : p.globals)
      if (Below(3) != 0) f.Copy(g, Var(g->TypeCode));
    f.Machine.EmitReturn(nullptr);
    f.End();
    // The symbols belong to this program's fixture and must not turn up in the next program.
    vars_.clear();
    temps_.clear();
    bits_.clear();
    keep_ = nullptr;
    return p;
  }

 private:

  // At a label only values made on every path stay readable.
  void Forget() {
    temps_.clear();
    bits_.clear();
    if (keep_ != nullptr) temps_.push_back(keep_);
  }

  TSymbol* Constant(uint8_t type) {
    static constexpr int64_t kSpecial[] = {0, 1, 2, 3, 8, 255, 256, -1, -128, 7};
    TSymbol probe;
    probe.TypeCode = type;
    probe.Size = SizeOfType(type);
    const int64_t v = Below(3) == 0 ? Pick(kSpecial) : Below(200) - 50;
    // Brings values such as -1 or 256 into the range of the type, because the interpreter does not
    // do so when it loads a constant.
    return f_->Const(optsupport::NormalizeInt(v, type, probe.Size), type);
  }
  TSymbol* Var(uint8_t type) {
    std::vector<TSymbol*> fitting;
    for (TSymbol* t : temps_)
      if (t->TypeCode == type) fitting.push_back(t);
    if (!fitting.empty() && Below(3) != 0) return fitting[static_cast<size_t>(Below(static_cast<int>(fitting.size())))];
    // Variables are added to the fitting temporaries rather than replacing them, so a temporary
    // can still be chosen here.
    for (TSymbol* v : vars_)
      if (v->TypeCode == type) fitting.push_back(v);
    // The result can therefore be a constant, which a caller that wants a destination has to rule
    // out.
    if (fitting.empty()) return Constant(type);
    return fitting[static_cast<size_t>(Below(static_cast<int>(fitting.size())))];
  }
  TSymbol* Operand(uint8_t type) {
    if (Below(5) == 0) {
      // The low or high byte of a wider temporary.
      for (TSymbol* t : temps_) {
        if (t->Size < 2 || Below(2) == 0) continue;
        // The view is a byte whatever type was asked for, so byte operands also occur in wider
        // operations, and the allocator has to follow a part of a temporary.
        TSymbol* view = f_->Pool.NewSymbol();
        view->SetKind(skVariable);
        view->SetTypeCode(tcByte);
        view->Size = 1;
        view->Owner = t;
        view->Offset = Below(t->Size);
        view->Name = view->AsmName = t->Name + "+" + std::to_string(view->Offset);
        return view;
      }
    }
    return Below(4) == 0 ? Constant(type) : Var(type);
  }
  TSymbol* Dest(uint8_t type) {
    const int pick = Below(8);
    // Entering the new temporary in temps_ makes it readable at once. Callers choose their
    // operands before calling this, or the instruction could read its own undefined result.
    if (pick < 5 || temps_.empty()) {
      TSymbol* t = f_->Temp("t" + std::to_string(tempCounter_++), type);
      temps_.push_back(t);
      return t;
    }
    if (pick == 5) {
      // Redefine a temporary of this stretch.
      for (TSymbol* t : temps_)
        if (t->TypeCode == type && t != keep_ && t->StorageClass == scTemporary) return t;
    }
    for (TSymbol* v : vars_)
      if (v->TypeCode == type && v->Space != spRx) return v;
    // Not entered in temps_, so no later statement reads it: a dead definition for the passes to
    // deal with.
    return f_->Temp("t" + std::to_string(tempCounter_++), type);
  }

  // A library routine's result is a temporary of its own or a variable.
  TSymbol* LibraryDest(uint8_t type) {
    TSymbol* dest = Below(3) == 0 ? Var(type) : nullptr;
    // Anything but a variable in memory is replaced by a fresh temporary.
    if (dest == nullptr || dest->IsConstant() || dest->StorageClass == scTemporary ||
        dest->StorageClass == scResult || dest->Space == spRx) {
      dest = f_->Temp("t" + std::to_string(tempCounter_++), type);
      temps_.push_back(dest);
    }
    return dest;
  }

  void Statement(AllocFixture& f) {
    const uint8_t type = Pick(kTypes);
    switch (Below(12)) {
      case 0: {
        // A register variable takes a temporary: the copy may merge.
        TSymbol* a = Operand(tcByte);
        TSymbol* b = Operand(tcByte);
        TSymbol* t = f.Temp("t" + std::to_string(tempCounter_++));
        f.Op(Below(2) == 0 ? opAdd : opXor, t, a, b);
        // vars_[4] is rg, entered after the four globals. The temporary is not put in temps_, so
        // this copy is its last use, which merging requires.
        f.Copy(vars_[4], t);
        return;
      }
      case 1: {
        static constexpr uint8_t kCompare[] = {opEqual, opNotEqual, opLess, opGreater};
        const uint8_t op = Pick(kCompare);
        TSymbol* x = Operand(type);
        TSymbol* y = Operand(type);
        TSymbol* b = f.BitTemp("b" + std::to_string(tempCounter_++));
        // The width is given explicitly; left out, it would follow the bit destination instead of
        // the operands.
        f.Op(op, b, x, y, type);
        bits_.push_back(b);
        return;
      }
      case 2:
        if (!bits_.empty()) {
          // Var finds a byte variable here in any case, since rg is one, so the destination cannot
          // be a constant.
          f.Copy(Var(tcByte), bits_[static_cast<size_t>(Below(static_cast<int>(bits_.size())))]);
          return;
        }
        [[fallthrough]];
      case 3: {
        static constexpr uint8_t kLibrary[] = {opMul, opDiv, opMod};
        const uint8_t wide = Below(2) == 0 ? tcWord : tcLongWord;
        const uint8_t op = Pick(kLibrary);
        // Constant divisors run from 1 to 30. About a third of the divisions take a variable or
        // temporary instead, which may be zero at run time.
        TSymbol* divisor = op == opMul || Below(3) != 0 ? f.Const(1 + Below(30), tcByte) : Var(wide);
        // A library routine's result is a temporary of its own or a variable.
        TSymbol* a = Operand(wide);
        f.Op(op, LibraryDest(wide), a, divisor, wide);
        return;
      }
      case 4:
      {
        TSymbol* a = Operand(Pick(kTypes));
        f.Op(opTypeCast, LibraryDest(type), a, nullptr, type);
        return;
      }
      case 5:
      {
        TSymbol* a = Operand(type);
        f.Copy(Dest(type), a);
        return;
      }
      case 6:
      {
        TSymbol* a = Operand(type);
        f.Op(opNegate, Dest(type), a);
        return;
      }
      default: {
        static constexpr uint8_t kBinary[] = {opAdd, opSub, opAnd, opOr, opXor, opShl, opShr, opLess, opEqual};
        const uint8_t op = Pick(kBinary);
        TSymbol* a = Operand(type);
        // Counts reach 11, beyond the width of a byte: 1 shifted left by 9 is 512, which leaves 0
        // in a byte.
        TSymbol* b = op == opShl || op == opShr ? f.Const(Below(12), tcByte) : Operand(type);
        f.Op(op, Dest(IsCompareOperator(op) ? tcByte : type), a, b, type);
        return;
      }
    }
  }

  int counter_ = 0;
  int tempCounter_ = 0;
  AllocFixture* f_ = nullptr;
  std::vector<TSymbol*> vars_;
  std::vector<TSymbol*> temps_;
  std::vector<TSymbol*> bits_;
  TSymbol* keep_ = nullptr;
};

// Every temporary an instruction names after allocation is a register, a
// register bit or a frame slot.
std::string UnplacedTemporary(const TMIRmachine& m) {
  for (int32_t i = 0; i < m.Count(); ++i) {
    const TinstMIR& instr = *m.Items(i);
    for (const TSymbol* s : {instr.Dest, instr.Src1, instr.Src2}) {
      // Constants and routine symbols need no storage, so they are passed over.
      if (s == nullptr || s->IsConstant() || optsupport::IsRoutine(s)) continue;
      const TSymbol* root = OutermostOwner(s);
      const bool temporary = root->StorageClass == scTemporary || root->StorageClass == scResult ||
                             root->StorageClass == scBitVariable || root->StorageClass == scAwaitingFrameSlot;
      // The root decides: a temporary moved to the frame has the frame area as root and passes,
      // while one still standing on its own must have a register number. An empty result means all
      // are placed.
      if (temporary && !(root->Space == spRx && root->Address >= 0)) return root->Name;
    }
  }
  return "";
}

}  // namespace

TEST(AvrAllocProperty, AllocatedCodeComputesTheSameResults) {
  // Seed 33 reaches a long division whose divisor stays in its frame slot
  // for want of a scratch run.
  const char* seedText = std::getenv("QB_ALLOC_SEED");
  std::vector<uint32_t> seeds = {20261214u, 33u};
  if (seedText != nullptr) seeds = {static_cast<uint32_t>(std::atoi(seedText))};
  int compared = 0;
  for (const uint32_t seed : seeds) {
    Generator gen(seed);
    for (int n = 0; n < 600; ++n) {
      // The three shapes take turns, 200 programs of each per seed.
      Program p = gen.Make(n % 3);
      AllocFixture& f = *p.f;
      const std::string before = f.Dump();
      Interpreter reference(f.Machine);
      for (size_t k = 0; k < p.globals.size(); ++k) reference.Set(p.globals[k], p.initial[k]);
      // The reference has to run first, because allocation rewrites the same machine in place.
      const RunResult expected = reference.Run(p.globals);
      if (!expected.ok) continue;  // divides by zero
      // Temporaries are still in memory at this point, so a violation here would mean a fault in
      // the interpreter or the generator rather than in the allocator.
      ASSERT_EQ(expected.violation, "");

      f.Allocate();
      f.Opt.PromoteLocalsToRegisters(*f.Prepare());
      ASSERT_TRUE(f.Messages.empty()) << f.Messages.front() << "\n" << before;
      const std::string after = f.Dump();
      const std::string where = "seed " + std::to_string(seed) + " case " + std::to_string(n) + "\n" + before +
                                "--- after\n" + after;
      ASSERT_EQ(UnplacedTemporary(f.Machine), "") << where;
      // A fresh interpreter, so that no register, owner or memory byte of the reference run can
      // hide a missing definition.
      Interpreter allocated(f.Machine);
      for (size_t k = 0; k < p.globals.size(); ++k) allocated.Set(p.globals[k], p.initial[k]);
      const RunResult got = allocated.Run(p.globals);
      // The reference met no zero divisor, so a failure here comes from the allocated code.
      ASSERT_TRUE(got.ok) << where;
      ASSERT_EQ(got.violation, "") << where;
      ASSERT_EQ(got.globals, expected.globals) << where;
      ++compared;
    }
  }
  // Guards against a test that passes because nearly everything was skipped: with two seeds, more
  // than 800 of the 1200 programs must have been compared.
  EXPECT_GT(compared, 400 * static_cast<int>(seeds.size()));
}
