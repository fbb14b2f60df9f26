/*
 * Builds the entries of a device list from the file system. FillDeviceList puts the separator
 * first, then the names DefsFolderDevices finds in the IDE's own folder, then those of the folders
 * PackageDefsFolders derives from packages.ini. ApplyRecentDevices later rewrites only the part
 * above the separator, which is its sole landmark in the list. Nothing is cached, so each call
 * reads the folders again.
 */
#include "ide/shell/project_panel/device_list.h"

#include <algorithm>
#include <filesystem>

#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide {

namespace fs = std::filesystem;

std::vector<std::string> DefsFolderDevices(const std::string& defsFolder) {
  std::vector<std::string> devices;
  std::error_code error;
  std::string folder = platform::ResolveFileName(defsFolder);
  if (folder.empty()) folder = defsFolder;
  // The error_code forms keep a missing folder from throwing: the loop then ends at once, and
  // names gathered before a failing step are kept.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    std::string name = it->path().filename().string();
    if (!platform::AnsiSameText(platform::ExtractFileExt(name), ".qlk")) continue;
    devices.push_back(platform::AnsiUpperCase(platform::ChangeFileExt(name, "")));
  }
  std::sort(devices.begin(), devices.end());
  return devices;
}

std::vector<std::string> PackageDefsFolders(const std::string& ideFolder) {
  std::vector<std::string> folders;
  std::string file = platform::ResolveFileName(ideFolder + "Packages/packages.ini");
  std::string bytes;
  if (file.empty() || !platform::ReadFileBytes(file, bytes, uint64_t(16) << 20, nullptr)) return folders;
  platform::TIniFile ini;
  ini.LoadFromText(bytes);
  const int32_t count = ini.ReadInteger("PackageCount", "value", 0);
  for (const auto& [i, entry] : ini.ReadIndexedKeys("Packages", "Package", 1, count)) {
    std::string name = platform::Trim(entry);
    if (name.empty()) continue;
    // ideFolder must end with a slash, as it is joined directly. An entry "Foo.ext" gives
    // ideFolder + "Packages/Foo/Defs/".
    folders.push_back(ideFolder + "Packages/" + platform::ChangeFileExt(name, "") + "/Defs/");
  }
  return folders;
}

std::vector<std::string> FillDeviceList(const std::string& ideFolder) {
  std::vector<std::string> items{kDeviceSeparator};
  for (const auto& d : DefsFolderDevices(ideFolder + "Defs/")) items.push_back(d);
  for (const auto& folder : PackageDefsFolders(ideFolder))
    for (const auto& d : DefsFolderDevices(folder)) items.push_back(d);
  return items;
}

void ApplyRecentDevices(std::vector<std::string>& items, const std::vector<std::string>& recent) {
  auto separator = std::find(items.begin(), items.end(), std::string(kDeviceSeparator));
  if (separator == items.end()) return;
  // The separator itself stays, so the next call can find it again.
  items.erase(items.begin(), separator);
  std::vector<std::string> top;
  for (const auto& r : recent) {
    std::string name = platform::AnsiUpperCase(r);
    // Recent names "b", "a", "B" become "B", "A": the first occurrence keeps its place.
    if (!name.empty() && std::find(top.begin(), top.end(), name) == top.end()) top.push_back(name);
  }
  items.insert(items.begin(), top.begin(), top.end());
}

}  // namespace qb::ide
