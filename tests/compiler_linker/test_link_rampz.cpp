// RAMPZ tracking on devices with more than 64 KB of flash: loads that write
// the value RAMPZ already holds go, the value a routine returns with is what
// its callers continue with, and on XMEGA cores loads and stores through Z
// get RAMPZ = 0 in front of them while constants lie above 64 KB.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_fixture.h"

namespace qb::linktest {
namespace test_link_rampz {
namespace {

// The device registers the tracking names, as a definition unit declares
// them: R27 in the register file and RAMPZ (CPU_RAMPZ on XMEGA) in I/O, which
// it returns.
TSymbol* DeclareRegisters(TUnit& u, bool xmega, bool withR27 = true) {
  if (withR27) {
    TSymbol* r27 = u.Variable("R27", u.Byte, 27);
    r27->AsmName = "R27";
    r27->Space = spRx;
  }
  TSymbol* rampz = u.Variable("RAMPZ", u.Byte, xmega ? 0x3B : 0x5B);
  rampz->AsmName = xmega ? "CPU_RAMPZ" : "RAMPZ";
  rampz->Space = spIo;
  return rampz;
}

// A RAMPZ load as the code generator writes it (classic unit: I/O operand 91).
std::vector<TRec> Load(int value) { return {I(iLDI, R(27), K(value)), I(iOUT, N(0x5B), R(27))}; }

std::vector<TRec> Join(std::initializer_list<std::vector<TRec>> parts) {
  std::vector<TRec> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The instructions of a linked routine as "MNEMONIC v1,v2".
std::vector<std::string> Instructions(const TLink& link, const std::string& asmName) {
  std::vector<std::string> out;
  for (const TCodeStruct* c : *link.Linker.CodeOf(link.Placed(asmName)))
    if (c->Kind == rkInstruction)
      out.push_back(std::string(instr_desc[c->Instruction].Mnemonic) + " " + std::to_string(c->Value1) + "," +
                    std::to_string(c->Value2));
  return out;
}

int Count(const std::vector<std::string>& code, const std::string& prefix) {
  int n = 0;
  for (const std::string& s : code) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// Straight lines and joins in one routine: what stays of the loads.
TEST(LinkRampz, LoadsOfTheValueRampzHoldsDisappear) {
  struct Case {
    const char* What;
    std::vector<TRec> Body;  // label 0 is free for the case
    int LoadsLeft;           // OUT to RAMPZ
    int R27LoadsLeft;        // LDI R27
  };
  const std::vector<TRec> read = {I(iELPM_Z, R(16))};
  const Case cases[] = {
      {"two reads of one page load RAMPZ once", Join({Load(1), read, Load(1), read}), 1, 1},
      {"reads of two pages load it twice", Join({Load(1), read, Load(2), read}), 2, 2},
      {"a read of the first page again after the second reloads",
       Join({Load(1), read, Load(2), read, Load(1), read}), 3, 3},
      {"R27 read after the load keeps its LDI", Join({Load(1), read, Load(1), read, {I(iADD, R(16), R(27))}}), 1, 2},
      {"paths that join with one value need no load",
       Join({Load(1), {I(iBREQ, L(0))}, Load(1), read, {Label(0)}, Load(1), read}), 1, 1},
      {"paths that join with two values keep the load",
       Join({Load(1), {I(iBREQ, L(0))}, Load(2), read, {Label(0)}, Load(2), read}), 3, 3},
      {"a load after a skip is conditional and stays",
       Join({Load(1), {I(iSBRC, R(16), K(0))}, {I(iOUT, N(0x5B), R(27))}, read}), 2, 1},
      {"a loop's load is kept when the loop changes the page",
       Join({Load(1), {Label(0)}, Load(1), read, Load(2), read, {I(iBRNE, L(0))}}), 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TLink link("ATmega2560");
    TUnit u("prog");
    DeclareRegisters(u, false);
    u.NewLabel("L0");
    u.Main(c.Body);
    ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
    const auto code = Instructions(link, "_main");
    EXPECT_EQ(Count(code, "OUT 91,27"), c.LoadsLeft);
    // The stack-pointer set-up loads R27 twice more.
    EXPECT_EQ(Count(code, "LDI 27,") - 2, c.R27LoadsLeft);
  }
}

// What a routine returns with decides what its callers still know.
TEST(LinkRampz, TheValueARoutineReturnsWithCarriesIntoItsCallers) {
  TLink link("ATmega2560");
  TUnit u("prog");
  DeclareRegisters(u, false);
  const int32_t other = u.NewLabel("L_either_other");
  const std::vector<TRec> read = {I(iELPM_Z, R(16))};
  // Returns with RAMPZ at 1 or 2.
  TSymbol* either = u.Routine(
      "either", Join({{I(iTST, R(16)), I(iBREQ, L(other))}, Load(1), read, {I(iRET)}, {Label(other)}, Load(2), read,
                      {I(iRET)}}));
  // Always returns with RAMPZ at 2.
  TSymbol* two = u.Routine("two", Join({Load(2), read, {I(iRET)}}));
  // Leaves RAMPZ alone.
  TSymbol* plain = u.Routine("plain", {I(iINC, R(16)), I(iRET)});
  TSymbol* m = u.Main(Join({Load(1), read, {I(iCALL, S(plain))}, Load(1), read,  // still 1: load goes
                            {I(iCALL, S(two))}, Load(2), read,                   // 2 after two: load goes
                            {I(iCALL, S(either))}, Load(1), read,                // unknown: load stays
                            {I(iCALL, S(two))}, Load(1), read}));                // 2, not 1: load stays
  u.Calls(m, plain);
  u.Calls(m, two);
  u.Calls(m, either);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  EXPECT_EQ(link.Linker.LinkOf(link.Placed("_either"))->Rampz, -1);
  EXPECT_EQ(link.Linker.LinkOf(link.Placed("_two"))->Rampz, 2);
  EXPECT_EQ(link.Linker.LinkOf(link.Placed("_plain"))->Rampz, 100);
  EXPECT_EQ(Count(Instructions(link, "_either"), "OUT 91,27"), 2);
  const auto code = Instructions(link, "_main");
  EXPECT_EQ(Count(code, "OUT 91,27"), 3) << ::testing::PrintToString(code);
  // The loads that stay: the first, the one after "either" and the last.
  std::vector<std::string> order;
  for (const std::string& s : code)
    if (s.rfind("CALL", 0) == 0 || s.rfind("RCALL", 0) == 0 || s.rfind("OUT 91", 0) == 0)
      order.push_back(s.substr(0, s.find(' ')));
  EXPECT_EQ(order, (std::vector<std::string>{"OUT", "RCALL", "RCALL", "RCALL", "OUT", "RCALL", "OUT"}));
}

// A main routine whose code refers to a flash constant (the reference leads
// its code, where the linker reads references), with the stack set-up and
// the final loop of Main.
TSymbol* MainReading(TUnit& u, TSymbol* constant, const std::vector<TRec>& body) {
  const int32_t end = u.NewLabel("L_main_end");
  TSymbol* m = u.Routine("main", Join({{RefConst(constant)}, StackSetup(), body, {Label(end), I(iRJMP, L(end))}}));
  m->AsmName = "_main";
  return m;
}

// XMEGA: with constants above 64 KB, RAMPZ extends data addresses through
// Z, so loads and stores through Z need RAMPZ = 0; the classic unit's RAMPZ
// operands are moved to the XMEGA address.
TEST(LinkRampz, XmegaDataThroughZGetsRampzZeroWhileConstantsLieAbove64K) {
  struct Case {
    const char* What;
    std::vector<TRec> Tail;                // after a read of page 1
    std::vector<std::string> Expected;     // the instructions from the read on
  };
  const Case cases[] = {
      {"a load of 0 before LD through Z, once for two accesses",
       {I(iLD_Z, R(17)), I(iST_Z, R(17))},
       {"ELPM", "LDI 27,0", "OUT 59,27", "LD", "ST"}},
      {"R27 still needed after the access: the load saves it",
       {I(iLD_Z, R(17)), I(iST_X, R(17))},
       {"ELPM", "PUSH 27,0", "LDI 27,0", "OUT 59,27", "POP 27,0", "LD", "ST"}},
      {"loads through Y need nothing", {I(iLD_Y, R(17))}, {"ELPM", "LD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TLink link("ATxmega256A3");
    TUnit u("prog");
    DeclareRegisters(u, true);
    TSymbol* table = u.Bytes("_table", {1, 2, 3}, 0x10100);
    table->Distance = dsFar;
    MainReading(u, table, Join({Load(1), {I(iELPM_Z, R(16))}, c.Tail}));
    ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
    const auto code = Instructions(link, "_main");
    // The unit was compiled for a classic core: its load is rewritten.
    EXPECT_EQ(Count(code, "OUT 91,27"), 0);
    std::vector<std::string> from;
    bool seen = false;
    for (const std::string& s : code) {
      seen = seen || s.rfind("ELPM", 0) == 0;
      if (!seen || s.rfind("RJMP", 0) == 0) continue;
      // Mnemonic alone for the accesses, with operands for the loads.
      const std::string mnemonic = s.substr(0, s.find(' '));
      from.push_back(mnemonic == "LDI" || mnemonic == "OUT" || mnemonic == "PUSH" || mnemonic == "POP" ? s : mnemonic);
    }
    EXPECT_EQ(from, c.Expected);
  }
}

TEST(LinkRampz, AMissingR27StopsTheInsertedLoadWithError36) {
  TLink link("ATxmega256A3");
  TUnit u("prog");
  DeclareRegisters(u, true, false);
  TSymbol* table = u.Bytes("_table", {1, 2, 3}, 0x10100);
  table->Distance = dsFar;
  MainReading(u, table, Join({Load(1), {I(iELPM_Z, R(16)), I(iLD_Z, R(17))}}));
  EXPECT_NE(link.Run({&u}), 0);
  EXPECT_EQ(link.Messages.Count(36), 1) << link.Messages.Text();
  EXPECT_NE(link.Messages.Text().find("Undeclared identifier 'R27'"), std::string::npos) << link.Messages.Text();
}

}  // namespace
}  // namespace test_link_rampz
}  // namespace qb::linktest

namespace qb::linktest {
namespace test_link_rampz {
namespace {

// An interrupt may come between any two instructions: when one changes
// RAMPZ, the main program keeps every load it wrote.
TEST(LinkRampz, AnInterruptThatChangesRampzKeepsEveryLoad) {
  // 0: the interrupt leaves RAMPZ alone; 1: it loads RAMPZ by its address;
  // 2: it clears RAMPZ naming the register, as assembly in a library does.
  for (int form : {0, 1, 2}) {
    SCOPED_TRACE(form == 0 ? "interrupt leaves RAMPZ" : form == 1 ? "interrupt loads RAMPZ" : "interrupt names RAMPZ");
    TLink link("ATmega2560");
    TUnit u("prog");
    TSymbol* rampz = DeclareRegisters(u, false);
    const std::vector<TRec> isr = form == 0   ? std::vector<TRec>{I(iNOP)}
                                  : form == 1 ? Join({Load(2), {I(iELPM_Z, R(16))}})
                                              : std::vector<TRec>{I(iCLR, R(0)), I(iOUT, S(rampz), R(0))};
    u.Interrupt("isr", 0x02, isr);
    const std::vector<TRec> read = {I(iELPM_Z, R(16))};
    u.Main(Join({Load(1), read, Load(1), read}));
    ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
    EXPECT_EQ(Count(Instructions(link, "_main"), "OUT 91,27"), form != 0 ? 2 : 1);
  }
}

}  // namespace
}  // namespace test_link_rampz
}  // namespace qb::linktest

namespace qb::linktest {
namespace test_link_rampz {
namespace {

// An element read loads RAMPZ once with the page a constant starts in, from
// R27, and adds the index to Z alone; a constant that crosses the end of that
// page cannot be read so. The copy routines take the page in R30 and step
// RAMPZ themselves, so a copy may cross.
TEST(LinkRampz, ReadsWithinOnePageOfAConstantAcrossAPageEndAreAnError) {
  struct Case {
    const char* What;
    int32_t Address;  // of the 16-byte constant
    int Register;     // that loads its page
    bool Error;
  } cases[] = {
      {"element read across 0x20000", 0x1FFF8, 27, true},
      {"element read across 0x10000", 0xFFF8, 27, true},
      {"element read within a page", 0x1FF00, 27, false},
      {"copy across 0x20000", 0x1FFF8, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TLink link("ATmega2560");
    TUnit u("prog");
    DeclareRegisters(u, false);
    TSymbol* big = u.Bytes("_big", std::vector<uint8_t>(16, 7), c.Address);
    big->Name = "big";
    big->Distance = dsFar;
    u.Main({I(iLDI, R(c.Register), S(big, okHigherAddr)), I(iOUT, N(0x5B), R(c.Register)), I(iELPM_Z, R(16))});
    u.Code.back().insert(u.Code.back().begin(), RefConst(big));
    const int32_t errors = link.Run({&u});
    const std::string text = "4 'big' breaks through 64k page boundary, indirect access only\n";
    if (c.Error) {
      EXPECT_EQ(errors, 1) << link.Messages.Text();
      EXPECT_EQ(link.Messages.Count(4), c.Address < 0x10000 ? 2 : 1) << link.Messages.Text();
      EXPECT_NE(link.Messages.Text().find(text), std::string::npos) << link.Messages.Text();
      EXPECT_FALSE(link.HexWritten());
    } else {
      EXPECT_EQ(errors, 0) << link.Messages.Text();
      EXPECT_EQ(link.Messages.Text().find("breaks through"), std::string::npos) << link.Messages.Text();
    }
  }
}

}  // namespace
}  // namespace test_link_rampz
}  // namespace qb::linktest
