// The command-line runner of the simulator (qbsim): loads an Intel HEX
// program for a device, runs it from address 0 and prints the machine state.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qb {

// Exit codes of the runner.
enum : int {
  srStopped = 0,        // BREAK, SLEEP or the stop address reached
  srUsageError = 1,     // bad option, unknown device or unreadable file
  srSimulatorError = 2, // an instruction failed
  srBudgetExhausted = 3,  // the instruction budget ran out
};

// Runs the simulator as the command line asks (args without the program
// name); writes the report to out and errors to err; returns the exit code.
// compilerFolder is where Defs/<device>.qlk is looked for when no -defs
// option is given (empty: built-in devices only).
int RunSimulatorCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                        const std::string& compilerFolder);

// The usage text.
std::string SimulatorUsage();

}  // namespace qb
