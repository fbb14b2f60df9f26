/*
 * Carries the serial port settings between a TSerialSettings and an INI object that the caller
 * supplies. Loading and storing build their keys through the same helper and pair each field with
 * the same property name, so a name changed on one side must change on the other. A caller passes
 * DefaultPortSettings, or settings it already has, into the load, which overwrites just the values
 * it accepts.
 */
#include "bootloader/core/boot_settings.h"

#include "platform/user_folders.h"

namespace qb::bootloader {

namespace {

std::string Key(const char* property) { return std::string(kPortComponent) + "_" + property; }

}  // namespace

std::string SettingsFileName() { return platform::UserConfigFolder("quorBootloader") + "Settings.ini"; }

platform::TSerialSettings DefaultPortSettings() { return {}; }

void LoadPortSettings(const platform::TIniFile& ini, platform::TSerialSettings& settings) {
  using namespace platform;
  settings.Port = ini.ReadString(kSettingsSection, Key("Port"), settings.Port);
  const int32_t rate = ini.ReadInteger(kSettingsSection, Key("BaudRate"), static_cast<int32_t>(settings.BaudRate));
  // Zero and negative rates are dropped before the cast, which would turn -1 into 4294967295.
  if (rate > 0) settings.BaudRate = static_cast<uint32_t>(rate);
  const int32_t bits = ini.ReadInteger(kSettingsSection, Key("DataBits"), settings.DataBits);
  // A stored 9 is ignored and the earlier count stays.
  if (bits >= 5 && bits <= 8) settings.DataBits = bits;
  // The current value goes along as the fallback for a name that is absent or not known.
  settings.StopBits = StopBitsFromName(ini.ReadString(kSettingsSection, Key("StopBits"), ""), settings.StopBits);
  settings.Parity = ParityFromName(ini.ReadString(kSettingsSection, Key("Parity"), ""), settings.Parity);
  settings.FlowControl =
      FlowControlFromName(ini.ReadString(kSettingsSection, Key("FlowControl"), ""), settings.FlowControl);
}

void StorePortSettings(platform::TIniFile& ini, const platform::TSerialSettings& settings) {
  using namespace platform;
  ini.WriteString(kSettingsSection, Key("Port"), settings.Port);
  ini.WriteInteger(kSettingsSection, Key("BaudRate"), static_cast<int32_t>(settings.BaudRate));
  ini.WriteInteger(kSettingsSection, Key("DataBits"), settings.DataBits);
  ini.WriteString(kSettingsSection, Key("StopBits"), StopBitsName(settings.StopBits));
  ini.WriteString(kSettingsSection, Key("Parity"), ParityName(settings.Parity));
  ini.WriteString(kSettingsSection, Key("FlowControl"), FlowControlName(settings.FlowControl));
}

}  // namespace qb::bootloader
