// The routine list's data (routines of the active page with their start
// lines), the declare-local-variable command's reasoning, the interrupt
// assistant's routine text and the spell checker's accepted words. Plain
// C++; the windows in this folder show them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compiler/model/symbol.h"

namespace qb::ide::insight {

// ---- routine list ----------------------------------------------------------
struct TRoutineEntry {
  std::string Name;
  TSymbol* Symbol = nullptr;  // not owned
  int32_t StartLine = 1;      // the declaration line, 1 when it is 0
};

class TRoutineList {
 public:
  void Clear() { FEntries.clear(); }
  void AddRoutine(const std::string& name, TSymbol* symbol);
  const std::vector<TRoutineEntry>& Entries() const { return FEntries; }
  // The first routine whose declaration line is at most the line and whose
  // end line is at least the line; nil when none.
  TSymbol* FindRoutineAtLine(int32_t line) const;

 private:
  std::vector<TRoutineEntry> FEntries;
};

// ---- find interface / implementation ---------------------------------------
// Where Find Interface/Implementation sends the caret: a symbol's file (may
// be empty: the page's own) and line, column 1.
struct TPartnerJump {
  bool Found = false;
  std::string FileName;
  int32_t Line = 0;
};
// `routines` are the page's routines with bodies in order, `declarations`
// the module's interface declarations; a routine's partner is the
// declaration of the same name (without case). The first routine whose
// lines hold `line` jumps to its declaration, and a routine whose
// declaration holds `line` jumps to the routine; routines without a
// declaration are passed over.
TPartnerJump FindPartnerJump(const std::vector<TSymbol*>& routines, const std::vector<TSymbol*>& declarations,
                             int32_t line);

// Sort orders of the routine list's columns: 0 "Line" numerically, 1
// "Name" without regard to ASCII case; <0, 0 or >0.
int CompareRoutines(const TRoutineEntry& a, const TRoutineEntry& b, int column);

// ---- declare local variable ------------------------------------------------
// What the command asks the user.
class IDeclareVariableUi {
 public:
  virtual ~IDeclareVariableUi() = default;
  // The information box about a global of that name: true for OK.
  virtual bool ConfirmGlobal(const std::string& name) = 0;
  // The error box about a local of that name.
  virtual void LocalExists(const std::string& name) = 0;
  // The dialog for the word, its type box preset (empty: as it was left);
  // true with the composed declaration on OK.
  virtual bool AskDeclaration(const std::string& word, const std::string& presetType,
                              std::string& declaration) = 0;
};

struct TDeclareRequest {
  std::string Word;          // the word at the caret
  std::string LineText;      // the caret's line
  int32_t Line = 1;          // the caret's 1-based buffer line
  const TRoutineList* Routines = nullptr;
  // The first symbol of that name visible at the caret; nil when none.
  std::function<TSymbol*(const std::string& name)> Lookup;
  std::function<std::string(int32_t line)> LineAt;  // 1-based; "" outside
};

struct TDeclarePlan {
  bool Insert = false;
  int32_t Line = 0;  // 1-based line the declaration becomes
  std::string Text;  // without line end
};

TDeclarePlan PlanVariableDeclaration(const TDeclareRequest& request, IDeclareVariableUi& ui);

// A letter or '_' first, then letters, digits or '_'.
bool IsValidIdentifier(const std::string& word);

// ---- interrupt assistant ---------------------------------------------------
// The first "(" and the first ")" removed, "()" appended.
std::string NormalizeHandlerName(const std::string& name);
// "sub procedure <name> iv IVT_<vector> ics ICS_<method>" CR LF "end sub".
std::string InterruptRoutineText(const std::string& name, const std::string& vector, const std::string& method);
// A vector-list entry of a device constant: its name without "IVT_", or ""
// when it is no vector or its value is 0.
std::string VectorEntryOf(const TSymbol* symbol);
// Why the typed handler name cannot name a routine (blanks around it and
// one "()" at its end are allowed); empty when it can. The name itself,
// without "()", comes back in `name`.
std::string HandlerNameProblem(const std::string& typed, std::string& name);
// The line (0-based) before which the routine's lines go, for the caret on
// line `caretLine` (0-based) of the unit's lines: never inside a routine or
// a structure (after its end instead), after the unit's header and its
// include and symbol lines, before "main:" of a program and after
// "implements" of a module, and not after "end.".
int32_t InterruptRoutineLine(const std::vector<std::string>& lines, int32_t caretLine);

// ---- spell words -----------------------------------------------------------
// Adds the words of one explorer symbol; include directives add their text
// to includes instead.
void AddSymbolSpellWords(TSymbol* symbol, std::vector<std::string>& words, std::vector<std::string>& includes);
// The built-in routine names, in their fixed order.
const std::vector<std::string>& BuiltinSpellWords();

}  // namespace qb::ide::insight
