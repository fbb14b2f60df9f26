// A block's place on the diagram: its rectangle turned by its angle about
// its rotation centre, and the rectangle around that.
#pragma once

#include "designer/diagram/blocks.h"
#include "designer/diagram/drawer.h"

namespace qb::diagram {

struct TBlockFrame {
  TDrawRect Rect;
  TDrawPoint Centre;
  double Angle = 0;  // degrees, clockwise on the screen
  // A point of the unturned rectangle where it lands on the diagram, and
  // back.
  TDrawPoint ToWorld(TDrawPoint p) const;
  TDrawPoint ToLocal(TDrawPoint p) const;
  // The rectangle around the turned frame.
  TDrawRect TurnedBounds() const;
};
// A line does not turn: its frame has angle 0.
TBlockFrame FrameOf(const TCustomDiagramBlock& block);
// The rectangle around the turned frame.
TDrawRect TurnedBoundsOf(const TCustomDiagramBlock& block);
// The rotation centre in diagram units.
TDrawPoint RotationCentreOf(const TCustomDiagramBlock& block);

bool IsLine(const TCustomDiagramBlock& block);
bool HasRestriction(const TCustomDiagramBlock& block, TBlockRestriction r);

// The rectangle of two corners.
TDrawRect NormalRect(TDrawPoint a, TDrawPoint b);
bool RectContains(const TDrawRect& outer, const TDrawRect& inner);

}  // namespace qb::diagram
