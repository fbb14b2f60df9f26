// quorBootloader's stored settings: the port's six settings and the window's
// place, in "Settings.ini" in the per-user configuration folder
// ($XDG_CONFIG_HOME/quorBootloader/, else ~/.config/quorBootloader/), in the
// section "frmqBoot" with the key layout of the form storage
// (component + "_" + property: "ComPort1_BaudRate").
#pragma once

#include <string>

#include "platform/ini.h"
#include "platform/serial_port.h"

namespace qb::bootloader {

inline constexpr const char* kSettingsSection = "frmqBoot";
inline constexpr const char* kPortComponent = "ComPort1";

std::string SettingsFileName();

// The settings a new installation starts with: no port (the first of the
// system's ports is taken), 9600 baud, 8N1, no flow control.
platform::TSerialSettings DefaultPortSettings();

// Reads what is stored over `settings`; missing or unreadable values keep
// what `settings` holds.
void LoadPortSettings(const platform::TIniFile& ini, platform::TSerialSettings& settings);
void StorePortSettings(platform::TIniFile& ini, const platform::TSerialSettings& settings);

}  // namespace qb::bootloader
