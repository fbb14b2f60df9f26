// The emulated chip's families, instruction by instruction: the small
// devices without pages (byte writes, lock bits in the second byte, leaving
// programming mode at the erase), devices with two fuse bytes, and the page
// size check of flash writes.
#include <gtest/gtest.h>

#include "programmer/link/device_table.h"
#include "programmer/link/emu/emu_chip.h"

namespace qb::programmer::test {
namespace test_emulated_chips {
namespace {

using Frame = std::array<std::uint8_t, 4>;

const DeviceInfo& Device(const char* name) {
  const DeviceInfo* d = FindProgrammerDevice(name);
  EXPECT_NE(d, nullptr) << name;
  return *d;
}

// The byte a read instruction returns (the last of the frame).
std::uint8_t Read(emu::EmulatedChip& chip, Frame in) { return chip.Exchange(in)[3]; }

TEST(EmulatedChips, SmallDeviceLeavesProgrammingModeAtTheErase) {
  emu::EmulatedChip chip(Device("ATtiny12"));
  EXPECT_TRUE(chip.ReenterAfterErase);
  EXPECT_EQ(chip.FuseBytes, 1);
  EXPECT_EQ(chip.Exchange({0xAC, 0x53, 0, 0})[2], 0x53);
  EXPECT_EQ(Read(chip, {0x30, 0, 1, 0}), 0x90);
  // Byte writes straight into program memory.
  chip.Exchange({0x40, 0x00, 0x02, 0x12});
  chip.Exchange({0x48, 0x00, 0x02, 0x34});
  EXPECT_EQ(chip.Flash[4], 0x12);
  EXPECT_EQ(chip.Flash[5], 0x34);
  // The lock bits 1 and 2 in the second byte.
  chip.Exchange({0xAC, 0xF9, 0x00, 0x00});
  EXPECT_EQ(Read(chip, {0x58, 0, 0, 0}), 0xF9);
  // A single fuse byte: the high fuse neither reads nor writes.
  chip.Exchange({0xAC, 0xA0, 0x00, 0x5C});
  chip.Exchange({0xAC, 0xA8, 0x00, 0x00});
  EXPECT_EQ(Read(chip, {0x50, 0, 0, 0}), 0x5C);
  EXPECT_EQ(Read(chip, {0x58, 0x08, 0, 0}), 0xFF);
  // The erase: memories and lock erased, and nothing more reaches the chip
  // until the programming enable is answered again.
  chip.Exchange({0xAC, 0x80, 0x00, 0x00});
  EXPECT_EQ(chip.Flash[4], 0xFF);
  EXPECT_FALSE(chip.Accessible());
  EXPECT_EQ(chip.Exchange({0x30, 0, 1, 0}), (Frame{0xFF, 0xFF, 0xFF, 0xFF}));
  chip.Exchange({0xAC, 0xA0, 0x00, 0x00});
  EXPECT_EQ(chip.Fuses[0], 0x5C);
  EXPECT_EQ(chip.Exchange({0xAC, 0x53, 0, 0})[2], 0x53);
  EXPECT_TRUE(chip.Accessible());
  EXPECT_EQ(Read(chip, {0x58, 0, 0, 0}), 0xFF);
}

TEST(EmulatedChips, FuseBytesOfTheFamilies) {
  struct Case {
    const char* Device;
    int FuseBytes;
  };
  for (const Case& c : {Case{"ATtiny13", 2}, Case{"ATmega8515", 2}, Case{"ATtiny2313", 3}, Case{"ATmega2560", 3}}) {
    SCOPED_TRACE(c.Device);
    emu::EmulatedChip chip(Device(c.Device));
    EXPECT_FALSE(chip.ReenterAfterErase);
    EXPECT_EQ(chip.FuseBytes, c.FuseBytes);
    chip.Exchange({0xAC, 0x53, 0, 0});
    chip.Exchange({0xAC, 0xA0, 0x00, 0x11});
    chip.Exchange({0xAC, 0xA8, 0x00, 0x22});
    chip.Exchange({0xAC, 0xA4, 0x00, 0xF3});
    EXPECT_EQ(Read(chip, {0x50, 0, 0, 0}), 0x11);
    EXPECT_EQ(Read(chip, {0x58, 0x08, 0, 0}), 0x22);
    EXPECT_EQ(Read(chip, {0x50, 0x08, 0, 0}), c.FuseBytes == 3 ? 0xF3 : 0xFF);
    // A paged chip stays in programming mode through the erase.
    chip.Exchange({0xAC, 0x80, 0x00, 0x00});
    EXPECT_TRUE(chip.Accessible());
    EXPECT_EQ(Read(chip, {0x30, 0, 0, 0}), 0x1E);
    // Leaving ends programming mode and starts the count of tries anew.
    chip.Leave();
    EXPECT_EQ(chip.Exchange({0x30, 0, 0, 0}), (Frame{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(chip.EnableTries, 0);
  }
}

TEST(EmulatedChips, PageSizeOfFlashWrites) {
  struct Case {
    const char* Device;
    std::uint32_t Page, Block;
    bool Fits;
  };
  for (const Case& c : {Case{"ATmega2560", 256, 256, true}, Case{"ATmega2560", 128, 256, false},
                        Case{"ATmega2560", 0, 128, false}, Case{"ATtiny12", 0, 128, true},
                        Case{"ATtiny12", 0, 256, false}, Case{"ATtiny12", 64, 64, false}}) {
    SCOPED_TRACE(std::string(c.Device) + " " + std::to_string(c.Page) + " " + std::to_string(c.Block));
    emu::EmulatedChip chip(Device(c.Device));
    EXPECT_TRUE(chip.PageFits(c.Page, c.Block));  // unchecked by default
    chip.CheckPageSize = true;
    EXPECT_EQ(chip.PageFits(c.Page, c.Block), c.Fits);
  }
}

}  // namespace
}  // namespace test_emulated_chips
}  // namespace qb::programmer::test
