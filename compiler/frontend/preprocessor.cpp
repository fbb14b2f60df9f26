/*
 * Expands includes and resolves conditionals in BASIC source before it is compiled. TPBasicLexer
 * cuts the input into text, comments and directives; TPBasicParser takes these one at a time,
 * appends text to the output and acts on directives, calling itself for nested conditionals and
 * included files. Defined names live in one state object shared by the main text and its includes,
 * so a name defined in an include stays defined after it. Removed tokens are mostly replaced by
 * blanks, which keeps the remaining text at its line and column. Errors leave as exceptions.
 */
#include "compiler/frontend/preprocessor.h"

#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "compiler/frontend/keywords.h"
#include "compiler/model/file_limits.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

namespace {

std::string FormatMessage(int32_t line, const std::string& text) {
  return "(Line: " + std::to_string(line) + "): " + text;
}

// Characters 1..32 (control characters, blanks and line ends).
inline bool IsBlank(char c) {
  // NUL is left out, so a loop that skips blanks stops at the end of the input.
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

// Directive words, compared without regard to case.
TPppTokenKind DirectiveCode(std::string_view word) {
  static constexpr struct {
    std::string_view Word;
    TPppTokenKind Code;
  } kWords[] = {
      {"define", ptDefine}, {"undef", ptUndef}, {"ifdef", ptIfdef},     {"ifndef", ptIfndef},
      {"else", ptElse},     {"endif", ptEndif}, {"include", ptInclude}, {"i", ptInclude},
  };
  for (const auto& w : kWords)
    if (platform::SameText(w.Word, word)) return w.Code;
  return ptText;
}

}  // namespace

// --- errors -----------------------------------------------------------------

EPppError::EPppError(TPppErrorKind kind, int32_t line, int32_t column, std::string text,
                     std::string fileName)
    : std::runtime_error(FormatMessage(line, text)),
      Kind(kind),
      Line(line),
      Column(column),
      Text(std::move(text)),
      FileName(std::move(fileName)) {}

// --- TSimplePppState --------------------------------------------------------

TSimplePppState::TSimplePppState() { scopes_.emplace_back(61); }

void TSimplePppState::PushScope() { scopes_.emplace_back(61); }

void TSimplePppState::PopScope() {
  if (scopes_.size() <= 1)
    throw EPppState(pekInternal, 0, 0, "Internal error: PPP State stack underflow", "");
  scopes_.pop_back();
}

// Searches from the innermost scope outwards, and the first entry found decides. A stored 0
// therefore hides a 1 further out.
bool TSimplePppState::IsDefined(std::string_view name) const {
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
    if (const int32_t* v = it->FindPtr(name)) return *v == 1;
  return false;
}

void TSimplePppState::Define(std::string_view name) { scopes_.back().SetValue(name, 1); }

// When the current scope has no entry to remove, a 0 is stored in it. With FOO defined in an outer
// scope only, that 0 is what IsDefined meets first, and FOO counts as undefined until this scope
// is popped.
void TSimplePppState::Undefine(std::string_view name) {
  if (!scopes_.back().Remove(name)) scopes_.back().SetValue(name, 0);
}

// --- TPBasicLexer -----------------------------------------------------------

TPBasicLexer::TPBasicLexer(std::string input, std::string fileName)
    : input_(std::move(input)), fileName_(std::move(fileName)) {
  Reset();
}

void TPBasicLexer::Reset() {
  cursor_ = 0;
  lineStart_ = 0;
  line_ = 1;
  Next();
}

// Columns count bytes from 1. A text token may span several lines, so its start can lie before
// lineStart_; the answer is then 1.
int32_t TPBasicLexer::ColumnOf(size_t pos) const {
  return static_cast<int32_t>(pos >= lineStart_ ? pos - lineStart_ + 1 : 1);
}

void TPBasicLexer::ErrorAt(size_t pos, const std::string& message, TPppErrorKind kind) const {
  throw EPppLexerError(kind, line_, ColumnOf(pos), message, fileName_);
}

void TPBasicLexer::Error(const std::string& message, TPppErrorKind kind) const {
  ErrorAt(kind_ == ptEof ? cursor_ : tokenPos_, message, kind);
}

// Reads the token at cursor_ and leaves the cursor behind it. At the end the cursor stays put, so
// further calls give ptEof again. Line feeds are consumed only in text tokens, as comments and
// directives stop before them; that is why line_ is counted in one place. The views in text_ and
// raw_ point into input_ and live no longer than the lexer.
void TPBasicLexer::Next() {
  // input_ is a std::string, so input_[input_.size()] is the terminating NUL.
  const char* s = input_.c_str();
  size_t p = cursor_;
  tokenPos_ = p;
  char c = s[p];
  if (c == 0) {
    kind_ = ptEof;
    text_ = raw_ = std::string_view();
    return;
  }
  if (c == '\'') {
    while (s[p] != 0 && s[p] != '\n') ++p;
    kind_ = ptComment;
    text_ = raw_ = std::string_view(s + cursor_, p - cursor_);
    cursor_ = p;
    return;
  }
  if (c == '#') {
    ++p;
    while (s[p] != 0 && s[p] != '\n' && s[p] != '\'') ++p;
    text_ = raw_ = std::string_view(s + cursor_, p - cursor_);
    cursor_ = p;
    ParseDirective();
    return;
  }
  // Text: up to a NUL, "#" or "'" outside a string literal.
  for (;;) {
    c = s[p];
    if (c == 0 || c == '#' || c == '\'') break;
    if (c == '\n') {
      ++line_;
      lineStart_ = p + 1;
    } else if (c == '"') {
      // Inside a literal "#" and "'" are ordinary characters. The opening quote is remembered so
      // that the error points at it and not at the line end.
      size_t quote = p;
      ++p;
      while (s[p] != '"') {
        if (s[p] == 0 || s[p] == '\n') ErrorAt(quote, "String not terminated", pekStringNotTerminated);
        ++p;
      }
    }
    ++p;
  }
  kind_ = ptText;
  text_ = raw_ = std::string_view(s + cursor_, p - cursor_);
  cursor_ = p;
}

// Expects tokenPos_ at the "#" and cursor_ already behind the directive, and does not move the
// cursor: raw_ stays the full directive while text_ becomes its argument. The range test below
// needs ptDefine, ptUndef, ptIfdef and ptIfndef to be numbered in a row.
void TPBasicLexer::ParseDirective() {
  const char* s = input_.c_str();
  size_t p = tokenPos_ + 1;
  size_t wordStart = p;
  while (IsIdentChar(s[p])) ++p;
  TPppTokenKind code = DirectiveCode(std::string_view(s + wordStart, p - wordStart));
  kind_ = code;
  // This covers file numbers: in "Print #1, x" the word is "1", so the piece goes out as text.
  if (code == ptText) return;  // no directive word: the line passes unchanged
  // The argument is read from the input after the word, not only from the
  // directive's own text.
  if (code >= ptDefine && code <= ptIfndef) {
    while (IsBlank(s[p])) ++p;
    size_t argStart = p;
    while (IsIdentChar(s[p])) ++p;
    text_ = std::string_view(s + argStart, p - argStart);
  } else if (code == ptInclude) {
    while (IsBlank(s[p])) ++p;
    if (s[p] == '"') {
      size_t nameStart = ++p;
      while (s[p] != '"') {
        if (s[p] == 0 || s[p] == '\r' || s[p] == '\n')
          ErrorAt(nameStart - 1, "Unterminated string", pekUnterminatedString);
        ++p;
      }
      text_ = std::string_view(s + nameStart, p - nameStart);
    } else {
      size_t nameStart = p;
      while (static_cast<unsigned char>(s[p]) > 32) ++p;
      if (s[p] == 0) ErrorAt(nameStart, "Unterminated string", pekUnterminatedString);
      text_ = std::string_view(s + nameStart, p - nameStart);
    }
  } else {
    text_ = std::string_view();
  }
}

// --- TPBasicParser ----------------------------------------------------------

TPBasicParser::TPBasicParser(std::string input, TPppState& state)
    : mainLexer_(std::make_unique<TPBasicLexer>(std::move(input), std::string())),
      state_(state) {
  lexer_ = mainLexer_.get();
}

TPBasicParser::~TPBasicParser() = default;

// Keeps the length as well as tabs and line ends, so "#define A" becomes nine blanks and what
// follows keeps its column.
void TPBasicParser::AppendBlanked(std::string& out, std::string_view text) {
  size_t base = out.size();
  out.append(text);
  for (size_t i = base; i < out.size(); ++i) {
    char c = out[i];
    if (c != '\t' && c != '\n' && c != '\r') out[i] = ' ';
  }
}

void TPBasicParser::Parse(std::string& out) { ParseFile(out); }

void TPBasicParser::ParseFile(std::string& out) {
  lexer_->Reset();
  ParseText(out);
  // ParseText stops at #else and #endif for the conditional that called it;
  // here there is none, so the directive is out of place. Going on would drop
  // the rest of the file.
  if (lexer_->Kind() == ptElse) lexer_->Error("Unexpected #ELSE", pekStrayDirective);
  if (lexer_->Kind() == ptEndif) lexer_->Error("Unexpected #ENDIF", pekStrayDirective);
}

// Copies and acts on tokens until the end of the input or, when defines are processed, an #else or
// #endif. That directive is left as the current token for ParseConditional or ParseFile to judge.
void TPBasicParser::ParseText(std::string& out) {
  const uint8_t options = state_.GetOptions();
  const bool defines = options & poProcessDefines;
  for (;;) {
    TPBasicLexer& lx = *lexer_;
    switch (lx.Kind()) {
      case ptEof:
        return;
      case ptComment:
        if (options & poStripComments) AppendBlanked(out, lx.RawText());
        else out.append(lx.RawText());
        lx.Next();
        break;
      case ptText:
        out.append(lx.TokenText());
        lx.Next();
        break;
      case ptDefine:
      case ptUndef:
        if (!defines) {
          out.append(lx.RawText());
        } else {
          if (lx.Kind() == ptDefine) state_.Define(lx.TokenText());
          else state_.Undefine(lx.TokenText());
          AppendBlanked(out, lx.RawText());
        }
        lx.Next();
        break;
      case ptIfdef:
      case ptIfndef:
        if (!defines) {
          out.append(lx.RawText());
          lx.Next();
        } else {
          ParseConditional(out);
        }
        break;
      case ptElse:
      case ptEndif:
        if (!defines) {
          out.append(lx.RawText());
          lx.Next();
          break;
        }
        return;
      case ptInclude:
        if (!(options & poProcessIncludes)) {
          out.append(lx.RawText());
          lx.Next();
        } else {
          ParseInclude(out);
        }
        break;
    }
  }
}

void TPBasicParser::ParseConditional(std::string& out) {
  TPBasicLexer* lx = lexer_;
  // Names tested inside a skipped branch are not recorded, because skipping never gets here.
  if (TestedNames != nullptr) TestedNames->emplace_back(lx->TokenText());
  // Comparing the two flags covers both directives: #ifdef holds for a defined name, and #ifndef
  // holds when both sides are false.
  bool holds = (lx->Kind() == ptIfdef) == state_.IsDefined(lx->TokenText());
  if (holds) {
    AppendBlanked(out, lx->RawText());
    lx->Next();
    ParseText(out);
    if (lx->Kind() == ptElse) {
      // The #else branch up to the matching #endif is skipped as it stands.
      int depth = 1;
      // The first pass blanks the #else itself. For #else, #ifdef, #endif, #endif the depth runs
      // 1, 2, 1, 0, so the loop stops at the second #endif and leaves it current.
      for (;;) {
        TPppTokenKind k = lx->Kind();
        if (k == ptEof) break;
        if (k == ptIfdef || k == ptIfndef) ++depth;
        else if (k == ptEndif && --depth == 0) break;
        AppendBlanked(out, lx->RawText());
        lx->Next();
      }
    }
  } else {
    AppendBlanked(out, lx->RawText());
    lx->Next();
    int depth = 1;
    for (;;) {
      TPppTokenKind k = lx->Kind();
      if (k == ptEof) break;
      if (k == ptIfdef || k == ptIfndef) {
        ++depth;
      } else if (k == ptEndif) {
        if (depth > 1) --depth;
        else depth = 0;
      } else if (k == ptElse && depth == 1) {
        // An #else counts only at depth 1; a deeper one belongs to a conditional nested in the
        // skipped branch.
        depth = 0;
      }
      if (depth == 0) break;
      AppendBlanked(out, lx->RawText());
      lx->Next();
    }
    if (lx->Kind() == ptElse) {
      AppendBlanked(out, lx->RawText());
      lx->Next();
      ParseText(out);
    }
  }
  // Reached with the end of the input when the #endif is absent. An included file must close its
  // own conditionals, since each file has its own lexer.
  if (lx->Kind() != ptEndif) lx->Error("#ENDIF expected", pekEndifExpected);
  // The whole #endif directive (a CR at its end included) becomes six blanks.
  out.append(6, ' ');
  lx->Next();
}

// Tries the include paths in their order, then the bare name, then BaseFolder; the first existing
// file wins. An empty result means that neither a file nor a folder was found.
std::string TPBasicParser::ResolveInclude(const std::string& rawName) const {
  const std::string name = platform::NormalizePath(rawName);
  std::vector<std::string> candidates;
  for (const std::string& dir : IncludePaths) candidates.push_back(platform::NormalizePath(dir) + name);
  if (!name.empty()) candidates.push_back(name);
  candidates.push_back(platform::NormalizePath(BaseFolder) + name);
  for (const std::string& candidate : candidates) {
    std::string found = platform::ResolveFileName(candidate);
    if (!found.empty() && platform::FileExists(found)) return found;
  }
  // Without a file of the name, a folder of the name is answered, so that
  // it is refused as a folder rather than not found.
  for (const std::string& candidate : candidates) {
    std::string found = platform::ResolveFileName(candidate);
    if (!found.empty() && platform::DirectoryExists(found)) return found;
  }
  return std::string();
}

void TPBasicParser::ParseInclude(std::string& out) {
  TPBasicLexer* outer = lexer_;
  const std::string name(outer->TokenText());
  if (!name.empty() && (name[0] == '+' || name[0] == '-')) {
    out.append(outer->RawText());  // left to the compiler as a directive
    outer->Next();
    return;
  }
  // Also ends a file that includes itself, since each level raises depth_ by one.
  if (depth_ >= MaxIncludeDepth)
    outer->Error("Include files nested too deeply: " + name, pekIncludeTooDeep);
  std::string path = ResolveInclude(name);
  if (path.empty()) outer->Error("File: " + name + " not found", pekFileNotFound);
  std::string content;
  platform::TReadError error;
  if (!platform::ReadFileBytes(path, content, kSourceFileLimit, &error))
    outer->Error(platform::ReadErrorText(error), pekFileOpen);
  // The constructor reads the first token and may throw; lexer_ still points at the outer lexer
  // then.
  TPBasicLexer included(std::move(content), name);
  // The markers start with "'", so they read as comments to a later stage.
  out.append("':ps:").append(name).append("\r\n");
  lexer_ = &included;
  ++depth_;
  try {
    ParseFile(out);
  } catch (...) {
    // The included lexer is a local, so lexer_ must be set back before it is destroyed, on failure
    // as well.
    lexer_ = outer;
    --depth_;
    throw;
  }
  lexer_ = outer;
  --depth_;
  out.append("\r\n':pe:").append(name);
  if (OnInclude) OnInclude(outer->LineNo(), included.LineNo() - 1);
  // Comes last, so that errors and the line number above still refer to the include directive.
  outer->Next();
}

// --- TBasicPreprocessor -----------------------------------------------------

TBasicPreprocessor::TBasicPreprocessor() : defineIndex_(61) {}

void TBasicPreprocessor::AddDefine(std::string_view name) {
  std::string trimmed = platform::Trim(name);
  // The index and the list are changed together: the index finds duplicates, the list keeps the
  // order of adding.
  if (trimmed.empty() || defineIndex_.Has(trimmed)) return;
  defineIndex_.SetValue(trimmed, 1);
  defines_.push_back(std::move(trimmed));
}

void TBasicPreprocessor::ClearDefines() {
  defines_.clear();
  defineIndex_.Clear();
}

// Each run starts from a new state, so names defined by one text do not reach the next. The output
// is stored only at the end; if parsing throws, output_ stays empty and tested_ holds the names
// met so far.
void TBasicPreprocessor::Run(std::string input) {
  output_.clear();
  tested_.clear();
  TSimplePppState state;
  state.SetOptions(static_cast<uint8_t>((ProcessIncludes ? poProcessIncludes : 0) |
                                        (ProcessDefines ? poProcessDefines : 0) |
                                        (StripComments ? poStripComments : 0)));
  state.PushScope();
  std::string out;
  out.reserve(input.size() + 64);
  TPBasicParser parser(std::move(input), state);
  parser.BaseFolder = BaseFolder;
  parser.OnInclude = OnInclude;
  parser.IncludePaths = IncludePaths;
  parser.TestedNames = &tested_;
  for (const std::string& name : defines_) parser.Define(name);
  parser.Parse(out);
  state.PopScope();
  output_ = std::move(out);
}

void TBasicPreprocessor::Preprocess(std::istream& input, std::ostream& output) {
  std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  Run(std::move(text));
  // Written after Run has succeeded, so a failed run writes nothing to the stream.
  output.write(output_.data(), static_cast<std::streamsize>(output_.size()));
}

// The reference is to output_, whose content the next run replaces.
const std::string& TBasicPreprocessor::Preprocess(std::string_view input) {
  Run(std::string(input));
  return output_;
}

}  // namespace qb
