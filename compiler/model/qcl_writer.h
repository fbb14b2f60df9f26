// Turns symbols into the symbol, extern and constant-value records of a
// library or debug file image.
//
// The writer decides the numbering the reader relies on: every record that
// the reader turns into a numbered symbol (a global, constant, routine,
// parameter or local) gets the next number of one sequence, stored in the
// symbol's Index; owners, callees and address constants refer to these
// numbers. A routine type is numbered apart with the complement of the
// image's symbol-record count at the moment it is written.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compiler/model/qcl_file.h"
#include "compiler/model/symbol.h"

namespace qb {

class TQclWriter {
 public:
  // An address constant whose symbol numbers are filled in once every
  // symbol is numbered.
  struct TPendingFixup {
    TSymbol* Element = nullptr;
    TConstValQCLStruct* TagRecord = nullptr;
    TConstValQCLStruct* SecondRecord = nullptr;
  };

  TQclWriter() = default;
  TQclWriter(const TQclWriter&) = delete;
  TQclWriter& operator=(const TQclWriter&) = delete;

  std::vector<TPendingFixup> Pending;
  int32_t Depth = 0;            // nesting depth of member-list writing
  int32_t SourceIndex = 0;      // source-name index of the unit (WriteExterns)
  bool ProgramMode = false;     // true while the linker writes the debug file
  std::vector<const TSymbolList*> WrittenMemberLists;  // position = identifier
  const TSymbolList* Routines = nullptr;         // the routines of WriteSymbols
  std::vector<std::string>* SourceNames = nullptr;   // caller's source-name table
  std::vector<std::string>* LibraryFiles = nullptr;  // caller's used library files
  TQCLFile* Image = nullptr;                         // the image being filled

  // A unit's public types, globals and routines (with their parameters and
  // locals); resolves the pending address constants.
  void WriteSymbols(const TSymbolList& types, const TSymbolList& globals, const TSymbolList& routines);
  // One extern record per symbol.
  void WriteExterns(const TSymbolList& externs);
  // Call records (13), calls through routine types (17) and references (19).
  void WriteCallTree(const TSymbolList& routines, const TSymbolList* externs,
                     const TSymbolList* referenced);
  // One directive record per entry (routine name, origin address).
  void WriteDirectives(const std::vector<std::pair<std::string, int32_t>>& list);
  // Puts the source-name and library records at the front of the symbol
  // records and moves the routines' record indexes along.
  void InsertUsesRecords();
  // The linker's list of every symbol of the program, for the debug file.
  // The list is reordered so that every owner precedes its members.
  void WriteProgramSymbols(TSymbolList& symbols);

  // Index of name in SourceNames, appended when absent; an empty name stands
  // for the image's file name with the extension ".qbas".
  int32_t StringIndex(const std::string& name);

 private:
  enum TVarClass { vcGlobal, vcParameter, vcLocal };

  int32_t WriteVariable(TVarClass cls, TSymbol* symbol);
  int32_t WriteRoutine(TSymbol* routine);
  void WriteType(TSymbol* type, bool isPublic);
  void WriteTypeDetail(TSymbol* symbol);
  void WriteTypeOrVoid(TSymbol* type);
  void WriteBitPosition(TSymbol* symbol);
  void WriteMemberList(const TSymbolList* members);
  int32_t MemberListId(const TSymbolList* members) const;
  void WriteConstantValue(TSymbol* constant);
  void ResolvePending();

  TSymbolQCLStruct* NewRecord(uint8_t kind);
  int32_t RecordCount() const;

  // Packing state of the constant being written.
  TConstValQCLStruct* OpenRecord = nullptr;
  int32_t OpenFill = 0;
  void PackByte(uint8_t value);
  void AddFixup(TSymbol* element, uint8_t tag);

  int32_t WrittenRoutineCount = 0;  // routines of Routines written so far
  TSymbol* CurrentRoutine = nullptr;  // the routine being written
};

}  // namespace qb
