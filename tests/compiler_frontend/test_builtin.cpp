// Built-in routines: the table of a device, every entry compiling in a small
// program, folding of constant arguments and the messages of bad arguments.
#include "test_builtin_support.h"

namespace qb {
namespace test_builtin {
namespace {

using testing_support::DeviceFixture;

// Checks the built-in routines through a compiler bound to real device descriptions. Each test
// calls UseDevice first, since that fills the routine table of the inherited compiler c and sets
// its clock. The tests then either look at the table directly or compile a short program and read
// what it left behind: the instructions in c.Machine, the error count or the captured messages.
// The last test goes one step further and compares the callee lists of routines before and after
// ResolveHandlerList.
class BuiltinTest : public DeviceFixture {
 protected:
  bool Has(const std::string& name) { return c.IsBuiltinRoutine(name); }
};

TEST_F(BuiltinTest, DeviceEntriesFollowTheDefinitionUnit) {
  UseDevice("ATmega328P", 8);
  // The fixed entries fill indexes 0 to 32 and the device's own follow: here the two UART routines
  // and TWI_Init, 36 in all. Index 33 + 1 below is therefore the second device entry.
  EXPECT_EQ(c.BuiltinNames.size(), 33u + 3u);
  for (const char* name : {"UART1_Init", "UART1_Init_Advanced", "TWI_Init", "delay_ms"})
    EXPECT_TRUE(Has(name)) << name;
  EXPECT_FALSE(Has("UART2_Init"));
  // UBRR0H carries four bit variables: three is stored.
  EXPECT_EQ(c.BuiltinObjects[33 + 1], 3);

  UseDevice("ATmega2560", 8);
  for (const char* name : {"UART4_Init", "UART4_Init_Advanced", "UART1_Init"})
    EXPECT_TRUE(Has(name)) << name;

  UseDevice("AT90S8515", 4);  // only UBRR: one unit, no frame-control register
  EXPECT_TRUE(Has("UART1_Init"));
  EXPECT_FALSE(Has("UART1_Init_Advanced"));
  // The object stored with the last entry is 0 on this device, where the ATmega328P had 3 at index
  // 34.
  EXPECT_EQ(c.BuiltinObjects.back(), 0);

  UseDevice("ATxmega128A1", 32);
  for (const char* name : {"UARTC0_Init", "UARTC0_Init_Advanced", "UARTF1_Init", "TWIC_Init",
                           "TWIF_Init"})
    EXPECT_TRUE(Has(name)) << name;
  // On this device the names carry a port letter before the unit number, so the plain numbered
  // form must be absent.
  EXPECT_FALSE(Has("UART1_Init"));

  // Without a build context only the fixed entries exist.
  c.SetProcessor(nullptr);
  // The count is taken after Reset, so any entry left over from the ATxmega128A1 would show as a
  // number above 33.
  c.Reset();
  EXPECT_EQ(c.BuiltinNames.size(), 33u);
}

TEST_F(BuiltinTest, EveryFixedEntryCompiles) {
  UseDevice("ATmega328P", 8);
  // Some routines appear with and without parentheses, and the bit routines take both a constant
  // and a variable bit number, so that both forms are compiled.
  const char* statements[] = {
      "Delay_ms(1)", "Delay_us(3)", "w = Clock_kHz()", "b = Clock_MHz", "nop", "inc(b)",
      "dec(w)", "b = lo(w)", "b = hi(w)", "b = higher(l)", "b = highest(l)", "exit",
      "c = chr(65)", "b = ord(c)", "SetFuncCall(f)", "SetBit(b, 3)", "ClearBit(w, 9)",
      "b = TestBit(b, 2)", "w = sizeof(word)", "OrgAll(0)", "Clrwdt", "s = DoGetVersion()",
      "s = DoGetDateTime()", "DisableContextSaving()", "Gosub there", "SetOrg(f, 0x200)",
      "s = GetVersion", "s = GetDateTime", "w = LoWord(l)", "w = HiWord(l)",
      "SetHandlerTableSize(4)", "SetBit(b, n)", "b = TestBit(w, n)", "ClearBit(b, n)",
  };
  for (const char* statement : statements) {
    // The statement goes into g and not into main because exit is refused in the main body
    // (message 342, checked in BadArgumentsReportTheirMessages). The label after it gives "Gosub
    // there" its target, and f serves SetFuncCall and SetOrg.
    const std::string program = std::string(
                                    "program p\n"
                                    "dim b, n as byte\ndim w as word\ndim l as longint\n"
                                    "dim c as char\ndim s as string[20]\n"
                                    "sub procedure f()\nend sub\n"
                                    "sub procedure g()\n  ") +
                                statement +
                                "\n  there:\nend sub\n"
                                "main:\n  g()\nend.\n";
    EXPECT_EQ(CompileProgram(program), 0) << statement << "\n" << MessageText();
  }
}

TEST_F(BuiltinTest, ConstantArgumentsFold) {
  UseDevice("ATmega328P", 8);
  struct Case {
    const char* expression;
    int64_t value;
  };
  // TestBit gives the mask of the bit, not 1: 12 is binary 1100, so bit 3 yields 8 and bit 1
  // yields 0. 70000 is 1 * 65536 + 4464, which gives the two word halves. Clock_kHz is the 8 MHz
  // passed to UseDevice times 1000.
  const Case cases[] = {
      {"TestBit(12, 3)", 8}, {"TestBit(12, 1)", 0}, {"Highest(5)", 0}, {"LoWord(70000)", 4464},
      {"HiWord(70000)", 1},  {"Hi(0x1234)", 0x12},  {"chr(65)", 65},   {"Clock_kHz", 8000},
      {"ord(\"A\")", 65},    {"sizeof(longint)", 4},
  };
  for (const Case& k : cases) {
    CompileProgram(std::string("program p\ndim w as longint\nmain:\n  w = ") + k.expression +
                   "\nend.\n");
    EXPECT_EQ(c.ErrorCount, 0) << k.expression << "\n" << MessageText();
    // No case expects -1, so it survives only when no constant was assigned to w.
    int64_t stored = -1;
    for (int32_t i = 0; i < c.Machine->Count(); ++i) {
      TinstMIR* in = c.Machine->Items(i);
      // Only an assignment whose source is already a constant counts; a value computed at run time
      // leaves stored at -1 and fails the case. With several matches the last one wins.
      if (in->Kind == ikAssign && in->Dest != nullptr && in->Dest->Name == "w" &&
          in->Src1 != nullptr && in->Src1->IsConstant())
        stored = in->Src1->IntValue();
    }
    EXPECT_EQ(stored, k.value) << k.expression << "\n" << Dump();
  }
}

TEST_F(BuiltinTest, BadArgumentsReportTheirMessages) {
  UseDevice("ATmega328P", 8);
  struct Bad {
    const char* statement;
    int32_t number;
    const char* text;
  };
  // Each text is only a fragment looked for in the message. TestBit(b, 8) is one past the last bit
  // of a byte, 7. Higher(5) is refused although Highest(5) folds to 0 in the test above.
  const Bad bad[] = {
      {"b = Hi(b)", 375, "Hi"},
      {"b = Higher(5)", 375, "Higher"},
      {"c = chr(300)", 305, "300"},
      {"b = ord(b)", 373, "must be of char type"},
      {"b = TestBit(b, 8)", 305, "8"},
      {"OrgAll(-1)", 305, "Argument must be greater than or equal to 0."},
      {"SetFuncCall(nothing)", 303, "nothing"},
  };
  for (const Bad& b : bad) {
    CompileProgram(std::string("program p\ndim b as byte\ndim c as char\nmain:\n  ") +
                   b.statement + "\nend.\n");
    const testing_support::Message* m = Find(b.number);
    // Stops the test here, because m is dereferenced by the next checks.
    ASSERT_NE(m, nullptr) << b.statement << "\n" << MessageText();
    EXPECT_NE(m->Text.find(b.text), std::string::npos) << b.statement << ": " << m->Text;
    EXPECT_EQ(m->Line, 5) << b.statement;
  }
  CompileProgram("program p\nmain:\n  exit\nend.\n");
  EXPECT_NE(Find(342), nullptr) << MessageText();
}

// The callees of a routine by name; a pointer callee is marked with "^".
std::vector<std::string> CalleeNames(const TSymbol* routine) {
  std::vector<std::string> out;
  // A null routine, or one without a callee list, gives an empty result; the check of h1 at the
  // end relies on that. A callee without a symbol is shown as "?".
  if (routine != nullptr && routine->Routine && routine->Routine->Callees)
    for (const TCalleeRef& r : *routine->Routine->Callees)
      out.push_back(r.Symbol == nullptr                 ? "?"
                    : r.Symbol->TypeCode == tcPointer ? r.Symbol->Name + "^"
                                                      : r.Symbol->Name);
  return out;
}

// The routines named by SetFuncCall take the place of the pointer callees
// in the call lists; a routine that calls nothing through a pointer points
// to itself and calls the named routines directly.
TEST_F(BuiltinTest, HandlerListsReplacePointerCallees) {
  UseDevice("ATmega328P", 8);
  c.SetSsa(1);  // the call lists are kept with SSA only
  // The three routines cover the combinations: dispatch names handlers and calls through the
  // pointer, direct names handlers but calls only h1 by name, and unlisted calls through the
  // pointer without naming any.
  ASSERT_EQ(CompileProgram("program p\n"
                           "typedef THandler as sub procedure()\n"
                           "dim hp as ^THandler\n"
                           "sub procedure h1()\nend sub\n"
                           "sub procedure h2()\nend sub\n"
                           "sub procedure dispatch()\n  SetFuncCall(h1, h2)\n  hp^()\nend sub\n"
                           "sub procedure direct()\n  h1()\n  SetFuncCall(h2, h1)\nend sub\n"
                           "sub procedure unlisted()\n  hp^()\nend sub\n"
                           "main:\n  hp = @h1\n  dispatch()\n  direct()\n  unlisted()\nend.\n"),
            0)
      << MessageText();
  auto routine = [this](const char* name) { return RoutineOf(c.FindAnyRoutine(name)); };
  // Compiling alone leaves the pointer callee in place; the replacement happens in
  // ResolveHandlerList, called next.
  ASSERT_EQ(CalleeNames(routine("dispatch")), (std::vector<std::string>{"hp^"}));

  c.ResolveHandlerList();
  EXPECT_EQ(c.ErrorCount, 0) << MessageText();
  EXPECT_EQ(CalleeNames(routine("dispatch")), (std::vector<std::string>{"h1", "h2"}));
  EXPECT_EQ(routine("dispatch")->PointsTo, nullptr);
  // h1 is both called and named in SetFuncCall(h2, h1), yet appears once: the existing callee
  // keeps its place and only h2 is added.
  EXPECT_EQ(CalleeNames(routine("direct")), (std::vector<std::string>{"h1", "h2"}));
  EXPECT_EQ(routine("direct")->PointsTo, routine("direct"));
  EXPECT_EQ(CalleeNames(routine("unlisted")), (std::vector<std::string>{"hp^"}));
  EXPECT_EQ(CalleeNames(routine("h1")), std::vector<std::string>{});
}

}  // namespace
}  // namespace test_builtin
}  // namespace qb
