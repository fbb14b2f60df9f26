// Inputs that once ended in an internal error, a message split over lines,
// a compiler-made name in a message, a cascade of errors onto correct lines
// or a silent drop. Each is built by the built qbavr; its errors (numbers
// 300 to 399) are exactly the ones listed, each record on one line, and no
// output reads like a crash.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "driver_fixture.h"

namespace qb::test {
namespace test_frontend_inputs {
namespace {

struct TInputCase {
  const char* Name;
  const char* Source;
  // The error records in order: a tab-form record up to its end byte 0xFF,
  // or a long-form line (the linker's) up to its line end.
  std::vector<std::string> Errors;
};

const std::string kEnd = "\xFF";

// 600 parentheses, and 600 nested "if" blocks: deeper than the parse goes.
std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}
const std::string kDeepParentheses =
    "program p\ndim vv as word\nmain:\n  vv = " + Repeated("(", 600) + "1" + Repeated(")", 600) + "\nend.\n";
const std::string kDeepBlocks = "program p\ndim vv as word\nmain:\n" + Repeated("  if vv = 0 then\n", 600) +
                                "  vv = 1\n" + Repeated("  end if\n", 600) + "end.\n";

const TInputCase kCases[] = {
    // "@" at the end of its line: the next line is the next statement.
    {"address_of_nothing",
     "program p\ndim xx as word\nmain:\n  xx = @\n  xx = 2\nend.\n",
     {"304\t4/8\tp.qbas\tSyntax error: Expected \"variable or routine\" but \"end of line\" found" + kEnd}},
    {"address_of_nothing_in_a_routine",
     "program p\ndim xx as word\nsub procedure P()\n  xx = @\nend sub\nmain:\n  P()\nend.\n",
     {"304\t4/8\tp.qbas\tSyntax error: Expected \"variable or routine\" but \"end of line\" found" + kEnd}},
    // Two bits into a byte: one message naming the operand as written; the
    // correct line after it reports nothing.
    {"bit_plus_bit_into_a_byte",
     "program p\ndim b1, b2 as bit\ndim o1 as byte\nmain:\n  b1 = 1\n  b2 = 1\n  o1 = b1 + b2\n  o1 = 3\nend.\n",
     {"327\t7/13\tp.qbas\tIncompatible types (\"o1\" to \"b1\")" + kEnd}},
    // A refused comparison is no internal error.
    {"pointer_compared_with_two",
     "program p\ndim pp as ^word\ndim xx as word\nmain:\n  if pp = 2 then\n    xx = 1\n  end if\nend.\n",
     {"373\t5/11\tp.qbas\tPointers can be compared to compatible pointers or zero value" + kEnd}},
    // A directive at a line end: its message keeps to one line.
    {"directive_after_a_statement",
     "program p\ndim k as byte\nmain:\n  k = 1 # comment\nend.\n",
     {"373\t4/9\tp.qbas\tUnsupported directive: # comment" + kEnd}},
    // Operands as the source wrote them, never a compiler-made name.
    {"string_plus_number",
     "program p\ndim xx as word\nmain:\n  xx = \"abc\" + 1\nend.\n",
     {"341\t4/16\tp.qbas\tOperator \"+\" not applicable to these operands \"\"abc\"\"" + kEnd}},
    {"address_of_an_expression",
     "program p\ndim xx as word\nmain:\n  xx = @(xx + 1)\nend.\n",
     {"341\t4/16\tp.qbas\tOperator \"@\" not applicable to these operands \"expression\"" + kEnd}},
    {"not_of_a_float",
     "program p\ndim xx as word\nmain:\n  xx = not 1.5\nend.\n",
     {"375\t4/12\tp.qbas\tOperator \"not\" is not applicable to operand \"1.5\"" + kEnd}},
    {"float_beyond_single",
     "program p\ndim ff as float\nmain:\n  ff = 1e99\nend.\n",
     {"305\t4/8\tp.qbas\tArgument is out of range \"1e99\"" + kEnd}},
    // The end of the file is named as such, once.
    {"program_without_end",
     "program p\ndim xx as word\nmain:\n  xx = 1\n",
     {"304\t5/1\tp.qbas\tSyntax error: Expected \"end\" but \"end of file\" found" + kEnd}},
    {"asm_block_without_end",
     "program p\ndim xx as word\nmain:\n  asm\n    nop\n",
     {"304\t6/1\tp.qbas\tSyntax error: Expected \"end\" but \"end of file\" found" + kEnd}},
    // Addresses no device has, up to 2^32 - 1, are refused by the linker
    // like any other outside the device; beyond 32 bits the number itself
    // is refused, once.
    {"absolute_at_2_to_the_31",
     "program p\ndim aa as byte absolute 0x80000000\nmain:\n  aa = 1\nend.\n",
     {"error[363](p.qbas, Line: 2, Column: 0): Bad absolute address 'aa'\r\r\n"}},
    {"absolute_word_at_the_top",
     "program p\ndim aa as word absolute 0xFFFFFFFF\nmain:\n  aa = 1\nend.\n",
     {"error[363](p.qbas, Line: 2, Column: 0): Bad absolute address 'aa'\r\r\n"}},
    {"absolute_word_below_2_to_the_31",
     "program p\ndim aa as word absolute 0x7FFFFFFF\nmain:\n  aa = 1\nend.\n",
     {"error[363](p.qbas, Line: 2, Column: 0): Bad absolute address 'aa'\r\r\n"}},
    {"absolute_beyond_32_bits",
     "program p\ndim aa as byte absolute 0x100000000\nmain:\nend.\n",
     {"305\t2/25\tp.qbas\tArgument is out of range \"0x100000000\"" + kEnd}},
    // Objects of 65,536 bytes or more, whatever makes up their size (counts
    // beyond 31 bits, products beyond 32 bits), are refused once where they
    // are declared; 65,535 bytes pass the compiler and fail only for RAM.
    {"bytes_2_to_the_31", "program p\ndim s as byte[0x80000000]\nmain:\n  s[1] = 2\nend.\n",
     {"369\t2/5\tp.qbas\tObject must be smaller than 64kb in size: \"s\"" + kEnd}},
    {"bytes_2_to_the_32_less_1", "program p\ndim s as byte[0xFFFFFFFF]\nmain:\n  s[1] = 2\nend.\n",
     {"369\t2/5\tp.qbas\tObject must be smaller than 64kb in size: \"s\"" + kEnd}},
    {"string_2_to_the_31", "program p\ndim s as string[0x80000000]\nmain:\n  s = \"ab\"\nend.\n",
     {"369\t2/5\tp.qbas\tObject must be smaller than 64kb in size: \"s\"" + kEnd}},
    {"string_2_to_the_32_less_1", "program p\ndim s as string[0xFFFFFFFF]\nmain:\n  s = \"ab\"\nend.\n",
     {"369\t2/5\tp.qbas\tObject must be smaller than 64kb in size: \"s\"" + kEnd}},
    {"string_of_65536_bytes", "program p\ndim s as string[65535]\nmain:\n  s = \"ab\"\nend.\n",
     {"369\t2/5\tp.qbas\tObject must be smaller than 64kb in size: \"s\"" + kEnd}},
    {"string_of_65535_bytes", "program p\ndim s as string[65534]\nmain:\n  s = \"ab\"\nend.\n",
     {"error[362](p.qbas, Line: 2, Column: 0): Not enough RAM 's'\r\r\n"}},
    {"words_of_65536_bytes", "program p\ndim s as word[32768]\nmain:\n  s[1] = 2\nend.\n",
     {"369\t2/5\tp.qbas\tObject must be smaller than 64kb in size: \"s\"" + kEnd}},
    {"floats_2_to_the_30", "program p\ndim s as float[0x40000000]\nmain:\n  s[1] = 2\nend.\n",
     {"369\t2/5\tp.qbas\tObject must be smaller than 64kb in size: \"s\"" + kEnd}},
    {"longints_of_65532_bytes", "program p\ndim s as longint[16383]\nmain:\n  s[1] = 2\nend.\n",
     {"error[362](p.qbas, Line: 2, Column: 0): Not enough RAM 's'\r\r\n"}},
    {"dimensions_of_65536_bytes", "program p\ndim s as byte[256][256]\nmain:\n  s[1][1] = 2\nend.\n",
     {"369\t2/5\tp.qbas\tObject must be smaller than 64kb in size: \"s\"" + kEnd}},
    {"dimensions_of_65535_bytes", "program p\ndim s as byte[255][257]\nmain:\n  s[1][1] = 2\nend.\n",
     {"error[362](p.qbas, Line: 2, Column: 0): Not enough RAM 's'\r\r\n"}},
    {"dimensions_beyond_32_bits", "program p\ndim s as byte[65536][65536]\nmain:\n  s[1][1] = 2\nend.\n",
     {"369\t2/5\tp.qbas\tObject must be smaller than 64kb in size: \"s\"" + kEnd}},
    {"dimensions_beyond_64_bits",
     "program p\ndim s as word[0x7FFFFFFF][0x7FFFFFFF][0x7FFFFFFF]\nmain:\n  s[1][1][1] = 2\nend.\n",
     {"369\t2/5\tp.qbas\tObject must be smaller than 64kb in size: \"s\"" + kEnd}},
    {"records_of_65540_bytes",
     "program p\nstructure TR\n  dim a as byte\n  dim w as word\n  dim t as string[6]\nend structure\n"
     "dim ra as TR[6554]\nmain:\n  ra[1].a = 2\nend.\n",
     {"369\t7/5\tp.qbas\tObject must be smaller than 64kb in size: \"ra\"" + kEnd}},
    {"records_of_65530_bytes",
     "program p\nstructure TR\n  dim a as byte\n  dim w as word\n  dim t as string[6]\nend structure\n"
     "dim ra as TR[6553]\nmain:\n  ra[1].a = 2\nend.\n",
     {"error[362](p.qbas, Line: 7, Column: 0): Not enough RAM 'ra'\r\r\n"}},
    {"record_of_two_large_members",
     "program p\nstructure TB\n  dim a as byte[40000]\n  dim b as byte[40000]\nend structure\n"
     "dim r as TB\nmain:\n  r.a[0] = 1\nend.\n",
     {"369\t6/5\tp.qbas\tObject must be smaller than 64kb in size: \"r\"" + kEnd}},
    {"local_string_2_to_the_31",
     "program p\nsub procedure P()\n  dim s as string[0x80000000]\n  s = \"ab\"\nend sub\nmain:\n  P()\nend.\n",
     {"369\t3/7\tp.qbas\tObject must be smaller than 64kb in size: \"s\"" + kEnd}},
    {"typed_constant_of_70000_bytes", "program p\nconst t as byte[70000] = (1, 2)\nmain:\nend.\n",
     {"369\t2/7\tp.qbas\tObject must be smaller than 64kb in size: \"t\"" + kEnd}},
    // One message per mistake: a parameter the compiler refuses is not
    // followed by a missing body, nor an undeclared name in a function by
    // its result.
    {"record_passed_by_value",
     "program p\nstructure TR\n  dim a as byte\nend structure\nsub procedure P(dim r as TR)\n  r.a = 1\nend sub\n"
     "main:\nend.\n",
     {"343\t5/26\tp.qbas\tComplex type parameter must be passed by reference" + kEnd}},
    {"string_parameter_of_70000_bytes",
     "program p\nsub procedure P(dim s as string[70000])\n  s = \"ab\"\nend sub\nmain:\nend.\n",
     {"369\t2/21\tp.qbas\tObject must be smaller than 64kb in size: \"s\"" + kEnd}},
    {"error_before_the_result",
     "program p\nsub function F() as byte\n  zz = 1\n  result = 2\nend sub\nmain:\n  F()\nend.\n",
     {"303\t3/3\tp.qbas\tIdentifier \"zz\" was not declared" + kEnd}},
    // An include the preprocessor cannot find is its one message: the text
    // it left is not parsed.
    {"include_not_found", "program p\n#include \"nowhere.qbas\"\nmain:\nend.\n",
     {"332\t2/1\tp.qbas\tPreprocessor Error: \"(Line: 2): File: nowhere.qbas not found\"" + kEnd}},
    // Names as the source wrote them, never the compiler's temporaries or
    // assembler names.
    {"data_address_into_a_routine_pointer",
     "program p\ntypedef TF as sub procedure()\ndim fp as ^TF\ndim bb as byte\nmain:\n  fp = @bb\nend.\n",
     {"304\t6/9\tp.qbas\tSyntax error: Expected \"pointer to function (fp)\" but \"pointer to data (@bb)\" found" + kEnd}},
    {"routine_of_another_prototype",
     "program p\ntypedef TF as sub procedure()\nsub procedure G(dim a as byte)\nend sub\ndim fp as ^TF\n"
     "main:\n  fp = @G\nend.\n",
     {"373\t7/9\tp.qbas\tIncompatible function pointers (function prototypes do not match): fp vs @G" + kEnd}},
    {"ord_of_a_byte_element", "program p\ndim arr as byte[3]\ndim w as word\nmain:\n  w = ord(arr[1])\nend.\n",
     {"373\t5/17\tp.qbas\tarr[1] must be of char type" + kEnd}},
    {"ord_of_an_indexed_element",
     "program p\ndim arr as byte[3]\ndim i as byte\ndim w as word\nmain:\n  w = ord(arr[i])\nend.\n",
     {"373\t6/17\tp.qbas\tarr[i] must be of char type" + kEnd}},
    {"ord_of_a_member",
     "program p\nstructure TR\n  dim a as byte\nend structure\ndim r as TR\ndim w as word\nmain:\n  w = ord(r.a)\nend.\n",
     {"373\t8/14\tp.qbas\tr.a must be of char type" + kEnd}},
    // A reserved word where a name is declared is named as reserved.
    {"reserved_word_as_a_variable", "program p\ndim rate as byte\nmain:\nend.\n",
     {"373\t2/5\tp.qbas\t\"rate\" is a reserved word and cannot be used as a name" + kEnd}},
    {"reserved_word_in_a_list", "program p\ndim a, rate as byte\nmain:\nend.\n",
     {"373\t2/8\tp.qbas\t\"rate\" is a reserved word and cannot be used as a name" + kEnd}},
    {"reserved_word_as_a_constant", "program p\nconst rate = 5\nmain:\nend.\n",
     {"373\t2/7\tp.qbas\t\"rate\" is a reserved word and cannot be used as a name" + kEnd}},
    {"reserved_word_as_a_routine", "program p\nsub procedure rate()\nend sub\nmain:\nend.\n",
     {"373\t2/15\tp.qbas\t\"rate\" is a reserved word and cannot be used as a name" + kEnd}},
    {"reserved_word_as_a_parameter", "program p\nsub procedure P(dim rate as byte)\nend sub\nmain:\nend.\n",
     {"373\t2/21\tp.qbas\t\"rate\" is a reserved word and cannot be used as a name" + kEnd}},
    {"local_reserved_word", "program p\nmain:\n  dim rate as byte\nend.\n",
     {"373\t3/7\tp.qbas\t\"rate\" is a reserved word and cannot be used as a name" + kEnd}},
    {"number_as_a_name", "program p\ndim 5 as byte\nmain:\nend.\n",
     {"301\t2/5\tp.qbas\t\"5\" is not valid identifier" + kEnd}},
    // Nesting deeper than the parse goes is refused once; the constructs it
    // then leaves are not reported as unfinished.
    {"parentheses_beyond_the_limit", kDeepParentheses.c_str(),
     {"333\t4/507\tp.qbas\tExpression is too complicated" + kEnd}},
    {"blocks_beyond_the_limit", kDeepBlocks.c_str(), {"333\t503/6\tp.qbas\tExpression is too complicated" + kEnd}},
};

// True when a message names nothing: "" standing alone, not the quotes
// of a string literal that a message shows in its own quotes (""abc"").
bool NamesNothing(const std::string& out) {
  for (size_t at = out.find("\"\""); at != std::string::npos; at = out.find("\"\"", at + 1)) {
    const char before = at > 0 ? out[at - 1] : ' ';
    const char after = at + 2 < out.size() ? out[at + 2] : ' ';
    const bool alone = before == ' ' || before == '\t' || before == '(';
    if (alone && (after == '\xFF' || after == ' ' || after == ')' || after == '\r' || after == '\n' ||
                  out.compare(at + 2, 2, "is") == 0))
      return true;
  }
  return false;
}

void PrintTo(const TInputCase& k, std::ostream* os) { *os << k.Name; }

class FrontendInputs : public testing::TestWithParam<TInputCase> {};

TEST_P(FrontendInputs, GiveTheirOneClearMessage) {
  const TInputCase& k = GetParam();
  TScratch s;
  WriteFile(s.Project / "p.qbas", k.Source);
  const TRunResult r = RunProgram(std::string(QB_COMPILER_DIR) + "/qbavr",
                                  {"-PATmega328P", "-FO8", "-N", s.ProjectFolder() + "p.qbpav",
                                   "-SP" + s.ProjectFolder(), "p.qbas"});
  ASSERT_TRUE(r.Exited) << r.Out;  // no crash, no sanitizer abort
  EXPECT_EQ(r.Code, 1) << r.Out;

  size_t from = 0;
  std::vector<int> expectedNumbers;
  for (const std::string& e : k.Errors) {
    const size_t at = r.Out.find(e, from);
    EXPECT_NE(at, std::string::npos) << "expected, in order: " << e << "\n" << r.Out;
    if (at != std::string::npos) from = at + e.size();
    expectedNumbers.push_back(std::stoi(e.rfind("error[", 0) == 0 ? e.substr(6, 3) : e.substr(0, 3)));
  }
  EXPECT_EQ(ErrorNumbers(r.Out), expectedNumbers) << r.Out;
  for (const char* crash : {"Internal error", "corrupted", "\"?", "?T"})
    EXPECT_EQ(r.Out.find(crash), std::string::npos) << crash << "\n" << r.Out;
  EXPECT_FALSE(NamesNothing(r.Out)) << r.Out;
}

std::string CaseName(const testing::TestParamInfo<TInputCase>& info) { return info.param.Name; }

INSTANTIATE_TEST_SUITE_P(Inputs, FrontendInputs, testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace test_frontend_inputs
}  // namespace qb::test
