/*
 * Turns stored search-path folders into the texts shown for editing, and those texts back into
 * full folder names. ReadSearchPathEntries sends each non-empty text through ResolveSearchPath, so
 * the project folder passed in must be the one the texts were made with.
 */
#include "ide/projects/search_paths.h"

#include "ide/common/ide_utils.h"
#include "platform/paths.h"

namespace qb::ide {

std::vector<TSearchPathEntry> SearchPathEntries(const TNameList& paths, const std::string& projectFolder,
                                                const std::string& compilerFolder) {
  std::vector<TSearchPathEntry> out;
  for (const std::string& folder : paths) {
    if (!IsCustomSearchPath(folder, projectFolder, compilerFolder)) continue;
    std::string text =
        platform::IncludeTrailingPathDelimiter(ExtractRelativePath(projectFolder, platform::IncludeTrailingPathDelimiter(folder)));
    const bool relative = platform::IsRelativePath(text);
    // Marks a relative text that does not climb: "lib/" becomes "./lib/", while "../lib/" is left
    // as it is.
    if (relative && text.find("../") == std::string::npos && text.rfind("./", 0) != 0) text = "./" + text;
    out.push_back({text, relative});
  }
  return out;
}

std::string ResolveSearchPath(std::string_view text, const std::string& projectFolder) {
  if (text.empty()) return {};
  std::string name(text);
  if (platform::IsRelativePath(name)) name = platform::IncludeTrailingPathDelimiter(projectFolder) + name;
  return platform::ExpandFileName(name);
}

void ReadSearchPathEntries(const std::vector<TSearchPathEntry>& entries, TNameList& paths,
                           const std::string& projectFolder, TNameList* relative) {
  for (const TSearchPathEntry& e : entries) {
    if (e.Text.empty()) continue;
    const std::string folder = platform::IncludeTrailingPathDelimiter(ResolveSearchPath(e.Text, projectFolder));
    NameListAddUnique(paths, folder);
    // `relative` gets the same full folder, not the entry's text, even when `paths` listed it
    // already.
    if (relative && e.Relative) NameListAddUnique(*relative, folder);
  }
}

}  // namespace qb::ide
