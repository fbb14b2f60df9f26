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
  // A chunk covering start <= address < end with no items yet; look-ups and
  // filing use the first chunk that covers an address.
  void AddRange(int32_t start, int32_t end) { AddChunk(start, end); }
  // The item of the first chunk holding the address; nullptr when none.
  void* ItemAt(int64_t address) const;
  // Stores an item; an address in no chunk is ignored.
  void SetItemAt(int64_t address, void* item);
  virtual void Clear();
  // Empties every chunk's slots; the chunks stay.
  void ClearSlots();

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

  // Reads a map the linker wrote: 8-byte records (address, line) from the
  // start of the file; a tail shorter than a record is ignored. A missing
  // file, or one that cannot be read, changes nothing; otherwise the items are replaced and the chunks'
  // slots emptied (the chunks stay). Always 1.
  int32_t LoadFromFile(const std::string& fileName);
  // Files every item by its address into the first chunk covering it,
  // padding the chunk's slots with filler records (line -1); a later item
  // for an address replaces an earlier one. Items outside every chunk stay
  // in the list and are never found.
  void RebuildIndex();
  // The item filed for the word address; nullptr when none.
  const TDisAssmItem* FindByAddress(int32_t address) const {
    return static_cast<const TDisAssmItem*>(ItemAt(address));
  }

 private:
  std::vector<TDisAssmItem> FItems;
  std::vector<std::unique_ptr<TDisAssmItem>> FMade;  // items made for chunks
};

}  // namespace qb
