// Whole units through the AVR passes on devices of every kind: the example
// programs, a few programs that use what the language has, and the device
// definition units. No pass may count a failure.
#include <bitset>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/frontend/compiler_avr.h"
#include "test_avr_opt_support.h"

namespace qb::testing {
namespace test_avr_opt_units {
namespace {

namespace fs = std::filesystem;

const char* const kDevices[] = {"ATmega328P", "ATtiny85", "AT90S8515", "ATmega2560", "ATxmega128A1"};

class TUnitCompiler : public TPascalCompilerAVR {
 public:
  std::vector<std::string> Messages;
  std::vector<std::string> OptimizerFailures;
  std::string Code;  // the unit's code as it stood when allocation started
  // Spill loads (a scratch register given a spilled temporary's value)
  // whose instruction still names the temporary, after every pass.
  std::vector<std::string> UnreplacedSpills;
  // Spill loads whose scratch registers hold another operand of the
  // instruction that reads them (that operand is overwritten by the load, or
  // its result by the POPs after it).
  std::vector<std::string> OverlappingSpills;
  int32_t SpillLoads = 0;
  int32_t Level = 3;

  int32_t FinishUnit() override {
    auto* optimizer = dynamic_cast<ToptimizerAvr*>(Machine->Optimizer.get());
    if (optimizer == nullptr) {
      OptimizerFailures.push_back("no AVR optimizer");
      return 1;
    }
    optimizer->SetLevel(Level);
    optimizer->SetSsaEnabled(SsaEnabled != 0);
    optimizer->SetLabels(LabelList.get());
    optimizer->SetSourceFiles(&Machine->SourceFiles);
    optimizer->SetDevice(McuInfo);
    optimizer->SetRoutineLookup(
        [](void* context, std::string_view name) {
          return static_cast<TUnitCompiler*>(context)->FindRoutineByAssemblerName(name);
        },
        this);
    optimizer->SetMessageHandler([this](PErrorStructure e) { OptimizerFailures.push_back(e->Text); });
    optimizer->OnPass = [this](const char* pass, const TOptimRoutine& routine) {
      if (std::string_view(pass) == "AllocateVariables")
        Code += DumpRange(routine.Code != nullptr ? *routine.Code : *Machine, routine.BeginIndex, routine.EndIndex,
                          LabelList.get());
    };
    Machine->Optimize();
    optimizer->OnPass = nullptr;
    FindUnreplacedSpills();
    return 0;
  }

  // A spill load is a copy into a volatile scratch register of a temporary
  // that spilling moved into the frame; the saves of further scratch
  // registers and further loads may follow before the instruction that
  // reads it, which must read the register.
  void FindUnreplacedSpills() {
    const auto& list = Machine->List();
    auto spilledTemporary = [](const TSymbol* s) {
      return s != nullptr && s->StorageClass == scLocal && s->Name.rfind("?", 0) == 0;
    };
    for (size_t i = 0; i + 1 < list.size(); ++i) {
      const TinstMIR& load = *list[i];
      if (load.Kind != ikAssign || load.Operator != opCopy || load.Dest == nullptr || load.Dest->Space != spRx ||
          !load.Dest->Volatile || !spilledTemporary(load.Src1))
        continue;
      ++SpillLoads;
      size_t k = i + 1;
      auto isSpillCode = [&](const TinstMIR& in) {
        return (in.Kind == ikAssign && in.Operator == opPush && InstrOperandWidth(in) == kScratchSaveWidth) ||
               (in.Kind == ikAssign && in.Operator == opCopy && in.Dest != nullptr && in.Dest->Space == spRx &&
                in.Dest->Volatile && spilledTemporary(in.Src1));
      };
      while (k < list.size() && isSpillCode(*list[k])) ++k;
      if (k >= list.size()) break;
      const TinstMIR& use = *list[k];
      if (use.Src1 == load.Src1 || use.Src2 == load.Src1)
        UnreplacedSpills.push_back(DumpRange(*Machine, static_cast<int32_t>(i), static_cast<int32_t>(k), LabelList.get()));
      const std::bitset<32> scratch = RegistersOf(load.Dest);
      for (const TSymbol* other : {use.Dest, use.Src1, use.Src2}) {
        if (ReadThrough(other, load.Dest)) continue;
        if ((RegistersOf(other) & scratch).any())
          OverlappingSpills.push_back(DumpRange(*Machine, static_cast<int32_t>(i), static_cast<int32_t>(k), LabelList.get()));
      }
    }
  }

  // The registers an operand occupies: its own, its owner's, or those of
  // the pointer it is reached through.
  static std::bitset<32> RegistersOf(const TSymbol* s) {
    std::bitset<32> out;
    for (int steps = 0; s != nullptr && steps < 64; ++steps, s = s->Owner) {
      const TSymbol* holder = s->Referent != nullptr ? s->Referent : s;
      if (holder->Space == spRx && holder->Address >= 0)
        for (int32_t r = holder->Address; r < holder->Address + std::max(holder->Size, 1) && r < 32; ++r)
          out.set(static_cast<size_t>(r));
    }
    return out;
  }
  // The operand is the scratch itself, a part of it or reached through it.
  static bool ReadThrough(const TSymbol* s, const TSymbol* scratch) {
    for (int steps = 0; s != nullptr && steps < 64; ++steps, s = s->Owner)
      if (s == scratch || s->Referent == scratch) return true;
    return false;
  }
};

struct UnitRun {
  int32_t compileErrors = 0;
  std::vector<std::string> messages;
  std::vector<std::string> optimizerFailures;
  std::string code;
  std::vector<std::string> unreplacedSpills;
  std::vector<std::string> overlappingSpills;
  int32_t spillLoads = 0;
};

UnitRun CompileUnit(const std::string& device, const std::string& fileName, const std::string& text, bool module,
                    bool ssa = false, int32_t level = 3) {
  TUnitCompiler c;
  c.Level = level;
  c.SetSsa(ssa);
  c.Reset();
  c.SetMcuInfo(const_cast<TMcuInfoAvr*>(Device(device)));
  c.SetDeviceName(device);
  c.SetFileName(fileName);
  c.CompilerFolder = std::string(QB_COMPILER_DIR) + "/";
  UnitRun run;
  c.SetMessageHandler([&run](PErrorStructure e) { run.messages.push_back(std::to_string(e->Number) + " " + e->Text); });
  c.SetSource(text, 1);
  c.Compile(module);
  run.compileErrors = c.ErrorCount;
  run.optimizerFailures = c.OptimizerFailures;
  run.code = c.Code;
  run.unreplacedSpills = c.UnreplacedSpills;
  run.overlappingSpills = c.OverlappingSpills;
  run.spillLoads = c.SpillLoads;
  return run;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Programs that reach the passes with calls, floating point, division,
// structures, arrays, strings, pointers, bits, constant tables and
// inline assembly.
const char* const kPrograms[] = {
    "program calls\n"
    "dim a, b, c as byte\ndim w as word\ndim i as integer\ndim f as float\n"
    "sub function twice(dim x as byte) as word\n  result = x * 2\nend sub\n"
    "sub procedure store(dim v as word, dim byref target as word)\n  target = v\nend sub\n"
    "main:\n"
    "  w = twice(a) + twice(b)\n"
    "  store(w, w)\n"
    "  c = a * b\n  w = w / 3\n  i = i mod 7\n  i = -i\n"
    "  f = w\n  f = f * 1.5 + f\n  i = f\n"
    "  if 3 > a then\n    c = c or 8\n  end if\n"
    "  c = c and not 4\n"
    "  while a < 10\n    inc(a)\n  wend\n"
    "end.\n",

    "program records\n"
    "structure TPoint\n  dim x as integer\n  dim y as integer\nend structure\n"
    "dim p, q as TPoint\n"
    "dim arr as byte[20]\n"
    "dim big as byte[300]\n"
    "dim s, t as string[8]\n"
    "dim pw as ^word\ndim w as word\ndim k as byte\n"
    "const Table as byte[4] = (1, 2, 3, 4)\n"
    "sub procedure __CS2S()\nend sub\n"
    "sub procedure __CA2AW()\nend sub\n"
    "sub procedure __FZinS()\nend sub\n"
    "main:\n"
    "  p = q\n  p.x = q.y + 1\n"
    "  for k = 0 to 19\n    arr[k] = Table[k and 3]\n  next k\n"
    "  s = t\n  s = s + t\n"
    "  pw = @w\n  pw^ = 5\n  w = pw^ + 1\n"
    "  select case k\n    case 1\n      w = 2\n    case else\n      w = 3\n  end select\n"
    "end.\n",

    "program bits\n"
    "dim x as byte\ndim flag, other as bit\ndim l as longword\n"
    "main:\n"
    "  flag = 1\n  other = not flag\n"
    "  if flag then\n    x.3 = 1\n  end if\n"
    "  if (x and 16) <> 0 then\n    x = 0\n  end if\n"
    "  l = l << 3\n  l = l + x\n"
    "  asm\n    nop\n  end asm\n"
    "  x = x + 1\n"
    "end.\n",

    "program farconst\n"
    "dim pc as ^code far byte\n"
    "dim v as byte\n"
    "const Table as byte[4] = (1, 2, 3, 4)\n"
    "main:\n"
    "  pc = @Table\n"
    "  v = pc^\n"
    "  pc = pc + 1\n"
    "  v = v + pc^\n"
    "end.\n",
};

TEST(AvrUnits, ExamplesAndProgramsPassWithoutFailure) {
  std::vector<std::pair<std::string, std::string>> sources;
  for (const auto& entry : fs::directory_iterator(std::string(QB_SOURCE_DIR) + "/examples"))
    if (entry.path().extension() == ".qbas")
      sources.emplace_back(entry.path().filename().string(), ReadFile(entry.path()));
  ASSERT_FALSE(sources.empty());
  for (const char* program : kPrograms) sources.emplace_back("program.qbas", program);

  for (const char* device : kDevices) {
    for (const auto& [name, text] : sources) {
      const UnitRun run = CompileUnit(device, name, text, false);
      ASSERT_EQ(run.compileErrors, 0) << device << " " << name << "\n" << Joined(run.messages) << text;
      EXPECT_TRUE(run.optimizerFailures.empty()) << device << " " << name << "\n" << Joined(run.optimizerFailures);
      EXPECT_NE(run.code.find("begin main"), std::string::npos) << device << " " << name;
    }
  }
}

TEST(AvrUnits, DeviceDefinitionUnitsPassWithoutFailure) {
  for (const char* device : kDevices) {
    const fs::path unit = fs::path(QB_COMPILER_DIR) / "Defs" / (std::string(device) + ".qbas");
    const UnitRun run = CompileUnit(device, unit.filename().string(), ReadFile(unit), true);
    ASSERT_EQ(run.compileErrors, 0) << device << "\n" << Joined(run.messages);
    EXPECT_TRUE(run.optimizerFailures.empty()) << device << "\n" << Joined(run.optimizerFailures);
  }
}

// Where a temporary the registers cannot hold is brought back into a scratch
// register for an instruction, the instruction reads that register, as its
// first and as its second operand, and the scratch registers hold none of the
// instruction's other operands: the suite program that holds more longword
// sums than the registers take, at the lowest and the default level, with and
// without SSA, on two devices.
TEST(AvrUnits, SpilledTemporariesAreReadFromTheirScratchRegisters) {
  const std::string text = ReadFile(fs::path(QB_SOURCE_DIR) / "tests/programs/suite/spillsecond.qbas");
  ASSERT_FALSE(text.empty());
  for (const char* device : {"ATmega328P", "ATtiny85"})
    for (const int32_t level : {0, 3})
      for (const bool ssa : {false, true}) {
        if (level == 0 && ssa) continue;  // the lowest level has no SSA
        SCOPED_TRACE(std::string(device) + " level " + std::to_string(level) + (ssa ? " SSA" : ""));
        const UnitRun run = CompileUnit(device, "spillsecond.qbas", text, false, ssa, level);
        ASSERT_EQ(run.compileErrors, 0) << Joined(run.messages);
        EXPECT_TRUE(run.optimizerFailures.empty()) << Joined(run.optimizerFailures);
        EXPECT_GT(run.spillLoads, 0) << "nothing was spilled";
        EXPECT_TRUE(run.unreplacedSpills.empty()) << Joined(run.unreplacedSpills);
        EXPECT_TRUE(run.overlappingSpills.empty()) << Joined(run.overlappingSpills);
      }
}

// What the passes make of a small program, read from its code at the
// allocation seam.
TEST(AvrUnits, SourceProgramShowsTheRewrites) {
  const UnitRun run = CompileUnit("ATmega328P", "p.qbas",
                                  "program p\ndim x, y as byte\nmain:\n"
                                  "  if 3 > x then\n    y = y or 8\n  end if\n"
                                  "  y = x\n"
                                  "end.\n",
                                  false);
  ASSERT_EQ(run.compileErrors, 0) << Joined(run.messages);
  EXPECT_TRUE(run.optimizerFailures.empty()) << Joined(run.optimizerFailures);
  // 3 > x is tested as x < 3 on a load of x; y or 8 sets bit 3 of y; the
  // copy between two variables goes through a load.
  EXPECT_NE(run.code.find("condjump ge w1 TI"), std::string::npos) << run.code;
  EXPECT_NE(run.code.find(", 3:byte -> "), std::string::npos) << run.code;
  EXPECT_NE(run.code.find("assign copy w18 y+0.b3 <- 1:byte\n"), std::string::npos) << run.code;
  EXPECT_EQ(run.code.find("assign copy w1 y <- x\n"), std::string::npos) << run.code;
}

}  // namespace
}  // namespace test_avr_opt_units
}  // namespace qb::testing
