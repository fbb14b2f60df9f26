/*
 * Turns blocks into places on the screen and points into hits, keeping no state of its own.
 * HandleAt tries the handles that HandleShown lets through, takes each place from HandlePoint in
 * diagram units and compares in client pixels, so the area to grab does not shrink with the zoom.
 * BlockContains works in diagram units throughout, so a client point must be converted first.
 */
#include "designer/diagram/view/view_geometry.h"

#include <algorithm>
#include <cmath>

#include "designer/diagram/diagram.h"
#include "designer/diagram/group_block.h"

namespace qb::diagram {

TViewTransform ViewTransformOf(const TatDiagram& diagram, double scrollX, double scrollY) {
  return {diagram.DrawingScale(), diagram.OffsetX(), diagram.OffsetY(), scrollX, scrollY};
}

bool HandleShown(const TCustomDiagramBlock& b, int handle) {
  if (IsLine(b)) return (handle == 0 || handle == 1) && b.Handles[size_t(handle)].Visible && !HasRestriction(b, crNoResize);
  const bool turns = !IsGroupBlock(&b) && !HasRestriction(b, crNoRotation);
  if (handle == 8 || handle == kRotationKnob) return turns && b.Handles[8].Visible;
  if (handle < 0 || handle > 7 || !b.Handles[size_t(handle)].Visible) return false;
  // A rotate-style handle of a group falls through to the resize rule, as a group does not turn.
  if (b.Handles[size_t(handle)].RotateStyle == hrRotate && !IsGroupBlock(&b)) return turns;
  return !HasRestriction(b, crNoResize);
}

TDrawPoint HandlePoint(const TCustomDiagramBlock& b, int handle, double scale) {
  if (const auto* line = dynamic_cast<const TDiagramLine*>(&b))
    return handle == 1 ? TDrawPoint{line->TargetLeft, line->TargetTop} : TDrawPoint{line->SourceLeft, line->SourceTop};
  const TBlockFrame f = FrameOf(b);
  const TDrawRect& r = f.Rect;
  const double mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
  TDrawPoint p;
  switch (handle) {
    case 0: p = {r.Left, r.Top}; break;
    case 1: p = {mx, r.Top}; break;
    case 2: p = {r.Right, r.Top}; break;
    case 3: p = {r.Right, my}; break;
    case 4: p = {r.Right, r.Bottom}; break;
    case 5: p = {mx, r.Bottom}; break;
    case 6: p = {r.Left, r.Bottom}; break;
    case 7: p = {r.Left, my}; break;
    case 8: return f.Centre;
    // Dividing by the scale keeps the distance in pixels: 20 units above the edge at scale 1, 10
    // at scale 2. ToWorld below then turns the knob with the block.
    default: p = {mx, r.Top - kKnobDistance / (scale > 0 ? scale : 1)}; break;
  }
  return f.ToWorld(p);
}

int HandleAt(const TCustomDiagramBlock& block, const TViewTransform& view, TDrawPoint client) {
  // Half of 7 plus 1 gives 4.5 pixels to each side, a square slightly larger than the handle.
  const double reach = kHandleSize / 2 + 1;
  // The rotation centre and the knob first: they may lie over a resize
  // handle of a small block.
  for (const int h : {8, kRotationKnob, 0, 1, 2, 3, 4, 5, 6, 7}) {
    if (!HandleShown(block, h)) continue;
    const TDrawPoint p = view.ToClient(HandlePoint(block, h, view.Scale));
    if (std::fabs(p.X - client.X) <= reach && std::fabs(p.Y - client.Y) <= reach) return h;
  }
  return -1;
}

bool BlockContains(const TCustomDiagramBlock& block, TDrawPoint p, double tolerance) {
  if (const auto* line = dynamic_cast<const TDiagramLine*>(&block)) {
    const double ax = line->SourceLeft, ay = line->SourceTop, bx = line->TargetLeft, by = line->TargetTop;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    // Projects the point onto the line; one of no length takes t = 0, its source. From (0,0) to
    // (10,0) with the point (15,3), t is 1.5, clamped to 1, and the squared distance to that end
    // is 25 + 9 = 34.
    double t = len2 > 0 ? ((p.X - ax) * dx + (p.Y - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = ax + t * dx - p.X, qy = ay + t * dy - p.Y;
    const double reach = std::max(tolerance, line->Pen.Width / 2.0);
    return qx * qx + qy * qy <= reach * reach;
  }
  const TBlockFrame f = FrameOf(block);
  const TDrawPoint q = f.ToLocal(p);
  const TDrawRect r = NormalRect({f.Rect.Left, f.Rect.Top}, {f.Rect.Right, f.Rect.Bottom});
  return q.X >= r.Left && q.X <= r.Right && q.Y >= r.Top && q.Y <= r.Bottom;
}

}  // namespace qb::diagram
