// Helpers for the optimizer tests: a machine with one or more routines
// built through the emitters, symbols of the usual kinds and golden files.
// TMachineFixture is the part every optimizer fixture shares, the
// target-independent one's and the AVR optimizer's alike.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "compiler/ir/label_list.h"
#include "compiler/ir/mir_dump.h"
#include "compiler/ir/mir_machine.h"
#include "compiler/ir/optimizer.h"
#include "compiler/model/symbol.h"
#include "compiler/model/symbol_utils.h"

namespace qb::testing {

inline int32_t SizeOfType(uint8_t code) {
  switch (code) {
    case tcByte: case tcShort: case tcBit: case tcSBit: case tcChar: case tcBoolean: return 1;
    case tcWord: case tcInteger: return 2;
    case tcLongWord: case tcLongInt: case tcFloat: return 4;
    case tcDouble: return 4;
    default: return 2;
  }
}

// A machine, its labels and symbols, and the optimizer under test; routines
// are built through the machine's emitters.
template <typename TOptimizer>
class TMachineFixture {
 public:
  TMIRmachineAvr Machine;
  TLabelList Labels;
  TSymbolPool Pool;
  TOptimizer Opt;
  TSymbol* Routine = nullptr;

  TSymbol* NewRoutine(const std::string& name) {
    TSymbol* r = Pool.NewSymbol();
    r->SetKind(skFunction);
    r->SetTypeCode(tcRoutine);
    r->Name = name;
    r->AsmName = "_" + name;
    r->Routine = std::make_unique<TFuncContent>();
    return r;
  }

  // Starts a routine; the body follows through the emitters.
  void Begin(const std::string& name = "main") {
    Routine = NewRoutine(name);
    Labels.Prefix = Routine->AsmName;
    Machine.EmitRoutineBegin(Routine);
  }
  void End() { Machine.EmitRoutineEnd(Routine); }

  std::string Dump() const { return DumpMachine(Machine, &Labels); }
};

class IrFixture : public TMachineFixture<Toptimizer> {
 public:
  std::vector<std::string> Messages;

  IrFixture() {
    Opt.Labels = &Labels;
    Opt.SourceFiles = &Machine.SourceFiles;
    Opt.Machine = &Machine;
    Opt.OnMessage = [this](PErrorStructure e) {
      Messages.push_back(std::to_string(e->Number) + ": " + e->Text);
    };
  }

  TSymbol* Var(const std::string& name, uint8_t type, uint8_t storage = scLocal) {
    TSymbol* v = Pool.NewSymbol();
    v->SetKind(skVariable);
    v->Name = name;
    v->AsmName = name;
    v->SetTypeCode(type);
    v->Size = SizeOfType(type);
    v->StorageClass = storage;
    v->Linkage = storage == scGlobal ? lkNone : lkLocal;
    v->Signedness = IsSignedTypeCode(type) ? sgSigned : sgUnsigned;
    if (storage != scGlobal) v->Owner = Routine;
    return v;
  }
  TSymbol* Global(const std::string& name, uint8_t type = tcByte) { return Var(name, type, scGlobal); }
  TSymbol* Temp(const std::string& name, uint8_t type = tcByte) { return Var(name, type, scTemporary); }

  TSymbol* Const(int64_t value, uint8_t type = tcByte) {
    TSymbol* c = Pool.NewSymbol();
    c->SetKind(skLiteral);
    c->Name = std::to_string(value);
    c->AsmName = c->Name;
    c->SetTypeCode(type);
    c->Size = SizeOfType(type);
    c->SetIntValue(value);
    return c;
  }
  TSymbol* FloatConst(double value, int32_t size = 4) {
    TSymbol* c = Pool.NewSymbol();
    c->SetKind(skLiteral);
    c->SetTypeCode(tcDouble);
    c->Size = size;
    if (size > 4) c->SetDoubleValue(value); else c->SetSingleValue(static_cast<float>(value));
    return c;
  }

  // An assignment whose operand type is that of its destination, or, for a
  // comparison, the wider operand's (signed when the other one is), as the
  // front end gives them.
  TinstMIR* Op(uint8_t op, TSymbol* dest, TSymbol* a, TSymbol* b = nullptr) {
    TinstMIR* i = b != nullptr ? Machine.EmitBinary(dest, a, b) : Machine.EmitUnary(dest, a);
    i->Operator = op;
    uint8_t type = dest != nullptr ? dest->TypeCode : tcByte;
    if (IsCompareOperator(op) && b != nullptr) type = CompareType(a->TypeCode, b->TypeCode);
    i->Width = IsNumericCode(type) ? OperandTypeIndex(type) : (dest != nullptr ? dest->Size : 1) - 1;
    return i;
  }
  static uint8_t CompareType(uint8_t a, uint8_t b) {
    if (!IsIntegralCode(a) || !IsIntegralCode(b)) return IsIntegralCode(a) ? b : a;
    const int32_t sa = SizeOfType(a), sb = SizeOfType(b);
    const uint8_t wider = sa >= sb ? a : b;
    if (IsSignedTypeCode(wider) || (!IsSignedTypeCode(a) && !IsSignedTypeCode(b))) return wider;
    return SignedTypeForSize(SizeOfType(wider));
  }
  TinstMIR* Copy(TSymbol* dest, TSymbol* a) { return Op(opCopy, dest, a); }
  TinstMIR* Jump(uint8_t op, TSymbol* a, TSymbol* b, int32_t label) {
    return Machine.EmitCondJump(a, b, op, label);
  }

  // The routine record of the first routine, with its blocks.
  TOptimRoutine& FirstRoutine() {
    Opt.Routines.clear();
    Opt.FindRoutines();
    EXPECT_FALSE(Opt.Routines.empty());
    TOptimRoutine& r = *Opt.Routines.front();
    Opt.CurrentRoutine = r.RoutineSymbol;
    BuildBasicBlocks(r);
    return r;
  }
};

// Compares text with tests/golden/compiler_ir/<name>; with QB_UPDATE_GOLDEN
// set the file is written instead.
inline void ExpectGolden(const std::string& name, const std::string& text) {
  const std::string path = std::string(QB_TEST_DATA_DIR) + "/golden/compiler_ir/" + name;
  if (std::getenv("QB_UPDATE_GOLDEN") != nullptr) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing golden file " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), text) << "golden file " << path;
}

}  // namespace qb::testing
