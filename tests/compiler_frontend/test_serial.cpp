// Serial and two-wire initialisers: divisors computed from the clock at
// compile time, the deviation warning, the registers assigned and the
// library routine called; checked against avr-libc's <util/setbaud.h>.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/numparse.h"
#include "test_builtin_support.h"

namespace qb {
namespace test_serial {
namespace {

using testing_support::DeviceFixture;
using Choice = TPascalCompilerAVR::TBaudChoice;

// The triples checked here are divisor, mode and real rate. At 8 MHz and 9600 bps, 8000000 / (16 *
// 9600) is 52.08, so the divisor is 52 - 1 = 51 and the real rate 8000000 / (16 * 52) = 9615,
// which is 0.16 percent too fast.
TEST(SerialDivisor, ClassicTwoWireAndXmegaChoices) {
  Choice c = TPascalCompilerAVR::ChooseUartDivisor(8e6L, 9600, true);
  EXPECT_TRUE(c.Valid);
  EXPECT_EQ(c.Value, 51);
  EXPECT_FALSE(c.DoubleSpeed);  // double speed gives the same 9615 and is not taken
  EXPECT_EQ(c.Rate, 9615);
  EXPECT_EQ(platform::FloatToStrFixed(static_cast<double>(c.ErrorPercent), 2), "0.16");
  EXPECT_TRUE(c.Hint);

  // Normal speed would need 8000000 / (16 * 115200) = 4.34, so divisor 3 and 125000 bps, 8.5
  // percent off. Double speed gives 8.68, so divisor 8 and 8000000 / (8 * 9) = 111111 bps, which
  // is nearer and is taken.
  c = TPascalCompilerAVR::ChooseUartDivisor(8e6L, 115200, true);
  EXPECT_TRUE(c.DoubleSpeed);
  EXPECT_EQ(c.Value, 8);
  EXPECT_EQ(c.Rate, 111111);
  EXPECT_EQ(platform::FloatToStrFixed(static_cast<double>(c.ErrorPercent), 2), "-3.55");
  // Without the double-speed bit the normal divisor stays.
  EXPECT_EQ(TPascalCompilerAVR::ChooseUartDivisor(8e6L, 115200, false).Value, 3);
  // A rate the clock cannot divide down to, and a rate of 0.
  EXPECT_FALSE(TPascalCompilerAVR::ChooseUartDivisor(1e6L, 1000000, false).Valid);
  EXPECT_FALSE(TPascalCompilerAVR::ChooseUartDivisor(8e6L, 0, true).Valid);

  // The two-wire divisor is (clock / rate - 16) / 2 with prescaler 0: (80 - 16) / 2 = 32. At 1 MHz
  // the same sum is (10 - 16) / 2 = -3, so no divisor exists.
  c = TPascalCompilerAVR::ChooseTwiDivisor(8e6L, 100000, true);
  EXPECT_TRUE(c.Valid);
  EXPECT_EQ(c.Value, 32);
  EXPECT_EQ(c.Prescaler, 0);
  EXPECT_FALSE(c.Hint);
  EXPECT_FALSE(TPascalCompilerAVR::ChooseTwiDivisor(1e6L, 100000, true).Valid);
  EXPECT_FALSE(TPascalCompilerAVR::ChooseTwiDivisor(8e6L, 0, true).Valid);

  // 32000000 / (2 * 400000) - 5 = 35.
  EXPECT_EQ(TPascalCompilerAVR::ChooseXmegaTwiDivisor(32e6L, 400000).Value, 35);

  // Value packs both baud registers: the low 12 bits are BSEL and the top four the signed scale.
  // 0x900B is BSEL 11 with scale -7, so the rate is 2000000 / (16 * (11 / 128 + 1)) = 115108. That
  // is 0.08 percent low, too little to set Hint, while 0.16 percent above does set it.
  c = TPascalCompilerAVR::ChooseXmegaBaud(2e6L, 115200);
  EXPECT_TRUE(c.Valid);
  EXPECT_FALSE(c.DoubleSpeed);
  EXPECT_EQ(c.Value & 0xFF, 0x0B);
  EXPECT_EQ((c.Value >> 8) & 0xFF, 0x90);
  EXPECT_EQ(c.Rate, 115108);
  EXPECT_FALSE(c.Hint);
  // A low rate takes a positive scale and still fits BSEL.
  c = TPascalCompilerAVR::ChooseXmegaBaud(32e6L, 300);
  // With scale 0, BSEL would be 32000000 / (16 * 300) - 1, about 6666, beyond its 12-bit limit of
  // 4095. Scale 1 halves the quotient and brings it to about 3332.
  EXPECT_TRUE(c.Valid);
  EXPECT_GT(c.Value >> 12, 0);
}

// The folder of avr-libc's headers as avr-gcc's preprocessor searches them
// (the folder that holds util/setbaud.h); empty when there is none.
std::string AvrLibcIncludeFolder() {
  // The order of the redirections matters: stderr is joined to the pipe first, and only then is
  // stdout dropped. The search list is printed on stderr, so the other order would lose it.
  FILE* p = popen("avr-gcc -E -Wp,-v -x c /dev/null 2>&1 >/dev/null", "r");
  if (p == nullptr) return {};
  std::string found;
  char line[4096];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string dir = line;
    while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
    // The preprocessor indents each folder of the list by one space; headings and other messages
    // start in the first column and are skipped.
    if (dir.empty() || dir[0] != ' ') continue;
    dir.erase(0, 1);
    // The first match wins, as in the preprocessor's own search, but reading goes on so that the
    // child can finish writing before pclose waits for it.
    if (found.empty() && std::filesystem::exists(std::filesystem::path(dir) / "util/setbaud.h"))
      found = dir;
  }
  pclose(p);
  return found;
}

// avr-libc's setbaud.h, evaluated by the host compiler for a table of
// clocks and rates, against our divisor where both choose the same mode.
TEST(SerialDivisor, AgreesWithAvrLibcSetbaud) {
  const std::string include = AvrLibcIncludeFolder();
  ASSERT_NE(include, "") << "avr-gcc finds no <util/setbaud.h> (Debian packages gcc-avr, avr-libc)";
  const uint32_t clocks[] = {1000000, 1843200, 3686400, 4000000, 7372800, 8000000,
                             11059200, 12000000, 14745600, 16000000, 18432000, 20000000};
  const uint32_t rates[] = {1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 76800,
                            115200, 230400, 250000};
  const std::filesystem::path dir =
      std::filesystem::path(QB_BINARY_DIR) / "serial_setbaud";
  std::filesystem::create_directories(dir);
  {
    // The enclosing block closes the stream, which flushes the source to disk before cc reads it.
    std::ofstream c(dir / "setbaud.c");
    c << "#include <stdio.h>\nint main(void) {\n";
    for (uint32_t f : clocks)
      for (uint32_t b : rates) {
        // UBRR_VALUE expands to an expression over F_CPU and BAUD, so each printf must follow its
        // own include, before the next pair redefines them. The header may be included repeatedly.
        c << "#undef F_CPU\n#undef BAUD\n#define F_CPU " << f << "UL\n#define BAUD " << b
          << "UL\n#include <util/setbaud.h>\n"
          << "printf(\"%lu %lu %lu %d\\n\", " << f << "UL, " << b
          << "UL, (unsigned long)(UBRR_VALUE), USE_2X);\n";
      }
    c << "return 0;\n}\n";
  }
  const std::string exe = (dir / "setbaud").string();
  // With -idirafter the AVR folder is searched after the host's own, so <stdio.h> is still the
  // host's. With -I the AVR stdio.h would be found first and the program would not build for the
  // host.
  const std::string build = "cc -w -idirafter '" + include + "' -o " + exe + " " +
                            (dir / "setbaud.c").string() + " 2>/dev/null";
  ASSERT_EQ(std::system(build.c_str()), 0) << "the host C compiler cc cannot build " << exe;
  FILE* out = popen(exe.c_str(), "r");
  ASSERT_NE(out, nullptr);
  unsigned long f = 0, b = 0, ubrr = 0;
  int use2x = 0, compared = 0, rows = 0;
  while (std::fscanf(out, "%lu %lu %lu %d", &f, &b, &ubrr, &use2x) == 4) {
    ++rows;
    const Choice ours =
        TPascalCompilerAVR::ChooseUartDivisor(static_cast<long double>(f), static_cast<uint32_t>(b), true);
    // Divisors of different modes cannot be compared: 9600 bps at 8 MHz is 51 at normal speed but
    // 103 at double speed. setbaud.h takes double speed only when the normal rate is out of its
    // tolerance, so the two may choose differently.
    if (!ours.Valid || ours.DoubleSpeed != (use2x != 0)) continue;
    ++compared;
    EXPECT_EQ(static_cast<unsigned long>(ours.Value), ubrr) << f << " Hz, " << b << " bps";
  }
  pclose(out);
  // A program that stops early prints fewer than 156 rows. The second check keeps the skipped rows
  // from emptying the test: more than 78 pairs must really be compared.
  EXPECT_EQ(rows, 12 * 13);
  EXPECT_GT(compared, rows / 2);
}

// Adds hand-made library routines to the device's context, then searches the compiled program's
// instructions for register assignments and calls. The tests select the device first, then add
// routines, then compile.
class SerialTest : public DeviceFixture {
 protected:
  // A library routine of the device's build context.
  void AddRoutine(const std::string& name, int parameters) {
    TSymbol* r = context->pool.NewSymbol();
    r->Name = name;
    r->AsmName = "_" + name;
    r->SetKind(skFunction);
    r->SetTypeCode(tcRoutine);
    r->Routine = std::make_unique<TFuncContent>();
    // A result type of void makes the routine one that returns nothing.
    TSymbol* none = context->pool.NewSymbol();
    none->Name = "void";
    none->SetKind(skType);
    none->OperandClass = ocVoid;
    none->SetTypeCode(tcVoid);
    r->BaseType = none;
    // Parameters are one-byte variables owned by the routine, named p0, p1 and so on. Their order
    // in Params is the order of the arguments.
    for (int i = 0; i < parameters; ++i) {
      TSymbol* p = context->pool.NewSymbol();
      p->Name = "p" + std::to_string(i);
      p->AsmName = p->Name;
      p->SetKind(skVariable);
      p->SetTypeCode(tcByte);
      p->OperandClass = ocByte;
      p->Size = 1;
      p->StorageClass = scParameter;
      p->Owner = r;
      r->Routine->Params->push_back(p);
    }
    context->routines.AddObject(name, r);
  }

  // The literal assigned to a register by the compiled program, -1 if none.
  int64_t Assigned(const std::string& name) const {
    // The scan does not stop at a match, so the last constant assigned wins. Assignments of
    // non-constant values are passed over and also leave -1.
    int64_t value = -1;
    for (int32_t i = 0; i < c.Machine->Count(); ++i) {
      TinstMIR* in = c.Machine->Items(i);
      if (in->Kind == ikAssign && in->Dest != nullptr && in->Dest->Name == name &&
          in->Src1 != nullptr && in->Src1->IsConstant())
        value = in->Src1->IntValue();
    }
    return value;
  }

  bool Calls(const std::string& name) const {
    for (int32_t i = 0; i < c.Machine->Count(); ++i) {
      TinstMIR* in = c.Machine->Items(i);
      if (in->Kind == ikCall && in->Src1 != nullptr && in->Src1->Name == name) return true;
    }
    return false;
  }
};

TEST_F(SerialTest, ClassicInitialisersAssignRegistersAndCallTheLibrary) {
  UseDevice("ATmega328P", 8);
  AddRoutine("UART1_Init", 0);
  AddRoutine("TWI_Init", 0);
  ASSERT_EQ(CompileProgram("program p\nmain:\n  UART1_Init(9600)\n  TWI_Init(100000)\nend.\n"), 0)
      << MessageText();
  // The divisor 51 is split over the low and high registers, and the high one is written even when
  // it is 0.
  EXPECT_EQ(Assigned("UBRR0L"), 51);
  EXPECT_EQ(Assigned("UBRR0H"), 0);
  // At normal speed the double-speed bit is not assigned at all, rather than assigned 0.
  EXPECT_EQ(Assigned("U2X0_bit"), -1);
  EXPECT_EQ(Assigned("TWBR"), 32);
  EXPECT_EQ(Assigned("TWPS0_bit"), 0);
  EXPECT_EQ(Assigned("TWPS1_bit"), 0);
  EXPECT_TRUE(Calls("UART1_Init"));
  EXPECT_TRUE(Calls("TWI_Init"));
  const testing_support::Message* hint = Find(1006);
  ASSERT_NE(hint, nullptr) << MessageText();
  EXPECT_EQ(hint->Text, "Warning: Generated baud rate is 9615 bps (error = 0.16 percent)");
  // The warning belongs to the UART1_Init statement, the third line of the source.
  EXPECT_EQ(hint->Line, 3);

  ASSERT_EQ(CompileProgram("program p\nmain:\n  UART1_Init(115200)\nend.\n"), 0) << MessageText();
  EXPECT_EQ(Assigned("U2X0_bit"), 1);
  EXPECT_EQ(Assigned("UBRR0L"), 8);
  ASSERT_NE(Find(1006), nullptr);
  EXPECT_NE(Find(1006)->Text.find("-3.55"), std::string::npos);
}

TEST_F(SerialTest, XmegaInitialiserSetsBothBaudRegisters) {
  UseDevice("ATxmega128A1", 2);
  AddRoutine("UARTC0_Init", 0);
  ASSERT_EQ(CompileProgram("program p\nmain:\n  UARTC0_Init(115200)\nend.\n"), 0) << MessageText();
  // These are the two bytes of 0x900B, the value ChooseXmegaBaud gives for 2 MHz and 115200 bps.
  EXPECT_EQ(Assigned("USARTC0_BAUDCTRLA"), 0x0B);
  EXPECT_EQ(Assigned("USARTC0_BAUDCTRLB"), 0x90);
  EXPECT_TRUE(Calls("UARTC0_Init"));
  EXPECT_EQ(Find(1006), nullptr) << MessageText();
}

TEST_F(SerialTest, RatesWithoutADivisorAreRefused) {
  UseDevice("ATmega328P", 1);
  AddRoutine("UART1_Init", 0);
  AddRoutine("TWI_Init", 0);
  AddRoutine("UART1_Init_Advanced", 3);
  struct Bad {
    const char* statement;
    int32_t number;
    const char* text;
  };
  // Three refusals are told apart: 305 for a value out of range, 304 for an argument that is not a
  // constant, and 364 for a positive rate the clock cannot reach. For the last, even double speed
  // gives 1000000 / (8 * 1000000) = 0.125, which rounds to no divisor.
  const Bad bad[] = {
      {"TWI_Init(100000)", 305, "1000000"},  // no prescaler reaches k >= 10
      {"TWI_Init(0)", 305, "0"},
      {"UART1_Init(0)", 305, "0"},
      {"UART1_Init_Advanced(0, 1, 2)", 305, "0"},
      {"UART1_Init(-5)", 305, "-5"},
      {"UART1_Init(v)", 304, "constant"},
      {"TWI_Init(v)", 304, "constant"},
      {"UART1_Init(1000000)", 364, "Uart module"},
  };
  for (const Bad& b : bad) {
    EXPECT_NE(CompileProgram(std::string("program p\ndim v as word\nmain:\n  ") + b.statement +
                             "\nend.\n"),
              0)
        << b.statement;
    const testing_support::Message* m = Find(b.number);
    ASSERT_NE(m, nullptr) << b.statement << "\n" << MessageText();
    EXPECT_NE(m->Text.find(b.text), std::string::npos) << b.statement << ": " << m->Text;
    EXPECT_EQ(m->Line, 4) << b.statement;
  }
}

}  // namespace
}  // namespace test_serial
}  // namespace qb
