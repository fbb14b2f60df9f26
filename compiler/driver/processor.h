// The build context of one device (TProcessor): the library files the build
// needs, the rebuild of the definition unit and the libraries from their
// sources when they are missing or out of date, and the symbol lists that
// their public symbols are read into for the compiler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compiler/driver/build_services.h"
#include "compiler/frontend/codegen_seam.h"
#include "compiler/model/hashed_list.h"
#include "compiler/model/qcl_reader.h"
#include "compiler/model/symbol.h"

namespace qb {

class TProcessor final : public IBuildContext, public IBuildContextSymbols {
 public:
  // (text, index, cancel flag, last index); the console driver sets none.
  using TLibraryProgress =
      std::function<void(const std::string& text, int32_t index, bool& cancel, int32_t last)>;

  TProcessor();
  ~TProcessor() override;
  TProcessor(const TProcessor&) = delete;
  TProcessor& operator=(const TProcessor&) = delete;

  // --- the driver's view ---
  void SetProjectInfo(TProjectInfo* settings) override { FSettings = settings; }
  void SetMcuInfo(TMcuInfoAvr* mcu) override { FMcuInfo = mcu; }
  void SetCompilerFolder(const std::string& folder) override;
  void SetDevice(const std::string& name) override { FDeviceName = name; }
  void SetCompileUnitCallback(TCompileUnitCallback callback) override {
    FCompileUnit = std::move(callback);
  }
  void SetErrorPoster(TErrorPoster poster) override { FPostError = std::move(poster); }
  void SetMessageCallback(TMessageCallback callback) override;
  void SetLibraryFiles(const std::vector<std::string>& system,
                       const std::vector<std::string>& other) override;
  int32_t BuildLibraries() override;
  void SetUseDeviceLibraries(bool on) override { FUseDeviceLibraries = on; }
  bool UseDeviceLibraries() const override { return FUseDeviceLibraries; }
  void SetForceRebuild(bool on) override { FForceRebuild = on; }
  bool ForceRebuild() const override { return FForceRebuild; }
  void SetBuildAsLibrary(bool on) override { FBuildAsLibrary = on; }
  bool BuildAsLibrary() const override { return FBuildAsLibrary; }

  // --- the compiler's view ---
  TMyHashedStringList* DeviceSymbols() override { return &FVariables; }
  TMyHashedStringList* DeviceRoutines() override { return &FRoutines; }
  TMyHashedStringList* DeviceTypes() override { return &FTypes; }
  // The variables and constants in load order: the definition unit's
  // registers with their bits behind them come first.
  TMyHashedStringList* DeviceRegisters() override { return &FVariables; }
  TMyHashedStringList* LibraryModules() override { return &FModules; }
  std::vector<std::string> LoadedLibraryFiles() const override {
    std::vector<std::string> files;
    for (int32_t i = 0; i < FModules.Count(); ++i) files.push_back(FModules.Strings(i));
    return files;
  }

  // False when the library is missing and could not be compiled, or when a
  // needed recompile failed.
  bool EnsureModuleCurrent(const std::string& library);
  void ClearList() { FSecondModules.clear(); }
  const std::vector<std::string>& LibraryFiles() const { return FLibraryFiles; }
  const std::string& LibraryFolder() const { return FLibraryFolder; }

  TLibraryProgress OnProgress;

 private:
  // Reads the public symbols of a library file into the symbol lists; 0 on
  // success.
  int32_t LoadSymbols(const std::string& file);
  void PostError(int32_t number, const std::string& text);

  TProjectInfo* FSettings = nullptr;
  TSymbolPool FStore;  // every symbol the reader makes
  std::string FDeviceName;
  std::vector<std::string> FLibraryFiles;
  TMyHashedStringList FModules;
  std::vector<std::string> FSecondModules;
  TCompileUnitCallback FCompileUnit;
  TErrorPoster FPostError;
  std::unique_ptr<TQclReader> FReader;
  TSymbolContainer FReadVariables, FReadTypes, FReadRoutines;
  TMyHashedStringList FVariables, FRoutines, FTypes;
  std::string FCompilerFolder;
  std::string FLibraryFolder;
  bool FUseDeviceLibraries = false;
  bool FForceRebuild = false;
  TMcuInfoAvr* FMcuInfo = nullptr;
  bool FBuildAsLibrary = true;
};

}  // namespace qb
