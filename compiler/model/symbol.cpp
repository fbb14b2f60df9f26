/*
 * Implements the symbol record, the collections that hold symbols and the arena that owns them. A
 * symbol's constant is kept as eight little-endian bytes, and the integer, single and double
 * accessors all read or write those same bytes. Copying comes in two depths: one takes over just
 * the type description, the other nearly everything, sharing the member and routine lists with the
 * source so that a later change to such a list shows in both symbols. The pool builds symbols in
 * raw blocks and destroys them by hand, so its two block counters must always match what has been
 * constructed.
 */
#include "compiler/model/symbol.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/text.h"

namespace qb {

// ---------------------------------------------------------------------------
// TFuncContent

TFuncContent::TFuncContent()
    : Labels(std::make_shared<TNamedLabelList>()),
      LinkedCode(std::make_shared<TCodeRefList>()),
      LocalTypes(std::make_shared<TSymbolList>()),
      Params(std::make_shared<TSymbolList>()),
      Locals(std::make_shared<TSymbolList>()),
      Callees(std::make_shared<TCalleeList>()),
      UsedGlobals(std::make_shared<TSymbolList>()),
      CallLines(std::make_shared<TLineList>()) {}

// Only parameters already in the list get the space; one appended later keeps its own. Because
// Params is shared with copies made by Assign, the copies see the changed parameters too, while
// their FrameSpace stays as it was.
void TFuncContent::SetFrameSpace(uint8_t space) {
  FrameSpace = space;
  if (!Params) return;
  for (TSymbol* p : *Params)
    if (p) p->Space = space;
}

// The comparison is exact, so the caller must pass the name already in lower case. The result is a
// position in Labels, not the label's Number.
int32_t TFuncContent::IndexOfLabel(const std::string& lowerName) const {
  if (!Labels) return -1;
  for (size_t i = 0; i < Labels->size(); ++i)
    if ((*Labels)[i].Name == lowerName) return static_cast<int32_t>(i);
  return -1;
}

// ---------------------------------------------------------------------------
// TSymbol

void TSymbol::SetKind(uint8_t kind) {
  Kind = kind;
  // Going back to skUnsettled leaves Assignable as it was; skVariable turns it on and every other
  // kind turns it off.
  if (kind != skUnsettled) Assignable = kind == skVariable;
}

void TSymbol::SetTypeCode(uint8_t code) {
  TypeCode = code;
  if (code == tcNone) RegisterHint = kNoRegisterHint;
}

void TSymbol::SetVolatile(bool flag) {
  Volatile = flag;
  // This replaces the whole qualifier, so qfConst becomes qfVolatile rather than qfConstVolatile.
  // Clearing the flag leaves Qualifier alone.
  if (flag) Qualifier = qfVolatile;
}

// Fills all eight bytes whatever Size says. 258 is stored as 02 01 followed by six zeros, and -2
// as FE followed by seven FF, so IntValue gets the sign back without knowing the type.
void TSymbol::SetIntValue(int64_t value) {
  const uint64_t u = static_cast<uint64_t>(value);
  for (size_t i = 0; i < Value.size(); ++i) Value[i] = static_cast<uint8_t>(u >> (8 * i));
}

int64_t TSymbol::IntValue() const {
  uint64_t u = 0;
  for (size_t i = 0; i < Value.size(); ++i) u |= static_cast<uint64_t>(Value[i]) << (8 * i);
  return static_cast<int64_t>(u);
}

void TSymbol::SetSingleValue(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // Clears bytes 4 to 7 so that IntValue does not pick up remains of an earlier wider value. For
  // 1.0 the bits are 3F800000, stored as 00 00 80 3F.
  Value.fill(0);
  for (size_t i = 0; i < 4; ++i) Value[i] = static_cast<uint8_t>(bits >> (8 * i));
}

void TSymbol::SetDoubleValue(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (size_t i = 0; i < 8; ++i) Value[i] = static_cast<uint8_t>(bits >> (8 * i));
}

TDeclSpecifiers TSymbol::DeclSpecifiers() const {
  // The initializers are positional and must follow the field order of TDeclSpecifiers; since all
  // six are bytes, a swap would compile unnoticed.
  return TDeclSpecifiers{OperandClass, Signedness, Qualifier, Distance, Space, Linkage};
}

void TSymbol::SetDeclSpecifiers(const TDeclSpecifiers& s) {
  OperandClass = s.OperandClass;
  Signedness = s.Signedness;
  Qualifier = s.Qualifier;
  Distance = s.Distance;
  Space = s.Space;
  Linkage = s.Linkage;
}

void TSymbol::AddCallee(TSymbol* callee) {
  if (!Routine) return;
  if (!Routine->Callees) Routine->Callees = std::make_shared<TCalleeList>();
  auto& list = *Routine->Callees;
  // Entries are matched by symbol pointer. An entry that still holds only a record index has a
  // null Symbol and so never matches a real callee.
  const bool present = std::any_of(list.begin(), list.end(),
                                   [callee](const TCalleeRef& r) { return r.Symbol == callee; });
  if (!present) list.emplace_back(callee);
}

void TSymbol::CopyTypeFrom(const TSymbol& source) {
  // With itself as source, the two resets are all that is left to do.
  if (&source == this) {
    Space = spDefault;
    Linkage = lkNone;
    return;
  }
  SetTypeCode(source.TypeCode);
  Size = source.Size;
  RegisterHint = source.RegisterHint;
  // Must come before Qualifier is copied: a volatile source makes SetVolatile store qfVolatile,
  // which would otherwise overwrite a source's qfConstVolatile. RegisterHint likewise follows
  // SetTypeCode, which may reset it.
  SetVolatile(source.Volatile);
  ByRef = source.ByRef;
  OperandClass = source.OperandClass;
  Signedness = source.Signedness;
  Qualifier = source.Qualifier;
  Distance = source.Distance;
  BaseType = source.BaseType;
  IsTypeDecl = source.IsTypeDecl;
  BitPos = source.BitPos;
  BitWidth = source.BitWidth;
  Value = source.Value;
  Space = spDefault;
  Linkage = lkNone;
  if (source.ArrayBounds)
    ArrayBounds = std::make_unique<TArrayContent>(source.ArrayBounds->Low, source.ArrayBounds->High);
}

void TSymbol::Assign(const TSymbol& source) {
  if (&source == this) return;
  // Set directly, not through SetKind, because Assignable is copied from the source further down.
  Kind = source.Kind;
  Name = source.Name;
  AsmName = source.AsmName;
  Line = source.Line;
  Column = source.Column;
  SourceFile = source.SourceFile;
  StartLine = source.StartLine;
  StartColumn = source.StartColumn;
  EndLine = source.EndLine;
  EndColumn = source.EndColumn;
  CompletionText = source.CompletionText;
  CompletionName = source.CompletionName;
  ParamHint = source.ParamHint;
  // The type description.
  SetTypeCode(source.TypeCode);
  Size = source.Size;
  RegisterHint = source.RegisterHint;
  SetVolatile(source.Volatile);
  ByRef = source.ByRef;
  OperandClass = source.OperandClass;
  Signedness = source.Signedness;
  Qualifier = source.Qualifier;
  Distance = source.Distance;
  Space = source.Space;
  Linkage = source.Linkage;
  BaseType = source.BaseType;
  IsTypeDecl = source.IsTypeDecl;
  BitPos = source.BitPos;
  BitWidth = source.BitWidth;
  Value = source.Value;
  // The rest.
  ResultNamed = source.ResultNamed;
  Index = source.Index;
  Address = source.Address;
  Public = source.Public;
  Assignable = source.Assignable;
  Owner = source.Owner;
  StorageClass = source.StorageClass;
  IsCompanion = source.IsCompanion;
  Members = source.Members;  // the same list object
  Referent = source.Referent;
  Offset = source.Offset;
  AccessWidth = source.AccessWidth;
  FirstRecord = source.FirstRecord;
  LastRecord = source.LastRecord;
  FrameOffset = source.FrameOffset;
  CopyOf = source.CopyOf;
  Used = source.Used;
  PointsTo = source.PointsTo;

  ArrayBounds = source.ArrayBounds
                    ? std::make_unique<TArrayContent>(source.ArrayBounds->Low, source.ArrayBounds->High)
                    : nullptr;
  // Unlike Members, this is a separate list holding the same symbol pointers, so adding to one
  // list does not change the other.
  Elements = source.Elements ? std::make_unique<TSymbolList>(*source.Elements) : nullptr;
  if (source.Routine) {
    // A new content that refers to the source's lists.
    auto content = std::make_unique<TFuncContent>();
    // Besides the lists only Vector is carried over; the other fields of the new content, such as
    // FrameSize and UsedRegisters, start at their defaults.
    const TFuncContent& from = *source.Routine;
    content->Labels = from.Labels;
    content->LinkedCode = from.LinkedCode;
    content->LocalTypes = from.LocalTypes;
    content->Params = from.Params;
    content->Locals = from.Locals;
    content->Callees = from.Callees;
    content->UsedGlobals = from.UsedGlobals;
    content->CallLines = from.CallLines;
    content->Vector = from.Vector;
    Routine = std::move(content);
  } else {
    Routine.reset();
  }
}

int64_t SymbolIntValue(const TSymbol* symbol) { return symbol ? symbol->IntValue() : 0; }

double SymbolFloatValue(const TSymbol* symbol) {
  if (!symbol) return 0.0;
  // A Size of 0 or above 4 falls through to the double reading.
  if (symbol->Size >= 1 && symbol->Size <= 4) {
    uint32_t bits = 0;
    for (size_t i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(symbol->Value[i]) << (8 * i);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  uint64_t bits = static_cast<uint64_t>(symbol->IntValue());
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// ---------------------------------------------------------------------------
// TSymbolPool

TSymbolPool::~TSymbolPool() { DestroyMade(); }

TSymbol* TSymbolPool::NewSymbol() {
  // usedInBlock_ starts at kBlock, so the very first call opens a block without a special case, as
  // does the 129th. After Clear, blocks already allocated are taken again before a new one is
  // requested.
  if (usedInBlock_ == kBlock) {
    if (blocksInUse_ == blocks_.size()) blocks_.push_back(std::unique_ptr<TBlock>(new TBlock));
    ++blocksInUse_;
    usedInBlock_ = 0;
  }
  std::byte* at = blocks_[blocksInUse_ - 1]->Bytes + usedInBlock_ * sizeof(TSymbol);
  TSymbol* s = new (at) TSymbol();
  ++usedInBlock_;
  items_.push_back(s);
  return s;
}

// Runs the destructor of every symbol made in the blocks.
void TSymbolPool::DestroyMade() {
  for (size_t b = 0; b < blocksInUse_; ++b) {
    // Every block but the last in use is full. With 130 symbols, block 0 destroys 128 and block 1
    // destroys 2.
    const size_t made = b + 1 == blocksInUse_ ? usedInBlock_ : kBlock;
    TSymbol* first = std::launder(reinterpret_cast<TSymbol*>(blocks_[b]->Bytes));
    for (size_t k = 0; k < made; ++k) first[k].~TSymbol();
  }
  // Back to the starting state, so a second call finds nothing to destroy.
  blocksInUse_ = 0;
  usedInBlock_ = kBlock;
}

TSymbol* TSymbolPool::Add(std::unique_ptr<TSymbol> symbol) {
  if (!symbol) return nullptr;
  // Moving the unique_ptr does not move the symbol, so its address stays valid as added_ grows.
  added_.push_back(std::move(symbol));
  items_.push_back(added_.back().get());
  return items_.back();
}

int32_t TSymbolPool::IndexOf(const TSymbol* symbol) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == symbol) return static_cast<int32_t>(i);
  return -1;
}

void TSymbolPool::Clear() {
  items_.clear();
  DestroyMade();
  added_.clear();
}

// ---------------------------------------------------------------------------
// TSymbolContainer

int32_t TSymbolContainer::Add(const std::string& name, TSymbol* symbol) {
  // The two vectors run in parallel and must change together. Duplicate names are accepted;
  // IndexOf then finds the earliest.
  names_.push_back(name);
  symbols_.push_back(symbol);
  return Count() - 1;
}

int32_t TSymbolContainer::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (platform::AnsiSameText(names_[i], name)) return static_cast<int32_t>(i);
  return -1;
}

TSymbol* TSymbolContainer::Find(const std::string& name) const {
  const int32_t i = IndexOf(name);
  return i < 0 ? nullptr : symbols_[static_cast<size_t>(i)];
}

// The index must lie in 0 to Count() - 1, as no check is made; later entries move down by one.
void TSymbolContainer::Delete(int32_t index) {
  names_.erase(names_.begin() + index);
  symbols_.erase(symbols_.begin() + index);
}

void TSymbolContainer::Clear() {
  names_.clear();
  symbols_.clear();
}

// ---------------------------------------------------------------------------
// TSymbolRunTimeStack

TSymbol* TSymbolRunTimeStack::SymbolStackPop() {
  // A null result can also be a null that was pushed; Count tells the two apart.
  if (items_.empty()) return nullptr;
  TSymbol* top = items_.back();
  items_.pop_back();
  return top;
}

}  // namespace qb
