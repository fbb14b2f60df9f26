// The per-user folders of this program (configuration, cache) lie in its
// scratch folder, set before anything runs.
#include <cstdlib>

#include "devkit/scratch.h"

namespace {
const bool kOwnFolders = [] {
  ::setenv("XDG_CONFIG_HOME", (qb::test::ProgramScratch() / "xdg-config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (qb::test::ProgramScratch() / "xdg-cache").c_str(), 1);
  return true;
}();
}  // namespace

#include "tests/support/qt_test_main.h"
