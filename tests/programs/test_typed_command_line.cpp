// qbavr run the way a person types it: the main source named as it stands,
// without a search path and without a project name; the project is named
// after the source and its HEX file lands beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/program_run.h"

namespace qb::test {
namespace test_typed_command_line {
namespace {

namespace fs = std::filesystem;

// Leaves the value 0x2A at the first byte of the RAM and 0x1234 after it.
const char* const kBlink =
    "program blink\n"
    "dim mark as byte\n"
    "dim count as word\n"
    "main:\n"
    "  mark = 0x2A\n"
    "  count = 0x1200 + 0x34\n"
    "end.\n";

fs::path Fresh(const std::string& name) {
  const fs::path dir = ProgramScratch() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Qbavr() { return ShellQuote(std::string(QB_COMPILER_DIR) + "/qbavr"); }

// The HEX file runs and leaves the program's two globals at the start of
// the RAM (in either order).
void ExpectRuns(const fs::path& hex) {
  const TProgramRun run = RunInOurSimulator(hex.string(), "ATmega328P");
  ASSERT_TRUE(run.Finished) << run.Error;
  const bool markFirst = run.Byte(0x100) == 0x2A;
  EXPECT_EQ(markFirst ? run.Byte(0x100) : run.Byte(0x102), 0x2A);
  EXPECT_EQ(markFirst ? run.Value(0x101, 2) : run.Value(0x100, 2), 0x1234u);
}

TEST(TypedCommandLine, MainSourceInTheCurrentFolderWritesItsHexBesideIt) {
  const fs::path dir = Fresh("typed-here");
  WriteUnit(dir.string() + "/", "blink.qbas", kBlink);
  std::string out;
  const int code = RunShell("cd " + ShellQuote(dir.string()) + " && " + Qbavr() + " -PATmega328P -FO8 blink.qbas", out);
  ASSERT_EQ(code, 0) << out;
  EXPECT_NE(out.find("Project 'blink.qbpav' completed"), std::string::npos) << out;
  ASSERT_TRUE(fs::exists(dir / "blink.hex")) << out;
  ExpectRuns(dir / "blink.hex");
}

// A path to the source from another folder: the outputs follow the source,
// not the current folder.
TEST(TypedCommandLine, MainSourceByPathWritesItsHexBesideTheSource) {
  const fs::path dir = Fresh("typed-path");
  fs::create_directories(dir / "src");
  WriteUnit((dir / "src").string() + "/", "blink.qbas", kBlink);
  std::string out;
  const int code =
      RunShell("cd " + ShellQuote(dir.string()) + " && " + Qbavr() + " -PATmega328P -FO8 src/blink.qbas", out);
  ASSERT_EQ(code, 0) << out;
  EXPECT_TRUE(fs::exists(dir / "src" / "blink.hex")) << out;
  EXPECT_FALSE(fs::exists(dir / "blink.hex"));
  ExpectRuns(dir / "src" / "blink.hex");
}

// A source that is nowhere is still the missing main source, with exit
// code 1 and no output.
TEST(TypedCommandLine, MissingMainSourceFails) {
  const fs::path dir = Fresh("typed-missing");
  std::string out;
  const int code = RunShell("cd " + ShellQuote(dir.string()) + " && " + Qbavr() + " -PATmega328P -FO8 nothere.qbas", out);
  EXPECT_EQ(code, 1) << out;
  EXPECT_TRUE(fs::is_empty(dir));
}

// The IDE's form keeps its meaning: with -SP the search path's source wins
// over a file of the same name in the current folder, and -N names the
// outputs.
TEST(TypedCommandLine, SearchPathAndNameStillDecide) {
  const fs::path dir = Fresh("typed-ide");
  fs::create_directories(dir / "project");
  fs::create_directories(dir / "elsewhere");
  WriteUnit((dir / "project").string() + "/", "blink.qbas", kBlink);
  // A decoy in the current folder that would not compile.
  WriteUnit((dir / "elsewhere").string() + "/", "blink.qbas", "program blink\nmain:\n  nonsense here\nend.\n");
  std::string out;
  const std::string project = (dir / "project").string() + "/";
  const int code = RunShell("cd " + ShellQuote((dir / "elsewhere").string()) + " && " + Qbavr() +
                                " -PATmega328P -FO8 -N " + ShellQuote(project + "named.qbpav") + " -SP" +
                                ShellQuote(project) + " blink.qbas",
                            out);
  ASSERT_EQ(code, 0) << out;
  EXPECT_TRUE(fs::exists(dir / "project" / "named.hex")) << out;
  EXPECT_FALSE(fs::exists(dir / "project" / "blink.hex"));
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "blink.hex"));
  ExpectRuns(dir / "project" / "named.hex");
}

}  // namespace
}  // namespace test_typed_command_line
}  // namespace qb::test
