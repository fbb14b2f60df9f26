/*
 * Finds an installed face through fontconfig, opens it with FreeType and draws single characters
 * into 1-bit bitmaps. Constructing a renderer does the costly part: points become pixels, FindFace
 * picks a file, the thread's cache opens it, and the font's metrics fix the ascent, descent and
 * line positions that later calls rely on. TextExtent and Draw then load their glyph afresh
 * through TImpl::Load, because renderers of one face share its glyph slot. The faces belong to the
 * thread's cache and only the size object belongs to the renderer, so a renderer must be destroyed
 * on its own thread, before that cache goes.
 */
#include "fontlib/font_render.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "fontlib/messages.h"
#include "platform/text.h"

namespace glyphforge {

int PointsToPixels(int points) {
  // points × 96 / 72, rounded half away from zero like MulDiv.
  const long long n = static_cast<long long>(points) * 96;
  // Adding half the divisor before the truncating division rounds to nearest: 11 points give (1056
  // + 36) / 72 = 15. Negative values are mirrored, so -11 gives -15.
  return static_cast<int>(n >= 0 ? (n + 36) / 72 : -((-n + 36) / 72));
}

// Discards the old contents and leaves the bitmap white. Negative sizes become 0, and rows are
// rounded up to whole bytes, so a width of 9 needs a pitch of 2.
void TMonoBitmap::SetSize(int width, int height) {
  Width = std::max(0, width);
  Height = std::max(0, height);
  Pitch = (Width + 7) / 8;
  Bits.assign(static_cast<size_t>(Pitch) * Height, 0xFF);
}

void TMonoBitmap::FillWhite() { std::fill(Bits.begin(), Bits.end(), 0xFF); }

// The face fontconfig chose for a request. The renderer's state holds one,
// so it is not file-local.
struct TFaceMatch {
  // Stays empty when fontconfig finds nothing; the renderer's constructor tests this to refuse the
  // request.
  std::string File;
  int Index = 0;
  std::string Family;  // UTF-8
  std::string StyleName;
  // Set when the weight has to be imitated by thickening the glyph after loading.
  bool Embolden = false;
  bool HasMatrix = false;
  FcMatrix Matrix{1, 0, 0, 1};
};

namespace {

std::mutex fcLock;  // fontconfig's matching is not safe to run from two threads at once

void EnsureFontconfig() {
  static std::once_flag once;
  std::call_once(once, [] { FcInit(); });
}

TFaceMatch FindFace(const std::string& faceName, TFontStyles style, int pixelSize) {
  EnsureFontconfig();
  std::lock_guard<std::mutex> lock(fcLock);
  TFaceMatch m;
  FcPattern* pat = FcPatternCreate();
  if (!pat) throw std::bad_alloc();
  const std::string utf8 = qb::platform::Cp1252ToUtf8(faceName);
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, (style & fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, (style & fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // MatchFace passes 0 because it only wants a family name; the size is then left to fontconfig's
  // defaults.
  if (pixelSize > 0) FcPatternAddDouble(pat, FC_PIXEL_SIZE, pixelSize);
  FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
  // Both substitutions must come before FcFontMatch: the first applies the configured aliases and
  // replacements, the second fills in properties the request left open.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return m;
  // The strings and the matrix fetched below still belong to match, so they are copied into m
  // before match is destroyed.
  FcChar8* s = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch) m.File = reinterpret_cast<char*>(s);
  if (FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch) m.Family = reinterpret_cast<char*>(s);
  if (FcPatternGetString(match, FC_STYLE, 0, &s) == FcResultMatch) m.StyleName = reinterpret_cast<char*>(s);
  int index = 0;
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) m.Index = index;
  FcBool b = FcFalse;
  if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &b) == FcResultMatch) m.Embolden = b;
  FcMatrix* mat = nullptr;
  if (FcPatternGetMatrix(match, FC_MATRIX, 0, &mat) == FcResultMatch && mat) {
    m.HasMatrix = true;
    m.Matrix = *mat;
  }
  FcPatternDestroy(match);
  return m;
}

// FreeType's library and the opened faces of the calling thread: opening a
// face (and running its font program) costs more than rendering a range of
// characters, and a call renders with several renderers of one face. Each
// renderer has a size object of its own on the shared face.
class TFaceCache {
 public:
  // Faces go before the library, since FT_Done_FreeType also frees the faces still open and would
  // leave the map with dangling handles.
  ~TFaceCache() {
    for (auto& [key, face] : faces) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  // Returns a face that stays owned by the cache; callers must not close it. The index is part of
  // the key because one collection file can hold several faces. A face that fails to open is not
  // stored, so a later call tries again.
  FT_Face Open(const std::string& file, int index) {
    if (!library && FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      throw EGlyphForge("Cannot start the font engine");
    }
    const auto key = std::make_pair(file, index);
    const auto it = faces.find(key);
    if (it != faces.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0)
      throw EGlyphForge(Format("Cannot open the font file \"%s\"", file.c_str()));
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    faces.emplace(key, face);
    return face;
  }

 private:
  FT_Library library = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces;
};

thread_local TFaceCache faceCache;

// FT_MulFix turns font units into 1/64 pixels, which the shift reduces to whole pixels. A product
// of 65 becomes 2 here and 1 in RoundPixels.
int CeilPixels(FT_Long units, FT_Fixed scale) { return static_cast<int>((FT_MulFix(units, scale) + 63) >> 6); }
int RoundPixels(FT_Long units, FT_Fixed scale) { return static_cast<int>((FT_MulFix(units, scale) + 32) >> 6); }

}  // namespace

std::string MatchFace(const std::string& faceName, TFontStyles style) {
  return qb::platform::Utf8ToCp1252(FindFace(faceName, style, 0).Family);
}

struct TFontRenderer::TImpl {
  FT_Face Face = nullptr;  // owned by the thread's face cache
  // Stays null if the constructor throws before FT_New_Size succeeds, which is why the destructor
  // checks it.
  FT_Size Size = nullptr;
  FT_Matrix Matrix{0x10000, 0, 0, 0x10000};
  TFaceMatch Match;
  std::string Family;
  TFontStyles Style = 0;
  int Ascent = 0;
  int Descent = 0;
  int UnderlineTop = 0, UnderlineSize = 1;
  int StrikeTop = 0, StrikeSize = 1;

  ~TImpl() {
    if (Size) FT_Done_Size(Size);
  }

  // Loads a code unit into the glyph slot, with the synthesised styles.
  bool Load(uint16_t code) {
    // Size and transform are state of the shared face, and another renderer may have changed them
    // since the last call, so both are set again for each glyph. The null matrix clears a slant
    // left by another renderer.
    FT_Activate_Size(Size);
    FT_Set_Transform(Face, Match.HasMatrix ? &Matrix : nullptr, nullptr);
    // A character the font lacks gives index 0, so the font's missing-glyph shape is measured and
    // drawn instead of an error being raised.
    const FT_UInt index = FT_Get_Char_Index(Face, code);
    if (FT_Load_Glyph(Face, index, FT_LOAD_TARGET_MONO) != 0) return false;
    if (Match.Embolden) FT_GlyphSlot_Embolden(Face->glyph);
    return true;
  }

  // Rounds 1/64 pixels to nearest: 544, or 8.5 pixels, gives 9. It reads the glyph slot, so it is
  // valid only after a successful Load.
  int Advance() const { return static_cast<int>((Face->glyph->advance.x + 32) >> 6); }
};

TFontRenderer::TFontRenderer(const std::string& faceName, int sizePoints, TFontStyles style)
    : impl(std::make_unique<TImpl>()) {
  if (sizePoints < MinFontSize || sizePoints > MaxFontSize)
    throw EGlyphForge(Format("Font size %d out of range %d..%d", sizePoints, MinFontSize, MaxFontSize));
  const int ppem = PointsToPixels(sizePoints);
  impl->Style = style;
  impl->Match = FindFace(faceName, style, ppem);
  impl->Family = qb::platform::Utf8ToCp1252(impl->Match.Family);
  if (impl->Match.File.empty()) throw EGlyphForge(Format("No installed font renders \"%s\"", faceName.c_str()));
  impl->Face = faceCache.Open(impl->Match.File, impl->Match.Index);
  if (FT_New_Size(impl->Face, &impl->Size) != 0) throw std::bad_alloc();
  // FT_Set_Pixel_Sizes changes the face's active size, and a new size object is not active by
  // itself. Without this call the size of another renderer of the same face would be overwritten.
  FT_Activate_Size(impl->Size);
  if (FT_Set_Pixel_Sizes(impl->Face, 0, ppem) != 0)
    throw EGlyphForge(Format("Cannot render \"%s\" at %d points", impl->Family.c_str(), sizePoints));
  if (impl->Match.HasMatrix) {
    FT_Matrix& m = impl->Matrix;
    // Converts to FreeType's 16.16 fixed point: a slant of 0.2 becomes 13107.
    m.xx = static_cast<FT_Fixed>(impl->Match.Matrix.xx * 65536.0);
    m.xy = static_cast<FT_Fixed>(impl->Match.Matrix.xy * 65536.0);
    m.yx = static_cast<FT_Fixed>(impl->Match.Matrix.yx * 65536.0);
    m.yy = static_cast<FT_Fixed>(impl->Match.Matrix.yy * 65536.0);
  }

  FT_Face face = impl->Face;
  const FT_Fixed yScale = face->size->metrics.y_scale;
  const TT_OS2* os2 = FT_IS_SFNT(face) ? static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)) : nullptr;
  // FreeType marks an absent OS/2 table with version 0xFFFF. A table with both Windows values at
  // zero is passed over too, as it would give a line height of 0.
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
    // The line height a Windows program sees: the OS/2 table's Windows
    // ascent and descent, rounded up.
    impl->Ascent = CeilPixels(os2->usWinAscent, yScale);
    impl->Descent = CeilPixels(os2->usWinDescent, yScale);
  } else {
    impl->Ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    // FreeType's descender is negative below the baseline, so its sign is turned; usWinDescent
    // above is already positive.
    impl->Descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  }
  if (FT_IS_SCALABLE(face)) {
    impl->UnderlineSize = std::max(1, RoundPixels(face->underline_thickness, yScale));
    // FreeType gives the centre of the underline stroke.
    const int centre = RoundPixels(face->underline_position, yScale);
    // Font positions count upwards from the baseline, bitmap rows downwards from the top. With
    // ascent 15, centre -2 and size 2, the stroke starts at row 15 + 2 - 1 = 16.
    impl->UnderlineTop = impl->Ascent - centre - impl->UnderlineSize / 2;
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
      impl->StrikeSize = std::max(1, RoundPixels(os2->yStrikeoutSize, yScale));
      // The OS/2 position is the top of the stroke, so no half thickness is taken off: ascent 15
      // and position 4 give row 11.
      impl->StrikeTop = impl->Ascent - RoundPixels(os2->yStrikeoutPosition, yScale);
    } else {
      impl->StrikeSize = impl->UnderlineSize;
      impl->StrikeTop = impl->Ascent - impl->Ascent / 3;
    }
  } else {
    // Bitmap-only faces have no scalable stroke values, so the sizes stay 1 and the underline
    // leaves one blank row beneath the baseline.
    impl->UnderlineTop = impl->Ascent + 1;
    impl->StrikeTop = impl->Ascent - impl->Ascent / 3;
  }
}

// Defined here because TImpl is incomplete in the header, where unique_ptr could not delete it.
TFontRenderer::~TFontRenderer() = default;

int TFontRenderer::Ascent() const { return impl->Ascent; }
int TFontRenderer::Descent() const { return impl->Descent; }
const std::string& TFontRenderer::MatchedFamily() const { return impl->Family; }
const std::string& TFontRenderer::MatchedStyle() const { return impl->Match.StyleName; }
bool TFontRenderer::SynthesisedBold() const { return impl->Match.Embolden; }
bool TFontRenderer::SynthesisedSlant() const { return impl->Match.HasMatrix; }

// If the glyph can't be loaded the width is 0, but the height is still the full line height.
TTextExtent TFontRenderer::TextExtent(uint16_t code) {
  TTextExtent e;
  e.Height = impl->Ascent + impl->Descent;
  if (impl->Load(code)) e.Width = std::max(0, impl->Advance());
  return e;
}

// Only adds ink and never whitens, so the caller must clear a reused bitmap first. If loading or
// rendering fails, nothing is drawn, the underline and strikeout included.
void TFontRenderer::Draw(TMonoBitmap& bitmap, uint16_t code) {
  if (!impl->Load(code)) return;
  const int advance = std::max(0, impl->Advance());
  FT_GlyphSlot slot = impl->Face->glyph;
  // A font's embedded bitmap may already be monochrome after loading; other glyphs are rendered
  // here.
  if (slot->format != FT_GLYPH_FORMAT_BITMAP || slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
  }
  const FT_Bitmap& src = slot->bitmap;
  if (src.pixel_mode == FT_PIXEL_MODE_MONO) {
    const int left = slot->bitmap_left;
    // bitmap_top counts up from the baseline to the glyph's top row: ascent 15 and bitmap_top 12
    // put it at row 3.
    const int top = impl->Ascent - slot->bitmap_top;
    for (unsigned row = 0; row < src.rows; ++row) {
      const int y = top + static_cast<int>(row);
      if (y < 0 || y >= bitmap.Height) continue;
      const unsigned char* line = src.buffer + static_cast<long>(row) * src.pitch;
      for (unsigned col = 0; col < src.width; ++col) {
        const int x = left + static_cast<int>(col);
        if (x < 0 || x >= bitmap.Width) continue;
        // The leftmost pixel is the highest bit: column 10 is tested in byte 1 with mask 0x20.
        if (line[col / 8] & (0x80 >> (col % 8))) bitmap.SetInk(x, y);
      }
    }
  }
  // Bars run across the whole advance, not just the glyph's ink, so those of neighbouring
  // characters meet. Both directions are clipped, as SetInk does no bounds check.
  auto bar = [&](int top, int size) {
    for (int y = std::max(0, top); y < std::min(bitmap.Height, top + size); ++y)
      for (int x = 0; x < std::min(bitmap.Width, advance); ++x) bitmap.SetInk(x, y);
  };
  if (impl->Style & fsUnderline) bar(impl->UnderlineTop, impl->UnderlineSize);
  if (impl->Style & fsStrikeOut) bar(impl->StrikeTop, impl->StrikeSize);
}

}  // namespace glyphforge
