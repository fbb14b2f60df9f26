// Whole programs through the AVR optimizer, register allocation included, on
// devices with and without a hardware multiplier, MOVW, LPM Rd,Z or more
// than 64K words of flash, and on an XMEGA device, at levels 0, 1 and 3:
// the optimizer counts no failure and every temporary ends up in a register,
// a register bit or a frame slot.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "tests/compiler_frontend/test_frame_support.h"

namespace qb {
namespace test_avr_alloc_units {
namespace {

using testing_support::CompilerFixture;

// Runs the AVR optimizer in place of writing the unit's library file.
class AllocCompiler : public TPascalCompilerAVR {
 public:
  // Handed to the optimizer in FinishUnit, so it must be set before Compile runs.
  int32_t Level = 1;
  // Starts at -1 so that a compile which never reaches Optimize also fails the comparison with 0.
  int32_t OptimizerFailures = -1;
  // Name of the first operand found without a place. It stays empty when the scan finds none.
  std::string Unplaced;

  // Configures the optimizer completely before Optimize runs, then scans the resulting
  // instructions for operands that still lack a place. The findings go into the members above,
  // while the return value carries the compiler's own error count.
  int32_t FinishUnit() override {
    // Without an AVR optimizer the unit ends here with 1, and OptimizerFailures keeps its -1.
    auto* optimizer = dynamic_cast<ToptimizerAvr*>(Machine->Optimizer.get());
    if (optimizer == nullptr) return 1;
    optimizer->SetLevel(Level);
    // With SSA off, the programs go through the single allocation attempt and the local promotion
    // that follows it.
    optimizer->SetSsaEnabled(false);
    optimizer->SetLabels(LabelList.get());
    optimizer->SetSourceFiles(&Machine->SourceFiles);
    optimizer->SetDevice(McuInfo);
    // The lambda captures nothing, so the compiler travels beside it as an untyped context
    // pointer. The cast inside must name the same class as the pointer passed last, here
    // AllocCompiler.
    optimizer->SetRoutineLookup(
        [](void* context, std::string_view name) {
          return static_cast<AllocCompiler*>(context)->FindRoutineByAssemblerName(name);
        },
        this);
    OptimizerFailures = Machine->Optimize();
    // The scan stops at the first hit, so Unplaced names the earliest offender and later ones
    // don't overwrite it.
    for (int32_t i = 0; i < Machine->Count() && Unplaced.empty(); ++i) {
      const TinstMIR& instr = *Machine->Items(i);
      // A folded instruction (nop) keeps its operands but is not generated.
      if (instr.Kind != ikAssign && instr.Kind != ikCondJump && instr.Kind != ikCall && instr.Kind != ikReturn &&
          instr.Kind != ikPop)
        continue;
      for (const TSymbol* s : {instr.Dest, instr.Src1, instr.Src2}) {
        if (s == nullptr || s->IsConstant()) continue;
        // A symbol that refers to another, or is part of a larger one, has no place of its own to
        // judge. The check therefore moves to the referent if there is one, and otherwise to the
        // outermost owner.
        const TSymbol* root = s->Referent != nullptr ? s->Referent : OutermostOwner(s);
        if (root == nullptr) continue;
        // A symbol still waiting for a frame slot counts as a temporary too: at this point the
        // slot should have been given, so the waiting class itself is a failure.
        const bool temporary = root->StorageClass == scTemporary || root->StorageClass == scResult ||
                               root->StorageClass == scBitVariable ||
                               root->StorageClass == scAwaitingFrameSlot;
        // Being in register space is not enough, since the register number must be chosen as well.
        // The bound is >= 0 because R0 is a valid register.
        if (temporary && !(root->Space == spRx && root->Address >= 0)) Unplaced = root->Name;
      }
    }
    return ErrorCount;
  }
};

// One source program. The name also serves as trace label and, with .qbas added, as the file name
// given to the compiler.
struct Program {
  const char* name;
  const char* text;
};

// The programs are compiled but not executed, so only the shapes of their expressions matter:
// mixed widths and signs, bit variables, indexed and pointer access, nested calls with
// by-reference parameters, float conversions and record fields. Constants are picked to reach
// particular forms; in Fill, "or 4" sets bit 2 of y and "and 251" (255 - 4) clears the same bit.
const Program kPrograms[] = {
    {"arith",
     "program Arith\n"
     "dim a, b, c as word\n"
     "dim x, y as byte\n"
     "dim i as integer\n"
     "dim l as longint\n"
     "dim lw as longword\n"
     "sub function Mix(dim p as word, dim q as byte) as word\n"
     "  dim r as word\n"
     "  r = p / q + p mod 7\n"
     "  r = r * (p - q) + (r xor p)\n"
     "  result = r + q\n"
     "end sub\n"
     "sub procedure Fill(dim n as byte)\n"
     "  dim k as byte\n"
     "  for k = 0 to n\n"
     "    x = x + k * 3\n"
     "    if x > 100 then\n"
     "      y = y or 4\n"
     "    else\n"
     "      y = y and 251\n"
     "    end if\n"
     "  next k\n"
     "end sub\n"
     "main:\n"
     "  a = 1000\n"
     "  b = 7\n"
     "  c = a / b + a mod b\n"
     "  i = -300\n"
     "  i = i / 7 - i * 3\n"
     "  l = 100000\n"
     "  l = l * 3 / 11\n"
     "  lw = 4000000000\n"
     "  lw = lw / 3 + lw mod 1000\n"
     "  x = lo(a) + hi(a)\n"
     "  Fill(x)\n"
     "  c = Mix(a, x) + Mix(c, y)\n"
     "  while c > 10\n"
     "    c = c - b\n"
     "    x = x + 1\n"
     "  wend\n"
     "end.\n"},
    {"bits",
     "program Bits\n"
     "dim f as bit\n"
     "dim g as bit\n"
     "dim x, y as byte\n"
     "dim w as word\n"
     "sub function Test(dim v as byte) as byte\n"
     "  result = 0\n"
     "  if v > 10 then result = 1 end if\n"
     "end sub\n"
     "main:\n"
     "  x = 5\n"
     "  f = x > 3\n"
     "  g = not f\n"
     "  if f and g then\n"
     "    x = 1\n"
     "  end if\n"
     "  y.3 = 1\n"
     "  y.5 = f\n"
     "  if Test(x) = 1 then\n"
     "    w = w + 1\n"
     "  end if\n"
     "  x = x or 8\n"
     "  x = x and not 2\n"
     "  if (x < 3) or (y > 4) then\n"
     "    w = w * 3\n"
     "  end if\n"
     "end.\n"},
    {"arrays",
     "program Arrays\n"
     "dim buf as byte[16]\n"
     "dim ws as word[8]\n"
     "dim p as ^byte\n"
     "dim i, n as byte\n"
     "dim sum as word\n"
     "sub function Total(dim count as byte) as word\n"
     "  dim k as byte\n"
     "  dim acc as word\n"
     "  acc = 0\n"
     "  for k = 0 to count - 1\n"
     "    acc = acc + buf[k]\n"
     "  next k\n"
     "  result = acc\n"
     "end sub\n"
     "main:\n"
     "  for i = 0 to 15\n"
     "    buf[i] = i * 2\n"
     "  next i\n"
     "  for i = 0 to 7\n"
     "    ws[i] = buf[i] * 100 + buf[i + 1]\n"
     "  next i\n"
     "  p = @buf\n"
     "  n = p^\n"
     "  sum = Total(16)\n"
     "  sum = sum + ws[3] / ws[1]\n"
     "end.\n"},
    {"calls",
     "program Calls\n"
     "dim g1, g2 as word\n"
     "dim r as longint\n"
     "sub function Sq(dim v as word) as longint\n"
     "  result = v * v\n"
     "end sub\n"
     "sub function Add3(dim a, b, c as word) as word\n"
     "  result = a + b + c\n"
     "end sub\n"
     "sub function Fact(dim n as byte) as longword\n"
     "  dim k as byte\n"
     "  dim acc as longword\n"
     "  acc = 1\n"
     "  for k = 2 to n\n"
     "    acc = acc * k\n"
     "  next k\n"
     "  result = acc\n"
     "end sub\n"
     "sub procedure Swap(dim byref a, b as word)\n"
     "  dim t as word\n"
     "  t = a\n"
     "  a = b\n"
     "  b = t\n"
     "end sub\n"
     "main:\n"
     "  g1 = 3\n"
     "  g2 = 4\n"
     "  r = Sq(g1) + Sq(g2)\n"
     "  g1 = Add3(g1, g2, Add3(1, 2, 3))\n"
     "  Swap(g1, g2)\n"
     "  r = r + Fact(10) / Add3(g1, g2, 1)\n"
     "end.\n"},
    {"floats",
     "program Floats\n"
     "dim f, g as float\n"
     "dim i as integer\n"
     "dim w as word\n"
     "main:\n"
     "  f = 3.5\n"
     "  g = f * 2.25 + 1.0\n"
     "  i = g\n"
     "  w = i * 3\n"
     "  f = w / 7.0\n"
     "  if f > g then\n"
     "    i = i + 1\n"
     "  end if\n"
     "end.\n"},
    {"records",
     "program Records\n"
     "structure TPoint\n"
     "  dim x as integer\n"
     "  dim y as integer\n"
     "end structure\n"
     "dim a, b as TPoint\n"
     "dim d as integer\n"
     "sub function Dist(dim byref p, q as TPoint) as integer\n"
     "  dim dx, dy as integer\n"
     "  dx = p.x - q.x\n"
     "  dy = p.y - q.y\n"
     "  if dx < 0 then dx = -dx end if\n"
     "  if dy < 0 then dy = -dy end if\n"
     "  result = dx + dy\n"
     "end sub\n"
     "main:\n"
     "  a.x = 3\n"
     "  a.y = -4\n"
     "  b.x = 10\n"
     "  b.y = 2\n"
     "  d = Dist(a, b)\n"
     "  d = d + b.x * b.y\n"
     "end.\n"},
};

// Reads in binary mode so that line ends arrive unchanged. A file that cannot be opened yields an
// empty string instead of an error, which is why the caller asserts that the text is not empty.
std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(QB_TEST_DATA_DIR) + "/../examples/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class AvrAllocUnits : public CompilerFixture {};

// Compiles every source for every device and level: 7 sources, 5 devices and 3 levels make 105
// runs, each labelled by a trace so that a failure shows its combination.
TEST_F(AvrAllocUnits, ProgramsAllocateOnEveryKindOfDevice) {
  std::vector<std::pair<std::string, std::string>> sources;
  sources.emplace_back("sum", ReadExample("sum.qbas"));
  ASSERT_FALSE(sources.back().second.empty());
  for (const Program& p : kPrograms) sources.emplace_back(p.name, p.text);
  for (const char* device : {"ATmega328P", "ATtiny85", "AT90S8515", "ATmega2560", "ATxmega128A1"}) {
    // Loaded once per device and lent to each compiler as a raw pointer, so it has to outlive the
    // two inner loops.
    auto mcu = std::make_unique<TMcuInfoAvr>();
    ASSERT_TRUE(mcu->LoadFromFile(std::string(QB_COMPILER_DIR) + "/Defs/" + device + ".qlk")) << device;
    for (const int32_t level : {0, 1, 3}) {
      for (const auto& [name, text] : sources) {
        SCOPED_TRACE(name + " " + device + " level " + std::to_string(level));
        // A fresh compiler per combination puts Unplaced and OptimizerFailures back to their
        // starting values.
        AllocCompiler c;
        Capture(c, true);
        // The message list belongs to the fixture and would otherwise still hold the messages of
        // the previous combination.
        messages.clear();
        c.Level = level;
        c.Reset();
        c.SetMcuInfo(mcu.get());
        c.SetDeviceName(device);
        c.SetFileName(name + ".qbas");
        c.SetSource(text, 1);
        EXPECT_EQ(c.Compile(false), 0);
        // Only message numbers below 1000 fail the run; a message numbered 1000 or higher is
        // tolerated.
        for (const auto& m : messages)
          if (m.Number < 1000) ADD_FAILURE() << m.Number << " " << m.Line << ":" << m.Column << " " << m.Text;
        EXPECT_EQ(c.OptimizerFailures, 0);
        EXPECT_EQ(c.Unplaced, "");
      }
    }
  }
}

}  // namespace
}  // namespace test_avr_alloc_units
}  // namespace qb
