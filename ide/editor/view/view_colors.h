// Colour values of the editor view (0x00BBGGRR, system colours 0xFF0000xx,
// clNone for "no colour"), and their QColor.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace qb::ide::editor {

using TSynColor = uint32_t;

namespace syncolor {
inline constexpr TSynColor clNone = 0x1FFFFFFF;
inline constexpr TSynColor clBlack = 0x000000;
inline constexpr TSynColor clMaroon = 0x000080;
inline constexpr TSynColor clGreen = 0x008000;
inline constexpr TSynColor clNavy = 0x800000;
inline constexpr TSynColor clPurple = 0x800080;
inline constexpr TSynColor clTeal = 0x808000;
inline constexpr TSynColor clGray = 0x808080;
inline constexpr TSynColor clSilver = 0xC0C0C0;
inline constexpr TSynColor clRed = 0x0000FF;
inline constexpr TSynColor clBlue = 0xFF0000;
inline constexpr TSynColor clYellow = 0x00FFFF;
inline constexpr TSynColor clWhite = 0xFFFFFF;
inline constexpr TSynColor clWindow = 0xFF000005;
inline constexpr TSynColor clWindowText = 0xFF000008;
inline constexpr TSynColor clHighlight = 0xFF00000D;
inline constexpr TSynColor clHighlightText = 0xFF00000E;
inline constexpr TSynColor clBtnFace = 0xFF00000F;
inline constexpr TSynColor clBtnShadow = 0xFF000010;
inline constexpr TSynColor clInfoBk = 0xFF000018;
}  // namespace syncolor

// The QColor of a colour value; system colours take the palette's role;
// clNone gives an invalid QColor.
QColor SynQColor(TSynColor color, const QPalette& palette);
// The colour value of a QColor.
TSynColor SynColorOf(const QColor& color);

}  // namespace qb::ide::editor
