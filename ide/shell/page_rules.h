// The main window's rules for editor pages that need no window: the "to
// all" answers of the save prompt, the names Save As and new pages get,
// the module line that follows a new name, and the walk between pages.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::ide {

// Answers of the save prompt beyond Yes (6), No (7) and Cancel (2).
inline constexpr int idYesToAll = 100, idNoToAll = 101;

// The filter of the main window's Save As dialog (1 units, 2 defines, 3
// every file) and of its open dialog (1 units, 2 projects, 3 groups, 4 all).
inline constexpr const char* kSaveAsFilter =
    "quorBasic Unit (*.qbas)|*.qbas|Project Level Defines (*.pld)|*.pld|All Files (*.*)|*.*";
inline constexpr const char* kOpenFilter =
    "quorBasic Unit (*.qbas)|*.qbas|quorBasic Project (*.qbpav)|*.qbpav|quorProject Group "
    "(*.qbavgroup)|*.qbavgroup|All Files (*.*)|*.*";

// A "Yes to All" or "No to All" answer stays in force for the rest of one
// close operation.
struct TSaveToAll {
  bool YesToAll = false;
  bool NoToAll = false;
  // The next modified page is asked only while neither answer is in force.
  bool AskNext() const { return !YesToAll && !NoToAll; }
  // Takes a prompt answer: 100 and 101 set their flag.
  void Take(int answer) {
    if (answer == idYesToAll) YesToAll = true;
    if (answer == idNoToAll) NoToAll = true;
  }
  void Reset() { YesToAll = NoToAll = false; }
};

// The 1-based position of the pattern "*" + ext among the patterns of a
// "caption|pattern|..." filter, without regard to case; 0 when absent.
int FilterIndexOfExtension(std::string_view filter, std::string_view ext);

// The name Save As gives a page for the name chosen in the dialog: the base
// name (without folder and extension) made an identifier, in the chosen
// folder, with ".qbas" for filter 1, ".pld" for filter 2 and, for any other
// filter, the extension that was typed (none when none was typed).
struct TSaveAsName {
  std::string Folder;    // with a trailing "/" (empty for a bare name)
  std::string Base;      // the identifier
  std::string FileName;  // Folder + Base + extension
};
TSaveAsName SaveAsFileName(const std::string& chosen, int filterIndex);

// The 0-based line whose module header takes a new name after Save As: for
// a page that was new, the first line holding only "module" (the new page's
// first line, its caret after the word); for other pages the first line
// that contains "module " + oldBase; case is ignored. -1 when none.
int ModuleHeaderLine(const std::vector<std::string>& lines, bool wasNew, std::string_view oldBase);

// Folder + "NewUnit_" + number + ext; while that file exists the number is
// incremented (number is the caller's counter).
std::string MakeNewFileName(const std::string& folder, int& number, std::string_view ext,
                            const std::function<bool(const std::string&)>& exists);

// The page after (forward) or before position among count pages, wrapping
// around; -1 with fewer than two pages or without a position.
int NeighbourPageIndex(int position, int count, bool forward);

// A file name made to fit `maxWidth` (as `width` measures texts): the
// leading folders give way to "..." one at a time, the root is kept while
// possible, and the bare file name is the shortest form.
std::string MinimizeFileName(const std::string& fileName, int maxWidth,
                             const std::function<int(const std::string&)>& width);

// The seven lines of a new program's main unit for the unit's file name:
// the name without folder and extension, blanks made "_", a "_" before a
// leading digit.
std::vector<std::string> ProgramSkeleton(const std::string& fileName);

// Captions that tell files apart: each file's name, and where two of the
// names share one (without regard to case) the folder in brackets after it:
// the folder's own name, or its whole path when that is shared as well
// ("main.qbas (ProjA)").
std::vector<std::string> DistinctFileCaptions(const std::vector<std::string>& fileNames);

// Folder and base name without extension of a path ("/" or "\").
std::string FolderOfPath(const std::string& path);
std::string BaseWithoutExtension(const std::string& path);

}  // namespace qb::ide
