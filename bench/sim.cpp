// Instructions per second of the simulator's fast run loop (Execute), of its
// single-step path (Step) and of simavr (avr_run) on the same programs, built
// with avr-gcc for the ATmega328P at run time: a CRC-32 and sorting workload
// and a call-heavy one (recursion and small routines called in a loop). For
// each program: the rates, nanoseconds per instruction of Execute and the
// ratios.
#include <benchmark/benchmark.h>

#include <array>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/intel_hex.h"
#include "compiler/sim/sim_device.h"
#include "devkit/scratch.h"

#ifdef QB_HAVE_SIMAVR
extern "C" {
#include <sim_avr.h>
}
#endif

namespace {

const char* const kCrcSort = R"(
#include <stdint.h>
static uint8_t buf[200];
volatile uint32_t out;
int main(void) {
  uint32_t seed = 1;
  uint32_t acc = 0;
  for (uint8_t round = 0; round < 40; round++) {
    for (uint8_t i = 0; i < 200; i++) {
      seed = seed * 1103515245UL + 12345;
      buf[i] = (uint8_t)(seed >> 16);
    }
    uint32_t c = 0xFFFFFFFFUL;
    for (uint8_t i = 0; i < 200; i++) {
      c ^= buf[i];
      for (uint8_t k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320UL : c >> 1;
    }
    for (uint8_t i = 1; i < 200; i++) {
      uint8_t v = buf[i];
      int16_t j = i - 1;
      while (j >= 0 && buf[j] > v) { buf[j + 1] = buf[j]; j--; }
      buf[j + 1] = v;
    }
    acc += c ^ buf[100];
  }
  out = acc;
  __asm__ volatile("cli\n\tsleep");
  for (;;) {}
}
)";

// Recursion and small routines: most instructions are calls, returns,
// pushes and pops.
const char* const kCalls = R"(
#include <stdint.h>
volatile uint32_t out;
__attribute__((noinline)) uint16_t fib(uint8_t n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
__attribute__((noinline)) uint8_t mix(uint8_t a, uint8_t b) { return (uint8_t)((a << 1) ^ b); }
__attribute__((noinline)) uint32_t step(uint32_t acc, uint8_t i) { return acc + mix(i, (uint8_t)acc); }
int main(void) {
  uint32_t acc = 0;
  for (uint8_t r = 0; r < 12; r++) {
    acc += fib(17);
    for (uint8_t i = 0; i < 200; i++) acc = step(acc, i);
  }
  out = acc;
  __asm__ volatile("cli\n\tsleep");
  for (;;) {}
}
)";

struct TBenchProgram {
  const char* Name;
  const char* Source;
};
const TBenchProgram kPrograms[] = {{"crc-sort", kCrcSort}, {"calls", kCalls}};
constexpr size_t kProgramCount = std::size(kPrograms);

struct Program {
  qb::THexImage image;
  std::string error;
};

const Program& TheProgram(size_t k) {
  static const std::vector<Program> programs = [] {
    std::vector<Program> list(kProgramCount);
    std::filesystem::path dir;
    try {
      dir = qb::test::ScratchFolder("qbsimbench");
    } catch (const std::exception& e) {
      for (Program& p : list) p.error = e.what();
      return list;
    }
    for (size_t n = 0; n < kProgramCount; ++n) {
      const std::string base = (dir / kPrograms[n].Name).string();
      std::ofstream(base + ".c") << kPrograms[n].Source;
      const std::string cmd = "avr-gcc -mmcu=atmega328p -Os -o " + base + ".elf " + base + ".c && avr-objcopy -O ihex " +
                              base + ".elf " + base + ".hex";
      if (std::system(cmd.c_str()) != 0)
        list[n].error = "avr-gcc failed (is gcc-avr installed?)";
      else
        list[n].error = qb::LoadIntelHexFile(base + ".hex", list[n].image);
    }
    std::filesystem::remove_all(dir);
    return list;
  }();
  return programs[k];
}

// Best instructions per second seen, per program.
std::array<double, kProgramCount> g_fast{}, g_step{}, g_simavr{};

// Thread CPU time in seconds: the figures stay comparable on a busy machine.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Record(double& best, int64_t n, double t0) {
  const double s = CpuSeconds() - t0;
  if (s > 0 && n / s > best) best = n / s;
}

// One run of the program per iteration in a new simulator with the program
// loaded: `run` executes it and gives the number of instructions executed.
// The clock covers creating and loading the simulator and the run; the best
// rate goes to `best`.
template <typename TRun>
void MeasureSimulator(benchmark::State& state, const Program& p, double& best, TRun run) {
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  const qb::TSimDevice device = *qb::FindBuiltinSimDevice("ATmega328P");
  int64_t total = 0;
  for (auto _ : state) {
    const double t0 = CpuSeconds();
    qb::TAVRSimulator sim(device);
    sim.LoadFlashImage(p.image);
    const int64_t n = run(sim);
    Record(best, n, t0);
    total += n;
    benchmark::DoNotOptimize(sim.TotalCycles);
  }
  state.counters["instr/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

void BM_Execute(benchmark::State& state, size_t k) {
  MeasureSimulator(state, TheProgram(k), g_fast[k], [](qb::TAVRSimulator& sim) -> int64_t {
    // the SLEEP that ends the program counts as one instruction
    return sim.Execute(qb::TExecuteLimits{}).Instructions;
  });
}
BENCHMARK_CAPTURE(BM_Execute, crc_sort, size_t{0})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Execute, calls, size_t{1})->Unit(benchmark::kMillisecond);

void BM_Step(benchmark::State& state, size_t k) {
  MeasureSimulator(state, TheProgram(k), g_step[k], [](qb::TAVRSimulator& sim) {
    int64_t n = 0;
    for (;;) {
      ++n;
      if (sim.Step() != 0) break;
      if (sim.LastRecord->InstructionType == qb::iSLEEP) break;
    }
    return n;
  });
}
BENCHMARK_CAPTURE(BM_Step, crc_sort, size_t{0})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, calls, size_t{1})->Unit(benchmark::kMillisecond);

#ifdef QB_HAVE_SIMAVR
void BM_Simavr(benchmark::State& state, size_t k) {
  const Program& p = TheProgram(k);
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  int64_t total = 0;
  for (auto _ : state) {
    const double t0 = CpuSeconds();
    avr_t* avr = avr_make_mcu_by_name("atmega328p");
    avr_init(avr);
    std::vector<uint8_t> code = p.image.Bytes;
    avr_loadcode(avr, code.data(), static_cast<uint32_t>(code.size()), 0);
    int64_t n = 0;
    int state_ = cpu_Running;
    while (state_ == cpu_Running) {
      state_ = avr_run(avr);
      ++n;
    }
    Record(g_simavr[k], n, t0);
    total += n;
    avr_terminate(avr);
    std::free(avr);
  }
  state.counters["instr/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Simavr, crc_sort, size_t{0})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Simavr, calls, size_t{1})->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (size_t k = 0; k < kProgramCount; ++k) {
    std::printf("%s: instructions per second: Execute %.3g, Step %.3g", kPrograms[k].Name, g_fast[k], g_step[k]);
    if (g_simavr[k] > 0) std::printf(", simavr %.3g", g_simavr[k]);
    std::printf("\n");
    if (g_fast[k] > 0) std::printf("  Execute %.2f ns per instruction\n", 1e9 / g_fast[k]);
    if (g_step[k] > 0) std::printf("  ratio Execute/Step %.2f\n", g_fast[k] / g_step[k]);
    if (g_simavr[k] > 0)
      std::printf("  ratio Execute/simavr %.2f, Step/simavr %.2f\n", g_fast[k] / g_simavr[k], g_step[k] / g_simavr[k]);
  }
  return 0;
}
