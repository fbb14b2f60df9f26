// Include clauses and the loading of the used modules' library files: the
// walk over the include graph, the rebuild decisions, the compile of
// out-of-date units by nested compilers and the loading of their public
// symbols.
#include <algorithm>
#include <memory>

#include "compiler/frontend/compiler.h"
#include "compiler/frontend/header_scanner.h"
#include "compiler/frontend/preprocessor.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/file_limits.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/project_info.h"
#include "compiler/model/qcl_reader.h"
#include "compiler/model/unit_settings.h"
#include "platform/dos_time.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

namespace {

// Reads the include clauses into UsedModules and turns them into loaded library symbols.
// LoadUsedModules walks the include graph depth first, so a unit enters walk.Order after the units
// it includes; it then decides for the whole order which units are out of date, compiles those
// with nested compilers and loads the directly used library files. UnitHeaderCache is shared with
// the nested compilers, and its positions serve as the dependency numbers. Nested compilers skip
// the walk and rely on the outer one having brought their includes up to date.
std::string WithoutQuotes(std::string name) {
  name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
  return name;
}

// The key of a unit in the walk's lists and the cache.
std::string UnitKey(const std::string& file) { return platform::ChangeFileExt(file, ""); }

// Merges without duplicates and puts self last: {1} with {1, 2} and self 4 gives {1, 2, 4}. A
// negative self adds nothing.
void AddDependencies(std::vector<int32_t>& to, const std::vector<int32_t>& from, int32_t self) {
  for (int32_t index : from)
    if (std::find(to.begin(), to.end(), index) == to.end()) to.push_back(index);
  if (self >= 0 && std::find(to.begin(), to.end(), self) == to.end()) to.push_back(self);
}

// Passed as a function pointer to the LibraryReader pointer, so the deletion takes place here,
// where TQclReader is a complete type.
void FreeReader(TQclReader* reader) { delete reader; }

}  // namespace

// ---------------------------------------------------------------------------
// Include clauses

bool TPascalCompiler::ParseIncludes() {
  if (Parser->LookaheadToken().LowText != "include") return false;
  UsedModules->Clear();
  NextToken();
  const std::string ownName = platform::ExtractFileName(FileName);
  const std::string ownStem = platform::ChangeFileExt(ownName, "");
  for (;;) {
    const std::string& next = Parser->LookaheadToken().LowText;
    // A keyword that opens a declaration ends the list while still in the lookahead, so the
    // caller's parser finds it unread.
    if (next == "sub" || next == "end" || next == "dim" || next == "main" || next == "const")
      break;
    // At a repeated "include" the keyword is skipped first; the following NextToken then makes the
    // unit name the current token in either case.
    if (next == "include") NextToken();
    NextToken();
    if (AtEndOfText()) break;
    const std::string name =
        platform::ChangeFileExt(WithoutQuotes(Parser->CurrentToken().Text), "");
    if (platform::AnsiSameText(name, ownName) || platform::AnsiSameText(name, ownStem)) {
      Error(ceUsesItself, CurrentPosition());
      return true;
    }
    // A match with the message file name is reported, but the list is read on and the unit is
    // still entered, unlike the match above, which stops at once.
    if (platform::AnsiSameText(name, platform::ChangeFileExt(MessageFileName, "")))
      Error(ceUsesItself, CurrentPosition());
    TSymbol* unit = NewPoolSymbol();
    unit->Name = name;
    unit->SetKind(skUnit);
    unit->Line = CurrentLine();
    unit->Column = CurrentColumn();
    UsedModules->AddObject(name, unit);
    // A list goes on after "," (another name) or at the next "include".
    const std::string& after = Parser->LookaheadToken().LowText;
    if (after == ";") break;
    if (after == ",") {
      // Makes the comma current, so that the next name is in the lookahead again, as the top of
      // the loop expects.
      NextToken();
      continue;
    }
    if (after != "include") break;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Files

bool TPascalCompiler::FindUnitFile(std::string& name, std::string_view extension,
                                   const std::vector<std::string>& searchPaths) {
  // A source the build names with its folder is the unit of that name: no
  // file of the same name elsewhere takes its place.
  if (ProjectInfo != nullptr && platform::ExtractFilePath(name).empty()) {
    for (const std::string& source : ProjectInfo->Sources) {
      const std::string given = platform::NormalizePath(source);
      // Sources given without a folder say nothing about the place of the unit and are left to the
      // search below.
      if (platform::ExtractFilePath(given).empty() ||
          !platform::AnsiSameText(platform::ChangeFileExt(platform::ExtractFileName(given), ""), name))
        continue;
      const std::string real =
          platform::ResolveFileName(platform::ChangeFileExt(platform::ExpandFileName(given), extension));
      // A source named with its folder settles the search: if the file with the wanted extension
      // is not beside it, the answer is no, and name stays unchanged.
      if (real.empty() || !platform::FileExists(real)) return false;
      name = real;
      return true;
    }
  }
  for (const std::string& path : searchPaths) {
    // Path and name are joined as they are, so each search path has to end with its separator. The
    // first path holding the file wins.
    std::string candidate = platform::ChangeFileExt(path + name, extension);
    std::string real = platform::ResolveFileName(candidate);
    if (!real.empty() && platform::FileExists(real)) {
      name = real;
      return true;
    }
  }
  // Last comes the name itself, which covers a name carrying its own folder and one relative to
  // the current folder.
  std::string candidate = platform::ChangeFileExt(name, extension);
  std::string real = platform::ResolveFileName(candidate);
  if (!real.empty() && platform::FileExists(real)) {
    name = real;
    return true;
  }
  return false;
}

// Runs the text through a separate preprocessor with the same defines, so the include clauses
// found are those the compile of the unit would meet. On failure the error is reported and the
// lines are emptied, which leaves the scanner no includes to find.
void TPascalCompiler::PreprocessUnitText(std::vector<std::string>& lines) {
  if (!PreprocessEnabled) return;
  TBasicPreprocessor preprocessor;
  for (const std::string& define : Preprocessor->Defines()) preprocessor.AddDefine(define);
  preprocessor.IncludePaths = SearchPaths;
  preprocessor.BaseFolder = CompilerFolder;
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  try {
    lines = platform::SplitLines(preprocessor.Preprocess(text));
  } catch (const std::exception& e) {
    Error(cePreprocessor, CurrentPosition(), e.what());
    lines.clear();
  }
}

// ---------------------------------------------------------------------------
// The walk

bool TPascalCompiler::CollectUnitDependencies(const std::string& file, TModuleWalk& walk,
                                              std::vector<int32_t>* parentDependencies) {
  const std::string key = UnitKey(file);
  // A unit enters the cache after its own includes have been walked, so a hit is never a unit
  // still in progress, and its dependency list can be merged into the parent's at once. It is not
  // added to walk.Order a second time.
  if (UnitHeaderCache != nullptr) {
    const int32_t cached = UnitHeaderCache->IndexOf(key);
    if (cached >= 0) {
      if (parentDependencies != nullptr)
        AddDependencies(*parentDependencies,
                        UnitHeaderCache->ObjectAs<TUnitInfo>(cached)->Dependencies, cached);
      return true;
    }
  }
  const bool libraryModule =
      Processor != nullptr && Processor->LibraryModules() != nullptr &&
      Processor->LibraryModules()->IndexOf(LibraryFileOf(file)) >= 0;

  // InProgress holds the chain of units from the start of the walk down to this one. If A includes
  // B and B includes A, A is still in the chain when it is reached again, and the recursion ends
  // here with an error.
  for (const std::string& open : walk.InProgress)
    if (platform::AnsiSameText(open, key)) {
      Error(ceRecursiveBuild, CurrentPosition(), platform::ExtractFileName(file));
      return false;
    }
  // A unit's source is read here for its include clauses; a library file
  // without its source is read by the library reader, which needs a regular
  // file as well.
  const bool isSource = platform::AnsiSameText(platform::ExtractFileExt(file), ".qbas");
  std::string text;
  platform::TReadError unread;
  if (isSource) {
    platform::ReadFileBytes(file, text, kSourceFileLimit, &unread);
  } else if (std::string kind = platform::NonRegularFileKind(file); !kind.empty()) {
    unread = {platform::TReadFailure::NotRegular, file, std::move(kind)};
  }
  if (unread.Failure != platform::TReadFailure::None) {
    Error(ceGeneral, CurrentPosition(), platform::ReadErrorText(unread));
    return false;
  }
  // Entered after the checks that return early, so each key pushed here is taken out again at the
  // one place below.
  walk.InProgress.push_back(key);

  auto info = std::make_unique<TUnitInfo>();
  info->FileName = file;
  // Each included name with its place; a name read from a library file has
  // none (line 0).
  std::vector<std::pair<std::string, TSourcePosition>> names;
  std::string library = file;
  if (isSource) {
    info->IsSource = 1;
    library = LibraryFileOf(file);
    std::vector<std::string> lines = platform::SplitLines(text);
    PreprocessUnitText(lines);
    std::string preprocessed;
    for (const std::string& line : lines) preprocessed += line + "\r\n";
    TUsesScanner scanner;
    scanner.SetSource(preprocessed);
    scanner.Parse();
    const TSymbolContainer& includes = scanner.Includes();
    for (int32_t i = 0; i < includes.Count(); ++i) {
      const TSymbol* s = includes.Symbols(i);
      names.emplace_back(includes.Names(i), MakePosition(s->Line, s->Column));
    }
    info->SourceAge = platform::FileAge(file).value_or(0);
    info->SourceTime = platform::FileModificationTime(file).value_or(0);
  }

  if (platform::FileExists(library)) {
    // The pool and the reader live for this block only. What is needed later is copied into info
    // and names, and nothing may keep a pointer to a symbol of this reader.
    TSymbolPool owned;
    TQclReader reader(&owned);
    // For a unit without source the include names come from the library file's records. A source
    // without includes keeps its empty list, as its text counts and not the older library.
    if (names.empty() && !info->IsSource) {
      if (reader.ReadFile(library, lmUsesHead) == 0) {
        reader.ReadUsesRecords();
        for (const std::string& used : reader.LibraryFiles) names.emplace_back(used, TSourcePosition{});
      }
    }
    // An unreadable head marks the unit for rebuild here, and DecideRebuild leaves that mark
    // standing.
    if (reader.ReadGeneralInfo(library) != 0) {
      info->Rebuild = 1;
    } else {
      info->Device = reader.DeviceName;
      info->ClockDependent = reader.ClockDependent ? 1 : 0;
      info->Clock = reader.ClockDependent ? reader.Clock : 0.0;
      info->BuiltAsLibrary = reader.BuiltAsLibrary ? 1 : 0;
      info->RecordedSourceAge = reader.SourceAge;
      info->HasCodeSettings = reader.HasCodeSettings ? 1 : 0;
      info->CodeSettings = reader.CodeSettings;
      info->LibraryAge = platform::FileAge(library).value_or(0);
      info->LibraryTime = platform::FileModificationTime(library).value_or(0);
    }
  }

  bool ok = true;
  for (const auto& [written, position] : names) {
    std::string name = platform::ChangeFileExt(WithoutQuotes(written), "");
    std::string found = name;
    // The source is preferred over the library file, so a unit with both can be checked for being
    // out of date. Passing info's list collects the dependencies of the whole subtree, not just
    // the direct ones.
    if (FindUnitFile(found, ".qbas", SearchPaths)) {
      ok = CollectUnitDependencies(found, walk, &info->Dependencies);
    } else if (found = name; FindUnitFile(found, ".qcl", SearchPaths)) {
      ok = CollectUnitDependencies(found, walk, &info->Dependencies);
    } else {
      Error(ceFileNotFound, position.Line > 0 ? position : CurrentPosition(),
            platform::ExtractFileName(name), {}, platform::ExtractFileName(file));
      ok = false;
    }
    if (!ok) break;
  }

  walk.InProgress.erase(std::find_if(walk.InProgress.begin(), walk.InProgress.end(),
                                     [&](const std::string& k) { return k == key; }));

  // The raw pointer stays valid when the unique_ptr is moved, because the record itself does not
  // move. The cache owns it when there is one, otherwise the walk does, so entries of walk.Order
  // must not outlive that owner.
  TUnitInfo* kept = info.get();
  if (UnitHeaderCache != nullptr) {
    kept = UnitHeaderCache->Own(std::move(info));
    // The index goes into the dependency lists of other units, so cache entries must keep their
    // positions.
    const int32_t index = UnitHeaderCache->AddObject(key, kept);
    if (parentDependencies != nullptr)
      AddDependencies(*parentDependencies, kept->Dependencies, index);
  } else {
    walk.Owned.push_back(std::move(info));
  }
  // Library modules of the build context are made current by the build
  // context; the walk only learns their dependencies.
  if (!libraryModule) walk.Order.emplace_back(key, kept);
  return ok;
}

bool TPascalCompiler::CollectUsedUnits(const std::vector<std::string>& used, TModuleWalk& walk) {
  for (const std::string& name : used) {
    std::string found = name;
    bool walked;
    if (FindUnitFile(found, ".qbas", SearchPaths)) {
      walked = CollectUnitDependencies(found, walk, nullptr);
    } else if (found = name; FindUnitFile(found, ".qcl", SearchPaths)) {
      walked = CollectUnitDependencies(found, walk, nullptr);
    } else {
      const int32_t listed = UsedModules->IndexOf(name);
      // A name written in the source is reported at its include clause; one added from the
      // project's source list has no unit symbol and takes the current position.
      const TSymbol* unit = listed >= 0 ? UsedModules->ObjectAs<TSymbol>(listed) : nullptr;
      Error(ceFileNotFound,
            unit != nullptr ? MakePosition(unit->Line, unit->Column) : CurrentPosition(),
            platform::ChangeFileExt(name, ".qbas"));
      return false;
    }
    if (!walked) return false;
  }
  return true;
}

// The first reason found marks the unit. ForceRebuild applies to any unit, RebuildAll to those
// with a source. Two writes at 10:00:04 and 10:00:05 give the same DOS time, so such a source is
// told apart by SourceTime being later than LibraryTime.
void TPascalCompiler::DecideRebuild(TUnitInfo& u) {
  if (u.Rebuild) return;
  if (Processor != nullptr && Processor->ForceRebuild()) {
    u.Rebuild = 1;
    return;
  }
  if (McuInfo != nullptr && McuInfo->RebuildAll && u.IsSource) {
    u.Rebuild = 1;
    return;
  }
  // The recorded DOS date holds seconds in steps of two; a source written
  // again after its library file within the same step is found by the full
  // modification times.
  if (u.IsSource &&
      (u.SourceAge != u.RecordedSourceAge || u.LibraryTime == 0 || u.SourceTime > u.LibraryTime)) {
    u.Rebuild = 1;
    return;
  }
  const TCompiledUnitSettings recorded{u.Device, u.ClockDependent != 0, u.Clock, u.HasCodeSettings != 0,
                                       u.CodeSettings};
  // Without ChecksCodeSettings an empty text is passed for the current code settings.
  if (CompiledUnderOtherSettings(recorded, DeviceName, ClockMHz,
                                 ChecksCodeSettings ? CodeSettings().RecordText() : std::string(), u.IsSource != 0)) {
    u.Rebuild = 1;
    return;
  }
  // A build of every unit as a library compiles a program's unit again.
  if (!u.BuiltAsLibrary && Processor != nullptr && Processor->BuildAsLibrary()) {
    u.Rebuild = 1;
    return;
  }
  if (UnitHeaderCache == nullptr) return;
  // A unit is stale when something it includes is due for rebuild or has a newer library file.
  // This relies on walk.Order holding includes first, so their marks are already decided. A unit
  // without source is not marked for this reason and its library file is loaded as it is.
  for (int32_t index : u.Dependencies) {
    if (index < 0 || index >= UnitHeaderCache->Count()) continue;
    const TUnitInfo* dependency = UnitHeaderCache->ObjectAs<TUnitInfo>(index);
    if (dependency == nullptr) continue;
    if (dependency->Rebuild || dependency->LibraryTime > u.LibraryTime ||
        dependency->LibraryAge > u.LibraryAge) {
      if (u.IsSource) u.Rebuild = 1;
      return;
    }
  }
}

std::string TPascalCompiler::LibraryFileOf(const std::string& source) const {
  return ProjectInfo != nullptr ? ProjectInfo->LibraryFileOf(source)
                                : platform::ChangeFileExt(source, ".qcl");
}

// Gathers the settings compared with those recorded in a library file. A setting that changes the
// generated code has to be added here, or a change of it goes unnoticed by DecideRebuild, and also
// handed on in CompileIncludedUnit.
TUnitCodeSettings TPascalCompiler::CodeSettings() const {
  TUnitCodeSettings settings;
  settings.Device = DeviceName;
  settings.Level = OptimizationLevel;
  settings.Ssa = SsaEnabled != 0;
  settings.MemoryModel = MemoryModel;
  settings.DynamicStrings = DynamicStrings != 0;
  settings.Defines = Preprocessor->Defines();
  return settings;
}

// ---------------------------------------------------------------------------
// Compiling and loading

int32_t TPascalCompiler::CompileIncludedUnit(const std::string& fileName) {
  // The source is read before the nested compiler is made; a file that cannot be read is reported
  // and counts as a failed compile.
  std::string text;
  platform::TReadError unread;
  if (!platform::ReadFileBytes(fileName, text, kSourceFileLimit, &unread)) {
    Error(ceGeneral, CurrentPosition(), platform::ReadErrorText(unread));
    return 1;
  }
  // The nested compiler gets this one's device, clock, defines, paths and code settings, so its
  // library file matches what DecideRebuild compares against.
  std::unique_ptr<TPascalCompiler> nested = NewCompiler();
  nested->CompilerFolder = CompilerFolder;
  nested->SetFileName(fileName);
  nested->SetMessageHandler(OnMessage);
  nested->SetDeviceName(DeviceName);
  nested->SetProjectInfo(ProjectInfo);
  nested->SetOptimizationLevel(OptimizationLevel);
  nested->SetOutputOptions(OutputOptions);
  for (const std::string& define : Preprocessor->Defines())
    nested->Preprocessor->AddDefine(define);
  nested->Preprocessor->BaseFolder = CompilerFolder;
  nested->SearchPaths = SearchPaths;
  nested->SetSource(text, 1);
  nested->ErrorCount = 0;
  nested->SetMessageHandler(OnMessage);
  nested->OnHint = OnHint;
  nested->SetProcessor(Processor);
  nested->ClockMHz = ClockMHz;
  nested->ContextSavingDisabled = ContextSavingDisabled;
  nested->OnProgress = OnProgress;
  nested->SetMcuInfo(McuInfo);
  // Sharing the cache lets the nested compiler see the unit records already gathered instead of
  // starting from nothing.
  nested->UnitHeaderCache = UnitHeaderCache;
  nested->SetSsa(SsaEnabled);
  nested->DynamicStrings = DynamicStrings;
  nested->MemoryModel = MemoryModel;
  // Makes the nested LoadUsedModules skip the walk and the rebuilding and go straight to loading,
  // which works because included units were compiled earlier in the order.
  nested->IsNested = 1;
  const int32_t failures = nested->Compile(true);
  // A compile can fail without counting an error; its return value then stands in, so the failure
  // still reaches ErrorCount here.
  const int32_t errors = nested->ErrorCount > 0 ? nested->ErrorCount : failures;
  if (errors > 0) {
    ErrorCount += errors;
    return 1;
  }
  return 0;
}

// Processor must not be null; LoadUsedModules checks this before the call. The reader is made once
// and works on this compiler's SymbolPool, so the symbols outlive the local containers below.
int32_t TPascalCompiler::LoadModuleSymbols(const std::string& file) {
  if (!LibraryReader) {
    LibraryReader = std::unique_ptr<TQclReader, void (*)(TQclReader*)>(
        new TQclReader(SymbolPool.get()), FreeReader);
  }
  TSymbolContainer variables, types, routines;
  LibraryReader->SetSymbolLists(&variables, &types, &routines);
  LibraryReader->OnMessage = OnMessage;
  const int32_t result = LibraryReader->LoadSymbols(file, Processor->BuildAsLibrary());
  // The containers end with this call, so the reader is detached from them before any return.
  LibraryReader->SetSymbolLists(nullptr, nullptr, nullptr);
  // Symbols are moved to the library lists only after a complete read, so a failed file leaves no
  // partial entries in them.
  if (result != 0) return result;
  for (int32_t i = 0; i < variables.Count(); ++i)
    LibraryVariables->AddObject(variables.Names(i), variables.Symbols(i));
  for (int32_t i = 0; i < types.Count(); ++i)
    LibraryTypes->AddObject(types.Names(i), types.Symbols(i));
  for (int32_t i = 0; i < routines.Count(); ++i)
    LibraryRoutines->AddObject(routines.Names(i), routines.Symbols(i));
  return 0;
}

int32_t TPascalCompiler::LoadUsedModules() {
  if (ErrorCount > 0) return ErrorCount;
  int32_t result = 0;
  try {
    TModuleWalk walk;
    TMyHashedStringList* libraryModules =
        Processor != nullptr ? Processor->LibraryModules() : nullptr;
    // Walks the build context's library modules first to have their records and dependencies at
    // hand. The return value is not used here.
    if (libraryModules != nullptr && !IsNested)
      for (int32_t i = 0; i < libraryModules->Count(); ++i)
        CollectUnitDependencies(libraryModules->Strings(i), walk, nullptr);

    std::vector<std::string> used;
    if (!IsDefinitionUnit) {
      // A program takes in every source of the project, included or not, except itself and those
      // already listed; a module stays with its own include clauses.
      if (!IsModule && ProjectInfo != nullptr) {
        for (const std::string& source : ProjectInfo->Sources) {
          const std::string stem =
              platform::ChangeFileExt(platform::ExtractFileName(source), "");
          if (UsedModules->IndexOf(stem) >= 0 || platform::AnsiSameText(stem, UnitName)) continue;
          UsedModules->Add(stem);
        }
      }
      for (int32_t i = 0; i < UsedModules->Count(); ++i) {
        const std::string& name = UsedModules->Strings(i);
        // Names differing only in case are the same unit; the first spelling is kept.
        if (std::none_of(used.begin(), used.end(),
                         [&](const std::string& u) { return platform::AnsiSameText(u, name); }))
          used.push_back(name);
      }
    }

    if (!IsNested) {
      if (!CollectUsedUnits(used, walk)) return 1;
      for (auto& [key, info] : walk.Order) DecideRebuild(*info);
      // Runs as a second loop because compiling clears the Rebuild mark. In a single loop B would
      // be compiled and unmarked before A, which includes it, was judged, and A would keep its
      // outdated library file.
      for (auto& [key, info] : walk.Order) {
        if (!info->Rebuild) continue;
        // Without a source there is nothing to compile, so a unit marked for rebuild ends the load
        // with an error.
        if (!info->IsSource) {
          // Unreadable, damaged, or made for another device or clock: said so.
          const std::string source = platform::ChangeFileExt(info->FileName, ".qbas");
          const std::string why = UnitWithoutSourceRefusal(info->FileName, source, DeviceName, ClockMHz);
          if (!why.empty())
            Error(ceGeneral, CurrentPosition(), why);
          else
            Error(ceFileNotFound, CurrentPosition(), source);
          return 1;
        }
        if (CompileIncludedUnit(info->FileName) > 0) return 1;
        info->Rebuild = 0;
      }
    }

    // Loads the directly used units in the order of their names in the list, not the whole of
    // walk.Order.
    for (const std::string& name : used) {
      if (Processor == nullptr) {
        Error(ceGeneral, CurrentPosition(), "Processor not found");
        return 1;
      }
      std::string file = name;
      // The result is not tested: if no file is found, the bare name goes on to the reader. The
      // resolved name is also what the check against the library modules below needs.
      FindUnitFile(file, ".qcl", SearchPaths);
      if (libraryModules != nullptr && libraryModules->IndexOf(file) >= 0) continue;
      if (LoadModuleSymbols(file) != 0) {
        Error(ceGeneral, CurrentPosition(),
              "Error loading .qcl file: " + platform::ExtractFileName(file));
        return ErrorCount > 0 ? ErrorCount : 1;
      }
    }
  } catch (const std::exception& e) {
    // An exception from the walk, a nested compile or the loading is reported and turned into the
    // return value 1, so callers see a failure and no exception.
    ReportFailure("LoadUsedModules", &e);
    result = 1;
  } catch (...) {
    ReportFailure("LoadUsedModules", nullptr);
    result = 1;
  }
  return result;
}

}  // namespace qb
