/*
 * Builds the label's set of inspector rows, starting from the generic controllers' rows and
 * adjusting them for FT8xx.
 */
#include "designer/widgets/dgr_label_parts.h"

namespace qb::widgets {

using namespace qb::designer;

TObjectPropertySet LabelPropertySet(bool ft8xx) {
  TObjectPropertySet set;
  for (const TObjectProperty id :
       {_opName, _opLeft, _opTop, _opCaption, _opVerticalText, _opMaxLength, _opFontType, _opFontName, _opFontSize,
        _opFontColor, _opFontStartChar, _opFontEndChar, _opFontStyle, _opVisible, _opActive, _opOpacity, _opOnUp,
        _opOnDown, _opOnClick, _opOnPress, _opStatic, _opTag})
    set.set(id);
  if (ft8xx) {
    set.reset(_opVerticalText);
    // Both ends are included, so the sound and tone ids must stay contiguous.
    for (int id = _opSoundUp; id <= _opTonePress; ++id) set.set(size_t(id));
  }
  return set;
}

}  // namespace qb::widgets
