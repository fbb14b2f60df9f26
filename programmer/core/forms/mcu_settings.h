// "MCU Settings.INI": the settings file of the device forms, in the
// programmer's per-user folder. Each device form keeps its stored control
// properties in the section "Form_<Device>"; the IDE writes the fuse keys of
// the same section before it starts a programming job. The file is read
// once and held in memory; Reload reads it again from disk, and every save
// of a form writes it back (other sections stay as they are). An
// installation brings the file with a section for every device that has a
// device form, so the IDE, which reads the programmer's devices from the
// section names, knows them all before the programmer has run.
#pragma once

#include <string>

#include "platform/ini.h"

namespace qb::programmer {

inline constexpr const char* kMcuSettingsFileName = "MCU Settings.INI";

class TMcuSettings {
 public:
  // `folder` ends with "/" (or is empty for the current folder).
  explicit TMcuSettings(const std::string& folder);
  const std::string& FileName() const { return fileName_; }
  platform::TIniFile& Ini() { return ini_; }
  // Reads the file from disk again.
  void Reload();
  // Writes the file (its folder is created first); false on failure.
  bool Save();
  // When there is no file yet: writes `installation` (the file an
  // installation brings) and reads it. True when it was written.
  bool SeedIfMissing(const std::string& installation);

 private:
  std::string fileName_;
  platform::TIniFile ini_;
};

}  // namespace qb::programmer
