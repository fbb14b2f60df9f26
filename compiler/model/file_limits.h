// How much the compiler, the simulator and their tools read of each kind of
// file a user names (platform::ReadFileBytes refuses a larger file). Each
// bound lies far above the largest file of its kind a real program makes (a
// source of 50,000 routines is a few megabytes; no device has more than 8 MB
// of flash) and far below what a device without end would fill.
#pragma once

#include <cstdint>

namespace qb {

// BASIC sources, included files and define files.
inline constexpr uint64_t kSourceFileLimit = uint64_t(64) << 20;
// Library and debug files (.qcl, .dbg) and the linker's address lists.
inline constexpr uint64_t kLibraryFileLimit = uint64_t(256) << 20;
// Project files (.qbpav).
inline constexpr uint64_t kProjectFileLimit = uint64_t(16) << 20;
// Device descriptions (.qlk).
inline constexpr uint64_t kDeviceFileLimit = uint64_t(16) << 20;
// Intel HEX files: 8 MB of flash as text, with room to spare.
inline constexpr uint64_t kHexFileLimit = uint64_t(64) << 20;
// Raw memory images (a flash or EEPROM read back or to be written).
inline constexpr uint64_t kImageFileLimit = uint64_t(16) << 20;

}  // namespace qb
