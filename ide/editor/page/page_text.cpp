/*
 * Loads and saves page text and applies the comment and indent commands to the editor control.
 * Loading takes the raw bytes and expands TABs according to the file's extension; saving joins the
 * lines again with CR LF. The comment commands read the selection or the caret line, rebuild it as
 * text and write it back through the editor, with the comment style passed in by the caller.
 * Callers learn of file failures from a false result and a message.
 */
#include "ide/editor/page/page_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "ide/common/ide_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide::editor {

namespace {

std::string Lower(std::string_view text) {
  std::string s(text);
  // The cast matters for bytes above 0x7F: where char is signed they are negative, and
  // std::tolower is undefined for such values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The separator goes only between lines, so the text never gains a line end after the last
    // one.
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

std::vector<std::string> SelectedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view piece : SplitAtLineEnds(text)) lines.emplace_back(piece);
  return lines;
}

std::string TrimRightLineEnds(std::string text) {
  // Blanks and TABs are removed along with line ends, so trailing space on the last line is lost
  // as well.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' ||
                           text.back() == '\t'))
    text.pop_back();
  return text;
}

// Pass 2 of UncommentCode and style 1 of pass 1: every line that begins
// (after trimming when `trimmed`) with "'" loses its first "'".
std::string DropLineQuotes(const std::string& selected, bool trimmed) {
  std::vector<std::string> lines = SelectedLines(selected);
  for (std::string& line : lines) {
    std::string probe = trimmed ? platform::Trim(line) : line;
    // Untrimmed, only a quote in the first column counts. Trimmed, "  'x" qualifies too and
    // becomes "  x": the erase works on the original line, so the indentation stays.
    if (!probe.empty() && probe[0] == '\'') line.erase(line.find('\''), 1);
  }
  return TrimRightLineEnds(JoinLines(lines));
}

void UncommentCaretLine(TCustomSynEdit& editor) {
  std::string trimmed = platform::Trim(editor.GetCaretLineText());
  if (!trimmed.empty() && trimmed[0] == '\'') {
    // The trimmed text is written back, so here the indentation goes too: "  'x = 1" becomes "x =
    // 1".
    editor.SetCaretLineText(trimmed.substr(1));
    editor.SetSelLength(0);
  }
}

}  // namespace

std::string PageExtension(std::string_view fileName) {
  size_t slash = fileName.find_last_of("/\\");
  // Only the part after the last slash is searched, so a dot in a folder name is not taken for an
  // extension: "a.b/main" gives ".qbas", "Main.BAS" gives ".bas".
  std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return ".qbas";
  return Lower(base.substr(dot));
}

THighlighterKind HighlighterKindForExtension(std::string_view lowerExt) {
  if (lowerExt.empty()) return THighlighterKind::None;
  if (IsPascalSourceExt(lowerExt)) return THighlighterKind::Pascal;
  if (IsBasicSourceExt(lowerExt)) return THighlighterKind::Basic;
  if (IsCSourceExt(lowerExt)) return THighlighterKind::C;
  if (IsHtmlExt(lowerExt)) return THighlighterKind::Html;
  if (IsDeviceDefExt(lowerExt)) return THighlighterKind::Xml;
  if (IsListingExt(lowerExt) || IsAsmExt(lowerExt)) return THighlighterKind::AvrAsm;
  return THighlighterKind::None;
}

bool IsPictureExtension(std::string_view ext) { return IsImageFileExt(ext); }

bool ReadPageText(const std::string& fileName, int tabWidth, std::string& text, std::string& error) {
  // A FIFO, a device or a folder is refused before it is read, naming it.
  std::string bytes;
  platform::TReadError why;
  if (!platform::ReadFileBytes(fileName, bytes, kPageReadLimit, &why)) {
    error = platform::CannotOpenFileText(why);
    return false;
  }
  // This comes before the listing case, so a negative width keeps the TABs of listings too.
  if (tabWidth < 0) {
    text = std::move(bytes);
    return true;
  }
  std::string expanded;
  expanded.reserve(bytes.size());
  // A listing lines its columns up at tab stops eight columns apart (an
  // instruction's code is four or eight digits long): there a TAB goes on to
  // the next such stop, so the mnemonics stand in one column whatever the
  // editor's tab width. Elsewhere a TAB becomes TabWidth blanks.
  if (IsListingExt(PageExtension(fileName))) {
    constexpr size_t width = 8;
    size_t column = 0;
    for (char c : bytes) {
      if (c == '\t') {
        // At column 5 this gives 3 blanks, reaching 8; at column 8 it gives a full 8, so a TAB
        // always advances by at least one.
        const size_t blanks = width - column % width;
        expanded.append(blanks, ' ');
        column += blanks;
      } else {
        expanded += c;
        column = c == '\n' || c == '\r' ? 0 : column + 1;
      }
    }
    text = std::move(expanded);
    return true;
  }
  // A width of 0 removes the TABs altogether.
  std::string blanks(std::max(tabWidth, 0), ' ');
  for (char c : bytes) {
    if (c == '\t')
      expanded += blanks;
    else
      expanded += c;
  }
  text = std::move(expanded);
  return true;
}

bool WritePageText(const std::string& fileName, const TSynEditStringList& lines, std::string& error) {
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) {
    // Lines "a", "b" and "" give "a\r\nb\r\n", so the empty last line restores the final line end.
    if (i) text += "\r\n";
    text += lines.Get(i);
  }
  if (!platform::WriteFileReplacing(fileName, text)) {
    error = "Cannot write file \"" + fileName + "\". " + platform::WriteErrorReason(fileName, errno);
    return false;
  }
  return true;
}

TFileStamp TakeFileStamp(const std::string& fileName) {
  TFileStamp stamp;
  int64_t ns = 0, size = 0;
  // The values are copied only on success; otherwise the stamp keeps its -1 defaults.
  if (GetFileStamp(fileName, ns, size)) {
    stamp.ModifiedNs = ns;
    stamp.Size = size;
  }
  return stamp;
}

void TCommentStyle::Set(int style) {
  switch (style) {
    case 1: Style = 1; Open = "(*"; Close = "*)"; break;
    case 2: Style = 2; Open = "{"; Close = "}"; break;
    // Close has to be emptied here, since UncommentCode takes an empty Close to mean there is no
    // closing mark to look for.
    default: Style = 0; Open = "'"; Close.clear(); break;
  }
}

void CommentCode(TCustomSynEdit& editor, const TCommentStyle& style) {
  // The undo block makes the separate edits below a single undo step.
  editor.BeginUndoBlock();
  if (!editor.HasSelection()) {
    // Without a selection the line quote is used whatever the style.
    editor.SetCaretLineText("'" + editor.GetCaretLineText());
  } else if (style.Style == 0) {
    std::vector<std::string> lines = SelectedLines(editor.GetSelText());
    for (std::string& line : lines) line = "'" + line;
    editor.SetSelText(TrimRightLineEnds(JoinLines(lines)));
  } else {
    editor.SetSelText(style.Open + editor.GetSelText());
    // This second call relies on the first having left the caret after the inserted text with
    // nothing selected; otherwise the closing mark would replace text instead of following it.
    editor.SetSelText(style.Close);
  }
  editor.EndUndoBlock();
  editor.SetModified(true);
}

void UncommentCode(TCustomSynEdit& editor, const TCommentStyle& style) {
  // Pass 1.
  if (!editor.HasSelection()) {
    UncommentCaretLine(editor);
  } else if (style.Style == 1) {
    editor.SetSelText(DropLineQuotes(editor.GetSelText(), false));
  } else {
    std::string selected = editor.GetSelText();
    size_t a = selected.find(style.Open);
    size_t b = style.Close.empty() ? std::string::npos : selected.find(style.Close);
    // The last condition rejects a closing mark that stands before the end of the opening one. For
    // "{x = 1}", a is 0 and b is 6, so five characters from 1 remain: "x = 1". Style 0 has no
    // closing mark and leaves the text to pass 2.
    if (a != std::string::npos && b != std::string::npos && b >= a + style.Open.size())
      editor.SetSelText(selected.substr(a + style.Open.size(), b - a - style.Open.size()));
  }
  editor.SetModified(true);
  // Pass 2, on what pass 1 left.
  if (!editor.HasSelection())
    UncommentCaretLine(editor);
  else
    editor.SetSelText(DropLineQuotes(editor.GetSelText(), true));
  editor.SetModified(true);
}

void IndentCode(TCustomSynEdit& editor) {
  // The lock and unlock must stay paired, so a new early return between them would leave painting
  // locked.
  editor.LockPainting();
  editor.CommandProcessor(editor.HasSelection() ? ecBlockIndent : ecTab, '\0', nullptr);
  editor.UnlockPainting();
}

void OutdentCode(TCustomSynEdit& editor) {
  editor.LockPainting();
  editor.CommandProcessor(editor.HasSelection() ? ecBlockUnindent : ecShiftTab, '\0', nullptr);
  editor.UnlockPainting();
}

}  // namespace qb::ide::editor
