// The label of a screen: a piece of text without frame or background. Its
// size follows its text (the layout step measures the caption), its text is
// centred in it, and it can be written vertically, one character a line.
// Besides screens, the resource collection and the code generators use
// hidden or throw-away labels as font carriers: they rely on the
// constructor's defaults and on SetVisible storing the flag only.
#pragma once

#include <string>

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/dgr_label_parts.h"
#include "designer/widgets/widget_base.h"

namespace qb::widgets {

class TDgrLabelOld;

class TDgrLabel : public TWidget<TTextBlock>,
                  public IOvOpacityProperty,
                  public TStaticPart<TDgrLabel>,
                  public IOvVerticalTextProperty,
                  public IOvTextProperty,
                  public TBoundsPart<TDgrLabel>,
                  public IOvPropertySet,
                  public IOvVisibleProperty,
                  public TWidgetEvents {
 public:
  using TComponent::Name;  // not the capabilities' names
  TDgrLabel();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrLabelOld and converts it; anything else is refused with
  // the conversion error and changes nothing.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override { return ObjTypeBy(FStatic, qb::designer::_otLabel, qb::designer::_otStaticLabel); }
  bool& StaticFlag() { return FStatic; }

  // The inspector rows of a new label: on other controllers, and on FT8xx
  // (without the vertical text, with the sixteen sound rows).
  static TObjectPropertySet PropertySetOther();
  static TObjectPropertySet PropertySetFT8xx();

  // ---- layout and painting ----
  // Word wrap off; Height := the caption's height, Width := its width, as
  // measured in the first text cell's font. A label never laid out keeps
  // the size it was given.
  void layout(TextMeasurer& measurer) override;
  // The text block's text: plainly drawn when the caption font is not an
  // outline font; afterwards the label draws smoothly again.
  void PaintTextCells(TDrawContext& context) override;

  // Opacity: 100 - Transparency; setting it redraws.
  int GetOpacity() override { return OpacityValue(); }
  void SetOpacity(int v) override { StoreOpacity(v); }
  // Vertical text: the flag rebuilds the caption; the vertical alignment is
  // not the label's (it answers _tavMiddle and ignores a new value).
  bool GetVerticalText() override { return FVerticalText; }
  TTextAlignmentVertical GetTextAlignVertical() override { return _tavMiddle; }
  void SetVerticalText(bool v) override;
  void SetTextAlignVertical(TTextAlignmentVertical) override {}
  // Text: the caption and its font are the first text cell's.
  std::string GetCaption() override;
  int GetMaxLength() override { return FMaxLength; }
  // Always _taNoAlignmentObject: a label is centred in its own size.
  TTextAlignment GetTextAlign() override { return _taNoAlignmentObject; }
  std::string GetFontName() override { return CaptionFont().Name; }
  TColor GetFontColor() override { return CaptionFont().Color; }
  int GetFontSize() override { return CaptionFont().Size; }
  uint8_t GetStartChar() override { return FStartChar; }
  uint8_t GetEndChar() override { return FEndChar; }
  TFontStyles GetFontStyle() override { return CaptionFont().Style; }
  bool GetSystemFont() override { return FSystemFont; }
  // Through MakeVerticalText with VerticalText into the first text cell; no
  // redraw of its own.
  void SetCaption(const std::string& v) override;
  void SetMaxLength(int v) override { FMaxLength = v; }
  void SetTextAlign(TTextAlignment) override { FTextAlign = _taNoAlignmentObject; }
  // The first text cell's font; redraws.
  void SetFontName(const std::string& v) override;
  void SetFontColor(TColor v) override;
  void SetFontSize(int v) override;
  // The cell font's style, copied to the block's font; redraws.
  void SetFontStyle(TFontStyles v) override;
  void SetStartChar(uint8_t v) override { FStartChar = v; }
  void SetEndChar(uint8_t v) override { FEndChar = v; }
  void SetSystemFont(bool v) override { FSystemFont = v; }
  // Bounds: the height follows the text, so setting it does nothing.
  void SetHeight(double) override {}
  // Property set (copied in and out; no redraw).
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = v; }
  // Visible: the flag of the generated object; the label stays drawn here.
  bool GetVisible() override { return FVisible; }
  void SetVisible(bool v) override { FVisible = v; }

  TColor ColorTo() const { return FColorTo; }
  TColor PressColor() const { return FPressColor; }
  TColor PressColorTo() const { return FPressColorTo; }
  uint8_t TextAlign() const { return FTextAlign; }

 private:
  void AssignFromOld(const TDgrLabelOld& old);

  TColor FColorTo = clBlack;
  TColor FPressColor = 0xE2E2E2;
  TColor FPressColorTo = clBlack;
  bool FStatic = false;
  bool FVisible = true;
  uint8_t FStartChar = 32, FEndChar = 127;
  uint8_t FTextAlign = _taNoAlignmentObject;
  bool FVerticalText = false;
  bool FSystemFont = false;
  int FMaxLength = 0;
  // Rows of the pack's text block that the pack does not keep.
  bool FParentShowHint = true;
  bool FBitmapTransparent = false;
};

}  // namespace qb::widgets
