// An editor view shown offscreen with plain colours, a text of numbered
// lines and fold regions owned by the test, and helpers that send mouse
// events to its viewport and read pixels of its rendering.
#pragma once

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ide/editor/view/syn_edit_view.h"
#include "tests/ide_editor_core/editor_fixture.h"

namespace qb::ide::editor::testing {

// Plain colours, so that pixels can be compared exactly.
inline constexpr TSynColor kWhite = 0xFFFFFF;
inline constexpr TSynColor kBlack = 0x000000;
inline constexpr TSynColor kGutter = 0xE0E0E0;
inline constexpr TSynColor kFolderBar = 0xF0F0F0;
inline constexpr TSynColor kFoldLines = 0x808080;

// TSynColor keeps red in its lowest byte, so 0x0000FF becomes QColor(255, 0, 0). The constants
// above have three equal bytes and would look the same in either order.
inline QColor Rgb(TSynColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

struct ViewFixture {
  std::unique_ptr<TSynEdit> ed = std::make_unique<TSynEdit>();
  // The editor is given raw pointers to these regions. Holding each through its own unique_ptr
  // keeps its address fixed when the vector grows.
  std::vector<std::unique_ptr<TFoldRegion>> owned;

  // A lineCount of 0 leaves the new editor's text untouched.
  explicit ViewFixture(int lineCount = 20, QSize size = QSize(480, 360)) {
    ed->Color = kWhite;
    ed->FontColor = kBlack;
    ed->Gutter.Color = kGutter;
    ed->Gutter.FontColor = kBlack;
    ed->CodeFolding.FolderBarColor = kFolderBar;
    ed->CodeFolding.FolderBarLinesColor = kFoldLines;
    ed->RightEdge.Visible = false;
    ed->GutterChanged();
    if (lineCount > 0) ed->Lines().SetText(NumberedText(lineCount));
    ed->resize(size);
    ed->show();
    // Delivers the pending show and resize events, so that tests measure and render a view that is
    // already laid out.
    QApplication::processEvents();
  }

  void SetRegions(const std::vector<std::tuple<int, int, bool>>& regions) {
    // Detaching comes first because clear() destroys the regions the editor was last given.
    ed->DetachFoldRegions();
    owned.clear();
    TFoldRegions list;
    for (auto [start, end, collapsed] : regions) {
      auto r = std::make_unique<TFoldRegion>();
      r->StartLine = start;
      r->EndLine = end;
      r->StartColumn = 1;
      r->EndColumn = -1;
      r->Collapsed = collapsed;
      // The pointer is taken before the move below, which leaves r null. Both lists keep the order
      // of the argument, so Region(i) is its i-th tuple.
      list.push_back(r.get());
      owned.push_back(std::move(r));
    }
    ed->AttachFoldRegions(list, {});
  }

  // The index is not checked, and the pointer is good only until the next SetRegions.
  TFoldRegion* Region(int index) { return owned[index].get(); }
  QImage Render() { return ed->RenderToImage(); }
  int Gw() const { return ed->GutterExtent(); }
  int H() const { return ed->LineHeight(); }
  int Cw() const { return ed->CellWidth(); }
  // Top pixel of a row.
  int RowTop(int row) const { return (row - ed->TopLine()) * ed->LineHeight(); }
  // The centre of the cell of a (display column, row).
  QPoint CellCentre(int column, int row) const {
    QPoint p = ed->RowColumnToPixels({column, row});
    return p + QPoint(ed->CellWidth() / 2, ed->LineHeight() / 2);
  }
  // One pixel in from the cell's left edge, where CellCentre goes half a cell in: with cells 10
  // wide, x + 1 against x + 5.
  QPoint CellLeft(int column, int row) const {
    return ed->RowColumnToPixels({column, row}) + QPoint(1, ed->LineHeight() / 2);
  }
};

// Takes viewport coordinates. sendEvent returns only after the event is handled, so a test can
// check the result at once and the event may live on the stack.
inline void SendMouse(TSynEdit& ed, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QPointF local(at);
  QPointF global = ed.viewport()->mapToGlobal(at);
  QMouseEvent event(type, local, local, global, button, buttons, modifiers);
  QApplication::sendEvent(ed.viewport(), &event);
}

inline void Click(TSynEdit& ed, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SendMouse(ed, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
  // Qt's buttons state on a release leaves out the button just let go, hence NoButton.
  SendMouse(ed, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

inline void Drag(TSynEdit& ed, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SendMouse(ed, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
  // A move names no button of its own but reports the left one as held. The stop halfway, (50, 20)
  // on the way from (0, 0) to (100, 40), gives the view more than one move.
  SendMouse(ed, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, modifiers);
  SendMouse(ed, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
  SendMouse(ed, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

// Pixels of a rectangle that differ from a colour.
inline int CountOther(const QImage& image, const QRect& area, const QColor& colour) {
  int n = 0;
  // QRect's bottom() and right() are the last pixels inside, hence <=. The area must lie within
  // the image.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixelColor(x, y) != colour) ++n;
  return n;
}

inline int CountColour(const QImage& image, const QRect& area, const QColor& colour) {
  return area.width() * area.height() - CountOther(image, area, colour);
}

}  // namespace qb::ide::editor::testing
