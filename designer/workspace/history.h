// The history of the generated modules beside a designer project: the
// folder "History" with "Modified" (the user's copies before a generation),
// "Generated" (what the last generation produced, with the merged texts
// "<module>mg") and "OldGenerated" (the generation before). Before the
// generator writes, the user's modules are copied into "Modified"; after it,
// the fresh modules go into "Generated" and every merged module (main,
// resources when asked for, driver) is merged with the user's edits.
// Plain C++; what reaches the editors and the Messages window goes through
// hooks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designer/workspace/merge_engine.h"

namespace qb::designer {

// One module that needs a merge by hand: the user's copy (left), the merged
// file (right) and the engine that keeps their comparison.
struct TDiffClassInfo {
  std::string UserFile;
  std::string MergedFile;
  std::unique_ptr<TfrmMerge> Engine;
  TDiff& Diff() const { return Engine->SecondDiff(); }
};

class TDesignerHistory {
 public:
  // "SAVE ALL PNRA EDITORS CODE TO HISTORY": the open module editors save
  // their texts into the folder (given with a trailing "/").
  std::function<void(const std::string& folder)> SaveEditorsToHistory;
  // "load 2 editor from file": the project's module takes a merged file.
  std::function<void(const std::string& mergedFile)> LoadMergedFile;
  // A warning row for the Messages window.
  std::function<void(const std::string& text)> Warning;

  // Sets the project the history belongs to: P is the project file's name
  // without folder and extension, H its folder + "History".
  void SetProject(const std::string& projectFileName);
  const std::string& ProjectName() const { return FProjectName; }
  const std::string& ProjectFolder() const { return FProjectFolder; }
  const std::string& HistoryFolder() const { return FHistory; }

  // Before the generation writes. Answers false when a copy into the
  // history failed (a warning names it); the merge of this generation is
  // then left out.
  bool PrepareHistory();
  // After the generation: copies the fresh modules into "Generated" and
  // merges each module. Answers whether any module had user changes;
  // Entries() then lists the modules that need a hand merge.
  bool MergeAfterGeneration(bool mergeResources, bool importedProject);
  // "OldGenerated" takes "Generated" (after a merge without user changes).
  void CopyGeneratedToOld();

  const std::vector<std::unique_ptr<TDiffClassInfo>>& Entries() const { return FEntries; }
  void ClearEntries() { FEntries.clear(); }

  // Copies "*.qbas", then (when that succeeded) "*.h" from one folder into
  // another, no subfolders, read-only cleared, an existing file replaced
  // only by a newer one. False when a walk failed; a warning names why.
  bool CopyGeneratedFiles(const std::string& from, const std::string& to);

 private:
  bool MergeModules(bool mergeResources, bool importedProject);
  void Warn(const std::string& text) {
    if (Warning) Warning(text);
  }

  std::string FProjectName, FProjectFolder, FHistory;
  // A history copy failed in PrepareHistory: the merge would run on stale
  // files.
  bool FPrepareFailed = false;
  std::vector<std::unique_ptr<TDiffClassInfo>> FEntries;
};

}  // namespace qb::designer
