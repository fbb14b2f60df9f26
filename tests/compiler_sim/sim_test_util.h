// Helpers of the simulator tests: assembling small programs with avr-as.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/intel_hex.h"

namespace qb::simtest {

inline std::filesystem::path TempDir() {
  static const std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qbsimtestXXXXXX").string();
    const char* made = mkdtemp(tmpl.data());
    return std::filesystem::path(made ? made : "/tmp");
  }();
  return dir;
}

inline bool HaveTool(const char* tool) {
  const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Assembles and links the source for a core with every classic instruction and returns
// the flash bytes from address 0; empty when the assembler refused it.
inline std::vector<uint8_t> Assemble(const std::string& source, const char* mcu = "avr6") {
  static int counter = 0;
  const std::filesystem::path base = TempDir() / ("a" + std::to_string(++counter));
  const std::string s = base.string() + ".s", e = base.string() + ".elf", b = base.string() + ".bin";
  {
    std::ofstream out(s);
    out << source << "\n";
  }
  // Linked at address 0, so that relative and absolute targets are resolved.
  const std::string cmd = std::string("avr-gcc -mmcu=") + mcu + " -nostdlib -nostartfiles -o " + e +
                          " " + s + " 2>" + base.string() + ".log && avr-objcopy -O binary -j .text " + e + " " + b;
  if (std::system(cmd.c_str()) != 0) {
    std::ifstream log(base.string() + ".log");
    std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    return {};
  }
  std::ifstream in(b, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline THexImage ImageOf(const std::vector<uint8_t>& bytes) {
  THexImage image;
  image.Bytes = bytes;
  image.Present.assign(bytes.size(), 1);
  return image;
}

// Runs until the program counter reaches the word address or the budget of
// instructions runs out; the number of Step calls made.
inline int RunTo(TAvrCore& sim, int64_t word, int budget = 100000) {
  int n = 0;
  while (sim.ProgramCounter != word && n < budget) {
    sim.Step();
    ++n;
  }
  return n;
}

}  // namespace qb::simtest
