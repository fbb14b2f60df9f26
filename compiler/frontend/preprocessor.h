// The BASIC preprocessor: conditional compilation (#ifdef, #ifndef, #else,
// #endif), defined names (#define, #undef and the caller's list) and #include
// expanded in place.
//
// It never deletes text: every directive it handles, every skipped branch and
// every comment becomes blanks, character for character, keeping tabs and line
// ends, so the remaining code keeps its lines and columns. Included text is
// framed by the marker comment lines "':ps:<name>" and "':pe:<name>".
//
// Every failure raises an exception derived from EPppError whose message reads
// "(Line: <n>): <text>", the line being that of the file being read.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/string_hash_map.h"

namespace qb {

using platform::TStringHashMap;

// What went wrong, for callers that want more than the message.
enum TPppErrorKind : uint8_t {
  pekEndifExpected,        // "#ENDIF expected"
  pekStringNotTerminated,  // "String not terminated"
  pekUnterminatedString,   // "Unterminated string" (include name)
  pekFileNotFound,         // "File: <name> not found"
  pekFileOpen,             // the include file exists but cannot be read
  pekStrayDirective,       // #else or #endif outside any conditional
  pekIncludeTooDeep,       // includes nested beyond the limit
  pekInternal,             // state stack underflow
};

// Base of the preprocessor's exceptions. what() is the full message,
// "(Line: <Line>): <Text>".
class EPppError : public std::runtime_error {
 public:
  EPppError(TPppErrorKind kind, int32_t line, int32_t column, std::string text,
            std::string fileName);
  TPppErrorKind Kind;
  int32_t Line;          // line in the file being read
  int32_t Column;        // 1-based column of the offending place
  std::string Text;      // message without the line prefix
  std::string FileName;  // include name as written; empty for the main text
};

// Raised by the state.
class EPppState : public EPppError {
 public:
  using EPppError::EPppError;
};

// Raised by the lexer (and for every failure of a pass through its Error).
class EPppLexerError : public EPppError {
 public:
  using EPppError::EPppError;
};

// Option bits of a preprocessing state.
enum TPppOption : uint8_t {
  poProcessIncludes = 1,
  poProcessDefines = 2,  // definitions and conditionals
  poStripComments = 4,   // blank comments
};

// The options and the stack of define scopes.
class TPppState {
 public:
  virtual ~TPppState() = default;
  virtual uint8_t GetOptions() const = 0;
  virtual void PushScope() = 0;
  virtual void PopScope() = 0;
  virtual bool IsDefined(std::string_view name) const = 0;
  virtual void Define(std::string_view name) = 0;
  virtual void Undefine(std::string_view name) = 0;
};

class TSimplePppState : public TPppState {
 public:
  // Starts with one empty scope.
  TSimplePppState();
  uint8_t GetOptions() const override { return options_; }
  void SetOptions(uint8_t options) { options_ = options; }
  void PushScope() override;
  // Raises EPppState "Internal error: PPP State stack underflow" when only one
  // scope is left.
  void PopScope() override;
  // The first scope from the top that holds the name decides; defined when
  // its value there is 1.
  bool IsDefined(std::string_view name) const override;
  // Sets the name to 1 in the top scope.
  void Define(std::string_view name) override;
  // Removes the name from the top scope when it is there (a definition in a
  // lower scope shows again); otherwise hides lower definitions with 0.
  void Undefine(std::string_view name) override;
  int ScopeCount() const { return static_cast<int>(scopes_.size()); }

 private:
  uint8_t options_ = 0;
  std::vector<TStringHashMap> scopes_;
};

// Token kinds of the preprocessor's lexer; 3..9 are the directive codes.
enum TPppTokenKind : uint8_t {
  ptEof = 0,
  ptComment = 1,
  ptText = 2,
  ptDefine = 3,
  ptUndef = 4,
  ptIfdef = 5,
  ptIfndef = 6,
  ptElse = 7,
  ptEndif = 8,
  ptInclude = 9,
};

// Splits a source into text, comment and directive tokens. Token texts are
// views into the lexer's own copy of the input.
class TPBasicLexer {
 public:
  // Takes the whole input and Resets. fileName names the input in errors
  // (empty for the main text).
  TPBasicLexer(std::string input, std::string fileName);
  void Reset();
  void Next();
  // Raises EPppLexerError "(Line: <line>): <message>" at the current line.
  [[noreturn]] void Error(const std::string& message, TPppErrorKind kind) const;

  TPppTokenKind Kind() const { return kind_; }
  // Comment: the comment; directive: its argument; text: the run of text.
  std::string_view TokenText() const { return text_; }
  // Comment and text: as TokenText; directive: the whole directive.
  std::string_view RawText() const { return raw_; }
  int32_t LineNo() const { return line_; }
  const std::string& FileName() const { return fileName_; }

 private:
  int32_t ColumnOf(size_t pos) const;
  void ParseDirective();
  [[noreturn]] void ErrorAt(size_t pos, const std::string& message, TPppErrorKind kind) const;

  std::string input_;
  std::string fileName_;
  size_t cursor_ = 0;
  size_t lineStart_ = 0;  // offset of the first character of the current line
  int32_t line_ = 1;
  TPppTokenKind kind_ = ptEof;
  std::string_view text_;
  std::string_view raw_;
  size_t tokenPos_ = 0;
};

// Receives the line of an #include and the included file's line count - 1.
using TPppIncludeEvent = std::function<void(int32_t includeLine, int32_t lineCount)>;

// One preprocessing parse over a lexer and a state.
class TPBasicParser {
 public:
  TPBasicParser(std::string input, TPppState& state);
  ~TPBasicParser();
  void Define(std::string_view name) { state_.Define(name); }
  // Runs the whole input; the result is appended to out.
  void Parse(std::string& out);

  std::vector<std::string> IncludePaths;
  std::string BaseFolder;
  TPppIncludeEvent OnInclude;
  // When set, receives every name an #ifdef or #ifndef tests.
  std::vector<std::string>* TestedNames = nullptr;

  // Includes nested deeper than this fail (a file that includes itself).
  static constexpr int MaxIncludeDepth = 64;

 private:
  void ParseFile(std::string& out);
  void ParseText(std::string& out);
  void ParseConditional(std::string& out);
  void ParseInclude(std::string& out);
  std::string ResolveInclude(const std::string& name) const;
  static void AppendBlanked(std::string& out, std::string_view text);

  TPBasicLexer* lexer_;  // the lexer in use; an include replaces it for a while
  std::unique_ptr<TPBasicLexer> mainLexer_;
  TPppState& state_;
  int depth_ = 0;
};

// The preprocessor that the compiler, the unit-header scanner and the
// dependency walk own. Keeps its define list and include paths between passes;
// each pass starts from a fresh state, so #define in one source never reaches
// another.
class TBasicPreprocessor {
 public:
  TBasicPreprocessor();

  bool ProcessIncludes = true;
  bool ProcessDefines = true;
  bool StripComments = true;

  // Trims the name and adds it unless it is empty or already listed (compared
  // without regard to case).
  void AddDefine(std::string_view name);
  void ClearDefines();
  const std::vector<std::string>& Defines() const { return defines_; }

  // Each entry is used as a prefix of the file name, so it ends with a path
  // separator. Tried in order before the name itself and the base folder.
  std::vector<std::string> IncludePaths;
  std::string BaseFolder;
  TPppIncludeEvent OnInclude;

  // One pass over the whole input. The output stream receives the result and
  // OutputText() holds it; on failure the exception passes on and the output
  // text is empty.
  void Preprocess(std::istream& input, std::ostream& output);
  // The same over texts; returns the output text.
  const std::string& Preprocess(std::string_view input);
  const std::string& OutputText() const { return output_; }
  // The names the last pass tested with #ifdef or #ifndef, in its own
  // text and in what it included.
  const std::vector<std::string>& TestedNames() const { return tested_; }

 private:
  void Run(std::string input);

  std::vector<std::string> defines_;
  std::vector<std::string> tested_;
  TStringHashMap defineIndex_;
  std::string output_;
};

}  // namespace qb
