/*
 * Finds board files and lists board names across two folders, the user's and the shipped one. Each
 * folder comes from its setting or, while that is unset, from a default worked out at the moment
 * of the call. Both searches visit the user's folder first, so a user's board hides a shipped one
 * of the same name.
 */
#include "designer/core/board_defs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb::designer {

TBoardDefsFolder::TBoardDefsFolder(std::string shippedFolder, std::string userFolder) {
  SetFolders(std::move(shippedFolder), std::move(userFolder));
}

void TBoardDefsFolder::SetFolders(std::string shippedFolder, std::string userFolder) {
  // The trailing delimiter is added here because the other methods append file names directly.
  FShipped = platform::IncludeTrailingPathDelimiter(platform::NormalizePath(shippedFolder));
  FUser = platform::IncludeTrailingPathDelimiter(platform::NormalizePath(userFolder));
}

void TBoardDefsFolder::Clear() {
  // An unset folder means the default one, which differs from a folder set to an empty text.
  FShipped.reset();
  FUser.reset();
}

std::string TBoardDefsFolder::ShippedFolder() const {
  if (FShipped) return *FShipped;
  return platform::IdeFolder() + std::string(kBoardDefsFolderName) + "/";
}

std::string TBoardDefsFolder::UserFolder() const {
  if (FUser) return *FUser;
  return platform::IdeConfigFolder() + std::string(kBoardDefsFolderName) + "/";
}

std::string TBoardDefsFolder::FindFile(std::string_view fileName) const {
  for (const std::string& folder : {UserFolder(), ShippedFolder()}) {
    // An empty folder setting may come out of SetFolders as "" or "/"; skipping both keeps the
    // search out of the root folder.
    if (folder.empty() || folder == "/") continue;
    const std::string found = platform::ResolveFileName(folder + std::string(fileName));
    if (!found.empty() && platform::FileExists(found)) return found;
  }
  return {};
}

std::string TBoardDefsFolder::BoardFileName(std::string_view boardName) const {
  return FindFile(std::string(boardName) + ".XML");
}

std::string TBoardDefsFolder::UserBoardFileName(std::string_view boardName) const {
  return UserFolder() + std::string(boardName) + ".XML";
}

std::vector<std::string> TBoardDefsFolder::BoardNames() const {
  std::vector<std::string> names;
  for (const std::string& folder : {UserFolder(), ShippedFolder()}) {
    std::error_code error;
    // Opening a missing folder sets error and gives an end iterator, so it adds no names and
    // throws nothing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      std::error_code typeError;
      if (!entry.is_regular_file(typeError)) continue;
      const std::string file = entry.path().filename().string();
      if (!platform::SameText(platform::ExtractFileExt(file), ".XML")) continue;
      if (platform::SameText(file, kDisplayControllersFile) || platform::SameText(file, kTPControllersFile))
        continue;
      const std::string name = platform::ChangeFileExt(file, "");
      // For a name in both folders the user's spelling stays, since that folder is read first.
      const bool known = std::any_of(names.begin(), names.end(),
                                     [&](const std::string& n) { return platform::AnsiSameText(n, name); });
      if (!known) names.push_back(name);
    }
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return platform::AnsiCompareText(a, b) < 0; });
  return names;
}

}  // namespace qb::designer
