// The programming transfers against the emulated programmer and chip.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "link_fixture.h"
#include "devkit/scratch.h"

namespace qb::programmer::test {
namespace test_transfers {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads n bytes from at as a number with the low byte first, so 0x00, 0x01 gives 256. The caller
// must make sure that r holds at + n bytes and that n is at most 4.
std::uint32_t Le(const Bytes& r, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(r[at + static_cast<std::size_t>(i)]) << (8 * i);
  return v;
}

TEST_F(LinkFixture, BatchSumCoversThePaddedBlock) {
  for (const char* product : {"USBQ7F Firmware v1.10", "USBQ7F Firmware v1.20"}) {
    emu::EmulatedProgrammer& p = Start("ATmega328P", product);
    const std::uint8_t erase[4] = {0xAC, 0x80, 0x00, 0x00};
    ASSERT_TRUE(link->SendIspBatch(erase, 4, 1, 1, 4, 10));
    // The record carries its numbers as 16-bit values, low byte first; the last argument, 10, ends
    // it.
    EXPECT_EQ(RecordsOf(p, 2), (std::vector<Bytes>{{2, 4, 0, 1, 0, 10, 0}}));
    // 0xAC + 0x80 = 0x12C, sent as 0x2C, 0x01. The block sizes differ, yet the sum stays the same
    // because the padding is zero.
    EXPECT_EQ(RecordsOf(p, 3), (std::vector<Bytes>{{3, 1, 0x2C, 0x01}})) << product;
    ASSERT_EQ(p.BulkBlocks().size(), 1u);
    EXPECT_EQ(p.BulkBlocks()[0].size(), link->BlockSize);
  }
}

TEST_F(LinkFixture, BatchGivesUpAfterFiveNonZeroStatuses) {
  emu::EmulatedProgrammer& p = Start();
  const std::uint8_t enable[4] = {0xAC, 0x53, 0x00, 0x00};
  p.Faults.FailStatuses = 4;
  EXPECT_TRUE(link->SendIspBatch(enable, 4, 1, 2, 4, 0));
  // Four refused tries and the good fifth make five sum records.
  EXPECT_EQ(RecordsOf(p, 3).size(), 5u);
  EXPECT_EQ(RecordsOf(p, 2).size(), 1u);  // the header goes once
  EXPECT_FALSE(link->AbortFlag);
  p.Faults.FailStatuses = 5;
  EXPECT_FALSE(link->SendIspBatch(enable, 4, 1, 2, 4, 0));
  EXPECT_TRUE(link->AbortFlag);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text, "USB Transfer error !");
  EXPECT_EQ(prompt.Messages[0].Caption, "Error");
  EXPECT_EQ(prompt.Messages[0].Flags, MB_ICONERROR);
}

TEST_F(LinkFixture, BatchWhoseBlockCannotBeWrittenCountsAFailedTry) {
  emu::EmulatedProgrammer& p = Start();
  const std::uint8_t enable[4] = {0xAC, 0x53, 0x00, 0x00};
  p.Faults.FailWrites = 5;
  EXPECT_FALSE(link->SendIspBatch(enable, 4, 1, 2, 4, 0));
  // The sum record follows a block that went out. With no block written it is not sent, and the
  // five failed writes use up the tries.
  EXPECT_TRUE(RecordsOf(p, 3).empty());
  EXPECT_TRUE(link->AbortFlag);
  EXPECT_EQ(MessageTexts().back(), "USB Transfer error !");
}

TEST_F(LinkFixture, ModernAtmegaInstructions) {
  emu::EmulatedProgrammer& p = Start();
  // The programming enable echoes 0x53 as the first of its two answer bytes.
  EXPECT_EQ(Isp({0xAC, 0x53, 0, 0}, 2), (Bytes{0x53, 0x00}));
  EXPECT_EQ(Isp({0x30, 0, 0, 0, 0x30, 0, 1, 0, 0x30, 0, 2, 0}, 1), (Bytes{0x1E, 0x95, 0x0F}));
  // The word keeps the three signature bytes in its upper 24 bits; the shift drops the low byte,
  // which is not part of the signature.
  EXPECT_EQ(link->Prog().SignatureWord >> 8, 0x1E950Fu);
  // Fuses low, high, extended and the lock byte, as avr-libc gives them.
  EXPECT_EQ(Isp({0x50, 0, 0, 0, 0x58, 8, 0, 0, 0x50, 8, 0, 0, 0x58, 0, 0, 0}, 1), (Bytes{0x62, 0xD9, 0xFF, 0xFF}));
  Isp({0xAC, 0xA0, 0, 0xE2, 0xAC, 0xA8, 0, 0xDE, 0xAC, 0xA4, 0, 0xFD, 0xAC, 0xE0, 0, 0xFC}, 1);
  EXPECT_EQ(Isp({0x50, 0, 0, 0, 0x58, 8, 0, 0, 0x50, 8, 0, 0, 0x58, 0, 0, 0}, 1), (Bytes{0xE2, 0xDE, 0xFD, 0xFC}));
  p.Chip.Flash[5] = 0;
  Isp({0xAC, 0x80, 0, 0}, 1);
  EXPECT_EQ(p.Chip.Flash[5], 0xFF);
  EXPECT_EQ(p.Chip.Lock, 0xFF);
  // The answer is the last bytes of each exchange: the echo of the bytes sent.
  EXPECT_EQ(Isp({0x30, 0x11, 0x02, 0x33}, 4), (Bytes{0x00, 0x30, 0x11, 0x0F}));
}

TEST_F(LinkFixture, ProgrammingEnableEchoFaults) {
  emu::EmulatedProgrammer& p = Start();
  // Tries are counted by enable instructions: the first two fail and the third echoes. The
  // signature read in between does not count.
  p.Chip.EchoFromTry = 3;
  EXPECT_EQ(Isp({0xAC, 0x53, 0, 0}, 2)[0], 0x00);
  EXPECT_EQ(Isp({0x30, 0, 0, 0}, 1), (Bytes{0xFF}));  // not in programming mode
  EXPECT_EQ(Isp({0xAC, 0x53, 0, 0}, 2)[0], 0x00);
  EXPECT_EQ(Isp({0xAC, 0x53, 0, 0}, 2)[0], 0x53);
  p.Chip.EchoFromTry = 0;
  EXPECT_EQ(Isp({0xAC, 0x53, 0, 0}, 2)[0], 0x00);
}

TEST_F(LinkFixture, SignatureFaultsNameOtherOrSeveralDevices) {
  emu::EmulatedProgrammer& p = Start();
  Isp({0xAC, 0x53, 0, 0}, 2);
  // A signature shared by several devices lists their names with a colon after each; an unknown
  // one gives "?".
  for (const auto& [sig, names] : std::vector<std::pair<std::array<std::uint8_t, 3>, std::string>>{
           {{0x1E, 0x94, 0x05}, "ATmega165:ATmega169:ATmega169P:"},
           {{0x1E, 0x94, 0x07}, "ATmega165P:"},
           {{0x1E, 0x93, 0x07}, "ATmega8:"},
           {{0x00, 0x01, 0x02}, "?"}}) {
    p.Chip.Signature = sig;
    Isp({0x30, 0, 0, 0, 0x30, 0, 1, 0, 0x30, 0, 2, 0}, 1);
    EXPECT_EQ(SignatureToDeviceNames(link->Prog().SignatureWord), names);
  }
}

TEST_F(LinkFixture, FlashBlocksFollowTheBlockSizeAndSkipErasedBlocks) {
  struct Case {
    const char* Product;
    std::uint16_t Page;
    int FilledBytes;  // the rest of the 32 KiB is 0xFF
    std::size_t Records;
    std::uint32_t Bytes;
  };
  // The record count is the filled size divided by the block: 32768 / 256 = 128 and 32768 / 512 =
  // 64. With page size 0 the blocks are 128 bytes, hence 256 records. 100 filled bytes need one
  // block of 512, and a blank image needs none.
  for (const Case& c : {Case{"USBQ7F Firmware v1.20", 128, 32768, 128, 256}, Case{"USBQ7F Firmware v1.10", 128, 32768, 64, 512},
                        Case{"USBQ7F Firmware v1.10", 0, 32768, 256, 128}, Case{"USBQ7F Firmware v1.10", 128, 100, 1, 512},
                        Case{"USBQ7F Firmware v1.20", 128, 0, 0, 0}}) {
    emu::EmulatedProgrammer& p = Start("ATmega328P", c.Product);
    Bytes image(32768, 0xFF);
    // Neighbouring values differ by 7, so a filled block is never wholly 0xFF and none is skipped
    // by chance.
    for (int i = 0; i < c.FilledBytes; ++i) image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 1);
    link->CODEBuf = image;
    link->CurrentCodeSize = 32768;
    EXPECT_TRUE(link->UsbProgramCODE(32768, c.Page));
    const auto writes = RecordsOf(p, 7);
    ASSERT_EQ(writes.size(), c.Records) << c.Product << " page " << c.Page;
    if (!writes.empty()) {
      EXPECT_EQ(Le(writes[0], 7, 2), c.Page);
      EXPECT_EQ(Le(writes.back(), 9, 2), c.Bytes);
    }
    EXPECT_TRUE(RecordsOf(p, 11).empty());
    // The skipped blocks match too, because the chip starts erased and reads 0xFF there.
    EXPECT_EQ(p.Chip.Flash, image);
    EXPECT_EQ(link->ProgressPos, 0u);
  }
}

TEST_F(LinkFixture, FlashWriteCommandLayoutAndContinuation) {
  emu::EmulatedProgrammer& p = Start();
  link->CodeWriteWait = 5;
  // Blocks of 256: written, written, skipped, written.
  Bytes image(1024, 0xFF);
  // Index 300 falls in block 1 (256 to 511) and 800 in block 3 (768 to 1023), so block 2 stays
  // blank.
  for (std::size_t i : {0u, 300u, 800u}) image[i] = 0x00;
  link->CODEBuf = image;
  ASSERT_TRUE(link->UsbProgramCODE(1024, 128));
  const auto w = RecordsOf(p, 7);
  ASSERT_EQ(w.size(), 3u);
  // One byte of the block is 0 and 255 are 0xFF: 255 * 255 = 65025 = 0xFE01, sent as 0x01, 0xFE.
  std::uint32_t sum = 0xFF * 255;
  // The bytes are command 7, the sum in two, the continuation flag, the address in three, the page
  // size in two, the byte count in two and the wait.
  EXPECT_EQ(w[0], (Bytes{7, static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8), 0, 0, 0, 0, 128, 0,
                         0x00, 0x01, 5}));
  // The flag is 1 because this block follows directly on the one just written.
  EXPECT_EQ(w[1][3], 1);
  EXPECT_EQ(Le(w[1], 4, 3), 256u);
  EXPECT_EQ(w[2][3], 0);  // after a skipped block
  EXPECT_EQ(Le(w[2], 4, 3), 768u);
}

TEST_F(LinkFixture, ExtendedAddressByteAboveOneHundredTwentyEightKiB) {
  struct Case {
    const char* Device;
    std::size_t Ext;
  };
  // The ATmega1280 ends at 0x20000, so its addresses fit without the extra byte; the ATmega2560
  // has a second half of 128 KiB.
  for (const Case& c : {Case{"ATmega2560", 1}, Case{"ATmega1280", 0}}) {
    emu::EmulatedProgrammer& p = Start(c.Device);
    const std::uint32_t size = Device(c.Device).FlashBytes;
    link->CurrentCodeSize = size;
    Bytes image(size);
    // The shift by 17 makes the two halves differ: address 0 holds 0 and 0x20000 holds 1. Writing
    // both halves to the same place would therefore show.
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i ^ (i >> 8) ^ (i >> 17));
    link->CODEBuf = image;
    ASSERT_TRUE(link->UsbProgramCODE(size, 256));
    EXPECT_EQ(p.Chip.Flash, image) << c.Device;
    Bytes back(size, 0);
    link->UsbReadCODE(size, back);
    EXPECT_EQ(back, image) << c.Device;
    const auto ext = RecordsOf(p, 11);
    ASSERT_EQ(ext.size(), 2 * c.Ext) << c.Device;  // once in the write, once in the read
    // Flash is addressed in words: byte address 0x20000 is word 0x10000, whose third byte is 1.
    for (const auto& r : ext) EXPECT_EQ(r, (Bytes{11, 1}));
    if (c.Ext) {
      // The byte goes right before the first block at 0x20000.
      const auto records = p.Records();
      const auto at = std::find(records.begin(), records.end(), Bytes{11, 1});
      ASSERT_NE(at + 1, records.end());
      EXPECT_EQ(Le(*(at + 1), 4, 3), 0x20000u);
    }
  }
}

TEST_F(LinkFixture, EepromGoesInPiecesOfSixtyFour) {
  for (const char* product : {"USBQ7F Firmware v1.10", "USBQ7F Firmware v1.20"}) {
    emu::EmulatedProgrammer& p = Start("ATmega328P", product);
    link->DataWriteWait = 4;
    Bytes data(1024, 0xFF);
    for (std::size_t i = 0; i < 512; ++i) data[i] = static_cast<std::uint8_t>(i * 3);
    link->DATABuf = data;
    ASSERT_TRUE(link->UsbProgramDATA(1024));
    const auto w = RecordsOf(p, 9);
    // 1024 / 64 = 16 with both firmware versions, whatever the block size.
    ASSERT_EQ(w.size(), 16u) << product;  // erased pieces too
    for (std::size_t i = 0; i < w.size(); ++i) {
      EXPECT_EQ(Le(w[i], 3, 2), i * 64);
      EXPECT_EQ(Le(w[i], 5, 2), 64u);
      EXPECT_EQ(w[i][7], 4);
    }
    EXPECT_EQ(p.Chip.Eeprom, data);
    Bytes back(1024, 0);
    link->UsbReadDATA(1024, back);
    EXPECT_EQ(back, data);
    // Reading uses whole blocks instead: 1024 / 512 = 2 records or 1024 / 256 = 4.
    EXPECT_EQ(RecordsOf(p, 10).size(), 1024u / link->BlockSize);
  }
}

TEST_F(LinkFixture, WritesCombineWithTheOldContents) {
  emu::EmulatedProgrammer& p = Start();
  Bytes first(256, 0x0F), second(256, 0xF0);
  link->CODEBuf = first;
  ASSERT_TRUE(link->UsbProgramCODE(256, 128));
  link->CODEBuf = second;
  ASSERT_TRUE(link->UsbProgramCODE(256, 128));
  // Programming can only clear bits: 0x0F & 0xF0 = 0x00.
  EXPECT_EQ(p.Chip.Flash[0], 0x00);
  // The enable goes first in the batch, since a chip outside programming mode ignores the erase.
  // CODEBuf still holds the second image, which now arrives as 0xF0.
  Isp({0xAC, 0x53, 0, 0, 0xAC, 0x80, 0, 0}, 1);
  ASSERT_TRUE(link->UsbProgramCODE(256, 128));
  EXPECT_EQ(p.Chip.Flash[0], 0xF0);
}

TEST_F(LinkFixture, BadSumsAreRetriedAndReportedAfterFiveTries) {
  struct Case {
    bool Eeprom;
    int Corrupt;
    bool Ok;
  };
  // Four damaged copies leave the fifth try good; five use up the tries. Flash and EEPROM follow
  // the same rule.
  for (const Case& c : {Case{false, 4, true}, Case{false, 5, false}, Case{true, 4, true}, Case{true, 5, false}}) {
    emu::EmulatedProgrammer& p = Start();
    Bytes image(512, 0x5A);
    link->CODEBuf = image;
    link->DATABuf = image;
    p.Faults.CorruptBlocks = c.Corrupt;
    const bool ok = c.Eeprom ? link->UsbProgramDATA(512) : link->UsbProgramCODE(512, 128);
    EXPECT_EQ(ok, c.Ok);
    EXPECT_EQ(link->AbortFlag, !c.Ok);
    const auto& memory = c.Eeprom ? p.Chip.Eeprom : p.Chip.Flash;
    if (c.Ok) {
      EXPECT_TRUE(prompt.Messages.empty());
      EXPECT_TRUE(std::equal(image.begin(), image.end(), memory.begin()));
    } else {
      ASSERT_EQ(prompt.Messages.size(), 1u);
      EXPECT_EQ(prompt.Messages[0].Text, c.Eeprom ? "USB Transfer error,\r\nDATA Memory Programming FAILED !"
                                              : ProgrammerLink::FlashFailureText());
      EXPECT_EQ(prompt.Messages[0].Caption, "Error");
      EXPECT_EQ(memory[0], 0xFF);  // the damaged block was never written
      // Five records are the five tries of the first block; the transfer stops there and sends no
      // second one.
      EXPECT_EQ(RecordsOf(p, c.Eeprom ? 9 : 7).size(), 5u);
    }
  }
}

TEST_F(LinkFixture, FailedBulkWritesAreRetriedAndNeverCountAsWritten) {
  for (const int failures : {2, 5}) {
    emu::EmulatedProgrammer& p = Start();
    Bytes image(512, 0x33);
    link->CODEBuf = image;
    p.Faults.FailWrites = failures;
    const bool ok = link->UsbProgramCODE(512, 128);
    if (failures < 5) {
      EXPECT_TRUE(ok);
      EXPECT_TRUE(std::equal(image.begin(), image.end(), p.Chip.Flash.begin()));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(link->AbortFlag);
      // The write command goes out after its block, so five failed bulk writes leave no record 7.
      // Sending it regardless would ask the programmer to write data it had not received.
      EXPECT_TRUE(RecordsOf(p, 7).empty());
      EXPECT_EQ(p.Chip.Flash[0], 0xFF);
      EXPECT_EQ(prompt.Messages.back().Text, ProgrammerLink::FlashFailureText());
    }
    // The flag stays set even when a later try succeeds, so it cannot tell failure from a repaired
    // transfer; the return value does.
    EXPECT_TRUE(link->DriverErrorFlag);
    EXPECT_EQ(prompt.Messages.front().Text,
              "Error in call to Device driver\r\nA device attached to the system is not functioning.");
  }
}

TEST_F(LinkFixture, EscapeStopsTheTransferAfterTheBlock) {
  emu::EmulatedProgrammer& p = Start();
  link->CurrentCodeSize = 32768;
  p.Faults.EscapeAfterBlock = 3;
  // Escape is played through AbortFlag, which stops the read between blocks: 3 of the 128 reads of
  // 256 bytes are made.
  p.Faults.OnEscape = [this] { link->AbortFlag = true; };
  Bytes back(32768, 0);
  link->UsbReadCODE(32768, back);
  EXPECT_EQ(RecordsOf(p, 8).size(), 3u);
  EXPECT_EQ(link->ProgressPos, 0u);
  // The flag stays set: the device form clears it.
  EXPECT_TRUE(link->AbortFlag);
}

TEST_F(LinkFixture, GccProgramImageIsWrittenAndReadBackUnchanged) {
  const auto dir = qb::test::ScratchFolder("proglink");
  {
    std::ofstream c(dir / "p.c");
    // The text has 31 characters, so i % 31 stays clear of the closing zero. PROGMEM puts the text
    // into flash, which makes it part of the image.
    c << "#include <avr/io.h>\n#include <avr/pgmspace.h>\n"
         "static const char text[] PROGMEM = \"the programmer link writes this\";\n"
         "volatile unsigned char sink;\n"
         "int main(void) { DDRB = 0xFF; for (unsigned i = 0;; ++i) { PORTB = pgm_read_byte(&text[i % 31]); "
         "sink = i; } }\n";
  }
  const std::string d = dir.string();
  // srec_cat fills the gaps with 0xFF up to 32768, so the image covers the whole flash and can be
  // compared with the read-back byte for byte. The three tools must be on the path, or the test
  // fails.
  const std::string cmd = "cd '" + d + "' && avr-gcc -mmcu=atmega328p -Os -o p.elf p.c && avr-objcopy -O ihex p.elf p.hex"
                          " && srec_cat p.hex -intel -fill 0xFF 0 32768 -o p.bin -binary";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(dir / "p.bin", std::ios::binary);
  const Bytes image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(image.size(), 32768u);
  ASSERT_NE(image[0], 0xFF);  // the reset vector

  emu::EmulatedProgrammer& p = Start();
  link->CurrentCodeSize = 32768;
  Isp({0xAC, 0x53, 0, 0, 0xAC, 0x80, 0, 0}, 1);
  link->CODEBuf = image;
  p.Faults.CorruptBlocks = 1;  // one damaged block on the way is sent again
  ASSERT_TRUE(link->UsbProgramCODE(32768, 128));
  Bytes back(32768, 0);
  link->UsbReadCODE(32768, back);
  EXPECT_EQ(back, image);
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST_F(LinkFixture, IdentityAndFirmwareChecks) {
  struct Case {
    std::uint32_t Firmware;
    const char* Name;
    bool Ok;
    std::vector<std::string> Messages;
  };
  // 0x0205080F passes and 0x0205080E does not, so the lower limit itself is allowed. The last case
  // gets both messages: a wrong name does not end the check before the version is looked at.
  const std::vector<Case> cases = {
      {0x0205080F, kProgrammerId, true, {}},
      {0xFFFFFFFF, kProgrammerId, true, {}},
      {0x0205080E, kProgrammerId, false, {"New firmware revision required."}},
      {0x02070A01, "Brancote prog - AVX", false, {"[Brancote prog - AVR] Not detected!"}},
      {0x01000000, "", false, {"[Brancote prog - AVR] Not detected!", "New firmware revision required."}}};
  for (const Case& c : cases) {
    emu::EmulatedProgrammer& p = Start();
    p.Firmware = c.Firmware;
    p.HardwareName = c.Name;
    EXPECT_EQ(link->CheckProgrammerFirmware(kProgrammerId, kLowestFirmware, 0xFFFFFFFF), c.Ok) << c.Firmware;
    EXPECT_EQ(link->FirmwareVersion, c.Firmware);
    EXPECT_EQ(link->HardwareName, c.Name);
    std::vector<std::string> shown;
    for (const auto& m : prompt.Messages) shown.push_back(m.Text);
    EXPECT_EQ(shown, c.Messages);
  }
  // Above the highest version.
  emu::EmulatedProgrammer& p = Start();
  p.Firmware = 0x03000000;
  EXPECT_FALSE(link->CheckProgrammerFirmware(kProgrammerId, kLowestFirmware, 0x02FFFFFF));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Firmware revision is higher than expected."});
}

TEST_F(LinkFixture, ProgrammerHasIdReadsTheInformationBlockInPieces) {
  struct Case {
    const char* Product;
    bool Present;
    const char* Identity;
    bool Ok;
    std::size_t Pieces;
  };
  // Pieces times block size is 1024 in both versions: 2 * 512 and 4 * 256. "AVR2" begins with the
  // right identity and still fails, so the whole string is compared. Without an information block
  // nothing is read.
  for (const Case& c : {Case{"USBQ7F Firmware v1.10", true, kProgrammerId, true, 2},
                        Case{"USBQ7F Firmware v1.20", true, kProgrammerId, true, 4},
                        Case{"USBQ7F Firmware v1.20", true, "Brancote prog - AVR2", false, 4},
                        Case{"USBQ7F Firmware v1.20", false, kProgrammerId, false, 0}}) {
    emu::EmulatedProgrammer& p = Start("ATmega328P", c.Product);
    p.InfoPresent = c.Present;
    p.InfoIdentity = c.Identity;
    EXPECT_EQ(link->ProgrammerHasId(kProgrammerId), c.Ok) << c.Identity;
    std::size_t pieces = 0;
    for (const auto& e : p.Log)
      if (e.What == emu::EmuEvent::SysRecord && e.Bytes[0] == 5) ++pieces;
    EXPECT_EQ(pieces, c.Pieces);
    if (c.Present) {
      std::vector<std::string> lines;
      link->ParseInfoBlock(lines);
      EXPECT_EQ(lines[0], "VERSION:$00010002");
      EXPECT_EQ(lines[1], std::string("STRING:") + c.Identity);
    }
  }
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST(ProgrammerTables, SignatureLookup) {
  struct Case {
    std::uint32_t Word;
    const char* Names;
  };
  // The low byte is ignored, as 0x1E9405FF shows; the three bytes above it must match, so
  // 0x1E950000 finds nothing.
  for (const Case& c : {Case{0x1E950F00, "ATmega328P:"}, Case{0x1E9405FF, "ATmega165:ATmega169:ATmega169P:"},
                        Case{0x1E940700, "ATmega165P:"},
                        Case{0x1E938100, "AT90PWM2:AT90PWM3:"}, Case{0x1E970200, "ATmega128:"},
                        Case{0x1E950000, "?"}, Case{0xFFFFFFFF, "?"}})
    EXPECT_EQ(SignatureToDeviceNames(c.Word), c.Names) << std::hex << c.Word;
  EXPECT_EQ(ProgrammerDevices().size(), 95u);
}

TEST(ProgrammerTables, DeviceMemoriesComeFromTheDeviceHeaders) {
  const DeviceInfo* m328p = FindProgrammerDevice("ATmega328P");
  ASSERT_NE(m328p, nullptr);
  EXPECT_EQ(m328p->FlashBytes, 32768u);
  EXPECT_EQ(m328p->EepromBytes, 1024u);
  EXPECT_EQ(m328p->PageBytes, 128u);
  EXPECT_EQ(m328p->FuseBytes, 3u);
  EXPECT_EQ(FindProgrammerDevice("ATmega2560")->FlashBytes, 262144u);
  EXPECT_EQ(FindProgrammerDevice("AT90S2313")->PageBytes, 0u);
  EXPECT_EQ(FindProgrammerDevice("ATtiny13")->FuseBytes, 2u);
  // The PB devices take the memories of the headers named in devices.txt.
  EXPECT_EQ(FindProgrammerDevice("ATmega328PB")->FlashBytes, 32768u);
  EXPECT_EQ(FindProgrammerDevice("ATmega324PB")->EepromBytes, 1024u);
  // The fuse bits by the names of the header, low, high and extended byte.
  const DeviceInfo* m16 = FindProgrammerDevice("ATmega16");
  // The indexes are fuse byte and bit. A bit without a name holds a null pointer, so callers must
  // check before using it as text.
  EXPECT_STREQ(m16->FuseBitNames[0][7], "BODLEVEL");
  EXPECT_STREQ(m16->FuseBitNames[1][4], "CKOPT");
  EXPECT_EQ(m16->FuseBitNames[2][0], nullptr);
  EXPECT_STREQ(FindProgrammerDevice("ATmega644P")->FuseBitNames[2][0], "BODLEVEL0");
  EXPECT_STREQ(FindProgrammerDevice("ATtiny441")->FuseBitNames[2][1], "BODACT0");
  EXPECT_EQ(FindProgrammerDevice("ATtiny441")->FuseBitNames[0][5], nullptr);
  EXPECT_STREQ(FindProgrammerDevice("ATtiny12")->FuseBitNames[0][4], "RSTDISBL");
}

TEST_F(LinkFixture, SpiClockDivider) {
  MakeLink();
  const std::uint32_t factors[] = {64, 48, 40, 32, 8};
  // The values fit 2 * factor / MHz - 5: 2 * 64 / 8 - 5 = 11, and 2 * 48 / 1 - 5 = 91. Factor 8 at
  // 8 MHz would give -3 and comes out as 1.
  const std::uint8_t at8[] = {11, 7, 5, 3, 1};
  const std::uint8_t at1[] = {123, 91, 75, 59, 11};
  for (std::size_t i = 0; i < 5; ++i) {
    link->TargetClockMHz = 8.0;
    EXPECT_EQ(link->SpiClockDivider(factors[i]), at8[i]) << factors[i];
    link->TargetClockMHz = 1.0;
    EXPECT_EQ(link->SpiClockDivider(factors[i]), at1[i]) << factors[i];
  }
}

}  // namespace
}  // namespace test_transfers
}  // namespace qb::programmer::test
