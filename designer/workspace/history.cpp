/*
 * Keeps copies of a project's generated modules and runs a three-way merge over them.
 * PrepareHistory saves the user's state before the generator writes; MergeAfterGeneration then
 * moves the last generation aside, takes in the fresh one and hands old, modified and new files to
 * MergeModules. FPrepareFailed carries a failed copy from the first step into the second, where it
 * stops the merge. Modules that MergeFiles does not settle stay in FEntries, together with their
 * engines, until the next prepare or merge clears them.
 */
#include "designer/workspace/history.h"

#include <filesystem>
#include <system_error>

#include "designer/workspace/files/folder_copy.h"
#include "platform/paths.h"

namespace qb::designer {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

// With "C:/work/Demo.v2.prj" the name is "Demo.v2", since stem drops just the last extension, and
// the history is "C:/work/History". A normalized path without a folder part leaves FProjectFolder
// empty, and both PrepareHistory and MergeAfterGeneration then answer false without copying.
void TDesignerHistory::SetProject(const std::string& projectFileName) {
  const fs::path file(platform::NormalizePath(projectFileName));
  FProjectName = file.stem().string();
  FProjectFolder = file.parent_path().generic_string();
  FHistory = (file.parent_path() / "History").generic_string();
}

bool TDesignerHistory::CopyGeneratedFiles(const std::string& from, const std::string& to) {
  TCopyFolderOptions options;
  options.ClearReadOnly = true;
  options.Mode = cmIfNewer;
  // The generator writes a module and the history copies it within
  // milliseconds: a copy in the same clock tick must not be taken for the
  // same version.
  options.CopyEqualTimesWhenDifferent = true;
  TCopyFolderState state;
  try {
    options.Mask = "*.qbas";
    bool ok = CopyFolder(from, to, options, {}, &state);
    if (ok) {
      options.Mask = "*.h";
      ok = CopyFolder(from, to, options, {}, &state);
    }
    // These rows are written whatever ok is; an ECopyFolderError skips them and gives its own
    // warning instead.
    for (const auto& failed : state.Failed) Warn("History: cannot copy " + failed);
    return ok;
  } catch (const ECopyFolderError& e) {
    Warn(std::string("History: ") + e.what());
    return false;
  }
}

bool TDesignerHistory::PrepareHistory() {
  FPrepareFailed = false;
  FEntries.clear();
  if (FProjectFolder.empty()) return false;
  bool ok = true;
  if (!IsFolder(FHistory)) {
    std::error_code ec;
    fs::create_directories(FHistory, ec);
    if (ec) {
      Warn("History: cannot create " + FHistory + ": " + ec.message());
      ok = false;
    } else if (IsFolder(FProjectFolder) && !IsFolder(FProjectFolder + "/__HistoryBKP")) {
      // The first history of a project starts from its modules as they are.
      ok = CopyGeneratedFiles(FProjectFolder, FHistory + "/Modified");
    }
  }
  // Before the first merge there is no "Generated", so only the seeding above can fill "Modified".
  // The editors save after the copy so that their open texts are not replaced by the files from
  // disk.
  if (IsFolder(FHistory + "/Generated")) {
    if (!CopyGeneratedFiles(FProjectFolder, FHistory + "/Modified")) ok = false;
    if (SaveEditorsToHistory) SaveEditorsToHistory(FHistory + "/Modified/");
  }
  FPrepareFailed = !ok;
  return ok;
}

void TDesignerHistory::CopyGeneratedToOld() {
  if (IsFolder(FHistory + "/Generated")) CopyGeneratedFiles(FHistory + "/Generated", FHistory + "/OldGenerated");
}

bool TDesignerHistory::MergeAfterGeneration(bool mergeResources, bool importedProject) {
  FEntries.clear();
  if (FProjectFolder.empty()) return false;
  bool ok = !FPrepareFailed;
  // This has to come before the next copy: once "Generated" holds the fresh modules, the common
  // base of the merge would be lost.
  if (IsFolder(FHistory + "/Generated") &&
      !CopyGeneratedFiles(FHistory + "/Generated", FHistory + "/OldGenerated"))
    ok = false;
  if (!CopyGeneratedFiles(FProjectFolder, FHistory + "/Generated/")) ok = false;
  if (SaveEditorsToHistory) SaveEditorsToHistory(FHistory + "/Generated/");
  if (!IsFolder(FHistory + "/Modified")) return false;
  if (!ok) {
    // A history copy failed: merging now would run on stale copies and
    // could overwrite the user's copy with an outdated merge.
    Warn("History: the merge of the generated modules was skipped because the history could not be updated");
    FPrepareFailed = false;
    return false;
  }
  return MergeModules(mergeResources, importedProject);
}

bool TDesignerHistory::MergeModules(bool mergeResources, bool importedProject) {
  bool userChanged = false;
  std::vector<std::string> suffixes{"_main"};
  if (mergeResources) suffixes.push_back("_resources");
  suffixes.push_back("_driver");
  for (const auto& suffix : suffixes) {
    const std::string module = FProjectName + suffix + ".qbas";
    auto engine = std::make_unique<TfrmMerge>([this](const std::string& merged) {
      if (LoadMergedFile) LoadMergedFile(merged);
    });
    std::string writeError;
    const std::string M = FHistory + "/Modified/" + module;
    const std::string G = FHistory + "/Generated/" + module;
    const bool ok = engine->MergeFiles(FHistory + "/OldGenerated/" + module, M, G, userChanged, importedProject,
                                       &writeError);
    if (!writeError.empty()) Warn("History: cannot write " + writeError);
    if (ok) continue;
    auto entry = std::make_unique<TDiffClassInfo>();
    entry->UserFile = M;
    // For "Demo_main.qbas" this is "Demo_main.qbasmg", beside the generated module.
    entry->MergedFile = G + "mg";
    // The entry takes the engine over because its comparison is still needed for the hand merge; a
    // settled module's engine dies with its loop pass.
    entry->Engine = std::move(engine);
    FEntries.push_back(std::move(entry));
  }
  return userChanged;
}

}  // namespace qb::designer
