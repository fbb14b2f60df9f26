// The emulated chips of the older devices, instruction by instruction:
// ATmega103 and the AT90S family with the lock and fuse bits in the second
// byte of AC xx 00 00, the one lock-and-fuse byte of AT90S8535, AT90S2343
// and AT90S2323, the devices without fuse bits, and re-entry after the
// erase; ATmega161, ATmega163 and ATmega323 with the common instructions.
#include <gtest/gtest.h>

#include "programmer/link/device_table.h"
#include "programmer/link/emu/emu_chip.h"

namespace qb::programmer::test {
namespace test_emu_legacy {
namespace {

using Frame = std::array<std::uint8_t, 4>;

emu::EmulatedChip Enabled(const char* name) {
  const DeviceInfo* d = FindProgrammerDevice(name);
  EXPECT_NE(d, nullptr) << name;
  emu::EmulatedChip chip(*d);
  EXPECT_EQ(chip.Exchange({0xAC, 0x53, 0, 0})[2], 0x53) << name;
  return chip;
}

std::uint8_t Read(emu::EmulatedChip& chip, Frame in) { return chip.Exchange(in)[3]; }

TEST(EmulatedLegacyChips, KindsOfTheDevices) {
  struct Case {
    const char* Device;
    emu::TLegacyChip Kind;
    bool Reentry;
  };
  for (const Case& c : {Case{"ATmega103", emu::TLegacyChip::Mega103, true},
                        Case{"AT90S8535", emu::TLegacyChip::Combined, true},
                        Case{"AT90S2343", emu::TLegacyChip::Combined, true},
                        Case{"AT90S2323", emu::TLegacyChip::Combined, true},
                        Case{"AT90S4433", emu::TLegacyChip::Clock4433, true},
                        Case{"AT90S8515", emu::TLegacyChip::NoFuses, true},
                        Case{"AT90S2313", emu::TLegacyChip::NoFuses, true},
                        Case{"AT90S1200", emu::TLegacyChip::NoFuses, true},
                        Case{"ATmega161", emu::TLegacyChip::None, false},
                        Case{"AT90CAN128", emu::TLegacyChip::None, false}}) {
    emu::EmulatedChip chip = Enabled(c.Device);
    EXPECT_EQ(chip.Legacy, c.Kind) << c.Device;
    EXPECT_EQ(chip.ReenterAfterErase, c.Reentry) << c.Device;
  }
}

TEST(EmulatedLegacyChips, CombinedLockAndFuseByte) {
  emu::EmulatedChip chip = Enabled("AT90S8535");
  // SPI enabled, FSTRT not, no lock bit programmed.
  EXPECT_EQ(Read(chip, {0x58, 0, 0, 0}), 0xDF);
  chip.Exchange({0xAC, 0xBE, 0, 0});  // FSTRT programmed
  EXPECT_EQ(Read(chip, {0x58, 0, 0, 0}), 0xDE);
  chip.Exchange({0xAC, 0xBF, 0, 0});
  EXPECT_EQ(Read(chip, {0x58, 0, 0, 0}), 0xDF);
  // Lock bit 1 (bit 1 of the instruction) reads in bit 7, lock bit 2 in bit 6:
  // programming lock bit 1 clears bit 7.
  chip.Exchange({0xAC, 0xFD, 0, 0});
  EXPECT_EQ(Read(chip, {0x58, 0, 0, 0}), 0x5F);
  chip.Exchange({0xAC, 0xF9, 0, 0});
  EXPECT_EQ(Read(chip, {0x58, 0, 0, 0}), 0x1F);
  // SPIEN is not changed serially.
  chip.Fuses[0] = 0xFF;
  chip.Exchange({0xAC, 0xBE, 0, 0});
  EXPECT_EQ(chip.Fuses[0], 0xFE);
}

TEST(EmulatedLegacyChips, FuseAndLockInTheSecondByte) {
  emu::EmulatedChip m103 = Enabled("ATmega103");
  // The fuse instruction writes EESAVE (bit 3) and SUT1-0 (bits 1-0); SPIEN
  // (bit 5) stays programmed, the other bits read as ones.
  m103.Exchange({0xAC, 0xB5, 0, 0});
  EXPECT_EQ(Read(m103, {0x50, 0, 0, 0}), 0xD5);
  m103.Exchange({0xAC, 0xFB, 0, 0});
  EXPECT_EQ(Read(m103, {0x58, 0, 0, 0}), 0xFB);
  EXPECT_EQ(Read(m103, {0x50, 0, 0, 0}), 0xD5);

  emu::EmulatedChip s4433 = Enabled("AT90S4433");
  s4433.Fuses[0] = 0xFF;
  s4433.Exchange({0xAC, 0xBA, 0, 0});  // bits 4-0 from the instruction
  EXPECT_EQ(Read(s4433, {0x50, 0, 0, 0}), 0xFA);
  s4433.Exchange({0xAC, 0xF9, 0, 0});
  EXPECT_EQ(Read(s4433, {0x58, 0, 0, 0}), 0xF9);

  // No fuse bits: a fuse instruction changes nothing, the lock bits do.
  emu::EmulatedChip s1200 = Enabled("AT90S1200");
  s1200.Exchange({0xAC, 0xBE, 0, 0});
  s1200.Exchange({0xAC, 0xA0, 0, 0x00});
  EXPECT_EQ(s1200.Fuses[0], 0xFF);
  s1200.Exchange({0xAC, 0xFB, 0, 0});
  EXPECT_EQ(s1200.Lock, 0xFB);

  // ATmega161: the common instructions with one fuse byte and AC E0.
  emu::EmulatedChip m161 = Enabled("ATmega161");
  m161.Exchange({0xAC, 0xA0, 0, 0xDA});
  EXPECT_EQ(Read(m161, {0x50, 0, 0, 0}), 0xDA);
  m161.Exchange({0xAC, 0xE0, 0, 0xFC});
  EXPECT_EQ(Read(m161, {0x58, 0, 0, 0}), 0xFC);
}

TEST(EmulatedLegacyChips, EraseLeavesProgrammingModeUntilTheEnable) {
  for (const char* device : {"ATmega103", "AT90S2313"}) {
    SCOPED_TRACE(device);
    emu::EmulatedChip chip = Enabled(device);
    chip.Flash[0] = 0x12;
    chip.Exchange({0xAC, 0xF9, 0, 0});
    chip.Exchange({0xAC, 0x80, 0, 0});
    EXPECT_EQ(chip.Flash[0], 0xFF);
    EXPECT_EQ(chip.Lock, 0xFF);
    EXPECT_FALSE(chip.Accessible());
    // A fuse or lock instruction before the re-entry is lost.
    chip.Exchange({0xAC, 0xF9, 0, 0});
    EXPECT_EQ(chip.Lock, 0xFF);
    EXPECT_EQ(chip.Exchange({0xAC, 0x53, 0, 0})[2], 0x53);
    EXPECT_TRUE(chip.Accessible());
    chip.Exchange({0xAC, 0xF9, 0, 0});
    EXPECT_EQ(chip.Lock, 0xF9);
  }
}

}  // namespace
}  // namespace test_emu_legacy
}  // namespace qb::programmer::test
