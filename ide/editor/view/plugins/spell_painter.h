// The spell checker's drawing in the editor: after every paint, the
// misspelt words of the comment and string tokens on the painted rows get a
// red wavy line under them. One plug-in serves the editor a project's
// checker is attached to; detaching frees it and the marks go.
#pragma once

#include <string>
#include <vector>

#include "ide/editor/view/syn_edit_view.h"
#include "ide/projects/spell_checker.h"

namespace qb::ide::editor {

class TSpellCheckPlugin : public TSynEditPlugin {
 public:
  // Through the editor's AddPlugin, which owns the plug-in.
  TSpellCheckPlugin(TCustomSynEdit* owner, TSynEdit* editor, const TSpellChecker* checker);

  void AfterPaint(TSynCanvas* canvas, const TRect& clip, int firstRow, int endRow) override;
  void LinesInserted(int, int) override {}
  void LinesDeleted(int, int) override {}

  // A word the last paint marked: its buffer line, 1-based column and text.
  struct TMark {
    int Line = 0;
    int Column = 0;
    std::string Word;
  };
  const std::vector<TMark>& Marks() const { return FMarks; }
  // The misspelt words of one buffer line (comment and string tokens only).
  std::vector<TMark> MarksOfLine(int line) const;

 private:
  TSynEdit* FEditor;
  const TSpellChecker* FChecker;
  std::vector<TMark> FMarks;
};

// Attaches the checker to the editor (the editor it served before is
// released first); null only detaches it.
void AttachSpellChecker(TSpellChecker& checker, TSynEdit* editor);
// The checker's plug-in on the editor; null when no checker is attached.
TSpellCheckPlugin* SpellCheckPluginOf(const TSynEdit* editor);

}  // namespace qb::ide::editor
