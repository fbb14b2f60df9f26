/*
 * Builds the device rows once, on first use, joins each to its editor row by exact name, and hands
 * out pointers into that one static table, which stay valid for the rest of the run.
 */
#include "programmer/core/device_specs.h"

namespace qb::programmer {

namespace {

TDeviceFormSpec ATmega328P() {
  TDeviceFormSpec s;
  s.Name = "ATmega328P";
  s.CodeSize = 32768;
  s.PageWords = 64;
  s.DataSize = 1024;
  s.CodeWriteWait = 5;
  s.DataWriteWait = 4;
  s.Signature = {0x1E, 0x95, 0x0F};
  s.DefaultFuse = 0xFFD962;
  s.SpiFactor = 48;
  s.ModeByteOld = 4;
  s.ModeByteNew = 3;
  return s;
}

const std::vector<TDeviceFormSpec>& Table() {
  static const std::vector<TDeviceFormSpec> table = [] {
    std::vector<TDeviceFormSpec> rows = {ATmega328P()};
    static const TEditorSpec none;
    for (TDeviceFormSpec& row : rows) {
      row.Editor = FindEditorSpec(row.Name);
      // TDeviceForm dereferences Editor in its constructor, so a row without editors points to the
      // empty one.
      if (!row.Editor) row.Editor = &none;
    }
    return rows;
  }();
  return table;
}

}  // namespace

std::span<const TDeviceFormSpec> DeviceFormSpecs() { return Table(); }

const TDeviceFormSpec* FindDeviceFormSpec(std::string_view name) {
  for (const TDeviceFormSpec& s : Table())
    if (s.Name == name) return &s;
  return nullptr;
}

}  // namespace qb::programmer
