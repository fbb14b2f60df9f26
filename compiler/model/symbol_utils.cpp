/*
 * Answers questions about symbols by following the BaseType and Owner links of TSymbol, and
 * derives storage, constness, constants and editor texts from what it finds. The chain walks stop
 * after kChainWalkLimit steps, so a cyclic chain ends in an answer instead of a hang.
 * ApplyDeclSpecifiers works the other way: it writes parsed specifiers into a chain, then pulls
 * the effective space, qualifier and register hint back up to the head symbol. The completion part
 * renders types recursively and stores the results in the symbols themselves. A routine's text is
 * assembled from the CompletionText of its parameters, so those must be built before it.
 */
#include "compiler/model/symbol_utils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/numparse.h"
#include "platform/text.h"

namespace qb {

namespace {

// Walks BaseType from s (s first) and returns the first symbol for which
// pred holds, or null.
template <class Pred>
TSymbol* FindInChain(const TSymbol* s, Pred pred) {
  // Takes a const symbol but returns a mutable one, so a lookup gives its caller write access to
  // the chain.
  TSymbol* t = const_cast<TSymbol*>(s);
  // Running into the step cap gives null, the same answer as finding no match, so callers can't
  // tell a cycle from a miss.
  for (int steps = 0; t != nullptr && steps < kChainWalkLimit; ++steps, t = t->BaseType)
    if (pred(t)) return t;
  return nullptr;
}

// Const volatile satisfies both this test and the next one, so the two don't exclude each other.
bool IsConstQualifier(uint8_t q) { return q == qfConst || q == qfConstVolatile; }
bool IsVolatileQualifier(uint8_t q) { return q == qfVolatile || q == qfConstVolatile; }

// A hint can only grow here; a lower value leaves the stored one in place.
void RaiseHint(TSymbol* s, int32_t hint) { s->RegisterHint = std::max(s->RegisterHint, hint); }

}  // namespace

// ---------------------------------------------------------------------------
// Chain walks

TSymbol* ArrayTypeOf(const TSymbol* s) {
  // An array is recognised by its bounds, not by its TypeCode, and s itself qualifies if it has
  // them.
  return FindInChain(s, [](const TSymbol* t) { return t->ArrayBounds != nullptr; });
}

TSymbol* StructTypeOf(const TSymbol* s) {
  return FindInChain(s, [](const TSymbol* t) { return t->Members != nullptr; });
}

// The list stays owned by the struct symbol found in the chain; callers only borrow it.
TSymbolList* MemberListOf(const TSymbol* s) {
  TSymbol* t = StructTypeOf(s);
  return t ? t->Members.get() : nullptr;
}

TSymbol* TypeDeclarationOf(const TSymbol* s) {
  // A by-reference symbol that is not a pointer serves as its own declaration, so a caller that
  // reads BaseType of the result gets the type referred to.
  if (s && s->ByRef && s->TypeCode != tcPointer) return const_cast<TSymbol*>(s);
  return FindInChain(s, [](const TSymbol* t) { return t->IsTypeDecl; });
}

// Unlike FindInChain, this falls back to the last symbol of the chain when none has routine
// content, so a non-null s never gives null. Callers must still check Routine on the result.
TSymbol* RoutineOf(const TSymbol* s) {
  TSymbol* t = const_cast<TSymbol*>(s);
  for (int steps = 0; t != nullptr && steps < kChainWalkLimit; ++steps) {
    if (t->Routine || t->BaseType == nullptr) return t;
    t = t->BaseType;
  }
  return t;
}

TFuncContent* RoutineContentOf(const TSymbol* s) {
  TSymbol* holder = RoutineOf(s);
  return holder != nullptr ? holder->Routine.get() : nullptr;
}

// For a chain without a routine, RoutineOf stops at a symbol whose BaseType is null, so the result
// here is null as well.
TSymbol* ResultTypeOf(const TSymbol* s) {
  TSymbol* r = RoutineOf(s);
  return r ? r->BaseType : nullptr;
}

bool IsRoutineType(const TSymbol* s) {
  const TSymbol* t = s;
  for (int steps = 0; t != nullptr && steps < kChainWalkLimit; ++steps, t = t->BaseType) {
    // Routine is tested before IsTypeDecl, so a declaration that carries routine content itself
    // counts. One that merely leads to a routine further down does not.
    if (t->Routine) return true;
    if (t->IsTypeDecl) return false;
  }
  return false;
}

// Climbs through Owner only while the owner is itself an sbit or bit. The Owner of the returned
// symbol, if there is one, is therefore the first that is neither.
TSymbol* BitOwnerChainEnd(const TSymbol* s) {
  TSymbol* t = const_cast<TSymbol*>(s);
  for (int steps = 0; t != nullptr && steps < kChainWalkLimit; ++steps) {
    TSymbol* owner = t->Owner;
    if (!owner || (owner->TypeCode != tcSBit && owner->TypeCode != tcBit)) break;
    t = owner;
  }
  return t;
}

TSymbol* OutermostOwner(const TSymbol* s) {
  TSymbol* t = const_cast<TSymbol*>(s);
  for (int steps = 0; t != nullptr && steps < kChainWalkLimit; ++steps) {
    if (t->Kind == skLiteral) break;
    TSymbol* owner = t->Owner;
    // Stops below the routine, so a member of a local variable resolves to that variable and not
    // to the function that declares it.
    if (!owner || owner->Kind == skFunction || owner->TypeCode == tcRoutine) break;
    t = owner;
  }
  return t;
}

// ---------------------------------------------------------------------------
// Classification

bool IsExternalSymbol(const TSymbol* s) { return s && s->Linkage == lkExternal; }
bool IsAbsoluteSymbol(const TSymbol* s) { return s && s->Linkage == lkAbsolute; }
bool IsConstantSymbol(const TSymbol* s) { return s && s->IsConstant(); }

bool IsValueConstant(const TSymbol* s) {
  // A literal counts whatever its linkage, while a declared constant does not if it is external.
  return s && (s->Kind == skLiteral || (s->Kind == skConstant && !IsExternalSymbol(s)));
}

namespace {
bool IsPointerLiteral(const TSymbol* s) { return s->Kind == skLiteral && s->TypeCode == tcPointer; }
}  // namespace

bool IsKnownConstant(const TSymbol* s) {
  // The order matters: IsConstantSymbol rejects null before IsPointerLiteral dereferences s. A
  // pointer literal with a BaseType is not treated as known.
  return IsConstantSymbol(s) && !IsExternalSymbol(s) && !(IsPointerLiteral(s) && s->BaseType);
}

namespace {
// Integers and bits are compared exactly and floats as doubles. Other types answer false even if
// their value would match, so a false result does not prove that the constant differs from n.
bool KnownConstantEquals(const TSymbol* s, int64_t n) {
  if (!IsKnownConstant(s) || IsPointerLiteral(s)) return false;
  if (IsIntegerTypeCode(s->TypeCode) || s->TypeCode == tcSBit || s->TypeCode == tcBit)
    return SymbolIntValue(s) == n;
  if (s->IsFloatType()) return ReadFloatConstant(s) == static_cast<double>(n);
  return false;
}
}  // namespace

bool IsZeroConstant(const TSymbol* s) { return KnownConstantEquals(s, 0); }
bool IsOneConstant(const TSymbol* s) { return KnownConstantEquals(s, 1); }

// Relies on the signed codes from tcShort to tcLongInt being contiguous; IsIntegerTypeCode needs
// the same of tcByte to tcLongInt.
bool IsSignedTypeCode(uint8_t code) { return code >= tcShort && code <= tcLongInt; }
bool IsSignedType(const TSymbol* s) { return s && IsSignedTypeCode(s->TypeCode); }
bool IsIntegerTypeCode(uint8_t code) { return code >= tcByte && code <= tcLongInt; }

bool IsPointerArrayOrStruct(uint8_t code) {
  return code == tcPointer || code == tcArray || code == tcRecord || code == tcUnion;
}

bool IsCharArray(const TSymbol* s) {
  // Looks only at the element type of the first array in the chain, so an array of char arrays
  // answers false.
  const TSymbol* a = ArrayTypeOf(s);
  return a && a->BaseType && a->BaseType->TypeCode == tcChar;
}

bool IsFrameLocal(const TSymbol* s) {
  const TSymbol* owner = OutermostOwner(s);
  // This also catches a null s, for which OutermostOwner gives null, before s->Referent is read
  // below.
  if (!owner) return false;
  const TSymbol* tested = owner;
  // When the owner is passed by reference, the linkage of the type under s->Referent decides, not
  // that of the owner itself.
  if (owner->ByRef && s->Referent) tested = s->Referent->BaseType;
  return tested && tested->Linkage == lkLocal;
}

bool NeedsRelocation(const TSymbol* s) {
  if (!s) return false;
  if (IsExternalSymbol(s)) return true;
  if (s->TypeCode == tcSBit) {
    const TSymbol* end = BitOwnerChainEnd(s);
    // Outside the sbit case a negative Index alone means relocation. For an sbit it does not if
    // the direct or outermost owner has the same Index: with -1 on both the end and its owner the
    // answer is false, with -1 against -5 on both owners it is true.
    if (end->Index >= 0) return false;
    const TSymbol* owner = end->Owner;
    if (owner && owner->Index == end->Index) return false;
    const TSymbol* outer = owner ? OutermostOwner(owner) : nullptr;
    if (outer && outer->Index == end->Index) return false;
    return true;
  }
  return s->Index < 0;
}

bool PointsToConst(const TSymbol* s) {
  if (!s || (s->TypeCode != tcNone && s->TypeCode != tcPointer)) return false;
  const TSymbol* decl = TypeDeclarationOf(s);
  if (!decl) return false;
  // The walk starts below the declaration, so a const on the pointer itself does not count.
  const TSymbol* t = decl->BaseType;
  for (int steps = 0; t != nullptr && steps < kChainWalkLimit; ++steps, t = t->BaseType) {
    // Tested before the stop condition, so a const on the target's own type declaration is still
    // seen.
    if (IsConstQualifier(t->Qualifier)) return true;
    if (t->IsTypeDecl || t->TypeCode == tcRoutine) return false;
  }
  return false;
}

bool IsRoutinePointerType(const TSymbol* s) {
  if (!s || PointsToConst(s)) return false;
  // Searches the chain directly instead of calling TypeDeclarationOf, so a by-reference symbol is
  // not taken for its own declaration.
  const TSymbol* decl = FindInChain(s, [](const TSymbol* t) { return t->IsTypeDecl; });
  return decl && decl->BaseType && decl->BaseType->TypeCode == tcRoutine;
}

int PointerKind(const TSymbol* s) {
  if (!s || s->TypeCode != tcPointer) return pkData;
  const TSymbol* decl = TypeDeclarationOf(s);
  const TSymbol* target = decl ? decl->BaseType : nullptr;
  if (!target) return pkData;
  if (target->TypeCode == tcRoutine) return pkRoutine;
  const TSymbol* t = target;
  for (int steps = 0; t != nullptr && steps < kChainWalkLimit; ++steps, t = t->BaseType) {
    // The first symbol with one of these spaces decides. The range test relies on spRx to spIo
    // being contiguous, with spCode outside it. Code space without an explicit far counts as near.
    if (t->Space >= spRx && t->Space <= spIo) return pkData;
    if (t->Space == spCode) return t->Distance == dsFar ? pkFarCode : pkNearCode;
    if (t->IsTypeDecl) return pkData;
  }
  return pkData;
}

// ---------------------------------------------------------------------------
// Type codes, indexes and sizes

int32_t TypeIndexOf(uint8_t code) { return static_cast<int32_t>(code & 0x7F) - 1; }
// Undoes TypeIndexOf only for codes with bit 7 clear, because that function masks the bit: 0x81
// becomes index 0, which comes back as 1.
uint8_t TypeCodeFromIndex(int32_t index) { return static_cast<uint8_t>(index + 1); }

// Char shares index 0, and float and double share index 7, so an operand index can't be turned
// back into a type code.
int32_t OperandTypeIndex(uint8_t code) {
  if (code == tcChar) return 0;
  if (code == tcFloat || code == tcDouble) return 7;
  return TypeIndexOf(code);
}

// Odd sizes round up: 0 is handled as 1 and 3 as 4. Any other size, negative ones included, gives
// tcNone, which callers have to expect.
uint8_t UnsignedTypeForSize(int32_t size) {
  switch (size) {
    case 0:
    case 1: return tcByte;
    case 2: return tcWord;
    case 3:
    case 4: return tcLongWord;
    default: return tcNone;
  }
}

uint8_t SignedTypeForSize(int32_t size) {
  switch (size) {
    case 0:
    case 1: return tcShort;
    case 2: return tcInteger;
    case 3:
    case 4: return tcLongInt;
    default: return tcNone;
  }
}

const TSymbol* WiderOperand(const TSymbol* a, const TSymbol* b) {
  if (!a) return b;
  if (!b) return a;
  static constexpr uint8_t kRanks[] = {tcDouble, tcFloat, tcLongWord, tcLongInt, tcWord,
                                       tcInteger, tcByte, tcChar, tcShort};
  // The ranks run from widest to narrowest, with unsigned ahead of signed at the same size. For an
  // integer a and a word b, tcWord comes up first and b is returned. On a tie, or if neither type
  // is listed, a wins.
  for (uint8_t code : kRanks) {
    if (a->TypeCode == code) return a;
    if (b->TypeCode == code) return b;
  }
  return a;
}

TSymbol* WiderOperand(TSymbol* a, TSymbol* b) {
  // The casts select the const overload; without them this function would call itself without end.
  return const_cast<TSymbol*>(WiderOperand(static_cast<const TSymbol*>(a), static_cast<const TSymbol*>(b)));
}

void SetOperandClass(TSymbol* s) {
  if (!s) return;
  // sgUnspecified leaves Signedness as it was, so a char, for example, keeps the sign given to it
  // earlier.
  auto set = [s](uint8_t cls, uint8_t sign) {
    s->OperandClass = cls;
    if (sign != sgUnspecified) s->Signedness = sign;
  };
  switch (s->TypeCode) {
    case tcByte: set(ocByte, sgUnsigned); break;
    case tcWord: set(ocWord, sgUnsigned); break;
    case tcLongWord: set(ocLong, sgUnsigned); break;
    case tcShort: set(ocShort, sgSigned); break;
    case tcInteger: set(ocWord, sgSigned); break;
    case tcLongInt: set(ocLong, sgSigned); break;
    case tcFloat: set(ocFloat, sgUnspecified); break;
    case tcDouble: set(ocDouble, sgUnspecified); break;
    case tcRecord: set(ocRecord, sgUnspecified); break;
    case tcUnion: set(ocUnion, sgUnspecified); break;
    case tcBitField: set(ocBitField, sgUnspecified); break;
    case tcField: set(ocField, sgUnspecified); break;
    case tcVoid: set(ocVoid, sgUnspecified); break;
    case tcSBit: set(ocSBit, sgUnspecified); break;
    case tcBit: set(ocBit, sgUnspecified); break;
    case tcChar: set(ocChar, sgUnspecified); break;
    case tcBoolean: set(ocBoolean, sgUnspecified); break;
    case tcString: set(ocString, sgUnspecified); break;
    default: break;  // pointer, array, routine and the rest keep their class
  }
}

int PowerOfTwoExponent(int64_t v) {
  // A power of two shares no set bit with the number below it: 8 & 7 is 0 and gives exponent 3,
  // while 6 & 5 is 4 and gives -1. Values above 2^31 are refused too.
  if (v <= 0 || v > (int64_t{1} << 31) || (v & (v - 1)) != 0) return -1;
  int n = 0;
  while ((int64_t{1} << n) != v) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Constants

double ReadFloatConstant(const TSymbol* s) { return SymbolFloatValue(s); }

namespace {
// Rounds to the nearest single; beyond the single range it overflows to
// infinity, as the FPU does.
float ToSingle(double value) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr double kOverflow = 0x1.ffffffp127;  // halfway past the largest single
  const double m = std::fabs(value);
  // C++ leaves the conversion of a double outside the float range undefined, so only NaN and
  // values that fit go through the cast.
  if (std::isnan(value) || m <= kMax) return static_cast<float>(value);
  // Values just past the largest single but below the halfway point round down to it; from the
  // halfway point on the result is infinite.
  const float big = m >= kOverflow ? std::numeric_limits<float>::infinity() : kMax;
  return value < 0 ? -big : big;
}
}  // namespace

std::unique_ptr<TSymbol> NewFloatLiteral(int32_t size, double value) {
  auto s = std::make_unique<TSymbol>();
  s->SetKind(skLiteral);
  s->Assignable = false;
  // Type code and class say double even for a four-byte literal. Size alone tells which of the two
  // value forms was stored.
  s->SetTypeCode(tcDouble);
  s->SetDeclSpecifiers(TDeclSpecifiers{ocDouble, 0, 0, 0, 0, 0});
  const double magnitude = std::fabs(value);
  if (magnitude > 3.402823872035e38) value /= 2;
  if (magnitude < 5.8774717541e-39 && value != 0) value /= 2;
  // Sizes below 4 become 4 and sizes above 8 become 8. Sizes 5 to 7 are kept as they are but store
  // a double value.
  size = std::clamp(size, 4, 8);
  s->Size = size;
  if (size == 4)
    s->SetSingleValue(ToSingle(value));
  else
    s->SetDoubleValue(value);
  return s;
}

TSymbol* NewFloatLiteral(TSymbolPool& pool, int32_t size, double value) {
  return pool.Add(NewFloatLiteral(size, value));
}

// ---------------------------------------------------------------------------
// Display names

std::string SymbolKindName(int kind) {
  switch (kind) {
    case 0:
    case 1: return "variable";
    case 2: return "constant";
    case 3: return "literal constant";
    case 4: return "function";
    case 5: return "type";
    case 6: return "tag";
    case 7: return "directive";
    case 8: return "unit";
    default: return "";
  }
}

std::string TypeCodeName(int code) {
  // The position in the table is the type code, so entries can't be reordered: code 7 is float and
  // code 9 is pointer. A code outside the table gives an empty name.
  static const char* const kNames[] = {
      "",       "byte",    "word",     "longword", "short",   "integer", "longint", "float",
      "real",   "pointer", "array",    "record",   "union",   "bitfield", "field",  "ellipsis",
      "function", "void",  "sbit",     "bit",      "char",    "boolean", "string"};
  if (code < 0 || code >= static_cast<int>(std::size(kNames))) return "";
  return kNames[code];
}

std::string StorageSpaceName(int code) {
  // Indexed by space code in the same way. Codes 0 and 8 share the name data, so a name does not
  // identify its code.
  static const char* const kNames[] = {"data",  "function", "sram",  "cdata near", "cdata far",
                                       "cdata", "pdata",    "xdata", "data",       "ndata",
                                       "fdata", "ccm",      "data far", "psv"};
  if (code < 0 || code >= static_cast<int>(std::size(kNames))) return "";
  return kNames[code];
}

std::string OperatorName(int code) {
  // The position is the operator code. Code 1 is div and code 16 is the slash, so the two
  // divisions stay distinct.
  static const char* const kNames[] = {"*", "div", "mod", "+",  "-",  "xor", "or", "and", "shl",
                                       "shr", "<", ">",  ">=", "<=", "=",   "<>", "/"};
  if (code < 0 || code >= static_cast<int>(std::size(kNames))) return "";
  return kNames[code];
}

std::string BasicTypeDisplayName(const TSymbol* s) {
  if (!s || s->TypeCode == tcNone) return "";
  // Searching backwards from position 0 makes this a plain prefix test. Symbols with this prefix
  // show their own name, whatever their type code.
  if (s->AsmName.rfind("?fake_", 0) == 0) return s->Name;
  switch (s->TypeCode) {
    case tcByte: return "byte";
    case tcWord: return "word";
    case tcLongWord: return "longword";
    case tcShort: return "short";
    case tcInteger: return "integer";
    case tcLongInt: return "longint";
    case tcFloat: return "float";
    case tcDouble: return "double";
    case tcSBit: return "sbit";
    case tcBit: return "bit";
    case tcChar: return "char";
    default: return "";
  }
}

// ---------------------------------------------------------------------------
// Texts and files

int64_t BinaryTextToInt(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  uint64_t value = 0;
  const size_t n = digits.size();
  // Bits are placed from the right: "1 01" loses its blank, becomes "101" and gives 5. A character
  // other than 1 still takes up a position but sets nothing, and positions from 64 up are dropped.
  for (size_t i = 0; i < n; ++i) {
    const size_t k = n - 1 - i;
    if (digits[i] == '1' && k < 64) value |= uint64_t{1} << k;
  }
  return static_cast<int64_t>(value);
}

// On failure value is left untouched. A binary prefix with no digits after it succeeds with 0.
bool TryParseIntLiteral(std::string_view text, int64_t& value) {
  std::string_view rest;
  bool binary = false;
  if (!text.empty() && text[0] == '%') {
    binary = true;
    rest = text.substr(1);
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
    binary = true;
    rest = text.substr(2);
  }
  if (binary) {
    for (char c : rest)
      if (c != '0' && c != '1') return false;
    // A '1' beyond bit 63 does not fit the value.
    const size_t first = rest.find('1');
    // Leading zeros don't count: 70 digits whose first 1 is at index 6 leave 64 and pass. A 1 that
    // lands on bit 63 makes the result negative.
    if (first != std::string_view::npos && rest.size() - first > 64) return false;
    value = BinaryTextToInt(rest);
    return true;
  }
  std::string t(text);
  // Turns 0x1F into $1F, the Pascal notation for hexadecimal.
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.replace(0, 2, "$");
  // Decimal and hexadecimal texts go through 32 bits, so only the binary form can deliver a full
  // 64-bit value.
  int32_t v = 0;
  if (!platform::TryStrToInt(t, v)) return false;
  value = v;
  return true;
}

namespace {
int Sign(int64_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }
}  // namespace

int CompareByOffsetDesc(const TSymbol* a, const TSymbol* b) {
  // Widening before the subtraction keeps the sign right when the difference would not fit 32
  // bits. Swapping a and b gives the descending order.
  return Sign(static_cast<int64_t>(b->Offset) - a->Offset);
}
int CompareByAddress(const TSymbol* a, const TSymbol* b) {
  return Sign(static_cast<int64_t>(a->Address) - b->Address);
}
int CompareBySourceFile(const TSymbol* a, const TSymbol* b) {
  return Sign(platform::AnsiCompareText(a->SourceFile, b->SourceFile));
}
int CompareByVector(const TSymbol* a, const TSymbol* b) {
  if (!a->Routine || !b->Routine) return 0;
  return Sign(static_cast<int64_t>(a->Routine->Vector) - b->Routine->Vector);
}
int CompareBySizeDesc(const TSymbol* a, const TSymbol* b) {
  return Sign(static_cast<int64_t>(b->Size) - a->Size);
}
int CompareByLastRecordDesc(const TSymbol* a, const TSymbol* b) {
  return Sign(static_cast<int64_t>(b->LastRecord) - a->LastRecord);
}

// Symbols that compare equal keep their order in the list. The comparers above dereference both
// arguments, so the list must not contain null entries.
void SortSymbols(TSymbolList& list, int (*compare)(const TSymbol*, const TSymbol*)) {
  std::stable_sort(list.begin(), list.end(),
                   [compare](const TSymbol* a, const TSymbol* b) { return compare(a, b) < 0; });
}

bool SameTextCallback(std::string_view a, std::string_view b) { return platform::AnsiSameText(a, b); }

// Sorts upwards by Number through pairwise exchanges, which can reorder equal entries, unlike
// SortSymbols: 2a, 2b, 1 becomes 1, 2b, 2a. The time grows with the square of the list length.
void SortByObjectValue(TNamedLabelList& list) {
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j)
      if (list[j].Number < list[i].Number) std::swap(list[i], list[j]);
}

// ---------------------------------------------------------------------------
// Declaration specifiers

void InheritSpaceFromType(TSymbol* target, const TSymbol* s) {
  if (!target || !s) return;
  // These are the starting values; whatever the chain yields below replaces them only where it is
  // not zero.
  target->Distance = s->Distance;
  target->Space = s->Space;
  const TSymbol* found = FindInChain(s, [](const TSymbol* t) {
    return t->IsTypeDecl || t->OperandClass == ocNamedType ||
           (t->BaseType != nullptr && t->BaseType->Kind == skTag);
  });
  if (!found) return;
  // A plain reference to a named type defers to that type for the distance or space it leaves at
  // zero. A type declaration speaks for itself.
  const bool throughName = found->OperandClass == ocNamedType && !found->IsTypeDecl && found->BaseType;
  uint8_t distance = found->Distance;
  if (distance == 0 && throughName) distance = found->BaseType->Distance;
  uint8_t space = found->Space;
  if (space == 0 && throughName) {
    space = found->BaseType->Space;
    // Code space taken over from the named type also makes the target const, replacing the
    // qualifier it had.
    if (space == spCode) target->Qualifier = qfConst;
  }
  if (distance != 0) target->Distance = distance;
  if (space != 0) target->Space = space;
}

void ApplyDeclSpecifiers(TSymbol* s, const TDeclSpecifiers& sp, int32_t registerHint, bool markTag) {
  // By-reference symbols are left entirely alone, linkage included.
  if (!s || s->ByRef) return;
  s->Linkage = sp.Linkage;

  // Lay the specifiers onto the end of the chain, or onto its named type.
  {
    TSymbol* t = s;
    for (int steps = 0; t != nullptr && steps < kChainWalkLimit; ++steps, t = t->BaseType) {
      // A reference to a named type ends the search. It receives the specifiers one by one,
      // without the linkage.
      if (t->OperandClass == ocNamedType) {
        t->Signedness = sp.Signedness;
        t->Qualifier = sp.Qualifier;
        t->Distance = sp.Distance;
        t->Space = sp.Space;
        RaiseHint(t, registerHint);
        break;
      }
      // The specifiers go on the symbol in front of a tag, never on the tag itself; at most its
      // RegisterHint changes, when markTag is set.
      if (t->BaseType == nullptr || t->BaseType->Kind == skTag) {
        t->SetDeclSpecifiers(sp);
        RaiseHint(t, registerHint);
        if (markTag && t->BaseType) t->BaseType->RegisterHint = 1;
        break;
      }
    }
  }

  if (IsRoutineType(s)) {
    s->SetKind(skFunction);
    // A symbol whose direct base holds the routine content takes over that base, then gets a fresh
    // TFuncContent so that it doesn't share the base's parameters and locals.
    if (!s->Routine && s->BaseType && s->BaseType->Routine) {
      TSymbol* base = s->BaseType;
      s->Assign(*base);
      s->Routine = std::make_unique<TFuncContent>();
    }
    return;
  }

  s->Linkage = sp.Linkage;
  bool isConst = false;
  bool isVolatile = false;

  if (TSymbol* decl = TypeDeclarationOf(s)) {
    s->Space = decl->Space;
    s->Distance = decl->Distance;
    RaiseHint(s, decl->RegisterHint);
    isConst = IsConstQualifier(decl->Qualifier);
    isVolatile = IsVolatileQualifier(decl->Qualifier);
    // Decides what the const applies to. If an array comes first on the way from s, or the
    // declaration is the array itself, s stays const. If the declaration is reached first, s does
    // not get the const qualifier and is only marked as not assignable.
    if (isConst) {
      const TSymbol* t = s;
      for (int steps = 0; t != nullptr && steps < kChainWalkLimit; ++steps, t = t->BaseType) {
        if (t->ArrayBounds) break;
        if (t->IsTypeDecl) {
          isConst = false;
          s->Assignable = false;
          break;
        }
      }
    }
    TSymbol* n = decl->BaseType;
    if (n && n->OperandClass == ocNamedType && !n->IsTypeDecl && n->BaseType) {
      const TSymbol* m = n->BaseType;
      if (IsVolatileQualifier(n->Qualifier) || IsVolatileQualifier(m->Qualifier)) n->Qualifier = qfVolatile;
      if (IsConstQualifier(n->Qualifier) || IsConstQualifier(m->Qualifier)) n->Qualifier = qfConst;
      // Distance travels together with Space, so a near or far is never combined with a space from
      // another symbol.
      if (n->Space == 0 && m->Space != 0) {
        n->Space = m->Space;
        n->Distance = m->Distance;
      }
      if (n->RegisterHint == kNoRegisterHint && m->RegisterHint != kNoRegisterHint)
        n->RegisterHint = m->RegisterHint;
    }
  } else {
    s->Space = sp.Space;
    s->Distance = sp.Distance;
    RaiseHint(s, registerHint);
    isConst = IsConstQualifier(sp.Qualifier);
    isVolatile = IsVolatileQualifier(sp.Qualifier);
    TSymbol* e = FindInChain(s, [](const TSymbol* t) { return t->OperandClass == ocNamedType; });
    if (e) {
      TSymbol* m = e->BaseType;
      if (m) {
        isConst = isConst || IsConstQualifier(e->Qualifier) || IsConstQualifier(m->Qualifier);
        isVolatile = isVolatile || IsVolatileQualifier(e->Qualifier) || IsVolatileQualifier(m->Qualifier);
      }
      if (sp.Space != 0) {
        e->Space = sp.Space;
        e->Distance = sp.Distance;
      }
      if (isVolatile) e->Qualifier = qfVolatile;
      if (isConst) e->Qualifier = qfConst;
      if (m && m->Space != 0) {
        s->Space = m->Space;
        s->Distance = m->Distance;
      }
      // The order of these two steps sets the precedence: a space on the reference, where an
      // explicit specifier was just written, overrides the one from the named type.
      if (e->Space != 0) {
        s->Space = e->Space;
        s->Distance = e->Distance;
      }
      if (m && m->RegisterHint != kNoRegisterHint) {
        e->RegisterHint = std::max(m->RegisterHint, s->RegisterHint);
        s->RegisterHint = std::max(e->RegisterHint, registerHint);
      }
    }
    RaiseHint(s, registerHint);
  }

  // Has to follow both branches, since either may set Space. Register linkage picks rx only if no
  // space was given.
  if (s->Linkage == lkRegister && s->Space == spDefault) s->Space = spRx;
  if (isConst) s->Qualifier = qfConst;
  if (isVolatile) {
    s->Qualifier = qfVolatile;
    s->Volatile = true;
  }
}

// ---------------------------------------------------------------------------
// Code-completion texts

namespace {

constexpr std::string_view kColumnMark = "\\column{}";

// Declared ahead because the routine, array and pointer renderers below call back into it for
// nested types.
std::string TypeDisplayTextAt(TSymbol* s, int depth);

// The part of a completion text from the second character after its
// column marker (the whole text without a marker).
std::string AfterColumnMark(const std::string& text) {
  const size_t p = text.find(kColumnMark);
  if (p == std::string::npos) return text;
  // The extra 1 skips the blank after the marker, so a parameter stored with "\column{} dim "
  // yields text that starts at dim.
  const size_t from = p + kColumnMark.size() + 1;
  return from < text.size() ? text.substr(from) : std::string();
}

// The string to remove must not be empty: it would be found at every position without shortening
// the text, and the loop would not end.
std::string EraseAll(std::string text, std::string_view what) {
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p)) text.erase(p, what.size());
  return text;
}

std::string RoutineDisplayText(TSymbol* s, int depth) {
  TSymbol* routine = RoutineOf(s);
  TSymbol* result = routine ? routine->BaseType : nullptr;
  // Rendering also writes to s: its ResultTypeText is set here and its ParamHint further down.
  s->ResultTypeText = result ? TypeDisplayTextAt(result, depth + 1) : std::string();
  std::string text;
  if (s->Linkage == lkTypedef) text = (result && result->TypeCode != tcVoid) ? "function " : "procedure ";
  const TFuncContent* content = routine ? routine->Routine.get() : nullptr;
  std::string params;
  if (content && content->Params) {
    for (const TSymbol* p : *content->Params) {
      if (!p) continue;
      if (!params.empty()) params += ", ";
      // Reads the stored text of the parameter instead of rendering it, so a parameter whose text
      // has not been built yet adds nothing.
      params += AfterColumnMark(p->CompletionText);
    }
  }
  text += "(" + params + ")";
  if (!s->ResultTypeText.empty()) text += " as " + s->ResultTypeText;
  // Called for its side effect of storing ParamHint in s; the returned text is not needed.
  if (result)
    ParamHintText(s);
  else
    s->ParamHint = "error";
  return text;
}

std::string ArrayDisplayText(TSymbol* s, int depth) {
  // Dimensions from the outermost in, then the element type.
  std::vector<const TArrayContent*> dims;
  TSymbol* t = s;
  int steps = 0;
  while (t && t->TypeCode == tcArray && steps++ < kChainWalkLimit) {
    dims.push_back(t->ArrayBounds.get());
    t = t->BaseType;
  }
  bool charElements = t && t->TypeCode == tcChar;
  std::string text;
  // An innermost char dimension with Count 0 is shown as string and dropped from the brackets;
  // outer dimensions still follow.
  if (charElements && !dims.empty() && dims.back() && dims.back()->Count == 0) {
    text = "string";
    dims.pop_back();
    charElements = false;
  } else {
    // A named type ends in a blank, which would otherwise stand between the name and the first
    // bracket.
    text = platform::TrimRight(t ? TypeDisplayTextAt(t, depth + 1) : std::string());
  }
  for (size_t i = 0; i < dims.size(); ++i) {
    if (!dims[i]) {
      text += "error";
      continue;
    }
    int64_t n = dims[i]->Count;
    // The last dimension of a char array is shown one smaller than its Count: counts 3 and 21 give
    // char[3][20].
    if (charElements && i + 1 == dims.size()) --n;
    text += "[" + std::to_string(n) + "]";
  }
  return text;
}

std::string PointerDisplayText(TSymbol* s, int depth) {
  std::string text;
  TSymbol* t = s;
  int steps = 0;
  while (t && t->TypeCode == tcPointer && steps++ < kChainWalkLimit) {
    // A pointer variable leads to its pointer type first.
    if (!t->IsTypeDecl && t->BaseType && t->BaseType->TypeCode == tcPointer && t->BaseType->IsTypeDecl) {
      t = t->BaseType;
      continue;
    }
    TSymbol* target = t->BaseType;
    text += "^";
    // The target's specifiers follow the caret, so a pointer to a const byte in code space reads
    // "^const code byte".
    if (target) text += SpecifierText(target, false);
    t = target;
  }
  if (t) text += TypeDisplayTextAt(t, depth + 1);
  return text;
}

std::string TypeDisplayTextAt(TSymbol* s, int depth) {
  // Depth grows with each nested call, so a cyclic type ends in empty text instead of exhausting
  // the stack.
  if (!s || depth > kChainWalkLimit) return std::string();
  // Comes before the other tests so that a named record, array or pointer appears under its name
  // instead of being expanded.
  if (s->OperandClass == ocNamedType) return s->BaseType ? s->BaseType->Name + " " : "error ";
  if (s->TypeCode == tcArray) return ArrayDisplayText(s, depth);
  if (s->TypeCode == tcRoutine || s->Routine) return RoutineDisplayText(s, depth);
  if (s->TypeCode == tcPointer) return PointerDisplayText(s, depth);
  if (s->TypeCode == tcRecord || s->TypeCode == tcUnion)
    return s->BaseType ? TypeDisplayTextAt(s->BaseType, depth + 1) : "structure";
  if (s->BaseType) return TypeDisplayTextAt(s->BaseType, depth + 1);
  return BasicTypeDisplayName(s);
}

void BuildVariableTextAt(TSymbol* s, int depth);

void BuildMemberTexts(const TSymbolList* members, int depth) {
  if (!members) return;
  for (TSymbol* m : *members)
    if (m) BuildVariableTextAt(m, depth + 1);
}

void BuildVariableTextAt(TSymbol* s, int depth) {
  if (!s || depth > 64) return;  // members nested this deep come from a cycle
  if (s->TypeCode == tcRecord || s->TypeCode == tcUnion) {
    // Members get completion texts of their own; the text of the record itself does not list them.
    BuildMemberTexts(MemberListOf(s), depth);
  } else if (s->TypeCode == tcBitField) {
    BuildMemberTexts(s->Members.get(), depth);
  }
  std::string_view colour;
  std::string_view k;
  std::string_view m;
  if (s->Kind == skType || s->Linkage == lkTypedef) {
    colour = "16394784";
    k = "}typedef  \\color{-";
    m = "} \\column{}";
  } else if (s->Kind == skUnsettled || s->Kind == skVariable) {
    colour = "4227140";
    k = "}variable  \\color{-";
    m = "} \\column{} dim ";
  } else {
    colour = "2763429";
    k = "}constant  \\color{-";
    m = "} \\column{} const ";
  }
  // Appended piece by piece: every declaration of a unit gets one.
  std::string text;
  text.reserve(96 + s->Name.size());
  text.append(" \\color{").append(colour).append(k).append(colour).append(m);
  if (s->ByRef) text += "byref ";
  text.append("\\style{+B}").append(s->Name).append("\\style{-B} as ");
  // A by-reference symbol shows the type it refers to, after the byref prefix. The depth restarts
  // at 0 because it counts type nesting, not the member nesting tracked by this function.
  text += TypeDisplayTextAt(s->ByRef ? s->BaseType : s, 0);
  if (s->OperandClass == ocField) text += " as " + std::to_string(s->BitWidth);
  // Only integer constants show their value, as in " = 5"; other known constants appear as " =
  // (...)".
  if (IsKnownConstant(s))
    text += IsIntegerTypeCode(s->TypeCode) ? " = " + std::to_string(SymbolIntValue(s)) : " = (...)";
  std::string spec = SpecifierText(s, true);
  if (!spec.empty()) {
    // Each specifier word ends in a blank, so the last one is cut off.
    spec.pop_back();
    text += " " + spec;
  }
  s->CompletionText = text;
  s->CompletionName = s->Name;
}

}  // namespace

std::string SpecifierText(const TSymbol* s, bool shortForm) {
  if (!s) return std::string();
  const bool isConst = IsConstQualifier(s->Qualifier);
  std::string text;
  // The short form leaves out what is usual for the qualifier: near and code on a const symbol,
  // far and data on others, and the word const itself. A const symbol in far code gives "far " in
  // short form and "far const code " in full.
  if (s->Distance == dsNear && !(shortForm && isConst)) text += "near ";
  if (s->Distance == dsFar && (!shortForm || isConst)) text += "far ";
  if (shortForm) {
    if (s->Qualifier == qfVolatile || s->Qualifier == qfConstVolatile) text += "volatile ";
  } else {
    switch (s->Qualifier) {
      case qfConst: text += "const "; break;
      case qfVolatile: text += "volatile "; break;
      case qfConstVolatile: text += "const volatile "; break;
      default: break;
    }
  }
  switch (s->Space) {
    case spRx: text += "rx "; break;
    case spSfr: text += "sfr "; break;
    case spData:
      if (!shortForm || isConst) text += "data ";
      break;
    case spIo: text += "io "; break;
    case spCode:
      if (!shortForm || !isConst) text += "code ";
      break;
    default: break;
  }
  return text;
}

std::string TypeDisplayText(TSymbol* s) { return TypeDisplayTextAt(s, 0); }

std::string ParamHintText(TSymbol* routine) {
  if (!routine) return std::string();
  const TSymbol* r = RoutineOf(routine);
  const TFuncContent* content = r ? r->Routine.get() : nullptr;
  std::string hint;
  if (!content || !content->Params || content->Params->empty()) {
    hint = "\"*no parameters expected*\",";
  } else {
    const TSymbolList& params = *content->Params;
    for (size_t i = 0; i < params.size(); ++i) {
      std::string text;
      if (params[i]) {
        // The style marks are removed because the hint is plain text, unlike the completion text
        // it comes from.
        text = EraseAll(EraseAll(AfterColumnMark(params[i]->CompletionText), "\\style{+B}"),
                        "\\style{-B}");
      }
      // Each parameter becomes a quoted entry, with the separating comma inside the quotes on all
      // but the last: "dim a as byte,","dim b as word", is the hint for two. A null parameter
      // keeps its place as an empty entry.
      hint += "\"" + text + (i + 1 < params.size() ? ",\"," : "\",");
    }
  }
  // Stored on the symbol passed in, not on the one in its chain that holds the routine content.
  routine->ParamHint = hint;
  return hint;
}

void BuildVariableCompletionText(TSymbol* s) { BuildVariableTextAt(s, 0); }

void BuildRoutineCompletionText(TSymbol* s) {
  if (!s) return;
  const TSymbol* result = ResultTypeOf(s);
  const bool isFunction = result && result->TypeCode != tcVoid;
  const std::string_view colour = isFunction ? "8405060" : "2763429";
  const std::string_view k = isFunction ? "}sub function \\color{-" : "}sub procedure \\color{-";
  std::string text;
  text.reserve(96 + s->Name.size());
  text.append(" \\color{").append(colour).append(k).append(colour).append("} \\column{}\\style{+B}");
  text.append(s->Name).append("\\style{-B} ");
  // Must run before TypeDisplayText below, which takes the parameter texts from the symbols. Only
  // content held by s itself is visited here, not content found further down its chain.
  if (const TFuncContent* content = s->Routine.get()) {
    for (const auto& list : {content->Params, content->Locals, content->LocalTypes})
      if (list)
        for (TSymbol* p : *list) BuildVariableCompletionText(p);
  }
  text += TypeDisplayText(s);
  s->CompletionText = text;
  s->CompletionName = s->Name;
}

// Symbols that already have a text are skipped, so repeated calls add only what is new. After a
// symbol changes, its CompletionText must be cleared for this function to rebuild it. Null lists
// and null entries are ignored.
void BuildCompletionTexts(const TSymbolList* globals, const TSymbolList* routines, const TSymbolList* types) {
  if (routines)
    for (TSymbol* r : *routines)
      if (r && r->CompletionText.empty()) BuildRoutineCompletionText(r);
  if (globals)
    for (TSymbol* g : *globals)
      if (g && g->CompletionText.empty()) BuildVariableCompletionText(g);
  if (types)
    for (TSymbol* t : *types)
      if (t && t->CompletionText.empty()) BuildVariableCompletionText(t);
}

}  // namespace qb
