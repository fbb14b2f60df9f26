/*
 * Finds the matches of a pattern in one line and builds replacement text, either by a plain byte
 * search or through PCRE2. A caller sets options and pattern and runs FindAll, which refills the
 * parallel column and length lists; Replace then works on one of those matches. The
 * regular-expression engine also keeps the group texts of each match and compiles on demand: a
 * changed pattern or relevant option releases the compiled code, and the next use builds it again.
 * The base class records which editors use an engine, so that its destruction can clear their
 * pointers.
 */
#include "ide/editor/control/syn_edit_search.h"

#include <pcre2.h>

#include <algorithm>
#include <array>

#include "ide/editor/control/syn_edit.h"
#include "platform/text.h"

namespace qb::ide::editor {

namespace {

// Byte-wise lower case of Windows-1252.
const std::array<char, 256>& FoldTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      std::string s = platform::AnsiLowerCase(std::string(1, static_cast<char>(b)));
      // Each byte must map to exactly one byte; a result of another length leaves the byte as it
      // is.
      t[b] = s.size() == 1 ? s[0] : static_cast<char>(b);
    }
    return t;
  }();
  return table;
}

// The result has the length of the input, so a column found in folded text is valid in the
// original line too.
std::string Fold(std::string_view text) {
  const auto& t = FoldTable();
  std::string out(text);
  for (char& c : out) c = t[static_cast<unsigned char>(c)];
  return out;
}

bool IsWordChar(unsigned char c) {
  // In Windows-1252 the letters from 192 up are interrupted by the multiplication sign (215) and
  // the division sign (247).
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         (c >= 192 && c != 215 && c != 247);
}

}  // namespace

// ------------------------------------------------------------------- base

TSynEditSearchCustom::~TSynEditSearchCustom() {
  // The loop runs over a copy, so that an editor calling RemoveUser in response could not disturb
  // it.
  std::vector<TCustomSynEdit*> users = users_;
  for (TCustomSynEdit* editor : users) editor->SearchEngineFreed(this);
}

void TSynEditSearchCustom::AddUser(TCustomSynEdit* editor) {
  if (std::find(users_.begin(), users_.end(), editor) == users_.end()) users_.push_back(editor);
}

void TSynEditSearchCustom::RemoveUser(TCustomSynEdit* editor) {
  users_.erase(std::remove(users_.begin(), users_.end(), editor), users_.end());
}

// ------------------------------------------------------------------ plain

void TSynEditSearch::SetOptions(TSynSearchOptions options) {
  options_ = options;
  folded_ = Fold(pattern_);
}

void TSynEditSearch::SetPattern(std::string_view pattern) {
  pattern_ = pattern;
  // The folded form is kept even when case matters, so options and pattern may be set in either
  // order.
  folded_ = Fold(pattern_);
}

int TSynEditSearch::FindAll(std::string_view line) {
  columns_.clear();
  lengths_.clear();
  // An empty pattern would be found at the same position for ever, since the scan advances by the
  // pattern's length.
  if (pattern_.empty()) return 0;
  bool matchCase = options_ & ssoMatchCase;
  std::string foldedLine;
  std::string_view text = line;
  std::string_view pattern = pattern_;
  if (!matchCase) {
    foldedLine = Fold(line);
    text = foldedLine;
    pattern = folded_;
  }
  size_t at = 0;
  while ((at = text.find(pattern, at)) != std::string_view::npos) {
    size_t end = at + pattern.size();
    bool whole = true;
    if (options_ & ssoWholeWord)
      whole = (at == 0 || !IsWordChar(static_cast<unsigned char>(text[at - 1]))) &&
              (end >= text.size() || !IsWordChar(static_cast<unsigned char>(text[end])));
    if (!whole) {
      // A rejected match may overlap a good one, so the scan moves on by one byte only: "a a" in
      // "ba a a" fails at column 2 but is found at column 4.
      ++at;
      continue;
    }
    columns_.push_back(static_cast<int>(at) + 1);
    lengths_.push_back(static_cast<int>(pattern.size()));
    // Going on behind the match keeps matches apart: "aa" in "aaaa" gives columns 1 and 3.
    at = end;
  }
  return ResultCount();
}

std::string TSynEditSearch::Replace(std::string_view, std::string_view replacement) {
  return std::string(replacement);
}

// ------------------------------------------------------- regular expression

TSynEditRegexSearch::TSynEditRegexSearch() = default;

TSynEditRegexSearch::~TSynEditRegexSearch() { Release(); }

void TSynEditRegexSearch::Release() {
  if (match_) pcre2_match_data_free(static_cast<pcre2_match_data*>(match_));
  if (code_) pcre2_code_free(static_cast<pcre2_code*>(code_));
  match_ = nullptr;
  code_ = nullptr;
  compiled_ = false;
}

void TSynEditRegexSearch::SetOptions(TSynSearchOptions options) {
  constexpr TSynSearchOptions kUsed = ssoMatchCase | ssoWholeWord;
  // Only these two options change the compiled code; a switch of direction or scope keeps it.
  if ((options & kUsed) != (options_ & kUsed)) Release();
  options_ = options;
}

void TSynEditRegexSearch::SetPattern(std::string_view pattern) {
  if (pattern != pattern_) Release();
  // Stored before compiling: if Compile throws, compiled_ stays false and a later FindAll raises
  // the error again instead of using the old pattern.
  pattern_ = pattern;
  Compile();
}

void TSynEditRegexSearch::Compile() {
  if (compiled_) return;
  std::string source = pattern_;
  // The group makes both word boundaries apply to every alternative of a pattern such as a|b, and
  // being non-capturing it leaves the group numbers unchanged.
  if (options_ & ssoWholeWord) source = "\\b(?:" + source + ")\\b";
  uint32_t flags = (options_ & ssoMatchCase) ? 0 : PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), flags, &error,
                                   &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error, buffer, sizeof buffer);
    throw ESynEditError("Invalid regular expression: " + std::string(reinterpret_cast<char*>(buffer)) +
                        " at offset " + std::to_string(offset));
  }
  code_ = code;
  match_ = pcre2_match_data_create_from_pattern(code, nullptr);
  compiled_ = true;
}

int TSynEditRegexSearch::FindAll(std::string_view line) {
  columns_.clear();
  lengths_.clear();
  groups_.clear();
  current_ = -1;
  Compile();
  auto* code = static_cast<pcre2_code*>(code_);
  auto* match = static_cast<pcre2_match_data*>(match_);
  auto subject = reinterpret_cast<PCRE2_SPTR>(line.data());
  size_t start = 0;
  // A start equal to the line's length is allowed, so an empty match at the line end is found as
  // well.
  while (start <= line.size()) {
    int rc = pcre2_match(code, subject, line.size(), start, 0, match, nullptr);
    if (rc < 0) break;  // no match, or the match limits were reached
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match);
    size_t from = ov[0], to = ov[1];
    if (to < from) break;  // \K placed the end before the start
    columns_.push_back(static_cast<int>(from) + 1);
    lengths_.push_back(static_cast<int>(to - from));
    std::vector<std::string> groups;
    // The count reaches only to the last group that took part, so groups_ may be shorter than the
    // pattern's group list; ExpandReplacement treats the rest as empty.
    int count = rc == 0 ? static_cast<int>(pcre2_get_ovector_count(match)) : rc;
    for (int g = 0; g < count; ++g) {
      if (ov[2 * g] == PCRE2_UNSET || ov[2 * g + 1] < ov[2 * g])
        groups.emplace_back();
      else
        groups.emplace_back(line.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
    }
    groups_.push_back(std::move(groups));
    // An empty match must still advance: x* on "ab" matches at columns 1, 2 and 3, then start
    // exceeds the length and the loop ends.
    start = to > from ? to : from + 1;
  }
  return ResultCount();
}

std::string TSynEditRegexSearch::ExpandReplacement(std::string_view replacement,
                                                   const std::vector<std::string>& groups) {
  std::string out;
  out.reserve(replacement.size());
  for (size_t i = 0; i < replacement.size(); ++i) {
    char c = replacement[i];
    if ((c == '\\' || c == '$') && i + 1 < replacement.size()) {
      char n = replacement[i + 1];
      if (n >= '0' && n <= '9') {
        // One digit is read, so $12 means group 1 followed by the character 2.
        size_t g = static_cast<size_t>(n - '0');
        if (g < groups.size()) out += groups[g];
        ++i;
        continue;
      }
      if (n == c) {
        out += c;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string TSynEditRegexSearch::Replace(std::string_view found, std::string_view replacement) {
  const std::vector<std::string>* groups = nullptr;
  // Identical texts can have different groups, so the announced match is tried before the search
  // by text. Index 0 exists in each entry, because a successful match stores at least the whole
  // match.
  if (current_ >= 0 && current_ < static_cast<int>(groups_.size()) && groups_[current_][0] == found)
    groups = &groups_[current_];
  for (size_t i = 0; !groups && i < groups_.size(); ++i)
    if (groups_[i][0] == found) groups = &groups_[i];
  if (groups) return ExpandReplacement(replacement, *groups);
  // Not a kept match: match the text on its own.
  Compile();
  auto* code = static_cast<pcre2_code*>(code_);
  auto* match = static_cast<pcre2_match_data*>(match_);
  // If the pattern does not match the isolated text, for instance because it looks at neighbouring
  // characters, \0 still yields the text and the other groups are empty.
  std::vector<std::string> own{std::string(found)};
  int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(found.data()), found.size(), 0, 0, match, nullptr);
  if (rc >= 0) {
    own.clear();
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match);
    int count = rc == 0 ? static_cast<int>(pcre2_get_ovector_count(match)) : rc;
    for (int g = 0; g < count; ++g) {
      if (ov[2 * g] == PCRE2_UNSET || ov[2 * g + 1] < ov[2 * g])
        own.emplace_back();
      else
        own.emplace_back(found.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
    }
  }
  return ExpandReplacement(replacement, own);
}

}  // namespace qb::ide::editor
