// How qbavr's compile time grows with the size of the program, against
// avr-gcc -Os on the same programs written in C. Generated programs of
// 1,000, 10,000 and 50,000 lines made of many routines, and one routine of
// 20,000 statements, all for the ATxmega384C3 (the largest flash: the
// 50,000-line program takes about 370 KB). Each program is built by the
// whole tool, alternately by qbavr (compile, link, HEX) and by avr-gcc -Os
// plus avr-objcopy (compile, link, HEX); printed are the median wall time
// and the median processor time (user + system, all processes) of the runs,
// the peak memory of the process tree (largest resident set of any process
// of a build), the ratios qbavr / gcc and the growth factor of the time
// from 10,000 to 50,000 lines (5 when the time grows linearly).
//
//   bench_scaling [runs]          time every program (default 3 runs each)
//   bench_scaling -emit DIR       only write the programs (those of -growth
//                                 too) into DIR
//   bench_scaling -growth [runs]  time qbavr alone on programs of 5,000 to
//                                 50,000 lines made of 23-line and of
//                                 10-line routines (each called once) and
//                                 print the growth of its time per
//                                 doubling of the program (2 when the time
//                                 grows linearly)
//
// QB_SCALING_QBAVR names another qbavr to measure (its folder must hold
// Defs/ and Uses/ like the built one). QB_SCALING_BASELINE names a second
// qbavr (an earlier build, say) measured in the same runs, alternating with
// the first and with avr-gcc, so that both rows are ratios of one run.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devkit/scratch.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kGlobals = 16;

// One source in both languages.
struct TSources {
  std::string Basic, C;
};

void Globals(std::ostringstream& b, std::ostringstream& c) {
  b << "dim ";
  for (int g = 0; g < kGlobals; ++g) b << (g ? ", " : "") << "g" << g;
  b << " as byte\n";
  b << "dim total as word\n";
  b << "dim wide as longint\n";
  b << "dim ratio as float\n\n";
  c << "#include <stdint.h>\n";
  for (int g = 0; g < kGlobals; ++g) c << "uint8_t g" << g << ";\n";
  c << "uint16_t total;\n";
  c << "int32_t wide;\n";
  c << "float ratio;\n\n";
}

// A program of about `lines` lines of BASIC: routines of 23 lines each (a
// loop, branches, arithmetic on parameters, locals and globals); every
// tenth routine adds a word product and quotient, a longint product and
// remainder and float arithmetic, which call the run-time library (in every
// routine they would not let the 50,000-line program fit the flash). Each
// routine is called once from main.
TSources ManyRoutines(int lines) {
  const int routines = std::max(1, (lines - 10) * 10 / 244);
  std::ostringstream b, c;
  b << "program scaling\n\n";
  Globals(b, c);
  for (int k = 0; k < routines; ++k) {
    const int g1 = k % kGlobals, g2 = (k * 7 + 3) % kGlobals, g3 = (k * 5 + 1) % kGlobals;
    b << "' F" << k << " mixes its arguments into g" << g2 << " and g" << g3 << "\n"
      << "sub function F" << k << "(dim a as byte, dim b as byte) as byte\n"
      << "  dim t as byte\n"
      << "  dim u as byte\n"
      << "  dim i as byte\n"
      << "  t = a + g" << g1 << "\n"
      << "  u = " << (k % 97) << "\n"
      << "  for i = 1 to b\n"
      << "    if (u and 1) = 1 then\n"
      << "      u = u + t\n"
      << "    else\n"
      << "      u = u xor i\n"
      << "    end if\n"
      << "  next i\n"
      << "  if t > u then\n"
      << "    g" << g2 << " = t - u\n"
      << "  else\n"
      << "    g" << g2 << " = u\n"
      << "  end if\n"
      << "  g" << g3 << " = g" << g3 << " or (u and " << (k % 251 + 1) << ")\n";
    if (k % 10 == 0)
      b << "  total = total + (t * u) div (b + " << (k % 5 + 1) << ")\n"
        << "  wide = wide * " << (k % 13 + 3) << " mod (wide + " << (k % 11 + 7) << ")\n"
        << "  ratio = ratio * " << (k % 9 + 1) << ".5 + a\n"
        << "  ratio = ratio / (b + " << (k % 3 + 1) << ".25)\n";
    b << "  result = u + g" << g2 << "\n"
      << "end sub\n\n";
    c << "// f" << k << " mixes its arguments into g" << g2 << " and g" << g3 << "\n"
      << "__attribute__((noinline)) uint8_t f" << k << "(uint8_t a, uint8_t b) {\n"
      << "  uint8_t t;\n"
      << "  uint8_t u;\n"
      << "  uint8_t i;\n"
      << "  t = a + g" << g1 << ";\n"
      << "  u = " << (k % 97) << ";\n"
      << "  for (i = 1; i <= b; i++) {\n"
      << "    if ((u & 1) == 1) {\n"
      << "      u = u + t;\n"
      << "    } else {\n"
      << "      u = u ^ i;\n"
      << "    }\n"
      << "    if (i == 255) break;\n"
      << "  }\n"
      << "  if (t > u) {\n"
      << "    g" << g2 << " = t - u;\n"
      << "  } else {\n"
      << "    g" << g2 << " = u;\n"
      << "  }\n"
      << "  g" << g3 << " = g" << g3 << " | (u & " << (k % 251 + 1) << ");\n";
    if (k % 10 == 0)
      c << "  total = total + (uint16_t)(t * u) / (b + " << (k % 5 + 1) << ");\n"
        << "  wide = wide * " << (k % 13 + 3) << " % (wide + " << (k % 11 + 7) << ");\n"
        << "  ratio = ratio * " << (k % 9 + 1) << ".5f + a;\n"
        << "  ratio = ratio / (b + " << (k % 3 + 1) << ".25f);\n";
    c << "  return u + g" << g2 << ";\n"
      << "}\n\n";
  }
  b << "main:\n";
  c << "int main(void) {\n";
  for (int k = 0; k < routines; ++k) {
    b << "  g" << (k % kGlobals) << " = F" << k << "(g" << ((k + 1) % kGlobals) << ", " << (k % 7 + 1) << ")\n";
    c << "  g" << (k % kGlobals) << " = f" << k << "(g" << ((k + 1) % kGlobals) << ", " << (k % 7 + 1) << ");\n";
  }
  b << "end.\n";
  c << "  for (;;) {}\n}\n";
  return {b.str(), c.str()};
}

// A program of about `lines` lines of BASIC made of small routines of ten
// lines each (with the call in main): a sum, a branch and a logic
// operation on globals; each routine is called once from main. The shape
// where the work per routine is smallest against the number of routines.
TSources SmallRoutines(int lines) {
  const int routines = std::max(1, (lines - 10) / 10);
  std::ostringstream b;
  b << "program smallroutines\n\n";
  std::ostringstream unused;
  Globals(b, unused);
  for (int k = 0; k < routines; ++k) {
    const int g1 = k % kGlobals, g2 = (k * 7 + 3) % kGlobals, g3 = (k * 5 + 1) % kGlobals;
    b << "sub function S" << k << "(dim a as byte) as byte\n"
      << "  dim t as byte\n"
      << "  t = a + g" << g1 << "\n"
      << "  if t > " << (k % 200 + 1) << " then\n"
      << "    g" << g2 << " = t - " << (k % 200 + 1) << "\n"
      << "  end if\n"
      << "  result = t xor g" << g3 << "\n"
      << "end sub\n\n";
  }
  b << "main:\n";
  for (int k = 0; k < routines; ++k) b << "  g" << (k % kGlobals) << " = S" << k << "(g" << ((k + 1) % kGlobals) << ")\n";
  b << "end.\n";
  return {b.str(), std::string()};
}

// One routine of `statements` statements on its locals, its parameter and
// the globals, with a branch every fifth statement; main calls it once.
TSources LongRoutine(int statements) {
  std::ostringstream b, c;
  b << "program longroutine\n\n";
  Globals(b, c);
  b << "sub function Chain(dim a as byte) as word\n"
    << "  dim t, u, v as byte\n"
    << "  t = a\n  u = g0\n  v = g1\n";
  c << "__attribute__((noinline)) uint16_t Chain(uint8_t a) {\n"
    << "  uint8_t t, u, v;\n"
    << "  t = a;\n  u = g0;\n  v = g1;\n";
  int count = 3;
  for (int k = 0; count < statements; ++k) {
    const int g = k % kGlobals, n = k % 200 + 1;
    switch (k % 5) {
      case 0:
        b << "  t = t + g" << g << "\n";
        c << "  t = t + g" << g << ";\n";
        break;
      case 1:
        b << "  u = u xor (t + " << n << ")\n";
        c << "  u = u ^ (t + " << n << ");\n";
        break;
      case 2:
        b << "  if u > v then\n    v = v + " << n << "\n  end if\n";
        c << "  if (u > v) {\n    v = v + " << n << ";\n  }\n";
        ++count;
        break;
      case 3:
        b << "  g" << g << " = v - (u and " << n << ")\n";
        c << "  g" << g << " = v - (u & " << n << ");\n";
        break;
      case 4:
        b << "  v = (v >> 1) + t\n";
        c << "  v = (v >> 1) + t;\n";
        break;
    }
    ++count;
  }
  b << "  result = t + u + v\nend sub\n\nmain:\n  total = Chain(g3)\nend.\n";
  c << "  return t + u + v;\n}\n\nint main(void) {\n  total = Chain(g3);\n  for (;;) {}\n}\n";
  return {b.str(), c.str()};
}

struct TProgram {
  std::string Name;
  std::string Label;
  int Lines;  // lines of the BASIC source
  TSources Sources;
};

std::vector<TProgram> Programs() {
  std::vector<TProgram> list;
  for (int lines : {1000, 10000, 50000})
    list.push_back({"lines" + std::to_string(lines), std::to_string(lines) + " lines", 0, ManyRoutines(lines)});
  list.push_back({"routine20k", "20,000 statements", 0, LongRoutine(20000)});
  for (TProgram& p : list) p.Lines = static_cast<int>(std::count(p.Sources.Basic.begin(), p.Sources.Basic.end(), '\n'));
  return list;
}

void Write(const fs::path& dir, const TProgram& p) {
  fs::create_directories(dir);
  std::ofstream(dir / (p.Name + ".qbas"), std::ios::binary) << p.Sources.Basic;
  std::ofstream(dir / (p.Name + ".c"), std::ios::binary) << p.Sources.C;
}

struct TRun {
  bool Ok = false;
  double Seconds = 0;
  double CpuSeconds = 0;
  long PeakKiB = 0;  // largest resident set of any process of the run
};

// Runs a shell command with its output discarded; the rusage that wait4
// returns covers the shell and every process it waited for.
TRun Run(const std::string& command) {
  TRun run;
  const std::string line = command + " >/dev/null 2>&1";
  char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), const_cast<char*>(line.c_str()), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return run;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.PeakKiB = usage.ru_maxrss;
  run.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

long HexBytes(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  long n = 0;
  while (std::getline(in, line))
    if (line.size() > 9 && line[0] == ':' && line.substr(7, 2) == "00") n += std::stol(line.substr(1, 2), nullptr, 16);
  return n;
}

struct TResult {
  bool Ok = false;
  double QbSeconds = 0, GccSeconds = 0;
  double QbCpu = 0, GccCpu = 0;
  long QbPeakKiB = 0, GccPeakKiB = 0;
  long QbBytes = 0, GccBytes = 0;
};

// Measures each qbavr of the list (the first, then a baseline) against
// avr-gcc: one result per qbavr, all from the same alternating runs.
std::vector<TResult> Measure(const std::vector<std::string>& compilers, const fs::path& dir, const TProgram& p,
                             int runs) {
  const std::string folder = dir.string() + "/";
  auto qbCommand = [&](const std::string& qbavr) {
    return "cd " + Quote(folder) + " && " + Quote(qbavr) + " -PATxmega384C3 -FO8 -N " +
           Quote(folder + p.Name + ".qbpav") + " -SP" + Quote(folder) + " " + p.Name + ".qbas";
  };
  const std::string gcc = "cd " + Quote(folder) + " && avr-gcc -Os -mmcu=atxmega384c3 -o " + p.Name + ".elf " +
                          p.Name + ".c && avr-objcopy -O ihex " + p.Name + ".elf " + p.Name + "_gcc.hex";
  std::vector<TResult> results(compilers.size());
  std::vector<std::vector<double>> qbTimes(compilers.size()), qbCpu(compilers.size());
  std::vector<double> gccTimes, gccCpu;
  long gccPeak = 0;
  for (int k = 0; k < runs; ++k) {
    for (size_t c = 0; c < compilers.size(); ++c) {
      const TRun a = Run(qbCommand(compilers[c]));
      if (!a.Ok) {
        std::printf("%-18s qbavr %s failed\n", p.Label.c_str(), compilers[c].c_str());
        return {};
      }
      qbTimes[c].push_back(a.Seconds);
      qbCpu[c].push_back(a.CpuSeconds);
      results[c].QbPeakKiB = std::max(results[c].QbPeakKiB, a.PeakKiB);
      if (k == 0) results[c].QbBytes = HexBytes(dir / (p.Name + ".hex"));
    }
    const TRun b = Run(gcc);
    if (!b.Ok) {
      std::printf("%-18s avr-gcc failed\n", p.Label.c_str());
      return {};
    }
    gccTimes.push_back(b.Seconds);
    gccCpu.push_back(b.CpuSeconds);
    gccPeak = std::max(gccPeak, b.PeakKiB);
  }
  for (size_t c = 0; c < compilers.size(); ++c) {
    TResult& r = results[c];
    r.QbSeconds = Median(qbTimes[c]);
    r.QbCpu = Median(qbCpu[c]);
    r.GccSeconds = Median(gccTimes);
    r.GccCpu = Median(gccCpu);
    r.GccPeakKiB = gccPeak;
    r.GccBytes = HexBytes(dir / (p.Name + "_gcc.hex"));
    r.Ok = true;
  }
  return results;
}

// The programs of the growth measurement: two shapes, six sizes.
struct TGrowthShape {
  const char* Label;
  const char* Name;
  TSources (*Make)(int);
};
const TGrowthShape kGrowthShapes[] = {{"23-line routines", "many", ManyRoutines},
                                      {"10-line routines", "small", SmallRoutines}};
const int kGrowthSizes[] = {5000, 10000, 20000, 25000, 40000, 50000};

TProgram GrowthProgram(const TGrowthShape& shape, int lines) {
  return {std::string("growth_") + shape.Name + std::to_string(lines), "", 0, shape.Make(lines)};
}

// The growth of qbavr's time per doubling of the program, from 5,000 to
// 50,000 lines, for both shapes: each row's factor is its time over that of
// the program half its size (5,000 to 10,000, 10,000 to 20,000, 20,000 to
// 40,000 and 25,000 to 50,000 lines), and the last line of a shape gives the
// whole range's growth as a factor per doubling, (t50000 / t5000) to the
// power 1 / log2(10). The times are the least processor time (user +
// system) of the runs, the one least disturbed by other load, and the
// median wall time; a baseline qbavr runs alternately with the first.
int Growth(const std::vector<std::string>& compilers, const fs::path& work, int runs) {
  std::printf("qbavr compile-and-link time per program size (least processor time and median wall time\n"
              "of %d runs), ATxmega384C3; growth: the time over that of the program of half the lines\n"
              "(linear: 2)\n",
              runs);
  const auto& sizes = kGrowthSizes;
  constexpr size_t kSizes = std::size(kGrowthSizes);
  for (const TGrowthShape& shape : kGrowthShapes) {
    // [compiler][size]
    std::vector<std::vector<double>> wall(compilers.size(), std::vector<double>(kSizes)),
        cpu(compilers.size(), std::vector<double>(kSizes));
    std::vector<int> lines(kSizes);
    for (size_t n = 0; n < kSizes; ++n) {
      TProgram p = GrowthProgram(shape, sizes[n]);
      lines[n] = static_cast<int>(std::count(p.Sources.Basic.begin(), p.Sources.Basic.end(), '\n'));
      const fs::path dir = work / p.Name;
      Write(dir, p);
      std::vector<std::vector<double>> w(compilers.size()), u(compilers.size());
      for (int k = 0; k < runs; ++k) {
        for (size_t c = 0; c < compilers.size(); ++c) {
          const TRun r = Run("cd " + Quote(dir.string() + "/") + " && " + Quote(compilers[c]) +
                             " -PATxmega384C3 -FO8 " + p.Name + ".qbas");
          if (!r.Ok) {
            std::printf("%s, %d lines: qbavr %s failed\n", shape.Label, lines[n], compilers[c].c_str());
            return 1;
          }
          w[c].push_back(r.Seconds);
          u[c].push_back(r.CpuSeconds);
        }
      }
      for (size_t c = 0; c < compilers.size(); ++c) {
        wall[c][n] = Median(w[c]);
        cpu[c][n] = *std::min_element(u[c].begin(), u[c].end());
      }
    }
    std::printf("\n%-26s %7s %9s %9s %9s %9s\n", "program", "lines", "cpu s", "growth", "wall s", "growth");
    for (size_t c = 0; c < compilers.size(); ++c) {
      const std::string label = std::string(shape.Label) + (c == 0 ? "" : " before");
      for (size_t n = 0; n < kSizes; ++n) {
        // The program of half these lines, when there is one.
        size_t half = n;
        for (size_t h = 0; h < n; ++h)
          if (2 * sizes[h] == sizes[n]) half = h;
        if (half == n)
          std::printf("%-26s %7d %9.3f %9s %9.3f %9s\n", label.c_str(), lines[n], cpu[c][n], "", wall[c][n], "");
        else
          std::printf("%-26s %7d %9.3f %8.2fx %9.3f %8.2fx\n", label.c_str(), lines[n], cpu[c][n],
                      cpu[c][n] / cpu[c][half], wall[c][n], wall[c][n] / wall[c][half]);
      }
      const double doublings = std::log2(static_cast<double>(lines.back()) / lines.front());
      std::printf("%s, 5,000 to 50,000 lines: %.2fx per doubling (processor time), %.2fx (wall time)\n",
                  label.c_str(), std::pow(cpu[c].back() / cpu[c].front(), 1 / doublings),
                  std::pow(wall[c].back() / wall[c].front(), 1 / doublings));
    }
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<TProgram> programs = Programs();
  if (argc > 2 && std::strcmp(argv[1], "-emit") == 0) {
    for (const TProgram& p : programs) Write(fs::path(argv[2]) / p.Name, p);
    for (const TGrowthShape& shape : kGrowthShapes)
      for (int lines : kGrowthSizes) {
        const TProgram p = GrowthProgram(shape, lines);
        Write(fs::path(argv[2]) / p.Name, p);
      }
    return 0;
  }
  const bool growth = argc > 1 && std::strcmp(argv[1], "-growth") == 0;
  if (growth) --argc, ++argv;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const char* other = std::getenv("QB_SCALING_QBAVR");
  const std::string qbavr = other && *other ? other : std::string(QB_COMPILER_DIR) + "/qbavr";
  std::vector<std::string> compilers{qbavr};
  const char* baseline = std::getenv("QB_SCALING_BASELINE");
  if (baseline != nullptr && *baseline != '\0') compilers.push_back(baseline);
  const fs::path work = qb::test::ScratchFolder("qb_scaling_");

  // The first build for a device compiles its definition unit: not counted.
  TProgram warm{"warm", "warm-up", 0, ManyRoutines(30)};
  Write(work / warm.Name, warm);
  for (const std::string& compiler : compilers)
    if (!Run("cd " + Quote((work / warm.Name).string()) + " && " + Quote(compiler) + " -PATxmega384C3 -FO8 warm.qbas")
             .Ok) {
      std::printf("qbavr failed on the warm-up program (%s)\n", compiler.c_str());
      return 1;
    }
  if (compilers.size() > 1) std::printf("rows \"before\": %s\n", compilers[1].c_str());
  if (growth) return Growth(compilers, work, runs);

  std::printf("Compile-and-link time (median of %d alternating runs) and peak memory, ATxmega384C3\n", runs);
  std::printf("%-18s %6s  %8s %8s %6s  %8s %8s %6s  %8s %8s  %7s %7s\n", "program", "lines", "qbavr s", "gcc s",
              "ratio", "qb cpu s", "gcc cpu", "ratio", "qbavr MB", "gcc MB", "qbavr B", "gcc B");
  // Per compiler, the result of each program.
  std::vector<std::vector<TResult>> results(compilers.size());
  bool ok = true;
  for (const TProgram& p : programs) {
    Write(work / p.Name, p);
    std::vector<TResult> measured = Measure(compilers, work / p.Name, p, runs);
    if (measured.empty()) {
      ok = false;
      measured.resize(compilers.size());
    }
    for (size_t c = 0; c < compilers.size(); ++c) {
      const TResult& r = measured[c];
      results[c].push_back(r);
      if (!r.Ok) continue;
      const std::string label = p.Label + (c == 0 ? "" : " before");
      std::printf("%-18s %6d  %8.3f %8.3f %6.2f  %8.3f %8.3f %6.2f  %8.1f %8.1f  %7ld %7ld\n", label.c_str(),
                  p.Lines, r.QbSeconds, r.GccSeconds, r.QbSeconds / r.GccSeconds, r.QbCpu, r.GccCpu,
                  r.QbCpu / r.GccCpu, r.QbPeakKiB / 1024.0, r.GccPeakKiB / 1024.0, r.QbBytes, r.GccBytes);
    }
    std::fflush(stdout);
  }
  // [1] is the 10,000-line program, [2] the 50,000-line one.
  for (size_t c = 0; c < compilers.size(); ++c) {
    const std::vector<TResult>& r = results[c];
    if (r.size() > 2 && r[1].Ok && r[2].Ok)
      std::printf(
          "growth from 10,000 to 50,000 lines%s (linear: 5): wall time qbavr %.2fx, avr-gcc %.2fx; "
          "processor time qbavr %.2fx, avr-gcc %.2fx\n",
          c == 0 ? "" : " before", r[2].QbSeconds / r[1].QbSeconds, r[2].GccSeconds / r[1].GccSeconds,
          r[2].QbCpu / r[1].QbCpu, r[2].GccCpu / r[1].GccCpu);
  }
  return ok ? 0 : 1;
}
