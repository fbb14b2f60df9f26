// Size of the run-time library code an operation pulls into a program,
// qbavr's libraries against avr-gcc -Os with libgcc and avr-libc, on a core
// without MUL (ATtiny85) and one with it (ATmega328P).
//
// Each operation is written once in BASIC and once in C, beside a baseline
// program with the same variables and no such operation. The library bytes
// of an operation are the routines the program links that the baseline does
// not: for qbavr the routines of the listing's symbol list (sizes in words),
// for avr-gcc the growth of the .text section less that of main (libgcc's
// assembler routines carry no symbol sizes). main itself is not counted on
// either side, so code the compiler puts inline (an 8-bit
// multiply with MUL, say) counts as no library code. Printed in bytes, with
// the routines named; nothing is judged.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "devkit/scratch.h"

namespace {

namespace fs = std::filesystem;

struct TOperation {
  const char* Name;
  const char* BasicDecl;  // declarations
  const char* Basic;      // statements of main
  const char* CDecl;
  const char* C;  // statements of main
};

const char* const kIntDecl =
    "dim ba, bb, bc, bd as byte\n"
    "dim wa, wb, wc, wd as word\n"
    "dim ia, ib, ic, id as integer\n"
    "dim la, lb, lc, ld as longint\n"
    "dim ua, ub, uc, ud as longword\n";
const char* const kIntCDecl =
    "#include <stdint.h>\n"
    "volatile uint8_t ba, bb, bc, bd;\n"
    "volatile uint16_t wa, wb, wc, wd;\n"
    "volatile int16_t ia, ib, ic, id;\n"
    "volatile int32_t la, lb, lc, ld;\n"
    "volatile uint32_t ua, ub, uc, ud;\n";
const char* const kFloatDecl =
    "dim fa, fb, fc as float\n"
    "dim la as longint\n"
    "dim ua as longword\n"
    "dim flag as byte\n";
const char* const kFloatCDecl =
    "#include <stdint.h>\n"
    "volatile float fa, fb, fc;\n"
    "volatile int32_t la;\n"
    "volatile uint32_t ua;\n"
    "volatile uint8_t flag;\n";
const char* const kCopyDecl =
    "structure TBlock\n  dim a as byte[20]\nend structure\n"
    "const greeting as string[16] = \"Hello, world\"\n"
    "const block as byte[20] = (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20)\n"
    "dim sa, sb as string[16]\n"
    "dim su as string[32]\n"
    "dim ra, rb as byte[20]\n"
    "dim p as ^TBlock\n";
const char* const kCopyCDecl =
    "#include <stdint.h>\n#include <string.h>\n#include <stdlib.h>\n#include <avr/pgmspace.h>\n"
    "const char greeting[16] PROGMEM = \"Hello, world\";\n"
    "const uint8_t block[20] PROGMEM = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};\n"
    "char sa[17], sb[17], su[33];\n"
    "uint8_t ra[20], rb[20];\n"
    "volatile uint8_t n = 20;\n"
    "uint8_t* volatile p;\n";

const TOperation kOperations[] = {
    {"8-bit multiply", kIntDecl, "bc = ba * bb\n", kIntCDecl, "bc = ba * bb;\n"},
    {"16-bit multiply", kIntDecl, "wc = wa * wb\n", kIntCDecl, "wc = wa * wb;\n"},
    {"32-bit multiply", kIntDecl, "lc = la * lb\n", kIntCDecl, "lc = la * lb;\n"},
    {"8-bit unsigned div/mod", kIntDecl, "bc = ba / bb\nbd = ba mod bb\n", kIntCDecl,
     "bc = ba / bb; bd = ba % bb;\n"},
    {"16-bit unsigned div/mod", kIntDecl, "wc = wa / wb\nwd = wa mod wb\n", kIntCDecl,
     "wc = wa / wb; wd = wa % wb;\n"},
    {"16-bit signed div/mod", kIntDecl, "ic = ia / ib\nid = ia mod ib\n", kIntCDecl,
     "ic = ia / ib; id = ia % ib;\n"},
    {"32-bit unsigned div/mod", kIntDecl, "uc = ua / ub\nud = ua mod ub\n", kIntCDecl,
     "uc = ua / ub; ud = ua % ub;\n"},
    {"32-bit signed div/mod", kIntDecl, "lc = la / lb\nld = la mod lb\n", kIntCDecl,
     "lc = la / lb; ld = la % lb;\n"},
    {"float add", kFloatDecl, "fc = fa + fb\n", kFloatCDecl, "fc = fa + fb;\n"},
    {"float add and subtract", kFloatDecl, "fc = fa + fb\nfb = fa - fc\n", kFloatCDecl,
     "fc = fa + fb; fb = fa - fc;\n"},
    {"float multiply", kFloatDecl, "fc = fa * fb\n", kFloatCDecl, "fc = fa * fb;\n"},
    {"float divide", kFloatDecl, "fc = fa / fb\n", kFloatCDecl, "fc = fa / fb;\n"},
    {"float four operations", kFloatDecl, "fc = fa + fb\nfc = fc - fb\nfc = fc * fa\nfc = fc / fb\n",
     kFloatCDecl, "fc = fa + fb; fc = fc - fb; fc = fc * fa; fc = fc / fb;\n"},
    {"float compare <", kFloatDecl, "if fa < fb then\n  flag = 1\nend if\n", kFloatCDecl,
     "if (fa < fb) flag = 1;\n"},
    {"float compare, all six", kFloatDecl,
     "if fa = fb then\n flag = 1\nend if\nif fa <> fb then\n flag = 2\nend if\n"
     "if fa < fb then\n flag = 3\nend if\nif fa > fb then\n flag = 4\nend if\n"
     "if fa <= fb then\n flag = 5\nend if\nif fa >= fb then\n flag = 6\nend if\n",
     kFloatCDecl,
     "if (fa == fb) flag = 1; if (fa != fb) flag = 2; if (fa < fb) flag = 3;\n"
     "if (fa > fb) flag = 4; if (fa <= fb) flag = 5; if (fa >= fb) flag = 6;\n"},
    {"longint to float", kFloatDecl, "fc = la\n", kFloatCDecl, "fc = la;\n"},
    {"longword to float", kFloatDecl, "fc = ua\n", kFloatCDecl, "fc = ua;\n"},
    {"float to longint", kFloatDecl, "la = fa\n", kFloatCDecl, "la = fa;\n"},
    {"string copy (RAM)", kCopyDecl, "sa = sb\n", kCopyCDecl, "strcpy(sa, sb);\n"},
    {"string copy (flash)", kCopyDecl, "sa = greeting\n", kCopyCDecl, "strcpy_P(sa, greeting);\n"},
    {"string append", kCopyDecl, "su = su + sa\n", kCopyCDecl, "strcat(su, sa);\n"},
    {"block copy (RAM)", kCopyDecl, "ra = rb\n", kCopyCDecl, "memcpy(ra, rb, n);\n"},
    {"block copy (flash)", kCopyDecl, "ra = block\n", kCopyCDecl, "memcpy_P(ra, block, n);\n"},
    {"heap New/Dispose", kCopyDecl, "New(p)\nDispose(p)\n", kCopyCDecl, "p = malloc(n);\nfree(p);\n"},
};

struct TDevice {
  const char* Name;  // qbavr
  const char* Mcu;   // avr-gcc -mmcu
};

const TDevice kDevices[] = {{"ATtiny85", "attiny85"}, {"ATmega328P", "atmega328p"}};

int Run(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return status == 0 ? 0 : 1;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The standard output of a command; empty when it fails.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return ::pclose(pipe) == 0 ? out : std::string();
}

using TSizes = std::map<std::string, long>;  // routine -> bytes

// The routines of a qbavr listing's symbol list, sizes in bytes.
TSizes ListingRoutines(const std::string& file) {
  TSizes out;
  std::ifstream in(file);
  std::string line;
  bool routines = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("//** Routines", 0) == 0) routines = true;
    else if (line.rfind("//** ", 0) == 0) routines = false;
    if (!routines || line.rfind("0x", 0) != 0) continue;
    std::istringstream s(line);
    std::string address, size, name;
    s >> address >> size >> name;
    if (size.size() < 3) continue;
    out[name] = 2 * std::stol(size.substr(1, size.size() - 2));
  }
  return out;
}

// The text symbols of an ELF file (avr-nm), sizes unknown, and two entries
// of known size: "main" (the compiler gives its size) and " text", the size
// of the .text section (avr-size). libgcc's assembler routines carry no
// sizes, so the library bytes of an operation are the growth of .text less
// the growth of main.
TSizes ElfRoutines(const std::string& elf) {
  TSizes out;
  std::istringstream in(Capture("avr-nm -S " + Quote(elf)));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::vector<std::string> fields;
    for (std::string f; s >> f;) fields.push_back(f);
    if (fields.size() == 4 && fields[3] == "main") out["main"] = std::stol(fields[1], nullptr, 16);
    // Library entry points: global text symbols.
    const std::string& type = fields[fields.size() - 2];
    const std::string& name = fields.back();
    if (fields.size() >= 3 && type == "T" && name != "main" && name.find("vector") == std::string::npos)
      out[name] = 0;
  }
  std::istringstream sizes(Capture("avr-size -A " + Quote(elf)));
  while (std::getline(sizes, line)) {
    std::istringstream s(line);
    std::string section;
    long size = 0;
    if (s >> section >> size && section == ".text") out[" text"] = size;
  }
  return out;
}

// What `op` links beyond `base`, main left out.
long Added(const TSizes& op, const TSizes& base, std::string& names) {
  long bytes = 0;
  for (const auto& [name, size] : op) {
    if (name == "_main" || name == "main" || name == " text" || base.count(name) != 0) continue;
    bytes += size;
    names += (names.empty() ? "" : " ") + name;
  }
  if (op.count(" text") != 0 && base.count(" text") != 0) {
    auto at = [](const TSizes& m, const char* k) { return m.count(k) != 0 ? m.at(k) : 0L; };
    bytes = at(op, " text") - at(base, " text") - (at(op, "main") - at(base, "main"));
  }
  return bytes;
}

}  // namespace

int main() {
  const std::string qbavr = std::string(QB_COMPILER_DIR) + "/qbavr";
  const fs::path work = qb::test::ScratchFolder("qb_libsize_");
  int failures = 0;
  for (const TDevice& d : kDevices) {
    std::printf("Run-time library bytes an operation links, %s (qbavr -O default, avr-gcc -Os)\n", d.Name);
    std::printf("%-26s %7s %7s   %s\n", "operation", "qbavr", "gcc", "routines (qbavr | gcc)");
    int index = 0;
    for (const TOperation& o : kOperations) {
      TSizes ours[2], theirs[2];
      bool ok = true;
      for (int withOp = 0; withOp < 2 && ok; ++withOp) {
        const std::string name = "op" + std::to_string(index) + (withOp ? "" : "base");
        const fs::path dir = work / d.Name / name;
        fs::create_directories(dir);
        const std::string folder = dir.string() + "/";
        std::ofstream(dir / (name + ".qbas"), std::ios::binary)
            << "program " << name << "\n"
            << (std::string(o.Name).rfind("heap", 0) == 0 ? "const HEAP_SIZE as longword = 100\n" : "")
            << o.BasicDecl << "main:\n" << (withOp ? o.Basic : "") << "end.\n";
        std::ofstream(dir / (name + ".c"), std::ios::binary)
            << o.CDecl << "int main(void) {\n" << (withOp ? o.C : "") << "  for (;;) {}\n}\n";
        // The libraries named on the command line serve every program; the
        // hardware-multiply one only where the core has MUL.
        std::string libraries = " __Lib_Math.qcl __Lib_MathDouble.qcl";
        if (std::string(d.Name) == "ATmega328P") libraries += " __Lib_MathHW.qcl";
        const std::string qb = "cd " + Quote(folder) + " && " + Quote(qbavr) + " -P" + d.Name +
                               " -FO8 -DBG -O0001113 -N " + Quote(folder + name + ".qbpav") + " -SP" + Quote(folder) +
                               " " + name + ".qbas" + libraries;
        const std::string gcc = "cd " + Quote(folder) + " && avr-gcc -Os -mmcu=" + d.Mcu + " -o " + name +
                                ".elf " + name + ".c";
        if (Run(qb) != 0 || Run(gcc) != 0) {
          ok = false;
          break;
        }
        ours[withOp] = ListingRoutines(folder + name + ".lst");
        theirs[withOp] = ElfRoutines(folder + name + ".elf");
      }
      ++index;
      if (!ok) {
        std::printf("%-26s a build failed\n", o.Name);
        ++failures;
        continue;
      }
      std::string ourNames, theirNames;
      const long ourBytes = Added(ours[1], ours[0], ourNames);
      const long theirBytes = Added(theirs[1], theirs[0], theirNames);
      std::printf("%-26s %7ld %7ld   %s | %s\n", o.Name, ourBytes, theirBytes, ourNames.c_str(), theirNames.c_str());
    }
    std::printf("\n");
  }
  return failures == 0 ? 0 : 1;
}
