/*
 * Holds a value edited in an inspector row to the limits of the selected widget, then brings the
 * widget, the row or both in line. The functions share no state of their own: each asks obj for
 * the capability interfaces it needs and returns early without them. The numeric checks read the
 * row, replace a value that breaks a rule with a limit, a default or what the widget already
 * holds, and store the result. The start and end character checks, MaxLengthForText and the two
 * minimum size functions instead return the accepted value and leave storing it to the caller. The
 * font functions reach the other font rows as siblings of the row passed in.
 */
#include "designer/widgets/inspector_checks.h"

#include <cmath>
#include <stdexcept>

#include "designer/core/configure.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/pnra_constants.h"
#include "designer/core/settings_model.h"
#include "designer/diagram/blocks.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/tft_utils.h"
#include "designer/widgets/dgr_image.h"
#include "designer/widgets/dgr_progress_bar.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace qb::widgets {

using namespace qb::diagram;
using qb::designer::FindInspectorItem;
using qb::designer::SetRowIntIfDiffers;
using qb::designer::TInspectorComboStyle;
using qb::designer::TInspectorRowKind;

namespace {

// Rounds halves to the even integer.
int64_t RoundEven(double value) { return int64_t(std::nearbyint(value)); }

// The sibling of Row with the caption (a child of Row's parent).
IInspectorRow* Sibling(IInspectorRow* row, const std::string& caption) {
  return row == nullptr || row->Parent() == nullptr ? nullptr : FindInspectorItem(row->Parent(), caption, nullptr);
}

// Works on its own copy of the text, so the caller's string stays whole. Only a CR directly
// followed by LF is dropped; a lone CR or LF still counts. "AB", CR LF, "C" gives 3.
size_t LengthWithoutLineBreaks(std::string text) {
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 2);
  return text.size();
}

// The name is compared without regard to case. ValidateStartChar and ValidateEndChar use this to
// hold the font to fixed range ends on this controller family.
bool IsNouveauIbmOnFT8xx(IOvTextProperty& text) {
  return platform::AnsiSameText(text.GetFontName(), "Nouveau IBM") && qb::designer::IsFT8xxController();
}

// Touches only a check box that is ticked now, so a missing row, another kind of row or a clear
// box causes no change in the inspector.
void Untick(IInspectorRow* row) {
  if (row != nullptr && row->Kind() == TInspectorRowKind::CheckBox && row->Checked()) row->SetChecked(false);
}

// Gives the identifier of a known colour, otherwise "$" and eight hex digits: 0xE2E2E2 without a
// name becomes "$00E2E2E2".
std::string ColorText(TColor color) {
  if (const std::string* name = ColorIdents().NameOf(color)) return *name;
  return "$" + platform::IntToHex(int32_t(color), 8);
}

// The horizontal or vertical position check.
void ValidatePosition(TPersistent* obj, IInspectorRow* row, int limit, bool horizontal) {
  if (obj == nullptr || row == nullptr) return;
  int64_t n = row->IntValue();
  // The limit itself is already off the screen. With a limit of 480, 479 stays while 480 and 900
  // both become 476. The row is rewritten here because the bounds branch below does not write it.
  if (n >= limit) {
    n = limit - 4;
    row->SetText(std::to_string(n));
  }
  const double v = double(n);
  // The first interface found decides, so a widget with bounds never reaches the circle or line
  // branch. Each setter runs only when the value really differs.
  if (auto* bounds = query<IOvBoundsProperty>(obj)) {
    if (horizontal ? v != bounds->GetLeft() : v != bounds->GetTop()) horizontal ? bounds->SetLeft(v) : bounds->SetTop(v);
  } else if (auto* circle = query<IOvCircleProperty>(obj)) {
    if (horizontal ? v != circle->GetLeft() : v != circle->GetTop()) horizontal ? circle->SetLeft(v) : circle->SetTop(v);
    row->SetText(std::to_string(n));
  } else if (auto* line = query<IOvLinePointsProperty>(obj)) {
    const std::string caption = row->Caption();
    bool changed = false;
    // A line has two points, so the row's caption tells which one is edited. With any other
    // caption the line and its row stay as they are.
    if (platform::AnsiSameText(caption, horizontal ? "FirstLeft" : "FirstTop")) {
      const double old = horizontal ? line->GetFirstLeft() : line->GetFirstTop();
      if (v != old) {
        horizontal ? line->SetFirstLeft(v) : line->SetFirstTop(v);
        changed = true;
      }
    } else if (platform::AnsiSameText(caption, horizontal ? "SecondLeft" : "SecondTop")) {
      const double old = horizontal ? line->GetSecondLeft() : line->GetSecondTop();
      if (v != old) {
        horizontal ? line->SetSecondLeft(v) : line->SetSecondTop(v);
        changed = true;
      }
    }
    if (changed) row->SetText(std::to_string(n));
  }
}

// Returns the size to use and writes neither the widget nor the row's text; only a spin row's
// minimum changes. A missing row gives 0, and an object without bounds or that is no diagram block
// gives the row's value back unchecked.
int64_t LimitToMin(TPersistent* obj, IInspectorRow* row, bool width) {
  if (row == nullptr) return 0;
  int64_t n = row->IntValue();
  const bool spin = row->Kind() == TInspectorRowKind::Spin;
  // The minimum is opened to 0 first and raised to the block's minimum only when the value turns
  // out too small.
  if (spin) row->SetMin(0);
  auto* bounds = query<IOvBoundsProperty>(obj);
  auto* block = dynamic_cast<TCustomDiagramBlock*>(obj);
  if (bounds == nullptr || block == nullptr) return n;
  const int64_t m = width ? block->MinWidth : block->MinHeight;
  // This bar may not be higher than it is wide: at width 40 a height of 60 becomes 40. The block's
  // minimum is tested afterwards, so it wins if the width is smaller still.
  if (!width && obj->ClassName() == "TDgrEveProgressBar") {
    const int64_t w = RoundEven(bounds->GetWidth());
    if (n >= w) n = w;
  }
  if (n >= m) return n;
  if (spin) row->SetMin(m);
  return m;
}

}  // namespace

void ClampCornerRadius(TPersistent* obj, IInspectorRow* row) {
  auto* corner = query<IOvCornerRadiusProperty>(obj);
  auto* bounds = query<IOvBoundsProperty>(obj);
  if (corner == nullptr || bounds == nullptr || row == nullptr) return;
  int64_t r = row->IntValue();
  // The rounding needs 2 * r + 2 to fit in each side less one. In a box of 50 by 25 the limit is
  // 24, so a radius of 11 (24) passes and 12 (26) falls back to the radius the widget already has.
  const double d = double(2 * r + 2);
  if (d > bounds->GetHeight() - 1 || d > bounds->GetWidth() - 1) r = corner->GetCornerRadius();
  corner->SetCornerRadius(int(r));
  SetRowIntIfDiffers(row, r);
}

// Raises the limit shown in the row when the caption has outgrown it: with a limit of 5 and 8
// characters the row becomes "8". A limit of 0 is left alone because it means none. Only the row
// is written here, not the widget.
void FitMaxLengthToCaption(TPersistent* obj, const std::string& captionText, IInspectorRow* maxLengthRow) {
  auto* text = query<IOvTextProperty>(obj);
  if (text == nullptr || maxLengthRow == nullptr) return;
  const int m = text->GetMaxLength();
  const size_t length = LengthWithoutLineBreaks(captionText);
  if (m != 0 && size_t(m) < length) maxLengthRow->SetText(std::to_string(length));
}

int64_t MaxLengthForText(const std::string& requestedText, IInspectorRow* captionRow) {
  int64_t n = 0;
  // The text is parsed before the row is tested, so a bad number throws even without a caption
  // row.
  if (!platform::TryStrToInt64(requestedText, n))
    throw std::invalid_argument("'" + requestedText + "' is not a valid integer value");
  if (captionRow == nullptr) return n;
  const int64_t length = int64_t(LengthWithoutLineBreaks(captionRow->Text()));
  // With a caption of 8 characters a request for 5 gives 8, 20 gives 20 and 0 stays 0.
  return n == 0 || length < n ? n : length;
}

// Returns the start character to use and does not change the widget. The tests run in order and a
// later one overrides an earlier one; without a text interface the value is just cut to a byte.
uint8_t ValidateStartChar(TPersistent* obj, int value) {
  auto* text = query<IOvTextProperty>(obj);
  if (text == nullptr) return uint8_t(value);
  int r = value;
  // A font that is not a system font may not start at 0 or 1 while its range ends at 255, so the
  // start moves up to 2. ValidateEndChar keeps the same rule from the other side by lowering 255
  // to 254.
  if (!text->GetSystemFont() && (value == 0 || value == 1) && text->GetEndChar() == 255) r = 2;
  if (value > text->GetEndChar()) r = text->GetStartChar();
  // Here the font may start only at 0 or 128, matching the ends 127 and 255 in ValidateEndChar.
  // Other values fall back to the stored start.
  if (IsNouveauIbmOnFT8xx(*text) && value != 0 && value != 128) r = text->GetStartChar();
  return uint8_t(r);
}

// Mirrors ValidateStartChar. An end below the start keeps the stored end: with a range of 32 to
// 126, entering 20 gives 126.
uint8_t ValidateEndChar(TPersistent* obj, int value) {
  auto* text = query<IOvTextProperty>(obj);
  if (text == nullptr) return uint8_t(value);
  int r = value;
  if (value < text->GetStartChar()) r = text->GetEndChar();
  if (IsNouveauIbmOnFT8xx(*text) && value != 127 && value != 255) r = text->GetEndChar();
  // This test comes last so that it also overrides the results above: with the start at 0 or 1,
  // 255 becomes 254.
  if (!text->GetSystemFont() && value == 255 && (text->GetStartChar() == 0 || text->GetStartChar() == 1)) r = 254;
  return uint8_t(r);
}

void ClampProgressPosition(TPersistent* obj, IInspectorRow* row) {
  auto* progress = query<IOvProgressProperty>(obj);
  if (progress == nullptr || row == nullptr) return;
  int64_t v = row->IntValue();
  // Both ends are allowed. Anything outside goes to the minimum, not to the nearer end: in 0 to
  // 100, 150 becomes 0.
  if (v < progress->GetMinPos() || v > progress->GetMaxPos()) v = progress->GetMinPos();
  progress->SetPosition(int(v));
  SetRowIntIfDiffers(row, v);
}

void ValidateProgressMin(TPersistent* obj, IInspectorRow* row) {
  auto* progress = query<IOvProgressProperty>(obj);
  if (progress == nullptr || row == nullptr) return;
  int64_t v = row->IntValue();
  // The minimum must stay below the maximum; a value that reaches it is replaced by 0 rather than
  // by the maximum less one.
  if (v >= progress->GetMaxPos()) v = 0;
  progress->SetMinPos(int(v));
  SetRowIntIfDiffers(row, v);
}

void ValidateProgressMax(TPersistent* obj, IInspectorRow* row) {
  auto* progress = query<IOvProgressProperty>(obj);
  if (progress == nullptr || row == nullptr) return;
  int64_t v = row->IntValue();
  // Keeps the maximum at least one above the minimum: with a minimum of 10, entering 10 or 3 gives
  // 11.
  if (v <= progress->GetMinPos()) v = int64_t(progress->GetMinPos()) + 1;
  progress->SetMaxPos(int(v));
  SetRowIntIfDiffers(row, v);
}

void ValidateRangeValue(TPersistent* obj, IInspectorRow* row) {
  auto* range = query<IOvRangeProperty>(obj);
  if (range == nullptr || row == nullptr) return;
  int64_t v = row->IntValue();
  // The range is stored in 16 bits, so this test must come before the cast; 70000 would otherwise
  // be stored as 4464. An unusable value becomes 100, not the nearest limit.
  if (v < 1 || v > 65535) v = 100;
  range->SetRange(uint16_t(v));
  SetRowIntIfDiffers(row, v);
}

void ClampValueToRange(TPersistent* obj, IInspectorRow* row) {
  auto* value = query<IOvValueProperty>(obj);
  auto* range = query<IOvRangeProperty>(obj);
  if (value == nullptr || range == nullptr || row == nullptr) return;
  int64_t v = row->IntValue();
  // Only the upper end is limited: with a range of 100, 130 becomes 100.
  if (v > range->GetRange()) v = range->GetRange();
  value->SetValue(double(v));
  SetRowIntIfDiffers(row, v);
}

void LimitValue(TPersistent* obj, IInspectorRow* row, int64_t max) {
  auto* value = query<IOvValueProperty>(obj);
  if (value == nullptr || row == nullptr) return;
  int64_t v = row->IntValue();
  if (v > max) v = max;
  // The stored value is rounded for the comparison, so a row that shows 50 for a stored 49.6 does
  // not overwrite the fraction.
  if (v != RoundEven(value->GetValue())) value->SetValue(double(v));
  SetRowIntIfDiffers(row, v);
}

void LimitValueFromText(TPersistent* obj, IInspectorRow* row, uint32_t max) {
  auto* value = query<IOvValueProperty>(obj);
  if (value == nullptr || row == nullptr) return;
  int64_t v = 0;
  // Reads the text instead of the row's integer value, so a text that is no number throws before
  // the widget or the row is touched.
  if (!platform::TryStrToInt64(row->Text(), v))
    throw std::invalid_argument("'" + row->Text() + "' is not a valid integer value");
  // The limit may use all 32 unsigned bits, so the comparison is made in 64 bits.
  if (v > int64_t(max)) v = max;
  if (v != RoundEven(value->GetValue())) value->SetValue(double(v));
  SetRowIntIfDiffers(row, v);
}

void ValidateScrollBarSize(TPersistent* obj, IInspectorRow* row) {
  auto* size = query<IOvScrollSizeProperty>(obj);
  auto* range = query<IOvRangeProperty>(obj);
  if (size == nullptr || range == nullptr || row == nullptr) return;
  int64_t v = row->IntValue();
  // The size must be at least 1 and below the range: with a range of 100, 99 passes, while 100 and
  // 0 put back the widget's present size.
  if (v >= range->GetRange() || v < 1) v = size->GetSize();
  size->SetSize(uint16_t(v));
  SetRowIntIfDiffers(row, v);
}

void ValidateHorizontalPosition(TPersistent* obj, IInspectorRow* row, int screenWidth, int screenHeight,
                                int orientation) {
  ValidatePosition(obj, row, orientation == 0 ? screenHeight : screenWidth, true);
}

void ValidateVerticalPosition(TPersistent* obj, IInspectorRow* row, int screenWidth, int screenHeight,
                              int orientation) {
  ValidatePosition(obj, row, orientation == 0 ? screenWidth : screenHeight, false);
}

void ValidatePenWidth(TPersistent* obj, IInspectorRow* row) {
  auto* pen = query<IOvPenProperty>(obj);
  if (pen == nullptr || row == nullptr) return;
  int64_t n = row->IntValue();
  // Captures n by reference, so a reduction made below before the call is what gets stored.
  auto apply = [&] {
    if (n != pen->GetPenWidth()) {
      pen->SetPenWidth(int(n));
      row->SetText(std::to_string(n));
    }
  };
  auto* block = dynamic_cast<TCustomDiagramBlock*>(obj);
  if (block != nullptr && obj->ClassName() == "TDgrEveSketch") {
    // For this widget the pen is held to half the shorter side: 50 by 25 gives 12, so entering 20
    // stores 12.
    const int64_t half = RoundEven(std::min(block->Width, block->Height) / 2);
    if (n < half)
      apply();
    else
      pen->SetPenWidth(int(half));
  } else if (block != nullptr) {
    // For other blocks the pen stays narrower than the block: at width 50, entering 50 or more
    // gives 49.
    if (double(n) >= block->Width) n = RoundEven(block->Width) - 1;
    apply();
  } else {
    apply();
  }
  // Reads the width back from the pen, which corrects the row in the cases where the lambda did
  // not write it.
  SetRowIntIfDiffers(row, pen->GetPenWidth());
}

void ValidateCircleRadius(TPersistent* obj, IInspectorRow* row, int screenWidth, int screenHeight,
                          const IInspector* inspector) {
  // A radius of zero or less is ignored; the circle keeps its radius and the row keeps its text.
  if (row == nullptr || row->IntValue() <= 0) return;
  int64_t d = row->IntValue();
  // The radius may reach at most half the shorter screen side: 136 on a screen of 480 by 272.
  // Dividing by 2.0 keeps the half of an odd side for the rounding.
  const int64_t half = RoundEven(std::min(screenWidth, screenHeight) / 2.0);
  if (d > half) d = half;
  if (auto* circle = query<IOvCircleProperty>(obj)) {
    if (double(d) != circle->GetRadius()) circle->SetRadius(double(d));
    SetRowIntIfDiffers(row, d);
    if (auto* pen = query<IOvPenProperty>(obj)) {
      // A smaller circle may no longer hold its pen, so the pen is kept below the diameter: radius
      // 5 with a pen of 12 reduces the pen to 9. Its own row is then updated too, since the edited
      // row shows only the radius.
      if (pen->GetPenWidth() >= 2 * circle->GetRadius()) {
        const int64_t width = RoundEven(2 * circle->GetRadius()) - 1;
        if (width != pen->GetPenWidth()) {
          pen->SetPenWidth(int(width));
          SetRowIntIfDiffers(qb::designer::FindInspectorItem2(nullptr, "Pen", "Width", inspector), width);
        }
      }
    }
  }
}

int64_t LimitToMinWidth(TPersistent* obj, IInspectorRow* row) { return LimitToMin(obj, row, true); }
int64_t LimitToMinHeight(TPersistent* obj, IInspectorRow* row) { return LimitToMin(obj, row, false); }

void ApplyFontSize(TPersistent* obj, IInspectorRow* row) {
  auto* text = query<IOvTextProperty>(obj);
  if (text == nullptr || row == nullptr) return;
  int32_t v = 0;
  // A readable number goes to the widget without a limit. Any other text is replaced by the
  // widget's present size, so a half-typed entry does not throw here.
  if (platform::TryStrToInt(row->Text(), v)) {
    if (v != text->GetFontSize()) text->SetFontSize(v);
  } else {
    row->SetIntValue(text->GetFontSize());
  }
}

void ResetRotationCenterLeft(TPersistent* obj, IInspectorRow* row, const IInspector* inspector) {
  auto* image = dynamic_cast<TDgrImage*>(obj);
  if (image == nullptr || row == nullptr) return;
  const double left = image->GetRotatedLeft();
  // Both ends belong to the allowed span, and the comparison is made on the unrounded value: 1023
  // leaves the rows alone, 1023.5 resets them.
  if (left >= -1024 && left <= 1023) return;
  double x = 0, y = 0;
  image->GetCenter(x, y);
  row->SetIntValue(RoundEven(x));
  // Both coordinates come from one centre, so the partner row must follow or the two rows would
  // describe different points.
  SetRowIntIfDiffers(FindInspectorItem(nullptr, "RotationCenterTop", inspector), RoundEven(y));
}

// The same reset for the top edge, with the axes exchanged: the edited row takes y and the partner
// row x.
void ResetRotationCenterTop(TPersistent* obj, IInspectorRow* row, const IInspector* inspector) {
  auto* image = dynamic_cast<TDgrImage*>(obj);
  if (image == nullptr || row == nullptr) return;
  const double top = image->GetRotatedTop();
  if (top >= -1024 && top <= 1023) return;
  double x = 0, y = 0;
  image->GetCenter(x, y);
  row->SetIntValue(RoundEven(y));
  SetRowIntIfDiffers(FindInspectorItem(nullptr, "RotationCenterLeft", inspector), RoundEven(x));
}

uint32_t InspectorItemColor(const IInspectorRow* row) {
  return row == nullptr ? 0xFFFFFF : uint32_t(TextToColor(row->Text()));
}

void ApplyTransparentChange(TPersistent* obj, IInspectorRow* row, const IInspector* inspector) {
  auto* brush = query<IOvBrushProperty>(obj);
  if (brush == nullptr || row == nullptr) return;
  const bool v = row->BoolValue();
  brush->SetTransparent(v);
  // Only switching on clears the other flag, so both may be off at once. The gradient's box is
  // unticked as well, since the inspector would otherwise still show it as enabled.
  if (v && brush->GetGradient()) {
    brush->SetGradient(false);
    Untick(qb::designer::FindInspectorItem2(nullptr, "Gradient", "Enabled", inspector));
  }
}

void ApplyGradientChange(TPersistent* obj, IInspectorRow* row, const IInspector* inspector) {
  auto* brush = query<IOvBrushProperty>(obj);
  if (brush == nullptr || row == nullptr) return;
  const bool v = row->BoolValue();
  brush->SetGradient(v);
  // The counterpart of ApplyTransparentChange; here the box to clear is found by its own caption
  // rather than under a parent row.
  if (v && brush->GetTransparent()) {
    brush->SetTransparent(false);
    Untick(FindInspectorItem(nullptr, "Transparent", inspector));
  }
}

void UpdateFontRangeItems(IInspectorRow* row, bool disable, IInspector* inspector) {
  IInspectorRow* start = Sibling(row, "StartChar");
  IInspectorRow* end = Sibling(row, "EndChar");
  IInspectorRow* type = Sibling(row, "Type");
  if (start == nullptr || end == nullptr || type == nullptr) return;
  // Disabling wins over the font type: both rows are locked, their texts stay and no repaint is
  // asked for.
  if (disable) {
    start->SetEnabled(false);
    end->SetEnabled(false);
    return;
  }
  const bool windows = type->Text() == "WindowsFont";
  start->SetEnabled(windows);
  end->SetEnabled(windows);
  // The rows were locked just above because the type is not "WindowsFont". Most built-in fonts
  // then show the fixed range 0 to 127; "Nouveau IBM" is unlocked again and keeps its texts.
  // Without a "Name" row they stay locked and unchanged.
  if (type->Text() == "SystemFont") {
    IInspectorRow* name = Sibling(row, "Name");
    if (name != nullptr && name->Text() != "Nouveau IBM") {
      start->SetText("0");
      end->SetText("127");
    } else if (name != nullptr) {
      start->SetEnabled(true);
      end->SetEnabled(true);
    }
    if (inspector != nullptr) inspector->Repaint();
  }
}

// The widget's system font flag selects the group of settings, so it must be set before this call.
// The choices of the "Name" row are replaced as well, while the other rows are left for
// SyncFontItems to update.
void ApplyDefaultFont(TPersistent* obj, const qb::designer::TSettingsModel* settings, IInspectorRow* row,
                      const std::vector<std::string>& installedFonts) {
  auto* text = query<IOvTextProperty>(obj);
  if (obj == nullptr || settings == nullptr || text == nullptr) return;
  IInspectorRow* name = row != nullptr ? Sibling(row, "Name") : nullptr;
  if (text->GetSystemFont()) {
    if (name != nullptr)
      name->SetChoices(std::vector<std::string>(qb::designer::RomFontNames.begin(), qb::designer::RomFontNames.end()));
    text->SetFontName(settings->GetSystemFontName());
    text->SetFontSize(settings->GetSystemFontSize());
    text->SetFontColor(TColor(settings->GetSystemFontColor()));
    text->SetStartChar(uint8_t(settings->GetSystemFontStartChar()));
    text->SetEndChar(uint8_t(settings->GetSystemFontEndChar()));
    return;
  }
  if (name != nullptr) name->SetChoices(installedFonts);
  text->SetFontName(settings->GetFontName());
  text->SetFontSize(settings->GetFontSize());
  text->SetFontStyle(TFontStyles(settings->GetFontStyle()));
  text->SetFontColor(TColor(settings->GetFontColor()));
  // A progress bar takes a fixed range in place of the one in the settings. Read as ASCII, 37 to
  // 58 covers the percent sign and the digits.
  if (dynamic_cast<TDgrProgressBar*>(obj) != nullptr) {
    text->SetStartChar(37);
    text->SetEndChar(58);
  } else {
    text->SetStartChar(uint8_t(settings->GetFontStartChar()));
    text->SetEndChar(uint8_t(settings->GetFontEndChar()));
  }
}

// Copies from the widget to the rows, so it belongs after the font has been changed. Texts are
// compared first, and rows that already match are not written.
void SyncFontItems(TPersistent* obj, IInspectorRow* row, bool isSystemFont, IInspector* inspector) {
  auto* text = query<IOvTextProperty>(obj);
  if (text == nullptr || row == nullptr) return;
  if (IInspectorRow* name = Sibling(row, "Name"); name != nullptr && name->Text() != text->GetFontName()) {
    const auto choices = name->Choices();
    // The row is set by position in its choices, so these must already be filled for the current
    // kind of font. A font that is not among them gives -1.
    int index = -1;
    for (size_t i = 0; i < choices.size(); ++i)
      if (choices[i] == text->GetFontName()) {
        index = int(i);
        break;
      }
    name->SetItemIndex(index);
  }
  if (IInspectorRow* size = Sibling(row, "Size")) {
    // A system font's size can only be picked from the list; for other fonts it can also be typed.
    size->SetComboStyle(isSystemFont ? TInspectorComboStyle::DropDownList : TInspectorComboStyle::DropDown);
    SetRowIntIfDiffers(size, text->GetFontSize());
  }
  if (IInspectorRow* color = Sibling(row, "Color")) {
    const std::string colorText = ColorText(text->GetFontColor());
    if (color->Text() != colorText) color->SetText(colorText);
  }
  SetRowIntIfDiffers(Sibling(row, "StartChar"), text->GetStartChar());
  SetRowIntIfDiffers(Sibling(row, "EndChar"), text->GetEndChar());
  IInspectorRow* style = Sibling(row, "Style");
  // A system font has no style: its row is removed and the widget's style cleared. After a change
  // back to another font the row is therefore missing, and the last branch makes it again through
  // SetFontStyleItem.
  if (isSystemFont) {
    if (style != nullptr && inspector != nullptr) inspector->DeleteRow(style);
    text->SetFontStyle(0);
  } else if (style != nullptr) {
    const std::string styleText = qb::designer::FontStyleToText(text->GetFontStyle());
    if (style->Text() != styleText) style->SetText(styleText);
  } else if (row->Parent() != nullptr) {
    std::string unused;
    SetFontStyleItem(row->Parent(), qb::designer::FontStyleToText(text->GetFontStyle()), inspector, unused, false);
  }
}

void SetFontStyleItem(IInspectorRow* parent, const std::string& styleText, IInspector* inspector, std::string& text,
                      bool skip) {
  // Cleared before any test, so each early return leaves the caller with an empty text.
  text.clear();
  if (skip || parent == nullptr) return;
  IInspectorRow* style = FindInspectorItem(parent, "Style", nullptr);
  if (style == nullptr) {
    if (inspector == nullptr) return;
    style = inspector->AddRow(parent, TInspectorRowKind::FontStyle, "Style");
    if (style == nullptr) return;
    // Adds the fourth choice only when the new row lacks it. This must come before the checks are
    // set, so that a strikeout style has a box to tick.
    if (style->Choices().size() < 4) style->AddChoice("strikeout", "strikeout");
  }
  qb::designer::SetFontStyleChecks(style, qb::designer::FontStyleFromText(styleText));
  text = style->Text();
}

}  // namespace qb::widgets
