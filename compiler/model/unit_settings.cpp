/*
 * Decides whether a compiled unit fits a build, words the refusal when it does not and its source
 * is missing, and maps source files to library files in a per-user cache. RecordText turns the
 * settings into one canonical text, which CompiledUnderOtherSettings compares as a whole;
 * FolderName turns them into a cache subfolder. LibraryFileOfSource and SourceOfLibraryFile
 * exchange the compiler folder and a unit folder by way of RelativeBelow, which compares resolved
 * folder names. FindCompiledUnit searches the folders of one installation's cache in the order
 * CompiledUnitFoldersOfDevice gives them.
 */
#include "compiler/model/unit_settings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "compiler/model/error_structure.h"
#include "compiler/model/qcl_reader.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb {

namespace {

namespace fs = std::filesystem;

// The folder's real name with a trailing "/" (links resolved where the
// folder exists), so that two spellings of one folder compare alike.
std::string RealFolder(const std::string& folder) {
  std::error_code error;
  // Resolves the part of the path that exists and tidies the rest as text, so a folder not created
  // yet still gets a comparable name.
  fs::path real = fs::weakly_canonical(fs::path(folder), error);
  std::string text = error ? platform::NormalizePath(folder) : real.string();
  // The closing delimiter ends the prefix test in RelativeBelow at a folder boundary: "/opt/qb/"
  // is no prefix of "/opt/qb2/".
  return platform::IncludeTrailingPathDelimiter(text);
}

// The part of `file` below `folder` ("Uses/LTE64KW/x.qbas"), or nullopt-like
// false when the file does not lie below it.
bool RelativeBelow(const std::string& file, const std::string& folder, std::string& relative) {
  if (folder.empty()) return false;
  const std::string base = RealFolder(folder);
  // The parent folder is resolved, not the file itself, so a file that is a link keeps its own
  // name and place.
  const std::string parent = RealFolder(platform::ExtractFilePath(platform::NormalizePath(file)));
  if (parent.compare(0, base.size(), base) != 0) return false;
  // With base "/opt/qb/" and parent "/opt/qb/Defs/", the file "x.qbas" gives "Defs/x.qbas";
  // directly in the base it gives "x.qbas".
  relative = parent.substr(base.size()) + platform::ExtractFileName(file);
  return true;
}

// FNV-1a of the text, 64 bits.
uint64_t TextHash(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::string TUnitCodeSettings::RecordText() const {
  std::vector<std::string> names;
  names.reserve(Defines.size());
  for (const std::string& name : Defines) {
    std::string upper = platform::AnsiUpperCase(platform::Trim(name));
    if (upper.empty() || upper.rfind(kClockSymbolPrefix, 0) == 0) continue;
    names.push_back(std::move(upper));
  }
  // Each name once, whatever its letter case, however many names there are.
  std::sort(names.begin(), names.end());
  // std::unique drops adjacent duplicates, hence the sort before it; the sort also makes the text
  // independent of the order of Defines.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  // Stored records are compared with this text character by character, so a change of its layout
  // makes units with a source at hand compile again. The defaults without defines give
  // ";LEVEL=3;SSA=0;MEMORY=0;STRINGS=1;DEFINES=" after the device.
  std::string text = "DEVICE=" + platform::AnsiUpperCase(Device) + ";LEVEL=" + std::to_string(Level) +
                     ";SSA=" + (Ssa ? "1" : "0") + ";MEMORY=" + std::to_string(MemoryModel) +
                     ";STRINGS=" + (DynamicStrings ? "1" : "0") + ";DEFINES=";
  for (size_t i = 0; i < names.size(); ++i) text += (i > 0 ? "," : "") + names[i];
  return text;
}

bool CompiledUnderOtherSettings(const TCompiledUnitSettings& unit, const std::string& device, double clockMHz,
                                const std::string& codeSettings, bool sourceAtHand) {
  // The clocks are compared exactly, without a tolerance.
  if (unit.ClockDependent && unit.Clock != clockMHz) return true;
  if (!platform::AnsiSameText(unit.Device, device)) return true;
  return sourceAtHand && !codeSettings.empty() && (!unit.HasCodeSettings || unit.CodeSettings != codeSettings);
}

std::string UnitWithoutSourceRefusal(const std::string& library, const std::string& source,
                                     const std::string& device, double clockMHz) {
  const std::string noSource = ", and its source '" + source + "' was not found";
  TSymbolPool owned;
  TQclReader reader(&owned);
  if (reader.ReadGeneralInfo(library) != 0) {
    const platform::TReadError& unread = reader.Image->ReadError;
    // A failed read of the file is reported as such; otherwise its content is at fault and message
    // 16 is used.
    if (unread.Failure != platform::TReadFailure::None) return platform::ReadErrorText(unread) + noSource;
    const char* damaged = CompilerErrorFormat(16);
    return FormatMessageText(damaged != nullptr ? damaged : "%s", {library}) + noSource;
  }
  // The initialisers follow the field order of TCompiledUnitSettings.
  const TCompiledUnitSettings recorded{reader.DeviceName, reader.ClockDependent, reader.Clock, reader.HasCodeSettings,
                                       reader.CodeSettings};
  // With no code settings and no source, only device and clock can differ; once the device matches
  // below, the clock is the reason left.
  if (!CompiledUnderOtherSettings(recorded, device, clockMHz, std::string(), false)) return {};
  const std::string unit = "Unit '" + library + "' was compiled for ";
  if (!platform::AnsiSameText(recorded.Device, device))
    return unit + recorded.Device + ", not for " + device + noSource;
  return unit + platform::FloatToStr(recorded.Clock) + " MHz, not for " + platform::FloatToStr(clockMHz) + " MHz" +
         noSource;
}

std::string TUnitCodeSettings::FolderName() const {
  std::string device;
  // Separators, dots and control characters become "_", so a device name adds exactly one folder
  // level: "A/B.1" gives "A_B_1".
  for (char c : Device)
    device += (c == '/' || c == '\\' || c == '.' || static_cast<unsigned char>(c) < ' ') ? '_' : c;
  if (device.empty()) device = "_";
  std::string options = "O" + std::to_string(Level);
  if (Ssa) options += "-SSA";
  if (MemoryModel != 0) options += "-E" + std::to_string(MemoryModel);
  if (!DynamicStrings) options += "-Y";
  return device + "/" + options + "/";
}

std::string CompiledUnitsFolder(const std::string& compilerFolder) {
  // The installation is its folder and its compiler program: a compiler
  // built or installed again never takes the units an earlier one made.
  std::string identity = RealFolder(compilerFolder);
  // Without a readable time the folder alone identifies the installation.
  if (const auto time =
          platform::FileModificationTime(platform::IncludeTrailingPathDelimiter(compilerFolder) + "qbavr"))
    identity += "|" + std::to_string(*time);
  // Sixteen hexadecimal digits and the terminating zero.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(TextHash(identity)));
  return platform::UserCacheFolder("quorBasic") + kCompilerVersion + "-" + hash + "/";
}

std::string LibraryFileOfSource(const std::string& source, const std::string& compilerFolder,
                                const std::string& unitFolder) {
  std::string relative;
  if (!unitFolder.empty() && RelativeBelow(source, compilerFolder, relative))
    return platform::ChangeFileExt(platform::IncludeTrailingPathDelimiter(unitFolder) + relative, ".qcl");
  return platform::ChangeFileExt(source, ".qcl");
}

std::string SourceOfLibraryFile(const std::string& library, const std::string& compilerFolder,
                                const std::string& unitFolder) {
  std::string relative;
  // An empty unitFolder needs no test here, since RelativeBelow refuses it.
  if (!compilerFolder.empty() && RelativeBelow(library, unitFolder, relative))
    return platform::ChangeFileExt(platform::IncludeTrailingPathDelimiter(compilerFolder) + relative, ".qbas");
  return platform::ChangeFileExt(library, ".qbas");
}

std::vector<std::string> CompiledUnitFoldersOfDevice(const std::string& compilerFolder,
                                                     const std::string& device) {
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  std::error_code error;
  const fs::path root(CompiledUnitsFolder(compilerFolder));
  // A missing cache folder sets the error code and yields no entries, so the result is an empty
  // list.
  for (const auto& entry : fs::directory_iterator(root, error)) {
    if (!entry.is_directory(error) || !platform::AnsiSameText(entry.path().filename().string(), device))
      continue;
    for (const auto& settings : fs::directory_iterator(entry.path(), error)) {
      if (!settings.is_directory(error)) continue;
      found.emplace_back(fs::last_write_time(settings.path(), error),
                         platform::IncludeTrailingPathDelimiter(settings.path().string()));
    }
  }
  // Equal times are ordered by name, which keeps the result the same from call to call.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::vector<std::string> folders;
  for (auto& [time, folder] : found) folders.push_back(std::move(folder));
  return folders;
}

std::string FindCompiledUnit(const std::string& compilerFolder, const std::string& device,
                             const std::string& fileName) {
  // The newer folder wins over the kind of unit: all three places in it are tried before the next
  // folder.
  for (const std::string& folder : CompiledUnitFoldersOfDevice(compilerFolder, device))
    for (const char* part : {"Defs/", "Uses/LTE64KW/", "Uses/GT64KW/"}) {
      const std::string found = platform::ResolveFileName(folder + part + fileName);
      if (!found.empty() && platform::FileExists(found)) return found;
    }
  return {};
}

}  // namespace qb
