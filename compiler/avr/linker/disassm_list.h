// Address-indexed lists of the debugger views and the disassembly map the
// linker writes beside the debug file: which listing line shows the code at
// each word address.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qb {

// Items stored by address in chunks of consecutive addresses. A chunk covers
// [First, Last); items are made on demand up to the index stored.
class TChunkList {
 public:
  struct TChunk {
    int64_t First = 0;
    int64_t Last = 0;  // address after the last one
    std::vector<void*> Items;
  };
  struct TChunkEntry {
    TChunk* Chunk = nullptr;
    int64_t Index = -1;
  };
  using TCreateItem = std::function<void*(const TChunkEntry&)>;

  TChunkList() = default;
  virtual ~TChunkList() = default;
  TChunkList(const TChunkList&) = delete;
  TChunkList& operator=(const TChunkList&) = delete;

  TChunk* AddChunk(int64_t first, int64_t last);
  // The item of the first chunk holding the address; nullptr when none.
  void* ItemAt(int64_t address) const;
  // Stores an item; an address in no chunk is ignored.
  void SetItemAt(int64_t address, void* item);
  virtual void Clear();

  const TChunkEntry& LastTouched() const { return FLast; }
  TCreateItem CreateItem;
  void* DefaultItem = nullptr;

 private:
  std::vector<std::unique_ptr<TChunk>> FChunks;
  std::vector<std::unique_ptr<TChunkEntry>> FCreated;
  TChunkEntry FLast;
};

struct TDisAssmItem {
  int32_t Address = 0;  // word address
  int32_t Line = 0;     // listing line, counted from 1
};

class TDisAssmList : public TChunkList {
 public:
  TDisAssmList();
  void Add(int32_t address, int32_t line) { FItems.push_back({address, line}); }
  void Clear() override;
  // Pairs of 32-bit little-endian integers (address, line) without a
  // header; at least 8 bytes. False when the file could not be written (the
  // old one then stays as it was).
  bool Save(const std::string& fileName) const;
  const std::vector<TDisAssmItem>& Items() const { return FItems; }

 private:
  std::vector<TDisAssmItem> FItems;
  std::vector<std::unique_ptr<TDisAssmItem>> FMade;  // items made for chunks
};

}  // namespace qb
