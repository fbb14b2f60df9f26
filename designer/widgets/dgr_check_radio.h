// The check box and the radio button of a screen: a square box (a circle)
// with an optional check mark (dot) and a one-line caption beside it. Both
// size themselves to their caption in the layout step, draw the box and
// the mark in the block step and the caption in the text area beside the
// box. They share everything but the mark, the corner settings of the box
// and a few setters' redraws.
//
// The two justify their caption oppositely for the same TextAlign: the
// check box left-justifies it with the box at the left (_taLeft), the radio
// button right-justifies it there. Kept as the screens expect it.
#pragma once

#include <string>

#include "designer/diagram/drawer.h"
#include "designer/widgets/dgr_check_radio_parts.h"
#include "designer/widgets/widget_base.h"

namespace qb::widgets {

class TDgrCheckBoxOld;
class TDgrRadioButtonOld;

class TCheckRadioWidget : public TWidget<TCustomDiagramBlock>,
                          public TWidgetEvents,
                          public IOvOpacityProperty,
                          public IOvBackColorProperty,
                          public IOvCheckedProperty,
                          public IOvTextProperty,
                          public IOvBrushProperty,
                          public IOvPenProperty,
                          public IOvBoundsProperty,
                          public IOvPropertySet,
                          public IOvVisibleProperty {
 public:
  using TComponent::Name;

  // ---- painting ----
  // Draws the caption cell in the text area: the block less a Height-wide
  // strip at the box's side (at the right for any TextAlign but _taLeft),
  // plainly when the caption font does not scale; afterwards smoothly.
  void PaintTextCells(TDrawContext& context) override;
  // The box's square: at the left for _taLeft, at the right for _taRight;
  // false for any other TextAlign (no box, no mark).
  bool BoxSquare(TDrawRect& square) const;

  // Opacity
  int GetOpacity() override { return OpacityValue(); }
  void SetOpacity(int v) override { StoreOpacity(v); }
  // Back colour
  TColor GetBackColor() override { return FBackColor; }
  // Checked: redraws.
  bool GetChecked() override { return FChecked; }
  void SetChecked(bool v) override {
    FChecked = v;
    Redraw();
  }
  // Text: the caption and its font are the first text cell's.
  std::string GetCaption() override { return FirstCellOrNull() ? FirstCellOrNull()->Text : std::string(); }
  int GetMaxLength() override { return FMaxLength; }
  TTextAlignment GetTextAlign() override { return TTextAlignment(FTextAlign); }
  std::string GetFontName() override { return CaptionFont().Name; }
  TColor GetFontColor() override { return CaptionFont().Color; }
  int GetFontSize() override { return CaptionFont().Size; }
  uint8_t GetStartChar() override { return FStartChar; }
  uint8_t GetEndChar() override { return FEndChar; }
  TFontStyles GetFontStyle() override { return CaptionFont().Style; }
  bool GetSystemFont() override { return FSystemFont; }
  void SetMaxLength(int v) override { FMaxLength = v; }
  void SetTextAlign(TTextAlignment v) override {
    FTextAlign = v;
    Redraw();
  }
  void SetFontName(const std::string& v) override { FirstCell().Font.Name = v; }
  void SetFontColor(TColor v) override { FirstCell().Font.Color = v; }
  void SetFontSize(int v) override { FirstCell().Font.Size = v; }
  void SetStartChar(uint8_t v) override { FStartChar = v; }
  void SetEndChar(uint8_t v) override { FEndChar = v; }
  // The style also goes to the block's font; redraws.
  void SetFontStyle(TFontStyles v) override {
    FirstCell().Font.Style = v;
    Font.Style = v;
    Redraw();
  }
  void SetSystemFont(bool v) override { FSystemFont = v; }
  // Brush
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
  // Colour and selection colour.
  void SetColor(TColor v) override {
    PackSet(Color, v);
    SelColor = v;
  }
  void SetColorTo(TColor v) override { FColorTo = v; }
  void SetPressColorEnabled(bool v) override { FPressColorEnabled = v; }
  void SetPressColor(TColor v) override { FPressColor = v; }
  void SetPressColorTo(TColor v) override { FPressColorTo = v; }
  void SetGradient(bool v) override { PackSet(Gradient.Visible, v); }
  void SetGradientDirection(TGradientDirection v) override { PackSet(Gradient.Direction, v); }
  void SetGradientStartColor(TColor v) override { PackSet(Gradient.StartColor, v); }
  void SetGradientEndColor(TColor v) override { PackSet(Gradient.EndColor, v); }
  void SetGradientBackup(bool v) override { FGradientBackup = v; }
  // Pen
  int GetPenWidth() override { return Pen.Width; }
  TColor GetPenColor() override { return Pen.Color; }
  void SetPenWidth(int v) override { PackSet(Pen.Width, v); }
  void SetPenColor(TColor v) override { PackSet(Pen.Color, v); }
  void SetPenStyle(TPenStyle v) override { PackSet(Pen.Style, v); }
  // Bounds (the width setter: see the classes)
  double GetLeft() override { return Left; }
  double GetTop() override { return Top; }
  double GetWidth() override { return Width; }
  double GetHeight() override { return Height; }
  void SetLeft(double v) override { PackSet(Left, v); }
  void SetTop(double v) override { PackSet(Top, v); }
  void SetHeight(double v) override { PackSet(Height, v); }
  // Property set: copied; setting it redraws.
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override {
    FPropertySet = v;
    Redraw();
  }
  // Visible: the flag of the generated object (the block stays shown here).
  bool GetVisible() override { return FVisible; }
  void SetVisible(bool v) override { FVisible = v; }

  bool& StaticFlag() { return FStatic; }

 protected:
  // The construction steps both share: the caption cell "Text" (size 8,
  // no word wrap, centred vertically, justified as given), 50 by 16, no
  // rotation and the ratio kept, the side handles hidden, the flags, the
  // hint, the character range and, on FT8xx, "Roboto" 10, the system font
  // and the sounds; TextAlign _taLeft, Checked, Tag 255, silver with a
  // white-to-silver gradient (off on FT8xx).
  void Construct(TAlignment captionAlignment, const std::string& hint);
  // Takes over what both legacy twins keep alike (see the classes' Assign).
  template <class TOld>
  void TakeOver(const TOld& old);
  // The published rows both share before their own ones (Tag ... Checked)
  // and after them (SystemFont, the sounds, Visible ... Opacity).
  template <class C>
  static void AppendLeadingRows(std::vector<TPropInfo>& r);
  template <class C>
  static void AppendTrailingRows(std::vector<TPropInfo>& r);
  // The drawer's pen for an outline: the block's width and colour, the
  // block's transparency, or none (transparency 100) when the style is
  // clear; `forceVisible` keeps it shown whatever the style.
  TDrawerPen OutlinePen(bool forceVisible) const;
  // The drawer's brush for a fill: the gradient's colours when it is on,
  // else `solid`; clear when Transparent.
  TDrawerBrush FillBrush(TColor solid, bool gradient) const;

  TColor FBackColor = clBlack;
  TColor FColorTo = clBlack;
  TColor FPressColor = 0xE2E2E2;
  TColor FPressColorTo = clBlack;
  bool FPressColorEnabled = true;
  bool FGradientBackup = false;
  bool FStatic = false;
  bool FVisible = true;
  bool FChecked = true;
  bool FSystemFont = false;
  uint8_t FStartChar = 32, FEndChar = 127;
  uint8_t FTextAlign = _taLeft;
  int FMaxLength = 0;
};

class TDgrCheckBox : public TCheckRadioWidget, public IOvCornerRadiusProperty {
 public:
  using TComponent::Name;
  TDgrCheckBox();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrCheckBoxOld and converts it; anything else is refused
  // with the conversion error.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override { return qb::designer::_otCheckBox; }
  static TObjectPropertySet PropertySetOther();
  static TObjectPropertySet PropertySetFT8xx();

  // Sizes the block to its caption: b = 2 CornerRadius + 4; MinWidth =
  // max(b, round(caption width + Height) + 4), MinHeight = max(b,
  // round(caption height) + 2, 8); Height grows to MinHeight, Width is
  // MinWidth. The caption is justified to the box's side.
  void layout(TextMeasurer& measurer) override;
  // The box (rounded by CornerRadius when Rounded) in the gradient or in
  // Color (PressColor in the pressed look), then the check mark: two
  // strokes Height / 8 wide in the pen colour, shown even with a clear pen.
  void PaintBlock(TDrawContext& context) override;
  // A rectangle over the block rounded by CornerRadius (whatever Rounded).
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) override;

  // The width follows the caption: setting it does nothing.
  void SetWidth(double) override {}
  void SetBackColor(TColor v) override { FBackColor = v; }
  // Stored unchanged (line breaks kept); redraws.
  void SetCaption(const std::string& v) override {
    FirstCell().Text = v;
    Redraw();
  }
  // Corner radius
  int GetCornerRadius() override { return FCornerRadius; }
  void SetCornerRadius(int v) override {
    FCornerRadius = v;
    Redraw();
  }
  bool GetRounded() override { return FRounded; }
  void SetRounded(bool v) override {
    FRounded = v;
    Redraw();
  }

 private:
  int FCornerRadius = 3;
  bool FRounded = true;
};

class TDgrRadioButton : public TCheckRadioWidget {
 public:
  using TComponent::Name;
  TDgrRadioButton();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrRadioButtonOld and converts it; anything else is refused.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override { return qb::designer::_otRadioButton; }
  static TObjectPropertySet PropertySetOther();
  static TObjectPropertySet PropertySetFT8xx();

  // MinWidth = round(caption width + Height + 4), MinHeight =
  // round(caption height); Height grows to MinHeight (never shrinks), Width
  // is MinWidth. The caption is justified away from the circle.
  void layout(TextMeasurer& measurer) override;
  // The circle in BackColor (PressColor in the pressed look), then the dot
  // inset by Height / 5 in the gradient or Color, outlined even with a
  // clear pen.
  void PaintBlock(TDrawContext& context) override;
  // An ellipse over the block.
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) override;

  void SetWidth(double v) override { PackSet(Width, v); }
  void SetBackColor(TColor v) override {
    FBackColor = v;
    Redraw();
  }
  // Stored unchanged; no redraw.
  void SetCaption(const std::string& v) override { FirstCell().Text = v; }
};

// ---- templates ---------------------------------------------------------------------------

template <class TOld>
void TCheckRadioWidget::TakeOver(const TOld& old) {
  Name = old.Name;
  Left = old.Left, Top = old.Top, Width = old.Width, Height = old.Height;
  Tag = old.Tag;
  Color = old.Color;
  Transparent = old.Transparent;
  Transparency = old.Transparency;
  FColorTo = old.ColorTo;
  Pen.Assign(old.Pen);
  Gradient.Assign(old.Gradient);
  TextCells.AssignItems(old.TextCells);
  Font.Assign(old.Font);
  FBackColor = old.BackColor;
  FChecked = old.Checked;
  FTextAlign = old.TextAlign;
  FSystemFont = old.SystemFont;
  FGradientBackup = old.GradientBackup;
  FPressColorTo = old.PressColorTo;
  FPressColorEnabled = old.PressColorEnabled;
  FStartChar = old.StartChar, FEndChar = old.EndChar;
  FStatic = old.Static_;
  AssignEvents(old);
  NormalizeSoundActions();
  Active = old.ActiveValue();
  FVisible = old.VisibleValue();
  FPressColor = old.Shadow.Color;  // the older format's press colour
  FMaxLength = old.MaxLengthValue();
  Hint = old.Hint;
}

template <class C>
void TCheckRadioWidget::AppendLeadingRows(std::vector<TPropInfo>& r) {
  const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
  for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Gradient", "Font", "Color", "Pen", "Restrictions",
                           "MinWidth", "MinHeight", "Transparent", "Layer", "LayerName", "Transparency", "ShowHint",
                           "Hint", "TextCells"})
    r.push_back(PackProp(block, name));
  Append(r, HandlerProps<C>());
  auto flag = [](const char* name, bool TCheckRadioWidget::*f) {
    return AccessorProp<C>(
        name, TPropKind::Boolean, [f](C& w) { return BoolValue(w.*f); },
        [f](C& w, const TValue& v) { w.*f = v.Int != 0; });
  };
  auto colour = [](const char* name, TColor TCheckRadioWidget::*f) {
    TPropInfo p = AccessorProp<C>(
        name, TPropKind::Integer, [f](C& w) { return TValue::OfInt(w.*f); },
        [f](C& w, const TValue& v) { w.*f = TColor(v.Int); });
    p.Idents = &ColorIdents();
    return p;
  };
  auto byte = [](const char* name, uint8_t TCheckRadioWidget::*f) {
    return AccessorProp<C>(
        name, TPropKind::Integer, [f](C& w) { return TValue::OfInt(w.*f); },
        [f](C& w, const TValue& v) { w.*f = uint8_t(v.Int); });
  };
  r.push_back(flag("GradientBackup", &C::FGradientBackup));
  r.push_back(colour("BackColor", &C::FBackColor));
  r.push_back(colour("ColorTo", &C::FColorTo));
  r.push_back(colour("PressColor", &C::FPressColor));
  r.push_back(colour("PressColorTo", &C::FPressColorTo));
  r.push_back(flag("PressColorEnabled", &C::FPressColorEnabled));
  r.push_back(flag("Static_", &C::FStatic));
  r.push_back(byte("StartChar", &C::FStartChar));
  r.push_back(byte("EndChar", &C::FEndChar));
  TPropInfo align = byte("TextAlign", &C::FTextAlign);
  align.Kind = TPropKind::Enum;
  r.push_back(EnumProp(align, TextAlignmentInfo()));
  r.push_back(flag("Checked", &C::FChecked));
}

template <class C>
void TCheckRadioWidget::AppendTrailingRows(std::vector<TPropInfo>& r) {
  r.push_back(AccessorProp<C>(
      "SystemFont", TPropKind::Boolean, [](C& w) { return BoolValue(w.FSystemFont); },
      [](C& w, const TValue& v) { w.FSystemFont = v.Int != 0; }));
  Append(r, SoundProps<C>());
  r.push_back(AccessorProp<C>(
      "Visible", TPropKind::Boolean, [](C& w) { return BoolValue(w.FVisible); },
      [](C& w, const TValue& v) { w.FVisible = v.Int != 0; }));
  r.push_back(AccessorProp<C>(
      "Active", TPropKind::Boolean, [](C& w) { return BoolValue(w.Active); },
      [](C& w, const TValue& v) { w.Active = v.Int != 0; }));
  r.push_back(AccessorProp<C>(
      "MaxLength", TPropKind::Integer, [](C& w) { return TValue::OfInt(w.FMaxLength); },
      [](C& w, const TValue& v) { w.FMaxLength = int(v.Int); }));
  r.push_back(AccessorProp<C>(
      "Opacity", TPropKind::Integer, [](C& w) { return TValue::OfInt(w.GetOpacity()); },
      [](C& w, const TValue& v) { w.SetOpacity(int(v.Int)); }));
}

}  // namespace qb::widgets
