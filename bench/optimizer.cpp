// Time of the machine-independent optimizer over a generated unit of 2,000
// routines, each a mix of arithmetic on locals and globals, branches,
// unreachable code and dead assignments; of the whole AVR optimizer over the
// same unit with and without SSA; and of the AVR optimizer's register
// allocation on one routine of 2,000 temporaries.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/ir/label_list.h"
#include "compiler/ir/mir_machine.h"
#include "compiler/ir/optimizer.h"
#include "compiler/model/symbol.h"

namespace {

using namespace qb;

// Instructions refer to symbols by raw pointer into pool. Members are destroyed in reverse order,
// so the machine goes before the labels and symbols it was built with.
struct Unit {
  TSymbolPool pool;
  TLabelList labels;
  std::unique_ptr<TMIRmachineAvr> machine = std::make_unique<TMIRmachineAvr>();
};

std::string Numbered(const char* prefix, int n) {
  std::string name = prefix;
  name += std::to_string(n);
  return name;
}

// Every storage class except scGlobal gets lkLocal, so temporaries count as local here even though
// they are created without an owner.
TSymbol* Variable(TSymbolPool& pool, const std::string& name, uint8_t type, int32_t size,
                  uint8_t storage, TSymbol* owner) {
  TSymbol* s = pool.NewSymbol();
  s->SetKind(skVariable);
  s->Name = s->AsmName = name;
  s->SetTypeCode(type);
  s->Size = size;
  s->StorageClass = storage;
  s->Linkage = storage == scGlobal ? lkNone : lkLocal;
  s->Owner = owner;
  return s;
}

TSymbol* Literal(TSymbolPool& pool, int64_t value) {
  TSymbol* s = pool.NewSymbol();
  s->SetKind(skLiteral);
  s->Name = s->AsmName = std::to_string(value);
  s->SetTypeCode(tcByte);
  s->Size = 1;
  s->SetIntValue(value);
  return s;
}

// The fixed seed makes every call build the same unit, so iterations and optimizer levels are
// timed on equal input.
void BuildUnit(Unit& u, int routines) {
  std::mt19937 rng(7);
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  std::vector<TSymbol*> globals;
  for (int g = 0; g < 16; ++g) globals.push_back(Variable(u.pool, Numbered("g", g), tcWord, 2, scGlobal, nullptr));
  std::vector<TSymbol*> constants;
  for (int c = 0; c < 64; ++c) constants.push_back(Literal(u.pool, c));
  TMIRmachine& m = *u.machine;
  // The draw below(9) further down must match the number of entries here.
  static constexpr uint8_t kOps[] = {opAdd, opSub, opMul, opAnd, opOr, opXor, opShl, opLess, opDiv};

  for (int r = 0; r < routines; ++r) {
    TSymbol* routine = u.pool.NewSymbol();
    routine->SetKind(skFunction);
    routine->Name = Numbered("f", r);
    routine->AsmName = Numbered("_f", r);
    routine->Routine = std::make_unique<TFuncContent>();
    u.labels.Prefix = routine->AsmName;
    // Each routine gets its own eight symbols under the same names l0 to l7; only the symbol
    // objects and their Owner tell them apart.
    std::vector<TSymbol*> locals;
    for (int l = 0; l < 8; ++l)
      locals.push_back(Variable(u.pool, Numbered("l", l), tcWord, 2, scLocal, routine));
    auto operand = [&]() -> TSymbol* {
      switch (below(3)) {
        case 0: return constants[static_cast<size_t>(below(64))];
        case 1: return globals[static_cast<size_t>(below(16))];
        default: return locals[static_cast<size_t>(below(8))];
      }
    };
    m.EmitRoutineBegin(routine);
    const int32_t skip = u.labels.NewLabel();
    const int32_t end = u.labels.NewEndLabel();
    for (int k = 0; k < 24; ++k) {
      // About a quarter of the results go to globals, the rest to locals.
      TSymbol* dest = below(4) == 0 ? globals[static_cast<size_t>(below(16))] : locals[static_cast<size_t>(below(8))];
      // The two operand() calls may run in either order, so another compiler can swap the
      // operands; the number of random draws stays the same. The operator is not an argument and
      // is set on the returned instruction.
      TinstMIR* i = m.EmitBinary(dest, operand(), operand());
      i->Operator = kOps[below(9)];
      i->Width = 1;
      // The jumps follow the k-th operation. After k = 8 control may go to skip; otherwise 9 to 12
      // run and the goto leaves for end. Operations 13 and 14 then have no label before them and
      // are unreachable, while 15 to 23 are reached only through skip.
      if (k == 8) m.EmitCondJump(locals[0], constants[3], opLess, skip);
      if (k == 12) m.EmitGoto(end);
      if (k == 14) m.EmitLabel(skip);
    }
    m.EmitLabel(end);
    m.EmitReturn(nullptr);
    m.EmitRoutineEnd(routine);
  }
}

// Optimizes a freshly built unit of state.range(0) routines per iteration;
// only OptimizeUnit is timed. `configure` sets the optimizer up.
template <typename TOptimizer, typename TConfigure>
void OptimizeFreshUnits(benchmark::State& state, TConfigure configure) {
  const int routines = static_cast<int>(state.range(0));
  int64_t instructions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto unit = std::make_unique<Unit>();
    BuildUnit(*unit, routines);
    // Counted before optimizing, so the rate reported at the end is input instructions per second,
    // whatever the optimizer removes.
    instructions += unit->machine->Count();
    auto optimizer = std::make_unique<TOptimizer>();
    optimizer->Labels = &unit->labels;
    configure(*optimizer);
    state.ResumeTiming();
    benchmark::DoNotOptimize(optimizer->OptimizeUnit(*unit->machine));
    state.PauseTiming();
    if (optimizer->ErrorCount != 0) state.SkipWithError("optimizer failed");
    // Freed by hand while the timer is stopped; left to the end of the scope, both would be
    // destroyed after ResumeTiming and their cleanup would be measured.
    unit.reset();
    optimizer.reset();
    state.ResumeTiming();
  }
  state.counters["instructions"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

void BM_OptimizeUnit(benchmark::State& state) {
  // The second benchmark argument is the level, so {2000, 4} means 2,000 routines at level 4.
  OptimizeFreshUnits<Toptimizer>(state, [&](Toptimizer& o) { o.SetLevel(static_cast<int32_t>(state.range(1))); });
}

BENCHMARK(BM_OptimizeUnit)->Args({2000, 1})->Args({2000, 4})->Unit(benchmark::kMillisecond);

// The AVR optimizer over the unit at level 2, without (0) and with (1) SSA.
void BM_OptimizeUnitAvr(benchmark::State& state) {
  OptimizeFreshUnits<ToptimizerAvr>(state, [&](ToptimizerAvr& o) {
    o.SetLevel(2);
    o.SetSsaEnabled(state.range(1) != 0);
  });
}

BENCHMARK(BM_OptimizeUnitAvr)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond);

// One routine of `temps` temporaries: expressions over globals whose
// temporaries mostly die at once, a few that stay alive over long stretches,
// word divisions (library calls) in between and a loop around every block of
// 200 temporaries.
void BuildBigRoutine(Unit& u, int temps) {
  std::mt19937 rng(11);
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  std::vector<TSymbol*> globals;
  for (int g = 0; g < 16; ++g) globals.push_back(Variable(u.pool, Numbered("g", g), tcWord, 2, scGlobal, nullptr));
  TSymbol* routine = u.pool.NewSymbol();
  routine->SetKind(skFunction);
  routine->Name = "big";
  routine->AsmName = "_big";
  routine->Routine = std::make_unique<TFuncContent>();
  u.labels.Prefix = routine->AsmName;
  // No emitted instruction assigns n; it serves only as the condition of the backward jumps that
  // form the loops.
  TSymbol* counter = Variable(u.pool, "n", tcByte, 1, scLocal, routine);
  TMIRmachine& m = *u.machine;
  m.EmitRoutineBegin(routine);
  // Temporaries that later operations may still read, oldest first.
  std::vector<TSymbol*> alive;
  int32_t top = -1;
  for (int k = 0; k < temps; ++k) {
    // Closes the previous loop, if there is one (top is -1 before the first), and opens the next.
    // Clearing the list keeps later blocks from reading this block's temporaries, so no temporary
    // is used across two loops.
    if (k % 200 == 0) {
      if (top >= 0) m.EmitCondJump(counter, nullptr, opCopy, top);
      top = u.labels.NewLabel();
      m.EmitLabel(top);
      alive.clear();
    }
    TSymbol* t = Variable(u.pool, Numbered("t", k), tcWord, 2, scTemporary, nullptr);
    TSymbol* a = !alive.empty() && below(2) == 0 ? alive[static_cast<size_t>(below(static_cast<int>(alive.size())))]
                                                 : globals[static_cast<size_t>(below(16))];
    TinstMIR* i = m.EmitBinary(t, a, globals[static_cast<size_t>(below(16))]);
    // One operation in 25 is a division, about 80 in 2,000; the others are split evenly between
    // addition and xor.
    i->Operator = below(25) == 0 ? opDiv : (below(2) == 0 ? opAdd : opXor);
    i->Width = 1;
    // The first four temporaries of a block are always kept, later ones with a chance of one in
    // eight. One that is not kept is stored to a global at once, which is its only use.
    if (below(8) == 0 || alive.size() < 4) {
      alive.push_back(t);
    } else {
      TinstMIR* store = m.EmitCopy(globals[static_cast<size_t>(below(16))], t);
      store->Width = 1;
    }
    // Limits how many values are alive together: when a 13th is kept, the oldest gets its last use
    // in a store and leaves the list.
    if (alive.size() > 12) {
      TinstMIR* store = m.EmitCopy(globals[static_cast<size_t>(below(16))], alive.front());
      store->Width = 1;
      alive.erase(alive.begin());
    }
  }
  // Gives the temporaries still listed, at most 12, a last use inside the final loop.
  for (TSymbol* t : alive) {
    TinstMIR* store = m.EmitCopy(globals[0], t);
    store->Width = 1;
  }
  // Closes the last loop, which the loop above leaves open. This needs temps to be at least 1, or
  // top would still be -1.
  m.EmitCondJump(counter, nullptr, opCopy, top);
  m.EmitReturn(nullptr);
  m.EmitRoutineEnd(routine);
}

// The allocation passes alone: coalescing, splitting around the divisions,
// interference, registers and frame slots.
void BM_AllocateTemporaries(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto unit = std::make_unique<Unit>();
    BuildBigRoutine(*unit, static_cast<int>(state.range(0)));
    auto optimizer = std::make_unique<ToptimizerAvr>();
    optimizer->Labels = &unit->labels;
    // The passes are called one by one instead of through OptimizeUnit, so the machine, the
    // routine list, the current routine and its blocks must be set up here first, outside the
    // timing.
    optimizer->Machine = unit->machine.get();
    optimizer->SetLevel(1);
    optimizer->FindRoutines();
    TOptimRoutine* routine = optimizer->Routines.front().get();
    optimizer->CurrentRoutine = routine->RoutineSymbol;
    optimizer->RebuildBlocks(*routine);
    state.ResumeTiming();
    optimizer->CoalesceAndSweep(*routine);
    // The routine is refreshed after coalescing and again after splitting, so that each following
    // pass works on the changed code; both refreshes are part of the measured time.
    optimizer->RefreshRoutine(routine, 0);
    optimizer->SplitAroundLibraryCalls(routine, 0);
    optimizer->RefreshRoutine(routine, 0);
    benchmark::DoNotOptimize(optimizer->AllocateVariables(routine, 0));
    state.PauseTiming();
    if (optimizer->ErrorCount != 0) state.SkipWithError("allocation failed");
    unit.reset();
    optimizer.reset();
    state.ResumeTiming();
  }
}

// The whole AVR optimizer on the same routine.
void BM_OptimizeRoutineAvr(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto unit = std::make_unique<Unit>();
    BuildBigRoutine(*unit, static_cast<int>(state.range(0)));
    auto optimizer = std::make_unique<ToptimizerAvr>();
    optimizer->Labels = &unit->labels;
    // The same level as in BM_AllocateTemporaries, so the two times can be compared to see the
    // share of allocation.
    optimizer->SetLevel(1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(optimizer->OptimizeUnit(*unit->machine));
    state.PauseTiming();
    if (optimizer->ErrorCount != 0) state.SkipWithError("optimizer failed");
    unit.reset();
    optimizer.reset();
    state.ResumeTiming();
  }
}

// 2,000 temporaries give ten loops of 200.
BENCHMARK(BM_AllocateTemporaries)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimizeRoutineAvr)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
