/*
 * Describes the progress bar's stored rows, sizes the bar to its caption and paints it. layout has
 * to run after a change of value, range or font and before painting, because it writes the caption
 * that the painting code just draws. PaintBlock lays background, done part, gaps and frame over
 * one another in that order, with Ratio setting how far the done part reaches. PaintTextCells
 * leaves the caption to the base class and changes only how it is drawn.
 */
#include "designer/widgets/dgr_progress_bar.h"

#include <algorithm>
#include <cmath>

#include "designer/diagram/tft_utils.h"

namespace qb::widgets {

TDgrProgressBar::TDgrProgressBar() { Construct(); }

const TClassInfo& TDgrProgressBar::StaticClassInfo() {
  // Built once, on the first call. The rows keep the order of the calls below, and those made with
  // MakeProp write the field directly, without the redraw that a setter asks for.
  static const TClassInfo info = [] {
    using C = TDgrProgressBar;
    TClassInfo c{"TDgrProgressBar", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Font", "Color", "Pen", "Restrictions", "MinWidth",
                             "MinHeight", "Transparent", "Layer", "LayerName", "ShowHint", "Hint", "Gradient",
                             "TextCells"})
      r.push_back(PackProp(block, name));
    r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::GradientBackup));
    r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
    r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
    r.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::StartChar));
    r.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::EndChar));
    r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlign", TPropKind::Enum, &C::TextAlign), TextAlignmentInfo()));
    r.push_back(MakeProp<C, int>("Position", TPropKind::Integer, &C::Position));
    r.push_back(
        EnumProp(MakeProp<C, uint8_t>("Orientation", TPropKind::Enum, &C::Orientation), ProgressBarAlignmentInfo()));
    r.push_back(MakeProp<C, int>("MinPos", TPropKind::Integer, &C::MinPos));
    r.push_back(MakeProp<C, int>("MaxPos", TPropKind::Integer, &C::MaxPos));
    r.push_back(ColorFieldProp<C, TColor>("BackColor", &C::BackColor));
    r.push_back(MakeProp<C, bool>("Rounded", TPropKind::Boolean, &C::Rounded));
    r.push_back(MakeProp<C, int>("CornerRadius", TPropKind::Integer, &C::CornerRadius));
    r.push_back(MakeProp<C, bool>("ShowPercentage", TPropKind::Boolean, &C::ShowPercentage));
    r.push_back(MakeProp<C, bool>("ShowPosition", TPropKind::Boolean, &C::ShowPosition));
    r.push_back(MakeProp<C, bool>("Smooth", TPropKind::Boolean, &C::Smooth));
    r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::SystemFont));
    // Bound to VisibleFlag, the field GetVisible answers for this class.
    r.push_back(MakeProp<C, bool>("Visible", TPropKind::Boolean, &C::VisibleFlag));
    r.push_back(PackProp(block, "Transparency"));
    return c;
  }();
  return info;
}

void TDgrProgressBar::layout(TextMeasurer& measurer) {
  // Comes first because the sizes below are measured from the caption.
  FirstCell().Text = ProgressCaption(Ratio(), Position, ShowPercentage, ShowPosition);
  // CornerRadius 1 gives b = 6. A caption measured 20 wide then gives MinWidth = max(6, 20 + 4) =
  // 24, and a bar 100 wide stays as it is.
  const int b = 2 * CornerRadius + 4;
  MinWidth = std::max(b, WholePixels(GetCaptionWidth(*this, measurer)) + 4);
  // The block grows but does not shrink here: a shorter caption lowers MinWidth and leaves Width
  // alone.
  if (MinWidth >= Width) Width = MinWidth;
  MinHeight = std::max(b, WholePixels(GetCaptionHeight(*this, measurer)) + 2);
  if (MinHeight >= Height) Height = MinHeight;
}

void TDgrProgressBar::PaintBlock(TDrawContext& c) {
  const double L = Left, T = Top, W = Width, H = Height, R = L + W, B = T + H, CR = CornerRadius, P = Pen.Width;
  if (!AllFinite({L, T, W, H})) return;
  const double r = Ratio();
  IDrawer& d = c.Drawer;
  auto shape = [&](double x1, double y1, double x2, double y2) {
    if (Rounded)
      d.RoundRect(x1, y1, x2, y2, CR, CR);
    else
      d.Rectangle(x1, y1, x2, y2);
  };
  TDrawerPen pen;
  pen.Color = Pen.Color, pen.Width = P;
  // This pen does not take over the block's style, so a clear pen is expressed as full
  // transparency instead.
  pen.Transparency = Pen.Style == psClear ? 100 : Transparency;
  // The whole pen of the block (its style too).
  TDrawerPen whole = pen;
  whole.Style = Pen.Style;
  whole.Transparency = Transparency;
  TDrawerBrush brush;
  brush.Transparency = Transparency;
  // Background.
  brush.Mode = Transparent ? bmClear : bmSolid;
  brush.Color = brush.Color2 = BackColor;
  d.SetPen(pen);
  d.SetBrush(brush);
  shape(L, T, R, B);
  // The done part.
  if (Gradient.Visible && !Transparent) {
    // The gradient branch sets no pen, so the done part is outlined with the background's pen.
    brush.Mode = bmGradient;
    brush.Color = Gradient.StartColor, brush.Color2 = Gradient.EndColor;
    brush.Direction = Gradient.Direction;
    d.SetBrush(brush);
    // The rounded done part runs between the corner insets. With W 100, CR 5 and r 0.5 it goes
    // from L + 5 to L + 5 + 90 * 0.5 = L + 50.
    if (Rounded)
      d.RoundRect(L + CR, T, L + CR + (W - 2 * CR) * r, B, CR, CR);
    else
      d.Rectangle(L, T, L + W * r, B);
  } else {
    TDrawerPen done = whole;
    brush.Mode = Transparent ? bmClear : bmSolid;
    brush.Color = brush.Color2 = Color;
    // The outline takes the fill's colour so that it blends in. A transparent bar has no fill and
    // keeps the pen's own colour.
    if (!Transparent) done.Color = Color;
    d.SetPen(done);
    d.SetBrush(brush);
    // The square form stays P inside the top and bottom edges: with T 0, H 50 and pen width 1 it
    // runs from 1 to 49.
    if (Rounded)
      d.RoundRect(L + CR, T, L + CR + (W - 2 * CR) * r, B, CR, CR);
    else
      d.Rectangle(L, T + P, L + W * r, B - P);
  }
  // The gaps between the segments.
  if (!Smooth) {
    TDrawerPen gapPen = whole;
    gapPen.Width = 1, gapPen.Color = BackColor;
    TDrawerBrush gap;
    gap.Transparency = Transparency;
    gap.Color = gap.Color2 = BackColor;
    d.SetPen(gapPen);
    d.SetBrush(gap);
    constexpr double g = 6;
    // s is where the done part starts, so x - s below is the distance into it.
    const double s = Rounded ? std::nearbyint(CR) : 0;
    double x = Rounded ? std::nearbyint(CR) + g - 1 : g;
    const double w = Rounded ? std::nearbyint(W - 2 * CR) : std::nearbyint(W);
    const double end = std::nearbyint(w * r);
    // Steps of g + 1 = 7 leave 6 pixels of bar and 1 of gap. A square bar with W 100 and r 0.5
    // gets gaps at 6, 13, 20 and so on to 48; the next, 55, is past the end at 50.
    for (; x - s < end; x += g + 1) {
      // Clips the last gap to the done part. With W 90 and r 0.54 that part ends at 48.6, so the
      // gap at 48 stops there and not at 49.
      if (x - s + 1 >= w * r)
        d.Rectangle(L + x, T, L + s + w * r, B);
      else
        d.Rectangle(L + x, T, L + x + 1, B);
    }
  }
  // The frame.
  TDrawerBrush clear;
  // A clear brush, so the frame goes over the finished bar without filling it again.
  clear.Mode = bmClear;
  d.SetPen(whole);
  d.SetBrush(clear);
  shape(L, T, R, B);
}

void TDgrProgressBar::PaintTextCells(TDrawContext& c) {
  const TTextCell* cell = FirstCellOrNull();
  // Decided by the caption cell's font, or by the block's own font when there is no cell.
  if (!IsTrueTypeFont(c.Measurer, cell != nullptr ? cell->Font : Font)) GDIPlus = 0;
  TCustomDiagramBlock::PaintTextCells(c);
  GDIPlus = 1;
}

}  // namespace qb::widgets
