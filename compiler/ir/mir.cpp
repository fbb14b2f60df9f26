/*
 * Copies one instruction onto another and works out operand widths, which Assign also uses to
 * settle the copy's Width.
 */
#include "compiler/ir/mir.h"

namespace qb {

void TinstMIR::Assign(const TinstMIR& source) {
  if (&source == this) return;
  FileIndex = source.FileIndex;
  Line = source.Line;
  Tag = source.Tag;
  OwnWidth = source.OwnWidth;
  Kind = source.Kind;
  Target = source.Target;
  Dest = source.Dest;
  Src1 = source.Src1;
  Src2 = source.Src2;
  Pointee = source.Pointee;
  Src1Cast = source.Src1Cast;
  Src2Cast = source.Src2Cast;
  Operator = source.Operator;
  AsmOperands = source.AsmOperands;  // shared, not cloned
  FlagsTestedDest = source.FlagsTestedDest;
  Width = InstrOperandWidth(source);
  if (source.PhiArgs) {
    // New lists let the copy's phi arguments change without touching the source's; after the copy
    // PhiBlocks is non-null whenever PhiArgs is, even if the source had none.
    PhiArgs = std::make_shared<TPhiArgList>(*source.PhiArgs);
    PhiBlocks = source.PhiBlocks ? std::make_shared<TPhiBlockList>(*source.PhiBlocks)
                                 : std::make_shared<TPhiBlockList>();
  } else {
    PhiArgs.reset();
    PhiBlocks.reset();
  }
}

int32_t InstrOperandWidth(const TinstMIR& instruction) {
  // An instruction without a destination has nothing to take a width
  // from; it keeps its own.
  if (instruction.OwnWidth != 0 || instruction.Dest == nullptr) return instruction.Width;
  const TSymbol& dest = *instruction.Dest;
  // Results are bytes minus one: AccessWidth 2 gives 1, while AccessWidth 4 with Size 8 falls
  // through to 7.
  if (dest.AccessWidth < 4) return dest.AccessWidth - 1;
  return dest.Size - 1;
}

int32_t InstrOperandWidth(const TinstMIR* instruction) {
  return instruction ? InstrOperandWidth(*instruction) : 0;
}

}  // namespace qb
