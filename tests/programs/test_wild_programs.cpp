// Programs that run wild (a jump into nowhere, a return through an
// overwritten stack, a far read through a garbage RAMPZ:Z, an interrupt taken
// with the stack pointer outside the RAM) are reported by the program runner
// as runs that did not finish, with the reason; the test program itself goes
// on to the next test. Without the runner's guard simavr reads past its flash
// and takes the whole test program down, hiding every test after it. The
// programs are assembled by avr-as (the final loop, RJMP to itself, as a
// word: the object file is not linked).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/program_run.h"

namespace qb::test {
namespace test_wild_programs {
namespace {

// Assembles `source` for `mcu` into an Intel HEX file; its name, or "" when
// the assembler failed (the test then fails with its output).
std::string Assemble(const std::string& name, const std::string& mcu, const std::string& source) {
  const std::filesystem::path folder = ProgramScratch() / "wild";
  std::filesystem::create_directories(folder);
  const std::string base = (folder / name).string();
  std::ofstream(base + ".s") << source;
  std::string output;
  const int code = RunShell("avr-as -mmcu=" + mcu + " -o " + ShellQuote(base + ".o") + " " + ShellQuote(base + ".s") +
                                " && avr-objcopy -O ihex " + ShellQuote(base + ".o") + " " + ShellQuote(base + ".hex"),
                            output);
  EXPECT_EQ(code, 0) << output;
  return code == 0 ? base + ".hex" : std::string();
}

TEST(WildPrograms, AreReportedAndTheTestsGoOn) {
  if (!SimavrKnows("ATmega2560")) GTEST_SKIP() << "simavr is not built in";
  struct Case {
    const char* Name;
    const char* Device;
    const char* Mcu;
    const char* Source;
    const char* Why;  // part of the reason the runner gives
  } cases[] = {
      {"jump into nowhere", "ATmega328P", "atmega328p", "jmp 0x3ffff0\n.word 0xcfff  ; rjmp .-2\n", "ran out of the flash"},
      {"return through an overwritten stack", "ATmega328P", "atmega328p",
       "ldi r16, 0xff\npush r16\npush r16\nret\n.word 0xcfff  ; rjmp .-2\n", "ran out of the flash"},
      {"far read through a garbage RAMPZ:Z", "ATmega2560", "atmega2560",
       "ldi r16, 0xff\nout 0x3b, r16\nldi r30, 0xff\nldi r31, 0xff\nelpm r0, Z\n.word 0xcfff  ; rjmp .-2\n",
       "reads the flash past its end"},
      {"store through a pointer gone astray", "ATmega2560", "atmega2560",
       "ldi r26, 0xff\nldi r27, 0xff\nst X, r0\n.word 0xcfff  ; rjmp .-2\n", "core crashed"},
      {"flash write through a garbage RAMPZ:Z", "ATmega2560", "atmega2560",
       "ldi r16, 0xff\nout 0x3b, r16\nldi r30, 0x00\nldi r31, 0xf0\nldi r16, 0x05\nout 0x37, r16\nspm\n"
       ".word 0xcfff  ; rjmp .-2\n",
       "writes the flash past its end"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    const std::string hex = Assemble("wild", k.Mcu, k.Source);
    ASSERT_FALSE(hex.empty());
    const TProgramRun run = RunInSimavr(hex, k.Device, 100'000);
    EXPECT_FALSE(run.Finished);
    EXPECT_NE(run.Error.find(k.Why), std::string::npos) << run.Error;
    TProgramSession session(hex, k.Device, true);
    ASSERT_TRUE(session.Ok()) << session.Error();
    EXPECT_LT(session.RunToCheckpoint(100'000), 0);
    EXPECT_NE(session.Error().find(k.Why), std::string::npos) << session.Error();
  }

  // A program that sets its stack pointer outside the RAM and stops at a
  // checkpoint, where the test takes an interrupt: nothing is pushed into
  // memory past the RAM, and the session fails with the reason.
  const std::string hex = Assemble("sp", "atmega328p", "ldi r16, 0xff\nout 0x3d, r16\nout 0x3e, r16\n.word 0xcfff  ; rjmp .-2\n");
  ASSERT_FALSE(hex.empty());
  TProgramSession session(hex, "ATmega328P", true);
  ASSERT_GE(session.RunToCheckpoint(100), 0) << session.Error();
  session.Resume();
  session.EnterInterrupt(1);
  EXPECT_FALSE(session.Ok());
  EXPECT_NE(session.Error().find("stack pointer stands outside the RAM (0xffff)"), std::string::npos)
      << session.Error();
  EXPECT_EQ(session.Read(0xFFFF), 0);
}

}  // namespace
}  // namespace test_wild_programs
}  // namespace qb::test
