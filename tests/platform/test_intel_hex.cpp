// The one Intel HEX reader: the table of files every program is tried on,
// against srec_cat's reading of each; then the reader's own rules (record
// types and their byte counts, the end-of-file record, which of two bad
// lines is named, overlaps across a segment's wrap) and damaged texts.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "devkit/files.h"
#include "devkit/scratch.h"
#include "platform/intel_hex.h"
#include "tests/support/hex_table.h"

namespace qb::platform {
namespace test_intel_hex {
namespace {

using test::Ela;
using test::HexRecord;
using test::JoinLines;
using test::kEof;
using test::Segment;

// Every data byte the records give, by its address.
std::map<std::uint64_t, std::uint8_t> BytesOf(const TIntelHex& hex) {
  std::map<std::uint64_t, std::uint8_t> bytes;
  for (const THexRecord& record : hex.Records)
    if (record.Type == kHexData)
      for (std::size_t k = 0; k < record.Count; ++k) bytes[record.Address(k)] = hex.Data(record)[k];
  return bytes;
}

TEST(IntelHex, TheTableAgreesWithSrecCat) {
  const auto rows = test::WriteHexTable(test::ScratchFolder("table"));
  for (const test::THexTableRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const test::TSrecReading oracle = test::SrecRead(row.OraclePath);
    TIntelHex hex;
    THexError error;
    const bool taken = ReadIntelHex(row.Text, THexEnd::ReadOn, hex, error);
    if (row.Line != 0) {
      EXPECT_FALSE(taken);
      EXPECT_EQ(error.Line, row.Line);
      EXPECT_EQ(error.Reason, row.Reason);
      EXPECT_TRUE(hex.Records.empty() && hex.Bytes.empty());
      // srec_cat refuses the same line.
      EXPECT_TRUE(test::SrecRefusesLine(oracle, row.OraclePath, row.Line)) << oracle.Message;
      continue;
    }
    ASSERT_TRUE(taken) << error.Line << ": " << error.Reason;
    ASSERT_TRUE(oracle.Ok) << oracle.Message;
    EXPECT_EQ(BytesOf(hex), oracle.Bytes);
    // Stopping at the end-of-file record changes nothing here.
    ASSERT_TRUE(ReadIntelHex(row.Text, THexEnd::Stop, hex, error));
    EXPECT_EQ(BytesOf(hex), oracle.Bytes);
  }
}

TEST(IntelHex, RecordRulesAndLineNumbers) {
  const std::string data = HexRecord(0, 0, {1});
  struct TCase {
    const char* Name;
    std::string Text;
    THexEnd End;
    std::size_t Line;  // 0: taken
    std::string Reason;
    std::map<std::uint64_t, std::uint8_t> Bytes;
  };
  const std::vector<TCase> cases = {
      {"records after the end-of-file record: read on", JoinLines({data, kEof, HexRecord(0, 5, {2})}),
       THexEnd::ReadOn, 0, "", {{0, 1}, {5, 2}}},
      {"records after the end-of-file record: not read", JoinLines({data, kEof, HexRecord(0, 5, {2}), "garbage"}),
       THexEnd::Stop, 0, "", {{0, 1}}},
      {"a bad line after the end-of-file record read on", JoinLines({data, kEof, "garbage"}), THexEnd::ReadOn, 3,
       kHexNoColon, {}},
      {"no end-of-file record", JoinLines({data}), THexEnd::Stop, 0, "", {{0, 1}}},
      {"an empty text", "", THexEnd::Stop, 0, "", {}},
      {"lower-case digits", ":0100000055aa\n", THexEnd::Stop, 0, "", {{0, 0x55}}},
      {"an empty data record stores nothing", JoinLines({HexRecord(0, 0x40, {}), data}), THexEnd::Stop, 0, "",
       {{0, 1}}},
      {"an end-of-file record with data", JoinLines({data, HexRecord(1, 0, {0})}), THexEnd::Stop, 2,
       "End-of-file record with data!", {}},
      {"a segment address of one byte", JoinLines({HexRecord(2, 0, {1}), data}), THexEnd::Stop, 1,
       "Record type 02 must have 2 data bytes!", {}},
      {"a linear address of three bytes", JoinLines({HexRecord(4, 0, {0, 1, 2}), data}), THexEnd::Stop, 1,
       "Record type 04 must have 2 data bytes!", {}},
      {"start addresses of four bytes are taken",
       JoinLines({HexRecord(3, 0, {0, 0, 1, 2}), HexRecord(5, 0, {0, 0, 1, 2}), data}), THexEnd::Stop, 0, "",
       {{0, 1}}},
      {"a start address of two bytes", JoinLines({HexRecord(5, 0, {1, 2}), data}), THexEnd::Stop, 1,
       "Record type 05 must have 4 data bytes!", {}},
      {"record type FF", JoinLines({HexRecord(0xFF, 0, {})}), THexEnd::Stop, 1, "Unknown record type FF!", {}},
      {"no ':'", "0100000055AA\n", THexEnd::Stop, 1, kHexNoColon, {}},
      {"shorter than a record", ":0100\n", THexEnd::Stop, 1, kHexNoColon, {}},
      {"longer than its count", ":0100000055AAFF\n", THexEnd::Stop, 1, kHexBadLength, {}},
      {"a count that is no number", ":0G00000055AA\n", THexEnd::Stop, 1, kHexBadDigit, {}},
      {"a data byte that is no number", ":01000000G5AA\n", THexEnd::Stop, 1, kHexBadDigit, {}},
      {"a blank inside a record", ":01000000 55AA\n", THexEnd::Stop, 1, kHexBadLength, {}},
      // Lines end at CR, LF or CR LF, mixed: CR CR LF is two lines.
      {"mixed line ends are counted as lines", "\r\r\n" + data + "\n:0100000056A8\r", THexEnd::Stop, 4,
       kHexBadChecksum, {}},
      // The latest extended address record sets the base alone.
      {"segment, linear, segment", JoinLines({Segment(0x1000), Ela(2), Segment(0x0001), HexRecord(0, 1, {7})}),
       THexEnd::Stop, 0, "", {{0x11, 7}}},
      // Records that overlap across a segment's wrap.
      {"a wrapped record overlaps the segment's start",
       JoinLines({Segment(0x1000), HexRecord(0, 0, {1, 2}), HexRecord(0, 0xFFFF, {9, 3})}), THexEnd::Stop, 3,
       "Overlapping records: address 0x10000 is given two different bytes!", {}},
      {"the same bytes again are taken",
       JoinLines({HexRecord(0, 0, {1, 2, 3}), HexRecord(0, 0, {1, 2, 3}), HexRecord(0, 1, {2})}), THexEnd::Stop, 0,
       "", {{0, 1}, {1, 2}, {2, 3}}},
      // Of two faults, the earlier line is named: an overlap before a bad
      // line, and a bad line before an overlap after it.
      {"an overlap before a bad line", JoinLines({data, HexRecord(0, 0, {2}), "garbage"}), THexEnd::Stop, 2,
       "Overlapping records: address 0x0000 is given two different bytes!", {}},
      {"a bad line before an overlap", JoinLines({data, "garbage", HexRecord(0, 0, {2})}), THexEnd::Stop, 2,
       kHexNoColon, {}},
      // Of several overlaps, the one of the earliest line.
      {"the earliest of several overlaps",
       JoinLines({HexRecord(0, 0x20, {1}), HexRecord(0, 0, {1}), HexRecord(0, 0x20, {2}), HexRecord(0, 0, {2})}),
       THexEnd::Stop, 3, "Overlapping records: address 0x0020 is given two different bytes!", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIntelHex hex;
    THexError error;
    const bool taken = ReadIntelHex(c.Text, c.End, hex, error);
    EXPECT_EQ(taken, c.Line == 0);
    EXPECT_EQ(error.Line, c.Line);
    EXPECT_EQ(error.Reason, c.Reason);
    EXPECT_EQ(BytesOf(hex), c.Bytes);
  }
}

TEST(IntelHex, RecordsKeepTheirLineTypeAndBase) {
  TIntelHex hex;
  THexError error;
  ASSERT_TRUE(ReadIntelHex("; x\n" + JoinLines({HexRecord(0, 4, {1}), Segment(0x0010), HexRecord(0, 0, {2}), kEof}),
                           THexEnd::ReadOn, hex, error));
  ASSERT_EQ(hex.Records.size(), 4u);
  EXPECT_EQ(hex.Records[0].Line, 2u);
  EXPECT_FALSE(hex.Records[0].Based);
  EXPECT_EQ(hex.Records[0].Address(), 4u);
  EXPECT_EQ(hex.Records[1].Type, kHexSegmentAddress);
  EXPECT_TRUE(hex.Records[2].Based);
  EXPECT_TRUE(hex.Records[2].Segmented);
  EXPECT_EQ(hex.Records[2].Address(), 0x100u);
  EXPECT_EQ(hex.Records[3].Type, kHexEndOfFile);
  EXPECT_EQ(hex.Records[3].Line, 5u);

  EXPECT_EQ(HexErrorText("/home/ann/My Blink/blink.hex", {3, kHexBadChecksum}),
            "Error at line 3\r\nChecksum error!\r\nFile: /home/ann/My Blink/blink.hex");
  EXPECT_EQ(HexAddressText(0x3FFFF), "0x3FFFF");
  EXPECT_EQ(HexAddressText(0x10, 6), "0x000010");
}

// Damaged texts (cut anywhere, a character replaced anywhere) are taken or
// refused, never more: the reader neither crashes nor reads past a line,
// and a refusal names a line of the text.
TEST(IntelHex, DamagedTextsAreTakenOrRefused) {
  const std::string valid = JoinLines({Ela(0x0800), HexRecord(0, 0, {1, 2, 3, 4}), Segment(0x1000),
                                       HexRecord(0, 0xFFF8, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
                                       HexRecord(0, 0x20, {0xFF, 0xFF}), kEof});
  std::vector<std::string> variants;
  for (std::size_t cut = 0; cut <= valid.size(); ++cut) variants.push_back(valid.substr(0, cut));
  std::mt19937 random(5);
  for (std::size_t at = 0; at < valid.size(); ++at)
    for (const char replacement : {'F', ':', '\n', 'g', '\0', static_cast<char>(random() & 0xFF)}) {
      std::string damaged = valid;
      damaged[at] = replacement;
      variants.push_back(damaged);
    }
  std::size_t taken = 0, refused = 0;
  for (const std::string& text : variants) {
    TIntelHex hex;
    THexError error;
    if (ReadIntelHex(text, THexEnd::ReadOn, hex, error)) {
      ++taken;
      EXPECT_EQ(error.Line, 0u);
    } else {
      ++refused;
      EXPECT_GE(error.Line, 1u);
      EXPECT_LE(error.Line, 8u);
      EXPECT_FALSE(error.Reason.empty());
    }
  }
  EXPECT_GT(taken, 0u);
  EXPECT_GT(refused, 0u);
}

// The writer: bytes placed at their addresses (pieces with gaps between
// them, across 64 KB and 1 MB, one byte, a whole 1 MB flash buffer), read
// back by srec_cat and by the reader, are the bytes written, and nothing
// else. Each data record keeps to the length asked for and to its 64 KB
// block; an extended address record stands only before a record that needs
// it, and a segment base written first serves the data it reaches.
TEST(IntelHexWriter, WhatItWritesReadsBackAsWritten) {
  struct TPiece {
    std::uint64_t Address;
    std::size_t Count;
  };
  struct TCase {
    const char* Name;
    std::size_t RecordLength;
    int Segment;  // a type 02 record written first; -1: none
    std::vector<TPiece> Pieces;
    std::size_t LinearRecords;  // type 04 records the text must hold
  };
  const TCase cases[] = {
      {"one byte", 16, -1, {{0, 1}}, 0},
      {"one byte past 1 MB", 16, -1, {{0x100000, 1}}, 1},
      {"a range across 64 KB", 16, -1, {{0xFFF7, 0x20}}, 1},
      {"a range across 1 MB in records of 32", 32, -1, {{0xFFFE9, 0x40}}, 2},
      {"records of 255 across two blocks", 255, -1, {{0xFF00, 0x10300}}, 2},
      {"records of one byte", 1, -1, {{0x1FFFE, 4}}, 2},
      // Back down to block 0 after block 2: a record of 04 0000.
      {"gaps, and back to a lower block", 16, -1, {{0x100, 5}, {0x2FFF0, 0x21}, {0x10, 3}, {0x1FFFFF, 1}}, 4},
      // 0x10000 to 0x1FFFF lie within the segment's reach; 0x5 and
      // 0x20000 do not.
      {"after a segment base", 16, 0x1000, {{0x10000, 0x40}, {0x1FFF8, 0x8}, {0x5, 2}, {0x20000, 1}}, 2},
      {"a whole 1 MB flash buffer", 16, -1, {{0, 0x100000}}, 15},
  };
  const auto folder = test::ScratchFolder("writer");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIntelHexWriter writer(c.RecordLength);
    if (c.Segment >= 0) writer.SegmentAddress(static_cast<std::uint16_t>(c.Segment));
    std::map<std::uint64_t, std::uint8_t> written;
    for (const TPiece& piece : c.Pieces) {
      std::vector<std::uint8_t> bytes(piece.Count);
      for (std::size_t k = 0; k < piece.Count; ++k) {
        const std::uint64_t address = piece.Address + k;
        bytes[k] = static_cast<std::uint8_t>(address * 7 + (address >> 8) + (address >> 16));
        written[address] = bytes[k];
      }
      writer.Data(piece.Address, bytes.data(), bytes.size());
    }
    writer.EndOfFile();
    const std::string text = writer.Text();
    ASSERT_GE(text.size(), 13u);
    EXPECT_EQ(text.substr(text.size() - 13), ":00000001FF\r\n");

    const std::string file = (folder / "image.hex").string();
    test::WriteAll(file, text);
    const test::TSrecReading oracle = test::SrecRead(file);
    ASSERT_TRUE(oracle.Ok) << oracle.Message;
    // srec_cat remarks on nothing but records out of address order.
    bool ascending = true;
    for (std::size_t i = 1; i < c.Pieces.size(); ++i) ascending = ascending && c.Pieces[i - 1].Address < c.Pieces[i].Address;
    if (ascending) {
      EXPECT_EQ(oracle.Message, "");
    }
    EXPECT_TRUE(oracle.Bytes == written);

    TIntelHex hex;
    THexError error;
    ASSERT_TRUE(ReadIntelHex(text, THexEnd::Stop, hex, error)) << error.Line << ": " << error.Reason;
    EXPECT_TRUE(BytesOf(hex) == written);
    std::size_t linear = 0;
    for (std::size_t i = 0; i < hex.Records.size(); ++i) {
      const THexRecord& r = hex.Records[i];
      EXPECT_EQ(r.Line, i + 1) << "one record a line, no blank line";
      if (r.Type == kHexLinearAddress) {
        ++linear;
        ASSERT_LT(i + 1, hex.Records.size());
        EXPECT_EQ(hex.Records[i + 1].Type, kHexData) << "line " << r.Line << " serves no data record";
      }
      if (r.Type != kHexData) continue;
      EXPECT_LE(r.Count, c.RecordLength);
      EXPECT_LE(r.Offset + std::size_t{r.Count}, 0x10000u) << "line " << r.Line;
    }
    EXPECT_EQ(linear, c.LinearRecords);
    EXPECT_EQ(hex.Records.back().Type, kHexEndOfFile);
  }
}

// Records as a program builds them: the checksum makes the record's bytes
// add up to 0, the digits are upper case, and the end-of-file record is the
// one every reader knows.
TEST(IntelHexWriter, RecordsAsGiven) {
  TIntelHexWriter writer;
  const std::uint8_t data[] = {0xAB, 0x00, 0xFF};
  writer.Record(kHexData, 0xFFFE, data, 3);
  writer.LinearAddress(0x0001);
  writer.SegmentAddress(0xF000);
  writer.Record(kHexData, 0x0100, nullptr, 0);
  writer.EndOfFile();
  EXPECT_EQ(writer.Lines(), (std::vector<std::string>{":03FFFE00AB00FF56", ":020000040001F9", ":02000002F0000C",
                                                      ":00010000FF", ":00000001FF"}));
}

}  // namespace
}  // namespace test_intel_hex
}  // namespace qb::platform
