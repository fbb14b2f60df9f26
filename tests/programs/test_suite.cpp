// The program suite: BASIC programs under tests/programs/suite/, one or more
// per language feature, each compiled by qbavr for every device and option
// set of the tables below, run from reset to its final loop in the project's
// simulator and (where simavr knows the device) in simavr, with the globals
// it leaves in RAM compared against a model of the same computation written
// here in C++. Every image also passes the image verifier, and on the core
// without MOVW, LPM Rd,Z, MUL and JMP/CALL, avr-objdump's reading of it.
//
// A new program is a file in suite/ plus a row of kPrograms with its model;
// a program that needs a run-time library names it and is skipped until the
// library's source is part of the compiler folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output_checks.h"
#include "suite_support.h"
#include "tests/support/program_run.h"
#include "devkit/suite_needs.h"

namespace qb::test {
namespace test_suite {
namespace {

// One global the program leaves behind: its BASIC name, its size in bytes
// and the value the model computed (compared in `Size` bytes).
struct TExpect {
  std::string Var;
  int Size;
  int64_t Value;
};
using TExpectations = std::vector<TExpect>;

template <typename T>
TExpect Is(const std::string& var, T value) {
  return {var, static_cast<int>(sizeof(T)), static_cast<int64_t>(value)};
}

// ---------------------------------------------------------------------------
// Models: each re-computes what its program does, in the program's types.

TExpectations ArithModel() {
  const uint8_t b1 = 200;
  const uint8_t b2 = static_cast<uint8_t>(b1 + 100);
  const uint8_t b3 = static_cast<uint8_t>(b1 - 201);
  const uint8_t b4 = static_cast<uint8_t>(((b1 ^ 0x5A) & 0xF0) | 3);
  const uint8_t b5 = static_cast<uint8_t>(~b1);
  const int8_t s1 = -100;
  const int8_t s2 = static_cast<int8_t>(s1 - 50);
  const int8_t s3 = static_cast<int8_t>(-s1 + 27);
  const uint16_t w1 = 65000;
  const uint16_t w2 = static_cast<uint16_t>(w1 + 1000);
  const uint16_t w3 = static_cast<uint16_t>(w1 >> 3);
  const uint16_t w4 = static_cast<uint16_t>((w1 << 2) | 1);
  const uint16_t w5 = static_cast<uint16_t>(w1 - 0x1234 - b1);
  const int16_t i1 = -30000;
  const int16_t i2 = static_cast<int16_t>(i1 - 5000);
  const int16_t i3 = static_cast<int16_t>(-i1);
  const int16_t i4 = static_cast<int16_t>(i1 + s1 + b1);
  const int32_t l1 = 2147483000;
  const int32_t l2 = static_cast<int32_t>(static_cast<uint32_t>(l1) + 1000u);
  const int32_t l3 = static_cast<int32_t>(static_cast<uint32_t>(-l1) - 0x10000u);
  const int32_t l4 = l1 & 0x00FF00FF;
  const uint32_t lw1 = 0xFFFFFFFFu;
  const uint32_t lw2 = lw1 + 2;
  uint32_t lw3 = (lw1 >> 12) ^ 0x12345;
  for (int k = 1; k <= 5; ++k) lw3 = lw3 + lw3;
  return {Is("b1", b1),   Is("b2", b2),   Is("b3", b3),   Is("b4", b4),   Is("b5", b5),   Is("s1", s1),
          Is("s2", s2),   Is("s3", s3),   Is("w1", w1),   Is("w2", w2),   Is("w3", w3),   Is("w4", w4),
          Is("w5", w5),   Is("i1", i1),   Is("i2", i2),   Is("i3", i3),   Is("i4", i4),   Is("l1", l1),
          Is("l2", l2),   Is("l3", l3),   Is("l4", l4),   Is("lw1", lw1), Is("lw2", lw2), Is("lw3", lw3)};
}

TExpectations RelationsModel() {
  const int8_t sb = -5;
  const uint8_t ub = 250;
  const int16_t si = -1000;
  const uint16_t uw = 40000;
  const int32_t sl = -70000;
  const uint32_t ul = 3000000000u;
  uint16_t flags = 0;
  const bool tests[] = {sb < 3,   ub > 3,        si < 1000,  uw > 1000,     sl < 70000,  ul > 70000,
                        sb >= -5, ub <= 249,     si != -1000, uw == 40000, sl > -69999, ul >= 3000000000u};
  for (int k = 0; k < 12; ++k)
    if (tests[k]) flags = static_cast<uint16_t>(flags | 1 << k);
  auto classify = [](int16_t v) -> uint8_t { return v < -100 ? 1 : v < 0 ? 2 : v == 0 ? 3 : v <= 100 ? 4 : 5; };
  const uint8_t chain = static_cast<uint8_t>(classify(-300) + classify(-1) + classify(0) + classify(100) +
                                             classify(101) + classify(32767) + classify(-32768));
  auto pick = [](uint8_t v) -> uint8_t {
    switch (v) {
      case 0: return 10;
      case 1: case 2: case 3: return 20;
      case 7: return 30;
      case 200: return 40;
      default: return 50;
    }
  };
  TExpectations e{Is("flags", flags), Is("chain", chain)};
  const uint8_t operands[] = {0, 2, 7, 8, 200, 255};
  // picks is a byte array: its elements follow one another from its address.
  for (int k = 0; k < 6; ++k) e.push_back({"picks+" + std::to_string(k), 1, pick(operands[k])});
  return e;
}

TExpectations LoopsModel() {
  uint16_t up = 0;
  for (int k = 1; k <= 100; ++k) up = static_cast<uint16_t>(up + k);
  uint16_t down = 0;
  for (int n = 10; n >= -10; n -= 3) down = static_cast<uint16_t>(down + n + 100);
  uint16_t stepped = 0;
  for (int k = 0; k <= 250; k += 25) stepped = static_cast<uint16_t>(stepped + k);
  uint16_t odd = 0;
  for (int k = 0; k <= 255; ++k)
    if ((k & 1) == 1) ++odd;
  uint16_t nested = 0;
  for (int k = 0; k <= 9; ++k)
    for (int m = k; m <= 9; ++m) nested = static_cast<uint16_t>(nested + m);
  uint16_t whiled = 1;
  while (whiled < 1000) whiled = static_cast<uint16_t>(whiled + whiled + 1);
  uint16_t doed = 0;
  uint8_t k = 0;
  do {
    doed = static_cast<uint16_t>(doed + 3);
    ++k;
  } while (k != 17);
  uint16_t early = 0;
  for (int j = 1; j <= 200; ++j) {
    if (j == 37) break;
    if ((j & 3) == 0) continue;
    early = static_cast<uint16_t>(early + j);
  }
  return {Is("up", up),         Is("down", down),     Is("stepped", stepped), Is("odd", odd),
          Is("nested", nested), Is("whiled", whiled), Is("doed", doed),       Is("early", early)};
}

// Element `k` of an array global, `size` bytes each.
TExpect Element(const std::string& var, int k, int size, int64_t value) {
  return {var + "+" + std::to_string(k * size), size, value};
}

TExpectations ArraysModel() {
  uint8_t data8[10], sorted[10];
  for (int k = 0; k < 10; ++k) data8[k] = static_cast<uint8_t>((k ^ 5) + (k << 4));
  for (int k = 0; k < 10; ++k) sorted[k] = data8[9 - k];
  uint8_t swaps = 0;
  for (int k = 0; k <= 8; ++k)
    for (int m = 0; m <= 8 - k; ++m)
      if (sorted[m] > sorted[m + 1]) {
        std::swap(sorted[m], sorted[m + 1]);
        ++swaps;
      }
  uint16_t words[6] = {1};
  for (int k = 1; k < 6; ++k) words[k] = static_cast<uint16_t>(words[k - 1] * 3 + 1000);
  int32_t longs[4] = {-1, 100000};
  longs[2] = longs[0] + longs[1];
  longs[3] = longs[2] - 0x12345678;
  uint8_t grid[12] = {};
  for (int k = 0; k <= 2; ++k)
    for (int m = 0; m <= 3; ++m) grid[(k << 2) + m] = static_cast<uint8_t>(k + m + m);
  uint16_t diag = 0;
  for (int k = 0; k <= 2; ++k) diag = static_cast<uint16_t>(diag + grid[(k << 2) + k]);
  uint16_t total = 0;
  for (uint8_t v : sorted) total = static_cast<uint16_t>(total + v);
  TExpectations e{Is("swaps", swaps), Is("diag", diag), Is("total", total)};
  for (int k = 0; k < 10; ++k) e.push_back(Element("data8", k, 1, data8[k]));
  for (int k = 0; k < 10; ++k) e.push_back(Element("sorted", k, 1, sorted[k]));
  for (int k = 0; k < 6; ++k) e.push_back(Element("words", k, 2, words[k]));
  for (int k = 0; k < 4; ++k) e.push_back(Element("longs", k, 4, longs[k]));
  // byte[3..7]: element 3 first.
  for (int k = 3; k <= 7; ++k) e.push_back(Element("shifted", k - 3, 1, k + 100));
  for (int k = 0; k < 12; ++k) e.push_back(Element("grid", k, 1, grid[k]));
  return e;
}

// TBox: tag (byte), corner and extent (two integers each), area (word),
// laid out in that order without gaps: 11 bytes.
TExpectations RecordsModel() {
  struct TPoint {
    int16_t px, py;
  };
  struct TBox {
    uint8_t tag;
    TPoint corner, extent;
    uint16_t area;
  };
  auto setup = [](TBox& b, int k) {
    b.tag = static_cast<uint8_t>(k + 10);
    b.corner = {static_cast<int16_t>(-5 - k), static_cast<int16_t>(k + k)};
    b.extent = {static_cast<int16_t>(10 + k), static_cast<int16_t>(20 - k)};
    b.area = 0;
  };
  auto grow = [](TBox& b, int16_t d) {
    b.extent.px = static_cast<int16_t>(b.extent.px + d);
    b.extent.py = static_cast<int16_t>(b.extent.py + d);
    b.tag = static_cast<uint8_t>(b.tag + 1);
  };
  auto perim = [](const TBox& b) { return static_cast<int16_t>(2 * b.extent.px + 2 * b.extent.py); };
  TBox boxes[3], lone;
  for (int k = 0; k < 3; ++k) setup(boxes[k], k);
  grow(boxes[1], 7);
  grow(boxes[2], -3);
  lone = {99, {1000, -1000}, {3, 4}, 0};
  grow(lone, 1);
  const int16_t perimeter =
      static_cast<int16_t>(perim(boxes[0]) + perim(boxes[1]) + perim(boxes[2]) + perim(lone));
  const uint16_t tags = static_cast<uint16_t>(boxes[0].tag + boxes[1].tag + boxes[2].tag + lone.tag);
  boxes[2].area = static_cast<uint16_t>(boxes[1].corner.py + boxes[0].extent.px);
  TExpectations e{Is("perimeter", perimeter), Is("tags", tags)};
  auto fields = [&e](const std::string& var, int base, const TBox& b) {
    e.push_back({var + "+" + std::to_string(base), 1, b.tag});
    e.push_back({var + "+" + std::to_string(base + 1), 2, b.corner.px});
    e.push_back({var + "+" + std::to_string(base + 3), 2, b.corner.py});
    e.push_back({var + "+" + std::to_string(base + 5), 2, b.extent.px});
    e.push_back({var + "+" + std::to_string(base + 7), 2, b.extent.py});
    e.push_back({var + "+" + std::to_string(base + 9), 2, b.area});
  };
  for (int k = 0; k < 3; ++k) fields("boxes", 11 * k, boxes[k]);
  fields("lone", 0, lone);
  return e;
}

TExpectations RoutinesModel() {
  uint16_t g1 = 111, g2 = 222, swapped1 = 5, swapped2 = 7;
  std::swap(swapped1, swapped2);
  std::swap(g1, g2);
  uint8_t depth = 0, maxDepth = 0;
  std::function<uint16_t(uint8_t)> fib = [&](uint8_t n) -> uint16_t {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    const uint16_t r = n < 2 ? n : static_cast<uint16_t>(fib(static_cast<uint8_t>(n - 1)) + fib(static_cast<uint8_t>(n - 2)));
    --depth;
    return r;
  };
  const uint16_t fibResult = fib(15);
  g2 = static_cast<uint16_t>(g1 + 1000);  // ByValue(g1): g1 itself stays
  auto sign = [](int16_t v) -> int16_t { return v < 0 ? -1 : v == 0 ? 0 : 1; };
  const int16_t signs = static_cast<int16_t>(sign(-32768) + sign(5) + sign(5) + sign(300) + sign(0));
  return {Is("g1", g1),     Is("g2", g2),         Is("swapped1", swapped1), Is("swapped2", swapped2),
          Is("fibResult", fibResult), Is("depth", depth), Is("maxDepth", maxDepth),
          Is("signs", signs)};
}

TExpectations BitsModel() {
  uint8_t portb = 0;
  const uint8_t ddrb = 0x0F;
  portb |= 1 << 3;  // led = 1
  portb |= 1 << 1;
  const uint8_t copyPort = portb;
  portb &= static_cast<uint8_t>(~(1 << 3));
  const uint8_t afterClear = portb;
  const uint8_t copyDdr = ddrb ^ 0xFF;
  uint8_t flagsA = 0x80 | 0x01;
  if (flagsA & 0x80) flagsA |= 0x10;
  const bool f1 = (flagsA >> 7) & 1, f2 = (flagsA >> 6) & 1, f3 = f1 && !f2;
  const uint8_t bitsOut = static_cast<uint8_t>(f1 | f2 << 1 | f3 << 2);
  uint8_t v = 0xB6, popCount = 0, reversed = 0;
  for (int k = 0; k < 8; ++k) {
    reversed = static_cast<uint8_t>(reversed << 1);
    if (v & 1) {
      ++popCount;
      reversed |= 1;
    }
    v >>= 1;
  }
  const uint16_t wbits = 0x8000 | 0x0200 | 0x0008;
  return {Is("copyPort", copyPort), Is("afterClear", afterClear), Is("copyDdr", copyDdr),
          Is("flagsA", flagsA),     Is("bitsOut", bitsOut),       Is("popCount", popCount),
          Is("reversed", reversed), Is("wbits", wbits)};
}

TExpectations PointersModel() {
  uint8_t buf[8];
  for (int k = 0; k < 8; ++k) buf[k] = static_cast<uint8_t>(2 * k + 1);
  buf[7] = 200;
  const uint16_t wbuf[4] = {0x1234, 0, 0xBEEF, 0xBEF0};
  uint16_t sumBytes = 0;
  for (uint8_t b : buf) sumBytes = static_cast<uint16_t>(sumBytes + b);
  TExpectations e{Is("target", uint16_t{577}), Is("sumBytes", sumBytes)};
  for (int k = 0; k < 8; ++k) e.push_back(Element("buf", k, 1, buf[k]));
  for (int k = 0; k < 4; ++k) e.push_back(Element("wbuf", k, 2, wbuf[k]));
  return e;
}

TExpectations FlashConstModel() {
  const uint8_t squares[8] = {0, 1, 4, 9, 16, 25, 36, 49};
  const uint16_t primes[5] = {2, 3, 5, 7, 1009};
  uint16_t sumSq = 0;
  for (uint8_t v : squares) sumSq = static_cast<uint16_t>(sumSq + v);
  TExpectations e{Is("sumSq", sumSq), Is("sumPrimes", static_cast<uint16_t>(primes[0] + primes[3] + primes[4] + 1000)),
                  Is("picked", static_cast<uint8_t>(squares[6] + squares[1]))};
  for (int k = 0; k < 5; ++k) e.push_back(Element("chars", k, 1, "hello"[k]));
  return e;
}

TExpectations StringsModel() {
  char s[12] = {};
  for (int k = 0; k < 10; ++k) s[k] = static_cast<char>(97 + 2 * k);
  const uint8_t n = static_cast<uint8_t>(std::strlen(s));
  TExpectations e{Is("n", n)};
  for (int k = 0; k <= 10; ++k) {
    e.push_back(Element("s", k, 1, s[k]));
    e.push_back(Element("upper", k, 1, std::toupper(static_cast<unsigned char>(s[k]))));
  }
  return e;
}

// Interrupts A, B, A, B taken at the four checkpoints of the loop.
TExpectations InterruptsModel() {
  uint8_t ticksA = 0, ticksB = 0;
  uint16_t sumA = 0, keep = 1000;
  for (int k = 1; k <= 4; ++k) {
    if (k % 2 == 1) {
      ++ticksA;
      sumA = static_cast<uint16_t>(sumA + ticksA + 100);
    } else {
      ++ticksB;
    }
    keep = static_cast<uint16_t>(keep + k + ticksA);
  }
  return {Is("ticksA", ticksA), Is("ticksB", ticksB), Is("sumA", sumA), Is("keep", keep)};
}

TExpectations RecursiveProcModel() {
  uint8_t counted = 0;
  for (int n = 12; n > 0; --n) ++counted;
  return {Is("counted", counted), Is("after", static_cast<uint8_t>(counted + 1))};
}

// The stack pointer read before and after the loops: no drift.
TExpectations CallArgsModel() {
  uint16_t total = 0, nested = 0, calls = 0;
  for (int i = 1; i <= 250; ++i) total = static_cast<uint16_t>(total + i);
  auto twice = [&calls](uint16_t v) {
    ++calls;
    return static_cast<uint16_t>(v + v);
  };
  for (int i = 1; i <= 100; ++i) nested = static_cast<uint16_t>(nested + twice(twice(static_cast<uint16_t>(i))));
  std::function<uint16_t(uint8_t)> depth = [&](uint8_t n) -> uint16_t {
    return n == 0 ? 0 : static_cast<uint16_t>(depth(static_cast<uint8_t>(n - 1)) + n);
  };
  return {Is("total", total),   Is("nested", nested), Is("calls", calls),
          Is("depthSum", static_cast<uint16_t>(depth(20) + depth(3))), Is("drift", int16_t{0})};
}

// A relation's value is 255 when it holds, else 0.
TExpectations CmpStoreModel() {
  auto value = [](bool holds) { return static_cast<uint8_t>(holds ? 255 : 0); };
  const float fa = 2.5f;
  float fb = 2.5f;
  const uint8_t ceq = value(fa == fb), ieq = fa == fb ? 1 : 2;
  const int16_t ia = -3, ib = 4;
  const uint8_t wceq = value(ia == ib), wieq = ia == ib ? 1 : 2;
  uint8_t rceq = 0, rieq = 0;
  auto relate = [&](int16_t x, int16_t y) {
    rceq = value(x < y);
    rieq = static_cast<uint8_t>(rieq + (x < y ? 1 : 10));
  };
  relate(ia, ib);
  relate(ib, ia);
  fb = fb + 1.0f;
  uint8_t tally = 0;
  if (fa == fb) ++tally;
  tally = static_cast<uint8_t>(tally + value(fa == fb));
  return {Is("ceq", ceq),   Is("ieq", ieq),   Is("wceq", wceq), Is("wieq", wieq),
          Is("rceq", rceq), Is("rieq", rieq), Is("tally", tally)};
}

TExpectations MulDivModel() {
  const uint8_t bm = static_cast<uint8_t>(13 * 21);
  const uint8_t bq = 250 / 7, bd = 250 % 7;
  const int8_t smu = static_cast<int8_t>(-7 * 9);
  const int8_t sr = -100 % 7, sd = -100 / 7;
  const uint16_t wa = 1234;
  const uint16_t wm = static_cast<uint16_t>(wa * 57);
  const uint16_t wr = 60000 % wa, wd = 60000 / wa;
  const int16_t ia = -1234;
  const int16_t im = static_cast<int16_t>(ia * 25), id = static_cast<int16_t>(ia / 10),
                ir = static_cast<int16_t>(ia % 10);
  const int32_t la = -123456;
  const int32_t lm = la * 1000, ld = la / 789, lr = la % 789;
  const uint32_t ua = 4000000000u;
  const uint32_t um = ua * 3u, ud = ua / 12345u, ur = ua % 12345u;
  uint32_t fact = 1;
  for (uint32_t k = 2; k <= 12; ++k) fact *= k;
  return {Is("bm", bm), Is("bq", bq), Is("bd", bd), Is("smu", smu), Is("sr", sr), Is("sd", sd),
          Is("wm", wm), Is("wr", wr), Is("wd", wd), Is("im", im), Is("id", id), Is("ir", ir),
          Is("lm", lm), Is("ld", ld), Is("lr", lr), Is("um", um), Is("ud", ud), Is("ur", ur),
          Is("fact", fact)};
}

// TPair: first (integer) then second (byte), 3 bytes.
TExpectations WideArraysModel() {
  uint16_t words[6] = {1};
  for (int k = 1; k < 6; ++k) words[k] = static_cast<uint16_t>(words[k - 1] * 3 + 1000);
  int32_t longs[5];
  for (int k = 0; k < 5; ++k) longs[k] = -100000 + words[k] + words[k + 1];
  int32_t total = 0;
  uint16_t seconds = 0;
  for (int32_t v : longs) total += v;
  TExpectations e;
  for (int k = 0; k < 4; ++k) {
    const int16_t first = static_cast<int16_t>(-1000 + 2 * k);
    const uint8_t second = static_cast<uint8_t>(7 + k);
    total += first;
    seconds = static_cast<uint16_t>(seconds + second);
    e.push_back({"pairs+" + std::to_string(3 * k), 2, first});
    e.push_back({"pairs+" + std::to_string(3 * k + 2), 1, second});
  }
  e.push_back(Is("total", total));
  e.push_back(Is("seconds", seconds));
  for (int k = 0; k < 6; ++k) e.push_back(Element("words", k, 2, words[k]));
  for (int k = 0; k < 5; ++k) e.push_back(Element("longs", k, 4, longs[k]));
  return e;
}

// IEEE-754 single precision, each operation rounded to nearest.
TExpectations FloatsModel() {
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  volatile float one = 1.0f, three = 3.0f;  // computed at run time, as the program does
  const float fa = 2.5f;
  const float fb = fa * 4.0f + 1.25f;
  const float fc = fb - 100.0f;
  const float fd = one / three;
  const float fq = fd * 3.0f;
  const int16_t n = -17;
  const float fromInt = static_cast<float>(n);
  const float ff = fromInt / 4.0f;
  return {Is("fa", bits(fa)),   Is("fb", bits(fb)),
          Is("fc", bits(fc)),   Is("fd", bits(fd)),
          Is("fq", bits(fq)),   Is("fromInt", bits(fromInt)),
          Is("ff", bits(ff)),   Is("toInt", static_cast<int16_t>(fb)),
          Is("toLong", static_cast<int32_t>(fc * 1000.0f)),
          Is("less", static_cast<uint8_t>(fd < 0.34f)), Is("greater", static_cast<uint8_t>(fc > -90.0f))};
}

TExpectations WideningModel() {
  auto sum4 = [](int32_t a, int16_t b, uint8_t c, uint16_t d) {
    const int32_t local1 = a + d;
    const int16_t local2 = static_cast<int16_t>(b - c);
    return local1 + local2;
  };
  return {Is("summed", sum4(-100000, -300, 200, 65535)), Is("plain", int32_t{-100000 + -500})};
}

// The random-program tester's reduced failures (suite/smithfaults.qbas).
TExpectations SmithFaultsModel() {
  const uint8_t subByte = 3;
  const int8_t subShort = -5;
  const int16_t subInts3 = 1000, subInts5 = -7;
  const int16_t subInt = -1;
  const uint8_t subAfter3 = 0;
  return {Is("subDiff1", int32_t{subByte - subInts3}), Is("subDiff2", int32_t{subShort - subInts5}),
          Is("subDiff3", int32_t{subInt - subAfter3}), Is("cpyShort", int8_t{0x34}),
          // -10 div -2147483648, and -2147483648 div -10 kept as an integer.
          Is("shlQuot1", int16_t{0}), Is("shlQuot2", static_cast<int16_t>(214748364 & 0xFFFF)),
          Is("spillResult", uint8_t{127 + 5}),
          // 0 - 21986 as a longword, returned as an integer.
          Is("argResult", static_cast<int16_t>(static_cast<uint32_t>(0u - 21986u))),
          // ((1000 or -10) >> 3) as a word, plus 5, plus 0x12345 and 1000.
          Is("recSeen", static_cast<uint16_t>(static_cast<uint16_t>((int32_t{1000} | -10) >> 3) + 5 +
                                              (0x12345 & 1000))),
          // 1 * 8 * 3 > 2147483647 - 2147483630.
          Is("libHit", uint8_t{24 > 17 ? 1 : 0}),
          Is("foldQuot", static_cast<int32_t>(static_cast<int32_t>(static_cast<uint32_t>(
                                                  static_cast<uint64_t>(int64_t{100000} * 100000) * 100000u)) /
                                              7)),
          Is("foldProd", static_cast<uint32_t>(uint64_t{70000} * 70000)), Is("selfShort", int8_t{-80}),
          Is("selfLaps", uint8_t{3}),
          // moveLongs[moveLongs[(-16 - 1) and 7] mod 5]: moveLongs[3 mod 5], as a short.
          Is("moveShort", static_cast<int8_t>(0x12345678 & 0xFF)),
          // -0xFFFFFF10 as a byte; (3 or 1) xor ((240 and 0x7F) or 240) as a short.
          Is("fsByte", static_cast<uint8_t>(0u - 0xFFFFFF10u)),
          Is("fsOut", static_cast<int8_t>((3 | 1) ^ ((240 & 0x7F) | static_cast<int>(0u - 0xFFFFFF10u)))),
          // ovlShorts[0] and 0 is 0; each divisor is 0 op 39.
          Is("ovlXorQuot", int8_t{1 / (0 ^ 39)}), Is("ovlSumQuot", int8_t{100 / (0 + 39)}),
          Is("ovlOrQuot", int8_t{100 / (0 | 39)}),
          // -2486 and 7 is 2: the element farInts[2] takes the parameter.
          Is("farOut", int16_t{0x1234})};
}

// The random-program tester's reduced failures with floats
// (suite/smithfaults2.qbas).
TExpectations SmithFaults2Model() {
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  // A longword or a short plus a longword for a float target: both
  // operands become floats first; -x is 0 - x, also in floats.
  const uint32_t slotLong = 100000;
  const int8_t part = -3;
  const float slotSum = (static_cast<float>(slotLong) + static_cast<float>(part)) * (0.0f - static_cast<float>(slotLong));
  // A relation's value is 255 for true; the shift takes the longword
  // target's width.
  const uint32_t shifted = uint32_t{64} << 3;
  const uint32_t cmpRest = shifted % (0.0f < 1.0f ? 255u : 0u);
  const uint32_t cmpRestInt = shifted % (64 > 1 ? 255u : 0u);
  // The sum in longint (a longint operand; 255 + 200 widened to the
  // longword target first): (255 >> 0 or 1874 div 7 div 3) - (-2 and
  // (not 1000) mod (455 or 1)); the relation 1.0 <> 3 holds: 255.
  const int32_t wideSum = ((1.0f != 3.0f ? 255 : 0) | ((1874 / 7) / 3)) - (-2 & ((~1000) % (455 | 1)));
  return {Is("wideOut", uint16_t{200}), Is("wideSum", static_cast<uint32_t>(wideSum)),
          Is("halfed", bits(1073741824.0f / 2147483648.0f)),
          Is("slotSum", bits(slotSum)), Is("cmpRest", cmpRest), Is("cmpRestInt", cmpRestInt)};
}

// Disagreements between the optimisation levels that the random-program
// tester found (suite/smithfaults3.qbas). Floats are IEEE singles, to
// nearest; a NaN from the run-time library is always 0x7FC00000 (the host's
// NaN may carry the sign bit). Integer division by zero: the quotient has
// all bits set, the remainder is the dividend.
TExpectations SmithFaults3Model() {
  auto bits = [](float f) {
    if (std::isnan(f)) return uint32_t{0x7FC00000};
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  const float zero = 0.0f;
  const float inf = 3.0e38f * 10.0f;
  const float nan = inf - inf;
  const float negZero = -1.0e-30f * 1.0e-30f;
  const uint32_t kNan = 0x7FC00000;
  // SsaInner: (28 + 243040993 + 0) or (0 - 34) in longint is -1; SsaOuter:
  // 0 - 3 as a word (65533), minus -1 in longint, negated, as a word.
  const int32_t inner = static_cast<int32_t>((28u + 243040993u) | (0u - 34u));
  const uint16_t ssaOut = static_cast<uint16_t>(-(int32_t{static_cast<uint16_t>(0 - 3)} - inner));
  // selSum: 1 * 3 and 27 + 10 are promoted to 4 bytes for the float target,
  // so their difference is a float one; selWords[(500 << 5) and 7] is
  // selWords[0] = 0, 0 <= 22 is 255, 127 - 255 as a word (promoted).
  const float selSum = (3.0f - 37.0f) + static_cast<float>(static_cast<uint16_t>(127 - 255));
  // 65535 mod 8 in the signed integer operation (word mod integer): -1.
  const int8_t modRest = static_cast<int8_t>(static_cast<int16_t>(65535) % 8);
  // SumSpill: 1.5 > 0 is the byte 255; 4294967295 + 26382 wraps to 26381 in
  // 32 bits, or the integer -128 (extended by its sign) gives -115; 255 times
  // that, divided by 1: -29325.
  const uint32_t sum = 4294967295u + static_cast<uint32_t>(int32_t{26382});
  const int32_t sumOut = 255 * static_cast<int32_t>(sum | static_cast<uint32_t>(int32_t{-128})) / 1;
  return {Is("ssaOut", ssaOut), Is("selSum", bits(selSum)), Is("modRest", modRest), Is("sumOut", sumOut),
          Is("divZeroQuot", uint16_t{65535}),  // signed 16-bit quotient -1
          Is("divSelfQuot", uint8_t{255}), Is("divSelfRest", uint8_t{0}), Is("divZeroRest", uint8_t{0}),
          Is("divLongQuot", int32_t{-1}), Is("divTimesZero", int16_t{0}), Is("divLess", int16_t{0}),
          Is("knownZeroQuot", uint8_t{255}), Is("knownSelfQuot", uint8_t{255}),
          // byte operands promoted to word for the word target
          Is("knownWordQuot", uint16_t{65535}),
          Is("fZeroQuot", bits(0.0f / zero)), Is("fSelfQuot", bits(zero / zero)),
          Is("fInfLess", bits(inf - inf)), Is("fInfTimesZero", bits(inf * 0.0f)),
          Is("fNegTimesZero", bits(-2.0f * 0.0f)), Is("fNanTimesZero", bits(nan * 0.0f)),
          Is("fNegPlusZero", bits(negZero + 0.0f)),
          Is("fNanEqual", static_cast<uint8_t>(nan == nan ? 255 : 0)), Is("fNanUnequal", static_cast<uint8_t>(nan != nan ? 255 : 0)),
          Is("kZeroQuot", kNan), Is("kSelfQuot", kNan), Is("kInfLess", kNan), Is("kInfTimesZero", kNan),
          Is("kNanEqual", uint8_t{0}), Is("kOverflow", bits(3.0e38f + 3.0e38f)),
          Is("kSubnormal", bits(1.0e-30f * 1.0e-9f)),
          Is("rdQuot", bits(7.0f / 2.0f)), Is("rdSigned", bits(-7.0f / 2.0f)),
          Is("rdSum", bits(7.0f / 2.0f + 1.0f)), Is("rdConst", bits(3.5f)),
          Is("rdLong", bits(-100001.0f / 2.0f)), Is("rdByteQuot", uint8_t{7 / 2}),
          // 252 = -5 * -45 + 27
          Is("shortRest", int8_t{252 % -45}), Is("shortQuot", int8_t{252 / -45}),
          Is("shortIdx", uint8_t{(252 % -45) & 7}),
          // 0 <= 255 as shorts is 0 <= -1: false, relWord keeps its value.
          Is("relWord", uint16_t{0 <= static_cast<int8_t>(255) ? 0 : 17156}),
          // 30.0 / 0 (the integer -5 - -5 as a float): +infinity.
          Is("negQuot", bits(30.0f / zero))};
}

TExpectations RoutinePtrModel() {
  auto addTen = [](uint16_t v) { return static_cast<uint16_t>(v + 10); };
  auto twice = [](uint16_t v) { return static_cast<uint16_t>(v + v); };
  const uint16_t first = addTen(5);
  return {Is("first", first), Is("second", twice(first)), Is("chosen", uint8_t{2})};
}

// Every object the loop makes is filled and read back; the sum of what is
// read back is the sum of the fill patterns. Nothing spoilt, nothing outside
// the heap, and after everything is given back the whole heap is one object.
TExpectations HeapModel() {
  uint16_t total = 0;
  for (int round = 1; round <= 9; ++round)
    total = static_cast<uint16_t>(total + 3 * round + 3 * (round + 64) + 10 * (round + 96) + 33 * (round + 32));
  return {Is("total", total),           Is("spoilt", uint8_t{0}),       Is("outside", uint8_t{0}),
          Is("wholeAtStart", uint8_t{1}), Is("fullGivesNil", uint8_t{1}), Is("roomAgain", uint8_t{1})};
}

// Bytes of a text with its terminating zero, from a global's start.
void TextAt(TExpectations& e, const std::string& var, int offset, const std::string& text) {
  for (size_t k = 0; k <= text.size(); ++k)
    e.push_back({var + "+" + std::to_string(offset + static_cast<int>(k)), 1,
                 k < text.size() ? static_cast<unsigned char>(text[k]) : 0});
}

// TRec: tag (byte), count (integer), name (string[8]: 8 characters and the
// terminating zero), 12 bytes.
TExpectations CopiesModel() {
  struct TRec {
    uint8_t tag;
    int16_t count;
    std::string name;
  };
  const uint16_t table[4] = {1, 2, 300, 40000};
  uint16_t a2[4];
  std::copy(table, table + 4, a2);
  a2[1] = static_cast<uint16_t>(a2[1] + table[3]);
  const TRec r1{3, -20, "abc"};
  TRec r2 = r1;
  --r2.count;
  TRec rs[3];
  uint16_t tags = 0;
  for (int k = 0; k < 3; ++k) {
    rs[k] = r2;
    rs[k].tag = static_cast<uint8_t>(rs[k].tag + k);
    tags = static_cast<uint16_t>(tags + rs[k].tag);
  }
  rs[1].name = "Hello";
  TExpectations e{Is("tags", tags)};
  TextAt(e, "s1", 0, "Hello");
  TextAt(e, "s2", 0, "Jello");
  TextAt(e, "joined", 0, "HelloJelloxy");
  TextAt(e, "guard", 0, "abc");
  e.push_back({"guard+4", 1, 90});
  for (int k = 0; k < 4; ++k) {
    e.push_back(Element("a1", k, 2, table[k]));
    e.push_back(Element("a2", k, 2, a2[k]));
  }
  auto record = [&e](const std::string& var, int base, const TRec& r) {
    e.push_back({var + "+" + std::to_string(base), 1, r.tag});
    e.push_back({var + "+" + std::to_string(base + 1), 2, r.count});
    TextAt(e, var, base + 3, r.name);
  };
  record("recA", 0, r1);
  record("recB", 0, r2);
  for (int k = 0; k < 3; ++k) record("rs", 12 * k, rs[k]);
  return e;
}

TExpectations FarCopiesModel() {
  TExpectations e{Element("words", 0, 2, 0x1234), Element("words", 1, 2, 0xABCD), Element("words", 2, 2, 9),
                  Element("nearCopy", 0, 2, 0x0102), Element("nearCopy", 1, 2, 0x0304)};
  TextAt(e, "s1", 0, "far away");
  TextAt(e, "tail", 0, "far awayfar away");
  return e;
}

// 9600 Bd from 8 MHz at normal speed: UBRR = 8000000 / (16 x 9600) - 1,
// rounded; 8 data bits, no parity, one stop bit (UCSZ01:UCSZ00 = 11) and the
// receiver (bit 4) and transmitter (bit 3) on. 100 kHz from 8 MHz with
// prescaler 1: TWBR = (8000000 / 100000 - 16) / 2; TWEN is bit 2.
TExpectations StartupModel() {
  const long ubrr = std::lround(8000000.0 / (16.0 * 9600)) - 1;
  return {Is("ubrrLow", static_cast<uint8_t>(ubrr & 0xFF)),
          Is("ubrrHigh", static_cast<uint8_t>(ubrr >> 8)),
          Is("doubled", uint8_t{0}),
          Is("controlB", uint8_t{1 << 4 | 1 << 3}),
          Is("controlC", uint8_t{3 << 1}),
          Is("twiRate", static_cast<uint8_t>((8000000 / 100000 - 16) / 2)),
          Is("twiPrescale", uint8_t{0}),
          Is("twiEnabled", uint8_t{1 << 2})};
}

// Conversions rounded to nearest (ties to even), float to integer truncated
// toward zero; comparisons with IEEE semantics (+0 equals -0).
TExpectations FloatConvModel() {
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  const uint8_t ub[2] = {251, 3};
  const int8_t sb[2] = {-77, 127};
  const uint16_t uw[2] = {65533, 1000};
  const int16_t si[2] = {-31111, 32767};
  const uint32_t ul[2] = {4000000077u, 16777217u};
  const int32_t sl[2] = {-123456789, 2147483647};
  TExpectations e;
  for (int k = 0; k < 2; ++k) {
    const float fromByte = ub[k], fromShort = sb[k], fromWord = uw[k], fromInt = si[k];
    const float fromLongword = static_cast<float>(ul[k]), fromLong = static_cast<float>(sl[k]);
    e.push_back(Element("fromByte", k, 4, bits(fromByte)));
    e.push_back(Element("fromShort", k, 4, bits(fromShort)));
    e.push_back(Element("fromWord", k, 4, bits(fromWord)));
    e.push_back(Element("fromInt", k, 4, bits(fromInt)));
    e.push_back(Element("fromLongword", k, 4, bits(fromLongword)));
    e.push_back(Element("fromLong", k, 4, bits(fromLong)));
    e.push_back(Element("toByte", k, 1, static_cast<uint8_t>(fromByte - 0.75f)));
    e.push_back(Element("toShort", k, 1, static_cast<int8_t>(fromShort - 0.75f)));
    e.push_back(Element("toWord", k, 2, static_cast<uint16_t>(fromWord - 0.5f)));
    e.push_back(Element("toInt", k, 2, static_cast<int16_t>(fromInt + 0.999f)));
    e.push_back(Element("toLong", k, 4, static_cast<int32_t>(fromLong / 1000.0f)));
    e.push_back(Element("toLongword", k, 4, static_cast<uint32_t>(fromLongword)));
  }
  const float lefts[7] = {1.5f, 0.0f, -2.0f, 3.0f, 1.0f, 1.0e30f, -1.0e-30f};
  const float rights[7] = {1.5f, -0.0f, 3.0f, -2.0f, 1.0000001f, 1.0e-30f, -1.0e30f};
  for (int k = 0; k < 7; ++k) {
    const float a = lefts[k], b = rights[k];
    const int relation = (a == b) | (a != b) << 1 | (a > b) << 2 | (a < b) << 3 | (a >= b) << 4 | (a <= b) << 5;
    e.push_back(Element("relations", k, 1, relation));
  }
  return e;
}

// Parameters by reference: every routine works on the variables the caller
// passed, in the variables' own types.
TExpectations ByRefLongModel() {
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  int32_t g = 70000;
  g = g + int16_t{-5};  // AddSmall
  uint32_t lw = 100000;
  lw = lw * 3;  // Triple
  const int32_t h = 70000;
  const int32_t o = h - 8;  // Less8
  const int16_t k = -300;
  const int32_t mixed = static_cast<int32_t>(lw) + k;  // MixSigns: longword + integer is signed
  const uint32_t shifted = (lw << 4) + (lw >> 3);
  const int32_t nested = (g + h) * 2 - g - 3;
  const uint8_t nb = 100;
  const uint16_t nw = 65000;
  const int8_t ns = -100;
  const int16_t ni = -2000;
  const uint16_t bw = static_cast<uint16_t>(nb + 200);
  const uint8_t bb = static_cast<uint8_t>(nb + 1);
  const int16_t sw = static_cast<int16_t>(ns * 300);
  const int8_t ss = static_cast<int8_t>(ns - 1);
  const int32_t iw = int32_t{ni} * 1000;
  const uint32_t lwSum = uint32_t{nw} + 70000;
  uint8_t cmpFlags = 0;
  if (g > 69000) cmpFlags |= 1;
  if (g < 70001) cmpFlags |= 2;
  if (lw >= 300000) cmpFlags |= 4;
  if (g == 69995) cmpFlags |= 8;
  if (g + 5 == 70000) cmpFlags |= 16;
  if (static_cast<int64_t>(lw) != g) cmpFlags |= 32;
  const int32_t neg = -5;
  const uint8_t cmpSigned = static_cast<uint8_t>((neg < -1 ? 1 : 0) + (neg < 0 ? 2 : 0));
  const float fl = static_cast<float>(g) + 0.5f;
  const uint8_t fcmp = static_cast<uint8_t>((static_cast<float>(g) > 1.5f ? 1 : 0) +
                                            (static_cast<float>(g) < 69995.5f ? 2 : 0));
  return {Is("g", g),           Is("h", h),         Is("lw", lw),           Is("o", o),
          Is("mixed", mixed),   Is("shifted", shifted), Is("nested", nested), Is("bw", bw),
          Is("bb", bb),         Is("sw", sw),       Is("ss", ss),           Is("iw", iw),
          Is("cmpFlags", cmpFlags), Is("cmpSigned", cmpSigned), Is("lwSum", lwSum),
          Is("fl", bits(fl)),   Is("fcmp", fcmp),
          Is("quot", g / 7),    Is("rest", g % 1000), Is("masked", lw & 0xFFFF0000u),
          Is("merged", lw | 0x10000u), Is("flipped", lw ^ 0xFFFFFFFFu), Is("negated", -g)};
}

// Calls through routine pointers: each value has the full width and the
// signedness of the designated routine's result.
TExpectations RoutinePtrCallsModel() {
  auto opAdd = [](int16_t a, int16_t b) { return static_cast<int16_t>(a + b); };
  auto opSub = [](int16_t a, int16_t b) { return static_cast<int16_t>(a - b); };
  auto byteTwice = [](uint8_t v) { return static_cast<uint8_t>(v + v); };
  auto shortNeg = [](int8_t v) { return static_cast<int8_t>(0 - v); };
  auto wordBig = [](uint16_t v) { return static_cast<uint16_t>(v + 60000); };
  auto longBig = [](uint32_t v) { return v + 3000000000u; };
  auto longMix = [](int32_t a, int16_t b) { return a - b; };
  auto apply = [](int16_t (*f)(int16_t, int16_t), int16_t a, int16_t b) {
    return static_cast<int16_t>(f(a, b) * 2);
  };
  int16_t (*const add)(int16_t, int16_t) = opAdd;
  int16_t (*const sub)(int16_t, int16_t) = opSub;
  uint8_t relations = 0;
  if (wordBig(5000) == 65000) relations |= 1;
  if (longMix(-100000, 0) < -99999) relations |= 2;
  if (longBig(0) > 2999999999u) relations |= 4;
  if (shortNeg(5) < 0) relations |= 8;
  return {Is("q1", opAdd(1000, 234)),
          Is("q2", opAdd(-3, 1)),
          Is("q3", static_cast<int16_t>(opAdd(1000, 234) + 1)),
          Is("qWide", int32_t{opAdd(-3, 1)}),
          Is("q4", static_cast<int16_t>(5 - opSub(300, 1000) * 3)),
          Is("applied", static_cast<int16_t>(apply(add, 20000, -19000) + apply(sub, 7, 9))),
          Is("b1", byteTwice(100)),
          Is("b2", static_cast<uint16_t>(byteTwice(100) + 100)),
          Is("s1", shortNeg(100)),
          Is("s2", static_cast<int16_t>(shortNeg(-100) * 10)),
          Is("w1", wordBig(5000)),
          Is("w2", static_cast<uint16_t>(wordBig(1000) - wordBig(200))),
          Is("l1", longBig(123456789)),
          Is("l2", longBig(1) >> 4),
          Is("n1", longMix(-100000, 30000)),
          Is("n2", longMix(70000, -1) + longMix(0, 1)),
          Is("relations", relations)};
}

// TPair: a, b (words), 4 bytes; TMixed: tag (byte), delta (integer), total
// (longint), 7 bytes. The structure results are written where the caller
// asked; the pointer results designate a routine, a byte and a structure.
TExpectations StructResultsModel() {
  struct TPair {
    uint16_t a, b;
  };
  struct TMixed {
    uint8_t tag;
    int16_t delta;
    int32_t total;
  };
  auto buildPair = [](uint16_t u, uint16_t v) { return TPair{u, v}; };
  auto swap = [](const TPair& p) { return TPair{p.b, static_cast<uint16_t>(p.a + 1)}; };
  auto mix = [](uint8_t t, int16_t d) { return TMixed{t, d, 100000 + d + t}; };
  using TUnary = uint8_t (*)(uint8_t);
  const TUnary inc4 = [](uint8_t v) { return static_cast<uint8_t>(v + 4); };
  const TUnary twice = [](uint8_t v) { return static_cast<uint8_t>(v + v); };
  auto chooser = [&](uint8_t which) { return which == 0 ? inc4 : twice; };

  const TPair made = buildPair(0x1234, 0x5678);
  const TPair swapped = swap(made);
  const TMixed mixed = mix(7, -300);
  TPair pairs[3];
  for (int k = 0; k < 3; ++k) pairs[k] = buildPair(static_cast<uint16_t>(k + 10), static_cast<uint16_t>(1000 - k));
  uint8_t cells[4];
  for (int k = 0; k < 4; ++k) cells[k] = static_cast<uint8_t>(k + 200);
  TPair* pp = &pairs[1];
  pp->b = 4242;
  uint16_t sumA = 0;
  for (const TPair& p : pairs) sumA = static_cast<uint16_t>(sumA + p.a);

  TExpectations e{Element("made", 0, 2, made.a),       Element("made", 1, 2, made.b),
                  Element("swapped", 0, 2, swapped.a), Element("swapped", 1, 2, swapped.b),
                  {"mixed+0", 1, mixed.tag},           {"mixed+1", 2, mixed.delta},
                  {"mixed+3", 4, mixed.total},         Is("out1", chooser(0)(30)),
                  Is("out2", chooser(1)(30)),          Is("sumA", sumA)};
  for (int k = 0; k < 3; ++k) {
    e.push_back(Element("pairs", 2 * k, 2, pairs[k].a));
    e.push_back(Element("pairs", 2 * k + 1, 2, pairs[k].b));
  }
  for (int k = 0; k < 4; ++k) e.push_back(Element("cells", k, 1, cells[k]));
  return e;
}

// Each handler is called through the pointer that holds its address: in a
// record field, an array element, an argument and a constant record in code
// memory.
TExpectations HandlerFieldsModel() {
  uint8_t clicks = 0, order = 0;
  uint16_t seen = 0, values = 0;
  std::function<void()> onClick = [&] { ++clicks; };
  std::function<void(uint8_t)> onValue = [&](uint8_t n) { values = static_cast<uint16_t>(values + n); };
  std::function<void()> handlers[3] = {[&] { seen = static_cast<uint16_t>(seen + 10); },
                                       [&] { seen = static_cast<uint16_t>(seen + 200); },
                                       [&] { seen = static_cast<uint16_t>(seen + 3000); }};
  std::function<void()> passed = [&] { seen = static_cast<uint16_t>(seen + 40000); };
  struct TCallback {
    uint8_t tag;
    std::function<void()> handler;
  };
  const TCallback stored{7, [&] { order = static_cast<uint8_t>(order + 5); }};
  auto invoke = [](const std::function<void()>& handler, uint8_t times) {
    handler();
    if (times > 1) handler();
  };
  const uint8_t buttonOrder = 1;
  onClick();
  onClick();
  onValue(17);
  onValue(static_cast<uint8_t>(buttonOrder + 100));
  for (const auto& h : handlers) h();
  handlers[2]();
  invoke(passed, 1);
  invoke(handlers[0], 2);
  const TCallback* callback = &stored;
  const uint8_t tag = callback->tag;
  callback->handler();
  callback->handler();
  return {Is("Clicks", clicks), Is("Seen", seen),       Is("Values", values),
          Is("Order", order),   Is("Tag", tag),         {"Button+0", 1, buttonOrder}};
}

// Routines that start with a loop over their parameters, each a loop the
// model runs the same way in the program's types.
TExpectations SsaLoopsModel() {
  uint16_t total = 0;
  for (uint8_t count = 3, shade = 80; count > 0; --count, shade = static_cast<uint8_t>(shade + 2))
    total = static_cast<uint16_t>(total + shade);
  uint16_t flatTotal = 0;
  for (uint8_t count = 3; count > 0; --count) flatTotal = static_cast<uint16_t>(flatTotal + 80);
  uint16_t oneSum = 0;
  for (uint8_t n = 5; n > 0; --n) oneSum = static_cast<uint16_t>(oneSum + n);
  uint16_t triple = 0;
  for (uint8_t a = 4, b = 10, c = 20; a > 0; --a, ++b, c = static_cast<uint8_t>(c + 3))
    triple = static_cast<uint16_t>(triple + b + c);
  int32_t wide = 0;
  int32_t stepValue = 100000;
  for (uint16_t count = 3; count > 0; --count, stepValue += 1000) wide += stepValue;
  uint16_t grid = 0;
  for (uint8_t rows = 3, cols = 6; rows > 0; --rows) {
    for (; cols > rows; --cols) grid = static_cast<uint16_t>(grid + cols);
    grid = static_cast<uint16_t>(grid + 100);
  }
  uint16_t branchy = 0;
  for (uint8_t n = 5, v = 40; n > 0; --n) {
    v = static_cast<uint8_t>((n & 1) == 1 ? v + 3 : v - 1);
    branchy = static_cast<uint16_t>(branchy + v);
  }
  uint16_t eitherSum = 0;
  for (uint8_t n : {5, 1}) {
    uint16_t v = 20;
    uint8_t m = n;
    if (n > 2) {
      v = static_cast<uint16_t>(v + 1000);
      m = static_cast<uint8_t>(m + 1);
    } else {
      v = static_cast<uint16_t>(v - 7);
      m = static_cast<uint8_t>(m + 2);
    }
    eitherSum = static_cast<uint16_t>(eitherSum + v + m);
  }
  uint16_t doSum = 0;
  uint8_t k = 4;
  uint16_t w = 1000;
  do {
    doSum = static_cast<uint16_t>(doSum + w);
    w = static_cast<uint16_t>(w + k);
    --k;
  } while (k != 0);
  uint16_t gotoSum = 0;
  for (uint8_t left = 3, v = 9; left > 0; --left, v = static_cast<uint8_t>(v + 5))
    gotoSum = static_cast<uint16_t>(gotoSum + v);
  int32_t pushedSum = 0;
  int32_t pa = 70000, pc = 100000;
  for (uint8_t d = 3; d > 0; --d, pa += 5, --pc) pushedSum += pa + pc;
  auto funcRun = [](uint8_t n, uint16_t v) {
    for (; n > 0; --n) v = static_cast<uint16_t>(v + n);
    return v;
  };
  const uint16_t funcSum = static_cast<uint16_t>(funcRun(5, 1000) + funcRun(0, 7));
  uint16_t localSum = 0;
  for (uint8_t x = 4, y = 7; x > 0; --x, y = static_cast<uint8_t>(y + 2)) localSum = static_cast<uint16_t>(localSum + y);
  return {Is("total", total),     Is("flatTotal", flatTotal), Is("oneSum", oneSum),   Is("triple", triple),
          Is("wide", wide),       Is("grid", grid),           Is("branchy", branchy), Is("eitherSum", eitherSum),
          Is("doSum", doSum),     Is("gotoSum", gotoSum),     Is("pushedSum", pushedSum), Is("funcSum", funcSum),
          Is("localSum", localSum)};
}

// TRUE is the byte 255 (what a relation that holds yields, and not FALSE),
// FALSE is 0; stored into a short, TRUE reads -1.
TExpectations TrueFalseModel() {
  const uint8_t kTrue = 255, kFalse = 0;
  const uint8_t tb = kTrue, fb = kFalse;
  const uint16_t tw = kTrue, fw = kFalse;
  const int8_t ts = static_cast<int8_t>(kTrue);
  const int16_t ti = kTrue;
  uint8_t laps = 0;
  for (;;) {
    ++laps;
    if (laps == 9) break;
  }
  uint8_t spins = 0;
  for (;;) {
    ++spins;
    if (spins >= 5) break;  // the routine's exit: the line after the loop is not reached
  }
  const uint8_t holds = laps > 3 ? kTrue : kFalse, fails = laps < 3 ? kTrue : kFalse;
  uint8_t hits = 0, misses = 0;
  if (holds == kTrue) hits += 1; else ++misses;
  if (fails == kTrue) ++misses; else hits += 2;
  if (fails == kFalse) hits += 4;
  if (tb == kTrue) hits += 8;
  if (tw == kTrue) hits += 16;
  if (fw == kFalse) hits += 32;
  const uint8_t inverse = static_cast<uint8_t>(~kFalse);
  if (inverse == kTrue) hits += 64;
  const uint8_t untrue = static_cast<uint8_t>(~kTrue);
  if (untrue == kFalse) hits += 128;
  const uint16_t wide = static_cast<uint16_t>(1000 + kTrue);
  return {Is("tb", tb),       Is("fb", fb),       Is("tw", tw),           Is("fw", fw),
          Is("ts", ts),       Is("ti", ti),       Is("laps", laps),       Is("spins", spins),
          Is("hits", hits),   Is("misses", misses), Is("holds", holds),   Is("fails", fails),
          Is("inverse", inverse), Is("untrue", untrue), Is("wide", wide)};
}

// Each index is computed in the index type of its array (byte for up to 256
// elements, word above) and wraps there; the element it selects is what the
// program reads or writes.
TExpectations NarrowIndexModel() {
  int16_t ai[8] = {};
  uint8_t ab[8] = {};
  int32_t al[8] = {};
  uint8_t aw[260] = {};
  ai[1] = 77;
  ai[5] = 1234;
  ab[1] = 9;
  ab[6] = 66;
  al[1] = 123456;
  al[7] = -99;
  aw[1] = 43;
  aw[257] = 55;
  const int16_t g = -8583;
  const uint16_t h = 0xFF01;
  const int8_t sb = -7;
  auto byteIndex = [](int64_t v) { return static_cast<uint8_t>(v); };
  const int16_t r = ai[byteIndex(g & 1)];
  const uint8_t o2 = ab[byteIndex((g ^ 7) & 7)];
  const int32_t o3 = al[byteIndex((g | 0xFFF8) + 8)];
  const int32_t o4 = al[byteIndex(g & 0x101)];
  const uint8_t o5 = aw[static_cast<uint16_t>(h & 0x101)];
  const int16_t o6 = ai[byteIndex(((g << 2) & 7) + 1)];
  ab[byteIndex(g & 3)] = 17;
  al[byteIndex((h ^ 6) & 7)] = 4242;
  const int16_t o7 = ai[byteIndex(sb + 12)];
  const int32_t o8 = al[byteIndex(static_cast<uint16_t>(~h) - 247)];
  const uint8_t o9 = ab[byteIndex(~g & 7)];
  const int32_t fromSub = al[byteIndex((g ^ 6) & 7)] + ai[byteIndex(g & 1)];
  TExpectations e{Is("r", r),   Is("o2", o2), Is("o3", o3), Is("o4", o4), Is("o5", o5),
                  Is("o6", o6), Is("o7", o7), Is("o8", o8), Is("o9", o9), Is("fromSub", fromSub)};
  for (int k = 0; k < 8; ++k) {
    e.push_back(Element("ai", k, 2, ai[k]));
    e.push_back(Element("ab", k, 1, ab[k]));
    e.push_back(Element("al", k, 4, al[k]));
  }
  e.push_back(Element("aw", 1, 1, aw[1]));
  e.push_back(Element("aw", 257, 1, aw[257]));
  return e;
}

// Every operation works on its operands' values and wraps to its result
// type: the wider operand's type, made signed when either operand is signed,
// one step wider when the target is wider (32-bit types stay 32-bit); "<<"
// takes the wider of the target and its left operand, ">>" its left
// operand. Division truncates toward zero, the remainder takes the
// dividend's sign. Arguments wrap to their parameters' types.
TExpectations MixedExprsModel() {
  uint8_t a0[8] = {247, 20};
  const uint8_t g2 = 106, g6 = 5;
  const int8_t g1 = 121, g3 = 4;
  const uint16_t g5 = 1000;
  const int16_t g7 = -300;
  auto notByte = [](uint8_t v) { return static_cast<uint8_t>(~v); };
  // The comparisons: a short product (g2 * g1 wraps to 26), a word product,
  // an integer quotient and remainder, a byte product.
  const int8_t shortProduct = static_cast<int8_t>(g2 * g1);
  const uint8_t r = notByte(a0[g2 & 1]) < shortProduct ? 1 : 0;
  uint16_t flags = 0;
  if (notByte(a0[g2 & 1]) < static_cast<int8_t>(g1 * g2)) flags |= 1;
  if (notByte(a0[0]) > shortProduct) flags |= 2;
  if (static_cast<uint8_t>(a0[1] + 6) == static_cast<int8_t>(static_cast<int8_t>(g3 * g6) + 6)) flags |= 4;
  if (notByte(a0[0]) <= static_cast<uint16_t>(g5 * g2)) flags |= 8;
  if (notByte(a0[0]) != static_cast<int16_t>(g7 / g1)) flags |= 16;
  if ((a0[1] ^ 3) >= static_cast<int16_t>(g7 % g1)) flags |= 32;
  if (notByte(a0[0]) < static_cast<uint8_t>(g2 * 3)) flags |= 64;
  auto relate = [&](uint8_t x, int8_t y) {
    uint16_t v = 0;
    const int8_t product = static_cast<int8_t>(x * y);
    if (notByte(a0[x & 1]) < product) v |= 1;
    if (notByte(a0[x & 1]) >= product) v |= 2;
    if (static_cast<uint8_t>(a0[1] + 3) != product) v |= 4;
    if (notByte(a0[0]) > static_cast<uint16_t>(g5 * x)) v |= 8;
    return v;
  };
  const uint8_t inSub = static_cast<uint8_t>(relate(g2, g1));

  // Mix(3, -77, ref1, ref2, ref3): the byte function adds its byte, integer
  // and word parameters.
  auto f0 = [](int64_t a, int64_t b, int64_t c) {
    return static_cast<uint8_t>(static_cast<uint8_t>(a) + static_cast<int16_t>(b) + static_cast<uint16_t>(c));
  };
  const int8_t t1 = 3;
  const int16_t q0 = -77;
  int32_t q1 = 70000;
  uint32_t u1 = 3000000000u;
  uint16_t w1 = 4660;
  // 129 div t1 divides the byte 129 by the short 3: 43.
  auto issueRow = [&]() {
    const int32_t difference = f0(static_cast<int8_t>(129 / t1), q0, g5) - q1;
    return static_cast<int32_t>(19 & (difference ^ static_cast<int16_t>(g7 >> 4)));
  };
  const int32_t m1 = issueRow();
  const int32_t m2 = f0(t1, 19, q0) + q1 * g5 - 7;
  const int16_t m3 = static_cast<int16_t>(static_cast<int16_t>(t1 - f0(q0, g7, 1)) | (q1 & 300));
  const uint16_t m4 = static_cast<uint16_t>(static_cast<int16_t>(q0 % f0(1, t1, g5)) + static_cast<uint16_t>(w1 << 2));
  const uint8_t m5 = static_cast<uint8_t>(f0(q0 ^ 5, t1 / 3, 70) - f0(g5, g7, q0));
  const uint32_t m6 = u1 - static_cast<uint32_t>(f0(2, t1, w1) * 3) + static_cast<uint32_t>(q1 & 0xFF);
  const int16_t inner = static_cast<int16_t>(static_cast<int16_t>(q0 * t1 - f0(w1, 4, t1)) ^ 1000);
  const int8_t m7 = static_cast<int8_t>(static_cast<int32_t>(inner + static_cast<int64_t>(u1 >> 3)));
  const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(q1) + u1);
  const int32_t m8 = sum / (t1 + 10) - f0(1, 2, 3) % 7;
  const int16_t m9 = static_cast<int16_t>((w1 | 19) - static_cast<int64_t>(q1 - 5) * f0(t1, q0, 0));
  q1 = issueRow();
  u1 = u1 + static_cast<uint32_t>(q1 * t1) - f0(q0, 0, 0);
  w1 = static_cast<uint16_t>(w1 ^ static_cast<uint16_t>(f0(t1, q0, w1) << 3));
  return {Is("r", r),   Is("flags", flags), Is("inSub", inSub), Is("m1", m1),    Is("m2", m2),
          Is("m3", m3), Is("m4", m4),       Is("m5", m5),       Is("m6", m6),    Is("m7", m7),
          Is("m8", m8), Is("m9", m9),       Is("ref1", q1),     Is("ref2", u1),  Is("ref3", w1)};
}

// a_k = k^3 * 2654435761 + 12345 * k (mod 2^32); the eight pairwise sums
// combined by an xor chain and a subtraction chain nested to the right.
TExpectations SpillSecondModel() {
  uint32_t a[17];
  for (uint32_t k = 1; k <= 16; ++k) a[k] = k * k * k * 2654435761u + 12345u * k;
  auto sum = [&a](int i) { return static_cast<uint32_t>(a[i] + a[i + 1]); };
  uint32_t mixed = sum(15), diff = sum(1);
  for (int i = 13; i >= 1; i -= 2) mixed = sum(i) ^ mixed;
  for (int i = 3; i <= 15; i += 2) diff = static_cast<uint32_t>(sum(i) - diff);
  return {Is("mixed", mixed), Is("diff", diff)};
}

// Six relations, each once true and once false, on a pair of constants of
// each width; bit k of an accumulator is set when case k held. Each width
// runs twice (after a zero result, then after a borrow) into its "a" and "c"
// accumulator. A stored relation is 255 when it holds, else 0.
TExpectations ConstRelationsModel() {
  struct TPair {
    const char* Name;
    int64_t Lo, Hi;
  };
  const TPair pairs[] = {{"b", 3, 200},           {"w", 300, 60000},   {"s", -5, 3},
                         {"i", -1000, 1000},      {"l", -100000, 70000}, {"lw", 70000, 4000000000LL}};
  // Relation, then the operands of its true and its false case (0 Lo, 1 Hi).
  struct TCase {
    int Rel;  // 0 =, 1 <>, 2 <, 3 >, 4 <=, 5 >=
    int TrueX, TrueY, FalseX, FalseY;
  };
  const TCase cases[] = {{0, 0, 0, 0, 1}, {1, 0, 1, 0, 0}, {2, 0, 1, 1, 0},
                         {3, 1, 0, 0, 1}, {4, 0, 0, 1, 0}, {5, 1, 1, 0, 1}};
  auto holds = [](int rel, int64_t x, int64_t y) {
    switch (rel) {
      case 0: return x == y;
      case 1: return x != y;
      case 2: return x < y;
      case 3: return x > y;
      case 4: return x <= y;
      default: return x >= y;
    }
  };
  TExpectations out;
  for (const TPair& p : pairs) {
    uint16_t mask = 0;
    int bit = 0;
    for (const TCase& c : cases) {
      const int64_t v[2] = {p.Lo, p.Hi};
      if (holds(c.Rel, v[c.TrueX], v[c.TrueY])) mask = static_cast<uint16_t>(mask | (1u << bit));
      ++bit;
      if (holds(c.Rel, v[c.FalseX], v[c.FalseY])) mask = static_cast<uint16_t>(mask | (1u << bit));
      ++bit;
    }
    out.push_back(Is(std::string(p.Name) + "a", mask));
    out.push_back(Is(std::string(p.Name) + "c", mask));
  }
  auto value = [](bool h) { return static_cast<uint8_t>(h ? 255 : 0); };
  for (const TExpect& e : {Is("v1", value(3 == 3)), Is("v2", value(3 != 3)), Is("v3", value(-5 < 3)),
                           Is("v4", value(1000 >= 2000)), Is("v5", value(-1000 > 1000)), Is("v6", value(3 <= 200))})
    out.push_back(e);
  out.push_back(Is("fz", uint8_t{0xFF}));
  return out;
}

// A copy through a narrower variable after a call is no identity: the copy
// back takes the narrow variable's bytes, zero- or sign-extended by its type.
TExpectations NarrowCopyModel() {
  const int32_t g0 = static_cast<uint16_t>(static_cast<uint32_t>(-537481058));  // 0xDFF6B09E -> 0xB09E
  const int32_t l1 = static_cast<int16_t>(static_cast<uint32_t>(-537481058));   // 0xB09E -> -20322
  const uint16_t w1 = static_cast<uint8_t>(0x1234);                             // 0x34
  const int16_t i1 = static_cast<int8_t>(0x01F0);                               // 0xF0 -> -16
  const uint32_t lw = static_cast<uint32_t>(static_cast<int16_t>(0xFFFF));      // -1 -> 0xFFFFFFFF
  const int32_t inSub = l1;
  const uint16_t inSubW = static_cast<uint16_t>(static_cast<int16_t>(0x5678));  // 22136
  return {Is("g0", g0), Is("l1", l1), Is("w1", w1), Is("i1", i1), Is("lw", lw), Is("inSub", inSub),
          Is("inSubW", inSubW)};
}

// Timer0 overflows during a loop that calls a function with register
// parameters, the handler calling a function itself: every check in the loop
// holds, the handler ran many times and its function's count agrees with a
// plain count.
TExpectations IsrParamsModel() {
  return {Is("bad", uint16_t{0}), Is("fired", uint8_t{255}), Is("agree", uint8_t{255}),
          Is("v", uint16_t{4000}), Is("k", uint16_t{3000})};
}

// The bytes of a string global: its text and the terminating zero.
void AddText(TExpectations& e, const std::string& var, const std::string& text) {
  for (size_t k = 0; k <= text.size(); ++k)
    e.push_back({var + "+" + std::to_string(k), 1, k < text.size() ? static_cast<uint8_t>(text[k]) : 0});
}

// Every copy into a string is cut to its declared size (string[5]: five
// characters and the zero); the guard word after each string keeps its value.
TExpectations StrCutModel() {
  const std::string src = "1234567";
  auto cut = [](const std::string& text, size_t characters) { return text.substr(0, characters); };
  TExpectations e;
  AddText(e, "c1", cut(src, 5));
  AddText(e, "c2", cut("ABCDEFGHIJK", 5));
  AddText(e, "c3", cut("abcdefgh", 5));
  AddText(e, "c4", cut(src + "xyz", 5));
  AddText(e, "c5", cut("ab" + src, 5));
  AddText(e, "c6", cut("abc" "defg", 5));
  AddText(e, "c7", cut("a" + src + "z", 5));
  AddText(e, "c8", cut(cut("abcQ", 5) + "QQ", 5));
  AddText(e, "c9", cut(src + src, 5));
  AddText(e, "fit", "vwxyz");
  AddText(e, "viaRef", cut(src + "!", 4));
  // InFrame: t (string[3]) := src; fromLocal := t; t := "xy" + src;
  // fromLocal := fromLocal + t.
  const std::string t1 = cut(src, 3), t2 = cut("xy" + src, 3);
  AddText(e, "fromLocal", cut(t1 + t2, 8));
  for (int k = 1; k <= 9; ++k) e.push_back(Is("g" + std::to_string(k), static_cast<uint16_t>(0xA000 + k)));
  e.push_back(Is("gf", uint16_t{0xA00F}));
  e.push_back(Is("gr", uint16_t{0xA0AA}));
  e.push_back(Is("localGuard", uint16_t{0x1111 ^ 0x2222}));
  return e;
}

// A narrowing cast of a value with the value itself: the five ways to the
// value (by reference, pointer, element, global, by value) give the same
// rows. q = -843122154, v = 0x1234, z = 0x0103.
TExpectations CastOperandsModel() {
  const int64_t q = -843122154, v = 0x1234, z = 0x0103;
  const int64_t qb = static_cast<uint8_t>(q), qs = static_cast<int8_t>(q), qw = static_cast<uint16_t>(q),
                qi = static_cast<int16_t>(q), vb = static_cast<uint8_t>(v), vs = static_cast<int8_t>(v),
                zb = static_cast<uint8_t>(z);
  const int64_t words[10] = {qb - q, qb ^ q, qb | q, qs - q, vb - v, qb + q, q - qb, vs ^ v, vb * v, z << zb};
  const int64_t longs[10] = {qb - q, qb ^ q, qb | q, qs - q, vb - v, qw - q, qi & q, q ^ qi, qi + q, qw | q};
  const uint8_t rels[2] = {static_cast<uint8_t>(vb < v ? 1 : 2), static_cast<uint8_t>(qb == q ? 1 : 2)};
  TExpectations e;
  for (const char* kind : {"Ref", "Ptr", "Elem", "Glob", "Val"}) {
    for (int k = 0; k < 10; ++k) e.push_back(Element(std::string("words") + kind, k, 2, static_cast<uint16_t>(words[k])));
    for (int k = 0; k < 10; ++k) e.push_back(Element(std::string("longs") + kind, k, 4, static_cast<uint32_t>(longs[k])));
    for (int k = 0; k < 2; ++k) e.push_back(Element(std::string("rels") + kind, k, 1, rels[k]));
  }
  return e;
}

// Argument loads that form a parallel copy under -SSA (the values of the
// arguments come from the globals set in main).
TExpectations ParamCyclesModel() {
  const uint32_t g0 = 4294967292u, a0[2] = {2602179114u, 0x11223344u};
  const uint16_t g4 = 65523, gw0 = 0x1234, gw4 = 0x0FF1, aw1 = 0x7788;
  const int16_t gs1 = -7;  // a short, widened by its sign
  const uint8_t gb0 = 0x51, gb4 = 0x17, ab[2] = {0xC5, 0x3E};
  const uint32_t longXor = static_cast<uint32_t>(static_cast<int32_t>(gs1)) ^ a0[0];
  const uint8_t byteXor = static_cast<uint8_t>(gs1 ^ ab[0]);
  const uint32_t difference = g0 - g4;
  TExpectations e{Is("o1", static_cast<uint16_t>(static_cast<uint8_t>(difference)))};
  auto kept = [&e](const std::string& call, std::vector<TExpect> values) {
    for (size_t k = 0; k < values.size(); ++k) {
      values[k].Var = "kept" + call + std::to_string(k);
      e.push_back(values[k]);
    }
  };
  kept("Bytes", {Is("", byteXor), Is("", ab[1]), Is("", static_cast<uint8_t>(ab[1] ^ gb4)), Is("", a0[1] + g0),
                 Is("", byteXor), Is("", a0[1]), Is("", static_cast<uint16_t>(difference))});
  kept("Words", {Is("", static_cast<uint16_t>(gw0 - gw4)), Is("", static_cast<uint16_t>(aw1 + gw0)),
                 Is("", static_cast<uint16_t>(aw1 + gw0)), Is("", longXor), Is("", static_cast<uint8_t>(gw0 - gw4)),
                 Is("", difference)});
  kept("Longs", {Is("", longXor), Is("", a0[1] + g0), Is("", longXor)});
  kept("TwoPushed", {Is("", aw1), Is("", static_cast<uint16_t>(difference)), Is("", static_cast<uint16_t>(aw1 ^ gw4)),
                     Is("", longXor), Is("", longXor), Is("", static_cast<uint16_t>(gw0 + gw4))});
  kept("SevenBytes", {Is("", static_cast<uint8_t>(ab[1] + gb0)), Is("", static_cast<uint8_t>(gb0 - gb4)),
                      Is("", static_cast<uint8_t>(gw0 - gw4)), Is("", byteXor), Is("", static_cast<uint8_t>(gw0 - gw4)),
                      Is("", static_cast<uint8_t>(gb0 - gb4)), Is("", byteXor), Is("", longXor), Is("", g0 ^ g4),
                      Is("", difference)});
  return e;
}

// Frames beyond the reach of LDD and STD. MakeText(c, n) is "frame:", c and
// the character n; MakeRec(n) holds n, n * 257 and "rec" with the character
// n; Count(v) is 2v + 1. TRec: tag (byte), number (word), name
// (string[6]), 10 bytes.
std::string FrameText(char c, int n) { return std::string("frame:") + c + static_cast<char>(n); }

int32_t FrameCount(int32_t v) { return static_cast<int32_t>(2 * static_cast<int64_t>(v) + 1); }

void AddFrameRecord(TExpectations& e, const std::string& var, int tag, uint16_t number, int made) {
  e.push_back({var + "+0", 1, tag});
  e.push_back({var + "+1", 2, number});
  const std::string name = std::string("rec") + static_cast<char>(made);
  for (size_t k = 0; k <= name.size(); ++k)
    e.push_back({var + "+" + std::to_string(3 + k), 1, k < name.size() ? static_cast<uint8_t>(name[k]) : 0});
}

TExpectations BigFramesModel() {
  TExpectations e;
  const int frames[4] = {63, 64, 65, 200};
  const char letters[4] = {'a', 'b', 'c', 'd'};
  const int32_t a[4] = {1000, 70000, -5, 0x1000000}, b[4] = {-3, 2, 123456, 9};
  uint16_t padSum = 0;
  for (int k = 0; k < 4; ++k) {
    const std::string n = std::to_string(frames[k]);
    AddText(e, "text" + n, FrameText(letters[k], frames[k]));
    AddFrameRecord(e, "rec" + n, frames[k], static_cast<uint16_t>(frames[k] * 257), frames[k]);
    e.push_back(Is("sum" + n, static_cast<int32_t>(FrameCount(a[k]) + FrameCount(b[k]) + frames[k])));
    padSum = static_cast<uint16_t>(padSum + 2 * frames[k]);
  }
  e.push_back(Is("padSum", padSum));
  // Locals200(-40000), its pad element 7: x, r and cells[4] passed by
  // reference (+5, number + 1, + 1), q a copy of r with tag + 1.
  const int32_t x = FrameCount(-40000) + FrameCount(7) + 5;
  const float f = static_cast<float>(x) * 0.0625f;
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  AddText(e, "localText", FrameText('e', 7));
  AddFrameRecord(e, "localRec", 7, 7 * 257 + 1, 7);
  AddFrameRecord(e, "copiedRec", 8, 7 * 257 + 1, 7);
  e.push_back(Is("localSum", x));
  e.push_back(Is("localHalf", static_cast<int16_t>(f)));
  e.push_back(Is("localFloat", bits));
  e.push_back(Is("localByte", uint8_t{41}));
  e.push_back(Is("localChar", 'e'));
  return e;
}

TExpectations MainFrameModel() {
  TExpectations e;
  const std::string part = "+-*/";
  AddText(e, "part", part);
  AddText(e, "joined", part + part + FrameText('m', 66));
  AddText(e, "repeated", part + part + part);
  AddText(e, "farText", FrameText('f', 70));
  AddFrameRecord(e, "farRec", 99, 99 * 257, 99);
  e.push_back(Is("farSum", FrameCount(-8) + FrameCount(70)));
  return e;
}

// The text of a string at a byte offset inside a global (an element of an
// array of strings, a field): its characters and the terminating zero.
void AddTextAt(TExpectations& e, const std::string& var, int offset, const std::string& text) {
  for (size_t k = 0; k <= text.size(); ++k)
    e.push_back({var + "+" + std::to_string(offset + static_cast<int>(k)), 1,
                 k < text.size() ? static_cast<uint8_t>(text[k]) : 0});
}

// Members of record function results inside larger expressions. RF(x) is
// {x, x + 1}, One(x) = x - 1, MkR(x) is {-1, x, "Q", 300 + x, "abc"}; the
// globals as main sets them. Every row is what the expression computes with
// the member read where it stands.
TExpectations RecMembersModel() {
  struct TR {
    uint16_t f0, f1;
  };
  struct TW {
    int8_t a;
    uint32_t f0;
    std::string c;
    int16_t d;
    std::string t;
  };
  auto rf = [](uint16_t x) { return TR{x, static_cast<uint16_t>(x + 1)}; };
  auto one = [](uint16_t x) { return static_cast<uint16_t>(x - 1); };
  auto mkr = [](uint8_t x) { return TW{-1, x, "Q", static_cast<int16_t>(300 + x), "abc"}; };
  const uint8_t b0 = 1, b3 = 3, g0 = 7;
  const int32_t L = 0, M = 100000, L3 = 3;
  const uint16_t ra3 = 0xFF, a03 = 0xFF, slen = 2;  // ra[3].f0, a0[3], the characters of "ab"
  const uint32_t rw3f0 = 0x45;
  const int16_t rw3d = 5;
  auto w16 = [](int64_t v) { return static_cast<uint16_t>(v); };
  const uint16_t q[22] = {
      w16(rf(7).f0 + one(b0)),
      w16(rf(7).f0 + rf(0).f0),
      w16(rf(7).f0 + (slen - 2)),
      w16(rf(7).f0 + L * b0),
      w16(rf(7).f0 & ra3),
      w16(rf(7).f0 & a03),
      w16(rf(7).f0 + (M / b3 - 33333)),
      w16(rf(7).f0 + M % b3),
      w16(one(b0) + rf(7).f0),
      w16(rf(0).f0 + rf(7).f0),
      w16(L * b0 + rf(7).f0),
      w16(a03 & rf(7).f0),
      w16(ra3 & rf(7).f0),
      w16(rf(7).f0 + one(b0)),
      w16(rf(7).f0 + rf(0).f1),
      w16(rf(7).f0 + L * b0),
      w16(rf(7).f0 & ra3),
      w16(rf(7).f1 - rf(1).f1),
      w16((rf(0x0700).f0 >> 8) + one(b0)),
      w16(((rf(0x0080).f0 >> 7) & 1) + one(b0)),
      w16((rf(0x1207).f0 & 0xFF) & a03),
      w16(rf(static_cast<uint16_t>(rf(3).f0 + 4)).f0 + one(b0)),
  };
  const uint16_t w[8] = {
      w16(mkr(6).f0 & rw3f0),
      w16(rw3f0 & mkr(6).f0),
      w16(mkr(6).d + mkr(1).d),
      w16(mkr(6).f0 + one(b0)),
      w16(static_cast<uint8_t>(mkr(6).t[1]) + g0),
      w16(mkr(6).f0 * L3 + rw3d),
      w16(((mkr(6).d >> 8) & 0xFF) + (rw3d & 0xFF)),
      w16(mkr(2).d - mkr(1).d),
  };
  const uint16_t ra1f1 = 0;  // pr = @ra[1]
  TExpectations e{Is("c0", uint8_t{1}), Is("lq", static_cast<uint32_t>((rf(5).f0 | ra1f1) * (a03 & 0xFF)))};
  for (int k = 0; k < 22; ++k) e.push_back(Element("q", k, 2, q[k]));
  for (int k = 0; k < 8; ++k) e.push_back(Element("w", k, 2, w[k]));
  AddText(e, "st", mkr(6).t + mkr(1).t);
  return e;
}

// An open string copied on its own, cut to its target (string[n] holds n
// characters): "hi", "" and "hello" through the procedure (p6, p3 and the
// local string[4] copied out into pl), a string[3] function result, a
// string[4] field of a record result; the guards keep their values.
TExpectations OpenCopiesModel() {
  auto cut = [](const std::string& text, size_t characters) { return text.substr(0, characters); };
  TExpectations e;
  AddText(e, "first6", cut("hi", 6));
  AddText(e, "first3", cut("hi", 3));
  AddText(e, "firstl", cut(cut("hi", 4), 8));
  AddText(e, "empty6", "|");
  AddText(e, "p6", cut("hello", 6));
  AddText(e, "p3", cut("hello", 3));
  AddText(e, "pl", cut(cut("hello", 4), 8));
  AddText(e, "fa", cut("hi", 3));
  AddText(e, "fb", cut("hello", 3));
  AddText(e, "fc", cut("abcdefg", 3));
  AddText(e, "fd", cut("hi", 3) + cut("hello", 3));
  const std::string rt[3] = {cut("hello", 4), cut("hi", 4), cut(cut("hello", 4), 4)};
  for (int k = 0; k < 3; ++k) {
    const std::string rec = "rr" + std::to_string(k + 1);
    e.push_back({rec + "+0", 1, k + 1});
    AddTextAt(e, rec, 1, rt[k]);
    e.push_back({rec + "+6", 1, 0x55});
  }
  e.push_back(Is("chk", static_cast<uint8_t>(rt[2][3] + 0x55)));
  e.push_back(Is("g6", uint16_t{0xA006}));
  e.push_back(Is("g3", uint16_t{0xA003}));
  e.push_back(Is("gl", uint16_t{0xA008}));
  e.push_back(Is("ga", uint16_t{0xA00A}));
  e.push_back(Is("gr", uint16_t{0xA00B}));
  return e;
}

// Writes into an open string: fifteen forms into six kinds of target, the
// text 3, 7 or 8 characters long (the targets hold 8) by the target and the
// form; each stored whole with its zero. gt (and the local copied from it)
// holds the letters from "a" that make the text that long, kro one letter
// fewer; ch is "C", chr(x) "X", tail "Z". A join with the target itself
// starts from its letters, one (two for the three-part join) fewer than the
// text.
TExpectations OpenWritesModel() {
  auto letters = [](int count) { return std::string("abcdefghij").substr(0, static_cast<size_t>(count)); };
  auto byCount = [](int count, const char* three, const char* seven, const char* eight) {
    return std::string(count == 3 ? three : count == 7 ? seven : eight);
  };
  const int lens[3] = {3, 7, 8};
  TExpectations e;
  int n = 0;
  for (int target = 0; target < 6; ++target)
    for (int way = 0; way < 15; ++way, ++n) {
      const int count = lens[(target + way) % 3];
      std::string text;
      switch (way) {
        case 2: text = byCount(count, "RdO", "ReadOnl", "ReadOnly"); break;
        case 4: text = letters(count - 1) + "!"; break;
        case 5: text = letters(count - 2) + "CX"; break;
        case 6: text = byCount(count, "ab", "abcdef", "abcdefg") + "C"; break;
        case 8: text = letters(count - 1) + "x"; break;
        case 9: text = byCount(count, "xyz", "xyzxyzx", "xyzxyzxy"); break;
        case 11: text = letters(count - 1) + "x"; break;
        case 12: text = "a" + letters(count - 1); break;
        case 13: text = "Z" + letters(count - 1); break;
        case 14: text = letters(count - 2) + "xy"; break;
        default: text = letters(count); break;  // gt itself, through a copy, a call or a result
      }
      AddTextAt(e, "res", n * 9, text);
    }
  e.push_back(Is("n", uint8_t{90}));
  AddTextAt(e, "sa", 18, "guard");
  e.push_back({"rr+10", 1, 0x55});
  e.push_back({"ra+21", 1, 0x66});
  e.push_back({"rp+10", 1, 0x77});
  return e;
}

// The strings of an array (string[5]: six bytes each) at computed indexes;
// every copy is cut to five characters.
TExpectations StrArraysModel() {
  auto cut = [](const std::string& text, size_t characters) { return text.substr(0, characters); };
  std::string names[4] = {"zero", "one", "two", "three"};
  TExpectations e;
  const std::string copied0 = names[2];
  AddText(e, "joined", names[2] + names[3]);
  AddText(e, "before", "<" + names[3]);
  AddText(e, "after", names[3] + ">");
  AddText(e, "cut", cut(names[3], 3));
  names[2] = "TWO";
  names[1] = cut(names[0] + "xyz", 5);
  names[3] = cut(std::string("abc") + "def", 5);
  names[1][0] = '#';
  names[0] = "K9";
  // Pick(3): string[6] result of names[3] + "?".
  AddText(e, "copied", cut(copied0 + cut(names[3] + "?", 6), 12));
  for (int k = 0; k < 4; ++k) AddTextAt(e, "names", 6 * k, names[k]);
  e.push_back(Is("guard", uint16_t{0xBEEF}));
  return e;
}

// Two-part concatenations whose right operand is the target's own text by
// another road: the right operand is read before the target is written.
TExpectations StrSelfRightModel() {
  std::string words[3] = {"ab", "cd", "ef"};
  std::string text = "gh", s = "ij", plain = "kl", viaRef = "m", viaPart = "op";
  words[1] = "x" + words[1];
  words[2] = "y" + words[2];
  words[0] = words[0] + words[0];
  text = "z" + text;
  s = "w" + s.substr(1, 1);
  plain = "v" + plain;
  viaRef = "<" + viaRef;
  viaPart = "(" + viaPart.substr(1, 1);
  TExpectations e;
  for (int k = 0; k < 3; ++k) AddTextAt(e, "words", 7 * k, words[k]);
  e.push_back(Is("rec+0", uint8_t{7}));
  AddTextAt(e, "rec", 1, text);
  AddText(e, "s", s);
  AddText(e, "plain", plain);
  AddText(e, "viaRef", viaRef);
  AddText(e, "viaPart", viaPart);
  e.push_back(Is("guard1", uint16_t{0x1111}));
  e.push_back(Is("guard2", uint16_t{0x2222}));
  return e;
}

// String copies called from beyond the reach of RCALL on a device without
// CALL: every source arrives whole.
TExpectations FarStrCallsModel() {
  uint32_t v = 12345;
  for (int k = 0; k < 175; ++k) v = (v ^ 0x5A5A5A5Au) + 1;
  TExpectations e{Is("w", v), Is("guard", uint16_t{0x4321})};
  AddText(e, "fromString", "abcdefg");
  AddText(e, "fromFlash", "literal");
  AddText(e, "joined", "<abcdefg");
  AddText(e, "viaRef", "abcdefg");
  const uint8_t bytes[4] = {11, 22, 33, 44};
  for (int k = 0; k < 4; ++k) e.push_back(Element("fromBytes", k, 1, bytes[k]));
  return e;
}

// The heap's first fit from the top of a block, sizes rounded up to a
// multiple of 4, across calls that reach more than 2K words; the last byte of
// the constant between them ("wall" repeated, 4199 characters).
TExpectations HeapFarModel() {
  const std::string wall = [] {
    std::string t;
    while (t.size() < 4199) t += "wall";
    return t.substr(0, 4199);
  }();
  return {Is("atP", uint16_t{64 - 12}), Is("atQ", uint16_t{64 - 12 - 20}), Is("atR", uint16_t{32 - 8}),
          Is("freed", uint16_t{0}), Is("last", static_cast<uint8_t>(wall[4198]))};
}

// The parts and bits of a longint and a word reached through a by-reference
// parameter (r), a pointer (p), an element at a computed index (a) and a
// pointer to constant data (c): the reads of 0x44332211 and 0xA55A, and the
// writes into values beside guards (the array road's writes land in bl and
// bw, each between two guards).
TExpectations RefPartsModel() {
  const uint32_t src = 0x44332211;
  const uint16_t srcW = 0xA55A;
  auto bit = [](uint32_t v, int n) { return static_cast<uint8_t>((v >> n) & 1); };
  // Bit k of the mask: the k-th condition of the program held.
  const bool conditions[] = {bit(src, 0) == 1,  bit(src, 9) == 1,  bit(src, 10) == 1, bit(src, 21) == 1,
                             bit(src, 30) == 1, bit(src, 31) == 1, bit(src, 15) == 0, bit(srcW, 15) == 1};
  uint8_t mask = 0;
  for (int k = 0; k < 8; ++k)
    if (conditions[k]) mask = static_cast<uint8_t>(mask | 1u << k);
  // The parts written in turn: hi, higher, highest, lo into 0; LoWord and
  // HiWord into 0; hi into 0x0102; the bits into 0x0F0F0F0F.
  const uint32_t parts = 0xB1u << 8 | 0xC2u << 16 | 0xD3u << 24 | 0xA0u;
  const uint32_t words = 0x1234u | 0x5678u << 16;
  const uint16_t wordHi = static_cast<uint16_t>(0x77 << 8 | 0x02);
  uint32_t bits = 0x0F0F0F0Fu;
  bits |= 1u << 12;
  bits &= ~(1u << 3);
  bits |= 1u << 20;
  bits &= ~(1u << 27);
  bits |= 1u << 31;
  bits |= 1u << 13;
  bits &= ~(1u << 24);
  const uint32_t guard = 0x5A5A5A5A;
  const uint16_t guardW = 0x5AA5;
  TExpectations e{Is("src", src), Is("srcGuard", uint32_t{0x0BADF00D}), Is("srcW", srcW),
                  Is("srcWGuard", guardW)};
  for (const std::string road : {"r", "p", "a", "c"}) {
    e.push_back(Is(road + "Lo", static_cast<uint8_t>(src)));
    e.push_back(Is(road + "Hi", static_cast<uint8_t>(src >> 8)));
    e.push_back(Is(road + "Higher", static_cast<uint8_t>(src >> 16)));
    e.push_back(Is(road + "Highest", static_cast<uint8_t>(src >> 24)));
    e.push_back(Is(road + "LoWord", static_cast<uint16_t>(src)));
    e.push_back(Is(road + "HiWord", static_cast<uint16_t>(src >> 16)));
    e.push_back(Is(road + "WHi", static_cast<uint8_t>(srcW >> 8)));
    e.push_back(Is(road + "Bits", mask));
    e.push_back(Is(road + "Bit9", bit(src, 9)));
    e.push_back(Is(road + "Bit30", bit(src, 30)));
    e.push_back(Is(road + "Bit10", bit(src, 10)));
  }
  e.push_back(Is("rTest17", bit(src, 17)));
  for (const std::string road : {"r", "p"}) {
    e.push_back(Is(road + "Dst", parts));
    e.push_back(Is(road + "Dst2", words));
    e.push_back(Is(road + "Dst3", bits));
    e.push_back(Is(road + "DstW", wordHi));
    for (const char* g : {"DstGuard", "Dst2Guard", "Dst3Guard"}) e.push_back(Is(road + g, guard));
    e.push_back(Is(road + "DstWGuard", guardW));
  }
  const uint32_t bl[] = {guard, parts, guard, words, guard, bits, guard};
  for (int k = 0; k < 7; ++k) e.push_back({"bl+" + std::to_string(4 * k), 4, bl[k]});
  const uint16_t bw[] = {guardW, wordHi, guardW};
  for (int k = 0; k < 3; ++k) e.push_back({"bw+" + std::to_string(2 * k), 2, bw[k]});
  return e;
}

// Bit tests of parameters by reference and by value (0x21, 0x8204,
// 0x40010080, -2): a mask of the conditions that held, the bits assigned,
// and the bits written through the references, read back and left in the
// variables.
TExpectations ParamBitsModel() {
  const uint8_t b = 0x21;
  const uint16_t w = 0x8204;
  const uint32_t l = 0x40010080;
  const uint16_t i = static_cast<uint16_t>(int16_t{-2});
  auto bit = [](uint32_t v, int n) { return static_cast<uint8_t>((v >> n) & 1); };
  const bool conditions[] = {bit(b, 5) == 1,  bit(b, 0) == 0,  bit(b, 1) == 1,  bit(w, 2) == 1, bit(w, 9) == 1,
                             bit(w, 10) == 1, bit(w, 15) == 1, bit(w, 8) == 0,  bit(l, 7) == 1, bit(l, 16) == 1,
                             bit(l, 30) == 1, bit(l, 24) == 1, bit(i, 0) == 1,  bit(i, 15) == 1, bit(i, 8) == 0};
  uint16_t mask = 0;
  for (int k = 0; k < 15; ++k)
    if (conditions[k]) mask = static_cast<uint16_t>(mask | 1u << k);
  const uint8_t assigned[] = {bit(b, 5), bit(b, 1), bit(w, 9), bit(w, 10), bit(w, 15), bit(l, 16), bit(l, 30), bit(i, 0)};
  const uint8_t b2 = static_cast<uint8_t>(b | 1u << 6);
  const uint16_t w2 = static_cast<uint16_t>((w | 1u << 12) & ~(1u << 2));
  const uint32_t l2 = l | 1u << 25;
  const uint8_t after = static_cast<uint8_t>(bit(b2, 6) | bit(w2, 12) << 1 | bit(w2, 2) << 2 | bit(l2, 25) << 3);
  TExpectations e{Is("refCond", mask), Is("valCond", mask), Is("gb", b2), Is("gw", w2),
                  Is("gl", l2),        Is("gi", int16_t{-2}), Is("refAfter", after)};
  for (int k = 0; k < 8; ++k) {
    e.push_back({"refAsg+" + std::to_string(k), 1, assigned[k]});
    e.push_back({"valAsg+" + std::to_string(k), 1, assigned[k]});
  }
  return e;
}

// A variable given to one of its own bits takes its lowest bit there; bits,
// a bit variable and chars with floats (to nearest, truncated to integers);
// bit views in target indexes; comparisons (255 when true) given to
// selector targets.
TExpectations BitAssignModel() {
  auto low = [](uint64_t v) { return (v & 1) != 0; };
  auto withBit = [&](uint32_t v, int n, uint64_t from) { return low(from) ? v | 1u << n : v & ~(1u << n); };
  auto bit = [](uint32_t v, int n) { return static_cast<uint8_t>((v >> n) & 1); };
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  const uint32_t selfL0 = static_cast<uint32_t>(int32_t{-2147483647});
  const uint32_t selfL2_0 = 0x00040040, selfP0 = 0x11;
  const uint16_t selfW0 = 0x0001, selfW2_0 = 0x0200, selfR0 = 0x0003;
  const uint8_t selfB0 = 0x81;

  const uint16_t g = 0x0220, gw = 0x0200;
  const int32_t lg = 7;
  const uint8_t bv = 1, ch = 200;
  volatile float fIn = 1.5f;  // computed at run time, as the program does
  const float fAdd = static_cast<float>(bit(g, 5)) + fIn;
  const float fMul = static_cast<float>(bit(g, 5)) * static_cast<float>(lg);
  fIn = 3.0f;
  const float fWide = fIn * static_cast<float>(bit(g, 4));
  fIn = 10.0f;
  const float fSub = fIn - static_cast<float>(bit(gw, 9));
  const float fCharSum = static_cast<float>(ch) + fAdd;
  fIn = 4.0f;
  const float fVar = fIn + static_cast<float>(bv);
  const uint8_t gset = static_cast<uint8_t>(withBit(withBit(0x04, 1, static_cast<uint8_t>(3.5f)), 2,
                                                    static_cast<uint8_t>(2.25f)));
  const uint8_t chOut = static_cast<uint8_t>(66.75f);
  const float half = 0.5f;
  const uint8_t fCond = static_cast<uint8_t>((half < bit(g, 5) ? 1 : 0) | (half > bit(gw, 0) ? 2 : 0));
  const uint8_t fromFloat2 = static_cast<uint8_t>(static_cast<float>(bit(g, 9)) * half + 0.5f);

  const uint8_t ig = 0x03;
  uint8_t idx[6] = {};
  idx[(bit(ig, 1) + ig) & 3] = 9;
  idx[bit(ig, 0) + 1] = 7;
  idx[bit(ig, 2) + 3] = 5;
  idx[bit(ig, 1) * 5] = 11;
  uint16_t idxW[3] = {};
  idxW[bit(ig, 1) + 1] = static_cast<uint16_t>((idxW[bit(ig, 1) + 1] & 0x00FF) | 0x55 << 8);
  idxW[bit(ig, 7)] = static_cast<uint16_t>(idxW[bit(ig, 7)] | 1u << 3);

  const uint8_t yes = 0xFF, no = 0x00;  // 1 < 2, 2 < 1
  TExpectations e{Is("selfL", withBit(selfL0, 2, selfL0)),
                  Is("selfL2", withBit(selfL2_0, 18, selfL2_0)),
                  Is("selfW", static_cast<uint16_t>(withBit(selfW0, 5, selfW0))),
                  Is("selfW2", static_cast<uint16_t>(withBit(selfW2_0, 9, selfW2_0))),
                  Is("selfB", static_cast<uint8_t>(withBit(selfB0, 6, selfB0))),
                  Is("selfR", static_cast<uint16_t>(withBit(selfR0, 12, selfR0))),
                  Is("selfP", withBit(selfP0, 30, selfP0)),
                  Is("fAdd", bits(fAdd)),
                  Is("fMul", bits(fMul)),
                  Is("fWide", bits(fWide)),
                  Is("fSub", bits(fSub)),
                  Is("fBit", bits(static_cast<float>(bv))),
                  Is("fNot", bits(static_cast<float>(bit(g, 4) ^ 1))),
                  Is("fChar", bits(static_cast<float>(ch))),
                  Is("fCharSum", bits(fCharSum)),
                  Is("fVar", bits(fVar)),
                  Is("gset", gset),
                  Is("chOut", chOut),
                  Is("fromFloat", chOut),
                  Is("fCond", fCond),
                  Is("fromFloat2", fromFloat2),
                  Is("selHi", static_cast<uint16_t>(yes << 8 | 0x34)),
                  Is("selLo", static_cast<uint16_t>(0x1200 | no)),
                  Is("selWord", uint32_t{yes} << 24 | uint32_t{yes} << 16),
                  Is("selBit", static_cast<uint8_t>(low(yes) << 3))};
  for (int k = 0; k < 6; ++k) e.push_back({"idx+" + std::to_string(k), 1, idx[k]});
  for (int k = 0; k < 3; ++k) e.push_back({"idxW+" + std::to_string(2 * k), 2, idxW[k]});
  return e;
}

// Bits read through pointers beside element addresses: the source array
// unchanged, each target element its sum, each difference read from its own
// elements.
TExpectations BitThroughZModel() {
  const uint8_t src[4] = {0x61, 0x80, 0x05, 0x40};
  const uint16_t w[3] = {0, 0x0300, 0};
  auto bit = [](uint32_t v, int n) { return static_cast<uint8_t>((v >> n) & 1); };
  const uint8_t o = 2, i = 0, k = 1;
  uint8_t dst[6] = {};
  dst[i] = static_cast<uint8_t>(o + bit(src[i], 0));
  dst[k + 2] = static_cast<uint8_t>(bit(src[1], 7) + w[1] + o);
  const uint8_t diff = static_cast<uint8_t>(bit(src[k + 2], 6) - src[k + 1]);
  const uint8_t mixed = static_cast<uint8_t>(bit(w[k], 8) + src[i] + bit(w[1], 9));
  dst[i + 1] = static_cast<uint8_t>(o + bit(src[0], 0));
  dst[i + 2] = static_cast<uint8_t>(bit(w[1], 9) + o);
  const uint8_t fromRef = static_cast<uint8_t>(bit(src[0], 6) - src[k]);
  if (bit(src[k], 7) == 1) dst[i + 5] = static_cast<uint8_t>(bit(src[i], 5) + 6);
  TExpectations e{Is("diff", diff), Is("mixed", mixed), Is("fromRef", fromRef)};
  for (int n = 0; n < 4; ++n) e.push_back({"src+" + std::to_string(n), 1, src[n]});
  for (int n = 0; n < 6; ++n) e.push_back({"dst+" + std::to_string(n), 1, dst[n]});
  for (int n = 0; n < 3; ++n) e.push_back({"w+" + std::to_string(2 * n), 2, w[n]});
  return e;
}

// ---------------------------------------------------------------------------
// Views, layouts and folds the random-program tester found wrong: identity
// operations under a cast, parameter views, a subtraction's registers, bits
// set through pointers, a call's result beside a reloaded byte, float
// constants converted to integers.

// suite/identitycasts.qbas: x + 0, x - 0, x or 0, x xor 0, x * 1, x div 1 and
// x >> 0 leave x, so each row reads the operand itself.
TExpectations IdentityCastsModel() {
  const uint8_t element = 6, field = 2, high = 0xAB;  // a1[5], r.b, hi(0xABCD)
  const int16_t copied = -9;                          // g5 = a0[1]
  TExpectations e;
  for (int k = 0; k < 7; ++k) {
    e.push_back(Element("fromElem", k, 1, element));
    e.push_back(Element("fromField", k, 1, field));
    e.push_back(Element("fromHi", k, 1, high));
    e.push_back(Element("fromCopy", k, 2, copied));
  }
  for (const char* condition : {"condElem", "condField", "condHi", "condCopy"}) e.push_back(Is(condition, uint8_t{1}));
  e.push_back(Is("wideElem", uint16_t{0x2222}));
  e.push_back(Is("wideField", uint16_t{0x0304}));
  e.push_back(Is("localField", uint8_t{0x22}));
  e.push_back(Is("localElem", uint8_t{0x44}));
  return e;
}

// suite/paramviews.qbas: each routine works on its own copy of the argument.
TExpectations ParamViewsModel() {
  auto loAfterStore = [](uint16_t p) {
    p = 0x1234;
    return static_cast<uint8_t>(p & 0xFF);
  };
  auto hiAfterSum = [](uint16_t p) {
    p = static_cast<uint16_t>(p + 0x0101);
    return static_cast<uint8_t>(p >> 8);
  };
  auto hiStore = [](uint16_t p) { return static_cast<uint16_t>((p & 0x00FF) | 0x7700); };
  auto bitStore = [](uint16_t p) { return static_cast<uint16_t>(p | 1 << 9 | 1 << 0); };
  auto bitClear = [](uint16_t p) {
    p |= 0x0F0F;
    return static_cast<uint16_t>(p & ~(1 << 10) & ~(1 << 2));
  };
  auto bitTestLow = [](uint8_t p) {
    p = static_cast<uint8_t>(p + 4);
    return static_cast<uint8_t>((p >> 2) & 1);
  };
  auto bitTestHigh = [](uint16_t p) {
    p = static_cast<uint16_t>(p + 0x0400);
    return static_cast<uint8_t>((p >> 10) & 1);
  };
  const uint32_t parts = 0x11223344u + 1;  // LongParts(0, 1)
  const uint32_t longStored = (0x00000001u & 0x00FFFFFFu) | 0xA5000000u | 1u << 12;
  return {Is("loAfter", loAfterStore(0x5678)),
          Is("hiAfter", hiAfterSum(0x12FF)),
          Is("hiStored", hiStore(0x1111)),
          Is("bitStored", bitStore(0x0004)),
          Is("bitCleared", bitClear(0x0400)),
          Is("bitLow", bitTestLow(0)),
          Is("bitHigh", bitTestHigh(0x0100)),
          Is("higherAfter", static_cast<uint8_t>(parts >> 16)),
          Is("hiWordAfter", static_cast<uint16_t>(parts >> 16)),
          Is("longStored", longStored)};
}

// suite/longsubtract.qbas: a longword remainder by a word, less a longint,
// then the signed remainder (the dividend's sign) by a byte.
TExpectations LongSubtractModel() {
  auto rest = [](uint32_t g1, uint16_t g6, int16_t g3, uint8_t divisor) {
    const int32_t difference = static_cast<int32_t>(g1 % g6) - static_cast<int32_t>(-g3);
    return static_cast<int32_t>(difference % divisor);
  };
  return {Is("rest", rest(3678476033u, 32768, -27215, 111)), Is("restOther", rest(123456789u, 1000, 30000, 97))};
}

// suite/pointerbits.qbas: the reads after each bit store see the bit.
TExpectations PointerBitsModel() {
  const uint16_t a0[4] = {0x0020, 0, 0, 0};
  uint16_t g2 = 0x1C04;
  g2 = static_cast<uint16_t>(~a0[g2 & 3]);  // the loop's one pass
  return {Is("seen1", static_cast<uint16_t>(0x1C04 | 1 << 5)),
          Is("seen2", static_cast<uint16_t>(g2 | 1 << 5)),
          Is("before1", uint8_t{0xFF}),
          Is("seen3", static_cast<uint16_t>(0x00FF & ~1)),
          Is("seenByte", static_cast<uint8_t>(0x40 | 0x80)),
          Is("seenLocal", static_cast<uint16_t>(0x0100 | 1 << 3))};
}

// suite/partwrites.qbas: each expression read again after a bit, a selector
// or the whole of its variable was written gives the new value.
TExpectations PartWritesModel() {
  const int8_t s = 34;
  const uint16_t w = 0x3456;
  const uint32_t l = 0x12345678;
  const int16_t i = 100;
  const int8_t s2 = static_cast<int8_t>(s & ~(1 << 5));
  const uint16_t w2 = static_cast<uint16_t>((w & 0x00FF) | 0x1200);
  const uint32_t l2 = (l & 0xFFFF) | 0xBEEF0000u;
  const int16_t i2 = static_cast<int16_t>(i | 1 << 9);
  return {Is("asFloat", static_cast<uint16_t>(static_cast<float>(s2))),
          Is("g1", static_cast<uint16_t>(static_cast<float>(s2))),
          Is("sum1", static_cast<uint16_t>(w + 1)),
          Is("sum2", static_cast<uint16_t>(w2 + 1)),
          Is("hiw1", l ^ 0x0F),
          Is("hiw2", l2 ^ 0x0F),
          Is("times1", static_cast<int16_t>(i * 3)),
          Is("times2", static_cast<int16_t>(i2 * 3)),
          Is("low1", static_cast<uint8_t>((w2 & 0xFF) ^ 3)),
          Is("low2", static_cast<uint8_t>((0x5678 & 0xFF) ^ 3)),
          Is("bit1", static_cast<uint8_t>(((l2 >> 4) & 1) + 10)),
          Is("bit2", static_cast<uint8_t>(((0x20u >> 4) & 1) + 10))};
}

// suite/paramviewcasts.qbas: the parts of the values passed in.
TExpectations ParamViewCastsModel() {
  const uint8_t p = 0x5A;
  const uint16_t w = 0x3412, v = 0x0278;
  const uint32_t l = 0x12345678;
  return {Is("outLo", p),
          Is("outHi", static_cast<uint8_t>(w >> 8)),
          Is("outXor", static_cast<uint8_t>(v & 0xFF)),
          Is("outBit", static_cast<uint8_t>((v >> 9) & 1)),
          Is("outHigher", static_cast<uint8_t>(l >> 16)),
          Is("outHiWord", static_cast<uint16_t>(l >> 16)),
          Is("outLoWord", static_cast<uint16_t>(l & 0xFFFF)),
          Is("outAfterSet", static_cast<uint8_t>(0x0A0B0C0Du >> 8))};
}

// suite/callresult.qbas: a short with a word is worked in integer (16-bit
// signed); g4 >> 1 shifts the short arithmetically.
TExpectations CallResultModel() {
  const int8_t g4 = -87;
  const int16_t shifted = static_cast<int16_t>(g4 >> 1), plusOne = static_cast<int16_t>(g4 + 1);
  const int16_t right = static_cast<int16_t>(g4 & 6);
  const int16_t f0 = 0, f5 = 5;
  return {Is("withXor", static_cast<uint8_t>((shifted ^ f0) < right)),
          Is("withSum", static_cast<uint8_t>(shifted + f0 < right)),
          Is("withOr", static_cast<uint8_t>((shifted | f0) < right)),
          Is("withSumLeft", static_cast<uint8_t>((plusOne ^ f0) < right)),
          Is("valueXor", static_cast<int16_t>(shifted ^ f5)),
          Is("valueSum", static_cast<int16_t>(plusOne + f5))};
}

// suite/floatfold.qbas: the run-time conversion of a single to an integer:
// truncated toward zero into 32 bits, -2^31 below that, 0xFFFFFFFF from
// 2^32 up; a narrower type keeps the low bytes.
TExpectations FloatFoldModel() {
  auto convert = [](float f) -> uint32_t {
    const double t = std::trunc(static_cast<double>(f));
    if (t < -2147483648.0) return 0x80000000u;
    if (t >= 4294967296.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(static_cast<int64_t>(t));
  };
  const uint32_t big = convert(1e10f), negBig = convert(-3e9f), inRange = convert(3e9f);
  return {Is("toByte", static_cast<uint8_t>(big)),
          Is("toShort", static_cast<int8_t>(big)),
          Is("toWord", static_cast<uint16_t>(big)),
          Is("toInteger", static_cast<int16_t>(negBig)),
          Is("toLongWord", big),
          Is("toLongInt", static_cast<int32_t>(negBig)),
          Is("toLongIntInRange", static_cast<int32_t>(inRange))};
}

// The whole of a string[n] at `offset` bytes into a global: the text cut to
// n characters, then zeros up to the end of its n + 1 bytes (nothing written
// past the terminating zero).
void StringAt(TExpectations& e, const std::string& var, int offset, int n, const std::string& text) {
  const std::string kept = text.substr(0, static_cast<size_t>(n));
  for (int k = 0; k <= n; ++k)
    e.push_back({var + "+" + std::to_string(offset + k), 1,
                 k < static_cast<int>(kept.size()) ? static_cast<unsigned char>(kept[static_cast<size_t>(k)]) : 0});
}

void StringIs(TExpectations& e, const std::string& var, int n, const std::string& text) {
  StringAt(e, var, 0, n, text);
}

// suite/concatparts.qbas: every part joins the text so far; only the
// destination's declared size cuts it (function results first at their own).
TExpectations ConcatPartsModel() {
  const std::string a = "AAA", b = "BBB", c = "CCC", s4 = "0123", s8 = "abcdefgh", ch = "#";
  const size_t k = 2;
  auto cut = [](const std::string& text, size_t n) { return text.substr(0, n); };
  const std::string wrap = cut("[" + s8 + "]", 10), triple = cut(a + b + c, 12), cut4 = cut(a + b + c, 4);
  TExpectations e;
  StringIs(e, "join3", 12, a + b + c);
  StringIs(e, "join8x3", 24, s8 + s8 + s8);
  StringIs(e, "mixed", 12, s4 + "xx" + s4);
  StringIs(e, "dashes", 12, a + "-" + b + "-" + c);
  StringIs(e, "brackets", 12, "<" + a + ">" + "<" + a + ">");
  StringIs(e, "withEmpty", 8, a + ch);
  StringIs(e, "sixParts", 20, s8 + ch + s4 + "!" + c + s8[k]);
  StringIs(e, "short5", 5, a + b + c);
  StringIs(e, "short7", 7, s4 + "-" + s8);
  StringIs(e, "inFrame", 12, cut(s8 + "/" + s4 + "/" + ch, 12));
  StringIs(e, "resultCut", 6, cut4 + "|" + cut4);
  StringIs(e, "fromCalls", 16, wrap + "/" + triple);
  StringIs(e, "callThird", 12, a + b + triple);
  StringIs(e, "elemThird", 8, a + b + s8[k] + s8[k + 1]);
  StringIs(e, "nested", 12, a + b + c + ".");
  StringIs(e, "nestedShort", 6, a + b + c);
  // TTagged: tag, text (string[10]), mark.
  e.push_back({"rec+0", 1, 0x5A});
  StringAt(e, "rec", 1, 10, a + "+" + b + "+" + s4);
  e.push_back({"rec+12", 1, 0xA5});
  // TWord6[3]: seven bytes each.
  StringAt(e, "words", 0, 6, "w0");
  StringAt(e, "words", 7, 6, c + "_" + a);
  StringAt(e, "words", 14, 6, b + ch + s4);
  StringIs(e, "viaPtr", 12, s4 + s4 + s4 + s4);
  StringIs(e, "passed", 12, a + b + c + s4);
  e.push_back(Is("counted", static_cast<uint8_t>((s8 + a + ch).size())));
  e.push_back(Is("guard5", uint16_t{0xB005}));
  e.push_back(Is("guard7", uint16_t{0xB007}));
  e.push_back(Is("guard6", uint16_t{0xB006}));
  return e;
}

// suite/concatbyref.qbas: s starts as "ab"; t is "v5" (t8 "12345678"), the
// character '*'; each text is cut to the declared size of the string the
// target refers to.
TExpectations ConcatByRefModel() {
  const std::string s = "ab", t = "v5", t8 = "12345678", c = "*";
  auto four = [](const std::string& x, const std::string& y) { return x + y + x + "!"; };
  TExpectations e;
  StringIs(e, "selfT", 12, s + t);
  StringIs(e, "selfLit", 12, s + "xy");
  StringIs(e, "tSelf", 12, t + s);
  StringIs(e, "litT", 12, "q" + t);
  StringIs(e, "tT", 12, t + t);
  StringIs(e, "four", 12, four(s, t));
  StringIs(e, "dashed", 12, t + "-" + s + "-" + t);
  StringIs(e, "cut", 12, four(s, t8));
  StringIs(e, "withChar", 12, c + s + c + t + c);
  StringIs(e, "handed", 12, four(s, t));
  StringIs(e, "shortRef", 5, s + t + t);
  StringIs(e, "fromFunc", 12, t + s + t);
  StringIs(e, "toGlobal", 12, s + t + s);
  StringIs(e, "toLocal", 12, t + s + t + s);
  StringIs(e, "fromOpen", 12, t + "-" + t);
  StringIs(e, "openCut", 12, t8 + "-" + t8);
  StringIs(e, "intoSized", 12, s + t + "!");
  for (int k = 1; k <= 11; ++k) e.push_back(Is("g" + std::to_string(k), static_cast<uint16_t>(0xC000 + k)));
  return e;
}

// suite/concatchar.qbas: characters whose value is known when the text is
// built join it as any other character does.
TExpectations ConcatCharModel() {
  const std::string ch = "Y", d = "z", s1 = "abc", name = "nm", sep = ",", konst = "K", lc = "L", pc = "P";
  TExpectations e;
  StringIs(e, "chQ", 3, ch + "q");
  StringIs(e, "chQQ", 3, ch + "qq");
  StringIs(e, "chCh", 3, ch + ch);
  StringIs(e, "chD", 3, ch + d);
  StringIs(e, "chS1", 3, ch + s1);
  StringIs(e, "qCh", 4, "q" + ch + ch);
  StringIs(e, "middle", 12, s1 + ch + s1 + d + ch);
  StringIs(e, "list", 20, s1 + sep + name + sep + s1 + sep);
  StringIs(e, "withKonst", 6, konst + s1 + konst);
  // char[2]: elements 0..2, two characters and the terminating zero.
  StringIs(e, "pair", 2, ch + d);
  StringIs(e, "fromLocal", 6, lc + lc + "!" + lc);
  StringIs(e, "fromParam", 6, pc + "q" + pc);
  StringIs(e, "fromElement", 6, s1.substr(0, 1) + s1 + s1.substr(0, 1));
  StringIs(e, "afterCall", 8, ch + "." + ch + ".");
  return e;
}

// suite/versionindex.qbas: "7.0.0" and the separators of "dd.mm.yyyy
// hh:nn:ss".
TExpectations VersionIndexModel() {
  const std::string version = "7.0.0", stamp = "dd.mm.yyyy hh:nn:ss";
  TExpectations e = {Is("first", uint8_t{0x55}),
                     Is("major", static_cast<uint8_t>(version[0])),
                     Is("dot", static_cast<uint8_t>(version[1])),
                     Is("patch", static_cast<uint8_t>(version[4])),
                     Is("ending", uint8_t{0}),
                     Is("majorValue", static_cast<uint8_t>(version[0] - '0' + 100)),
                     Is("dateDot", static_cast<uint8_t>(stamp[2])),
                     Is("blank", static_cast<uint8_t>(stamp[10])),
                     Is("timeColon", static_cast<uint8_t>(stamp[13])),
                     Is("passed", static_cast<uint16_t>(stamp[16])),
                     Is("fromRoutine", static_cast<uint8_t>(version[2]))};
  StringIs(e, "tagged", 10, "v" + version + "!");
  StringIs(e, "lead", 4, "v" + version.substr(0, 1) + version.substr(3, 1));
  return e;
}

// ---------------------------------------------------------------------------
// The tables.

// The programs and their models. The run-time libraries a program needs and
// the devices it is built for are in devkit/suite_needs.h; the program
// is skipped while a library's source is missing.
struct TSuiteProgram {
  const char* Name;                 // suite/<Name>.qbas
  TExpectations (*Model)();
  // Interrupts the test takes at the program's checkpoints ("RJMP $"), one
  // per checkpoint in order: 0 for the device's vector A, 1 for B.
  std::vector<int> Interrupts = {};
  // A fault of the compiler the program shows and that is not mended yet:
  // the case is skipped with this note (QB_SUITE_KNOWN_FAULTS=1 runs it),
  // under the option sets whose names start with KnownFaultIn only, or under
  // all of them.
  const char* KnownFault = nullptr;
  const char* KnownFaultIn = nullptr;
  // The program runs Timer0 with its overflow interrupt (vector B): simavr
  // runs the device's timer; our simulator, which has no timers, takes
  // interrupt B every kTimerPeriod instructions while interrupts are on.
  bool Timer0 = false;
  // Two routines the program places more than 2K words apart (beyond the
  // reach of RCALL), which the listing must show.
  std::pair<const char*, const char*> FarApart = {nullptr, nullptr};
};

const TSuiteProgram kPrograms[] = {
    {"arith", ArithModel},
    {"relations", RelationsModel},
    {"loops", LoopsModel},
    {"arrays", ArraysModel},
    {"records", RecordsModel},
    {"routines", RoutinesModel},
    {"bits", BitsModel},
    {"pointers", PointersModel},
    {"flashconst", FlashConstModel},
    {"strings", StringsModel},
    {"interrupts", InterruptsModel, {0, 1, 0, 1}},
    {"muldiv", MulDivModel},
    {"widearrays", WideArraysModel},
    {"floats", FloatsModel},
    {"widening", WideningModel},
    {"recursiveproc", RecursiveProcModel},
    {"routineptr", RoutinePtrModel},
    {"callargs", CallArgsModel},
    {"cmpstore", CmpStoreModel},
    {"heap", HeapModel},
    {"copies", CopiesModel},
    {"farcopies", FarCopiesModel},
    {"startup", StartupModel},
    {"floatconv", FloatConvModel},
    {"byreflong", ByRefLongModel},
    {"routineptrcalls", RoutinePtrCallsModel},
    {"structresults", StructResultsModel},
    {"handlerfields", HandlerFieldsModel},
    {"ssaloops", SsaLoopsModel},
    {"truefalse", TrueFalseModel},
    {"narrowindex", NarrowIndexModel},
    {"mixedexprs", MixedExprsModel},
    {"smithfaults", SmithFaultsModel},
    {"smithfaults2", SmithFaults2Model},
    {"smithfaults3", SmithFaults3Model},
    {"spillsecond", SpillSecondModel},
    {"constrelations", ConstRelationsModel},
    {"narrowcopy", NarrowCopyModel},
    {"isrparams", IsrParamsModel, {}, nullptr, nullptr, true},
    {"strcut", StrCutModel},
    // Strings of an array at computed indexes; concatenations whose right
    // operand is the target's text reached another way.
    {"strarrays", StrArraysModel},
    {"strselfright", StrSelfRightModel},
    // Members of record function results read inside larger expressions;
    // open strings copied on their own.
    {"recmembers", RecMembersModel},
    {"opencopies", OpenCopiesModel},
    {"openwrites", OpenWritesModel},
    // String copies called from far on a device without CALL.
    {"farstrcalls", FarStrCallsModel},
    {"heapfar", HeapFarModel, {}, nullptr, nullptr, false, {"___HeapRound", "___HeapAlloc"}},
    // Parts and bits of values reached through references, pointers and
    // computed indexes; bit tests of parameters.
    {"refparts", RefPartsModel},
    {"parambits", ParamBitsModel},
    // Identity operations under casts, views of by-value parameters under
    // -SSA, 32-bit subtraction layouts, stores through pointers, call results
    // and folded float conversions.
    {"identitycasts", IdentityCastsModel},
    {"paramviews", ParamViewsModel},
    {"longsubtract", LongSubtractModel},
    {"pointerbits", PointerBitsModel},
    {"callresult", CallResultModel},
    {"floatfold", FloatFoldModel},
    // Bits read through pointers beside element addresses; bits, selectors
    // and bit views in the forms of assignment and in float operations.
    {"bitthroughz", BitThroughZModel},
    {"bitassign", BitAssignModel},
    // Expressions read again after a part of their variable was written.
    {"partwrites", PartWritesModel},
    // Identity casts of parts of by-value parameters read after a call.
    {"paramviewcasts", ParamViewCastsModel},
    // Frames beyond the reach of LDD and STD.
    {"bigframes", BigFramesModel},
    {"mainframe", MainFrameModel},
    // A narrowing cast of a value combined with the value itself.
    {"castoperands", CastOperandsModel},
    // Argument loads that close a cycle, with pushed arguments.
    {"paramcycles", ParamCyclesModel},
    // Concatenations of many parts, of and into strings passed by reference,
    // with characters of known value; characters of GetVersion and
    // GetDateTime.
    {"concatparts", ConcatPartsModel},
    {"concatbyref", ConcatByRefModel},
    {"concatchar", ConcatCharModel},
    {"versionindex", VersionIndexModel},
};

struct TSuiteDevice {
  const char* Name;
  bool Avr2;  // no MOVW, LPM Rd,Z, MUL or JMP/CALL: checked by avr-objdump -m avr2; simavr has no such core
  int64_t Vectors[2];  // word addresses of the vectors INT0 (A) and TIMER0_OVF (B)
  bool Mul;            // has MUL: links the hardware-multiply library where a program names it
  // avr-objdump -m for the checks of the listing, the map and the call-depth
  // report; null where they do not run.
  const char* Architecture;
};

const TSuiteDevice kDevices[] = {
    {"ATmega328P", false, {0x02, 0x20}, true, "avr5"},
    {"ATtiny85", false, {0x01, 0x05}, false, "avr25"},
    {"ATmega2560", false, {0x02, 0x2E}, true, "avr6"},
    {"AT90S8515", true, {0x01, 0x07}, false, nullptr},
};

// Option sets. Every build writes the listing with its symbol list and the
// disassembly map, and the call-depth report (-DBG); the output digits
// change no code. Without -O the linker writes every column, the constant
// data, the source lines and the symbol list, at the default level 3; the
// digits 0111111 ask for the same at level 0 (the last digit).
struct TOptionSet {
  const char* Name;
  std::vector<std::string> Options;
};

const TOptionSet kOptionSets[] = {
    {"O0", {"-DBG", "-O01111110"}},
    {"Odefault", {"-DBG"}},
    {"Odefault_SSA", {"-DBG", "-SSA"}},
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool LibraryPresent(const std::string& library) {
  return std::filesystem::exists(std::string(QB_COMPILER_DIR) + "/Uses/LTE64KW/" + library + ".qbas");
}

// Runs a program that the test interrupts at its checkpoints: at each one
// the interrupt of the list is taken (after Resume, so that it returns past
// the checkpoint); the stack pointer must stand where it stood at the first
// checkpoint every time and at the end, so every entry and exit is balanced.
TProgramRun RunWithInterrupts(const std::string& hexFile, const TSuiteDevice& device, bool simavr,
                              const std::vector<int>& interrupts) {
  TProgramRun r;
  TProgramSession s(hexFile, device.Name, simavr);
  if (!s.Ok()) {
    r.Error = s.Error();
    return r;
  }
  int64_t stackAtFirst = -1;
  for (int which : interrupts) {
    if (s.RunToCheckpoint() < 0) {
      r.Error = s.Error();
      return r;
    }
    if (stackAtFirst < 0) stackAtFirst = s.StackPointer();
    if (s.StackPointer() != stackAtFirst) {
      r.Error = "the stack pointer moved between checkpoints: " + std::to_string(s.StackPointer()) + " after " +
                std::to_string(stackAtFirst);
      return r;
    }
    s.Resume();
    s.EnterInterrupt(device.Vectors[which]);
  }
  if (s.RunToCheckpoint() < 0) {
    r.Error = s.Error();
    return r;
  }
  if (s.StackPointer() != stackAtFirst) {
    r.Error = "the stack pointer at the end is " + std::to_string(s.StackPointer()) + ", at the checkpoints " +
              std::to_string(stackAtFirst);
    return r;
  }
  r.Finished = true;
  r.Data.resize(s.RamEnd() + 1);
  for (uint32_t a = 0; a <= s.RamEnd(); ++a) r.Data[a] = s.Read(a);
  return r;
}

// Instructions between two interrupts our simulator raises in place of a
// timer: a prime, so that the interrupts fall on every instruction of a
// short loop in turn.
constexpr int64_t kTimerPeriod = 97;

// Runs the program in our simulator to its final loop, taking interrupt B
// every kTimerPeriod instructions when the I flag is set, as the core takes
// an interrupt: the return address onto the stack, I cleared, the vector.
TProgramRun RunWithTimer(const std::string& hexFile, const TSuiteDevice& device, int64_t budget = 50'000'000) {
  TProgramRun r;
  TProgramSession s(hexFile, device.Name, false);
  if (!s.Ok()) {
    r.Error = s.Error();
    return r;
  }
  THexImage image;
  r.Error = LoadIntelHexFile(hexFile, image);
  if (!r.Error.empty()) return r;
  TAvrCore* core = s.Core();
  TExecuteLimits limits;
  limits.Budget = kTimerPeriod;
  limits.StopWords = SelfJumps(image);
  for (int64_t done = 0; done < budget;) {
    const TExecuteResult run = core->Execute(limits);
    done += run.Instructions;
    if (run.Reason == esAddress) {
      r.Finished = true;
      break;
    }
    if (run.Reason != esBudget) {
      r.Error = "the program stopped (error, BREAK or SLEEP)";
      return r;
    }
    if (core->GetFlag(7) != 0) s.EnterInterrupt(device.Vectors[1]);
  }
  if (!r.Finished) r.Error = "the instruction budget ran out";
  r.Data.resize(s.RamEnd() + 1);
  for (uint32_t a = 0; a <= s.RamEnd(); ++a) r.Data[a] = s.Read(a);
  return r;
}

// The program's run against its model: the build reports no error, the
// image holds only instructions the device has, and both simulators end the
// run with the model's values in the globals the listing places.
void CheckModelValues(const TSuiteProgram& program, const TSuiteDevice& device, const TBuiltProgram& b,
                      const std::string& name) {
  // Every suite program is valid: its build reports no error (message
  // numbers 300 to 399), not even one that leaves the build standing.
  {
    std::istringstream lines(b.Output);
    for (std::string line; std::getline(lines, line);)
      if (line.size() > 4 && line[0] == '3' && std::isdigit(static_cast<unsigned char>(line[1])) &&
          std::isdigit(static_cast<unsigned char>(line[2])) && line[3] == '\t')
        ADD_FAILURE() << "the build reports an error: " << line;
  }

  for (const std::string& problem : VerifyBuiltImage(b, name)) ADD_FAILURE() << problem;
  if (device.Avr2)
    for (const std::string& problem : CheckWithObjdumpAvr2(b, name)) ADD_FAILURE() << "avr-objdump: " << problem;

  const auto symbols = ReadListingSymbols(b.Folder + name + ".lst");
  if (program.FarApart.first != nullptr) {
    const auto first = symbols.find(program.FarApart.first), second = symbols.find(program.FarApart.second);
    ASSERT_TRUE(first != symbols.end() && second != symbols.end()) << "the listing does not place both routines";
    EXPECT_GT(std::abs(first->second.Address - second->second.Address), 2048)
        << program.FarApart.first << " and " << program.FarApart.second << " lie within reach of RCALL";
  }
  std::vector<TProgramRun> runs;
  std::vector<std::string> runNames;
  const bool interrupted = !program.Interrupts.empty();
  runs.push_back(program.Timer0 ? RunWithTimer(b.HexFile, device)
                 : interrupted    ? RunWithInterrupts(b.HexFile, device, false, program.Interrupts)
                                  : RunInOurSimulator(b.HexFile, device.Name));
  runNames.push_back("our simulator");
  if (!device.Avr2) {
    ASSERT_TRUE(SimavrKnows(device.Name)) << device.Name;
    runs.push_back(interrupted ? RunWithInterrupts(b.HexFile, device, true, program.Interrupts)
                               : RunInSimavr(b.HexFile, device.Name));
    runNames.push_back("simavr");
  }
  const TExpectations expected = program.Model();
  for (size_t r = 0; r < runs.size(); ++r) {
    SCOPED_TRACE(runNames[r]);
    ASSERT_TRUE(runs[r].Finished) << runs[r].Error;
    for (const TExpect& e : expected) {
      // "name+k": the k-th byte after the global's start.
      const size_t plus = e.Var.find('+');
      const std::string var = e.Var.substr(0, plus);
      const int64_t offset = plus == std::string::npos ? 0 : std::stoll(e.Var.substr(plus + 1));
      const auto it = symbols.find("_" + var);
      ASSERT_NE(it, symbols.end()) << "the listing does not place " << var;
      if (plus == std::string::npos) {
        EXPECT_EQ(it->second.Size, e.Size) << var;
      }
      const uint64_t mask = e.Size >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * e.Size)) - 1;
      EXPECT_EQ(runs[r].Value(static_cast<uint32_t>(it->second.Address + offset), e.Size),
                static_cast<uint64_t>(e.Value) & mask)
          << e.Var;
    }
  }
}

// The programs: the suite's (with their models) and the examples (whose
// outputs alone are checked).
std::vector<std::string> ProgramSources() {
  std::vector<std::string> out;
  for (const char* folder : {"/tests/programs/suite", "/examples"}) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::string(QB_SOURCE_DIR) + folder, ec))
      if (e.path().extension() == ".qbas") found.push_back(e.path().string());
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

const TSuiteProgram* ModelOf(const std::string& program) {
  for (const TSuiteProgram& p : kPrograms)
    if (program == p.Name) return &p;
  return nullptr;
}

struct TSuiteCase {
  std::string Path;  // the program's source
  size_t Device;
  size_t Options;
};

void PrintTo(const TSuiteCase& c, std::ostream* os) {
  *os << std::filesystem::path(c.Path).filename().string() << " on " << kDevices[c.Device].Name << ", "
      << kOptionSets[c.Options].Name;
}

// Every program on every device it is built for, at every level, where it
// has a model or the device takes the output checks.
std::vector<TSuiteCase> SuiteCases() {
  std::vector<TSuiteCase> out;
  for (const std::string& path : ProgramSources()) {
    const std::string program = std::filesystem::path(path).stem().string();
    for (size_t d = 0; d < std::size(kDevices); ++d) {
      if (!SuiteBuiltFor(program, kDevices[d].Name)) continue;
      if (ModelOf(program) == nullptr && kDevices[d].Architecture == nullptr) continue;
      for (size_t o = 0; o < std::size(kOptionSets); ++o) out.push_back({path, d, o});
    }
  }
  return out;
}

class ProgramSuite : public testing::TestWithParam<TSuiteCase> {};

// One build per program, device and level; its run is held against the
// program's model and its outputs are checked (output_checks.h).
TEST_P(ProgramSuite, RunsToTheModelsValuesAndWritesItsOutputs) {
  const std::string program = std::filesystem::path(GetParam().Path).stem().string();
  const TSuiteProgram* model = ModelOf(program);
  const TSuiteDevice& device = kDevices[GetParam().Device];
  const TOptionSet& options = kOptionSets[GetParam().Options];
  std::string knownFault;
  if (model != nullptr && model->KnownFault != nullptr && std::getenv("QB_SUITE_KNOWN_FAULTS") == nullptr &&
      (model->KnownFaultIn == nullptr || std::string(options.Name).rfind(model->KnownFaultIn, 0) == 0))
    knownFault = model->KnownFault;
  if (!knownFault.empty() && device.Architecture == nullptr) GTEST_SKIP() << "known fault: " << knownFault;
  if (const TSuiteNeeds* needs = SuiteNeedsOf(program))
    for (const char* library : needs->Libraries)
      if (!LibraryPresent(library)) GTEST_SKIP() << "the run-time library " << library << " is not there yet";

  const std::string source = ReadFile(GetParam().Path);
  ASSERT_FALSE(source.empty()) << GetParam().Path;
  const std::string name = program + "_" + options.Name;
  // Without a project file the libraries a program links are named on the
  // command line: a suite program's those its row names, so that a call of
  // a library routine the row does not name fails the link; an example's
  // every math library.
  std::vector<std::string> arguments = options.Options;
  if (model == nullptr)
    for (const std::string& library : program_outputs::MathLibraries(device.Mul)) arguments.push_back(library);
  for (const std::string& library : SuiteLibraries(program, device.Mul)) arguments.push_back(library + ".qcl");
  // An operation the code generator has no code for fails the build.
  const TBuiltProgram b = BuildProgram(source, device.Name, arguments, name);
  ASSERT_TRUE(b.Ok) << b.Output;

  if (model != nullptr && knownFault.empty()) {
    SCOPED_TRACE("the model's values");
    CheckModelValues(*model, device, b, name);
  }
  if (device.Architecture != nullptr) {
    SCOPED_TRACE("the listing, the map and the call-depth report");
    program_outputs::CheckProgramOutputs(b, name, program, device.Architecture, options.Name);
  }
  if (!knownFault.empty()) GTEST_SKIP() << "known fault: " << knownFault;
}

std::string CaseName(const testing::TestParamInfo<TSuiteCase>& info) {
  return std::filesystem::path(info.param.Path).stem().string() + "_" + kDevices[info.param.Device].Name + "_" +
         kOptionSets[info.param.Options].Name;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramSuite, testing::ValuesIn(SuiteCases()), CaseName);

// The cases come from the folder: every model has its program there.
TEST(ProgramSuiteTable, EveryModelHasItsProgram) {
  const std::vector<std::string> sources = ProgramSources();
  for (const TSuiteProgram& p : kPrograms)
    EXPECT_NE(std::find(sources.begin(), sources.end(),
                        std::string(QB_SOURCE_DIR) + "/tests/programs/suite/" + p.Name + ".qbas"),
              sources.end())
        << p.Name;
}

}  // namespace
}  // namespace test_suite
}  // namespace qb::test
