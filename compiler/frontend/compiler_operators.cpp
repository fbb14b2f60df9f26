// Operator emission: the expression contexts with their operator frames,
// the narrowing of results to the width of the expression's target, the
// two-operand operators and "not", and the operand checks and result types
// that come before every binary operation.
#include <algorithm>

#include "compiler/frontend/compiler.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/symbol_utils.h"
#include "platform/text.h"

namespace qb {

namespace {


// Operators that accept two bits.
bool AcceptsBits(uint8_t code) {
  // Exclusive or, or, and, equal and not equal, by the codes CompileBinary switches on. For every
  // other operator CheckOperands first loads a bit operand into a character temporary.
  return code == 5 || code == 6 || code == 7 || code == 14 || code == 15;
}

// The type a temporary takes from an operand: the settled type code with its
// size and specifiers, a pointer keeping its target.
void TakeType(TSymbol* temp, const TSymbol* from) {
  // Only the type is copied. Qualifiers, storage class and AccessWidth stay as the temporary had
  // them, so a caller that wants a narrower access must set AccessWidth after this call.
  temp->SetTypeCode(from->TypeCode);
  temp->Size = from->Size;
  temp->OperandClass = from->OperandClass;
  temp->Signedness = from->Signedness;
  temp->IsTypeDecl = from->IsTypeDecl;
  temp->BaseType = from->BaseType;
  // The temporary holds the value itself and not an address. With ByRef left set, ValueTypeOf
  // would go on to the base type and report the type of what is referred to.
  temp->ByRef = false;
  temp->ArrayBounds.reset();
}

// Sets a temporary to a plain integer type.
void TakeIntegerType(TSymbol* temp, uint8_t code) {
  temp->SetTypeCode(code);
  temp->IsTypeDecl = false;
  temp->BaseType = nullptr;
  temp->ArrayBounds.reset();
  // A code that is in neither list gets four bytes, so this helper suits integer codes only.
  temp->Size = (code == tcByte || code == tcShort || code == tcChar) ? 1
               : (code == tcWord || code == tcInteger)                ? 2
                                                                      : 4;
  SetOperandClass(temp);
}

// The symbol that carries an operand's value type: a by-reference operand
// (a parameter holding an address) stands for the variable it refers to.
TSymbol* ValueTypeOf(TSymbol* operand) {
  // The by-reference symbol's own size is that of the address it holds. Comparing widths without
  // this step would measure a byte parameter by the size of its address.
  return operand->ByRef && operand->BaseType != nullptr ? operand->BaseType : operand;
}

// Gives the element size that pointer arithmetic scales by. An unknown target or a size of zero or
// less gives 1, so an offset is then left unscaled and the division that follows a pointer
// difference never divides by zero.
int32_t PointerTargetSize(TPascalCompiler& c, TSymbol* pointer) {
  TSymbol* decl = TypeDeclarationOf(pointer);
  TSymbol* target = decl != nullptr ? decl->BaseType : nullptr;
  if (target == nullptr) return 1;
  uint8_t code = c.SettleLiteralType(target);
  int32_t size = c.SizeOfType(target, code);
  return size > 0 ? size : 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Expression contexts and operator frames

void TPascalCompiler::BeginExpression(TSymbol* target) {
  // The target may be null, and ExpectedType then reports that nothing is expected. Each call
  // needs a matching EndExpression, because the target stack and the frame stack grow together and
  // are unwound together.
  TargetStack.SymbolStackPush(target);
  // The outer operators are set aside so that PushFrame, which walks back through the current
  // list, cannot change the width flags of an enclosing expression.
  FrameStack.push_back(std::move(Frames));
  Frames = std::make_unique<TOptimiztionLst>();
}

// Narrowing has to wait until here: a later operator or conversion can still clear the Truncatable
// flag of an earlier one, so no width is final before the whole expression has been emitted.
TSymbol* TPascalCompiler::EndExpression() {
  TSymbol* target = TargetStack.SymbolStackPop();
  if (Frames) NarrowWidths(*Frames);
  if (!FrameStack.empty()) {
    Frames = std::move(FrameStack.back());
    FrameStack.pop_back();
  }
  // The list saved by the outermost context can be null. The operator methods dereference Frames
  // without a test, so a list has to exist at all times.
  if (!Frames) Frames = std::make_unique<TOptimiztionLst>();
  return target;
}

// Groups frame kinds by how tightly they bind, a higher class binding tighter: comparisons 1, then
// add, subtract, or and exclusive or 2, then multiply, divide, and, and shifts 3, then the
// one-operand kinds 4. A kind outside the table is its own class, and PushFrame relies on that
// when it lowers a kind below zero.
int32_t TPascalCompiler::PrecedenceClass(int32_t kind) {
  switch (kind) {
    case 6:
    case 7:
    case 12:
      return 2;
    case 9:
      return 1;
    case 16:
    case 17:
    case 18:
      return 4;
    case 8:
    case 10:
    case 11:
    case 14:
    case 15:
      return 3;
    default:
      return kind;
  }
}

// Records one operator and decides whether its result may be cut to the width of the target. The
// low bits of a sum, product, left shift or bitwise result depend only on low bits of the
// operands, so these kinds start as truncatable. Division, right shift and comparison need the
// high bits too and instead take the flag away from operations that feed them. Kind -10 marks the
// start of a nested relation and -100 its end.
void TPascalCompiler::PushFrame(TOptimiztionLst& list, int32_t kind) {
  TCodeFrame frame;
  frame.Kind = kind;
  frame.Truncatable = (kind == 6 || kind == 7 || kind == 8 || kind == 11 || kind == 12 ||
                       kind == 15 || kind == 16)
                          ? 1
                          : 0;
  // Markers, the kinds 0 to 3 and the one-operand kinds are only appended. They neither look at
  // earlier frames nor change them here; AdjustFrames deals with their effect later.
  if ((kind >= 0 && kind <= 3) || (kind >= 16 && kind <= 18) || kind < 0) {
    list.Frames.push_back(frame);
    return;
  }
  int32_t i = list.Count() - 1;
  if (frame.Truncatable) {
    const int32_t cls = PrecedenceClass(kind == 15 ? 14 : kind);
    // These kinds walk on past a looser operator and keep their flag. A multiplication (15) or
    // left shift (11) stops there and loses it: with frames 12 then 15, class 2 is below 3 and the
    // multiplication stays at full width.
    const bool passOn = kind == 6 || kind == 7 || kind == 8 || kind == 12;
    while (i >= 0) {
      const int32_t k = list.Frames[i].Kind;
      if (k >= 0) {
        if (PrecedenceClass(k) >= cls) break;
        if (!passOn) {
          frame.Truncatable = 0;
          break;
        }
        --i;
      } else if (k == -100) {
        // Step back over the whole nested relation.
        int32_t d = 1;
        // The depth starts at 1 for the end marker just met. Inner relations raise and lower it,
        // so the walk halts at the start marker that belongs to this relation and not at the first
        // one it finds.
        --i;
        while (i >= 0 && d != 0) {
          if (list.Frames[i].Kind == -100) ++d;
          if (list.Frames[i].Kind == -10) --d;
          if (d == 0) break;
          --i;
        }
        --i;  // over its start marker too
      } else {
        --i;  // a relation start
      }
    }
  } else {
    // The walk goes back from an operator that needs full-width operands. It clears operations
    // that bind at least as tightly and stops at a looser one or at the start of the operator's
    // own relation.
    int32_t k = kind;
    int32_t d = 0;
    while (i >= 0) {
      TCodeFrame& earlier = list.Frames[i];
      if (earlier.Kind >= 0) {
        if (PrecedenceClass(earlier.Kind) < PrecedenceClass(k)) break;
        earlier.Truncatable = 0;
      } else if (earlier.Kind == -10) {
        if (d == 0) break;
        --d;
        k += 20;
      } else if (earlier.Kind == -100) {
        ++d;
        // Inside a nested relation everything feeds this operator, so the kind is lowered by 20 to
        // sink below every class. For a division after a bracketed sum, frames -10, 12, -100 and
        // then 14: at -100 the kind becomes -6, the sum's class 2 is not below it and the sum is
        // cleared, and at -10 the kind is 14 again.
        k -= 20;
      }
      --i;
    }
  }
  list.Frames.push_back(frame);
}

// Start and end apply to the last frame in the list, so both must be set before another frame is
// pushed. The numbers are positions in the machine's instruction list, and the end is exclusive.
void TPascalCompiler::SetFrameStart(TOptimiztionLst& list, int32_t index) {
  if (!list.Frames.empty()) list.Last().FirstInstruction = index;
}

void TPascalCompiler::SetFrameEnd(TOptimiztionLst& list, int32_t index) {
  if (!list.Frames.empty()) list.Last().EndInstruction = index;
}

void TPascalCompiler::FreeFrames(TOptimiztionLst& list) { list.Frames.clear(); }

// Takes the Truncatable flag from frames that PushFrame could not judge because the reason came
// later or lay across a relation. NarrowWidths runs it first, when the list is complete.
void TPascalCompiler::AdjustFrames(TOptimiztionLst& list) {
  std::vector<TCodeFrame>& f = list.Frames;
  const int32_t count = list.Count();
  // A dereference followed by a nested relation: the relation works at full
  // width, and so do the loads after it.
  auto sweepLoads = [&](int32_t from) {
    // The last frame is left out of the sweep. Kind 16 is also what CompileNot pushes, so a
    // complement in this stretch loses its flag as well.
    for (int32_t m = from; m <= count - 2; ++m)
      if (f[m].Kind == 16) f[m].Truncatable = 0;
  };
  int32_t d = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Only a frame of kind 17 directly followed by a start marker counts; one with anything else
    // after it is left as PushFrame set it.
    if (f[i].Kind != 17 || i + 1 >= count || f[i + 1].Kind != -10) continue;
    ++d;
    int32_t j = i;
    while (d != 0 && j + 1 < count) {
      ++j;
      f[j].Truncatable = 0;
      // The start marker right after the dereference is already counted by the depth raised above,
      // so only further start markers add to it.
      if (j != i + 1 && f[j].Kind == -10) ++d;
      if (f[j].Kind == -100) {
        --d;
        sweepLoads(j + 1);
        if (count - 2 > j) j = count - 2;
      }
    }
    if (j < count && f[j].Kind == 17) {
      f[j].Truncatable = 0;
      sweepLoads(j + 1);
    }
    i = j;
  }
  // A call through a pointer or a float conversion keeps every earlier
  // operation of its relation at full width.
  bool on = false;
  d = 0;
  // The walk is backwards because a conversion affects what was emitted before it. With frames 12,
  // -10, 12, 18 the second sum is cleared, the start marker ends the effect, and the first sum,
  // outside the relation, keeps its flag.
  for (int32_t i = count - 1; i >= 0; --i) {
    if (on) {
      f[i].Truncatable = 0;
      // A nested relation lowers the depth at its end marker and restores it at its start marker.
      // The depth therefore rises above zero only at the start of the relation that holds the
      // conversion itself.
      if (f[i].Kind == -100) --d;
      if (f[i].Kind == -10) {
        ++d;
        if (d > 0) {
          on = false;
          d = 0;
        }
      }
    } else if (f[i].Kind == 3 || f[i].Kind == 18) {
      on = true;
      d = 0;
    }
  }
}

// Turns the surviving flags into narrower instructions and then empties the list. The recorded
// positions must still be valid here, so inserting or removing earlier instructions while an
// expression is open would make this touch the wrong ones.
void TPascalCompiler::NarrowWidths(TOptimiztionLst& list) {
  AdjustFrames(list);
  for (TCodeFrame& frame : list.Frames) {
    if (!frame.Truncatable) continue;
    for (int32_t k = std::max(frame.FirstInstruction, 0);
         k < frame.EndInstruction && k < Machine->Count(); ++k) {
      TinstMIR* instruction = Machine->Items(k);
      TSymbol* dest = instruction->Dest;
      // AccessWidth was set from the expression's target when the result type was chosen. A
      // two-byte sum for a one-byte target has width 1 against size 2 and is changed; a two-byte
      // sum for a two-byte target is left alone.
      if (dest != nullptr && dest->AccessWidth < dest->Size) instruction->OwnWidth = 0;
    }
    frame.Truncatable = 0;
  }
  FreeFrames(list);
}

// ---------------------------------------------------------------------------
// Two-operand operators

int32_t TPascalCompiler::CompileBinary(uint8_t code, TSymbol*& result, TSymbol*& left,
                                       TSymbol*& right) {
  struct Row {
    int32_t Frame;
    bool Recorded;
  };
  // Indexed by operator code: the frame kind, and whether the instruction range is recorded. The
  // recorded rows are exactly those whose kind can be truncatable, since NarrowWidths reads a
  // range only for such a frame. A new operator code needs a row here and a case in the switch
  // below.
  static constexpr Row kRows[] = {
      {15, true},  {14, false}, {14, false}, {12, true},  {12, true},  {7, true},
      {6, true},   {8, true},   {11, true},  {10, false}, {9, false},  {9, false},
      {9, false},  {9, false},  {9, false},  {9, false},  {14, false}};
  if (code > 16) return 1;
  const bool division = code == 1 || code == 2 || code == 16;
  // Preparation can emit copies and float conversions and push frames of its own. It therefore has
  // to finish before this operator's frame is pushed and its start is taken, or the range would
  // cover those instructions too.
  const int32_t w = PrepareBinaryOperation(code, result, left, right);
  // A refused operation leaves result as the caller passed it and replaces left by a placeholder.
  // The return value is 0 for all but the division codes, so 0 alone does not prove that an
  // instruction was emitted.
  if (w < 0) return division ? 1 : 0;

  // A pointer to a string (the address of an element of an array of
  // strings, plus an index) is pointer arithmetic, not a concatenation.
  if (code == 3 && result != nullptr && SettleLiteralType(result) != tcPointer && IsCharArray(result)) {
    // AppendCount is the position of this part: 0 writes the first two strings and later calls add
    // to them. ArithmeticResultType reads the same counter to tell a first part from a following
    // one. No frame is pushed, as there is no width to narrow.
    EmitStringAppend(result, left, right, AppendCount);
    ++AppendCount;
    return 0;
  }
  const Row row = kRows[code];
  PushFrame(*Frames, row.Frame);
  if (row.Recorded) SetFrameStart(*Frames, Machine->Count());
  TinstMIR* instruction = nullptr;
  switch (code) {
    case 0: instruction = Machine->EmitMul(result, left, right); break;
    case 1:
    case 16: instruction = Machine->EmitDiv(result, left, right); break;
    case 2: instruction = Machine->EmitMod(result, left, right); break;
    case 3: instruction = Machine->EmitAdd(result, left, right); break;
    case 4: instruction = Machine->EmitSub(result, left, right); break;
    case 5: instruction = Machine->EmitXor(result, left, right); break;
    case 6: instruction = Machine->EmitOr(result, left, right); break;
    case 7: instruction = Machine->EmitAnd(result, left, right); break;
    case 8: instruction = Machine->EmitShl(result, left, right); break;
    case 9: instruction = Machine->EmitShr(result, left, right); break;
    case 10: instruction = Machine->EmitLess(result, left, right); break;
    case 11: instruction = Machine->EmitGreater(result, left, right); break;
    case 12: instruction = Machine->EmitGreaterEqual(result, left, right); break;
    case 13: instruction = Machine->EmitLessEqual(result, left, right); break;
    case 14: instruction = Machine->EmitEqual(result, left, right); break;
    case 15: instruction = Machine->EmitNotEqual(result, left, right); break;
  }
  if (code == 8) SetFrameEnd(*Frames, Machine->Count());
  // The width is the type the operands are worked in. For a comparison this differs from the type
  // of the result, which is a boolean.
  instruction->Width = w;
  if (row.Recorded && code != 8) SetFrameEnd(*Frames, Machine->Count());

  // The difference of two pointers counts elements, not bytes.
  if (code == 4 && SettleLiteralType(left) == tcPointer && SettleLiteralType(right) == tcPointer) {
    // The subtraction above gave bytes. For elements of two bytes at 100 and 106 it gives 6, and
    // dividing by 2 gives the 3 elements between them.
    TSymbol* size = NewIntLiteral(PointerTargetSize(*this, left));
    // The separate variable is needed because result is passed by reference as the output.
    // Preparation assigns a new temporary to it, which would overwrite the left operand if both
    // were the same variable.
    TSymbol* difference = result;
    return CompileIntDiv(result, difference, size);
  }
  return 0;
}

int32_t TPascalCompiler::CompileMul(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(0, r, a, b); }
int32_t TPascalCompiler::CompileIntDiv(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(1, r, a, b); }
int32_t TPascalCompiler::CompileMod(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(2, r, a, b); }
int32_t TPascalCompiler::CompileAdd(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(3, r, a, b); }
int32_t TPascalCompiler::CompileSub(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(4, r, a, b); }
int32_t TPascalCompiler::CompileXor(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(5, r, a, b); }
int32_t TPascalCompiler::CompileOr(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(6, r, a, b); }
int32_t TPascalCompiler::CompileAnd(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(7, r, a, b); }
int32_t TPascalCompiler::CompileShl(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(8, r, a, b); }
int32_t TPascalCompiler::CompileShr(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(9, r, a, b); }
int32_t TPascalCompiler::CompileLess(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(10, r, a, b); }
int32_t TPascalCompiler::CompileGreater(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(11, r, a, b); }
int32_t TPascalCompiler::CompileGreaterEqual(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(12, r, a, b); }
int32_t TPascalCompiler::CompileLessEqual(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(13, r, a, b); }
int32_t TPascalCompiler::CompileEqual(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(14, r, a, b); }
int32_t TPascalCompiler::CompileNotEqual(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(15, r, a, b); }
int32_t TPascalCompiler::CompileRealDiv(TSymbol*& r, TSymbol*& a, TSymbol*& b) { return CompileBinary(16, r, a, b); }

// Folds a known constant at once and otherwise emits a complement. It returns 1 with a null result
// for a missing operand or a type that has no complement, and 0 with result set in the other
// cases.
int32_t TPascalCompiler::CompileNot(TSymbol*& result, TSymbol* x) {
  result = nullptr;
  if (x == nullptr) return 1;
  const uint8_t code = SettleLiteralType(x);
  if (!IsIntegralCode(code) && !IsBitCode(code) && code != tcChar && code != tcBoolean) {
    Error(75, CurrentPosition(), "not", NameInMessage(x));
    return 1;
  }
  const bool bit = IsBitCode(code);
  // A bit is complemented where it is; any other operand that is reached indirectly has its value
  // loaded first.
  if (!bit) x = LoadIndirect(x);
  TSymbol* typed = x->ByRef && x->BaseType != nullptr ? x->BaseType : x;
  SettleLiteralType(typed);
  result = NewTemp();
  TakeType(result, typed);
  if (bit) result->StorageClass = scBitVariable;

  // A folded constant returns before any frame or instruction is made, and the temporary created
  // above is replaced by the literal.
  if (x->IsConstant() && IsKnownConstant(x)) {
    const int64_t value = SymbolIntValue(x);
    const int64_t complement = ~value;
    if (IsSignedTypeCode(code)) {
      TSymbol* folded = NewIntLiteral(complement);
      // The literal gets a type that fits its value, which may not be the operand's type. In that
      // case a copy of the operand carries the new value, so that the complement of a signed 5 is
      // -6 in the type that 5 had. Both names are rewritten because they spell the value.
      if (folded->TypeCode != x->TypeCode) {
        TSymbol* copy = NewPoolSymbol();
        copy->Assign(*x);
        copy->SetIntValue(complement);
        copy->Name = std::to_string(complement);
        copy->AsmName = copy->Name;
        folded = copy;
      }
      result = folded;
    } else if (x->Size > 0) {
      const int bits = std::min(8 * x->Size, 64);
      // The mask cuts the complement to the operand's own width: for a byte 5 it is 255, and the
      // result is 250 and not -6. The case of 64 bits stands apart because shifting a 64-bit value
      // by 64 is undefined in C++.
      const uint64_t mask = bits >= 64 ? ~0ULL : ((1ULL << bits) - 1);
      result = NewIntLiteral(static_cast<int64_t>(static_cast<uint64_t>(complement) & mask));
    } else {
      // An operand without a size is a bit, so only the lowest bit of the complement counts: 0
      // gives 1 and 1 gives 0. The type is set on a copy so that the literal itself stays an
      // integer.
      TSymbol* folded = NewIntLiteral(complement & 1);
      TSymbol* copy = NewPoolSymbol();
      copy->Assign(*folded);
      copy->Size = 0;
      copy->SetTypeCode(tcBit);
      copy->OperandClass = ocBit;
      result = copy;
    }
    return 0;
  }

  if (TSymbol* target = TargetStack.SymbolStackTop()) {
    TSymbol* expected = target->ByRef && target->BaseType != nullptr ? target->BaseType : target;
    const uint8_t tc = SettleLiteralType(expected);
    const uint8_t rc = SettleLiteralType(result);
    auto plain = [](uint8_t c) { return IsIntegralOrCharCode(c) || c == tcBoolean; };
    // This only records what the target needs. Whether the instruction is really narrowed is
    // decided in NarrowWidths, from the frame pushed below.
    if (plain(tc) && plain(rc)) result->AccessWidth = expected->Size;
    if (IsBitCode(tc)) result->AccessWidth = 1;
  }
  PushFrame(*Frames, 16);
  SetFrameStart(*Frames, Machine->Count());
  TinstMIR* instruction = Machine->EmitBitNot(result, x);
  instruction->Width = OperandTypeIndex(SettleLiteralType(result));
  SetFrameEnd(*Frames, Machine->Count());
  if (result->Qualifier == qfVolatile) result->Qualifier = qfNone;
  if (result->Qualifier == qfConstVolatile) result->Qualifier = qfConst;
  result->Volatile = false;
  return 0;
}

// ---------------------------------------------------------------------------
// Operand preparation

TSymbol* TPascalCompiler::LoadAsChar(TSymbol* x) {
  // Bits have no size, so operators that work on whole bytes get a character temporary. The copy
  // refers to the symbol, and the type given to it afterwards is therefore seen through the
  // instruction as well.
  TSymbol* temp = NewTemp();
  Machine->EmitCopy(temp, x);
  temp->SetTypeCode(tcNone);
  temp->OperandClass = TypeChar->OperandClass;
  temp->Signedness = TypeChar->Signedness;
  SettleLiteralType(temp);
  return temp;
}

void TPascalCompiler::PrepareBitOperand(TSymbol*& x, uint8_t& code) {
  if (x == nullptr) return;
  if (IsBitCode(SettleLiteralType(x))) x = LoadAsChar(x);
  // The code is refreshed even when nothing was loaded, so the caller's type code always matches
  // the operand it now holds.
  code = SettleLiteralType(x);
}

void TPascalCompiler::ConstantAsBit(TSymbol*& x) {
  // Variables have no value to reduce yet, and neither does an external symbol, so both are left
  // as they are.
  if (x == nullptr || !IsKnownConstant(x) || IsExternalSymbol(x)) return;
  if (!IsIntegralCode(SettleLiteralType(x))) return;
  // Only the lowest bit is kept, as in an assignment to a bit: 3 becomes 1 and 2 becomes 0.
  TSymbol* literal = NewIntLiteral((SymbolIntValue(x) & 1) != 0 ? 1 : 0);
  TSymbol* copy = NewPoolSymbol();
  copy->Assign(*literal);
  // A size of zero is what marks a bit in the later steps. CheckOperands and
  // PrepareBinaryOperation both test the sizes to choose between a bit operation and a byte one.
  copy->Size = 0;
  copy->SetTypeCode(tcBit);
  copy->OperandClass = ocBit;
  copy->SetVolatile(false);
  copy->Qualifier = qfNone;
  x = copy;
}

// ---------------------------------------------------------------------------
// Operand checks and result types

TSymbol* TPascalCompiler::ExpectedType() {
  // Gives the type of the value being stored, not of a reference to it. Callers that need the
  // target itself, such as string concatenation, read the top of the stack directly.
  TSymbol* target = TargetStack.SymbolStackTop();
  if (target == nullptr) return nullptr;
  if (target->ByRef && target->BaseType != nullptr) target = target->BaseType;
  SettleLiteralType(target);
  return target;
}

std::string TPascalCompiler::NameInMessage(const TSymbol* s) const {
  if (s == nullptr) return "expression";
  // A recorded source text goes first, since a temporary or a converted operand has no name that
  // the user would recognise.
  if (const auto written = WrittenNames.find(s); written != WrittenNames.end()) return written->second;
  if (s->Name.empty()) return s->AsmName.empty() ? std::string("expression") : s->AsmName;
  if (s->Name[0] != '?') return s->Name;
  // A string literal is named "?" text hash, its assembler name is its text.
  if (s->Kind == skLiteral && IsCharArray(s)) return "\"" + s->AsmName + "\"";
  return "expression";
}

std::string TPascalCompiler::TypeNameOf(TSymbol* s) {
  if (s == nullptr) return std::string();
  if (s->ByRef && s->BaseType != nullptr) s = s->BaseType;
  const uint8_t code = SettleLiteralType(s);
  // Only a type declaration has a type name of its own. A variable's name must not be shown here,
  // so it falls back to the name of its type code.
  if (s->Kind == skType && !s->Name.empty()) return s->Name;
  return TypeCodeName(code);
}

std::string TPascalCompiler::PointerText(TSymbol* pointer, bool spaceName) {
  std::string text = "pointer to ";
  if (spaceName) {
    text += StorageSpaceName(PointerKind(pointer));
  } else {
    TSymbol* decl = TypeDeclarationOf(pointer);
    text += TypeNameOf(decl != nullptr ? decl->BaseType : nullptr);
  }
  return text + " (" + (pointer != nullptr ? NameInMessage(pointer) : std::string()) + ")";
}

void TPascalCompiler::SetWrittenName(const TSymbol* symbol, std::string text) {
  // Entries are keyed by the symbol's address and a later text replaces an earlier one. An entry
  // would be wrong if its symbol were freed and the address used again.
  if (symbol != nullptr) WrittenNames[symbol] = std::move(text);
}

// Handles a pointer compared with something that is not a pointer. Only a known integer constant
// of 0 passes: a variable is refused because its value is unknown here, and a constant 5 because
// it is not zero. A pointer to a routine has no order, so it may only be tested for equality or
// inequality.
void TPascalCompiler::CheckPointerComparison(TSymbol* pointer, uint8_t code, TSymbol* other) {
  if (PointerKind(pointer) == pkRoutine && code != 14 && code != 15) {
    Error(41, CurrentPosition(), OperatorName(code), NameInMessage(pointer));
    return;
  }
  if (!IsKnownConstant(other)) {
    Error(ceExpected, CurrentPosition(), "Compile time know constant", NameInMessage(other));
    return;
  }
  if (IsIntegralCode(SettleLiteralType(other)) && SymbolIntValue(other) == 0) return;
  Error(ceGeneral, CurrentPosition(), "Pointers can be compared to compatible pointers or zero value");
}

// Returns true when the operation is refused. It is more than a test: bit operands may be replaced
// by copies that emit instructions, so it must run once per operation and the caller must go on
// with the changed operands.
bool TPascalCompiler::CheckOperands(uint8_t code, TSymbol*& left, TSymbol*& right) {
  // The final answers compare against this count, so that an error reported earlier in the program
  // does not make a correct operation look refused.
  const int32_t errorsBefore = ErrorCount;
  // Messages name the operands as written, not the byte copies of bits.
  const TSymbol* const leftWritten = left;
  const TSymbol* const rightWritten = right;
  TSymbol* expected = ExpectedType();
  const uint8_t ec = expected != nullptr ? expected->TypeCode : 0;
  uint8_t lc = SettleLiteralType(left);
  uint8_t rc = SettleLiteralType(right);

  // 1. Bits.
  bool bitsAllowed = false;
  if (IsBitCode(lc) || IsBitCode(rc)) {
    // For a bit target, constants become bits, so that a bit and the constant 3 is worked as a bit
    // and 1. For a wider target the bits become characters instead, because the result needs more
    // than one bit.
    if (expected != nullptr && IsBitCode(ec)) {
      ConstantAsBit(left);
      ConstantAsBit(right);
    } else if (expected != nullptr) {
      PrepareBitOperand(left, lc);
      PrepareBitOperand(right, rc);
    } else if (AcceptsBits(code)) {
      ConstantAsBit(left);
      ConstantAsBit(right);
    }
    lc = SettleLiteralType(left);
    rc = SettleLiteralType(right);
    // One operand with a size forces both into bytes. A pure bit operation goes ahead only if both
    // are still bits and the operator accepts them.
    const bool sized = left->Size > 0 || right->Size > 0;
    if (sized) {
      PrepareBitOperand(left, lc);
      PrepareBitOperand(right, rc);
    } else if (AcceptsBits(code)) {
      bitsAllowed = true;
    } else {
      PrepareBitOperand(left, lc);
      PrepareBitOperand(right, rc);
    }
  }

  // 2. Void operands.
  if (lc == tcVoid || rc == tcVoid) {
    Error(33, CurrentPosition());
    return true;
  }

  // 4. Strings and characters under "+".
  if (code == 3) {
    const bool lArray = lc == tcArray, rArray = rc == tcArray;
    const bool lChar = lc == tcChar, rChar = rc == tcChar;
    const bool charArrayExpected = expected != nullptr && IsCharArray(expected);
    // Two characters form a string only when a string is expected. Without a target they fall
    // through to the numeric rules below and are added as numbers.
    if (lChar && rChar && expected != nullptr) {
      if (!charArrayExpected) {
        Error(27, CurrentPosition(), NameInMessage(expected), NameInMessage(leftWritten));
        return true;
      }
      if (expected->ArrayBounds && expected->ArrayBounds->Count <= 2) {
        Error(11, CurrentPosition());
        return true;
      }
      return false;
    }
    if ((lArray && (rChar || rArray)) || (lChar && rArray)) {
      if (expected == nullptr && !AllowStringOperations) {
        Error(6, CurrentPosition());
        return true;
      }
      if ((lArray && !IsCharArray(left)) || (rArray && !IsCharArray(right))) {
        Error(6, CurrentPosition());
        return true;
      }
      if (expected != nullptr && !charArrayExpected) {
        Error(27, CurrentPosition(), NameInMessage(expected), NameInMessage(leftWritten));
        return true;
      }
      return false;
    }
    if (charArrayExpected) {
      // Every unsuitable operand is reported, not just the first, so the answer is taken from the
      // error count after the loop.
      for (TSymbol* operand : {left, right}) {
        const uint8_t c = operand->TypeCode;
        if ((c == tcArray && !IsCharArray(operand)) || (c != tcArray && c != tcChar))
          Error(75, CurrentPosition(), "+", NameInMessage(operand));
      }
      return ErrorCount > errorsBefore;
    }
  }

  // 3. and 5. The accepted operand types.
  auto accepted = [&](uint8_t c) {
    // Characters count as small integers under every operator. Pointers are accepted only for
    // addition, subtraction and comparison, and the pointer rules below then narrow that further.
    if (c == tcChar) return true;
    if (bitsAllowed && IsBitCode(c)) return true;
    switch (code) {
      case 0:
      case 16:
        return IsNumericCode(c);
      case 3:
      case 4:
      case 10:
      case 11:
      case 12:
      case 13:
      case 14:
      case 15:
        return IsNumericCode(c) || c == tcPointer;
      case 1:
      case 2:
      case 8:
      case 9:
      case 5:
      case 6:
      case 7:
        return IsIntegralCode(c);
      default:
        return false;
    }
  };
  if (!accepted(lc) || !accepted(rc)) {
    Error(41, CurrentPosition(), OperatorName(code), NameInMessage(leftWritten));
    return true;
  }

  // 6. Pointers.
  const bool lPointer = lc == tcPointer, rPointer = rc == tcPointer;
  // Addition needs one integer side, so pointer plus pointer is refused. Subtraction also takes
  // two compatible pointers. Pointers to routines take no arithmetic, since they have no elements
  // to count.
  if (lPointer || rPointer) {
    if (code == 3) {
      if (PointerKind(left) == pkRoutine || PointerKind(right) == pkRoutine ||
          (!IsIntegralOrCharCode(lc) && !IsIntegralOrCharCode(rc)))
        Error(41, CurrentPosition(), "+", NameInMessage(leftWritten));
    } else if (code == 4) {
      if (lPointer && PointerKind(left) == pkRoutine) {
        Error(41, CurrentPosition(), "-", NameInMessage(leftWritten));
      } else if (lPointer && rPointer) {
        const int32_t kinds = ComparePointerKinds(left, right);
        // Results 1 to 4 are reported with the storage spaces of the pointers and higher ones with
        // their target types, so that the message shows the part that differs.
        if (kinds >= 1 && kinds <= 4)
          Error(ceExpected, CurrentPosition(), PointerText(left, true), PointerText(right, true));
        else if (kinds > 4)
          Error(ceExpected, CurrentPosition(), PointerText(left, false), PointerText(right, false));
      } else if (rPointer && PointerKind(right) == pkRoutine) {
        Error(41, CurrentPosition(), "-", NameInMessage(rightWritten));
      } else if (!IsIntegralCode(lc) && lc != tcPointer && !IsIntegralCode(rc) && rc != tcPointer) {
        Error(41, CurrentPosition(), "-", NameInMessage(leftWritten));
      }
    } else if (code >= 10 && code <= 15) {
      if (lPointer && rPointer) {
        if ((PointerKind(left) == pkRoutine || PointerKind(right) == pkRoutine) && code != 14 &&
            code != 15) {
          Error(41, CurrentPosition(), OperatorName(code), NameInMessage(leftWritten));
        } else {
          const int32_t kinds = ComparePointerKinds(left, right);
          // This test must come before the one for results above 4, which would also catch 20 and
          // print the less exact message. A negative result is only a hint, and the comparison is
          // still accepted.
          if (kinds == 20)
            Error(ceGeneral, CurrentPosition(),
                  "Incompatible function pointers: function signatures do not match.");
          else if (kinds > 4)
            Error(ceExpected, CurrentPosition(), PointerText(left, false),
                  PointerText(right, false));
          else if (kinds >= 1)
            Error(ceExpected, CurrentPosition(), PointerText(left, true), PointerText(right, true));
          else if (kinds < 0)
            HintUnlessQuiet(18, CurrentPosition());
        }
      } else {
        CheckPointerComparison(lPointer ? left : right, code, lPointer ? right : left);
      }
    }
    return ErrorCount > errorsBefore;
  }
  return false;
}

// Moves a type up by one width and keeps its sign: byte, word, longword, or short, integer,
// longint. After the four-byte integers come float and double. It is deliberately a single step,
// so a byte result with a four-byte target becomes a word and not a longword.
void TPascalCompiler::PromoteOneStep(TSymbol*& s) {
  if (s == nullptr) return;
  switch (s->TypeCode) {
    case tcByte:
    case tcChar:
      TakeIntegerType(s, tcWord);
      break;
    case tcWord:
      TakeIntegerType(s, tcLongWord);
      break;
    case tcShort:
      TakeIntegerType(s, tcInteger);
      break;
    case tcInteger:
      TakeIntegerType(s, tcLongInt);
      break;
    case tcLongWord:
    case tcLongInt:
      s->SetTypeCode(tcFloat);
      s->Size = 4;
      s->OperandClass = ocDouble;
      s->Signedness = sgUnspecified;
      break;
    case tcFloat:
      s->SetTypeCode(tcDouble);
      s->Size = 4;
      s->OperandClass = ocDouble;
      break;
    default:
      break;
  }
}

// Swaps an unsigned integer type for the signed one of the same size. Signed, floating and pointer
// types are left unchanged.
void TPascalCompiler::MakeSignedType(TSymbol* s) {
  if (s == nullptr) return;
  uint8_t code = tcNone;
  switch (s->TypeCode) {
    case tcByte:
    case tcChar: code = tcShort; break;
    case tcWord: code = tcInteger; break;
    case tcLongWord: code = tcLongInt; break;
    default: return;
  }
  s->SetTypeCode(code);
  SetOperandClass(s);
  s->Signedness = sgSigned;
}

// Conversions between floating and integer values take the six integer
// types: a char, a bit or a boolean is converted as the byte it is (a bit
// as 0 or 1), copied into a byte temporary first.
TSymbol* TPascalCompiler::IntegerForFloatConversion(TSymbol* x) {
  if (x == nullptr) return x;
  const uint8_t code = SettleLiteralType(x);
  if (code != tcChar && code != tcBoolean && !IsBitCode(code)) return x;
  TSymbol* byte = NewTemp();
  byte->OperandClass = ocByte;
  byte->Signedness = sgUnsigned;
  SettleLiteralType(byte);
  Machine->EmitCopy(byte, x);
  return byte;
}

// Returns a new temporary of the real type and leaves the caller's symbol as it was, so the result
// has to be stored back into the operand.
TSymbol* TPascalCompiler::ToFloatTemporary(TSymbol* x) {
  TSymbol* temp = NewTemp();
  temp->OperandClass = TypeReal->OperandClass;
  temp->Signedness = TypeReal->Signedness;
  SettleLiteralType(temp);
  // A value converted at compile time needs no instruction and no frame, and earlier operations
  // can then still be narrowed.
  if (ConvertStatically(temp, x) == 0) return temp;
  x = IntegerForFloatConversion(x);
  // The kind 18 frame tells AdjustFrames to keep the operations before it in the relation at full
  // width. Otherwise a sum cut to a one-byte target would be converted with its high part already
  // lost.
  PushFrame(*Frames, 18);
  Machine->EmitTypeCast(temp, x);
  return temp;
}

// The result takes the type of the left operand, since the right one is only a count. A reported
// mistake still returns the index of a byte, so the caller goes on and emits the shift.
int32_t TPascalCompiler::ShiftResultType(TSymbol*& result, TSymbol*& left, TSymbol*& right,
                                         uint8_t code) {
  TSymbol* l = ValueTypeOf(left);
  TSymbol* r = ValueTypeOf(right);
  const uint8_t lc = SettleLiteralType(l), rc = SettleLiteralType(r);
  if (lc == tcVoid || rc == tcVoid) {
    Error(ceInternal, CurrentPosition(), "Unknown type");
    return OperandTypeIndex(tcByte);
  }
  if (!IsIntegralOrCharCode(lc) || !IsIntegralOrCharCode(rc)) {
    Error(41, CurrentPosition(), "\"<<\" and \">>\"", NameInMessage(left));
    return OperandTypeIndex(tcByte);
  }
  const int32_t errorsBefore = ErrorCount;
  TSymbol* expected = ExpectedType();
  TSymbol* source = l;
  TSymbol unsignedOfFloat;
  // Only a left shift can outgrow its operand, so only there is the target's type considered: a
  // byte 200 shifted left by 1 is 400 and needs the word it is stored in. A floating target is
  // replaced by the unsigned integer of its size, because shifts work on integers.
  if (code == 8 && expected != nullptr) {
    TSymbol* e = expected;
    if (IsFloatingCode(expected->TypeCode)) {
      TakeIntegerType(&unsignedOfFloat, UnsignedTypeForSize(expected->Size));
      e = &unsignedOfFloat;
    }
    source = WiderOperand(e, l);
  }
  // Source may point to the local symbol above. Its type is copied here, and nothing may keep a
  // pointer to it after the return.
  TakeType(result, source);
  if (result->TypeCode == tcChar) TakeIntegerType(result, tcByte);
  if (ErrorCount > errorsBefore) return 0;
  if (expected != nullptr && IsIntegralOrCharCode(expected->TypeCode) &&
      IsIntegralOrCharCode(result->TypeCode))
    result->AccessWidth = expected->Size;
  return OperandTypeIndex(result->TypeCode);
}

int32_t TPascalCompiler::CompareResultType(TSymbol*& result, TSymbol*& left, TSymbol*& right,
                                           uint8_t) {
  TSymbol* l = ValueTypeOf(left);
  TSymbol* r = ValueTypeOf(right);
  uint8_t lc = SettleLiteralType(l), rc = SettleLiteralType(r);
  int32_t index;
  if (lc == tcPointer || rc == tcPointer) {
    TSymbol* pointer = lc == tcPointer ? l : r;
    // Addresses are compared as unsigned numbers of the pointer's width, also when the other side
    // is the constant zero.
    index = OperandTypeIndex(UnsignedTypeForSize(Machine->PointerSize(pointer)));
  } else {
    if (IsFloatingCode(lc) || IsFloatingCode(rc)) {
      // The operand itself is converted (a by-reference one through its
      // address), never the type symbol it refers to.
      if (!IsFloatingCode(lc)) left = l = ToFloatTemporary(left);
      if (!IsFloatingCode(rc)) right = r = ToFloatTemporary(right);
    }
    // The common type is built in a local symbol, because changing its sign or turning a character
    // into a byte must not alter the operand it was taken from.
    TSymbol shape;
    TSymbol* wider = WiderOperand(l, r);
    TakeType(&shape, wider);
    if (shape.TypeCode == tcChar) TakeIntegerType(&shape, tcByte);
    if (IsSignedType(l) || IsSignedType(r)) MakeSignedType(&shape);
    index = OperandTypeIndex(shape.TypeCode);
  }
  // The result is always a boolean, whatever was compared. The index returned describes the
  // operands and becomes the width of the instruction.
  result->SetTypeCode(tcNone);
  result->OperandClass = TypeBoolean->OperandClass;
  result->Signedness = TypeBoolean->Signedness;
  result->IsTypeDecl = false;
  result->BaseType = nullptr;
  SettleLiteralType(result);
  return index;
}

namespace {
// Whether the right operand of a two-part concatenation may be the text of
// its target, which the concatenation then overwrites before it reads it:
// the target itself, another view of the same variable (an element at a
// constant index, a field, one of its characters), a string or char
// reached through a reference or a pointer, or any operand when the target
// is reached through a pointer (an element at a computed index). The
// concatenation then goes through a temporary.
bool ConcatenationReadsItsTarget(TSymbol* target, TSymbol* right) {
  if (target == right) return true;
  // This comes before the tests for references because a literal or constant cannot change while
  // the target is written, even if the target is reached through a pointer.
  if (right->Kind == skLiteral || right->Kind == skConstant) return false;
  if (target->Referent != nullptr || right->ByRef || right->Referent != nullptr) return true;
  TSymbol* root = TPascalCompiler::RootStorageOf(target);
  return root != nullptr && root == TPascalCompiler::RootStorageOf(right);
}
}  // namespace

// Chooses the result type for everything but shifts and comparisons, and may replace operands by
// converted or scaled ones. It works in the order strings, pointers, numbers, because the numeric
// rules do not hold for the first two.
int32_t TPascalCompiler::ArithmeticResultType(TSymbol*& result, TSymbol*& left,
                                              TSymbol*& right, uint8_t code) {
  TSymbol* expected = ExpectedType();
  const uint8_t ec = expected != nullptr ? expected->TypeCode : 0;
  uint8_t lc = SettleLiteralType(left), rc = SettleLiteralType(right);

  // 1. String concatenation.
  if (code == 3 && expected != nullptr && IsCharArray(expected)) {
    TSymbol* target = TargetStack.SymbolStackTop();
    // The next token shows whether more parts follow. For a target s and the sum a + b the text
    // can go straight into s; with a + b + c the first sum sees another "+" and goes into a
    // temporary.
    const bool lastPart = Parser->LookaheadToken().LowText != "+";
    const bool resultLocal =
        target != nullptr && CurrentRoutine != nullptr &&
        platform::AnsiSameText(target->AsmName, CurrentRoutine->Name + "_local_result");
    // A concatenation inside a part of another one ("a + (b + c)") does not
    // write over the temporary that the other one is filling.
    const bool enclosingTemporary =
        AppendCount == 0 && target != nullptr && target->FirstRecord == kConcatenationMarker;
    // An open string (a by-reference string of no declared size) has the
    // room its caller gave, which no temporary of this routine can know: two
    // parts are joined in it directly when the second cannot be its text (a
    // literal, a constant, a character). The first part may be the string
    // itself: the second is then appended at the end of its text.
    const TSymbol* measured = target != nullptr && target->ByRef && target->BaseType != nullptr ? target->BaseType : target;
    const bool openTarget = measured != nullptr && target->ByRef && IsCharArray(measured) && measured->Size == 0;
    const bool rightNoText = right->Kind == skLiteral || right->Kind == skConstant || !IsCharArray(right);
    if (AppendCount != 0 ||
        (lastPart && (!target->ByRef || resultLocal || (openTarget && rightNoText)) &&
         !ConcatenationReadsItsTarget(target, right) && !enclosingTemporary)) {
      // For a later part the top of the target stack is the symbol that the first part was written
      // to, so all parts reach the same string.
      result = target;
      if (result->FirstRecord == kConcatenationMarker) AppendConcatenationPart(result, right);
    } else {
      result = NewConcatenationTemporary(left, right, target);
    }
    // The context opened for the first part stays open when this method returns, so that later
    // parts find their destination on top of the stack. It has to be closed by EndExpression once
    // the concatenation is complete.
    if (AppendCount == 0) BeginExpression(result);
    return OperandTypeIndex(SettleLiteralType(result));
  }

  // 2. Pointer arithmetic.
  if (lc == tcPointer || rc == tcPointer) {
    if (lc == tcPointer && rc == tcPointer) {
      // The difference is first an integer number of bytes; CompileBinary then divides it by the
      // element size.
      TakeIntegerType(result, UnsignedTypeForSize(left->Size));
    } else {
      // These are references to the caller's operands, so assigning a scaled offset below replaces
      // the operand that the instruction will use. They also let the pointer stand on either side
      // of the operator.
      TSymbol*& pointer = lc == tcPointer ? left : right;
      TSymbol*& offset = lc == tcPointer ? right : left;
      const int32_t pointerSize = Machine->PointerSize(pointer);
      const int32_t scale = PointerTargetSize(*this, pointer);
      const uint8_t offsetType = UnsignedTypeForSize(pointerSize);
      // A signed offset wider than the pointer keeps its own type. Any other offset is first moved
      // into an unsigned temporary of the pointer's width.
      const bool keep = ValueTypeOf(offset)->Size > pointerSize && IsSignedType(ValueTypeOf(offset));
      if (IsKnownConstant(offset) && IsIntegralOrCharCode(offset->TypeCode)) {
        // A constant offset is scaled at once.
        int64_t value = 0;
        if (__builtin_mul_overflow(SymbolIntValue(offset), static_cast<int64_t>(scale), &value))
          value = SymbolIntValue(offset);
        // For elements of two bytes an offset of 3 becomes the literal 6, and no multiplication is
        // emitted.
        offset = NewIntLiteral(value);
      } else {
        TSymbol* moved = NewTemp();
        if (keep) TakeType(moved, ValueTypeOf(offset));
        else TakeIntegerType(moved, offsetType);
        Machine->EmitCopy(moved, offset);
        if (scale != 1) {
          TSymbol* scaled = NewTemp();
          TakeType(scaled, moved);
          // No frame is pushed for this multiplication, so the expression's target cannot narrow
          // an address calculation.
          TinstMIR* mul = Machine->EmitMul(scaled, moved, NewIntLiteral(scale));
          mul->Width = OperandTypeIndex(scaled->TypeCode);
          moved = scaled;
        }
        offset = moved;
      }
      TakeType(result, pointer);
    }
    return OperandTypeIndex(UnsignedTypeForSize(Machine->PointerSize(result->TypeCode == tcPointer ? result : left)));
  }

  // 3. Numbers. Types and sizes are those of the values: a by-reference
  // operand's own size is that of the address it holds.
  TSymbol* l = ValueTypeOf(left);
  TSymbol* r = ValueTypeOf(right);
  // If one side is floating only the other is converted. With a floating target, four-byte
  // integers are converted before they are added, subtracted or multiplied, because no wider
  // integer type is left to hold the result.
  if (IsFloatingCode(lc) || IsFloatingCode(rc)) {
    if (!IsFloatingCode(lc)) left = l = ToFloatTemporary(left);
    if (!IsFloatingCode(rc)) right = r = ToFloatTemporary(right);
  } else if (IsFloatingCode(ec) &&
             (code == 16 || ((l->Size > 3 || r->Size > 3) && (code == 0 || code == 3 || code == 4)))) {
    // With a float target "/" of two integers is a real division of any
    // widths (7 / 2 is 3.5, as its folded constant is), never the integer
    // quotient converted.
    left = l = ToFloatTemporary(left);
    right = r = ToFloatTemporary(right);
  }
  SettleLiteralType(l);
  SettleLiteralType(r);
  TakeType(result, WiderOperand(l, r));
  if (result->TypeCode == tcChar || result->TypeCode == tcBoolean) TakeIntegerType(result, tcByte);
  // One signed operand makes the whole operation signed at the same size: word with short gives
  // integer.
  if (!IsSignedType(result) && (IsSignedType(l) || IsSignedType(r))) MakeSignedType(result);
  // The result is widened when the target has room for more: two words multiplied for a longint
  // target use longword, so 60000 times 2 keeps its value of 120000. The step follows the sign
  // adjustment, so that a signed type widens to a signed one.
  if (expected != nullptr && expected->Size > result->Size &&
      (code == 0 || code == 1 || code == 2 || code == 3 || code == 4))
    PromoteOneStep(result);

  // 4. The width the target needs.
  if (ErrorCount == 0 && expected != nullptr) {
    if (IsIntegralOrCharCode(ec) && IsIntegralOrCharCode(result->TypeCode))
      result->AccessWidth = expected->Size;
    if (IsBitCode(ec)) result->AccessWidth = 1;
  }
  return OperandTypeIndex(result->TypeCode);
}

// Returns the type index for the instruction, or -1 when the operation is refused. In that case
// left becomes an unsigned byte placeholder, so that the caller has a usable symbol even if it
// passed null.
int32_t TPascalCompiler::PrepareBinaryOperation(uint8_t code, TSymbol*& result, TSymbol*& left,
                                                TSymbol*& right) {
  if (left == nullptr || right == nullptr || CheckOperands(code, left, right)) {
    left = NewPlaceholderSymbol();
    left->OperandClass = ocByte;
    left->Signedness = sgUnsigned;
    // A refused operation has been reported, a missing operand too; only
    // a failure nothing explains is the compiler's own.
    if (ErrorCount == 0) Error(ceInternal, CurrentPosition(), "prepare operands failed");
    return -1;
  }
  result = NewTemp();
  if (left->Size > 0 || right->Size > 0) {
    const bool lBit = left->Size == 0 && IsBitCode(left->TypeCode);
    const bool rBit = right->Size == 0 && IsBitCode(right->TypeCode);
    if (lBit || rBit) {
      TSymbol*& bit = lBit ? left : right;
      TSymbol*& sized = lBit ? right : left;
      // A bit tested for equality with 0 or 1 can stay a bit. With any other partner it is copied
      // into an unsigned byte, so that both sides have a size.
      const bool skip =
          (code == 14 || code == 15) && (IsZeroConstant(sized) || IsOneConstant(sized));
      if (!skip) {
        TSymbol* byte = NewTemp();
        byte->OperandClass = ocByte;
        byte->Signedness = sgUnsigned;
        SettleLiteralType(byte);
        Machine->EmitCopy(byte, bit);
        bit = byte;
        sized = LoadIndirect(sized);
      }
    }
    int32_t index;
    if (code == 8 || code == 9) index = ShiftResultType(result, left, right, code);
    else if (code >= 10 && code <= 15) index = CompareResultType(result, left, right, code);
    else index = ArithmeticResultType(result, left, right, code);
    // The test matters for strings, where result can be the target variable itself. Its qualifiers
    // and space belong to its declaration and must not be reset as those of a temporary are.
    if (result->StorageClass == scTemporary) {
      result->Distance = dsDefault;
      result->Space = spDefault;
      if (result->Qualifier == qfVolatile) result->Qualifier = qfNone;
      if (result->Qualifier == qfConstVolatile) result->Qualifier = qfConst;
      result->Volatile = false;
      if (result->OperandClass == ocField) result->OperandClass = ocUnset;
      result->SetKind(skVariable);
      result->Assignable = true;
    }
    // Values behind a reference are loaded only after the type has been chosen. Strings are left
    // out because they are passed on as they are and not loaded as one value.
    for (TSymbol** operand : {&left, &right}) {
      const uint8_t c = SettleLiteralType(*operand);
      if ((IsNumericCode(c) || c == tcChar || c == tcPointer) && (*operand)->Referent != nullptr)
        *operand = LoadIndirect(*operand);
    }
    return index;
  }
  // Neither operand has a size here, so the operation is done on bits and its result is a bit,
  // again with size zero.
  result->SetTypeCode(tcBit);
  result->Size = 0;
  result->OperandClass = ocBit;
  result->StorageClass = scBitVariable;
  return OperandTypeIndex(tcBit);
}

}  // namespace qb
