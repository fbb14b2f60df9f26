// The FT8xx keys, shared by the current keys widget and the keys of screens
// written by older designer versions (legacy/).
//
// A row of push keys as the coprocessor draws them: one key per character
// of the widget's own Caption, all of width w = (W - 3 (n - 1)) / n, 3
// apart, each a rounded rectangle (radii 4) labelled with its character,
// raised (a white and a black edge, a gradient from ColorTo at the top to
// Color at the bottom, the key colour at least half transparent over it)
// or flat. The first text cell only carries the caption font.
#pragma once

#include <string>

#include "designer/diagram/drawer.h"
#include "designer/widgets/capability_parts.h"
#include "designer/widgets/widget_base.h"

namespace qb::widgets {

// Key i of n in a row from `left` of width `width`: its left and right
// edges (x1 = left + i w + 3 i, x2 = x1 + w). n is at least 1.
void EveKeyEdges(double left, double width, size_t n, size_t i, double& x1, double& x2);

// Legacy: the older keys keep Active in the first cell's RotateFont, their
// visibility in Shadow.VOffset, the maximum length in Shadow.HOffset and
// the press colour in Shadow.Color (setting it also sets PressColorTo);
// they never size themselves, never show the press colour, and read
// SystemFont as false unless the active project's board has an FT8xx
// controller.
template <bool Legacy>
class TEveKeysCommon : public TWidget<TCustomDiagramBlock>,
                       public TWidgetEvents,
                       public IOvKeysProperty,
                       public IOvFlatProperty,
                       public IOvOpacityProperty,
                       public TStaticPart<TEveKeysCommon<Legacy>>,
                       public IOvTextProperty,
                       public IOvBrushProperty,
                       public TBoundsPart<TEveKeysCommon<Legacy>>,
                       public IOvPropertySet,
                       public IOvVisibleProperty {
 public:
  using TComponent::Name;
  std::string Caption = "12345";
  bool Flat = false;
  bool AutoSize = false;
  bool GradientBackup = false;
  TColor ColorTo = 0xFEC67A, PressColor = 0xFEC67A, PressColorTo = 0xD17802;
  bool PressColorEnabled = true;
  bool Static_ = false;
  uint8_t StartChar = 0, EndChar = 127;
  uint8_t TextAlign = _taNoAlignmentObject;
  bool SystemFont = true;
  bool VisibleFlag = true;  // the current widget's Visible row
  int MaxLength = 0;        // the current widget's MaxLength row
  TColor CaptionColor = clWhite;  // the caption font's colour at the last layout

  TObjTypes ObjType() const override {
    return ObjTypeBy(Static_, qb::designer::_otEveKeys, qb::designer::_otStaticEveKeys);
  }
  bool& StaticFlag() { return Static_; }

  // The current widget: MinWidth := trunc(n x width of "M"), widening the
  // block to it; MinHeight := trunc(caption height), raising the block to
  // it; with AutoSize the block takes exactly n x width of "M" by the
  // height of "M" and hides all nine handles, else shows them. Both
  // remember the caption colour for the text step.
  void layout(TextMeasurer& measurer) override;
  // The keys (see the header comment); the key colour is PressColor while
  // the selected (current) widget is held down, else Color.
  void PaintBlock(TDrawContext& context) override;
  // Each key's character centred in its key in the caption colour, after a
  // black copy half a unit up and left unless flat; a font that does not
  // scale is written plainly at whole device pixels.
  void PaintTextCells(TDrawContext& context) override;

  bool GetAutoSize() override { return AutoSize; }
  void SetAutoSize(bool v) override {
    AutoSize = v;
    Changed();
  }
  bool GetFlat() override { return Flat; }
  void SetFlat(bool v) override {
    Flat = v;
    Changed();
  }
  int GetOpacity() override { return OpacityValue(); }
  void SetOpacity(int v) override { StoreOpacity(v); }
  // Text: the caption is the widget's own; TextAlign is always
  // _taNoAlignmentObject.
  std::string GetCaption() override { return Caption; }
  int GetMaxLength() override;
  TTextAlignment GetTextAlign() override { return _taNoAlignmentObject; }
  std::string GetFontName() override { return CaptionFont().Name; }
  TColor GetFontColor() override { return CaptionFont().Color; }
  int GetFontSize() override { return CaptionFont().Size; }
  uint8_t GetStartChar() override { return StartChar; }
  uint8_t GetEndChar() override { return EndChar; }
  TFontStyles GetFontStyle() override { return TFontStyles(CaptionFont().Style); }
  bool GetSystemFont() override;
  void SetCaption(const std::string& v) override {
    Caption = v;
    Changed();
  }
  void SetMaxLength(int v) override;
  void SetTextAlign(TTextAlignment) override { TextAlign = _taNoAlignmentObject; }
  void SetFontName(const std::string& v) override { FirstCell().Font.Name = v; }
  void SetFontColor(TColor v) override { FirstCell().Font.Color = v; }
  void SetFontSize(int v) override { FirstCell().Font.Size = v; }
  void SetStartChar(uint8_t v) override { StartChar = v; }
  void SetEndChar(uint8_t v) override { EndChar = v; }
  void SetFontStyle(TFontStyles v) override {
    FirstCell().Font.Style = v;
    Font.Style = v;
    Changed();
  }
  void SetSystemFont(bool v) override { SystemFont = v; }
  // Brush: on an FT8xx project (asked at each call) SetColor and SetColorTo
  // also set the gradient's start and end colours; SetPressColor sets both
  // press colours.
  bool GetTransparent() override { return Transparent; }
  TColor GetColor() override { return Color; }
  TColor GetColorTo() override { return ColorTo; }
  bool GetPressColorEnabled() override { return PressColorEnabled; }
  TColor GetPressColor() override { return Legacy ? Shadow.Color : PressColor; }
  TColor GetPressColorTo() override { return PressColorTo; }
  bool GetGradient() override { return Gradient.Visible; }
  TGradientDirection GetGradientDirection() override { return Gradient.Direction; }
  TColor GetGradientStartColor() override { return Gradient.StartColor; }
  TColor GetGradientEndColor() override { return Gradient.EndColor; }
  bool GetGradientBackup() override { return GradientBackup; }
  void SetTransparent(bool v) override { PackSet(Transparent, v); }
  void SetColor(TColor v) override;
  void SetColorTo(TColor v) override;
  void SetPressColorEnabled(bool v) override { PressColorEnabled = v; }
  void SetPressColor(TColor v) override {
    (Legacy ? Shadow.Color : PressColor) = v;
    PressColorTo = v;
  }
  void SetPressColorTo(TColor v) override { PressColorTo = v; }
  void SetGradient(bool v) override { PackSet(Gradient.Visible, v); }
  void SetGradientDirection(TGradientDirection v) override { PackSet(Gradient.Direction, v); }
  void SetGradientStartColor(TColor v) override { PackSet(Gradient.StartColor, v); }
  void SetGradientEndColor(TColor v) override { PackSet(Gradient.EndColor, v); }
  void SetGradientBackup(bool v) override { GradientBackup = v; }
  // Property set: copied, no redraw.
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = Legacy ? OlderPropertySetPart(v) : v; }
  bool GetVisible() override { return Legacy ? Shadow.VOffset == 1 : VisibleFlag; }
  void SetVisible(bool v) override {
    if (Legacy)
      Shadow.VOffset = v ? 1 : 0;
    else
      VisibleFlag = v;
  }
  bool GetActive() override {
    if (!Legacy) return Active;
    const TTextCell* cell = FirstCellOrNull();
    return cell == nullptr || cell->RotateFont;
  }
  void SetActive(bool v) override {
    if (!Legacy)
      Active = v;
    else if (TextCells.Count() > 0)
      FirstCell().RotateFont = v;
  }

 protected:
  TEveKeysCommon();
  // The rows from OnUp to AutoSize.
  static void AppendOwnRows(std::vector<TPropInfo>& r);
  void Changed() {
    if (!Legacy) Redraw();
  }

 private:
  void PaintKeyText(TDrawContext& context, bool shadow);
};

extern template class TEveKeysCommon<false>;
extern template class TEveKeysCommon<true>;

}  // namespace qb::widgets
