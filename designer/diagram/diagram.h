// The plain diagram: the drawing surface that holds blocks. It keeps the
// blocks in z-order (the first is painted first), the one ordered selection
// list, the moving state, the drawing scale, the rulers, its settings (snap
// grid, page, layers ...: diagram_settings.h), the undo stack and the
// block-drawing events. Painting first runs every block's layout step, then
// paints the blocks through a drawer; setters called while it lays out or
// paints only store and request no further paint.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "designer/diagram/blocks.h"
#include "designer/diagram/diagram_settings.h"
#include "designer/diagram/drawer.h"
#include "designer/diagram/undo.h"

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
  // The count and the index-th block in constant time: the blocks among
  // the children are listed once and listed again after a change through
  // AddControl or RemoveControl, or of the children's count or ends. Code
  // that rearranges Children in place otherwise calls ControlsChanged.
  size_t ControlCount() const;
  TCustomDiagramBlock* Controls(size_t index) const;  // null outside the list
  void ControlsChanged() { FListed = false; }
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
  TColor Color = clWhite;  // the background (the window colour)

  // ---- settings (diagram_settings.h), published ----------------------------
  TSnapGrid SnapGrid;
  TDiagramPageSettings PageSettings;
  TDiagramMeasUnit MeasUnit = duPixels;
  TCollection Layers{[] { return std::make_unique<TDiagramLayer>(); }};
  std::string ActiveLayers;  // layer names, separated by commas
  int64_t KeyActions = kAllKeyActions;  // set of TKeyAction
  THandlesStyle HandlesStyle = hsClassic;
  bool CanMoveOutOfBounds = true;
  bool LiveDrag = false;  // moved and resized blocks follow the mouse
  bool ShowHint = false;  // blocks show their hints
  bool WheelZoom = false;
  int WheelZoomIncrement = 10, WheelZoomMin = 10, WheelZoomMax = 500;
  TDiagramRulerSettings TopRulerSettings{*this, true}, LeftRulerSettings{*this, false};
  // The drawing scale in percent (halves to even); setting it keeps it
  // between 1 and 5000 percent.
  int Zoom() const;
  void SetZoom(int percent);
  // A zoom the view chose to fit the page into its pane is no zoom of the
  // diagram's own: the zoom drawn now stands in for `picked` (the zoom read
  // or chosen by the user before) until the zoom is set again. The
  // published Zoom is the picked one.
  void MarkZoomFitted(int picked);
  int PickedZoom() const;
  // The paper in diagram units: the page's width and height in pixels, the
  // longer side across in landscape; empty while the page has no size.
  TDrawRect PaperRect() const;

  // ---- layers -----------------------------------------------------------------
  size_t LayerCount() const { return Layers.Count(); }
  TDiagramLayer* LayerAt(int index) const;  // null outside the collection
  TDiagramLayer& AddLayer(const std::string& name);
  // A block on no layer of the collection counts as visible and enabled.
  bool LayerVisible(const TCustomDiagramBlock& block) const;
  bool LayerEnabled(const TCustomDiagramBlock& block) const;
  // The layer a block placed by the user goes to: the first of ActiveLayers
  // that exists, else 0.
  virtual int InsertionLayer() const;

  // ---- names ------------------------------------------------------------------
  // The name for a block that joins the diagram (inserted or pasted): the
  // class name without its leading T followed by the first number that no
  // other block has. A screen gives its own rule.
  virtual std::string UniqueBlockName(const TCustomDiagramBlock& block) const;
  // Whether a block joining the diagram cannot take the name: another
  // block of the diagram has it (letter case ignored). A screen looks at
  // the other screens of its project too.
  virtual bool BlockNameTaken(const std::string& name, const TCustomDiagramBlock& block) const;
  // The block of that name, null when there is none.
  TCustomDiagramBlock* FindControl(const std::string& name) const;

  // ---- undo (undo.h) -----------------------------------------------------------
  TDiagramUndoStack& UndoStack() { return FUndo; }
  // Records the diagram as it stands now; nothing while it lays out or paints.
  void PushUndoStack(const std::string& actionName = {});


  // ---- events ---------------------------------------------------------------
  // Draws a block in place of its block painting when it returns true (the
  // text cells are painted all the same).
  std::function<bool(TatDiagram&, TCustomDiagramBlock&, TDrawContext&)> OnDrawBlock;
  // Runs after each block is drawn (its block painting and its text cells).
  std::function<void(TatDiagram&, TCustomDiagramBlock&, TDrawContext&)> OnAfterDrawBlock;
  // Asks the window to paint the diagram again.
  std::function<void(TatDiagram&)> OnPaintRequest;
  // Passes a request on unless the diagram is laying out or painting.
  void RequestPaint();
  bool Painting() const { return FPainting; }

  // ---- painting ---------------------------------------------------------------
  // Runs every block's layout step.
  void Layout(TextMeasurer& measurer);
  // Layout, then the visible blocks of visible layers in z-order: each
  // turned by its angle about its rotation centre, its block painting (or
  // the block-drawing event), its text cells and the after-draw event.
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
  // The zoom a fit drew and the picked zoom it stands in for (0: none).
  int FFittedZoom = 0, FPickedZoom = 100;
  TDiagramRuler FTopRuler, FLeftRuler;
  bool FGDIPlus = true;
  bool FPainting = false;
  std::vector<TCustomDiagramBlock*> FSelection;
  TDiagramUndoStack FUndo;
  // The blocks of Children as last listed, and what the list was made for.
  const std::vector<TCustomDiagramBlock*>& Listed() const;
  mutable std::vector<TCustomDiagramBlock*> FBlocks;
  mutable bool FListed = false;
  mutable size_t FListedChildren = 0;
  mutable const TComponent* FListedFront = nullptr;
  mutable const TComponent* FListedBack = nullptr;
};

}  // namespace qb::diagram
