// The painting side of synchronized editing: the gutter symbol beside a
// selection with repeated identifiers (pressed while the mode is on), and in
// the mode the outlines of every token, the tinted block and the filled
// occurrences of the current identifier.
#pragma once

#include <QPixmap>

#include "platform/colors.h"

#include "ide/editor/control/synchro_edit.h"
#include "ide/editor/view/syn_edit_view.h"

namespace qb::ide::editor {

class TSynchroPainter : public TSynEditPlugin {
 public:
  // Through the editor's AddPlugin, which owns the plug-in.
  TSynchroPainter(TCustomSynEdit* owner, TSynEdit* editor, TSynEditSynchro* synchro);

  void AfterPaint(TSynCanvas* canvas, const TRect& clip, int firstRow, int endRow) override;
  void LinesInserted(int, int) override {}
  void LinesDeleted(int, int) override {}

  TSynColor SelBlockColor = platform::clMoneyGreen;
  TSynColor TokenRectColor = syncolor::clRed;
  TSynColor TokenFillColor = platform::clMedGray;
  QPixmap GutterSymbol;
  QPixmap GutterSymbolPressed;
  // Where the symbol was last drawn: its display row (-1 none) and
  // rectangle; a click there toggles the mode.
  int SymbolRow() const { return symbolRow_; }
  QRect SymbolRect() const { return symbolRect_; }

 private:
  void PaintGutterSymbol(QPainter& p, int firstRow, int endRow);
  QRect TokenRect(const TTokenPos& token) const;

  TSynEdit* editor_;
  TSynEditSynchro* synchro_;
  int symbolRow_ = -1;
  QRect symbolRect_;
};

}  // namespace qb::ide::editor
