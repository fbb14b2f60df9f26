// The background parser: declarations go through the compiler's own routines;
// routine bodies are only scanned for block keywords and labels.
#include "ide/editor/parse/no_emit_compiler.h"

#include <algorithm>
#include <map>

#include "compiler/frontend/preprocessor.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/symbol_utils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide::editor {

using qb::TSymbol;

namespace {

// The block keywords in the order they are entered, with the numbers the
// scanner leaves in their tokens.
struct TKeywordNumber {
  std::string_view Word;
  int32_t Number;
};
// KeywordNumber searches this table with a lowered word, so the entries must be in lower case. A
// word missing here gets 0, which OnBlockOpen refuses as a kind.
constexpr TKeywordNumber kKeywordNumbers[] = {
    {"if", qb::bmIf},         {"while", qb::bmWhile},   {"wend", qb::bmWend},
    {"do", qb::bmDo},         {"loop", qb::bmLoop},     {"until", qb::bmUntil},
    {"for", qb::bmFor},       {"next", qb::bmNext},     {"structure", qb::bmStructure},
    {"select", qb::bmSelect}, {"sub", qb::bmSub},       {"asm", qb::bmAsm},
    {"end", qb::bmEnd},
};

// This prefix in AsmName is the one mark IsPlaceholder looks at, so code that changes a
// placeholder's AsmName must keep it. Name can differ: an unknown type TFoo keeps the Name "TFoo"
// and gets the AsmName "?fake_TFoo".
constexpr std::string_view kFakePrefix = "?fake_";

bool IsPlaceholder(const TSymbol* s) {
  return s != nullptr && s->AsmName.compare(0, kFakePrefix.size(), kFakePrefix) == 0;
}

// The symbol or a type along its base-type chain is a placeholder.
bool HasPlaceholderType(const TSymbol* s) {
  // The step limit ends the walk even if the base types form a ring; a placeholder more than 63
  // links away is not seen.
  for (int steps = 0; s != nullptr && steps < 64; ++steps, s = s->BaseType)
    if (IsPlaceholder(s)) return true;
  return false;
}

// Null when the symbol leads to no routine or the routine has no content yet, so callers test the
// result before they touch its labels.
qb::TFuncContent* ContentOf(const TSymbol* routine) {
  TSymbol* holder = qb::RoutineOf(routine);
  return holder != nullptr ? holder->Routine.get() : nullptr;
}

}  // namespace

// Reset clears the label lists and the depth, so both belong to a single parse.
struct TNoEmitCompilerQPQB::TImpl {
  // Depth of expressions being parsed: unresolved names become placeholders
  // only there.
  int32_t ExpressionDepth = 0;
  // Label symbols by routine, in declaration order.
  std::map<const TSymbol*, std::vector<TSymbol*>> Labels;
  // Stays empty: LabelsOf returns a reference and needs something to refer to for a routine
  // without labels.
  std::vector<TSymbol*> NoLabels;
};

// Both base classes have their own StartLine and StartColumn, so each pair is set by its qualified
// name. Setting one pair alone would leave the other base without its start.
TParsedFoldRegion::TParsedFoldRegion(const TFoldRangeDefinition* definition, int32_t line,
                                     int32_t column) {
  Definition = definition;
  TFoldRegion::StartLine = line;
  TFoldRegion::StartColumn = column;
  qb::TBlockRegion::StartLine = line;
  qb::TBlockRegion::StartColumn = column;
}

TNoEmitCompilerQPQB::TNoEmitCompilerQPQB()
    : FImpl(std::make_unique<TImpl>()), FSymbolAliases(std::make_unique<qb::TMyHashedStringList>()) {
  // The parse reads the used units' symbols, which no code option changes,
  // and writes no library file: a unit built under other settings is not
  // compiled again for it.
  ChecksCodeSettings = 0;
}

TNoEmitCompilerQPQB::~TNoEmitCompilerQPQB() = default;

// Letter case does not matter: "While" is lowered to "while" and gives bmWhile. Reset stores the
// result in the fold definitions, where 0 also means that no number has been set yet.
int32_t TNoEmitCompilerQPQB::KeywordNumber(std::string_view word) {
  const std::string lower = platform::AnsiLowerCase(word);
  for (const TKeywordNumber& k : kKeywordNumbers)
    if (k.Word == lower) return k.Number;
  return 0;
}

// ---------------------------------------------------------------------------
// Regions

void TNoEmitCompilerQPQB::SetFoldDefinitions(const TFoldDefinitions* definitions) {
  // Only the pointer is kept, and each region points at its definition as well, so the list must
  // outlive both. Set it before Parse, because Reset fills in the keyword numbers that OnBlockOpen
  // compares.
  FFoldDefinitions = definitions;
}

namespace {
// Only tokens of the page's own file open and close regions (included text
// carries the name of its own file).
bool FromOwnFile(const TPascalCompiler& c) {
  // MessageFileName is compared as a bare file name, so the folder is cut off FileName first;
  // letter case is ignored.
  return platform::AnsiSameText(c.MessageFileName, platform::ExtractFileName(c.FileName));
}
}  // namespace

// Returns null when nothing folds here. Kind 0 must be refused first, since a definition whose
// first word is no block keyword also holds 0 and would match every ordinary token. The first
// matching definition wins, and only its first open word is compared.
qb::TBlockRegion* TNoEmitCompilerQPQB::OnBlockOpen(int32_t kind, int32_t line, int32_t column) {
  if (kind == 0 || FFoldDefinitions == nullptr || !FromOwnFile(*this)) return nullptr;
  for (const auto& definition : *FFoldDefinitions) {
    if (definition == nullptr || definition->OpenWordObjects.empty()) continue;
    if (definition->OpenWordObjects[0] != kind) continue;
    FFoldRegions.push_back(std::make_unique<TParsedFoldRegion>(definition.get(), line, column));
    // The view holds plain pointers, in opening order, to regions that FFoldRegions owns; both
    // lists have to change together.
    FFoldRegionView.push_back(FFoldRegions.back().get());
    return FFoldRegions.back().get();
  }
  return nullptr;
}

void TNoEmitCompilerQPQB::OnBlockClose(qb::TBlockRegion* region, int32_t line, int32_t column) {
  if (region == nullptr || !FromOwnFile(*this)) return;
  // A region that is not a TParsedFoldRegion did not come from OnBlockOpen and is left alone.
  auto* parsed = dynamic_cast<TParsedFoldRegion*>(region);
  if (parsed == nullptr) return;
  parsed->EndLine = line;
  parsed->EndColumn = column;
  if (parsed->EndLine != parsed->TFoldRegion::StartLine) return;
  // A block that ends on its own line folds nothing.
  FFoldRegionView.erase(std::remove(FFoldRegionView.begin(), FFoldRegionView.end(), parsed),
                        FFoldRegionView.end());
  // This erase frees the region, so its pointer had to leave the view first. Callers must not use
  // the region after closing it on its start line.
  FFoldRegions.erase(std::remove_if(FFoldRegions.begin(), FFoldRegions.end(),
                                    [&](const auto& r) { return r.get() == parsed; }),
                     FFoldRegions.end());
  // Without this the compiler would keep a pointer to the freed region; only the address is
  // compared here, nothing is read through it.
  if (OpenRegion == region) OpenRegion = nullptr;
}

// ---------------------------------------------------------------------------
// Creation, reset and the device

void TNoEmitCompilerQPQB::SetMcuInfo(qb::TMcuInfoAvr* mcuInfo) {
  // Null keeps the device set earlier instead of clearing it.
  if (mcuInfo != nullptr) TPascalCompilerAVR::SetMcuInfo(mcuInfo);
}

// Brings the parser back to an empty state after the inherited reset. Pointers to regions, aliases
// or label lists from the previous parse are invalid afterwards, so a reader must fetch them
// again.
void TNoEmitCompilerQPQB::Reset() {
  TPascalCompilerAVR::Reset();
  if (FFoldDefinitions != nullptr) {
    for (const auto& definition : *FFoldDefinitions) {
      if (definition == nullptr) continue;
      // Words and numbers are parallel lists, and the shorter one bounds the loop. The numbers are
      // written into the shared definitions, and only where they are still 0, so a number already
      // set survives later resets.
      for (size_t i = 0; i < definition->OpenWords().size() && i < definition->OpenWordObjects.size(); ++i)
        if (definition->OpenWordObjects[i] == 0)
          definition->OpenWordObjects[i] = KeywordNumber(definition->OpenWords()[i]);
      for (size_t i = 0; i < definition->CloseWords().size() && i < definition->CloseWordObjects.size(); ++i)
        if (definition->CloseWordObjects[i] == 0)
          definition->CloseWordObjects[i] = KeywordNumber(definition->CloseWords()[i]);
    }
  }
  // The lists of plain pointers are emptied before their owners: the view before FFoldRegions, and
  // FSymbolAliases before FAliasSymbols.
  FFoldRegionView.clear();
  FFoldRegions.clear();
  FSymbolAliases->Clear();
  FAliasSymbols.clear();
  FAliasValues.clear();
  FModuleName.clear();
  FModuleEndLine = 0;
  FImpl->Labels.clear();
  FImpl->ExpressionDepth = 0;
}

void TNoEmitCompilerQPQB::SetSearchPaths(const std::vector<std::string>& paths) {
  SearchPaths = paths;
}

void TNoEmitCompilerQPQB::SetPredefinedSymbols(const std::vector<std::string>& names) {
  // The names replace the whole earlier set of defines; without the clear, a define removed from
  // the project would stay in force.
  Preprocessor->ClearDefines();
  for (const std::string& name : names) Preprocessor->AddDefine(name);
}

// Runs one complete parse and returns what Compile returns. Reset comes before the folder, device,
// paths and text are set, and the text goes in last, right before Compile reads it. The message
// handler is in place before the reset.
int32_t TNoEmitCompilerQPQB::Parse(const TParseSetup& setup) {
  SetProcessor(setup.Processor);
  SetMessageHandler(setup.MessageHandler);
  Reset();
  if (setup.ProjectInfo != nullptr) SetProjectInfo(setup.ProjectInfo);
  CompilerFolder = setup.CompilerFolder;
  SetMcuInfo(setup.McuInfo);
  // Without a project, neither the search paths nor the defines are touched here, so the lists in
  // the setup are ignored.
  if (setup.HasProject) {
    SetSearchPaths(setup.SearchPaths);
    SetPredefinedSymbols(setup.PredefinedSymbols);
  }
  SetFileName(setup.FileName);
  SetSource(setup.Text, 1);
  return Compile();
}

void TNoEmitCompilerQPQB::CreateMainRoutine(bool isModule) {
  TPascalCompilerAVR::CreateMainRoutine(isModule);
  // A main routine under any other name than "main", letter case ignored, is marked with
  // kInitRoutineValue.
  if (MainRoutine != nullptr && !platform::AnsiSameText(MainRoutine->Name, "main"))
    MainRoutine->SetIntValue(kInitRoutineValue);
}

// ---------------------------------------------------------------------------
// Compile

int32_t TNoEmitCompilerQPQB::Compile(bool) {
  // Zero means the parse went through without errors, and only then is the closing hint sent.
  int32_t result = 0;
  try {
    Hint(qb::chCompiling, CurrentPosition(), FileName);
    ForVariables.clear();
    BeginCompile();
    RestartScanner();
    const std::string first = Parser->CurrentToken().LowText;
    if (first == "program" || first == "module")
      FModuleName = platform::AnsiLowerCase(Parser->LookaheadToken().Text);
    // Every start other than "program" is taken as a module, even a text with neither heading.
    // FModuleName then stays empty, because it is filled only after one of the two words.
    const bool isModule = first != "program";
    CreateMainRoutine(isModule);
    if (isModule) {
      result = ParseModuleHeader();
      IsModule = 1;
    } else {
      IsModule = 0;
      result = ParseProgramHeader();
    }
    // The errors of the includes are taken as the difference in ErrorCount, since the return value
    // of ParseIncludes is not used.
    const int32_t before = ErrorCount;
    ParseIncludes();
    result += ErrorCount - before;
    if (Parser->LookaheadToken().LowText == "symbol") result += ParseAliases();
    // One error in the heading, includes or aliases is enough to skip the main block;
    // FModuleEndLine then stays 0.
    if (ErrorCount == 0) {
      const int32_t mainResult = ParseMainBlock();
      NextToken();
      Expect("end");
      NextToken();
      // Expect answers true when the token is not the wanted one, so the end line is recorded only
      // when the "." is there.
      if (!Expect(".")) FModuleEndLine = CurrentLine();
      result += mainResult + ErrorCount;
    }
  } catch (const std::exception& e) {
    // An exception is turned into one more counted error and the result 1, so a half-typed text
    // that breaks the parse does not bring down the caller.
    ++ErrorCount;
    ReportFailure("Compile", &e);
    result = 1;
  } catch (...) {
    ++ErrorCount;
    ReportFailure("Compile", nullptr);
    result = 1;
  }
  if (result == 0) Hint(qb::chUnitRecompiled, CurrentPosition(), MessageFileName);
  return result;
}

// The parse has no finishing step for a unit, so this reports success at once.
int32_t TNoEmitCompilerQPQB::FinishUnit() { return 0; }

// "symbol" NAME "=" value, the value running to the end of its line or to
// "main"; the names are then replaced by their values in the rest of the text.
int32_t TNoEmitCompilerQPQB::ParseAliases() {
  // Works in two stages: it collects all aliases, then installs them as substitutions and parses
  // the symbol sections. The first bad declaration ends the collecting, and then nothing is
  // substituted.
  const int32_t errors = ErrorCount;
  const std::string file = platform::ExtractFileName(FileName);
  while (Parser->LookaheadToken().LowText == "symbol" && !AtEndOfText()) {
    NextToken();  // "symbol"
    NextToken();
    const qb::TToken& nameToken = Parser->CurrentToken();
    if (!nameToken.IsIdentifier()) {
      Error(qb::ceNotIdentifier, CurrentPosition(), nameToken.Text);
      break;
    }
    const std::string name = nameToken.Text;
    const int32_t line = CurrentLine();
    const int32_t column = CurrentColumn();
    NextToken();
    if (Expect("=")) break;
    const qb::TToken& start = Parser->LookaheadToken();
    // The value must begin on the line of its "=", otherwise the next line would be swallowed as
    // the value.
    if (start.IsEnd() || start.FirstOnLine) {
      Error(qb::ceNotIdentifier, LookaheadPosition(), start.Text);
      break;
    }
    NextToken();
    std::string value = Parser->CurrentToken().Text;
    for (;;) {
      const qb::TToken& next = Parser->LookaheadToken();
      if (next.IsEnd() || next.FirstOnLine || next.LowText == "main") break;
      NextToken();
      // The tokens are joined without blanks, the first as written and the rest in lower case:
      // PORTB, "." and B0 become "PORTB.b0".
      value += Parser->CurrentToken().LowText;
    }
    if (FSymbolAliases->IndexOf(name) >= 0) {
      Error(qb::ceRedeclared, MakePosition(line, column), name, file);
      break;
    }
    auto alias = std::make_unique<TSymbol>();
    alias->Name = name;
    alias->SourceFile = file;
    alias->Line = line;
    alias->Column = column;
    alias->CompletionText = value;
    // The name list borrows the symbol; FAliasSymbols takes ownership below, and moving the
    // unique_ptr does not change the symbol's address.
    FSymbolAliases->AddObject(name, alias.get());
    FAliasValues.push_back(value);
    FAliasSymbols.push_back(std::move(alias));
  }
  if (ErrorCount > errors) return ErrorCount - errors;
  // The compiler's substitution replaces every later use by its value.
  SymbolNames.clear();
  SymbolReplacements.clear();
  // Name and replacement share an index, so both lists are filled in the same pass.
  for (size_t i = 0; i < FAliasSymbols.size(); ++i) {
    SymbolNames.push_back(FAliasSymbols[i]->Name);
    SymbolReplacements.push_back(FAliasValues[i]);
  }
  return ParseSymbolSections();
}

// ---------------------------------------------------------------------------
// Routine bodies

int32_t TNoEmitCompilerQPQB::ParseBlock() {
  return Guarded<int32_t>("ParseBlock", 1, [&]() -> int32_t {
    int32_t result = ParseImplementationStart();
    // For the main routine of a module only the implementation start is parsed; there is no body
    // to scan.
    if (IsModule && CurrentRoutine == MainRoutine) return result;
    TSymbol* routine = CurrentRoutine;
    if (routine == nullptr) return result;

    // The address after "org" is accepted only once the main label has been read, which InRoutine
    // tells. A negative constant leaves the address as it was.
    if (!IsModule && platform::AnsiSameText(routine->Name, "main") &&
        Parser->LookaheadToken().LowText == "org") {
      if (InRoutine) {
        NextToken();
        const int64_t address = ParseConstInteger(0);
        if (address >= 0) MainRoutine->Address = static_cast<int32_t>(address);
      } else {
        Error(qb::ceGeneral, LookaheadPosition(), "Org for main procedure must be placed after main label");
      }
    }

    const std::string& next = Parser->LookaheadToken().LowText;
    // These words begin a declaration or another routine, so the body has not started yet.
    // Scanning now would run over the declarations up to the next "end sub".
    if (!InRoutine || next == "dim" || next == "const" || next == "structure" ||
        next == "typedef" || next == "main" || next == "sub")
      return result;
    routine->LastRecord = 0;
    ScanBody(routine);
    return result;
  });
}

// Walks the body one lookahead token at a time and never parses its statements, so an unfinished
// line cannot stop it. It returns at the routine's "end", with the compiler back at global scope,
// or at the end of the text, where that state is left unchanged. The order of the steps matters:
// the routine's end is tested before the close of an inner block.
void TNoEmitCompilerQPQB::ScanBody(TSymbol* routine) {
  const std::string file = platform::ExtractFileName(FileName);
  // The regions this scan opened; only the scan itself closes them.
  std::vector<TParsedFoldRegion*> open;
  for (;;) {
    const qb::TToken& next = Parser->LookaheadToken();
    if (next.IsEnd()) break;
    const int32_t line = LookaheadLine();
    const int32_t column = LookaheadColumn();
    // 1. A block keyword opens a region.
    if (qb::TBlockRegion* region = OnBlockOpen(next.BlockMark, line, column))
      open.push_back(dynamic_cast<TParsedFoldRegion*>(region));
    // 2. A label.
    if (next.IsLabel()) {
      qb::TFuncContent* content = ContentOf(routine);
      std::string lower = platform::AnsiLowerCase(next.Text);
      if (!lower.empty() && lower.back() == ':') lower.pop_back();
      std::string written = next.Text;
      if (!written.empty() && written.back() == ':') written.pop_back();
      // The lowered name without its colon is the key: "Again:" is stored under "again" while the
      // symbol keeps "Again". A later "AGAIN:" in the same routine is therefore a redeclaration.
      if (content != nullptr && content->IndexOfLabel(lower) < 0) {
        TSymbol* label = NewPoolSymbol();
        label->Name = written;
        label->AsmName = written;
        label->Line = line;
        label->Column = column;
        label->SourceFile = file;
        content->Labels->push_back({lower, -1});
        FImpl->Labels[routine].push_back(label);
      } else if (content != nullptr) {
        Error(qb::ceRedeclared, MakePosition(line, column), routine->SourceFile, lower);
      }
    }
    // 3. The routine's end.
    if (next.LowText == "end") {
      // "end" finishes the routine only before "sub" or "."; an "end if" falls through to step 4.
      const std::string& after = Parser->SecondLookaheadToken().LowText;
      if (after == "sub" || after == ".") {
        if (OpenRegion != nullptr) OnBlockClose(OpenRegion, line, column);
        OpenRegion = nullptr;
        // "end sub" is consumed here, but the "end" and "." of the main routine stay unread
        // because Compile expects them itself.
        if (after == "sub") {
          NextToken();
          NextToken();
        }
        const int32_t forward = ForwardRoutines->IndexOf(routine->Name);
        // The entry is removed only if it is this very routine; another symbol of the same name
        // stays in the list.
        if (forward >= 0 && SymbolAt(*ForwardRoutines, forward) == routine) ForwardRoutines->Delete(forward);
        routine->LastRecord = 0;
        routine->EndLine = line;
        routine->EndColumn = column;
        // What follows belongs to the main routine at global scope again. If AtGlobalScope stayed
        // 0, ParseAtClause would refuse "at" in the next global declaration.
        CurrentRoutine = MainRoutine;
        if (MainRoutine != nullptr) LabelList->Prefix = MainRoutine->AsmName;
        AtGlobalScope = 1;
        InRoutine = 0;
        return;
      }
    }
    // 4. The innermost open region closes.
    if (!open.empty()) {
      // Only the innermost region is tested, so a closing word that fits an outer block is passed
      // over while an inner one is still open.
      TParsedFoldRegion* top = open.back();
      const TFoldRangeDefinition* d = top->Definition;
      const bool firstMatches = d != nullptr && !d->CloseWordObjects.empty() &&
                                d->CloseWordObjects[0] != 0 && d->CloseWordObjects[0] == next.BlockMark;
      bool closes = firstMatches;
      // The first word is compared by number and the second by its text, which tells "end if" from
      // "end select".
      if (closes && d->CloseWords().size() >= 2)
        closes = platform::AnsiSameText(Parser->SecondLookaheadToken().LowText, d->CloseWords()[1]);
      if (closes) {
        // Both closing words are consumed at once. If the "if" of "end if" were left, step 1 would
        // see it in the next round and open a new region.
        NextToken();
        if (d->CloseWords().size() >= 2) NextToken();
        top->EndLine = line;
        top->EndColumn = column;
        open.pop_back();
        // A block on one line goes through OnBlockClose, which removes and frees it. It must
        // already be off the open list, or that list would keep a dead pointer.
        if (top->EndLine == top->TFoldRegion::StartLine) OnBlockClose(top, line, column);
        continue;
      }
    }
    // 5. On.
    NextToken();
  }
}

// "label" a, b: plain label symbols in the routine's label list.
int32_t TNoEmitCompilerQPQB::ParseLabelDeclaration() {
  return Guarded<int32_t>("ParseLabelDeclaration", 1, [&]() -> int32_t {
    const int32_t errors = ErrorCount;
    NextToken();  // "label"
    for (;;) {
      NextToken();
      const qb::TToken& token = Parser->CurrentToken();
      if (!token.IsIdentifier()) {
        Error(qb::ceNotIdentifier, CurrentPosition(), token.Text);
        break;
      }
      qb::TFuncContent* content = ContentOf(CurrentRoutine);
      // Without a routine that can hold labels, the declaration ends here without an error of its
      // own.
      if (content == nullptr) break;
      if (content->IndexOfLabel(token.LowText) < 0) {
        TSymbol* label = NewPoolSymbol();
        label->Name = token.Text;
        label->AsmName = token.Text;
        label->Line = CurrentLine();
        label->Column = CurrentColumn();
        label->SourceFile = platform::ExtractFileName(FileName);
        content->Labels->push_back({token.LowText, -1});
        FImpl->Labels[CurrentRoutine].push_back(label);
      } else {
        Error(qb::ceRedeclared, CurrentPosition(), token.LowText, CurrentRoutine->SourceFile);
      }
      // The loop goes on only over a comma, so the token after the last name is left for the
      // caller.
      if (Parser->LookaheadToken().LowText != ",") break;
      NextToken();
    }
    return ErrorCount - errors;
  });
}

const std::vector<TSymbol*>& TNoEmitCompilerQPQB::LabelsOf(const TSymbol* routine) const {
  // The reference stays valid until the next Reset, which clears the map. An unknown routine gives
  // the shared empty list.
  auto it = FImpl->Labels.find(routine);
  return it != FImpl->Labels.end() ? it->second : FImpl->NoLabels;
}

// ---------------------------------------------------------------------------
// Tolerant declarations

int32_t TNoEmitCompilerQPQB::CheckRedeclaration(TSymbol* symbol, bool report) {
  // The inherited check runs with no Processor set. The pointer is put back on both ways out,
  // since an exception would otherwise leave the rest of the parse without it.
  qb::IBuildContextSymbols* saved = Processor;
  Processor = nullptr;
  int32_t result = 0;
  try {
    result = TPascalCompilerAVR::CheckRedeclaration(symbol, report);
  } catch (...) {
    Processor = saved;
    throw;
  }
  Processor = saved;
  return result;
}

// The parse makes no check of interrupt handlers.
void TNoEmitCompilerQPQB::CheckInterruptHandler(TSymbol*) {}

// Makes a constant of the default type with a value, so an expression with an unknown name can go
// on. The prefix goes into both names, and the position is that of the current token. A caller may
// change the kind, as ParseAtClause does.
TSymbol* TNoEmitCompilerQPQB::NewPlaceholder(const std::string& name) {
  TSymbol* s = NewPoolSymbol();
  s->CopyTypeFrom(*DefaultType());
  s->SetKind(qb::skConstant);
  s->Name = std::string(kFakePrefix) + name;
  s->AsmName = s->Name;
  s->SetIntValue(69);
  s->Line = CurrentLine();
  s->Column = CurrentColumn();
  s->SourceFile = MessageFileName;
  s->StorageClass = qb::scGlobal;
  SettleLiteralType(s);
  return s;
}

// Reads "at" NAME, with an optional ".bit" in the bit form, and returns the symbol to lie over.
// Null means the clause itself was wrong; an unknown name is no error and gives a placeholder.
TSymbol* TNoEmitCompilerQPQB::ParseAtClause(bool bitForm) {
  return Guarded<TSymbol*>("ParseAtClause", nullptr, [&]() -> TSymbol* {
    NextToken();
    if (Expect("at")) return nullptr;
    if (!AtGlobalScope) {
      Error(qb::ceGeneral, CurrentPosition(), "'at' not allowed in local declarations");
      return nullptr;
    }
    NextToken();
    const qb::TToken& token = Parser->CurrentToken();
    if (!token.IsIdentifier()) {
      Error(qb::ceNotIdentifier, CurrentPosition(), token.Text);
      return nullptr;
    }
    RecordUnitReferences = 0;
    // The inherited look-up is called directly, because the FindSymbol here could answer with a
    // placeholder of its own, a constant, inside an expression. This clause needs a variable.
    TSymbol* target = TPascalCompilerAVR::FindSymbol(token.Text, nullptr);
    RecordUnitReferences = 1;
    if (target == nullptr) {
      target = NewPlaceholder(token.Text);
      target->SetKind(qb::skVariable);
    }
    if (!bitForm) return target;
    // The target is itself a bit, so its position and width are taken over and no ".bit" is read.
    if (SettleLiteralType(target) == qb::tcSBit) {
      Specifiers.BitPos = target->BitPos;
      Specifiers.BitWidth = target->BitWidth;
      return target;
    }
    // With no "." after the name, bit 0 is meant.
    int64_t bit = 0;
    std::string bitText = "0";
    if (Parser->LookaheadToken().LowText == ".") {
      NextToken();
      const qb::TToken& next = Parser->LookaheadToken();
      NextToken();
      bitText = next.Text;
      int64_t v = 0;
      if (next.IsInteger() && qb::TryParseIntLiteral(bitText, v)) {
        bit = v;
      } else {
        // The look-up is made quiet so that an unknown name does not get an invented type from
        // FindBuiltinType; the earlier setting is restored, as the caller may already be quiet.
        const uint8_t saved = QuietLookup;
        QuietLookup = 1;
        TSymbol* constant = TPascalCompilerAVR::FindSymbol(bitText, nullptr);
        QuietLookup = saved;
        if (constant != nullptr && qb::IsKnownConstant(constant)) bit = qb::SymbolIntValue(constant);
        else NewPlaceholder(bitText);  // an unknown bit number counts as bit 0
      }
    }
    // A bit number must lie from 0 to 7. For ".7" the width becomes 1 and the position 7; for ".8"
    // the error is reported and the specifiers stay as they were.
    if (bit > 7 || bit < 0) {
      Error(qb::ceOutOfRange, CurrentPosition(), bitText);
      return target;
    }
    Specifiers.BitWidth = 1;
    Specifiers.BitPos = static_cast<int32_t>(bit);
    return target;
  });
}

int32_t TNoEmitCompilerQPQB::ParseInitializer(TSymbol* symbol, TSymbol* owner, int32_t& elementCount,
                                              qb::TSymbolList& values) {
  // After any error the initializer is not read at all, since its types can no longer be relied
  // on.
  if (ErrorCount > 0) return 0;
  return Guarded<int32_t>("ParseInitializer", ErrorCount + 1, [&]() -> int32_t {
    TSymbol* t = symbol;
    // For a symbol held by reference, the value is checked and measured against the type it refers
    // to.
    if (t->ByRef && t->BaseType != nullptr) t = t->BaseType;
    const uint8_t code = SettleLiteralType(t);
    TSymbol* array = code == qb::tcArray ? qb::ArrayTypeOf(t) : nullptr;
    // The parse needs only the sizes of values, not their contents, so each value is recorded as a
    // nameless literal of the right number of bytes.
    auto emptyValue = [&](int32_t bytes) {
      TSymbol* pad = NewPoolSymbol();
      pad->SetKind(qb::skLiteral);
      pad->Name = "?padding";
      pad->AsmName = pad->Name;
      pad->Size = bytes;
      values.push_back(pad);
      return pad;
    };
    auto sizeOf = [&](TSymbol* s) { return s != nullptr ? SizeOfType(s, SettleLiteralType(s)) : 0; };
    // A text for an array of char: one expression, as many empty values as
    // the array has elements.
    if (array != nullptr && array->BaseType != nullptr && array->ArrayBounds &&
        SettleLiteralType(array->BaseType) == qb::tcChar && Parser->LookaheadToken().LowText != "(") {
      ParseExpression(nullptr);
      // For an array of 5 char this adds 5 values of one byte, whatever the length of the text.
      for (int32_t i = 0; i < array->ArrayBounds->Count; ++i) emptyValue(1);
      elementCount += array->ArrayBounds->Count;
      return ErrorCount;
    }
    // An array list: element by element up to ")".
    if (array != nullptr) {
      NextToken();
      if (Expect("(")) return ErrorCount;
      while (Parser->LookaheadToken().LowText != ")" && !Parser->LookaheadToken().IsEnd()) {
        // The count of each element is dropped, because the whole list is counted once after its
        // ")".
        int32_t n = 0;
        ParseInitializer(array->BaseType, owner, n, values);
        if (ErrorCount > 0) return ErrorCount;
        if (Parser->LookaheadToken().LowText != ",") break;
        NextToken();
      }
      NextToken();
      Expect(")");
      // The list counts as the array's elements, however many it held.
      elementCount += ScalarCount(t);
      return ErrorCount;
    }
    // A structure: members in order, an empty value before each member whose
    // alignment the bytes so far do not meet.
    qb::TSymbolList* members = qb::MemberListOf(t);
    if ((code == qb::tcRecord || code == qb::tcUnion) && members != nullptr) {
      NextToken();
      if (Expect("(")) return ErrorCount;
      int32_t bytes = 0;
      for (size_t i = 0; i < members->size(); ++i) {
        TSymbol* m = (*members)[i];
        // The list may stop early; members without a value get no entry in the values.
        if (Parser->LookaheadToken().LowText == ")") break;
        const int32_t size = sizeOf(m);
        // A member's alignment, where it has one, is kept in its register hint.
        const int32_t alignment = m != nullptr && m->RegisterHint > 1 ? m->RegisterHint : 1;
        if (code == qb::tcRecord && alignment > 1 && bytes % alignment != 0) {
          // With 1 byte so far and an alignment of 4, 4 - 1 % 4 gives 3 bytes of padding, and the
          // member starts at byte 4. Unions are left out, as their members do not follow one
          // another.
          const int32_t missing = alignment - bytes % alignment;
          emptyValue(missing);
          bytes += missing;
        }
        int32_t n = 0;
        ParseInitializer(m, owner, n, values);
        elementCount += n;
        bytes += size;
        if (ErrorCount > 0) return ErrorCount;
        if (Parser->LookaheadToken().LowText != ",") break;
        NextToken();
      }
      NextToken();
      Expect(")");
      return ErrorCount;
    }
    // A single value: no type check where a placeholder takes part; a value
    // for a placeholder type that begins with "(" runs to its ")".
    if (HasPlaceholderType(t) && Parser->LookaheadToken().LowText == "(") {
      // The first pass reads the opening parenthesis and raises the depth to 1, which is why the
      // test stands at the end. For "(1, (2))" the depth goes 1, 2, 1, 0. The end of the text also
      // stops the loop, so a missing ")" cannot hang it.
      int32_t depth = 0;
      do {
        NextToken();
        if (CurrentTokenText() == "(") ++depth;
        else if (CurrentTokenText() == ")") --depth;
      } while (depth > 0 && !AtEndOfText());
      emptyValue(sizeOf(t));
      elementCount += 1;
      return ErrorCount;
    }
    TSymbol* value = ParseExpression(nullptr);
    if (value == nullptr) return ErrorCount;
    if (!HasPlaceholderType(value) && !HasPlaceholderType(t)) {
      const int32_t before = ErrorCount;
      // The general type error is added only if the check reported none itself, so one mismatch
      // does not show up twice.
      if (!CheckTypeCompatibility(value, t) && ErrorCount == before)
        Error(qb::ceExpected, CurrentPosition(), qb::TypeCodeName(code),
              qb::TypeCodeName(SettleLiteralType(value)));
    }
    emptyValue(sizeOf(t));
    elementCount += 1;
    return ErrorCount;
  });
}

// The argument is ignored and the inherited routine gets 0; ParseConstant does the same.
int64_t TNoEmitCompilerQPQB::ParseConstInteger(int32_t) {
  return TPascalCompilerAVR::ParseConstInteger(0);
}

TSymbol* TNoEmitCompilerQPQB::ParseConstant(int32_t) { return TPascalCompilerAVR::ParseConstant(0); }

TSymbol* TNoEmitCompilerQPQB::AddressOf(TSymbol* symbol, TSymbol* target, uint8_t flag) {
  TSymbol* placeholder = nullptr;
  if (IsPlaceholder(symbol)) placeholder = symbol;
  else if (symbol != nullptr && IsPlaceholder(symbol->BaseType)) placeholder = symbol->BaseType;
  if (placeholder != nullptr) {
    TSymbol* s = NewPlaceholder(placeholder->Name.substr(kFakePrefix.size()));
    s->Name = placeholder->Name;
    return s;
  }
  return TPascalCompilerAVR::AddressOf(symbol, target, flag);
}

// An unknown type name gives an invented type, so a declaration that uses it still yields a
// symbol. Name stays as written; only AsmName carries the prefix. In a quiet look-up the caller
// wants the plain answer and gets null.
TSymbol* TNoEmitCompilerQPQB::FindBuiltinType(std::string_view name) {
  TSymbol* found = TPascalCompilerAVR::FindBuiltinType(name);
  if (found != nullptr || QuietLookup) return found;
  TSymbol* type = NewPoolSymbol();
  type->CopyTypeFrom(*DefaultType());
  type->SetKind(qb::skType);
  type->Name = std::string(name);
  type->AsmName = std::string(kFakePrefix) + std::string(name);
  SettleLiteralType(type);
  return type;
}

// Counts the nesting for FindSymbol. The count must also drop when an exception passes through, or
// unknown names outside expressions would turn into placeholders until the next Reset.
TSymbol* TNoEmitCompilerQPQB::ParseExpression(TSymbol* target) {
  ++FImpl->ExpressionDepth;
  TSymbol* result = nullptr;
  try {
    result = TPascalCompilerAVR::ParseExpression(target);
  } catch (...) {
    --FImpl->ExpressionDepth;
    throw;
  }
  --FImpl->ExpressionDepth;
  return result;
}

// Falls back to a placeholder only inside an expression and only when the look-up is not quiet.
// Elsewhere null is passed on, so that callers such as declarations can tell that a name is still
// free.
TSymbol* TNoEmitCompilerQPQB::FindSymbol(std::string_view name, const TSymbol* excluded) {
  TSymbol* found = TPascalCompilerAVR::FindSymbol(name, excluded);
  if (found != nullptr || QuietLookup || FImpl->ExpressionDepth == 0) return found;
  // The compiler's own hidden names (string literals, work areas) are made
  // by the compiler when the look-up finds nothing.
  if (!name.empty() && name[0] == '?') return nullptr;
  TSymbol* placeholder = NewPlaceholder(std::string(name));
  Globals->AddObject(placeholder->Name, placeholder);
  // An index after an unknown name is skipped: the placeholder stands for
  // the element.
  if (Parser->LookaheadToken().LowText == "[") {
    // Brackets are counted so that an inner index does not end the skip: "x[a[1]]" goes through
    // the depths 1, 2, 1, 0. An index that is never closed ends with the text.
    int32_t depth = 0;
    do {
      NextToken();
      if (CurrentTokenText() == "[") ++depth;
      else if (CurrentTokenText() == "]") --depth;
    } while (depth > 0 && !AtEndOfText());
  }
  return placeholder;
}

// ---------------------------------------------------------------------------
// Results

std::vector<std::string> TNoEmitCompilerQPQB::UsedModuleNames() const {
  std::vector<std::string> names;
  // The list may not exist yet, for example before any parse; the result is then empty.
  if (UsedModules)
    for (int32_t i = 0; i < UsedModules->Count(); ++i) names.push_back(UsedModules->Strings(i));
  return names;
}

bool TNoEmitCompilerQPQB::RecordFirstError(int32_t errorCount, const qb::TErrorStructure& message,
                                           TSymbol& errorSymbol) {
  // Only the first message counts, and only if it is an error. In all other cases errorSymbol is
  // left untouched and the result is false, so later errors do not overwrite the first.
  if (errorCount != 1 || message.Kind != qb::ekError) return false;
  // The text gets a fixed mark in front, so "x expected" becomes "[!error]:x expected", which
  // tells the entry from a real symbol.
  errorSymbol.Name = "[!error]:" + message.Text;
  errorSymbol.CompletionText = errorSymbol.Name;
  errorSymbol.Line = message.Line;
  errorSymbol.Column = message.Column;
  errorSymbol.SourceFile = message.FileName;
  return true;
}

}  // namespace qb::ide::editor
