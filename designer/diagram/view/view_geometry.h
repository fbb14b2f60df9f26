// The geometry of the diagram view, without a window: where the diagram
// lands in the client area (scale, rulers, scrolling), a block's turned
// frame, its nine handles and the rotation knob, and what a point hits.
//
// The handles of a block, in order: 0 top-left, 1 top middle, 2 top-right,
// 3 right middle, 4 bottom-right, 5 bottom middle, 6 bottom-left, 7 left
// middle, 8 the rotation centre. A line has two: 0 its source, 1 its
// target. The rotation knob sits above the top middle.
#pragma once

#include <vector>

#include "designer/diagram/block_frame.h"

namespace qb::diagram {

class TatDiagram;

// Diagram units to client pixels and back.
struct TViewTransform {
  double Scale = 1;
  double OffsetX = 0, OffsetY = 0;  // the visible rulers
  double ScrollX = 0, ScrollY = 0;  // client pixels scrolled away
  TDrawPoint ToClient(TDrawPoint p) const { return {p.X * Scale + OffsetX - ScrollX, p.Y * Scale + OffsetY - ScrollY}; }
  TDrawPoint ToDiagram(TDrawPoint c) const {
    return {(c.X + ScrollX - OffsetX) / Scale, (c.Y + ScrollY - OffsetY) / Scale};
  }
};
TViewTransform ViewTransformOf(const TatDiagram& diagram, double scrollX = 0, double scrollY = 0);

constexpr int kRotationKnob = 9;   // the knob's number in hit results
constexpr double kHandleSize = 7;  // client pixels, the side of a handle
constexpr double kKnobDistance = 20;  // client pixels above the top edge

// Whether a handle (0 to 8, or the knob) is shown on a selected block:
// 0 to 7 while visible and either resizing (without crNoResize) or turning
// (rotate style, without crNoRotation); 8 and the knob while handle 8 is
// visible and the block may turn. A group shows 0 to 7 only (it does not
// turn); a line its two end handles.
bool HandleShown(const TCustomDiagramBlock& block, int handle);
// Where a handle is, in diagram units (the knob needs the scale: it keeps
// its distance in client pixels).
TDrawPoint HandlePoint(const TCustomDiagramBlock& block, int handle, double scale = 1);
// The shown handle under a client point, -1 for none.
int HandleAt(const TCustomDiagramBlock& block, const TViewTransform& view, TDrawPoint client);

// Whether a diagram point lies on the block: inside its turned frame, or
// for a line within `tolerance` diagram units of its segment.
bool BlockContains(const TCustomDiagramBlock& block, TDrawPoint p, double tolerance);

}  // namespace qb::diagram
