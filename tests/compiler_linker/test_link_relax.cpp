// Jump and call relaxation at the edges of the relative range. RJMP and RCALL
// reach -2048 to +2047 words from the word after them; the linker measures a
// jump's distance from the jump to its label with the jump still long, and a
// call's from the call to its target, and makes a jump or call relative when
// that distance lies within -2047 to 2048. Each program of the table is
// linked, read back by avr-objdump and run in the project's simulator and in
// simavr; every run must end with the values the program's path computes.
#include "link_fixture.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/program_run.h"

namespace qb::linktest {
namespace test_link_relax {
namespace {

enum class TShape {
  Jump,        // JMP to a label of the routine
  BranchOver,  // a conditional branch over a JMP, to the label right after it
  Call,        // CALL of a routine at a fixed address
};

struct TRelaxCase {
  TShape Shape;
  int Distance;  // words, as the linker measures it (see above)
  // The linked form of the records that were the jump or call (and the
  // branch over it): mnemonics of the instruction table.
  std::vector<std::string> Form;
};

// The form far jumps and calls take on a device without JMP and CALL.
std::vector<std::string> ThroughZ(const char* last) { return {"LDI", "LDI", last}; }

struct TLinked {
  int32_t Errors = 0;
  std::string Messages;
  std::vector<std::string> Form;  // what became of the jump or call
  int64_t At = -1;                // byte address of the relaxed instruction
  int64_t Target = -1;            // byte address it must reach
  int64_t R16 = -1, R17 = -1, R18 = -1;  // the values the program must leave in RAM
  std::string Hex;
  std::map<std::string, int64_t> Variables;  // RAM addresses
};

// Builds, links and describes one program:
// - forward jump:  LDI R16,0; LDI R17,0; JMP L; n x INC R16; L: LDI R17,0x5A
// - backward jump: LDI R16,0; LDI R17,0; L: INC R17; n x INC R16; SBRS R17,1; JMP L
// - branch over a forward jump: CPI R16,0; BRNE skip; JMP L; skip: n x INC R17; L:
// - branch over a backward jump: L: INC R17; n x INC R16; CPI R17,2; BREQ skip; JMP L; skip:
// - call: main (at a fixed address) calls f: LDI R18,0x77; RET at main + 4 + distance
// and each program stores R16, R17 and R18 before its final loop.
TLinked LinkCase(TLink& link, const TRelaxCase& c) {
  TLinked out;
  TUnit u("prog");
  TSymbol* v16 = u.Variable("v16", u.Byte);
  TSymbol* v17 = u.Variable("v17", u.Byte);
  TSymbol* v18 = u.Variable("v18", u.Byte);
  // A long jump counts 3 words on a device that jumps through Z (flash of
  // 4 KB or more without JMP or CALL).
  const TInstrSet has = link.Mcu->SupportedInstructions();
  const bool throughZ = link.Mcu->RomEnd() >= 0x1000 && (!has.test(iJMP) || !has.test(iCALL));
  const int longWords = throughZ ? 3 : 2;
  std::vector<TRec> body{I(iLDI, R(16), K(0)), I(iLDI, R(17), K(0))};
  std::vector<size_t> marked;  // body indexes of the records whose linked form is checked
  const int32_t target = u.NewLabel("L_target");
  const int32_t skip = u.NewLabel("L_skip");
  TSymbol* f = nullptr;
  int64_t mainAddress = -1;
  const int d = c.Distance;
  if (c.Shape == TShape::Call) {
    // The call is main's first instruction after the stack set-up (4 words).
    mainAddress = d > 0 ? 0x40 : 0x40 + 2100;
    f = u.Routine("f", {I(iLDI, R(18), K(0x77)), I(iRET)}, static_cast<int32_t>(mainAddress + 4 + d));
    body.clear();
    marked.push_back(body.size());
    body.push_back(I(iCALL, S(f)));
    out.R16 = 0;
    out.R17 = 0;
    out.R18 = 0x77;
  } else if (d > 0) {
    const bool branch = c.Shape == TShape::BranchOver;
    if (branch) {
      body.push_back(I(iCPI, R(16), K(0)));
      marked.push_back(body.size());
      body.push_back(I(iBRNE, L(skip)));
    }
    marked.push_back(body.size());
    body.push_back(I(iJMP, L(target)));
    if (branch) body.push_back(Label(skip));
    for (int k = 0; k < d - longWords; ++k) body.push_back(I(iINC, R(branch ? 17 : 16)));
    body.push_back(Label(target));
    if (!branch) body.push_back(I(iLDI, R(17), K(0x5A)));
    out.R16 = 0;
    out.R17 = branch ? 0 : 0x5A;
    out.R18 = 0;
  } else {
    const bool branch = c.Shape == TShape::BranchOver;
    // Between the label and the jump: INC R17, the filler, then SBRS R17,1
    // or CPI R17,2 and BREQ skip.
    const int filler = -d - (branch ? 3 : 2);
    body.push_back(Label(target));
    body.push_back(I(iINC, R(17)));
    for (int k = 0; k < filler; ++k) body.push_back(I(iINC, R(16)));
    if (branch) {
      body.push_back(I(iCPI, R(17), K(2)));
      marked.push_back(body.size());
      body.push_back(I(iBREQ, L(skip)));
    } else {
      body.push_back(I(iSBRS, R(17), N(1)));
    }
    marked.push_back(body.size());
    body.push_back(I(iJMP, L(target)));
    if (branch) body.push_back(Label(skip));
    // Two passes over the filler.
    out.R16 = (2 * filler) & 0xFF;
    out.R17 = 2;
    out.R18 = 0;
  }
  body.push_back(I(iSTS, S(v16), R(16)));
  body.push_back(I(iSTS, S(v17), R(17)));
  body.push_back(I(iSTS, S(v18), R(18)));
  TSymbol* m = u.Main(body);
  if (mainAddress >= 0) {
    m->Address = static_cast<int32_t>(mainAddress);
    m->Linkage = lkAbsolute;
  }
  if (f != nullptr) u.Calls(m, f);
  auto& code = u.Code.back();
  code.insert(code.begin(), {RefVar(v16), RefVar(v17), RefVar(v18)});
  // Records are numbered from line 1 in the order written: 3 references and
  // the 4 records of the stack set-up come before the body.
  std::set<uint16_t> lines;
  for (size_t k : marked) lines.insert(static_cast<uint16_t>(k + 3 + 4 + 1));

  out.Errors = link.Run({&u});
  out.Messages = link.Messages.Text();
  if (out.Errors != 0) return out;
  const TSymbol* placedMain = link.Placed("_main");
  int64_t word = link.Linker.EffectiveAddress(placedMain);
  for (const TCodeStruct* r : *link.Linker.CodeOf(placedMain)) {
    if (r->Kind == rkLabel && r->Value1 == target) out.Target = 2 * word;
    if (r->Kind != rkInstruction) continue;
    if (lines.count(r->Line) != 0) {
      out.Form.push_back(instr_desc[r->Instruction].Mnemonic);
      out.At = 2 * word;  // the last of them: the jump or call itself
    }
    word += InstructionWords(r->Instruction);
  }
  if (f != nullptr) out.Target = 2 * link.Linker.EffectiveAddress(link.Placed("_f"));
  out.Hex = link.Folder.File("prog.hex");
  for (const char* name : {"_v16", "_v17", "_v18"}) out.Variables[name] = link.Placed(name)->Address;
  return out;
}

// avr-objdump's line for the instruction at a byte address, e.g.
// "      68:\t0c 94 47 00 \tjmp\t0x8e\t;  0x8e" (the address column widens with
// the image).
std::string ObjdumpLineAt(const std::string& dump, int64_t at) {
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    unsigned long long address = 0;
    char colon = 0;
    if (std::sscanf(line.c_str(), " %llx%c", &address, &colon) == 2 && colon == ':' &&
        static_cast<int64_t>(address) == at)
      return line;
  }
  return {};
}

// The mnemonic of an objdump line: the field after the code bytes.
std::string MnemonicOf(const std::string& line) {
  const size_t first = line.find('\t');
  const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
  if (second == std::string::npos) return {};
  const size_t end = line.find('\t', second + 1);
  return line.substr(second + 1, end == std::string::npos ? std::string::npos : end - second - 1);
}

std::string Lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

void CheckCase(const std::string& device, const char* arch, const TRelaxCase& c) {
  TLink link(device);
  const TLinked l = LinkCase(link, c);
  ASSERT_EQ(l.Errors, 0) << l.Messages;
  EXPECT_EQ(l.Form, c.Form);
  ASSERT_FALSE(l.Form.empty());

  // avr-objdump reads the same instruction at that address, going where the
  // label or the routine lies.
  const std::string dump = RunCommand("avr-objdump -D -m " + std::string(arch) + " -b ihex " + l.Hex + " 2>&1");
  const std::string line = ObjdumpLineAt(dump, l.At);
  EXPECT_EQ(MnemonicOf(line), Lower(l.Form.back())) << "at 0x" << std::hex << l.At << ": " << line;
  if (l.Form.back() != "IJMP" && l.Form.back() != "ICALL") {
    // The target avr-objdump computed follows the last ';'.
    char where[32];
    std::snprintf(where, sizeof where, "0x%llx", static_cast<unsigned long long>(l.Target));
    const size_t semicolon = line.rfind(';');
    std::string target = semicolon == std::string::npos ? std::string() : line.substr(semicolon + 1);
    target.erase(0, target.find_first_not_of(' '));
    EXPECT_EQ(target, where) << line;
  }

  std::vector<std::pair<std::string, test::TProgramRun>> runs;
  runs.emplace_back("our simulator", test::RunInOurSimulator(l.Hex, device, 100000));
  ASSERT_TRUE(test::SimavrKnows(device)) << device;
  runs.emplace_back("simavr", test::RunInSimavr(l.Hex, device, 100000));
  for (const auto& [simulator, run] : runs) {
    SCOPED_TRACE(simulator);
    ASSERT_TRUE(run.Finished) << run.Error;
    EXPECT_EQ(run.Byte(static_cast<uint32_t>(l.Variables.at("_v16"))), l.R16);
    EXPECT_EQ(run.Byte(static_cast<uint32_t>(l.Variables.at("_v17"))), l.R17);
    EXPECT_EQ(run.Byte(static_cast<uint32_t>(l.Variables.at("_v18"))), l.R18);
  }
}

std::string ShapeName(TShape s) {
  return s == TShape::Jump ? "jump" : s == TShape::BranchOver ? "branch over a jump" : "call";
}

TEST(LinkRelax, JumpsAndCallsAtTheEdgesOfTheRelativeRange) {
  const std::vector<std::string> rjmp{"RJMP"}, jmp{"JMP"}, rcall{"RCALL"}, call{"CALL"};
  const std::vector<std::string> keptBranchAndRjmp{"BRNE", "RJMP"}, keptBackBranchAndRjmp{"BREQ", "RJMP"};
  const std::vector<std::string> keptBranchAndJmp{"BRNE", "JMP"}, keptBackBranchAndJmp{"BREQ", "JMP"};
  const TRelaxCase cases[] = {
      {TShape::Jump, -2049, jmp},
      {TShape::Jump, -2048, jmp},
      {TShape::Jump, -2047, rjmp},
      {TShape::Jump, 2047, rjmp},
      {TShape::Jump, 2048, rjmp},
      {TShape::Jump, 2049, jmp},
      {TShape::Jump, 2050, jmp},
      {TShape::Call, -2049, call},
      {TShape::Call, -2048, call},
      {TShape::Call, -2047, rcall},
      {TShape::Call, 2047, rcall},
      {TShape::Call, 2048, rcall},
      {TShape::Call, 2049, call},
      {TShape::Call, 2050, call},
      // A branch over a far jump stays; the jump alone is relaxed. Near, the
      // branch takes the jump's place with the opposite condition.
      {TShape::BranchOver, -2048, keptBackBranchAndJmp},
      {TShape::BranchOver, -2047, keptBackBranchAndRjmp},
      {TShape::BranchOver, 2048, keptBranchAndRjmp},
      {TShape::BranchOver, 2049, keptBranchAndJmp},
      {TShape::BranchOver, -70, keptBackBranchAndRjmp},
      {TShape::BranchOver, -63, {"BRNE"}},
      {TShape::BranchOver, -40, {"BRNE"}},
      {TShape::BranchOver, 64, {"BREQ"}},
      {TShape::BranchOver, 70, keptBranchAndRjmp},
  };
  for (const TRelaxCase& c : cases) {
    SCOPED_TRACE(ShapeName(c.Shape) + " at " + std::to_string(c.Distance));
    CheckCase("ATmega328P", "avr5", c);
  }
}

// A device without JMP and CALL: a jump counts 3 words (it will load Z and
// jump through it), relaxed jumps and calls are the same as above, and the
// others go through Z. The backward jump follows a skip instruction, which
// must pass over all three instructions of a jump through Z: it passes over
// an RJMP that leads the other path to them, and lands on one that leads
// past them.
TEST(LinkRelax, DevicesWithoutLongJumpsRelaxAtTheSameDistances) {
  std::vector<std::string> skippedThroughZ = ThroughZ("IJMP");
  skippedThroughZ.insert(skippedThroughZ.begin(), {"RJMP", "RJMP"});
  std::vector<std::string> branchThroughZ = ThroughZ("IJMP");
  branchThroughZ.insert(branchThroughZ.begin(), "BREQ");
  const TRelaxCase cases[] = {
      {TShape::Jump, -2048, skippedThroughZ},
      {TShape::Jump, -2047, {"RJMP"}},
      {TShape::BranchOver, -2048, branchThroughZ},
      {TShape::BranchOver, -2047, {"BREQ", "RJMP"}},
      {TShape::Jump, 2048, {"RJMP"}},
      {TShape::Jump, 2049, ThroughZ("IJMP")},
      {TShape::Call, -2048, ThroughZ("ICALL")},
      {TShape::Call, -2047, {"RCALL"}},
      {TShape::Call, 2048, {"RCALL"}},
      {TShape::Call, 2049, ThroughZ("ICALL")},
  };
  for (const TRelaxCase& c : cases) {
    SCOPED_TRACE(ShapeName(c.Shape) + " at " + std::to_string(c.Distance));
    CheckCase("ATtiny85", "avr25", c);
  }
}

// A skip instruction in front of an instruction the linker writes as several
// (a far call through Z, a MOVW the device lacks) still passes over all of
// it, and one in front of an instruction that does nothing (ORI 0) keeps it.
// R17 = 1: SBRS R17,0 skips, SBRS R17,1 does not. Z is preset so that a skip
// over the first Z load alone would reach g through the second.
TEST(LinkRelax, SkipsPassOverWholeRewrittenInstructions) {
  struct Case {
    const char* Device;
    bool Far;  // the called routines lie beyond RCALL's reach
  } cases[] = {{"ATtiny85", true}, {"ATtiny85", false}, {"AT90S8515", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Device) + (c.Far ? " far" : " near"));
    TLink link(c.Device);
    TUnit u("prog");
    TSymbol* v18 = u.Variable("v18", u.Byte);
    TSymbol* v19 = u.Variable("v19", u.Byte);
    TSymbol* v25 = u.Variable("v25", u.Byte);
    TSymbol* v16 = u.Variable("v16", u.Byte);
    const int32_t at = c.Far ? 2100 : 0x40;
    TSymbol* f = u.Routine("f", {I(iLDI, R(18), K(0x77)), I(iRET)}, at);
    TSymbol* g = u.Routine("g", {I(iLDI, R(19), K(0xEE)), I(iRET)}, at + 4);
    TSymbol* m = u.Main({I(iLDI, R(17), K(1)), I(iLDI, R(30), K(0x38)), I(iLDI, R(31), K(0x12)),
                         I(iLDI, R(25), K(0x66)), I(iLDI, R(16), K(0x0F)),
                         I(iSBRS, R(17), N(0)), I(iCALL, S(g)),           // skipped
                         I(iSBRS, R(17), N(1)), I(iCALL, S(f)),           // called
                         I(iSBRS, R(17), N(0)), I(iMOVW, R(24), R(30)),   // skipped
                         I(iSBRS, R(17), N(0)), I(iORI, R(16), K(0)),     // skipped, kept
                         I(iINC, R(16)),                                  // runs
                         I(iSTS, S(v18), R(18)), I(iSTS, S(v19), R(19)), I(iSTS, S(v25), R(25)),
                         I(iSTS, S(v16), R(16))});
    if (!c.Far) {
      m->Address = 0x200;
      m->Linkage = lkAbsolute;
    }
    u.Calls(m, f);
    u.Calls(m, g);
    u.Code.back().insert(u.Code.back().begin(), {RefVar(v18), RefVar(v19), RefVar(v25), RefVar(v16)});
    ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
    std::vector<std::pair<std::string, test::TProgramRun>> runs;
    runs.emplace_back("our simulator", test::RunInOurSimulator(link.Folder.File("prog.hex"), c.Device, 100000));
    if (test::SimavrKnows(c.Device))
      runs.emplace_back("simavr", test::RunInSimavr(link.Folder.File("prog.hex"), c.Device, 100000));
    for (const auto& [simulator, run] : runs) {
      SCOPED_TRACE(simulator);
      ASSERT_TRUE(run.Finished) << run.Error;
      EXPECT_EQ(run.Byte(static_cast<uint32_t>(link.Placed("_v18")->Address)), 0x77u);
      EXPECT_EQ(run.Byte(static_cast<uint32_t>(link.Placed("_v19")->Address)), 0u);
      EXPECT_EQ(run.Byte(static_cast<uint32_t>(link.Placed("_v25")->Address)), 0x66u);
      EXPECT_EQ(run.Byte(static_cast<uint32_t>(link.Placed("_v16")->Address)), 0x10u);
    }
  }
}

}  // namespace
}  // namespace test_link_relax
}  // namespace qb::linktest
