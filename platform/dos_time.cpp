/*
 * Packs calendar times into 32-bit DOS dates, taking them from a given time, a file's modification
 * time or the current moment. All of them end in Pack; they differ in where the time comes from
 * and whether it is split as local time or UTC.
 */
#include "platform/dos_time.h"

#include <cstdlib>

#include "platform/numparse.h"
#include "platform/paths.h"

namespace qb::platform {

namespace {

int32_t Pack(const std::tm& parts) {
  const int year = parts.tm_year + 1900;
  if (year < 1980 || year > 2107) return 0;
  // 2024-03-05 10:20:30 packs as 44, 3, 5, 10, 20 and 15, giving 0x5865528F. From 2044 on the top
  // bit is set and the result is negative.
  const uint32_t value = (static_cast<uint32_t>(year - 1980) << 25) |
                         (static_cast<uint32_t>(parts.tm_mon + 1) << 21) |
                         (static_cast<uint32_t>(parts.tm_mday) << 16) |
                         (static_cast<uint32_t>(parts.tm_hour) << 11) |
                         (static_cast<uint32_t>(parts.tm_min) << 5) |
                         (static_cast<uint32_t>(parts.tm_sec / 2));
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t DateTimeToFileDate(std::time_t t) {
  std::tm parts{};
  if (localtime_r(&t, &parts) == nullptr) return 0;
  return Pack(parts);
}

std::optional<int32_t> FileAge(std::string_view path) {
  std::optional<int64_t> ns = FileModificationTime(path);
  if (!ns) return std::nullopt;
  return DateTimeToFileDate(static_cast<std::time_t>(*ns / 1000000000));
}

int32_t CurrentFileDate() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    int64_t seconds = 0;
    if (TryStrToInt64(epoch, seconds)) {
      const std::time_t t = static_cast<std::time_t>(seconds);
      std::tm parts{};
      if (gmtime_r(&t, &parts) != nullptr) return Pack(parts);
    }
  }
  // Also reached when SOURCE_DATE_EPOCH does not parse.
  return DateTimeToFileDate(std::time(nullptr));
}

}  // namespace qb::platform
