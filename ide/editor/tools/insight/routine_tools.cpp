/*
 * Works out what the code insight commands jump to, declare, insert or accept as spelling, from
 * symbols and plain lines of text, and hands the result back for the caller to apply.
 * PlanVariableDeclaration finds the routine through the TRoutineList in its request, reads a type
 * from the assignment on the line and puts its questions through IDeclareVariableUi.
 * InterruptRoutineLine scans the unit's lines with LineWords to place a new routine.
 * AddSymbolSpellWords descends through AddWords and AddMembers, which call each other. Symbols are
 * held as plain pointers, so they must outlive the list that names them.
 */
#include "ide/editor/tools/insight/routine_tools.h"

#include <algorithm>
#include <cctype>

#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb::ide::insight {

using platform::AnsiSameText;
using platform::Trim;

void TRoutineList::AddRoutine(const std::string& name, TSymbol* symbol) {
  TRoutineEntry e;
  e.Name = name;
  e.Symbol = symbol;
  e.StartLine = symbol && symbol->Line != 0 ? symbol->Line : 1;
  FEntries.push_back(std::move(e));
}

TSymbol* TRoutineList::FindRoutineAtLine(int32_t line) const {
  for (const TRoutineEntry& e : FEntries)
    if (e.Symbol && e.Symbol->Line <= line && e.Symbol->EndLine >= line) return e.Symbol;
  return nullptr;
}

TPartnerJump FindPartnerJump(const std::vector<TSymbol*>& routines, const std::vector<TSymbol*>& declarations,
                             int32_t line) {
  auto holds = [line](const TSymbol* s) { return s->Line <= line && std::max(s->Line, s->EndLine) >= line; };
  for (TSymbol* routine : routines) {
    if (!routine) continue;
    TSymbol* partner = nullptr;
    for (TSymbol* d : declarations)
      if (d && d != routine && AnsiSameText(d->Name, routine->Name)) {
        // The first declaration of that name wins. The test d != routine above keeps a symbol that
        // is in both lists from becoming its own partner.
        partner = d;
        break;
      }
    if (!partner) continue;
    if (holds(routine)) return {true, partner->SourceFile, partner->Line};
    if (holds(partner)) return {true, routine->SourceFile, routine->Line};
  }
  return {};
}

// Any column other than 0 compares by name.
int CompareRoutines(const TRoutineEntry& a, const TRoutineEntry& b, int column) {
  if (column == 0) return a.StartLine - b.StartLine;
  return platform::CompareText(a.Name, b.Name);
}

bool IsValidIdentifier(const std::string& word) {
  if (word.empty()) return false;
  // The cast matters: isalpha is undefined for a negative char, which bytes above 127 can be.
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
  if (!letter(word[0])) return false;
  for (char c : word)
    if (!letter(c) && !std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

namespace {

// Compares pointers, not names, so a local of the same name in another routine does not count. A
// routine without a locals list has none.
bool IsLocalOf(const TSymbol* routine, const TSymbol* s) {
  const TSymbol* r = RoutineOf(routine);
  if (!r || !r->Routine || !r->Routine->Locals) return false;
  for (const TSymbol* l : *r->Routine->Locals)
    if (l == s) return true;
  return false;
}

bool IsIntegerText(const std::string& v) {
  if (v.empty()) return false;
  size_t i = v[0] == '-' || v[0] == '+' ? 1 : 0;
  // A lone sign has no digits and is no number.
  if (i >= v.size()) return false;
  for (; i < v.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(v[i]))) return false;
  return true;
}

// Digits alone do not pass: "25" is left to IsIntegerText, while "2.5", ".5" and "1e-3" are
// floats.
bool IsFloatText(const std::string& v) {
  size_t i = !v.empty() && (v[0] == '-' || v[0] == '+') ? 1 : 0;
  bool digits = false, dot = false, exponent = false;
  for (; i < v.size(); ++i) {
    char c = v[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if (c == '.' && !dot && !exponent) {
      dot = true;
    } else if ((c == 'e' || c == 'E') && digits && !exponent) {
      exponent = true;
      // Steps over the exponent's sign here, since a sign anywhere else in the loop ends in the
      // refusal below.
      if (i + 1 < v.size() && (v[i + 1] == '-' || v[i + 1] == '+')) ++i;
    } else {
      return false;
    }
  }
  return digits && (dot || exponent);
}

// The text with the first occurrence of word removed (without regard to case).
std::string RemoveFirst(const std::string& text, const std::string& word) {
  // The position is found in the lower-case copy but cuts the original text, so lower-casing must
  // keep the length.
  std::string lower = platform::AnsiLowerCase(text), w = platform::AnsiLowerCase(word);
  size_t at = lower.find(w);
  if (at == std::string::npos || w.empty()) return text;
  return text.substr(0, at) + text.substr(at + w.size());
}

std::string RemoveFirstChar(const std::string& text, char c) {
  size_t at = text.find(c);
  return at == std::string::npos ? text : text.substr(0, at) + text.substr(at + 1);
}

}  // namespace

// Each early return hands back a plan with Insert false, which tells the caller to change nothing.
// The checks run before the dialog, so a word that cannot be declared never opens it.
TDeclarePlan PlanVariableDeclaration(const TDeclareRequest& request, IDeclareVariableUi& ui) {
  TDeclarePlan plan;
  const std::string word = Trim(request.Word);
  if (!IsValidIdentifier(word) || !request.Routines) return plan;
  TSymbol* routine = request.Routines->FindRoutineAtLine(request.Line);
  if (!routine) return plan;
  if (TSymbol* s = request.Lookup ? request.Lookup(word) : nullptr) {
    // A global may be hidden by a local once the user agrees, whereas a local already in this
    // routine ends the command. A local that belongs to another routine is no obstacle.
    if (s->StorageClass == scGlobal) {
      if (!ui.ConfirmGlobal(s->Name)) return plan;
    } else if ((s->StorageClass == scLocal || s->StorageClass == scParameter) && IsLocalOf(routine, s)) {
      ui.LocalExists(s->Name);
      return plan;
    }
  }
  // The type from an assignment on the line.
  std::string type = "integer";
  std::string preset;
  bool ask = true;
  // Leaves the right-hand side. For the word x in "x = foo(3);" this gives "= foo(3);", the cut at
  // the parenthesis gives "= foo", and v becomes "foo".
  std::string e = Trim(RemoveFirst(Trim(request.LineText), word));
  if (e.find('=') != std::string::npos) {
    size_t paren = e.find('(');
    if (paren != std::string::npos && paren > 0) e = e.substr(0, paren);
    std::string v = Trim(RemoveFirstChar(RemoveFirstChar(e, '='), ';'));
    if (TSymbol* value = request.Lookup && !v.empty() ? request.Lookup(v) : nullptr) {
      // A call takes the type of the routine's result, any other symbol its own type.
      TSymbol* taken = value->TypeCode == tcRoutine ? ResultTypeOf(value) : value;
      // The range test relies on the order of the type codes from tcByte to tcDouble. A type
      // outside these cases leaves "integer".
      if (taken && ((taken->TypeCode >= tcByte && taken->TypeCode <= tcDouble) || taken->TypeCode == tcBit ||
                    taken->TypeCode == tcChar))
        type = BasicTypeDisplayName(taken);
      if (taken && taken->TypeCode == tcRoutine) {
        preset = type;
      } else {
        // The type is settled by the symbol, so the declaration is made without the dialog.
        ask = false;
      }
    } else if (IsIntegerText(v)) {
      // A literal only presets the type box; the user still decides in the dialog.
      preset = "integer";
    } else if (IsFloatText(v)) {
      preset = "float";
    }
  }
  std::string declaration;
  if (ask) {
    // Cancel leaves the plan empty.
    if (!ui.AskDeclaration(word, preset, declaration)) return plan;
  } else {
    declaration = "dim  " + word + " as " + type;
  }
  // The line that receives the declaration: the first line of the routine's
  // body (after its header; after "main:" for the main routine).
  routine = request.Routines->FindRoutineAtLine(request.Line);
  // The routine is looked up afresh after the questions, so the place does not rest on the pointer
  // found before the dialog ran.
  if (!routine) return plan;
  int32_t header = AnsiSameText(routine->Name, "main") && routine->StartLine > 0 ? routine->StartLine : routine->Line;
  plan.Insert = true;
  plan.Line = header + 1;
  plan.Text = declaration;
  return plan;
}

// ---------------------------------------------------------------------------

std::string NormalizeHandlerName(const std::string& name) {
  // A name that already ends in "()" comes out unchanged, so passing it through twice does no
  // harm.
  std::string n = RemoveFirstChar(RemoveFirstChar(name, '('), ')');
  return n + "()";
}

std::string InterruptRoutineText(const std::string& name, const std::string& vector, const std::string& method) {
  return "sub procedure " + name + " iv IVT_" + vector + " ics ICS_" + method + "\r\nend sub";
}

std::string VectorEntryOf(const TSymbol* symbol) {
  // rfind with position 0 matches at the start only, so "IVT_" further inside a name does not
  // count.
  if (!symbol || symbol->Name.rfind("IVT_", 0) != 0 || symbol->IntValue() == 0) return {};
  return symbol->Name.substr(4);
}

std::string HandlerNameProblem(const std::string& typed, std::string& name) {
  // The name is overwritten even when a problem is returned, so callers must look at the result
  // first. "foo ()" gives "foo", because the blanks are trimmed again after the brackets are cut.
  name = Trim(typed);
  if (name.size() >= 2 && name.compare(name.size() - 2, 2, "()") == 0) name = Trim(name.substr(0, name.size() - 2));
  if (IsValidIdentifier(name)) return {};
  return "\"" + typed + "\" is no routine name: a name begins with a letter or \"_\", followed by letters, digits "
         "or \"_\".";
}

namespace {

// The words of a source line that tell its place in the unit, lower case:
// the text before a comment, strings left out.
std::vector<std::string> LineWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inString = false;
  auto flush = [&] {
    if (!word.empty()) words.push_back(platform::LowerCase(word));
    word.clear();
  };
  for (char c : line) {
    if (inString) {
      if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      flush();
      inString = true;
    } else if (c == '\'') {
      // The comment mark ends the scan; the flush after the loop still keeps a word that stands
      // right before it.
      break;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
    } else {
      flush();
      // Kept as words of their own so that "main:" reads as "main", ":" and "end." as "end", ".",
      // however they are spaced.
      if (c == ':' || c == '.') words.push_back(std::string(1, c));
    }
  }
  flush();
  if (!words.empty() && words[0] == "rem") words.clear();
  return words;
}

}  // namespace

// One pass records the landmarks and the line ranges of blocks; then the caret line is moved out
// of a block and held between the landmarks. The result may equal the number of lines, which means
// appending at the end.
int32_t InterruptRoutineLine(const std::vector<std::string>& lines, int32_t caretLine) {
  const int32_t count = static_cast<int32_t>(lines.size());
  bool module = false;
  int32_t header = -1, main = -1, implements = -1, end = -1;
  // Routines with a body and structures, first and last line.
  std::vector<std::pair<int32_t, int32_t>> blocks;
  // First line of the block being read, -1 outside one.
  int32_t open = -1;
  for (int32_t i = 0; i < count; ++i) {
    const std::vector<std::string> w = LineWords(lines[static_cast<size_t>(i)]);
    if (w.empty()) continue;
    // Gives an empty word past the end, so short lines need no length check.
    auto next = [&w](size_t at) { return at < w.size() ? w[at] : std::string(); };
    if (w[0] == "program" || w[0] == "module") {
      module = w[0] == "module";
      header = i;
    } else if (w[0] == "include" || w[0] == "symbol") {
      // The last such line ahead of "main:" and outside a block sets the lower limit for the
      // result.
      if (open < 0 && main < 0) header = i;
    } else if (w[0] == "implements") {
      implements = i;
    } else if (w[0] == "main" && next(1) == ":") {
      if (open >= 0) blocks.push_back({open, i - 1});
      open = -1;
      main = i;
    } else if (w[0] == "end" && next(1) == ".") {
      end = i;
      // Text after "end." no longer counts.
      break;
    } else if (w[0] == "end" && (next(1) == "sub" || next(1) == "structure")) {
      if (open >= 0) blocks.push_back({open, i});
      open = -1;
    } else if ((w[0] == "sub" || w[0] == "structure") && main < 0) {
      // A heading without a body: a module's interface, "forward" or
      // "external".
      const bool body = w[0] == "structure" ||
                        (!(module && implements < 0) && w.back() != "forward" && w.back() != "external");
      // A new heading closes a block that has no end line yet, as half-typed source may have, so
      // blocks do not overlap.
      if (open >= 0) blocks.push_back({open, i - 1});
      open = body ? i : -1;
    }
  }
  // A block still open at the end runs up to the line before "end.", or to the last line.
  if (open >= 0) blocks.push_back({open, (end >= 0 ? end : count) - 1});
  int32_t target = std::clamp(caretLine, 0, count);
  // Right after the block around the caret (which is right before the next
  // block, if one follows).
  for (const auto& [first, last] : blocks)
    if (target >= first && target <= last) {
      target = last + 1;
      break;
    }
  if (!module && main >= 0 && target > main) target = main;
  if (module && implements >= 0 && target <= implements) target = implements + 1;
  if (end >= 0 && target > end) target = end;
  // Applied last, so the header limit wins over the others. Without a header line it is 0.
  return std::max(target, header + 1);
}

// ---------------------------------------------------------------------------

namespace {

bool IsDirective(const TSymbol* s) { return s->Kind == skDirective; }
bool IsDefine(const TSymbol* s) { return IsDirective(s) && Trim(s->Name).rfind("#define", 0) == 0; }

void AddMembers(TSymbol* s, std::vector<std::string>& words, std::vector<std::string>& includes, int depth);

void AddWords(TSymbol* s, std::vector<std::string>& words, std::vector<std::string>& includes, int depth) {
  // The depth limit ends the descent for types that lead back to themselves, such as a routine
  // type with a parameter of its own type.
  if (s == nullptr || depth > 100) return;
  if (!IsDirective(s)) {
    words.push_back(s->Name);
    if (!s->Name.empty()) AddMembers(s, words, includes, depth);
    return;
  }
  if (IsDefine(s)) {
    // Skips the 7 characters of "#define". "#define MAX(a,b) a" leaves "MAX(a,b)" as the name, and
    // the cut at the parenthesis makes it "MAX".
    std::string rest = Trim(Trim(s->Name).substr(7));
    size_t end = rest.find_first_of(" \t");
    std::string name = rest.substr(0, end);
    size_t paren = name.find('(');
    if (paren != std::string::npos) name = name.substr(0, paren);
    if (!name.empty()) {
      // Changes the symbol itself: the bare macro name is stored in it as well as added to the
      // words.
      s->AsmName = name;
      words.push_back(name);
    }
    return;
  }
  includes.push_back(s->Name);
}

void AddParams(const TSymbol* routine, std::vector<std::string>& words, std::vector<std::string>& includes,
               int depth) {
  const TSymbol* r = RoutineOf(routine);
  if (r && r->Routine && r->Routine->Params)
    for (TSymbol* p : *r->Routine->Params) AddWords(p, words, includes, depth + 1);
}

void AddMembers(TSymbol* s, std::vector<std::string>& words, std::vector<std::string>& includes, int depth) {
  if (s->TypeCode == tcRecord || s->TypeCode == tcUnion) {
    if (TSymbolList* members = MemberListOf(s))
      for (TSymbol* m : *members) {
        if (m == nullptr) continue;
        // The bit field's own name is not added, only the names of its bits.
        if (m->TypeCode == tcBitField) {
          if (TSymbolList* bits = MemberListOf(m))
            for (TSymbol* b : *bits) AddWords(b, words, includes, depth + 1);
        } else {
          AddWords(m, words, includes, depth + 1);
        }
      }
  } else if (s->TypeCode == tcRoutine) {
    TSymbol* result = ResultTypeOf(s);
    if (result && result->TypeCode != tcVoid) words.push_back("result");
    // Parameters are added for a routine type only; an ordinary routine gives its name and, unless
    // it returns nothing, "result".
    if (s->Kind == skType) AddParams(s, words, includes, depth);
  } else if (s->TypeCode == tcPointer) {
    TSymbol* decl = TypeDeclarationOf(s);
    TSymbol* target = decl ? decl->BaseType : nullptr;
    // A pointer to a routine type brings in that type's parameters, but not the type's name.
    if (target && IsRoutineType(target)) AddParams(target, words, includes, depth);
  }
}

}  // namespace

// Appends to both lists without clearing them or dropping duplicates, so one pair can gather the
// words of many symbols.
void AddSymbolSpellWords(TSymbol* symbol, std::vector<std::string>& words, std::vector<std::string>& includes) {
  AddWords(symbol, words, includes, 0);
}

const std::vector<std::string>& BuiltinSpellWords() {
  static const std::vector<std::string> words = {
      "delay_us", "delay_ms", "nop",         "inc",      "dec",         "ord",
      "chr",      "lo",       "hi",          "higher",   "highest",     "clock_khz",
      "clock_mhz", "setfunccall", "uart_init", "exit",   "break",       "continue",
      "sizeof",   "setbit",   "clearbit",    "testbit",  "orgall",      "getversion",
      "getdatetime", "disablecontextsaving", "setorg", "loword", "hiword", "SetHandlerTableSize",
      "clrwdt",   "new",      "dispose"};
  return words;
}

}  // namespace qb::ide::insight
