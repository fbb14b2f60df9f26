// The intermediate-code machine: builder and container of one unit's
// intermediate instructions. The semantic compiler calls one emitter per
// kind of operation; each emitter creates a TinstMIR, stamps it with the
// current source position and appends it to the machine's list, which owns
// it. The optimizer then rewrites the list in place and the code generator
// walks it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/ir/mir.h"
#include "compiler/model/error_structure.h"
#include "compiler/model/symbol.h"

namespace qb {

class TMIRmachine;
class TLabelList;
class TMcuInfoAvr;

// The optimizer a machine owns. The AVR optimizer implements it; the
// machine resets it and runs it over its list, the compiler hands it the
// unit's settings before the run.
class IMirOptimizer {
 public:
  // The compiler's float-constant factory: single and double flags, value.
  using TNewFloatConstant = std::function<TSymbol*(bool single, bool isDouble, double value)>;
  // A name lookup of the compiler: (context, name) -> symbol or null.
  using TSymbolLookup = TSymbol* (*)(void* context, std::string_view name);

  virtual ~IMirOptimizer() = default;
  virtual void Reset() = 0;
  // The optimisation level (0 and up).
  virtual void SetLevel(int32_t level) = 0;
  virtual void SetMessageHandler(const TMessageCallback& handler) = 0;
  virtual void SetRebuildFlag(uint8_t flag) = 0;
  // SSA form for variables (honoured from level 1 on).
  virtual void SetSsaEnabled(bool enabled) = 0;
  // The unit's label list and source-file names; neither is owned.
  virtual void SetLabels(TLabelList* labels) = 0;
  virtual void SetSourceFiles(const std::vector<std::string>* files) = 0;
  virtual void SetFloatConstantFactory(TNewFloatConstant factory) = 0;
  // The device model and the compiler's lookups, used by the AVR passes;
  // an optimizer without machine-dependent passes has no use for them.
  virtual void SetDevice(const TMcuInfoAvr* /*device*/) {}
  // Finds a routine symbol by its assembler name.
  virtual void SetRoutineLookup(TSymbolLookup /*lookup*/, void* /*context*/) {}
  // The compiler's general name lookup.
  virtual void SetSymbolLookup(TSymbolLookup /*lookup*/, void* /*context*/) {}
  // Optimizes the machine's instruction list in place; answers the number of
  // failures the optimizer counted.
  virtual int32_t OptimizeUnit(TMIRmachine& machine) = 0;
  // Where the first failure of the last run lies (the routine it hit): its
  // source file and line; false when it is not known.
  virtual bool FailurePosition(std::string& /*file*/, int32_t& /*line*/) const { return false; }
};

class TMIRmachine {
 public:
  // Asked for the current source file name and line whenever an instruction
  // is created.
  using TSourcePositionCallback = std::function<void(std::string& fileName, int32_t& line)>;

  int32_t IdCounter = 0;
  int32_t TempCounter = 0;
  // While set, ExpandIndirectOperands does nothing.
  uint8_t NoIndirectExpansion = 0;
  std::unique_ptr<IMirOptimizer> Optimizer;
  // Source files that instructions refer to through FileIndex. The compiler
  // uses this list as its own list of source names.
  std::vector<std::string> SourceFiles;
  TSourcePositionCallback OnSourcePosition;
  // Where NewTemp puts the temporaries it makes. The compiler points this at
  // its symbol pool; without one the machine keeps them itself.
  TSymbolPool* TempPool = nullptr;

  TMIRmachine();
  TMIRmachine(const TMIRmachine&) = delete;
  TMIRmachine& operator=(const TMIRmachine&) = delete;
  virtual ~TMIRmachine();

  // --- the instruction list (owning) ---
  // Insertions go into a gap kept at the last insertion point, so that a
  // pass inserting instructions while it walks forward moves each
  // instruction once, not once per insertion. Indexes are positions in the
  // list without the gap; List() closes the gap.
  int32_t Count() const { return static_cast<int32_t>(list_.size() - gapSize_); }
  TinstMIR* Items(int32_t index) const {
    size_t at = static_cast<size_t>(index);
    if (at >= gapStart_) at += gapSize_;
    return list_[at].get();
  }
  TinstMIR* operator[](int32_t index) const { return Items(index); }
  int32_t Add(std::unique_ptr<TinstMIR> instruction);
  void Insert(int32_t index, std::unique_ptr<TinstMIR> instruction);
  // Frees the instruction at index.
  void Delete(int32_t index);
  // Takes the instruction at index out of the list without freeing it.
  std::unique_ptr<TinstMIR> Extract(int32_t index);
  int32_t IndexOf(const TinstMIR* instruction) const;
  // Frees every instruction.
  void Clear();
  // The list itself, without a gap; valid until the next Insert, Delete or
  // Extract.
  std::vector<std::unique_ptr<TinstMIR>>& List() {
    CloseGap();
    return list_;
  }
  const std::vector<std::unique_ptr<TinstMIR>>& List() const {
    CloseGap();
    return list_;
  }

  // --- emitters ---
  virtual TinstMIR* EmitBinary(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitUnary(TSymbol* dest, TSymbol* src1);
  virtual TinstMIR* EmitNop();
  virtual TinstMIR* EmitSetBit(TSymbol* dest, TSymbol* src1);
  virtual TinstMIR* EmitRoutineEnd(TSymbol* routine);
  virtual TinstMIR* EmitRoutineBegin(TSymbol* routine);
  virtual void EmitCallTagged(TSymbol* result, TSymbol* routine, const std::string& name,
                              int32_t callNumber);
  virtual TinstMIR* EmitCondJump(TSymbol* src1, TSymbol* src2, uint8_t op, int32_t label);
  virtual TinstMIR* EmitLabel(int32_t label);
  virtual TinstMIR* EmitGoto(int32_t label);
  virtual TinstMIR* EmitReturn(TSymbol* result);
  virtual void EmitAsm(int32_t instrNumber, const TAsmOperandRec& operandA,
                       const TAsmOperandRec& operandB, int32_t variant);
  virtual TinstMIR* EmitCopy(TSymbol* dest, TSymbol* src1);
  virtual TinstMIR* EmitTypeCast(TSymbol* dest, TSymbol* src1);
  virtual TinstMIR* EmitAddressOf(TSymbol* dest, TSymbol* src1);
  virtual TinstMIR* EmitBitNot(TSymbol* dest, TSymbol* src1);
  virtual TinstMIR* EmitLessEqual(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitGreaterEqual(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitNotEqual(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitEqual(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitLess(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitGreater(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitSub(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitAdd(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitShl(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitShr(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitMod(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitDiv(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitMul(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitAnd(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitOr(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  virtual TinstMIR* EmitXor(TSymbol* dest, TSymbol* src1, TSymbol* src2);
  // Loads the memory that pointee stands for (its Referent is the pointer)
  // into dest.
  virtual TinstMIR* EmitLoadIndirect(TSymbol* dest, TSymbol* pointee);
  // Size in bytes of a pointer.
  virtual int32_t PointerSize(const TSymbol* pointer) const = 0;
  // Runs the optimizer over the list; answers the optimizer's failure count.
  virtual int32_t Optimize() = 0;
  // Clears counters, source files, the optimizer's state and the list.
  virtual void Reset();

  // --- non-virtual operations ---
  // The first call after Reset answers 1.
  int32_t NextId() { return ++IdCounter; }
  // A new temporary named "TMI" + TempCounter.
  TSymbol* NewTemp();
  // Stamps the instruction with the current source file and line.
  void SourcePosition(TinstMIR& instruction);
  // Turns by-reference operands into explicit memory accesses.
  void ExpandIndirectOperands(TinstMIR& instruction);

 private:
  // The gap: gapSize_ empty (null) entries of list_ from gapStart_ on.
  mutable std::vector<std::unique_ptr<TinstMIR>> list_;
  mutable size_t gapStart_ = 0;
  mutable size_t gapSize_ = 0;
  TSymbolPool ownTemps_;

  void CloseGap() const;
  // Moves the gap so that it starts at the index.
  void MoveGap(size_t index);
};

class TMIRmachineAvr : public TMIRmachine {
 public:
  TMIRmachineAvr();
  // 4 for a far code pointer, else 2.
  int32_t PointerSize(const TSymbol* pointer) const override;
  int32_t Optimize() override;
};

}  // namespace qb
