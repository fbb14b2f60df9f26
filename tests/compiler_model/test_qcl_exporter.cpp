/*
 * Saves a small library into a temporary folder, runs the AVR exporter on it and checks the
 * assembler listing that appears beside the library. WriteListedUnit prepares the input for three
 * of the tests from records made by Instr and Marker, while the last test writes a damaged library
 * itself. The tests differ in whether a build context, the source text or a readable library is
 * present, so a changed listing can be traced to one of these.
 */
#include <gtest/gtest.h>

#include "compiler/isa/instr_table.h"
#include "compiler/model/asm_exporter.h"
#include "test_qcl_fixture.h"
#include "test_qcl_support.h"

namespace qb {
namespace test_qcl_exporter {
namespace {

using qcltest::TTempDir;
using qcltest::TUnitFixture;

// The first kind, value and offset belong to one operand and the second set to the other; an
// operand that is left out keeps kind 0.
TCodeStruct Instr(uint8_t instruction, uint8_t kind0 = 0, int32_t v0 = 0, uint8_t kind1 = 0, int32_t v1 = 0,
                  uint16_t offset0 = 0, uint16_t offset1 = 0) {
  TCodeStruct c;
  c.Instruction = instruction;
  c.SetKinds(kind0, kind1);
  c.Value1 = v0;
  c.Value2 = v1;
  c.Offset1 = offset0;
  c.Offset2 = offset1;
  return c;
}

// Leaves the operand kinds alone, because for these records Value1, Value2 and sometimes the
// instruction byte carry the data: the two rkRegister records below differ only in that byte, 0
// and 1.
TCodeStruct Marker(uint8_t kind, int32_t v0 = 0, int32_t v1 = 0, uint8_t instruction = 0) {
  TCodeStruct c;
  c.Kind = kind;
  c.Value1 = v0;
  c.Value2 = v1;
  c.Instruction = instruction;
  return c;
}

// The fixture unit with a routine body that uses every operand form.
std::string WriteListedUnit(const TTempDir& dir) {
  TUnitFixture u;
  TQCLFile image;
  // Must run before the list below is built: the operands read Index from the symbols, and the
  // fixture's constructor sets it only for the two external ones.
  u.WriteUnit(image);
  image.Code.clear();
  const std::vector<TCodeStruct> code{
      Marker(rkRoutineStart, u.Main->Index),
      Marker(rkLabel, 0),
      Marker(rkSourceLine, 0, 2),
      Instr(iLDI, okNumber, 16, okSymbol, u.Counter->Index),
      Instr(iLDS, okNumber, 17, okSymbol, u.Counter->Index, 0, 1),
      Instr(iSTS, okNumber, 0x38, okNumber, 16),
      Instr(iLDI, okNumber, 18, okLoAddr, u.Counter->Index),
      Instr(iLDI, okNumber, 19, okHiAddr, u.Counter->Index, 0, 2),
      Instr(iRJMP, okRelative, -3),
      Instr(iBREQ, okRelative, 4),
      Instr(iRJMP, okLabel, 1),
      Instr(iCALL, okSymbol, u.Add->Index),
      Instr(iCALL, okExternConstByte, ~0),
      Marker(rkRegister, u.LoopI->Index, 20, 0),
      Marker(rkRegister, u.LoopI->Index, 20, 1),
      Marker(rkSourceLine, 0, 99),
      Instr(iNOP),
      Marker(rkSignature, 2),
      Marker(rkRefVariable, u.Counter->Index),
      Instr(iSBI, okNumber, 5, okBitPos, u.Flag->Index),
      Instr(iLDI, okNumber, 20, okHigherRelative, 2),
      Instr(iLDI, okNumber, 21, okHiRelative, -2),
      Instr(iLDI, okNumber, 22, okImmediate, 255),
      Instr(iRET),
      Marker(rkStatementStart),
      Marker(rkRoutineEnd, u.Main->Index),
  };
  for (const TCodeStruct& c : code) image.AddCode(std::make_unique<TCodeStruct>(c));
  const std::string path = dir.File("unit.qcl");
  EXPECT_EQ(image.SaveToFile(path), 0);
  qcltest::WriteFileBytes(dir.File("unit.qbas"), "program unit\r\n   dim i as byte   \r\nend.\r\n");
  return path;
}

TEST(QclExporter, ListingWithSourceLinesMatchesGolden) {
  TTempDir dir;
  const std::string path = WriteListedUnit(dir);
  TSymbolPool context;
  TSymbol* port = context.NewSymbol();
  port->AsmName = "PORTB";
  // Equals the operand of the STS record (0x38, decimal 56), which the next test, having no
  // context, expects as the plain number.
  port->Address = 0x38;
  port->Size = 1;
  TSymbolContainer contextVars;
  contextVars.Add("PORTB", port);

  TQclExporterAvr exporter;
  exporter.BuildContext = &contextVars;
  exporter.SearchPaths = {dir.Path.string() + "/"};
  ASSERT_EQ(exporter.Export(path, true), 0);
  EXPECT_EQ(qcltest::ReadFileBytes(dir.File("unit.asm")), qcltest::ReadTextGolden("unit_with_source.asm"));
}

TEST(QclExporter, ListingWithoutSourceLeavesOutLineRecords) {
  TTempDir dir;
  const std::string path = WriteListedUnit(dir);
  TQclExporterAvr exporter;  // no build context: addresses stay numbers
  ASSERT_EQ(exporter.Export(path, false), 0);
  const std::string text = qcltest::ReadFileBytes(dir.File("unit.asm"));
  EXPECT_EQ(text.find("unit.qbas"), std::string::npos);
  EXPECT_NE(text.find("\tSTS        56, R16\r\n"), std::string::npos);
  // Relative operands are written with their sign: -3 gives $-3 and 4 gives $+4.
  EXPECT_NE(text.find("\tRJMP       $-3\r\n\tBREQ       $+4\r\n"), std::string::npos);
}

TEST(QclExporter, MissingSourceGivesTheLineHeadOnly) {
  TTempDir dir;
  const std::string path = WriteListedUnit(dir);
  std::filesystem::remove(dir.File("unit.qbas"));
  TQclExporterAvr exporter;
  ASSERT_EQ(exporter.Export(path, true), 0);
  const std::string text = qcltest::ReadFileBytes(dir.File("unit.asm"));
  EXPECT_NE(text.find(";unit.qbas,2 :: \t\t\r\n"), std::string::npos);
  EXPECT_EQ(text.find("unresolved line"), std::string::npos);
}

TEST(QclExporter, UnreadableLibraryGivesAnEmptyListing) {
  TTempDir dir;
  // Only four bytes, so the file ends before its section offsets. Export still returns 0, hence
  // that result alone does not prove that the library was read.
  qcltest::WriteFileBytes(dir.File("bad.qcl"), "QCL\x05");
  TQclExporterAvr exporter;
  ASSERT_EQ(exporter.Export(dir.File("bad.qcl"), true), 0);
  EXPECT_EQ(qcltest::ReadFileBytes(dir.File("bad.asm")), "");
}

}  // namespace
}  // namespace test_qcl_exporter
}  // namespace qb
