// Form storage over our INI engine: stored properties of a window's
// controls live in one section, each under the key component name + "_" +
// property name ("cb_auto_updates_Checked"), booleans as "True" or "False".
#pragma once

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ini.h"

namespace qb::platform {

class TFormStorage {
 public:
  // Values go into `section` of `ini`; the caller owns the INI and writes it.
  TFormStorage(TIniFile& ini, std::string section);

  static std::string KeyName(std::string_view component, std::string_view property);

  void WriteString(std::string_view component, std::string_view property, std::string_view value);
  std::string ReadString(std::string_view component, std::string_view property,
                         std::string_view defaultValue) const;
  void WriteInteger(std::string_view component, std::string_view property, int32_t value);
  int32_t ReadInteger(std::string_view component, std::string_view property, int32_t defaultValue) const;
  // "True" / "False"; reading also takes any case and a number (non-zero true).
  void WriteBool(std::string_view component, std::string_view property, bool value);
  bool ReadBool(std::string_view component, std::string_view property, bool defaultValue) const;

  // Stores and restores Qt properties of the objects below `root` (found by
  // object name), given as "Component.Property" ("chbStartPage.checked").
  // bool, int and text properties are supported; others are left out. The
  // key uses the property name as listed.
  void StoreProperties(const QObject* root, const QStringList& properties);
  void RestoreProperties(QObject* root, const QStringList& properties) const;

 private:
  TIniFile& FIni;
  std::string FSection;
};

}  // namespace qb::platform
