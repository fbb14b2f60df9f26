// By-reference array parameters, routine-pointer signatures and the bound on
// how deeply statements and expressions nest, compiled as whole programs.
// What the by-reference arrays and routine pointers compute is checked by
// running the code (tests/compiler_ir/programs/routines.qbas).
#include <string>

#include "test_stmt_support.h"

namespace qb {
namespace test_params_nesting {
namespace {

class ParamsNestingTest : public testing_support::StmtFixture {};

TEST_F(ParamsNestingTest, ByReferenceArrayParametersAreIndexed) {
  struct Case {
    const char* what;
    const char* declarations;
    const char* body;
  };
  const std::string point = "structure TPoint\n  dim x as byte\n  dim y as word\nend structure\n";
  const Case cases[] = {
      {"byte, constant index", "sub procedure P(dim byref v as byte[6])\n  v[2] = 7\n  v[3] = v[2]\nend sub\n",
       "  P(bytes)\n"},
      {"byte, run-time index as operand and target",
       "sub procedure P(dim byref v as byte[6], dim k as byte)\n  v[k] = v[k + 1] + 1\nend sub\n",
       "  P(bytes, 2)\n"},
      {"word elements", "sub procedure P(dim byref v as word[3], dim k as byte)\n  v[k] = v[0] + 1000\nend sub\n",
       "  P(words, 1)\n"},
      {"structure elements",
       "sub procedure P(dim byref v as TPoint[2], dim k as byte)\n  v[k].y = 500\n  v[0].x = v[k].x\nend sub\n",
       "  P(points, 1)\n"},
      {"lower bound other than 0",
       "sub procedure P(dim byref v as byte[2..5], dim k as byte)\n  v[2] = 1\n  v[k] = v[5]\nend sub\n",
       "  P(shifted, 3)\n"},
      {"passed on by reference",
       "sub procedure Q(dim byref v as byte[6])\n  v[1] = 1\nend sub\n"
       "sub procedure P(dim byref v as byte[6])\n  Q(v)\n  v[0] = v[1]\nend sub\n",
       "  P(bytes)\n"},
  };
  for (const Case& c : cases) {
    const std::string source = "program p\n" + point +
                               "dim bytes as byte[6]\ndim words as word[3]\ndim points as TPoint[2]\n"
                               "dim shifted as byte[2..5]\n" +
                               c.declarations + "main:\n" + c.body + "end.\n";
    Compile(source);
    EXPECT_TRUE(Errors().empty()) << c.what << "\n" << MessageText();
  }
}

TEST_F(ParamsNestingTest, RoutinePointersCompareTheRoutinesOwnSignature) {
  const std::string types =
      "typedef TBinOp as sub function(dim a as word, dim b as word) as word\n"
      "typedef TUnary as sub function(dim a as word) as word\n"
      "typedef TPut as sub procedure(dim v as byte)\n"
      "typedef TTick as sub procedure()\n"
      "typedef TRead as sub function() as byte\n"
      "dim f as ^TBinOp\ndim u as ^TUnary\ndim p as ^TPut\ndim t as ^TTick\ndim g as ^TRead\n"
      "dim r as word\n"
      "sub function Add(dim a as word, dim b as word) as word\n  result = a + b\nend sub\n"
      "sub function Mix(dim a as word, dim b as byte) as word\n  result = a + b\nend sub\n"
      "sub function Twice(dim a as word) as word\n  result = a + a\nend sub\n"
      "sub procedure Store(dim v as byte)\n  r = v\nend sub\n"
      "sub procedure Tick()\nend sub\n"
      "sub function Fetch() as byte\n  result = 4\nend sub\n"
      "sub function Apply(dim op as ^TBinOp, dim x as word) as word\n  result = op^(x, x)\nend sub\n"
      "sub function Pick() as ^TBinOp\n  result = @Add\nend sub\n";
  struct Case {
    const char* body;
    bool mismatch;
  };
  const Case cases[] = {
      {"  f = @Add\n  r = f^(2, 3)\n", false},
      {"  u = @Twice\n", false},
      {"  p = @Store\n", false},
      {"  t = @Tick\n", false},
      {"  g = @Fetch\n", false},
      {"  r = Apply(@Add, 5)\n", false},
      {"  f = Pick()\n  r = f^(1, 2)\n", false},
      {"  f = @Mix\n", true},     // a parameter of another type
      {"  f = @Twice\n", true},   // fewer parameters
      {"  u = @Add\n", true},     // more parameters
      {"  p = @Fetch\n", true},   // function for procedure
      {"  g = @Tick\n", true},    // procedure for function
      {"  t = @Store\n", true},   // parameters where none are expected
      {"  r = Apply(@Twice, 5)\n", true},
  };
  for (const Case& c : cases) {
    Compile("program p\n" + types + "main:\n" + c.body + "end.\n");
    if (c.mismatch) {
      EXPECT_TRUE(HasMessage(373, "Incompatible function pointers (function prototypes do not match): "))
          << c.body << MessageText();
    } else {
      EXPECT_TRUE(Errors().empty()) << c.body << MessageText();
    }
  }
}

// Deep nesting is refused with error 333 at the construct that goes one
// level too deep; the compiler stops cleanly whatever the depth.
TEST_F(ParamsNestingTest, NestingBeyondTheLimitIsRefusedWithoutCrashing) {
  const int limit = TPascalCompiler::kMaxNestingDepth;
  ASSERT_GE(limit, 300);  // far above what programs write
  auto repeat = [](const std::string& text, int n) {
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) out += text;
    return out;
  };
  struct Shape {
    const char* what;
    std::string (*make)(int, std::string (*)(const std::string&, int));
  };
  using Repeat = std::string (*)(const std::string&, int);
  auto parens = [](int n, Repeat r) { return "  a = " + r("(", n) + "1" + r(")", n) + "\n"; };
  auto minus = [](int n, Repeat r) { return "  a = " + r("- ", n) + "a\n"; };
  auto nots = [](int n, Repeat r) { return "  b = " + r("not ", n) + "b\n"; };
  auto index = [](int n, Repeat r) { return "  a = " + r("v[", n) + "0" + r("]", n) + "\n"; };
  auto ifs = [](int n, Repeat r) { return r("if a = 0 then\n", n) + "a = 1\n" + r("end if\n", n); };
  auto whiles = [](int n, Repeat r) { return r("while a = 0\n", n) + "a = 1\n" + r("wend\n", n); };
  const Shape shapes[] = {{"parentheses", parens}, {"unary minus", minus}, {"not", nots},
                          {"index", index},        {"if", ifs},            {"while", whiles}};
  const Repeat r = +repeat;
  const std::string head = "program p\ndim a as word\ndim b as boolean\ndim v as byte[4]\nmain:\n";
  for (const Shape& s : shapes) {
    // Well inside the limit: no complaint about depth.
    Compile(head + s.make(limit - 100, r) + "end.\n");
    EXPECT_EQ(CountOf(333), 0) << s.what;
    // Just beyond it, and far beyond it.
    for (int depth : {limit + 1, 20000}) {
      Compile(head + s.make(depth, r) + "end.\n");
      ASSERT_EQ(CountOf(333), 1) << s.what << " " << depth;
      for (const auto& m : messages) {
        if (m.Number == 333) {
          EXPECT_EQ(m.Text, "Expression is too complicated") << s.what;
        }
      }
    }
  }
  // The exact place: the token that opens the level beyond the limit. The
  // statement and the assignment's expression are two levels, each
  // parenthesis one more.
  Compile(head + parens(limit, r) + "end.\n");
  ASSERT_EQ(CountOf(333), 1);
  for (const auto& m : messages) {
    if (m.Number == 333) {
      EXPECT_EQ(m.Line, 6);
      EXPECT_EQ(m.Column, 7 + limit - 1);
    }
  }
  // A million levels of an expression.
  Compile(head + parens(1000000, r) + "end.\n");
  EXPECT_EQ(CountOf(333), 1);
}

}  // namespace
}  // namespace test_params_nesting
}  // namespace qb
