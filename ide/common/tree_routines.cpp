/*
 * Does the work behind the tree views: hiding and showing rows by a filter, remembering which
 * nodes were expanded, painting match highlights, and a few widget helpers. Filter, save and
 * restore walk the model with ForEachTreeNode and change only the view's row and expansion states.
 * Saving must come before filtering, because the filter expands ancestors and a restore can only
 * bring back what the list recorded. Highlighting is separate: the delegate paints the matches at
 * each repaint and hides nothing.
 */
#include "ide/common/tree_routines.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QAbstractItemView>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QTreeView>
#include <map>
#include <stdexcept>

#include "compiler/model/symbol.h"
#include "ide/common/ide_utils.h"
#include "ide/common/tree_model.h"
#include "platform/qt/qt_text.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void InitIdeCommonResources() { Q_INIT_RESOURCE(ide_common); }

namespace qb::ide {

namespace {

// Shows a node and every ancestor, expanding collapsed ancestors.
void ShowWithAncestors(QTreeView* tree, const QModelIndex& index) {
  tree->setRowHidden(index.row(), index.parent(), false);
  for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) {
    if (!tree->isExpanded(p)) tree->expand(p);
    if (tree->isRowHidden(p.row(), p.parent())) tree->setRowHidden(p.row(), p.parent(), false);
  }
}

}  // namespace

void FilterTreeNodes(std::string_view filter, QTreeView* tree, bool useRegex) {
  if (tree == nullptr || tree->model() == nullptr) return;
  const bool updates = tree->updatesEnabled();
  tree->setUpdatesEnabled(false);
  ForEachTreeNode(tree->model(), [&](const QModelIndex& i) {
    // Each node is hidden first and shown again on a match. A parent is visited before its
    // children, so no later step hides what a child has reopened: if only B under A matches, A is
    // hidden, then B's turn shows both.
    tree->setRowHidden(i.row(), i.parent(), true);
    TBasicNodeData* d = NodeDataOf(i);
    if (d == nullptr) return;
    std::string text = FilterMatchText(d->Text, d->Tag);
    bool match = useRegex ? MatchFilterRegex(filter, text) : MatchFilterPlain(filter, text);
    if (match || filter.empty()) ShowWithAncestors(tree, i);
  });
  tree->setUpdatesEnabled(updates);
  tree->viewport()->update();
}

void SaveTreeExpandedStates(QTreeView* tree, TExpandedStates* list) {
  if (tree == nullptr || list == nullptr) return;
  list->clear();
  ForEachTreeNode(tree->model(), [&](const QModelIndex& i) {
    // Persistent indexes follow their node when rows are inserted or removed around it, so the
    // list stays usable after the model changes.
    list->push_back({tree->isExpanded(i) ? "True" : "False", QPersistentModelIndex(i)});
  });
}

void RestoreTreeExpandedStates(QTreeView* tree, const TExpandedStates* list) {
  if (tree == nullptr || list == nullptr) return;
  std::map<QPersistentModelIndex, bool> states;
  for (const TExpandedState& s : *list)
    if (s.Node.isValid()) states.emplace(s.Node, s.Text == "True");
  const bool updates = tree->updatesEnabled();
  tree->setUpdatesEnabled(false);
  ForEachTreeNode(tree->model(), [&](const QModelIndex& i) {
    auto it = states.find(QPersistentModelIndex(i));
    if (it != states.end()) tree->setExpanded(i, it->second);
    tree->setRowHidden(i.row(), i.parent(), false);
  });
  tree->setUpdatesEnabled(updates);
}

void PaintSearchHighlights(std::string_view pattern, QPainter* canvas, const QRect& rect, bool /*useRegex*/,
                           const QString& cellText) {
  if (pattern.empty() || canvas == nullptr) return;
  const std::string expression = HighlightPattern(pattern);
  // One byte of the 8-bit text is one character of the cell text, so the
  // match offsets index the QString directly.
  const auto matches = FindAllMatches(expression, qb::platform::QStringToAnsi(cellText));
  if (matches.empty()) return;
  canvas->save();
  const QFontMetrics fm = canvas->fontMetrics();
  for (const auto& [at, length] : matches) {
    // The left edge is the width of the text before the match: a match at 2 of length 3 in
    // "abcdefg" starts after "ab" and is as wide as "cde".
    int left = rect.left() + fm.horizontalAdvance(cellText.left(qsizetype(at)));
    int width = fm.horizontalAdvance(cellText.mid(qsizetype(at), qsizetype(length)));
    canvas->fillRect(QRect(left, rect.top() - 3, width, rect.height()), QColor(192, 192, 192));
  }
  canvas->restore();
}

void TSearchHighlightDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  // Background and icon first, then the highlights, then the text on top.
  const QString text = opt.text;
  // Emptied so that the style draws no text of its own, which the highlight rectangles would then
  // cover.
  opt.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
  painter->save();
  painter->setFont(opt.font);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  // Moves top and bottom down by 3, keeping the height; PaintSearchHighlights takes the 3 off
  // again, so a text rectangle at 10 is passed as 13 and filled from 10.
  const QRect inner = textRect.adjusted(margin, 3, -margin, 3);
  PaintSearchHighlights(FPattern ? FPattern() : std::string(), painter, inner, false, text);
  painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  painter->drawText(textRect.adjusted(margin, 0, -margin, 0), int(opt.displayAlignment), text);
  painter->restore();
}

void ShowSymbolTreeHint(QTreeView* tree, int x, int y, int& lastX, int& lastY) {
  if (tree == nullptr || (x == lastX && y == lastY)) return;
  tree->setToolTip(QString());
  const QModelIndex index = tree->indexAt(QPoint(x, y));
  if (!index.isValid()) return;
  TBasicNodeData* d = NodeDataOf(index);
  TSymbol* symbol = d ? d->LinkedSymbol() : nullptr;
  if (symbol != nullptr) {
    const QString hint = qb::platform::AnsiToQString(SymbolHintText(symbol->CompletionText));
    tree->setToolTip(hint);
    QToolTip::showText(tree->viewport()->mapToGlobal(QPoint(x, y)), hint, tree);
  } else {
    QToolTip::hideText();
  }
  lastX = x;
  lastY = y;
}

void FitComboDropDownWidth(QWidget* control, int minWidth) {
  auto* combo = qobject_cast<QComboBox*>(control);
  if (combo == nullptr) return;
  int width = minWidth;
  if (minWidth < combo->width()) {
    QFont font = combo->font();
    const QFontMetrics fm(font);
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
    const int scroll = combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With minWidth 100, a box 150 wide, a widest item of 180 and a scroll bar of 16 this gives
    // 180 + 32 = 212; with minWidth 200 the branch is skipped and 200 stands.
    width = std::max(minWidth, widest) + 2 * scroll;
  }
  if (width > 0 && combo->view() != nullptr) combo->view()->setMinimumWidth(width);
}

std::unique_ptr<QIODevice> LoadResourceStream(const QString& name) {
  // The resources have to be registered before the path below can be found.
  InitIdeCommonResources();
  auto file = std::make_unique<QFile>(":/qb/ide/" + name);
  if (!file->open(QIODevice::ReadOnly))
    throw std::runtime_error("Resource " + qb::platform::QStringToAnsi(name) + " not found");
  return file;
}

}  // namespace qb::ide
