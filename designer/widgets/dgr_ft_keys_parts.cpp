/*
 * Lays out and paints a row of push keys, one per caption character, for both the current and the
 * older widget. Layout comes first: it stores the caption colour that the text step later paints
 * with and, for the current widget, grows the block to fit its keys. Painting then draws the key
 * bodies and, in a separate step, their characters, both taking key positions from EveKeyEdges so
 * that labels stay on their keys. The Legacy parameter selects where values are stored and
 * switches off self-sizing and the press colour.
 */
#include "designer/widgets/dgr_ft_keys_parts.h"

#include <cmath>

#include "designer/core/configure.h"
#include "designer/diagram/diagram.h"
#include "designer/diagram/tft_utils.h"
#include "designer/widgets/dgr_ft_text_parts.h"

namespace qb::widgets {

// The n - 1 gaps of 3 come off the width before it is shared out. For left 0, width 100 and 5
// keys, w is (100 - 12) / 5 = 17.6, so key 1 spans 20.6 to 38.2 and key 4 ends exactly at 100.
// With n = 0 the unsigned n - 1 would wrap, so callers return early on an empty caption.
void EveKeyEdges(double left, double width, size_t n, size_t i, double& x1, double& x2) {
  const double w = (width - 3.0 * double(n - 1)) / double(n);
  x1 = left + double(i) * w + 3.0 * double(i);
  x2 = left + double(i + 1) * w + 3.0 * double(i);
}

template <bool Legacy>
TEveKeysCommon<Legacy>::TEveKeysCommon() {
  Caption = "12345";
  TTextCell& cell = FirstCell();
  cell.Font.Style = 0;
  cell.Font.Color = clWhite;
  cell.WordWrap = false;
  cell.Alignment = taCenter;
  cell.VertAlign = vaCenter;
  Font.Assign(cell.Font);
  PressColorEnabled = true;
  SelColor = Color;
  Shape = bsRectangle;
  Restrictions = int64_t(1) << crNoRotation;
  Active = true;
  Static_ = false;
  Width = 100, Height = 15;
  MaxLength = 0;
  VisibleFlag = true;
  MinWidth = 10, MinHeight = 3;
  Hint = "These are Keys";
  TextAlign = _taNoAlignmentObject;
  Tag = 255;
  Font.Name = cell.Font.Name = "Roboto";
  StartChar = 0, EndChar = 127;
  SystemFont = true;
  cell.Font.Size = 10;
  Gradient.Visible = true;
  Gradient.Direction = grBottomTop;
  Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
  Color = 0xD17802;
  ColorTo = 0xFEC67A, PressColor = 0xFEC67A, PressColorTo = 0xD17802;
  // Repeated because Color has changed since the first assignment; the selection colour has to
  // match the final one.
  SelColor = Color;
  // The older keys hold these values in borrowed fields, which the Legacy getters read back;
  // GetVisible, for one, compares VOffset with exactly 1.
  if (Legacy) {
    Shadow.HOffset = 0;        // the maximum length
    Shadow.VOffset = 1;        // visible
    Shadow.Color = 0xFEC67A;   // the press colour
    cell.RotateFont = true;    // active
    SetFT8xxSoundDefaults(false);
    FPropertySet = OlderPropertySetPart(EveKeysPropertySet());
  } else {
    SetFT8xxSoundDefaults(true);
    FPropertySet = EveKeysPropertySet();
  }
}

template <bool Legacy>
void TEveKeysCommon<Legacy>::AppendOwnRows(std::vector<TPropInfo>& r) {
  using C = TEveKeysCommon<Legacy>;
  Append(r, HandlerProps<C>());
  r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::GradientBackup));
  r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
  r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
  r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
  r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
  r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
  r.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::StartChar));
  r.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::EndChar));
  r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlign", TPropKind::Enum, &C::TextAlign), TextAlignmentInfo()));
  r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::SystemFont));
  Append(r, SoundProps<C>());
  r.push_back(MakeProp<C, std::string>("Caption", TPropKind::String, &C::Caption));
  r.push_back(MakeProp<C, bool>("Flat", TPropKind::Boolean, &C::Flat));
  r.push_back(MakeProp<C, bool>("AutoSize", TPropKind::Boolean, &C::AutoSize));
}

// The older widget's length sits in a floating-point shadow offset, so it is rounded to the
// nearest integer; a non-finite value or one of 2e9 and beyond reads as 0, which keeps the
// conversion to int defined.
template <bool Legacy>
int TEveKeysCommon<Legacy>::GetMaxLength() {
  if (!Legacy) return MaxLength;
  const double v = Shadow.HOffset;
  return std::isfinite(v) && std::fabs(v) < 2e9 ? int(std::nearbyint(v)) : 0;
}

template <bool Legacy>
void TEveKeysCommon<Legacy>::SetMaxLength(int v) {
  if (Legacy)
    Shadow.HOffset = v;
  else
    MaxLength = v;
}

template <bool Legacy>
bool TEveKeysCommon<Legacy>::GetSystemFont() {
  return Legacy ? qb::designer::IsFT8xxController() && SystemFont : SystemFont;
}

template <bool Legacy>
void TEveKeysCommon<Legacy>::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
  if (qb::designer::IsFT8xxController()) Gradient.StartColor = v;
}

template <bool Legacy>
void TEveKeysCommon<Legacy>::SetColorTo(TColor v) {
  ColorTo = v;
  if (qb::designer::IsFT8xxController()) Gradient.EndColor = v;
}

namespace {

// Truncated towards zero, held within the integers.
int Truncated(double v) {
  // Infinities give 0 like NaN, not the limit; 12.9 gives 12 and 5e9 gives 1000000000.
  if (!std::isfinite(v)) return 0;
  if (std::fabs(v) >= 1e9) return v < 0 ? -1000000000 : 1000000000;
  return int(v);
}

}  // namespace

template <bool Legacy>
void TEveKeysCommon<Legacy>::layout(TextMeasurer& measurer) {
  CaptionColor = CaptionFont().Color;
  // The older keys keep the size they were given; only the caption colour above is refreshed for
  // them.
  if (Legacy) return;
  const TDiagramFont& font = CaptionFont();
  double natural = 0;
  for (const char key : Caption) natural += GetKeyCharWidth(*this, key, font, measurer);
  const double naturalHeight = GetKeyCharHeight(*this, 'M', font, measurer);
  // The minimum is whole while the measured sum may not be: 43.7 gives MinWidth 43, and a narrower
  // block is widened to 43. Only AutoSize takes the full 43.7.
  MinWidth = Truncated(natural);
  if (MinWidth > Width) Width = MinWidth;
  MinHeight = Truncated(GetCaptionHeight(*this, measurer));
  if (MinHeight > Height) Height = MinHeight;
  if (AutoSize) {
    Width = natural;
    Height = naturalHeight;
  }
  // Under AutoSize a dragged size would be overwritten at the next layout, so the handles are
  // hidden.
  for (TBlockHandle& handle : Handles) handle.Visible = !AutoSize;
}

template <bool Legacy>
void TEveKeysCommon<Legacy>::PaintBlock(TDrawContext& c) {
  const size_t n = Caption.size();
  const double L = Left, T = Top, W = Width, B = Top + Height;
  if (n == 0 || !AllFinite({L, T, W, B})) return;
  TDrawerPen pen;
  // A fully transparent pen leaves the rounded rectangles without outlines; the edges come from
  // the offset fills below.
  pen.Width = 0;
  pen.Transparency = 100;
  c.Drawer.SetPen(pen);
  const TColor key = !Legacy && PressedLook(*this, c) ? PressColor : Color;
  TDrawerBrush brush;
  brush.Transparency = Transparency;
  auto solid = [&](TColor colour) {
    brush.Mode = bmSolid;
    brush.Color = brush.Color2 = colour;
    c.Drawer.SetBrush(brush);
  };
  for (size_t i = 0; i < n; ++i) {
    double x1 = 0, x2 = 0;
    EveKeyEdges(L, W, n, i, x1, x2);
    if (Flat) {
      solid(key);
      c.Drawer.RoundRect(x1, T, x2, B, 4, 4);
      continue;
    }
    // The last fill of the previous key raised the transparency, so it is set back before each
    // raised key.
    brush.Transparency = Transparency;
    solid(clWhite);
    // White is shifted up and left, black down and right, each by half a unit. The gradient then
    // covers the middle, leaving a light and a dark rim, so this order matters.
    c.Drawer.RoundRect(x1 - 0.5, T - 0.5, x2 - 0.5, B - 0.5, 4, 4);
    solid(clBlack);
    c.Drawer.RoundRect(x1 + 0.5, T + 0.5, x2 + 0.5, B + 0.5, 4, 4);
    brush.Mode = bmGradient;
    brush.Direction = grTopBottom;
    brush.Color = ColorTo;  // at the top
    brush.Color2 = Color;   // at the bottom
    c.Drawer.SetBrush(brush);
    c.Drawer.RoundRect(x1, T, x2, B, 4, 4);
    // Maps 0..100 onto 50..100, so the gradient shows through the key colour: 0 becomes 50, 40
    // becomes 70 and 100 stays 100.
    brush.Transparency = Transparency * 50 / 100 + 50;
    solid(key);
    c.Drawer.RoundRect(x1, T, x2, B, 4, 4);
  }
}

template <bool Legacy>
void TEveKeysCommon<Legacy>::PaintTextCells(TDrawContext& c) {
  // Set before both passes so that the shadow and the label are drawn the same way, and put to 1
  // once they are done. The shadow goes first to lie beneath the label.
  if (!IsTrueTypeFont(c.Measurer, CaptionFont())) GDIPlus = 0;
  if (!Flat) PaintKeyText(c, true);
  PaintKeyText(c, false);
  GDIPlus = 1;
}

template <bool Legacy>
void TEveKeysCommon<Legacy>::PaintKeyText(TDrawContext& c, bool shadow) {
  const size_t n = Caption.size();
  const double L = Left, T = Top, W = Width, H = Height, B = Top + Height;
  if (n == 0 || !AllFinite({L, T, W, H})) return;
  TDiagramFont font;
  font.Assign(CaptionFont());
  font.Color = shadow ? clBlack : CaptionColor;
  const bool smooth = UsesGDIPlus(c);
  const double s = c.Scale, d = shadow ? 0.5 : 0;
  const double th = c.Measurer.TextHeight(font);
  const double w = (W - 3.0 * double(n - 1)) / double(n);
  for (size_t i = 0; i < n; ++i) {
    double x1 = 0, x2 = 0;
    EveKeyEdges(L, W, n, i, x1, x2);
    const std::string key(1, Caption[i]);
    if (smooth) {
      TTextFormat format;
      format.Alignment = taCenter;
      format.VertAlign = vaCenter;
      format.WordWrap = false;
      format.Clip = false;
      format.Transparency = Transparency;
      c.Drawer.TextInRect({x1 - d, T - d, x2 - d, B - d}, key, font, format);
      continue;
    }
    // Plain drawing: whole device pixels, the key measured in the font.
    const double tw = c.Measurer.TextWidth(font, key);
    // Centres the key in unscaled units and only then scales: x1 20.6, w 17.6 and a character 8
    // wide give 25.4, or 50.8 at scale 2.
    double x = (x1 + w / 2 - tw / 2 - d) * s, y = (T + H / 2 - th / 2 - d) * s;
    // Ruler sizes are added after scaling, so they do not grow with the zoom, and only when both
    // rulers are shown.
    if (c.Diagram != nullptr && c.Diagram->LeftRuler().Visible && c.Diagram->TopRuler().Visible) {
      x += c.Diagram->LeftRuler().Size;
      y += c.Diagram->TopRuler().Size;
    }
    const double size = std::nearbyint(double(CaptionFont().Size) * s);
    // Checked before the conversions to int below, which would be undefined for huge or non-finite
    // values; the remaining keys of this pass are dropped too.
    if (!AllFinite({x, y, size}) || std::fabs(x) > 1e9 || std::fabs(y) > 1e9 || std::fabs(size) > 1e6) return;
    TDiagramFont sized = font;
    sized.Size = int(size);
    c.Drawer.TextOut(int(std::nearbyint(x)), int(std::nearbyint(y)), key, sized, 1);
  }
}

// The header declares both instantiations extern, so they must be generated here, where the member
// definitions are visible, or users of the class would not link.
template class TEveKeysCommon<false>;
template class TEveKeysCommon<true>;

}  // namespace qb::widgets
