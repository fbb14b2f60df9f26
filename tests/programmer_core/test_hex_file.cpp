// Intel HEX files of the CODE and DATA buffers: one table of small files
// for the loader, the writer's records checked line by line and read back
// by srec_cat and avr-objcopy.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "programmer/core/buffers/hex_file.h"
#include "programmer/link/device_table.h"
#include "programmer/link/seams.h"
#include "tests/programmer_core/prog_fixture.h"
#include "tests/support/hex_table.h"
#include "tests/support/run_tool.h"

namespace qb::programmer::test {
namespace test_hex_file {
namespace {

// Describes one load from start to finish: the table test writes Text to a file, runs LoadHexFile
// on it with Code and ClearFirst, then compares the result, the message and some buffer bytes with
// Ok, Message and Expect. The saving tests further down go the other way and use the same fixture,
// filling the buffers, saving them and reading the file back with outside tools and with the
// loader itself.
struct THexCase {
  const char* Name;
  std::optional<std::string> Text;  // none: the file does not exist
  bool Code;         // load CODE, else DATA
  // Erases the chosen buffer to 0xFF before the file's bytes go in. Rows with Ok false expect the
  // old bytes to survive even when this is set, so a refused file must leave the buffer as it was.
  bool ClearFirst;
  bool Ok;
  // Ok and Message vary independently: text with Ok true is a warning about a file that was
  // loaded, text with Ok false is an error, and "" demands that nothing was shown.
  std::string Message;  // the one message shown but its last line (the file), or ""
  std::vector<std::pair<std::uint32_t, std::uint8_t>> Expect;  // bytes of the loaded buffer afterwards
};

// Joins the code under test to in-memory buffers and a recording message handler, so no device or
// window is needed. The io member keeps a pointer to buffers and a lambda holding this, so both
// are tied to the one fixture object.
class HexFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = qb::test::ScratchFolder("hex");
    io.Buffers = &buffers;
    // These are the device's sizes, not the buffers' sizes. A CODE byte at 0x8000 is past the
    // device yet still fits the buffer, so it loads with a warning, while one at 0x100000 does not
    // fit and the file is refused.
    io.CodeSize = 32768;
    io.DataSize = 1024;
    // Stands in for the message box: it records text and caption and answers IDOK at once. Both
    // vectors grow together, so the same index in each belongs to one message.
    io.Message = [this](const std::string& text, const std::string& caption, unsigned) {
      messages.push_back(text);
      captions.push_back(caption);
      return IDOK;
    };
  }
  std::filesystem::path folder;
  TMemoryBuffers buffers;
  THexIo io;
  std::vector<std::string> messages, captions;
};

// "The content of HEX file exceeds the CODE size." and where.
std::string Exceeds(const char* memory, const char* address, const char* size) {
  // The address comes in as text because the message pads it to at least five hexadecimal digits:
  // 0x400 is shown as 0x00400, and 0x100000 with all its six.
  return std::string("The content of HEX file exceeds the ") + memory + " size.\r\nIt reaches address " + address +
         ", past the " + size + " bytes of the device's " + memory + " memory.";
}

TEST_F(HexFile, LoadsRecordsAndReportsBadLines) {
  // Record checksums make the byte sum zero modulo 256: in :0400000001020304F2 the bytes before
  // the last add up to 0x0E, and 0x0E + 0xF2 = 0x100. A linear address record gives the upper 16
  // bits, so 0001 means 0x10000; a segment record is multiplied by 16, so 1000 also means 0x10000.
  // In the row with two refusable addresses the message names 0x09000, although 0x100000 came
  // first in the file.
  const std::vector<THexCase> cases = {
      {"comments and blank lines are skipped", "; made by hand\n\n   \n:0400000001020304F2\n:00000001FF\n", true,
       false, true, "", {{0, 1}, {3, 4}, {0x20, 0x55}}},
      {"extended linear address 0001 moves CODE to 0x10000", ":020000040001F9\r\n:0400000001020304F2\r\n", true, false,
       true, Exceeds("CODE", "0x10000", "32768"), {{0x10000, 1}, {0x10003, 4}, {0, 0x77}}},
      // What the buffer cannot hold refuses the file, naming its address.
      {"extended linear address 0001 puts DATA beyond 64 KiB: refused", ":020000040001F9\n:0400000001020304F2\n",
       false, true, false, Exceeds("DATA", "0x10000", "1024"), {{0, 0x77}, {3, 0xFF}}},
      {"CODE at 0x100000 is beyond the 1 MB buffer: refused", ":0100000011EE\n:020000040010EA\n:0100000011EE\n", true,
       true, false, Exceeds("CODE", "0x100000", "32768"), {{0, 0x77}}},
      {"the lowest address past the device is named", ":020000040010EA\n:0100000011EE\n:020000040000FA\n:01900000224D\n",
       true, true, false, Exceeds("CODE", "0x09000", "32768"), {{0, 0x77}, {0x9000, 0xFF}}},
      {"extended segment address 1000 moves data to 0x10000", ":020000021000EC\n:0400000001020304F2\n", true, false,
       true, Exceeds("CODE", "0x10000", "32768"), {{0x10000, 1}, {0, 0x77}}},
      {"data after the end-of-file record still load", ":00000001FF\n:02001000AABB89\n", true, false, true, "",
       {{0x10, 0xAA}, {0x11, 0xBB}, {0x20, 0x55}}},
      {"clear-first erases what the file does not touch", ":02001000aabb89\n", true, true, true, "",
       {{0x10, 0xAA}, {0x20, 0xFF}, {0, 0xFF}}},
      {"CODE beyond the device size loads and warns", ":020000040000FA\n:0280000011224B\n", true, false, true,
       Exceeds("CODE", "0x08000", "32768"), {{0x8000, 0x11}, {0x8001, 0x22}}},
      {"DATA beyond the device size loads and warns", ":010400005AA1\n", false, false, true,
       Exceeds("DATA", "0x00400", "1024"), {{0x400, 0x5A}, {0x20, 0x55}}},
      // 0xFF past the device is data past it all the same: the file gives
      // the chip an address it does not have.
      {"0xFF beyond the device size warns as well", ":02800000FFFF80\n", true, true, true,
       Exceeds("CODE", "0x08000", "32768"), {{0x8000, 0xFF}}},
      {"the latest extended address sets the base alone",
       ":020000040001F9\n:0100000011EE\n:020000020000FC\n:01020000BB42\n", true, true, true,
       Exceeds("CODE", "0x10000", "32768"), {{0x10000, 0x11}, {0x200, 0xBB}, {0x10200, 0xFF}}},
      {"overlapping records with different bytes", ":0100000011EE\n:0100000012ED\n", true, true, false,
       "Error at line 2\r\nOverlapping records: address 0x0000 is given two different bytes!", {{0, 0x77}}},
      {"record type 06", ":00000006FA\n", true, true, false, "Error at line 1\r\nUnknown record type 06!", {{0, 0x77}}},
      {"a byte-order mark", "\xEF\xBB\xBF:0100000011EE\n", true, true, true, "", {{0, 0x11}}},
      {"a missing file", std::nullopt, true, true, false, "Error at line 0\r\nFile not found !", {{0, 0x77}}},
      {"a line without \":\" (lines counted over skipped ones)", ";c\n\n0400000001020304F2\n", true, true, false,
       "Error at line 3\r\nLine must begin with \":\" character!", {{0, 0x77}}},
      {"a line shorter than a record", ":0400\n", true, true, false,
       "Error at line 1\r\nLine must begin with \":\" character!", {{0, 0x77}}},
      {"a wrong length; the good line before is not committed", ":02001000AABB89\n:0400000001020304F2FF\n", true,
       true, false, "Error at line 2\r\nLine too short!", {{0x10, 0xFF}, {0, 0x77}, {0x20, 0x55}}},
      {"a wrong checksum", "\n:0400000001020304F3\n", true, true, false, "Error at line 2\r\nChecksum error!",
       {{0, 0x77}}},
      {"a data pair that is not hexadecimal", ":04000000010203G4F2\n", true, true, false,
       "Error at line 1\r\nInvalid hex digit!", {{0, 0x77}, {3, 0xFF}}},
      {"a count that is not hexadecimal", ":0x00000001020304F2\n", false, true, false,
       "Error at line 1\r\nInvalid hex digit!", {{0, 0x77}}},
      // Files that hold no program: refused, whatever clear-first says.
      {"an empty file", "", true, true, false, kHexFileWithoutData, {{0, 0x77}, {0x20, 0x55}}},
      {"an end record alone", ":00000001FF\r\n", true, true, false, kHexFileWithoutData, {{0, 0x77}}},
      {"comments and an address record only", "; nothing\n:020000040000FA\n", false, false, false,
       kHexFileWithoutData, {{0, 0x77}}},
      {"zero bytes of a binary (blank on both ends)", std::string(64, '\0'), true, true, false,
       kHexFileWithoutData, {{0, 0x77}}},
      {"an ELF file", "\x7F" "ELF\x01\x01\x01", true, true, false,
       "Error at line 1\r\nLine must begin with \":\" character!", {{0, 0x77}}},
      {"a text file", "hello, world\n", true, true, false, "Error at line 1\r\nLine must begin with \":\" character!",
       {{0, 0x77}}},
  };
  for (const THexCase& c : cases) {
    SCOPED_TRACE(c.Name);
    buffers.EraseAll();
    // Both buffers get the same marker bytes, so each outcome can be told apart: 0x77 or 0x55
    // means kept, 0xFF means erased, and another value came from the file. Marking the buffer that
    // is not loaded lets the end of the loop prove that it was left alone.
    buffers.CODEBuf[0] = buffers.DATABuf[0] = 0x77;
    buffers.CODEBuf[0x20] = buffers.DATABuf[0x20] = 0x55;
    messages.clear();
    captions.clear();
    const std::filesystem::path file = folder / "case.hex";
    // The rows share one file name, so the file of the row before must go first; otherwise the
    // missing-file row would load it.
    std::filesystem::remove(file);
    if (c.Text) WriteText(file, *c.Text);
    // The last two arguments select CODE and DATA, and exactly one of them is true here.
    EXPECT_EQ(LoadHexFile(io, file.string(), c.ClearFirst, c.Code, !c.Code), c.Ok);
    if (!c.Message.empty()) {
      // This has to be fatal, since the next checks index element 0 of both vectors.
      ASSERT_EQ(messages.size(), 1u);
      // A refusal or warning names the file on its last line.
      EXPECT_EQ(messages[0], c.Message + "\r\nFile: " + file.string());
      EXPECT_EQ(captions[0], c.Ok ? "Warning" : "Error");
    } else {
      // The streamed messages[0] is evaluated only when the check fails, and then there is at
      // least one element.
      EXPECT_TRUE(messages.empty()) << messages[0];
    }
    const auto& loaded = c.Code ? buffers.CODEBuf : buffers.DATABuf;
    for (const auto& [address, value] : c.Expect) EXPECT_EQ(loaded[address], value) << "at " << address;
    // The other buffer is never touched.
    const auto& other = c.Code ? buffers.DATABuf : buffers.CODEBuf;
    EXPECT_EQ(other[0], 0x77);
    EXPECT_EQ(other[0x20], 0x55);
  }
}

// Splits at CR LF pairs alone, so a bare LF stays inside its line and upsets the line counts
// checked later. A final CR LF adds no empty entry: "a\r\nb\r\n" gives two lines, and an empty
// text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));  // a line without CR LF
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST_F(HexFile, SavesCodeAndDataThatOtherToolsRead) {
  // The i >> 8 term makes neighbouring 256-byte blocks differ, which i * 7 alone would not: byte 0
  // is 0x00 and byte 0x100 is 0x01. A block written at the wrong address therefore shows up.
  for (std::uint32_t i = 0; i < 32768; ++i) buffers.CODEBuf[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  for (std::uint32_t i = 0; i < 512; ++i) buffers.DATABuf[i] = static_cast<std::uint8_t>(255 - i);
  const std::string code = (folder / "code.hex").string(), data = (folder / "data.hex").string();
  // The two numbers are the CODE and DATA lengths, and the two flags choose which buffer is saved.
  ASSERT_TRUE(SaveHexFile(io, code, 32768, 0, true, false));
  ASSERT_TRUE(SaveHexFile(io, data, 0, 512, false, true));

  const std::string codeText = ReadText(code);
  // A bare LF ahead of the first CR LF would be found earlier and break the equality.
  EXPECT_EQ(codeText.find('\n'), codeText.find("\r\n") + 1) << "lines end with CR LF";
  auto lines = Lines(codeText);
  // 32768 / 16 gives 2048 data records, plus the address record in front and the end record.
  ASSERT_EQ(lines.size(), 2050u);
  EXPECT_EQ(lines.front(), ":020000040000FA");
  EXPECT_EQ(lines.back(), ":00000001FF");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind(":10", 0) == 0; }),
            2048);
  EXPECT_EQ(lines[1].substr(0, 9), ":10000000");
  EXPECT_EQ(lines[2048].substr(0, 9), ":107FF000");

  lines = Lines(ReadText(data));
  // 512 / 16 gives 32 data records plus two others, and the last data record starts at 31 * 16 =
  // 0x1F0. Unlike the CODE file, this one opens with a segment address record (type 02).
  ASSERT_EQ(lines.size(), 34u);
  EXPECT_EQ(lines.front(), ":020000020000FC");
  EXPECT_EQ(lines.back(), ":00000001FF");
  EXPECT_EQ(lines[32].substr(0, 9), ":1001F000");

  // srec_cat reads both without a word of complaint; avr-objcopy gives the
  // CODE buffer back byte for byte.
  for (const auto& [hex, size, image] :
       {std::tuple{code, 32768u, &buffers.CODEBuf}, std::tuple{data, 512u, &buffers.DATABuf}}) {
    const std::string bin = hex + ".srec.bin";
    const auto run = qb::test::RunTool({"srec_cat", hex, "-intel", "-o", bin, "-binary"});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Output, "");
    const std::string bytes = ReadText(bin);
    // The size is checked first and fatally, because std::equal takes its length from bytes alone
    // and would read past the end of the image if the tool's output were longer.
    ASSERT_EQ(bytes.size(), size);
    // The cast is needed where char is signed: a byte such as 0xF0 would otherwise compare as a
    // negative number and never match.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image->begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
  }
  const std::string objcopied = code + ".objcopy.bin";
  ASSERT_EQ(qb::test::RunTool({"avr-objcopy", "-I", "ihex", "-O", "binary", code, objcopied}).Code, 0);
  const std::string bytes = ReadText(objcopied);
  ASSERT_EQ(bytes.size(), 32768u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffers.CODEBuf.begin(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));

  // What was saved loads back into an erased buffer unchanged.
  const std::vector<std::uint8_t> saved = buffers.CODEBuf;
  buffers.EraseAll();
  ASSERT_TRUE(LoadHexFile(io, code, true, true, false));
  // The whole buffer is compared, not just the 32768 saved bytes. The part above them was never
  // filled here, so it must have been 0xFF from the start, as it is after the erase.
  EXPECT_EQ(buffers.CODEBuf, saved);
}

// A saved buffer, read back by srec_cat and loaded again into erased
// buffers, is the buffer's first bytes, in whole records of 16: one record,
// across 64 KB, the flash of the largest device, the whole CODE buffer (to
// 1 MB) and the whole DATA buffer.
TEST_F(HexFile, SavedBuffersReadBackAsWritten) {
  std::uint32_t largest = 0;
  for (const DeviceInfo& device : ProgrammerDevices()) largest = std::max(largest, device.FlashBytes);
  // Without a device of more than 64 KB the "largest device" row would not need a second address
  // record and would prove little.
  ASSERT_GT(largest, 0x10000u);
  struct TCase {
    const char* Name;
    bool Code;               // the CODE buffer, else the DATA buffer
    std::uint32_t Length;    // the length asked for
    std::uint32_t Written;   // the bytes the file holds
  };
  // Written differs from Length in two rows. 0x1001F is 4097 full records and 15 bytes over, so
  // the file ends after 4097 * 16 = 0x10010 bytes; a length past the buffer is cut to the buffer's
  // size.
  const TCase cases[] = {
      {"one record of CODE", true, 16, 16},
      {"CODE across 64 KB, a part record left out", true, 0x1001F, 0x10010},
      {"the flash of the largest device", true, largest, largest},
      {"the whole CODE buffer", true, kCodeBufferSize, kCodeBufferSize},
      {"a CODE length past the buffer", true, kCodeBufferSize + 0x100, kCodeBufferSize},
      {"one record of DATA", false, 16, 16},
      {"the whole DATA buffer", false, kDataBufferSize, kDataBufferSize},
  };
  // The device sizes are raised to the buffer sizes so that reloading a full buffer gives no size
  // warning; the loop expects no messages.
  io.CodeSize = kCodeBufferSize;
  io.DataSize = kDataBufferSize;
  // The i >> 16 term is what separates the 64 KB blocks: the rest repeats every 0x10000 bytes, so
  // a wrong extended address would go unnoticed without it.
  for (std::uint32_t i = 0; i < kCodeBufferSize; ++i)
    buffers.CODEBuf[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) + (i >> 16));
  for (std::uint32_t i = 0; i < kDataBufferSize; ++i) buffers.DATABuf[i] = static_cast<std::uint8_t>(i * 3 + (i >> 8));
  const std::vector<std::uint8_t> code = buffers.CODEBuf, data = buffers.DATABuf;
  const std::string file = (folder / "saved.hex").string();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The load at the end of the previous row erased and partly refilled a buffer, so both are
    // restored from the untouched copies before saving.
    std::copy(code.begin(), code.end(), buffers.CODEBuf.begin());
    std::copy(data.begin(), data.end(), buffers.DATABuf.begin());
    const std::vector<std::uint8_t>& image = c.Code ? code : data;
    ASSERT_TRUE(SaveHexFile(io, file, c.Code ? c.Length : 0, c.Code ? 0 : c.Length, c.Code, !c.Code));

    const qb::test::TSrecReading oracle = qb::test::SrecRead(file);
    ASSERT_TRUE(oracle.Ok) << oracle.Message;
    EXPECT_EQ(oracle.Message, "");
    ASSERT_EQ(oracle.Bytes.size(), c.Written);
    bool same = true;
    std::uint32_t expected = 0;
    // Requires addresses 0, 1, 2 and so on without a gap. Evaluation stops at the first mismatch,
    // so image is indexed only with an address that matched the running count.
    for (const auto& [address, byte] : oracle.Bytes) same = same && address == expected++ && byte == image[address];
    EXPECT_TRUE(same) << "srec_cat reads the buffer's first bytes";

    messages.clear();
    ASSERT_TRUE(LoadHexFile(io, file, true, c.Code, !c.Code));
    EXPECT_TRUE(messages.empty());
    const std::vector<std::uint8_t>& loaded = c.Code ? buffers.CODEBuf : buffers.DATABuf;
    // Bytes beyond Written must come back as 0xFF, even where the original buffer held data, as
    // with the part record from 0x10010 on.
    std::vector<std::uint8_t> want(image.size(), 0xFF);
    std::copy(image.begin(), image.begin() + c.Written, want.begin());
    EXPECT_TRUE(loaded == want);
  }
}

TEST_F(HexFile, FailedSaveKeepsTheOldFile) {
  // A folder stands where the file should go: the rename over it fails, the
  // folder stays, and no half-written file is left behind.
  const std::filesystem::path target = folder / "old.hex";
  std::filesystem::create_directory(target);
  // The file inside shows afterwards that the folder is still the same one and was not removed and
  // made again.
  WriteText(target / "inside.txt", "kept");
  EXPECT_FALSE(SaveHexFile(io, target.string(), 32768, 0, true, false));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Can not rewrite existing file!");
  EXPECT_EQ(ReadText(target / "inside.txt"), "kept");
  // The iterator does not descend into subfolders, so the one entry is old.hex itself; a temporary
  // file left beside it would make two.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1);
  messages.clear();
  // Here the parent folder does not exist, so the file cannot be created at all, and the same
  // message is expected as for the failed rename.
  EXPECT_FALSE(SaveHexFile(io, (folder / "missing" / "x.hex").string(), 0, 16, false, true));
  EXPECT_EQ(messages, std::vector<std::string>{"Can not rewrite existing file!"});
}

}  // namespace
}  // namespace test_hex_file
}  // namespace qb::programmer::test
