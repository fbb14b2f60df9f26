// The fold regions qbedit shows: a small block finder of its own (the IDE
// gets its regions from the background parse). BASIC blocks by the editor's
// fold definitions, Pascal blocks from begin, case, record, try, asm and
// repeat to their end, C blocks between braces.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ide/editor/control/syn_edit.h"

namespace qb::ide::qbedit {

enum class TDemoLanguage { Basic, Pascal, C, Other };

TDemoLanguage LanguageOfFile(const std::string& path);

// The regions of the lines, sorted by start line (an outer region before
// the regions nested in it); blocks that open and close on one line, and
// blocks never closed, give none.
std::vector<std::unique_ptr<editor::TFoldRegion>> FindFoldRegions(const editor::TSynEditStringList& lines,
                                                                  TDemoLanguage language);

// The eight BASIC fold definitions the IDE gives every editor.
void AddBasicFoldDefinitions(editor::TCustomSynEdit& editor);

}  // namespace qb::ide::qbedit
