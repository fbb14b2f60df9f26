// The editor page's background parser: the BASIC compiler's front end run
// over one page's text without emitting code. It reads declarations with the
// compiler's own routines, only scans tokens inside routine bodies, turns
// names it cannot resolve into placeholders ("?fake_" + name) and hands back
// the fold regions of the text, the symbol lists of the code explorer and the
// code assistant, the program or module name and the line of the final "end.".
//
// Call order of one parse (the page's tick): SetProcessor, SetMessageHandler,
// Reset, SetProjectInfo, CompilerFolder, SetMcuInfo, SetSearchPaths,
// SetPredefinedSymbols, SetFileName, SetSource(text, 1), Compile. Parse()
// runs that order from one TParseSetup.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/frontend/compiler_avr.h"
#include "compiler/model/error_structure.h"
#include "compiler/model/hashed_list.h"
#include "compiler/model/symbol.h"
#include "ide/editor/control/code_folding.h"

namespace qb::ide::editor {

// A fold region as the parser makes it: the editor sees the TFoldRegion part,
// the compiler the TBlockRegion part (both carry the opening position).
class TParsedFoldRegion final : public TFoldRegion, public qb::TBlockRegion {
 public:
  TParsedFoldRegion(const TFoldRangeDefinition* definition, int32_t line, int32_t column);
};

// Everything one parse needs besides the text; null pointers and empty lists
// are allowed (no project open).
struct TParseSetup {
  qb::IBuildContextSymbols* Processor = nullptr;  // the active project's build context
  qb::TMessageCallback MessageHandler;
  qb::TProjectInfo* ProjectInfo = nullptr;
  std::string CompilerFolder;                     // the folder holding Defs/ and Uses/
  qb::TMcuInfoAvr* McuInfo = nullptr;             // null keeps the previous device model
  bool HasProject = false;                        // search paths and defines are only set then
  std::vector<std::string> SearchPaths;
  std::vector<std::string> PredefinedSymbols;
  std::string FileName;
  std::string Text;
};

class TNoEmitCompilerQPQB : public qb::TPascalCompilerAVR {
 public:
  TNoEmitCompilerQPQB();
  ~TNoEmitCompilerQPQB() override;

  // --- the overridden operations -----------------------------------------
  void SetMcuInfo(qb::TMcuInfoAvr* mcuInfo) override;
  qb::TBlockRegion* OnBlockOpen(int32_t kind, int32_t line, int32_t column) override;
  void OnBlockClose(qb::TBlockRegion* region, int32_t line, int32_t column) override;
  int32_t ParseBlock() override;
  int32_t ParseLabelDeclaration() override;
  int32_t CheckRedeclaration(qb::TSymbol* symbol, bool report) override;
  void CheckInterruptHandler(qb::TSymbol* routine) override;
  qb::TSymbol* ParseAtClause(bool bitForm) override;
  int32_t ParseInitializer(qb::TSymbol* symbol, qb::TSymbol* owner, int32_t& elementCount,
                           qb::TSymbolList& values) override;
  int64_t ParseConstInteger(int32_t alignment) override;
  qb::TSymbol* ParseConstant(int32_t alignment) override;
  qb::TSymbol* AddressOf(qb::TSymbol* symbol, qb::TSymbol* target, uint8_t flag) override;
  qb::TSymbol* FindBuiltinType(std::string_view name) override;
  qb::TSymbol* FindSymbol(std::string_view name, const qb::TSymbol* excluded = nullptr) override;
  // Counts the expressions being parsed (unresolved names become
  // placeholders only inside one).
  qb::TSymbol* ParseExpression(qb::TSymbol* target) override;
  void CreateMainRoutine(bool isModule) override;
  // Program or module is decided by the text's first token; the flag is
  // ignored. Answers 0 when the text parsed without error.
  int32_t Compile(bool isModule = false) override;
  int32_t FinishUnit() override;
  void Reset() override;

  // --- the page's side -----------------------------------------------------
  // The editor's fold definitions (not owned); tagged with keyword numbers
  // by every Reset.
  void SetFoldDefinitions(const TFoldDefinitions* definitions);
  const TFoldDefinitions* FoldDefinitions() const { return FFoldDefinitions; }
  void SetSearchPaths(const std::vector<std::string>& paths);
  void SetPredefinedSymbols(const std::vector<std::string>& names);
  // The whole call order above; answers Compile's result.
  int32_t Parse(const TParseSetup& setup);

  // --- what a parse hands back ---------------------------------------------
  // "program" or "module" name in lower case; empty before the first parse.
  const std::string& ModuleName() const { return FModuleName; }
  // Line of the final "end."; 0 when the parse did not reach it.
  int32_t ModuleEndLine() const { return FModuleEndLine; }
  // The regions of the last parse, in opening order; owned by the parser
  // until the next Reset.
  const TFoldRegions& FoldRegions() const { return FFoldRegionView; }
  int32_t ErrorCountOfParse() const { return ErrorCount; }
  // One symbol per "symbol" declaration, by name; completion text = value.
  const qb::TMyHashedStringList& SymbolAliases() const { return *FSymbolAliases; }
  // The value of each alias as the parse read it, in the order of
  // SymbolAliases; the code assistant's display text of an alias (which
  // replaces its completion text) is always built from this value.
  const std::vector<std::string>& AliasValues() const { return FAliasValues; }
  // The modules named by "include" (lower-cased names as the compiler keeps
  // them).
  std::vector<std::string> UsedModuleNames() const;
  // Label symbols of a routine in declaration order (empty for none).
  const std::vector<qb::TSymbol*>& LabelsOf(const qb::TSymbol* routine) const;

  // Block keywords and the numbers the scanner gives them ("if" 1 ... "end"
  // 13); 0 for any other word.
  static int32_t KeywordNumber(std::string_view word);

  // The first error of a parse as the page's explorer shows it: only while
  // errorCount is exactly 1 and the message is an error, the symbol gets the
  // name "[!error]:" + text, the same completion text, the message's line,
  // column and file; answers true when it changed the symbol.
  static bool RecordFirstError(int32_t errorCount, const qb::TErrorStructure& message,
                               qb::TSymbol& errorSymbol);

  // Marks a routine symbol that is a module's initialisation routine.
  static constexpr int64_t kInitRoutineValue = 666;

 private:
  int32_t ParseAliases();
  void ScanBody(qb::TSymbol* routine);
  qb::TSymbol* NewPlaceholder(const std::string& name);

  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  const TFoldDefinitions* FFoldDefinitions = nullptr;
  std::vector<std::unique_ptr<TParsedFoldRegion>> FFoldRegions;
  TFoldRegions FFoldRegionView;
  std::unique_ptr<qb::TMyHashedStringList> FSymbolAliases;
  std::vector<std::unique_ptr<qb::TSymbol>> FAliasSymbols;
  std::vector<std::string> FAliasValues;
  std::string FModuleName;
  int32_t FModuleEndLine = 0;
};

}  // namespace qb::ide::editor
