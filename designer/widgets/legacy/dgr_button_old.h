// The buttons of screens written by older designer versions: the generic
// button TDgrButtonOld and the FT8xx button TDgrEveButtonOld. They read the
// older screen rows and live only on the scratch screen of an import, where
// the current buttons take their values over (Assign of TDgrButton and
// TDgrEveButton). Their own properties are plain fields; some values sit in
// the pack's objects:
//   maximum caption length   Shadow.HOffset
//   visible (generated)      Shadow.VOffset = 1 (the setter stores 1 or 0)
//   press colour             Shadow.Color (what the brush capability answers)
//   active                   RotateFont of the first text cell (true without one)
// They answer the capability interfaces of their current twins over that
// storage; they are never drawn.
#pragma once

#include <string>

#include "designer/widgets/widget_base.h"

namespace qb::widgets {

// The capability part both legacy buttons share.
template <class TBase>
class TLegacyButton : public TWidget<TBase>,
                      public TWidgetEvents,
                      public IOvOpacityProperty,
                      public IOvStaticProperty,
                      public IOvTextProperty,
                      public IOvBrushProperty,
                      public IOvBoundsProperty,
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
  uint8_t StartChar = 32, EndChar = 127;
  uint8_t TextAlign = _taCenter;
  bool SystemFont = false;

  // ---- values kept in the pack's objects ----
  int MaxLengthValue() const;
  bool VisibleValue() const { return this->Shadow.VOffset == 1; }
  bool ActiveValue() const {
    const TTextCell* cell = this->FirstCellOrNull();
    return cell == nullptr || cell->RotateFont;
  }

  // Opacity
  int GetOpacity() override { return this->OpacityValue(); }
  void SetOpacity(int v) override { this->StoreOpacity(v); }
  // Static
  bool GetStatic() override { return Static_; }
  void SetStatic(bool v) override { Static_ = v; }
  // Text (the caption: see the classes)
  int GetMaxLength() override { return MaxLengthValue(); }
  TTextAlignment GetTextAlign() override { return TTextAlignment(TextAlign); }
  std::string GetFontName() override { return CellFont().Name; }
  TColor GetFontColor() override { return CellFont().Color; }
  int GetFontSize() override { return CellFont().Size; }
  uint8_t GetStartChar() override { return StartChar; }
  uint8_t GetEndChar() override { return EndChar; }
  TFontStyles GetFontStyle() override { return CellFont().Style; }
  // False unless the widget was made for an FT8xx controller.
  bool GetSystemFont() override { return this->CreatedOnFT8xx() && SystemFont; }
  void SetMaxLength(int v) override { this->Shadow.HOffset = v; }
  void SetTextAlign(TTextAlignment v) override { TextAlign = v; }
  // The font setters change the first text cell's font only.
  void SetFontName(const std::string& v) override { this->FirstCell().Font.Name = v; }
  void SetFontColor(TColor v) override { this->FirstCell().Font.Color = v; }
  void SetFontSize(int v) override { this->FirstCell().Font.Size = v; }
  void SetStartChar(uint8_t v) override { StartChar = v; }
  void SetEndChar(uint8_t v) override { EndChar = v; }
  // Adds the styles to the present ones.
  void SetFontStyle(TFontStyles v) override { this->FirstCell().Font.Style |= v; }
  void SetSystemFont(bool v) override { SystemFont = v; }
  // Brush
  bool GetTransparent() override { return this->Transparent; }
  TColor GetColor() override { return this->Color; }
  TColor GetColorTo() override { return ColorTo; }
  bool GetPressColorEnabled() override { return PressColorEnabled; }
  TColor GetPressColor() override { return this->Shadow.Color; }
  TColor GetPressColorTo() override { return PressColorTo; }
  bool GetGradient() override { return this->Gradient.Visible; }
  TGradientDirection GetGradientDirection() override { return this->Gradient.Direction; }
  TColor GetGradientStartColor() override { return this->Gradient.StartColor; }
  TColor GetGradientEndColor() override { return this->Gradient.EndColor; }
  bool GetGradientBackup() override { return GradientBackup; }
  void SetTransparent(bool v) override { this->PackSet(this->Transparent, v); }
  void SetColor(TColor v) override { this->PackSet(this->Color, v); }
  void SetColorTo(TColor v) override { ColorTo = v; }
  void SetPressColorEnabled(bool v) override { PressColorEnabled = v; }
  void SetPressColor(TColor v) override { this->Shadow.Color = v; }
  void SetPressColorTo(TColor v) override { PressColorTo = v; }
  void SetGradient(bool v) override { this->PackSet(this->Gradient.Visible, v); }
  void SetGradientDirection(TGradientDirection v) override { this->PackSet(this->Gradient.Direction, v); }
  void SetGradientStartColor(TColor v) override { this->PackSet(this->Gradient.StartColor, v); }
  void SetGradientEndColor(TColor v) override { this->PackSet(this->Gradient.EndColor, v); }
  void SetGradientBackup(bool v) override { GradientBackup = v; }
  // Bounds
  double GetLeft() override { return this->Left; }
  double GetTop() override { return this->Top; }
  double GetWidth() override { return this->Width; }
  double GetHeight() override { return this->Height; }
  void SetLeft(double v) override { this->PackSet(this->Left, v); }
  void SetTop(double v) override { this->PackSet(this->Top, v); }
  void SetWidth(double v) override { this->PackSet(this->Width, v); }
  void SetHeight(double v) override { this->PackSet(this->Height, v); }
  // Property set: the older set's identifiers are not carried; the set
  // answers what was last given to it.
  TObjectPropertySet GetPropertySet() override { return this->FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override { this->FPropertySet = v; }
  // Visible and active
  bool GetVisible() override { return VisibleValue(); }
  void SetVisible(bool v) override { this->Shadow.VOffset = v ? 1 : 0; }
  bool GetActive() override { return ActiveValue(); }
  void SetActive(bool v) override {
    if (this->TextCells.Count() > 0) this->FirstCell().RotateFont = v;
  }

 protected:
  const TDiagramFont& CellFont() const {
    const TTextCell* cell = this->FirstCellOrNull();
    return cell != nullptr ? cell->Font : this->Font;
  }
};

class TDgrButtonOld : public TLegacyButton<TFlowchartBlock>, public IOvPenProperty, public IOvVerticalTextProperty {
 public:
  using TComponent::Name;
  TDgrButtonOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return ObjTypeBy(Static_, qb::designer::_otButton, qb::designer::_otStaticButton); }

  uint8_t TextAlignVertical = _tavMiddle;
  bool VerticalText = false;
  // Rows of the older format that the pack's flowchart block carried.
  TDiagramStrings Strings;
  TAlignment Alignment = taCenter;
  TVertAlignment VertAlign = vaCenter;
  bool ClipText = true;
  bool WordWrap = true;
  bool ParentShowHint = true;
  bool BitmapTransparent = false;

  // Text: the caption is the first text cell's text.
  std::string GetCaption() override;
  void SetCaption(const std::string& v) override { FirstCell().Text = v; }
  // Vertical text
  bool GetVerticalText() override { return VerticalText; }
  TTextAlignmentVertical GetTextAlignVertical() override { return TTextAlignmentVertical(TextAlignVertical); }
  void SetVerticalText(bool v) override { VerticalText = v; }
  void SetTextAlignVertical(TTextAlignmentVertical v) override { TextAlignVertical = v; }
  // Pen
  int GetPenWidth() override { return Pen.Width; }
  TColor GetPenColor() override { return Pen.Color; }
  void SetPenWidth(int v) override { PackSet(Pen.Width, v); }
  void SetPenColor(TColor v) override { PackSet(Pen.Color, v); }
  void SetPenStyle(TPenStyle v) override { PackSet(Pen.Style, v); }
};

class TDgrEveButtonOld : public TLegacyButton<TCustomDiagramBlock>, public IOvFlatProperty {
 public:
  using TComponent::Name;
  TDgrEveButtonOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override {
    return ObjTypeBy(Static_, qb::designer::_otEveButton, qb::designer::_otStaticEveButton);
  }

  std::string Caption = "Button";  // its own string, not the text cell's
  bool Flat = false;

  std::string GetCaption() override { return Caption; }
  void SetCaption(const std::string& v) override { Caption = v; }
  bool GetFlat() override { return Flat; }
  void SetFlat(bool v) override { Flat = v; }
};

}  // namespace qb::widgets
