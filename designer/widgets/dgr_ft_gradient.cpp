/*
 * Defines two rectangular touch areas, one filled by a gradient and one for sketching, with their
 * defaults, published rows and outlines. On an FT8xx controller their colour setters also pass the
 * value on to the gradient, so that both hold the same colour. The gradient area decides in
 * PaintBlock whether its gradient shows, and PaintShape relies on that flag. The constructors
 * write fields directly, so nothing is passed on there and matching colours have to be assigned
 * one by one.
 */
#include "designer/widgets/dgr_ft_gradient.h"

#include "designer/core/configure.h"
#include "designer/diagram/drawer.h"

namespace qb::widgets {

// ---- the gradient area -------------------------------------------------------------

TObjectPropertySet TDgrEveGradient::DefaultPropertySet() {
  return PropertySetFromBytes({0x37, 0x00, 0x00, 0x00, 0x03, 0x70, 0xcc, 0x03, 0x02, 0x00, 0x00, 0x08, 0xfc, 0xff, 0x03});
}

TDgrEveGradient::TDgrEveGradient() {
  SelColor = Color;
  Shape = bsNoShape;
  FVisible = true;
  Active = true;
  // Only rotation is barred. The ratio is free, as this area need not be square.
  Restrictions = int64_t(1) << crNoRotation;
  FStatic = false;
  Width = 50, Height = 25;
  MinHeight = 1, MinWidth = 1;
  FPropertySet = DefaultPropertySet();
  Tag = 255;
  Gradient.Visible = true;
  // The same two colours as Color and FColorTo below; the setters that would copy them are not
  // called here, so change them together. The press colours are this pair swapped.
  Gradient.StartColor = 0xD17802;
  Gradient.EndColor = 0x472901;
  Gradient.Direction = grLeftTopRightBottom;  // towards the bottom right
  Color = 0xD17802;
  FColorTo = 0x472901;
  FPressColor = 0x472901;
  FPressColorTo = 0xD17802;
  // Color has changed since the first copy at the top, so it is taken again.
  SelColor = Color;
  SetFT8xxSoundDefaults(true);
}

const TClassInfo& TDgrEveGradient::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveGradient;
    TClassInfo c{"TDgrEveGradient", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    // Makes a row bound straight to a bool field, without going through a setter.
    auto flag = [](const char* name, bool C::*field) { return MakeProp<C, bool>(name, TPropKind::Boolean, field); };
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Brush", "SelBrush", "Color", "SelColor",
                             "Restrictions", "MinWidth", "MinHeight", "Shadow", "ShowHint", "TextCells", "Hint"})
      r.push_back(PackProp(block, name));
    r.push_back(flag("ParentShowHint", &C::FParentShowHint));
    for (const char* name : {"Gradient", "Transparent", "Cursor", "StringData"}) r.push_back(PackProp(block, name));
    r.push_back(flag("Visible", &C::FVisible));
    // The active flag under the name the screen files carry.
    r.push_back(AccessorProp<C>(
        "Acticve", TPropKind::Boolean, [](C& w) { return BoolValue(w.Active); },
        [](C& w, const TValue& v) { w.Active = v.Int != 0; }));
    for (const char* name : {"Layer", "LayerName", "Transparency"}) r.push_back(PackProp(block, name));
    Append(r, HandlerProps<C>());
    r.push_back(flag("GradientBackup", &C::FGradientBackup));
    // Names the field and not SetColorTo, so loading this row leaves the gradient's end colour as
    // the Gradient row set it.
    r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::FColorTo));
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::FPressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::FPressColorTo));
    r.push_back(flag("PressColorEnabled", &C::FPressColorEnabled));
    r.push_back(flag("Static_", &C::FStatic));
    Append(r, SoundProps<C>());
    return c;
  }();
  return info;
}

void TDgrEveGradient::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
  // Only on an FT8xx controller is Color also the gradient's start; on others the two are set
  // separately.
  if (qb::designer::IsFT8xxController()) PackSet(Gradient.StartColor, Color);
}

void TDgrEveGradient::SetColorTo(TColor v) {
  FColorTo = v;
  // The counterpart of SetColor for the far end of the gradient. The selection colour is left
  // alone.
  if (qb::designer::IsFT8xxController()) PackSet(Gradient.EndColor, FColorTo);
}

void TDgrEveGradient::PaintBlock(TDrawContext& c) {
  // The direction decides, not the stored flag: grNone hides the gradient and any other direction
  // shows it, so whatever SetGradient or a screen put into Visible is overwritten at each
  // painting. It has to happen before the pack paints, since PaintShape tests the flag.
  Gradient.Visible = Gradient.Direction != grNone;
  TCustomDiagramBlock::PaintBlock(c);
}

void TDgrEveGradient::BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) {
  path.AddRectangle(r.Left, r.Top, r.Width(), r.Height());
}

void TDgrEveGradient::PaintShape(TDrawContext& c) {
  if (!Gradient.Visible) return;  // a hidden gradient leaves the area empty
  // Starts from the drawer's current pen and changes just the transparency; at 100 the shape is
  // filled without an outline.
  TDrawerPen none = c.Drawer.Pen();
  none.Transparency = 100;
  c.Drawer.SetPen(none);
  TCustomDiagramBlock::PaintShape(c);
}

// ---- the sketch area ---------------------------------------------------------------

TDgrEveSketch::TDgrEveSketch() {
  Color = clSilver;
  SelColor = Color;
  // Hidden from the start, so the two gradient colours below do not show until it is switched on.
  Gradient.Visible = false;
  Gradient.StartColor = clWhite;
  Gradient.EndColor = clSilver;
  Shape = bsNoShape;
  Restrictions = int64_t(1) << crNoRotation;
  FDrawColor = 0x0000FF;
  FColorTo = clWhite;
  FPressColor = 0xE2E2E2;
  FPressColorTo = clSilver;
  FPressColorEnabled = true;
  Tag = 255;
  FVisible = true;
  Active = true;
  Width = 50, Height = 25;
  MinWidth = MinHeight = 1;
  FPropertySet = DefaultPropertySet();
  SetFT8xxSoundDefaults(true);
}

const TClassInfo& TDgrEveSketch::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveSketch;
    TClassInfo c{"TDgrEveSketch", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    // A shorter list than the gradient area's. The pack's Gradient and SelColor have no row here,
    // so those settings are not published for a sketch.
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height"}) r.push_back(PackProp(block, name));
    for (const char* name : {"GradientBackup", "ColorTo", "PressColor", "PressColorTo"}) r.push_back(Row<C>(name));
    r.push_back(ColorFieldProp<C, TColor>("DrawColor", &C::FDrawColor));
    r.push_back(MakeProp<C, int>("ColorFormat", TPropKind::Integer, &C::FColorFormat));
    r.push_back(Row<C>("PressColorEnabled"));
    r.push_back(MakeProp<C, bool>("Enabled", TPropKind::Boolean, &C::FEnabled));
    r.push_back(MakeProp<C, bool>("Clear", TPropKind::Boolean, &C::FClear));
    Append(r, HandlerProps<C>());
    Append(r, SoundProps<C>());
    r.push_back(Row<C>("Visible"));
    r.push_back(Row<C>("Active"));
    for (const char* name : {"Pen", "Color", "Transparent", "Transparency", "Layer", "LayerName"})
      r.push_back(PackProp(block, name));
    return c;
  }();
  return info;
}

void TDgrEveSketch::SetColorTo(TColor v) {
  FColorTo = v;
  // FColorTo is stored on every controller, but the gradient's end follows it only on the FT8xx.
  if (qb::designer::IsFT8xxController()) PackSet(Gradient.EndColor, FColorTo);
}

void TDgrEveSketch::BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) { path.AddPolygon(OutlinePoints(r)); }

// The corners go round clockwise from the upper left, and the order matters: swapping two
// neighbours would make the sides cross. A rectangle of 50 by 25 at (10, 20) gives (10, 20), (60,
// 20), (60, 45) and (10, 45).
std::vector<TDrawPoint> TDgrEveSketch::OutlinePoints(const TDrawRect& r) {
  // The design box's corners (0, 0), (100, 0), (100, 100), (0, 100).
  return {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
}

}  // namespace qb::widgets
