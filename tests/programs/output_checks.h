// The checks over what a -DBG build writes beside the HEX file (the listing,
// the disassembly map and the call-depth report), in test_outputs.cpp. The
// program suite (test_suite.cpp) runs them on the same build whose run it
// holds against the program's model, so every program is built once per
// device and level.
#pragma once

#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace qb::test::program_outputs {

// Every run-time math library the compiler folder holds that a device can
// use (the hardware-multiply one only with `mul`), as "<library>.qcl"; a
// program links only what it calls.
std::vector<std::string> MathLibraries(bool mul);

// Checks the outputs of build `b` (project `name`) of `program` at `level`,
// reading its code with avr-objdump -m `architecture`. Records failures, or
// skips the test for the code generator's known fault of leaving argument
// bytes on the stack.
void CheckProgramOutputs(const TBuiltProgram& b, const std::string& name, const std::string& program,
                         const std::string& architecture, const std::string& level);

}  // namespace qb::test::program_outputs
