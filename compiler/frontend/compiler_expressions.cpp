// Expressions: relations, simple expressions, terms, factors and primaries,
// designators with their selectors and bit selections, array indexes, calls,
// number and string literals.
#include <cstdlib>
#include <limits>

#include "compiler/frontend/compiler.h"
#include "compiler/frontend/operator_classes.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb {

namespace {

// Types whose values are loaded when they are reached through a pointer.
bool CodeLoadable(uint8_t c) {
  return IsIntegralCode(c) || IsFloatingCode(c) || c == tcPointer || c == tcChar;
}

// Restores a byte of the compiler on every way out of a scope.
class TByteRestore {
 public:
  // The value to give back is taken at construction, so the guard has to be declared before the
  // field is changed. The field is held by reference and must outlive the scope.
  explicit TByteRestore(uint8_t& field) : field_(field), saved_(field) {}
  ~TByteRestore() { field_ = saved_; }
  // A copy would write the saved byte back a second time, possibly over a later change.
  TByteRestore(const TByteRestore&) = delete;
  TByteRestore& operator=(const TByteRestore&) = delete;

 private:
  uint8_t& field_;
  uint8_t saved_;
};

}  // namespace

// Words that may open a primary besides identifiers: type names of casts.
bool TPascalCompiler::OpensDesignator(const TToken& token) {
  // The words are compared exactly with LowText, so a new entry must be written in lower case.
  static constexpr std::string_view kWords[] = {"^",       "bit",     "sbit",     "char",
                                                "short",   "byte",    "word",     "integer",
                                                "longword", "longint", "chr",      "double",
                                                "float"};
  if (token.IsIdentifier()) return true;
  for (std::string_view word : kWords)
    if (token.LowText == word) return true;
  return false;
}

// The routine a token names, for a statement or a primary: the current
// function's own name is not taken unless "(" follows (it names its result).
TSymbol* TPascalCompiler::RoutineNamedByNextToken() {
  // Only lookahead tokens are used and nothing is consumed: a caller that accepts the routine has
  // to step over its name itself. An exception during the lookup counts as "no routine".
  try {
    const TToken& next = Parser->LookaheadToken();
    if (!next.IsIdentifier()) return nullptr;
    // Inside a function Foo, a bare Foo gives nullptr and is later looked up as a symbol, while
    // "Foo(" gives the routine, so recursion still works. The main routine is exempt from this
    // test.
    if (CurrentRoutine != nullptr && CurrentRoutine != MainRoutine &&
        platform::AnsiSameText(CurrentRoutine->Name, next.Text) &&
        Parser->SecondLookaheadToken().LowText != "(")
      return nullptr;
    return FindAnyRoutine(next.Text);
  } catch (...) {
    return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Precedence levels

TSymbol* TPascalCompiler::ParseExpression(TSymbol* target) {
  try {
    BeginExpression(target);
    // The two labels are only handed down from level to level. A plain expression has no jump
    // targets to offer, so it passes two throwaway zeros.
    int32_t none1 = 0, none2 = 0;
    TSymbol* value = ParseRelation(target, none1, none2);
    EndExpression();
    return value;
  } catch (...) {
    return nullptr;
  }
}

// Parses one simple expression and at most one comparison after it. The operator is tested with
// "if", not in a loop, so in a < b < c the second "<" stays unread for the caller. Parentheses
// come back here from ParsePrimary, which is why the nesting level is checked first.
TSymbol* TPascalCompiler::ParseRelation(TSymbol* target, int32_t& trueLabel,
                                        int32_t& falseLabel) {
  // Taken before InRelation is set, so an inner relation in parentheses gives the outer one its 1
  // back and the outermost restores what its caller had. ParseSelectors reads the flag to tell a
  // call used as a value from a call that is a whole statement.
  TByteRestore restore(InRelation);
  TNestingLevel level(*this);
  if (!level.Entered()) return nullptr;
  return Guarded<TSymbol*>("ParseRelation", nullptr, [&]() -> TSymbol* {
    PushFrame(*Frames, -10);
    InRelation = 1;
    TSymbol* result = ParseSimpleExpression(target, trueLabel, falseLabel);
    // Outside a condition or an assignment the relational operator is not consumed, and the left
    // side alone is the result.
    if (result != nullptr && (InCondition != 0 || InAssignment > 0) &&
        IsRelationalOperator(Parser->LookaheadToken().LowText)) {
      NextToken();
      // The code is taken before the right side is parsed, because parsing moves the current token
      // on.
      const uint8_t code = OperatorCode(CurrentTokenText());
      TSymbol* left = result;
      TSymbol* right = ParseSimpleExpression(target, trueLabel, falseLabel);
      result = nullptr;
      if (right != nullptr) {
        TSymbol* comparison = NewTemp();
        CompileBinary(code, comparison, left, right);
        ++RelationCount;
        result = comparison;
      }
    }
    PushFrame(*Frames, -100);
    return result;
  });
}

// Collects terms from left to right: in 10 - 3 - 2 the first pass folds to 7 and the second to 5.
// When a right operand is missing or an operator has no code, the left side gathered so far is
// returned without the final load; when an operation is refused, the result is nullptr.
TSymbol* TPascalCompiler::ParseSimpleExpression(TSymbol* target, int32_t& trueLabel,
                                                int32_t& falseLabel) {
  TSymbol* left = nullptr;
  bool contextSaved = false;
  try {
    left = ParseTerm(target, trueLabel, falseLabel);
    if (left == nullptr) return nullptr;
    // A term may hold a parenthesized expression that runs through this method again and clears
    // AppendCount, so the outer count waits on a stack. The push comes after the first term, and
    // contextSaved makes sure that only a level that pushed also pops.
    AppendCountStack.push_back(AppendCount);
    contextSaved = true;
    AppendCount = 0;
    StringSizeWarned = 0;
    bool complete = true;
    while (IsAdditiveOperator(Parser->LookaheadToken().LowText)) {
      NextToken();
      const std::string op = CurrentTokenText();
      const uint8_t code = OperatorCode(op);
      if (code == 255) {
        Error(54, CurrentPosition(), op);
        complete = false;
        break;
      }
      TSymbol* right = ParseTerm(target, trueLabel, falseLabel);
      if (right == nullptr) {
        complete = false;
        break;
      }
      // FoldConstants returns nullptr both when there is nothing to fold and when it refuses the
      // constants. Only a risen error count tells the two apart.
      const int32_t errorsBefore = ErrorCount;
      if (TSymbol* folded = FoldConstants(op, left, right)) {
        left = folded;
        continue;
      }
      if (ErrorCount > errorsBefore) {
        // The constants were refused: reported once, not again by the
        // operation.
        complete = false;
        left = nullptr;
        break;
      }
      TSymbol* result = nullptr;
      switch (code) {
        case 3: CompileAdd(result, left, right); break;
        case 4: CompileSub(result, left, right); break;
        case 6: CompileOr(result, left, right); break;
        case 5: CompileXor(result, left, right); break;
        default: break;
      }
      // A scalar result that is reached through an address is replaced by its loaded value, so the
      // next operator in the chain works on the value itself.
      if (result != nullptr && CodeLoadable(SettleLiteralType(result)))
        result = LoadIndirect(result);
      if (result == nullptr) {
        complete = false;
        left = nullptr;
        break;
      }
      left = result;
    }
    if (complete && left != nullptr) left = LoadReachedValue(left);
  } catch (...) {
    Error(6, CurrentPosition());
    left = nullptr;
  }
  // Also runs after an exception, which keeps the stack balanced. EndExpression depends on the
  // count of this level, so it must come before the outer count is put back.
  if (contextSaved) {
    if (AppendCount > 0) EndExpression();
    StringSizeWarned = 0;
    AppendCount = AppendCountStack.back();
    AppendCountStack.pop_back();
  }
  return left;
}

// A value reached through a reference or through a pointer to constant data
// is loaded at the end of a level.
TSymbol* TPascalCompiler::LoadReachedValue(TSymbol* value) {
  // Null and values that are not loadable scalars, such as arrays and records, pass through
  // unchanged. So does a scalar behind an ordinary pointer to variable data: it stays a designator
  // at this point.
  if (value == nullptr || !CodeLoadable(SettleLiteralType(value))) return value;
  if (value->StorageClass == scResult || (value->Referent != nullptr && value->Referent->ByRef))
    return LoadIndirect(value);
  if (value->Referent != nullptr && PointsToConst(value->Referent)) return LoadIndirect(value);
  return value;
}

// Binds tighter than ParseSimpleExpression because that method asks for a whole term on each side:
// in 2 + 3 * 4 the right term is finished as 12 before the addition gives 14.
TSymbol* TPascalCompiler::ParseTerm(TSymbol* target, int32_t& trueLabel, int32_t& falseLabel) {
  try {
    TSymbol* left = ParseFactor(target, trueLabel, falseLabel);
    if (left == nullptr) return nullptr;
    while (IsMultiplicativeOperator(Parser->LookaheadToken().LowText)) {
      NextToken();
      // Not const, unlike in ParseSimpleExpression, since "/" may be rewritten to "div" below.
      std::string op = CurrentTokenText();
      if (OperatorCode(op) == 255) {
        Error(54, CurrentPosition(), op);
        return left;
      }
      TSymbol* right = ParseFactor(target, trueLabel, falseLabel);
      // ParseFactor has already reported the missing operand, so the left side is returned without
      // a further message.
      if (right == nullptr) return left;
      const int32_t errorsBefore = ErrorCount;
      if (TSymbol* folded = FoldConstants(op, left, right)) {
        left = folded;
        continue;
      }
      if (ErrorCount > errorsBefore) return nullptr;
      // "/" stays a real division if either operand or the expected type is floating. With word
      // operands and a word target it becomes "div"; with a float target the same operands are
      // divided as reals. For a by-reference target the type it refers to decides. Constants were
      // offered to FoldConstants with the operator as written.
      if (op == "/") {
        TSymbol* expected = target != nullptr && target->ByRef && target->BaseType != nullptr
                                ? target->BaseType
                                : target;
        const bool floating = IsFloatingCode(SettleLiteralType(left)) ||
                              IsFloatingCode(SettleLiteralType(right)) ||
                              (expected != nullptr && IsFloatingCode(SettleLiteralType(expected)));
        if (!floating) op = "div";
      }
      TSymbol* result = nullptr;
      // Looked up again here because the operator may have just become "div".
      const uint8_t code = OperatorCode(op);
      switch (code) {
        case 0: CompileMul(result, left, right); break;
        case 16:
          // A constant divisor of 0: its floating value, or its integer
          // value for an integer constant (whose bytes are no float).
          if (IsKnownConstant(right) && (IsFloatingCode(SettleLiteralType(right)) ? SymbolFloatValue(right) == 0.0
                                                                                   : SymbolIntValue(right) == 0))
            Error(63, CurrentPosition());
          CompileRealDiv(result, left, right);
          break;
        case 1:
          // The message does not stop the parse: the division is still compiled so that the rest
          // of the expression can be read.
          if (IsKnownConstant(right) && SymbolIntValue(right) == 0) Error(63, CurrentPosition());
          CompileIntDiv(result, left, right);
          break;
        case 2: CompileMod(result, left, right); break;
        case 7: CompileAnd(result, left, right); break;
        case 9: CompileShr(result, left, right); break;
        case 8: CompileShl(result, left, right); break;
        default: break;
      }
      if (result != nullptr && CodeLoadable(SettleLiteralType(result)))
        result = LoadIndirect(result);
      if (result == nullptr) {
        // An operation refused with a message of its own needs no second
        // one.
        if (target != nullptr && ErrorCount == errorsBefore) {
          // The break leaves the loop, not just this branch, so after the message the left operand
          // is still returned. Without a target, or when the operation gave its own message, the
          // term fails with nullptr.
          Error(15, CurrentPosition(), Parser->CurrentToken().MessageText());
          break;
        }
        return nullptr;
      }
      left = result;
    }
    return LoadReachedValue(left);
  } catch (...) {
    Error(15, CurrentPosition(), Parser->CurrentToken().MessageText());
    return nullptr;
  }
}

// Handles the unary operators "@", "+", "-" and "not" in front of a primary; without one it is
// just ParsePrimary plus a message when nothing was found. The operator text and position are
// copied first, because reading the operand moves the current token.
TSymbol* TPascalCompiler::ParseFactor(TSymbol* target, int32_t& trueLabel, int32_t& falseLabel) {
  return Guarded<TSymbol*>("ParseFactor", nullptr, [&]() -> TSymbol* {
    const int32_t errorsBefore = ErrorCount;
    if (!IsUnaryOperator(Parser->LookaheadToken().LowText)) {
      TSymbol* primary = ParsePrimary(target, trueLabel, falseLabel);
      if (primary == nullptr && ErrorCount == errorsBefore) ReportMissingOperand();
      return primary;
    }
    NextToken();
    const std::string op = CurrentTokenText();
    const TSourcePosition opPosition = CurrentPosition();
    TSymbol* nested = nullptr;
    // Unary operators may be stacked, and the inner one is applied first: in - -5 the nested call
    // returns the constant -5 and this level turns it into 5. Each step is recursive and therefore
    // counts against the nesting limit.
    if (IsUnaryOperator(Parser->LookaheadToken().LowText)) {
      TNestingLevel level(*this);
      if (!level.Entered()) return nullptr;
      nested = ParseFactor(target, trueLabel, falseLabel);
    }
    TSymbol* result = nullptr;
    if (op == "@" && nested == nullptr &&
        (Parser->LookaheadToken().FirstOnLine || Parser->LookaheadToken().IsEnd())) {
      // The operand of "@" is on its line: what starts the next line is
      // the next statement.
      const TToken& next = Parser->LookaheadToken();
      Error(ceExpected, opPosition, "variable or routine", next.IsEnd() ? next.MessageText() : "end of line");
    } else if (op == "@") {
      // While the flag is set, ParsePrimary returns the symbol of a routine instead of compiling a
      // call, and it accepts procedures too. It is cleared right after the operand so that later
      // primaries are calls again.
      AddressOfMode = 1;
      TSymbol* operand = nested != nullptr ? nested : ParsePrimary(target, trueLabel, falseLabel);
      AddressOfMode = 0;
      if (operand != nullptr) result = AddressOf(operand, target, 1);
      // The rfind with position 0 is a "starts with" test. A generated name beginning with "?" is
      // replaced by the text as written, such as "@x", so that messages stay readable.
      if (result != nullptr && result != operand && result->Name.rfind('?', 0) == 0)
        SetWrittenName(result, "@" + NameInMessage(operand));
    } else {
      TSymbol* operand = nested != nullptr ? nested : ParsePrimary(target, trueLabel, falseLabel);
      if (op == "+") {
        result = operand;
      } else if (op == "-" && operand != nullptr && ErrorCount == 0) {
        const uint8_t code = SettleLiteralType(operand);
        if (!IsSimpleCode(code) || code == tcBoolean) {
          Error(75, opPosition, "-", NameInMessage(operand));
        } else if (IsKnownConstant(operand)) {
          // Both flags come from the operand's size, so a negated constant keeps the width of the
          // original.
          if (IsFloatingCode(code)) {
            result = NewFloatConstant(operand->Size != 8, operand->Size == 8,
                                      -SymbolFloatValue(operand));
          } else {
            const int64_t value = SymbolIntValue(operand);
            // The smallest 64-bit integer has no positive counterpart and negating it would
            // overflow. The nullptr ends in the missing operand message below.
            result = value == std::numeric_limits<int64_t>::min() ? nullptr
                                                                   : NewIntLiteral(-value);
          }
        } else if (code == tcDouble) {
          // The sign is turned by flipping bit 31 of the stored bits instead of subtracting from
          // zero. For a 32-bit IEEE value, 1.0 is $3F800000 and the xor gives $BF800000, which is
          // -1.0.
          TSymbol* bits = NewTemp();
          bits->OperandClass = ocLong;
          bits->Signedness = sgUnsigned;
          SettleLiteralType(bits);
          Machine->EmitCopy(bits, operand);
          TSymbol* flipped = nullptr;
          TSymbol* mask = NewIntLiteral(0x80000000LL);
          CompileXor(flipped, bits, mask);
          if (flipped != nullptr) {
            // Only the label of the temporary changes here; its bits are already those of the
            // negated number and must not be converted.
            flipped->SetTypeCode(tcDouble);
            flipped->OperandClass = ocDouble;
          }
          result = flipped;
        } else {
          // The remaining simple types are negated as 0 - operand.
          TSymbol* zero = ZeroConstant();
          CompileSub(result, zero, operand);
        }
      } else if (op == "not" && operand != nullptr && ErrorCount == 0) {
        CompileNot(result, operand);
      }
    }
    // Makes sure that a null result does not leave this method silently. If the operand or the
    // operation has already raised the error count, no second message is added.
    if (result == nullptr && ErrorCount == errorsBefore) ReportMissingOperand();
    return result;
  });
}

// The token at fault is still unread, so messages point at the lookahead position. An identifier
// that could not be used is reported as undeclared, and an "else" right after ";" has a message of
// its own.
void TPascalCompiler::ReportMissingOperand() {
  const TToken& next = Parser->LookaheadToken();
  if (next.IsIdentifier())
    Error(ceUndeclared, LookaheadPosition(), next.MessageText());
  else if (next.LowText == "else" && CurrentTokenText() == ";")
    Error(57, LookaheadPosition());
  else
    Error(ceNotIdentifier, LookaheadPosition(), next.MessageText());
}

// Tries the alternatives in a fixed order: cast, procedure, built-in, routine address, call
// through a pointer, then literals, parentheses and ordinary calls, and last a designator. Names
// with a special meaning must be tested before ParseDesignator, which treats whatever it gets as a
// symbol with selectors.
TSymbol* TPascalCompiler::ParsePrimary(TSymbol* target, int32_t& trueLabel, int32_t& falseLabel) {
  return Guarded<TSymbol*>("ParsePrimary", nullptr, [&]() -> TSymbol* {
    TSymbol* result = nullptr;
    TSymbol* routine = nullptr;
    if (OpensDesignator(Parser->LookaheadToken())) {
      if (TSymbol* cast = ParseTypeCast()) return ParseSelectors(cast);
      routine = RoutineNamedByNextToken();
      // A procedure has no value. With a target this is reported as a type mismatch; without one
      // the result is nullptr. Under "@" the test is skipped, as the address of a procedure is
      // allowed.
      if (routine != nullptr && !AddressOfMode && IsProcedure(routine)) {
        NextToken();
        if (target != nullptr) {
          Error(27, CurrentPosition(), "procedure", TypeNameOf(target));
          return routine;
        }
        return nullptr;
      }
      if (IsBuiltinRoutine(Parser->LookaheadToken().LowText)) {
        result = CallBuiltinRoutine();
        if (result == nullptr) return nullptr;
      } else if (AddressOfMode && routine != nullptr) {
        NextToken();
        return routine;
      } else if (routine == nullptr && Parser->LookaheadToken().IsIdentifier()) {
        const std::string& after = Parser->SecondLookaheadToken().LowText;
        // A variable p holding a routine pointer is called by p(...) or p^. The second lookahead
        // token decides this before anything is consumed, so other variables followed by "(" or
        // "^" go on to ParseDesignator untouched.
        if (after == "(" || after == "^") {
          TSymbol* pointer = FindSymbol(Parser->LookaheadToken().Text);
          if (pointer != nullptr && PointerKind(pointer) == pkRoutine) {
            NextToken();
            bool failed = false;
            return CallRoutineSymbol(pointer, failed);
          }
        }
      }
    }
    if (result == nullptr) {
      const TToken& next = Parser->LookaheadToken();
      if (next.IsInteger()) {
        result = ParseNumberLiteral();
      } else if (next.IsFloat()) {
        return ParseNumberLiteral();
      } else if (next.IsString()) {
        result = ParseStringLiteral(target);
      } else if (next.LowText == "(") {
        NextToken();
        // Goes back to the top level, so a comparison is allowed inside parentheses. The closing
        // token is first made current and then checked by Expect.
        result = ParseRelation(target, trueLabel, falseLabel);
        NextToken();
        Expect(")");
      } else if (routine != nullptr) {
        bool failed = false;
        // The routine name is still unread here, so ParseCall is told to step over it.
        result = ParseCall(routine, failed, 0, true, false);
      }
    }
    if (result == nullptr && Parser->LookaheadToken().IsIdentifier()) result = ParseDesignator();
    return result;
  });
}

// ---------------------------------------------------------------------------
// Designators and selectors

TSymbol* TPascalCompiler::ParseDesignator() {
  return Guarded<TSymbol*>("ParseDesignator", nullptr, [&]() -> TSymbol* {
    NextToken();
    const TToken& token = Parser->CurrentToken();
    TSymbol* symbol = FindSymbol(token.Text);
    if (symbol == nullptr) {
      Error(ceUndeclared, CurrentPosition(), token.MessageText());
      return nullptr;
    }
    // The name alone is not enough, as another symbol may also be called Result. In a function Foo
    // only the one whose assembler name is Foo_local_result marks the result as used.
    if (symbol->Name == "Result" && CurrentRoutine != nullptr &&
        symbol->AsmName == CurrentRoutine->Name + "_local_result")
      CurrentRoutine->ResultNamed = true;
    TSymbol* value = ParseSelectors(symbol);
    if (value != nullptr) SettleLiteralType(value);
    return value;
  });
}

// Makes a one-bit view of s without emitting code for a directly stored value. Bit 10 lies in byte
// 10 / 8 = 1 at position 10 % 8 = 2, so the view has the offset of s plus 1 and a name ending in
// ".b2". The caller must have checked that n is within the value.
TSymbol* TPascalCompiler::BitAlias(TSymbol* s, int64_t n) {
  TSymbol* alias = NewPoolSymbol();
  alias->Assign(*s);
  alias->SetTypeCode(tcSBit);
  alias->Size = 0;
  alias->BitWidth = 1;
  alias->Offset = s->Offset + static_cast<int32_t>(n / 8);
  alias->BitPos = static_cast<int32_t>(n % 8);
  alias->StorageClass = scGlobal;
  alias->OperandClass = ocSBit;
  alias->Linkage = lkNone;
  alias->Owner = s;
  alias->Name += ".b" + std::to_string(n % 8);
  alias->AsmName += ".b" + std::to_string(n % 8);
  if (s->Referent != nullptr && n / 8 != 0) {
    // A value reached through an address: the bit's byte is reached
    // through the address of that byte. A by-reference parameter standing
    // for the address gives the address it holds, unless it holds a pointer
    // that is itself to be followed.
    TSymbol* address = s->Referent;
    const TSymbol* referenced = address->ByRef ? address->BaseType : nullptr;
    const bool holdsAddress =
        address->ByRef && (referenced == nullptr || referenced->TypeCode != tcPointer);
    // Saved and put back by hand, so the setting applies to this one address calculation only.
    const uint8_t expansion = Machine->NoIndirectExpansion;
    if (holdsAddress) Machine->NoIndirectExpansion = 1;
    alias->Referent = AddressPastBytes(address, static_cast<int32_t>(n / 8), *TypeByte);
    Machine->NoIndirectExpansion = expansion;
    // The address has already been moved by n / 8 bytes. Leaving the offset raised as well would
    // count them twice.
    alias->Offset = s->Offset;
  }
  return alias;
}

TSymbol* TPascalCompiler::EmitBitTest(TSymbol* value, TSymbol* bitNumber) {
  // result := 0; if (value and (1 shl n)) <> 0 then result := 1
  BeginExpression(nullptr);
  // The 1 takes the type of the tested value, which makes the mask just as wide. For a 16-bit
  // value and n = 10 the mask is $0400, which would be lost in a byte. The kind, value and
  // by-reference flag are set after the type has been copied, so the symbol stays a plain literal.
  TSymbol* one = NewPoolSymbol();
  one->Assign(*NewIntLiteral(1));
  one->CopyTypeFrom(*value);
  one->SetKind(skLiteral);
  one->SetIntValue(1);
  one->Name = "1";
  one->AsmName = "1";
  one->ByRef = false;
  TSymbol* mask = nullptr;
  TSymbol* n = bitNumber;
  CompileShl(mask, one, n);
  TSymbol* result = NewTemp();
  SettleLiteralType(result);
  // The zero is stored before the test, because the jump goes past the only other store.
  Machine->EmitCopy(result, ZeroConstant());
  TSymbol* masked = nullptr;
  TSymbol* v = value;
  if (mask != nullptr) CompileAnd(masked, v, mask);
  const int32_t skip = CodeGen->NewLabel();
  Machine->EmitCondJump(masked, nullptr, opNot, skip);
  Machine->EmitCopy(result, NewIntLiteral(1));
  Machine->EmitLabel(skip);
  EndExpression();
  return result;
}

// Follows whatever comes after a value: first the selectors of structured types and pointers, then
// a call if they end at a routine, then a bit selection on a simple value. ParseCall passes its
// own result back through here, so a selector may also follow a call. Without a fitting selector s
// is returned unchanged.
TSymbol* TPascalCompiler::ParseSelectors(TSymbol* s) {
  return Guarded<TSymbol*>("ParseSelectors", nullptr, [&]() -> TSymbol* {
    if (s == nullptr) return nullptr;
    uint8_t code = SettleLiteralType(s);
    const std::string next = Parser->LookaheadToken().LowText;
    const bool structured =
        code == tcArray || code == tcRecord || code == tcUnion || code == tcPointer;
    if (structured && (next == "." || next == "[" || next == "^" ||
                       (next == "(" && PointerKind(s) == pkRoutine))) {
      TSymbol* designator = s;
      TSymbol* reached = ApplySelectors(designator, s);
      if (reached == nullptr) return nullptr;
      if (reached->Kind == skFunction || SettleLiteralType(reached) == tcRoutine) {
        bool failed = false;
        // A routine reached through a pointer is called through that pointer, any other directly.
        // Its name has already been read, hence no advance.
        TSymbol* value = reached->Referent != nullptr ? CallRoutineSymbol(reached, failed)
                                                       : ParseCall(reached, failed, 0, false, false);
        // As the target of a statement the call is the whole statement and leaves no value to
        // assign to.
        if (StatementDesignator && !InRelation) return nullptr;
        return value;
      }
      s = reached;
      code = SettleLiteralType(s);
    }

    if (Parser->LookaheadToken().LowText != "." || !IsSimpleCode(code) || !BitSelectEnabled ||
        StatementDesignator)
      return s;

    // Bit selection: s "." n
    TByteRestore restore(BitSelectEnabled);
    // Switched off while the bit number is read, so a second "." is not taken as a bit selection
    // on the number itself. The guard switches it back on every return.
    BitSelectEnabled = 0;
    NextToken();
    Expect(".");
    const TSourcePosition dotPosition = CurrentPosition();
    int32_t none1 = 0, none2 = 0;
    // The bit number is a primary, not a full expression: x.1 + 2 takes bit 1 and then adds 2, and
    // a computed number needs parentheses, as in x.(i + 1).
    TSymbol* n = ParsePrimary(NewTemp(), none1, none2);
    if (n == nullptr) return nullptr;
    const uint8_t nc = SettleLiteralType(n);
    if (!IsIntegralOrCharCode(nc)) {
      Error(ceExpected, CurrentPosition(), "integral type", TypeCodeName(nc));
      return nullptr;
    }
    const bool sConstant = IsKnownConstant(s);
    const bool nConstant = IsKnownConstant(n);
    // For a by-reference parameter the size of the type it refers to counts, not that of the
    // parameter. A 2-byte value has bits 0 to 15.
    TSymbol* base = s->ByRef && s->BaseType != nullptr ? s->BaseType : s;
    const int64_t bits = 8 * static_cast<int64_t>(base->Size);
    if (sConstant && nConstant) {
      const int64_t bit = SymbolIntValue(n);
      if (bit < 0 || bit >= bits) {
        Error(ceOutOfRange, dotPosition, NameInMessage(n));
        return nullptr;
      }
      // Two constants need no code: 10.3 as value and bit gives (10 >> 3) & 1 = 1. The unsigned
      // type keeps the shift free of sign bits.
      const uint64_t value = static_cast<uint64_t>(SymbolIntValue(s));
      return NewIntLiteral(static_cast<int64_t>((value >> bit) & 1));
    }
    if (nConstant) {
      const int64_t bit = SymbolIntValue(n);
      if (s->ByRef && s->BaseType != nullptr) {
        // The value the parameter refers to, loaded into a temporary.
        TSymbol* value = NewTemp();
        value->CopyTypeFrom(*s->BaseType);
        // The copied type may bring along attributes of the original's storage. The temporary is
        // an ordinary variable, so they are cleared.
        value->ByRef = false;
        value->Qualifier = qfNone;
        value->Volatile = false;
        value->Distance = dsDefault;
        value->Space = spDefault;
        Machine->EmitCopy(value, s);
        s = value;
      } else if (s->Referent != nullptr && PointsToConst(s->Referent) && CodeLoadable(code)) {
        // Constant data (in flash, say) is read whole into a temporary
        // whose bit is then taken, as every other read of it is (not cut
        // to the width of the target, which the bit's byte may lie beyond).
        BeginExpression(nullptr);
        s = LoadIndirect(s);
        EndExpression();
      }
      if (bit < 0 || bit >= bits) {
        Error(ceOutOfRange, dotPosition, NameInMessage(n));
        return nullptr;
      }
      return BitAlias(s, bit);
    }
    // Constants are first copied into a temporary of the same type, so that EmitBitTest works on a
    // variable.
    if (sConstant || (s->IsConstant() && IsExternalSymbol(s))) {
      TSymbol* copy = NewTemp();
      copy->CopyTypeFrom(*s);
      Machine->EmitCopy(copy, s);
      s = copy;
    }
    return EmitBitTest(s, n);
  });
}

TSymbol* TPascalCompiler::IndexTypeOf(TSymbol* array) {
  TSymbol* a = ArrayTypeOf(array);
  if (a == nullptr || !a->ArrayBounds) return TypeWord;
  if (array->ByRef && IsCharArray(array) && a->ArrayBounds->Count == 0) return TypeWord;
  const int64_t low = a->ArrayBounds->Low;
  const int64_t high = a->ArrayBounds->High;
  if (low >= 0) return high < 256 ? TypeByte : high > 65535 ? TypeDWord : TypeWord;
  if (low >= -128) return high < 128 ? TypeShort : high > 32767 ? TypeLongInt : TypeInteger;
  return (low < -32768 || high > 32767) ? TypeLongInt : TypeInteger;
}

// Returns the index counted from zero, with the low bound already subtracted: for bounds 5..10 the
// constant index 7 becomes the literal 2, while a variable index gets a subtraction in the
// generated code. The result is nullptr if the index is refused.
TSymbol* TPascalCompiler::ParseIndex(TSymbol* array) {
  return Guarded<TSymbol*>("ParseIndex", nullptr, [&]() -> TSymbol* {
    // The index is a value even inside a statement's target: its bit views
    // and calls are read as on a right-hand side.
    TByteRestore designator(StatementDesignator);
    StatementDesignator = 0;
    TSymbol* t = NewTemp();
    TSymbol* type = IndexTypeOf(array);
    t->OperandClass = type->OperandClass;
    t->Signedness = type->Signedness;
    SettleLiteralType(t);
    BeginExpression(t);
    int32_t none1 = 0, none2 = 0;
    TSymbol* e = ParseRelation(t, none1, none2);
    TSymbol* index = nullptr;
    if (e != nullptr) {
      const uint8_t code = SettleLiteralType(e);
      if (!IsIntegralOrCharCode(code))
        Error(ceExpected, CurrentPosition(), "integral type", TypeCodeName(code));
      // This is the total count, so no index is built once an error of any kind is on record,
      // including the type message just above.
      if (ErrorCount == 0) {
        TSymbol* a = ArrayTypeOf(array);
        const int64_t low = a != nullptr && a->ArrayBounds ? a->ArrayBounds->Low : 0;
        const int64_t high = a != nullptr && a->ArrayBounds ? a->ArrayBounds->High : 0;
        // An open character array has no known upper bound, so its constant indexes are not
        // checked against the range.
        const bool open = array->ByRef && IsCharArray(array) &&
                          (a == nullptr || !a->ArrayBounds || a->ArrayBounds->Count == 0);
        if (IsKnownConstant(e)) {
          const int64_t value = SymbolIntValue(e);
          if (!open && (value < low || value > high))
            Error(ceOutOfRange, CurrentPosition(), NameInMessage(e));
          else
            index = NewIntLiteral(value - low);
        } else {
          TSymbol* lowBound = NewIntLiteral(low);
          CompileSub(index, e, lowBound);
        }
      }
    }
    EndExpression();
    return index;
  });
}

// ---------------------------------------------------------------------------
// Calls

TSymbol* TPascalCompiler::ParseCall(TSymbol* routine, bool& failed, int32_t callKind,
                                    bool advance, bool argumentsParsed) {
  failed = false;
  try {
    TSymbol* holder = RoutineOf(routine);
    if (routine == nullptr || holder == nullptr || !holder->Routine) return nullptr;
    if (callKind != 1 && advance) NextToken();
    const TSymbolList* params = holder->Routine->Params ? holder->Routine->Params.get() : nullptr;
    int32_t callNumber;
    if (params == nullptr || params->empty()) {
      // Without parameters both Foo and Foo() are accepted. The "(" is consumed only if ")"
      // follows at once; anything else is left unread.
      if (Parser->LookaheadToken().LowText == "(" &&
          Parser->SecondLookaheadToken().LowText == ")") {
        NextToken();
        NextToken();
      }
      callNumber = Machine->NextId();
    } else {
      if (!argumentsParsed) {
        NextToken();
        Expect("(");
      }
      ++CallDepth;
      PassParameters(*params);
      --CallDepth;
      // Read after the arguments have been passed, since these may contain calls of their own.
      callNumber = CurrentCallNumber;
      if (!argumentsParsed) {
        NextToken();
        Expect(")");
      }
    }
    if (SsaEnabled && callKind != 1 && CurrentRoutine != nullptr) {
      if (TSymbol* caller = RoutineOf(CurrentRoutine)) caller->AddCallee(routine);
    }
    TSymbol* value = NewResultSymbol(routine);
    const uint8_t code = SettleLiteralType(value);
    // An array, record or union is returned through memory: the caller provides a hidden variable,
    // for a routine GetRec named GetRec_complex_val, and hands over its address. The address is
    // set up after the arguments and before the call is emitted, and the hidden variable then
    // stands for the result.
    if (code != tcVoid && (code == tcArray || code == tcRecord || code == tcUnion)) {
      TSymbol* hidden = NewPoolSymbol();
      hidden->CopyTypeFrom(*value);
      hidden->Members = value->Members;
      hidden->Name = routine->Name + "_complex_val";
      hidden->AsmName = "_" + routine->Name + "_complex_val";
      hidden->StorageClass = scTemporary;
      hidden->IsCompanion = true;
      hidden->SetKind(skVariable);
      hidden->Public = false;
      // The hidden variable is given the source range of the calling routine, as it has no
      // declaration of its own.
      if (CurrentRoutine != nullptr) {
        hidden->SourceFile = CurrentRoutine->SourceFile;
        hidden->StartLine = CurrentRoutine->StartLine;
        hidden->StartColumn = CurrentRoutine->StartColumn;
        hidden->EndLine = CurrentRoutine->EndLine;
        hidden->EndColumn = CurrentRoutine->EndColumn;
      }
      // The request applies only to the next address calculation and is cleared before the call is
      // emitted.
      EmitAddressRequest = 1;
      TSymbol* address = AddressOf(hidden, nullptr, 0);
      EmitAddressRequest = 0;
      SetupResultRegister(address);
      value = hidden;
    }
    Machine->EmitCallTagged(value, routine, CallSignatureText(routine), callNumber);
    return ParseSelectors(value);
  } catch (const std::exception& e) {
    ReportFailure("ParseCall", &e);
  } catch (...) {
    ReportFailure("ParseCall", nullptr);
  }
  failed = true;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Literals

TSymbol* TPascalCompiler::ParseNumberLiteral() {
  // Reads floats, binary numbers with "%", hexadecimal ones with "$" or "0x", and decimals. %1010
  // gives 10, and $1F and 0x1F both give 1 * 16 + 15 = 31. Numbers that are malformed or too large
  // are reported and give nullptr.
  return Guarded<TSymbol*>("ParseNumberLiteral", nullptr, [&]() -> TSymbol* {
    NextToken();
    const TToken& token = Parser->CurrentToken();
    const std::string text = token.Text;
    TSymbol* literal = nullptr;
    if (token.IsFloat()) {
      const double value = std::strtod(text.c_str(), nullptr);
      return NewFloatConstant(true, false, value);
    }
    if (!text.empty() && text[0] == '%') {
      const std::string digits = text.substr(1);
      // The limit is on the number of digits, so leading zeros count as well.
      if (digits.size() > 32) {
        Error(ceOutOfRange, CurrentPosition(), digits);
        return nullptr;
      }
      literal = NewIntLiteral(BinaryTextToInt(digits));
      SettleLiteralType(literal);
      return literal;
    }
    unsigned base = 10;
    size_t i = 0;
    if (!text.empty() && text[0] == '$') {
      base = 16;
      i = 1;
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      base = 16;
      i = 2;
    }
    // A prefix without digits, such as a lone "$", is invalid.
    bool valid = i < text.size();
    bool overflow = false;
    uint64_t value = 0;
    for (; i < text.size() && valid; ++i) {
      const char c = text[i];
      // 99 is above both bases, so a character that is no digit fails the same test as a digit too
      // large for the base, such as the A in the decimal 8A.
      unsigned digit = 99;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      if (digit >= base) {
        valid = false;
        break;
      }
      // The loop goes on after an overflow, so a wrong character further on is still found and
      // reported as such instead of as a range error.
      if (__builtin_mul_overflow(value, base, &value) ||
          __builtin_add_overflow(value, digit, &value))
        overflow = true;
    }
    if (!valid) {
      Error(ceExpected, CurrentPosition(), "integral constant", text);
      return nullptr;
    }
    // Values of 2^63 and more have no integer type of the language.
    if (overflow || value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      Error(ceOutOfRange, CurrentPosition(), text);
      return nullptr;
    }
    // Beyond 32 bits no integer type holds it: reported once, as written.
    if ((value >> 32) != 0) {
      Error(ceOutOfRange, CurrentPosition(), text);
      return nullptr;
    }
    literal = NewIntLiteral(static_cast<int64_t>(value));
    SettleLiteralType(literal);
    return literal;
  });
}

// The "one-at-a-time" hash with its shifts written as products: 1025 is 1 + 2^10, 9 is 1 + 2^3 and
// 32769 is 1 + 2^15. Unsigned arithmetic wraps at 32 bits, which the mixing relies on. Characters
// are read as unsigned, so the result does not depend on the signedness of char. An empty text
// gives 0.
uint32_t TPascalCompiler::StringHash(std::string_view text) {
  uint32_t a = 0;
  for (unsigned char c : text) {
    a = (a + c) * 1025u;
    a ^= a >> 6;
  }
  a *= 9u;
  a ^= a >> 11;
  a *= 32769u;
  return a;
}

// Makes either a string or a character constant. Text of two or more characters is a string, and
// so is shorter text when the target is an array. Otherwise a single character becomes its code,
// so "A" for a char target is the constant 65.
TSymbol* TPascalCompiler::ParseStringLiteral(TSymbol* target) {
  try {
    NextToken();
    std::string text;
    for (char c : Parser->CurrentToken().Text)
      if (c != '"') text += c;
    const size_t n = text.size();
    TSymbol* result = nullptr;
    // For a by-reference target the type it refers to decides whether an array is expected.
    const bool arrayTarget =
        target != nullptr && SettleLiteralType(target->ByRef && target->BaseType ? target->BaseType
                                                                                : target) == tcArray;
    if (n > 1 || arrayTarget) {
      const std::string hash = std::to_string(static_cast<int32_t>(StringHash(text)));
      result = FindSymbol("?{??}(?!)!!?" + text + hash);
      if (result == nullptr) {
        result = NewStringLiteral(text);
        result->Name = "?" + text + hash;
        result->AsmName = text;
        result->SourceFile = MessageFileName;
        result->SetKind(skLiteral);
        SettleLiteralType(result);
      }
    } else {
      // The cast keeps codes above 127 positive. Empty text gives the character with code 0.
      const unsigned char code = n == 1 ? static_cast<unsigned char>(text[0]) : 0;
      result = NewPoolSymbol();
      result->Assign(*NewIntLiteral(code));
      result->OperandClass = ocChar;
      // The type code copied from the integer literal is cleared before the type is settled again
      // with the character operand class in place.
      result->SetTypeCode(tcNone);
      result->Name = std::to_string(code);
      result->AsmName = result->Name;
      SettleLiteralType(result);
    }
    result->Owner = CurrentRoutine;
    result->Public = false;
    return result;
  } catch (...) {
    Error(8, CurrentPosition(), Parser->CurrentToken().MessageText());
    return nullptr;
  }
}

}  // namespace qb
