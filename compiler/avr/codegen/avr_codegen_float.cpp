// Floating point (float and double, both four bytes) and the conversions
// between floating and integer values: all of them run-time routines, with
// the operands in R16-R19 and R20-R23 and the result left in R16-R19.
#include <algorithm>
#include <string_view>
#include <utility>

#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/frontend/runtime_routines.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

void TAVRCodeGen::AddFloat(TinstMIR& i) {
  LoadRuntimeArgsSwappable(4, i);
  CallForResult(i, rtl::kFloatAdd);
}
void TAVRCodeGen::AddDouble(TinstMIR& i) { AddFloat(i); }

void TAVRCodeGen::SubFloat(TinstMIR& i) {
  LoadRuntimeArgs(4, i);
  CallForResult(i, rtl::kFloatSub);
}
void TAVRCodeGen::SubDouble(TinstMIR& i) { SubFloat(i); }

void TAVRCodeGen::CompareFloat(TinstMIR& i, uint8_t relation) {
  TSymbol* a = i.Src1;
  TSymbol* b = i.Src2;
  if (a == nullptr || b == nullptr) return NoInstruction("float comparison without operands");
  if (relation == opEqual || relation == opNotEqual) {
    LoadRuntimeArgsSwappable(4, i);
  } else {
    // Operands already crossed in R20 and R16: mirror the relation instead
    // of moving them.
    if (RegisterOf(a) == 20 && RegisterOf(b) == 16) {
      std::swap(a, b);
      switch (relation) {
        case opGreater: relation = opLess; break;
        case opLess: relation = opGreater; break;
        case opGreaterEqual: relation = opLessEqual; break;
        default: relation = opGreaterEqual; break;
      }
    }
    RuntimeArgs(4, a, b);
  }
  std::string_view routine;
  switch (relation) {
    case opEqual: routine = rtl::kFloatEqual; break;
    case opNotEqual: routine = rtl::kFloatNotEqual; break;
    case opGreater: routine = rtl::kFloatGreater; break;
    case opLess: routine = rtl::kFloatLess; break;
    case opGreaterEqual: routine = rtl::kFloatGreaterEqual; break;
    default: routine = rtl::kFloatLessEqual; break;
  }
  CallRuntime(std::string(routine));
  // The routine answers in R0: not zero for true.
  MarkUsed(0);
  Emit2(iOR, RegOperand(0), RegOperand(0));
  if (i.Kind == ikCondJump) return FinishRelation(i, iBREQ);
  // The answer as a value (255 or 0) goes to R16 first, where the
  // allocator takes a run-time routine's result from: a destination it put
  // in the frame is copied from R16 after the call.
  TSymbol* d = i.Dest;
  if (d == nullptr) return NoInstruction("relation without a destination");
  const int32_t skip = NewLabel();
  MarkUsed(16);
  Emit2(iLDI, RegOperand(16), ImmOperand(0));
  Emit1(iBREQ, LabelOperand(skip));
  Emit2(iLDI, RegOperand(16), ImmOperand(0xFF));
  PlaceLabel(skip);
  if (RegisterOf(d) != 16) GenAssign(d, RegisterSymbol(16, 1, tcByte));
}

// --- conversions -----------------------------------------------------------------

void TAVRCodeGen::GenTypeCast(TinstMIR& i) {
  TSymbol* d = i.Dest;
  TSymbol* s = i.Src1;
  if (d == nullptr || s == nullptr) return NoInstruction("type cast without operands");
  const bool toFloat = IsFloatingCode(d->TypeCode);
  const bool fromFloat = IsFloatingCode(s->TypeCode);
  if (toFloat && !fromFloat) {
    return Dispatch(ToFloatTable.data(), ToFloatTable.size(), WidthOf(s), i, "conversion to float");
  }
  if (fromFloat && !toFloat) {
    return Dispatch(FromFloatTable.data(), FromFloatTable.size(), WidthOf(d), i, "conversion from float");
  }
  // Both or neither floating: the value moves as it is.
  GenAssign(d, s);
}

void TAVRCodeGen::ConvertCall(TinstMIR& i, std::string_view routine) {
  LoadR16(i.Src1, 4);
  CallForResult(i, routine);
}

void TAVRCodeGen::ToFloatFromByte(TinstMIR& i) { ConvertCall(i, rtl::kUnsignedToFloat); }
void TAVRCodeGen::ToFloatFromWord(TinstMIR& i) { ConvertCall(i, rtl::kUnsignedToFloat); }
void TAVRCodeGen::ToFloatFromLongWord(TinstMIR& i) { ConvertCall(i, rtl::kUnsignedToFloat); }
void TAVRCodeGen::ToFloatFromShort(TinstMIR& i) { ConvertCall(i, rtl::kSignedToFloat); }
void TAVRCodeGen::ToFloatFromLongInt(TinstMIR& i) { ConvertCall(i, rtl::kSignedToFloat); }
void TAVRCodeGen::FromFloatToByte(TinstMIR& i) { ConvertCall(i, rtl::kFloatToInt); }
void TAVRCodeGen::FromFloatToShort(TinstMIR& i) { ConvertCall(i, rtl::kFloatToInt); }
void TAVRCodeGen::FromFloatToWord(TinstMIR& i) { ConvertCall(i, rtl::kFloatToInt); }
void TAVRCodeGen::FromFloatToLongInt(TinstMIR& i) { ConvertCall(i, rtl::kFloatToInt); }
void TAVRCodeGen::FromFloatToLongWord(TinstMIR& i) { ConvertCall(i, rtl::kFloatToInt); }

}  // namespace qb
