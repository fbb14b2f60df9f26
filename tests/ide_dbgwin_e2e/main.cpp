// The suite's registry file lies in $XDG_CONFIG_HOME; the main window seeds
// values there, so this program (and the quorIDE it starts) takes a folder
// of its scratch folder for it, before anything runs.
#include <cstdlib>

#include "devkit/scratch.h"

namespace {
const bool kOwnConfigHome = [] {
  ::setenv("XDG_CONFIG_HOME", (qb::test::ProgramScratch() / "xdg-config").c_str(), 1);
  return true;
}();
}  // namespace

#include "tests/support/qt_test_main.h"
