/*
 * Checks the compiler's symbol records: the defaults of fresh objects, setters that change a
 * second field, the byte layout of values, copying, and the containers that hold symbols. Symbols
 * refer to each other through raw pointers, so whatever owns them, a TSymbolPool or the enclosing
 * scope, has to outlive the lists that mention them. Two ways of copying are contrasted:
 * CopyTypeFrom takes over the type and resets placement, while Assign takes most of the record and
 * shares several lists with its source. Each test builds its own objects, so no order between
 * tests is needed.
 */
#include "compiler/model/symbol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace qb;

TEST(Symbol, NewSymbolDefaults) {
  TSymbol s;
  EXPECT_EQ(s.Kind, skUnsettled);
  EXPECT_EQ(s.TypeCode, tcNone);
  EXPECT_EQ(s.Address, -1);
  EXPECT_EQ(s.RegisterHint, -1);
  EXPECT_EQ(s.OperandClass, 255);
  EXPECT_EQ(s.PreferredRegister, -1);
  EXPECT_EQ(s.AccessWidth, 1000000);
  EXPECT_TRUE(s.Assignable);
  EXPECT_TRUE(s.RegisterSet.none());
  EXPECT_EQ(s.IntValue(), 0);
  // The content records stay null until something attaches them, so code has to test these
  // pointers before following them.
  EXPECT_FALSE(s.ArrayBounds || s.Routine || s.Members || s.Elements || s.Copies);

  TFuncContent f;
  EXPECT_EQ(f.FrameSpace, spData);
  EXPECT_EQ(f.FrameSize, -1);
  EXPECT_EQ(f.Vector, -1);
  EXPECT_EQ(f.VectorAddress, -1);
  // The lists inside a fresh TFuncContent exist from the start, which is why later tests can push
  // into Params or CallLines straight away.
  EXPECT_TRUE(f.Params && f.Locals && f.LocalTypes && f.Callees && f.UsedGlobals && f.Labels &&
              f.LinkedCode && f.CallLines);
}

TEST(Symbol, SettersWithSideEffects) {
  TSymbol s;
  s.SetKind(skConstant);
  EXPECT_FALSE(s.Assignable);
  s.SetKind(skUnsettled);  // kind 0 leaves Assignable alone
  EXPECT_FALSE(s.Assignable);
  s.SetKind(skVariable);
  EXPECT_TRUE(s.Assignable);

  // A real type such as tcByte leaves the hint of 24 in place, while tcNone drops it to -1.
  // Setting the type code after the hint can therefore lose the hint.
  s.RegisterHint = 24;
  s.SetTypeCode(tcByte);
  EXPECT_EQ(s.RegisterHint, 24);
  s.SetTypeCode(tcNone);
  EXPECT_EQ(s.RegisterHint, -1);

  // SetVolatile(false) does not clear an existing qualifier. SetVolatile(true) replaces qfConst
  // with qfVolatile instead of combining them, so the const is lost.
  s.Qualifier = qfConst;
  s.SetVolatile(false);
  EXPECT_EQ(s.Qualifier, qfConst);
  s.SetVolatile(true);
  EXPECT_EQ(s.Qualifier, qfVolatile);
  EXPECT_TRUE(s.Volatile);
}

TEST(Symbol, TypeClassTests) {
  TSymbol s;
  // Code 0 counts as complex, because the simple and complex tests are exact opposites. Codes 7
  // and 8 are simple and floating point at once.
  for (int code = 0; code <= 22; ++code) {
    s.SetTypeCode(static_cast<uint8_t>(code));
    const bool simple = (code >= 1 && code <= 8) || (code >= 18 && code <= 21);
    EXPECT_EQ(s.IsSimpleType(), simple) << code;
    EXPECT_EQ(s.IsComplexType(), !simple) << code;
    EXPECT_EQ(s.IsFloatType(), code == 7 || code == 8) << code;
  }
  // The type code is still 22 from the loop above, so here the answer of IsConstant varies with
  // Kind alone.
  for (int kind = 0; kind <= 8; ++kind) {
    s.Kind = static_cast<uint8_t>(kind);
    EXPECT_EQ(s.IsConstant(), kind == 2 || kind == 3) << kind;
  }
}

TEST(Symbol, ArrayBounds) {
  TArrayContent a;
  // Count is high - low + 1, here 10 - 1 + 1 = 10. With the low bound left at its default, a high
  // bound of -1 means an empty array.
  a.SetHigh(10);
  a.SetLow(1);
  EXPECT_EQ(a.Count, 10);
  TArrayContent b;
  b.SetHigh(-1);
  EXPECT_EQ(b.Count, 0);
  TArrayContent c(-5, 5);
  EXPECT_EQ(c.Count, 11);
}

TEST(Symbol, ValueEncodings) {
  TSymbol s;
  // Value stores the integer in eight bytes, lowest byte first. -2 becomes FE followed by FF
  // bytes, and the second number has eight different bytes so that the order shows.
  s.SetIntValue(-2);
  EXPECT_EQ(SymbolIntValue(&s), -2);
  EXPECT_EQ(s.Value[0], 0xFE);
  EXPECT_EQ(s.Value[7], 0xFF);
  s.SetIntValue(0x0102030405060708LL);
  EXPECT_EQ(s.Value[0], 0x08);
  EXPECT_EQ(s.Value[7], 0x01);

  // The integer stored before left nonzero bytes in the upper half, so the comparison over all
  // eight bytes also proves that SetSingleValue clears the four it does not need. 1.5f is 3FC00000
  // in hex, lowest byte first.
  s.Size = 4;
  s.SetSingleValue(1.5f);
  const uint8_t single[] = {0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(s.Value.data(), single, 8), 0);
  EXPECT_EQ(SymbolFloatValue(&s), 1.5);
  // Size decides how the bytes are read back. -0.1 has no exact binary form, so a detour through
  // single precision would change it and fail the comparison.
  s.Size = 8;
  s.SetDoubleValue(-0.1);
  EXPECT_EQ(SymbolFloatValue(&s), -0.1);
  s.Size = 0;  // neither 1..4: read as a double
  EXPECT_EQ(SymbolFloatValue(&s), -0.1);
}

TEST(Symbol, DeclSpecifiersMoveAsOneUnit) {
  TSymbol s;
  // The braces are positional: operand class, signedness, qualifier, distance, space, linkage.
  const TDeclSpecifiers sp{ocByte, sgUnsigned, qfConst, dsFar, spCode, lkAbsolute};
  s.SetDeclSpecifiers(sp);
  EXPECT_EQ(s.Space, spCode);
  EXPECT_EQ(s.Linkage, lkAbsolute);
  EXPECT_EQ(s.DeclSpecifiers(), sp);
}

TEST(Symbol, AddCalleeEntersEachRoutineOnce) {
  TSymbol r;
  TSymbol callee;
  TSymbol other;
  r.AddCallee(&callee);  // no routine content: nothing happens
  r.Routine = std::make_unique<TFuncContent>();
  r.Routine->Callees.reset();  // a missing list is created
  r.AddCallee(&callee);
  r.AddCallee(&other);
  // The repeated callee is ignored, so the list keeps two entries in the order of their first
  // call.
  r.AddCallee(&callee);
  ASSERT_EQ(r.Routine->Callees->size(), 2u);
  EXPECT_EQ((*r.Routine->Callees)[0].Symbol, &callee);
  EXPECT_EQ((*r.Routine->Callees)[1].Symbol, &other);
  EXPECT_TRUE(TCalleeRef::FromRecord(-3).RecordIndex == -3 && !TCalleeRef::FromRecord(-3).IsResolved());
}

TEST(Symbol, SetFrameSpaceReachesEveryParameter) {
  TFuncContent f;
  TSymbol a;
  TSymbol b;
  f.Params->push_back(&a);
  f.Params->push_back(&b);
  // Params holds pointers, so the call changes the caller's symbols a and b as well as the frame's
  // own field.
  f.SetFrameSpace(spRx);
  EXPECT_EQ(f.FrameSpace, spRx);
  EXPECT_EQ(a.Space, spRx);
  EXPECT_EQ(b.Space, spRx);
  f.Labels->push_back({"loop", 7});
  // Labels are matched by exact case, and a miss gives -1.
  EXPECT_EQ(f.IndexOfLabel("loop"), 0);
  EXPECT_EQ(f.IndexOfLabel("LOOP"), -1);
}

TEST(Symbol, CopyTypeFromCopiesTypeNotNamesNorPlacement) {
  TSymbol base;
  TSymbol src;
  src.Name = "p";
  src.SetTypeCode(tcPointer);
  src.Size = 2;
  src.RegisterHint = 26;
  src.Space = spCode;
  src.Linkage = lkAbsolute;
  src.Distance = dsFar;
  src.Qualifier = qfConst;
  src.BaseType = &base;
  src.IsTypeDecl = true;
  src.SetIntValue(77);
  src.ArrayBounds = std::make_unique<TArrayContent>(0, 9);

  TSymbol dst;
  dst.Name = "t";
  dst.Space = spData;
  dst.Linkage = lkLocal;
  dst.CopyTypeFrom(src);
  EXPECT_EQ(dst.Name, "t");
  EXPECT_EQ(dst.TypeCode, tcPointer);
  EXPECT_EQ(dst.Size, 2);
  EXPECT_EQ(dst.RegisterHint, 26);
  // Placement is reset, not kept: spData and lkLocal give way to spDefault and lkNone, which are
  // the values of neither symbol.
  EXPECT_EQ(dst.Space, spDefault);
  EXPECT_EQ(dst.Linkage, lkNone);
  EXPECT_EQ(dst.Distance, dsFar);
  EXPECT_EQ(dst.Qualifier, qfConst);
  EXPECT_EQ(dst.BaseType, &base);
  EXPECT_TRUE(dst.IsTypeDecl);
  EXPECT_EQ(dst.IntValue(), 77);
  ASSERT_TRUE(dst.ArrayBounds);
  // The bounds are cloned into a separate object, so changing one symbol's array later leaves the
  // other alone.
  EXPECT_NE(dst.ArrayBounds.get(), src.ArrayBounds.get());
  EXPECT_EQ(dst.ArrayBounds->Count, 10);
  // A type code of 0 copied in resets the hint, then the source's hint is taken.
  TSymbol none;
  none.RegisterHint = 2;
  // The order inside CopyTypeFrom matters: with the hint copied before the type code, the result
  // would be -1 instead of 2.
  dst.CopyTypeFrom(none);
  EXPECT_EQ(dst.RegisterHint, 2);
}

TEST(Symbol, AssignCopiesFieldsAndLeavesTheListedOnesAlone) {
  TSymbol owner;
  TSymbol src;
  src.SetKind(skConstant);
  src.Name = "c";
  src.AsmName = "_c";
  src.SourceFile = "a.qbas";
  src.Line = 3;
  src.Space = spCode;
  src.Linkage = lkExternal;
  src.Owner = &owner;
  src.Index = -4;
  src.Address = 0x100;
  src.AccessWidth = 2;
  // From here on the source gets values that Assign must skip. The target is fresh, so a field
  // copied by mistake would show up as different from its default.
  src.ResultTypeText = "byte";
  src.Assigned = true;
  src.Referenced = true;
  src.PreferredRegister = 5;
  src.RegisterSet.set(3);
  src.CopyUses = 9;
  src.Copies = std::make_unique<TSymbolList>();

  TSymbol dst;
  dst.Assign(src);
  EXPECT_EQ(dst.Kind, skConstant);
  EXPECT_EQ(dst.Name, "c");
  EXPECT_EQ(dst.AsmName, "_c");
  EXPECT_EQ(dst.SourceFile, "a.qbas");
  EXPECT_EQ(dst.Line, 3);
  EXPECT_EQ(dst.Space, spCode);
  EXPECT_EQ(dst.Linkage, lkExternal);
  EXPECT_EQ(dst.Owner, &owner);
  EXPECT_EQ(dst.Index, -4);
  EXPECT_EQ(dst.Address, 0x100);
  EXPECT_EQ(dst.AccessWidth, 2);
  EXPECT_FALSE(dst.Assignable);
  // Not copied.
  EXPECT_EQ(dst.ResultTypeText, "");
  EXPECT_FALSE(dst.Assigned);
  EXPECT_FALSE(dst.Referenced);
  EXPECT_EQ(dst.PreferredRegister, -1);
  EXPECT_TRUE(dst.RegisterSet.none());
  EXPECT_EQ(dst.CopyUses, 0);
  EXPECT_FALSE(dst.Copies);
}

// The lists a copy shares with its source live as long as either of them;
// the lists it copies are its own. Run under AddressSanitizer, a list freed
// twice or used after it was freed fails the test.
TEST(Symbol, AssignSharesListsWithoutDoubleFree) {
  // The pool is declared first and so destroyed last, after the symbols whose lists point into it.
  TSymbolPool pool;
  TSymbol* member = pool.NewSymbol();
  TSymbol* param = pool.NewSymbol();
  TSymbol* element = pool.NewSymbol();

  auto src = std::make_unique<TSymbol>();
  src->Members = std::make_shared<TSymbolList>(TSymbolList{member});
  src->Elements = std::make_unique<TSymbolList>(TSymbolList{element});
  src->ArrayBounds = std::make_unique<TArrayContent>(1, 4);
  src->Routine = std::make_unique<TFuncContent>();
  src->Routine->Params->push_back(param);
  src->Routine->CallLines->push_back(12);
  src->Routine->Vector = 5;
  src->Routine->UsedRegisters = 0xF0000;
  src->Routine->CallTreeInfo = std::make_unique<TCallTreeItemInfo>();

  auto copy = std::make_unique<TSymbol>();
  copy->Assign(*src);
  // Shared.
  EXPECT_EQ(copy->Members, src->Members);
  EXPECT_EQ(copy->Routine->Params, src->Routine->Params);
  EXPECT_EQ(copy->Routine->Locals, src->Routine->Locals);
  EXPECT_EQ(copy->Routine->Callees, src->Routine->Callees);
  EXPECT_EQ(copy->Routine->Labels, src->Routine->Labels);
  EXPECT_EQ(copy->Routine->CallLines, src->Routine->CallLines);
  EXPECT_EQ(copy->Routine->Vector, 5);
  // Own records.
  EXPECT_NE(copy->Routine.get(), src->Routine.get());
  EXPECT_EQ(copy->Routine->UsedRegisters, 0u);
  EXPECT_FALSE(copy->Routine->CallTreeInfo);
  EXPECT_NE(copy->Elements.get(), src->Elements.get());
  EXPECT_EQ(*copy->Elements, *src->Elements);
  EXPECT_NE(copy->ArrayBounds.get(), src->ArrayBounds.get());
  EXPECT_EQ(copy->ArrayBounds->Count, 4);

  // A copy of a copy, then the source goes first.
  auto second = std::make_unique<TSymbol>();
  second->Assign(*copy);
  src.reset();
  // The source is already gone, yet the list it shared lives on. The push through copy makes two
  // entries with param, and second sees both.
  copy->Routine->Params->push_back(member);
  EXPECT_EQ(second->Routine->Params->size(), 2u);
  EXPECT_EQ((*copy->Members)[0], member);
  copy.reset();
  EXPECT_EQ((*second->Members)[0], member);
  second.reset();
  // The symbols in the lists belong to the pool and are still alive.
  EXPECT_EQ(pool.Count(), 3);
  // This write touches the symbol's memory, which would be reported if dropping the lists had
  // freed it.
  member->Name = "still here";

  // Assigning a symbol without routine content or lists drops the target's.
  TSymbol plain;
  TSymbol target;
  target.Routine = std::make_unique<TFuncContent>();
  target.Members = std::make_shared<TSymbolList>();
  target.Assign(plain);
  EXPECT_FALSE(target.Routine);
  EXPECT_FALSE(target.Members);
  target.Assign(target);  // self-assignment keeps everything
}

TEST(SymbolPool, OwnsWhatItMakesAndTakes) {
  TSymbolPool pool;
  TSymbol* a = pool.NewSymbol();
  TSymbol* b = pool.Add(std::make_unique<TSymbol>());
  // A null pointer comes back as null and takes no slot, so the count stays at 2.
  EXPECT_EQ(pool.Add(nullptr), nullptr);
  ASSERT_EQ(pool.Count(), 2);
  EXPECT_EQ(pool[0], a);
  EXPECT_EQ(pool.Items(1), b);
  EXPECT_EQ(pool.IndexOf(b), 1);
  TSymbol outside;
  // IndexOf looks for the object itself, so another symbol with the same default contents is not
  // found.
  EXPECT_EQ(pool.IndexOf(&outside), -1);
  // Symbols keep their address while the pool grows.
  for (int i = 0; i < 1000; ++i) pool.NewSymbol();
  EXPECT_EQ(pool[0], a);
  // Clear ends the pool's symbols, so a and b must not be followed after this.
  pool.Clear();
  EXPECT_EQ(pool.Count(), 0);
}

TEST(SymbolCollections, ContainerAndStack) {
  TSymbolRunTimeStack stack;
  // An empty stack answers with null, so a caller can pop until null appears.
  EXPECT_EQ(stack.SymbolStackTop(), nullptr);
  EXPECT_EQ(stack.SymbolStackPop(), nullptr);
  TSymbol a;
  TSymbol b;
  stack.SymbolStackPush(&a);
  stack.SymbolStackPush(&b);
  EXPECT_EQ(stack.SymbolStackTop(), &b);
  EXPECT_EQ(stack.SymbolStackPop(), &b);
  EXPECT_EQ(stack.SymbolStackPop(), &a);
  EXPECT_EQ(stack.SymbolStackPop(), nullptr);

  TSymbolContainer c;
  c.Add("Alpha", &a);
  c.Add("beta", &b);
  EXPECT_EQ(c.Find("ALPHA"), &a);
  EXPECT_EQ(c.IndexOf("Beta"), 1);
  EXPECT_EQ(c.Find("gamma"), nullptr);
  // Deleting entry 0 moves b down from index 1 to 0. The entries point to local variables, so
  // neither Delete nor Clear may free them.
  c.Delete(0);
  EXPECT_EQ(c.Symbols(0), &b);
  c.Clear();
  EXPECT_EQ(c.Count(), 0);
}
