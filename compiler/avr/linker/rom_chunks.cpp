/*
 * Hands out flash from a list of free chunks, cutting each block out of the chunk that holds it
 * and counting its bytes in UsedBytes. The word calls convert to bytes and go through the byte
 * calls. The search runs in list order and nothing here sorts or merges, so Add must be called in
 * address order.
 */
#include "compiler/avr/linker/rom_chunks.h"

#include <cstddef>

namespace qb {

void TROMMemoryChunksList::Add(int64_t start, int64_t length) {
  Chunks.push_back(TROMMemoryChunk{start, length});
}

int64_t TROMMemoryChunksList::AllocBytes(int64_t size, bool even) {
  if (size < 0) return -1;
  for (std::size_t i = 0; i < Chunks.size(); ++i) {
    TROMMemoryChunk& c = Chunks[i];
    const int64_t skip = (even && (c.Start & 1) != 0) ? 1 : 0;
    if (c.Length < size + skip) continue;
    const int64_t start = c.Start + skip;
    if (skip != 0) {
      // The byte skipped for alignment stays free in front of the block.
      const int64_t rest = c.Length - size - 1;
      // A chunk at 5 of length 10 asked for 4 even bytes gives 6 to 9, keeps {5, 1} and gains {10,
      // 5}. The insert may move the chunks, so c must not be used after it.
      c.Length = 1;
      if (rest > 0) Chunks.insert(Chunks.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                  TROMMemoryChunk{start + size, rest});
    } else {
      c.Start += size;
      c.Length -= size;
      if (c.Length == 0) Chunks.erase(Chunks.begin() + static_cast<std::ptrdiff_t>(i));
    }
    UsedBytes += size;
    return start;
  }
  return -1;
}

int64_t TROMMemoryChunksList::AllocBytesAt(int64_t start, int64_t size) {
  if (size < 0) return -1;
  for (std::size_t i = 0; i < Chunks.size(); ++i) {
    TROMMemoryChunk& c = Chunks[i];
    const int64_t end = c.Start + c.Length;  // one past the chunk
    if (start < c.Start || start >= end) continue;
    if (start + size > end) return end - (start + size);
    const TROMMemoryChunk before{c.Start, start - c.Start};
    const TROMMemoryChunk after{start + size, end - (start + size)};
    Chunks.erase(Chunks.begin() + static_cast<std::ptrdiff_t>(i));
    auto at = Chunks.begin() + static_cast<std::ptrdiff_t>(i);
    if (after.Length > 0) at = Chunks.insert(at, after);
    // Inserted second at the same position, so it lands in front of the rest behind the block.
    if (before.Length > 0) Chunks.insert(at, before);
    UsedBytes += size;
    return start;
  }
  return -1;
}

int64_t TROMMemoryChunksList::AllocWords(int64_t words) {
  const int64_t r = AllocBytes(2 * words, true);
  // Negative results pass unhalved.
  return r >= 0 ? r / 2 : r;
}

int64_t TROMMemoryChunksList::AllocWordsAt(int64_t wordAddress, int64_t words) {
  const int64_t r = AllocBytesAt(2 * wordAddress, 2 * words);
  return r >= 0 ? r / 2 : r;
}

}  // namespace qb
