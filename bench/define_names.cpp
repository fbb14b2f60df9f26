// The names of a build's define files, as every unit of the build meets
// them: each becomes a name of the unit's preprocessor, and the unit's
// settings record (which decides whether a compiled unit is current) is
// made of all of them. Both grow with the count of names alone; the counts
// run from 1,000 to 90,000 names so that the growth shows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "compiler/frontend/preprocessor.h"
#include "compiler/model/unit_settings.h"

namespace {

std::vector<std::string> Names(int64_t count) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) names.push_back("DEFINED_NAME_" + std::to_string(i * 7919 % count));
  return names;
}

void BM_PreprocessorDefines(benchmark::State& state) {
  const std::vector<std::string> names = Names(state.range(0));
  for (auto _ : state) {
    qb::TBasicPreprocessor preprocessor;
    for (const std::string& name : names) preprocessor.AddDefine(name);
    benchmark::DoNotOptimize(preprocessor.Defines().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PreprocessorDefines)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(90000)->Unit(benchmark::kMillisecond);

void BM_SettingsRecord(benchmark::State& state) {
  qb::TUnitCodeSettings settings;
  settings.Device = "ATmega328P";
  settings.Defines = Names(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(settings.RecordText());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SettingsRecord)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(90000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
