// The routines of the IDE's tree views whose nodes carry TBasicNodeData:
// the filter of the search box, saving and restoring expanded states, the
// match highlight, the symbol hint, and a few small window helpers.
#pragma once

#include <QIODevice>
#include <QPersistentModelIndex>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class QTreeView;
class QWidget;

namespace qb::ide {

// Visits every node of the tree's model in depth-first order.
template <typename F>
void ForEachTreeNode(const QAbstractItemModel* model, F&& f, const QModelIndex& parent = QModelIndex()) {
  if (model == nullptr) return;
  for (int r = 0; r < model->rowCount(parent); ++r) {
    QModelIndex i = model->index(r, 0, parent);
    f(i);
    ForEachTreeNode(model, f, i);
  }
}

// Shows only the nodes whose Text followed by the decimal Tag matches the
// filter (plain or wildcard, or a regular expression), each with its
// ancestors expanded and shown; an empty filter shows every node that has
// node data. A node without node data stays hidden.
void FilterTreeNodes(std::string_view filter, QTreeView* tree, bool useRegex);

// One entry per node in depth-first order: "True" or "False" (expanded)
// with the node.
struct TExpandedState {
  std::string Text;
  QPersistentModelIndex Node;
};
using TExpandedStates = std::vector<TExpandedState>;
void SaveTreeExpandedStates(QTreeView* tree, TExpandedStates* list);
// Expands or collapses every node the list names as it says and shows
// every node again.
void RestoreTreeExpandedStates(QTreeView* tree, const TExpandedStates* list);

// Fills a silver rectangle behind every match of the search-box text in a
// cell's text, measured with the painter's font; paints nothing for an
// empty pattern or one that is no valid expression.
void PaintSearchHighlights(std::string_view pattern, QPainter* canvas, const QRect& rect, bool useRegex,
                           const QString& cellText);

// Draws a tree's cells with PaintSearchHighlights behind the text, the
// pattern read from `pattern` at each paint (the text of the tree's search
// box).
class TSearchHighlightDelegate : public QStyledItemDelegate {
 public:
  TSearchHighlightDelegate(std::function<std::string()> pattern, QObject* parent = nullptr)
      : QStyledItemDelegate(parent), FPattern(std::move(pattern)) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  std::function<std::string()> FPattern;
};

// The tree's hint for the node under (x, y) in viewport coordinates: the
// declaration of the symbol it links; cleared elsewhere. (lastX, lastY)
// keep the last position between calls.
void ShowSymbolTreeHint(QTreeView* tree, int x, int y, int& lastX, int& lastY);

// For a combo box: widens its drop-down list to fit its widest item (at
// least minWidth) when minWidth is below the box's width; else minWidth.
void FitComboDropDownWidth(QWidget* control, int minWidth);

// A read stream over one of the program's resources ("SEARCH_ICON",
// "CLEAR_SEARCH_ICON", "REGEX_ICON"); throws std::runtime_error for a
// missing one.
std::unique_ptr<QIODevice> LoadResourceStream(const QString& name);

}  // namespace qb::ide
