// The font library: glyphs per second for rendering, trimming and writing
// the table of DejaVu Sans at 12 points (the printable ASCII range, and
// 0x0000-0x0FFF), each step alone and the whole export; and the peak memory
// of one export over the full range 0-65535.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>

#include "fontlib/char_classes.h"
#include "fontlib/export_filters.h"
#include "fontlib/glyphforge.h"
#include "fontlib/trimming.h"

namespace {

using namespace glyphforge;

const char* const Face = "DejaVu Sans";

long MaxRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void Render(benchmark::State& state) {
  const int first = static_cast<int>(state.range(0)), last = static_cast<int>(state.range(1));
  for (auto _ : state) {
    TGLCDFont font(Face, 7, 0);
    font.BuildChars(Face, 12, 0, first, last);
    benchmark::DoNotOptimize(font.Width());
  }
  state.counters["glyphs/s"] = benchmark::Counter(double(last - first + 1) * state.iterations(), benchmark::Counter::kIsRate);
}

void Trim(benchmark::State& state) {
  const int first = static_cast<int>(state.range(0)), last = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    TGLCDFont font(Face, 7, 0);
    font.BuildChars(Face, 12, 0, first, last);
    state.ResumeTiming();
    const TMargins m = MeasureMargins(font);
    TrimLeftColumns(font, m.Left);
    TrimRightColumns(font, m.Right);
    TrimTopRows(font, m.Top);
    TrimBottomRows(font, m.Bottom);
    benchmark::DoNotOptimize(font.Width());
  }
  state.counters["glyphs/s"] = benchmark::Counter(double(last - first + 1) * state.iterations(), benchmark::Counter::kIsRate);
}

void Filter(benchmark::State& state) {
  const int first = static_cast<int>(state.range(0)), last = static_cast<int>(state.range(1));
  TGLCDFont font(Face, 7, 0);
  font.BuildChars(Face, 12, 0, first, last);
  for (auto _ : state) {
    // One-pixel space: the space-width estimate renders fonts of its own.
    TOrvexMicrochipFilter filter(&font, true, first, last, "DejaVu_Sans", true, 0);
    filter.SetLanguage(1);
    std::string text;
    filter.Execute(text);
    benchmark::DoNotOptimize(text.size());
  }
  state.counters["glyphs/s"] = benchmark::Counter(double(last - first + 1) * state.iterations(), benchmark::Counter::kIsRate);
}

// The whole export as the IDE calls it, with trimming and the space estimate.
void Export(benchmark::State& state) {
  const int first = static_cast<int>(state.range(0)), last = static_cast<int>(state.range(1));
  for (auto _ : state) {
    char* text = nullptr;
    if (FontEngineImport2(&text, 0, Face, 12, 0, first, last, 1, 0) != 0) {
      state.SkipWithError(GlyphForgeLastMessage());
      break;
    }
    std::free(text);
  }
  state.counters["glyphs/s"] = benchmark::Counter(double(last - first + 1) * state.iterations(), benchmark::Counter::kIsRate);
}

// Peak resident memory of one export over every code; registered first so
// that the high-water mark is its own.
void FullRangePeak(benchmark::State& state) {
  const long before = MaxRssKiB();
  for (auto _ : state) {
    char* text = nullptr;
    if (FontEngineImport2(&text, 0, Face, 12, 0, 0, 65535, 1, 0) != 0) {
      state.SkipWithError(GlyphForgeLastMessage());
      break;
    }
    std::free(text);
  }
  state.counters["peak_MiB"] = double(MaxRssKiB()) / 1024;
  state.counters["before_MiB"] = double(before) / 1024;
  state.counters["glyphs/s"] = benchmark::Counter(65536.0 * state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(FullRangePeak)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Export)->Args({0x20, 0x7E})->Args({0x0000, 0x0FFF})->Unit(benchmark::kMillisecond);
BENCHMARK(Render)->Args({0x20, 0x7E})->Args({0x0000, 0x0FFF})->Unit(benchmark::kMillisecond);
BENCHMARK(Trim)->Args({0x20, 0x7E})->Args({0x0000, 0x0FFF})->Unit(benchmark::kMillisecond);
BENCHMARK(Filter)->Args({0x20, 0x7E})->Args({0x0000, 0x0FFF})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
