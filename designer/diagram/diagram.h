// The plain diagram: the drawing surface that holds blocks. It keeps the
// blocks in z-order (the first is painted first), the one ordered selection
// list, the moving state, the drawing scale, the rulers and the
// block-drawing event. Painting first runs every block's layout step, then
// paints the blocks through a drawer; setters called while it lays out or
// paints only store and request no further paint.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "designer/diagram/blocks.h"
#include "designer/diagram/drawer.h"

namespace qb::diagram {

struct TDiagramRuler {
  bool Visible = false;
  int Size = 20;  // pixels
};

class TatDiagram : public TComponent {
 public:
  TatDiagram() = default;
  ~TatDiagram() override;
  TatDiagram(const TatDiagram&) = delete;
  TatDiagram& operator=(const TatDiagram&) = delete;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // ---- controls (owned, in z-order) -------------------------------------
  // Puts the block on top and owns it.
  TCustomDiagramBlock& AddControl(std::unique_ptr<TCustomDiagramBlock> block);
  // Takes the block off the diagram (and out of the selection) and hands
  // it to the caller; null when it is not on this diagram.
  std::unique_ptr<TCustomDiagramBlock> RemoveControl(TCustomDiagramBlock* block);
  size_t ControlCount() const;
  TCustomDiagramBlock* Controls(size_t index) const;  // null outside the list
  // Hooks the blocks read from an object text to this diagram.
  void AttachControls();

  // ---- selection: one ordered list ----------------------------------------
  void Select(TCustomDiagramBlock* block, bool selected = true);
  void ClearSelection();
  bool IsSelected(const TCustomDiagramBlock* block) const;
  size_t SelectedCount() const { return FSelection.size(); }
  TCustomDiagramBlock* Selecteds(size_t index) const {
    return index < FSelection.size() ? FSelection[index] : nullptr;
  }

  // ---- state the widgets and the view ask for -----------------------------
  // The moving state: the left mouse button went down on a selected block
  // and has not been released.
  bool Moving() const { return FMoving; }
  void SetMoving(bool value);
  double DrawingScale() const { return FDrawingScale; }
  // A scale that is not a finite positive number throws EDiagramError.
  void SetDrawingScale(double value);
  const TDiagramRuler& TopRuler() const { return FTopRuler; }
  const TDiagramRuler& LeftRuler() const { return FLeftRuler; }
  void SetTopRuler(const TDiagramRuler& ruler);
  void SetLeftRuler(const TDiagramRuler& ruler);
  // Where the diagram's origin lands on the device: the sizes of the
  // visible rulers.
  double OffsetX() const { return FLeftRuler.Visible ? FLeftRuler.Size : 0; }
  double OffsetY() const { return FTopRuler.Visible ? FTopRuler.Size : 0; }
  bool GDIPlus() const { return FGDIPlus; }
  void SetGDIPlus(bool value);
  TColor Color = clWhite;  // the background

  // ---- events ---------------------------------------------------------------
  // Draws a block in place of its block painting when it returns true (the
  // text cells are painted all the same).
  std::function<bool(TatDiagram&, TCustomDiagramBlock&, TDrawContext&)> OnDrawBlock;
  // Asks the window to paint the diagram again.
  std::function<void(TatDiagram&)> OnPaintRequest;
  // Passes a request on unless the diagram is laying out or painting.
  void RequestPaint();
  bool Painting() const { return FPainting; }

  // ---- painting ---------------------------------------------------------------
  // Runs every block's layout step.
  void Layout(TextMeasurer& measurer);
  // Layout, then the visible blocks in z-order: each turned by its angle
  // about its rotation centre, its block painting (or the block-drawing
  // event) and its text cells.
  void Paint(IDrawer& drawer, TextMeasurer& measurer);
  // The device rectangle the blocks cover (rotation included), from the
  // device origin; all zero without blocks.
  TDrawRect DeviceBounds() const;

 private:
  void Hook(TCustomDiagramBlock& block);
  // The blocks among the children, in z-order.
  std::vector<TCustomDiagramBlock*> Blocks() const;
  bool FMoving = false;
  double FDrawingScale = 1;
  TDiagramRuler FTopRuler, FLeftRuler;
  bool FGDIPlus = true;
  bool FPainting = false;
  std::vector<TCustomDiagramBlock*> FSelection;
};

}  // namespace qb::diagram
