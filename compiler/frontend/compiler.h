// The semantic compiler of the BASIC dialect. One instance compiles one
// source unit (a program or a module) in a single pass, from the scanner's
// token stream into symbols, intermediate instructions and, when the unit is
// finished, a library file.
//
// TPascalCompiler holds the frame: the state every part of the grammar
// shares, construction and reset, the top-level compile flow, token access and
// message reporting. Its virtual operations are listed below in their slot
// order; those marked "target" are filled by the AVR specialisation
// (TPascalCompilerAVR, compiler_avr.h). An owner may derive from
// TPascalCompilerAVR and override the hooks (the IDE's background parse does
// so to collect fold regions and to tolerate unresolved names).
//
// The member functions are defined in several files by area:
//   compiler_frame.cpp         construction, reset, compile flow, tokens,
//                              messages, setters
//   compiler_literals.cpp      literals, constant factories, type settling,
//                              folding
//   compiler_lookup.cpp        symbol lookup, external references, routine,
//                              type and result symbols
//   compiler_specifiers.cpp    declaration specifiers and routine directives
//   compiler_modules.cpp       include clauses and loading of used modules
//   compiler_structure.cpp     program and module structure
//   compiler_declarations.cpp  declarations, types, declarators, initialisers
//   compiler_statements.cpp    statements
//   compiler_expressions.cpp   expressions, operators, temporaries, selectors,
//                              operand checks, conversions
//   compiler_builtins.cpp      built-in routines, delays, serial and two-wire
//                              initialisers
//   compiler_unit.cpp          unit finish and library output
//   compiler_avr.cpp           the AVR specialisation, inline assembly, calls,
//                              addresses and copies
//   compiler_codegen.cpp       the code generator the compiler creates
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/frontend/codegen_seam.h"
#include "compiler/ir/label_list.h"
#include "compiler/ir/mir.h"
#include "compiler/ir/mir_machine.h"
#include "compiler/model/error_structure.h"
#include "compiler/model/hashed_list.h"
#include "compiler/model/symbol.h"
#include "compiler/model/unit_settings.h"

namespace qb {

class TBasicParser;
class TToken;
class TBasicPreprocessor;
class TMcuInfoAvr;
class TProjectInfo;
class TQclReader;
class TPascalCompiler;

// A region of the source that an owner folds; made by an owner's
// OnBlockOpen and handed back to its OnBlockClose. The compiler only stores
// it and reads the position it was opened at.
class TBlockRegion {
 public:
  virtual ~TBlockRegion() = default;
  int32_t StartLine = 0;
  int32_t StartColumn = 0;
};

// The declaration specifiers being collected for one declaration: the six
// specifier bytes of a symbol and what else the declaration parser gathers.
struct TSpecifiers {
  TDeclSpecifiers Group;
  uint8_t Forward = 0;  // the keyword "forward" was given
  // The symbol named after "at", or null.
  TSymbol* AtTarget = nullptr;
  // Bit placement of an sbit or bit ("at" REG "." n); -1 when not set.
  int32_t BitPos = -1;
  int32_t BitWidth = -1;
  int32_t Extra = 0;

  void Reset() { *this = TSpecifiers(); }
};

// Bits of the allowed-specifier mask of ParseDeclarationSpecifiers.
enum TSpecifierBit : uint16_t {
  sbConst = 1u << 0,
  sbCode = 1u << 1,
  sbVolatile = 1u << 2,
  sbData = 1u << 3,
  sbIo = 1u << 4,
  sbRx = 1u << 5,
  sbSfr = 1u << 6,
  sbExternal = 1u << 7,
  sbRegister = 1u << 8,
  sbForward = 1u << 9,
  sbNear = 1u << 10,
  sbFar = 1u << 11,
};
// The four groups the callers build the mask from.
constexpr uint16_t kQualifierSpecifiers = sbConst | sbVolatile;          // 0x5
constexpr uint16_t kLinkageSpecifiers = sbExternal | sbRegister | sbForward;  // 0x380
constexpr uint16_t kDistanceSpecifiers = sbNear | sbFar;                  // 0xC00
constexpr uint16_t kSpaceSpecifiers = sbCode | sbData | sbIo | sbRx | sbSfr;  // 0x7A

// One token occurrence recorded by the symbol sections.
struct TCopyToken {
  std::string Text;  // lower case
  int32_t Offset = 0;
  int32_t Line = 0;
  int32_t Column = 0;
};

// One operator frame of an expression context.
struct TCodeFrame {
  int32_t Kind = -1;
  int32_t FirstInstruction = 0;
  int32_t EndInstruction = -1;
  uint8_t Truncatable = 0;
};

// The frame list of one expression context; owns its frames.
class TOptimiztionLst {
 public:
  std::vector<TCodeFrame> Frames;
  int32_t Count() const { return static_cast<int32_t>(Frames.size()); }
  TCodeFrame& Last() { return Frames.back(); }
};

// What the dependency walk learns about one unit.
class TUnitInfo {
 public:
  std::string FileName;
  uint8_t IsSource = 0;
  std::vector<int32_t> Dependencies;
  std::string Device;
  uint8_t ClockDependent = 0;
  double Clock = 0.0;
  uint8_t BuiltAsLibrary = 0;
  int32_t SourceAge = 0;
  int32_t LibraryAge = 0;
  int32_t RecordedSourceAge = 0;
  uint8_t Rebuild = 0;
  // The settings record of the library file (kind 11); an older file has
  // none.
  uint8_t HasCodeSettings = 0;
  std::string CodeSettings;
  // Full-resolution modification times (ns); the ages above hold seconds in
  // steps of two.
  int64_t SourceTime = 0;
  int64_t LibraryTime = 0;
};

// The unit-header cache of one build: unit key to its TUnitInfo, which the
// cache owns. The driver creates it and hands it to every compiler.
class TUnitHeaderCache : public TMyHashedStringList {
 public:
  TUnitInfo* Own(std::unique_ptr<TUnitInfo> info) {
    Infos.push_back(std::move(info));
    return Infos.back().get();
  }
  void ClearAll() {
    Clear();
    Infos.clear();
  }

 private:
  std::vector<std::unique_ptr<TUnitInfo>> Infos;
};

// The state of one LoadUsedModules walk.
struct TModuleWalk {
  std::vector<std::string> InProgress;                   // keys whose walk has begun
  std::vector<std::pair<std::string, TUnitInfo*>> Order;  // dependencies first
  std::vector<std::unique_ptr<TUnitInfo>> Owned;          // infos of a walk without cache
};

// The twelve cycle constants of the delay loops.
struct TDelayConstants {
  int64_t T4 = 0, T3 = 0, T2 = 0, T1 = 0;
  int64_t Max = 0;
  int64_t W4 = 0, W3 = 0, W2 = 0, W1 = 0;
  int64_t Overhead = 0;
  int32_t Div = 1;
  int32_t Mul = 1;
};

// A routine name with the fixed address SetOrg gave it.
struct TRoutineOrigin {
  std::string Name;
  int64_t Address = 0;
};

// Routines that one routine calls indirectly ("SetFuncCall").
struct TIndirectCallEntry {
  std::string RoutineName;
  std::vector<std::string> Callees;
};

// A built-in routine's handler: reads its own tokens; answers a value for
// an expression or null.
using TBuiltinHandler = std::function<TSymbol*()>;

// Answers the source file name and line an instruction is made for.
using TSourcePositionCallback = TMIRmachine::TSourcePositionCallback;

// Every error code the compiler reports; the message number is 300 + code.
enum TCompilerErrorCode : int32_t {
  ceNotIdentifier = 1,
  ceUndeclared = 3,
  ceExpected = 4,
  ceOutOfRange = 5,
  ceFileNotFound = 7,
  ceRedeclared = 14,
  ceExternalTypeMismatch = 14,
  ceNoResultType = 21,
  ceInternal = 21,  // "Internal error: \"%s\""
  ceUsesItself = 22,
  ceOperatorNotApplicable = 41,
  cePreprocessor = 32,
  ceRecursiveType = 45,
  ceRecursiveBuild = 68,
  ceObjectTooLarge = 69,
  ceGeneral = 73,
  ceInconsistentType = 77,
};

// Hint codes; the message number is 1000 + code.
enum TCompilerHintCode : int32_t {
  chUnitRecompiled = 10,
  chCompiling = 15,
};

// Frame kinds of the block hooks.
constexpr int32_t kBlockStructure = 9;
constexpr int32_t kBlockRoutine = 12;

// A place in the source being compiled that a message names: its line and
// its column, both counted from 1 (0: no place). Each keeps its full width,
// so that a message past line 65,535 names its own line.
struct TSourcePosition {
  int32_t Line = 0;
  int32_t Column = 0;
  friend bool operator==(const TSourcePosition&, const TSourcePosition&) = default;
};

constexpr TSourcePosition MakePosition(int32_t line, int32_t column) { return {line, column}; }

// FirstRecord of string concatenation temporaries and of their area.
constexpr int32_t kConcatenationMarker = 131518;

// From the 100th error of a unit on, errors are counted but not printed.
constexpr int32_t kMaxReportedErrors = 99;

// Integer literals are pooled by value.
using TIntConstantIndex = std::unordered_map<int64_t, TSymbol*>;

class TPascalCompiler {
 public:
  TPascalCompiler();
  TPascalCompiler(const TPascalCompiler&) = delete;
  TPascalCompiler& operator=(const TPascalCompiler&) = delete;
  virtual ~TPascalCompiler();

  // ===================================================================
  // Virtual operations, in slot order.

  virtual void SetMcuInfo(TMcuInfoAvr* mcuInfo);
  virtual void EmptyHook1();
  virtual void EmptyHook2();
  // A block opens: kind 12 at a routine heading and at "main:", 9 at
  // "structure". Answers the owner's region object; null here.
  virtual TBlockRegion* OnBlockOpen(int32_t kind, int32_t line, int32_t column);
  // A block closes: at "end structure", and after a routine declaration
  // without body (with the position the region was opened at).
  virtual void OnBlockClose(TBlockRegion* region, int32_t line, int32_t column);
  virtual void SetupResultRegister(TSymbol* result) = 0;  // target
  virtual void SetProjectInfo(TProjectInfo* projectInfo) = 0;  // target
  virtual void SetDeviceName(const std::string& name);
  virtual void SetFileName(const std::string& fileName);
  // Checks the current token; true (after Error 4) on a mismatch.
  virtual bool Expect(std::string_view expected);
  virtual int32_t Error(int32_t code, TSourcePosition position, std::string_view text1 = {},
                        std::string_view text2 = {}, std::string_view fileName = {});
  virtual int32_t Hint(int32_t code, TSourcePosition position, std::string_view text1 = {},
                       std::string_view text2 = {});
  virtual int32_t HintUnlessQuiet(int32_t code, TSourcePosition position, std::string_view text1 = {},
                                  std::string_view text2 = {});
  virtual bool HintAtLine(int32_t code, std::string_view text1, std::string_view text2,
                          int32_t line);
  virtual TSymbol* NewTemp();
  virtual TSymbol* Dereference(TSymbol* pointer);
  virtual void EmptyHook3();
  virtual int32_t LoadUsedModules();
  virtual void SetRoutineFrameSpace(TSymbol* routine, uint8_t memoryModel) = 0;  // target
  virtual int32_t SetSpaceSpecifier(uint8_t space, TDeclSpecifiers& group,
                                    bool override) = 0;  // target
  virtual void SetDistanceSpecifier(uint8_t distance, TDeclSpecifiers& group) = 0;  // target
  virtual int32_t ParseProgramHeader();
  virtual int32_t ParseModuleHeader();
  virtual int32_t ParseMainBlock();
  virtual int32_t ParseLabelSections();
  virtual int32_t ParseConstSections();
  virtual int32_t ParseTypeSections();
  virtual int32_t ParseDimSections();
  virtual int32_t ParseRoutines();
  virtual int32_t ParseBlock();
  virtual int32_t ParseImplementationStart();
  virtual int32_t ParseLabelDeclaration();
  virtual int32_t ParseVariableDeclaration(bool isParameter, bool byRef);
  virtual int32_t CheckRedeclaration(TSymbol* symbol, bool report);
  virtual TSymbol* NewDeclaredSymbol(const std::string& name, bool isParameter,
                                     bool isConstant);
  virtual int32_t ParseRoutineDeclaration();
  virtual void CheckInterruptHandler(TSymbol* routine);
  // The "at" part of a declaration (the IDE's parser knows this slot as
  // ParseIdentifierDeclaration).
  virtual TSymbol* ParseAtClause(bool bitForm);
  virtual TSymbol* ParseType(TSymbol*& symbol, TSymbol* declared);
  virtual int32_t ParseInitializer(TSymbol* symbol, TSymbol* owner, int32_t& elementCount,
                                   TSymbolList& values);
  virtual void EmptyHook4(TSymbol* routine) = 0;  // target
  virtual void AssignRegisterParameters(TSymbol* routine) = 0;  // target
  virtual int32_t ParseStatement(int32_t breakLabel, int32_t continueLabel);
  virtual TSymbol* ParseExpression(TSymbol* target);
  virtual TSymbol* ParseRelation(TSymbol* target, int32_t& trueLabel, int32_t& falseLabel);
  virtual int32_t ParseSelectCase(int32_t breakLabel, int32_t continueLabel);
  virtual int32_t ParseForDirection();
  virtual int32_t ParseAssignmentOrCall();
  virtual TSymbol* ZeroConstant();
  virtual TSymbol* ConstantFromText(const std::string& text);
  virtual TSymbol* IntConstant(int64_t value);
  virtual double FloatFromSymbol(const TSymbol* constant) = 0;  // target
  virtual void EmptyHook5() = 0;  // target
  virtual TSymbol* NewFloatConstant(bool single, bool isDouble, double value) = 0;  // target
  virtual int32_t SizeOfType(TSymbol* symbol, uint8_t typeCode) = 0;  // target
  virtual TSymbol* ParseDesignator();
  virtual TSymbol* ParseSelectors(TSymbol* symbol);
  virtual TSymbol* ParseIndex(TSymbol* array);
  virtual TSymbol* ParseSimpleExpression(TSymbol* target, int32_t& trueLabel,
                                         int32_t& falseLabel);
  virtual TSymbol* ParseTerm(TSymbol* target, int32_t& trueLabel, int32_t& falseLabel);
  virtual TSymbol* ParseFactor(TSymbol* target, int32_t& trueLabel, int32_t& falseLabel);
  virtual TSymbol* ParsePrimary(TSymbol* target, int32_t& trueLabel, int32_t& falseLabel);
  virtual TSymbol* CallRoutineSymbol(TSymbol* routine, bool& failed) = 0;  // target
  virtual int32_t PassParameters(const TSymbolList& formals) = 0;          // target
  virtual int32_t EmptyHook6() = 0;                                        // target
  virtual int32_t ParseRoutineDirectives(TSymbol* routine) = 0;            // target
  virtual TSymbol* ParseCall(TSymbol* routine, bool& failed, int32_t callKind, bool advance,
                             bool argumentsParsed);
  virtual void EmptyHook7();
  virtual int32_t ParseIf(int32_t breakLabel, int32_t continueLabel);
  virtual int32_t ParseWhile(int32_t breakLabel, int32_t continueLabel);
  virtual int32_t ParseDoLoop(int32_t breakLabel, int32_t continueLabel);
  virtual int32_t ParseWith(int32_t breakLabel, int32_t continueLabel);
  virtual int32_t ParseFor(int32_t breakLabel, int32_t continueLabel);
  virtual int32_t EmitBreak(int32_t breakLabel);
  virtual int32_t EmitContinue(int32_t continueLabel);
  virtual int32_t ParseAsmBlock();
  virtual void ParseDeclarationSpecifiers(TSpecifiers& specifiers, uint16_t allowed,
                                          bool lookahead,
                                          std::string& stopText) = 0;  // target
  virtual int32_t EmitAsmLines(const std::string& line, int32_t variant, int32_t sourceLine,
                               uint8_t flag) = 0;  // target
  virtual bool IsBuiltinRoutine(std::string_view name);
  virtual TSymbol* CallBuiltinRoutine();
  virtual void EmptyHook8();
  virtual TSymbol* ParseDelayMs();
  virtual TSymbol* ParseDelayUs();
  virtual TSymbol* ParseNop();
  virtual void EmptyHook9();
  virtual int32_t EmitReturnInstruction();
  virtual void EmptyHook10();
  virtual void ParseGoto() = 0;     // target
  virtual int32_t ParseGosub() = 0;  // target
  virtual TSymbol* ParseSleep() = 0;  // target
  virtual void MakeBitVariable(TSymbol*& symbol);
  virtual std::unique_ptr<TPascalCompiler> NewCompiler() = 0;  // target
  virtual int64_t ParseConstInteger(int32_t alignment);
  virtual TSymbol* ParseConstant(int32_t alignment);
  virtual void WriteGeneralInfo();
  virtual int32_t FinishUnit();
  virtual void RegisterBuiltins() = 0;  // target
  virtual void EmitAssign(TSymbol* dest, TSymbol* source) = 0;  // target
  virtual int32_t CopyStructure(TSymbol* dest, TSymbol* constant) = 0;  // target
  virtual int32_t CopyStructureIndirect(TSymbol* dest, TSymbol* constant) = 0;  // target
  virtual TSymbol* AddressOf(TSymbol* symbol, TSymbol* target, uint8_t flag) = 0;  // target
  virtual void EmitStringAppend(TSymbol* dest, TSymbol* left, TSymbol* right,
                                int32_t appendCount) = 0;  // target
  virtual int32_t ComparePointerKinds(TSymbol* a, TSymbol* b) = 0;  // target
  virtual void EmitDelay(double microseconds);
  virtual TDelayConstants DelayLoopConstants() = 0;  // target
  virtual void EmitDelayLoop(int32_t levels, int32_t k1, int32_t k2, int32_t k3,
                             int32_t k4) = 0;      // target
  virtual void EmitNops(int64_t count) = 0;        // target
  virtual void ResolveHandlerList() = 0;           // target
  virtual void AdjustInstruction(TinstMIR* instruction) = 0;  // target
  virtual TSymbol* FindBuiltinType(std::string_view name);
  virtual TSymbol* FindSymbol(std::string_view name, const TSymbol* excluded = nullptr);
  virtual TSymbol* FindByAssemblerName(std::string_view asmName);
  virtual void SetSource(const std::string& text, int32_t flag);
  virtual void CreateMainRoutine(bool isModule);
  virtual int32_t Compile(bool isModule);
  // Frees the whole per-unit state and builds it again.
  virtual void Reset();
  virtual void SetMemoryModel(uint8_t model) = 0;  // target

  // ===================================================================
  // Frame operations (compiler_frame.cpp).

  void SetMessageHandler(TMessageCallback handler);
  void SetOutputOptions(int32_t options) { OutputOptions = options; }
  void SetOptimizationLevel(int32_t level);
  void SetSsa(uint8_t flag) { SsaEnabled = flag; }
  void SetProcessor(IBuildContextSymbols* processor);
  void BeginCompile();
  // Advances the token window by one and answers the new current token's
  // lower-case text.
  std::string NextToken();
  const std::string& CurrentTokenText() const;
  int32_t CurrentLine() const;
  int32_t LookaheadLine() const;
  int32_t CurrentColumn() const;
  int32_t LookaheadColumn() const;
  TSourcePosition CurrentPosition() const;
  TSourcePosition LookaheadPosition() const;
  // True while the scanner has reached the end of the text.
  bool AtEndOfText() const;
  TSymbol* NoTypeDeclaration() { return nullptr; }
  void DirectiveHandler(const std::string& text, int32_t line, int32_t column);
  void IncludeMarkerHandler(const std::string& text, int32_t line);
  void SourcePositionCallback(std::string& fileName, int32_t& line);
  // Reports a failure caught inside an operation (error 73 with the
  // failure's text and the operation's name) so that no caught failure
  // goes unreported.
  void ReportFailure(std::string_view operation, const std::exception* failure);
  // Reports that an operation is not available in this compiler.
  void NotAvailable(std::string_view operation);
  // Runs body; a failure raised inside is reported (ReportFailure) and
  // answered with failValue. Every parsing operation runs this way.
  template <class R, class F>
  R Guarded(std::string_view operation, R failValue, F&& body) {
    try {
      return body();
    } catch (const std::exception& e) {
      ReportFailure(operation, &e);
    } catch (...) {
      ReportFailure(operation, nullptr);
    }
    return failValue;
  }
  // Gives the scanner SourceText again and fills the token window.
  void RestartScanner();
  void AddRoutineOrigin(const std::string& name, int64_t address);

  // ===================================================================
  // Literals, constants and type settling (compiler_literals.cpp).

  uint8_t SettleLiteralType(TSymbol* symbol);
  TSymbol* NewIntLiteral(int64_t value);
  // The integer literal of a number token (decimal, "$"/"0x" hexadecimal,
  // "%"/"0b" binary). A value beyond the 64-bit range reports error 5 and
  // gives a typeless literal, never null.
  TSymbol* IntLiteralFromText(std::string_view text);
  TSymbol* NewStringLiteral(const std::string& text);
  TSymbol* NewJoinedStringLiteral(const std::string& text, const TSymbol* left,
                                  const TSymbol* right);
  static uint8_t OperatorCode(std::string_view text);
  TSymbol* FoldConstants(std::string_view op, TSymbol* left, TSymbol* right);

  // ===================================================================
  // Symbol lookup and routine symbols (compiler_lookup.cpp).

  TSymbol* FindRoutine(std::string_view name, bool withoutForwards);
  TSymbol* FindAnyRoutine(std::string_view name) { return FindRoutine(name, false); }
  TSymbol* FindRoutineByAssemblerName(std::string_view asmName);
  // While set, FindRoutineByAssemblerName keeps what it found in a map:
  // the unit's routines and the libraries' do not change while the unit is
  // optimized and its code generated, which look up the run-time routines
  // by assembler name for every operation that calls one.
  void KeepRoutineLookups(bool keep);
  TSymbol* FindInterfaceRoutine(std::string_view name);
  TSymbol* FindType(std::string_view name);
  TSymbol* FindDeviceSymbol(std::string_view name);
  void RegisterExternal(TSymbol* symbol);
  void RegisterExternalOwner(TSymbol* symbol);
  TSymbol* NewRoutineSymbol(const std::string& name, const std::string& asmName);
  TSymbol* NewTypeSymbol(const std::string& name);
  TSymbol* NewResultSymbol(TSymbol* routine);
  TSymbol* NewPlaceholderSymbol();
  bool IsProcedure(TSymbol* routine);
  TSymbol* AddCalleeByAssemblerName(TSymbol* routine, std::string_view asmName);
  static std::string EncodeIdentifierChars(std::string_view text);
  static TSymbol* RootStorageOf(TSymbol* symbol);
  // Records a symbol found from an expression: in the current routine's
  // list of used globals inside a routine, in UnitReferences outside.
  void RecordReference(TSymbol* symbol);

  // ===================================================================
  // Include clauses and used modules (compiler_modules.cpp).

  bool ParseIncludes();
  int32_t CompileIncludedUnit(const std::string& fileName);
  // Finds the unit `name` (without extension) as a file with `extension`:
  // a unit the build names with a folder part ("./m.qbas", "lib/m.qbas")
  // is that file, relative to the current folder; any other name is looked
  // for along the search paths, then as it stands. `name` becomes the file
  // found.
  bool FindUnitFile(std::string& name, std::string_view extension,
                    const std::vector<std::string>& searchPaths);
  void PreprocessUnitText(std::vector<std::string>& lines);
  void DecideRebuild(TUnitInfo& unit);
  // The settings that change this compiler's code: device, level, SSA,
  // memory model, string literals and the predefined names. A unit's
  // library file records them; a source compiled under other ones is
  // compiled again.
  TUnitCodeSettings CodeSettings() const;
  // The library file a unit source compiles to (the build settings decide,
  // TProjectInfo::LibraryFileOf); beside the source without them.
  std::string LibraryFileOf(const std::string& source) const;
  bool CollectUnitDependencies(const std::string& file, TModuleWalk& walk,
                               std::vector<int32_t>* parentDependencies);
  bool CollectUsedUnits(const std::vector<std::string>& used, TModuleWalk& walk);
  // Public symbols of a library file into LibraryVariables, LibraryTypes
  // and LibraryRoutines; 0 on success.
  int32_t LoadModuleSymbols(const std::string& file);

  // Unit finish (compiler_unit.cpp).
  void WriteOrgAllInfo();
  void WriteHandlerTableInfo();
  // Hands the optimizer what it needs of the unit before it runs.
  void ConfigureOptimizer();
  // Settles types, globals and routines; reports unused variables and
  // unresolved forward calls. Answers the error count.
  int32_t SettleUnitSymbols();
  // Symbols, code, externs, calls, uses and general information into the
  // library-file image, saved beside the source; 0 when written.
  int32_t WriteLibraryFile();

  // ===================================================================
  // Program and module structure (compiler_structure.cpp).

  int32_t ParseSymbolSection();
  // The "symbol" sections after the include clauses and the substitution of
  // their names in the rest of the source.
  int32_t ParseSymbolSections();
  int32_t ParseRoutineBody(TSymbol* routine);
  int32_t ParseStatementList(int32_t breakLabel, int32_t continueLabel);
  void CheckUnplacedLabels();
  void PrepareResultByReference(TSymbol* routine, TSymbol* resultLocal);

  // ===================================================================
  // Declarations and types (compiler_declarations.cpp).

  int32_t ParseConstDeclaration(bool isParameter);
  int32_t ParseTypeDeclaration();
  TSymbol* ParseRoutineHeading();
  int32_t ParseParameters(TSymbol* routine);
  int32_t CheckPrototype(TSymbol* routine);
  bool TypesEqual(const TSymbol* a, const TSymbol* b);
  int32_t ScalarCount(const TSymbol* type);
  void ApplyAtTarget(TSymbol* symbol, TSpecifiers& specifiers);
  void SettleTypeChain(TSymbol* symbol);
  int32_t ParseDimEntry();
  int32_t ParseConstEntry();
  void ParseArrayDimensions(bool element, TSymbol* symbol);
  // Error 69 for a declared variable or constant of 65,536 bytes or more.
  void CheckObjectSize(TSymbol* symbol);
  // Error 1, or for a reserved word a message that says so, at the current
  // token.
  void ReportNotIdentifier();
  void ApplyArrayDeclarator(TSymbol*& symbol);
  TSymbol* NewMemberSymbol(TSymbol* owner, TSymbolList& members);
  void AddQualifier(uint8_t qualifier, TSpecifiers& specifiers);
  void ApplySpecifiers(TSymbol* symbol, TSpecifiers& specifiers);
  // Helpers of the declaration parser.
  void RegisterDeclaration(TSymbol* symbol);
  void CheckForwardData(TSymbol* symbol, bool isParameter, const char* what);
  void ReportIncompleteDeclaration();
  TSymbol* FindSymbolQuietly(std::string_view name);
  TSymbol* FindRoutineQuietly(std::string_view name);
  bool SamePrototype(TSymbol* a, TSymbol* b);
  TSymbol* ParseTypeCore(TSymbol*& symbol, TSymbol* declared, bool pendingPointer,
                         bool pointerToConst, bool topLevel);

  // ===================================================================
  // Expressions (compiler_expressions.cpp).

  TSymbol* ParseNumberLiteral();
  TSymbol* ParseStringLiteral(TSymbol* target);
  // The smallest index type that holds both bounds of an array.
  TSymbol* IndexTypeOf(TSymbol* array);
  TSymbol* UntypedAddressOf(TSymbol* symbol);
  static uint32_t StringHash(std::string_view text);
  // A bit view of bit n of a variable (type sbit, named name.bK).
  TSymbol* BitAlias(TSymbol* symbol, int64_t n);
  // A temporary that is 1 when bit bitNumber of value is set, else 0.
  TSymbol* EmitBitTest(TSymbol* value, TSymbol* bitNumber);
  bool OpensDesignator(const TToken& token);
  TSymbol* RoutineNamedByNextToken();
  TSymbol* LoadReachedValue(TSymbol* value);
  void ReportMissingOperand();

  // Operator emission (compiler_operators.cpp).
  void BeginExpression(TSymbol* target);
  TSymbol* EndExpression();
  static int32_t PrecedenceClass(int32_t kind);
  void PushFrame(TOptimiztionLst& list, int32_t kind);
  void SetFrameStart(TOptimiztionLst& list, int32_t index);
  void SetFrameEnd(TOptimiztionLst& list, int32_t index);
  void FreeFrames(TOptimiztionLst& list);
  void AdjustFrames(TOptimiztionLst& list);
  void NarrowWidths(TOptimiztionLst& list);
  // Two-operand operators by operator code ("*" 0 ... "/" 16); left and
  // right may be replaced by the operand check.
  int32_t CompileBinary(uint8_t code, TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileAdd(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileSub(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileMul(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileIntDiv(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileRealDiv(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileMod(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileAnd(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileOr(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileXor(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileShl(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileShr(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileGreaterEqual(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileGreater(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileLessEqual(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileLess(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileEqual(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileNotEqual(TSymbol*& result, TSymbol*& left, TSymbol*& right);
  int32_t CompileNot(TSymbol*& result, TSymbol* operand);
  TSymbol* LoadAsChar(TSymbol* x);
  void PrepareBitOperand(TSymbol*& x, uint8_t& code);
  void ConstantAsBit(TSymbol*& x);
  // The operand type index the instruction carries, -1 when refused.
  int32_t PrepareBinaryOperation(uint8_t code, TSymbol*& result, TSymbol*& left,
                                 TSymbol*& right);
  bool CheckOperands(uint8_t code, TSymbol*& left, TSymbol*& right);
  int32_t ShiftResultType(TSymbol*& result, TSymbol*& left, TSymbol*& right, uint8_t code);
  int32_t CompareResultType(TSymbol*& result, TSymbol*& left, TSymbol*& right, uint8_t code);
  int32_t ArithmeticResultType(TSymbol*& result, TSymbol*& left, TSymbol*& right,
                               uint8_t code);
  void PromoteOneStep(TSymbol*& symbol);
  void MakeSignedType(TSymbol* symbol);
  void CheckPointerComparison(TSymbol* pointer, uint8_t code, TSymbol* other);
  TSymbol* ToFloatTemporary(TSymbol* x);
  TSymbol* IntegerForFloatConversion(TSymbol* x);
  // The expected type: the top of TargetStack (its referenced type when by
  // reference), settled; null without target.
  TSymbol* ExpectedType();
  // The type name messages show for an operand.
  std::string TypeNameOf(TSymbol* symbol);
  // The name messages show for an operand: what the source wrote (a
  // string literal with its quotes, a number as written), or "expression"
  // for a value the compiler computed, never a name of its own making.
  std::string NameInMessage(const TSymbol* symbol) const;
  // The text a selected element, member, dereference or address was written
  // as ("arr[1]", "r.a", "@Q"), which messages show instead of the
  // compiler's own name for it.
  void SetWrittenName(const TSymbol* symbol, std::string text);
  // "pointer to " target type or memory space, " (", name, ")".
  std::string PointerText(TSymbol* pointer, bool spaceName);

  // Temporaries, selectors, casts, conversions and assignment
  // (compiler_conversions.cpp).
  TSymbol* LoadIndirect(TSymbol* operand);
  TSymbol* ApplySelectors(TSymbol*& designator, TSymbol* operand);
  TSymbol* SelectIndex(TSymbol* designator);
  TSymbol* SelectMember(TSymbol* designator);
  // The address `bytes` bytes past `address` (a pointer temporary), as a
  // pointer to a value of `part`'s type in the memory `address` points into.
  // The offset counts bytes: it is never scaled by the size of the value
  // `address` points to.
  TSymbol* AddressPastBytes(TSymbol* address, int32_t bytes, const TSymbol& part);
  TSymbol* FindMember(TSymbol* structure, const std::string& name, int32_t& offset);
  TSymbol* SelectDereference(TSymbol* designator);
  TSymbolList* MemberList(TSymbol* type);
  TSymbol* ConstantElementAt(TSymbol* view);
  static void AddOffsetToName(TSymbol* view, int32_t offset);
  TSymbol* ParseTypeCast();
  TSymbol* NewLocalTextBuffer(int32_t size);
  static void SplitAsmLine(const std::string& line, std::string& mnemonic,
                           std::vector<std::string>& operands, int32_t n);
  TSymbol* ConcatenationArea();
  void GrowConcatenationArea(TSymbol* area, int32_t end);
  TSymbol* NewConcatenationTemporary(TSymbol* left, TSymbol* right, TSymbol* target);
  void AppendConcatenationPart(TSymbol* temp, TSymbol* right);
  // The last byte of a concatenation temporary, whose address bounds the
  // appends: a view that moves as the temporary grows, so that an end loaded
  // at the first part holds for the parts that follow.
  TSymbol* ConcatenationEnd(TSymbol* temp);
  bool CheckTypeCompatibility(TSymbol* source, TSymbol* target);
  // 0 after a store was emitted or skipped, 1 when a by-reference argument
  // is refused.
  int32_t Assign(TSymbol* target, TSymbol* source);
  int32_t ConvertStatically(TSymbol* target, TSymbol* source);
  TSymbol* ConvertOrAssign(TSymbol* target, TSymbol* source);
  bool SameRoutineSignature(TSymbol* a, TSymbol* b);
  int32_t StructuresDiffer(TSymbol* a, TSymbol* b);
  int32_t ArrayElementsDiffer(TSymbol* a, TSymbol* b);
  std::vector<int32_t> SignatureValues(TSymbol* routine);
  std::string CallSignatureText(TSymbol* routine);

  // Statements (compiler_statements.cpp).
  int32_t ParseSelectStatement(int32_t breakLabel, int32_t continueLabel);
  // The asm lines of a block; lineCounter advances unless numberingOff.
  void EmitAsmText(const std::vector<std::string>& lines, int32_t mode, int32_t& lineCounter,
                   bool numberingOff);
  // Statements until one of the stop words (lower case) is next, the text
  // ends or an error is counted.
  int32_t ParseStatementsUntil(std::initializer_list<std::string_view> stopWords,
                               int32_t breakLabel, int32_t continueLabel);
  // Parses and loads a condition into ConditionValue; false when it failed.
  TSymbol* ParseCondition();
  int32_t ParseBitAssignment(TSymbol* target);

  // ===================================================================
  // State. Fields an owner sets survive Reset; everything else is per unit.

  // --- set by the owner, kept across Reset ---
  TMessageCallback OnMessage;
  // Its presence enables hints; hints are delivered through OnMessage.
  TMessageCallback OnHint;
  // The build context of the device (the symbols of its definition unit and
  // libraries); not owned.
  IBuildContextSymbols* Processor = nullptr;
  TMcuInfoAvr* McuInfo = nullptr;
  TProjectInfo* ProjectInfo = nullptr;
  uint8_t SsaEnabled = 0;
  int32_t OutputOptions = 0;
  int32_t OptimizationLevel = 0;
  uint8_t MemoryModel = 0;  // 0 small, 1 compact, 2 large
  double ClockMHz = 0.0;
  std::string CompilerFolder;
  // Set at construction; handed on to nested compilers.
  uint8_t DynamicStrings = 1;
  // The rebuild decision compares the settings a used unit was compiled
  // under with this compiler's own; a compiler that writes no library file
  // (the editor's background parse) leaves it off.
  uint8_t ChecksCodeSettings = 1;
  // A compiler made for an included unit: it neither walks dependencies nor
  // compiles other units.
  uint8_t IsNested = 0;
  // The unit-header cache of the build (owned by the driver): unit key to
  // TUnitInfo.
  TUnitHeaderCache* UnitHeaderCache = nullptr;
  TProgressCallback OnProgress;
  // Unit names the owner wants in UsedModules before the compile begins.
  std::vector<std::string> PresetModules;

  // --- per unit, rebuilt by Reset ---
  uint8_t BitSelectEnabled = 1;
  uint8_t RecordUnitReferences = 1;
  int32_t AddStringsCount = 0;
  int32_t AddStringsOffset = 0;
  int32_t LocalTextCount = 0;
  int32_t TextBufferOffset = 0;
  uint8_t ByRefParameterType = 0;
  int32_t AppendCount = 0;
  uint8_t InTypeDeclaration = 0;
  std::string TypeDeclName;
  int32_t RelationCount = 0;
  uint8_t StringSizeWarned = 0;
  int64_t HandlerTableSize = -1;
  TBlockRegion* OpenRegion = nullptr;
  uint8_t InConstDeclaration = 0;
  // Set around name look-ups made only to detect clashes; such look-ups
  // record and register nothing.
  uint8_t QuietLookup = 0;
  TSymbolList UnitReferences;
  TSymbolList UnitReferenceOwners;  // companion of UnitReferences
  uint8_t HintsSuppressed = 0;
  // Inline assembly: labels of the asm block being emitted.
  int32_t AsmLabelCount = 0;
  std::vector<std::string> AsmLabelNames;
  std::vector<int32_t> AsmLabelNumbers;
  int32_t AsmLine = 0;
  // Routines the asm block being emitted calls (null for a target that is
  // not known) and the registers its instructions touch (bit n = Rn).
  TSymbolList AsmReferences;
  uint32_t AsmRegisterMask = 0;
  std::vector<TRoutineOrigin> RoutineOrigins;
  TSpecifiers Specifiers;
  uint8_t ConstantsInCode = 1;
  int32_t FirstRoutineLabel = 0;
  std::unique_ptr<TOptimiztionLst> Frames;
  std::vector<std::unique_ptr<TOptimiztionLst>> FrameStack;
  std::vector<std::string> BuiltinNames;  // lower case
  std::vector<TBuiltinHandler> BuiltinHandlers;
  std::vector<int32_t> BuiltinObjects;
  int32_t InCondition = 0;
  int32_t InAssignment = 0;
  uint8_t AllowUnknownTypes = 0;
  uint8_t InRoutine = 0;
  // Section chains opened for a routine's own declarations and body; such a
  // chain ends with the body, and the sections and routines after it are
  // parsed by the loops of the enclosing chain, so that no depth grows with
  // the number of routines.
  int32_t RoutineChains = 0;
  bool RoutineChainEnded() const { return RoutineChains > 0 && !InRoutine; }
  // A routine heading was met where the current routine's body should start.
  uint8_t LocalRoutineRefused = 0;
  uint8_t EmitAddressRequest = 0;
  int32_t CallDepth = 0;
  // FindRoutineByAssemblerName's answers while they are kept (upper-case
  // assembler name -> routine, and whether it lies outside the unit).
  bool RoutineLookupsKept = false;
  std::unordered_map<std::string, std::pair<TSymbol*, bool>> KeptRoutineLookups;
  // The unit's routines by upper-case assembler name: the position in
  // Routines of the last one of each name. The list only grows while a unit
  // is compiled; a lookup first takes in the routines added since the last.
  struct TAsmNameIndex {
    const TMyHashedStringList* List = nullptr;
    int32_t Indexed = 0;
    std::unordered_map<std::string, int32_t> Last;
  };
  TAsmNameIndex RoutineAsmNames;
  TSymbol* LastRoutineByAsmName(std::string_view asmName);
  TSymbol* MainRoutine = nullptr;
  TSymbol* CurrentRoutine = nullptr;
  uint8_t AtGlobalScope = 1;
  uint8_t InAsmBlock = 0;
  uint8_t StatementDesignator = 0;
  uint8_t InRelation = 0;
  uint8_t ImplementsSeen = 0;
  std::string SourceText;
  std::unordered_map<const TSymbol*, std::string> WrittenNames;
  // Errors the preprocessor reported for SourceText (SetSource).
  int32_t PreprocessorErrors = 0;
  std::vector<std::string> SourceLines;
  std::vector<int32_t> BreakLabels;
  std::vector<int32_t> ContinueLabels;
  uint8_t InForInit = 0;
  std::unique_ptr<TLabelList> LabelList;
  TSymbol* ConditionValue = nullptr;
  uint8_t IsModule = 0;
  std::string DeviceName;
  std::string FileName;
  std::string SourceStem;
  std::string UnitName;
  int32_t TempCount = 0;
  std::unique_ptr<TMIRmachineAvr> Machine;
  std::unique_ptr<TVirtualCodeGen> CodeGen;
  // Reads the public symbols of used modules into LibraryVariables,
  // LibraryTypes and LibraryRoutines (made by the module loader).
  std::unique_ptr<TQclReader, void (*)(TQclReader*)> LibraryReader{nullptr, nullptr};
  std::vector<TIndirectCallEntry> IndirectCalls;
  uint8_t AddressOfMode = 0;
  // Call number of the call whose arguments were passed last (PassParameters).
  int32_t CurrentCallNumber = 0;
  // String operations without a target; off at creation.
  uint8_t AllowStringOperations = 0;
  // The built-in type symbols, in the order they are made.
  TSymbol* TypeBit = nullptr;
  TSymbol* TypeByte = nullptr;
  TSymbol* TypeShort = nullptr;
  TSymbol* TypeChar = nullptr;
  TSymbol* TypeBoolean = nullptr;
  TSymbol* TypeWord = nullptr;
  TSymbol* TypeInteger = nullptr;
  TSymbol* TypeLongInt = nullptr;
  TSymbol* TypeDWord = nullptr;
  TSymbol* TypeInt64 = nullptr;
  TSymbol* TypeUInt64 = nullptr;
  TSymbol* TypeReal = nullptr;
  TSymbol* TypeReal2 = nullptr;
  std::vector<TSymbol*> BuiltinTypes;  // the 13 above, in order
  int64_t GlobalOrigin = -1;
  std::vector<std::pair<std::string, int32_t>> IncludeMarkers;
  uint8_t IsDefinitionUnit = 0;
  std::string MessageFileName;
  std::unique_ptr<TBasicParser> Parser;
  std::unique_ptr<TMyHashedStringList> AddressTakenRoutines;
  std::unique_ptr<TMyHashedStringList> ExternalReferences;
  std::unique_ptr<TSymbolPool> SymbolPool;
  std::unique_ptr<TMyHashedStringList> Types;
  std::unique_ptr<TMyHashedStringList> LibraryTypes;
  std::unique_ptr<TMyHashedStringList> Routines;
  std::unique_ptr<TMyHashedStringList> ForwardRoutines;
  std::unique_ptr<TMyHashedStringList> ForwardData;
  std::unique_ptr<TMyHashedStringList> InterfaceRoutines;
  std::unique_ptr<TMyHashedStringList> LibraryRoutines;
  std::unique_ptr<TMyHashedStringList> ExternalVariables;
  std::unique_ptr<TMyHashedStringList> LibraryVariables;
  std::unique_ptr<TMyHashedStringList> ExternalRoutines;
  std::unique_ptr<TMyHashedStringList> Globals;
  TIntConstantIndex IntConstants;
  std::unique_ptr<TSymbolContainer> SymbolContainer1;
  std::unique_ptr<TSymbolContainer> SymbolContainer2;
  int32_t ErrorCount = 0;
  int32_t HintCount = 0;
  // Levels of statements and expressions being parsed; a construct nested
  // deeper than kMaxNestingDepth is refused with error 33 (TNestingLevel).
  int32_t NestingDepth = 0;
  static constexpr int32_t kMaxNestingDepth = 500;
  // Set once error 33 has been reported: the parse unwinds out of the
  // constructs it refused, and what it then finds missing is counted but not
  // reported.
  uint8_t NestingRefused = 0;
  std::vector<std::string> SearchPaths;
  TSymbolList ForVariables;
  TSymbolRunTimeStack TargetStack;
  std::vector<int32_t> AppendCountStack;
  // Per concatenation temporary: its last byte (ConcatenationEnd) and the
  // instruction count after its last append, which tells a further append
  // whether X and R25:R24 still hold the running end.
  struct TConcatenationState {
    TSymbol* End = nullptr;
    int32_t AppendedAt = -1;
  };
  std::unordered_map<const TSymbol*, TConcatenationState> Concatenations;
  // Modules named by "include"; each object is the unit symbol.
  std::unique_ptr<TMyHashedStringList> UsedModules;
  uint8_t UsesClock = 0;
  std::unique_ptr<TBasicPreprocessor> Preprocessor;
  uint8_t PreprocessEnabled = 1;
  int32_t LineOffset = 0;
  // Set by "DisableContextSaving".
  uint8_t ContextSavingDisabled = 0;
  // Symbol sections: names, their replacement texts and the occurrences.
  std::vector<std::string> SymbolNames;
  std::vector<std::string> SymbolReplacements;
  std::vector<TCopyToken> SymbolOccurrences;

  // The type placeholders of a tolerant owner take.
  TSymbol* DefaultType() const { return TypeInteger; }
  // The source names of the machine's instructions.
  std::vector<std::string>& SourceFiles() { return Machine->SourceFiles; }

  // What an argument is assigned to (a register variable for a parameter
  // passed in a register).
  TSymbol* ParameterTarget(TSymbol* formal);

 protected:
  // Builds the per-unit state (the body shared by construction and Reset).
  void BuildState();
  // Frees the per-unit state.
  void FreeState();
  // The symbol object of entry index of a name list.
  static TSymbol* SymbolAt(const TMyHashedStringList& list, int32_t index) {
    return static_cast<TSymbol*>(list.Objects(index));
  }
  // A new symbol owned by SymbolPool.
  TSymbol* NewPoolSymbol() { return SymbolPool->NewSymbol(); }

 private:
  TSymbol* MakeBuiltinType(const char* name, uint8_t operandClass, uint8_t signedness);
  TSymbol* FindInList(const TMyHashedStringList* list, std::string_view name,
                      const TSymbol* excluded, bool lastFirst) const;
};

// One level of nesting while it is parsed. Beyond the limit the level is
// refused: error 33 at the next token, and Entered() answers false so that
// the parser gives the construct up.
class TNestingLevel {
 public:
  explicit TNestingLevel(TPascalCompiler& compiler) : compiler_(compiler) {
    if (++compiler_.NestingDepth > TPascalCompiler::kMaxNestingDepth) {
      entered_ = false;
      compiler_.Error(33, compiler_.LookaheadPosition());
      compiler_.NestingRefused = 1;
    }
  }
  ~TNestingLevel() { --compiler_.NestingDepth; }
  TNestingLevel(const TNestingLevel&) = delete;
  TNestingLevel& operator=(const TNestingLevel&) = delete;
  bool Entered() const { return entered_; }

 private:
  TPascalCompiler& compiler_;
  bool entered_ = true;
};

}  // namespace qb
