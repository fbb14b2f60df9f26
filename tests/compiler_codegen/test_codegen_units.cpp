// Every BASIC test program of the project compiled by qbavr: an operation
// the code generator has no code for is an internal error naming it, so a
// gap cannot hide behind a build that merely lacks an instruction. (No test
// program builds for an XMEGA device yet: their names meet the definition
// unit's, such as "i".)
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace qb::test {
namespace test_codegen_units {
namespace {

namespace fs = std::filesystem;

std::string RunCommandLine(const std::string& command, int& code) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buffer;
  size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
  const int status = ::pclose(p);
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// The programs among the test units: the examples, the intermediate-code
// test programs and the program suite.
std::vector<fs::path> TestPrograms() {
  std::vector<fs::path> programs;
  for (const char* folder : {"examples", "tests/compiler_ir/programs", "tests/programs/suite"}) {
    const fs::path dir = fs::path(QB_SOURCE_DIR) / folder;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".qbas") programs.push_back(e.path());
  }
  std::sort(programs.begin(), programs.end());
  return programs;
}

class CodegenUnits : public ::testing::TestWithParam<const char*> {};

TEST_P(CodegenUnits, EveryTestProgramCompilesWithoutAGap) {
  const std::vector<fs::path> programs = TestPrograms();
  ASSERT_GE(programs.size(), 3u);
  const std::string device = GetParam();
  const fs::path scratch = fs::temp_directory_path() / ("qbunits" + std::to_string(::getpid()));
  int compiled = 0;
  for (const fs::path& program : programs) {
    SCOPED_TRACE(device + " " + program.filename().string());
    const fs::path folder = scratch / device / program.stem();
    fs::create_directories(folder);
    fs::copy_file(program, folder / program.filename(), fs::copy_options::overwrite_existing);
    const std::string command = "'" + std::string(QB_COMPILER_DIR) +
                                "/qbavr' -P" + device + " -FO8 -N '" + (folder / "p.qbpav").string() +
                                "' -SP'" + folder.string() + "/' " + program.filename().string();
    int code = 0;
    const std::string out = RunCommandLine(command, code);
    EXPECT_EQ(out.find("no code for"), std::string::npos) << out;
    // Not every unit builds on every device (some intermediate-code test
    // programs use names a definition unit declares, some need run-time
    // libraries); the ones that do went through the generator.
    if (code == 0) ++compiled;
  }
  EXPECT_GE(compiled, 1) << "no test program built on " << device;
  std::error_code ec;
  fs::remove_all(scratch, ec);
}

INSTANTIATE_TEST_SUITE_P(Devices, CodegenUnits,
                         ::testing::Values("ATmega328P", "ATtiny85", "ATmega2560"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace test_codegen_units
}  // namespace qb::test
