// Statements compile into the intermediate code the golden files hold; bad
// statements give their message at their line and column.
//
// The golden files are tests/golden/compiler_frontend/ir/<case>.txt. After a
// deliberate change of the emitted code, run the test with
// QB_UPDATE_GOLDEN=1 to rewrite them, and review the difference.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "test_stmt_support.h"

namespace qb {
namespace test_stmt {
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

// Runs main's intermediate code with unsigned values: assignments with the
// operators the loop, branch, pointer and shift cases use, labels and jumps.
// Results are computed wide and cut to the size of their destination.
// Variables not given start at 0. Gives the variables' values at the end, or
// nothing when the run takes more than `limit` steps (a loop that never
// ends).
std::optional<std::map<std::string, uint64_t>> RunMain(const TMIRmachine& machine,
                                                       std::map<std::string, uint64_t> values,
                                                       int limit = 100000) {
  int32_t begin = -1, end = machine.Count();
  std::map<int32_t, int32_t> labels;  // label number -> instruction index
  for (int32_t k = 0; k < machine.Count(); ++k) {
    const TinstMIR* i = machine.Items(k);
    const bool main = i->Src1 != nullptr && i->Src1->Name == "main";
    if (i->Kind == ikRoutineBegin && main) begin = k;
    if (i->Kind == ikRoutineEnd && main && begin >= 0) end = std::min(end, k);
    if (i->Kind == ikLabel) labels[i->Target] = k;
  }
  if (begin < 0) {
    ADD_FAILURE() << "no main routine";
    return std::nullopt;
  }
  auto mask = [](uint64_t v, int32_t bytes) { return bytes >= 8 ? v : v & ((uint64_t{1} << (8 * bytes)) - 1); };
  auto read = [&](const TSymbol* s) -> uint64_t {
    if (s->Kind == skLiteral || s->Kind == skConstant) return static_cast<uint64_t>(s->IntValue());
    return values[s->Name];
  };
  for (int32_t k = begin + 1, steps = 0; k < end; ++k) {
    if (++steps > limit) return std::nullopt;
    const TinstMIR* i = machine.Items(k);
    switch (i->Kind) {
      case ikLabel:
      case ikNop: break;
      case ikGoto: k = labels.at(i->Target); break;
      case ikCondJump: {
        const bool set = read(i->Src1) != 0;
        if (set == (i->Operator == opCopy)) k = labels.at(i->Target);
        break;
      }
      case ikAssign: {
        const uint64_t a = read(i->Src1);
        const uint64_t b = i->Src2 != nullptr ? read(i->Src2) : 0;
        uint64_t r = 0;
        switch (i->Operator) {
          case opCopy: r = a; break;
          case opAdd: r = a + b; break;
          case opSub: r = a - b; break;
          case opDiv: r = b != 0 ? a / b : 0; break;
          case opShl: r = a << b; break;
          case opShr: r = a >> b; break;
          case opEqual: r = a == b; break;
          case opNotEqual: r = a != b; break;
          case opLess: r = a < b; break;
          case opLessEqual: r = a <= b; break;
          case opGreater: r = a > b; break;
          case opGreaterEqual: r = a >= b; break;
          default:
            ADD_FAILURE() << "operator " << int{i->Operator} << " is not run here";
            return std::nullopt;
        }
        values[i->Dest->Name] = i->Dest->Size > 0 ? mask(r, i->Dest->Size) : r;
        break;
      }
      default:
        ADD_FAILURE() << "instruction kind " << int{i->Kind} << " is not run here";
        return std::nullopt;
    }
  }
  return values;
}

// What running a golden case must show: from the given values, the loop or
// branch ends with these values (an empty result: it never ends). The
// expected values come from the statements' meaning, not from the code.
struct RunCase {
  const char* golden;
  std::map<std::string, uint64_t> start;
  std::optional<std::map<std::string, uint64_t>> end;
};
const std::optional<std::map<std::string, uint64_t>> kNeverEnds;

const RunCase kRuns[] = {
    // The loops' back edges go to their conditions.
    {"while_empty", {{"x", 5}}, {{{"x", 5}}}},
    {"while_empty", {{"x", 2}}, kNeverEnds},
    {"while_body", {{"x", 0}}, {{{"x", 3}}}},
    {"while_body", {{"x", 9}}, {{{"x", 9}}}},
    {"do_empty", {{"x", 5}}, {{{"x", 5}}}},
    {"do_empty", {{"x", 4}}, kNeverEnds},
    // The body runs before the first test: from 5 it goes round the byte.
    {"do_body", {{"x", 4}}, {{{"x", 5}}}},
    {"do_body", {{"x", 5}}, {{{"x", 5}}}},
    {"for_to", {{"x", 0}}, {{{"x", 55}, {"n", 10}}}},
    {"for_to", {{"x", 250}}, {{{"x", (250 + 55) & 0xFF}, {"n", 10}}}},
    // Step 2 passes the limit: 1, 3, 5, 7, 9, then 11 fails the test.
    {"for_step", {}, {{{"n", 11}}}},
    // The loop stops at the limit without stepping past it, so a limit of
    // 255 ends; a limit below the start runs no round.
    {"for_variable_limit", {{"y", 0}}, {{{"n", 1}, {"y", 0}}}},
    {"for_variable_limit", {{"y", 6}}, {{{"n", 6}, {"y", 6}}}},
    {"for_variable_limit", {{"y", 255}}, {{{"n", 255}, {"y", 255}}}},
    {"if_then", {{"x", 4}, {"y", 9}}, {{{"x", 4}, {"y", 1}}}},
    {"if_then", {{"x", 3}, {"y", 9}}, {{{"x", 3}, {"y", 9}}}},
    {"if_else", {{"x", 2}, {"y", 2}}, {{{"x", 2}, {"y", 1}}}},
    {"if_else", {{"x", 2}, {"y", 3}}, {{{"x", 2}, {"y", 2}}}},
    {"select_case", {{"x", 1}}, {{{"x", 1}, {"y", 3}}}},
    {"select_case", {{"x", 2}}, {{{"x", 2}, {"y", 3}}}},
    {"select_case", {{"x", 7}}, {{{"x", 7}, {"y", 4}}}},
    {"select_case", {{"x", 3}, {"y", 9}}, {{{"x", 3}, {"y", 0}}}},
    // continue at 3 goes back to the test without the increment; break at
    // 8 leaves the loop.
    {"break_continue", {{"x", 0}}, kNeverEnds},
    {"break_continue", {{"x", 4}}, {{{"x", 8}}}},
    {"break_continue", {{"x", 9}}, {{{"x", 10}}}},
    {"break_continue", {{"x", 200}}, {{{"x", 200}}}},
    // A label alone jumps nowhere.
    {"labels", {{"x", 2}, {"y", 7}}, {{{"x", 3}, {"y", 0}}}},
    {"labels", {{"x", 3}, {"y", 7}}, {{{"x", 4}, {"y", 7}}}},
    // A pointer to word moves by words; the difference counts words.
    {"pointer_arithmetic", {{"p", 0x100}, {"q", 0xF0}}, {{{"p", 0x106}, {"q", 0xF0}, {"w", 11}}}},
    {"shifts", {{"a", 0x1234}, {"y", 0x81}}, {{{"a", 0x1234}, {"y", 0x81}, {"w", 0x91A0}, {"x", 0x40}}}},
};

TEST_F(StmtTest, GoldenCasesRunAsTheStatementsMean) {
  for (const RunCase& k : kRuns) {
    const GoldenCase* golden = nullptr;
    for (const GoldenCase& g : kGolden)
      if (std::string(g.name) == k.golden) golden = &g;
    ASSERT_NE(golden, nullptr) << k.golden;
    SCOPED_TRACE(std::string(k.golden) + " from " + testing::PrintToString(k.start));
    ASSERT_EQ(Compile(Program(kDims, golden->body)), 0) << MessageText();
    auto result = RunMain(*c.Machine, k.start);
    ASSERT_EQ(result.has_value(), k.end.has_value()) << Ir();
    if (!result) continue;
    // Only the program's variables are compared, not the temporaries.
    std::map<std::string, uint64_t> named;
    for (const auto& [name, value] : *result)
      if (!name.empty() && name[0] != '?' && value != 0) named[name] = value;
    std::map<std::string, uint64_t> want;
    for (const auto& [name, value] : *k.end)
      if (value != 0) want[name] = value;
    EXPECT_EQ(named, want) << Ir();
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
    // A negated floating zero is a constant zero divisor as well.
    {"f = f / (-0.0)\n", 363, 1, 14, "Division by zero"},
    {"f = f / -0.0\n", 363, 1, 10, "Division by zero"},
    {"x = -t\n", 375, 1, 5, "\"-\" is not applicable to operand \"t\""},
    {"x = not f\n", 375, 1, 9, "\"not\" is not applicable to operand \"f\""},
    {"x = a + t\n", 341, 1, 9, "Operator \"+\""},
    {"x = a mod f\n", 341, 1, 11, "Operator \"mod\""},
    {"x = 4294967296\n", 305, 1, 5, "\"4294967296\""},
    {"x = t[11]\n", 305, 1, 7, "\"11\""},
    {"x = t[f]\n", 304, 1, 7, "\"integral type\" but \"float\""},
    // A bit alone is no index, in a target as on a right-hand side.
    {"x = t[y.0]\n", 304, 1, 9, "\"integral type\" but \"sbit\""},
    {"t[y.0] = x\n", 304, 1, 5, "\"integral type\" but \"sbit\""},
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
  // A literal beyond 32 bits: one message, naming its text.
  Compile(Program(kDims, "x = 4294967296\n"));
  EXPECT_EQ(CountOf(305), 1) << MessageText();
  EXPECT_EQ(Errors().size(), 1u) << MessageText();
  EXPECT_TRUE(HasMessage(305, "\"4294967296\"")) << MessageText();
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
}  // namespace test_stmt
}  // namespace qb
