// Operands and location classes: what a symbol and a byte number become in
// a code record.
#include "tests/compiler_codegen/codegen_fixture.h"

namespace qb::test {
namespace test_codegen_core_records {
namespace {

TEST_F(CodegenTest, LocationOperandsByKindOfSymbol) {
  EXPECT_EQ(Gen->LocationOperand(Ram(0x0100, 2), 1), (TAvrOperand{0x0101, 0, okNumber}));
  TSymbol* g = Global("g", 2, 0);
  EXPECT_EQ(Gen->LocationOperand(g, 1), (TAvrOperand{g->Index, 1, okSymbol}));
  // A member of an unplaced record: the record's index, the member's offset.
  TSymbol* rec = Global("rec", 6, 0);
  TSymbol* member = NewVar("m", 2, tcWord);
  member->Owner = rec;
  member->Offset = 4;
  EXPECT_EQ(Gen->LocationOperand(member, 1), (TAvrOperand{rec->Index, 5, okSymbol}));
  // A member of a placed one: its address.
  rec->Address = 0x200;
  EXPECT_EQ(Gen->LocationOperand(member, 1), (TAvrOperand{0x205, 0, okNumber}));

  TSymbol* longint = Const(0x12345678);
  EXPECT_EQ(Gen->LocationOperand(longint, 2), (TAvrOperand{0x34, 0, okImmediate}));
  // A constant of another unit is left to the linker byte by byte.
  TSymbol* external = Pool.NewSymbol();
  external->SetKind(skConstant);
  external->Linkage = lkExternal;
  external->Index = -4;
  EXPECT_EQ(Gen->LocationOperand(external, 1), (TAvrOperand{-4, 1, okExternConstByte}));
  // A frame variable: its displacement from Y.
  TSymbol* f = Routine("f");
  TSymbol* local = Local(f, "l", 2);
  local->FrameOffset = 6;
  EXPECT_EQ(Gen->LocationOperand(local, 1), (TAvrOperand{7, 0, okImmediate}));
  // The stack pointer: SPL and the register after it.
  EXPECT_EQ(Gen->LocationOperand(Gen->SymSP, 1), (TAvrOperand{0x5E, 0, okNumber}));
}

// An absolute address at the top of the 32-bit range (no device's, the
// linker refuses it): the bytes after it are operands too, computed without
// overflow, and a move to it is made.
TEST_F(CodegenTest, AnAbsoluteAddressAtTheTopOfTheRangeDoesNotOverflow) {
  TSymbol* top = Ram(0x7FFFFFFF, 2);
  EXPECT_EQ(Gen->LocationOperand(top, 0), (TAvrOperand{0x7FFFFFFF, 0, okNumber}));
  EXPECT_EQ(Gen->LocationOperand(top, 1).Kind, okNumber);
  TSymbol* member = NewVar("m", 2, tcWord);
  member->Owner = top;
  member->Offset = 1;
  EXPECT_EQ(Gen->LocationOperand(member, 1).Kind, okNumber);
  int32_t address = 0;
  EXPECT_TRUE(Gen->SymbolAddress(member, address));
  const size_t before = Image().Code.size();
  Gen->GenAssign(top, Reg(18, 2));
  EXPECT_EQ(Image().Code.size() - before, 2u);
}

TEST_F(CodegenTest, AddressBytesAndBitOperands) {
  TSymbol* flash = Global("table", 4, 0);
  flash->Space = spCode;
  EXPECT_EQ(Gen->AddressByteOperand(flash, 0), (TAvrOperand{flash->Index, 0, okLoAddr}));
  EXPECT_EQ(Gen->AddressByteOperand(flash, 2), (TAvrOperand{flash->Index, 0, okHigherAddr}));
  EXPECT_EQ(Gen->AddressByteOperand(flash, 3), (TAvrOperand{0, 0, okImmediate}));
  EXPECT_EQ(Gen->AddressByteOperand(Ram(0x1234, 1), 1), (TAvrOperand{0x12, 0, okImmediate}));
  // An address literal stands for its target.
  TSymbol* literal = Pool.NewSymbol();
  literal->SetKind(skLiteral);
  literal->SetTypeCode(tcPointer);
  literal->BaseType = flash;
  EXPECT_EQ(Gen->LocationOperand(literal, 1), (TAvrOperand{flash->Index, 0, okHiAddr}));

  TSymbol* port = Io(0x25);
  TSymbol* bit = NewVar("b", 1, tcSBit);
  bit->Owner = port;
  bit->BitPos = 3;
  EXPECT_EQ(Gen->BitNumberOperand(bit), (TAvrOperand{3, 0, okImmediate}));
  EXPECT_EQ(Gen->BitMaskOperand(bit), (TAvrOperand{8, 0, okImmediate}));
  TSymbol* loose = Global("flag", 1, 0, tcBit);
  EXPECT_EQ(Gen->BitNumberOperand(loose).Kind, okBitPos);
  EXPECT_EQ(Gen->BitMaskOperand(loose), (TAvrOperand{loose->Index, 0, okBitMask}));
}

TEST_F(CodegenTest, ConstantSymbolsTakeTheSmallestType) {
  struct Case {
    int64_t value;
    uint8_t type;
    int32_t size;
  };
  const Case cases[] = {{200, tcByte, 1},        {-1, tcShort, 1},         {127, tcShort, 1},
                        {40000, tcWord, 2},      {300, tcInteger, 2},      {-129, tcInteger, 2},
                        {-40000, tcLongInt, 4},  {70000, tcLongInt, 4},    {3000000000LL, tcLongWord, 4},
                        {1LL << 33, tcNone, 0}};
  for (const Case& c : cases) {
    TSymbol* s = Gen->ConstantSymbol(c.value);
    EXPECT_EQ(s->TypeCode, c.type) << c.value;
    EXPECT_EQ(s->Size, c.size) << c.value;
    EXPECT_EQ(s->IntValue(), c.value);
    EXPECT_EQ(s->Kind, skLiteral);
  }
}

TEST_F(CodegenTest, LocationClassesFollowTheCore) {
  TSymbol* r5 = NewVar("r5", 1, tcByte);
  r5->Address = 5;
  TSymbol* io = NewVar("io", 1, tcByte);
  io->Address = 0x25;
  TSymbol* low = NewVar("low", 1, tcByte);
  low->Address = 0x05;
  EXPECT_TRUE(Gen->InRegister(r5));
  EXPECT_FALSE(Gen->InUpperRegister(r5));
  EXPECT_TRUE(Gen->InBitIoSpace(io));
  EXPECT_TRUE(Gen->InIoSpace(NewVar("x", 1, tcByte)) == false);
  TSymbol* high = Ram(0x5F, 1);
  high->Space = spDefault;
  EXPECT_TRUE(Gen->InIoSpace(high));
  EXPECT_FALSE(Gen->InBitIoSpace(high));
  EXPECT_TRUE(Gen->InDataMemory(Ram(0x60, 1)));

  MakeGenerator("ATxmega128A1");
  EXPECT_FALSE(Gen->InRegister(low));
  EXPECT_TRUE(Gen->InBitIoSpace(low));
  EXPECT_FALSE(Gen->InBitIoSpace(io));
  low->Space = spRx;
  EXPECT_TRUE(Gen->InRegister(low));
  EXPECT_TRUE(Gen->InDataMemory(Ram(0x40, 1)));
}

// Storage only the code generator can place (a local without frame slot, a
// temporary without register, a by-reference result local that lost its
// slot) never reaches the linker: generating stops with an internal error
// naming the symbol, where it would otherwise be written at 0xFFFF.
TEST_F(CodegenTest, StorageWithoutRegisterOrFrameSlotIsAnInternalError) {
  struct TCase {
    const char* Name;
    uint8_t StorageClass;
    bool ByRef;
  };
  for (const TCase& c : {TCase{"lost", scLocal, false}, TCase{"?T7", scTemporary, false},
                         TCase{"?T8", scAwaitingFrameSlot, false}, TCase{"Result", scLocal, true}}) {
    SCOPED_TRACE(c.Name);
    MakeGenerator("ATmega328P");
    Code.clear();
    TSymbol* f = Routine("f");
    TSymbol* planted = Local(f, c.Name, 2, tcWord);
    planted->AsmName = std::string(c.Name) == "Result" ? "f_local_result" : c.Name;
    planted->StorageClass = c.StorageClass;
    planted->ByRef = c.ByRef;
    planted->Linkage = lkNone;  // no frame slot: not a frame local, no address
    Begin(f);
    Assign(planted, Reg(16, 2));
    Return();
    End(f);
    try {
      Generate();
      ADD_FAILURE() << "no internal error";
    } catch (const TCodeGenError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("no register or frame slot for ") + c.Name),
                std::string::npos)
          << e.what();
    }
    // Its address is refused the same way.
    EXPECT_THROW(Gen->AddressByteOperand(planted, 0), TCodeGenError);
  }
  // The same local in the frame, and a global the linker places, are fine.
  TSymbol* g = Routine("g");
  TSymbol* framed = Local(g, "framed", 2, tcWord);
  framed->FrameOffset = 2;
  EXPECT_EQ(Gen->LocationOperand(framed, 0), (TAvrOperand{2, 0, okImmediate}));
  TSymbol* global = Global("kept", 2, 0x120);
  EXPECT_EQ(Gen->LocationOperand(global, 0), (TAvrOperand{global->Index, 0, okSymbol}));
}

TEST_F(CodegenTest, ImmediateFormsOfEmit) {
  const TAvrOperand r16 = TAVRCodeGen::RegOperand(16);
  const TAvrOperand k = TAVRCodeGen::ImmOperand(5);
  struct Case {
    uint8_t given, constant, plain;
  };
  for (const Case& c : {Case{iSUB, iSUBI, iSUB}, Case{iCP, iCPI, iCP}, Case{iCPC, iCPC, iCPC},
                        Case{iAND, iANDI, iAND}, Case{iOR, iORI, iOR}, Case{iSBC, iSBCI, iSBC},
                        Case{iMOV, iLDI, iMOV}}) {
    EXPECT_EQ(Image().Code[static_cast<size_t>(Gen->EmitImm(c.given, r16, true, k))]->Instruction, c.constant);
    EXPECT_EQ(Image().Code[static_cast<size_t>(Gen->EmitImm(c.given, r16, false, k))]->Instruction, c.plain);
  }
}

}  // namespace
}  // namespace test_codegen_core_records
}  // namespace qb::test
