// The driver log: its 928-byte records, the log file's layout and its
// packed form, read back by Python's zlib.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "programmer/core/app/driver_log.h"
#include "tests/programmer_core/prog_fixture.h"
#include "platform/paths.h"
#include "tests/support/run_tool.h"
#include "tests/support/special_files.h"
#include "tests/support/watchdog.h"
#include "devkit/scratch.h"

namespace qb::programmer::test {
namespace test_driver_log {
namespace {

std::uint32_t Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TDriverEvent Event(const std::string& message) {
  TDriverEvent e;
  e.Time = 46000.5;  // 9 December 2025, 12:00:00
  e.Type = "Error";
  e.User = "ann";
  e.Computer = "bench";
  e.Category = 3;
  e.EventId = 0xC0000031;
  e.Message = message;
  e.Strings = "Error in call to Device driver";
  return e;
}

TEST(DriverLog, RecordFieldsAreCutAndZeroFilled) {
  const auto r = EncodeDriverEvent(Event(std::string(300, 'm')));
  double time = 0;
  std::memcpy(&time, r.data(), 8);
  EXPECT_EQ(time, 46000.5);
  EXPECT_EQ(r[8], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[9]), 5), "Error");
  EXPECT_EQ(r[9 + 5], 0);
  EXPECT_EQ(r[392], 8);  // "USBQ7PRG"
  EXPECT_EQ(r[408], 3);
  // The event identifier loses its top four bits.
  EXPECT_EQ(r[412] | r[413] << 8 | r[414] << 16 | r[415] << 24, 0x00000031);
  // A 300-character message is cut to 255.
  EXPECT_EQ(r[416], 255);
  EXPECT_EQ(r[416 + 255], 'm');
  EXPECT_EQ(r[672], 30);
  const TDriverEvent back = DecodeDriverEvent(r.data());
  EXPECT_EQ(back.Message, std::string(255, 'm'));
  EXPECT_EQ(back.Source, "USBQ7PRG");
  EXPECT_EQ(DriverEventDate(46000.5), "09.12.2025");
  EXPECT_EQ(DriverEventTime(46000.5), "12:00:00");
}

TEST(DriverLog, FileLayoutAndPackedForm) {
  const std::string environment = DriverLogEnvironmentText();
  // Eleven lines, no line end after the last.
  std::size_t breaks = 0;
  for (std::size_t at = environment.find("\r\n"); at != std::string::npos; at = environment.find("\r\n", at + 2))
    ++breaks;
  EXPECT_EQ(breaks, 10u);
  EXPECT_EQ(environment.rfind("COMPUTERNAME: ", 0), 0u);
  EXPECT_NE(environment.find("\r\nUSERNAME: "), std::string::npos);
  const auto system = SystemRecord();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&system[20]), 5), "Linux");

  const std::size_t L = environment.size();
  const auto none = BuildDriverLogFile(environment, system, {});
  ASSERT_EQ(none.size(), 160 + L);
  EXPECT_EQ(Word(none, 0), 0x01000000u);
  EXPECT_EQ(Word(none, 4), L);
  EXPECT_EQ(Word(none, 156 + L), 0u);  // N = 0 right after the system record
  const auto three = BuildDriverLogFile(environment, system, {Event("a"), Event("b"), Event("c")});
  ASSERT_EQ(three.size(), 160 + L + 2784);
  EXPECT_EQ(Word(three, 156 + L), 3u);
  EXPECT_EQ(three[160 + L + 2 * 928 + 417], 'c');

  // The packed file through the program's own writer, unpacked by Python.
  const auto dir = qb::test::ProgramScratch() / "driver-log";
  std::filesystem::create_directories(dir);
  std::string packed;
  ASSERT_TRUE(WriteDriverLogFile(dir.string(), {Event("a"), Event("b"), Event("c")}, packed));
  EXPECT_EQ(packed, (dir / "USBQ7PRG.ZOrvex").string());
  EXPECT_FALSE(std::filesystem::exists(dir / "USBQ7PRG.LOG"));
  const auto out = dir / "unpacked.bin";
  const std::string script =
      "import sys, zlib, struct\n"
      "d = open(sys.argv[1], 'rb').read()\n"
      "n = d[0]; name = d[1:1 + n].decode(); at = 1 + n\n"
      "f = d[at]; at += 1 + f\n"
      "size = struct.unpack('<I', d[at:at + 4])[0]; at += 4\n"
      "assert name == 'USBQ7PRG.LOG' and at + size == len(d)\n"
      "open(sys.argv[2], 'wb').write(zlib.decompress(d[at:at + size]))\n";
  const auto run = qb::test::RunTool({"python3", "-c", script, packed, out.string()});
  ASSERT_EQ(run.Code, 0) << run.Output;
  const std::string unpacked = ReadText(out);
  EXPECT_EQ(unpacked.size(), 160 + L + 2784);
  EXPECT_TRUE(unpacked == std::string(three.begin(), three.end()));
  // A folder that does not exist gives no file.
  EXPECT_FALSE(WriteDriverLogFile((dir / "missing").string(), {}, packed));
  EXPECT_TRUE(packed.empty());
}

TEST(DriverLog, EventsAreKeptInTheUsersFolder) {
  const auto dir = qb::test::ProgramScratch() / "driver-events";
  TDriverEventLog log(dir.string() + "/");
  EXPECT_TRUE(log.Read().empty());
  ASSERT_TRUE(log.Append(Event("first")));
  ASSERT_TRUE(log.Append(Event("second")));
  const auto events = log.Read();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].Message, "second");
  // A damaged tail is passed over.
  WriteText(log.FileName(), ReadText(log.FileName()) + "xyz");
  EXPECT_EQ(log.Read().size(), 2u);
}

// A FIFO in the log's place is neither waited on nor replaced: the log
// reads as empty and an event is not appended.
TEST(DriverLog, ALogThatIsNoRegularFileIsLeftAlone) {
  const auto dir = qb::test::ProgramScratch() / "driver-fifo";
  TDriverEventLog log(dir.string() + "/");
  ASSERT_TRUE(qb::test::MakeSpecialFile("FIFO", log.FileName()));
  const qb::test::TWatchdog watchdog("the driver log on a FIFO");
  EXPECT_TRUE(log.Read().empty());
  EXPECT_FALSE(log.Append(Event("first")));
  EXPECT_EQ(qb::platform::NonRegularFileKind(log.FileName()), "FIFO");
}

}  // namespace
}  // namespace test_driver_log
}  // namespace qb::programmer::test
