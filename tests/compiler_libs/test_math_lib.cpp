// Integer multiply, divide and modulo of the run-time libraries, through the
// whole tool chain: BASIC programs using "*", "div" and "mod" on every integer
// type are compiled by qbavr, run in the project's simulator and in simavr,
// and every result is compared with the host's C arithmetic. One build per
// device is fed thousands of operand pairs at a checkpoint.
//
// Division by zero is defined by the library: the quotient has all bits set
// and the remainder is the dividend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/model/qcl_reader.h"
#include "compiler/model/symbol.h"
#include "tests/support/program_run.h"

namespace qb::test {
namespace test_math_lib {
namespace {

// ---------------------------------------------------------------------------
// Operands and the results the host computes for them.

// One integer type of the language: its width, signedness and the variable
// name prefix the programs use.
struct TIntType {
  const char* Name;    // the language's type
  const char* Prefix;  // variable names: <prefix>a, <prefix>b, <prefix>p, <prefix>q, <prefix>m
  int Size;
  bool Signed;
  uint32_t Offset;  // of the operand block from the program's base address
};

constexpr TIntType kTypes[] = {
    {"byte", "ub", 1, false, 0},      {"short", "sb", 1, true, 8},
    {"word", "uw", 2, false, 16},     {"integer", "sw", 2, true, 32},
    {"longword", "ul", 4, false, 48}, {"longint", "sl", 4, true, 80},
};
// The byte operands multiplied into a word: ubw at offset 5.
constexpr uint32_t kByteWideProduct = 5;

uint64_t Mask(int size) { return size == 8 ? ~0ull : (1ull << (8 * size)) - 1; }

// The value of the low `size` bytes of v read with the type's signedness.
int64_t AsValue(uint64_t v, const TIntType& t) {
  v &= Mask(t.Size);
  if (t.Signed && (v >> (8 * t.Size - 1) & 1)) return static_cast<int64_t>(v) - static_cast<int64_t>(1ull << (8 * t.Size));
  return static_cast<int64_t>(v);
}

struct TExpected {
  uint64_t Product, Quotient, Remainder;
};

// Host arithmetic on the operand values, truncated to the type's width (the
// two's complement wrap of C++20 conversions): truncating division, the
// remainder with the dividend's sign. The host leaves division by zero
// undefined; the library gives all ones and the dividend.
TExpected Expect(uint64_t a, uint64_t b, const TIntType& t) {
  const int64_t x = AsValue(a, t), y = AsValue(b, t);
  TExpected e;
  e.Product = static_cast<uint64_t>(x) * static_cast<uint64_t>(y) & Mask(t.Size);
  if (y == 0) {
    e.Quotient = Mask(t.Size);
    e.Remainder = static_cast<uint64_t>(x) & Mask(t.Size);
  } else {
    e.Quotient = static_cast<uint64_t>(x / y) & Mask(t.Size);
    e.Remainder = static_cast<uint64_t>(x % y) & Mask(t.Size);
  }
  return e;
}

// The edge values of a type: 0, 1, 2, all ones, the smallest and largest
// values and their neighbours, every power of two and its negation.
std::vector<uint64_t> EdgeValues(const TIntType& t) {
  const int bits = 8 * t.Size;
  const uint64_t m = Mask(t.Size);
  const uint64_t top = 1ull << (bits - 1);
  std::vector<uint64_t> v = {0, 1, 2, 3, m, m - 1, top, top - 1, top + 1, m >> 1, 10, 100 & m};
  for (int k = 0; k < bits; ++k) {
    v.push_back(1ull << k);
    v.push_back((0 - (1ull << k)) & m);
    v.push_back(((1ull << k) - 1) & m);
  }
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// A random operand whose magnitude is random too, so that small divisors,
// small quotients and large ones all come up.
uint64_t RandomOperand(std::mt19937_64& rng, const TIntType& t) {
  const int bits = 8 * t.Size;
  uint64_t v = rng() & Mask(t.Size);
  v >>= rng() % bits;
  if (t.Signed && (rng() & 1)) v = (0 - v) & Mask(t.Size);
  return v;
}

// `count` operand pairs of a type: up to half of them pairs of edge values
// (all of them where they fit, else a random choice), then a quarter of edge
// values against random ones, the rest random pairs.
std::vector<std::pair<uint64_t, uint64_t>> OperandPairs(const TIntType& t, size_t count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  const std::vector<uint64_t> edges = EdgeValues(t);
  std::vector<std::pair<uint64_t, uint64_t>> pairs;
  for (uint64_t a : edges)
    for (uint64_t b : edges) pairs.emplace_back(a, b);
  std::shuffle(pairs.begin(), pairs.end(), rng);
  pairs.resize(std::min(pairs.size(), count / 2));
  const size_t mixed = pairs.size() + count / 4;
  while (pairs.size() < mixed) {
    const uint64_t e = edges[rng() % edges.size()], r = RandomOperand(rng, t);
    if (rng() & 1) pairs.emplace_back(e, r);
    else pairs.emplace_back(r, e);
  }
  while (pairs.size() < count) pairs.emplace_back(RandomOperand(rng, t), RandomOperand(rng, t));
  return pairs;
}

// ---------------------------------------------------------------------------
// The operand program.

std::string Hex(uint32_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << std::uppercase << v;
  return s.str();
}

// Per type an operand block at base + offset: a, b, then the product, the
// quotient and the remainder, each of the type's size; the byte block also
// holds the byte operands' product as a word. The program stops at a
// checkpoint before every round, where the test sets the operands.
std::string OperandProgram(uint32_t base) {
  std::ostringstream s;
  s << "program mathops\n";
  for (const TIntType& t : kTypes) {
    const char* parts[] = {"a", "b", "p", "q", "m"};
    for (int k = 0; k < 5; ++k)
      s << "dim " << t.Prefix << parts[k] << " as " << t.Name << " absolute " << Hex(base + t.Offset + k * t.Size)
        << "\n";
  }
  s << "dim ubw as word absolute " << Hex(base + kByteWideProduct) << "\n";
  s << "main:\n"
       "  while 1 = 1\n"
       "    asm\n"
       "      RJMP $\n"
       "    end asm\n";
  for (const TIntType& t : kTypes) {
    const std::string p = t.Prefix;
    s << "    " << p << "p = " << p << "a * " << p << "b\n";
    s << "    " << p << "q = " << p << "a div " << p << "b\n";
    s << "    " << p << "m = " << p << "a mod " << p << "b\n";
  }
  s << "    ubw = uba * ubb\n";
  s << "  wend\n"
       "end.\n";
  return s.str();
}

struct TDevice {
  const char* Name;
  uint32_t Base;    // operand blocks, in the device's RAM
  bool Multiplier;  // has MUL: the hardware-multiply library is listed too
};

// The math libraries named on the command line, so that the link takes them.
std::vector<std::string> MathLibraries(const TDevice& d) {
  if (d.Multiplier) return {"__Lib_Math.qcl", "__Lib_MathHW.qcl"};
  return {"__Lib_Math.qcl"};
}

using TPairs = std::vector<std::pair<uint64_t, uint64_t>>;

// Feeds operand pairs (one list per type, all of the same length) through a
// built operand program in one simulator and returns the mismatches (at most
// a few, described).
std::vector<std::string> RunPairs(const TBuiltProgram& b, const TDevice& d, bool simavr,
                                  const std::vector<TPairs>& pairs) {
  std::vector<std::string> failures;
  TProgramSession s(b.HexFile, d.Name, simavr);
  if (!s.Ok()) return {"session: " + s.Error()};
  const size_t count = pairs[0].size();
  if (s.RunToCheckpoint() < 0) return {"first checkpoint: " + s.Error()};
  size_t wrong = 0;
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < std::size(kTypes); ++k) {
      const TIntType& t = kTypes[k];
      s.SetValue(d.Base + t.Offset, pairs[k][i].first, t.Size);
      s.SetValue(d.Base + t.Offset + t.Size, pairs[k][i].second, t.Size);
    }
    s.Resume();
    if (s.RunToCheckpoint() < 0) return {"round " + std::to_string(i) + ": " + s.Error()};
    auto check = [&](const char* what, const TIntType& t, uint64_t a, uint64_t b, uint64_t got, uint64_t want) {
      if (got == want) return;
      if (++wrong > 12) return;
      std::ostringstream m;
      m << t.Name << " " << AsValue(a, t) << " " << what << " " << AsValue(b, t) << ": got " << AsValue(got, t)
        << ", want " << AsValue(want, t);
      failures.push_back(m.str());
    };
    for (size_t k = 0; k < std::size(kTypes); ++k) {
      const TIntType& t = kTypes[k];
      const auto [a, b] = pairs[k][i];
      const TExpected e = Expect(a, b, t);
      const uint32_t at = d.Base + t.Offset;
      check("*", t, a, b, s.Value(at + 2 * t.Size, t.Size), e.Product);
      check("div", t, a, b, s.Value(at + 3 * t.Size, t.Size), e.Quotient);
      check("mod", t, a, b, s.Value(at + 4 * t.Size, t.Size), e.Remainder);
      if (k == 0) {
        const uint64_t wide = s.Value(d.Base + kByteWideProduct, 2);
        if (wide != a * b && ++wrong <= 12)
          failures.push_back("byte " + std::to_string(a) + " * " + std::to_string(b) + " into a word: got " +
                             std::to_string(wide));
      }
    }
  }
  if (wrong > 12) failures.push_back(std::to_string(wrong) + " wrong results in all");
  return failures;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The host's side of the comparison, checked on a few cases where the answer
// is known without it.
TEST(MathLib, HostExpectationsFollowCArithmetic) {
  const TIntType& sb = kTypes[1];
  const TIntType& sl = kTypes[5];
  const TIntType& uw = kTypes[2];
  TExpected e = Expect(0x80, 0xFF, sb);  // -128 / -1 wraps to -128
  EXPECT_EQ(e.Quotient, 0x80u);
  EXPECT_EQ(e.Remainder, 0u);
  e = Expect(0xF9, 2, sb);  // -7 / 2 = -3 rest -1
  EXPECT_EQ(e.Quotient, 0xFDu);
  EXPECT_EQ(e.Remainder, 0xFFu);
  e = Expect(7, 0xFE, sb);  // 7 / -2 = -3 rest 1
  EXPECT_EQ(e.Quotient, 0xFDu);
  EXPECT_EQ(e.Remainder, 1u);
  e = Expect(0x80000000u, 0xFFFFFFFFu, sl);
  EXPECT_EQ(e.Quotient, 0x80000000u);
  e = Expect(0xFFFFFFF9u, 0, sl);  // -7 / 0: -1 rest -7
  EXPECT_EQ(e.Quotient, 0xFFFFFFFFu);
  EXPECT_EQ(e.Remainder, 0xFFFFFFF9u);
  e = Expect(300, 300, uw);  // 90000 mod 65536
  EXPECT_EQ(e.Product, 90000u - 65536u);
}

// Every operand pair through every routine on devices with and without the
// hardware multiplier, the smallest core (no MOVW, no CALL) included, in both
// simulators where simavr knows the device. The full count runs on the
// project's simulator for the software routines (ATtiny85) and for the
// hardware-multiply ones (ATmega328P); the other runs take a share.
TEST(MathLib, RandomOperandsMatchHostArithmetic) {
  struct TRun {
    TDevice Device;
    size_t Ours, Simavr;
  };
  const TRun runs[] = {
      {{"ATtiny85", 0x100, false}, 10000, 2000},
      {{"ATmega328P", 0x180, true}, 10000, 2000},
      {{"ATmega2560", 0x280, true}, 2000, 1000},
      {{"AT90S8515", 0x100, false}, 3000, 0},
      {{"ATxmega128A1", 0x2100, true}, 1000, 1000},
  };
  for (const TRun& r : runs) {
    SCOPED_TRACE(r.Device.Name);
    const TBuiltProgram b = BuildProgram(OperandProgram(r.Device.Base), r.Device.Name, MathLibraries(r.Device), "mathops");
    ASSERT_TRUE(b.Ok) << b.Output;
    auto pairs = [](size_t count) {
      std::vector<TPairs> p;
      for (const TIntType& t : kTypes) p.push_back(OperandPairs(t, count, 0x5EED0000u + t.Offset));
      return p;
    };
    EXPECT_EQ(Joined(RunPairs(b, r.Device, false, pairs(r.Ours))), "") << "our simulator";
    if (r.Simavr > 0 && SimavrKnows(r.Device.Name)) {
      EXPECT_EQ(Joined(RunPairs(b, r.Device, true, pairs(r.Simavr))), "") << "simavr";
    }
  }
}

// Division by zero returns (the run reaches the next checkpoint within its
// budget) with the quotient all ones and the dividend as remainder, for
// every type and every edge value as dividend.
TEST(MathLib, DivisionByZeroIsDefined) {
  for (const TDevice& d : {TDevice{"ATtiny85", 0x100, false}, TDevice{"ATmega328P", 0x180, true}}) {
    SCOPED_TRACE(d.Name);
    const TBuiltProgram b = BuildProgram(OperandProgram(d.Base), d.Name, MathLibraries(d), "divzero");
    ASSERT_TRUE(b.Ok) << b.Output;
    std::vector<TPairs> pairs(std::size(kTypes));
    for (size_t round = 0;; ++round) {
      bool more = false;
      for (size_t k = 0; k < std::size(kTypes); ++k) {
        const std::vector<uint64_t> edges = EdgeValues(kTypes[k]);
        pairs[k].emplace_back(edges[round % edges.size()], 0);
        more = more || round + 1 < edges.size();
      }
      if (!more) break;
    }
    // The expectations themselves, spelled out for a few cases.
    EXPECT_EQ(Expect(200, 0, kTypes[0]).Quotient, 0xFFu);
    EXPECT_EQ(Expect(200, 0, kTypes[0]).Remainder, 200u);
    EXPECT_EQ(Expect(0x8000, 0, kTypes[3]).Quotient, 0xFFFFu);  // integer -32768 div 0 = -1
    EXPECT_EQ(Expect(0x8000, 0, kTypes[3]).Remainder, 0x8000u);
    EXPECT_EQ(Expect(5, 0, kTypes[4]).Quotient, 0xFFFFFFFFu);
    for (bool simavr : {false, true}) {
      SCOPED_TRACE(simavr ? "simavr" : "our simulator");
      EXPECT_EQ(Joined(RunPairs(b, d, simavr, pairs)), "");
    }
  }
}


// ---------------------------------------------------------------------------
// Register contracts and register-use sets.

// A routine's contract: operand width and signedness, whether it multiplies,
// and the registers of its results (lowest byte first).
struct TRoutineContract {
  const char* Name;  // without the leading "_" of the assembler name
  const char* Library;
  int Size;
  bool Signed;
  bool Multiply;
  std::vector<int> Product;    // multiply: the product
  std::vector<int> Quotient;   // divide
  std::vector<int> Remainder;  // divide
};

const std::vector<TRoutineContract>& Contracts() {
  static const std::vector<TRoutineContract> contracts = {
      {"Mul_8x8_U", "__Lib_Math", 1, false, true, {16}, {}, {}},
      {"Mul_16x16", "__Lib_Math", 2, false, true, {16, 17}, {}, {}},
      {"Mul_32x32", "__Lib_Math", 4, false, true, {16, 17, 18, 19}, {}, {}},
      {"Div_8x8_U", "__Lib_Math", 1, false, false, {}, {16}, {25}},
      {"Div_16x16_U", "__Lib_Math", 2, false, false, {}, {24, 25}, {26, 27}},
      {"Div_16x16_S", "__Lib_Math", 2, true, false, {}, {22, 23}, {24, 25}},
      {"Div_32x32_U", "__Lib_Math", 4, false, false, {}, {22, 23, 24, 25}, {26, 27, 30, 31}},
      {"Div_32x32_S", "__Lib_Math", 4, true, false, {}, {18, 19, 20, 21}, {22, 23, 24, 25}},
      {"HWMul_16x16", "__Lib_MathHW", 2, false, true, {16, 17}, {}, {}},
      {"HWMul_32x32", "__Lib_MathHW", 4, false, true, {16, 17, 18, 19}, {}, {}},
  };
  return contracts;
}

const TIntType& TypeOf(const TRoutineContract& c) {
  for (const TIntType& t : kTypes)
    if (t.Size == c.Size && t.Signed == c.Signed) return t;
  return kTypes[0];
}

// The register-use set recorded for a routine in the compiled library of the
// device's library folder (in the cache folder the build compiled to): what
// the compiler tells every caller the routine destroys. 0 when the routine or
// the file cannot be read.
uint32_t RecordedRegisterUse(const std::string& unitFolder, const std::string& library, const std::string& folder,
                             const std::string& routine) {
  TSymbolPool owned;
  TQclReader reader(&owned);
  TSymbolContainer vars, types, routines;
  reader.SetSymbolLists(&vars, &types, &routines);
  const std::string path = unitFolder + "Uses/" + folder + "/" + library + ".qcl";
  if (reader.LoadSymbols(path, false) != 0) return 0;
  const TSymbol* s = routines.Find(routine);
  return s != nullptr && s->Routine ? s->Routine->UsedRegisters : 0;
}

std::string RegisterList(uint32_t mask) {
  std::string out;
  for (int r = 0; r < 32; ++r)
    if (mask >> r & 1) out += " R" + std::to_string(r);
  return out;
}

// Registers a probe loads and stores around a call: all but Y, which holds
// no value of the probe (a routine's frame would use it).
bool Probed(int r) { return r != 28 && r != 29; }

// Calls every routine from inline assembly with every register loaded from
// RAM (in block at base, out block at base + 32): operands where the
// contract wants them and random bytes elsewhere, then stores every
// register. A checkpoint stands before each call.
std::string ProbeProgram(uint32_t base, const std::vector<const TRoutineContract*>& routines) {
  std::ostringstream s;
  s << "program probe\nmain:\n  while 1 = 1\n    asm\n";
  for (const TRoutineContract* c : routines) {
    s << "      RJMP $\n";
    for (int r = 0; r < 32; ++r)
      if (Probed(r)) s << "      LDS R" << r << ", " << Hex(base + r) << "\n";
    s << "      RCALL _" << c->Name << "\n";
    for (int r = 0; r < 32; ++r)
      if (Probed(r)) s << "      STS " << Hex(base + 32 + r) << ", R" << r << "\n";
  }
  s << "    end asm\n  wend\nend.\n";
  return s.str();
}

uint64_t RegisterValue(const uint8_t* regs, const std::vector<int>& at) {
  uint64_t v = 0;
  for (size_t k = at.size(); k-- > 0;) v = v << 8 | regs[at[k]];
  return v;
}

// Each routine called directly with operands in its argument registers and
// random values in all others: its results stand where the code generator
// takes them from, it reads nothing but its operands, and every register
// it changes is in the register-use set its compiled library records.
TEST(MathLib, RoutinesKeepTheirRegisterContract) {
  struct TProbeRun {
    TDevice Device;
    const char* Folder;
    int Rounds;
  };
  const TProbeRun runs[] = {
      {{"ATtiny85", 0x100, false}, "LTE64KW", 300},
      {{"ATmega328P", 0x180, true}, "LTE64KW", 300},
      {{"AT90S8515", 0x100, false}, "LTE64KW", 200},
      {{"ATmega2560", 0x280, true}, "GT64KW", 200},
  };
  for (const TProbeRun& run : runs) {
    SCOPED_TRACE(run.Device.Name);
    std::vector<const TRoutineContract*> routines;
    for (const TRoutineContract& c : Contracts())
      if (run.Device.Multiplier || std::string(c.Library) == "__Lib_Math") routines.push_back(&c);
    const TBuiltProgram b = BuildProgram(ProbeProgram(run.Device.Base, routines), run.Device.Name,
                                         MathLibraries(run.Device), "probe");
    ASSERT_TRUE(b.Ok) << b.Output;
    for (bool simavr : {false, true}) {
      if (simavr && !SimavrKnows(run.Device.Name)) continue;
      SCOPED_TRACE(simavr ? "simavr" : "our simulator");
      TProgramSession s(b.HexFile, run.Device.Name, simavr);
      ASSERT_TRUE(s.Ok()) << s.Error();
      std::mt19937_64 rng(0xC0FFEE);
      std::vector<uint32_t> changed(routines.size(), 0);
      std::vector<std::string> failures;
      std::vector<std::vector<std::pair<uint64_t, uint64_t>>> pairs;
      for (const TRoutineContract* c : routines) pairs.push_back(OperandPairs(TypeOf(*c), run.Rounds, rng()));
      ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();
      for (int round = 0; round < run.Rounds; ++round) {
        for (size_t k = 0; k < routines.size(); ++k) {
          const TRoutineContract& c = *routines[k];
          const TIntType& t = TypeOf(c);
          uint8_t in[32];
          for (uint8_t& v : in) v = static_cast<uint8_t>(rng());
          const auto [a, bv] = pairs[k][static_cast<size_t>(round)];
          for (int i = 0; i < c.Size; ++i) {
            in[16 + i] = static_cast<uint8_t>(a >> (8 * i));
            in[20 + i] = static_cast<uint8_t>(bv >> (8 * i));
          }
          for (int r = 0; r < 32; ++r) s.Write(run.Device.Base + r, in[r]);
          s.Resume();
          ASSERT_GE(s.RunToCheckpoint(), 0) << c.Name << ": " << s.Error();
          uint8_t out[32];
          for (int r = 0; r < 32; ++r) out[r] = s.Read(run.Device.Base + 32 + r);
          for (int r = 0; r < 32; ++r)
            if (Probed(r) && out[r] != in[r]) changed[k] |= 1u << r;
          const TExpected e = Expect(a, bv, t);
          auto check = [&](const char* what, const std::vector<int>& at, uint64_t want) {
            if (at.empty() || failures.size() > 12) return;
            const uint64_t got = RegisterValue(out, at);
            if (got != (want & Mask(t.Size)))
              failures.push_back(std::string(c.Name) + " " + std::to_string(AsValue(a, t)) + ", " +
                                 std::to_string(AsValue(bv, t)) + ": " + what + " " + std::to_string(AsValue(got, t)) +
                                 ", want " + std::to_string(AsValue(want, t)));
          };
          check("product", c.Product, e.Product);
          check("quotient", c.Quotient, e.Quotient);
          check("remainder", c.Remainder, e.Remainder);
        }
      }
      EXPECT_EQ(Joined(failures), "");
      for (size_t k = 0; k < routines.size(); ++k) {
        const TRoutineContract& c = *routines[k];
        const uint32_t recorded = RecordedRegisterUse(b.UnitFolder, c.Library, run.Folder, c.Name);
        ASSERT_NE(recorded, 0u) << c.Name << ": no register-use set recorded";
        EXPECT_EQ(changed[k] & ~recorded, 0u)
            << c.Name << " changes" << RegisterList(changed[k] & ~recorded) << " outside its register-use set"
            << RegisterList(recorded);
        // The result registers are among those that change.
        for (const std::vector<int>* at : {&c.Product, &c.Quotient})
          for (int r : *at) EXPECT_TRUE(recorded >> r & 1) << c.Name << " R" << r;
      }
    }
  }
}

// An interrupt handler multiplies and divides while the interrupted code
// holds a value in every register: the handler's saving, built from the
// register-use sets of the routines it reaches, restores every one of them.
// The handler is entered as an interrupt enters it, through its vector,
// with the return address on the stack; its results are checked too.
TEST(MathLib, InterruptedCodeKeepsItsRegisters) {
  struct TIsrRun {
    TDevice Device;
    int Vector;  // word address of the first interrupt vector
    bool ThreeBytePc;
    int Rounds;
  };
  const TIsrRun runs[] = {
      {{"ATtiny85", 0x100, false}, 1, false, 200},
      {{"ATmega328P", 0x180, true}, 2, false, 200},
      {{"AT90S8515", 0x100, false}, 1, false, 100},
      {{"ATmega2560", 0x280, true}, 2, true, 100},
  };
  for (const TIsrRun& run : runs) {
    SCOPED_TRACE(run.Device.Name);
    const uint32_t base = run.Device.Base;
    const uint32_t regsIn = base + 0x80, regsOut = base + 0xA0;
    // The operand blocks of OperandProgram, computed in the handler.
    std::string program = OperandProgram(base);
    const size_t mainAt = program.find("main:");
    std::ostringstream handler;
    handler << "sub procedure Work() iv " << Hex(static_cast<uint32_t>(run.Vector)) << "\n";
    for (const TIntType& t : kTypes) {
      const std::string p = t.Prefix;
      handler << "  " << p << "p = " << p << "a * " << p << "b\n";
      handler << "  " << p << "q = " << p << "a div " << p << "b\n";
      handler << "  " << p << "m = " << p << "a mod " << p << "b\n";
    }
    handler << "end sub\n\n";
    std::ostringstream main;
    main << "main:\n  while 1 = 1\n    asm\n      RJMP $\n      RCALL isr_enter\n";
    for (int r = 0; r < 32; ++r) main << "      STS " << Hex(regsOut + r) << ", R" << r << "\n";
    // The vector's address goes onto the stack the way a call puts a return
    // address there (low byte first; three bytes on devices with a 3-byte
    // program counter); RET then jumps to the vector with every register
    // loaded.
    main << "      RJMP isr_done\nisr_enter:\n";
    main << "      LDI R16, " << run.Vector << "\n      PUSH R16\n      LDI R16, 0\n      PUSH R16\n";
    if (run.ThreeBytePc) main << "      PUSH R16\n";
    for (int r = 0; r < 32; ++r) main << "      LDS R" << r << ", " << Hex(regsIn + r) << "\n";
    main << "      RET\nisr_done:\n    end asm\n  wend\nend.\n";
    program = program.substr(0, mainAt) + handler.str() + main.str();

    const TBuiltProgram b = BuildProgram(program, run.Device.Name, MathLibraries(run.Device), "isr");
    ASSERT_TRUE(b.Ok) << b.Output;
    for (bool simavr : {false, true}) {
      if (simavr && !SimavrKnows(run.Device.Name)) continue;
      SCOPED_TRACE(simavr ? "simavr" : "our simulator");
      TProgramSession s(b.HexFile, run.Device.Name, simavr);
      ASSERT_TRUE(s.Ok()) << s.Error();
      std::mt19937_64 rng(0xBADC0DE);
      std::vector<std::vector<std::pair<uint64_t, uint64_t>>> pairs;
      for (const TIntType& t : kTypes) pairs.push_back(OperandPairs(t, run.Rounds, rng()));
      std::vector<std::string> failures;
      ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();
      for (int round = 0; round < run.Rounds && failures.size() < 12; ++round) {
        uint8_t in[32];
        for (uint8_t& v : in) v = static_cast<uint8_t>(rng());
        for (int r = 0; r < 32; ++r) s.Write(regsIn + r, in[r]);
        for (size_t k = 0; k < std::size(kTypes); ++k) {
          s.SetValue(base + kTypes[k].Offset, pairs[k][static_cast<size_t>(round)].first, kTypes[k].Size);
          s.SetValue(base + kTypes[k].Offset + kTypes[k].Size, pairs[k][static_cast<size_t>(round)].second,
                     kTypes[k].Size);
        }
        s.Resume();
        ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();
        for (int r = 0; r < 32; ++r)
          if (s.Read(regsOut + r) != in[r])
            failures.push_back("round " + std::to_string(round) + ": R" + std::to_string(r) + " " +
                               std::to_string(s.Read(regsOut + r)) + ", was " + std::to_string(in[r]));
        for (size_t k = 0; k < std::size(kTypes); ++k) {
          const TIntType& t = kTypes[k];
          const auto [a, bv] = pairs[k][static_cast<size_t>(round)];
          const TExpected e = Expect(a, bv, t);
          const uint32_t at = base + t.Offset;
          if (s.Value(at + 2 * t.Size, t.Size) != e.Product || s.Value(at + 3 * t.Size, t.Size) != e.Quotient ||
              s.Value(at + 4 * t.Size, t.Size) != e.Remainder)
            failures.push_back(std::string(t.Name) + " " + std::to_string(AsValue(a, t)) + ", " +
                               std::to_string(AsValue(bv, t)) + ": wrong result in the handler");
        }
      }
      EXPECT_EQ(Joined(failures), "");
    }
  }
}

}  // namespace
}  // namespace test_math_lib
}  // namespace qb::test
