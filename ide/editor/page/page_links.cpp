/*
 * Turns what a page finds in comments, prompts and dropped files into plain values: paths, hint
 * text, XML, a position or lines. Nothing is kept between calls, and the project is only read, so
 * each result follows from the arguments and the project's current file lists. Where no file or
 * hint can be given, the answer is an empty string rather than an error, which callers must test
 * for.
 */
#include "ide/editor/page/page_links.h"

#include <algorithm>
#include <pugixml.hpp>
#include <sstream>

#include "compiler/model/project_info.h"
#include "ide/editor/control/syn_edit_string_list.h"
#include "platform/text.h"

namespace qb::ide::editor {

const char* const kInvalidActiveCommentTitle = "Invalid character for a Active File file name";
const char* const kInvalidActiveCommentText =
    "File name must not contain following characters: \\,/,:,*,?,\",<,>,| !";

std::string ActiveCommentFileName(const std::string& projectFolder, const std::string& name) {
  if (projectFolder.empty() || name.empty()) return {};
  // The test for ".." matches anywhere in the name, so "a..b" is refused as well as "../a".
  if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos) return {};
  return projectFolder + name + ".xml";
}

bool IsListedActiveComment(const TProject& project, const std::string& fullName) {
  if (fullName.empty()) return false;
  for (int32_t i = 0; i < project.ActiveCommentFiles.Count(); ++i)
    if (project.ActiveCommentFiles[i].FullName() == fullName) return true;
  return false;
}

std::string ActiveCommentHint(std::string_view caretLine) {
  std::string hint;
  for (char c : caretLine)
    if (c != ' ') hint += c;
  if (hint.find("//") != std::string::npos || hint.find("ac:") != std::string::npos) {
    // For "' ac: Lamp1" the blanks go first, giving "'ac:Lamp1"; "ac:" is then found at 1 and
    // "Lamp1" remains. A line with "//" but no "ac:" gives no hint.
    size_t at = hint.find("ac:");
    hint = at == std::string::npos ? std::string() : hint.substr(at + 3);
    if (hint.empty()) return {};
  }
  if (hint.find('\'') != std::string::npos || hint.find("ac:") != std::string::npos) hint.erase(0, 1);
  // The length is tested after the cuts above, so "'abc" becomes "abc" and is rejected, while
  // "'abcd" gives "abcd".
  if (hint.size() == 3 || hint.empty()) return {};
  return hint;
}

bool HasInvalidActiveCommentChar(std::string_view name) {
  return name.find_first_of("\\/:*?\"<>|") != std::string_view::npos;
}

namespace {

struct TStringWriter : pugi::xml_writer {
  std::string Text;
  void write(const void* data, size_t size) override { Text.append(static_cast<const char*>(data), size); }
};

}  // namespace

std::string NewActiveCommentXml(const std::string& name) {
  pugi::xml_document doc;
  // The name becomes the element name itself, so it has to be usable as an XML tag.
  pugi::xml_node root = doc.append_child(name.c_str());
  pugi::xml_node attributes = root.append_child("Attributes");
  for (const char* child : {"Url", "Image", "File"}) attributes.append_child(child);
  pugi::xml_node events = root.append_child("Events");
  for (const char* child : {"OnLeftClick", "OnRightClick", "OnDblClick", "OnMouseOver"})
    events.append_child(child).text().set("None");
  TStringWriter writer;
  // Without format_no_empty_element_tags the empty children would be written as "<Url />" instead
  // of "<Url></Url>".
  doc.save(writer, "\t",
           pugi::format_indent | pugi::format_no_declaration | pugi::format_no_empty_element_tags,
           pugi::encoding_utf8);
  std::string text;
  // The writer ends lines with LF alone, so a CR is put before each one.
  for (char c : writer.Text) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

namespace {

std::string FindByName(const TquorFileList& list, const std::string& name) {
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list[i].Name == name) return list[i].FullName();
  return {};
}

}  // namespace

std::string ResolveImageLinkIn(const TProject& project, const std::string& link) {
  if (link.size() < 6) return {};
  std::string name = link.substr(6);
  if (name.empty()) return {};
  return FindByName(project.Images, name);
}

std::string FindOtherFile(const TProject& project, const std::string& name) {
  return name.empty() ? std::string() : FindByName(project.OtherFiles, name);
}

std::string FindImageFile(const TProject& project, const std::string& name) {
  return name.empty() ? std::string() : FindByName(project.Images, name);
}

bool IsInterruptKeyword(std::string_view word) {
  std::string lower = platform::AnsiLowerCase(word);
  return lower == "iv" || lower == "ics" || lower == "ilevel";
}

int ReplacePromptTopFor(int left, int top, int width, int height, TPromptPoint start, TPromptPoint end,
                        int lineHeight, bool backwards) {
  auto inX = [&](const TPromptPoint& p) { return p.X >= left && p.X <= left + width; };
  auto inY = [&](const TPromptPoint& p) { return p.Y >= top && p.Y <= top + height; };
  // The X and Y tests may be met by different points. With top 100, height 50, line height 16 and
  // both points inside at Y 110, the prompt goes to 126 backwards and to 60 forwards.
  if ((inX(start) || inX(end)) && (inY(start) || inY(end)))
    return backwards ? end.Y + lineHeight : start.Y - height;
  return top;
}

std::vector<std::string> DroppedFileLines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  for (std::string_view piece : SplitAtLineEnds(text)) lines.emplace_back(piece);
  // A final line end leaves an empty last piece: "a\r\nb\r\n" splits into "a", "b" and "", and the
  // last is removed.
  if (text.back() == '\n' || text.back() == '\r') lines.pop_back();
  return lines;
}

}  // namespace qb::ide::editor
