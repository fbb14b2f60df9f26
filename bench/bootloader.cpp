// The bootloader's waits are counted in polls, not in time: this reports
// how many polls a second the port and the engine make on a pseudo-terminal
// whose board stays silent, so that the poll limit of a wait
// (0x190000) can be read as seconds on this machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "bootloader/core/boot_engine.h"
#include "platform/serial_port.h"

namespace {

using namespace qb;

// A pseudo-terminal whose master nobody writes.
struct TSilentBoard {
  TSilentBoard() {
    Master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(Master);
    ::unlockpt(Master);
    Slave = ::ptsname(Master);
  }
  ~TSilentBoard() { ::close(Master); }
  int Master;
  std::string Slave;
};

class TQuiet : public bootloader::IBootEvents {
 public:
  void History(const std::string&) override {}
};

// One non-waiting read of the port: a poll of the upload's waits.
void BM_PortReadPoll(benchmark::State& state) {
  TSilentBoard board;
  platform::TSerialPort port;
  port.Settings().Port = board.Slave;
  if (!port.Open()) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  uint8_t byte;
  for (auto _ : state) benchmark::DoNotOptimize(port.Read(&byte, 1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PortReadPoll);

// A whole identification that runs to its limit: polls per second of the
// engine's loop, without a window's event loop.
void BM_IdentificationPolls(benchmark::State& state) {
  TSilentBoard board;
  platform::TSerialPort port;
  port.Settings().Port = board.Slave;
  TQuiet quiet;
  bootloader::TBootEngine engine(port, quiet);
  engine.MaxWaitPolls = static_cast<int32_t>(state.range(0));
  for (auto _ : state) engine.Connect();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["seconds_per_0x190000_polls"] = benchmark::Counter(
      static_cast<double>(state.range(0)) / static_cast<double>(bootloader::kMaxWaitPolls),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IdentificationPolls)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
