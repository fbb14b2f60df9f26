/*
 * Works out where a property's row stands from one table of exceptions: a listed property takes
 * its path from the table, any other is named after its enumerator. Caption and group are the two
 * halves of that path, cut at its last slash. The reverse lookup runs the forward function over
 * the enumeration instead of keeping a second table, so moving a row means changing the table
 * alone.
 */
#include "designer/core/property_rows.h"

#include <utility>

namespace qb::designer {

namespace {

// The rows that do not stand at the top under the property's own name.
constexpr std::pair<TObjectProperty, std::string_view> kPlaced[] = {
    {_opNumberValue, "Value"},
    {_opTextAlign, "Text Align/TextAlign"},
    {_opTextAlignCheckRadio, "Text Align/TextAlign"},
    {_opTextAlignVertical, "Text Align/TextAlignVertical"},
    {_opVerticalText, "Text Align/VerticalText"},
    {_opFontType, "Font/Type"},
    {_opFontName, "Font/Name"},
    {_opFontSize, "Font/Size"},
    {_opFontColor, "Font/Color"},
    {_opFontStartChar, "Font/StartChar"},
    {_opFontEndChar, "Font/EndChar"},
    {_opFontStyle, "Font/Style"},
    {_opPenWidth, "Pen/Width"},
    {_opPenColor, "Pen/Color"},
    {_opGradientEnabled, "Gradient/Enabled"},
    {_opGradientDirection, "Gradient/Direction"},
    {_opGradientStartColor, "Gradient/StartColor"},
    {_opGradientEndColor, "Gradient/EndColor"},
    {_opPressColorEnabled, "Press Color/Enabled"},
    {_opPressColor, "Press Color/Color"},
    {_opFirstLeft, "FirstPoint/FirstLeft"},
    {_opFirstTop, "FirstPoint/FirstTop"},
    {_opSecondLeft, "SecondPoint/SecondLeft"},
    {_opSecondTop, "SecondPoint/SecondTop"},
    {_opOnUp, "OnUp/Action"},
    {_opOnDown, "OnDown/Action"},
    {_opOnClick, "OnClick/Action"},
    {_opOnPress, "OnPress/Action"},
    {_opOnTagChange, "OnTagChange/Action"},
    {_opSoundUp, "OnUp/Sound"},
    {_opSoundDown, "OnDown/Sound"},
    {_opSoundClick, "OnClick/Sound"},
    {_opSoundPress, "OnPress/Sound"},
    {_opVolumeUp, "OnUp/Sound/Volume"},
    {_opVolumeDown, "OnDown/Sound/Volume"},
    {_opVolumeClick, "OnClick/Sound/Volume"},
    {_opVolumePress, "OnPress/Sound/Volume"},
    {_opPitchUp, "OnUp/Sound/Pitch"},
    {_opPitchDown, "OnDown/Sound/Pitch"},
    {_opPitchClick, "OnClick/Sound/Pitch"},
    {_opPitchPress, "OnPress/Sound/Pitch"},
    {_opToneUp, "OnUp/Sound/Tone"},
    {_opToneDown, "OnDown/Sound/Tone"},
    {_opToneClick, "OnClick/Sound/Tone"},
    {_opTonePress, "OnPress/Sound/Tone"},
};

// On an FT8xx screen the gradient's direction and the press colour stand
// at the top under their own names.
bool TopOnFT8xx(TObjectProperty id) { return id == _opGradientDirection || id == _opPressColor; }

}  // namespace

std::string_view PropertyRowPath(TObjectProperty id, bool ft8xx) {
  // The two properties that move on FT8xx are in the table as well, so the search must be skipped
  // for them: _opPressColor gives "PressColor" there and "Press Color/Color" elsewhere.
  if (!(ft8xx && TopOnFT8xx(id)))
    for (const auto& [placed, path] : kPlaced)
      if (placed == id) return path;
  const std::string_view name = EnumName(id);
  // The size test keeps substr from throwing on a name shorter than the prefix; such a name gives
  // an empty path.
  return name.size() > 3 ? name.substr(3) : std::string_view();  // after "_op"
}

std::string_view PropertyRowCaption(TObjectProperty id, bool ft8xx) {
  const std::string_view path = PropertyRowPath(id, ft8xx);
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view PropertyRowGroup(TObjectProperty id, bool ft8xx) {
  const std::string_view path = PropertyRowPath(id, ft8xx);
  // The last slash counts, so "OnUp/Sound/Tone" stands in the nested group "OnUp/Sound", not in
  // "OnUp".
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::optional<TObjectProperty> PropertyAtRowPath(std::string_view path) {
  const size_t count = EnumNames<TObjectProperty>().size();
  // The ordinary layout is searched in full before the FT8xx one. "Text Align/TextAlign" belongs
  // to two properties, and the one with the lower value wins. The cast needs enumerators numbered
  // from 0 without gaps.
  for (bool ft8xx : {false, true})
    for (size_t i = 0; i < count; ++i)
      if (PropertyRowPath(TObjectProperty(i), ft8xx) == path) return TObjectProperty(i);
  return std::nullopt;
}

}  // namespace qb::designer
