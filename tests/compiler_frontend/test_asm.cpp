// Inline assembly: mnemonics and addressing rows chosen from the instruction
// table, operand records, labels and the messages of bad lines; every form
// the inline assembler accepts is accepted by avr-as too and, compiled by
// qbavr, gives the bytes avr-as gives.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "test_builtin_support.h"

namespace qb {
namespace test_asm {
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
      {"LDD r19, Z+2", 73, 19, 4, 2, 10},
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
  // Registers touched: the pointers, R0 and the operands, the destinations
  // of LD, LDD, LPM and ELPM through a pointer included (R1, R2, R3, R5,
  // R19).
  const uint32_t used = f->Routine->UsedRegisters;
  for (int r : {0, 1, 2, 3, 4, 5, 16, 17, 18, 19, 26, 27, 28, 29, 30, 31})
    EXPECT_TRUE(used & (1u << r)) << "R" << r;
  for (int r : {6, 7, 8, 15, 20, 25}) EXPECT_FALSE(used & (1u << r)) << "R" << r;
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

  c.Error(ceGeneral, TSourcePosition{}, "earlier");
  const int32_t before = c.Machine->Count();
  Tokens(c, "SLEEP()");
  c.ParseSleep();
  EXPECT_EQ(c.Machine->Count(), before);
  EXPECT_EQ(c.CurrentTokenText(), ")");
  EXPECT_EQ(c.ErrorCount, 1);
}

// Every form below is accepted by the inline assembler without a message,
// and avr-as assembles the same lines, the I/O operands written as avr-as's
// I/O addresses (the inline assembler's data-space address - 0x20).
TEST_F(AsmTest, AcceptedFormsAssembleWithAvrAs) {
  const char* lines[] = {
      "loop:",          "ldi r16, 0x10",  "ld r16, X+",     "ld r17, -Y",     "ld r18, Z",
      "ldd r19, Y+5",   "ldd r20, Z+63",  "st X, r16",      "st -Z, r1",      "std Y+2, r3",
      "std Z+7, r4",    "lpm r0, Z+",     "lpm",            "elpm r5, Z",     "elpm",
      "spm",            "mov r1, r2",     "movw r24, r30",  "adiw r26, 1",    "sbiw r28, 0x3f",
      "in r16, 0x5f",   "out 0x5e, r17",  "sbi 0x25, 3",    "cbi 0x25, 3",    "sbrc r16, 7",
      "andi r17, 0b1010", "cpi r18, 255", "rjmp loop",      "brne loop",      "call loop",
      "jmp loop",       "push r0",        "pop r31",        "nop",            "sei",
      "cli",            "wdr",            "sleep",          "mul r2, r3",     "swap r4",
      "inc r5",         "dec r6",         "com r7",         "neg r8",         "lsr r10",
      "ror r11",        "asr r12",        "bst r1, 0",      "bld r2, 7",      "sts 0x100, r16",
      "lds r17, 0x100", "ijmp",           "icall",          "eicall",         "ret",
      "reti",           "adc r1, r2",     "sbc r3, r4",     "cpse r5, r6",    "sbci r20, 3",
      "ori r21, 0x80",  "eor r22, r23",   "and r24, r25",   "or r26, r27",    "cp r28, r29",
      "cpc r30, r31",   "fmul r16, r17",  "muls r18, r19",  "mulsu r20, r21", "sbis 0x3f, 1",
      "sbic 0x3f, 1",   "sbrs r0, 0",     "brcs loop",      "breq loop",      "bset 6",
      "bclr 6",         "rcall loop",     "ldd r0, Y+0",    "st Y+, r9",      "ld r9, -X",
  };
  UseDevice("ATmega2560", 8);
  EnterRoutine();
  std::string source;
  int n = 0;
  const std::pair<std::string, std::string> io[] = {
      {"in r16, 0x5f", "in r16, 0x3f"}, {"out 0x5e, r17", "out 0x3e, r17"}, {"sbi 0x25, 3", "sbi 0x05, 3"},
      {"cbi 0x25, 3", "cbi 0x05, 3"},   {"sbis 0x3f, 1", "sbis 0x1f, 1"},   {"sbic 0x3f, 1", "sbic 0x1f, 1"}};
  for (const char* line : lines) {
    c.EmitAsmLines(line, 1, ++n, 1);
    EXPECT_EQ(c.ErrorCount, 0) << line << "\n" << MessageText();
    std::string theirs = line;
    for (const auto& [ours, asText] : io)
      if (theirs == ours) theirs = asText;
    source += theirs + "\n";
  }
  ASSERT_EQ(std::system("command -v avr-as >/dev/null 2>&1"), 0)
      << "avr-as is not installed (Debian package binutils-avr)";
  const std::filesystem::path dir = std::filesystem::path(QB_BINARY_DIR) / "inline_asm";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "forms.s") << source;
  const std::string command = "avr-as -mmcu=atmega2560 -o " + (dir / "forms.o").string() + " " +
                              (dir / "forms.s").string() + " 2>" + (dir / "forms.err").string();
  EXPECT_EQ(std::system(command.c_str()), 0) << "see " << (dir / "forms.err").string();
}

// An operand its instruction cannot take is error 305 at the line, naming
// the line and the operands the instruction takes, never another register
// or number in its place; avr-as rejects the same operand (an error, or a
// warning that the constant is out of range). The neighbours just inside
// each range are taken by both. I/O operands are data-space addresses here
// (avr-as's I/O address + 0x20).
TEST_F(AsmTest, OperandsOutsideTheirRangeAreErrorsAsWithAvrAs) {
  struct Bad {
    const char* ours;
    // avr-as's text; nullptr: the same text; "": none, for a data-space
    // address below the I/O space, whose negative I/O address avr-as wraps
    // into the field without a word ("out -1, r0" is "out 0x3f, r0").
    const char* theirs;
    const char* range;
  };
  const Bad bad[] = {
      {"LDI R15, 5", nullptr, "register R16-R31"},
      {"ANDI R0, 1", nullptr, "register R16-R31"},
      {"ORI R14, 1", nullptr, "register R16-R31"},
      {"SUBI R10, 1", nullptr, "register R16-R31"},
      {"SBCI R2, 1", nullptr, "register R16-R31"},
      {"CPI R15, 1", nullptr, "register R16-R31"},
      {"SBR R3, 1", nullptr, "register R16-R31"},
      {"CBR R4, 1", nullptr, "register R16-R31"},
      {"MULS R15, R16", nullptr, "register R16-R31"},
      {"MULS R16, R2", nullptr, "register R16-R31"},
      {"MULSU R24, R16", nullptr, "register R16-R23"},
      {"MULSU R16, R15", nullptr, "register R16-R23"},
      {"FMUL R16, R24", nullptr, "register R16-R23"},
      {"FMULS R8, R16", nullptr, "register R16-R23"},
      {"FMULSU R16, R31", nullptr, "register R16-R23"},
      {"MOVW R3, R4", nullptr, "even register R0-R30"},
      {"MOVW R2, R5", nullptr, "even register R0-R30"},
      {"ADIW R20, 1", nullptr, "register R24, R26, R28 or R30"},
      {"ADIW R25, 1", nullptr, "register R24, R26, R28 or R30"},
      {"SBIW R22, 1", nullptr, "register R24, R26, R28 or R30"},
      {"ADIW R24, 64", nullptr, "number 0 to 63"},
      {"SBIW R26, 100", nullptr, "number 0 to 63"},
      {"LDI R16, 256", nullptr, "number -255 to 255"},
      {"CPI R16, -256", nullptr, "number -255 to 255"},
      {"SBRC R16, 8", nullptr, "number 0 to 7"},
      {"BLD R5, 8", nullptr, "number 0 to 7"},
      {"BSET 8", nullptr, "number 0 to 7"},
      {"SBI 0x25, 8", "sbi 0x05, 8", "number 0 to 7"},
      {"LDD R16, Y+64", nullptr, "number 0 to 63"},
      {"STD Z+64, R0", nullptr, "number 0 to 63"},
      {"IN R16, 0x60", "in r16, 0x40", "I/O address 0x20-0x5F"},
      {"OUT 0x1F, R0", "", "I/O address 0x20-0x5F"},
      {"CBI 0x40, 1", "cbi 0x20, 1", "I/O address 0x20-0x3F"},
      {"SBIC 0x1F, 0", "", "I/O address 0x20-0x3F"},
  };
  const Bad good[] = {
      {"LDI R16, 255", nullptr, ""},   {"LDI R31, -255", nullptr, ""},
      {"MULS R31, R16", nullptr, ""},  {"MULSU R23, R16", nullptr, ""}, {"FMULSU R16, R23", nullptr, ""},
      {"MOVW R30, R0", nullptr, ""},   {"ADIW R30, 63", nullptr, ""},   {"SBIW R24, 0", nullptr, ""},
      {"SBRC R16, 7", nullptr, ""},    {"BCLR 0", nullptr, ""},         {"LDD R16, Y+63", nullptr, ""},
      {"IN R16, 0x5F", "in r16, 0x3f", ""}, {"OUT 0x20, R0", "out 0, r0", ""}, {"CBI 0x3F, 7", "cbi 0x1f, 7", ""},
  };
  ASSERT_EQ(std::system("command -v avr-as >/dev/null 2>&1"), 0)
      << "avr-as is not installed (Debian package binutils-avr)";
  const std::filesystem::path dir = std::filesystem::path(QB_BINARY_DIR) / "inline_asm";
  std::filesystem::create_directories(dir);
  // True when avr-as assembles the line without an error or a warning.
  auto avrAsTakes = [&dir](const std::string& line) {
    std::ofstream(dir / "range.s") << line << "\n";
    const std::string command = "avr-as -mmcu=atmega2560 -o " + (dir / "range.o").string() + " " +
                                (dir / "range.s").string() + " >" + (dir / "range.err").string() + " 2>&1";
    const int code = std::system(command.c_str());
    std::ifstream err(dir / "range.err");
    const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    return code == 0 && text.find("Warning") == std::string::npos;
  };
  auto lower = [](std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
  };
  UseDevice("ATmega2560", 8);
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.ours);
    EnterRoutine();
    messages.clear();
    c.EmitAsmLines(b.ours, 1, 7, 1);
    const testing_support::Message* m = Find(305);
    ASSERT_NE(m, nullptr) << MessageText();
    EXPECT_EQ(m->Text, std::string("Argument is out of range \"") + b.ours + ": " + b.range + " required\"");
    EXPECT_EQ(m->Line, 7);
    const std::string theirs = b.theirs != nullptr ? b.theirs : lower(b.ours);
    if (!theirs.empty()) {
      EXPECT_FALSE(avrAsTakes(theirs));
    }
  }
  for (const Bad& g : good) {
    SCOPED_TRACE(g.ours);
    EnterRoutine();
    messages.clear();
    const int32_t before = c.ErrorCount;
    c.EmitAsmLines(g.ours, 1, 7, 1);
    EXPECT_EQ(c.ErrorCount, before) << MessageText();
    EXPECT_TRUE(avrAsTakes(g.theirs != nullptr ? g.theirs : lower(g.ours)));
  }
}

// qbavr's bytes for every operand form the inline assembler accepts, in an
// asm block of a compiled program, against avr-as's bytes for the same
// instructions. I/O operands are data-space addresses here (avr-as's I/O
// address + 0x20 on a classic core); "$+n" is n words from the instruction
// itself, avr-as's ".+(2n-2)". (CALL and JMP to a label are left out: the
// linker may shorten them to RCALL and RJMP.)
TEST(AsmEncoding, EveryAcceptedFormGivesAvrAsBytes) {
  struct Form {
    const char* ours;
    // avr-as's text; nullptr: the same text; "": none, for a data-space
    // address below the I/O space, whose negative I/O address avr-as wraps
    // into the field without a word ("out -1, r0" is "out 0x3f, r0").
    const char* theirs;
  };
  const Form forms[] = {
      {"loop:", nullptr},              {"ldi r16, 0x10", nullptr},
      {"LDI r16, $1F", "ldi r16, 0x1f"},
      {"ldi r18, %10100101", "ldi r18, 0xa5"},
      {"ld r16, X+", nullptr},         {"ld R16, x+", "ld r16, x+"},
      {"ld r17, -Y", nullptr},         {"ld r18, Z", nullptr},
      {"ld r9, -X", nullptr},          {"ldd r19, Y+5", nullptr},
      {"ldd r20, Z+63", nullptr},      {"ldd r0, Y+0", nullptr},
      {"st X, r16", nullptr},          {"st -Z, r1", nullptr},
      {"st Y+, r9", nullptr},          {"std Y+2, r3", nullptr},
      {"std Z+7, r4", nullptr},        {"lpm r0, Z+", nullptr},
      {"lpm", nullptr},                {"elpm r5, Z", nullptr},
      {"elpm", nullptr},               {"spm", nullptr},
      {"mov r1, r2", nullptr},         {"movw r24, r30", nullptr},
      {"adiw r26, 1", nullptr},        {"sbiw r28, 0x3f", nullptr},
      {"in r16, 0x5f", "in r16, 0x3f"},   {"out 0x5e, r17", "out 0x3e, r17"},
      {"in r2, 0x20", "in r2, 0x00"},     {"out 0x40, r3", "out 0x20, r3"},
      {"sbi 0x25, 3", "sbi 0x05, 3"},     {"cbi 0x3f, 7", "cbi 0x1f, 7"},
      {"sbis 0x3f, 1", "sbis 0x1f, 1"},   {"sbic 0x20, 0", "sbic 0x00, 0"},
      {"sbrc r16, 7", nullptr},        {"sbrs r0, 0", nullptr},
      {"andi r17, 0b1010", nullptr},   {"cpi r18, 255", nullptr},
      {"rjmp $+1", nullptr},           {"rjmp $+2048", nullptr},
      {"rcall $-1", nullptr},          {"brne $-2", nullptr},
      {"brcs $+5", nullptr},           {"breq $+64", nullptr},
      {"brge $-63", nullptr},          {"rjmp loop", nullptr},
      {"brne loop", nullptr},          {"rcall loop", nullptr},
      {"brcs ahead", nullptr},         {"rjmp ahead", nullptr},
      {"ahead: nop", nullptr},         {"breq loop", nullptr},
      {"push r0", nullptr},
      {"pop r31", nullptr},            {"nop", nullptr},
      {"sei", nullptr},                {"cli", nullptr},
      {"wdr", nullptr},                {"sleep", nullptr},
      {"mul r2, r3", nullptr},         {"swap r4", nullptr},
      {"inc r5", nullptr},             {"dec r6", nullptr},
      {"com r7", nullptr},             {"neg r8", nullptr},
      {"lsr r10", nullptr},            {"ror r11", nullptr},
      {"asr r12", nullptr},            {"bst r1, 0", nullptr},
      {"bld r2, 7", nullptr},          {"sts 0x100, r16", nullptr},
      {"lds r17, 0x21ff", nullptr},    {"ijmp", nullptr},
      {"icall", nullptr},              {"eicall", nullptr},
      {"eijmp", nullptr},              {"ret", nullptr},
      {"reti", nullptr},               {"adc r1, r2", nullptr},
      {"sbc r3, r4", nullptr},         {"cpse r5, r6", nullptr},
      {"sbci r20, 3", nullptr},        {"subi r31, 0xff", nullptr},
      {"ori r21, 0x80", nullptr},      {"eor r22, r23", nullptr},
      {"and r24, r25", nullptr},       {"or r26, r27", nullptr},
      {"cp r28, r29", nullptr},        {"cpc r30, r31", nullptr},
      {"fmul r16, r17", nullptr},      {"fmuls r23, r22", nullptr},
      {"fmulsu r20, r21", nullptr},    {"muls r18, r19", nullptr},
      {"mulsu r20, r21", nullptr},     {"bset 6", nullptr},
      {"bclr 6", nullptr},             {"break", nullptr},
  };
  ASSERT_EQ(std::system("command -v avr-as >/dev/null && command -v avr-ld >/dev/null && "
                        "command -v avr-objcopy >/dev/null"),
            0)
      << "avr-as, avr-ld or avr-objcopy is not installed (Debian package binutils-avr)";
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "qb_asmforms_XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  struct TRemove {
    fs::path Dir;
    ~TRemove() {
      std::error_code ec;
      fs::remove_all(Dir, ec);
    }
  } remove{dir};
  auto run = [](const std::string& command, std::string& output) {
    output.clear();
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    return pclose(p);
  };

  // The forms as the body of one asm block.
  std::string program = "program forms\n\nsub procedure f()\n  asm\n";
  for (const Form& f : forms) program += std::string("    ") + f.ours + "\n";
  program += "  end asm\nend sub\n\nmain:\n  f()\nend.\n";
  std::ofstream(dir / "forms.qbas") << program;
  std::string output;
  const std::string compile = std::string("'") + QB_COMPILER_DIR + "/qbavr' -PATmega2560 -FO8 -N '" +
                              (dir / "forms.qbpav").string() + "' -SP'" + dir.string() +
                              "/' forms.qbas";
  ASSERT_EQ(run(compile, output), 0) << output;

  // The HEX file as a flash image.
  std::vector<uint8_t> flash;
  {
    std::ifstream hex(dir / "forms.hex");
    uint32_t base = 0;
    for (std::string line; std::getline(hex, line);) {
      if (line.size() < 11 || line[0] != ':') continue;
      std::vector<uint8_t> rec;
      for (size_t k = 1; k + 1 < line.size() && std::isxdigit(static_cast<unsigned char>(line[k])); k += 2)
        rec.push_back(static_cast<uint8_t>(std::stoul(line.substr(k, 2), nullptr, 16)));
      if (rec.size() < 5) continue;
      const uint32_t at = base + (rec[1] << 8 | rec[2]);
      if (rec[3] == 0) {
        if (flash.size() < at + rec[0]) flash.resize(at + rec[0], 0xFF);
        std::copy(rec.begin() + 4, rec.begin() + 4 + rec[0], flash.begin() + at);
      } else if (rec[3] == 4) {
        base = static_cast<uint32_t>(rec[4] << 8 | rec[5]) << 16;
      }
    }
  }
  ASSERT_FALSE(flash.empty());

  // avr-as's bytes for the block linked at a byte address, and the size of each form.
  std::vector<size_t> sizes;
  auto assemble = [&](uint32_t start) {
    std::ofstream source(dir / "forms.s");
    sizes.clear();
    for (const Form& f : forms) {
      std::string text = f.theirs ? f.theirs : f.ours;
      const size_t dollar = text.find('$');
      if (dollar != std::string::npos && (text[dollar + 1] == '+' || text[dollar + 1] == '-')) {
        const long words = std::stol(text.substr(dollar + 1));
        const long bytes = 2 * words - 2;
        text = text.substr(0, dollar) + (bytes < 0 ? ".-" : ".+") + std::to_string(std::labs(bytes));
      }
      source << text << "\n";
      const size_t colon = text.find(':');
      std::string instruction = colon == std::string::npos ? text : text.substr(colon + 1);
      instruction.erase(0, instruction.find_first_not_of(' '));
      const std::string m = instruction.substr(0, instruction.find(' '));
      sizes.push_back(m.empty() ? 0 : m == "sts" || m == "lds" || m == "call" || m == "jmp" ? 4 : 2);
    }
    source.close();
    char address[16];
    std::snprintf(address, sizeof address, "0x%X", start);
    std::string log;
    const std::string base = (dir / "forms").string();
    EXPECT_EQ(run("avr-as -mmcu=atmega2560 -o '" + base + ".o' '" + base + ".s' && avr-ld -m avr6 -Ttext=" +
                      address + " -o '" + base + ".elf' '" + base + ".o' && avr-objcopy -O binary -j .text '" +
                      base + ".elf' '" + base + ".bin'",
                  log),
              0)
        << log;
    std::ifstream bin(base + ".bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(bin), {});
  };
  // The block starts with a few instructions that do not depend on their address.
  const std::vector<uint8_t> unplaced = assemble(0);
  ASSERT_GE(unplaced.size(), 16u);
  const auto found = std::search(flash.begin(), flash.end(), unplaced.begin(), unplaced.begin() + 16);
  ASSERT_NE(found, flash.end()) << "the asm block is not in the HEX file";
  const uint32_t start = static_cast<uint32_t>(found - flash.begin());
  const std::vector<uint8_t> theirs = assemble(start);
  ASSERT_LE(start + theirs.size(), flash.size());
  size_t at = 0;
  for (size_t k = 0; k < sizes.size(); ++k) {
    const std::vector<uint8_t> a(flash.begin() + start + at, flash.begin() + start + at + sizes[k]);
    const std::vector<uint8_t> b(theirs.begin() + at, theirs.begin() + at + sizes[k]);
    EXPECT_EQ(a, b) << forms[k].ours << " at 0x" << std::hex << start + at;
    at += sizes[k];
  }
  EXPECT_EQ(at, theirs.size());
}

}  // namespace
}  // namespace test_asm
}  // namespace qb
