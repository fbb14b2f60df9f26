// Small predicates of the expression parser (which precedence level a token
// belongs to) and two type tests used when constants are checked.
#pragma once

#include <cstdint>
#include <string_view>

namespace qb {

class TSymbol;

// "+", "-", and the words "or", "xor" in any case.
bool IsAdditiveOperator(std::string_view token);
// "*", "/", ">>", "<<", and the words "div", "mod", "shr", "shl", "and" in any
// case.
bool IsMultiplicativeOperator(std::string_view token);
// "=", "<>", ">", "<", ">=", "<=".
bool IsRelationalOperator(std::string_view token);
// "+", "-", "not", "@", compared exactly (the compiler passes lower-case text).
bool IsUnaryOperator(std::string_view token);

// Byte, word, longword, short, integer, longint and char.
bool IsIntegralType(const TSymbol* symbol);
bool IsIntegralTypeCode(uint8_t typeCode);

// True when value lies in the range of the symbol's type (boolean: any value
// from 0 up); false for types without such a range.
bool ValueFitsType(const TSymbol* symbol, int64_t value);
bool ValueFitsTypeCode(uint8_t typeCode, int64_t value);

}  // namespace qb
