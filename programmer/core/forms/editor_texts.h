// The texts of the lock, fuse and clock editors, by device name: the lock
// hint sets ("LB-1" … "LB-6", "BLB0-1" … "BLB0-3", "BLB1-1", "BLB1-2"), the
// items of the fuse lists and of the clock-source lists, the start-up text
// sets (numbered from 1; an item of a two-item set is nullptr beyond its
// end) and the set each clock-source code shows (0: none).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb::programmer {

// Empty for an unknown set.
const std::vector<std::string>& LockHintTexts(std::string_view set);
// `list` without "ComboBox_": "BOD", "BOOTSZ", "BODACT", "BODPD", "ULPOSC".
const std::vector<std::string>* FuseListItems(std::string_view list, std::string_view device);
const std::vector<std::string>* ClockSourceItems(std::string_view device);
const std::array<std::uint8_t, 16>* StartupSetMap(std::string_view device);
// Set 0 and numbers out of range: four nullptr.
const std::array<const char*, 4>& StartupSet(int number);

}  // namespace qb::programmer
