#include "compiler/isa/decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "compiler/isa/encoding.h"
#include "compiler/isa/instr_table.h"

namespace qb {

namespace {

struct TCandidate {
  int Row;
  uint16_t FixedMask;  // bits of the first word that no operand field covers
};

uint16_t OperandBitsOfFirstWord(const TInstrDesc& d) {
  uint32_t bits = 0;
  for (const TInstrPiece* ops : {d.Operand1, d.Operand2})
    for (int p = 0; p < 3; ++p)
      if (ops[p].Width > 0) bits |= ((uint32_t{1} << ops[p].Width) - 1) << ops[p].Dest;
  return static_cast<uint16_t>(bits & 0xFFFF);
}

// Rows in the order they are tried: most fixed bits first, then table order
// (so BRCC and BRCS come before BRSH and BRLO).
const std::vector<TCandidate>& Candidates() {
  static const std::vector<TCandidate> list = [] {
    std::vector<TCandidate> out;
    for (int i = 0; i < kInstrCount; ++i) {
      if (IsAliasRow(i)) continue;
      out.push_back({i, static_cast<uint16_t>(~OperandBitsOfFirstWord(instr_desc[i]))});
    }
    std::stable_sort(out.begin(), out.end(), [](const TCandidate& a, const TCandidate& b) {
      return std::popcount(a.FixedMask) > std::popcount(b.FixedMask);
    });
    return out;
  }();
  return list;
}

int64_t Extract(const TInstrPiece* pieces, uint32_t code) {
  uint64_t v = 0;
  for (int p = 0; p < 3; ++p) {
    const TInstrPiece& piece = pieces[p];
    if (piece.Width == 0) continue;
    const uint64_t mask = (uint64_t{1} << piece.Width) - 1;
    v |= ((code >> piece.Dest) & mask) << piece.Source;
  }
  return static_cast<int64_t>(v);
}

// FMUL's second operand is a register although its class says none.
bool IsRegisterOperand(int row, int n) {
  const TInstrDesc& d = instr_desc[row];
  if (row == iFMUL && n == 1) return true;
  return (n == 0 ? d.Class1 : d.Class2) == ocRegister;
}

// Lowest register a register field can name: 5-bit fields R0, 4-bit and
// 3-bit fields (upper-register and multiply instructions) R16, ADIW/SBIW
// pairs R24, MOVW pairs R0.
int64_t RegisterBase(const TInstrPiece* pieces) {
  int reach = 0;
  for (int p = 0; p < 3; ++p)
    if (pieces[p].Width > 0) reach = std::max(reach, pieces[p].Width + pieces[p].Source);
  if (reach >= 5) return 0;
  return pieces[0].Source == 1 ? 24 : 16;
}

}  // namespace

bool IsAliasRow(int index) {
  switch (index) {
    case iCBR:
    case iCLR:
    case iLSL:
    case iROL:
    case iSBR:
    case iSER:
    case iTST:
      return true;
    default:
      return false;
  }
}

TDecodedInstr DecodeInstruction(uint16_t word0, std::optional<uint16_t> word1, bool xmega) {
  TDecodedInstr out;
  for (const TCandidate& c : Candidates()) {
    const TInstrDesc& d = instr_desc[c.Row];
    if ((word0 & c.FixedMask) != (d.Opcode & c.FixedMask)) continue;
    out.Row = c.Row;
    out.Words = d.Words();
    uint32_t code = word0;
    if (d.IsTwoWords()) {
      if (word1)
        code |= static_cast<uint32_t>(*word1) << 16;
      else
        out.Complete = false;
    }
    int64_t values[2] = {Extract(d.Operand1, code), Extract(d.Operand2, code)};
    const TInstrPiece* fields[2] = {d.Operand1, d.Operand2};
    for (int n = 0; n < 2; ++n) {
      if (fields[n][0].Width == 0) continue;
      if (IsRegisterOperand(c.Row, n)) values[n] += RegisterBase(fields[n]);
      if (IsIoOperand(c.Row, n) && !xmega) values[n] += 0x20;
    }
    if (d.IsRelativeTarget()) {
      const int n = d.HasOperand2() ? 1 : 0;
      const int bits = d.OperandBits(n);
      const int64_t sign = int64_t{1} << (bits - 1);
      if (values[n] & sign) values[n] -= sign << 1;
    }
    out.Value1 = values[0];
    out.Value2 = values[1];
    return out;
  }
  return out;
}

}  // namespace qb
