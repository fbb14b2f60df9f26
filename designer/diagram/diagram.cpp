/*
 * Holds the blocks as owned children and draws them through a drawer, with one list of those
 * selected. Setters such as SetMoving store their value and end in RequestPaint, which calls
 * OnPaintRequest unless FPainting is set. Paint hooks the blocks again, runs Layout and then draws
 * what is visible; both phases raise FPainting, so a block that changes meanwhile asks for no new
 * paint. Blocks builds a fresh list on every call, while Listed keeps one for access by index and
 * rebuilds it when its recorded marks no longer fit.
 */
#include "designer/diagram/diagram.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace qb::diagram {

namespace {

// Sets a flag for the lifetime of the guard.
class TFlagGuard {
 public:
  // Remembers the earlier value instead of assuming false, so a guard inside another one leaves
  // the flag raised until the outer guard ends.
  explicit TFlagGuard(bool& flag) : FFlag(flag), FOld(flag) { FFlag = true; }
  ~TFlagGuard() { FFlag = FOld; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& FFlag;
  bool FOld;
};

// Ends a block's paint state however the paint ends.
class TBlockPaintGuard {
 public:
  explicit TBlockPaintGuard(TCustomDiagramBlock& block) : FBlock(block) { FBlock.BeginPaint(); }
  ~TBlockPaintGuard() { FBlock.EndPaint(); }
  TBlockPaintGuard(const TBlockPaintGuard&) = delete;
  TBlockPaintGuard& operator=(const TBlockPaintGuard&) = delete;

 private:
  TCustomDiagramBlock& FBlock;
};

// The centre is stored as percentages of the block's size: a block at Left 10 with Width 200 and
// RotationCenterLeft 50 turns about X = 110. Paint and DeviceBounds share this, so the bounds
// match what is drawn.
TDrawPoint RotationCentre(const TCustomDiagramBlock& block) {
  return {block.Left + block.Width * block.RotationCenterLeft / 100.0,
          block.Top + block.Height * block.RotationCenterTop / 100.0};
}

}  // namespace

// The callbacks set by Hook capture this diagram, while the blocks live in the base class's
// Children and are destroyed after this body. Clearing them keeps a late redraw from reaching a
// diagram that is already gone.
TatDiagram::~TatDiagram() {
  for (TCustomDiagramBlock* block : Blocks()) block->OnRedraw = nullptr;
}

std::vector<TCustomDiagramBlock*> TatDiagram::Blocks() const {
  std::vector<TCustomDiagramBlock*> blocks;
  for (const auto& child : Children)
    if (auto* block = dynamic_cast<TCustomDiagramBlock*>(child.get())) blocks.push_back(block);
  return blocks;
}

const TClassInfo& TatDiagram::StaticClassInfo() {
  static const TClassInfo info{"TatDiagram", &TComponent::StaticClassInfo(), DiagramProperties()};
  return info;
}

void TatDiagram::Hook(TCustomDiagramBlock& block) {
  block.OnRedraw = [this](TCustomDiagramBlock&) { RequestPaint(); };
}

TCustomDiagramBlock& TatDiagram::AddControl(std::unique_ptr<TCustomDiagramBlock> block) {
  if (!block) throw EDiagramError("No block to add");
  TCustomDiagramBlock& added = *block;
  Hook(added);
  Children.push_back(std::move(block));
  FListed = false;
  RequestPaint();
  return added;
}

std::unique_ptr<TCustomDiagramBlock> TatDiagram::RemoveControl(TCustomDiagramBlock* block) {
  for (auto it = Children.begin(); it != Children.end(); ++it) {
    if (it->get() != block) continue;
    // Deselects first, so that FSelection keeps no pointer to a block the caller may destroy.
    Select(block, false);
    std::unique_ptr<TComponent> owned = std::move(*it);
    Children.erase(it);
    FListed = false;
    // The block may outlive the diagram from here on, so it must not keep the callback that
    // captured it.
    block->OnRedraw = nullptr;
    // Ownership passes from the base-class pointer to the typed one returned below; without the
    // release both would delete the block.
    owned.release();
    RequestPaint();
    return std::unique_ptr<TCustomDiagramBlock>(block);
  }
  return nullptr;
}

// The kept list counts as current while the number of children and the first and last child are
// the same. Swapping the middle two of four children changes none of these, which is why
// ControlsChanged exists. The returned reference is to the shared list, so its contents change
// with the next rebuild.
const std::vector<TCustomDiagramBlock*>& TatDiagram::Listed() const {
  const TComponent* front = Children.empty() ? nullptr : Children.front().get();
  const TComponent* back = Children.empty() ? nullptr : Children.back().get();
  if (!FListed || FListedChildren != Children.size() || FListedFront != front || FListedBack != back) {
    FBlocks = Blocks();
    FListed = true;
    FListedChildren = Children.size();
    FListedFront = front;
    FListedBack = back;
  }
  return FBlocks;
}

size_t TatDiagram::ControlCount() const { return Listed().size(); }

TCustomDiagramBlock* TatDiagram::Controls(size_t index) const {
  const std::vector<TCustomDiagramBlock*>& blocks = Listed();
  return index < blocks.size() ? blocks[index] : nullptr;
}

void TatDiagram::AttachControls() {
  for (TCustomDiagramBlock* block : Blocks()) Hook(*block);
}

void TatDiagram::Select(TCustomDiagramBlock* block, bool selected) {
  if (block == nullptr) return;
  const auto it = std::find(FSelection.begin(), FSelection.end(), block);
  // Leaves when the block is already in the wanted state. This keeps a block from being listed
  // twice, and it means that `it` points at a real entry when the erase below is reached.
  if (selected == (it != FSelection.end())) return;
  if (selected) {
    // Only blocks of this diagram can be selected.
    bool mine = false;
    for (const auto& child : Children) mine = mine || child.get() == block;
    if (!mine) return;
    FSelection.push_back(block);
  } else {
    FSelection.erase(it);
  }
  RequestPaint();
}

void TatDiagram::ClearSelection() {
  if (FSelection.empty()) return;
  FSelection.clear();
  RequestPaint();
}

bool TatDiagram::IsSelected(const TCustomDiagramBlock* block) const {
  return std::find(FSelection.begin(), FSelection.end(), block) != FSelection.end();
}

void TatDiagram::SetMoving(bool value) {
  if (FMoving == value) return;
  FMoving = value;
  RequestPaint();
}

void TatDiagram::SetDrawingScale(double value) {
  if (!std::isfinite(value) || value <= 0) throw EDiagramError("Invalid drawing scale");
  if (FDrawingScale == value) return;
  FDrawingScale = value;
  RequestPaint();
}

void TatDiagram::SetTopRuler(const TDiagramRuler& ruler) {
  FTopRuler = ruler;
  RequestPaint();
}

void TatDiagram::SetLeftRuler(const TDiagramRuler& ruler) {
  FLeftRuler = ruler;
  RequestPaint();
}

void TatDiagram::SetGDIPlus(bool value) {
  if (FGDIPlus == value) return;
  FGDIPlus = value;
  RequestPaint();
}

void TatDiagram::RequestPaint() {
  // A request made now is dropped, not kept for later.
  if (FPainting) return;
  if (OnPaintRequest) OnPaintRequest(*this);
}

void TatDiagram::Layout(TextMeasurer& measurer) {
  TFlagGuard painting(FPainting);
  for (TCustomDiagramBlock* block : Blocks()) block->layout(measurer);
}

void TatDiagram::Paint(IDrawer& drawer, TextMeasurer& measurer) {
  // Blocks can enter Children without AddControl, for example when read from an object text, so
  // the hooks are set again before each paint.
  AttachControls();
  Layout(measurer);
  // Layout has lowered its own guard by now, so the flag is raised again for the drawing.
  TFlagGuard painting(FPainting);
  drawer.SetView(FDrawingScale, OffsetX(), OffsetY());
  TDrawContext context{drawer, measurer, this, FDrawingScale, OffsetX(), OffsetY(), FGDIPlus};
  for (TCustomDiagramBlock* each : Blocks()) {
    TCustomDiagramBlock& block = *each;
    if (!block.Visible || !LayerVisible(block)) continue;
    // Save and Restore enclose each block, so its rotation does not carry over to the next one.
    drawer.Save();
    if (block.Angle != 0) {
      const TDrawPoint centre = RotationCentre(block);
      drawer.Rotate(block.Angle, centre.X, centre.Y);
    }
    {
      TBlockPaintGuard paintState(block);
      if (!(OnDrawBlock && OnDrawBlock(*this, block, context))) block.PaintBlock(context);
      block.PaintTextCells(context);
      if (OnAfterDrawBlock) OnAfterDrawBlock(*this, block, context);
    }
    drawer.Restore();
  }
}

int TatDiagram::Zoom() const { return int(std::nearbyint(FDrawingScale * 100)); }

void TatDiagram::SetZoom(int percent) {
  // Forgets any fitted zoom even if the scale stays the same, since SetDrawingScale returns early
  // in that case.
  FFittedZoom = 0;
  SetDrawingScale(std::clamp(percent, 1, 5000) / 100.0);
}

void TatDiagram::MarkZoomFitted(int picked) {
  FFittedZoom = Zoom();
  FPickedZoom = std::clamp(picked, 1, 5000);
}

// The picked zoom holds only while the drawn zoom is still the fitted one. After a fit to 63 with
// 100 picked this gives 100; if SetDrawingScale then moves the zoom to 80, it gives 80.
int TatDiagram::PickedZoom() const { return FFittedZoom != 0 && FFittedZoom == Zoom() ? FPickedZoom : Zoom(); }

TDrawRect TatDiagram::PaperRect() const {
  const double w = UnitToPixels(PageSettings.PaperWidth, MeasUnit), h = UnitToPixels(PageSettings.PaperHeight, MeasUnit);
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) return {};
  // The orientation alone decides which side lies across, whichever way round the two sizes are
  // stored. A paper of 210 by 297 millimetres gives about 793.7 by 1122.5 pixels in portrait and
  // the reverse in landscape.
  const double across = PageSettings.Orientation == dpoLandscape ? std::max(w, h) : std::min(w, h);
  const double down = PageSettings.Orientation == dpoLandscape ? std::min(w, h) : std::max(w, h);
  return {0, 0, across, down};
}

TDiagramLayer* TatDiagram::LayerAt(int index) const {
  if (index < 0 || size_t(index) >= Layers.Count()) return nullptr;
  return &static_cast<TDiagramLayer&>(Layers[size_t(index)]);
}

TDiagramLayer& TatDiagram::AddLayer(const std::string& name) {
  auto& layer = static_cast<TDiagramLayer&>(Layers.Add());
  layer.Name = name;
  return layer;
}

bool TatDiagram::LayerVisible(const TCustomDiagramBlock& block) const {
  const TDiagramLayer* layer = LayerAt(block.Layer);
  return layer == nullptr || layer->Visible;
}

bool TatDiagram::LayerEnabled(const TCustomDiagramBlock& block) const {
  const TDiagramLayer* layer = LayerAt(block.Layer);
  return layer == nullptr || layer->Enabled;
}

int TatDiagram::InsertionLayer() const {
  size_t start = 0;
  while (start <= ActiveLayers.size()) {
    size_t end = ActiveLayers.find(',', start);
    if (end == std::string::npos) end = ActiveLayers.size();
    std::string name = ActiveLayers.substr(start, end - start);
    // For a name of blanks only, find_first_not_of gives npos and everything is erased; the next
    // line then gets npos + 1, which is 0, and erases nothing more. The empty name matches no
    // layer, not even one without a name.
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    for (size_t i = 0; i < Layers.Count() && !name.empty(); ++i)
      if (strcasecmp(static_cast<TDiagramLayer&>(Layers[i]).Name.c_str(), name.c_str()) == 0) return int(i);
    start = end + 1;
  }
  return 0;
}

std::string TatDiagram::UniqueBlockName(const TCustomDiagramBlock& block) const {
  std::string base = block.ClassName();
  if (base.size() > 1 && base[0] == 'T') base.erase(0, 1);
  // Ends because the diagram holds finitely many blocks. For a class TLabel with Label1 and label2
  // present the result is Label3, as FindControl ignores case.
  for (int n = 1;; ++n) {
    std::string candidate = base + std::to_string(n);
    if (FindControl(candidate) == nullptr) return candidate;
  }
}

bool TatDiagram::BlockNameTaken(const std::string& name, const TCustomDiagramBlock& block) const {
  const TCustomDiagramBlock* found = FindControl(name);
  return found != nullptr && found != &block;
}

TCustomDiagramBlock* TatDiagram::FindControl(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TCustomDiagramBlock* block : Blocks())
    if (strcasecmp(block->Name.c_str(), name.c_str()) == 0) return block;
  return nullptr;
}

void TatDiagram::PushUndoStack(const std::string& actionName) {
  if (FPainting) return;
  FUndo.Push(*this, actionName);
}

// Turns the four corners of each visible block about its centre, then scales and shifts them as
// the view does. At scale 1 without rulers, a block of 100 by 50 at the origin, turned 90 degrees
// about its middle, covers 25 to 75 across and -25 to 75 down.
TDrawRect TatDiagram::DeviceBounds() const {
  TDrawRect r;
  bool first = true;
  for (const TCustomDiagramBlock* each : Blocks()) {
    const TCustomDiagramBlock& b = *each;
    if (!b.Visible || !LayerVisible(b)) continue;
    const TDrawPoint c = RotationCentre(b);
    const double a = b.Angle * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
    const TDrawPoint corners[] = {{b.Left, b.Top}, {b.Left + b.Width, b.Top}, {b.Left, b.Top + b.Height},
                                  {b.Left + b.Width, b.Top + b.Height}};
    for (const auto& p : corners) {
      const double dx = p.X - c.X, dy = p.Y - c.Y;
      const double x = (c.X + dx * ca - dy * sa) * FDrawingScale + OffsetX();
      const double y = (c.Y + dx * sa + dy * ca) * FDrawingScale + OffsetY();
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      // The first finite corner replaces the zero rectangle, which would otherwise pull the origin
      // into the bounds.
      if (first) r = {x, y, x, y}, first = false;
      r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
      r.Right = std::max(r.Right, x), r.Bottom = std::max(r.Bottom, y);
    }
  }
  return r;
}

}  // namespace qb::diagram
