/*
 * Formats one moment as text: UTC when SOURCE_DATE_EPOCH supplies it, local time when the clock
 * does.
 */
#include "platform/date_text.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "platform/numparse.h"

namespace qb::platform {

std::optional<std::string> OutputDateTime() {
  std::time_t now = std::time(nullptr);
  bool fromEpoch = false;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    int64_t seconds = 0;
    // A set value that does not parse fails the call instead of falling back to the clock; an
    // empty one counts as unset.
    if (!TryStrToInt64(epoch, seconds)) return std::nullopt;
    now = static_cast<std::time_t>(seconds);
    fromEpoch = true;
  }
  std::tm parts{};
  if ((fromEpoch ? gmtime_r(&now, &parts) : localtime_r(&now, &parts)) == nullptr) return std::nullopt;
  char buffer[64];
  if (std::strftime(buffer, sizeof buffer, "%d.%m.%Y %H:%M:%S", &parts) == 0) return std::nullopt;
  return std::string(buffer);
}

}  // namespace qb::platform
