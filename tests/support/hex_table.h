// One set of Intel HEX files that every program reading HEX files is tried
// on: extended segment and linear addresses mixed in both orders, a
// segment's offset that wraps, a record at the last flash byte of an
// ATmega2560 and one past it, overlapping records with equal and with
// different bytes, record type 06, a byte-order mark, blanks at the line
// ends, lines ended by CR, LF and CR LF, a bad checksum and a line cut short.
// Each row is either taken, every byte at the address srec_cat reads it at,
// or refused naming its line and reason; srec_cat is run as the oracle of
// both (its reading of the bytes, and the line it refuses). Each program's
// own rules (data past the flash, past the EEPROM) are the programs' tests'.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/hex_records.h"
#include "tests/support/run_tool.h"

namespace qb::test {

// The device the files are made for: its flash and EEPROM sizes.
inline constexpr const char* kHexTableDevice = "ATmega2560";
inline constexpr std::uint32_t kHexTableFlash = 0x40000;
inline constexpr std::uint32_t kHexTableEeprom = 0x1000;

struct THexTableRow {
  std::string Name;
  std::string Text;        // the file
  // What srec_cat reads in place of the file: the same text, where the
  // file does not keep a convention of the suite's reader that srec_cat
  // lacks (a byte-order mark, blanks at a line's end, lines ended by CR).
  std::string OracleText;
  std::size_t Line = 0;    // refused: its line and reason; 0: taken
  std::string Reason;
  std::uint64_t PastFlash = 0;  // taken, with data from this address on past the flash; 0: none
  std::string Path;        // the file, once written
  std::string OraclePath;  // what srec_cat reads
};

inline std::string JoinLines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

inline std::vector<THexTableRow> HexTableRows() {
  // A few bytes of a program at address 0: no file is without data.
  const std::string program = HexRecord(0, 0, {0x0C, 0x94, 0x34, 0x00, 0x0C, 0x94, 0x3E, 0x00});
  const std::vector<std::string> plain = {program, HexRecord(0, 0x10, {0x11, 0x22, 0x33}), kEof};
  std::string bad = HexRecord(0, 0x10, {1, 2, 3, 4});
  bad.back() = bad.back() == '0' ? '1' : '0';
  const std::string cut = HexRecord(0, 0x10, {1, 2, 3, 4, 5, 6, 7, 8}).substr(0, 17);
  std::vector<std::string> blanks;
  for (const std::string& line : plain) blanks.push_back(line + " \t ");
  auto row = [](std::string name, std::string text, std::string oracle = {}, std::size_t line = 0,
                std::string reason = {}, std::uint64_t pastFlash = 0) {
    THexTableRow r;
    r.Name = std::move(name);
    r.Text = std::move(text);
    r.OracleText = std::move(oracle);
    r.Line = line;
    r.Reason = std::move(reason);
    r.PastFlash = pastFlash;
    return r;
  };
  std::vector<THexTableRow> rows = {
      row("a linear base, then a segment base",
          JoinLines({program, Ela(1), HexRecord(0, 0, {0xAA, 0xBB}), Segment(0), HexRecord(0, 0x200, {0xCC, 0xDD}),
                     kEof})),
      row("a segment base, then a linear base",
          JoinLines({program, Segment(0x1000), HexRecord(0, 0x10, {0x11, 0x22}), Ela(0), HexRecord(0, 0x300, {0x33}),
                     kEof})),
      row("a segment's offset wraps at 64 KB",
          JoinLines({program, Segment(0x1000), HexRecord(0, 0xFFFE, {1, 2, 3, 4}), kEof})),
      row("a linear record across 64 KB", JoinLines({program, Ela(0), HexRecord(0, 0xFFFE, {5, 6, 7, 8}), kEof})),
      row("a record at the last byte of the flash", JoinLines({program, Ela(3), HexRecord(0, 0xFFFF, {0x5A}), kEof})),
      row("a record one byte past the flash", JoinLines({program, Ela(4), HexRecord(0, 0, {0x5A}), kEof}), "", 0, "",
          kHexTableFlash),
      row("overlapping records with equal bytes",
          JoinLines({program, HexRecord(0, 0x100, {1, 2, 3, 4}), HexRecord(0, 0x102, {3, 4, 5}), kEof})),
      row("overlapping records with different bytes",
          JoinLines({program, HexRecord(0, 0x100, {1, 2, 3, 4}), HexRecord(0, 0x102, {3, 9}), kEof}), "", 3,
          "Overlapping records: address 0x0103 is given two different bytes!"),
      row("record type 06", JoinLines({program, HexRecord(6, 0, {}), kEof}), "", 2, "Unknown record type 06!"),
      row("comment and blank lines", JoinLines({"; made by hand", "", program, kEof})),
      row("a byte-order mark", "\xEF\xBB\xBF" + JoinLines(plain), JoinLines(plain)),
      row("blanks at the line ends", JoinLines(blanks), JoinLines(plain)),
      row("lines ended by CR", JoinLines(plain, "\r"), JoinLines(plain)),
      row("lines ended by LF", JoinLines(plain, "\n")),
      row("lines ended by CR LF", JoinLines(plain)),
      row("a bad checksum", JoinLines({program, bad, kEof}), "", 2, "Checksum error!"),
      row("a line cut short (after a comment and a blank line)", JoinLines({"; cut", "", program, cut, kEof}), "", 4,
          "Line too short!"),
  };
  for (THexTableRow& r : rows)
    if (r.OracleText.empty()) r.OracleText = r.Text;
  return rows;
}

// Writes each row's file (and what srec_cat reads for it) into `folder`.
inline std::vector<THexTableRow> WriteHexTable(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::vector<THexTableRow> rows = HexTableRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].Path = (folder / ("row" + std::to_string(i + 1) + ".hex")).string();
    rows[i].OraclePath = (folder / ("row" + std::to_string(i + 1) + ".oracle.hex")).string();
    std::ofstream(rows[i].Path, std::ios::binary) << rows[i].Text;
    std::ofstream(rows[i].OraclePath, std::ios::binary) << rows[i].OracleText;
  }
  return rows;
}

// srec_cat's reading of a file: every byte by its address, or its refusal
// (its message, which names the file and the line: "f.hex: 3: ...").
struct TSrecReading {
  bool Ok = false;
  std::string Message;
  std::map<std::uint64_t, std::uint8_t> Bytes;
};

inline TSrecReading SrecRead(const std::string& path) {
  TSrecReading reading;
  const std::string dump = path + ".dump";
  const TToolRun run = RunTool({"srec_cat", path, "-intel", "-o", dump, "-hex_dump"});
  reading.Message = run.Output;
  reading.Ok = run.Code == 0;
  if (!reading.Ok) return reading;
  std::ifstream in(dump);
  // "0000FFF0:  ...  11 22  #..": the address, then 16 columns of three
  // characters, a byte or blanks.
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    const std::uint64_t address = std::stoull(line.substr(0, colon), nullptr, 16);
    for (std::size_t column = 0; column < 16; ++column) {
      const std::size_t at = colon + 2 + 3 * column;
      if (at + 2 > line.size()) break;
      const std::string pair = line.substr(at, 2);
      if (pair == "  ") continue;
      reading.Bytes[address + column] = static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16));
    }
  }
  return reading;
}

// srec_cat refuses the file on that line.
inline bool SrecRefusesLine(const TSrecReading& reading, const std::string& path, std::size_t line) {
  return !reading.Ok && reading.Message.find(path + ": " + std::to_string(line) + ": ") != std::string::npos;
}

}  // namespace qb::test
