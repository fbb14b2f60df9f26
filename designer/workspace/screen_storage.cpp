/*
 * Turns screen diagrams into object text and reads the pieces back. On the way out a diagram
 * becomes a tree, loses the widgets that could not be loaded again, and is written as text;
 * several screens are then joined, split into lines and closed with the trailer. On the way in,
 * the trailer is searched by name among all lines, while the object texts are cut out one by one
 * by a reader that remembers its position.
 */
#include "designer/workspace/screen_storage.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

#include "designer/core/diagram_utils.h"
#include "designer/diagram/object_text.h"
#include "designer/diagram/persistent.h"

namespace qb::workspace {

using namespace qb::diagram;

namespace {

// Works from the top down: a child of an unregistered class goes with its whole subtree, and only
// that child is reported, not what it held. The class of the root itself is not checked.
void Prune(TTextObject& obj, const std::string& path, std::vector<std::string>* leftOut) {
  std::vector<TTextObject> kept;
  kept.reserve(obj.Children.size());
  for (auto& child : obj.Children) {
    if (!ClassRegistry().Find(child.ClassName)) {
      if (leftOut) leftOut->push_back(path + "." + child.Name + " (" + child.ClassName + ")");
      continue;
    }
    Prune(child, path + "." + child.Name, leftOut);
    kept.push_back(std::move(child));
  }
  obj.Children = std::move(kept);
}

// Takes both LF and CR LF ends. "a\r\n\r\nb\r\n" gives "a", "" and "b": blank lines stay, but the
// final line end adds no empty line.
void SplitLines(const std::string& text, std::vector<std::string>& lines) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text, start, stop - start);
    start = end + 1;
  }
}

}  // namespace

std::string ScreenObjectText(TOvDiagram& screen, std::vector<std::string>* leftOut) {
  TTextObject tree = ComponentToText(screen);
  // A widget class that is no longer registered (the display controller was
  // switched away from FT8xx) could not be read back: leaving it in would
  // make the whole file unreadable.
  Prune(tree, screen.Name, leftOut);
  return WriteObjectText(tree, "\r\n");
}

TScreensText ScreensToText(const std::vector<TOvDiagram*>& screens, const std::string& activeName) {
  TScreensText out;
  std::string buffer;
  for (TOvDiagram* screen : screens) buffer += ScreenObjectText(*screen, &out.LeftOut);
  SplitLines(buffer, out.Lines);
  out.Lines.push_back("ScreenCount=" + std::to_string(screens.size()));
  out.Lines.push_back("ActiveScreen=" + activeName);
  return out;
}

TScreensTrailer ReadScreensTrailer(const std::vector<std::string>& lines) {
  TScreensTrailer t;
  bool haveActive = false;
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    // The first match wins, for the count as for the active name. The name is compared untrimmed,
    // so an indented line or one with a blank before "=" does not match.
    if (!t.HasCount && strcasecmp(name.c_str(), "ScreenCount") == 0) {
      char* end = nullptr;
      // strtol reports overflow only through errno, which must be cleared first. "12x" stops at
      // the "x" and is refused; the range test matters where long is wider than 32 bits.
      errno = 0;
      const long n = value.empty() ? 0 : std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || errno == ERANGE || n < INT32_MIN || n > INT32_MAX)
        throw qb::designer::EDesignerError("'" + value + "' is not a valid integer value");
      t.HasCount = true;
      t.Count = int(n);
    } else if (!haveActive && strcasecmp(name.c_str(), "ActiveScreen") == 0) {
      haveActive = true;
      t.ActiveName = value;
    }
  }
  return t;
}

std::string TScreenTextReader::Next() {
  size_t start = FPos;
  // Skip blanks so that the text starts at "object".
  while (start < FText.size() && (FText[start] == ' ' || FText[start] == '\t' || FText[start] == '\r' ||
                                   FText[start] == '\n')) {
    if (FText[start] == '\n') ++FLine;
    ++start;
  }
  FPos = start;
  // The parsed tree is dropped: the call serves to check the text and to move FPos and FLine past
  // the object, so that the slice below is exactly that object.
  ParseObjectTextAt(FText, FPos, FLine);
  return FText.substr(start, FPos - start);
}

bool ParsePaperSize(const std::string& paperName, int& width, int& height) {
  const size_t x = paperName.find_first_of("xX");
  if (x == std::string::npos) return false;
  // Takes one to six digits with blanks around them, so the value is at most 999999 and cannot
  // overflow: "480 x 272" gives 480 and 272. A name with an earlier "x", such as "Box 480x272",
  // fails because "Bo" is no number.
  auto number = [](const std::string& s, int& out) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = s.size();
    while (j > i && s[j - 1] == ' ') --j;
    if (i == j || j - i > 6) return false;
    int v = 0;
    for (size_t k = i; k < j; ++k) {
      if (s[k] < '0' || s[k] > '9') return false;
      v = v * 10 + (s[k] - '0');
    }
    out = v;
    return true;
  };
  // The width is stored before the height is tried, so width may have changed even when the answer
  // is false.
  return number(paperName.substr(0, x), width) && number(paperName.substr(x + 1), height);
}

}  // namespace qb::workspace
