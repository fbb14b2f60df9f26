// The device list, opening and closing, reply reads and driver errors.
#include <gtest/gtest.h>

#include "link_fixture.h"

namespace qb::programmer::test {
namespace test_device_link {
namespace {

TEST_F(LinkFixture, BlockSizeFollowsTheFirmwareInTheProductString) {
  struct Case {
    const char* Product;
    std::uint32_t Block;
  };
  // The two strings that give 256 carry v1.20 and v2.00. The short form v1.2 gets 512 like v1.10,
  // and so does a string with no version in it.
  for (const Case& c : {Case{"USBQ7F Firmware v1.10 (full speed)", 512}, Case{"USBQ7F Firmware v1.20 (full speed)", 256},
                        Case{"USBQ7F Firmware v2.00", 256}, Case{"USBQ7F", 512}, Case{"USBQ7F Firmware v1.2", 512}}) {
    emu::EmulatedUsbBus b(clock);
    b.Attach(Device("ATmega328P")).Product = c.Product;
    ProgrammerLink l(b, clock, pump, prompt);
    // The device list is filled while messages are processed, so this must run before OpenDevice.
    l.ProcessMessages();
    ASSERT_TRUE(l.OpenDevice()) << c.Product;
    EXPECT_EQ(l.BlockSize, c.Block) << c.Product;
    l.CloseDevice();
    EXPECT_EQ(b.OpenHandles(), 0);
  }
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST_F(LinkFixture, NewestProgrammerIsListedFirstAndTheOpenFollowsTheSelection) {
  emu::EmulatedProgrammer& older = bus.Attach(Device("ATmega328P"), "path-old");
  emu::EmulatedProgrammer& newer = bus.Attach(Device("ATmega328P"), "path-new");
  older.Stamp = {2025, 3, 1, 10, 0, 0, 0, 0};
  // The first field decides the order here: 2026 sorts before 2025.
  newer.Stamp = {2026, 5, 2, 9, 30, 0, 0, 0};
  older.Serial = "A1";
  MakeLink();
  // The first refresh learns the stamps; the list is sorted by them from the
  // next refresh (the next device notice) on.
  EXPECT_EQ(link->Devices()[0].Path, "path-old");
  link->Refresh();
  ASSERT_EQ(link->Devices().size(), 2u);
  EXPECT_EQ(link->Devices()[0].Path, "path-new");
  EXPECT_EQ(link->Devices()[1].Description, "USBQ7F Firmware v1.20   - A1");
  // The selection stays with the record it was on, wherever the sort put it.
  EXPECT_EQ(link->SelectedDeviceIndex(), 1);
  // The open uses the selected index 1, not the head of the list, so it reaches the older
  // programmer.
  ASSERT_TRUE(link->OpenDevice());
  EXPECT_EQ(link->OpenPath(), "path-old");
  link->CloseDevice();
  link->ListBox_DevicesClick(0);
  link->Refresh();
  EXPECT_EQ(link->SelectedDeviceIndex(), 0);
  ASSERT_TRUE(link->OpenDevice());
  EXPECT_EQ(link->OpenPath(), "path-new");
}

TEST_F(LinkFixture, WithoutProgrammerOpenFailsSilently) {
  MakeLink();
  EXPECT_TRUE(link->Devices().empty());
  EXPECT_FALSE(link->OpenDevice());
  EXPECT_TRUE(prompt.Messages.empty());
  // Having nothing to open is not a driver error: no flag and no message, unlike a failing open
  // step.
  EXPECT_FALSE(link->DriverErrorFlag);
  EXPECT_EQ(link->DriverVersionText(), "WDM Internal Version: 0.00.00000");
}

TEST_F(LinkFixture, UnpluggingClosesAtTheNextRefreshAndArrivalListsAgain) {
  emu::EmulatedProgrammer& p = Start();
  int refreshes = 0;
  link->OnDevicesChanged = [&] { ++refreshes; };
  bus.Unplug(p);
  // The unplug is handled here: one refresh empties the list and closes the open handle.
  link->ProcessMessages();
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(link->Devices().empty());
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(bus.OpenHandles(), 0);
  EXPECT_FALSE(link->OpenDevice());
  bus.Attach(Device("ATmega328P"));
  link->ProcessMessages();
  EXPECT_EQ(link->Devices().size(), 1u);
  EXPECT_TRUE(link->OpenDevice());
}

TEST_F(LinkFixture, DriverVersionText) {
  emu::EmulatedProgrammer& p = bus.Attach(Device("ATmega328P"));
  // The text splits the word into top byte, next byte and low 16 bits, written with 1, 2 and 5
  // digits: 0x01020003 gives 1.02.00003.
  p.DriverVersion = 1u << 24 | 2u << 16 | 3u;
  MakeLink();
  EXPECT_EQ(link->DriverVersionText(), "WDM Internal Version: 1.02.00003");
}

TEST_F(LinkFixture, OpenFailuresNameTheStepAndCloseWhatWasOpened) {
  for (int step = 1; step <= 3; ++step) {
    emu::EmulatedUsbBus b(clock);
    b.Attach(Device("ATmega328P")).Faults.FailOpenStep = step;
    ScriptedPrompt pr;
    ProgrammerLink l(b, clock, pump, pr);
    l.ProcessMessages();
    EXPECT_FALSE(l.OpenDevice());
    ASSERT_EQ(pr.Messages.size(), 1u);
    // The step number follows the full stop directly, as in "installed.2". The single message and
    // the handle count of 0 show that the open stops at the failing step and closes what earlier
    // steps had opened.
    EXPECT_EQ(pr.Messages[0].Text,
              "Can not communicate with hardware !\r\n\r\nPlease ensure that device is attached to USB bus\r\n"
              "and that the drivers are correctly installed." +
                  std::to_string(step) + "\r\nThe system cannot find the file specified.");
    EXPECT_EQ(pr.Messages[0].Caption, "Error");
    EXPECT_TRUE(l.DriverErrorFlag);
    EXPECT_FALSE(l.IsOpen());
    EXPECT_EQ(b.OpenHandles(), 0);
  }
}

TEST_F(LinkFixture, OpenSetsUpTheDriverAndPauses) {
  emu::EmulatedProgrammer& p = bus.Attach(Device("ATmega328P"));
  MakeLink();
  const double before = clock.Now();
  ASSERT_TRUE(link->OpenDevice());
  EXPECT_GT(clock.Now() - before, 0.2);
  EXPECT_EQ(p.TransferSize, 32u);
  // A failing set-up request closes the programmer again.
  p.Faults.FailIoctl = IOCTL_TRANSFER_SIZE;
  p.Faults.FailIoctlAt = 1;
  // The programmer has to be closed first so that the next open runs the set-up requests again.
  link->CloseDevice();
  EXPECT_FALSE(link->OpenDevice());
  EXPECT_EQ(bus.OpenHandles(), 0);
  EXPECT_EQ(MessageTexts().back(), "Error in call to Device driver\r\nA device attached to the system is not functioning.");
}

TEST_F(LinkFixture, InfoBlockLines) {
  MakeLink();
  auto& b = link->Sys().InfoBlock;
  // The 0xFF bytes yield no lines, so the first parse gives the version alone. It is stored low
  // byte first: 02 01 00 00 reads as 0x00000102.
  b.fill(0xFF);
  b[0] = 0x02;
  b[1] = 0x01;
  b[2] = b[3] = 0;
  std::vector<std::string> lines;
  link->ParseInfoBlock(lines);
  EXPECT_EQ(lines, std::vector<std::string>{"VERSION:$00000102"});
  // An entry is a code, a length and the value, low byte first: 1, 2, 0x34, 0x12 is a WORD of
  // 0x1234 = 4660.
  const std::uint8_t entries[] = {0, 1, 200, 1, 2, 0x34, 0x12, 7, 2, 4, 1, 0, 0, 0, 5, 3, 'a', 'b', 'c'};
  std::copy(std::begin(entries), std::end(entries), b.begin() + 4);
  // b refers to the link's own block, so the copied entries are seen here. The lines are replaced,
  // not extended: VERSION appears once.
  link->ParseInfoBlock(lines);
  // Code 7 is not an entry: it advances one byte, and so do the bytes after it.
  EXPECT_EQ(lines, (std::vector<std::string>{"VERSION:$00000102", "BYTE:200", "WORD:4660", "DWORD:1", "STRING:abc"}));
}

TEST_F(LinkFixture, MessagesGoToTheJobLogInLogMode) {
  MakeLink();
  link->LogMode = true;
  // Log mode answers IDYES without asking, and the text goes to JobLog with the caption first.
  EXPECT_EQ(link->MsgBoxOrLog("Erase?", "Confirm", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(link->JobLog, std::vector<std::string>{"\r\nConfirm\r\nErase?"});
  EXPECT_TRUE(prompt.Messages.empty());
  link->LogMode = false;
  prompt.Answers.push_back(IDNO);
  EXPECT_EQ(link->MsgBoxOrLog("Erase?", "Confirm", MB_YESNO), IDNO);
}

TEST_F(LinkFixture, PauseLetsEventsRunUntilTheTimeHasPassed) {
  MakeLink();
  const int calls = pump.Calls();
  const double start = clock.Now();
  link->Pause(0.25);
  EXPECT_GT(clock.Now(), start + 0.25);
  // 25 pump calls within 0.25 mean that a call takes up about 0.01 of clock time at most.
  EXPECT_GE(pump.Calls() - calls, 25);
  link->Pause(0);
  EXPECT_GT(pump.Calls() - calls, 25);  // at least once
}

}  // namespace
}  // namespace test_device_link
}  // namespace qb::programmer::test
