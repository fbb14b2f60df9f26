// Checks the encoder and the decoder against the GNU AVR assembler and
// disassembler: every table row is written with boundary and bit-pattern
// operands, assembled with avr-as, and the bytes compared row by row.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/isa/decoder.h"
#include "compiler/isa/encoding.h"
#include "compiler/isa/instr_table.h"

namespace qb {
namespace test_assembler_crosscheck {
namespace {

// Operand roles as the AVR instruction set defines them, written down here
// independently of the table's bit fields.
enum class Role { None, R5, RUpper, RMul, RPair, RWord, K8, K6, B3, Io6, Io5, Br7, Rel12, Abs22, D16 };

// The roles follow the order in which the operands appear in the assembler text, so a store with
// displacement has its displacement in First.
struct RowRoles {
  Role First;
  Role Second;
};

// The lookup goes by mnemonic, so rows that share one, such as the addressing forms of LD, share
// their roles. A mnemonic that matches nothing counts as having no operands; a new row that takes
// operands needs an entry here, or its text is filled with "0".
RowRoles RolesOf(int row) {
  const std::string m = instr_desc[row].Mnemonic;
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (m == n) return true;
    return false;
  };
  if (is({"ADC", "ADD", "AND", "CP", "CPC", "CPSE", "EOR", "MOV", "MUL", "OR", "SBC", "SUB"}))
    return {Role::R5, Role::R5};
  if (is({"ANDI", "CBR", "CPI", "LDI", "ORI", "SBCI", "SBR", "SUBI"})) return {Role::RUpper, Role::K8};
  if (is({"ADIW", "SBIW"})) return {Role::RPair, Role::K6};
  // LD and ST carry one role, the register. Their pointer is literal text in the row's Format, so
  // ST has its register in First although it is written after the pointer.
  if (is({"ASR", "CLR", "COM", "DEC", "INC", "LSL", "LSR", "NEG", "POP", "PUSH", "ROL", "ROR", "SWAP",
          "TST", "LD", "ST"}))
    return {Role::R5, Role::None};
  // These mnemonics have forms with and without a register, which the name alone can't tell apart.
  if (is({"ELPM", "LPM"})) return {instr_desc[row].HasOperand1() ? Role::R5 : Role::None, Role::None};
  if (is({"BCLR", "BSET"})) return {Role::B3, Role::None};
  if (is({"BLD", "BST", "SBRC", "SBRS"})) return {Role::R5, Role::B3};
  if (is({"BRBC", "BRBS"})) return {Role::B3, Role::Br7};
  // BRBC and BRBS match this pattern too, so the line above has to catch them first. BREAK has
  // five letters and falls through to no operands.
  if (m.size() == 4 && m.compare(0, 2, "BR") == 0) return {Role::Br7, Role::None};
  if (is({"CALL", "JMP"})) return {Role::Abs22, Role::None};
  if (is({"RCALL", "RJMP"})) return {Role::Rel12, Role::None};
  if (is({"CBI", "SBI", "SBIC", "SBIS"})) return {Role::Io5, Role::B3};
  if (is({"FMUL", "FMULS", "FMULSU", "MULSU"})) return {Role::RMul, Role::RMul};
  if (is({"MULS"})) return {Role::RUpper, Role::RUpper};
  if (is({"MOVW"})) return {Role::RWord, Role::RWord};
  if (is({"IN"})) return {Role::R5, Role::Io6};
  if (is({"OUT"})) return {Role::Io6, Role::R5};
  if (is({"LDD"})) return {Role::R5, Role::K6};
  if (is({"STD"})) return {Role::K6, Role::R5};
  if (is({"LDS"})) return {Role::R5, Role::D16};
  if (is({"STS"})) return {Role::D16, Role::R5};
  if (is({"SER"})) return {Role::RUpper, Role::None};
  return {Role::None, Role::None};
}

// Lowest, highest and two alternating bit patterns of a role's range.
std::vector<int64_t> Samples(Role r) {
  // The order inside each list matters: BuildCases picks lowest, highest and the two patterns by
  // index 0 to 3. A role used in a two-operand row therefore needs four entries.
  switch (r) {
    case Role::R5: return {0, 31, 21, 10};
    case Role::RUpper: return {16, 31, 21, 26};
    case Role::RMul: return {16, 23, 21, 18};
    // The pairs r24, r26, r28 and r30 are encoded as 0 to 3, so 26 gives the bits 01 and 28 gives
    // 10.
    case Role::RPair: return {24, 30, 26, 28};
    // Even registers are encoded halved: 20 becomes 1010 and 10 becomes 0101.
    case Role::RWord: return {0, 30, 20, 10};
    case Role::K8: return {0, 255, 0xA5, 0x5A};
    case Role::K6: return {0, 63, 42, 21};
    case Role::B3: return {0, 7, 5, 2};
    case Role::Io6: return {0, 63, 42, 21};
    case Role::Io5: return {0, 31, 21, 10};
    // Offsets are in words. In seven-bit two's complement -43 is 1010101 and 42 is 0101010.
    case Role::Br7: return {-64, 63, -43, 42};
    // In twelve bits -1366 is 0xAAA and 1365 is 0x555.
    case Role::Rel12: return {-2048, 2047, -1366, 1365};
    case Role::Abs22: return {0, 0x3FFFFF, 0x2AAAAA, 0x155555};
    case Role::D16: return {0, 0xFFFF, 0xA5A5, 0x5A5A};
    case Role::None: return {0};
  }
  return {0};
}

bool IsIoRole(Role r) { return r == Role::Io5 || r == Role::Io6; }

// Takes the sample in the encoder's units, before any I/O offset, and writes it in the
// assembler's. Jump distances and addresses are words here and bytes in the text, hence the
// doubling.
std::string AsmOperand(Role r, int64_t v) {
  char buf[32];
  switch (r) {
    case Role::R5: case Role::RUpper: case Role::RMul: case Role::RPair: case Role::RWord:
      return "r" + std::to_string(v);
    // The sign is written separately from the magnitude: -64 becomes ".-128" and 63 becomes
    // ".+126".
    case Role::Br7: case Role::Rel12:
      // The assembler counts from the following instruction, in bytes.
      return v >= 0 ? ".+" + std::to_string(2 * v) : ".-" + std::to_string(-2 * v);
    // The highest word address 0x3FFFFF becomes the byte address 0x7ffffe.
    case Role::Abs22:
      std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(2 * v));
      return buf;
    default:
      return std::to_string(v);
  }
}

// One instruction in two notations that must mean the same: numbers for EncodeInstruction and text
// for avr-as.
struct Case {
  int Row;
  int64_t Value1;  // as the encoder takes it
  int64_t Value2;
  std::string Asm;
};

// Every row with boundary and pattern operands. I/O operands are given as
// the encoder takes them: data-space addresses on a classic core.
std::vector<Case> BuildCases(bool xmega, bool ioRowsOnly) {
  // The order of this list is the order of the instructions in the assembled image. The checks
  // walk both in step, so cases must not be sorted or dropped between assembling and comparing.
  std::vector<Case> out;
  for (int row = 0; row < kInstrCount; ++row) {
    const RowRoles roles = RolesOf(row);
    if (ioRowsOnly && !IsIoRole(roles.First) && !IsIoRole(roles.Second)) continue;
    const std::vector<int64_t> a = Samples(roles.First);
    const std::vector<int64_t> b = Samples(roles.Second);
    std::vector<std::pair<int64_t, int64_t>> pairs;
    // A one-operand row gets a case per sample. A row without operands still gets one case,
    // because Samples gives a single 0 for None.
    if (roles.Second == Role::None) {
      for (int64_t x : a) pairs.push_back({x, 0});
    } else {
      // The four corners of both ranges come first, then opposite bit patterns, such as r21 with
      // r10, so that bits placed in the wrong field show up.
      pairs = {{a[0], b[0]}, {a[1], b[1]}, {a[0], b[1]}, {a[1], b[0]}, {a[2], b[3]}, {a[3], b[2]}};
    }
    for (auto [x, y] : pairs) {
      Case c{row, x, y, {}};
      // Only the encoder's value moves. For I/O address 63 the encoder gets 95 (0x5F) while the
      // text, built from x and y below, still says 63.
      if (!xmega && IsIoRole(roles.First)) c.Value1 += 0x20;
      if (!xmega && IsIoRole(roles.Second)) c.Value2 += 0x20;
      // The listing template is the assembler's syntax as well.
      const std::string o1 = AsmOperand(roles.First, x), o2 = AsmOperand(roles.Second, y);
      const char* f = instr_desc[row].Format;
      int used = 0;
      for (const char* p = f; *p; ++p) {
        // The first %s takes the first operand and a later one the second. The extra step skips
        // the 's'.
        if (p[0] == '%' && p[1] == 's') {
          c.Asm += used++ == 0 ? o1 : o2;
          ++p;
        } else {
          c.Asm += *p;
        }
      }
      out.push_back(c);
    }
  }
  return out;
}

// Returns what the command prints on standard output; error text is included only if the command
// redirects it. A nonzero exit status puts "FAILED" in front, which callers can test for.
std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (::pclose(p) != 0) out = "FAILED\n" + out;
  return out;
}

// The binutils-avr programs that are not on the PATH; empty when all are.
std::string MissingTools() {
  std::string missing;
  for (const char* tool : {"avr-as", "avr-ld", "avr-objcopy", "avr-objdump"})
    if (std::system((std::string(tool) + " --version >/dev/null 2>&1").c_str()) != 0)
      missing += std::string(missing.empty() ? "" : ", ") + tool;
  return missing;
}

// Each test works in a temporary directory of its own. Disassemble reads the .elf file that
// Assemble leaves there, so Assemble has to run first with the same mcu.
class AssemblerCrossCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the assembler the comparison cannot run: that is a failure, not a skip.
    ASSERT_EQ(MissingTools(), "") << "binutils-avr is not installed";
    // mkdtemp replaces the X characters in place, so it needs a writable string. dir_ is set after
    // it succeeds, which keeps TearDown from removing a directory that was never made.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qb_avras_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Assembles the cases for the core and links them at 0x8000 so that the
  // relative operands are resolved; returns the code bytes.
  std::vector<uint8_t> Assemble(const std::vector<Case>& cases, const std::string& mcu) {
    // File names carry the mcu, so a test that assembles for two cores keeps both sets apart.
    const std::string base = dir_ + "/" + mcu;
    {
      // The inner block closes the stream, so the source is fully written before avr-as opens it.
      std::ofstream s(base + ".s");
      for (const Case& c : cases) s << "\t" << c.Asm << "\n";
    }
    // The && chain stops at the first tool that fails and its messages end up in the log. The same
    // name serves as the assembler's -mmcu and the linker's -m. Starting at 0x8000 leaves room
    // below for the longest backward jump, 4096 bytes.
    const std::string log = RunCommand("avr-as -mmcu=" + mcu + " '" + base + ".s' -o '" + base +
                                ".o' 2>&1 && avr-ld -m " + mcu + " -Ttext=0x8000 '" + base +
                                ".o' -o '" + base + ".elf' 2>&1 && avr-objcopy -O binary -j .text '" +
                                base + ".elf' '" + base + ".bin' 2>&1");
    // Searching backwards from position 0 tests for a prefix, so the word elsewhere in the log
    // doesn't count.
    EXPECT_EQ(log.rfind("FAILED", 0), std::string::npos) << log;
    std::ifstream bin(base + ".bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(bin), {});
  }

  // avr-objdump's mnemonic and operand text per address.
  std::map<uint32_t, std::pair<std::string, std::string>> Disassemble(const std::string& mcu) {
    std::map<uint32_t, std::pair<std::string, std::string>> out;
    std::istringstream in(RunCommand("avr-objdump -d '" + dir_ + "/" + mcu + ".elf'"));
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> cols;
      std::stringstream ls(line);
      std::string col;
      while (std::getline(ls, col, '\t')) cols.push_back(col);
      // Instruction lines have tab-separated address, bytes, mnemonic and operands. A symbol line
      // also ends in a colon but has no tabs, so the column count drops it.
      if (cols.size() < 3 || cols[0].empty() || cols[0].back() != ':') continue;
      // Parsing stops at the colon after the address.
      const uint32_t addr = static_cast<uint32_t>(std::stoul(cols[0], nullptr, 16));
      std::string ops = cols.size() > 3 ? cols[3] : "";
      // Cuts off the disassembler's comment; without a ';' the whole text stays.
      ops = ops.substr(0, ops.find(';'));
      while (!ops.empty() && ops.back() == ' ') ops.pop_back();
      out[addr] = {cols[2], ops};
    }
    return out;
  }

  // Walks cases and bytes together, advancing by the size our encoder reports. A wrong size would
  // shift all later comparisons, so the first mismatch is the one to look at.
  void CheckEncoder(const std::vector<Case>& cases, const std::vector<uint8_t>& bytes, bool xmega) {
    size_t pos = 0;
    for (const Case& c : cases) {
      const TEncodedInstr e = EncodeInstruction(c.Row, c.Value1, c.Value2, xmega);
      ASSERT_EQ(e.Error, TEncodeError::None) << c.Asm;
      ASSERT_LE(pos + e.Size, bytes.size()) << "assembler output too short at " << c.Asm;
      uint32_t theirs = 0;
      // Bytes are little-endian and the first word lies in the low half: 0E 94 00 00, a CALL to 0,
      // reads as 0x0000940E.
      for (int i = 0; i < e.Size; ++i) theirs |= uint32_t{bytes[pos + i]} << (8 * i);
      EXPECT_EQ(e.Code, theirs) << "row " << c.Row << ": " << c.Asm << std::hex << " ours 0x"
                                << e.Code << " avr-as 0x" << theirs;
      pos += static_cast<size_t>(e.Size);
    }
    // Catches bytes left over after the last case.
    EXPECT_EQ(pos, bytes.size());
  }

  std::string dir_;
};

TEST_F(AssemblerCrossCheck, EveryRowEncodesAsTheAssemblerDoes) {
  const std::vector<Case> cases = BuildCases(true, false);
  std::vector<bool> covered(kInstrCount, false);
  for (const Case& c : cases) covered[static_cast<size_t>(c.Row)] = true;
  // Guards against a row that silently yields no cases.
  for (int i = 0; i < kInstrCount; ++i) EXPECT_TRUE(covered[static_cast<size_t>(i)]) << i;
  CheckEncoder(cases, Assemble(cases, "avrxmega6"), true);
}

TEST_F(AssemblerCrossCheck, IoOperandsOnAClassicCoreAreLoweredBy0x20) {
  const std::vector<Case> cases = BuildCases(false, true);
  // Each of these rows has two operands and so six pairs. The count would expose a filter that
  // selects too little, which the comparison alone would let pass.
  ASSERT_EQ(cases.size(), 6u * 6u);  // IN, OUT, CBI, SBI, SBIC, SBIS
  CheckEncoder(cases, Assemble(cases, "avr6"), false);
}

// Where the assembler's words decode to another row than the one written.
int ExpectedDecodeRow(const Case& c) {
  // These tables are indexed by the status register bit, 0 to 7 in the order C, Z, N, V, S, H, T,
  // I. BCLR 5 thus decodes as CLH and BRBS 7 as BRIE.
  static const int kClear[8] = {iCLC, iCLZ, iCLN, iCLV, iCLS, iCLH, iCLT, iCLI};
  static const int kSet[8] = {iSEC, iSEZ, iSEN, iSEV, iSES, iSEH, iSET, iSEI};
  static const int kBranchClear[8] = {iBRCC, iBRNE, iBRPL, iBRVC, iBRGE, iBRHC, iBRTC, iBRID};
  static const int kBranchSet[8] = {iBRCS, iBREQ, iBRMI, iBRVS, iBRLT, iBRHS, iBRTS, iBRIE};
  // Several mnemonics share one machine word, and the decoder has to settle on one row. CLR r21 is
  // the word of EOR r21,r21, and CBR with 0xA5 is that of ANDI with 0x5A.
  switch (c.Row) {
    case iCBR: return iANDI;
    case iSBR: return iORI;
    case iSER: return iLDI;
    case iCLR: return iEOR;
    case iLSL: return iADD;
    case iROL: return iADC;
    case iTST: return iAND;
    case iBCLR: return kClear[c.Value1];
    case iBSET: return kSet[c.Value1];
    case iBRBC: return kBranchClear[c.Value1];
    case iBRBS: return kBranchSet[c.Value1];
    case iBRSH: return iBRCC;
    case iBRLO: return iBRCS;
    // A displacement of 0 gives the same word as the plain pointer form. The displacement is the
    // second operand of LDD but the first of STD, hence the different value tested below.
    case iLDD_Y: return c.Value2 == 0 ? iLD_Y : iLDD_Y;
    case iLDD_Z: return c.Value2 == 0 ? iLD_Z : iLDD_Z;
    case iSTD_Y: return c.Value1 == 0 ? iST_Y : iSTD_Y;
    case iSTD_Z: return c.Value1 == 0 ? iST_Z : iSTD_Z;
    default: return c.Row;
  }
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
  // the cast to unsigned char.
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// The pointer operand of an addressing form ("x+", "-y", "z+q"), or "".
std::string PointerOf(const std::string& text) {
  std::stringstream ss(Lower(text));
  std::string op;
  while (std::getline(ss, op, ',')) {
    // A piece made up of spaces is erased completely and then skipped.
    op.erase(0, op.find_first_not_of(' '));
    if (op.empty()) continue;
    // Looks past a leading minus, so "-y" is recognised by its 'y'. Registers start with 'r' and
    // never match.
    const char c = op[0] == '-' ? op[1] : op[0];
    if (c == 'x' || c == 'y' || c == 'z') {
      // Any displacement is reduced to "q", so "z+%s" from our table equals "z+63" from the
      // listing. Post-increment "x+" has two characters and stays as it is.
      if (op.size() > 2 && op[1] == '+') return op.substr(0, 2) + "q";
      return op;
    }
  }
  return {};
}

TEST_F(AssemblerCrossCheck, DecoderReadsAssemblerOutputLikeTheDisassembler) {
  for (bool xmega : {true, false}) {
    const std::string mcu = xmega ? "avrxmega6" : "avr6";
    // The XMEGA pass covers all rows; the classic pass is limited to the I/O rows, whose operand
    // values differ between the cores.
    const std::vector<Case> cases = BuildCases(xmega, !xmega);
    const std::vector<uint8_t> bytes = Assemble(cases, mcu);
    const auto listing = Disassemble(mcu);
    size_t pos = 0;
    for (const Case& c : cases) {
      ASSERT_LT(pos + 1, bytes.size());
      const uint16_t w0 = static_cast<uint16_t>(bytes[pos] | bytes[pos + 1] << 8);
      // The following word is offered whenever the image has one, even if it belongs to the next
      // instruction. The decoder has to work out from the first word whether it needs it.
      std::optional<uint16_t> w1;
      if (pos + 3 < bytes.size()) w1 = static_cast<uint16_t>(bytes[pos + 2] | bytes[pos + 3] << 8);
      const TDecodedInstr d = DecodeInstruction(w0, w1, xmega);
      // Stops the test here because the row is used as an index into instr_desc below.
      ASSERT_GE(d.Row, 0) << c.Asm;
      EXPECT_EQ(d.Row, ExpectedDecodeRow(c)) << c.Asm;
      // Encoding what was decoded gives the assembler's words back.
      const TEncodedInstr e = EncodeInstruction(d.Row, d.Value1, d.Value2, xmega);
      ASSERT_EQ(e.Error, TEncodeError::None) << c.Asm;
      EXPECT_EQ(e.Code & 0xFFFF, w0) << c.Asm;
      if (e.Size == 4) {
        EXPECT_EQ(e.Code >> 16, *w1) << c.Asm;
      }
      // The disassembler names the same instruction and addressing form.
      const auto it = listing.find(0x8000 + static_cast<uint32_t>(pos));
      if (it != listing.end()) {
        // This row's table mnemonic is not what avr-objdump prints, so the name is given directly.
        const std::string ours = d.Row == i_SPM_Zi ? "spm" : Lower(instr_desc[d.Row].Mnemonic);
        EXPECT_EQ(ours, it->second.first) << c.Asm;
        const std::string fmt = instr_desc[d.Row].Format;
        // Leaves out the mnemonic by starting at the first space. A format without a space has no
        // operands and yields an empty string.
        std::string ourPointer = PointerOf(fmt.substr(fmt.find(' ') == std::string::npos
                                                          ? fmt.size()
                                                          : fmt.find(' ')));
        if (ourPointer.size() > 2 && ourPointer.substr(2) == "%s") ourPointer = ourPointer.substr(0, 2) + "q";
        EXPECT_EQ(ourPointer, PointerOf(it->second.second)) << c.Asm;
      } else {
        ADD_FAILURE() << "no disassembly at " << pos << " for " << c.Asm;
      }
      // Advances by the decoder's own length, so a wrong word count would misalign the cases that
      // follow.
      pos += static_cast<size_t>(d.Words * 2);
    }
  }
}

// Every boundary case survives encode -> decode -> encode without the
// assembler, on both kinds of core.
TEST(DecoderRoundTrip, EveryRowsBoundaryWords) {
  for (bool xmega : {true, false}) {
    for (const Case& c : BuildCases(xmega, false)) {
      const TEncodedInstr e = EncodeInstruction(c.Row, c.Value1, c.Value2, xmega);
      ASSERT_EQ(e.Error, TEncodeError::None) << c.Asm;
      std::optional<uint16_t> w1;
      // The second word is passed for four-byte instructions only, unlike in the test above, so
      // Complete is checked with exactly the words the encoder produced.
      if (e.Size == 4) w1 = static_cast<uint16_t>(e.Code >> 16);
      const TDecodedInstr d = DecodeInstruction(static_cast<uint16_t>(e.Code), w1, xmega);
      ASSERT_EQ(d.Row, ExpectedDecodeRow(c)) << c.Asm;
      EXPECT_TRUE(d.Complete);
      EXPECT_EQ(d.Words * 2, e.Size);
      // Operands are comparable only if the row is unchanged. CLR r21 comes back as EOR with two
      // registers, and BRBC loses its bit number to the chosen branch mnemonic.
      if (d.Row == c.Row) {
        if (instr_desc[c.Row].HasOperand1()) {
          EXPECT_EQ(d.Value1, c.Value1) << c.Asm;
        }
        if (instr_desc[c.Row].HasOperand2()) {
          EXPECT_EQ(d.Value2, c.Value2) << c.Asm;
        }
      }
      // This holds for the renamed rows too: whatever row the decoder chose must encode to the
      // same words.
      const TEncodedInstr again = EncodeInstruction(d.Row, d.Value1, d.Value2, xmega);
      EXPECT_EQ(again.Code, e.Code) << c.Asm;
    }
  }
}

}  // namespace
}  // namespace test_assembler_crosscheck
}  // namespace qb
