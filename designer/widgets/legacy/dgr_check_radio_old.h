// The check box and the radio button of screens written by older designer
// versions (on the pack's flowchart block), with the storage rules of every
// legacy widget (legacy_widget.h). TDgrCheckBox and TDgrRadioButton take
// them over by Assign.
#pragma once

#include "designer/widgets/dgr_check_radio_parts.h"
#include "designer/widgets/legacy/dgr_button_old.h"

namespace qb::widgets {

// What both older widgets keep: the back colour, the checked flag, and the
// text capability of the legacy buttons (TextAlign _taLeft, SystemFont set
// on every controller).
class TCheckRadioOld : public TLegacyButton<TFlowchartBlock>,
                       public TOlderBlockRows,
                       public TPenPart<TCheckRadioOld>,
                       public TBoundsPart<TCheckRadioOld>,
                       public IOvBackColorProperty,
                       public IOvCheckedProperty {
 public:
  using TComponent::Name;
  TColor BackColor = clBlack;
  bool Checked = true;

  std::string GetCaption() override;
  void SetCaption(const std::string& v) override { FirstCell().Text = v; }
  TColor GetBackColor() override { return BackColor; }
  void SetBackColor(TColor v) override { BackColor = v; }
  bool GetChecked() override { return Checked; }
  void SetChecked(bool v) override { Checked = v; }

 protected:
  // The current class's construction, the older storage (Shadow, the cell's
  // RotateFont), no hint, no sounds and the older rows of `set`.
  void Construct(TAlignment captionAlignment, const TObjectPropertySet& set);
};

class TDgrCheckBoxOld : public TCheckRadioOld, public IOvCornerRadiusProperty {
 public:
  using TComponent::Name;
  TDgrCheckBoxOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return qb::designer::_otCheckBox; }

  int CornerRadius = 3;
  bool Rounded = true;
  int GetCornerRadius() override { return CornerRadius; }
  void SetCornerRadius(int v) override { CornerRadius = v; }
  bool GetRounded() override { return Rounded; }
  void SetRounded(bool v) override { Rounded = v; }
};

class TDgrRadioButtonOld : public TCheckRadioOld {
 public:
  using TComponent::Name;
  TDgrRadioButtonOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return qb::designer::_otRadioButton; }
};

}  // namespace qb::widgets
