// The fast run loop of the AVR cores. The program is predecoded once into a
// dense array with one entry per program word (operation, operands, length);
// the loop keeps the program counter, the cycle count and SREG in locals and
// dispatches through a table of label addresses. It does what Step does,
// instruction for instruction, without Step's bookkeeping: both take each
// instruction's effect from sim_effects and its flags from sim_flags, and the
// differential tests hold the two to the same results.
#include <cstring>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/flag_rules.h"
#include "compiler/sim/instruction_effects.h"
#include "compiler/sim/opcode_fields.h"

namespace qb {
namespace {

// The operations of the predecoded program, one per handler of Step (the
// instruction types that share a handler share an operation), plus the
// delay-loop branches, BREAK and SLEEP apart from NOP, an empty slot and a
// stop address.
#define QB_FAST_OPS(X)                                                                             \
  X(NoHandler) X(Gap) X(Stop) X(Adc) X(Add) X(Adiw) X(And) X(Andi) X(Asr) X(Bclr) X(Bset) X(Bld)  \
  X(Bst) X(Brbc) X(Brbs) X(DelayInner) X(DelayOuter) X(Call) X(Cbi) X(Sbi) X(Clr) X(Com) X(Cp)     \
  X(Cpc) X(Cpi) X(Cpse) X(Dec) X(Inc) X(Eicall) X(Eijmp) X(Icall) X(Ijmp) X(Elpm) X(ElpmZ)         \
  X(ElpmZPlus) X(Eor) X(Fmul) X(Fmuls) X(Fmulsu) X(In) X(Out) X(Jmp) X(Ld) X(LdInc) X(LdDec)      \
  X(Ldd) X(St) X(StInc) X(StDec) X(Std) X(Ldi) X(Ser) X(Lds) X(Sts) X(Lpm) X(LpmZ) X(LpmZPlus)     \
  X(Lsl) X(Lsr) X(Mov) X(Movw) X(Mul) X(Muls) X(Mulsu) X(Neg) X(Nop) X(Break) X(Sleep) X(Or)       \
  X(Ori) X(Pop) X(Push) X(Rcall) X(Ret) X(Reti) X(Rjmp) X(Rol) X(Ror) X(Sbc) X(Sbci) X(Sub)        \
  X(Subi) X(Sbic) X(Sbis) X(Sbiw) X(Sbrc) X(Sbrs) X(Swap) X(Tst)

enum TFastOpKind : uint8_t {
#define QB_ENUM(name) fo##name,
  QB_FAST_OPS(QB_ENUM)
#undef QB_ENUM
      foCount
};

using namespace sim_fields;
namespace E = sim_effects;

// The fast loop's machine as the instruction effects see it: SREG in a local
// of the loop, no previous values kept.
template <bool Xmega>
struct TFastMachine {
  static constexpr TAvrCoreLayout L = Xmega ? kXmegaLayout : kClassicLayout;
  static constexpr bool kKeepsPrevious = false;
  uint8_t* mem;
  uint8_t* regs;
  uint8_t& sreg;
  const TAvrCore& core;
  uint32_t dataSize;
  uint32_t mask;
  bool extended;

  uint8_t R(uint32_t n) const { return regs[n]; }
  void SetR(uint32_t n, uint32_t v) { regs[n] = static_cast<uint8_t>(v); }
  uint8_t Sreg() const { return sreg; }
  void SetSreg(uint8_t v, uint8_t) { sreg = v; }
  uint8_t Rd(uint32_t a) const {
    if (a >= dataSize) return 0;
    return a == L.Sreg ? sreg : mem[a];
  }
  void Wr(uint32_t a, uint32_t v) {
    if (a >= dataSize) return;
    mem[a] = static_cast<uint8_t>(v);
    if (a == L.Sreg) sreg = static_cast<uint8_t>(v);
  }
  uint32_t Pointer(uint32_t reg, uint32_t ramp) const {
    uint32_t v = regs[reg] | regs[reg + 1] << 8;
    if (extended) v |= static_cast<uint32_t>(mem[ramp]) << 16;
    return v;
  }
  void SetPointer(uint32_t reg, uint32_t ramp, uint32_t v) {
    regs[reg] = static_cast<uint8_t>(v);
    regs[reg + 1] = static_cast<uint8_t>(v >> 8);
    if (extended) mem[ramp] = static_cast<uint8_t>(v >> 16);
  }
  uint32_t DataAddress(uint32_t a) const { return a & mask; }
  uint32_t FarAddress(uint32_t k, uint32_t ramp) const {
    return extended ? k | static_cast<uint32_t>(mem[ramp]) << 16 : k;
  }
  uint32_t SP() const { return mem[L.Spl] | mem[L.Sph] << 8; }
  void SetSP(uint32_t v) {
    mem[L.Spl] = static_cast<uint8_t>(v);
    mem[L.Sph] = static_cast<uint8_t>(v >> 8);
  }
  int32_t ProgramByte(int64_t a) const { return core.ProgramByte(a); }
};

}  // namespace

void TAvrCore::Predecode() {
  const size_t size = CodeTable.size();
  const size_t words = (size + 1) / 2;
  FOps.assign(words, TFastOp{});
  auto opcodeWord = [&](int64_t word) -> int64_t {
    // The first opcode word of the record at a word address; -1 for none.
    const int64_t a = word * 2;
    if (a <= 0) return -1;
    const TDebugCodeStruct* r = RecordAtWord(word);
    return r ? static_cast<int64_t>(OpcodeValue(r) & 0xFFFF) : -1;
  };
  const int32_t io = static_cast<int32_t>(FLayout.IoBase);
  // Empty slots point to the next instruction (or past the end).
  int32_t next = static_cast<int32_t>(words);
  for (size_t wi = words; wi-- > 0;) {
    const TDebugCodeStruct* rec = CodeTable[2 * wi];
    TFastOp& e = FOps[wi];
    if (!rec) {
      e.Op = foGap;
      e.K = next;
      continue;
    }
    next = static_cast<int32_t>(wi);
    e.Words = rec->RecordLength < 3 ? 1 : 2;
    const uint32_t op = OpcodeValue(rec);
    const int64_t w = static_cast<int64_t>(wi);
    auto rr = [&](uint8_t kind, uint8_t d, uint8_t r) {
      e.Op = kind;
      e.D = d;
      e.R = r;
    };
    auto dk = [&](uint8_t kind, uint8_t d, int32_t k) {
      e.Op = kind;
      e.D = d;
      e.K = k;
    };
    // Pointer forms: R the pointer's low register, K the displacement and
    // the RAMP register's address in bits 23..16.
    auto ptr = [&](uint8_t kind, uint8_t reg, int32_t q) {
      const uint32_t ramp = reg == 26 ? FLayout.RampX : reg == 28 ? FLayout.RampY : FLayout.RampZ;
      e.Op = kind;
      e.D = D5(op);
      e.R = reg;
      e.K = q | static_cast<int32_t>(ramp << 16);
    };
    switch (rec->InstructionType) {
      case iADC: rr(foAdc, D5(op), R5(op)); break;
      case iADD: rr(foAdd, D5(op), R5(op)); break;
      case iADIW: dk(foAdiw, Pair(op), K6(op)); break;
      case iAND: rr(foAnd, D5(op), R5(op)); break;
      case iANDI: case iCBR: dk(foAndi, D4(op), K8(op)); break;
      case iASR: rr(foAsr, D5(op), 0); break;
      case iBCLR: case iCLC: case iCLH: case iCLI: case iCLN: case iCLS: case iCLT: case iCLV:
      case iCLZ:
        dk(foBclr, 0, 1 << ((op >> 4) & 7));
        break;
      case iBSET: case iSEC: case iSEH: case iSEI: case iSEN: case iSES: case iSET: case iSEV:
      case iSEZ:
        dk(foBset, 0, 1 << ((op >> 4) & 7));
        break;
      case iBLD: rr(foBld, D5(op), B3(op)); break;
      case iBST: rr(foBst, D5(op), B3(op)); break;
      case iBRBC: case iBRCC: case iBRGE: case iBRHC: case iBRID: case iBRNE: case iBRPL:
      case iBRSH: case iBRTC: case iBRVC: {
        e.Op = foBrbc;
        e.R = static_cast<uint8_t>(1u << (op & 7));
        e.K = K7(op) + 1;
        const uint32_t word = op & 0xFFFF;
        // The counted delay loops (see Step's branch handler).
        if (word == 0xF7E1 && opcodeWord(w - 1) == 0x951A && opcodeWord(w - 2) == 0xF7F1 &&
            opcodeWord(w - 3) == 0x950A)
          e.Op = foDelayOuter;
        else if (word == 0xF7F1 && opcodeWord(w - 1) == 0x950A)
          e.Op = foDelayInner;
        break;
      }
      case iBRBS: case iBRCS: case iBREQ: case iBRHS: case iBRIE: case iBRLO: case iBRLT:
      case iBRMI: case iBRTS: case iBRVS:
        e.Op = foBrbs;
        e.R = static_cast<uint8_t>(1u << (op & 7));
        e.K = K7(op) + 1;
        break;
      case iCALL: dk(foCall, 0, K22(op)); break;
      case iCBI: e.Op = foCbi; e.R = B3(op); e.K = io + A5(op); break;
      case iSBI: e.Op = foSbi; e.R = B3(op); e.K = io + A5(op); break;
      case iCLR: rr(foClr, D5(op), 0); break;
      case iCOM: rr(foCom, D5(op), 0); break;
      case iCP: rr(foCp, D5(op), R5(op)); break;
      case iCPC: rr(foCpc, D5(op), R5(op)); break;
      case iCPI: dk(foCpi, D4(op), K8(op)); break;
      case iCPSE: rr(foCpse, D5(op), R5(op)); break;
      case iDEC: rr(foDec, D5(op), 0); break;
      case iINC: rr(foInc, D5(op), 0); break;
      case iEICALL: e.Op = foEicall; break;
      case iEIJMP: e.Op = foEijmp; break;
      case iICALL: e.Op = foIcall; break;
      case iIJMP: e.Op = foIjmp; break;
      case iELPM: rr(foElpm, 0, 0); break;
      case iELPM_Z: rr(foElpmZ, D5(op), 0); break;
      case iELPM_ZPlus: rr(foElpmZPlus, D5(op), 0); break;
      case iEOR: rr(foEor, D5(op), R5(op)); break;
      case iFMUL: rr(foFmul, D3(op), R3(op)); break;
      case iFMULS: rr(foFmuls, D3(op), R3(op)); break;
      case iFMULSU: rr(foFmulsu, D3(op), R3(op)); break;
      case iIN: dk(foIn, D5(op), io + A6(op)); break;
      case iOUT: dk(foOut, D5(op), io + A6(op)); break;
      case iJMP: dk(foJmp, 0, K22(op)); break;
      case iLD_X: ptr(foLd, 26, 0); break;
      case iLD_XPlus: ptr(foLdInc, 26, 0); break;
      case iLD_MinusX: ptr(foLdDec, 26, 0); break;
      case iLD_Y: ptr(foLd, 28, 0); break;
      case iLD_YPlus: ptr(foLdInc, 28, 0); break;
      case iLD_MinusY: ptr(foLdDec, 28, 0); break;
      case iLDD_Y: ptr(foLdd, 28, Q6(op)); break;
      case iLD_Z: ptr(foLd, 30, 0); break;
      case iLD_ZPlus: ptr(foLdInc, 30, 0); break;
      case iLD_MinusZ: ptr(foLdDec, 30, 0); break;
      case iLDD_Z: ptr(foLdd, 30, Q6(op)); break;
      case iST_X: ptr(foSt, 26, 0); break;
      case iST_XPlus: ptr(foStInc, 26, 0); break;
      case iST_MinusX: ptr(foStDec, 26, 0); break;
      case iST_Y: ptr(foSt, 28, 0); break;
      case iST_YPlus: ptr(foStInc, 28, 0); break;
      case iST_MinusY: ptr(foStDec, 28, 0); break;
      case iSTD_Y: ptr(foStd, 28, Q6(op)); break;
      case iST_Z: ptr(foSt, 30, 0); break;
      case iST_ZPlus: ptr(foStInc, 30, 0); break;
      case iST_MinusZ: ptr(foStDec, 30, 0); break;
      case iSTD_Z: ptr(foStd, 30, Q6(op)); break;
      case iLDI: dk(foLdi, D4(op), K8(op)); break;
      case iSER: rr(foSer, D4(op), 0); break;
      case iLDS: dk(foLds, D5(op), static_cast<int32_t>(op >> 16)); break;
      case iSTS: dk(foSts, D5(op), static_cast<int32_t>(op >> 16)); break;
      case iLPM: rr(foLpm, 0, 0); break;
      case iLPM_Z: rr(foLpmZ, D5(op), 0); break;
      case iLPM_ZPlus: rr(foLpmZPlus, D5(op), 0); break;
      case iLSL: rr(foLsl, D5(op), 0); break;
      case iLSR: rr(foLsr, D5(op), 0); break;
      case iMOV: rr(foMov, D5(op), R5(op)); break;
      case iMOVW:
        rr(foMovw, static_cast<uint8_t>(((op >> 4) & 0x0F) * 2), static_cast<uint8_t>((op & 0x0F) * 2));
        break;
      case iMUL: rr(foMul, D5(op), R5(op)); break;
      case iMULS: rr(foMuls, D4(op), R4(op)); break;
      case iMULSU: rr(foMulsu, D3(op), R3(op)); break;
      case iNEG: rr(foNeg, D5(op), 0); break;
      case iNOP: case iSPM: case iWDR: e.Op = foNop; break;
      case iBREAK: e.Op = foBreak; break;
      case iSLEEP: e.Op = foSleep; break;
      case iOR: rr(foOr, D5(op), R5(op)); break;
      case iORI: case iSBR: dk(foOri, D4(op), K8(op)); break;
      case iPOP: rr(foPop, D5(op), 0); break;
      case iPUSH: rr(foPush, D5(op), 0); break;
      case iRCALL: dk(foRcall, 0, K12(op)); break;
      case iRET: e.Op = foRet; break;
      case iRETI: e.Op = foReti; break;
      case iRJMP: dk(foRjmp, 0, K12(op) + 1); break;
      case iROL: rr(foRol, D5(op), 0); break;
      case iROR: rr(foRor, D5(op), 0); break;
      case iSBC: rr(foSbc, D5(op), R5(op)); break;
      case iSBCI: dk(foSbci, D4(op), K8(op)); break;
      case iSUB: rr(foSub, D5(op), R5(op)); break;
      case iSUBI: dk(foSubi, D4(op), K8(op)); break;
      case iSBIC: e.Op = foSbic; e.R = B3(op); e.K = io + A5(op); break;
      case iSBIS: e.Op = foSbis; e.R = B3(op); e.K = io + A5(op); break;
      case iSBIW: dk(foSbiw, Pair(op), K6(op)); break;
      case iSBRC: rr(foSbrc, D5(op), B3(op)); break;
      case iSBRS: rr(foSbrs, D5(op), B3(op)); break;
      case iSWAP: rr(foSwap, D5(op), 0); break;
      case iTST: rr(foTst, D5(op), 0); break;
      default: e.Op = foNoHandler; break;  // SPM Z+, or a type outside the table
    }
  }
  FOpsFrom = CodeTable;
  FOpsGeneration = CodeGeneration();
  FOpsValid = true;
}

TExecuteResult TAvrCore::Execute(const TExecuteLimits& limits) {
  if (!FOpsValid || FOpsGeneration != CodeGeneration() || FOpsFrom != CodeTable) Predecode();
  // The change marks of a command compare with its start.
  std::memcpy(FPrev, FMem, static_cast<size_t>(FDataSize));
  if (FRegs != FMem) std::memcpy(FPrevRegs, FRegs, 32);
  // Stop addresses become stop operations for the length of the run.
  std::vector<std::pair<size_t, uint8_t>> patched;
  for (int64_t w : limits.StopWords) {
    if (w < 0 || static_cast<uint64_t>(w) >= FOps.size()) continue;
    TFastOp& e = FOps[static_cast<size_t>(w)];
    if (e.Op == foStop) continue;
    patched.emplace_back(static_cast<size_t>(w), e.Op);
    e.Op = foStop;
  }
  const TExecuteResult r = FLayout.IoBase == kXmegaLayout.IoBase ? ExecuteLoop<true>(limits)
                                                                 : ExecuteLoop<false>(limits);
  for (auto [w, op] : patched) FOps[w].Op = op;
  return r;
}

template <bool Xmega>
TExecuteResult TAvrCore::ExecuteLoop(const TExecuteLimits& limits) {
  constexpr TAvrCoreLayout L = Xmega ? kXmegaLayout : kClassicLayout;
  static const void* const kLabels[] = {
#define QB_LABEL(name) &&l##name,
      QB_FAST_OPS(QB_LABEL)
#undef QB_LABEL
  };
  static_assert(sizeof kLabels / sizeof kLabels[0] == foCount);

  uint8_t* const mem = FMem;
  uint8_t* const regs = FRegs;
  const TFastOp* const ops = FOps.data();
  const uint64_t words = FOps.size();
  const bool extended = FExtended;
  const uint32_t mask = static_cast<uint32_t>(FAddressMask);
  const bool small = FDevice.Lte64KW;
  const int64_t x = small ? 0 : 1;
  const int64_t budget = limits.Budget;
  const bool stopOnBreak = limits.StopOnBreak, stopOnSleep = limits.StopOnSleep;

  uint64_t pc = static_cast<uint64_t>(ProgramCounter);
  uint8_t sreg = mem[L.Sreg];
  int64_t cycles = TotalCycles;
  int64_t last = LastCycles;
  int64_t count = 0;
  int32_t depth = CallStack.Count();
  int32_t error = 0;
  bool fromGap = false;
  TExecuteStop reason = esBudget;
  const TFastOp* e = nullptr;
  const TFastOp* done = nullptr;      // the instruction before e
  const TFastOp* lastDone = nullptr;  // the last instruction run (or failed)

  // Data memory as the instructions see it; SREG lives in a local.
  TFastMachine<Xmega> m{mem, regs, sreg, *this, static_cast<uint32_t>(FDataSize), mask, extended};
  auto push = [&](uint64_t ret) __attribute__((always_inline)) {
    ++depth;
    E::PushReturn(m, static_cast<uint32_t>(ret), !small);
  };
  auto pop = [&]() __attribute__((always_inline)) -> uint64_t {
    if (depth > 0) --depth;
    return E::PopReturn(m, !small);
  };
  auto z = [&]() __attribute__((always_inline)) -> uint32_t { return regs[30] | regs[31] << 8; };

#define QB_DISPATCH()                      \
  do {                                     \
    if (count >= budget) goto lBudget;     \
    if (pc >= words) goto lOutside;        \
    done = e;                              \
    e = &ops[pc];                          \
    goto* kLabels[e->Op];                  \
  } while (0)
#define QB_DONE(c)    \
  do {                \
    last = (c);       \
    cycles += last;   \
    ++count;          \
    QB_DISPATCH();    \
  } while (0)
#define QB_NEXT(c) \
  do {             \
    pc += 1;       \
    QB_DONE(c);    \
  } while (0)
#define QB_FAIL(n) \
  do {             \
    error = (n);   \
    goto lError;   \
  } while (0)
#define QB_SKIP(cond)                                              \
  do {                                                             \
    if (!(cond)) QB_NEXT(1);                                       \
    const uint32_t w = pc + 1 < words ? ops[pc + 1].Words : 0;     \
    if (w == 0) QB_FAIL(seSkipWithoutTarget);                      \
    pc += 1 + w;                                                   \
    QB_DONE(1 + w);                                                \
  } while (0)

  QB_DISPATCH();

lNoHandler:
  QB_FAIL(seNoHandler);
lGap:
  pc = static_cast<uint64_t>(e->K);
  if (pc >= words) {
    fromGap = true;
    goto lOutside;
  }
  e = &ops[pc];
  goto* kLabels[e->Op];
lStop:
  reason = esAddress;
  lastDone = done;
  goto lEnd;
lAdc:
  E::Adc(m, e->D, regs[e->R]);
  QB_NEXT(1);
lAdd:
  E::Add(m, e->D, regs[e->R]);
  QB_NEXT(1);
lAdiw:
  E::Adiw(m, e->D, static_cast<uint32_t>(e->K));
  QB_NEXT(2);
lSbiw:
  E::Sbiw(m, e->D, static_cast<uint32_t>(e->K));
  QB_NEXT(2);
lAnd:
  E::And(m, e->D, regs[e->R]);
  QB_NEXT(1);
lAndi:
  E::And(m, e->D, static_cast<uint32_t>(e->K));
  QB_NEXT(1);
lOr:
  E::Or(m, e->D, regs[e->R]);
  QB_NEXT(1);
lOri:
  E::Or(m, e->D, static_cast<uint32_t>(e->K));
  QB_NEXT(1);
lEor:
  E::Eor(m, e->D, regs[e->R]);
  QB_NEXT(1);
lClr:
  E::Clr(m, e->D);
  QB_NEXT(1);
lTst:
  E::Tst(m, e->D);
  QB_NEXT(1);
lCom:
  E::Com(m, e->D);
  QB_NEXT(1);
lNeg:
  E::Neg(m, e->D);
  QB_NEXT(1);
lDec:
  E::Dec(m, e->D);
  QB_NEXT(1);
lInc:
  E::Inc(m, e->D);
  QB_NEXT(1);
lAsr:
  E::Asr(m, e->D);
  QB_NEXT(1);
lLsr:
  E::Lsr(m, e->D);
  QB_NEXT(1);
lLsl:
  E::Lsl(m, e->D);
  QB_NEXT(1);
lRol:
  E::Rol(m, e->D);
  QB_NEXT(1);
lRor:
  E::Ror(m, e->D);
  QB_NEXT(1);
lSwap:
  E::Swap(m, e->D);
  QB_NEXT(1);
lSub:
  E::Sub(m, e->D, regs[e->R]);
  QB_NEXT(1);
lSubi:
  E::Sub(m, e->D, static_cast<uint32_t>(e->K));
  QB_NEXT(1);
lSbc:
  E::Sbc(m, e->D, regs[e->R]);
  QB_NEXT(1);
lSbci:
  E::Sbc(m, e->D, static_cast<uint32_t>(e->K));
  QB_NEXT(1);
lCp:
  E::Cp(m, e->D, regs[e->R]);
  QB_NEXT(1);
lCpc:
  E::Cpc(m, e->D, regs[e->R]);
  QB_NEXT(1);
lCpi:
  E::Cp(m, e->D, static_cast<uint32_t>(e->K));
  QB_NEXT(1);
lMov:
  E::Mov(m, e->D, e->R);
  QB_NEXT(1);
lMovw:
  E::Movw(m, e->D, e->R);
  QB_NEXT(1);
lLdi:
  E::Ldi(m, e->D, static_cast<uint32_t>(e->K));
  QB_NEXT(1);
lSer:
  E::Ldi(m, e->D, 0xFF);
  QB_NEXT(1);
lMul:
  E::Product(m, E::Unsigned(m, e->D, e->R));
  QB_NEXT(2);
lMuls:
  E::Product(m, E::Signed(m, e->D, e->R));
  QB_NEXT(2);
lMulsu:
  E::Product(m, E::SignedUnsigned(m, e->D, e->R));
  QB_NEXT(2);
lFmul:
  E::FractionalProduct(m, E::Unsigned(m, e->D, e->R));
  QB_NEXT(2);
lFmuls:
  E::FractionalProduct(m, E::Signed(m, e->D, e->R));
  QB_NEXT(2);
lFmulsu:
  E::FractionalProduct(m, E::SignedUnsigned(m, e->D, e->R));
  QB_NEXT(2);
lBclr:
  E::Bclr(m, static_cast<uint8_t>(e->K));
  QB_NEXT(1);
lBset:
  E::Bset(m, static_cast<uint8_t>(e->K));
  QB_NEXT(1);
lBld:
  E::Bld(m, e->D, e->R);
  QB_NEXT(1);
lBst:
  E::Bst(m, e->D, e->R);
  QB_NEXT(1);
lDelayOuter:
  // DEC R16 / BRNE .-2 / DEC R17 / BRNE .-6 run to their end, from the state
  // the loops leave at this branch only.
  if (const int64_t c = E::FinishOuterDelay(m)) QB_NEXT(c);
  goto lBrbc;
lDelayInner:
  if (const int64_t c = E::FinishInnerDelay(m)) QB_NEXT(c);
  goto lBrbc;
lBrbc:
  if ((sreg & e->R) == 0) {
    pc += static_cast<uint64_t>(static_cast<int64_t>(e->K));
    QB_DONE(2);
  }
  QB_NEXT(1);
lBrbs:
  if ((sreg & e->R) != 0) {
    pc += static_cast<uint64_t>(static_cast<int64_t>(e->K));
    QB_DONE(2);
  }
  QB_NEXT(1);
lCpse:
  QB_SKIP(regs[e->D] == regs[e->R]);
lSbrc:
  QB_SKIP(((regs[e->D] >> e->R) & 1) == 0);
lSbrs:
  QB_SKIP(((regs[e->D] >> e->R) & 1) != 0);
lSbic:
  QB_SKIP(((mem[e->K] >> e->R) & 1) == 0);
lSbis:
  QB_SKIP(((mem[e->K] >> e->R) & 1) != 0);
lCbi:
  E::Cbi(m, static_cast<uint32_t>(e->K), e->R);
  QB_NEXT(2);
lSbi:
  E::Sbi(m, static_cast<uint32_t>(e->K), e->R);
  QB_NEXT(2);
lIn:
  E::In(m, e->D, static_cast<uint32_t>(e->K));
  QB_NEXT(1);
lOut:
  E::Out(m, static_cast<uint32_t>(e->K), e->D);
  QB_NEXT(1);
lRjmp:
  pc += static_cast<uint64_t>(static_cast<int64_t>(e->K));
  QB_DONE(2);
lJmp:
  pc = static_cast<uint64_t>(e->K);
  QB_DONE(3);
lIjmp:
  pc = z();
  QB_DONE(2);
lEijmp:
  pc = static_cast<uint64_t>(mem[L.Eind]) << 16 | z();
  QB_DONE(2);
lRcall:
  push(pc + 1);
  pc += 1 + static_cast<uint64_t>(static_cast<int64_t>(e->K));
  QB_DONE(3 + x);
lCall:
  push(pc + 2);
  pc = static_cast<uint64_t>(e->K);
  QB_DONE(4 + x);
lIcall:
  push(pc + 1);
  pc = z();
  QB_DONE(3 + x);
lEicall:
  if (small) QB_FAIL(seEicallSmallFlash);
  push(pc + 1);
  pc = static_cast<uint64_t>(mem[L.Eind]) << 16 | z();
  QB_DONE(4);
lRet:
  pc = pop();
  QB_DONE(4 + x);
lReti:
  E::Bset(m, sfI);
  pc = pop();
  QB_DONE(4 + x);
lPush:
  E::Push(m, e->D);
  QB_NEXT(2);
lPop:
  E::Pop(m, e->D);
  QB_NEXT(2);
lLd:
  E::Ld<E::pmPlain>(m, e->D, e->R, static_cast<uint32_t>(e->K) >> 16, static_cast<uint32_t>(e->K) & 0xFF);
  QB_NEXT(2);
lLdInc:
  E::Ld<E::pmPostIncrement>(m, e->D, e->R, static_cast<uint32_t>(e->K) >> 16, static_cast<uint32_t>(e->K) & 0xFF);
  QB_NEXT(2);
lLdDec:
  E::Ld<E::pmPreDecrement>(m, e->D, e->R, static_cast<uint32_t>(e->K) >> 16, static_cast<uint32_t>(e->K) & 0xFF);
  QB_NEXT(2);
lLdd:
  E::Ld<E::pmDisplacement>(m, e->D, e->R, static_cast<uint32_t>(e->K) >> 16, static_cast<uint32_t>(e->K) & 0xFF);
  QB_NEXT(2);
lSt:
  E::St<E::pmPlain>(m, e->D, e->R, static_cast<uint32_t>(e->K) >> 16, static_cast<uint32_t>(e->K) & 0xFF);
  QB_NEXT(2);
lStInc:
  E::St<E::pmPostIncrement>(m, e->D, e->R, static_cast<uint32_t>(e->K) >> 16, static_cast<uint32_t>(e->K) & 0xFF);
  QB_NEXT(2);
lStDec:
  E::St<E::pmPreDecrement>(m, e->D, e->R, static_cast<uint32_t>(e->K) >> 16, static_cast<uint32_t>(e->K) & 0xFF);
  QB_NEXT(2);
lStd:
  E::St<E::pmDisplacement>(m, e->D, e->R, static_cast<uint32_t>(e->K) >> 16, static_cast<uint32_t>(e->K) & 0xFF);
  QB_NEXT(2);
lLds:
  E::Lds(m, e->D, static_cast<uint32_t>(e->K), L.RampD);
  pc += 2;
  QB_DONE(2);
lSts:
  E::Sts(m, e->D, static_cast<uint32_t>(e->K), L.RampD);
  pc += 2;
  QB_DONE(2);
lLpm:
  E::Lpm<false, false>(m, 0, 0);
  QB_NEXT(3);
lLpmZ:
  E::Lpm<false, false>(m, e->D, 0);
  QB_NEXT(3);
lLpmZPlus:
  E::Lpm<false, true>(m, e->D, 0);
  QB_NEXT(3);
lElpm:
  E::Lpm<true, false>(m, 0, L.RampZ);
  QB_NEXT(3);
lElpmZ:
  E::Lpm<true, false>(m, e->D, L.RampZ);
  QB_NEXT(3);
lElpmZPlus:
  E::Lpm<true, true>(m, e->D, L.RampZ);
  QB_NEXT(3);
lNop:
  QB_NEXT(1);
lBreak:
  pc += 1;
  last = 1;
  cycles += 1;
  ++count;
  if (stopOnBreak) {
    reason = esBreak;
    lastDone = e;
    goto lEnd;
  }
  QB_DISPATCH();
lSleep:
  pc += 1;
  last = 1;
  cycles += 1;
  ++count;
  if (stopOnSleep) {
    reason = esSleep;
    lastDone = e;
    goto lEnd;
  }
  QB_DISPATCH();

lOutside:
  // Beyond the program: nothing to run. The counter moves to the end of the
  // code when a gap led there.
  error = sePcOutside;
  if (fromGap) pc = CodeTable.size() / 2;
  e = nullptr;
  goto lError;
lBudget:
  reason = esBudget;
  lastDone = e;
  goto lEnd;
lError:
  reason = esError;
  lastDone = e;
  goto lEnd;

#undef QB_DISPATCH
#undef QB_DONE
#undef QB_NEXT
#undef QB_FAIL
#undef QB_SKIP

lEnd:
  mem[L.Sreg] = sreg;
  ProgramCounter = static_cast<int64_t>(pc);
  TotalCycles = cycles;
  LastCycles = last;
  CallStack.SetCount(depth);
  if (lastDone) LastRecord = CodeTable[static_cast<size_t>(lastDone - ops) * 2];
  else if (reason == esError) LastRecord = nullptr;
  TExecuteResult result;
  result.Reason = reason;
  result.Error = error;
  result.Instructions = count;
  if (error != 0) ReportError(error);
  RefreshCurrent();
  return result;
}

template TExecuteResult TAvrCore::ExecuteLoop<false>(const TExecuteLimits&);
template TExecuteResult TAvrCore::ExecuteLoop<true>(const TExecuteLimits&);

}  // namespace qb
