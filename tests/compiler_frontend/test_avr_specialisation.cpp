// The AVR specialisation: register parameters, result registers, type
// sizes, the RAMPZ symbol, pointer-kind comparison, and the definition units
// generated for every device.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_decl_support.h"

namespace qb {
namespace test_avr_specialisation {
namespace {

namespace fs = std::filesystem;

class AvrSpecTest : public testing_support::DeclFixture {};

TEST_F(AvrSpecTest, WithSsaTheFirstParametersTravelInR2ToR9) {
  const char* source =
      "module m\n"
      "sub procedure f(dim a as byte, dim b as longint, dim c as byte, dim d as word, dim e as byte)\n"
      "sub procedure g(dim s as byte, dim byref t as word[4], dim u as longint)\n"
      "end.";
  c.SetSsa(1);
  ASSERT_EQ(Compile(source), 0) << ErrorText();
  const TSymbolList& f = *Routine("f")->Routine->Params;
  struct Expected {
    int address;
    uint8_t space;
  } expected[] = {{2, spRx}, {3, spRx}, {7, spRx}, {8, spRx}, {-1, spData}};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(f[i]->Name);
    EXPECT_EQ(f[i]->Address, expected[i].address);
    EXPECT_EQ(f[i]->Space, expected[i].space);
  }
  EXPECT_NE(Routine("f")->Routine->UsedRegisters & (1u << 26), 0u);  // a stack parameter
  // A by-reference parameter takes two registers, whatever it refers to.
  const TSymbolList& g = *Routine("g")->Routine->Params;
  EXPECT_EQ(g[1]->Address, 3);
  EXPECT_EQ(g[2]->Address, 5);

  c.SetSsa(0);
  ASSERT_EQ(Compile(source), 0) << ErrorText();
  for (TSymbol* p : *Routine("f")->Routine->Params) EXPECT_EQ(p->Address, -1);
}

TEST_F(AvrSpecTest, ResultsMarkR16AndR17ByTheirSize) {
  struct Case {
    const char* type;
    uint32_t used;
  } cases[] = {{"word", 0x30000u}, {"byte", 0x10000u}, {"longint", 0x10000u}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    Compile("module m\nend.");
    TSymbol* routine = c.NewRoutineSymbol("f", "_f");
    c.CurrentRoutine = routine;
    TSymbol* result = c.SymbolPool->NewSymbol();
    result->Size = c.SizeOfType(c.FindBuiltinType(k.type), c.SettleLiteralType(c.FindBuiltinType(k.type)));
    c.SetupResultRegister(result);
    EXPECT_EQ(result->Name, "R16");
    EXPECT_EQ(result->Address, 16);
    EXPECT_EQ(result->Space, spRx);
    EXPECT_EQ(routine->Routine->UsedRegisters, k.used);
  }
}

TEST_F(AvrSpecTest, SizesOfTypes) {
  ASSERT_EQ(Compile("module m\n"
                    "dim w as word[10]\n"
                    "dim f as float\n"
                    "dim p as ^byte\n"
                    "dim pc as ^code far byte\n"
                    "end."),
            0)
      << ErrorText();
  EXPECT_EQ(Global("w")->Size, 20);
  EXPECT_EQ(Global("f")->Size, 4);
  EXPECT_EQ(Global("p")->Size, 2);
  EXPECT_EQ(Global("pc")->Size, 4);
  TSymbol* u = c.SymbolPool->NewSymbol();
  EXPECT_EQ(c.SizeOfType(u, tcUnion), 0);
  TSymbol* byRef = c.SymbolPool->NewSymbol();
  byRef->ByRef = true;
  EXPECT_EQ(c.SizeOfType(byRef, tcRecord), 2);
}

TEST_F(AvrSpecTest, TheRampzSymbolFollowsTheDeviceFamily) {
  Compile("module m\nend.");
  EXPECT_EQ(c.RampzSymbol->Name, "RAMPZ");
  EXPECT_EQ(c.RampzSymbol->Address, 91);
  EXPECT_EQ(c.RampzSymbol->Space, spIo);

  std::string xmega;
  for (const auto& entry : fs::directory_iterator(std::string(QB_COMPILER_DIR) + "/Defs")) {
    std::string name = entry.path().stem().string();
    if (entry.path().extension() == ".qlk" && name.rfind("ATxmega", 0) == 0) {
      xmega = name;
      break;
    }
  }
  ASSERT_FALSE(xmega.empty()) << "no XMEGA device description was generated";
  auto mcu = Device(xmega);
  ASSERT_NE(mcu, nullptr);
  ASSERT_TRUE(mcu->IsXmega());
  c.SetMcuInfo(mcu.get());
  Compile("module m\nend.");
  EXPECT_EQ(c.RampzSymbol->Name, "CPU_RAMPZ");
  EXPECT_EQ(c.RampzSymbol->AsmName, "CPU_RAMPZ");
  EXPECT_EQ(c.RampzSymbol->Address, 59);
  c.SetMcuInfo(nullptr);
}

TEST_F(AvrSpecTest, PointerKindsAreComparedBySpaceFirst) {
  ASSERT_EQ(Compile("module m\n"
                    "dim pd as ^byte\n"
                    "dim pw as ^word\n"
                    "dim pn as ^code near byte\n"
                    "dim pf as ^code far byte\n"
                    "dim pd2 as ^byte\n"
                    "end."),
            0)
      << ErrorText();
  EXPECT_EQ(c.ComparePointerKinds(Global("pd"), Global("pd2")), 0);
  EXPECT_EQ(c.ComparePointerKinds(Global("pd"), Global("pn")), 1);
  EXPECT_EQ(c.ComparePointerKinds(Global("pn"), Global("pd")), 2);
  EXPECT_EQ(c.ComparePointerKinds(Global("pf"), Global("pn")), 0);
  EXPECT_EQ(c.ComparePointerKinds(Global("pf"), Global("pd")), 4);
  EXPECT_EQ(c.ComparePointerKinds(Global("pd"), Global("pw")), -4);
  EXPECT_EQ(c.Machine->Count(), 0);  // the dereferences leave no code
}

// A pointer to a "code far" pointer ("^ const code far ^T") is a far code
// pointer to constant data: it takes the address of a far constant array of
// pointers (the array's address points to its first element), of one of its
// elements, and of a constant declared forward (reached through its address
// until its definition comes). A pointer to near code or to data refuses the
// far address, and the address of a record where a pointer is expected is
// refused by its type.
TEST_F(AvrSpecTest, FarCodePointersTakeTheAddressesOfFarConstants) {
  const std::string head =
      "program p\n"
      "structure TItem\n  dim Order as byte\nend structure\n"
      "typedef TItemPtr as ^TItem\n"
      "structure TCItem\n  dim Order as byte\nend structure code far\n"
      "typedef TCItemPtr as ^TCItem\n"
      "structure THolder\n  dim Items as ^ const code far ^TItem\nend structure code far\n"
      "dim I1, I2 as TItem\n"
      "const CI as TCItem = (7) code far\n"
      "const Arr as TItemPtr[2] = (@I1, @I2) code far\n"
      "const NearArr as TItemPtr[2] = (@I1, @I2) code\n"
      "const Later as TItemPtr[3] code far forward\n"
      "dim pf as ^ const code far ^TItem\n"
      "dim pn as ^ const code near ^TItem\n"
      "dim pd as ^ ^TItem\n"
      "dim pc as ^TCItem\n";
  const struct {
    const char* decl;     // declarations before the routine
    const char* body;     // statements of a routine before Later's definition
    const char* refusal;  // null: accepted
  } cases[] = {
      {"", "pf = @Arr\n", nullptr},
      {"", "pf = @Arr[1]\n", nullptr},
      {"", "pf = @Later\n", nullptr},
      {"", "pf = @Later[0]\n", nullptr},
      {"", "pf = @Later[2]\n", nullptr},
      {"", "pf = @NearArr\n", nullptr},
      {"", "pc = @CI\n", nullptr},
      {"const Table as TCItemPtr[2] = (@CI, @CI) code far\n", "", nullptr},
      {"const Holder as THolder = (@Arr) code far\n", "", nullptr},
      {"const Holder as THolder = (@Later) code far\n", "", nullptr},
      {"", "pn = @Arr\n", "Expected \"pointer to cdata (pn)\" but \"pointer to cdata far ("},
      {"", "pd = @Arr\n", "Expected \"pointer to data (pd)\" but \"pointer to cdata far ("},
      {"", "pf = @CI\n", "Expected \"pointer to pointer (pf)\" but \"pointer to record ("},
      {"", "pf = @Later[3]\n", "Argument is out of range \"3\""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.decl) + k.body);
    const std::string source = head + k.decl + "sub procedure Early()\n" + k.body + "end sub\n" +
                               "const Later as TItemPtr[3] = (@I1, @I2, @I1) code far\n" +
                               "main:\n  Early()\nend.\n";
    const int32_t result = Compile(source, false);
    if (k.refusal == nullptr) {
      EXPECT_EQ(result, 0) << ErrorText();
      continue;
    }
    const auto errors = Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].Text.find(k.refusal), std::string::npos) << ErrorText();
    EXPECT_EQ(errors[0].Line, 23) << ErrorText();
  }
  // The pointer keeps the far distance and the constness of its target: four
  // bytes wide, read from flash; its near twin is two bytes wide.
  ASSERT_EQ(Compile(head + "main:\nend.\n", false), 0) << ErrorText();
  EXPECT_EQ(PointerKind(Global("pf")), pkFarCode);
  EXPECT_TRUE(PointsToConst(Global("pf")));
  EXPECT_EQ(Global("pf")->Size, 4);
  EXPECT_EQ(PointerKind(Global("pn")), pkNearCode);
  EXPECT_TRUE(PointsToConst(Global("pn")));
  EXPECT_EQ(Global("pn")->Size, 2);
  EXPECT_EQ(PointerKind(Global("pd")), pkData);
  EXPECT_FALSE(PointsToConst(Global("pd")));
}

// Every definition unit generated for the devices parses without errors.
TEST_F(AvrSpecTest, EveryGeneratedDefinitionUnitParses) {
  const fs::path defs = fs::path(QB_COMPILER_DIR) / "Defs";
  std::vector<fs::path> units;
  for (const auto& entry : fs::directory_iterator(defs))
    if (entry.path().extension() == ".qbas") units.push_back(entry.path());
  std::sort(units.begin(), units.end());
  ASSERT_GT(units.size(), 100u);
  int failed = 0;
  for (const fs::path& unit : units) {
    std::ifstream in(unit, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto mcu = Device(unit.stem().string());
    ASSERT_NE(mcu, nullptr) << unit;
    c.SetMcuInfo(mcu.get());
    c.IsDefinitionUnit = 1;
    const int32_t result = Compile(text.str(), true, unit.filename().string());
    c.SetMcuInfo(nullptr);
    if (result != 0 && ++failed <= 3) ADD_FAILURE() << unit.filename() << ":\n" << ErrorText();
    if (result != 0) continue;
    // Registers are rx globals under their plain names; bits sit on them.
    TSymbol* r16 = Global("R16");
    ASSERT_NE(r16, nullptr) << unit;
    EXPECT_EQ(r16->Address, 16);
    EXPECT_EQ(r16->Space, spRx);
    EXPECT_EQ(r16->AsmName, "R16");
    EXPECT_TRUE(r16->Volatile);
  }
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace test_avr_specialisation
}  // namespace qb
