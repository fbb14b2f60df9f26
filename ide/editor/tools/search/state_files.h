// The files that keep editing state between runs: the state file beside a
// source file (caret and collapsed fold regions), and a project's bookmarks
// (".bmk") and breakpoints (".brk") files.
#pragma once

#include <string>
#include <vector>

#include "compiler/sim/debugger.h"
#include "ide/editor/page/line_marks.h"

namespace qb::ide::editor {

// ---- state file: the source's name + ".ini" -------------------------------
// (for a file of the installation, which is only read: that name below the
// user's cache, InstallationFileCacheName)
// [Position] Line, Column; [FoldedLines] Line0 .. Line<Count-1>, Count.
struct TEditorState {
  int Line = 1, Column = 1;
  std::vector<int> FoldedLines;  // start lines of the collapsed regions
};

std::string EditorStateFileName(const std::string& sourceFile);
// Errors are ignored (nothing is written).
void SaveEditorStateFile(const std::string& sourceFile, const TEditorState& state);
// False when there is no state file. Reads go by "Count"; keys left over
// from an earlier save above it are not read, and -1 entries are skipped.
bool LoadEditorStateFile(const std::string& sourceFile, TEditorState& state);

// ---- bookmarks file --------------------------------------------------------
// <BOOKMARKS><BM><ID/><Line/><File/><Comment/></BM>...</BOOKMARKS>

// The project file's name with its extension changed to `extension`.
std::string ProjectSideFile(const std::string& projectFile, const std::string& extension);

// Written indented; false (nothing written) when the folder does not exist,
// the file cannot be written, or is one that could not be read whole nor
// moved aside.
bool SaveBookmarkFile(const std::string& fileName, const std::vector<TBookMark>& marks);

// The result of a load: what was read before anything stopped it, and the
// message of what stopped it, naming the file and the place in it (empty
// when the file was read to its end). A file that could not be read whole
// (damaged, cut short, empty, too large, an entry that lacks an element or
// has no valid value) is moved aside under a name of its own beside it
// ("<name>.damaged", else "<name>.damaged-2" ...), so that rows written at
// the next save never take the place of bytes that were not read; the
// message says where they are. Should that fail, the file is never written
// while the program runs (its save returns false) and the message says so.
template <class T>
struct TLoadResult {
  std::vector<T> Items;
  std::string Error;
  bool Exists = false;
};

TLoadResult<TBookMark> LoadBookmarkFile(const std::string& fileName);

// ---- breakpoints file ------------------------------------------------------
// <BREAKS><BP><UnitName/><Line/><Enabled/><Type/></BP>...</BREAKS>
// Kind 2 (a breakpoint without unit name) is never written.

bool SaveBreakpointFile(const std::string& fileName, const TBreakPointList& breakpoints);

// Kind 1 (listing line) takes its address from the first word of that line
// of `listingLines`; one whose line or word does not give a number is
// dropped. `listingLines` empty: the listing file does not exist.
TLoadResult<TBreakPoint> LoadBreakpointFile(const std::string& fileName,
                                            const std::vector<std::string>* listingLines);

}  // namespace qb::ide::editor
