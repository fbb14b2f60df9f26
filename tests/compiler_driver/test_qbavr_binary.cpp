// The built qbavr executable: its exact console bytes and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver_fixture.h"

namespace qb::test {
namespace test_qbavr_binary {
namespace {

// The path is joined by literal concatenation, so QB_COMPILER_DIR must be defined as a string
// literal.
TRunResult RunQbavr(const std::vector<std::string>& args) {
  return RunProgram(QB_COMPILER_DIR "/qbavr", args);
}

// Returns the expected output as raw bytes, so that line ends such as CR CR LF take part in the
// comparison.
std::string Golden(const char* name) {
  return ReadFileBytes(std::string(QB_TEST_DATA_DIR) + "/golden/compiler_driver/" + name);
}

TEST(QbavrBinary, NoArgumentsPrintsUsageAndDeviceMissing) {
  TRunResult r = RunQbavr({});
  EXPECT_EQ(r.Out, Golden("no_arguments.out"));
  EXPECT_TRUE(r.Exited);
  EXPECT_EQ(r.Code, 1);
}

// The whole output is compared, so an additional message fails the test just as a missing one
// does.
TEST(QbavrBinary, ShortFormIllegalFileType) {
  TRunResult r = RunQbavr({"-MSF", "-PATmega16", "main.BAS"});
  EXPECT_EQ(r.Out, Golden("short_illegal_file_type.out"));
  EXPECT_EQ(r.Code, 1);
}

TEST(QbavrBinary, BadInputEndsTheRunWithAMessage) {
  TScratch s;
  // The explicit length of 20 keeps the leading NUL in the file. The section header is never
  // closed and Name has no value, so no device is read and the lookup falls back to UNKNOWN.qlk.
  WriteFile(s.Project / "bad.qbpav", std::string("\x00\xFF[DEVICE\r\nName\r\n=\r\n", 20));
  // Expected is only a part of the output. The last two cases give an overflowing clock, a level
  // far beyond any integer type and a device name of 100,000 characters; the run must still get as
  // far as reporting the missing source.
  struct Case {
    std::vector<std::string> Args;
    std::string Expected;
  } cases[] = {
      {{"-Q"}, "error[350]( , Line: 0, Column: 0): Unknown commmand line Option: 'Q'\r\r\n"
               "error[367](, Line: 0, Column: 0): invalid parameter string\r\r\n"},
      {{"-PATmega16", ""}, "error[367](, Line: 0, Column: 0): invalid parameter string\r\r\n"},
      {{"-"}, "error[350]( , Line: 0, Column: 0): Unknown commmand line Option: ''\r\r\n"},
      {{"-PATmega16", "-PF", "/nonexistent/x.qbpav"},
       "error[340]( , Line: 0, Column: 0): File '/nonexistent/x.qbpav' not found\r\r\n"},
      {{"-PF", s.ProjectFolder() + "bad.qbpav"},
       "error[340]( , Line: 0, Column: 0): File 'UNKNOWN.qlk' not found\r\r\n"},
      {{"-PATmega16", "-HEAP-", "m"},
       "error[458]( , Line: 0, Column: 0): Bad HEAP argument: '-'\r\r\n"},
      {{"-PATmega16", "-FO1e999", "-O99999999999999999999999999999999999999999999", "-SP/", "x.qbas"},
       "error[340](, Line: 0, Column: 0): File 'x.qbas' not found\r\r\n"
       "error[356](x.qbas, Line: 0, Column: 0): main function is not defined\r\r\n"},
      {{"-P" + std::string(100000, 'x'), "-SP/", "m.qbas"},
       "error[340](, Line: 0, Column: 0): File 'm.qbas' not found\r\r\n"
       "error[356](m.qbas, Line: 0, Column: 0): main function is not defined\r\r\n"},
  };
  for (const auto& k : cases) {
    TRunResult r = RunQbavr(k.Args);
    // The expected text labels a failure, since the arguments themselves can be 100,000 characters
    // long; the output shown is cut to 2000 for the same reason.
    EXPECT_TRUE(r.Exited) << k.Expected;
    EXPECT_EQ(r.Code, 1) << k.Expected;
    EXPECT_NE(r.Out.find(k.Expected), std::string::npos) << r.Out.substr(0, 2000);
  }
}

}  // namespace
}  // namespace test_qbavr_binary
}  // namespace qb::test
