// Turns a library or debug file back into symbols.
//
// Five callers use five load operations: the compiler and the build context
// read the public symbols of used units (LoadSymbols); the dependency scan
// reads only the head of a file (ReadFile in mode 7, ReadUsesRecords,
// ReadGeneralInfo); the linker reads every unit (LoadForLink, then ReadFile
// in modes 3 and 2); the assembly exporter reads a whole unit
// (LoadComplete); the simulator reads the debug file (LoadDebugFile).
//
// Library files travel without their sources, so the reader takes them as
// untrusted input: every number that a record uses as an index or a count is
// checked against what the file holds. A file that does not describe its
// symbols consistently is a damaged file: it is reported once through
// OnMessage ("Definition file for ... is corrupted", number 316), every
// problem is counted in ErrorCount and FormatErrorCount, and the load
// operation returns 1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/model/error_structure.h"
#include "compiler/model/offset_lists.h"
#include "compiler/model/qcl_file.h"
#include "compiler/model/symbol.h"

namespace qb {

class TMcuInfoAbstract;

// Message number of a damaged library or debug file (compiler error 16).
constexpr int32_t kQclCorruptedMessage = 316;

class TQclReader {
 public:
  // Every symbol the reader creates goes into owned, which the caller keeps.
  explicit TQclReader(TSymbolPool* owned);
  virtual ~TQclReader();
  TQclReader(const TQclReader&) = delete;
  TQclReader& operator=(const TQclReader&) = delete;

  // Files a routine that serves an interrupt vector in EntryRoutines, or the
  // first routine named "_main" at its front. Needs Device.
  virtual void CollectEntryRoutine(TSymbol* routine);

  // --- targets of the load operations (the caller's lists) -----------------
  void SetSymbolLists(TSymbolContainer* vars, TSymbolContainer* types, TSymbolContainer* routines);
  // The linker's lists (it passes no type list).
  void SetLinkerLists(TListOffset<TSymbol>* symbols, TListOffset<TSymbol>* externs,
                      TSymbolContainer* types, TStringListOffset* strings,
                      std::vector<int32_t>* referenced);
  // The exporter passes all four, the simulator only the first.
  void SetTargetLists(TSymbolList* symbols, TSymbolList* externs, TSymbolContainer* types,
                      std::vector<std::string>* strings);

  // --- operations -----------------------------------------------------------
  // Empties the image and the reader's own lists and clears the values read
  // from the last file; BuiltAsLibrary and NotLte64KW keep their values.
  void Reset();
  // Clears the image, resets and reads the file in the load mode; 1 when the
  // file does not exist or cannot be read (Image->LastError tells why).
  int32_t ReadFile(const std::string& path, int32_t mode);
  // Source names and used library files from the head of the symbol records.
  void ReadUsesRecords();
  // Only the general-information records; 0 on success.
  int32_t ReadGeneralInfo(const std::string& path);
  // Public symbols of a used unit into the three symbol lists.
  int32_t LoadSymbols(const std::string& path, bool clearAddresses);
  int32_t LoadForLink(const std::string& path);
  int32_t LoadComplete(const std::string& path);
  int32_t LoadDebugFile(const std::string& path);

  // --- state ------------------------------------------------------------------
  TSymbolContainer ConstantsToExpand;  // public structured constants
  std::vector<std::pair<std::string, int32_t>> Directives;  // routine name, origin
  TSymbolPool* Owned;
  TSymbolContainer* PublicVars = nullptr;
  TSymbolContainer* PublicTypes = nullptr;
  TSymbolContainer* PublicRoutines = nullptr;

  TSymbolList Symbols;               // the file's numbered symbols
  TSymbolList Externs;               // one per extern record
  std::vector<int32_t> Referenced;   // Data2 of the kind-19 records
  std::vector<std::string> Strings;  // string table of the file last read
  TSymbolContainer Types;            // public types read
  std::string DeviceName;
  std::string SourceName;
  int32_t SourceAge = 0;
  bool ClockDependent = false;
  bool BuiltAsLibrary = false;
  // The settings record (general information kind 11); an older file has
  // none.
  bool HasCodeSettings = false;
  std::string CodeSettings;
  double Clock = 8.0;
  bool ContextSavingDisabled = false;
  bool DebugMode = false;
  bool MainTaken = false;
  std::vector<std::pair<int32_t, TSymbol*>> MemberLists;  // identifier, list symbol
  int32_t ErrorCount = 0;
  int32_t OrgAll = -1;
  int32_t HandlerTableSize = -1;
  int32_t NotLte64KW = 0;
  TSymbolList EntryRoutines;
  const TMcuInfoAbstract* Device = nullptr;
  std::unique_ptr<TQCLFile> Image;
  std::vector<std::string> SourceNames;
  std::vector<std::string> LibraryFiles;

  // Damage found in the file last read (a part of ErrorCount).
  int32_t FormatErrorCount = 0;
  // Receives the report of a damaged file; may stay unset.
  TMessageCallback OnMessage;

 private:
  enum TLoadKind { lkSymbols, lkLink, lkComplete, lkDebug };

  int32_t LoadWithSymbols(const std::string& path, int32_t mode, TLoadKind kind);
  void MakeExterns();
  void WalkSymbolRecords(TLoadKind kind, bool clearAddresses);
  void DeliverTargets();
  void ReadStructuredConstants();

  // Record readers; idx is the index of the next symbol record and moves past
  // every record read.
  const TSymbolQCLStruct* Take(size_t& idx);
  TSymbol* NewSymbol();
  TSymbol* ReadVariable(size_t& idx, bool& numbered);
  TSymbol* ReadRoutine(size_t& idx);
  TSymbol* ReadType(size_t& idx, const TSymbolQCLStruct** record = nullptr);
  void ReadTypeDetail(TSymbol* s, size_t& idx);
  TSymbol* ReadRoutineType(TSymbol* t, int32_t number, int32_t paramCount, size_t& idx);
  TSymbol* MemberList(int32_t id, size_t from);
  void ReadCall(const TSymbolQCLStruct& rec, TLoadKind kind);

  std::string SourceNameAt(int32_t index);
  TSymbol* NumberedSymbol(int32_t number);     // nullptr (and an error) when absent
  TSymbol* SymbolOrExtern(int32_t number);     // by sign; nullptr (and an error)
  void FormatError(const char* what);
  void QuirkError() { ++ErrorCount; }

  // Targets.
  std::function<void(TSymbol*)> OutSymbol;
  std::function<void(TSymbol*)> OutExtern;
  std::function<void(const std::string&)> OutString;
  TSymbolContainer* OutTypes = nullptr;
  std::vector<int32_t>* OutReferenced = nullptr;

  // State of one load.
  std::string CurrentFile;
  std::vector<bool> Consumed;       // symbol records already read by a handler
  std::unordered_map<int32_t, TSymbol*> RoutineTypes;  // newest routine type by number
  int32_t Depth = 0;                // nesting of type reading
  bool Reported = false;            // the damaged file has been reported
  // Files reported as damaged by this reader: the linker reads every file
  // twice (mode 3, then mode 2), and a damaged one is named once.
  std::vector<std::string> ReportedFiles;
};

}  // namespace qb
