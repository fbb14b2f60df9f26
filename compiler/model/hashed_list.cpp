/*
 * Stores text lines with a parallel array of object pointers and finds them by whole text or by
 * name, either by scanning or through two hash tables that map a folded key to a position.
 * Searches first ask UseIndex, which decides between the two ways and rebuilds the tables when
 * they are missing or stale. Edits change both arrays together, then either update the tables or
 * mark them stale. Because this cache is mutable, even a const search may write to it, so threads
 * sharing a list need outside locking.
 */
#include "compiler/model/hashed_list.h"

#include <bit>

#include "platform/text.h"

namespace qb {

// At least one bucket must exist, since every lookup takes the hash modulo the bucket count.
TStringHash::TStringHash(uint32_t bucketCount) : buckets_(bucketCount == 0 ? 1 : bucketCount) {}

uint32_t TStringHash::HashOf(std::string_view key) const {
  uint32_t h = 0;
  // The cast keeps bytes above 127 from being sign-extended into the high bits. For "AB": 0x41,
  // then 0x104 xor 0x42 = 0x146, which is bucket 326 of 2048.
  for (char c : key) h = std::rotl(h, 2) ^ static_cast<unsigned char>(c);
  return h;
}

void TStringHash::Add(std::string_view key, int32_t value) {
  buckets_[HashOf(key) % buckets_.size()].emplace_back(std::string(key), value);
}

// The returned pointer refers into the chain, so a later Add to that bucket or a Clear can
// invalidate it.
const std::pair<std::string, int32_t>* TStringHash::Find(std::string_view key) const {
  const auto& chain = buckets_[HashOf(key) % buckets_.size()];
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (it->first == key) return &*it;
  return nullptr;
}

int32_t TStringHash::ValueOf(std::string_view key) const {
  const auto* item = Find(key);
  return item ? item->second : -1;
}

void TStringHash::Clear() {
  for (auto& chain : buckets_) chain.clear();
}

// ---------------------------------------------------------------------------

std::string TMyHashedStringList::Key(std::string_view text) const {
  return caseSensitive_ ? std::string(text) : platform::AnsiUpperCase(text);
}

// Must agree with Key on which texts are equal, or a list would give different answers once it
// outgrows the line by line search.
bool TMyHashedStringList::SameKey(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? a == b : platform::AnsiSameText(a, b);
}

void TMyHashedStringList::EnterLine(int32_t position) const {
  const std::string& line = lines_[static_cast<size_t>(position)];
  lineIndex_->Add(Key(line), position);
  const size_t eq = line.find('=');
  // Only the first "=" splits, so "A=B=C" is entered under "A"; a line without "=" stays out of
  // the name index.
  if (eq != std::string::npos) nameIndex_->Add(Key(std::string_view(line).substr(0, eq)), position);
}

// Creates both indexes together, which is why the other methods test lineIndex_ alone. Entering
// positions in ascending order puts the highest of several equal lines at the front of its chain.
void TMyHashedStringList::Rebuild() const {
  if (!nameIndex_) nameIndex_ = std::make_unique<TStringHash>(kBucketCount);
  if (!lineIndex_) lineIndex_ = std::make_unique<TStringHash>(kBucketCount);
  nameIndex_->Clear();
  lineIndex_->Clear();
  for (int32_t i = 0; i < Count(); ++i) EnterLine(i);
  stale_ = false;
}

void TMyHashedStringList::MarkStale() {
  // Without an index there is nothing to invalidate; the first lookup that needs one builds it
  // from the current lines.
  if (lineIndex_) stale_ = true;
}

bool TMyHashedStringList::UseIndex() const {
  // An unhashed list of 32 lines is still scanned, one of 33 uses the index.
  if (!hashed_ && Count() <= kIndexFrom) return false;
  if (!lineIndex_ || stale_) Rebuild();
  return true;
}

int32_t TMyHashedStringList::AddObject(const std::string& line, void* object) {
  lines_.push_back(line);
  objects_.push_back(object);
  const int32_t position = Count() - 1;
  // A stale index is left alone, as the coming rebuild enters this line too.
  if (lineIndex_ && !stale_) EnterLine(position);
  return position;
}

void TMyHashedStringList::Clear() {
  if (lineIndex_) lineIndex_->Clear();
  if (nameIndex_) nameIndex_->Clear();
  // Empty indexes match an empty list exactly, so no rebuild is due.
  stale_ = false;
  lines_.clear();
  objects_.clear();
}

int32_t TMyHashedStringList::IndexOf(std::string_view text) const {
  if (UseIndex()) {
    // With equal lines at 3 and 7 entered in that order, this gives 7, while the unhashed paths
    // give 3.
    if (hashed_) return lineIndex_->ValueOf(Key(text));
    // Unhashed: the lowest position, as the line by line search finds it.
    int32_t lowest = -1;
    lineIndex_->ForEachValue(Key(text), [&lowest](int32_t position) {
      if (lowest < 0 || position < lowest) lowest = position;
      return true;
    });
    return lowest;
  }
  for (int32_t i = 0; i < Count(); ++i)
    if (SameKey(lines_[static_cast<size_t>(i)], text)) return i;
  return -1;
}

// Gives the highest position whether hashed or not, unlike IndexOf, by visiting all equal lines or
// scanning backwards.
int32_t TMyHashedStringList::LastIndexOf(std::string_view text, const void* excluded) const {
  if (UseIndex()) {
    int32_t highest = -1;
    lineIndex_->ForEachValue(Key(text), [&](int32_t position) {
      if (position > highest && objects_[static_cast<size_t>(position)] != excluded) highest = position;
      return true;
    });
    return highest;
  }
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (objects_[static_cast<size_t>(i)] != excluded && SameKey(lines_[static_cast<size_t>(i)], text)) return i;
  return -1;
}

int32_t TMyHashedStringList::IndexOfName(std::string_view name) const {
  if (UseIndex()) {
    if (hashed_) return nameIndex_->ValueOf(Key(name));
    int32_t lowest = -1;
    nameIndex_->ForEachValue(Key(name), [&lowest](int32_t position) {
      if (lowest < 0 || position < lowest) lowest = position;
      return true;
    });
    return lowest;
  }
  for (int32_t i = 0; i < Count(); ++i) {
    const std::string& line = lines_[static_cast<size_t>(i)];
    const size_t eq = line.find('=');
    if (eq != std::string::npos && SameKey(std::string_view(line).substr(0, eq), name)) return i;
  }
  return -1;
}

// Always a linear scan, since objects are not indexed; the lowest matching position wins.
int32_t TMyHashedStringList::IndexOfObject(const void* object) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (objects_[static_cast<size_t>(i)] == object) return i;
  return -1;
}

void TMyHashedStringList::SetHashed(bool flag) {
  hashed_ = flag;
  // Switching off keeps the indexes, and lists above kIndexFrom go on using them.
  if (flag) Rebuild();
}

void TMyHashedStringList::SetCaseSensitive(bool flag) {
  const bool changed = flag != caseSensitive_;
  caseSensitive_ = flag;
  // Stored keys were folded under the old setting and would no longer match newly made ones.
  if (changed && lineIndex_) Rebuild();
}

void TMyHashedStringList::SetString(int32_t index, const std::string& line) {
  lines_[static_cast<size_t>(index)] = line;
  MarkStale();
}

// index may run from 0 to Count(), where Count() appends.
void TMyHashedStringList::Insert(int32_t index, const std::string& line, void* object) {
  lines_.insert(lines_.begin() + index, line);
  objects_.insert(objects_.begin() + index, object);
  MarkStale();
}

// Later lines move down by one, so their indexed positions become wrong. The object itself is not
// freed.
void TMyHashedStringList::Delete(int32_t index) {
  lines_.erase(lines_.begin() + index);
  objects_.erase(objects_.begin() + index);
  MarkStale();
}

void TMyHashedStringList::Exchange(int32_t a, int32_t b) {
  std::swap(lines_[static_cast<size_t>(a)], lines_[static_cast<size_t>(b)]);
  std::swap(objects_[static_cast<size_t>(a)], objects_[static_cast<size_t>(b)]);
  MarkStale();
}

std::string TMyHashedStringList::Names(int32_t index) const {
  const std::string& line = Strings(index);
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TMyHashedStringList::ValueFromIndex(int32_t index) const {
  const std::string& line = Strings(index);
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// An empty result means either that the name is absent or that its value is empty; IndexOfName
// tells them apart.
std::string TMyHashedStringList::Values(std::string_view name) const {
  const int32_t i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

}  // namespace qb
