// The pair highlighter: after every paint the bracket or block keyword at the
// caret and its partner are written again with the comment colours swapped.
// Bracket partners come from the editor's bracket matching, keyword partners
// from the fold regions of the background parse. TPairHighlighter, owned by
// the editor page, records the pair last shown; the page selects the block
// between the two or jumps to the partner from that record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ide/editor/view/syn_edit_view.h"

namespace qb::ide::editor {

// Row A, column A, row B, column B (rows of the editor; 0 = none), text A,
// text B.
using TPairEvent = std::function<void(int rowA, int columnA, int rowB, int columnB, const std::string& textA,
                                      const std::string& textB)>;

class TPairHighlighterPlugin : public TSynEditPlugin {
 public:
  // Through the editor's AddPlugin, which owns the plug-in.
  TPairHighlighterPlugin(TCustomSynEdit* owner, TSynEdit* editor);

  void AfterPaint(TSynCanvas* canvas, const TRect& clip, int firstRow, int endRow) override;
  void LinesInserted(int, int) override {}
  void LinesDeleted(int, int) override {}

  bool BracketPairs() const { return bracketPairs_; }
  bool KeywordPairs() const { return keywordPairs_; }
  // Each stores the flag and repaints the editor.
  void SetBracketPairs(bool on);
  void SetKeywordPairs(bool on);
  TPairEvent OnPair;

 private:
  // Draws each text at its position with the comment colours swapped.
  void DrawPair(QPainter& p, TBufferCoord a, const std::string& textA, TBufferCoord b, const std::string& textB);
  void Report(TBufferCoord a, TBufferCoord b, const std::string& textA, const std::string& textB);
  void ClearPair();
  void InvalidateRow(int row);

  TSynEdit* editor_;
  bool bracketPairs_ = true;
  bool keywordPairs_ = true;
  int rowA_ = 0, rowB_ = 0, columnA_ = 0, columnB_ = 0;
};

class TPairHighlighter {
 public:
  TPairHighlighter() = default;
  TPairHighlighter(const TPairHighlighter&) = delete;
  TPairHighlighter& operator=(const TPairHighlighter&) = delete;

  void SetEditor(TSynEdit* editor);
  TSynEdit* Editor() const { return current_; }
  int AddEditor(TSynEdit* editor);
  TPairHighlighterPlugin* Plugin(int index) const { return plugins_[index]; }

  bool KeywordPairs() const { return keywordPairs_; }
  bool BracketPairs() const { return bracketPairs_; }
  // Stored and passed to every plug-in.
  void SetKeywordPairs(bool on);
  void SetBracketPairs(bool on);
  // Called after the record was taken.
  TPairEvent OnPair;

  // The pair last reported: -1 before any report, 0 when none is shown.
  int RowA = -1, ColumnA = -1, RowB = -1, ColumnB = -1;
  std::string TextA, TextB;

 private:
  void Pair(int rowA, int columnA, int rowB, int columnB, const std::string& textA, const std::string& textB);
  std::vector<TSynEdit*> editors_;
  std::vector<TPairHighlighterPlugin*> plugins_;  // owned by their editors
  TSynEdit* current_ = nullptr;
  bool keywordPairs_ = true;
  bool bracketPairs_ = true;
};

}  // namespace qb::ide::editor
