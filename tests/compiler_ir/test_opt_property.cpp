// Randomly generated straight-line and branching routines over constants
// and variables, run by a small interpreter of the intermediate code before
// and after optimization: the globals and the returned value must agree.
#include <cstdint>
#include <random>
#include <unordered_map>

#include "compiler/ir/optimizer.h"
#include "tests/compiler_ir/random_program.h"
#include "tests/compiler_ir/test_opt_fixture.h"

using namespace qb;
using namespace qb::testing;

namespace {

// ---------------------------------------------------------------------------
// Interpreter. Values are 64-bit; a store keeps the destination's size and
// signedness; an operand is read through its cast when it has one.

struct RunResult {
  bool ok = true;  // false: division by zero or no end reached
  // Same order as the globals passed to Interpret, so two runs compare element by element. Filled
  // only when the run reaches a return or the routine's end.
  std::vector<int64_t> globals;
  int64_t returned = 0;
};

// Brings v into the range of an integer type; a null type, or one whose code lies outside tcByte
// to tcLongInt, leaves v as it is.
int64_t Fit(int64_t v, const TSymbol* type) {
  if (type == nullptr || type->TypeCode < tcByte || type->TypeCode > tcLongInt) return v;
  return optsupport::NormalizeInt(v, type->TypeCode, type->Size);
}

// Steps through the instructions one at a time, keeping the variables in a map keyed by symbol.
// The machine is only read, so the same program can be run before and after optimization. Initial
// needs a value for each global, since both are indexed together.
RunResult Interpret(const TMIRmachine& m, const std::vector<TSymbol*>& globals,
              const std::vector<int64_t>& initial) {
  RunResult result;
  std::unordered_map<const TSymbol*, int64_t> values;
  for (size_t k = 0; k < globals.size(); ++k) values[globals[k]] = initial[k];
  // Jumps name a label number, not a position, so the labels are located first. Each run builds
  // the map anew, because the optimizer may shift or remove instructions.
  std::unordered_map<int32_t, int32_t> labelAt;
  for (int32_t i = 0; i < m.Count(); ++i)
    if (m.Items(i)->Kind == ikLabel) labelAt[m.Items(i)->Target] = i;

  // Looking up a variable that nothing has written inserts 0. The generator relies on this: it
  // makes variables that may be read before any assignment.
  auto read = [&](const TSymbol* s, const TSymbol* cast) {
    const int64_t v = s->IsConstant() ? s->IntValue() : values[s];
    return cast != nullptr ? Fit(v, cast) : v;
  };
  // Index 0 holds the routine's begin, a kind the switch has no case for.
  int32_t pc = 1;
  // The generator's labels come after the jumps to them, so its own code ends by itself. The step
  // limit stops a run whose code has come to loop.
  for (int steps = 0; steps < 100000; ++steps, ++pc) {
    if (pc >= m.Count()) break;
    const TinstMIR& i = *m.Items(pc);
    switch (i.Kind) {
      case ikRoutineEnd:
      case ikReturn:
        if (i.Kind == ikReturn && i.Dest != nullptr) result.returned = values[i.Dest];
        for (const TSymbol* g : globals) result.globals.push_back(values[g]);
        return result;
      case ikGoto:
        // The loop's ++pc still follows: with the label at 7, the next instruction executed is 8.
        // Stepping over the label is harmless, as it does nothing.
        pc = labelAt.at(i.Target);
        continue;
      case ikCondJump: {
        int64_t a = read(i.Src1, i.Src1Cast);
        int64_t b = i.Src2 != nullptr ? read(i.Src2, i.Src2Cast) : 0;
        // A relation with its own width compares in that operand type.
        if (i.Operator != opCopy && i.Operator != opNot && i.OwnWidth != 0 && i.Width >= 0 &&
            i.Width < tcLongInt) {
          // Width is a type code less one, and the table gives that type's size in bytes: Width 4
          // means type code 5 and 2 bytes.
          static const int32_t sizes[] = {1, 2, 4, 1, 2, 4};
          const uint8_t type = static_cast<uint8_t>(i.Width + 1);
          a = optsupport::NormalizeInt(a, type, sizes[i.Width]);
          b = optsupport::NormalizeInt(b, type, sizes[i.Width]);
        }
        bool taken = false;
        // opCopy and opNot test the first operand alone, for non-zero and for zero; b is then
        // unused.
        switch (i.Operator) {
          case opCopy: taken = a != 0; break;
          case opNot: taken = a == 0; break;
          case opEqual: taken = a == b; break;
          case opNotEqual: taken = a != b; break;
          case opGreater: taken = a > b; break;
          case opLess: taken = a < b; break;
          case opGreaterEqual: taken = a >= b; break;
          case opLessEqual: taken = a <= b; break;
          default: ADD_FAILURE() << "condition " << int(i.Operator); result.ok = false; return result;
        }
        if (taken) pc = labelAt.at(i.Target);
        continue;
      }
      case ikAssign: {
        int64_t a = read(i.Src1, i.Src1Cast);
        int64_t b = i.Src2 != nullptr ? read(i.Src2, i.Src2Cast) : 0;
        // An operation reads its operands in its operand type; a copy and
        // a shift count keep their own values.
        if (i.Operator != opCopy && i.Operator != opTypeCast && i.OwnWidth != 0 && i.Width >= 0 &&
            i.Width < tcLongInt) {
          static const int32_t sizes[] = {1, 2, 4, 1, 2, 4};
          const uint8_t type = static_cast<uint8_t>(i.Width + 1);
          if (type == tcShort && (i.Operator == opDiv || i.Operator == opMod)) {
            // The short quotient and remainder come from the 16-bit signed
            // division, each operand loaded into 16 bits as it is.
            a = optsupport::NormalizeInt(a, tcInteger, 2);
            b = optsupport::NormalizeInt(b, tcInteger, 2);
          } else {
            a = optsupport::NormalizeInt(a, type, sizes[i.Width]);
            if (i.Operator != opShl && i.Operator != opShr)
              b = optsupport::NormalizeInt(b, type, sizes[i.Width]);
          }
          if (i.Operator == opShr && IsSignedTypeCode(type)) {
            // A signed value shifts in copies of its sign: -8 by 1 gives -4. Large counts are held
            // at 63, where only 0 or -1 is left, because C++ does not define a shift by 64 or
            // more.
            values[i.Dest] = Fit(a >> std::min<int64_t>(b, 63), i.Dest);
            continue;
          }
        }
        // Add, subtract, multiply and negate work on the unsigned copies, where overflow wraps;
        // signed overflow would be undefined behaviour.
        const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
        int64_t r = 0;
        switch (i.Operator) {
          case opCopy: case opTypeCast: r = a; break;
          case opAdd: r = static_cast<int64_t>(ua + ub); break;
          case opSub: r = static_cast<int64_t>(ua - ub); break;
          case opMul: r = static_cast<int64_t>(ua * ub); break;
          case opDiv:
          case opMod:
            // Both cases are undefined in C++, so the run is given up and reported as not ok.
            // Otherwise division truncates towards zero: -7 by 2 gives -3, remainder -1.
            if (b == 0 || (a == INT64_MIN && b == -1)) { result.ok = false; return result; }
            r = i.Operator == opDiv ? a / b : a % b;
            break;
          // True is 255, not 1, for the comparisons and for opNot.
          case opEqual: r = a == b ? 255 : 0; break;
          case opNotEqual: r = a != b ? 255 : 0; break;
          case opGreater: r = a > b ? 255 : 0; break;
          case opLess: r = a < b ? 255 : 0; break;
          case opGreaterEqual: r = a >= b ? 255 : 0; break;
          case opLessEqual: r = a <= b ? 255 : 0; break;
          // As an unsigned number a negative count is huge, so it gives 0 just like a count of 64
          // or more.
          case opShr: r = ub >= 64 ? 0 : static_cast<int64_t>(ua >> ub); break;
          case opShl: r = ub >= 64 ? 0 : static_cast<int64_t>(ua << ub); break;
          case opAnd: r = a & b; break;
          case opOr: r = a | b; break;
          case opXor: r = a ^ b; break;
          case opNot: r = a == 0 ? 255 : 0; break;
          case opNegate: r = static_cast<int64_t>(0 - ua); break;
          // The complement is cut to the unsigned type the operand is seen as, before the store.
          // Byte 5 gives 250, and a word destination receives 250, not 65530. Signed operands need
          // no mask: 5 gives -6.
          case opBitNot: {
            const TSymbol* seen = i.Src1Cast != nullptr ? i.Src1Cast : i.Src1;
            uint64_t u = ~ua;
            if (seen->TypeCode == tcByte) u &= 0xFF;
            else if (seen->TypeCode == tcWord) u &= 0xFFFF;
            else if (seen->TypeCode == tcLongWord) u &= 0xFFFFFFFF;
            r = static_cast<int64_t>(u);
            break;
          }
          default: ADD_FAILURE() << "operator " << int(i.Operator); result.ok = false; return result;
        }
        values[i.Dest] = Fit(r, i.Dest);
        continue;
      }
      case ikLabel:
      case ikNop:
        continue;
      default:
        ADD_FAILURE() << "kind " << int(i.Kind);
        result.ok = false;
        return result;
    }
  }
  // Reached when the steps run out or pc passes the last instruction without a return.
  result.ok = false;
  return result;
}

// ---------------------------------------------------------------------------
// Generator

constexpr const auto& kTypes = kRandomTypes;
using Program = TRandomProgram<IrFixture>;

// Makes one program per call of Make. The random sequence runs on from call to call, so a program
// depends on the seed and on all programs made before it.
class Generator : public TRandomChoices {
 public:
  explicit Generator(uint32_t seed) : TRandomChoices(seed) {}

  Program Make(bool branching) {
    Program p;
    IrFixture& f = *p.f;
    f_ = &f;
    f.Begin("r" + std::to_string(counter_++));
    for (int k = 0; k < 3; ++k) {
      TSymbol* g = f.Global("g" + std::to_string(k), Pick(kTypes));
      p.globals.push_back(g);
      // The generator's 32-bit number, moved down by 2^31, covers -2^31 to 2^31-1 and is then cut
      // to the global's type.
      p.initial.push_back(Fit(static_cast<int64_t>(rng_()) - (1LL << 31), g));
      vars_.push_back(g);
    }
    for (int k = 0; k < 5; ++k) {
      TSymbol* local = f.Var("l" + std::to_string(k), Pick(kTypes));
      vars_.push_back(local);
      // These locals get a value before the body starts. The source global may have another type,
      // so the copy can also convert.
      f.Copy(local, Below(3) == 0 ? Constant(local->TypeCode) : p.globals[static_cast<size_t>(k % 3)]);
    }
    TSymbol* result = f.Var("result", tcInteger, scResult);

    std::vector<int32_t> pending;
    const int length = 8 + Below(25);
    for (int n = 0; n < length; ++n) {
      // Placing a random pending label, not the latest, lets the ranges that jumps skip overlap as
      // well as nest.
      if (branching && !pending.empty() && Below(4) == 0) {
        const size_t k = Below(static_cast<int>(pending.size()));
        f.Machine.EmitLabel(pending[k]);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(k));
        continue;
      }
      if (branching && Below(6) == 0) {
        const int32_t label = f.Labels.NewLabel();
        pending.push_back(label);
        if (Below(4) == 0) {
          f.Machine.EmitGoto(label);
        } else {
          const uint8_t type = Pick(kTypes);
          static constexpr uint8_t kConditions[] = {opEqual, opNotEqual, opGreater, opLess,
                                                    opGreaterEqual, opLessEqual, opCopy, opNot};
          const uint8_t op = Pick(kConditions);
          TSymbol* a = Operand(type);
          TSymbol* b = op == opCopy || op == opNot ? nullptr : Operand(type);
          f.Jump(op, a, b, label);
        }
        continue;
      }
      if (branching && Below(12) == 0) f.Machine.EmitLabel(f.Labels.NewLabel());  // never jumped to
      Statement(f);
    }
    // Each label jumped to must exist, or the interpreter's lookup throws. Placed here, ahead of
    // the final copies, they also bring every path through those copies and the return.
    for (int32_t label : pending) f.Machine.EmitLabel(label);
    // Make the values computed observable.
    for (TSymbol* g : p.globals)
      if (Below(3) != 0) f.Copy(g, Var(Pick(kTypes)));
    f.Copy(result, Var(tcInteger));
    f.Machine.EmitReturn(result);
    f.End();
    // The symbols belong to this program's fixture, so the next program must not draw from them.
    vars_.clear();
    temps_.clear();
    return p;
  }

 private:

  TSymbol* Constant(uint8_t type) {
    static constexpr int64_t kSpecial[] = {0, 1, 2, 3, 8, 16, 255, 256, -1, -128, 7};
    // A throwaway symbol that only carries type and size to Fit. Two times in three the value is
    // drawn from -50 to 149; for a byte, -50 becomes 206.
    TSymbol probe;
    probe.TypeCode = type;
    probe.Size = SizeOfType(type);
    const int64_t v = Below(3) == 0 ? Pick(kSpecial) : Below(200) - 50;
    return f_->Const(Fit(v, &probe), type);
  }
  TSymbol* Var(uint8_t type) {
    std::vector<TSymbol*> fitting;
    for (TSymbol* v : vars_)
      if (v->TypeCode == type) fitting.push_back(v);
    for (TSymbol* t : temps_)
      if (t->TypeCode == type) fitting.push_back(t);
    // A new variable is made when none fits, and otherwise one time in five. Nothing has assigned
    // it yet, so used as an operand it reads as 0.
    if (fitting.empty() || Below(5) == 0) {
      TSymbol* v = f_->Var("v" + std::to_string(vars_.size()), type);
      vars_.push_back(v);
      return v;
    }
    return fitting[static_cast<size_t>(Below(static_cast<int>(fitting.size())))];
  }
  TSymbol* Operand(uint8_t type) { return Below(3) == 0 ? Constant(type) : Var(type); }
  TSymbol* Dest(uint8_t type) {
    if (Below(3) == 0) {
      TSymbol* t = f_->Temp("t" + std::to_string(temps_.size()), type);
      temps_.push_back(t);
      return t;
    }
    return Var(type);
  }

  void Statement(IrFixture& f) {
    f_ = &f;
    const uint8_t type = Pick(kTypes);
    // Of ten draws, two give a copy, one a unary operation and seven a binary one.
    switch (Below(10)) {
      case 0:
      case 1:
        f.Copy(Dest(type), Below(2) == 0 ? Constant(type) : Var(Pick(kTypes)));
        return;
      case 2: {
        static constexpr uint8_t kUnary[] = {opBitNot, opNot, opNegate, opTypeCast};
        const uint8_t op = Pick(kUnary);
        f.Op(op, Dest(type), Operand(op == opTypeCast ? Pick(kTypes) : type));
        return;
      }
      default: {
        static constexpr uint8_t kBinary[] = {opAdd, opSub, opMul, opDiv, opMod, opEqual,
                                              opNotEqual, opGreater, opLess, opGreaterEqual,
                                              opLessEqual, opShr, opShl, opAnd, opOr, opXor};
        const uint8_t op = Pick(kBinary);
        TSymbol* a = Operand(type);
        TSymbol* b;
        if (op == opShl || op == opShr) {
          // Constant counts run from 0 to 39, so they can exceed the width of the value shifted.
          b = Below(3) == 0 ? Var(type) : f.Const(Below(40), tcByte);
        } else if (op == opDiv || op == opMod) {
          // Constant divisors run from 1 to 20 and are never zero. A variable divisor may be zero,
          // and the test then skips the program if that division is reached.
          b = Below(3) == 0 ? Var(type) : f.Const(Fit(1 + Below(20), a), type);
        } else {
          // Using the same symbol on both sides now and then yields forms such as x - x.
          b = Below(6) == 0 ? a : Operand(type);
        }
        const uint8_t destType = IsCompareOperator(op) ? tcByte : type;
        TinstMIR* i = f.Op(op, Dest(destType), a, b);
        i->Width = SizeOfType(type) - 1;
        return;
      }
    }
  }

  int counter_ = 0;
  IrFixture* f_ = nullptr;
  std::vector<TSymbol*> vars_;
  std::vector<TSymbol*> temps_;
};

}  // namespace

TEST(OptimizerProperty, OptimizedCodeComputesTheSameResults) {
  const char* seedText = std::getenv("QB_OPT_SEED");
  // Without the variable the seed is fixed, so failures repeat. Text that is not a number gives
  // seed 0.
  Generator gen(seedText != nullptr ? static_cast<uint32_t>(std::atoi(seedText)) : 20240611u);
  int compared = 0;
  for (int n = 0; n < 400; ++n) {
    const bool branching = n % 2 == 1;
    Program p = gen.Make(branching);
    IrFixture& f = *p.f;
    // Taken now because OptimizeUnit changes the machine in place, and a failure should show both
    // forms.
    const std::string before = f.Dump();
    const RunResult expected = Interpret(f.Machine, p.globals, p.initial);
    if (!expected.ok) continue;  // divides by zero
    // Even cases, without branches, get levels 1 and 3; odd ones, with branches, get 2 and 4. Case
    // 5 has branches and runs at level 2.
    f.Opt.SetLevel(1 + n % 4);
    ASSERT_EQ(f.Opt.OptimizeUnit(f.Machine), 0) << before;
    if (!f.Messages.empty()) continue;  // a folded value beyond 32 bits
    const RunResult got = Interpret(f.Machine, p.globals, p.initial);
    ASSERT_TRUE(got.ok) << before << "--- after\n" << f.Dump();
    ASSERT_EQ(got.globals, expected.globals) << "case " << n << "\n" << before << "--- after\n" << f.Dump();
    ASSERT_EQ(got.returned, expected.returned) << "case " << n << "\n" << before << "--- after\n" << f.Dump();
    ++compared;
  }
  // Skipped programs prove nothing, so at most 149 of the 400 may be skipped.
  EXPECT_GT(compared, 250);
}
