// Editor commands and keystrokes: the command numbers every window and
// plug-in sends through the control's CommandProcessor, the keystroke list
// that turns keys (Windows virtual-key codes) into commands, and the default
// key map. The Qt key translation belongs to the view.
#pragma once

#include <cstdint>
#include <vector>

namespace qb::ide::editor {

using TSynEditorCommand = uint16_t;

// --- the control's own commands (1..1000) ---
inline constexpr TSynEditorCommand ecNone = 0;
inline constexpr TSynEditorCommand ecLeft = 1;
inline constexpr TSynEditorCommand ecRight = 2;
inline constexpr TSynEditorCommand ecUp = 3;
inline constexpr TSynEditorCommand ecDown = 4;
inline constexpr TSynEditorCommand ecWordLeft = 5;
inline constexpr TSynEditorCommand ecWordRight = 6;
inline constexpr TSynEditorCommand ecLineStart = 7;
inline constexpr TSynEditorCommand ecLineEnd = 8;
inline constexpr TSynEditorCommand ecPageUp = 9;
inline constexpr TSynEditorCommand ecPageDown = 10;
inline constexpr TSynEditorCommand ecPageLeft = 11;
inline constexpr TSynEditorCommand ecPageRight = 12;
inline constexpr TSynEditorCommand ecPageTop = 13;
inline constexpr TSynEditorCommand ecPageBottom = 14;
inline constexpr TSynEditorCommand ecEditorTop = 15;
inline constexpr TSynEditorCommand ecEditorBottom = 16;
inline constexpr TSynEditorCommand ecGotoXY = 17;
// The same moves extending the selection: move + 100.
inline constexpr TSynEditorCommand ecSelection = 100;
inline constexpr TSynEditorCommand ecSelLeft = ecLeft + ecSelection;
inline constexpr TSynEditorCommand ecSelRight = ecRight + ecSelection;
inline constexpr TSynEditorCommand ecSelUp = ecUp + ecSelection;
inline constexpr TSynEditorCommand ecSelDown = ecDown + ecSelection;
inline constexpr TSynEditorCommand ecSelWordLeft = ecWordLeft + ecSelection;
inline constexpr TSynEditorCommand ecSelWordRight = ecWordRight + ecSelection;
inline constexpr TSynEditorCommand ecSelLineStart = ecLineStart + ecSelection;
inline constexpr TSynEditorCommand ecSelLineEnd = ecLineEnd + ecSelection;
inline constexpr TSynEditorCommand ecSelPageUp = ecPageUp + ecSelection;
inline constexpr TSynEditorCommand ecSelPageDown = ecPageDown + ecSelection;
inline constexpr TSynEditorCommand ecSelPageLeft = ecPageLeft + ecSelection;
inline constexpr TSynEditorCommand ecSelPageRight = ecPageRight + ecSelection;
inline constexpr TSynEditorCommand ecSelPageTop = ecPageTop + ecSelection;
inline constexpr TSynEditorCommand ecSelPageBottom = ecPageBottom + ecSelection;
inline constexpr TSynEditorCommand ecSelEditorTop = ecEditorTop + ecSelection;
inline constexpr TSynEditorCommand ecSelEditorBottom = ecEditorBottom + ecSelection;
inline constexpr TSynEditorCommand ecSelGotoXY = ecGotoXY + ecSelection;
inline constexpr TSynEditorCommand ecSelWord = 198;
inline constexpr TSynEditorCommand ecSelectAll = 199;
inline constexpr TSynEditorCommand ecCopy = 201;
inline constexpr TSynEditorCommand ecScrollUp = 211;
inline constexpr TSynEditorCommand ecScrollDown = 212;
inline constexpr TSynEditorCommand ecScrollLeft = 213;
inline constexpr TSynEditorCommand ecScrollRight = 214;
inline constexpr TSynEditorCommand ecInsertMode = 221;
inline constexpr TSynEditorCommand ecOverwriteMode = 222;
inline constexpr TSynEditorCommand ecToggleMode = 223;
inline constexpr TSynEditorCommand ecNormalSelect = 231;
inline constexpr TSynEditorCommand ecColumnSelect = 232;
inline constexpr TSynEditorCommand ecLineSelect = 233;
inline constexpr TSynEditorCommand ecMatchBracket = 250;
// A name only: the control does nothing with it; handlers may.
inline constexpr TSynEditorCommand ecCommentBlock = 251;
inline constexpr TSynEditorCommand ecGotoMarker0 = 301;  // .. ecGotoMarker9 = 310
inline constexpr TSynEditorCommand ecGotoMarker9 = 310;
inline constexpr TSynEditorCommand ecSetMarker0 = 351;  // .. ecSetMarker9 = 360
inline constexpr TSynEditorCommand ecSetMarker9 = 360;
// Sent through the chain when the control gets and loses the focus.
inline constexpr TSynEditorCommand ecGotFocus = 480;
inline constexpr TSynEditorCommand ecLostFocus = 481;
inline constexpr TSynEditorCommand ecContextHelp = 490;
inline constexpr TSynEditorCommand ecDeleteLastChar = 501;
inline constexpr TSynEditorCommand ecDeleteChar = 502;
inline constexpr TSynEditorCommand ecDeleteWord = 503;
inline constexpr TSynEditorCommand ecDeleteLastWord = 504;
inline constexpr TSynEditorCommand ecDeleteBOL = 505;
inline constexpr TSynEditorCommand ecDeleteEOL = 506;
inline constexpr TSynEditorCommand ecDeleteLine = 507;
inline constexpr TSynEditorCommand ecClearAll = 508;
inline constexpr TSynEditorCommand ecLineBreak = 509;
inline constexpr TSynEditorCommand ecInsertLine = 510;
inline constexpr TSynEditorCommand ecChar = 511;
inline constexpr TSynEditorCommand ecImeStr = 550;
inline constexpr TSynEditorCommand ecUndo = 601;
inline constexpr TSynEditorCommand ecRedo = 602;
inline constexpr TSynEditorCommand ecCut = 603;
inline constexpr TSynEditorCommand ecPaste = 604;
inline constexpr TSynEditorCommand ecBlockIndent = 610;
inline constexpr TSynEditorCommand ecBlockUnindent = 611;
inline constexpr TSynEditorCommand ecTab = 612;
inline constexpr TSynEditorCommand ecShiftTab = 613;
inline constexpr TSynEditorCommand ecUpperCase = 620;
inline constexpr TSynEditorCommand ecLowerCase = 621;
inline constexpr TSynEditorCommand ecToggleCase = 622;
inline constexpr TSynEditorCommand ecTitleCase = 623;
inline constexpr TSynEditorCommand ecUpperCaseBlock = 625;
inline constexpr TSynEditorCommand ecLowerCaseBlock = 626;
inline constexpr TSynEditorCommand ecToggleCaseBlock = 627;
// A name only, like ecCommentBlock.
inline constexpr TSynEditorCommand ecString = 630;
// Not executed by the control: the code-insight handler hooked into the
// chain acts on it.
inline constexpr TSynEditorCommand ecAutoCompletion = 650;
// User commands: passed to the events and handlers, never executed.
inline constexpr TSynEditorCommand ecUserFirst = 1001;

// Shift state of a key.
enum TShiftStateFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = uint8_t;

// Windows virtual-key codes the default map uses; letters and digits are
// their upper-case ASCII codes.
inline constexpr int VK_BACK = 8;
inline constexpr int VK_TAB = 9;
inline constexpr int VK_RETURN = 13;
inline constexpr int VK_SHIFT = 16;
inline constexpr int VK_CONTROL = 17;
inline constexpr int VK_PRIOR = 33;
inline constexpr int VK_NEXT = 34;
inline constexpr int VK_END = 35;
inline constexpr int VK_HOME = 36;
inline constexpr int VK_LEFT = 37;
inline constexpr int VK_UP = 38;
inline constexpr int VK_RIGHT = 39;
inline constexpr int VK_DOWN = 40;
inline constexpr int VK_INSERT = 45;
inline constexpr int VK_DELETE = 46;
inline constexpr int VK_F1 = 112;

// One stroke: a key with its shift state, and a second key (0 for a
// one-key stroke).
struct TSynEditKeyStroke {
  TSynEditorCommand Command = ecNone;
  int Key = 0;
  TShiftState Shift = 0;
  int Key2 = 0;
  TShiftState Shift2 = 0;
  bool operator==(const TSynEditKeyStroke&) const = default;
  bool SameKeys(const TSynEditKeyStroke& o) const {
    return Key == o.Key && Shift == o.Shift && Key2 == o.Key2 && Shift2 == o.Shift2;
  }
};

class TSynEditKeyStrokes {
 public:
  void Clear() { items_.clear(); }
  // Appends; an equal stroke added again stays twice (the first one wins).
  void Add(TSynEditorCommand command, int key, TShiftState shift, int key2 = 0, TShiftState shift2 = 0) {
    items_.push_back({command, key, shift, key2, shift2});
  }
  void Delete(int index) { items_.erase(items_.begin() + index); }
  int Count() const { return static_cast<int>(items_.size()); }
  const TSynEditKeyStroke& Items(int index) const { return items_[index]; }
  // The first index of a one-key stroke (key2 0) or of a two-key stroke;
  // -1 for none.
  int FindKeycode(int key, TShiftState shift) const;
  int FindKeycode2(int key, TShiftState shift, int key2, TShiftState shift2) const;
  // Clears the list and loads the default key map.
  void ResetDefaults();
  // The strokes of this list missing from the default map ("added") and
  // those of the default map missing from this list ("removed"), compared
  // by key pair and command: what form storage keeps.
  std::vector<TSynEditKeyStroke> AddedToDefaults() const;
  std::vector<TSynEditKeyStroke> RemovedFromDefaults() const;
  // Reading them back: added items are appended; every item with the key
  // pair and command of a removed one is deleted.
  void ApplyDifferences(const std::vector<TSynEditKeyStroke>& added, const std::vector<TSynEditKeyStroke>& removed);
  bool operator==(const TSynEditKeyStrokes&) const = default;

 private:
  std::vector<TSynEditKeyStroke> items_;
};

}  // namespace qb::ide::editor
