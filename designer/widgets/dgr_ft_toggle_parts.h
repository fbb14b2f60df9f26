// The FT8xx toggle, shared by the current toggle and the toggle of screens
// written by older designer versions (legacy/).
//
// A capsule track with a round knob at the left (off) or right (on) end and
// the current state's caption in the free part of the track, raised or
// flat. The caption font is the first text cell's; the cell's own text is
// not drawn, and the pen outlines nothing.
#pragma once

#include <string>

#include "designer/diagram/drawer.h"
#include "designer/widgets/capability_parts.h"
#include "designer/widgets/widget_base.h"

namespace qb::widgets {

// Legacy: the older toggle keeps Active in the first cell's RotateFont,
// its visibility in Shadow.VOffset and its press colour in Shadow.Color;
// it never sizes itself and always fills the track with BackColor.
template <bool Legacy>
class TEveToggleCommon : public TWidget<TCustomDiagramBlock>,
                         public TWidgetEvents,
                         public IOvBackColorProperty,
                         public IOvFlatProperty,
                         public IOvOpacityProperty,
                         public IOvTextProperty,
                         public IOvBrushProperty,
                         public TPenPart<TEveToggleCommon<Legacy>>,
                         public TBoundsPart<TEveToggleCommon<Legacy>>,
                         public IOvPropertySet,
                         public IOvVisibleProperty {
 public:
  using TComponent::Name;
  bool Flat = false;
  bool GradientBackup = false;
  bool SystemFont = true;
  uint8_t TextAlign = _taNoAlignmentObject;
  uint8_t StartChar = 0, EndChar = 127;
  TColor BackColor = 0xD17802;
  bool State = false;
  std::string StateOffCaption = "Off", StateOnCaption = "On";
  TColor ColorTo = clBlack, PressColor = 0xFEC67A, PressColorTo = clBlack;
  bool PressColorEnabled = true;
  bool VisibleFlag = true;  // the current toggle's Visible row

  TObjTypes ObjType() const override { return qb::designer::_otEveToggle; }

  // The current toggle: h := caption height (of the current state's
  // caption, 20/16 of it in an outline font), w := caption width (of the
  // longer caption); MinWidth := round(2h + w) (halves to even), Height :=
  // h, and Width := MinWidth when that is larger (never narrower). The
  // older toggle does not size itself.
  void layout(TextMeasurer& measurer) override;
  // Track and knob, nothing outlined, brush transparency Transparency;
  // every track shape a capsule (corner ellipses H by H):
  //  - track: flat one capsule (L, T)-(R, B) in BackColor; raised black
  //    (L - 0.5, T - 0.5)-(R, B), white (L, T)-(R + 0.5, B + 0.5), then
  //    (L, T)-(R, B) in PressColor while the selected toggle is held down
  //    (whatever PressColorEnabled says), else BackColor;
  //  - knob on: raised white (R - H, T)-(R - 0.5, B - 0.5) and black
  //    (R - H + 0.5, T + 0.5)-(R, B); then Color (R - H + 0.5, T + 0.5)-
  //    (R - 0.5, B - 0.5); off: raised white (L + 0.5, T + 0.5)-(L + H -
  //    0.5, B - 0.5) and black (L + 1, T + 1)-(L + H - 0.5, B); then Color
  //    (L + 1, T + 1)-(L + H - 1, B - 1).
  void PaintBlock(TDrawContext& context) override;
  // The current state's caption in the free part of the track, in the
  // cell's font: on, centred in (L + 0.5, T)-(L + W - H, B); off, in
  // (L + H + 0.5, T + 0.5)-(R - 0.5, B - 0.5). A font that does not scale
  // is written plainly at whole device pixels, centred on its own measured
  // size in the free part; the block draws smoothly afterwards.
  void PaintTextCells(TDrawContext& context) override;
  // For plain drawing the outline is the block's rectangle.
  std::vector<TDrawPoint> OutlinePoints(const TDrawRect& r) override {
    return {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
  }

  TColor GetBackColor() override { return BackColor; }
  void SetBackColor(TColor v) override {
    BackColor = v;
    Changed();
  }
  bool GetFlat() override { return Flat; }
  void SetFlat(bool v) override { Flat = v; }
  int GetOpacity() override { return OpacityValue(); }
  void SetOpacity(int v) override { StoreOpacity(v); }
  // Text: the caption is the first cell's (not drawn); the font rows are
  // the cell's font.
  std::string GetCaption() override {
    const TTextCell* cell = FirstCellOrNull();
    return cell != nullptr ? cell->Text : std::string();
  }
  // No caption capacity: the length of the longer state caption.
  int GetMaxLength() override { return int(std::max(StateOnCaption.size(), StateOffCaption.size())); }
  TTextAlignment GetTextAlign() override { return TTextAlignment(TextAlign); }
  std::string GetFontName() override { return CaptionFont().Name; }
  TColor GetFontColor() override { return CaptionFont().Color; }
  int GetFontSize() override { return CaptionFont().Size; }
  uint8_t GetStartChar() override { return StartChar; }
  uint8_t GetEndChar() override { return EndChar; }
  TFontStyles GetFontStyle() override { return TFontStyles(CaptionFont().Style); }
  bool GetSystemFont() override { return SystemFont; }
  void SetCaption(const std::string& v) override { FirstCell().Text = v; }
  void SetMaxLength(int) override {}
  void SetTextAlign(TTextAlignment v) override { TextAlign = uint8_t(v); }
  void SetFontName(const std::string& v) override {
    FirstCell().Font.Name = v;
    Changed();
  }
  void SetFontColor(TColor v) override { FirstCell().Font.Color = v; }
  void SetFontSize(int v) override {
    FirstCell().Font.Size = v;
    Changed();
  }
  void SetStartChar(uint8_t v) override { StartChar = v; }
  void SetEndChar(uint8_t v) override { EndChar = v; }
  void SetFontStyle(TFontStyles v) override {
    FirstCell().Font.Style = v;
    Font.Style = v;
    Changed();
  }
  void SetSystemFont(bool v) override { SystemFont = v; }
  // Brush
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
  void SetColor(TColor v) override {
    PackSet(Color, v);
    SelColor = v;
  }
  void SetColorTo(TColor v) override { ColorTo = v; }
  void SetPressColorEnabled(bool v) override { PressColorEnabled = v; }
  void SetPressColor(TColor v) override { (Legacy ? Shadow.Color : PressColor) = v; }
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
  // The construction both share (the differences are the classes' own).
  TEveToggleCommon();
  // The rows from Flat on (Flat ... PressColorEnabled).
  static void AppendOwnRows(std::vector<TPropInfo>& r);
  void Changed() {
    if (!Legacy) Redraw();
  }

 private:
  void PaintCaption(TDrawContext& context);
};

extern template class TEveToggleCommon<false>;
extern template class TEveToggleCommon<true>;

}  // namespace qb::widgets
