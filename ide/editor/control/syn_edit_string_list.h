// The editor's line list: per line the text (Windows-1252 bytes), the fold
// region that starts there, the highlighter range reached at its end, the
// modified state and the line end it was read with. Changes are reported to
// the editor through the handlers below, bracketed by changing/changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::ide::editor {

class TFoldRegion;

// Modified mark of a line: unchanged, changed since the last save, changed
// and saved since.
enum class TSynLineState : uint8_t { lsNone = 0, lsModified = 1, lsSaved = 2 };

// The line end a line was read with; lines made by editing end with CR LF.
enum class TSynLineEnd : uint8_t { CRLF, CR, LF };

class TSynEditStringList {
 public:
  using TNotify = std::function<void()>;
  using TRangeNotify = std::function<void(int index, int count)>;

  TSynEditStringList() = default;
  TSynEditStringList(const TSynEditStringList&) = delete;
  TSynEditStringList& operator=(const TSynEditStringList&) = delete;

  int Count() const { return static_cast<int>(lines_.size()); }
  // Text of line index (0-based); empty for an index outside the list.
  const std::string& Get(int index) const;
  std::string operator[](int index) const { return Get(index); }
  void Put(int index, std::string_view text);
  void Insert(int index, std::string_view text);
  void Add(std::string_view text) { Insert(Count(), text); }
  void Delete(int index);
  void DeleteLines(int index, int count);
  // Inserts count empty lines before index.
  void InsertLines(int index, int count);
  void Clear();

  // The whole text: the lines joined by the line end each was read with
  // (CR LF for lines added by editing); no line end after the last line.
  std::string GetText() const;
  // Replaces everything. Lines end at CR LF, a lone CR or a lone LF; every
  // byte in between is kept, so GetText gives the same bytes back. An empty
  // text gives no lines; a text ending with a line end ends with an empty
  // line.
  void SetText(std::string_view text);

  // The fold region starting on a line (not owned); nil for none.
  TFoldRegion* Objects(int index) const;
  // Stores the object. Outside the quiet-object mode this is bracketed by
  // BeginUpdate/EndUpdate, so the changing and changed handlers run.
  void PutObject(int index, TFoldRegion* region);
  // While set, PutObject stores without the update bracket.
  bool QuietObjects() const { return quietObjects_; }
  void SetQuietObjects(bool quiet) { quietObjects_ = quiet; }

  // The line end written after a line (not after the last one).
  TSynLineEnd LineEnd(int index) const;
  void SetLineEnd(int index, TSynLineEnd lineEnd);

  int Ranges(int index) const;
  void SetRange(int index, int range);

  TSynLineState LineState(int index) const;
  void SetLineState(int index, TSynLineState state);
  // Every line changed since the last save becomes changed and saved.
  void MarkModifiedLinesAsSaved();

  // Nested update bracket: changing is reported at the first BeginUpdate,
  // changed at the last EndUpdate; outside a bracket each change reports both.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int value);
  // Length of a line with tabs expanded to the next multiple of TabWidth.
  int ExpandedStringLength(int index) const;
  int LengthOfLongestLine() const;

  // Handlers the editor installs (indexes 0-based).
  TNotify OnChanging;
  TNotify OnChange;
  TNotify OnCleared;
  TRangeNotify OnDeleted;
  TRangeNotify OnInserted;
  TRangeNotify OnPutted;

 private:
  // Range of a line not scanned yet; never equal to a scanned range.
  static constexpr int kNoRange = -2147483647 - 1;
  using TLineEnd = TSynLineEnd;
  struct TLine {
    std::string text;
    TFoldRegion* object = nullptr;
    int range = kNoRange;
    TSynLineState state = TSynLineState::lsNone;
    TLineEnd lineEnd = TLineEnd::CRLF;
  };

  bool Valid(int index) const { return index >= 0 && index < Count(); }
  void Changing();
  void Changed();
  void LineCame(int length) const;
  void LineGone(int length) const;

  std::vector<TLine> lines_;
  int updateCount_ = 0;
  bool quietObjects_ = false;
  int tabWidth_ = 8;
  mutable int longest_ = -1;  // -1: to be measured again
  mutable int longestCount_ = 0;  // the lines of that length
};

// The pieces of a text between its line ends (CR LF, CR or LF); a text
// ending with a line end ends with an empty piece.
std::vector<std::string_view> SplitAtLineEnds(std::string_view text);

// Display length of a text with tabs expanded to multiples of tabWidth.
int ExpandedLength(std::string_view text, int tabWidth);

}  // namespace qb::ide::editor
