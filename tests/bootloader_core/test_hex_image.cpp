// HEX files turned into the byte images of the five device families: small
// hand-written files for each rule and failure, GNU objcopy and srec_cat as
// independent oracles on random binaries, hostile files and damaged files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "bootloader/core/hex_image.h"
#include "tests/bootloader_core/boot_files.h"
#include "tests/support/hex_table.h"
#include "tests/support/special_files.h"
#include "tests/support/watchdog.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

// The largest single allocation since the last reset: hostile files must
// fail before an image of their size is taken.
static std::atomic<size_t> gLargestAllocation{0};

// Replaces the global allocator for the whole test program, so allocations made inside the loader
// through new and the standard containers are measured too, not just those of the test code.
void* operator new(size_t size) {
  size_t seen = gLargestAllocation.load();
  // Raises the recorded maximum without a lock. When the exchange fails, `seen` is reloaded with
  // the current value, so the loop ends either with this size stored or with a size at least as
  // large already there.
  while (size > seen && !gLargestAllocation.compare_exchange_weak(seen, size)) {
  }
  // malloc(0) may return null, which would be taken here for exhausted memory. Asking for one byte
  // gives a zero-size request a real pointer, as operator new must.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Array requests go through the function above, so vectors and arrays share one maximum and one
// malloc, and the free() in each delete below matches.
void* operator new[](size_t size) { return operator new(size); }
// Not inlined: the optimiser would otherwise meet a free() of what
// operator new returned and take it for a mismatched pair.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
// The sized forms ignore the size, since free() needs only the pointer. They are replaced along
// with the unsized ones so that no delete reaches an allocator other than malloc's.
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace qb::bootloader {
namespace test_hex_image {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Ela;
using test::HexRecord;
using test::kEof;
using test::Segment;

const std::vector<std::string> kAllFamilies = {"avr", "pic", "stm32", "msp432", "cec"};
const std::vector<std::string> kLineFamilies = {"avr", "pic", "stm32", "msp432"};

// The bytes padded with 0xFF to `length`.
Bytes Padded(Bytes bytes, size_t length) {
  // resize would cut the bytes if `length` were smaller than their count, so callers must pass at
  // least the present size.
  bytes.resize(length, 0xFF);
  return bytes;
}
// The image expected of the cec family, whose length is rounded up to a multiple of 4096: 3 bytes
// become 4096, 4097 become 8192, and an empty input stays empty.
Bytes Cec(Bytes bytes) {
  // Taken before the move below, because the size of a moved-from vector can't be relied on. For
  // 4097 bytes: (4097 + 4095) / 4096 = 2 blocks, so 8192.
  const size_t length = (bytes.size() + 4095) / 4096 * 4096;
  return Padded(std::move(bytes), length);
}
// `bytes` at `offset`, 0xFF before them.
Bytes At(size_t offset, const Bytes& bytes) {
  // At(17, {3}) gives 18 bytes: 17 of 0xFF, then the 3. Offset 0 gives the bytes alone.
  Bytes image(offset, 0xFF);
  image.insert(image.end(), bytes.begin(), bytes.end());
  return image;
}

// Ends each line with CR LF, the last one too. An empty string in the list becomes a blank line,
// which still counts in the line numbers that messages give.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// What one family makes of a file: its image, or the message it raised.
struct TResult {
  bool Loaded = false;
  Bytes Image;
  std::string Message;
};

// Loads into a fresh image, so nothing carries over from one call to the next. An exception
// becomes Message, while a load that merely returns false leaves Message empty and Loaded false.
// No flash size is set here, so only the reader's and the family's own limits apply.
TResult Load(const std::string& family, const std::filesystem::path& file) {
  TResult result;
  auto image = MakeHexImage(family, 1, 64);
  try {
    result.Loaded = image->LoadFromFile(file.string());
  } catch (const std::exception& e) {
    result.Message = e.what();
  }
  // Copied after a failure as well, so that callers can check that a refused file left no bytes
  // behind.
  result.Image = image->Data;
  EXPECT_EQ(image->Loaded(), result.Loaded);
  return result;
}

// GoogleTest builds a new fixture object for each test, so the folder is requested once per test,
// before its body runs.
class HexImages : public ::testing::Test {
 protected:
  std::filesystem::path folder = test::ScratchFolder("hex");

  // Gives back the full path, which the tests need again because the messages quote it. A name
  // with a subfolder in it needs that folder made first.
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = folder / name;
    test::WriteBytes(path, text);
    return path;
  }
};

// One text with the one outcome expected of each family listed. Where families differ in the
// result, as cec does through its padding, the text gets a second row.
struct TCase {
  const char* Name;
  std::vector<std::string> Families;
  std::string Text;
  Bytes Image;          // when Message is empty
  std::string Message;  // the exact message, "" for success
};

// A refusal of the shared reader, as every program words it; "{file}"
// stands for the file's path.
std::string Refused(int line, const std::string& reason) {
  return "Error at line " + std::to_string(line) + "\r\n" + reason + "\r\nFile: {file}";
}

TEST_F(HexImages, RulesAndFailuresOfSmallFiles) {
  // The placeholder stands here because the path of the scratch file is known only when the test
  // runs.
  const std::string kNoData = "No data records in file '{file}'.\r\nNo data will be loaded.";
  const std::string kNoColon = "Line must begin with \":\" character!";
  // Hand-made bad records show their fault in the digits. ":0300000000FD" announces 3 data bytes,
  // but only 2 bytes follow the type where 3 and a checksum are needed. ":0100000001FF" sums to 2
  // before its checksum, which would have to be FE. The segment row expects 1 * 16 + 1 = 17 as its
  // offset. The ELF text is given a length of 10, as its zero bytes would otherwise end the string
  // early.
  const std::vector<TCase> cases = {
      // Files without a byte for the board are refused by every family.
      {"only an end record", kAllFamilies, Lines({kEof}), {}, kNoData},
      {"an empty file", kAllFamilies, "", {}, kNoData},
      {"comment and blank lines only", kAllFamilies, Lines({"; nothing", ""}), {}, kNoData},
      {"a text file without records", kAllFamilies, Lines({"hello, world"}), {}, Refused(1, kNoColon)},
      {"a binary (an ELF header)", kAllFamilies, std::string("\x7F" "ELF\x01\x01\x01\0\0\0", 10), {},
       Refused(1, kNoColon)},
      {"only records the family drops", {"pic"}, Lines({Ela(0x20), HexRecord(0, 0, {9}), kEof}), {}, kNoData},
      {"CEC: only all-0xFF records", {"cec"}, Lines({HexRecord(0, 0, {0xFF}), kEof}), {}, kNoData},
      // A PIC18 file's ID locations, configuration words and EEPROM data
      // lie from 0x200000 on: not the bootloader's to write.
      {"PIC passes over records at 0x200000",
       {"pic"},
       Lines({HexRecord(0, 0, {1, 2}), Ela(0x20), HexRecord(0, 0, {9}), kEof}),
       {1, 2},
       ""},
      // An AVR image keeps them: the board's flash (SetFlash) decides.
      {"AVR keeps records at 0x200000",
       {"avr"},
       Lines({HexRecord(0, 0, {1, 2}), Ela(0x20), HexRecord(0, 0, {9}), kEof}),
       [] {
         // The image runs from 0 to 0x200000 inclusive, 0x200001 bytes long. At() fills everything
         // before the 9 with 0xFF, so the two program bytes are put in afterwards.
         Bytes image = At(0x200000, {9});
         image[0] = 1;
         image[1] = 2;
         return image;
       }(),
       ""},
      {"STM32 data before an ELA record",
       {"stm32"},
       Lines({HexRecord(0, 0, {1}), kEof}),
       {},
       "Start address of hex input in line '1' violates internal flash offset."},
      {"STM32 after ELA 0x0800 starts at offset 0",
       {"stm32"},
       Lines({Ela(0x0800), HexRecord(0, 0, {5, 6}), HexRecord(0, 4, {7}), kEof}),
       {5, 6, 0xFF, 0xFF, 7},
       ""},
      {"MSP432 keeps addresses above 64 KB",
       {"msp432"},
       Lines({Ela(0x0001), HexRecord(0, 2, {3}), kEof}),
       At(0x10002, {3}),
       ""},
      // Two records giving a byte different values: which one is meant is
      // not the reader's to guess. The same value twice is taken.
      {"overlapping records with different bytes", kAllFamilies,
       Lines({HexRecord(0, 0, {1, 2, 3}), HexRecord(0, 1, {9}), kEof}), {},
       Refused(2, "Overlapping records: address 0x0001 is given two different bytes!")},
      {"overlapping records with equal bytes (line readers)", {"avr", "pic", "msp432"},
       Lines({HexRecord(0, 0, {1, 2, 3}), HexRecord(0, 1, {2}), kEof}), {1, 2, 3}, ""},
      {"overlapping records with equal bytes (CEC)", {"cec"},
       Lines({HexRecord(0, 0, {1, 2, 3}), HexRecord(0, 1, {2}), kEof}), Cec({1, 2, 3}), ""},
      {"record type 06", kAllFamilies, Lines({HexRecord(0, 0, {1}), HexRecord(6, 0, {}), kEof}), {},
       Refused(2, "Unknown record type 06!")},
      {"blank and ';' lines are skipped",
       {"avr", "pic", "msp432"},
       Lines({";comment", "", HexRecord(0, 0, {1}), kEof}),
       {1},
       ""},
      {"blank and ';' lines are skipped (CEC)", {"cec"}, Lines({";comment", "", HexRecord(0, 0, {1}), kEof}), Cec({1}),
       ""},
      {"a byte-order mark before the first record",
       {"avr", "pic", "msp432"},
       "\xEF\xBB\xBF" + Lines({HexRecord(0, 0, {4}), kEof}),
       {4},
       ""},
      {"blanks at the line ends", {"avr", "pic", "msp432"}, Lines({HexRecord(0, 0, {4}) + " \t", kEof + " "}), {4}, ""},
      // The latest extended address record sets the base alone.
      {"extended segment address: segment * 16 + address",
       {"avr", "pic", "msp432"},
       Lines({Segment(0x0001), HexRecord(0, 1, {3}), kEof}),
       At(17, {3}),
       ""},
      {"nothing after the end record is read",
       {"avr", "pic", "msp432"},
       Lines({HexRecord(0, 0, {1}), kEof, "garbage"}),
       {1},
       ""},
      {"nothing after the end record is read (CEC)", {"cec"}, Lines({HexRecord(0, 0, {1}), kEof}) + "garbage", Cec({1}),
       ""},
      {"a line too short for its count", kAllFamilies, Lines({":0300000000FD"}), {}, Refused(1, "Line too short!")},
      {"a character that is no hexadecimal digit", kAllFamilies, Lines({":01000000G0FF"}), {},
       Refused(1, "Invalid hex digit!")},
      {"a wrong checksum", kAllFamilies, Lines({HexRecord(0, 0, {1}), ":0100000001FF"}), {},
       Refused(2, "Checksum error!")},
      {"an end record with data", kAllFamilies, Lines({HexRecord(0, 0, {1}), HexRecord(1, 0, {0})}), {},
       Refused(2, "End-of-file record with data!")},
      {"an ELA record of one byte", kAllFamilies, Lines({HexRecord(4, 0, {8}), kEof}), {},
       Refused(1, "Record type 04 must have 2 data bytes!")},
      {"CEC: extended segment address", {"cec"}, Lines({Segment(1), kEof}), {},
       "Unimplemented record type: Extended Segment Address."},
      {"CEC: start segment address", {"cec"}, Lines({HexRecord(3, 0, {0, 0, 0, 0}), kEof}), {},
       "Unimplemented record type: Start Segment Address"},
      {"CEC: start linear address", {"cec"}, Lines({HexRecord(5, 0, {0, 0, 0, 0}), kEof}), {},
       "Unimplemented record type: Start Linear Address"},
      {"CEC: all-0xFF records neither widen nor change",
       {"cec"},
       Lines({HexRecord(0, 0, {0xFF, 0xFF}), HexRecord(0, 0x10, {1, 2}), HexRecord(0, 0x20, {0xFF, 0xFF}), kEof}),
       Cec({1, 2}),
       ""},
      {"CEC: the image starts at the lowest record",
       {"cec"},
       Lines({Ela(0x0001), HexRecord(0, 0x2000, {7, 8}), kEof}),
       Cec({7, 8}),
       ""},
  };
  const std::filesystem::path file = folder / "case.hex";
  for (const TCase& c : cases) {
    // Written once per row and then read by each listed family, so the families are judged on the
    // same bytes.
    test::WriteBytes(file, c.Text);
    std::string message = c.Message;
    // Puts the real path in for each placeholder; 6 is the length of "{file}". Messages without
    // one, such as those on unimplemented record types, pass through unchanged.
    for (size_t at; (at = message.find("{file}")) != std::string::npos;) message.replace(at, 6, file.string());
    for (const std::string& family : c.Families) {
      SCOPED_TRACE(std::string(c.Name) + " / " + family);
      const TResult r = Load(family, file);
      // Compared for successes too, where both sides must be empty. A load that returned false
      // without a message would pass here and be caught by the check of Loaded below.
      EXPECT_EQ(r.Message, message);
      if (message.empty()) {
        EXPECT_TRUE(r.Loaded);
        EXPECT_EQ(r.Image, c.Image);
      } else {
        EXPECT_FALSE(r.Loaded);
        EXPECT_TRUE(r.Image.empty()) << "a failed load holds no part of the file";
      }
    }
  }
}

// The suite's table of HEX files (tests/support/hex_table.h) as the image
// of an ATmega2560 board (256 KB of flash), loaded here and by qbhex: every
// byte of a file taken where srec_cat reads it, 0xFF in the gaps; a file
// refused named with its line and reason as every program names them; data
// past the flash refused naming its first address.
TEST_F(HexImages, TheTableOfHexFilesAsSrecCatReadsThem) {
  // Each row is one of three kinds: a Line other than 0 is refused by the reader, a PastFlash
  // other than 0 only by the flash limit, and the rest must load as srec_cat reads them. The first
  // two kinds leave `expected` empty, so the comparison of Data also proves that a refusal leaves
  // no image.
  for (const test::THexTableRow& row : test::WriteHexTable(folder / "table")) {
    SCOPED_TRACE(row.Name);
    std::string message;
    Bytes expected;
    if (row.Line != 0) {
      message = "Error at line " + std::to_string(row.Line) + "\r\n" + row.Reason + "\r\nFile: " + row.Path;
    } else if (row.PastFlash != 0) {
      // 0x40000 is 262144, the first address after a flash whose last byte is at 0x3FFFF.
      message = "The program in file '" + row.Path + "' does not fit ATmega2560: it reaches address 0x40000, past "
                "the 262144 bytes of its flash.";
    } else {
      const test::TSrecReading oracle = test::SrecRead(row.OraclePath);
      ASSERT_TRUE(oracle.Ok) << oracle.Message;
      // The last entry holds the highest address, so the image needs one byte more than that: a
      // highest address of 0x10 makes 17 bytes. The oracle must have read at least one byte for
      // that entry to exist. Starting from 0xFF leaves the gaps filled once the known bytes are
      // placed.
      expected.assign(static_cast<size_t>(oracle.Bytes.rbegin()->first + 1), 0xFF);
      for (const auto& [address, byte] : oracle.Bytes) expected[static_cast<size_t>(address)] = byte;
    }
    auto image = MakeHexImage("avr", 0x1780, 256);
    // The limit has to be set before the load, which is where it is applied. The message built
    // above spells out the device and size, so it must agree with these two constants.
    image->SetFlash(test::kHexTableFlash, test::kHexTableDevice);
    std::string thrown;
    try {
      EXPECT_TRUE(image->LoadFromFile(row.Path));
    } catch (const std::exception& e) {
      thrown = e.what();
    }
    EXPECT_EQ(thrown, message);
    EXPECT_TRUE(image->Data == expected);

    // qbhex knows no flash size: it refuses only what the reader refuses.
    const std::filesystem::path bin = folder / "table" / "image.bin";
    // Removes the output of the row before, so that a run which writes nothing can't pass on an
    // old image. Removing a file that isn't there is no error.
    std::filesystem::remove(bin);
    const test::TToolRun run = test::RunTool({QB_QBHEX_FILE, "avr", row.Path, bin.string()});
    if (row.Line != 0) {
      EXPECT_EQ(run.Code, 1);
      // The tool prints the exception's text unchanged and adds a single line feed, while the CR
      // LF pairs inside the text stay.
      EXPECT_EQ(run.Output, message + "\n");
    } else if (row.PastFlash == 0) {
      // Rows past the flash are left out of both branches, because their expected message comes
      // from the limit set on the image above, which the tool isn't given.
      EXPECT_EQ(run.Code, 0) << run.Output;
      EXPECT_TRUE(test::ReadBytes(bin) == std::string(expected.begin(), expected.end()));
    }
  }
}

TEST_F(HexImages, ARefusalNamesTheLineFromOneAndTheFilesPath) {
  // The folder must exist before the file is written into it. It also makes the path longer than a
  // bare name, so a message that quoted only the file name would fail.
  std::filesystem::create_directories(folder / "sub");
  const std::filesystem::path file =
      Write("sub/bad.hex", Lines({HexRecord(0, 0, {1}), "", ":0100000001FF", kEof}));
  for (const std::string& family : kAllFamilies) {
    SCOPED_TRACE(family);
    const TResult r = Load(family, file);
    EXPECT_EQ(r.Message, "Error at line 3\r\nChecksum error!\r\nFile: " + file.string());
    EXPECT_TRUE(r.Image.empty());
  }
}

// An image made for a board's flash refuses a file with data past it,
// naming the file, the board and the first address (as the file gives it)
// that the flash cannot hold; the image stays empty. Data up to the last
// byte of the flash is taken.
TEST_F(HexImages, DataPastTheFlashIsRefusedNamingItsFirstAddress) {
  struct TPast {
    const char* Name;
    std::vector<std::string> Families;
    std::string Text;
    const char* Address;  // "" for a file that fits
  };
  // Two bytes that fit, present in each file, so a refusal must come from the other records and
  // must still leave the image empty.
  const std::string program = HexRecord(0, 0, {1, 2});
  // The flash is 0x8000 bytes, so 0x7FFF is its last address. Three bytes at 0x7FFE end at 0x8000,
  // which is named rather than the record's start. Segment 0x0800 gives 0x0800 * 16 + 4 = 0x8004.
  // For stm32 the offset is counted from 0x08000000, and for cec from the lowest record, here
  // 0x10000, but both messages give the file's address. The pic family is absent at 0x200000
  // because it drops those records.
  const std::vector<TPast> cases = {
      {"one byte past", {"avr", "pic", "msp432"}, Lines({program, HexRecord(0, 0x8000, {9}), kEof}), "0x8000"},
      {"a record across the end", {"avr", "pic", "msp432"}, Lines({program, HexRecord(0, 0x7FFE, {7, 8, 9}), kEof}),
       "0x8000"},
      {"a record at 0x100000", {"avr", "pic", "msp432"}, Lines({program, Ela(0x10), HexRecord(0, 0, {9}), kEof}),
       "0x100000"},
      {"a record at 0x200000", {"avr", "msp432"}, Lines({program, Ela(0x20), HexRecord(0, 0, {9}), kEof}), "0x200000"},
      {"the lowest of several is named", {"avr"},
       Lines({program, Ela(0x20), HexRecord(0, 0, {9}), Ela(0), HexRecord(0, 0x9000, {9}), kEof}), "0x9000"},
      {"a segment address past the end", {"avr"}, Lines({program, Segment(0x0800), HexRecord(0, 4, {9}), kEof}),
       "0x8004"},
      {"STM32: its flash offset", {"stm32"},
       Lines({Ela(0x0800), program, HexRecord(0, 0x8000, {9}), kEof}), "0x8008000"},
      {"CEC: a span wider than the flash", {"cec"},
       Lines({Ela(0x0001), program, HexRecord(0, 0x8000, {9}), kEof}), "0x18000"},
      {"the last byte of the flash fits", {"avr", "pic", "msp432", "cec"},
       Lines({program, HexRecord(0, 0x7FFF, {9}), kEof}), ""},
  };
  // Written empty just to get the path; each case puts its own text in before loading.
  const std::filesystem::path file = Write("past.hex", "");
  for (const TPast& c : cases) {
    test::WriteBytes(file, c.Text);
    for (const std::string& family : c.Families) {
      SCOPED_TRACE(std::string(c.Name) + " / " + family);
      auto image = MakeHexImage(family, 1, 64);
      image->SetFlash(0x8000, "ATmega328P");
      std::string message;
      try {
        EXPECT_TRUE(image->LoadFromFile(file.string()));
      } catch (const std::exception& e) {
        message = e.what();
      }
      if (*c.Address == 0) {
        EXPECT_EQ(message, "");
        // A byte at 0x7FFF makes the image exactly 0x8000 long. That is 8 blocks of 4096, so cec
        // adds no padding and all four families share one size.
        EXPECT_EQ(image->Data.size(), 0x8000u);
        continue;
      }
      EXPECT_EQ(message, "The program in file '" + file.string() + "' does not fit ATmega328P: it reaches address " +
                             std::string(c.Address) + ", past the 32768 bytes of its flash.");
      EXPECT_FALSE(image->Loaded());
      EXPECT_TRUE(image->Data.empty());
    }
  }
}

// Names that are no regular file, and a file larger than any HEX file of a
// 16 MB image, are refused by every family without waiting on them, naming
// the file and what it is.
TEST_F(HexImages, NamesThatAreNoRegularFileAreRefused) {
  std::vector<qb::test::TSpecialFile> names = qb::test::SpecialFiles(folder / "special", "input.hex");
  // Stops the test if the helper gave too few names, since a short list would let the loop below
  // pass while checking little.
  ASSERT_GE(names.size(), 3u);
  const std::filesystem::path huge = Write("huge.hex", "");
  // One byte over the limit, the smallest size that must be refused. The file is stretched rather
  // than written, so no buffer of that size is needed.
  std::filesystem::resize_file(huge, kMaxHexFileBytes + 1);
  // An empty Kind marks the oversized regular file and selects the other wording below.
  names.push_back({"", huge.string()});
  // A named object, so it lives until the test ends and spans all the loads. Opening something
  // like a pipe with no writer could otherwise block the test run.
  const qb::test::TWatchdog watchdog("loading names that are no regular file");
  for (const qb::test::TSpecialFile& name : names) {
    const std::string expected =
        "File '" + name.Path + "' " +
        (name.Kind.empty() ? "is larger than " + std::to_string(kMaxHexFileBytes) + " bytes."
                           : "is not a regular file (" + name.Kind + ").");
    for (const std::string& family : kAllFamilies) {
      SCOPED_TRACE(name.Path + " / " + family);
      const TResult r = Load(family, name.Path);
      EXPECT_EQ(r.Message, expected);
      EXPECT_FALSE(r.Loaded);
    }
  }
}

TEST_F(HexImages, CecSpanOf4097BytesBecomes8192) {
  std::vector<std::string> lines = {Ela(0x0002)};
  Bytes data;
  // Takes 257 steps: 256 records of 16 bytes and a last one, at a = 4096, with a single byte.
  for (uint32_t a = 0; a < 4097; a += 16) {
    Bytes chunk;
    // The bytes follow a pattern so that a shifted or swapped record shows. The last one, at k =
    // 4096, comes out as 1. Were it 0xFF, its record would be all 0xFF and dropped by cec, and the
    // span would shrink to 4096.
    for (uint32_t k = a; k < std::min<uint32_t>(a + 16, 4097); ++k) chunk.push_back(static_cast<uint8_t>(k * 7 + 1));
    data.insert(data.end(), chunk.begin(), chunk.end());
    lines.push_back(HexRecord(0, static_cast<uint16_t>(0x1000 + a), chunk));
  }
  lines.push_back(kEof);
  const TResult r = Load("cec", Write("span.hex", Lines(lines)));
  ASSERT_EQ(r.Message, "");
  ASSERT_EQ(r.Image.size(), 8192u);
  // The data is expected at offset 0 although the records start at 0x21000, since a cec image
  // begins at its lowest record.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), r.Image.begin()));
  // 8192 - 4097 = 4095 bytes of padding, all 0xFF.
  EXPECT_EQ(std::count(r.Image.begin() + 4097, r.Image.end(), 0xFF), 4095);
}

TEST_F(HexImages, FailedLoadsLeaveNoImage) {
  const std::filesystem::path good = Write("good.hex", Lines({HexRecord(0, 0, {1, 2}), kEof}));
  // The first record is good, the second fails in the data pass.
  const std::filesystem::path bad = Write("bad.hex", Lines({HexRecord(0, 0, {1, 2}), ":0300000000FD"}));
  // STM32 files need an ELA record first; the table covers that family.
  for (const std::string family : {"avr", "pic", "msp432", "cec"}) {
    SCOPED_TRACE(family);
    // One object goes through all the loads of a family, unlike in Load(), so that bytes left from
    // an earlier success would show after a failure.
    auto image = MakeHexImage(family);
    ASSERT_TRUE(image->LoadFromFile(good.string()));
    EXPECT_TRUE(image->Loaded());
    EXPECT_THROW(image->LoadFromFile(bad.string()), std::runtime_error);
    EXPECT_FALSE(image->Loaded());
    EXPECT_TRUE(image->Data.empty());
    // Loads the good file again, so the missing file is also tried on an image that holds data and
    // has to lose it.
    ASSERT_TRUE(image->LoadFromFile(good.string()));
    // The families report a missing file in two ways: cec throws, the others return false without
    // throwing. A caller has to handle both.
    if (family != "cec") {
      EXPECT_FALSE(image->LoadFromFile((folder / "missing.hex").string()));
    } else {
      try {
        image->LoadFromFile((folder / "missing.hex").string());
        ADD_FAILURE() << "a missing file loads";
      } catch (const std::runtime_error& e) {
        // rfind with position 0 tests whether the message starts with this text; what follows it
        // is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"", 0), 0u) << e.what();
      }
    }
    EXPECT_FALSE(image->Loaded());
    EXPECT_TRUE(image->Data.empty());
  }
}

TEST(FillerCount, FollowsTheBlockSizeIn16Bits) {
  struct TRow {
    size_t Length;
    uint32_t Block;
    uint16_t Count;
  };
  // The counts follow Block - Length % Block + 1. For 100 and 64 that is 64 - 36 + 1 = 29. A
  // length on a block boundary, 0 included, gives a whole block and one more, 65. For 65535 and
  // 65535 the sum is 65536, which wraps to 0 in 16 bits.
  for (const TRow& row : std::vector<TRow>{{100, 64, 29}, {128, 64, 65}, {0, 64, 65}, {65535, 65535, 0}}) {
    TAVRHexImage image(1, row.Block);
    image.EnsureSize(row.Length);
    EXPECT_EQ(image.FillerCount(row.Block), row.Count) << row.Length << " / " << row.Block;
  }
  // Built outside the try block: a block size of 0 must be accepted by the constructor and refused
  // only when the count is asked for.
  TAVRHexImage image(1, 0);
  try {
    image.FillerCount(0);
    ADD_FAILURE() << "block size 0 gives a count";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Flash block size is 0.");
  }
}

// ---- objcopy and srec_cat as oracles ---------------------------------------------

class HexOracle : public HexImages {
 protected:
  // The seed is fixed and the sequence of mt19937 is set by the C++ standard, so a failing case
  // gives the same bytes on each run.
  std::filesystem::path RandomBinary(const std::string& name, size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    return Write(name, bytes);
  }
  // The file objcopy makes of a binary, and objcopy's own reading of it.
  std::filesystem::path ToHex(const std::filesystem::path& bin, const std::vector<std::string>& extra = {}) {
    std::filesystem::path hex = bin;
    hex.replace_extension(".hex");
    std::vector<std::string> args = {"objcopy", "-I", "binary", "-O", "ihex"};
    // The extra options go before the two file names, as input and output come last on the command
    // line.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(bin.string());
    args.push_back(hex.string());
    const test::TToolRun run = test::RunTool(args);
    // A non-fatal check, because ASSERT macros return without a value and can't be used in a
    // function that returns one.
    EXPECT_EQ(run.Code, 0) << run.Output;
    return hex;
  }
  Bytes ObjcopyImage(const std::filesystem::path& hex) {
    // Appends to the whole name, so r100.hex gives r100.hex.bin and the random r100.bin that the
    // file was made from isn't overwritten.
    const std::filesystem::path out = hex.string() + ".bin";
    const test::TToolRun run =
        test::RunTool({"objcopy", "-I", "ihex", "-O", "binary", "--gap-fill", "0xff", hex.string(), out.string()});
    EXPECT_EQ(run.Code, 0) << run.Output;
    const std::string bytes = test::ReadBytes(out);
    return Bytes(bytes.begin(), bytes.end());
  }
};

TEST_F(HexOracle, ImagesEqualObjcopysReading) {
  struct TSize {
    size_t Bytes;
    bool Segments, Linear;  // record types 02 and 04 in objcopy's file
  };
  // 100 bytes need no extended address, 70000 go past 64 KB, where objcopy turns to segment
  // records, and 2000000 go past the 1 MB that segments reach, so linear records are added.
  for (const TSize& size : std::vector<TSize>{{100, false, false}, {70000, true, false}, {2000000, true, true}}) {
    SCOPED_TRACE(size.Bytes);
    const std::filesystem::path bin = RandomBinary("r" + std::to_string(size.Bytes) + ".bin", size.Bytes, 7);
    const std::filesystem::path hex = ToHex(bin);
    const std::string text = test::ReadBytes(hex);
    // Count 02, address 0000, type 02. A colon occurs only at the start of a record, so this can't
    // match inside data. The check makes sure the file really exercises the record types the row
    // claims.
    EXPECT_EQ(text.find(":02000002") != std::string::npos, size.Segments);
    EXPECT_EQ(text.find(":02000004") != std::string::npos, size.Linear);
    const Bytes expected = ObjcopyImage(hex);
    ASSERT_EQ(expected.size(), size.Bytes);
    for (const std::string family : {"avr", "pic", "msp432"}) {
      SCOPED_TRACE(family);
      const TResult r = Load(family, hex);
      ASSERT_EQ(r.Message, "");
      EXPECT_TRUE(r.Image == expected);
    }
    const std::string source = test::ReadBytes(bin);
    // Compares with the source as well, so that a mistake shared by the loader and objcopy's
    // reading would not go unseen.
    if (size.Bytes == 70000) {
      EXPECT_TRUE(Load("avr", hex).Image == Bytes(source.begin(), source.end()));
    }
    // The CEC parser refuses segment records: nothing is loaded.
    const TResult cec = Load("cec", hex);
    // Both larger files contain segment records, so only the one of 100 bytes loads for cec.
    if (size.Segments) {
      EXPECT_EQ(cec.Message, "Unimplemented record type: Extended Segment Address.");
      EXPECT_TRUE(cec.Image.empty());
    } else {
      EXPECT_TRUE(cec.Image == Cec(expected));
    }
  }
}

TEST_F(HexOracle, Stm32ReadsFilesAtTheFlashOffset) {
  for (const size_t size : {size_t{100}, size_t{70000}, size_t{2000000}}) {
    SCOPED_TRACE(size);
    const std::filesystem::path bin = RandomBinary("s" + std::to_string(size) + ".bin", size, 11);
    // Moves the data to where stm32 files start. The upper half of that address, 0x0800, needs a
    // linear address record even for 100 bytes.
    const std::filesystem::path hex = ToHex(bin, {"--change-addresses", "0x08000000"});
    const std::string text = test::ReadBytes(hex);
    EXPECT_NE(text.find(":02000004"), std::string::npos);
    // Type 05 gives a start address and no image data. Its presence shows that the stm32 reader is
    // expected to pass over it, where cec refuses it.
    EXPECT_NE(text.find(":04000005"), std::string::npos);
    const TResult r = Load("stm32", hex);
    ASSERT_EQ(r.Message, "");
    EXPECT_TRUE(r.Image == ObjcopyImage(hex));
  }
}

TEST_F(HexOracle, SrecCatFilesForCecAndGaps) {
  // srec_cat writes linear address records only: a large file the CEC
  // parser takes.
  const std::filesystem::path bin = RandomBinary("c.bin", 2000000, 13);
  const std::filesystem::path hex = folder / "c.hex";
  test::TToolRun run = test::RunTool({"srec_cat", bin.string(), "-binary", "-o", hex.string(), "-intel"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  TResult cec = Load("cec", hex);
  ASSERT_EQ(cec.Message, "");
  // 2000000 bytes are padded to 489 blocks of 4096, which is 2002944.
  EXPECT_TRUE(cec.Image == Cec(ObjcopyImage(hex)));

  // A sparse file: 0xFF in its gap.
  const std::filesystem::path sparse = folder / "sparse.hex";
  // The end of a range is not part of it: 0x11 fills 0x00 to 0x0F and 0x22 fills 0x100 to 0x10F.
  // The image is thus 0x110 long with a gap of 0xF0 bytes. Neither constant is 0xFF, so cec drops
  // no record.
  run = test::RunTool({"srec_cat", "-generate", "0", "0x10", "-constant", "0x11", "-generate", "0x100", "0x110",
                       "-constant", "0x22", "-o", sparse.string(), "-intel"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  const Bytes expected = ObjcopyImage(sparse);
  ASSERT_EQ(expected.size(), 0x110u);
  for (const std::string family : {"avr", "pic", "msp432"}) {
    const TResult r = Load(family, sparse);
    ASSERT_EQ(r.Message, "") << family;
    EXPECT_TRUE(r.Image == expected) << family;
    EXPECT_EQ(std::count(r.Image.begin() + 0x10, r.Image.begin() + 0x100, 0xFF), 0xF0) << family;
  }
  cec = Load("cec", sparse);
  EXPECT_TRUE(cec.Image == Cec(expected));
}

// ---- hostile and damaged files ---------------------------------------------------

TEST_F(HexImages, HostileFilesHitTheCapWithoutTakingTheMemory) {
  struct THostile {
    const char* Family;
    std::vector<std::string> Lines;
    std::string Message;
  };
  // The msp432 record starts at 0xFFFFFFF0 and its 32 bytes run past 2^32; an end computed in 32
  // bits would wrap to 0x10 and look small. The cec file spans from 0 to 0xFFFF0000. The stm32
  // record at 0x1FFFC000 lies 0x17FFC000 above the flash offset, well over the 16 MB limit of
  // 0x1000000.
  const std::vector<THostile> files = {
      {"msp432", {Ela(0xFFFF), HexRecord(0, 0xFFF0, Bytes(32, 0x12)), kEof},
       "Address of hex input in line '2' lies beyond the 16 MB image limit."},
      {"cec", {HexRecord(0, 0, {1}), Ela(0xFFFF), HexRecord(0, 0, {2}), kEof}, "Image span exceeds the 16 MB limit"},
      {"stm32", {Ela(0x0800), HexRecord(0, 0, {1, 2}), Ela(0x1FFF), HexRecord(0, 0xC000, {0xAA, 0x55}), kEof},
       "Address of hex input in line '4' lies beyond the 16 MB image limit."},
  };
  for (const THostile& h : files) {
    SCOPED_TRACE(h.Family);
    const std::filesystem::path file = Write("hostile.hex", Lines(h.Lines));
    // Reset after the file is written and just before the load, so the figure covers the load and
    // not the preparation.
    gLargestAllocation = 0;
    const TResult r = Load(h.Family, file);
    EXPECT_EQ(r.Message, h.Message);
    EXPECT_TRUE(r.Image.empty());
    // The bound of 1 MB leaves room for the reader's ordinary buffers but lies far below the 16 MB
    // limit, so an image sized before its check would fail here.
    EXPECT_LT(gLargestAllocation.load(), size_t{1} << 20);
  }
}

TEST_F(HexImages, DamagedFilesGiveAnImageOrAMessage) {
  // Well-formed records of types 00, 01, 02 and 04, with one of only 0xFF bytes among them, so
  // that damage can strike each kind. The families need not agree on the undamaged text: cec
  // refuses its segment record.
  const std::string valid = Lines({Ela(0x0800), HexRecord(0, 0, {1, 2, 3, 4}), Segment(0x1000),
                                   HexRecord(0, 0x10, {5, 6, 7, 8, 9, 10, 11, 12}), Ela(0x0000),
                                   HexRecord(0, 0x20, {0xFF, 0xFF}), HexRecord(0, 0x0100, {0x10, 0x20}), kEof});
  std::vector<std::string> variants;
  // Runs from the empty file to the whole text, cutting inside records and between CR and LF as
  // well.
  for (size_t cut = 0; cut <= valid.size(); ++cut) variants.push_back(valid.substr(0, cut));
  // Five variants per position: a valid digit, a record mark, a line break, a letter that is no
  // digit and a zero byte. Where the replacement equals the character already there, the text
  // stays whole, which is harmless as either outcome is allowed.
  for (size_t at = 0; at < valid.size(); ++at)
    for (const char replacement : {'F', ':', '\n', 'g', '\0'}) {
      std::string damaged = valid;
      damaged[at] = replacement;
      variants.push_back(damaged);
    }
  const std::filesystem::path file = folder / "damaged.hex";
  size_t images = 0, messages = 0;
  for (const std::string& text : variants) {
    test::WriteBytes(file, text);
    for (const std::string& family : kAllFamilies) {
      gLargestAllocation = 0;
      const TResult r = Load(family, file);
      (r.Message.empty() ? images : messages)++;
      if (!r.Message.empty()) {
        EXPECT_TRUE(r.Image.empty());
      }
      // The extra 4096 allows for cec, whose rounding up to a full block comes on top of the span.
      EXPECT_LE(r.Image.size(), kMaxImageSize + 4096);
    }
  }
  // Both outcomes have to occur at least once. If all variants were refused, or all loaded, the
  // checks in the loop would show little.
  EXPECT_GT(images, 0u);
  EXPECT_GT(messages, 0u);
}

// ---- qbhex -------------------------------------------------------------------------

TEST_F(HexImages, QbhexWritesTheImageOrPrintsTheMessage) {
  // Bytes at 0, 1 and 4 make an image of 5 bytes with a gap at 2 and 3.
  const std::filesystem::path hex = Write("blink.hex", Lines({HexRecord(0, 0, {1, 2}), HexRecord(0, 4, {3}), kEof}));
  const std::filesystem::path bin = folder / "blink.bin";
  test::TToolRun run = test::RunTool({QB_QBHEX_FILE, "avr", hex.string(), bin.string()});
  EXPECT_EQ(run.Code, 0);
  // On success the tool prints the length of the image and a line feed.
  EXPECT_EQ(run.Output, "5\n");
  // The length is given so that the comparison covers exactly five bytes, the two of filler
  // included.
  EXPECT_EQ(test::ReadBytes(bin), std::string("\x01\x02\xFF\xFF\x03", 5));

  // The same file, good for avr, is refused for stm32 because no extended address record comes
  // before its data. The output name is left out, as nothing is to be written.
  run = test::RunTool({QB_QBHEX_FILE, "stm32", hex.string()});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Output, "Start address of hex input in line '1' violates internal flash offset.\n");

  // A file the shared reader refuses: the same words as every program's.
  const std::filesystem::path bad = Write("bad.hex", Lines({HexRecord(0, 0, {1}), ":0100000001FF"}));
  run = test::RunTool({QB_QBHEX_FILE, "avr", bad.string()});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Output, "Error at line 2\r\nChecksum error!\r\nFile: " + bad.string() + "\n");
}

}  // namespace
}  // namespace test_hex_image
}  // namespace qb::bootloader
