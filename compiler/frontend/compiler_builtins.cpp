// Built-in routines of the base compiler: byte and word selectors, chr and
// ord, inc and dec, the bit operations, sizeof, the clock values, the version
// and date constants, exit, New and Dispose, the placement directives, the
// call-tree hint SetFuncCall and the delays with their decomposition into
// loop counts.
#include <cmath>
#include <optional>
#include <cstdlib>
#include <ctime>

#include "compiler/frontend/compiler_avr.h"
#include "compiler/frontend/runtime_routines.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "platform/date_text.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace qb {

namespace {

// Parses the routines built into the language and turns each call into a literal, a symbol or
// emitted code. BaseBuiltinHandler maps a name to a closure over the compiler; when run, the
// closure reads its own arguments from the token stream, with the built-in's name still the
// current token. Known constant operands are mostly folded into literals, other operands become
// views of existing storage or instructions sent to the Machine, and built-ins used as statements
// answer null. Failures go through the compiler's Error, and several handlers test ErrorCount
// before they emit. Flags such as StatementDesignator and QuietLookup are raised just around one
// parse and must be lowered again afterwards.
bool IsIntegral(uint8_t code) { return IsIntegerTypeCode(code); }

// Nearest integer, halves to the even neighbour.
int64_t RoundEvenToInt(long double x) { return static_cast<int64_t>(std::nearbyintl(x)); }

}  // namespace

// ---------------------------------------------------------------------------
// Argument helpers

// "(" expression ")": answers the expression's value, null when missing.
static TSymbol* ParenthesisedExpression(TPascalCompiler& c) {
  c.NextToken();
  // Expect answers true when the current token is not the wanted one, so a true result means stop.
  if (c.Expect("(")) return nullptr;
  TSymbol* value = c.ParseExpression(nullptr);
  c.NextToken();
  // A missing ")" does not discard the value. Callers that must not go on after it have to look at
  // ErrorCount.
  c.Expect(")");
  return value;
}

// An optional "()" after a built-in name.
static void OptionalEmptyParentheses(TPascalCompiler& c) {
  // Only peeks, so a name written without parentheses consumes nothing and the following token
  // stays for the caller. After "(" the very next token has to be ")".
  if (c.Parser->LookaheadToken().LowText != "(") return;
  c.NextToken();
  c.NextToken();
  c.Expect(")");
}

// A symbol of the built-in's part of a wider operand: byte (width 1) or word
// (width 2) at offset of variable v.
static TSymbol* VariableView(TPascalCompiler& c, TSymbol* v, int32_t offset, int32_t width) {
  TSymbol* view = c.SymbolPool->NewSymbol();
  // A symbol whose kind is not settled yet is treated as a variable, since the view stands for
  // storage.
  view->SetKind(v->Kind == skUnsettled ? skVariable : v->Kind);
  view->StorageClass = scGlobal;
  view->AsmName = v->AsmName;
  view->Offset = v->Offset;
  TPascalCompiler::AddOffsetToName(view, offset);
  // Taken after the offset has gone into AsmName, so that both names denote the part and not the
  // whole operand.
  view->Name = view->AsmName;
  // The owner is the root storage and not v itself, so a view of a view still leads back to the
  // same variable.
  view->Owner = TPascalCompiler::RootStorageOf(v);
  view->Qualifier = v->Qualifier;
  view->Volatile = v->Volatile;
  view->Distance = v->Distance;
  view->Space = v->Space;
  view->Linkage = v->Linkage;
  view->Address = v->Address;
  view->OperandClass = width == 1 ? ocByte : ocWord;
  view->Signedness = sgUnsigned;
  view->SetTypeCode(width == 1 ? tcByte : tcWord);
  view->Size = width;
  return view;
}

// A typed integer literal (the pool's literals are shared, so a retyped one
// is a copy).
static TSymbol* TypedLiteral(TPascalCompiler& c, int64_t value, uint8_t typeCode,
                             uint8_t operandClass, int32_t size) {
  TSymbol* literal = c.SymbolPool->NewSymbol();
  literal->Assign(*c.NewIntLiteral(value));
  literal->SetTypeCode(typeCode);
  literal->OperandClass = operandClass;
  literal->Size = size;
  literal->SetIntValue(value);
  return literal;
}

// ---------------------------------------------------------------------------
// Byte and word selectors

namespace {
// One row for each selector: which part it takes and how wide an operand must be. An operand that
// fails the size test is refused unless it is a constant and the matching exempt flag is set.
struct TSelector {
  const char* Name;    // as messages show it
  int32_t Offset;      // byte offset of the part
  int32_t Width;       // 1 byte, 2 word
  int32_t MinPlain;    // least size of a plain operand
  bool PlainExempt;    // constants are exempt from MinPlain
  int32_t MinReached;  // least size of an operand reached through a reference
  bool ReachedExempt;
  // Lets a char operand through the type test, next to integers, pointers and floats.
  bool AllowChar;
};
// Reading one row: Hi takes the byte at offset 1, so a plain variable needs at least 2 bytes,
// while a shorter constant is accepted and its missing byte reads as 0.
constexpr TSelector kSelectors[] = {
    {"Lo", 0, 1, 1, true, 1, false, true},        {"Hi", 1, 1, 2, true, 2, false, false},
    {"Higher", 2, 1, 3, false, 3, true, false},   {"Highest", 3, 1, 4, true, 4, false, false},
    {"LoWord", 0, 2, 2, true, 2, false, false},   {"HiWord", 2, 2, 4, false, 4, true, false},
};
}  // namespace

// Chooses among four results. A known constant is folded, an operand reached through a reference
// gets a temporary that refers to the part's address, an address constant is copied or shifted by
// emitted code, and a plain variable gets a VariableView that emits nothing. The tests run in that
// order, so the later branches can rely on the earlier ones having failed.
static TSymbol* ParseByteSelector(TPascalCompiler& c, const TSelector& sel) {
  TSymbol* v = ParenthesisedExpression(c);
  if (v == nullptr) return nullptr;
  const uint8_t code = c.SettleLiteralType(v);
  const bool allowed = IsIntegral(code) || code == tcPointer || v->IsFloatType() ||
                       (sel.AllowChar && code == tcChar);
  const bool reached = v->ByRef || v->Referent != nullptr;
  const bool constant = v->IsConstant();
  if (!allowed) {
    c.Error(75, c.CurrentPosition(), sel.Name, c.NameInMessage(v));
  } else {
    // A by-reference parameter is measured by the type it refers to, not by the size of the
    // parameter symbol itself.
    const int32_t size = reached && v->ByRef && v->BaseType != nullptr
                             ? c.SizeOfType(v->BaseType, c.SettleLiteralType(v->BaseType))
                             : v->Size;
    const int32_t least = reached ? sel.MinReached : sel.MinPlain;
    const bool exempt = constant && (reached ? sel.ReachedExempt : sel.PlainExempt);
    if (size < least && !exempt) c.Error(75, c.CurrentPosition(), sel.Name, c.NameInMessage(v));
  }
  // A pointer literal with a base type is kept out of the folding below and handled by emitted
  // code instead.
  const bool addressConstant = v->Kind == skLiteral && code == tcPointer && v->BaseType != nullptr;
  if (!addressConstant && IsKnownConstant(v)) {
    // Unsigned, so that the shift brings in zeros and negative constants give their two's
    // complement bytes. Hi(0x1234) is (0x1234 >> 8) & 0xFF = 0x12, HiWord(0x12345678) is 0x1234
    // and Highest(-1) is 0xFF.
    const uint64_t value = static_cast<uint64_t>(v->IntValue());
    const int64_t part = static_cast<int64_t>((value >> (8 * sel.Offset)) &
                                              (sel.Width == 1 ? 0xFFu : 0xFFFFu));
    if (sel.Width == 2) return TypedLiteral(c, part, tcWord, ocWord, 2);
    return c.NewIntLiteral(part);
  }
  // Folding above is harmless after an error, but from here on code may be emitted, so an operand
  // refused above ends here.
  if (c.ErrorCount > 0) return nullptr;
  if (reached) {
    // Raised for this one AddressOf call and lowered before the null test, so that no return
    // leaves it set.
    c.EmitAddressRequest = 1;
    TSymbol* address = c.AddressOf(v, nullptr, 0);
    c.EmitAddressRequest = 0;
    if (address == nullptr) return nullptr;
    // The part's offset counts bytes of the value, whatever the size of
    // the value the address points to.
    if (sel.Offset > 0)
      address = c.AddressPastBytes(address, sel.Offset, sel.Width == 1 ? *c.TypeByte : *c.TypeWord);
    TSymbol* view = c.NewTemp();
    view->SetTypeCode(sel.Width == 1 ? tcByte : tcWord);
    view->OperandClass = sel.Width == 1 ? ocByte : ocWord;
    view->Signedness = sgUnsigned;
    view->Size = sel.Width;
    view->StorageClass = scGlobal;
    view->Space = spData;
    // The view has no storage name of its own; it denotes the byte or word found at the computed
    // address.
    view->Referent = address;
    return view;
  }
  if (addressConstant) {
    TSymbol* result = c.NewTemp();
    result->SetTypeCode(sel.Width == 1 ? tcByte : tcWord);
    result->OperandClass = sel.Width == 1 ? ocByte : ocWord;
    result->Signedness = sgUnsigned;
    result->Size = sel.Width;
    // An address without a recorded size counts as 2 bytes. Highest then asks for offset 3, which
    // lies past the address, and gets 0.
    const int32_t addressSize = v->Size > 0 ? v->Size : 2;
    if (sel.Offset >= addressSize) {
      c.Machine->EmitCopy(result, c.ZeroConstant());
      return result;
    }
    if (sel.Offset == 0) {
      c.Machine->EmitCopy(result, v);
      return result;
    }
    // The address is widened to 4 unsigned bytes before the shift, so zeros come in from above.
    // For Hi the shift is 8 * 1 = 8 bits, and the narrow result keeps the low byte of what
    // remains.
    TSymbol* wide = c.NewTemp();
    wide->SetTypeCode(tcLongWord);
    wide->OperandClass = ocLong;
    wide->Signedness = sgUnsigned;
    wide->Size = 4;
    c.Machine->EmitCopy(wide, v);
    c.Machine->EmitShr(result, wide, c.NewIntLiteral(8 * sel.Offset));
    return result;
  }
  return VariableView(c, v, sel.Offset, sel.Width);
}

// ---------------------------------------------------------------------------
// chr and ord

static TSymbol* ParseChr(TPascalCompiler& c) {
  TSymbol* v = ParenthesisedExpression(c);
  if (v == nullptr) return nullptr;
  const uint8_t code = c.SettleLiteralType(v);
  if (!IsIntegral(code) && code != tcChar) {
    c.Error(ceOutOfRange, c.CurrentPosition(), c.NameInMessage(v));
    return nullptr;
  }
  // No code is needed for a variable: chr of it is its lowest byte, viewed again as a char. The
  // view is marked as not assignable because it stands for a value.
  if (!v->IsConstant()) {
    TSymbol* view = VariableView(c, v, 0, 1);
    view->SetTypeCode(tcChar);
    view->OperandClass = ocChar;
    view->Name = "Chr(" + v->Name + ")";
    view->AsmName = view->Name;
    view->Assignable = false;
    return view;
  }
  // A constant whose value is not known here cannot be range checked or folded, so it is copied at
  // run time into a char temporary.
  if (!IsKnownConstant(v)) {
    TSymbol* temp = c.NewTemp();
    temp->SetTypeCode(tcChar);
    temp->OperandClass = ocChar;
    temp->Size = 1;
    c.Machine->EmitCopy(temp, v);
    temp->Assignable = false;
    return temp;
  }
  const int64_t value = v->IntValue();
  // A char holds one byte: chr(255) gives a char literal, chr(256) and chr(-1) are errors.
  if (value < 0 || value > 255) {
    c.Error(ceOutOfRange, c.CurrentPosition(), c.NameInMessage(v));
    return nullptr;
  }
  TSymbol* result = TypedLiteral(c, value, tcChar, ocChar, 1);
  result->Assignable = false;
  return result;
}

// The reverse of ParseChr, for char operands only. A known char becomes an integer literal, so
// ord('A') is 65; other operands become an unsigned byte view of the same storage.
static TSymbol* ParseOrd(TPascalCompiler& c) {
  TSymbol* v = ParenthesisedExpression(c);
  if (v == nullptr) return nullptr;
  if (c.SettleLiteralType(v) != tcChar) {
    c.Error(ceGeneral, c.CurrentPosition(), c.NameInMessage(v) + " must be of char type");
    return nullptr;
  }
  if (!IsKnownConstant(v)) {
    TSymbol* view = VariableView(c, v, 0, 1);
    view->Name = "Ord(" + v->Name + ")";
    view->AsmName = view->Name;
    view->Assignable = false;
    return view;
  }
  const int64_t value = v->IntValue();
  if (value < 0 || value > 255) {
    c.Error(ceOutOfRange, c.CurrentPosition(), c.NameInMessage(v));
    return nullptr;
  }
  return c.NewIntLiteral(value);
}

// ---------------------------------------------------------------------------
// inc and dec

static bool IsForVariable(TPascalCompiler& c, TSymbol* v) {
  // Compares symbols by identity, so only the loop variable itself matches. Callers use it to
  // refuse changes to a variable that controls a for loop.
  for (TSymbol* f : c.ForVariables)
    if (f == v) return true;
  return false;
}

// Reads "(" and one designator but leaves the token after it unread, because some callers expect
// ")" next and others ",". Every caller has to consume that token itself.
static TSymbol* ParseDesignatorArgument(TPascalCompiler& c, bool statement) {
  c.NextToken();
  if (c.Expect("(")) return nullptr;
  // Marks the designator as the target of a statement while it is being parsed. The reset below is
  // unconditional, so the mark cannot leak into the next designator.
  if (statement) c.StatementDesignator = 1;
  TSymbol* v = c.ParseDesignator();
  c.StatementDesignator = 0;
  return v;
}

// Compiles v := v + 1 or v := v - 1 through the ordinary add, subtract and assign paths. Integers,
// chars and pointers are accepted, and a for variable is refused.
static TSymbol* ParseIncDec(TPascalCompiler& c, bool increment) {
  TSymbol* v = ParseDesignatorArgument(c, true);
  if (v != nullptr) {
    const uint8_t code = c.SettleLiteralType(v);
    if (!IsIntegral(code) && code != tcChar && code != tcPointer)
      c.Error(ceExpected, c.CurrentPosition(), "integral type or pointer", c.TypeNameOf(v));
    if (IsForVariable(c, v)) c.Error(49, c.CurrentPosition());
  }
  // The closing parenthesis is read even after an error in the argument, which keeps the parser in
  // step; only then does the function give up.
  c.NextToken();
  c.Expect(")");
  if (v == nullptr || c.ErrorCount > 0) return v;
  c.BeginExpression(v);
  TSymbol* result = nullptr;
  TSymbol* left = v;
  TSymbol* one = c.NewIntLiteral(1);
  if (increment) c.CompileAdd(result, left, one);
  else c.CompileSub(result, left, one);
  // When the operation already delivered its result in v itself, there is nothing left to store.
  if (result != nullptr && result != v) c.Assign(v, result);
  c.EndExpression();
  return v;
}

// ---------------------------------------------------------------------------
// SetBit, ClearBit and TestBit

namespace {
enum TBitOperation { boSet, boClear, boTest };
}

// Set and clear are statements and answer null; test answers a value. A known bit number is
// checked and turned into an alias for that single bit, while a variable one needs a mask for set
// and clear, or EmitBitTest for test.
static TSymbol* ParseBitOperation(TPascalCompiler& c, TBitOperation operation) {
  TSymbol* v = nullptr;
  // The second lookahead token is the one after "(". A number there is parsed as an expression,
  // because the other path reads a designator.
  if (operation == boTest && c.Parser->SecondLookaheadToken().IsInteger()) {
    // TestBit of a number.
    c.NextToken();
    if (c.Expect("(")) return nullptr;
    v = c.ParseExpression(nullptr);
  } else {
    v = ParseDesignatorArgument(c, operation != boTest);
  }
  if (v == nullptr) return nullptr;
  if (operation != boTest && IsForVariable(c, v)) c.Error(49, c.CurrentPosition());
  c.NextToken();
  if (c.Expect(",")) return nullptr;
  // Serves only as the expected type for the bit number, so that it is parsed as a byte.
  TSymbol* expected = c.NewTemp();
  expected->SetTypeCode(tcByte);
  expected->Size = 1;
  TSymbol* bit = c.ParseExpression(expected);
  c.NextToken();
  c.Expect(")");
  if (bit == nullptr) return nullptr;
  const uint8_t bitCode = c.SettleLiteralType(bit);
  if (!IsIntegral(bitCode) && bitCode != tcChar) {
    c.Error(ceExpected, c.CurrentPosition(), "integral type", c.TypeNameOf(bit));
    return nullptr;
  }
  c.SettleLiteralType(v);
  // The limit for the bit number comes from the value referred to, not from the by-reference
  // parameter symbol.
  const int32_t size = v->ByRef && v->BaseType != nullptr ? v->BaseType->Size : v->Size;

  if (IsKnownConstant(bit)) {
    const int64_t b = bit->IntValue();
    // Bits count from 0, so a byte allows 0 to 7 and a word 0 to 15; bit 8 of a byte is an error.
    if (b < 0 || b >= 8 * static_cast<int64_t>(size)) {
      c.Error(ceOutOfRange, c.CurrentPosition(), platform::IntToStr(b));
      return nullptr;
    }
    if (operation == boTest && IsKnownConstant(v))
      return c.NewIntLiteral(v->IntValue() & (int64_t{1} << b));
    if (c.ErrorCount > 0) return nullptr;
    if (operation != boTest) {
      TSymbol* target = v;
      if (v->ByRef) {
        // The memory the parameter refers to, reached through the address
        // it holds.
        target = c.SymbolPool->NewSymbol();
        target->Assign(*v);
        target->ByRef = false;
        target->Referent = v;
      }
      TSymbol* view = c.BitAlias(target, b);
      TSymbol* value = c.NewIntLiteral(operation == boSet ? 1 : 0);
      if (v->ByRef) {
        c.Machine->EmitSetBit(view, value);
      } else {
        c.BeginExpression(view);
        c.Assign(view, value);
        c.EndExpression();
      }
      return nullptr;
    }
    c.BeginExpression(nullptr);
    TSymbol* source = v;
    // A by-reference operand is first loaded into a temporary of its base type, so that the bit
    // alias names a bit of the value and not of the parameter.
    if (v->ByRef && v->BaseType != nullptr) {
      source = c.NewTemp();
      source->CopyTypeFrom(*v->BaseType);
      source->ByRef = false;
      c.Assign(source, v);
    }
    TSymbol* view = c.BitAlias(source, b);
    TSymbol* result = c.NewTemp();
    c.SettleLiteralType(result);
    // The result starts at 0, and the jump skips the store of 1 when the bit is clear. The zero
    // has to be written before the jump, or the skipping path would leave the result unset.
    c.Machine->EmitCopy(result, c.ZeroConstant());
    const int32_t skip = c.CodeGen->NewLabel();
    c.Machine->EmitCondJump(view, nullptr, opNot, skip);
    c.Machine->EmitCopy(result, c.NewIntLiteral(1));
    c.Machine->EmitLabel(skip);
    c.EndExpression();
    return result;
  }

  if (c.ErrorCount > 0) return nullptr;
  if (operation == boTest) {
    TSymbol* source = v;
    // A constant has no storage to test, so it is copied into a temporary of its own type first.
    if (v->IsConstant()) {
      source = c.NewTemp();
      source->CopyTypeFrom(*v);
      c.Machine->EmitCopy(source, v);
    }
    return c.EmitBitTest(source, bit);
  }
  // A variable bit number: a mask of 1 shifted left by it.
  c.BeginExpression(v);
  // The 1 takes the operand's type so that the mask is as wide as the operand: bit 9 of a word
  // needs 1 << 9 = 0x0200, which does not fit in a byte.
  TSymbol* one = TypedLiteral(c, 1, v->TypeCode, v->OperandClass, v->Size);
  one->Signedness = v->Signedness;
  TSymbol* mask = nullptr;
  TSymbol* n = bit;
  c.CompileShl(mask, one, n);
  TSymbol* result = nullptr;
  TSymbol* left = v;
  if (mask != nullptr) {
    if (operation == boSet) {
      c.CompileOr(result, left, mask);
    } else {
      // Clearing keeps all bits but one: for bit 3 of a byte the mask 0x08 is inverted to 0xF7 and
      // combined with the operand by AND.
      TSymbol* inverted = nullptr;
      c.CompileNot(inverted, mask);
      if (inverted != nullptr) c.CompileAnd(result, left, inverted);
    }
  }
  if (result != nullptr && result != v) c.Assign(v, result);
  c.EndExpression();
  return nullptr;
}

// ---------------------------------------------------------------------------
// sizeof, clock values, version and date

static TSymbol* ParseSizeOf(TPascalCompiler& c) {
  // Off while the operand is parsed and on again at the end. No path returns in between, not even
  // when "(" is missing, so keep it that way when adding cases.
  c.RecordUnitReferences = 0;
  TSymbol* result = nullptr;
  c.NextToken();
  if (!c.Expect("(")) {
    const std::string name = c.Parser->LookaheadToken().Text;
    // The name may belong to a variable rather than a type, so a failed type lookup must not be
    // reported. Built-in types are tried before declared ones.
    c.QuietLookup = 1;
    TSymbol* type = c.FindBuiltinType(name);
    if (type == nullptr) type = c.FindType(name);
    c.QuietLookup = 0;
    TSymbol* operand = nullptr;
    if (type != nullptr) {
      c.NextToken();
      operand = type;
    } else {
      operand = c.ParseExpression(nullptr);
    }
    if (operand == nullptr) {
      c.Error(ceUndeclared, c.CurrentPosition(), name);
    } else {
      // For a by-reference parameter the answer is the size of the referred type, not of the
      // reference.
      TSymbol* measured =
          operand->ByRef && operand->BaseType != nullptr ? operand->BaseType : operand;
      result = c.NewIntLiteral(c.SizeOfType(measured, c.SettleLiteralType(measured)));
    }
    c.NextToken();
    c.Expect(")");
  }
  c.RecordUnitReferences = 1;
  return result;
}

static TSymbol* ParseClock(TPascalCompiler& c, bool kiloHertz) {
  OptionalEmptyParentheses(c);
  c.UsesClock = 1;
  // The result is a whole number: a clock of 7.3728 MHz gives 7373 in kilohertz and 7 in
  // megahertz. Halves go to the even neighbour, so 2.5 MHz reads as 2.
  const long double value =
      static_cast<long double>(c.ClockMHz) * (kiloHertz ? 1000.0L : 1.0L);
  return c.ConstantFromText(platform::IntToStr(RoundEvenToInt(value)));
}

static TSymbol* ParseVersion(TPascalCompiler& c) {
  OptionalEmptyParentheses(c);
  return c.NewStringLiteral("7.0.0");
}

// The date and time of the compile, "dd.mm.yyyy hh:nn:ss"; SOURCE_DATE_EPOCH
// replaces the current time when it is set.
static TSymbol* ParseDateTime(TPascalCompiler& c) {
  OptionalEmptyParentheses(c);
  if (c.ErrorCount > 0) return nullptr;
  std::optional<std::string> text = platform::OutputDateTime();
  // An empty result means that no usable date text could be made; it is reported instead of
  // compiling in a blank string.
  if (!text) {
    c.Error(53, c.CurrentPosition());
    return nullptr;
  }
  return c.NewStringLiteral(*text);
}

// ---------------------------------------------------------------------------
// exit, New and Dispose

static TSymbol* ParseExit(TPascalCompiler& c) {
  // Refused in the main routine of a program; a module may have a routine of that name and leave
  // it with exit.
  if (!c.IsModule && c.CurrentRoutine != nullptr &&
      platform::AnsiSameText(c.CurrentRoutine->Name, "main"))
    c.Error(42, c.CurrentPosition());
  // Leaves by a jump to the routine's exit label, so that whatever code stands at that label still
  // runs.
  if (c.CurrentRoutine != nullptr) c.Machine->EmitGoto(c.CurrentRoutine->ExitLabel);
  return nullptr;
}

// What an argument is assigned to: the formal parameter itself, or for a
// parameter passed in a register a volatile variable on that register.
TSymbol* TPascalCompiler::ParameterTarget(TSymbol* formal) {
  if (formal->Space != spRx) return formal;
  TSymbol* r = SymbolPool->NewSymbol();
  r->CopyTypeFrom(*formal);
  r->SetKind(skVariable);
  r->Address = formal->Address;
  r->StorageClass = scParameter;
  r->Space = spRx;
  r->SetVolatile(true);
  // Named after the register number, so address 24 gives R24.
  r->Name = "R" + std::to_string(formal->Address);
  r->AsmName = r->Name;
  return r;
}

// Compiles New(p) as a call of the GetMem routine and Dispose(p) as a call of the FreeMem routine,
// with the pointer and the size of its target as arguments. For a pointer to a 6-byte record New
// passes p and 6. The routine is looked up by name, so it has to be declared somewhere the lookup
// reaches.
static TSymbol* ParseNewDispose(TPascalCompiler& c, bool allocate) {
  TSymbol* v = ParseDesignatorArgument(c, false);
  c.NextToken();
  c.Expect(")");
  if (v == nullptr) return nullptr;
  if (c.SettleLiteralType(v) != tcPointer)
    c.Error(ceExpected, c.CurrentPosition(), "pointer", c.TypeNameOf(v));
  const std::string_view name = allocate ? rtl::kGetMem : rtl::kFreeMem;
  TSymbol* routine = c.FindAnyRoutine(name);
  if (routine == nullptr) c.Error(ceUndeclared, c.CurrentPosition(), name);
  if (c.ErrorCount > 0 || routine == nullptr) return nullptr;
  TSymbol* target = v->BaseType;
  TSymbol* holder = RoutineOf(routine);
  if (target == nullptr || holder == nullptr || !holder->Routine) return nullptr;
  const TSymbolList params = holder->Routine->Params ? *holder->Routine->Params : TSymbolList();
  // Taken before the arguments are assigned, because the same number marks their instructions and
  // the call itself and so ties them together.
  const int32_t call = c.Machine->NextId();
  ++c.CallDepth;
  TSymbol* args[2] = {v, c.NewIntLiteral(c.SizeOfType(target, c.SettleLiteralType(target)))};
  // The last argument first, as for any call: parameters on the stack are
  // pushed in that order.
  for (size_t i = std::min<size_t>(2, params.size()); i-- > 0;) {
    if (params[i] == nullptr) continue;
    c.Assign(c.ParameterTarget(params[i]), args[i]);
    // Marks the newest instruction, the one that ends this argument's assignment. The count is
    // tested first because the list may still be empty.
    if (c.Machine->Count() > 0) {
      TinstMIR* last = c.Machine->Items(c.Machine->Count() - 1);
      c.AdjustInstruction(last);
      last->Tag = call;
    }
  }
  --c.CallDepth;
  c.Machine->EmitCallTagged(c.NewResultSymbol(routine), routine, c.CallSignatureText(routine),
                            call);
  // Records the call in the call tree, which this hand-built call would otherwise miss.
  if (TSymbol* caller = RoutineOf(c.CurrentRoutine)) caller->AddCallee(routine);
  return nullptr;
}

// ---------------------------------------------------------------------------
// SetOrg, OrgAll, SetHandlerTableSize, SetFuncCall

static TSymbol* ParseSetOrg(TPascalCompiler& c) {
  c.NextToken();
  if (c.Expect("(")) return nullptr;
  // The name is taken as text and looked up directly; parsing it as an expression could be read as
  // a call of the routine.
  const std::string name = c.Parser->LookaheadToken().Text;
  c.NextToken();
  TSymbol* routine = c.FindAnyRoutine(name);
  if (routine == nullptr) {
    c.Error(ceUndeclared, c.CurrentPosition(), name);
    return nullptr;
  }
  c.NextToken();
  if (c.Expect(",")) return nullptr;
  TSymbol* value = c.ParseExpression(nullptr);
  // Each test relies on the ones before it: the value exists, is known, is integral, and only then
  // is its sign read. An error does not return, so the closing parenthesis is still consumed.
  // Address 0 is accepted.
  if (value == nullptr) {
    c.Error(ceExpected, c.CurrentPosition(), "constant", c.Parser->CurrentToken().MessageText());
  } else if (!IsKnownConstant(value)) {
    c.Error(ceExpected, c.CurrentPosition(), "constant", c.NameInMessage(value));
  } else if (const uint8_t code = c.SettleLiteralType(value); !IsIntegral(code) && code != tcChar) {
    c.Error(ceExpected, c.CurrentPosition(), "integral constant", c.TypeNameOf(value) + " constant");
  } else if (value->IntValue() < 0) {
    c.Error(ceExpected, c.CurrentPosition(), "positive constant", "negative constant");
  } else {
    const int64_t address = value->IntValue();
    routine->Address = static_cast<int32_t>(address);
    c.AddRoutineOrigin(routine->Name, address);
    TSymbol* holder = RoutineOf(routine);
    // A routine with a vector number of 0 or more is an interrupt handler and may well sit on a
    // vector address. Any other routine placed there gets the hint, with the address as at least
    // four hex digits, such as 0x0016.
    const bool handler = holder != nullptr && holder->Routine && holder->Routine->Vector >= 0;
    if (!handler && c.McuInfo != nullptr && c.McuInfo->IsInterruptVector(address))
      c.Hint(21, c.CurrentPosition(),
             "interrupt handler (" + routine->Name + " at 0x" +
                 platform::IntToHex(address, 4) + ")");
  }
  c.NextToken();
  c.Expect(")");
  return nullptr;
}

// Shared by OrgAll and SetHandlerTableSize, which differ only in the member passed as store. The
// member is written after all checks have passed, so a refused argument leaves the earlier setting
// in place. The answer is null either way.
static TSymbol* ParseStoredConstant(TPascalCompiler& c, int64_t& store) {
  TSymbol* value = ParenthesisedExpression(c);
  if (value == nullptr) return nullptr;
  if (!IsKnownConstant(value)) {
    c.Error(ceExpected, c.CurrentPosition(), "constant expression", "complex expression");
    return nullptr;
  }
  if (value->IntValue() < 0) {
    c.Error(ceOutOfRange, c.CurrentPosition(),
            value->Name + ". Argument must be greater than or equal to 0.");
    return nullptr;
  }
  store = value->IntValue();
  return nullptr;
}

static TSymbol* ParseSetFuncCall(TPascalCompiler& c) {
  c.NextToken();
  if (c.Expect("(")) return nullptr;
  const std::string caller = c.CurrentRoutine != nullptr ? c.CurrentRoutine->Name : std::string();
  TIndirectCallEntry* entry = nullptr;
  // Looks for an entry already made for this caller, ignoring case, so that a second SetFuncCall
  // in the same routine extends the list instead of starting another.
  for (TIndirectCallEntry& e : c.IndirectCalls)
    if (platform::AnsiSameText(e.RoutineName, caller)) entry = &e;
  while (!c.AtEndOfText()) {
    const std::string name = c.Parser->LookaheadToken().Text;
    c.NextToken();
    TSymbol* routine = c.FindAnyRoutine(name);
    if (routine == nullptr) {
      c.Error(ceUndeclared, c.CurrentPosition(), name);
      return nullptr;
    }
    // The entry is created with the first name that resolves, so a call whose first name is
    // undeclared leaves no empty entry. The pointer is taken after push_back, which may move the
    // elements, and the list does not grow again in this loop.
    if (entry == nullptr) {
      c.IndirectCalls.push_back({caller, {}});
      entry = &c.IndirectCalls.back();
    }
    // Stores the name as the routine was declared, not as it was typed here.
    entry->Callees.push_back(routine->Name);
    c.NextToken();
    if (c.CurrentTokenText() != ",") break;
  }
  c.Expect(")");
  return nullptr;
}

// ---------------------------------------------------------------------------
// Delays

// The argument of a delay: a known integral constant from 0 to 2^32 - 1;
// false after an error.
static bool CheckDelayArgument(TPascalCompiler& c, TSymbol* v, int64_t& value) {
  if (v == nullptr) return false;
  // A symbol of variable kind is refused even if it counts as constant, since the delay is worked
  // out at compile time.
  if (v->Kind == skVariable || !v->IsConstant()) {
    c.Error(ceExpected, c.CurrentPosition(), "constant expression", "complex expression");
    return false;
  }
  if (!IsIntegral(c.SettleLiteralType(v))) {
    c.Error(ceExpected, c.CurrentPosition(), "integral type", c.TypeNameOf(v));
    return false;
  }
  value = v->IntValue();
  if (value < 0) {
    c.Error(ceOutOfRange, c.CurrentPosition(),
            v->Name + ". Argument must be greater than or equal to 0.");
    return false;
  }
  if (value > 4294967295LL) {
    c.Error(ceOutOfRange, c.CurrentPosition(), c.NameInMessage(v));
    return false;
  }
  return true;
}

TSymbol* TPascalCompiler::ParseDelayMs() {
  return Guarded<TSymbol*>("Delay_ms", nullptr, [&]() -> TSymbol* {
    UsesClock = 1;
    TSymbol* v = ParseExpression(nullptr);
    int64_t value = 0;
    // The largest argument, 4294967295, times 1000 is about 4.3e12: it fits in 64 bits and a
    // double holds it exactly.
    if (CheckDelayArgument(*this, v, value) && ErrorCount == 0)
      EmitDelay(static_cast<double>(value * 1000));
    return nullptr;
  });
}

TSymbol* TPascalCompiler::ParseDelayUs() {
  return Guarded<TSymbol*>("Delay_us", nullptr, [&]() -> TSymbol* {
    UsesClock = 1;
    TSymbol* v = ParenthesisedExpression(*this);
    int64_t value = 0;
    if (CheckDelayArgument(*this, v, value) && ErrorCount == 0)
      EmitDelay(static_cast<double>(value));
    return nullptr;
  });
}

// Turns a time into cycles and the cycles into nested counting loops plus no-ops. The constants
// give a threshold and a cycle weight for each loop level. What one nest cannot cover is converted
// back to microseconds and handed to this function again, so one delay may emit several nests in a
// row.
void TPascalCompiler::EmitDelay(double microseconds) {
  // Written as negated comparisons so that a NaN stops here too. A delay of 0 emits nothing and
  // gives no hint.
  if (!(microseconds > 0) || !(ClockMHz > 0)) return;
  const TDelayConstants k = DelayLoopConstants();
  // With Mul and Div equal, 10 microseconds at 8 MHz are 80 cycles.
  const long double cycles =
      static_cast<long double>(microseconds) * ClockMHz * k.Mul / (k.Div != 0 ? k.Div : 1);
  // Has to come before the conversion to int64_t, whose largest value is about 9.22e18; converting
  // a larger number would be undefined.
  if (!(cycles < 9.0e18L)) {
    Error(ceOutOfRange, CurrentPosition(), platform::FloatToStr(microseconds));
    return;
  }
  int64_t c = RoundEvenToInt(cycles);
  if (c == 0) {
    HintUnlessQuiet(22, CurrentPosition());
    return;
  }
  int64_t extra = 0;
  // One nest is limited to Max cycles, and the excess is kept aside for a further call below.
  if (c > k.Max) {
    extra = c - k.Max;
    c = k.Max;
  }
  // Picks the deepest nest whose threshold is reached. Below T1 there is no loop at all and the
  // cycles become no-ops.
  const int32_t levels = c >= k.T4 ? 4 : c >= k.T3 ? 3 : c >= k.T2 ? 2 : c >= k.T1 ? 1 : 0;
  c -= levels * k.Overhead;
  const int64_t weights[5] = {0, k.W1, k.W2, k.W3, k.W4};
  int32_t counts[5] = {0, 0, 0, 0, 0};
  for (int32_t level = 4; level >= 1; --level) {
    if (level > levels) continue;
    // Works from the outermost loop inwards, each level taking what it can and leaving the rest.
    // With weights of 770 and 3 and 1000 cycles left, level 2 gets 1000 / 770 + 1 = 2 and uses
    // 770, then level 1 gets 230 / 3 + 1 = 77 and uses 228, which leaves 2.
    int64_t count = c / weights[level] + 1;
    if (count > 256) count = 256;
    c -= (count - 1) * weights[level];
    // A count of 256 is passed as 0: a byte counter that is decremented before it is tested runs
    // 256 times from 0.
    counts[level] = count == 256 ? 0 : static_cast<int32_t>(count);
  }
  if (levels > 0) EmitDelayLoop(levels, counts[1], counts[2], counts[3], counts[4]);
  const long double perMicrosecond = static_cast<long double>(k.Mul) * ClockMHz;
  // Inverts the formula above to get microseconds from cycles; the rounding on re-entry brings
  // back the whole cycle count.
  if (extra > 0) EmitDelay(static_cast<double>(extra * k.Div / perMicrosecond));
  // A remainder large enough for a loop of its own goes round again, and a smaller one is filled
  // with no-ops.
  if (c >= k.T1) EmitDelay(static_cast<double>(c * k.Div / perMicrosecond));
  else if (c > 0) EmitNops(c);
}

// ---------------------------------------------------------------------------
// The handlers of the fixed table entries that this file provides, by name.

TBuiltinHandler BaseBuiltinHandler(TPascalCompiler& c, std::string_view name) {
  const std::string lower = platform::AnsiLowerCase(name);
  const TSelector* selector = nullptr;
  for (const TSelector& s : kSelectors)
    if (platform::AnsiSameText(s.Name, name)) selector = &s;
  // The closures hold the compiler by reference, so they must not outlive it. The row pointer
  // stays valid because the selector table is static.
  if (selector != nullptr) return [&c, selector] { return ParseByteSelector(c, *selector); };
  if (lower == "chr") return [&c] { return ParseChr(c); };
  if (lower == "ord") return [&c] { return ParseOrd(c); };
  if (lower == "inc") return [&c] { return ParseIncDec(c, true); };
  if (lower == "dec") return [&c] { return ParseIncDec(c, false); };
  if (lower == "setbit") return [&c] { return ParseBitOperation(c, boSet); };
  if (lower == "clearbit") return [&c] { return ParseBitOperation(c, boClear); };
  if (lower == "testbit") return [&c] { return ParseBitOperation(c, boTest); };
  if (lower == "sizeof") return [&c] { return ParseSizeOf(c); };
  if (lower == "clock_khz") return [&c] { return ParseClock(c, true); };
  if (lower == "clock_mhz") return [&c] { return ParseClock(c, false); };
  if (lower == "getversion" || lower == "dogetversion") return [&c] { return ParseVersion(c); };
  if (lower == "getdatetime" || lower == "dogetdatetime")
    return [&c] { return ParseDateTime(c); };
  if (lower == "exit") return [&c] { return ParseExit(c); };
  if (lower == "new") return [&c] { return ParseNewDispose(c, true); };
  if (lower == "dispose") return [&c] { return ParseNewDispose(c, false); };
  if (lower == "setorg") return [&c] { return ParseSetOrg(c); };
  if (lower == "orgall") return [&c] { return ParseStoredConstant(c, c.GlobalOrigin); };
  if (lower == "sethandlertablesize")
    return [&c] { return ParseStoredConstant(c, c.HandlerTableSize); };
  if (lower == "setfunccall") return [&c] { return ParseSetFuncCall(c); };
  if (lower == "delay_ms") return [&c] { return c.ParseDelayMs(); };
  if (lower == "delay_us") return [&c] { return c.ParseDelayUs(); };
  // An empty handler tells the caller that the name is not provided here.
  return nullptr;
}

}  // namespace qb
