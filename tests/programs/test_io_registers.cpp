// A volatile variable assigned to itself is read and written back at every
// optimisation level: an I/O register in the I/O space (IN, OUT), one in
// data space (LDS, STS) and a volatile global. Writing a flag register back
// clears the flags read as ones; simavr models that for timer 0's overflow
// flag, so the run shows the flag cleared. avr-objdump's reading of the image
// shows each read immediately followed by the write of the same register.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "suite_support.h"
#include "tests/support/listing_walk.h"
#include "tests/support/program_run.h"

namespace qb::test {
namespace test_io_registers {
namespace {

// Timer 0 runs on the undivided clock until its overflow flag TOV0 (bit 0 of
// TIFR0, I/O address 0x15) is set, at most 200 rounds (our simulator has no
// timer: there the flag stays clear). TIFR0 = TIFR0 writes the flag back,
// which clears it.
const char* const kSource = R"(program ioself

dim waited, before, after as byte
dim vol as byte volatile

main:
  TCCR0B = 1
  waited = 0
  while ((TIFR0 and 1) = 0) and (waited < 200)
    waited = waited + 1
  wend
  before = TIFR0 and 1
  TIFR0 = TIFR0
  after = TIFR0 and 1
  UCSR0A = UCSR0A
  vol = 5
  vol = vol
end.
)";

struct TLevel {
  const char* Name;
  std::vector<std::string> Options;
};

const TLevel kLevels[] = {
    {"O0", {"-DBG", "-O0001110"}},
    {"Odefault", {"-DBG", "-O0001113"}},
    {"Odefault_SSA", {"-DBG", "-O0001113", "-SSA"}},
};

// True when some instruction `read` with operands "rN, <where>" is followed
// at once by `write` with "<where>, rN".
bool ReadThenWrittenBack(const std::map<int64_t, TObjdumpRow>& rows, const std::string& read,
                         const std::string& write, const std::string& where) {
  auto trimmed = [](std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
  };
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    const auto next = std::next(it);
    if (next == rows.end()) break;
    const std::string ops = trimmed(it->second.Operands);
    const size_t comma = ops.find(", ");
    if (it->second.Mnemonic != read || comma == std::string::npos || ops.substr(comma + 2) != where) continue;
    if (next->second.Mnemonic == write && trimmed(next->second.Operands) == where + ", " + ops.substr(0, comma))
      return true;
  }
  return false;
}

class VolatileSelfAssignment : public testing::TestWithParam<size_t> {};

TEST_P(VolatileSelfAssignment, ReadsAndWritesBack) {
  const TLevel& level = kLevels[GetParam()];
  const std::string name = std::string("ioself_") + level.Name;
  const TBuiltProgram b = BuildProgram(kSource, "ATmega328P", level.Options, name);
  ASSERT_TRUE(b.Ok) << b.Output;

  const auto symbols = ReadListingSymbols(b.Folder + name + ".lst");
  ASSERT_TRUE(symbols.count("_vol") && symbols.count("_before") && symbols.count("_after"));
  char volAddress[16];
  std::snprintf(volAddress, sizeof volAddress, "0x%04X", static_cast<unsigned>(symbols.at("_vol").Address));

  std::string error;
  const auto rows = ObjdumpRows(b.HexFile, "avr5", error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_TRUE(ReadThenWrittenBack(rows, "in", "out", "0x15")) << "TIFR0 is not read and written back";
  EXPECT_TRUE(ReadThenWrittenBack(rows, "lds", "sts", "0x00C0")) << "UCSR0A is not read and written back";
  EXPECT_TRUE(ReadThenWrittenBack(rows, "lds", "sts", volAddress)) << "vol is not read and written back";

  const TProgramRun ours = RunInOurSimulator(b.HexFile, "ATmega328P");
  ASSERT_TRUE(ours.Finished) << ours.Error;
  EXPECT_EQ(ours.Byte(static_cast<uint32_t>(symbols.at("_vol").Address)), 5);
  const TProgramRun simavr = RunInSimavr(b.HexFile, "ATmega328P");
  ASSERT_TRUE(simavr.Finished) << simavr.Error;
  EXPECT_EQ(simavr.Byte(static_cast<uint32_t>(symbols.at("_before").Address)), 1) << "TOV0 never came";
  EXPECT_EQ(simavr.Byte(static_cast<uint32_t>(symbols.at("_after").Address)), 0) << "TOV0 was not cleared";
  EXPECT_EQ(simavr.Byte(static_cast<uint32_t>(symbols.at("_vol").Address)), 5);
}

INSTANTIATE_TEST_SUITE_P(Levels, VolatileSelfAssignment, testing::Range<size_t>(0, std::size(kLevels)),
                         [](const testing::TestParamInfo<size_t>& info) { return kLevels[info.param].Name; });

}  // namespace
}  // namespace test_io_registers
}  // namespace qb::test
