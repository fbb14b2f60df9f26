// The styles of a widget's font and the style bits the font library takes
// for them.
#pragma once

#include <cstdint>

namespace qb::designer {

// A font keeps its styles as a set: bit n stands for the style of ordinal n.
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// The style bits the font library takes: 1 italic, 2 bold, 4 underline, 8
// strike-out.
inline int32_t GetAttribsForDll(int64_t styles) {
  int32_t bits = 0;
  if (styles & (int64_t(1) << fsItalic)) bits |= 1;
  if (styles & (int64_t(1) << fsBold)) bits |= 2;
  if (styles & (int64_t(1) << fsUnderline)) bits |= 4;
  if (styles & (int64_t(1) << fsStrikeOut)) bits |= 8;
  return bits;
}

}  // namespace qb::designer
