// A machine with one routine for the register-allocation tests of the AVR
// optimizer: symbols of the usual kinds, emitters that give every operation
// the width of its type, and the allocation passes in their usual order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/ir/label_list.h"
#include "compiler/ir/mir_dump.h"
#include "compiler/ir/mir_machine.h"
#include "compiler/model/symbol.h"
#include "compiler/model/symbol_utils.h"
#include "tests/compiler_ir/test_opt_fixture.h"

namespace qb::testing {

class AllocFixture : public TMachineFixture<ToptimizerAvr> {
 public:
  std::vector<std::string> Messages;

  AllocFixture() {
    Opt.Labels = &Labels;
    Opt.SourceFiles = &Machine.SourceFiles;
    Opt.Machine = &Machine;
    Opt.SetLevel(1);
    Opt.OnMessage = [this](PErrorStructure e) { Messages.push_back(std::to_string(e->Number) + ": " + e->Text); };
  }

  TSymbol* Var(const std::string& name, uint8_t type, uint8_t storage) {
    TSymbol* v = Pool.NewSymbol();
    v->SetKind(skVariable);
    v->Name = v->AsmName = name;
    v->SetTypeCode(type);
    v->Size = IsBitCode(type) ? 0 : SizeOfType(type);
    v->StorageClass = storage;
    v->Signedness = IsSignedTypeCode(type) ? sgSigned : sgUnsigned;
    v->Space = spData;
    return v;
  }
  TSymbol* Global(const std::string& name, uint8_t type = tcByte) { return Var(name, type, scGlobal); }
  // A frame local, entered in the routine's locals.
  TSymbol* Local(const std::string& name, uint8_t type = tcByte) {
    TSymbol* v = Var(name, type, scLocal);
    v->Linkage = lkLocal;
    v->Owner = Routine;
    Routine->Routine->Locals->push_back(v);
    return v;
  }
  // A variable the user placed in a register.
  TSymbol* RegisterVar(const std::string& name, int32_t reg, uint8_t type = tcByte) {
    TSymbol* v = Global(name, type);
    v->Space = spRx;
    v->Address = reg;
    return v;
  }
  TSymbol* Temp(const std::string& name, uint8_t type = tcByte) {
    TSymbol* t = Var(name, type, scTemporary);
    t->Space = spDefault;
    return t;
  }
  TSymbol* BitTemp(const std::string& name) {
    TSymbol* t = Var(name, tcBit, scBitVariable);
    t->Space = spDefault;
    return t;
  }
  TSymbol* Const(int64_t value, uint8_t type = tcByte) {
    TSymbol* c = Pool.NewSymbol();
    c->SetKind(skLiteral);
    c->Name = c->AsmName = std::to_string(value);
    c->SetTypeCode(type);
    c->Size = SizeOfType(type);
    c->SetIntValue(value);
    return c;
  }

  // An assignment in the width of type (the destination's type by default).
  TinstMIR* Op(uint8_t op, TSymbol* dest, TSymbol* a, TSymbol* b = nullptr, uint8_t type = tcNone) {
    TinstMIR* i = b != nullptr ? Machine.EmitBinary(dest, a, b) : Machine.EmitUnary(dest, a);
    i->Operator = op;
    const uint8_t code = type != tcNone ? type : (IsBitCode(dest->TypeCode) ? tcBit : dest->TypeCode);
    i->Width = OperandTypeIndex(code);
    return i;
  }
  TinstMIR* Copy(TSymbol* dest, TSymbol* a) { return Op(opCopy, dest, a); }

  TOptimRoutine*& Prepare() {
    Opt.Routines.clear();
    Opt.FindRoutines();
    EXPECT_FALSE(Opt.Routines.empty());
    routine_ = Opt.Routines.front().get();
    Opt.CurrentRoutine = routine_->RoutineSymbol;
    Opt.RebuildBlocks(*routine_);
    return routine_;
  }
  // The allocation passes in the order of the optimizer's pass sequence.
  void Allocate() {
    TOptimRoutine*& r = Prepare();
    Opt.CoalesceAndSweep(*r);
    Opt.RefreshRoutine(r, 0);
    Opt.SplitAroundLibraryCalls(r, 0);
    Opt.RefreshRoutine(r, 0);
    Opt.AllocateVariables(r, 0);
    Opt.RefreshRoutine(r, 0);
  }

 private:
  TOptimRoutine* routine_ = nullptr;
};

}  // namespace qb::testing
