#include "compiler/frontend/header_scanner.h"

namespace qb {

TBasicParser30::TBasicParser30()
    : preprocessor_(std::make_unique<TBasicPreprocessor>()),
      scanner_(std::make_unique<TBasicParser>()) {}

TBasicParser30::~TBasicParser30() = default;

void TBasicParser30::SetSource(std::string_view text) {
  unitName_.clear();
  isModule_ = false;
  includes_.Clear();
  symbols_.Clear();
  errorCount_ = 0;
  std::string output;
  try {
    output = preprocessor_->Preprocess(text);
  } catch (const std::exception&) {
    output.clear();  // the header is then read from an empty text
  }
  scanner_->TakeText(std::move(output), 1);
}

void TBasicParser30::Parse() {
  scanner_->Restart();
  ParseUnit();
}

void TBasicParser30::AddInclude(const TToken& token) {
  TSymbol* symbol = symbols_.NewSymbol();
  symbol->Name = token.Text;
  symbol->Line = token.Line;
  symbol->Column = token.Column;
  includes_.Add(token.Text, symbol);
}

void TUsesScanner::ParseUnit() {
  TBasicParser& s = *scanner_;
  const std::string& head = s.CurrentToken().LowText;
  if (head == "module") isModule_ = true;
  else if (head != "program") ++errorCount_;
  Advance();
  unitName_ = s.CurrentToken().Text;

  // The end of the text is judged by the current token, so a name among the
  // last two tokens of the text ("include a, b" at its very end) is still
  // recorded.
  while (s.LookaheadToken().LowText == "include" && !s.CurrentToken().IsEnd()) {
    Advance();  // now on "include"
    for (;;) {
      Advance();
      if (s.CurrentToken().IsEnd()) return;
      AddInclude(s.CurrentToken());
      if (s.LookaheadToken().Text != ",") break;
      Advance();  // over the ","
    }
  }
}

}  // namespace qb
