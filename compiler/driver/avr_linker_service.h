// The driver's implementation of the linker's service (ILinker): it hands the
// linker the build settings and writes the COFF file after a debug build.
#pragma once

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "compiler/avr/coff/coff_writer.h"
#include "compiler/avr/linker/linker.h"
#include "compiler/avr/linker/linker_service.h"
#include "compiler/model/project_info.h"
#include "platform/paths.h"

namespace qb {

class TAvrLinkerService final : public ILinker {
 public:
  void SetLongHex(bool on) override { FLinker.SetLongHex(on); }
  void SetDebugInfo(bool on) override {
    FDebug = on;
    FLinker.SetDebugInfo(on);
  }
  void SetOutputOptions(int32_t bits) override { FLinker.SetOutputOptions(bits); }
  void SetMessageCallback(TMessageCallback callback) override { FLinker.SetMessageHandler(std::move(callback)); }
  void SetSecondMessageCallback(TMessageCallback callback) override {
    FLinker.SetStatusHandler(std::move(callback));
  }
  void SetProjectInfo(TProjectInfo* settings) override { FSettings = settings; }
  void SetMcuInfo(TMcuInfoAvr* mcu) override {
    FMcu = mcu;
    FLinker.SetMcuInfo(mcu);
  }
  void Reset() override { FLinker.Reset(); }
  void Link(const std::vector<std::string>& files) override {
    TLinkSettings settings;
    if (FSettings != nullptr) {
      settings.ProjectName = FSettings->ProjectName;
      settings.HexFile = FSettings->HexFile;
      settings.ListFile = FSettings->ListFile;
      settings.DebugFile = FSettings->DebugFile;
      // The map belongs to the debug file: beside it, under its name (the
      // project's name when there is a project file).
      settings.MapFile = platform::ChangeFileExt(FSettings->DebugFile, ".dlt");
      settings.ProjectFolder = FSettings->ProjectFolder;
      settings.SearchPaths = FSettings->SearchPaths;
      TProjectInfo* info = FSettings;
      settings.FindFile = [info](const std::string& name) { return info->FindUnitLibrary(name); };
    }
    FLinker.SetSettings(settings);
    FLinker.Link(files);
    if (FDebug && FMcu != nullptr && FSettings != nullptr && FSettings->GenerateCoff && FLinker.ErrorCount() == 0)
      WriteCoff();
  }
  int32_t ErrorCount() const override { return FLinker.ErrorCount(); }

 private:
  // The COFF file beside the debug file. Source files are found through the
  // project file next to the debug file, or through the build's own search
  // paths when there is none.
  void WriteCoff() {
    const std::string debugFile = FSettings->DebugFile;
    const std::string projectFile = platform::ChangeFileExt(debugFile, ".qbpav");
    TProjectInfo project;
    TCoffFindFile find;
    if (platform::FileExists(projectFile)) {
      project.SetProjectFile(projectFile);
      project.LoadFromFile();
      find = [&project](const std::string& name) { return project.FindFile(name); };
    } else {
      TProjectInfo* settings = FSettings;
      find = [settings](const std::string& name) { return settings->FindFile(name); };
    }
    try {
      TCOFFWriterAVR writer(*FMcu, FSettings->DeviceName, debugFile, find);
      if (!writer.Error().empty()) FLinker.PostError(4, 0, "", writer.Error());
      const std::string coffFile = platform::ChangeFileExt(debugFile, ".cof");
      errno = 0;
      if (writer.Save(coffFile) != 0)
        FLinker.PostError(4, 0, "", NotSavedText(coffFile, errno));
      else
        FLinker.PostInfo(4, 0, "", "COFF file successfully generated");
    } catch (...) {
      FLinker.PostError(4, 0, "", "COFF file generation failed");
    }
  }

  TAvrLinker FLinker;
  TProjectInfo* FSettings = nullptr;
  TMcuInfoAvr* FMcu = nullptr;
  bool FDebug = false;
};

inline std::unique_ptr<ILinker> CreateAvrLinker() { return std::make_unique<TAvrLinkerService>(); }

}  // namespace qb
