// The third-party tools the simulator tests compare against. Tests that need
// simavr or the avr-gcc programs are built only when the configure step found
// them; this test fails in their place, naming what is missing, so that the
// suite never shrinks unnoticed.
#include <gtest/gtest.h>

#include <string>

#include "tests/compiler_sim/sim_test_util.h"

namespace qb {
namespace test_oracles {
namespace {

TEST(Oracles, AvrToolsAndSimavrArePresent) {
  EXPECT_EQ(simtest::MissingTools({"avr-gcc", "avr-as", "avr-ld", "avr-objcopy", "avr-objdump"}),
            "");
#if !defined(QB_HAVE_SIMAVR)
  ADD_FAILURE() << "simavr's library was not found when the build was configured (Debian "
                   "packages simavr, libsimavr-dev, pkg-config): the differential tests against "
                   "simavr are missing";
#endif
#if !defined(QB_SIM_PROGRAM_DIR)
  ADD_FAILURE() << "avr-gcc or avr-objcopy was not found when the build was configured (Debian "
                   "packages gcc-avr, binutils-avr): the compiled test programs are missing";
#endif
}

}  // namespace
}  // namespace test_oracles
}  // namespace qb
