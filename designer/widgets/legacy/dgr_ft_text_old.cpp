/*
 * Builds the older text and number blocks on one shared construction and one shared text painting
 * step. Each constructor calls ConstructOld first and then sets what differs, such as the number's
 * smaller character range. The property tables share their head, handler, font and sound rows, and
 * the number adds its value rows at the end. The number's caption is derived: layout writes it
 * from Value and Length.
 */
#include "designer/widgets/legacy/dgr_ft_text_old.h"

#include "designer/core/configure.h"
#include "designer/diagram/drawer.h"
#include "designer/diagram/tft_utils.h"

namespace qb::widgets {

template <class W>
void TEveTextOldBase<W>::ConstructOld(const std::string& text) {
  ConstructEveTextCell(*this, text);
  WordWrap = false;
  Tag = 255;
  FStartChar = 0, FEndChar = 127;
  FSystemFont = true;
  SelColor = Color;
  Shape = bsNoShape;
  // The restrictions are a bit set indexed by enum value; the one is widened to 64 bits before the
  // shift so that high positions fit.
  Restrictions = (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation);
  Static_ = false;
  MinWidth = MinHeight = 10;
  Width = 50, Height = 25;
  for (TBlockHandle& handle : Handles) handle.Visible = false;
  FTextAlign = _taNone;
  Shadow.HOffset = 0;  // the maximum length
  MarkVisibleAndActive();
  SetFT8xxSoundDefaults(false);
}

// The first cell's font decides for the whole block: if it is not TrueType, GDIPlus is 0 during
// the base class's painting. Afterwards the flag is set to 1, whatever it held before. Without a
// cell it is not lowered.
template <class W>
void TEveTextOldBase<W>::PaintTextCells(TDrawContext& c) {
  const TTextCell* cell = FirstCellOrNull();
  if (cell != nullptr && !IsTrueTypeFont(c.Measurer, cell->Font)) GDIPlus = 0;
  TCustomDiagramBlock::PaintTextCells(c);
  GDIPlus = 1;
}

// The member bodies are defined in this source file, so these instantiations provide them to other
// units. They have to follow the definitions above.
template class TEveTextOldBase<TDgrEveTextOld>;
template class TEveTextOldBase<TDgrEveNumberOld>;

// ---- TDgrEveTextOld ------------------------------------------------------------------

TDgrEveTextOld::TDgrEveTextOld() {
  ConstructOld("Text");
  FPropertySet = OlderPropertySetPart(EveTextPropertySet());
}

const TClassInfo& TDgrEveTextOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveTextOld;
    TClassInfo c{"TDgrEveTextOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    AppendEveTextHeadRows<C>(r);
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Transparency", "Hint"}) r.push_back(PackProp(block, name));
    Append(r, HandlerProps<C>());
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
    AppendEveTextFontRows<C>(r);
    Append(r, SoundProps<C>());
    return c;
  }();
  return info;
}

// ---- TDgrEveNumberOld ----------------------------------------------------------------

TDgrEveNumberOld::TDgrEveNumberOld() {
  ConstructOld("0");
  // Has to come after ConstructOld, which sets 127. In ASCII 57 is the digit 9.
  FEndChar = 57;
  FPropertySet = OlderPropertySetPart(EveNumberPropertySet());
}

const TClassInfo& TDgrEveNumberOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveNumberOld;
    TClassInfo c{"TDgrEveNumberOld", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    AppendEveTextHeadRows<C>(r);
    r.push_back(PackProp(TCustomDiagramBlock::StaticClassInfo(), "Transparency"));
    Append(r, HandlerProps<C>());
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
    AppendEveTextFontRows<C>(r);
    Append(r, SoundProps<C>());
    r.push_back(MakeProp<C, double>("Value", TPropKind::Float, &C::Value));
    r.push_back(MakeProp<C, uint8_t>("Length", TPropKind::Integer, &C::Length));
    r.push_back(MakeProp<C, bool>("Signed", TPropKind::Boolean, &C::Signed));
    return c;
  }();
  return info;
}

// Replaces the first cell's text at each layout, so a caption put there by other means does not
// last. Signed is not passed on.
void TDgrEveNumberOld::layout(TextMeasurer&) { FirstCell().Text = EveNumberText(Value, Length); }

// The stored flag is not changed: with FSystemFont true and another controller this returns false,
// while TakeOverText still copies true from the field.
bool TDgrEveNumberOld::SystemFontValue() { return qb::designer::IsFT8xxController() && FSystemFont; }

}  // namespace qb::widgets
