// The AVR code generator: turns the optimised intermediate code of one unit
// into the code records of the unit's library-file image.
//
// The generator never produces bytes. Every instruction is a code record
// naming a row of the instruction table and up to two operands, some still
// symbolic (a variable the linker places, a label, a byte of an address);
// the linker places, resolves and encodes them.
//
// Every intermediate operation is reached through a handler table indexed by
// the opcode and then by the width index of the operands (0 byte, 1 word,
// 2 longword, 3 short, 4 integer, 5 longint, 6 float, 7 double, 8 pointer).
// The tables hold pointers to virtual member functions, so a descendant's
// overrides are what they call.
//
// Register conventions of the generated code: R27 is the scratch byte, R0 and
// R1 temporaries, Y (R28:R29) the frame pointer, Z (R30:R31) the pointer for
// reads through pointers, flash reads and indirect calls, X (R26:R27) the
// second pointer. Run-time routines take operand 1 in R16 and up, operand 2
// in R20 and up and leave their result in R16 and up.
//
// Operation families live in files of their own: core, records and operands,
// frames, moves, word add and subtract (avr_codegen_*.cpp); calls, the
// remaining arithmetic and logic, shifts, multiply and divide, comparisons,
// floating point and bit operands (avr_codegen_calls.cpp, _arith.cpp,
// _shifts.cpp, _muldiv.cpp, _compare.cpp, _float.cpp, _bits.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/frontend/codegen_seam.h"
#include "compiler/ir/mir.h"
#include "compiler/isa/code_struct.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/qcl_file.h"
#include "compiler/model/symbol.h"

namespace qb {

class TMcuInfoAvr;
class TAVRCodeGen;

// Intermediate instruction kinds the generator acts on beyond those the
// intermediate code names itself.
constexpr uint8_t ikInitialise = 16;

// Width indexes (type code - 1).
constexpr int wiByte = 0;
constexpr int wiWord = 1;
constexpr int wiLongWord = 2;
constexpr int wiShort = 3;
constexpr int wiInteger = 4;
constexpr int wiLongInt = 5;
constexpr int wiFloat = 6;
constexpr int wiDouble = 7;
constexpr int wiPointer = 8;
constexpr int wiSBit = tcSBit - 1;
constexpr int wiBit = tcBit - 1;

// Register numbers the generated code uses by convention.
constexpr int kRegScratch = 27;  // R27
constexpr int kRegX = 26;
constexpr int kRegY = 28;
constexpr int kRegZ = 30;

// One operand as the generator builds it: value, offset and operand kind
// (TOperandKind). The record holds the symbol index in the value for the
// symbolic kinds (1, 2, 5, 6, 7, 12, 13) and the number itself otherwise.
struct TAvrOperand {
  int32_t Value = 0;
  int32_t Offset = 0;
  uint8_t Kind = okNone;

  bool operator==(const TAvrOperand&) const = default;
};

// One pop since the last jump, label, call or routine start: what the
// removal of a pop that is pushed again right after needs.
struct TPushPopInfo {
  TSymbol* Symbol = nullptr;
  int32_t ByteCount = 0;
  int32_t CountAfter = 0;   // code-record count after the pop's records
  int32_t CountBefore = 0;  // code-record count before them
  int32_t Position = 0;     // the pop's index in the instruction list
};

class TPushPopList {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  TPushPopInfo* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
  TPushPopInfo* Add(const TPushPopInfo& info) {
    items_.push_back(std::make_unique<TPushPopInfo>(info));
    return items_.back().get();
  }
  void RemoveLast() {
    if (!items_.empty()) items_.pop_back();
  }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TPushPopInfo>> items_;
};

class TAVRCodeGen : public TVirtualCodeGen {
 public:
  // A handler of an intermediate instruction.
  using TInstrHandler = void (TAVRCodeGen::*)(TinstMIR& instruction);
  // A builder of the operand for one byte of a symbol.
  using TOperandBuilder = TAvrOperand (TAVRCodeGen::*)(TSymbol* symbol);

  TAVRCodeGen();
  ~TAVRCodeGen() override;
  TAVRCodeGen(const TAVRCodeGen&) = delete;
  TAVRCodeGen& operator=(const TAVRCodeGen&) = delete;

  // --- seams towards the compiler -----------------------------------------
  TQCLFile* LibraryFile() override { return Image.get(); }
  void GenerateUnit(TMIRmachine& machine) override;
  // The same over a bare instruction list (the machine's list).
  void GenerateUnit(std::vector<std::unique_ptr<TinstMIR>>& routines);
  void Reset() override;

  // --- state --------------------------------------------------------------
  // Every temporary symbol the generator makes lives here until Reset or
  // the generator's end.
  std::vector<std::unique_ptr<TSymbol>> OwnedSymbols;
  // The code image: library-file format version 5.
  std::unique_ptr<TQCLFile> Image;

  // Source position of the instruction being generated and of the last
  // line record written.
  int32_t CurrentFile = 0;
  int32_t CurrentLine = 0;
  int32_t LastRecordFile = -1;
  int32_t LastRecordLine = -1;
  // Line records are always written.
  bool LineRecords = true;
  // The processor flags already reflect the value just computed.
  bool FlagsValid = false;

  // The copies of the operands the last type overrides made. A named
  // register ("R16", "R20", "R0") is a new register symbol each time
  // (RegisterSymbol), so that nested uses cannot overwrite each other.
  TSymbol* OperandCopy1 = nullptr;
  TSymbol* OperandCopy2 = nullptr;

  // The routine being generated.
  TSymbol* CurrentRoutine = nullptr;

  // Register pseudo-symbols, made at the start of every unit.
  TSymbol* SymX = nullptr;
  TSymbol* SymY = nullptr;
  TSymbol* SymZ = nullptr;
  TSymbol* SymR0 = nullptr;
  TSymbol* SymR1 = nullptr;
  TSymbol* SymR27 = nullptr;
  TSymbol* SymSP = nullptr;
  TSymbol* SymSPL = nullptr;
  TSymbol* SymSREG = nullptr;

  // The constants 0, 1 and -1, made again at every Reset.
  TSymbol* Zero = nullptr;
  TSymbol* One = nullptr;
  TSymbol* MinusOne = nullptr;

  TPushPopList PushPops;
  // Pops of width index 251, emitted at the routine end.
  std::vector<TinstMIR*> DeferredPops;
  // Register bindings written after the next instruction's code.
  std::vector<TinstMIR*> PendingBindings;

  int32_t ExitLabel = -1;
  // The current routine built a frame (pushed Y).
  bool FrameBuilt = false;
  // Size of the current routine's locals area.
  int32_t LocalsSize = 0;
  bool SsaFlag() const { return SsaMode != 0; }

  // Argument bytes pushed per call site, by call identifier; the call
  // releases them.
  std::unordered_map<int32_t, int32_t> ArgBytes;

  // The instruction list being generated, the index of the current
  // instruction and the one that follows it (null after the last).
  std::vector<std::unique_ptr<TinstMIR>>* Routines = nullptr;
  int32_t CurrentIndex = -1;
  TinstMIR* NextInstr = nullptr;

  // --- handler tables -----------------------------------------------------
  std::array<TInstrHandler, 26> OperationTable{};
  std::array<TOperandBuilder, 5> RegisterByteTable{};
  std::array<TOperandBuilder, 4> AddressByteTable{};
  std::array<TInstrHandler, 9> AddTable{}, SubTable{}, GreaterTable{}, GreaterEqualTable{}, LessTable{},
      LessEqualTable{}, EqualTable{}, NotEqualTable{};
  std::array<TInstrHandler, 8> MulTable{}, DivTable{};
  std::array<TInstrHandler, 6> ModTable{}, AndTable{}, OrTable{}, XorTable{}, ComplementTable{}, ShrTable{};
  std::array<TInstrHandler, 3> ShlTable{};
  std::array<TInstrHandler, 3> LogicalNotTable{}, TestTable{};
  std::array<TInstrHandler, 6> ToFloatTable{}, FromFloatTable{};

  // --- device queries -----------------------------------------------------
  bool IsXmega() const;
  bool HasMultiplier() const;
  // Two-byte return addresses (flash of at most 64K words).
  bool SmallFlash() const;

  // --- code records and operands ------------------------------------------
  // Append one instruction record with the current file index and line;
  // each returns the record's index.
  int32_t Emit2(uint8_t instruction, const TAvrOperand& op1, const TAvrOperand& op2);
  int32_t Emit1(uint8_t instruction, const TAvrOperand& op);
  int32_t Emit0(uint8_t instruction);
  void MarkRegistersOf(uint8_t instruction, const TAvrOperand& op1, const TAvrOperand& op2);
  // With isConstant set, AND, CP, MOV, OR, SBC and SUB become their
  // immediate forms; callers set it only for an upper-register operand 1.
  int32_t EmitImm(uint8_t instruction, const TAvrOperand& op1, bool isConstant, const TAvrOperand& op2);
  // Appends a record of another kind; file and line are filled for label,
  // routine-start and end-of-prologue records only.
  int32_t EmitRecord(uint8_t kind, const TAvrOperand& op1, const TAvrOperand& op2 = {}, uint8_t instruction = 0);
  int32_t CodeCount() const { return static_cast<int32_t>(Image->Code.size()); }

  static TAvrOperand RegOperand(int32_t reg) { return {reg, 0, okNumber}; }
  static TAvrOperand ImmOperand(int32_t value) { return {value, 0, okImmediate}; }
  TAvrOperand LabelOperand(int32_t label) const { return {label, 0, okLabel}; }

  // Byte k of a symbol's value.
  TAvrOperand LocationOperand(TSymbol* symbol, int k);
  TAvrOperand LocationByte0(TSymbol* s) { return LocationOperand(s, 0); }
  TAvrOperand LocationByte1(TSymbol* s) { return LocationOperand(s, 1); }
  TAvrOperand LocationByte2(TSymbol* s) { return LocationOperand(s, 2); }
  TAvrOperand LocationByte3(TSymbol* s) { return LocationOperand(s, 3); }
  TAvrOperand LocationByte4(TSymbol* s) { return LocationOperand(s, 4); }
  // Byte k (0-3) of a symbol's address.
  TAvrOperand AddressByteOperand(TSymbol* symbol, int k);
  // A symbol left for the linker to place must be one it can place: a
  // local, parameter or temporary without a register and a frame slot is an
  // internal error naming it (it would otherwise be written at 0xFFFF).
  void CheckLinkerPlaces(const TSymbol* root) const;
  TAvrOperand AddressLow(TSymbol* s) { return AddressByteOperand(s, 0); }
  TAvrOperand AddressHigh(TSymbol* s) { return AddressByteOperand(s, 1); }
  TAvrOperand AddressHigher(TSymbol* s) { return AddressByteOperand(s, 2); }
  TAvrOperand AddressZeroByte(TSymbol* s) { return AddressByteOperand(s, 3); }
  TAvrOperand BitNumberOperand(TSymbol* bit);
  TAvrOperand BitMaskOperand(TSymbol* bit);

  // A new literal constant of the smallest type that holds the value.
  TSymbol* ConstantSymbol(int64_t value);
  TSymbol* ScratchR27() const { return SymR27; }
  // Displacement of a frame variable from Y.
  int32_t FrameOffset(const TSymbol* symbol) const;
  // A new temporary owned by the generator.
  TSymbol* NewOwnedSymbol();
  // A register temporary standing for registers reg.. of the given size.
  TSymbol* RegisterSymbol(int32_t reg, int32_t size, uint8_t typeCode = tcNone);

  // Location classes.
  TSymbol* RootOf(const TSymbol* symbol) const;
  // The data address of a symbol (root address + offsets); false when it
  // has none yet.
  bool SymbolAddress(const TSymbol* symbol, int32_t& address) const;
  bool InRegister(const TSymbol* symbol) const;
  bool InUpperRegister(const TSymbol* symbol) const;
  bool InIoSpace(const TSymbol* symbol) const;
  bool InBitIoSpace(const TSymbol* symbol) const;
  bool InDataMemory(const TSymbol* symbol) const;
  bool IsFrameVariable(const TSymbol* symbol) const;
  // Reached through a pointer (the pointer symbol is its Referent).
  bool ThroughPointer(const TSymbol* symbol) const;
  bool IsConstantOperand(const TSymbol* symbol) const;
  // Register number of byte 0 of a register symbol (-1 when not in one).
  int32_t RegisterOf(const TSymbol* symbol) const;
  // Both name the same location (registers, I/O, data address or frame slot).
  bool SameLocation(const TSymbol* a, const TSymbol* b) const;
  // Width index of a symbol's type (type code - 1).
  static int WidthOf(const TSymbol* symbol);
  static bool IsSigned(const TSymbol* symbol);
  // Byte k of a constant's value.
  static uint8_t ConstantByte(const TSymbol* symbol, int k);

  // Marks register reg used by the current routine.
  void MarkUsed(int32_t reg);

  // Internal errors, raised as TCodeGenError with the routine and the
  // source position of the instruction being generated.
  [[noreturn]] void InternalError(const std::string& text) const;
  // An operation the selection tables do not cover: an internal error
  // "no code for <what>", never a silent gap in the program.
  [[noreturn]] void NoInstruction(const std::string& what) const;
  // An operation whose family is not built into this generator: an
  // internal error "no code for <what>".
  [[noreturn]] void NotBuilt(const std::string& what) const;

  // --- core (unit, dispatch, labels, line records, bindings) ---------------
  void CreateRegisterSymbols();
  void WriteLineRecord(const TinstMIR& instruction);
  void WriteBinding(TinstMIR& binding);
  void WritePendingBindings();
  virtual void ApplyOperandTypes(TinstMIR& instruction);
  void LoadPointerRegisters(TinstMIR& instruction);
  virtual void EmitInlineAsm(TinstMIR& instruction);
  virtual void PlaceLabel(int32_t label);
  void EmitJump(int32_t label);

  // Opcode dispatchers.
  virtual void GenAdd(TinstMIR& i);
  virtual void GenSub(TinstMIR& i);
  virtual void GenMul(TinstMIR& i);
  virtual void GenDiv(TinstMIR& i);
  virtual void GenMod(TinstMIR& i);
  virtual void GenNotEqual(TinstMIR& i);
  virtual void GenEqual(TinstMIR& i);
  virtual void GenGreater(TinstMIR& i);
  virtual void GenLess(TinstMIR& i);
  virtual void GenGreaterEqual(TinstMIR& i);
  virtual void GenLessEqual(TinstMIR& i);
  virtual void GenShr(TinstMIR& i);
  virtual void GenShl(TinstMIR& i);
  virtual void GenAnd(TinstMIR& i);
  virtual void GenOr(TinstMIR& i);
  virtual void GenXor(TinstMIR& i);
  virtual void GenComplement(TinstMIR& i);
  virtual void GenAddressOf(TinstMIR& i);
  virtual void GenDeref(TinstMIR& i);
  virtual void GenAssign(TinstMIR& i);
  // Calls the handler of a width table, or reports the missing one.
  void Dispatch(const TInstrHandler* table, size_t size, int width, TinstMIR& i, const char* what);

  // --- routine entry, exit and frames --------------------------------------
  virtual void GenRoutineStart(TSymbol* routine);
  void ClearRamAtStart(TSymbol* routine);
  virtual void GenRoutineEnd(TSymbol* routine);
  virtual void SaveInterruptContext(TSymbol* routine);
  virtual void RestoreInterruptContext(TSymbol* routine);
  void EmitUsedSymbols();
  // Kind-14/15 records for the list, skipping what another unit placed.
  void EmitReferencedSymbols(const TSymbolList& symbols, const std::string& unitFile);
  bool IsInterruptRoutine(const TSymbol* routine) const;
  static bool IsMainRoutine(const TSymbol* routine);
  // Lays out the routine's locals and parameters; answers the last offset.
  int32_t LayOutFrame(TSymbol* routine);

  // --- data moves and memory access ----------------------------------------
  void GenAssign(TSymbol* dest, TSymbol* source);
  void MoveValue(TSymbol* dest, TSymbol* source);
  void MoveBytes(TSymbol* dest, TSymbol* source, uint8_t instruction);
  void ExtendTo(TSymbol* dest, TSymbol* source, int first);
  void LoadExtensionByte(TSymbol* source);
  void LoadExtensionByte(TSymbol* source, TSymbol* registerCopy);
  virtual void LoadAddress(TinstMIR& instruction);
  void LoadAddress(TSymbol* dest, TSymbol* source, int32_t width);
  void AssignTruncated(TinstMIR& instruction, int n);
  void AssignTruncated(TSymbol* dest, TSymbol* source, int n);
  virtual void AssignTruncated1(TinstMIR& i) { AssignTruncated(i, 1); }
  virtual void AssignTruncated2(TinstMIR& i) { AssignTruncated(i, 2); }
  virtual void AssignTruncated4(TinstMIR& i) { AssignTruncated(i, 4); }
  void LoadR16(TSymbol* value, int32_t size);
  void LoadR20(TSymbol* value, int32_t size);
  void CopyRegisters(int32_t destReg, int32_t sourceReg, int32_t size);
  // A register view of a symbol with another type and size.
  TSymbol* RegisterView(TSymbol* symbol, uint8_t typeCode, int32_t size);
  // LDI R27 with a byte operand, skipped when R27 already holds that plain
  // number; lastLoaded (-1: none) tracks it within one move.
  void LoadScratch(const TAvrOperand& byte, int32_t& lastLoaded);

  // --- word add and subtract (the constant forms are used by frames) -------
  virtual void AddWord(TinstMIR& i);
  virtual void SubWord(TinstMIR& i);
  // dest := source + value / - value as a word, through the handlers.
  void AddWordConstant(TSymbol* dest, TSymbol* source, int64_t value);
  void SubWordConstant(TSymbol* dest, TSymbol* source, int64_t value);
  // Builds an instruction of the generator's own and runs a handler on it.
  void RunOwn(TInstrHandler handler, uint8_t op, TSymbol* dest, TSymbol* src1, TSymbol* src2, int32_t width);

  // --- calls, arguments and stack operations --------------------------------
  virtual void GenCall(TinstMIR& i);
  virtual void GenPush(TinstMIR& i);
  virtual void PushValue(TinstMIR& i);
  virtual void PopValue(TinstMIR& i);
  virtual void CallRuntime(const std::string& name);
  virtual int32_t EmitSignature(TSymbol* routine);
  virtual void GenInitGroup(int32_t start);

  // --- add, subtract and logic ---------------------------------------------
  virtual void AddByte(TinstMIR& i);
  virtual void AddLongWord(TinstMIR& i);
  virtual void SubByte(TinstMIR& i);
  virtual void SubLongWord(TinstMIR& i);
  virtual void AndByte(TinstMIR& i);
  virtual void AndWord(TinstMIR& i);
  virtual void AndLongWord(TinstMIR& i);
  virtual void OrByte(TinstMIR& i);
  virtual void OrWord(TinstMIR& i);
  virtual void OrLongWord(TinstMIR& i);
  virtual void XorByte(TinstMIR& i);
  virtual void XorWord(TinstMIR& i);
  virtual void XorLongWord(TinstMIR& i);
  // The and, or or exclusive-or instruction over one width (0, 1, 2).
  virtual void LogicByte(TinstMIR& i, uint8_t instruction);
  virtual void LogicWord(TinstMIR& i, uint8_t instruction);
  virtual void LogicLongWord(TinstMIR& i, uint8_t instruction);
  virtual void ComplementByte(TinstMIR& i);
  virtual void ComplementWord(TinstMIR& i);
  virtual void ComplementLongWord(TinstMIR& i);
  virtual void GenLogicalNot(TinstMIR& i);
  virtual void LogicalNotByte(TinstMIR& i);
  virtual void LogicalNotWord(TinstMIR& i);
  virtual void LogicalNotLongWord(TinstMIR& i);

  // --- shifts ----------------------------------------------------------------
  virtual void ShlByte(TinstMIR& i);
  virtual void ShlWord(TinstMIR& i);
  virtual void ShlLongWord(TinstMIR& i);
  virtual void ShrByte(TinstMIR& i);
  virtual void ShrWord(TinstMIR& i);
  virtual void ShrLongWord(TinstMIR& i);
  virtual void ShrShort(TinstMIR& i);
  virtual void ShrInteger(TinstMIR& i);
  virtual void ShrLongInt(TinstMIR& i);

  // --- multiply, divide and modulo -----------------------------------------
  virtual void MulByte(TinstMIR& i);
  virtual void MulWord(TinstMIR& i);
  virtual void MulLongWord(TinstMIR& i);
  virtual void MulShort(TinstMIR& i);
  virtual void MulInteger(TinstMIR& i);
  virtual void MulLongInt(TinstMIR& i);
  virtual void MulFloat(TinstMIR& i);
  virtual void MulDouble(TinstMIR& i);
  virtual void DivByte(TinstMIR& i);
  virtual void DivWord(TinstMIR& i);
  virtual void DivLongWord(TinstMIR& i);
  virtual void DivShort(TinstMIR& i);
  virtual void DivInteger(TinstMIR& i);
  virtual void DivLongInt(TinstMIR& i);
  virtual void DivFloat(TinstMIR& i);
  virtual void DivDouble(TinstMIR& i);
  virtual void ModByte(TinstMIR& i);
  virtual void ModWord(TinstMIR& i);
  virtual void ModLongWord(TinstMIR& i);
  virtual void ModShort(TinstMIR& i);
  virtual void ModInteger(TinstMIR& i);
  virtual void ModLongInt(TinstMIR& i);
  // Loads op1 into R16.. and op2 into R20.. as n-byte registers.
  virtual void LoadRuntimeArgs(int32_t n, TinstMIR& i);
  virtual void LoadRuntimeArgsSwappable(int32_t n, TinstMIR& i);

  // --- comparisons, tests and conditional jumps -----------------------------
  virtual void GreaterByte(TinstMIR& i);
  virtual void GreaterWord(TinstMIR& i);
  virtual void GreaterLongWord(TinstMIR& i);
  virtual void GreaterShort(TinstMIR& i);
  virtual void GreaterInteger(TinstMIR& i);
  virtual void GreaterLongInt(TinstMIR& i);
  virtual void GreaterFloat(TinstMIR& i);
  virtual void GreaterDouble(TinstMIR& i);
  virtual void GreaterEqualByte(TinstMIR& i);
  virtual void GreaterEqualWord(TinstMIR& i);
  virtual void GreaterEqualLongWord(TinstMIR& i);
  virtual void GreaterEqualShort(TinstMIR& i);
  virtual void GreaterEqualInteger(TinstMIR& i);
  virtual void GreaterEqualLongInt(TinstMIR& i);
  virtual void GreaterEqualFloat(TinstMIR& i);
  virtual void GreaterEqualDouble(TinstMIR& i);
  virtual void LessByte(TinstMIR& i);
  virtual void LessWord(TinstMIR& i);
  virtual void LessLongWord(TinstMIR& i);
  virtual void LessShort(TinstMIR& i);
  virtual void LessInteger(TinstMIR& i);
  virtual void LessLongInt(TinstMIR& i);
  virtual void LessFloat(TinstMIR& i);
  virtual void LessDouble(TinstMIR& i);
  virtual void LessEqualByte(TinstMIR& i);
  virtual void LessEqualWord(TinstMIR& i);
  virtual void LessEqualLongWord(TinstMIR& i);
  virtual void LessEqualShort(TinstMIR& i);
  virtual void LessEqualInteger(TinstMIR& i);
  virtual void LessEqualLongInt(TinstMIR& i);
  virtual void LessEqualFloat(TinstMIR& i);
  virtual void LessEqualDouble(TinstMIR& i);
  virtual void EqualByte(TinstMIR& i);
  virtual void EqualWord(TinstMIR& i);
  virtual void EqualLongWord(TinstMIR& i);
  virtual void EqualShort(TinstMIR& i);
  virtual void EqualInteger(TinstMIR& i);
  virtual void EqualLongInt(TinstMIR& i);
  virtual void EqualFloat(TinstMIR& i);
  virtual void EqualDouble(TinstMIR& i);
  virtual void NotEqualByte(TinstMIR& i);
  virtual void NotEqualWord(TinstMIR& i);
  virtual void NotEqualLongWord(TinstMIR& i);
  virtual void NotEqualShort(TinstMIR& i);
  virtual void NotEqualInteger(TinstMIR& i);
  virtual void NotEqualLongInt(TinstMIR& i);
  virtual void NotEqualFloat(TinstMIR& i);
  virtual void NotEqualDouble(TinstMIR& i);
  // Compare primitives: leave the flags of op1 against op2.
  virtual void CompareByte(TSymbol* op1, TSymbol* op2);
  virtual void CompareWord(TSymbol* op1, TSymbol* op2);
  virtual void CompareLongWord(TSymbol* op1, TSymbol* op2);
  virtual void CompareShort(TSymbol* op1, TSymbol* op2);
  virtual void CompareInteger(TSymbol* op1, TSymbol* op2);
  virtual void CompareLongInt(TSymbol* op1, TSymbol* op2);
  virtual void CompareFloat(TinstMIR& i, uint8_t relation);
  virtual void CompareEqualByte(TSymbol* op1, TSymbol* op2);
  virtual void CompareEqualWord(TSymbol* op1, TSymbol* op2);
  virtual void CompareEqualLongWord(TSymbol* op1, TSymbol* op2);
  virtual void GenTest(TinstMIR& i);
  virtual void TestByte(TinstMIR& i);
  virtual void TestWord(TinstMIR& i);
  virtual void TestLongWord(TinstMIR& i);
  virtual void GenIf(TinstMIR& i);

  // --- floating point and conversions ---------------------------------------
  virtual void AddFloat(TinstMIR& i);
  virtual void AddDouble(TinstMIR& i);
  virtual void SubFloat(TinstMIR& i);
  virtual void SubDouble(TinstMIR& i);
  virtual void GenTypeCast(TinstMIR& i);
  virtual void ToFloatFromByte(TinstMIR& i);
  virtual void ToFloatFromShort(TinstMIR& i);  // also integer
  virtual void ToFloatFromWord(TinstMIR& i);
  virtual void ToFloatFromLongInt(TinstMIR& i);
  virtual void ToFloatFromLongWord(TinstMIR& i);
  virtual void FromFloatToByte(TinstMIR& i);
  virtual void FromFloatToShort(TinstMIR& i);
  virtual void FromFloatToWord(TinstMIR& i);
  virtual void FromFloatToLongInt(TinstMIR& i);
  virtual void FromFloatToLongWord(TinstMIR& i);

  // --- bit operands ----------------------------------------------------------
  virtual void GenSetBit(TinstMIR& i);
  virtual void AssignBit(TSymbol* dest, TSymbol* source);
  virtual void BitToValue(TSymbol* dest, TSymbol* source);
  virtual void BitLogic(TinstMIR& i, uint8_t operation);
  virtual void EqualBit(TinstMIR& i);
  virtual void NotEqualBit(TinstMIR& i);
  void CompareBits(TinstMIR& i, bool equality);
  virtual void NotBit(TSymbol* dest, TSymbol* source);
  virtual void LoadBitByte(TSymbol* scratch, TSymbol* bit);
  virtual void StoreBitByte(TSymbol* bit, TSymbol* scratch);

 private:
  void BindHandlers();
  void MakeConstants();
  void GenerateInstruction(TinstMIR& instruction);

  // ===== members added with the operation families (calls, arithmetic,
  // shifts, multiply and divide, comparisons, floating point, bits) =====
 public:
  // --- byte helpers shared by the families ---
  // Size in bytes of an operand (at least 1).
  static int32_t OperandSize(const TSymbol* s);
  // Register number of byte k of a register operand, -1 when not in one.
  int32_t RegisterByte(const TSymbol* s, int k) const;
  // Byte k of s lies in R16-R31.
  bool UpperByte(const TSymbol* s, int k) const;
  // The register ranges of a and b share a register.
  bool RegistersOverlap(const TSymbol* a, int32_t sizeA, const TSymbol* b, int32_t sizeB) const;
  // Register reg := byte k of s, without touching the status flags (MOV,
  // LDI, LDD, IN or LDS; a constant below R16 through R27).
  void LoadByteTo(int32_t reg, TSymbol* s, int k);
  // Byte k of s as a register operand: its own register, or read into scratch.
  TAvrOperand ByteInRegister(TSymbol* s, int k, int32_t scratch);
  // Register reg := the extension byte of s (0 or its sign), flags untouched.
  TAvrOperand ExtensionTo(int32_t reg, TSymbol* s);
  // The instruction with a constant byte: the immediate form into R16-R31
  // (never for EOR), else through R27.
  void EmitWithConstant(uint8_t instruction, const TAvrOperand& dest, bool upper, const TAvrOperand& constant);
  // Registers first.. of a register operand as a value of the given size.
  TSymbol* RegisterPart(const TSymbol* s, int first, int32_t size, bool isSigned);
  static uint8_t TypeForSize(int32_t size, bool isSigned);
  // Bytes of a variable from an offset on, with their own type.
  TSymbol* PartOf(TSymbol* v, int32_t offset, uint8_t typeCode, int32_t size);

  // --- add, subtract, logic ---
  // a already stands in d's first registers but has fewer than `count`
  // bytes: the bytes above it still hold whatever was there before.
  bool ShorterInPlace(const TSymbol* a, const TSymbol* d, int32_t count) const;
  void SaveZ(bool low, bool high);
  void RestoreZ(bool low, bool high);
  bool OnlySecondOverlaps(const TSymbol* d, const TSymbol* a, const TSymbol* b) const;
  // a and b both lie among d's registers, a not in place; or a stands in
  // place, shorter than count, and b lies in the bytes its extension
  // writes (b not above d's first register, where the chain below serves):
  // b (or the shorter of the two) moves to R0 (R0:R1) before d := a
  // overwrites it, or, four bytes long, its bytes among d's that would be
  // written before they are read wait on the stack (the mask of those
  // bytes is the answer).
  uint32_t KeepSecondApart(TSymbol* d, TSymbol*& a, TSymbol*& b, int32_t count);
  // b's registers lie among d's bytes from `first` up to `count`.
  bool OverlapsFrom(const TSymbol* b, const TSymbol* d, int32_t first, int32_t count) const;
  // a stands in place, shorter than count, and b starts above d's first
  // register among the bytes a's extension writes: ChainOverShorterInPlace
  // reads every byte of b before its register is written.
  bool ChainsOverShorter(const TSymbol* d, const TSymbol* a, const TSymbol* b, int32_t count) const;
  // d := a op b over `count` bytes, a shorter than count standing in d's
  // first registers and b in registers among d's upper bytes.
  void ChainOverShorterInPlace(TSymbol* d, TSymbol* a, TSymbol* b, int32_t count, uint8_t first, uint8_t next);
  void AddValues(TinstMIR& i, int32_t width);
  void SubValues(TinstMIR& i, int32_t width);
  void SubLongWordInHalves(TSymbol* d, TSymbol* a, TSymbol* b);
  void LogicValues(TinstMIR& i, uint8_t instruction, int32_t width);
  void ComplementValue(TinstMIR& i);
  void LogicalNotValue(TinstMIR& i, int32_t sizeClass);

  // --- shifts ---
  void ShiftValue(TinstMIR& i, int32_t width, bool left, bool arithmetic, int32_t unrolled);
  void ShiftStep(TSymbol* d, int32_t bytes, bool left, bool arithmetic);
  void WholeByteShift(TSymbol* d, TSymbol* s, int32_t k, bool left, bool arithmetic);

  // --- run-time calls ---
  void RuntimeLoadWrites(TSymbol* s, int32_t target, int32_t n, int32_t& first, int32_t& end) const;
  // op1 into R16.., op2 into R20.. in an order (or through the stack) that
  // reads each operand before it is overwritten.
  void RuntimeArgs(int32_t n, TSymbol* op1, TSymbol* op2);
  void CallForResult(TinstMIR& i, std::string_view routine);
  // D := R16.. unless D lies there.
  void ResultToDest(TinstMIR& i);
  void DivideCall(TinstMIR& i, int32_t n, std::string_view routine, int32_t from, int32_t size);
  void ConvertCall(TinstMIR& i, std::string_view routine);

  // --- comparisons and conditions ---
  void GenRelation(TinstMIR& i, uint8_t relation, int width);
  void FinishRelation(TinstMIR& i, uint8_t opposite);
  void CompareValues(TSymbol* a, TSymbol* b, int32_t bytes, bool signedOrder);
  TAvrOperand CompareByteOf(TSymbol* s, int k, int32_t scratch, int32_t extensionReg, bool& extensionLoaded);
  void TestValue(TSymbol* s, int32_t sizeClass);
  static int32_t TestSizeClass(const TSymbol* s);
  bool FlagsReflect(const TSymbol* a) const;
  void BitTestIf(TinstMIR& i);
  void BitCompareIf(TinstMIR& i);

  // --- calls ---
  void OperandRegisters(const TSymbol* s, std::vector<std::pair<int32_t, int32_t>>& out) const;
  bool RemovePushedPop(TinstMIR& push);
  void InitialiseElements(TSymbol* v, TSymbol* w);

  // --- bits ---
  // A bit operand where the skip and bit instructions reach it.
  struct TBitRef {
    TAvrOperand Byte;
    TAvrOperand Bit;
    bool Io = false;  // SBIC/SBIS rather than SBRC/SBRS
  };
  // The destination of a bit result and how its set and clear actions are
  // written (a value destination takes TrueValue or 0 through R27).
  struct TBitTarget {
    enum { Register, Upper, Io, Pointer, Memory, Value };
    TSymbol* Dest = nullptr;
    int Kind = Register;
    uint8_t TrueValue = 1;
  };
  TSymbol* BitByteView(TSymbol* bit);
  bool SameBit(TSymbol* a, TSymbol* b);
  TBitRef BitSource(TSymbol* s, int32_t scratch, bool ioInPlace);
  void SkipIfClear(const TBitRef& r);
  void SkipIfSet(const TBitRef& r);
  TBitTarget BeginBitTarget(TSymbol* d, uint8_t trueValue);
  void BitAction(const TBitTarget& t, bool set);
  void EndBitTarget(const TBitTarget& t);
  // D := a op b for bits; op is AND, OR, EOR, or CPSE for equality.
  void BitCombine(TSymbol* d, TSymbol* a, TSymbol* b, uint8_t operation, uint8_t trueValue);
  // ===== end of the family members =====
};

// A new AVR code generator behind the compiler's seam; the driver installs
// this factory with SetAvrCodeGenFactory.
std::unique_ptr<TVirtualCodeGen> NewAvrCodeGen();

}  // namespace qb
