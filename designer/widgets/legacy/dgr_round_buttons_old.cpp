/*
 * Holds the caption handling and starting values that the older rounded button and circle button
 * share, and then what each adds. Both constructors call CaptionedDefaults first and override it
 * with their own sizes, restrictions and property set; a last step changes some of that again on
 * FT8xx. The caption lives in the first text cell, and every change of it or of the vertical
 * setting made through the setters goes through SetCaption. RoundButtonInfo builds the row table
 * of either class.
 */
#include "designer/widgets/legacy/dgr_round_buttons_old.h"

#include "designer/core/diagram_utils.h"

namespace qb::widgets {

template <class TBase>
std::string TLegacyVerticalButton<TBase>::GetCaption() {
  const TTextCell* cell = this->FirstCellOrNull();
  return cell != nullptr ? cell->Text : std::string();
}

// Converts by the VerticalText value in force at the time of the call, so the flag has to be set
// before the caption.
template <class TBase>
void TLegacyVerticalButton<TBase>::SetCaption(const std::string& v) {
  this->FirstCell().Text = qb::designer::MakeVerticalText(v, VerticalText);
}

template <class TBase>
void TLegacyVerticalButton<TBase>::SetVerticalText(bool v) {
  // The flag comes first because SetCaption reads it. The stored text is then converted again,
  // even when the flag did not change, so MakeVerticalText also receives text it has converted
  // before.
  VerticalText = v;
  SetCaption(GetCaption());
}

template <class TBase>
void TLegacyVerticalButton<TBase>::CaptionedDefaults() {
  TTextCell& cell = this->FirstCell();
  this->AddTextCell();  // the second cell stays as the pack makes it
  cell.Font.Size = 8;
  cell.Font.Style = 0;
  cell.Text = "Text";
  cell.WordWrap = false;
  cell.Alignment = taCenter;
  cell.VertAlign = vaCenter;
  // Copied before the FT8xx step below, which renames both fonts but enlarges only the cell's: the
  // cell goes to 10 there while the block font keeps the size copied here.
  this->Font.Assign(cell.Font);
  this->Gradient.Visible = true;
  this->Gradient.StartColor = clWhite, this->Gradient.EndColor = clSilver;
  this->Color = clSilver;
  this->Shadow.Color = 0xE2E2E2;  // the press colour
  this->SystemFont = true;
  this->Tag = 255;
  this->PressColorEnabled = true;
  this->SelColor = this->Color;
  this->Shadow.HOffset = 0;  // no maximum length
  this->MarkVisibleAndActive();
  this->Static_ = false;
  this->StartChar = 32, this->EndChar = 127;
  VerticalText = false;
  if (this->CreatedOnFT8xx()) {
    this->Font.Name = cell.Font.Name = "Roboto";
    this->StartChar = 0, this->EndChar = 127;
    this->SystemFont = true;
    cell.Font.Size = 10;
  }
  this->TextAlign = _taCenter;
  TextAlignVertical = _tavMiddle;
}

// The member bodies stand in this file, so only the bases named here can be linked from elsewhere;
// another base needs a line of its own.
template class TLegacyVerticalButton<TUMLStateBlock>;
template class TLegacyVerticalButton<TFlowchartBlock>;

namespace {

// The own rows of both: OnUp ... EndChar, TextAlign, TextAlignVertical,
// VerticalText, the rounded one's CornerRadius, SystemFont, the sounds.
template <class C>
TClassInfo RoundButtonInfo(const char* name, const TClassInfo& base, std::vector<TPropInfo> beforeSystemFont) {
  TClassInfo c{name, &base, {}};
  c.OwnList = true;
  std::vector<TPropInfo>& r = c.Props;
  AppendOlderBlockRows<C>(r);
  AppendLegacyButtonRows<C>(r);
  r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlign", TPropKind::Enum, &C::TextAlign), TextAlignmentInfo()));
  r.push_back(EnumProp(MakeProp<C, uint8_t>("TextAlignVertical", TPropKind::Enum, &C::TextAlignVertical),
                       TextAlignmentVerticalInfo()));
  r.push_back(MakeProp<C, bool>("VerticalText", TPropKind::Boolean, &C::VerticalText));
  Append(r, std::move(beforeSystemFont));
  r.push_back(MakeProp<C, bool>("SystemFont", TPropKind::Boolean, &C::SystemFont));
  Append(r, SoundProps<C>());
  return c;
}

}  // namespace

// ---- TDgrButtonRoundOld ----------------------------------------------------------------

TDgrButtonRoundOld::TDgrButtonRoundOld() {
  CaptionedDefaults();
  Transparency = 0;
  // One bit per restriction, at the position of its enum value; the 64-bit 1 keeps the shift valid
  // for positions above 31.
  Restrictions = int64_t(1) << crNoRotation;
  MinWidth = MinHeight = 10;
  CornerRadius = 3;
  Width = 50, Height = 25;
  SetOlderPropertySet(PropertySetOther());
  // Has to come last: it replaces the property set just stored and turns off the gradient that
  // CaptionedDefaults turned on.
  if (CreatedOnFT8xx()) {
    SetFT8xxSoundDefaults(false);
    SetOlderPropertySet(PropertySetFT8xx());
    Gradient.Visible = false;
  }
}

const TClassInfo& TDgrButtonRoundOld::StaticClassInfo() {
  using C = TDgrButtonRoundOld;
  static const TClassInfo info = RoundButtonInfo<C>(
      "TDgrButtonRoundOld", TUMLStateBlock::StaticClassInfo(),
      {MakeProp<C, int>("CornerRadius", TPropKind::Integer, &C::CornerRadius)});
  return info;
}

// ---- TDgrCircleButtonOld ---------------------------------------------------------------

TDgrCircleButtonOld::TDgrCircleButtonOld() {
  CaptionedDefaults();
  Restrictions = (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  Width = 50, Height = 50;
  // Of the handles 0 to 7 the odd ones are hidden; the even ones are left as they are.
  for (const size_t i : {1, 3, 5, 7}) Handles[i].Visible = false;  // the handle styles stay the pack's
  SetOlderPropertySet(PropertySetOther());
  if (CreatedOnFT8xx()) {
    SetOlderPropertySet(PropertySetFT8xx());
    Gradient.Visible = false;
    SetFT8xxSoundDefaults(false);
  }
}

const TClassInfo& TDgrCircleButtonOld::StaticClassInfo() {
  static const TClassInfo info =
      RoundButtonInfo<TDgrCircleButtonOld>("TDgrCircleButtonOld", TFlowchartBlock::StaticClassInfo(), {});
  return info;
}

}  // namespace qb::widgets
