// The device rows of the ATmega forms with CKOPT, JTAG and clock-divider,
// high-byte brown-out and LCD-controller fuse layouts. Their stored
// settings are their editors' own list.
#include <string_view>

#include "programmer/core/forms/device_row.h"
#include "programmer/core/forms/editor_specs.h"

namespace qb::programmer {

namespace {

using enum TMessageRoute;
using enum TEnableVariant;

// Stored clock-source positions: the IDE's list, which lacks the reserved
// and the 128 kHz entries of some of these forms, is turned into the form's.
constexpr const char* kKeep = "";
// Leaves position 0 alone and moves the others up by one, so a stored 3 becomes 4. The large
// ATmega rows write the same conversion as Reload 2.
constexpr const char* kNext = ">0+1";          // above 0: the next item
// The order of the two steps matters: 2 becomes 6 and 1 becomes 2, while 0 stays. With the steps
// swapped, a stored 1 would first become 2 and then be moved on to 6. As written, the first step
// leaves nothing new at 1 for the second to catch.
constexpr const char* kSkipFour = ">1+4 1=2";  // above 1: four on; 1 becomes 2
// Unlike the two conversions above, this carries no number, because the stored position itself is
// not shifted.
constexpr const char* kRefresh = "S";          // kept; the clock-option update runs again

// clang-format off
const TRow kAtmegaRows[] = {
    {"ATmega165", 16384, 64, 512, 5, 9, {0x1E, 0x94, 0x05}, 0xFF9962, 40, 0x08, 0x02, BoxOrLog,
     kSkipFour, A, 3, true, kRecreated, "", ""},
    {"ATmega162", 16384, 64, 512, 5, 9, {0x1E, 0x94, 0x04}, 0xFF9962, 40, 0x08, 0x04, BoxOrLog,
     kKeep, A, 3, true, kRecreated, "", ""},
    {"ATmega324", 32768, 64, 1024, 5, 9, {0x1E, 0x95, 0x11}, 0xFF9962, 40, 0x08, 0x04, BoxOrLog,
     kSkipFour, A, 3, true, kKept, "", ""},
    {"ATmega644P", 65536, 128, 2048, 5, 9, {0x1E, 0x96, 0x0A}, 0xFF9962, 40, 0x08, 0x04, BoxOrLog,
     kSkipFour, A, 3, true, kRecreated, "", ""},
    {"ATmega324P", 32768, 64, 1024, 5, 9, {0x1E, 0x95, 0x08}, 0xFF9962, 40, 0x08, 0x04, BoxOrLog,
     kSkipFour, A, 3, true, kRecreated, "", ""},
    {"ATmega164P", 16384, 64, 512, 5, 9, {0x1E, 0x94, 0x0A}, 0xFF9962, 40, 0x08, 0x04, BoxOrLog,
     kSkipFour, A, 3, true, kRecreated, "", ""},
    {"ATmega168P", 16384, 64, 512, 5, 4, {0x1E, 0x94, 0x0B}, 0xF9DF62, 48, 0x04, 0x03, BoxOrLog,
     kNext, A, 3, true, kRecreated, "", ""},
    {"ATmega88P", 8192, 32, 512, 5, 4, {0x1E, 0x93, 0x0F}, 0xF9DF62, 40, 0x04, 0x03, BoxOrLog,
     kNext, A, 3, true, kRecreated, "", ""},
    {"ATmega48P", 4096, 32, 256, 5, 4, {0x1E, 0x92, 0x0A}, 0xFFDF62, 40, 0x04, 0x03, BoxOrLog,
     kNext, A, 3, true, kRecreated, "", ""},
    {"ATmega168", 16384, 64, 512, 5, 4, {0x1E, 0x94, 0x06}, 0xF9DF62, 48, 0x04, 0x03, BoxOrLog,
     kNext, A, 3, true, kRecreated, "", ""},
    {"ATmega88", 8192, 32, 512, 5, 4, {0x1E, 0x93, 0x0A}, 0xF9DF62, 40, 0x04, 0x03, BoxOrLog,
     kNext, A, 3, true, kRecreated, "", ""},
    {"ATmega48", 4096, 32, 256, 5, 4, {0x1E, 0x92, 0x05}, 0xFFDF62, 40, 0x04, 0x03, BoxOrLog,
     kNext, A, 3, true, kRecreated, "", ""},
    {"ATmega128", 131072, 128, 4096, 5, 9, {0x1E, 0x97, 0x02}, 0xFD99E1, 40, 0x08, 0x02, BoxOrLog,
     kRefresh, A, 3, true, kRecreated, "", ""},
    {"ATmega64", 65536, 128, 2048, 5, 9, {0x1E, 0x96, 0x02}, 0xFD99E1, 40, 0x08, 0x02, BoxOrLog,
     kKeep, A, 3, true, kRecreated, "", ""},
    {"ATmega32", 32768, 64, 1024, 5, 9, {0x1E, 0x95, 0x02}, 0x99E1, 40, 0x08, 0x04, BoxOrLog,
     kRefresh, A, 2, true, kRecreated, "", ""},
    {"ATmega16", 16384, 64, 512, 5, 9, {0x1E, 0x94, 0x03}, 0x99E1, 40, 0x08, 0x04, BoxOrLog,
     kRefresh, A, 2, true, kRecreated, "", ""},
    {"ATmega8", 8192, 32, 512, 5, 9, {0x1E, 0x93, 0x07}, 0xD9E1, 40, 0x04, 0x03, BoxOrLog,
     kKeep, A, 2, true, kRecreated, "", ""},
    {"ATmega3290P", 32768, 64, 1024, 5, 9, {0x1E, 0x95, 0x0C}, 0xFF9962, 40, 0x08, 0x01, BoxOrLog,
     kSkipFour, A, 3, true, kRecreated, "", ""},
    {"ATmega329P", 32768, 64, 1024, 5, 9, {0x1E, 0x95, 0x0B}, 0xFF9962, 40, 0x08, 0x02, BoxOrLog,
     kKeep, A, 3, true, kRecreated, "", ""},
    {"ATmega6490", 65536, 128, 2048, 5, 9, {0x1E, 0x96, 0x04}, 0xFF9962, 40, 0x08, 0x01, BoxOrLog,
     kSkipFour, A, 3, true, kRecreated, "", ""},
    {"ATmega649", 65536, 128, 2048, 5, 9, {0x1E, 0x96, 0x03}, 0xFF9962, 40, 0x08, 0x02, BoxOrLog,
     kSkipFour, A, 3, true, kRecreated, "", ""},
};
// clang-format on

}  // namespace

// Turns each entry of kAtmegaRows into a full spec in two stages: BuildDeviceRow converts the
// columns, then the loop body sets by device name what TRow has no column for. The result keeps
// the order of the table.
std::vector<TDeviceFormSpec> AtmegaDeviceRows() {
  std::vector<TDeviceFormSpec> rows;
  for (const TRow& r : kAtmegaRows) {
    TDeviceFormSpec s = BuildDeviceRow(r);
    // The editor's list replaces the whole of StoredProps and is not appended to it. The rows
    // above leave both stored-name columns empty for this reason. If no editor is found under the
    // name, the list that BuildDeviceRow made stays.
    if (const TEditorSpec* editor = FindEditorSpec(s.Name)) s.StoredProps = editor->StoredProperties;
    // This list and the next are kept by hand and share no name, so no row gets both flags. A
    // related device added to the table has to be entered here too, or its flag is false.
    s.LongWriteTexts = IsDeviceIn(s.Name, {"ATmega168P", "ATmega88P", "ATmega168", "ATmega88"});
    s.ResetAtDisconnect = IsDeviceIn(s.Name, {"ATmega48P", "ATmega48"});
    // One device alone gets these three bytes; the other rows keep what BuildDeviceRow left in the
    // field.
    if (s.Name == "ATmega3290P") s.ConnectExtraRecord = {0x0C, 0x80, 0x01};
    // Moving is fine here because s is not read again and the next pass builds a new one.
    rows.push_back(std::move(s));
  }
  return rows;
}

}  // namespace qb::programmer
