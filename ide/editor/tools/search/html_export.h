// Export of highlighted source text as an HTML page: every token in a span
// styled with its attribute's colours and font style, the text escaped,
// inside one <pre> block.
#pragma once

#include <string>
#include <vector>

namespace qb::platform {
class TSynCustomHighlighter;
}

namespace qb::ide::editor {

// Lines without line ends; the highlighter's range state is carried from
// line to line. Without a highlighter the text is exported plain.
std::string ExportToHtml(platform::TSynCustomHighlighter* highlighter, const std::vector<std::string>& lines,
                         const std::string& title);

}  // namespace qb::ide::editor
