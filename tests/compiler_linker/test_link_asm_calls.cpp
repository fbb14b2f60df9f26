// Calls that inline assembly writes: to a label of the routine and to a
// place relative to the call itself ("$+n"). The call shortening measures
// both and turns them into RCALL, keeping every "$" target where it was.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "link_fixture.h"

namespace qb::linktest {
namespace test_link_asm_calls {
namespace {

TRec Asm(TRec r) {
  r.Kind = 1;  // an inline-assembly instruction
  return r;
}

// The targets of the RCALLs avr-objdump finds in the image, in order.
std::vector<std::string> RcallTargets(const std::string& hex, const std::string& arch) {
  const std::string dis = RunCommand("avr-objdump -D -b ihex -m " + arch + " " + hex);
  std::vector<std::string> out;
  std::istringstream in(dis);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("\trcall\t") == std::string::npos) continue;
    const size_t target = line.find("0x", line.find(';') == std::string::npos ? line.size() : line.find(';'));
    if (target != std::string::npos) out.push_back(line.substr(target, line.find_first_of(" \t", target) - target));
  }
  return out;
}

TEST(LinkAsmCalls, CallsToALabelAndToDollarPlusNBecomeRcallsToTheirTargets) {
  const std::pair<const char*, const char*> devices[] = {
      {"ATmega328P", "avr5"}, {"ATtiny85", "avr25"}, {"ATmega2560", "avr6"}};
  for (const auto& [device, arch] : devices) {
    SCOPED_TRACE(device);
    TLink link(device);
    TUnit u("prog");
    const int32_t here = u.NewLabel("here");
    const int32_t done = u.NewLabel("done");
    // CALL here; CALL $+3 (past itself and the RJMP: "here" again);
    // RJMP $+3 (past INC and RET, to the NOP at "done").
    u.Main({Asm(I(iCALL, L(here))), Asm(I(iCALL, {okRelative, 3, nullptr})), Asm(I(iRJMP, {okRelative, 3, nullptr})),
            Label(here), Asm(I(iINC, R(16))), Asm(I(iRET)), Label(done), Asm(I(iNOP))});
    ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
    const TSymbol* m = link.Placed("_main");
    // Word offsets after the stack set-up: RCALL 0, RCALL 1, RJMP 2, INC 3.
    int64_t first = -1;
    int64_t word = 0;
    for (const TCodeStruct* c : *link.Linker.CodeOf(m)) {
      if (c->Kind != rkInstruction && c->Kind != 1) continue;
      if (first < 0 && c->Instruction == iRCALL) first = word;
      word += InstructionWords(c->Instruction);
    }
    ASSERT_GE(first, 0) << "no RCALL";
    std::ostringstream target;
    target << "0x" << std::hex << 2 * (link.Linker.EffectiveAddress(m) + first + 3);
    const auto targets = RcallTargets(link.Folder.File("prog.hex"), arch);
    EXPECT_EQ(targets, (std::vector<std::string>{target.str(), target.str()}));
  }
}

}  // namespace
}  // namespace test_link_asm_calls
}  // namespace qb::linktest

namespace qb::linktest {
namespace test_link_asm_calls {
namespace {

// The post-link peephole pass rewrites the compiler's own JMP and CALL for a
// device without them but leaves inline assembly as written: a library
// compiled for a larger device and linked for the ATtiny85 with an asm JMP
// to a routine stops the link instead of writing an image the device cannot
// run.
TEST(LinkAsmCalls, AnInstructionTheDeviceLacksStopsTheLink) {
  for (bool inlineAsm : {false, true}) {
    SCOPED_TRACE(inlineAsm ? "inline assembly" : "compiler's own JMP");
    TLink link("ATtiny85");
    TUnit u("prog");
    TSymbol* f = u.Routine("f", {I(iRET)});
    TRec jump = I(iJMP, S(f));
    if (inlineAsm) jump = Asm(jump);
    TSymbol* m = u.Main({jump});
    u.Calls(m, f);
    const int32_t errors = link.Run({&u});
    if (!inlineAsm) {
      EXPECT_EQ(errors, 0) << link.Messages.Text();
      continue;
    }
    EXPECT_NE(errors, 0);
    EXPECT_EQ(link.Messages.Count(166), 1) << link.Messages.Text();
    EXPECT_NE(link.Messages.Text().find("Asm instruction \"JMP\" is not supported for ATtiny85"), std::string::npos)
        << link.Messages.Text();
    EXPECT_FALSE(link.HexWritten());
  }
}

}  // namespace
}  // namespace test_link_asm_calls
}  // namespace qb::linktest
