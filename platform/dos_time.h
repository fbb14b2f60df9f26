// DOS date-time values (the 32-bit packed form FAT file systems and the
// library files use: seconds in 2-second steps) for file dates.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

namespace qb::platform {

// The local time t packed as a DOS date-time; 0 for a time before 1980 or
// after 2107, which the form cannot hold.
int32_t DateTimeToFileDate(std::time_t t);

// The DOS date-time of a file's modification time; nullopt when the file
// does not exist.
std::optional<int32_t> FileAge(std::string_view path);

// The current time as a DOS date-time. When SOURCE_DATE_EPOCH holds a number
// of seconds it replaces the current time (read as UTC), so that output that
// records the time is reproducible.
int32_t CurrentFileDate();

}  // namespace qb::platform
