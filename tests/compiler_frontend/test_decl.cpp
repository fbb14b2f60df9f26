// Declarations: variables, constants, labels, types, structures, routine
// headings and the messages of bad declarations.
#include <climits>

#include "test_decl_support.h"

namespace qb {
namespace test_decl {
namespace {

// Compiles short module and program texts and checks the symbols, types and messages that their
// declarations leave behind. A test passes a source to Compile, which clears the captured messages
// and resets the one compiler c before parsing, and then looks names up through Global, Type or
// Routine and reads their fields. Since the next Compile resets that shared compiler, symbols are
// read before it is called again. Errors are compared by number, position and text, while messages
// numbered 1000 and above are left out of Errors and have to be looked for in messages.
class DeclTest : public testing_support::DeclFixture {};

TEST_F(DeclTest, ADimListDeclaresEveryNameWithTheSameTypeInOrder) {
  ASSERT_EQ(Compile("module m\ndim a, b, c as word\ndim d as byte absolute 0x60 io volatile\nend."), 0)
      << ErrorText();
  // Three names from the list plus d make four, so a name entered twice or an extra symbol among
  // the globals would show here.
  ASSERT_EQ(c.Globals->Count(), 4);
  const char* names[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    // Entry i has to be the i-th name of the list, so the loop checks the order of declaration as
    // well as the fields.
    TSymbol* s = static_cast<TSymbol*>(c.Globals->Objects(i));
    EXPECT_EQ(s->Name, names[i]);
    EXPECT_EQ(s->AsmName, std::string("_") + names[i]);
    EXPECT_EQ(s->TypeCode, tcWord);
    EXPECT_EQ(s->Size, 2);
    EXPECT_EQ(s->Kind, skVariable);
    EXPECT_EQ(s->StorageClass, scGlobal);
    EXPECT_EQ(s->Space, spData);
    EXPECT_TRUE(s->Public);
  }
  TSymbol* d = Global("d");
  ASSERT_NE(d, nullptr);
  // The address comes from the absolute clause and the space from the io word after it; the names
  // of the first list have neither and lie in spData.
  EXPECT_EQ(d->Address, 0x60);
  EXPECT_EQ(d->Space, spIo);
  EXPECT_TRUE(d->Volatile);
  EXPECT_EQ(d->AsmName, "d");  // a register-space global keeps its plain name
}

TEST_F(DeclTest, ConstantsTakeTheirValueAndAGlobalNameEndsTheList) {
  // M has no const of its own: the list begun by the first const runs on over the line end, and
  // the second const starts a new one.
  ASSERT_EQ(Compile("module m\nconst N = 5\n  M = 300\nconst T as word = 7\nend."), 0) << ErrorText();
  TSymbol* n = Global("N");
  TSymbol* m = Global("M");
  TSymbol* t = Global("T");
  // Global answers null for an unknown name, so the test stops here instead of reading through a
  // null pointer.
  ASSERT_TRUE(n && m && t);
  EXPECT_EQ(n->Kind, skConstant);
  EXPECT_EQ(SymbolIntValue(n), 5);
  // Without a declared type the value chooses one: 5 fits a byte and 300 needs a word. T keeps its
  // declared word although 7 would fit a byte.
  EXPECT_EQ(n->TypeCode, tcByte);
  EXPECT_EQ(n->Space, spCode);
  EXPECT_EQ(SymbolIntValue(m), 300);
  EXPECT_EQ(m->TypeCode, tcWord);
  EXPECT_EQ(t->TypeCode, tcWord);
  EXPECT_EQ(SymbolIntValue(t), 7);
  EXPECT_FALSE(n->Assignable);

  // A global variable named on the line after a constant is an assignment,
  // not a declaration: hint 1021 and the declarations end there.
  Compile("program p\ndim X as byte\nmain:\nconst N = 5\nX = 1\nend.", false);
  // The count has to be asserted first, because the loop below checks nothing when the hint is
  // absent.
  ASSERT_EQ(CountOf(1021), 1) << ErrorText();
  for (const auto& msg : messages)
    if (msg.Number == 1021) {
      EXPECT_EQ(msg.Line, 5);
      EXPECT_NE(msg.Text.find("assignment to global variable: 'X'"), std::string::npos);
    }
}

TEST_F(DeclTest, LabelsAreDeclaredOncePerRoutine) {
  ASSERT_EQ(Compile("module m\nlabel L1, L2;\nend."), 0) << ErrorText();
  const TNamedLabelList& labels = *c.MainRoutine->Routine->Labels;
  ASSERT_EQ(labels.size(), 2u);
  // Label names are stored in lower case, so L1 is found as l1.
  EXPECT_EQ(labels[0].Name, "l1");
  // Number leads from the routine's own label to its entry in the compiler-wide LabelList. L1 is
  // declared but placed nowhere in this source, and its entry holds -1.
  EXPECT_EQ(c.LabelList->Objects(labels[0].Number), -1);

  Compile("module m\nlabel L1, L1;\nend.");
  ASSERT_EQ(Errors().size(), 1u) << ErrorText();
  EXPECT_EQ(Errors()[0].Number, 314);
  EXPECT_EQ(Errors()[0].Line, 2);
  // In "label L1, L1;" the first name stands at column 7 and the second at 11, so the repeated
  // name is the one reported.
  EXPECT_EQ(Errors()[0].Column, 11);
}

TEST_F(DeclTest, ArrayAndStringDeclaratorsGiveTheirBounds) {
  ASSERT_EQ(Compile("module m\n"
                    "dim s as string[10]\n"
                    "dim a as byte[4]\n"
                    "dim b as byte[2..5]\n"
                    "dim t as char[4]\n"
                    "dim g as word[3][2]\n"
                    "end."),
            0)
      << ErrorText();
  // Bounds and size in bytes. A string or char array has one element more than its declared
  // length: string[10] runs from 0 to 10 and takes 11 bytes, char[4] takes 5. Other arrays do not:
  // byte[4] runs from 0 to 3, and byte[2..5] has 5 - 2 + 1 = 4 elements. For g the bounds are
  // those of the first dimension, and the size is 3 * 2 words of 2 bytes, 12 in all.
  struct Case {
    const char* name;
    int low, high, size;
  } cases[] = {{"s", 0, 10, 11}, {"a", 0, 3, 4}, {"b", 2, 5, 4}, {"t", 0, 4, 5}, {"g", 0, 2, 12}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TSymbol* s = Global(k.name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->TypeCode, tcArray);
    // ArrayBounds is empty for a symbol that is not an array, so it is asserted before its fields
    // are read.
    ASSERT_TRUE(s->ArrayBounds);
    EXPECT_EQ(s->ArrayBounds->Low, k.low);
    EXPECT_EQ(s->ArrayBounds->High, k.high);
    EXPECT_EQ(s->Size, k.size);
    EXPECT_EQ(s->StorageClass, scGlobal);
  }
  EXPECT_EQ(c.SettleLiteralType(Global("s")->BaseType), tcChar);
  TSymbol* g = Global("g");
  // Each dimension is a type of its own: g has the bounds of [3], and its base type is again an
  // array with the bounds of [2].
  ASSERT_TRUE(g->BaseType && g->BaseType->ArrayBounds);
  EXPECT_EQ(g->BaseType->ArrayBounds->Count, 2);
}

TEST_F(DeclTest, PointersStructuresAndTypedefs) {
  ASSERT_EQ(Compile("module m\n"
                    "structure TPoint\n"
                    "  dim x, y as integer\n"
                    "  dim tag as byte\n"
                    "end structure\n"
                    "typedef TCount as word\n"
                    "typedef THandler as sub procedure(dim code_ as byte)\n"
                    "dim p as TPoint\n"
                    "dim q as ^TPoint\n"
                    "dim n as TCount\n"
                    "const msg as ^char\n"
                    "end."),
            0)
      << ErrorText();
  TSymbol* point = Type("TPoint");
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->Kind, skType);
  EXPECT_EQ(point->TypeCode, tcRecord);
  ASSERT_TRUE(point->Members);
  ASSERT_EQ(point->Members->size(), 3u);
  EXPECT_EQ((*point->Members)[1]->Name, "y");
  // A member's assembler name includes its structure, which keeps members named y in different
  // structures apart.
  EXPECT_EQ((*point->Members)[1]->AsmName, "_TPoint_y");
  EXPECT_EQ((*point->Members)[1]->TypeCode, tcInteger);
  // Two integers of 2 bytes and one byte, 2 + 2 + 1 = 5, with no padding added.
  EXPECT_EQ(point->Size, 5);

  TSymbol* p = Global("p");
  EXPECT_EQ(p->TypeCode, tcRecord);
  EXPECT_EQ(p->Size, 5);
  TSymbol* q = Global("q");
  EXPECT_EQ(q->TypeCode, tcPointer);
  EXPECT_EQ(q->Size, 2);
  ASSERT_NE(q->BaseType, nullptr);
  // Two steps lead from q to the structure: q's base type is a symbol for the thing pointed to,
  // and the base type of that symbol is TPoint itself, the same object and not a copy.
  EXPECT_EQ(q->BaseType->BaseType, point);
  EXPECT_EQ(Global("n")->TypeCode, tcWord);
  TSymbol* handler = Type("THandler");
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->TypeCode, tcRoutine);
  EXPECT_EQ(handler->Linkage, lkTypedef);
  // The type symbol is not the routine; RoutineOf finds the symbol that holds the parameter list.
  ASSERT_NE(RoutineOf(handler), nullptr);
  EXPECT_EQ(RoutineOf(handler)->Routine->Params->size(), 1u);
  // The heading inside the typedef has a parameter list of its own, so this checks that the main
  // routine is the current one again afterwards.
  EXPECT_EQ(c.CurrentRoutine, c.MainRoutine);

  // A constant declared as a pointer is a variable pointing to code memory.
  TSymbol* msg = Global("msg");
  ASSERT_NE(msg, nullptr);
  // No initialiser follows msg and none is demanded, whereas "const k as byte" without one is
  // error 304 in the table of bad declarations below.
  EXPECT_EQ(msg->Kind, skVariable);
  EXPECT_EQ(msg->TypeCode, tcPointer);
  ASSERT_NE(msg->BaseType, nullptr);
  // The const belongs to what msg points to, so code space and the qualifier are found on the base
  // type and not on msg.
  EXPECT_EQ(msg->BaseType->Space, spCode);
  EXPECT_EQ(msg->BaseType->Qualifier, qfConst);
}

TEST_F(DeclTest, BitsArePlacedOnRegisters) {
  ASSERT_EQ(Compile("module m\n"
                    "dim PORTB as byte absolute 0x25 io volatile\n"
                    "dim LED as sbit at PORTB.5\n"
                    "dim LED2 as sbit at LED\n"
                    "dim flag as bit\n"
                    "end."),
            0)
      << ErrorText();
  TSymbol* led = Global("LED");
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(led->TypeCode, tcSBit);
  // Bit, address and space are all derived from "PORTB.5": the bit is the 5 after the dot, and
  // 0x25 and spIo are taken over from PORTB.
  EXPECT_EQ(led->BitPos, 5);
  EXPECT_EQ(led->BitWidth, 1);
  EXPECT_EQ(led->Address, 0x25);
  EXPECT_EQ(led->Space, spIo);
  // LED2 names no bit; placed at LED, which is a single bit already, it takes over position 5.
  EXPECT_EQ(Global("LED2")->BitPos, 5);
  EXPECT_EQ(Global("flag")->TypeCode, tcBit);
}

TEST_F(DeclTest, RoutineHeadingsDeclareParametersAndResults) {
  ASSERT_EQ(Compile("module m\n"
                    "sub function Add(dim a as byte, dim byref b as word, dim const k as byte) as word\n"
                    "sub procedure Init() forward\n"
                    "sub procedure Show(dim byref text as string)\n"
                    "end."),
            0)
      << ErrorText();
  TSymbol* add = Routine("Add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->AsmName, "_Add");
  EXPECT_TRUE(add->Public);
  EXPECT_EQ(add->LastRecord, 1);
  // Add is written without the word forward, yet it stands in both lists, since a heading in the
  // interface part still awaits its body.
  EXPECT_GE(c.InterfaceRoutines->IndexOf("Add"), 0);
  EXPECT_GE(c.ForwardRoutines->IndexOf("Add"), 0);
  const TSymbolList& params = *add->Routine->Params;
  ASSERT_EQ(params.size(), 3u);
  // A parameter's assembler name is built from FARG_, the routine and the parameter, so equal
  // names in two routines do not collide.
  EXPECT_EQ(params[0]->AsmName, "FARG_Add_a");
  EXPECT_EQ(params[0]->StorageClass, scParameter);
  EXPECT_EQ(params[0]->TypeCode, tcByte);
  EXPECT_TRUE(params[1]->ByRef);
  EXPECT_EQ(params[1]->Size, 2);
  // The const in front of k makes it read-only inside the routine.
  EXPECT_FALSE(params[2]->Assignable);
  EXPECT_EQ(ResultTypeOf(add)->TypeCode, tcWord);
  const TSymbolList& locals = *add->Routine->Locals;
  // The source declares no local; the single entry is the result variable that the function
  // heading itself creates.
  ASSERT_EQ(locals.size(), 1u);
  EXPECT_EQ(locals[0]->Name, "Result");
  EXPECT_EQ(locals[0]->AsmName, "Add_local_result");
  EXPECT_TRUE(locals[0]->Volatile);

  // An open string: a by-reference parameter may leave out the dimension.
  TSymbol* text = (*Routine("Show")->Routine->Params)[0];
  ASSERT_TRUE(text->ByRef && text->BaseType && text->BaseType->ArrayBounds);
  // A high bound of -1 marks the missing dimension, so code that takes sizes or ranges from these
  // bounds has to test for it.
  EXPECT_EQ(text->BaseType->ArrayBounds->High, -1);

  TSymbol* init = Routine("Init");
  ASSERT_NE(init, nullptr);
  // A procedure has a result type symbol as well, marked as void, so ResultTypeOf can be read here
  // without a null test.
  EXPECT_EQ(ResultTypeOf(init)->OperandClass, ocVoid);
}

TEST_F(DeclTest, AnOrgOnAVectorMakesAnInterruptHandler) {
  auto mcu = Device("ATmega328P");
  // Device answers null when the description cannot be loaded from the build's compiler folder,
  // and the vectors checked below come from that description.
  ASSERT_NE(mcu, nullptr);
  c.SetMcuInfo(mcu.get());
  ASSERT_EQ(Compile("module m\nsub procedure Timer2() org 0x0012\nend."), 0) << ErrorText();
  ASSERT_EQ(CountOf(1021), 1);
  for (const auto& m : messages)
    if (m.Number == 1021) {
      EXPECT_EQ(m.Text, "Hint: interrupt handler (Timer2 at 0x0012)");
    }
  TSymbol* isr = Routine("Timer2");
  // The number after org is kept as the routine's vector, 0x0012 being 18. The symbol's own
  // Address stays -1, so the org has not fixed a place for the handler's code.
  EXPECT_EQ(isr->Routine->VectorAddress, 0x12);
  EXPECT_EQ(isr->Address, -1);

  // "iv" names the vector directly; one the device does not have is refused.
  Compile("module m\nsub procedure Bad() iv 0x0013\nend.");
  ASSERT_EQ(Errors().size(), 1u);
  // The refused address is printed in decimal: 0x0013 in the source becomes 19 in the message.
  EXPECT_EQ(Errors()[0].Text, "invalid interrupt address: 19");
  // The compiler was given a plain pointer, while mcu is destroyed at the end of this test and c
  // lives on in the fixture; the pointer is taken back before it would dangle.
  c.SetMcuInfo(nullptr);
}

TEST_F(DeclTest, InitialisersFillConstantAggregates) {
  ASSERT_EQ(Compile("module m\n"
                    "const Table as byte[4] = (1, 2, 3, 4)\n"
                    "const Text as char[5] = \"ab\"\n"
                    "end."),
            0)
      << ErrorText();
  TSymbol* table = Global("Table");
  ASSERT_TRUE(table && table->Elements);
  ASSERT_EQ(table->Elements->size(), 4u);
  EXPECT_EQ(SymbolIntValue((*table->Elements)[2]), 3);
  EXPECT_EQ(table->Space, spCode);

  TSymbol* text = Global("Text");
  ASSERT_TRUE(text && text->Elements);
  ASSERT_EQ(text->Elements->size(), 4u);  // a, b, 0 and a padding of 3
  EXPECT_EQ(SymbolIntValue((*text->Elements)[0]), 'a');
  EXPECT_EQ(SymbolIntValue((*text->Elements)[2]), 0);
  // The padding is one element with a size and not three separate zeros. char[5] runs from 0 to 5
  // and so takes 6 bytes; a, b and the ending 0 use 3 of them, which leaves 3.
  EXPECT_EQ((*text->Elements)[3]->Size, 3);
  bool padded = false;
  // The hint is recognised by its number and by the two counts in brackets, so the rest of its
  // wording is left open.
  for (const auto& m : messages)
    padded = padded || (m.Number == 1017 && m.Text.find("(3)") != std::string::npos &&
                        m.Text.find("(5)") != std::string::npos);
  EXPECT_TRUE(padded);

  // Fewer elements than declared are padded with a hint; more are an error.
  Compile("module m\nconst T as byte[4] = (1, 2)\nend.");
  EXPECT_EQ(CountOf(1017), 1);
  Compile("module m\nconst T as char[5] = \"abcdef\"\nend.");
  ASSERT_EQ(CountOf(359), 1) << ErrorText();
  // The six characters of "abcdef" are compared with the declared 5; the ending 0 is not counted
  // in either number.
  EXPECT_EQ(Errors()[0].Text, "Too many elements: expected 5 (found 6) elements");
  Compile("module m\nconst T as byte[2] = (1, 2, 3)\nend.");
  EXPECT_EQ(CountOf(359), 1) << ErrorText();
}

// Each bad declaration reports its message at the token the message names.
TEST_F(DeclTest, BadDeclarationsReportAtTheirPosition) {
  // Lines and columns count from 1, so the 5 in "dim 5 as byte" stands at 2:5. When something is
  // missing, the position is that of the token found in its place, even on a later line: "dim s as
  // string" without a dimension is reported at the "end" on 3:1. The name "unit.qbas" in some
  // texts is the default file name of Compile.
  struct Case {
    const char* source;
    int number, line, column;
    const char* text;
  } cases[] = {
      {"module m\ndim 5 as byte\nend.", 301, 2, 5, "\"5\" is not valid identifier"},
      {"module m\ndim a as nothing_known\nend.", 337, 2, 10, "Unknown type \"nothing_known\""},
      {"module m\ndim s as string[0]\nend.", 376, 2, 17, "String dimension must be greater than zero"},
      {"module m\ndim s as string\nend.", 304, 3, 1, "Syntax error: Expected \"[\" but \"end\" found"},
      {"module m\ndim a as byte\ndim a as word\nend.", 314, 3, 5,
       "Identifier \"a\" has been already declared in \"unit.qbas\""},
      {"module m\ndim r as byte\ndim b as sbit at r.8\nend.", 305, 3, 20, "Argument is out of range \"8\""},
      {"module m\ndim r as byte\ndim b as sbit at r.nobit\nend.", 304, 3, 20,
       "Syntax error: Expected \"integral constant\" but \"nobit\" found"},
      {"module m\ndim b as sbit at nowhere.1\nend.", 303, 2, 18, "Identifier \"nowhere\" was not declared"},
      {"module m\nconst k as byte\nend.", 304, 3, 1, "Syntax error: Expected \"=\" but \"end\" found"},
      {"module m\nconst k = \nend.", 337, 3, 1, "Unknown type \"end\""},
      {"module m\nstructure S\nend structure\nend.", 304, 3, 1,
       "Syntax error: Expected \"dim\" but \"end\" found"},
      {"module m\nstructure S\n dim a as byte\n dim a as word\nend structure\nend.", 314, 4, 6,
       "Identifier \"a\" has been already declared in \"unit.qbas\""},
      {"module m\nstructure S\n dim b as bit\nend structure\nend.", 365, 3, 11,
       "Record elements cannot be of bit type"},
      {"module m\nsub procedure f(dim s as byte[4])\nend.", 343, 2, 32,
       "Complex type parameter must be passed by reference"},
      {"module m\nsub procedure f(dim s as bit)\nend.", 365, 2, 26, "Parameter cannot be of sbit or bit type"},
      {"module m\nsub function f(dim result as byte) as byte\nend.", 373, 2, 20,
       "'result' can not be parameter name"},
      {"module m\nsub procedure f(a as byte)\nend.", 304, 2, 17, "Syntax error: Expected \"dim\" but \"a\" found"},
      {"module m\nconst c as byte[2] org 5 = (1, 2)\nend.", 304, 2, 20,
       "Syntax error: Expected \"=\" but \"org\" found"},
      {"module m\ndim a as byte[2..]\nend.", 304, 2, 18,
       "Syntax error: Expected \"array dimension\" but \"]\" found"},
      {"module m\ndim p as ^bit\nend.", 365, 2, 11, "Pointer reference cannot be of bit type"},
      {"module m\nstructure S\n dim inner as S\nend structure\nend.", 345, 3, 15,
       "Recursive types are not allowed"},
      {"module m\ntypedef T as T\nend.", 337, 2, 14, "Unknown type \"T\""},
      {"module m\ndim a as byte\nfoo bar\nend.", 367, 3, 1, "Incomplete declaration: foo"},
      {"module m\nconst B as byte = 300\nend.", 305, 2, 19, "Argument is out of range \"300\" to \"byte\""},
      {"module m\nconst T as byte[2] = (1, 256)\nend.", 305, 2, 26,
       "Argument is out of range \"256\" to \"byte\""},
      {"module m\nconst T as byte[2] = (1, \"ab\")\nend.", 304, 2, 26,
       "Syntax error: Expected \"byte\" but \"array\" found"},
      {"module m\ndim a, b, x as byte[4]\nimplements\nsub procedure f()\n  x = a + b\nend sub\nend.", 306, 5, 11,
       "Syntax error in additive expression"},
      {"module m\ndim s as string[1]\ndim c1, c2 as char\nimplements\nsub procedure f()\n  s = c1 + c2\nend sub\nend.",
       311, 6, 12,
       "Too many characters"},
      {"module m\nimplements\nsub procedure g(dim byref v as byte)\nend sub\nsub procedure f()\n  g(5)\nend sub\nend.",
       339, 6, 5,
       "Constant argument cannot be passed by reference"},
      {"module m\nsub procedure f(dim a as byte)\nimplements\nsub procedure f(dim a as word)\nend sub\nend.",
       362, 4, 30, "Routine prototype is different from previous declaration"},
      {"module m\ndim b as bit[4]\nend.", 366, 2, 13, "Array of bits can not be declared"},
      {"module m\ndim x as byte\nimplements\nsub procedure f()\n  x = bit(x)\nend sub\nend.", 378, 5, 7,
       "Illegal typecast: bit"},
  };
  // The expression parser may report a missing operand first; the
  // declaration's own message must be there at its place.
  for (const Case& k : cases) {
    // Adds the source text to a failure inside this pass, since the rows share the same
    // assertions.
    SCOPED_TRACE(k.source);
    EXPECT_NE(Compile(k.source), 0);
    bool found = false;
    for (const auto& m : Errors())
      found = found || (m.Number == k.number && m.Line == k.line && m.Column == k.column &&
                        m.Text == k.text);
    // The flag found would also be true for a message given twice; counting the equal ones tells a
    // repeated report from a single one.
    int same = 0;
    for (const auto& m : Errors())
      same += m.Number == k.number && m.Line == k.line && m.Column == k.column && m.Text == k.text;
    EXPECT_EQ(same, 1) << ErrorText();  // reported once
    EXPECT_TRUE(found) << "expected " << k.number << " " << k.line << ":" << k.column << " "
                       << k.text << "\n got:\n" << ErrorText();
  }
}

TEST_F(DeclTest, HugeStructureMembersAreRefusedOnce) {
  // A member of 2000000000 bytes is an object beyond 64 KB: the first one is
  // the one message, and no size wraps on the way.
  EXPECT_NE(Compile("module m\n"
                    "structure TBig\n"
                    "  dim a as byte[2000000000]\n"
                    "  dim b as byte[2000000000]\n"
                    "end structure\n"
                    "dim v as TBig\n"
                    "end."),
            0);
  // Two such members would add up to 4000000000, more than the 2147483647 a signed 32-bit sum can
  // hold. Neither b nor the variable v of the refused type may add a second message.
  ASSERT_EQ(Errors().size(), 1u) << ErrorText();
  EXPECT_EQ(Errors()[0].Number, 369);
  EXPECT_EQ(Errors()[0].Line, 3);
  EXPECT_EQ(Errors()[0].Text, "Object must be smaller than 64kb in size: \"a\"");
}

}  // namespace
}  // namespace test_decl
}  // namespace qb
