// The line comparison of the designer's code merge: line keys (CRC-32 of
// the line without blanks and tabs, lower-cased) and the O(NP) sequence
// comparison of Wu, Manber, Myers and Miller over keys or characters, with
// its result as compare records (none, add, delete, modify) in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb::designer {

// The key of a line: CRC-32 (zlib) of the line with every blank and tab
// removed and the rest lower-cased; 0 for an empty text.
uint32_t LineKey(std::string_view line);
std::vector<int32_t> LineKeys(const std::vector<std::string>& lines);

enum TChangeKind : uint8_t { ckNone = 0, ckAdd = 1, ckDelete = 2, ckModify = 3 };

// One step of the comparison. Index1 is the line of the first sequence,
// Index2 that of the second (for an add the position in the first where it
// goes, for a delete the position in the second).
struct TCompareRec {
  TChangeKind Kind = ckNone;
  int Index1 = 0;
  int Index2 = 0;
};

class TDiff {
 public:
  // Compares two sequences; false when the comparison was cancelled (the
  // records are then empty).
  bool Execute(const std::vector<int32_t>& first, const std::vector<int32_t>& second);
  bool Execute(std::string_view first, std::string_view second);

  const std::vector<TCompareRec>& Records() const { return FRecords; }
  int Count() const { return static_cast<int>(FRecords.size()); }
  const TCompareRec& Record(int index) const { return FRecords[index]; }
  // Changes the kind of one record (the merge editor marks resolved
  // differences so); the counts stay as the comparison left them.
  void SetKind(int index, TChangeKind kind) { FRecords[index].Kind = kind; }

  int Matches() const { return FMatches; }
  int Adds() const { return FAdds; }
  int Deletes() const { return FDeletes; }
  int Modifies() const { return FModifies; }
  bool HasDifferences() const { return FAdds + FDeletes + FModifies > 0; }

  void Clear();
  // Asks a running comparison to stop (from another thread or a hook).
  void Cancel() { FCancel = true; }
  bool Cancelled() const { return FCancelled; }

 private:
  template <typename T>
  bool Run(const T* a, int m, const T* b, int n);

  std::vector<TCompareRec> FRecords;
  int FMatches = 0, FAdds = 0, FDeletes = 0, FModifies = 0;
  std::atomic<bool> FCancel{false};
  bool FCancelled = false;
};

// One run of characters of one kind in a modified line as one pane shows it
// (Start counts from 0 in that pane's line; Length is never 0).
struct TCharRun {
  TChangeKind Kind = ckNone;
  int Start = 0;
  int Length = 0;
  bool operator==(const TCharRun&) const = default;
};

// Compares the two versions of a modified line character by character. The
// left pane shows the characters that were not added, the right pane those
// that were not deleted; consecutive characters of one kind form one run.
std::vector<TCharRun> CharRuns(std::string_view left, std::string_view right, bool rightPane);

}  // namespace qb::designer
