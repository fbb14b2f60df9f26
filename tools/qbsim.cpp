// qbsim: runs an Intel HEX program in the AVR simulator (see the usage text).
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "compiler/sim/sim_runner.h"
#include "platform/paths.h"

namespace {

// The compiler folder whose Defs/ describes the devices: QB_COMPILER_DIR when
// set; else the data folder of this program, as every program of the suite
// finds it ("<prefix>/share/quorbasic/" for an installed one); in the build
// tree, where qbsim lies in tools/, the data folder of the compiler folder
// beside it.
std::string CompilerFolder() {
  if (const char* env = std::getenv("QB_COMPILER_DIR"); env && *env) return env;
  const std::string data = qb::platform::ProgramDataFolder();
  if (qb::platform::DirectoryExists(data + "Defs")) return data;
  const std::string built =
      qb::platform::DataFolderOf(qb::platform::ExpandFileName(qb::platform::ProgramFolder() + "../qbavr"));
  return qb::platform::DirectoryExists(built + "Defs") ? built : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return qb::RunSimulatorCommand(args, std::cout, std::cerr, CompilerFolder());
}
