// qbsim: runs an Intel HEX program in the AVR simulator (see the usage text).
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "compiler/sim/sim_runner.h"

namespace {

// The compiler folder: QB_COMPILER_DIR when set, else the qbavr folder of the
// build tree this program lies in.
std::string CompilerFolder() {
  if (const char* env = std::getenv("QB_COMPILER_DIR"); env && *env) return env;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::filesystem::path candidate = self.parent_path().parent_path() / "qbavr";
  return std::filesystem::is_directory(candidate / "Defs", ec) ? candidate.string() : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return qb::RunSimulatorCommand(args, std::cout, std::cerr, CompilerFolder());
}
