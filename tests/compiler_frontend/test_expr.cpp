// Expressions: literals and their types, string literals, indexes, folding
// while parsing, relations, and the operand helpers of selectors.
#include "test_stmt_support.h"

#include "compiler/model/symbol_utils.h"

namespace qb {
namespace test_expr {
namespace {

using testing_support::StmtFixture;

// Compiles short programs over one common set of variables and checks what the expression parser
// makes of literals, indexes, members, divisions and relations. In many tests an assignment serves
// as the probe: the program stores the expression into a variable, and StoredInto then finds the
// copy in the machine's instruction list and answers its source symbol. Other tests look for
// messages by number and text, or call the parser, the hash and the line splitter directly. The
// fixture's compiler c is shared within a test, so StoredInto sees the instructions of the latest
// Compile.
class ExprTest : public StmtFixture {
 protected:
  // The source operand of the last copy into the named variable.
  const TSymbol* StoredInto(const std::string& name) const {
    // Stays null when nothing is copied into the variable. An instruction that computes straight
    // into it with another operator does not count as a copy.
    const TSymbol* found = nullptr;
    for (int32_t k = 0; k < c.Machine->Count(); ++k) {
      const TinstMIR* i = c.Machine->Items(k);
      // Dest can be null, so it is tested before its name is read.
      if (i->Kind == ikAssign && i->Operator == opCopy && i->Dest != nullptr &&
          i->Dest->Name == name)
        found = i->Src1;
    }
    return found;
  }
};

// Placed before the body of nearly every program below, so a changed type or array length here
// shifts the expected types, offsets and range errors of many tests.
const char* const kDims =
    "dim x, y as byte\n"
    "dim w as word\n"
    "dim l as longword\n"
    "dim li as longint\n"
    "dim f as float\n"
    "dim a as byte[10]\n"
    "dim ws as word[4]\n"
    "dim t as char[10]\n"
    "dim ch as char\n";

TEST_F(ExprTest, IntegerLiteralsTakeTheSmallestTypeThatHoldsThem) {
  struct Case {
    const char* literal;
    uint8_t type;
    int64_t value;
  };
  // The rows sit on both sides of the type limits: 255 is a byte and 256 a word, -128 a short and
  // -129 an integer. The last three are folded while parsing: 7 / 2 drops its fraction for an
  // integer target, 1 << 31 is 2147483648 and too large for a signed 32-bit type, and "not 5" is
  // taken within a byte, 255 - 5 = 250.
  const Case cases[] = {{"255", tcByte, 255},
                        {"256", tcWord, 256},
                        {"65535", tcWord, 65535},
                        {"65536", tcLongWord, 65536},
                        {"-1", tcShort, -1},
                        {"-128", tcShort, -128},
                        {"-129", tcInteger, -129},
                        {"-32769", tcLongInt, -32769},
                        {"$FF", tcByte, 255},
                        {"0x1F", tcByte, 31},
                        {"%101", tcByte, 5},
                        {"7 / 2", tcByte, 3},
                        {"1 << 31", tcLongWord, 2147483648LL},
                        {"not 5", tcByte, 250}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.literal);
    // Negative values go to the signed 32-bit variable and the others to the unsigned one. Both
    // hold every value assigned to them, so no range error hides the literal's own type.
    const std::string target = k.value < 0 ? "li" : "l";
    ASSERT_EQ(Compile(Program(kDims, target + " = " + k.literal + "\n")), 0) << MessageText();
    const TSymbol* value = StoredInto(target);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Kind, skLiteral);
    EXPECT_EQ(value->TypeCode, k.type);
    EXPECT_EQ(value->IntValue(), k.value);
  }
}

TEST_F(ExprTest, LiteralsBeyondTheirRangeAreReported) {
  // 4294967296 is 2^32, one more than a longword can hold.
  Compile(Program(kDims, "l = 4294967296\n"));
  ASSERT_EQ(CountOf(305), 1) << MessageText();
  EXPECT_TRUE(HasMessage(305, "\"4294967296\"")) << MessageText();
  // 33 binary digits.
  Compile(Program(kDims, "l = %111111111111111111111111111111111\n"));
  EXPECT_EQ(CountOf(305), 1) << MessageText();
  // 2^63 and more have no integer type.
  Compile(Program(kDims, "l = 9223372036854775808\n"));
  EXPECT_EQ(CountOf(305), 1) << MessageText();
}

TEST_F(ExprTest, TheSameIntegerLiteralIsOneSymbol) {
  ASSERT_EQ(Compile(Program(kDims, "x = 7\ny = 7\n")), 0) << MessageText();
  ASSERT_NE(StoredInto("x"), nullptr);
  // The pointers are compared, not the values. As both uses share one symbol, changing it for one
  // of them would change the other too.
  EXPECT_EQ(StoredInto("x"), StoredInto("y"));
}

TEST_F(ExprTest, StringLiterals) {
  // One character is a char constant.
  ASSERT_EQ(Compile(Program(kDims, "ch = \"A\"\n")), 0) << MessageText();
  const TSymbol* a = StoredInto("ch");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->TypeCode, tcChar);
  EXPECT_EQ(a->IntValue(), 65);

  // Two or more are a char array ending in 0.
  Compile(Program(kDims, ""));
  // The leading "=" is merely the token in front of the literal; parsing begins with what follows
  // it.
  testing_support::CompilerFixture::Tokens(c, "= \"AB\"");
  TSymbol* ab = c.ParseStringLiteral(nullptr);
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(ab->Kind, skLiteral);
  EXPECT_EQ(ab->TypeCode, tcArray);
  ASSERT_TRUE(ab->ArrayBounds);
  EXPECT_EQ(ab->ArrayBounds->Low, 0);
  // Two characters and the ending 0.
  EXPECT_EQ(ab->ArrayBounds->Count, 3);
  ASSERT_TRUE(ab->Elements);
  ASSERT_EQ(ab->Elements->size(), 3u);
  EXPECT_EQ((*ab->Elements)[0]->IntValue(), 'A');
  EXPECT_EQ((*ab->Elements)[1]->IntValue(), 'B');
  EXPECT_EQ((*ab->Elements)[2]->IntValue(), 0);
  EXPECT_EQ(ab->AsmName, "AB");
  // The hash is written as a signed 32-bit number, so a value of 2^31 or more puts a minus sign
  // into the name.
  EXPECT_EQ(ab->Name, "?AB" + std::to_string(static_cast<int32_t>(TPascalCompiler::StringHash("AB"))));
}

TEST_F(ExprTest, StringHashIsTheOneAtATimeHash) {
  // Published values of the one-at-a-time hash, and two computed apart from
  // a := (a + c) * 1025; a := a xor (a shr 6); then * 9, xor shr 11, * 32769.
  const struct {
    const char* text;
    uint32_t hash;
  } cases[] = {{"", 0u},
               {"a", 0xCA2E9442u},
               {"The quick brown fox jumps over the lazy dog", 0x519E91F5u},
               {"A", 0x820103F0u},
               {"\xE4\xF6\xFC", 0x165989F8u}};
  // The last row has bytes above 127, for which the result depends on whether a char is added as
  // signed or unsigned.
  for (const auto& k : cases) EXPECT_EQ(TPascalCompiler::StringHash(k.text), k.hash) << k.text;
}

TEST_F(ExprTest, IndexesCountFromTheLowBound) {
  const std::string dims = std::string(kDims) + "dim r as byte[1..10]\n";
  ASSERT_EQ(Compile(Program(dims, "x = r[3]\n")), 0) << MessageText();
  const TSymbol* element = StoredInto("x");
  ASSERT_NE(element, nullptr);
  // Offsets are counted from the low bound: r starts at 1, so r[3] lies (3 - 1) * 1 = 2 bytes in.
  EXPECT_EQ(element->Offset, 2);
  // A word array element at index 2 lies at offset 4.
  ASSERT_EQ(Compile(Program(kDims, "w = ws[2]\n")), 0) << MessageText();
  element = StoredInto("w");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->Offset, 4);
  EXPECT_NE(element->Name.find("+4"), std::string::npos) << element->Name;

  // One index above the high bound and, below, one under the low bound; 0 is refused because r
  // begins at 1.
  Compile(Program(dims, "x = r[11]\n"));
  EXPECT_TRUE(HasMessage(305, "\"11\"")) << MessageText();
  Compile(Program(dims, "x = r[0]\n"));
  EXPECT_TRUE(HasMessage(305, "\"0\"")) << MessageText();
}

TEST_F(ExprTest, IndexTypesHoldBothBounds) {
  struct Case {
    int32_t low, high;
    const char* type;
  };
  // A negative low bound calls for a signed type, and the high bound must then fit it too: -1..128
  // is an integer because a short ends at 127, and -5..40000 is a longint because an integer ends
  // at 32767.
  const Case cases[] = {{0, 255, "byte"},      {0, 256, "word"},       {0, 65536, "dword"},
                        {-128, 127, "short"},  {-1, 128, "integer"},   {-5, 40000, "longint"},
                        {-129, 10, "integer"}, {-40000, 0, "longint"}, {1, 10, "byte"}};
  for (const Case& k : cases) {
    TSymbol array;
    // Nothing but the bounds is set on this symbol, so the answer rests on them alone.
    array.ArrayBounds = std::make_unique<TArrayContent>(k.low, k.high);
    EXPECT_EQ(c.IndexTypeOf(&array)->Name, k.type) << k.low << ".." << k.high;
  }
}

TEST_F(ExprTest, DivisionFollowsTheTarget) {
  ASSERT_EQ(Compile(Program(kDims, "f = 7 / 2\nx = 7 / 2\n")), 0) << MessageText();
  // The same 7 / 2 keeps its fraction for the float target and loses it for the byte target.
  EXPECT_FLOAT_EQ(static_cast<float>(SymbolFloatValue(StoredInto("f"))), 3.5f);
  EXPECT_EQ(StoredInto("x")->IntValue(), 3);
  // Variables: "/" between integers into an integer target is "div".
  ASSERT_EQ(Compile(Program(kDims, "x = y / 2\nf = y / 2\n")), 0) << MessageText();
  std::vector<const TinstMIR*> divisions;
  for (int32_t k = 0; k < c.Machine->Count(); ++k)
    if (c.Machine->Items(k)->Operator == opDiv) divisions.push_back(c.Machine->Items(k));
  ASSERT_EQ(divisions.size(), 2u);
  // Instructions follow the source, so the first division is the one for x; it is carried out in
  // the byte type of its target.
  EXPECT_EQ(divisions[0]->Dest->TypeCode, tcByte);
  EXPECT_EQ(divisions[0]->Width, OperandTypeIndex(tcByte));
}

TEST_F(ExprTest, RelationsAreComparisonsOnlyInConditionsAndAssignments) {
  // In a condition "=" compares.
  ASSERT_EQ(Compile(Program(kDims, "if x = 3 then\n  y = 1\nend if\n")), 0) << MessageText();
  bool compared = false;
  for (int32_t k = 0; k < c.Machine->Count(); ++k)
    compared = compared || c.Machine->Items(k)->Operator == opEqual;
  EXPECT_TRUE(compared);
  // One comparison per relation: the second "=" is left to the caller.
  Compile(Program(kDims, "if x = 3 = y then\nend if\n"));
  // After "x = 3" the condition is complete and "then" is expected, so the second "=" is what the
  // message reports.
  EXPECT_TRUE(HasMessage(304, "\"then\" but \"=\"")) << MessageText();
  // Outside conditions and assignments the relation ends before "=".
  Compile(Program(kDims, ""));
  testing_support::CompilerFixture::Tokens(c, "return x = 3");
  TSymbol* value = c.ParseExpression(nullptr);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->Name, "x");
  // The expression ended at x, and the "=" is still unread as the next token for the caller.
  EXPECT_EQ(c.Parser->LookaheadToken().LowText, "=");
}

TEST_F(ExprTest, BitSelectionOfConstantsFolds) {
  ASSERT_EQ(Compile(Program(std::string(kDims) + "const K as byte = 12\n",
                            "x = K.3\ny = K.0\nx.1 = 1\ny = x.2\n")),
            0)
      << MessageText();
  // The folded selections leave the later ones on variables intact.
  std::vector<std::string> lines;
  const std::string body = MainBody();
  // K is 12, binary 1100, so K.3 folds to 1 and K.0 to 0. Both arrive as plain byte constants,
  // while the selections on x keep their bit.
  EXPECT_NE(body.find("x <- 1:byte"), std::string::npos) << body;
  EXPECT_NE(body.find("y <- 0:byte"), std::string::npos) << body;
  EXPECT_NE(body.find("x.b1 <- 1:byte"), std::string::npos) << body;
  EXPECT_NE(body.find("y <- x.b2"), std::string::npos) << body;
}

TEST_F(ExprTest, MembersLieAtTheirOffsets) {
  const std::string dims =
      "structure S\n  dim m as byte\n  dim n as word\nend structure\n"
      "dim s as S\n" + std::string(kDims);
  ASSERT_EQ(Compile(Program(dims, "w = s.n\nx = s.m\n")), 0) << MessageText();
  const TSymbol* n = StoredInto("w");
  ASSERT_NE(n, nullptr);
  // n follows the one-byte m directly; a word member is not aligned to an even offset.
  EXPECT_EQ(n->Offset, 1);
  EXPECT_EQ(n->TypeCode, tcWord);
  EXPECT_EQ(StoredInto("x")->Offset, 0);
  Compile(Program(dims, "w = s.zz\n"));
  EXPECT_TRUE(HasMessage(303, "\"zz\"")) << MessageText();
}

TEST_F(ExprTest, SplitAsmLineSplitsMnemonicAndOperands) {
  std::string mnemonic;
  std::vector<std::string> operands;
  // The last argument is the index of the last operand wanted: 1 asks for two operands, 0 for one.
  TPascalCompiler::SplitAsmLine("LDI R16, 5", mnemonic, operands, 1);
  EXPECT_EQ(mnemonic, "LDI");
  ASSERT_EQ(operands.size(), 2u);
  EXPECT_EQ(operands[0], "R16");
  EXPECT_EQ(operands[1], "5");
  TPascalCompiler::SplitAsmLine("ST\tX+ ,\tr1, r2", mnemonic, operands, 0);
  EXPECT_EQ(mnemonic, "ST");
  // Only the first operand was asked for, so "r1, r2" is dropped, and the blank and tabs around
  // "X+" are trimmed away.
  ASSERT_EQ(operands.size(), 1u);
  EXPECT_EQ(operands[0], "X+");
  TPascalCompiler::SplitAsmLine("NOP", mnemonic, operands, 1);
  EXPECT_EQ(mnemonic, "NOP");
  // A line without operands still fills the requested entry, with an empty text.
  EXPECT_EQ(operands[0], "");
  // An empty line changes nothing.
  TPascalCompiler::SplitAsmLine("", mnemonic, operands, 1);
  // NOP is left over from the call before, so after an empty line the outputs say nothing about
  // that line.
  EXPECT_EQ(mnemonic, "NOP");
}

}  // namespace
}  // namespace test_expr
}  // namespace qb
