#include "ide/editor/parse/asm_routines.h"

namespace qb::ide::editor {

int32_t TAsmContainer::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Name == name) return static_cast<int32_t>(i);
  return -1;
}

qb::TSymbol* TAsmContainer::Add(std::string name, std::unique_ptr<qb::TSymbol> symbol) {
  FItems.push_back({std::move(name), std::move(symbol)});
  return FItems.back().Symbol.get();
}

void TAsmContainer::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

void ScanAsmRoutines(std::string_view, TAsmContainer& routines) { routines.Clear(); }

}  // namespace qb::ide::editor
