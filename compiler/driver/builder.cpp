#include "compiler/driver/builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "compiler/driver/options.h"
#include "compiler/frontend/compiler.h"
#include "compiler/model/file_limits.h"
#include "compiler/model/qcl_reader.h"
#include "compiler/model/unit_settings.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

using platform::ChangeFileExt;
using platform::FileExists;

namespace {

constexpr const char* kProductName = "quorBasic Tavik for AVR";

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

// Whether a file name the user gave has a folder part ("./x", "../x",
// "dir/x", "/abs/x"): such a name names that one file.
bool HasFolderPart(const std::string& name) {
  return !platform::ExtractFilePath(platform::NormalizePath(name)).empty();
}

// Decimal text of the clock in Hz: MHz times 1,000,000, rounded to nearest
// with ties to even.
std::string ClockHzText(double mhz) {
  long double hz = std::nearbyintl(static_cast<long double>(mhz) * 1000000.0L);
  if (std::isfinite(hz) && hz >= -9.0e18L && hz <= 9.0e18L)
    return std::to_string(static_cast<int64_t>(hz));
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.0Lf", hz);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------------------
std::vector<std::string> TPascalBaseBuilder::PredefinedSymbols(const TProjectInfo& settings) {
  std::string product = kProductName;
  for (char& ch : product)
    if (ch == ' ') ch = '_';
  std::string version;
  for (char ch : std::string(kCompilerVersion))
    if (ch != '.') version += ch;
  return {"__FOSC_" + ClockHzText(settings.Clock) + "__", "__" + product + "__",
          "__" + product + "_BUILD_" + version + "__"};
}

void TPascalBaseBuilder::AddPredefinedSymbols(IUnitCompiler& compiler,
                                              const TProjectInfo& settings) {
  for (const auto& symbol : PredefinedSymbols(settings)) compiler.AddPredefinedSymbol(symbol);
}

// ---------------------------------------------------------------------------
Tbuilder::Tbuilder(TConsoleCompiler& owner)
    : FOwner(owner), FProject(std::make_unique<TProject>()) {}

Tbuilder::~Tbuilder() = default;

bool Tbuilder::RepeatedDamage(const TErrorStructure& e) {
  if (e.Number != kQclCorruptedMessage) return false;
  if (std::find(FDamageReported.begin(), FDamageReported.end(), e.Text) != FDamageReported.end()) return true;
  FDamageReported.push_back(e.Text);
  return false;
}

void Tbuilder::PrintTabMessage(PErrorStructure e) {
  if (e && !RepeatedDamage(*e)) platform::ConsoleWrite(TabMessageLine(*e));
}

void Tbuilder::PrintShortMessage(PErrorStructure e) {
  if (e && !RepeatedDamage(*e)) platform::ConsoleWrite(ShortMessageLine(*e));
}

void Tbuilder::PrintLongMessage(PErrorStructure e) {
  if (e && !RepeatedDamage(*e)) platform::ConsoleWrite(LongMessageLine(*e));
}

TMessageCallback Tbuilder::TabPrinter() {
  return [this](PErrorStructure e) { PrintTabMessage(std::move(e)); };
}

TMessageCallback Tbuilder::ShortPrinter() {
  return [this](PErrorStructure e) { PrintShortMessage(std::move(e)); };
}

TMessageCallback Tbuilder::LongPrinter() {
  return [this](PErrorStructure e) { PrintLongMessage(std::move(e)); };
}

PErrorStructure Tbuilder::MakeRecord(int32_t number, uint8_t kind, int32_t line,
                                     std::string fileName, std::string_view arg1,
                                     std::string_view arg2) {
  return std::make_unique<TErrorStructure>(number, kind, line, 0, std::move(fileName),
                                           DriverMessageText(number, arg1, arg2));
}

void Tbuilder::PostInfo(int32_t number, int32_t line, std::string fileName,
                        std::string_view arg1, std::string_view arg2) {
  PrintTabMessage(MakeRecord(number, ekError, line, std::move(fileName), arg1, arg2));
}

void Tbuilder::PostError(int32_t number, int32_t line, std::string fileName,
                         std::string_view arg1, std::string_view arg2) {
  // At most 99 driver errors are printed; the count goes on.
  if (++FOwner.ErrorCount >= 100) return;
  auto e = MakeRecord(number, ekError, line, std::move(fileName), arg1, arg2);
  if (ShortFormat)
    PrintShortMessage(std::move(e));
  else
    PrintLongMessage(std::move(e));
}

void Tbuilder::PostWarning(int32_t number, int32_t line, std::string fileName,
                           std::string_view arg1, std::string_view arg2) {
  auto e = MakeRecord(number, ekWarning, line, std::move(fileName), arg1, arg2);
  if (ShortFormat)
    PrintShortMessage(std::move(e));
  else
    PrintLongMessage(std::move(e));
}

bool Tbuilder::SetUpCompiler(const std::string& fileName) {
  TConsoleCompiler& c = FOwner;
  IUnitCompiler& compiler = *c.Compiler;
  TProjectInfo& settings = *c.Settings;
  compiler.Reset();
  const std::string& device = settings.DeviceName;
  compiler.SetDefinitionUnit(
      platform::AnsiSameText(platform::ExtractFileBaseName(fileName), device));
  compiler.SetProjectInfo(&settings);
  compiler.SetOptimizationLevel(c.OptimizationLevel);
  compiler.SetOutputOptions(c.OutputOptions);
  compiler.SetMessageHandler(ShortPrinter());
  compiler.SetMessageCallback(TabPrinter());
  TProgressPrinter* progress = &c.Progress;
  compiler.SetProgressCallback(
      [progress](int32_t position, int32_t total) { progress->PrintProgress(position, total); });
  compiler.SetSearchPaths(settings.SearchPaths);
  compiler.SetCompilerFolder(c.CompilerFolder);
  compiler.SetFileName(fileName);
  compiler.SetErrorCount(0);
  compiler.SetDeviceName(device);
  compiler.SetProcessor(c.Processor.get());

  compiler.AddPredefinedSymbol(device);
  compiler.AddPredefinedSymbol("AVR");
  std::string lower = platform::AnsiLowerCase(device);
  if (lower.find("atxmega") != std::string::npos) compiler.AddPredefinedSymbol("ATXMEGA");
  if (lower.find("atmega") != std::string::npos) compiler.AddPredefinedSymbol("ATMEGA");
  if (lower.find("attiny") != std::string::npos) compiler.AddPredefinedSymbol("ATTINY");
  compiler.AddPredefinedSymbol(c.McuInfo->IsFlashAtMost64KWords() ? "LTE64KW" : "GT64KW");
  AddPredefinedSymbols(compiler, settings);
  // Every unit of the build gets the names its define files held when the
  // first unit was set up.
  if (!FDefinesRead) {
    FDefinesRead = true;
    FDefinesUnread = !ReadDefineFiles();
  }
  if (FDefinesUnread) return false;
  for (const auto& name : FDefineNames) compiler.AddPredefinedSymbol(name);
  return true;
}

bool Tbuilder::ReadDefineFiles() {
  bool read = true;
  for (const auto& defineFile : FOwner.Settings->DefineFiles) {
    const std::string path = FOwner.DefineFilePath(defineFile);
    std::string defines;
    platform::TReadError error;
    if (!platform::ReadFileBytes(path, defines, kSourceFileLimit, &error)) {
      // Missing, not a regular file, too large or unreadable: the build
      // stops, naming the file.
      PostReadError(error);
      read = false;
      continue;
    }
    // Names are 8-bit text, one a line, taken byte for byte; a UTF-8
    // byte-order mark in front is passed over. A unit records the names it
    // was compiled with as text ending in a NUL, so a name holding a NUL
    // could not be recorded and read back: such a file is refused, naming
    // the file and the line, and so is a UTF-16 file (all NULs between).
    std::string_view text = defines;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const bool utf16 = text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF";
    std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!utf16 && lines[i].find('\0') == std::string::npos) continue;
      const auto line = static_cast<int32_t>(i + 1);
      PostError(4, line, path,
                "Define file '" + path + "', line " + std::to_string(line) + ": " +
                    (utf16 ? std::string("the file is UTF-16 text; define files are 8-bit text, one name a line")
                           : std::string("a name cannot hold a NUL byte")));
      read = false;
      lines.clear();
      break;
    }
    for (auto& name : lines) FDefineNames.push_back(std::move(name));
  }
  return read;
}

void Tbuilder::PostReadError(const platform::TReadError& error) {
  if (error.Failure == platform::TReadFailure::Missing)
    PostError(40, 0, "", error.Name);
  else
    PostError(4, 0, "", platform::ReadErrorText(error));
}

int32_t Tbuilder::CompileUnit(const std::string& fileName, bool clearProgress, bool asLibrary) {
  TConsoleCompiler& c = FOwner;
  IUnitCompiler& compiler = *c.Compiler;
  TProjectInfo& settings = *c.Settings;
  if (clearProgress) compiler.SetProgressCallback(nullptr);
  std::string text;
  platform::TReadError error;
  if (!platform::ReadFileBytes(fileName, text, kSourceFileLimit, &error)) {
    PostReadError(error);
    return 1;
  }
  auto started = std::chrono::steady_clock::now();
  PostInfo(133, 0, fileName);
  if (c.Processor->ForceRebuild()) compiler.SetRebuildFlag(true);

  int32_t result = 0;
  try {
    if (!SetUpCompiler(fileName)) return 1;
    compiler.SetSource(text, 1);
    compiler.SetClock(settings.Clock);
    int32_t failures = compiler.Compile(asLibrary);
    // A compile that fails without counting an error still fails.
    if (compiler.ErrorCount() > 0)
      result = compiler.ErrorCount();
    else if (failures > 0)
      result = failures;
    if (result == 0)
      PostInfo(134, 0, fileName, std::to_string(c.MillisecondsSince(started)));
  } catch (const std::exception& e) {
    // A failure no step handled still tells why the unit did not compile.
    PostError(12, 0, fileName, e.what());
    result = 1;
  } catch (...) {
    PostError(12, 0, fileName, "compile of the unit failed");
    result = 1;
  }
  return result;
}

// ---------------------------------------------------------------------------
TConsoleCompiler::TConsoleCompiler(TBuildServicesFactory factory)
    : CompilerFolder(platform::ProgramDataFolder()), FFactory(std::move(factory)) {}

TConsoleCompiler::~TConsoleCompiler() {
  McuInfo.reset();
  ReleaseBuildObjects();
  Builder.reset();
}

int64_t TConsoleCompiler::MillisecondsSince(std::chrono::steady_clock::time_point t) const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               t)
      .count();
}

void TConsoleCompiler::CreateBuildObjects() {
  TBuildServices services =
      FFactory([this](const std::string& what) { Builder->PostError(12, 0, "", what); });
  Compiler = std::move(services.Compiler);
  Processor = std::move(services.Processor);
  Linker = std::move(services.Linker);
  Linker->SetDebugInfo(false);

  McuInfo = std::make_unique<TMcuInfoAvr>();
  Settings = std::make_unique<TProjectInfo>();
  Processor->SetProjectInfo(Settings.get());

  ErrorCount = 0;
  ProjectFileUnread = false;
  Settings->DeviceName.clear();
  Clock = 0;
  std::srand(static_cast<unsigned>(std::time(nullptr)));

  Tbuilder* builder = Builder.get();
  Processor->SetCompileUnitCallback(
      [builder](const std::string& file, bool clearProgress, bool asLibrary) {
        return builder->CompileUnit(file, clearProgress, asLibrary);
      });
  Compiler->SetProjectInfo(Settings.get());
  Compiler->SetMcuInfo(McuInfo.get());

  LinkFiles.clear();
  UnitHeaderCache = std::make_unique<TUnitHeaderCache>();
  Compiler->SetUnitHeaderCache(UnitHeaderCache.get());
  Processor->SetCompilerFolder(CompilerFolder);
  Processor->SetErrorPoster(
      [builder](int32_t number, const std::string& text) { builder->PostError(number, 0, "", text); });
  Processor->SetMessageCallback(builder->LongPrinter());

  Compiler->SetMessageHandler(builder->LongPrinter());
  Compiler->SetHintCallback(builder->LongPrinter());
  Linker->SetMessageCallback(builder->LongPrinter());
}

void TConsoleCompiler::ReleaseBuildObjects() {
  Linker.reset();
  Compiler.reset();
  Processor.reset();
  Settings.reset();
  LinkFiles.clear();
  UnitHeaderCache.reset();
}

std::string TConsoleCompiler::DefinitionFile(const std::string& ext) const {
  std::string name = Settings->DeviceName + ext;
  std::string candidate = DeviceDefinitionPath(CompilerFolder, Settings->DeviceName, ext);
  // The compiled definition unit lies where its source compiles to.
  if (platform::AnsiSameText(ext, ".qcl"))
    candidate = Settings->LibraryFileOf(DeviceDefinitionPath(CompilerFolder, Settings->DeviceName, ".qbas"));
  if (FileExists(candidate)) return platform::ResolveFileName(candidate);
  return Settings->FindFile(name);
}

std::string TConsoleCompiler::DefineFilePath(const std::string& name) const {
  const std::string given = platform::NormalizePath(name);
  // A name with a folder part ("./defs.pld", "../defs.pld", "sub/defs.pld")
  // names that file, relative to the current folder; only a bare name is
  // looked for.
  if (!platform::IsRelativePath(given) || HasFolderPart(given)) return given;
  // Anything of the name counts as found, so that a folder or a FIFO where
  // the file is looked for is named and refused, not passed over.
  const auto there = [](const std::string& candidate) { return !platform::ResolveFileName(candidate).empty(); };
  const TProjectInfo& settings = *Settings;
  if (!settings.ProjectFolder.empty() && there(settings.ProjectFolder + given))
    return settings.ProjectFolder + given;
  for (const auto& path : settings.SearchPaths)
    if (there(path + given)) return path + given;
  return given;
}

bool TConsoleCompiler::LoadDeviceDescription(const std::string& definitionSource,
                                             const std::string& fileColumn) {
  std::string description = ChangeFileExt(definitionSource, ".qlk");
  std::string real = platform::ResolveFileName(description);
  if (!real.empty() && McuInfo->LoadFromFile(real)) return true;
  if (real.empty()) McuInfo->Clear();
  Builder->PostError(40, 0, fileColumn, Settings->DeviceName + ".qlk");
  return false;
}

void TConsoleCompiler::PrepareBuild() {
  TProjectInfo& settings = *Settings;
  std::string device = settings.DeviceName;
  std::string definitionSource = DeviceDefinitionPath(CompilerFolder, device, ".qbas");

  Compiler->SetProcessor(Processor.get());
  Compiler->SetProjectInfo(&settings);
  Linker->SetProjectInfo(&settings);
  Linker->SetMcuInfo(McuInfo.get());

  if (FileExists(definitionSource)) {
    definitionSource = platform::ResolveFileName(definitionSource);
    // The device takes its definition file's spelling ("ATMEGA16" of a
    // project file is "ATmega16"), so that its compiled units go to one
    // cache folder whatever letter case a project or a command line used.
    const std::string spelled = platform::ExtractFileBaseName(definitionSource);
    if (platform::AnsiSameText(spelled, device)) settings.DeviceName = device = spelled;
  } else {
    definitionSource = settings.FindFile(device + ".qbas");
    if (definitionSource.empty()) {
      // A mistyped device: name the definition unit that was looked for.
      Builder->PostError(40, 0, "", device + ".qbas");
      return;
    }
  }

  LoadDeviceDescription(definitionSource);

  // The search paths begin with the Defs folder, then the device's library
  // folder; the other library folder is taken out.
  const std::string& folder = CompilerFolder;
  std::string other = folder + (McuInfo->IsFlashAtMost64KWords() ? "Uses/GT64KW/" : "Uses/LTE64KW/");
  std::string libraryFolder =
      folder + (McuInfo->IsFlashAtMost64KWords() ? "Uses/LTE64KW/" : "Uses/GT64KW/");
  auto& paths = settings.SearchPaths;
  for (int32_t at; (at = NameListIndexOf(paths, other)) >= 0;) paths.erase(paths.begin() + at);
  NameListMoveToFront(paths, libraryFolder);
  NameListMoveToFront(paths, DeviceDefinitionFolder(folder));

  Processor->SetDevice(device);
  Processor->SetMcuInfo(McuInfo.get());

  // The settings every unit of this build must have been compiled under,
  // and the cache folder where the units compiled from the installation's
  // sources go under them; that folder's twins are searched before the
  // installation's own folders.
  if (!Builder->SetUpCompiler(definitionSource)) return;
  const TUnitCodeSettings code = Compiler->CodeSettings();
  settings.UnitCodeSettings = code.RecordText();
  settings.UnitFolder = CompiledUnitsFolder(CompilerFolder) + code.FolderName();
  settings.AddUnitFolderSearchPaths();

  if (!FileExists(settings.LibraryFileOf(definitionSource))) {
    TNameList sources = std::move(settings.Sources);
    settings.Sources.clear();
    int32_t result = Builder->CompileUnit(definitionSource, false, true);
    settings.Sources = std::move(sources);
    // An error posted before (a description that did not load) still ends
    // the build when the definition unit compiles.
    if (result > ErrorCount) ErrorCount = result;
    // The library build would only compile the failed unit again.
    if (result > 0) return;
  }

  // The library list.
  const bool deviceLibraries = Processor->UseDeviceLibraries() || Processor->ForceRebuild();
  TNameList libraries;
  if (deviceLibraries) libraries = McuInfo->LibraryFiles();
  for (const auto& lib : settings.LibraryFiles) {
    if (NameListContains(settings.Sources, lib)) continue;
    NameListAddUnique(libraries, ChangeFileExt(lib, ""));
  }
  if (!deviceLibraries) {
    const auto& deviceLibs = McuInfo->LibraryFiles();
    std::vector<bool> taken(deviceLibs.size(), false);
    for (size_t i = 0; i < deviceLibs.size(); ++i) {
      int32_t at = NameListIndexOf(libraries, deviceLibs[i]);
      if (at > 0) {
        libraries.erase(libraries.begin() + at);
        taken[i] = true;
      }
    }
    for (size_t i = deviceLibs.size(); i-- > 0;)
      if (taken[i]) libraries.insert(libraries.begin(), deviceLibs[i]);
  }
  Processor->SetLibraryFiles(McuInfo->SystemLibraryFiles(), libraries);
  Processor->SetMcuInfo(McuInfo.get());

  if (Processor->BuildLibraries() > 0) Builder->PostError(153, 0, "", settings.ProjectName);
  Compiler->SetProcessor(Processor.get());
}

int32_t TConsoleCompiler::CompileMainSource() {
  Compiler->SetSearchPaths(Settings->SearchPaths);
  return Builder->CompileUnit(Settings->MainSource, false, false);
}

int32_t TConsoleCompiler::CollectLinkFiles() {
  LinkFiles.clear();
  std::string definition = DefinitionFile(".qcl");
  if (definition.empty()) return 0;
  LinkFiles.push_back(definition);
  // The linker finds each unit where the compiler found it and wrote its
  // library file; the others on the search paths.
  Settings->UnitLibraries.clear();
  if (UnitHeaderCache != nullptr)
    for (int32_t i = 0; i < UnitHeaderCache->Count(); ++i)
      if (const TUnitInfo* unit = UnitHeaderCache->ObjectAs<TUnitInfo>(i); unit != nullptr)
        NameListAddUnique(Settings->UnitLibraries,
                          platform::ExpandFileName(unit->IsSource ? Settings->LibraryFileOf(unit->FileName)
                                                                  : unit->FileName));
  for (const auto& source : Settings->Sources) {
    std::string library = ChangeFileExt(platform::ExtractFileName(source), ".qcl");
    // A source named with its folder was compiled there.
    std::string found = HasFolderPart(source)
                            ? platform::ResolveFileName(Settings->LibraryFileOf(platform::ExpandFileName(
                                  platform::NormalizePath(source))))
                            : Settings->FindUnitLibrary(library);
    // The main source found outside the search paths was compiled beside
    // itself.
    if (found.empty() && &source == &Settings->Sources.front() && !Settings->MainSource.empty() &&
        FileExists(Settings->LibraryFileOf(Settings->MainSource)))
      found = Settings->LibraryFileOf(Settings->MainSource);
    NameListAddUnique(LinkFiles, found.empty() ? library : found);
  }
  // The libraries the build loaded for the device (its system libraries
  // first) are linked too; the linker places only what the program reaches.
  if (Processor != nullptr)
    for (const std::string& library : Processor->LoadedLibraryFiles())
      if (FileExists(library)) NameListAddUnique(LinkFiles, library);
  int32_t result = 0;
  for (const auto& library : Settings->LibraryFiles) {
    std::string found = Settings->FindFile(library);
    if (found.empty()) {
      Builder->PostError(40, 0, "", library);
      result = 1;
      continue;
    }
    NameListAddUnique(LinkFiles, found);
  }
  return result;
}

int32_t TConsoleCompiler::LinkProject() {
  if (int32_t result = CollectLinkFiles()) return result;
  if (LinkFiles.empty()) return 1;
  Linker->Reset();
  Linker->Link(LinkFiles);
  return Linker->ErrorCount();
}

int TConsoleCompiler::RunSteps() {
  TProjectInfo& settings = *Settings;
  if (Args.empty()) {
    PrintUsage();
  } else {
    int32_t refused;
    try {
      refused = WalkCommandLine(*this);
    } catch (const std::exception&) {
      Builder->PostError(67, 0, "");
      PrintUsage();
      return 1;
    }
    if (refused != 0) PrintUsage();
    if (ProjectFileUnread) return 1;
  }

  if (settings.DeviceName.empty()) {
    Builder->PostError(65, 0, "");
    return 1;
  }
  if (settings.Sources.empty() && settings.LibraryFiles.empty()) {
    Builder->PostError(64, 0, "");
    return 1;
  }
  // A command line typed by hand names the main source as it stands, in the
  // current folder or by its path, without a search path; the other lookups
  // (units, libraries, link files) keep to the search paths.
  if (!settings.Sources.empty()) {
    // A name with a folder part is that file; a bare one is looked for
    // along the search paths first.
    if (!HasFolderPart(settings.Sources.front())) settings.MainSource = settings.FindFile(settings.Sources.front());
    if (settings.MainSource.empty()) {
      const std::string asGiven = platform::ExpandFileName(settings.Sources.front());
      if (FileExists(asGiven)) settings.MainSource = platform::ResolveFileName(asGiven);
    }
  }
  if (!settings.Sources.empty()) {
    // A folder, a FIFO or a device of the name is no source: refused before
    // the build begins.
    const std::string named = !settings.MainSource.empty() ? settings.MainSource
                                                           : platform::ExpandFileName(settings.Sources.front());
    if (const std::string kind = platform::NonRegularFileKind(named); !kind.empty()) {
      Builder->PostError(4, 0, "", platform::ReadErrorText({platform::TReadFailure::NotRegular, named, kind}));
      return 1;
    }
  }
  if (settings.MainSource.empty() || !FileExists(settings.MainSource)) {
    // A main source named but not found is named, and so is the reason.
    if (!settings.Sources.empty()) {
      const std::string& named = settings.Sources.front();
      Builder->PostError(40, 0, "", named);
      Builder->PostError(56, 0, named);
    } else {
      Builder->PostError(56, 0, "");
    }
    return 1;
  }
  // The program's own folder is searched for its modules, as a project's
  // folder is for its files, wherever the command line was typed.
  NameListAddUnique(settings.SearchPaths, platform::ExtractFilePath(settings.MainSource));
  // Without a project name (-N, -PF or a project file) the main source names
  // the project, found on a search path or as typed, and the outputs go
  // beside it.
  if (settings.ProjectFile.empty())
    settings.SetProjectFile(ChangeFileExt(settings.MainSource, ".qbpav"));
  // A project file named on the command line names the project too.
  if (settings.ProjectName.empty())
    settings.ProjectName = platform::ExtractFileName(settings.ProjectFile);
  if (!(Clock > 0)) {
    Clock = 8;
    settings.SetClock(8.0);
    Builder->PostWarning(142, 0, "");
  }

  PrepareBuild();
  if (ErrorCount > 0) return 1;

  auto tick = std::chrono::steady_clock::now();
  settings.SetClock(static_cast<double>(Clock));
  if (CompileMainSource() > 0) return 1;
  Builder->PostInfo(139, 0, " ", std::to_string(MillisecondsSince(tick)));

  tick = std::chrono::steady_clock::now();
  if (LinkProject() > 0) {
    Builder->PostError(153, 0, "", settings.ProjectName);
    return 1;
  }
  Builder->PostInfo(140, 0, " ", std::to_string(MillisecondsSince(tick)));
  Builder->PostInfo(141, 0, " ", settings.ProjectName,
                    std::to_string(MillisecondsSince(FStartTick)));
  return 0;
}

int TConsoleCompiler::Run(const std::vector<std::string>& args) {
  FStartTick = std::chrono::steady_clock::now();
  Args = args;
  int exitCode = 1;
  try {
    Builder = std::make_unique<Tbuilder>(*this);
    CreateBuildObjects();
    exitCode = RunSteps();
  } catch (const std::exception& e) {
    // A failure no step handles: its text alone on one line.
    platform::ConsoleWriteLine(e.what());
    exitCode = 1;
  }
  McuInfo.reset();
  ReleaseBuildObjects();
  Builder.reset();
  return exitCode;
}

}  // namespace qb
