// The AVR core simulator: one instruction per Step through a table of
// instruction handlers indexed by the record's instruction type. Registers,
// I/O registers and the status register live in data memory (classic core);
// time is counted in clock cycles per instruction.
//
// TAvrCore holds everything both cores share: the handler table, the stack and the program-memory reads. Where the cores differ (the
// data addresses of the I/O space, SREG, SP, EIND and the RAMP registers, and
// whether the register file lies in data memory) it works through a layout
// and a pair of register-file pointers that each core sets up.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/isa/instr_table.h"
#include "compiler/sim/debugger.h"
#include "compiler/sim/flag_rules.h"

namespace qb {

// Data addresses of the core registers.
struct TAvrCoreLayout {
  uint32_t IoBase;  // data address of I/O register 0 as IN, OUT, SBI, CBI, SBIC, SBIS address it
  uint32_t RampD;
  uint32_t RampX;
  uint32_t RampY;
  uint32_t RampZ;
  uint32_t Eind;
  uint32_t Spl;
  uint32_t Sph;
  uint32_t Sreg;
};

// Classic core: registers at 0x00-0x1F, I/O from 0x20.
constexpr TAvrCoreLayout kClassicLayout{0x20, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F};
// XMEGA core: the register file lies apart; I/O address = data address.
constexpr TAvrCoreLayout kXmegaLayout{0x00, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Why Execute returned.
enum TExecuteStop : int32_t {
  esBudget = 0,   // the instruction budget ran out
  esBreak = 1,    // a BREAK was executed
  esSleep = 2,    // a SLEEP was executed
  esAddress = 3,  // the program counter reached a stop address (not executed)
  esError = 4,    // an instruction failed (Error holds its number)
};

struct TExecuteLimits {
  int64_t Budget = INT64_MAX;  // instructions
  bool StopOnBreak = true;
  bool StopOnSleep = true;
  // Word addresses at which the run stops before executing the instruction
  // there (also before the first instruction of the run).
  std::vector<int64_t> StopWords;
};

struct TExecuteResult {
  TExecuteStop Reason = esBudget;
  int32_t Error = 0;
  int64_t Instructions = 0;  // instructions executed (a failed one not counted)
};

// One program word predecoded for Execute: the address of the run loop's
// code for the operation (filled in by the run loop), the operation, its
// operands, and the length of the instruction in words (0: an empty slot).
struct TFastOp {
  const void* Label = nullptr;
  uint8_t Op = 0;
  uint8_t D = 0;
  uint8_t R = 0;
  uint8_t Words = 0;
  int32_t K = 0;
};

// The call stack of the step commands: each call adds an entry, each return
// removes one; only the count is read.
class TCallStack {
 public:
  int32_t Count() const { return FCount; }
  void Add() { ++FCount; }
  void RemoveFirst() {
    if (FCount > 0) --FCount;
  }
  void Clear() { FCount = 0; }
  void SetCount(int32_t count) { FCount = count; }

 private:
  int32_t FCount = 0;
};

class TAvrCore : public TAbstractDebuger {
 public:
  using THandler = int32_t (TAvrCore::*)(const TDebugCodeStruct&);
  // One slot per possible type byte; the instruction table fills 0..135, the
  // other slots (SPM Z+ and types outside the table) report seNoHandler.
  static constexpr int kHandlerSlots = 256;

  int32_t Step() override;

  // Runs instructions without the bookkeeping of Step: no previous values
  // (PreviousMemory and the register comparison copy are taken as a snapshot
  // at the start instead), no current record per instruction. At the end the
  // machine is exactly where the same instructions run by Step leave it:
  // registers, memory, program counter, cycles (TotalCycles and LastCycles),
  // call-stack depth, LastRecord and the current record. A failed instruction
  // is reported as Step reports it.
  TExecuteResult Execute(const TExecuteLimits& limits);
  // Builds the predecoded program from the code table. Execute does it by
  // itself when the code table changed since the last time.
  void Predecode();

  // --- run control
  int32_t Reset() override;
  int32_t StepOver() override;
  int32_t StepInto() override;
  int32_t StepOut() override;
  int32_t Run() override;
  int32_t RunToLine(const std::string& path, int32_t target) override;
  bool CheckStop() override;
  void UpdateInstructionMode() override;
  // An enabled address breakpoint at the program counter; switches to
  // instruction mode when it hits.
  bool AddressBreakpointHit();
  bool LineBreakpointReached();
  // Instructions per call of the commands.
  static constexpr int32_t kRunBudget = 400;
  static constexpr int32_t kStepIntoBudget = 800;
  static constexpr int32_t kStepBudget = 1800;

  // Sets the SREG bits the instruction type defines, from the operands the
  // handler read (register bytes, the register pair of ADIW/SBIW, a constant
  // or a bit number).
  void UpdateFlags(uint32_t a, uint32_t b, int type);
  int32_t GetFlag(int bit) const { return (FMem[FLayout.Sreg] >> bit) & 1; }
  // One write of SREG, setting or clearing one bit.
  void SetFlag(int bit, int value) {
    const uint8_t m = static_cast<uint8_t>(1u << bit);
    WriteSreg(static_cast<uint8_t>(value ? SREG() | m : SREG() & ~m), m);
  }

  // The record's opcode bytes joined little-endian; 0 for no record.
  static uint32_t OpcodeValue(const TDebugCodeStruct* record) {
    if (!record) return 0;
    uint32_t v;
    std::memcpy(&v, record->Opcode, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
  }
  int32_t PCByteAddress() const { return static_cast<int32_t>(ProgramCounter * 2); }
  // The code-table slot of a word address; nullptr when it is empty or
  // outside the table.
  const TDebugCodeStruct* RecordAtWord(int64_t word) const {
    const uint64_t a = static_cast<uint64_t>(word) * 2;
    return word >= 0 && a < CodeTable.size() ? CodeTable[a] : nullptr;
  }
  // One byte of program memory; -1 when no instruction covers the address.
  int32_t ProgramByte(int64_t byteAddress) const;

  void PushReturnAddress();
  void PopReturnAddress();

  // The device's interrupt vectors (word addresses) and the words of one
  // vector; the debugger front end gives them from the device model.
  std::vector<int64_t> InterruptVectors;
  int32_t InterruptVectorWords = 2;
  // True when the vector holds a handler: anything but the jump to address
  // 0 an unused vector holds (a vector without an instruction counts as one).
  // False for an address that is no interrupt vector.
  bool HasInterruptHandler(int64_t vector) const;
  // Enters the interrupt at the vector as the core does (return address
  // pushed, 4 cycles, 5 on devices with more than 64K words of flash), runs
  // the vector's jump and steps into the handler's first source line.
  void JumpToAddress(int64_t vector);

  const TDebugCodeStruct* CurrentRecord = nullptr;
  // The record the last Step ran (also when it failed); nullptr when the
  // program counter lay beyond the code.
  const TDebugCodeStruct* LastRecord = nullptr;
  uint8_t FreshStart = 0;
  int32_t StartDepth = 0;
  int32_t CallStartFileIndex = 0;
  int32_t CallStartLine = 0;
  TCallStack CallStack;

  // The register file (R0..R31) as the core sees it.
  uint8_t Register(int n) const { return FRegs[n & 31]; }
  // Stack pointer and status register.
  uint16_t SP() const {
    return static_cast<uint16_t>(FMem[FLayout.Spl] | FMem[FLayout.Sph] << 8);
  }
  uint8_t SREG() const { return FMem[FLayout.Sreg]; }
  const TAvrCoreLayout& Layout() const { return FLayout; }

 protected:
  TAvrCore(const TSimDevice& device, const TAvrCoreLayout& layout);
  // Points the core at its register file: the register bytes and the bytes
  // holding each register's value before its last write.
  void SetRegisterFile(uint8_t* regs, uint8_t* previous) {
    FRegs = regs;
    FPrevRegs = previous;
  }
  // What Reset does to a register file apart from data memory.
  virtual void ResetRegisterFile() {}

 private:
  void FillHandlerTable();
  // File index and line of the current record; -1 and 0 without one.
  int32_t RecordFile() const { return CurrentRecord ? static_cast<uint16_t>(CurrentRecord->FileIndex) : -1; }
  int32_t RecordLine() const { return CurrentRecord ? static_cast<uint16_t>(CurrentRecord->Line) : 0; }
  bool RecordIsEntry() const { return CurrentRecord && CurrentRecord->Flags == EntryMarker; }
  void CommonStart();
  int32_t Finish() {
    FreshStart = 1;
    return 0;
  }
  template <bool Xmega>
  TExecuteResult ExecuteLoop(const TExecuteLimits& limits);
  // The record the next Step runs: the one at the program counter, or after
  // the gap that follows it.
  void RefreshCurrent();

  // --- memory
  uint8_t Rd(int64_t a) const { return static_cast<uint64_t>(a) < static_cast<uint64_t>(FDataSize) ? FMem[a] : 0; }
  void Wr(int64_t a, uint32_t v) {
    if (static_cast<uint64_t>(a) < static_cast<uint64_t>(FDataSize)) {
      FPrev[a] = FMem[a];
      FMem[a] = static_cast<uint8_t>(v);
    }
  }
  uint8_t R(uint32_t n) const { return FRegs[n]; }
  void SetR(uint32_t n, uint32_t v) {
    FPrevRegs[n] = FRegs[n];
    FRegs[n] = static_cast<uint8_t>(v);
  }
  void SetSP(int64_t sp) {
    Wr(FLayout.Spl, static_cast<uint32_t>(sp) & 0xFF);
    Wr(FLayout.Sph, (static_cast<uint32_t>(sp) >> 8) & 0xFF);
  }
  int64_t Pointer(uint32_t reg, uint32_t ramp) const {
    int64_t v = R(reg) | R(reg + 1) << 8;
    if (FExtended) v |= static_cast<int64_t>(Rd(ramp)) << 16;
    return v;
  }
  // A data address as the pointer arithmetic leaves it: 16 bits wide, or 24
  // with extended data addressing.
  int64_t DataAddress(int64_t a) const { return a & FAddressMask; }
  void WritePointer(uint32_t reg, uint32_t ramp, int64_t v) {
    SetR(reg, static_cast<uint32_t>(v) & 0xFF);
    SetR(reg + 1, (static_cast<uint32_t>(v) >> 8) & 0xFF);
    if (FExtended) Wr(ramp, (static_cast<uint32_t>(v) >> 16) & 0xFF);
  }
  uint32_t RampOf(uint32_t reg) const {
    return reg == 26 ? FLayout.RampX : reg == 28 ? FLayout.RampY : FLayout.RampZ;
  }

  // --- flags
  // Writes SREG (value) as a sequence of single-bit writes of the bits of
  // mask would, lowest bit first: the previous-value byte ends as it was
  // before the write of the last (highest) bit.
  void WriteSreg(uint8_t value, uint8_t mask) {
    const uint32_t a = FLayout.Sreg;
    const uint8_t last = std::bit_floor(mask);
    FPrev[a] = static_cast<uint8_t>((value & ~last) | (FMem[a] & last));
    FMem[a] = value;
  }
  int32_t StoreFmul(int32_t p);
  int32_t StoreMul(int32_t p);

  int32_t Next(int64_t cycles) {
    ProgramCounter += 1;
    AddCycles(cycles);
    return 0;
  }
  int32_t Skip(bool condition);
  int x() const { return FDevice.Lte64KW ? 0 : 1; }

  // --- handlers
  int32_t HAdc(const TDebugCodeStruct& r);
  int32_t HAdd(const TDebugCodeStruct& r);
  int32_t HAdiw(const TDebugCodeStruct& r);
  int32_t HAnd(const TDebugCodeStruct& r);
  int32_t HAndi(const TDebugCodeStruct& r);
  int32_t HAsr(const TDebugCodeStruct& r);
  int32_t HBclr(const TDebugCodeStruct& r);
  int32_t HBld(const TDebugCodeStruct& r);
  int32_t HBrbc(const TDebugCodeStruct& r);
  int32_t HBrbs(const TDebugCodeStruct& r);
  int32_t HBset(const TDebugCodeStruct& r);
  int32_t HBst(const TDebugCodeStruct& r);
  int32_t HCall(const TDebugCodeStruct& r);
  int32_t HCbi(const TDebugCodeStruct& r);
  int32_t HClr(const TDebugCodeStruct& r);
  int32_t HCom(const TDebugCodeStruct& r);
  int32_t HCp(const TDebugCodeStruct& r);
  int32_t HCpc(const TDebugCodeStruct& r);
  int32_t HCpi(const TDebugCodeStruct& r);
  int32_t HCpse(const TDebugCodeStruct& r);
  int32_t HDec(const TDebugCodeStruct& r);
  int32_t HEicall(const TDebugCodeStruct& r);
  int32_t HEijmp(const TDebugCodeStruct& r);
  int32_t HElpm(const TDebugCodeStruct& r);
  int32_t HElpmZ(const TDebugCodeStruct& r);
  int32_t HElpmZPlus(const TDebugCodeStruct& r);
  int32_t HEor(const TDebugCodeStruct& r);
  int32_t HFmul(const TDebugCodeStruct& r);
  int32_t HFmuls(const TDebugCodeStruct& r);
  int32_t HFmulsu(const TDebugCodeStruct& r);
  int32_t HIcall(const TDebugCodeStruct& r);
  int32_t HIjmp(const TDebugCodeStruct& r);
  int32_t HIn(const TDebugCodeStruct& r);
  int32_t HInc(const TDebugCodeStruct& r);
  int32_t HJmp(const TDebugCodeStruct& r);
  template <uint32_t Ptr, int Mode>
  int32_t HLd(const TDebugCodeStruct& r);
  template <uint32_t Ptr, int Mode>
  int32_t HSt(const TDebugCodeStruct& r);
  int32_t HLdi(const TDebugCodeStruct& r);
  int32_t HLds(const TDebugCodeStruct& r);
  int32_t HLpm(const TDebugCodeStruct& r);
  int32_t HLpmZ(const TDebugCodeStruct& r);
  int32_t HLpmZPlus(const TDebugCodeStruct& r);
  int32_t HLsl(const TDebugCodeStruct& r);
  int32_t HLsr(const TDebugCodeStruct& r);
  int32_t HMov(const TDebugCodeStruct& r);
  int32_t HMovw(const TDebugCodeStruct& r);
  int32_t HMul(const TDebugCodeStruct& r);
  int32_t HMuls(const TDebugCodeStruct& r);
  int32_t HMulsu(const TDebugCodeStruct& r);
  int32_t HNeg(const TDebugCodeStruct& r);
  int32_t HNop(const TDebugCodeStruct& r);
  int32_t HOr(const TDebugCodeStruct& r);
  int32_t HOri(const TDebugCodeStruct& r);
  int32_t HOut(const TDebugCodeStruct& r);
  int32_t HPop(const TDebugCodeStruct& r);
  int32_t HPush(const TDebugCodeStruct& r);
  int32_t HRcall(const TDebugCodeStruct& r);
  int32_t HRet(const TDebugCodeStruct& r);
  int32_t HReti(const TDebugCodeStruct& r);
  int32_t HRjmp(const TDebugCodeStruct& r);
  int32_t HRol(const TDebugCodeStruct& r);
  int32_t HRor(const TDebugCodeStruct& r);
  int32_t HSbc(const TDebugCodeStruct& r);
  int32_t HSbci(const TDebugCodeStruct& r);
  int32_t HSbi(const TDebugCodeStruct& r);
  int32_t HSbic(const TDebugCodeStruct& r);
  int32_t HSbis(const TDebugCodeStruct& r);
  int32_t HSbiw(const TDebugCodeStruct& r);
  int32_t HSbrc(const TDebugCodeStruct& r);
  int32_t HSbrs(const TDebugCodeStruct& r);
  int32_t HSer(const TDebugCodeStruct& r);
  int32_t HSts(const TDebugCodeStruct& r);
  int32_t HSub(const TDebugCodeStruct& r);
  int32_t HSubi(const TDebugCodeStruct& r);
  int32_t HSwap(const TDebugCodeStruct& r);
  int32_t HTst(const TDebugCodeStruct& r);
  int32_t HNoHandler(const TDebugCodeStruct& r);

  std::array<THandler, kHandlerSlots> Handlers{};
  TAvrCoreLayout FLayout;
  bool FExtended = false;
  int64_t FAddressMask = 0xFFFF;
  uint8_t* FMem = nullptr;   // Memory's bytes 0..DataSize() - 1
  uint8_t* FPrev = nullptr;  // PreviousMemory's bytes 0..DataSize() - 1
  uint8_t* FRegs = nullptr;
  uint8_t* FPrevRegs = nullptr;

  // The predecoded program: one entry per word of the code table and two
  // past its end that stand for the addresses beyond the program, and the
  // table it was built from.
  std::vector<TFastOp> FOps;
  std::vector<const TDebugCodeStruct*> FOpsFrom;
  uint64_t FOpsGeneration = 0;
  bool FOpsValid = false;
  // The label table the Label fields were taken from (one per loop variant).
  const void* const* FOpsLabels = nullptr;
};

// The classic AVR core (ATtiny, ATmega, AT90).
class TAVRSimulator final : public TAvrCore {
 public:
  explicit TAVRSimulator(const TSimDevice& device);
};

// The XMEGA core: the classic core's instructions, flags and timing with the
// register file apart from data memory and the I/O space at data address 0
// (SREG at 0x3F, SP at 0x3D/0x3E, EIND at 0x3C, RAMPD/X/Y/Z at 0x38-0x3B).
class TAVRXmegaSimulator final : public TAvrCore {
 public:
  explicit TAVRXmegaSimulator(const TSimDevice& device);

  uint8_t RegisterValue(int32_t reg) const { return Registers[reg & 31]; }
  void SetRegister(int32_t reg, uint8_t value) {
    PreviousRegisters[reg & 31] = Registers[reg & 31];
    Registers[reg & 31] = value;
  }
  // The comparison copy takes the register file as it is now.
  void SnapshotRegisters() override;
  bool RegisterChanged(int32_t reg) const { return PreviousRegisters[reg & 31] != Registers[reg & 31]; }

  uint8_t Registers[32] = {};
  uint8_t PreviousRegisters[32] = {};

 protected:
  // Reset also clears the register file and its comparison copy, as the
  // classic core's Reset clears the registers in data memory.
  void ResetRegisterFile() override;
};

// The core for the device: the XMEGA core when the device has one.
std::unique_ptr<TAvrCore> CreateSimulator(const TSimDevice& device);

}  // namespace qb
