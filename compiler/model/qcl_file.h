// The in-memory image of a compiled-library file (".qcl", magic "QCL") or of
// the linker's debug file (".dbg", magic "QDG").
//
// Both forms share one container: a 27-byte header (magic, format version and
// the offsets of five sections), the general-information records, then the
// symbol, extern, constant-value and code sections, the string table (library
// files only) and the end marker -1. All integers are little-endian; strings
// are 8-bit text ended by one NUL byte.
//
// Files are read from disk as untrusted input: every record is read through a
// bounded cursor, and a file that ends inside a record, whose offsets do not
// describe its sections or whose end marker is wrong is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/isa/code_struct.h"
#include "platform/paths.h"

namespace qb {

// The format version every file is written with.
constexpr int32_t kQclFormatVersion = 5;

// Size of the fixed header: magic (3), version (4), five section offsets.
constexpr int32_t kQclHeaderSize = 27;

// Load modes of TQCLFile::LoadFromFile: which magic is accepted and which
// sections are read.
enum TQclLoadMode : int32_t {
  lmComplete = 0,    // "QCL": every section, string table, end marker
  lmSymbols = 1,     // "QCL": general, symbols, externs
  lmCode = 2,        // "QCL": general, code, string table, end marker
  lmConstants = 3,   // "QCL": general, constants
  lmLink = 4,        // "QCL": general, symbols, externs, constants
  lmDebug = 5,       // "QDG": general, symbols, externs, debug lines, end marker
  lmGeneral = 6,     // "QCL" or "QDG": general only
  lmUsesHead = 7,    // "QCL": general, symbols up to the first not of kind 11/12
};

// Kinds of symbol records.
namespace qcl_kind {
constexpr uint8_t Variable = 0;
constexpr uint8_t Routine = 1;
constexpr uint8_t MemberListHead = 2;
constexpr uint8_t NextMember = 3;
constexpr uint8_t BitPosition = 4;
constexpr uint8_t Constant = 5;
constexpr uint8_t Type = 8;
constexpr uint8_t PublicType = 9;
constexpr uint8_t TypeDetail = 10;
constexpr uint8_t SourceName = 11;
constexpr uint8_t LibraryFile = 12;
constexpr uint8_t Call = 13;
constexpr uint8_t Follower = 15;  // routine information, or a constant's value index
constexpr uint8_t TypeCall = 17;
constexpr uint8_t Referenced = 19;
constexpr uint8_t Directive = 20;
}  // namespace qcl_kind

// Flag bits of a symbol record.
namespace qcl_flag {
constexpr uint32_t Volatile = 0x1;
constexpr uint32_t Public = 0x2;
constexpr uint32_t ByRef = 0x4;
constexpr uint32_t External = 0x8;
constexpr uint32_t Absolute = 0x10;
constexpr uint32_t Constant = 0x20;
constexpr uint32_t Global = 0x40;
constexpr uint32_t Parameter = 0x80;
constexpr uint32_t Local = 0x100;
constexpr uint32_t ResultNamed = 0x200;
constexpr uint32_t ExternalOwner = 0x400;
}  // namespace qcl_flag

// Tags of constant-value records.
namespace qcl_tag {
constexpr uint8_t Data = 6;       // four data bytes
constexpr uint8_t Partial = 19;   // 1 to 3 data bytes, count in payload byte 4
constexpr uint8_t Address = 7;    // address of a symbol; a second record follows
constexpr uint8_t External = 21;  // bytes of an external constant; a second record follows
}  // namespace qcl_tag

// One general-information record: kind, value and text.
class TGeneralInfoQcl {
 public:
  TGeneralInfoQcl() = default;
  TGeneralInfoQcl(uint8_t kind, int32_t value, std::string text)
      : Kind(kind), Value(value), Text(std::move(text)) {}

  uint8_t Kind = 0;
  int32_t Value = 0;
  std::string Text;
};

// One symbol record: 24 fixed bytes, the name and the assembler name.
class TSymbolQCLStruct {
 public:
  uint32_t Flags = 0;
  uint8_t Kind = 0;
  uint8_t TypeIndex = 0;
  uint8_t RegisterHint = 0;   // low byte of the symbol's hint; 255 stands for -1
  uint8_t SpaceDistance = 0;  // distance in the high nibble, space in the low one
  int16_t Extra = 0;
  int16_t Line = 0;
  int16_t Column = 0;
  int16_t Size = 0;
  int32_t Data1 = 0;
  int32_t Data2 = 0;
  std::string Name;
  std::string AsmName;

  bool operator==(const TSymbolQCLStruct&) const = default;
};

// One extern record: a symbol of another unit that this unit refers to.
class TExternStruct {
 public:
  uint8_t TypeIndex = 0;
  uint8_t Reserved = 0;
  int16_t Size = 0;
  int16_t SourceIndex = 0;
  std::string Name;
  std::string AsmName;

  bool operator==(const TExternStruct&) const = default;
};

// One constant-value record: a tag byte and five payload bytes. Payload bytes
// are numbered 1 to 5 as in the format; Payload[0] is payload byte 1.
class TConstValQCLStruct {
 public:
  uint8_t Tag = 0;
  uint8_t Payload[5] = {0, 0, 0, 0, 0};

  // Payload bytes 1-4 as a little-endian signed 32-bit value.
  int32_t PayloadLong() const;
  void SetPayloadLong(int32_t value);

  bool operator==(const TConstValQCLStruct&) const = default;
};

// One debug line record of a debug file: six bytes and three 16-bit words.
class TDebugCodeStruct {
 public:
  // Opcode bytes of an instruction record (2 or 4); 255 an address record,
  // 254 and 253 scope records of a local and of a parameter.
  uint8_t RecordLength = 0;
  uint8_t Opcode[4] = {0, 0, 0, 0};
  uint8_t InstructionType = 0;  // row of the instruction table
  int16_t FileIndex = 0;
  int16_t Line = 0;
  int16_t Flags = 0;

  bool operator==(const TDebugCodeStruct&) const = default;
};

// Flag of the first debug line record of a routine body.
constexpr int16_t EntryMarker = 256;

// The image of one library or debug file.
class TQCLFile {
 public:
  explicit TQCLFile(int32_t version = kQclFormatVersion);
  ~TQCLFile();
  TQCLFile(const TQCLFile&) = delete;
  TQCLFile& operator=(const TQCLFile&) = delete;

  int32_t FileVersion = 0;  // version read by LoadFromFile
  int32_t Version;          // version written by the savers
  std::string FileName;     // the unit's source name with the extension ".qcl"

  std::vector<std::unique_ptr<TSymbolQCLStruct>> Symbols;
  std::vector<std::unique_ptr<TConstValQCLStruct>> Constants;
  std::vector<std::unique_ptr<TCodeStruct>> Code;              // library file
  std::vector<std::unique_ptr<TDebugCodeStruct>> DebugLines;   // debug file
  std::vector<std::unique_ptr<TExternStruct>> Externs;
  std::vector<std::unique_ptr<TGeneralInfoQcl>> GeneralInfo;
  std::vector<std::string> Strings;  // the string table

  // Append a record; the image owns it from then on. Each returns the new
  // record's index in its list.
  int32_t AddGeneralInfo(std::unique_ptr<TGeneralInfoQcl> record);
  int32_t AddSymbol(std::unique_ptr<TSymbolQCLStruct> record);
  int32_t AddExtern(std::unique_ptr<TExternStruct> record);
  int32_t AddConstValue(std::unique_ptr<TConstValQCLStruct> record);
  int32_t AddCode(std::unique_ptr<TCodeStruct> record);
  int32_t AddDebugCode(std::unique_ptr<TDebugCodeStruct> record);

  // Frees every record (last first) and empties the string table.
  void Clear();

  // Library form: 0 on success, 1 when the image could not be built or
  // written (nothing is written then).
  int32_t SaveToFile(const std::string& path) const;
  // Debug form: the same.
  int32_t SaveDebugFile(const std::string& path) const;
  // The two forms built in memory; 0 on success, 1 on failure.
  int32_t SaveToBuffer(std::string& out) const;
  int32_t SaveDebugToBuffer(std::string& out) const;

  // Reads a file into the lists by load mode; 0 on success, 1 on failure.
  // Records read before a failure stay in the lists; LastError tells why,
  // and ReadError too when the file itself could not be read (missing, not
  // a regular file, too large).
  int32_t LoadFromFile(const std::string& path, int32_t mode);
  int32_t LoadFromBuffer(std::string_view data, int32_t mode);

  std::string LastError;  // reason of the last failed load, empty after success
  platform::TReadError ReadError;
};

}  // namespace qb
