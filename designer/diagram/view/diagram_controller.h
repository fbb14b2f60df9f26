// What the mouse and the keyboard do on a diagram, without a window: the
// view hands in presses, moves, releases, keys and wheel steps in client
// pixels, and the controller selects (click, Shift and Ctrl clicks, the
// rubber band), moves, resizes and turns blocks by their handles, moves the
// rotation centre, places a block in insert mode, and raises the events a
// screen binds. It changes only the diagram (whose paint requests reach the
// window) and its own state, which the view draws: the band and, without
// live drag, the outlines of what is being dragged. Each finished edit
// records one undo step on the diagram, named after it ("Move", "Resize",
// "Rotate", "Rotation centre", "Insert", "Delete", "Group", "Ungroup",
// "Paste").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designer/diagram/diagram.h"
#include "designer/diagram/group_block.h"
#include "designer/diagram/view/view_geometry.h"
#include "ide/editor/control/syn_edit_commands.h"

namespace qb::diagram {

using qb::ide::editor::ssAlt;
using qb::ide::editor::ssCtrl;
using qb::ide::editor::ssShift;
using qb::ide::editor::TShiftState;

// Virtual-key codes the controller acts on (the editor's table lacks Escape).
constexpr int kKeyTab = qb::ide::editor::VK_TAB;
constexpr int kKeyEscape = 27;
constexpr int kKeyLeft = qb::ide::editor::VK_LEFT, kKeyUp = qb::ide::editor::VK_UP;
constexpr int kKeyRight = qb::ide::editor::VK_RIGHT, kKeyDown = qb::ide::editor::VK_DOWN;
constexpr int kKeyDelete = qb::ide::editor::VK_DELETE;

enum class TMouseButton { Left, Right, Middle };

// The mouse's current action ("move", "resize" ... as the inspector asks).
enum TDiagramAction { daNone, daSelecting, daMoving, daResizing, daRotating, daMovingCentre };

// A mouse press moves nothing until it has gone this many client pixels.
constexpr double kDragThreshold = 3;
// A block placed by insert mode without a size of its own gets this one.
constexpr double kInsertSize = 50;

// The zoom after wheel steps (positive: in), by the diagram's increment,
// kept between its minimum and maximum.
int SteppedZoom(const TatDiagram& diagram, double steps);

class TDiagramController {
 public:
  // Records a first undo snapshot when the diagram's stack is empty.
  explicit TDiagramController(TatDiagram& diagram);
  TDiagramController(const TDiagramController&) = delete;
  TDiagramController& operator=(const TDiagramController&) = delete;
  TatDiagram& Diagram() const { return FDiagram; }

  // Client pixels scrolled away; the rest of the view comes from the
  // diagram (scale, rulers).
  void SetScroll(double x, double y) { FScrollX = x, FScrollY = y; }
  TViewTransform View() const { return ViewTransformOf(FDiagram, FScrollX, FScrollY); }

  // ---- mouse and keys (client pixels) ---------------------------------------
  void MouseDown(TMouseButton button, TDrawPoint client, TShiftState shift);
  void MouseMove(TDrawPoint client, TShiftState shift);
  void MouseUp(TMouseButton button, TDrawPoint client, TShiftState shift);
  // The block under a double click whose text may be edited in place (it
  // has a text cell and no crNoEdit), else null.
  TCustomDiagramBlock* TextEditTarget(TDrawPoint client) const;
  // True when the key did something (or the key event handled it).
  bool KeyDown(int key, TShiftState shift);
  bool KeyUp(int key, TShiftState shift);
  // The wheel event; true when its handler took the steps.
  bool MouseWheel(double steps, TShiftState shift);

  // ---- insert mode --------------------------------------------------------------
  using TBlockFactory = std::function<std::unique_ptr<TCustomDiagramBlock>()>;
  // The next left click places a new block of the class (made through the
  // class registry; an unknown class throws EDiagramError at once).
  void StartInsert(const std::string& className);
  void StartInsert(TBlockFactory make);
  void CancelInsert();
  bool Inserting() const { return static_cast<bool>(FInsert); }
  // Places a block with its top-left corner at a diagram point (on the
  // snap grid while snapping is on), as a click in insert mode does; raises
  // control-inserted.
  TCustomDiagramBlock& InsertAt(std::unique_ptr<TCustomDiagramBlock> block, TDrawPoint diagramPoint);

  // Ends a drag and puts the dragged blocks back (Escape).
  void CancelDrag();
  TDiagramAction CurrentAction() const { return FAction; }
  // Whether a press has turned into a drag.
  bool Dragging() const { return FDragging; }

  // ---- selection -----------------------------------------------------------------
  // The topmost block under a client point that the mouse may select: shown,
  // on a visible and enabled layer, without crNoSelect.
  TCustomDiagramBlock* PickAt(TDrawPoint client) const;
  bool Pickable(const TCustomDiagramBlock& block) const;
  void SelectAll();
  void ClearSelection();
  // Deletes the selection as the Delete key does (the undo step named as
  // given: a cut is a delete too).
  size_t DeleteSelected(const std::string& actionName = "Delete");
  // Groups and ungroups the selection (group_block.h); pastes the text of
  // copied blocks (diagram_edit.h: an unreadable text throws and pastes
  // nothing).
  TGroupBlock* GroupSelected();
  size_t UngroupSelected();
  std::vector<TCustomDiagramBlock*> Paste(const std::string& text);
  // Undo and redo on the diagram's stack; a drag or an insertion ends
  // first. False when there was no step.
  bool Undo();
  bool Redo();
  // Whether finished edits record undo steps.
  bool RecordUndo = true;
  // Records an undo step now (for edits made around the controller).
  void Record(const std::string& actionName);

  // ---- what the view draws over the blocks ---------------------------------------------
  bool BandVisible() const { return FAction == daSelecting && FDragging; }
  TDrawRect Band() const { return NormalRect(FPressClient, FMouseClient); }  // client pixels
  // Outlines of the dragged blocks while live drag is off (diagram units).
  const std::vector<TBlockFrame>& Ghosts() const { return FGhosts; }
  // The handle under a client point among the selected blocks', -1 for none
  // (for the cursor); the block in Block.
  int HandleUnder(TDrawPoint client, TCustomDiagramBlock** block = nullptr) const;

  // ---- events ---------------------------------------------------------------------------
  std::function<void()> OnSelectionChanged;
  // While blocks are dragged: the blocks and the offset from where they
  // started, in diagram units.
  std::function<void(const std::vector<TCustomDiagramBlock*>&, double dx, double dy)> OnMoving;
  std::function<void(const std::vector<TCustomDiagramBlock*>&)> OnAfterMove;
  // After a resize or a turn by the handles, or a move of the rotation
  // centre, and after Shift with an arrow.
  std::function<void(TCustomDiagramBlock&)> OnAfterResize;
  std::function<void(TCustomDiagramBlock&)> OnControlInserted;
  std::function<void(TCustomDiagramBlock&)> OnControlClick;
  // Before the controller acts on a key; setting handled stops it.
  std::function<void(int key, TShiftState shift, bool& handled)> OnKeyDown;
  std::function<void(int key, TShiftState shift, bool& handled)> OnKeyUp;
  std::function<void(double steps, TShiftState shift, bool& handled)> OnMouseWheel;

 private:
  struct TGeometry {
    TCustomDiagramBlock* Block = nullptr;
    double Left = 0, Top = 0, Width = 0, Height = 0, Angle = 0, CentreLeft = 0, CentreTop = 0;
    double SourceLeft = 0, SourceTop = 0, TargetLeft = 0, TargetTop = 0;
  };
  static TGeometry Save(TCustomDiagramBlock& block);
  static void Apply(const TGeometry& g);
  static TBlockFrame FrameOfGeometry(const TGeometry& g);
  TGeometry Translated(const TGeometry& g, double dx, double dy) const;
  // The geometry after a handle's drag; while blocks stay on the paper the
  // dragged edges stop at its edges (a turned block: its turned frame).
  TGeometry Resized(const TGeometry& g, TDrawPoint from, TDrawPoint to) const;
  TGeometry ResizedFreely(const TGeometry& g, TDrawPoint from, TDrawPoint to) const;
  // The paper grown by what of the rectangle lies beyond it.
  TDrawRect AllowedArea(const TDrawRect& original) const;
  TGeometry Turned(const TGeometry& g, TDrawPoint from, TDrawPoint to) const;
  TGeometry CentreMoved(const TGeometry& g, TDrawPoint to) const;
  // The offset clamped so that the blocks stay on the paper (when they may
  // not leave it).
  void ClampToPaper(const std::vector<TGeometry>& blocks, double& dx, double& dy) const;
  void StartHandleDrag(TCustomDiagramBlock& block, int handle);
  void DragTo(TDrawPoint client);
  void FinishDrag();
  void SelectBand();
  void MoveSelectionBy(double dx, double dy);
  void ResizeSelectionBy(double dw, double dh);
  void SelectNext(bool backwards);
  void PlaceInsert(TDrawPoint client);
  std::vector<TCustomDiagramBlock*> Selection() const;
  void NotifySelection(const std::vector<TCustomDiagramBlock*>& before);
  std::vector<TCustomDiagramBlock*> Blocks(const std::vector<TGeometry>& g) const;
  // The selected blocks that may move, with the members of selected groups.
  std::vector<TGeometry> MovableSelection() const;
  bool Step(bool back);

  TatDiagram& FDiagram;
  double FScrollX = 0, FScrollY = 0;
  TDiagramAction FAction = daNone;
  bool FDragging = false;
  bool FChanged = false;
  int FHandle = -1;
  TDrawPoint FPressClient, FMouseClient, FPressDiagram, FDragClient;
  TShiftState FBandShift = 0;
  std::vector<TGeometry> FOriginal;  // the dragged blocks as they were
  std::vector<TGeometry> FCurrent;   // and as they are dragged to
  std::vector<TBlockFrame> FGhosts;
  TCustomDiagramBlock* FPressed = nullptr;
  TBlockFactory FInsert;
};

}  // namespace qb::diagram
