// The command queues: sending, reply decoding, bulk reads, and the faults
// that end a run.
#include <gtest/gtest.h>

#include "link_fixture.h"

namespace qb::programmer::test {
namespace test_command_queue {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The second argument of UsbCmdAdd is the number of reply bytes and the third the number of bulk
// bytes to expect. With both at zero the run sends the records in the order they were added and
// asks for nothing back, so the log has two entries. UsbCmdExecute empties the queue when it is
// done.
TEST_F(LinkFixture, RecordsWithoutRepliesAreSentWithoutReads) {
  emu::EmulatedProgrammer& p = Start();
  p.Log.clear();
  link->UsbCmdAdd(std::string{2, 4, 0, 1, 0, 0, 0}, 0, 0);
  link->UsbCmdAdd(std::string{4, 9}, 0, 0);
  link->UsbCmdExecute();
  ASSERT_EQ(p.Log.size(), 2u);
  EXPECT_EQ(p.Log[0].What, emu::EmuEvent::Record);
  EXPECT_EQ(p.Log[0].Bytes, (Bytes{2, 4, 0, 1, 0, 0, 0}));
  EXPECT_EQ(p.Log[1].Bytes, (Bytes{4, 9}));
  EXPECT_TRUE(link->ProgQueue().Records.empty());
  // An empty queue returns at once.
  link->UsbCmdExecute();
  EXPECT_EQ(p.Log.size(), 2u);
}

TEST_F(LinkFixture, ResultBytesAreTakenInStringOrder) {
  emu::EmulatedProgrammer& p = Start();
  p.BrownOut = 1;
  // Preset so that the 0 found below must come from the reply.
  link->Prog().Status5 = 0x77;
  // One record holds two sub-commands, {5, 3} and {1, 4}; the first reply byte goes to Status5 and
  // the second to BrownOutFlag.
  link->UsbCmdAdd(std::string{5, 3, 1, 4}, 2, 0);
  link->UsbCmdExecute();
  EXPECT_EQ(link->Prog().Status5, 0);
  EXPECT_EQ(link->Prog().BrownOutFlag, 1);
}

TEST_F(LinkFixture, VersionThenNameFillBothAndTheNameIsClearedFirst) {
  emu::EmulatedProgrammer& p = Start();
  p.HardwareName = "short";
  p.Firmware = 0x02070A01;
  // The name fills 5 of the 28 bytes; unless the field is cleared first, the Xs would remain
  // behind it.
  link->Prog().HardwareNameBytes.fill('X');
  link->UsbCmdAdd(std::string{16, 2}, 4, 0);
  link->UsbCmdAdd(std::string{16, 1}, 28, 0);
  link->UsbCmdExecute();
  EXPECT_EQ(link->ProgrammerFirmwareVersion(), 0x02070A01u);
  EXPECT_EQ(link->ProgrammerNameText(), "short");
  for (std::size_t i = 5; i < 28; ++i) EXPECT_EQ(link->Prog().HardwareNameBytes[i], 0) << i;
}

TEST_F(LinkFixture, LateBulkDataLeaveTheReadShortButDone) {
  struct Case {
    bool System;
    double Delay;
    bool Complete;
  };
  // The delays lie on both sides of the wait limits: between 3 and 5 seconds for the programming
  // queue, between 0.5 and 1.6 for the system queue.
  for (const Case& c : {Case{false, 3.0, true}, Case{false, 5.0, false}, Case{true, 0.5, true}, Case{true, 1.6, false}}) {
    emu::EmulatedProgrammer& p = Start();
    p.Chip.Flash[0] = 0x12;
    p.Faults.BulkDelay = c.Delay;
    const double start = clock.Now();
    if (c.System) {
      link->Sys().InfoBlock.fill(0xFF);
      link->UsbSysCmdAdd(std::string{5, 0}, 0, 256);
      link->UsbSysCmdExecute();
      EXPECT_EQ(link->Sys().InfoBlock[4] == 5, c.Complete) << c.Delay;
      // The position moves on by the full 256 bytes even when the data came too late.
      EXPECT_EQ(link->Sys().InfoPos, 256u);
      EXPECT_LT(clock.Now() - start, 2.0);
    } else {
      // The last two bytes are the length, low byte first: 0, 1 is 256, the same as the bulk
      // count.
      link->UsbCmdAdd(std::string{8, 0, 0, 0, 0, 1}, 0, 256);
      link->UsbCmdExecute();  // no exception: the read counts as done
      EXPECT_EQ(link->Prog().CodeReadData[0] == 0x12, c.Complete) << c.Delay;
      EXPECT_LT(clock.Now() - start, 5.0);
    }
    EXPECT_TRUE(prompt.Messages.empty());
  }
}

TEST_F(LinkFixture, UnknownSubCommandEndsTheRunWithAnEmptyQueue) {
  emu::EmulatedProgrammer& p = Start();
  p.Log.clear();
  // An unknown first sub-command, an unknown one behind a valid {1, 1}, and a 7 with two bytes
  // after it.
  for (const std::string& bad : {std::string{0x11}, std::string{1, 1, 0x40}, std::string{7, 0, 0}}) {
    link->UsbCmdAdd(bad, 1, 0);
    link->UsbCmdAdd(std::string{4, 1}, 0, 0);
    try {
      link->UsbCmdExecute();
      ADD_FAILURE() << "no fault";
    } catch (const EInvalidStartUser& e) {
      EXPECT_STREQ(e.what(), "Send Command Fault!");
    }
    EXPECT_TRUE(link->ProgQueue().Records.empty());
  }
  // The log covers all three rounds: neither the valid {1, 1} nor the {4, 1} queued behind was
  // sent, so a record is checked before it goes out.
  EXPECT_TRUE(p.Log.empty());  // nothing went out
  EXPECT_EQ(MessageTexts(), std::vector<std::string>(3, "Send Command Fault!"));
  EXPECT_TRUE(link->DriverErrorFlag);
  // The system queue ends its run quietly, but reports it all the same.
  link->UsbSysCmdAdd(std::string{7}, 1, 0);
  link->UsbSysCmdExecute();
  EXPECT_TRUE(link->SysQueue().Records.empty());
  EXPECT_EQ(prompt.Messages.size(), 4u);
}

TEST_F(LinkFixture, AppendingBeyondTheCapacityFaults) {
  Start();
  // Fills the queue to its last place; the next append faults and empties it instead of leaving it
  // full.
  for (std::size_t i = 0; i < kQueueCapacity; ++i) link->UsbCmdAdd(std::string{4, 0}, 0, 0);
  EXPECT_THROW(link->UsbCmdAdd(std::string{4, 0}, 0, 0), EInvalidStartUser);
  EXPECT_TRUE(link->ProgQueue().Records.empty());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Send Command Fault!"});
}

TEST_F(LinkFixture, WithheldReplyTimesOutAfterEightTicksAndIsReportedWithoutErrorCode) {
  emu::EmulatedProgrammer& p = Start();
  p.Faults.WithholdReply = true;
  ASSERT_EQ(bus.LastError(), 0u);
  const double start = clock.Now();
  try {
    link->UsbCmdAdd(std::string{1, 1}, 1, 0);
    link->UsbCmdAdd(std::string{4, 0}, 0, 0);
    link->UsbCmdExecute();
    ADD_FAILURE() << "no fault";
  } catch (const EInvalidStartUser& e) {
    EXPECT_STREQ(e.what(), "Receive Data EP2 Fault!");
  }
  // Eight ticks of 250 ms; the fake clock moves 10 ms per event pump.
  const double waited = clock.Now() - start;
  EXPECT_GE(waited, 2.0);
  EXPECT_LT(waited, 2.05);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Device's response is timeout !"});
  EXPECT_TRUE(link->DriverErrorFlag);
  EXPECT_TRUE(link->ProgQueue().Records.empty());
  EXPECT_EQ(RecordsOf(p, 4).size(), 0u);
}

TEST_F(LinkFixture, FailingRequestsRaiseAndReport) {
  struct Case {
    std::uint32_t Code;
    std::uint32_t Error;
    const char* Fault;
    const char* Message;
  };
  for (const Case& c : {Case{IOCTL_PROG_COMMAND, 31, "Send Command Fault!",
                             "Error in call to Device driver\r\nA device attached to the system is not functioning."},
                        Case{IOCTL_PROG_COMMAND, 0, "Send Command Fault!", "Error in call to Device driver"},
                        Case{IOCTL_PROG_REPLY, 0, "Receive Data EP2 Fault!", "Error in call to Device driver"},
                        Case{IOCTL_TRANSFER_SIZE, 0, "Receive Data EP3 Fault!", "Error in call to Device driver"}}) {
    // A fresh link per case, so the messages and DriverErrorFlag of the case before do not count.
    emu::EmulatedProgrammer& p = Start();
    p.Faults.FailIoctl = c.Code;
    p.Faults.FailIoctlAt = 1;
    p.Faults.FailIoctlError = c.Error;
    // One record that needs all three requests: the send, one reply byte for {1, 1} and four bulk
    // bytes for the read of length 4. The cases make them fail in turn.
    link->UsbCmdAdd(std::string{1, 1, 8, 0, 0, 0, 4, 0}, 1, 4);
    link->UsbCmdAdd(std::string{4, 0}, 0, 0);
    try {
      link->UsbCmdExecute();
      ADD_FAILURE() << c.Fault;
    } catch (const EInvalidStartUser& e) {
      EXPECT_STREQ(e.what(), c.Fault);
    }
    EXPECT_TRUE(link->ProgQueue().Records.empty());
    EXPECT_TRUE(link->DriverErrorFlag);
    ASSERT_EQ(prompt.Messages.size(), 1u) << c.Fault;
    EXPECT_EQ(prompt.Messages[0].Text, c.Message);
  }
}

TEST_F(LinkFixture, RunOnAClosedProgrammerOnlyEmptiesTheQueue) {
  emu::EmulatedProgrammer& p = Start();
  link->CloseDevice();
  // Cleared after closing, so whatever the log gets from here on would come from the queues.
  p.Log.clear();
  link->UsbCmdAdd(std::string{1, 1}, 1, 0);
  link->UsbCmdExecute();
  link->UsbSysCmdAdd(std::string{6}, 1, 0);
  link->UsbSysCmdExecute();
  EXPECT_TRUE(p.Log.empty());
  EXPECT_TRUE(link->ProgQueue().Records.empty());
  EXPECT_TRUE(link->SysQueue().Records.empty());
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST_F(LinkFixture, UnpluggingMidOperationEndsItWithTheQueueFault) {
  emu::EmulatedProgrammer& p = Start();
  link->CurrentCodeSize = 32768;
  // 32768 bytes in blocks of 256 take 128 read records, so unplugging after 3 falls well inside
  // the read.
  p.Faults.UnplugAfterRecords = 3;
  std::vector<std::uint8_t> buffer(32768, 0);
  EXPECT_THROW(link->UsbReadCODE(32768, buffer), EInvalidStartUser);
  EXPECT_TRUE(link->DriverErrorFlag);
  EXPECT_FALSE(link->IsOpen());  // the refresh closed it
  EXPECT_TRUE(link->Devices().empty());
  EXPECT_EQ(bus.OpenHandles(), 0);
}

}  // namespace
}  // namespace test_command_queue
}  // namespace qb::programmer::test
