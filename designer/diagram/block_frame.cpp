/*
 * Converts between a block's unturned rectangle and its turned place on the diagram, and offers
 * small tests on blocks and rectangles. FrameOf gathers rectangle, centre and angle, and the
 * TBlockFrame methods work on that copy.
 */
#include "designer/diagram/block_frame.h"

#include <algorithm>
#include <cmath>

namespace qb::diagram {

// With Y growing downwards a positive angle turns clockwise: at 90 degrees a point 10 right of the
// centre lands 10 below it.
TDrawPoint TBlockFrame::ToWorld(TDrawPoint p) const {
  if (Angle == 0) return p;
  const double a = Angle * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
  const double dx = p.X - Centre.X, dy = p.Y - Centre.Y;
  return {Centre.X + dx * ca - dy * sa, Centre.Y + dx * sa + dy * ca};
}

// Undoes ToWorld by turning through the negated angle about the same centre.
TDrawPoint TBlockFrame::ToLocal(TDrawPoint p) const {
  if (Angle == 0) return p;
  const double a = -Angle * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
  const double dx = p.X - Centre.X, dy = p.Y - Centre.Y;
  return {Centre.X + dx * ca - dy * sa, Centre.Y + dx * sa + dy * ca};
}

// The centre is stored in percent of the block's size, so 50 and 50 give its middle.
TDrawPoint RotationCentreOf(const TCustomDiagramBlock& b) {
  return {b.Left + b.Width * b.RotationCenterLeft / 100.0, b.Top + b.Height * b.RotationCenterTop / 100.0};
}

TBlockFrame FrameOf(const TCustomDiagramBlock& block) {
  return {block.DrawingRect(), RotationCentreOf(block), IsLine(block) ? 0 : block.Angle};
}

TDrawRect TBlockFrame::TurnedBounds() const {
  // Starts inside out, so the first corner sets all four sides.
  TDrawRect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const double x : {Rect.Left, Rect.Right})
    for (const double y : {Rect.Top, Rect.Bottom}) {
      const TDrawPoint p = ToWorld({x, y});
      r.Left = std::min(r.Left, p.X), r.Top = std::min(r.Top, p.Y);
      r.Right = std::max(r.Right, p.X), r.Bottom = std::max(r.Bottom, p.Y);
    }
  return r;
}

TDrawRect TurnedBoundsOf(const TCustomDiagramBlock& block) { return FrameOf(block).TurnedBounds(); }

bool IsLine(const TCustomDiagramBlock& block) { return dynamic_cast<const TDiagramLine*>(&block) != nullptr; }

bool HasRestriction(const TCustomDiagramBlock& block, TBlockRestriction r) {
  // The enumerator is a bit number, not a mask.
  return (block.Restrictions & (int64_t(1) << r)) != 0;
}

TDrawRect NormalRect(TDrawPoint a, TDrawPoint b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

bool RectContains(const TDrawRect& outer, const TDrawRect& inner) {
  return inner.Left >= outer.Left && inner.Right <= outer.Right && inner.Top >= outer.Top && inner.Bottom <= outer.Bottom;
}

}  // namespace qb::diagram
