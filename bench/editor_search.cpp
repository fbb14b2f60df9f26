// The editor control's replace-all: a frequent word replaced over a
// 100,000-line text, once with the plain engine and once with the
// regular-expression engine, as one undo step. Each run should take well
// under a second per engine.
#include <benchmark/benchmark.h>

#include <string>

#include "ide/editor/control/syn_edit.h"

namespace {

using namespace qb::ide::editor;

constexpr int kLines = 100000;

std::string Text() {
  std::string text;
  text.reserve(kLines * 48);
  for (int i = 1; i <= kLines; ++i) {
    std::string n = std::to_string(i);
    switch (i % 4) {
      case 0: text += "  count = count + " + n + " ' add the value"; break;
      case 1: text += "dim value" + n + " as word"; break;
      case 2: text += "  if count > " + n + " then print count"; break;
      default: text += "next i ' loop " + n; break;
    }
    text += "\r\n";
  }
  return text;
}

void BM_ReplaceAll(benchmark::State& state, bool regex) {
  const std::string text = Text();
  TSynEditSearch plain;
  TSynEditRegexSearch expression;
  int replaced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto ed = std::make_unique<TCustomSynEdit>();
    ed->Lines().SetText(text);
    ed->SetSearchEngine(regex ? static_cast<TSynEditSearchCustom*>(&expression) : &plain);
    state.ResumeTiming();
    ed->SearchReplaceCounted(regex ? "\\bco(u)nt\\b" : "count", regex ? "t\\1tal" : "total",
                             ssoMatchCase | ssoWholeWord | ssoReplaceAll | ssoEntireScope, replaced);
    state.PauseTiming();
    ed.reset();
    state.ResumeTiming();
  }
  state.counters["replaced"] = replaced;
  state.counters["lines"] = kLines;
}

BENCHMARK_CAPTURE(BM_ReplaceAll, plain, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReplaceAll, regex, true)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
