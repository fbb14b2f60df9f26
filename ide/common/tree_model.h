// The item model under every tree view of the IDE: a tree of nodes, each
// owning one TBasicNodeData (or none), shown in a QTreeView. The tree
// routines (filter, expanded states, highlights, hints) work on any model
// that hands out the node data through NodeDataRole.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <memory>
#include <vector>

#include "ide/common/basic_node_data.h"

namespace qb::ide {

class TBasicTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  // data(NodeDataRole) gives the node's TBasicNodeData* as a void* (null
  // for a node without data).
  static constexpr int NodeDataRole = Qt::UserRole + 1;

  explicit TBasicTreeModel(QObject* parent = nullptr);
  ~TBasicTreeModel() override;

  // Appends a node under `parent` (an invalid index for a top-level node)
  // and takes ownership of its data, which may be empty.
  QModelIndex AddNode(const QModelIndex& parent, std::unique_ptr<TBasicNodeData> data);
  // Frees a node, its children and their node data.
  bool RemoveNode(const QModelIndex& index);
  void Clear();
  TBasicNodeData* NodeData(const QModelIndex& index) const;
  // Images by ImageIndex; an index outside the list shows none.
  void SetImages(QList<QIcon> images);
  // The nodes' texts are file names (the file system's bytes), not code
  // page text.
  void SetFileNameTexts(bool on) { FFileNameTexts = on; }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  struct TNode {
    TNode* Parent = nullptr;
    std::unique_ptr<TBasicNodeData> Data;
    std::vector<std::unique_ptr<TNode>> Children;
  };
  TNode* NodeOf(const QModelIndex& index) const;
  int RowOf(const TNode* node) const;

  TNode FRoot;
  QList<QIcon> FImages;
  bool FFileNameTexts = false;
};

// The node data of an index of any model that gives NodeDataRole.
TBasicNodeData* NodeDataOf(const QModelIndex& index);

}  // namespace qb::ide
