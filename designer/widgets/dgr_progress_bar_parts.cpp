/*
 * Holds the rules the two progress bar classes share: the inspector rows, the ratio, the caption
 * made from it and the construction defaults. ProgressRatio limits its result to 0..1, and
 * ProgressCaption relies on the caller for that. Construct is defined here and not in the header,
 * so it exists just for the instantiations at the end.
 */
#include "designer/widgets/dgr_progress_bar_parts.h"

#include <cmath>

namespace qb::widgets {

using namespace qb::designer;

const TEnumInfo& ProgressBarAlignmentInfo() {
  static const TEnumInfo i{"TProgressBarAlignment", {"_pbHorizontal", "_pbVertical"}};
  return i;
}

TObjectPropertySet ProgressBarPropertySet(bool ft8xx) {
  TObjectPropertySet set;
  for (const TObjectProperty p :
       {_opName, _opLeft, _opTop, _opWidth, _opHeight, _opCornerRadius, _opFontType, _opFontName, _opFontSize,
        _opFontColor, _opFontStartChar, _opFontEndChar, _opFontStyle, _opPenWidth, _opPenColor, _opVisible,
        _opOpacity, _opColor, _opBackColor, _opPosition, _opOrientation, _opMinPos, _opMaxPos, _opSmooth,
        _opShowPercent, _opShowPosition, _opTag})
    set.set(size_t(p));
  // FT8xx gets no rows for transparency, gradient or rounding; Construct also switches the
  // gradient off there.
  if (!ft8xx)
    for (const TObjectProperty p : {_opTransparent, _opGradientEnabled, _opGradientDirection, _opGradientStartColor,
                                    _opGradientEndColor, _opRounded})
      set.set(size_t(p));
  return set;
}

double ProgressRatio(int position, int minPos, int maxPos) {
  if (minPos == maxPos) return 0;
  // Widened before subtracting, so extreme ints do not overflow. A reversed range works too:
  // position 25 from 100 down to 0 gives -75 / -100 = 0.75.
  const double r = (double(position) - double(minPos)) / (double(maxPos) - double(minPos));
  if (r < 0) return 0;
  if (r > 1) return 1;
  return r;
}

std::string ProgressCaption(double ratio, int position, bool showPercentage, bool showPosition) {
  // showPosition is the main switch: without it showPercentage has no effect.
  if (!showPosition) return {};
  // A ratio of 0.125 gives 12.5, which rounds to the even 12 and reads "12%".
  if (showPercentage) return std::to_string(int(std::nearbyint(ratio * 100))) + "%";
  return std::to_string(position);
}

template <class TBase, bool TLegacy>
void TProgressBarCommon<TBase, TLegacy>::Construct() {
  this->TextCells.Clear();
  TTextCell& cell = this->FirstCell();
  this->AddTextCell();  // stays empty
  cell.Font.Size = 8;
  cell.Font.Style = 0;
  cell.WordWrap = false;
  cell.Alignment = taCenter;
  cell.VertAlign = vaCenter;
  // Comes after the cell's size and style are set, so the block's font starts out equal to the
  // caption's.
  this->Font.Assign(cell.Font);
  this->Gradient.Visible = true;
  this->Gradient.StartColor = clWhite, this->Gradient.EndColor = 0x00FF00;
  this->Color = 0xF0CAA6;
  this->Tag = 255;
  BackColor = 0xE2E2E2;
  PressColorEnabled = true;
  this->SelColor = this->Color;
  this->Restrictions = int64_t(1) << crNoRotation;
  this->MinWidth = this->MinHeight = 10;
  this->Width = 100;
  this->Height = 50;  // the height of a new block of the pack
  Orientation = _pbHorizontal;
  Position = 50, MinPos = 0, MaxPos = 100;
  Rounded = ShowPercentage = ShowPosition = Smooth = true;
  CornerRadius = 1;
  // Stands until a caption is composed; for these defaults ProgressCaption gives "50%".
  cell.Text = "50";
  Static_ = false;
  StartChar = 37, EndChar = 58;
  SystemFont = false;
  // Has to follow the general defaults, which it overrides for the font and the character range.
  if (this->CreatedOnFT8xx()) {
    this->Font.Name = cell.Font.Name = "Roboto";
    StartChar = 0, EndChar = 127;
    SystemFont = true;
    cell.Font.Size = 10;
  }
  TextAlign = _taNoAlignmentObject;
  this->FPropertySet = ProgressBarPropertySet(this->CreatedOnFT8xx());
  if (this->CreatedOnFT8xx()) this->Gradient.Visible = false;
}

// A further base class or storage kind needs its own line here, or its call to Construct will not
// link.
template class TProgressBarCommon<TCustomDiagramBlock, false>;
template class TProgressBarCommon<TFlowchartBlock, true>;

}  // namespace qb::widgets
