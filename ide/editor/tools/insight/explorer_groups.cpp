/*
 * Reads the symbols out of a code explorer tree, either as groups with two levels below them or as
 * one flat list. Both forms give an empty result for a null model or another model type, and both
 * get a node's symbol through SymbolAt.
 */
#include "ide/editor/tools/insight/explorer_groups.h"

#include <functional>

#include "ide/common/tree_model.h"

namespace qb::ide::insight {

namespace {
// The linked symbol goes before the node's own SymbolCopy.
TSymbol* SymbolAt(const TBasicTreeModel* model, const QModelIndex& index) {
  TBasicNodeData* data = model ? model->NodeData(index) : nullptr;
  if (!data) return nullptr;
  if (TSymbol* linked = data->LinkedSymbol()) return linked;
  return data->SymbolCopy();
}
}  // namespace

std::vector<TExplorerGroup> ExplorerGroupsOf(const QAbstractItemModel* model) {
  std::vector<TExplorerGroup> groups;
  auto* tree = dynamic_cast<const TBasicTreeModel*>(model);
  if (!tree) return groups;
  for (int top = 0; top < tree->rowCount(); ++top) {
    QModelIndex g = tree->index(top, 0);
    TExplorerGroup group;
    if (TBasicNodeData* d = tree->NodeData(g)) group.Text = d->Text;
    for (int row = 0; row < tree->rowCount(g); ++row) {
      QModelIndex n = tree->index(row, 0, g);
      TExplorerNode node;
      node.Symbol = SymbolAt(tree, n);
      // The children of a skipped node are left out with it.
      if (!node.Symbol) continue;
      for (int c = 0; c < tree->rowCount(n); ++c)
        if (TSymbol* child = SymbolAt(tree, tree->index(c, 0, n))) node.Children.push_back(child);
      group.Nodes.push_back(std::move(node));
    }
    // A group without nodes is kept.
    groups.push_back(std::move(group));
  }
  return groups;
}

std::vector<TSymbol*> ExplorerSymbolsOf(const QAbstractItemModel* model) {
  std::vector<TSymbol*> out;
  auto* tree = dynamic_cast<const TBasicTreeModel*>(model);
  if (!tree) return out;
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    for (int r = 0; r < tree->rowCount(parent); ++r) {
      QModelIndex i = tree->index(r, 0, parent);
      if (TSymbol* s = SymbolAt(tree, i)) out.push_back(s);
      // Descends even below a node without a symbol, and lists parents before their children.
      walk(i);
    }
  };
  walk({});
  return out;
}

}  // namespace qb::ide::insight
