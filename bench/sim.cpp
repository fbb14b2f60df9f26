// Instructions per second of the simulator's fast run loop (Execute), of its
// single-step path (Step) and of simavr (avr_run) on the same program (a
// CRC-32 and sorting workload built with avr-gcc for the ATmega328P at run
// time), and their ratios.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/intel_hex.h"
#include "compiler/sim/sim_device.h"
#include "tests/support/scratch.h"

#ifdef QB_HAVE_SIMAVR
extern "C" {
#include <sim_avr.h>
}
#endif

namespace {

const char* const kProgram = R"(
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

struct Program {
  qb::THexImage image;
  std::string error;
};

const Program& TheProgram() {
  static const Program p = [] {
    Program r;
    std::filesystem::path dir;
    try {
      dir = qb::test::ScratchFolder("qbsimbench");
    } catch (const std::exception& e) {
      r.error = e.what();
      return r;
    }
    const std::string base = (dir / "bench").string();
    std::ofstream(base + ".c") << kProgram;
    const std::string cmd = "avr-gcc -mmcu=atmega328p -Os -o " + base + ".elf " + base + ".c && avr-objcopy -O ihex " +
                            base + ".elf " + base + ".hex";
    if (std::system(cmd.c_str()) != 0) {
      r.error = "avr-gcc failed (is gcc-avr installed?)";
    } else {
      r.error = qb::LoadIntelHexFile(base + ".hex", r.image);
    }
    std::filesystem::remove_all(dir);
    return r;
  }();
  return p;
}

double g_fast = 0, g_step = 0, g_simavr = 0;  // best instructions per second seen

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
void MeasureSimulator(benchmark::State& state, double& best, TRun run) {
  const Program& p = TheProgram();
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

void BM_Execute(benchmark::State& state) {
  MeasureSimulator(state, g_fast, [](qb::TAVRSimulator& sim) -> int64_t {
    // the SLEEP that ends the program counts as one instruction
    return sim.Execute(qb::TExecuteLimits{}).Instructions;
  });
}
BENCHMARK(BM_Execute)->Unit(benchmark::kMillisecond);

void BM_Step(benchmark::State& state) {
  MeasureSimulator(state, g_step, [](qb::TAVRSimulator& sim) {
    int64_t n = 0;
    for (;;) {
      ++n;
      if (sim.Step() != 0) break;
      if (sim.LastRecord->InstructionType == qb::iSLEEP) break;
    }
    return n;
  });
}
BENCHMARK(BM_Step)->Unit(benchmark::kMillisecond);

#ifdef QB_HAVE_SIMAVR
void BM_Simavr(benchmark::State& state) {
  const Program& p = TheProgram();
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
    Record(g_simavr, n, t0);
    total += n;
    avr_terminate(avr);
    std::free(avr);
  }
  state.counters["instr/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Simavr)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("instructions per second: Execute %.3g, Step %.3g", g_fast, g_step);
  if (g_simavr > 0) std::printf(", simavr %.3g", g_simavr);
  std::printf("\n");
  if (g_step > 0) std::printf("ratio Execute/Step %.2f\n", g_fast / g_step);
  if (g_simavr > 0)
    std::printf("ratio Execute/simavr %.2f, Step/simavr %.2f\n", g_fast / g_simavr, g_step / g_simavr);
  return 0;
}
