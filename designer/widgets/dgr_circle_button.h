// The circle button of a screen: a round push button with a caption, a
// square block whose shape is the inscribed circle. Its radius is not
// stored: Width / 2, and setting it makes both sides twice the value, so a
// circle button read from a screen (Radius comes after Width and Height)
// is always square. The layout step grows it to its caption and frames
// the caption; painting only draws. It takes over its legacy twin by
// Assign.
#pragma once

#include "designer/widgets/capability_parts.h"

namespace qb::widgets {

class TDgrCircleButtonOld;

class TDgrCircleButton : public TWidget<TCustomDiagramBlock>,
                         public TWidgetEvents,
                         public IOvOpacityProperty,
                         public TStaticPart<TDgrCircleButton>,
                         public TCirclePart<TDgrCircleButton>,
                         public IOvTextProperty,
                         public IOvBrushProperty,
                         public TPenPart<TDgrCircleButton>,
                         public IOvPropertySet,
                         public IOvVisibleProperty,
                         public IOvVerticalTextProperty {
 public:
  using TComponent::Name;
  TDgrCircleButton();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrCircleButtonOld and converts it; anything else is
  // refused with the conversion error.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override {
    return ObjTypeBy(FStatic, qb::designer::_otCircleButton, qb::designer::_otStaticCircleButton);
  }
  static TObjectPropertySet PropertySetOther();
  static TObjectPropertySet PropertySetFT8xx();
  bool& StaticFlag() { return FStatic; }

  // ---- layout and painting ----
  // Selection colour := Color; MinWidth = MinHeight = round(caption width,
  // or height with vertical text); when it reaches Width the button becomes
  // MinWidth + 4 square. The caption cell's frame is inset by 15 % of the
  // diameter when the caption is aligned to a corner (_taLeft or _taRight
  // with _tavTop or _tavBottom), else the whole block; its alignments
  // follow TextAlign and TextAlignVertical.
  void layout(TextMeasurer& measurer) override;
  // The circle in Color, or PressColor in the pressed look (the gradient's
  // colours when it is on), then the pack's fill and outline.
  void PaintShape(TDrawContext& context) override;
  // The caption, plainly drawn when its font does not scale; afterwards
  // smoothly.
  void PaintTextCells(TDrawContext& context) override;
  // The circle inscribed in the block.
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) override;

  // Opacity
  int GetOpacity() override { return OpacityValue(); }
  void SetOpacity(int v) override { StoreOpacity(v); }
  // Text: the first text cell's text and font.
  std::string GetCaption() override;
  int GetMaxLength() override { return FMaxLength; }
  TTextAlignment GetTextAlign() override { return TTextAlignment(FTextAlign); }
  std::string GetFontName() override { return CaptionFont().Name; }
  TColor GetFontColor() override { return CaptionFont().Color; }
  int GetFontSize() override { return CaptionFont().Size; }
  uint8_t GetStartChar() override { return FStartChar; }
  uint8_t GetEndChar() override { return FEndChar; }
  TFontStyles GetFontStyle() override { return CaptionFont().Style; }
  bool GetSystemFont() override { return FSystemFont; }
  // Through MakeVerticalText with VerticalText, into the first text cell.
  void SetCaption(const std::string& v) override;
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
  // The cell's style, copied to the block's font; redraws.
  void SetFontStyle(TFontStyles v) override {
    FirstCell().Font.Style = v;
    Font.Style = v;
    Redraw();
  }
  void SetSystemFont(bool v) override { FSystemFont = v; }
  // Vertical text: the caption is set again (line breaks added or removed).
  bool GetVerticalText() override { return FVerticalText; }
  TTextAlignmentVertical GetTextAlignVertical() override { return TTextAlignmentVertical(FTextAlignVertical); }
  void SetVerticalText(bool v) override;
  void SetTextAlignVertical(TTextAlignmentVertical v) override {
    FTextAlignVertical = v;
    Redraw();
  }
  // Brush: the gradient operations reach the pack's gradient; the press
  // and colour-to values store only.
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
  // Property set: copied; setting it redraws.
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override {
    FPropertySet = v;
    Redraw();
  }
  // Visible: the flag of the generated object.
  bool GetVisible() override { return FVisible; }
  void SetVisible(bool v) override { FVisible = v; }

 private:
  void AssignFromOld(const TDgrCircleButtonOld& old);
  bool FVisible = true;
  bool FGradientBackup = false;
  bool FStatic = false;
  TColor FColorTo = clBlack, FPressColor = 0xE2E2E2, FPressColorTo = clBlack;
  bool FPressColorEnabled = true;
  uint8_t FStartChar = 32, FEndChar = 127;
  uint8_t FTextAlign = _taCenter, FTextAlignVertical = _tavMiddle;
  bool FVerticalText = false;
  bool FSystemFont = false;
  int FMaxLength = 0;
};

}  // namespace qb::widgets
