#include "compiler/driver/build_services.h"

#include <utility>

#include "compiler/avr/linker/linker_service.h"

namespace qb {

namespace {

// The semantic compiler is not part of this build: every compile reports that
// and fails.
class TUnavailableCompiler final : public IUnitCompiler {
 public:
  explicit TUnavailableCompiler(TUnavailableReporter report) : FReport(std::move(report)) {}

  void Reset() override { FErrors = 0; }
  void SetDefinitionUnit(bool) override {}
  void SetMcuInfo(TMcuInfoAvr*) override {}
  void SetProjectInfo(TProjectInfo*) override {}
  void SetProcessor(IBuildContext*) override {}
  void SetUnitHeaderCache(std::vector<std::string>*) override {}
  void SetOptimizationLevel(int32_t) override {}
  void SetOutputOptions(int32_t) override {}
  void SetSsa(bool) override {}
  void SetMemoryModel(int32_t) override {}
  void SetDynamicStringLiterals(bool) override {}
  void SetRebuildFlag(bool) override {}
  void SetMessageHandler(TMessageCallback) override {}
  void SetMessageCallback(TMessageCallback) override {}
  void SetHintCallback(TMessageCallback) override {}
  void SetProgressCallback(TProgressCallback) override {}
  void SetSearchPaths(const std::vector<std::string>&) override {}
  void SetCompilerFolder(const std::string&) override {}
  void SetFileName(const std::string&) override {}
  void SetErrorCount(int32_t count) override { FErrors = count; }
  void SetDeviceName(const std::string&) override {}
  void AddPredefinedSymbol(const std::string&) override {}
  void SetSource(const std::string&, int32_t) override {}
  void SetClock(double) override {}
  int32_t Compile(bool) override {
    if (FReport) FReport("unit compiler is not available");
    FErrors = 1;
    return 1;
  }
  int32_t ErrorCount() const override { return FErrors; }

 private:
  TUnavailableReporter FReport;
  int32_t FErrors = 0;
};

// Keeps the settings the options give; the library build itself is not part
// of this build and fails.
class TUnavailableBuildContext final : public IBuildContext {
 public:
  explicit TUnavailableBuildContext(TUnavailableReporter report) : FReport(std::move(report)) {}

  void SetProjectInfo(TProjectInfo*) override {}
  void SetMcuInfo(TMcuInfoAvr*) override {}
  void SetCompilerFolder(const std::string&) override {}
  void SetDevice(const std::string&) override {}
  void SetCompileUnitCallback(TCompileUnitCallback) override {}
  void SetLibraryFiles(const std::vector<std::string>&, const std::vector<std::string>&) override {}
  int32_t BuildLibraries() override {
    if (FReport) FReport("library builder is not available");
    return 1;
  }
  void SetUseDeviceLibraries(bool on) override { FUseDeviceLibraries = on; }
  bool UseDeviceLibraries() const override { return FUseDeviceLibraries; }
  void SetForceRebuild(bool on) override { FForceRebuild = on; }
  bool ForceRebuild() const override { return FForceRebuild; }
  void SetBuildAsLibrary(bool on) override { FBuildAsLibrary = on; }
  bool BuildAsLibrary() const override { return FBuildAsLibrary; }

 private:
  TUnavailableReporter FReport;
  bool FUseDeviceLibraries = false;
  bool FForceRebuild = false;
  bool FBuildAsLibrary = true;
};

}  // namespace

TBuildServices CreateBuildServices(const TUnavailableReporter& reportUnavailable) {
  TBuildServices services;
  services.Compiler = std::make_unique<TUnavailableCompiler>(reportUnavailable);
  services.Processor = std::make_unique<TUnavailableBuildContext>(reportUnavailable);
  services.Linker = CreateAvrLinker();
  return services;
}

}  // namespace qb
