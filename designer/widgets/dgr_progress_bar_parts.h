// What the progress bar (TDgrProgressBar) and the progress bar of older
// screens (TDgrProgressBarOld, legacy/) share.
//
// A progress bar shows Position between MinPos and MaxPos as the done part
// of a bar, with the value or its percentage as its caption. It has no
// touch events, no sounds and no Active flag. Its caption cell is written
// by the bar itself (the layout step), so a caption set from outside lasts
// until the next layout.
#pragma once

#include <string>

#include "designer/widgets/capability_parts.h"

namespace qb::widgets {

enum TProgressBarAlignment : uint8_t { _pbHorizontal, _pbVertical };
const TEnumInfo& ProgressBarAlignmentInfo();

// The inspector rows of the current class (the older one keeps the first 96).
TObjectPropertySet ProgressBarPropertySet(bool ft8xx);

// The done part's ratio: (Position - MinPos) / (MaxPos - MinPos), 0 when
// the two ends are equal, taken to 0..1.
double ProgressRatio(int position, int minPos, int maxPos);
// The caption: round(100 r) followed by "%" (halves to even), the position,
// or nothing.
std::string ProgressCaption(double ratio, int position, bool showPercentage, bool showPosition);

// The fields and the capabilities both share. TLegacy: the older storage
// (visible in Shadow.VOffset, press colour in Shadow.Color, the system
// font answered only on FT8xx, a font style added to the present one, no
// redraw from a setter).
template <class TBase, bool TLegacy>
class TProgressBarCommon : public TWidget<TBase>,
                           public IOvOpacityProperty,
                           public IOvBackColorProperty,
                           public IOvCornerRadiusProperty,
                           public IOvTextProperty,
                           public IOvBrushProperty,
                           public IOvPenProperty,
                           public IOvBoundsProperty,
                           public IOvPropertySet,
                           public IOvVisibleProperty {
 public:
  using TComponent::Name;
  bool GradientBackup = false;
  TColor ColorTo = clBlack, PressColor = clBlack, PressColorTo = clBlack;
  bool PressColorEnabled = true;
  bool Static_ = false;
  uint8_t StartChar = 37, EndChar = 58;
  uint8_t TextAlign = _taNoAlignmentObject;
  int Position = 50;
  uint8_t Orientation = _pbHorizontal;
  int MinPos = 0, MaxPos = 100;
  TColor BackColor = 0xE2E2E2;
  bool Rounded = true;
  int CornerRadius = 1;
  bool ShowPercentage = true, ShowPosition = true, Smooth = true;
  bool SystemFont = false;
  bool VisibleFlag = true;  // the current class's Visible row

  bool& StaticFlag() { return Static_; }
  void Changed() {
    if constexpr (!TLegacy) this->Redraw();
  }

  // Opacity
  int GetOpacity() override { return this->OpacityValue(); }
  void SetOpacity(int v) override { this->StoreOpacity(v); }
  // Back colour and corners: stored, redrawn.
  TColor GetBackColor() override { return BackColor; }
  void SetBackColor(TColor v) override { BackColor = v, Changed(); }
  int GetCornerRadius() override { return CornerRadius; }
  void SetCornerRadius(int v) override { CornerRadius = v, Changed(); }
  bool GetRounded() override { return Rounded; }
  void SetRounded(bool v) override { Rounded = v, Changed(); }
  // Text: the caption cell's text and font; the maximum length is always 5
  // and the alignment always _taNoAlignmentObject.
  std::string GetCaption() override { return this->FirstCellOrNull() ? this->FirstCellOrNull()->Text : std::string(); }
  int GetMaxLength() override { return 5; }
  TTextAlignment GetTextAlign() override { return _taNoAlignmentObject; }
  std::string GetFontName() override { return this->CaptionFont().Name; }
  TColor GetFontColor() override { return this->CaptionFont().Color; }
  int GetFontSize() override { return this->CaptionFont().Size; }
  uint8_t GetStartChar() override { return StartChar; }
  uint8_t GetEndChar() override { return EndChar; }
  TFontStyles GetFontStyle() override { return this->CaptionFont().Style; }
  bool GetSystemFont() override { return TLegacy ? this->CreatedOnFT8xx() && SystemFont : SystemFont; }
  void SetCaption(const std::string& v) override { this->FirstCell().Text = v; }
  void SetMaxLength(int) override {}
  void SetTextAlign(TTextAlignment) override { TextAlign = _taNoAlignmentObject; }
  void SetFontName(const std::string& v) override { this->FirstCell().Font.Name = v; }
  void SetFontColor(TColor v) override { this->FirstCell().Font.Color = v; }
  void SetFontSize(int v) override { this->FirstCell().Font.Size = v; }
  void SetStartChar(uint8_t v) override { StartChar = v; }
  void SetEndChar(uint8_t v) override { EndChar = v; }
  void SetFontStyle(TFontStyles v) override {
    if constexpr (TLegacy) {
      this->FirstCell().Font.Style |= v;
    } else {
      this->FirstCell().Font.Style = v;
      this->Font.Style = v;
      this->Redraw();
    }
  }
  void SetSystemFont(bool v) override { SystemFont = v; }
  // Brush: the press colour switch always answers false.
  bool GetTransparent() override { return this->Transparent; }
  TColor GetColor() override { return this->Color; }
  TColor GetColorTo() override { return ColorTo; }
  bool GetPressColorEnabled() override { return false; }
  TColor GetPressColor() override { return TLegacy ? this->Shadow.Color : PressColor; }
  TColor GetPressColorTo() override { return PressColorTo; }
  bool GetGradient() override { return this->Gradient.Visible; }
  TGradientDirection GetGradientDirection() override { return this->Gradient.Direction; }
  TColor GetGradientStartColor() override { return this->Gradient.StartColor; }
  TColor GetGradientEndColor() override { return this->Gradient.EndColor; }
  bool GetGradientBackup() override { return GradientBackup; }
  void SetTransparent(bool v) override { this->Transparent = v, Changed(); }
  void SetColor(TColor v) override { this->Color = v, this->SelColor = v, Changed(); }
  void SetColorTo(TColor v) override { ColorTo = v; }
  void SetPressColorEnabled(bool) override {}
  void SetPressColor(TColor v) override {
    (TLegacy ? this->Shadow.Color : PressColor) = v;
    Changed();
  }
  void SetPressColorTo(TColor v) override { PressColorTo = v; }
  void SetGradient(bool v) override { this->Gradient.Visible = v, Changed(); }
  void SetGradientDirection(TGradientDirection v) override { this->Gradient.Direction = v, Changed(); }
  void SetGradientStartColor(TColor v) override { this->Gradient.StartColor = v, Changed(); }
  void SetGradientEndColor(TColor v) override { this->Gradient.EndColor = v, Changed(); }
  void SetGradientBackup(bool v) override { GradientBackup = v; }
  // Pen
  int GetPenWidth() override { return this->Pen.Width; }
  TColor GetPenColor() override { return this->Pen.Color; }
  void SetPenWidth(int v) override { this->Pen.Width = v, Changed(); }
  void SetPenColor(TColor v) override { this->Pen.Color = v, Changed(); }
  void SetPenStyle(TPenStyle v) override { this->Pen.Style = v, Changed(); }
  // Bounds
  double GetLeft() override { return this->Left; }
  double GetTop() override { return this->Top; }
  double GetWidth() override { return this->Width; }
  double GetHeight() override { return this->Height; }
  void SetLeft(double v) override { this->Left = v, Changed(); }
  void SetTop(double v) override { this->Top = v, Changed(); }
  void SetWidth(double v) override { this->Width = v, Changed(); }
  void SetHeight(double v) override { this->Height = v, Changed(); }
  // Property set: the older one keeps 12 bytes.
  TObjectPropertySet GetPropertySet() override { return this->FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override {
    this->FPropertySet = TLegacy ? OlderPropertySetPart(v) : v;
    Changed();
  }
  // Visible: of the generated object.
  bool GetVisible() override { return TLegacy ? this->Shadow.VOffset == 1 : VisibleFlag; }
  void SetVisible(bool v) override {
    if constexpr (TLegacy)
      this->Shadow.VOffset = v ? 1 : 0;
    else
      VisibleFlag = v;
  }

 protected:
  // The construction steps both share (the caption cell and an empty second
  // cell, the colours, 100 wide, the range and switches, the characters,
  // FT8xx's font and range, the property set).
  void Construct();
};

}  // namespace qb::widgets
