// Intel HEX text read into its records: the one reader of the format that
// the programmer, the bootloader, the simulator and the EEPROM editor stand
// on; and the one writer (TIntelHexWriter, below) of the compiler, the
// programmer and the EEPROM editor. It reads the text (lines, records, checksums, record types, extended
// addresses, the end-of-file record, overlapping records) and leaves to each
// program only where a record may lie.
//
// The text: a UTF-8 byte-order mark before the first line is passed over; a
// line ends at CR, LF or CR LF; lines are counted from 1, every line of the
// text; blanks and control characters at both ends of a line are passed
// over; a line that is then empty or begins with ';' is no record. Every
// other line is a record: ':', the byte count, the 16-bit address, the
// type, the data and the checksum, each byte two hexadecimal digits of
// either case. The latest extended address record (type 02 or 04) sets the
// base of the data records after it alone: a segment address (02) times 16,
// within which the address field wraps at 64 KB, or a linear one (04) times
// 65536. A byte that two records give different values refuses the text; the
// same value given twice is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb::platform {

// Record types.
enum : std::uint8_t {
  kHexData = 0,
  kHexEndOfFile = 1,
  kHexSegmentAddress = 2,
  kHexStartSegment = 3,
  kHexLinearAddress = 4,
  kHexStartLinear = 5,
};

struct THexRecord {
  std::size_t Line = 0;      // its line in the text, from 1
  std::uint8_t Type = 0;
  std::uint8_t Count = 0;    // its data bytes
  std::uint16_t Offset = 0;  // its address field
  // The base of a data record: that of the latest extended address record
  // before it, 0 when none came before (Based is then false).
  std::uint64_t Base = 0;
  bool Based = false;
  bool Segmented = false;    // the base is a segment's: the offset wraps at 64 KB
  std::uint32_t From = 0;    // its data in TIntelHex::Bytes

  // The address of its data byte k.
  std::uint64_t Address(std::size_t k = 0) const {
    return Segmented ? Base + ((Offset + k) & 0xFFFF) : Base + Offset + k;
  }
};

struct TIntelHex {
  // Every record read, in the order of the text.
  std::vector<THexRecord> Records;
  // The data bytes of every record.
  std::vector<std::uint8_t> Bytes;

  const std::uint8_t* Data(const THexRecord& record) const { return Bytes.data() + record.From; }
};

// What follows the end-of-file record: nothing is read (Stop), or the
// records after it count like the others (ReadOn).
enum class THexEnd { Stop, ReadOn };

// A line that refused the text, and why.
struct THexError {
  std::size_t Line = 0;
  std::string Reason;
};

// The reasons a line is refused.
inline constexpr const char* kHexNoColon = "Line must begin with \":\" character!";
inline constexpr const char* kHexBadLength = "Line too short!";
inline constexpr const char* kHexBadDigit = "Invalid hex digit!";
inline constexpr const char* kHexBadChecksum = "Checksum error!";

// Reads the records of `text`. False, with the first line (in the order of
// the text) that refuses it and its reason, and `hex` empty, when a line is
// no record, a record is damaged, has a type other than 00 to 05 or a
// byte count its type does not have, or gives a byte another value than an
// earlier record did. A text without an end-of-file record is read to its
// end.
bool ReadIntelHex(std::string_view text, THexEnd end, TIntelHex& hex, THexError& error);

// How every program names a refused text:
// "Error at line 3\r\nChecksum error!\r\nFile: /home/ann/blink.hex".
std::string HexErrorText(const std::string& path, const THexError& error);

// "0x1F000": an address of a HEX file as the programs name it, at least
// `digits` hexadecimal digits.
std::string HexAddressText(std::uint64_t address, int digits = 4);

// Intel HEX text written record by record: ':', the byte count, the 16-bit
// address field, the type, the data and the checksum, each byte two
// upper-case hexadecimal digits, every line ended by CR LF. Each program
// says which extended address records it writes and where; Data places a
// range of bytes on its own, an extended linear address record where the
// address needs one.
class TIntelHexWriter {
 public:
  // Data writes records of at most `recordLength` bytes (1 to 255).
  explicit TIntelHexWriter(std::size_t recordLength = 16);

  // One record as given: its type, address field and `count` data bytes
  // (at most 255).
  void Record(std::uint8_t type, std::uint16_t offset, const std::uint8_t* data, std::size_t count);
  // A type 02 record: the address fields that follow count from
  // `segment` times 16.
  void SegmentAddress(std::uint16_t segment);
  // A type 04 record: the address fields that follow count from `upper`
  // times 65536.
  void LinearAddress(std::uint16_t upper);
  // The `count` bytes from `address` (below 4 GB) in data records of the
  // record length, each ending early where the base set last (by the
  // latest extended address record written, 0 at the start) reaches no
  // further. A record whose address that base does not reach gets a type
  // 04 record of its 64 KB block before it.
  void Data(std::uint64_t address, const std::uint8_t* data, std::size_t count);
  // The end-of-file record.
  void EndOfFile();

  // The records written, one line each, without line ends.
  const std::vector<std::string>& Lines() const { return FLines; }
  // The text: every line ended by CR LF.
  std::string Text() const;

 private:
  std::size_t FRecordLength;
  std::uint64_t FBase = 0;
  std::vector<std::string> FLines;
};

}  // namespace qb::platform
