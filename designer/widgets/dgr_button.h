// The two buttons of a screen: the generic text button TDgrButton of TFT
// screens and the FT8xx coprocessor button TDgrEveButton.
//
// Both take their defaults at creation (the generic one by the board's
// display controller, the FT8xx one the same on every board), publish every
// setting as a row of the screen file, answer the capability interfaces and
// take over their legacy twins by Assign. Measuring (minimum size from the
// caption) happens in the layout step; painting only draws.
#pragma once

#include <string>

#include "designer/widgets/widget_base.h"

namespace qb::widgets {

class TDgrButtonOld;
class TDgrEveButtonOld;

class TDgrButton : public TWidget<TCustomDiagramBlock>,
                   public TWidgetEvents,
                   public IOvOpacityProperty,
                   public IOvStaticProperty,
                   public IOvVerticalTextProperty,
                   public IOvTextProperty,
                   public IOvBrushProperty,
                   public IOvPenProperty,
                   public IOvBoundsProperty,
                   public IOvPropertySet,
                   public IOvVisibleProperty {
 public:
  using TComponent::Name;  // not the capabilities' names
  TDgrButton();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrButtonOld and converts it; anything else is refused with
  // the conversion error and changes nothing.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override {
    return ObjTypeBy(FStatic, qb::designer::_otButton, qb::designer::_otStaticButton);
  }

  // The inspector rows of a new button.
  static TObjectPropertySet PropertySetOther();
  static TObjectPropertySet PropertySetFT8xx();

  // ---- layout and painting ----
  // Selection colour := Color; minimum size from the caption (width + 4,
  // height + 2, each measured value taken to the nearest integer, halves to
  // even) and the button grown to it; the first text cell's alignment from
  // TextAlign and TextAlignVertical.
  void layout(TextMeasurer& measurer) override;
  // The face: Color to ColorTo (the gradient's colours when it is on), or in
  // the pressed look (the screen moving, the button selected) PressColor to
  // PressColorTo (the gradient reversed when it is on, but not on FT8xx).
  void PaintShape(TDrawContext& context) override;
  // The pack's text painting, plainly drawn when the caption font does not
  // scale; afterwards the button draws smoothly.
  void PaintTextCells(TDrawContext& context) override;
  // The outline is the drawing rectangle.
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) override;

  // ---- properties with their own setters ----
  std::string FontType() const { return FFontType; }
  void SetFontType(const std::string& v) { FFontType = v; }

  // Opacity
  int GetOpacity() override { return OpacityValue(); }
  void SetOpacity(int v) override { StoreOpacity(v); }
  // Static
  bool GetStatic() override { return FStatic; }
  void SetStatic(bool v) override { FStatic = v; }
  // Vertical text
  bool GetVerticalText() override { return FVerticalText; }
  TTextAlignmentVertical GetTextAlignVertical() override { return TTextAlignmentVertical(FTextAlignVertical); }
  void SetVerticalText(bool v) override;
  void SetTextAlignVertical(TTextAlignmentVertical v) override;
  // Text
  std::string GetCaption() override;
  int GetMaxLength() override { return FMaxLength; }
  TTextAlignment GetTextAlign() override { return TTextAlignment(FTextAlign); }
  std::string GetFontName() override;
  TColor GetFontColor() override;
  int GetFontSize() override { return Font.Size; }
  uint8_t GetStartChar() override { return FStartChar; }
  uint8_t GetEndChar() override { return FEndChar; }
  TFontStyles GetFontStyle() override { return Font.Style; }
  bool GetSystemFont() override { return FSystemFont; }
  // Through MakeVerticalText with VerticalText, into the first text cell;
  // redraws.
  void SetCaption(const std::string& v) override;
  void SetMaxLength(int v) override { FMaxLength = v; }
  void SetTextAlign(TTextAlignment v) override;
  void SetFontName(const std::string& v) override;
  void SetFontColor(TColor v) override;
  void SetFontSize(int v) override;
  void SetStartChar(uint8_t v) override { FStartChar = v; }
  void SetEndChar(uint8_t v) override { FEndChar = v; }
  void SetFontStyle(TFontStyles v) override;
  // FontType follows: "SystemFont" or "WindowsFont".
  void SetSystemFont(bool v) override;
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
  // Colour and selection colour; on FT8xx also the gradient's start colour.
  void SetColor(TColor v) override;
  // On FT8xx also the gradient's end colour; no redraw.
  void SetColorTo(TColor v) override;
  void SetPressColorEnabled(bool v) override { FPressColorEnabled = v; }
  void SetPressColor(TColor v) override;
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
  // Bounds
  double GetLeft() override { return Left; }
  double GetTop() override { return Top; }
  double GetWidth() override { return Width; }
  double GetHeight() override { return Height; }
  void SetLeft(double v) override { PackSet(Left, v); }
  void SetTop(double v) override { PackSet(Top, v); }
  void SetWidth(double v) override { PackSet(Width, v); }
  void SetHeight(double v) override { PackSet(Height, v); }
  // Property set (copied; the setter redraws)
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override;
  // Visible: the flag of the generated object (the block stays shown here)
  bool GetVisible() override { return FVisible; }
  void SetVisible(bool v) override { FVisible = v; }

 protected:
  bool FVisible = true;
  std::string FFontType;
  bool FGradientBackup = false;
  bool FStatic = false;
  TColor FColorTo = clWhite;
  TColor FPressColor = 0xE2E2E2;
  TColor FPressColorTo = clBlack;
  bool FPressColorEnabled = true;
  uint8_t FStartChar = 32, FEndChar = 127;
  uint8_t FTextAlign = _taCenter;
  uint8_t FTextAlignVertical = _tavMiddle;
  bool FVerticalText = false;
  bool FSystemFont = false;
  int FMaxLength = 0;

 private:
  void AssignFromOld(const TDgrButtonOld& old);
};

class TDgrEveButton : public TWidget<TCustomDiagramBlock>,
                      public TWidgetEvents,
                      public IOvFlatProperty,
                      public IOvOpacityProperty,
                      public IOvStaticProperty,
                      public IOvTextProperty,
                      public IOvBrushProperty,
                      public IOvBoundsProperty,
                      public IOvPropertySet,
                      public IOvVisibleProperty {
 public:
  using TComponent::Name;
  TDgrEveButton();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrEveButtonOld and converts it; anything else is refused.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override {
    return ObjTypeBy(FStatic, qb::designer::_otEveButton, qb::designer::_otStaticEveButton);
  }
  static TObjectPropertySet DefaultPropertySet();

  // ---- layout and painting ----
  // Minimum size from the caption (width + 7, height + 2, each at least 12)
  // and the button grown to it, the first text cell's frame (0, 0, 80, 40),
  // the caption colour remembered for the text painting.
  void layout(TextMeasurer& measurer) override;
  // The coprocessor look: unless flat a white rounded edge half a unit up
  // and left and a black one half a unit down and right, then the face
  // rounded by 4 in Color to ColorTo (PressColor to PressColorTo in the
  // pressed look); flat: the face in one solid colour. No shadow.
  void PaintBlock(TDrawContext& context) override;
  // The caption centred on the button in the caption colour, unless flat
  // after its shadow in black half a unit up and left (smoothly: centred in
  // the rectangle grown by one unit to the top and left).
  void PaintTextCells(TDrawContext& context) override;

  std::string FontType() const { return FFontType; }
  TColor CaptionColor() const { return FCaptionColor; }

  // Flat
  bool GetFlat() override { return FFlat; }
  void SetFlat(bool v) override;
  // Opacity
  int GetOpacity() override { return OpacityValue(); }
  void SetOpacity(int v) override { StoreOpacity(v); }
  // Static
  bool GetStatic() override { return FStatic; }
  void SetStatic(bool v) override { FStatic = v; }
  // Text: the caption is the first text cell's text, stored unchanged
  std::string GetCaption() override;
  int GetMaxLength() override { return FMaxLength; }
  TTextAlignment GetTextAlign() override { return TTextAlignment(FTextAlign); }
  std::string GetFontName() override;
  TColor GetFontColor() override;
  int GetFontSize() override;
  uint8_t GetStartChar() override { return FStartChar; }
  uint8_t GetEndChar() override { return FEndChar; }
  TFontStyles GetFontStyle() override;
  bool GetSystemFont() override { return FSystemFont; }
  void SetCaption(const std::string& v) override;
  void SetMaxLength(int v) override { FMaxLength = v; }
  void SetTextAlign(TTextAlignment v) override;
  void SetFontName(const std::string& v) override;
  void SetFontColor(TColor v) override;
  void SetFontSize(int v) override;
  void SetStartChar(uint8_t v) override { FStartChar = v; }
  void SetEndChar(uint8_t v) override { FEndChar = v; }
  void SetFontStyle(TFontStyles v) override;
  // FontType follows: "System Font" or "Windows Font".
  void SetSystemFont(bool v) override;
  // Brush
  bool GetTransparent() override { return Transparent; }
  TColor GetColor() override { return Color; }
  TColor GetColorTo() override { return FColorTo; }
  // Always false: the FT8xx button has no switch for its press colour.
  bool GetPressColorEnabled() override { return false; }
  TColor GetPressColor() override { return FPressColor; }
  TColor GetPressColorTo() override { return FPressColorTo; }
  bool GetGradient() override { return Gradient.Visible; }
  TGradientDirection GetGradientDirection() override { return Gradient.Direction; }
  TColor GetGradientStartColor() override { return Gradient.StartColor; }
  TColor GetGradientEndColor() override { return Gradient.EndColor; }
  bool GetGradientBackup() override { return FGradientBackup; }
  void SetTransparent(bool v) override { PackSet(Transparent, v); }
  void SetColor(TColor v) override;
  void SetColorTo(TColor v) override;
  void SetPressColorEnabled(bool) override {}
  void SetPressColor(TColor v) override;
  void SetPressColorTo(TColor v) override;
  void SetGradient(bool v) override { PackSet(Gradient.Visible, v); }
  void SetGradientDirection(TGradientDirection v) override { PackSet(Gradient.Direction, v); }
  void SetGradientStartColor(TColor v) override { PackSet(Gradient.StartColor, v); }
  void SetGradientEndColor(TColor v) override { PackSet(Gradient.EndColor, v); }
  void SetGradientBackup(bool v) override { FGradientBackup = v; }
  // Bounds
  double GetLeft() override { return Left; }
  double GetTop() override { return Top; }
  double GetWidth() override { return Width; }
  double GetHeight() override { return Height; }
  void SetLeft(double v) override { PackSet(Left, v); }
  void SetTop(double v) override { PackSet(Top, v); }
  void SetWidth(double v) override { PackSet(Width, v); }
  void SetHeight(double v) override { PackSet(Height, v); }
  // Property set (copied; no redraw)
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = v; }
  // Visible
  bool GetVisible() override { return FVisible; }
  void SetVisible(bool v) override { FVisible = v; }

 protected:
  std::string FFontType;
  bool FVisible = true;
  bool FFlat = false;
  bool FGradientBackup = false;
  bool FStatic = false;
  TColor FColorTo = 0xFEC67A;
  TColor FPressColor = 0xFEC67A;
  TColor FPressColorTo = 0xD17802;
  uint8_t FStartChar = 0, FEndChar = 127;
  uint8_t FTextAlign = _taNoAlignmentObject;
  bool FSystemFont = true;
  TColor FCaptionColor = clWhite;
  int FMaxLength = 0;

 private:
  void AssignFromOld(const TDgrEveButtonOld& old);
  void PaintCaption(TDrawContext& context, bool shadow);
};

}  // namespace qb::widgets
