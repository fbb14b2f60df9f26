// The IDE's device list: every device description ("<Device>.qlk") in the
// IDE's "Defs/" folder and in "Defs/" of each installed package, upper
// case, after the recently used devices and a separator line. Plain C++.
#pragma once

#include <string>
#include <vector>

namespace qb::ide {

inline constexpr const char* kDeviceSeparator = "------------";

// The devices of one "Defs" folder (files directly in it whose extension is
// ".qlk" in any case), each its file name without extension, upper-cased,
// in name order. Nothing for a missing folder.
std::vector<std::string> DefsFolderDevices(const std::string& defsFolder);
// The "Defs" folders of the packages listed in "<ideFolder>Packages/
// packages.ini" ([PackageCount] value, [Packages] Package1 ...), in order.
std::vector<std::string> PackageDefsFolders(const std::string& ideFolder);
// The separator followed by the devices of the IDE and its packages.
std::vector<std::string> FillDeviceList(const std::string& ideFolder);
// The items above the separator are replaced by the recent devices
// (upper-cased, the most recent first, each once).
void ApplyRecentDevices(std::vector<std::string>& items, const std::vector<std::string>& recent);

}  // namespace qb::ide
