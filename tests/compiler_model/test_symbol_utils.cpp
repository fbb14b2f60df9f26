/*
 * Checks the free functions that answer questions about symbols: literal parsing, type code
 * tables, choice of operands, constant tests, pointer kinds, specifiers and display texts. Many of
 * them walk a chain, either along BaseType from a symbol towards its type or along Owner towards
 * what contains it, and the tests fix which link each walk stops at. The graphs are built with the
 * Syms helper, whose pool keeps the symbols alive until the test ends. Expected texts are compared
 * exactly, so trailing spaces and markup in them count.
 */
#include "compiler/model/symbol_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

using namespace qb;

namespace {

// A small arena with helpers to build type chains.
struct Syms {
  // Owns the symbols made by the helpers, so the raw pointers they return are valid as long as the
  // Syms object.
  TSymbolPool pool;
  // Leaves Kind at its default, so a test that depends on the kind has to set it afterwards.
  TSymbol* Make(uint8_t code, TSymbol* base = nullptr, const char* name = "") {
    TSymbol* s = pool.NewSymbol();
    s->SetTypeCode(code);
    s->BaseType = base;
    s->Name = name;
    return s;
  }
  // A type declaration carries both the IsTypeDecl flag and the skType kind. Several walks stop at
  // such a link or report it.
  TSymbol* TypeDecl(uint8_t code, TSymbol* base, const char* name) {
    TSymbol* s = Make(code, base, name);
    s->IsTypeDecl = true;
    s->SetKind(skType);
    return s;
  }
  // The result type sits in BaseType, with null for a procedure. The attached function content is
  // what lets RoutineOf recognise the symbol.
  TSymbol* Routine(const char* name, TSymbol* result) {
    TSymbol* s = Make(tcRoutine, result, name);
    s->SetKind(skFunction);
    s->Routine = std::make_unique<TFuncContent>();
    return s;
  }
};

}  // namespace

TEST(SymbolUtils, TryParseIntLiteral) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  // Binary is written with % or 0b and hexadecimal with $ or 0x, in either letter case, and a
  // binary prefix alone reads as 0. Decimal text above 2147483647 is refused, yet 0xFFFFFFFF is
  // taken as a 32-bit pattern and gives -1. Binary may fill 64 bits, and leading zeros do not
  // count towards that limit, so the long text ending in 101 is still 5.
  const Case cases[] = {
      {"%1010", 10},      {"0b102", std::nullopt}, {"0x1F", 31},  {"$1F", 31},
      {"12a", std::nullopt}, {"%", 0},            {"0B11", 3},   {"0b", 0},
      {"0X10", 16},       {"-5", -5},              {"2147483647", 2147483647},
      {"2147483648", std::nullopt},                {"0xFFFFFFFF", -1},
      {"", std::nullopt}, {"%12", std::nullopt},
      {"%1111111111111111111111111111111111111111111111111111111111111111", -1},  // 64 ones
      {"%10000000000000000000000000000000000000000000000000000000000000000", std::nullopt},
      {"%00000000000000000000000000000000000000000000000000000000000000000101", 5},
  };
  for (const Case& c : cases) {
    // No case expects 999, so a parse that reports success without storing a value is caught.
    int64_t v = 999;
    const bool ok = TryParseIntLiteral(c.text, v);
    EXPECT_EQ(ok, c.value.has_value()) << c.text;
    // After a failed parse v is not examined, so its content is not part of the contract.
    if (ok && c.value) {
      EXPECT_EQ(v, *c.value) << c.text;
    }
  }
}

TEST(SymbolUtils, BinaryTextAndPowersOfTwo) {
  // Spaces are skipped and take no digit place: "1 0 1" is binary 101, which is 5. If they counted
  // as 0, the result would be 17.
  EXPECT_EQ(BinaryTextToInt("1 0 1"), 5);
  EXPECT_EQ(BinaryTextToInt("1x1"), 5);  // other characters count as 0
  EXPECT_EQ(BinaryTextToInt(""), 0);
  struct Case {
    int64_t v;
    int n;
  };
  // The largest exponent returned is 31. 4294967296 is 2 to the power 32 and still gives -1, the
  // same answer as for zero, negative numbers and numbers that are not powers of two.
  const Case cases[] = {{1, 0},  {2, 1},    {1024, 10},        {2147483648LL, 31}, {4294967296LL, -1},
                        {0, -1}, {6, -1},   {-2, -1},          {INT64_MIN, -1},    {3, -1}};
  for (const Case& c : cases) EXPECT_EQ(PowerOfTwoExponent(c.v), c.n) << c.v;
}

TEST(SymbolUtils, TypeCodesIndexesAndSizes) {
  EXPECT_EQ(TypeIndexOf(tcByte), 0);
  // The 0x80 bit is masked off before the lookup, so the flagged code gives the same index 21 that
  // maps back to tcString.
  EXPECT_EQ(TypeIndexOf(tcString | 0x80), 21);
  EXPECT_EQ(TypeCodeFromIndex(21), tcString);
  // Several types share one operand index: char uses 0, the index of byte, and float and double
  // both use 7.
  EXPECT_EQ(OperandTypeIndex(tcChar), 0);
  EXPECT_EQ(OperandTypeIndex(tcFloat), 7);
  EXPECT_EQ(OperandTypeIndex(tcDouble), 7);
  EXPECT_EQ(OperandTypeIndex(tcWord), 1);
  // The byte count is the position in these tables. Size 0 is treated like 1, and 3 is rounded up
  // to the four-byte type. Beyond 4, or below 0, there is no match and the answer is tcNone.
  const uint8_t unsignedBySize[] = {tcByte, tcByte, tcWord, tcLongWord, tcLongWord, tcNone};
  const uint8_t signedBySize[] = {tcShort, tcShort, tcInteger, tcLongInt, tcLongInt, tcNone};
  for (int n = 0; n <= 5; ++n) {
    EXPECT_EQ(UnsignedTypeForSize(n), unsignedBySize[n]) << n;
    EXPECT_EQ(SignedTypeForSize(n), signedBySize[n]) << n;
  }
  EXPECT_EQ(UnsignedTypeForSize(-1), tcNone);
}

TEST(SymbolUtils, WiderOperand) {
  Syms s;
  TSymbol* ch = s.Make(tcChar);
  TSymbol* sh = s.Make(tcShort);
  TSymbol* li = s.Make(tcLongInt);
  TSymbol* lw = s.Make(tcLongWord);
  TSymbol* fl = s.Make(tcFloat);
  TSymbol* by = s.Make(tcByte);
  TSymbol* bo = s.Make(tcBoolean);
  TSymbol* bo2 = s.Make(tcBoolean);
  // Asked in both orders to show that the type's rank decides, not the position of the argument.
  EXPECT_EQ(WiderOperand(ch, sh), ch);
  EXPECT_EQ(WiderOperand(sh, ch), ch);
  // The unsigned type wins over the signed one of the same size.
  EXPECT_EQ(WiderOperand(li, lw), lw);
  EXPECT_EQ(WiderOperand(by, fl), fl);
  // Boolean has no rank, so it loses to byte even as the first argument.
  EXPECT_EQ(WiderOperand(bo, by), by);
  EXPECT_EQ(WiderOperand(bo, bo2), bo);  // neither ranks: a
  EXPECT_EQ(WiderOperand(nullptr, by), by);
}

TEST(SymbolUtils, SetOperandClassFromTypeCode) {
  struct Case {
    uint8_t code;
    uint8_t cls;
    uint8_t sign;
  };
  // Word and integer share ocWord, and longword and longint share ocLong, so only Signedness tells
  // them apart. Short has a class of its own, separate from byte. Types without a sign get 0.
  const Case cases[] = {{tcByte, ocByte, sgUnsigned},  {tcWord, ocWord, sgUnsigned},
                        {tcLongWord, ocLong, sgUnsigned}, {tcShort, ocShort, sgSigned},
                        {tcInteger, ocWord, sgSigned}, {tcLongInt, ocLong, sgSigned},
                        {tcDouble, ocDouble, 0},       {tcChar, ocChar, 0},
                        {tcString, ocString, 0},       {tcSBit, ocSBit, 0},
                        {tcField, ocField, 0},         {tcVoid, ocVoid, 0}};
  for (const Case& c : cases) {
    TSymbol s;
    s.SetTypeCode(c.code);
    SetOperandClass(&s);
    EXPECT_EQ(s.OperandClass, c.cls) << int(c.code);
    EXPECT_EQ(s.Signedness, c.sign) << int(c.code);
  }
  TSymbol p;
  p.SetTypeCode(tcPointer);
  // A class is set beforehand so that an unwanted overwrite by SetOperandClass would be visible.
  p.OperandClass = 11;
  SetOperandClass(&p);
  EXPECT_EQ(p.OperandClass, 11);  // pointers keep their class
}

TEST(SymbolUtils, NewFloatLiteral) {
  // The requested size is adjusted to one of the two encodings: 2 becomes 4 here, and 20 becomes 8
  // further down.
  auto single = NewFloatLiteral(2, 1.5);
  EXPECT_EQ(single->Kind, skLiteral);
  EXPECT_FALSE(single->Assignable);
  // The type code is tcDouble even for a four-byte literal, so readers have to look at Size to
  // know how the bytes are encoded.
  EXPECT_EQ(single->TypeCode, tcDouble);
  EXPECT_EQ(single->Size, 4);
  EXPECT_EQ(single->DeclSpecifiers(), (TDeclSpecifiers{ocDouble, 0, 0, 0, 0, 0}));
  const float f = 1.5f;
  EXPECT_EQ(std::memcmp(single->Value.data(), &f, 4), 0);
  EXPECT_EQ(ReadFloatConstant(single.get()), 1.5);

  auto dbl = NewFloatLiteral(8, 1.5);
  const double d = 1.5;
  EXPECT_EQ(std::memcmp(dbl->Value.data(), &d, 8), 0);
  EXPECT_EQ(ReadFloatConstant(dbl.get()), 1.5);  // read back as it was stored
  EXPECT_EQ(NewFloatLiteral(20, 2.0)->Size, 8);

  // Out of the single range: halved once, sign kept.
  EXPECT_EQ(ReadFloatConstant(NewFloatLiteral(8, -1e39).get()), -5e38);
  // 1e-40 lies below the smallest normal single, about 1.18e-38, so it is halved although the
  // literal has eight bytes. Zero is exempt and stays 0.
  EXPECT_EQ(ReadFloatConstant(NewFloatLiteral(8, 1e-40).get()), 5e-41);
  EXPECT_EQ(ReadFloatConstant(NewFloatLiteral(8, 0.0).get()), 0.0);
  // This value is just inside the single range, so it is not halved, only rounded to the nearest
  // single. The cast in the expected value repeats that rounding.
  EXPECT_EQ(ReadFloatConstant(NewFloatLiteral(4, 3.4e38).get()), static_cast<double>(3.4e38f));
  EXPECT_TRUE(std::isinf(ReadFloatConstant(NewFloatLiteral(4, -1e39).get())));  // still beyond after halving

  TSymbolPool pool;
  // This overload gives the new literal to the pool and returns a plain pointer, so the caller
  // must not free it.
  TSymbol* owned = NewFloatLiteral(pool, 4, 2.0);
  EXPECT_EQ(pool.Count(), 1);
  EXPECT_EQ(pool[0], owned);
}

TEST(SymbolUtils, DisplayNames) {
  EXPECT_EQ(SymbolKindName(0), "variable");
  EXPECT_EQ(SymbolKindName(3), "literal constant");
  // Numbers outside a name table give empty text instead of an error, and so does type code 0.
  EXPECT_EQ(SymbolKindName(9), "");
  EXPECT_EQ(TypeCodeName(8), "real");
  EXPECT_EQ(TypeCodeName(13), "bitfield");
  EXPECT_EQ(TypeCodeName(0), "");
  EXPECT_EQ(TypeCodeName(23), "");
  EXPECT_EQ(StorageSpaceName(4), "cdata far");
  EXPECT_EQ(StorageSpaceName(13), "psv");
  EXPECT_EQ(StorageSpaceName(14), "");
  EXPECT_EQ(OperatorName(15), "<>");
  EXPECT_EQ(OperatorName(16), "/");
  EXPECT_EQ(OperatorName(-1), "");

  Syms s;
  EXPECT_EQ(BasicTypeDisplayName(nullptr), "");
  EXPECT_EQ(BasicTypeDisplayName(s.Make(tcDouble)), "double");
  EXPECT_EQ(BasicTypeDisplayName(s.Make(tcBoolean)), "");
  TSymbol* fake = s.Make(tcByte, nullptr, "TMissing");
  // With this prefix in AsmName the symbol is shown under its own Name, where its type code alone
  // would give "byte".
  fake->AsmName = "?fake_TMissing";
  EXPECT_EQ(BasicTypeDisplayName(fake), "TMissing");
}

TEST(SymbolUtils, ChainWalks) {
  Syms s;
  // The chain is v, TArr, arr, byte. The first three have the array code but only arr has bounds,
  // so ArrayTypeOf passes the others and stops there.
  TSymbol* byteT = s.Make(tcByte, nullptr, "byte");
  TSymbol* arr = s.Make(tcArray, byteT);
  arr->ArrayBounds = std::make_unique<TArrayContent>(0, 9);
  TSymbol* decl = s.TypeDecl(tcArray, arr, "TArr");
  TSymbol* var = s.Make(tcArray, decl, "v");
  EXPECT_EQ(ArrayTypeOf(var), arr);
  EXPECT_EQ(TypeDeclarationOf(var), decl);
  EXPECT_EQ(StructTypeOf(var), nullptr);
  EXPECT_EQ(MemberListOf(var), nullptr);
  EXPECT_EQ(RoutineOf(var), byteT);  // none has routine content: the last one
  EXPECT_EQ(ArrayTypeOf(nullptr), nullptr);

  TSymbol* rec = s.Make(tcRecord);
  rec->Members = std::make_shared<TSymbolList>();
  // The variable has the record code but no member list, so both lookups go on to rec, which holds
  // it.
  TSymbol* recVar = s.Make(tcRecord, rec);
  EXPECT_EQ(StructTypeOf(recVar), rec);
  EXPECT_EQ(MemberListOf(recVar), rec->Members.get());

  // A by-reference parameter that is not a pointer is its own declaration.
  TSymbol* byRef = s.Make(tcByte, decl);
  byRef->ByRef = true;
  EXPECT_EQ(TypeDeclarationOf(byRef), byRef);
  // With the pointer code the ByRef flag no longer stops the walk, and the same symbol now leads
  // to decl.
  byRef->SetTypeCode(tcPointer);
  EXPECT_EQ(TypeDeclarationOf(byRef), decl);

  TSymbol* word = s.Make(tcWord);
  TSymbol* fn = s.Routine("f", word);
  TSymbol* fnVar = s.Make(tcRoutine, fn);
  EXPECT_EQ(RoutineOf(fnVar), fn);
  // The routine is found first and its BaseType is then the result, so a variable of routine type
  // gives the same answer as the routine.
  EXPECT_EQ(ResultTypeOf(fnVar), word);
  EXPECT_TRUE(IsRoutineType(fnVar));
  TSymbol* hidden = s.Make(tcRoutine, s.TypeDecl(tcRoutine, fn, "TFn"));
  EXPECT_FALSE(IsRoutineType(hidden));  // a type declaration comes first
}

// A cyclic chain (a damaged library file could make one) ends the walk.
TEST(SymbolUtils, CyclicChainsEndTheWalk) {
  Syms s;
  TSymbol* a = s.Make(tcByte);
  TSymbol* b = s.Make(tcByte, a);
  // The two symbols now point at each other through BaseType, and below through Owner too, so a
  // walk that only waits for null would never return. Searches for a certain link must end in
  // null. Walks that return the last link reached only have to return something, because a cycle
  // has no natural end.
  a->BaseType = b;
  a->Owner = b;
  b->Owner = a;
  // Both symbols get the bit code so that the walk over bit owners really goes round the cycle
  // instead of stopping at an owner that is not a bit.
  b->SetTypeCode(tcBit);
  a->SetTypeCode(tcBit);
  EXPECT_EQ(ArrayTypeOf(a), nullptr);
  EXPECT_EQ(TypeDeclarationOf(a), nullptr);
  EXPECT_FALSE(IsRoutineType(a));
  EXPECT_NE(RoutineOf(a), nullptr);
  EXPECT_EQ(PointerKind(a), pkData);
  EXPECT_NE(OutermostOwner(a), nullptr);
  EXPECT_NE(BitOwnerChainEnd(a), nullptr);
  EXPECT_EQ(TypeDisplayText(a), "");
}

TEST(SymbolUtils, OwnerWalks) {
  Syms s;
  // The owners run from i to m to loc to r. OutermostOwner stops just below the routine, at loc,
  // and the local linkage there makes i frame-local too.
  TSymbol* routine = s.Routine("r", nullptr);
  TSymbol* local = s.Make(tcRecord, nullptr, "loc");
  local->Owner = routine;
  local->Linkage = lkLocal;
  TSymbol* member = s.Make(tcRecord, nullptr, "m");
  member->Owner = local;
  TSymbol* inner = s.Make(tcByte, nullptr, "i");
  inner->Owner = member;
  EXPECT_EQ(OutermostOwner(inner), local);
  EXPECT_EQ(OutermostOwner(nullptr), nullptr);
  EXPECT_TRUE(IsFrameLocal(inner));
  // A literal counts as its own outermost owner, even with Owner set.
  TSymbol* literal = s.Make(tcByte);
  literal->Kind = skLiteral;
  literal->Owner = local;
  EXPECT_EQ(OutermostOwner(literal), literal);

  // A member of a by-reference parameter is frame-local when what the
  // parameter refers to is.
  TSymbol* param = s.Make(tcRecord, nullptr, "p");
  param->Owner = routine;
  param->ByRef = true;
  TSymbol* view = s.Make(tcByte);
  view->Owner = param;
  EXPECT_FALSE(IsFrameLocal(view));
  TSymbol* address = s.Make(tcPointer, local);
  // The Referent is a pointer whose BaseType is loc. As loc is frame-local, view becomes so too,
  // although its owner p did not make it so.
  view->Referent = address;
  EXPECT_TRUE(IsFrameLocal(view));

  // sbit -> bit -> byte register: the chain ends at the last bit.
  TSymbol* reg = s.Make(tcByte, nullptr, "PORTB");
  TSymbol* bit = s.Make(tcBit);
  bit->Owner = reg;
  TSymbol* sbit = s.Make(tcSBit);
  sbit->Owner = bit;
  EXPECT_EQ(BitOwnerChainEnd(sbit), bit);
}

TEST(SymbolUtils, ConstantClassification) {
  Syms s;
  struct Case {
    uint8_t kind;
    uint8_t code;
    uint8_t linkage;
    bool hasBase;
    int64_t value;
    bool known, zero, one, valueConst;
  };
  // Known and value constant differ in one row, the pointer literal with a base type: it is
  // constant, but its value is not known here. The zero and one tests succeed only in rows where
  // the value is known. External linkage makes a constant fail all four tests.
  const Case cases[] = {
      {skLiteral, tcByte, 0, false, 0, true, true, false, true},
      {skConstant, tcLongInt, 0, false, 1, true, false, true, true},
      {skConstant, tcWord, lkExternal, false, 0, false, false, false, false},
      {skLiteral, tcPointer, 0, true, 0, false, false, false, true},   // address literal
      {skLiteral, tcPointer, 0, false, 0, true, false, false, true},   // pointer literal: never zero
      {skConstant, tcBit, 0, false, 1, true, false, true, true},
      {skConstant, tcChar, 0, false, 0, true, false, false, true},     // char is not tested
      {skVariable, tcByte, 0, false, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    // The base type is what separates an address literal from a plain pointer literal in the
    // table, so it is attached only where the row asks for it.
    TSymbol* x = s.Make(c.code, c.hasBase ? s.Make(tcByte) : nullptr);
    x->Kind = c.kind;
    x->Linkage = c.linkage;
    x->SetIntValue(c.value);
    EXPECT_EQ(IsKnownConstant(x), c.known) << int(c.kind) << "/" << int(c.code);
    EXPECT_EQ(IsZeroConstant(x), c.zero) << int(c.kind) << "/" << int(c.code);
    EXPECT_EQ(IsOneConstant(x), c.one) << int(c.kind) << "/" << int(c.code);
    EXPECT_EQ(IsValueConstant(x), c.valueConst) << int(c.kind) << "/" << int(c.code);
  }
  // Floating-point literals are compared by value: the stored bits of 1.0f are not the integer 1,
  // and it still counts as one.
  auto f = NewFloatLiteral(4, 1.0);
  EXPECT_TRUE(IsOneConstant(f.get()));
  EXPECT_FALSE(IsZeroConstant(f.get()));
}

TEST(SymbolUtils, NeedsRelocation) {
  Syms s;
  TSymbol* local = s.Make(tcByte);
  // A symbol needs relocation when its Index is negative or when its linkage is external. Index 3
  // with default linkage is neither.
  local->Index = 3;
  EXPECT_FALSE(NeedsRelocation(local));
  TSymbol* foreign = s.Make(tcByte);
  foreign->Index = -2;
  EXPECT_TRUE(NeedsRelocation(foreign));
  TSymbol* ext = s.Make(tcByte);
  ext->Linkage = lkExternal;
  EXPECT_TRUE(NeedsRelocation(ext));

  // An sbit of a bit whose index is carried by its owner needs none.
  TSymbol* reg = s.Make(tcByte);
  reg->Index = -5;
  TSymbol* bit = s.Make(tcBit);
  bit->Index = -5;
  bit->Owner = reg;
  TSymbol* sbit = s.Make(tcSBit);
  sbit->Owner = bit;
  EXPECT_FALSE(NeedsRelocation(sbit));
  // The bit still has index -5 but its owner no longer shares it, so the exemption ends and the
  // sbit needs relocation again.
  reg->Index = 1;
  EXPECT_TRUE(NeedsRelocation(sbit));
}

TEST(SymbolUtils, PointerClassification) {
  Syms s;
  // Builds the chain p, TP, target, as for a variable of a named pointer type. Each check made
  // through it therefore also shows that the walk gets past the type declaration to the target.
  auto pointerTo = [&](TSymbol* target) {
    TSymbol* decl = s.TypeDecl(tcPointer, target, "TP");
    return s.Make(tcPointer, decl, "p");
  };
  TSymbol* byteT = s.Make(tcByte);
  EXPECT_EQ(PointerKind(pointerTo(byteT)), pkData);
  TSymbol* codeFar = s.Make(tcByte);
  codeFar->Space = spCode;
  codeFar->Distance = dsFar;
  EXPECT_EQ(PointerKind(pointerTo(codeFar)), pkFarCode);
  TSymbol* codeNear = s.Make(tcByte);
  // Distance keeps its default, and code space without dsFar counts as near.
  codeNear->Space = spCode;
  EXPECT_EQ(PointerKind(pointerTo(codeNear)), pkNearCode);
  TSymbol* io = s.Make(tcByte);
  io->Space = spIo;
  // The io space sits one link behind the direct target and still yields the plain data kind.
  EXPECT_EQ(PointerKind(pointerTo(s.Make(tcByte, io))), pkData);
  TSymbol* fn = s.Routine("f", nullptr);
  TSymbol* fnPtr = pointerTo(fn);
  EXPECT_EQ(PointerKind(fnPtr), pkRoutine);
  EXPECT_TRUE(IsRoutinePointerType(fnPtr));
  EXPECT_FALSE(IsRoutinePointerType(pointerTo(byteT)));
  EXPECT_EQ(PointerKind(byteT), pkData);                   // not a pointer
  EXPECT_EQ(PointerKind(s.Make(tcPointer)), pkData);       // no target

  TSymbol* constByte = s.Make(tcByte);
  constByte->Qualifier = qfConst;
  EXPECT_TRUE(PointsToConst(pointerTo(constByte)));
  // The const may sit behind the direct target: the search continues along BaseType until a type
  // declaration ends it.
  EXPECT_TRUE(PointsToConst(pointerTo(s.Make(tcByte, constByte))));
  EXPECT_FALSE(PointsToConst(pointerTo(byteT)));
  // A type declaration ends the search.
  EXPECT_FALSE(PointsToConst(pointerTo(s.TypeDecl(tcByte, constByte, "T"))));
  EXPECT_FALSE(PointsToConst(constByte));  // not a pointer
}

TEST(SymbolUtils, SortsAndComparisons) {
  Syms s;
  TSymbolList list;
  // Offsets 2, 9 and 5 get addresses 8, 1 and 5, so the first sort starts with offset 9 and the
  // second with address 1.
  for (int off : {2, 9, 5}) {
    TSymbol* x = s.Make(tcByte);
    x->Offset = off;
    x->Address = 10 - off;
    x->SourceFile = off == 9 ? "b.qbas" : (off == 5 ? "A.QBAS" : "c.qbas");
    list.push_back(x);
  }
  SortSymbols(list, CompareByOffsetDesc);
  EXPECT_EQ(list[0]->Offset, 9);
  EXPECT_EQ(list[2]->Offset, 2);
  SortSymbols(list, CompareByAddress);
  EXPECT_EQ(list[0]->Address, 1);
  SortSymbols(list, CompareBySourceFile);
  EXPECT_EQ(list[0]->SourceFile, "A.QBAS");
  EXPECT_EQ(list[1]->SourceFile, "b.qbas");
  EXPECT_EQ(CompareByVector(list[0], list[1]), 0);  // neither is a routine
  EXPECT_TRUE(SameTextCallback("Main", "MAIN"));

  // Two labels share the number 2. Only the numbers are checked afterwards, so the order of "a"
  // and "d" is left open.
  TNamedLabelList labels = {{"c", 7}, {"a", 2}, {"b", 5}, {"d", 2}};
  SortByObjectValue(labels);
  EXPECT_EQ(labels[0].Number, 2);
  EXPECT_EQ(labels[1].Number, 2);
  EXPECT_EQ(labels[2].Number, 5);
  EXPECT_EQ(labels[3].Number, 7);
}

TEST(SymbolUtils, InheritSpaceFromType) {
  Syms s;
  // The found symbol's values win; where they are 0, the source's own stay.
  TSymbol* decl = s.TypeDecl(tcByte, nullptr, "T");
  decl->Space = spCode;
  TSymbol* src = s.Make(tcByte, decl);
  // The target ends up with a mixture: decl supplies spCode in place of spData, while dsFar comes
  // from src because decl has no distance of its own.
  src->Distance = dsFar;
  src->Space = spData;
  TSymbol target;
  InheritSpaceFromType(&target, src);
  EXPECT_EQ(target.Space, spCode);
  EXPECT_EQ(target.Distance, dsFar);

  // Through a named type whose own space is 0: the type name's space, and
  // code space makes the target const.
  TSymbol* named = s.Make(tcByte);
  // This operand class selects the path through the type's name. The const on the target is then
  // derived from code space, since no symbol in the chain has it set.
  named->OperandClass = ocNamedType;
  TSymbol* definition = s.Make(tcByte);
  definition->Space = spCode;
  named->BaseType = definition;
  TSymbol target2;
  InheritSpaceFromType(&target2, named);
  EXPECT_EQ(target2.Space, spCode);
  EXPECT_EQ(target2.Qualifier, qfConst);
}

TEST(SymbolUtils, ApplyDeclSpecifiers) {
  Syms s;
  // A plain variable of a built-in type: the specifiers land on the end of
  // the chain and on the variable.
  TSymbol* byteT = s.Make(tcByte);
  TSymbol* v = s.Make(tcByte, byteT, "v");
  // The last two arguments are the register hint and a flag that is true in the case below where a
  // type declaration is involved. The call writes to the type symbol as well, so variables that
  // need different specifiers must not share one.
  ApplyDeclSpecifiers(v, TDeclSpecifiers{ocByte, sgUnsigned, qfVolatile, dsDefault, spData, lkLocal}, 2, false);
  EXPECT_EQ(v->Linkage, lkLocal);
  EXPECT_EQ(v->Space, spData);
  EXPECT_EQ(v->Qualifier, qfVolatile);
  EXPECT_TRUE(v->Volatile);
  EXPECT_EQ(v->RegisterHint, 2);
  EXPECT_EQ(byteT->Space, spData);
  EXPECT_EQ(byteT->Linkage, lkLocal);

  // Register linkage without a space lives in register space.
  TSymbol* r = s.Make(tcByte, s.Make(tcByte), "r");
  ApplyDeclSpecifiers(r, TDeclSpecifiers{ocByte, 0, qfConst, 0, spDefault, lkRegister}, -1, false);
  EXPECT_EQ(r->Space, spRx);
  EXPECT_EQ(r->Qualifier, qfConst);

  // With a type declaration the declaration's space wins over the
  // specifiers', and a tag at the end gets the mark.
  TSymbol* tag = s.Make(tcNone);
  tag->Kind = skTag;
  // The chain is c, TCodeByte, inner, tag. The tag does not count as the end for the specifiers,
  // which land on inner, while the tag receives only the mark, a register hint of 1.
  TSymbol* inner = s.Make(tcByte, tag);
  TSymbol* decl = s.TypeDecl(tcByte, inner, "TCodeByte");
  decl->Space = spCode;
  decl->RegisterHint = 3;
  TSymbol* c = s.Make(tcByte, decl, "c");
  // No hint is passed in, so the 3 of the declaration is used. Linkage has no such competitor and
  // comes from the specifiers.
  ApplyDeclSpecifiers(c, TDeclSpecifiers{ocByte, 0, 0, 0, spData, lkAbsolute}, -1, true);
  EXPECT_EQ(c->Space, spCode);
  EXPECT_EQ(c->RegisterHint, 3);
  EXPECT_EQ(c->Linkage, lkAbsolute);
  EXPECT_EQ(tag->RegisterHint, 1);
  EXPECT_EQ(inner->Space, spData);  // the specifiers went to the end of the chain

  // A by-reference symbol is left alone.
  TSymbol* p = s.Make(tcByte, byteT);
  p->ByRef = true;
  ApplyDeclSpecifiers(p, TDeclSpecifiers{ocByte, 0, 0, 0, spData, lkLocal}, 4, false);
  EXPECT_EQ(p->Linkage, lkNone);
  EXPECT_EQ(p->RegisterHint, -1);
}

TEST(SymbolUtils, SpecifierText) {
  struct Case {
    uint8_t distance, qualifier, space;
    const char* longText;
    const char* shortText;
  };
  // The long form lists distance, qualifier and space in that order. The short form folds them
  // into one word for data and code: near data is "near", near const data is "data", far code is
  // "code" and far const code is "far". For the other spaces it keeps volatile and the space name
  // but drops const. A nonempty text ends in a space so that a type name can follow directly.
  const Case cases[] = {
      {dsNear, qfNone, spData, "near data ", "near "},
      {dsNear, qfConst, spData, "near const data ", "data "},
      {dsFar, qfNone, spCode, "far code ", "code "},
      {dsFar, qfConst, spCode, "far const code ", "far "},
      {dsDefault, qfConstVolatile, spIo, "const volatile io ", "volatile io "},
      {dsDefault, qfVolatile, spRx, "volatile rx ", "volatile rx "},
      {dsDefault, qfNone, spSfr, "sfr ", "sfr "},
      {dsDefault, qfNone, spDefault, "", ""},
  };
  for (const Case& c : cases) {
    TSymbol x;
    x.Distance = c.distance;
    x.Qualifier = c.qualifier;
    x.Space = c.space;
    EXPECT_EQ(SpecifierText(&x, false), c.longText);
    EXPECT_EQ(SpecifierText(&x, true), c.shortText);
  }
}

TEST(SymbolUtils, TypeDisplayText) {
  Syms s;
  TSymbol* ch = s.Make(tcChar);
  TSymbol* str = s.Make(tcArray, ch);
  str->ArrayBounds = std::make_unique<TArrayContent>(0, 19);
  // For a char array the number shown is one less than the count: bounds 0 to 19 hold 20 elements
  // and print as 19. Byte arrays below print the full count.
  EXPECT_EQ(TypeDisplayText(str), "char[19]");
  // A high bound of -1 makes the count 0, and a char array of that kind is shown as a plain
  // string.
  str->ArrayBounds->SetHigh(-1);
  EXPECT_EQ(TypeDisplayText(str), "string");
  TSymbol* bytes = s.Make(tcArray, s.Make(tcByte));
  bytes->ArrayBounds = std::make_unique<TArrayContent>(1, 8);
  EXPECT_EQ(TypeDisplayText(bytes), "byte[8]");
  TSymbol* grid = s.Make(tcArray, bytes);
  grid->ArrayBounds = std::make_unique<TArrayContent>(0, 2);
  // Dimensions are printed from the outermost inwards: three rows of eight bytes.
  EXPECT_EQ(TypeDisplayText(grid), "byte[3][8]");
  EXPECT_EQ(TypeDisplayText(s.Make(tcArray, s.Make(tcWord))), "worderror");

  TSymbol* named = s.Make(tcByte);
  named->OperandClass = ocNamedType;
  // A named type is printed by the name of its declaration followed by a space. Without a BaseType
  // there is no name, so a fixed word takes its place.
  EXPECT_EQ(TypeDisplayText(named), "error ");
  named->BaseType = s.TypeDecl(tcByte, nullptr, "TMine");
  EXPECT_EQ(TypeDisplayText(named), "TMine ");

  EXPECT_EQ(TypeDisplayText(s.Make(tcRecord)), "structure");
  TSymbol* codeByte = s.Make(tcByte);
  codeByte->Space = spCode;
  EXPECT_EQ(TypeDisplayText(s.Make(tcPointer, codeByte)), "^code byte");
  // The declaration PW is stepped over, so one caret is printed, followed by the type at the end
  // of the chain.
  EXPECT_EQ(TypeDisplayText(s.Make(tcPointer, s.TypeDecl(tcPointer, s.Make(tcWord), "PW"))), "^word");
}

TEST(SymbolUtils, CompletionTexts) {
  Syms s;
  TSymbol* byteT = s.Make(tcByte);
  TSymbol* wordT = s.Make(tcWord);
  TSymbol* v = s.Make(tcByte, byteT, "count");
  v->SetKind(skVariable);
  v->Space = spIo;
  // The result is written into the symbol itself, as CompletionText and CompletionName. The
  // storage space is added after the type, which is where "io" comes from.
  BuildVariableCompletionText(v);
  EXPECT_EQ(v->CompletionText,
            " \\color{4227140}variable  \\color{-4227140} \\column{} dim \\style{+B}count\\style{-B} as byte io");
  EXPECT_EQ(v->CompletionName, "count");

  // There is no base type here, so the type name comes from the symbol's own code. The value is
  // appended with its sign.
  TSymbol* k = s.Make(tcInteger, nullptr, "K");
  k->SetKind(skConstant);
  k->SetIntValue(-3);
  BuildVariableCompletionText(k);
  EXPECT_EQ(k->CompletionText,
            " \\color{2763429}constant  \\color{-2763429} \\column{} const \\style{+B}K\\style{-B} as integer = -3");

  TSymbol* fn = s.Routine("Add", wordT);
  TSymbol* a = s.Make(tcByte, byteT, "a");
  a->SetKind(skVariable);
  TSymbol* b = s.Make(tcWord, wordT, "b");
  b->SetKind(skVariable);
  b->ByRef = true;
  fn->Routine->Params->push_back(a);
  fn->Routine->Params->push_back(b);
  // One call fills three fields. Parameters appear in the order they were pushed. In ParamHint
  // each one is quoted, with a comma inside the quotes for all but the last and another comma
  // after each closing quote.
  BuildRoutineCompletionText(fn);
  EXPECT_EQ(fn->CompletionText,
            " \\color{8405060}sub function \\color{-8405060} \\column{}\\style{+B}Add\\style{-B} "
            "(dim \\style{+B}a\\style{-B} as byte, dim byref \\style{+B}b\\style{-B} as word) as word");
  EXPECT_EQ(fn->ResultTypeText, "word");
  EXPECT_EQ(fn->ParamHint, "\"dim a as byte,\",\"dim byref b as word\",");

  // With no result type the routine is shown as a procedure and the text has no "as" part at the
  // end.
  TSymbol* proc = s.Routine("Tick", nullptr);
  const TSymbolList routines{proc};
  // A null list is simply skipped, so callers can pass just the lists they have.
  BuildCompletionTexts(nullptr, &routines, nullptr);
  EXPECT_EQ(proc->CompletionText,
            " \\color{2763429}sub procedure \\color{-2763429} \\column{}\\style{+B}Tick\\style{-B} ()");
  EXPECT_EQ(proc->ParamHint, "error");
  // For a routine without parameters the stored field holds only the word "error". Code that shows
  // hints should call ParamHintText, which returns a readable message instead.
  EXPECT_EQ(ParamHintText(proc), "\"*no parameters expected*\",");
}
