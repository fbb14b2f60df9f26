// Code assistant texts and the member collection of structures.
#include "ide/editor/explorer/completion_texts.h"

#include <string>

#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb::ide::editor {

namespace {
// Highest nesting depth Collect enters, counted from 0 for the structure asked for. It ends the
// recursion if a nameless structure reaches itself through its own members.
constexpr int kChainLimit = 64;
}

void BuildUnitCompletionTexts(const qb::TMyHashedStringList* list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->Count(); ++i) {
    auto* s = static_cast<qb::TSymbol*>(list->Objects(i));
    // Symbols that already have a text are left alone, so another call on the same list fills only
    // the gaps.
    if (s == nullptr || !s->CompletionText.empty()) continue;
    if (s->Kind == qb::skFunction) {
      qb::BuildRoutineCompletionText(s);
    } else if (s->Kind == qb::skUnit) {
      const std::string color = std::to_string(kUnitCompletionColor);
      // The markup closes a colour with the same number negated, so both places must use the same
      // constant.
      s->CompletionText = " \\color{" + color + "}unit  \\color{-" + color + "} \\column{}" +
                          "\\style{+B}" + s->Name + "\\style{-B}";
    } else {
      qb::BuildVariableCompletionText(s);
    }
  }
}

std::string AliasCompletionText(const std::string& name, const std::string& value) {
  const std::string color = std::to_string(kAliasCompletionColor);
  return " \\color{" + color + "}Symbol  \\color{-" + color + "} \\column{}" + "\\style{+B}" + name +
         "\\style{-B} = " + value;
}

bool IsNamelessMember(const qb::TSymbol* symbol) {
  if (symbol == nullptr) return false;
  if (symbol->OperandClass != qb::ocRecord && symbol->OperandClass != qb::ocUnion) return false;
  // Trimming makes a name of blanks count as empty.
  const std::string name = platform::Trim(symbol->Name);
  return name.empty() || name.find("?au?") != std::string::npos;
}

namespace {
void Collect(const qb::TSymbol* symbol, qb::TSymbolList& list, int depth) {
  if (symbol == nullptr || depth > kChainLimit) return;
  qb::TSymbolList* members = qb::MemberListOf(symbol);
  if (members == nullptr) return;
  for (qb::TSymbol* m : *members) {
    if (m == nullptr) continue;
    if (IsNamelessMember(m)) {
      Collect(m, list, depth + 1);
    } else if (m->OperandClass == qb::ocBitField) {
      // The bit field container is not listed itself, and its nameless bits are dropped.
      if (qb::TSymbolList* bits = qb::MemberListOf(m))
        for (qb::TSymbol* b : *bits)
          if (b != nullptr && !b->Name.empty()) list.push_back(b);
    } else if (!m->Name.empty()) {
      // A named structure member is listed as one entry; its own members are not opened here.
      list.push_back(m);
    }
  }
}
}  // namespace

qb::TSymbolList& CollectStructMembers(const qb::TSymbol* symbol, qb::TSymbolList& list) {
  // The list is appended to, not cleared, so a caller can gather several structures in one list.
  Collect(symbol, list, 0);
  return list;
}

}  // namespace qb::ide::editor
