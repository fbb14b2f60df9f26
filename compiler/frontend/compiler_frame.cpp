// The compiler frame: construction and reset, the compile flow, token access,
// message reporting, the include-marker and directive events, and the setters
// an owner calls before a compile.
#include <cctype>
#include <stdexcept>

#include "compiler/frontend/compiler.h"
#include "compiler/frontend/preprocessor.h"
#include "compiler/frontend/scanner.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

namespace {

// Lines of a text split at CR LF, CR or LF, without an empty last line.
std::vector<std::string> SourceLinesOf(const std::string& text) {
  std::vector<std::string> lines = platform::SplitLines(text);
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

// The line number that the preprocessor writes in front of its messages,
// "(Line: %d): %s": the characters from the 7th up to the ")", trimmed;
// 1 when they are no number.
int32_t PreprocessorMessageLine(std::string_view text) {
  if (text.size() < 7) return 1;
  size_t close = text.find(')', 6);
  std::string digits =
      platform::Trim(text.substr(6, close == std::string_view::npos ? std::string_view::npos
                                                                    : close - 6));
  if (digits.empty() || digits.size() > 9) return 1;
  int32_t value = 0;
  size_t i = 0;
  bool negative = false;
  if (digits[0] == '-' || digits[0] == '+') {
    negative = digits[0] == '-';
    i = 1;
  }
  if (i == digits.size()) return 1;
  for (; i < digits.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(digits[i]))) return 1;
    value = value * 10 + (digits[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and reset

TPascalCompiler::TPascalCompiler() {
  DynamicStrings = 1;
  SsaEnabled = 0;
  BuildState();
}

TPascalCompiler::~TPascalCompiler() {
  try {
    FreeState();
  } catch (...) {
  }
}

TSymbol* TPascalCompiler::MakeBuiltinType(const char* name, uint8_t operandClass,
                                          uint8_t signedness) {
  TSymbol* type = NewPoolSymbol();
  type->Name = name;
  type->AsmName = name;
  type->OperandClass = operandClass;
  type->Signedness = signedness;
  BuiltinTypes.push_back(type);
  return type;
}

void TPascalCompiler::BuildState() {
  // Flags and counters of one unit.
  NestingDepth = 0;
  NestingRefused = 0;
  BitSelectEnabled = 1;
  RecordUnitReferences = 1;
  AddStringsCount = 0;
  AddStringsOffset = 0;
  LocalTextCount = 0;
  TextBufferOffset = 0;
  ByRefParameterType = 0;
  AppendCount = 0;
  InTypeDeclaration = 0;
  TypeDeclName.clear();
  RelationCount = 0;
  StringSizeWarned = 0;
  HandlerTableSize = -1;
  OpenRegion = nullptr;
  InConstDeclaration = 0;
  QuietLookup = 0;
  HintsSuppressed = 0;
  AsmLabelCount = 0;
  AsmLine = 0;
  ConstantsInCode = 1;
  FirstRoutineLabel = 0;
  InCondition = 0;
  InAssignment = 0;
  AllowUnknownTypes = 0;
  InRoutine = 0;
  RoutineChains = 0;
  LocalRoutineRefused = 0;
  PreprocessorErrors = 0;
  WrittenNames.clear();
  EmitAddressRequest = 0;
  CallDepth = 0;
  CurrentRoutine = nullptr;
  AtGlobalScope = 1;
  InAsmBlock = 0;
  StatementDesignator = 0;
  InRelation = 0;
  ImplementsSeen = 0;
  InForInit = 0;
  ConditionValue = nullptr;
  IsModule = 0;
  TempCount = 0;
  AddressOfMode = 0;
  GlobalOrigin = -1;
  IsDefinitionUnit = 0;
  ErrorCount = 0;
  HintCount = 0;
  UsesClock = 0;
  PreprocessEnabled = 1;
  LineOffset = 0;
  ContextSavingDisabled = 0;

  // Lists. The pool keeps its memory for the symbols of the next unit.
  if (SymbolPool)
    SymbolPool->Clear();
  else
    SymbolPool = std::make_unique<TSymbolPool>();
  auto newList = [] { return std::make_unique<TMyHashedStringList>(); };
  Types = newList();
  LibraryTypes = newList();
  Routines = newList();
  RoutineAsmNames = {};
  ForwardRoutines = newList();
  ForwardData = newList();
  InterfaceRoutines = newList();
  LibraryRoutines = newList();
  ExternalVariables = newList();
  ExternalRoutines = newList();
  Globals = newList();
  Globals->SetHashed(true);
  LibraryVariables = newList();
  LibraryVariables->SetHashed(true);
  ExternalReferences = newList();
  ExternalReferences->SetHashed(true);
  AddressTakenRoutines = newList();
  UsedModules = newList();
  IntConstants.clear();
  Frames = std::make_unique<TOptimiztionLst>();
  FrameStack.clear();
  UnitReferences.clear();
  UnitReferenceOwners.clear();
  Specifiers.Reset();
  RoutineOrigins.clear();
  BuiltinNames.clear();
  BuiltinHandlers.clear();
  BuiltinObjects.clear();
  AsmLabelNames.clear();
  AsmLabelNumbers.clear();
  SourceText.clear();
  SourceLines.clear();
  BreakLabels.clear();
  ContinueLabels.clear();
  DeviceName.clear();
  FileName.clear();
  SourceStem.clear();
  UnitName.clear();
  IndirectCalls.clear();
  IncludeMarkers.clear();
  MessageFileName.clear();
  SearchPaths.clear();
  ForVariables.clear();
  TargetStack.Clear();
  AppendCountStack.clear();
  Concatenations.clear();
  SymbolNames.clear();
  SymbolReplacements.clear();
  SymbolOccurrences.clear();
  SymbolContainer1 = std::make_unique<TSymbolContainer>();
  SymbolContainer2 = std::make_unique<TSymbolContainer>();

  // The label list, the machine and the code generator.
  LabelList = std::make_unique<TLabelList>();
  Machine = std::make_unique<TMIRmachineAvr>();
  Machine->Optimizer = CreateAvrOptimizer();
  Machine->TempPool = SymbolPool.get();
  Machine->OnSourcePosition = [this](std::string& fileName, int32_t& line) {
    SourcePositionCallback(fileName, line);
  };
  CodeGen = CreateAvrCodeGen();
  if (CodeGen) {
    CodeGen->LabelList = LabelList.get();
    CodeGen->OwnerCompiler = this;
    CodeGen->AddCallee = [this](TSymbol* routine, std::string_view asmName) {
      return AddCalleeByAssemblerName(routine, asmName);
    };
    CodeGen->FindRoutine = [this](std::string_view name) { return FindAnyRoutine(name); };
    CodeGen->FindSymbol = [this](std::string_view name) { return FindSymbol(name, nullptr); };
  }

  // The scanner and the preprocessor.
  Parser = std::make_unique<TBasicParser>();
  Parser->onDirective = [this](const std::string& text, int32_t line, int32_t column) {
    DirectiveHandler(text, line, column);
  };
  Parser->OnIncludedLine = [this](const std::string& text, int32_t line, int32_t /*column*/) {
    IncludeMarkerHandler(text, line);
  };
  Preprocessor = std::make_unique<TBasicPreprocessor>();
  Preprocessor->BaseFolder = CompilerFolder;
  Preprocessor->OnInclude = nullptr;

  // The built-in types, in this order.
  BuiltinTypes.clear();
  TypeBit = MakeBuiltinType("bit", ocBit, sgUnsigned);
  TypeBit->BitWidth = 1;
  TypeByte = MakeBuiltinType("byte", ocByte, sgUnsigned);
  TypeShort = MakeBuiltinType("short", ocShort, sgSigned);
  TypeChar = MakeBuiltinType("char", ocChar, sgUnsigned);
  TypeBoolean = MakeBuiltinType("boolean", ocByte, sgUnsigned);
  TypeWord = MakeBuiltinType("word", ocWord, sgUnsigned);
  TypeInteger = MakeBuiltinType("integer", ocWord, sgSigned);
  TypeLongInt = MakeBuiltinType("longint", ocLong, sgSigned);
  TypeDWord = MakeBuiltinType("dword", ocLong, sgUnsigned);
  TypeInt64 = MakeBuiltinType("int64", 20, sgSigned);
  TypeUInt64 = MakeBuiltinType("uint64", 20, sgUnsigned);
  TypeReal = MakeBuiltinType("real", ocFloat, sgUnspecified);
  TypeReal2 = MakeBuiltinType("real", 21, sgUnspecified);
  MainRoutine = nullptr;
}

void TPascalCompiler::FreeState() {
  // Users of the symbols and labels first, the owners last.
  Parser.reset();
  Preprocessor.reset();
  CodeGen.reset();
  Machine.reset();
  LibraryReader.reset();
  Frames.reset();
  FrameStack.clear();
  LabelList.reset();
  SymbolContainer1.reset();
  SymbolContainer2.reset();
  IntConstants.clear();
  Types.reset();
  LibraryTypes.reset();
  Routines.reset();
  RoutineAsmNames = {};
  ForwardRoutines.reset();
  ForwardData.reset();
  InterfaceRoutines.reset();
  LibraryRoutines.reset();
  ExternalVariables.reset();
  ExternalRoutines.reset();
  Globals.reset();
  LibraryVariables.reset();
  ExternalReferences.reset();
  AddressTakenRoutines.reset();
  UsedModules.reset();
  BuiltinTypes.clear();
  UnitReferences.clear();
  UnitReferenceOwners.clear();
  ForVariables.clear();
  TargetStack.Clear();
  MainRoutine = nullptr;
  CurrentRoutine = nullptr;
  ConditionValue = nullptr;
  OpenRegion = nullptr;
  Specifiers.Reset();
  SymbolPool.reset();
}

void TPascalCompiler::Reset() {
  FreeState();
  BuildState();
  RegisterBuiltins();
}

// ---------------------------------------------------------------------------
// Hooks of the base class

void TPascalCompiler::SetMcuInfo(TMcuInfoAvr* mcuInfo) { McuInfo = mcuInfo; }
void TPascalCompiler::EmptyHook1() {}
void TPascalCompiler::EmptyHook2() {}
TBlockRegion* TPascalCompiler::OnBlockOpen(int32_t, int32_t, int32_t) { return nullptr; }
void TPascalCompiler::OnBlockClose(TBlockRegion*, int32_t, int32_t) {}
void TPascalCompiler::EmptyHook3() {}
void TPascalCompiler::EmptyHook7() {}
void TPascalCompiler::EmptyHook8() {}
void TPascalCompiler::EmptyHook9() {}
int32_t TPascalCompiler::EmitReturnInstruction() { return 0; }
void TPascalCompiler::EmptyHook10() {}

// ---------------------------------------------------------------------------
// Setters

void TPascalCompiler::SetDeviceName(const std::string& name) { DeviceName = name; }

void TPascalCompiler::SetFileName(const std::string& fileName) {
  FileName = fileName;
  MessageFileName = platform::ExtractFileName(fileName);
  SourceStem = platform::ChangeFileExt(fileName, "");
  UnitName = platform::ChangeFileExt(MessageFileName, "");
}

void TPascalCompiler::SetMessageHandler(TMessageCallback handler) {
  OnMessage = std::move(handler);
  if (Machine && Machine->Optimizer) Machine->Optimizer->SetMessageHandler(OnMessage);
}

void TPascalCompiler::SetOptimizationLevel(int32_t level) {
  if (level > 6) level = 6;
  OptimizationLevel = level;
  if (Machine && Machine->Optimizer) Machine->Optimizer->SetLevel(level);
}

void TPascalCompiler::SetProcessor(IBuildContextSymbols* processor) {
  Processor = processor;
  if (processor != nullptr) RegisterBuiltins();
}

void TPascalCompiler::AddRoutineOrigin(const std::string& name, int64_t address) {
  for (const TRoutineOrigin& origin : RoutineOrigins) {
    if (origin.Name == name) {
      if (origin.Address != address)
        Error(ceGeneral, CurrentPosition(),
              "function " + name + " already in funcOrg list with different address");
      return;
    }
  }
  RoutineOrigins.push_back({name, address});
}

// ---------------------------------------------------------------------------
// Source and compile flow

void TPascalCompiler::SetSource(const std::string& text, int32_t flag) {
  std::string output = text;
  PreprocessorErrors = 0;
  if (PreprocessEnabled) {
    Preprocessor->IncludePaths = SearchPaths;
    Preprocessor->BaseFolder = CompilerFolder;
    try {
      output = Preprocessor->Preprocess(text);
    } catch (const std::exception& e) {
      Error(cePreprocessor, CurrentPosition(), e.what());
      output = Preprocessor->OutputText();
      PreprocessorErrors = 1;
    }
  }
  SourceText = output;
  SourceLines = SourceLinesOf(SourceText);
  Parser->SetText(SourceText, flag);
}

void TPascalCompiler::RestartScanner() {
  Parser->SetText(SourceText, 1);
  Parser->Restart();
}

void TPascalCompiler::BeginCompile() {
  Machine->Reset();
  ErrorCount = 0;
  HintCount = 0;
  AtGlobalScope = 1;
  for (const std::string& name : PresetModules)
    if (UsedModules->IndexOf(name) < 0) UsedModules->Add(name);
}

int32_t TPascalCompiler::Compile(bool isModule) {
  int32_t result = 0;
  try {
    Hint(chCompiling, CurrentPosition(), FileName);
    ForVariables.clear();
    BeginCompile();
    // The preprocessor's error is the one message of a source it refused:
    // the text it left is not parsed.
    if (PreprocessorErrors > 0) {
      ErrorCount += PreprocessorErrors;
      return PreprocessorErrors;
    }
    RestartScanner();
    if (isModule) {
      result = ParseModuleHeader();
      IsModule = 1;
    } else {
      IsModule = 0;
      result = ParseProgramHeader();
    }
    result += ParseIncludes() ? 1 : 0;
    if (result == 0) result += LoadUsedModules();
    if (Parser->LookaheadToken().LowText == "symbol") result += ParseSymbolSections();
    if (result == 0) {
      int32_t mainResult = ParseMainBlock();
      // A program runs its "main:" body; without one it would start nowhere.
      if (!isModule && ErrorCount == 0 && MainRoutine != nullptr && MainRoutine->Line == 0 &&
          Parser->LookaheadToken().LowText == "end")
        Error(ceExpected, LookaheadPosition(), "main:", Parser->LookaheadToken().Text);
      // After an error the statements stopped where it was found: the end
      // of the program is not looked for in what follows.
      if (ErrorCount == 0) {
        NextToken();
        if (!Expect("end")) {
          NextToken();
          Expect(".");
        }
      }
      result += mainResult + ErrorCount;
      if (result == 0) result += FinishUnit();
    }
  } catch (const std::exception& e) {
    ReportFailure("Compile", &e);
    result = 1;
  } catch (...) {
    ReportFailure("Compile", nullptr);
    result = 1;
  }
  if (result == 0) Hint(chUnitRecompiled, CurrentPosition(), MessageFileName);
  return result;
}

// ---------------------------------------------------------------------------
// Tokens

std::string TPascalCompiler::NextToken() {
  Parser->Advance(true);
  return Parser->CurrentToken().LowText;
}

const std::string& TPascalCompiler::CurrentTokenText() const {
  return Parser->CurrentToken().LowText;
}

bool TPascalCompiler::AtEndOfText() const { return Parser->CurrentToken().Kind == tkNull; }

bool TPascalCompiler::Expect(std::string_view expected) {
  try {
    std::string wanted = expected == ":=" ? std::string("=") : platform::AnsiLowerCase(expected);
    const TToken& current = Parser->CurrentToken();
    if (!platform::AnsiSameText(wanted, current.LowText)) {
      Error(ceExpected, CurrentPosition(), wanted, current.MessageText());
      return true;
    }
    return false;
  } catch (...) {
    return true;
  }
}

namespace {
int32_t LineBase(const std::vector<std::pair<std::string, int32_t>>& markers, int32_t offset) {
  return markers.empty() ? offset : markers.back().second;
}
}  // namespace

int32_t TPascalCompiler::CurrentLine() const {
  return Parser->CurrentToken().Line - LineBase(IncludeMarkers, LineOffset);
}

int32_t TPascalCompiler::LookaheadLine() const {
  return Parser->LookaheadToken().Line - LineBase(IncludeMarkers, LineOffset);
}

int32_t TPascalCompiler::CurrentColumn() const { return Parser->CurrentToken().Column; }

int32_t TPascalCompiler::LookaheadColumn() const { return Parser->LookaheadToken().Column; }

TSourcePosition TPascalCompiler::CurrentPosition() const {
  return MakePosition(CurrentLine(), CurrentColumn());
}

TSourcePosition TPascalCompiler::LookaheadPosition() const {
  return MakePosition(LookaheadLine(), LookaheadColumn());
}

// ---------------------------------------------------------------------------
// Scanner events

void TPascalCompiler::DirectiveHandler(const std::string& text, int32_t sourceLine, int32_t column) {
  const int32_t line = sourceLine - LineBase(IncludeMarkers, LineOffset);
  // A directive at a line end may carry that line end (LF-only text).
  std::string shown = text;
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
  Error(ceGeneral, MakePosition(line, column), "Unsupported directive: " + shown);
}

void TPascalCompiler::IncludeMarkerHandler(const std::string& text, int32_t line) {
  static constexpr std::string_view kStart = "':ps:";
  static constexpr std::string_view kEnd = "':pe:";
  size_t at = text.find(kStart);
  if (at != std::string::npos) {
    IncludeMarkers.emplace_back(MessageFileName, line);
    MessageFileName = platform::TrimRight(text.substr(at + kStart.size()));
    return;
  }
  if (text.find(kEnd) != std::string::npos) {
    if (IncludeMarkers.empty()) return;
    MessageFileName = IncludeMarkers.back().first;
    LineOffset += line - IncludeMarkers.back().second;
    IncludeMarkers.pop_back();
  }
}

void TPascalCompiler::SourcePositionCallback(std::string& fileName, int32_t& line) {
  fileName = MessageFileName;
  line = InAsmBlock ? AsmLine : CurrentLine();
}

// ---------------------------------------------------------------------------
// Messages

int32_t TPascalCompiler::Error(int32_t code, TSourcePosition position, std::string_view text1,
                               std::string_view text2, std::string_view fileName) {
  ++ErrorCount;
  if (ErrorCount > kMaxReportedErrors || NestingRefused) return code;
  if (!OnMessage) return code;
  try {
    int32_t line = position.Line;
    int32_t column = position.Column;
    if (code == cePreprocessor) {
      line = PreprocessorMessageLine(text1);
      column = 1;
    }
    std::string file = !fileName.empty() ? platform::ExtractFileName(fileName) : MessageFileName;
    const char* format = CompilerErrorFormat(code);
    std::string text = format != nullptr ? FormatMessageText(format, {text1, text2})
                                         : FormatMessageText("%s", {text1});
    OnMessage(std::make_unique<TErrorStructure>(300 + code, ekError, line, column, file, text));
  } catch (...) {
    return 1;
  }
  return code;
}

int32_t TPascalCompiler::Hint(int32_t code, TSourcePosition position, std::string_view text1,
                              std::string_view text2) {
  ++HintCount;
  if (!OnHint || !OnMessage) return 1;
  const int32_t line = position.Line;
  const int32_t column = position.Column;
  const char* format = CompilerHintFormat(code);
  std::string text =
      format != nullptr ? FormatMessageText(format, {text1, text2}) : std::string(text1);
  OnMessage(
      std::make_unique<TErrorStructure>(1000 + code, ekHint, line, column, MessageFileName, text));
  return 1;
}

int32_t TPascalCompiler::HintUnlessQuiet(int32_t code, TSourcePosition position, std::string_view text1,
                                         std::string_view text2) {
  if (HintsSuppressed) return 0;
  return Hint(code, position, text1, text2);
}

bool TPascalCompiler::HintAtLine(int32_t code, std::string_view text1, std::string_view text2,
                                 int32_t line) {
  if (HintsSuppressed || !OnHint) return false;
  try {
    const char* format = CompilerHintFormat(code);
    std::string text =
        format != nullptr ? FormatMessageText(format, {text1, text2}) : std::string(text1);
    if (OnMessage)
      OnMessage(
          std::make_unique<TErrorStructure>(1000 + code, ekHint, line, 0, MessageFileName, text));
  } catch (...) {
    return true;
  }
  return false;
}

void TPascalCompiler::ReportFailure(std::string_view operation, const std::exception* failure) {
  std::string text(operation);
  if (failure != nullptr && failure->what() != nullptr && *failure->what() != '\0')
    text += ": " + std::string(failure->what());
  Error(ceInternal, CurrentPosition(), text);
}

void TPascalCompiler::NotAvailable(std::string_view operation) {
  Error(ceGeneral, CurrentPosition(), std::string(operation) + " is not available");
}

// ---------------------------------------------------------------------------
// Built-in routines

bool TPascalCompiler::IsBuiltinRoutine(std::string_view name) {
  std::string lower = platform::AnsiLowerCase(name);
  for (const std::string& entry : BuiltinNames)
    if (entry == lower) return true;
  return false;
}

TSymbol* TPascalCompiler::CallBuiltinRoutine() {
  return Guarded<TSymbol*>("CallBuiltinRoutine", nullptr, [&]() -> TSymbol* {
    NextToken();
    const std::string& name = CurrentTokenText();
    size_t index = 0;
    while (index < BuiltinNames.size() && BuiltinNames[index] != name) ++index;
    if (index >= BuiltinNames.size() || index >= BuiltinHandlers.size() ||
        !BuiltinHandlers[index]) {
      Error(ceUndeclared, CurrentPosition(), Parser->CurrentToken().MessageText());
      return nullptr;
    }
    TSymbol* value = BuiltinHandlers[index]();
    if (value == nullptr) return nullptr;
    return ParseSelectors(value);
  });
}

}  // namespace qb
