// Shared value types of the editor control: positions, selection modes,
// options, status changes, change kinds and the editor's error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qb::ide::editor {

// A position in the text. Char is the 1-based column; Line is a 1-based
// buffer line or a 1-based display row, as each operation says.
struct TBufferCoord {
  int Char = 1;
  int Line = 1;
  bool operator==(const TBufferCoord&) const = default;
};

inline TBufferCoord BufferCoord(int column, int line) { return {column, line}; }

// Orders positions by line first, then by column.
inline bool CoordLess(const TBufferCoord& a, const TBufferCoord& b) {
  return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char);
}

// Column after tab expansion and display row.
struct TDisplayCoord {
  int Column = 1;
  int Row = 1;
  bool operator==(const TDisplayCoord&) const = default;
};

enum class TSynSelectionMode : uint8_t { smNormal = 0, smLine = 1, smColumn = 2 };
using enum TSynSelectionMode;

enum TSynStatusChange : uint16_t {
  scAll = 1 << 0,
  scCaretX = 1 << 1,
  scCaretY = 1 << 2,
  scLeftChar = 1 << 3,
  scTopLine = 1 << 4,
  scInsertMode = 1 << 5,
  scModified = 1 << 6,
  scSelection = 1 << 7,
  scReadOnly = 1 << 8,
};
using TSynStatusChanges = uint16_t;

enum TSynEditorOption : int {
  eoAltSetsColumnMode,
  eoAutoIndent,
  eoAutoSizeMaxScrollWidth,
  eoDisableScrollArrows,
  eoDragDropEditing,
  eoDropFiles,
  eoEnhanceHomeKey,
  eoEnhanceEndKey,
  eoGroupUndo,
  eoHalfPageScroll,
  eoHideShowScrollbars,
  eoKeepCaretX,
  eoNoCaret,
  eoNoSelection,
  eoRightMouseMovesCursor,
  eoScrollByOneLess,
  eoScrollHintFollows,
  eoScrollPastEof,
  eoScrollPastEol,
  eoShowScrollHint,
  eoShowSpecialChars,
  eoSmartTabDelete,
  eoSmartTabs,
  eoSpecialLineDefaultFg,
  eoTabIndent,
  eoTabsToSpaces,
  eoTrimTrailingSpaces,
  eoColumnEditExtension,
};

// A set of TSynEditorOption.
class TSynEditorOptions {
 public:
  constexpr TSynEditorOptions() = default;
  constexpr TSynEditorOptions(std::initializer_list<TSynEditorOption> options) {
    for (auto o : options) bits_ |= Bit(o);
  }
  constexpr bool Has(TSynEditorOption o) const { return (bits_ & Bit(o)) != 0; }
  constexpr TSynEditorOptions With(TSynEditorOption o) const { return FromBits(bits_ | Bit(o)); }
  constexpr TSynEditorOptions Without(TSynEditorOption o) const { return FromBits(bits_ & ~Bit(o)); }
  constexpr bool operator==(const TSynEditorOptions&) const = default;

 private:
  static constexpr uint32_t Bit(TSynEditorOption o) { return uint32_t{1} << static_cast<int>(o); }
  static constexpr TSynEditorOptions FromBits(uint32_t bits) {
    TSynEditorOptions r;
    r.bits_ = bits;
    return r;
  }
  uint32_t bits_ = 0;
};

inline constexpr TSynEditorOptions SYNEDIT_DEFAULT_OPTIONS{
    eoAutoIndent,    eoDragDropEditing, eoEnhanceEndKey,  eoGroupUndo,    eoScrollPastEol,
    eoShowScrollHint, eoSmartTabDelete, eoSmartTabs,      eoTabsToSpaces, eoColumnEditExtension};

// Kinds of undo items. The numbers order the kinds; the grouping rules of
// undo and redo rely on the pairs of bracket kinds (begin, begin + 1).
enum class TSynChangeReason : uint8_t {
  crInsert = 0,
  crPaste = 1,
  crDragDropInsert = 2,
  crDeleteAfterCursor = 3,
  crDelete = 4,
  crLineBreak = 5,
  crIndent = 6,
  crUnindent = 7,
  crSilentDelete = 8,
  crSilentDeleteAfterCursor = 9,
  crAutoCompleteBegin = 10,
  crAutoCompleteEnd = 11,
  crPasteBegin = 12,
  crPasteEnd = 13,
  crSpecial1Begin = 14,
  crSpecial1End = 15,
  crSpecial2Begin = 16,
  crSpecial2End = 17,
  crCaret = 18,
  crSelection = 19,
  crNothing = 20,
  crGroupBreak = 21,
  crDeleteAll = 22,
  crWhiteSpaceAdd = 23,
};
using enum TSynChangeReason;

// The editor's own error (clipboard failures and the like).
class ESynEditError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qb::ide::editor
