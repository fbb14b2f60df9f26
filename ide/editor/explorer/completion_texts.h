// The code assistant's display texts of the background parse's symbols, and
// the member collection the code assistant lists after a structure variable.
#pragma once

#include <cstdint>

#include "compiler/model/hashed_list.h"
#include "compiler/model/symbol.h"

namespace qb::ide::editor {

// Colours of the code assistant's markup, as decimal colour values.
constexpr int32_t kUnitCompletionColor = 6324324;
constexpr int32_t kAliasCompletionColor = 16744516;

// Fills the missing completion texts of the symbols of a name list: routines
// get the routine text, units (kind 8) the unit text, every other symbol the
// variable text.
void BuildUnitCompletionTexts(const qb::TMyHashedStringList* list);
// The display text of an alias of the given name and value.
std::string AliasCompletionText(const std::string& name, const std::string& value);

// (The member list along the base-type chain is qb::MemberListOf.)
// A nameless record or union member (empty name or one holding "?au?").
bool IsNamelessMember(const qb::TSymbol* symbol);
// Adds the members of the symbol's structure to the list, nameless structures
// and unions flattened, bit fields replaced by their named bits; answers list.
qb::TSymbolList& CollectStructMembers(const qb::TSymbol* symbol, qb::TSymbolList& list);

}  // namespace qb::ide::editor
