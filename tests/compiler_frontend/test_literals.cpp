/*
 * Checks how the compiler makes constants, gives them a type and size, and folds two of them into
 * one. Literals come from numbers or text, SettleLiteralType derives type code and size from the
 * operand class and base type, and FoldConstants returns a new constant or null. Results and
 * captured messages are checked together, because some failures still return a symbol and are
 * visible only as a message, while others return null silently.
 */
#include <cmath>

#include "compiler/model/symbol_utils.h"
#include "test_frame_support.h"

namespace qb {
namespace test_literals {
namespace {

class LiteralTest : public testing_support::CompilerFixture {
 protected:
  TPascalCompilerAVR c;
  void SetUp() override { Capture(c); }
};

TEST_F(LiteralTest, IntegerLiteralsTakeTheSmallestTypeThatHoldsThem) {
  struct Row {
    int64_t value;
    uint8_t type;
    int32_t size;
  };
  // The rows sit on both sides of each limit. Values from 0 up take unsigned types and negative
  // ones signed types: 255 is a byte and 256 a word, while -128 is a short and -129 an integer.
  const Row rows[] = {
      {0, tcByte, 1},          {255, tcByte, 1},         {256, tcWord, 2},
      {65535, tcWord, 2},      {65536, tcLongWord, 4},   {4294967295LL, tcLongWord, 4},
      {-1, tcShort, 1},        {-128, tcShort, 1},       {-129, tcInteger, 2},
      {-32768, tcInteger, 2},  {-32769, tcLongInt, 4},   {-2147483648LL, tcLongInt, 4},
  };
  for (const Row& row : rows) {
    TSymbol* literal = c.NewIntLiteral(row.value);
    SCOPED_TRACE(row.value);
    EXPECT_EQ(literal->TypeCode, row.type);
    EXPECT_EQ(literal->Size, row.size);
    EXPECT_EQ(literal->Kind, skLiteral);
    EXPECT_FALSE(literal->Assignable);
    EXPECT_EQ(literal->Name, std::to_string(row.value));
    EXPECT_EQ(SymbolIntValue(literal), row.value);
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(LiteralTest, LiteralsArePooledAndAnOutOfRangeValueIsReportedOnce) {
  // Comparing pointers shows that equal values share one symbol, whichever method asks for it.
  // Changing such a symbol would change it for its other users.
  EXPECT_EQ(c.NewIntLiteral(300), c.IntConstant(300));
  EXPECT_EQ(c.ZeroConstant(), c.NewIntLiteral(0));

  // One above the largest 32-bit unsigned value. The caller still gets a symbol, but with no type.
  TSymbol* big = c.NewIntLiteral(4294967296LL);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->TypeCode, tcNone);
  EXPECT_EQ(c.NewIntLiteral(4294967296LL), big);
  EXPECT_EQ(c.NewIntLiteral(-2147483649LL)->TypeCode, tcNone);
  // Three requests give two messages: the repeated value comes from the pool without a second
  // report, and the negative one is a new value.
  ASSERT_EQ(CountOf(305), 2);
  EXPECT_EQ(messages[0].Text, "Argument is out of range \"4294967296\"");
}

TEST_F(LiteralTest, NumberTokensBeyondSixtyFourBitsGiveAMessageNotANullSymbol) {
  EXPECT_EQ(c.IntLiteralFromText("255"), c.NewIntLiteral(255));
  // "$" and "0x" introduce hexadecimal digits and "%" binary ones, so %101 is 5.
  EXPECT_EQ(c.IntLiteralFromText("$FF"), c.NewIntLiteral(255));
  EXPECT_EQ(c.IntLiteralFromText("0x1F"), c.NewIntLiteral(31));
  EXPECT_EQ(c.IntLiteralFromText("%101"), c.NewIntLiteral(5));
  EXPECT_TRUE(messages.empty());

  // The first text is one above the largest signed 64-bit value, so the number cannot even be
  // stored. Callers must still get a symbol that is not null.
  for (const char* text : {"9223372036854775808", "18446744073709551616", "$10000000000000000"}) {
    SCOPED_TRACE(text);
    // Cleared on each pass, so that the count below belongs to this text alone.
    messages.clear();
    TSymbol* literal = c.IntLiteralFromText(text);
    ASSERT_NE(literal, nullptr);
    EXPECT_EQ(c.SettleLiteralType(literal), tcNone);
    EXPECT_EQ(CountOf(305), 1);
  }
}

TEST_F(LiteralTest, ConstantFromText) {
  // A lone letter gives its character code, so "A" is 65. Otherwise the text is read as a number
  // up to the first character that does not fit, so "12a" gives 12.
  EXPECT_EQ(SymbolIntValue(c.ConstantFromText("A")), 65);
  EXPECT_EQ(SymbolIntValue(c.ConstantFromText("12")), 12);
  EXPECT_EQ(SymbolIntValue(c.ConstantFromText("-7")), -7);
  EXPECT_EQ(SymbolIntValue(c.ConstantFromText("$1F")), 31);
  EXPECT_EQ(SymbolIntValue(c.ConstantFromText("12a")), 12);
}

TEST_F(LiteralTest, StringLiteralsEndWithAZeroChar) {
  TSymbol* abc = c.NewStringLiteral("abc");
  ASSERT_TRUE(abc->ArrayBounds);
  EXPECT_EQ(abc->ArrayBounds->Low, 0);
  // Bounds are inclusive: three letters plus the closing zero take the indexes 0 to 3, which makes
  // the size 4.
  EXPECT_EQ(abc->ArrayBounds->High, 3);
  EXPECT_EQ(abc->BaseType, c.TypeChar);
  ASSERT_TRUE(abc->Elements);
  std::vector<int64_t> values;
  for (TSymbol* e : *abc->Elements) values.push_back(SymbolIntValue(e));
  EXPECT_EQ(values, (std::vector<int64_t>{97, 98, 99, 0}));
  EXPECT_EQ(c.SettleLiteralType(abc), tcArray);
  EXPECT_EQ(abc->Size, 4);

  TSymbol* empty = c.NewStringLiteral("");
  // Even an empty string has one element, the closing zero, and that element is already typed as a
  // char.
  ASSERT_EQ(empty->Elements->size(), 1u);
  TSymbol* zero = (*empty->Elements)[0];
  EXPECT_EQ(zero->TypeCode, tcChar);
  EXPECT_EQ(zero->Size, 1);
  EXPECT_EQ(SymbolIntValue(zero), 0);
  EXPECT_NE(c.NewStringLiteral("abc"), abc);  // not pooled
}

TEST_F(LiteralTest, SettlingFollowsOperandClassAndBaseType) {
  TSymbol* flag = c.SymbolPool->NewSymbol();
  flag->OperandClass = ocNamedType;
  flag->BaseType = c.FindBuiltinType("boolean");
  // A named type is settled through its base type, and boolean is stored as a byte.
  EXPECT_EQ(c.SettleLiteralType(flag), tcByte);
  EXPECT_EQ(flag->Size, 1);

  struct Row {
    uint8_t operandClass;
    uint8_t signedness;
    int64_t value;
    uint8_t type;
    int32_t size;
  };
  // Signedness picks between types of equal width. A bit field grows with its value: 8 fits in one
  // byte and 9 needs two. Class 20 has no type of its own and ends as tcNone with size 1.
  const Row rows[] = {
      {ocShort, sgUnsigned, 0, tcByte, 1},  {ocWord, sgSigned, 0, tcInteger, 2},
      {ocLong, sgUnsigned, 0, tcLongWord, 4}, {ocFloat, 0, 0, tcFloat, 4},
      {ocBitField, 0, 9, tcBitField, 2},    {ocBitField, 0, 8, tcBitField, 1},
      {ocField, 0, 305, tcByte, 1},         {ocField, 0, 109, tcWord, 2},
      {ocField, 0, 801, tcByte, 1},         {ocVoid, 0, 0, tcVoid, 1},
      {ocBit, 0, 0, tcBit, 0},              {20, sgSigned, 0, tcNone, 1},
  };
  for (const Row& row : rows) {
    TSymbol* s = c.SymbolPool->NewSymbol();
    s->OperandClass = row.operandClass;
    s->Signedness = row.signedness;
    s->SetIntValue(row.value);
    SCOPED_TRACE(static_cast<int>(row.operandClass));
    EXPECT_EQ(c.SettleLiteralType(s), row.type);
    EXPECT_EQ(s->Size, row.size);
  }
  // A null symbol is accepted and gives tcNone.
  EXPECT_EQ(c.SettleLiteralType(nullptr), tcNone);
}

TEST_F(LiteralTest, SettlingACyclicChainEnds) {
  TSymbol* a = c.SymbolPool->NewSymbol();
  TSymbol* b = c.SymbolPool->NewSymbol();
  a->OperandClass = ocNamedType;
  b->OperandClass = ocNamedType;
  // Each symbol names the other as its base type, so following the chain without a limit would
  // never end.
  a->BaseType = b;
  b->BaseType = a;
  EXPECT_EQ(c.SettleLiteralType(a), tcNone);
}

TEST_F(LiteralTest, OperatorCodes) {
  const char* ops[] = {"*", "div", "mod", "+", "-", "xor", "or", "and", "<<",
                       ">>", "<", ">", ">=", "<=", "=", "<>", "/"};
  // The code is the position in the list, from 0 for "*" to 16 for "/", so reordering the
  // operators would change their codes. An unknown operator gives 255.
  for (uint8_t i = 0; i < std::size(ops); ++i) EXPECT_EQ(TPascalCompiler::OperatorCode(ops[i]), i);
  EXPECT_EQ(TPascalCompiler::OperatorCode("shl"), 255);
}

class FoldTest : public LiteralTest {
 protected:
  TSymbol* Int(int64_t v) { return c.NewIntLiteral(v); }
  // Operands pass through the literal pool, so they are typed like literals in a source text.
  TSymbol* Fold(const char* op, int64_t a, int64_t b) { return c.FoldConstants(op, Int(a), Int(b)); }
};

TEST_F(FoldTest, IntegerOperators) {
  struct Row {
    const char* op;
    int64_t a, b, result;
    uint8_t type;
  };
  // The type follows the result and not the operands: 200 + 100 joins two bytes into a word.
  // Division cuts toward zero and mod keeps the sign of the left side, so -7 gives -3 and -1.
  // Shifting right keeps the sign, and shifting by 64 gives 0.
  const Row rows[] = {
      {"+", 200, 100, 300, tcWord},       {"-", 1, 2, -1, tcShort},
      {"*", 1000, 1000, 1000000, tcLongWord}, {"div", -7, 2, -3, tcShort},
      {"mod", -7, 2, -1, tcShort},        {"/", 7, 2, 3, tcByte},
      {"and", 12, 10, 8, tcByte},         {"or", 12, 10, 14, tcByte},
      {"xor", 12, 10, 6, tcByte},         {"<<", 1, 31, 2147483648LL, tcLongWord},
      {">>", -8, 1, -4, tcShort},         {">>", 256, 4, 16, tcByte},
      {"<<", 1, 64, 0, tcByte},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.op) + " " + std::to_string(row.a));
    TSymbol* r = Fold(row.op, row.a, row.b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SymbolIntValue(r), row.result);
    EXPECT_EQ(r->TypeCode, row.type);
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(FoldTest, DivisionByZeroAndOtherOperatorsDoNotFold) {
  // A null result means "not folded" and comes without a message, so the caller has to deal with
  // it.
  EXPECT_EQ(Fold("div", 7, 0), nullptr);
  EXPECT_EQ(Fold("mod", 7, 0), nullptr);
  EXPECT_EQ(Fold("/", 7, 0), nullptr);
  EXPECT_EQ(Fold("<", 1, 2), nullptr);
  EXPECT_TRUE(messages.empty());

  // A variable is no known constant.
  TSymbol* v = c.SymbolPool->NewSymbol();
  v->SetKind(skVariable);
  v->SetTypeCode(tcByte);
  EXPECT_EQ(c.FoldConstants("+", v, Int(1)), nullptr);
}

TEST_F(FoldTest, ResultsBeyondThirtyTwoBitsAreReported) {
  // The result 4294967296 needs 33 bits. Unlike a division by zero, this returns a symbol, untyped
  // and with one range message.
  TSymbol* r = Fold("<<", 1, 32);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->TypeCode, tcNone);
  EXPECT_EQ(CountOf(305), 1);
}

TEST_F(FoldTest, RealDivisionDependsOnTheExpectedType) {
  // With no expected type on the stack, "/" on two integers divides as integers: 7 / 2 is 3.
  TSymbol* q = Fold("/", 7, 2);
  EXPECT_EQ(SymbolIntValue(q), 3);

  TSymbol* floatTarget = c.SymbolPool->NewSymbol();
  floatTarget->SetTypeCode(tcFloat);
  floatTarget->Size = 4;
  // The top of this stack is the type the expression is expected to have. The push must be matched
  // by a pop, or later folds would still see a float target.
  c.TargetStack.SymbolStackPush(floatTarget);
  TSymbol* f = Fold("/", 7, 2);
  c.TargetStack.SymbolStackPop();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->TypeCode == tcFloat || f->TypeCode == tcDouble);
  EXPECT_DOUBLE_EQ(c.FloatFromSymbol(f), 3.5);
}

TEST_F(FoldTest, FloatOperands) {
  TSymbol* half = c.NewFloatConstant(true, false, 1.5);
  // One float operand makes the result a float, whichever side it stands on.
  TSymbol* sum = c.FoldConstants("+", half, Int(2));
  ASSERT_NE(sum, nullptr);
  EXPECT_DOUBLE_EQ(c.FloatFromSymbol(sum), 3.5);
  TSymbol* product = c.FoldConstants("*", Int(3), half);
  EXPECT_DOUBLE_EQ(c.FloatFromSymbol(product), 4.5);
  EXPECT_TRUE(messages.empty());

  // Bitwise operators need an integral operand.
  EXPECT_EQ(c.FoldConstants("and", half, half), nullptr);
  EXPECT_EQ(CountOf(341), 1);
}

TEST_F(FoldTest, CharAndStringConcatenation) {
  // Joins the elements into text, including the closing zero, so a missing or doubled zero fails
  // the comparison.
  auto chars = [](TSymbol* s) {
    std::string text;
    for (TSymbol* e : *s->Elements) text += static_cast<char>(SymbolIntValue(e));
    return text;
  };
  TSymbol* a = c.SymbolPool->NewSymbol();
  a->SetKind(skLiteral);
  a->OperandClass = ocChar;
  a->SetIntValue('a');
  TSymbol* b = c.SymbolPool->NewSymbol();
  b->SetKind(skLiteral);
  b->OperandClass = ocChar;
  b->SetIntValue('b');

  TSymbol* ab = c.FoldConstants("+", a, b);
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(ab->Name, "ab");
  // The explicit length keeps the zero character, which would otherwise end the C string.
  EXPECT_EQ(chars(ab), std::string("ab\0", 3));

  TSymbol* xy = c.NewStringLiteral("xy");
  // The zero that closes the left string is dropped before joining, so "xy" and "a" give x, y, a
  // and one zero.
  EXPECT_EQ(chars(c.FoldConstants("+", xy, a)), std::string("xya\0", 4));
  EXPECT_EQ(chars(c.FoldConstants("+", b, xy)), std::string("bxy\0", 4));
  TSymbol* joined = c.FoldConstants("+", xy, c.NewStringLiteral("z"));
  EXPECT_EQ(joined->Name, "xyz");
  EXPECT_EQ(chars(joined), std::string("xyz\0", 4));
  EXPECT_TRUE(messages.empty());

  // An array with a number is refused.
  EXPECT_EQ(c.FoldConstants("+", xy, Int(1)), nullptr);
  EXPECT_EQ(CountOf(341), 1);
}

TEST_F(LiteralTest, FloatConstants) {
  // This value is exact in binary, so it can be compared without a rounding error even though the
  // constant is 4 bytes in size.
  TSymbol* f = c.NewFloatConstant(true, false, -2.25);
  EXPECT_EQ(f->Kind, skLiteral);
  EXPECT_FALSE(f->Assignable);
  EXPECT_EQ(f->OperandClass, ocDouble);
  EXPECT_EQ(f->Size, 4);
  EXPECT_DOUBLE_EQ(c.FloatFromSymbol(f), -2.25);
  EXPECT_TRUE(messages.empty());

  // Far above what a 4-byte float can hold (about 3.4e38). The symbol is still returned and the
  // problem shows only as a message.
  TSymbol* huge = c.NewFloatConstant(true, false, 1e300);
  EXPECT_NE(huge, nullptr);
  EXPECT_EQ(CountOf(305), 1);
}

TEST_F(LiteralTest, SizesOfTypes) {
  // An array of 10 words measures 20 and keeps that size.
  TSymbol* array = c.SymbolPool->NewSymbol();
  // The bounds 0 and 9 are inclusive, so there are 10 elements of 2 bytes each.
  array->ArrayBounds = std::make_unique<TArrayContent>(0, 9);
  array->BaseType = c.FindBuiltinType("word");
  EXPECT_EQ(c.SettleLiteralType(array), tcArray);
  EXPECT_EQ(array->Size, 20);

  // A union without a stored size measures 0; a record sums its members.
  TSymbol* u = c.SymbolPool->NewSymbol();
  u->OperandClass = ocUnion;
  EXPECT_EQ(c.SettleLiteralType(u), tcUnion);
  EXPECT_EQ(u->Size, 0);

  TSymbol* record = c.SymbolPool->NewSymbol();
  record->OperandClass = ocRecord;
  record->Members = std::make_shared<TSymbolList>();
  for (const char* type : {"byte", "longint", "word"}) {
    TSymbol* m = c.SymbolPool->NewSymbol();
    m->OperandClass = ocNamedType;
    m->BaseType = c.FindBuiltinType(type);
    record->Members->push_back(m);
  }
  EXPECT_EQ(c.SettleLiteralType(record), tcRecord);
  // Members are packed without padding: 1 + 4 + 2 = 7.
  EXPECT_EQ(record->Size, 7);

  // A member of the record's own type is refused.
  TSymbol* self = c.SymbolPool->NewSymbol();
  self->BaseType = record;
  TSymbol* again = c.SymbolPool->NewSymbol();
  again->OperandClass = ocRecord;
  again->Members = std::make_shared<TSymbolList>(TSymbolList{self});
  // The member is pointed back at its own record only now, because the record had to exist first.
  // Adding up sizes would then never end, so the cycle has to be found and reported once.
  self->BaseType = again;
  c.SettleLiteralType(again);
  EXPECT_EQ(CountOf(345), 1);
}

}  // namespace
}  // namespace test_literals
}  // namespace qb
