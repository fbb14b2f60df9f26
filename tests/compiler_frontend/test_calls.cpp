// Calls, jumps, addresses and copies: the order of parameter loads and
// pushes, goto and gosub, the operands "@" refuses, and the structure and
// string copies through the library copy routines with their register-bound
// operands and reservation temporaries.
//
// The golden files are tests/golden/compiler_frontend/ir/calls_<case>.txt;
// QB_UPDATE_GOLDEN=1 rewrites them.
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compiler/frontend/runtime_routines.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/symbol_utils.h"
#include "test_stmt_support.h"

namespace qb {
namespace test_calls {
namespace {

class CallsTest : public testing_support::StmtFixture {
 protected:
  // A program whose library copy routines are declared in the unit itself.
  static std::string Program(const std::string& body) {
    return "program p\n"
           "dim s, t as string[10]\n"
           "dim a as byte[4]\n"
           "dim b as byte[6]\n"
           "dim x, c1 as char\n"
           "dim w as word\n"
           "dim pw as ^word\n"
           "dim bb as bit\n"
           "sub procedure f(dim u as byte, dim v as word, dim z as byte)\nend sub\n"
           "sub procedure g(dim u1 as byte, dim v1 as word, dim v2 as word, dim u2 as byte,"
           " dim v3 as word, dim u3 as byte)\nend sub\n"
           "sub procedure __CS2S()\nend sub\n"
           "sub procedure __CA2AW()\nend sub\n"
           "sub procedure __FZinS()\nend sub\n"
           "main:\n" +
           body + "end.\n";
  }

  std::vector<TinstMIR*> Instructions() const {
    std::vector<TinstMIR*> out;
    for (int32_t i = 0; i < c.Machine->Count(); ++i) out.push_back(c.Machine->Items(i));
    return out;
  }
};

struct GoldenCase {
  const char* name;
  const char* body;
  bool ssa;
};

// Stack parameters are pushed last first; with SSA the register loads come
// first (last parameter first) and the pushes follow them.
const GoldenCase kGolden[] = {
    {"push_order", "g(x, w, w, x, w, x)\n", false},
    {"register_order", "g(x, w, w, x, w, x)\n", true},
    {"register_byte_word", "f(x, w, x)\n", true},
    {"string_copy", "s = t\n", false},
    {"array_copy", "a = b\n", false},
    {"string_append_same", "s = s + t\n", false},
    {"string_append_parts", "s = s + \"xy\" + c1\n", false},
};

TEST_F(CallsTest, CallsAndCopiesCompileToTheGoldenIntermediateCode) {
  const bool update = std::getenv("QB_UPDATE_GOLDEN") != nullptr;
  for (const GoldenCase& k : kGolden) {
    SCOPED_TRACE(k.name);
    c.SetSsa(k.ssa);
    ASSERT_EQ(Compile(Program(k.body)), 0) << MessageText();
    const std::string text = std::string("; ") + k.name + "\n" + MainBody();
    const std::string path =
        std::string(QB_TEST_DATA_DIR) + "/golden/compiler_frontend/ir/calls_" + k.name + ".txt";
    if (update) {
      std::ofstream(path, std::ios::binary) << text;
      continue;
    }
    const std::string expected = ReadFile(path);
    ASSERT_FALSE(expected.empty()) << "missing golden file " << path;
    EXPECT_EQ(text, expected);
  }
  c.SetSsa(0);
}

// What the call cases must show: every argument is passed once, to its own
// parameter. Register parameters (with SSA) are the leading ones, loaded
// last first into ascending, separate registers; the others are pushed, last
// first, after the register loads; the call comes last.
TEST_F(CallsTest, CallsPassEachArgumentToItsParameter) {
  const struct {
    const char* golden;
    const char* routine;
    std::vector<std::pair<std::string, std::string>> params;  // parameter, argument
  } cases[] = {
      {"push_order", "g", {{"u1", "x"}, {"v1", "w"}, {"v2", "w"}, {"u2", "x"}, {"v3", "w"}, {"u3", "x"}}},
      {"register_order", "g", {{"u1", "x"}, {"v1", "w"}, {"v2", "w"}, {"u2", "x"}, {"v3", "w"}, {"u3", "x"}}},
      {"register_byte_word", "f", {{"u", "x"}, {"v", "w"}, {"z", "x"}}},
  };
  for (const auto& k : cases) {
    const GoldenCase* golden = nullptr;
    for (const GoldenCase& g : kGolden)
      if (std::string(g.name) == k.golden) golden = &g;
    ASSERT_NE(golden, nullptr) << k.golden;
    SCOPED_TRACE(k.golden);
    c.SetSsa(golden->ssa);
    ASSERT_EQ(Compile(Program(golden->body)), 0) << MessageText();
    struct Load {
      int reg;  // -1: a push
      std::string param, arg;
      int32_t size;
    };
    std::vector<Load> loads;
    bool called = false;
    for (const TinstMIR* in : Instructions()) {
      if (in->Kind == ikCall && in->Src1 != nullptr && in->Src1->Name == k.routine) {
        called = true;
        continue;
      }
      if (in->Kind != ikAssign || in->Dest == nullptr || in->Src1 == nullptr) continue;
      const std::string& dest = in->Dest->Name;
      const bool reg = in->Operator == opCopy && dest.size() > 1 && dest[0] == 'R' &&
                       dest.find_first_not_of("0123456789", 1) == std::string::npos;
      if (!reg && in->Operator != opPush) continue;
      EXPECT_FALSE(called) << "a parameter is loaded after the call\n" << Ir();
      loads.push_back({reg ? std::stoi(dest.substr(1)) : -1, reg ? "" : dest, in->Src1->Name, in->Src1->Size});
    }
    EXPECT_TRUE(called) << Ir();
    ASSERT_EQ(loads.size(), k.params.size()) << Ir();
    size_t registers = 0;
    while (registers < loads.size() && loads[registers].reg >= 0) ++registers;
    EXPECT_EQ(registers > 0, golden->ssa) << Ir();
    for (size_t j = 0; j < loads.size(); ++j) {
      // Last parameter first in each group.
      const size_t param = j < registers ? registers - 1 - j : loads.size() - 1 - (j - registers);
      SCOPED_TRACE(k.params[param].first);
      EXPECT_EQ(loads[j].arg, k.params[param].second);
      if (j < registers) {
        // The next parameter's registers start after this one's.
        if (j > 0) {
          EXPECT_LE(loads[j].reg + loads[j].size, loads[j - 1].reg);
        }
      } else {
        EXPECT_EQ(loads[j].reg, -1) << "a register load after a push";
        EXPECT_EQ(loads[j].param, k.params[param].first);
      }
    }
  }
  c.SetSsa(0);
}

// What the copy cases must show, as the events of the copy: X and Z given
// addresses, R24 given the length of a block or the address of a string's
// last byte (s+10 for a string[10]), calls, and the values stored through X
// (temporaries resolved to their values). "#" stands for the one temporary
// string an expression builds.
TEST_F(CallsTest, CopiesAddressTheirOperandsAndTerminateStrings) {
  const struct {
    const char* golden;
    std::vector<std::string> events;
  } cases[] = {
      {"string_copy", {"R24=s+10", "X=s", "Z=t", "call __CS2S", "*X=0"}},
      // Four elements of a byte array.
      {"array_copy", {"X=a", "Z=b", "R24=4", "call __CA2AW"}},
      // The end of s is found first, and t copied there.
      {"string_append_same", {"R24=s+10", "X=s", "call __FZinS", "Z=t", "call __CS2S", "*X=0"}},
      // s, "x", "y" and c1 joined in a temporary as long as s, in order,
      // which is then copied to s. The end loaded first is the temporary's
      // last byte (it grows with each part); the text ends in a zero after
      // "xy", where X stays for c1.
      {"string_append_parts",
       {"R24=#+10", "X=#", "Z=s", "call __CS2S", "*X=120", "*X=121", "*X=0 (X stays)", "*X=c1", "*X=0",
        "R24=s+10", "X=s", "Z=#", "call __CS2S", "*X=0"}},
  };
  for (const auto& k : cases) {
    const GoldenCase* golden = nullptr;
    for (const GoldenCase& g : kGolden)
      if (std::string(g.name) == k.golden) golden = &g;
    ASSERT_NE(golden, nullptr) << k.golden;
    SCOPED_TRACE(k.golden);
    c.SetSsa(golden->ssa);
    ASSERT_EQ(Compile(Program(golden->body)), 0) << MessageText();
    std::map<const TSymbol*, std::string> temporaries;
    std::string temporaryString;  // the name "#" stands for
    auto text = [&](const TSymbol* s) -> std::string {
      if (const auto it = temporaries.find(s); it != temporaries.end()) return it->second;
      if (s->Kind == skLiteral || s->Kind == skConstant) return std::to_string(s->IntValue());
      // The last byte of a temporary string, which starts its routine's
      // concatenation area: "#+" and its offset.
      if (s->Name.rfind("???", 0) == 0 && s->Name.size() > 4 && s->Name.substr(s->Name.size() - 4) == "_end")
        return "#+" + std::to_string(s->Offset);
      if (s->Name.rfind("???", 0) == 0) {
        if (temporaryString.empty()) temporaryString = s->Name;
        return s->Name == temporaryString ? "#" : s->Name;
      }
      return s->Name;
    };
    std::vector<std::string> events;
    for (const TinstMIR* in : Instructions()) {
      if (in->Kind == ikCall && in->Src1 != nullptr) events.push_back("call " + in->Src1->Name);
      if (in->Kind != ikAssign || in->Dest == nullptr || in->Src1 == nullptr) continue;
      const std::string dest = in->Dest->Referent != nullptr ? "*" + in->Dest->Referent->Name : in->Dest->Name;
      if (in->Operator == opAddressOf && (dest == "??X" || dest == "??Z"))
        events.push_back(dest.substr(2) + "=" + text(in->Src1));
      else if (in->Operator == opCopy && dest == "R24")
        events.push_back("R24=" + text(in->Src1));
      else if (in->Operator == opCopy && dest == "*??X")
        events.push_back("*X=" + text(in->Src1) +
                         (in->Dest->IntValue() == kStringTerminatorStore ? " (X stays)" : ""));
      else if (in->Operator == opCopy && !dest.empty() && dest[0] == '?')
        temporaries[in->Dest] = text(in->Src1);
      else if (in->Operator == opAddressOf && !dest.empty() && dest[0] == '?')
        temporaries[in->Dest] = text(in->Src1);
      else if (in->Operator == opAdd && in->Src2 != nullptr && !dest.empty() && dest[0] == '?')
        temporaries[in->Dest] = text(in->Src1) + "+" + text(in->Src2);
    }
    EXPECT_EQ(events, k.events) << Ir();
  }
  c.SetSsa(0);
}

// The copy routines take X, Z and R24 bound to the device's registers and a
// reservation temporary marked 23011980 of three bytes with hint 24: R24
// holds a block's length or a string's end.
TEST_F(CallsTest, CopiesBindTheCopyRegistersAndReserve) {
  struct Case {
    const char* body;
    std::string_view routine;
    int32_t size;
    int32_t hint;
    bool length;  // R24 loaded
  };
  const Case cases[] = {
      {"s = t\n", rtl::kCopyString, 3, 24, true},
      {"a = b\n", rtl::kCopyArray, 3, 24, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body);
    ASSERT_EQ(Compile(Program(k.body)), 0) << MessageText();
    TSymbol* reservation = nullptr;
    TSymbol* x = nullptr;
    TSymbol* z = nullptr;
    TSymbol* r24 = nullptr;
    std::string called;
    for (TinstMIR* in : Instructions()) {
      if (in->Kind == ikCall && in->Src1 != nullptr) called = in->Src1->Name;
      if (in->Dest == nullptr) continue;
      if (in->Dest->IntValue() == 23011980 && reservation == nullptr) reservation = in->Dest;
      if (in->Dest->Name == "??X") x = in->Dest;
      if (in->Dest->Name == "??Z") z = in->Dest;
      if (in->Dest->Name == "R24") r24 = in->Dest;
    }
    EXPECT_EQ(called, k.routine) << Ir();
    ASSERT_NE(reservation, nullptr) << Ir();
    EXPECT_EQ(reservation->Size, k.size);
    EXPECT_EQ(reservation->RegisterHint, k.hint);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(x->Owner, reservation);
    EXPECT_EQ(x->StorageClass, scGlobal);
    EXPECT_EQ(z->StorageClass, scGlobal);
    EXPECT_EQ(r24 != nullptr, k.length);
    if (r24 != nullptr) {
      EXPECT_EQ(r24->Owner, reservation);
      EXPECT_EQ(r24->Size, 2);
      EXPECT_EQ(r24->Space, spRx);
    }
  }

  // A missing copy routine is reported by name.
  ASSERT_NE(Compile("program p\ndim s, t as string[4]\nmain:\n  s = t\nend.\n"), 0);
  EXPECT_TRUE(HasMessage(303, "\"__CS2S\"")) << MessageText();
}

// The caller releases the argument bytes after the call by the count of the
// pushes that carry the call's number: every push of an argument carries the
// number of the call it belongs to, in statements, in expressions and in an
// argument that is itself a call.
TEST_F(CallsTest, ArgumentPushesCarryTheNumberOfTheirCall) {
  const std::string head =
      "program p\n"
      "dim x as byte\n"
      "dim w as word\n"
      "sub procedure f(dim u as byte, dim v as word, dim z as byte)\nend sub\n"
      "sub function h(dim u as byte, dim byref r as word) as byte\n  result = u\nend sub\n"
      "sub procedure down(dim n as byte, dim byref r as word)\n"
      "  if n > 0 then\n    down(n - 1, r)\n  end if\nend sub\n"
      "main:\n";
  const struct {
    const char* body;
    int calls;  // calls with parameters at least
  } cases[] = {
      {"f(x, w, x)\n", 1},
      {"x = h(x, w) + 1\n", 1},
      {"f(h(x, w), w, h(h(x, w), w))\n", 4},
      {"down(3, w)\n", 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.body);
    c.SetSsa(0);
    ASSERT_EQ(Compile(head + k.body + "end.\n"), 0) << MessageText();
    std::map<int32_t, int> pushes;  // call number -> pushed parameters
    int calls = 0;
    std::set<int32_t> numbers;
    for (TinstMIR* in : Instructions()) {
      if (in->Kind == ikAssign && in->Operator == opPush) ++pushes[in->Tag];
      if (in->Kind != ikCall || in->Src1 == nullptr) continue;
      const TSymbol* holder = RoutineOf(in->Src1);
      ASSERT_NE(holder, nullptr);
      const size_t params = holder->Routine->Params ? holder->Routine->Params->size() : 0;
      if (params == 0) continue;
      ++calls;
      EXPECT_TRUE(numbers.insert(in->Tag).second) << "two calls numbered " << in->Tag << "\n" << Ir();
      EXPECT_EQ(pushes[in->Tag], static_cast<int>(params)) << in->Src1->Name << " numbered " << in->Tag << "\n"
                                                           << Ir();
    }
    EXPECT_GE(calls, k.calls) << Ir();
    size_t pushed = 0;
    for (const auto& [number, count] : pushes) pushed += static_cast<size_t>(count) * numbers.count(number);
    size_t all = 0;
    for (const auto& [number, count] : pushes) all += static_cast<size_t>(count);
    EXPECT_EQ(pushed, all) << "pushes of no call\n" << Ir();
  }
}

// goto and gosub to the routine's own name go to its start; to a label they
// jump or call the label, which stays pending until it is placed.
TEST_F(CallsTest, GotoAndGosubTargets) {
  struct Case {
    const char* body;
    int record;        // inline instruction, -1: a goto of the intermediate code
    int32_t kind;      // operand A's kind for an inline instruction
    bool undeclared;   // the label is never placed
  };
  const Case cases[] = {
      {"goto main\n", iJMP, 1, false},
      {"gosub main\n", iCALL, 1, false},
      {"goto there\nthere:\n", -1, 0, false},
      {"gosub there\nthere:\n", iCALL, 8, false},
      {"goto nowhere\n", -1, 0, true},
      {"gosub nowhere\n", iCALL, 8, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body);
    const int32_t result = Compile(Program(k.body));
    EXPECT_EQ(result != 0, k.undeclared) << MessageText();
    EXPECT_EQ(HasMessage(303, "\"nowhere\" was not declared"), k.undeclared) << MessageText();
    TinstMIR* jump = nullptr;
    for (TinstMIR* in : Instructions())
      if ((in->Kind == ikAsm && (in->Tag == iJMP || in->Tag == iCALL)) || in->Kind == ikGoto)
        jump = in;
    ASSERT_NE(jump, nullptr) << Ir();
    if (k.record < 0) {
      EXPECT_EQ(jump->Kind, ikGoto);
      continue;
    }
    EXPECT_EQ(jump->Tag, k.record);
    EXPECT_EQ(jump->Width, 0);
    const TAsmOperandRec& a = jump->AsmOperands->OperandA;
    EXPECT_EQ(a.Kind, k.kind);
    if (k.kind == 1) {
      ASSERT_NE(a.Symbol, nullptr);
      EXPECT_EQ(a.Symbol->Name, "main");
    } else {
      EXPECT_NE(c.LabelList->Strings(a.Value).find(k.undeclared ? "nowhere" : "there"),
                std::string::npos);
    }
  }
}

// "@" refuses literal constants and bits.
TEST_F(CallsTest, AddressOfRefusesLiteralsAndBits) {
  const struct {
    const char* body;
    const char* operand;  // null: accepted
  } cases[] = {
      {"pw = @1\n", "\"1\""},
      {"pw = @bb\n", "\"bb\""},
      {"pw = @w\n", nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.body);
    Compile(Program(k.body));
    if (k.operand == nullptr) {
      EXPECT_EQ(c.ErrorCount, 0) << MessageText();
      continue;
    }
    EXPECT_TRUE(HasMessage(341, std::string("Operator \"@\" not applicable to these operands ") +
                                    k.operand))
        << MessageText();
  }
}

// A call through a routine pointer has the result type of the routine the
// pointer designates: a value of that type and size (not the routine type),
// assigned without a pointer conversion warning and usable as an operand.
TEST_F(CallsTest, CallsThroughRoutinePointersHaveTheRoutinesResultType) {
  const struct {
    const char* type;
    uint8_t code;
    int32_t size;
  } cases[] = {
      {"byte", tcByte, 1},         {"short", tcShort, 1},       {"word", tcWord, 2},
      {"integer", tcInteger, 2},   {"longword", tcLongWord, 4}, {"longint", tcLongInt, 4},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.type);
    const std::string type = k.type;
    ASSERT_EQ(Compile("program p\n"
                      "typedef TOp as sub function(dim a, b as " + type + ") as " + type + "\n"
                      "dim op as ^TOp\n"
                      "dim q, q2 as " + type + "\n"
                      "sub function Add(dim a, b as " + type + ") as " + type + "\n"
                      "  result = a + b\nend sub\n"
                      "main:\n"
                      "  op = @Add\n"
                      "  q = op^(100, 23)\n"
                      "  q2 = op^(100, 23) + 1\n"
                      "end.\n"),
              0)
        << MessageText();
    EXPECT_FALSE(HasMessage(1018)) << MessageText();
    int calls = 0;
    for (const TinstMIR* in : Instructions()) {
      if (in->Kind != ikCall || in->Src1 == nullptr || in->Src1->Name != "op^") continue;
      ++calls;
      ASSERT_NE(in->Dest, nullptr) << Ir();
      EXPECT_EQ(in->Dest->TypeCode, k.code) << Ir();
      EXPECT_EQ(in->Dest->Size, k.size) << Ir();
    }
    EXPECT_EQ(calls, 2) << Ir();
  }
}

}  // namespace
}  // namespace test_calls
}  // namespace qb
