// An emulated programmer with an emulated chip, a fake clock that moves on
// each event pump, scripted message boxes, and the link over them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "programmer/link/device_table.h"
#include "programmer/link/emu/emulator.h"
#include "programmer/link/link.h"

namespace qb::programmer::test {

class LinkFixture : public ::testing::Test {
 protected:
  // Attaches one programmer with a chip of `device` and opens it; a
  // programmer started before is unplugged first and the messages shown so
  // far are forgotten.
  emu::EmulatedProgrammer& Start(const char* device = "ATmega328P", const char* product = "USBQ7F Firmware v1.20") {
    if (current_) {
      bus.Unplug(*current_);
      link->ProcessMessages();
    }
    prompt.Messages.clear();
    current_ = &bus.Attach(Device(device));
    current_->Product = product;
    current_->BlockSize = std::string(product).compare(0, 21, "USBQ7F Firmware v1.20") < 0 ? 512 : 256;
    MakeLink();
    EXPECT_TRUE(link->OpenDevice());
    return *current_;
  }
  void MakeLink() {
    link.reset();
    link = std::make_unique<ProgrammerLink>(bus, clock, pump, prompt);
    link->ProcessMessages();
  }
  static const DeviceInfo& Device(const char* name) {
    const DeviceInfo* d = FindProgrammerDevice(name);
    EXPECT_NE(d, nullptr) << name;
    return *d;
  }
  // The records of one sub-command code that the programmer received.
  std::vector<std::vector<std::uint8_t>> RecordsOf(emu::EmulatedProgrammer& p, std::uint8_t code) {
    std::vector<std::vector<std::uint8_t>> r;
    for (const auto& rec : p.Records())
      if (!rec.empty() && rec[0] == code) r.push_back(rec);
    return r;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> t;
    for (const auto& m : prompt.Messages) t.push_back(m.Text);
    return t;
  }
  // Sends one serial-programming batch of four-byte instructions and returns
  // the answers.
  std::vector<std::uint8_t> Isp(std::vector<std::uint8_t> instructions, std::uint16_t replyBytes) {
    const auto count = static_cast<std::uint16_t>(instructions.size() / 4);
    EXPECT_TRUE(link->SendIspBatch(instructions.data(), static_cast<std::uint16_t>(instructions.size()), count,
                                   replyBytes, 4, 0));
    return {link->Prog().IspReply.begin(), link->Prog().IspReply.begin() + count * replyBytes};
  }

  FakeClock clock;
  FakeEventPump pump{clock};
  emu::EmulatedUsbBus bus{clock};
  ScriptedPrompt prompt;
  std::unique_ptr<ProgrammerLink> link;

 private:
  emu::EmulatedProgrammer* current_ = nullptr;
};

}  // namespace qb::programmer::test
