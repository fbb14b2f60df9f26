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

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "suite_support.h"
#include "tests/support/program_run.h"

namespace qb::test {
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

// ---------------------------------------------------------------------------
// The tables.

// Run-time libraries a program needs beyond the code the compiler emits
// inline; the program is skipped while the library's source is missing.
struct TSuiteProgram {
  const char* Name;                 // suite/<Name>.qbas
  TExpectations (*Model)();
  std::vector<const char*> Libraries;  // sources in Uses/ the program needs
  std::vector<const char*> Devices;    // only these devices (empty: all)
};

const TSuiteProgram kPrograms[] = {
    {"arith", ArithModel, {}, {}},
    {"relations", RelationsModel, {}, {}},
    {"loops", LoopsModel, {}, {}},
};

struct TSuiteDevice {
  const char* Name;
  bool Avr2;  // no MOVW, LPM Rd,Z, MUL or JMP/CALL: checked by avr-objdump -m avr2; simavr has no such core
};

const TSuiteDevice kDevices[] = {
    {"ATmega328P", false},
    {"ATtiny85", false},
    {"ATmega2560", false},
    {"AT90S8515", true},
};

// Option sets. Every build writes the listing with its symbol list and the
// disassembly map (-DBG and the output digits 0001110: address column,
// listing, symbol list), which do not change the code; the last digit is the
// optimisation level (3 is the level without -O).
struct TOptionSet {
  const char* Name;
  std::vector<std::string> Options;
};

const TOptionSet kOptionSets[] = {
    {"O0", {"-DBG", "-O0001110"}},
    {"Odefault", {"-DBG", "-O0001113"}},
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

using TSuiteCase = std::tuple<size_t, size_t, size_t>;

class ProgramSuite : public testing::TestWithParam<TSuiteCase> {};

TEST_P(ProgramSuite, RunsToTheModelsValues) {
  const TSuiteProgram& program = kPrograms[std::get<0>(GetParam())];
  const TSuiteDevice& device = kDevices[std::get<1>(GetParam())];
  const TOptionSet& options = kOptionSets[std::get<2>(GetParam())];
  if (!program.Devices.empty() &&
      std::find_if(program.Devices.begin(), program.Devices.end(),
                   [&](const char* d) { return std::string(d) == device.Name; }) == program.Devices.end())
    GTEST_SKIP() << program.Name << " is not built for " << device.Name;
  for (const char* library : program.Libraries)
    if (!LibraryPresent(library)) GTEST_SKIP() << "the run-time library " << library << " is not there yet";

  const std::string source = ReadFile(std::string(QB_SOURCE_DIR) + "/tests/programs/suite/" + program.Name + ".qbas");
  ASSERT_FALSE(source.empty()) << program.Name;
  const std::string name = std::string(program.Name) + "_" + options.Name;
  const TBuiltProgram b = BuildProgram(source, device.Name, options.Options, name);
  ASSERT_TRUE(b.Ok) << b.Output;

  for (const std::string& problem : VerifyBuiltImage(b, name)) ADD_FAILURE() << problem;
  if (device.Avr2)
    for (const std::string& problem : CheckWithObjdumpAvr2(b, name)) ADD_FAILURE() << "avr-objdump: " << problem;

  const auto symbols = ReadListingSymbols(b.Folder + name + ".lst");
  std::vector<TProgramRun> runs;
  std::vector<std::string> runNames;
  runs.push_back(RunInOurSimulator(b.HexFile, device.Name));
  runNames.push_back("our simulator");
  if (!device.Avr2) {
    ASSERT_TRUE(SimavrKnows(device.Name)) << device.Name;
    runs.push_back(RunInSimavr(b.HexFile, device.Name));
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

std::string CaseName(const testing::TestParamInfo<TSuiteCase>& info) {
  return std::string(kPrograms[std::get<0>(info.param)].Name) + "_" + kDevices[std::get<1>(info.param)].Name + "_" +
         kOptionSets[std::get<2>(info.param)].Name;
}

INSTANTIATE_TEST_SUITE_P(Suite, ProgramSuite,
                         testing::Combine(testing::Range<size_t>(0, std::size(kPrograms)),
                                          testing::Range<size_t>(0, std::size(kDevices)),
                                          testing::Range<size_t>(0, std::size(kOptionSets))),
                         CaseName);

}  // namespace
}  // namespace qb::test
