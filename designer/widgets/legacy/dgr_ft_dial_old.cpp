/*
 * Sets the starting state and builds the property rows of four widgets for older screens. Each
 * constructor runs a shared template first and then overwrites or adds to what it stored, so the
 * order of those assignments counts. Each StaticClassInfo fills its row table once, from the
 * pack's rows plus rows bound to the widget's fields, and returns the same object from then on.
 * The four SetColor methods carry the selection colour along with the colour.
 */
#include "designer/widgets/legacy/dgr_ft_dial_old.h"

#include "designer/widgets/widget_base.h"

namespace qb::widgets {

namespace {

// The inspector rows of the current classes, whose first 12 bytes the
// legacy ones carry.
TPropertySetBytes DialBytes() { return {0x0f, 0x10, 0x00, 0x80, 0x07, 0x10, 0xc4, 0x03, 0x00, 0x00, 0x00, 0x0a, 0xfc, 0xff, 0x03}; }
TPropertySetBytes GaugeBytes() { return {0x0f, 0x10, 0x00, 0x80, 0x07, 0x10, 0xc4, 0x03, 0x00, 0x00, 0x8e, 0x0f, 0xfc, 0xff, 0x03}; }
TPropertySetBytes SliderBytes() { return {0x37, 0x10, 0x00, 0x00, 0x07, 0x10, 0xf4, 0x03, 0x00, 0x00, 0x08, 0x0a, 0xfc, 0xff, 0x03}; }
TPropertySetBytes ScrollBarBytes() { return {0x37, 0x10, 0x00, 0x00, 0x07, 0x10, 0xd4, 0x03, 0x00, 0x00, 0x18, 0x0a, 0xfc, 0xff, 0x03}; }

// The pack rows every one of the four starts with, up to Hint (the gauge
// puts Hint before TextCells).
void AppendPackRows(std::vector<TPropInfo>& r, bool hintFirst) {
  const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
  // Rows land in the table in the order of this list, so a name moved here moves in the tables of
  // all four classes.
  for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Brush", "SelBrush", "Color", "SelColor", "Pen",
                           "Restrictions", "MinWidth", "MinHeight", "Transparent", "Shadow", "Cursor", "Visible",
                           "Layer", "LayerName", "Transparency", "ShowHint"})
    r.push_back(PackProp(block, name));
  if (hintFirst) {
    r.push_back(PackProp(block, "Hint"));
    r.push_back(PackProp(block, "TextCells"));
  } else {
    r.push_back(PackProp(block, "TextCells"));
    r.push_back(PackProp(block, "Hint"));
  }
}

// A template because each row is bound to a member of the concrete class C. PressColorEnabled is
// left out: the dial and the gauge add it right after these rows, while the slider and the scroll
// bar get it from AppendTrackRows.
template <class C>
void AppendPressRows(std::vector<TPropInfo>& r) {
  r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
  r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
  r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
}

// Only the slider and the scroll bar use this. The explicit template arguments matter for
// inherited fields such as Value: the type of &C::Value names the base that declares it, so
// deduction would not yield C.
template <class C>
void AppendTrackRows(std::vector<TPropInfo>& r) {
  r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::GradientBackup));
  r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
  r.push_back(MakeProp<C, bool>("Flat", TPropKind::Boolean, &C::Flat));
  r.push_back(MakeProp<C, double>("Value", TPropKind::Float, &C::Value));
  r.push_back(MakeProp<C, uint16_t>("Range", TPropKind::Integer, &C::Range));
  r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
  r.push_back(ColorFieldProp<C, TColor>("BackColor", &C::BackColor));
}

// What the four constructors share after the pack's own: the press colour
// in the shadow, visible and active, no rotation, pen black, no static,
// sounds without actions.
template <class W>
void CommonOld(W& w) {
  w.Shadow.Color = 0xFEC67A;
  w.Tag = 255;
  w.Shape = bsNoShape;
  w.Pen.Color = clBlack;
  w.Static_ = false;
  w.PressColorEnabled = true;
  w.SetFT8xxSoundDefaults(false);
}

// The dial and the gauge: a round 70 x 70 block, side handles hidden.
// The protected steps (visible and active, the inspector rows) stay with
// the constructors.
template <class W>
void RoundOld(W& w) {
  CommonOld(w);
  w.Color = 0xD17802;
  // Has to follow the line above, or the selection colour would keep the colour from before.
  w.SelColor = w.Color;
  // This sets the field behind the PressColor row only; Shadow.Color keeps the 0xFEC67A that
  // CommonOld stored.
  w.PressColor = 0xFF0000;
  // The cr constants are bit positions, not masks. The 64-bit one keeps the shift as wide as the
  // set it is stored in.
  w.Restrictions = (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  w.Width = 70, w.Height = 70;
  w.MinWidth = w.MinHeight = 30;
  HideSideHandles(w);
}

}  // namespace

// ---- dial ----

TDgrEveDialOld::TDgrEveDialOld() {
  RoundOld(*this);
  MarkVisibleAndActive();
  // The full byte set is decoded first and then cut down by OlderPropertySetPart, so FPropertySet
  // holds the reduced set and not the one DialBytes spells out.
  FPropertySet = OlderPropertySetPart(PropertySetFromBytes(DialBytes()));
}

const TClassInfo& TDgrEveDialOld::StaticClassInfo() {
  // The lambda runs on the first call only, and C++ guards that initialisation between threads.
  // The reference stays valid for later callers, so the table must be complete before the lambda
  // returns.
  static const TClassInfo info = [] {
    using C = TDgrEveDialOld;
    TClassInfo c{"TDgrEveDialOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    AppendPackRows(r, false);
    r.push_back(MakeProp<C, double>("Value", TPropKind::Float, &C::Value));
    r.push_back(MakeProp<C, bool>("Flat", TPropKind::Boolean, &C::Flat));
    AppendPressRows<C>(r);
    r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
    Append(r, HandlerProps<C>());
    Append(r, SoundProps<C>());
    return c;
  }();
  return info;
}

// A selection colour chosen earlier is lost here: after SetColor(0xD17802) SelColor is 0xD17802
// too, whatever it was before.
void TDgrEveDialOld::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
}

// ---- gauge ----

TDgrEveGaugeOld::TDgrEveGaugeOld() {
  RoundOld(*this);
  MarkVisibleAndActive();
  FPropertySet = OlderPropertySetPart(PropertySetFromBytes(GaugeBytes()));
}

const TClassInfo& TDgrEveGaugeOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveGaugeOld;
    TClassInfo c{"TDgrEveGaugeOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    // True puts Hint ahead of TextCells; the other three classes pass false.
    AppendPackRows(r, true);
    r.push_back(MakeProp<C, uint8_t>("MajorTick", TPropKind::Integer, &C::MajorTick));
    r.push_back(MakeProp<C, uint8_t>("MinorTick", TPropKind::Integer, &C::MinorTick));
    r.push_back(MakeProp<C, double>("Value", TPropKind::Float, &C::Value));
    r.push_back(MakeProp<C, uint16_t>("Range", TPropKind::Integer, &C::Range));
    r.push_back(MakeProp<C, bool>("TicksVisible", TPropKind::Boolean, &C::TicksVisible));
    r.push_back(MakeProp<C, bool>("Flat", TPropKind::Boolean, &C::Flat));
    r.push_back(MakeProp<C, bool>("NoBG", TPropKind::Boolean, &C::NoBG));
    r.push_back(MakeProp<C, bool>("NoPTR", TPropKind::Boolean, &C::NoPTR));
    AppendPressRows<C>(r);
    r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
    Append(r, HandlerProps<C>());
    Append(r, SoundProps<C>());
    return c;
  }();
  return info;
}

void TDgrEveGaugeOld::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
}

// ---- slider ----

TDgrEveSliderOld::TDgrEveSliderOld() {
  CommonOld(*this);
  Color = 0x472901;
  // Repeats the initialiser in TLegacyTrack, as does the thumb colour below. A new default set
  // only there would be overwritten here.
  BackColor = 0xD17802;
  ThumbColor = clWhite;
  // The same value CommonOld put in Shadow.Color, so the row and the stored press colour start out
  // equal.
  PressColor = 0xFEC67A;
  SelColor = Color;
  MarkVisibleAndActive();
  // Without the crKeepRatio bit that the round pair sets, since the block starts as a 100 x 8
  // strip.
  Restrictions = int64_t(1) << crNoRotation;
  RotationStep = 90;
  Width = 100, Height = 8;
  MinWidth = MinHeight = 5;
  // Needs the block's handles to exist already, with at least two of them. The scroll bar leaves
  // its handles as they are.
  Handles[1].RotateStyle = hrRotate;
  FPropertySet = OlderPropertySetPart(PropertySetFromBytes(SliderBytes()));
}

const TClassInfo& TDgrEveSliderOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveSliderOld;
    TClassInfo c{"TDgrEveSliderOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    AppendPackRows(r, false);
    AppendTrackRows<C>(r);
    Append(r, HandlerProps<C>());
    Append(r, SoundProps<C>());
    // Sits between the sound rows and the press rows, which is why AppendTrackRows does not add
    // the press rows itself.
    r.push_back(ColorFieldProp<C, TColor>("ThumbColor", &C::ThumbColor));
    AppendPressRows<C>(r);
    return c;
  }();
  return info;
}

void TDgrEveSliderOld::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
}

// ---- scroll bar ----

TDgrEveScrollBarOld::TDgrEveScrollBarOld() {
  CommonOld(*this);
  Color = clWhite;
  BackColor = 0xD17802;
  PressColor = 0xFEC67A;
  // Taken after Color became white, so both start out white.
  SelColor = Color;
  MarkVisibleAndActive();
  Restrictions = int64_t(1) << crNoRotation;
  RotationStep = 90;
  Width = 100, Height = 8;
  MinWidth = MinHeight = 5;
  // Size and Range are not set in this constructor; they keep their initialisers, 40 and 100.
  FPropertySet = OlderPropertySetPart(PropertySetFromBytes(ScrollBarBytes()));
}

const TClassInfo& TDgrEveScrollBarOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveScrollBarOld;
    TClassInfo c{"TDgrEveScrollBarOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    AppendPackRows(r, false);
    AppendTrackRows<C>(r);
    // The one row the slider lacks; in turn ThumbColor, which both classes inherit, has no row
    // here.
    r.push_back(MakeProp<C, uint16_t>("Size", TPropKind::Integer, &C::Size));
    Append(r, HandlerProps<C>());
    Append(r, SoundProps<C>());
    AppendPressRows<C>(r);
    return c;
  }();
  return info;
}

void TDgrEveScrollBarOld::SetColor(TColor v) {
  PackSet(Color, v);
  SelColor = v;
}

}  // namespace qb::widgets
