// Colour values of the editor view: the suite's colour type (0x00BBGGRR,
// system colours 0xFF0000xx, clNone for "no colour") under the names the
// view's options use, and their QColor.
#pragma once

#include <QColor>
#include <QPalette>

#include "platform/colors.h"

namespace qb::ide::editor {

using TSynColor = platform::TColor;

namespace syncolor {
using platform::clBlack;
using platform::clBlue;
using platform::clBtnFace;
using platform::clBtnShadow;
using platform::clGray;
using platform::clGreen;
using platform::clHighlight;
using platform::clHighlightText;
using platform::clInfoBk;
using platform::clMaroon;
using platform::clNavy;
using platform::clNone;
using platform::clPurple;
using platform::clRed;
using platform::clSilver;
using platform::clTeal;
using platform::clWhite;
using platform::clWindow;
using platform::clWindowText;
using platform::clYellow;
}  // namespace syncolor

// The QColor of a colour value; system colours take the palette's role;
// clNone gives an invalid QColor.
QColor SynQColor(TSynColor color, const QPalette& palette);
// The colour value of a QColor.
TSynColor SynColorOf(const QColor& color);

// The text colour of the caret line over its background: navy over a light
// line; over a dark one none, so the text keeps its own colours.
TSynColor ActiveLineTextColor(TSynColor background, const QPalette& palette);

}  // namespace qb::ide::editor
