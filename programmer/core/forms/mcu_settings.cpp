/*
 * Ties the in-memory INI data to one path, creates the folder ahead of each write, and seeds a
 * missing file before loading it.
 */
#include "programmer/core/forms/mcu_settings.h"

#include "platform/paths.h"
#include "platform/user_folders.h"

namespace qb::programmer {

// fileName_ must stay declared before ini_: members are initialised in declaration order, and ini_
// is constructed from fileName_.
TMcuSettings::TMcuSettings(const std::string& folder) : fileName_(folder + kMcuSettingsFileName), ini_(fileName_) {}

void TMcuSettings::Reload() { ini_.LoadFromFile(fileName_); }

bool TMcuSettings::Save() {
  const std::size_t slash = fileName_.rfind('/');
  if (slash != std::string::npos) platform::ForceFolder(fileName_.substr(0, slash + 1));
  return ini_.UpdateFile();
}

bool TMcuSettings::SeedIfMissing(const std::string& installation) {
  if (platform::FileExists(fileName_)) return false;
  const std::size_t slash = fileName_.rfind('/');
  if (slash != std::string::npos) platform::ForceFolder(fileName_.substr(0, slash + 1));
  if (!platform::WriteFileReplacing(fileName_, installation)) return false;
  Reload();
  return true;
}

}  // namespace qb::programmer
