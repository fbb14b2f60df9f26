/*
 * Exercises name lookup on a compiler object whose symbol tables are filled by hand, without
 * compiling any source text. Helpers create pool symbols and place them in the globals, in a
 * routine's locals or in the routine list; the tests then compare the returned pointers, so they
 * show which of several equal names wins. Lookups also have side effects: they mark symbols as
 * referenced, number external references and record which globals a routine uses. For this reason
 * the order of calls within a test matters. The later tests cover the creation of symbols,
 * assembler names and the storage a symbol belongs to.
 */
#include "compiler/model/symbol_utils.h"
#include "test_frame_support.h"

namespace qb {
namespace test_lookup {
namespace {

// The symbol lists of a device definition unit.
class FakeBuildContext : public IBuildContextSymbols {
 public:
  // The accessors below hand out pointers to these members, which are valid only while the context
  // object lives.
  TMyHashedStringList symbols, routines, types, registers, modules;
  TMyHashedStringList* DeviceSymbols() override { return &symbols; }
  TMyHashedStringList* DeviceRoutines() override { return &routines; }
  TMyHashedStringList* DeviceTypes() override { return &types; }
  TMyHashedStringList* DeviceRegisters() override { return &registers; }
  TMyHashedStringList* LibraryModules() override { return &modules; }
  bool ForceRebuild() const override { return false; }
  bool BuildAsLibrary() const override { return true; }
};

class LookupTest : public testing_support::CompilerFixture {
 protected:
  TPascalCompilerAVR c;
  void SetUp() override { Capture(c); }

  // The symbol comes from the compiler's pool but is in no table yet; the caller has to add it
  // before a lookup by name can find it.
  TSymbol* Variable(const std::string& name, uint8_t typeCode = tcWord, uint8_t kind = skVariable) {
    TSymbol* s = c.SymbolPool->NewSymbol();
    s->Name = name;
    s->AsmName = "_" + name;
    s->SetKind(kind);
    s->SetTypeCode(typeCode);
    // Codes other than tcByte get size 2, the array and pointer symbols of later tests included,
    // so a test that depends on sizes must set its own.
    s->Size = typeCode == tcByte ? 1 : 2;
    return s;
  }
  TSymbol* Global(const std::string& name) {
    TSymbol* s = Variable(name);
    s->StorageClass = scGlobal;
    c.Globals->AddObject(name, s);
    return s;
  }
  TSymbol* Local(TSymbol* routine, const std::string& name) {
    TSymbol* s = Variable(name);
    s->StorageClass = scLocal;
    s->Owner = routine;
    // Appending keeps declaration order, which decides between locals of the same name.
    routine->Routine->Locals->push_back(s);
    return s;
  }
  // Makes the new routine the current one. A second call simply switches to the next routine, and
  // AtGlobalScope is left alone, so a test about scope has to set it itself.
  TSymbol* EnterRoutine(const std::string& name) {
    TSymbol* r = c.NewRoutineSymbol(name, "_" + name);
    c.Routines->AddObject(name, r);
    c.CurrentRoutine = r;
    c.InRoutine = 1;
    return r;
  }
};

TEST_F(LookupTest, LocalsHideGlobalsAndTheLaterLocalWins) {
  TSymbol* global = Global("count");
  TSymbol* f = EnterRoutine("f");
  TSymbol* first = Local(f, "count");
  TSymbol* second = Local(f, "Count");

  EXPECT_EQ(c.FindSymbol("COUNT"), second);
  // Given the winning local as second argument, the lookup yields the earlier local and not yet
  // the global.
  EXPECT_EQ(c.FindSymbol("count", second), first);
  // Without a current routine the locals are out of reach, even though InRoutine is still 1.
  c.CurrentRoutine = nullptr;
  EXPECT_EQ(c.FindSymbol("count"), global);
  EXPECT_TRUE(global->Referenced);
  EXPECT_EQ(c.FindSymbol("missing"), nullptr);
}

TEST_F(LookupTest, TheFunctionsOwnNameFindsItsResult) {
  TSymbol* f = EnterRoutine("f");
  f->BaseType = c.FindBuiltinType("word");  // a function returning a word
  TSymbol* result = Local(f, "result");
  EXPECT_EQ(c.FindSymbol("F"), result);

  TSymbol* p = EnterRoutine("p");  // a procedure: its name is not its result
  Local(p, "result");
  // The routine p is listed in Routines and has a local called "result", yet FindSymbol returns
  // neither, because p has no BaseType.
  EXPECT_EQ(c.FindSymbol("p"), nullptr);
}

TEST_F(LookupTest, ParametersAreFoundAfterLocals) {
  TSymbol* f = EnterRoutine("f");
  TSymbol* param = Variable("x");
  param->StorageClass = scParameter;
  f->Routine->Params->push_back(param);
  EXPECT_EQ(c.FindSymbol("x"), param);
  // The parameter stays in Params; the local added now takes precedence over it.
  TSymbol* local = Local(f, "x");
  EXPECT_EQ(c.FindSymbol("x"), local);
}

TEST_F(LookupTest, LibrarySymbolsBecomeExternalReferences) {
  TSymbol* v = Variable("LibVar");
  v->SourceFile = "a.qbas";
  c.LibraryVariables->AddObject(v->Name, v);

  // A quiet lookup finds it but records nothing.
  c.QuietLookup = 1;
  EXPECT_EQ(c.FindSymbol("libvar"), v);
  c.QuietLookup = 0;
  EXPECT_EQ(c.ExternalReferences->Count(), 0);
  EXPECT_FALSE(v->Referenced);
  EXPECT_EQ(v->Index, 0);

  EXPECT_EQ(c.FindSymbol("libvar"), v);
  ASSERT_EQ(c.ExternalReferences->Count(), 1);
  EXPECT_EQ(c.ExternalReferences->Objects(0), v);
  // External references are numbered downwards from -1 as they are recorded; 0 means not recorded.
  EXPECT_EQ(v->Index, -1);
  EXPECT_TRUE(v->Referenced);

  // The same name from another library with another type clashes.
  TSymbol* other = Variable("LibVar", tcByte);
  other->SourceFile = "b.qbas";
  // The recorded LibVar is a word and this one a byte, so it is refused: the message names the
  // file of the first, and the index stays 0.
  c.RegisterExternal(other);
  ASSERT_EQ(CountOf(314), 1);
  EXPECT_EQ(messages.back().Text,
            "Identifier \"LibVar\" has been already declared in \"a.qbas\"");
  EXPECT_EQ(other->Index, 0);

  // With the same type it shares the index.
  TSymbol* same = Variable("LibVar");
  // A word like the recorded one, so it takes over index -1 and the list does not grow.
  c.RegisterExternal(same);
  EXPECT_EQ(same->Index, -1);
  EXPECT_EQ(c.ExternalReferences->Count(), 1);
}

// A byte constant leaves no external reference, while a constant array is recorded like a
// variable.
TEST_F(LookupTest, NumericLibraryConstantsAreCompiledIn) {
  TSymbol* k = Variable("K", tcByte, skConstant);
  c.LibraryVariables->AddObject("K", k);
  TSymbol* table = Variable("Table", tcArray, skConstant);
  table->ArrayBounds = std::make_unique<TArrayContent>(0, 3);
  c.LibraryVariables->AddObject("Table", table);

  EXPECT_EQ(c.FindSymbol("k"), k);
  EXPECT_EQ(c.ExternalReferences->Count(), 0);
  EXPECT_EQ(c.FindSymbol("table"), table);
  ASSERT_EQ(c.ExternalReferences->Count(), 1);
  EXPECT_EQ(table->Index, -1);
}

TEST_F(LookupTest, RoutinesRegisterTheirParametersToo) {
  TSymbol* lib = c.NewRoutineSymbol("Send", "_Send");
  TSymbol* a = Variable("a");
  a->AsmName = "FARG_Send_a";
  a->Owner = lib;
  lib->Routine->Params->push_back(a);
  c.LibraryRoutines->AddObject("Send", lib);

  // Finding the routine records two references: the routine as -1, then its parameter as -2. The
  // parameter must keep its owner.
  EXPECT_EQ(c.FindAnyRoutine("send"), lib);
  ASSERT_EQ(c.ExternalReferences->Count(), 2);
  EXPECT_EQ(lib->Index, -1);
  EXPECT_EQ(a->Index, -2);
  EXPECT_EQ(a->Owner, lib);
  EXPECT_EQ(c.FindRoutineByAssemblerName("_SEND"), lib);
  EXPECT_EQ(c.FindRoutine("send", true), lib);
}

// The unit's routines by assembler name, without regard to case: the last
// one listed of a name, also when routines were added after an earlier
// lookup, and before the libraries' of the same name.
TEST_F(LookupTest, UnitRoutinesByAssemblerNameTheLastListedFirst) {
  TSymbol* lib = c.NewRoutineSymbol("Tick", "_Tick");
  c.LibraryRoutines->AddObject("Tick", lib);
  TSymbol* first = c.NewRoutineSymbol("A", "_A");
  c.Routines->AddObject("A", first);
  // Looking up before the list is complete matters: a result remembered here must not hide the
  // routines added below.
  EXPECT_EQ(c.FindRoutineByAssemblerName("_a"), first);
  EXPECT_EQ(c.FindRoutineByAssemblerName("_Tick"), lib);
  TSymbol* tick = c.NewRoutineSymbol("Tick", "_Tick");
  c.Routines->AddObject("Tick", tick);
  TSymbol* again = c.NewRoutineSymbol("A", "_A");
  c.Routines->AddObject("A", again);
  EXPECT_EQ(c.FindRoutineByAssemblerName("_TICK"), tick);
  EXPECT_EQ(c.FindRoutineByAssemblerName("_A"), again);
  EXPECT_EQ(c.FindRoutineByAssemblerName("_B"), nullptr);
}

TEST_F(LookupTest, DeviceSymbolsComeLast) {
  FakeBuildContext device;
  TSymbol* portb = Variable("PORTB", tcByte);
  device.symbols.AddObject("PORTB", portb);
  c.SetProcessor(&device);

  EXPECT_EQ(c.FindDeviceSymbol("portb"), portb);
  EXPECT_EQ(c.FindByAssemblerName("_portb"), portb);
  EXPECT_TRUE(portb->Used);
  // Two lookups have found the symbol by now, and the index is still that of a first reference, so
  // it was not numbered again.
  EXPECT_EQ(portb->Index, -1);
  // The unit's own global hides the device symbol of the same name, even after the latter has been
  // used.
  TSymbol* mine = Global("PORTB");
  EXPECT_EQ(c.FindSymbol("portb"), mine);
}

TEST_F(LookupTest, ReferencesOutsideRoutinesAreRecordedForTheUnit) {
  c.CreateMainRoutine(false);
  c.InRoutine = 0;
  TSymbol* g = Global("g");
  // Called only for its side effect: with InRoutine at 0 the global goes into UnitReferences.
  c.FindSymbol("g");
  EXPECT_EQ(c.UnitReferences, TSymbolList{g});

  TSymbol* f = EnterRoutine("f");
  c.FindSymbol("g");
  EXPECT_EQ(*f->Routine->UsedGlobals, TSymbolList{g});
  // A repeated use in the same routine must not add a second entry.
  c.FindSymbol("g");
  EXPECT_EQ(f->Routine->UsedGlobals->size(), 1u);
}

TEST_F(LookupTest, BuiltinTypeNames) {
  EXPECT_EQ(c.FindBuiltinType("Double"), c.FindBuiltinType("float"));
  EXPECT_EQ(c.FindBuiltinType("LONGWORD"), c.TypeDWord);
  EXPECT_EQ(c.FindBuiltinType("longword")->TypeCode, tcLongWord);
  EXPECT_EQ(c.FindBuiltinType("integer")->TypeCode, tcInteger);
  // The name "boolean" gives the byte code, not tcBoolean.
  EXPECT_EQ(c.FindBuiltinType("boolean")->TypeCode, tcByte);
  EXPECT_EQ(c.FindBuiltinType("bit")->TypeCode, tcBit);

  // Types declared by the unit are found through the same function, and finding one marks it as
  // referenced.
  TSymbol* t = c.NewTypeSymbol("TPoint");
  c.Types->AddObject("TPoint", t);
  EXPECT_EQ(c.FindBuiltinType("tpoint"), t);
  EXPECT_TRUE(t->Referenced);
  EXPECT_EQ(c.FindBuiltinType("nothing"), nullptr);
}

TEST_F(LookupTest, TypeSymbolsByScope) {
  TSymbol* global = c.NewTypeSymbol("T");
  EXPECT_EQ(global->Kind, skType);
  EXPECT_EQ(global->AsmName, "_T");
  EXPECT_EQ(global->StorageClass, scGlobal);
  EXPECT_TRUE(global->Public);
  EXPECT_FALSE(global->Assignable);

  TSymbol* f = EnterRoutine("f");
  // Both flags are set by hand because EnterRoutine does not touch them. The local type then takes
  // the routine's name as prefix, "f_T", which keeps it apart from the global "_T".
  c.AtGlobalScope = 0;
  c.ImplementsSeen = 1;
  TSymbol* local = c.NewTypeSymbol("T");
  EXPECT_EQ(local->AsmName, "f_T");
  EXPECT_EQ(local->StorageClass, scLocal);
  EXPECT_EQ(local->Owner, f);
  EXPECT_FALSE(local->Public);
}

TEST_F(LookupTest, RoutineAndResultSymbols) {
  c.SetFileName("/src/blink.qbas");
  TSymbol* r = c.NewRoutineSymbol("Blink", "_Blink");
  EXPECT_EQ(r->Kind, skFunction);
  EXPECT_EQ(r->TypeCode, tcRoutine);
  EXPECT_EQ(r->SourceFile, "blink.qbas");
  ASSERT_TRUE(r->Routine);
  EXPECT_EQ(r->Routine->FrameSpace, spData);
  // The kind is skFunction for procedures too; only the missing BaseType makes this one a
  // procedure, and setting it below turns it into a function.
  EXPECT_TRUE(c.IsProcedure(r));

  TSymbol* result = c.NewResultSymbol(r);
  EXPECT_EQ(result->Name, "Result");
  EXPECT_EQ(result->AsmName, "_Blink_return_val");
  EXPECT_EQ(result->StorageClass, scResult);

  r->BaseType = c.FindBuiltinType("word");
  EXPECT_FALSE(c.IsProcedure(r));
  EXPECT_EQ(c.NewPlaceholderSymbol()->AsmName, "?fake");
}

TEST_F(LookupTest, CalleesByAssemblerName) {
  TSymbol* caller = EnterRoutine("main");
  // This makes helper the current routine, which does no harm since the caller is passed
  // explicitly.
  TSymbol* callee = EnterRoutine("helper");
  EXPECT_EQ(c.AddCalleeByAssemblerName(caller, "_helper"), callee);
  ASSERT_EQ(caller->Routine->Callees->size(), 1u);
  EXPECT_EQ((*caller->Routine->Callees)[0].Symbol, callee);
  EXPECT_EQ(c.AddCalleeByAssemblerName(caller, "_nowhere"), nullptr);
  EXPECT_EQ(CountOf(303), 1);
}

TEST_F(LookupTest, EncodeIdentifierChars) {
  // A character that may not stand in an identifier becomes an underscore and its decimal ASCII
  // code: the space gives "_32", "(" gives "_40". In "_451" the code is 45 for "-", and the 1 is
  // the digit from the input.
  EXPECT_EQ(TPascalCompiler::EncodeIdentifierChars("my unit-1(a)+b"),
            "my_32unit_451_40a_41_43b");
  EXPECT_EQ(TPascalCompiler::EncodeIdentifierChars("plain_name"), "plain_name");
}

// The search climbs the Owner chain: from x to rec, where it ends because the next owner is a
// routine. A pointer literal is its own root although it has an owner.
TEST_F(LookupTest, RootStorageStopsAtRoutinesAndPointerLiterals) {
  TSymbol* routine = EnterRoutine("f");
  TSymbol* whole = Variable("rec");
  whole->Owner = routine;
  TSymbol* member = Variable("x");
  member->Owner = whole;
  EXPECT_EQ(TPascalCompiler::RootStorageOf(member), whole);
  TSymbol* pointerLiteral = Variable("p", tcPointer, skLiteral);
  pointerLiteral->Owner = whole;
  EXPECT_EQ(TPascalCompiler::RootStorageOf(pointerLiteral), pointerLiteral);
}

}  // namespace
}  // namespace test_lookup
}  // namespace qb
