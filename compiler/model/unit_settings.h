// The settings that change the code of a compiled unit, and where the units
// compiled from an installation's own sources are kept.
//
// A unit's library file records the settings it was compiled under (general
// information kind 11); a build under other settings compiles the unit again.
// The clock is recorded apart (kind 3) and only by the units that depend on
// it.
//
// The installation (the compiler folder with Defs/ and Uses/) is only read.
// What is compiled from its sources goes to a per-user cache folder, one
// subfolder per installation and compiler version, and below that one
// subfolder per device and code options, so that builds for other devices or
// levels never replace each other's units. The cache folder mirrors the
// compiler folder: "<cache>/<settings>/Defs/<Device>.qcl",
// "<cache>/<settings>/Uses/LTE64KW/__Lib_System.qcl".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

// The compiler's version, as the predefined symbols and the cache folder name
// it.
inline constexpr const char* kCompilerVersion = "7.0.0";

// General-information kind of the settings record.
inline constexpr uint8_t kGeneralInfoCodeSettings = 11;

// Prefix of the predefined clock symbols ("__FOSC_8000000__").
inline constexpr const char* kClockSymbolPrefix = "__FOSC_";

struct TUnitCodeSettings {
  std::string Device;
  int32_t Level = 3;          // optimisation level
  bool Ssa = false;           // -SSA
  int32_t MemoryModel = 0;    // -E: 0 small, 1 compact, 2 large
  bool DynamicStrings = true; // -Y turns it off
  // The predefined names the preprocessor knows (device, family, the user's
  // define files); the clock's own names are left out, the clock being
  // recorded apart.
  std::vector<std::string> Defines;

  // The text of the settings record: compared as a whole, letter case of
  // the device and the names aside.
  std::string RecordText() const;
  // The cache subfolder of these settings, "<Device>/O3-SSA/", with a
  // trailing "/"; the defines are not part of it (the record catches them).
  std::string FolderName() const;
};

// What a unit's library file records of the settings it was compiled under
// (its general information).
struct TCompiledUnitSettings {
  std::string Device;
  bool ClockDependent = false;
  double Clock = 0.0;            // MHz, of a clock-dependent unit
  bool HasCodeSettings = false;  // an older file records none
  std::string CodeSettings;      // a RecordText()
};

// Whether a compiled unit is compiled again because the build's settings are
// not the ones it was compiled under; the one place that decides it, for the
// units a program includes and for the libraries of the build alike:
// - a unit that depends on the clock, compiled for another clock;
// - a unit compiled for another device (its code names the other device's
//   registers and instructions, whether built as a library or not);
// - a unit whose source is at hand, compiled under other code settings
//   (`codeSettings`, a RecordText(); empty when the build checks none) or
//   recording none. Without its source a unit compiled for the build's
//   device (and clock) is taken as it is: its other settings leave its code
//   right, its routines telling their callers where their parameters go.
// A unit compiled again whose source is not at hand cannot serve the build:
// UnitWithoutSourceRefusal tells why.
bool CompiledUnderOtherSettings(const TCompiledUnitSettings& unit, const std::string& device, double clockMHz,
                                const std::string& codeSettings, bool sourceAtHand);

// Why the library file `library` cannot serve a build for `device` at
// `clockMHz` now that its source `source` is not there to compile it again:
// the file cannot be read or is damaged, or it was compiled for another
// device or (reading the clock) another clock. One sentence naming the unit,
// what it was made for and the source looked for; "" when the unit may be
// taken as it is.
std::string UnitWithoutSourceRefusal(const std::string& library, const std::string& source,
                                     const std::string& device, double clockMHz);

// The per-user folder of the units compiled from the sources of the
// installation in `compilerFolder`: $XDG_CACHE_HOME (else ~/.cache)
// "/quorBasic/<version>-<installation>/", with a trailing "/", the
// installation told by its folder and the time of its "qbavr" (so a
// compiler built again starts afresh). Nothing is created.
std::string CompiledUnitsFolder(const std::string& compilerFolder);

// Where the library file of `source` lies: a source inside `compilerFolder`
// compiles to the same place below `unitFolder` (a settings folder of the
// cache); any other source, or any source when `unitFolder` is empty, to
// the source's own name with the extension ".qcl".
std::string LibraryFileOfSource(const std::string& source, const std::string& compilerFolder,
                                const std::string& unitFolder);
// The source a library file is compiled from: the inverse of
// LibraryFileOfSource.
std::string SourceOfLibraryFile(const std::string& library, const std::string& compilerFolder,
                                const std::string& unitFolder);

// The folders below CompiledUnitsFolder(compilerFolder) that hold units
// compiled for `device` (a settings folder each), most recently written
// first. What reads only a unit's public symbols (code insight, the library
// manager) may take any of them.
std::vector<std::string> CompiledUnitFoldersOfDevice(const std::string& compilerFolder,
                                                     const std::string& device);

// The library file `fileName` ("__Lib_System.qcl", "<Device>.qcl") compiled
// for `device` from the installation's sources: the first of those folders
// whose Defs/, Uses/LTE64KW/ or Uses/GT64KW/ holds it (the name matched
// without regard to case); "" when none does.
std::string FindCompiledUnit(const std::string& compilerFolder, const std::string& device,
                             const std::string& fileName);

}  // namespace qb
