/*
 * Builds the set of inspector rows for the sketch area, named ones first, then a run of sound
 * rows.
 */
#include "designer/widgets/dgr_ft_gradient_parts.h"

namespace qb::widgets {

using namespace qb::designer;

TObjectPropertySet SketchPropertySet() {
  TObjectPropertySet s;
  for (const TObjectProperty p :
       {_opName, _opLeft, _opTop, _opWidth, _opHeight, _opPenWidth, _opPenColor, _opVisible, _opActive, _opOpacity,
        _opTransparent, _opBackColor, _opOnUp, _opOnDown, _opOnClick, _opOnPress, _opTag, _opEnabled, _opDrawColor,
        _opColorFormat, _opClear})
    s.set(p);
  // Inclusive at both ends, so it relies on the sound options being numbered consecutively.
  for (int p = _opSoundUp; p <= _opTonePress; ++p) s.set(size_t(p));
  return s;
}

}  // namespace qb::widgets
