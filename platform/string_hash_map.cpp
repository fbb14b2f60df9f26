/*
 * Keeps entries in a vector of buckets, chosen by a case-folded hash modulo the bucket count.
 * Lookups compare the stored hash before the key text, and SetValue enlarges the table as keys are
 * added.
 */
#include "platform/string_hash_map.h"

#include "platform/text.h"

namespace qb::platform {

// At least one bucket must exist, or the modulo would divide by zero.
TStringHashMap::TStringHashMap(size_t buckets) : buckets_(buckets == 0 ? 1 : buckets) {}

uint32_t TStringHashMap::HashOf(std::string_view key) {
  uint32_t h = 2166136261u;  // FNV-1a over the upper-cased bytes
  for (char c : key) {
    h ^= AnsiUpperChar(static_cast<unsigned char>(c));
    h *= 16777619u;
  }
  return h;
}

// Must fold case as HashOf does, or equal keys could land in different buckets.
bool TStringHashMap::KeysEqual(std::string_view a, std::string_view b) { return AnsiSameText(a, b); }

const TStringHashMap::Entry* TStringHashMap::Lookup(std::string_view key, uint32_t hash) const {
  for (const Entry& e : buckets_[hash % buckets_.size()])
    if (e.Hash == hash && KeysEqual(e.Key, key)) return &e;
  return nullptr;
}

// Stored hashes spare rehashing the keys: hash 40 moves from bucket 6 of 17 to bucket 5 of 35.
void TStringHashMap::Grow() {
  std::vector<std::vector<Entry>> bigger(buckets_.size() * 2 + 1);
  for (auto& bucket : buckets_)
    for (auto& e : bucket) bigger[e.Hash % bigger.size()].push_back(std::move(e));
  buckets_.swap(bigger);
}

void TStringHashMap::SetValue(std::string_view key, int32_t value) {
  uint32_t h = HashOf(key);
  for (Entry& e : buckets_[h % buckets_.size()]) {
    if (e.Hash == h && KeysEqual(e.Key, key)) {
      // The key keeps its first spelling.
      e.Value = value;
      return;
    }
  }
  // With 17 buckets, the 35th key triggers growth; the index is then computed afresh.
  if (count_ >= buckets_.size() * 2) Grow();
  buckets_[h % buckets_.size()].push_back({std::string(key), h, value});
  ++count_;
}

void TStringHashMap::Add(std::string_view key, int32_t value) {
  if (Lookup(key, HashOf(key)))
    throw EStringHashMapError("Duplicate key \"" + std::string(key) + "\"");
  SetValue(key, value);
}

std::optional<int32_t> TStringHashMap::Remove(std::string_view key) {
  uint32_t h = HashOf(key);
  auto& bucket = buckets_[h % buckets_.size()];
  for (size_t i = 0; i < bucket.size(); ++i) {
    if (bucket[i].Hash == h && KeysEqual(bucket[i].Key, key)) {
      int32_t v = bucket[i].Value;
      bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(i));
      --count_;
      return v;
    }
  }
  return std::nullopt;
}

std::optional<int32_t> TStringHashMap::Find(std::string_view key) const {
  if (const Entry* e = Lookup(key, HashOf(key))) return e->Value;
  return std::nullopt;
}

// The pointer may dangle after a later insertion, Remove or Clear.
const int32_t* TStringHashMap::FindPtr(std::string_view key) const {
  const Entry* e = Lookup(key, HashOf(key));
  return e ? &e->Value : nullptr;
}

void TStringHashMap::Clear() {
  for (auto& b : buckets_) b.clear();
  count_ = 0;
}

}  // namespace qb::platform
