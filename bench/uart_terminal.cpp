// The serial terminal's receive path at speed: 1 MiB of every byte value
// goes through a pseudo-terminal into the terminal core, shown in HEX with
// time stamps and logged to a file, as at 1,000,000 baud (about 100 KiB/s
// on the wire). Reports bytes per second; nothing here is a pass or fail.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ide/debugger-tools/core/uart_terminal.h"
#include "platform/serial_port.h"

namespace {

using namespace qb;
namespace tools = qb::ide::tools;

constexpr size_t kBytes = 1 << 20;

// The port, counting what its reader took.
class TCountingPort : public platform::TSerialPort {
 public:
  size_t Read(uint8_t* buffer, size_t count) override {
    const size_t got = TSerialPort::Read(buffer, count);
    Received += got;
    return got;
  }
  std::atomic<size_t> Received{0};
};

void BM_TerminalHexWithTimeStamps(benchmark::State& state) {
  std::vector<uint8_t> data(kBytes);
  for (size_t i = 0; i < kBytes; ++i) data[i] = uint8_t(i * 7 + i / 256);
  const std::string log = (std::filesystem::temp_directory_path() / "qb_bench_terminal.log").string();
  size_t lines = 0;
  for (auto _ : state) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    TCountingPort port;
    tools::TUartTerminal terminal(port);
    terminal.Format = tools::TByteFormat::Hex;
    terminal.AddTimeReceive = true;
    tools::TTerminalSettings settings;
    settings.Port = ::ptsname(master);
    settings.BaudRate = 1000000;
    settings.BufferSize = 4096;
    if (!terminal.Connect(settings)) {
      state.SkipWithError("the pseudo-terminal did not open");
      ::close(master);
      return;
    }
    terminal.StartLogging(log, false);
    // The board: writes everything; the pty blocks it while the reader is
    // behind.
    std::thread board([&] {
      size_t done = 0;
      while (done < kBytes) {
        const ssize_t put = ::write(master, data.data() + done, kBytes - done);
        if (put > 0) done += size_t(put);
      }
    });
    // The window's timer, run as fast as it can.
    while (port.Received < kBytes) {
      terminal.Tick();
      std::this_thread::yield();
    }
    terminal.Tick();
    board.join();
    terminal.StopLogging();
    lines = terminal.RecvLines.size();
    terminal.Disconnect();
    ::close(master);
  }
  std::filesystem::remove(log);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_TerminalHexWithTimeStamps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
