// Colours and pictures as constants of the generated BASIC modules: a
// screen colour as the display controller wants it, a picture file's bytes
// as a byte array, and a bitmap's pixels as the image array of the display
// library (1-, 4-, 8- and 16-bit layouts). Every routine reads the board of
// the active designer project.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "designer/core/diagram_utils.h"
#include "designer/core/picture.h"

namespace qb::designer {

// The fixed RGB value (as a colour value, red in the low byte) of system
// colour number `index` (the low byte of 0xFF0000xx); 0 for a number the
// table does not hold.
uint32_t SystemColorValue(uint32_t index);
// A colour value with a system colour (any value with the top bit set)
// resolved to its RGB value.
uint32_t ResolveColor(uint32_t color);

// (red << 16) | (green << 8) | blue.
uint32_t ColorToRGB888(uint32_t color);
// ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3).
uint32_t ColorToRGB565(uint32_t color);
// RGB888 on FT812 and FT813 boards unless force565, else RGB565.
uint32_t ColorToDisplayColor(uint32_t color, bool force565);

// The picture's file bytes as "const NAME as byte[N] = (" and lines of 16
// entries "0xHH, " (the last without its ", "), then ") code far" (AVR and
// dsPIC boards) or ") code", and an empty line. Nothing without a picture
// or an active designer project.
void GraphicStreamToArray(const TPicture* picture, std::string_view name, TStringList* lines);

// The bitmap as the display library's image array. Pixels whose colour is
// not in the palette (more than 2, 16 or 256 colours) are left out, so
// their rows come out shorter than declared; the result is how many were
// left out. Nothing (and 0) without a bitmap or an active designer
// project.
int64_t BitmapToPixelArray(const TBitmap* bitmap, std::string_view name, TStringList* lines);

// The value of up to five decimal digits, blanks counting as 0.
uint16_t ParseDecimal5(std::string_view text);

// The palette check of FT8xx boards: for a 1-, 4- or 8-bit bitmap on an
// FT8xx board, a palette entry that is not grey turns bitCount into 16 and
// gives true; otherwise, with addEntries, each entry's RGB565 value is
// appended to the palette list as decimal text.
bool CheckBitmapPalette(const TBitmap& bitmap, TStringList* palette, int& bitCount, bool addEntries);

}  // namespace qb::designer
