// Lists that concatenate the records of several compiled-library files.
//
// A library file refers to its own symbols, externals, labels and source
// files by file-local indexes. The linker loads the files one after another
// into one list each; every file is registered (AddFile) right before its
// records are appended, and selecting a file makes every indexed access
// relative to that file's first record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qb {

// File table shared by both lists: file names with the index of their first
// record. Names are matched without regard to case.
class TOffsetFileTable {
 public:
  void Add(std::string_view fileName, int32_t firstIndex);
  // Position of the file in the table after replacing its extension by
  // ".qcl" (so a unit selects alike by its source or its library name); -1
  // when it was never registered.
  int32_t Find(std::string_view fileName) const;
  int32_t Count() const { return static_cast<int32_t>(files_.size()); }
  const std::string& Name(int32_t position) const { return files_[static_cast<size_t>(position)].first; }
  int32_t FirstIndex(int32_t position) const { return files_[static_cast<size_t>(position)].second; }
  void Clear() { files_.clear(); }

 private:
  std::vector<std::pair<std::string, int32_t>> files_;
};

// Objects of all loaded files (not owned: the linker's owned-object list
// frees them).
template <class T = void>
class TListOffset {
 public:
  // Registers a file whose records are appended next.
  void AddFile(std::string_view fileName) { files_.Add(fileName, Count()); }
  // Makes the file's first record the base of Item; returns its table
  // position, or -1 (and keeps the selection) when the file is unknown.
  int32_t SelectFile(std::string_view fileName) {
    const int32_t pos = files_.Find(fileName);
    if (pos >= 0) base_ = files_.FirstIndex(pos);
    return pos;
  }
  int32_t SelectedBase() const { return base_; }

  int32_t Add(T* item) {
    items_.push_back(item);
    return Count() - 1;
  }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }

  // The item at index + the selected file's first index; nullptr when that
  // lies outside the list.
  T* Item(int32_t index) const { return Items(static_cast<int64_t>(index) + base_); }
  bool SetItem(int32_t index, T* item) { return SetItems(static_cast<int64_t>(index) + base_, item); }

  // Access by position in the whole list, regardless of the selection.
  T* Items(int64_t position) const {
    if (position < 0 || position >= Count()) return nullptr;
    return items_[static_cast<size_t>(position)];
  }
  bool SetItems(int64_t position, T* item) {
    if (position < 0 || position >= Count()) return false;
    items_[static_cast<size_t>(position)] = item;
    return true;
  }

  const TOffsetFileTable& Files() const { return files_; }

  // Empties the items and the file table; the selection returns to 0.
  void Clear() {
    items_.clear();
    files_.Clear();
    base_ = 0;
  }

 private:
  std::vector<T*> items_;
  TOffsetFileTable files_;
  int32_t base_ = 0;
};

// Strings of all loaded files, each with an integer as its object (a label's
// word offset, for instance).
class TStringListOffset {
 public:
  void AddFile(std::string_view fileName) { files_.Add(fileName, Count()); }
  int32_t SelectFile(std::string_view fileName);
  // The selected file's first index (turns a file-local index into a
  // position in the whole list).
  int32_t SelectedBase() const { return base_; }

  int32_t Add(const std::string& text) { return AddObject(text, 0); }
  int32_t AddObject(const std::string& text, int64_t object);
  int32_t Count() const { return static_cast<int32_t>(strings_.size()); }

  // Relative to the selected file; out of the list: an empty string, 0, false.
  std::string GetAt(int32_t index) const { return Strings(static_cast<int64_t>(index) + base_); }
  int64_t ObjectAt(int32_t index) const { return Objects(static_cast<int64_t>(index) + base_); }
  bool SetObjectAt(int32_t index, int64_t value) {
    return SetObjects(static_cast<int64_t>(index) + base_, value);
  }

  // By position in the whole list.
  std::string Strings(int64_t position) const;
  int64_t Objects(int64_t position) const;
  bool SetObjects(int64_t position, int64_t value);

  const TOffsetFileTable& Files() const { return files_; }
  void Clear();

 private:
  bool InRange(int64_t position) const { return position >= 0 && position < Count(); }

  std::vector<std::string> strings_;
  std::vector<int64_t> objects_;
  TOffsetFileTable files_;
  int32_t base_ = 0;
};

}  // namespace qb
