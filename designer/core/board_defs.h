// The board definition folders: the definitions shipped with the program
// ("Board Defs/" beside the IDE, only read) and the boards the user saved
// ("Board Defs/" in the per-user configuration folder). A name is looked
// up in the user's folder first, then in the shipped one; name lists are
// the union of both.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::designer {

inline constexpr std::string_view kBoardDefsFolderName = "Board Defs";
inline constexpr std::string_view kDisplayControllersFile = "Display_Controllers.xml";
inline constexpr std::string_view kTPControllersFile = "TP_Controllers.xml";

class TBoardDefsFolder {
 public:
  // Until set, the folders are IdeFolder() + "Board Defs/" and
  // IdeConfigFolder() + "Board Defs/".
  TBoardDefsFolder() = default;
  TBoardDefsFolder(std::string shippedFolder, std::string userFolder);

  void SetFolders(std::string shippedFolder, std::string userFolder);
  // Back to the default folders (the program's end clears the global).
  void Clear();

  std::string ShippedFolder() const;
  std::string UserFolder() const;

  // The file of that name (found without regard to case), from the user's
  // folder first; empty when neither folder holds it.
  std::string FindFile(std::string_view fileName) const;
  // The file of a board: FindFile(name + ".XML").
  std::string BoardFileName(std::string_view boardName) const;
  // Where a board the user saves goes: the user's folder + name + ".XML".
  std::string UserBoardFileName(std::string_view boardName) const;
  std::string DisplayControllersFileName() const { return FindFile(kDisplayControllersFile); }
  std::string TPControllersFileName() const { return FindFile(kTPControllersFile); }

  // The names of the boards of both folders: every "*.XML" file (any case)
  // but the two controller definition files, without extension; a name in
  // both folders once; sorted without regard to case.
  std::vector<std::string> BoardNames() const;

 private:
  std::optional<std::string> FShipped, FUser;
};

}  // namespace qb::designer
