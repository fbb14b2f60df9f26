#include "designer/widgets/legacy/dgr_check_radio_old.h"

namespace qb::widgets {

using namespace qb::designer;

namespace {

// The rows both sets share; the check box adds its corner rows, the radio
// button its back colour.
TObjectPropertySet CheckRadioSet(bool ft8xx, std::initializer_list<TObjectProperty> own, bool roundedOnOther) {
  TObjectPropertySet set;
  for (const TObjectProperty p :
       {_opName, _opLeft, _opTop, _opHeight, _opCaption, _opTextAlignCheckRadio, _opMaxLength, _opFontType,
        _opFontName, _opFontSize, _opFontColor, _opFontStartChar, _opFontEndChar, _opFontStyle, _opPenWidth,
        _opPenColor, _opVisible, _opActive, _opOpacity, _opColor, _opPressColor, _opOnUp, _opOnDown, _opOnClick,
        _opOnPress, _opChecked, _opTag})
    set.set(size_t(p));
  for (const TObjectProperty p : own) set.set(size_t(p));
  if (ft8xx) {
    for (size_t p = size_t(_opSoundUp); p <= size_t(_opTonePress); ++p) set.set(p);
  } else {
    for (const TObjectProperty p : {_opTransparent, _opGradientEnabled, _opGradientDirection, _opGradientStartColor,
                                    _opGradientEndColor, _opPressColorEnabled})
      set.set(size_t(p));
    if (roundedOnOther) set.set(size_t(_opRounded));
  }
  return set;
}

}  // namespace

TObjectPropertySet CheckBoxPropertySet(bool ft8xx) { return CheckRadioSet(ft8xx, {_opCornerRadius}, true); }

TObjectPropertySet RadioButtonPropertySet(bool ft8xx) { return CheckRadioSet(ft8xx, {_opBackColor}, false); }

std::string TCheckRadioOld::GetCaption() {
  const TTextCell* cell = FirstCellOrNull();
  return cell != nullptr ? cell->Text : std::string();
}

void TCheckRadioOld::Construct(TAlignment captionAlignment, const TObjectPropertySet& set) {
  TTextCell& cell = FirstCell();
  cell.Font.Size = 8;
  cell.Text = "Text";
  cell.Font.Style = 0;
  cell.WordWrap = false;
  cell.VertAlign = vaCenter;
  cell.Alignment = captionAlignment;
  Restrictions = (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  Width = 50, Height = 16;
  MinHeight = 8;
  HideSideHandles(*this);
  Static_ = false;
  MarkVisibleAndActive();
  Shadow.HOffset = 0;
  Shadow.Color = 0xE2E2E2;  // the press colour
  StartChar = 32, EndChar = 127;
  SystemFont = true;
  if (CreatedOnFT8xx()) {
    Font.Name = cell.Font.Name = "Roboto";
    cell.Font.Size = 10;
    StartChar = 0;
  }
  TextAlign = _taLeft;
  Checked = true;
  Tag = 255;
  PressColorEnabled = true;
  Gradient.Visible = !CreatedOnFT8xx();
  Gradient.StartColor = clWhite, Gradient.EndColor = clSilver;
  Color = clSilver;
  FPropertySet = OlderPropertySetPart(set);
}

TDgrCheckBoxOld::TDgrCheckBoxOld() {
  SelColor = clWhite;
  Construct(taRightJustify, CheckBoxPropertySet(CreatedOnFT8xx()));
  MinWidth = 50;
  Pen.Color = clBlack;
}

TDgrRadioButtonOld::TDgrRadioButtonOld() {
  SelColor = clSilver;
  Construct(taLeftJustify, RadioButtonPropertySet(CreatedOnFT8xx()));
  MinWidth = 10;
  BackColor = 0x808080;
  GradientBackup = true;
}

namespace {

template <class C>
void AppendOldRows(std::vector<TPropInfo>& r, bool corners) {
  AppendOlderBlockRows<C>(r);
  Append(r, HandlerProps<C>());
  r.push_back(MakeProp<C, bool>("GradientBackup", TPropKind::Boolean, &C::GradientBackup));
  r.push_back(ColorFieldProp<C, TColor>("BackColor", &C::BackColor));
  r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
  r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
  r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
  r.push_back(MakeProp<C, bool>("PressColorEnabled", TPropKind::Boolean, &C::PressColorEnabled));
  r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
  r.push_back(MakeProp<C, uint8_t>("StartChar", TPropKind::Integer, &C::StartChar));
  r.push_back(MakeProp<C, uint8_t>("EndChar", TPropKind::Integer, &C::EndChar));
  r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlign", TPropKind::Enum, &C::TextAlign), TextAlignmentInfo()));
  r.push_back(MakeProp<C, bool>("Checked", TPropKind::Boolean, &C::Checked));
  if constexpr (requires(C c) { c.CornerRadius; }) {
    if (corners) {
      r.push_back(MakeProp<C, int>("CornerRadius", TPropKind::Integer, &C::CornerRadius));
      r.push_back(MakeProp<C, bool>("Rounded", TPropKind::Boolean, &C::Rounded));
    }
  }
  r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::SystemFont));
  Append(r, SoundProps<C>());
}

}  // namespace

const TClassInfo& TDgrCheckBoxOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{"TDgrCheckBoxOld", &TFlowchartBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    AppendOldRows<TDgrCheckBoxOld>(c.Props, true);
    return c;
  }();
  return info;
}

const TClassInfo& TDgrRadioButtonOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo c{"TDgrRadioButtonOld", &TFlowchartBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    AppendOldRows<TDgrRadioButtonOld>(c.Props, false);
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
