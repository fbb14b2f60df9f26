// What an editor page does with its text without a window: reading and
// writing files (Windows-1252 bytes as they are, CR LF on write), the
// highlighter chosen by a file's extension, and the comment and indent
// commands on the editor control.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ide/editor/control/syn_edit.h"

namespace qb::ide::editor {

enum class THighlighterKind : uint8_t { None, Pascal, Basic, C, Html, Xml, AvrAsm };

// The lower-cased extension with its dot; ".qbas" for a name without one.
std::string PageExtension(std::string_view fileName);
// By the lower-cased extension: Pascal, BASIC, C sources, HTML, device
// definitions (XML), listings and assembly; anything else none.
THighlighterKind HighlighterKindForExtension(std::string_view lowerExt);
bool IsPictureExtension(std::string_view ext);

// The most a page reads of a file: far more than any source or listing.
inline constexpr uint64_t kPageReadLimit = uint64_t(64) << 20;

// Reads a whole file; every TAB becomes tabWidth blanks
// (a negative width keeps them). False with a
// message in `error` when the file cannot be opened or read; `text` is then
// untouched. What is not a regular file (a FIFO, a device, a folder) and a
// file larger than kPageReadLimit are refused before a byte is read.
bool ReadPageText(const std::string& fileName, int tabWidth, std::string& text, std::string& error);
// Writes the lines joined by CR LF (no line end is added after the last
// line; a text read with a final line end has an empty last line). The text
// goes to a temporary file beside the target first, which then replaces the
// target, so a failed write leaves the old file whole. False with a message.
bool WritePageText(const std::string& fileName, const TSynEditStringList& lines, std::string& error);

// The file's modification time (nanoseconds) and size, taken at load and
// save and compared by the external-change check. A missing file gives
// {-1, -1}.
struct TFileStamp {
  int64_t ModifiedNs = -1;
  int64_t Size = -1;
  bool operator==(const TFileStamp&) const = default;
};
TFileStamp TakeFileStamp(const std::string& fileName);

// Comment styles: 0 "'" (line), 1 "(*" "*)", 2 "{" "}".
struct TCommentStyle {
  int Style = 0;
  std::string Open = "'";
  std::string Close;
  // Any other value is stored as 0.
  void Set(int style);
};

void CommentCode(TCustomSynEdit& editor, const TCommentStyle& style);
void UncommentCode(TCustomSynEdit& editor, const TCommentStyle& style);
// Block (un)indent with a selection, else the tab (shift-tab) command,
// inside one paint lock.
void IndentCode(TCustomSynEdit& editor);
void OutdentCode(TCustomSynEdit& editor);

}  // namespace qb::ide::editor
