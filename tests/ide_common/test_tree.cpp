// Trees of TBasicNodeData: the filter, the expanded states, the match
// highlight, the symbol hint and the small window helpers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QTreeView>
#include <map>

#include "compiler/model/symbol.h"
#include "ide/common/tree_model.h"
#include "ide/common/tree_routines.h"

namespace qb::ide {
namespace test_tree {
namespace {

// Project > lcd > (lcd_init, lc.d); Project > uart > uart_init; Project >
// a node without data.
struct TTree {
  // Declared before the view, so it is destroyed after it and the view never outlives its model.
  TBasicTreeModel model;
  QTreeView view;
  // Looking up a caption that was not added silently inserts an invalid index, so a misspelt name
  // in a test gives a wrong answer, not an error.
  std::map<std::string, QModelIndex> at;
  TTree() {
    view.setModel(&model);
    Add("Project", QModelIndex());
    Add("lcd", at["Project"]);
    Add("lcd_init", at["lcd"]);
    Add("lc.d", at["lcd"]);
    Add("uart", at["Project"]);
    Add("uart_init", at["uart"]);
    // A node with null data is legal in the model, so the walk, the filter and the save must all
    // cope with it.
    at["(none)"] = model.AddNode(at["Project"], nullptr);
    view.resize(300, 300);
  }
  void Add(const char* text, QModelIndex parent) {
    at[text] = model.AddNode(parent, std::make_unique<TBasicNodeData>(text, 0, nullptr, 0));
  }
  bool Hidden(const char* name) { return view.isRowHidden(at[name].row(), at[name].parent()); }
  std::string Visible() {
    std::string out;
    ForEachTreeNode(&model, [&](const QModelIndex& i) {
      // Only the hidden flag counts, so nodes under a collapsed parent are listed too. The names
      // come in walk order, each parent before its children.
      if (!view.isRowHidden(i.row(), i.parent())) {
        TBasicNodeData* d = NodeDataOf(i);
        out += (out.empty() ? "" : " ") + (d ? d->Text : std::string("(none)"));
      }
    });
    return out;
  }
};

TEST(TreeFilter, ShowsMatchesWithTheirAncestors) {
  // The node without data appears in none of these results, not even for the empty filter, which
  // shows all the others.
  struct Case {
    const char* Filter;
    bool Regex;
    const char* Visible;
  } cases[] = {
      {"lcd", false, "Project lcd lcd_init"},
      {"LCD_I", false, "Project lcd lcd_init"},
      {"0", false, "Project lcd lcd_init lc.d uart uart_init"},  // every Text ends with the Tag 0
      {"", false, "Project lcd lcd_init lc.d uart uart_init"},
      {"*init", false, "Project lcd lcd_init uart uart_init"},
      {"lcd*", false, "Project lcd lcd_init"},
      {"l*d", false, "Project lcd lcd_init"},
      {"^uart", true, "Project uart uart_init"},
      {"t_i", true, "Project uart uart_init"},
      {"(", true, ""},  // an expression that does not compile hides every node
  };
  for (const Case& c : cases) {
    // A filter leaves hidden and expanded flags behind in the view, so each case starts with a new
    // tree.
    TTree t;
    FilterTreeNodes(c.Filter, &t.view, c.Regex);
    EXPECT_EQ(t.Visible(), c.Visible) << c.Filter;
    // A match under a collapsed parent would be unhidden yet out of sight, so the filter must also
    // expand its ancestors.
    if (std::string(c.Visible).find("lcd_init") != std::string::npos) {
      EXPECT_TRUE(t.view.isExpanded(t.at["lcd"]));
      EXPECT_TRUE(t.view.isExpanded(t.at["Project"]));
    }
  }
  // A Tag takes part in the match.
  TTree t;
  // The text matched becomes "uart_init42", and "init42" spans the caption and the Tag. lcd_init
  // keeps Tag 0 and drops out.
  t.model.NodeData(t.at["uart_init"])->Tag = 42;
  FilterTreeNodes("init42", &t.view, false);
  EXPECT_EQ(t.Visible(), "Project uart uart_init");
  FilterTreeNodes("x", nullptr, false);  // no tree: nothing happens
}

TEST(TreeFilter, ExpandedStatesSurviveAFilter) {
  TTree t;
  t.view.expand(t.at["Project"]);
  t.view.expand(t.at["uart"]);
  TExpandedStates saved;
  SaveTreeExpandedStates(&t.view, &saved);
  // There is one entry for every node, leaves and the node without data included, in walk order:
  // uart follows lcd and its two children and so has index 4.
  ASSERT_EQ(saved.size(), 7u);
  EXPECT_EQ(saved[0].Text, "True");   // Project
  EXPECT_EQ(saved[1].Text, "False");  // lcd
  EXPECT_EQ(saved[4].Text, "True");   // uart

  FilterTreeNodes("lcd_init", &t.view, false);
  EXPECT_TRUE(t.view.isExpanded(t.at["lcd"]));
  EXPECT_TRUE(t.Hidden("uart"));
  // Restoring undoes both effects of the filter: hidden rows return, including the one without
  // data, and lcd, which the filter opened, closes again.
  RestoreTreeExpandedStates(&t.view, &saved);
  EXPECT_EQ(t.Visible(), "Project lcd lcd_init lc.d uart uart_init (none)");
  EXPECT_TRUE(t.view.isExpanded(t.at["Project"]));
  EXPECT_FALSE(t.view.isExpanded(t.at["lcd"]));
  EXPECT_TRUE(t.view.isExpanded(t.at["uart"]));

  // A node removed since the save is passed over; absent arguments do nothing.
  t.model.RemoveNode(t.at["lc.d"]);
  RestoreTreeExpandedStates(&t.view, &saved);
  RestoreTreeExpandedStates(nullptr, &saved);
  SaveTreeExpandedStates(&t.view, nullptr);
  EXPECT_EQ(t.model.rowCount(t.at["lcd"]), 1);
}

TEST(TreeRoutines, HighlightsPaintSilverBehindMatches) {
  auto paint = [](const char* pattern, const QString& text) {
    QImage img(200, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(QFont("DejaVu Sans Mono", 10));
    // The rectangle starts at y = 3, so the pixel row y = 5 scanned below lies inside the
    // highlight.
    PaintSearchHighlights(pattern, &p, QRect(0, 3, 200, 17), false, text);
    // Taken while the painter is still active and returned with the columns, so the expected
    // widths come from the very font that was painted with.
    const QFontMetrics fm = p.fontMetrics();
    p.end();
    std::vector<int> silverColumns;
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, 5) == qRgb(192, 192, 192)) silverColumns.push_back(x);
    return std::make_pair(silverColumns, fm);
  };
  const QString text = "lcd_lcd";
  auto [cols, fm] = paint("CD", text);
  // Two matches, "cd" at characters 1 and 5: each rectangle starts at the
  // width of the text before it and is as wide as "cd".
  const int cd = fm.horizontalAdvance("cd");
  ASSERT_EQ(cols.size(), size_t(2 * cd));
  EXPECT_EQ(cols.front(), fm.horizontalAdvance(text.left(1)));
  // The first rectangle fills entries 0 to cd - 1 of the list, so entry cd is the left edge of the
  // second one.
  EXPECT_EQ(cols[size_t(cd)], fm.horizontalAdvance(text.left(5)));
  // An empty pattern, a lone backslash, an expression that does not compile and a pattern without
  // a match all paint nothing.
  EXPECT_TRUE(paint("", "lcd").first.empty());
  EXPECT_TRUE(paint("\\", "a\\b").first.empty());
  EXPECT_TRUE(paint("(", "a(b").first.empty());
  EXPECT_TRUE(paint("zz", "lcd").first.empty());
}

TEST(TreeRoutines, HighlightDelegatePaintsBehindTheCellText) {
  TBasicTreeModel model;
  model.AddNode(QModelIndex(), std::make_unique<TBasicNodeData>("lcd_init", 0, nullptr, 0));
  model.AddNode(QModelIndex(), std::make_unique<TBasicNodeData>("uart", 0, nullptr, 0));
  QTreeView view;
  view.setModel(&model);
  std::string pattern = "init";
  // The delegate gets a function, not a text, and the lambda refers to the local string, so a
  // change to the string counts at the next paint. The view is passed as parent because
  // setItemDelegate does not take ownership.
  view.setItemDelegate(new TSearchHighlightDelegate([&] { return pattern; }, &view));
  view.resize(200, 100);
  view.show();
  auto silverIn = [&](int row) {
    // The viewport is grabbed anew on each call, which paints it with the current pattern;
    // visualRect gives viewport coordinates, so they fit this image.
    const QImage img = view.viewport()->grab().toImage();
    const QRect r = view.visualRect(model.index(row, 0));
    int n = 0;
    for (int x = r.left(); x <= r.right(); ++x)
      for (int y = r.top(); y <= r.bottom(); ++y) n += img.pixel(x, y) == qRgb(192, 192, 192);
    return n;
  };
  // The cell text covers part of the silver, so only its presence is checked and not an exact
  // count.
  EXPECT_GT(silverIn(0), 0);
  EXPECT_EQ(silverIn(1), 0);
  pattern.clear();
  EXPECT_EQ(silverIn(0), 0);
}

TEST(TreeRoutines, SymbolHintAndHelpers) {
  TBasicTreeModel model;
  QTreeView view;
  view.setModel(&model);
  TSymbol sym;
  sym.CompletionText = " \\color{2763429}constant  \\color{-2763429} \\column{} const \\style{+B}MAXV\\style{-B} as byte = 5";
  auto data = std::make_unique<TBasicNodeData>("MAXV", 0, nullptr, 0);
  data->LinkSymbol(&sym);
  model.AddNode(QModelIndex(), std::move(data));
  model.AddNode(QModelIndex(), std::make_unique<TBasicNodeData>("other", 0, nullptr, 0));
  view.resize(200, 200);
  view.show();
  const QRect r0 = view.visualRect(model.index(0, 0)), r1 = view.visualRect(model.index(1, 0));
  // No mouse position is -1, -1, so the first call cannot be taken for a mouse that has not moved.
  int lastX = -1, lastY = -1;
  ShowSymbolTreeHint(&view, r0.center().x(), r0.center().y(), lastX, lastY);
  EXPECT_EQ(view.toolTip(), "constant   const MAXV as byte = 5");
  EXPECT_EQ(lastX, r0.center().x());
  // This node has no symbol: the old hint is cleared, but the position is still recorded.
  ShowSymbolTreeHint(&view, r1.center().x(), r1.center().y(), lastX, lastY);
  EXPECT_EQ(view.toolTip(), "");
  EXPECT_EQ(lastY, r1.center().y());
  view.setToolTip("kept");
  // Passing the recorded position back must return before the hint is touched; the text "kept"
  // would be lost otherwise.
  ShowSymbolTreeHint(&view, lastX, lastY, lastX, lastY);  // same place: nothing happens
  EXPECT_EQ(view.toolTip(), "kept");
  ShowSymbolTreeHint(&view, 5, 190, lastX, lastY);  // no node: cleared, position kept
  EXPECT_EQ(view.toolTip(), "");
  EXPECT_EQ(lastY, r1.center().y());

  QComboBox combo;
  combo.resize(60, 22);
  combo.addItems({"short", "a rather long folder name in the list"});
  FitComboDropDownWidth(&combo, -1);
  // The list may grow wider than the box itself, which is only 60 pixels, so that the longest
  // entry can be read.
  EXPECT_GT(combo.view()->minimumWidth(), combo.fontMetrics().horizontalAdvance("a rather long folder name in the list"));

  auto stream = LoadResourceStream("SEARCH_ICON");
  ASSERT_TRUE(stream);
  EXPECT_TRUE(stream->readAll().startsWith("/* XPM */"));
  // An unknown name throws instead of returning a null stream.
  EXPECT_THROW(LoadResourceStream("NO_SUCH_ICON"), std::runtime_error);
}

}  // namespace
}  // namespace test_tree
}  // namespace qb::ide
