// Every opcode of an assignment at every width reaches code or one of the
// documented combinations without code, which are internal errors naming
// the operation.
#include <set>

#include "tests/compiler_codegen/ops_fixture.h"

namespace qb::test {
namespace test_codegen_ops_coverage {
namespace {

TEST_F(OpsTest, EveryOpcodeAndWidthProducesCodeOrIsDocumentedWithout) {
  Gen->AddCallee = [this](TSymbol*, std::string_view name) { return Routine(std::string(name)); };
  // Opcode, width: the combinations that have no code.
  std::set<std::pair<int, int>> without;
  // A pointer add takes the handler of the pointer's size; there is no
  // other pointer arithmetic, and no conversion of a float into a pointer.
  for (int op : {opSub, opMul, opDiv, opTypeCast}) without.insert({op, wiPointer});
  for (int op : {opMod, opAnd, opOr, opXor, opBitNot, opShr})
    for (int w : {wiFloat, wiDouble, wiPointer}) without.insert({op, w});
  for (int op : {opGreater, opLess, opGreaterEqual, opLessEqual, opEqual, opNotEqual}) without.insert({op, wiPointer});
  for (int w : {wiFloat, wiDouble, wiPointer}) without.insert({opShl, w});

  const uint8_t types[] = {tcByte, tcWord, tcLongWord, tcShort, tcInteger, tcLongInt, tcFloat, tcDouble, tcPointer};
  std::set<std::pair<int, int>> found;
  for (int op = 0; op <= opSetBit; ++op) {
    if (op == opNegate || op == opPush || op == opCopy || op == opAddressOf || op == opDeref) continue;
    for (int w = 0; w <= wiPointer; ++w) {
      const uint8_t type = types[w];
      const int size = w == wiByte || w == wiShort ? 1 : w == wiWord || w == wiInteger || w == wiPointer ? 2 : 4;
      TSymbol* d = Reg(16, size, type);
      TSymbol* a = Reg(16, size, type);
      TSymbol* b = op == opShl || op == opShr ? Const(3) : Reg(20, size, type);
      if (op == opTypeCast) a = Reg(20, size, w >= wiFloat && w <= wiDouble ? tcLongInt : tcFloat);
      if (op == opSetBit) {
        d->SetTypeCode(tcSBit);
        d->BitPos = 1;
      }
      const size_t before = Image().Code.size();
      try {
        TinstMIR* i = Instr(ikAssign, static_cast<uint8_t>(op), d, a, b, w);
        (Gen.get()->*(Gen->OperationTable[static_cast<size_t>(op)]))(*i);
        if (Image().Code.size() == before)
          ADD_FAILURE() << "opcode " << op << " width " << w << " emitted nothing without saying so";
      } catch (const TCodeGenError& e) {
        EXPECT_NE(std::string(e.what()).find("no code for"), std::string::npos) << e.what();
        found.insert({op, w});
      }
    }
  }
  EXPECT_EQ(found, without);
}

}  // namespace
}  // namespace test_codegen_ops_coverage
}  // namespace qb::test
