// Program and module structure: sections in any order, the main routine,
// routine bodies, forward and external routines, symbol sections.
#include "test_decl_support.h"

namespace qb {
namespace test_structure {
namespace {

class StructureTest : public testing_support::DeclFixture {};

// The keywords decide nothing by themselves; the main label does. A dim or const before it is
// found by Global, and the same keywords after it fill the Locals of the main routine, so "local1"
// must be absent from the globals.
TEST_F(StructureTest, SectionsComeInAnyOrderAndDimsAfterMainAreLocals) {
  ASSERT_EQ(Compile("program p\n"
                    "dim g as byte\n"
                    "const K = 3\n"
                    "dim h as word\n"
                    "main:\n"
                    "  dim local1 as byte\n"
                    "  const LK = 4\n"
                    "end.",
                    false),
            0)
      << ErrorText();
  EXPECT_NE(Global("g"), nullptr);
  EXPECT_NE(Global("h"), nullptr);
  EXPECT_NE(Global("K"), nullptr);
  EXPECT_EQ(Global("local1"), nullptr);
  // Locals holds constants as well as variables, in the order they were declared: local1 first,
  // then LK, which makes two entries.
  const TSymbolList& locals = *c.MainRoutine->Routine->Locals;
  ASSERT_EQ(locals.size(), 2u);
  EXPECT_EQ(locals[0]->Name, "local1");
  EXPECT_EQ(locals[0]->StorageClass, scLocal);
  // The assembler name of a local is the routine's name, an underscore and its own name.
  EXPECT_EQ(locals[0]->AsmName, "main_local1");
  EXPECT_EQ(locals[0]->Owner, c.MainRoutine);
  EXPECT_EQ(locals[1]->Kind, skConstant);
}

TEST_F(StructureTest, OrgFixesTheMainRoutineOnlyAfterTheMainLabel) {
  ASSERT_EQ(Compile("program p\nmain: org 0x100\nend.", false), 0) << ErrorText();
  EXPECT_EQ(c.MainRoutine->Address, 0x100);

  // The org stands on the third line of this source, before the label, and the error must point
  // there rather than at main.
  Compile("program p\ndim x as byte\norg 0x100\nmain:\nend.", false);
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(Errors()[0].Number, 373) << ErrorText();
  EXPECT_EQ(Errors()[0].Text, "Org for main procedure must be placed after main label");
  EXPECT_EQ(Errors()[0].Line, 3);

  // After a constant the "org" belongs to the constant, and a "main" label
  // right behind it gets the hint instead.
  Compile("program p\nconst K = 1\norg 0x100\nmain:\nend.", false);
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(Errors()[0].Number, 352) << ErrorText();
  EXPECT_EQ(CountOf(1021), 1);
  // Without the org, the same constant followed by main must stay silent, so the hint depends on
  // the org and not on the constant alone.
  Compile("program p\nconst K = 1\nmain:\nend.", false);
  EXPECT_EQ(CountOf(1021), 0);
}

TEST_F(StructureTest, RoutineBodiesAreFramedAndForwardDeclarationsResolved) {
  ASSERT_EQ(Compile("program p\n"
                    "sub procedure Later() forward\n"
                    "sub procedure Blank()\n"
                    "end sub\n"
                    "sub procedure Later()\n"
                    "end sub\n"
                    "main:\n"
                    "end.",
                    false),
            0)
      << ErrorText();
  TSymbol* blank = Routine("Blank");
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->LastRecord, 0);
  EXPECT_EQ(blank->EndLine, 4);
  EXPECT_EQ(c.ForwardRoutines->Count(), 0);  // the body replaced the forward declaration
  // When the compilation is over, the parser must have left the last routine body: the current
  // routine is main again and the scope is global.
  EXPECT_EQ(c.CurrentRoutine, c.MainRoutine);
  EXPECT_EQ(c.AtGlobalScope, 1);
  // Begin, exit label and end of each routine, then main's.
  int begins = 0, ends = 0;
  for (int32_t i = 0; i < c.Machine->Count(); ++i) {
    begins += c.Machine->Items(i)->Kind == ikRoutineBegin;
    ends += c.Machine->Items(i)->Kind == ikRoutineEnd;
  }
  // Later, Blank and main give one pair each. The forward line must emit nothing, or there would
  // be four.
  EXPECT_EQ(begins, 3);
  EXPECT_EQ(ends, 3);
}

TEST_F(StructureTest, ModuleRoutinesAfterImplementsArePrivate) {
  ASSERT_EQ(Compile("module my_unit\n"
                    "sub procedure Pub()\n"
                    "implements\n"
                    "sub procedure Pub()\n"
                    "end sub\n"
                    "sub procedure Hidden()\n"
                    "end sub\n"
                    "end.",
                    true, "my_unit.qbas"),
            0)
      << ErrorText();
  // Hidden has no declaration above "implements", so it stays private and its assembler name
  // carries the module's name. Pub is declared above and only gets an underscore in front.
  TSymbol* hidden = Routine("Hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->AsmName, "my_unit_Hidden");
  EXPECT_FALSE(hidden->Public);
  TSymbol* pub = nullptr;
  // The loop has no break, so the last entry with that name is the one checked. That matters
  // because Pub occurs twice in the source.
  for (int32_t i = 0; i < c.Routines->Count(); ++i)
    if (c.Routines->Strings(i) == "Pub") pub = static_cast<TSymbol*>(c.Routines->Objects(i));
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(pub->AsmName, "_Pub");
  EXPECT_TRUE(pub->Public);
}

TEST_F(StructureTest, StructureErrorsAreReported) {
  // Each case gives the number and source line of the first error it must produce. A null text
  // means the wording is not checked.
  struct Case {
    const char* source;
    bool isModule;
    int number, line;
    const char* text;
  } cases[] = {
      {"module m\nmain:\nend.", true, 320, 2, nullptr},
      {"program p\nsub procedure f()\nmain:\nend.", false, 304, 3,
       "Syntax error: Expected \"'end sub'\" but \"main\" found"},
      {"module m\nimplements\nsub procedure f() external\nend.", true, 373, 3,
       "external specifier is not allowed in implementation section"},
      {"program p\nsub procedure f()\nsub procedure g()\nend sub\nmain:\nend.", false, 373, 3,
       "Local routine declaration is not supported"},
      {"program p\nsub function f() as byte\nend sub\nmain:\nend.", false, 348, 3,
       "Return value of the function \"f\" is not defined"},
  };
  for (const Case& k : cases) {
    // The trace prints the source with a failure, since the checks below are the same for every
    // case.
    SCOPED_TRACE(k.source);
    EXPECT_NE(Compile(k.source, k.isModule), 0);
    // This guards the access to the first error. When it fails it leaves the whole test, so the
    // cases after it do not run.
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors()[0].Number, k.number) << ErrorText();
    EXPECT_EQ(Errors()[0].Line, k.line) << ErrorText();
    if (k.text != nullptr) {
      EXPECT_EQ(Errors()[0].Text, k.text);
    }
  }

  // A routine whose body never starts is missing its implementation.
  Compile("program p\nsub procedure f()\nsub procedure g()\nend sub\nmain:\nend.", false);
  // This is the source of the fourth case above, whose first error is the one about local
  // routines. The missing body is reported in addition, so every error is searched instead of only
  // the first.
  bool missing = false;
  for (const auto& m : Errors()) missing = missing || m.Text == "Routine 'f' is missing implementation";
  EXPECT_TRUE(missing) << ErrorText();
}

// The uses are written "size" and "led" while the symbols are SIZE and LED, so the replacement has
// to ignore case. LED may name PORTB before its dim because only text is stored.
TEST_F(StructureTest, SymbolSectionsReplaceLaterUsesAsText) {
  ASSERT_EQ(Compile("module m\n"
                    "symbol LED = PORTB.5\n"
                    "symbol SIZE = 4\n"
                    "dim PORTB as byte absolute 0x25 io\n"
                    "dim buffer as byte[size]\n"
                    "dim flag as sbit at led\n"
                    "end."),
            0)
      << ErrorText();
  ASSERT_EQ(c.SymbolNames.size(), 2u);
  EXPECT_EQ(c.SymbolReplacements[0], "PORTB.5");
  // "byte[size]" has become "byte[4]", and "at led" has become "at PORTB.5", which gives bit 5
  // below.
  EXPECT_EQ(Global("buffer")->ArrayBounds->Count, 4);
  EXPECT_EQ(Global("flag")->BitPos, 5);
  // The sections themselves are left as written.
  EXPECT_NE(c.SourceText.find("symbol LED = PORTB.5"), std::string::npos);

  // Symbol names that differ only in case are the same name, so the second section is a duplicate.
  Compile("module m\nsymbol A = 1\nsymbol a = 2\nend.");
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(Errors()[0].Number, 314);
  EXPECT_EQ(Errors()[0].Text, "Identifier \"a\" has been already declared in \"unit.qbas\"");
}

}  // namespace
}  // namespace test_structure
}  // namespace qb
