/*
 * Describes the diagram's settings as lists of named properties and holds the snapping and unit
 * arithmetic behind them. Each StaticClassInfo builds its list once, on first use, from field
 * pointers or, where there is no plain field, from getter and setter functions. DiagramProperties
 * puts the diagram's own list together for TatDiagram::StaticClassInfo, with the snap grid, page
 * settings and rulers as nested objects and the layers as a collection. The ruler settings keep no
 * values of their own but read and write the rulers of the diagram they belong to.
 */
#include "designer/diagram/diagram_settings.h"

#include <cmath>

#include "designer/diagram/diagram.h"

namespace qb::diagram {

namespace {

// Works on its own copy of the property, so calls can be nested around MakeProp and EnumProp.
// HasDefault must be set along with the value, since a default of 0 is a real one.
TPropInfo WithDefault(TPropInfo p, int64_t value) {
  p.HasDefault = true;
  p.Default = value;
  return p;
}

template <class C>
TPropInfo BoolProp(const std::string& name, bool C::*field, bool def) {
  return WithDefault(MakeProp(name, TPropKind::Boolean, field), def);
}

// A place the mouse gives is a whole pixel of the screen, at any zoom (the
// grid's steps are whole pixels too when it is active).
double Snap(double value, double step, bool active) {
  // Infinities and NaN pass through unchanged, so a caller still sees them.
  if (!std::isfinite(value)) return value;
  // A step that is zero, negative or not finite counts as no grid, which also avoids the division
  // by zero below.
  if (!active || !std::isfinite(step) || step <= 0) return std::nearbyint(value);
  // Rounds to the nearest grid line: with a step of 8, 13 is 1.625 steps and becomes 16. Under the
  // default rounding mode a tie goes to the even line, so 12 (1.5 steps) and 20 (2.5 steps) both
  // become 16.
  return std::nearbyint(value / step) * step;
}

}  // namespace

const TEnumInfo& GridStyleInfo() {
  // As a function-local static this is built on the first call and stays at one address, so a
  // property list may refer to it even when that list is built during start-up. The other tables
  // below work the same way.
  static const TEnumInfo i{"TGridStyle", {"gsDots", "gsLines", "gsRuler"}};
  return i;
}
const TEnumInfo& PageOrientationInfo() {
  static const TEnumInfo i{"TPageOrientation", {"dpoPortrait", "dpoLandscape"}};
  return i;
}
const TEnumInfo& MeasUnitInfo() {
  static const TEnumInfo i{"TDiagramMeasUnit", {"duPixels", "duCentimeters", "duMillimeters", "duInches"}};
  return i;
}
const TEnumInfo& HandlesStyleInfo() {
  static const TEnumInfo i{"THandlesStyle", {"hsClassic", "hsVisio"}};
  return i;
}
const TEnumInfo& KeyActionsInfo() {
  static const TEnumInfo i{"TKeyActions", {"kaEscape", "kaMove", "kaResize", "kaDelete", "kaSelect"}};
  return i;
}

namespace {

double PixelsPerUnit(TDiagramMeasUnit unit) {
  switch (unit) {
    case duPixels: return 1;
    case duCentimeters: return 96 / 2.54;
    case duMillimeters: return 96 / 25.4;
    case duInches: return 96;
  }
  // Reached only by a value outside the enumeration, which is then treated as pixels.
  return 1;
}

}  // namespace

// The two conversions are inverses through the same factor: 96 pixels are 25.4 millimetres, and
// 25.4 millimetres are 96 pixels again, apart from floating-point rounding.
double PixelsToUnit(double pixels, TDiagramMeasUnit unit) { return pixels / PixelsPerUnit(unit); }
double UnitToPixels(double value, TDiagramMeasUnit unit) { return value * PixelsPerUnit(unit); }

// ---- snap grid ------------------------------------------------------------------

const TClassInfo& TSnapGrid::StaticClassInfo() {
  static const TClassInfo info{"TSnapGrid", nullptr,
                               {BoolProp("Active", &TSnapGrid::Active, false),
                                BoolProp("Visible", &TSnapGrid::Visible, false),
                                WithDefault(EnumProp(MakeProp("Style", TPropKind::Enum, &TSnapGrid::Style), GridStyleInfo()), gsDots),
                                MakeProp("SizeX", TPropKind::Float, &TSnapGrid::SizeX),
                                MakeProp("SizeY", TPropKind::Float, &TSnapGrid::SizeY),
                                MakeObjectProp("Pen", &TSnapGrid::Pen)}};
  return info;
}

// Copies field by field when the source is also a snap grid; any other type is left to the base
// class. A field added to the class has to be added here too, or copies will miss it.
void TSnapGrid::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TSnapGrid*>(&source)) {
    Active = s->Active, Visible = s->Visible, Style = s->Style, SizeX = s->SizeX, SizeY = s->SizeY;
    Pen.Assign(s->Pen);
    return;
  }
  TPersistent::Assign(source);
}

// SizeX and SizeY are separate steps, so the grid need not be square, but one Active switch
// governs both directions.
double TSnapGrid::SnapX(double x) const { return Snap(x, SizeX, Active); }
double TSnapGrid::SnapY(double y) const { return Snap(y, SizeY, Active); }

// ---- page settings ----------------------------------------------------------------

const TClassInfo& TDiagramPageSettings::StaticClassInfo() {
  using P = TDiagramPageSettings;
  static const TClassInfo info{
      "TDiagramPageSettings", nullptr,
      {WithDefault(EnumProp(MakeProp("Orientation", TPropKind::Enum, &P::Orientation), PageOrientationInfo()), dpoPortrait),
       MakeProp("PaperName", TPropKind::String, &P::PaperName), MakeProp("PaperWidth", TPropKind::Float, &P::PaperWidth),
       MakeProp("PaperHeight", TPropKind::Float, &P::PaperHeight)}};
  return info;
}

void TDiagramPageSettings::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TDiagramPageSettings*>(&source)) {
    Orientation = s->Orientation, PaperName = s->PaperName, PaperWidth = s->PaperWidth, PaperHeight = s->PaperHeight;
    return;
  }
  TPersistent::Assign(source);
}

// ---- layers -------------------------------------------------------------------------

const TClassInfo& TDiagramLayer::StaticClassInfo() {
  static const TClassInfo info{"TDiagramLayer", nullptr,
                               {MakeProp("Name", TPropKind::String, &TDiagramLayer::Name),
                                BoolProp("Visible", &TDiagramLayer::Visible, true),
                                BoolProp("Enabled", &TDiagramLayer::Enabled, true)}};
  return info;
}

void TDiagramLayer::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TDiagramLayer*>(&source)) {
    Name = s->Name, Visible = s->Visible, Enabled = s->Enabled;
    return;
  }
  TPersistent::Assign(source);
}

// ---- rulers ---------------------------------------------------------------------------

const TClassInfo& TDiagramRulerSettings::StaticClassInfo() {
  using R = TDiagramRulerSettings;
  // The properties are filled in by hand because the values live in the diagram and there is no
  // member field to point at. The defaults, hidden and 20 pixels, repeat the initial values of
  // TDiagramRuler.
  static const TClassInfo info = [] {
    TClassInfo c{"TDiagramRuler", nullptr, {}};
    TPropInfo visible;
    visible.Name = "Visible";
    visible.Kind = TPropKind::Boolean;
    visible.HasDefault = true;
    visible.Default = 0;
    visible.Get = [](const TPersistent& o) { return TValue::OfInt(static_cast<const R&>(o).Visible()); };
    visible.Set = [](TPersistent& o, const TValue& v) { static_cast<R&>(o).SetVisible(v.Int != 0); };
    TPropInfo size;
    size.Name = "Size";
    size.Kind = TPropKind::Integer;
    size.HasDefault = true;
    size.Default = 20;
    size.Get = [](const TPersistent& o) { return TValue::OfInt(static_cast<const R&>(o).Size()); };
    size.Set = [](TPersistent& o, const TValue& v) { static_cast<R&>(o).SetSize(int(v.Int)); };
    c.Props = {visible, size};
    return c;
  }();
  return info;
}

void TDiagramRulerSettings::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TDiagramRulerSettings*>(&source)) {
    // Each setter stores a whole ruler in the diagram and requests a paint, so one assignment
    // makes two requests unless the diagram is painting.
    SetVisible(s->Visible());
    SetSize(s->Size());
    return;
  }
  TPersistent::Assign(source);
}

bool TDiagramRulerSettings::Visible() const { return FTop ? FDiagram.TopRuler().Visible : FDiagram.LeftRuler().Visible; }
int TDiagramRulerSettings::Size() const { return FTop ? FDiagram.TopRuler().Size : FDiagram.LeftRuler().Size; }

void TDiagramRulerSettings::SetVisible(bool value) {
  // Changes a copy and hands it back whole, so the size is kept and the change goes through the
  // diagram's setter, which requests the paint. Writing to the ruler directly would skip that.
  // SetSize does the same and keeps the visibility.
  TDiagramRuler r = FTop ? FDiagram.TopRuler() : FDiagram.LeftRuler();
  r.Visible = value;
  FTop ? FDiagram.SetTopRuler(r) : FDiagram.SetLeftRuler(r);
}

void TDiagramRulerSettings::SetSize(int value) {
  TDiagramRuler r = FTop ? FDiagram.TopRuler() : FDiagram.LeftRuler();
  r.Size = value;
  FTop ? FDiagram.SetTopRuler(r) : FDiagram.SetLeftRuler(r);
}

// ---- the diagram's list ---------------------------------------------------------------

std::vector<TPropInfo> DiagramProperties() {
  using D = TatDiagram;
  TPropInfo color = MakeProp("Color", TPropKind::Integer, &D::Color);
  color.Idents = &ColorIdents();
  TPropInfo zoom;
  zoom.Name = "Zoom";
  zoom.Kind = TPropKind::Integer;
  zoom.HasDefault = true;
  zoom.Default = 100;
  // Reads the picked zoom, not the drawn one: after a fit to 63 with 100 picked, the property
  // gives 100. Setting it goes through SetZoom, which limits the value to 1 to 5000 and ends the
  // fit.
  zoom.Get = [](const TPersistent& o) { return TValue::OfInt(static_cast<const D&>(o).PickedZoom()); };
  zoom.Set = [](TPersistent& o, const TValue& v) { static_cast<D&>(o).SetZoom(int(v.Int)); };
  TPropInfo layers;
  layers.Name = "Layers";
  layers.Kind = TPropKind::Collection;
  // Hands out the diagram's own collection, not a copy, so changes made through the property act
  // on the diagram's layers at once.
  layers.Items = [](TPersistent& o) { return &static_cast<D&>(o).Layers; };
  TPropInfo topRuler;
  topRuler.Name = "TopRuler";
  topRuler.Kind = TPropKind::Object;
  topRuler.Object = [](TPersistent& o) -> TPersistent* { return &static_cast<D&>(o).TopRulerSettings; };
  // The copy takes over the object kind; the name and the accessor must both be replaced, or this
  // entry would lead to the top ruler.
  TPropInfo leftRuler = topRuler;
  leftRuler.Name = "LeftRuler";
  leftRuler.Object = [](TPersistent& o) -> TPersistent* { return &static_cast<D&>(o).LeftRulerSettings; };
  // The defaults given here repeat the initial values in the class, and the 100 for Zoom matches
  // the initial scale of 1. A changed initial value needs the same change here, or a new diagram
  // would no longer agree with its stated defaults.
  return {color,
          MakeObjectProp("SnapGrid", &D::SnapGrid),
          leftRuler,
          topRuler,
          zoom,
          MakeProp("ActiveLayers", TPropKind::String, &D::ActiveLayers),
          layers,
          WithDefault(EnumProp(MakeProp("KeyActions", TPropKind::Set, &D::KeyActions), KeyActionsInfo()), kAllKeyActions),
          WithDefault(EnumProp(MakeProp("HandlesStyle", TPropKind::Enum, &D::HandlesStyle), HandlesStyleInfo()), hsClassic),
          BoolProp("CanMoveOutOfBounds", &D::CanMoveOutOfBounds, true),
          WithDefault(EnumProp(MakeProp("MeasUnit", TPropKind::Enum, &D::MeasUnit), MeasUnitInfo()), duPixels),
          BoolProp("WheelZoom", &D::WheelZoom, false),
          WithDefault(MakeProp("WheelZoomIncrement", TPropKind::Integer, &D::WheelZoomIncrement), 10),
          WithDefault(MakeProp("WheelZoomMin", TPropKind::Integer, &D::WheelZoomMin), 10),
          WithDefault(MakeProp("WheelZoomMax", TPropKind::Integer, &D::WheelZoomMax), 500),
          BoolProp("LiveDrag", &D::LiveDrag, false),
          BoolProp("ShowHint", &D::ShowHint, false),
          MakeObjectProp("PageSettings", &D::PageSettings)};
}

}  // namespace qb::diagram
