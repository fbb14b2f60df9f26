// qbavr, the console compiler.
#include <csignal>
#include <unistd.h>

#include <string>
#include <vector>

#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/driver/builder.h"
#include "compiler/frontend/codegen_seam.h"
#include "platform/console.h"

namespace {

// Ctrl+C, a closed terminal or a request to terminate end the run at once,
// without a message; the build did not finish, so the exit code says failed.
void ConsoleBreakHandler(int) { _exit(1); }

}  // namespace

int main(int argc, char** argv) {
  qb::platform::InstallConsoleBreakHandler(ConsoleBreakHandler);
  // A file-size limit fails the write that passes it, which the build then
  // reports with its reason ("File too large"), instead of ending the run
  // without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  // Every compiler made from here on optimizes for and generates AVR code.
  qb::SetAvrCodeGenFactory(&qb::NewAvrCodeGen);
  qb::SetAvrOptimizerFactory(&qb::NewAvrOptimizer);
  std::vector<std::string> args(argv + 1, argv + argc);
  qb::TConsoleCompiler compiler;
  return compiler.Run(args);
}
