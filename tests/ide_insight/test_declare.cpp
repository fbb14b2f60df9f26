// Declare local variable, the routine list's order, the interrupt routine
// text and the spell checker's words over real parses.
#include "insight_fixture.h"

namespace qb::test {
namespace test_declare {
namespace {

using namespace ide::insight;

// Answers the command's questions as scripted and records them.
class TScriptedUi : public IDeclareVariableUi {
 public:
  // The defaults let every question pass, so a test sets an answer only for the path it wants
  // refused.
  bool GlobalAnswer = true;
  bool DialogAnswer = true;
  std::string DialogType = "longint";
  // Questions in the order they came. It keeps growing until a test clears it, so clear it before
  // checking a further call.
  std::vector<std::string> Asked;
  bool ConfirmGlobal(const std::string& name) override {
    Asked.push_back("global " + name);
    return GlobalAnswer;
  }
  void LocalExists(const std::string& name) override { Asked.push_back("local " + name); }
  // The declaration is filled in even when the answer is false, so the caller has to go by the
  // return value. The preset is only recorded: the type comes from DialogType, which is why a
  // preset of float still ends in "longint".
  bool AskDeclaration(const std::string& word, const std::string& preset, std::string& declaration) override {
    Asked.push_back("dialog " + word + " preset=" + preset);
    declaration = "dim " + word + " as " + DialogType;
    return DialogAnswer;
  }
};

// Adds the routine list and the scripted answers that the declare command needs on top of a parsed
// page.
class DeclareFixture : public InsightFixture {
 protected:
  TRoutineList Routines;
  TScriptedUi Ui;

  // Hides the base version, which has to run first because it fills Sources. The list is cleared
  // since it holds pointers to the symbols of the page before.
  void Page(const std::vector<std::string>& lines) {
    InsightFixture::Page(lines);
    Routines.Clear();
    for (const TExplorerNode& n : Sources.Group("Functions")->Nodes) Routines.AddRoutine(n.Symbol->Name, n.Symbol);
  }
  TDeclarePlan Declare(const std::string& word, const std::string& lineText) {
    TDeclareRequest r;
    r.Word = word;
    r.LineText = lineText;
    r.Line = LineOf(lineText);
    r.Routines = &Routines;
    // The line is captured by value, so the lookup sees names from the same line the request is
    // about.
    r.Lookup = [this, line = r.Line](const std::string& name) { return Find(name, line); };
    return PlanVariableDeclaration(r, Ui);
  }
};

// x is assigned but declared nowhere, which makes it the word to declare. The numbers at the right
// are used by the tests as line numbers.
const std::vector<std::string> kProgram = {
    "program p",                                 // 1
    "dim gl as word",                            // 2
    "sub function foo(dim a as byte) as word",   // 3
    "  result = a",                              // 4
    "end sub",                                   // 5
    "sub procedure work(dim par as byte)",       // 6
    "  dim y as byte",                           // 7
    "  dim here as byte",                        // 8
    "  x = foo(3)",                              // 9
    "  y = x",                                   // 10
    "  x = 2.5",                                 // 11
    "  x = 5",                                   // 12
    "  here = 1",                                // 13
    "  par = 2",                                 // 14
    "  gl = 3",                                  // 15
    "  x",                                       // 16
    "end sub",                                   // 17
    "main:",                                     // 18
    "  x = 7",                                   // 19
    "end."};                                     // 20

TEST_F(DeclareFixture, TypeFromTheAssignmentOrTheDialog) {
  Page(kProgram);
  struct TCase {
    std::string Word, Line, Text;
    std::vector<std::string> Asked;
  };
  // When the right side is a routine or a variable, its type is taken and no question is asked:
  // foo returns word, y is a byte. That text has two blanks after "dim", while the scripted dialog
  // writes one. A literal only presets the dialog, 2.5 as float and 5 as integer, and a line
  // without an assignment presets nothing.
  const std::vector<TCase> cases = {
      {"x", "  x = foo(3)", "dim  x as word", {}},
      {"x", "  y = x", "dim  x as byte", {}},
      {"x", "  x = 2.5", "dim x as longint", {"dialog x preset=float"}},
      {"x", "  x = 5", "dim x as longint", {"dialog x preset=integer"}},
      {"x", "  x", "dim x as longint", {"dialog x preset="}},
      // A parameter of that name asks nothing about it.
      {"par", "  par = 2", "dim par as longint", {"dialog par preset=integer"}},
  };
  for (const TCase& c : cases) {
    Ui.Asked.clear();
    TDeclarePlan plan = Declare(c.Word, c.Line);
    ASSERT_TRUE(plan.Insert) << c.Line;
    EXPECT_EQ(plan.Text, c.Text) << c.Line;
    EXPECT_EQ(plan.Line, 7) << c.Line;  // right after the routine's header
    EXPECT_EQ(Ui.Asked, c.Asked) << c.Line;
  }
}

TEST_F(DeclareFixture, ClashesAndPlacesWithoutARoutine) {
  Page(kProgram);
  // A local of the same routine: the error box, nothing inserted.
  EXPECT_FALSE(Declare("here", "  here = 1").Insert);
  // Just this one entry: the command stops at the clash and the dialog is not opened.
  EXPECT_EQ(Ui.Asked, (std::vector<std::string>{"local here"}));
  // A global: the information box; Cancel changes nothing, OK goes on.
  Ui.Asked.clear();
  Ui.GlobalAnswer = false;
  EXPECT_FALSE(Declare("gl", "  gl = 3").Insert);
  // The refused global question ends the command before the dialog, so no "dialog gl" entry
  // follows.
  EXPECT_EQ(Ui.Asked, (std::vector<std::string>{"global gl"}));
  Ui.GlobalAnswer = true;
  EXPECT_TRUE(Declare("gl", "  gl = 3").Insert);
  // Cancel in the dialog, a word that is no identifier, a line outside
  // every routine: nothing.
  Ui.DialogAnswer = false;
  EXPECT_FALSE(Declare("x", "  x = 5").Insert);
  Ui.DialogAnswer = true;
  // Cleared so that the empty check below covers both refusals: neither the bad word nor the line
  // outside a routine may ask anything. The second one names the existing global gl, so the place
  // is tested before the question about globals.
  Ui.Asked.clear();
  EXPECT_FALSE(Declare("5", "  x = 5").Insert);
  EXPECT_FALSE(Declare("gl", "dim gl as word").Insert);
  EXPECT_TRUE(Ui.Asked.empty());
  // The routine's "end sub" line still belongs to it.
  TSymbol* work = Routines.FindRoutineAtLine(17);
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(work->Name, "work");
  EXPECT_EQ(Routines.FindRoutineAtLine(5)->Name, "foo");
}

TEST(RoutineListOrder, LineNumericallyNameWithoutCase) {
  TSymbol a, b, c;
  a.Line = 10;
  b.Line = 9;
  c.Line = 0;
  TRoutineList list;
  list.AddRoutine("beta", &a);
  list.AddRoutine("Alpha", &b);
  list.AddRoutine("gamma", &c);
  // Entries keep the order of adding: beta is 0, Alpha 1, gamma 2. The last argument of
  // CompareRoutines picks the key, 0 for the line and 1 for the name.
  const auto& e = list.Entries();
  EXPECT_EQ(e[2].StartLine, 1);
  // Compared as text, "10" would come before "9"; the numbers give the right order.
  EXPECT_LT(CompareRoutines(e[1], e[0], 0), 0);  // 9 before 10
  EXPECT_LT(CompareRoutines(e[1], e[0], 1), 0);  // "Alpha" before "beta"
  EXPECT_LT(CompareRoutines(e[0], e[2], 1), 0);
  a.EndLine = 20;
  b.EndLine = 12;
  // The first routine in list order that holds the line.
  EXPECT_EQ(list.FindRoutineAtLine(11), &a);
  EXPECT_EQ(list.FindRoutineAtLine(9), &b);
  EXPECT_EQ(list.FindRoutineAtLine(15), &a);
  EXPECT_EQ(list.FindRoutineAtLine(25), nullptr);
}

TEST(InterruptRoutine, NameAndText) {
  EXPECT_EQ(NormalizeHandlerName("isr"), "isr()");
  EXPECT_EQ(NormalizeHandlerName("isr()"), "isr()");
  // One "(" is dropped and "()" appended, whatever is left in between. This function does not
  // refuse a bad name; HandlerNameProblem does that.
  EXPECT_EQ(NormalizeHandlerName("is((r"), "is(r()");
  // The vector and the mode are given bare and get the prefixes IVT_ and ICS_. The two lines are
  // joined by CR LF, with no line break at the end.
  EXPECT_EQ(InterruptRoutineText("isr()", "TIMER0_OVF", "AUTO"),
            "sub procedure isr() iv IVT_TIMER0_OVF ics ICS_AUTO\r\nend sub");
  TSymbol v;
  v.Name = "IVT_ADDR_INT0";
  // With a value other than 0 the entry is the name without its "IVT_". With value 0 the same
  // symbol gives an empty text, so it offers no entry.
  v.SetIntValue(2);
  EXPECT_EQ(VectorEntryOf(&v), "ADDR_INT0");
  v.SetIntValue(0);
  EXPECT_EQ(VectorEntryOf(&v), "");
}

// Where the interrupt assistant puts its routine (the line it goes before,
// counted from 1 here): never inside a routine or a structure, before
// "main:" of a program, after "implements" of a module, after the header's
// include lines.
TEST(InterruptRoutine, PlaceOutsideEveryRoutine) {
  const std::vector<std::string> program = {
      "program p",                          // 1
      "include \"lib\" ' sub in a comment",  // 2
      "dim depth as byte",                  // 3
      "structure pair",                     // 4
      "  dim a as byte",                    // 5
      "end structure",                      // 6
      "sub procedure Dive(dim n as byte)",  // 7
      "  depth = n ' end sub",              // 8
      "  asm",                              // 9
      "    nop",                            // 10
      "  end asm",                          // 11
      "end sub",                            // 12
      "",                                   // 13
      "main:",                              // 14
      "  Dive(3)",                          // 15
      "end.",                               // 16
      "",                                   // 17
  };
  // Each pair is the caret line and the line the routine goes before. Carets 1 to 3 give 3, the
  // first line after the include. Inside the structure the place moves behind it to 7, and inside
  // Dive to 13. From "main:" onward it goes back up to 14, even for caret 40, which is past the
  // end of the text.
  const std::vector<std::pair<int, int>> programCases = {
      {1, 3}, {2, 3}, {3, 3}, {4, 7}, {5, 7}, {6, 7}, {7, 13}, {8, 13}, {11, 13}, {12, 13},
      {13, 13}, {14, 14}, {15, 14}, {16, 14}, {17, 14}, {40, 14},
  };
  // The function counts lines from 0 and the tables from 1: caret 4 is passed as 3, and the 6 that
  // comes back is compared as 7.
  for (const auto& [caret, line] : programCases)
    EXPECT_EQ(InterruptRoutineLine(program, caret - 1) + 1, line) << "caret on line " << caret;
  const std::vector<std::string> module = {
      "module m",                     // 1
      "sub procedure Tick()",         // 2: a declaration, no body
      "implements",                   // 3
      "sub procedure Tick()",         // 4
      "end sub",                      // 5
      "end.",                         // 6
  };
  const std::vector<std::pair<int, int>> moduleCases = {{1, 4}, {2, 4}, {3, 4}, {4, 6}, {5, 6}, {6, 6}, {9, 6}};
  for (const auto& [caret, line] : moduleCases)
    EXPECT_EQ(InterruptRoutineLine(module, caret - 1) + 1, line) << "module, caret on line " << caret;
  // Names: one "()" and blanks around are taken; anything else that is no
  // identifier is refused.
  std::string name;
  // The cleaned name comes back through the second argument, and an empty result means the name is
  // accepted.
  EXPECT_EQ(HandlerNameProblem(" isr() ", name), "");
  EXPECT_EQ(name, "isr");
  EXPECT_EQ(HandlerNameProblem("_t0", name), "");
  // "isr()()" loses only one pair and still has brackets left, and "()" leaves no name at all, so
  // both are refused.
  for (const char* bad : {"1 bad; name", "is(r", "a b", "9lives", "isr()()", "t-0", "()"})
    EXPECT_NE(HandlerNameProblem(bad, name), "") << bad;
}

TEST_F(InsightFixture, SpellWordsOfExplorerSymbols) {
  Page({"program p",
        "structure pair",
        "  dim first as byte",
        "  dim second as word",
        "end structure",
        "dim pr as pair",
        "sub function twice(dim v as byte) as word",
        "  result = v",
        "end sub",
        "sub procedure idle()",
        "end sub",
        "main:",
        "end."});
  auto wordsOf = [&](const std::string& name) {
    std::vector<std::string> words, includes;
    TSymbol* s = Find(name, 12);
    // An EXPECT with a null test after it, since gtest's ASSERT macros return without a value and
    // cannot stand in a lambda that returns words.
    EXPECT_NE(s, nullptr) << name;
    if (s) AddSymbolSpellWords(s, words, includes);
    EXPECT_TRUE(includes.empty());
    return words;
  };
  // A record variable: its name and its fields.
  EXPECT_EQ(wordsOf("pr"), (std::vector<std::string>{"pr", "first", "second"}));
  EXPECT_EQ(wordsOf("pair"), (std::vector<std::string>{"pair", "first", "second"}));
  // A function adds "result" because its body may use that word, while the procedure idle adds
  // only its own name. The parameter v is not listed.
  EXPECT_EQ(wordsOf("twice"), (std::vector<std::string>{"twice", "result"}));
  EXPECT_EQ(wordsOf("idle"), (std::vector<std::string>{"idle"}));
}

TEST(SpellWords, BitFieldGroupsDefinesAndIncludes) {
  // The pool hands out the symbols as raw pointers, so it must outlive every list below that
  // refers to them.
  TSymbolPool pool;
  auto make = [&](const std::string& name, uint8_t code) {
    TSymbol* s = pool.NewSymbol();
    s->Name = name;
    s->TypeCode = code;
    return s;
  };
  TSymbol* rec = make("regs", tcRecord);
  TSymbol* flags = make("flags", tcBitField);
  // The group sits between the record and its bits, so collecting words has to go down two levels.
  flags->Members = std::make_shared<TSymbolList>(TSymbolList{make("ready", tcField), make("busy", tcField)});
  rec->Members = std::make_shared<TSymbolList>(TSymbolList{make("count", tcByte), flags});
  std::vector<std::string> words, includes;
  AddSymbolSpellWords(rec, words, includes);
  // The bits appear in place of their group: "flags" itself is not in the list.
  EXPECT_EQ(words, (std::vector<std::string>{"regs", "count", "ready", "busy"}));

  // Only the words are cleared. The includes keep anything the record might have added, so the
  // check at the end also shows that it added none.
  words.clear();
  // Two blanks before the name and a parameter list behind it: the word must be cut out as "MAX",
  // without blanks or "(a, b)".
  TSymbol* define = make("#define  MAX(a, b) ((a) > (b))", tcNone);
  define->Kind = skDirective;
  TSymbol* include = make("#include \"lcd.h\"", tcNone);
  include->Kind = skDirective;
  AddSymbolSpellWords(define, words, includes);
  AddSymbolSpellWords(include, words, includes);
  EXPECT_EQ(words, (std::vector<std::string>{"MAX"}));
  // Collecting the words also writes the define's bare name into the symbol, so the call is not
  // free of side effects.
  EXPECT_EQ(define->AsmName, "MAX");
  // An include is handed over as its whole line in the second list and adds nothing to the words.
  EXPECT_EQ(includes, (std::vector<std::string>{"#include \"lcd.h\""}));
  EXPECT_EQ(BuiltinSpellWords().size(), 33u);
}

// Find Interface/Implementation on a real parse of a module: a body and its
// interface declaration lead to each other; a routine without declaration
// and the lines between routines lead nowhere.
TEST_F(DeclareFixture, FindPartnerJumpsBetweenBodyAndDeclaration) {
  Page({"module mod1",                                  // 1
        "sub procedure Blink(dim n as byte)",           // 2
        "sub function Twice(dim x as byte) as byte",    // 3
        "implements",                                   // 4
        "sub procedure Helper()",                       // 5
        "end sub",                                      // 6
        "sub procedure blink(dim n as byte)",           // 7
        "  Helper()",                                   // 8
        "end sub",                                      // 9
        "sub function Twice(dim x as byte) as byte",    // 10
        "  result = x * 2",                             // 11
        "end sub",                                      // 12
        "end."});                                       // 13
  // The bodies come from the explorer's group and the declarations from the parser's interface
  // list, which stores untyped objects and so needs the cast.
  std::vector<TSymbol*> routines, declarations;
  for (const TExplorerNode& n : Sources.Group("Functions")->Nodes) routines.push_back(n.Symbol);
  for (int32_t i = 0; i < Parser.InterfaceRoutines->Count(); ++i)
    declarations.push_back(static_cast<TSymbol*>(Parser.InterfaceRoutines->Objects(i)));
  ASSERT_EQ(declarations.size(), 2u);
  struct {
    int32_t Caret, Target;  // 0: no jump
  } cases[] = {{7, 2}, {8, 2}, {9, 2}, {11, 3}, {12, 3}, {2, 7}, {3, 10}, {5, 0}, {6, 0}, {4, 0}, {13, 0}};
  for (const auto& c : cases) {
    const TPartnerJump jump = FindPartnerJump(routines, declarations, c.Caret);
    EXPECT_EQ(jump.Found, c.Target != 0) << "caret line " << c.Caret;
    // The target line is compared only where a jump is expected; without one, Found alone is
    // checked.
    if (c.Target) {
      EXPECT_EQ(jump.Line, c.Target) << "caret line " << c.Caret;
    }
  }
}

}  // namespace
}  // namespace test_declare
}  // namespace qb::test
