/*
 * Creates the memory images erased and erases them again with std::fill, which keeps the vectors'
 * storage, so pointers into them stay valid.
 */
#include "programmer/core/buffers/buffers.h"

#include <algorithm>

namespace qb::programmer {

TMemoryBuffers::TMemoryBuffers()
    : CODEBuf(kCodeBufferSize, 0xFF),
      CODEReadBuf(kCodeBufferSize, 0xFF),
      DATABuf(kDataBufferSize, 0xFF),
      DATAReadBuf(kDataBufferSize, 0xFF) {}

void TMemoryBuffers::EraseAll() {
  for (auto* b : {&CODEBuf, &CODEReadBuf, &DATABuf, &DATAReadBuf}) std::fill(b->begin(), b->end(), 0xFF);
}

}  // namespace qb::programmer
