// The unit finish and the module loader of the AVR compiler, with the real
// front end and machine-independent optimizer and a code-generator double
// that only counts the units it is given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "compiler/driver/processor.h"
#include "compiler/frontend/compiler_avr.h"
#include "compiler/ir/optimizer.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/project_info.h"
#include "compiler/model/qcl_file.h"
#include "compiler/model/qcl_reader.h"
#include "driver_fixture.h"
#include "platform/paths.h"

namespace qb::test {
namespace test_unit_modules {
namespace {

class TCountingCodeGen final : public TVirtualCodeGen {
 public:
  TQCLFile* LibraryFile() override { return &Image; }
  void GenerateUnit(TMIRmachine&) override { ++Units; }
  TQCLFile Image;
  int32_t Units = 0;
};

// A code generator that has no code for the first assignment it meets and
// says so as the AVR generator does: the routine and the instruction's source
// position.
class TFailingCodeGen final : public TVirtualCodeGen {
 public:
  TQCLFile* LibraryFile() override { return &Image; }
  void GenerateUnit(TMIRmachine& machine) override {
    std::string routine;
    for (const auto& i : machine.List()) {
      if (i->Kind == ikRoutineBegin && i->Src1 != nullptr) routine = i->Src1->Name;
      if (i->Kind == ikAssign) throw TCodeGenError("no code for a planted operation", routine, i->FileIndex, i->Line);
    }
  }
  TQCLFile Image;
};

// An optimizer that finds its input inconsistent in the routine of line 3.
class TFailingOptimizer final : public Toptimizer {
 public:
  int32_t OptimizeUnit(TMIRmachine&) override {
    TSymbol routine;
    routine.Name = "f";
    routine.Line = 3;
    routine.SourceFile = "p.qbas";
    CurrentRoutine = &routine;
    MarkFailed("inconsistent");
    CurrentRoutine = nullptr;
    return ErrorCount;
  }
};


// The AVR compiler with the doubles above in place of the code generator and
// the AVR optimizer; included units get the same.
class TTestCompiler : public TPascalCompilerAVR {
 public:
  bool FailOptimizer = false;
  bool FailCodeGen = false;
  int32_t FinishUnit() override {
    if (FailCodeGen) {
      CodeGen = std::make_unique<TFailingCodeGen>();
    } else {
      auto gen = std::make_unique<TCountingCodeGen>();
      gen->LabelList = LabelList.get();
      gen->OwnerCompiler = this;
      CodeGen = std::move(gen);
    }
    if (FailOptimizer)
      Machine->Optimizer = std::make_unique<TFailingOptimizer>();
    else
      Machine->Optimizer = std::make_unique<Toptimizer>();
    Machine->Optimizer->SetLevel(OptimizationLevel);
    Machine->Optimizer->SetMessageHandler(OnMessage);
    return TPascalCompilerAVR::FinishUnit();
  }
  std::unique_ptr<TPascalCompiler> NewCompiler() override {
    return std::make_unique<TTestCompiler>();
  }
};

class UnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings.DeviceName = "ATmega16";
    Settings.Clock = 8;
    Context.SetProjectInfo(&Settings);
    ASSERT_TRUE(Mcu.LoadFromFile(QB_COMPILER_DIR "/Defs/ATmega16.qlk"));
    C.SetMcuInfo(&Mcu);
  }
  // One build: a fresh unit-header cache, then the unit compiled as the
  // driver compiles it.
  int32_t Build(const std::string& name, bool isModule = false, double clock = 8) {
    Cache.ClearAll();
    return CompileUnit(name, isModule, clock);
  }
  int32_t CompileUnit(const std::string& name, bool isModule, double clock) {
    Messages.clear();
    C.Reset();
    C.SetProjectInfo(&Settings);
    C.SetOptimizationLevel(3);
    C.OnMessage = [this](PErrorStructure e) {
      Messages.push_back(std::to_string(e->Number) + " " + e->FileName + ":" +
                         std::to_string(e->Line) + " " + e->Text);
    };
    C.OnHint = C.OnMessage;
    C.SearchPaths = {S.ProjectFolder()};
    C.SetFileName(S.ProjectFolder() + name);
    C.SetDeviceName("ATmega16");
    C.SetProcessor(&Context);
    C.UnitHeaderCache = &Cache;
    C.ClockMHz = clock;
    Settings.Clock = clock;
    std::string text;
    platform::ReadFileBytes(S.ProjectFolder() + name, text);
    C.SetSource(text, 1);
    return C.Compile(isModule);
  }
  void Source(const std::string& name, const std::string& text) {
    WriteFile(S.Project / name, text);
  }
  bool Has(const std::string& part) const {
    for (const auto& m : Messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
  // Units compiled in the last build, by the hint every compile starts with.
  std::vector<std::string> Compiled() const {
    std::vector<std::string> units;
    for (const auto& m : Messages)
      if (m.rfind("1015 ", 0) == 0) {
        std::string file = platform::ExtractFileName(m.substr(m.rfind(' ') + 1));
        if (!file.empty() && file.back() == '"') file.pop_back();
        units.push_back(file);
      }
    return units;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(S.Project / name); }

  TScratch S;
  TProjectInfo Settings;
  TMcuInfoAvr Mcu;
  TProcessor Context;
  TUnitHeaderCache Cache;
  TTestCompiler C;
  std::vector<std::string> Messages;
};

TEST_F(UnitTest, LibraryFileRecordsTheUnitAndLosesUnusedLocals) {
  Source("p.qbas",
         "program p\r\n"
         "sub procedure f()\r\n"
         "  dim unused as byte\r\n"
         "end sub\r\n"
         "main:\r\n"
         "  f()\r\n"
         "end.\r\n");
  ASSERT_EQ(Build("p.qbas"), 0) << ::testing::PrintToString(Messages);
  EXPECT_TRUE(Has("1001 p.qbas:3 Hint: Variable \"unused\" has been declared, but not used"));
  TSymbol* f = static_cast<TSymbol*>(C.Routines->Objects(C.Routines->IndexOf("f")));
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Routine->Locals->size(), 1u);
  EXPECT_EQ((*f->Routine->Locals)[0]->TypeCode, tcNone);  // no storage

  TSymbolPool owned;
  TQclReader reader(&owned);
  ASSERT_EQ(reader.ReadGeneralInfo(S.ProjectFolder() + "p.qcl"), 0);
  std::vector<std::tuple<int, int32_t, std::string>> info;
  for (const auto& g : reader.Image->GeneralInfo) info.emplace_back(g->Kind, g->Value, g->Text);
  const int32_t age = platform::FileAge(S.ProjectFolder() + "p.qbas").value();
  std::vector<std::tuple<int, int32_t, std::string>> expected = {
      {6, 0, ""},
      {0, 0, "ATmega16"},
      {1, 0, "p.qbas"},
      {2, age, ""},
      {3, 0, "zzz"},
      {5, 1, ""},
      {11, 0, "DEVICE=ATMEGA16;LEVEL=3;SSA=0;MEMORY=0;STRINGS=1;DEFINES="}};
  EXPECT_EQ(info, expected);
  TSymbolList symbols, externs;
  TSymbolContainer types;
  std::vector<std::string> strings;
  reader.SetTargetLists(&symbols, &externs, &types, &strings);
  EXPECT_EQ(reader.LoadComplete(S.ProjectFolder() + "p.qcl"), 0);
}

TEST_F(UnitTest, ClockUseIsRecorded) {
  struct Case {
    double Clock;
    const char* Text;
  } cases[] = {{8, "8"}, {7.3728, "7.3728"}};
  Source("m.qbas",
         "module m\r\nimplements\r\nsub function khz() as word\r\n  result = Clock_kHz()\r\nend sub\r\nend.\r\n");
  for (const Case& k : cases) {
    ASSERT_EQ(Build("m.qbas", true, k.Clock), 0) << ::testing::PrintToString(Messages);
    TSymbolPool owned;
    TQclReader reader(&owned);
    ASSERT_EQ(reader.ReadGeneralInfo(S.ProjectFolder() + "m.qcl"), 0);
    EXPECT_TRUE(reader.ClockDependent);
    EXPECT_EQ(reader.Clock, k.Clock);
    bool found = false;
    for (const auto& g : reader.Image->GeneralInfo)
      if (g->Kind == 3) found = g->Text == k.Text;
    EXPECT_TRUE(found) << k.Text;
  }
}

TEST_F(UnitTest, FailuresWriteNoLibraryFile) {
  // An optimizer that counts an error: reported at the routine it failed
  // in, not at the end of the unit.
  Source("p.qbas", "program p\r\ndim x as byte\r\nsub procedure f()\r\n  x = 1\r\nend sub\r\nmain:\r\n  f()\r\nend.\r\n");
  C.FailOptimizer = true;
  EXPECT_NE(Build("p.qbas"), 0);
  EXPECT_TRUE(Has("321 p.qbas:3 Internal error: \"optimizer failed\"")) << ::testing::PrintToString(Messages);
  EXPECT_TRUE(Has(" p.qbas:3 Internal error 'optimizer: f: inconsistent'")) << ::testing::PrintToString(Messages);
  EXPECT_FALSE(Exists("p.qcl"));
  C.FailOptimizer = false;

  // An operation the code generator has no code for: an internal error at
  // the statement, naming the routine and the operation.
  C.FailCodeGen = true;
  EXPECT_NE(Build("p.qbas"), 0);
  EXPECT_TRUE(Has("321 p.qbas:4 Internal error: \"no code for a planted operation in routine f\""))
      << ::testing::PrintToString(Messages);
  EXPECT_FALSE(Exists("p.qcl"));
  C.FailCodeGen = false;

  // A forward routine that never gets its body: one error, nothing written.
  Source("q.qbas", "program q\r\nsub procedure f() forward\r\nmain:\r\nend.\r\n");
  EXPECT_EQ(Build("q.qbas"), 1);
  int count = 0;
  for (const auto& m : Messages) count += m.rfind("356 ", 0) == 0;
  EXPECT_EQ(count, 1) << ::testing::PrintToString(Messages);
  EXPECT_FALSE(Exists("q.qcl"));

  // A library file that cannot be written is named with the system's reason.
  Source("r.qbas", "program r\r\nmain:\r\nend.\r\n");
  std::filesystem::create_directories(S.Project / "r.qcl");
  EXPECT_NE(Build("r.qbas"), 0);
  EXPECT_TRUE(Has("373 r.qbas:")) << ::testing::PrintToString(Messages);
  EXPECT_TRUE(Has("Could not save as " + S.ProjectFolder() + "r.qcl: Is a directory"))
      << ::testing::PrintToString(Messages);
}

TEST_F(UnitTest, AssemblyTextOnlyWithTheOutputBit) {
  Source("p.qbas", "program p\r\nmain:\r\nend.\r\n");
  ASSERT_EQ(Build("p.qbas"), 0);
  EXPECT_FALSE(Exists("p.asm"));
  C.SetOutputOptions(1);
  ASSERT_EQ(Build("p.qbas"), 0);
  EXPECT_TRUE(Exists("p.asm"));
  // A listing that cannot be written is named.
  std::filesystem::remove(S.Project / "p.asm");
  std::filesystem::create_directories(S.Project / "p.asm");
  EXPECT_NE(Build("p.qbas"), 0);
  EXPECT_TRUE(Has("File \"" + S.ProjectFolder() + "p.asm\" is not accessible"))
      << ::testing::PrintToString(Messages);
  C.SetOutputOptions(0);
}

TEST_F(UnitTest, TwoBuildsWriteTheSameBytes) {
  Source("p.qbas", "program p\r\ndim x as word\r\nmain:\r\n  x = x + 1\r\nend.\r\n");
  ASSERT_EQ(Build("p.qbas"), 0) << ::testing::PrintToString(Messages);
  const std::string first = ReadFileBytes(S.Project / "p.qcl");
  ASSERT_EQ(Build("p.qbas"), 0);
  EXPECT_EQ(ReadFileBytes(S.Project / "p.qcl"), first);
}

TEST_F(UnitTest, IncludedUnitsAreCompiledFirstAndOnlyWhenOutOfDate) {
  // p includes a and c (one clause, a comma list); a includes b.
  Source("p.qbas", "program p\r\ninclude a, c\r\nmain:\r\nend.\r\n");
  Source("a.qbas", "module a\r\ninclude \"b\"\r\nend.\r\n");
  Source("b.qbas", "module b\r\nend.\r\n");
  Source("c.qbas", "module c\r\nend.\r\n");
  ASSERT_EQ(Build("p.qbas"), 0) << ::testing::PrintToString(Messages);
  EXPECT_EQ(Compiled(), (std::vector<std::string>{"p.qbas", "b.qbas", "a.qbas", "c.qbas"}));
  ASSERT_EQ(C.UsedModules->Count(), 2);
  EXPECT_EQ(C.UsedModules->Strings(1), "c");
  TSymbolPool owned;
  TQclReader reader(&owned);
  ASSERT_EQ(reader.ReadFile(S.ProjectFolder() + "p.qcl", lmUsesHead), 0);
  reader.ReadUsesRecords();
  EXPECT_EQ(reader.LibraryFiles, (std::vector<std::string>{"a.qcl", "c.qcl"}));

  // Nothing changed: nothing but the program is compiled.
  ASSERT_EQ(Build("p.qbas"), 0);
  EXPECT_EQ(Compiled(), (std::vector<std::string>{"p.qbas"}));

  // b saved again (within the same two seconds, likely): b and its
  // includer a, not c.
  Source("b.qbas", "module b\r\nend.\r\n");
  ASSERT_EQ(Build("p.qbas"), 0);
  EXPECT_EQ(Compiled(), (std::vector<std::string>{"p.qbas", "b.qbas", "a.qbas"}));

  // A unit that depends on the clock is compiled again at another clock.
  Source("c.qbas",
         "module c\r\nimplements\r\nsub function mhz() as byte\r\n  result = Clock_MHz()\r\nend sub\r\nend.\r\n");
  ASSERT_EQ(Build("p.qbas"), 0) << ::testing::PrintToString(Messages);
  ASSERT_EQ(Build("p.qbas", false, 16), 0);
  EXPECT_EQ(Compiled(), (std::vector<std::string>{"p.qbas", "c.qbas"}));

  // -R: every walked unit.
  Context.SetForceRebuild(true);
  ASSERT_EQ(Build("p.qbas"), 0);
  EXPECT_EQ(Compiled(), (std::vector<std::string>{"p.qbas", "b.qbas", "a.qbas", "c.qbas"}));
  // ... a unit that exists only as a library file cannot be rebuilt.
  std::filesystem::remove(S.Project / "c.qbas");
  EXPECT_NE(Build("p.qbas"), 0);
  EXPECT_TRUE(Has("307 p.qbas:")) << ::testing::PrintToString(Messages);
  EXPECT_TRUE(Has("File \"" + S.ProjectFolder() + "c.qbas\" not found"));
}

TEST_F(UnitTest, IncludeErrors) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> Files;
    std::string Message;
  } cases[] = {
      // A includes B includes A.
      {{{"p.qbas", "program p\r\ninclude a\r\nmain:\r\nend.\r\n"},
        {"a.qbas", "module a\r\ninclude b\r\nend.\r\n"},
        {"b.qbas", "module b\r\ninclude a\r\nend.\r\n"}},
       "368 p.qbas:2 Recursive build of units is not allowed (\"a.qbas\")"},
      // A unit that names itself.
      {{{"p.qbas", "program p\r\ninclude p\r\nmain:\r\nend.\r\n"}},
       "322 p.qbas:2 Unit cannot recursively use itself"},
      // A unit that exists nowhere.
      {{{"p.qbas", "program p\r\ninclude\r\n  nowhere\r\nmain:\r\nend.\r\n"}},
       "307 p.qbas:3 File \"nowhere.qbas\" not found"},
      // An included unit that includes a missing one: named in its includer.
      {{{"p.qbas", "program p\r\ninclude a\r\nmain:\r\nend.\r\n"},
        {"a.qbas", "module a\r\n\r\ninclude gone\r\nend.\r\n"}},
       "307 a.qbas:3 File \"gone\" not found"},
  };
  for (const Case& k : cases) {
    for (const auto& [name, text] : k.Files) Source(name, text);
    EXPECT_NE(Build("p.qbas"), 0);
    EXPECT_TRUE(Has(k.Message)) << k.Message << "\n" << ::testing::PrintToString(Messages);
    for (const auto& [name, text] : k.Files) std::filesystem::remove(S.Project / name);
  }
}

}  // namespace
}  // namespace test_unit_modules
}  // namespace qb::test
