// Replace All in a code file and the undo and redo of it, at 100, 5,555
// and 50,000 replacements, with a fold region per routine as an editor
// page has them. The undo and the redo of a Replace All should each take
// about what the Replace All took, a few times at most.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ide/editor/control/syn_edit.h"

namespace {

using namespace qb::ide::editor;

// Routines of ten lines each, the word "t" ten times in each.
std::string Routines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    text += "sub function F" + n + "(dim a as word) as word\r\n  dim t as word\r\n  t = a + " + n +
            "\r\n  t = t * 2\r\n  t = t xor $55\r\n  if t > 100 then t = 100 end if\r\n  result = t\r\n"
            "  ' done with t\r\nend sub\r\n\r\n";
  }
  return text;
}

struct Case {
  int routines;
  const char* search;
  const char* replacement;
  TSynSearchOptions extra;
};

const Case kCases[] = {
    {100, "dim t as", "dim u as", 0},
    {5555, "dim t as", "dim u as", 0},
    {5000, "t", "tmp", ssoWholeWord},
};

// One editor with the text and a fold region per routine.
struct Page {
  TCustomSynEdit ed;
  std::vector<std::unique_ptr<TFoldRegion>> regions;
  TSynEditSearch engine;
  explicit Page(int routines) {
    ed.Lines().SetText(Routines(routines));
    ed.SetOptions(ed.Options().With(eoGroupUndo));
    ed.SetSearchEngine(&engine);
    TFoldRegions list;
    for (int i = 0; i < routines; ++i) {
      auto r = std::make_unique<TFoldRegion>();
      r->StartLine = 10 * i + 1;
      r->EndLine = 10 * i + 9;
      list.push_back(r.get());
      regions.push_back(std::move(r));
    }
    ed.AttachFoldRegions(list, {});
  }
};

// step 0: the Replace All; 1: its undo; 2: its redo.
void BM_ReplaceAllUndoRedo(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const int step = static_cast<int>(state.range(1));
  int replaced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<Page>(c.routines);
    auto replace = [&] {
      page->ed.SearchReplaceCounted(c.search, c.replacement, ssoReplaceAll | ssoEntireScope | c.extra, replaced);
    };
    if (step >= 1) replace();
    if (step >= 2) page->ed.Undo();
    state.ResumeTiming();
    switch (step) {
      case 0: replace(); break;
      case 1: page->ed.Undo(); break;
      default: page->ed.Redo(); break;
    }
    state.PauseTiming();
    page.reset();
    state.ResumeTiming();
  }
  state.counters["replaced"] = replaced;
}

BENCHMARK(BM_ReplaceAllUndoRedo)
    ->ArgNames({"case", "step"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
