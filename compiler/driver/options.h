// The command line of qbavr: options introduced by "-", matched by prefix
// against a fixed table, and file names sorted by their extension.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qb {

class TConsoleCompiler;

// Ends the walk of the command line by failure.
class EOptionFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TOptionEntry {
  const char* Name;
  bool TakesArgument;
  void (*Handler)(TConsoleCompiler& c, const std::string& argument);
};

constexpr int kOptionCount = 26;
// The option table in match order: the first entry whose name is a prefix of
// the upper-cased option wins.
const std::array<TOptionEntry, kOptionCount>& OptionTable();

// Walks c.Args; returns the number of refused file arguments. Throws
// EOptionFailure for an unknown option or an empty parameter.
int32_t WalkCommandLine(TConsoleCompiler& c);
// Matches one option text (without its "-") and runs its handler; index may
// move on to a parameter the option takes as its argument.
int32_t MatchOption(TConsoleCompiler& c, const std::string& text, size_t& index);
// Sorts a file argument into the settings' lists; 0, or 1 when refused.
int32_t ClassifyFileArgument(TConsoleCompiler& c, const std::string& parameter);

// Option -PF: reads the project file and takes its device, clock, paths,
// files and libraries.
void ReadProjectFileOption(TConsoleCompiler& c, const std::string& argument);

// The integer conversion of option arguments: decimal, or hexadecimal after
// "$", "x", "X" or "0x". When the text is not a whole number the value is that
// of the digits before the first character that does not belong (0 when
// there are none) and whole is false.
int32_t OptionInteger(std::string_view text, bool& whole);

// -O: the level is the last character's digit (0 for any other character),
// bit i of the bits is set when the character at position i before it is not
// "0". An empty argument gives level 4 and no bits.
void ParseOutputOption(std::string_view argument, int32_t& level, int32_t& bits);

}  // namespace qb
