/*
 * Looks nodes up by a linear scan of one tree level, comparing texts from column 0's node data and
 * returning the first match.
 */
#include "designer/forms/tree_find.h"

#include "ide/common/tree_model.h"
#include "platform/text.h"

namespace qb::designer {

QModelIndex FindTopNodeByText(std::string_view text, const QAbstractItemModel* tree, bool bySecondText) {
  if (tree == nullptr) return {};
  for (int row = 0; row < tree->rowCount(); ++row) {
    const QModelIndex node = tree->index(row, 0);
    const ide::TBasicNodeData* data = ide::NodeDataOf(node);
    if (data == nullptr) continue;
    if (platform::AnsiSameText(bySecondText ? data->FileName : data->Text, text)) return node;
  }
  return {};
}

QModelIndex FindChildNodeByText(const QAbstractItemModel* tree, const QModelIndex& parent, std::string_view text) {
  // An invalid parent has to be refused here: Qt takes an invalid index for the root, so the scan
  // would run over the top-level nodes instead.
  if (tree == nullptr || !parent.isValid()) return {};
  for (int row = 0; row < tree->rowCount(parent); ++row) {
    const QModelIndex node = tree->index(row, 0, parent);
    const ide::TBasicNodeData* data = ide::NodeDataOf(node);
    if (data != nullptr && platform::AnsiSameText(data->Folder, text)) return node;
  }
  return {};
}

}  // namespace qb::designer
