/*
 * Holds what the text-like widgets share: conversions between a block's corner and its anchor
 * point, the digits of a shown number, the property sets and the first look of a caption cell. The
 * functions keep no state; each works only on its arguments. The anchor conversions come in pairs
 * that undo each other as long as alignment and size stay the same.
 */
#include "designer/widgets/dgr_ft_text_parts.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace qb::widgets {

namespace {

// _taCenter centres on both axes and so appears in both tests; _taCenterX and _taCenterY each
// affect one axis.
bool CentresX(uint8_t align) { return align == _taCenter || align == _taCenterX; }
bool CentresY(uint8_t align) { return align == _taCenter || align == _taCenterY; }

}  // namespace

double AnchorX(uint8_t align, double left, double width) {
  if (CentresX(align)) return left + width / 2;
  if (align == _taRightX) return left + width;
  // Alignments that neither centre x nor align right anchor at the left edge.
  return left;
}

double AnchorY(uint8_t align, double top, double height) { return CentresY(align) ? top + height / 2 : top; }

// Undoes AnchorX: right-aligned at x = 100 with width 30 gives left 70, and 70 + 30 leads back to
// 100.
double LeftForAnchor(uint8_t align, double x, double width) {
  if (CentresX(align)) return x - width / 2;
  if (align == _taRightX) return x - width;
  return x;
}

double TopForAnchor(uint8_t align, double y, double height) { return CentresY(align) ? y - height / 2 : y; }

std::string EveNumberText(double value, int length) {
  // The sign is read before rounding, so -0.4 is shown as -0. NaN compares false and gets no sign.
  const bool negative = value < 0;
  const long double rounded = std::nearbyint(std::fabs(static_cast<long double>(value)));  // halves to even
  uint64_t magnitude = 0;
  // NaN leaves the magnitude at 0. Values at or beyond the int64_t limit, infinity included, are
  // capped at its maximum, since converting them would be undefined.
  if (!std::isnan(static_cast<double>(rounded)))
    magnitude = rounded >= 9223372036854775807.0L ? uint64_t(std::numeric_limits<int64_t>::max())
                                                   : uint64_t(static_cast<int64_t>(rounded));
  std::string digits = std::to_string(magnitude);
  // A positive length is the exact number of digits: 42 with length 4 becomes 0042, 12345 with
  // length 3 keeps the last three, 345. Length 0 changes nothing. The minus sign is added
  // afterwards and not counted, so -5 with length 3 gives -005.
  if (int(digits.size()) < length)
    digits.insert(0, size_t(length) - digits.size(), '0');
  else if (length > 0)
    digits.erase(0, digits.size() - size_t(length));
  return negative ? "-" + digits : digits;
}

namespace {

using namespace qb::designer;

TObjectPropertySet SetOf(std::initializer_list<TObjectProperty> ids, bool sounds) {
  TObjectPropertySet set;
  for (const TObjectProperty id : ids) set.set(id);
  // Takes in each id from _opSoundUp to _opTonePress, both included. An id added between them in
  // the enum would therefore join every set built with sounds.
  if (sounds)
    for (int id = _opSoundUp; id <= _opTonePress; ++id) set.set(size_t(id));
  return set;
}

}  // namespace

// Width and Height are left out because the text widget's layout overwrites both with the
// caption's size.
TObjectPropertySet EveTextPropertySet() {
  return SetOf({_opName, _opLeft, _opTop, _opCaption, _opTextAlignEve, _opMaxLength, _opFontType, _opFontName,
                _opFontSize, _opFontColor, _opFontStartChar, _opFontEndChar, _opFontStyle, _opVisible, _opActive,
                _opOpacity, _opOnUp, _opOnDown, _opOnClick, _opOnPress, _opStatic, _opTag},
               true);
}

// The text widget's set with _opNumberValue, _opSigned and _opLength in place of _opCaption and
// _opMaxLength, as the caption is derived from the value.
TObjectPropertySet EveNumberPropertySet() {
  return SetOf({_opName, _opLeft, _opTop, _opNumberValue, _opSigned, _opLength, _opTextAlignEve, _opFontType,
                _opFontName, _opFontSize, _opFontColor, _opFontStartChar, _opFontEndChar, _opFontStyle, _opVisible,
                _opActive, _opOpacity, _opOnUp, _opOnDown, _opOnClick, _opOnPress, _opStatic, _opTag},
               true);
}

TObjectPropertySet EveKeysPropertySet() {
  return SetOf({_opName, _opLeft, _opTop, _opWidth, _opHeight, _opCaption, _opAutoSize, _opMaxLength, _opFontType,
                _opFontName, _opFontSize, _opFontColor, _opFontStartChar, _opFontEndChar, _opFontStyle, _opVisible,
                _opActive, _opOpacity, _opColor, _opColorTo, _opPressColor, _opOnUp, _opOnDown, _opOnClick,
                _opOnPress, _opStatic, _opFlat},
               true);
}

// Has _opWidth but no _opHeight, and one caption for each of the two states instead of _opCaption.
TObjectPropertySet EveTogglePropertySet() {
  return SetOf({_opName, _opLeft, _opTop, _opWidth, _opState, _opStateOffCaption, _opStateOnCaption, _opFontType,
                _opFontName, _opFontSize, _opFontColor, _opFontStartChar, _opFontEndChar, _opFontStyle, _opVisible,
                _opActive, _opOpacity, _opColor, _opPressColor, _opBackColor, _opOnUp, _opOnDown, _opOnClick,
                _opOnPress, _opFlat, _opTag},
               true);
}

// No handlers, no _opActive and no sounds, hence the false at the end.
TObjectPropertySet EveProgressBarPropertySet() {
  return SetOf({_opName, _opLeft, _opTop, _opWidth, _opHeight, _opValue, _opVisible, _opOpacity, _opColor,
                _opBackColor, _opRange, _opFlat, _opTag},
               false);
}

// No size here: the spinner's layout computes it from style, scale and display height.
TObjectPropertySet EveSpinnerPropertySet() {
  return SetOf({_opName, _opLeft, _opTop, _opColor, _opSpinnerStyle, _opSpinnerScale, _opEnabled}, false);
}

TObjectPropertySet EveScreenSaverPropertySet() {
  return SetOf({_opName, _opOpacity, _opBlendColor, _opPicturePath, _opTag, _opEnabled}, false);
}

void ConstructEveTextCell(TWidget<TCustomDiagramBlock>& block, const std::string& text) {
  TTextCell& cell = block.FirstCell();
  cell.Text = text;
  cell.WordWrap = false;
  cell.Font.Style = 0;
  cell.Font.Color = 0x472901;
  cell.Font.Size = 10;
  cell.Font.Name = "Roboto";
  cell.Alignment = taCenter;
  cell.VertAlign = vaCenter;
  // Comes last so that the block's font is assigned from the finished cell font and the two agree.
  block.Font.Assign(cell.Font);
}

}  // namespace qb::widgets
