// qbavr on inputs a user meets by mistake (a mistyped device, a forgotten
// "main:", a branch in inline assembly beyond its reach) and on two it must
// build (a bit variable at a fixed address, a search path without a project
// name): each says what is wrong in its own numbered message, never an
// internal error or a damaged library file, and a build that succeeds names
// its outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace qb::test {
namespace test_driver_messages {
namespace {

namespace fs = std::filesystem;

fs::path Fresh(const std::string& name) {
  const fs::path dir = ProgramScratch() / ("driver-messages-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// qbavr run in `dir` with the arguments; its output and exit code.
int Qbavr(const fs::path& dir, const std::string& args, std::string& out) {
  return RunShell("cd " + ShellQuote(dir.string()) + " && " + ShellQuote(std::string(QB_COMPILER_DIR) + "/qbavr") +
                      " " + args,
                  out);
}

// Inline assembly after "main:": a label, `nops` NOPs, then `branch`.
std::string AsmProgram(const std::string& name, int nops, const std::string& branch) {
  std::string text = "program " + name + "\r\nmain:\r\n  asm\r\n  back:\r\n";
  for (int k = 0; k < nops; ++k) text += "    NOP\r\n";
  return text + "    " + branch + "\r\n  end asm\r\nend.\r\n";
}

const char* const kNoMain =
    "program nomain\r\n"
    "dim a as byte\r\n"
    "sub procedure Store()\r\n"
    "  a = 1\r\n"
    "end sub\r\n"
    "end.\r\n";

const char* const kPlain =
    "program p\r\n"
    "dim a as byte\r\n"
    "main:\r\n"
    "  a = 7\r\n"
    "end.\r\n";

TEST(DriverMessages, BadInputsAreNamedInTheirOwnMessages) {
  struct Case {
    const char* Name;
    std::string Source;    // written as <name>.qbas
    std::string Args;      // before the source name
    std::string Expected;  // a line of the output
  } cases[] = {
      {"p", kPlain, "-PATmega238P -FO8", "error[340](, Line: 0, Column: 0): File 'ATmega238P.qbas' not found\r\r\n"},
      {"nomain", kNoMain, "-PATmega328P -FO8",
       "304\t6/1\tnomain.qbas\tSyntax error: Expected \"main:\" but \"end\" found\xFF\r\n"},
      {"distant", AsmProgram("distant", 70, "BRNE back"), "-PATmega328P -FO8",
       "error[323](distant.qbas, Line: 75, Column: 0): Argument is out of range (BRNE in main: its target lies "
       "-71 words away, it reaches -64 to +63)\r\r\n"},
      {"number", AsmProgram("number", 0, "BRNE 5000"), "-PATmega328P -FO8",
       "error[323](number.qbas, Line: 5, Column: 0): Argument is out of range (BRNE in main: its target lies "
       "5000 words away, it reaches -64 to +63)\r\r\n"},
      {"rjmp", AsmProgram("rjmp", 0, "RJMP 5000"), "-PATmega328P -FO8",
       "error[323](rjmp.qbas, Line: 5, Column: 0): Argument is out of range (RJMP in main: its target lies "
       "5000 words away, it reaches -2048 to +2047)\r\r\n"},
      {"bare", AsmProgram("bare", 0, "BRNE"), "-PATmega328P -FO8",
       "313\t5/1\tbare.qbas\tInvalid ASM instruction: \"BRNE\"\xFF\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    const fs::path dir = Fresh(k.Name);
    WriteUnit(dir.string() + "/", std::string(k.Name) + ".qbas", k.Source);
    std::string out;
    EXPECT_EQ(Qbavr(dir, k.Args + " " + k.Name + ".qbas", out), 1) << out;
    EXPECT_NE(out.find(k.Expected), std::string::npos) << out;
    EXPECT_EQ(out.find("Internal error"), std::string::npos) << out;
    EXPECT_EQ(out.find("corrupted"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir / (std::string(k.Name) + ".hex")));
  }
}

// A bit variable at a fixed address is bit 0 of that byte, and no other
// variable is placed on the byte.
TEST(DriverMessages, BitVariableAtAFixedAddressLinksAndHoldsItsByte) {
  const fs::path dir = Fresh("bitabs");
  WriteUnit(dir.string() + "/", "bitabs.qbas",
            "program bitabs\r\n"
            "dim flag as bit absolute 0x100\r\n"
            "dim mark as byte\r\n"
            "dim copy as byte\r\n"
            "main:\r\n"
            "  mark = 0x10\r\n"
            "  flag = 1\r\n"
            "  if flag = 1 then\r\n"
            "    mark = mark + 0x20\r\n"
            "  end if\r\n"
            "  copy = flag\r\n"
            "end.\r\n");
  std::string out;
  ASSERT_EQ(Qbavr(dir, "-PATmega328P -FO8 bitabs.qbas", out), 0) << out;
  EXPECT_EQ(out.find("corrupted"), std::string::npos) << out;
  const TProgramRun run = RunInOurSimulator((dir / "bitabs.hex").string(), "ATmega328P");
  ASSERT_TRUE(run.Finished) << run.Error;
  EXPECT_EQ(run.Byte(0x100), 0x01);  // the flag alone
  EXPECT_EQ(run.Byte(0x101), 0x30);  // mark, after the flag's byte
  EXPECT_EQ(run.Byte(0x102), 0x01);  // copy
}

// A main source found on a search path, without -N: the project and its
// outputs are named after the source, as for a source named as it stands.
TEST(DriverMessages, SearchPathWithoutProjectNameNamesTheOutputsAfterTheSource) {
  const fs::path dir = Fresh("searchpath");
  fs::create_directories(dir / "src");
  fs::create_directories(dir / "elsewhere");
  WriteUnit((dir / "src").string() + "/", "p.qbas", kPlain);
  std::string out;
  ASSERT_EQ(Qbavr(dir / "elsewhere", "-PATmega328P -FO8 -DBG -SP" + (dir / "src").string() + "/ p.qbas", out), 0)
      << out;
  EXPECT_NE(out.find("\tProject 'p.qbpav' completed: "), std::string::npos) << out;
  for (const char* name : {"p.hex", "p.dbg", "p.lst"}) EXPECT_TRUE(fs::exists(dir / "src" / name)) << name;
  for (const fs::path& folder : {dir / "src", dir / "elsewhere"})
    for (const char* nameless : {".hex", ".dbg", ".lst"}) EXPECT_FALSE(fs::exists(folder / nameless)) << nameless;
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

}  // namespace
}  // namespace test_driver_messages
}  // namespace qb::test
