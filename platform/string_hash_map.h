// A string-to-integer hash map whose keys compare without regard to case
// (ASCII letters and the letters of Windows-1252).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qb::platform {

// Raised by TStringHashMap::Add for a key that is already present.
class EStringHashMapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TStringHashMap {
 public:
  // The bucket count is a hint; the map grows as entries arrive.
  explicit TStringHashMap(size_t buckets = 17);

  // Sets the value, adding the key when it is new.
  void SetValue(std::string_view key, int32_t value);
  // Adds a new key; a key that is already present raises EStringHashMapError.
  void Add(std::string_view key, int32_t value);
  // Removes the key and returns its value; nullopt when absent.
  std::optional<int32_t> Remove(std::string_view key);
  bool Has(std::string_view key) const { return Find(key).has_value(); }
  std::optional<int32_t> Find(std::string_view key) const;
  // Pointer to the stored value, null when absent.
  const int32_t* FindPtr(std::string_view key) const;
  void Clear();
  size_t Count() const { return count_; }

 private:
  struct Entry {
    std::string Key;
    uint32_t Hash;
    int32_t Value;
  };
  static uint32_t HashOf(std::string_view key);
  static bool KeysEqual(std::string_view a, std::string_view b);
  const Entry* Lookup(std::string_view key, uint32_t hash) const;
  void Grow();

  std::vector<std::vector<Entry>> buckets_;
  size_t count_ = 0;
};

}  // namespace qb::platform
