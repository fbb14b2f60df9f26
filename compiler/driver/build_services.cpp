/*
 * Creates the compiler, the build context and the linker that the driver works with, and hands
 * their ownership to the caller. The compiler sits behind an adapter that forwards each call to
 * the one TPascalCompilerAVR it owns, some to methods and some straight into fields. The adapter
 * keeps no settings itself, so what survives a Reset is decided by the compiler. The three
 * services come unconnected: the caller must pass the context, settings and device data to them
 * before compiling.
 */
#include "compiler/driver/build_services.h"

#include <utility>

#include "compiler/driver/avr_linker_service.h"
#include "compiler/driver/processor.h"
#include "compiler/frontend/compiler_avr.h"
#include "compiler/frontend/preprocessor.h"

namespace qb {

namespace {

// The AVR compiler behind the driver's view of it.
class TUnitCompilerAVR final : public IUnitCompiler {
 public:
  TUnitCompilerAVR() : C(std::make_unique<TPascalCompilerAVR>()) {}

  void Reset() override { C->Reset(); }
  void SetDefinitionUnit(bool on) override { C->IsDefinitionUnit = on ? 1 : 0; }
  void SetMcuInfo(TMcuInfoAvr* mcu) override { C->SetMcuInfo(mcu); }
  void SetProjectInfo(TProjectInfo* settings) override { C->SetProjectInfo(settings); }
  void SetProcessor(IBuildContext* context) override {
    // The compiler needs the wider IBuildContextSymbols interface. A context that does not
    // implement it arrives as null, without an error here.
    C->SetProcessor(dynamic_cast<IBuildContextSymbols*>(context));
  }
  void SetUnitHeaderCache(TUnitHeaderCache* cache) override { C->UnitHeaderCache = cache; }
  void SetOptimizationLevel(int32_t level) override { C->SetOptimizationLevel(level); }
  void SetOutputOptions(int32_t bits) override { C->SetOutputOptions(bits); }
  void SetSsa(bool on) override { C->SetSsa(on ? 1 : 0); }
  // The model is narrowed to one byte; the values 0 to 2 of the interface fit.
  void SetMemoryModel(int32_t model) override { C->SetMemoryModel(static_cast<uint8_t>(model)); }
  void SetDynamicStringLiterals(bool on) override { C->DynamicStrings = on ? 1 : 0; }
  void SetRebuildFlag(bool on) override { C->SetRebuildFlag(on ? 1 : 0); }
  void SetMessageHandler(TMessageCallback callback) override {
    C->SetMessageHandler(std::move(callback));
  }
  void SetMessageCallback(TMessageCallback callback) override {
    // Replaces OnMessage directly, so when called after SetMessageHandler, the callback given here
    // is the one that stands.
    C->OnMessage = std::move(callback);
  }
  void SetHintCallback(TMessageCallback callback) override { C->OnHint = std::move(callback); }
  void SetProgressCallback(TProgressCallback callback) override {
    C->OnProgress = std::move(callback);
  }
  void SetSearchPaths(const std::vector<std::string>& paths) override { C->SearchPaths = paths; }
  void SetCompilerFolder(const std::string& folder) override { C->CompilerFolder = folder; }
  void SetFileName(const std::string& fileName) override { C->SetFileName(fileName); }
  void SetErrorCount(int32_t count) override { C->ErrorCount = count; }
  void SetDeviceName(const std::string& name) override { C->SetDeviceName(name); }
  void AddPredefinedSymbol(const std::string& name) override { C->Preprocessor->AddDefine(name); }
  void SetSource(const std::string& text, int32_t flag) override { C->SetSource(text, flag); }
  void SetClock(double mhz) override { C->ClockMHz = mhz; }
  int32_t Compile(bool asLibrary) override { return C->Compile(asLibrary); }
  int32_t ErrorCount() const override { return C->ErrorCount; }
  TUnitCodeSettings CodeSettings() const override { return C->CodeSettings(); }

 private:
  std::unique_ptr<TPascalCompilerAVR> C;
};

}  // namespace

// The reporter stays unused because all three services are created here. Each call makes a fresh
// set that shares nothing with an earlier one through this function.
TBuildServices CreateBuildServices(const TUnavailableReporter& /*reportUnavailable*/) {
  TBuildServices services;
  services.Compiler = std::make_unique<TUnitCompilerAVR>();
  services.Processor = std::make_unique<TProcessor>();
  services.Linker = CreateAvrLinker();
  return services;
}

}  // namespace qb
