// What the captionless touch widgets (box, rounded box, circle, FT8xx clock)
// share: the event and sound group, the colours of the face and of the
// pressed look, the static and visible flags of the generated object, the
// opacity, brush, property-set and visible capabilities, and their rows.
#pragma once

#include <string>

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/widget_base.h"

namespace qb::widgets {

class TTouchWidget : public TWidget<TCustomDiagramBlock>,
                     public TWidgetEvents,
                     public IOvOpacityProperty,
                     public IOvBrushProperty,
                     public IOvPropertySet,
                     public IOvVisibleProperty {
 public:
  using TComponent::Name;  // not the capabilities' names
  bool& StaticFlag() { return FStatic; }

  // PressColor in the pressed look (the screen moving, this block
  // selected), else Color. PressColorEnabled is not asked.
  TColor FaceColor(const TDrawContext& context) const;

  // Opacity
  int GetOpacity() override { return OpacityValue(); }
  void SetOpacity(int v) override { StoreOpacity(v); }
  // Brush: the gradient operations reach the pack's gradient; the others
  // store (SetColor also moves the selection colour).
  bool GetTransparent() override { return Transparent; }
  TColor GetColor() override { return Color; }
  TColor GetColorTo() override { return FColorTo; }
  bool GetPressColorEnabled() override { return FPressColorEnabled; }
  TColor GetPressColor() override { return FPressColor; }
  TColor GetPressColorTo() override { return FPressColorTo; }
  bool GetGradient() override { return Gradient.Visible; }
  TGradientDirection GetGradientDirection() override { return Gradient.Direction; }
  TColor GetGradientStartColor() override { return Gradient.StartColor; }
  TColor GetGradientEndColor() override { return Gradient.EndColor; }
  bool GetGradientBackup() override { return FGradientBackup; }
  void SetTransparent(bool v) override { PackSet(Transparent, v); }
  void SetColor(TColor v) override;
  void SetColorTo(TColor v) override { FColorTo = v; }
  void SetPressColorEnabled(bool v) override { FPressColorEnabled = v; }
  void SetPressColor(TColor v) override { FPressColor = v; }
  void SetPressColorTo(TColor v) override { FPressColorTo = v; }
  void SetGradient(bool v) override { PackSet(Gradient.Visible, v); }
  void SetGradientDirection(TGradientDirection v) override { PackSet(Gradient.Direction, v); }
  void SetGradientStartColor(TColor v) override { PackSet(Gradient.StartColor, v); }
  void SetGradientEndColor(TColor v) override { PackSet(Gradient.EndColor, v); }
  void SetGradientBackup(bool v) override { FGradientBackup = v; }
  // Property set: copied in and out; setting it redraws.
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override;
  // Visible: the flag of the generated object (the block stays shown here).
  bool GetVisible() override { return FVisible; }
  void SetVisible(bool v) override { FVisible = v; }

 protected:
  TTouchWidget() = default;

  // The steps of taking over a legacy twin that every such widget shares,
  // in their order: Name; Left, Top, Width, Height; Tag; Color (the pack's
  // setter: the selection colour stays); Transparent, Transparency; ColorTo
  // (through SetColorTo when asked, else stored); Pen and Gradient whole;
  // GradientBackup, PressColorTo, PressColorEnabled, Static_; the handler
  // names, tones, pitches, volumes and sounds ("Start" becomes "Play", any
  // other value but "Play" and "Stop" "None"); Active from the first text
  // cell, Visible from Shadow.VOffset = 1, PressColor from Shadow.Color;
  // the hint. The older property set is not read.
  template <class TOld>
  void TakeOverLegacy(const TOld& old, bool colorToThroughSetter);

  // A published row of the shared values, for the class C: "ColorTo",
  // "PressColor", "PressColorTo" (through the brush capability), "Opacity",
  // "GradientBackup", "PressColorEnabled", "Static_", "Active", "Visible".
  template <class C>
  static TPropInfo Row(const std::string& name);

  bool FGradientBackup = false;
  TColor FColorTo = clBlack;
  TColor FPressColor = 0xE2E2E2;
  TColor FPressColorTo = clBlack;
  bool FPressColorEnabled = true;
  bool FStatic = false;
  bool FVisible = true;
};

template <class TOld>
void TTouchWidget::TakeOverLegacy(const TOld& old, bool colorToThroughSetter) {
  Name = old.Name;
  Left = old.Left, Top = old.Top, Width = old.Width, Height = old.Height;
  Tag = old.Tag;
  PackSet(Color, old.Color);
  Transparent = old.Transparent;
  Transparency = old.Transparency;
  if (colorToThroughSetter)
    SetColorTo(old.ColorTo);
  else
    FColorTo = old.ColorTo;
  Pen.Assign(old.Pen);
  Gradient.Assign(old.Gradient);
  FGradientBackup = old.GradientBackup;
  FPressColorTo = old.PressColorTo;
  FPressColorEnabled = old.PressColorEnabled;
  FStatic = old.Static_;
  AssignEvents(old);
  NormalizeSoundActions();
  Active = old.ActiveValue();
  FVisible = old.VisibleValue();
  FPressColor = old.Shadow.Color;  // the older format's press colour
  Hint = old.Hint;
}

template <class C>
TPropInfo TTouchWidget::Row(const std::string& name) {
  auto colour = [&name](auto get, auto set) {
    TPropInfo p = AccessorProp<C>(
        name, TPropKind::Integer, [get](C& w) { return TValue::OfInt(get(w)); },
        [set](C& w, const TValue& v) { set(w, TColor(v.Int)); });
    p.Idents = &ColorIdents();
    return p;
  };
  auto flag = [&name](auto get, auto set) {
    return AccessorProp<C>(
        name, TPropKind::Boolean, [get](C& w) { return BoolValue(get(w)); },
        [set](C& w, const TValue& v) { set(w, v.Int != 0); });
  };
  if (name == "ColorTo")
    return colour([](C& w) { return w.GetColorTo(); }, [](C& w, TColor v) { w.SetColorTo(v); });
  if (name == "PressColor")
    return colour([](C& w) { return w.GetPressColor(); }, [](C& w, TColor v) { w.SetPressColor(v); });
  if (name == "PressColorTo")
    return colour([](C& w) { return w.GetPressColorTo(); }, [](C& w, TColor v) { w.SetPressColorTo(v); });
  if (name == "GradientBackup")
    return flag([](C& w) { return w.GetGradientBackup(); }, [](C& w, bool v) { w.SetGradientBackup(v); });
  if (name == "PressColorEnabled")
    return flag([](C& w) { return w.GetPressColorEnabled(); }, [](C& w, bool v) { w.SetPressColorEnabled(v); });
  if (name == "Active") return flag([](C& w) { return w.GetActive(); }, [](C& w, bool v) { w.SetActive(v); });
  if (name == "Visible") return flag([](C& w) { return w.GetVisible(); }, [](C& w, bool v) { w.SetVisible(v); });
  if (name == "Static_") return flag([](C& w) { return w.StaticFlag(); }, [](C& w, bool v) { w.StaticFlag() = v; });
  if (name == "Opacity") {
    return AccessorProp<C>(
        name, TPropKind::Integer, [](C& w) { return TValue::OfInt(w.GetOpacity()); },
        [](C& w, const TValue& v) { w.SetOpacity(int(v.Int)); });
  }
  throw EDiagramError("Property " + name + " does not exist");
}

}  // namespace qb::widgets
