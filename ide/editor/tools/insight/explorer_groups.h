// The lookup's view of a page's code explorer tree: its top-level groups
// with the symbols of their nodes and of the nodes' children.
#pragma once

#include "ide/editor/tools/insight/symbol_lookup.h"

class QAbstractItemModel;

namespace qb::ide::insight {

// The groups of an explorer model (nodes without a symbol are left out).
std::vector<TExplorerGroup> ExplorerGroupsOf(const QAbstractItemModel* model);
// Every symbol of the model in tree order, all levels.
std::vector<TSymbol*> ExplorerSymbolsOf(const QAbstractItemModel* model);

}  // namespace qb::ide::insight
