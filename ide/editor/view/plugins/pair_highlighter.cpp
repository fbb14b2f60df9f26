/*
 * Highlights the bracket or block keyword at the caret together with its partner, drawn over the
 * text once the editor has painted. Each paint works out the pair anew from the caret, the fold
 * regions and the bracket search, draws both ends, and then compares their places with the
 * recorded ones. Only a change invalidates rows and calls OnPair. TPairHighlighter attaches one
 * plugin to each editor, hands its two switches on to them and keeps the pair last reported by any
 * of them.
 */
#include "ide/editor/view/plugins/pair_highlighter.h"

#include <QPainter>
#include <algorithm>
#include <cctype>

#include "ide/editor/control/code_folding.h"
#include "platform/synhighlighter.h"
#include "platform/text.h"

namespace qb::ide::editor {
namespace {

// The unsigned parameter matters: std::isalpha is undefined for negative values, which a plain
// char above 127 can have.
bool IsLetter(unsigned char c) { return std::isalpha(c) != 0; }

// Column (1-based) of the first occurrence of word in text, compared without
// case; 0 when it does not occur.
int FindWithoutCase(const std::string& text, const std::string& word) {
  // Searching for an empty string would succeed at offset 0 and give column 1. For example, "for"
  // in "  For i" is found at offset 2, so the result is 3.
  if (word.empty()) return 0;
  std::size_t at = platform::AnsiLowerCase(text).find(platform::AnsiLowerCase(word));
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// The 0 for any other character also serves the caller as the test for a bracket.
char PartnerBracket(char c) {
  switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    default: return 0;
  }
}

}  // namespace

TPairHighlighterPlugin::TPairHighlighterPlugin(TCustomSynEdit* owner, TSynEdit* editor)
    : TSynEditPlugin(owner), editor_(editor) {}

// The switch is read during painting, so the whole viewport is repainted to show or drop the
// highlight.
void TPairHighlighterPlugin::SetBracketPairs(bool on) {
  bracketPairs_ = on;
  editor_->viewport()->update();
}

void TPairHighlighterPlugin::SetKeywordPairs(bool on) {
  keywordPairs_ = on;
  editor_->viewport()->update();
}

// Rows count from 1; the 0 of an unset row is ignored, so callers can pass recorded rows
// unchecked.
void TPairHighlighterPlugin::InvalidateRow(int row) {
  if (row >= 1) editor_->InvalidateRow(row);
}

void TPairHighlighterPlugin::AfterPaint(TSynCanvas* canvas, const TRect&, int, int) {
  TSynEdit& ed = *editor_;
  if (!ed.Highlighter() || !canvas || !canvas->Painter) return;
  const int caretRow = ed.CaretY(), caretColumn = ed.CaretX();
  const int caretLine = ed.RowToLine(caretRow);
  if (caretLine < 1 || caretLine > ed.Lines().Count()) {
    ClearPair();
    return;
  }
  // A block whose first line is collapsed shows no pair on that line.
  if (const TFoldRegion* region = ed.FoldRegionStartingAt(caretLine); region && region->Collapsed) return;
  QPainter& p = *canvas->Painter;
  const std::string line = platform::AnsiLowerCase(ed.GetCaretLineText());
  // Past the end of the line there is no character to test. This check also keeps the indexing of
  // the line below in range.
  if (caretColumn < 1 || caretColumn > static_cast<int>(line.size())) {
    ClearPair();
    return;
  }
  const char ch = line[caretColumn - 1];
  const std::string word = platform::AnsiLowerCase(ed.GetWordAtRowCol({caretColumn, caretRow}));
  if (char partner = PartnerBracket(ch)) {
    if (!bracketPairs_) return;
    TBufferCoord a{caretColumn, caretRow};
    // No partner: (0, 0), outside every painted row.
    TBufferCoord b = ed.FindMatchingBracketAt(a);
    // The bracket at the caret is still drawn and reported; DrawPair skips the (0, 0) end.
    if (b.Char == 0 || b.Line == 0) b = {0, 0};
    DrawPair(p, a, std::string(1, ch), b, std::string(1, partner));
    Report(a, b, std::string(1, ch), std::string(1, partner));
    return;
  }
  // "end" is missing from kClosing, so an asm block is paired only from its "asm" line.
  static const std::pair<const char*, const char*> kOpening[] = {
      {"for", "next"}, {"while", "wend"}, {"asm", "end"}, {"do", "loop"}};
  static const char* const kClosing[] = {"next", "wend", "loop"};
  const char* partnerText = nullptr;
  for (const auto& [open, close] : kOpening)
    if (word == open) partnerText = close;
  bool closing = std::find(std::begin(kClosing), std::end(kClosing), word) != std::end(kClosing);
  if (!partnerText && !closing) {
    ClearPair();
    return;
  }
  if (!keywordPairs_) return;
  // The word's first column.
  int e = caretColumn;
  // The caret may stand on a letter or just behind the word. In "  next" with the caret at column
  // 5, e steps back to 3; in "next i" at column 5, the space, it first moves to 4 and then to 1.
  if (IsLetter(line[e - 1])) {
    while (e > 1 && IsLetter(line[e - 2])) --e;
  } else if (e > 1 && IsLetter(line[e - 2])) {
    --e;
    while (e > 1 && IsLetter(line[e - 2])) --e;
  }
  TBufferCoord a, b;
  std::string textA, textB;
  if (partnerText) {
    const TFoldRegion* region = ed.FoldRegionStartingAt(caretLine);
    // Without a region that has an end line there is no partner to show.
    if (!region || region->EndLine < 1) return;
    const std::string& start = ed.Lines().Get(region->StartLine - 1);
    a = {FindWithoutCase(start, word), ed.LineToRow(region->StartLine)};
    // Taken from the buffer so that "For" keeps its case, as word is lower-cased. The max keeps
    // substr from a negative start when the word was not found.
    textA = start.substr(std::max(a.Char - 1, 0), word.size());
    b = {region->EndColumn, ed.LineToRow(region->EndLine)};
    textB = partnerText;
  } else {
    // From the closing word the region is looked up by its end line, and the opening text comes
    // from its fold definition. Lines count from 1 but Lines().Get from 0, hence StartLine - 1.
    const TFoldRegion* region = ed.FoldRegionEndingAt(caretLine);
    if (!region || !region->Definition || region->StartLine < 1 || region->StartLine > ed.Lines().Count()) return;
    textA = region->Definition->OpenText();
    a = {FindWithoutCase(ed.Lines().Get(region->StartLine - 1), textA), ed.LineToRow(region->StartLine)};
    b = {e, ed.LineToRow(region->EndLine)};
    textB = word;
  }
  if (b.Char <= 0 || b.Line <= 0) return;
  DrawPair(p, a, textA, b, textB);
  Report(a, b, textA, textB);
}

// The comment colours are used swapped: background for the letters, foreground for the fill. A
// colour that turns out invalid is replaced by the editor's own, swapped in the same way.
void TPairHighlighterPlugin::DrawPair(QPainter& p, TBufferCoord a, const std::string& textA, TBufferCoord b,
                                      const std::string& textB) {
  TSynEdit& ed = *editor_;
  platform::TSynHighlighterAttributes* comment = ed.Highlighter()->DefaultAttributes(platform::SYN_ATTR_COMMENT);
  QColor text = ed.ToQColor(comment ? comment->Background() : syncolor::clWindow);
  QColor fill = ed.ToQColor(comment ? comment->Foreground() : syncolor::clWindowText);
  if (!text.isValid()) text = ed.ToQColor(ed.Color);
  if (!fill.isValid()) fill = ed.ToQColor(ed.FontColor);
  // The painter belongs to the paint in progress, so its state is restored after drawing.
  p.save();
  auto draw = [&](TBufferCoord at, const std::string& s) {
    if (at.Char < 1 || at.Line < 1 || s.empty()) return;
    ed.DrawTextAt(p, ed.BufferToDisplayPos(at), s, text, &fill);
  };
  draw(a, textA);
  draw(b, textB);
  p.restore();
}

// Runs inside a paint, so an unchanged pair must return at once: invalidating rows every time
// would make each paint cause the next. When a pair moves from rows 3 and 8 to 3 and 10, rows 3
// and 8 are invalidated as old ones and 10 as new.
void TPairHighlighterPlugin::Report(TBufferCoord a, TBufferCoord b, const std::string& textA,
                                    const std::string& textB) {
  if (a.Line == rowA_ && b.Line == rowB_ && a.Char == columnA_ && b.Char == columnB_) return;
  const int oldA = rowA_, oldB = rowB_;
  InvalidateRow(oldA);
  InvalidateRow(oldB);
  // Recorded before OnPair is called, so a paint started by the handler finds the pair already
  // known.
  rowA_ = a.Line;
  rowB_ = b.Line;
  columnA_ = a.Char;
  columnB_ = b.Char;
  if (OnPair) OnPair(rowA_, columnA_, rowB_, columnB_, textA, textB);
  if (rowA_ != oldA) InvalidateRow(rowA_);
  if (rowB_ != oldB) InvalidateRow(rowB_);
}

// Nothing drawn: a recorded pair is repainted away and cleared.
void TPairHighlighterPlugin::ClearPair() {
  // With the places zeroed below, a second call stops here, so paints without a pair do not keep
  // causing new ones.
  if (rowA_ == 0 || rowB_ == 0) return;
  InvalidateRow(rowA_);
  if (rowB_ != rowA_) InvalidateRow(rowB_);
  rowA_ = rowB_ = columnA_ = columnB_ = 0;
  if (OnPair) OnPair(0, 0, 0, 0, "", "");
}

// Editors set earlier keep their plugins; a null editor only resets current_.
void TPairHighlighter::SetEditor(TSynEdit* editor) {
  if (editor == current_) return;
  AddEditor(editor);
  current_ = editor;
}

// The result indexes editors_ and plugins_, which grow together and must stay in step. An editor
// already known gives its old index and no second plugin; null gives -1.
int TPairHighlighter::AddEditor(TSynEdit* editor) {
  if (!editor) return -1;
  auto found = std::find(editors_.begin(), editors_.end(), editor);
  if (found != editors_.end()) return static_cast<int>(found - editors_.begin());
  TPairHighlighterPlugin* plugin = editor->AddPlugin<TPairHighlighterPlugin>(editor);
  // The callback captures this, so this object must outlive every paint that can report a pair.
  plugin->OnPair = [this](int rowA, int columnA, int rowB, int columnB, const std::string& textA,
                          const std::string& textB) { Pair(rowA, columnA, rowB, columnB, textA, textB); };
  plugin->SetBracketPairs(bracketPairs_);
  plugin->SetKeywordPairs(keywordPairs_);
  editors_.push_back(editor);
  plugins_.push_back(plugin);
  return static_cast<int>(editors_.size()) - 1;
}

// The value is also stored here, so that editors added later start with it.
void TPairHighlighter::SetKeywordPairs(bool on) {
  keywordPairs_ = on;
  for (TPairHighlighterPlugin* plugin : plugins_) plugin->SetKeywordPairs(on);
}

void TPairHighlighter::SetBracketPairs(bool on) {
  bracketPairs_ = on;
  for (TPairHighlighterPlugin* plugin : plugins_) plugin->SetBracketPairs(on);
}

// The fields are set before OnPair runs, so its handler can read them too; zeros and empty texts
// mean that the pair was cleared.
void TPairHighlighter::Pair(int rowA, int columnA, int rowB, int columnB, const std::string& textA,
                            const std::string& textB) {
  RowA = rowA;
  ColumnA = columnA;
  RowB = rowB;
  ColumnB = columnB;
  TextA = textA;
  TextB = textB;
  if (OnPair) OnPair(rowA, columnA, rowB, columnB, textA, textB);
}

}  // namespace qb::ide::editor
