// Free flash of the program being linked: a list of free chunks in address
// order from which routines (in words) and constants (in bytes) take room.
#pragma once

#include <cstdint>
#include <vector>

namespace qb {

class TROMMemoryChunk {
 public:
  int64_t Start = 0;   // byte address
  int64_t Length = 0;  // bytes
};

class TROMMemoryChunksList {
 public:
  // First fit. With even set, a chunk starting at an odd byte gives a block
  // one byte later, so it needs size + 1 bytes of that chunk. Returns the
  // block's start, or -1 when no chunk can hold it; a chunk too small for the
  // block stays as it was.
  int64_t AllocBytes(int64_t size, bool even);
  // Takes the block at start. Returns start; the negative shortfall (chunk end
  // minus block end) when the chunk holding start is too short; -1 when no
  // chunk holds start.
  int64_t AllocBytesAt(int64_t start, int64_t size);
  // The same in words: AllocBytes(2 * words, even); a result >= 0 is halved.
  int64_t AllocWords(int64_t words);
  int64_t AllocWordsAt(int64_t wordAddress, int64_t words);

  void Add(int64_t start, int64_t length);
  void Assign(const TROMMemoryChunksList& other) { *this = other; }
  void Clear() {
    Chunks.clear();
    UsedBytes = 0;
  }

  std::vector<TROMMemoryChunk> Chunks;
  int64_t UsedBytes = 0;
};

}  // namespace qb
