// One small project built twice with the real qbavr of the build tree: once
// clean, once with an error typed on line 3.
#include <QTableView>

#include "platform/text.h"
#include "platform/user_folders.h"
#include "road_fixture.h"

namespace qb::test {
namespace test_real_build {
namespace {

using namespace qb::ide;

int RunShell(const std::string& command, std::string& out) {
  out.clear();
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  return ::pclose(p);
}

// The road runs the qbavr of the IDE folder in place of the fake tool.
void UseTheRealCompiler(TRoadFixture& f) {
  ::unsetenv("QB_FAKE_SCRIPT");
  ::unsetenv("QB_FAKE_RECORD");
  f.Road->SetCompilerPath("");
}

TEST(RealBuild, Atmega328pProjectBuildsThenReportsItsError) {
  const std::string good =
      "program demo\r\n"
      "\r\n"
      "dim k as byte\r\n"
      "\r\n"
      "main:\r\n"
      "  k = 1\r\n"
      "  k = k + 2\r\n"
      "end.\r\n";
  TRoadFixture f("ATMEGA328P", {{"demo.qbas", good}});
  UseTheRealCompiler(f);
  ASSERT_TRUE(f.S.P.SaveToFile(f.S.P.FileName));
  f.S.P.SetModified(false);

  ASSERT_EQ(f.Road->Build(false, false, true, false), 0) << ReadAll(f.S.P.LogFile);
  EXPECT_EQ(f.Last().Code, 103);
  EXPECT_EQ(f.Last().Text.rfind("Finished successfully: ", 0), 0u);
  EXPECT_EQ(f.List().Row(0).Code, 1);
  for (const std::string& file : {f.S.P.HexFile, f.S.P.ListFile, f.S.P.DebugFile})
    EXPECT_TRUE(fs::exists(file)) << file;
  const std::string dir = f.S.Root.string() + "/";
  const std::vector<std::string> outputs = {dir + "demo.hex", dir + "demo.asm", dir + "demo.lst", dir + "demo.log"};
  EXPECT_EQ(f.S.P.OutputFiles, outputs);
  // The log is the recorded lines of this build, CR LF ended.
  std::string expectedLog;
  for (size_t i = 1; i < f.List().Lines().size(); ++i) expectedLog += f.List().Lines()[i] + "\r\n";
  EXPECT_EQ(ReadAll(f.S.P.LogFile), expectedLog);
  // The HEX is a program a third-party disassembler reads.
  std::string dump;
  EXPECT_EQ(RunShell("avr-objdump -D -m avr5 -b ihex '" + f.S.P.HexFile + "'", dump), 0) << dump;
  EXPECT_NE(dump.find("<.sec1>:"), std::string::npos) << dump;

  // An error on line 3.
  WriteAll(f.S.Root / "demo.qbas", "program demo\r\n\r\ndim k as nosuchtype\r\n\r\nmain:\r\n  k = 1\r\nend.\r\n");
  EXPECT_NE(f.Road->Build(false, false, true, false), 0);
  EXPECT_EQ(f.Last().Code, 102);
  EXPECT_EQ(f.Last().Text.rfind("Finished (with errors): ", 0), 0u);
  const int32_t first = f.Road->Reader().FirstErrorIndex();
  ASSERT_GE(first, 0);
  const TIdeMessage& error = f.List().Row(first);
  EXPECT_EQ(error.Line, 3) << error.Text;
  EXPECT_GT(error.Column, 0) << error.Text;
  EXPECT_EQ(platform::LowerCase(fs::path(error.FileName).filename().string()), "demo.qbas");
  // The first error was opened at its line and column.
  EXPECT_EQ(f.Opens, (std::vector<int>{3, error.Column}));
  EXPECT_EQ(f.S.P.OutputFiles, outputs);
}

// A two-module project built through the IDE for the ATmega2560, then, in the
// same folder, for the ATtiny85 (the project's device changed, as Edit
// Project does): the module compiled for the first device, which multiplies
// through its hardware multiply routine, is compiled again, and the second
// program links and computes the product in the simulator.
TEST(RealBuild, DeviceChangeCompilesTheOtherModuleAgain) {
  const std::string helper =
      "module helper\r\n"
      "sub function Mul(dim a, b as word) as word\r\n"
      "implements\r\n"
      "sub function Mul(dim a, b as word) as word\r\n"
      "  result = a * b\r\n"
      "end sub\r\n"
      "end.\r\n";
  const std::string main =
      "program demo\r\n"
      "include helper\r\n"
      "dim r as word absolute 0x200\r\n"
      "dim va, vb as word\r\n"
      "main:\r\n"
      "  va = 300\r\n"
      "  vb = 7\r\n"
      "  r = Mul(va, vb)\r\n"
      "  asm\r\n    CLI\r\n    SLEEP\r\n  end asm\r\n"
      "end.\r\n";
  TRoadFixture f("ATMEGA2560", {{"demo.qbas", main}, {"helper.qbas", helper}});
  UseTheRealCompiler(f);
  for (const char* device : {"ATMEGA2560", "ATTINY85"}) {
    SCOPED_TRACE(device);
    f.S.P.SetDevice(device);
    ASSERT_TRUE(f.S.P.SaveToFile(f.S.P.FileName));
    f.S.P.SetModified(false);
    ASSERT_EQ(f.Road->Build(false, false, true, false), 0) << ReadAll(f.S.P.LogFile);
    std::string run;
    EXPECT_EQ(RunShell("'" + std::string(QB_BINARY_DIR) + "/tools/qbsim' -p " + device + " '" + f.S.P.HexFile +
                           "' -dump 0x200:0x201",
                       run),
              0)
        << run;
    EXPECT_NE(run.find("0200: 34 08"), std::string::npos) << run;  // 300 * 7
  }
}

// A project with two define files of one name, one beside it and one in a
// folder of its own, built through the IDE: the compiler reads each where the
// project keeps it (by name alone, it would read the first on the search
// paths twice), and the program takes the branches their names choose (1
// under each name, 2 without it), as qbsim reads back.
TEST(RealBuild, TheProjectsDefineFilesChooseTheBranches) {
  const std::string main =
      "program demo\r\n"
      "dim r as byte absolute 0x200\r\n"
      "dim s as byte absolute 0x201\r\n"
      "main:\r\n"
      "#ifdef MYDEF\r\n  r = 1\r\n#else\r\n  r = 2\r\n#endif\r\n"
      "#ifdef SHARED\r\n  s = 1\r\n#else\r\n  s = 2\r\n#endif\r\n"
      "  asm\r\n    CLI\r\n    SLEEP\r\n  end asm\r\n"
      "end.\r\n";
  TRoadFixture f("ATMEGA328P", {{"demo.qbas", main}});
  UseTheRealCompiler(f);
  const fs::path shared = ScratchFolder("shared") / "defs.pld";
  WriteAll(shared, "SHARED\r\n");
  WriteAll(f.S.Root / "defs.pld", "MYDEF\r\n");
  f.S.P.AddFile((f.S.Root / "defs.pld").string(), false, 0, 0);
  f.S.P.AddFile(shared.string(), false, 0, 0);
  ASSERT_EQ(f.S.P.Defines.Count(), 2);
  ASSERT_TRUE(f.S.P.SaveToFile(f.S.P.FileName));
  f.S.P.SetModified(false);
  ASSERT_EQ(f.Road->Build(false, false, true, false), 0) << ReadAll(f.S.P.LogFile);
  std::string run;
  EXPECT_EQ(RunShell("'" + std::string(QB_BINARY_DIR) + "/tools/qbsim' -p ATmega328P '" + f.S.P.HexFile +
                         "' -dump 0x200:0x201",
                     run),
            0)
      << run;
  EXPECT_NE(run.find("0200: 01 01"), std::string::npos) << run;
}

}  // namespace
}  // namespace test_real_build
}  // namespace qb::test
