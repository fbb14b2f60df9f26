// A small compiled unit built from symbols, the way the compiler hands it to
// the library writer: public types, globals (variables, constants, a
// structured constant with an address), routines with parameters and locals,
// an interrupt routine, externs, calls and a directive.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compiler/model/qcl_file.h"
#include "compiler/model/qcl_writer.h"
#include "compiler/model/symbol.h"
#include "compiler/model/symbol_utils.h"

namespace qb::qcltest {

// The constructor builds the complete symbol graph; a test then calls WriteUnit for a library
// image or WriteDebug for a debug image. All symbols come from Pool, and the lists and named
// members are plain pointers to them, so the fixture must outlive whatever still uses those
// pointers. Writing is not free of side effects: WriteUnit relies on the writer storing record
// positions in the routine symbols.
struct TUnitFixture {
  TSymbolPool Pool;
  TSymbolList Types, Globals, Routines, Externs, Referenced;
  TSymbolList Program;  // the linker's list for the debug file
  // The numbered symbols in the order the reader numbers them.
  TSymbolList Numbered;
  // The same name that Var and Routine store in SourceFile; change them together.
  std::vector<std::string> SourceNames{"unit.qbas"};
  std::vector<std::string> LibraryFiles;

  TSymbol *ByteT, *IntT, *WordT, *VoidT;
  TSymbol *Point, *Rec3, *LocalRec, *Proc;
  TSymbol *Counter, *Limit, *Table, *Crec, *Pt, *Pp, *Flag, *ExtVar;
  TSymbol *Add, *Isr, *Main, *ExtFn;
  TSymbol *ParamA, *ParamB, *Tmp, *Dead, *LoopI, *LocalR;

  // Makes a new type symbol on each call, even for a repeated name. Pointer, array, record and
  // routine types are only begun here: the caller still has to add the base type, bounds, members
  // or routine content.
  TSymbol* Basic(uint8_t code, int32_t size, const char* name) {
    TSymbol* t = Pool.NewSymbol();
    t->SetKind(skType);
    t->SetTypeCode(code);
    t->Size = size;
    t->Name = name;
    t->AsmName = name;
    t->IsTypeDecl = true;
    SetOperandClass(t);
    return t;
  }

  // Copies the type code and size out of the type, so the type must be finished first; a record
  // gets its size only at the end of Record.
  TSymbol* Var(const char* name, TSymbol* type, uint8_t storage, int32_t address = -1) {
    TSymbol* v = Pool.NewSymbol();
    v->SetKind(skVariable);
    v->Name = name;
    v->AsmName = std::string("_") + name;
    v->SetTypeCode(type->TypeCode);
    SetOperandClass(v);
    v->Size = type->Size;
    v->BaseType = type;
    v->StorageClass = storage;
    v->Address = address;
    v->SourceFile = "unit.qbas";
    // The line grows with the number of symbols in the pool, so creating one more symbol shifts
    // the lines of all variables and routines made after it.
    v->Line = 10 + static_cast<int32_t>(Pool.Count());
    v->Column = 3;
    // A parameter or local without a fixed address becomes lkLocal. Globals keep the default
    // linkage even when their address is -1, as LIMIT does.
    if (storage != scGlobal && address == -1) v->Linkage = lkLocal;
    return v;
  }

  TSymbol* Literal(uint8_t code, int32_t size, int64_t value) {
    TSymbol* l = Pool.NewSymbol();
    l->SetKind(skLiteral);
    l->SetTypeCode(code);
    l->Size = size;
    l->SetIntValue(value);
    return l;
  }

  // Lays the fields out one after another without padding. For TRec3 that puts a at 0, the
  // two-byte p at 1 and b at 3, giving a size of 4.
  TSymbol* Record(const char* name, std::vector<std::pair<const char*, TSymbol*>> fields) {
    TSymbol* r = Basic(tcRecord, 0, name);
    r->Members = std::make_shared<TSymbolList>();
    int32_t offset = 0;
    for (auto& [fieldName, type] : fields) {
      TSymbol* m = Pool.NewSymbol();
      m->Name = fieldName;
      m->AsmName = fieldName;
      m->SetTypeCode(type->TypeCode);
      SetOperandClass(m);
      m->Size = type->Size;
      m->Offset = offset;
      m->Owner = r;
      // A pointer member refers directly to the type it points to, not to the pointer type; Pp is
      // set up in the same way below.
      if (type->TypeCode == tcPointer) {
        m->IsTypeDecl = true;
        m->BaseType = type->BaseType;
      }
      offset += type->Size;
      r->Members->push_back(m);
    }
    r->Size = offset;
    return r;
  }

  TSymbol* Routine(const char* name, const char* asmName, TSymbol* result, int32_t address, int32_t size) {
    TSymbol* r = Pool.NewSymbol();
    r->SetKind(skFunction);
    r->SetTypeCode(tcRoutine);
    r->Name = name;
    r->AsmName = asmName;
    // Has to exist before the constructor fills in parameters, locals and callees, which it does
    // through this object without a check.
    r->Routine = std::make_unique<TFuncContent>();
    r->BaseType = result;
    r->Address = address;
    r->Size = size;
    r->SourceFile = "unit.qbas";
    r->Line = 40 + static_cast<int32_t>(Pool.Count());
    r->Column = 1;
    r->Linkage = lkAbsolute;
    return r;
  }

  // The order of creation counts twice: types must exist before the variables that copy from them,
  // and source lines depend on how many symbols were made before.
  TUnitFixture() {
    ByteT = Basic(tcByte, 1, "byte");
    IntT = Basic(tcInteger, 2, "integer");
    WordT = Basic(tcWord, 2, "word");
    VoidT = Basic(tcVoid, 0, "void");
    TSymbol* bytePtr = Basic(tcPointer, 2, "^byte");
    bytePtr->BaseType = ByteT;

    // Public types: a record and a routine type.
    Point = Record("TPoint", {{"x", IntT}, {"y", IntT}});
    Point->Public = true;
    Proc = Basic(tcRoutine, 2, "TProc");
    Proc->Public = true;
    Proc->Routine = std::make_unique<TFuncContent>();
    Proc->BaseType = VoidT;
    TSymbol* procArg = Var("arg", ByteT, scParameter);
    Proc->Routine->Params->push_back(procArg);
    Types = {Point, Proc};

    // These two records are neither public nor listed in Types; the globals and locals reach them
    // only through Crec and LocalR.
    Rec3 = Record("TRec3", {{"a", ByteT}, {"p", bytePtr}, {"b", ByteT}});
    LocalRec = Record("TLocal", {{"u", WordT}, {"v", ByteT}});

    // Globals.
    Counter = Var("counter", WordT, scGlobal, 0x100);
    Counter->Public = true;
    Limit = Var("LIMIT", Basic(tcLongInt, 4, "longint"), scGlobal);
    Limit->SetKind(skConstant);
    Limit->SetIntValue(-1);
    Limit->Public = true;
    Limit->Qualifier = qfConst;
    TSymbol* tableType = Basic(tcArray, 5, "TTable");
    // The bounds 0 to 4 give five one-byte elements, matching both the size of 5 and the five
    // literals added below.
    tableType->ArrayBounds = std::make_unique<TArrayContent>(0, 4);
    tableType->BaseType = ByteT;
    Table = Var("TABLE", tableType, scGlobal);
    Table->SetKind(skConstant);
    Table->Public = true;
    Table->Qualifier = qfConst;
    Table->Elements = std::make_unique<TSymbolList>();
    for (int i = 1; i <= 5; ++i) Table->Elements->push_back(Literal(tcByte, 1, i));
    Crec = Var("CREC", Rec3, scGlobal);
    Crec->SetKind(skConstant);
    Crec->Public = true;
    Crec->Qualifier = qfConst;
    Crec->Elements = std::make_unique<TSymbolList>();
    Crec->Elements->push_back(Literal(tcByte, 1, 7));
    // Stands for the address of counter: BaseType names the variable itself, while the stored
    // number stays 0. The elements of Crec follow the field order a, p, b.
    TSymbol* addr = Literal(tcPointer, 2, 0);
    addr->IsTypeDecl = true;
    addr->BaseType = Counter;
    Crec->Elements->push_back(addr);
    Crec->Elements->push_back(Literal(tcByte, 1, 9));
    // The addresses leave no gaps: counter takes two bytes from 0x100, pt four from 0x102, and pp
    // starts at 0x106.
    Pt = Var("pt", Point, scGlobal, 0x102);
    Pp = Var("pp", bytePtr, scGlobal, 0x106);
    Pp->IsTypeDecl = true;
    Pp->BaseType = ByteT;
    Pp->Volatile = true;
    Pp->Qualifier = qfVolatile;
    Flag = Var("flag", Basic(tcSBit, 0, "sbit"), scGlobal, 0x10);
    Flag->BitPos = 3;
    Flag->Space = spRx;
    ExtVar = Var("extvar", WordT, scGlobal);
    ExtVar->Linkage = lkExternal;
    // External symbols carry negative indexes, here ~1 = -2 and for ExtFn ~0 = -1, which keeps
    // them apart from indexes counted up from 0.
    ExtVar->Index = ~1;
    // ExtVar stands in the middle on purpose of order: Numbered goes straight from Limit to Table,
    // so an external must not use up a number.
    Globals = {Counter, Limit, ExtVar, Table, Crec, Pt, Pp, Flag};

    // Routines.
    ExtFn = Routine("ext_fn", "_ext_fn", VoidT, -1, 0);
    ExtFn->Linkage = lkExternal;
    ExtFn->Index = ~0;
    Externs = {ExtFn};

    Add = Routine("add", "_add", IntT, 0x40, 10);
    Add->Public = true;
    ParamA = Var("a", IntT, scParameter);
    ParamB = Var("b", IntT, scParameter);
    ParamB->ByRef = true;
    Add->Routine->Params->assign({ParamA, ParamB});
    Tmp = Var("tmp", IntT, scLocal);
    Dead = Var("dead", IntT, scLocal);
    // Placed between two live locals, this one is missing from both Numbered and Program, so tmp2
    // has to follow tmp directly there.
    Dead->SetTypeCode(tcNone);
    TSymbol* tmp2 = Var("tmp2", ByteT, scLocal);
    Add->Routine->Locals->assign({Tmp, Dead, tmp2});
    Add->Routine->UsedRegisters = 0x3000000;

    Isr = Routine("isr", "_isr", VoidT, 0x60, 6);
    Isr->Routine->Vector = 5;
    Isr->Routine->VectorAddress = 0x0A;
    Isr->Routine->UsedRegisters = 0xF0000;
    Isr->Routine->InterruptSaving = 3;
    Isr->SetIntValue(0x12345678);

    Main = Routine("main", "_main", VoidT, 0, 20);
    LoopI = Var("i", ByteT, scLocal);
    LocalR = Var("r", LocalRec, scLocal);
    Main->Routine->Locals->assign({LoopI, LocalR});
    for (TSymbol* s : {ParamA, ParamB, Tmp, Dead, tmp2}) s->Owner = Add;
    for (TSymbol* s : {LoopI, LocalR}) s->Owner = Main;
    Main->Routine->Callees->push_back(TCalleeRef(Add));
    Main->Routine->Callees->push_back(TCalleeRef(ExtFn));
    Main->Routine->CallLines->assign({12, 13});
    Routines = {Add, Isr, Main};
    Referenced = {Counter};
    LibraryFiles = {"system.qcl"};

    // Each routine is followed by its parameters and then its locals. A symbol added above must be
    // entered here at its place, or the expected numbers after it no longer fit.
    Numbered = {Counter, Limit, Table, Crec, Pt, Pp, Flag, Add, ParamA, ParamB, Tmp, tmp2, Isr, Main, LoopI, LocalR};
    // Shorter than Numbered by Table, Crec and Flag.
    Program = {Counter, Limit, Pt, Pp, Add, ParamA, ParamB, Tmp, tmp2, Isr, Main, LoopI, LocalR};
  }

  // Fills an image as the compiler's unit finish does, with two code records
  // per routine written where the code generator puts them.
  void WriteUnit(TQCLFile& image) {
    image.FileName = "unit.qcl";
    TQclWriter w;
    w.Image = &image;
    w.SourceNames = &SourceNames;
    w.LibraryFiles = &LibraryFiles;
    // Comes first because the loop below needs the FirstRecord, LastRecord and Index values of the
    // routines.
    w.WriteSymbols(Types, Globals, Routines);
    for (TSymbol* r : Routines) {
      auto code = std::make_unique<TCodeStruct>();
      code->Kind = rkRoutineStart;
      // Ties symbol records to code: the start marker goes into Data1 of the routine's first
      // record, the end marker into Data2 of its last. Keep this before InsertUsesRecords, since a
      // record inserted ahead of them would shift these positions.
      image.Symbols[static_cast<size_t>(r->FirstRecord)]->Data1 = image.AddCode(std::move(code));
      code = std::make_unique<TCodeStruct>();
      code->Kind = rkRoutineEnd;
      code->Value1 = r->Index;
      image.Symbols[static_cast<size_t>(r->LastRecord)]->Data2 = image.AddCode(std::move(code));
    }
    image.Strings = {"L__main0", "L_end__main"};
    w.WriteExterns(Externs);
    w.WriteCallTree(Routines, &Externs, &Referenced);
    w.WriteDirectives({{"isr", 0x20}});
    w.InsertUsesRecords();
    image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(6, 0, ""));
    image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(0, 0, "ATmega16"));
    image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(1, 0, "unit.qbas"));
    image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(3, 1, "16.000"));
  }

  // Fills a debug image as the linker does.
  void WriteDebug(TQCLFile& image) {
    image.FileName = "prog.dbg";
    TQclWriter w;
    // The writer only borrows the image and the name list. Unlike WriteUnit, this sets no
    // LibraryFiles.
    w.Image = &image;
    w.SourceNames = &SourceNames;
    image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(0, 0, "ATmega16"));
    w.WriteProgramSymbols(Program);
    w.InsertUsesRecords();
    auto line = std::make_unique<TDebugCodeStruct>();
    line->RecordLength = 2;
    line->Line = 5;
    image.AddDebugCode(std::move(line));
  }
};

}  // namespace qb::qcltest
