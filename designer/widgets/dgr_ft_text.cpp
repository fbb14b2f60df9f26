/*
 * Sets up the text and number widgets, lists their properties and keeps each block as large as its
 * caption. Both constructors run the shared setup first and then add what is their own. At layout
 * the number writes its digits into the first cell, after which both widgets take the same path:
 * wrapping off, then height and width measured from the caption. Painting goes through the block's
 * own text step, with the drawing mode chosen by the font.
 */
#include "designer/widgets/dgr_ft_text.h"

#include "designer/diagram/drawer.h"
#include "designer/diagram/tft_utils.h"

namespace qb::widgets {

namespace {

// Active, Visible and MaxLength through the widget's own values.
template <class C>
void AppendTailRows(std::vector<TPropInfo>& r, bool activeFirst) {
  TPropInfo active = MakeProp<C, bool>("Active", TPropKind::Boolean, &TWidgetEvents::Active);
  TPropInfo visible = MakeProp<C, bool>("Visible", TPropKind::Boolean, &C::FVisible);
  // The text widget passes true and lists Active first; the number passes false and lists Visible
  // first.
  r.push_back(activeFirst ? active : visible);
  r.push_back(activeFirst ? visible : active);
  r.push_back(MakeProp<C, int>("MaxLength", TPropKind::Integer, &C::FMaxLength));
}

}  // namespace

// ---- the shared part --------------------------------------------------------------------

template <class W>
void TEveTextBase<W>::ConstructText(const std::string& text, uint8_t endChar, const std::string& hint) {
  ConstructEveTextCell(*this, text);
  Width = Height = 50;  // until the first layout
  WordWrap = false;
  Tag = 255;
  FStartChar = 0, FEndChar = endChar;
  FSystemFont = true;
  // Color is not set here: the selection colour simply takes over whatever the block's constructor
  // left in it.
  SelColor = Color;
  Shape = bsNoShape;
  Restrictions = (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation);
  Active = true;
  FStatic = false;
  FMaxLength = 0;
  FVisible = true;
  MinWidth = MinHeight = 10;
  for (TBlockHandle& handle : Handles) handle.Visible = false;  // moved only
  Hint = hint;
  FTextAlign = _taNone;
  SetFT8xxSoundDefaults(true);
}

template <class W>
void TEveTextBase<W>::FitToCaption(TextMeasurer& measurer) {
  // Wrapping goes off in both the block and its cell before measuring, so the result is the size
  // of an unwrapped line and does not depend on the block's previous width. Doing it at each
  // layout also undoes a wrap flag set in between.
  WordWrap = false;
  FirstCell().WordWrap = false;
  Height = GetCaptionHeight(*this, measurer);
  Width = GetCaptionWidth(*this, measurer);
}

template <class W>
void TEveTextBase<W>::PaintTextCells(TDrawContext& c) {
  const TTextCell* cell = FirstCellOrNull();
  // The first cell's font decides for the whole block. Without a cell GDIPlus keeps its value
  // during the base call.
  if (cell != nullptr && !IsTrueTypeFont(c.Measurer, cell->Font)) GDIPlus = 0;
  TCustomDiagramBlock::PaintTextCells(c);
  // Set to 1 without regard to the value before the call, so a 0 stored by someone else does not
  // outlive the painting.
  GDIPlus = 1;
}

// The member bodies are only in this .cpp, so both variants are instantiated here for other
// sources to link with.
template class TEveTextBase<TDgrEveText>;
template class TEveTextBase<TDgrEveNumber>;

// ---- TDgrEveText ---------------------------------------------------------------------------

TDgrEveText::TDgrEveText() {
  ConstructText("Text", 127, "This is a Text");
  FPropertySet = EveTextPropertySet();
}

const TClassInfo& TDgrEveText::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveText;
    TClassInfo c{"TDgrEveText", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    AppendEveTextHeadRows<C>(r);
    for (const char* name : {"Transparency", "Transparent", "Hint"}) r.push_back(PackProp(BlockClassInfo(), name));
    Append(r, HandlerProps<C>());
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::FStatic));
    AppendEveTextFontRows<C>(r);
    Append(r, SoundProps<C>());
    AppendTailRows<C>(r, true);
    return c;
  }();
  return info;
}

void TDgrEveText::layout(TextMeasurer& measurer) { FitToCaption(measurer); }

// ---- TDgrEveNumber -------------------------------------------------------------------------

TDgrEveNumber::TDgrEveNumber() {
  // The font range ends at 57, the ASCII code of the digit 9, which still includes the minus sign
  // at 45.
  ConstructText("0", 57, "This is a Number");
  // With length 0 the digits are neither padded nor cut.
  Length = 0;
  Signed = false;
  Value = 0;
  FPropertySet = EveNumberPropertySet();
}

const TClassInfo& TDgrEveNumber::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveNumber;
    TClassInfo c{"TDgrEveNumber", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    AppendEveTextHeadRows<C>(r);
    // The order is the reverse of the text widget's, and this list has no Hint, although the
    // shared setup gives the number a hint as well.
    for (const char* name : {"Transparent", "Transparency"}) r.push_back(PackProp(BlockClassInfo(), name));
    Append(r, HandlerProps<C>());
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::FStatic));
    AppendEveTextFontRows<C>(r);
    Append(r, SoundProps<C>());
    r.push_back(MakeProp<C, double>("Value", TPropKind::Float, &C::Value));
    r.push_back(MakeProp<C, uint8_t>("Length", TPropKind::Integer, &C::Length));
    r.push_back(MakeProp<C, bool>("Signed", TPropKind::Boolean, &C::Signed));
    AppendTailRows<C>(r, false);
    return c;
  }();
  return info;
}

void TDgrEveNumber::layout(TextMeasurer& measurer) {
  // This has to come before the fitting, or the block would get the size of the previous number.
  // Text written straight into the cell lasts only until the next layout. Value 7 with Length 3
  // puts 007 there.
  FirstCell().Text = EveNumberText(Value, Length);
  FitToCaption(measurer);
}

}  // namespace qb::widgets
