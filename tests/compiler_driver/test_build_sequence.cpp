// The build sequence of the console compiler, run in-process against test
// doubles of the compiler, the build context and the linker.
#include <gtest/gtest.h>

#include <algorithm>

#include "compiler/driver/builder.h"
#include "driver_fixture.h"

namespace qb::test {
namespace test_build_sequence {
namespace {

// Runs the real driver over a scratch installation and checks three results: what the fakes
// logged, what was printed and the exit code. A test writes the device and source files, sets any
// failure in Log, calls Run and then compares. Each Run builds a new driver, but Log and Out live
// as long as the test and keep growing, so tests that loop over cases clear what they compare
// before each run.
class BuildSequence : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> args) {
    // A new driver for each run keeps options and state of one case out of the next; the factory
    // ties its fakes to the shared log.
    TConsoleCompiler c(FakeFactory(Log));
    c.CompilerFolder = S.CompilerFolder();
    Exit = c.Run(args);
    return Exit;
  }
  std::string SourceArgs() { return S.ProjectFolder() + "main.qbas"; }

  TScratch S;
  TServiceLog Log;
  TConsoleCapture Out;
  // Minus one until the first run, so it cannot be taken for the 0 or 1 the tests expect.
  int Exit = -1;
};

// Follows one build from start to end: default clock, symbols, search paths, progress records and
// link list, each compared in full because order matters in them.
TEST_F(BuildSequence, SuccessfulBuildPrintsTheStepsAndLinksDefinitionUnitFirst) {
  S.AddDevice("ATmega16");
  WriteFile(S.Project / "main.qbas", "program main\r\nend.\r\n");
  // The fake compiler writes no file, so the unit that the link list must name is put there by
  // hand.
  WriteFile(S.Project / "main.qcl", "QCL");
  ASSERT_EQ(Run({"-PATmega16", "-FO0", "-SP" + S.ProjectFolder(), "-N" + S.ProjectFolder() + "prog",
                 "main.qbas"}),
            0);

  // Clock 0: warning 142 as 1500, then the compile sees 8 MHz.
  EXPECT_TRUE(Out.Has("warning[1500](, Line: 0, Column: 0): Bad or missing fosc parameter. "
                      "Default value 8MHz used\r\r\n"));
  // One compile shows that the definition unit, already present in the cache folder, was not
  // compiled again.
  ASSERT_EQ(Log.Compiles.size(), 1u);
  const TCompileCall& call = Log.Compiles[0];
  EXPECT_EQ(call.Clock, 8.0);
  EXPECT_FALSE(call.AsLibrary);
  EXPECT_FALSE(call.DefinitionUnit);
  // The order is fixed: device, AVR, family, flash size class, clock, then the compiler's own
  // names. Other tests here pick symbols by index and depend on it.
  std::vector<std::string> expected = {"ATmega16",
                                       "AVR",
                                       "ATMEGA",
                                       "LTE64KW",
                                       "__FOSC_8000000__",
                                       "__quorBasic_Tavik_for_AVR__",
                                       "__quorBasic_Tavik_for_AVR_BUILD_700__"};
  EXPECT_EQ(call.Symbols, expected);
  // Defs folder first, then the device's library folder, each after the
  // cache folder its sources compile to, then the -SP folder.
  const std::string units = S.UnitFolder("ATmega16");
  EXPECT_EQ(call.SearchPaths,
            (std::vector<std::string>{units + "Defs/", S.CompilerFolder() + "Defs/", units + "Uses/LTE64KW/",
                                      S.CompilerFolder() + "Uses/LTE64KW/", S.ProjectFolder()}));

  std::string mainFile = S.ProjectFolder() + "main.qbas";
  // Tab records end in 0xFF and a line break, unlike the long form above, which ends in \r\r\n.
  EXPECT_TRUE(Out.Has("133\t0/0\t" + mainFile + "\tCompilation Started\xFF\r\n"));
  EXPECT_TRUE(Out.Has("134\t0/0\t" + mainFile + "\tCompiled Successfully\xFF\r\n"));
  EXPECT_TRUE(Out.Has("139\t0/0\t \tAll files Compiled in "));
  EXPECT_TRUE(Out.Has("140\t0/0\t \tLinked in "));
  EXPECT_TRUE(Out.Has("141\t0/0\t \tProject 'prog.qbpav' completed: "));

  ASSERT_EQ(Log.Links.size(), 1u);
  // The definition unit comes from the cache folder and the main unit from the project folder,
  // beside its source.
  std::vector<std::string> links = {units + "Defs/ATmega16.qcl",
                                    S.ProjectFolder() + "main.qcl"};
  EXPECT_EQ(Log.Links[0], links);
}

// The family symbol follows from the device name. AT90S8515 belongs to none of the three families,
// so no symbol is added and the flash size class moves up to index 2.
TEST_F(BuildSequence, DeviceFamilySymbols) {
  struct Case {
    const char* Device;
    const char* Family;
  } cases[] = {{"ATxmega128A1", "ATXMEGA"}, {"ATtiny13", "ATTINY"}, {"AT90S8515", nullptr}};
  for (const auto& k : cases) {
    // Clears the earlier device's compile, without which the count of one below would fail from
    // the second case on.
    Log = {};
    S.AddDevice(k.Device);
    WriteFile(S.Project / "main.qbas", "program main\r\nend.\r\n");
    Run({std::string("-P") + k.Device, "-FO8", "-SP" + S.ProjectFolder(), "main.qbas"});
    ASSERT_EQ(Log.Compiles.size(), 1u) << k.Device;
    const auto& sym = Log.Compiles[0].Symbols;
    EXPECT_EQ(sym[0], k.Device);
    EXPECT_EQ(sym[1], "AVR");
    if (k.Family)
      EXPECT_EQ(sym[2], k.Family) << k.Device;
    else
      EXPECT_EQ(sym[2], "LTE64KW") << k.Device;
    // Guards against ATMEGA being defined as a fallback for other families.
    EXPECT_EQ(std::count(sym.begin(), sym.end(), "ATMEGA"), 0) << k.Device;
  }
}

// The symbol holds the clock in whole hertz: 7.3728 MHz gives 7372800. Zero is covered by the
// first test; here a negative value and a non-number also fall back to 8 MHz with warning 1500.
TEST_F(BuildSequence, ClockSymbol) {
  S.AddDevice("ATmega16");
  WriteFile(S.Project / "main.qbas", "");
  struct Case {
    const char* Option;
    const char* Symbol;
    bool Warned;
  } cases[] = {{"-FO7.3728", "__FOSC_7372800__", false},
               {"-FO0.0078125", "__FOSC_7812__", false},  // 7812.5 Hz: ties go to even
               {"-FO0.0234375", "__FOSC_23438__", false},
               {"-FO-5", "__FOSC_8000000__", true},
               {"-FOx", "__FOSC_8000000__", true},
               {"-FO1e20", "__FOSC_100000000000000000000000000__", false}};
  for (const auto& k : cases) {
    Log = {};
    Out.Text.clear();
    Run({"-PATmega16", k.Option, "-SP" + S.ProjectFolder(), "main.qbas"});
    ASSERT_EQ(Log.Compiles.size(), 1u) << k.Option;
    // Index 4 is the clock's place after device, AVR, family and flash size class.
    EXPECT_EQ(Log.Compiles[0].Symbols[4], k.Symbol);
    EXPECT_EQ(Out.Has("[1500]"), k.Warned) << k.Option;
  }
}

// Each line of the .pld file becomes one symbol without its line end, added after the built-in
// ones in file order.
TEST_F(BuildSequence, DefineFileLinesBecomeSymbols) {
  S.AddDevice("ATmega16");
  WriteFile(S.Project / "main.qbas", "");
  WriteFile(S.Project / "opts.pld", "DEBUG_UART\r\nFAST\r\n");
  Run({"-PATmega16", "-FO8", "-SP" + S.ProjectFolder(), "main.qbas", "opts.pld"});
  ASSERT_EQ(Log.Compiles.size(), 1u);
  const auto& sym = Log.Compiles[0].Symbols;
  ASSERT_GE(sym.size(), 2u);
  EXPECT_EQ(sym[sym.size() - 2], "DEBUG_UART");
  EXPECT_EQ(sym.back(), "FAST");
}

// Without a compiled definition unit the driver compiles it from the compiler folder before the
// main source. The log keeps call order, so index 0 must be the definition unit and index 1 the
// program.
TEST_F(BuildSequence, MissingDefinitionUnitCompiledAsLibraryFirst) {
  S.AddDevice("ATmega16", {}, /*compiled=*/false);
  WriteFile(S.Project / "main.qbas", "");
  Run({"-PATmega16", "-FO8", "-SP" + S.ProjectFolder(), "main.qbas"});
  ASSERT_EQ(Log.Compiles.size(), 2u);
  EXPECT_EQ(Log.Compiles[0].FileName, S.CompilerFolder() + "Defs/ATmega16.qbas");
  EXPECT_TRUE(Log.Compiles[0].AsLibrary);
  EXPECT_TRUE(Log.Compiles[0].DefinitionUnit);
  EXPECT_FALSE(Log.Compiles[1].AsLibrary);
}

// A description that exists but lacks the needed sections is reported in the same words as a
// missing one. The definition unit's own success does not rescue the build.
TEST_F(BuildSequence, FailedDescriptionEndsBuildEvenWhenDefinitionUnitCompiles) {
  S.AddDevice("ATmega16", {}, /*compiled=*/false);
  // Replaces the complete description that AddDevice has just written.
  WriteFile(S.Compiler / "Defs" / "ATmega16.qlk", "<MCU><DEVICE_NAME>x</DEVICE_NAME></MCU>");
  WriteFile(S.Project / "main.qbas", "");
  EXPECT_EQ(Run({"-PATmega16", "-FO8", "-SP" + S.ProjectFolder(), "main.qbas"}), 1);
  EXPECT_TRUE(Out.Has("error[340](, Line: 0, Column: 0): File 'ATmega16.qlk' not found\r\r\n"));
  // The definition unit compiled, the main source was never started.
  ASSERT_EQ(Log.Compiles.size(), 1u);
  EXPECT_TRUE(Log.Compiles[0].AsLibrary);
  EXPECT_FALSE(Out.Has("139\t"));
}

// Each case stops before any compile, with exit code 1. Where two messages are given they are
// matched as one string, so they must also follow each other directly.
TEST_F(BuildSequence, EarlyEndsAndTheirMessages) {
  S.AddDevice("ATmega16");
  WriteFile(S.Project / "main.qbas", "");
  const std::string sp = "-SP" + S.ProjectFolder();
  struct Case {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"-PATmega16", "-FO8", sp}, "error[364](, Line: 0, Column: 0): no files specifed\r\r\n"},
      {{"-PATmega16", "-FO8", sp, "lib.qcl"},
       "error[356](, Line: 0, Column: 0): main function is not defined\r\r\n"},
      {{"-PATmega16", "-FO8", "main.qbas"},  // not on any search path: named, with why
       "error[340](, Line: 0, Column: 0): File 'main.qbas' not found\r\r\n"
       "error[356](main.qbas, Line: 0, Column: 0): main function is not defined\r\r\n"},
      {{"-PATmega99", "-FO8", sp, "main.qbas"},  // the definition unit looked for
       "error[340](, Line: 0, Column: 0): File 'ATmega99.qbas' not found\r\r\n"},
      {{"-PATmega16", "-Q"},
       "error[350]( , Line: 0, Column: 0): Unknown commmand line Option: 'Q'\r\r\n"
       "error[367](, Line: 0, Column: 0): invalid parameter string\r\r\n"},
      {{"-PATmega16", ""}, "error[367](, Line: 0, Column: 0): invalid parameter string\r\r\n"},
  };
  for (const auto& k : cases) {
    Out.Text.clear();
    // The log is cleared as well, so an empty compile list speaks for this case alone.
    Log = {};
    EXPECT_EQ(Run(k.Args), 1) << k.Message;
    EXPECT_TRUE(Out.Has(k.Message)) << Out.Text;
    EXPECT_TRUE(Log.Compiles.empty()) << k.Message;
    EXPECT_FALSE(Out.Has("139\t"));
  }
}

// The driver must add nothing of its own after a failed compile: no success, timing or link
// records, and no link failure 453.
TEST_F(BuildSequence, CompileErrorsEndTheRunQuietly) {
  S.AddDevice("ATmega16");
  WriteFile(S.Project / "main.qbas", "");
  Log.CompileErrors = 2;
  EXPECT_EQ(Run({"-PATmega16", "-FO8", "-SP" + S.ProjectFolder(), "main.qbas"}), 1);
  EXPECT_TRUE(Out.Has("303\t4/2\t"));  // the compiler's own message, tab form
  for (const char* absent : {"134\t", "139\t", "140\t", "141\t", "[453]"})
    EXPECT_FALSE(Out.Has(absent)) << absent;
}

// An exception from the compiler must not leave the driver. It becomes internal error 312 with the
// exception's text and the path of the source being compiled.
TEST_F(BuildSequence, ACompileThatThrowsSaysWhy) {
  S.AddDevice("ATmega16");
  WriteFile(S.Project / "main.qbas", "");
  Log.CompileThrows = true;
  EXPECT_EQ(Run({"-PATmega16", "-FO8", "-SP" + S.ProjectFolder(), "main.qbas"}), 1);
  EXPECT_TRUE(Out.Has("[312](" + S.ProjectFolder() + "main.qbas, Line: 0, Column: 0): Internal error "
                      "'symbol table exhausted'"))
      << Out.Text;
  EXPECT_FALSE(Out.Has("139\t"));
}

// The message names the project by its file name: "-N/x/demo" gives 'demo.qbpav' without the
// folder. Record 139 is still printed, because the compile phase had ended before the linker
// failed.
TEST_F(BuildSequence, LinkFailureReportsProjectName) {
  S.AddDevice("ATmega16");
  WriteFile(S.Project / "main.qbas", "");
  Log.LinkErrors = 1;
  EXPECT_EQ(Run({"-PATmega16", "-FO8", "-SP" + S.ProjectFolder(), "-N/x/demo", "main.qbas"}), 1);
  EXPECT_TRUE(Out.Has("139\t"));
  EXPECT_TRUE(Out.Has("error[453](, Line: 0, Column: 0): Unsuccessful linking 'demo.qbpav'\r\r\n"));
  EXPECT_FALSE(Out.Has("140\t"));
  EXPECT_FALSE(Out.Has("141\t"));
}

// The missing file is found out before the linker is called, so the link list stays empty although
// the result is reported as a failed link.
TEST_F(BuildSequence, MissingLibraryFileFailsTheLink) {
  S.AddDevice("ATmega16");
  WriteFile(S.Project / "main.qbas", "");
  EXPECT_EQ(Run({"-PATmega16", "-FO8", "-SP" + S.ProjectFolder(), "main.qbas", "gone.qcl"}), 1);
  EXPECT_TRUE(Out.Has("error[340](, Line: 0, Column: 0): File 'gone.qcl' not found\r\r\n"));
  EXPECT_TRUE(Out.Has("[453]"));
  EXPECT_TRUE(Log.Links.empty());
}

// The library build runs before the main source is compiled, so its failure leaves the compile
// list empty and still ends in the link failure message.
TEST_F(BuildSequence, FailedLibraryBuildPosts153) {
  S.AddDevice("ATmega16");
  WriteFile(S.Project / "main.qbas", "");
  Log.LibraryFailures = 1;
  EXPECT_EQ(Run({"-PATmega16", "-FO8", "-SP" + S.ProjectFolder(), "main.qbas"}), 1);
  // Without -N the project is named after the main source.
  EXPECT_TRUE(Out.Has("error[453](, Line: 0, Column: 0): Unsuccessful linking 'main.qbpav'\r\r\n"));
  EXPECT_TRUE(Log.Compiles.empty());
}

// Checks the two lists handed to the build context: system libraries from the device description,
// and all others by name without extension. For "x LibB LibA" the device's own libraries come
// first in the order of its description, LibA then LibB, and x follows. A library named twice is
// listed once.
TEST_F(BuildSequence, LibraryListOrder) {
  S.AddDevice("ATmega16", {"SYSTEM:__Lib_System:sys", "USER:LibA:a", "USER:LibB:b"});
  WriteFile(S.Project / "main.qbas", "");
  struct Case {
    std::vector<std::string> Extra;
    std::vector<std::string> Expected;
  } cases[] = {
      // Device libraries named on the command line move to the front in
      // device order.
      {{"x.qcl", "LibB.qcl", "LibA.qcl"}, {"LibA", "LibB", "x"}},
      // One already at position 0 stays there.
      {{"LibB.qcl", "x.qcl", "LibA.qcl"}, {"LibA", "LibB", "x"}},
      {{"LibB.qcl", "LibB.qcl"}, {"LibB"}},
      // -L: every device library, then the command line's.
      {{"-L", "x.qcl"}, {"LibA", "LibB", "x"}},
      {{"-R", "x.qcl", "LibA.qcl"}, {"LibA", "LibB", "x"}},
  };
  for (const auto& k : cases) {
    Log = {};
    std::vector<std::string> args = {"-PATmega16", "-FO8", "-SP" + S.ProjectFolder(), "main.qbas"};
    // The extra arguments follow the main source, so each case differs from the others in its tail
    // alone.
    args.insert(args.end(), k.Extra.begin(), k.Extra.end());
    Run(args);
    // The system library is expected in its own list in each case, though no command line here
    // names it.
    EXPECT_EQ(Log.SystemLibraries, std::vector<std::string>{"__Lib_System"});
    EXPECT_EQ(Log.OtherLibraries, k.Expected) << k.Extra[0];
  }
}

// Runs with the driver's own services instead of the fakes, so Log plays no part and the checks
// rest on the printed text and the exit code.
TEST_F(BuildSequence, LibraryWithoutSourceEndsTheBuildWithItsName) {
  S.AddDevice("ATmega16", {}, /*compiled=*/false);
  TUnitRecord current;
  // The recorded settings must equal those the driver works out for this device; otherwise the
  // definition unit would not count as current and would be compiled first.
  current.CodeSettings = DriverCodeSettings("ATmega16");
  WriteLibraryFile(S.UnitFolder("ATmega16") + "Defs/ATmega16.qcl", current);
  WriteFile(S.Project / "main.qbas", "program main\r\nend.\r\n");
  TConsoleCompiler c;  // this build's own services
  c.CompilerFolder = S.CompilerFolder();
  EXPECT_EQ(c.Run({"-PATmega16", "-FO8", "-SP" + S.ProjectFolder(), "main.qbas", "missing.qcl"}),
            1);
  // The message names the source that was looked for, 'missing.qbas', and not the 'missing.qcl' of
  // the command line.
  EXPECT_TRUE(Out.Has("File 'missing.qbas' not found"));
  EXPECT_TRUE(Out.Has("[453]"));
  // No compilation was started at all, neither for the definition unit nor for the main source.
  EXPECT_FALSE(Out.Has("133\t"));
}

}  // namespace
}  // namespace test_build_sequence
}  // namespace qb::test
