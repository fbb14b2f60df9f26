// The progress bar of a screen (generic TFT controllers; the FT8xx one is a
// widget of its own). The layout step writes the caption from Position and
// sizes the block to it; painting draws the background, the done part, the
// segments of a bar that is not smooth and the frame, and only reads.
#pragma once

#include "designer/diagram/drawer.h"
#include "designer/widgets/dgr_progress_bar_parts.h"

namespace qb::widgets {

class TDgrProgressBarOld;

class TDgrProgressBar : public TProgressBarCommon<TCustomDiagramBlock, false>, public IOvProgressProperty {
 public:
  using TComponent::Name;
  TDgrProgressBar();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrProgressBarOld and converts it (a vertical bar comes out
  // horizontal); anything else is refused with the conversion error.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override { return qb::designer::_otProgressBar; }

  double Ratio() const { return ProgressRatio(Position, MinPos, MaxPos); }

  // The caption from the ratio (or the position, or none), then the
  // minimum size: b = 2 CornerRadius + 4; MinWidth = max(b, round(caption
  // width) + 4), MinHeight = max(b, round(caption height) + 2); the block
  // grows to them.
  void layout(TextMeasurer& measurer) override;
  // Background in BackColor, the done part (gradient or Color), the
  // 1-pixel gaps of a bar that is not smooth, the frame; rounded by
  // CornerRadius when Rounded.
  void PaintBlock(TDrawContext& context) override;
  // The caption cell, plainly drawn when its font does not scale;
  // afterwards smoothly.
  void PaintTextCells(TDrawContext& context) override;

  // Progress: each setter stores and redraws; nothing is checked.
  bool GetSmooth() override { return Smooth; }
  bool GetShowPercentage() override { return ShowPercentage; }
  bool GetShowPosition() override { return ShowPosition; }
  int GetMinPos() override { return MinPos; }
  int GetMaxPos() override { return MaxPos; }
  int GetPosition() override { return Position; }
  void SetSmooth(bool v) override { Smooth = v, Redraw(); }
  void SetShowPercentage(bool v) override { ShowPercentage = v, Redraw(); }
  void SetShowPosition(bool v) override { ShowPosition = v, Redraw(); }
  void SetMinPos(int v) override { MinPos = v, Redraw(); }
  void SetMaxPos(int v) override { MaxPos = v, Redraw(); }
  void SetPosition(int v) override { Position = v, Redraw(); }
};

}  // namespace qb::widgets
