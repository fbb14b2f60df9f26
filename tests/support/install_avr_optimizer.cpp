// Test programs that compile units in-process install the AVR optimizer as
// qbavr's main does, so every compiler they make optimizes for the AVR.
#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/frontend/codegen_seam.h"

namespace {

const bool kAvrOptimizerInstalled = (qb::SetAvrOptimizerFactory(&qb::NewAvrOptimizer), true);

}  // namespace
