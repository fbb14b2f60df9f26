// The single-precision float routines of the run-time library, called from
// BASIC programs compiled by qbavr: arithmetic, comparisons and conversions
// checked bit for bit against the host's float arithmetic, in the project's
// simulator and in simavr, on devices with and without a hardware
// multiplier, with and without long jumps, and on a core without MOVW.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace qb::test {
namespace test_float_lib {
namespace {

float F(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Programs built without a project file link the libraries named on the
// command line.
const std::string kLibrary = "__Lib_MathDouble.qcl";

// The quiet NaN every NaN result of the library is.
constexpr uint32_t kNaN = 0x7FC00000;

// The float-to-integer rule of the library: truncation toward zero into a
// 32-bit value exact for every longint and longword, saturated below -2^31
// and from 2^32 up; NaN gives 0.
uint32_t ExpectedFpint(float f) {
  if (std::isnan(f)) return 0;
  const double t = std::trunc(static_cast<double>(f));
  if (t < -2147483648.0) return 0x80000000u;
  if (t >= 4294967296.0) return 0xFFFFFFFFu;
  if (t < 0) return static_cast<uint32_t>(static_cast<int32_t>(t));
  return static_cast<uint32_t>(t);
}

// RAM start of each device the tests use; the program's variables lie at a
// fixed distance above it.
uint32_t RamStart(const std::string& device) {
  if (device == "ATxmega128A1") return 0x2000;
  if (device == "ATmega2560") return 0x200;
  if (device == "ATmega328P") return 0x100;
  return 0x60;  // ATtiny85, AT90S8515
}

std::string Address(uint32_t a) {
  std::ostringstream s;
  s << "0x" << std::hex << a;
  return s.str();
}

// Offsets of the operands and results above the base address.
enum : uint32_t {
  kA = 0, kB = 4, kAdd = 8, kSub = 12, kMul = 16, kDiv = 20,
  kEq = 24, kNe = 25, kGt = 26, kLt = 27, kGe = 28, kLe = 29,  // values 255 / 0
  kIfEq = 30, kIfLt = 31,  // if forms (a = b, b > a): 1 / 2
  kL = 32, kU = 36, kFromL = 40, kFromU = 44, kToL = 48, kToU = 52,
  kSh = 56, kWd = 58, kFromSh = 60, kFromWd = 64, kToInt = 68, kToByte = 70
};

// Every operation once per pass, then a checkpoint where the test reads the
// results and writes the next operands.
std::string AllOperationsProgram(uint32_t base) {
  auto at = [base](uint32_t off) { return Address(base + off); };
  std::ostringstream s;
  s << "program floatops\r\n"
    << "dim fa as float absolute " << at(kA) << "\r\n"
    << "dim fb as float absolute " << at(kB) << "\r\n"
    << "dim radd as float absolute " << at(kAdd) << "\r\n"
    << "dim rsub as float absolute " << at(kSub) << "\r\n"
    << "dim rmul as float absolute " << at(kMul) << "\r\n"
    << "dim rdiv as float absolute " << at(kDiv) << "\r\n"
    << "dim ceq as byte absolute " << at(kEq) << "\r\n"
    << "dim cne as byte absolute " << at(kNe) << "\r\n"
    << "dim cgt as byte absolute " << at(kGt) << "\r\n"
    << "dim clt as byte absolute " << at(kLt) << "\r\n"
    << "dim cge as byte absolute " << at(kGe) << "\r\n"
    << "dim cle as byte absolute " << at(kLe) << "\r\n"
    << "dim ieq as byte absolute " << at(kIfEq) << "\r\n"
    << "dim ilt as byte absolute " << at(kIfLt) << "\r\n"
    << "dim li as longint absolute " << at(kL) << "\r\n"
    << "dim lw as longword absolute " << at(kU) << "\r\n"
    << "dim fromli as float absolute " << at(kFromL) << "\r\n"
    << "dim fromlw as float absolute " << at(kFromU) << "\r\n"
    << "dim toli as longint absolute " << at(kToL) << "\r\n"
    << "dim tolw as longword absolute " << at(kToU) << "\r\n"
    << "dim sh as short absolute " << at(kSh) << "\r\n"
    << "dim wd as word absolute " << at(kWd) << "\r\n"
    << "dim fromsh as float absolute " << at(kFromSh) << "\r\n"
    << "dim fromwd as float absolute " << at(kFromWd) << "\r\n"
    << "dim toint as integer absolute " << at(kToInt) << "\r\n"
    << "dim tobyte as byte absolute " << at(kToByte) << "\r\n"
    << "main:\r\n"
    << "  while 1 = 1\r\n"
    // The if forms come first: the value forms after them are computed
    // afresh. (With "ceq = fa = fb" first, the optimizer reuses that value
    // for the if and drops the store to ceq.)
    << "    if fa = fb then\r\n"
    << "      ieq = 1\r\n"
    << "    else\r\n"
    << "      ieq = 2\r\n"
    << "    end if\r\n"
    << "    if fb > fa then\r\n"
    << "      ilt = 1\r\n"
    << "    else\r\n"
    << "      ilt = 2\r\n"
    << "    end if\r\n"
    << "    radd = fa + fb\r\n"
    << "    rsub = fa - fb\r\n"
    << "    rmul = fa * fb\r\n"
    << "    rdiv = fa / fb\r\n"
    << "    ceq = fa = fb\r\n"
    << "    cne = fa <> fb\r\n"
    << "    cgt = fa > fb\r\n"
    << "    clt = fa < fb\r\n"
    << "    cge = fa >= fb\r\n"
    << "    cle = fa <= fb\r\n"
    << "    fromli = li\r\n"
    << "    fromlw = lw\r\n"
    << "    toli = fa\r\n"
    << "    tolw = fa\r\n"
    << "    fromsh = sh\r\n"
    << "    fromwd = wd\r\n"
    << "    toint = fa\r\n"
    << "    tobyte = fa\r\n"
    << "    asm\r\n"
    << "      RJMP $\r\n"
    << "    end asm\r\n"
    << "  wend\r\n"
    << "end.\r\n";
  return s.str();
}

// Operand pairs: edge values against each other, then random patterns
// biased toward the interesting places: equal and neighbouring values,
// exponents close together (cancellation), subnormals, the edges of the
// range, and exact integers.
std::vector<std::pair<uint32_t, uint32_t>> OperandPairs(size_t count, uint32_t seed) {
  static const uint32_t edges[] = {
      0x00000000, 0x80000000,              // +0, -0
      0x00000001, 0x80000001,              // smallest subnormals
      0x007FFFFF, 0x807FFFFF,              // largest subnormals
      0x00800000, 0x80800000,              // smallest normals
      0x00800001, 0x00400000,              //
      0x3F800000, 0xBF800000,              // 1, -1
      0x3F800001, 0x3F7FFFFF,              // 1 + ulp, 1 - ulp
      0x40000000, 0x3F000000,              // 2, 0.5
      0x40400000, 0x3EAAAAAB,              // 3, 1/3
      0x7F7FFFFF, 0xFF7FFFFF,              // largest finite
      0x7F000000, 0x7EFFFFFF,              // near overflow
      0x7F800000, 0xFF800000,              // infinities
      0x7FC00000, 0xFFC00000, 0x7F800001,  // NaNs
      0x4B800000, 0x4B7FFFFF,              // 2^24, 2^24 - 1
      0x4F000000, 0xCF000000,              // 2^31, -2^31
      0x4F800000, 0x4F7FFFFF,              // 2^32, below 2^32
      0x33800000, 0x34000000,              // 2^-24, 2^-23
      0x0C000000, 0x1F800000, 0x5F800000,  // products and quotients under- and overflowing
  };
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (uint32_t a : edges)
    for (uint32_t b : edges) pairs.push_back({a, b});
  std::mt19937 rng(seed);
  auto u32 = [&rng] { return static_cast<uint32_t>(rng()); };
  auto pick = [&](int kind) -> uint32_t {
    switch (kind) {
      case 0: return u32();                                             // any pattern
      case 1: return (u32() & 0x807FFFFF);                              // subnormal
      case 2: return (u32() & 0x80FFFFFF) | ((u32() % 12) << 23);       // tiny exponents
      case 3: return (u32() & 0x807FFFFF) | ((245 + u32() % 10) << 23); // huge exponents
      case 4: return (u32() & 0x807FFFFF) | ((120 + u32() % 16) << 23); // around 1
      default: return edges[u32() % (sizeof edges / sizeof edges[0])];
    }
  };
  while (pairs.size() < count) {
    const uint32_t a = pick(static_cast<int>(u32() % 6));
    uint32_t b;
    switch (u32() % 6) {
      case 0: b = a + (u32() % 5) - 2; break;                         // 1 ulp apart, equal
      case 1: b = (a ^ 0x80000000) + (u32() % 3) - 1; break;          // opposite sign, cancelling
      case 2: b = (a & 0x807FFFFF) | (((a >> 23 & 0xFF) + u32() % 30 - 15) & 0xFF) << 23; break;
      default: b = pick(static_cast<int>(u32() % 6)); break;
    }
    pairs.push_back(u32() & 1 ? std::make_pair(a, b) : std::make_pair(b, a));
  }
  pairs.resize(count);
  return pairs;
}

struct TCheck {
  int Failures = 0;
  std::string Where;
  void Float(const char* what, uint32_t a, uint32_t b, uint32_t got, float want) {
    const uint32_t w = Bits(want);
    const bool ok = std::isnan(want) ? got == kNaN : got == w;
    if (!ok && ++Failures <= 20)
      ADD_FAILURE() << Where << ": " << Hex(a) << " " << what << " " << Hex(b) << " gave " << Hex(got)
                    << ", host " << Hex(w);
  }
  void Value(const char* what, uint32_t a, uint32_t b, uint32_t got, uint32_t want) {
    if (got != want && ++Failures <= 20)
      ADD_FAILURE() << Where << ": " << what << " of " << Hex(a) << ", " << Hex(b) << " gave " << Hex(got)
                    << ", expected " << Hex(want);
  }
};

// Feeds `count` operand pairs through one build of the program in one
// simulator and compares every result with the host.
void RunOperations(const std::string& device, bool simavr, size_t count) {
  const uint32_t base = RamStart(device) + 0x20;
  const TBuiltProgram b = BuildProgram(AllOperationsProgram(base), device, {kLibrary}, "floatops");
  ASSERT_TRUE(b.Ok) << b.Output;
  TProgramSession s(b.HexFile, device, simavr);
  if (simavr && !s.Ok() && !SimavrKnows(device)) GTEST_SKIP() << s.Error();
  ASSERT_TRUE(s.Ok()) << s.Error();
  ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();  // the pass with zeros
  TCheck check;
  check.Where = device + (simavr ? " simavr" : " ours");
  size_t n = 0;
  for (const auto& [a, bb] : OperandPairs(count, 2026)) {
    // Integer operands come from the same random patterns.
    const uint32_t li = a ^ (bb << 7), lw = bb ^ (a >> 3);
    s.SetValue(base + kA, a, 4);
    s.SetValue(base + kB, bb, 4);
    s.SetValue(base + kL, li, 4);
    s.SetValue(base + kU, lw, 4);
    s.SetValue(base + kSh, li >> 24, 1);
    s.SetValue(base + kWd, lw >> 16, 2);
    s.Resume();
    ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error() << " after " << n << " pairs";
    ++n;
    const float fa = F(a), fb = F(bb);
    volatile float va = fa, vb = fb;
    check.Float("+", a, bb, static_cast<uint32_t>(s.Value(base + kAdd, 4)), va + vb);
    check.Float("-", a, bb, static_cast<uint32_t>(s.Value(base + kSub, 4)), va - vb);
    check.Float("*", a, bb, static_cast<uint32_t>(s.Value(base + kMul, 4)), va * vb);
    check.Float("/", a, bb, static_cast<uint32_t>(s.Value(base + kDiv, 4)), va / vb);
    auto truth = [](bool t) { return t ? 255u : 0u; };
    check.Value("=", a, bb, s.Read(base + kEq), truth(fa == fb));
    check.Value("<>", a, bb, s.Read(base + kNe), truth(fa != fb));
    check.Value(">", a, bb, s.Read(base + kGt), truth(fa > fb));
    check.Value("<", a, bb, s.Read(base + kLt), truth(fa < fb));
    check.Value(">=", a, bb, s.Read(base + kGe), truth(fa >= fb));
    check.Value("<=", a, bb, s.Read(base + kLe), truth(fa <= fb));
    check.Value("if =", a, bb, s.Read(base + kIfEq), fa == fb ? 1u : 2u);
    check.Value("if b > a", a, bb, s.Read(base + kIfLt), fb > fa ? 1u : 2u);
    volatile int32_t vli = static_cast<int32_t>(li);
    volatile uint32_t vlw = lw;
    check.Float("longint to float", li, 0, static_cast<uint32_t>(s.Value(base + kFromL, 4)),
                static_cast<float>(vli));
    check.Float("longword to float", lw, 0, static_cast<uint32_t>(s.Value(base + kFromU, 4)),
                static_cast<float>(vlw));
    check.Value("float to longint", a, 0, static_cast<uint32_t>(s.Value(base + kToL, 4)), ExpectedFpint(fa));
    check.Value("float to longword", a, 0, static_cast<uint32_t>(s.Value(base + kToU, 4)), ExpectedFpint(fa));
    // Narrower sources are widened first; narrower destinations keep the
    // low bytes of the 32-bit result.
    volatile int8_t vsh = static_cast<int8_t>(li >> 24);
    volatile uint16_t vwd = static_cast<uint16_t>(lw >> 16);
    check.Float("short to float", li >> 24, 0, static_cast<uint32_t>(s.Value(base + kFromSh, 4)),
                static_cast<float>(vsh));
    check.Float("word to float", lw >> 16, 0, static_cast<uint32_t>(s.Value(base + kFromWd, 4)),
                static_cast<float>(vwd));
    check.Value("float to integer", a, 0, static_cast<uint32_t>(s.Value(base + kToInt, 2)),
                ExpectedFpint(fa) & 0xFFFF);
    check.Value("float to byte", a, 0, s.Read(base + kToByte), ExpectedFpint(fa) & 0xFF);
    if (check.Failures > 20) break;
  }
  EXPECT_EQ(check.Failures, 0) << check.Where;
}

// The full set on one device in the project's simulator; fewer pairs on the
// other devices and in simavr, which share the code but not the core. One
// test per device, so that they run side by side.
TEST(FloatLib, OperationsAgreeWithTheHostOnATmega328P) { RunOperations("ATmega328P", false, 10000); }
TEST(FloatLib, OperationsAgreeWithTheHostInSimavrOnATmega328P) { RunOperations("ATmega328P", true, 3000); }
TEST(FloatLib, OperationsAgreeWithTheHostInSimavrOnATtiny85) { RunOperations("ATtiny85", true, 3000); }
TEST(FloatLib, OperationsAgreeWithTheHostInSimavrOnATmega2560) { RunOperations("ATmega2560", true, 3000); }
// No MUL and no long jumps.
TEST(FloatLib, OperationsAgreeWithTheHostOnATtiny85) { RunOperations("ATtiny85", false, 3000); }
// Three-byte return addresses.
TEST(FloatLib, OperationsAgreeWithTheHostOnATmega2560) { RunOperations("ATmega2560", false, 3000); }
// The XMEGA core.
TEST(FloatLib, OperationsAgreeWithTheHostOnATxmega128A1) { RunOperations("ATxmega128A1", false, 3000); }
// No MOVW either.
TEST(FloatLib, OperationsAgreeWithTheHostOnAT90S8515) { RunOperations("AT90S8515", false, 3000); }

// The float-to-integer rule, case by case: truncation toward zero, exact
// over the whole longint and longword ranges, saturation outside them, NaN
// to 0, and the low bytes for narrower destinations.
TEST(FloatLib, FloatToIntegerTruncatesAndSaturates) {
  const std::string device = "ATmega328P";
  const uint32_t base = RamStart(device) + 0x20;
  const TBuiltProgram b = BuildProgram(AllOperationsProgram(base), device, {kLibrary}, "floatops");
  ASSERT_TRUE(b.Ok) << b.Output;
  TProgramSession s(b.HexFile, device, false);
  ASSERT_TRUE(s.Ok()) << s.Error();
  ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();
  struct Case {
    float value;
    uint32_t result;  // the longint and longword destinations
    uint16_t integer;
    uint8_t byte;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.0f, 0, 0, 0},
      {-0.0f, 0, 0, 0},
      {0.999f, 0, 0, 0},
      {-0.999f, 0, 0, 0},
      {1.5f, 1, 1, 1},
      {-1.5f, 0xFFFFFFFF, 0xFFFF, 0xFF},
      {-2.5f, 0xFFFFFFFE, 0xFFFE, 0xFE},
      {300.75f, 300, 300, 44},
      {-40000.5f, static_cast<uint32_t>(-40000), static_cast<uint16_t>(-40000), 0xC0},
      {16777217.0f, 16777216, 0, 0},          // rounded to 2^24 when written
      {2147483520.0f, 2147483520u, 0xFF80, 0x80},
      {2147483648.0f, 2147483648u, 0, 0},      // a longword, beyond longint
      {4294967040.0f, 4294967040u, 0xFF00, 0},
      {4294967296.0f, 0xFFFFFFFF, 0xFFFF, 0xFF},  // saturates
      {1e20f, 0xFFFFFFFF, 0xFFFF, 0xFF},
      {inf, 0xFFFFFFFF, 0xFFFF, 0xFF},
      {-2147483648.0f, 0x80000000, 0, 0},
      {-2147483904.0f, 0x80000000, 0, 0},     // saturates
      {-1e20f, 0x80000000, 0, 0},
      {-inf, 0x80000000, 0, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0},
      {F(0x00000001), 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.value << " " << Hex(Bits(k.value)));
    s.SetValue(base + kA, Bits(k.value), 4);
    s.Resume();
    ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();
    EXPECT_EQ(s.Value(base + kToL, 4), k.result);
    EXPECT_EQ(s.Value(base + kToU, 4), k.result);
    EXPECT_EQ(s.Value(base + kToInt, 2), k.integer);
    EXPECT_EQ(s.Read(base + kToByte), k.byte);
  }
}

// A routine keeps integer and float values of its own across calls of every
// arithmetic routine, a comparison and both conversions in a loop; whatever
// registers the allocator gives them, the calls must leave them intact. The
// host runs the same loop.
TEST(FloatLib, CallerValuesSurviveTheCalls) {
  const std::string body =
      "sub procedure work()\r\n"
      "  dim i as byte\r\n"
      "  dim hit as byte\r\n"
      "  dim acc as longword\r\n"
      "  dim w as word\r\n"
      "  dim k as longint\r\n"
      "  dim g as float\r\n"
      "  dim h as float\r\n"
      "  dim f as float\r\n"
      "  dim t as longint\r\n"
      "  acc = 100000\r\n"
      "  w = 7\r\n"
      "  k = 10\r\n"
      "  hit = 0\r\n"
      "  g = 0\r\n"
      "  h = fstep\r\n"
      "  for i = 1 to 25\r\n"
      "    g = g + fstep\r\n"
      "    acc = acc + i\r\n"
      "    h = h * fstep\r\n"
      "    w = w xor acc\r\n"
      "    g = g - h\r\n"
      "    k = k - i\r\n"
      "    h = h / fstep\r\n"
      "    if g > h then\r\n"
      "      hit = hit + 1\r\n"
      "    end if\r\n"
      "    t = g\r\n"
      "    k = k + t\r\n"
      "    f = k\r\n"
      "    g = f / fstep\r\n"
      "    w = w + i\r\n"
      "  next i\r\n"
      "  fres = g\r\n"
      "  total = acc\r\n"
      "  mixed = w\r\n"
      "  back = k\r\n"
      "  hits = hit\r\n"
      "end sub\r\n"
      "main:\r\n"
      "  fstep = 1.75\r\n"
      "  work()\r\n"
      "end.\r\n";
  auto source = [&body](uint32_t base) {
    auto at = [base](uint32_t off) { return Address(base + off); };
    return "program keep\r\n"
           "dim fstep as float absolute " + at(0) + "\r\n"
           "dim fres as float absolute " + at(4) + "\r\n"
           "dim total as longword absolute " + at(8) + "\r\n"
           "dim mixed as word absolute " + at(12) + "\r\n"
           "dim back as longint absolute " + at(16) + "\r\n"
           "dim hits as byte absolute " + at(20) + "\r\n" + body;
  };
  // The same loop on the host.
  volatile float fstep = 1.75f;
  float g = 0, h = fstep;
  uint32_t acc = 100000;
  uint16_t w = 7;
  int32_t k = 10;
  uint8_t hit = 0;
  for (int i = 1; i <= 25; ++i) {
    g = g + fstep;
    acc += i;
    h = h * fstep;
    w = static_cast<uint16_t>(w ^ acc);
    g = g - h;
    k -= i;
    h = h / fstep;
    if (g > h) ++hit;
    const int32_t t = static_cast<int32_t>(ExpectedFpint(g));
    k += t;
    const float f = static_cast<float>(k);
    g = f / fstep;
    w = static_cast<uint16_t>(w + i);
  }
  for (const char* device : {"ATtiny85", "ATmega328P", "AT90S8515"}) {
    SCOPED_TRACE(device);
    const uint32_t base = RamStart(device) + 0x20;
    const TBuiltProgram b = BuildProgram(source(base), device, {kLibrary}, "keep");
    ASSERT_TRUE(b.Ok) << b.Output;
    std::vector<TProgramRun> runs{RunInOurSimulator(b.HexFile, device)};
    if (SimavrKnows(device)) runs.push_back(RunInSimavr(b.HexFile, device));
    for (const TProgramRun& r : runs) {
      ASSERT_TRUE(r.Finished) << r.Error;
      EXPECT_EQ(r.Value(base + 4, 4), Bits(g));
      EXPECT_EQ(r.Value(base + 8, 4), acc);
      EXPECT_EQ(r.Value(base + 12, 2), w);
      EXPECT_EQ(r.Value(base + 16, 4), static_cast<uint32_t>(k));
      EXPECT_EQ(r.Byte(base + 20), hit);
    }
  }
}

// Subtraction and the comparisons are short entries that jump into the
// adder and the compare core. A routine of 14 KB called first makes the
// linker place the entries and their cores far apart unless it keeps each
// entry next to its core; the jumps must still reach.
TEST(FloatLib, EntriesReachTheirCoresInALargeProgram) {
  std::ostringstream s;
  s << "program farentries\r\n"
       "dim fa as float absolute 0x120\r\n"
       "dim fb as float absolute 0x124\r\n"
       "dim fc as float absolute 0x128\r\n"
       "dim less as byte absolute 0x12C\r\n"
       "dim ww as word absolute 0x12E\r\n"
       "sub procedure big2()\r\n";
  for (int i = 0; i < 500; ++i) s << "  ww = ww + " << i * 7 + 1 << "\r\n  ww = ww xor " << i * 3 + 5 << "\r\n";
  s << "end sub\r\n"
       "sub procedure big1()\r\n"
       "  big2()\r\n"
       "  fc = fa - fb\r\n"
       "  less = fb < fc\r\n"
       "end sub\r\n"
       "main:\r\n"
       "  fa = 3.25\r\n"
       "  fb = -1.5\r\n"
       "  big1()\r\n"
       "  fa = fa + fb\r\n"
       "end.\r\n";
  const std::string device = "ATmega328P";
  const TBuiltProgram b = BuildProgram(s.str(), device, {kLibrary}, "farentries");
  ASSERT_TRUE(b.Ok) << b.Output;
  std::vector<TProgramRun> runs{RunInOurSimulator(b.HexFile, device, 5'000'000)};
  if (SimavrKnows(device)) runs.push_back(RunInSimavr(b.HexFile, device, 5'000'000));
  for (const TProgramRun& r : runs) {
    ASSERT_TRUE(r.Finished) << r.Error;
    EXPECT_EQ(r.Value(0x120, 4), Bits(1.75f));
    EXPECT_EQ(r.Value(0x128, 4), Bits(4.75f));
    EXPECT_EQ(r.Byte(0x12C), 255);
  }
}

}  // namespace
}  // namespace test_float_lib
}  // namespace qb::test
