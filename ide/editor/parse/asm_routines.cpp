#include "ide/editor/parse/asm_routines.h"

#include "ide/editor/highlighters/asm_highlighters.h"

namespace qb::ide::editor {

int32_t TAsmContainer::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Name == name) return static_cast<int32_t>(i);
  return -1;
}

qb::TSymbol* TAsmContainer::Add(std::string name, std::unique_ptr<qb::TSymbol> symbol) {
  FItems.push_back({std::move(name), std::move(symbol)});
  return FItems.back().Symbol.get();
}

void TAsmContainer::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

namespace {

// Line breaks in a token: CR LF, a lone CR or a lone LF count one each.
int32_t LineBreaksIn(std::string_view text) {
  int32_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++n;
    } else if (text[i] == '\r') {
      ++n;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return n;
}

}  // namespace

void ScanAsmRoutines(std::string_view text, TAsmContainer& routines) {
  routines.Clear();
  TSynAvrAsmSyn scanner;
  scanner.BeginLine(text, 0);
  int32_t line = 1;
  qb::TSymbol* current = nullptr;
  while (!scanner.AtLineEnd()) {
    const std::string token = scanner.TokenText();
    const int kind = scanner.TokenKind();
    if (kind == TSynAvrAsmSyn::tkLabel && !token.empty() && token[0] == '_') {
      std::string name = token;
      if (name.back() == ':') name.pop_back();
      auto routine = std::make_unique<qb::TSymbol>();
      routine->Name = name;
      routine->AsmName = name;
      routine->Line = line;
      routine->StartLine = line;
      routine->SetKind(qb::skFunction);
      routine->SetTypeCode(qb::tcRoutine);
      routine->Routine = std::make_unique<qb::TFuncContent>();
      current = routines.Add(name, std::move(routine));
    } else if (kind == TSynAvrAsmSyn::tkComment && current != nullptr &&
               token.find("; end of") != std::string::npos) {
      current->EndLine = line;
      current = nullptr;
    }
    // A run of blanks takes the line breaks after it too; every break inside
    // any token moves the line on.
    line += LineBreaksIn(token);
    scanner.NextToken();
  }
}

}  // namespace qb::ide::editor
