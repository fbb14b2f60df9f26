// The AVR instruction table: one row per instruction the compiler knows.
//
// The row index is the instruction number stored in every code record, debug
// record and simulator handler table, so the order of the rows is part of the
// compiled-library file format and must never change.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

namespace qb {

constexpr int kInstrCount = 137;

// Row indexes. Rows sharing one mnemonic (the LD, LDD, ST, STD, LPM and ELPM
// addressing forms) are told apart by their pointer operand.
enum TInstrIndex : uint8_t {
  iADC = 0,
  iADD = 1,
  iADIW = 2,
  iAND = 3,
  iANDI = 4,
  iASR = 5,
  iBCLR = 6,
  iBLD = 7,
  iBRBC = 8,
  iBRBS = 9,
  iBRCC = 10,
  iBRCS = 11,
  iBREAK = 12,
  iBREQ = 13,
  iBRGE = 14,
  iBRHC = 15,
  iBRHS = 16,
  iBRID = 17,
  iBRIE = 18,
  iBRLO = 19,
  iBRLT = 20,
  iBRMI = 21,
  iBRNE = 22,
  iBRPL = 23,
  iBRSH = 24,
  iBRTC = 25,
  iBRTS = 26,
  iBRVC = 27,
  iBRVS = 28,
  iBSET = 29,
  iBST = 30,
  iCALL = 31,
  iCBI = 32,
  iCBR = 33,
  iCLC = 34,
  iCLH = 35,
  iCLI = 36,
  iCLN = 37,
  iCLR = 38,
  iCLS = 39,
  iCLT = 40,
  iCLV = 41,
  iCLZ = 42,
  iCOM = 43,
  iCP = 44,
  iCPC = 45,
  iCPI = 46,
  iCPSE = 47,
  iDEC = 48,
  iEICALL = 49,
  iEIJMP = 50,
  iELPM = 51,
  iELPM_Z = 52,
  iELPM_ZPlus = 53,
  iEOR = 54,
  iFMUL = 55,
  iFMULS = 56,
  iFMULSU = 57,
  iICALL = 58,
  iIJMP = 59,
  iIN = 60,
  iINC = 61,
  iJMP = 62,
  iLD_X = 63,
  iLD_XPlus = 64,
  iLD_MinusX = 65,
  iLD_Y = 66,
  iLD_YPlus = 67,
  iLD_MinusY = 68,
  iLDD_Y = 69,
  iLD_Z = 70,
  iLD_ZPlus = 71,
  iLD_MinusZ = 72,
  iLDD_Z = 73,
  iLDI = 74,
  iLDS = 75,
  iLPM = 76,
  iLPM_Z = 77,
  iLPM_ZPlus = 78,
  iLSL = 79,
  iLSR = 80,
  iMOV = 81,
  iMOVW = 82,
  iMUL = 83,
  iMULS = 84,
  iMULSU = 85,
  iNEG = 86,
  iNOP = 87,
  iOR = 88,
  iORI = 89,
  iOUT = 90,
  iPOP = 91,
  iPUSH = 92,
  iRCALL = 93,
  iRET = 94,
  iRETI = 95,
  iRJMP = 96,
  iROL = 97,
  iROR = 98,
  iSBC = 99,
  iSBCI = 100,
  iSBI = 101,
  iSBIC = 102,
  iSBIS = 103,
  iSBIW = 104,
  iSBR = 105,
  iSBRC = 106,
  iSBRS = 107,
  iSEC = 108,
  iSEH = 109,
  iSEI = 110,
  iSEN = 111,
  iSER = 112,
  iSES = 113,
  iSET = 114,
  iSEV = 115,
  iSEZ = 116,
  iSLEEP = 117,
  iSPM = 118,
  iST_X = 119,
  iST_XPlus = 120,
  iST_MinusX = 121,
  iST_Y = 122,
  iST_YPlus = 123,
  iST_MinusY = 124,
  iSTD_Y = 125,
  iST_Z = 126,
  iST_ZPlus = 127,
  iST_MinusZ = 128,
  iSTD_Z = 129,
  iSTS = 130,
  iSUB = 131,
  iSUBI = 132,
  iSWAP = 133,
  iTST = 134,
  iWDR = 135,
  i_SPM_Zi = 136,
};

// Flags byte of a row.
enum : uint8_t {
  ifTwoWords = 0x01,      // LDS, STS, CALL, JMP: a second instruction word follows
  ifRelative = 0x02,      // relative jumps and calls, conditional branches, skips
  ifJump = 0x04,          // JMP, RJMP, conditional branches
  ifCall = 0x10,          // CALL, RCALL
  ifIndirectCall = 0x20,  // ICALL, EICALL
};

// Operand classes.
enum : uint8_t {
  ocRegister = 0,
  ocAddress = 1,    // I/O or data address
  ocCode = 2,       // code label or address
  ocImmediate = 3,  // constant, bit number, displacement
  ocNone = 4,
};

// One bit field of an operand: Width bits taken from bit Source of the operand
// value go to bit Dest of the 32-bit instruction value (first word in bits
// 0-15, the second word of a two-word instruction in bits 16-31).
struct TInstrPiece {
  uint8_t Width;
  uint8_t Dest;
  uint8_t Source;
};

struct TInstrDesc {
  const char* Mnemonic;  // upper case
  const char* Format;    // listing template: padded mnemonic, "%s" per operand
  uint8_t available;     // 1 when the selected device offers the instruction
  uint16_t Opcode;       // first instruction word with every operand bit zero
  uint8_t Flags;         // if* bits
  TInstrPiece Operand1[3];
  TInstrPiece Operand2[3];
  uint8_t Class1;        // oc* class of operand 1
  uint8_t Class2;        // oc* class of operand 2

  // An operand exists when its first piece has a width.
  constexpr bool HasOperand1() const { return Operand1[0].Width > 0; }
  constexpr bool HasOperand2() const { return Operand2[0].Width > 0; }
  constexpr bool IsTwoWords() const { return (Flags & ifTwoWords) != 0; }
  // A relative jump or call: its target is taken relative to the following
  // instruction. Skips carry ifRelative alone and are not relative here.
  constexpr bool IsRelativeTarget() const {
    return (Flags & ifRelative) != 0 && (Flags & (ifJump | ifCall)) != 0;
  }
  constexpr int Words() const { return IsTwoWords() ? 2 : 1; }
  // Total number of bits of an operand (0 or 1) in the instruction.
  constexpr int OperandBits(int n) const {
    const TInstrPiece* p = n == 0 ? Operand1 : Operand2;
    return p[0].Width + p[1].Width + p[2].Width;
  }
};

// The table. Only the device-support bytes ("available") ever change, and only
// through ApplyInstrSet; every other field is constant.
extern TInstrDesc instr_desc[kInstrCount];

// The instructions a device offers, bit n for row n.
using TInstrSet = std::bitset<256>;

// Sets the device-support byte of every row from the set (1 when the bit is
// set, 0 otherwise). The device model calls it when a device is selected.
void ApplyInstrSet(const TInstrSet& set);
// The device-support bytes of the table as a set.
TInstrSet CurrentInstrSet();
// Every row set: the instructions of the largest XMEGA core.
TInstrSet AllInstructions();

// The row, or nullptr for an index outside the table.
const TInstrDesc* InstrAt(int index);
// 2 for a two-word instruction, else 1 (1 for an index outside the table).
int InstructionWords(int index);

// The first row whose mnemonic matches (letter case ignored); -1 when none.
int FindInstruction(std::string_view mnemonic);

// The row of an addressing form, chosen by the pointer operand as written in
// assembly ("X", "X+", "-X", "Y", "Y+", "-Y", "Z", "Z+", "-Z", "Y+q", "Z+q";
// blanks and letter case ignored; empty for the forms without operands).
// LD and ST with "Y+q" or "Z+q" pick the displacement rows as LDD and STD do;
// SPM with "Z+" picks _SPM_Zi. For any other mnemonic the pointer text must
// be empty and the result is FindInstruction's. -1 when nothing fits.
int FindInstructionForm(std::string_view mnemonic, std::string_view pointer);

// The registers an instruction reads or writes, bit n for Rn: its register
// operands (both registers of MOVW's, ADIW's and SBIW's pairs), the pointer
// registers of the LD, LDD, ST, STD, LPM, ELPM and SPM forms, Z of the
// indirect jumps and calls, and R0 and R1 where the multiplications, LPM,
// ELPM and SPM use them implicitly. A register operand whose value is not
// known (null) adds nothing; an index outside the table gives 0.
uint32_t InstructionRegisters(int index, const int64_t* operand1, const int64_t* operand2);

// True for a device name that contains "XMEGA" (letter case ignored): those
// cores address I/O registers from 0, the others from data address 0x20.
bool IsXmegaDeviceName(std::string_view deviceName);

}  // namespace qb
