// Colour values (platform/colors.h) at the Qt boundary: a system colour maps
// to a role of the widget's palette.
#pragma once

#include <QColor>
#include <QPalette>
#include <string_view>

#include "platform/colors.h"

namespace qb::platform {

// The colour for a colour value: a plain value gives its red, green and
// blue; a system colour the matching role of `palette`; clNone and
// clDefault give an invalid QColor (the caller keeps its own default).
QColor ColorToQColor(TColor color, const QPalette& palette = QPalette());

// The plain colour value of a QColor (alpha dropped).
TColor QColorToColor(const QColor& color);

// The colour value of a name as the forms write it ("clSilver", "clBtnFace",
// "$00C0C0C0" or a decimal number); false for an unknown name.
bool StringToColor(std::string_view text, TColor& color);

}  // namespace qb::platform
