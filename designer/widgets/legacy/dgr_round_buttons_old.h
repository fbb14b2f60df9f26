// The rounded button and the circle button of screens written by older
// designer versions: TDgrButtonRoundOld (on the pack's state block) and
// TDgrCircleButtonOld (on its flowchart block). The current rounded and
// circle buttons take them over by Assign. Both hold two text cells; the
// first carries the caption (with the line breaks of vertical text) and its
// font; the storage rules are those of every legacy widget
// (legacy_widget.h) and of the legacy buttons (the maximum length in
// Shadow.HOffset).
#pragma once

#include <string>

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/legacy/dgr_button_old.h"

namespace qb::widgets {

// The caption and vertical text both keep.
template <class TBase>
class TLegacyVerticalButton : public TLegacyButton<TBase>, public IOvVerticalTextProperty {
 public:
  using TComponent::Name;
  uint8_t TextAlignVertical = _tavMiddle;
  bool VerticalText = false;

  // Text: the first text cell's text as stored; setting it passes it
  // through MakeVerticalText with VerticalText.
  std::string GetCaption() override;
  void SetCaption(const std::string& v) override;
  // Replaces the first text cell's style.
  void SetFontStyle(TFontStyles v) override { this->FirstCell().Font.Style = v; }
  // Vertical text: the caption is set again through SetCaption.
  bool GetVerticalText() override { return VerticalText; }
  TTextAlignmentVertical GetTextAlignVertical() override { return TTextAlignmentVertical(TextAlignVertical); }
  void SetVerticalText(bool v) override;
  void SetTextAlignVertical(TTextAlignmentVertical v) override { TextAlignVertical = v; }
  // Colour and selection colour.
  void SetColor(TColor v) override {
    this->PackSet(this->Color, v);
    this->SelColor = v;
  }

 protected:
  // What both start with: two text cells, the first with "Text" in size 8
  // (on FT8xx "Roboto" 10), centred, not wrapped; the block font from it;
  // a white-to-silver gradient (off on FT8xx) on silver, press colour
  // $E2E2E2, system font, characters 32 to 127 (0 to 127 on FT8xx), no
  // maximum length, visible, active; the sizes and restrictions are the
  // class's.
  void CaptionedDefaults();
};

class TDgrButtonRoundOld : public TLegacyVerticalButton<TUMLStateBlock>,
                           public TOlderBlockRows,
                           public TStaticPart<TDgrButtonRoundOld>,
                           public IOvCornerRadiusProperty,
                           public TPenPart<TDgrButtonRoundOld>,
                           public TBoundsPart<TDgrButtonRoundOld> {
 public:
  using TComponent::Name;
  TDgrButtonRoundOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override {
    return ObjTypeBy(Static_, qb::designer::_otButton_Round, qb::designer::_otStaticButton_Round);
  }
  static TOlderPropertySetBytes PropertySetOther() {
    return {0x7b, 0xc0, 0xfb, 0xff, 0x06, 0x0e, 0x83, 0x07, 0x04, 0x00, 0x00, 0x10};
  }
  static TOlderPropertySetBytes PropertySetFT8xx() {
    return {0x7b, 0xc0, 0xf8, 0xff, 0x06, 0x08, 0x83, 0x07, 0x04, 0x00, 0x00, 0x10};
  }

  int CornerRadius = 3;  // pixels

  // Corner radius: stored, no redraw, no limit; always rounded.
  int GetCornerRadius() override { return CornerRadius; }
  void SetCornerRadius(int v) override { CornerRadius = v; }
  bool GetRounded() override { return true; }
  void SetRounded(bool) override {}
};

class TDgrCircleButtonOld : public TLegacyVerticalButton<TFlowchartBlock>,
                            public TOlderBlockRows,
                            public TStaticPart<TDgrCircleButtonOld>,
                            public TCirclePart<TDgrCircleButtonOld>,
                            public TPenPart<TDgrCircleButtonOld> {
 public:
  using TComponent::Name;
  TDgrCircleButtonOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override {
    return ObjTypeBy(Static_, qb::designer::_otCircleButton, qb::designer::_otStaticCircleButton);
  }
  static TOlderPropertySetBytes PropertySetOther() {
    return {0x47, 0xc0, 0xfb, 0xff, 0x06, 0x0e, 0x83, 0x07, 0x04, 0x00, 0x00, 0x10};
  }
  static TOlderPropertySetBytes PropertySetFT8xx() {
    return {0x47, 0xc0, 0xf8, 0xff, 0x06, 0x08, 0x83, 0x07, 0x04, 0x00, 0x00, 0x10};
  }
};

}  // namespace qb::widgets
