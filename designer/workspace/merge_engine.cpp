#include "designer/workspace/merge_engine.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "designer/core/project_pnra.h"
#include "platform/paths.h"

namespace qb::designer {

namespace {

bool ContainsMarker(const std::string& line) {
  static const std::string kMarker = "tft module connections";
  std::string lower(line);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(kMarker) != std::string::npos;
}

// The indices of the first two marker lines; -1 where there is none.
std::pair<int, int> MarkerLines(const TLines& lines) {
  int first = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (!ContainsMarker(lines[i])) continue;
    if (first < 0)
      first = i;
    else
      return {first, i};
  }
  return {first, -1};
}

// The connection block of an imported project's driver module is the
// generator's: rows a..b of the list take G's rows c..d (empty lines past
// d). Marker lines on the first line (index 0) do not count.
void TakeConnectionBlock(TLines& lines, const TLines& G) {
  const auto [a, b] = MarkerLines(lines);
  const auto [c, d] = MarkerLines(G);
  if (a <= 0 || b <= 0 || c <= 0 || d <= 0) return;
  if (b - a < d - c || b < a) return;
  for (int r = a; r <= b; ++r) lines[r] = r + c - a <= d ? G[r + c - a] : std::string();
}

bool ReadLines(const std::string& fileName, TLines& lines) {
  lines.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(platform::NormalizePath(fileName), ec)) return false;
  return LoadTextLines(fileName, lines);
}

}  // namespace

TMergeResult MergeFiles(const std::optional<TLines>& O, const TLines& M, const TLines& G, bool importedDriver,
                        TDiff* finalDiff) {
  TMergeResult result;
  std::set<int> added, changed;
  const bool haveOld = O.has_value();
  if (haveOld) {
    // Nothing to carry over when a side is empty or the user left M as the
    // last generation made it.
    if (O->empty() || M.empty()) return result;
    TDiff first;
    if (!first.Execute(LineKeys(*O), LineKeys(M))) return result;
    if (first.Matches() == static_cast<int>(O->size()) && first.Matches() == static_cast<int>(M.size())) return result;
    result.UserChanged = true;
    for (const auto& rec : first.Records()) {
      if (rec.Kind == ckAdd) added.insert(rec.Index2);
      if (rec.Kind == ckModify) changed.insert(rec.Index2);
    }
  }
  // Without both texts there is nothing to merge: the user's copy is not
  // overwritten with an empty or a user-only text.
  if (M.empty() || G.empty()) return result;
  TDiff second;
  if (!second.Execute(LineKeys(M), LineKeys(G))) return result;
  TLines& A = result.A;
  TLines& B = result.B;
  for (const auto& rec : second.Records()) {
    switch (rec.Kind) {
      case ckDelete:
        // A line only in M: kept when the user added it.
        if (!haveOld || added.count(rec.Index1)) {
          A.push_back(M[rec.Index1]);
          B.push_back(M[rec.Index1]);
        }
        break;
      case ckModify:
        // A user line paired with a changed generator line: a line the user
        // added goes in before the generator's line, so that it is not lost
        // where the generator changed the line next to it.
        if (haveOld && added.count(rec.Index1) && !changed.count(rec.Index1)) {
          A.push_back(M[rec.Index1]);
          B.push_back(M[rec.Index1]);
        }
        A.push_back(G[rec.Index2]);
        B.push_back(G[rec.Index2]);
        if (!haveOld || changed.count(rec.Index1)) {
          B.back() = M[rec.Index1];
          ++result.AppliedChanges;
        }
        break;
      default:
        A.push_back(G[rec.Index2]);
        B.push_back(G[rec.Index2]);
        break;
    }
  }
  if (importedDriver) {
    TakeConnectionBlock(A, G);
    TakeConnectionBlock(B, G);
  }
  result.Written = true;
  TDiff local;
  TDiff& last = finalDiff ? *finalDiff : local;
  last.Execute(LineKeys(B), LineKeys(A));
  result.NoHandMerge = !(last.Modifies() > 0 && result.AppliedChanges > 0);
  return result;
}

bool TfrmMerge::MergeFiles(const std::string& O, const std::string& M, const std::string& G, bool& userChanged,
                           bool importedProject, std::string* writeError) {
  std::optional<TLines> old;
  TLines oldLines, user, generated;
  if (ReadLines(O, oldLines)) old = std::move(oldLines);
  ReadLines(M, user);
  ReadLines(G, generated);
  const bool driver = std::filesystem::path(platform::NormalizePath(G)).filename().string().find("_driver") !=
                      std::string::npos;
  FDiff2.Clear();
  TMergeResult result = designer::MergeFiles(old, user, generated, importedProject && driver, &FDiff2);
  if (result.UserChanged) userChanged = true;
  if (!result.Written) return true;
  const std::string merged = G + "mg";
  // Nothing is offered on files that do not hold the merge.
  const std::string failed = !SaveTextLines(M, result.B) ? M : !SaveTextLines(merged, result.A) ? merged : "";
  if (!failed.empty()) {
    if (writeError) *writeError = failed;
    FDiff2.Clear();
    return true;
  }
  FLeftFile = M;
  FRightFile = merged;
  if (FDiff2.Count() > 0 && FSavedHook) FSavedHook(merged);
  return result.NoHandMerge;
}

void TfrmMerge::CompareTexts(const TLines& left, const TLines& right) {
  FDiff2.Clear();
  if (!left.empty() && !right.empty()) FDiff2.Execute(LineKeys(left), LineKeys(right));
}

}  // namespace qb::designer
