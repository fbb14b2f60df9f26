// The editors' auto-correct engine: one for the whole IDE, serving the editor
// it is attached to. When a character that cannot be part of a word is
// typed, the word just before it is looked up (without case) among the
// engine's pairs; a pair whose replacement differs from the word replaces
// it, and the caller hears of it (typed text, replacement, and the column
// and line where the word starts).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ide/editor/control/syn_edit.h"

namespace qb::ide::editor {

class TAutoCorrect : public TSynHookedCommandHandler {
 public:
  ~TAutoCorrect() override;
  bool Enabled = true;
  void Clear() { FPairs.clear(); }
  // A pair with an empty typed text is ignored; the first pair of a typed
  // text wins.
  void Add(const std::string& typed, const std::string& replacement);
  const std::vector<std::pair<std::string, std::string>>& Pairs() const { return FPairs; }
  // Serves this editor from now on (the previous one is released; nil
  // releases it).
  void Attach(TCustomSynEdit* editor);
  TCustomSynEdit* Editor() const { return FEditor; }
  // Forgets the editor without touching it (it is gone).
  void Release() { FEditor = nullptr; }
  std::function<void(const std::string& typed, const std::string& replacement, int column, int line)> OnCorrected;

  void HookedCommand(TCustomSynEdit& sender, bool afterProcessing, bool& handled, TSynEditorCommand& command,
                     char& ch, void* data, void* handlerData) override;

 private:
  std::vector<std::pair<std::string, std::string>> FPairs;
  TCustomSynEdit* FEditor = nullptr;
};

}  // namespace qb::ide::editor
