// Helpers of the simulator tests: assembling small programs with avr-as.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/intel_hex.h"

namespace qb::simtest {

// A folder of the test program's own, removed when the program ends.
inline std::filesystem::path TempDir() {
  struct TFolder {
    std::filesystem::path path;
    TFolder() {
      std::string tmpl = (std::filesystem::temp_directory_path() / "qbsimtestXXXXXX").string();
      if (const char* made = mkdtemp(tmpl.data())) path = made;
    }
    ~TFolder() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  };
  static const TFolder folder;
  return folder.path.empty() ? std::filesystem::temp_directory_path() : folder.path;
}

inline bool HaveTool(const char* tool) {
  const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Empty when every tool is on the PATH, else a message naming the missing
// ones. The tests that need the AVR tools fail with it: a missing tool must
// never shrink the suite unnoticed.
inline std::string MissingTools(std::initializer_list<const char*> tools) {
  std::string missing;
  for (const char* tool : tools)
    if (!HaveTool(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
  return missing.empty() ? missing
                         : "not installed: " + missing + " (Debian packages gcc-avr, binutils-avr)";
}
// The tools Assemble runs.
inline std::string MissingAssembler() { return MissingTools({"avr-gcc", "avr-objcopy"}); }

// Assembles and links the source for a core with every classic instruction and returns
// the flash bytes from address 0; empty when the assembler refused it.
inline std::vector<uint8_t> Assemble(const std::string& source, const char* mcu = "avr6") {
  // The same source is assembled once per test program.
  static std::map<std::pair<std::string, std::string>, std::vector<uint8_t>> done;
  const auto key = std::make_pair(source, std::string(mcu));
  if (auto it = done.find(key); it != done.end()) return it->second;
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
  return done[key] = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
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


// Random programs over the instructions the C programs rarely or never use
// (the multiplications, FMUL forms, ASR, SWAP, the flag and branch forms, the
// skips over one and two words, I/O bit instructions, pointer forms, pushes,
// calls): seeded registers and status, then random instructions ending in
// CLI / SLEEP. Pointers mostly stay in SRAM; some accesses aim them at the
// register file, and displacements from the top of the 16-bit address space
// wrap into it. The counted delay loops (DEC R16 / BRNE, DEC R17 / BRNE
// around it) are entered at their start or at either branch, from random
// registers and flags. I/O goes to GPIOR0 (classic I/O 0x1E), which has no
// side effects.
inline std::string RandomProgram(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  auto reg = [&] { return "r" + std::to_string(pick(26)); };       // r0..r25: not the pointers
  auto upper = [&] { return "r" + std::to_string(16 + pick(10)); }; // r16..r25
  auto mulreg = [&] { return "r" + std::to_string(16 + pick(8)); }; // r16..r23
  auto k8 = [&] { return std::to_string(pick(256)); };
  std::ostringstream s;
  for (int r = 0; r < 26; ++r) {
    s << "ldi r16, " << k8() << "\n";
    if (r != 16) s << "mov r" << r << ", r16\n";
  }
  const int xl = pick(256), yl = pick(256), zl = pick(256);
  // The pointers' home in SRAM, restored after each access aimed elsewhere.
  const std::string home = "ldi r26, " + std::to_string(xl) + "\nldi r27, 2\nldi r28, " + std::to_string(yl) +
                           "\nldi r29, 4\nldi r30, " + std::to_string(zl) + "\nldi r31, 6\n";
  s << "ldi r16, " << k8() << "\n" << home << "ldi r17, " << (pick(256) & 0x7F) << "\nout 0x3f, r17\n";
  const char* alu2[] = {"add", "adc", "sub", "sbc", "and", "or", "eor", "cp", "cpc", "mov", "mul"};
  const char* alu1[] = {"com", "neg", "inc", "dec", "asr", "lsr", "ror", "lsl", "rol", "swap", "tst", "clr"};
  const char* imm[] = {"andi", "ori", "subi", "sbci", "cpi", "ldi", "sbr", "cbr"};
  const char* mul[] = {"muls", "mulsu", "fmul", "fmuls", "fmulsu"};
  const char* ptr[] = {"x", "x+", "-x", "y", "y+", "-y", "z", "z+", "-z"};
  int label = 0;
  for (int i = 0; i < count; ++i) {
    switch (pick(17)) {
      case 0: case 1: case 2: s << alu2[pick(11)] << " " << reg() << ", " << reg() << "\n"; break;
      case 3: case 4: s << alu1[pick(12)] << " " << reg() << "\n"; break;
      case 5: s << imm[pick(8)] << " " << upper() << ", " << k8() << "\n"; break;
      case 6: {
        const char* m = mul[pick(5)];
        s << m << " " << (m[1] == 'u' && m[3] == 's' && m[4] == 0 ? upper() : mulreg()) << ", "
          << (m[1] == 'u' && m[3] == 's' && m[4] == 0 ? upper() : mulreg()) << "\n";
        break;
      }
      case 7:
        s << (pick(2) ? "adiw" : "sbiw") << " r24, " << pick(64) << "\n";
        if (pick(2)) s << "movw r" << 2 * pick(12) << ", r" << 2 * pick(13) << "\n";
        break;
      case 8:
        switch (pick(4)) {
          case 0: s << "bst " << reg() << ", " << pick(8) << "\n"; break;
          case 1: s << "bld " << reg() << ", " << pick(8) << "\n"; break;
          case 2: s << "bset " << pick(7) << "\n"; break;
          default: s << "bclr " << pick(8) << "\n"; break;
        }
        break;
      case 9:  // a branch over one instruction, taken or not
        s << (pick(2) ? "brbs " : "brbc ") << pick(8) << ", .+2\n" << alu1[pick(12)] << " " << reg() << "\n";
        break;
      case 10: {  // a skip over one or two words
        switch (pick(5)) {
          case 0: s << "cpse " << reg() << ", " << reg() << "\n"; break;
          case 1: s << "sbrc " << reg() << ", " << pick(8) << "\n"; break;
          case 2: s << "sbrs " << reg() << ", " << pick(8) << "\n"; break;
          case 3: s << "sbic 0x1e, " << pick(8) << "\n"; break;
          default: s << "sbis 0x1e, " << pick(8) << "\n"; break;
        }
        if (pick(2)) s << "lds " << reg() << ", 0x" << std::hex << (0x100 + pick(0x700)) << std::dec << "\n";
        else s << "inc " << reg() << "\n";
        break;
      }
      case 11:
        switch (pick(4)) {
          case 0: s << "sbi 0x1e, " << pick(8) << "\n"; break;
          case 1: s << "cbi 0x1e, " << pick(8) << "\n"; break;
          case 2: s << "out 0x1e, " << reg() << "\n"; break;
          default: s << "in " << reg() << ", 0x1e\n"; break;
        }
        break;
      case 12: {
        const char* p = ptr[pick(9)];
        if (pick(2)) s << "ld " << reg() << ", " << p << "\n";
        else s << "st " << p << ", " << reg() << "\n";
        if (pick(3) == 0) {
          const int q = pick(64);
          const char* base = pick(2) ? "y" : "z";
          if (pick(2)) s << "ldd " << reg() << ", " << base << "+" << q << "\n";
          else s << "std " << base << "+" << q << ", " << reg() << "\n";
        }
        break;
      }
      case 13: {
        // A pointer aimed at the register file (any register, the pointers'
        // own bytes included), or a displacement from the top of the address
        // space that wraps into it; then the pointers go home.
        const int p = pick(3);
        const std::string lo = "r" + std::to_string(26 + 2 * p), hi = "r" + std::to_string(27 + 2 * p);
        const char* name = p == 0 ? "x" : p == 1 ? "y" : "z";
        if (p == 0 || pick(2)) {
          const int mode = pick(3);  // plain, post-increment, pre-decrement
          // A pre-decrement writes the pointer back before the access (an
          // order the hardware leaves open), so it does not aim at the
          // pointer's own bytes.
          int a = mode == 2 ? 1 + pick(31) : pick(32);
          while (mode == 2 && (a - 1) / 2 == 13 + p) a = 1 + pick(31);
          s << "ldi " << lo << ", " << a << "\nldi " << hi << ", 0\n";
          const std::string form = mode == 0 ? name : mode == 1 ? std::string(name) + "+" : "-" + std::string(name);
          if (pick(2)) s << "ld " << reg() << ", " << form << "\n";
          else s << "st " << form << ", " << reg() << "\n";
        } else {
          const int q = 1 + pick(63);
          const int target = pick(std::min(q, 32));  // wraps to 0..31
          s << "ldi " << lo << ", " << (256 - q + target) << "\nldi " << hi << ", 255\n";
          if (pick(2)) s << "ldd " << reg() << ", " << name << "+" << q << "\n";
          else s << "std " << name << "+" << q << ", " << reg() << "\n";
        }
        s << home;
        break;
      }
      case 14: {
        // The delay loops, entered at the first DEC, at the inner branch or
        // at the outer one, with random counters and Z.
        const int entry = pick(3);
        s << "ldi r16, " << (pick(4) == 0 ? 0 : pick(256)) << "\nldi r17, " << (pick(4) == 0 ? 0 : pick(40))
          << "\n" << (pick(2) ? "sez" : "clz") << "\n";
        const int l = label++;
        if (entry == 1) s << "rjmp inner" << l << "\n";
        if (entry == 2) s << "rjmp outer" << l << "\n";
        s << "loop" << l << ": dec r16\ninner" << l << ": brne loop" << l << "\ndec r17\nouter" << l
          << ": brne loop" << l << "\n";
        break;
      }
      case 15:  // a balanced push and pop, or a call of a routine that returns
        if (pick(2)) {
          s << "push " << reg() << "\n" << alu1[pick(12)] << " " << reg() << "\npop " << reg() << "\n";
        } else {
          const int l = label++;
          s << "rcall sub" << l << "\nrjmp after" << l << "\nsub" << l << ": " << alu1[pick(12)] << " "
            << reg() << "\nret\nafter" << l << ":\n";
        }
        break;
      default:
        switch (pick(4)) {
          case 0: s << "lpm " << reg() << ", z\n"; break;
          case 1: s << "lpm " << reg() << ", z+\n"; break;
          case 2: s << "lpm\n"; break;
          default: s << "nop\n"; break;
        }
        break;
    }
  }
  s << "cli\nsleep\n";
  return s.str();
}

}  // namespace qb::simtest
