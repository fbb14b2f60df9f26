// Inline assembly: mnemonics and addressing rows chosen from the instruction
// table, operand records, labels and the messages of bad lines; every form
// the inline assembler accepts is accepted by avr-as too.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "test_builtin_support.h"

namespace qb {
namespace {

using testing_support::DeviceFixture;

class AsmTest : public DeviceFixture {
 protected:
  TinstMIR* Line(const std::string& text) {
    const int32_t before = c.Machine->Count();
    c.EmitAsmLines(text, 1, 7, 1);
    return c.Machine->Count() > before ? c.Machine->Items(c.Machine->Count() - 1) : nullptr;
  }
};

TEST_F(AsmTest, AddressingRowsAndOperandRecords) {
  UseDevice("ATmega2560", 8);
  TSymbol* f = EnterRoutine();
  struct Case {
    const char* line;
    int record;
    int32_t a, aKind, b, bKind;  // kind -1: absent
  };
  const Case cases[] = {
      {"LD r16, X+", 64, 16, 4, 0, -1},    {"ld R16, x+", 64, 16, 4, 0, -1},
      {"LD r1, -Y", 68, 1, 4, 0, -1},      {"LD r2, Z", 70, 2, 4, 0, -1},
      {"LDD r3, Y+5", 69, 3, 4, 5, 10},    {"STD Z+3, r17", 129, 3, 10, 17, 4},
      {"ST -X, r4", 121, 4, 4, 0, -1},     {"LPM r0, Z+", 78, 0, 4, 0, -1},
      {"LPM", 76, 0, -1, 0, -1},           {"ELPM r5, Z", 52, 5, 4, 0, -1},
      {"SPM Z+", 136, 0, -1, 0, -1},       {"LDI r16, $1F ; comment; more", 74, 16, 4, 31, 10},
      {"RJMP $+2", 96, 2, 11, 0, -1},      {"LDI r17, hi_addr(0x1234)", 74, 17, 4, 0x1234, 10},
      // The largest 64-bit value plus 1 keeps its low bytes: 0.
      {"LDI r18, %1111111111111111111111111111111"
       "11111111111111111111111111111111+1",
       74, 18, 4, 0, 10},
  };
  for (const Case& k : cases) {
    TinstMIR* in = Line(k.line);
    ASSERT_NE(in, nullptr) << k.line;
    EXPECT_EQ(in->Tag, k.record) << k.line;
    const TAsmOperandRec& a = in->AsmOperands->OperandA;
    const TAsmOperandRec& b = in->AsmOperands->OperandB;
    EXPECT_EQ(a.Present != 0, k.aKind >= 0) << k.line;
    EXPECT_EQ(b.Present != 0, k.bKind >= 0) << k.line;
    if (k.aKind >= 0) {
      EXPECT_EQ(a.Kind, k.aKind) << k.line;
      EXPECT_EQ(a.Value, k.a) << k.line;
    }
    if (k.bKind >= 0) {
      EXPECT_EQ(b.Kind, k.bKind) << k.line;
      EXPECT_EQ(b.Value, k.b) << k.line;
    }
  }
  EXPECT_EQ(c.ErrorCount, 1) << MessageText();  // hi_addr of a number
  EXPECT_NE(Find(341), nullptr);
  // Registers touched: the pointers, R0 and the operands; the destination
  // of LD and ELPM with a pointer operand is not recorded.
  const uint32_t used = f->Routine->UsedRegisters;
  for (int r : {0, 3, 4, 16, 17, 18, 26, 27, 28, 29, 30, 31})
    EXPECT_TRUE(used & (1u << r)) << "R" << r;
  for (int r : {1, 2, 5}) EXPECT_FALSE(used & (1u << r)) << "R" << r;
}

TEST_F(AsmTest, SymbolsConstantsAndLabels) {
  UseDevice("ATmega328P", 8);
  TSymbol* fixed = c.SymbolPool->NewSymbol();
  fixed->Name = fixed->AsmName = "_buf";
  fixed->SetKind(skVariable);
  fixed->SetTypeCode(tcByte);
  fixed->Size = 1;
  fixed->Address = 0x100;
  c.Globals->AddObject("buf", fixed);
  TSymbol* moving = c.SymbolPool->NewSymbol();
  moving->Name = moving->AsmName = "_cnt";
  moving->SetKind(skVariable);
  moving->SetTypeCode(tcWord);
  moving->Size = 2;
  c.Globals->AddObject("cnt", moving);
  TSymbol* k = c.SymbolPool->NewSymbol();
  k->Name = k->AsmName = "_K";
  k->SetKind(skConstant);
  k->SetTypeCode(tcWord);
  k->Size = 2;
  k->SetIntValue(0x1234);
  c.Globals->AddObject("K", k);
  EnterRoutine();

  TinstMIR* in = Line("LDI r16, lo_addr(_buf+2)");
  EXPECT_EQ(in->AsmOperands->OperandB.Kind, 10);
  EXPECT_EQ(in->AsmOperands->OperandB.Value, 2);
  in = Line("LDI r16, lo_addr(_cnt+2)");
  EXPECT_EQ(in->AsmOperands->OperandB.Kind, 1);
  EXPECT_EQ(in->AsmOperands->OperandB.Symbol, moving);
  EXPECT_EQ(in->AsmOperands->OperandB.Offset, 2);
  in = Line("LDI r16, _K+1");  // second byte of the constant
  EXPECT_EQ(in->AsmOperands->OperandB.Value, 0x12);
  EXPECT_EQ(in->AsmOperands->OperandB.Kind, 10);
  in = Line("STS _buf, r16");
  EXPECT_EQ(in->AsmOperands->OperandA.Kind, 4);
  EXPECT_EQ(in->AsmOperands->OperandA.Value, 0x100);
  EXPECT_EQ(c.ErrorCount, 0) << MessageText();

  // A forward reference creates a pending label; its definition places it,
  // also with an instruction on the same line.
  in = Line("RJMP again");
  const int32_t label = in->AsmOperands->OperandA.Value;
  EXPECT_EQ(in->AsmOperands->OperandA.Kind, 8);
  EXPECT_NE(c.LabelList->Objects(label), 0);
  in = Line("again: NOP");
  EXPECT_EQ(in->Tag, iNOP);
  EXPECT_EQ(c.LabelList->Objects(label), 0);
  EXPECT_EQ(c.Machine->Items(c.Machine->Count() - 2)->Tag, -1);
  EXPECT_EQ(c.ErrorCount, 0) << MessageText();
}

TEST_F(AsmTest, BadLinesReportAtTheirLine) {
  struct Bad {
    const char* device;
    const char* line;
    int32_t number;
    const char* text;
  };
  const Bad bad[] = {
      {"ATtiny13", "MUL r1, r2", 379, "Asm instruction \"MUL\" is not supported for ATtiny13"},
      {"ATmega328P", "FOO r1", 313, "FOO r1"},
      {"ATmega328P", "INC r1, r2", 313, "INC r1, r2"},
      {"ATmega328P", "RJMP somewhere+2", 313, "RJMP somewhere+2"},
      {"ATmega328P", "MOV r16, nothing", 303, "nothing"},
      {"ATmega328P", "LDI r16, _K+8", 305, "_K+8"},
      // Offsets whose sum leaves the 64-bit range.
      {"ATmega328P", "LDI r16, 1+%1111111111111111111111111111111111111111"
       "11111111111111111111111+%11111111111111111111"
       "1111111111111111111111111111111111111111111",
       313, "LDI r16, 1+%1"},
      {"ATmega328P", "LDI r16, 1-%10000000000000000000000000000000000000000"
       "00000000000000000000000",
       313, "LDI r16, 1-%1"},
      {"ATmega328P", "CBI 5, bitPos(r16)", 375, "bitPos"},
      {"ATmega328P", "here: NOP\nhere: NOP", 334, "here: NOP"},
  };
  for (const Bad& b : bad) {
    UseDevice(b.device, 8);
    TSymbol* k = c.SymbolPool->NewSymbol();
    k->Name = k->AsmName = "_K";
    k->SetKind(skConstant);
    k->SetTypeCode(tcByte);
    k->Size = 1;
    c.Globals->AddObject("K", k);
    EnterRoutine();
    messages.clear();
    std::string lines = b.line;
    size_t at = 0;
    while (at != std::string::npos) {
      const size_t nl = lines.find('\n', at);
      c.EmitAsmLines(lines.substr(at, nl == std::string::npos ? nl : nl - at), 1, 7, 1);
      at = nl == std::string::npos ? nl : nl + 1;
    }
    const testing_support::Message* m = Find(b.number);
    ASSERT_NE(m, nullptr) << b.line << "\n" << MessageText();
    EXPECT_NE(m->Text.find(b.text), std::string::npos) << m->Text;
    EXPECT_EQ(m->Line, 7);
  }
}

// A jump to a label outside its asm block stops SSA for the routine, with a
// hint; jumps inside a block do not. The first instruction of each block
// carries the registers the block touches and the routines it calls.
TEST_F(AsmTest, AJumpOutOfAnAsmBlockIsDetected) {
  UseDevice("ATmega328P", 8);
  c.SetSsa(1);
  auto program = [](const std::string& body) {
    return "program p\n"
           "sub procedure g()\nend sub\n"
           "sub procedure f()\n"
           "  asm\n    first:\n    DEC R16\n    BRNE first\n  end asm\n" +
           body +
           "end sub\n"
           "main:\n  f()\nend.\n";
  };
  struct Case {
    const char* body;
    bool leaves;
    int32_t line;  // of the hint
  };
  const Case cases[] = {
      {"  asm\n    loop: INC R17\n    CALL _g\n    BRNE loop\n  end asm\n", false, 0},
      {"  asm\n    INC R17\n    BRNE first\n  end asm\n", true, 12},
      {"  asm\n    RJMP first\n  end asm\n", true, 11},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body);
    ASSERT_EQ(CompileProgram(program(k.body)), 0) << MessageText();
    TSymbol* f = RoutineOf(c.FindAnyRoutine("f"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Routine->NoSSA, k.leaves);
    const testing_support::Message* hint = Find(1021);
    EXPECT_EQ(hint != nullptr, k.leaves) << MessageText();
    if (hint != nullptr) {
      EXPECT_EQ(hint->Text, "Hint: Jumping out of asm block stops SSA optimization");
      EXPECT_EQ(hint->Line, k.line);
    }
  }

  // The first case again: each block's first instruction carries its own
  // register mask and callees, not those of the block before.
  ASSERT_EQ(CompileProgram(program(cases[0].body)), 0) << MessageText();
  std::vector<TinstMIR*> heads;
  for (TinstMIR* in : AsmInstructions())
    if (in->AsmOperands->Symbols) heads.push_back(in);
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[0]->AsmOperands->RegisterMask, 1u << 16);
  EXPECT_TRUE(heads[0]->AsmOperands->Symbols->empty());
  EXPECT_EQ(heads[1]->AsmOperands->RegisterMask, 1u << 17);
  ASSERT_EQ(heads[1]->AsmOperands->Symbols->size(), 1u);
  EXPECT_EQ(heads[1]->AsmOperands->Symbols->front(), RoutineOf(c.FindAnyRoutine("g")));
}

// SLEEP takes an optional "()", emits one SLEEP (variant 1) and emits
// nothing once errors have been counted, though the "()" is still read.
TEST_F(AsmTest, SleepEmitsTheInstructionUnlessErrorsWereCounted) {
  UseDevice("ATmega328P", 8);
  TSymbol* f = EnterRoutine();
  for (const char* text : {"SLEEP x", "SLEEP() x"}) {
    const int32_t before = c.Machine->Count();
    Tokens(c, text);
    EXPECT_EQ(c.ParseSleep(), nullptr);
    ASSERT_EQ(c.Machine->Count(), before + 1) << text;
    TinstMIR* in = c.Machine->Items(before);
    EXPECT_EQ(in->Kind, ikAsm);
    EXPECT_EQ(in->Tag, iSLEEP);
    EXPECT_EQ(in->Width, 1);
    EXPECT_FALSE(in->AsmOperands->OperandA.Present) << text;
    EXPECT_EQ(c.CurrentTokenText(), std::string(text).find('(') != std::string::npos ? ")" : "sleep");
  }
  EXPECT_EQ(f->Routine->UsedRegisters, 0u);
  EXPECT_EQ(c.ErrorCount, 0) << MessageText();

  c.Error(ceGeneral, 0, "earlier");
  const int32_t before = c.Machine->Count();
  Tokens(c, "SLEEP()");
  c.ParseSleep();
  EXPECT_EQ(c.Machine->Count(), before);
  EXPECT_EQ(c.CurrentTokenText(), ")");
  EXPECT_EQ(c.ErrorCount, 1);
}

// Every form below is accepted by the inline assembler without a message,
// and avr-as assembles the same lines.
TEST_F(AsmTest, AcceptedFormsAssembleWithAvrAs) {
  const char* lines[] = {
      "loop:",          "ldi r16, 0x10",  "ld r16, X+",     "ld r17, -Y",     "ld r18, Z",
      "ldd r19, Y+5",   "ldd r20, Z+63",  "st X, r16",      "st -Z, r1",      "std Y+2, r3",
      "std Z+7, r4",    "lpm r0, Z+",     "lpm",            "elpm r5, Z",     "elpm",
      "spm",            "mov r1, r2",     "movw r24, r30",  "adiw r26, 1",    "sbiw r28, 0x3f",
      "in r16, 0x3f",   "out 0x3e, r17",  "sbi 0x05, 3",    "cbi 0x05, 3",    "sbrc r16, 7",
      "andi r17, 0b1010", "cpi r18, 255", "rjmp loop",      "brne loop",      "call loop",
      "jmp loop",       "push r0",        "pop r31",        "nop",            "sei",
      "cli",            "wdr",            "sleep",          "mul r2, r3",     "swap r4",
      "inc r5",         "dec r6",         "com r7",         "neg r8",         "lsr r10",
      "ror r11",        "asr r12",        "bst r1, 0",      "bld r2, 7",      "sts 0x100, r16",
      "lds r17, 0x100", "ijmp",           "icall",          "eicall",         "ret",
      "reti",           "adc r1, r2",     "sbc r3, r4",     "cpse r5, r6",    "sbci r20, 3",
      "ori r21, 0x80",  "eor r22, r23",   "and r24, r25",   "or r26, r27",    "cp r28, r29",
      "cpc r30, r31",   "fmul r16, r17",  "muls r18, r19",  "mulsu r20, r21", "sbis 0x1f, 1",
      "sbic 0x1f, 1",   "sbrs r0, 0",     "brcs loop",      "breq loop",      "bset 6",
      "bclr 6",         "rcall loop",     "ldd r0, Y+0",    "st Y+, r9",      "ld r9, -X",
  };
  UseDevice("ATmega2560", 8);
  EnterRoutine();
  std::string source;
  int n = 0;
  for (const char* line : lines) {
    c.EmitAsmLines(line, 1, ++n, 1);
    EXPECT_EQ(c.ErrorCount, 0) << line << "\n" << MessageText();
    source += std::string(line) + "\n";
  }
  if (std::system("command -v avr-as >/dev/null 2>&1") != 0) GTEST_SKIP() << "no avr-as";
  const std::filesystem::path dir = std::filesystem::path(QB_BINARY_DIR) / "inline_asm";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "forms.s") << source;
  const std::string command = "avr-as -mmcu=atmega2560 -o " + (dir / "forms.o").string() + " " +
                              (dir / "forms.s").string() + " 2>" + (dir / "forms.err").string();
  EXPECT_EQ(std::system(command.c_str()), 0) << "see " << (dir / "forms.err").string();
}

}  // namespace
}  // namespace qb
