// The rules behind the links an editor page finds in comments, without a
// window: the file of an active comment, the hint of the floating button,
// the new active-comment document, the picture of an image link, the
// interrupt keywords, the place of the replace prompt and the lines that
// dropped files insert.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qb {
class TProject;
}

namespace qb::ide::editor {

// The active comment "ac:" + name refers to projectFolder + name + ".xml".
// A name that is empty or holds "/", "\" or ".." would name a file outside
// the project folder: no file (empty result). The folder ends with "/".
std::string ActiveCommentFileName(const std::string& projectFolder, const std::string& name);

// The exact full path among the project's active-comment files.
bool IsListedActiveComment(const TProject& project, const std::string& fullName);

// The hint the floating button takes from the caret line of an active
// comment: every blank removed; with "//" or "ac:" the text after the first
// "ac:"; then with "'" or "ac:" its first character dropped. Empty when no
// button goes up (an empty result or one of exactly three characters).
std::string ActiveCommentHint(std::string_view caretLine);

// Characters a new active comment's name must not hold: \ / : * ? " < > |
bool HasInvalidActiveCommentChar(std::string_view name);
extern const char* const kInvalidActiveCommentTitle;
extern const char* const kInvalidActiveCommentText;

// The new comment's document: the root named after the comment with
// "Attributes" (empty "Url", "Image", "File") and "Events" ("OnLeftClick",
// "OnRightClick", "OnDblClick", "OnMouseOver", each "None"), indented by
// TABs, without declaration, CR LF line ends.
std::string NewActiveCommentXml(const std::string& name);

// The folder + name of the first image of the project whose name equals
// the link's text after "img://" exactly; empty when there is none.
std::string ResolveImageLinkIn(const TProject& project, const std::string& link);

// The file of the project's other-files list with that file name (folder +
// name); empty when there is none.
std::string FindOtherFile(const TProject& project, const std::string& name);
std::string FindImageFile(const TProject& project, const std::string& name);

// "iv", "ics" or "ilevel", in any case.
bool IsInterruptKeyword(std::string_view word);

// The prompt's top: kept unless the found text's start or end point lies
// within the prompt's horizontal extent and its start or end point within
// its vertical extent; then below the text (end Y + line height) when
// searching backwards, else above it (start Y - prompt height).
struct TPromptPoint {
  int X = 0, Y = 0;
};
int ReplacePromptTopFor(int left, int top, int width, int height, TPromptPoint start, TPromptPoint end,
                        int lineHeight, bool backwards);

// The lines of a dropped file as the line list takes them: split at CR LF,
// LF or CR; a final line end adds no empty line.
std::vector<std::string> DroppedFileLines(std::string_view text);

}  // namespace qb::ide::editor
