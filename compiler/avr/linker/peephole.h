// The post-link peephole pass: removes instructions that do nothing, writes
// instructions the device lacks as sequences it has, lets calls into the
// system library's no-call variant take their pointer in Y, and on devices
// without long jumps turns CALL and JMP into calls and jumps through Z.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "compiler/isa/code_struct.h"
#include "compiler/isa/instr_table.h"

namespace qb {

class TSymbol;

// An instruction record of that instruction.
inline bool IsInstr(const TCodeStruct* r, uint8_t instr) { return r->Kind == rkInstruction && r->Instruction == instr; }

// The instructions that skip the next one.
inline bool IsSkip(uint8_t instr) {
  return instr == iSBIC || instr == iSBIS || instr == iSBRC || instr == iSBRS || instr == iCPSE;
}

// The words a CALL at `at` becomes in the second mode on a device without
// CALL: 3 (LDI R30, LDI R31, ICALL), or the longer sequence that keeps Z when
// the instructions before the call load Z with an argument.
int64_t FarCallWords(const std::vector<TCodeStruct*>& code, size_t at, bool hasMovw);

class TPeepHoleOptAvr {
 public:
  // A new record, a copy of the template (the linker owns it).
  std::function<TCodeStruct*(const TCodeStruct*)> NewRecord;
  // The routine a call record reaches, or nullptr.
  std::function<const TSymbol*(const TCodeStruct&)> Callee;
  // The symbol of a symbol operand's value, or nullptr.
  std::function<const TSymbol*(int32_t)> SymbolAt;
  // The device's instructions.
  TInstrSet Device;

  void SetSecondMode(bool on) { FSecondMode = on; }
  // Works through the routine's records.
  void Run(std::vector<TCodeStruct*>& code);

 private:
  bool Has(int row) const { return Device.test(static_cast<size_t>(row)); }
  void Delete(size_t at) { (*FCode)[at]->Kind = rkDeleted; }
  TCodeStruct* Insert(size_t at, const TCodeStruct* templ, uint8_t instr, uint8_t k1, int32_t v1,
                      uint8_t k2 = okNone, int32_t v2 = 0, uint16_t offset2 = 0);
  void AddSubtract(size_t& at, bool add);
  void ExpandLpmZ(size_t& at, uint8_t plainInstr);
  void AddAdiwZ(size_t& at);
  void CallRewrite(size_t& at);
  void JumpRewrite(size_t& at);
  void StoreBack(size_t at);
  // After the instruction that stood at `first` became the records up to
  // `last`: keeps a skip instruction in front of it passing over all of it.
  void KeepSkippable(size_t first, size_t& last, TCodeStruct* original);

  std::vector<TCodeStruct*>* FCode = nullptr;
  bool FSecondMode = false;
};

}  // namespace qb
