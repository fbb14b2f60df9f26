// The EEPROM editor loading a 64 KiB Intel HEX file into a 65536-byte grid,
// window included (offscreen): milliseconds per load, best of five, and
// the same for the image alone. Target: below 500 ms for the window.
#include <QApplication>
#include <QComboBox>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ide/debugger-tools/eeprom_window.h"

namespace {

using namespace qb::ide::tools;

struct TQuiet : IEepromPrompts {
  void Warning(const std::string&) override {}
  void Information(const std::string&) override {}
  void Error(const std::string& t) override { std::fprintf(stderr, "%s\n", t.c_str()); }
  bool YesNo(const std::string&) override { return false; }
  bool OkCancel(const std::string&) override { return true; }
  bool AbortIgnore(const std::string&) override { return true; }
};

template <typename F, typename R = void (*)()>
double BestOfFive(F&& step, R&& reset = [] {}) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    reset();
    const auto start = std::chrono::steady_clock::now();
    step();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  TQuiet prompts;
  const std::string file = (std::filesystem::temp_directory_path() / "qb_eeprom_bench.hex").string();
  {
    TEepromImage image(prompts);
    image.Rebuild(65536);
    for (int i = 0; i < 65536; ++i) image.WriteHexToGrid(i, HexByte(static_cast<uint8_t>(i * 7)), nullptr);
    image.SaveToIntelHexFile(file);
  }
  TEepromImage image(prompts);
  image.Rebuild(65536);
  image.Interactive = false;
  const double core = BestOfFive([&] { image.LoadIntelHexFile(file); });
  TfrmEeprom window(&prompts);
  window.EEPROMSizeComboBox->setCurrentIndex(13);
  emit window.EEPROMSizeComboBox->activated(13);
  window.Image().Interactive = false;
  window.show();
  // Every load starts from a grid of FF, so that every cell changes.
  const double shown = BestOfFive([&] { window.LoadIntelHexFile(QString::fromStdString(file)); },
                                  [&] {
                                    window.Image().Fill(0xFF);
                                    window.RefreshGrid();
                                  });
  std::printf("image only          %8.1f ms\nwindow (4096 rows)  %8.1f ms  (target below 500)\n", core, shown);
  std::filesystem::remove(file);
  return 0;
}
