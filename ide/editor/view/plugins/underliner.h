// The underliner: while Ctrl is held, the identifier under the mouse pointer
// is written again in the underline colour with a one-pixel line under it.
// TUnderliner, owned by the editor page, creates one plug-in per editor and
// records the word the last paint reported, which the page uses to repaint
// the rows concerned and to navigate on Ctrl+click.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ide/editor/view/syn_edit_view.h"

namespace qb::ide::editor {

class TUnderlinerPlugin : public TSynEditPlugin {
 public:
  // Through the editor's AddPlugin, which owns the plug-in.
  TUnderlinerPlugin(TCustomSynEdit* owner, TSynEdit* editor);

  void AfterPaint(TSynCanvas* canvas, const TRect& clip, int firstRow, int endRow) override;
  void LinesInserted(int, int) override {}
  void LinesDeleted(int, int) override {}

  TSynColor UnderlineColor() const { return underlineColor_; }
  // Repaints the editor when the colour changes.
  void SetUnderlineColor(TSynColor color);
  // The word drawn and its display row; an empty word and row 0 before each
  // search and when the pointer is over no identifier.
  std::function<void(const std::string& word, int row)> OnUnderline;

 private:
  TSynEdit* editor_;
  TSynColor underlineColor_ = syncolor::clRed;
};

class TUnderliner {
 public:
  TUnderliner() = default;
  TUnderliner(const TUnderliner&) = delete;
  TUnderliner& operator=(const TUnderliner&) = delete;

  // Binds the editor (AddEditor) and makes it the current one; null for none.
  void SetEditor(TSynEdit* editor);
  TSynEdit* Editor() const { return current_; }
  // Index of the editor in the list, its plug-in created on first sight; -1
  // for null.
  int AddEditor(TSynEdit* editor);
  TUnderlinerPlugin* Plugin(int index) const { return plugins_[index]; }

  // Given to each plug-in when it is created.
  TSynColor UnderlineColor = 0;
  std::string UnderlinedWord;
  int UnderlinedRow = 0;
  int PreviousUnderlinedRow = 0;

 private:
  void Underline(const std::string& word, int row);
  std::vector<TSynEdit*> editors_;
  std::vector<TUnderlinerPlugin*> plugins_;  // owned by their editors
  TSynEdit* current_ = nullptr;
};

}  // namespace qb::ide::editor
