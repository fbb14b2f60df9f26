// Literal constants, the constant factories, the lazy settling of a symbol's
// type code and size, the operator codes and the folding of binary operators
// on two known constants.
#include <cmath>
#include <limits>

#include "compiler/frontend/compiler.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

namespace {

// Bounds the walk along BaseType links in SettleLiteralType. A chain that has taken this many
// steps settles to code 0 instead of looping for ever.
constexpr int kChainLimit = 10000;

bool IsFloatCode(uint8_t code) { return code == tcFloat || code == tcDouble; }

// The characters an array-of-char constant holds: its elements up to, not
// including, the first element whose value is 0, and at most count - 1.
std::string ConstantCharacters(const TSymbol* constant) {
  std::string text;
  if (constant == nullptr || !constant->Elements) return text;
  // Both limits are kept, because the declared count and the number of stored elements are
  // separate values. The loop must not index past the list when the count is larger.
  int64_t count = constant->ArrayBounds ? constant->ArrayBounds->Count
                                        : static_cast<int64_t>(constant->Elements->size());
  // The last counted position is left out as the place of the closing zero. With elements 65, 66,
  // 0 and a count of 3, i takes 0 and 1 and the result is "AB". A count of 0 or 1 gives an empty
  // text.
  for (int64_t i = 0; i < count - 1 && i < static_cast<int64_t>(constant->Elements->size()); ++i) {
    int64_t value = SymbolIntValue((*constant->Elements)[static_cast<size_t>(i)]);
    if (value == 0) break;
    text += static_cast<char>(value);
  }
  return text;
}

// True when one of the elements of an array constant is not a char.
bool HasNonCharElements(const TSymbol* constant) {
  if (constant == nullptr || !constant->Elements) return false;
  // TypeCode is read here without settling, so an element must already have been settled to
  // tcChar. A null element counts as not a char.
  for (const TSymbol* element : *constant->Elements)
    if (element == nullptr || element->TypeCode != tcChar) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Settling

uint8_t TPascalCompiler::SettleLiteralType(TSymbol* symbol) {
  // Walks base types iteratively, so a cyclic chain cannot recurse without end.
  std::vector<TSymbol*> pending;
  TSymbol* s = symbol;
  uint8_t code = 0;
  for (int steps = 0;; ++steps) {
    // A missing base type ends the walk with code 0, which every symbol collected in pending then
    // receives.
    if (s == nullptr) {
      code = 0;
      break;
    }
    // A symbol that already has a code ends the walk, so its stored result is reused. Code 0
    // leaves no such mark, and a symbol settled to it is walked again on the next call.
    if (s->TypeCode != tcNone) {
      code = s->TypeCode;
      break;
    }
    if (steps >= kChainLimit) {
      code = 0;
      break;
    }
    s->Size = 0;
    if (s->OperandClass == ocString) {
      s->SetTypeCode(tcString);
      s->Size = static_cast<int32_t>(s->AsmName.size());
      code = tcString;
      break;
    }
    if (s->OperandClass == ocBitField) {
      s->SetTypeCode(tcBitField);
      s->Size = SymbolIntValue(s) <= 8 ? 1 : 2;
      code = tcBitField;
      break;
    }
    // The value is split into v / 100 and v % 100, and their sum selects the size. 305 gives 3 + 5
    // = 8 and a one-byte tcByte; 412 gives 4 + 12 = 16 and a two-byte tcWord.
    if (s->OperandClass == ocField) {
      int64_t v = SymbolIntValue(s);
      int64_t q = v / 100;
      int64_t r = v % 100;
      if (q + r <= 8) {
        s->SetTypeCode(tcByte);
        s->Size = 1;
      } else {
        s->SetTypeCode(tcWord);
        s->Size = 2;
      }
      // This test overrides the one above, so it has to come second. 903 gives 9 + 3 = 12, which
      // first selects tcWord, but the quotient 9 then turns it into a one-byte tcByte.
      if (q >= 8) {
        s->SetTypeCode(tcByte);
        s->Size = 1;
      }
      code = s->TypeCode;
      break;
    }
    uint8_t direct = 0;
    bool fromBase = false;
    // The order of these tests matters. A string literal carries both ArrayBounds and BaseType, so
    // testing the bounds first makes it tcArray; testing the base first would give it the code of
    // TypeChar.
    if (s->ArrayBounds) {
      direct = tcArray;
    } else if (s->Routine) {
      direct = tcRoutine;
    } else if (s->IsTypeDecl) {
      direct = tcPointer;
    } else if (s->OperandClass == ocNamedType || s->BaseType != nullptr) {
      fromBase = true;
    } else {
      switch (s->OperandClass) {
        case ocVoid: direct = tcVoid; break;
        case ocChar: direct = tcChar; break;
        case ocByte: direct = tcByte; break;
        // Only sgUnsigned selects the unsigned code here and in the next two cases; any other
        // Signedness value is treated as signed.
        case ocShort: direct = s->Signedness == sgUnsigned ? tcByte : tcShort; break;
        case ocWord: direct = s->Signedness == sgUnsigned ? tcWord : tcInteger; break;
        case ocLong: direct = s->Signedness == sgUnsigned ? tcLongWord : tcLongInt; break;
        case ocFloat: direct = tcFloat; break;
        case ocDouble: direct = tcDouble; break;
        case ocBoolean: direct = tcBoolean; break;
        case ocRecord: direct = tcRecord; break;
        case ocUnion: direct = tcUnion; break;
        case ocBit: direct = tcBit; break;
        case ocSBit: direct = tcSBit; break;
        case 18: direct = tcChar; break;
        default: direct = tcNone; break;
      }
    }
    if (fromBase) {
      // The symbol can't be settled until its base is known, so it waits in pending while the walk
      // moves on. For A based on B based on C, pending holds A and B, and C supplies the code.
      pending.push_back(s);
      s = s->BaseType;
      continue;
    }
    s->SetTypeCode(direct);
    s->Size = SizeOfType(s, direct);
    code = direct;
    break;
  }
  // Symbols that take their type from their base type, deepest first.
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    TSymbol* p = *it;
    // Each waiting symbol gets the same code, but its size is worked out from the symbol itself.
    p->SetTypeCode(code);
    p->Size = SizeOfType(p, code);
  }
  return code;
}

// ---------------------------------------------------------------------------
// Integer and string literals

TSymbol* TPascalCompiler::NewIntLiteral(int64_t value) {
  // Each value has one shared symbol, and repeated requests return the same pointer. Changing a
  // returned literal would therefore change it wherever that value is used.
  auto found = IntConstants.find(value);
  if (found != IntConstants.end()) return found->second;

  TSymbol* literal = NewPoolSymbol();
  literal->SetKind(skLiteral);
  literal->Name = std::to_string(value);
  literal->AsmName = literal->Name;
  literal->SetIntValue(value);
  IntConstants.emplace(value, literal);

  if (value > 4294967295LL || value < -2147483648LL) {
    // No specifier: the literal settles to type 0.
    Error(ceOutOfRange, CurrentPosition(), literal->Name);
  } else if (value >= 65536) {
    // Each branch relies on the earlier ones having failed, so their order must be kept.
    // Non-negative values become unsigned and negative ones signed: 255 is ocByte, 256 is ocWord,
    // 65536 is ocLong, -128 is ocShort, -129 is ocWord and -32769 is ocLong.
    literal->OperandClass = ocLong;
    literal->Signedness = sgUnsigned;
  } else if (value <= -32769) {
    literal->OperandClass = ocLong;
    literal->Signedness = sgSigned;
  } else if (value <= -129) {
    literal->OperandClass = ocWord;
    literal->Signedness = sgSigned;
  } else if (value <= -1) {
    literal->OperandClass = ocShort;
    literal->Signedness = sgSigned;
  } else if (value <= 255) {
    literal->OperandClass = ocByte;
    literal->Signedness = sgUnsigned;
  } else {
    literal->OperandClass = ocWord;
    literal->Signedness = sgUnsigned;
  }
  // Settling must follow the choice of OperandClass and Signedness, since the type code is derived
  // from those two fields.
  SettleLiteralType(literal);
  return literal;
}

TSymbol* TPascalCompiler::IntLiteralFromText(std::string_view text) {
  // Decimal, "$" / "0x" hexadecimal and "%" / "0b" binary, as the scanner
  // delivers number tokens.
  uint64_t magnitude = 0;
  bool overflow = false;
  bool valid = !text.empty();
  unsigned base = 10;
  size_t i = 0;
  if (!text.empty() && text[0] == '$') {
    base = 16;
    i = 1;
  } else if (!text.empty() && text[0] == '%') {
    base = 2;
    i = 1;
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
    base = 2;
    i = 2;
  }
  // Empty text and a prefix without digits, such as "$", "0x" or "0b", are invalid and end in the
  // error below.
  if (i >= text.size()) valid = base == 2 && i == 1;  // a lone "%" is 0
  for (; i < text.size() && valid; ++i) {
    char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      valid = false;
      break;
    }
    // Letters were accepted as digits up to 15 whatever the base, so this test rejects "12a" in
    // decimal and "%102" in binary.
    if (digit >= base) {
      valid = false;
      break;
    }
    // The builtins store the wrapped result on overflow, so a later magnitude can look small
    // again. The flag therefore stays set once raised and is tested together with the magnitude.
    if (__builtin_mul_overflow(magnitude, base, &magnitude) ||
        __builtin_add_overflow(magnitude, digit, &magnitude))
      overflow = true;
  }
  // Anything that fits a signed 64-bit integer goes on to NewIntLiteral, which applies its own
  // narrower limits.
  if (valid && !overflow && magnitude <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return NewIntLiteral(static_cast<int64_t>(magnitude));

  // Too large for any integer type (or not a number at all): report it and
  // answer a typeless literal so that the caller still has an operand.
  Error(ceOutOfRange, CurrentPosition(), std::string(text));
  // This symbol keeps the source text as its name and is not entered in IntConstants, so it is not
  // shared with later literals.
  TSymbol* literal = NewPoolSymbol();
  literal->SetKind(skLiteral);
  literal->Name = std::string(text);
  literal->AsmName = literal->Name;
  return literal;
}

TSymbol* TPascalCompiler::IntConstant(int64_t value) { return NewIntLiteral(value); }

TSymbol* TPascalCompiler::ZeroConstant() { return NewIntLiteral(0); }

TSymbol* TPascalCompiler::ConstantFromText(const std::string& text) {
  // The standard signed 32-bit conversion: blanks, a sign, decimal digits or
  // hexadecimal digits after "$". On failure the value read so far stands,
  // unless the text is a single character, which gives its code.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  int64_t value = 0;
  // Text without a digit position, such as an empty string or a lone sign, counts as failed from
  // the start. An empty string then gives 0.
  bool failed = i >= text.size();
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) {
      failed = true;
      break;
    }
    int64_t next = value * (hex ? 16 : 10) + digit;
    // The limit is checked before value is replaced, so on overflow the digits read so far remain:
    // "99999999999" gives 999999999. The negative limit is one higher so that "-2147483648" is
    // accepted.
    if (hex ? next > 0xFFFFFFFFLL : next > (negative ? 2147483648LL : 2147483647LL)) {
      failed = true;
      break;
    }
    value = next;
  }
  // "A" gives 65 and "-" gives 45, while "7" did not fail and gives 7. Longer text keeps its
  // leading number, so "12x" gives 12.
  if (failed && text.size() == 1)
    return NewIntLiteral(static_cast<unsigned char>(text[0]));
  // Hexadecimal input may use all 32 bits and is reread as signed, so "$FFFFFFFF" gives -1.
  if (hex) value = static_cast<int32_t>(static_cast<uint32_t>(value));
  return NewIntLiteral(negative ? -value : value);
}

namespace {
// Makes a fresh symbol on each call and leaves it unsettled, so callers settle it. NewIntLiteral
// can't stand in for it: 65 would become an ocByte literal, and HasNonCharElements would then
// reject the string.
TSymbol* NewCharLiteral(TSymbolPool& pool, unsigned char c) {
  TSymbol* ch = pool.NewSymbol();
  ch->SetKind(skLiteral);
  ch->Name = std::to_string(c);
  ch->AsmName = ch->Name;
  ch->OperandClass = ocChar;
  ch->Signedness = sgUnsigned;
  ch->SetIntValue(c);
  return ch;
}
}  // namespace

TSymbol* TPascalCompiler::NewStringLiteral(const std::string& text) {
  TSymbol* literal = NewPoolSymbol();
  literal->SetKind(skLiteral);
  literal->Name = text;
  literal->AsmName = text;
  // The second argument equals the index of the added zero: for "AB" the elements are 65, 66, 0
  // and the argument is 2.
  literal->ArrayBounds = std::make_unique<TArrayContent>(0, static_cast<int32_t>(text.size()));
  literal->BaseType = TypeChar;
  literal->Elements = std::make_unique<TSymbolList>();
  // Reading the bytes as unsigned char keeps codes above 127 positive, so byte 0xE4 becomes 228.
  for (unsigned char c : text) {
    TSymbol* ch = NewCharLiteral(*SymbolPool, c);
    SettleLiteralType(ch);
    literal->Elements->push_back(ch);
  }
  // Text that already ends in a zero character gets no second one.
  if (text.empty() || text.back() != '\0') {
    TSymbol* zero = NewCharLiteral(*SymbolPool, 0);
    SettleLiteralType(zero);
    literal->Elements->push_back(zero);
  }
  return literal;
}

// Works like NewStringLiteral but puts the operands' own element symbols into the new list instead
// of creating new ones. The joined literal therefore shares them with left and right. The text
// must be the joined characters of the two, as FoldConstants passes it.
TSymbol* TPascalCompiler::NewJoinedStringLiteral(const std::string& text, const TSymbol* left,
                                                 const TSymbol* right) {
  TSymbol* literal = NewPoolSymbol();
  literal->SetKind(skLiteral);
  literal->Name = text;
  literal->AsmName = text;
  literal->ArrayBounds = std::make_unique<TArrayContent>(0, static_cast<int32_t>(text.size()));
  literal->BaseType = TypeChar;
  literal->Elements = std::make_unique<TSymbolList>();
  if (!text.empty()) {
    for (const TSymbol* part : {left, right}) {
      if (part == nullptr || !part->Elements) continue;
      int64_t count = part->ArrayBounds ? part->ArrayBounds->Count
                                        : static_cast<int64_t>(part->Elements->size());
      for (int64_t i = 0; i < count - 1 && i < static_cast<int64_t>(part->Elements->size());
           ++i) {
        TSymbol* element = (*part->Elements)[static_cast<size_t>(i)];
        // Stops at the same place as ConstantCharacters, so the elements match the characters in
        // text.
        if (SymbolIntValue(element) == 0) break;
        literal->Elements->push_back(element);
      }
    }
  }
  if (text.empty() || text.back() != '\0') {
    TSymbol* zero = NewCharLiteral(*SymbolPool, 0);
    SettleLiteralType(zero);
    literal->Elements->push_back(zero);
  }
  return literal;
}

// ---------------------------------------------------------------------------
// Operators and folding

uint8_t TPascalCompiler::OperatorCode(std::string_view text) {
  // The position in this table is the operator's code: "*" is 0, "<<" is 8 and "/" is 16.
  // Reordering or inserting entries changes the codes that are returned; 255 means the text is no
  // listed operator.
  static constexpr std::string_view kOperators[] = {"*",  "div", "mod", "+",  "-",  "xor",
                                                    "or", "and", "<<",  ">>", "<",  ">",
                                                    ">=", "<=",  "=",   "<>", "/"};
  for (uint8_t i = 0; i < std::size(kOperators); ++i)
    if (kOperators[i] == text) return i;
  return 255;
}

namespace {
// 64-bit shifts as the run time performs them: a count of 64 or more (the
// low byte of the count) gives 0.
uint64_t ShiftCount(int64_t count) { return static_cast<uint64_t>(count) & 0xFF; }
}  // namespace

// Returns the literal that replaces the operation, or nullptr when nothing was folded. A null
// result comes either silently, as for an operand that isn't known, or after an error has been
// reported.
TSymbol* TPascalCompiler::FoldConstants(std::string_view op, TSymbol* left, TSymbol* right) {
  return Guarded<TSymbol*>("FoldConstants", nullptr, [&]() -> TSymbol* {
    if (!IsKnownConstant(left) || !IsKnownConstant(right)) return nullptr;
    // Both operands are settled first, because the branches below choose by type code and the
    // float branch also reads Size.
    const uint8_t lc = SettleLiteralType(left);
    const uint8_t rc = SettleLiteralType(right);
    const bool lFloat = IsFloatCode(lc);
    const bool rFloat = IsFloatCode(rc);

    // Division by a constant zero is left unfolded, for integer and float divisors alike. This
    // must come before the branches that divide.
    if (op == "div" || op == "mod" || op == "/") {
      bool zero = IsIntegralCode(rc) ? SymbolIntValue(right) == 0
                                     : (rFloat ? SymbolFloatValue(right) == 0.0
                                               : SymbolIntValue(right) == 0);
      if (zero) return nullptr;
    }

    if (op == "+") {
      const bool lChar = lc == tcChar, rChar = rc == tcChar;
      const bool lArray = lc == tcArray, rArray = rc == tcArray;
      // Joining needs an array or two chars. A char plus an integer falls through to the
      // arithmetic below, so 'A' + 1 folds to the integer 66.
      if (lArray || rArray || (lChar && rChar)) {
        // An array joins only with a char or another array; 'AB' + 5 is reported as not
        // applicable.
        if ((lArray && !(rChar || rArray)) || (rArray && !(lChar || lArray))) {
          Error(ceOperatorNotApplicable, CurrentPosition(), op, NameInMessage(left));
          return nullptr;
        }
        if ((lArray && HasNonCharElements(left)) || (rArray && HasNonCharElements(right)))
          Error(ceOperatorNotApplicable, CurrentPosition(), op, NameInMessage(left));
        if (lChar && rChar) {
          std::string text;
          text += static_cast<char>(SymbolIntValue(left));
          text += static_cast<char>(SymbolIntValue(right));
          return NewStringLiteral(text);
        }
        if (lArray && rArray)
          return NewJoinedStringLiteral(ConstantCharacters(left) + ConstantCharacters(right),
                                        left, right);
        if (lArray)
          return NewStringLiteral(ConstantCharacters(left) +
                                  static_cast<char>(SymbolIntValue(right)));
        return NewStringLiteral(static_cast<char>(SymbolIntValue(left)) +
                                ConstantCharacters(right));
      }
    }

    const bool arithmetic = op == "+" || op == "-" || op == "*" || op == "/";
    // An integer operand of a float operation is converted into a single
    // first, rounded as the run-time conversion rounds it.
    auto asSingle = [](int64_t v) { return static_cast<double>(static_cast<float>(v)); };
    if (arithmetic && (lFloat || rFloat)) {
      // The rounding applies even when the other operand is a double: 16777217 + 0.0 gives
      // 16777216, because a single can't hold the odd value.
      double a = lFloat ? SymbolFloatValue(left) : asSingle(SymbolIntValue(left));
      double b = rFloat ? SymbolFloatValue(right) : asSingle(SymbolIntValue(right));
      int32_t size;
      // With two float operands the larger size wins, so a single and a double give a double. With
      // one, the result takes that operand's size.
      if (lFloat && rFloat) size = std::max(left->Size, right->Size);
      else size = lFloat ? left->Size : right->Size;
      double r = op == "+" ? a + b : op == "-" ? a - b : op == "*" ? a * b : a / b;
      return NewFloatConstant(size != 8, size == 8, r);
    }

    if (op == "/") {
      const int64_t a = SymbolIntValue(left);
      const int64_t b = SymbolIntValue(right);
      // Both operands are non-float here, so the symbol on top of TargetStack decides the kind of
      // division. 7 / 2 gives 3.5 for a float target and 3 for any other or for none.
      TSymbol* target = TargetStack.SymbolStackTop();
      uint8_t targetCode = target != nullptr ? SettleLiteralType(target) : 0;
      if (IsFloatCode(targetCode)) {
        const double r = asSingle(a) / asSingle(b);
        return NewFloatConstant(target->Size != 8, target->Size == 8, r);
      }
      // This quotient would be 2^63, which int64_t can't hold, and the division would be undefined
      // in C++.
      if (a == std::numeric_limits<int64_t>::min() && b == -1) return nullptr;
      return NewIntLiteral(a / b);  // truncated toward zero
    }

    if (op == "+" || op == "-" || op == "*") {
      const int64_t a = SymbolIntValue(left);
      const int64_t b = SymbolIntValue(right);
      int64_t r;
      bool overflow = op == "+"   ? __builtin_add_overflow(a, b, &r)
                      : op == "-" ? __builtin_sub_overflow(a, b, &r)
                                  : __builtin_mul_overflow(a, b, &r);
      if (overflow) return nullptr;  // the operation is compiled instead
      return NewIntLiteral(r);
    }

    const bool integerOp = op == "div" || op == "mod" || op == "and" || op == "or" ||
                           op == "xor" || op == "<<" || op == ">>";
    // Comparison operators end here and are not folded.
    if (!integerOp) return nullptr;
    if (!IsIntegralOrCharCode(lc) && !IsIntegralOrCharCode(rc)) {
      Error(ceOperatorNotApplicable, CurrentPosition(), op, NameInMessage(left));
      return nullptr;
    }
    const int64_t a = SymbolIntValue(left);
    const int64_t b = SymbolIntValue(right);
    if (op == "div" || op == "mod") {
      if (a == std::numeric_limits<int64_t>::min() && b == -1) return nullptr;
      // C++ truncates toward zero and the remainder takes the sign of the left operand: -7 div 2
      // gives -3 and -7 mod 2 gives -1.
      return NewIntLiteral(op == "div" ? a / b : a % b);
    }
    if (op == "and") return NewIntLiteral(a & b);
    if (op == "or") return NewIntLiteral(a | b);
    if (op == "xor") return NewIntLiteral(a ^ b);
    // Only the low byte counts: 256 becomes 0 and leaves the bits unshifted, while -1 becomes 255.
    // Counts of 64 or more are answered with 0 below, since C++ doesn't define such shifts.
    const uint64_t count = ShiftCount(b);
    if (op == "<<")
      return NewIntLiteral(count >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(a) << count));
    // The shift fills with zeros in 64 bits, then the low 32 bits are reread as signed. -8 >> 1
    // gives 0x7FFFFFFFFFFFFFFC, whose low half 0xFFFFFFFC is -4.
    uint64_t shifted = count >= 64 ? 0 : static_cast<uint64_t>(a) >> count;
    return NewIntLiteral(static_cast<int32_t>(static_cast<uint32_t>(shifted)));
  });
}

}  // namespace qb
