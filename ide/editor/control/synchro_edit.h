// Synchronized editing: the identifiers repeated in a selected block are
// collected by a worker thread; in synchronized mode each edit of one
// occurrence of the current identifier is made in all of its occurrences,
// and everything done in one stay in the mode undoes as one step. The
// control's side (commands, selection, undo); the view paints the block and
// the tokens and shows the gutter symbol while TokensReady.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/editor/control/syn_edit.h"
#include "ide/editor/control/synchro_tokens.h"

namespace qb::ide::editor {

// Two editor command numbers from 64000 up, one pair per instance.
TSynEditorCommand NextCommandNumber();

class TSynEditSynchro : public TSynHookedCommandHandler {
 public:
  // Hooks itself into the editor's commands; the worker starts idle.
  explicit TSynEditSynchro(TCustomSynEdit* editor);
  ~TSynEditSynchro() override;
  TSynEditSynchro(const TSynEditSynchro&) = delete;
  TSynEditSynchro& operator=(const TSynEditSynchro&) = delete;

  TSynEditorCommand EnterCommand() const { return enterCommand_; }
  TSynEditorCommand LeaveCommand() const { return leaveCommand_; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool on);
  void SetExclusions(const std::vector<std::string>& words);
  // Binds a key (virtual key and shift state) to the enter command, which
  // leaves the mode while it is on.
  void SetShortcut(uint16_t key, TShiftState shift);

  bool Active() const { return active_; }
  // Set by the worker when a pass found a repeated identifier.
  bool TokensReady() const { return tokensReady_.load(); }
  // Called on the worker thread when TokensReady changes; the window side
  // queues its repaint of the gutter symbol from here.
  std::function<void()> OnTokensChanged;

  // The block last scanned (rows and columns) and its text.
  TBufferCoord BlockBegin() const { return blockBegin_; }
  TBufferCoord BlockEnd() const { return blockEnd_; }
  // Read only while the worker is idle (in the mode it is).
  const TTokenContainer& Tokens() { return worker_.Tokens(); }
  TTokenVal* CurrentGroup() const { return currentGroup_; }
  TTokenPos* CurrentOccurrence() const { return currentOccurrence_; }
  // Repaint requests for rows (the view connects them).
  std::function<void(int firstRow, int lastRow)> OnInvalidateRows;

  void TokenizeSelection();
  void EnterSynchroMode();
  void LeaveSynchroMode();
  void NextGroup();
  void PreviousGroup();
  // The occurrence at a position (column, row) becomes current.
  void SelectGroupAt(TBufferCoord position);
  bool InBlock(TBufferCoord position) const;
  // Waits for a running pass (EnterSynchroMode does).
  void WaitForTokens() { worker_.WaitIdle(); }

  void HookedCommand(TCustomSynEdit& sender, bool afterProcessing, bool& handled, TSynEditorCommand& command,
                     char& ch, void* data, void* handlerData) override;

 private:
  void EditGroup(TSynEditorCommand command, char ch, void* data);
  void InsertIntoGroup(TSynEditorCommand command, char ch, void* data);
  void DeleteInGroup(bool backwards);
  void CutFromGroup();
  // Text dropped with the mouse in the mode: the drop is taken back out and,
  // when it fell on an occurrence in the block, inserted into every
  // occurrence of that identifier.
  void DropIntoGroup(void* data);
  // Opens the collapsed regions inside the block (its hidden lines hold
  // occurrences too) and keeps the block on its lines; true when any was
  // opened.
  bool ExpandBlockRegions();
  void SelectOccurrence();
  void RepaintGroup(const TTokenVal* group);
  void RepaintBlock();
  void Invalidate(int first, int last);
  // Both selection ends on the current occurrence.
  bool SelectionOnOccurrence() const;
  void MoveBlockEnd(const TTokenPos* occurrence, int delta);

  TCustomSynEdit* editor_;
  TSynEditorCommand enterCommand_, leaveCommand_;
  TTokenizerThread worker_;
  std::atomic<bool> tokensReady_{false};
  bool caseSensitive_ = false;
  bool active_ = false;
  bool undoGroupOpen_ = false;
  bool hadSelection_ = false;
  bool editing_ = false;
  TBufferCoord blockBegin_{}, blockEnd_{};
  std::string blockText_;
  TBufferCoord current_{};
  TTokenVal* currentGroup_ = nullptr;
  TTokenPos* currentOccurrence_ = nullptr;
  int groupIndex_ = 0;
};

}  // namespace qb::ide::editor
