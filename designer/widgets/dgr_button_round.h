// The rounded button of a screen: a push button with rounded corners
// (always rounded) and a caption. Its text cells are laid out in a design
// rectangle of 80 by 40, whatever the block's size. The layout step grows
// it to its caption and frames a caption aligned to a corner; painting only
// draws. It takes over its legacy twin by Assign.
#pragma once

#include "designer/widgets/capability_parts.h"

namespace qb::widgets {

class TDgrButtonRoundOld;

class TDgrButtonRound : public TWidget<TCustomDiagramBlock>,
                         public TWidgetEvents,
                         public IOvOpacityProperty,
                         public TStaticPart<TDgrButtonRound>,
                         public IOvCornerRadiusProperty,
                         public IOvVerticalTextProperty,
                         public IOvTextProperty,
                         public IOvBrushProperty,
                         public TPenPart<TDgrButtonRound>,
                         public TBoundsPart<TDgrButtonRound>,
                         public IOvPropertySet,
                         public IOvVisibleProperty {
 public:
  using TComponent::Name;
  TDgrButtonRound();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrButtonRoundOld and converts it; anything else is
  // refused with the conversion error.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override {
    return ObjTypeBy(FStatic, qb::designer::_otButton_Round, qb::designer::_otStaticButton_Round);
  }
  static TObjectPropertySet PropertySetOther();
  static TObjectPropertySet PropertySetFT8xx();
  bool& StaticFlag() { return FStatic; }

  // ---- layout and painting ----
  // Selection colour := Color; b = 2 CornerRadius + 4; MinWidth =
  // max(b, round(caption width) + 4), MinHeight = max(b, round(caption
  // height) + 2), and the block grows to them. A caption aligned to a
  // corner (_taLeft or _taRight with _tavTop or _tavBottom) gets the frame
  // inset by CornerRadius * 0.2 (sides) and * 0.1 (top and bottom) scaled
  // by the block; otherwise the frame stays. The cell's alignments follow
  // TextAlign and TextAlignVertical.
  void layout(TextMeasurer& measurer) override;
  // The face in Color, or PressColor in the pressed look (the gradient's
  // colours when it is on), then the pack's fill and outline.
  void PaintShape(TDrawContext& context) override;
  // The caption in its frame of the 80 by 40 design rectangle, plainly
  // drawn when its font does not scale; afterwards smoothly.
  void PaintTextCells(TDrawContext& context) override;
  // A rectangle over the block rounded by CornerRadius.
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
  // Stores any value; the caption cell follows _taLeft, _taCenter and
  // _taRight only.
  void SetTextAlign(TTextAlignment v) override;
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
  // Stores any value; the cell follows all but _tavNone.
  void SetTextAlignVertical(TTextAlignmentVertical v) override;
  // Corner radius: stored and redrawn; the button is always rounded.
  int GetCornerRadius() override { return FCornerRadius; }
  void SetCornerRadius(int v) override {
    FCornerRadius = v;
    Redraw();
  }
  bool GetRounded() override { return true; }
  void SetRounded(bool) override {}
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
  // Property set: copied; stores only.
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = v; }
  // Visible: the flag of the generated object.
  bool GetVisible() override { return FVisible; }
  void SetVisible(bool v) override { FVisible = v; }

 private:
  void AssignFromOld(const TDgrButtonRoundOld& old);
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
  int FCornerRadius = 3;
};

}  // namespace qb::widgets
