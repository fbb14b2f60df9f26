// qbedit's window: one editor showing one file with the highlighter of its
// language and fold regions found again 400 ms after the last change.
#pragma once

#include <QString>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "ide/editor/view/qbedit/demo_folds.h"
#include "ide/editor/view/syn_edit_view.h"
#include "platform/synhighlighter.h"

namespace qb::ide::qbedit {

class TQbEditWindow : public editor::TSynEdit {
 public:
  TQbEditWindow();
  ~TQbEditWindow() override;

  // Reads the file (bytes as they are); false with a message when it cannot
  // be read.
  bool LoadFile(const std::string& path, std::string& error);
  // Finds the fold regions again, keeping collapsed those whose start line
  // stays.
  void RescanFolds();
  platform::TSynCustomHighlighter* LanguageHighlighter() const { return highlighter_.get(); }

 private:
  std::unique_ptr<platform::TSynCustomHighlighter> highlighter_;
  std::vector<std::unique_ptr<editor::TFoldRegion>> regions_;
  TDemoLanguage language_ = TDemoLanguage::Other;
  QTimer rescan_;
};

// The highlighter of a file by its extension: BASIC, Pascal, C, the AVR
// assembler, HTML and XML; nil for others. BASIC gets qbedit's colours.
std::unique_ptr<platform::TSynCustomHighlighter> HighlighterForFile(const std::string& path);

}  // namespace qb::ide::qbedit
