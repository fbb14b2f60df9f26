// A unit of intermediate code built by hand for the AVR optimizer's tests:
// routines through the machine's emitters, symbols of the usual kinds, the
// device models of a few real devices and a table of library routines the
// optimizer can find by assembler name.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/ir/label_list.h"
#include "compiler/ir/mir_dump.h"
#include "compiler/ir/mir_machine.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol.h"
#include "compiler/model/symbol_utils.h"
#include "tests/compiler_ir/test_opt_fixture.h"

namespace qb::testing {

// The device model of a generated description, loaded once per device.
inline const TMcuInfoAvr* Device(const std::string& name) {
  static std::map<std::string, std::unique_ptr<TMcuInfoAvr>> devices;
  auto& slot = devices[name];
  if (!slot) {
    slot = std::make_unique<TMcuInfoAvr>();
    const std::string path = std::string(QB_COMPILER_DIR) + "/Defs/" + name + ".qlk";
    EXPECT_TRUE(slot->LoadFromFile(path)) << path;
  }
  return slot.get();
}

class AvrUnit : public TMachineFixture<ToptimizerAvr> {
 public:
  std::map<std::string, TSymbol*> Library;  // by assembler name
  std::vector<std::string> Failures;        // internal errors counted by the optimizer

  explicit AvrUnit(const std::string& device = "ATmega328P") {
    Opt.SetLabels(&Labels);
    Opt.SetSourceFiles(&Machine.SourceFiles);
    Opt.SetDevice(Device(device));
    Opt.Machine = &Machine;
    Opt.SetRoutineLookup(
        [](void* context, std::string_view name) -> TSymbol* {
          auto& library = static_cast<AvrUnit*>(context)->Library;
          auto found = library.find(std::string(name));
          return found == library.end() ? nullptr : found->second;
        },
        this);
    Opt.SetMessageHandler([this](PErrorStructure e) { Failures.push_back(e->Text); });
  }

  // A library routine the optimizer can find by name.
  TSymbol* LibraryRoutine(const std::string& asmName) {
    TSymbol* r = NewRoutine(asmName);
    r->AsmName = asmName;
    Library[asmName] = r;
    return r;
  }

  TSymbol* Var(const std::string& name, uint8_t type, uint8_t storage = scGlobal, int32_t size = -1) {
    TSymbol* v = Pool.NewSymbol();
    v->SetKind(skVariable);
    v->Name = name;
    v->AsmName = name;
    v->SetTypeCode(type);
    if (IsIntegralCode(type)) v->SetDeclSpecifiers(optsupport::BuiltinSpecifiers(type));
    v->Size = size >= 0 ? size : SizeOf(type);
    v->StorageClass = storage;
    v->Space = spData;
    v->Address = storage == scGlobal ? 0x100 : kNoAddress;
    if (storage != scGlobal) {
      v->Owner = Routine;
      v->Linkage = storage == scLocal ? lkLocal : lkNone;
    }
    return v;
  }
  TSymbol* Global(const std::string& name, uint8_t type = tcByte) { return Var(name, type); }
  TSymbol* Temp(const std::string& name, uint8_t type = tcByte) { return Var(name, type, scTemporary); }
  TSymbol* Local(const std::string& name, uint8_t type = tcByte, int32_t size = -1) {
    TSymbol* v = Var(name, type, scLocal, size);
    if (Routine != nullptr && Routine->Routine) {
      if (!Routine->Routine->Locals) Routine->Routine->Locals = std::make_shared<TSymbolList>();
      Routine->Routine->Locals->push_back(v);
    }
    return v;
  }
  TSymbol* Const(int64_t value, uint8_t type = tcByte) {
    TSymbol* c = Pool.NewSymbol();
    c->SetKind(skLiteral);
    c->Name = std::to_string(value);
    c->AsmName = c->Name;
    c->SetTypeCode(type);
    c->Size = SizeOf(type);
    c->SetIntValue(value);
    return c;
  }
  // A pointer into constant data in flash above 64K.
  TSymbol* FarCodePointer(const std::string& name, uint8_t storage = scTemporary) {
    TSymbol* target = Pool.NewSymbol();
    target->SetTypeCode(tcByte);
    target->Size = 1;
    target->Space = spCode;
    target->Distance = dsFar;
    target->Qualifier = qfConst;
    TSymbol* p = Var(name, tcPointer, storage, 4);
    p->IsTypeDecl = true;
    p->BaseType = target;
    return p;
  }

  static int32_t SizeOf(uint8_t type) {
    switch (type) {
      case tcWord: case tcInteger: case tcPointer: return 2;
      case tcLongWord: case tcLongInt: case tcFloat: case tcDouble: return 4;
      case tcBit: case tcSBit: return 0;
      default: return 1;
    }
  }

  // An assignment of the width of its destination's type (or of width).
  TinstMIR* Op(uint8_t op, TSymbol* dest, TSymbol* a, TSymbol* b = nullptr, uint8_t widthType = tcNone) {
    TinstMIR* i = b != nullptr ? Machine.EmitBinary(dest, a, b) : Machine.EmitUnary(dest, a);
    i->Operator = op;
    const uint8_t type = widthType != tcNone ? widthType : (dest != nullptr ? dest->TypeCode : tcByte);
    i->Width = OperandTypeIndex(type == tcPointer ? UnsignedTypeForSize(dest->Size) : type);
    return i;
  }
  TinstMIR* Copy(TSymbol* dest, TSymbol* a) { return Op(opCopy, dest, a); }
  TinstMIR* Jump(uint8_t op, TSymbol* a, TSymbol* b, int32_t label, uint8_t widthType = tcByte) {
    TinstMIR* i = Machine.EmitCondJump(a, b, op, label);
    i->Width = OperandTypeIndex(widthType);
    return i;
  }
  int32_t Label() { return Labels.NewLabel(); }

  // The record of the first routine, with its blocks, as current routine.
  TOptimRoutine& FirstRoutine() {
    Opt.Routines.clear();
    Opt.FindRoutines();
    EXPECT_FALSE(Opt.Routines.empty());
    TOptimRoutine& r = *Opt.Routines.front();
    Opt.CurrentRoutine = r.RoutineSymbol;
    Opt.RebuildBlocks(r);
    return r;
  }

  // The instructions between the first routine's begin and end.
  std::string Body() const {
    std::string out;
    for (int32_t k = 0; k < Machine.Count(); ++k) {
      const TinstMIR& i = *Machine.Items(k);
      if (i.Kind == ikRoutineBegin || i.Kind == ikRoutineEnd) continue;
      out += DumpInstruction(i, &Labels) + "\n";
    }
    return out;
  }
};

}  // namespace qb::testing
