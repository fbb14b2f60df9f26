/*
 * Brings the device's definition unit and the libraries up to date and collects their public
 * symbols for the compiler. The driver first supplies settings, folders, library names and
 * callbacks, then calls BuildLibraries. For the definition and then for each library not yet
 * loaded, that method finds the file, has EnsureModuleCurrent recompile it where needed, and has
 * LoadSymbols append its symbols to the shared lists. The symbols themselves live in FStore, so
 * the lists are valid only until the next BuildLibraries.
 */
#include "compiler/driver/processor.h"

#include <stdexcept>

#include "compiler/model/mcu_info.h"
#include "compiler/model/project_info.h"
#include "compiler/model/unit_settings.h"
#include "platform/paths.h"

namespace qb {

using platform::ChangeFileExt;
using platform::FileExists;

namespace {

constexpr int32_t kErrorGeneral = 4;       // "%s"
constexpr int32_t kErrorInternal = 12;     // "Internal error '%s'"
constexpr int32_t kErrorFileNotFound = 40;  // "File '%s' not found"

}  // namespace

// The reader keeps pointers to FStore and to the three read lists. FStore is declared before
// FReader, so it is built earlier and destroyed later.
TProcessor::TProcessor() : FReader(std::make_unique<TQclReader>(&FStore)) {
  FVariables.SetHashed(true);
  FRoutines.SetHashed(true);
  FReader->SetSymbolLists(&FReadVariables, &FReadTypes, &FReadRoutines);
}

TProcessor::~TProcessor() = default;

void TProcessor::SetCompilerFolder(const std::string& folder) {
  FCompilerFolder = platform::IncludeTrailingPathDelimiter(folder);
}

void TProcessor::SetMessageCallback(TMessageCallback callback) {
  FReader->OnMessage = std::move(callback);
}

void TProcessor::SetLibraryFiles(const std::vector<std::string>& system,
                                 const std::vector<std::string>& other) {
  FLibraryFiles = system;
  // System libraries go first, and BuildLibraries loads in this order.
  FLibraryFiles.insert(FLibraryFiles.end(), other.begin(), other.end());
}

void TProcessor::PostError(int32_t number, const std::string& text) {
  if (FPostError) FPostError(number, text);
}

// The read lists hold one file at a time and are emptied first, otherwise the symbols of the
// previous file would be appended again. What the reader delivered is appended whatever its
// result.
int32_t TProcessor::LoadSymbols(const std::string& file) {
  FReadVariables.Clear();
  FReadTypes.Clear();
  FReadRoutines.Clear();
  const int32_t result = FReader->LoadSymbols(file, FBuildAsLibrary);
  for (int32_t i = 0; i < FReadVariables.Count(); ++i)
    FVariables.AddObject(FReadVariables.Names(i), FReadVariables.Symbols(i));
  for (int32_t i = 0; i < FReadTypes.Count(); ++i)
    FTypes.AddObject(FReadTypes.Names(i), FReadTypes.Symbols(i));
  for (int32_t i = 0; i < FReadRoutines.Count(); ++i)
    FRoutines.AddObject(FReadRoutines.Names(i), FReadRoutines.Symbols(i));
  return result;
}

bool TProcessor::EnsureModuleCurrent(const std::string& library) {
  const std::string source =
      FSettings != nullptr ? FSettings->SourceOfLibrary(library) : ChangeFileExt(library, ".qbas");
  // A library named on the command line may be anything: what is not a
  // regular file is refused as it is, not taken for a library to compile.
  if (std::string kind = platform::NonRegularFileKind(library); !kind.empty()) {
    PostError(kErrorGeneral, platform::ReadErrorText({platform::TReadFailure::NotRegular, library, std::move(kind)}));
    return false;
  }
  if (!FileExists(library)) {
    // The second argument is true here, where no library exists yet, and false in the call at the
    // end, where one is already present.
    if (FCompileUnit) return FCompileUnit(source, true, true) == 0;
    // Nothing can make it: a missing library is never current.
    PostError(kErrorFileNotFound, library);
    return false;
  }

  bool outOfDate = false;
  const bool sourceAtHand = FileExists(source);
  const double clock = FSettings != nullptr ? FSettings->Clock : 0.0;
  // With settings present their device name counts, not the one given to SetDevice.
  const std::string device = FSettings != nullptr ? FSettings->DeviceName : FDeviceName;
  try {
    // A separate pool and reader keep this check from adding anything to FStore or the symbol
    // lists.
    TSymbolPool owned;
    TQclReader reader(&owned);
    if (reader.ReadGeneralInfo(library) != 0) {
      outOfDate = true;
    } else {
      const TCompiledUnitSettings recorded{reader.DeviceName, reader.ClockDependent, reader.Clock,
                                           reader.HasCodeSettings, reader.CodeSettings};
      outOfDate = CompiledUnderOtherSettings(recorded, device, clock,
                                             FSettings != nullptr ? FSettings->UnitCodeSettings : std::string(),
                                             sourceAtHand);
      // RebuildAll and the file times matter only when there is a source to compile from. Equal
      // times count as current, and a time that cannot be read decides nothing.
      if (!outOfDate && sourceAtHand) {
        // Full modification times: a source saved again within the two
        // seconds a file date can tell apart is still newer.
        if (FMcuInfo != nullptr && FMcuInfo->RebuildAll) outOfDate = true;
        const auto sourceTime = platform::FileModificationTime(source);
        const auto libraryTime = platform::FileModificationTime(library);
        if (sourceTime && libraryTime && *sourceTime > *libraryTime) outOfDate = true;
      }
    }
  } catch (...) {
    // A library whose header cannot be read is treated like an outdated one.
    outOfDate = true;
  }

  // Without a compile callback an existing library is accepted even when it is out of date.
  // FForceRebuild recompiles a current one too.
  if (!FCompileUnit || !(outOfDate || FForceRebuild)) return true;
  // A library that cannot serve this build and has no source to be compiled
  // again from is refused with the reason, never linked as it is.
  if (!sourceAtHand) {
    const std::string refusal = UnitWithoutSourceRefusal(library, source, device, clock);
    if (!refusal.empty()) {
      PostError(kErrorGeneral, refusal);
      return false;
    }
  }
  return FCompileUnit(source, false, true) == 0;
}

int32_t TProcessor::BuildLibraries() {
  // The lists point to symbols owned by FStore, so they are emptied before the store is.
  FVariables.Clear();
  FRoutines.Clear();
  FTypes.Clear();
  FModules.Clear();
  FStore.Clear();
  const bool small = FMcuInfo != nullptr && FMcuInfo->IsFlashAtMost64KWords();
  FLibraryFolder = FCompilerFolder + (small ? "Uses/LTE64KW/" : "Uses/GT64KW/");

  int32_t failures = 0;
  try {
    // The definition is looked for in up to three places, each tried only if the file is still
    // missing: its expected path, the settings' search, then the user's cache.
    std::string definition =
        FSettings != nullptr
            ? FSettings->LibraryFileOf(DeviceDefinitionPath(FCompilerFolder, FDeviceName, ".qbas"))
            : DeviceDefinitionPath(FCompilerFolder, FDeviceName, ".qcl");
    if (!FileExists(definition) && FSettings != nullptr) {
      std::string found = FSettings->FindFile(FDeviceName + ".qcl");
      if (!found.empty()) definition = found;
    }
    // A reader without the build's settings takes the unit compiled for the
    // device into the user's cache folder.
    if (!FileExists(definition) && (FSettings == nullptr || FSettings->UnitFolder.empty())) {
      std::string found = FindCompiledUnit(FCompilerFolder, FDeviceName, FDeviceName + ".qcl");
      if (!found.empty()) definition = found;
    }
    // Loaded ahead of the libraries so that its registers lead the symbol list, as DeviceRegisters
    // promises. A failed load is counted, but the libraries are still processed.
    EnsureModuleCurrent(definition);
    if (LoadSymbols(definition) != 0) {
      PostError(kErrorGeneral, "Error loading .qcl file: " + platform::ExtractFileName(definition));
      ++failures;
    }
    ClearList();

    const int32_t last = static_cast<int32_t>(FLibraryFiles.size()) - 1;
    for (int32_t i = 0; i <= last; ++i) {
      const std::string& name = FLibraryFiles[static_cast<size_t>(i)];
      std::string file = FSettings != nullptr ? FSettings->FindFile(name + ".qcl") : "";
      // A library named twice, or found under two names that lead to the same file, is loaded
      // once.
      if (!file.empty() && FModules.IndexOf(file) >= 0) continue;
      if (file.empty()) {
        std::string source = FSettings != nullptr ? FSettings->FindFile(name + ".qbas") : "";
        // source can be non-empty only when FSettings is set, so the pointer is valid in that
        // branch.
        file = source.empty() ? ChangeFileExt(name, ".qcl") : FSettings->LibraryFileOf(source);
        if (FModules.IndexOf(file) >= 0) continue;
      }
      if (!EnsureModuleCurrent(file)) {
        ++failures;
        continue;
      }
      if (LoadSymbols(file) == 0) {
        // Recorded only after a successful load, so LoadedLibraryFiles lists no failed file.
        FModules.Add(file);
      } else {
        PostError(kErrorGeneral, "Error loading .qcl file: " + platform::ExtractFileName(file));
        ++failures;
      }
      // Skipped and refused libraries do not get here, so the reported index may jump.
      if (OnProgress) {
        bool cancel = false;
        OnProgress("Loading Library..." + name + ".qcl", i, cancel, last);
      }
    }
  } catch (const std::exception& e) {
    // An exception ends the loop and counts as one failure; symbols loaded before it stay in the
    // lists.
    PostError(kErrorInternal, std::string("library build: ") + e.what());
    ++failures;
  }
  return failures;
}

}  // namespace qb
