// The FT8xx text and number widgets: one line of text, or an integer as the
// coprocessor's number command shows it, placed at an anchor point whose
// meaning follows TextAlign (dgr_ft_text_parts.h). The block always takes
// the size of its text at layout; the user can only move it. Both have the
// same defaults on every board and take over their legacy twins by Assign.
#pragma once

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/dgr_ft_text_parts.h"
#include "designer/widgets/older_block_rows.h"

namespace qb::widgets {

class TDgrEveNumberOld;
class TDgrEveTextOld;

template <class W>
class TEveTextBase : public TWidget<TCustomDiagramBlock>,
                     public TWidgetEvents,
                     public TOlderBlockRows,
                     public IOvOpacityProperty,
                     public TStaticPart<W>,
                     public TEveTextParts<W>,
                     public IOvPropertySet,
                     public IOvVisibleProperty {
 public:
  using TComponent::Name;
  uint8_t FTextAlign = _taNone;
  uint8_t FStartChar = 0, FEndChar = 127;
  bool FSystemFont = true;
  bool FStatic = false;
  bool FVisible = true;
  int FMaxLength = 0;

  bool& StaticFlag() { return FStatic; }
  int MaxLengthValue() const { return FMaxLength; }
  void StoreMaxLength(int v) { FMaxLength = v; }
  bool SystemFontValue() { return FSystemFont; }
  void StoreSystemFont(bool v) { FSystemFont = v; }
  void Changed() { Redraw(); }

  // The text step: plainly drawn for a font that does not scale; the block
  // draws smoothly afterwards.
  void PaintTextCells(TDrawContext& context) override;

  // Opacity
  int GetOpacity() override { return OpacityValue(); }
  void SetOpacity(int v) override { StoreOpacity(v); }
  // Property set: stored only.
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = v; }
  // Visible: the flag of the generated object.
  bool GetVisible() override { return FVisible; }
  void SetVisible(bool v) override { FVisible = v; }

 protected:
  // Sets a new text widget up: the caption cell with the text given, Tag,
  // the font range, no shape, neither resized nor turned, the flags, the
  // least size 10 x 10, no handle, the hint, _taNone, the sounds.
  void ConstructText(const std::string& text, uint8_t endChar, const std::string& hint);
  // Takes the shared values of an older twin over: Name, bounds, Tag,
  // colour, Transparent, Transparency, TextCells, TextAlign, SystemFont,
  // Font, StartChar, EndChar, Static_, handlers and sounds (normalised),
  // Active, Visible, MaxLength and Hint.
  template <class TOld>
  void TakeOverText(const TOld& old);
  // Height := caption height, then Width := caption width (unrounded).
  void FitToCaption(TextMeasurer& measurer);
};

class TDgrEveText : public TEveTextBase<TDgrEveText> {
 public:
  using TComponent::Name;
  static constexpr bool NumberRange = false;
  TDgrEveText();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrEveTextOld and converts it; anything else is refused with
  // the conversion error and changes nothing.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override {
    return ObjTypeBy(FStatic, qb::designer::_otEveText, qb::designer::_otStaticEveText);
  }
  // Word wrap off; the block takes the caption's size (Left and Top stay,
  // so a centred anchor moves when the text changes size).
  void layout(TextMeasurer& measurer) override;
};

class TDgrEveNumber : public TEveTextBase<TDgrEveNumber>, public IOvNumberProperty, public IOvValueProperty {
 public:
  using TComponent::Name;
  static constexpr bool NumberRange = true;
  TDgrEveNumber();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrEveNumberOld and converts it; anything else is refused.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override {
    return ObjTypeBy(FStatic, qb::designer::_otEveNumber, qb::designer::_otStaticEveNumber);
  }
  // The shown text (EveNumberText of Value and Length) into the first cell,
  // then the block takes its size. Signed does not hide a minus sign.
  void layout(TextMeasurer& measurer) override;
  // The number draws no body: only its text.
  void PaintBlock(TDrawContext&) override {}

  // Number: stored only (the next layout shows the new length).
  bool GetSigned() override { return Signed; }
  uint8_t GetLength() override { return Length; }
  void SetSigned(bool v) override { Signed = v; }
  void SetLength(uint8_t v) override { Length = v; }
  // Value: stored and redrawn.
  double GetValue() override { return Value; }
  void SetValue(double v) override {
    Value = v;
    Redraw();
  }

  double Value = 0;
  uint8_t Length = 0;
  bool Signed = false;
};

}  // namespace qb::widgets
