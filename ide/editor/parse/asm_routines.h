// The routines of an assembler listing (".asm" and ".lst" pages): every label
// that begins with "_" starts one; a comment holding "; end of" ends it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/model/symbol.h"

namespace qb::ide::editor {

// Routine name to its symbol, in the order found; owns the symbols.
class TAsmContainer {
 public:
  TAsmContainer() = default;
  TAsmContainer(const TAsmContainer&) = delete;
  TAsmContainer& operator=(const TAsmContainer&) = delete;
  ~TAsmContainer() { Clear(); }

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const std::string& Names(int32_t index) const { return FItems[index].Name; }
  qb::TSymbol* Symbols(int32_t index) const { return FItems[index].Symbol.get(); }
  // Index of the first routine of that name (exact), -1 when absent.
  int32_t IndexOf(std::string_view name) const;
  qb::TSymbol* Add(std::string name, std::unique_ptr<qb::TSymbol> symbol);
  // Frees the symbols, last first.
  void Clear();

 private:
  struct TItem {
    std::string Name;
    std::unique_ptr<qb::TSymbol> Symbol;
  };
  std::vector<TItem> FItems;
};

// Scans a whole assembler text with the AVR assembler highlighter and fills
// the container anew: each routine's symbol has the label as name, Line and
// StartLine the 1-based line of the label, kind "function", type code
// "routine", a routine content, and EndLine the line of its "; end of"
// comment (0 while none was met).
void ScanAsmRoutines(std::string_view text, TAsmContainer& routines);

}  // namespace qb::ide::editor
