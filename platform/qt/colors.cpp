/*
 * Translates colour numbers into Qt colours and back, and reads colour names from text. A colour
 * number is either a plain value, with red in the lowest byte, or a system colour marked by a top
 * byte of FF, whose low byte goes through a fixed switch to a palette group and role. Going back
 * to a number loses that link: a system colour returns as the plain value it had in the palette
 * used. Name lookup is independent of the palette and yields the number alone, so the palette
 * matters first when the number is turned into a QColor.
 */
#include "platform/qt/colors.h"

#include <array>

#include "platform/numparse.h"
#include "platform/text.h"

namespace qb::platform {

namespace {

// The group is kept with the role because several system colours share a role and differ just by
// group.
struct TSystemRole {
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

// System colour number to palette role; numbers without a counterpart use
// the nearest role.
TSystemRole SystemRole(int index) {
  using P = QPalette;
  switch (index) {
    case 0: return {P::Active, P::Button};             // scroll bar
    case 1: return {P::Active, P::Dark};               // desktop
    case 2: return {P::Active, P::Highlight};          // active caption
    // Same role as the active caption in case 2; the Inactive group alone tells them apart.
    case 3: return {P::Inactive, P::Highlight};        // inactive caption
    case 4: return {P::Active, P::Window};             // menu
    case 5: return {P::Active, P::Base};               // window
    case 6: return {P::Active, P::Shadow};             // window frame
    case 7: return {P::Active, P::WindowText};         // menu text
    case 8: return {P::Active, P::Text};               // window text
    case 9: return {P::Active, P::HighlightedText};    // caption text
    case 10: return {P::Active, P::Window};            // active border
    case 11: return {P::Inactive, P::Window};          // inactive border
    case 12: return {P::Active, P::Mid};               // application work space
    case 13: return {P::Active, P::Highlight};         // highlight
    case 14: return {P::Active, P::HighlightedText};   // highlight text
    case 15: return {P::Active, P::Button};            // button face
    case 16: return {P::Active, P::Dark};              // button shadow
    case 17: return {P::Disabled, P::Text};            // grey text
    case 18: return {P::Active, P::ButtonText};        // button text
    case 19: return {P::Inactive, P::HighlightedText}; // inactive caption text
    case 20: return {P::Active, P::Light};             // button highlight
    case 21: return {P::Active, P::Shadow};            // 3D dark shadow
    case 22: return {P::Active, P::Midlight};          // 3D light
    case 23: return {P::Active, P::ToolTipText};       // info text
    case 24: return {P::Active, P::ToolTipBase};       // info background
    case 26: return {P::Active, P::Link};              // hot light
    case 27: return {P::Active, P::Highlight};         // gradient active caption
    case 28: return {P::Inactive, P::Highlight};       // gradient inactive caption
    case 29: return {P::Active, P::Highlight};         // menu highlight
    case 30: return {P::Active, P::Window};            // menu bar
    // Reached by 25 and by everything above 30, so any low byte up to 255 gets a usable role.
    default: return {P::Active, P::Window};
  }
}

struct TNamed {
  const char* Name;
  TColor Value;
};

// The size must equal the number of entries: a larger size still compiles but fills the rest with
// null names, which StringToColor would then compare against.
constexpr std::array<TNamed, 50> kNames{{
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
    {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen}, {"clSkyBlue", clSkyBlue}, {"clCream", clCream},
    {"clMedGray", clMedGray}, {"clNone", clNone}, {"clDefault", clDefault},
    {"clScrollBar", clScrollBar}, {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption}, {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu}, {"clWindow", clWindow}, {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText}, {"clWindowText", clWindowText}, {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder}, {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace}, {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText}, {"clBtnFace", clBtnFace}, {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText}, {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText}, {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow}, {"cl3DLight", cl3DLight}, {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk}, {"clHotLight", clHotLight}, {"clMenuHighlight", clMenuHighlight},
    {"clMenuBar", clMenuBar},
}};

}  // namespace

QColor ColorToQColor(TColor color, const QPalette& palette) {
  // Tested before the bits are looked at, since otherwise both markers would be taken for a real
  // colour.
  if (color == clNone || color == clDefault) return QColor();
  uint32_t v = uint32_t(color);
  if ((v & 0xFF000000u) == 0xFF000000u) {
    // Only the low byte picks the role: 0xFF00000F gives 15, the active Button role.
    TSystemRole r = SystemRole(int(v & 0xFF));
    return palette.color(r.Group, r.Role);
  }
  // 0x00563412 gives red 0x12, green 0x34 and blue 0x56. The top byte is ignored here.
  return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& color) {
  // Mirrors ColorToQColor, where clNone gives an invalid colour. clDefault gives one as well, so
  // it comes back as clNone.
  if (!color.isValid()) return clNone;
  return TColor(uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16));
}

bool StringToColor(std::string_view text, TColor& color) {
  std::string t = Trim(text);
  for (const TNamed& n : kNames) {
    if (SameText(t, n.Name)) {
      color = n.Value;
      return true;
    }
  }
  // Text that matches no name is tried as a number; when that fails too, the caller's colour is
  // left unchanged.
  int32_t v = 0;
  if (!TryStrToInt(t, v)) return false;
  color = v;
  return true;
}

}  // namespace qb::platform
