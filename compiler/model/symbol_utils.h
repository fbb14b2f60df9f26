// Free functions over TSymbol that the whole compiler shares: walks along
// type and owner chains, classification tests, conversions between type
// codes, type indexes and sizes, display names, number-literal parsing,
// declaration specifiers and the code-completion texts of symbols.
// None of them keeps state.
//
// Every walk, along BaseType as well as along Owner, stops after at most
// kChainWalkLimit steps, so that a cyclic chain cannot hang it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "compiler/model/symbol.h"
#include "platform/paths.h"

namespace qb {

constexpr int kChainWalkLimit = 10000;

// ---------------------------------------------------------------------------
// Chain walks (along BaseType, the symbol itself first)

TSymbol* ArrayTypeOf(const TSymbol* s);        // first with ArrayBounds
TSymbol* StructTypeOf(const TSymbol* s);       // first with a Members list
TSymbolList* MemberListOf(const TSymbol* s);   // that symbol's Members
// s itself for a by-reference symbol that is not a pointer; otherwise the
// first type declaration of the chain.
TSymbol* TypeDeclarationOf(const TSymbol* s);
// First with routine content; the last symbol of the chain when none has it.
TSymbol* RoutineOf(const TSymbol* s);
// The routine content of RoutineOf(s); null when it has none.
TFuncContent* RoutineContentOf(const TSymbol* s);
TSymbol* ResultTypeOf(const TSymbol* s);       // BaseType of RoutineOf(s)
// True when a symbol with routine content comes before a type declaration.
bool IsRoutineType(const TSymbol* s);
// Follows Owner while the owner is an sbit or bit; the last symbol reached.
TSymbol* BitOwnerChainEnd(const TSymbol* s);
// Follows Owner until the owner is null, a routine or a routine type, or the
// current symbol is a literal; the last symbol reached (null for null).
TSymbol* OutermostOwner(const TSymbol* s);

// ---------------------------------------------------------------------------
// Classification

bool IsExternalSymbol(const TSymbol* s);   // Linkage 4
bool IsAbsoluteSymbol(const TSymbol* s);   // Linkage 3
bool IsConstantSymbol(const TSymbol* s);   // Kind 2 or 3
bool IsValueConstant(const TSymbol* s);    // literal, or a non-external constant
// A non-external constant that is not an address literal (a literal of
// pointer type with a BaseType).
bool IsKnownConstant(const TSymbol* s);
bool IsZeroConstant(const TSymbol* s);
bool IsOneConstant(const TSymbol* s);
bool IsSignedType(const TSymbol* s);
bool IsSignedTypeCode(uint8_t code);
bool IsIntegerTypeCode(uint8_t code);      // byte .. longint
// Pointer, array, record or union: a type code whose symbols carry a type detail.
bool IsPointerArrayOrStruct(uint8_t code);
bool IsCharArray(const TSymbol* s);
bool IsFrameLocal(const TSymbol* s);
bool NeedsRelocation(const TSymbol* s);
bool PointsToConst(const TSymbol* s);
bool IsRoutinePointerType(const TSymbol* s);

// Pointer kinds returned by PointerKind.
constexpr int pkRoutine = 1;
constexpr int pkFarCode = 4;
constexpr int pkNearCode = 5;
constexpr int pkData = 8;
int PointerKind(const TSymbol* s);

// ---------------------------------------------------------------------------
// Type codes, indexes and sizes

int32_t TypeIndexOf(uint8_t code);          // (code and 0x7F) - 1
uint8_t TypeCodeFromIndex(int32_t index);   // index + 1
int32_t OperandTypeIndex(uint8_t code);
uint8_t UnsignedTypeForSize(int32_t size);  // 0 when there is none
uint8_t SignedTypeForSize(int32_t size);
const TSymbol* WiderOperand(const TSymbol* a, const TSymbol* b);
TSymbol* WiderOperand(TSymbol* a, TSymbol* b);
void SetOperandClass(TSymbol* s);
// n when v = 2^n for n in 0..31, else -1.
int PowerOfTwoExponent(int64_t v);

// ---------------------------------------------------------------------------
// Constants

double ReadFloatConstant(const TSymbol* s);
// A new floating literal (kind 3, type code double). A value beyond the
// single range is halved once, a non-zero value below the smallest normal
// single is halved once. size is clamped to 4..8: at 4 the value is stored
// as a single, above as a double; Size is the clamped size, so that
// ReadFloatConstant reads back what was stored.
std::unique_ptr<TSymbol> NewFloatLiteral(int32_t size, double value);
TSymbol* NewFloatLiteral(TSymbolPool& pool, int32_t size, double value);

// ---------------------------------------------------------------------------
// Display names (the empty string for codes not listed)

std::string SymbolKindName(int kind);
std::string TypeCodeName(int code);
std::string StorageSpaceName(int code);
std::string OperatorName(int code);
std::string BasicTypeDisplayName(const TSymbol* s);

// ---------------------------------------------------------------------------
// Texts and files

// File names are cut with platform::FileNameWithoutExt.
using platform::FileNameWithoutExt;
// Blanks removed, then the sum of 2^k for each "1" at position k from the
// right; other characters count as 0, positions beyond 63 are ignored.
int64_t BinaryTextToInt(std::string_view text);
// "%", "0b" or "0B" introduce a base-2 literal of "0" and "1" only (an
// empty remainder is 0; more than 64 digits of value are refused);
// otherwise the text, with a leading "0x"/"0X" read as "$", must be a
// 32-bit signed integer in decimal or hexadecimal.
bool TryParseIntLiteral(std::string_view text, int64_t& value);

// Sort comparisons for lists of symbols (<0, 0, >0).
int CompareByOffsetDesc(const TSymbol* a, const TSymbol* b);
int CompareByAddress(const TSymbol* a, const TSymbol* b);
int CompareBySourceFile(const TSymbol* a, const TSymbol* b);  // without regard to case
int CompareByVector(const TSymbol* a, const TSymbol* b);      // 0 unless both are routines
int CompareBySizeDesc(const TSymbol* a, const TSymbol* b);
int CompareByLastRecordDesc(const TSymbol* a, const TSymbol* b);
// Stable sort of a symbol list by one of the comparisons above.
void SortSymbols(TSymbolList& list, int (*compare)(const TSymbol*, const TSymbol*));
// Case-insensitive equality of two strings.
bool SameTextCallback(std::string_view a, std::string_view b);
// Sorts by the number of each entry, ascending: for each position i, every
// later entry with a smaller number is exchanged into position i.
void SortByObjectValue(TNamedLabelList& list);

// ---------------------------------------------------------------------------
// Declaration specifiers

void InheritSpaceFromType(TSymbol* target, const TSymbol* s);
void ApplyDeclSpecifiers(TSymbol* s, const TDeclSpecifiers& specifiers, int32_t registerHint,
                         bool markTag);

// ---------------------------------------------------------------------------
// Code-completion texts

std::string SpecifierText(const TSymbol* s, bool shortForm);
std::string TypeDisplayText(TSymbol* s);
std::string ParamHintText(TSymbol* routine);
void BuildVariableCompletionText(TSymbol* s);
void BuildRoutineCompletionText(TSymbol* s);
// Builds the texts of every routine, global and type whose CompletionText
// is still empty; any list may be null.
void BuildCompletionTexts(const TSymbolList* globals, const TSymbolList* routines,
                          const TSymbolList* types);

}  // namespace qb
