/*
 * Keeps a tree of nodes in memory and serves it to Qt views as a single column. An index carries
 * its node's address in internalPointer, and the invalid index stands for FRoot, which is not
 * shown itself, so top-level nodes are simply its children. Children are held by unique_ptr, which
 * keeps node addresses steady when a vector grows. Structural changes are bracketed by the begin
 * and end calls of QAbstractItemModel so that views and persistent indexes stay in step.
 */
#include "ide/common/tree_model.h"

#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::ide {

TBasicTreeModel::TBasicTreeModel(QObject* parent) : QAbstractItemModel(parent) {}
TBasicTreeModel::~TBasicTreeModel() = default;

TBasicTreeModel::TNode* TBasicTreeModel::NodeOf(const QModelIndex& index) const {
  if (!index.isValid()) return const_cast<TNode*>(&FRoot);
  return static_cast<TNode*>(index.internalPointer());
}

// Searches the siblings one by one, so the cost grows with their number. The node must have a
// parent, which FRoot has not.
int TBasicTreeModel::RowOf(const TNode* node) const {
  const TNode* parent = node->Parent;
  for (size_t i = 0; i < parent->Children.size(); ++i)
    if (parent->Children[i].get() == node) return int(i);
  return -1;
}

QModelIndex TBasicTreeModel::AddNode(const QModelIndex& parent, std::unique_ptr<TBasicNodeData> data) {
  TNode* p = NodeOf(parent);
  int row = int(p->Children.size());
  beginInsertRows(parent, row, row);
  auto node = std::make_unique<TNode>();
  node->Parent = p;
  node->Data = std::move(data);
  p->Children.push_back(std::move(node));
  endInsertRows();
  return index(row, 0, parent);
}

bool TBasicTreeModel::RemoveNode(const QModelIndex& idx) {
  if (!idx.isValid() || idx.model() != this) return false;
  TNode* node = NodeOf(idx);
  TNode* p = node->Parent;
  int row = RowOf(node);
  beginRemoveRows(idx.parent(), row, row);
  // Destroys the node and, through the owned children, its whole subtree; pointers to their node
  // data dangle from here on.
  p->Children.erase(p->Children.begin() + row);
  endRemoveRows();
  return true;
}

void TBasicTreeModel::Clear() {
  beginResetModel();
  FRoot.Children.clear();
  endResetModel();
}

TBasicNodeData* TBasicTreeModel::NodeData(const QModelIndex& idx) const {
  if (!idx.isValid()) return nullptr;
  return NodeOf(idx)->Data.get();
}

void TBasicTreeModel::SetImages(QList<QIcon> images) {
  FImages = std::move(images);
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

QModelIndex TBasicTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return QModelIndex();
  TNode* p = NodeOf(parent);
  if (size_t(row) >= p->Children.size()) return QModelIndex();
  return createIndex(row, column, p->Children[size_t(row)].get());
}

QModelIndex TBasicTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return QModelIndex();
  TNode* p = NodeOf(child)->Parent;
  if (p == nullptr || p == &FRoot) return QModelIndex();
  // The row is the parent's place among its own siblings, not the child's.
  return createIndex(RowOf(p), 0, p);
}

int TBasicTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return int(NodeOf(parent)->Children.size());
}

int TBasicTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TBasicTreeModel::data(const QModelIndex& idx, int role) const {
  if (!idx.isValid()) return QVariant();
  TBasicNodeData* d = NodeOf(idx)->Data.get();
  // Answered before the null test, so a node without data yields a null void*. The pointer is
  // converted from TBasicNodeData*, the very type NodeDataOf casts back to.
  if (role == NodeDataRole) return QVariant::fromValue(static_cast<void*>(d));
  if (d == nullptr) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      return FFileNameTexts ? qb::platform::FileNameToQString(d->Text) : qb::platform::AnsiToQString(d->Text);
    case Qt::DecorationRole:
      if (d->ImageIndex >= 0 && d->ImageIndex < FImages.size()) return FImages[d->ImageIndex];
      return QVariant();
    default: return QVariant();
  }
}

// A model that does not answer the role gives an empty variant, whose value here is a null
// pointer.
TBasicNodeData* NodeDataOf(const QModelIndex& index) {
  if (!index.isValid()) return nullptr;
  return static_cast<TBasicNodeData*>(index.data(TBasicTreeModel::NodeDataRole).value<void*>());
}

}  // namespace qb::ide
