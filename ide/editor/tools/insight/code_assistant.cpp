/*
 * Works out what the editor offers while code is typed: completion lists, parameter hints and
 * filled-in templates. For a list, the text left of the caret is cut into a qualifier chain and a
 * prefix. If the chain leads to a structure, its members are the whole list; otherwise the
 * structure around the line, the built-ins and the symbols looked up with the prefix follow in
 * that order. For a hint, a walk to the left finds the enclosing call and counts separators, with
 * a table of built-in routines as the fallback. Both scans see a single line, so a call opened on
 * an earlier line is not found.
 */
#include "ide/editor/tools/insight/code_assistant.h"

#include <cctype>

#include "compiler/model/symbol_utils.h"
#include "ide/editor/explorer/completion_texts.h"
#include "platform/text.h"

namespace qb::ide::insight {

using platform::AnsiLowerCase;
using platform::AnsiSameText;

namespace {

const char* const kC1 = "8405060";  // $804044
const char* const kC2 = "4227140";  // $408044
const char* const kMiddle = "} \\column{} \\style{+B}";

// The tight kinds differ from their counterparts only in having no blank after "[built in]".
enum TKindText { ktType, ktProc, ktProcTight, ktFuncTight, ktFunc };
const char* KindText(TKindText kind) {
  switch (kind) {
    case ktType: return "}[type] \\color{-";
    case ktProc: return "}[built in] sub procedure  \\color{-";
    case ktProcTight: return "}[built in]sub procedure  \\color{-";
    case ktFuncTight: return "}[built in]sub function  \\color{-";
    case ktFunc: return "}[built in] sub function  \\color{-";
  }
  return "";
}

// The pieces fit together only in this order: the kind text starts with the brace that closes the
// first colour and ends inside a second colour command, which kC2 and the brace opening kMiddle
// complete. kMiddle also switches bold on, so each display text has to switch it off after the
// name.
TCompletionItem Item(const char* insert, TKindText kind, const char* colour, const std::string& display) {
  return {insert, std::string("\\color{") + colour + KindText(kind) + kC2 + kMiddle + display, {}};
}

// The cast is needed because isalnum is undefined for negative values, which a plain char above
// 127 can have.
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// The list is built on the first call and shared afterwards, so callers get a reference that stays
// valid and copy the items they need.
const std::vector<TCompletionItem>& BuiltinCompletionItems() {
  static const std::vector<TCompletionItem> items = [] {
    // Each literal is split after the escape because a hex escape takes in all the hex digits that
    // follow; joined, the 1 or 3 of the number would become part of the character code.
    const std::string range = "\xB1" "1.17549435082 E-38..\xB1" "3.4 E+38";
    // The codes, not the characters: code 0 has no glyph and code 255
    // reads as a letter.
    const std::string chars = "char\\style{-B}\\column{}: 0..255";
    return std::vector<TCompletionItem>{
        Item("bit", ktType, kC1, "bit\\style{-B}\\column{}: 0..1"),
        Item("sbit", ktType, kC1, "sbit\\style{-B}\\column{}: 0..1"),
        Item("short", ktType, kC1, "short\\style{-B}\\column{}: -128..127"),
        Item("byte", ktType, kC1, "byte\\style{-B}\\column{}: 0..255"),
        Item("char", ktType, kC1, chars),
        Item("word", ktType, kC1, "word\\style{-B}\\column{}: 0..65535"),
        Item("integer", ktType, kC1, "integer\\style{-B}\\column{}: -32768..32767"),
        Item("longint", ktType, kC1, "longint\\style{-B}\\column{}: -2147483648..2147483647"),
        Item("longword", ktType, kC1, "longword\\style{-B}\\column{}: 0..4294967295"),
        Item("float", ktType, kC1, "float\\style{-B}\\column{}: " + range),
        Item("double", ktType, kC1, "double\\style{-B}\\column{}: " + range),
        Item("Delay_us", ktProc, kC2, "Delay_us\\style{-B} (const Time_In_us as longword)"),
        Item("Delay_ms", ktProc, kC2, "Delay_ms\\style{-B} (const Time_In_ms as longword)"),
        Item("Inc", ktFuncTight, kC1,
             "Inc\\style{-B} \\column{} (dim byref Argument as byte..longword) as byte..longword"),
        Item("Dec", ktFuncTight, kC1,
             "Dec\\style{-B} \\column{} (dim byref Argument as byte..longword) as byte..longword"),
        Item("Clock_kHz", ktFuncTight, kC1, "Clock_kHz\\style{-B}() as word"),
        Item("Clock_MHz", ktFuncTight, kC1, "Clock_MHz\\style{-B}() as byte"),
        Item("OrgAll", ktProc, kC2, "OrgAll\\style{-B} \\column{} (const Address as longword)"),
        Item("SetHandlerTableSize", ktProc, kC2,
             "SetHandlerTableSize\\style{-B} \\column{} (const Size as longword)"),
        Item("nop", ktProcTight, kC2, "nop\\style{-B}()"),
        Item("Lo", ktFuncTight, kC1, "Lo\\style{-B}\\column{}  (dim Argument as byte..real) as byte"),
        Item("Hi", ktFuncTight, kC1, "Hi\\style{-B}\\column{}  (dim Argument as word..real) as byte"),
        Item("Higher", ktFuncTight, kC1, "Higher\\style{-B} \\column{}  (dim Argument as longword..real) as byte"),
        Item("Highest", ktFuncTight, kC1, "Highest\\style{-B} \\column{} (dim Argument as longword..real) as byte"),
        Item("LoWord", ktFuncTight, kC1, "LoWord\\style{-B}\\column{}  (dim Argument as word..real) as word"),
        Item("HiWord", ktFuncTight, kC1, "HiWord\\style{-B}\\column{}  (dim Argument as longword..real) as word"),
        Item("Exit", ktProcTight, kC2, "Exit\\style{-B}"),
        Item("Chr", ktFunc, kC1, "Chr\\style{-B} \\column{} (dim Argument as byte..longword) as char"),
        Item("Ord", ktFuncTight, kC1, "Ord\\style{-B} \\column{} (dim Argument as char) as byte"),
        Item("SetFuncCall", ktProcTight, kC2,
             "SetFuncCall\\style{-B} (dim FunctionName as string {,FunctionName: string})"),
        Item("SetBit", ktProcTight, kC2, "SetBit\\style{-B} (dim byref Variable as byte..longword, dim Bit as byte)"),
        Item("ClearBit", ktProcTight, kC2,
             "ClearBit\\style{-B} (dim byref Variable as byte..longword, dim Bit as byte)"),
        Item("TestBit", ktFuncTight, kC1,
             "TestBit\\style{-B} (dim Variable as byte..longword, dim Bit as byte) as byte"),
        Item("GetVersion", ktFunc, kC1, "GetVersion\\style{-B} (): string"),
        Item("GetDateTime", ktFunc, kC1, "GetDateTime\\style{-B} (): string"),
        Item("SetOrg", ktProcTight, kC2, "SetOrg\\style{-B} (dim RoutineName as string, dim Address as longword)"),
        Item("ClrWDT", ktProc, kC2, "ClrWDT\\style{-B} ()"),
        Item("New", ktProc, kC2, "New\\style{-B} (dim byref Ptr as pointer)"),
        Item("Dispose", ktProc, kC2, "Dispose\\style{-B} (dim byref Ptr as pointer)"),
    };
  }();
  return items;
}

// Each string is one argument, and the separating comma stays at the end of the string before it,
// so SetBit has two entries and argument index 1 is " Bit as byte". Listed built-ins without
// arguments, such as nop, have no entry here and get the closing text like an unknown name.
std::vector<std::string> BuiltinParameterHint(const std::string& name) {
  struct TEntry {
    std::vector<const char*> Names;
    std::vector<std::string> Params;
  };
  static const std::vector<TEntry> table = {
      {{"SetFuncCall"}, {"dim FunctionName as string {,dim FunctionName as string}"}},
      {{"Inc", "Dec"}, {"dim byref Argument as byte..longword"}},
      {{"Delay_us"}, {"const Time_In_us as longword"}},
      {{"Delay_ms"}, {"const Time_In_ms as longword"}},
      {{"OrgAll"}, {"const Address as longword"}},
      {{"Lo"}, {"dim Argument as byte..real"}},
      {{"Hi", "LoWord"}, {"dim Argument as word..real"}},
      {{"Higher", "Highest", "HiWord"}, {"dim Argument as longword..real"}},
      {{"Chr"}, {"dim Argument as byte..longword"}},
      {{"Ord"}, {"dim Argument as char"}},
      {{"SetBit", "ClearBit"}, {"dim byref Variable as byte..longword,", " Bit as byte"}},
      {{"TestBit"}, {"dim Variable as byte..longword,", " Bit as byte"}},
      {{"SetOrg"}, {"dim RoutineName as string,", " dim Address as longword"}},
      {{"New", "Dispose"}, {"dim byref Ptr: pointer"}},
      {{"SetHandlerTableSize"}, {"const Size as longword"}},
  };
  for (const TEntry& e : table)
    for (const char* n : e.Names)
      if (AnsiSameText(n, name)) return e.Params;
  return {"* no parameters expected *"};
}

// Only text between pairs of quotes is kept, blanks and commas included; what stands between the
// pairs is dropped. The hint "a as byte,", " b as word" gives two entries, the first ending in its
// comma. A quote without a partner ends the scan, and there is no escape for a quote inside a
// part.
std::vector<std::string> SplitHintText(const std::string& hint) {
  std::vector<std::string> out;
  size_t i = 0;
  while (true) {
    size_t open = hint.find('"', i);
    if (open == std::string::npos) break;
    size_t close = hint.find('"', open + 1);
    if (close == std::string::npos) break;
    out.push_back(hint.substr(open + 1, close - open - 1));
    i = close + 1;
  }
  return out;
}

// ---------------------------------------------------------------------------

bool NameChainBeforeCaret(const std::string& line, int32_t column, TNameChain& chain) {
  chain = {};
  // pos is the number of characters left of the caret, cut to the line's length for a caret beyond
  // its end. column must be at least 1, since a negative pos would make substr throw.
  int32_t pos = std::min<int32_t>(column - 1, static_cast<int32_t>(line.size()));  // index after the caret's left char
  if (pos > 0 && line[static_cast<size_t>(pos - 1)] == '^') return false;
  // Moves p to the start of the identifier that ends there and returns it; the result is empty,
  // and p unchanged, when no identifier ends at p.
  auto identBefore = [&](int32_t& p) {
    int32_t end = p;
    while (p > 0 && IsIdentChar(line[static_cast<size_t>(p - 1)])) --p;
    return line.substr(static_cast<size_t>(p), static_cast<size_t>(end - p));
  };
  int32_t p = pos;
  chain.Prefix = identBefore(p);
  // Each pass takes a dot, any carets before it and then one name, going left. For "rec.ptr^.fi"
  // the prefix is "fi", the first pass adds "^" and "ptr", the second adds "rec", and the chain is
  // {"^", "ptr", "rec"}. Anything but a dot or caret, such as an opening parenthesis, ends the
  // chain.
  while (p > 0) {
    bool stepped = false;
    char c = line[static_cast<size_t>(p - 1)];
    if (c == '.') {
      --p;
      stepped = true;
    }
    while (p > 0 && line[static_cast<size_t>(p - 1)] == '^') {
      --p;
      chain.Chain.push_back("^");
      stepped = true;
    }
    if (!stepped) break;
    // An index made of identifier characters only.
    if (p > 0 && line[static_cast<size_t>(p - 1)] == ']') {
      // The index is skipped and not recorded: "arr[i].x" gives the chain {"arr"}, and ElementType
      // later steps from the array to its element. For "arr[i+1].x" the scan stops at the plus
      // sign and p stays behind the bracket, so the name comes out empty.
      int32_t q = p - 1;
      while (q > 0 && IsIdentChar(line[static_cast<size_t>(q - 1)])) --q;
      if (q > 0 && line[static_cast<size_t>(q - 1)] == '[') p = q - 1;
    }
    std::string name = identBefore(p);
    if (name.empty()) {
      // A qualifier that cannot be read makes the names already collected meaningless, so the
      // chain is emptied. The result is still true, and the caller goes on with the unqualified
      // list.
      chain.Chain.clear();
      break;
    }
    chain.Chain.push_back(AnsiLowerCase(name));
  }
  return true;
}

namespace {

bool IsStructure(const TSymbol* t) {
  return t != nullptr && (t->TypeCode == tcRecord || t->TypeCode == tcUnion);
}

// The member of that name, also inside bit field groups and nameless
// structures.
TSymbol* FindMember(const TSymbol* type, const std::string& name, int depth = 0) {
  TSymbolList* members = MemberListOf(type);
  // The depth limit ends the recursion if nameless structures contain one another in a circle.
  if (members == nullptr || depth > 100) return nullptr;
  for (TSymbol* m : *members) {
    if (m == nullptr) continue;
    if (AnsiSameText(m->Name, name)) return m;
    // The group's bits count as members of the structure itself, so they are searched here; a bit
    // without a name is known by its AsmName.
    if (m->TypeCode == tcBitField || m->OperandClass == ocBitField) {
      if (TSymbolList* bits = MemberListOf(m))
        for (TSymbol* b : *bits)
          if (b != nullptr && AnsiSameText(b->Name.empty() ? b->AsmName : b->Name, name)) return b;
    } else if (editor::IsNamelessMember(m)) {
      if (TSymbol* inner = FindMember(m, name, depth + 1)) return inner;
    }
  }
  return nullptr;
}

// The symbol's own PointsTo goes first, then the base of its type declaration, and its own
// BaseType only when neither is set.
TSymbol* PointerTarget(const TSymbol* s) {
  if (s == nullptr) return nullptr;
  if (s->PointsTo) return s->PointsTo;
  TSymbol* decl = TypeDeclarationOf(s);
  return decl && decl->BaseType ? decl->BaseType : s->BaseType;
}

// Anything that is not an array comes back unchanged, null included, so callers need not test
// first. An array of pointers gives what its elements point to.
TSymbol* ElementType(TSymbol* s) {
  if (s == nullptr || s->TypeCode != tcArray) return s;
  TSymbol* element = s->BaseType;
  if (element && element->TypeCode == tcPointer) return PointerTarget(element);
  return element;
}

}  // namespace

// The chain is taken by value because it is used up from the back, where the outermost name
// stands. For {"b", "^", "a"} lookup gets "a", "^" moves to the pointer's target and "b" is
// searched among that target's members. A "*" at the back applies to the result of the whole
// remaining chain, hence the recursion.
TSymbol* ResolveChain(std::vector<std::string> chain, const TFindSymbol& lookup) {
  if (chain.empty()) return nullptr;
  std::string first = chain.back();
  chain.pop_back();
  TSymbol* current = nullptr;
  if (first == "*") {
    current = PointerTarget(ResolveChain(chain, lookup));
    return current;
  }
  current = lookup(first);
  int guard = 0;
  while (current != nullptr && !chain.empty() && ++guard < 1000) {
    // A by-reference symbol stands for the thing it refers to, so the step starts from its base
    // type; pointers are left for the explicit dereference below.
    if (current->ByRef && current->TypeCode != tcPointer && current->BaseType) current = current->BaseType;
    std::string element = chain.back();
    chain.pop_back();
    TSymbol* type = ElementType(current);
    if (IsStructure(type) || StructTypeOf(type) != nullptr) {
      current = FindMember(type, element);
    } else if (type && type->TypeCode == tcPointer) {
      // A pointer must be dereferenced before a member is named, so any other element ends the
      // search with nothing.
      if (element != "^" && element != "->") return nullptr;
      current = PointerTarget(type);
    }
  }
  return current;
}

std::vector<TCompletionItem> CodeAssistantItems(const TAssistantRequest& request) {
  std::vector<TCompletionItem> items;
  TNameChain chain;
  if (!request.Sources || !NameChainBeforeCaret(request.LineText, request.Column, chain)) return items;
  const TInsightSources& sources = *request.Sources;
  auto memberItems = [&](const TSymbol* type) {
    TSymbolList members;
    editor::CollectStructMembers(type, members);
    for (TSymbol* m : members)
      items.push_back({m->Name.empty() ? m->AsmName : m->Name, m->CompletionText, {}});
  };
  if (!chain.Chain.empty()) {
    TSymbol* target = ResolveChain(chain.Chain, [&](const std::string& name) {
      return LookupSymbol(sources, name, request.Line, lfFirstMatch | lfAllSources);
    });
    // The last name may be an array, as in "arr[i].", where the members of the element are wanted.
    // When the target is null or no structure, control falls through to the unqualified list
    // instead of returning an empty one.
    target = ElementType(target);
    if (target != nullptr && StructTypeOf(target) != nullptr) {
      memberItems(target);
      return items;
    }
  }
  // Unqualified: the structure declared around the caret's line first.
  std::vector<TSymbol*> onLine;
  LookupSymbol(sources, "", request.Line, lfOnLine | lfAllSources, &onLine);
  const std::string page = platform::FileNameWithoutExt(sources.PageShortName);
  for (TSymbol* s : onLine) {
    if (s->TypeCode != tcRecord && s->TypeCode != tcUnion && s->TypeCode != tcBitField) continue;
    // With a page name known, structures of other units are passed over, because their line
    // numbers refer to other files.
    if (!page.empty() && !AnsiSameText(UnitNameOf(s), page)) continue;
    // The structure itself is offered only on the line of its declaration; elsewhere inside it
    // only its members are. The break below keeps the first structure that fits and ignores the
    // rest.
    if (s->Line == request.Line) items.push_back({s->Name, s->CompletionText, {}});
    memberItems(s);
    break;
  }
  for (const TCompletionItem& b : BuiltinCompletionItems()) items.push_back(b);
  std::vector<TSymbol*> symbols;
  LookupSymbol(sources, chain.Prefix, request.Line, lfAllSources, &symbols);
  for (TSymbol* s : symbols) {
    if (s->Kind == skDirective) {
      // Of the directives only defines can be used as a name in code. Their Name holds the
      // directive's text, so AsmName is inserted.
      if (platform::Trim(s->Name).rfind("#define", 0) != 0) continue;
      items.push_back({s->AsmName, s->CompletionText, {}});
    } else {
      items.push_back({s->Name, s->CompletionText, {}});
    }
  }
  return items;
}

// ---------------------------------------------------------------------------

TParameterHint ParameterHintAt(const std::string& line, int32_t column, const TFindSymbol& findRoutine) {
  TParameterHint hint;
  int32_t index = 0;
  std::string takenName;
  int32_t takenIndex = 0;
  // p is the index of the character left of the caret; at column 1 it is -1, the loop does not run
  // and no hint is shown.
  int32_t p = std::min<int32_t>(column - 1, static_cast<int32_t>(line.size())) - 1;
  TSymbol* found = nullptr;
  while (p >= 0 && found == nullptr) {
    char c = line[static_cast<size_t>(p)];
    // A closed group is skipped whole so that its commas do not count. In "Foo(Bar(1,2), " the
    // comma after the group raises index to 1, the group is jumped over, and Foo is found with its
    // second argument current. Without a matching parenthesis p runs below 0 and the walk ends.
    if (c == ')') {
      int depth = 0;
      for (; p >= 0; --p) {
        char d = line[static_cast<size_t>(p)];
        if (d == ')') ++depth;
        else if (d == '(' && --depth == 0) break;
      }
      --p;
      continue;
    }
    if (c == ',' || c == ';') {
      ++index;
      --p;
      continue;
    }
    if (c == '(') {
      // Looks for the name before the parenthesis, passing blanks and further opening parentheses.
      // A separator met first, as in "Foo(a, (b", means the parenthesis only groups an expression,
      // so the walk moves on by one character and the comma is counted next.
      int32_t q = p - 1;
      while (q >= 0 && !IsIdentChar(line[static_cast<size_t>(q)]) && line[static_cast<size_t>(q)] != ',' &&
             line[static_cast<size_t>(q)] != ';')
        --q;
      if (q >= 0 && line[static_cast<size_t>(q)] != ',' && line[static_cast<size_t>(q)] != ';') {
        int32_t end = q + 1;
        while (q >= 0 && IsIdentChar(line[static_cast<size_t>(q)])) --q;
        std::string name = AnsiLowerCase(line.substr(static_cast<size_t>(q + 1), static_cast<size_t>(end - q - 1)));
        if (!name.empty()) {
          found = findRoutine(name);
          // A name findRoutine does not know may be a built-in, so the innermost one is kept with
          // the count reached so far. The walk still goes on to the left, and a known routine
          // further out takes precedence over it.
          if (found == nullptr && takenName.empty()) {
            takenName = name;
            takenIndex = index;
          }
          if (found != nullptr) break;
        }
        p = q;
        continue;
      }
    }
    --p;
  }
  if (found != nullptr) {
    TSymbol* routine = found;
    // For a pointer to a routine the parameters belong to the routine type, so the base types are
    // followed, within a limit, until one has Routine set. If none has, the hint stays hidden.
    if (routine->TypeCode == tcPointer) {
      TSymbol* decl = TypeDeclarationOf(routine);
      routine = decl ? decl->BaseType : nullptr;
      int guard = 0;
      while (routine && !routine->Routine && routine->BaseType && ++guard < kChainWalkLimit) routine = routine->BaseType;
      if (routine && !routine->Routine) routine = nullptr;
    }
    if (routine != nullptr && routine->TypeCode == tcRoutine) {
      // A stored hint text is preferred; otherwise the text is made from the routine symbol.
      std::string text = routine->ParamHint.empty() ? ParamHintText(routine) : routine->ParamHint;
      hint.Params = SplitHintText(text);
      if (hint.Params.empty()) hint.Params = {"* no parameters expected *"};
      // The index is not limited to the number of entries, so it can point past the end when the
      // line has more arguments than the routine takes.
      hint.Current = index;
      hint.Show = true;
      return hint;
    }
    return hint;
  }
  if (!takenName.empty()) {
    hint.Params = BuiltinParameterHint(takenName);
    hint.Current = takenIndex;
    hint.Show = true;
  }
  return hint;
}

std::string FillTemplatePlaceholders(std::string text, const TTemplateValues& values) {
  auto replaceAll = [&](const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a value that contains its own placeholder
    // cannot loop forever. The later passes do scan inserted text, so a date value holding
    // "%TIME%" would be expanded too.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  replaceAll("%DATE%", values.Date);
  replaceAll("%TIME%", values.Time);
  // The closing percent sign is part of the search text, so this pass leaves "%DEVICE_CLOCK%"
  // alone and the order of the two does not matter.
  replaceAll("%DEVICE%", values.Device);
  replaceAll("%DEVICE_CLOCK%", values.DeviceClock);
  replaceAll("%COMPILER%", "quorBasic Tavik for AVR v" + values.CompilerVersion);
  return text;
}

}  // namespace qb::ide::insight
