// Every test program, and every program it starts (qbavr, the IDE's code),
// keeps its per-user cache in the build tree: the compiled definition units
// and libraries are shared by the tests of one tree and compiled once, and
// no test writes into the user's own cache folder. A test that needs a
// cache of its own sets XDG_CACHE_HOME itself.
#include <cstdlib>

namespace {

const bool kCacheHomeSet = [] {
  ::setenv("XDG_CACHE_HOME", QB_TEST_CACHE_HOME, 1);
  return true;
}();

}  // namespace
