// The generator's main loop and routine frames: the records of whole
// routines, with every instruction record encoded and read back by
// avr-objdump.
#include "tests/compiler_codegen/codegen_fixture.h"

namespace qb::test {
namespace test_codegen_core {
namespace {

using Lines = std::vector<std::string>;

// Checks what the generator writes around and between instructions: stack frames, entry and exit
// code, line records, register bindings and data references. Each routine test brackets its
// instructions with Begin and End, calls Generate once per routine and compares the records in
// order, with symbols named by index, which N turns into text. Where a test generates again, it
// clears Code first, and it makes a new generator when the transcript has to start empty. The last
// test calls the add and subtract handlers directly, without a routine around them.
std::string N(int32_t n) { return std::to_string(n); }

TEST_F(CodegenTest, MainRoutineSetsTheStackAndEndsInALoop) {
  TSymbol* main = Routine("main");
  Line = 3;
  Begin(main);
  End(main);
  Generate();
  // The two constants are the linker's to replace with the top of RAM.
  EXPECT_EQ(Transcript(), (Lines{"start " + N(main->Index), "_main:", "ldi r27, 0xFF", "out 0x3d, r27",
                                 "ldi r27, 0x00", "out 0x3e, r27", "prologue end", "line 0:3", "L_end_main:",
                                 "L__main_end_loop:", "jmp L__main_end_loop", "end " + N(main->Index)}));
}

// Line stays 0, so no line record appears, and without locals or parameters Y is neither saved nor
// set.
TEST_F(CodegenTest, RoutineWithoutBodyStillGetsItsRecords) {
  TSymbol* f = Routine("f");
  Begin(f);
  End(f);
  Generate();
  EXPECT_EQ(Transcript(), (Lines{"start " + N(f->Index), "_f:", "prologue end", "L_end_f:", "ret",
                                 "end " + N(f->Index)}));
}

TEST_F(CodegenTest, FrameWithLocalsIsReservedAndReleased) {
  TSymbol* f = Routine("f");
  TSymbol* a = Local(f, "a", 2);
  TSymbol* b = Local(f, "b", 1);
  TSymbol* p = Param(f, "p", 2);
  Begin(f);
  End(f);
  Generate();
  EXPECT_EQ(a->FrameOffset, 0);
  EXPECT_EQ(b->FrameOffset, 2);
  EXPECT_EQ(p->FrameOffset, 3 + 4);  // above the saved Y and the return address
  // SP points at the free byte below the stack, so after reserving 3 bytes Y becomes SP + 1, the
  // address of the first local. At the end Y needs only 2 more to reach the old SP: 1 + 2 = 3.
  EXPECT_EQ(Instructions(), (Lines{"push r28", "push r29", "in r28, 0x3d", "in r29, 0x3e", "sbiw r28, 0x03",
                                   "out 0x3d, r28", "out 0x3e, r29", "adiw r28, 0x01",
                                   // the end: SP back to where it was before the locals
                                   "adiw r28, 0x02", "out 0x3d, r28", "out 0x3e, r29", "pop r29", "pop r28",
                                   "ret"}));
}

TEST_F(CodegenTest, FrameOfParametersOnlyPointsYAtTheFirstOne) {
  TSymbol* f = Routine("f");
  TSymbol* p = Param(f, "p", 1);
  TSymbol* q = Param(f, "q", 2);
  Begin(f);
  End(f);
  Generate();
  EXPECT_EQ(p->FrameOffset, 0);
  EXPECT_EQ(q->FrameOffset, 1);
  // Y is SP + 5: 2 bytes of saved Y, 2 of return address, and 1 because SP points below the last
  // byte pushed. SP itself never moves for locals, so the end only pops Y.
  EXPECT_EQ(Instructions(), (Lines{"push r28", "push r29", "in r28, 0x3d", "in r29, 0x3e", "adiw r28, 0x05",
                                   "pop r29", "pop r28", "ret"}));
}

TEST_F(CodegenTest, ThreeByteReturnAddressesOnLargeFlash) {
  MakeGenerator("ATmega2560");
  TSymbol* f = Routine("f");
  Local(f, "a", 1);
  TSymbol* p = Param(f, "p", 1);
  Begin(f);
  End(f);
  Generate();
  // One byte of locals, then 2 bytes of saved Y and 3 of return address on this device.
  EXPECT_EQ(p->FrameOffset, 1 + 5);

  Code.clear();
  MakeGenerator("ATmega2560");
  TSymbol* g = Routine("g");
  Param(g, "p", 1);
  Begin(g);
  End(g);
  Generate();
  // Index 4 follows the two pushes and the two reads of SP. The distance is 2 + 3 + 1 = 6, one
  // more than with two-byte return addresses.
  EXPECT_EQ(Instructions()[4], "adiw r28, 0x06");
}

TEST_F(CodegenTest, SmallFramesAndBitLocals) {
  struct Case {
    const char* name;
    std::vector<uint8_t> locals;  // type codes; bytes are tcByte
    Lines release;                // the instructions of the release
  };
  // The release adds the frame size minus one to Y, since Y already stands one above SP. A
  // one-byte frame therefore needs no ADIW, and a two-byte frame adds 1.
  const Case cases[] = {
      {"one byte: SP := Y alone", {tcByte}, {"out 0x3d, r28", "out 0x3e, r29"}},
      {"a byte, then a bit: two bytes", {tcByte, tcBit}, {"adiw r28, 0x01", "out 0x3d, r28", "out 0x3e, r29"}},
      {"nine bits: two bytes", std::vector<uint8_t>(9, tcBit), {"adiw r28, 0x01", "out 0x3d, r28", "out 0x3e, r29"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Code.clear();
    MakeGenerator("ATmega328P");
    TSymbol* f = Routine("f");
    for (uint8_t type : c.locals) Local(f, "v", 1, type);
    Begin(f);
    End(f);
    Generate();
    const Lines all = Instructions();
    // Eight instructions of entry code and the final two pops and RET surround the release. The
    // check also keeps the iterator arithmetic below inside the list.
    ASSERT_GE(all.size(), 8u + c.release.size() + 3u);
    const Lines release(all.end() - static_cast<long>(c.release.size()) - 3, all.end() - 3);
    EXPECT_EQ(release, c.release);
  }
  // Bits share bytes, eight to a byte; a byte after bits starts the next.
  TSymbol* f = Routine("g");
  std::vector<TSymbol*> bits;
  // Nine bits fill bits 0 to 7 of byte 0 and bit 0 of byte 1, so the byte variable after them
  // lands at offset 2.
  for (int n = 0; n < 9; ++n) bits.push_back(Local(f, "b", 1, tcBit));
  TSymbol* after = Local(f, "x", 1);
  Code.clear();
  Begin(f);
  End(f);
  Generate();
  EXPECT_EQ(bits[7]->FrameOffset, 0);
  EXPECT_EQ(bits[7]->BitPos, 7);
  EXPECT_EQ(bits[8]->FrameOffset, 1);
  EXPECT_EQ(bits[8]->BitPos, 0);
  EXPECT_EQ(after->FrameOffset, 2);
}

// The name is matched in this spelling too. Y is not pushed, because there is no caller whose Y
// must survive, and the endless loop makes a release pointless.
TEST_F(CodegenTest, MainReservesItsFrameButNeverReleasesIt) {
  TSymbol* main = Routine("Main");
  Local(main, "a", 2);
  Begin(main);
  End(main);
  Generate();
  EXPECT_EQ(Instructions(), (Lines{"ldi r27, 0xFF", "out 0x3d, r27", "ldi r27, 0x00", "out 0x3e, r27",
                                   "in r28, 0x3d", "in r29, 0x3e", "sbiw r28, 0x02", "out 0x3d, r28",
                                   "out 0x3e, r29", "adiw r28, 0x01", "jmp L__Main_end_loop"}));
}

TEST_F(CodegenTest, InterruptRoutinesSaveTheirContextAndReturnWithReti) {
  // The status register at 0x3f can only be moved through a register, so r27 is pushed first and
  // then carries it. The restore list runs in exactly the opposite order.
  const Lines save = {"push r30", "push r31", "push r27", "in r27, 0x3f", "push r27"};
  const Lines restore = {"pop r27", "out 0x3f, r27", "pop r27", "pop r31", "pop r30", "reti"};
  TSymbol* isr = Routine("isr");
  // A vector address is what turns the routine into an interrupt routine; nothing else
  // distinguishes it from an ordinary one.
  isr->Routine->VectorAddress = 2;  // the first vector after reset on this device
  Begin(isr);
  End(isr);
  Generate();
  Lines expected = save;
  expected.insert(expected.end(), restore.begin(), restore.end());
  EXPECT_EQ(Instructions(), expected);

  // Without context saving: only RETI.
  Code.clear();
  MakeGenerator("ATmega328P");
  Gen->ContextSavingDisabled = 1;
  Begin(isr);
  End(isr);
  Generate();
  EXPECT_EQ(Instructions(), (Lines{"reti"}));

  // Register-saving mode 3 saves nothing either; an org'd vector address
  // makes an interrupt routine as well.
  Code.clear();
  MakeGenerator("ATmega328P");
  TSymbol* org = Routine("org");
  org->Address = 4;
  org->Routine->InterruptSaving = 3;
  Begin(org);
  End(org);
  Generate();
  EXPECT_EQ(Instructions(), (Lines{"reti"}));
}

TEST_F(CodegenTest, RoutineRecordsOfTheLibraryWriterAreFilledIn) {
  TSymbol* f = Routine("f");
  // The writer's routine record, information record and code-range record.
  for (uint8_t kind : {qcl_kind::Routine, qcl_kind::Follower, qcl_kind::Type}) {
    auto rec = std::make_unique<TSymbolQCLStruct>();
    rec->Kind = kind;
    Image().AddSymbol(std::move(rec));
  }
  // A bit set beforehand shows that the used-register mask is merged into the field: 0x100 with
  // 0x3 gives 0x103.
  Image().Symbols[1]->Data1 = 0x100;
  // Before generation both fields hold the index of the code-range record, here the third symbol
  // record. Generation replaces them with the routine's first and last code record, as the last
  // two checks show.
  f->FirstRecord = f->LastRecord = 2;
  f->Routine->UsedRegisters = 0x3;
  Begin(f);
  End(f);
  Generate();
  const int32_t last = static_cast<int32_t>(Image().Code.size()) - 1;
  EXPECT_EQ(Image().Code[0]->Kind, rkRoutineStart);
  EXPECT_EQ(Image().Symbols[2]->Data1, 0);
  EXPECT_EQ(Image().Symbols[2]->Data2, last);
  EXPECT_EQ(Image().Symbols[1]->Data1, 0x103);
  EXPECT_EQ(f->FirstRecord, 0);
  EXPECT_EQ(f->LastRecord, last);
}

TEST_F(CodegenTest, LineRecordsFollowLineChanges) {
  TSymbol* f = Routine("f");
  TSymbol* x = Reg(16, 1);
  Line = 1;
  Begin(f);
  Line = 2;
  Assign(x, Const(1));
  Assign(x, Const(2));  // same line: no record
  Line = 0;
  Assign(x, Const(3));  // line 0: none, and the pair stays
  Line = 2;
  Assign(x, Const(4));
  Line = 3;
  Assign(x, Const(5));
  // The record depends on the pair of file and line. Here it becomes 1:3, and End repeats that
  // pair, so it adds no record of its own.
  Code.back()->FileIndex = 1;
  End(f);
  Code.back()->FileIndex = 1;
  Generate();
  EXPECT_EQ(Transcript(), (Lines{"start " + N(f->Index), "_f:", "prologue end", "line 0:1", "line 0:2",
                                 "ldi r16, 0x01", "ldi r16, 0x02", "ldi r16, 0x03", "ldi r16, 0x04",
                                 "line 1:3", "ldi r16, 0x05", "L_end_f:", "ret", "end " + N(f->Index)}));
  // Instruction and label records carry the position, line records do not.
  EXPECT_EQ(Image().Code[5]->Line, 2);
  EXPECT_EQ(Image().Code[3]->Line, 0);
}

// A delayed binding waits for an instruction record, not for the next intermediate instruction.
// The binding of v passes over the one for w and follows the LDI; the last one finds no
// instruction before the routine ends and is written after the end record.
TEST_F(CodegenTest, DelayedBindingsLandAfterTheNextInstruction) {
  TSymbol* f = Routine("f");
  TSymbol* v = NewVar("v", 1, tcByte);
  TSymbol* w = NewVar("w", 1, tcByte);
  TSymbol* r16 = Reg(16, 1);
  Begin(f);
  Bind(v, r16, true);
  Bind(w, Reg(17, 1), false);  // a binding: written at once, the delayed one waits
  Assign(r16, Const(1));
  Bind(w, Reg(18, 1), true);
  Return();  // a return before the end: still waiting
  End(f);
  Generate();
  EXPECT_EQ(Transcript(), (Lines{"start " + N(f->Index), "_f:", "prologue end", "bind " + N(w->Index) + " R17",
                                 "ldi r16, 0x01", "bind " + N(v->Index) + " R16 delayed", "L_end_f:", "ret",
                                 "end " + N(f->Index), "bind " + N(w->Index) + " R18 delayed"}));
  // A register without an address binds nothing.
  Code.clear();
  MakeGenerator("ATmega328P");
  // NewVar sets no address, so this symbol names no register. The six records left are start,
  // label, prologue end, exit label, RET and end.
  TSymbol* none = NewVar("none", 1, tcByte);
  Begin(f);
  Bind(v, none, false);
  End(f);
  Generate();
  EXPECT_EQ(Transcript().size(), 6u);
}

// The first return has a NOP after it and needs the jump; the NOP itself produces no instruction.
// The second stands directly before the end and falls through to the exit label.
TEST_F(CodegenTest, ReturnJumpsToTheExitUnlessTheEndFollows) {
  TSymbol* f = Routine("f");
  Begin(f);
  Return();
  Add(ikNop);
  Return();
  End(f);
  Generate();
  EXPECT_EQ(Instructions(), (Lines{"jmp L_end_f", "ret"}));
}

TEST_F(CodegenTest, ReferencedDataRecords) {
  TSymbol* own = Global("own", 1, 0x100);
  own->SourceFile = "unit.qbas";
  TSymbol* constant = Pool.NewSymbol();
  constant->SetKind(skConstant);
  constant->Index = 9;
  constant->SourceFile = "unit.qbas";
  TSymbol* placedElsewhere = Ram(0x120, 1);
  placedElsewhere->SourceFile = "other.qbas";
  placedElsewhere->Index = -3;
  TSymbol* reg = Reg(5, 1);
  // Only the first two may produce records ahead of the routine: the RAM symbol belongs to another
  // source file and has a negative index, and the last one lives in a register.
  TSymbolList used = {own, constant, placedElsewhere, reg};
  Gen->UsedSymbols = &used;
  // Differs from the symbols' source file in case and extension, and the two must still be taken
  // as the same unit.
  Image().FileName = "Unit.qcl";
  TSymbol* f = Routine("f");
  f->SourceFile = "unit.qbas";
  TSymbolList local = {own};
  // The routine's own list is written a second time, after its label, although the unit's list
  // already named the symbol.
  f->Routine->UsedGlobals = std::make_shared<TSymbolList>(local);
  Begin(f);
  End(f);
  Generate();
  const Lines all = Transcript();
  EXPECT_EQ(Lines(all.begin(), all.begin() + 5),
            (Lines{"ref var " + N(own->Index), "ref const 9", "start " + N(f->Index), "_f:",
                   "ref var " + N(own->Index)}));
}

TEST_F(CodegenTest, OperandTypeOverridesActOnACopy) {
  TSymbol* x = Reg(18, 2, tcInteger);
  TSymbol* asByte = Pool.NewSymbol();
  asByte->SetKind(skType);
  asByte->SetTypeCode(tcShort);
  asByte->Size = 1;
  TinstMIR* i = Assign(Reg(24, 2, tcInteger), x);
  i->Src1Cast = asByte;
  TSymbol* f = Routine("f");
  // The assignment was appended first, so the routine's begin has to be put in front of it by
  // hand.
  Code.insert(Code.begin(), nullptr);
  Code[0] = std::make_unique<TinstMIR>();
  Code[0]->Kind = ikRoutineBegin;
  Code[0]->Src1 = f;
  End(f);
  Generate();
  EXPECT_EQ(x->Size, 2);
  // The source counts as a signed byte, so r19 is not read and bit 7 of r18 fills the high byte:
  // 0x80 gives 0xFF80, 0x7F gives 0x007F.
  EXPECT_EQ(Instructions(), (Lines{"mov r24, r18", "ldi r25, 0x00", "sbrc r18, 7", "ldi r25, 0xFF", "ret"}));
}

TEST_F(CodegenTest, InlineAssemblyPassesThrough) {
  TSymbol* f = Routine("f");
  TSymbol* callee = Routine("g");
  std::string resolved;
  // The generator asks through this callback for the routine behind a name used in assembly; the
  // name arrives in its assembler form, "_g".
  Gen->AddCallee = [&](TSymbol* routine, std::string_view name) {
    EXPECT_EQ(routine, f);
    resolved = std::string(name);
    return callee;
  };
  Begin(f);
  TinstMIR* a = Add(ikAsm);
  a->Tag = iLDI;
  a->Width = 0;
  TAsmOperandRec r{20, nullptr, 0, okNumber, 1, 0};
  TAsmOperandRec k{0x42, nullptr, 0, okImmediate, 1, 0};
  a->AsmOperands = std::make_shared<TMIRAsmOpnds>(r, k);
  a->AsmOperands->Symbols = std::make_unique<TSymbolList>(TSymbolList{callee});
  TinstMIR* second = Add(ikAsm);
  second->Tag = 0;
  // For assembly instructions Width carries the record kind, so this one becomes an operand record
  // and is missing from the instruction list. It is record 4, right after the LDI.
  second->Width = rkAsmOperand;
  End(f);
  Generate();
  EXPECT_EQ(resolved, "_g");
  EXPECT_FALSE(a->AsmOperands);
  EXPECT_EQ(Instructions(), (Lines{"ldi r20, 0x42", "ret"}));
  EXPECT_EQ(Image().Code[4]->Kind, rkAsmOperand);
}

// An operator without an entry must stop generation with an exception, so that no routine is
// produced with the operation silently left out.
TEST_F(CodegenTest, OperatorsWithoutHandlerAreInternalErrors) {
  TSymbol* f = Routine("f");
  Begin(f);
  Assign(Reg(16, 1), Reg(17, 1), opNegate);
  End(f);
  EXPECT_THROW(Generate(), TCodeGenError);
}

TEST_F(CodegenTest, WordAddAndSubtractOfAConstant) {
  struct Case {
    int32_t dest, source;
    uint8_t op;
    int64_t k;
    Lines code;
  };
  // ADIW and SBIW take constants up to 63 and only the pairs from r24 up. Otherwise an addition
  // subtracts the negated constant, as AVR has no add-immediate: adding 64 subtracts 0xFFC0.
  // Registers below r16 cannot use SUBI, so each constant byte goes through r27: 300 is 0x012C,
  // loaded as 0x2C and then 0x01.
  const Case cases[] = {
      {24, 24, opAdd, 1, {"adiw r24, 0x01"}},
      {16, 16, opAdd, 1, {"subi r16, 0xFF", "sbci r17, 0xFF"}},
      {24, 24, opAdd, 64, {"subi r24, 0xC0", "sbci r25, 0xFF"}},
      {24, 18, opAdd, 2, {"movw r24, r18", "adiw r24, 0x02"}},
      {30, 30, opSub, 63, {"sbiw r30, 0x3f"}},
      {20, 20, opSub, 0x1234, {"subi r20, 0x34", "sbci r21, 0x12"}},
      {4, 4, opSub, 300, {"ldi r27, 0x2C", "sub r4, r27", "ldi r27, 0x01", "sbc r5, r27"}},
      {4, 6, opAdd, 1, {"movw r4, r6", "ldi r27, 0xFF", "sub r4, r27", "ldi r27, 0xFF", "sbc r5, r27"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dest) + (c.op == opAdd ? " + " : " - ") + std::to_string(c.k));
    // All cases share one generator, so only the records added from here on are compared.
    const size_t from = Image().Code.size();
    TinstMIR i;
    i.Kind = ikAssign;
    i.Operator = c.op;
    i.Dest = Reg(c.dest, 2);
    i.Src1 = Reg(c.source, 2);
    i.Src2 = Const(c.k);
    i.Width = wiWord;
    c.op == opAdd ? Gen->GenAdd(i) : Gen->GenSub(i);
    EXPECT_EQ(Instructions(from), c.code);
  }
}

}  // namespace
}  // namespace test_codegen_core
}  // namespace qb::test
