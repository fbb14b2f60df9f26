/*
 * Maps word addresses to listing lines. The chunk list takes the first chunk that covers an
 * address and uses the distance from its start as the slot number. The derived list keeps the
 * pairs in FItems and files pointers to them in those slots. Chunks must therefore exist before
 * RebuildIndex runs, and it must run again after items are added or loaded, because the slots
 * point into FItems.
 */
#include "compiler/avr/linker/disassm_list.h"

#include "compiler/model/file_limits.h"
#include "platform/paths.h"

namespace qb {

TChunkList::TChunk* TChunkList::AddChunk(int64_t first, int64_t last) {
  FChunks.push_back(std::make_unique<TChunk>());
  FChunks.back()->First = first;
  FChunks.back()->Last = last;
  return FChunks.back().get();
}

void* TChunkList::ItemAt(int64_t address) const {
  for (const auto& c : FChunks) {
    if (address < c->First || address >= c->Last) continue;
    const int64_t index = address - c->First;
    return index < static_cast<int64_t>(c->Items.size()) ? c->Items[static_cast<size_t>(index)] : nullptr;
  }
  return nullptr;
}

void TChunkList::SetItemAt(int64_t address, void* item) {
  FLast = {};
  for (const auto& c : FChunks) {
    if (address < c->First || address >= c->Last) continue;
    const int64_t index = address - c->First;
    // Slots are filled without gaps: in an empty chunk that starts at 100, storing at 103 makes
    // slots 0 to 3 and then overwrites slot 3.
    while (static_cast<int64_t>(c->Items.size()) <= index) {
      if (CreateItem) {
        FCreated.push_back(std::make_unique<TChunkEntry>(TChunkEntry{c.get(), static_cast<int64_t>(c->Items.size())}));
        c->Items.push_back(CreateItem(*FCreated.back()));
      } else {
        c->Items.push_back(DefaultItem);
      }
    }
    c->Items[static_cast<size_t>(index)] = item;
    FLast = {c.get(), index};
    return;
  }
}

void TChunkList::ClearSlots() {
  FLast = {};
  FCreated.clear();
  for (const auto& c : FChunks) c->Items.clear();
}

void TChunkList::Clear() {
  FLast = {};
  FCreated.clear();
  FChunks.clear();
}

TDisAssmList::TDisAssmList() {
  // FMade holds each filler in its own allocation, so the slot pointers stay good while the vector
  // grows.
  CreateItem = [this](const TChunkEntry& e) -> void* {
    FMade.push_back(std::make_unique<TDisAssmItem>(
        TDisAssmItem{static_cast<int32_t>(e.Chunk->First + e.Index), -1}));
    return FMade.back().get();
  };
}

void TDisAssmList::Clear() {
  FItems.clear();
  TChunkList::Clear();
  FMade.clear();
}

int32_t TDisAssmList::LoadFromFile(const std::string& fileName) {
  std::string bytes;
  if (!platform::ReadFileBytes(fileName, bytes, kLibraryFileLimit, nullptr)) return 1;
  ClearSlots();
  FMade.clear();
  FItems.clear();
  auto get = [&bytes](size_t at) {
    uint32_t v = 0;
    // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the higher
    // bytes.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
  };
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) FItems.push_back({get(at), get(at + 4)});
  return 1;
}

void TDisAssmList::RebuildIndex() {
  ClearSlots();
  FMade.clear();
  for (TDisAssmItem& item : FItems) SetItemAt(item.Address, &item);
}

bool TDisAssmList::Save(const std::string& fileName) const {
  std::string out;
  auto put = [&out](int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  };
  for (const TDisAssmItem& item : FItems) {
    put(item.Address);
    put(item.Line);
  }
  if (out.size() < 8) out.resize(8, '\0');
  return platform::WriteFileReplacing(fileName, out);
}

}  // namespace qb
