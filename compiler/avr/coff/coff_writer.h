// The COFF writer: turns a program's debug file into an AVR COFF debug object
// for external debuggers and simulators. It loads the debug file into a
// private simulator (which never executes an instruction) and builds, in the
// constructor, the file header, the optional header, one section per run of
// variables and one per run of code, the code bytes, the line-number tables,
// the symbol table with its auxiliary records and the string table. Save
// only lays out what was built and writes it.
//
// Every symbol-table record is an object of the symbol list; records refer
// to each other (tag entries, routine entries, the ".file" entry, the end of
// a block) by pointer, and the indexes are taken from the list positions
// when the file is laid out, so that entries added out of order can never
// leave a stale index behind.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compiler/model/symbol.h"

namespace qb {

class TMcuInfoAvr;
class TAbstractDebuger;

// Fixed values of the file.
namespace coff {
constexpr uint16_t kMagic = 0x0A12;
constexpr uint16_t kOptMagic = 0x09CC;
constexpr uint16_t kOptVersion = 3;
constexpr uint16_t kOptHeaderSize = 28;
constexpr uint16_t kFileFlags = 0x00F7;
constexpr uint32_t kFileHeaderSize = 20;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kLineEntrySize = 6;
constexpr uint32_t kSymbolEntrySize = 18;
constexpr uint32_t kDataSectionFlags = 0x80;
constexpr uint32_t kCodeSectionFlags = 0x20;
constexpr uint32_t kFileAuxChars = 14;
// Storage classes.
constexpr uint8_t scAuto = 1;
constexpr uint8_t scExternal = 3;
constexpr uint8_t scMemberOfStruct = 8;
constexpr uint8_t scArgument = 9;
constexpr uint8_t scStructTag = 10;
constexpr uint8_t scMemberOfUnion = 11;
constexpr uint8_t scUnionTag = 12;
constexpr uint8_t scBlockFunc = 101;
constexpr uint8_t scEndOfStruct = 102;
constexpr uint8_t scFile = 103;
// Derivations of the type word.
constexpr uint16_t dtPointer = 1;
constexpr uint16_t dtFunction = 2;
constexpr uint16_t dtArray = 3;
}  // namespace coff

// Resolves a file name through the project's search paths: the full name of
// the first search path holding it, or empty.
using TCoffFindFile = std::function<std::string(const std::string& name)>;

// The type word of a symbol: base type in bits 0-3, derivations in 2-bit
// fields from bit 4 up, the one nearest to the base type lowest.
uint16_t CoffType(const TSymbol* symbol);
// The time stamp of a file written now: the seconds from 1970-01-01 00:00 to
// the reading of the local clock (SOURCE_DATE_EPOCH, when set, is the moment).
uint32_t CoffTimeStamp();

struct TFileHeader {
  uint16_t Magic = coff::kMagic;
  uint16_t SectionCount = 0;
  uint32_t TimeStamp = 0;
  uint32_t SymbolTablePosition = 0;
  uint32_t SymbolCount = 0;
  uint16_t OptHeaderSize = coff::kOptHeaderSize;
  uint16_t Flags = coff::kFileFlags;
};

struct TOptHeader {
  uint16_t Magic = coff::kOptMagic;
  uint16_t VersionStamp = coff::kOptVersion;
  uint32_t TextSize = 0, DataSize = 0, BssSize = 0, EntryPoint = 0, TextStart = 0, DataStart = 0;
};

struct TSectionHeader {
  std::string Name;  // at most 8 characters
  uint32_t PhysicalAddress = 0;
  uint32_t VirtualAddress = 0;
  uint32_t Size = 0;
  uint32_t RawDataPosition = 0;
  uint32_t RelocationPosition = 0;
  uint32_t LineNumberPosition = 0;
  uint16_t RelocationCount = 0;
  uint16_t LineNumberCount = 0;
  uint32_t Flags = 0;
};

// The bytes of one code record.
struct TSectionData {
  uint8_t Length = 0;
  uint8_t Bytes[4] = {0, 0, 0, 0};
};

class TSymbolTableEntry;

// One line-number entry: a routine's start entry (the routine's entry, line
// 0) or a program byte address with a line relative to the routine.
struct TLineNmb {
  TSymbolTableEntry* Routine = nullptr;  // start entries
  uint32_t Address = 0;
  uint16_t Line = 0;
};

// One 18-byte record of the symbol table.
class TCoffRecord {
 public:
  virtual ~TCoffRecord() = default;
  virtual bool IsEntry() const { return false; }
  int32_t Index = 0;  // position in the symbol list, set when laid out
};

class TSymbolTableEntry final : public TCoffRecord {
 public:
  bool IsEntry() const override { return true; }
  std::string Name;
  uint32_t NameOffset = 0;  // string-table offset of a name of 8 or more characters
  int64_t Value = 0;
  int16_t Section = 0;
  uint16_t Type = 0;
  uint8_t StorageClass = 0;
  uint8_t AuxCount = 0;  // the auxiliary records that follow it, counted when laid out
};

class Taux_file final : public TCoffRecord {
 public:
  std::string Piece;  // at most 14 characters
};
class Taux_tag final : public TCoffRecord {
 public:
  uint16_t Size = 0;
  TSymbolTableEntry* EndAfter = nullptr;  // the ".eos" entry that closes the tag
};
class Taux_eos final : public TCoffRecord {
 public:
  TSymbolTableEntry* Tag = nullptr;
  uint16_t Size = 0;
};
class Taux_pointer final : public TCoffRecord {
 public:
  uint16_t Line = 0;
  uint16_t Size = 0;
};
class Taux_array final : public TCoffRecord {
 public:
  TSymbolTableEntry* Tag = nullptr;  // tag entry or the ".file" entry
  uint16_t Size = 0;
  uint16_t Dimensions[4] = {0, 0, 0, 0};
};
class Taux_var final : public TCoffRecord {
 public:
  TSymbolTableEntry* Tag = nullptr;
  uint16_t Size = 0;
};
class Taux_funcName final : public TCoffRecord {
 public:
  uint32_t SizeMinusOne = 0;
  int64_t RoutineAddress = 0;              // word address
  TSymbolTableEntry* EndAfter = nullptr;   // the ".ef" entry that closes the routine
};
class Taux_BlockFuncBegin final : public TCoffRecord {
 public:
  uint16_t Line = 0;
};
class Taux_BlocFuncEnd final : public TCoffRecord {
 public:
  uint16_t Line = 0;
};

using TCoffRecords = std::vector<std::unique_ptr<TCoffRecord>>;

class TCOFFWriterAVR {
 public:
  // Loads the debug file (the name with its last four characters replaced by
  // ".dbg") and builds the whole file. findFile resolves source files
  // through the project's search paths.
  TCOFFWriterAVR(TMcuInfoAvr& mcu, const std::string& deviceName, const std::string& debugFileName,
                 TCoffFindFile findFile = {});
  ~TCOFFWriterAVR();
  TCOFFWriterAVR(const TCOFFWriterAVR&) = delete;
  TCOFFWriterAVR& operator=(const TCOFFWriterAVR&) = delete;

  // Writes the file whole; 0 on success, 1 when the debug file could not be
  // read or the file could not be written. Nothing is left behind on failure.
  int32_t Save(const std::string& fileName);
  // The file's bytes as Save writes them; empty after a failure.
  std::string Image();

  // Why the debug file could not be used; empty when it loaded (a missing
  // debug file is no error: it gives a file without program). Nothing is
  // saved after an error.
  const std::string& Error() const { return FError; }

  // --- what was built (for callers and tests)
  const TFileHeader& FileHeader() const { return FFileHeader; }
  const std::vector<TSectionHeader>& Sections() const { return FSections; }
  const TCoffRecords& SymbolRecords() const { return FSymbols; }
  const std::vector<std::pair<std::string, uint32_t>>& StringTable() const { return FStrings; }
  const std::string& DeviceName() const { return FDeviceName; }

 private:
  enum class TParentMode { Parameters, Locals };

  void BuildStringTable();
  void BuildSymbolTable();
  void BuildSections();
  void BuildOptionalHeader();
  void BuildFileHeader();

  // String table.
  bool IsInStringTable(const std::string& text) const;
  uint32_t AddString(const std::string& text);
  void AddLongName(const std::string& name);
  void CollectLongNames(TSymbol* symbol, TSymbol* parent, int depth);

  // Symbol table.
  void AddSymbolEntries(TSymbol* s, TSymbol* parent, TCoffRecords& target, const std::string& file, int depth,
                        TParentMode mode = TParentMode::Locals);
  TSymbolTableEntry* PlainEntry(TSymbol* s, TSymbol* parent, TCoffRecords& out, TParentMode mode);
  void SetEntryName(TSymbolTableEntry& e, const std::string& name);
  void SetStorageClass(TSymbol* parent, TSymbolTableEntry& e, TParentMode mode);
  // The tag entry of a structure type, built (tag, members, ".eos") into the
  // symbol list on first use.
  TSymbolTableEntry* StructTag(TSymbol* structure, TSymbol* user, const std::string& file, int depth);
  std::unique_ptr<Taux_array> ArrayAux(TSymbol* array, TSymbol* owner, const std::string& file, int depth);
  TSymbolTableEntry* FileEntryIndex(const std::string& file) const;
  int32_t SetRoutineEndLine(const TSymbol* routine) const;

  // Layout.
  void AssignIndexes();
  bool Layout(std::string& out);

  std::unique_ptr<TAbstractDebuger> FSimulator;
  std::string FDeviceName;
  std::string FDebugFileName;
  TCoffFindFile FFindFile;
  std::string FError;

  TFileHeader FFileHeader;
  TOptHeader FOptHeader;
  std::vector<TSectionHeader> FSections;
  std::vector<std::vector<TSectionData>> FSectionData;  // parallel to FSections
  std::vector<std::vector<TLineNmb>> FLines;            // parallel to FSections
  TCoffRecords FSymbols;
  std::vector<std::pair<std::string, uint32_t>> FStrings;
  uint32_t FNextStringOffset = 4;
  std::vector<std::string> FFileNames;  // each distinct source file name once
  std::vector<std::string> FFilePaths;  // parallel: the resolved full paths
  std::map<std::string, TSymbolTableEntry*> FFileMap;
  std::map<const TSymbol*, TSymbolTableEntry*> FTagMap;
  TSymbolList FRoutines;
  TSymbolList FRoutinesByAddress;
  std::map<const TSymbol*, TSymbolTableEntry*> FRoutineEntries;
  std::set<const TSymbol*> FVisitedMembers;
  int32_t FTagCounter = 0;
  int64_t FWalkSteps = 0;
};

}  // namespace qb
