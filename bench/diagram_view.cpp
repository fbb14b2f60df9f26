// Live drag over a screen of 300 blocks (rectangles, ellipses and text
// blocks with captions, a third of them turned), offscreen in the diagram
// view at zoom 100 and 400: each frame is one mouse move of the dragged
// block and a full repaint of a 1000 x 700 viewport (layout of every block,
// painting, handles). Frames per second; target 30.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "designer/diagram/diagram.h"
#include "designer/diagram/view/diagram_view.h"

using namespace qb::diagram;

namespace {

void Fill(TatDiagram& d) {
  for (int i = 0; i < 300; ++i) {
    std::unique_ptr<TCustomDiagramBlock> b;
    if (i % 3 == 2) {
      auto text = std::make_unique<TTextBlock>();
      text->Strings.Strings = {"Label " + std::to_string(i)};
      b = std::move(text);
    } else {
      b = std::make_unique<TCustomDiagramBlock>();
      b->Shape = i % 3 == 0 ? bsRectangle : bsEllipse;
      b->AddTextCell().Text = "B" + std::to_string(i);
    }
    b->Name = "Block" + std::to_string(i + 1);
    b->Left = (i % 20) * 40 + 5, b->Top = (i / 20) * 30 + 5;
    b->Width = 34, b->Height = 24;
    b->Color = 0x102030 * (i % 7 + 1) & 0xFFFFFF;
    if (i % 3 == 1) b->Angle = 15, b->RotationCenterLeft = b->RotationCenterTop = 50;
    d.AddControl(std::move(b));
  }
}

double FramesPerSecond(int zoom) {
  TatDiagram d;
  Fill(d);
  d.LiveDrag = true;
  d.SetTopRuler({true, 20});
  d.SetLeftRuler({true, 20});
  d.SnapGrid.Visible = true;
  TDiagramView view;
  view.resize(1000, 700);
  view.SetDiagram(&d);
  view.SetZoom(zoom);
  view.show();
  QApplication::processEvents();
  TDiagramController& c = *view.Controller();
  const QPointF start = view.DiagramToClient(QPointF(5 + 40 * 2 + 17, 5 + 30 * 2 + 12));
  c.MouseDown(TMouseButton::Left, {start.x(), start.y()}, 0);
  constexpr int kFrames = 200;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 1; i <= kFrames; ++i) {
    c.MouseMove({start.x() + (i % 100) * 2, start.y() + (i % 50)}, 0);
    view.viewport()->repaint();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  c.MouseUp(TMouseButton::Left, {start.x() + 10, start.y() + 10}, 0);
  view.SetDiagram(nullptr);
  return kFrames / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  bool ok = true;
  for (const int zoom : {100, 400}) {
    const double fps = FramesPerSecond(zoom);
    std::printf("live drag, 300 blocks, zoom %d%%: %.1f frames/s (target 30)\n", zoom, fps);
    ok = ok && fps >= 30;
  }
  return ok ? 0 : 1;
}
