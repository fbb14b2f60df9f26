/*
 * Builds the sets of inspector rows that the check box and the radio button offer, one for FT8xx
 * displays and one for the others. Both public functions go through one helper, which starts from
 * a common list, adds the widget's own rows and then those of the display family.
 */
#include "designer/widgets/dgr_check_radio_parts.h"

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
    // Takes the whole run of enumerators between these two, so a property inserted between them
    // joins the FT8xx sets by itself.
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

}  // namespace qb::widgets
