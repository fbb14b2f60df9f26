// Throughput of the front door of the compiler on a generated 20,000-line
// unit: preprocessing, scanning through the token window, and both together
// (what the IDE's background parse reruns after every edit). Reported as
// lines per second.
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/frontend/preprocessor.h"
#include "compiler/frontend/scanner.h"

namespace {

constexpr int kLines = 20000;

// A unit of kLines lines with the usual mix: declarations, routines with
// loops and conditions, comments, strings, numbers in every form, conditional
// blocks and inline assembly.
const std::string& Unit() {
  static const std::string text = [] {
    std::string s;
    int lines = 0;
    auto line = [&](const std::string& l) {
      s += l;
      s += "\r\n";
      ++lines;
    };
    line("module bench_unit");
    line("include lcd, uart");
    int n = 0;
    while (lines < kLines - 1) {
      std::string i = std::to_string(n++);
      line("' routine " + i + " of the generated unit, see http://example.org/" + i);
      line("dim counter" + i + " as word, flags" + i + " as byte");
      line("const LIMIT" + i + " = $1F + 0x20 + %1010 + " + i);
      line("#ifdef DEBUG_" + i);
      line("  dim trace" + i + " as string * 16 = \"trace " + i + "\"");
      line("#else");
      line("  dim ratio" + i + " as float = 1.5e-3 * " + i);
      line("#endif");
      line("sub Work" + i + "(byref value as longint, count as byte)");
      line("  dim k as byte");
      line("  for k = 1 to count step 2");
      line("    if value >= LIMIT" + i + " and (flags" + i + " <> 0) then");
      line("      value = value - counter" + i + " * 3 ' scale down");
      line("    else");
      line("      value = (value << 1) or 1");
      line("    end if");
      line("  next");
      line("  select case value");
      line("    case 0: counter" + i + " = 0");
      line("    case else: counter" + i + " = counter" + i + " + 1");
      line("  end select");
      line("  asm");
      line("    ldi r16, " + i + " ; load");
      line("    out PORTB, r16");
      line("  end asm");
      line("  while flags" + i + " > 0: flags" + i + " = flags" + i + " - 1: wend");
      line("end sub");
      line("");
    }
    line("end.");
    return s;
  }();
  return text;
}

void SetLineRate(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kLines,
                         benchmark::Counter::kIsRate);
}

int64_t ScanAll(qb::TBasicParser& p, const std::string& text) {
  p.SetText(text, 1);
  p.Restart();
  int64_t tokens = 0;
  while (!p.CurrentToken().IsEnd()) {
    p.Advance(true);
    ++tokens;
  }
  return tokens;
}

void BM_Preprocess(benchmark::State& state) {
  qb::TBasicPreprocessor pp;
  pp.AddDefine("AVR");
  pp.AddDefine("DEBUG_7");
  for (auto _ : state) benchmark::DoNotOptimize(pp.Preprocess(Unit()).size());
  SetLineRate(state);
}
BENCHMARK(BM_Preprocess)->Unit(benchmark::kMillisecond);

void BM_Scan(benchmark::State& state) {
  qb::TBasicPreprocessor pp;
  const std::string text = pp.Preprocess(Unit());
  qb::TBasicParser p;
  for (auto _ : state) benchmark::DoNotOptimize(ScanAll(p, text));
  SetLineRate(state);
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);

// The raw scanner alone, as the editor's highlighter runs it.
void BM_RawScan(benchmark::State& state) {
  qb::TSynVBSyn s;
  for (auto _ : state) {
    s.SetText(Unit(), 1);
    int64_t tokens = 0;
    while (!s.AtEnd()) {
      s.Scan();
      ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
  SetLineRate(state);
}
BENCHMARK(BM_RawScan)->Unit(benchmark::kMillisecond);

void BM_PreprocessAndScan(benchmark::State& state) {
  qb::TBasicPreprocessor pp;
  pp.AddDefine("AVR");
  qb::TBasicParser p;
  for (auto _ : state) benchmark::DoNotOptimize(ScanAll(p, pp.Preprocess(Unit())));
  SetLineRate(state);
}
BENCHMARK(BM_PreprocessAndScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
