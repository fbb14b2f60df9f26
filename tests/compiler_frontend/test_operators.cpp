// Operator frames and result-width narrowing, result types of the binary
// operators, type compatibility of constants and routine signatures.
#include "test_stmt_support.h"

#include "compiler/model/symbol_utils.h"

namespace qb {
namespace test_operators {
namespace {

using testing_support::StmtFixture;

class OperatorTest : public StmtFixture {
 protected:
  // The first instruction with this operator.
  const TinstMIR* First(uint8_t op) const {
    for (int32_t k = 0; k < c.Machine->Count(); ++k)
      if (c.Machine->Items(k)->Kind == ikAssign && c.Machine->Items(k)->Operator == op)
        return c.Machine->Items(k);
    return nullptr;
  }
};

const char* const kDims =
    "dim x, y as byte\n"
    "dim a, b, d, w as word\n"
    "dim s1 as short\n"
    "dim i as integer\n"
    "dim l as longword\n"
    "dim f as float\n"
    "dim ch, ch2 as char\n";

TEST_F(OperatorTest, FramesMarkWhatMayBeComputedNarrow) {
  struct Case {
    const char* body;
    uint8_t op;
    bool narrow;
  };
  const Case cases[] = {
      {"x = a + b\n", opAdd, true},
      {"w = a + b\n", opAdd, false},  // the target is as wide as the sum
      {"x = a + b * d\n", opMul, true},
      {"x = a + b * d\n", opAdd, true},
      {"x = a + b div d\n", opDiv, false},
      {"x = a + b div d\n", opAdd, true},
      {"x = (a + b) div d\n", opAdd, false},
      {"x = a * (b + d)\n", opAdd, true},
      {"x = a >> 2\n", opShr, false},
      {"x = a << 2\n", opShl, true},
      {"x = (a + b) >> 2\n", opAdd, false},
      {"x = a and b\n", opAnd, true},
      {"y = a + b < d\n", opAdd, false},
      {"x = not a\n", opBitNot, true},
      {"x = a + f\n", opAdd, false},  // a float conversion keeps its relation wide
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body);
    ASSERT_EQ(Compile(Program(kDims, k.body)), 0) << MessageText();
    const TinstMIR* i = First(k.op);
    ASSERT_NE(i, nullptr) << MainBody();
    EXPECT_EQ(i->OwnWidth == 0, k.narrow) << MainBody();
  }
}

TEST_F(OperatorTest, PushFrameWalksBackOverNestedRelations) {
  TOptimiztionLst list;
  // a + (b * c) <  ...: the multiplication inside parentheses stays narrow
  // under an outer addition, a comparison widens what came before it.
  c.PushFrame(list, -10);
  c.PushFrame(list, -10);
  c.PushFrame(list, 15);
  c.PushFrame(list, -100);
  c.PushFrame(list, 12);
  EXPECT_TRUE(list.Frames[2].Truncatable);
  EXPECT_TRUE(list.Frames[4].Truncatable);
  c.PushFrame(list, 9);
  EXPECT_FALSE(list.Frames[4].Truncatable);
  EXPECT_FALSE(list.Frames[2].Truncatable);
  EXPECT_FALSE(list.Frames[5].Truncatable);
  // Kinds 0 to 3 and 16 to 18 are appended as they come.
  c.PushFrame(list, 17);
  EXPECT_FALSE(list.Frames.back().Truncatable);
  c.PushFrame(list, 16);
  EXPECT_TRUE(list.Frames.back().Truncatable);
  EXPECT_EQ(TPascalCompiler::PrecedenceClass(12), 2);
  EXPECT_EQ(TPascalCompiler::PrecedenceClass(9), 1);
  EXPECT_EQ(TPascalCompiler::PrecedenceClass(18), 4);
  EXPECT_EQ(TPascalCompiler::PrecedenceClass(14), 3);
  EXPECT_EQ(TPascalCompiler::PrecedenceClass(-10), -10);
}

TEST_F(OperatorTest, ResultTypesFollowTheUsualConversions) {
  struct Case {
    const char* body;
    uint8_t op;
    uint8_t type;  // of the instruction's destination
  };
  const Case cases[] = {
      {"i = x + s1\n", opAdd, tcInteger},   // byte + short is short, promoted to integer
      {"s1 = x + s1\n", opAdd, tcShort},
      {"w = x + y\n", opAdd, tcWord},       // promoted one step for the word target
      {"x = x + y\n", opAdd, tcByte},
      {"l = a * b\n", opMul, tcLongWord},
      {"if ch + ch2 > 3 then\nend if\n", opAdd, tcByte},  // chars add as numbers
      {"f = a + f\n", opAdd, tcFloat},
      {"x = a - i\n", opSub, tcInteger},    // unsigned with signed becomes signed
      {"w = a << 2\n", opShl, tcWord},
      {"y = a < b\n", opLess, tcByte},      // comparisons give a boolean byte
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body);
    ASSERT_EQ(Compile(Program(kDims, k.body)), 0) << MessageText();
    const TinstMIR* i = First(k.op);
    ASSERT_NE(i, nullptr) << MainBody();
    EXPECT_EQ(i->Dest->TypeCode, k.type) << MainBody();
  }
}

// A parameter passed by reference holds an address, but as an operand it
// stands for the variable it refers to: its type and size are those of that
// variable, so a longint reached by reference adds as a longint (never
// promoted past its own width into float) and a byte by reference still
// widens for a word target.
TEST_F(OperatorTest, ByReferenceOperandsStandForTheirVariables) {
  struct Case {
    const char* params;
    const char* body;
    uint8_t op;
    uint8_t type;  // of the instruction's destination
    int32_t size;
  };
  const Case cases[] = {
      {"dim byref t as longint, dim k as integer", "t = t + k", opAdd, tcLongInt, 4},
      {"dim byref t as longword", "t = t * 3", opMul, tcLongWord, 4},
      {"dim byref t as longint", "o = t - 8", opSub, tcLongInt, 4},
      {"dim byref t as longint", "o = t div 7", opDiv, tcLongInt, 4},
      {"dim byref t as longint", "o = t and 255", opAnd, tcLongInt, 4},
      {"dim byref t as longword, dim byref k as integer", "o = t + k", opAdd, tcLongInt, 4},
      {"dim byref t as longint, dim byref u as longint", "o = t + u", opAdd, tcLongInt, 4},
      {"dim byref b as byte", "w = b + 200", opAdd, tcWord, 2},
      {"dim byref b as byte", "x = b + 1", opAdd, tcByte, 1},
      {"dim byref s as short", "i = s * 300", opMul, tcInteger, 2},
      {"dim byref i as integer", "o = i * 1000", opMul, tcLongInt, 4},
      {"dim byref t as longint", "f = t + 1", opAdd, tcFloat, 4},
      {"dim byref g as float", "f = g * 2", opMul, tcFloat, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.params) + ": " + k.body);
    const std::string program = std::string(kDims) + "dim o as longint\n" + "sub procedure r(" + k.params +
                                ")\n  " + k.body + "\nend sub\n";
    ASSERT_EQ(Compile(Program(program, "")), 0) << MessageText();
    const TinstMIR* i = First(k.op);
    ASSERT_NE(i, nullptr) << Ir();
    EXPECT_EQ(i->Dest->TypeCode, k.type) << Ir();
    EXPECT_EQ(i->Dest->Size, k.size) << Ir();
    EXPECT_FALSE(HasMessage(1009)) << MessageText();  // no implicit cast back from float
  }
}

// A comparison of a by-reference integer with a floating value converts the
// referred variable: the conversion reads the parameter itself.
TEST_F(OperatorTest, ByReferenceOperandsConvertForFloatingComparisons) {
  ASSERT_EQ(Compile(Program(std::string(kDims) + "sub procedure r(dim byref t as longint)\n"
                                                 "  if t > 1.5 then\n    x = 1\n  end if\nend sub\n",
                            "")),
            0)
      << MessageText();
  const TinstMIR* cast = First(opTypeCast);
  ASSERT_NE(cast, nullptr) << Ir();
  ASSERT_NE(cast->Src1, nullptr);
  EXPECT_EQ(cast->Dest->TypeCode, tcFloat) << Ir();
  // The value loaded through the parameter's address, as a longint.
  EXPECT_EQ(cast->Src1->TypeCode, tcLongInt) << Ir();
  EXPECT_EQ(cast->Src1->Size, 4) << Ir();
  const TinstMIR* load = First(opDeref);
  ASSERT_NE(load, nullptr) << Ir();
  EXPECT_EQ(load->Dest, cast->Src1) << Ir();
  ASSERT_NE(load->Src1, nullptr);
  EXPECT_TRUE(load->Src1->ByRef) << Ir();
  EXPECT_EQ(load->Src1->StorageClass, scParameter) << Ir();
  const TinstMIR* greater = First(opGreater);
  ASSERT_NE(greater, nullptr) << Ir();
  EXPECT_EQ(greater->Src1, cast->Dest) << Ir();
}

TEST_F(OperatorTest, OperandChecksRefuseWrongTypes) {
  struct Case {
    const char* body;
    int32_t number;
    const char* text;
  };
  const Case cases[] = {
      {"x = a div f\n", 341, "Operator \"div\""},
      {"x = f and a\n", 341, "Operator \"and\""},
      {"w = ch + ch2\nch = ch + ch2\n", 327, "Incompatible types"},
      {"x = not f\n", 375, "\"not\""},
      {"x = -f + -ch\n", 0, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body);
    Compile(Program(kDims, k.body));
    if (k.number == 0) {
      EXPECT_TRUE(Errors().empty()) << MessageText();
      continue;
    }
    EXPECT_TRUE(HasMessage(k.number, k.text)) << MessageText();
  }
}

TEST_F(OperatorTest, ConstantsMustFitTheirTarget) {
  struct Case {
    const char* type;
    const char* value;
    bool fits;
  };
  const Case cases[] = {
      {"byte", "255", true},      {"byte", "256", false},      {"byte", "-1", false},
      {"short", "127", true},     {"short", "255", false},     {"short", "-128", true},
      {"char", "200", true},      {"word", "65535", true},     {"word", "-1", false},
      {"integer", "32767", true}, {"integer", "40000", false}, {"longint", "-129", true},
      {"longword", "4294967295", true},                        {"bit", "1", true},
      {"bit", "2", false},        {"float", "70000", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.type) + " " + k.value);
    Compile("program p\ndim v as " + std::string(k.type) + "\nmain:\nv = " + k.value + "\nend.\n");
    if (k.fits) {
      EXPECT_TRUE(Errors().empty()) << MessageText();
    } else {
      EXPECT_TRUE(HasMessage(305, std::string("\"") + k.value + "\" to \"" + k.type + "\""))
          << MessageText();
    }
  }
}

TEST_F(OperatorTest, SignaturesCarryTheResultParametersAndFrameSpace) {
  ASSERT_EQ(Compile("program p\n"
                    "sub function one(dim v as byte) as word\n  result = v\nend sub\n"
                    "sub procedure none()\nend sub\n"
                    "sub procedure three(dim a as byte, dim byref b as word, dim c as byte)\n"
                    "end sub\n"
                    "main:\nend.\n"),
            0)
      << MessageText();
  TSymbol* one = c.FindAnyRoutine("one");
  TSymbol* none = c.FindAnyRoutine("none");
  TSymbol* three = c.FindAnyRoutine("three");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(none, nullptr);
  ASSERT_NE(three, nullptr);
  const int32_t space = RoutineOf(one)->Routine->FrameSpace;
  EXPECT_EQ(c.SignatureValues(one), (std::vector<int32_t>{TypeIndexOf(tcWord), space}));
  EXPECT_EQ(c.SignatureValues(none), (std::vector<int32_t>{space}));
  EXPECT_EQ(c.SignatureValues(three),
            (std::vector<int32_t>{-1, TypeIndexOf(tcByte), TypeIndexOf(tcWord) + 50, space}));
  EXPECT_EQ(c.CallSignatureText(one), "01" + std::string("0") + std::to_string(space));
  EXPECT_TRUE(c.SameRoutineSignature(one, one));
  EXPECT_FALSE(c.SameRoutineSignature(one, three));
}

TEST_F(OperatorTest, StaticConversionOfConstants) {
  Compile(Program(kDims, ""));
  TSymbol* target = c.NewTemp();
  target->OperandClass = ocByte;
  target->Signedness = sgUnsigned;
  c.SettleLiteralType(target);
  EXPECT_EQ(c.ConvertStatically(target, c.NewIntLiteral(0x1234)), 0);
  EXPECT_EQ(target->Kind, skLiteral);
  EXPECT_EQ(target->IntValue(), 0x34);

  TSymbol* signedTarget = c.NewTemp();
  signedTarget->OperandClass = ocShort;
  signedTarget->Signedness = sgSigned;
  c.SettleLiteralType(signedTarget);
  EXPECT_EQ(c.ConvertStatically(signedTarget, c.NewIntLiteral(200)), 0);
  EXPECT_EQ(signedTarget->IntValue(), -56);

  // A float constant into an integer is truncated toward zero.
  TSymbol* fromFloat = c.NewTemp();
  fromFloat->OperandClass = ocWord;
  fromFloat->Signedness = sgSigned;
  c.SettleLiteralType(fromFloat);
  EXPECT_EQ(c.ConvertStatically(fromFloat, c.NewFloatConstant(true, false, -2.75)), 0);
  EXPECT_EQ(fromFloat->IntValue(), -2);

  // A variable smaller than the target needs code.
  TSymbol* wide = c.NewTemp();
  wide->OperandClass = ocWord;
  wide->Signedness = sgUnsigned;
  c.SettleLiteralType(wide);
  EXPECT_EQ(c.ConvertStatically(wide, c.FindSymbol("x")), 1);
}

}  // namespace
}  // namespace test_operators
}  // namespace qb
