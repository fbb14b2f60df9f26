#include "ide/common/basic_node_data.h"

#include "compiler/model/symbol.h"

namespace qb::ide {

TBasicNodeData::TBasicNodeData(std::string text, int32_t imageIndex, void* data, int32_t kind)
    : Kind(kind), Text(std::move(text)), ImageIndex(imageIndex), Data(data) {}

// The linked object is never freed here; only the private symbol copy is.
TBasicNodeData::~TBasicNodeData() = default;

void TBasicNodeData::AssignSymbolCopy(const TSymbol& symbol) {
  auto copy = std::make_unique<TSymbol>();
  copy->Assign(symbol);
  Data = copy.get();
  FLinkedSymbol = copy.get();
  FSymbolCopy = std::move(copy);
}

void TBasicNodeData::LinkSymbol(TSymbol* symbol) {
  Data = symbol;
  FLinkedSymbol = symbol;
}

}  // namespace qb::ide
