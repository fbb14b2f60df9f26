// The debugger windows: the RAM window repainting its grid after a step on
// the device with the largest data space among the compiler's device
// descriptions (median milliseconds per repaint; target below 20 ms), and
// the statistics loading the debug file of a program with several thousand
// globals built by qbavr and sorting its tables (best milliseconds; target
// below 200 ms). Offscreen.
#include <QApplication>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/sim_device.h"
#include "ide/debugger-tools/core/statistics.h"
#include "ide/debugger-tools/ram_window.h"

namespace fs = std::filesystem;

namespace {

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const std::string defs = std::string(QB_COMPILER_DIR) + "/Defs";

  // The device with the largest data space.
  qb::TSimDevice largest;
  for (const auto& entry : fs::directory_iterator(defs)) {
    if (entry.path().extension() != ".qlk") continue;
    qb::TSimDevice d;
    if (qb::FindSimDevice(entry.path().stem().string(), defs, d).empty() && d.RamEnd > largest.RamEnd) largest = d;
  }
  qb::TAVRSimulator sim(largest);
  qb::ide::TfrmWatchRAM window;
  window.resize(900, 700);
  window.SetDebugger(&sim);
  window.show();
  QApplication::processEvents();
  std::vector<double> times;
  for (int i = 0; i < 60; ++i) {
    sim.PreviousMemory.CopyValuesFrom(sim.Memory);
    sim.WriteData(static_cast<int32_t>(largest.RamStart + (i % 16)), i);
    const auto start = std::chrono::steady_clock::now();
    window.SuspendHistory();
    window.ResumeHistory();
    window.RepaintRamGrid();
    times.push_back(Ms(start));
  }
  std::sort(times.begin(), times.end());
  std::printf("RAM grid repaint, %s (%u bytes of data space, %d rows): median %.2f ms (target < 20)\n",
              largest.Name.c_str(), largest.RamEnd + 1, window.Model()->rowCount(), times[times.size() / 2]);

  // A program with many globals, built once.
  const int count = 3000;
  const fs::path folder = fs::temp_directory_path() / "qb_stats_bench";
  fs::create_directories(folder);
  {
    std::ofstream out(folder / "many.qbas", std::ios::binary);
    out << "program many\r\n";
    for (int i = 0; i < count; ++i) out << "dim v" << i << " as byte\r\n";
    out << "main:\r\n";
    for (int i = 0; i < count; ++i) out << "  v" << i << " = " << (i % 200) << "\r\n";
    out << "end.\r\n";
  }
  const std::string f = folder.string() + "/";
  const std::string command = "cd '" + f + "' && '" + std::string(QB_COMPILER_DIR) +
                              "/qbavr' -MSF -DBG -PATmega2560 -FO8 -N '" + f + "many.qbpav' -SP'" + f +
                              "' many.qbas >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !fs::exists(folder / "many.dbg")) {
    std::printf("statistics: qbavr did not build the program\n");
    return 1;
  }
  double best = 1e9;
  size_t symbols = 0;
  for (int i = 0; i < 5; ++i) {
    qb::ide::TStatistics stats;
    const auto start = std::chrono::steady_clock::now();
    stats.Load((folder / "many.dbg").string(), defs + "/ATmega2560.qlk", false);
    for (int column : {1, 2, 3, 0}) {
      stats.SortBy(column);
      (void)stats.Variables();
      (void)stats.Functions();
    }
    best = std::min(best, Ms(start));
    symbols = stats.Symbols().size();
  }
  std::printf("statistics load and four sorts, %zu symbols: best %.2f ms (target < 200)\n", symbols, best);
  return 0;
}
