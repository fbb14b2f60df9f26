// Qt keys to the Windows virtual-key codes and shift states that the
// editor's keystroke list speaks.
#pragma once

#include <Qt>

#include "ide/editor/control/syn_edit_commands.h"

namespace qb::ide::editor {

struct TVirtualKey {
  int Key = 0;  // 0: the key has no virtual-key code
  TShiftState Shift = 0;
};

// One table maps a Qt::Key (with the keypad modifier telling the number
// block apart) to a virtual-key code: letters and digits are their
// upper-case ASCII codes, punctuation the US-layout OEM codes ("/" and "?"
// are 191), and Shift, Ctrl and Alt become ssShift, ssCtrl and ssAlt.
// Backtab is Tab with Shift.
TVirtualKey TranslateQtKey(int qtKey, Qt::KeyboardModifiers modifiers);

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);

}  // namespace qb::ide::editor
