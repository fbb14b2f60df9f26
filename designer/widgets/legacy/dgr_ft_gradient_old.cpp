/*
 * Sets the defaults, property rows and colour setters of the older gradient and sketch areas. The
 * constructors write fields directly, so the colours kept twice, in the widget and in its
 * Gradient, are each assigned by hand. Later changes go through SetColor and SetColorTo, which
 * update the Gradient copy only while an FT8xx controller is selected. The row tables are built on
 * first use and shared afterwards.
 */
#include "designer/widgets/legacy/dgr_ft_gradient_old.h"

#include "designer/core/configure.h"
#include "designer/widgets/legacy/dgr_ft_dial_old.h"

namespace qb::widgets {

// ---- gradient ----

TDgrEveGradientOld::TDgrEveGradientOld() {
  SelColor = Color;
  Shape = bsNoShape;
  Shadow.VOffset = 1;              // visible
  FirstCell().RotateFont = true;   // active
  Restrictions = int64_t(1) << crNoRotation;
  Static_ = false;
  Width = 50, Height = 25;
  MinWidth = MinHeight = 1;
  Tag = 255;
  Gradient.Visible = true;
  // Start and end must match Color and ColorTo below, because plain assignments do not run the
  // setters that would copy them.
  Gradient.StartColor = 0xD17802;
  Gradient.EndColor = 0x472901;
  Gradient.Direction = grLeftTopRightBottom;
  Color = 0xD17802;
  ColorTo = 0x472901;
  // The pressed pair is the normal pair swapped: 0xD17802 to 0x472901 becomes 0x472901 to
  // 0xD17802.
  PressColor = 0x472901;
  Shadow.Color = 0x472901;  // the press colour
  PressColorTo = 0xD17802;
  PressColorEnabled = true;
  // Taken again now that Color has its final value; the copy at the top held the inherited colour.
  SelColor = Color;
  SetFT8xxSoundDefaults(false);
  FPropertySet = OlderPropertySetPart(
      PropertySetFromBytes({0x37, 0x00, 0x00, 0x00, 0x03, 0x70, 0xcc, 0x03, 0x02, 0x00, 0x00, 0x08, 0xfc, 0xff, 0x03}));
}

const TClassInfo& TDgrEveGradientOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveGradientOld;
    TClassInfo c{"TDgrEveGradientOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Brush", "SelBrush", "Color", "SelColor",
                             "Restrictions", "MinWidth", "MinHeight", "Shadow", "ShowHint", "TextCells", "Hint"})
      r.push_back(PackProp(block, name));
    // ParentShowHint is a field of this class and not a pack row, so it splits the pack's names
    // into two loops to keep its place after Hint.
    r.push_back(MakeProp<C, bool>("ParentShowHint", TPropKind::Boolean, &C::ParentShowHint));
    for (const char* name : {"Gradient", "Transparent", "Cursor", "StringData", "Visible", "Layer", "LayerName",
                             "Transparency"})
      r.push_back(PackProp(block, name));
    Append(r, HandlerProps<C>());
    r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::GradientBackup));
    r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
    r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
    Append(r, SoundProps<C>());
    return c;
  }();
  return info;
}

void TDgrEveGradientOld::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
  // With another controller the gradient keeps its start colour, and Color and Gradient.StartColor
  // may then differ.
  if (qb::designer::IsFT8xxController()) PackSet(Gradient.StartColor, Color);
}

void TDgrEveGradientOld::SetColorTo(TColor v) {
  ColorTo = v;
  if (qb::designer::IsFT8xxController()) PackSet(Gradient.EndColor, ColorTo);
}

// ---- sketch ----

TDgrEveSketchOld::TDgrEveSketchOld() {
  Color = clSilver;
  SelColor = Color;
  // The gradient starts switched off, but its two colours are still set, so turning it on shows
  // white and silver.
  Gradient.Visible = false;
  Gradient.StartColor = clWhite;
  Gradient.EndColor = clSilver;
  Shape = bsNoShape;
  Restrictions = int64_t(1) << crNoRotation;
  DrawColor = 0x0000FF;
  ColorTo = clWhite;
  PressColor = 0xE2E2E2;
  PressColorTo = clSilver;
  PressColorEnabled = true;
  Tag = 255;
  MarkVisibleAndActive();
  // Has to come after MarkVisibleAndActive if that call touches the shadow. The PressColor field
  // keeps 0xE2E2E2, so the row and this stored colour differ from the start.
  Shadow.Color = clWhite;  // what the older constructor left there
  Width = 50, Height = 25;
  MinWidth = MinHeight = 1;
  SetFT8xxSoundDefaults(false);
  Static_ = false;
  FPropertySet = OlderPropertySetPart(SketchPropertySet());
}

const TClassInfo& TDgrEveSketchOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveSketchOld;
    // The parent is TFlowchartBlock, unlike the gradient's, and the block rows come from
    // AppendOlderBlockRows instead of a list of names.
    TClassInfo c{"TDgrEveSketchOld", &TFlowchartBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    AppendOlderBlockRows<C>(r);
    r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::GradientBackup));
    r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
    r.push_back(ColorFieldProp<C, TColor>("DrawColor", &C::DrawColor));
    r.push_back(MakeProp<C, int>("ColorFormat", TPropKind::Integer, &C::ColorFormat));
    r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
    r.push_back(MakeProp<C, bool>("Enabled", TPropKind::Boolean, &C::Enabled));
    r.push_back(MakeProp<C, bool>("Clear", TPropKind::Boolean, &C::Clear));
    Append(r, HandlerProps<C>());
    Append(r, SoundProps<C>());
    return c;
  }();
  return info;
}

// Leaves Gradient.StartColor alone, unlike the gradient's SetColor. SetBackColor ends up here as
// well.
void TDgrEveSketchOld::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
}

void TDgrEveSketchOld::SetColorTo(TColor v) {
  ColorTo = v;
  // Only the end colour follows, and only on an FT8xx controller; ColorTo itself is stored in both
  // cases.
  if (qb::designer::IsFT8xxController()) PackSet(Gradient.EndColor, ColorTo);
}

}  // namespace qb::widgets
