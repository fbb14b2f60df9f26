/*
 * Turns the command line into settings on the driver's objects. WalkCommandLine reads c.Args once
 * from left to right: a parameter starting with "-" goes to MatchOption, which finds the table
 * entry and runs its handler, and anything else goes to ClassifyFileArgument, which sorts it by
 * extension. The handlers share only the TConsoleCompiler passed to them and run as soon as they
 * are matched, so the order of options matters: a later one sees, and may replace, what an earlier
 * one set. ReadProjectFileOption also runs in the middle of this walk and merges the project's
 * values with those already present.
 */
#include "compiler/driver/options.h"

#include "compiler/driver/builder.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

using platform::ChangeFileExt;
using platform::DirectoryExists;
using platform::ExtractFileDir;
using platform::ExtractFileName;
using platform::ExtractFilePath;
using platform::IncludeTrailingPathDelimiter;
using platform::NormalizePath;

// Skips leading blanks, takes one sign, chooses the base, then reads digits until one does not
// belong. "-$10" gives -16, "12ab" gives 12 with whole false, and "$" alone gives 0 with whole
// false.
int32_t OptionInteger(std::string_view text, bool& whole) {
  whole = false;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  }
  size_t first = i;
  int64_t value = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    char ch = text[i];
    int d;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (base == 16 && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (base == 16 && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else break;
    // value is at most 0xFFFFFFFF here, so this step cannot overflow 64 bits. A digit that would
    // take it past 32 bits ends the scan, and value keeps the digits before it.
    int64_t next = value * base + d;
    if (next > 0xFFFFFFFFll) {
      overflow = true;
      break;
    }
    value = next;
  }
  int32_t result;
  if (base == 16) {
    // Hexadecimal is taken as a bit pattern and not clamped: "$FFFFFFFF" gives -1. The negation is
    // done unsigned because negating the lowest int32_t would overflow.
    result = int32_t(uint32_t(value));
    if (negative) result = int32_t(0u - uint32_t(result));
  } else {
    // Decimal values saturate at the bounds of a signed 32-bit number.
    const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : int64_t(INT32_MAX);
    // "3000000000" becomes 2147483647 and "-3000000000" becomes -2147483648; the negative limit is
    // one larger.
    const int64_t clamped = value > limit ? limit : value;
    result = int32_t(negative ? -clamped : clamped);
  }
  int32_t check;
  // i > first demands at least one digit, so a bare sign or prefix does not count as a number. The
  // platform's own conversion must accept the text as well.
  whole = !overflow && i == text.size() && i > first && platform::TryStrToInt(text, check);
  return result;
}

void ParseOutputOption(std::string_view argument, int32_t& level, int32_t& bits) {
  if (argument.empty()) {
    level = 4;
    bits = 0;
    return;
  }
  // For "1013" the last character gives level 3, and the "101" before it sets bits 0 and 2, so
  // bits is 5.
  char last = argument.back();
  level = last >= '0' && last <= '9' ? last - '0' : 0;
  bits = 0;
  // Positions beyond the 32 bits of the value set nothing.
  for (size_t i = 0; i + 1 < argument.size() && i < 32; ++i)
    if (argument[i] != '0') bits = int32_t(uint32_t(bits) | (1u << i));
}

namespace {

// No message is posted for text that is not a whole number; the leading digits are stored, so
// "512x" gives 512. OptBootOption works the same way.
void OptBootSize(TConsoleCompiler& c, const std::string& arg) {
  bool whole;
  c.McuInfo->BootSize = OptionInteger(arg, whole);
}

void OptBootOption(TConsoleCompiler& c, const std::string& arg) {
  bool whole;
  c.McuInfo->BootOption = OptionInteger(arg, whole);
}

void OptProgress(TConsoleCompiler& c, const std::string&) {
  // The callback holds a plain pointer into c, so c must stay alive and in place for as long as
  // the compiler may report progress.
  TProgressPrinter* progress = &c.Progress;
  c.Compiler->SetProgressCallback(
      [progress](int32_t position, int32_t total) { progress->PrintProgress(position, total); });
}

void OptHeap(TConsoleCompiler& c, const std::string& arg) {
  bool whole;
  int32_t value = OptionInteger(arg, whole);
  // Posting the error does not stop the walk, and the value of the leading digits is still stored.
  if (!whole) c.Builder->PostError(158, 0, " ", arg);
  c.McuInfo->HeapSize = value;
}

void OptSsa(TConsoleCompiler& c, const std::string&) {
  // Has an effect only while the level is above 0. WalkCommandLine presets 3, so "-SSA" works
  // without "-O", but after "-O0" it is ignored.
  if (c.OptimizationLevel > 0) c.Compiler->SetSsa(true);
}

void OptLongHex(TConsoleCompiler& c, const std::string&) { c.Linker->SetLongHex(true); }

void OptDebug(TConsoleCompiler& c, const std::string&) { c.Linker->SetDebugInfo(true); }

// Compiler and linker each get the short and the tab printer, so both stages report in the same
// two forms.
void OptShortFormat(TConsoleCompiler& c, const std::string&) {
  Tbuilder& b = *c.Builder;
  c.Compiler->SetMessageHandler(b.ShortPrinter());
  c.Compiler->SetMessageCallback(b.TabPrinter());
  c.Linker->SetMessageCallback(b.ShortPrinter());
  c.Linker->SetSecondMessageCallback(b.TabPrinter());
  b.ShortFormat = 1;
}

void OptBuildAsLibrary(TConsoleCompiler& c, const std::string&) {
  c.Processor->SetBuildAsLibrary(true);
}

void OptCoff(TConsoleCompiler& c, const std::string&) { c.Settings->SetGenerateCoff(true); }

void OptClock(TConsoleCompiler& c, const std::string& arg) {
  double mhz;
  // Text that is not a number leaves both clock values as they were. When it is one, the driver's
  // and the settings' clock are set together to stay equal.
  if (!platform::TryStrToFloat(arg, mhz)) return;
  c.Clock = mhz;
  c.Settings->SetClock(mhz);
}

// The folder part of a path argument, as the options check it.
std::string OptionFolder(const std::string& arg) { return ExtractFileDir(NormalizePath(arg)); }

void OptSearchPath(TConsoleCompiler& c, const std::string& arg) {
  std::string folder = OptionFolder(arg);
  if (DirectoryExists(folder))
    c.Settings->SearchPaths.push_back(IncludeTrailingPathDelimiter(folder));
  else
    c.Builder->PostWarning(143, 0, " ", folder);
}

// Unlike OptSearchPath, this drops a missing folder without a warning.
void OptIncludePath(TConsoleCompiler& c, const std::string& arg) {
  std::string folder = OptionFolder(arg);
  if (DirectoryExists(folder))
    c.Settings->IncludePaths.push_back(IncludeTrailingPathDelimiter(folder));
}

void OptEepromHex(TConsoleCompiler& c, const std::string& arg) {
  c.Settings->EepromHexFile = NormalizePath(arg);
}

void OptProjectFile(TConsoleCompiler& c, const std::string& arg) { ReadProjectFileOption(c, arg); }

void OptRebuildAll(TConsoleCompiler& c, const std::string&) { c.McuInfo->RebuildAll = true; }

void OptName(TConsoleCompiler& c, const std::string& arg) {
  if (arg.empty()) return;
  // The project name is derived from the stored ProjectFile, so SetProjectFile has to come first.
  c.Settings->SetProjectFile(ChangeFileExt(NormalizePath(arg), ".qbpav"));
  c.Settings->ProjectName = ExtractFileName(c.Settings->ProjectFile);
}

void OptDevice(TConsoleCompiler& c, const std::string& arg) { c.Settings->SetDevice(arg); }

void OptBinaryFolder(TConsoleCompiler& c, const std::string& arg) {
  std::string folder = OptionFolder(arg);
  if (!DirectoryExists(folder)) c.Builder->PostWarning(143, 0, " ", folder);
}

void OptLibraries(TConsoleCompiler& c, const std::string&) {
  c.Processor->SetUseDeviceLibraries(true);
}

void OptRebuild(TConsoleCompiler& c, const std::string&) { c.Processor->SetForceRebuild(true); }

void OptMemoryModel(TConsoleCompiler& c, const std::string& arg) {
  // Model 0 is set first, so an empty argument or an unknown letter ends with it. Only the first
  // character counts: "Large" selects 2.
  c.Compiler->SetMemoryModel(0);
  if (arg.empty()) return;
  switch (arg.front()) {
    case 'C':
    case 'c': c.Compiler->SetMemoryModel(1); break;
    case 'L':
    case 'l': c.Compiler->SetMemoryModel(2); break;
    case 'S':
    case 's': c.Compiler->SetMemoryModel(0); break;
    default: c.Builder->PostWarning(152, 0, " ", arg); break;
  }
}

void OptOutput(TConsoleCompiler& c, const std::string& arg) {
  ParseOutputOption(arg, c.OptimizationLevel, c.OutputOptions);
  // Level 0 switches off what an earlier "-SSA" switched on. As OptSsa does nothing at level 0,
  // "-SSA -O0" and "-O0 -SSA" end alike.
  if (c.OptimizationLevel == 0) c.Compiler->SetSsa(false);
  c.Compiler->SetOptimizationLevel(c.OptimizationLevel);
  c.Compiler->SetOutputOptions(c.OutputOptions);
  c.Linker->SetOutputOptions(c.OutputOptions);
}

// Lets the option pass without effect; with no table entry MatchOption would reject it as unknown.
void OptAccepted(TConsoleCompiler&, const std::string&) {}

void OptStaticStrings(TConsoleCompiler& c, const std::string&) {
  c.Compiler->SetDynamicStringLiterals(false);
}

}  // namespace

const std::array<TOptionEntry, kOptionCount>& OptionTable() {
  // A name must stand before any shorter name that is its prefix: with "P" ahead of "PF",
  // "-PFmain" would run OptDevice with "Fmain". The rows must also number exactly kOptionCount,
  // since a missing one would leave an entry with a null Name for MatchOption to read.
  static const std::array<TOptionEntry, kOptionCount> table = {{
      {"BOOTSZ", true, OptBootSize},
      {"BOOTOP", true, OptBootOption},
      {"VPRO", false, OptProgress},
      {"HEAP", true, OptHeap},
      {"SSA", false, OptSsa},
      {"LHF", false, OptLongHex},
      {"DBG", false, OptDebug},
      {"MSF", false, OptShortFormat},
      {"ANL", false, OptBuildAsLibrary},
      {"GC", false, OptCoff},
      {"DL", false, OptBuildAsLibrary},
      {"FO", true, OptClock},
      {"SP", true, OptSearchPath},
      {"IP", true, OptIncludePath},
      {"EH", true, OptEepromHex},
      {"PF", true, OptProjectFile},
      {"RA", false, OptRebuildAll},
      {"N", true, OptName},
      {"P", true, OptDevice},
      {"B", true, OptBinaryFolder},
      {"L", false, OptLibraries},
      {"R", false, OptRebuild},
      {"E", true, OptMemoryModel},
      {"O", true, OptOutput},
      {"C", false, OptAccepted},
      {"Y", false, OptStaticStrings},
  }};
  return table;
}

int32_t MatchOption(TConsoleCompiler& c, const std::string& text, size_t& index) {
  std::string upper = platform::UpperCase(text);
  const TOptionEntry* entry = nullptr;
  for (const auto& e : OptionTable()) {
    // Only the prefix is compared, so "-DBGx" still runs OptDebug, while text shorter than a name
    // cannot match it.
    if (upper.compare(0, std::string_view(e.Name).size(), e.Name) == 0) {
      entry = &e;
      break;
    }
  }
  if (!entry) {
    c.Builder->PostError(50, 0, " ", text);
    throw EOptionFailure("unknown option");
  }
  // Cut from the original text and not from the upper-cased copy, so that file names keep their
  // case.
  std::string argument = text.substr(std::string_view(entry->Name).size());
  // A detached argument is the next parameter, whatever it looks like: "-O -SSA" hands "-SSA" to
  // OptOutput, which reads level 0 from the final "A". Advancing index keeps WalkCommandLine from
  // handling that parameter again.
  if (entry->TakesArgument && argument.empty() && index + 1 < c.Args.size())
    argument = c.Args[++index];
  entry->Handler(c, argument);
  return 0;
}

// A refusal posts its error and returns 1 instead of throwing, so the walk can go on and report
// further refused files.
int32_t ClassifyFileArgument(TConsoleCompiler& c, const std::string& parameter) {
  std::string ext = platform::LowerCase(platform::ExtractFileExt(parameter));
  std::string name = NormalizePath(parameter);
  if (ext.empty()) {
    c.Builder->PostError(51, 0, " ", parameter);
    return 1;
  }
  if (ext == ".qbpav") {
    c.Settings->SetProjectFile(name);
  } else if (ext == ".qbas" || ext == ".abas") {
    c.Settings->Sources.push_back(name);
  } else if (ext == ".qcl") {
    c.Settings->LibraryFiles.push_back(name);
  } else if (ext == ".pld") {
    c.Settings->DefineFiles.push_back(name);
  } else {
    c.Builder->PostError(52, 0, " ", parameter);
    return 1;
  }
  return 0;
}

int32_t WalkCommandLine(TConsoleCompiler& c) {
  c.Settings->CompilerFolder = c.CompilerFolder;
  c.Processor->SetCompilerFolder(c.CompilerFolder);
  // Set before the loop because OptSsa tests the level, which a later "-O" may still change.
  c.OptimizationLevel = 3;
  int32_t refused = 0;
  for (size_t i = 0; i < c.Args.size(); ++i) {
    std::string parameter = c.Args[i];
    if (parameter.empty()) throw EOptionFailure("empty parameter");
    if (parameter.front() == '-') {
      if (parameter == "-") {
        // The option is the next parameter; none at the end matches nothing.
        ++i;
        parameter = i < c.Args.size() ? c.Args[i] : std::string();
      }
      // After a lone "-" the option may come with or without its own dash: "- O3" and "- -O3" both
      // give "O3".
      std::string text = !parameter.empty() && parameter.front() == '-' ? parameter.substr(1)
                                                                        : parameter;
      MatchOption(c, text, i);
    } else {
      refused += ClassifyFileArgument(c, parameter);
    }
  }
  return refused;
}

void ReadProjectFileOption(TConsoleCompiler& c, const std::string& argument) {
  TProject& project = c.Builder->Project();
  TProjectInfo& settings = *c.Settings;
  std::string fullName = platform::ExpandFileName(argument);
  project.CompilerFolder = c.CompilerFolder;
  // On failure nothing of the project reaches the settings; ProjectFileUnread records this for the
  // driver, and the walk continues.
  if (!project.LoadFromFile(fullName)) {
    if (project.ReadError.Failure == platform::TReadFailure::Missing)
      c.Builder->PostError(40, 0, " ", argument);
    else
      c.Builder->PostError(4, 0, " ", platform::ReadErrorText(project.ReadError));
    c.ProjectFileUnread = true;
    return;
  }

  // The project's own folder is added ahead of the paths the project lists.
  NameListAddUnique(settings.SearchPaths, ExtractFilePath(project.FileName));
  for (const auto& path : project.SearchPaths) {
    if (DirectoryExists(path))
      NameListAddUnique(settings.SearchPaths, path);
    else
      c.Builder->PostWarning(143, 0, " ", path);
  }
  for (const auto& path : project.HeaderPaths) {
    if (DirectoryExists(path))
      NameListAddUnique(settings.IncludePaths, path);
    else
      c.Builder->PostWarning(144, 0, " ", path);
  }
  if (project.UseEeprom) settings.EepromHexFile = project.EepromDefinition;

  // The project stores the clock in units a million times smaller: 16000000 becomes 16.0. This
  // replaces the value of an earlier "-FO", while a later "-FO" replaces this one.
  settings.SetClock(double(project.Clock) / 1000000.0);
  c.Clock = settings.Clock;

  if (!project.FileName.empty()) {
    settings.SetProjectFile(ChangeFileExt(project.FileName, ".qbpav"));
    settings.ProjectName = ExtractFileName(settings.ProjectFile);
  }
  // A device chosen by an earlier "-P" wins over the project's. It has to be settled before the
  // device description is loaded below.
  if (settings.DeviceName.empty()) settings.SetDevice(project.DeviceName);

  for (int32_t i = 0; i < project.Files.Count(); ++i) {
    const std::string& name = project.Files[i].Name;
    if (platform::Trim(name).empty()) continue;
    settings.Sources.push_back(name);
  }
  for (int32_t i = 0; i < project.Binaries.Count(); ++i)
    settings.LibraryFiles.push_back(project.Binaries[i].FullName());
  for (int32_t i = 0; i < project.Defines.Count(); ++i)
    settings.DefineFiles.push_back(project.Defines[i].FullName());

  // The device model is the driver's own; load the device's description.
  c.LoadDeviceDescription(c.DefinitionFile(".qbas"), " ");

  // Read after the description has been loaded. Libraries already listed are not added twice.
  for (const auto& lib : c.McuInfo->SystemLibraryFiles())
    NameListAddUnique(settings.LibraryFiles, ChangeFileExt(lib, ".qcl"));
  const auto& aliases = c.McuInfo->LibraryAliases();
  const auto& files = c.McuInfo->LibraryFiles();
  for (const auto& alias : project.Useses) {
    for (size_t pos = 0; pos < aliases.size(); ++pos) {
      // Aliases and files are paired by position: the alias at index 2 stands for files[2]. The
      // first match ends the search, and an alias with no match or no file at its position adds
      // nothing.
      if (!platform::AnsiSameText(aliases[pos].Text, alias)) continue;
      if (pos < files.size()) NameListAddUnique(settings.LibraryFiles, ChangeFileExt(files[pos], ".qcl"));
      break;
    }
  }
}

}  // namespace qb
