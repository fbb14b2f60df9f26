// The buttons of screens written by older designer versions: the generic
// button TDgrButtonOld and the FT8xx button TDgrEveButtonOld (the legacy
// storage rules in legacy_widget.h). They read the older screen rows and
// live only on the scratch screen of an import, where the current buttons
// take their values over (Assign of TDgrButton and TDgrEveButton).
#pragma once

#include <string>

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/legacy/legacy_widget.h"

namespace qb::widgets {

// The text capability the legacy buttons (and the legacy label, on the
// legacy widget without a brush) share: the caption font is the first text
// cell's, the maximum length Shadow.HOffset.
template <class TBase, class TLegacy = TLegacyWidget<TBase>>
class TLegacyButton : public TLegacy, public IOvTextProperty {
 public:
  using TComponent::Name;
  uint8_t StartChar = 32, EndChar = 127;
  uint8_t TextAlign = _taCenter;
  bool SystemFont = false;

  // Text (the caption: see the classes)
  int GetMaxLength() override { return this->MaxLengthValue(); }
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

 protected:
  const TDiagramFont& CellFont() const {
    const TTextCell* cell = this->FirstCellOrNull();
    return cell != nullptr ? cell->Font : this->Font;
  }
};

// The own rows of the legacy buttons, OnUp ... Static_, StartChar, EndChar.
template <class C>
void AppendLegacyButtonRows(std::vector<TPropInfo>& rows) {
  AppendLegacyTouchRows<C>(rows);
  rows.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::StartChar));
  rows.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::EndChar));
}

class TDgrButtonOld : public TLegacyButton<TFlowchartBlock>,
                      public TOlderBlockRows,
                      public TStaticPart<TDgrButtonOld>,
                      public TPenPart<TDgrButtonOld>,
                      public TBoundsPart<TDgrButtonOld>,
                      public IOvVerticalTextProperty {
 public:
  using TComponent::Name;
  TDgrButtonOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return ObjTypeBy(Static_, qb::designer::_otButton, qb::designer::_otStaticButton); }

  uint8_t TextAlignVertical = _tavMiddle;
  bool VerticalText = false;

  // Text: the caption is the first text cell's text.
  std::string GetCaption() override;
  void SetCaption(const std::string& v) override { FirstCell().Text = v; }
  // Vertical text
  bool GetVerticalText() override { return VerticalText; }
  TTextAlignmentVertical GetTextAlignVertical() override { return TTextAlignmentVertical(TextAlignVertical); }
  void SetVerticalText(bool v) override { VerticalText = v; }
  void SetTextAlignVertical(TTextAlignmentVertical v) override { TextAlignVertical = v; }
};

class TDgrEveButtonOld : public TLegacyButton<TCustomDiagramBlock>,
                         public TStaticPart<TDgrEveButtonOld>,
                         public TBoundsPart<TDgrEveButtonOld>,
                         public IOvFlatProperty {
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
