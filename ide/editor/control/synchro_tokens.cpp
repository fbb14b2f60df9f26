/*
 * Splits a selected block into lines on the caller's side, then finds identifiers on a worker
 * thread and groups their occurrences by spelling. One mutex and a state value of idle, scan or
 * clear link the two sides: a request sets the state and wakes the thread, and the thread sets it
 * back to idle and wakes the waiters. A pass adds the words of one line at a time under the lock,
 * so a clear or shutdown can cut in between. The occurrences stay sorted by line and column,
 * because the position lookups are binary searches.
 */
#include "ide/editor/control/synchro_tokens.h"

#include <pcre2.h>

#include <algorithm>
#include <stdexcept>

namespace qb::ide::editor {
namespace {

// Folds A to Z and leaves other bytes as they are, so the length does not change.
std::string AsciiLower(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

// One past the last character: "abc" at column 5 ends at 8. The length comes from the group's
// text, so changing that text moves the end of all its occurrences at once.
int32_t TTokenPos::EndColumn() const { return Column + static_cast<int32_t>(Group ? Group->Text.size() : 0); }

// ---------------------------------------------------------------- store

std::string TTokenContainer::Key(std::string_view text) const {
  return caseSensitive_ ? std::string(text) : AsciiLower(text);
}

// Rebuilds the lookup but neither merges nor splits groups already stored. If two groups now share
// a key, emplace keeps the first. Grouping under the new setting comes from the next scan.
void TTokenContainer::SetCaseSensitive(bool on) {
  caseSensitive_ = on;
  index_.clear();
  for (const auto& group : groups_) index_.emplace(Key(group->Text), group.get());
}

void TTokenContainer::AddToken(std::string_view text, int32_t line, int32_t column) {
  // A new key gets a null entry here, and the reference lets the new group be stored in it without
  // a second lookup.
  TTokenVal*& group = index_[Key(text)];
  if (!group) {
    groups_.push_back(std::make_unique<TTokenVal>());
    group = groups_.back().get();
    group->Text = std::string(text);
  }
  // Occurrences and groups are held by unique_ptr, so the raw pointers between them stay valid
  // when the vectors grow.
  occurrences_.push_back(std::make_unique<TTokenPos>(TTokenPos{group, line, column}));
  group->Occurrences.push_back(occurrences_.back().get());
}

// Pointers obtained earlier from the store dangle after this.
void TTokenContainer::Clear() {
  index_.clear();
  occurrences_.clear();
  groups_.clear();
}

TTokenPos* TTokenContainer::FindTokenAt(int32_t line, int32_t column) const {
  // The last occurrence starting at or before the position.
  auto after = std::upper_bound(occurrences_.begin(), occurrences_.end(), std::pair{line, column},
                                [](const std::pair<int32_t, int32_t>& p, const std::unique_ptr<TTokenPos>& o) {
                                  return p < std::pair{o->Line, o->Column};
                                });
  // With occurrences at columns 5 and 12 of a line, position 8 gives the one at 12 as the first
  // later start, so the one at 5 is tested. A three-letter word there holds 5 to 8 and is found.
  if (after == occurrences_.begin()) return nullptr;
  TTokenPos* found = std::prev(after)->get();
  return found->Holds(line, column) ? found : nullptr;
}

TTokenPos* TTokenContainer::FirstInLines(int32_t first, int32_t last) const {
  auto at = std::lower_bound(occurrences_.begin(), occurrences_.end(), first,
                             [](const std::unique_ptr<TTokenPos>& o, int32_t line) { return o->Line < line; });
  if (at == occurrences_.end() || (*at)->Line > last) return nullptr;
  return at->get();
}

// An occurrence starting exactly at the column stays where it is. After one character is typed
// into the word at 5, a call with column 5 and delta 1 moves a word at 9 to 10. Shifting all later
// starts alike keeps their order.
void TTokenContainer::ShiftColumns(int32_t line, int32_t column, int32_t delta) {
  auto at = std::lower_bound(occurrences_.begin(), occurrences_.end(), line,
                             [](const std::unique_ptr<TTokenPos>& o, int32_t l) { return o->Line < l; });
  for (; at != occurrences_.end() && (*at)->Line == line; ++at)
    if ((*at)->Column > column) (*at)->Column += delta;
}

// The order matters: occurrences and index entries are filtered by reading their groups, so the
// groups themselves must be freed last.
void TTokenContainer::RemoveSingletons() {
  std::vector<std::unique_ptr<TTokenPos>> kept;
  kept.reserve(occurrences_.size());
  for (auto& o : occurrences_)
    if (o->Group->Occurrences.size() > 1) kept.push_back(std::move(o));
  occurrences_ = std::move(kept);
  for (auto it = index_.begin(); it != index_.end();)
    it = it->second->Occurrences.size() == 1 ? index_.erase(it) : std::next(it);
  std::erase_if(groups_, [](const std::unique_ptr<TTokenVal>& g) { return g->Occurrences.size() == 1; });
}

// Gives null outside the range, including for the -1 that IndexOfGroup returns for an unknown
// group.
TTokenVal* TTokenContainer::Group(int index) const {
  return index >= 0 && index < GroupCount() ? groups_[index].get() : nullptr;
}

int TTokenContainer::IndexOfGroup(const TTokenVal* group) const {
  for (int i = 0; i < GroupCount(); ++i)
    if (groups_[i].get() == group) return i;
  return -1;
}

// ---------------------------------------------------------------- worker

TTokenizerThread::TTokenizerThread() { thread_ = std::thread([this] { Run(); }); }

TTokenizerThread::~TTokenizerThread() {
  {
    // The flag changes under the lock so that the worker cannot miss it between testing its wait
    // condition and going to sleep. Turning a scan into a clear also ends a running pass.
    std::lock_guard lock(mutex_);
    terminating_ = true;
    if (state_ == kScan) state_ = kClear;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TTokenizerThread::SetText(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Runs one step past the end so that the last line is stored without a line break after it.
  // Empty text gives one empty line, and a trailing break adds one.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // Skips the LF of a CR LF pair: in "a\r\nb" the CR at 1 stores "a", the next line starts at
      // 3, and no empty line comes between.
      if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  std::lock_guard lock(mutex_);
  lines_ = std::move(lines);
}

void TTokenizerThread::SetStart(int32_t line, int32_t column) {
  std::lock_guard lock(mutex_);
  startLine_ = line;
  startColumn_ = column;
}

void TTokenizerThread::SetExclusions(const std::vector<std::string>& words) {
  std::lock_guard lock(mutex_);
  // The words are also kept as given, because folded ones could not be turned back when case
  // sensitivity is switched on.
  exclusionWords_ = words;
  exclusions_.clear();
  for (const std::string& w : words) exclusions_.insert(caseSensitive_ ? w : AsciiLower(w));
}

void TTokenizerThread::SetCaseSensitive(bool on) {
  std::lock_guard lock(mutex_);
  caseSensitive_ = on;
  exclusions_.clear();
  for (const std::string& w : exclusionWords_) exclusions_.insert(on ? w : AsciiLower(w));
  tokens_.SetCaseSensitive(on);
}

void TTokenizerThread::StartPass() {
  {
    std::lock_guard lock(mutex_);
    // With the thread gone nothing would set the state back to idle. A start during a running pass
    // does not queue another one.
    if (gone_) return;
    state_ = kScan;
  }
  changed_.notify_all();
}

void TTokenizerThread::ClearAndWait() {
  std::unique_lock lock(mutex_);
  if (gone_) return;
  state_ = kClear;
  changed_.notify_all();
  // The wait releases the mutex, which the worker needs to finish its pass and empty the data.
  changed_.wait(lock, [this] { return state_ != kClear || gone_; });
}

void TTokenizerThread::WaitIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return state_ == kIdle || gone_; });
}

int TTokenizerThread::GroupCount() const {
  std::lock_guard lock(mutex_);
  return tokens_.GroupCount();
}

bool TTokenizerThread::Excluded(const std::string& word) const {
  return exclusions_.count(caseSensitive_ ? word : AsciiLower(word)) != 0;
}

void TTokenizerThread::ClearData() {
  lines_.clear();
  startLine_ = startColumn_ = 0;
  tokens_.Clear();
}

void TTokenizerThread::Run() {
  try {
    std::unique_lock lock(mutex_);
    while (!terminating_) {
      changed_.wait(lock, [this] { return state_ != kIdle || terminating_; });
      if (state_ == kScan && !terminating_) {
        // Pass locks the mutex itself, and callers must be able to ask for a clear while it runs.
        lock.unlock();
        Pass();
        lock.lock();
      }
      // A clear asked for during a pass, or on its own.
      if (state_ == kClear) ClearData();
      state_ = kIdle;
      changed_.notify_all();
    }
  } catch (...) {
    failed_ = true;
  }
  {
    // Unwinding has already released the lock taken in the try block, so it can be taken again
    // here. Setting gone_ frees callers waiting for a worker that will not answer.
    std::lock_guard lock(mutex_);
    gone_ = true;
    state_ = kIdle;
  }
  changed_.notify_all();
}

// Runs without the lock held but with the window side waiting: it changes
// the text, start and switches only while the worker is idle.
void TTokenizerThread::Pass() {
  if (OnPassStart) OnPassStart();
  std::unique_lock lock(mutex_);
  tokens_.Clear();
  // Matching works on a copy, so the lock is not held during the slow part.
  std::vector<std::string> lines = lines_;
  int32_t line = startLine_, base = startColumn_;
  lock.unlock();
  int error = 0;
  PCRE2_SIZE offset = 0;
  std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr),
      &pcre2_code_free);
  // Run catches this, marks the worker as failed and ends the thread.
  if (!code) throw std::runtime_error("identifier pattern");
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
      pcre2_match_data_create_from_pattern(code.get(), nullptr), &pcre2_match_data_free);
  auto running = [this] { return state_.load() == kScan && !terminating_.load(); };
  std::vector<std::pair<std::string, int32_t>> found;
  for (const std::string& text : lines) {
    if (!running()) break;
    if (OnLine) OnLine(line);
    found.clear();
    PCRE2_SIZE at = 0;
    while (at <= text.size() && running()) {
      int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), at, 0, match.get(),
                           nullptr);
      if (rc < 0) break;
      PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
      std::string word = text.substr(ovector[0], ovector[1] - ovector[0]);
      // The start column applies to the first line: with base 5, a match at offset 3 is at column
      // 8. Later lines use base 1, so offset 0 is column 1.
      found.emplace_back(std::move(word), base + static_cast<int32_t>(ovector[0]));
      // An empty match would otherwise repeat at the same offset forever.
      at = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
    }
    lock.lock();
    for (auto& [word, column] : found)
      if (!Excluded(word)) tokens_.AddToken(word, line, column);
    lock.unlock();
    ++line;
    base = 1;
  }
  lock.lock();
  if (!terminating_) tokens_.RemoveSingletons();
  bool groups = tokens_.GroupCount() > 0;
  // A clear or shutdown has changed the state by now, so OnPassEnd is skipped for a pass that was
  // cut short.
  bool finished = state_ == kScan;
  // The callback runs unlocked and may call methods that lock. The state is still scan, though, so
  // calling WaitIdle from it would block the worker on itself.
  lock.unlock();
  if (finished && groups && OnPassEnd) OnPassEnd();
}

}  // namespace qb::ide::editor
