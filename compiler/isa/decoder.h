// Decoding flash words back into instruction-table rows, as a disassembler
// reads them: the most specific row wins (CLC rather than BCLR 0, BRNE
// rather than BRBC 1, LD Y rather than LDD Y+0), and the rows the encoder
// rewrites (CBR, CLR, LSL, ROL, SBR, SER, TST) are never produced: their
// words decode to ANDI, EOR, ADD, ADC, ORI, LDI and AND.
#pragma once

#include <cstdint>
#include <optional>

namespace qb {

struct TDecodedInstr {
  int Row = -1;           // table row; -1 when the word is no known instruction
  int Words = 1;          // words the instruction takes
  bool Complete = true;   // false when a two-word instruction lacks its second word
  // Operand values in the form EncodeInstruction takes them: full register
  // numbers, I/O registers as data-space addresses (0x20 higher on cores that
  // are not XMEGA), relative targets as signed word distances from the
  // following instruction, absolute targets as word addresses.
  int64_t Value1 = 0;
  int64_t Value2 = 0;
};

TDecodedInstr DecodeInstruction(uint16_t word0, std::optional<uint16_t> word1, bool xmega);

// True when the row is one the decoder never yields.
bool IsAliasRow(int index);

}  // namespace qb
