// Read, verify, write and erase of the ATmega328P form on the emulated
// programmer, checked in the emulated chip and in the records and
// serial-programming instructions the programmer received.
#include <gtest/gtest.h>

#include "programmer/core/buffers/hex_file.h"
#include "tests/programmer_core/prog_fixture.h"
#include "tests/support/run_tool.h"

namespace qb::programmer::test {
namespace test_operations {
namespace {

// Runs the read, write and erase operations of a device form against the emulated chip and checks
// both ends: the chip's memories and the batches and records that got there. SetUp gives the chip
// the fuses that an erase leaves behind, so seeing the erase's own fuse write takes other starting
// values. The first byte of a record tells the transfers apart: 8 and 10 read flash and EEPROM, 7
// and 9 write them. Faults strike at a chosen block, when the OnEscape hook runs, and so hit a
// known step of an operation.
class Operations : public ProgFixture {
 protected:
  void SetUp() override {
    ProgFixture::SetUp();
    Attach();
    form = &MakeForm();
    chip().Fuses = {0x62, 0xD9, 0xFF};
  }
  emu::EmulatedChip& chip() { return programmer->Chip; }
  // Only the memories named are programmed.
  void WriteOnly(bool code, bool data, bool lock, bool fuse) {
    state->WriteCODE = code;
    state->WriteDATA = data;
    state->WriteLOCK = lock;
    state->WriteFUSE = fuse;
  }
  TDeviceForm* form = nullptr;
};

TEST_F(Operations, WriteWithOnlyLockErasesWritesDefaultFusesThenTheLock) {
  chip().Fuses = {0xE2, 0xDE, 0xFD};
  chip().Flash[0] = 0x12;
  WriteOnly(false, false, true, false);
  // LB at index 2 gives the bits 00 and BLB1 at index 1 gives 10; with BLB0 and the two unused
  // bits left at ones the lock byte is 1110 1100, which is 0xEC.
  form->ComboBox("ComboBox_LB")->UserSelect(2);
  form->ComboBox("ComboBox_BLB1")->UserSelect(1);
  EXPECT_TRUE(form->ProgramDevice());
  const std::vector<Bytes> writes = [&] {
    std::vector<Bytes> w;
    // 0xAC starts the writing instructions; the second byte 0x53 is Programming Enable, which is
    // left out because it changes no memory. What stays is the erase, fuse and lock writes, in the
    // order sent.
    for (const Bytes& b : IspBatches())
      if (!b.empty() && b[0] == 0xAC && b[1] != 0x53) w.push_back(b);
    return w;
  }();
  ASSERT_EQ(writes.size(), 3u);
  // The erase has to come first, since chip erase also clears the lock bits and would undo a lock
  // written before it.
  EXPECT_EQ(writes[0], (Bytes{0xAC, 0x80, 0x00, 0x00}));
  EXPECT_EQ(writes[1], (Bytes{0xAC, 0xA0, 0x00, 0x62, 0xAC, 0xA8, 0x00, 0xD9, 0xAC, 0xA4, 0x00, 0xFF}));
  EXPECT_EQ(writes[2], (Bytes{0xAC, 0xE0, 0x00, 0xEC}));
  EXPECT_EQ(chip().Fuses, (std::array<std::uint8_t, 3>{0x62, 0xD9, 0xFF}));
  EXPECT_EQ(chip().Lock, 0xEC);
  EXPECT_EQ(chip().Flash[0], 0xFF);
  // Nothing but the erase touched flash and EEPROM.
  EXPECT_EQ(CountRecords({7}) + CountRecords({9}), 0u);
  EXPECT_EQ(form->Label_DevStatus.Caption(), "Idle");
  EXPECT_EQ(form->Label_DevType.Caption(), "ATmega328P");
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(bus.OpenHandles(), 0);
}

TEST_F(Operations, EraseLeavesTheDefaultFuses) {
  chip().Fuses = {0xFF, 0xDE, 0xFD};
  chip().Eeprom[5] = 0x00;
  form->EraseDevice();
  EXPECT_EQ(chip().Fuses, (std::array<std::uint8_t, 3>{0x62, 0xD9, 0xFF}));
  EXPECT_EQ(chip().Eeprom[5], 0xFF);
  EXPECT_EQ(form->Label_DevStatus.Caption(), "Idle");
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST_F(Operations, ReadFillsBuffersAndControls) {
  // The last byte of the 32 KB flash and, below, of the 1 KB EEPROM, so a read that ends early is
  // noticed.
  chip().Flash[0x7FFF] = 0x42;
  chip().Eeprom[0x3FF] = 0x24;
  chip().Fuses = {0xFF, 0xDE, 0xFD};
  chip().Lock = 0xFC;
  form->ReadDevice();
  EXPECT_EQ(state->Buffers.CODEBuf[0x7FFF], 0x42);
  EXPECT_EQ(state->Buffers.DATABuf[0x3FF], 0x24);
  // The three fuse bytes are packed with the low one lowest: extended 0xFD, high 0xDE, low 0xFF.
  // The one lock byte 0xFC has its upper byte filled with ones.
  EXPECT_EQ(form->FuseBitsFromUI(), 0xFDDEFFu);
  EXPECT_EQ(form->LockBitsFromUI(), 0xFFFCu);
  EXPECT_EQ(form->Label_DevStatus.Caption(), "Idle");
  EXPECT_TRUE(form->GroupBox_FUSE.Enabled());
}

TEST_F(Operations, FailedFuseReadLeavesTheControls) {
  chip().Fuses = {0xFF, 0xDE, 0xFD};
  // The lock and fuse batch is refused five times over.
  programmer->Faults.EscapeAfterBlock = 128 + 4;  // after the last EEPROM block (256 bytes each)
  programmer->Faults.OnEscape = [&] { programmer->Faults.FailStatuses = 5; };
  form->ReadDevice();
  EXPECT_TRUE(Shown("USB Transfer error !"));
  EXPECT_EQ(form->FuseBitsFromUI(), 0xFFD962u);
  EXPECT_EQ(form->Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->IsOpen());
}

TEST_F(Operations, TargetThatNeverEchoesIsGivenUpAfter32Tries) {
  chip().EchoFromTry = 0;
  EXPECT_FALSE(form->ProgramDevice());
  EXPECT_EQ(CountBatches({0xAC, 0x53}), 32u);
  EXPECT_EQ(CountRecords({6, 0}), 32u);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Can not synchronize device with programmer."});
  EXPECT_FALSE(link->IsOpen());
  EXPECT_TRUE(form->GroupBox_LOCK.Enabled());
  // A chip that echoes at the third try is taken.
  prompt.Messages.clear();
  chip().EchoFromTry = 3;
  // The tries counted in the first part are cleared, so that the third try is counted from this
  // erase.
  chip().EnableTries = 0;
  form->EraseDevice();
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST_F(Operations, AnotherChipBringsTheQuestion) {
  programmer = &bus.Attach(*FindProgrammerDevice("ATmega328"));
  bus.Unplug(bus.Programmer(0));
  link->ProcessMessages();
  prompt.Answers = {IDNO};
  form->ReadDevice();
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Text, "Device detected [ATmega328:] is not ATmega328P\r\nContinue anyway ?");
  EXPECT_EQ(prompt.Messages[0].Caption, "Warning !");
  EXPECT_EQ(form->Label_DevType.Caption(), "Unknown");
  EXPECT_EQ(CountRecords({8}), 0u);
  EXPECT_FALSE(link->IsOpen());
  // The question is asked in log mode too, and Yes goes on.
  link->LogMode = true;
  prompt.Answers = {IDYES};
  form->ReadDevice();
  EXPECT_EQ(prompt.Messages.size(), 2u);
  EXPECT_GT(CountRecords({8}), 0u);
}

TEST_F(Operations, FirmwareDecidesBrownOutQueryAndModeByte) {
  // The version is shown byte by byte in decimal, so 0x0A becomes 10. One step higher, at
  // 0x02070A01, the form asks for the brown-out state with {1, 4} and sends {4, 3} in place of {4,
  // 4}.
  programmer->Firmware = 0x02070A00;
  form->EraseDevice();
  EXPECT_EQ(CountRecords({4, 4}), 1u);
  EXPECT_EQ(CountRecords({1, 4}), 0u);
  EXPECT_EQ(state->StatusPanel[2], " HW:  Brancote prog - AVR   v02.07.10.00");
  programmer->Log.clear();
  programmer->Firmware = 0x02070A01;
  programmer->BrownOut = 1;
  form->EraseDevice();
  EXPECT_EQ(CountRecords({1, 4}), 1u);
  EXPECT_EQ(CountRecords({4, 3}), 1u);
  EXPECT_EQ(CountRecords({4, 4}), 0u);
  EXPECT_EQ(CountRecords({5, 7}), 1u);  // SPI timing 7 for the factor 48 at 8 MHz
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].Caption, "Warning");
  EXPECT_EQ(prompt.Messages[0].Text.substr(0, 48), "Brown-out Reset occurred during last operation!\r");
}

TEST_F(Operations, EscapeDuringFlashReadEndsIdleWithoutDataRead) {
  programmer->Faults.EscapeAfterBlock = 3;
  programmer->Faults.OnEscape = [&] { link->AbortFlag = true; };
  form->ReadDevice();
  EXPECT_EQ(CountRecords({8}), 3u);
  EXPECT_EQ(CountRecords({10}), 0u);
  EXPECT_EQ(form->Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->AbortFlag);
  EXPECT_FALSE(link->IsOpen());
}

TEST_F(Operations, EscapeDuringPreservingReadLeavesTheChipUntouched) {
  chip().Flash[0x100] = 0x5A;
  chip().Eeprom[0x200] = 0xA5;
  chip().Fuses = {0xFF, 0xDE, 0xFD};
  // With this set, the EEPROM is read before the erase and written back after it. An abort after 2
  // of the 4 blocks leaves the copy incomplete, so erasing then would lose data.
  state->PreserveDATA = true;
  programmer->Faults.EscapeAfterBlock = 2;
  programmer->Faults.OnEscape = [&] { link->AbortFlag = true; };
  EXPECT_FALSE(form->ProgramDevice());
  EXPECT_EQ(CountBatches({0xAC, 0x80, 0x00, 0x00}), 0u);
  EXPECT_EQ(chip().Flash[0x100], 0x5A);
  EXPECT_EQ(chip().Eeprom[0x200], 0xA5);
  EXPECT_EQ(chip().Fuses, (std::array<std::uint8_t, 3>{0xFF, 0xDE, 0xFD}));
  EXPECT_EQ(form->Label_DevStatus.Caption(), "Idle");
  // Erase takes the same road.
  programmer->Faults.EscapeAfterBlock = programmer->Faults.EscapeAfterBlock + 1;
  form->EraseDevice();
  EXPECT_EQ(chip().Flash[0x100], 0x5A);
  // Without an abort the EEPROM survives the erase through the copy.
  programmer->Faults.OnEscape = nullptr;
  form->EraseDevice();
  EXPECT_EQ(chip().Flash[0x100], 0xFF);
  EXPECT_EQ(chip().Eeprom[0x200], 0xA5);
}

TEST_F(Operations, FuseListWithoutSelectionRefusesTheFuseStep) {
  // -1 means no selection, for which there is no fuse value; the erase still runs and writes its
  // defaults before the fuse step is refused.
  form->ComboBox("ComboBox_CKSEL")->SetItemIndex(-1);
  WriteOnly(false, false, false, true);
  EXPECT_FALSE(form->ProgramDevice());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kFuseSelectionMissing});
  EXPECT_EQ(chip().Fuses, (std::array<std::uint8_t, 3>{0x62, 0xD9, 0xFF}));
  // Only the erase's default fuses went out.
  EXPECT_EQ(CountBatches({0xAC, 0xA0, 0x00, 0x62, 0xAC, 0xA8, 0x00, 0xD9, 0xAC, 0xA4, 0x00, 0xFF}), 1u);
  EXPECT_EQ(form->Label_DevStatus.Caption(), "Idle");
  // With a selection the fuses of the editors are written.
  form->ComboBox("ComboBox_CKSEL")->UserSelect(15);
  prompt.Messages.clear();
  EXPECT_TRUE(form->ProgramDevice());
  EXPECT_EQ(chip().Fuses[0], 0x6F);
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST_F(Operations, FailedEraseBatchFailsTheWrite) {
  chip().Flash[0] = 0x00;
  state->PreserveDATA = true;
  std::fill_n(state->Buffers.CODEBuf.begin(), 16, 0x00);
  // After the last block of the preserving EEPROM read (four blocks of 256
  // bytes), the programmer refuses the next batch, the erase, five times.
  programmer->Faults.EscapeAfterBlock = 4;
  programmer->Faults.OnEscape = [&] { programmer->Faults.FailStatuses = 5; };
  EXPECT_FALSE(form->ProgramDevice());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"USB Transfer error !"});
  // Erase and write together would also end in 0x00 here, as the buffer holds zeros; the next
  // check, no flash write record, rules that out.
  EXPECT_EQ(chip().Flash[0], 0x00);
  EXPECT_EQ(CountRecords({7}), 0u);
  EXPECT_EQ(form->Label_DevStatus.Caption(), "Idle");
  EXPECT_FALSE(link->IsOpen());
}

TEST_F(Operations, ExceptionFromTheLinkEndsThroughRecoverFromError) {
  // The programmer stops answering in the middle of the flash write.
  std::fill_n(state->Buffers.CODEBuf.begin(), 4096, 0x00);
  programmer->Faults.EscapeAfterBlock = 2;
  programmer->Faults.OnEscape = [&] { programmer->Faults.WithholdReply = true; };
  // The form lets the exception through with its lock group still disabled; RecoverFromError then
  // enables the groups and leaves the link closed.
  EXPECT_THROW(form->ProgramDevice(), EInvalidStartUser);
  EXPECT_FALSE(form->GroupBox_LOCK.Enabled());
  form->RecoverFromError();
  EXPECT_TRUE(form->GroupBox_LOCK.Enabled());
  EXPECT_TRUE(form->GroupBox_FUSE.Enabled());
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(form->Label_DevStatus.Caption(), "Programming CODE");
}

}  // namespace
}  // namespace test_operations
}  // namespace qb::programmer::test
