// A diagram shown in the view on the offscreen platform, and the mouse and
// key strokes the tests drive it with (QTest events on the viewport).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>
#include <string>

#include "designer/diagram/diagram.h"
#include "designer/diagram/view/diagram_view.h"

namespace qb::diagram::test {

struct TViewFixture {
  explicit TViewFixture(int zoom = 100) {
    view.resize(640, 480);
    view.SetDiagram(&diagram);
    view.SetZoom(zoom);
    view.show();
  }
  ~TViewFixture() { view.SetDiagram(nullptr); }

  TCustomDiagramBlock& Add(const std::string& name, double left, double top, double width, double height) {
    auto b = std::make_unique<TCustomDiagramBlock>();
    b->Name = name;
    b->Left = left, b->Top = top, b->Width = width, b->Height = height;
    return diagram.AddControl(std::move(b));
  }
  TDiagramController& Controller() { return *view.Controller(); }
  // The diagram as it stands is where undo stops.
  void Baseline() {
    diagram.UndoStack().Clear();
    diagram.PushUndoStack();
  }
  QWidget* Port() { return view.viewport(); }
  // The client pixel of a diagram point (rounded).
  QPoint Client(double x, double y) const { return view.DiagramToClient(QPointF(x, y)).toPoint(); }

  void Press(QPoint at, Qt::KeyboardModifiers mods = {}) { QTest::mousePress(Port(), Qt::LeftButton, mods, at); }
  void MoveTo(QPoint at) { QTest::mouseMove(Port(), at); }
  void Release(QPoint at, Qt::KeyboardModifiers mods = {}) { QTest::mouseRelease(Port(), Qt::LeftButton, mods, at); }
  void Click(QPoint at, Qt::KeyboardModifiers mods = {}) { QTest::mouseClick(Port(), Qt::LeftButton, mods, at); }
  // Press, two moves (the first half way) and release.
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    Press(from, mods);
    MoveTo((from + to) / 2);
    MoveTo(to);
    Release(to, mods);
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(&view, key, mods); }
  void Wheel(QPoint at, int delta, Qt::KeyboardModifiers mods = {}) {
    QWheelEvent e(at, Port()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Port(), &e);
  }
  std::vector<std::string> SelectedNames() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < diagram.SelectedCount(); ++i) names.push_back(diagram.Selecteds(i)->Name);
    return names;
  }

  TatDiagram diagram;
  TDiagramView view;
};

}  // namespace qb::diagram::test
