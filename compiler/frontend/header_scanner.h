// The unit-header scanner: reads only the head of a source text, the word
// "program" or "module", the unit name after it and the "include" clauses that
// follow, so the build knows a unit's dependencies without compiling it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "compiler/frontend/preprocessor.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/symbol.h"

namespace qb {

// Members and non-virtual operations shared by the header scanner; its one
// virtual operation is the unit parse.
class TBasicParser30 {
 public:
  TBasicParser30();
  virtual ~TBasicParser30();
  TBasicParser30(const TBasicParser30&) = delete;
  TBasicParser30& operator=(const TBasicParser30&) = delete;

  // Preprocesses the text with the scanner's own preprocessor (its defines and
  // include paths) and hands the result to the token scanner. A preprocessing
  // failure is ignored and leaves an empty text.
  void SetSource(std::string_view text);
  // Restarts the token window, then runs the unit parse.
  void Parse();

  // Results of Parse.
  const std::string& UnitName() const { return unitName_; }
  bool IsModule() const { return isModule_; }
  // Included unit names in written order; each entry's symbol carries the name
  // as written, its line and its column.
  const TSymbolContainer& Includes() const { return includes_; }
  int32_t ErrorCount() const { return errorCount_; }

  TBasicPreprocessor& Preprocessor() { return *preprocessor_; }
  TBasicParser& Scanner() { return *scanner_; }

 protected:
  virtual void ParseUnit() = 0;
  // Advance(true) of the token window.
  void Advance() { scanner_->Advance(true); }
  // Records an included name at the current token.
  void AddInclude(const TToken& token);

  std::unique_ptr<TBasicPreprocessor> preprocessor_;
  std::unique_ptr<TBasicParser> scanner_;
  TSymbolPool symbols_;  // owns every symbol the scanner makes
  std::string unitName_;
  bool isModule_ = false;
  TSymbolContainer includes_;
  int32_t errorCount_ = 0;
};

// Reads "program" or "module", the unit name and the include clauses.
class TUsesScanner : public TBasicParser30 {
 public:
  TUsesScanner() = default;

 protected:
  void ParseUnit() override;
};

}  // namespace qb
