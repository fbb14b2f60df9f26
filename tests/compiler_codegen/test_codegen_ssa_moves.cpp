// Parallel copies of the SSA path executed: the optimizer orders the moves
// of one parallel copy (phi copies on an edge, argument loads of a call) and
// breaks cycles through the stack; the code generator turns the copies,
// pushes and pops into instructions. Random permutations of R2 to R9, as
// bytes and as register pairs, run from random register contents in the
// project's simulator (and in simavr); every register must end with its
// source's old value. Operations whose result takes the registers of a
// shorter operand run against host arithmetic.
#include <random>

#include "compiler/avr/opt/optimizer_avr.h"
#include "tests/compiler_codegen/exec_fixture.h"

namespace qb::test {
namespace test_codegen_ssa_moves {
namespace {

class SsaMovesTest : public ExecTest {};

TEST_F(SsaMovesTest, RandomPermutationsOfTheArgumentRegisters) {
  ToptimizerAvr optimizer;
  std::mt19937 random(2026);
  for (int size : {1, 2}) {
    const int count = 8 / size;
    std::vector<int> perm(static_cast<size_t>(count));
    for (int round = 0; round < 60; ++round) {
      SCOPED_TRACE("size " + std::to_string(size) + " round " + std::to_string(round));
      for (int k = 0; k < count; ++k) perm[static_cast<size_t>(k)] = k;
      std::shuffle(perm.begin(), perm.end(), random);
      if (round == 0) std::rotate(perm.begin(), perm.begin() + 1, perm.end());  // one cycle through all
      std::vector<ToptimizerAvr::TParallelMove> moves;
      for (int k = 0; k < count; ++k)
        moves.push_back({Reg(2 + size * k, size), Reg(2 + size * perm[static_cast<size_t>(k)], size), nullptr});
      const auto sequence = ToptimizerAvr::SequenceParallelMoves(moves);
      const size_t from = Image().Code.size();
      for (auto& instr : optimizer.MoveInstructions(sequence, 254)) {
        Own.push_back(std::move(instr));
        TinstMIR& i = *Own.back();
        if (i.Kind == ikPop) {
          Gen->PopValue(i);
        } else {
          (Gen.get()->*(Gen->OperationTable[i.Operator]))(i);
        }
      }
      Break();
      TMachine m(Encode(from));
      for (int t = 0; t < 8; ++t) {
        std::vector<std::pair<int, int>> data;
        for (int r = 2; r < 10; ++r) data.emplace_back(r, random() & 0xFF);
        data.emplace_back(0x5D, 0xFF);
        data.emplace_back(0x5E, 0x08);
        ASSERT_TRUE(m.Run(data));
        for (int k = 0; k < count; ++k)
          for (int b = 0; b < size; ++b) {
            const int dest = 2 + size * k + b;
            const int source = 2 + size * perm[static_cast<size_t>(k)] + b;
            ASSERT_EQ(m.R(dest), data[static_cast<size_t>(source - 2)].second) << "R" << dest << " from R" << source;
          }
        EXPECT_EQ(m.Data(0x5D), 0xFF) << "stack balanced";
      }
    }
  }
}

// Register allocation may give a result the registers of a shorter operand
// that dies there (a word sum into R16:R17 of a byte loaded into R16): the
// operand is extended to the result's width before the bytes above it are
// combined. Every operation of the table, the short operand first and
// second, unsigned and signed, against host arithmetic on the extended
// values.
TEST_F(SsaMovesTest, ShortOperandInTheResultsFirstRegisterIsExtended) {
  std::mt19937 random(31);
  struct TShape {
    int Size;       // of the result and the long operand
    int Width;      // operation width
    uint8_t Type;   // of the result and the long operand
    int ShortSize;  // of the operand that shares the result's first register
  };
  const TShape shapes[] = {{2, wiWord, tcWord, 1}, {4, wiLongWord, tcLongWord, 1}, {4, wiLongWord, tcLongWord, 2}};
  for (const TShape& shape : shapes)
    for (bool isSigned : {false, true})
      for (bool shortFirst : {false, true})
        for (const TBinaryOperation& o : kAddSubtractLogic) {
          SCOPED_TRACE("op " + std::to_string(o.Op) + " size " + std::to_string(shape.Size) + " short " +
                       std::to_string(shape.ShortSize) + (isSigned ? " signed" : " unsigned") +
                       (shortFirst ? " first" : " second"));
          const uint8_t shortType = isSigned ? SignedTypeForSize(shape.ShortSize) : UnsignedTypeForSize(shape.ShortSize);
          TSymbol* d = Reg(16, shape.Size, shape.Type);
          TSymbol* small = Reg(16, shape.ShortSize, shortType);
          TSymbol* wide = Reg(20, shape.Size, shape.Type);
          const size_t from = Image().Code.size();
          Apply(o.Op, d, shortFirst ? small : wide, shortFirst ? wide : small, shape.Width);
          Break();
          TMachine m(Encode(from));
          const uint32_t mask = shape.Size == 4 ? 0xFFFFFFFFu : (1u << (8 * shape.Size)) - 1;
          const uint32_t shortMask = (1u << (8 * shape.ShortSize)) - 1;
          for (int t = 0; t < 12; ++t) {
            const uint32_t x = static_cast<uint32_t>(random()) & mask;
            // The result's registers above the short operand hold rubbish.
            const uint32_t y = static_cast<uint32_t>(random()) & mask;
            std::vector<std::pair<int, int>> data;
            for (int k = 0; k < shape.Size; ++k) {
              data.emplace_back(20 + k, (x >> (8 * k)) & 0xFF);
              data.emplace_back(16 + k, (y >> (8 * k)) & 0xFF);
            }
            ASSERT_TRUE(m.Run(data));
            uint32_t extended = y & shortMask;
            if (isSigned && (extended >> (8 * shape.ShortSize - 1)) != 0) extended |= ~shortMask;
            extended &= mask;
            const uint32_t expected = (shortFirst ? o.F(extended, x) : o.F(x, extended)) & mask;
            ASSERT_EQ(m.Value(16, shape.Size), expected) << x << ", " << y;
          }
        }
}

}  // namespace
}  // namespace test_codegen_ssa_moves
}  // namespace qb::test
