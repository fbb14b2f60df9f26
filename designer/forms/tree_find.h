// Node lookups of the IDE's trees by the texts of their node data, used by
// the project manager to find a designer project's nodes.
#pragma once

#include <QAbstractItemModel>
#include <QModelIndex>
#include <string_view>

namespace qb::designer {

// The first top-level node whose node data's caption (with bySecondText:
// its file name) equals text without regard to case; nodes without node
// data are passed over. An invalid index when none matches.
QModelIndex FindTopNodeByText(std::string_view text, const QAbstractItemModel* tree, bool bySecondText);
// The first child of parent whose node data's folder equals text without
// regard to case. An invalid index without a tree or parent, or when none
// matches.
QModelIndex FindChildNodeByText(const QAbstractItemModel* tree, const QModelIndex& parent, std::string_view text);

}  // namespace qb::designer
