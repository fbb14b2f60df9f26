/*
 * Drives the AVR compiler from outside and checks what it leaves behind: captured messages with
 * number, line, column and file, its counters, its symbols and the order of its virtual calls. The
 * fixture's message handler appends to a shared list, so a test either counts from an empty list
 * or clears it between parts. Tests of the token stream load text through Tokens, which sets the
 * source and restarts the scanner, while whole compiles set the file name and the source and then
 * call Compile. The last part derives a parser that logs its calls, to show that the compiler
 * reaches overrides through its virtual methods.
 */
#include <filesystem>
#include <fstream>

#include "compiler/model/symbol_utils.h"
#include "test_frame_support.h"

namespace qb {
namespace test_frame {
namespace {

namespace fs = std::filesystem;

// Gives each test its own compiler with message capture installed before the body runs. The
// message list lives in the base class, so it is built before the compiler and destroyed after it,
// and the handler cannot outlive the list it writes to.
class FrameTest : public testing_support::CompilerFixture {
 protected:
  TPascalCompilerAVR c;
  void SetUp() override { Capture(c); }
};

TEST_F(FrameTest, ErrorsAndHintsAreNumberedAndPlaced) {
  // Three names come from one path: messages use the bare file name, the unit name also drops the
  // extension, and the stem keeps the directory but not the extension.
  c.SetFileName("/work/src/main.qbas");
  EXPECT_EQ(c.MessageFileName, "main.qbas");
  EXPECT_EQ(c.UnitName, "main");
  EXPECT_EQ(c.SourceStem, "/work/src/main");

  EXPECT_EQ(c.Error(ceExpected, MakePosition(12, 5), "then", "else"), ceExpected);
  // The last argument overrides the file shown for this one message. Its directory is cut at
  // backslashes too, which leaves "other.qbas".
  c.Error(ceUndeclared, MakePosition(3, 1), "x", "", "C:\\lib\\other.qbas");
  c.Hint(chCompiling, MakePosition(1, 1), "main.qbas");  // hints are off
  // Assigning a hint callback is what turns hints on. The body can stay empty because hints also
  // reach the message handler installed by Capture.
  c.OnHint = [](PErrorStructure) {};
  c.Hint(chCompiling, MakePosition(2, 7), "main.qbas");
  c.HintAtLine(chUnitRecompiled, "u", "", 40);
  // Four messages come from five calls: two errors, one Hint and one HintAtLine. The Hint sent
  // before the callback was set is missing.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].Number, 304);
  EXPECT_EQ(messages[0].Line, 12);
  EXPECT_EQ(messages[0].Column, 5);
  EXPECT_EQ(messages[0].File, "main.qbas");
  EXPECT_EQ(messages[0].Text, "Syntax error: Expected \"then\" but \"else\" found");
  EXPECT_EQ(messages[1].Number, 303);
  EXPECT_EQ(messages[1].File, "other.qbas");
  EXPECT_EQ(messages[2].Number, 1015);
  EXPECT_EQ(messages[2].Line, 2);
  EXPECT_EQ(messages[2].Column, 7);
  EXPECT_EQ(messages[2].Text, "Hint: Compiling unit \"main.qbas\"");
  EXPECT_EQ(messages[3].Number, 1010);
  EXPECT_EQ(messages[3].Line, 40);
  EXPECT_EQ(c.ErrorCount, 2);
  // The 2 stands for both Hint calls, so a hint is counted even while hints are off and nothing is
  // delivered.
  EXPECT_EQ(c.HintCount, 2);  // HintAtLine does not count

  // Suppression wins although the callback is still set: the call returns 0 and the message list
  // stays at 4.
  c.HintsSuppressed = 1;
  EXPECT_EQ(c.HintUnlessQuiet(chCompiling, TSourcePosition{}, "x"), 0);
  EXPECT_EQ(messages.size(), 4u);
}

TEST_F(FrameTest, FromTheHundredthErrorOnErrorsAreCountedButNotPrinted) {
  // The line number equals the running number of the error, so the line of the last captured
  // message tells which error was printed last: the 99th of 150.
  for (int i = 0; i < 150; ++i) c.Error(ceGeneral, MakePosition(i + 1, 1), "e");
  EXPECT_EQ(c.ErrorCount, 150);
  EXPECT_EQ(messages.size(), 99u);
  EXPECT_EQ(messages.back().Line, 99);
}

TEST_F(FrameTest, PreprocessorErrorsReportTheirOwnLine) {
  c.SetSource("program p\n\n#ifdef X\ndim a as byte\n", 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Number, 332);
  EXPECT_EQ(messages[0].Column, 1);
  EXPECT_NE(messages[0].Text.find("#ENDIF expected"), std::string::npos);
  // The prefix is built from the reported Line field, which checks that the number inside the text
  // and the field agree without fixing the exact line.
  std::string prefix = "Preprocessor Error: \"(Line: " + std::to_string(messages[0].Line) + ")";
  // A result of 0 from rfind with start 0 means that the text begins with the prefix.
  EXPECT_EQ(messages[0].Text.rfind(prefix, 0), 0u) << messages[0].Text;
  EXPECT_GE(messages[0].Line, 3);

  // A text without a readable line number gives line 1.
  messages.clear();
  // For this error code the position argument is overruled: the line is read from the "(Line: n)"
  // text and the column becomes 1. The 7, 7 passed in must therefore not show up, and "(Line: 12)"
  // gives 12.
  c.Error(cePreprocessor, MakePosition(7, 7), "(Line: x): broken");
  c.Error(cePreprocessor, MakePosition(7, 7), "short");
  c.Error(cePreprocessor, MakePosition(7, 7), "(Line: 12): File: a not found");
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].Line, 1);
  EXPECT_EQ(messages[1].Line, 1);
  EXPECT_EQ(messages[2].Line, 12);
  EXPECT_EQ(messages[2].Column, 1);
}

TEST_F(FrameTest, IncludedLinesCountFromTheirOwnFile) {
  // The process id in the directory name keeps test runs going on at the same time from sharing
  // files.
  fs::path dir = fs::temp_directory_path() / ("qb_frame_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // compiler opens it. It has no final line break, which checks that "beta" does not run into the
  // text after the include.
  std::ofstream(dir / "inc.qbas") << "alpha\r\nbeta";
  c.SearchPaths = {dir.string() + "/"};
  c.SetFileName((dir / "main.qbas").string());
  Tokens(c, "program p\r\n#include \"inc.qbas\"\r\ndim x\r\n");

  struct Seen {
    std::string token;
    int32_t line;
    std::string file;
  };
  std::vector<Seen> seen;
  // The guard ends the loop after 50 tokens, so a scanner that never reaches the end fails the
  // size check instead of hanging the test.
  for (int guard = 0; !c.AtEndOfText() && guard < 50; ++guard) {
    // Line and file are read together with the current token. They must belong to that token and
    // not to the lookahead: at "p" the next token already comes from the include.
    seen.push_back({c.CurrentTokenText(), c.CurrentLine(), c.MessageFileName});
    c.NextToken();
  }
  // The directory is removed before the first ASSERT, because a failing ASSERT leaves the function
  // and would skip the cleanup.
  fs::remove_all(dir);
  ASSERT_EQ(seen.size(), 6u);
  const Seen expected[] = {{"program", 1, "main.qbas"}, {"p", 1, "main.qbas"},
                           {"alpha", 1, "inc.qbas"},    {"beta", 2, "inc.qbas"},
                           {"dim", 3, "main.qbas"},     {"x", 3, "main.qbas"}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(seen[i].token, expected[i].token);
    EXPECT_EQ(seen[i].line, expected[i].line) << seen[i].token;
    EXPECT_EQ(seen[i].file, expected[i].file) << seen[i].token;
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(FrameTest, DirectivesLeftInTheTextAreReported) {
  Tokens(c, "program p\n  #pragma x\nend.");
  while (!c.AtEndOfText()) c.NextToken();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Number, 373);
  EXPECT_EQ(messages[0].Line, 2);
  EXPECT_EQ(messages[0].Column, 3);
  EXPECT_EQ(messages[0].Text.rfind("Unsupported directive: #pragma x", 0), 0u);
}

TEST_F(FrameTest, ExpectTakesAnAssignmentAsEquals) {
  Tokens(c, "x = 1");
  // Expect returns false on a match and true after reporting an error. It ignores case here and
  // does not consume the token, which is why NextToken follows.
  EXPECT_FALSE(c.Expect("X"));
  c.NextToken();
  // An expected ":=" accepts a plain "=". The reverse fails below, because the source text ":="
  // arrives as two tokens and Expect sees only the ":".
  EXPECT_FALSE(c.Expect(":="));
  EXPECT_TRUE(messages.empty());

  Tokens(c, "x := 1");
  c.NextToken();
  EXPECT_TRUE(c.Expect("="));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Text, "Syntax error: Expected \"=\" but \":\" found");
  // The failed Expect has not moved on: the ":" at column 3 is still current, so the lookahead is
  // the "=" at column 4.
  EXPECT_EQ(c.LookaheadPosition(), MakePosition(1, 4));
}

TEST_F(FrameTest, ResetRebuildsTheUnitStateAndKeepsTheOwnersSettings) {
  c.SetSsa(1);
  c.Error(ceGeneral, TSourcePosition{}, "x");
  // Puts a literal into the pool first, so that the check for an empty pool after Reset proves
  // something.
  c.NewIntLiteral(5);
  c.Reset();
  EXPECT_EQ(c.ErrorCount, 0);
  EXPECT_EQ(c.SsaEnabled, 1);
  EXPECT_TRUE(c.IntConstants.empty());
  EXPECT_NE(c.TypeByte, nullptr);
  std::vector<std::string> names;
  for (TSymbol* t : c.BuiltinTypes) names.push_back(t->Name);
  // The list is compared in order, and "real" appears twice because two separate type symbols
  // carry that name.
  EXPECT_EQ(names, (std::vector<std::string>{"bit", "byte", "short", "char", "boolean", "word",
                                             "integer", "longint", "dword", "int64", "uint64",
                                             "real", "real"}));
  // The symbol pool holds exactly the 13 builtin types, so nothing from before the reset is left
  // in it.
  EXPECT_EQ(c.SymbolPool->Count(), 13);
  EXPECT_TRUE(c.IsBuiltinRoutine("DELAY_MS"));
  EXPECT_EQ(c.BuiltinNames.size(), 33u);
  c.Error(ceGeneral, TSourcePosition{}, "after reset");
  // One message came before the reset and one after it, so the message handler survives Reset
  // although the error counter does not.
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(FrameTest, CompileReportsWhatIsNotAvailableAndFails) {
  c.OnHint = [](PErrorStructure) {};
  c.SetFileName("blink.qbas");
  c.SetSource("program blink\nmain:\nend.", 1);
  int32_t result = c.Compile(false);
  // Any result other than 0 means failure; the test does not fix the value.
  EXPECT_NE(result, 0);
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0].Number, 1015);
  // The unit finish says why it wrote nothing.
  EXPECT_GE(CountOf(321), 1);
  // Number 1010 is the "unit recompiled" hint, which must not appear after a compile that failed.
  EXPECT_EQ(CountOf(1010), 0);
  ASSERT_NE(c.MainRoutine, nullptr);
  EXPECT_EQ(c.MainRoutine->AsmName, "_main");
  EXPECT_EQ(c.RampzSymbol->Name, "RAMPZ");
  EXPECT_EQ(c.RampzSymbol->Address, 91);
}

TEST_F(FrameTest, AModuleGetsAnInitialisationRoutine) {
  // The routine name is built from the file name, not from the "m" in the header. The blank cannot
  // stay, so its character code 32 is written after an underscore: "my unit" becomes "my_32unit".
  c.SetFileName("my unit.qbas");
  c.SetSource("module m\nend.", 1);
  c.Compile(true);
  ASSERT_NE(c.MainRoutine, nullptr);
  EXPECT_EQ(c.MainRoutine->Name, "my_32unit_?main");
  EXPECT_EQ(c.MainRoutine->AsmName, "_my_32unit_?main");
  EXPECT_FALSE(c.MainRoutine->Public);
  EXPECT_EQ(c.IsModule, 1);
  // Labels take the assembler name of the routine as their prefix, including the leading
  // underscore.
  EXPECT_EQ(c.LabelList->Prefix, "_my_32unit_?main");

  // A wrong header is reported by the header itself.
  messages.clear();
  // Clears the state of the first compile. The file name is not set again, and only the source
  // changes.
  c.Reset();
  c.SetSource("program m\nend.", 1);
  // The argument says that a module is wanted, so a "program" header is an error. Hints are off in
  // this test, so the error is the first message.
  c.Compile(true);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0].Text, "Syntax error: Expected \"module\" but \"program\" found");
}

TEST_F(FrameTest, BuiltinRoutinesAreCalledThroughTheTable) {
  // The name's handler yields the clock as a constant and marks the clock used.
  c.ClockMHz = 8;
  Tokens(c, "x Clock_kHz y");
  // The routine name is taken from the token after the current one. The call moves on to that name
  // and stops there, as the current token shows afterwards.
  TSymbol* clock = c.CallBuiltinRoutine();
  EXPECT_TRUE(messages.empty());
  ASSERT_NE(clock, nullptr);
  EXPECT_TRUE(clock->IsConstant());
  // The clock is set in MHz and the routine answers in kHz: 8 gives 8000.
  EXPECT_EQ(clock->IntValue(), 8000);
  EXPECT_EQ(c.UsesClock, 1);
  EXPECT_EQ(c.CurrentTokenText(), "clock_khz");

  messages.clear();
  Tokens(c, "x NoSuchRoutine");
  EXPECT_EQ(c.CallBuiltinRoutine(), nullptr);
  ASSERT_EQ(messages.size(), 1u);
  // The message keeps the spelling of the source, while the current token text above is in lower
  // case.
  EXPECT_EQ(messages[0].Text, "Identifier \"NoSuchRoutine\" was not declared");
}

// An owner's parser in the manner of the IDE's background parse: it
// overrides the hooks and operations that the editor's code insight needs.
class RecordingParser : public TPascalCompilerAVR {
 public:
  // Names of the overridden calls in the order they arrive; some entries add an argument after a
  // colon.
  std::vector<std::string> calls;
  // The single region handed out by OnBlockOpen. It belongs to the parser, so callers must not
  // free it.
  TBlockRegion region;

  void SetMcuInfo(TMcuInfoAvr* mcu) override {
    calls.push_back("SetMcuInfo");
    // A null controller is logged but not passed on to the base class.
    if (mcu != nullptr) TPascalCompilerAVR::SetMcuInfo(mcu);
  }
  TBlockRegion* OnBlockOpen(int32_t kind, int32_t line, int32_t column) override {
    calls.push_back("OnBlockOpen:" + std::to_string(kind));
    region.StartLine = line;
    region.StartColumn = column;
    return &region;
  }
  void OnBlockClose(TBlockRegion* r, int32_t, int32_t) override {
    // Compares addresses to check that the compiler hands back the very region it got from
    // OnBlockOpen.
    calls.push_back(r == &region ? "OnBlockClose" : "OnBlockClose:other");
  }
  int32_t ParseBlock() override {
    calls.push_back("ParseBlock");
    return 0;
  }
  int32_t ParseLabelDeclaration() override {
    calls.push_back("ParseLabelDeclaration");
    return 0;
  }
  int32_t CheckRedeclaration(TSymbol*, bool) override {
    calls.push_back("CheckRedeclaration");
    return 0;
  }
  void CheckInterruptHandler(TSymbol*) override { calls.push_back("CheckInterruptHandler"); }
  TSymbol* ParseAtClause(bool) override {
    calls.push_back("ParseAtClause");
    return nullptr;
  }
  int32_t ParseInitializer(TSymbol*, TSymbol*, int32_t&, TSymbolList&) override {
    calls.push_back("ParseInitializer");
    return 0;
  }
  int64_t ParseConstInteger(int32_t) override {
    calls.push_back("ParseConstInteger");
    // Consumes one token, as the caller expects the value to be read. The result is fixed at 0x20
    // whatever the source says, so it can only come from this override.
    NextToken();
    return 0x20;
  }
  TSymbol* ParseConstant(int32_t) override {
    calls.push_back("ParseConstant");
    NextToken();
    return IntConstant(3);
  }
  TSymbol* AddressOf(TSymbol*, TSymbol*, uint8_t) override {
    calls.push_back("AddressOf");
    return nullptr;
  }
  TSymbol* FindBuiltinType(std::string_view name) override {
    calls.push_back("FindBuiltinType");
    return TPascalCompilerAVR::FindBuiltinType(name);
  }
  TSymbol* FindSymbol(std::string_view name, const TSymbol* excluded) override {
    calls.push_back("FindSymbol:" + std::string(name));
    return TPascalCompilerAVR::FindSymbol(name, excluded);
  }
  void CreateMainRoutine(bool isModule) override {
    calls.push_back("CreateMainRoutine");
    TPascalCompilerAVR::CreateMainRoutine(isModule);
    // Must follow the base call, which creates the routine. A program's routine is called "main",
    // so the mark 666 goes only on a routine with another name, such as that of a module.
    if (MainRoutine->Name != "main") MainRoutine->SetIntValue(666);
  }
  int32_t Compile(bool isModule) override {
    calls.push_back("Compile");
    return TPascalCompilerAVR::Compile(isModule);
  }
  void Reset() override {
    calls.push_back("Reset");
    TPascalCompilerAVR::Reset();
  }
};

TEST_F(FrameTest, TheCompilerCallsAnOwnersOverrides) {
  RecordingParser parser;
  // The calls go through the base type, so they reach the overrides only if the methods are
  // virtual.
  TPascalCompiler& compiler = parser;
  Capture(compiler);
  // Called explicitly because a virtual call made in a base constructor would not reach the
  // override. This makes "Reset" the first entry in the log.
  compiler.Reset();
  compiler.SetMcuInfo(nullptr);
  compiler.SetFileName("m.qbas");
  compiler.SetSource("module m\nend.", 1);
  compiler.Compile(true);

  // Gives the index of the first matching entry, or -1 if the call never came. The indexes 0 to 5
  // below leave no gap, so setting the file name and the source logs nothing.
  auto position = [&](const std::string& call) {
    auto it = std::find(parser.calls.begin(), parser.calls.end(), call);
    return it == parser.calls.end() ? -1 : static_cast<int>(it - parser.calls.begin());
  };
  EXPECT_EQ(position("Reset"), 0);
  EXPECT_EQ(position("SetMcuInfo"), 1);
  EXPECT_EQ(position("Compile"), 2);
  EXPECT_EQ(position("CreateMainRoutine"), 3);
  EXPECT_EQ(position("FindSymbol:SPL"), 4);
  EXPECT_EQ(position("FindSymbol:SREG"), 5);
  // The mark set in the override is still there after the compile, so the compiler kept that
  // routine and did not replace it.
  EXPECT_EQ(SymbolIntValue(parser.MainRoutine), 666);
  EXPECT_GE(parser.Routines->IndexOf(parser.MainRoutine->Name), 0);

  // The routine directives read their values through the owner's constants
  // (in a fresh unit: the compile above counted its errors).
  parser.Reset();
  parser.calls.clear();
  // The current token is "sub" and the directives start at the lookahead. The 1 after "org" is
  // consumed but not used: the address becomes 0x20 from the override.
  Tokens(parser, "sub org 1 ics 3 x");
  TSymbol* routine = parser.NewRoutineSymbol("isr", "_isr");
  EXPECT_EQ(parser.ParseRoutineDirectives(routine), 0);
  EXPECT_EQ(parser.calls, (std::vector<std::string>{"ParseConstInteger", "ParseConstant"}));
  EXPECT_EQ(routine->Address, 0x20);
  EXPECT_EQ(routine->Routine->InterruptSaving, 3);

  // The token window and the lookup-only mode are the owner's to read.
  EXPECT_EQ(parser.Parser->LookaheadToken().LowText, "x");
  parser.QuietLookup = 1;
  EXPECT_EQ(compiler.FindSymbol("nothing"), nullptr);

  // Every other overridden slot is reached through the compiler.
  parser.calls.clear();
  int32_t count = 0;
  TSymbolList values;
  TSymbol* s = parser.NewPlaceholderSymbol();
  // The inner call runs first because its result is an argument of the outer one. Its log entry
  // also shows that kBlockRoutine is 12.
  compiler.OnBlockClose(compiler.OnBlockOpen(kBlockRoutine, 4, 1), 4, 1);
  compiler.ParseBlock();
  compiler.ParseLabelDeclaration();
  compiler.CheckRedeclaration(s, true);
  compiler.CheckInterruptHandler(s);
  compiler.ParseAtClause(false);
  compiler.ParseInitializer(s, nullptr, count, values);
  compiler.AddressOf(s, nullptr, 0);
  compiler.FindBuiltinType("byte");
  // The whole log is compared, so an extra call would fail too. For example, FindBuiltinType does
  // not go through FindSymbol.
  EXPECT_EQ(parser.calls,
            (std::vector<std::string>{"OnBlockOpen:12", "OnBlockClose", "ParseBlock",
                                      "ParseLabelDeclaration", "CheckRedeclaration",
                                      "CheckInterruptHandler", "ParseAtClause",
                                      "ParseInitializer", "AddressOf", "FindBuiltinType"}));
}

TEST_F(FrameTest, CaughtFailuresAreReported) {
  // The second argument is the value returned when the callable throws. The exception does not
  // escape: its text is joined to the given name, reported as an internal error and counted.
  int32_t r = c.Guarded<int32_t>("ParseSomething", 1, []() -> int32_t {
    throw std::runtime_error("boom");
  });
  EXPECT_EQ(r, 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Number, 321);
  EXPECT_EQ(messages[0].Text, "Internal error: \"ParseSomething: boom\"");
  EXPECT_EQ(c.ErrorCount, 1);
}

}  // namespace
}  // namespace test_frame
}  // namespace qb
