/*
 * Marks misspelt words in an editor by checking the visible text again at every paint.
 * AttachSpellChecker adds the plug-in to the editor and gives the checker a link through which it
 * can later ask for a repaint or free the plug-in. AfterPaint walks the painted rows, and
 * MarksOfLine runs the editor's highlighter over the line of each to find the tokens worth
 * checking. The words found are kept only until the next paint.
 */
#include "ide/editor/view/plugins/spell_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>

#include "platform/synhighlighter.h"

namespace qb::ide::editor {
namespace {

// The checker's hold on the editor it serves. The editor may go first (its
// plug-in goes with it); otherwise releasing frees the plug-in.
class TSpellEditorLink final : public TSpellChecker::IEditorLink {
 public:
  TSpellEditorLink(TSynEdit* editor, TSpellCheckPlugin* plugin) : FEditor(editor), FPlugin(plugin) {}
  ~TSpellEditorLink() override {
    if (!FEditor) return;
    FEditor->FreePlugin(FPlugin);
    FEditor->viewport()->update();
  }
  bool Serves(const void* editor) const override { return FEditor && FEditor.data() == editor; }
  void Changed() override {
    if (FEditor) FEditor->viewport()->update();
  }

 private:
  // FPlugin is a plain pointer and may be used only while FEditor is not null.
  QPointer<TSynEdit> FEditor;
  TSpellCheckPlugin* FPlugin;
};

// A wavy line from x0 to x1 along the baseline y.
void DrawWave(QPainter& p, int x0, int x1, int y) {
  QPainterPath path;
  path.moveTo(x0, y);
  bool up = true;
  // Steps of two pixels alternate between y - 2 and y: from 10 to 15 the points are 12 up, 14 down
  // and 16 up, so the wave may pass x1 by a pixel.
  for (int x = x0 + 2; x <= x1 + 1; x += 2, up = !up) path.lineTo(x, up ? y - 2 : y);
  p.drawPath(path);
}

}  // namespace

TSpellCheckPlugin::TSpellCheckPlugin(TCustomSynEdit* owner, TSynEdit* editor, const TSpellChecker* checker)
    : TSynEditPlugin(owner), FEditor(editor), FChecker(checker) {}

std::vector<TSpellCheckPlugin::TMark> TSpellCheckPlugin::MarksOfLine(int line) const {
  std::vector<TMark> marks;
  TSynEdit& ed = *FEditor;
  platform::TSynCustomHighlighter* h = ed.Highlighter();
  if (!h || !FChecker || line < 1 || line > ed.Lines().Count()) return marks;
  // A last checked line of 0 or less sets no limit.
  if (FChecker->LastCheckedLine() > 0 && line > FChecker->LastCheckedLine()) return marks;
  const std::string& text = ed.Lines().Get(line - 1);
  if (line == 1)
    h->ResetRangeState();
  else
    h->SetRangeState(ed.Lines().Ranges(line - 2));
  h->BeginLine(text, line - 1);
  while (!h->AtLineEnd()) {
    const platform::TSynHighlighterAttributes* attribute = h->TokenAttributes();
    if (attribute && TSpellChecker::ChecksAttribute(attribute->Name())) {
      const std::string token = h->TokenText();
      const int start = h->TokenStart();
      // Offsets in the token count from 0 and columns from 1: a token at 4 with a mark at 2 gives
      // column 7.
      for (const TSpellMark& m : FChecker->Check(token))
        marks.push_back({line, start + m.Start + 1, token.substr(size_t(m.Start), size_t(m.Length))});
    }
    h->NextToken();
  }
  return marks;
}

void TSpellCheckPlugin::AfterPaint(TSynCanvas* canvas, const TRect& clip, int firstRow, int endRow) {
  FMarks.clear();
  TSynEdit& ed = *FEditor;
  if (!canvas || !canvas->Painter || !ed.Highlighter()) return;
  QPainter& p = *canvas->Painter;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(ed.ToQColor(syncolor::clRed), 1));
  p.setBrush(Qt::NoBrush);
  const int left = ed.GutterExtent() + 1;
  int lastLine = 0;
  for (int display = firstRow; display < endRow; ++display) {
    const int row = ed.DisplayRowToRow(display);
    const int line = ed.RowToLine(row);
    if (line < 1 || line > ed.Lines().Count()) continue;
    // A wrapped line's display rows share its marks: each draws its part.
    std::vector<TMark> marks = MarksOfLine(line);
    for (const TMark& m : marks) {
      TDisplayCoord from = ed.BufferToDisplayPos({m.Column, row});
      TDisplayCoord to = ed.BufferToDisplayPos({m.Column + static_cast<int>(m.Word.size()), row});
      if (from.Row > display || to.Row < display) continue;
      // A word that wrapped from the row above continues at the first column of this one.
      if (from.Row < display) from = {1, display};
      const int x0 = std::max(ed.RowColumnToPixels(from).x(), left);
      const int x1 = to.Row > display ? clip.Right : ed.RowColumnToPixels(to).x() - 1;
      const int y = ed.RowColumnToPixels({1, display}).y() + ed.LineHeight() - 2;
      // Fails for a word scrolled out to the left, whose start was moved to the gutter's edge.
      if (x1 > x0) DrawWave(p, x0, x1, y);
    }
    // Consecutive display rows of one wrapped line add its marks once.
    if (line != lastLine) FMarks.insert(FMarks.end(), marks.begin(), marks.end());
    lastLine = line;
  }
  p.restore();
}

void AttachSpellChecker(TSpellChecker& checker, TSynEdit* editor) {
  if (editor && checker.Serves(editor)) return;
  // The old link has to go before a new plug-in is added, so that the checker serves one editor at
  // a time.
  checker.DetachEditor();
  if (!editor) return;
  // The plug-in stores the checker's address, so the checker must outlive its painting.
  TSpellCheckPlugin* plugin = editor->AddPlugin<TSpellCheckPlugin>(editor, &checker);
  checker.SetEditorLink(std::make_unique<TSpellEditorLink>(editor, plugin));
  editor->viewport()->update();
}

TSpellCheckPlugin* SpellCheckPluginOf(const TSynEdit* editor) {
  if (!editor) return nullptr;
  for (int i = 0; i < editor->PluginCount(); ++i)
    if (auto* plugin = dynamic_cast<TSpellCheckPlugin*>(editor->Plugin(i))) return plugin;
  return nullptr;
}

}  // namespace qb::ide::editor
