// Line marks of an editor page: the lines with machine code, breakpoint
// marks, bookmarks and the start lines of collapsed regions, each list keyed
// by the buffer line in decimal and kept sorted by that text ("10" before
// "9"), and the one rule by which every mark follows inserted and deleted
// lines. The breakpoints window, the bookmarks window and the debugger apply
// the same rule to their own records, so all of them agree with the gutter.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qb::ide::editor {

// The line a mark on `line` stands on after the control inserted `count`
// lines before `first` (buffer lines, 1-based).
int LineAfterInsertion(int line, int first, int count);

// The line a mark on `line` stands on after the control reported the
// deletion (first, count); nothing when the mark goes away. Lines before
// `first` stay; `first` itself stays, since the control keeps that line
// with the joined text; lines strictly between `first` and first + count are
// gone with their marks; later lines move up by `count`.
std::optional<int> LineAfterDeletion(int line, int first, int count);

class TLineInfo {
 public:
  uint8_t Enabled = 1;  // breakpoint enabled
  int32_t Line = 0;     // buffer line (1-based)
  int32_t Kind = 4;     // 0 line with code, 1 breakpoint mark
};

class TBookMark {
 public:
  int32_t Number = 0;  // 0..9
  int32_t Line = 0;    // buffer line at creation
  std::string FileName;
  std::string Comment;
};

// A string list of decimal line keys, sorted by text while Sorted is set,
// each item owning an optional object.
template <class T>
class TLineKeyedList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Key(int index) const { return items_[index].first; }
  T* Object(int index) const { return items_[index].second.get(); }
  int KeyLine(int index) const { return std::stoi(items_[index].first); }

  // -1 when no item has the key.
  int IndexOf(const std::string& key) const {
    if (sorted_) {
      // Sorted: the first item of the key, found by halving.
      const auto at = std::lower_bound(items_.begin(), items_.end(), key,
                                       [](const auto& item, const std::string& k) { return item.first < k; });
      return at != items_.end() && at->first == key ? static_cast<int>(at - items_.begin()) : -1;
    }
    for (int i = 0; i < Count(); ++i)
      if (items_[i].first == key) return i;
    return -1;
  }
  int IndexOfLine(int line) const { return IndexOf(std::to_string(line)); }
  bool HasLine(int line) const { return IndexOfLine(line) >= 0; }
  T* ObjectOfLine(int line) const {
    int i = IndexOfLine(line);
    return i < 0 ? nullptr : Object(i);
  }

  T* AddLine(int line, std::unique_ptr<T> object = nullptr) {
    T* result = object.get();
    std::string key = std::to_string(line);
    if (sorted_) {
      // The list is sorted while Sorted is set: the item goes after those
      // of its key, where a stable sort would put it.
      const auto at = std::upper_bound(items_.begin(), items_.end(), key,
                                       [](const std::string& k, const auto& item) { return k < item.first; });
      items_.emplace(at, std::move(key), std::move(object));
    } else {
      items_.emplace_back(std::move(key), std::move(object));
    }
    return result;
  }
  void Delete(int index) { items_.erase(items_.begin() + index); }
  void SetKeyLine(int index, int line) { items_[index].first = std::to_string(line); }

  bool Sorted() const { return sorted_; }
  void SetSorted(bool value) {
    sorted_ = value;
    if (sorted_) Sort();
  }
  // Frees the objects from the last item to the first and empties the list.
  void ClearItems() {
    while (!items_.empty()) items_.pop_back();
  }
  // The lines of every item in list order.
  std::vector<int> Lines() const {
    std::vector<int> result;
    for (int i = 0; i < Count(); ++i) result.push_back(KeyLine(i));
    return result;
  }

 private:
  void Sort() {
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  std::vector<std::pair<std::string, std::unique_ptr<T>>> items_;
  bool sorted_ = true;
};

using TEditorLines = TLineKeyedList<TLineInfo>;
using TBookmarkList = TLineKeyedList<TBookMark>;

// Moves the keys (and a TLineInfo's Line) of a list after an insertion or a
// deletion by the rule above; removed items are freed and their lines
// returned. True in `moved` when any key changed or any item went away.
template <class T>
std::vector<int> ShiftListForInsertion(TLineKeyedList<T>& list, int first, int count, bool& moved);
template <class T>
std::vector<int> ShiftListForDeletion(TLineKeyedList<T>& list, int first, int count, bool& moved);

namespace detail {
template <class T>
void SetObjectLine(T* object, int line) {
  if constexpr (std::is_same_v<T, TLineInfo>) {
    if (object) object->Line = line;
  }
}
}  // namespace detail

template <class T>
std::vector<int> ShiftListForInsertion(TLineKeyedList<T>& list, int first, int count, bool& moved) {
  bool wasSorted = list.Sorted();
  list.SetSorted(false);
  for (int i = 0; i < list.Count(); ++i) {
    int line = list.KeyLine(i);
    int to = LineAfterInsertion(line, first, count);
    if (to != line) {
      list.SetKeyLine(i, to);
      detail::SetObjectLine(list.Object(i), to);
      moved = true;
    }
  }
  list.SetSorted(wasSorted);
  return {};
}

template <class T>
std::vector<int> ShiftListForDeletion(TLineKeyedList<T>& list, int first, int count, bool& moved) {
  std::vector<int> removed;
  bool wasSorted = list.Sorted();
  list.SetSorted(false);
  for (int i = 0; i < list.Count();) {
    int line = list.KeyLine(i);
    std::optional<int> to = LineAfterDeletion(line, first, count);
    if (!to) {
      removed.push_back(line);
      list.Delete(i);
      moved = true;
      continue;
    }
    if (*to != line) {
      list.SetKeyLine(i, *to);
      detail::SetObjectLine(list.Object(i), *to);
      moved = true;
    }
    ++i;
  }
  list.SetSorted(wasSorted);
  return removed;
}

}  // namespace qb::ide::editor
