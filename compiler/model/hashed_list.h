// A string list with an optional hash index, so that the long symbol lists
// of the build context, the compiler and the linker find a line by its text,
// or by the name part of a "name=value" line, without a linear search.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qb {

// Hash table of (key, value) items: a fixed number of buckets, each a chain
// with its most recently added item in front. Keys are compared byte for
// byte and are not checked for duplicates.
class TStringHash {
 public:
  explicit TStringHash(uint32_t bucketCount);
  virtual ~TStringHash() = default;

  // h = 0; for each byte c: h = rotl(h, 2) xor c.
  virtual uint32_t HashOf(std::string_view key) const;

  void Add(std::string_view key, int32_t value);
  // The first item of the key's chain, front first, whose key equals key;
  // null when there is none.
  const std::pair<std::string, int32_t>* Find(std::string_view key) const;
  // Value of the first item of the key's chain (front first) whose key
  // equals key; -1 when there is none.
  int32_t ValueOf(std::string_view key) const;
  // Calls visit(value) for every item whose key equals key, front first;
  // visit answers false to stop.
  template <class F>
  void ForEachValue(std::string_view key, F visit) const {
    const auto& chain = buckets_[HashOf(key) % buckets_.size()];
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      if (it->first == key && !visit(it->second)) return;
  }
  void Clear();
  uint32_t BucketCount() const { return static_cast<uint32_t>(buckets_.size()); }

 private:
  // Each chain is kept with its front item last.
  std::vector<std::vector<std::pair<std::string, int32_t>>> buckets_;
};

// A list of lines, each carrying an object pointer (not owned), with two
// optional hash indexes: the whole line and the part before its first "=".
// Without regard to case (the default) keys and searched text are
// upper-cased with the Windows-1252 table.
//
// Of equal lines the one entered last is found: after a rebuild that is the
// highest position, after later additions the most recently added line.
// Without hashing the search returns the lowest position; a list of more
// than kIndexFrom lines finds it through an index all the same, built on the
// first search.
//
// The indexes follow appending and clearing directly. Any other change
// (insert, delete, replace, exchange) marks them stale, and the next lookup
// rebuilds them first, so a lookup never answers with a moved or removed
// position.
class TMyHashedStringList {
 public:
  static constexpr uint32_t kBucketCount = 2048;
  // Lists up to this length are searched line by line when not hashed.
  static constexpr int32_t kIndexFrom = 32;

  TMyHashedStringList() = default;
  virtual ~TMyHashedStringList() = default;
  TMyHashedStringList(const TMyHashedStringList&) = delete;
  TMyHashedStringList& operator=(const TMyHashedStringList&) = delete;

  int32_t Add(const std::string& line) { return AddObject(line, nullptr); }
  int32_t AddObject(const std::string& line, void* object);
  void Clear();
  int32_t IndexOf(std::string_view text) const;
  // The highest position of a line equal to text whose object is not
  // `excluded` (null excludes nothing); -1 when there is none.
  int32_t LastIndexOf(std::string_view text, const void* excluded = nullptr) const;
  int32_t IndexOfName(std::string_view name) const;
  int32_t IndexOfObject(const void* object) const;

  void SetHashed(bool flag);
  bool Hashed() const { return hashed_; }
  void SetCaseSensitive(bool flag);
  bool CaseSensitive() const { return caseSensitive_; }
  // Does not reorder the lines; switches hashing on.
  void Sort() { SetHashed(true); }

  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
  const std::string& Strings(int32_t index) const { return lines_[static_cast<size_t>(index)]; }
  const std::string& operator[](int32_t index) const { return Strings(index); }
  void SetString(int32_t index, const std::string& line);
  void* Objects(int32_t index) const { return objects_[static_cast<size_t>(index)]; }
  template <class T>
  T* ObjectAs(int32_t index) const { return static_cast<T*>(Objects(index)); }
  void SetObject(int32_t index, void* object) { objects_[static_cast<size_t>(index)] = object; }
  void Insert(int32_t index, const std::string& line, void* object = nullptr);
  void Delete(int32_t index);
  void Exchange(int32_t a, int32_t b);

  // The part of a line before its first "=" and the part after it; both
  // empty for a line without "=".
  std::string Names(int32_t index) const;
  std::string ValueFromIndex(int32_t index) const;
  // Value of the first line named name (last entered, when hashed).
  std::string Values(std::string_view name) const;

 private:
  std::string Key(std::string_view text) const;
  void EnterLine(int32_t position) const;
  void Rebuild() const;
  // True when the indexes may answer: a hashed list, or a long one whose
  // indexes are built (now, when they are not).
  bool UseIndex() const;
  void MarkStale();
  bool SameKey(std::string_view a, std::string_view b) const;

  std::vector<std::string> lines_;
  std::vector<void*> objects_;
  // The indexes are a cache of the lines; lookups rebuild stale ones.
  mutable std::unique_ptr<TStringHash> lineIndex_;
  mutable std::unique_ptr<TStringHash> nameIndex_;
  mutable bool stale_ = false;
  bool hashed_ = false;
  bool caseSensitive_ = false;
};

}  // namespace qb
