// Operations whose families are not built into the generator yet. Each one
// raises the internal error "no code for <operation>", so that nothing is
// dropped silently; a family's file takes its definitions out of this list
// as it implements them.
//
// Conventions for the families: build instructions of the generator's own
// with RunOwn (or AddWordConstant / SubWordConstant), name registers with
// RegisterSymbol, mark R0, R1 and R26 with MarkUsed, answer a combination the
// selection does not cover with NoInstruction (an internal error under the
// debug switch), and keep NotBuilt for what is not written yet.
#include "compiler/avr/codegen/avr_codegen.h"

namespace qb {

// The parameter has no name because nothing reads it: the string is all these methods hand on. It
// is typed by hand beside each definition, so a method that is renamed needs its string changed as
// well, or the error names an operation nobody can find.
void TAVRCodeGen::GenCall(TinstMIR&) { NotBuilt("GenCall"); }
void TAVRCodeGen::GenPush(TinstMIR&) { NotBuilt("GenPush"); }
void TAVRCodeGen::PushValue(TinstMIR&) { NotBuilt("PushValue"); }
void TAVRCodeGen::PopValue(TinstMIR&) { NotBuilt("PopValue"); }
// The string argument is dropped too, so the error says CallRuntime and not what the caller asked
// it for.
void TAVRCodeGen::CallRuntime(const std::string&) { NotBuilt("CallRuntime"); }
// The method must yield an int32_t yet has no return statement. That holds only because NotBuilt
// raises and does not come back; if it were changed to return, control would run off the end of a
// value-returning function, which is undefined behaviour in C++.
int32_t TAVRCodeGen::EmitSignature(TSymbol*) { NotBuilt("EmitSignature"); }
// The number passed in does not reach the error, so the message is the same for each value.
void TAVRCodeGen::GenInitGroup(int32_t) { NotBuilt("GenInitGroup"); }
// A Byte is one byte long and a LongWord four, the sizes ConstantSymbol gives these types. Sums
// and differences of floating-point values have stubs of their own further down.
void TAVRCodeGen::AddByte(TinstMIR&) { NotBuilt("AddByte"); }
void TAVRCodeGen::AddLongWord(TinstMIR&) { NotBuilt("AddLongWord"); }
void TAVRCodeGen::SubByte(TinstMIR&) { NotBuilt("SubByte"); }
void TAVRCodeGen::SubLongWord(TinstMIR&) { NotBuilt("SubLongWord"); }
// Operator and width are both part of the name, so the error tells which of the nine and, or and
// xor forms was reached.
void TAVRCodeGen::AndByte(TinstMIR&) { NotBuilt("AndByte"); }
void TAVRCodeGen::AndWord(TinstMIR&) { NotBuilt("AndWord"); }
void TAVRCodeGen::AndLongWord(TinstMIR&) { NotBuilt("AndLongWord"); }
void TAVRCodeGen::OrByte(TinstMIR&) { NotBuilt("OrByte"); }
void TAVRCodeGen::OrWord(TinstMIR&) { NotBuilt("OrWord"); }
void TAVRCodeGen::OrLongWord(TinstMIR&) { NotBuilt("OrLongWord"); }
void TAVRCodeGen::XorByte(TinstMIR&) { NotBuilt("XorByte"); }
void TAVRCodeGen::XorWord(TinstMIR&) { NotBuilt("XorWord"); }
void TAVRCodeGen::XorLongWord(TinstMIR&) { NotBuilt("XorLongWord"); }
// The uint8_t is dropped along with the instruction: for a given width the message stays the same
// whatever value the caller passed.
void TAVRCodeGen::LogicByte(TinstMIR&, uint8_t) { NotBuilt("LogicByte"); }
void TAVRCodeGen::LogicWord(TinstMIR&, uint8_t) { NotBuilt("LogicWord"); }
void TAVRCodeGen::LogicLongWord(TinstMIR&, uint8_t) { NotBuilt("LogicLongWord"); }
// Complement and logical not stay apart because their usual results differ: flipping each bit of
// the byte 0x01 gives 0xFE, which is still not zero, while its logical not is 0.
void TAVRCodeGen::ComplementByte(TinstMIR&) { NotBuilt("ComplementByte"); }
void TAVRCodeGen::ComplementWord(TinstMIR&) { NotBuilt("ComplementWord"); }
void TAVRCodeGen::ComplementLongWord(TinstMIR&) { NotBuilt("ComplementLongWord"); }
// This entry does not choose among the three width forms below. It stops on its own name, so its
// error leaves the width open.
void TAVRCodeGen::GenLogicalNot(TinstMIR&) { NotBuilt("GenLogicalNot"); }
void TAVRCodeGen::LogicalNotByte(TinstMIR&) { NotBuilt("LogicalNotByte"); }
void TAVRCodeGen::LogicalNotWord(TinstMIR&) { NotBuilt("LogicalNotWord"); }
void TAVRCodeGen::LogicalNotLongWord(TinstMIR&) { NotBuilt("LogicalNotLongWord"); }
void TAVRCodeGen::ShlByte(TinstMIR&) { NotBuilt("ShlByte"); }
void TAVRCodeGen::ShlWord(TinstMIR&) { NotBuilt("ShlWord"); }
void TAVRCodeGen::ShlLongWord(TinstMIR&) { NotBuilt("ShlLongWord"); }
void TAVRCodeGen::ShrByte(TinstMIR&) { NotBuilt("ShrByte"); }
void TAVRCodeGen::ShrWord(TinstMIR&) { NotBuilt("ShrWord"); }
void TAVRCodeGen::ShrLongWord(TinstMIR&) { NotBuilt("ShrLongWord"); }
void TAVRCodeGen::ShrShort(TinstMIR&) { NotBuilt("ShrShort"); }
void TAVRCodeGen::ShrInteger(TinstMIR&) { NotBuilt("ShrInteger"); }
void TAVRCodeGen::ShrLongInt(TinstMIR&) { NotBuilt("ShrLongInt"); }
// Signed and unsigned types have separate forms because a widened product differs: the byte 0xFF
// times 2 is 510, or 0x01FE, when read as a Byte, but -2, or 0xFFFE, when read as a Short. Only
// the low byte agrees.
void TAVRCodeGen::MulByte(TinstMIR&) { NotBuilt("MulByte"); }
void TAVRCodeGen::MulWord(TinstMIR&) { NotBuilt("MulWord"); }
void TAVRCodeGen::MulLongWord(TinstMIR&) { NotBuilt("MulLongWord"); }
void TAVRCodeGen::MulShort(TinstMIR&) { NotBuilt("MulShort"); }
void TAVRCodeGen::MulInteger(TinstMIR&) { NotBuilt("MulInteger"); }
void TAVRCodeGen::MulLongInt(TinstMIR&) { NotBuilt("MulLongInt"); }
void TAVRCodeGen::MulFloat(TinstMIR&) { NotBuilt("MulFloat"); }
void TAVRCodeGen::MulDouble(TinstMIR&) { NotBuilt("MulDouble"); }
// Here even the low byte depends on the sign: 0xFE divided by 2 is 127 (0x7F) as a Byte and -1
// (0xFF) as a Short, so DivByte cannot stand in for DivShort.
void TAVRCodeGen::DivByte(TinstMIR&) { NotBuilt("DivByte"); }
void TAVRCodeGen::DivWord(TinstMIR&) { NotBuilt("DivWord"); }
void TAVRCodeGen::DivLongWord(TinstMIR&) { NotBuilt("DivLongWord"); }
void TAVRCodeGen::DivShort(TinstMIR&) { NotBuilt("DivShort"); }
void TAVRCodeGen::DivInteger(TinstMIR&) { NotBuilt("DivInteger"); }
void TAVRCodeGen::DivLongInt(TinstMIR&) { NotBuilt("DivLongInt"); }
void TAVRCodeGen::DivFloat(TinstMIR&) { NotBuilt("DivFloat"); }
void TAVRCodeGen::DivDouble(TinstMIR&) { NotBuilt("DivDouble"); }
// The remainder has stubs for the six integer types alone, where multiplication and division also
// have Float and Double.
void TAVRCodeGen::ModByte(TinstMIR&) { NotBuilt("ModByte"); }
void TAVRCodeGen::ModWord(TinstMIR&) { NotBuilt("ModWord"); }
void TAVRCodeGen::ModLongWord(TinstMIR&) { NotBuilt("ModLongWord"); }
void TAVRCodeGen::ModShort(TinstMIR&) { NotBuilt("ModShort"); }
void TAVRCodeGen::ModInteger(TinstMIR&) { NotBuilt("ModInteger"); }
void TAVRCodeGen::ModLongInt(TinstMIR&) { NotBuilt("ModLongInt"); }
// Both the number and the instruction are dropped. The two forms do not share a body, so building
// one leaves the other raising its own error.
void TAVRCodeGen::LoadRuntimeArgs(int32_t, TinstMIR&) { NotBuilt("LoadRuntimeArgs"); }
void TAVRCodeGen::LoadRuntimeArgsSwappable(int32_t, TinstMIR&) { NotBuilt("LoadRuntimeArgsSwappable"); }
// Order depends on the sign as well: 0xFF is greater than 0x01 as a Byte (255 against 1) and less
// as a Short (-1 against 1).
void TAVRCodeGen::GreaterByte(TinstMIR&) { NotBuilt("GreaterByte"); }
void TAVRCodeGen::GreaterWord(TinstMIR&) { NotBuilt("GreaterWord"); }
void TAVRCodeGen::GreaterLongWord(TinstMIR&) { NotBuilt("GreaterLongWord"); }
void TAVRCodeGen::GreaterShort(TinstMIR&) { NotBuilt("GreaterShort"); }
void TAVRCodeGen::GreaterInteger(TinstMIR&) { NotBuilt("GreaterInteger"); }
void TAVRCodeGen::GreaterLongInt(TinstMIR&) { NotBuilt("GreaterLongInt"); }
void TAVRCodeGen::GreaterFloat(TinstMIR&) { NotBuilt("GreaterFloat"); }
void TAVRCodeGen::GreaterDouble(TinstMIR&) { NotBuilt("GreaterDouble"); }
// No comparison here is expressed through another, neither by swapping the operands nor by
// negating a result. Each relation keeps raising until its own definition is replaced.
void TAVRCodeGen::GreaterEqualByte(TinstMIR&) { NotBuilt("GreaterEqualByte"); }
void TAVRCodeGen::GreaterEqualWord(TinstMIR&) { NotBuilt("GreaterEqualWord"); }
void TAVRCodeGen::GreaterEqualLongWord(TinstMIR&) { NotBuilt("GreaterEqualLongWord"); }
void TAVRCodeGen::GreaterEqualShort(TinstMIR&) { NotBuilt("GreaterEqualShort"); }
void TAVRCodeGen::GreaterEqualInteger(TinstMIR&) { NotBuilt("GreaterEqualInteger"); }
void TAVRCodeGen::GreaterEqualLongInt(TinstMIR&) { NotBuilt("GreaterEqualLongInt"); }
void TAVRCodeGen::GreaterEqualFloat(TinstMIR&) { NotBuilt("GreaterEqualFloat"); }
void TAVRCodeGen::GreaterEqualDouble(TinstMIR&) { NotBuilt("GreaterEqualDouble"); }
void TAVRCodeGen::LessByte(TinstMIR&) { NotBuilt("LessByte"); }
void TAVRCodeGen::LessWord(TinstMIR&) { NotBuilt("LessWord"); }
void TAVRCodeGen::LessLongWord(TinstMIR&) { NotBuilt("LessLongWord"); }
void TAVRCodeGen::LessShort(TinstMIR&) { NotBuilt("LessShort"); }
void TAVRCodeGen::LessInteger(TinstMIR&) { NotBuilt("LessInteger"); }
void TAVRCodeGen::LessLongInt(TinstMIR&) { NotBuilt("LessLongInt"); }
void TAVRCodeGen::LessFloat(TinstMIR&) { NotBuilt("LessFloat"); }
void TAVRCodeGen::LessDouble(TinstMIR&) { NotBuilt("LessDouble"); }
void TAVRCodeGen::LessEqualByte(TinstMIR&) { NotBuilt("LessEqualByte"); }
void TAVRCodeGen::LessEqualWord(TinstMIR&) { NotBuilt("LessEqualWord"); }
void TAVRCodeGen::LessEqualLongWord(TinstMIR&) { NotBuilt("LessEqualLongWord"); }
void TAVRCodeGen::LessEqualShort(TinstMIR&) { NotBuilt("LessEqualShort"); }
void TAVRCodeGen::LessEqualInteger(TinstMIR&) { NotBuilt("LessEqualInteger"); }
void TAVRCodeGen::LessEqualLongInt(TinstMIR&) { NotBuilt("LessEqualLongInt"); }
void TAVRCodeGen::LessEqualFloat(TinstMIR&) { NotBuilt("LessEqualFloat"); }
void TAVRCodeGen::LessEqualDouble(TinstMIR&) { NotBuilt("LessEqualDouble"); }
// Two values of the same width are equal whatever their sign, but widening brings the sign back
// in: the byte 0xFF equals the word 0x00FF when it is a Byte, and not when it is a Short, which
// widens to 0xFFFF.
void TAVRCodeGen::EqualByte(TinstMIR&) { NotBuilt("EqualByte"); }
void TAVRCodeGen::EqualWord(TinstMIR&) { NotBuilt("EqualWord"); }
void TAVRCodeGen::EqualLongWord(TinstMIR&) { NotBuilt("EqualLongWord"); }
void TAVRCodeGen::EqualShort(TinstMIR&) { NotBuilt("EqualShort"); }
void TAVRCodeGen::EqualInteger(TinstMIR&) { NotBuilt("EqualInteger"); }
void TAVRCodeGen::EqualLongInt(TinstMIR&) { NotBuilt("EqualLongInt"); }
void TAVRCodeGen::EqualFloat(TinstMIR&) { NotBuilt("EqualFloat"); }
void TAVRCodeGen::EqualDouble(TinstMIR&) { NotBuilt("EqualDouble"); }
// Building the Equal forms does not bring these along: each one stops by itself.
void TAVRCodeGen::NotEqualByte(TinstMIR&) { NotBuilt("NotEqualByte"); }
void TAVRCodeGen::NotEqualWord(TinstMIR&) { NotBuilt("NotEqualWord"); }
void TAVRCodeGen::NotEqualLongWord(TinstMIR&) { NotBuilt("NotEqualLongWord"); }
void TAVRCodeGen::NotEqualShort(TinstMIR&) { NotBuilt("NotEqualShort"); }
void TAVRCodeGen::NotEqualInteger(TinstMIR&) { NotBuilt("NotEqualInteger"); }
void TAVRCodeGen::NotEqualLongInt(TinstMIR&) { NotBuilt("NotEqualLongInt"); }
void TAVRCodeGen::NotEqualFloat(TinstMIR&) { NotBuilt("NotEqualFloat"); }
void TAVRCodeGen::NotEqualDouble(TinstMIR&) { NotBuilt("NotEqualDouble"); }
// These take two symbols instead of an instruction, and return nothing. The signature has no place
// for a result, so a destination cannot be learnt from it.
void TAVRCodeGen::CompareByte(TSymbol*, TSymbol*) { NotBuilt("CompareByte"); }
void TAVRCodeGen::CompareWord(TSymbol*, TSymbol*) { NotBuilt("CompareWord"); }
void TAVRCodeGen::CompareLongWord(TSymbol*, TSymbol*) { NotBuilt("CompareLongWord"); }
void TAVRCodeGen::CompareShort(TSymbol*, TSymbol*) { NotBuilt("CompareShort"); }
void TAVRCodeGen::CompareInteger(TSymbol*, TSymbol*) { NotBuilt("CompareInteger"); }
void TAVRCodeGen::CompareLongInt(TSymbol*, TSymbol*) { NotBuilt("CompareLongInt"); }
// Unlike its neighbours this one takes the whole instruction and a uint8_t. The message mentions
// neither.
void TAVRCodeGen::CompareFloat(TinstMIR&, uint8_t) { NotBuilt("CompareFloat"); }
// Three widths are enough for names here, where the Compare forms above also tell signed types
// apart: whether two patterns of one width match does not depend on the sign.
void TAVRCodeGen::CompareEqualByte(TSymbol*, TSymbol*) { NotBuilt("CompareEqualByte"); }
void TAVRCodeGen::CompareEqualWord(TSymbol*, TSymbol*) { NotBuilt("CompareEqualWord"); }
void TAVRCodeGen::CompareEqualLongWord(TSymbol*, TSymbol*) { NotBuilt("CompareEqualLongWord"); }
// The entry without a width does not lead to the three below it, so an instruction that arrives
// here is reported as GenTest.
void TAVRCodeGen::GenTest(TinstMIR&) { NotBuilt("GenTest"); }
void TAVRCodeGen::TestByte(TinstMIR&) { NotBuilt("TestByte"); }
void TAVRCodeGen::TestWord(TinstMIR&) { NotBuilt("TestWord"); }
void TAVRCodeGen::TestLongWord(TinstMIR&) { NotBuilt("TestLongWord"); }
void TAVRCodeGen::GenIf(TinstMIR&) { NotBuilt("GenIf"); }
void TAVRCodeGen::AddFloat(TinstMIR&) { NotBuilt("AddFloat"); }
void TAVRCodeGen::AddDouble(TinstMIR&) { NotBuilt("AddDouble"); }
void TAVRCodeGen::SubFloat(TinstMIR&) { NotBuilt("SubFloat"); }
void TAVRCodeGen::SubDouble(TinstMIR&) { NotBuilt("SubDouble"); }
// The general entry raises before any of the conversions below could be chosen; its error does not
// tell the types involved.
void TAVRCodeGen::GenTypeCast(TinstMIR&) { NotBuilt("GenTypeCast"); }
// The source type matters for the value: the byte 0xFF is 255.0 from a Byte and -1.0 from a Short.
void TAVRCodeGen::ToFloatFromByte(TinstMIR&) { NotBuilt("ToFloatFromByte"); }
void TAVRCodeGen::ToFloatFromShort(TinstMIR&) { NotBuilt("ToFloatFromShort"); }
void TAVRCodeGen::ToFloatFromWord(TinstMIR&) { NotBuilt("ToFloatFromWord"); }
void TAVRCodeGen::ToFloatFromLongInt(TinstMIR&) { NotBuilt("ToFloatFromLongInt"); }
void TAVRCodeGen::ToFloatFromLongWord(TinstMIR&) { NotBuilt("ToFloatFromLongWord"); }
// The target type sets the range a result has to fit: 0 to 255 for a Byte, -128 to 127 for a
// Short.
void TAVRCodeGen::FromFloatToByte(TinstMIR&) { NotBuilt("FromFloatToByte"); }
void TAVRCodeGen::FromFloatToShort(TinstMIR&) { NotBuilt("FromFloatToShort"); }
void TAVRCodeGen::FromFloatToWord(TinstMIR&) { NotBuilt("FromFloatToWord"); }
void TAVRCodeGen::FromFloatToLongInt(TinstMIR&) { NotBuilt("FromFloatToLongInt"); }
void TAVRCodeGen::FromFloatToLongWord(TinstMIR&) { NotBuilt("FromFloatToLongWord"); }
void TAVRCodeGen::GenSetBit(TinstMIR&) { NotBuilt("GenSetBit"); }
// Neither symbol is named, so the order of target and source cannot be read off this line. Take it
// from the declaration and the callers before writing a body.
void TAVRCodeGen::AssignBit(TSymbol*, TSymbol*) { NotBuilt("AssignBit"); }
void TAVRCodeGen::BitToValue(TSymbol*, TSymbol*) { NotBuilt("BitToValue"); }
// As with the Logic forms, the uint8_t is lost and the error names the method alone.
void TAVRCodeGen::BitLogic(TinstMIR&, uint8_t) { NotBuilt("BitLogic"); }
void TAVRCodeGen::EqualBit(TinstMIR&) { NotBuilt("EqualBit"); }
void TAVRCodeGen::NotEqualBit(TinstMIR&) { NotBuilt("NotEqualBit"); }
void TAVRCodeGen::NotBit(TSymbol*, TSymbol*) { NotBuilt("NotBit"); }
// Load and store have the same parameter types, so the compiler will not notice a call with the
// two symbols exchanged.
void TAVRCodeGen::LoadBitByte(TSymbol*, TSymbol*) { NotBuilt("LoadBitByte"); }
void TAVRCodeGen::StoreBitByte(TSymbol*, TSymbol*) { NotBuilt("StoreBitByte"); }

}  // namespace qb
