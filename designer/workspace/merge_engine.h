// The merge of a regenerated module with the user's edits. Three texts
// take part: O, the module as the generation before produced it ("History/
// OldGenerated"), M, the user's copy ("History/Modified"), and G, the fresh
// generation ("History/Generated"). Lines the user added are carried into
// the fresh code silently; lines the user changed are offered for merging
// by hand. Lines are compared by their keys, so changes of case or of
// blanks and tabs are no change.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "designer/workspace/merge_diff.h"

namespace qb::designer {

using TLines = std::vector<std::string>;

struct TMergeResult {
  // False when the merge ended before writing anything (M equal to O, an
  // empty side, or a cancelled comparison): A and B are then empty.
  bool Written = false;
  // The user's copy differs from the old generated text (never set
  // without an old generated text: then nothing tells what the user did).
  bool UserChanged = false;
  // True when no hand merge is needed.
  bool NoHandMerge = true;
  // The fresh code with the user's added lines: what the project's module
  // gets ("<G>mg").
  TLines A;
  // A with the user's changed lines: what the user's copy M gets.
  TLines B;
  // How many changed user lines B took over.
  int AppliedChanges = 0;
};

// The merge as a function of the three texts; O is absent when there is no
// old generated file (every user line then counts as new). With
// importedDriver the block between the first two "TFT module connections"
// lines comes from G. finalDiff, when given, receives the comparison of B
// (first) with A (second).
TMergeResult MergeFiles(const std::optional<TLines>& O, const TLines& M, const TLines& G, bool importedDriver,
                        TDiff* finalDiff = nullptr);

// The merge engine of one module: runs MergeFiles on the files, writes B
// over M and A as G + "mg", keeps the last comparison for the merge editor
// and compares edited texts again. Never shown; a plain object.
class TfrmMerge {
 public:
  using TSavedHook = std::function<void(const std::string& fileName)>;

  explicit TfrmMerge(TSavedHook savedHook = {}) : FSavedHook(std::move(savedHook)) {}

  // Answers whether no hand merge is needed; userChanged is set when the
  // user had changed M. writeError receives the file that could not be
  // written (the answer is then true: there is nothing to merge by hand).
  bool MergeFiles(const std::string& O, const std::string& M, const std::string& G, bool& userChanged,
                  bool importedProject, std::string* writeError = nullptr);
  // The merge editor's refresh: compares the two texts again (the second
  // diff).
  void CompareTexts(const TLines& left, const TLines& right);

  // The comparison of the user's copy (left) with the merged file (right).
  TDiff& SecondDiff() { return FDiff2; }
  const std::string& LeftFileName() const { return FLeftFile; }
  const std::string& RightFileName() const { return FRightFile; }

 private:
  TSavedHook FSavedHook;
  TDiff FDiff2;
  std::string FLeftFile, FRightFile;
};

}  // namespace qb::designer
