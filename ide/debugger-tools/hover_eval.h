// The value of the expression under the mouse or the caret while the
// program is stopped: the chain of names around a position (a.b^.c), its
// resolution over the debug file's variables, their members and pointer
// targets, and the hint text that shows the result.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "compiler/sim/avr_simulator.h"
#include "ide/debugger-tools/watch_values.h"

namespace qb::ide {

// Characters of names: digits, letters, "_" and the bytes 192 to 255
// except 215 and 247.
bool IsDebugIdentChar(unsigned char c);

// The names of the expression at the column (1-based) of the line, the
// innermost (the word at the column) first, "^" for each dereference, the
// outermost last: "a.b^.c" with the column on c gives c, ^, b, a. Names
// other than the first are in lower case. Empty when there is no word at
// the column or a "." or "^" leads to no name.
std::vector<std::string> DebugNameChain(const std::string& line, int column);

// A resolved chain: the variable the chain starts with (an entry of the
// simulator's watch list) and the entries made for its members and targets
// (the last is the one the chain names).
struct TResolvedChain {
  TWatchClass* Root = nullptr;
  std::vector<TWatchClass*> Path;
  TWatchClass* Last() const { return Path.empty() ? Root : Path.back(); }
};

class THoverEvaluator {
 public:
  explicit THoverEvaluator(TAvrCore& sim) : FSim(sim) {}

  // Named constants the debug file does not hold (the editor's parse knows
  // them); nullptr when there is none of that name.
  std::function<const TSymbol*(const std::string& name)> FindConstant;

  // The variable of the name at the program counter: a local or parameter
  // of the routine there first, then a global; nullptr when none.
  TWatchClass* FindVariable(const std::string& name);
  // Resolves the chain (DebugNameChain's order); false when a name cannot
  // be resolved. The entries live until the next call.
  bool Resolve(std::vector<std::string> chain, TResolvedChain& result);
  // The hint for the expression at the column of the line; empty when there
  // is nothing to show.
  std::string HintText(const std::string& line, int column);

 private:
  TAvrCore& FSim;
  TWatchScratch FScratch;
};

// The colour marks of a hint ("\color{4227140}[" ... ).
std::string HintPrefix(const std::string& tag);

}  // namespace qb::ide
