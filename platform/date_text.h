// The date and time that output files record, "dd.mm.yyyy hh:nn:ss".
#pragma once

#include <optional>
#include <string>

namespace qb::platform {

// The current local time, or, when SOURCE_DATE_EPOCH holds a number of
// seconds, that moment in UTC, so that output recording it is reproducible.
// nullopt when SOURCE_DATE_EPOCH is not a number or the time cannot be shown.
std::optional<std::string> OutputDateTime();

}  // namespace qb::platform
