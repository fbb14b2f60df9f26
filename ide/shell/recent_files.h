// The recent-files and recent-projects lists of the main window: full file
// names, newest first, at most ten, compared without regard to case, kept
// in the settings file one key "Item_<position>" per entry.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qb::platform {
class TIniFile;
}

namespace qb::ide {

// The settings sections of the two lists.
inline constexpr const char* kRecentFilesSection = "frmMain\\TfrmMain.MRUFiles";
inline constexpr const char* kRecentProjectsSection = "frmMain\\TfrmMain.MRUProjects";

class TRecentList {
 public:
  static constexpr size_t kCapacity = 10;

  const std::vector<std::string>& Items() const { return FItems; }
  int IndexOf(const std::string& name) const;
  // A listed name stays where it is; another goes to the top and entries
  // past the tenth drop from the bottom.
  void Add(const std::string& name);
  void Remove(const std::string& name);
  // Remove, then Add.
  void MoveToTop(const std::string& name);

  // Reads positions 9 down to 0, skipping empty values, each added at the
  // top, so the stored order comes back.
  void LoadFrom(const platform::TIniFile& ini, const std::string& section);
  // Erases the section, then writes every entry.
  void SaveTo(platform::TIniFile& ini, const std::string& section) const;

  // Raised by every change (MoveToTop raises it twice).
  std::function<void()> OnChange;

 private:
  void Changed() const {
    if (OnChange) OnChange();
  }
  std::vector<std::string> FItems;
};

// The caption of a recent item: "&" + position + ". " + the full name.
std::string RecentItemCaption(int position, const std::string& fileName);
// The file name of a caption: everything after its first ". "; empty when
// it has none.
std::string RecentItemFileName(const std::string& caption);

}  // namespace qb::ide
