// What the random-program generators of the optimizer tests share: the types
// they draw from, the program they make (a fixture holding one routine, the
// routine's globals and their initial values) and the random choices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "compiler/model/symbol.h"

namespace qb::testing {

constexpr uint8_t kRandomTypes[] = {tcByte, tcWord, tcShort, tcInteger, tcLongWord, tcLongInt};

template <typename TFixture>
struct TRandomProgram {
  std::unique_ptr<TFixture> f = std::make_unique<TFixture>();
  std::vector<TSymbol*> globals;
  std::vector<int64_t> initial;
};

// The seeded source of a generator's choices.
class TRandomChoices {
 public:
  explicit TRandomChoices(uint32_t seed) : rng_(seed) {}

 protected:
  // 0 .. n-1.
  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  template <class T, size_t N>
  T Pick(const T (&list)[N]) { return list[Below(static_cast<int>(N))]; }

  std::mt19937 rng_;
};

}  // namespace qb::testing
