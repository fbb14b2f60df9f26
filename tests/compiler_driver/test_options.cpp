// The command-line walk: option matching by prefix, argument conversion and
// what each option writes.
#include <gtest/gtest.h>

#include "compiler/driver/builder.h"
#include "compiler/driver/options.h"
#include "driver_fixture.h"

namespace qb::test {
namespace test_options {
namespace {

// The build objects of a run, ready for a command-line walk.
class Options : public ::testing::Test {
 protected:
  // The folder and the builder are set before CreateBuildObjects runs; the tests then use
  // C.Settings, C.Processor and C.McuInfo without creating them.
  Options() : C(FakeFactory(Log)) {
    C.CompilerFolder = S.CompilerFolder();
    C.Builder = std::make_unique<Tbuilder>(C);
    C.CreateBuildObjects();
  }
  // Walks the arguments; false when the walk ended by failure.
  bool Walk(std::vector<std::string> args, int32_t* refused = nullptr) {
    // Only the arguments are replaced. C and Log live on between walks of one test, so tests that
    // walk repeatedly clear the output or flag they are about to check.
    C.Args = std::move(args);
    try {
      // The count of refused file arguments is handed out only when the walk returns; after a
      // failure the caller's variable keeps its old value. Exceptions of other types pass through
      // and fail the test.
      int32_t n = WalkCommandLine(C);
      if (refused) *refused = n;
      return true;
    } catch (const EOptionFailure&) {
      return false;
    }
  }

  // The order of these members matters: C is initialized from Log, so Log must be declared first,
  // and destruction in reverse order ends C while the log and the console capture still exist.
  TScratch S;
  TServiceLog Log;
  TConsoleCapture Out;
  TConsoleCompiler C;
};

// The last character is the level and the ones and zeros before it are the bits: "11111114" is
// level 4 with seven ones, 127, and "1010" is level 0 with 101, 5. An empty argument means level 4
// without bits, a level that is no digit counts as 0, and a long run of ones fills all 32 bits,
// giving -1.
TEST(OptionConversion, OutputOption) {
  struct Case {
    const char* Arg;
    int32_t Level, Bits;
  } cases[] = {{"11111114", 4, 127}, {"", 4, 0}, {"x", 0, 0}, {"1010", 0, 5},
               {"4", 4, 0},          {"0001", 1, 0}, {"11111111111111111111111111111111111113", 3, -1}};
  for (const auto& k : cases) {
    int32_t level = -1, bits = -1;
    ParseOutputOption(k.Arg, level, bits);
    EXPECT_EQ(level, k.Level) << k.Arg;
    EXPECT_EQ(bits, k.Bits) << k.Arg;
  }
}

// Conversion stops at the first character it cannot use and keeps what it has, so "12kb" gives 12
// with whole false. "$", "0x" and "x" introduce hexadecimal. Overflow also clears whole, but the
// value varies: one past either limit gives that limit, while "99999999999" stops after nine
// digits, as a tenth would not fit.
TEST(OptionConversion, IntegerArguments) {
  struct Case {
    const char* Text;
    int32_t Value;
    bool Whole;
  } cases[] = {{"512", 512, true},  {"$1F", 31, true},  {"0x10", 16, true}, {"x10", 16, true},
               {"-4", -4, true},    {"12kb", 12, false}, {"abc", 0, false}, {"", 0, false},
               {"$", 0, false},     {"99999999999", 999999999, false},
               {"2147483647", INT32_MAX, true}, {"-2147483648", INT32_MIN, true},
               {"2147483648", INT32_MAX, false}, {"-2147483649", INT32_MIN, false}};
  for (const auto& k : cases) {
    // Starting from the opposite of the expected answer makes the check fail if the call leaves
    // whole unwritten.
    bool whole = !k.Whole;
    EXPECT_EQ(OptionInteger(k.Text, whole), k.Value) << k.Text;
    EXPECT_EQ(whole, k.Whole) << k.Text;
  }
}

TEST_F(Options, OutputOptionReachesCompilerAndLinker) {
  ASSERT_TRUE(Walk({"-O11111114"}));
  EXPECT_EQ(C.OptimizationLevel, 4);
  EXPECT_EQ(C.OutputOptions, 127);
  EXPECT_EQ(Log.Level, 4);
  EXPECT_EQ(Log.Bits, 127);
  EXPECT_EQ(Log.LinkBits, 127);
}

// Nothing follows "-O" to serve as its argument, so it gets the result of an empty one: level 4,
// no bits.
TEST_F(Options, OutputOptionAsLastParameter) {
  ASSERT_TRUE(Walk({"-PATmega16", "-O"}));
  EXPECT_EQ(C.OptimizationLevel, 4);
  EXPECT_EQ(C.OutputOptions, 0);
}

// Level 0 rules SSA out in either order: "-O0" after "-SSA" switches it off again, and "-SSA"
// after "-O0" has no effect. "-Ox" acts like "-O0" because "x" converts to level 0, while level 1
// is enough to allow SSA.
TEST_F(Options, SsaDependsOnTheLevelReachedSoFar) {
  struct Case {
    std::vector<std::string> Args;
    bool Ssa;
  } cases[] = {{{"-SSA"}, true},
               {{"-SSA", "-O0"}, false},
               {{"-O0", "-SSA"}, false},
               {{"-SSA", "-Ox"}, false},
               {{"-O1", "-SSA"}, true}};
  for (const auto& k : cases) {
    // Without this reset a true left by the walk before could pass for the result of this one.
    Log.Ssa = false;
    ASSERT_TRUE(Walk(k.Args));
    EXPECT_EQ(Log.Ssa, k.Ssa) << k.Args.back();
  }
}

// Several option names begin with another option's name, so the longer must stand earlier in the
// table: with R ahead of RA, "-RA" would be read as R with the argument "A". The checks come in
// pairs for this reason, the longer option done and the shorter one not.
TEST_F(Options, FirstPrefixInTableOrderWins) {
  ASSERT_TRUE(Walk({"-RA", "-LHF", "-GCX", "-EH", "ee.hex", "-Patmega16"}));
  EXPECT_TRUE(C.McuInfo->RebuildAll);             // RA, not R
  EXPECT_FALSE(C.Processor->ForceRebuild());
  EXPECT_TRUE(Log.LongHex);                       // LHF, not L
  EXPECT_FALSE(C.Processor->UseDeviceLibraries());
  EXPECT_TRUE(C.Settings->GenerateCoff);          // GC ignores "X"
  EXPECT_EQ(C.Settings->EepromHexFile, "ee.hex");  // EH, not E
  EXPECT_EQ(Log.MemoryModel, -1);
  EXPECT_EQ(C.Settings->DeviceName, "atmega16");  // case kept
  EXPECT_TRUE(C.Settings->SearchPaths.empty());
}

// A lone dash joins with the next parameter, so "-" and "FO8" act as "-FO8", just as "-P" finds
// its device name in the parameter after it.
TEST_F(Options, ArgumentInNextParameterAndLoneDash) {
  ASSERT_TRUE(Walk({"-P", "ATmega16", "-", "FO8", "-SSA"}));
  EXPECT_EQ(C.Settings->DeviceName, "ATmega16");
  EXPECT_EQ(C.Clock, 8.0L);
  EXPECT_EQ(C.Settings->Clock, 8.0);
  EXPECT_TRUE(Log.Ssa);  // "-SSA" is SSA, not a search path "SA"
}

// A parameter must hold an option's full name, so "-D" does not pass for "-DBG". The failure ends
// the walk at once: the "-PATmega16" behind it is not read and the device name stays empty.
TEST_F(Options, UnknownOptionsEndTheWalk) {
  for (const char* bad : {"-D", "-F", "-Zz"}) {
    Out.Text.clear();
    EXPECT_FALSE(Walk({bad, "-PATmega16"})) << bad;
    EXPECT_TRUE(Out.Has(std::string("error[350]( , Line: 0, Column: 0): Unknown commmand line "
                                     "Option: '") + (bad + 1) + "'\r\r\n"))
        << Out.Text;
    EXPECT_TRUE(C.Settings->DeviceName.empty());
  }
  // An empty parameter and a dash with nothing after it end the walk by failure too.
  EXPECT_FALSE(Walk({"-PATmega16", ""}));
  EXPECT_FALSE(Walk({"-"}));
}

// Extensions match in either case, and a backslash in a library path becomes a slash. A refused
// file does not end the walk: "main.BAS" and "main" are each reported and counted, giving 2, while
// the project file also sets the hex file's name.
TEST_F(Options, FileArgumentsSortedByExtension) {
  int32_t refused = -1;
  ASSERT_TRUE(Walk({"Main.QBAS", "other.abas", "lib\\x.qcl", "defs.PLD", "p.qbpav", "main.BAS",
                    "main"},
                   &refused));
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(C.Settings->Sources, (std::vector<std::string>{"Main.QBAS", "other.abas"}));
  EXPECT_EQ(C.Settings->LibraryFiles, std::vector<std::string>{"lib/x.qcl"});
  EXPECT_EQ(C.Settings->DefineFiles, std::vector<std::string>{"defs.PLD"});
  EXPECT_EQ(C.Settings->ProjectFile, "p.qbpav");
  EXPECT_EQ(C.Settings->HexFile, "p.hex");
  EXPECT_TRUE(Out.Has("error[352]( , Line: 0, Column: 0): Illegal file type: 'main.BAS'\r\r\n"));
  EXPECT_TRUE(Out.Has("error[351]( , Line: 0, Column: 0): File exstension missing: 'main'\r\r\n"));
}

// A bare "-E" selects model 0 without a warning, although another parameter follows it. An unknown
// name falls back to the same model, but with warning 152 + 1358 = 1510.
TEST_F(Options, MemoryModel) {
  struct Case {
    const char* Arg;
    int32_t Model;
    bool Warned;
  } cases[] = {{"-EC", 1, false}, {"-Elarge", 2, false}, {"-Es", 0, false},
               {"-E", 0, false},  {"-Ex", 0, true}};
  for (const auto& k : cases) {
    Out.Text.clear();
    ASSERT_TRUE(Walk({k.Arg, "-PATmega16"}));
    EXPECT_EQ(Log.MemoryModel, k.Model) << k.Arg;
    EXPECT_EQ(Out.Has("warning[1510]( , Line: 0, Column: 0): unknown memmory model 'x' small "
                      "memory model used instead\r\r\n"),
              k.Warned)
        << k.Arg << Out.Text;
  }
}

// "12kb" is reported, yet its leading 12 is still stored and the walk goes on. "$200" is
// hexadecimal, 2 * 256 = 512.
TEST_F(Options, HeapBootAndClockArguments) {
  ASSERT_TRUE(Walk({"-HEAP12kb", "-BOOTSZ$200", "-BOOTOP", "3", "-FOabc"}));
  EXPECT_EQ(C.McuInfo->HeapSize, 12);
  EXPECT_TRUE(Out.Has("error[458]( , Line: 0, Column: 0): Bad HEAP argument: '12kb'\r\r\n"));
  EXPECT_EQ(C.McuInfo->BootSize, 512);
  EXPECT_EQ(C.McuInfo->BootOption, 3);
  EXPECT_EQ(C.Clock, 0.0L);  // not a number: unchanged
  Out.Text.clear();
  ASSERT_TRUE(Walk({"-HEAP$100", "-FO16.5"}));
  EXPECT_EQ(C.McuInfo->HeapSize, 256);
  EXPECT_EQ(C.Settings->Clock, 16.5);
  EXPECT_FALSE(Out.Has("[458]"));
}

// The path is cut after its last slash, so both "-SP" arguments yield the same folder, and the
// duplicate is kept. A folder that does not exist is left out of the list.
TEST_F(Options, SearchPathsTakeTheFolderPart) {
  std::string proj = S.ProjectFolder();  // ends with "/"
  std::string missing = S.Root.string() + "/nowhere";
  ASSERT_TRUE(Walk({"-SP" + proj, "-SP" + proj + "file.qbas", "-SP" + missing + "/", "-IP" + proj,
                    "-IP" + missing + "/", "-B" + missing + "/"}));
  std::string folder = proj.substr(0, proj.size() - 1);
  // "<proj>/" names the folder itself, "<proj>/file.qbas" its folder too.
  EXPECT_EQ(C.Settings->SearchPaths, (std::vector<std::string>{proj, proj}));
  EXPECT_EQ(C.Settings->IncludePaths, std::vector<std::string>{proj});
  std::string warning = "warning[1501]( , Line: 0, Column: 0): Specified search path does not "
                        "exist: '" + missing + "'\r\r\n";
  // Once for -SP, once for -B; -IP stays silent.
  size_t first = Out.Text.find(warning);
  // This has to be an assertion: with npos, first + 1 would wrap to 0 and the next search would
  // start from the beginning.
  ASSERT_NE(first, std::string::npos) << Out.Text;
  EXPECT_NE(Out.Text.find(warning, first + 1), std::string::npos);
  EXPECT_EQ(Out.Text.find(warning, Out.Text.find(warning, first + 1) + 1), std::string::npos);
}

TEST_F(Options, SearchPathWithBackslashes) {
  std::string proj = S.ProjectFolder();
  std::string windows = proj;
  for (char& ch : windows)
    if (ch == '/') ch = '\\';
  ASSERT_TRUE(Walk({"-SP" + windows}));
  EXPECT_EQ(C.Settings->SearchPaths, std::vector<std::string>{proj});
}

// "-N" without an extension gets ".qbpav", and the list file and the folder, kept with its final
// slash, follow from the same path. "-L" and "-R" alone reach the settings that "-LHF" and "-RA"
// must leave untouched.
TEST_F(Options, ProjectNameAndFlags) {
  ASSERT_TRUE(Walk({"-N/work/demo/prog", "-DBG", "-VPRO", "-Y", "-L", "-R", "-C", "-ANL"}));
  EXPECT_EQ(C.Settings->ProjectFile, "/work/demo/prog.qbpav");
  EXPECT_EQ(C.Settings->ProjectName, "prog.qbpav");
  EXPECT_EQ(C.Settings->ListFile, "/work/demo/prog.lst");
  EXPECT_EQ(C.Settings->ProjectFolder, "/work/demo/");
  EXPECT_TRUE(Log.Debug);
  EXPECT_TRUE(Log.ProgressSet);
  EXPECT_FALSE(Log.DynamicStrings);
  EXPECT_TRUE(C.Processor->UseDeviceLibraries());
  EXPECT_TRUE(C.Processor->ForceRebuild());
}

// The short form keeps the shifted numbers, 1510 and 352, but shows only the line, without a
// column.
TEST_F(Options, ShortFormatSwitchesDriverMessages) {
  ASSERT_TRUE(Walk({"-MSF", "-Ex", "main.BAS"}));
  EXPECT_EQ(C.Builder->ShortFormat, 1);
  EXPECT_TRUE(Out.Has("1510\t0\t \tunknown memmory model 'x' small memory model used instead\xFF\r\n"));
  EXPECT_TRUE(Out.Has("352\t0\t \tIllegal file type: 'main.BAS'\xFF\r\n"));
}

}  // namespace
}  // namespace test_options
}  // namespace qb::test
