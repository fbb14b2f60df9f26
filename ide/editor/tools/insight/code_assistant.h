// The code assistant's lists and the parameter hints: the built-in items of
// the language, the qualifier chain before the caret, the members of a
// structure reached through that chain, the routine whose argument list
// holds the caret, and the placeholders of auto-complete templates.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ide/editor/tools/insight/symbol_lookup.h"

namespace qb::ide::insight {

// One line of the code assistant: what is inserted and the display text in
// the popup's markup (\color{}, \style{+B}/\style{-B}, \column{}).
struct TCompletionItem {
  std::string Insert;
  std::string Display;
  // A code template's key word: the list filters by it (else by Insert).
  std::string Name;
};

// The language's built-in types and routines, in their fixed order.
const std::vector<TCompletionItem>& BuiltinCompletionItems();

// The parameters of a built-in routine (without regard to case); for any
// other name the one text "* no parameters expected *".
std::vector<std::string> BuiltinParameterHint(const std::string& name);
// The parameters of a hint text made of double-quoted parts separated by
// commas.
std::vector<std::string> SplitHintText(const std::string& hint);

// The qualifiers before the caret (lower-cased, "^" for a dereference),
// innermost first, and the identifier that ends at the caret. column is the
// caret's 1-based column on the line. False when no list is to be shown
// (the character before the caret is "^").
struct TNameChain {
  std::vector<std::string> Chain;
  std::string Prefix;
};
bool NameChainBeforeCaret(const std::string& line, int32_t column, TNameChain& chain);

// The type a qualifier chain leads to (nil when it leads nowhere). The
// outermost name is looked up with lookup; members are followed through
// structures, pointers through "^".
using TFindSymbol = std::function<TSymbol*(const std::string& name)>;
TSymbol* ResolveChain(std::vector<std::string> chain, const TFindSymbol& lookup);

// The lists of the code assistant at a position (line 1-based, column of
// the caret 1-based). Nothing is listed for "^" before the caret.
struct TAssistantRequest {
  const TInsightSources* Sources = nullptr;
  std::string LineText;
  int32_t Line = 1;
  int32_t Column = 1;
};
std::vector<TCompletionItem> CodeAssistantItems(const TAssistantRequest& request);

// The routine whose argument list holds the caret and the index of the
// argument the caret is in.
struct TParameterHint {
  bool Show = false;
  std::vector<std::string> Params;
  int32_t Current = 0;
};
// findRoutine answers a routine (or a pointer to one) of a lower-cased
// name, nil when none is known.
TParameterHint ParameterHintAt(const std::string& line, int32_t column, const TFindSymbol& findRoutine);

// Placeholders of an auto-complete template.
struct TTemplateValues {
  std::string Date, Time, Device, DeviceClock, CompilerVersion;
};
std::string FillTemplatePlaceholders(std::string text, const TTemplateValues& values);

}  // namespace qb::ide::insight
