#include "designer/workspace/merge_diff.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace qb::designer {

uint32_t LineKey(std::string_view line) {
  std::string key;
  key.reserve(line.size());
  for (const char c : line) {
    if (c == ' ' || c == '\t') continue;
    key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  if (key.empty()) return 0;
  return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(key.data()), static_cast<uInt>(key.size())));
}

std::vector<int32_t> LineKeys(const std::vector<std::string>& lines) {
  std::vector<int32_t> keys;
  keys.reserve(lines.size());
  for (const auto& line : lines) keys.push_back(static_cast<int32_t>(LineKey(line)));
  return keys;
}

void TDiff::Clear() {
  FRecords.clear();
  FMatches = FAdds = FDeletes = FModifies = 0;
  FCancelled = false;
}

bool TDiff::Execute(const std::vector<int32_t>& first, const std::vector<int32_t>& second) {
  return Run(first.data(), static_cast<int>(first.size()), second.data(), static_cast<int>(second.size()));
}

bool TDiff::Execute(std::string_view first, std::string_view second) {
  return Run(first.data(), static_cast<int>(first.size()), second.data(), static_cast<int>(second.size()));
}

// The end point of one snake and the snake before it on its path (outside
// the anonymous namespace: TDiff::Run's lambdas capture a vector of them).
struct TDiffPathNode {
  int X, Y, Prev;
};

namespace {

enum TStep : uint8_t { stCommon, stAdd, stDelete };

}  // namespace

template <typename T>
bool TDiff::Run(const T* a, int m, const T* b, int n) {
  Clear();
  FCancel = false;
  // The algorithm wants the shorter sequence first; the steps are swapped
  // back afterwards.
  const bool swapped = m > n;
  if (swapped) {
    std::swap(a, b);
    std::swap(m, n);
  }
  const int offset = m + 1;
  const int delta = n - m;
  std::vector<int> fp(static_cast<size_t>(m + n + 3), -1);
  std::vector<int> path(fp.size(), -1);
  std::vector<TDiffPathNode> nodes;
  const auto snake = [&](int k) {
    const int below = fp[k - 1 + offset] + 1, above = fp[k + 1 + offset];
    int y = std::max(below, above);
    const int prev = below > above ? path[k - 1 + offset] : path[k + 1 + offset];
    int x = y - k;
    while (x < m && y < n && a[x] == b[y]) {
      ++x;
      ++y;
    }
    fp[k + offset] = y;
    path[k + offset] = static_cast<int>(nodes.size());
    nodes.push_back({x, y, prev});
  };
  for (int p = 0; fp[delta + offset] != n; ++p) {
    if (FCancel) {
      FCancelled = true;
      return false;
    }
    for (int k = -p; k < delta; ++k) snake(k);
    for (int k = delta + p; k > delta; --k) snake(k);
    snake(delta);
  }
  // The snake end points from the start, then the steps between them: one
  // edit to reach the snake's diagonal, then common elements.
  std::vector<int> points;
  for (int i = path[delta + offset]; i >= 0; i = nodes[i].Prev) points.push_back(i);
  std::reverse(points.begin(), points.end());
  std::vector<TStep> steps;
  steps.reserve(static_cast<size_t>(m + n));
  int px = 0, py = 0;
  for (const int i : points) {
    const int x = nodes[i].X, y = nodes[i].Y;
    while (px < x || py < y) {
      if (y - x > py - px) {
        steps.push_back(stAdd);
        ++py;
      } else if (y - x < py - px) {
        steps.push_back(stDelete);
        ++px;
      } else {
        steps.push_back(stCommon);
        ++px;
        ++py;
      }
    }
  }
  if (swapped)
    for (auto& step : steps) step = step == stAdd ? stDelete : step == stDelete ? stAdd : stCommon;
  // Records in order; within a run of changes between two common elements
  // deletes and adds pair off into modify records (first delete with first
  // add ...), the rest follow as deletes or adds.
  int i1 = 0, i2 = 0;
  size_t s = 0;
  while (s < steps.size()) {
    if (steps[s] == stCommon) {
      FRecords.push_back({ckNone, i1++, i2++});
      ++FMatches;
      ++s;
      continue;
    }
    int dels = 0, adds = 0;
    while (s < steps.size() && steps[s] != stCommon) {
      (steps[s] == stDelete ? dels : adds)++;
      ++s;
    }
    const int pairs = std::min(dels, adds);
    for (int j = 0; j < pairs; ++j) FRecords.push_back({ckModify, i1 + j, i2 + j});
    for (int j = pairs; j < dels; ++j) FRecords.push_back({ckDelete, i1 + j, i2 + pairs});
    for (int j = pairs; j < adds; ++j) FRecords.push_back({ckAdd, i1 + pairs, i2 + j});
    FModifies += pairs;
    FDeletes += dels - pairs;
    FAdds += adds - pairs;
    i1 += dels;
    i2 += adds;
  }
  return true;
}

std::vector<TCharRun> CharRuns(std::string_view left, std::string_view right, bool rightPane) {
  std::vector<TCharRun> runs;
  TDiff diff;
  if (!diff.Execute(left, right)) return runs;
  for (const TCompareRec& rec : diff.Records()) {
    // An added character exists only on the right, a deleted one only on
    // the left.
    if (rec.Kind == (rightPane ? ckDelete : ckAdd)) continue;
    const int column = rightPane ? rec.Index2 : rec.Index1;
    if (!runs.empty() && runs.back().Kind == rec.Kind && runs.back().Start + runs.back().Length == column)
      ++runs.back().Length;
    else
      runs.push_back({rec.Kind, column, 1});
  }
  return runs;
}

}  // namespace qb::designer
