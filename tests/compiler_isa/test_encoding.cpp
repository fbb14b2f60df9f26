/*
 * Checks how instruction rows, operands and placed records turn into AVR opcode bytes and listing
 * text. The Encoder tests pass plain numbers to EncodeInstruction, while the EncodeRecord and
 * RecordText tests build TCodeStruct records with Instr() and let a FakeResolver supply the
 * addresses, labels and names the operands refer to. Each test fills its own resolver, so no state
 * passes between them. Expected bytes are in memory order, low byte of each word first. The
 * listing test compares records by position with the lines of a golden file, so the two must
 * change together.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/isa/code_struct.h"
#include "compiler/isa/encoding.h"
#include "compiler/isa/instr_table.h"

namespace qb {
namespace test_encoding {
namespace {

// Unpacks Code from its low byte upwards. A two-word instruction therefore has its opcode word in
// the low 16 bits and its address word above: CALL 0x1234 yields 0E 94, then 34 12. A Size of 0
// gives an empty vector.
std::vector<uint8_t> Bytes(const TEncodedInstr& e) {
  std::vector<uint8_t> out;
  for (int i = 0; i < e.Size; ++i) out.push_back(static_cast<uint8_t>(e.Code >> (8 * i)));
  return out;
}

// In CALL 0x12345, bit 16 of the address moves into the opcode word, turning 0x940E into 0x940F,
// and 0x2345 fills the second word. LDD splits its displacement over three places: 45 is 101101,
// and its parts 1, 01 and 101 are spread through 0xA58D. Aliases such as CLR get their one
// register in V1, and the encoder has to repeat it in the source field.
TEST(Encoder, KnownVectors) {
  const struct {
    int Row;
    int64_t V1, V2;
    bool Xmega;
    std::vector<uint8_t> Expected;
  } kCases[] = {
      {iCALL, 0x12345, 0, true, {0x0F, 0x94, 0x45, 0x23}},
      {iCALL, 0x1234, 0, false, {0x0E, 0x94, 0x34, 0x12}},
      {iLDD_Y, 24, 45, false, {0x8D, 0xA5}},
      {iCLR, 5, 0, false, {0x55, 0x24}},           // EOR R5, R5
      {iTST, 16, 0, false, {0x00, 0x23}},          // AND R16, R16
      {iLSL, 31, 0, false, {0xFF, 0x0F}},          // ADD R31, R31
      {iROL, 1, 0, false, {0x11, 0x1C}},           // ADC R1, R1
      {iCBR, 16, 0xF0, false, {0x0F, 0x70}},       // ANDI R16, 0x0F
      {iSER, 31, 0, false, {0xFF, 0xEF}},          // LDI R31, 0xFF
      {iLDI, 20, 0, false, {0x40, 0xE0}},          // upper register: d = 4
      {iADIW, 26, 1, false, {0x11, 0x96}},         // pair field from bit 1
      {iIN, 16, 0x5F, false, {0x0F, 0xB7}},        // SREG: 0x5F - 0x20
      {iOUT, 0x5F, 0, false, {0x0F, 0xBE}},
      {iOUT, 0x3F, 0, true, {0x0F, 0xBE}},         // XMEGA: no lowering
      {iSBI, 0x25, 3, false, {0x2B, 0x9A}},
      {i_SPM_Zi, 0, 0, true, {0xF8, 0x95}},
  };
  for (const auto& c : kCases) {
    const TEncodedInstr e = EncodeInstruction(c.Row, c.V1, c.V2, c.Xmega);
    EXPECT_EQ(e.Error, TEncodeError::None) << c.Row;
    EXPECT_EQ(Bytes(e), c.Expected) << instr_desc[c.Row].Mnemonic;
  }
}

// A distance that does not fit its field is an error: cut to the field width
// it would send the program somewhere else.
TEST(Encoder, RelativeDistancesOutOfRangeAreErrors) {
  // Distances are signed word counts: 7 bits for branches (-64 to 63) and 12 bits for RJMP and
  // RCALL (-2048 to 2047). V1 holds the distance, except for BRBS and BRBC, where V1 is the status
  // bit and V2 the distance.
  const struct {
    int Row;
    int64_t V1, V2;
    bool Ok;
  } kCases[] = {
      {iBRNE, 63, 0, true},      {iBRNE, 64, 0, false},   {iBRNE, -64, 0, true},
      {iBRNE, -65, 0, false},    {iBRCC, 100, 0, false},  {iRJMP, 2047, 0, true},
      {iRJMP, 2048, 0, false},   {iRJMP, -2048, 0, true}, {iRJMP, -2049, 0, false},
      {iRCALL, 4096, 0, false},  {iRCALL, -1, 0, true},   {iBRBS, 1, 63, true},
      {iBRBC, 7, -65, false},    {iBRBS, 1, 1 << 20, false},
      {iSBIC, 0x3F, 7, true},    // a skip has no target
      {iJMP, 0x3FFFFF, 0, true},
  };
  for (const auto& c : kCases) {
    const TEncodedInstr e = EncodeInstruction(c.Row, c.V1, c.V2, false);
    EXPECT_EQ(e.Error == TEncodeError::None, c.Ok) << instr_desc[c.Row].Mnemonic << " " << c.V1 << " " << c.V2;
    // A refused instruction must also report Size 0, so code that advances by Size does not count
    // bytes for it.
    if (!c.Ok) {
      EXPECT_EQ(e.Error, TEncodeError::RelativeOutOfRange);
      EXPECT_EQ(e.Size, 0);
    }
  }
  // Rows are numbered from 0, so kInstrCount is the first number past the table.
  EXPECT_EQ(EncodeInstruction(kInstrCount, 0, 0, false).Error, TEncodeError::UnknownInstruction);
}

// "ATmega128" holds "mega" without the x, so matching on "mega" alone would fail here. An empty
// name counts as not XMEGA.
TEST(Encoder, XmegaDeviceNames) {
  EXPECT_TRUE(IsXmegaDeviceName("ATxmega128A1"));
  EXPECT_TRUE(IsXmegaDeviceName("xmega"));
  EXPECT_FALSE(IsXmegaDeviceName("ATmega128"));
  EXPECT_FALSE(IsXmegaDeviceName(""));
}

// A small placed program: symbols, labels and source files by index.
class FakeResolver : public TRecordResolver {
 public:
  bool Xmega = false;
  bool Source = false;
  std::map<int32_t, int64_t> Addresses;
  // Overrides Addresses for symbols whose effective address differs; a symbol missing here falls
  // back to its plain address.
  std::map<int32_t, int64_t> Effective;
  std::map<int32_t, std::string> Names;
  // Positions may exceed 7; the encoder then has to reduce them to a bit within one byte.
  std::map<int32_t, int> Bits;
  std::map<int32_t, int64_t> Labels;
  std::map<int64_t, std::string> Variables;
  std::map<int64_t, std::string> Routines;
  std::map<int32_t, std::vector<std::string>> Files;

  bool IsXmega() const override { return Xmega; }
  int64_t SymbolAddress(int32_t s) const override { return Get(Addresses, s, int64_t{0}); }
  int64_t EffectiveAddress(int32_t s) const override {
    return Effective.count(s) ? Effective.at(s) : SymbolAddress(s);
  }
  int64_t LabelOffset(int32_t l) const override { return Get(Labels, l, int64_t{0}); }
  // Negative indices stand for external constants. Byte n has the value 0x11 * (n + 1), so every
  // offset shows up as a different value: byte 2 is 0x33. Other indices return nullopt, for which
  // the encoder is expected to use 0.
  std::optional<uint8_t> ExternConstantByte(int32_t s, int byte) const override {
    if (s >= 0) return std::nullopt;
    return static_cast<uint8_t>(0x11 * (byte + 1));
  }
  int BitPosition(int32_t s) const override { return Get(Bits, s, 0); }
  std::string AsmName(int32_t s) const override { return Get(Names, s, std::string("?")); }
  std::string SymbolName(int32_t s) const override { return "name_" + AsmName(s); }
  bool IsVariableOrRoutine(int32_t s) const override { return s == 1 || s == 2; }
  std::string LabelText(int32_t l) const override { return "L_" + std::to_string(l); }
  std::string VariableAt(int64_t a) const override { return Get(Variables, a, std::string()); }
  std::string RoutineAt(int64_t a) const override { return Get(Routines, a, std::string()); }
  bool WithSourceLines() const override { return Source; }
  std::string SourceFileName(int32_t f) const override { return "unit" + std::to_string(f) + ".qbas"; }
  // Returns a pointer into Files, valid as long as that entry stays in the map. Null means the
  // file could not be read, which differs from a file that was read but has no lines.
  const std::vector<std::string>* SourceLines(int32_t f) const override {
    auto it = Files.find(f);
    return it == Files.end() ? nullptr : &it->second;
  }

 private:
  // Missing keys yield the default, so a test fills in just the entries it needs. V is deduced
  // from the default alone, which is why callers pass int64_t{0} or a std::string rather than a
  // bare 0 or a literal.
  template <class M, class V>
  static V Get(const M& m, typename M::key_type k, V def) {
    auto it = m.find(k);
    return it == m.end() ? def : it->second;
  }
};

// Leaves Kind, FileIndex and Line as the constructor set them, at zero. EncodeRecord is expected
// to treat that Kind as an instruction; tests for other kinds set it afterwards.
TCodeStruct Instr(int row, uint8_t kind1, int32_t v1, uint8_t kind2 = okNone, int32_t v2 = 0,
                  uint16_t off1 = 0, uint16_t off2 = 0) {
  TCodeStruct r;
  r.Instruction = static_cast<uint8_t>(row);
  r.SetKinds(kind1, kind2);
  r.Value1 = v1;
  r.Value2 = v2;
  r.Offset1 = off1;
  r.Offset2 = off2;
  return r;
}

TEST(CodeStruct, StartsZeroAndCopiesEveryField) {
  TCodeStruct a;
  // OR-ing the fields gives 0 only if each one is 0, so a single comparison covers them all.
  EXPECT_EQ(a.Instruction | a.OperandKinds | a.Kind | a.FileIndex | a.Line | a.Offset1 | a.Offset2, 0);
  EXPECT_EQ(a.Value1 | a.Value2, 0);
  // The values catch narrowing or a lost sign in the copy: 60000 and 0xFFFF do not fit a signed
  // 16-bit field, and -3 must stay negative.
  TCodeStruct b = Instr(iLDS, okNumber, 24, okSymbol, -3, 0, 0xFFFF);
  b.Kind = rkAsmOperand;
  b.FileIndex = 2;
  b.Line = 60000;
  a.AssignPacked(b);
  EXPECT_EQ(a.Instruction, iLDS);
  EXPECT_EQ(a.Kind1(), okNumber);
  EXPECT_EQ(a.Kind2(), okSymbol);
  EXPECT_EQ(a.Kind, rkAsmOperand);
  EXPECT_EQ(a.FileIndex, 2);
  EXPECT_EQ(a.Line, 60000);
  EXPECT_EQ(a.Offset2, 0xFFFF);
  EXPECT_EQ(a.Value1, 24);
  EXPECT_EQ(a.Value2, -3);
}

// Label offsets count words from the routine start, while the two positions passed in are bytes.
// Label 7 lies at word 0x100 + 15 = 0x10F; seen from word 0x105 the distance is 0x10F - 0x105 - 1
// = 9, because it counts from the following instruction. Symbol 2 has two addresses on purpose:
// CALL must use 0x1234 and RCALL 0x300. Symbol 3 plus offset 2 is 0x123458, which LDI splits into
// 0x58, 0x34 and 0x12. Bit position 13 reduces to 5, giving the mask 0x20.
TEST(EncodeRecord, OperandKindsResolveThroughThePlacement) {
  FakeResolver r;
  r.Addresses = {{1, 0x0123}, {2, 0x1234}, {3, 0x123456}};
  r.Effective = {{2, 0x0300}};
  r.Bits = {{4, 13}};
  r.Labels = {{7, 15}, {8, 0x300}};
  const int64_t startByte = 2 * 0x100;    // routine at word 0x100
  const int64_t currentByte = 2 * 0x105;  // instruction at word 0x105

  const struct {
    const char* What;
    TCodeStruct Rec;
    std::vector<uint8_t> Expected;
  } kCases[] = {
      {"RJMP to a label 10 words ahead: k = 9", Instr(iRJMP, okLabel, 7), {0x09, 0xC0}},
      {"CALL routine 0x1234", Instr(iCALL, okSymbol, 2), {0x0E, 0x94, 0x34, 0x12}},
      {"RCALL goes to the effective address", Instr(iRCALL, okSymbol, 2, okNone, 0, 4),
       {0xFE, 0xD1}},  // 0x300 + 4 - 0x105 - 1 = 0x1FE
      {"JMP to a label, absolute", Instr(iJMP, okLabel, 7), {0x0C, 0x94, 0x0F, 0x01}},
      {"BRNE relative number", Instr(iBRNE, okNumber, 0x105 - 5), {0xD1, 0xF7}},  // k = -6
      {"RJMP $-1", Instr(iRJMP, okRelative, -1), {0xFE, 0xCF}},
      {"BRBS 1, label: second operand relative", Instr(iBRBS, okImmediate, 1, okLabel, 7),
       {0x49, 0xF0}},
      {"LDS data address + offset", Instr(iLDS, okNumber, 24, okSymbol, 1, 0, 2),
       {0x80, 0x91, 0x25, 0x01}},
      {"LDI lo", Instr(iLDI, okNumber, 30, okLoAddr, 3, 0, 2), {0xE8, 0xE5}},
      {"LDI hi", Instr(iLDI, okNumber, 30, okHiAddr, 3, 0, 2), {0xE4, 0xE3}},
      {"LDI higher", Instr(iLDI, okNumber, 30, okHigherAddr, 3, 0, 2), {0xE2, 0xE1}},
      {"LDI hi of a label", Instr(iLDI, okNumber, 31, okLabelHi, 8), {0xF4, 0xE0}},
      {"LDI hi($+n)", Instr(iLDI, okNumber, 31, okHiRelative, 0xFB), {0xF2, 0xE0}},
      {"LDI higher($+n)", Instr(iLDI, okNumber, 31, okHigherRelative, 0xFFFF), {0xF1, 0xE0}},
      {"LDI external constant byte", Instr(iLDI, okNumber, 16, okExternConstByte, -1, 0, 2),
       {0x03, 0xE3}},
      {"LDI byte of a constant of this unit", Instr(iLDI, okNumber, 16, okExternConstByte, 5),
       {0x00, 0xE0}},
      {"SBI bit position of a bit variable", Instr(iSBI, okNumber, 0x25, okBitPos, 4),
       {0x2D, 0x9A}},
      {"ANDI bit mask", Instr(iANDI, okNumber, 16, okBitMask, 4), {0x00, 0x72}},
      {"SER takes its register", Instr(iSER, okNumber, 17), {0x1F, 0xEF}},
  };
  for (const auto& c : kCases) {
    // The 0xEE filler shows up in the comparison if Size covers a byte that was never written.
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    const TEncodeResult res = EncodeRecord(c.Rec, out, startByte, currentByte, r);
    EXPECT_EQ(res.Error, TEncodeError::None) << c.What;
    EXPECT_EQ(std::vector<uint8_t>(out, out + res.Size), c.Expected) << c.What;
  }
}

TEST(EncodeRecord, MarkersWriteNothingAndFarTargetsFail) {
  FakeResolver r;
  r.Labels = {{1, 5000}};
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // Value1 is a label number here, and the NOP row must not be encoded, because the kind marks a
  // label rather than an instruction.
  TCodeStruct label = Instr(iNOP, okNone, 1);
  label.Kind = rkLabel;
  TEncodeResult res = EncodeRecord(label, out, 0, 0, r);
  EXPECT_EQ(res.Size, 0);
  EXPECT_EQ(res.Error, TEncodeError::None);

  // Label 1 is 5000 words from the start, so the distance is 4999, beyond the 2047 that RJMP can
  // reach.
  res = EncodeRecord(Instr(iRJMP, okLabel, 1), out, 0, 0, r);
  EXPECT_EQ(res.Error, TEncodeError::RelativeOutOfRange);
  EXPECT_EQ(res.Size, 0);
  EXPECT_EQ(out[0], 0xEE);  // nothing written

  // Row 200 still fits the 8-bit Instruction field but lies past the last table row.
  res = EncodeRecord(Instr(200, okNone, 0), out, 0, 0, r);
  EXPECT_EQ(res.Error, TEncodeError::UnknownInstruction);

  r.Xmega = true;  // XMEGA keeps I/O addresses as they are
  // Lowering by 0x20 would encode address 0x1F; the bytes 0F BE carry the full 0x3F.
  res = EncodeRecord(Instr(iOUT, okNumber, 0x3F, okNumber, 0), out, 0, 0, r);
  EXPECT_EQ(std::vector<uint8_t>(out, out + res.Size), (std::vector<uint8_t>{0x0F, 0xBE}));
}

// A file that cannot be opened gives an empty vector, which the caller's size check then reports.
// Binary mode turns off newline translation, so a carriage return in the file would stay in the
// line and break the match.
std::vector<std::string> ReadGolden(const std::string& name) {
  std::ifstream in(std::string(QB_TEST_DATA_DIR) + "/golden/compiler_isa/" + name, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Record n must produce line n of the golden file, so adding, removing or moving an add() call
// means the same change there.
TEST(RecordText, MatchesGoldenListing) {
  FakeResolver r;
  r.Source = true;
  r.Names = {{1, "_counter"}, {2, "_main"}, {3, "_table"}, {4, "_flag"}, {-1, "_ext"}};
  r.Bits = {{4, 31}};
  r.Variables = {{0x0100, "_counter"}};
  r.Routines = {{0x0040, "_main"}};
  r.Files = {{0, {"  Dim a As Byte  ", "\ta = 1\t"}}, {1, {}}};

  std::vector<TCodeStruct> recs;
  // Takes the record by value and sets Kind on the copy, so a record such as reg can be changed
  // and added again.
  auto add = [&](TCodeStruct rec, uint8_t kind = rkInstruction) {
    rec.Kind = kind;
    recs.push_back(rec);
  };
  add(Instr(iNOP, okNone, 3), rkLabel);
  add(Instr(iNOP, okSymbol, 2), rkRoutineEnd);
  add(Instr(iNOP, okNone, 0));
  add(Instr(iSER, okNone, 0));  // no operand kinds: template unchanged
  add(Instr(iADC, okNumber, 16, okNumber, 17));
  add(Instr(iBRBC, okImmediate, 1, okLabel, 9));
  add(Instr(iBRVS, okLabel, 9));
  add(Instr(iBREQ, okLabel, 9));
  add(Instr(iLDI, okNumber, 16, okSymbol, 1, 0, 2));
  add(Instr(iLDS, okNumber, 24, okSymbol, 1, 0, 2));
  add(Instr(iLDI, okNumber, 30, okLoAddr, 3, 0, 4));
  add(Instr(iLDI, okNumber, 31, okHiAddr, 3, 0, 4));
  add(Instr(iLDI, okNumber, 31, okHigherAddr, 3, 0, 4));
  add(Instr(iLDI, okNumber, 31, okHiRelative, 3));
  add(Instr(iLDI, okNumber, 31, okHiRelative, -2));
  add(Instr(iLDI, okNumber, 31, okHigherRelative, 3));
  add(Instr(iLDI, okNumber, 31, okLabelHi, 9));
  add(Instr(iLDI, okNumber, 31, okLabelHigher, 9));
  add(Instr(iRJMP, okRelative, -1));
  add(Instr(iRJMP, okRelative, 2));
  // From here numeric operands come in pairs: first an address the resolver has a name for
  // (0x0100, 0x0040), then one it does not know (0x0101, 0x0041).
  add(Instr(iLDI, okNumber, 16, okNumber, 0x0100));
  add(Instr(iLDI, okNumber, 16, okNumber, 0x0101));
  add(Instr(iSTS, okNumber, 0x0100, okNumber, 24));
  add(Instr(iSTS, okNumber, 0x0102, okNumber, 24));
  add(Instr(iCALL, okNumber, 0x0040));
  add(Instr(iCALL, okNumber, 0x0041));
  add(Instr(iLDI, okNumber, 16, okExternConstByte, -1, 0, 1));
  add(Instr(iLDI, okNumber, 16, okExternConstByte, 3));
  add(Instr(iSBIS, okNumber, 0x25, okBitPos, 4));
  add(Instr(iANDI, okNumber, 16, okBitMask, 4));
  add(Instr(iLDD_Y, okNumber, 24, okImmediate, 45));
  add(Instr(i_SPM_Zi, okNone, 0));
  // A source line record holds the file index in Value1 and the line number, counted from 1, in
  // Value2. File 0 has two lines, so 2 is its last.
  add(Instr(iNOP, okImmediate, 0, okNone, 2), rkSourceLine);
  add(Instr(iNOP, okImmediate, 0, okNone, 3), rkSourceLine);  // beyond the last line
  add(Instr(iNOP, okImmediate, 5, okNone, 1), rkSourceLine);  // file could not be read
  add(Instr(iNOP, okImmediate, 1, okNone, 7), rkSourceLine);  // file without lines
  TCodeStruct reg = Instr(0, okNone, 1, okNone, 20);
  add(reg, rkRegister);
  reg.Instruction = 1;
  add(reg, rkRegister);
  // The operands are the same for each of these kinds, so differences in the text can come only
  // from Kind.
  for (uint8_t k : {rkRoutineStart, rkAsmOperand, rkStatementStart, rkSignature, rkRefVariable,
                    rkRefConstant, rkDeleted})
    add(Instr(iLDI, okNumber, 16, okNumber, 1), k);

  std::vector<std::string> got;
  for (const TCodeStruct& rec : recs) got.push_back(RecordText(rec, r));
  const std::vector<std::string> want = ReadGolden("record_text.txt");
  // Stops the test on a length mismatch, since the loop below indexes want by the size of got.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "record " << i;

  // Record 32 is the first source line record added above. Its text must be empty once the
  // resolver turns source lines off, so inserting a record before it means changing this index.
  r.Source = false;
  EXPECT_EQ(RecordText(recs[32], r), "");
}

}  // namespace
}  // namespace test_encoding
}  // namespace qb
