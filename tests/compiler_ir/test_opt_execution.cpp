// Real BASIC programs compiled by the front end and run by the interpreter,
// once as the parser emitted them and once after the optimizer at each
// level: every global variable must end with the same bytes, and no run may
// read a temporary that nothing wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "compiler/frontend/compiler_avr.h"
#include "compiler/ir/mir_dump.h"
#include "compiler/ir/optimizer.h"
#include "compiler/model/mcu_info.h"
#include "ir_interpreter.h"

using namespace qb;
using namespace qb::testing;
namespace fs = std::filesystem;

namespace {

// Overrides the unit's finishing step so that it does no work and only returns the error count.
// CompiledRun then takes the instructions straight from Machine.
class UnitCompiler : public TPascalCompilerAVR {
 public:
  int32_t FinishUnit() override { return ErrorCount; }
};

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string and no error.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One compile of a program; level < 0 leaves the code unoptimized.
struct CompiledRun {
  // Declared before Compiler, which is given a raw pointer to it, so that it is destroyed after
  // the compiler.
  std::unique_ptr<TMcuInfoAvr> Mcu = std::make_unique<TMcuInfoAvr>();
  UnitCompiler Compiler;
  Toptimizer Optimizer;
  std::string Messages;
  std::string Code;
  bool Ok = false;
  std::string Failure;
  std::map<std::string, std::vector<uint8_t>> Globals;

  // Does all the work: loads the device, compiles, optimizes if asked, dumps and interprets. An
  // early return leaves Ok false, the reason in Failure, and Code and Globals empty.
  CompiledRun(const std::string& name, const std::string& source, int32_t level) {
    const std::string device = std::string(QB_COMPILER_DIR) + "/Defs/ATmega328P.qlk";
    if (!Mcu->LoadFromFile(device)) {
      Failure = "cannot read " + device;
      return;
    }
    Compiler.Reset();
    Compiler.SetMcuInfo(Mcu.get());
    Compiler.SetDeviceName("ATmega328P");
    Compiler.SetFileName(name);
    // The front end and the optimizer must agree on SSA, so the same condition is used for both:
    // off for the unoptimized run and level 0, on from level 1.
    Compiler.SetSsa(level > 0);
    // The handler captures this, so the object must stay at the address where it was built.
    Compiler.SetMessageHandler([this](PErrorStructure e) {
      // Messages numbered 1000 and above are ignored; a lower number makes the run fail through
      // Messages.
      if (e->Number < 1000)
        Messages += std::to_string(e->Line) + ": " + std::to_string(e->Number) + " " + e->Text + "\n";
    });
    Compiler.OnHint = [](PErrorStructure) {};
    Compiler.SetSource(source, 1);
    if (Compiler.Compile(false) != 0 || Compiler.ErrorCount != 0 || !Messages.empty()) {
      Failure = "compile failed:\n" + Messages;
      return;
    }
    // Level 0 still goes through the optimizer; only a negative level skips it.
    if (level >= 0) {
      // The optimizer borrows the compiler's labels and file table, so this can only follow a
      // finished compile.
      Optimizer.Labels = Compiler.LabelList.get();
      Optimizer.SourceFiles = &Compiler.Machine->SourceFiles;
      Optimizer.OnMessage = [this](PErrorStructure e) {
        Messages += std::to_string(e->Number) + " " + e->Text + "\n";
      };
      Optimizer.SetLevel(level);
      Optimizer.SsaEnabled = level > 0;
      Optimizer.OptimizeUnit(*Compiler.Machine);
      // Messages was empty after the compile, so any text in it now came from the optimizer. Here
      // no message number is exempt.
      if (!Messages.empty()) {
        Failure = "optimizer reported:\n" + Messages;
        return;
      }
    }
    // Dumped before the run so that a failing run can be reported together with its code.
    Code = DumpMachine(*Compiler.Machine, Compiler.LabelList.get());
    IrInterpreter run(*Compiler.Machine);
    Ok = run.Run("main");
    Failure = run.Failure;
    Globals = run.Globals();
  }
};

std::vector<fs::path> Programs() {
  std::vector<fs::path> out;
  for (const fs::path& dir : {fs::path(QB_SOURCE_DIR) / "examples", fs::path(QB_TEST_DATA_DIR) / "compiler_ir" / "programs"})
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".qbas") out.push_back(entry.path());
  // Directory iteration has no fixed order; sorting makes the order of runs and failures
  // repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

// The map is ordered by name, so equal contents give equal text, and a mismatch shows the variable
// and its bytes.
std::string Describe(const std::map<std::string, std::vector<uint8_t>>& globals) {
  std::string out;
  for (const auto& [name, bytes] : globals) {
    out += name + " =";
    for (uint8_t b : bytes) out += " " + std::to_string(b);
    out += "\n";
  }
  return out;
}

// The value of a global of the unoptimized run, little-endian.
int64_t ValueOf(const CompiledRun& run, const std::string& name, bool isSigned) {
  // The interpreter's globals are keyed with a leading underscore.
  auto found = run.Globals.find("_" + name);
  // Stands for a missing variable; no expected value in the table equals it, so the comparison
  // fails.
  if (found == run.Globals.end()) return INT64_MIN;
  uint64_t u = 0;
  const auto& bytes = found->second;
  // Byte k is worth 256 to the power k: {44, 1} gives 44 + 256 = 300. Bytes past the eighth are
  // left out.
  for (size_t k = 0; k < bytes.size() && k < 8; ++k) u |= static_cast<uint64_t>(bytes[k]) << (8 * k);
  // Sign extension. The bytes {0x55, 0xF7} give 0xF755 = 63317, and setting all bits above the
  // lowest 16 makes that -2219. Eight bytes need no extension, and shifting by 64 would be
  // undefined.
  if (isSigned && !bytes.empty() && bytes.size() < 8 && (bytes.back() & 0x80)) u |= ~((uint64_t{1} << (8 * bytes.size())) - 1);
  return static_cast<int64_t>(u);
}

}  // namespace

TEST(OptimizerExecution, ProgramsComputeTheSameBeforeAndAfterEveryLevel) {
  const auto programs = Programs();
  // Without this an empty program directory would let the loop pass without checking anything.
  ASSERT_GE(programs.size(), 4u);
  for (const fs::path& path : programs) {
    const std::string source = ReadText(path);
    const std::string name = path.filename().string();
    CompiledRun before(name, source, -1);
    ASSERT_TRUE(before.Ok) << name << ": " << before.Failure << "\n" << before.Code;
    // Two empty sets of globals would compare equal and prove nothing.
    ASSERT_FALSE(before.Globals.empty()) << name;
    for (int32_t level = 0; level <= 6; ++level) {
      CompiledRun after(name, source, level);
      EXPECT_TRUE(after.Ok) << name << " at level " << level << ": " << after.Failure << "\n"
                            << after.Code;
      EXPECT_EQ(Describe(after.Globals), Describe(before.Globals))
          << name << " at level " << level << "\n" << after.Code;
    }
  }
}

// The unoptimized runs themselves compute what the programs say, so that
// agreement before and after is agreement on the right values.
TEST(OptimizerExecution, UnoptimizedRunsComputeTheExpectedValues) {
  struct Expect {
    const char* program;
    const char* variable;
    bool isSigned;
    int64_t value;
  };
  // Values are compared as ValueOf assembles them, lowest byte first. For copyRec the bytes 03, EC
  // FF, 61 62 63 are tag 3, count -20 (0xFFEC) and "abc", which read as one number are
  // 0x636261FFEC03.
  const Expect cases[] = {
      {"sum.qbas", "total", false, 55},
      // word and integer of equal size: the operations are signed
      {"arithmetic.qbas", "q", true, -2219},
      {"arithmetic.qbas", "r", true, -3},
      {"arithmetic.qbas", "lt", false, 1},
      {"arithmetic.qbas", "lq", true, -2219},
      {"arithmetic.qbas", "lr", true, -3},
      {"arithmetic.qbas", "lless", false, 1},
      {"arithmetic.qbas", "lshift", true, 12500},  // a shift keeps its left operand type
      {"arithmetic.qbas", "li", true, -600},
      {"arithmetic.qbas", "lw", false, 260000},
      {"arithmetic.qbas", "nb", false, 1300 & 0xFF},
      {"arithmetic.qbas", "hb", false, (1000 >> 4) & 0xFF},
      {"arithmetic.qbas", "low1", false, 1300 & 0xFF},
      {"arithmetic.qbas", "low2", false, (4660 >> 4) & 0xFF},
      {"arithmetic.qbas", "t", false, 0xFFFF ^ 1000},
      {"loops.qbas", "total", false, 372},
      {"loops.qbas", "odd", false, 20},
      {"loops.qbas", "k", true, 7},
      {"loops.qbas", "pick", false, 3},
      {"routines.qbas", "r1", false, 42},
      {"routines.qbas", "r2", false, 38},
      {"routines.qbas", "r3", false, 11},
      {"routines.qbas", "fact", false, 720},
      {"strings.qbas", "t", false, 'h' + 256 * 'i'},
      // tag 3, count -20, name "abc": the first eight bytes of the copy
      {"strings.qbas", "copyRec", false, 0x636261FFEC03},
      {"strings.qbas", "flags", false, 9},
      {"strings.qbas", "bit3", false, 1},
      {"strings.qbas", "n", true, 11},
      {"strings.qbas", "big", true, 1100000},
  };
  std::map<std::string, std::unique_ptr<CompiledRun>> runs;
  for (const Expect& c : cases) {
    // The first row of a program inserts a null pointer here, which triggers the compile; later
    // rows of the same program reuse that run.
    auto& run = runs[c.program];
    if (!run) {
      fs::path path = fs::path(QB_TEST_DATA_DIR) / "compiler_ir" / "programs" / c.program;
      // A program may be in either directory; the test programs are looked up first and the
      // examples second.
      if (!fs::exists(path)) path = fs::path(QB_SOURCE_DIR) / "examples" / c.program;
      run = std::make_unique<CompiledRun>(c.program, ReadText(path), -1);
      ASSERT_TRUE(run->Ok) << c.program << ": " << run->Failure;
    }
    EXPECT_EQ(ValueOf(*run, c.variable, c.isSigned), c.value) << c.program << " " << c.variable;
  }
}

// The arrays the by-reference parameters wrote, byte by byte.
TEST(OptimizerExecution, ByReferenceArrayParametersWriteTheCallersArrays) {
  fs::path path = fs::path(QB_TEST_DATA_DIR) / "compiler_ir" / "programs" / "routines.qbas";
  CompiledRun run("routines.qbas", ReadText(path), -1);
  ASSERT_TRUE(run.Ok) << run.Failure;
  using Bytes = std::vector<uint8_t>;
  // Indexing Globals with a name that is not there yields an empty vector, so a missing array
  // fails the comparison.
  EXPECT_EQ(run.Globals["_bytes"], (Bytes{22, 0, 7, 0, 11, 0}));
  EXPECT_EQ(run.Globals["_words"], (Bytes{0xEB, 0x03, 0, 0, 0xEA, 0x03}));  // 1003, 0, 1002
  // TPoint is x (byte) then y (word): v[1] = (9, 500), v[0].y = 509
  EXPECT_EQ(run.Globals["_points"], (Bytes{0, 0xFD, 0x01, 9, 0xF4, 0x01}));
  EXPECT_EQ(run.Globals["_shifted"], (Bytes{11, 0, 0, 12}));
}
