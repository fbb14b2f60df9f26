// The services the console driver drives: the semantic compiler that compiles
// one unit, the build context that brings the definition unit and the
// libraries up to date, and the linker. The driver calls them in the order
// its build sequence needs; an implementation adapts the real classes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compiler/avr/linker/linker_service.h"
#include "compiler/model/error_structure.h"
#include "compiler/model/unit_settings.h"

namespace qb {

class TMcuInfoAvr;
class TProjectInfo;
class IBuildContext;
class TUnitHeaderCache;

// The semantic compiler as the driver uses it: one object for the whole run,
// reset before every unit. The setters that options call (SSA, memory model,
// string literals, callbacks) keep their values across Reset.
class IUnitCompiler {
 public:
  virtual ~IUnitCompiler() = default;

  virtual void Reset() = 0;
  virtual void SetDefinitionUnit(bool on) = 0;
  virtual void SetMcuInfo(TMcuInfoAvr* mcu) = 0;
  virtual void SetProjectInfo(TProjectInfo* settings) = 0;
  virtual void SetProcessor(IBuildContext* context) = 0;
  virtual void SetUnitHeaderCache(TUnitHeaderCache* cache) = 0;
  virtual void SetOptimizationLevel(int32_t level) = 0;
  virtual void SetOutputOptions(int32_t bits) = 0;
  virtual void SetSsa(bool on) = 0;
  virtual void SetMemoryModel(int32_t model) = 0;  // 0 small, 1 compact, 2 large
  virtual void SetDynamicStringLiterals(bool on) = 0;
  virtual void SetRebuildFlag(bool on) = 0;
  // The compiler's and the optimizer's message callback.
  virtual void SetMessageHandler(TMessageCallback callback) = 0;
  // The compiler's own message callback (after SetMessageHandler).
  virtual void SetMessageCallback(TMessageCallback callback) = 0;
  // Hints and warnings are posted only while a hint callback is set.
  virtual void SetHintCallback(TMessageCallback callback) = 0;
  virtual void SetProgressCallback(TProgressCallback callback) = 0;
  virtual void SetSearchPaths(const std::vector<std::string>& paths) = 0;
  virtual void SetCompilerFolder(const std::string& folder) = 0;
  virtual void SetFileName(const std::string& fileName) = 0;
  virtual void SetErrorCount(int32_t count) = 0;
  virtual void SetDeviceName(const std::string& name) = 0;
  virtual void AddPredefinedSymbol(const std::string& name) = 0;
  virtual void SetSource(const std::string& text, int32_t flag) = 0;
  virtual void SetClock(double mhz) = 0;
  // Compiles the source set before; returns the number of failures.
  virtual int32_t Compile(bool asLibrary) = 0;
  virtual int32_t ErrorCount() const = 0;
  // The settings that change the code of the units it compiles now.
  virtual TUnitCodeSettings CodeSettings() const = 0;
};

// The build context of one device: the library list and the library build.
class IBuildContext {
 public:
  using TCompileUnitCallback =
      std::function<int32_t(const std::string& file, bool clearProgress, bool asLibrary)>;
  // Posts a driver error: catalogue number and its argument.
  using TErrorPoster = std::function<void(int32_t number, const std::string& text)>;

  virtual ~IBuildContext() = default;

  virtual void SetProjectInfo(TProjectInfo* settings) = 0;
  virtual void SetMcuInfo(TMcuInfoAvr* mcu) = 0;
  virtual void SetCompilerFolder(const std::string& folder) = 0;
  virtual void SetDevice(const std::string& name) = 0;
  virtual void SetCompileUnitCallback(TCompileUnitCallback callback) = 0;
  // Where the library build reports a library it cannot find or read.
  virtual void SetErrorPoster(TErrorPoster poster) = 0;
  // Receives the report of a damaged library file.
  virtual void SetMessageCallback(TMessageCallback callback) = 0;
  // The library files (names without extension): the system list first.
  virtual void SetLibraryFiles(const std::vector<std::string>& system,
                               const std::vector<std::string>& other) = 0;
  // Returns the number of library modules that failed to become current.
  virtual int32_t BuildLibraries() = 0;
  // The library files (full names) the library build loaded, in load order.
  virtual std::vector<std::string> LoadedLibraryFiles() const { return {}; }

  // Option -L: the device's library files join the build.
  virtual void SetUseDeviceLibraries(bool on) = 0;
  virtual bool UseDeviceLibraries() const = 0;
  // Option -R: every library module is recompiled.
  virtual void SetForceRebuild(bool on) = 0;
  virtual bool ForceRebuild() const = 0;
  // Options -ANL and -DL; set when the context is created.
  virtual void SetBuildAsLibrary(bool on) = 0;
  virtual bool BuildAsLibrary() const = 0;
};

struct TBuildServices {
  std::unique_ptr<IUnitCompiler> Compiler;
  std::unique_ptr<IBuildContext> Processor;
  std::unique_ptr<ILinker> Linker;
};

// Reports that a step cannot run in this build of the compiler; the driver
// posts it as an error.
using TUnavailableReporter = std::function<void(const std::string& what)>;

using TBuildServicesFactory = std::function<TBuildServices(const TUnavailableReporter&)>;

// The services of this build of qbavr. A step whose implementation is not
// part of it reports through the reporter and fails; it never succeeds.
TBuildServices CreateBuildServices(const TUnavailableReporter& reportUnavailable);

}  // namespace qb
