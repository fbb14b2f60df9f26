/*
 * Turns mouse and key input into changes of a diagram: selecting, moving, resizing and turning
 * blocks, and placing new ones. A press sets FAction and saves the starting geometry in FOriginal.
 * Mouse moves work out FCurrent afresh from FOriginal and either apply it or show it as ghost
 * frames; the release applies it and records one undo step, while CancelDrag writes FOriginal
 * back. The geometry functions work on TGeometry copies, so a result can be limited or dropped
 * before it reaches a block. Edits follow one order: change the diagram, record, then call the
 * handlers.
 */
#include "designer/diagram/view/diagram_controller.h"

#include <algorithm>
#include <cmath>

#include "designer/diagram/diagram_edit.h"
#include "designer/diagram/group_block.h"

namespace qb::diagram {

namespace {

double Degrees(double radians) { return radians * 180.0 / M_PI; }

// The angle taken to the block's step (halves to even) and into 0 <= a < 360.
double StepAngle(double angle, int step) {
  // The clamp keeps a step of 0 from dividing by zero. With a step of 15, an angle of 52 gives
  // 3.47, rounded to 3, so 45; an angle of -10 gives -0.67, rounded to -1, so -15 and then 345
  // below.
  const double s = std::clamp(step, 1, 180);
  double a = std::nearbyint(angle / s) * s;
  a = std::fmod(a, 360.0);
  // fmod keeps the sign of its first argument, so a negative angle needs a full turn added. The
  // last test folds a sum of 360 back to 0.
  if (a < 0) a += 360;
  return a == 360 ? 0 : a;
}

// Handles run clockwise from the top left: 0 is that corner, 1 the top edge, 2 the top right, 3
// the right edge, and so on to 7, the left edge. Corners are the even numbers and belong to two of
// these tests; the handle opposite h is (h + 4) % 8.
bool MovesLeft(int h) { return h == 0 || h == 6 || h == 7; }
bool MovesRight(int h) { return h == 2 || h == 3 || h == 4; }
bool MovesTop(int h) { return h == 0 || h == 1 || h == 2; }
bool MovesBottom(int h) { return h == 4 || h == 5 || h == 6; }
bool IsCorner(int h) { return h == 0 || h == 2 || h == 4 || h == 6; }

}  // namespace

// A zoom of 100 with an increment of 10 and steps of -1 gives 90. Limits in the wrong order still
// make a valid range: a minimum of 200 and a maximum of 50 give 50 to 50.
int SteppedZoom(const TatDiagram& diagram, double steps) {
  const int lo = std::max(1, std::min(diagram.WheelZoomMin, diagram.WheelZoomMax));
  const int hi = std::max(lo, diagram.WheelZoomMax);
  const double target = diagram.Zoom() + steps * diagram.WheelZoomIncrement;
  // NaN or infinity could not be converted to int, so the zoom stays. Finite values are clamped
  // before the conversion and cannot overflow it.
  if (!std::isfinite(target)) return diagram.Zoom();
  return int(std::clamp(std::nearbyint(target), double(lo), double(hi)));
}

// The diagram is kept by reference and must outlive the controller.
TDiagramController::TDiagramController(TatDiagram& diagram) : FDiagram(diagram) {
  // Undo needs a first snapshot to go back to.
  if (FDiagram.UndoStack().Count() == 0) FDiagram.PushUndoStack();
}

// Takes a snapshot of the diagram as it is now, so callers finish their change first. With
// RecordUndo off the change still happens, without a step.
void TDiagramController::Record(const std::string& actionName) {
  if (RecordUndo) FDiagram.PushUndoStack(actionName);
}

// The restriction is tested on the selected block itself: one that may not move is left out
// together with its members, while the members of a movable group come along without a test of
// their own.
std::vector<TDiagramController::TGeometry> TDiagramController::MovableSelection() const {
  std::vector<TCustomDiagramBlock*> blocks;
  for (size_t i = 0; i < FDiagram.SelectedCount(); ++i)
    if (!HasRestriction(*FDiagram.Selecteds(i), crNoMove)) CollectWithMembers(FDiagram, FDiagram.Selecteds(i), blocks);
  std::vector<TGeometry> out;
  for (TCustomDiagramBlock* b : blocks) out.push_back(Save(*b));
  return out;
}

// ---- geometry of a dragged block ------------------------------------------------

TDiagramController::TGeometry TDiagramController::Save(TCustomDiagramBlock& b) {
  TGeometry g;
  g.Block = &b;
  g.Left = b.Left, g.Top = b.Top, g.Width = b.Width, g.Height = b.Height, g.Angle = b.Angle;
  g.CentreLeft = b.RotationCenterLeft, g.CentreTop = b.RotationCenterTop;
  // The end points are filled for lines; for other blocks they keep their initial values, and
  // Apply does not read them.
  if (auto* line = dynamic_cast<TDiagramLine*>(&b)) {
    g.SourceLeft = line->SourceLeft, g.SourceTop = line->SourceTop;
    g.TargetLeft = line->TargetLeft, g.TargetTop = line->TargetTop;
  }
  return g;
}

void TDiagramController::Apply(const TGeometry& g) {
  TCustomDiagramBlock& b = *g.Block;
  // A line is set through its end points alone, so its saved box, angle and centre are left
  // unused.
  if (auto* line = dynamic_cast<TDiagramLine*>(&b)) {
    line->SetPoints(g.SourceLeft, g.SourceTop, g.TargetLeft, g.TargetTop);
    return;
  }
  b.Left = g.Left, b.Top = g.Top, b.Width = g.Width, b.Height = g.Height, b.Angle = g.Angle;
  b.RotationCenterLeft = g.CentreLeft, b.RotationCenterTop = g.CentreTop;
  b.Redraw();
}

// The rotation centre is stored in percent of the size: Left 100, Width 80 and CentreLeft 50 put
// it at 140. A line gets the box around its end points and no angle.
TBlockFrame TDiagramController::FrameOfGeometry(const TGeometry& g) {
  if (IsLine(*g.Block)) return {NormalRect({g.SourceLeft, g.SourceTop}, {g.TargetLeft, g.TargetTop}), {}, 0};
  return {{g.Left, g.Top, g.Left + g.Width, g.Top + g.Height},
          {g.Left + g.Width * g.CentreLeft / 100.0, g.Top + g.Height * g.CentreTop / 100.0},
          g.Angle};
}

// Shifts box and end points alike; Apply later uses whichever suits the block. The rotation centre
// needs no change, being relative to the box.
TDiagramController::TGeometry TDiagramController::Translated(const TGeometry& g, double dx, double dy) const {
  TGeometry n = g;
  n.Left += dx, n.Top += dy;
  n.SourceLeft += dx, n.SourceTop += dy, n.TargetLeft += dx, n.TargetTop += dy;
  return n;
}

TDrawRect TDiagramController::AllowedArea(const TDrawRect& original) const {
  // The paper, and wherever the block already reaches beyond it: a block may
  // come back, never go further out.
  TDrawRect paper = FDiagram.PaperRect();
  // Without a paper size there is no right or bottom limit, but the left and top limits at 0
  // remain.
  if (paper.Width() <= 0) paper = {0, 0, INFINITY, INFINITY};
  // On a paper 480 wide, a block reaching to 500 gets 500 as its right limit, and one ending at
  // 300 gets 480.
  return {std::min(paper.Left, original.Left), std::min(paper.Top, original.Top),
          std::max(paper.Right, original.Right), std::max(paper.Bottom, original.Bottom)};
}

// Lines and blocks that are not turned return at once: ResizedFreely has already held the latter
// to the paper, and lines are not limited here.
TDiagramController::TGeometry TDiagramController::Resized(const TGeometry& g, TDrawPoint from, TDrawPoint to) const {
  const TGeometry n = ResizedFreely(g, from, to);
  if (FDiagram.CanMoveOutOfBounds || IsLine(*g.Block) || g.Angle == 0) return n;
  // A turned block: the drag is shortened until its turned frame stays in
  // the allowed area.
  const TDrawRect area = AllowedArea(FrameOfGeometry(g).TurnedBounds());
  // The small tolerance absorbs rounding in the turned corners; without it, a block lying exactly
  // on a limit could count as outside.
  const auto fits = [&area](const TGeometry& r) {
    const TDrawRect b = FrameOfGeometry(r).TurnedBounds();
    constexpr double e = 1e-9;
    return b.Left >= area.Left - e && b.Top >= area.Top - e && b.Right <= area.Right + e &&
           b.Bottom <= area.Bottom + e;
  };
  if (fits(n)) return n;
  // Halving search for the longest part of the drag that fits. If a drag of 100 fits up to 40, it
  // tries 50, 25, 37.5, 43.75 and so on towards 40. The start always fits, because the area was
  // widened to hold it, so best begins there and holds the last fitting result.
  double lo = 0, hi = 1;
  TGeometry best = g;
  for (int i = 0; i < 50; ++i) {
    const double mid = (lo + hi) / 2;
    const TGeometry r = ResizedFreely(g, from, {from.X + (to.X - from.X) * mid, from.Y + (to.Y - from.Y) * mid});
    if (fits(r)) {
      lo = mid;
      best = r;
    } else {
      hi = mid;
    }
  }
  return best;
}

// Moves the edges that belong to FHandle, then applies the limits in order: grid, paper, minimum
// size, ratio. A later rule can override an earlier one, so the order matters. It works from the
// starting geometry, so repeated calls during a drag do not add up.
TDiagramController::TGeometry TDiagramController::ResizedFreely(const TGeometry& g, TDrawPoint from,
                                                                TDrawPoint to) const {
  TGeometry n = g;
  const TSnapGrid& grid = FDiagram.SnapGrid;
  if (IsLine(*g.Block)) {
    const double dx = to.X - from.X, dy = to.Y - from.Y;
    // For a line, handle 1 is the target end and another handle value means the source end. The
    // end itself is snapped, not the distance.
    if (FHandle == 1)
      n.TargetLeft = grid.SnapX(g.TargetLeft + dx), n.TargetTop = grid.SnapY(g.TargetTop + dy);
    else
      n.SourceLeft = grid.SnapX(g.SourceLeft + dx), n.SourceTop = grid.SnapY(g.SourceTop + dy);
    return n;
  }
  const TBlockFrame frame = FrameOfGeometry(g);
  // The drag is measured along the block's own axes. For a block turned by 90 degrees, a drag up
  // or down the screen therefore changes its width.
  const TDrawPoint a = frame.ToLocal(from), b = frame.ToLocal(to);
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const int h = FHandle;
  double l = g.Left, t = g.Top, r = g.Left + g.Width, btm = g.Top + g.Height;
  if (MovesLeft(h)) l += dx;
  if (MovesRight(h)) r += dx;
  if (MovesTop(h)) t += dy;
  if (MovesBottom(h)) btm += dy;
  const bool turned = g.Angle != 0;
  // Where the edges of a block that is not turned may go.
  const bool onPaper = !turned && !FDiagram.CanMoveOutOfBounds;
  const TDrawRect area = onPaper ? AllowedArea({g.Left, g.Top, g.Left + g.Width, g.Top + g.Height})
                                 : TDrawRect{-INFINITY, -INFINITY, INFINITY, INFINITY};
  // The edges of a turned block do not run along the grid or the paper, so neither applies to them
  // here. Snapping comes before the paper limit: an edge snapped to 500 on a paper 480 wide is cut
  // back to 480.
  if (!turned) {
    if (MovesLeft(h)) l = grid.SnapX(l);
    if (MovesRight(h)) r = grid.SnapX(r);
    if (MovesTop(h)) t = grid.SnapY(t);
    if (MovesBottom(h)) btm = grid.SnapY(btm);
    if (MovesLeft(h)) l = std::max(l, area.Left);
    if (MovesTop(h)) t = std::max(t, area.Top);
    if (MovesRight(h)) r = std::min(r, area.Right);
    if (MovesBottom(h)) btm = std::min(btm, area.Bottom);
  }
  // At least 1 even if the block asks for less, so an edge dragged past its opposite stops short
  // of it and width and height stay positive.
  const double minW = std::max(1, g.Block->MinWidth), minH = std::max(1, g.Block->MinHeight);
  if (MovesLeft(h)) l = std::min(l, r - minW);
  if (MovesRight(h)) r = std::max(r, l + minW);
  if (MovesTop(h)) t = std::min(t, btm - minH);
  if (MovesBottom(h)) btm = std::max(btm, t + minH);
  double w = r - l, hgt = btm - t;
  // The size tests come first because the ratio and the comparisons below divide by the starting
  // width and height.
  if (HasRestriction(*g.Block, crKeepRatio) && g.Width > 0 && g.Height > 0) {
    const double ratio = g.Width / g.Height;
    if (IsCorner(h)) {
      // At a corner the side that changed more in proportion leads. A block of 100 x 50 dragged to
      // 120 x 80 grew by 20 and 60 percent, so the height leads and the width becomes 80 * 2 =
      // 160.
      if (std::fabs(w / g.Width - 1) >= std::fabs(hgt / g.Height - 1))
        hgt = w / ratio;
      else
        w = hgt * ratio;
    } else if (h == 3 || h == 7) {
      // The left and right handles set the width and the height follows; for the top and bottom
      // handles it is the other way round.
      hgt = w / ratio;
    } else {
      w = hgt * ratio;
    }
    // The side the ratio moves stops at the paper too: the block shrinks,
    // keeping its ratio, until it fits.
    const double roomW = MovesLeft(h) ? r - area.Left : area.Right - l;
    // Room is counted from the edge that stays put to the limit on the other side. For a turned
    // block the area is infinite, so nothing is cut here and Resized does the limiting.
    const double roomH = MovesTop(h) ? btm - area.Top : area.Bottom - t;
    if (w > roomW) w = roomW, hgt = w / ratio;
    if (hgt > roomH) hgt = roomH, w = hgt * ratio;
    // The minimum comes after the room, so it wins where both cannot be met.
    if (w < minW) w = minW, hgt = w / ratio;
    if (hgt < minH) hgt = minH, w = hgt * ratio;
    // The edges opposite the handle stay where they were.
    if (MovesLeft(h)) l = r - w; else r = l + w;
    // With the left or right handle the height changes as well; the top edge then stays and the
    // bottom edge gives way.
    if (MovesTop(h)) t = btm - hgt; else btm = t + hgt;
  }
  n.Left = l, n.Top = t, n.Width = w, n.Height = hgt;
  if (turned) {
    // The point opposite the handle stays where it is on the screen.
    const int opposite = (h + 4) % 8;
    // Both lists follow the numbering of the handles, so one index picks the point: for handle 4,
    // bottom right, index 0 is the top left corner.
    auto anchor = [opposite](double L, double T, double W, double H) {
      const double xs[] = {L, L + W / 2, L + W, L + W, L + W, L + W / 2, L, L};
      const double ys[] = {T, T, T, T + H / 2, T + H, T + H, T + H, T + H / 2};
      return TDrawPoint{xs[opposite], ys[opposite]};
    };
    // The rotation centre is a percentage of the size, so it shifts when the size changes, and the
    // fixed point would drift on the screen. The block is moved back by exactly that drift.
    const TDrawPoint before = frame.ToWorld(anchor(g.Left, g.Top, g.Width, g.Height));
    const TDrawPoint after = FrameOfGeometry(n).ToWorld(anchor(n.Left, n.Top, n.Width, n.Height));
    n.Left += before.X - after.X, n.Top += before.Y - after.Y;
  }
  return n;
}

TDiagramController::TGeometry TDiagramController::Turned(const TGeometry& g, TDrawPoint from, TDrawPoint to) const {
  TGeometry n = g;
  const TBlockFrame frame = FrameOfGeometry(g);
  const TDrawPoint c = frame.Centre;
  // At the centre itself there is no direction to measure, so the block keeps its angle.
  if ((to.X == c.X && to.Y == c.Y) || (from.X == c.X && from.Y == c.Y)) return n;
  // The difference can jump by a full turn where atan2 changes sign: from 170 to -170 degrees
  // gives -340, which StepAngle folds to 20 for a block that started at 0.
  const double turn = Degrees(std::atan2(to.Y - c.Y, to.X - c.X) - std::atan2(from.Y - c.Y, from.X - c.X));
  n.Angle = StepAngle(g.Angle + turn, g.Block->RotationStep);
  return n;
}

TDiagramController::TGeometry TDiagramController::CentreMoved(const TGeometry& g, TDrawPoint to) const {
  TGeometry n = g;
  // A position in percent of a zero width or height cannot be worked out, so such a block stays as
  // it is.
  if (g.Width == 0 || g.Height == 0) return n;
  const TBlockFrame frame = FrameOfGeometry(g);
  // The block moves so that it looks the same when turned about the new
  // centre: t = (C' - C) - R^-1 (C' - C).
  const TDrawPoint d{to.X - frame.Centre.X, to.Y - frame.Centre.Y};
  // A frame centred on the origin with the negative angle turns the offset back. At angle 0 it
  // returns the offset unchanged, the block stays put and just the percentages change: for a block
  // at 200 and 100 wide, a centre taken to 225 becomes 25.
  const TBlockFrame unturn{{}, {0, 0}, -g.Angle};
  const TDrawPoint back = unturn.ToWorld(d);
  n.Left = g.Left + d.X - back.X, n.Top = g.Top + d.Y - back.Y;
  n.CentreLeft = (to.X - n.Left) / g.Width * 100.0;
  n.CentreTop = (to.Y - n.Top) / g.Height * 100.0;
  return n;
}

// Limits the distance for the blocks as one, so they keep their places relative to each other.
// With blocks spanning 400 to 460 on a paper 480 wide, dx may run from -400 to 20, and a wish for
// 50 becomes 20.
void TDiagramController::ClampToPaper(const std::vector<TGeometry>& blocks, double& dx, double& dy) const {
  if (FDiagram.CanMoveOutOfBounds || blocks.empty()) return;
  // Starts inside out, so that the first block sets all four sides.
  TDrawRect u{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const TGeometry& g : blocks) {
    const TDrawRect b = FrameOfGeometry(g).TurnedBounds();
    u.Left = std::min(u.Left, b.Left), u.Top = std::min(u.Top, b.Top);
    u.Right = std::max(u.Right, b.Right), u.Bottom = std::max(u.Bottom, b.Bottom);
  }
  TDrawRect paper = FDiagram.PaperRect();
  if (paper.Width() <= 0) paper = {0, 0, INFINITY, INFINITY};
  // A block already beyond an edge may move back, never further out.
  dx = std::clamp(dx, std::min(0.0, paper.Left - u.Left), std::max(0.0, paper.Right - u.Right));
  dy = std::clamp(dy, std::min(0.0, paper.Top - u.Top), std::max(0.0, paper.Bottom - u.Bottom));
}

std::vector<TCustomDiagramBlock*> TDiagramController::Blocks(const std::vector<TGeometry>& g) const {
  std::vector<TCustomDiagramBlock*> out;
  for (const TGeometry& each : g) out.push_back(each.Block);
  return out;
}

// ---- selection --------------------------------------------------------------------

bool TDiagramController::Pickable(const TCustomDiagramBlock& b) const {
  // Picking, select all, the band, Tab and reselecting after undo share this rule, so a change
  // here reaches them together.
  return b.Visible && FDiagram.LayerVisible(b) && FDiagram.LayerEnabled(b) && !HasRestriction(b, crNoSelect);
}

TCustomDiagramBlock* TDiagramController::PickAt(TDrawPoint client) const {
  const TViewTransform view = View();
  const TDrawPoint p = view.ToDiagram(client);
  // Three pixels on the screen, expressed in diagram units: 1.5 at a scale of 2, so thin blocks
  // are equally easy to hit at different zooms.
  const double tolerance = 3 / view.Scale;
  // Walks from the last control to the first, so of two overlapping blocks the later one is
  // picked.
  for (size_t i = FDiagram.ControlCount(); i-- > 0;) {
    TCustomDiagramBlock* b = FDiagram.Controls(i);
    if (!Pickable(*b) || !BlockContains(*b, p, tolerance)) continue;
    // A member stands for its outermost group.
    TCustomDiagramBlock* outer = OutermostBlock(FDiagram, b);
    // If the outermost group cannot be picked the search ends with null instead of going on to
    // blocks beneath, and the press counts as one on the empty page.
    return outer != nullptr && Pickable(*outer) ? outer : nullptr;
  }
  return nullptr;
}

std::vector<TCustomDiagramBlock*> TDiagramController::Selection() const {
  std::vector<TCustomDiagramBlock*> out;
  for (size_t i = 0; i < FDiagram.SelectedCount(); ++i) out.push_back(FDiagram.Selecteds(i));
  return out;
}

// The caller takes before ahead of its change. The pointers are compared without being followed,
// so blocks deleted meanwhile do no harm here; the same blocks in another order count as a change.
void TDiagramController::NotifySelection(const std::vector<TCustomDiagramBlock*>& before) {
  if (Selection() != before && OnSelectionChanged) OnSelectionChanged();
}

void TDiagramController::SelectAll() {
  const auto before = Selection();
  for (size_t i = 0; i < FDiagram.ControlCount(); ++i)
    if (Pickable(*FDiagram.Controls(i))) FDiagram.Select(FDiagram.Controls(i));
  NotifySelection(before);
}

void TDiagramController::ClearSelection() {
  const auto before = Selection();
  FDiagram.ClearSelection();
  NotifySelection(before);
}

size_t TDiagramController::DeleteSelected(const std::string& actionName) {
  const auto before = Selection();
  // Zero means nothing was deleted, and then no undo step is recorded. Grouping, ungrouping and
  // pasting follow the same pattern.
  const size_t n = DeleteSelection(FDiagram);
  if (n > 0) Record(actionName);
  NotifySelection(before);
  return n;
}

TGroupBlock* TDiagramController::GroupSelected() {
  const auto before = Selection();
  TGroupBlock* group = GroupSelection(FDiagram);
  if (group != nullptr) Record("Group");
  NotifySelection(before);
  return group;
}

size_t TDiagramController::UngroupSelected() {
  const auto before = Selection();
  const size_t n = UngroupSelection(FDiagram);
  if (n > 0) Record("Ungroup");
  NotifySelection(before);
  return n;
}

std::vector<TCustomDiagramBlock*> TDiagramController::Paste(const std::string& text) {
  const auto before = Selection();
  std::vector<TCustomDiagramBlock*> pasted = PasteText(FDiagram, text);
  if (!pasted.empty()) Record("Paste");
  NotifySelection(before);
  return pasted;
}

bool TDiagramController::Undo() { return Step(true); }
bool TDiagramController::Redo() { return Step(false); }

bool TDiagramController::Step(bool back) {
  // Both modes end before the step: a drag holds pointers to blocks that the step replaces, and
  // CancelDrag has to write through them while they still exist.
  CancelDrag();
  CancelInsert();
  const auto before = Selection();
  std::vector<std::string> selected;
  // Names are copied now because the block pointers will not outlive the step; afterwards they are
  // the link between old and new blocks.
  for (const TCustomDiagramBlock* b : before) selected.push_back(b->Name);
  const bool done = back ? FDiagram.UndoStack().Undo(FDiagram) : FDiagram.UndoStack().Redo(FDiagram);
  if (!done) return false;
  // The step made the blocks anew: those selected before are selected
  // again where the step kept them, and the selection is told as changed
  // (its blocks are other objects now).
  for (size_t i = 0; i < FDiagram.ControlCount(); ++i) {
    TCustomDiagramBlock* b = FDiagram.Controls(i);
    if (Pickable(*b) && std::find(selected.begin(), selected.end(), b->Name) != selected.end()) FDiagram.Select(b);
  }
  if (OnSelectionChanged) OnSelectionChanged();
  return true;
}

// Looks at the selected blocks from the last back to the first and returns the handle number, or
// -1 for none. A caller interested in the number alone may pass null for block.
int TDiagramController::HandleUnder(TDrawPoint client, TCustomDiagramBlock** block) const {
  const TViewTransform view = View();
  for (size_t i = FDiagram.SelectedCount(); i-- > 0;) {
    TCustomDiagramBlock* b = FDiagram.Selecteds(i);
    if (!b->Visible || !FDiagram.LayerVisible(*b)) continue;
    const int h = HandleAt(*b, view, client);
    if (h >= 0) {
      if (block != nullptr) *block = b;
      return h;
    }
  }
  return -1;
}

// PickAt answers with the outermost group, so a point on a member is judged by its group's
// restrictions and text cells.
TCustomDiagramBlock* TDiagramController::TextEditTarget(TDrawPoint client) const {
  TCustomDiagramBlock* b = PickAt(client);
  if (b == nullptr || HasRestriction(*b, crNoEdit) || b->TextCells.Count() == 0) return nullptr;
  return b;
}

// ---- the mouse ------------------------------------------------------------------------

void TDiagramController::StartHandleDrag(TCustomDiagramBlock& block, int handle) {
  FHandle = handle;
  // Handle 8 is the rotation centre. The range test for 0 to 7 stands before the lookup in
  // Handles, which would otherwise be read out of bounds; a handle whose style is hrRotate turns
  // the block instead of resizing it.
  if (handle == 8)
    FAction = daMovingCentre;
  else if (handle == kRotationKnob || (handle >= 0 && handle < 8 && !IsLine(block) &&
                                       block.Handles[size_t(handle)].RotateStyle == hrRotate))
    FAction = daRotating;
  else
    FAction = daResizing;
  FOriginal.clear();
  // A group carries its members along (they are scaled with it).
  std::vector<TCustomDiagramBlock*> blocks;
  // DragTo takes entry 0 as the dragged block and scales the entries after it as members, so the
  // block has to come first in this list.
  CollectWithMembers(FDiagram, &block, blocks);
  for (TCustomDiagramBlock* b : blocks) FOriginal.push_back(Save(*b));
  FCurrent = FOriginal;
  FPressed = &block;
}

void TDiagramController::MouseDown(TMouseButton button, TDrawPoint client, TShiftState shift) {
  if (FAction != daNone) return;  // a second button during a drag
  const auto before = Selection();
  FPressClient = FMouseClient = client;
  // The press is kept in both coordinates: client pixels for the drag threshold, diagram units for
  // the distance, which so stays right if the view scrolls during the drag.
  FPressDiagram = View().ToDiagram(client);
  FDragging = FChanged = false;
  FPressed = nullptr;
  if (button != TMouseButton::Left) {
    // The right button selects the block under it for its menu.
    if (button == TMouseButton::Right && !Inserting())
      if (TCustomDiagramBlock* b = PickAt(client); b != nullptr && !FDiagram.IsSelected(b)) {
        FDiagram.ClearSelection();
        FDiagram.Select(b);
      }
    NotifySelection(before);
    return;
  }
  // The block is placed on the press. FAction stays daNone, so the release that follows does
  // nothing.
  if (Inserting()) {
    PlaceInsert(client);
    NotifySelection(before);
    return;
  }
  UpdateGroupBounds(FDiagram);
  TCustomDiagramBlock* handleBlock = nullptr;
  const int handle = HandleUnder(client, &handleBlock);
  // Handles are asked before blocks, so a handle wins over another block lying under the same
  // point.
  if (handle >= 0) {
    StartHandleDrag(*handleBlock, handle);
    FDiagram.SetMoving(true);
    return;
  }
  if (TCustomDiagramBlock* b = PickAt(client)) {
    // Ctrl toggles and Shift adds. A plain press on a block already selected leaves the selection
    // alone, so that several blocks can be dragged by one of them.
    if (shift & ssCtrl)
      FDiagram.Select(b, !FDiagram.IsSelected(b));
    else if (shift & ssShift)
      FDiagram.Select(b);
    else if (!FDiagram.IsSelected(b)) {
      FDiagram.ClearSelection();
      FDiagram.Select(b);
    }
    FPressed = b;
    // A Ctrl press that just deselected the block starts no action, so its release reports no
    // click.
    if (FDiagram.IsSelected(b)) {
      FAction = daMoving;
      // The selection with the members of its groups; the block pressed
      // first, so that it is the one that snaps.
      FOriginal = MovableSelection();
      // A pressed block that may not move is missing from the list; the first remaining block then
      // leads. With an empty list DragTo returns early and nothing is recorded.
      const auto lead = std::find_if(FOriginal.begin(), FOriginal.end(), [b](const TGeometry& g) { return g.Block == b; });
      if (lead != FOriginal.end()) std::rotate(FOriginal.begin(), lead, lead + 1);
      FCurrent = FOriginal;
      FDiagram.SetMoving(true);
    }
  } else {
    // With Shift or Ctrl the band builds on the existing selection; the keys held at the press are
    // kept for the release.
    if (!(shift & (ssShift | ssCtrl))) FDiagram.ClearSelection();
    FAction = daSelecting;
    FBandShift = shift;
  }
  NotifySelection(before);
}

void TDiagramController::DragTo(TDrawPoint client) {
  // Remembered so that MouseUp can tell whether the release happened somewhere else than the last
  // move.
  FDragClient = client;
  const TViewTransform view = View();
  const TDrawPoint p = view.ToDiagram(client);
  switch (FAction) {
    case daMoving: {
      if (FOriginal.empty()) return;
      double dx = p.X - FPressDiagram.X, dy = p.Y - FPressDiagram.Y;
      // The pressed block lands on the grid; the others keep their places
      // relative to it.
      const TGeometry& lead = FOriginal.front();
      const double leadX = IsLine(*lead.Block) ? std::min(lead.SourceLeft, lead.TargetLeft) : lead.Left;
      const double leadY = IsLine(*lead.Block) ? std::min(lead.SourceTop, lead.TargetTop) : lead.Top;
      // The position is snapped and turned back into a distance. For a lead at 3 dragged by 10, a
      // snap from 13 to 16 makes dx 13. The paper limit follows and may take the block off the
      // grid again.
      dx = FDiagram.SnapGrid.SnapX(leadX + dx) - leadX;
      dy = FDiagram.SnapGrid.SnapY(leadY + dy) - leadY;
      ClampToPaper(FOriginal, dx, dy);
      for (size_t i = 0; i < FOriginal.size(); ++i) FCurrent[i] = Translated(FOriginal[i], dx, dy);
      if (OnMoving) OnMoving(Blocks(FCurrent), dx, dy);
      break;
    }
    case daResizing: {
      FCurrent[0] = Resized(FOriginal[0], FPressDiagram, p);
      // The members of a group are scaled with it.
      const TGeometry& g0 = FOriginal[0];
      const TGeometry& g1 = FCurrent[0];
      // A group without width or height keeps a factor of 1 in that direction instead of dividing
      // by zero.
      const double sx = g0.Width != 0 ? g1.Width / g0.Width : 1, sy = g0.Height != 0 ? g1.Height / g0.Height : 1;
      for (size_t i = 1; i < FOriginal.size(); ++i) {
        TGeometry m = FOriginal[i];
        // Positions are scaled from the group's edge. If a group at 100 grows from 100 to 200
        // wide, a member at 150 and 20 wide goes to 200 and becomes 40 wide.
        auto x = [&](double v) { return g1.Left + (v - g0.Left) * sx; };
        auto y = [&](double v) { return g1.Top + (v - g0.Top) * sy; };
        m.Left = x(m.Left), m.Top = y(m.Top), m.Width *= sx, m.Height *= sy;
        m.SourceLeft = x(m.SourceLeft), m.TargetLeft = x(m.TargetLeft);
        m.SourceTop = y(m.SourceTop), m.TargetTop = y(m.TargetTop);
        FCurrent[i] = m;
      }
      break;
    }
    case daRotating:
      FCurrent[0] = Turned(FOriginal[0], FPressDiagram, p);
      break;
    case daMovingCentre:
      FCurrent[0] = CentreMoved(FOriginal[0], p);
      break;
    default:
      return;
  }
  // Reached when a new geometry was worked out; the returns above leave it unset, and the release
  // then records nothing.
  FChanged = true;
  // A live drag writes to the blocks at each move. Otherwise they stay untouched until FinishDrag
  // and the frames alone are shown.
  if (FDiagram.LiveDrag) {
    for (const TGeometry& g : FCurrent) Apply(g);
    FGhosts.clear();
  } else {
    FGhosts.clear();
    for (const TGeometry& g : FCurrent) FGhosts.push_back(FrameOfGeometry(g));
  }
  FDiagram.RequestPaint();
}

void TDiagramController::MouseMove(TDrawPoint client, TShiftState) {
  FMouseClient = client;
  if (FAction == daNone) return;
  if (!FDragging) {
    // Small shakes of the hand still count as a click. Once the threshold is passed the drag goes
    // on, even if the mouse comes back to where it started.
    if (std::hypot(client.X - FPressClient.X, client.Y - FPressClient.Y) < kDragThreshold) return;
    FDragging = true;
  }
  if (FAction == daSelecting) {
    // The band just needs drawing here; blocks are selected when the button is released.
    FDiagram.RequestPaint();
    return;
  }
  DragTo(client);
}

void TDiagramController::FinishDrag() {
  // Needed when the drag was not live, as the blocks still have their old geometry then.
  for (const TGeometry& g : FCurrent) Apply(g);
  FGhosts.clear();
  // FAction is reset before the handlers run, so they find the controller idle; the copy still
  // tells which step to record and which handler to call.
  const TDiagramAction action = FAction;
  FAction = daNone;
  FDiagram.SetMoving(false);
  UpdateGroupBounds(FDiagram);
  if (action == daMoving) {
    Record("Move");
    if (OnAfterMove) OnAfterMove(Blocks(FCurrent));
  } else {
    Record(action == daResizing ? "Resize" : action == daRotating ? "Rotate" : "Rotation centre");
    if (OnAfterResize) OnAfterResize(*FCurrent.front().Block);
  }
}

void TDiagramController::MouseUp(TMouseButton button, TDrawPoint client, TShiftState shift) {
  // The release of another button during a drag is ignored, and the drag goes on.
  if (button != TMouseButton::Left || FAction == daNone) return;
  const auto before = Selection();
  FMouseClient = client;
  if (FAction == daSelecting) {
    if (FDragging) SelectBand();
    FAction = daNone;
    FDragging = false;
    FDiagram.RequestPaint();
    NotifySelection(before);
    return;
  }
  // A release away from the last move drags there first.
  if (FDragging && (client.X != FDragClient.X || client.Y != FDragClient.Y)) DragTo(client);
  if (FDragging && FChanged) {
    FinishDrag();
  } else {
    FAction = daNone;
    FGhosts.clear();
    FDiagram.SetMoving(false);
    // A press on a handle sets FPressed too, so a handle that was not dragged reports a click on
    // its block.
    if (FPressed != nullptr && OnControlClick && !FDragging) OnControlClick(*FPressed);
  }
  FDragging = false;
  (void)shift;
  NotifySelection(before);
}

void TDiagramController::CancelDrag() {
  if (FAction == daNone) return;
  // After live moves the blocks already have new geometry, and this gives them back the one they
  // had at the press.
  for (const TGeometry& g : FOriginal) Apply(g);
  FGhosts.clear();
  FAction = daNone;
  FDragging = FChanged = false;
  FDiagram.SetMoving(false);
  FDiagram.RequestPaint();
}

void TDiagramController::SelectBand() {
  const TViewTransform view = View();
  const TDrawRect band = Band();
  const TDrawRect area = NormalRect(view.ToDiagram({band.Left, band.Top}), view.ToDiagram({band.Right, band.Bottom}));
  for (size_t i = 0; i < FDiagram.ControlCount(); ++i) {
    TCustomDiagramBlock* b = FDiagram.Controls(i);
    // The box around the turned outline must lie inside the band, so a turned block needs more
    // room than its width and height suggest.
    if (!Pickable(*b) || !RectContains(area, TurnedBoundsOf(*b))) continue;
    // Ctrl toggles blocks against the selection kept at the press; in the other cases they are
    // added to what is left of it.
    if (FBandShift & ssCtrl)
      FDiagram.Select(b, !FDiagram.IsSelected(b));
    else
      FDiagram.Select(b);
  }
}

// ---- insert mode ------------------------------------------------------------------------

void TDiagramController::StartInsert(const std::string& className) {
  // Tested now, so an unknown name fails at the call and not at a later press on the page.
  if (!ClassRegistry().Find(className)) throw EDiagramError("Class " + className + " not found");
  StartInsert([className]() -> std::unique_ptr<TCustomDiagramBlock> {
    std::unique_ptr<TComponent> made = ClassRegistry().Create(className);
    // Ownership is released after the cast succeeded; if it fails, made still destroys the
    // component when the exception leaves.
    auto* block = dynamic_cast<TCustomDiagramBlock*>(made.get());
    if (block == nullptr) throw EDiagramError("Class " + className + " is no diagram block");
    made.release();
    return std::unique_ptr<TCustomDiagramBlock>(block);
  });
}

void TDiagramController::StartInsert(TBlockFactory make) {
  // A running drag would make MouseDown ignore the press that is to place the block. A factory
  // still waiting is replaced.
  CancelDrag();
  FInsert = std::move(make);
  FDiagram.RequestPaint();
}

void TDiagramController::CancelInsert() {
  if (!FInsert) return;
  FInsert = nullptr;
  FDiagram.RequestPaint();
}

TCustomDiagramBlock& TDiagramController::InsertAt(std::unique_ptr<TCustomDiagramBlock> block, TDrawPoint at) {
  const double x = FDiagram.SnapGrid.SnapX(at.X), y = FDiagram.SnapGrid.SnapY(at.Y);
  if (auto* line = dynamic_cast<TDiagramLine*>(block.get())) {
    // A new line runs diagonally from the snapped point, with a default length that does not
    // depend on the block's size.
    line->SetPoints(x, y, x + kInsertSize, y + kInsertSize);
  } else {
    block->Left = x, block->Top = y;
    // The default applies when both are 0; a block whose factory set a size keeps it.
    if (block->Width == 0 && block->Height == 0) block->Width = block->Height = kInsertSize;
    // Placed near an edge, the block moves back until the paper holds it
    // whole (as far as it fits).
    const TDrawRect paper = FDiagram.PaperRect();
    if (!FDiagram.CanMoveOutOfBounds && paper.Width() > 0) {
      // On a paper 480 wide, a block 80 wide placed at 450 goes to 400. One 500 wide would go to
      // -20, and the outer max puts it at the left edge instead.
      block->Left = std::max(paper.Left, std::min(block->Left, paper.Right - block->Width));
      block->Top = std::max(paper.Top, std::min(block->Top, paper.Bottom - block->Height));
    }
  }
  // The diagram owns the block from here on, and the reference handed to the handler and the
  // caller is to the diagram's block.
  TCustomDiagramBlock& added = InsertBlock(FDiagram, std::move(block));
  Record("Insert");
  if (OnControlInserted) OnControlInserted(added);
  return added;
}

void TDiagramController::PlaceInsert(TDrawPoint client) {
  // The factory is taken out before it runs, so insert mode is over even if making the block
  // throws.
  TBlockFactory make = std::move(FInsert);
  FInsert = nullptr;
  InsertAt(make(), View().ToDiagram(client));
}

// ---- keys and wheel ------------------------------------------------------------------------

void TDiagramController::MoveSelectionBy(double dx, double dy) {
  const std::vector<TGeometry> moved = MovableSelection();
  // Key steps are not snapped to the grid, but the paper limits them. A step cut down to 0 in both
  // directions ends below without an undo step or an event.
  ClampToPaper(moved, dx, dy);
  if (moved.empty() || (dx == 0 && dy == 0)) return;
  for (const TGeometry& g : moved) Apply(Translated(g, dx, dy));
  Record("Move");
  if (OnAfterMove) OnAfterMove(Blocks(moved));
}

// Left and top stay, so the right and bottom edges move. Blocks are handled one by one: one that
// may not or cannot change is skipped and does not hold up the others.
void TDiagramController::ResizeSelectionBy(double dw, double dh) {
  std::vector<TCustomDiagramBlock*> resized;
  for (size_t i = 0; i < FDiagram.SelectedCount(); ++i) {
    TCustomDiagramBlock& b = *FDiagram.Selecteds(i);
    if (HasRestriction(b, crNoResize) || IsLine(b) || IsGroupBlock(&b)) continue;
    TGeometry g = Save(b);
    g.Width = std::max({g.Width + dw, double(b.MinWidth), 1.0});
    g.Height = std::max({g.Height + dh, double(b.MinHeight), 1.0});
    // The side that was asked to change leads and the other follows: 100 x 50 with dw 1 becomes
    // 101 x 50.5. With dw 0 the height leads.
    if (HasRestriction(b, crKeepRatio) && b.Width > 0 && b.Height > 0) {
      if (dw != 0)
        g.Height = g.Width * b.Height / b.Width;
      else
        g.Width = g.Height * b.Width / b.Height;
    }
    // A block already at its minimum size comes out unchanged and must not cause an undo step.
    if (g.Width == b.Width && g.Height == b.Height) continue;
    if (!FDiagram.CanMoveOutOfBounds) {
      // A step that would take the block beyond the paper is not taken.
      const TDrawRect area = AllowedArea(FrameOfGeometry(Save(b)).TurnedBounds());
      const TDrawRect n = FrameOfGeometry(g).TurnedBounds();
      constexpr double e = 1e-9;
      if (n.Left < area.Left - e || n.Top < area.Top - e || n.Right > area.Right + e || n.Bottom > area.Bottom + e)
        continue;
    }
    Apply(g);
    resized.push_back(&b);
  }
  if (resized.empty()) return;
  // One step covers the resized blocks together, and the handler is called for them after the last
  // has its new size.
  Record("Resize");
  for (TCustomDiagramBlock* b : resized)
    if (OnAfterResize) OnAfterResize(*b);
}

void TDiagramController::SelectNext(bool backwards) {
  std::vector<TCustomDiagramBlock*> order;
  for (size_t i = 0; i < FDiagram.ControlCount(); ++i)
    if (Pickable(*FDiagram.Controls(i))) order.push_back(FDiagram.Controls(i));
  if (order.empty()) return;
  // Index 0 serves when nothing is selected or the last selected block is not in the order.
  // Otherwise the order wraps: of three blocks, index 2 is followed by (2 + 1) % 3 = 0, and going
  // backwards from 0 leads to 2.
  size_t at = 0;
  if (FDiagram.SelectedCount() > 0) {
    const auto it = std::find(order.begin(), order.end(), FDiagram.Selecteds(FDiagram.SelectedCount() - 1));
    if (it != order.end())
      at = backwards ? (it == order.begin() ? order.size() - 1 : size_t(it - order.begin()) - 1)
                     : (size_t(it - order.begin()) + 1) % order.size();
  }
  FDiagram.ClearSelection();
  FDiagram.Select(order[at]);
}

bool TDiagramController::KeyDown(int key, TShiftState shift) {
  bool handled = false;
  // The handler comes first and can take the key. The selection is noted after it, so changes the
  // handler makes are not reported again from here.
  if (OnKeyDown) OnKeyDown(key, shift, handled);
  if (handled) return true;
  const auto before = Selection();
  const auto allows = [this](TKeyAction a) { return (FDiagram.KeyActions & (int64_t(1) << a)) != 0; };
  bool done = false;
  switch (key) {
    case kKeyEscape:
      if (!allows(kaEscape)) break;
      // Worked out before the calls below reset both states; Escape with nothing to cancel is
      // returned as not handled.
      done = Inserting() || FAction != daNone;
      CancelInsert();
      // A band has no geometry to restore, so it is ended here; CancelDrag below then finds no
      // action and returns.
      if (FAction == daSelecting) {
        FAction = daNone;
        FDragging = false;
        FDiagram.RequestPaint();
      }
      CancelDrag();
      break;
    case kKeyLeft:
    case kKeyRight:
    case kKeyUp:
    case kKeyDown: {
      // During a drag, or without a selection, the arrow key is returned as not handled.
      if (FAction != daNone || FDiagram.SelectedCount() == 0) break;
      const double dx = key == kKeyLeft ? -1 : key == kKeyRight ? 1 : 0;
      const double dy = key == kKeyUp ? -1 : key == kKeyDown ? 1 : 0;
      if (shift & ssShift) {
        if (!allows(kaResize)) break;
        ResizeSelectionBy(dx, dy);
      } else {
        if (!allows(kaMove)) break;
        MoveSelectionBy(dx, dy);
      }
      // Counts as handled even where the paper or a restriction kept the blocks from changing.
      done = true;
      break;
    }
    case kKeyDelete:
      if (!allows(kaDelete) || FAction != daNone || FDiagram.SelectedCount() == 0) break;
      // Calls DeleteSelection directly, because DeleteSelected would announce the selection change
      // itself and the call at the end would do so again.
      if (DeleteSelection(FDiagram) > 0) Record("Delete");
      done = true;
      break;
    case kKeyTab:
      if (!allows(kaSelect) || FAction != daNone) break;
      SelectNext(shift & ssShift);
      done = true;
      break;
    default:
      break;
  }
  NotifySelection(before);
  return done;
}

// Has no action of its own; the result tells whether the handler took the key.
bool TDiagramController::KeyUp(int key, TShiftState shift) {
  bool handled = false;
  if (OnKeyUp) OnKeyUp(key, shift, handled);
  return handled;
}

// Passes the wheel to the handler without zooming or scrolling; false leaves the event to the
// caller.
bool TDiagramController::MouseWheel(double steps, TShiftState shift) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(steps, shift, handled);
  return handled;
}

}  // namespace qb::diagram
