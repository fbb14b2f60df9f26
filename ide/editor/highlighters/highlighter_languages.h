// The highlighters of the editor by a short language name, as the dump tool
// and the tests pick them: "basic" (the compiler's scanner), "pascal", "c",
// the assembler dialects "avr", "8051", "pic", "pic32", "arm", "ft900" and
// "dspic", "html" and "xml".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/synhighlighter.h"

namespace qb::ide {

// The language names in a fixed order.
const std::vector<std::string>& HighlighterLanguages();
// A new highlighter for the language name (compared without regard to case);
// null for a name that is not in the list.
std::unique_ptr<platform::TSynCustomHighlighter> CreateLanguageHighlighter(std::string_view name);

}  // namespace qb::ide
