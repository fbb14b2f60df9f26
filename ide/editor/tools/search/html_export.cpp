/*
 * Turns text lines into one HTML page, with a span and inline style for each token the highlighter
 * colours or emphasises. Lines go through the highlighter in order from the first, because its
 * state can carry over from one line to the next. Without a highlighter the page holds the escaped
 * text alone.
 */
#include "ide/editor/tools/search/html_export.h"

#include <algorithm>
#include <cstdio>

#include "platform/colors.h"
#include "platform/markup.h"
#include "platform/synhighlighter.h"

namespace qb::ide::editor {

namespace {

// "#rrggbb" for a plain colour; empty for none and for system colours.
std::string Css(platform::TColor color) {
  if (color == platform::clNone || color == platform::clDefault || color < 0 || color > 0xFFFFFF) return {};
  char text[8];
  // The red part is in the lowest byte, the reverse of the CSS order: 0xFF8000 becomes "#0080ff".
  // The range check above keeps the result at seven characters plus the terminator.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return text;
}

// Empty when the attributes set nothing, which lets the caller leave out the span.
std::string Style(const platform::TSynHighlighterAttributes& a) {
  std::string style;
  if (std::string c = Css(a.Foreground()); !c.empty()) style += "color:" + c + ";";
  if (std::string c = Css(a.Background()); !c.empty()) style += "background-color:" + c + ";";
  if (a.Style() & platform::fsBold) style += "font-weight:bold;";
  if (a.Style() & platform::fsItalic) style += "font-style:italic;";
  if (a.Style() & platform::fsUnderline) style += "text-decoration:underline;";
  return style;
}

}  // namespace

std::string ExportToHtml(platform::TSynCustomHighlighter* highlighter, const std::vector<std::string>& lines,
                         const std::string& title) {
  std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"windows-1252\">\n<title>" +
                     platform::MarkupEscape(title, platform::TMarkupQuotes::Double) +
                     "</title>\n</head>\n<body>\n<pre style=\"font-family:monospace\">";
  // Drops state left from earlier use, such as an open comment, which would colour the first lines
  // wrongly.
  if (highlighter) highlighter->ResetRangeState();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) html += "\n";
    const std::string& line = lines[i];
    if (!highlighter) {
      html += platform::MarkupEscape(line, platform::TMarkupQuotes::Double);
      continue;
    }
    highlighter->BeginLine(line, static_cast<int>(i));
    // Counts the bytes of the line already written. With tokens at 0 and 3, each one byte long, it
    // is 1 when the second arrives, so the two bytes between them are written first.
    size_t done = 0;
    while (!highlighter->AtLineEnd()) {
      const int start = highlighter->TokenStart();
      const std::string token = highlighter->TokenText();
      // Anything a highlighter skips is kept as it stands.
      if (start >= 0 && static_cast<size_t>(start) > done)
        html += platform::MarkupEscape(line.substr(done, start - done), platform::TMarkupQuotes::Double);
      const platform::TSynHighlighterAttributes* a = highlighter->TokenAttributes();
      const std::string style = a ? Style(*a) : std::string();
      if (style.empty())
        html += platform::MarkupEscape(token, platform::TMarkupQuotes::Double);
      else
        html += "<span style=\"" + style + "\">" + platform::MarkupEscape(token, platform::TMarkupQuotes::Double) +
                "</span>";
      // A negative start counts as 0, so the conversion to an unsigned size cannot wrap.
      done = static_cast<size_t>(std::max(0, start)) + token.size();
      highlighter->NextToken();
    }
    // Writes whatever follows the last token, or the whole line if there was none.
    if (done < line.size()) html += platform::MarkupEscape(line.substr(done), platform::TMarkupQuotes::Double);
  }
  html += "</pre>\n</body>\n</html>\n";
  return html;
}

}  // namespace qb::ide::editor
