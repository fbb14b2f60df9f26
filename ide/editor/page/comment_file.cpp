/*
 * Turns active comments into XML text and back, and edits the "ac:" markers that refer to them in
 * source lines. A typed name is first reduced to a form that serves as file name, root element and
 * marker alike. CommentLines and JoinCommentLines produce the text that WriteCommentFile can
 * store; ReadActiveComment loads a file and hands it to ParseActiveComment. The marker functions
 * work on single lines in memory and leave saving to the caller.
 */
#include "ide/editor/page/comment_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <unistd.h>

#include "platform/markup.h"
#include "platform/paths.h"

namespace qb::ide::comments {

const char* const kForbiddenNameTitle = "Invalid character in Active Comment file name";
const char* const kForbiddenNameText =
    "File name must not contain the following characters: \\,/,:,*,?,\",<,>,| !";

const std::vector<std::string>& ClickActions() {
  static const std::vector<std::string> actions{"OpenUrl", "OpenFile", "None"};
  return actions;
}

const std::vector<std::string>& MouseOverActions() {
  static const std::vector<std::string> actions{"PreviewImage", "None"};
  return actions;
}

// Keeps ASCII letters, digits and underscores, turns spaces into underscores and drops the rest.
// The result becomes an XML element name, which may not begin with a digit, hence the added
// underscore: "2 new-tips" gives "_2_newtips". Input with nothing usable gives "_", so the result
// is never empty.
std::string ActiveCommentName(std::string_view typed) {
  std::string name;
  for (char c : typed) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
      name += c;
    else if (c == ' ')
      name += '_';
  }
  if (name.empty()) return "_";
  if (name[0] >= '0' && name[0] <= '9') name.insert(name.begin(), '_');
  return name;
}

bool HasForbiddenNameChar(std::string_view typed) {
  return typed.find_first_of("\\/:*?\"<>|") != std::string_view::npos;
}

// An empty result always means refusal, with the reason in problem, because ActiveCommentName
// never returns an empty name. "a..b" is refused, while "a.b" passes and becomes "ab".
std::string RenameTargetName(std::string_view typed, std::string& problem) {
  problem.clear();
  if (typed.find_first_of("/\\") != std::string_view::npos || typed.find("..") != std::string_view::npos) {
    problem = "An Active Comment name must not contain \"/\", \"\\\" or \"..\".";
    return {};
  }
  return ActiveCommentName(typed);
}

std::string CommentFilePath(const std::string& projectFolder, const std::string& name) {
  return projectFolder + name + ".xml";
}

// Only the value is escaped; the tag is written as given and must already be a valid element name.
std::string ElementLine(std::string_view tag, std::string_view value) {
  std::string line = "\t\t<";
  line += tag;
  line += '>';
  line += platform::MarkupEscape(value, platform::TMarkupQuotes::Both);
  line += "</";
  line += tag;
  line += '>';
  return line;
}

// The tags and their nesting must match the lookups in ParseActiveComment, which would read a
// renamed element as empty. The name is written unescaped as the root element, so it must have the
// form ActiveCommentName gives.
std::vector<std::string> CommentLines(const TActiveComment& c) {
  return {"<" + c.Name + ">",
          "\t<Attributes>",
          ElementLine("Url", c.Url),
          ElementLine("Image", c.Image),
          ElementLine("File", c.File),
          "\t</Attributes>",
          "\t<Events>",
          ElementLine("OnLeftClick", c.OnLeftClick),
          ElementLine("OnRightClick", c.OnRightClick),
          ElementLine("OnDblClick", c.OnDblClick),
          ElementLine("OnMouseOver", c.OnMouseOver),
          "\t</Events>",
          "</" + c.Name + ">"};
}

std::string JoinCommentLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Accepts CR LF, a lone CR and a lone LF. Empty lines are kept, but a final line break adds none:
// "a\r\n\r\nb" gives "a", "" and "b", and "a\r\n" gives only "a". So it undoes JoinCommentLines,
// which ends the last line too.
std::vector<std::string> SplitCommentLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

namespace {

// Empty is accepted because a missing event element reads as an empty string.
bool Known(const std::vector<std::string>& choices, const std::string& value) {
  return value.empty() || std::find(choices.begin(), choices.end(), value) != choices.end();
}

}  // namespace

// Callers must test Ok before using the comment: when an unknown action is met, the name, the
// attributes and the earlier events are already filled in. Missing elements are no error, as
// pugixml gives empty text for a node that is not there.
TCommentRead ParseActiveComment(std::string_view text) {
  TCommentRead read;
  pugi::xml_document doc;
  // parse_default leaves out parse_doctype: a document type declaration is
  // skipped unread, and only the predefined and character references are
  // expanded.
  pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default);
  // Tested before the general failure, which this status also counts as, so that it gets the plain
  // message without a byte offset.
  if (parsed.status == pugi::status_no_document_element) {
    read.Problem = "no root element";
    return read;
  }
  if (!parsed) {
    read.Problem = std::string("not well-formed XML (") + parsed.description() + " at byte " +
                   std::to_string(parsed.offset) + ")";
    return read;
  }
  pugi::xml_node root = doc.document_element();
  if (!root) {
    read.Problem = "no root element";
    return read;
  }
  TActiveComment& c = read.Comment;
  c.Name = root.name();
  pugi::xml_node attributes = root.child("Attributes");
  c.Url = attributes.child("Url").text().get();
  c.Image = attributes.child("Image").text().get();
  c.File = attributes.child("File").text().get();
  pugi::xml_node events = root.child("Events");
  struct TEvent {
    const char* Tag;
    std::string* Value;
    const std::vector<std::string>& Choices;
  };
  for (const TEvent& e : {TEvent{"OnLeftClick", &c.OnLeftClick, ClickActions()},
                          TEvent{"OnRightClick", &c.OnRightClick, ClickActions()},
                          TEvent{"OnDblClick", &c.OnDblClick, ClickActions()},
                          TEvent{"OnMouseOver", &c.OnMouseOver, MouseOverActions()}}) {
    *e.Value = events.child(e.Tag).text().get();
    if (!Known(e.Choices, *e.Value)) {
      read.Problem = std::string("unknown action \"") + *e.Value + "\" in " + e.Tag;
      return read;
    }
  }
  read.Ok = true;
  return read;
}

namespace {

// A comment file is small; through the one read helper, so what is not a
// regular file is refused before it is read. The reason names the file.
bool ReadCommentFile(const std::string& path, std::string& bytes, std::string* problem) {
  platform::TReadError why;
  // The limit is 16 times 1,048,576, or 16,777,216 bytes.
  if (platform::ReadFileBytes(path, bytes, uint64_t(16) << 20, &why)) return true;
  if (problem) *problem = platform::ReadErrorText(why);
  return false;
}

}  // namespace

TCommentRead ReadActiveComment(const std::string& path) {
  std::string bytes;
  std::string problem;
  if (!ReadCommentFile(path, bytes, &problem)) {
    TCommentRead read;
    read.Problem = problem;
    return read;
  }
  return ParseActiveComment(bytes);
}

bool WriteCommentFile(const std::string& path, const std::string& bytes) {
  return platform::WriteFileReplacing(path, bytes);
}

// The apostrophe form is for a caret outside a comment. The leading space is not part of what the
// removal functions look for, so it stays in the line when the marker is cut.
std::string MarkerText(const std::string& name, bool caretInComment) {
  return (caretInComment ? " ac:" : " 'ac:") + name;
}

namespace {

bool NameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The first place of the marker text that is not the start of a longer
// name ("ac:foo" is not found in "ac:foobar").
size_t FindMarker(std::string_view line, std::string_view text) {
  // Only the character after the match is checked, so "ac:foo" is also found behind "//" or an
  // apostrophe. In "ac:foobar ac:foo" the match at 0 is passed over and 10 is returned.
  for (size_t at = line.find(text); at != std::string_view::npos; at = line.find(text, at + 1))
    if (at + text.size() == line.size() || !NameChar(line[at + text.size()])) return at;
  return std::string_view::npos;
}

bool CutFirst(std::string& line, const std::string& text) {
  size_t at = FindMarker(line, text);
  if (at == std::string::npos) return false;
  line.erase(at, text.size());
  return true;
}

}  // namespace

bool HasMarker(const std::vector<std::string>& lines, const std::string& name) {
  const std::string marker = "ac:" + name;
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return FindMarker(line, marker) != std::string::npos; });
}

// Cuts at most one marker of each form; a bare "ac:" marker inside a comment is left for
// CutMarkerName.
bool RemoveMarker(std::string& line, const std::string& name) {
  bool cut = CutFirst(line, "//ac:" + name);
  // The call stands before "|| cut" so that it runs even when the first form was already removed.
  cut = CutFirst(line, "'ac:" + name) || cut;
  return cut;
}

bool CutMarkerName(std::string& line, const std::string& name) { return CutFirst(line, "ac:" + name); }

bool RenameMarker(std::string& line, const std::string& oldName, const std::string& newName) {
  size_t at = FindMarker(line, "ac:" + oldName);
  if (at == std::string::npos) return false;
  // The 3 steps over "ac:", so only the name changes: in "//ac:old" the match is at 2 and the
  // replacement begins at 5.
  line.replace(at + 3, oldName.size(), newName);
  return true;
}

// Gives the next width of a sliding panel; repeated calls settle at kWideWidth or kNarrowWidth.
// Growing adds 50 up to the wide limit, but from 801 on it jumps straight there. Shrinking takes
// off 50 and stops at the narrow limit.
int SlideStep(int width, bool grow) {
  if (grow) return width <= 800 ? std::min(width + 50, kWideWidth) : kWideWidth;
  return width > kNarrowWidth ? std::max(width - 50, kNarrowWidth) : kNarrowWidth;
}

}  // namespace qb::ide::comments
