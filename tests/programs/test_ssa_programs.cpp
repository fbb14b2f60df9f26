// Programs built with and without -SSA at the default level: the same data
// memory afterwards, in the project's simulator and in simavr, on three
// devices. The sample programs under examples/ and tests/compiler_ir/programs/
// run where they build on the device; the programs here exercise locals and
// register parameters: values kept in registers across loops and calls,
// argument registers that must be read before they are overwritten,
// recursion, swaps around a loop and a routine too large for SSA.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>
#include <fstream>
#include <sstream>

#include "tests/support/program_run.h"

namespace qb::test {
namespace test_ssa_programs {
namespace {

namespace fs = std::filesystem;

const char* const kDevices[] = {"ATmega328P", "ATtiny85", "ATmega2560"};

uint32_t RamStart(const std::string& device) {
  return device == "ATtiny85" ? 0x60 : device == "ATmega2560" ? 0x200 : 0x100;
}

// Locals and parameters in many shapes; every result lands in a global.
// The results lie at fixed places from the start of the RAM plus 0x40 (the
// @n@ marks are offsets from there).
const char* const kLocals = R"(program locals

dim v1 as word absolute @0@
dim v2 as word absolute @2@
dim v3 as byte absolute @4@
dim v4 as word absolute @5@
dim v5 as byte absolute @7@
dim v6 as longword absolute @8@
dim v7 as integer absolute @12@
dim v8 as word absolute @14@
dim v9 as byte absolute @16@

sub function Add3(dim a as byte, dim b as byte, dim c as byte) as word
  dim s as word
  s = a
  s = s + b
  s = s + c
  result = s
end sub

sub function Swapper(dim a as byte, dim b as byte) as word
  result = Add3(b, a, 1) + a
end sub

sub function Rotate(dim a as byte, dim b as byte, dim c as byte) as word
  result = Add3(c, a, b) + Add3(b, c, a) - a
end sub

sub function Loop1(dim n as byte) as word
  dim i as byte
  dim t as word
  dim u as word
  t = 0
  u = 1
  for i = 1 to n
    t = t + i
    if (i and 1) = 1 then
      u = u + t
    else
      u = u + 3
    end if
  next i
  result = t + u
end sub

sub procedure Rot(dim x as byte, dim y as byte, dim z as byte)
  dim k as byte
  dim a as byte
  dim b as byte
  dim c as byte
  dim tmp as byte
  a = x
  b = y
  c = z
  for k = 1 to 5
    tmp = a
    a = b
    b = c
    c = tmp
  next k
  v3 = a
  v5 = b + c
  v4 = Add3(c, a, b)
end sub

sub function Sum(dim n as word) as word
  if n = 0 then
    result = 0
  else
    result = n + Sum(n - 1)
  end if
end sub

sub function LongMix(dim a as longword, dim b as word) as longword
  dim acc as longword
  dim j as byte
  acc = a
  for j = 0 to 9
    acc = acc + b
    acc = acc xor (acc >> 3)
  next j
  result = acc
end sub

sub function Signed(dim a as integer, dim b as short) as integer
  dim m as integer
  m = a
  while m > b
    m = m - 7
  wend
  result = m
end sub

sub function Fib(dim n as byte) as word
  dim p as word
  dim q as word
  dim t as word
  dim k as byte
  p = 0
  q = 1
  for k = 1 to n
    t = p + q
    p = q
    q = t
  next k
  result = p
end sub

main:
  v1 = Add3(1, 2, 3)
  v2 = Swapper(10, 20) + Rotate(3, 5, 11)
  v1 = v1 + Loop1(10)
  Rot(7, 8, 9)
  v6 = LongMix(100000, 777)
  v7 = Signed(50, -3)
  v8 = Sum(20) + Fib(20)
  v9 = Fib(12)
end.
)";

// One routine with about 2,000 blocks: above the SSA block limit, so its
// variables stay in memory; the rest of the program uses SSA.
std::string LargeRoutine() {
  std::ostringstream s;
  s << "program bigprog\n\ndim g as word\ndim h as word\n\n"
       "sub function Big(dim v as word) as word\n  dim x as word\n  x = 0\n";
  for (int k = 0; k < 1000; ++k) s << "  if v = " << k % 13 << " then\n    x = x + " << k % 5 + 1 << "\n  end if\n";
  s << "  result = x\nend sub\n\n"
       "sub function Twice(dim v as word) as word\n  dim y as word\n  y = v + 1\n  result = y + y\nend sub\n\n"
       "main:\n  g = Big(3)\n  h = Twice(g) + Big(12)\nend.\n";
  return s.str();
}

std::string Placed(std::string source, const std::string& device) {
  const std::string mark = "absolute @";
  for (size_t at = source.find(mark); at != std::string::npos; at = source.find(mark, at)) {
    at += mark.size() - 1;
    const size_t end = source.find('@', at + 1);
    const uint32_t address = RamStart(device) + 0x40 + static_cast<uint32_t>(std::stoul(source.substr(at + 1, end - at - 1)));
    source.replace(at, end - at + 1, std::to_string(address));
  }
  return source;
}

std::string ReadSource(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TRunPair {
  TProgramRun Ours, Simavr;
};

// Builds and runs one variant; false (with a failure recorded) when it does
// not build or run.
bool BuildAndRunOnce(const std::string& source, const std::string& name, const std::string& device, bool ssa,
                     TRunPair& out, std::string& why) {
  const TBuiltProgram b = BuildProgram(source, device, ssa ? std::vector<std::string>{"-SSA"} : std::vector<std::string>{},
                                       name + (ssa ? "_ssa" : ""));
  if (!b.Ok) {
    why = b.Output;
    return false;
  }
  out.Ours = RunInOurSimulator(b.HexFile, device);
  if (!out.Ours.Finished) {
    why = "our simulator: " + out.Ours.Error;
    return false;
  }
  if (SimavrKnows(device)) {
    out.Simavr = RunInSimavr(b.HexFile, device);
    if (!out.Simavr.Finished) {
      why = "simavr: " + out.Simavr.Error;
      return false;
    }
  }
  return true;
}

// BuildAndRunOnce, once per source, name, device and variant in a process:
// the checks of the same program read one build and its runs.
bool BuildAndRun(const std::string& source, const std::string& name, const std::string& device, bool ssa,
                 TRunPair& out, std::string& why) {
  struct TDone {
    bool Ok;
    TRunPair Runs;
    std::string Why;
  };
  static std::map<std::tuple<std::string, std::string, std::string, bool>, TDone> done;
  const auto key = std::make_tuple(source, name, device, ssa);
  auto it = done.find(key);
  if (it == done.end()) {
    TDone d;
    d.Ok = BuildAndRunOnce(source, name, device, ssa, d.Runs, d.Why);
    it = done.emplace(key, std::move(d)).first;
  }
  out = it->second.Runs;
  why = it->second.Why;
  return it->second.Ok;
}

// The first 256 bytes of the RAM (the globals of these programs; the stack
// lies at the other end) agree between the two builds and the simulators.
void ExpectSameResults(const std::string& text, const std::string& name, bool mustBuild,
                       const std::vector<std::string>& devices = {kDevices[0], kDevices[1], kDevices[2]}) {
  for (const std::string& device : devices) {
    const std::string source = Placed(text, device);
    SCOPED_TRACE(name + " on " + device);
    TRunPair plain, ssa;
    std::string why;
    if (!BuildAndRun(source, name, device, false, plain, why)) {
      if (mustBuild) ADD_FAILURE() << "without -SSA: " << why;
      continue;  // needs what this device or the libraries lack
    }
    ASSERT_TRUE(BuildAndRun(source, name, device, true, ssa, why)) << "with -SSA: " << why;
    const uint32_t start = RamStart(device);
    for (uint32_t a = start; a < start + 256; ++a) {
      ASSERT_EQ(plain.Ours.Byte(a), ssa.Ours.Byte(a)) << "data 0x" << std::hex << a;
      if (SimavrKnows(device)) {
        ASSERT_EQ(plain.Simavr.Byte(a), ssa.Simavr.Byte(a)) << "simavr, data 0x" << std::hex << a;
        ASSERT_EQ(ssa.Ours.Byte(a), ssa.Simavr.Byte(a)) << "ours and simavr, data 0x" << std::hex << a;
      }
    }
  }
}

TEST(SsaPrograms, SamplesComputeTheSameWithAndWithoutSsa) {
  std::vector<fs::path> programs;
  for (const fs::path& dir : {fs::path(QB_SOURCE_DIR) / "examples", fs::path(QB_SOURCE_DIR) / "tests/compiler_ir/programs"})
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".qbas") programs.push_back(entry.path());
  std::sort(programs.begin(), programs.end());
  ASSERT_FALSE(programs.empty());
  for (const fs::path& p : programs) ExpectSameResults(ReadSource(p), p.stem().string(), false);
}

// The values themselves, against host arithmetic, so that both builds being
// wrong the same way shows too.
TEST(SsaPrograms, LocalsAndRegisterParameters) {
  ExpectSameResults(kLocals, "locals", true);
  for (const char* device : kDevices) {
    SCOPED_TRACE(device);
    TRunPair run;
    std::string why;
    ASSERT_TRUE(BuildAndRun(Placed(kLocals, device), "locals", device, true, run, why)) << why;
    auto add3 = [](uint32_t a, uint32_t b, uint32_t c) { return a + b + c; };
    uint32_t t = 0, u = 1;
    for (uint32_t i = 1; i <= 10; ++i) {
      t += i;
      u += (i & 1) ? t : 3;
    }
    const uint32_t r1 = add3(1, 2, 3) + t + u;
    const uint32_t r2 = (add3(20, 10, 1) + 10 + add3(11, 3, 5) + add3(5, 11, 3) - 3) & 0xFFFF;
    uint32_t a = 7, b = 8, c = 9;
    for (int k = 0; k < 5; ++k) {
      const uint32_t tmp = a;
      a = b;
      b = c;
      c = tmp;
    }
    uint32_t acc = 100000;
    for (int j = 0; j < 10; ++j) {
      acc += 777;
      acc ^= acc >> 3;
    }
    int32_t m = 50;
    while (m > -3) m -= 7;
    auto fib = [](int n) {
      uint32_t p = 0, q = 1;
      for (int k = 0; k < n; ++k) {
        const uint32_t s = p + q;
        p = q;
        q = s;
      }
      return p;
    };
    uint32_t sum = 0;
    for (uint32_t k = 1; k <= 20; ++k) sum += k;
    uint32_t at = RamStart(device) + 0x40;
    auto next = [&](int size) {
      const uint64_t v = run.Ours.Value(at, size);
      at += static_cast<uint32_t>(size);
      return v;
    };
    EXPECT_EQ(next(2), r1);
    EXPECT_EQ(next(2), r2);
    EXPECT_EQ(next(1), a);
    EXPECT_EQ(next(2), add3(c, a, b));
    EXPECT_EQ(next(1), (b + c) & 0xFF);
    EXPECT_EQ(next(4), acc);
    EXPECT_EQ(next(2), static_cast<uint32_t>(m) & 0xFFFF);
    EXPECT_EQ(next(2), (sum + fib(20)) & 0xFFFF);
    EXPECT_EQ(next(1), fib(12) & 0xFF);
  }
}

TEST(SsaPrograms, RoutineTooLargeForSsaStillRuns) {
  // Too large for the 8 KB of an ATtiny85.
  const std::string source = LargeRoutine();
  ExpectSameResults(source, "large", true, {"ATmega328P", "ATmega2560"});
  TRunPair run;
  std::string why;
  ASSERT_TRUE(BuildAndRun(source, "large", "ATmega328P", true, run, why)) << why;
  uint32_t big3 = 0, big12 = 0;
  for (int k = 0; k < 1000; ++k) {
    if (k % 13 == 3) big3 += static_cast<uint32_t>(k % 5 + 1);
    if (k % 13 == 12) big12 += static_cast<uint32_t>(k % 5 + 1);
  }
  EXPECT_EQ(run.Ours.Value(0x100, 2), big3);
  EXPECT_EQ(run.Ours.Value(0x102, 2), ((big3 + 1) * 2 + big12) & 0xFFFF);
}

// Variable shifts of 8, 16 and 32 bits by every count from 0 to 31, the
// count a register parameter, a local, a global and an expression, in a
// routine whose locals stay live across each shift (with -SSA they fill the
// registers, and the shift's own operands go to the frame and come back in
// scratch registers). Values against host arithmetic.
struct TShiftWidth {
  int Bits;
  const char* Unsigned;
  const char* Signed;
  uint32_t Mask;      // the xor pattern of the routine
  uint32_t Value;     // v at count 0
  int32_t SignedValue;  // sv at count 0
  uint32_t At;        // offset of the four result arrays
  uint32_t PressedAt;  // offset of the results of the shift inside an expression
};

// The elements of the short array w of the shift inside an expression.
constexpr int kShiftElements[8] = {7, -3, 100, -128, 1, -114, 64, -1};

constexpr TShiftWidth kShiftWidths[] = {
    {32, "longword", "longint", 0x5A5A5A5A, 0x81234567, -2131697455, 0, 896},
    {16, "word", "integer", 0x5A5A, 0x8123, -32527, 512, 1024},
    {8, "byte", "short", 0x5A, 0x81, -113, 768, 1088},
};

std::string ShiftProgram() {
  std::ostringstream s;
  s << "program shifts\n\ndim cnt as byte[32]\ndim gc as byte\n";
  for (const TShiftWidth& w : kShiftWidths) {
    const int bytes = w.Bits / 8;
    const char* names[] = {"l", "r", "s", "x"};
    for (int k = 0; k < 4; ++k)
      s << "dim o" << w.Bits << names[k] << " as " << (k == 2 ? w.Signed : w.Unsigned) << "[32] absolute @"
        << w.At + static_cast<uint32_t>(k * 32 * bytes) << "@\n";
  }
  for (const TShiftWidth& w : kShiftWidths) {
    const std::string n = std::to_string(w.Bits);
    s << "\nsub procedure S" << n << "(dim v as " << w.Unsigned << ", dim sv as " << w.Signed
      << ", dim c as byte, dim k as byte)\n";
    for (const char* local : {"a", "b", "d", "e", "r"}) s << "  dim " << local << " as " << w.Unsigned << "\n";
    s << "  dim n as byte\n  dim q as " << w.Signed << "\n"
      << "  a = v + k\n  b = v xor " << w.Mask << "\n  d = v - k\n  e = v or k\n  n = cnt[k]\n"
      << "  r = v << c\n  o" << n << "l[k] = r xor a\n"
      << "  r = v >> n\n  o" << n << "r[k] = r xor b\n"
      << "  q = sv >> gc\n  o" << n << "s[k] = q xor d\n"
      << "  r = (a + b) << (c and 31)\n  o" << n << "x[k] = r xor e\nend sub\n";
  }
  // A shift inside a larger expression of a routine whose frame passes 64
  // bytes: the value and the count come back from the frame, a 32-bit value
  // into the scratch registers beside the code generator's own.
  s << "\nstructure TR\n  dim f2 as integer\n  dim f3 as word\nend structure\n"
       "dim g1 as byte\ndim gi as integer\ndim w as short[8]\ndim sa as byte[4]\ndim rg as TR\n"
       "\nsub function Len1(dim x as byte) as byte\n  result = x + 1\nend sub\n";
  for (const TShiftWidth& w : kShiftWidths) {
    s << "dim o" << w.Bits << "t as " << w.Unsigned << "[32] absolute @" << w.PressedAt << "@\n"
      << "\nsub function T" << w.Bits << "(dim byref r as TR, dim p0 as longword, dim k as byte) as " << w.Unsigned
      << "\n  dim big as byte[100]\n  big[40] = Len1(k) * g1\n"
      << "  result = w[5] << ((sa[rg.f2 and 3] - r.f3) and 31) - (big[40] + p0 + (gi xor w[(p0 + lo(g1)) and 7]))\n"
      << "end sub\n";
  }
  s << "\nmain:\n  g1 = 3\n  gi = 5\n";
  for (int k = 0; k < 8; ++k) s << "  w[" << k << "] = " << kShiftElements[k] << "\n";
  s << "  for gc = 0 to 31\n    cnt[gc] = gc\n  next gc\n  for gc = 0 to 31\n";
  for (const TShiftWidth& w : kShiftWidths)
    s << "    S" << w.Bits << "(" << w.Value << " + gc, " << w.SignedValue << " + gc, gc, gc)\n";
  s << "    sa[0] = gc\n";
  for (const TShiftWidth& w : kShiftWidths) s << "    o" << w.Bits << "t[gc] = T" << w.Bits << "(rg, gc * 3, gc)\n";
  s << "  next gc\nend.\n";
  return s.str();
}

TEST(SsaPrograms, VariableShiftsOfEveryWidthAndCountUnderRegisterPressure) {
  const std::string text = ShiftProgram();
  for (const char* device : {"ATmega328P", "ATmega2560"}) {
    SCOPED_TRACE(device);
    TRunPair run;
    std::string why;
    ASSERT_TRUE(BuildAndRun(Placed(text, device), "shifts", device, true, run, why)) << why;
    const uint32_t base = RamStart(device) + 0x40;
    for (const TShiftWidth& w : kShiftWidths) {
      const int bytes = w.Bits / 8;
      const uint64_t all = (uint64_t{1} << w.Bits) - 1;
      auto fit = [&](uint64_t x) { return x & all; };
      // Shifts by the count at the width itself: what leaves the width is gone.
      auto shl = [&](uint64_t x, uint32_t c) { return c >= 64 ? 0 : fit(x << c); };
      auto shr = [&](uint64_t x, uint32_t c) { return c >= 64 ? 0 : fit(x) >> c; };
      auto sar = [&](int64_t x, uint32_t c) { return fit(static_cast<uint64_t>(x >> std::min<uint32_t>(c, 63))); };
      for (uint32_t k = 0; k < 32; ++k) {
        SCOPED_TRACE(std::to_string(w.Bits) + " bits, count " + std::to_string(k));
        const uint64_t v = fit(w.Value + k);
        // sv at its own width, sign-extended.
        const uint64_t svBits = fit(static_cast<uint64_t>(static_cast<int64_t>(w.SignedValue) + k));
        const int64_t sv = (svBits >> (w.Bits - 1)) ? static_cast<int64_t>(svBits) - static_cast<int64_t>(all) - 1
                                                    : static_cast<int64_t>(svBits);
        const uint64_t a = fit(v + k), b = v ^ w.Mask, d = fit(v - k), e = v | k;
        const uint64_t expected[4] = {shl(v, k) ^ a, shr(v, k) ^ b, sar(sv, k) ^ d, shl(a + b, k) ^ e};
        for (int j = 0; j < 4; ++j) {
          const uint32_t at = base + w.At + static_cast<uint32_t>((j * 32 + static_cast<int>(k)) * bytes);
          EXPECT_EQ(run.Ours.Value(at, bytes), expected[j]) << "result " << j;
          EXPECT_EQ(run.Simavr.Value(at, bytes), expected[j]) << "simavr, result " << j;
        }
        // w[5] << k - (big[40] + p0 + (gi xor w[(p0 + 3) and 7])), with
        // big[40] = (k + 1) * 3 as a byte and p0 = 3k; the low bits of the
        // width are those of the 32-bit computation.
        const uint32_t p0 = 3 * k;
        const uint32_t big = ((k + 1) * 3) & 0xFF;
        const uint32_t other = static_cast<uint32_t>(5 ^ kShiftElements[(p0 + 3) & 7]);
        const uint64_t pressed = fit((static_cast<uint32_t>(kShiftElements[5]) << k) - (big + p0 + other));
        const uint32_t at = base + w.PressedAt + k * static_cast<uint32_t>(bytes);
        EXPECT_EQ(run.Ours.Value(at, bytes), pressed) << "inside an expression";
        EXPECT_EQ(run.Simavr.Value(at, bytes), pressed) << "simavr, inside an expression";
      }
    }
  }
}

// A function with a longword result shifting an element by a computed count
// (the value and the count both brought back from the frame), called from
// two statements of main: with -SSA it ends, as without it, with the same
// data in both simulators.
TEST(SsaPrograms, ShiftWhoseOperandsComeBackFromTheFrameEnds) {
  const std::string source = ReadSource(fs::path(QB_SOURCE_DIR) / "tests/programs/ssa/shiftcount.qbas");
  ASSERT_FALSE(source.empty());
  for (const char* device : {"ATmega328P", "ATmega2560"}) {
    SCOPED_TRACE(device);
    TRunPair plain, ssa;
    std::string why;
    ASSERT_TRUE(BuildAndRun(source, "shiftcount", device, false, plain, why)) << why;
    ASSERT_TRUE(BuildAndRun(source, "shiftcount", device, true, ssa, why)) << why;
    // The copies of every global, absolute at 0x480 to 0x590.
    for (uint32_t a = 0x480; a < 0x591; ++a) {
      ASSERT_EQ(ssa.Ours.Byte(a), plain.Ours.Byte(a)) << "data 0x" << std::hex << a;
      ASSERT_EQ(ssa.Simavr.Byte(a), plain.Ours.Byte(a)) << "simavr, data 0x" << std::hex << a;
    }
  }
}

}  // namespace
}  // namespace test_ssa_programs
}  // namespace qb::test
