/*
 * Gives the circle its defaults, its published rows and its drawing. The constructor picks the
 * property set, the gradient and the sound defaults by the display controller found at creation.
 * When painting, the circle only settles the fill colour in the drawer's brush and leaves the
 * drawing to the base block; its outline is a single ellipse.
 */
#include "designer/widgets/dgr_circle.h"

#include "designer/diagram/drawer.h"

namespace qb::widgets {

namespace {

// A new block of the pack is 50 by 50.
constexpr double kPackBlockSide = 50;

}  // namespace

TObjectPropertySet TDgrCircle::PropertySetOther() {
  return PropertySetFromBytes({0x0f, 0x00, 0x00, 0xc0, 0x07, 0xda, 0xc7, 0x03, 0x02, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00});
}

TObjectPropertySet TDgrCircle::PropertySetFT8xx() {
  return PropertySetFromBytes({0x0f, 0x00, 0x00, 0xc0, 0x07, 0x10, 0xc4, 0x03, 0x02, 0x00, 0x00, 0x08, 0xfc, 0xff, 0x03});
}

TDgrCircle::TDgrCircle() {
  Width = Height = kPackBlockSide;
  Gradient.Visible = true;
  Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
  Color = clSilver;
  FPressColor = 0xE2E2E2;
  FPressColorEnabled = true;
  Tag = 255;
  SelColor = Color;
  FVisible = true;
  Active = true;
  Restrictions = (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  FStatic = false;
  // The radius of the pack's square, read once: the sides become 2 r + 1.
  const double r = Width / 2;
  // The side of 50 gives r = 25 and so 51 by 51. Both sides use the saved r, because Width is
  // overwritten here.
  Width = 2 * r + 1;
  Height = 2 * r + 1;
  MinWidth = MinHeight = 1;
  HideSideHandles(*this);
  FPropertySet = PropertySetOther();
  if (CreatedOnFT8xx()) {
    FPropertySet = PropertySetFT8xx();
    Gradient.Visible = false;  // its colours stay
    SetFT8xxSoundDefaults(true);
  }
}

const TClassInfo& TDgrCircle::StaticClassInfo() {
  // Built on the first call and shared by all circles afterwards.
  static const TClassInfo info = [] {
    using C = TDgrCircle;
    TClassInfo c{"TDgrCircle", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Color", "Transparent", "Transparency", "Pen",
                             "Gradient", "Layer", "LayerName"})
      r.push_back(PackProp(block, name));
    r.push_back(RadiusProp<C>());
    Append(r, HandlerProps<C>());
    for (const char* name : {"GradientBackup", "ColorTo", "PressColor", "PressColorTo", "PressColorEnabled", "Static_"})
      r.push_back(Row<C>(name));
    Append(r, SoundProps<C>());
    for (const char* name : {"Active", "Visible", "Opacity"}) r.push_back(Row<C>(name));
    return c;
  }();
  return info;
}

// Color can change without SelColor following, so the two are brought together again at each
// layout.
void TDgrCircle::layout(TextMeasurer&) { SelColor = Color; }

void TDgrCircle::PaintShape(TDrawContext& c) {
  const TDrawRect r = DrawingRect();
  if (!AllFinite({r.Left, r.Top, r.Right, r.Bottom})) return;  // a damaged size paints nothing
  TDrawerBrush brush = c.Drawer.Brush();
  // A gradient brush passes through untouched. Otherwise both brush colours get the same value, so
  // no second colour is left over from the brush's earlier state.
  if (brush.Mode != bmGradient) brush.Color = brush.Color2 = FaceColor(c);
  c.Drawer.SetBrush(brush);
  TCustomDiagramBlock::PaintShape(c);
}

void TDgrCircle::BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) {
  path.Clear();
  path.AddEllipse(r.Left, r.Top, r.Width(), r.Height());
}

}  // namespace qb::widgets
