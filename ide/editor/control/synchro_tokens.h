// The identifier scan of synchronized editing: the token store (groups of
// repeated identifiers and their occurrences) and the worker thread that
// fills it from a selected block. Plain C++: the window side reaches the
// worker's callbacks through queued invocations of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qb::ide::editor {

struct TTokenVal;

// One place where an identifier stands: 1-based line and display column.
// The column just after its last character still counts as on it.
struct TTokenPos {
  TTokenVal* Group = nullptr;
  int32_t Line = 0;
  int32_t Column = 0;
  int32_t EndColumn() const;
  bool Holds(int32_t line, int32_t column) const {
    return line == Line && column >= Column && column <= EndColumn();
  }
};

// One identifier: its text as first met (kept equal to the occurrences'
// text while they are edited) and its occurrences in scan order.
struct TTokenVal {
  std::string Text;
  std::vector<TTokenPos*> Occurrences;
};

class TTokenContainer {
 public:
  explicit TTokenContainer(bool caseSensitive = false) : caseSensitive_(caseSensitive) {}
  TTokenContainer(const TTokenContainer&) = delete;
  TTokenContainer& operator=(const TTokenContainer&) = delete;

  // Identifiers of different case form one group unless case-sensitive.
  void SetCaseSensitive(bool on);
  bool CaseSensitive() const { return caseSensitive_; }
  // Appends an occurrence (in line and column order), creating its group on
  // first sight.
  void AddToken(std::string_view text, int32_t line, int32_t column);
  void Clear();
  // The occurrence holding the position; null when none does.
  TTokenPos* FindTokenAt(int32_t line, int32_t column) const;
  // The first occurrence on line first, else the first one after it on a
  // line up to last; null when none.
  TTokenPos* FirstInLines(int32_t first, int32_t last) const;
  // Every occurrence of the line that starts after the column moves by delta.
  void ShiftColumns(int32_t line, int32_t column, int32_t delta);
  // Drops the identifiers that occur once.
  void RemoveSingletons();
  int GroupCount() const { return static_cast<int>(groups_.size()); }
  TTokenVal* Group(int index) const;
  int IndexOfGroup(const TTokenVal* group) const;
  int OccurrenceCount() const { return static_cast<int>(occurrences_.size()); }
  TTokenPos* Occurrence(int index) const { return occurrences_[index].get(); }

 private:
  std::string Key(std::string_view text) const;
  std::vector<std::unique_ptr<TTokenVal>> groups_;
  std::vector<std::unique_ptr<TTokenPos>> occurrences_;  // by line, then column
  std::unordered_map<std::string, TTokenVal*> index_;
  bool caseSensitive_;
};

// The worker: one per editor. The window side sets the text, the start and
// the switches while it is idle (after ClearAndWait), starts a pass and
// reads the store once it is idle again. Passes stop at the next match when
// a clear is asked for or the worker is stopped.
class TTokenizerThread {
 public:
  // The identifier pattern.
  static constexpr const char* kPattern = "([a-zA-Z_]+[0-9a-zA-Z_]*)";

  TTokenizerThread();
  // Stops a running pass and waits for the thread.
  ~TTokenizerThread();
  TTokenizerThread(const TTokenizerThread&) = delete;
  TTokenizerThread& operator=(const TTokenizerThread&) = delete;

  // Lines split at CR LF, LF or CR.
  void SetText(std::string_view text);
  // Line and display column of the text's first character in the editor.
  void SetStart(int32_t line, int32_t column);
  // Words that never become tokens; compared as the case switch says.
  void SetExclusions(const std::vector<std::string>& words);
  void SetCaseSensitive(bool on);
  void StartPass();
  // Asks for a clear and returns once the worker is idle with an empty store
  // and text, or gone.
  void ClearAndWait();
  // A worker that is gone is never busy.
  bool IsBusy() const { return !gone_.load() && state_.load() != kIdle; }
  // Returns once the worker is idle (a pass ended) or gone.
  void WaitIdle();
  // Whether a running pass has been asked to stop (a clear or the end).
  bool Stopping() const { return state_.load() != kScan || terminating_.load(); }
  // Whether the worker's loop ended through an error.
  bool Failed() const { return failed_.load(); }
  int GroupCount() const;
  // Read only while the worker is idle.
  TTokenContainer& Tokens() { return tokens_; }

  // Run on the worker thread at the start of a pass and at its end when a
  // group remains; they must not touch windows.
  std::function<void()> OnPassStart;
  std::function<void()> OnPassEnd;
  // Called on the worker for each line it scans (tests hold a pass there).
  std::function<void(int32_t line)> OnLine;

 private:
  enum : uint8_t { kIdle = 0, kScan = 1, kClear = 2 };
  void Run();
  void Pass();
  void ClearData();
  bool Excluded(const std::string& word) const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<uint8_t> state_{kIdle};
  std::atomic<bool> terminating_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> gone_{false};
  std::vector<std::string> lines_;
  int32_t startLine_ = 0, startColumn_ = 0;
  std::unordered_set<std::string> exclusions_;
  std::vector<std::string> exclusionWords_;
  bool caseSensitive_ = false;
  TTokenContainer tokens_;
  std::thread thread_;
};

}  // namespace qb::ide::editor
