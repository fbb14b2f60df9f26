/*
 * Hooks into one editor at a time and, after a word-ending character has been typed, swaps the
 * word before it for its replacement. Attach moves the hook between editors, and HookedCommand
 * does the lookup and the edit. The pairs belong to the engine, so they outlive a change of
 * editor.
 */
#include "ide/editor/page/auto_correct.h"

#include <cctype>

#include "platform/text.h"

namespace qb::ide::editor {

namespace {
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
}  // namespace

// Unhooks from the editor, so it keeps no pointer to a dead handler. If the editor dies first,
// Release must have been called, or this would touch a destroyed object.
TAutoCorrect::~TAutoCorrect() { Attach(nullptr); }

void TAutoCorrect::Add(const std::string& typed, const std::string& replacement) {
  if (typed.empty()) return;
  for (const auto& pair : FPairs)
    if (platform::AnsiSameText(pair.first, typed)) return;
  FPairs.emplace_back(typed, replacement);
}

void TAutoCorrect::Attach(TCustomSynEdit* editor) {
  if (editor == FEditor) return;
  if (FEditor) FEditor->RemoveCommandHook(this, nullptr);
  FEditor = editor;
  if (FEditor) FEditor->AddCommandHook(this, nullptr);
}

void TAutoCorrect::HookedCommand(TCustomSynEdit& sender, bool afterProcessing, bool&, TSynEditorCommand& command,
                                 char& ch, void*, void*) {
  if (!afterProcessing || !Enabled || command != ecChar || IsWordChar(ch) || FPairs.empty()) return;
  const TBufferCoord caret = sender.GetCaretXY();
  const std::string line = sender.GetCaretLineText();
  // The typed character stands just before the caret; the word before it.
  const int end = caret.Char - 2;  // 0-based index of the typed character
  // With "teh " typed from column 1 the caret is at 5, so end is 3 and the word is characters 0 to
  // 2.
  if (end <= 0 || end > static_cast<int>(line.size())) return;
  int start = end;
  while (start > 0 && IsWordChar(line[static_cast<size_t>(start - 1)])) --start;
  if (start == end) return;
  const std::string word = line.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  for (const auto& [typed, replacement] : FPairs) {
    if (!platform::AnsiSameText(typed, word)) continue;
    // The lookup ignores case but this test does not, so a pair can correct case alone.
    if (word == replacement) return;
    sender.SetCaretAndBlock({start + 1, caret.Line}, {start + 1, caret.Line}, {end + 1, caret.Line});
    sender.SetSelText(replacement);
    // Shifts the caret by the change in length: "dont" to "don't" moves it from 6 to 7.
    sender.SetCaretXY({caret.Char + static_cast<int>(replacement.size()) - (end - start), caret.Line});
    if (OnCorrected) OnCorrected(word, replacement, start + 1, caret.Line);
    return;
  }
}

}  // namespace qb::ide::editor
