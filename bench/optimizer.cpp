// Time of the machine-independent optimizer over a generated unit of 2,000
// routines, each a mix of arithmetic on locals and globals, branches,
// unreachable code and dead assignments.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "compiler/ir/label_list.h"
#include "compiler/ir/mir_machine.h"
#include "compiler/ir/optimizer.h"
#include "compiler/model/symbol.h"

namespace {

using namespace qb;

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

void BuildUnit(Unit& u, int routines) {
  std::mt19937 rng(7);
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  std::vector<TSymbol*> globals;
  for (int g = 0; g < 16; ++g) globals.push_back(Variable(u.pool, Numbered("g", g), tcWord, 2, scGlobal, nullptr));
  std::vector<TSymbol*> constants;
  for (int c = 0; c < 64; ++c) constants.push_back(Literal(u.pool, c));
  TMIRmachine& m = *u.machine;
  static constexpr uint8_t kOps[] = {opAdd, opSub, opMul, opAnd, opOr, opXor, opShl, opLess, opDiv};

  for (int r = 0; r < routines; ++r) {
    TSymbol* routine = u.pool.NewSymbol();
    routine->SetKind(skFunction);
    routine->Name = Numbered("f", r);
    routine->AsmName = Numbered("_f", r);
    routine->Routine = std::make_unique<TFuncContent>();
    u.labels.Prefix = routine->AsmName;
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
      TSymbol* dest = below(4) == 0 ? globals[static_cast<size_t>(below(16))] : locals[static_cast<size_t>(below(8))];
      TinstMIR* i = m.EmitBinary(dest, operand(), operand());
      i->Operator = kOps[below(9)];
      i->Width = 1;
      if (k == 8) m.EmitCondJump(locals[0], constants[3], opLess, skip);
      if (k == 12) m.EmitGoto(end);
      if (k == 14) m.EmitLabel(skip);
    }
    m.EmitLabel(end);
    m.EmitReturn(nullptr);
    m.EmitRoutineEnd(routine);
  }
}

void BM_OptimizeUnit(benchmark::State& state) {
  const int routines = static_cast<int>(state.range(0));
  int64_t instructions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto unit = std::make_unique<Unit>();
    BuildUnit(*unit, routines);
    instructions += unit->machine->Count();
    auto optimizer = std::make_unique<Toptimizer>();
    optimizer->Labels = &unit->labels;
    optimizer->SetLevel(static_cast<int32_t>(state.range(1)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(optimizer->OptimizeUnit(*unit->machine));
    state.PauseTiming();
    unit.reset();
    optimizer.reset();
    state.ResumeTiming();
  }
  state.counters["instructions"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_OptimizeUnit)->Args({2000, 1})->Args({2000, 4})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
