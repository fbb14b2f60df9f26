// Statements compile into the intermediate code the golden files hold; bad
// statements give their message at their line and column.
//
// The golden files are tests/golden/compiler_frontend/ir/<case>.txt. After a
// deliberate change of the emitted code, run the test with
// QB_UPDATE_GOLDEN=1 to rewrite them, and review the difference.
#include <cstdlib>
#include <filesystem>

#include "test_stmt_support.h"

namespace qb {
namespace {

using testing_support::StmtFixture;

class StmtTest : public StmtFixture {};

const char* const kDims =
    "dim x, y, n, b1 as byte\n"
    "dim a, b, c, w as word\n"
    "dim s1 as short\n"
    "dim i as integer\n"
    "dim f as float\n"
    "dim p, q as ^word\n"
    "dim bb, cc as bit\n"
    "dim t as char[10]\n";

struct GoldenCase {
  const char* name;
  const char* body;
};

// Each case is a body of main over kDims; its golden file holds the body's
// intermediate code.
const GoldenCase kGolden[] = {
    // An empty while loops on its own condition: one conditional jump back.
    {"while_empty", "while x < 3\nwend\n"},
    {"while_body", "while x < 3\n  x = x + 1\nwend\n"},
    // An empty do loop jumps back while the negated condition holds.
    {"do_empty", "do\nloop until x = 5\n"},
    {"do_body", "do\n  x = x + 1\nloop until x = 5\n"},
    // A constant limit with step 1 jumps back to the body; step 2 to the test.
    {"for_to", "for n = 1 to 10\n  x = x + n\nnext n\n"},
    {"for_step", "for n = 1 to 10 step 2\nnext n\n"},
    {"for_variable_limit", "for n = 1 to y\nnext n\n"},
    {"if_then", "if x > 3 then\n  y = 1\nend if\n"},
    {"if_else", "if x = y then\n  y = 1\nelse\n  y = 2\nend if\n"},
    // Two values: the first comparison is followed by a jump to the match.
    {"select_case",
     "select case x\n  case 1, 2\n    y = 3\n  case 7\n    y = 4\n  case else\n    y = 0\n"
     "end select\n"},
    {"break_continue",
     "while x < 10\n  if x = 3 then\n    continue\n  end if\n  if x = 8 then\n    break\n"
     "  end if\n  x = x + 1\nwend\n"},
    {"labels", "again:\n  x = x + 1\n  if x < 4 then\n    y = 0\n  end if\n"},
    // Bit 3 of a byte and bit 11 of a word go through bit aliases.
    {"bit_assign_constant", "x.3 = 1\nw.11 = 0\n"},
    {"bit_assign_variable", "x.n = b1\n"},
    {"bit_assign_variable_constant", "x.n = 1\nx.n = 0\n"},
    {"bit_select", "y = x.3\ny = x.n\n"},
    // The byte target keeps the word addition at one byte (own width off).
    {"narrow_add", "x = a + b\n"},
    {"narrow_mul", "x = a + b * c\n"},
    {"narrow_div", "x = a + b div c\n"},
    {"narrow_parenthesised", "x = (a + b) div c\n"},
    {"narrow_comparison", "b1 = a + b < c\n"},
    {"widen_byte_short", "w = x + s1\n"},
    {"not_variable", "y = not x\nbb = not cc\n"},
    // A pointer to word plus 3 adds 6; the difference of two counts words.
    {"pointer_arithmetic", "p = p + 3\nw = p - q\n"},
    {"float_conversion", "f = w\nw = f\nf = f + x\n"},
    {"bits", "b1 = bb and x\nbb = bb = 1\nbb = bb xor cc\n"},
    {"casts", "w = word(x)\nx = byte(a)\n"},
    {"shifts", "w = a << 3\nx = y >> 1\n"},
    {"negation", "i = -i\ni = -5\n"},
    {"array_element", "t[2] = 65\ny = t[9]\n"},
};

std::string GoldenPath(const std::string& name) {
  return std::string(QB_TEST_DATA_DIR) + "/golden/compiler_frontend/ir/" + name + ".txt";
}

TEST_F(StmtTest, BodiesCompileToTheGoldenIntermediateCode) {
  const bool update = std::getenv("QB_UPDATE_GOLDEN") != nullptr;
  for (const GoldenCase& k : kGolden) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(Compile(Program(kDims, k.body)), 0) << MessageText();
    const std::string text = std::string("; ") + k.name + "\n" + MainBody();
    if (update) {
      std::ofstream(GoldenPath(k.name), std::ios::binary) << text;
      continue;
    }
    const std::string expected = ReadFile(GoldenPath(k.name));
    ASSERT_FALSE(expected.empty()) << "missing golden file " << GoldenPath(k.name);
    EXPECT_EQ(text, expected);
  }
}

TEST_F(StmtTest, EmptyLoopsCollapseIntoOneConditionalJump) {
  ASSERT_EQ(Compile(Program(kDims, "while x < 3\nwend\n")), 0) << MessageText();
  int jumps = 0;
  for (int32_t k = 0; k < c.Machine->Count(); ++k) {
    const TinstMIR* i = c.Machine->Items(k);
    if (i->Kind == ikGoto) ADD_FAILURE() << "unexpected goto";
    if (i->Kind != ikCondJump) continue;
    ++jumps;
    EXPECT_EQ(i->Operator, opCopy);
    // The jump goes back to the label placed right before the condition.
    const TinstMIR* top = c.Machine->Items(k - 2);
    ASSERT_EQ(top->Kind, ikLabel);
    EXPECT_EQ(i->Target, top->Target);
  }
  EXPECT_EQ(jumps, 1);

  ASSERT_EQ(Compile(Program(kDims, "do\nloop until x = 5\n")), 0) << MessageText();
  jumps = 0;
  for (int32_t k = 0; k < c.Machine->Count(); ++k) {
    const TinstMIR* i = c.Machine->Items(k);
    if (i->Kind != ikCondJump) continue;
    ++jumps;
    EXPECT_EQ(i->Operator, opNot);
  }
  EXPECT_EQ(jumps, 1);
}

TEST_F(StmtTest, BitAliasesNameTheBitAndItsByte) {
  ASSERT_EQ(Compile(Program(kDims, "x.3 = 1\nw.11 = 0\n")), 0) << MessageText();
  std::vector<const TSymbol*> aliases;
  for (int32_t k = 0; k < c.Machine->Count(); ++k) {
    const TinstMIR* i = c.Machine->Items(k);
    if (i->Kind == ikAssign && i->Dest != nullptr && i->Dest->TypeCode == tcSBit)
      aliases.push_back(i->Dest);
  }
  ASSERT_EQ(aliases.size(), 2u);
  EXPECT_EQ(aliases[0]->Name, "x.b3");
  EXPECT_EQ(aliases[0]->BitPos, 3);
  EXPECT_EQ(aliases[0]->Offset, 0);
  EXPECT_EQ(aliases[0]->Size, 0);
  EXPECT_EQ(aliases[0]->OperandClass, ocSBit);
  EXPECT_EQ(aliases[1]->Name, "w.b3");
  EXPECT_EQ(aliases[1]->BitPos, 3);
  EXPECT_EQ(aliases[1]->Offset, 1);
  ASSERT_NE(aliases[1]->Owner, nullptr);
  EXPECT_EQ(aliases[1]->Owner->Name, "w");
}

TEST_F(StmtTest, LoopStacksAndForVariablesAreEmptyAfterwards) {
  ASSERT_EQ(Compile(Program(kDims,
                            "for n = 1 to 3\n  for y = 1 to 2\n    if x = 1 then\n      break\n"
                            "    end if\n  next y\nnext n\n")),
            0)
      << MessageText();
  EXPECT_TRUE(c.BreakLabels.empty());
  EXPECT_TRUE(c.ContinueLabels.empty());
  EXPECT_TRUE(c.ForVariables.empty());
}

struct BadStatement {
  const char* body;
  int32_t number;
  int32_t line;  // within the body, 1 = its first line
  int32_t column;
  const char* text;
};

// Each body holds one fault; the first message must be the one given.
const BadStatement kBad[] = {
    {"c5 = 1\n", 325, 1, 1, "Constant cannot be assigned to"},
    {"for n = 1 to 3\n  n = 2\nnext n\n", 349, 2, 3, "for loop variable"},
    {"for n = 1 to 3\n  for n = 1 to 2\n  next n\nnext n\n", 349, 2, 7, "for loop variable"},
    {"x.8 = 1\n", 305, 1, 2, "\"8\""},
    {"w.16 = 1\n", 305, 1, 2, "\"16\""},
    {"x.f = 1\n", 304, 1, 3, "\"integral type\" but \"float\""},
    {"if t then\nend if\n", 304, 1, 4, "\"simple type or pointer\" but \"array\""},
    {"while t\nwend\n", 304, 1, 7, "\"simple type or pointer\""},
    {"break\n", 323, 1, 1, "\"break\" cannot be used out of loop"},
    {"continue\n", 323, 1, 1, "\"continue\" cannot be used out of loop"},
    {"select case x\n  case 1\n  case 1\nend select\n", 373, 3, 8, "Case label must be unique."},
    {"select case x\n  case 1.5\nend select\n", 304, 2, 8, "\"byte\" but \"real\""},
    {"here:\nhere:\n", 314, 2, 5, "\"here\""},
    {"zz = 1\n", 303, 1, 1, "\"zz\" was not declared"},
    {"with x\n", 301, 1, 1, "\"with\""},
    {"until x\n", 304, 1, 1, "\"loop\" but \"until\""},
    {"for n = 1 to 3\nnext y\n", 373, 2, 6, "loop var expected"},
    {"for f = 1 to 3\nnext f\n", 304, 1, 5, "\"integral type\" but \"float\""},
    {"for n = 1 to 3 step y\nnext n\n", 304, 1, 21, "\"constant\" but \"variable\""},
    {"for n = 300 to 3\nnext n\n", 305, 1, 9, "\"300\" to \"byte\""},
    // The missing operand is reported first, then the missing condition.
    {"do\nloop until\n", 301, 3, 1, "\"end\""},
    {"x = 300\n", 305, 1, 5, "\"300\" to \"byte\""},
    {"s1 = 255\n", 305, 1, 6, "\"255\" to \"short\""},
    {"x = -1\n", 305, 1, 6, "\"-1\" to \"byte\""},
    {"bb = 2\n", 305, 1, 6, "\"2\" to \"bit\""},
    {"x = a shr 2\n", 354, 1, 7, "Invalid operator \"shr\""},
    {"x = a / 0\n", 363, 1, 9, "Division by zero"},
    {"x = -t\n", 375, 1, 5, "\"-\" is not applicable to operand \"t\""},
    {"x = not f\n", 375, 1, 9, "\"not\" is not applicable to operand \"f\""},
    {"x = a + t\n", 341, 1, 9, "Operator \"+\""},
    {"x = a mod f\n", 341, 1, 11, "Operator \"mod\""},
    {"x = 4294967296\n", 305, 1, 5, "\"4294967296\""},
    {"x = t[11]\n", 305, 1, 7, "\"11\""},
    {"x = t[f]\n", 304, 1, 7, "\"integral type\" but \"float\""},
    {"x = y.8\n", 305, 1, 6, "\"8\""},
    {"b1 = p < 5\n", 373, 1, 10, "Pointers can be compared to compatible pointers or zero value"},
    {"x = a +\n", 301, 2, 1, ""},
};

TEST_F(StmtTest, BadStatementsAreReportedAtTheirPlace) {
  const std::string dims = std::string(kDims) + "const c5 as byte = 5\n";
  // The body starts on the line after "main:".
  const int32_t firstBodyLine = 12;
  for (const BadStatement& k : kBad) {
    SCOPED_TRACE(k.body);
    EXPECT_NE(Compile(Program(dims, k.body)), 0);
    const std::vector<testing_support::Message> errors = Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].Number, k.number) << MessageText();
    EXPECT_EQ(errors[0].Line, firstBodyLine + k.line - 1) << MessageText();
    EXPECT_EQ(errors[0].Column, k.column) << MessageText();
    EXPECT_NE(errors[0].Text.find(k.text), std::string::npos) << MessageText();
  }
}

TEST_F(StmtTest, OneFaultGivesOneMessage) {
  // The refused store reports nothing more.
  Compile(Program(std::string(kDims) + "const c5 as byte = 5\n", "c5 = 1\n"));
  EXPECT_EQ(CountOf(325), 1) << MessageText();
  Compile(Program(kDims, "for n = 1 to 3\n  n = 2\nnext n\n"));
  EXPECT_EQ(CountOf(349), 1) << MessageText();
  Compile(Program(kDims, "x = 300\n"));
  EXPECT_EQ(Errors().size(), 1u) << MessageText();
  // The literal's own range message and the one naming its text.
  Compile(Program(kDims, "x = 4294967296\n"));
  EXPECT_EQ(CountOf(305), 2) << MessageText();
  EXPECT_EQ(Errors().size(), 2u) << MessageText();
}

TEST_F(StmtTest, WarningsOfAssignments) {
  Compile(Program(kDims, "w = f\n"));
  EXPECT_TRUE(HasMessage(1009, "from \"float\" to \"word\"")) << MessageText();
  EXPECT_TRUE(Errors().empty()) << MessageText();
  // An explicit cast converts without the warning.
  Compile(Program(kDims, "w = word(f)\n"));
  EXPECT_FALSE(HasMessage(1009)) << MessageText();
  // Constants at the ends of their targets' ranges are accepted.
  ASSERT_EQ(Compile(Program(kDims, "bb = 1\nx = 255\ns1 = -128\n")), 0) << MessageText();
}

}  // namespace
}  // namespace qb
