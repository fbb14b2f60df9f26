// The checks the property inspector runs when the user edits a row: each
// checks the new value against the selected widget and its screen,
// corrects it where it breaks a limit, writes it through the widget's
// capability interfaces and brings the rows back in line with what the
// widget now holds. A check does nothing when the widget lacks an interface
// it needs or a row it needs is missing.
//
// Screen sizes are the landscape sizes of the screen page: in portrait the
// horizontal limit is ScreenHeight and the vertical one ScreenWidth.
// Orientation is the widget's screen's (0 portrait, 1 landscape).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "designer/core/inspector_rows.h"
#include "designer/diagram/persistent.h"

namespace qb::designer {
class TSettingsModel;
}

namespace qb::widgets {

using qb::designer::IInspector;
using qb::designer::IInspectorRow;
using qb::diagram::TPersistent;

void ClampCornerRadius(TPersistent* obj, IInspectorRow* row);
void FitMaxLengthToCaption(TPersistent* obj, const std::string& captionText, IInspectorRow* maxLengthRow);
// The requested maximum length, but never below the length of the caption
// row's text (CR LF pairs not counted); 0 means no limit. Throws the
// platform's conversion error for a text that is not a number.
int64_t MaxLengthForText(const std::string& requestedText, IInspectorRow* captionRow);
uint8_t ValidateStartChar(TPersistent* obj, int value);
uint8_t ValidateEndChar(TPersistent* obj, int value);
void ClampProgressPosition(TPersistent* obj, IInspectorRow* row);
void ValidateProgressMin(TPersistent* obj, IInspectorRow* row);
void ValidateProgressMax(TPersistent* obj, IInspectorRow* row);
void ValidateRangeValue(TPersistent* obj, IInspectorRow* row);
void ClampValueToRange(TPersistent* obj, IInspectorRow* row);
void LimitValue(TPersistent* obj, IInspectorRow* row, int64_t max);
// The row's text read as a 64-bit number (the conversion error for another
// text), limited to Max.
void LimitValueFromText(TPersistent* obj, IInspectorRow* row, uint32_t max);
void ValidateScrollBarSize(TPersistent* obj, IInspectorRow* row);
void ValidateHorizontalPosition(TPersistent* obj, IInspectorRow* row, int screenWidth, int screenHeight,
                                int orientation);
void ValidateVerticalPosition(TPersistent* obj, IInspectorRow* row, int screenWidth, int screenHeight,
                              int orientation);
void ValidatePenWidth(TPersistent* obj, IInspectorRow* row);
void ValidateCircleRadius(TPersistent* obj, IInspectorRow* row, int screenWidth, int screenHeight,
                          const IInspector* inspector);
int64_t LimitToMinWidth(TPersistent* obj, IInspectorRow* row);
int64_t LimitToMinHeight(TPersistent* obj, IInspectorRow* row);
void ApplyFontSize(TPersistent* obj, IInspectorRow* row);
// For an image whose left (top) edge after rotation lies outside -1024 ..
// 1023: the rows show the image's centre (Row the one coordinate, the
// first "RotationCenterTop" / "RotationCenterLeft" row the other). Only the
// rows change.
void ResetRotationCenterLeft(TPersistent* obj, IInspectorRow* row, const IInspector* inspector);
void ResetRotationCenterTop(TPersistent* obj, IInspectorRow* row, const IInspector* inspector);
// The colour the row's text names (TextToColor: white for no colour).
uint32_t InspectorItemColor(const IInspectorRow* row);

// Transparent and gradient exclude each other.
void ApplyTransparentChange(TPersistent* obj, IInspectorRow* row, const IInspector* inspector);
void ApplyGradientChange(TPersistent* obj, IInspectorRow* row, const IInspector* inspector);

// The font rows (siblings of Row): "StartChar" and "EndChar" are editable
// for Windows fonts and for the built-in "Nouveau IBM".
void UpdateFontRangeItems(IInspectorRow* row, bool disable, IInspector* inspector);
// A new text widget's font from the designer settings; the "Name" row
// offers the built-in fonts or the installed ones.
void ApplyDefaultFont(TPersistent* obj, const qb::designer::TSettingsModel* settings, IInspectorRow* row,
                      const std::vector<std::string>& installedFonts);
// Brings the font rows in line with the widget's font.
void SyncFontItems(TPersistent* obj, IInspectorRow* row, bool isSystemFont, IInspector* inspector);
// Finds or makes the "Style" row under Parent and ticks it from StyleText;
// Text gets the row's text. Nothing with Skip.
void SetFontStyleItem(IInspectorRow* parent, const std::string& styleText, IInspector* inspector, std::string& text,
                      bool skip);

}  // namespace qb::widgets
