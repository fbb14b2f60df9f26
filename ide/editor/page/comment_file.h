// The file of an active comment: a small XML document in the project
// folder named after the comment, written as thirteen fixed lines, and the
// rules for the comment's name and for its marker in a source line. Plain
// C++ (pugixml); the editor page and the Active Comments Editor share it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qb::ide::comments {

// What a comment file holds. Values are plain text; the file keeps them
// escaped.
struct TActiveComment {
  std::string Name;
  std::string Url, Image, File;
  std::string OnLeftClick = "None", OnRightClick = "None", OnDblClick = "None", OnMouseOver = "None";
};

// The click actions and the mouse-over actions a comment may name; an
// empty value means none.
const std::vector<std::string>& ClickActions();      // "OpenUrl", "OpenFile", "None"
const std::vector<std::string>& MouseOverActions();  // "PreviewImage", "None"

// A comment's name from typed text: letters A-Z/a-z, digits and the
// underscore stay, a blank becomes an underscore, anything else is
// dropped; an empty result is "_", one starting with a digit gets "_" in
// front. The result is always a valid XML element name.
std::string ActiveCommentName(std::string_view typed);

// The characters refused while a new name is typed, and the message.
bool HasForbiddenNameChar(std::string_view typed);
extern const char* const kForbiddenNameTitle;
extern const char* const kForbiddenNameText;

// The name a comment is renamed to: the typed text as a name (as above).
// A text with "/", "\" or ".." is refused with a message (the file must
// stay in the project folder); then the result is empty.
std::string RenameTargetName(std::string_view typed, std::string& problem);

// The folder (ending with "/") + name + ".xml".
std::string CommentFilePath(const std::string& projectFolder, const std::string& name);

// One line of the file: two TABs, the element with its value, "&", "<",
// ">", '"' and "'" as entity references.
std::string ElementLine(std::string_view tag, std::string_view value);

// The thirteen lines of a comment file (TAB indentation, no declaration).
// Line 1 and 13 are the root's tags; the element lines are numbered below
// as they stand in the file (from 1).
std::vector<std::string> CommentLines(const TActiveComment& comment);
enum TCommentLine { clUrl = 3, clImage = 4, clFile = 5, clOnLeftClick = 8, clOnRightClick = 9, clOnDblClick = 10,
                    clOnMouseOver = 11 };

// The lines joined as the file stores them (CR LF after each line).
std::string JoinCommentLines(const std::vector<std::string>& lines);
// The text split into lines (CR LF, LF or CR; no empty line after the last).
std::vector<std::string> SplitCommentLines(std::string_view text);

// A comment read from text or a file. Only well-formed XML with a root
// element is read; the document type declaration is skipped, so no
// external entity or DTD is ever loaded (an unknown entity reference stays
// as it is written). The groups and their children are found by element
// name. A value other than the known actions in one of the events makes
// the file invalid too. `Problem` says what is wrong when `Ok` is false.
struct TCommentRead {
  bool Ok = false;
  TActiveComment Comment;
  std::string Problem;
};
TCommentRead ParseActiveComment(std::string_view text);
TCommentRead ReadActiveComment(const std::string& path);

// Writes the bytes to the file through a temporary file beside it, so an
// error leaves the old file as it was. False on failure.
bool WriteCommentFile(const std::string& path, const std::string& bytes);

// --- markers in source lines ------------------------------------------------
// The text inserted at the caret: " ac:" + name inside a comment, else
// " 'ac:" + name (a BASIC comment).
std::string MarkerText(const std::string& name, bool caretInComment);
// True when any line holds "ac:" + name (not as the start of a longer
// name; so for the cuts below).
bool HasMarker(const std::vector<std::string>& lines, const std::string& name);
// Cuts "//ac:" + name, then "'ac:" + name out of the line (each once, where
// it first stands); the rest of the line stays. True when a cut was made.
bool RemoveMarker(std::string& line, const std::string& name);
// Cuts "ac:" + name out of the line where it first stands.
bool CutMarkerName(std::string& line, const std::string& name);
// "ac:" + old name becomes "ac:" + new name where it first stands.
bool RenameMarker(std::string& line, const std::string& oldName, const std::string& newName);

// --- the sliding XML view ---------------------------------------------------
// The window's width after one 10 ms step of the slide: growing adds 50
// while the width is at most 800 and stops at 836; shrinking takes 50
// while it is wider than 286 and stops at 286.
constexpr int kNarrowWidth = 286, kWideWidth = 836;
int SlideStep(int width, bool grow);
// True when the slide has reached its end.
inline bool SlideDone(int width, bool grow) { return grow ? width >= kWideWidth : width <= kNarrowWidth; }

}  // namespace qb::ide::comments
