// The editor control's model: the line list, caret and selection in display
// rows, the selected text and its replacement in the three selection modes,
// code folding with the line/row mapping, undo and redo with grouping, the
// ten bookmarks, the clipboard block format and the plug-in list; the
// editor commands with their keystrokes and the command chain
// (syn_edit_commands.h), and search and replace through an engine
// (syn_edit_search.h).
//
// Rows and lines: a buffer line is a 1-based index into Lines(); a display
// row is a line with the hidden lines of every collapsed fold region above
// it removed. Caret and selection are kept in rows; the line list, marks,
// undo items and fold regions keep lines. LineToRow and RowToLine convert.
// Display columns expand tabs. Without word wrap a display row is a row;
// with it every row takes as many display rows as the word-wrap plug-in
// cuts its line into, and TopLine, the scroll range and painting count
// display rows (BufferToDisplayPos and DisplayToColumnPos convert).
//
// Nothing here draws. The view derives from TCustomSynEdit and overrides the
// protected hooks to repaint, scroll and place the system caret; window
// metrics enter as numbers through SetMetrics.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ide/editor/control/code_folding.h"
#include "ide/editor/control/syn_edit_commands.h"
#include "ide/editor/control/syn_edit_marks.h"
#include "ide/editor/control/syn_edit_search.h"
#include "ide/editor/control/syn_edit_string_list.h"
#include "ide/editor/control/syn_edit_undo.h"
#include "ide/editor/control/syn_edit_wrap.h"
#include "ide/editor/control/syn_types.h"

namespace qb::platform {
class TSynCustomHighlighter;
class TSynHighlighterAttributes;
}

namespace qb::ide::editor {

class TCustomSynEdit;

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// How the wrap width is chosen: the window's visible columns, the right
// edge's column, or Position.
enum class TSynWordWrapStyle : uint8_t { wwsClientWidth, wwsRightEdge, wwsSpecified };

// The word-wrap options.
struct TSynWordWrap {
  bool Enabled = false;
  TSynWordWrapStyle Style = TSynWordWrapStyle::wwsClientWidth;
  int Position = 80;
  // The view marks every continued display row in the gutter.
  bool IndicatorVisible = true;
  bool operator==(const TSynWordWrap&) const = default;
};

// The drawing surface the view hands to AfterPaint; the model never uses it.
class TSynCanvas;

enum class TTransientType : uint8_t { ttBefore, ttAfter };

// Base of every editor plug-in. The control owns its plug-ins (AddPlugin)
// and frees them, last first, when it is destroyed.
class TSynEditPlugin {
 public:
  explicit TSynEditPlugin(TCustomSynEdit* owner) : owner_(owner) {}
  virtual ~TSynEditPlugin() = default;
  TSynEditPlugin(const TSynEditPlugin&) = delete;
  TSynEditPlugin& operator=(const TSynEditPlugin&) = delete;

  TCustomSynEdit* Editor() const { return owner_; }

  // After every paint of the text area; rows are display rows, endRow is the
  // one after the last painted row.
  virtual void AfterPaint(TSynCanvas* canvas, const TRect& clip, int firstRow, int endRow) = 0;
  // After lines were inserted or deleted (buffer lines).
  virtual void LinesInserted(int firstLine, int count) = 0;
  virtual void LinesDeleted(int firstLine, int count) = 0;

 private:
  TCustomSynEdit* owner_;
};

// The undo and redo lists of the control: positions are given in rows and
// kept in buffer lines, so items stay valid whatever is folded later.
class TSynEditUndoListZR : public TSynEditUndoList {
 public:
  TCustomSynEdit* Editor = nullptr;
  void AddChange(TSynChangeReason reason, TBufferCoord start, TBufferCoord end, std::string text,
                 TSynSelectionMode mode) override;
};

// The clipboard block format: the selection mode as the first byte (0
// smNormal, 1 smLine, 2 smColumn), then the text and a NUL.
std::string EncodeClipboardBlock(TSynSelectionMode mode, std::string_view text);
// False for a block without a mode byte or with an unknown mode. The text
// ends at the first NUL.
bool DecodeClipboardBlock(std::string_view block, TSynSelectionMode& mode, std::string& text);

// What the control needs of a clipboard; the view supplies the system's.
class TSynClipboard {
 public:
  virtual ~TSynClipboard() = default;
  virtual bool HasText() const = 0;
  virtual std::string Text() const = 0;
  virtual bool HasBlock() const = 0;
  // The block format's bytes; nothing when the block cannot be read.
  virtual std::optional<std::string> Block() const = 0;
  // Empties the clipboard and places the text and the block; false when
  // either could not be placed.
  virtual bool Put(const std::string& text, const std::string& block) = 0;
};

// A handler hooked into the command chain (plug-ins, auto-completion, the
// completion proposal). It is called before execution (after = false) and,
// when the command is still not 0, after it; setting handled turns the
// command into 0.
class TSynHookedCommandHandler {
 public:
  virtual ~TSynHookedCommandHandler() = default;
  virtual void HookedCommand(TCustomSynEdit& sender, bool afterProcessing, bool& handled,
                             TSynEditorCommand& command, char& ch, void* data, void* handlerData) = 0;
};

class TCustomSynEdit {
 public:
  TCustomSynEdit();
  virtual ~TCustomSynEdit();
  TCustomSynEdit(const TCustomSynEdit&) = delete;
  TCustomSynEdit& operator=(const TCustomSynEdit&) = delete;

  // --- settings ---
  TSynEditStringList& Lines() { return *lines_; }
  const TSynEditStringList& Lines() const { return *lines_; }
  TSynEditorOptions Options() const { return options_; }
  void SetOptions(TSynEditorOptions value);
  bool Has(TSynEditorOption option) const { return options_.Has(option); }
  int TabWidth() const { return tabWidth_; }
  // Kept in 1..256.
  void SetTabWidth(int value);
  int MaxScrollWidth() const { return maxScrollWidth_; }
  // Kept in 1..2147483646.
  void SetMaxScrollWidth(int value);
  bool InsertMode() const { return insertMode_; }
  void SetInsertMode(bool value);
  virtual bool GetReadOnly() const { return readOnly_; }
  virtual void SetReadOnly(bool value);
  TSynSelectionMode SelectionMode() const { return selectionMode_; }
  void SetSelectionMode(TSynSelectionMode value);
  bool WantReturns = true;
  bool WantTabs = false;
  int BlockWidth = 2;
  TSynBookMarkOpt BookMarkOptions;
  platform::TSynCustomHighlighter* Highlighter() const { return highlighter_; }
  // Not owned; the ranges of every line are scanned again.
  void SetHighlighter(platform::TSynCustomHighlighter* highlighter);

  // Window metrics in pixels, as the view measures them.
  void SetMetrics(int cellWidth, int lineHeight, int clientWidth, int clientHeight, int gutterExtent);
  int CellWidth() const { return cellWidth_; }
  int LineHeight() const { return lineHeight_; }
  int GutterExtent() const { return gutterExtent_; }
  int VisibleColumns() const { return visibleColumns_; }
  int VisibleRows() const { return visibleRows_; }
  int TopLine() const { return topLine_; }
  int LeftChar() const { return leftChar_; }
  void SetTopLine(int value);
  void SetLeftChar(int value);

  // --- caret (column, row) ---
  TBufferCoord GetCaretXY() const { return caret_; }
  int CaretX() const { return caret_.Char; }
  int CaretY() const { return caret_.Line; }
  // Moves the caret and collapses the selection there.
  virtual void SetCaretXY(TBufferCoord value);
  void SetCaretX(int value) { SetCaretXY({value, caret_.Line}); }
  void SetCaretY(int value) { SetCaretXY({caret_.Char, value}); }
  // Moves the caret and keeps the selection.
  virtual void MoveCaretXY(TBufferCoord value);
  void MoveCaretX(int value) { MoveCaretXY({value, caret_.Line}); }
  void MoveCaretY(int value) { MoveCaretXY({caret_.Char, value}); }
  // The clamped caret move.
  virtual void SetCaretXYEx(bool ensureVisible, TBufferCoord value);
  // The caret's display position; with word wrap and CaretAtWrapEnd a
  // caret at the first column of a continued row is shown at the end of the
  // display row before it.
  TDisplayCoord CaretDisplayPos() const;
  int CaretDisplayColumn() const { return CaretDisplayPos().Column; }
  int CaretDisplayRow() const { return CaretDisplayPos().Row; }
  // With word wrap: the caret stands at the end of a wrapped display row
  // (a click right of it, or a vertical move there).
  bool CaretAtWrapEnd() const { return caretAtWrapEnd_; }
  // Moves the caret to the buffer position of a display position, keeping
  // the selection; CaretAtWrapEnd is set when the display position lies
  // right of the end of a wrapped display row.
  void SetDisplayCaretXY(TDisplayCoord position);
  int PreferredDisplayColumn() const { return preferredDisplayColumn_; }
  void RememberCaretColumn();
  // Text of the caret's line (RowToLine(CaretY)); empty when there is none.
  std::string GetCaretLineText() const;
  void SetCaretLineText(std::string_view text);

  // --- selection (columns and rows) ---
  TBufferCoord BlockBeginRaw() const { return blockBegin_; }
  TBufferCoord BlockEndRaw() const { return blockEnd_; }
  TBufferCoord GetBlockBegin() const;
  TBufferCoord GetBlockEnd() const;
  void SetBlockBegin(TBufferCoord value);
  void SetBlockEnd(TBufferCoord value);
  bool HasSelection() const;
  bool SelectionSpansRows() const;
  bool SelectionCoversCaretLine() const;
  std::string GetSelText() const;
  // Replaces the selection inside one undo block, recording the change.
  void SetSelText(std::string_view text);
  void ClearSelection();
  void ReplaceSelectionRecorded(std::string_view text) { ReplaceSelection(selectionMode_, text, true); }
  // Deletes the selection by SelectionMode and inserts the text by mode.
  // Only column insertion records undo items itself (with addToUndo).
  void ReplaceSelection(TSynSelectionMode mode, std::string_view text, bool addToUndo);
  void InsertColumnBlock(TBufferCoord begin, TBufferCoord end, bool addToUndo, std::string_view text);
  void SelectAll();
  void SetCaretAndBlock(TBufferCoord caret, TBufferCoord begin, TBufferCoord end);
  bool PositionInSelection(TBufferCoord position) const;
  // Splits the caret's line at the caret (the plain line break, without
  // indenting), recording a line-break item; the caret goes to column 1 of
  // the new line.
  void InsertLineBreakAtCaret(bool addToUndo);

  // --- whole text ---
  std::string GetText() const { return lines_->GetText(); }
  void ReplaceAllText(std::string_view text);
  // Empties the lines, clears bookmarks, undo, redo and Modified.
  void ClearAll();

  // --- helpers ---
  int LeadingBlankCount(std::string_view text, bool wantTabs = false) const;
  std::string IndentText(int count, bool wantTabs) const;
  static std::string StripTrailingBlanks(std::string_view text);
  // 0-based index with two characters per line end, and back.
  int RowColToCharIndex(TBufferCoord position) const;
  TBufferCoord CharIndexToPosition(int index) const;
  // (column, row) to (display column, display row) and back. A display
  // position right of the end of a wrapped display row gives the column
  // where the next display row starts.
  TDisplayCoord BufferToDisplayPos(TBufferCoord position) const;
  TBufferCoord DisplayToColumnPos(TDisplayCoord position) const;
  // The first display row of a row, and the row of a display row (with the
  // 0-based part of the row it is); both identities without word wrap.
  int RowToDisplayRow(int row) const;
  int DisplayRowToRow(int displayRow) const;
  int DisplayRowToRow(int displayRow, int& part) const;
  // The display rows of one row (1 without word wrap).
  int DisplayRowsOfRow(int row) const;
  // The display column of a position in its row's line, tabs expanded and
  // wrapping aside.
  int LineDisplayColumn(TBufferCoord position) const { return DisplayOfColumn(RowToLine(position.Line), position.Char); }
  // The number of display rows: GetDisplayLineCount without word wrap.
  int DisplayRowCount() const;
  // The display width of a display row's text.
  int DisplayRowLength(int displayRow) const;

  // --- word wrap ---
  const TSynWordWrap& WordWrap() const { return wordWrap_; }
  // Switches word wrap on or off as Enabled says, cutting the lines again
  // when the width changed; the line shown at the top stays there.
  void SetWordWrap(const TSynWordWrap& value);
  // Present exactly while word wrap is on.
  const TSynWordWrapPlugin* WrapPlugin() const { return wrap_.get(); }
  // The wrap width in display columns: VisibleColumns, the right edge's
  // column or WordWrap().Position, by the style.
  int WrapWidth() const;
  int RightEdgeColumn() const { return rightEdgeColumn_; }
  // The right edge's column, which wwsRightEdge wraps at.
  void SetRightEdgeColumn(int column);

  // --- painting lock and status ---
  void LockPainting() { ++paintLockCount_; }
  void UnlockPainting();
  void BeginUpdate() { LockPainting(); }
  void EndUpdate() { UnlockPainting(); }
  void RecordStatus(TSynStatusChanges changes);

  // --- line changes: marks and plug-ins follow ---
  void NotifyLinesInserted(int line, int count);
  void NotifyLinesDeleted(int line, int count);

  // --- folding ---
  int LineToRow(int line) const;
  int RowToLine(int row) const;
  // The number of rows (the line count less the lines collapsed regions
  // hide): the limit of caret and selection rows. Scrolling counts display
  // rows (DisplayRowCount), which word wrap makes more.
  int GetDisplayLineCount() const;
  TFoldRegion* FoldRegionAt(int line) const;
  TFoldRegion* FoldRegionStartingAt(int line) const;
  TFoldRegion* FoldRegionEndingAt(int line) const;
  bool IsInCollapsedRegion(int line, TFoldRegion*& region) const;
  void ExpandFoldRegionsAt(int line);
  int FoldMarkOfLine(int line) const;
  void ShiftFoldRegionsDown(int line, int count);
  void ShiftFoldRegionsUp(int line, int count);
  void AddFoldDefinition(std::string_view open, std::string_view close, uint8_t flag);
  void ClearFoldDefinitions();
  const TFoldDefinitions& FoldDefinitions() const { return foldDefinitions_; }
  const TFoldRegions& FoldRegions() const { return foldRegions_; }
  // Region replacement after a parse: Detach empties the list, clears the
  // start lines' objects and answers the start lines of the collapsed
  // regions; Attach stores the new regions (in the parser's order) on their
  // start lines and collapses those whose start line was answered. Caret
  // and selection keep their buffer lines through both.
  std::vector<int> DetachFoldRegions();
  void AttachFoldRegions(const TFoldRegions& regions, const std::vector<int>& collapsedStartLines);
  void GotoLineAndCenter(int line);
  bool StartFoldScan() { return false; }
  void StopFoldScan() {}
  // The folding strip: a mouse-down at x (pixels) in the last 12 pixels of
  // the gutter on a row whose line starts a region toggles the region; true
  // then, and no gutter click is reported.
  bool FoldGutterClick(int x, int row);
  std::vector<std::string> CollapsedLines;

  // --- undo ---
  bool CanUndo() const { return !GetReadOnly() && undoList_.CanUndo(); }
  bool CanRedo() const { return !GetReadOnly() && redoList_.CanUndo(); }
  void Undo();
  void Redo();
  void ClearUndo();
  void LockUndo();
  void UnlockUndo();
  void BeginUndoBlock() { undoList_.BeginBlock(); }
  void EndUndoBlock() { undoList_.EndBlock(); }
  TSynEditUndoListZR& UndoList() { return undoList_; }
  TSynEditUndoListZR& RedoList() { return redoList_; }
  int MaxUndo() const { return undoList_.MaxUndo(); }
  void SetMaxUndo(int value);
  bool Modified() const { return modified_; }
  void SetModified(bool value);

  // --- bookmarks ---
  TSynEditMarkList& MarkList() { return marks_; }
  TSynEditMark* BookmarkSlot(int number) const;
  bool GetBookMark(int number, int& column, int& line) const;
  void SetBookMark(int number, int column, int row);
  void ClearBookMark(int number);
  void GotoBookMark(int number);

  // --- clipboard ---
  bool CanPaste(const TSynClipboard& clipboard) const;
  void CopyToClipboard(TSynClipboard& clipboard);
  void CutToClipboard(TSynClipboard& clipboard);
  void PasteFromClipboard(TSynClipboard& clipboard);

  // --- plug-ins ---
  template <class P, class... A>
  P* AddPlugin(A&&... args) {
    auto plugin = std::make_unique<P>(this, std::forward<A>(args)...);
    P* result = plugin.get();
    plugins_.push_back(std::move(plugin));
    return result;
  }
  // Frees a plug-in before the control.
  void FreePlugin(TSynEditPlugin* plugin);
  int PluginCount() const { return static_cast<int>(plugins_.size()); }
  TSynEditPlugin* Plugin(int index) const { return plugins_[index].get(); }

  // --- commands and keystrokes ---
  // Runs a command through the chain: OnProcessCommand (or
  // OnProcessUserCommand above 1000), the hooked handlers before, the
  // executor for 1..1000, the hooked handlers after, OnCommandProcessed.
  virtual void CommandProcessor(TSynEditorCommand command, char ch, void* data);
  // Executes one command 1..1000 inside one paint lock; data is a
  // TBufferCoord* (column, row) for ecGotoXY, ecSelGotoXY and the set-marker
  // commands, a NUL-terminated string for ecImeStr.
  virtual void ExecuteCommand(TSynEditorCommand command, char ch, void* data);
  // Null handlers are ignored; an equal entry (handler and data) is added once.
  void AddCommandHook(TSynHookedCommandHandler* handler, void* handlerData);
  void RemoveCommandHook(TSynHookedCommandHandler* handler, void* handlerData);
  int CommandHookCount() const { return static_cast<int>(hooks_.size()); }
  TSynEditKeyStrokes& Keystrokes() { return keystrokes_; }
  void SetKeystrokes(const TSynEditKeyStrokes* value);
  virtual void SetDefaultKeystrokes() { keystrokes_.ResetDefaults(); }
  void AddKey(TSynEditorCommand command, int key, TShiftState shift, int key2 = 0, TShiftState shift2 = 0) {
    keystrokes_.Add(command, key, shift, key2, shift2);
  }
  // Translates a key; a key 30..145 without a stroke is remembered as the
  // possible first key of a two-key stroke.
  TSynEditorCommand KeyToCommand(int key, TShiftState shift);

  // --- caret commands (positions are (column, row)) ---
  void MoveCaretByColumns(int count, bool select);
  void MoveCaretByRows(int count, bool select);
  void CaretToLineStart(bool select);
  void CaretToLineEnd(bool select);
  void MoveCaretWithSelection(TBufferCoord before, TBufferCoord after, bool select);
  void SelectWordAtCaret();

  // --- words and brackets: positions are (column, row); the row is read
  // through RowToLine and results come back as rows ---
  virtual TBufferCoord NextWordPosAt(TBufferCoord position) const;
  virtual TBufferCoord PrevWordPosAt(TBufferCoord position) const;
  virtual TBufferCoord WordStartAt(TBufferCoord position) const;
  virtual TBufferCoord WordEndAt(TBufferCoord position) const;
  TBufferCoord NextWordPos() const { return NextWordPosAt(caret_); }
  TBufferCoord PrevWordPos() const { return PrevWordPosAt(caret_); }
  TBufferCoord WordStart() const { return WordStartAt(caret_); }
  TBufferCoord WordEnd() const { return WordEndAt(caret_); }
  std::string GetWordAtRowCol(TBufferCoord position) const;
  std::string WordAtCursor() const { return GetWordAtRowCol(caret_); }
  bool IsIdentChar(unsigned char c) const;
  // (0, 0) when the character there is no bracket or has no partner.
  virtual TBufferCoord FindMatchingBracketAt(TBufferCoord position) const;
  TBufferCoord FindMatchingBracket() const { return FindMatchingBracketAt(caret_); }
  // Opens the regions around the partner and moves the caret there.
  virtual void GotoMatchingBracket();
  // The highlighter token under a display position (its row is mapped to
  // the line); false without a highlighter or past the line's tokens.
  bool AttributeAtPosition(TDisplayCoord position, std::string& token,
                           platform::TSynHighlighterAttributes*& attribute, int& start, int& kind) const;

  // --- editing commands ---
  void InsertTabAtCaret();
  void RemoveTabAtCaret();
  void IndentSelectedLines();
  void UnindentSelectedLines();
  void ChangeCaseOfSelection(TSynEditorCommand command);
  // Transforms of the case commands.
  static std::string SwapLetterCase(std::string_view text);
  static std::string TitleCase(std::string_view text);

  // Characters of identifiers for completion: the highlighter's identifier
  // characters, or every character from "!" to 255 without a highlighter.
  bool IsCompletionIdentChar(unsigned char c) const;
  // After the completion proposal inserted a chosen text between start and
  // end (column, row): later lines are indented to the start column, and the
  // caret goes where the first line holding the marker "|" had it (every
  // "|" of that line removed), else to the end.
  void FormatInsertedCompletion(TBufferCoord start, TBufferCoord end);

  // The clipboard the edit commands use (not owned); none: they do nothing.
  TSynClipboard* Clipboard = nullptr;

  // --- search and replace ---
  TSynEditSearchCustom* SearchEngine() const { return searchEngine_; }
  // The number of matches of a pattern in a buffer line (1-based), found by
  // the search engine with its options cleared; 0 without an engine, for a
  // line that does not exist and when the engine fails.
  int LineMatchCount(int line, std::string_view pattern);
  // Not owned; freeing the engine clears it.
  void SetSearchEngine(TSynEditSearchCustom* engine);
  void SearchEngineFreed(TSynEditSearchCustom* engine);
  // The number of matches found; replaced receives the number replaced.
  // ESynEditError "No search engine has been assigned" without an engine,
  // and the engine's error for a pattern it cannot take; both change nothing.
  int SearchReplaceCounted(std::string_view search, std::string_view replacement, TSynSearchOptions options,
                           int& replaced);
  int SearchReplace(std::string_view search, std::string_view replacement, TSynSearchOptions options) {
    int replaced = 0;
    return SearchReplaceCounted(search, replacement, options, replaced);
  }

  // --- selection as character indexes (two per line end) ---
  int SelStart() const;
  void SetSelStart(int value);
  int SelEnd() const;
  void SetSelEnd(int value);
  int SelLength() const;
  void SetSelLength(int value);

  // --- events ---
  std::function<void(TCustomSynEdit&, TSynEditorCommand& command, char& ch, void* data)> OnProcessCommand;
  std::function<void(TCustomSynEdit&, TSynEditorCommand& command, char& ch, void* data)> OnProcessUserCommand;
  std::function<void(TCustomSynEdit&, TSynEditorCommand command, char ch, void* data)> OnCommandProcessed;
  std::function<void(TCustomSynEdit&, const std::string& word)> OnContextHelp;
  // Asked before each replacement of a prompted run; line and column are
  // the match's (column, row).
  std::function<void(TCustomSynEdit&, const std::string& search, const std::string& replacement, int line,
                     int column, TSynReplaceAction& action)>
      OnReplaceText;
  std::function<void(TCustomSynEdit&, TSynStatusChanges)> OnStatusChange;
  std::function<void(TCustomSynEdit&)> OnChange;
  // Told before (true) and after (false) an undo or redo of a step long
  // enough to take a moment; the window shows the wait.
  std::function<void(bool busy)> OnLongStep;
  std::function<void(TCustomSynEdit&, TSynEditMark*& mark)> OnPlaceBookmark;
  std::function<void(TCustomSynEdit&, TSynEditMark*& mark)> OnClearBookmark;

 protected:
  // Hooks of the view; the model calls them where the window must follow.
  // Rows are display rows; a last row of -1 means "to the bottom".
  virtual void InvalidateRows(int /*firstRow*/, int /*lastRow*/) {}
  virtual void InvalidateGutterRows(int /*firstRow*/, int /*lastRow*/) {}
  virtual void InvalidateAll() {}
  virtual void ScrollCaretIntoView(bool /*centre*/) {}
  virtual void DoOnPaintTransient(TTransientType /*type*/) {}
  virtual void PlaceSystemCaret() {}
  virtual void RefreshScrollBars() {}
  // After TopLine or LeftChar took a new value (the old one given), so the
  // view can move the window contents.
  virtual void TopLineChanged(int /*oldTopLine*/) {}
  virtual void LeftCharChanged(int /*oldLeftChar*/) {}
  // After a highlighter was assigned (also nil).
  virtual void AfterHighlighterSet() {}
  virtual void DoChange();
  virtual void DoOnStatusChange(TSynStatusChanges changes);
  virtual void DoOnPlaceBookmark(TSynEditMark*& mark);
  virtual void DoOnClearBookmark(TSynEditMark*& mark);
  virtual void LineListChanged();
  virtual void DoOnProcessCommand(TSynEditorCommand& command, char& ch, void* data);
  virtual void DoOnCommandProcessed(TSynEditorCommand command, char ch, void* data);
  virtual void NotifyHookedCommandHandlers(bool after, TSynEditorCommand& command, char& ch, void* data);
  virtual TSynReplaceAction DoOnReplaceText(const std::string& search, const std::string& replacement, int line,
                                            int column);

 private:
  struct THookEntry {
    TSynHookedCommandHandler* handler;
    void* data;
  };
  struct TSelRange {
    TBufferCoord begin;  // (column, buffer line)
    TBufferCoord end;
  };

  const std::string& LineText(int line) const { return lines_->Get(line - 1); }
  // Word wrap: the display rows of the lines hidden by collapsed regions
  // above a line; the wrap plug-in cut again at a new width, the line at the
  // top kept there.
  int HiddenDisplayRowsBefore(int line) const;
  void Reflow(bool cutAgain = false);
  // After a vertical move or a click to a display position: CaretAtWrapEnd
  // is set when the position lies right of its display row's end and the
  // caret went to another display row.
  void NoteWrapEnd(TDisplayCoord position);
  int RowLength(int row) const { return static_cast<int>(LineText(RowToLine(row)).size()); }
  TBufferCoord ClampBlockPoint(TBufferCoord value) const;
  // The buffer range of the selection; a last row that shows a collapsed
  // region stands for the whole region (line and column mode, and normal
  // mode when the selection reaches the end of that row).
  TSelRange SelectedRange() const;
  int ColumnOfDisplay(int line, int displayColumn) const;
  // The column block's display columns, smaller first, and the 0-based
  // character range [from, to) they cover on a line.
  std::pair<int, int> ColumnBlockDisplayColumns() const;
  std::pair<int, int> ColumnSpan(int line, int d1, int d2) const;
  int DisplayOfColumn(int line, int column) const;
  void WriteLine(int line, std::string text);
  void DeleteSelectedText();
  void InsertText(TSynSelectionMode mode, std::string_view text, bool addToUndo);
  void InsertNormal(std::string_view text);
  void InsertLines(std::string_view text);
  void InsertColumn(std::string_view text, bool addToUndo);
  void AttachRegion(TFoldRegion* region);
  void DropRegion(size_t index);
  void ShiftFoldRegions(int line, int count, bool down);
  void LinesInsertedHandler(int index, int count);
  void LinesDeletedHandler(int index, int count);
  void LinesPuttedHandler(int index);
  void LinesClearedHandler();
  // The last line rescanned.
  int RescanRangesFrom(int index);
  void RescanAllRanges();
  // An end point that makes a line-mode selection reach the end of a row.
  TBufferCoord LineModeEnd(int row) const;
  void UndoAddedHandler(TSynEditUndoList& list, const TSynEditUndoItem* item);
  void UpdateModifiedFromUndo();
  void MoveGroupBreak(TSynEditUndoListZR& from, TSynEditUndoListZR& to);
  void RunItems(TSynEditUndoListZR& from, bool redoing);
  void ApplyItem(const TSynEditUndoItem& item, bool redoing);
  void AddPasteItem(TBufferCoord start, TSynSelectionMode mode, int countBefore, std::string_view text);
  // Records the deletion of the selection (a column block line by line).
  void RecordSelectionDelete();
  // Before a line-mode text goes in at the caret in overwrite mode: its
  // pieces write over the lines from the caret's line on (never over the
  // last line), so those lines are recorded as one line-mode delete that
  // undo puts back. Returns the number of lines written over.
  int RecordOverwrittenLines(std::string_view text);
  // Commands (syn_edit_commands.cpp, syn_edit_editing.cpp).
  bool ExecuteMove(TSynEditorCommand command, void* data);
  void ExecuteEdit(TSynEditorCommand command, char ch, void* data);
  int CaretLine() const { return RowToLine(caret_.Line); }
  // The collapsed, usable region starting on a line; nil for none.
  TFoldRegion* CollapsedRegionOn(int line) const;
  // Opens every collapsed region that starts on one of the lines; the caret
  // and selection keep their lines.
  void ExpandRegionsOnLines(int first, int last);
  void DeleteLastChar();
  void DeleteChar();
  void DeleteWordOrEol(bool toLineEnd);
  void DeleteLastWordOrBol(bool toLineStart);
  void DeleteLine();
  void LineBreak(bool insertLine);
  void TypeChar(char ch);
  void TypeString(std::string_view text);
  // Inserts text (no line ends) at a column of a line, padding the line to
  // the column first, and records one insert item; the caret is not moved.
  void InsertRecorded(int line, int column, std::string_view text);
  // Deletes [from, to) of one line and records one item of the kind.
  void DeleteRecorded(int line, int from, int to, TSynChangeReason reason);
  int IndentOfLineAbove(int line, int below) const;
  // Words: the characters of a line through a row.
  const std::string& RowText(int row) const { return LineText(RowToLine(row)); }
  // Matching bracket in buffer lines: (0, 0) for none.
  TBufferCoord FindMatchingBracketInLines(int column, int line) const;
  std::unique_ptr<TSynEditStringList> lines_;
  TSynEditorOptions options_ = SYNEDIT_DEFAULT_OPTIONS;
  int tabWidth_ = 8;
  int maxScrollWidth_ = 1024;
  bool insertMode_ = true;
  bool readOnly_ = false;
  TSynSelectionMode selectionMode_ = smNormal;
  platform::TSynCustomHighlighter* highlighter_ = nullptr;

  int cellWidth_ = 8, lineHeight_ = 16, gutterExtent_ = 0;
  int visibleColumns_ = 80, visibleRows_ = 25;
  int topLine_ = 1, leftChar_ = 1;

  TSynWordWrap wordWrap_;
  std::unique_ptr<TSynWordWrapPlugin> wrap_;
  int rightEdgeColumn_ = 80;
  bool caretAtWrapEnd_ = false;

  TBufferCoord caret_;
  TBufferCoord blockBegin_;
  TBufferCoord blockEnd_;
  int preferredDisplayColumn_ = 1;
  int paintLockCount_ = 0;
  TSynStatusChanges pendingStatus_ = 0;
  bool linesChanging_ = false;
  bool caretChanged_ = false;
  bool scrollBarsChanged_ = false;
  bool redoing_ = false;
  bool modified_ = false;

  TSynEditUndoListZR undoList_;
  TSynEditUndoListZR redoList_;
  TSynEditMarkList marks_;
  TSynEditMark* bookmarkSlots_[10] = {};
  TFoldDefinitions foldDefinitions_;
  TFoldRegions foldRegions_;
  std::vector<std::unique_ptr<TSynEditPlugin>> plugins_;
  TSynEditKeyStrokes keystrokes_;
  int lastKey_ = 0;
  TShiftState lastShift_ = 0;
  std::vector<THookEntry> hooks_;
  TSynEditSearchCustom* searchEngine_ = nullptr;
};

}  // namespace qb::ide::editor
