// The assembly listing of a compiled unit (".asm" beside its library file),
// made from the library file alone: every code record becomes one text line,
// optionally with the source lines interleaved.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compiler/isa/code_struct.h"
#include "compiler/model/qcl_reader.h"
#include "compiler/model/symbol.h"

namespace qb {

// The target-independent part: the reader and what it delivers.
class TQclExporter {
 public:
  TQclExporter();
  virtual ~TQclExporter();
  TQclExporter(const TQclExporter&) = delete;
  TQclExporter& operator=(const TQclExporter&) = delete;

  // Writes the listing of the library file at path to path with the
  // extension ".asm"; 0 on success, 1 when the listing cannot be written.
  virtual int32_t Export(const std::string& path, bool withSource) = 0;

  TSymbolList Symbols;               // the unit's numbered symbols
  TSymbolList Externs;               // the unit's extern symbols
  std::vector<std::string> Strings;  // string tables read
  TSymbolContainer Types;            // public types
  bool WithSource = false;
  std::vector<std::vector<std::string>> SourceFiles;  // lines by source-name index
  TSymbolPool Owned;                 // every symbol the reader makes
  std::unique_ptr<TQclReader> Reader;

  // What the exporter takes from the build settings: the file search (the
  // first search path holding a name, as search path + name, or empty) and
  // the search path list. Either may stay unset.
  std::function<std::string(const std::string&)> FindFile;
  std::vector<std::string> SearchPaths;
};

class TQclExporterAvr : public TQclExporter {
 public:
  TQclExporterAvr() = default;

  int32_t Export(const std::string& path, bool withSource) override;

  // The public variables of the build context, searched first for a symbol
  // at an address; null at creation (then no address names a symbol).
  const TSymbolContainer* BuildContext = nullptr;

  // The first public variable of the build context at address with a size,
  // else the first such symbol of the unit; null without a build context.
  TSymbol* SymbolAtAddress(int64_t address) const;
  // One listing line.
  std::string RecordText(const TCodeStruct& record) const;
  // The text of operand n (0 or 1) of an instruction record.
  std::string AsmOperandText(const TCodeStruct& record, int n) const;

 private:
  void LoadSourceFiles();
  const TSymbol* SymbolOf(int32_t v) const;   // Symbols[v], or Externs[not v]; may be null
  std::string AsmNameOf(int32_t v) const;
  std::string StringAt(int32_t v) const;
};

}  // namespace qb
