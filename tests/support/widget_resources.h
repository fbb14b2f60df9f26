// The widgets' pictures for test programs without Qt: the resource reader
// takes them from the source tree (designer/widgets/qt/resources/), the
// files the programs compile in as Qt resources.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "designer/widgets/widget_base.h"

namespace qb::test {

inline void InstallSourceWidgetResources() {
  qb::widgets::SetProgramResourceReader([](const std::string& name, std::string& bytes) {
    const std::filesystem::path folder = std::filesystem::path(QB_SOURCE_DIR) / "designer/widgets/qt/resources";
    for (const char* ext : {".bmp", ".png"}) {
      std::ifstream in(folder / (name + ext), std::ios::binary);
      if (!in) continue;
      std::ostringstream text;
      text << in.rdbuf();
      bytes = text.str();
      return true;
    }
    return false;
  });
}

}  // namespace qb::test
