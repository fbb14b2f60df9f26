// The merge of a regenerated module with the user's edits: a module of
// 20,000 lines in which the user inserted 150 lines and changed 150, and
// the generator changed 300 others, all scattered; MergeFiles (both
// comparisons, the walk and the final comparison) in milliseconds, the
// best of three runs. Target under 0.5 s.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "designer/workspace/merge_engine.h"

using namespace qb::designer;
using Clock = std::chrono::steady_clock;

int main() {
  constexpr int kLines = 20000;
  TLines O;
  for (int i = 0; i < kLines; ++i)
    O.push_back("  Object" + std::to_string(i % 997) + ".Field" + std::to_string(i) + " = " + std::to_string(i * 7));
  std::mt19937 rng(20000);
  TLines G = O, M;
  for (int k = 0; k < 300; ++k) {
    const int at = static_cast<int>(rng() % kLines);
    G[at] = "  ' regenerated " + std::to_string(k) + " " + G[at];
  }
  for (int i = 0; i < kLines; ++i) {
    const unsigned r = rng() % kLines;
    if (r < 150) {
      M.push_back("  user_" + std::to_string(i) + " = 1");
      M.push_back(O[i]);
    } else if (r < 300) {
      M.push_back(O[i] + " ' changed by the user");
    } else {
      M.push_back(O[i]);
    }
  }
  double best = 1e9;
  TMergeResult result;
  for (int run = 0; run < 3; ++run) {
    const auto start = Clock::now();
    result = MergeFiles(std::optional<TLines>(O), M, G, false);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    best = std::min(best, ms);
  }
  std::printf("MergeFiles: %d lines, user lines %zu, merged %zu lines, %d changed lines for the hand merge: %.1f ms "
              "(best of 3; target under 500 ms)\n",
              kLines, M.size(), result.A.size(), result.AppliedChanges, best);
  return best < 500.0 ? 0 : 1;
}
