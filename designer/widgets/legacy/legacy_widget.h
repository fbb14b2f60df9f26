// What every widget of a screen written by an older designer version shares.
// Such a widget lives only on the scratch screen of an import, where its
// current twin takes its values over (the twin's Assign). Its own
// properties are plain fields that reading a screen stores and nothing else;
// some values sit in the pack's objects:
//   visible (generated)      Shadow.VOffset = 1 (the setter stores 1 or 0)
//   press colour             Shadow.Color (what the brush capability answers;
//                            the PressColor row exists as well)
//   active                   RotateFont of the first text cell (true without one)
//   maximum caption length   Shadow.HOffset (the captioned ones)
//   inspector rows           12 bytes in an older numbering, never converted
// The capabilities answer over that storage; the setters ask for no redraw
// beyond what the pack's own setters do. A scratch screen is not shown: the
// legacy widgets keep the pack's painting (the older clock alone paints its
// face, as the older designer did).
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "designer/widgets/older_block_rows.h"
#include "designer/widgets/widget_base.h"

namespace qb::widgets {

// Everything but the brush: the legacy label has no brush capability.
template <class TBase>
class TLegacyWidgetCore : public TWidget<TBase>,
                          public TWidgetEvents,
                          public IOvOpacityProperty,
                          public IOvPropertySet,
                          public IOvVisibleProperty {
 public:
  using TComponent::Name;  // not the capabilities' names
  bool GradientBackup = false;
  TColor ColorTo = clBlack;
  TColor PressColor = clBlack;  // the row; the capability answers Shadow.Color
  TColor PressColorTo = clBlack;
  bool PressColorEnabled = true;
  bool Static_ = false;
  bool& StaticFlag() { return Static_; }

  // ---- values kept in the pack's objects ----
  bool VisibleValue() const { return this->Shadow.VOffset == 1; }
  bool ActiveValue() const {
    const TTextCell* cell = this->FirstCellOrNull();
    return cell == nullptr || cell->RotateFont;
  }
  // Shadow.HOffset as an integer (to nearest; a value that is no finite
  // number gives 0, one beyond the integers the nearest end).
  int MaxLengthValue() const {
    const double v = this->Shadow.HOffset;
    if (!std::isfinite(v)) return 0;
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(std::nearbyint(v));
  }

  // Opacity
  int GetOpacity() override { return this->OpacityValue(); }
  void SetOpacity(int v) override { this->StoreOpacity(v); }
  // Property set: the older 12 bytes are copied in and out; no redraw.
  TObjectPropertySet GetPropertySet() override { return this->FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override { this->FPropertySet = OlderPropertySetPart(v); }
  // Visible and active
  bool GetVisible() override { return VisibleValue(); }
  void SetVisible(bool v) override { this->Shadow.VOffset = v ? 1 : 0; }
  bool GetActive() override { return ActiveValue(); }
  void SetActive(bool v) override {
    if (this->TextCells.Count() > 0) this->FirstCell().RotateFont = v;
  }

 protected:
  // What every new legacy widget holds in the pack's objects: visible, and
  // active in a first text cell made for it.
  void MarkVisibleAndActive() {
    this->Shadow.VOffset = 1;
    this->FirstCell().RotateFont = true;
  }
  void SetOlderPropertySet(const TOlderPropertySetBytes& bytes) { this->FPropertySet = OlderPropertySet(bytes); }
};

// A legacy widget with the brush capability over the pack's colours and its
// own fields (the press colour in Shadow.Color).
template <class TBase>
class TLegacyWidget : public TLegacyWidgetCore<TBase>, public IOvBrushProperty {
 public:
  using TComponent::Name;
  // Brush
  bool GetTransparent() override { return this->Transparent; }
  TColor GetColor() override { return this->Color; }
  TColor GetColorTo() override { return this->ColorTo; }
  bool GetPressColorEnabled() override { return this->PressColorEnabled; }
  TColor GetPressColor() override { return this->Shadow.Color; }
  TColor GetPressColorTo() override { return this->PressColorTo; }
  bool GetGradient() override { return this->Gradient.Visible; }
  TGradientDirection GetGradientDirection() override { return this->Gradient.Direction; }
  TColor GetGradientStartColor() override { return this->Gradient.StartColor; }
  TColor GetGradientEndColor() override { return this->Gradient.EndColor; }
  bool GetGradientBackup() override { return this->GradientBackup; }
  void SetTransparent(bool v) override { this->PackSet(this->Transparent, v); }
  // The pack's colour (a class whose older version also moved the selection
  // colour says so).
  void SetColor(TColor v) override { this->PackSet(this->Color, v); }
  void SetColorTo(TColor v) override { this->ColorTo = v; }
  void SetPressColorEnabled(bool v) override { this->PressColorEnabled = v; }
  void SetPressColor(TColor v) override { this->Shadow.Color = v; }
  void SetPressColorTo(TColor v) override { this->PressColorTo = v; }
  void SetGradient(bool v) override { this->PackSet(this->Gradient.Visible, v); }
  void SetGradientDirection(TGradientDirection v) override { this->PackSet(this->Gradient.Direction, v); }
  void SetGradientStartColor(TColor v) override { this->PackSet(this->Gradient.StartColor, v); }
  void SetGradientEndColor(TColor v) override { this->PackSet(this->Gradient.EndColor, v); }
  void SetGradientBackup(bool v) override { this->GradientBackup = v; }
};

// The own rows every legacy touch widget but the clock starts with:
// OnUp ... OnPress, GradientBackup, ColorTo, PressColor, PressColorTo,
// PressColorEnabled, Static_ (plain fields).
template <class C>
void AppendLegacyTouchRows(std::vector<TPropInfo>& r) {
  Append(r, HandlerProps<C>());
  r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::GradientBackup));
  r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
  r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
  r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
  r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
  r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
}

}  // namespace qb::widgets
