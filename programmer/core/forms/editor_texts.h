// The texts of the lock, fuse and clock editors, as tables read by one
// lookup each: the lock hint sets by name ("LB-1", "BLB0-3", "LB-M128" ...),
// the items of every fuse list (one entry per list name, set of devices and
// items; the clock-source list is "CKSEL"), the captions and hints of the
// fuse boxes, the start-up text sets (numbered; an item of a two-item set is
// nullptr beyond its end) and, per device, the set each clock-source code
// shows (0: none).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb::programmer {

// Empty for an unknown set.
const std::vector<std::string>& LockHintTexts(std::string_view set);

// `list` without "ComboBox_": "BOD", "BOOTSZ", "BODACT", "BODPD", "ULPOSC",
// "CKSEL" or "SUT". nullptr when the device's form has no texts for it.
const std::vector<std::string>* FuseListItems(std::string_view list, std::string_view device);
// The hint of a device's fuse list ("" for none).
std::string_view FuseListHint(std::string_view list, std::string_view device);

// What a form shows of a fuse box. `Devices` names the forms that show it
// so; an entry without devices is what every other form shows.
struct TFuseBoxText {
  const char* Fuse;     // "RSTDISBL"
  const char* Devices;  // blank-separated; "" for every other form
  const char* Name;     // the control's name; nullptr: "CheckBox_Fuse" + Fuse
  const char* Caption;  // nullptr: the fuse name
  const char* Hint;
  bool Enabled;         // the SPI enable box cannot be changed
};
// nullptr for a fuse no entry names (its box shows the name, no hint).
const TFuseBoxText* FuseBoxText(std::string_view fuse, std::string_view device);

// nullptr when the device's clock-source list has no handler.
const std::array<std::uint8_t, 16>* StartupSetMap(std::string_view device);
// Set 0 and unknown numbers: four nullptr.
const std::array<const char*, 4>& StartupSet(int number);

}  // namespace qb::programmer
