/*
 * Sorts operator tokens into precedence classes by comparing their text, and tests whether a type
 * code is integral and whether a constant lies in its range. Nothing is stored between calls. The
 * two functions that take a symbol answer false for null and otherwise pass its TypeCode on.
 */
#include "compiler/frontend/operator_classes.h"

#include "compiler/model/symbol.h"
#include "platform/text.h"

namespace qb {

using platform::SameText;

bool IsAdditiveOperator(std::string_view token) {
  return token == "+" || token == "-" || SameText(token, "or") || SameText(token, "xor");
}

bool IsMultiplicativeOperator(std::string_view token) {
  if (token == "*" || token == "/") return true;
  for (std::string_view word : {"div", "mod", "shr", "shl", "and", ">>", "<<"})
    if (SameText(token, word)) return true;
  return false;
}

bool IsRelationalOperator(std::string_view token) {
  for (std::string_view op : {"=", "<>", ">", "<", ">=", "<="})
    if (token == op) return true;
  return false;
}

bool IsUnaryOperator(std::string_view token) {
  return token == "+" || token == "-" || token == "not" || token == "@";
}

// The range test relies on the integral codes being numbered without a break from tcByte to
// tcLongInt; tcChar is tested apart.
bool IsIntegralTypeCode(uint8_t typeCode) {
  return (typeCode >= tcByte && typeCode <= tcLongInt) || typeCode == tcChar;
}

bool IsIntegralType(const TSymbol* symbol) {
  return symbol && IsIntegralTypeCode(symbol->TypeCode);
}

// Short is the signed 8-bit type here and integer the 16-bit one: 200 fits a byte but not a short,
// 40000 a word but not an integer.
bool ValueFitsTypeCode(uint8_t typeCode, int64_t value) {
  switch (typeCode) {
    case tcByte:
    case tcChar: return value >= 0 && value <= 255;
    case tcWord: return value >= 0 && value <= 65535;
    case tcLongWord: return value >= 0 && value <= 4294967295LL;
    case tcShort: return value >= -128 && value <= 127;
    case tcInteger: return value >= -32768 && value <= 32767;
    case tcLongInt: return value >= -2147483648LL && value <= 2147483647LL;
    case tcBoolean: return value >= 0;
    default: return false;
  }
}

bool ValueFitsType(const TSymbol* symbol, int64_t value) {
  return symbol && ValueFitsTypeCode(symbol->TypeCode, value);
}

}  // namespace qb
