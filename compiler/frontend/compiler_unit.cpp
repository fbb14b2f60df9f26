// The unit finish: unresolved forward declarations, settling, unused
// variables, the optimizer run, code generation and the library file with
// its general information.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

#include "compiler/frontend/compiler.h"
#include "compiler/frontend/preprocessor.h"
#include "compiler/model/project_info.h"
#include "compiler/model/qcl_file.h"
#include "compiler/model/qcl_writer.h"
#include "compiler/model/symbol_utils.h"
#include "platform/dos_time.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb {

namespace {

constexpr int32_t kHintNotUsed = 1;
constexpr int32_t kHintEliminated = 11;
constexpr int32_t kErrorForwardRoutine = 56;
// A callee still carrying this LastRecord is a forward declaration.
constexpr int32_t kForwardMark = 1;

TSourcePosition PositionOf(const TSymbol* s) { return MakePosition(s->Line, s->Column); }

// Copies the pointers in list order, so later changes to the container do not affect the result.
// The symbols are still owned elsewhere.
TSymbolList ObjectsOf(const TMyHashedStringList& list) {
  TSymbolList symbols;
  symbols.reserve(static_cast<size_t>(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) symbols.push_back(list.ObjectAs<TSymbol>(i));
  return symbols;
}

bool Contains(const TSymbolList& list, const TSymbol* s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The routine content of a routine: the first symbol of its base-type chain
// that carries one.
TFuncContent* ContentOfRoutine(TSymbol* routine) {
  TSymbol* s = routine;
  for (int32_t steps = 0; s != nullptr && steps < kChainWalkLimit; ++steps) {
    if (s->Routine) return s->Routine.get();
    s = s->BaseType;
  }
  return nullptr;
}

// Hands the code generator the unit-level references, for generators that
// record them.
template <class TGen>
void HandUnitReferences(TGen& generator, TSymbolList* references) {
  // This has to be a template: outside one, the requires test would be a compile error for a
  // generator without UsedSymbols, while here the assignment simply drops out.
  if constexpr (requires { generator.UsedSymbols = references; })
    generator.UsedSymbols = references;
}

// Adds each reference once, comparing by address, and creates the list on first use. A routine
// without content is skipped silently.
void AppendUsedGlobals(TSymbol* routine, const TSymbolList& references) {
  TFuncContent* content = ContentOfRoutine(routine);
  if (content == nullptr) return;
  if (!content->UsedGlobals) content->UsedGlobals = std::make_shared<TSymbolList>();
  for (TSymbol* s : references)
    if (!Contains(*content->UsedGlobals, s)) content->UsedGlobals->push_back(s);
}

}  // namespace

// ---------------------------------------------------------------------------
// General information

void TPascalCompiler::WriteGeneralInfo() {
  // Without a code generator there is no library image, and the records are left out without an
  // error.
  TQCLFile* file = CodeGen ? CodeGen->LibraryFile() : nullptr;
  if (file == nullptr) return;
  auto add = [file](uint8_t kind, int32_t value, std::string text) {
    file->AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(kind, value, std::move(text)));
  };
  add(0, 0, ProjectInfo != nullptr ? ProjectInfo->DeviceName : std::string("Unknown"));
  add(1, 0, MessageFileName);
  // The source's own date: the rebuild rules compare it with the source.
  std::optional<int32_t> age = platform::FileAge(FileName);
  add(2, age ? *age : platform::CurrentFileDate(), std::string());
  // A unit whose text tests the clock's predefined names depends on the
  // clock as one that reads it does.
  for (const std::string& name : Preprocessor->TestedNames())
    if (platform::AnsiUpperCase(name).rfind(kClockSymbolPrefix, 0) == 0) UsesClock = 1;
  // Must follow the loop above, which can still set UsesClock. Both branches write a record of
  // kind 3, whose value tells whether the unit depends on the clock; "-1.0" is the text when no
  // project supplies one.
  if (UsesClock)
    add(3, 1, ProjectInfo != nullptr ? platform::FloatToStr(ProjectInfo->Clock) : "-1.0");
  else
    add(3, 0, "zzz");
  add(5, Processor != nullptr && Processor->BuildAsLibrary() ? 1 : 0, std::string());
  add(kGeneralInfoCodeSettings, 0, CodeSettings().RecordText());
  WriteOrgAllInfo();
  WriteHandlerTableInfo();
}

void TPascalCompiler::WriteOrgAllInfo() {
  TQCLFile* file = CodeGen ? CodeGen->LibraryFile() : nullptr;
  // An origin of zero writes no record at all, so a reader has to take a missing record as not
  // set. The handler table size below follows the same rule.
  if (file != nullptr && GlobalOrigin > 0)
    file->AddGeneralInfo(
        std::make_unique<TGeneralInfoQcl>(4, static_cast<int32_t>(GlobalOrigin), std::string()));
}

void TPascalCompiler::WriteHandlerTableInfo() {
  TQCLFile* file = CodeGen ? CodeGen->LibraryFile() : nullptr;
  if (file != nullptr && HandlerTableSize > 0)
    file->AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(
        10, static_cast<int32_t>(HandlerTableSize), std::string()));
}

// ---------------------------------------------------------------------------
// The optimizer

void TPascalCompiler::ConfigureOptimizer() {
  // Gives the optimizer its inputs and must run before Machine->Optimize. The throw ends in
  // FinishUnit's handler, which reports it and returns a nonzero result.
  IMirOptimizer* optimizer = Machine->Optimizer.get();
  if (optimizer == nullptr) throw std::runtime_error("The optimizer is not available");
  optimizer->SetSsaEnabled(SsaEnabled != 0);
  optimizer->SetLabels(LabelList.get());
  optimizer->SetSourceFiles(&Machine->SourceFiles);
  optimizer->SetFloatConstantFactory([this](bool single, bool isDouble, double value) {
    return NewFloatConstant(single, isDouble, value);
  });
  optimizer->SetDevice(McuInfo);
  // These two callbacks capture nothing and get the compiler back through the self pointer passed
  // beside them. The compiler must therefore outlive every lookup the optimizer makes.
  optimizer->SetRoutineLookup(
      [](void* self, std::string_view name) {
        return static_cast<TPascalCompiler*>(self)->FindRoutineByAssemblerName(name);
      },
      this);
  optimizer->SetSymbolLookup(
      [](void* self, std::string_view name) {
        return static_cast<TPascalCompiler*>(self)->FindSymbol(name, nullptr);
      },
      this);
}

// ---------------------------------------------------------------------------
// The unit finish

int32_t TPascalCompiler::SettleUnitSymbols() {
  // The unit name on every type.
  for (int32_t i = 0; i < Types->Count(); ++i)
    if (TSymbol* type = SymbolAt(*Types, i)) type->SourceFile = MessageFileName;

  for (int32_t i = 0; i < Globals->Count(); ++i) {
    TSymbol* global = SymbolAt(*Globals, i);
    if (global == nullptr) continue;
    SettleLiteralType(global);
    // Checked again at the end of the unit, on the size of the settled type: 65535 bytes pass and
    // 65536 do not.
    if (global->Size >= 65536) Error(ceObjectTooLarge, PositionOf(global), global->Name);
    global->SourceFile = MessageFileName;
  }

  // One error ends the loop, and an error already reported, for a global or a forward declaration,
  // keeps it from starting. Routines then stay unsettled, which is harmless because FinishUnit
  // does not generate code after errors.
  for (int32_t r = 0; r < Routines->Count() && ErrorCount == 0; ++r) {
    TSymbol* routine = SymbolAt(*Routines, r);
    if (routine == nullptr) continue;
    SettleLiteralType(routine);
    routine->SourceFile = MessageFileName;
    TFuncContent* content = ContentOfRoutine(routine);
    if (content == nullptr) continue;

    if (content->Params)
      for (TSymbol* param : *content->Params) {
        if (param == nullptr) continue;
        SettleLiteralType(param);
        // An unused parameter only gets a hint. Unlike an unused local it keeps its type code.
        if (param->Kind == skVariable && !param->Referenced)
          HintUnlessQuiet(kHintNotUsed, PositionOf(param), param->Name);
      }

    if (content->Locals) {
      // Unused locals lose their storage; bit locals without an address go
      // behind the others, keeping their order.
      TSymbolList& locals = *content->Locals;
      // Marks the end of the entries not yet visited; moved bits lie behind it and are not met
      // again. With a, bit1, b, bit2 the list becomes a, b, bit2, bit1 and then a, b, bit1, bit2,
      // with remaining going from 4 to 2. The index stays put after a move because the next entry
      // has slid into its place.
      size_t remaining = locals.size();
      size_t i = 0;
      while (i < remaining) {
        TSymbol* local = locals[i];
        if (local == nullptr) {
          ++i;
          continue;
        }
        SettleLiteralType(local);
        if (local->Kind == skVariable && !local->Referenced) {
          // Done before the bit test below, so an unused bit no longer has a bit type code and
          // stays where it is.
          local->SetTypeCode(tcNone);
          HintUnlessQuiet(kHintNotUsed, PositionOf(local), local->Name);
        }
        if (local->Kind == skVariable && local->Address < 0 &&
            (local->TypeCode == tcSBit || local->TypeCode == tcBit)) {
          locals.erase(locals.begin() + static_cast<std::ptrdiff_t>(i));
          locals.push_back(local);
          --remaining;
        } else {
          ++i;
        }
      }
    }

    if (content->Callees) {
      TCalleeList& callees = *content->Callees;
      for (TCalleeRef& callee : callees) {
        if (callee.Symbol == nullptr || callee.Symbol->LastRecord != kForwardMark) continue;
        // The call was recorded against the forward declaration. The entry is redirected to the
        // routine found under the same name, so the call tree leads to the real body.
        TSymbol* found = FindRoutine(callee.Symbol->Name, true);
        if (found == nullptr) {
          Error(kErrorForwardRoutine, PositionOf(routine), callee.Symbol->Name);
          // Leaves the callees of this routine; the error just counted then ends the loop over the
          // routines as well.
          break;
        }
        callee.Symbol = found;
      }
    }
  }
  return ErrorCount;
}

// The order matters: symbols are written first, external indexes are set before code is generated,
// and labels, externals and the call tree are taken afterwards. The general information goes in
// last before saving. Returns 0, or the error count when the file can't be saved.
int32_t TPascalCompiler::WriteLibraryFile() {
  TQCLFile* image = CodeGen ? CodeGen->LibraryFile() : nullptr;
  if (image == nullptr) throw std::runtime_error("The AVR code generator is not available");

  std::vector<std::string> usedFiles;
  TQclWriter writer;
  writer.Image = image;
  // The writer keeps a pointer to this list, so the module names added further down are in it when
  // InsertUsesRecords runs.
  writer.LibraryFiles = &usedFiles;
  writer.SourceNames = &Machine->SourceFiles;
  image->FileName = platform::ChangeFileExt(MessageFileName, ".qcl");

  // The unit's own symbols; unit-level references that are not external
  // come first.
  TSymbolList globals;
  if (UnitReferences.empty()) {
    globals = ObjectsOf(*Globals);
  } else {
    // A negative index marks an external: the loop below stores ~i, so the first one gets -1. Such
    // symbols are left out here, and a symbol referenced twice is listed once.
    for (TSymbol* s : UnitReferences)
      if (s != nullptr && s->Index >= 0 && !Contains(globals, s)) globals.push_back(s);
    for (TSymbol* s : ObjectsOf(*Globals))
      if (!Contains(UnitReferences, s)) globals.push_back(s);
  }
  const TSymbolList routines = ObjectsOf(*Routines);
  writer.WriteSymbols(ObjectsOf(*Types), globals, routines);

  // The external references carry this unit's indexes: a symbol shared
  // with a unit compiled before in the same build may still hold that one's.
  for (int32_t i = 0; i < ExternalReferences->Count(); ++i)
    if (auto* e = static_cast<TSymbol*>(ExternalReferences->Objects(i))) e->Index = ~i;
  HandUnitReferences(*CodeGen, &UnitReferences);
  CodeGen->GenerateUnit(*Machine);
  // The image's strings are replaced with the label list as it stands after generation, in the
  // same order, so positions in both agree.
  image->Strings.clear();
  for (int32_t i = 0; i < LabelList->Count(); ++i) image->Strings.push_back(LabelList->Strings(i));

  const TSymbolList externs = ObjectsOf(*ExternalReferences);
  const TSymbolList addressTaken = ObjectsOf(*AddressTakenRoutines);
  writer.WriteExterns(externs);
  writer.WriteCallTree(routines, &externs, &addressTaken);
  for (int32_t i = 0; i < UsedModules->Count(); ++i)
    usedFiles.push_back(UsedModules->Strings(i) + ".qcl");
  std::vector<std::pair<std::string, int32_t>> directives;
  for (const TRoutineOrigin& origin : RoutineOrigins)
    directives.emplace_back(origin.Name, static_cast<int32_t>(origin.Address));
  writer.WriteDirectives(directives);
  writer.InsertUsesRecords();
  WriteGeneralInfo();

  // A unit compiled from the installation's sources goes to the user's
  // cache folder, made on first use; the installation is only read.
  const std::string target = LibraryFileOf(FileName);
  // An empty folder means a bare file name, which needs no directory made.
  const std::string folder = platform::ExtractFileDir(target);
  if (!folder.empty() && !platform::DirectoryExists(folder)) platform::ForceFolder(folder);
  // errno is read while the message is built, directly after the failed save, before later calls
  // can overwrite it.
  if (image->SaveToFile(target) != 0) {
    Error(ceGeneral, CurrentPosition(), NotSavedText(target, errno));
    return ErrorCount;
  }
  return 0;
}

// Returns 0 only when the library file was written. Standard and other exceptions are turned into
// reported errors here and give a nonzero result.
int32_t TPascalCompiler::FinishUnit() {
  int32_t result = 0;
  try {
    ResolveHandlerList();

    // Unit-level references belong to the main routine; a module's
    // initialisation becomes a callee of the program's "main".
    if (!UnitReferences.empty() && MainRoutine != nullptr) {
      // In a program the references go straight to its main routine. In a module an external
      // "main" is made up with the initialisation as its callee, so the call tree shows it as
      // reached from the program; the begin and end pair then gives the initialisation a routine
      // in the machine code.
      if (MainRoutine->Name == "main") {
        AppendUsedGlobals(MainRoutine, UnitReferences);
      } else {
        TSymbol* programMain = NewRoutineSymbol("main", "_main");
        programMain->Linkage = lkExternal;
        programMain->AddCallee(MainRoutine);
        RegisterExternal(programMain);
        AppendUsedGlobals(MainRoutine, UnitReferences);
        Machine->EmitRoutineBegin(MainRoutine);
        Machine->EmitRoutineEnd(MainRoutine);
      }
    }

    // Whatever is still listed never got a body. Entries are taken from the front until the list
    // is empty, and the errors counted here keep the optimizer and the library file from running.
    while (ForwardRoutines->Count() > 0) {
      TSymbol* routine = SymbolAt(*ForwardRoutines, 0);
      if (routine != nullptr)
        Error(kErrorForwardRoutine, PositionOf(routine), routine->Name);
      ForwardRoutines->Delete(0);
    }
    while (ForwardData->Count() > 0) {
      TSymbol* s = SymbolAt(*ForwardData, 0);
      if (s != nullptr)
        Error(ceGeneral, PositionOf(s),
              (s->IsConstant() ? "Forward constant '" : "Forward variable '") + s->Name +
                  "' is missing implementation");
      ForwardData->Delete(0);
    }

    SettleUnitSymbols();
    CurrentRoutine = nullptr;
    // From here on no routine is declared: the optimizer's and the code
    // generator's lookups of routines by assembler name are kept.
    struct TKeptLookups {
      // Switching the lookups back in a destructor covers the exception paths too: it runs before
      // the handlers below.
      TPascalCompiler& Compiler;
      explicit TKeptLookups(TPascalCompiler& c) : Compiler(c) { Compiler.KeepRoutineLookups(true); }
      ~TKeptLookups() { Compiler.KeepRoutineLookups(false); }
    } kept(*this);

    int32_t optimizerErrors = 0;
    if (ErrorCount == 0) {
      ConfigureOptimizer();
      optimizerErrors = Machine->Optimize();
      for (int32_t r = 0; r < Routines->Count(); ++r) {
        TFuncContent* content = ContentOfRoutine(SymbolAt(*Routines, r));
        if (content == nullptr || !content->Locals) continue;
        // A referenced local without a type code can only have lost it in the optimizer, since
        // SettleUnitSymbols clears unreferenced ones. This keeps a local from getting both hints.
        for (TSymbol* local : *content->Locals)
          if (local != nullptr && local->Referenced && local->TypeCode == tcNone)
            HintUnlessQuiet(kHintEliminated, PositionOf(local), local->Name);
      }
    }
    if (optimizerErrors > 0) {
      // At the routine the optimizer failed in, when it says which.
      std::string file;
      int32_t line = 0;
      // Without a position from the optimizer the error goes to the current position, with no file
      // name.
      if (Machine->Optimizer && Machine->Optimizer->FailurePosition(file, line))
        Error(ceInternal, MakePosition(line, 1), "optimizer failed", {}, file);
      else
        Error(ceInternal, CurrentPosition(), "optimizer failed");
      result = optimizerErrors;
    } else if (ErrorCount > 0) {
      result = ErrorCount;
    } else {
      result = WriteLibraryFile();
    }
  } catch (const TCodeGenError& e) {
    // At the statement whose code failed, naming the routine.
    const std::vector<std::string>& files = Machine->SourceFiles;
    // The file index is checked against the list before use; a missing file or a line of 0 falls
    // back to the current position.
    const bool known = e.FileIndex >= 0 && static_cast<size_t>(e.FileIndex) < files.size() && e.Line > 0;
    std::string text = e.what();
    if (!e.Routine.empty()) text += " in routine " + e.Routine;
    Error(ceInternal, known ? MakePosition(e.Line, 1) : CurrentPosition(), text, {},
          known ? files[static_cast<size_t>(e.FileIndex)] : std::string());
    // A caught failure must not look like success, so 1 is returned even if no error was counted.
    result = ErrorCount > 0 ? ErrorCount : 1;
  } catch (const std::exception& e) {
    ReportFailure("FinishUnit", &e);
    result = ErrorCount > 0 ? ErrorCount : 1;
  } catch (...) {
    ReportFailure("FinishUnit", nullptr);
    result = ErrorCount > 0 ? ErrorCount : 1;
  }
  // Runs after success and failure alike. References with a fixed address go back to index 0, and
  // the others keep theirs.
  for (TSymbol* s : UnitReferences)
    if (s != nullptr && s->Address >= 0) s->Index = 0;
  return result;
}

}  // namespace qb
