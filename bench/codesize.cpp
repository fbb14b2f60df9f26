// Code size and compile-and-link time of qbavr against avr-gcc -Os, on the
// same machine, for a few programs written both in BASIC and in C, all for
// the ATmega328P. Sizes are the bytes of the HEX files (vector table and
// start-up code included on both sides); times are the median wall time of
// several runs of the whole tool (qbavr's first build, which compiles the
// device's definition unit, is not counted). Printed as ratios qbavr / gcc.
//
// A second report builds every program of the program suite
// (tests/programs/suite/) and the examples (examples/) at the default level
// with and without -SSA for three devices and prints the HEX bytes of each
// and the totals.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/sim/intel_hex.h"
#include "devkit/scratch.h"
#include "devkit/suite_needs.h"

namespace {

namespace fs = std::filesystem;

// Builds programs by running the compilers as shell commands and measures the HEX files they leave
// on disk. The first half writes each pair of sources into a folder of its own, builds it once
// untimed, times repeated builds and then reads the sizes back. The second half takes existing
// sources and builds each one twice per device through BuildSize. Failures travel upward as
// negative numbers or false; the reports print a line for them and carry on, and main turns them
// into exit code 1.
struct TPair {
  const char* Name;
  const char* Basic;
  const char* C;
};

// Both sides of a pair must do the same work on the same widths, or the ratio means nothing. The C
// globals are volatile because -Os could otherwise compute the results at compile time and drop
// the loops. The values stay inside their types: in sort the last element is (15 xor 11) + (15 <<
// 3) = 4 + 120 = 124, and in sum the total reaches 5050. Name also serves as folder name and file
// stem.
const TPair kPairs[] = {
    {"sum",
     "program sum\n"
     "dim i as byte\n"
     "dim total as word\n"
     "main:\n"
     "  total = 0\n"
     "  for i = 1 to 100\n"
     "    total = total + i\n"
     "  next i\n"
     "end.\n",
     "#include <stdint.h>\n"
     "volatile uint8_t i;\n"
     "volatile uint16_t total;\n"
     "int main(void) {\n"
     "  total = 0;\n"
     "  for (i = 1; i <= 100; i++) total = total + i;\n"
     "  for (;;) {}\n"
     "}\n"},
    {"sort",
     "program sort\n"
     "dim v as byte[16]\n"
     "dim k, m, t as byte\n"
     "main:\n"
     "  for k = 0 to 15\n"
     "    v[k] = (k xor 0x0B) + (k << 3)\n"
     "  next k\n"
     "  for k = 0 to 14\n"
     "    for m = 0 to 14 - k\n"
     "      if v[m] > v[m + 1] then\n"
     "        t = v[m]\n"
     "        v[m] = v[m + 1]\n"
     "        v[m + 1] = t\n"
     "      end if\n"
     "    next m\n"
     "  next k\n"
     "end.\n",
     "#include <stdint.h>\n"
     "volatile uint8_t v[16];\n"
     "int main(void) {\n"
     "  uint8_t k, m, t;\n"
     "  for (k = 0; k <= 15; k++) v[k] = (k ^ 0x0B) + (k << 3);\n"
     "  for (k = 0; k <= 14; k++)\n"
     "    for (m = 0; m <= 14 - k; m++)\n"
     "      if (v[m] > v[m + 1]) { t = v[m]; v[m] = v[m + 1]; v[m + 1] = t; }\n"
     "  for (;;) {}\n"
     "}\n"},
    {"crc",
     "program crc\n"
     "dim data8 as byte[32]\n"
     "dim crc as word\n"
     "dim k, b as byte\n"
     "sub function Update(dim c as word, dim v as byte) as word\n"
     "  dim n as byte\n"
     "  c = c xor v\n"
     "  for n = 1 to 8\n"
     "    if (c and 1) = 1 then\n"
     "      c = (c >> 1) xor 0xA001\n"
     "    else\n"
     "      c = c >> 1\n"
     "    end if\n"
     "  next n\n"
     "  result = c\n"
     "end sub\n"
     "main:\n"
     "  for k = 0 to 31\n"
     "    data8[k] = k + k + 7\n"
     "  next k\n"
     "  crc = 0xFFFF\n"
     "  for k = 0 to 31\n"
     "    crc = Update(crc, data8[k])\n"
     "  next k\n"
     "end.\n",
     "#include <stdint.h>\n"
     "volatile uint8_t data8[32];\n"
     "volatile uint16_t crc;\n"
     "static uint16_t update(uint16_t c, uint8_t v) {\n"
     "  c ^= v;\n"
     "  for (uint8_t n = 1; n <= 8; n++) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;\n"
     "  return c;\n"
     "}\n"
     "int main(void) {\n"
     "  for (uint8_t k = 0; k <= 31; k++) data8[k] = k + k + 7;\n"
     "  crc = 0xFFFF;\n"
     "  for (uint8_t k = 0; k <= 31; k++) crc = update(crc, data8[k]);\n"
     "  for (;;) {}\n"
     "}\n"},
};

// Gives the exit code of the shell, so 0 means success and a command the shell cannot find gives
// 127. A shell that was killed by a signal or could not be started gives -1, which callers treat
// like any other nonzero result.
int Run(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes make the shell take spaces and dollar signs literally. The text itself must hold
// no single quote, since that would end the quoting.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Median wall time of `runs` runs of the command, in milliseconds; -1 when a
// run fails.
double MedianMs(const std::string& command, int runs) {
  // At least one run is needed, because the median is read from this vector without an emptiness
  // check; main raises its count to 1 for that reason.
  std::vector<double> times;
  for (int k = 0; k < runs; ++k) {
    const auto start = std::chrono::steady_clock::now();
    if (Run(command) != 0) return -1;
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // With 5 runs this is index 2, the true middle; with 4 runs it is also index 2, the upper of the
  // two middle times.
  return times[times.size() / 2];
}

// Bytes of program data in a HEX file; -1 when it cannot be read.
long HexBytes(const std::string& file) {
  qb::THexImage image;
  // The loader answers with an error text, so an empty string means the file was read.
  if (!qb::LoadIntelHexFile(file, image).empty()) return -1;
  long n = 0;
  // Counts the addresses marked as present, so gaps between parts of the program add nothing to
  // the size.
  for (uint8_t p : image.Present) n += p != 0;
  return n;
}

// HEX bytes of one program built for a device, with or without -SSA; -1
// when the build fails.
long BuildSize(const fs::path& program, const fs::path& work, const std::string& device, bool mul, bool ssa) {
  const std::string name = program.stem().string();
  // Device and -SSA are part of the folder name so that the builds of one program do not overwrite
  // each other: blink for the ATtiny85 with -SSA goes to blink_ATtiny85_ssa.
  const fs::path dir = work / (name + "_" + device + (ssa ? "_ssa" : ""));
  fs::create_directories(dir);
  std::error_code ec;
  // The build works on a copy, which keeps its output out of the source tree. Passing ec turns a
  // failed copy into a return value instead of an exception.
  fs::copy_file(program, dir / program.filename(), fs::copy_options::overwrite_existing, ec);
  if (ec) return -1;
  const std::string folder = dir.string() + "/";
  const std::string qbavr = std::string(QB_COMPILER_DIR) + "/qbavr";
  // The cd affects only the shell started for this command, not the benchmark's own working
  // directory. The folder text ends in a slash because file names are appended to it directly.
  std::string command = "cd " + Quote(folder) + " && " + Quote(qbavr) + " -P" + device + " -FO8" +
                        (ssa ? " -SSA" : "") + " -N " + Quote(folder + name + ".qbpav") + " -SP" + Quote(folder) +
                        " " + Quote(program.filename().string());
  for (const std::string& library : qb::test::SuiteLibraries(name, mul)) command += " " + library + ".qcl";
  if (Run(command) != 0) return -1;
  return HexBytes(folder + name + ".hex");
}

// The -SSA report; false when a build failed.
bool SsaReport(const fs::path& work) {
  std::vector<fs::path> suite, examples;
  const fs::path source(QB_SOURCE_DIR);
  for (const auto& [folder, list] : {std::pair{source / "tests/programs/suite", &suite},
                                     std::pair{source / "examples", &examples}}) {
    // With an error code the iterator of an unreadable folder equals the end, so such a folder
    // yields an empty list rather than an exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.path().extension() == ".qbas") list->push_back(entry.path());
    // Directory order is unspecified; sorting keeps the lines of two reports comparable.
    std::sort(list->begin(), list->end());
  }
  struct TDevice {
    const char* Name;
    bool Mul;
  };
  // Mul tells whether the device has the hardware multiply instructions, which the ATtiny85 lacks;
  // it is passed on to the choice of libraries for each program.
  const TDevice devices[] = {{"ATmega328P", true}, {"ATtiny85", false}, {"ATmega2560", true}};
  bool ok = true;
  std::printf("\nCode size (HEX bytes) at the default level without and with -SSA\n");
  for (const TDevice& device : devices) {
    std::printf("%s\n%-24s %8s %8s %7s\n", device.Name, "program", "plain", "-SSA", "ratio");
    for (const auto* list : {&suite, &examples}) {
      long plain = 0, ssa = 0;
      for (const fs::path& program : *list) {
        // A program not meant for this device is passed over silently and does not count as a
        // failure.
        if (!qb::test::SuiteBuiltFor(program.stem().string(), device.Name)) continue;
        const long a = BuildSize(program, work, device.Name, device.Mul, false);
        const long b = BuildSize(program, work, device.Name, device.Mul, true);
        const std::string label = program.parent_path().filename().string() + "/" + program.stem().string();
        // A size of 0 is rejected too, since it would be the divisor of the ratio. Skipping the
        // program when either build fails keeps both totals over the same set of programs.
        if (a <= 0 || b <= 0) {
          std::printf("%-24s %8ld %8ld   build failed\n", label.c_str(), a, b);
          ok = false;
          continue;
        }
        std::printf("%-24s %8ld %8ld %7.3f\n", label.c_str(), a, b, double(b) / double(a));
        plain += a;
        ssa += b;
      }
      // The address of the list tells which label to print. When nothing was added up, the ratio
      // is printed as 0 instead of dividing by zero.
      std::printf("%-24s %8ld %8ld %7.3f\n", list == &suite ? "total of the suite" : "total of the examples",
                  plain, ssa, plain > 0 ? double(ssa) / double(plain) : 0.0);
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, and the maximum lifts that to one run.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string qbavr = std::string(QB_COMPILER_DIR) + "/qbavr";
  const fs::path work = qb::test::ScratchFolder("qb_codesize_");
  std::printf("Code size (HEX bytes) and compile-and-link time (median of %d runs), ATmega328P\n", runs);
  std::printf("%-6s %8s %8s %7s   %9s %9s %7s\n", "prog", "qbavr B", "gcc B", "size", "qbavr ms", "gcc ms", "time");
  double sizeProduct = 1, timeProduct = 1;
  int counted = 0;
  for (const TPair& p : kPairs) {
    const fs::path dir = work / p.Name;
    fs::create_directories(dir);
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before a compiler opens it.
    std::ofstream(dir / (std::string(p.Name) + ".qbas"), std::ios::binary) << p.Basic;
    std::ofstream(dir / (std::string(p.Name) + ".c"), std::ios::binary) << p.C;
    const std::string folder = dir.string() + "/";
    const std::string qb = "cd " + Quote(folder) + " && " + Quote(qbavr) + " -PATmega328P -FO8 -N " +
                           Quote(folder + p.Name + ".qbpav") + " -SP" + Quote(folder) + " " + p.Name + ".qbas";
    // Both tools work in the same folder; the _gcc suffix keeps this HEX file from replacing the
    // one qbavr wrote.
    const std::string gcc = "cd " + Quote(folder) + " && avr-gcc -Os -mmcu=atmega328p -o " + p.Name + ".elf " +
                            p.Name + ".c && avr-objcopy -O ihex " + p.Name + ".elf " + p.Name + "_gcc.hex";
    if (Run(qb) != 0) {  // the first build also compiles the definition unit
      std::printf("%-6s qbavr failed\n", p.Name);
      continue;
    }
    const double qbMs = MedianMs(qb, runs);
    const double gccMs = MedianMs(gcc, runs);
    // Sizes are read after the timing, from the files the last timed build left behind.
    const long qbBytes = HexBytes(folder + p.Name + ".hex");
    const long gccBytes = HexBytes(folder + p.Name + "_gcc.hex");
    if (qbMs < 0 || gccMs < 0 || qbBytes <= 0 || gccBytes <= 0) {
      std::printf("%-6s a build failed\n", p.Name);
      continue;
    }
    const double size = double(qbBytes) / double(gccBytes), time = qbMs / gccMs;
    std::printf("%-6s %8ld %8ld %7.2f   %9.1f %9.1f %7.2f\n", p.Name, qbBytes, gccBytes, size, qbMs, gccMs, time);
    sizeProduct *= size;
    timeProduct *= time;
    ++counted;
  }
  // Ratios are averaged by multiplying and taking the root, so that opposite results cancel: 2.00
  // and 0.50 give 1.00, where an arithmetic mean would give 1.25. Pairs that failed are in neither
  // the product nor the count.
  if (counted > 0)
    std::printf("geometric mean ratio: size %.2f, time %.2f\n", std::pow(sizeProduct, 1.0 / counted),
                std::pow(timeProduct, 1.0 / counted));
  // Called before the exit code is formed, so the second report is printed even when a pair has
  // failed.
  const bool ssaOk = SsaReport(work);
  return counted == static_cast<int>(std::size(kPairs)) && ssaOk ? 0 : 1;
}
