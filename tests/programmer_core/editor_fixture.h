// The lock, fuse and clock editors of one device form, built from the
// editor table alone: the form gets a device row of its own with the
// device's default fuse word, so the editors are tested apart from the
// device table. kDefaultFuses holds the default words of the 33 forms.
#pragma once

#include <deque>
#include <string>

#include "tests/programmer_core/prog_fixture.h"

namespace qb::programmer::test {

struct TDefaultFuse {
  const char* Device;
  std::uint32_t Default;
};

inline constexpr TDefaultFuse kDefaultFuses[] = {
    {"ATtiny828", 0xFFDF6E},   {"ATtiny441", 0xFFDF62},   {"ATtiny841", 0xFFDF62},  {"ATtiny4313", 0xFFDF64},
    {"ATtiny2313", 0xFFDF64},  {"ATtiny1634", 0xFFDF62},  {"ATtiny167", 0xFFDF62},  {"ATtiny87", 0xFFDF62},
    {"ATtiny861", 0xFFDF62},   {"ATtiny461", 0xFFDF62},   {"ATtiny261", 0xFFDF62},  {"ATtiny26", 0x00F7E1},
    {"ATtiny85", 0xFFDF62},    {"ATtiny45", 0xFFDF62},    {"ATtiny25", 0xFFDF62},   {"ATtiny84", 0xFFDF62},
    {"ATtiny44", 0xFFDF62},    {"ATtiny24", 0xFFDF62},    {"ATtiny13", 0x00FF6A},   {"ATtiny12", 0x000052},
    {"ATtiny15", 0x00005C},    {"ATmega328PB", 0xFFD962}, {"ATmega324PB", 0x079962}, {"ATmega32U4", 0xF3995E},
    {"ATmega168PB", 0xF9DF62}, {"ATmega88PB", 0xF9DF62},  {"ATmega48PB", 0xFFDF62}, {"ATmega328", 0xFFD962},
    {"ATmega8535", 0x00D9E1},  {"ATmega8515", 0x00D9E1},  {"ATmega644", 0xFF9962},  {"ATmega2561", 0xFF9962},
    {"ATmega2560", 0xFF9962},
};

inline std::uint32_t DefaultFuse(std::string_view device) {
  for (const TDefaultFuse& d : kDefaultFuses)
    if (device == d.Device) return d.Default;
  ADD_FAILURE() << "no default fuse word for " << device;
  return 0;
}

class EditorFixture : public ProgFixture {
 protected:
  // A new form of `device` (FormCreate: the default word, the lock hint).
  TDeviceForm& Make(const std::string& device) {
    if (!link) Attach("ATmega328P");
    if (!state) {
      settings = std::make_unique<TMcuSettings>(SettingsFolder());
      state = std::make_unique<TProgrammerState>(*link, *settings);
    }
    const TEditorSpec* editor = FindEditorSpec(device);
    EXPECT_NE(editor, nullptr) << device;
    TDeviceFormSpec& spec = specs.emplace_back();
    spec.Name = device;
    spec.CodeSize = 1024;
    spec.DataSize = 64;
    spec.DefaultFuse = DefaultFuse(device);
    spec.Editor = editor;
    // The row's fuse bytes and fuse steps: they decide which bits the word
    // holds.
    if (const TDeviceFormSpec* row = FindDeviceFormSpec(device)) {
      spec.FuseBytes = row->FuseBytes;
      spec.Legacy = row->Legacy;
    }
    forms.push_back(std::make_unique<TDeviceForm>(spec, *state));
    return *forms.back();
  }
  void TearDown() override {
    forms.clear();
    ProgFixture::TearDown();
  }
  // Writes the settings file as another program would, and reads it again.
  void WriteSettings(const std::string& text) {
    std::filesystem::create_directories(SettingsFolder());
    WriteText(SettingsFolder() + "MCU Settings.INI", text);
    settings->Reload();
  }
  static std::vector<std::string> Items(TDeviceForm& f, const char* list) { return f.ComboBox(list)->Items(); }
  static std::string Text(TDeviceForm& f, const char* list) { return f.ComboBox(list)->Text(); }
  static int Index(TDeviceForm& f, const char* list) { return f.ComboBox(list)->ItemIndex(); }

  std::deque<TDeviceFormSpec> specs;
  std::vector<std::unique_ptr<TDeviceForm>> forms;
};

}  // namespace qb::programmer::test
