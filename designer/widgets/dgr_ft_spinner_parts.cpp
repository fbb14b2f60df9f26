/*
 * Sizes and draws the still frame for both spinners from one base size b, which follows from Scale
 * and DispHeight. The layout step refreshes DispHeight where the variant reads the board and sets
 * Width and Height; the painting step works b out again from the same stored values, so a layout
 * has to come first for the picture to fit the block. The name tables turn the stored style and
 * scale bytes into readable choices.
 */
#include "designer/widgets/dgr_ft_spinner_parts.h"

#include <algorithm>
#include <cmath>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/drawer.h"
#include "designer/widgets/dgr_ft_text_parts.h"

namespace qb::widgets {

const TEnumInfo& SpinnerStyleInfo() {
  static const TEnumInfo i{"TSpinnerStyle", {"_ssCircleDots", "_ssLineDots", "_ssRotatingClock", "_ssOrbitingDots"}};
  return i;
}

// The order is that of the current names, only the spelling differs, so a style byte means the
// same in both tables.
const TEnumInfo& OldSpinnerStyleInfo() {
  static const TEnumInfo i{"TSpinnerStyle", {"_ssCircle_Dots", "_ssLine_Dots", "_ssRotating_Clock", "_ssOrbiting_Dots"}};
  return i;
}

const TEnumInfo& SpinnerScaleInfo() {
  static const TEnumInfo i{"TSpinnerScale", {"_scNone", "_scHalf_Screen", "_scFull_Screen"}};
  return i;
}

double SpinnerBase(uint8_t scale, double dispHeight) {
  if (scale == _scFull_Screen) return dispHeight;
  if (scale == _scHalf_Screen) return dispHeight / 2;
  return dispHeight / 4;
}

template <bool Legacy>
TEveSpinnerCommon<Legacy>::TEveSpinnerCommon() {
  Shape = bsNoShape;
  // Each restriction is the bit at its constant's index; shifting an int64_t keeps this valid for
  // indexes above 31.
  Restrictions = (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  Pen.Style = psClear;
  Pen.Width = 0;
  Scale = _scNone;
  Style = _ssCircleDots;
  Color = 0xD17802;
  Visible = true;
  Transparent = false;
  Transparency = 0;
  FPropertySet = Legacy ? OlderPropertySetPart(EveSpinnerPropertySet()) : EveSpinnerPropertySet();
  for (TBlockHandle& handle : Handles) handle.Visible = false;  // moved only
  Enabled = false;
  Tag = 0;
}

template <bool Legacy>
void TEveSpinnerCommon<Legacy>::layout(TextMeasurer&) {
  if (!Legacy) {
    const qb::designer::TProjectPNRA* project = qb::designer::ActiveDesignerProject;
    // Without a project or a board DispHeight keeps its last value; if that is still the initial
    // 0, the block gets size 0.
    if (project != nullptr && project->Board() != nullptr) DispHeight = project->Board()->GetDisplayHeight();
  }
  const double b = SpinnerBase(Scale, DispHeight);
  switch (Style) {
    case _ssLineDots:
      Height = b / 4;
      // Five dots of diameter b / 4, their left edges 11 b / 40 apart: for b = 40 that is 4 x 11 +
      // 10 = 54 wide and 10 high.
      Width = 4 * (11 * b / 40) + b / 4;
      break;
    case _ssOrbitingDots: {
      const double e = 187 * b / 1280 * 2, f = 7 * b / 40 * 2;
      Height = e;
      Width = e + f;
      break;
    }
    default:
      Width = Height = b;
  }
}

template <bool Legacy>
void TEveSpinnerCommon<Legacy>::PaintBlock(TDrawContext& c) {
  const double L = Left, T = Top, b = SpinnerBase(Scale, DispHeight);
  // Width is checked too because the clock's pen width is computed from it.
  if (!AllFinite({L, T, b, Width})) return;
  // Faint dots are 70 points more transparent than the block, capped at 100: 20 gives 90, 50 gives
  // 100.
  const int tau = Transparency, faint = std::min(tau + 70, 100);
  TDrawerPen pen;
  pen.Width = Pen.Width;
  pen.Color = Pen.Color;
  pen.Transparency = Pen.Style == psClear ? 100 : tau;
  c.Drawer.SetPen(pen);
  TDrawerBrush brush;
  brush.Mode = bmSolid;
  brush.Color = brush.Color2 = Color;
  brush.Transparency = tau;
  c.Drawer.SetBrush(brush);
  auto with = [&](int transparency, TColor colour) {
    brush.Transparency = transparency;
    brush.Color = brush.Color2 = colour;
    c.Drawer.SetBrush(brush);
  };
  switch (Style) {
    case _ssLineDots: {
      const double h = b / 4, d = 11 * b / 40;
      c.Drawer.Ellipse(L, T, L + h, T + h);
      with(faint, Color);
      for (int k = 1; k <= 4; ++k) c.Drawer.Ellipse(L + k * d, T, L + k * d + h, T + h);
      break;
    }
    case _ssRotatingClock: {
      with(faint, Color);
      c.Drawer.Ellipse(L, T, L + b, T + b);
      with(0, Color);
      // Hub, tip and hand are drawn at transparency 0 whatever the block's own is. The pen is
      // changed only after the ellipses, which would otherwise get the hand's thick outline. For a
      // laid-out block 128 wide the hand is 64 x 0.0703125 = 4.5 thick.
      c.Drawer.Ellipse(L + b / 2 - 1, T + b / 2 - 1, L + b / 2 + 1, T + b / 2 + 1);
      c.Drawer.Ellipse(L + b / 2 - 0.5, T + b - 4 - 0.5, L + b / 2 + 0.5, T + b - 4 + 0.5);
      pen.Color = Color;
      pen.Transparency = 0;
      pen.Style = psSolid;
      pen.Width = Width / 2 * 0.0703125;
      c.Drawer.SetPen(pen);
      c.Drawer.Line(L + b / 2, T + b / 2, L + b / 2, T + b - 4);
      break;
    }
    case _ssOrbitingDots: {
      // Each black disc of diameter e carries a centred coloured one of diameter d, leaving a
      // black ring v wide. For b = 1280: e = 374, d = 352, v = 11, and the second disc starts f =
      // 448 to the right, so the two do not touch.
      const double e = 187 * b / 1280 * 2, f = 7 * b / 40 * 2, d = 11 * b / 80 * 2, v = (e - d) / 2;
      with(0, clBlack);
      c.Drawer.Ellipse(L, T, L + e, T + e);
      c.Drawer.Ellipse(L + f, T, L + e + f, T + e);
      with(0, Color);
      c.Drawer.Ellipse(L + v, T + v, L + v + d, T + v + d);
      c.Drawer.Ellipse(L + f + v, T + v, L + f + v + d, T + v + d);
      break;
    }
    default: {  // circle dots; any other value draws them too
      // The centres lie 3 b / 8 from the middle and the radius is b / 8, so the dots at the top,
      // right, bottom and left just reach the block's edge.
      const double cx = L + b / 2, cy = T + b / 2, u = b / 8, g = 3 * b / 8;
      for (int i = 0; i < 8; ++i) {
        const double theta = i * 45 * M_PI / 180;
        const double x = cx + std::sin(theta) * g, y = cy - std::cos(theta) * g;
        // Dots run clockwise from the top in steps of 45 degrees, so i = 6 is at 270 degrees: the
        // left dot is the opaque one.
        with(i == 6 ? 0 : faint, Color);
        c.Drawer.Ellipse(x - u, y - u, x + u, y + u);
      }
    }
  }
}

// The header declares both variants extern and the bodies stand only in this .cpp, so other
// sources link against these two instantiations.
template class TEveSpinnerCommon<false>;
template class TEveSpinnerCommon<true>;

}  // namespace qb::widgets
