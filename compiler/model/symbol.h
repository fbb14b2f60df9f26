// The symbol record: the one structure through which the compiler describes
// everything that has a name or a value (variables, parameters, locals,
// temporaries, constants, literals, routines, types, members, labels,
// directives and units), with its companions: array bounds, routine content
// and the linker's call-tree values. Also the small symbol collections the
// compiler keeps and the arena that owns symbols.
//
// Ownership: a symbol owns its ArrayBounds, Routine and the list objects
// Members, Elements and Copies; it never owns the symbols those lists hold,
// nor Owner, BaseType, Referent, CopyOf or PointsTo. Symbols themselves live
// in a TSymbolPool (or another owning collection of whoever created them).
//
// Lists that TSymbol::Assign shares between a symbol and its copy (Members;
// the Labels, LinkedCode, LocalTypes, Params, Locals, Callees, UsedGlobals
// and CallLines of a routine) are held through std::shared_ptr, so the list
// object lives as long as the last symbol that refers to it and is freed
// exactly once.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qb {

class TSymbol;
class TFuncContent;
struct TCodeStruct;  // a code record of the library-file image

// A list of symbols that it does not own.
using TSymbolList = std::vector<TSymbol*>;

// ---------------------------------------------------------------------------
// Type codes (TSymbol::TypeCode)
constexpr uint8_t tcNone = 0;
constexpr uint8_t tcByte = 1;
constexpr uint8_t tcWord = 2;
constexpr uint8_t tcLongWord = 3;
constexpr uint8_t tcShort = 4;
constexpr uint8_t tcInteger = 5;
constexpr uint8_t tcLongInt = 6;
constexpr uint8_t tcFloat = 7;
constexpr uint8_t tcDouble = 8;  // shown as "real"
constexpr uint8_t tcPointer = 9;
constexpr uint8_t tcArray = 10;
constexpr uint8_t tcRecord = 11;
constexpr uint8_t tcUnion = 12;
constexpr uint8_t tcBitField = 13;
constexpr uint8_t tcField = 14;  // member of a bit field
constexpr uint8_t tcEllipsis = 15;
constexpr uint8_t tcRoutine = 16;  // routine ("function") and routine type
constexpr uint8_t tcVoid = 17;
constexpr uint8_t tcSBit = 18;
constexpr uint8_t tcBit = 19;
constexpr uint8_t tcChar = 20;
constexpr uint8_t tcBoolean = 21;
constexpr uint8_t tcString = 22;

// Sets of type codes the compiler and the optimizer test against.
constexpr bool IsIntegralCode(uint8_t c) { return c >= tcByte && c <= tcLongInt; }
constexpr bool IsIntegralOrCharCode(uint8_t c) { return IsIntegralCode(c) || c == tcChar; }
constexpr bool IsFloatingCode(uint8_t c) { return c == tcFloat || c == tcDouble; }
constexpr bool IsNumericCode(uint8_t c) { return c >= tcByte && c <= tcDouble; }
constexpr bool IsComplexCode(uint8_t c) { return c == tcArray || c == tcRecord || c == tcUnion; }
constexpr bool IsBitCode(uint8_t c) { return c == tcSBit || c == tcBit; }
// Values held in registers: the numbers, bits, chars and booleans.
constexpr bool IsSimpleCode(uint8_t c) {
  return (c >= tcByte && c <= tcDouble) || (c >= tcSBit && c <= tcBoolean);
}

// Symbol kinds (TSymbol::Kind)
constexpr uint8_t skUnsettled = 0;  // variable, not yet settled
constexpr uint8_t skVariable = 1;
constexpr uint8_t skConstant = 2;
constexpr uint8_t skLiteral = 3;  // literal constant
constexpr uint8_t skFunction = 4;  // any routine
constexpr uint8_t skType = 5;
constexpr uint8_t skTag = 6;
constexpr uint8_t skDirective = 7;
constexpr uint8_t skUnit = 8;

// Storage classes (TSymbol::StorageClass)
constexpr uint8_t scNone = 0;
constexpr uint8_t scGlobal = 1;
constexpr uint8_t scLocal = 2;
constexpr uint8_t scParameter = 3;
constexpr uint8_t scTemporary = 4;
constexpr uint8_t scResult = 5;  // routine result variable
constexpr uint8_t scAwaitingFrameSlot = 6;  // temporary that got no register
constexpr uint8_t scBitVariable = 7;
constexpr uint8_t scNumberedCopy = 8;  // copy made by the data-flow lists

// Operand classes (TSymbol::OperandClass)
constexpr uint8_t ocVoid = 0;
constexpr uint8_t ocChar = 1;
constexpr uint8_t ocByte = 2;
constexpr uint8_t ocShort = 3;
constexpr uint8_t ocWord = 4;  // word or integer
constexpr uint8_t ocLong = 5;  // longword or longint
constexpr uint8_t ocFloat = 6;
constexpr uint8_t ocDouble = 7;
constexpr uint8_t ocBoolean = 8;
constexpr uint8_t ocRecord = 9;
constexpr uint8_t ocUnion = 10;
constexpr uint8_t ocNamedType = 12;  // takes its type from BaseType, a type name
constexpr uint8_t ocString = 13;
constexpr uint8_t ocBitField = 14;
constexpr uint8_t ocBit = 15;
constexpr uint8_t ocSBit = 16;
constexpr uint8_t ocField = 17;
constexpr uint8_t ocUnset = 255;

// Signedness
constexpr uint8_t sgUnspecified = 0;
constexpr uint8_t sgUnsigned = 1;
constexpr uint8_t sgSigned = 2;

// Qualifier
constexpr uint8_t qfNone = 0;
constexpr uint8_t qfConst = 1;
constexpr uint8_t qfVolatile = 2;
constexpr uint8_t qfConstVolatile = 3;

// Pointer distance
constexpr uint8_t dsDefault = 0;
constexpr uint8_t dsNear = 1;
constexpr uint8_t dsFar = 2;

// Memory spaces (TSymbol::Space, TFuncContent::FrameSpace)
constexpr uint8_t spDefault = 0;
constexpr uint8_t spRx = 1;  // registers
constexpr uint8_t spSfr = 2;  // extended I/O
constexpr uint8_t spData = 3;
constexpr uint8_t spIo = 4;
constexpr uint8_t spCode = 5;

// Linkage
constexpr uint8_t lkNone = 0;
constexpr uint8_t lkLocal = 1;  // lives in a routine frame
constexpr uint8_t lkRegister = 2;
constexpr uint8_t lkAbsolute = 3;
constexpr uint8_t lkExternal = 4;
constexpr uint8_t lkTypedef = 5;

// RegisterHint "none", Address "not placed", AccessWidth "whole size".
constexpr int32_t kNoRegisterHint = -1;
constexpr int32_t kNoAddress = -1;
constexpr int32_t kWholeAccessWidth = 1000000;
// UsedRegisters value meaning "all registers".
constexpr uint32_t kAllRegisters = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------
// The six declaration-specifier bytes, in the order they lie in a symbol:
// OperandClass, Signedness, Qualifier, Distance, Space, Linkage.
struct TDeclSpecifiers {
  uint8_t OperandClass = ocUnset;
  uint8_t Signedness = 0;
  uint8_t Qualifier = 0;
  uint8_t Distance = 0;
  uint8_t Space = 0;
  uint8_t Linkage = 0;

  bool operator==(const TDeclSpecifiers&) const = default;
};

// ---------------------------------------------------------------------------
// Array bounds of an array type. SetHigh and SetLow keep
// Count = High - Low + 1; a new record has all three at 0.
class TArrayContent {
 public:
  int32_t High = 0;
  int32_t Low = 0;
  int32_t Count = 0;

  TArrayContent() = default;
  TArrayContent(int32_t low, int32_t high) : High(high), Low(low) { Recount(); }

  void SetHigh(int32_t value) { High = value; Recount(); }
  void SetLow(int32_t value) { Low = value; Recount(); }

 private:
  // A count beyond 32 bits (0 .. 2^31 - 1 has 2^31 elements) saturates, so
  // that sizes built from it stay large and positive.
  void Recount() {
    const int64_t count = static_cast<int64_t>(High) - Low + 1;
    Count = static_cast<int32_t>(count > INT32_MAX ? INT32_MAX : count);
  }
};

// The linker's working values of one routine in the call tree.
class TCallTreeItemInfo {
 public:
  int32_t FirstLine = 0;  // index of the routine's line in the caller table
  int32_t LastLine = 0;   // not used by the call-tree pass
  int32_t Depth = 0;      // deepest stack use below the routine
};

// One entry of a routine's callee list. The compiler enters routine
// symbols; the library reader enters record indexes (negative: complement
// of an extern number), which the linker later resolves into symbols.
struct TCalleeRef {
  TSymbol* Symbol = nullptr;
  int32_t RecordIndex = 0;

  TCalleeRef() = default;
  TCalleeRef(TSymbol* routine) : Symbol(routine) {}  // NOLINT: implicit on purpose
  static TCalleeRef FromRecord(int32_t index) {
    TCalleeRef r;
    r.RecordIndex = index;
    return r;
  }
  bool IsResolved() const { return Symbol != nullptr; }
};

// A label declared in a routine: lower-case name and the label's number in
// the compiler's label list.
struct TNamedLabel {
  std::string Name;
  int32_t Number = -1;
};

using TCalleeList = std::vector<TCalleeRef>;
using TNamedLabelList = std::vector<TNamedLabel>;
using TCodeRefList = std::vector<TCodeStruct*>;
using TLineList = std::vector<int32_t>;

// Everything that belongs to a routine or routine-type symbol. The list
// objects are created with the content; a copy made by TSymbol::Assign
// shares them with its source (see the header comment).
class TFuncContent {
 public:
  uint8_t FrameSpace = spData;
  std::unique_ptr<TCallTreeItemInfo> CallTreeInfo;
  int32_t StoredCalleeCount = 0;
  bool NoSSA = false;
  TSymbolList DataFlowSymbols;  // not shared with copies
  uint32_t UsedRegisters = 0;   // bit n = Rn; kAllRegisters = all
  int32_t FrameSize = -1;
  std::shared_ptr<TNamedLabelList> Labels;
  std::shared_ptr<TCodeRefList> LinkedCode;
  std::shared_ptr<TSymbolList> LocalTypes;
  std::shared_ptr<TSymbolList> Params;
  std::shared_ptr<TSymbolList> Locals;
  std::shared_ptr<TCalleeList> Callees;
  std::shared_ptr<TSymbolList> UsedGlobals;
  std::shared_ptr<TLineList> CallLines;  // parallel to Callees
  int32_t Vector = -1;
  uint8_t InterruptSaving = 0;
  int64_t VectorAddress = -1;

  TFuncContent();
  TFuncContent(const TFuncContent&) = delete;
  TFuncContent& operator=(const TFuncContent&) = delete;

  // Stores FrameSpace and writes it into Space of every parameter.
  void SetFrameSpace(uint8_t space);
  // Index of a declared label by its lower-case name, -1 when absent.
  int32_t IndexOfLabel(const std::string& lowerName) const;
};

// ---------------------------------------------------------------------------
class TSymbol {
 public:
  uint8_t TypeCode = tcNone;
  uint8_t Kind = skUnsettled;
  bool Volatile = false;
  bool RegisterTemp = false;
  std::string Name;
  std::string AsmName;
  int32_t Line = 0;
  int32_t Column = 0;
  std::string SourceFile;
  int32_t StartLine = 0;
  int32_t StartColumn = 0;
  int32_t EndLine = 0;
  int32_t EndColumn = 0;
  int32_t ExitLabel = 0;
  std::string CompletionText;
  std::string CompletionName;
  std::string ParamHint;
  int32_t Size = 0;
  bool ResultNamed = false;
  bool Assigned = false;
  int32_t Index = 0;
  int32_t Address = kNoAddress;
  int32_t RegisterHint = kNoRegisterHint;
  std::string ResultTypeText;
  bool Public = false;
  bool Assignable = true;
  TSymbol* Owner = nullptr;
  uint8_t StorageClass = scNone;
  bool ByRef = false;
  // The declaration specifiers: these six lie together in this order.
  uint8_t OperandClass = ocUnset;
  uint8_t Signedness = sgUnspecified;
  uint8_t Qualifier = qfNone;
  uint8_t Distance = dsDefault;
  uint8_t Space = spDefault;
  uint8_t Linkage = lkNone;
  TSymbol* BaseType = nullptr;
  bool IsTypeDecl = false;
  bool IsCompanion = false;
  std::unique_ptr<TArrayContent> ArrayBounds;
  std::unique_ptr<TFuncContent> Routine;
  std::shared_ptr<TSymbolList> Members;   // shared with copies made by Assign
  TSymbol* Referent = nullptr;
  int32_t Offset = 0;
  int32_t PhiArgCounter = 0;
  std::unique_ptr<TSymbolList> Elements;
  std::array<uint8_t, 8> Value{};  // little-endian constant value
  int32_t BitPos = 0;
  int32_t BitWidth = 0;
  int32_t AccessWidth = kWholeAccessWidth;
  int32_t FirstRecord = 0;
  int32_t LastRecord = 0;
  // Displacement from the frame pointer Y of a variable kept on its
  // routine's frame (set by the code generator's prologue and by the
  // simulator's debug-file loader).
  int32_t FrameOffset = 0;
  TSymbol* CopyOf = nullptr;
  bool Used = false;
  TSymbol* PointsTo = nullptr;
  int32_t PreferredRegister = -1;
  std::bitset<256> RegisterSet;  // bit n = register n
  std::unique_ptr<TSymbolList> Copies;
  int32_t CopyUses = 0;
  int32_t SaveCount = 0;
  int32_t PhiMoveCount = 0;
  bool Referenced = false;
  uint8_t CallInfoByte = 0;

  TSymbol() = default;
  TSymbol(const TSymbol&) = delete;
  TSymbol& operator=(const TSymbol&) = delete;

  // Kind; a non-zero kind also sets Assignable to (kind = 1).
  void SetKind(uint8_t kind);
  // TypeCode; code 0 also resets RegisterHint to -1.
  void SetTypeCode(uint8_t code);
  // Volatile; true also sets Qualifier to 2.
  void SetVolatile(bool flag);

  bool IsConstant() const { return Kind == skConstant || Kind == skLiteral; }
  bool IsSimpleType() const {
    return (TypeCode >= tcByte && TypeCode <= tcDouble) ||
           (TypeCode >= tcSBit && TypeCode <= tcBoolean);
  }
  bool IsComplexType() const { return !IsSimpleType(); }
  bool IsFloatType() const { return TypeCode == tcFloat || TypeCode == tcDouble; }

  // Value as a 64-bit two's-complement integer.
  void SetIntValue(int64_t value);
  int64_t IntValue() const;
  // Value as an IEEE single in bytes 0..3 (bytes 4..7 cleared) or as an
  // IEEE double in bytes 0..7.
  void SetSingleValue(float value);
  void SetDoubleValue(double value);

  // The declaration specifiers as one unit.
  TDeclSpecifiers DeclSpecifiers() const;
  void SetDeclSpecifiers(const TDeclSpecifiers& specifiers);

  // Appends callee to the Callees of the routine content unless it is
  // there already. Does nothing on a symbol without routine content.
  void AddCallee(TSymbol* callee);

  // Copies the type description but not the names; Space and Linkage
  // become 0; array bounds, when the source has them, are copied into a
  // new TArrayContent.
  void CopyTypeFrom(const TSymbol& source);

  // Full copy (see the header comment for what is shared).
  void Assign(const TSymbol& source);
};

// Value of a constant as a signed 64-bit integer.
int64_t SymbolIntValue(const TSymbol* symbol);
// Value of a floating constant: a single when Size is 1..4, else a double.
double SymbolFloatValue(const TSymbol* symbol);

// ---------------------------------------------------------------------------
// Owns symbols. The compiler's SymbolPool, the optimizer's symbols and the
// library reader's owning list are of this class. A symbol keeps its
// address for the lifetime of the pool (until Clear). New symbols are made
// in blocks of kBlock (a large unit makes hundreds of thousands of them);
// Clear keeps the blocks for the symbols made after it, so that a pool
// used again and again (the editor's parse of a page) does not ask the
// system for its memory every time.
class TSymbolPool {
 public:
  static constexpr size_t kBlock = 128;

  TSymbolPool() = default;
  ~TSymbolPool();
  TSymbolPool(const TSymbolPool&) = delete;
  TSymbolPool& operator=(const TSymbolPool&) = delete;

  // Creates a symbol with the defaults of a new symbol.
  TSymbol* NewSymbol();
  // Takes ownership of a symbol made elsewhere.
  TSymbol* Add(std::unique_ptr<TSymbol> symbol);
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TSymbol* operator[](int32_t index) const { return items_[static_cast<size_t>(index)]; }
  TSymbol* Items(int32_t index) const { return (*this)[index]; }
  int32_t IndexOf(const TSymbol* symbol) const;
  // Frees every symbol.
  void Clear();

  // The symbols in the order they were made or added.
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  // Storage for kBlock symbols, constructed one by one as they are made.
  struct alignas(TSymbol) TBlock {
    std::byte Bytes[kBlock * sizeof(TSymbol)];
  };
  void DestroyMade();

  std::vector<TSymbol*> items_;
  std::vector<std::unique_ptr<TBlock>> blocks_;
  size_t blocksInUse_ = 0;         // blocks_[0 .. blocksInUse_ - 1] hold symbols
  size_t usedInBlock_ = kBlock;    // symbols made in the last block in use
  std::vector<std::unique_ptr<TSymbol>> added_;
};

// A string list of name to symbol (not owned). IndexOf compares without
// regard to case.
class TSymbolContainer {
 public:
  int32_t Add(const std::string& name, TSymbol* symbol);
  int32_t Count() const { return static_cast<int32_t>(names_.size()); }
  const std::string& Names(int32_t index) const { return names_[static_cast<size_t>(index)]; }
  TSymbol* Symbols(int32_t index) const { return symbols_[static_cast<size_t>(index)]; }
  int32_t IndexOf(const std::string& name) const;
  TSymbol* Find(const std::string& name) const;
  void Delete(int32_t index);
  void Clear();

 private:
  std::vector<std::string> names_;
  TSymbolList symbols_;
};

// A stack of symbols (not owned) whose operations never fail.
class TSymbolRunTimeStack {
 public:
  TSymbol* SymbolStackTop() const { return items_.empty() ? nullptr : items_.back(); }
  TSymbol* SymbolStackPop();
  void SymbolStackPush(TSymbol* symbol) { items_.push_back(symbol); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  void Clear() { items_.clear(); }

 private:
  TSymbolList items_;
};

}  // namespace qb
