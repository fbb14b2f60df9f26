// Operator classes and integral type tests.
#include <gtest/gtest.h>

#include "compiler/frontend/operator_classes.h"
#include "compiler/model/symbol.h"

namespace qb {
namespace test_operator_classes {
namespace {

// The binary operator words match in any mix of case, but the unary "not" only in lower case. "+"
// and "-" are both additive and unary, and "orx" shows that the whole token must match, not just
// its beginning.
TEST(OperatorClasses, PrecedenceLevels) {
  struct Case {
    const char* Token;
    bool Additive, Multiplicative, Relational, Unary;
  } cases[] = {
      {"+", true, false, false, true},   {"-", true, false, false, true},
      {"or", true, false, false, false}, {"XoR", true, false, false, false},
      {"*", false, true, false, false},  {"DIV", false, true, false, false},
      {"Shl", false, true, false, false}, {"and", false, true, false, false},
      {">>", false, true, false, false}, {"<<", false, true, false, false},
      {"mod", false, true, false, false}, {"=", false, false, true, false},
      {"<>", false, false, true, false}, {"<=", false, false, true, false},
      {">=", false, false, true, false}, {"not", false, false, false, true},
      {"NOT", false, false, false, false}, {"@", false, false, false, true},
      {"", false, false, false, false},  {"orx", false, false, false, false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(IsAdditiveOperator(k.Token), k.Additive) << k.Token;
    EXPECT_EQ(IsMultiplicativeOperator(k.Token), k.Multiplicative) << k.Token;
    EXPECT_EQ(IsRelationalOperator(k.Token), k.Relational) << k.Token;
    EXPECT_EQ(IsUnaryOperator(k.Token), k.Unary) << k.Token;
  }
}

TEST(OperatorClasses, IntegralTypesAndRanges) {
  // One symbol serves for all cases, since only its type code is changed between the calls.
  TSymbol s;
  for (uint8_t code : {tcByte, tcWord, tcLongWord, tcShort, tcInteger, tcLongInt, tcChar}) {
    s.TypeCode = code;
    EXPECT_TRUE(IsIntegralType(&s)) << int(code);
  }
  // The casts give the list a single element type, which the braced list needs. Codes 32 and 255
  // must be rejected as well.
  for (uint8_t code : {tcNone, tcFloat, tcDouble, tcPointer, tcBoolean, tcString, uint8_t(32), uint8_t(255)}) {
    s.TypeCode = code;
    EXPECT_FALSE(IsIntegralType(&s)) << int(code);
  }
  EXPECT_FALSE(IsIntegralType(nullptr));

  struct Case {
    uint8_t Code;
    int64_t Value;
    bool Fits;
  } cases[] = {{tcByte, 255, true},           {tcByte, 256, false},          {tcChar, -1, false},
               {tcWord, -1, false},           {tcWord, 65535, true},         {tcLongWord, 4294967295LL, true},
               {tcLongWord, 4294967296LL, false}, {tcShort, -128, true},     {tcShort, 128, false},
               {tcInteger, -32769, false},    {tcLongInt, -2147483648LL, true},
               {tcLongInt, 2147483648LL, false}, {tcBoolean, -1, false},     {tcBoolean, INT64_MAX, true},
               {tcFloat, 0, false}};
  for (const auto& k : cases) {
    s.TypeCode = k.Code;
    // The code is printed as int because a uint8_t would appear as a character.
    EXPECT_EQ(ValueFitsType(&s, k.Value), k.Fits) << int(k.Code) << " " << k.Value;
  }
}

}  // namespace
}  // namespace test_operator_classes
}  // namespace qb
