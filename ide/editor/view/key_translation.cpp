/*
 * Turns a Qt key with its modifiers into a Windows virtual-key code and a shift state. Keys of the
 * number block are tried first, then letters, digits and function keys are computed from their
 * ranges, and the rest is looked up in a table. A key found nowhere keeps code 0, but its shift
 * state is still filled in.
 */
#include "ide/editor/view/key_translation.h"

namespace qb::ide::editor {

namespace {

// Several Qt keys may share one code, because Qt names the shifted character: Key_Semicolon and
// Key_Colon both give 186.
struct TKeyEntry {
  int QtKey;
  int Vk;
};

// Keys outside the letters, digits and function keys.
constexpr TKeyEntry kKeys[] = {
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Select, 41},
    {Qt::Key_Print, 42},
    {Qt::Key_Execute, 43},
    {Qt::Key_SysReq, 44},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Help, 47},
    {Qt::Key_Meta, 91},
    {Qt::Key_Super_L, 91},
    {Qt::Key_Super_R, 92},
    {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
    // US-layout punctuation, unshifted and shifted on the same key.
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
    // Shifted digits of the US layout.
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
};

// The number block.
constexpr TKeyEntry kKeypad[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Minus, 109},
    {Qt::Key_Period, 110},   {Qt::Key_Comma, 110}, {Qt::Key_Slash, 111},
};

}  // namespace

// Other modifiers, such as Meta and the keypad flag, are dropped.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  return shift;
}

TVirtualKey TranslateQtKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  TVirtualKey result;
  result.Shift = ShiftStateOf(modifiers);
  // Qt can report Shift+Tab as Key_Backtab; the table gives it Tab's code 9, so only this bit
  // tells the two apart.
  if (qtKey == Qt::Key_Backtab) result.Shift |= ssShift;
  bool keypad = modifiers & Qt::KeypadModifier;
  if (keypad) {
    // Keypad 5 gives 96 + 5 = 101, while the 5 of the main row gives 53.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
      result.Key = 96 + (qtKey - Qt::Key_0);
      return result;
    }
    // Searched before kKeys, where "*" would give '8' and "+" 187 instead of 106 and 107. Keypad
    // keys not listed here, such as Enter or the arrows, go on to the general lookup.
    for (const TKeyEntry& e : kKeypad)
      if (e.QtKey == qtKey) {
        result.Key = e.Vk;
        return result;
      }
  }
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
    result.Key = 'A' + (qtKey - Qt::Key_A);
  } else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
    result.Key = '0' + (qtKey - Qt::Key_0);
  } else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
    // F1 is 112, so F5 is 116 and F24 is 135.
    result.Key = 112 + (qtKey - Qt::Key_F1);
  } else {
    for (const TKeyEntry& e : kKeys)
      if (e.QtKey == qtKey) {
        result.Key = e.Vk;
        break;
      }
  }
  return result;
}

}  // namespace qb::ide::editor
