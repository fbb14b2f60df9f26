/*
 * Gives both toggles their defaults, their property rows, the sizing from the captions and the
 * drawing. The Legacy parameter picks the branch: the current toggle measures its captions in
 * layout, and PaintBlock and PaintTextCells then work from the resulting Left, Top, Width and
 * Height, while the older one keeps the size it has. State decides the knob's end and which
 * caption is drawn, and the two painters must agree on that free part. The font measured and drawn
 * is the first text cell's, not the block's.
 */
#include "designer/widgets/dgr_ft_toggle_parts.h"

#include <algorithm>
#include <cmath>

#include "designer/diagram/diagram.h"
#include "designer/diagram/tft_utils.h"
#include "designer/widgets/dgr_ft_text_parts.h"

namespace qb::widgets {

template <bool Legacy>
TEveToggleCommon<Legacy>::TEveToggleCommon() {
  TTextCell& cell = FirstCell();
  // The block's font is copied before the cell's turns white, so it keeps the colour the cell
  // started with. The name is set on both further down, the size 10 on the cell alone.
  Font.Assign(cell.Font);
  cell.Font.Color = clWhite;
  StateOffCaption = "Off", StateOnCaption = "On";
  BackColor = 0xD17802;
  Color = clWhite;
  PressColor = 0xFEC67A;
  Tag = 255;
  Gradient.Visible = false;
  Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
  Font.Name = cell.Font.Name = "Roboto";
  StartChar = 0, EndChar = 127;
  SystemFont = true;
  cell.Font.Size = 10;
  PressColorEnabled = true;
  SelColor = Color;
  Shape = bsRectangle;
  // Restrictions is a set of bits indexed by the cr constants; the assignment replaces the whole
  // set with this one bit.
  Restrictions = int64_t(1) << crNoRotation;
  Active = true;
  State = false;
  Width = 50, Height = 15;
  VisibleFlag = true;
  MinWidth = MinHeight = 10;
  for (TBlockHandle& handle : Handles) handle.Visible = false;
  Handles[3].Visible = Handles[7].Visible = true;  // only widened or narrowed
  TextAlign = _taNoAlignmentObject;
  // The older toggle's borrowed fields get the same defaults as the plain members above, so
  // GetPressColor, GetVisible and GetActive answer alike in both classes.
  if (Legacy) {
    Shadow.Color = 0xFEC67A;  // the press colour
    Shadow.HOffset = 0;
    Shadow.VOffset = 1;  // visible
    cell.RotateFont = true;  // active
    SetFT8xxSoundDefaults(false);
    FPropertySet = OlderPropertySetPart(EveTogglePropertySet());
  } else {
    Hint = "This is a Toggle control";
    SetFT8xxSoundDefaults(true);
    FPropertySet = EveTogglePropertySet();
  }
}

// The rows are bound to the fields, not to the setters, so a new field needs its row here besides
// its getter and setter.
template <bool Legacy>
void TEveToggleCommon<Legacy>::AppendOwnRows(std::vector<TPropInfo>& r) {
  using C = TEveToggleCommon<Legacy>;
  r.push_back(MakeProp<C, bool>("Flat", TPropKind::Boolean, &C::Flat));
  r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::GradientBackup));
  r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::SystemFont));
  r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlign", TPropKind::Enum, &C::TextAlign), TextAlignmentInfo()));
  r.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::StartChar));
  r.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::EndChar));
  r.push_back(ColorFieldProp<C, TColor>("BackColor", &C::BackColor));
  r.push_back(MakeProp<C, bool>("State", TPropKind::Boolean, &C::State));
  Append(r, HandlerProps<C>());
  Append(r, SoundProps<C>());
  r.push_back(MakeProp<C, std::string>("StateOffCaption", TPropKind::String, &C::StateOffCaption));
  r.push_back(MakeProp<C, std::string>("StateOnCaption", TPropKind::String, &C::StateOnCaption));
  r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
  r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
  r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
  r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
}

template <bool Legacy>
void TEveToggleCommon<Legacy>::layout(TextMeasurer& measurer) {
  if (Legacy) return;
  const double h = GetCaptionHeight(*this, measurer), w = GetCaptionWidth(*this, measurer);
  // One height for the knob, one for the rounded ends, plus the text: h = 15 and w = 20 give 50,
  // and a Width of 40 then grows to 50 while 80 stays.
  const double least = std::nearbyint(h + h + w);
  // Converting a double outside the int range is undefined, so a wild measurement leaves the
  // former MinWidth in force.
  if (std::isfinite(least) && std::fabs(least) < 1e9) MinWidth = int(least);
  Height = h;
  if (MinWidth > Width) Width = MinWidth;
}

template <bool Legacy>
void TEveToggleCommon<Legacy>::PaintBlock(TDrawContext& c) {
  const double L = Left, T = Top, W = Width, H = Height, R = L + W, B = T + H;
  if (!AllFinite({L, T, W, H})) return;
  TDrawerPen pen;
  pen.Width = 0;
  pen.Transparency = 100;
  c.Drawer.SetPen(pen);
  TDrawerBrush brush;
  brush.Mode = bmSolid;
  brush.Transparency = Transparency;
  auto fill = [&](TColor colour) {
    brush.Color = brush.Color2 = colour;
    c.Drawer.SetBrush(brush);
  };
  // Used by the raised track only; the flat one is filled with BackColor even while pressed.
  const TColor track = !Legacy && PressedLook(*this, c) ? PressColor : BackColor;
  if (Flat) {
    fill(BackColor);
    c.Drawer.RoundRect(L, T, R, B, H, H);
  } else {
    // The order makes the relief: the body painted last covers all but a half-unit dark rim at the
    // top left and a light one at the bottom right.
    fill(clBlack);
    c.Drawer.RoundRect(L - 0.5, T - 0.5, R, B, H, H);
    fill(clWhite);
    c.Drawer.RoundRect(L, T, R + 0.5, B + 0.5, H, H);
    fill(track);
    c.Drawer.RoundRect(L, T, R, B, H, H);
  }
  // With L = 0, W = 50 and H = 15 the knob's face spans x 35.5 to 49.5 when on and 1 to 14 when
  // off.
  if (State) {
    if (!Flat) {
      fill(clWhite);
      c.Drawer.Ellipse(R - H, T, R - 0.5, B - 0.5);
      fill(clBlack);
      c.Drawer.Ellipse(R - H + 0.5, T + 0.5, R, B);
    }
    fill(Color);
    c.Drawer.Ellipse(R - H + 0.5, T + 0.5, R - 0.5, B - 0.5);
  } else {
    if (!Flat) {
      fill(clWhite);
      c.Drawer.Ellipse(L + 0.5, T + 0.5, L + H - 0.5, B - 0.5);
      fill(clBlack);
      c.Drawer.Ellipse(L + 1, T + 1, L + H - 0.5, B);
    }
    fill(Color);
    c.Drawer.Ellipse(L + 1, T + 1, L + H - 1, B - 1);
  }
}

template <bool Legacy>
void TEveToggleCommon<Legacy>::PaintTextCells(TDrawContext& c) {
  if (!IsTrueTypeFont(c.Measurer, CaptionFont())) GDIPlus = 0;
  PaintCaption(c);
  // Set back here, after the call, so that the early returns in PaintCaption cannot leave the
  // block in plain drawing.
  GDIPlus = 1;
}

template <bool Legacy>
void TEveToggleCommon<Legacy>::PaintCaption(TDrawContext& c) {
  const double L = Left, T = Top, W = Width, H = Height, R = L + W, B = T + H;
  if (!AllFinite({L, T, W, H})) return;
  const std::string& caption = State ? StateOnCaption : StateOffCaption;
  // A copy, because the plain branch scales its size; scaling the cell's own font would compound
  // at each paint.
  TDiagramFont font;
  font.Assign(CaptionFont());
  if (UsesGDIPlus(c)) {
    TTextFormat format;
    format.Alignment = taCenter;
    format.VertAlign = vaCenter;
    format.WordWrap = false;
    format.Clip = false;
    format.Transparency = Transparency;
    // With L = 0, W = 50 and H = 15 the text gets x 0.5 to 35 when on and 15.5 to 49.5 when off,
    // clear of the knob.
    const TDrawRect r = State ? TDrawRect{L + 0.5, T, L + W - H, B} : TDrawRect{L + H + 0.5, T + 0.5, R - 0.5, B - 0.5};
    c.Drawer.TextInRect(r, caption, font, format);
    return;
  }
  // Plain drawing: whole device pixels, measured in the cell's font.
  const double s = c.Scale;
  const double tw = c.Measurer.TextWidth(font, caption), th = c.Measurer.TextHeight(font);
  // For W = 50, H = 15, L = 0 and a text 20 wide, x is 8 when on and 23 when off; a scale of 2
  // makes them 16 and 46.
  double x = ((W - H) / 2 - tw / 2 + L + (State ? 0.5 : H + 0.5)) * s;
  double y = (H / 2 + T - th / 2) * s;
  // The ruler sizes are added after scaling, so they count as device pixels. One visible ruler
  // alone shifts nothing.
  if (c.Diagram != nullptr && c.Diagram->LeftRuler().Visible && c.Diagram->TopRuler().Visible) {
    x += c.Diagram->LeftRuler().Size;
    y += c.Diagram->TopRuler().Size;
  }
  const double size = std::nearbyint(double(font.Size) * s);
  // Keeps the int conversions below in range; a position or size beyond the limits draws no
  // caption.
  if (!AllFinite({x, y, size}) || std::fabs(x) > 1e9 || std::fabs(y) > 1e9 || std::fabs(size) > 1e6) return;
  font.Size = int(size);
  c.Drawer.TextOut(int(std::nearbyint(x)), int(std::nearbyint(y)), caption, font, 1);
}

// The header declares both instantiations extern, so their members have to be emitted here or the
// users would not link.
template class TEveToggleCommon<false>;
template class TEveToggleCommon<true>;

}  // namespace qb::widgets
