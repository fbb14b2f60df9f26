// The linker as the console driver uses it. Header only: the driver compiles
// it, so the linker library never depends on the driver's build settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compiler/avr/linker/linker.h"
#include "compiler/driver/build_services.h"
#include "compiler/driver/project_info.h"
#include "platform/paths.h"

namespace qb {

class TAvrLinkerService final : public ILinker {
 public:
  void SetLongHex(bool on) override { FLinker.SetLongHex(on); }
  void SetDebugInfo(bool on) override { FLinker.SetDebugInfo(on); }
  void SetOutputOptions(int32_t bits) override { FLinker.SetOutputOptions(bits); }
  void SetMessageCallback(TMessageCallback callback) override { FLinker.SetMessageHandler(std::move(callback)); }
  void SetSecondMessageCallback(TMessageCallback callback) override {
    FLinker.SetStatusHandler(std::move(callback));
  }
  void SetProjectInfo(TProjectInfo* settings) override { FSettings = settings; }
  void SetMcuInfo(TMcuInfoAvr* mcu) override { FLinker.SetMcuInfo(mcu); }
  void Reset() override { FLinker.Reset(); }
  void Link(const std::vector<std::string>& files) override {
    TLinkSettings settings;
    if (FSettings != nullptr) {
      settings.ProjectName = FSettings->ProjectName;
      settings.HexFile = FSettings->HexFile;
      settings.ListFile = FSettings->ListFile;
      settings.DebugFile = FSettings->DebugFile;
      settings.MapFile = platform::ChangeFileExt(FSettings->ProjectFile, ".dlt");
      settings.ProjectFolder = FSettings->ProjectFolder;
      settings.SearchPaths = FSettings->SearchPaths;
      TProjectInfo* info = FSettings;
      settings.FindFile = [info](const std::string& name) { return info->FindFile(name); };
    }
    FLinker.SetSettings(settings);
    FLinker.Link(files);
  }
  int32_t ErrorCount() const override { return FLinker.ErrorCount(); }

 private:
  TAvrLinker FLinker;
  TProjectInfo* FSettings = nullptr;
};

inline std::unique_ptr<ILinker> CreateAvrLinker() { return std::make_unique<TAvrLinkerService>(); }

}  // namespace qb
