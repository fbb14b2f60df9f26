// The project's search-path lists as the Search Paths window shows them:
// only the folders the user added, each relative to the project folder, and
// read back into full folder names. Relative texts are always taken against
// the project folder given; the process's current folder is never read nor
// changed. Plain C++, no window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compiler/model/project_info.h"

namespace qb::ide {

// One line of a search-path list: the folder text and whether that text
// was relative when it was added.
struct TSearchPathEntry {
  std::string Text;
  bool Relative = false;
  bool operator==(const TSearchPathEntry&) const = default;
};

// The custom folders of `paths` (the project folder and the compiler's
// standard folders are left out), each relative to the project folder with
// a trailing "/"; a relative text that does not climb up starts with "./".
std::vector<TSearchPathEntry> SearchPathEntries(const TNameList& paths, const std::string& projectFolder,
                                                const std::string& compilerFolder);

// The full folder of an entry's text: a relative text is expanded against
// the project folder; empty text stays empty.
std::string ResolveSearchPath(std::string_view text, const std::string& projectFolder);

// Appends the entries, as full folder names with a trailing "/", to
// `paths`; a folder `paths` lists already (without regard to case) is
// skipped. The folders of relative entries also go to `relative` when given.
void ReadSearchPathEntries(const std::vector<TSearchPathEntry>& entries, TNameList& paths,
                           const std::string& projectFolder, TNameList* relative = nullptr);

}  // namespace qb::ide
