/*
 * Pins down the instruction table that encoding, listing and lookup rely on: row numbers, operand
 * classes, format strings, flags and the search by mnemonic. Most checks only read instr_desc, but
 * ApplyInstrSet writes the available byte of its rows, and that state is shared by the whole
 * process. The flags test expects those bytes to be 0, so the device test ends by applying an
 * empty set, which keeps the tests independent of their order.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler/isa/instr_table.h"

namespace qb {
namespace test_instr_table {
namespace {

TEST(InstrTable, RowNumbersOthersDependOn) {
  const struct {
    int Row;
    const char* Mnemonic;
  } kRows[] = {{iADC, "ADC"},   {iCALL, "CALL"}, {iEICALL, "EICALL"}, {iJMP, "JMP"},
               {iLDI, "LDI"},   {iPOP, "POP"},   {iRCALL, "RCALL"},   {iSPM, "SPM"},
               {iLDD_Y, "LDD"}, {iSTS, "STS"},   {iWDR, "WDR"},       {i_SPM_Zi, "_SPM_Zi"}};
  // Literal numbers catch a row inserted or removed in the middle, which would shift the rows
  // after it while the constants and mnemonics might still agree. The last row is 136, one less
  // than the count.
  EXPECT_EQ(kInstrCount, 137);
  EXPECT_EQ(iCALL, 31);
  EXPECT_EQ(iEICALL, 49);
  EXPECT_EQ(iJMP, 62);
  EXPECT_EQ(iLDI, 74);
  EXPECT_EQ(iPOP, 91);
  EXPECT_EQ(iRCALL, 93);
  EXPECT_EQ(iSPM, 118);
  EXPECT_EQ(i_SPM_Zi, 136);
  for (const auto& r : kRows) EXPECT_STREQ(instr_desc[r.Row].Mnemonic, r.Mnemonic) << r.Row;
}

// Five rows break the pattern of their twins; the values are kept as they are.
TEST(InstrTable, OperandClassExceptions) {
  EXPECT_EQ(instr_desc[iBRCC].Class1, ocImmediate);
  EXPECT_EQ(instr_desc[iBRCS].Class1, ocImmediate);
  // BRCC and BRCS come before BREQ in the table, so this range leaves them out.
  for (int i = iBREQ; i <= iBRVS; ++i) EXPECT_EQ(instr_desc[i].Class1, ocCode) << i;
  EXPECT_EQ(instr_desc[iCBI].Class2, ocNone);
  EXPECT_EQ(instr_desc[iSBI].Class2, ocImmediate);
  EXPECT_EQ(instr_desc[iFMUL].Class2, ocNone);
  EXPECT_EQ(instr_desc[iFMULS].Class2, ocRegister);
  // CLN has two register classes although its listing format is the bare mnemonic, unlike the
  // other flag instructions checked below.
  EXPECT_EQ(instr_desc[iCLN].Class1, ocRegister);
  EXPECT_EQ(instr_desc[iCLN].Class2, ocRegister);
  for (int i : {iCLC, iCLH, iCLI, iCLS, iCLT, iCLV, iCLZ, iSEN}) {
    EXPECT_EQ(instr_desc[i].Class1, ocNone) << i;
    EXPECT_EQ(instr_desc[i].Class2, ocNone) << i;
  }
}

TEST(InstrTable, ListingFormats) {
  const struct {
    int Row;
    const char* Format;
  } kFormats[] = {
      {iADC, "ADC        %s, %s"}, {iBRBC, "BRBC        %s, %s"}, {iBRBS, "BRBS        %s, %s"},
      {iBRVS, "BRVS        %s"},   {iBRVC, "BRVC       %s"},     {iNOP, "NOP"},
      {iELPM, "ELPM"},             {iLD_MinusX, "LD         %s, -X"},
      {iSTD_Z, "STD        Z+%s, %s"}, {i_SPM_Zi, "SPM         Z+"}, {iSER, "SER        %s"},
      {iCLN, "CLN"},
  };
  for (const auto& f : kFormats) EXPECT_STREQ(instr_desc[f.Row].Format, f.Format) << f.Row;
  // Every other row: the bare mnemonic, or the mnemonic padded to 11 columns.
  for (int i = 0; i < kInstrCount; ++i) {
    const std::string m = instr_desc[i].Mnemonic, f = instr_desc[i].Format;
    // _SPM_Zi is skipped because its format starts with SPM rather than its own mnemonic; the list
    // above checks it exactly.
    if (f == m || i == i_SPM_Zi) continue;
    // These three formats have one space more: BRBS plus 8 spaces is 12 columns, while BRVC plus 7
    // is 11.
    const size_t width = (i == iBRBC || i == iBRBS || i == iBRVS) ? 12 : 11;
    // An assertion that stops the test, because f[width] below needs a character at that position.
    ASSERT_GT(f.size(), width) << i;
    EXPECT_EQ(f.substr(0, width), m + std::string(width - m.size(), ' ')) << i;
    EXPECT_NE(f[width], ' ') << i;
  }
}

TEST(InstrTable, FlagsMarkTwoWordAndRelativeRows) {
  for (int i = 0; i < kInstrCount; ++i) {
    const TInstrDesc& d = instr_desc[i];
    const bool twoWords = i == iLDS || i == iSTS || i == iCALL || i == iJMP;
    EXPECT_EQ(d.IsTwoWords(), twoWords) << i;
    // BREAK falls inside the alphabetical range from BRBC to BRVS but is no branch.
    const bool branch = i == iRJMP || i == iRCALL || (i >= iBRBC && i <= iBRVS && i != iBREAK);
    EXPECT_EQ(d.IsRelativeTarget(), branch) << i;
    EXPECT_EQ(d.available, 0) << i;  // until a device is applied
  }
  EXPECT_EQ(InstructionWords(iCALL), 2);
  EXPECT_EQ(InstructionWords(iRCALL), 1);
  // The ifRelative flag alone does not make a row a relative target: the loop above expects
  // IsRelativeTarget() to be false for SBIC.
  EXPECT_EQ(instr_desc[iSBIC].Flags, ifRelative);  // a skip, not a relative target
  EXPECT_EQ(InstrAt(137), nullptr);
  EXPECT_EQ(InstrAt(-1), nullptr);
}

TEST(InstrTable, LookupByMnemonicAndAddressingForm) {
  // Several rows share the mnemonic LD, so a search by name alone settles on the X form. Case is
  // ignored, and an unknown or empty name gives -1.
  EXPECT_EQ(FindInstruction("ld"), iLD_X);
  EXPECT_EQ(FindInstruction("LDD"), iLDD_Y);
  EXPECT_EQ(FindInstruction("brsh"), iBRSH);
  EXPECT_EQ(FindInstruction("_spm_zi"), i_SPM_Zi);
  EXPECT_EQ(FindInstruction("FOO"), -1);
  EXPECT_EQ(FindInstruction(""), -1);

  // The pointer text picks among rows with one mnemonic, ignoring case and leading spaces. A
  // displacement turns LD into the LDD row, so "Y+5" gives iLDD_Y, while LDD without one is
  // refused. An empty pointer suits LPM, SPM and ADD but not LD.
  const struct {
    const char* Mnemonic;
    const char* Pointer;
    int Row;
  } kForms[] = {
      {"LD", "X+", iLD_XPlus},  {"ld", " -y", iLD_MinusY}, {"LD", "Y+5", iLDD_Y},
      {"LDD", "z+10", iLDD_Z},  {"LDD", "Z", -1},          {"ST", "-Z", iST_MinusZ},
      {"STD", "Y+1", iSTD_Y},   {"ST", "Z", iST_Z},        {"LPM", "", iLPM},
      {"LPM", "Z+", iLPM_ZPlus}, {"ELPM", "Z", iELPM_Z},   {"SPM", "Z+", i_SPM_Zi},
      {"SPM", "", iSPM},        {"SPM", "Z", -1},          {"ADD", "", iADD},
      {"ADD", "X", -1},         {"LD", "Q", -1},           {"LD", "", -1},
  };
  for (const auto& f : kForms)
    EXPECT_EQ(FindInstructionForm(f.Mnemonic, f.Pointer), f.Row) << f.Mnemonic << " " << f.Pointer;
}

// Applying a set replaces the previous one instead of adding to it: after the full set, an empty
// set must leave no instruction available.
TEST(InstrTable, DeviceSupportBytesFollowTheAppliedSet) {
  TInstrSet set;
  set.set(iADC);
  set.set(iMUL);
  set.set(i_SPM_Zi);
  ApplyInstrSet(set);
  EXPECT_EQ(instr_desc[iADC].available, 1);
  EXPECT_EQ(instr_desc[iMUL].available, 1);
  EXPECT_EQ(instr_desc[i_SPM_Zi].available, 1);
  EXPECT_EQ(instr_desc[iADD].available, 0);
  EXPECT_EQ(CurrentInstrSet(), set);
  ApplyInstrSet(AllInstructions());
  EXPECT_EQ(CurrentInstrSet().count(), static_cast<size_t>(kInstrCount));
  // Also restores the zero bytes the flags test expects.
  ApplyInstrSet(TInstrSet());
  EXPECT_TRUE(CurrentInstrSet().none());
}

}  // namespace
}  // namespace test_instr_table
}  // namespace qb
