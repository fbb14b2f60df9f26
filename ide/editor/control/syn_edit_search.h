// The search engines the editor control searches and replaces through: a
// plain engine (match case, whole word) and a regular-expression engine on
// PCRE2. An engine finds every match of one line, 1-based column and length
// each, and builds the text that replaces one match.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb::ide::editor {

class TCustomSynEdit;

// The search option byte the control and the Find and Replace dialogs pass.
enum TSynSearchOption : uint8_t {
  ssoMatchCase = 1 << 0,
  ssoWholeWord = 1 << 1,
  ssoBackwards = 1 << 2,
  ssoEntireScope = 1 << 3,
  ssoSelectedOnly = 1 << 4,
  ssoReplace = 1 << 5,
  ssoReplaceAll = 1 << 6,
  ssoPrompt = 1 << 7,
};
using TSynSearchOptions = uint8_t;

// The answers of the replace-text handler.
enum TSynReplaceAction : uint8_t { raCancel = 0, raSkip = 1, raReplace = 2, raReplaceAll = 3 };

class TSynEditSearchCustom {
 public:
  TSynEditSearchCustom() = default;
  // Controls that use the engine forget it.
  virtual ~TSynEditSearchCustom();
  TSynEditSearchCustom(const TSynEditSearchCustom&) = delete;
  TSynEditSearchCustom& operator=(const TSynEditSearchCustom&) = delete;

  // The whole option byte; engines honour match case and whole word.
  virtual void SetOptions(TSynSearchOptions options) = 0;
  // Takes the search text. A regular-expression engine compiles it here and
  // raises ESynEditError with the library's message when it does not
  // compile.
  virtual void SetPattern(std::string_view pattern) = 0;
  // Finds every match of one line and keeps them; the number found.
  virtual int FindAll(std::string_view line) = 0;
  int ResultCount() const { return static_cast<int>(columns_.size()); }
  // 1-based column and length of match i, in line order.
  int Results(int index) const { return columns_[index]; }
  int Lengths(int index) const { return lengths_[index]; }
  // The control tells which kept match it is about to replace.
  virtual void SetCurrentResult(int /*index*/) {}
  // The text that replaces one match.
  virtual std::string Replace(std::string_view found, std::string_view replacement) = 0;

  // The controls whose SearchEngine this is (not owned).
  void AddUser(TCustomSynEdit* editor);
  void RemoveUser(TCustomSynEdit* editor);

 protected:
  std::vector<int> columns_;
  std::vector<int> lengths_;

 private:
  std::vector<TCustomSynEdit*> users_;
};

// Plain text: case-insensitive unless ssoMatchCase (Windows-1252 letters
// fold as the platform's AnsiLowerCase folds them); with ssoWholeWord a
// match must neither follow nor precede a word character. Matches do not
// overlap.
class TSynEditSearch : public TSynEditSearchCustom {
 public:
  void SetOptions(TSynSearchOptions options) override;
  void SetPattern(std::string_view pattern) override;
  int FindAll(std::string_view line) override;
  // The replacement as it stands.
  std::string Replace(std::string_view found, std::string_view replacement) override;

 private:
  std::string pattern_;
  std::string folded_;
  TSynSearchOptions options_ = 0;
};

// Regular expressions on PCRE2 (8-bit, caseless unless ssoMatchCase; with
// ssoWholeWord the pattern is wrapped in \b(?:...)\b).
//
// FindAll scans a line from the left. After a match the scan goes on at its
// end; after an empty match it goes on one position further, so a pattern
// that matches the empty string finds one match per position and ends.
//
// Group references in a replacement:
//   \0 .. \9 and $0 .. $9  the text of group n of the match (0: the whole
//                          match); empty when the group took no part or the
//                          pattern has fewer groups;
//   \\ and $$              a backslash and a dollar sign;
//   every other character, also a \ or $ not followed by one of the above,
//                          stands for itself.
class TSynEditRegexSearch : public TSynEditSearchCustom {
 public:
  TSynEditRegexSearch();
  ~TSynEditRegexSearch() override;
  void SetOptions(TSynSearchOptions options) override;
  void SetPattern(std::string_view pattern) override;
  int FindAll(std::string_view line) override;
  void SetCurrentResult(int index) override { current_ = index; }
  // Expands the group references with the groups of the current match (the
  // one told through SetCurrentResult when its text is found, else the first
  // kept match with that text); a text that is no kept match is matched
  // against the pattern on its own.
  std::string Replace(std::string_view found, std::string_view replacement) override;

  // Expands references against a list of group texts (index 0: the match).
  static std::string ExpandReplacement(std::string_view replacement, const std::vector<std::string>& groups);

 private:
  void Compile();
  void Release();

  std::string pattern_;
  TSynSearchOptions options_ = 0;
  bool compiled_ = false;
  void* code_ = nullptr;   // pcre2_code_8
  void* match_ = nullptr;  // pcre2_match_data_8
  std::vector<std::vector<std::string>> groups_;
  int current_ = -1;
};

}  // namespace qb::ide::editor
