// Statements: assignments and calls, labels, if, while, do-loop, for,
// select case, break and continue, asm blocks and nop.
#include <algorithm>

#include "compiler/frontend/compiler.h"
#include "compiler/frontend/operator_classes.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb {

namespace {

// The two range tests depend on the order of the type codes: a code inserted between tcByte and
// tcDouble, or between tcSBit and tcBoolean, is accepted as a condition or selector too.
bool CodeSimpleOrPointer(uint8_t c) {
  return (c >= tcByte && c <= tcDouble) || (c >= tcSBit && c <= tcBoolean) || c == tcPointer;
}

// The label list is created on first use, so a caller that gets a content may use Labels without a
// test. The result is null when there is no routine or it has no content.
TFuncContent* RoutineContent(TSymbol* routine) {
  TSymbol* holder = RoutineOf(routine);
  if (holder == nullptr || !holder->Routine) return nullptr;
  if (!holder->Routine->Labels) holder->Routine->Labels = std::make_shared<TNamedLabelList>();
  return holder->Routine.get();
}

// Pops the loop's entries of the break and continue stacks on every way out.
class TLoopLabels {
 public:
  // Both stacks grow together, so their last entries belong to the same innermost loop.
  // ParseStatement reads those entries for "break" and "continue".
  TLoopLabels(std::vector<int32_t>& breaks, std::vector<int32_t>& continues, int32_t exit,
              int32_t next)
      : breaks_(breaks), continues_(continues) {
    breaks_.push_back(exit);
    continues_.push_back(next);
  }
  // Runs on early returns and exceptions as well, so a loop that fails to parse leaves no label
  // behind for the code after it. The tests for empty stacks are needed because pop_back on an
  // empty vector is undefined.
  ~TLoopLabels() {
    if (!breaks_.empty()) breaks_.pop_back();
    if (!continues_.empty()) continues_.pop_back();
  }
  // A copy would pop the same entries a second time, hence no copying.
  TLoopLabels(const TLoopLabels&) = delete;
  TLoopLabels& operator=(const TLoopLabels&) = delete;

 private:
  std::vector<int32_t>& breaks_;
  std::vector<int32_t>& continues_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Statement lists and conditions

int32_t TPascalCompiler::ParseStatementsUntil(std::initializer_list<std::string_view> stopWords,
                                              int32_t breakLabel, int32_t continueLabel) {
  int32_t result = 0;
  for (;;) {
    const TToken& next = Parser->LookaheadToken();
    if (next.IsEnd() || ErrorCount > 0) break;
    // The stop word is only looked at, not consumed: the caller reads it and so can tell "else"
    // from "end".
    if (std::find(stopWords.begin(), stopWords.end(), next.LowText) != stopWords.end()) break;
    const int32_t before = next.Offset;
    result += ParseStatement(breakLabel, continueLabel);
    // A statement that read nothing and reported nothing cannot be parsed
    // any further here.
    if (Parser->LookaheadToken().Offset == before && ErrorCount == 0 &&
        !Parser->LookaheadToken().IsEnd()) {
      ReportMissingOperand();
      break;
    }
  }
  return result;
}

TSymbol* TPascalCompiler::ParseCondition() {
  // The flag tells the expression parser that it reads a condition and is cleared again before
  // returning. The value is also left in ConditionValue, so each nested condition overwrites the
  // one before.
  InCondition = 1;
  RelationCount = 0;
  BeginExpression(nullptr);
  int32_t none1 = 0, none2 = 0;
  TSymbol* value = ParseRelation(nullptr, none1, none2);
  if (value != nullptr) value = LoadIndirect(value);
  EndExpression();
  ConditionValue = value;
  InCondition = 0;
  return value;
}

// ---------------------------------------------------------------------------
// Dispatch

int32_t TPascalCompiler::ParseStatement(int32_t breakLabel, int32_t continueLabel) {
  TNestingLevel level(*this);
  // Nested blocks come back here through ParseStatementsUntil, so the depth is checked on each
  // entry. When the level is refused, no token is read.
  if (!level.Entered()) return 1;
  return Guarded<int32_t>("ParseStatement", 1, [&]() -> int32_t {
    TSymbol* routine = nullptr;
    // 1. Casts, routines and built-in routines.
    if (OpensDesignator(Parser->LookaheadToken())) {
      // The order matters: a cast is tried first, then a built-in routine, then a routine name. A
      // routine found here is only remembered; its call is parsed in step 7, after the keywords.
      TSymbol* target = ParseTypeCast();
      if (target != nullptr) target = ParseSelectors(target);
      if (target == nullptr && IsBuiltinRoutine(Parser->LookaheadToken().LowText)) {
        target = CallBuiltinRoutine();
        // A built-in routine that yields no symbol is a complete statement already.
        if (target == nullptr) return 0;
      } else if (target == nullptr) {
        routine = RoutineNamedByNextToken();
      }
      if (target != nullptr) {
        // Without "=" the cast, selector or built-in call stands alone as a statement, and its
        // result is dropped.
        if (Parser->LookaheadToken().LowText != "=") return 0;
        NextToken();
        // The value of a cast or selector target is read as that of a plain
        // variable: a comparison is a value there too.
        InAssignment = 1;
        BeginExpression(target);
        int32_t none1 = 0, none2 = 0;
        TSymbol* value = ParseRelation(target, none1, none2);
        int32_t result = 0;
        if (ErrorCount == 0 && value != nullptr) result = Assign(target, value);
        EndExpression();
        InCondition = 0;
        InAssignment = 0;
        return result;
      }
    }
    const TToken& next = Parser->LookaheadToken();
    const std::string word = next.LowText;
    const std::string& after = Parser->SecondLookaheadToken().LowText;

    // 2. A label is placed.
    if (next.IsLabel()) {
      NextToken();
      const std::string name = CurrentTokenText();
      if (Parser->LookaheadToken().LowText == ":") NextToken();
      // Outside a routine there is no list to hold the label, so its name and colon are read and
      // nothing is emitted.
      TFuncContent* content = RoutineContent(CurrentRoutine);
      if (content == nullptr) return 0;
      const int32_t at = content->IndexOfLabel(name);
      int32_t number;
      if (at < 0) {
        // First mention of the name: the label is created and marked as placed at once, with 0 as
        // its state.
        number = CodeGen->NewNamedLabel(name);
        content->Labels->push_back({name, number});
        LabelList->SetObject(number, 0);
      } else {
        number = (*content->Labels)[static_cast<size_t>(at)].Number;
        // State 0 means placed, so "again:" written twice in one routine is reported the second
        // time. A label that is listed with another state was mentioned before its place and is
        // settled here.
        if (LabelList->Objects(number) == 0) {
          Error(ceRedeclared, CurrentPosition(), name, CurrentRoutine->Name);
          return 0;
        }
        LabelList->SetObject(number, 0);
      }
      Machine->EmitLabel(number);
      return 0;
    }
    // 3. The block ends.
    if (word == "end" && (after == "." || after == "sub")) return 0;
    // 4. "until" belongs to "loop".
    if (word == "until") {
      if (CurrentTokenText() != "loop") Error(ceExpected, LookaheadPosition(), "loop", next.MessageText());
      return 0;
    }
    // 5. Variables: assignments and calls through routine pointers.
    if (routine == nullptr && next.IsIdentifier()) {
      // An identifier that is not found is no error yet; it falls through the keyword tests and is
      // reported in step 10 if nothing else claims it.
      if (TSymbol* symbol = FindSymbol(next.Text)) {
        // Only "(" or "^" after a routine pointer makes a call. With "=" after it, the pointer
        // itself is assigned by ParseAssignmentOrCall.
        if ((after == "(" || after == "^") && PointerKind(symbol) == pkRoutine) {
          NextToken();
          bool failed = false;
          CallRoutineSymbol(symbol, failed);
          return failed ? 1 : 0;
        }
        return ParseAssignmentOrCall();
      }
    }
    // 6. Keywords.
    if (word == "if") return ParseIf(breakLabel, continueLabel);
    if (word == "asm") return ParseAsmBlock();
    if (word == "select") return ParseSelectStatement(breakLabel, continueLabel);
    if (word == "gosub") {
      ParseGosub();
      return 0;
    }
    if (word == "return") {
      EmitReturnInstruction();
      return 0;
    }
    if (word == "while") return ParseWhile(breakLabel, continueLabel);
    if (word == "do") {
      ParseDoLoop(breakLabel, continueLabel);
      return 0;
    }
    if (word == "for") {
      ParseFor(breakLabel, continueLabel);
      return 0;
    }
    if (word == "exit") {
      NextToken();
      // Handlers are found by the position of the name in BuiltinNames, so both lists must run in
      // parallel. If there is no handler for "exit", a jump to the routine's exit label takes its
      // place, and outside a routine nothing is emitted.
      const auto found = std::find(BuiltinNames.begin(), BuiltinNames.end(), "exit");
      const size_t index = static_cast<size_t>(found - BuiltinNames.begin());
      if (found != BuiltinNames.end() && index < BuiltinHandlers.size() && BuiltinHandlers[index])
        BuiltinHandlers[index]();
      else if (CurrentRoutine != nullptr)
        Machine->EmitGoto(CurrentRoutine->ExitLabel);
      return 0;
    }
    if (word == "break") {
      NextToken();
      // The target comes from the stack, not from breakLabel. That is why "if" can pass 0 to its
      // statements and "select case" its own labels: a "break" inside either still leaves the
      // enclosing loop. An empty stack gives 0, which EmitBreak reports.
      EmitBreak(BreakLabels.empty() ? 0 : BreakLabels.back());
      return 0;
    }
    if (word == "continue") {
      NextToken();
      EmitContinue(ContinueLabels.empty() ? 0 : ContinueLabels.back());
      return 0;
    }
    // 7. A routine call.
    if (routine != nullptr) {
      bool failed = false;
      ParseCall(routine, failed, 0, true, false);
      return failed ? 1 : 0;
    }
    // 8. goto.
    if (word == "goto") {
      NextToken();
      ParseGoto();
      return 0;
    }
    // 9. A name followed by ":" that is not a label.
    if (after == ":") {
      // The name and the colon are skipped and the statement behind them is parsed by recursion,
      // which counts as one more nesting level.
      NextToken();
      Expect(":");
      return ParseStatement(breakLabel, continueLabel);
    }
    // 10. and 11.
    if (next.IsIdentifier()) {
      Error(ceUndeclared, LookaheadPosition(), next.MessageText());
    } else if (word == "else" && CurrentTokenText() == ";") {
      Error(57, LookaheadPosition());
    } else {
      Error(ceNotIdentifier, LookaheadPosition(), next.MessageText());
    }
    return 0;
  });
}

// ---------------------------------------------------------------------------
// Assignments

int32_t TPascalCompiler::ParseAssignmentOrCall() {
  return Guarded<int32_t>("ParseAssignmentOrCall", 1, [&]() -> int32_t {
    // The flag covers this one designator only; the designators inside the value are read with it
    // cleared.
    StatementDesignator = 1;
    TSymbol* target = ParseDesignator();
    StatementDesignator = 0;
    if (target == nullptr) return 0;
    // A routine name without "=" is a call: through CallRoutineSymbol when the target has a
    // Referent, otherwise directly through ParseCall. Whatever else is not assignable is reported,
    // and parsing goes on to the value.
    if (!target->Assignable) {
      if ((target->Kind == skFunction || target->TypeCode == tcRoutine) &&
          Parser->LookaheadToken().LowText != "=") {
        bool failed = false;
        if (target->Referent != nullptr) CallRoutineSymbol(target, failed);
        else ParseCall(target, failed, 0, false, false);
        return failed ? 1 : 0;
      }
      Error(25, CurrentPosition());
    }
    // A target refused here is not stored to, so that the store reports the
    // fault no second time; the value is still read.
    bool refused = !target->Assignable;
    // ForVariables holds the control variables of the loops being parsed, so assigning to one
    // inside its own loop is an error.
    if (std::find(ForVariables.begin(), ForVariables.end(), target) != ForVariables.end()) {
      Error(49, CurrentPosition());
      refused = true;
    }
    if (ErrorCount == 0) target->Assigned = true;
    // The "." is still unread here; ParseBitAssignment consumes it and sets and clears the
    // assignment flags itself.
    if (Parser->LookaheadToken().LowText == "." && BitSelectEnabled)
      return ParseBitAssignment(target);

    InAssignment = 1;
    NextToken();
    Expect("=");
    BeginExpression(target);
    int32_t none1 = 0, none2 = 0;
    TSymbol* value = ParseRelation(target, none1, none2);
    int32_t result = 0;
    // A variable assigned to itself needs no code, unless it is volatile
    // (every I/O register is): that one is read and written, as a flag
    // register is cleared by writing back the ones read from it.
    const bool isVolatile =
        target->Volatile || target->Qualifier == qfVolatile || target->Qualifier == qfConstVolatile;
    if (value != nullptr && (value != target || isVolatile) && !refused) {
      // Values of complex types go to Assign as they are; the others are loaded through their
      // pointer first.
      if (!IsComplexCode(SettleLiteralType(value))) value = LoadIndirect(value);
      result = Assign(target, value);
    }
    EndExpression();
    InCondition = 0;
    InAssignment = 0;
    return result;
  });
}

int32_t TPascalCompiler::ParseBitAssignment(TSymbol* target) {
  // target "." n "=" value
  TSymbol* alias = nullptr;
  // At most one of alias and bitNumber is set: alias for a constant bit number, bitNumber for one
  // known only at run time. After an error both stay null, so the value is still read but no code
  // is emitted for it.
  TSymbol* bitNumber = nullptr;
  {
    // Bit selection is off while the bit number is read. The early return, the exception path and
    // the normal path each restore the saved value, and a new way out has to do the same.
    const uint8_t saved = BitSelectEnabled;
    BitSelectEnabled = 0;
    try {
      NextToken();
      const TSourcePosition dotPosition = CurrentPosition();
      int32_t none1 = 0, none2 = 0;
      TSymbol* n = ParsePrimary(NewTemp(), none1, none2);
      const uint8_t code = n != nullptr ? SettleLiteralType(n) : tcNone;
      if (n == nullptr) {
        BitSelectEnabled = saved;
        return 1;
      }
      if (!IsIntegralOrCharCode(code)) {
        Error(ceExpected, CurrentPosition(), "integral type", TypeCodeName(code));
      } else if (!IsKnownConstant(n)) {
        bitNumber = n;
      } else {
        // For a by-reference parameter the size that counts is that of the variable behind it, not
        // that of the pointer.
        TSymbol* base = target->ByRef && target->BaseType != nullptr ? target->BaseType : target;
        SettleLiteralType(base);
        const int64_t bit = SymbolIntValue(n);
        // The bit must lie inside the variable: with a Size of 2 the numbers 0 to 15 pass and 16
        // is reported at the dot.
        if (bit < 0 || bit >= 8 * static_cast<int64_t>(base->Size)) {
          Error(ceOutOfRange, dotPosition, NameInMessage(n));
        } else if (target->ByRef) {
          // The bit of the memory the parameter points to.
          const uint8_t expansion = Machine->NoIndirectExpansion;
          Machine->NoIndirectExpansion = 1;
          // The copy stands for the memory behind the parameter: it has the base type and the
          // parameter's names, is no longer by reference, and leads back to the parameter through
          // Referent.
          TSymbol* copy = NewPoolSymbol();
          copy->Assign(*base);
          copy->Name = target->Name;
          copy->AsmName = target->AsmName;
          copy->ByRef = false;
          copy->Referent = target;
          copy->SetVolatile(true);
          alias = BitAlias(copy, bit);
          Machine->NoIndirectExpansion = expansion;
        } else {
          alias = BitAlias(target, bit);
        }
      }
    } catch (...) {
      BitSelectEnabled = saved;
      throw;
    }
    BitSelectEnabled = saved;
  }

  InAssignment = 1;
  NextToken();
  Expect("=");
  BeginExpression(target);
  int32_t none1 = 0, none2 = 0;
  TSymbol* value = ParseRelation(target, none1, none2);
  // A variable given to one of its own bits is no assignment to itself: the
  // bit takes the value's lowest bit like that of any other value.
  if (value != nullptr) {
    if (alias != nullptr) {
      // An alias that has a Referent is written with EmitSetBit; other aliases are ordinary
      // targets for Assign.
      if (alias->Referent != nullptr) Machine->EmitSetBit(alias, LoadIndirect(value));
      else Assign(alias, LoadIndirect(value));
    } else if (bitNumber != nullptr) {
      TSymbol* typed = target->ByRef && target->BaseType != nullptr ? target->BaseType : target;
      SettleLiteralType(typed);
      // The 1 takes the variable's type so that the mask is as wide as the variable. Bit 9 of a
      // two-byte variable needs 1 shl 9 = 512, which does not fit in a byte.
      auto typedOne = [&]() {
        TSymbol* one = NewPoolSymbol();
        one->Assign(*NewIntLiteral(1));
        one->CopyTypeFrom(*typed);
        one->ByRef = false;
        one->SetKind(skLiteral);
        one->SetIntValue(1);
        one->Name = "1";
        one->AsmName = "1";
        return one;
      };
      TSymbol* one = typedOne();
      TSymbol* n = bitNumber;
      TSymbol* mask = nullptr;
      CompileShl(mask, one, n);
      if (IsKnownConstant(value)) {
        // Sets or clears the bit as SetBit and ClearBit do.
        TSymbol* t = target;
        TSymbol* changed = nullptr;
        // Only the lowest bit of a constant counts, so 3 sets the bit and 2 clears it. With bit 3
        // of a byte the mask is 8: setting ors with 8, clearing ands with the inverted mask, 247.
        if ((SymbolIntValue(value) & 1) != 0) {
          CompileOr(changed, t, mask);
        } else {
          TSymbol* inverted = nullptr;
          CompileNot(inverted, mask);
          CompileAnd(changed, t, inverted);
        }
        if (changed != nullptr) Assign(target, changed);
      } else if (mask != nullptr) {
        // The value is known only at run time, so both variants are emitted: a false value jumps
        // to clear, a true one falls into the OR and then jumps over the other variant to done.
        const int32_t clear = CodeGen->NewLabel();
        const int32_t done = CodeGen->NewLabel();
        // The old value is read once, before the test, and both branches compute from this
        // temporary.
        TSymbol* copy = NewTemp();
        copy->CopyTypeFrom(*typed);
        copy->ByRef = false;
        copy->StorageClass = scTemporary;
        copy->SetKind(skVariable);
        TinstMIR* load = Machine->EmitCopy(copy, target);
        load->Width = OperandTypeIndex(SettleLiteralType(copy));
        TSymbol* v = LoadIndirect(value);
        const uint8_t vc = SettleLiteralType(v);
        // A value wider than a bit is masked with 1 first. Without that, the jump would test the
        // whole value, and 2 would set the bit instead of clearing it.
        if (vc != tcSBit && vc != tcBit) {
          TSymbol* lowest = nullptr;
          TSymbol* bitOne = typedOne();
          CompileAnd(lowest, v, bitOne);
          if (lowest != nullptr) v = lowest;
        }
        Machine->EmitCondJump(v, nullptr, opNot, clear);
        TSymbol* c = copy;
        TSymbol* s = mask;
        TSymbol* set = nullptr;
        CompileOr(set, c, s);
        if (set != nullptr) Assign(target, set);
        Machine->EmitGoto(done);
        Machine->EmitLabel(clear);
        TSymbol* inverted = nullptr;
        CompileNot(inverted, mask);
        TSymbol* cleared = nullptr;
        // This branch is reached without running the OR above, so it has to start from the
        // temporary again and not from anything that step left in c.
        c = copy;
        if (inverted != nullptr) CompileAnd(cleared, c, inverted);
        if (cleared != nullptr) Assign(target, cleared);
        Machine->EmitLabel(done);
      }
    }
  }
  EndExpression();
  InCondition = 0;
  InAssignment = 0;
  return 0;
}

// ---------------------------------------------------------------------------
// if, while, do, for

int32_t TPascalCompiler::ParseIf(int32_t, int32_t) {
  // The false condition jumps to elseLabel, which stands before the else part or, without one, at
  // the end. Since endLabel is placed in both cases, the jump over the else part always has its
  // target.
  return Guarded<int32_t>("ParseIf", 1, [&]() -> int32_t {
    NextToken();  // "if"
    const int32_t thenLabel = CodeGen->NewLabel();
    const int32_t elseLabel = CodeGen->NewLabel();
    const int32_t endLabel = CodeGen->NewLabel();
    TSymbol* condition = ParseCondition();
    if (ErrorCount > 0 || condition == nullptr) return 0;
    const uint8_t code = SettleLiteralType(condition);
    if (!CodeSimpleOrPointer(code))
      Error(ceExpected, CurrentPosition(), "simple type or pointer", TypeCodeName(code));
    Machine->EmitCondJump(condition, nullptr, opNot, elseLabel);
    NextToken();
    Expect("then");
    Machine->EmitLabel(thenLabel);
    int32_t result = ParseStatementsUntil({"end", "else"}, 0, 0);
    if (Parser->LookaheadToken().IsEnd()) return result;
    if (Parser->LookaheadToken().LowText == "else") {
      // Needed only when there is an else part, which the then part must jump over.
      Machine->EmitGoto(endLabel);
      NextToken();
      Expect("else");
      Machine->EmitLabel(elseLabel);
      // An "if" directly after "else" is an ordinary nested statement here. It reads its own "end
      // if", and the outer one needs another.
      result += ParseStatementsUntil({"end"}, 0, 0);
    } else {
      Machine->EmitLabel(elseLabel);
    }
    NextToken();
    Expect("end");
    NextToken();
    Expect("if");
    // Placed after "end if" has been read, so both parts meet here.
    Machine->EmitLabel(endLabel);
    InCondition = 0;
    return result;
  });
}

int32_t TPascalCompiler::ParseWhile(int32_t, int32_t) {
  return Guarded<int32_t>("ParseWhile", 1, [&]() -> int32_t {
    NextToken();  // "while"
    CodeGen->NewLabel();
    const int32_t top = CodeGen->NewLabel();
    const int32_t exit = CodeGen->NewLabel();
    const int32_t spare1 = CodeGen->NewLabel();
    const int32_t spare2 = CodeGen->NewLabel();
    // "continue" jumps to top, where the condition is evaluated again; "break" jumps to exit. The
    // condition itself is parsed with the entries already pushed.
    TLoopLabels loop(BreakLabels, ContinueLabels, exit, top);
    Machine->EmitLabel(top);
    TSymbol* condition = ParseCondition();
    if (condition == nullptr) return 0;
    const uint8_t code = SettleLiteralType(condition);
    if (!CodeSimpleOrPointer(code))
      Error(ceExpected, CurrentPosition(), "simple type or pointer", TypeCodeName(code));
    Machine->EmitCondJump(condition, nullptr, opNot, exit);
    // Taken right after the conditional jump, so the item at before - 1 is that jump. Code emitted
    // between the two lines would break the rewrite for an empty body below.
    const int32_t before = Machine->Count();
    int32_t result = ParseStatementsUntil({"wend", "end"}, spare1, spare2);
    NextToken();
    Expect("wend");
    if (Machine->Count() == before) {
      // An empty body: loop on the condition itself.
      TinstMIR* jump = Machine->Items(before - 1);
      // "Leave if not true" becomes "repeat if true": the operator changes from opNot to opCopy
      // and the target from exit to top. A false condition then falls through to exit, and no
      // second jump is needed.
      jump->Operator = opCopy;
      jump->Target = top;
    } else {
      Machine->EmitGoto(top);
    }
    Machine->EmitLabel(exit);
    InCondition = 0;
    return result;
  });
}

int32_t TPascalCompiler::ParseDoLoop(int32_t, int32_t) {
  return Guarded<int32_t>("ParseDoLoop", 1, [&]() -> int32_t {
    NextToken();  // "do"
    // The body comes first and the test last, so it runs at least once. "continue" goes to test,
    // not to top, because the condition must still be checked.
    const int32_t top = CodeGen->NewLabel();
    const int32_t test = CodeGen->NewLabel();
    const int32_t exit = CodeGen->NewLabel();
    const int32_t out = CodeGen->NewLabel();
    CodeGen->NewLabel();
    Machine->EmitLabel(top);
    TLoopLabels loop(BreakLabels, ContinueLabels, exit, test);
    const int32_t before = Machine->Count();
    ParseStatementsUntil({"loop", "end"}, exit, test);
    if (Parser->LookaheadToken().IsEnd()) {
      // The raised count makes the enclosing statement lists stop as well.
      ++ErrorCount;
      return 1;
    }
    NextToken();
    Expect("loop");
    NextToken();
    Expect("until");
    // Counted before the test label and the condition are emitted, so that the comparison with
    // before measures the body alone.
    const int32_t bodyEnd = Machine->Count();
    Machine->EmitLabel(test);
    TSymbol* condition = ParseCondition();
    if (condition != nullptr) {
      // "until" leaves the loop when the condition is true, the reverse of "while"; hence opCopy
      // here and opNot there.
      Machine->EmitCondJump(condition, nullptr, opCopy, out);
      if (before == bodyEnd) {
        // An empty body: loop on the negated condition.
        TinstMIR* jump = Machine->Items(Machine->Count() - 1);
        // The jump just emitted is turned round: instead of leaving on true it goes back to top on
        // not true, and a true condition falls through to out.
        jump->Operator = opNot;
        jump->Target = top;
      } else {
        Machine->EmitGoto(top);
      }
    } else {
      Error(ceExpected, CurrentPosition(), "Relational operator", Parser->CurrentToken().MessageText());
    }
    Machine->EmitLabel(out);
    Machine->EmitLabel(exit);
    return 0;
  });
}

int32_t TPascalCompiler::ParseFor(int32_t, int32_t) {
  // Kept outside the guarded part, so the entry in ForVariables can be removed after a failure
  // too. It is set only when this call made the entry: an inner loop that reuses the outer
  // variable is reported and leaves it null.
  TSymbol* variable = nullptr;
  const int32_t result = Guarded<int32_t>("ParseFor", 1, [&]() -> int32_t {
    NextToken();  // "for"
    TSymbol* v = ParseDesignator();
    if (v == nullptr) return 1;
    if (std::find(ForVariables.begin(), ForVariables.end(), v) != ForVariables.end()) {
      Error(49, CurrentPosition());
    } else {
      ForVariables.push_back(v);
      variable = v;
    }
    const uint8_t vc = SettleLiteralType(v);
    if (!IsIntegralOrCharCode(vc))
      Error(ceExpected, CurrentPosition(), "integral type", TypeCodeName(vc));
    // Used for the start value and the limit. A constant must fit the loop variable, so 300 is
    // refused for a byte; a value known only at run time is checked for its type alone. The quotes
    // in the message close and reopen those around the name.
    auto checkBound = [&](TSymbol* bound) {
      if (bound == nullptr) return;
      const uint8_t code = SettleLiteralType(bound);
      if (!IsIntegralOrCharCode(code)) {
        Error(ceExpected, CurrentPosition(), "integral type", TypeCodeName(code));
      } else if (IsKnownConstant(bound) && !ValueFitsType(v, SymbolIntValue(bound))) {
        Error(ceOutOfRange, CurrentPosition(), NameInMessage(bound) + "\" to \"" + TypeNameOf(v));
      }
    };

    NextToken();
    Expect("=");
    BeginExpression(v);
    int32_t none1 = 0, none2 = 0;
    TSymbol* start = ParseRelation(v, none1, none2);
    checkBound(start);
    const int32_t test = CodeGen->NewLabel();
    const int32_t body = CodeGen->NewLabel();
    const int32_t next = CodeGen->NewLabel();
    const int32_t spare = CodeGen->NewLabel();
    const int32_t exit = CodeGen->NewLabel();
    // "continue" goes to next, where the variable is compared and stepped. Jumping to the body or
    // the test instead would repeat the same value for ever.
    TLoopLabels loop(BreakLabels, ContinueLabels, exit, next);
    InForInit = 1;
    if (start != nullptr) {
      // A variable reached through a pointer is assigned by way of a pool copy, so v itself stays
      // as it is for the comparisons and the step below.
      if (v->Referent != nullptr) {
        TSymbol* through = NewPoolSymbol();
        through->Assign(*v);
        Assign(through, start);
      } else {
        Assign(v, start);
      }
    }
    EndExpression();
    InForInit = 0;

    NextToken();
    Expect("to");
    // The label stands before the limit is parsed, so code that computes the limit runs again on
    // each jump to test. A limit that changes inside the loop is therefore noticed.
    Machine->EmitLabel(test);
    TSymbol* limit = ParseExpression(nullptr);
    checkBound(limit);
    TSymbol* step = NewIntLiteral(1);
    bool descending = false;
    if (Parser->LookaheadToken().LowText == "step") {
      NextToken();
      step = ParseExpression(nullptr);
      if (step == nullptr) return 1;
      // The step must be a constant because its sign decides here, while compiling, which
      // comparison is emitted.
      if (!IsKnownConstant(step)) Error(ceExpected, CurrentPosition(), "constant", "variable");
      descending = IsKnownConstant(step) && SymbolIntValue(step) < 0;
    }
    if (limit == nullptr) return 1;

    BeginExpression(nullptr);
    TSymbol* condition = nullptr;
    TSymbol* left = v;
    TSymbol* right = limit;
    // For "for i = 10 to 1 step -1" the loop goes on while i >= 1; an ascending loop goes on while
    // i <= limit.
    if (descending) CompileGreaterEqual(condition, left, right);
    else CompileLessEqual(condition, left, right);
    EndExpression();
    if (condition != nullptr) Machine->EmitCondJump(condition, nullptr, opNot, exit);
    Machine->EmitLabel(body);

    ParseStatementsUntil({"next", "end"}, exit, spare);
    NextToken();
    Expect("next");
    // The variable after "next" is required. A plain one must have the loop variable's AsmName,
    // regardless of case; one reached through a pointer must itself have a Referent, and a
    // different Referent only gives a hint.
    TSymbol* w = ParseDesignator();
    if (v->Referent != nullptr) {
      if (w == nullptr || w->Referent == nullptr)
        Error(ceGeneral, CurrentPosition(), "loop var expected");
      else if (w->Referent != v->Referent)
        HintUnlessQuiet(20, CurrentPosition(), "next var may not be the same as loop var");
    } else if (w == nullptr || w->Referent != nullptr ||
               !platform::AnsiSameText(w->AsmName, v->AsmName)) {
      Error(ceGeneral, CurrentPosition(), "loop var expected");
    }

    Machine->EmitLabel(next);
    BeginExpression(nullptr);
    TSymbol* different = nullptr;
    left = v;
    right = limit;
    // Equality with the limit is tested before the step is added, which prevents an overflow. With
    // a byte running from 0 to 255 the loop leaves at 255; adding first would wrap to 0, and i <=
    // 255 would hold for ever.
    CompileNotEqual(different, left, right);
    EndExpression();
    if (different != nullptr) Machine->EmitCondJump(different, nullptr, opNot, exit);

    BeginExpression(v);
    TSymbol* sum = nullptr;
    left = v;
    TSymbol* increment = step;
    CompileAdd(sum, left, increment);
    ForVariables.erase(std::remove(ForVariables.begin(), ForVariables.end(), v),
                       ForVariables.end());
    // The entry is gone from the list, so the cleanup after the guarded part has nothing left to
    // do.
    variable = nullptr;
    if (sum != nullptr) Assign(v, sum);
    EndExpression();

    const bool unitStep = IsKnownConstant(step) &&
                          (SymbolIntValue(step) == 1 || SymbolIntValue(step) == -1);
    // With a constant limit and a step of 1 or -1, a value that differs from the limit cannot pass
    // it in one step, so the jump may skip the test. A step of 2 from 1 to 10 goes from 9 to 11
    // and needs the test to stop, and a limit that is not constant has to be read again.
    Machine->EmitGoto(IsKnownConstant(limit) && unitStep ? body : test);
    Machine->EmitLabel(exit);
    return 0;
  });
  // Reached with an entry only when the loop was given up early. Left in the list, it would make
  // later assignments to that variable errors.
  if (variable != nullptr)
    ForVariables.erase(std::remove(ForVariables.begin(), ForVariables.end(), variable),
                       ForVariables.end());
  return result;
}

// ---------------------------------------------------------------------------
// select case

int32_t TPascalCompiler::ParseSelectStatement(int32_t breakLabel, int32_t continueLabel) {
  return Guarded<int32_t>("ParseSelectStatement", 1, [&]() -> int32_t {
    NextToken();  // "select"
    NextToken();
    Expect("case");
    BeginExpression(nullptr);
    int32_t none1 = 0, none2 = 0;
    TSymbol* selector = ParseRelation(nullptr, none1, none2);
    if (selector != nullptr) selector = LoadIndirect(selector);
    EndExpression();
    if (selector == nullptr) return 0;
    const uint8_t code = SettleLiteralType(selector);
    if (!CodeSimpleOrPointer(code))
      Error(ceExpected, CurrentPosition(), "simple type or pointer", TypeCodeName(code));
    // The selector is handed to ParseSelectCase in this field, not as an argument, so no other
    // condition may be parsed between the two.
    ConditionValue = selector;
    const int32_t result = ParseSelectCase(breakLabel, continueLabel);
    InCondition = 0;
    // ParseSelectCase stops in front of "end", and the closing "end select" is read here.
    NextToken();
    Expect("end");
    NextToken();
    Expect("select");
    return result;
  });
}

int32_t TPascalCompiler::ParseSelectCase(int32_t, int32_t) {
  return Guarded<int32_t>("ParseSelectCase", 1, [&]() -> int32_t {
    // Copied at once, because an "if" or a loop in a case body stores its own condition in
    // ConditionValue.
    TSymbol* selector = ConditionValue;
    if (selector == nullptr) return 1;
    const uint8_t selectorCode = SettleLiteralType(selector);
    const int32_t endLabel = CodeGen->NewLabel();
    // Both lists span the whole statement, so a value repeated in a later case is found as well.
    std::vector<TSymbol*> usedSymbols;
    std::vector<std::string> usedTexts;
    int32_t result = 0;
    while (Parser->LookaheadToken().LowText != "end" && !Parser->LookaheadToken().IsEnd() &&
           ErrorCount == 0) {
      NextToken();
      Expect("case");
      if (Parser->LookaheadToken().LowText == "else") {
        NextToken();
        result += ParseStatementsUntil({"end"}, 0, 0);
        // "case else" ends the list: it emits no comparison, and the last failed comparison falls
        // straight into its statements. A further "case" after it is not handled here.
        break;
      }
      std::vector<TSymbol*> values;
      for (;;) {
        TSymbol* value = ParseExpression(nullptr);
        if (value == nullptr) return 1;
        // An unnamed constant is compared by its number, so two separate symbols for 5 both give
        // the text "5" and count as duplicates.
        const std::string text = value->Name.empty() && value->IsConstant()
                                     ? std::to_string(SymbolIntValue(value))
                                     : value->Name;
        if (std::find(usedSymbols.begin(), usedSymbols.end(), value) != usedSymbols.end() ||
            std::find(usedTexts.begin(), usedTexts.end(), text) != usedTexts.end()) {
          Error(ceGeneral, CurrentPosition(), "Case label must be unique.");
          return 1;
        }
        usedSymbols.push_back(value);
        usedTexts.push_back(text);
        const uint8_t valueCode = SettleLiteralType(value);
        // Exactly one side being a floating-point type is a mismatch, whatever
        // CheckTypeCompatibility says of the pair.
        const bool floatMismatch = (valueCode == tcFloat || valueCode == tcDouble) !=
                                   (selectorCode == tcFloat || selectorCode == tcDouble);
        if (floatMismatch || !CheckTypeCompatibility(value, selector))
          Error(ceExpected, CurrentPosition(), TypeNameOf(selector), TypeNameOf(value));
        values.push_back(value);
        if (Parser->LookaheadToken().LowText != ",") break;
        NextToken();
      }
      const int32_t match = CodeGen->NewLabel();
      int32_t nextLabel = CodeGen->NewLabel();
      // For "case 1, 2" the first comparison jumps to the second when it differs and otherwise
      // goes to match. The second jumps to the next case when it differs and otherwise falls into
      // match, so the last value needs no jump.
      for (size_t k = 0; k < values.size(); ++k) {
        Machine->EmitLabel(nextLabel);
        nextLabel = CodeGen->NewLabel();
        BeginExpression(nullptr);
        TSymbol* differs = nullptr;
        TSymbol* left = selector;
        TSymbol* right = values[k];
        CompileNotEqual(differs, left, right);
        EndExpression();
        // The comparison is for "not equal", so opCopy jumps when the values differ.
        if (differs != nullptr) Machine->EmitCondJump(differs, nullptr, opCopy, nextLabel);
        if (k + 1 < values.size()) Machine->EmitGoto(match);
      }
      Machine->EmitLabel(match);
      result += ParseStatementsUntil({"end", "case"}, endLabel, nextLabel);
      // Each case ends with a jump to the end, so control does not run on into the next one.
      Machine->EmitGoto(endLabel);
      Machine->EmitLabel(nextLabel);
    }
    Machine->EmitLabel(endLabel);
    return result;
  });
}

// ---------------------------------------------------------------------------
// Exits of loops

int32_t TPascalCompiler::EmitBreak(int32_t breakLabel) {
  // 0 stands for "not inside a loop", so no loop may use it as a label number.
  if (breakLabel == 0) {
    Error(23, CurrentPosition(), "break");
    return 1;
  }
  Machine->EmitGoto(breakLabel);
  return 0;
}

int32_t TPascalCompiler::EmitContinue(int32_t continueLabel) {
  // 0 has the same meaning as in EmitBreak.
  if (continueLabel == 0) {
    Error(23, CurrentPosition(), "continue");
    return 1;
  }
  Machine->EmitGoto(continueLabel);
  return 0;
}

// The grammar has no "with" statement and no "downto": both operations
// exist for derived compilers and do nothing here.
int32_t TPascalCompiler::ParseWith(int32_t, int32_t) { return 0; }

int32_t TPascalCompiler::ParseForDirection() { return 0; }

// ---------------------------------------------------------------------------
// asm blocks and nop

int32_t TPascalCompiler::ParseAsmBlock() {
  return Guarded<int32_t>("ParseAsmBlock", 1, [&]() -> int32_t {
    NextToken();  // "asm"
    int32_t lineCounter = CurrentLine();
    const int32_t start = Parser->CurrentToken().Offset;
    // The tokens are only passed over to find "end"; the assembler text itself is cut from
    // SourceText below, with its line breaks kept.
    while (Parser->LookaheadToken().LowText != "end") {
      if (Parser->LookaheadToken().IsEnd()) {
        // The block runs to the end of the file: said once, where it ends.
        Error(ceExpected, LookaheadPosition(), "end", Parser->LookaheadToken().MessageText());
        return 1;
      }
      NextToken();
    }
    const int32_t stop = Parser->LookaheadToken().Offset;
    NextToken();
    Expect("end");
    NextToken();
    Expect("asm");
    // Skips the three letters of "asm".
    const size_t from = static_cast<size_t>(start) + 3;
    std::string text;
    // The cut ends one character short of the offset of "end". With start at 100 and stop at 112
    // it takes the characters 103 to 110. A block too short to hold anything leaves the text
    // empty.
    if (stop - 1 > static_cast<int32_t>(from) && from <= SourceText.size())
      text = SourceText.substr(from, static_cast<size_t>(stop - 1) - from);
    const std::vector<std::string> lines = platform::SplitLines(text);
    // The flag is raised only while the lines are emitted, not while the tokens are skipped.
    InAsmBlock = 1;
    EmitAsmText(lines, 1, lineCounter, false);
    InAsmBlock = 0;
    return 0;
  });
}

void TPascalCompiler::EmitAsmText(const std::vector<std::string>& lines, int32_t mode,
                                  int32_t& lineCounter, bool numberingOff) {
  // Labels below AsmLabelCount lie outside the block: a jump to one of them
  // leaves it.
  AsmLabelNames.clear();
  AsmLabelNumbers.clear();
  AsmReferences.clear();
  AsmRegisterMask = 0;
  AsmLabelCount = LabelList->Count();
  // Labels numbered from here on were made while the block was emitted; the check at the end looks
  // at those alone.
  const int32_t labelsBefore = AsmLabelCount;
  const int32_t firstInstruction = Machine->Count();
  for (const std::string& line : lines) {
    AsmLine = lineCounter;
    const std::string trimmed = platform::Trim(line);
    // A blank line emits nothing but still counts below, so later lines keep their right number.
    // With numberingOff this loop leaves the counter as it is.
    if (!trimmed.empty()) EmitAsmLines(trimmed, mode, lineCounter, 1);
    if (!numberingOff) ++lineCounter;
  }
  // The block's first instruction carries what the whole block touches.
  if (firstInstruction < Machine->Count()) {
    TinstMIR* first = Machine->Items(firstInstruction);
    // The mask and the symbols are complete only after the last line, so they are attached here
    // and not while the lines are emitted.
    if (first != nullptr && first->AsmOperands) {
      first->AsmOperands->RegisterMask = AsmRegisterMask;
      first->AsmOperands->Symbols = std::make_unique<TSymbolList>(AsmReferences);
    }
  }
  if (AsmLabelNames.empty()) return;
  for (int32_t label = labelsBefore; label < LabelList->Count(); ++label) {
    const int64_t state = LabelList->Objects(label);
    if (state == 0 || state == -1) continue;
    // Set whether or not SSA is enabled; only the hint depends on that.
    if (TFuncContent* content = RoutineContent(CurrentRoutine)) content->NoSSA = true;
    if (SsaEnabled)
      HintAtLine(21, "Jumping out of asm block stops SSA optimization", "",
                 static_cast<int32_t>(state - 1));
    // One jump out of the block settles the matter for the whole routine, so the hint is given
    // once.
    break;
  }
}

TSymbol* TPascalCompiler::ParseNop() {
  // Goes straight to EmitAsmLines and so leaves the label and reference lists that EmitAsmText
  // resets untouched. There is no value to return, hence null.
  EmitAsmLines("nop", 0, CurrentLine(), 1);
  return nullptr;
}

}  // namespace qb
