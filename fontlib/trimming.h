// Measuring and cutting away the margins that every glyph of a font leaves
// empty, so that all glyphs keep one common size.
#pragma once

#include <cstdint>

#include "fontlib/char_classes.h"

namespace glyphforge {

struct TMargins {
  int32_t Left = 0;
  int32_t Right = 0;
  int32_t Top = 0;
  int32_t Bottom = 0;
};

// Columns and rows empty in every glyph of FirstChar..LastChar, per side.
TMargins MeasureMargins(const TGLCDFont& font);

// Each loads every glyph of the range into its own work grid, deletes the
// margin and saves the glyph back, reporting progress after each glyph.
void TrimLeftColumns(TGLCDFont& font, int32_t left, const TGLCDFont::TProgress& progress = {});
void TrimRightColumns(TGLCDFont& font, int32_t right, const TGLCDFont::TProgress& progress = {});
void TrimTopRows(TGLCDFont& font, int32_t top, const TGLCDFont::TProgress& progress = {});
void TrimBottomRows(TGLCDFont& font, int32_t bottom, const TGLCDFont::TProgress& progress = {});

}  // namespace glyphforge
