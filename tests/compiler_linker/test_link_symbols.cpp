// Symbol resolution and call groups.
#include "link_fixture.h"

#include <algorithm>

namespace qb::linktest {
namespace test_link_symbols {
namespace {

bool InGroup(const TSymbolList& group, const std::string& asmName) {
  return std::any_of(group.begin(), group.end(), [&](const TSymbol* r) { return r->AsmName == asmName; });
}

TEST(LinkSymbols, DuplicatePublicNamesOncePerFurtherDefinition) {
  TLink link;
  TUnit a("prog"), b("one"), c("two");
  a.Main({});
  b.Routine("f", {I(iRET)});
  c.Routine("f", {I(iRET)});
  c.Routine("?dummy_ptr_1", {I(iRET)})->AsmName = "?dummy_ptr_1";
  b.Routine("?dummy_ptr_1", {I(iRET)})->AsmName = "?dummy_ptr_1";
  TUnit d("three");
  d.Routine("f", {I(iRET)});
  link.Run({&a, &b, &c, &d});
  EXPECT_EQ(link.Messages.Count(55), 2) << link.Messages.Text();
  EXPECT_EQ(link.Messages.All.front().Text, "Redefinition of 'f [two.qbas] f' already defined in 'one.qbas'");
}

TEST(LinkSymbols, ExternalsBindAcrossUnitsAndUnreachableCodeIsDropped) {
  TLink link;
  TUnit a("prog"), b("lib");
  TSymbol* ext = a.ExternRoutine("f");
  TSymbol* m = a.Main({I(iCALL, S(ext))});
  a.Calls(m, ext);
  TSymbol* g = b.Routine("g", {I(iRET)});
  b.Routine("f", {I(iCALL, S(g)), I(iRET)});
  b.Calls(b.Routines.back(), g);
  b.Routine("unused", {I(iRET)});
  ASSERT_EQ(link.Run({&a, &b}), 0) << link.Messages.Text();
  const TSymbolList& main = link.Linker.CallGroups().at(0);
  EXPECT_TRUE(InGroup(main, "_f"));
  EXPECT_TRUE(InGroup(main, "_g"));
  EXPECT_FALSE(InGroup(main, "_unused"));
  EXPECT_EQ(link.Linker.LinkOf(link.Placed("_g"))->CallDepth, 2);
  // Deepest first: g is placed before f, f before main.
  EXPECT_LT(link.Placed("_g")->Address, link.Placed("_f")->Address);
}

// The call group lists routines depth first in call order; a routine
// reached again keeps the place and depth of its first visit.
TEST(LinkSymbols, CallGroupIsDepthFirstInCallOrder) {
  TLink link;
  TUnit u("prog");
  TSymbol* b = u.Routine("b", {I(iRET)});
  TSymbol* c = u.Routine("c", {I(iCALL, S(b)), I(iRET)});
  TSymbol* a = u.Routine("a", {I(iCALL, S(c)), I(iRET)});
  TSymbol* d = u.Routine("d", {I(iCALL, S(a)), I(iRET)});
  u.Calls(c, b);
  u.Calls(a, c);
  u.Calls(d, a);
  TSymbol* m = u.Main({I(iCALL, S(a)), I(iCALL, S(b)), I(iCALL, S(d))});
  u.Calls(m, a);
  u.Calls(m, b);
  u.Calls(m, d);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  std::vector<std::pair<std::string, int32_t>> seen;
  for (TSymbol* r : link.Linker.CallGroups().at(0)) seen.emplace_back(r->Name, link.Linker.LinkOf(r)->CallDepth);
  const std::vector<std::pair<std::string, int32_t>> expected{{"main", 0}, {"a", 1}, {"c", 2}, {"b", 3}, {"d", 1}};
  EXPECT_EQ(seen, expected);
}

TEST(LinkSymbols, CallingMainOrAnInterruptRoutineIsError64AndRecursionIsNot) {
  {
    TLink link;
    TUnit u("prog");
    TSymbol* self = u.Routine("self", {I(iRET)});
    u.Calls(self, self);
    TSymbol* back = u.Routine("back", {I(iRET)});
    TSymbol* m = u.Main({I(iCALL, S(back)), I(iCALL, S(self))});
    u.Calls(m, back);
    u.Calls(m, self);
    u.Calls(back, m);
    link.Run({&u});
    EXPECT_EQ(link.Messages.Count(64), 1) << link.Messages.Text();
    EXPECT_EQ(link.Messages.All.front().Text, "Recursion or cross-calling of 'main'");
  }
  TLink link;
  TUnit u("prog");
  TSymbol* isr = u.Interrupt("isr", 0x20, {});
  TSymbol* f = u.Routine("f", {I(iRET)});
  TSymbol* m = u.Main({I(iCALL, S(f))});
  u.Calls(m, f);
  u.Calls(f, isr);
  link.Run({&u});
  EXPECT_EQ(link.Messages.Count(64), 1) << link.Messages.Text();
}

TEST(LinkSymbols, SharedRoutineBelongsToMainGroupAndInterruptSavesSharedRegisters) {
  TLink link;
  TUnit u("prog");
  TSymbol* shared = u.Routine("shared", {I(iRET)});
  shared->Routine->UsedRegisters = 1u << 20;
  TSymbol* own = u.Routine("own", {I(iRET)});
  own->Routine->UsedRegisters = 1u << 22;
  TSymbol* isr = u.Interrupt("isr", 0x20, {I(iCALL, S(shared)), I(iCALL, S(own))}, 1u << 16);
  u.Calls(isr, shared);
  u.Calls(isr, own);
  TSymbol* m = u.Main({I(iCALL, S(shared))});
  m->Routine->UsedRegisters = 1u << 16;
  u.Calls(m, shared);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  const auto& groups = link.Linker.CallGroups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_TRUE(InGroup(groups[0], "_shared"));
  EXPECT_FALSE(InGroup(groups[1], "_shared"));
  EXPECT_TRUE(InGroup(groups[1], "_own"));
  EXPECT_EQ(link.Linker.LinkOf(link.Placed("_isr"))->Priority, 1000 - 0x20);
  // R16 and R20 are used by both groups; R22 only by the interrupt's own.
  std::vector<int> pushes, pops;
  for (const TCodeStruct* c : *link.Linker.CodeOf(link.Placed("_isr"))) {
    if (c->Kind != rkInstruction) continue;
    if (c->Instruction == iPUSH) pushes.push_back(c->Value1);
    if (c->Instruction == iPOP) pops.push_back(c->Value1);
  }
  EXPECT_EQ(pushes, (std::vector<int>{16, 20, 30, 31}));
  EXPECT_EQ(pops, (std::vector<int>{31, 30, 20, 16}));
}

TEST(LinkSymbols, NoSavingForMode3OrWhenContextSavingIsDisabled) {
  for (int variant = 0; variant < 2; ++variant) {
    TLink link;
    TUnit u("prog");
    TSymbol* isr = u.Interrupt("isr", 0x20, {}, 1u << 16);
    if (variant == 0) isr->Routine->InterruptSaving = 3;
    else u.Extra.push_back(std::make_unique<TGeneralInfoQcl>(7, 1, ""));
    u.Main({})->Routine->UsedRegisters = 1u << 16;
    ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
    int pushes = 0;
    for (const TCodeStruct* c : *link.Linker.CodeOf(link.Placed("_isr")))
      pushes += c->Kind == rkInstruction && c->Instruction == iPUSH ? 1 : 0;
    EXPECT_EQ(pushes, 2) << variant;  // only the routine's own save of Z
  }
}

TEST(LinkSymbols, RoutinePointerCallsReachMatchingAddressTakenRoutines) {
  for (bool withMatch : {false, true}) {
    TLink link;
    TUnit u("prog");
    TSymbol* byteTarget = u.Routine("takesByte", {I(iRET)});
    TSymbol* p = u.Variable("a", u.Byte);
    p->StorageClass = scParameter;
    p->Owner = byteTarget;
    p->Public = false;
    u.Globals.pop_back();
    byteTarget->Routine->Params->push_back(p);
    TSymbol* noArgs = u.Routine("noArgs", {I(iRET)});
    u.AddressTaken = {byteTarget};
    if (withMatch) u.AddressTaken.push_back(noArgs);
    // A pointer to a routine taking no arguments.
    TSymbol* procType = u.Type(tcRoutine, 2);
    procType->Routine = std::make_unique<TFuncContent>();
    procType->BaseType = u.Void;
    TSymbol* ptr = u.Variable("ptr", u.Type(tcPointer, 2));
    ptr->BaseType = procType;
    ptr->IsTypeDecl = true;
    TSymbol* m = u.Main({});
    u.Calls(m, ptr);
    ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
    EXPECT_EQ(link.Linker.PointerCall(), withMatch);
    EXPECT_EQ(InGroup(link.Linker.CallGroups()[0], "_noArgs"), withMatch);
    EXPECT_FALSE(InGroup(link.Linker.CallGroups()[0], "_takesByte"));
  }
}

// An address of a routine that the link cannot resolve or did not keep is
// never written (it would read 0xFFFF): the link stops with error 20 naming
// the routine and the unit that uses it, and writes no HEX file.
TEST(LinkSymbols, RoutineAddressesTheLinkCannotResolveAreError20) {
  const std::string expected = "External procedure \"H\" used in \"prog.qbas\" was not found";
  {  // taken from an external routine no file defines
    TLink link;
    TUnit u("prog");
    TSymbol* h = u.ExternRoutine("H");
    u.AddressTaken = {h};
    u.Main({I(iLDI, R(30), S(h, okLoAddr)), I(iLDI, R(31), S(h, okHiAddr)), I(iICALL)});
    EXPECT_GT(link.Run({&u}), 0);
    ASSERT_EQ(link.Messages.Count(20), 1) << link.Messages.Text();
    EXPECT_EQ(link.Messages.All.front().Text, expected);
    EXPECT_EQ(link.Messages.Count(60), 0) << link.Messages.Text();
    EXPECT_FALSE(link.HexWritten());
  }
  {  // a defined routine whose address is loaded but that nothing keeps
    TLink link;
    TUnit u("prog");
    TSymbol* h = u.Routine("H", {I(iRET)});
    u.Main({I(iLDI, R(30), S(h, okLoAddr)), I(iLDI, R(31), S(h, okHiAddr))});
    EXPECT_GT(link.Run({&u}), 0);
    ASSERT_EQ(link.Messages.Count(20), 1) << link.Messages.Text();
    EXPECT_EQ(link.Messages.All.front().Text, expected);
    EXPECT_FALSE(link.HexWritten());
  }
  {  // kept as a callee of the routine that takes its address: linked, loaded right
    TLink link;
    TUnit u("prog");
    TSymbol* h = u.Routine("H", {I(iRET)});
    TSymbol* m = u.Main({I(iLDI, R(30), S(h, okLoAddr)), I(iLDI, R(31), S(h, okHiAddr))});
    u.Calls(m, h);
    ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
    TSymbol* placed = link.Placed("_H");
    ASSERT_NE(placed, nullptr);
    EXPECT_GE(placed->Address, 0);
    EXPECT_TRUE(InGroup(link.Linker.CallGroups()[0], "_H"));
  }
}

// A data symbol an instruction names that the link never placed (a local the
// code generator gave no frame slot) stops the link with an internal error
// naming it rather than be written at 0xFFFF.
TEST(LinkSymbols, DataSymbolsWithoutAddressAreAnInternalError) {
  TLink link;
  TUnit u("prog");
  TSymbol* lost = u.Variable("lost", u.Word);
  lost->AsmName = "f_local_result";
  lost->StorageClass = scLocal;
  lost->Public = false;
  u.Main({I(iSTS, S(lost), R(16))});
  EXPECT_GT(link.Run({&u}), 0);
  ASSERT_EQ(link.Messages.Count(12), 1) << link.Messages.Text();
  EXPECT_NE(link.Messages.All.front().Text.find("no address for lost"), std::string::npos)
      << link.Messages.Text();
  EXPECT_FALSE(link.HexWritten());
}

TEST(LinkSymbols, CallSignatureMismatchIsError138) {
  for (bool match : {true, false}) {
    TLink link;
    TUnit a("prog"), b("lib");
    TSymbol* ext = a.ExternRoutine("f");
    // void f(): result type index 16, no parameters, parameters in data space.
    std::vector<uint8_t> sig{16, 3};
    if (!match) sig = {16, 1, 3};
    TSymbol* m = a.Main(CallWithSignature(ext, sig));
    a.Calls(m, ext);
    b.Routine("f", {I(iRET)});
    link.Run({&a, &b});
    EXPECT_EQ(link.Messages.Count(138), match ? 0 : 1) << link.Messages.Text();
  }
}

TEST(LinkSymbols, FarCopySubstitutionOnSmallDevices) {
  TLink link;
  TUnit a("prog"), sys("__Lib_System");
  TSymbol* far = a.ExternRoutine("CFCA2AW");
  far->AsmName = "___CFCA2AW";
  TSymbol* m = a.Main({I(iCALL, S(far))});
  a.Calls(m, far);
  sys.Routine("CCA2AW", {I(iRET)})->AsmName = "___CCA2AW";
  ASSERT_EQ(link.Run({&a, &sys}), 0) << link.Messages.Text();
  EXPECT_TRUE(InGroup(link.Linker.CallGroups()[0], "___CCA2AW"));
}

}  // namespace
}  // namespace test_link_symbols
}  // namespace qb::linktest
