// The label of screens written by older designer versions (the legacy
// storage rules in legacy_widget.h): the generated object's visibility in
// Shadow.VOffset, its active flag in the first text cell's RotateFont, the
// press colour in Shadow.Color and the caption's maximum length in
// Shadow.HOffset. Like the label it has no brush capability. The current
// label takes it over by Assign.
#pragma once

#include "designer/widgets/capability_parts.h"
#include "designer/widgets/dgr_label_parts.h"
#include "designer/widgets/legacy/dgr_button_old.h"

namespace qb::widgets {

class TDgrLabelOld : public TLegacyButton<TTextBlock, TLegacyWidgetCore<TTextBlock>>,
                     public TStaticPart<TDgrLabelOld>,
                     public IOvVerticalTextProperty,
                     public TBoundsPart<TDgrLabelOld> {
 public:
  using TComponent::Name;
  TDgrLabelOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return ObjTypeBy(Static_, qb::designer::_otLabel, qb::designer::_otStaticLabel); }

  bool VerticalText = false;
  bool ParentShowHint = true;
  bool BitmapTransparent = false;

  // Text: the caption is the first text cell's text, stored as given.
  std::string GetCaption() override;
  void SetCaption(const std::string& v) override { FirstCell().Text = v; }
  // Vertical text: the flag is stored; no vertical alignment.
  bool GetVerticalText() override { return VerticalText; }
  TTextAlignmentVertical GetTextAlignVertical() override { return _tavMiddle; }
  void SetVerticalText(bool v) override { VerticalText = v; }
  void SetTextAlignVertical(TTextAlignmentVertical) override {}
};

}  // namespace qb::widgets
