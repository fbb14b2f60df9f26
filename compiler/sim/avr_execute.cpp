// The fast run loop of the AVR cores. The program is predecoded once into a
// dense array with one entry per program word (operation, operands, length,
// and the address of the loop's code for the operation); the loop walks a
// pointer through that array, keeps SREG, the cycle count and the budget
// left in locals, and jumps straight to each entry's code. An instruction
// sets its flags from a table of the bits it writes. It does what Step does,
// instruction for instruction, without Step's bookkeeping; the differential
// tests hold the two to the same results.
#include <cstring>

#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/flag_rules.h"
#include "compiler/sim/opcode_fields.h"

namespace qb {
namespace {

// The operations of the predecoded program, one per handler of Step (the
// instruction types that share a handler share an operation), plus the
// delay-loop branches, BREAK and SLEEP apart from NOP, an empty slot, a
// stop address and the words beyond the program.
#define QB_FAST_OPS(X)                                                                             \
  X(NoHandler) X(Gap) X(Stop) X(Adc) X(Add) X(Adiw) X(And) X(Andi) X(Asr) X(Bclr) X(Bset) X(Bld)  \
  X(Bst) X(Brbc) X(Brbs) X(DelayInner) X(DelayOuter) X(Call) X(Cbi) X(Sbi) X(Clr) X(Com) X(Cp)     \
  X(Cpc) X(Cpi) X(Cpse) X(Dec) X(Inc) X(Eicall) X(Eijmp) X(Icall) X(Ijmp) X(Elpm) X(ElpmZ)         \
  X(ElpmZPlus) X(Eor) X(Fmul) X(Fmuls) X(Fmulsu) X(In) X(Out) X(Jmp) X(Ld) X(LdInc) X(LdDec)      \
  X(Ldd) X(St) X(StInc) X(StDec) X(Std) X(Ldi) X(Ser) X(Lds) X(Sts) X(Lpm) X(LpmZ) X(LpmZPlus)     \
  X(Lsl) X(Lsr) X(Mov) X(Movw) X(Mul) X(Muls) X(Mulsu) X(Neg) X(Nop) X(Break) X(Sleep) X(Or)       \
  X(Ori) X(Pop) X(Push) X(Rcall) X(Ret) X(Reti) X(Rjmp) X(Rol) X(Ror) X(Sbc) X(Sbci) X(Sub)        \
  X(Subi) X(Sbic) X(Sbis) X(Sbiw) X(Sbrc) X(Sbrs) X(Swap) X(Tst) X(Beyond)

// Built from the same list as the label table in ExecuteLoop, so an operation's number is also the
// index of its label. A new name in the list needs a handler labelled with "l" and that name, or
// the loop does not compile. The numbers must fit a byte, and foCount, being last, is their count.
enum TFastOpKind : uint8_t {
#define QB_ENUM(name) fo##name,
  QB_FAST_OPS(QB_ENUM)
#undef QB_ENUM
      foCount
};

using namespace sim_fields;

namespace f = sim_flags;

}  // namespace

// Fills FOps from CodeTable, which is indexed by byte address, so the record of word wi stands at
// 2 * wi. Operands are put into the form the run loop uses directly: register numbers, bit masks,
// data addresses and word offsets. The labels are left to ExecuteLoop, because they exist only
// inside that function. Execute calls this again whenever the stamps set at the end no longer
// match.
void TAvrCore::Predecode() {
  const size_t size = CodeTable.size();
  // Rounded up, so an odd byte at the end still has an entry.
  const size_t words = (size + 1) / 2;
  // Two entries past the end are enough for straight-on steps: a two-word instruction in the last
  // word moves from words - 1 to words + 1, and so does a skip at words - 2 over a two-word
  // instruction.
  FOps.assign(words + 2, TFastOp{});
  FOps[words].Op = FOps[words + 1].Op = foBeyond;
  auto opcodeWord = [&](int64_t word) -> int64_t {
    // The first opcode word of the record at a word address; -1 for none.
    const int64_t a = word * 2;
    // Word 0 also answers -1, so a delay loop starting there is not recognised and runs
    // instruction by instruction.
    if (a <= 0) return -1;
    const TDebugCodeStruct* r = RecordAtWord(word);
    return r ? static_cast<int64_t>(OpcodeValue(r) & 0xFFFF) : -1;
  };
  const int32_t io = static_cast<int32_t>(FLayout.IoBase);
  // Empty slots point to the next instruction (or past the end).
  int32_t next = static_cast<int32_t>(words);
  // Walking from the end means that the next instruction is already known when an empty slot is
  // met. With words 5 and 6 empty and an instruction at 7, both slots get K = 7.
  for (size_t wi = words; wi-- > 0;) {
    const TDebugCodeStruct* rec = CodeTable[2 * wi];
    TFastOp& e = FOps[wi];
    if (!rec) {
      e.Op = foGap;
      e.K = next;
      continue;
    }
    next = static_cast<int32_t>(wi);
    // RecordLength counts bytes: up to 2 is one word, more is two. The skip instructions rely on
    // this number.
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
      // CBR is an ANDI whose opcode already holds the complemented mask, so both share one
      // handler.
      case iANDI: case iCBR: dk(foAndi, D4(op), K8(op)); break;
      case iASR: rr(foAsr, D5(op), 0); break;
      case iBCLR: case iCLC: case iCLH: case iCLI: case iCLN: case iCLS: case iCLT: case iCLV:
      case iCLZ:
        // K is a mask over SREG, not a bit number. CLZ, 0x9498, has 1 in bits 4 to 6 and gives the
        // mask 2.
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
        // The branches keep a mask of the SREG bit in R, while the bit instructions BLD, BST,
        // SBRC, SBRS, SBIC, SBIS, CBI and SBI keep a bit number there.
        e.R = static_cast<uint8_t>(1u << (op & 7));
        // The encoded offset counts from the following word; with 1 added it counts from the
        // branch itself. In 0xF7F1 the field is -2, so K is -1 and the target is the word before
        // the branch.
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
      // K is the data-memory address, the I/O base already added, so the handlers index memory
      // without further arithmetic.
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
      // The second opcode word sits in the upper half of the value and is the 16-bit data address.
      case iLDS: dk(foLds, D5(op), static_cast<int32_t>(op >> 16)); break;
      case iSTS: dk(foSts, D5(op), static_cast<int32_t>(op >> 16)); break;
      case iLPM: rr(foLpm, 0, 0); break;
      case iLPM_Z: rr(foLpmZ, D5(op), 0); break;
      case iLPM_ZPlus: rr(foLpmZPlus, D5(op), 0); break;
      case iLSL: rr(foLsl, D5(op), 0); break;
      case iLSR: rr(foLsr, D5(op), 0); break;
      case iMOV: rr(foMov, D5(op), R5(op)); break;
      case iMOVW:
        // The opcode holds pair numbers, doubled here to the low register of each pair. 0x01FC has
        // 15 and 12, so R25:R24 is copied to R31:R30.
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
      // The offset is stored as encoded, unlike that of RJMP; the handler adds the 1 itself.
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
  // Execute compares these stamps before each run and decodes again when the table or its
  // generation has changed.
  FOpsFrom = CodeTable;
  FOpsGeneration = CodeGeneration();
  FOpsValid = true;
  // The assign above discarded the old entries together with their labels; null makes ExecuteLoop
  // fill them in again.
  FOpsLabels = nullptr;
}


namespace {

// The run loop's flag tables, built from the shared flag rules: each entry
// holds the bits an instruction writes, so an instruction sets its flags
// with one look-up and a merge.
using TFlagTable256 = std::array<uint8_t, 256>;
using TFlagTable512 = std::array<uint8_t, 512>;

// Z, N and S (V clear) of an 8-bit result: the logical operations, CLR, TST
// and, with C added, COM.
const TFlagTable256 kLogicFlags = [] {
  TFlagTable256 t{};
  for (uint32_t r = 0; r < 256; ++r) t[r] = f::Logic(0, r, false);
  return t;
}();
// INC and DEC by their result.
const TFlagTable256 kIncFlags = [] {
  TFlagTable256 t{};
  // The rule takes the operand but the table is indexed by the result, which the handler has at
  // hand. Operand 0x7F fills entry 0x80, with N and V set and S clear.
  for (uint32_t a = 0; a < 256; ++a) t[(a + 1) & 0xFF] = f::Inc(0, a);
  return t;
}();
const TFlagTable256 kDecFlags = [] {
  TFlagTable256 t{};
  // Operand 0x80 fills entry 0x7F, where V and S are set and N is clear.
  for (uint32_t a = 0; a < 256; ++a) t[(a - 1) & 0xFF] = f::Dec(0, a);
  return t;
}();
// Indexed by the operand, unlike the INC and DEC tables.
const TFlagTable256 kNegFlags = [] {
  TFlagTable256 t{};
  for (uint32_t a = 0; a < 256; ++a) t[a] = f::Neg(0, a);
  return t;
}();
// ROL and LSL, ROR and LSR (and ASR) by operand and carry in (bit 8).
const TFlagTable512 kRolFlags = [] {
  TFlagTable512 t{};
  for (uint32_t i = 0; i < 512; ++i) t[i] = f::Rol(0, i & 0xFF, i >> 8);
  return t;
}();
const TFlagTable512 kRorFlags = [] {
  TFlagTable512 t{};
  for (uint32_t i = 0; i < 512; ++i) t[i] = f::Ror(0, i & 0xFF, i >> 8);
  return t;
}();
// Additions and subtractions: C, Z, N, V and S by the 9-bit result (bit 8
// the carry or borrow) and the overflow (bit 9); H comes from the operands.
const std::array<uint8_t, 1024> kArithFlags = [] {
  std::array<uint8_t, 1024> t{};
  for (uint32_t i = 0; i < 1024; ++i) {
    // The index delivers C in bit 8 and V in bit 9; they move to SREG bits 0 and 3. Index 0x300, a
    // zero result with carry and overflow, gives C, Z and V, and WithS adds S because N and V
    // differ.
    const uint32_t flags = ((i >> 8) & 1) | f::ZeroNegative(i) | ((i >> 9) << 3);
    t[i] = f::WithS(flags);
  }
  return t;
}();

// The bits of SREG an instruction of each group keeps.
constexpr uint32_t kKeepArith = static_cast<uint8_t>(~f::kArith);
// For COM and the right shifts, which leave H alone while writing C.
constexpr uint32_t kKeepArithNoH = static_cast<uint8_t>(~f::kArithNoH);
// Keeps C as well as H. INC and DEC use it too, so a loop counter does not disturb a carry passed
// between the bytes of a longer sum.
constexpr uint32_t kKeepLogic = static_cast<uint8_t>(~f::kLogic);

}  // namespace

// Brings the predecoded program up to date, saves memory and registers for the change marks, and
// hands over to the loop of the core's layout. The layout is chosen once, so inside the loop its
// addresses are compile-time constants.
TExecuteResult TAvrCore::Execute(const TExecuteLimits& limits) {
  if (!FOpsValid || FOpsGeneration != CodeGeneration() || FOpsFrom != CodeTable) Predecode();
  // The change marks of a command compare with its start.
  std::memcpy(FPrev, FMem, static_cast<size_t>(FDataSize));
  // Where the registers are the start of data memory, the copy above already holds them; a
  // separate register file needs its own.
  if (FRegs != FMem) std::memcpy(FPrevRegs, FRegs, 32);
  return FLayout.IoBase == kXmegaLayout.IoBase ? ExecuteLoop<true>(limits) : ExecuteLoop<false>(limits);
}

// Runs until the budget is used up, a stop address, BREAK or SLEEP is met, or an error occurs.
// Each handler ends by jumping through the label of the next entry (computed goto, a GNU
// extension), so there is no central dispatch. The locals are the true machine state while it
// runs; leaving by any path but lEnd would lose SREG, the counters and the original labels.
template <bool Xmega>
TExecuteResult TAvrCore::ExecuteLoop(const TExecuteLimits& limits) {
  constexpr TAvrCoreLayout L = Xmega ? kXmegaLayout : kClassicLayout;
  // In the order of TFastOpKind, so Op indexes it. Each instantiation has its own array with its
  // own code addresses.
  static const void* const kLabels[] = {
#define QB_LABEL(name) &&l##name,
      QB_FAST_OPS(QB_LABEL)
#undef QB_LABEL
  };
  static_assert(sizeof kLabels / sizeof kLabels[0] == foCount);

  // Each predecoded word carries the address of its code; stop addresses
  // get the stop code for the length of the run.
  if (FOpsLabels != kLabels) {
    // Labels are valid only within the instantiation they belong to, hence the comparison with
    // this one's array. Filling them in costs one pass over the program, which later runs on the
    // same decoding avoid.
    for (TFastOp& op : FOps) op.Label = kLabels[op.Op];
    FOpsLabels = kLabels;
  }
  const uint64_t words = FOps.size() - 2;
  std::vector<size_t> patched;
  for (int64_t w : limits.StopWords) {
    // Stop addresses outside the program are ignored; running past the end is an error of its own.
    if (w < 0 || static_cast<uint64_t>(w) >= words) continue;
    TFastOp& op = FOps[static_cast<size_t>(w)];
    // A repeated stop address is patched and recorded once. Op stays untouched, which is what lets
    // lEnd find the original label.
    if (op.Label == &&lStop) continue;
    patched.push_back(static_cast<size_t>(w));
    op.Label = &&lStop;
  }

  // Stores through a byte pointer may alias any member, so members read inside the loop would have
  // to be loaded again after them; these copies avoid that.
  uint8_t* const mem = FMem;
  uint8_t* const regs = FRegs;
  const TFastOp* const ops = FOps.data();
  const bool extended = FExtended;
  const uint32_t mask = static_cast<uint32_t>(FAddressMask);
  const bool small = FDevice.Lte64KW;
  // The extra cycle of calls and returns that move a three-byte return address.
  const int64_t x = small ? 0 : 1;
  const bool stopOnBreak = limits.StopOnBreak, stopOnSleep = limits.StopOnSleep;
  const uint32_t dataSize = static_cast<uint32_t>(FDataSize);

  // The state of the machine the loop changes lives in locals: the program
  // counter, SREG, the cycle count, and the instructions left before the
  // budget runs out. The budget is the only stop that is counted; stop
  // addresses, BREAK and SLEEP stop through their own code, and the words
  // beyond the program through the two entries past its end (a jump checks
  // its target), so one count-down is all an instruction pays for stopping.
  uint64_t pc = static_cast<uint64_t>(ProgramCounter);
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
  // GCC would keep SREG on the stack, which puts a store and a load between
  // every two instructions that set flags; a callee-saved register holds it.
  register uint32_t sreg asm("r15") = mem[L.Sreg];
#else
  // From here on the memory cell of SREG may be out of date: flag instructions change the local
  // alone. Whatever can reach that address must go through rd and QB_WR.
  uint32_t sreg = mem[L.Sreg];
#endif
  int64_t cycles = TotalCycles;
  int64_t last = LastCycles;
  // A zero or negative budget runs nothing and ends with esBudget.
  const int64_t budget = limits.Budget > 0 ? limits.Budget : 0;
  int64_t left = budget;
  int32_t depth = CallStack.Count();
  int32_t error = 0;
  bool fromGap = false;
  TExecuteStop reason = esBudget;
  const TFastOp* e = nullptr;
  const TFastOp* done = nullptr;      // the instruction before e
  const TFastOp* lastDone = nullptr;  // the last instruction run (or failed)

  // Data memory as the instructions see it; SREG lives in a local.
  auto rd = [mem, dataSize, L](uint32_t a, uint32_t s) __attribute__((always_inline)) -> uint8_t {
    // Reads beyond data memory give 0; QB_WR drops writes there.
    if (a >= dataSize) return 0;
    return a == L.Sreg ? static_cast<uint8_t>(s) : mem[a];
  };
// The address is evaluated once. A write to SREG updates both the cell and the local, so a program
// that stores to SREG sees its new flags at the next instruction.
#define QB_WR(addr, value)                                  \
  do {                                                      \
    const uint32_t wa_ = (addr);                            \
    if (wa_ < dataSize) {                                   \
      mem[wa_] = static_cast<uint8_t>(value);               \
      if (wa_ == L.Sreg) sreg = static_cast<uint8_t>(value); \
    }                                                       \
  } while (0)
  // The stack pointer stays in memory, not in a local, because programs change SPL and SPH with
  // ordinary stores.
  auto sp = [mem, L]() __attribute__((always_inline)) -> uint32_t { return mem[L.Spl] | mem[L.Sph] << 8; };
  // Truncation to two bytes does the 16-bit wrap: 0 - 1 is stored as 0xFFFF.
  auto setSp = [mem, L](uint32_t v) __attribute__((always_inline)) {
    mem[L.Spl] = static_cast<uint8_t>(v);
    mem[L.Sph] = static_cast<uint8_t>(v >> 8);
  };
  auto pointer = [regs, mem, extended](uint32_t reg, uint32_t ramp) __attribute__((always_inline)) -> uint32_t {
    uint32_t v = regs[reg] | regs[reg + 1] << 8;
    // On extended cores the RAMP byte supplies address bits 16 to 23; elsewhere pointers have 16
    // bits.
    if (extended) v |= static_cast<uint32_t>(mem[ramp]) << 16;
    return v;
  };
  // Without a RAMP byte, 0xFFFF + 1 wraps to 0; with it, the carry goes into RAMP and 0x00FFFF
  // becomes 0x010000.
  auto setPointer = [regs, mem, extended](uint32_t reg, uint32_t ramp, uint32_t v) __attribute__((always_inline)) {
    regs[reg] = static_cast<uint8_t>(v);
    regs[reg + 1] = static_cast<uint8_t>(v >> 8);
    if (extended) mem[ramp] = static_cast<uint8_t>(v >> 16);
  };
  // The bytes of a return address: 2, or 3 on devices above 64K words.
  const uint32_t returnBytes = small ? 2 : 3;
  // Where the stack lies in data memory above SREG (as it does unless a
  // program moves it into the registers or the I/O space), calls and
  // returns move the bytes of the return address directly; elsewhere byte
  // by byte as any other access, SREG and the address wrap included.
#define QB_PUSH(ret)                                                 \
  do {                                                               \
    const uint64_t r_ = (ret);                                       \
    ++depth;                                                         \
    const uint32_t s_ = sp();                                        \
    if (s_ < dataSize && s_ > L.Sreg + returnBytes) {                \
      mem[s_] = static_cast<uint8_t>(r_);                            \
      mem[s_ - 1] = static_cast<uint8_t>(r_ >> 8);                   \
      if (!small) mem[s_ - 2] = static_cast<uint8_t>(r_ >> 16);      \
      setSp(s_ - returnBytes);                                       \
      break;                                                         \
    }                                                                \
    QB_WR(s_, static_cast<uint32_t>(r_));                            \
    QB_WR((s_ - 1) & 0xFFFF, static_cast<uint32_t>(r_ >> 8));        \
    if (small) {                                                     \
      setSp(s_ - 2);                                                 \
    } else {                                                         \
      QB_WR((s_ - 2) & 0xFFFF, static_cast<uint32_t>(r_ >> 16));     \
      setSp(s_ - 3);                                                 \
    }                                                                \
  } while (0)
// The return address lies with its high byte at the lowest address. On a small device with SP =
// 0x100, byte 0x101 is the high one, 0x102 the low one, and SP ends at 0x102. depth stays at 0
// when a program returns through an address it pushed itself. The break in the fast path leaves
// the macro's own do-while.
#define QB_POP(into)                                                 \
  do {                                                               \
    if (depth > 0) --depth;                                          \
    uint32_t s_ = sp();                                              \
    if (s_ + returnBytes < dataSize && s_ >= L.Sreg) {               \
      (into) = small ? (static_cast<uint64_t>(mem[s_ + 1]) << 8 | mem[s_ + 2])                              \
                     : (static_cast<uint64_t>(mem[s_ + 1]) << 16 | static_cast<uint64_t>(mem[s_ + 2]) << 8 | \
                        mem[s_ + 3]);                                 \
      setSp(s_ + returnBytes);                                       \
      break;                                                         \
    }                                                                \
    uint64_t v_ = 0;                                                 \
    if (!small) {                                                    \
      s_ = (s_ + 1) & 0xFFFF;                                        \
      setSp(s_);                                                     \
      v_ = static_cast<uint64_t>(rd(s_, sreg)) << 16;                \
    }                                                                \
    s_ = (s_ + 1) & 0xFFFF;                                          \
    setSp(s_);                                                       \
    v_ |= static_cast<uint64_t>(rd(s_, sreg)) << 8;                  \
    s_ = (s_ + 1) & 0xFFFF;                                          \
    setSp(s_);                                                       \
    v_ |= rd(s_, sreg);                                              \
    (into) = v_;                                                     \
  } while (0)
  // The 16-bit Z alone; handlers that need EIND or RAMPZ add it themselves.
  auto z = [regs]() __attribute__((always_inline)) -> uint32_t { return regs[30] | regs[31] << 8; };

  // The instruction running is e, and e - ops the program counter; pc holds
  // it only where the loop ends. Straight on, the next word is an
  // instruction of the program or one of the two entries past its end.
#define QB_STEP(n, c)                                \
  do {                                               \
    last = (c);                                      \
    cycles += last;                                  \
    --left;                                          \
    if (left <= 0) {                                 \
      pc = static_cast<uint64_t>(e - ops) + (n);     \
      goto lBudget;                                  \
    }                                                \
    done = e;                                        \
    e += (n);                                        \
    goto* e->Label;                                  \
  } while (0)
// For one-word instructions. The budget is tested after the instruction has done its work, so a
// budget of 1 runs one instruction and leaves the counter on the following one.
#define QB_NEXT(c) QB_STEP(1, c)
  // After a jump: the target may lie anywhere.
#define QB_JUMP(target, c)                           \
  do {                                               \
    pc = (target);                                   \
    last = (c);                                      \
    cycles += last;                                  \
    --left;                                          \
    if (left <= 0) goto lBudget;                     \
    if (pc >= words) goto lOutside;                  \
    done = e;                                        \
    e = ops + pc;                                    \
    goto* e->Label;                                  \
  } while (0)
#define QB_HERE() static_cast<uint64_t>(e - ops)
// Leaves before the counters move, so a failed instruction is in neither the cycles nor the
// instruction count.
#define QB_FAIL(n) \
  do {             \
    error = (n);   \
    goto lFailed;  \
  } while (0)
// Costs 1 cycle without a skip and 1 more for each word skipped: over a one-word instruction 2,
// over a two-word CALL 3 cycles and 3 words on. A skip that is due fails when the following word
// lies past the program. Each path jumps away, so the handler needs nothing after it.
#define QB_SKIP(cond)                                              \
  do {                                                             \
    if (!(cond)) QB_NEXT(1);                                       \
    const uint32_t w = QB_HERE() + 1 < words ? e[1].Words : 0;     \
    if (w == 0) QB_FAIL(seSkipWithoutTarget);                      \
    QB_STEP(1 + w, 1 + w);                                         \
  } while (0)
  // Flags: the bits an instruction keeps, merged with those it writes.
#define QB_ADD_FLAGS(a, b, r) \
  (kArithFlags[((r) & 0x1FF) | ((((a) ^ (r)) & ((b) ^ (r)) & 0x80) << 2)] | ((((a) ^ (b) ^ (r)) & 0x10) << 1))
// r must be the unmasked 32-bit difference, whose bit 8 is the borrow. For 0x80 - 0x01 = 0x7F the
// signs of a and b differ, and those of a and r too, so the index is 0x27F: V and S set, C clear.
// Bit 4 of a ^ b ^ r is the borrow out of the low half and moves to H in bit 5.
#define QB_SUB_FLAGS(a, b, r) \
  (kArithFlags[((r) & 0x1FF) | ((((a) ^ (b)) & ((a) ^ (r)) & 0x80) << 2)] | ((((a) ^ (b) ^ (r)) & 0x10) << 1))

  // The dispatch code tests the budget after an instruction, so an empty one has to be caught
  // here.
  if (left <= 0) goto lBudget;
  // QB_JUMP tests the budget before its target, so a run whose last instruction jumped outside
  // ends with esBudget, and the next run reports the error here.
  if (pc >= words) goto lOutside;
  e = ops + pc;
  // A stop address at the starting point stops at once, with no instruction run. A caller that
  // wants to go on from a stop must leave that address out of the list or step over it first.
  goto* e->Label;

lNoHandler:
  QB_FAIL(seNoHandler);
lGap:
  // Passing over empty slots costs neither cycles nor budget, and done still names the last real
  // instruction. K equals words when no instruction follows.
  pc = static_cast<uint64_t>(e->K);
  if (pc >= words) {
    fromGap = true;
    goto lOutside;
  }
  e = ops + pc;
  goto* e->Label;
lStop:
  pc = QB_HERE();
  reason = esAddress;
  // The stopping entry itself has not run, so the instruction before it is reported; null when the
  // run stopped at its start.
  lastDone = done;
  goto lEnd;
lBeyond:
  pc = QB_HERE();
lOutside:
  // Beyond the program: nothing to run. The counter moves to the end of the
  // code when a gap led there.
  error = sePcOutside;
  if (fromGap) pc = CodeTable.size() / 2;
  // No instruction belongs to this error, and the null makes lEnd clear LastRecord.
  e = nullptr;
  goto lError;
lAdc: {
  const uint32_t a = regs[e->D], b = regs[e->R], r = a + b + (sreg & sfC);
  sreg = (sreg & kKeepArith) | QB_ADD_FLAGS(a, b, r);
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
// Computed in 32 bits, so the carry shows in bit 8. 0x80 + 0x80 = 0x100 has the result 0 with
// carry and overflow, table index 0x300, and 0 is stored.
lAdd: {
  const uint32_t a = regs[e->D], b = regs[e->R], r = a + b;
  sreg = (sreg & kKeepArith) | QB_ADD_FLAGS(a, b, r);
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
// Works on the pair e->D and e->D + 1, low byte first; the flags come from the rule directly,
// since a 16-bit operand would need too large a table.
lAdiw: {
  const uint32_t p = e->D, k = static_cast<uint32_t>(e->K);
  const uint32_t a = regs[p] | regs[p + 1] << 8, r = a + k;
  sreg = f::Adiw(static_cast<uint8_t>(sreg), a, k);
  regs[p] = static_cast<uint8_t>(r);
  regs[p + 1] = static_cast<uint8_t>(r >> 8);
  QB_NEXT(2);
}
lSbiw: {
  const uint32_t p = e->D, k = static_cast<uint32_t>(e->K);
  const uint32_t a = regs[p] | regs[p + 1] << 8, r = a - k;
  sreg = f::Sbiw(static_cast<uint8_t>(sreg), a, k);
  regs[p] = static_cast<uint8_t>(r);
  regs[p + 1] = static_cast<uint8_t>(r >> 8);
  QB_NEXT(2);
}
// C and H survive the logical operations. r is below 256, as the table needs.
lAnd: {
  const uint32_t r = regs[e->D] & regs[e->R];
  sreg = (sreg & kKeepLogic) | kLogicFlags[r];
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
lAndi: {
  const uint32_t r = regs[e->D] & static_cast<uint32_t>(e->K);
  sreg = (sreg & kKeepLogic) | kLogicFlags[r];
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
lOr: {
  const uint32_t r = regs[e->D] | regs[e->R];
  sreg = (sreg & kKeepLogic) | kLogicFlags[r];
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
lOri: {
  // The mask keeps the table index below 256 whatever the upper bits of K hold.
  const uint32_t r = (regs[e->D] | static_cast<uint32_t>(e->K)) & 0xFF;
  sreg = (sreg & kKeepLogic) | kLogicFlags[r];
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
lEor: {
  const uint32_t r = regs[e->D] ^ regs[e->R];
  sreg = (sreg & kKeepLogic) | kLogicFlags[r];
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
lClr:
  sreg = (sreg & kKeepLogic) | kLogicFlags[0];
  regs[e->D] = 0;
  QB_NEXT(1);
lTst:
  sreg = (sreg & kKeepLogic) | kLogicFlags[regs[e->D]];
  QB_NEXT(1);
lCom: {
  const uint32_t r = 0xFFu - regs[e->D];
  // COM sets C whatever the operand, so it is added to the logical flags here.
  sreg = (sreg & kKeepArithNoH) | kLogicFlags[r] | sfC;
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
lNeg: {
  const uint32_t a = regs[e->D];
  // The table is indexed by the operand, so it is read before the register changes.
  sreg = (sreg & kKeepArith) | kNegFlags[a];
  regs[e->D] = static_cast<uint8_t>(0u - a);
  QB_NEXT(1);
}
lDec: {
  const uint32_t r = (regs[e->D] - 1u) & 0xFF;
  sreg = (sreg & kKeepLogic) | kDecFlags[r];
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
lInc: {
  const uint32_t r = (regs[e->D] + 1u) & 0xFF;
  sreg = (sreg & kKeepLogic) | kIncFlags[r];
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
lAsr: {
  const uint32_t a = regs[e->D];
  // The sign is moved to bit 8 as the carry in, since ASR shifts it back into bit 7. For 0x81 the
  // index is 0x101 and the flags are C, N and S. A rotation would leave bit 6 clear where ASR sets
  // it, but no flag depends on that.
  sreg = (sreg & kKeepArithNoH) | kRorFlags[(a & 0x7F) | ((a & 0x80) << 1)];
  regs[e->D] = static_cast<uint8_t>((a >> 1) | (a & 0x80));
  QB_NEXT(1);
}
// The index has no bit 8, which stands for a rotation with carry 0, the same as a plain shift.
lLsr: {
  const uint32_t a = regs[e->D];
  sreg = (sreg & kKeepArithNoH) | kRorFlags[a];
  regs[e->D] = static_cast<uint8_t>(a >> 1);
  QB_NEXT(1);
}
lLsl: {
  const uint32_t a = regs[e->D];
  sreg = (sreg & kKeepArith) | kRolFlags[a];
  regs[e->D] = static_cast<uint8_t>(a << 1);
  QB_NEXT(1);
}
// The old carry is both bit 8 of the index and the new bit 0; it is taken out before sreg is
// overwritten.
lRol: {
  const uint32_t a = regs[e->D], c = sreg & sfC;
  sreg = (sreg & kKeepArith) | kRolFlags[a | (c << 8)];
  regs[e->D] = static_cast<uint8_t>((a << 1) | c);
  QB_NEXT(1);
}
lRor: {
  const uint32_t a = regs[e->D], c = sreg & sfC;
  sreg = (sreg & kKeepArithNoH) | kRorFlags[a | (c << 8)];
  regs[e->D] = static_cast<uint8_t>((a >> 1) | (c << 7));
  QB_NEXT(1);
}
lSwap: {
  const uint32_t a = regs[e->D];
  regs[e->D] = static_cast<uint8_t>((a << 4) | (a >> 4));
  QB_NEXT(1);
}
lSub: {
  const uint32_t a = regs[e->D], b = regs[e->R], r = a - b;
  sreg = (sreg & kKeepArith) | QB_SUB_FLAGS(a, b, r);
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
lSubi: {
  const uint32_t a = regs[e->D], b = static_cast<uint32_t>(e->K), r = a - b;
  sreg = (sreg & kKeepArith) | QB_SUB_FLAGS(a, b, r);
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
lSbc: {
  const uint32_t a = regs[e->D], b = regs[e->R], r = a - b - (sreg & sfC);
  // A zero result leaves Z as it was.
  sreg = (sreg & kKeepArith) | (QB_SUB_FLAGS(a, b, r) & (sreg | ~uint32_t{sfZ}));
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
// The mask has ones everywhere but in Z, where it holds the old Z. Z can therefore be cleared here
// but not set, which makes it valid for a whole multi-byte subtraction.
lSbci: {
  const uint32_t a = regs[e->D], b = static_cast<uint32_t>(e->K), r = a - b - (sreg & sfC);
  sreg = (sreg & kKeepArith) | (QB_SUB_FLAGS(a, b, r) & (sreg | ~uint32_t{sfZ}));
  regs[e->D] = static_cast<uint8_t>(r);
  QB_NEXT(1);
}
lCp: {
  const uint32_t a = regs[e->D], b = regs[e->R], r = a - b;
  sreg = (sreg & kKeepArith) | QB_SUB_FLAGS(a, b, r);
  QB_NEXT(1);
}
// Comparing 0x0102 with 0x0101, CP on the low bytes clears Z and CPC on the equal high bytes has
// the result 0; keeping the old Z leaves the pair marked as different.
lCpc: {
  const uint32_t a = regs[e->D], b = regs[e->R], r = a - b - (sreg & sfC);
  sreg = (sreg & kKeepArith) | (QB_SUB_FLAGS(a, b, r) & (sreg | ~uint32_t{sfZ}));
  QB_NEXT(1);
}
lCpi: {
  const uint32_t a = regs[e->D], b = static_cast<uint32_t>(e->K), r = a - b;
  sreg = (sreg & kKeepArith) | QB_SUB_FLAGS(a, b, r);
  QB_NEXT(1);
}
lMov:
  regs[e->D] = regs[e->R];
  QB_NEXT(1);
lMovw:
  regs[e->D] = regs[e->R];
  regs[e->D + 1] = regs[e->R + 1];
  QB_NEXT(1);
lLdi:
  regs[e->D] = static_cast<uint8_t>(e->K);
  QB_NEXT(1);
lSer:
  regs[e->D] = 0xFF;
  QB_NEXT(1);
// The product goes to R1:R0, which may also be the operands, so it is complete before either
// register is written.
lMul: {
  const uint32_t p = static_cast<uint32_t>(regs[e->D]) * regs[e->R];
  sreg = f::Mul(static_cast<uint8_t>(sreg), p);
  regs[0] = static_cast<uint8_t>(p);
  regs[1] = static_cast<uint8_t>(p >> 8);
  QB_NEXT(2);
}
// The cast keeps the two's-complement bits: -2 * 3 is 0xFFFFFFFA, which stores 0xFA in R0 and 0xFF
// in R1.
lMuls: {
  const uint32_t p = static_cast<uint32_t>(static_cast<int8_t>(regs[e->D]) * static_cast<int8_t>(regs[e->R]));
  sreg = f::Mul(static_cast<uint8_t>(sreg), p);
  regs[0] = static_cast<uint8_t>(p);
  regs[1] = static_cast<uint8_t>(p >> 8);
  QB_NEXT(2);
}
// The first operand is signed, the second unsigned: 0xFF * 0xFF is -1 * 255.
lMulsu: {
  const uint32_t p = static_cast<uint32_t>(static_cast<int8_t>(regs[e->D]) * static_cast<int32_t>(regs[e->R]));
  sreg = f::Mul(static_cast<uint8_t>(sreg), p);
  regs[0] = static_cast<uint8_t>(p);
  regs[1] = static_cast<uint8_t>(p >> 8);
  QB_NEXT(2);
}
// The registers get the product doubled, the flag rule the product before doubling, whose top bit
// the shift would push out. 0x80 * 0x80 = 0x4000 stores 0x8000.
lFmul: {
  const uint32_t p = static_cast<uint32_t>(regs[e->D]) * regs[e->R];
  sreg = f::Fmul(static_cast<uint8_t>(sreg), p);
  regs[0] = static_cast<uint8_t>(p * 2);
  regs[1] = static_cast<uint8_t>((p * 2) >> 8);
  QB_NEXT(2);
}
lFmuls: {
  const uint32_t p = static_cast<uint32_t>(static_cast<int8_t>(regs[e->D]) * static_cast<int8_t>(regs[e->R]));
  sreg = f::Fmul(static_cast<uint8_t>(sreg), p);
  regs[0] = static_cast<uint8_t>(p * 2);
  regs[1] = static_cast<uint8_t>((p * 2) >> 8);
  QB_NEXT(2);
}
lFmulsu: {
  const uint32_t p = static_cast<uint32_t>(static_cast<int8_t>(regs[e->D]) * static_cast<int32_t>(regs[e->R]));
  sreg = f::Fmul(static_cast<uint8_t>(sreg), p);
  regs[0] = static_cast<uint8_t>(p * 2);
  regs[1] = static_cast<uint8_t>((p * 2) >> 8);
  QB_NEXT(2);
}
lBclr:
  sreg &= ~static_cast<uint32_t>(e->K);
  QB_NEXT(1);
lBset:
  sreg |= static_cast<uint32_t>(e->K);
  QB_NEXT(1);
// T is SREG bit 6; the target bit is cleared first, so a T of 0 is copied too.
lBld: {
  const uint32_t t = (sreg >> 6) & 1;
  regs[e->D] = static_cast<uint8_t>((regs[e->D] & ~(1u << e->R)) | (t << e->R));
  QB_NEXT(1);
}
lBst:
  sreg = (sreg & ~uint32_t{sfT}) | (((regs[e->D] >> e->R) & 1) << 6);
  QB_NEXT(1);
lDelayOuter:
  // DEC R16 / BRNE .-2 / DEC R17 / BRNE .-6 run to their end, from the state
  // the loops leave at this branch only.
  if ((sreg & sfZ) == 0 && regs[17] != 0 && regs[16] == 0) {
    // One outer pass takes 2 cycles for this branch, 767 for 256 rounds of the inner loop (3 each,
    // the last one 2) and 1 for DEC R17, 770 together; the final branch not taken adds 1. R17 = 2
    // gives 1541. The whole wait counts as one instruction against the budget.
    const int64_t c = 770 * static_cast<int64_t>(regs[17]) + 1;
    regs[17] = 0;
    regs[16] = 0;
    // The flags a DEC that ends at 0 leaves: Z set, N, V and S clear, C and H as they were.
    sreg = (sreg & kKeepLogic) | kLogicFlags[0];
    QB_NEXT(c);
  }
  // In any other state the entry is the ordinary branch it was decoded from; D, R and K were
  // filled in the same way.
  goto lBrbc;
lDelayInner:
  if ((sreg & sfZ) == 0 && regs[16] != 0) {
    // Each remaining round is a taken branch (2) and a DEC (1); the last branch, not taken, adds
    // 1. R16 = 5 gives 16 cycles.
    const int64_t c = 3 * static_cast<int64_t>(regs[16]) + 1;
    regs[16] = 0;
    sreg = (sreg & kKeepLogic) | kLogicFlags[0];
    QB_NEXT(c);
  }
  goto lBrbc;
lBrbc:
  if ((sreg & e->R) == 0) {
    // The offset is sign-extended before the unsigned addition. A target below 0 wraps to a huge
    // number, which QB_JUMP then sees as outside the program.
    QB_JUMP(QB_HERE() + static_cast<uint64_t>(static_cast<int64_t>(e->K)), 2);
  }
  QB_NEXT(1);
lBrbs:
  if ((sreg & e->R) != 0) {
    QB_JUMP(QB_HERE() + static_cast<uint64_t>(static_cast<int64_t>(e->K)), 2);
  }
  QB_NEXT(1);
lCpse:
  QB_SKIP(regs[e->D] == regs[e->R]);
lSbrc:
  QB_SKIP(((regs[e->D] >> e->R) & 1) == 0);
lSbrs:
  QB_SKIP(((regs[e->D] >> e->R) & 1) != 0);
// SBIC, SBIS, CBI and SBI reach the lowest 32 I/O addresses, and SREG is at 0x3F, so they may use
// memory directly without regard to the local.
lSbic:
  QB_SKIP(((mem[e->K] >> e->R) & 1) == 0);
lSbis:
  QB_SKIP(((mem[e->K] >> e->R) & 1) != 0);
lCbi:
  mem[e->K] = static_cast<uint8_t>(mem[e->K] & ~(1u << e->R));
  QB_NEXT(2);
lSbi:
  mem[e->K] = static_cast<uint8_t>(mem[e->K] | (1u << e->R));
  QB_NEXT(2);
// IN and OUT have a six-bit address that does reach SREG, hence rd here and QB_WR in OUT.
lIn:
  regs[e->D] = rd(static_cast<uint32_t>(e->K), sreg);
  QB_NEXT(1);
lOut:
  QB_WR(static_cast<uint32_t>(e->K), regs[e->D]);
  QB_NEXT(1);
lRjmp:
  QB_JUMP(QB_HERE() + static_cast<uint64_t>(static_cast<int64_t>(e->K)), 2);
lJmp:
  QB_JUMP(static_cast<uint64_t>(e->K), 3);
lIjmp:
  QB_JUMP(z(), 2);
lEijmp:
  QB_JUMP(static_cast<uint64_t>(mem[L.Eind]) << 16 | z(), 2);
// The pushed address is the word after the call, and the offset counts from there as well.
lRcall:
  QB_PUSH(QB_HERE() + 1);
  QB_JUMP(QB_HERE() + 1 + static_cast<uint64_t>(static_cast<int64_t>(e->K)), 3 + x);
lCall:
  // CALL takes two words, so the return address lies two further on.
  QB_PUSH(QB_HERE() + 2);
  QB_JUMP(static_cast<uint64_t>(e->K), 4 + x);
lIcall:
  QB_PUSH(QB_HERE() + 1);
  QB_JUMP(z(), 3 + x);
lEicall:
  // Refused before the push, so the stack is unchanged when the run stops.
  if (small) QB_FAIL(seEicallSmallFlash);
  QB_PUSH(QB_HERE() + 1);
  // The 4 includes the extra cycle, since small devices have already left.
  QB_JUMP(static_cast<uint64_t>(mem[L.Eind]) << 16 | z(), 4);
lRet: {
  uint64_t to;
  QB_POP(to);
  QB_JUMP(to, 4 + x);
}
lReti: {
  // Interrupts are enabled even when the popped address then proves to lie outside the program.
  sreg |= sfI;
  uint64_t to;
  QB_POP(to);
  QB_JUMP(to, 4 + x);
}
lPush: {
  const uint32_t s = sp();
  // Above SREG a push cannot touch the flags, so the store goes straight to memory; elsewhere
  // QB_WR keeps the local in step.
  if (s < dataSize && s > L.Sreg) {
    mem[s] = regs[e->D];
  } else {
    QB_WR(s, regs[e->D]);
  }
  setSp(s - 1);
  QB_NEXT(2);
}
lPop: {
  // SP points at the next free byte, so it is raised before the read, with a wrap from 0xFFFF to
  // 0.
  const uint32_t s = (sp() + 1) & 0xFFFF;
  setSp(s);
  regs[e->D] = s < dataSize && s > L.Sreg ? mem[s] : rd(s, sreg);
  QB_NEXT(2);
}
lLd: {
  const uint32_t ramp = static_cast<uint32_t>(e->K) >> 16;
  regs[e->D] = rd(pointer(e->R, ramp), sreg);
  QB_NEXT(2);
}
// The pointer is written after the load, so when the destination is one of the pointer's own
// registers, the incremented pointer wins.
lLdInc: {
  const uint32_t ramp = static_cast<uint32_t>(e->K) >> 16;
  const uint32_t p = pointer(e->R, ramp);
  regs[e->D] = rd(p, sreg);
  setPointer(e->R, ramp, p + 1);
  QB_NEXT(2);
}
lLdDec: {
  const uint32_t ramp = static_cast<uint32_t>(e->K) >> 16;
  // The mask wraps the decrement of 0 to the highest address of the device's pointer range. The
  // pointer is stored before the load, so here a loaded byte wins over it.
  const uint32_t p = (pointer(e->R, ramp) - 1) & mask;
  setPointer(e->R, ramp, p);
  regs[e->D] = rd(p, sreg);
  QB_NEXT(2);
}
lLdd: {
  const uint32_t ramp = static_cast<uint32_t>(e->K) >> 16;
  // K carries the displacement in its low byte and the RAMP address above bit 15; both are taken
  // apart here. The pointer itself does not change.
  regs[e->D] = rd((pointer(e->R, ramp) + (e->K & 0xFF)) & mask, sreg);
  QB_NEXT(2);
}
lSt: {
  const uint32_t ramp = static_cast<uint32_t>(e->K) >> 16;
  QB_WR(pointer(e->R, ramp), regs[e->D]);
  QB_NEXT(2);
}
// Stores before the increment, so a pointer register saved through itself has its old value; StDec
// updates the pointer first and saves the new one.
lStInc: {
  const uint32_t ramp = static_cast<uint32_t>(e->K) >> 16;
  const uint32_t p = pointer(e->R, ramp);
  QB_WR(p, regs[e->D]);
  setPointer(e->R, ramp, p + 1);
  QB_NEXT(2);
}
lStDec: {
  const uint32_t ramp = static_cast<uint32_t>(e->K) >> 16;
  const uint32_t p = (pointer(e->R, ramp) - 1) & mask;
  setPointer(e->R, ramp, p);
  QB_WR(p, regs[e->D]);
  QB_NEXT(2);
}
lStd: {
  const uint32_t ramp = static_cast<uint32_t>(e->K) >> 16;
  QB_WR((pointer(e->R, ramp) + (e->K & 0xFF)) & mask, regs[e->D]);
  QB_NEXT(2);
}
lLds: {
  uint32_t a = static_cast<uint32_t>(e->K);
  // RAMPD extends the 16-bit address of LDS and STS, as the other RAMP registers do for the
  // pointers.
  if (extended) a |= static_cast<uint32_t>(mem[L.RampD]) << 16;
  regs[e->D] = rd(a, sreg);
  // The second word is the address, so the step is two words.
  QB_STEP(2, 2);
}
lSts: {
  uint32_t a = static_cast<uint32_t>(e->K);
  if (extended) a |= static_cast<uint32_t>(mem[L.RampD]) << 16;
  QB_WR(a, regs[e->D]);
  QB_STEP(2, 2);
}
lLpm:
  regs[0] = static_cast<uint8_t>(ProgramByte(z()));
  QB_NEXT(3);
lLpmZ:
  regs[e->D] = static_cast<uint8_t>(ProgramByte(z()));
  QB_NEXT(3);
// Z is written back last, so it wins over the loaded byte when the destination is R30 or R31;
// 0xFFFF + 1 wraps to 0.
lLpmZPlus: {
  const uint32_t a = z();
  regs[e->D] = static_cast<uint8_t>(ProgramByte(a));
  regs[31] = static_cast<uint8_t>((a + 1) >> 8);
  regs[30] = static_cast<uint8_t>(a + 1);
  QB_NEXT(3);
}
lElpm:
  regs[0] = static_cast<uint8_t>(ProgramByte(static_cast<int64_t>(mem[L.RampZ]) << 16 | z()));
  QB_NEXT(3);
lElpmZ:
  regs[e->D] = static_cast<uint8_t>(ProgramByte(static_cast<int64_t>(mem[L.RampZ]) << 16 | z()));
  QB_NEXT(3);
// The increment carries into RAMPZ: from RAMPZ = 0 and Z = 0xFFFF to RAMPZ = 1 and Z = 0.
lElpmZPlus: {
  const uint32_t a = static_cast<uint32_t>(mem[L.RampZ]) << 16 | z();
  regs[e->D] = static_cast<uint8_t>(ProgramByte(a));
  mem[L.RampZ] = static_cast<uint8_t>((a + 1) >> 16);
  regs[31] = static_cast<uint8_t>((a + 1) >> 8);
  regs[30] = static_cast<uint8_t>(a + 1);
  QB_NEXT(3);
}
lNop:
  QB_NEXT(1);
lBreak:
  // A stopping BREAK or SLEEP counts as run, with its cycle and its share of the budget, and the
  // counter stands behind it, so the next run goes on without meeting it again. Without the stop
  // option it is a one-cycle NOP.
  if (stopOnBreak) {
    last = 1;
    cycles += 1;
    --left;
    pc = QB_HERE() + 1;
    reason = esBreak;
    lastDone = e;
    goto lEnd;
  }
  QB_NEXT(1);
lSleep:
  if (stopOnSleep) {
    last = 1;
    cycles += 1;
    --left;
    pc = QB_HERE() + 1;
    reason = esSleep;
    lastDone = e;
    goto lEnd;
  }
  QB_NEXT(1);

lBudget:
  reason = esBudget;
  // The dispatch macros come here before moving e, so it is the instruction just run; it is null
  // when the run began without a budget.
  lastDone = e;
  goto lEnd;
lFailed:
  pc = QB_HERE();
lError:
  reason = esError;
  // The failing instruction, or null when the counter lay outside the program.
  lastDone = e;
  goto lEnd;

#undef QB_STEP
#undef QB_NEXT
#undef QB_JUMP
#undef QB_HERE
#undef QB_FAIL
#undef QB_SKIP
#undef QB_WR
#undef QB_PUSH
#undef QB_POP
#undef QB_ADD_FLAGS
#undef QB_SUB_FLAGS

lEnd:
  // Op still names the real operation, so the next run starts from unpatched labels and can use
  // another stop list.
  for (size_t w : patched) FOps[w].Label = kLabels[FOps[w].Op];
  // The members are written back before ReportError and RefreshCurrent, so both find the state in
  // which the run ended.
  mem[L.Sreg] = static_cast<uint8_t>(sreg);
  ProgramCounter = static_cast<int64_t>(pc);
  TotalCycles = cycles;
  LastCycles = last;
  CallStack.SetCount(depth);
  // Word index to byte address, as CodeTable is indexed. With no instruction run and no error,
  // LastRecord keeps its earlier value.
  if (lastDone) LastRecord = CodeTable[static_cast<size_t>(lastDone - ops) * 2];
  else if (reason == esError) LastRecord = nullptr;
  TExecuteResult result;
  result.Reason = reason;
  result.Error = error;
  // A delay loop run to its end in one go counts as one instruction, although its cycles are
  // counted in full.
  result.Instructions = budget - left;
  if (error != 0) ReportError(error);
  RefreshCurrent();
  return result;
}

template TExecuteResult TAvrCore::ExecuteLoop<false>(const TExecuteLimits&);
template TExecuteResult TAvrCore::ExecuteLoop<true>(const TExecuteLimits&);

}  // namespace qb
