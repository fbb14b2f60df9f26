#include "ide/editor/explorer/completion_texts.h"

namespace qb::ide::editor {

void BuildUnitCompletionTexts(const qb::TMyHashedStringList*) {}
std::string AliasCompletionText(const std::string&, const std::string&) { return {}; }
qb::TSymbolList* MemberListOf(const qb::TSymbol*) { return nullptr; }
bool IsNamelessMember(const qb::TSymbol*) { return false; }
qb::TSymbolList& CollectStructMembers(const qb::TSymbol*, qb::TSymbolList& list) { return list; }

}  // namespace qb::ide::editor
