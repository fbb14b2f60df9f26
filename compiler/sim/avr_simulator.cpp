/*
 * Executes decoded AVR instruction records against simulated memory and provides the debugger
 * commands that drive them: reset, step, step out, run and run to a line. Step finds the record at
 * the program counter, calls the handler for its instruction type through a member-pointer table,
 * and then refreshes the current record, line and file. Handlers change registers, SREG, memory,
 * the word-based program counter and the cycle count, and return an error code that Step reports.
 * Calls and returns also keep CallStack in line with the simulated stack, and the run commands use
 * its depth to tell a called routine from the starting one. Reset comes first, since it clears the
 * state and marks the next command as a fresh start.
 */
#include "compiler/sim/avr_simulator.h"

#include <algorithm>

#include "compiler/sim/opcode_fields.h"
#include "platform/text.h"

namespace qb {
namespace {

using namespace sim_fields;

namespace f = sim_flags;

}  // namespace

// ---------------------------------------------------------------- set-up

TAvrCore::TAvrCore(const TSimDevice& device, const TAvrCoreLayout& layout)
    : TAbstractDebuger(device),
      FLayout(layout),
      FExtended(device.ExtendedData()),
      FAddressMask(device.ExtendedData() ? 0xFFFFFF : 0xFFFF) {
  // By default the register file is the beginning of data range 0, with its earlier values in the
  // same place of PreviousMemory. A derived constructor may point it elsewhere afterwards.
  FMem = Memory.Range(0).Data();
  FPrev = PreviousMemory.Range(0).Data();
  SetRegisterFile(FMem, FPrev);
  FillHandlerTable();
  ProgramCounter = 0;
}

// The table is indexed by InstructionType. Mnemonics that are aliases of one encoding share a
// handler, which works because handlers take their operands from the opcode and not from the type:
// CBR is stored as ANDI with the complemented mask, so HAndi serves both.
void TAvrCore::FillHandlerTable() {
  // Filling every slot first means Step can call through the table without a null test; a type
  // left unset below gives seNoHandler.
  Handlers.fill(&TAvrCore::HNoHandler);
  auto set = [this](int type, THandler h) { Handlers[static_cast<size_t>(type)] = h; };
  set(iADC, &TAvrCore::HAdc);
  set(iADD, &TAvrCore::HAdd);
  set(iADIW, &TAvrCore::HAdiw);
  set(iAND, &TAvrCore::HAnd);
  set(iANDI, &TAvrCore::HAndi);
  set(iASR, &TAvrCore::HAsr);
  set(iBCLR, &TAvrCore::HBclr);
  set(iBLD, &TAvrCore::HBld);
  // These branches differ only in the flag number held in the low three opcode bits, so one
  // handler covers the "flag clear" group and another the "flag set" group.
  for (int t : {iBRBC, iBRCC, iBRGE, iBRHC, iBRID, iBRNE, iBRPL, iBRSH, iBRTC, iBRVC})
    set(t, &TAvrCore::HBrbc);
  for (int t : {iBRBS, iBRCS, iBREQ, iBRHS, iBRIE, iBRLO, iBRLT, iBRMI, iBRTS, iBRVS})
    set(t, &TAvrCore::HBrbs);
  set(iBSET, &TAvrCore::HBset);
  set(iBST, &TAvrCore::HBst);
  set(iCALL, &TAvrCore::HCall);
  set(iCBI, &TAvrCore::HCbi);
  set(iCBR, &TAvrCore::HAndi);
  // The flag number sits in bits 4 to 6 of the opcode, so the named clears need no handlers of
  // their own.
  for (int t : {iCLC, iCLH, iCLI, iCLN, iCLS, iCLT, iCLV, iCLZ}) set(t, &TAvrCore::HBclr);
  set(iCLR, &TAvrCore::HClr);
  set(iCOM, &TAvrCore::HCom);
  set(iCP, &TAvrCore::HCp);
  set(iCPC, &TAvrCore::HCpc);
  set(iCPI, &TAvrCore::HCpi);
  set(iCPSE, &TAvrCore::HCpse);
  set(iDEC, &TAvrCore::HDec);
  set(iEICALL, &TAvrCore::HEicall);
  set(iEIJMP, &TAvrCore::HEijmp);
  set(iELPM, &TAvrCore::HElpm);
  set(iELPM_Z, &TAvrCore::HElpmZ);
  set(iELPM_ZPlus, &TAvrCore::HElpmZPlus);
  set(iEOR, &TAvrCore::HEor);
  set(iFMUL, &TAvrCore::HFmul);
  set(iFMULS, &TAvrCore::HFmuls);
  set(iFMULSU, &TAvrCore::HFmulsu);
  set(iICALL, &TAvrCore::HIcall);
  set(iIJMP, &TAvrCore::HIjmp);
  set(iIN, &TAvrCore::HIn);
  set(iINC, &TAvrCore::HInc);
  set(iJMP, &TAvrCore::HJmp);
  set(iLD_X, &TAvrCore::HLd<26, 0>);
  set(iLD_XPlus, &TAvrCore::HLd<26, 1>);
  set(iLD_MinusX, &TAvrCore::HLd<26, 2>);
  set(iLD_Y, &TAvrCore::HLd<28, 0>);
  set(iLD_YPlus, &TAvrCore::HLd<28, 1>);
  set(iLD_MinusY, &TAvrCore::HLd<28, 2>);
  set(iLDD_Y, &TAvrCore::HLd<28, 3>);
  set(iLD_Z, &TAvrCore::HLd<30, 0>);
  set(iLD_ZPlus, &TAvrCore::HLd<30, 1>);
  set(iLD_MinusZ, &TAvrCore::HLd<30, 2>);
  set(iLDD_Z, &TAvrCore::HLd<30, 3>);
  set(iLDI, &TAvrCore::HLdi);
  set(iLDS, &TAvrCore::HLds);
  set(iLPM, &TAvrCore::HLpm);
  set(iLPM_Z, &TAvrCore::HLpmZ);
  set(iLPM_ZPlus, &TAvrCore::HLpmZPlus);
  set(iLSL, &TAvrCore::HLsl);
  set(iLSR, &TAvrCore::HLsr);
  set(iMOV, &TAvrCore::HMov);
  set(iMOVW, &TAvrCore::HMovw);
  set(iMUL, &TAvrCore::HMul);
  set(iMULS, &TAvrCore::HMuls);
  set(iMULSU, &TAvrCore::HMulsu);
  set(iNEG, &TAvrCore::HNeg);
  // In this simulation these have no effect beyond moving on one word and taking one cycle.
  for (int t : {iBREAK, iNOP, iSLEEP, iSPM, iWDR}) set(t, &TAvrCore::HNop);
  set(iOR, &TAvrCore::HOr);
  set(iORI, &TAvrCore::HOri);
  set(iOUT, &TAvrCore::HOut);
  set(iPOP, &TAvrCore::HPop);
  set(iPUSH, &TAvrCore::HPush);
  set(iRCALL, &TAvrCore::HRcall);
  set(iRET, &TAvrCore::HRet);
  set(iRETI, &TAvrCore::HReti);
  set(iRJMP, &TAvrCore::HRjmp);
  set(iROL, &TAvrCore::HRol);
  set(iROR, &TAvrCore::HRor);
  set(iSBC, &TAvrCore::HSbc);
  set(iSBCI, &TAvrCore::HSbci);
  set(iSBI, &TAvrCore::HSbi);
  set(iSBIC, &TAvrCore::HSbic);
  set(iSBIS, &TAvrCore::HSbis);
  set(iSBIW, &TAvrCore::HSbiw);
  set(iSBR, &TAvrCore::HOri);
  set(iSBRC, &TAvrCore::HSbrc);
  set(iSBRS, &TAvrCore::HSbrs);
  for (int t : {iSEC, iSEH, iSEI, iSEN, iSES, iSET, iSEV, iSEZ}) set(t, &TAvrCore::HBset);
  set(iSER, &TAvrCore::HSer);
  set(iST_X, &TAvrCore::HSt<26, 0>);
  set(iST_XPlus, &TAvrCore::HSt<26, 1>);
  set(iST_MinusX, &TAvrCore::HSt<26, 2>);
  set(iST_Y, &TAvrCore::HSt<28, 0>);
  set(iST_YPlus, &TAvrCore::HSt<28, 1>);
  set(iST_MinusY, &TAvrCore::HSt<28, 2>);
  set(iSTD_Y, &TAvrCore::HSt<28, 3>);
  set(iST_Z, &TAvrCore::HSt<30, 0>);
  set(iST_ZPlus, &TAvrCore::HSt<30, 1>);
  set(iST_MinusZ, &TAvrCore::HSt<30, 2>);
  set(iSTD_Z, &TAvrCore::HSt<30, 3>);
  set(iSTS, &TAvrCore::HSts);
  set(iSUB, &TAvrCore::HSub);
  set(iSUBI, &TAvrCore::HSubi);
  set(iSWAP, &TAvrCore::HSwap);
  set(iTST, &TAvrCore::HTst);
  // i_SPM_Zi keeps the no-handler slot.
}

TAVRSimulator::TAVRSimulator(const TSimDevice& device) : TAvrCore(device, kClassicLayout) {}

// The base constructor has already pointed the register file at data memory, so this call must
// come after it to move the registers into arrays of their own.
TAVRXmegaSimulator::TAVRXmegaSimulator(const TSimDevice& device) : TAvrCore(device, kXmegaLayout) {
  SetRegisterFile(Registers, PreviousRegisters);
}

// The registers are separate arrays here, so the earlier values used for comparison have to be
// copied on their own, apart from data memory.
void TAVRXmegaSimulator::SnapshotRegisters() { std::memcpy(PreviousRegisters, Registers, sizeof Registers); }

// Reset calls this after clearing Memory and PreviousMemory, which do not contain these arrays.
// Without it, register values would survive a reset.
void TAVRXmegaSimulator::ResetRegisterFile() {
  std::memset(Registers, 0, sizeof Registers);
  std::memset(PreviousRegisters, 0, sizeof PreviousRegisters);
}

// Picks the core by the device's Xmega flag; the caller owns the result.
std::unique_ptr<TAvrCore> CreateSimulator(const TSimDevice& device) {
  if (device.Xmega) return std::make_unique<TAVRXmegaSimulator>(device);
  return std::make_unique<TAVRSimulator>(device);
}

// ---------------------------------------------------------------- step

int32_t TAvrCore::Step() {
  // CodeTable has one slot per byte, filled only where an instruction begins, while ProgramCounter
  // counts words; hence the factor of two here and in the other lookups. A counter of -1 becomes a
  // huge unsigned value and falls into the outside branch.
  const uint64_t size = CodeTable.size();
  uint64_t a = static_cast<uint64_t>(ProgramCounter) * 2;
  // Gaps between instructions are crossed without cycles.
  while (a < size && CodeTable[a] == nullptr) a += 2;
  int32_t n;
  if (a >= size) [[unlikely]] {
    // Beyond the program: nothing to run. The counter stays where the
    // crossing of the gap left it.
    if (ProgramCounter >= 0 && static_cast<uint64_t>(ProgramCounter) * 2 < size)
      ProgramCounter = static_cast<int64_t>(size / 2);
    n = sePcOutside;
    LastRecord = nullptr;
  } else {
    // The counter is moved onto the record found before the handler runs, because relative jumps
    // and return addresses are computed from it. With the counter at word 5 and the next record at
    // byte 14, it becomes 7.
    ProgramCounter = static_cast<int64_t>(a / 2);
    const TDebugCodeStruct* rec = CodeTable[a];
    LastRecord = rec;
    // The handler moves the counter itself. Those that return an error here do so before touching
    // it, so another step meets the same instruction.
    n = (this->*Handlers[rec->InstructionType])(*rec);
  }
  if (n != 0) [[unlikely]]
    ReportError(n);
  // The record the next step runs; the common case (an instruction right at
  // the program counter, in the same source file) without a call.
  const uint64_t next = static_cast<uint64_t>(ProgramCounter) * 2;
  const TDebugCodeStruct* rec = next < size ? CodeTable[next] : nullptr;
  if (rec && static_cast<uint16_t>(rec->FileIndex) == CurrentFileIndex()) [[likely]] {
    // CurrentRecord is the instruction about to run, whereas LastRecord is the one that has just
    // run.
    CurrentRecord = rec;
    CurrentLine = static_cast<uint16_t>(rec->Line);
  } else {
    RefreshCurrent();
  }
  return n;
}

// Finds the record to show for the present counter. It looks across gaps as Step does but leaves
// ProgramCounter alone, so it can be called after the counter was set from outside a step.
void TAvrCore::RefreshCurrent() {
  const uint64_t size = CodeTable.size();
  uint64_t a = static_cast<uint64_t>(ProgramCounter) * 2;
  while (a < size && CodeTable[a] == nullptr) a += 2;
  // Outside the program there is no source position, so record, line and file are reset together
  // and none of them keeps a stale value.
  if (ProgramCounter < 0 || a >= size) [[unlikely]] {
    CurrentRecord = nullptr;
    CurrentLine = 0;
    SetCurrentFile(-1);
    return;
  }
  CurrentRecord = CodeTable[a];
  CurrentLine = static_cast<uint16_t>(CurrentRecord->Line);
  SetCurrentFile(static_cast<uint16_t>(CurrentRecord->FileIndex));
}

// Reads flash through the decoded records, by byte address, and returns -1 where no instruction
// covers the byte. The load handlers mask that to 0xFF, which is also what erased flash reads as.
int32_t TAvrCore::ProgramByte(int64_t byteAddress) const {
  if (byteAddress < 0 || static_cast<uint64_t>(byteAddress) >= CodeTable.size()) return -1;
  // An instruction covers at most four bytes, so a record further back than
  // three slots covers nothing here.
  for (int64_t d = 0; d < 4 && byteAddress - d >= 0; ++d) {
    const TDebugCodeStruct* rec = CodeTable[static_cast<size_t>(byteAddress - d)];
    // The nearest record at or before the address decides. With a four-byte record at 10, address
    // 12 is reached at d = 2 and gives Opcode[2]; with a two-byte record there, address 13 gives d
    // = 3 and so -1.
    if (rec) return d < rec->RecordLength ? rec->Opcode[d] : -1;
  }
  return -1;
}

// The stack pointer is 16 bits wide: every stack address wraps at 0xFFFF.
void TAvrCore::PushReturnAddress() {
  // ProgramCounter must already hold the return address when this is called. CallStack grows with
  // each push because the stepping commands measure call depth by it.
  CallStack.Add();
  const int64_t sp = SP();
  const uint64_t pc = static_cast<uint64_t>(ProgramCounter);
  // The low byte goes to the highest address. With the counter at 0x1234 and SP at 0x21FF, 0x34
  // lands at 0x21FF, 0x12 at 0x21FE, and SP ends at 0x21FD on a device with two-byte return
  // addresses.
  Wr(sp, pc & 0xFF);
  SetSP(sp - 1);
  Wr((sp - 1) & 0xFFFF, (pc >> 8) & 0xFF);
  SetSP(sp - 2);
  // Beyond 64K words an address needs a third byte. PopReturnAddress tests the same device flag,
  // and the two must agree or returns would read shifted bytes.
  if (!FDevice.Lte64KW) {
    Wr((sp - 2) & 0xFFFF, (pc >> 16) & 0xFF);
    SetSP(sp - 3);
  }
}

// Tells whether a vector leads anywhere other than back to word 0, which is treated as an unused
// vector. A listed vector without a decoded record counts as handled.
bool TAvrCore::HasInterruptHandler(int64_t vector) const {
  if (std::find(InterruptVectors.begin(), InterruptVectors.end(), vector) == InterruptVectors.end()) return false;
  const TDebugCodeStruct* rec = RecordAtWord(vector);
  if (!rec) return true;
  const uint32_t value = OpcodeValue(rec);
  // A one-word slot is compared as a relative jump whose offset leads to word 0. For vector 3 the
  // offset is -3 - 1 = -4, or 0xFFC in twelve bits, so a slot with those low bits has no handler.
  if (InterruptVectorWords == 1) return (value & 0x0FFF) != (static_cast<uint32_t>(-vector - 1) & 0x0FFF);
  // A two-word slot carries its second word in the upper half of the value, so equality with
  // 0x940C means a JMP with target 0.
  return value != 0x940C;
}

// Enters an interrupt vector as a call would: the present counter is pushed, the vector becomes
// the new position and the response cycles are added. It then runs on towards the handler's entry.
void TAvrCore::JumpToAddress(int64_t vector) {
  PushReturnAddress();
  SetPC(vector);
  AddCycles(FDevice.Lte64KW ? 4 : 5);
  // The counter was changed outside Step, so the current record and line must be brought up to
  // date by hand.
  RefreshCurrent();
  Step();
  // A vector that jumps to word 0 has landed on the reset vector; one more step carries out the
  // instruction there too.
  if (ProgramCounter == 0) Step();
  if (!RecordIsEntry()) {
    // StepInto returns after its first step when Running is 0, so the flag is raised just for this
    // call. The call also replaces the StartLine and CallStartLine of any earlier command.
    Running = 1;
    StepInto();
    Running = 0;
  }
}

// Undoes PushReturnAddress in reverse order: the optional top byte first, the low byte last. The
// address comes from simulated memory and not from CallStack, so a program that pushes an address
// itself and executes RET goes there.
void TAvrCore::PopReturnAddress() {
  CallStack.RemoveFirst();
  int64_t sp = SP();
  int64_t pc = 0;
  if (!FDevice.Lte64KW) {
    // SP points at the next free byte, so it is raised before each read.
    sp = (sp + 1) & 0xFFFF;
    SetSP(sp);
    pc = static_cast<int64_t>(Rd(sp)) << 16;
  }
  sp = (sp + 1) & 0xFFFF;
  SetSP(sp);
  pc |= static_cast<int64_t>(Rd(sp)) << 8;
  sp = (sp + 1) & 0xFFFF;
  SetSP(sp);
  pc |= Rd(sp);
  ProgramCounter = pc;
}

// Shared end of the skip instructions. The length of the following instruction must be known, as a
// two-word instruction has to be passed whole and costs an extra cycle.
int32_t TAvrCore::Skip(bool condition) {
  if (!condition) return Next(1);
  const TDebugCodeStruct* next = RecordAtWord(ProgramCounter + 1);
  // With no record to measure, the skip fails and leaves counter and cycles as they were.
  if (!next) return seSkipWithoutTarget;
  // RecordLength is in bytes. From word 10, a two-byte instruction at 11 leads to 12 in two
  // cycles, and a four-byte CALL at 11 leads to 13 in three.
  if (next->RecordLength < 3) {
    ProgramCounter += 2;
    AddCycles(2);
  } else {
    ProgramCounter += 3;
    AddCycles(3);
  }
  return 0;
}

// ---------------------------------------------------------------- flags

void TAvrCore::UpdateFlags(uint32_t a, uint32_t b, int type) {
  // Sets flags alone, without touching a register or the counter, from operand values given by the
  // caller. It uses the same flag helpers as the handlers, so a change in one place must be
  // matched in the other. The second argument of WriteSreg names the bits the instruction may
  // change.
  const uint8_t s = SREG();
  const uint32_t c = s & sfC;
  const uint32_t a8 = a & 0xFF, b8 = b & 0xFF;
  switch (type) {
    case iADD: WriteSreg(f::Add(s, a8, b8, 0), f::kArith); break;
    case iADC: WriteSreg(f::Add(s, a8, b8, c), f::kArith); break;
    case iADIW: WriteSreg(f::Adiw(s, a & 0xFFFF, b), f::kArithNoH); break;
    case iSUB: case iSUBI: case iCP: case iCPI: WriteSreg(f::Sub(s, a8, b8, 0, false), f::kArith); break;
    case iSBC: case iSBCI: case iCPC: WriteSreg(f::Sub(s, a8, b8, c, true), f::kArith); break;
    case iSBIW: WriteSreg(f::Sbiw(s, a & 0xFFFF, b), f::kArithNoH); break;
    // TST has a single operand, so b is ignored for it.
    case iAND: case iANDI: case iTST: WriteSreg(f::Logic(s, type == iTST ? a : (a & b), false), f::kLogic); break;
    // Here b is the mask as written in the source, so it is complemented: a = 0xFF with b = 0x0F
    // tests 0xF0. HAndi does not do this, since the opcode already holds the complement.
    case iCBR: WriteSreg(f::Logic(s, a & ~b, false), f::kLogic); break;
    case iCLR: WriteSreg(f::Logic(s, 0, false), f::kLogic); break;
    case iDEC: WriteSreg(f::Dec(s, a8), f::kLogic); break;
    case iINC: WriteSreg(f::Inc(s, a8), f::kLogic); break;
    case iEOR: WriteSreg(f::Logic(s, a ^ b, false), f::kLogic); break;
    case iOR: case iORI: case iSBR: WriteSreg(f::Logic(s, a | b, false), f::kLogic); break;
    // Com takes the finished result, unlike Neg, Inc and Dec, which take the operand.
    case iCOM: WriteSreg(f::Com(s, 0xFF - a8), f::kArithNoH); break;
    case iNEG: WriteSreg(f::Neg(s, a8), f::kArith); break;
    case iMUL: WriteSreg(f::Mul(s, a8 * b8), f::kProduct); break;
    case iMULS: WriteSreg(f::Mul(s, static_cast<uint32_t>(static_cast<int8_t>(a) * static_cast<int8_t>(b))), f::kProduct); break;
    // The first factor is sign-extended from its low byte and the second stays unsigned: 0xFF and
    // 0x02 give -2, not 510.
    case iMULSU: WriteSreg(f::Mul(s, static_cast<uint32_t>(static_cast<int8_t>(a) * static_cast<int32_t>(b8))), f::kProduct); break;
    case iFMUL: WriteSreg(f::Fmul(s, a8 * b8), f::kProduct); break;
    case iFMULS: WriteSreg(f::Fmul(s, static_cast<uint32_t>(static_cast<int8_t>(a) * static_cast<int8_t>(b))), f::kProduct); break;
    case iFMULSU: WriteSreg(f::Fmul(s, static_cast<uint32_t>(static_cast<int8_t>(a) * static_cast<int32_t>(b8))), f::kProduct); break;
    case iLSL: WriteSreg(f::Lsl(s, a8), f::kArith); break;
    case iROL: WriteSreg(f::Rol(s, a8, c), f::kArith); break;
    case iROR: WriteSreg(f::Ror(s, a8, c), f::kArithNoH); break;
    case iASR: WriteSreg(f::Asr(s, a8), f::kArithNoH); break;
    case iLSR: WriteSreg(f::Lsr(s, a8), f::kArithNoH); break;
    // For BCLR and BSET, a is the flag number itself, from 0 for C to 7 for I.
    case iBCLR: SetFlag(static_cast<int>(a & 7), 0); break;
    case iBSET: SetFlag(static_cast<int>(a & 7), 1); break;
    // Here a is the register value and b the bit to copy into T, which is flag 6.
    case iBST: SetFlag(6, static_cast<int>((a >> (b & 7)) & 1)); break;
    case iCLC: SetFlag(0, 0); break;
    case iCLZ: SetFlag(1, 0); break;
    case iCLN: SetFlag(2, 0); break;
    case iCLV: SetFlag(3, 0); break;
    case iCLS: SetFlag(4, 0); break;
    case iCLH: SetFlag(5, 0); break;
    case iCLT: SetFlag(6, 0); break;
    case iCLI: SetFlag(7, 0); break;
    case iSEC: SetFlag(0, 1); break;
    case iSEZ: SetFlag(1, 1); break;
    case iSEN: SetFlag(2, 1); break;
    case iSEV: SetFlag(3, 1); break;
    case iSES: SetFlag(4, 1); break;
    case iSEH: SetFlag(5, 1); break;
    case iSET: SetFlag(6, 1); break;
    case iSEI: case iRETI: SetFlag(7, 1); break;
    // Other instruction types leave SREG as it is.
    default: break;
  }
}

// ---------------------------------------------------------------- handlers

int32_t TAvrCore::HAdc(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D5(op);
  // The carry is read before WriteSreg replaces it; the sum below needs the old one.
  const uint32_t a = R(d), b = R(R5(op)), c = SREG() & sfC;
  WriteSreg(f::Add(SREG(), a, b, c), f::kArith);
  SetR(d, a + b + c);
  return Next(1);
}

int32_t TAvrCore::HAdd(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D5(op);
  const uint32_t a = R(d), b = R(R5(op));
  WriteSreg(f::Add(SREG(), a, b, 0), f::kArith);
  SetR(d, a + b);
  return Next(1);
}

int32_t TAvrCore::HAdiw(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), p = Pair(op), k = K6(op);
  // The pair is low register first. R25:R24 = 0x00FF plus 1 gives 0x0100, stored as R24 = 0 and
  // R25 = 1; a sum of 0x10000 loses its top bit in the masks and leaves 0.
  const uint32_t a = R(p) | R(p + 1) << 8;
  const uint32_t r = a + k;
  WriteSreg(f::Adiw(SREG(), a, k), f::kArithNoH);
  SetR(p, r & 0xFF);
  SetR(p + 1, (r >> 8) & 0xFF);
  return Next(2);
}

int32_t TAvrCore::HAnd(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D5(op);
  const uint32_t r = R(d) & R(R5(op));
  WriteSreg(f::Logic(SREG(), r, false), f::kLogic);
  SetR(d, r);
  return Next(1);
}

int32_t TAvrCore::HAndi(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D4(op);
  const uint32_t r = R(d) & K8(op);
  WriteSreg(f::Logic(SREG(), r, false), f::kLogic);
  SetR(d, r);
  return Next(1);
}

int32_t TAvrCore::HAsr(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D5(op), a = R(d);
  WriteSreg(f::Asr(SREG(), a), f::kArithNoH);
  // Bit 7 is put back so the sign survives: 0x82 (-126) becomes 0xC1 (-63).
  SetR(d, (a >> 1) | (a & 0x80));
  return Next(1);
}

int32_t TAvrCore::HBclr(const TDebugCodeStruct& rec) {
  const uint8_t m = static_cast<uint8_t>(1u << ((OpcodeValue(&rec) >> 4) & 7));
  // The mask serves twice, to clear the bit and to limit the write to it. For CLZ, 0x9498, the
  // field is 1 and the mask 2.
  WriteSreg(static_cast<uint8_t>(SREG() & ~m), m);
  return Next(1);
}

int32_t TAvrCore::HBset(const TDebugCodeStruct& rec) {
  const uint8_t m = static_cast<uint8_t>(1u << ((OpcodeValue(&rec) >> 4) & 7));
  WriteSreg(static_cast<uint8_t>(SREG() | m), m);
  return Next(1);
}

int32_t TAvrCore::HBld(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D5(op), b = B3(op);
  const uint32_t t = (SREG() & sfT) ? 1 : 0;
  SetR(d, (R(d) & ~(1u << b)) | (t << b));
  return Next(1);
}

int32_t TAvrCore::HBst(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  SetFlag(6, (R(D5(op)) >> B3(op)) & 1);
  return Next(1);
}

int32_t TAvrCore::HBrbc(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  // The whole opcode word is compared because the shortcut below holds only for these exact
  // registers and branch distances.
  const uint32_t word = op & 0xFFFF;
  if (word == 0xF7E1 || word == 0xF7F1) {
    // The counted delay loops: DEC R16 / BRNE .-2 (inner) and, around it,
    // DEC R17 / BRNE back to the inner loop (outer). Running them to their end
    // is done in one step with the exact cycle count.
    auto wordAt = [this](int64_t back) -> int64_t {
      const int64_t a = ProgramCounter * 2 - 2 * back;
      // Word 0 is not looked at, so a loop beginning there runs instruction by instruction. The -1
      // can never equal a 16-bit opcode.
      if (a <= 0) return -1;
      const TDebugCodeStruct* r = RecordAtWord(a / 2);
      return r ? static_cast<int64_t>(OpcodeValue(r) & 0xFFFF) : -1;
    };
    // Only from a state the loops themselves leave at this branch (Z clear,
    // the counter just decremented to a non-zero value, and for the outer
    // loop R16 emptied by the inner one) does the shortcut give what running
    // the loops gives; from any other state the branch runs as it is.
    const bool zClear = (SREG() & sfZ) == 0;
    if (word == 0xF7E1 && zClear && R(17) != 0 && R(16) == 0 && wordAt(1) == 0x951A &&
        wordAt(2) == 0xF7F1 && wordAt(3) == 0x950A) {
      // Each remaining count of R17 costs 770 cycles: 2 for this branch taken, 767 for an inner
      // loop starting from R16 = 0 (256 passes), and 1 for DEC R17. The final 1 is the branch not
      // taken.
      const int64_t cycles = 770 * static_cast<int64_t>(R(17)) + 1;
      SetR(17, 0);
      SetR(16, 0);
      // Leaves the flags as the last DEC from 1 to 0 would, with Z set, so the code after the loop
      // sees the same state.
      WriteSreg(f::Logic(SREG(), 0, false), f::kLogic);
      // The whole delay counts as one step, so it uses up one unit of the run commands' budgets.
      return Next(cycles);
    }
    if (word == 0xF7F1 && zClear && R(16) != 0 && wordAt(1) == 0x950A) {
      // Each count costs 2 cycles for the taken branch and 1 for DEC. With R16 = 5 that is 15,
      // plus 1 for the branch falling through, 16 in all.
      const int64_t cycles = 3 * static_cast<int64_t>(R(16)) + 1;
      SetR(16, 0);
      WriteSreg(f::Logic(SREG(), 0, false), f::kLogic);
      return Next(cycles);
    }
  }
  if ((SREG() >> (op & 7) & 1) == 0) {
    // The offset counts from the following instruction, hence the + 1: an offset of -2 lands one
    // word before the branch.
    ProgramCounter += K7(op) + 1;
    AddCycles(2);
    return 0;
  }
  return Next(1);
}

int32_t TAvrCore::HBrbs(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  if ((SREG() >> (op & 7) & 1) != 0) {
    ProgramCounter += K7(op) + 1;
    AddCycles(2);
    return 0;
  }
  return Next(1);
}

int32_t TAvrCore::HCall(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  // CALL takes two words, so the counter must pass both before it is pushed as the return address.
  ProgramCounter += 2;
  PushReturnAddress();
  ProgramCounter = K22(op);
  AddCycles(4 + x());
  return 0;
}

int32_t TAvrCore::HCbi(const TDebugCodeStruct& rec) {
  // The opcode holds a five-bit I/O address; the layout's base turns it into a data address, which
  // lets one handler serve both device layouts.
  const uint32_t op = OpcodeValue(&rec), a = FLayout.IoBase + A5(op);
  Wr(a, Rd(a) & ~(1u << B3(op)));
  return Next(2);
}

int32_t TAvrCore::HSbi(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), a = FLayout.IoBase + A5(op);
  Wr(a, Rd(a) | (1u << B3(op)));
  return Next(2);
}

int32_t TAvrCore::HClr(const TDebugCodeStruct& rec) {
  const uint32_t d = D5(OpcodeValue(&rec));
  WriteSreg(f::Logic(SREG(), 0, false), f::kLogic);
  SetR(d, 0);
  return Next(1);
}

int32_t TAvrCore::HCom(const TDebugCodeStruct& rec) {
  const uint32_t d = D5(OpcodeValue(&rec)), r = 0xFFu - R(d);
  WriteSreg(f::Com(SREG(), r), f::kArithNoH);
  SetR(d, r);
  return Next(1);
}

int32_t TAvrCore::HCp(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  // Compares exactly as SUB does but discards the difference, so only SREG changes.
  WriteSreg(f::Sub(SREG(), R(D5(op)), R(R5(op)), 0, false), f::kArith);
  return Next(1);
}

int32_t TAvrCore::HCpc(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  // The last argument marks the carry-chained form, also used by SBC and SBCI. On AVR these keep
  // the earlier Z when their own result is zero, so after a multi-byte compare Z speaks for the
  // whole number.
  WriteSreg(f::Sub(SREG(), R(D5(op)), R(R5(op)), SREG() & sfC, true), f::kArith);
  return Next(1);
}

int32_t TAvrCore::HCpi(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  WriteSreg(f::Sub(SREG(), R(D4(op)), K8(op), 0, false), f::kArith);
  return Next(1);
}

int32_t TAvrCore::HCpse(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  return Skip(R(D5(op)) == R(R5(op)));
}

int32_t TAvrCore::HDec(const TDebugCodeStruct& rec) {
  // The mask makes 0 wrap to 0xFF. The flag mask used here is the logic one, as DEC and INC do not
  // affect carry on AVR and can count inside a multi-byte addition.
  const uint32_t d = D5(OpcodeValue(&rec)), a = R(d), r = (a - 1) & 0xFF;
  WriteSreg(f::Dec(SREG(), a), f::kLogic);
  SetR(d, r);
  return Next(1);
}

int32_t TAvrCore::HInc(const TDebugCodeStruct& rec) {
  const uint32_t d = D5(OpcodeValue(&rec)), a = R(d), r = (a + 1) & 0xFF;
  WriteSreg(f::Inc(SREG(), a), f::kLogic);
  SetR(d, r);
  return Next(1);
}

int32_t TAvrCore::HEicall(const TDebugCodeStruct&) {
  // Refused before the counter or the stack is changed.
  if (FDevice.Lte64KW) return seEicallSmallFlash;
  ProgramCounter += 1;
  PushReturnAddress();
  // EIND supplies bits 16 and up of the word address: EIND = 1, R31 = 0x20 and R30 = 0x10 give
  // 0x012010.
  ProgramCounter = static_cast<int64_t>(Rd(FLayout.Eind)) << 16 | R(30) | R(31) << 8;
  AddCycles(4);
  return 0;
}

int32_t TAvrCore::HEijmp(const TDebugCodeStruct&) {
  ProgramCounter = static_cast<int64_t>(Rd(FLayout.Eind)) << 16 | R(30) | R(31) << 8;
  AddCycles(2);
  return 0;
}

int32_t TAvrCore::HIcall(const TDebugCodeStruct&) {
  ProgramCounter += 1;
  PushReturnAddress();
  // Two registers give a 16-bit word address, so the target lies in the first 64K words.
  ProgramCounter = R(30) | R(31) << 8;
  AddCycles(3 + x());
  return 0;
}

int32_t TAvrCore::HIjmp(const TDebugCodeStruct&) {
  ProgramCounter = R(30) | R(31) << 8;
  AddCycles(2);
  return 0;
}

int32_t TAvrCore::HElpm(const TDebugCodeStruct&) {
  // Program memory loads use byte addresses, while the indirect jumps read the same registers as a
  // word address.
  const int64_t z = static_cast<int64_t>(Rd(FLayout.RampZ)) << 16 | R(30) | R(31) << 8;
  SetR(0, static_cast<uint32_t>(ProgramByte(z)) & 0xFF);
  return Next(3);
}

int32_t TAvrCore::HElpmZ(const TDebugCodeStruct& rec) {
  const int64_t z = static_cast<int64_t>(Rd(FLayout.RampZ)) << 16 | R(30) | R(31) << 8;
  SetR(D5(OpcodeValue(&rec)), static_cast<uint32_t>(ProgramByte(z)) & 0xFF);
  return Next(3);
}

int32_t TAvrCore::HElpmZPlus(const TDebugCodeStruct& rec) {
  const int64_t z = static_cast<int64_t>(Rd(FLayout.RampZ)) << 16 | R(30) | R(31) << 8;
  SetR(D5(OpcodeValue(&rec)), static_cast<uint32_t>(ProgramByte(z)) & 0xFF);
  // The increment runs across all three bytes: 0x00FFFF becomes 0x010000, so RAMPZ turns 1 and
  // R31:R30 becomes 0. The pointer is written after the loaded byte and wins if the destination is
  // R30 or R31.
  const uint32_t n = static_cast<uint32_t>(z + 1);
  Wr(FLayout.RampZ, (n >> 16) & 0xFF);
  SetR(31, (n >> 8) & 0xFF);
  SetR(30, n & 0xFF);
  return Next(3);
}

int32_t TAvrCore::HEor(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D5(op);
  const uint32_t r = R(d) ^ R(R5(op));
  WriteSreg(f::Logic(SREG(), r, false), f::kLogic);
  SetR(d, r);
  return Next(1);
}

// The fractional products: flags from the product, R1:R0 the product shifted
// left by one.
int32_t TAvrCore::StoreFmul(int32_t p) {
  WriteSreg(f::Fmul(SREG(), static_cast<uint32_t>(p)), f::kProduct);
  // The shift is done unsigned so that a negative product is well defined. In 1.7 format 0x80 is
  // 1.0; 0x80 times 0x80 is 0x4000, doubled to 0x8000, which is 1.0 again in 1.15.
  const uint32_t r = static_cast<uint32_t>(p) * 2;
  SetR(0, r & 0xFF);
  SetR(1, (r >> 8) & 0xFF);
  return Next(2);
}

int32_t TAvrCore::HFmul(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  const int32_t p = static_cast<int32_t>(R(D3(op)) * R(R3(op)));
  return StoreFmul(p);
}

int32_t TAvrCore::HFmuls(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  const int32_t p = static_cast<int8_t>(R(D3(op))) * static_cast<int8_t>(R(R3(op)));
  return StoreFmul(p);
}

int32_t TAvrCore::HFmulsu(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  // The first factor is signed, the second unsigned, so swapping the operands changes the result.
  const int32_t p = static_cast<int8_t>(R(D3(op))) * static_cast<int32_t>(R(R3(op)));
  return StoreFmul(p);
}

int32_t TAvrCore::HIn(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  SetR(D5(op), Rd(FLayout.IoBase + A6(op)));
  return Next(1);
}

int32_t TAvrCore::HOut(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  Wr(FLayout.IoBase + A6(op), R(D5(op)));
  return Next(1);
}

int32_t TAvrCore::HJmp(const TDebugCodeStruct& rec) {
  ProgramCounter = K22(OpcodeValue(&rec));
  AddCycles(3);
  return 0;
}

// Mode: 0 plain, 1 post-increment, 2 pre-decrement, 3 displacement.
template <uint32_t Ptr, int Mode>
int32_t TAvrCore::HLd(const TDebugCodeStruct& rec) {
  // Ptr is the low register of the pointer, 26 for X, 28 for Y and 30 for Z. It and the mode are
  // template arguments chosen in the handler table, so the mode tests vanish at compile time.
  const uint32_t op = OpcodeValue(&rec), d = D5(op), ramp = RampOf(Ptr);
  int64_t p = Pointer(Ptr, ramp);
  if constexpr (Mode == 2) {
    p = DataAddress(p - 1);
    // The decremented pointer is stored before the load, so a load into a pointer register keeps
    // the loaded value; with post-increment the pointer is written last and wins.
    WritePointer(Ptr, ramp, p);
  }
  // The displacement shifts only this access; the pointer registers keep their value.
  if constexpr (Mode == 3) p = DataAddress(p + Q6(op));
  SetR(d, Rd(p));
  if constexpr (Mode == 1) WritePointer(Ptr, ramp, p + 1);
  return Next(2);
}

// Mirrors HLd, with the same modes. The stored register is read after a pre-decrement and before a
// post-increment, which matters when it is part of the pointer itself.
template <uint32_t Ptr, int Mode>
int32_t TAvrCore::HSt(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D5(op), ramp = RampOf(Ptr);
  int64_t p = Pointer(Ptr, ramp);
  if constexpr (Mode == 2) {
    p = DataAddress(p - 1);
    WritePointer(Ptr, ramp, p);
  }
  if constexpr (Mode == 3) p = DataAddress(p + Q6(op));
  Wr(p, R(d));
  if constexpr (Mode == 1) WritePointer(Ptr, ramp, p + 1);
  return Next(2);
}

int32_t TAvrCore::HLdi(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  SetR(D4(op), K8(op));
  return Next(1);
}

int32_t TAvrCore::HSer(const TDebugCodeStruct& rec) {
  SetR(D4(OpcodeValue(&rec)), 0xFF);
  return Next(1);
}

int32_t TAvrCore::HLds(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  // The second instruction word holds the address and sits in the upper half of the opcode value.
  // On extended devices RAMPD adds bits 16 to 23, so RAMPD = 1 and 0x2000 give 0x012000.
  int64_t a = op >> 16;
  if (FExtended) a |= static_cast<int64_t>(Rd(FLayout.RampD)) << 16;
  SetR(D5(op), Rd(a));
  // Next moves on a single word, so this two-word instruction advances the counter itself.
  ProgramCounter += 2;
  AddCycles(2);
  return 0;
}

int32_t TAvrCore::HSts(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  int64_t a = op >> 16;
  if (FExtended) a |= static_cast<int64_t>(Rd(FLayout.RampD)) << 16;
  Wr(a, R(D5(op)));
  ProgramCounter += 2;
  AddCycles(2);
  return 0;
}

int32_t TAvrCore::HLpm(const TDebugCodeStruct&) {
  SetR(0, static_cast<uint32_t>(ProgramByte(R(30) | R(31) << 8)) & 0xFF);
  return Next(3);
}

int32_t TAvrCore::HLpmZ(const TDebugCodeStruct& rec) {
  SetR(D5(OpcodeValue(&rec)), static_cast<uint32_t>(ProgramByte(R(30) | R(31) << 8)) & 0xFF);
  return Next(3);
}

int32_t TAvrCore::HLpmZPlus(const TDebugCodeStruct& rec) {
  const uint32_t z = R(30) | R(31) << 8;
  SetR(D5(OpcodeValue(&rec)), static_cast<uint32_t>(ProgramByte(z)) & 0xFF);
  // This form increments 16 bits only: Z = 0xFFFF wraps to 0 and no RAMP register is touched.
  SetR(31, ((z + 1) >> 8) & 0xFF);
  SetR(30, (z + 1) & 0xFF);
  return Next(3);
}

int32_t TAvrCore::HLsl(const TDebugCodeStruct& rec) {
  const uint32_t d = D5(OpcodeValue(&rec)), a = R(d);
  WriteSreg(f::Lsl(SREG(), a), f::kArith);
  SetR(d, (a << 1) & 0xFF);
  return Next(1);
}

int32_t TAvrCore::HLsr(const TDebugCodeStruct& rec) {
  const uint32_t d = D5(OpcodeValue(&rec)), a = R(d);
  WriteSreg(f::Lsr(SREG(), a), f::kArithNoH);
  SetR(d, a >> 1);
  return Next(1);
}

int32_t TAvrCore::HMov(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  SetR(D5(op), R(R5(op)));
  return Next(1);
}

int32_t TAvrCore::HMovw(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  // The four-bit fields number register pairs, so they are doubled: 0x01FC has fields 15 and 12
  // and copies R25:R24 to R31:R30.
  const uint32_t d = ((op >> 4) & 0x0F) * 2, r = (op & 0x0F) * 2;
  SetR(d, R(r));
  SetR(d + 1, R(r + 1));
  return Next(1);
}

// The integer products: flags from the product, R1:R0 its low 16 bits.
int32_t TAvrCore::StoreMul(int32_t p) {
  WriteSreg(f::Mul(SREG(), static_cast<uint32_t>(p)), f::kProduct);
  // A negative product is kept in two's complement: 0xFF times 0x02 under MULS is -2, or 0xFFFE,
  // giving R1 = 0xFF and R0 = 0xFE.
  SetR(0, static_cast<uint32_t>(p) & 0xFF);
  SetR(1, (static_cast<uint32_t>(p) >> 8) & 0xFF);
  return Next(2);
}

int32_t TAvrCore::HMul(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  const uint32_t p = static_cast<uint32_t>(R(D5(op))) * R(R5(op));
  return StoreMul(static_cast<int32_t>(p));
}

int32_t TAvrCore::HMuls(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  // The casts to int8_t give both factors their sign before the product is widened. The four-bit
  // register fields reach the upper half of the register file.
  const int32_t p = static_cast<int8_t>(R(D4(op))) * static_cast<int8_t>(R(R4(op)));
  return StoreMul(p);
}

int32_t TAvrCore::HMulsu(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  const int32_t p = static_cast<int8_t>(R(D3(op))) * static_cast<int32_t>(R(R3(op)));
  return StoreMul(p);
}

int32_t TAvrCore::HNeg(const TDebugCodeStruct& rec) {
  const uint32_t d = D5(OpcodeValue(&rec)), a = R(d);
  WriteSreg(f::Neg(SREG(), a), f::kArith);
  // Both 0 and 0x80 are their own negatives in eight bits and come out unchanged.
  SetR(d, (0u - a) & 0xFF);
  return Next(1);
}

int32_t TAvrCore::HNop(const TDebugCodeStruct&) { return Next(1); }

int32_t TAvrCore::HOr(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D5(op);
  const uint32_t r = R(d) | R(R5(op));
  WriteSreg(f::Logic(SREG(), r, false), f::kLogic);
  SetR(d, r);
  return Next(1);
}

int32_t TAvrCore::HOri(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D4(op);
  const uint32_t r = R(d) | K8(op);
  WriteSreg(f::Logic(SREG(), r, false), f::kLogic);
  SetR(d, r);
  return Next(1);
}

int32_t TAvrCore::HPop(const TDebugCodeStruct& rec) {
  // POP raises SP before reading, the counterpart of PUSH, which writes first and lowers SP
  // afterwards.
  const int64_t sp = (static_cast<int64_t>(SP()) + 1) & 0xFFFF;
  SetSP(sp);
  SetR(D5(OpcodeValue(&rec)), Rd(sp));
  return Next(2);
}

// PUSH and POP do not touch CallStack, so saved registers never count as call depth for the
// stepping commands.
int32_t TAvrCore::HPush(const TDebugCodeStruct& rec) {
  const int64_t sp = SP();
  Wr(sp, R(D5(OpcodeValue(&rec))));
  SetSP(sp - 1);
  return Next(2);
}

int32_t TAvrCore::HRcall(const TDebugCodeStruct& rec) {
  const int64_t k = K12(OpcodeValue(&rec));
  // After this the counter is both the return address to push and the base for the offset, so it
  // must be advanced before either use.
  ProgramCounter += 1;
  PushReturnAddress();
  ProgramCounter += k;
  AddCycles(3 + x());
  return 0;
}

int32_t TAvrCore::HRet(const TDebugCodeStruct&) {
  PopReturnAddress();
  AddCycles(4 + x());
  return 0;
}

int32_t TAvrCore::HReti(const TDebugCodeStruct&) {
  SetFlag(7, 1);
  PopReturnAddress();
  AddCycles(4 + x());
  return 0;
}

int32_t TAvrCore::HRjmp(const TDebugCodeStruct& rec) {
  // An offset of -1 cancels the + 1 and makes the instruction jump to itself.
  ProgramCounter += K12(OpcodeValue(&rec)) + 1;
  AddCycles(2);
  return 0;
}

int32_t TAvrCore::HRol(const TDebugCodeStruct& rec) {
  // The old carry becomes the new bit 0, so it is taken before the flags are written. 0x81 with
  // carry clear gives 0x02 and sets carry.
  const uint32_t d = D5(OpcodeValue(&rec)), a = R(d), c = SREG() & sfC;
  WriteSreg(f::Rol(SREG(), a, c), f::kArith);
  SetR(d, ((a << 1) | c) & 0xFF);
  return Next(1);
}

int32_t TAvrCore::HRor(const TDebugCodeStruct& rec) {
  const uint32_t d = D5(OpcodeValue(&rec)), a = R(d), c = SREG() & sfC;
  WriteSreg(f::Ror(SREG(), a, c), f::kArithNoH);
  // The old carry enters at bit 7, so LSR on a high byte followed by ROR on the low byte shifts a
  // 16-bit number.
  SetR(d, (a >> 1) | (c << 7));
  return Next(1);
}

int32_t TAvrCore::HSbc(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D5(op);
  const uint32_t a = R(d), b = R(R5(op)), c = SREG() & sfC;
  WriteSreg(f::Sub(SREG(), a, b, c, true), f::kArith);
  // The borrow links bytes: for 0x0100 - 0x0001 the low byte gives 0xFF with carry set, and here 1
  // - 0 - 1 gives 0.
  SetR(d, (a - b - c) & 0xFF);
  return Next(1);
}

int32_t TAvrCore::HSbci(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D4(op);
  const uint32_t a = R(d), b = K8(op), c = SREG() & sfC;
  WriteSreg(f::Sub(SREG(), a, b, c, true), f::kArith);
  SetR(d, (a - b - c) & 0xFF);
  return Next(1);
}

int32_t TAvrCore::HSub(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D5(op);
  const uint32_t a = R(d), b = R(R5(op));
  WriteSreg(f::Sub(SREG(), a, b, 0, false), f::kArith);
  SetR(d, (a - b) & 0xFF);
  return Next(1);
}

int32_t TAvrCore::HSubi(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), d = D4(op);
  const uint32_t a = R(d), b = K8(op);
  WriteSreg(f::Sub(SREG(), a, b, 0, false), f::kArith);
  SetR(d, (a - b) & 0xFF);
  return Next(1);
}

int32_t TAvrCore::HSbic(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  return Skip(((Rd(FLayout.IoBase + A5(op)) >> B3(op)) & 1) == 0);
}

int32_t TAvrCore::HSbis(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  return Skip(((Rd(FLayout.IoBase + A5(op)) >> B3(op)) & 1) != 0);
}

int32_t TAvrCore::HSbiw(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec), p = Pair(op), k = K6(op);
  const uint32_t a = R(p) | R(p + 1) << 8;
  // Going below zero wraps within 16 bits: 0 - 1 leaves 0xFFFF in the pair.
  const uint32_t r = (a - k) & 0xFFFF;
  WriteSreg(f::Sbiw(SREG(), a, k), f::kArithNoH);
  SetR(p, r & 0xFF);
  SetR(p + 1, (r >> 8) & 0xFF);
  return Next(2);
}

int32_t TAvrCore::HSbrc(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  return Skip(((R(D5(op)) >> B3(op)) & 1) == 0);
}

int32_t TAvrCore::HSbrs(const TDebugCodeStruct& rec) {
  const uint32_t op = OpcodeValue(&rec);
  return Skip(((R(D5(op)) >> B3(op)) & 1) != 0);
}

int32_t TAvrCore::HSwap(const TDebugCodeStruct& rec) {
  const uint32_t d = D5(OpcodeValue(&rec)), a = R(d);
  // Exchanges the two halves, so 0x3A becomes 0xA3. SREG is not written.
  SetR(d, ((a << 4) | (a >> 4)) & 0xFF);
  return Next(1);
}

int32_t TAvrCore::HTst(const TDebugCodeStruct& rec) {
  WriteSreg(f::Logic(SREG(), R(D5(OpcodeValue(&rec))), false), f::kLogic);
  return Next(1);
}

// Neither the counter nor the cycles move; Step reports the code.
int32_t TAvrCore::HNoHandler(const TDebugCodeStruct&) { return seNoHandler; }

}  // namespace qb

namespace qb {

// ---------------------------------------------------------------- run control

int32_t TAvrCore::Reset() {
  // Returns 0 on every path; a program whose entry is not found is made known through ReportError.
  // The memories and registers are cleared before the first step, so the start-up code begins from
  // zeros.
  StepArmed = 0;
  HardwareSession = 0;
  CallStack.Clear();
  // Makes the next command record its starting depth and line afresh in CommonStart.
  FreshStart = 1;
  SetPC(0);
  TotalCycles = 0;
  Memory.Clear();
  PreviousMemory.Clear();
  ResetRegisterFile();
  Step();  // the reset vector
  if (RecordIsEntry()) return 0;
  Running = 1;
  StepArmed = 1;
  const int32_t file = RecordFile();
  // The start-up code runs to the first routine entry of the reset vector's
  // file; a program without one ends after a bounded run with an error.
  for (int64_t n = 0;; ++n) {
    if (n >= ResetBudget) {
      ReportError(seNoEntry, "no routine entry reached within " + std::to_string(ResetBudget) + " instructions");
      break;
    }
    Step();
    // A breakpoint in the start-up code or a cleared Running flag ends the search before an entry
    // is reached.
    if (InstructionMode || !Running || CheckStop()) break;
    if (RecordFile() == file && RecordIsEntry()) break;
  }
  Running = 0;
  return 0;
}

void TAvrCore::CommonStart() {
  // The start depth and line are taken only when FreshStart is set. A command that returns 1 on an
  // exhausted budget does not call Finish, so calling it again goes on with the depth recorded at
  // first.
  StepArmed = 1;
  if (FreshStart) {
    StartDepth = CallStack.Count();
    FreshStart = 0;
    StartLine = CurrentLine;
    StartFileIndex = RecordFile();
  }
}

int32_t TAvrCore::StepOver() {
  CommonStart();
  CallStartFileIndex = RecordFile();
  CallStartLine = RecordLine();
  for (int32_t count = 0;;) {
    // The test is left out before the first instruction; otherwise a command begun on an address
    // breakpoint could never leave it.
    if (count > 0 && AddressBreakpointHit()) return Finish();
    Step();
    if (++count > kStepBudget) return 1;
    if (!Running || CheckStop()) return Finish();
    const int32_t depth = CallStack.Count();
    // In instruction mode one instruction is a full step, unless it entered a routine, in which
    // case running goes on until the depth is back.
    if (InstructionMode && depth <= StartDepth) return Finish();
    // Deeper than the start means inside a called routine, whose lines are not compared. Starting
    // at depth 2, a CALL gives 3 and the loop runs until the return brings back 2.
    if (depth > StartDepth) continue;
    if (RecordFile() != CallStartFileIndex || RecordLine() != CallStartLine) return Finish();
  }
}

int32_t TAvrCore::StepInto() {
  // Unlike the other commands this does not use CommonStart, so StartDepth stays as it was, and it
  // stops neither through CheckStop nor through Finish.
  StepArmed = 1;
  CallStartFileIndex = RecordFile();
  CallStartLine = RecordLine();
  StartLine = CurrentLine;
  StartFileIndex = CurrentFileIndex();
  for (int32_t count = 0;;) {
    if (count > 0 && AddressBreakpointHit()) return 0;
    Step();
    if (InstructionMode) return 0;
    if (++count > kStepIntoBudget) return 1;
    if (!Running) return 0;
    // The entry test is needed besides the line test, as a recursive call may arrive at a routine
    // without the line appearing to change.
    if (RecordFile() != CallStartFileIndex || RecordLine() != CallStartLine || RecordIsEntry()) return 0;
  }
}

int32_t TAvrCore::StepOut() {
  CommonStart();
  for (int32_t count = 0;;) {
    if (count > 0 && AddressBreakpointHit()) return Finish();
    Step();
    if (++count > kStepBudget) return 1;
    if (!Running || CheckStop()) return Finish();
    // Calls made on the way raise the depth and their returns lower it again; falling below the
    // start means the starting routine itself has returned.
    if (CallStack.Count() < StartDepth) return Finish();
  }
}

int32_t TAvrCore::Run() {
  CommonStart();
  for (int32_t count = 0;;) {
    if (count > 0 && AddressBreakpointHit()) return Finish();
    Step();
    if (++count > kRunBudget) return 1;
    // Here CheckStop runs before Running is tested, so its bookkeeping of the start line happens
    // even on the last step.
    if (CheckStop() || !Running) return Finish();
  }
}

int32_t TAvrCore::RunToLine(const std::string& path, int32_t target) {
  CommonStart();
  CallStartFileIndex = FileIndexOf(path);
  CallStartLine = target;
  for (int32_t count = 0;;) {
    // In instruction mode target is a byte address. It is tested before stepping, so a command
    // that already stands there finishes without running anything, whereas the line test below
    // needs at least one step.
    if (InstructionMode && ProgramCounter * 2 == target) return Finish();
    if (count > 0 && AddressBreakpointHit()) return Finish();
    Step();
    if (++count > kStepBudget) return 1;
    if (!Running || CheckStop()) return Finish();
    if (RecordFile() == CallStartFileIndex && RecordLine() == CallStartLine) return Finish();
  }
}

bool TAvrCore::CheckStop() {
  // Kind 0 breakpoints are matched by source line and unit name, Kind 1 by byte address. The
  // function also changes state, clearing the start line or instruction mode, so it is more than a
  // query.
  bool result = false;
  if (BreakpointSource)
    for (const TBreakPoint& b : *BreakpointSource)
      if (b.Enabled && b.Kind == 0 && b.Line == CurrentLine && platform::SameText(b.UnitName, CurrentFileName()))
        result = true;
  // The line where the command began does not stop it until the program
  // has gone on to another line of the same routine (or left the routine):
  // coming back into that line from a routine it calls is still the same
  // pass over it, while the line run anew by a deeper call (recursion)
  // stops at its breakpoint.
  if (StartLine != -1) {
    const int32_t depth = CallStack.Count();
    if (StartLine == CurrentLine && RecordFile() == StartFileIndex && depth == StartDepth) {
      result = false;  // still on the line where the command began
    } else if (depth <= StartDepth) {
      StartLine = -1;
      StartFileIndex = -1;
    }
  }
  // Stopping at a source line brings the debugger back from instruction stepping to line stepping.
  if (result && InstructionMode) InstructionMode = 0;
  return result;
}

// The breakpoint holds a byte address, so one at 0x20 matches a counter of 0x10. A hit also
// switches to instruction mode.
bool TAvrCore::AddressBreakpointHit() {
  if (!BreakpointSource) return false;
  for (const TBreakPoint& b : *BreakpointSource)
    if (b.Enabled && b.Kind == 1 && b.LineOrAddress == ProgramCounter * 2) {
      if (InstructionMode == 0) InstructionMode = 1;
      return true;
    }
  return false;
}

// Unlike CheckStop this changes nothing. An address breakpoint at the same position takes
// precedence and makes the answer false.
bool TAvrCore::LineBreakpointReached() {
  if (!BreakpointSource) return false;
  for (const TBreakPoint& b : *BreakpointSource)
    if (b.Enabled && b.Kind == 1 && b.LineOrAddress == ProgramCounter * 2) return false;
  // CheckStop sets StartFileIndex to -1 once the start line has been left, so the index must be
  // checked before it is used on FileNames.
  const bool startValid = StartFileIndex >= 0 && static_cast<size_t>(StartFileIndex) < FileNames.size();
  bool reached = false;
  for (const TBreakPoint& b : *BreakpointSource) {
    if (!b.Enabled || b.Kind != 0) continue;
    // An enabled breakpoint on the start line itself gives false at once, even if another one has
    // already matched the current line.
    if (startValid && b.Line == StartLine && platform::SameText(b.UnitName, FileNames[static_cast<size_t>(StartFileIndex)]))
      return false;
    if (b.Line == CurrentLine && platform::SameText(b.UnitName, CurrentFileName())) reached = true;
  }
  return reached;
}

void TAvrCore::UpdateInstructionMode() {
  // Before a command or Reset has armed stepping, breakpoints do not alter the mode.
  if (!StepArmed) return;
  if (InstructionMode == 1 && LineBreakpointReached()) {
    InstructionMode = 0;
    return;
  }
  // An address breakpoint at the present position turns instruction mode on, the reverse of the
  // line case above.
  if (InstructionMode == 0 && BreakpointSource)
    for (const TBreakPoint& b : *BreakpointSource)
      if (b.Enabled && b.Kind == 1 && b.LineOrAddress == ProgramCounter * 2) InstructionMode = 1;
}

}  // namespace qb
