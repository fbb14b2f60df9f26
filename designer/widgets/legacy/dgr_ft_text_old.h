// The FT8xx text and number widgets of screens written by older designer
// versions (the legacy storage rules in legacy_widget.h: visible in
// Shadow.VOffset, active in the first cell's RotateFont, the maximum length
// in Shadow.HOffset). They place their text by the same anchor as the
// current classes but never size themselves to it; the older number still
// derives its shown text from Value and Length when laid out. The current
// classes take them over by Assign.
#pragma once

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/dgr_ft_text_parts.h"
#include "designer/widgets/legacy/legacy_widget.h"

namespace qb::widgets {

// The shared part of the two older text blocks.
template <class W>
class TEveTextOldBase : public TLegacyWidgetCore<TCustomDiagramBlock>,
                        public TOlderBlockRows,
                        public TStaticPart<W>,
                        public TEveTextParts<W> {
 public:
  using TComponent::Name;
  uint8_t FTextAlign = _taNone;
  uint8_t FStartChar = 0, FEndChar = 127;
  bool FSystemFont = true;

  void StoreMaxLength(int v) { Shadow.HOffset = v; }
  bool SystemFontValue() { return FSystemFont; }
  void StoreSystemFont(bool v) { FSystemFont = v; }
  void Changed() {}  // the older blocks' setters store only

  // The text step: plainly drawn for a font that does not scale.
  void PaintTextCells(TDrawContext& context) override;

 protected:
  // The construction both share: the caption cell, Tag 255, no shape,
  // neither resized nor turned, 50 x 25, no handle, visible and active in
  // the older storage, the maximum length 0, the tones, pitches and volumes
  // (the sound actions empty).
  void ConstructOld(const std::string& text);
};

class TDgrEveTextOld : public TEveTextOldBase<TDgrEveTextOld> {
 public:
  using TComponent::Name;
  static constexpr bool NumberRange = false;
  TDgrEveTextOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override {
    return ObjTypeBy(Static_, qb::designer::_otEveText, qb::designer::_otStaticEveText);
  }
};

class TDgrEveNumberOld : public TEveTextOldBase<TDgrEveNumberOld>, public IOvValueProperty {
 public:
  using TComponent::Name;
  static constexpr bool NumberRange = true;
  TDgrEveNumberOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override {
    return ObjTypeBy(Static_, qb::designer::_otEveNumber, qb::designer::_otStaticEveNumber);
  }
  // The shown text from Value and Length; the size stays.
  void layout(TextMeasurer& measurer) override;
  // False unless the active project's board has an FT8xx controller.
  bool SystemFontValue();

  double GetValue() override { return Value; }
  void SetValue(double v) override { Value = v; }

  double Value = 0;
  uint8_t Length = 0;
  bool Signed = false;
};

}  // namespace qb::widgets
