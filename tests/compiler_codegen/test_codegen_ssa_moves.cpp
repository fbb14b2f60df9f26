// Parallel copies of the SSA path executed: the optimizer orders the moves
// of one parallel copy (phi copies on an edge, argument loads of a call) and
// breaks cycles through the stack; the code generator turns the copies,
// pushes and pops into instructions. Random permutations of R2 to R9, as
// bytes and as register pairs, run from random register contents in the
// project's simulator (and in simavr); every register must end with its
// source's old value.
#include <random>

#include "compiler/ir/optimizer_avr.h"
#include "tests/compiler_codegen/exec_fixture.h"

namespace qb::test {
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

}  // namespace
}  // namespace qb::test
