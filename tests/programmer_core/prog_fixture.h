// The programmer's cores on an emulated programmer: a fake clock that moves
// on each event pump, scripted message boxes and file dialogs, the link, the
// settings file in a scratch folder, and the ATmega328P device form.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/user_folders.h"
#include "programmer/core/forms/device_form.h"
#include "programmer/core/app/main_model.h"
#include "programmer/link/device_table.h"
#include "programmer/link/emu/emulator.h"
#include "programmer/link/link.h"
#include "devkit/scratch.h"

namespace qb::programmer::test {

using Bytes = std::vector<std::uint8_t>;

class TScriptedDialogs final : public IMainDialogs {
 public:
  std::string OpenHexFile(const std::string& title, const std::string&) override { return Next(title); }
  std::string SaveHexFile(const std::string& title, const std::string&) override { return Next(title); }
  std::deque<std::string> Names;
  std::vector<std::string> Titles;

 private:
  std::string Next(const std::string& title) {
    Titles.push_back(title);
    if (Names.empty()) return {};
    std::string n = Names.front();
    Names.pop_front();
    return n;
  }
};

// The position of `device` in the main window's device list (the devices
// with a form, in list order), -1 when it is not there.
inline int DeviceListIndex(const std::string& device) {
  int index = 0;
  for (const std::string& name : ProgrammerDeviceList()) {
    if (!FindDeviceFormSpec(name)) continue;
    if (name == device) return index;
    ++index;
  }
  return -1;
}

// The next start of the main window selects `device`: its list position is
// the one remembered in the suite registry.
inline void RememberDevice(const std::string& registryFile, const std::string& device) {
  platform::TSuiteRegistry(registryFile)
      .WriteString(std::string(platform::kRegBrancoteKey) + "\\" + kProgramVersion, "AT Index",
                   std::to_string(DeviceListIndex(device)));
}

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

class ProgFixture : public ::testing::Test {
 protected:
  void SetUp() override { folder = qb::test::ScratchFolder("prog"); }

  // Attaches a programmer with a chip of `device`; the link lists it.
  emu::EmulatedProgrammer& Attach(const char* device = "ATmega328P") {
    const DeviceInfo* d = FindProgrammerDevice(device);
    EXPECT_NE(d, nullptr) << device;
    programmer = &bus.Attach(*d);
    link = std::make_unique<ProgrammerLink>(bus, clock, pump, prompt);
    link->ProcessMessages();
    return *programmer;
  }
  // The ATmega328P form on that link, its settings in the scratch folder.
  TDeviceForm& MakeForm() {
    settings = std::make_unique<TMcuSettings>(SettingsFolder());
    state = std::make_unique<TProgrammerState>(*link, *settings);
    state->DeviceListText = "ATmega328P";
    EXPECT_TRUE(ActivateDeviceForm(*state, current, "ATmega328P"));
    return *static_cast<TDeviceForm*>(current.get());
  }
  std::string SettingsFolder() const { return (folder / "config" / "Branwick").string() + "/"; }

  // Every serial-programming batch the programmer ran: the instruction bytes
  // of the block each run command took.
  std::vector<Bytes> IspBatches() const {
    std::vector<Bytes> batches;
    std::size_t instrBytes = 4;
    Bytes block;
    for (const emu::EmuEvent& e : programmer->Log) {
      if (e.What == emu::EmuEvent::BulkOut) block = e.Bytes;
      if (e.What != emu::EmuEvent::Record || e.Bytes.empty()) continue;
      if (e.Bytes[0] == 2 && e.Bytes.size() >= 3) instrBytes = e.Bytes[1];
      if (e.Bytes[0] == 3 && e.Bytes.size() >= 2) {
        const std::size_t n = std::min<std::size_t>(e.Bytes[1] * instrBytes, block.size());
        batches.emplace_back(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
      }
    }
    return batches;
  }
  std::size_t CountBatches(const Bytes& batch) const {
    const auto all = IspBatches();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), batch));
  }
  // The programming records whose first bytes are `prefix`.
  std::size_t CountRecords(const Bytes& prefix) const {
    std::size_t n = 0;
    for (const Bytes& r : programmer->Records())
      if (r.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), r.begin())) ++n;
    return n;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> t;
    for (const auto& m : prompt.Messages) t.push_back(m.Text);
    return t;
  }
  bool Shown(const std::string& text) const {
    const auto t = MessageTexts();
    return std::find(t.begin(), t.end(), text) != t.end();
  }

  std::filesystem::path folder;
  FakeClock clock;
  FakeEventPump pump{clock};
  emu::EmulatedUsbBus bus{clock};
  ScriptedPrompt prompt;
  std::unique_ptr<ProgrammerLink> link;
  emu::EmulatedProgrammer* programmer = nullptr;
  std::unique_ptr<TMcuSettings> settings;
  std::unique_ptr<TProgrammerState> state;
  std::unique_ptr<TATForm> current;
};

}  // namespace qb::programmer::test
