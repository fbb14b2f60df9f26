/*
 * Turns the identifier under the mouse pointer into a link-like word while Ctrl is held. At each
 * paint the plug-in finds the word start at the pointer, looks for the painted row that shows it,
 * redraws the word there and reports it through OnUnderline. TUnderliner connects that callback to
 * its own record when it adds an editor, so the record follows the painting and not the mouse.
 */
#include "ide/editor/view/plugins/underliner.h"

#include <QPainter>
#include <algorithm>

#include "platform/synhighlighter.h"

namespace qb::ide::editor {
namespace {

bool IsUnderlineWordChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}

}  // namespace

TUnderlinerPlugin::TUnderlinerPlugin(TCustomSynEdit* owner, TSynEdit* editor)
    : TSynEditPlugin(owner), editor_(editor) {}

void TUnderlinerPlugin::SetUnderlineColor(TSynColor color) {
  if (color == underlineColor_) return;
  underlineColor_ = color;
  editor_->viewport()->update();
}

// Rows firstRow up to endRow (display rows) were painted.
void TUnderlinerPlugin::AfterPaint(TSynCanvas* canvas, const TRect& clip, int firstRow, int endRow) {
  TSynEdit& ed = *editor_;
  // These returns come before any report, so the listener keeps the last word and row after Ctrl
  // is released.
  if (!ed.CtrlHeld() || !ed.Highlighter() || !canvas || !canvas->Painter) return;
  TDisplayCoord mouse;
  if (!ed.MouseTextPosition(mouse)) return;
  // The start of the word the pointer is in or just after, on its line.
  TBufferCoord start = ed.WordStartAt(ed.DisplayToColumnPos(mouse));
  // The position found counts in editor rows, while the text is fetched by buffer line.
  const int line = ed.RowToLine(start.Line);
  QPainter& p = *canvas->Painter;
  p.save();
  p.setFont(ed.EditorFont());
  p.setRenderHint(QPainter::Antialiasing, false);
  if (OnUnderline) OnUnderline("", 0);
  for (int display = firstRow; display < endRow; ++display) {
    int row = ed.DisplayRowToRow(display);
    if (line < 1 || line > ed.Lines().Count() || ed.RowToLine(row) != line) continue;
    const std::string& text = ed.Lines().Get(line - 1);
    // A word starting on the line's last character does not count.
    if (start.Char >= static_cast<int>(text.size())) continue;
    TDisplayCoord q = ed.BufferToDisplayPos({start.Char, row});
    if (q.Row != display) continue;  // another display row of a wrapped line
    // From here the indexes count from 0. In "x = count" with start.Char 5 both begin at 4, and b
    // grows to 8, which gives "count".
    int a = start.Char - 1, b = start.Char - 1;
    std::string word;
    if (IsUnderlineWordChar(text[a])) {
      while (a > 0 && IsUnderlineWordChar(text[a - 1])) --a;
      while (b + 1 < static_cast<int>(text.size()) && IsUnderlineWordChar(text[b + 1])) ++b;
      word = text.substr(a, b - a + 1);
    }
    QPoint xy = ed.RowColumnToPixels(q);
    if (xy.x() > clip.Right - clip.Left) continue;
    std::string token;
    platform::TSynHighlighterAttributes* attribute = nullptr;
    int tokenStart = 0, kind = 0;
    ed.AttributeAtPosition(q, token, attribute, tokenStart, kind);
    // Kind 1: identifiers of BASIC text (comments with the Pascal and C
    // highlighters).
    if (attribute && kind == 1 && !word.empty()) {
      if (OnUnderline) OnUnderline(word, display);
      QColor colour = ed.ToQColor(underlineColor_);
      int width = ed.DrawTextAt(p, q, word, colour, nullptr);
      int y = xy.y() + ed.LineHeight() - 3;
      // A pen of width 0 is cosmetic in Qt: one pixel wide under any scaling.
      p.setPen(QPen(colour, 0));
      // A word scrolled partly under the gutter gets its line only from the gutter's edge on.
      int from = std::max(xy.x(), ed.GutterExtent() + 1), to = xy.x() + width;
      if (to >= from) p.drawLine(from, y, to, y);
    } else if (OnUnderline) {
      OnUnderline("", 0);
    }
  }
  p.restore();
}

void TUnderliner::SetEditor(TSynEdit* editor) {
  if (editor == current_) return;
  AddEditor(editor);
  // Null passes through AddEditor without adding anything and leaves no current editor.
  current_ = editor;
}

// editors_ and plugins_ grow together, so one index serves both lists.
int TUnderliner::AddEditor(TSynEdit* editor) {
  if (!editor) return -1;
  auto found = std::find(editors_.begin(), editors_.end(), editor);
  if (found != editors_.end()) return static_cast<int>(found - editors_.begin());
  TUnderlinerPlugin* plugin = editor->AddPlugin<TUnderlinerPlugin>(editor);
  // The handler captures this, so the underliner must outlive the painting of the editors it was
  // given.
  plugin->OnUnderline = [this](const std::string& word, int row) { Underline(word, row); };
  plugin->SetUnderlineColor(UnderlineColor);
  editors_.push_back(editor);
  plugins_.push_back(plugin);
  return static_cast<int>(editors_.size()) - 1;
}

void TUnderliner::Underline(const std::string& word, int row) {
  // Has to be saved before the row is overwritten. Reports with row 0 shift the record as well, so
  // this is the row of the previous call, not of the previous paint.
  PreviousUnderlinedRow = UnderlinedRow;
  UnderlinedRow = row;
  UnderlinedWord = word;
}

}  // namespace qb::ide::editor
