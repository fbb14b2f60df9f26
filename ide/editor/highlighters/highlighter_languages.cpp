/*
 * Ties short language names to highlighter classes through one constant table. The list of names
 * and the creation by name both read that table, so a new row shows up in both.
 */
#include "ide/editor/highlighters/highlighter_languages.h"

#include "compiler/frontend/scanner.h"
#include "ide/editor/highlighters/asm_highlighters.h"
#include "ide/editor/highlighters/c_highlighter.h"
#include "ide/editor/highlighters/markup_highlighters.h"
#include "ide/editor/highlighters/pascal_highlighter.h"
#include "platform/text.h"

namespace qb::ide {

namespace {

struct TLanguage {
  const char* Name;
  std::unique_ptr<platform::TSynCustomHighlighter> (*Create)();
};

// Gives each highlighter class a creator of the same function type, so that plain function
// pointers fill the constexpr table.
template <class T>
std::unique_ptr<platform::TSynCustomHighlighter> Make() {
  return std::make_unique<T>();
}

constexpr TLanguage kLanguages[] = {
    {"basic", Make<TSynVBSyn>},        {"pascal", Make<TSynPasSyn>},
    {"c", Make<TSynCppSyn>},
    {"avr", Make<TSynAvrAsmSyn>},      {"8051", Make<TSyn8051AsmSyn>},
    {"pic", Make<TSynPicAsmSyn>},      {"pic32", Make<TSynPic32AsmSyn>},
    {"arm", Make<TSynArmAsmSyn>},      {"ft900", Make<TSynFT900AsmSyn>},
    {"dspic", Make<TSyndsPicAsmSyn>},  {"html", Make<TSynHTMLSyn>},
    {"xml", Make<TSynXMLSyn>},
};

}  // namespace

// The list is built from the table on the first call and then kept, so the reference stays valid.
const std::vector<std::string>& HighlighterLanguages() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const TLanguage& l : kLanguages) n.emplace_back(l.Name);
    return n;
  }();
  return names;
}

// Each match builds a new object, which the caller owns.
std::unique_ptr<platform::TSynCustomHighlighter> CreateLanguageHighlighter(std::string_view name) {
  for (const TLanguage& l : kLanguages)
    if (platform::SameText(l.Name, name)) return l.Create();
  return nullptr;
}

}  // namespace qb::ide
