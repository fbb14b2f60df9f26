/*
 * Builds the older check box and radio button on one shared routine, Construct(), and lists their
 * rows through one template, AppendOldRows. Each constructor sets its selection colour, hands
 * Construct() its caption alignment and property set, and then adds what differs, such as the
 * minimum width. Construct() itself branches on the controller for fonts, character range and
 * gradient.
 */
#include "designer/widgets/legacy/dgr_check_radio_old.h"

namespace qb::widgets {

using namespace qb::designer;

// Without a text cell the caption reads as empty.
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
  // Each restriction is one bit at the position of its enum value. The 64-bit 1 makes the shift
  // run in 64 bits, like the cast on its neighbour.
  Restrictions = (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  Width = 50, Height = 16;
  MinHeight = 8;
  HideSideHandles(*this);
  Static_ = false;
  MarkVisibleAndActive();
  // The maximum text length lives in this field (SetMaxLength writes it), so a new widget starts
  // with 0.
  Shadow.HOffset = 0;
  Shadow.Color = 0xE2E2E2;  // the press colour
  StartChar = 32, EndChar = 127;
  SystemFont = true;
  // Both fonts get the name, but only the cell's size becomes 10. The character range widens from
  // 32..127 to 0..127, which is why this follows the general StartChar.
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
  // Equal to the width Construct() sets, so a new check box starts at its minimum; the radio
  // button may go down to 10.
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
  // The radio button has no CornerRadius, so for it this block is dropped at compile time; a plain
  // if would not compile there. The corners flag then decides at run time for a class that has the
  // fields.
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
