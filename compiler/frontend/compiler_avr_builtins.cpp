// The AVR built-in routines: the handler table of the device, the delay
// loops and single no-operations, the watchdog reset and the context-saving
// switch, and the serial (UART) and two-wire (TWI) initialisers, whose
// divisor registers are computed from the clock at compile time before the
// library routine of the same name is called.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "compiler/frontend/compiler_avr.h"
#include "compiler/frontend/runtime_routines.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace qb {

// The handlers of the fixed entries that the base compiler provides
// (compiler_builtins.cpp).
TBuiltinHandler BaseBuiltinHandler(TPascalCompiler& c, std::string_view name);

namespace {

// With the default rounding mode a tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
long double RoundEven(long double x) { return std::nearbyintl(x); }

// Signed: positive when the produced rate is too fast. 9615 for a wanted 9600 gives about 0.16.
// The rate must not be 0, which the callers rule out first.
long double ErrorPercent(long double produced, long double rate) {
  return (produced / rate - 1.0L) * 100.0L;
}

// The error text of the baud-rate warning: "%f" with two decimals.
std::string ErrorText(long double error) {
  // This text is only for display; the 0.1 percent threshold is tested on the unrounded error.
  return platform::FloatToStrFixed(static_cast<double>(error), 2);
}

}  // namespace

// ---------------------------------------------------------------------------
// Divisors

TPascalCompilerAVR::TBaudChoice TPascalCompilerAVR::ChooseUartDivisor(long double f, uint32_t rate,
                                                                      bool hasDoubleSpeed) {
  // Works out the divisor for 16 and for 8 clocks per bit, turns each rounded divisor back into
  // the rate it produces, and keeps the one with the smaller error. With 16 MHz and 115200, the
  // first gives divisor 8 and 111111 baud (-3.5 percent), the second 16 and 117647 baud (+2.1
  // percent), so double speed with Value 16 is chosen.
  TBaudChoice choice;
  // The negated test also turns away a clock that is not a number.
  if (rate == 0 || !(f > 0)) return choice;
  const long double b = rate;
  const long double q16 = RoundEven(f / (16 * b) - 1);
  // The quotient rounds below 0 for rates above f/8, and those are refused before double speed is
  // looked at.
  if (q16 < 0) return choice;
  const long double r16 = RoundEven(f / (16 * (q16 + 1)));
  const long double e16 = ErrorPercent(r16, b);
  // The starting e8 is one more than the normal error, so normal speed wins the comparison below
  // when the device has no double-speed bit or q8 is negative.
  long double q8 = -1, r8 = 0, e8 = std::fabs(e16) + 1;
  if (hasDoubleSpeed) {
    q8 = RoundEven(f / (8 * b) - 1);
    if (q8 >= 0) {
      r8 = RoundEven(f / (8 * (q8 + 1)));
      e8 = ErrorPercent(r8, b);
    }
  }
  choice.Valid = true;
  // Strictly greater: on equal errors normal speed stays, and the double-speed bit is left alone.
  if (std::fabs(e16) > std::fabs(e8)) {
    choice.DoubleSpeed = true;
    choice.Value = static_cast<int64_t>(q8);
    choice.Rate = static_cast<int64_t>(r8);
    choice.ErrorPercent = e8;
  } else {
    choice.Value = static_cast<int64_t>(q16);
    choice.Rate = static_cast<int64_t>(r16);
    choice.ErrorPercent = e16;
  }
  // The caller reports the real rate once it is off by more than 0.1 percent in either direction.
  choice.Hint = std::fabs(choice.ErrorPercent) > 0.1L;
  return choice;
}

// Solves rate = f / (16 + 2 * k * p) for the divisor k, with p one of the four prescalers where
// the device has them. With 16 MHz and 100000, f / b is 160, so p = 1 gives k = 72 and no error.
// Prescaler holds the index 0 to 3 into the table, not the factor.
TPascalCompilerAVR::TBaudChoice TPascalCompilerAVR::ChooseTwiDivisor(long double f, uint32_t rate,
                                                                     bool hasPrescaler) {
  TBaudChoice choice;
  if (rate == 0 || !(f > 0)) return choice;
  const long double b = rate;
  long double k = 0;
  if (hasPrescaler) {
    static constexpr int kPrescalers[] = {1, 4, 16, 64};
    long double ks[4], rs[4], es[4];
    // 100 stands for "no usable divisor": a prescaler whose k falls outside 10 to 255 keeps an
    // error of 100, and if best is still 100 after the loop the choice is returned invalid.
    long double best = 100;
    for (int i = 0; i < 4; ++i) {
      const long double p = kPrescalers[i];
      ks[i] = RoundEven((f / b - 16) / (2 * p));
      es[i] = 100;
      rs[i] = 0;
      if (ks[i] >= 10 && ks[i] <= 255) {
        rs[i] = RoundEven(f / (2 * ks[i] * p + 16));
        es[i] = ErrorPercent(rs[i], b);
      }
      if (std::fabs(es[i]) < best) best = std::fabs(es[i]);
    }
    if (best == 100) return choice;
    for (int i = 0; i < 4; ++i) {
      // The exact comparison works because best was copied from one of these values. The first
      // match is taken, so a tie goes to the smallest prescaler: for 16 MHz and 100000 both p = 1
      // (k = 72) and p = 4 (k = 18) are exact, and p = 1 is used.
      if (std::fabs(es[i]) != best) continue;
      choice.Prescaler = i;
      choice.Rate = static_cast<int64_t>(rs[i]);
      // This is the absolute error, unlike the signed one the serial choices store.
      choice.ErrorPercent = best;
      choice.Hint = best > 0.1L;
      k = ks[i];
      break;
    }
  } else {
    // Without a prescaler only the divisor is worked out. Rate, ErrorPercent and Hint keep their
    // initial values, so a caller has no produced rate to report.
    k = RoundEven((f / b - 16) / 2);
  }
  // Decides only for the branch without a prescaler, since the other one has accepted only values
  // from 10 to 255.
  if (k < 10 || k > 255) return TBaudChoice();
  choice.Valid = true;
  choice.Value = static_cast<int64_t>(k);
  return choice;
}

// Solves rate = f / (2 * (k + 5)) for k, which must lie in 1 to 255. With 32 MHz and 100000, k is
// 160 - 5 = 155. Only Valid and Value are filled in, so there is no rate or error for a hint.
TPascalCompilerAVR::TBaudChoice TPascalCompilerAVR::ChooseXmegaTwiDivisor(long double f,
                                                                          uint32_t rate) {
  TBaudChoice choice;
  if (rate == 0 || !(f > 0)) return choice;
  const long double k = RoundEven(f / (2.0L * rate) - 5);
  if (k < 1 || k > 255) return choice;
  choice.Valid = true;
  choice.Value = static_cast<int64_t>(k);
  return choice;
}

// Value packs two fields: the divisor BSEL in bits 0 to 11 and the scale, a four-bit two's
// complement number, in bits 12 to 15. A divisor too large for 12 bits gets a positive scale, a
// small one with a poor error gets a negative scale, and the rest use scale 0 at normal or double
// speed.
TPascalCompilerAVR::TBaudChoice TPascalCompilerAVR::ChooseXmegaBaud(long double f, uint32_t rate) {
  TBaudChoice choice;
  if (rate == 0 || !(f > 0)) return choice;
  const long double b = rate;
  const long double q16 = RoundEven(f / (16 * b) - 1);
  if (q16 < 0) return choice;
  const long double r16 = RoundEven(f / (16 * (q16 + 1)));
  const long double e16 = ErrorPercent(r16, b);
  long double q8 = RoundEven(f / (8 * b) - 1);
  long double r8 = q8 >= 0 ? RoundEven(f / (8 * (q8 + 1))) : 0;
  // As in ChooseUartDivisor, an error one above the normal one rules out a negative double-speed
  // divisor.
  long double e2 = q8 >= 0 ? ErrorPercent(r8, b) : std::fabs(e16) + 1;
  choice.Valid = true;
  int64_t bsel = 0;
  // 4096 is the first divisor that does not fit in 12 bits. With 32 MHz and 300 baud, q16 is 6666;
  // one halving gives s = 1 and B = 2, BSEL becomes 3332, and Value is 3332 + 4096 = 7428.
  if (q16 >= 4096) {
    // Positive scale: the divisor is divided by B = 2^s.
    int64_t d = static_cast<int64_t>(q16) / 4096;
    int64_t scale = 1;
    int32_t s = 0;
    // Halves d until it reaches 0, which makes B the smallest power of two above q16 / 4096. Seven
    // rounds are the limit, so s stays at most 7 and B at most 128, and BSEL may still be too
    // large for the check at the end.
    for (int i = 0; i < 7; ++i) {
      d /= 2;
      scale *= 2;
      ++s;
      if (d == 0) break;
    }
    const long double bb = static_cast<long double>(scale);
    const long double q2 = RoundEven(f / (8 * bb * b) - 1);
    const long double r2 = q2 >= 0 ? RoundEven(f / (8 * bb * (q2 + 1))) : 0;
    e2 = q2 >= 0 ? ErrorPercent(r2, b) : std::fabs(e16) + 1;
    if (std::fabs(e16) > std::fabs(e2)) {
      choice.DoubleSpeed = true;
      bsel = static_cast<int64_t>(q2);
      choice.Rate = static_cast<int64_t>(r2);
      choice.ErrorPercent = e2;
    } else {
      const long double n = RoundEven(f / (16 * bb * b) - 1);
      bsel = static_cast<int64_t>(n);
      choice.Rate = static_cast<int64_t>(RoundEven(f / (16 * bb * (n + 1))));
      choice.ErrorPercent = e16;
    }
    choice.Value = bsel | (static_cast<int64_t>(s) << 12);
  } else {
    // The fractional search is tried only when the better of the two plain settings is still more
    // than 1 percent off.
    const long double m = std::min(std::fabs(e16), std::fabs(e2));
    if (m > 1) {
      // Fractional scale: BSEL counts in 1/B steps.
      for (int64_t scale = 128; scale >= 2; scale /= 2) {
        // Tries the finest step first. With 2 MHz and 115200, f / (16 * b) - 1 is about 0.085;
        // times 128 that rounds to 11, which produces 115108 baud, an error of about -0.08
        // percent.
        const long double d = RoundEven((f / (16 * b) - 1) * scale);
        // Turns away a divisor that is 0 or too small for the step; at scale 128, d must be at
        // least 2. The loop then goes on with a coarser step.
        if (scale < 80 * d) {
          bsel = static_cast<int64_t>(d);
          choice.Rate = static_cast<int64_t>(
              RoundEven(f / ((static_cast<long double>(bsel) / scale + 1) * 16)));
          choice.ErrorPercent = ErrorPercent(choice.Rate, b);
          // scale is a power of two, so the logarithm is a whole number and rounding only removes
          // floating-point noise.
          const int32_t s = static_cast<int32_t>(std::lround(std::log2(static_cast<double>(scale))));
          // The negative exponent is stored in four bits: scale 128 gives s = 7, and -7 & 0xF is
          // 9, so BSEL 11 becomes 11 + 9 * 4096 = 36875.
          choice.Value = bsel | (static_cast<int64_t>((-s) & 0xF) << 12);
          choice.Hint = std::fabs(choice.ErrorPercent) > 0.1L;
          return choice;
        }
      }
    }
    if (std::fabs(e16) > std::fabs(e2)) {
      choice.DoubleSpeed = true;
      bsel = static_cast<int64_t>(q8);
      choice.Rate = static_cast<int64_t>(r8);
      choice.ErrorPercent = e2;
    } else {
      bsel = static_cast<int64_t>(q16);
      choice.Rate = static_cast<int64_t>(r16);
      choice.ErrorPercent = e16;
    }
    // The scale field stays 0 on this path.
    choice.Value = bsel;
  }
  // BSEL has 12 bits; a larger one cannot be set.
  choice.Valid = bsel <= 0xFFF;
  choice.Hint = std::fabs(choice.ErrorPercent) > 0.1L;
  return choice;
}

// ---------------------------------------------------------------------------
// Handlers of the initialisers

namespace {

// ParseRate treats only rfSerialOne specially, with a stricter constant test and a different type
// message. The other two forms take the same path through it.
enum TRateForm { rfTwoWire, rfSerialOne, rfSerialThree };

// The steps the initialisers share: read the rate, write device registers through ordinary
// assignments, and call the library routine. It holds nothing but the compiler reference, so
// ParseUartInit and ComputeUartDivisor can each make their own. The compiler must outlive it.
class TInitialiser {
 public:
  explicit TInitialiser(TPascalCompilerAVR& compiler) : c(compiler) {}

  // "(" rate: a known non-negative integer constant other than 0.
  bool ParseRate(TRateForm form, uint32_t& rate) {
    // Expect returns true when the token is not the wanted one, so a true result means failure
    // here and in CallAdvanced.
    c.NextToken();
    if (c.Expect("(")) return false;
    TSymbol* v = c.ParseExpression(nullptr);
    if (v == nullptr) return false;
    const std::string found = c.Parser->CurrentToken().Text;
    // A variable is refused in each form, because the divisor is worked out while compiling.
    if (v->Kind == skVariable) {
      c.Error(ceExpected, c.CurrentPosition(), "constant", found);
      return false;
    }
    // The one-argument serial form also stops when the compiler has already counted an error, even
    // one raised before this call.
    if (form == rfSerialOne && (!v->IsConstant() || c.ErrorCount > 0)) {
      c.Error(ceExpected, c.CurrentPosition(), "constant", found);
      return false;
    }
    // The range test relies on the order of the type codes from tcByte to tcLongInt. Signed types
    // pass it, so the sign has to be tested on the value further down.
    const uint8_t code = c.SettleLiteralType(v);
    if (code < tcByte || code > tcLongInt) {
      if (form == rfSerialOne)
        c.Error(ceExpected, c.CurrentPosition(), "integral constant", c.TypeNameOf(v) + " constant");
      else
        c.Error(ceExpected, c.CurrentPosition(), "unsigned constant", c.TypeNameOf(v));
      return false;
    }
    // A constant without a value known here (an external one) gives no
    // divisor.
    if (!IsKnownConstant(v)) {
      c.Error(ceExpected, c.CurrentPosition(), "constant", c.NameInMessage(v));
      return false;
    }
    const int64_t value = v->IntValue();
    if (value < 0) {
      c.Error(ceOutOfRange, c.CurrentPosition(), platform::IntToStr(value));
      return false;
    }
    // The zero test comes after the cut to 32 bits, so a value whose low 32 bits are all 0 is
    // refused too. The divisor formulas divide by the rate.
    rate = static_cast<uint32_t>(value & 0xFFFFFFFF);
    if (rate == 0) {
      c.Error(ceOutOfRange, c.CurrentPosition(), "0");
      return false;
    }
    return true;
  }

  // The clock is kept in MHz while the divisor formulas work in Hz: 16 becomes 16000000.
  long double ClockHz() const { return static_cast<long double>(c.ClockMHz) * 1000000.0L; }

  // A device register (or bit) the initialiser writes is referenced like one
  // the program names: the unit lists it among its external references, so
  // that the code's operand can be resolved when the unit is linked.
  void Reference(TSymbol* target) {
    // During a quiet lookup nothing is recorded.
    if (target == nullptr || c.QuietLookup) return;
    c.RecordReference(target);
    c.RegisterExternal(target);
    c.SettleLiteralType(target);
    target->Referenced = true;
  }

  // Assigns an integer to a register (or register bit).
  void Store(TSymbol* target, int64_t value) {
    // A null target is passed over without a message, so the caller must report a missing register
    // itself.
    if (target == nullptr) return;
    Reference(target);
    c.BeginExpression(target);
    c.Assign(target, c.NewIntLiteral(value));
    c.EndExpression();
  }

  // target := target op literal, for the CLK2X bit of a control register.
  void Modify(TSymbol* target, bool set, int64_t mask) {
    // Unlike Store this needs a target that is not null. ParseXmegaUartInit returns before this
    // point when the register is missing.
    Reference(target);
    c.BeginExpression(target);
    TSymbol* result = nullptr;
    TSymbol* left = target;
    // Clearing uses the inverted mask cut to one byte: mask 4 gives 0xFB, which keeps the other
    // seven bits of the register.
    TSymbol* right = c.NewIntLiteral(set ? mask : (~mask & 0xFF));
    if (set) c.CompileOr(result, left, right);
    else c.CompileAnd(result, left, right);
    // The operation may have left its result in the target already; only a result held elsewhere
    // needs the assignment.
    if (result != nullptr && result != target) c.Assign(target, result);
    c.EndExpression();
  }

  TSymbol* Register(std::string_view name) { return c.FindDeviceRegister(name); }
  TSymbol* RegisterOrSymbol(std::string_view name) {
    TSymbol* s = Register(name);
    return s != nullptr ? s : c.FindSymbol(name);
  }

  void Hint(const TPascalCompilerAVR::TBaudChoice& choice) {
    // The message shows the rate the registers really give, not the one the program asked for.
    c.Hint(6, c.CurrentPosition(), platform::IntToStr(choice.Rate), ErrorText(choice.ErrorPercent));
  }

  // The library routine of the built-in's name, called without arguments.
  void CallRoutine(const std::string& name, int32_t callNumber = -1) {
    TSymbol* routine = c.FindAnyRoutine(name);
    if (routine == nullptr) {
      c.Error(ceUndeclared, c.CurrentPosition(), name);
      return;
    }
    // A negative number means that no parameter instructions need to be tied to the call, so a
    // fresh id will do.
    Call(routine, callNumber < 0 ? c.Machine->NextId() : callNumber);
  }

  // Emits the call under callNumber, which must be the same number as the tag on the parameter
  // assignments, and enters the routine among the callees of the current one so that the call tree
  // contains it.
  void Call(TSymbol* routine, int32_t callNumber) {
    c.Machine->EmitCallTagged(c.NewResultSymbol(routine), routine, c.CallSignatureText(routine),
                              callNumber);
    if (TSymbol* caller = RoutineOf(c.CurrentRoutine)) caller->AddCallee(routine);
  }

  // "," a2 "," a3 and the call of the three-parameter routine; the closing
  // ")" is read after the call.
  void CallAdvanced(const std::string& name, uint32_t rate, int32_t callNumber) {
    // Entered with the rate already parsed. Both remaining arguments are parsed before any
    // parameter is assigned, so the code of one argument cannot come between the assignments.
    c.NextToken();
    if (c.Expect(",")) return;
    TSymbol* a2 = c.ParseExpression(nullptr);
    c.NextToken();
    if (c.Expect(",")) return;
    TSymbol* a3 = c.ParseExpression(nullptr);
    if (a2 == nullptr || a3 == nullptr) return;
    TSymbol* routine = c.FindAnyRoutine(name);
    TSymbol* holder = RoutineOf(routine);
    const TSymbolList* params =
        holder != nullptr && holder->Routine ? holder->Routine->Params.get() : nullptr;
    // The assignments below index p[0] to p[2], so a routine with another number of parameters is
    // refused as if it were not declared.
    if (routine == nullptr || params == nullptr ||
        static_cast<int>(params->size()) != rtl::kAdvancedInitParameterCount) {
      c.Error(ceUndeclared, c.CurrentPosition(), name);
      return;
    }
    // The depth is raised only around the parameter assignments and must come down again before
    // the call is emitted.
    ++c.CallDepth;
    auto pass = [&](TSymbol* formal, TSymbol* actual) {
      if (formal == nullptr || actual == nullptr) return;
      TSymbol* target = c.ParameterTarget(formal);
      c.BeginExpression(target);
      c.Assign(target, actual);
      c.EndExpression();
      // The newest instruction is taken for the one that sets the parameter; its tag ties it to
      // the call that follows.
      if (c.Machine->Count() > 0) {
        TinstMIR* last = c.Machine->Items(c.Machine->Count() - 1);
        c.AdjustInstruction(last);
        last->Tag = callNumber;
      }
    };
    const TSymbolList& p = *params;
    pass(p[2], a3);
    pass(p[1], a2);
    // The parameters are set from last to first. A first parameter in spRx space gets no
    // assignment here.
    if (p[0] != nullptr && p[0]->Space != spRx) pass(p[0], c.NewIntLiteral(rate));
    --c.CallDepth;
    Call(routine, callNumber);
    c.NextToken();
    c.Expect(")");
  }

  TPascalCompilerAVR& c;
};

// The name up to and including the first "_".
std::string PrefixOf(const std::string& name) {
  // "TWIC_Init" gives "TWIC_"; a name without "_" comes back whole. The prefix carries the unit
  // from the built-in's name over to its register names.
  const size_t at = name.find('_');
  return at == std::string::npos ? name : name.substr(0, at + 1);
}

// The first "U" (either case) replaced by "Us".
std::string WithUs(std::string name) {
  // "UARTC0_BAUDCTRLA" becomes "UsARTC0_BAUDCTRLA". Only the first match changes, so the "U" in
  // "BAUDCTRLA" stays as long as the prefix has one of its own.
  const size_t at = name.find_first_of("Uu");
  if (at != std::string::npos) name.replace(at, 1, "Us");
  return name;
}

}  // namespace

// Reads the rate, picks prescaler and divisor, writes the prescaler bits and then TWBR, and calls
// the library routine last. With a 16 MHz clock and 100000, both bits are written as 0 and TWBR as
// 72.
static void ParseTwiInit(TPascalCompilerAVR& c) {
  TInitialiser x(c);
  uint32_t rate = 0;
  if (!x.ParseRate(rfTwoWire, rate)) return;
  c.NextToken();
  c.Expect(")");
  TSymbol* twbr = x.Register("TWBR");
  TSymbol* ps0 = x.Register("TWPS0_bit");
  // The second bit is looked for only when the first exists. A device without TWPS0_bit counts as
  // having no prescaler, which is no error; one bit without the other is.
  TSymbol* ps1 = ps0 != nullptr ? x.Register("TWPS1_bit") : nullptr;
  if (ps0 != nullptr && ps1 == nullptr) c.Error(ceUndeclared, c.CurrentPosition(), "TWPS1");
  long double f = x.ClockHz();
  // On this device the divisor is worked out from 4 MHz, whatever clock is set.
  if (platform::AnsiSameText(c.DeviceName, "ATmega406")) f = 4000000.0L;
  const TPascalCompilerAVR::TBaudChoice choice =
      TPascalCompilerAVR::ChooseTwiDivisor(f, rate, ps0 != nullptr && ps1 != nullptr);
  if (!choice.Valid) {
    c.Error(ceOutOfRange, c.CurrentPosition(), platform::FloatToStr(static_cast<double>(f)));
    return;
  }
  if (ps0 != nullptr && ps1 != nullptr) {
    // The index is spread over the two bits: index 2, prescaler 16, writes 0 to TWPS0 and 1 to
    // TWPS1.
    x.Store(ps0, choice.Prescaler & 1);
    x.Store(ps1, (choice.Prescaler >> 1) & 1);
    // The hint belongs to this branch because ChooseTwiDivisor fills in a rate and an error only
    // when there is a prescaler.
    if (choice.Hint) x.Hint(choice);
  }
  if (twbr == nullptr) {
    c.Error(ceUndeclared, c.CurrentPosition(), "TWBR");
    return;
  }
  x.Store(twbr, choice.Value);
  x.CallRoutine(std::string(rtl::kTwiInit));
}

// One handler serves the XMEGA two-wire units: the built-in's own name supplies both the baud
// register, as its prefix plus MASTER_BAUD, and the library routine to call.
static void ParseXmegaTwiInit(TPascalCompilerAVR& c, const std::string& name) {
  TInitialiser x(c);
  uint32_t rate = 0;
  if (!x.ParseRate(rfTwoWire, rate)) return;
  c.NextToken();
  c.Expect(")");
  const std::string registerName = PrefixOf(name) + "MASTER_BAUD";
  TSymbol* baud = x.Register(registerName);
  if (baud == nullptr) {
    c.Error(ceUndeclared, c.CurrentPosition(), registerName);
    return;
  }
  const long double f = x.ClockHz();
  const TPascalCompilerAVR::TBaudChoice choice = TPascalCompilerAVR::ChooseXmegaTwiDivisor(f, rate);
  if (!choice.Valid) {
    c.Error(ceOutOfRange, c.CurrentPosition(), platform::FloatToStr(static_cast<double>(f)));
    return;
  }
  x.Store(baud, choice.Value);
  x.CallRoutine(name);
}

// The low and high divisor registers of a classic serial initialiser.
struct TUartRegisters {
  // More than a lookup key: ComputeUartDivisor takes the unit digit from this name to find the
  // matching double-speed bit.
  const char* Low;
  const char* High;  // null: none
};

// Returns false only when a divisor register is missing. A divisor that does not fit is reported
// but still gives true, so that the caller goes on to parse the rest of the argument list.
static bool ComputeUartDivisor(TPascalCompilerAVR& c, const std::string& low,
                               const char* high, const std::string& name, uint32_t rate) {
  TInitialiser x(c);
  TSymbol* lowRegister = x.Register(low);
  if (lowRegister == nullptr) {
    c.Error(ceUndeclared, c.CurrentPosition(), low);
    return false;
  }
  TSymbol* highRegister = nullptr;
  if (high != nullptr) {
    highRegister = x.Register(high);
    if (highRegister == nullptr) {
      c.Error(ceUndeclared, c.CurrentPosition(), high);
      return false;
    }
  }
  x.Register("UCSRC");
  // The bit follows the digit in the low register's name: UBRR1L uses U2X1_bit, and UBRRL, which
  // has no digit, uses U2X_bit. For digit 0 the plain U2X_bit stands in when the device has no
  // U2X0_bit.
  std::string bitName = "U2X_bit";
  if (low.find('3') != std::string::npos) bitName = "U2X3_bit";
  else if (low.find('2') != std::string::npos) bitName = "U2X2_bit";
  else if (low.find('1') != std::string::npos) bitName = "U2X1_bit";
  else if (low.find('0') != std::string::npos)
    bitName = x.Register("U2X0_bit") != nullptr ? "U2X0_bit" : "U2X_bit";
  TSymbol* doubleSpeed = x.Register(bitName);
  const long double f = x.ClockHz();
  const TPascalCompilerAVR::TBaudChoice choice =
      TPascalCompilerAVR::ChooseUartDivisor(f, rate, doubleSpeed != nullptr);
  if (!choice.Valid) {
    c.Error(64, c.CurrentPosition());
    return true;
  }
  // The bit is only set here. At normal speed no code touches it.
  if (choice.DoubleSpeed) x.Store(doubleSpeed, 1);
  if (choice.Hint) x.Hint(choice);
  x.Store(lowRegister, choice.Value & 0xFF);
  // With 16 MHz and 2400 baud the choice is 832 at double speed, which splits into 0x40 for the
  // low register and 3 for the high one.
  const int64_t h = (choice.Value & 0xFF00) >> 8;
  if (highRegister != nullptr) {
    // RegisterBuiltins stored the width of the high register under the built-in's name, in lower
    // case, which is why the name is converted before comparing.
    int32_t bits = 0;
    for (size_t i = 0; i < c.BuiltinNames.size(); ++i)
      if (c.BuiltinNames[i] == platform::AnsiLowerCase(name)) bits = c.BuiltinObjects[i];
    // A width of 4 allows high values up to 15. A width of 0 or -1, when no bits were found,
    // allows only 0.
    const int64_t limit = bits <= 0 ? 0 : (int64_t{1} << bits) - 1;
    if (h != 0 && h > limit) c.Error(64, c.CurrentPosition());
    x.Store(highRegister, h);
  } else if (h != 0 || choice.Value > 0xFFFF) {
    // Without a high register the divisor has to fit in 8 bits.
    c.Error(64, c.CurrentPosition());
  }
  return true;
}

// The unit number, from 1 to 4, selects a table of register names, and the first entry whose low
// register the device has is used. Both call forms share this path; they differ in who reads the
// closing parenthesis and in how the library routine is called.
static void ParseUartInit(TPascalCompilerAVR& c, const std::string& name, int unit, bool advanced) {
  // The order matters: a device with both UBRR0L and UBRR1L gets UBRR0L for its first unit, and
  // UBRR1L serves only when unit 0 is absent.
  static const std::vector<TUartRegisters> kUnit1 = {
      {"UBRR0L", "UBRR0H"}, {"UBRR1L", "UBRR1H"}, {"UBRRL", "UBRRH"}, {"UBRR", nullptr},
      {"UBRR0", "UBRRHI"}};
  static const std::vector<TUartRegisters> kUnit2 = {{"UBRR1L", "UBRR1H"}, {"UBRR1", "UBRRHI"}};
  static const std::vector<TUartRegisters> kUnit3 = {{"UBRR2L", "UBRR2H"}};
  static const std::vector<TUartRegisters> kUnit4 = {{"UBRR3L", "UBRR3H"}};
  const std::vector<TUartRegisters>& table =
      unit == 1 ? kUnit1 : unit == 2 ? kUnit2 : unit == 3 ? kUnit3 : kUnit4;
  TInitialiser x(c);
  const TUartRegisters* chosen = nullptr;
  for (const TUartRegisters& r : table) {
    if (x.Register(r.Low) == nullptr) continue;
    // Points into a static table, so it stays valid after the loop.
    chosen = &r;
    break;
  }
  std::string low;
  const char* high = nullptr;
  if (chosen != nullptr) {
    low = chosen->Low;
    high = chosen->High;
    // The one-argument form uses UBRRHI with UBRR when the device has it.
    if (unit == 1 && low == "UBRR" && !advanced && x.Register("UBRRHI") != nullptr)
      high = "UBRRHI";
    // The register the two units share for their high bits is UBRRH in the
    // device data of some devices.
    if (high != nullptr && std::string_view(high) == "UBRRHI" && x.Register("UBRRHI") == nullptr &&
        x.Register("UBRRH") != nullptr)
      high = "UBRRH";
  } else if (unit <= 2) {
    if (unit == 1 && !advanced) c.Error(ceUndeclared, c.CurrentPosition(), "UBRR0L");
    return;
  } else {
    // Units 3 and 4 fall back to their single entry, so that ComputeUartDivisor reports the
    // missing register by name.
    low = table.front().Low;
    high = table.front().High;
  }
  // The id is drawn before the arguments are parsed, and the same number later marks the parameter
  // assignments and the call.
  const int32_t callNumber = advanced ? c.Machine->NextId() : -1;
  uint32_t rate = 0;
  if (!x.ParseRate(advanced ? rfSerialThree : rfSerialOne, rate)) return;
  // In the three-argument form two more arguments follow, so CallAdvanced reads the parenthesis.
  if (!advanced) {
    c.NextToken();
    c.Expect(")");
  }
  // The divisor registers are written at this point, before the other two arguments are parsed, so
  // their code comes ahead of the code of those arguments.
  if (!ComputeUartDivisor(c, low, high, name, rate)) return;
  if (advanced) x.CallAdvanced(name, rate, callNumber);
  else x.CallRoutine(name);
}

// The register names come from the built-in's name: "UARTC0_Init" leads to UsARTC0_BAUDCTRLA,
// UsARTC0_BAUDCTRLB and UsARTC0_CTRLB. The CLK2X bit is settled first, then the two baud registers
// are written, then the library routine is called.
static void ParseXmegaUartInit(TPascalCompilerAVR& c, const std::string& name, bool advanced) {
  TInitialiser x(c);
  const std::string prefix = PrefixOf(name);
  const std::string nameA = WithUs(prefix + "BAUDCTRLA");
  const std::string nameB = WithUs(prefix + "BAUDCTRLB");
  const std::string nameCtrl = PrefixOf(nameB) + "CTRLB";
  const int32_t callNumber = advanced ? c.Machine->NextId() : -1;
  uint32_t rate = 0;
  if (!x.ParseRate(advanced ? rfSerialThree : rfSerialOne, rate)) return;
  if (!advanced) {
    c.NextToken();
    c.Expect(")");
  }
  TSymbol* ctrlA = x.Register(nameA);
  TSymbol* ctrlB = x.Register(nameB);
  TSymbol* control = x.Register(nameCtrl);
  TSymbol* clk2x = c.FindSymbol("CLK2X");
  // Each missing name gets its own message before the common return.
  if (ctrlA == nullptr) c.Error(ceUndeclared, c.CurrentPosition(), nameA);
  if (ctrlB == nullptr) c.Error(ceUndeclared, c.CurrentPosition(), nameB);
  if (control == nullptr) c.Error(ceUndeclared, c.CurrentPosition(), nameCtrl);
  if (clk2x == nullptr) c.Error(ceUndeclared, c.CurrentPosition(), "CLK2X");
  if (ctrlA == nullptr || ctrlB == nullptr || control == nullptr || clk2x == nullptr) return;
  // CLK2X holds a bit number, which becomes a mask: 2 gives 4. The "& 7" keeps the shift inside
  // one byte.
  const int64_t mask = int64_t{1} << (SymbolIntValue(clk2x) & 7);
  const TPascalCompilerAVR::TBaudChoice choice =
      TPascalCompilerAVR::ChooseXmegaBaud(x.ClockHz(), rate);
  // A divisor of 0 alone is a proper result, for example 2 MHz at 125000 baud, so only a produced
  // rate of 0 as well marks a failed choice.
  if (choice.Value == 0 && choice.Rate == 0) {
    c.Error(64, c.CurrentPosition());
    return;
  }
  // Written for both outcomes, so normal speed clears a CLK2X bit that was set before.
  x.Modify(control, choice.DoubleSpeed, mask);
  if (!choice.Valid) c.Error(64, c.CurrentPosition());
  if (choice.Hint) x.Hint(choice);
  // The packed value is split by bytes: 36875 is 0x900B, so BAUDCTRLA gets 0x0B and BAUDCTRLB gets
  // 0x90, the scale and the top four divisor bits.
  x.Store(ctrlA, choice.Value & 0xFF);
  x.Store(ctrlB, (choice.Value >> 8) & 0xFF);
  if (advanced) x.CallAdvanced(name, rate, callNumber);
  else x.CallRoutine(name);
}

// ---------------------------------------------------------------------------
// The table

namespace {

// An optional "()" after a built-in name.
void EmptyParentheses(TPascalCompilerAVR& c) {
  // Only looks ahead, so without a parenthesis no token is consumed. Otherwise the first step
  // moves to "(" and the second to the token that must be ")".
  if (c.Parser->LookaheadToken().LowText != "(") return;
  c.NextToken();
  c.NextToken();
  c.Expect(")");
}

// The bit count stored with a classic serial name: the bit variables that
// follow the high register in the device's register list, less one.
int32_t HighRegisterBits(TPascalCompilerAVR& c, const char* primary, const char* fallback) {
  TMyHashedStringList* registers = c.Processor != nullptr ? c.Processor->DeviceRegisters() : nullptr;
  if (registers == nullptr) return 0;
  int32_t index = primary != nullptr ? registers->IndexOf(primary) : -1;
  if (index < 0 && fallback != nullptr) index = registers->IndexOf(fallback);
  // Position 0 is treated like a name that was not found.
  if (index <= 0) return 0;
  int32_t count = 0;
  for (int32_t i = index + 1; i < registers->Count(); ++i) {
    const TSymbol* s = static_cast<const TSymbol*>(registers->Objects(i));
    if (s == nullptr) continue;
    // Tested before the variable test so that a bit is counted and does not end the scan. The next
    // variable that is not a bit starts another register and stops it.
    if (s->TypeCode == tcSBit) {
      ++count;
      continue;
    }
    if (s->Kind == skVariable) break;
  }
  // Five bits give 4. No bits give -1, which ComputeUartDivisor reads as a limit of 0.
  return count - 1;
}

}  // namespace

// Fills three parallel lists, so a name, its number and its handler share one index. The fixed
// names come first for any device; the initialisers follow only where their registers exist. The
// handlers capture this object and must not outlive it.
void TPascalCompilerAVR::RegisterBuiltins() {
  // The order is fixed by the numeric indexes 4, 20, 23 and 24 used below. A name inserted before
  // one of them would attach its handler to the wrong built-in.
  static constexpr const char* kFixed[] = {
      "Delay_ms", "Delay_us",   "Clock_kHz", "Clock_MHz",    "nop",          "inc",
      "dec",      "lo",         "hi",        "higher",       "highest",      "exit",
      "chr",      "ord",        "SetFuncCall", "SetBit",     "ClearBit",     "TestBit",
      "sizeof",   "OrgAll",     "Clrwdt",    "DoGetVersion", "DoGetDateTime",
      "DisableContextSaving", "Gosub",     "SetOrg",       "GetVersion",   "GetDateTime",
      "LoWord",   "HiWord",     "New",       "Dispose",      "SetHandlerTableSize"};
  // Emptied first, so that a second call does not leave duplicates.
  BuiltinNames.clear();
  BuiltinHandlers.clear();
  BuiltinObjects.clear();
  auto add = [this](const std::string& name, int32_t object, TBuiltinHandler handler) {
    BuiltinNames.push_back(platform::AnsiLowerCase(name));
    BuiltinObjects.push_back(object);
    BuiltinHandlers.push_back(std::move(handler));
  };
  for (const char* name : kFixed) add(name, 0, BaseBuiltinHandler(*this, name));
  BuiltinHandlers[4] = [this] { return ParseNop(); };
  BuiltinHandlers[20] = [this]() -> TSymbol* {
    EmptyParentheses(*this);
    // The instruction is emitted only while no error has been counted.
    if (ErrorCount == 0) EmitAsmLines("WDR", 0, CurrentLine(), 1);
    return nullptr;
  };
  BuiltinHandlers[23] = [this]() -> TSymbol* {
    EmptyParentheses(*this);
    if (ErrorCount == 0) ContextSavingDisabled = 1;
    return nullptr;
  };
  BuiltinHandlers[24] = [this]() -> TSymbol* {
    ParseGosub();
    return nullptr;
  };
  // Without a processor there is no register list to ask, so only the fixed entries remain.
  if (Processor == nullptr) return;

  auto exists = [this](const char* name) { return FindDeviceRegister(name) != nullptr; };
  // Wraps a body without a result as a handler: the null symbol tells that there is no value.
  auto procedure = [](auto body) -> TBuiltinHandler {
    return [body]() -> TSymbol* {
      body();
      return nullptr;
    };
  };

  if (exists("TWBR")) add("TWI_Init", 0, procedure([this] { ParseTwiInit(*this); }));
  for (std::string_view twi : rtl::kXmegaTwiInit) {
    const std::string name(twi);
    if (exists((PrefixOf(name) + "MASTER_BAUD").c_str()))
      add(name, 0, procedure([this, name] { ParseXmegaTwiInit(*this, name); }));
  }

  // The classic serial units, by the first rule that matches.
  const bool advanced = exists("UCSRC") || exists("UCSR0C") || exists("UCSR1C") ||
                        exists("UCSR2C") || exists("UCSR3C");
  // The tests run from the most units to the fewest, because a device with four units also passes
  // tests meant for fewer. The names high and fallback serve only to count the bits of the high
  // register.
  int units = 0;
  const char* high = nullptr;
  const char* fallback = nullptr;
  if (exists("UBRR3L")) {
    units = 4;
    high = "UBRR3H";
  } else if (exists("UBRR2L") && exists("UBRR2H")) {
    units = 3;
    high = "UBRR2H";
  } else if (exists("UBRR0L") && exists("UBRR1L")) {
    units = 2;
    high = "UBRR1H";
    fallback = exists("UBRRHI") ? "UBRRHI" : "UBRRH";
  } else if (exists("UBRR0") && exists("UBRR1")) {
    units = 2;
    high = "UBRR1H";
    fallback = exists("UBRRHI") ? "UBRRHI" : "UBRRH";
  } else if (!exists("UBRR1L") || exists("UBRR0L")) {
    if (exists("UBRR0L")) {
      units = 1;
      high = "UBRR0H";
      fallback = "UBRRHI";
    } else if (exists("UBRRL")) {
      units = 1;
      high = "UBRRH";
      fallback = "UBRRHI";
    } else if (exists("UBRR")) {
      units = 1;
      high = exists("UBRRHI") ? "UBRRHI" : nullptr;
    }
  } else {
    // Reached when the device has UBRR1L but no UBRR0L. The single unit is then number 1 in the
    // built-in names, though its registers carry the digit 1, matching the second entry of the
    // unit 1 table.
    units = 1;
    high = "UBRR1H";
    fallback = "UBRRHI";
  }
  if (units > 0) {
    // The width is measured once, on the register chosen above, and stored for all units of the
    // device.
    const int32_t bits = high != nullptr ? HighRegisterBits(*this, high, fallback) : 0;
    for (int unit = 1; unit <= units; ++unit) {
      const std::string name(rtl::kUartInit[unit - 1]);
      // The name and unit are captured by value, since the handler runs long after this loop has
      // ended.
      add(name, bits, procedure([this, name, unit] { ParseUartInit(*this, name, unit, false); }));
      if (advanced) {
        const std::string advancedName(rtl::kUartInitAdvanced[unit - 1]);
        add(advancedName, bits, procedure([this, advancedName, unit] {
              ParseUartInit(*this, advancedName, unit, true);
            }));
      }
    }
  }

  // The XMEGA serial units.
  for (size_t i = 0; i < std::size(rtl::kXmegaUartInit); ++i) {
    const std::string name(rtl::kXmegaUartInit[i]);
    if (!exists(WithUs(PrefixOf(name) + "BAUDCTRLA").c_str())) continue;
    // The two name lists run in parallel: index i is the same unit in both.
    const std::string advancedName(rtl::kXmegaUartInitAdvanced[i]);
    add(name, 4, procedure([this, name] { ParseXmegaUartInit(*this, name, false); }));
    add(advancedName, 4,
        procedure([this, advancedName] { ParseXmegaUartInit(*this, advancedName, true); }));
  }
}


// ---------------------------------------------------------------------------
// Delay loops

void TPascalCompilerAVR::EmitDelay(double microseconds) {
  TPascalCompiler::EmitDelay(microseconds);
}

namespace {

// Marks R16 to R19 as used, whatever the number of loop levels, and only in library builds with
// SSA on.
void MarkDelayRegisters(TPascalCompilerAVR& c) {
  if (!c.SsaEnabled || c.Processor == nullptr || !c.Processor->BuildAsLibrary()) return;
  if (TSymbol* holder = RoutineOf(c.CurrentRoutine); holder != nullptr && holder->Routine)
    holder->Routine->UsedRegisters |= 0xFu << 16;
}

}  // namespace

// Counts down nested loops in R16 (innermost) to R19. All the branches go back to one label and
// the counters are not reloaded, so after its first pass an inner counter starts from 0 and runs
// 256 times. With two levels, k1 = 3 and k2 = 2, R16 is decremented 3 + 256 = 259 times. A start
// count of 0 also means 256.
void TPascalCompilerAVR::EmitDelayLoop(int32_t levels, int32_t k1, int32_t k2, int32_t k3,
                                       int32_t k4) {
  std::vector<std::string> lines;
  if (levels > 3) lines.push_back("LDI R19," + std::to_string(k4));
  if (levels > 2) lines.push_back("LDI R18," + std::to_string(k3));
  if (levels > 1) lines.push_back("LDI R17," + std::to_string(k2));
  lines.push_back("LDI R16," + std::to_string(k1));
  // Only the unique name is wanted. The entry is removed again so that the label line below can
  // define the name as a new label.
  const int32_t fresh = LabelList->NewLabel();
  const std::string label = LabelList->Strings(fresh);
  LabelList->Delete(fresh);
  lines.push_back(label + ":");
  for (int level = 1; level <= levels && level <= 4; ++level) {
    // Level 1 is R16 and level 4 is R19, matching the loads above.
    lines.push_back("DEC R" + std::to_string(15 + level));
    lines.push_back("BRNE " + label);
  }
  int32_t line = CurrentLine();
  EmitAsmText(lines, 1, line, true);
  MarkDelayRegisters(*this);
}

void TPascalCompilerAVR::EmitNops(int64_t count) {
  // Also keeps a negative count from turning into a huge size in the conversion below.
  if (count <= 0) return;
  std::vector<std::string> lines(static_cast<size_t>(count), "NOP");
  int32_t line = CurrentLine();
  EmitAsmText(lines, 1, line, true);
  MarkDelayRegisters(*this);
}

// ---------------------------------------------------------------------------
// Handler lists of "SetFuncCall"

namespace {

bool IsPointerCallee(const TCalleeRef& r) {
  return r.Symbol != nullptr && r.Symbol->TypeCode == tcPointer;
}

bool CallsThroughPointer(const TSymbol* holder) {
  // A null holder, or a symbol without routine data or callees, simply counts as having no pointer
  // call.
  if (holder == nullptr || !holder->Routine || !holder->Routine->Callees) return false;
  const TCalleeList& list = *holder->Routine->Callees;
  return std::any_of(list.begin(), list.end(), IsPointerCallee);
}

}  // namespace

// The call tree cannot see where a call through a pointer goes: the routines
// that "SetFuncCall" named for a routine take the place of its pointer
// callees.
void TPascalCompilerAVR::ResolveHandlerList() {
  // A listed name that matches no routine is passed over without a message.
  auto addListed = [this](TSymbol* holder, const TIndirectCallEntry& entry) {
    for (const std::string& name : entry.Callees)
      if (TSymbol* callee = FindAnyRoutine(name)) holder->AddCallee(callee);
  };

  // Routines that call nothing through a pointer point to themselves and
  // call the listed routines directly.
  for (const TIndirectCallEntry& entry : IndirectCalls) {
    TSymbol* holder = RoutineOf(FindAnyRoutine(entry.RoutineName));
    // Routines with pointer callees are left to the second pass, which also removes those callees.
    if (holder == nullptr || !holder->Routine || CallsThroughPointer(holder)) continue;
    holder->PointsTo = holder;
    addListed(holder, entry);
  }

  // The unit's routines that do call through a pointer call the listed
  // routines in place of their pointer callees.
  if (Routines == nullptr) return;
  for (int32_t i = 0; i < Routines->Count(); ++i) {
    TSymbol* holder = RoutineOf(static_cast<TSymbol*>(Routines->Objects(i)));
    if (!CallsThroughPointer(holder)) continue;
    // The search does not stop at a match, so when several entries name the routine the last one
    // counts. A routine without an entry keeps its pointer callees.
    const TIndirectCallEntry* entry = nullptr;
    for (const TIndirectCallEntry& e : IndirectCalls)
      if (platform::AnsiSameText(e.RoutineName, holder->Name)) entry = &e;
    if (entry == nullptr) continue;
    addListed(holder, *entry);
    TCalleeList& callees = *holder->Routine->Callees;
    TLineList* lines = holder->Routine->CallLines.get();
    // Runs from the end so that an erased entry does not shift the ones still to be visited.
    for (size_t at = callees.size(); at-- > 0;) {
      if (!IsPointerCallee(callees[at])) continue;
      callees.erase(callees.begin() + static_cast<std::ptrdiff_t>(at));
      // The line list runs parallel to the callees but may be absent or shorter. Erasing the same
      // index in both keeps each remaining callee with its own line.
      if (lines != nullptr && at < lines->size())
        lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
}

}  // namespace qb
