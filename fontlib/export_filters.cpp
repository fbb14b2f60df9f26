/*
 * Turns a rendered font into source text that declares constant byte tables. Execute empties the
 * text, has a table writer fill a list of lines and joins them; a null font gives an empty text.
 * The writers load one glyph after another into a work grid, pack its pixels by column or by row,
 * and work out the byte total for the declaration. The Orventa and Orvex filters need Language set
 * beforehand, since comment marks, hex prefix and brackets follow from it.
 */
#include "fontlib/export_filters.h"

#include <cmath>
#include <cstdio>

#include "fontlib/messages.h"
#include "fontlib/pixel_grid.h"
#include "platform/text.h"

namespace glyphforge {

const char* const MakerWebAddress = "http://www.orventa.example/";

// The last line gets its line end too, and an empty list gives an empty text. The two extra bytes
// per line in the size are the CR LF.
std::string JoinLines(const TStrings& lines) {
  size_t size = 0;
  for (const auto& l : lines) size += l.size() + 2;
  std::string text;
  text.reserve(size);
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  return text;
}

namespace {

// Two digits are the minimum, not the limit: 5 gives 05, but 0x123 gives 123. A value meant as one
// byte of a larger number has to be masked by the caller.
std::string HexDigits(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X", v);
  return buf;
}

// Longer text is returned uncut, so the comment behind a long row of values simply starts further
// right.
std::string PadTo(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// Loads the glyph of a code into the work grid.
void LoadGlyph(TPixelGridModel& grid, const TGLCDFont& font, int32_t code) {
  const TCharClass* glyph = font.Glyph(code);
  // The filter's range is set independently of the range the font was rendered for, so a code
  // without a glyph stops the export here instead of leaving a gap in the table.
  if (!glyph) throw EGlyphForge(Format("No glyph rendered for character %d", code));
  grid.LoadFromChar(*glyph);
}

// Column bytes of a glyph, top row of each group of eight in bit 0.
void ColumnBytes(const TPixelGridModel& grid, int32_t column, int32_t bytesPerColumn, std::vector<uint8_t>& out) {
  for (int32_t m = 0; m < bytesPerColumn; ++m) {
    uint8_t b = 0;
    for (int bit = 0; bit < 8; ++bit) {
      // With 13 rows a column takes two bytes: rows 8 to 12 land in bits 0 to 4 of the second, and
      // the bounds test leaves its upper three bits clear.
      const int32_t row = 8 * m + bit;
      if (row < grid.VertCellCount() && column < grid.HorizCellCount() && grid.IsCellSet(column, row))
        b |= static_cast<uint8_t>(1 << bit);
    }
    out.push_back(b);
  }
}

// Row bytes for the scan along x: the columns from the left, the first
// most significant; a last byte with fewer columns holds them in its low bits.
void RowBytesMsb(const TPixelGridModel& grid, int32_t row, int32_t width, std::vector<uint8_t>& out) {
  for (int32_t k = 0; 8 * k < width; ++k) {
    // At width 11 the second byte has n = 3, so columns 8, 9 and 10 go to bits 2, 1 and 0. In a
    // full byte the first column is bit 7.
    const int32_t n = std::min(8, width - 8 * k);
    uint8_t b = 0;
    for (int32_t j = 0; j < n; ++j)
      if (grid.IsCellSet(8 * k + j, row)) b |= static_cast<uint8_t>(1 << (n - 1 - j));
    out.push_back(b);
  }
}

// The trailing comma is for rows that are followed by more values; without it the row can end the
// table.
std::string SwordfishValues(const std::vector<uint8_t>& bytes, bool trailingComma) {
  std::string s;
  for (size_t i = 0; i < bytes.size(); ++i) {
    s += "$" + HexDigits(bytes[i]);
    if (trailingComma || i + 1 < bytes.size()) s += ",";
  }
  return s;
}

}  // namespace

// A blank name is replaced by the font's own name. The test uses the parameter, so a null font is
// accepted here and leaves the name as given.
TSwordfishBasicFilter::TSwordfishBasicFilter(const TGLCDFont* font, bool tablePair, int32_t firstChar,
                                             int32_t lastChar, const std::string& name, bool onePixelSpace,
                                             uint8_t mode)
    : TablePair(tablePair),
      FirstChar(firstChar),
      LastChar(lastChar),
      Font(font),
      Name(qb::platform::Trim(name).empty() && font ? font->Name : name),
      OnePixelSpace(onePixelSpace),
      Mode(mode) {}

// Only spaces are replaced; other characters that an identifier may not contain pass through
// unchanged.
std::string TSwordfishBasicFilter::TableIdentifier() const {
  std::string n = Name;
  for (char& c : n)
    if (c == ' ') c = '_';
  return n;
}

void TSwordfishBasicFilter::BeforeWrite(TStrings&) {}
void TSwordfishBasicFilter::AfterWrite(TStrings&) {}

void TSwordfishBasicFilter::Execute(std::string& text) {
  text.clear();
  if (!Font) return;
  TStrings a, b;
  BeforeWrite(a);
  BeforeWrite(b);
  // The two tables are built in separate lists because each writer inserts its declaration at a
  // fixed position near the start of its list. The list for the scan along x is used only for a
  // pair.
  if (TablePair) {
    WriteTableScanY(a);
    WriteTableScanX(b);
    a.insert(a.end(), b.begin(), b.end());
  } else {
    WriteFixedTable(a);
  }
  text = JoinLines(a);
}

void TSwordfishBasicFilter::WriteFixedTable(TStrings& lines) {
  TPixelGridModel grid;
  const int32_t count = LastChar - FirstChar + 1;
  const int32_t w = Font->Width(), h = Font->Height();
  const int32_t bytesPerColumn = (h + 7) / 8;
  lines.push_back("#ifndef GLCD_XFONT // scan along y");
  lines.push_back("(");
  lines.push_back("   $81,$" + HexDigits(count) + ",$" + HexDigits(w) + ",$" + HexDigits(h) + ",");
  // The total starts with the four header bytes written above. For 95 glyphs of 11 x 13, each
  // glyph has 11 columns of 2 bytes, so the total becomes 4 + 95 x 22 = 2094.
  int32_t total = 4;
  for (int32_t code = FirstChar; code <= LastChar; ++code) {
    LoadGlyph(grid, *Font, code);
    std::vector<uint8_t> bytes;
    for (int32_t c = 0; c < grid.HorizCellCount(); ++c) ColumnBytes(grid, c, bytesPerColumn, bytes);
    total += static_cast<int32_t>(bytes.size());
    lines.push_back(PadTo("   " + SwordfishValues(bytes, code != LastChar), 80) + "// Code for char num " +
                    std::to_string(code));
  }
  lines.push_back(")");
  lines.push_back("#endif");
  // The declaration needs the total, which is known only after the loop, so it is slipped in
  // behind the #ifndef line. Index 1 is that place only if the list was empty on entry.
  lines.insert(lines.begin() + 1, "Public Const " + TableIdentifier() + "(" + std::to_string(total) + ") As Byte =");
}

namespace {

// The scan tables of the Swordfish filter: per glyph its used extent and
// its data, after a list of 16-bit offsets.
void WriteScanTable(TStrings& lines, const TSwordfishBasicFilter& f, bool alongX) {
  // Glyph data is gathered first and written later, since the offset list precedes it and depends
  // on the length of each glyph. A glyph is stored as its used extent followed by that many
  // columns or rows of `unit` bytes, so empty space after the last used one costs nothing.
  TPixelGridModel grid;
  const int32_t count = f.LastChar - f.FirstChar + 1;
  const int32_t w = f.Font->Width(), h = f.Font->Height();
  const int32_t unit = alongX ? (w + 7) / 8 : (h + 7) / 8;
  lines.push_back(alongX ? "#ifdef GLCD_XFONT // scan along x" : "#ifndef GLCD_XFONT // scan along y");
  lines.push_back("(");
  lines.push_back(std::string("   ") + (alongX ? "$42" : "$82") + ",$" + HexDigits(count + 1) + ",$00,$" +
                  HexDigits(h) + ",");
  std::vector<std::vector<uint8_t>> glyphs;
  for (int32_t code = f.FirstChar; code <= f.LastChar; ++code) {
    LoadGlyph(grid, *f.Font, code);
    std::vector<uint8_t> bytes;
    if (alongX) {
      const int32_t used = grid.LastUsedRow() + 1;
      bytes.push_back(static_cast<uint8_t>(used));
      for (int32_t r = 0; r < used; ++r) RowBytesMsb(grid, r, grid.HorizCellCount(), bytes);
    } else {
      const int32_t used = grid.LastUsedColumn() + 1;
      bytes.push_back(static_cast<uint8_t>(used));
      for (int32_t c = 0; c < used; ++c) ColumnBytes(grid, c, unit, bytes);
    }
    glyphs.push_back(std::move(bytes));
  }
  // Offsets count from the start of the offset list, which has one entry more than there are
  // glyphs, for the letter space at the end. Two glyphs of 5 and 7 bytes get the offsets 6 and 11,
  // and the letter space gets 18.
  int32_t offset = 2 * (count + 1);
  // Four header bytes, the two-byte offset of the letter space, its extent byte and its one empty
  // column or row. With unit 2 and glyphs of 5 and 7 bytes the total is 9 + 7 + 9 = 25.
  int32_t total = 6 + 1 + unit;
  for (int32_t i = 0; i <= count; ++i) {
    // Low byte first.
    lines.push_back("   $" + HexDigits(offset & 0xFF) + ",$" + HexDigits((offset >> 8) & 0xFF) + ", // " +
                    std::to_string(i + 1));
    if (i < count) {
      offset += static_cast<int32_t>(glyphs[i].size());  // used extent × unit + 1
      total += 2 + static_cast<int32_t>(glyphs[i].size());
    }
  }
  // Even the last glyph keeps its trailing comma, because the letter space follows it.
  for (int32_t i = 0; i < count; ++i)
    lines.push_back(PadTo("   " + SwordfishValues(glyphs[i], true), 80) + "// Code for char num " +
                    std::to_string(f.FirstChar + i));
  std::string last = "   $01";
  for (int32_t i = 0; i < unit; ++i) last += ",$00";
  lines.push_back(PadTo(last, 80) + "// single pixel letter space");
  lines.push_back(")");
  lines.push_back("#endif");
  // Inserted last for the total's sake, behind the opening #ifdef or #ifndef; this too relies on a
  // list that was empty on entry.
  lines.insert(lines.begin() + 1, "Public Const " + f.TableIdentifier() + "(" + std::to_string(total) + ") As Byte =");
}

}  // namespace

void TSwordfishBasicFilter::WriteTableScanY(TStrings& lines) { WriteScanTable(lines, *this, false); }
void TSwordfishBasicFilter::WriteTableScanX(TStrings& lines) { WriteScanTable(lines, *this, true); }

void TOrventaFilter::CheckLanguage() const {
  if (Language == 0) throw EGlyphForge("Language Not Set before call to TOrventaFilter.Execute()");
}

const char* TOrventaFilter::CommentMarker() const { return Language == 1 ? "'" : "//"; }
const char* TOrventaFilter::HexPrefix() const { return Language == 3 ? "0x" : "$"; }
std::string TOrventaFilter::Hex(uint32_t v) const { return HexPrefix() + HexDigits(v); }
const char* TOrventaFilter::Closing() const { return Language == 1 ? ")" : Language == 2 ? ");" : "};"; }

// Languages 1 and 2 state the array length, so the total must match the values written. The C form
// leaves the length to the initialiser and ignores it.
std::string TOrventaFilter::Declaration(int32_t total) const {
  const std::string n = TableIdentifier();
  switch (Language) {
    case 1: return "const " + n + " as byte[" + std::to_string(total) + "] = (";
    case 2: return "const " + n + " : array[" + std::to_string(total) + "] of byte = (";
    default: return "const unsigned short " + n + "[] = {";
  }
}

// Reads the font without a null test; the Execute methods return before this point when there is
// none.
void TOrventaFilter::WriteHeader(TStrings& lines) const {
  const std::string c = CommentMarker();
  lines.push_back("");
  lines.push_back(c + "Font Generated by ");
  lines.push_back(c + "Orventa 2012 ");
  lines.push_back(c + MakerWebAddress + " ");
  lines.push_back("");
  lines.push_back(c + "GLCD FontName : " + Name);
  lines.push_back(c + "GLCD FontSize : " + Font->SizeText());
  lines.push_back("");
}

void TOrventaFilter::Execute(std::string& text) {
  // Checked before the text is cleared, so an unset language raises the exception and leaves the
  // caller's text as it was.
  CheckLanguage();
  text.clear();
  if (!Font) return;
  TStrings a;
  BeforeWrite(a);
  if (TablePair)
    WriteTableScanY(a);
  else
    WriteFixedTable(a);
  text = JoinLines(a);
}

void TOrventaFilter::WriteTableScanY(TStrings& lines) {
  TPixelGridModel grid;
  const int32_t count = LastChar - FirstChar + 1;
  const int32_t w = Font->Width(), h = Font->Height();
  const int32_t bytesPerColumn = (h + 7) / 8;
  const std::string c = CommentMarker();
  WriteHeader(lines);
  // This table has no header bytes, so the total is pure pixel data: 95 glyphs of 11 x 13 give 95
  // x 2 x 11 = 2090.
  lines.push_back(Declaration(count * bytesPerColumn * w));
  for (int32_t code = FirstChar; code <= LastChar; ++code) {
    LoadGlyph(grid, *Font, code);
    std::vector<uint8_t> bytes;
    for (int32_t col = 0; col < grid.HorizCellCount(); ++col) ColumnBytes(grid, col, bytesPerColumn, bytes);
    std::string values;
    for (size_t i = 0; i < bytes.size(); ++i)
      values += Hex(bytes[i]) + (code == LastChar && i + 1 == bytes.size() ? "  " : ", ");
    // A backslash at the end of a // comment would join the next line to it in C and so comment
    // out the next glyph's values; it is therefore spelled out.
    const std::string shown = code == 92 ? std::string("BackSlash") : std::string(1, static_cast<char>(code & 0xFF));
    lines.push_back(PadTo("        " + values, 40) + " " + c + " Code for char " + shown);
  }
  lines.push_back(std::string("        ") + Closing());
}

void TOrvexMicrochipFilter::Execute(std::string& text) {
  CheckLanguage();
  text.clear();
  if (!Font) return;
  TStrings a;
  BeforeWrite(a);
  WriteTableScanX(a);
  text = JoinLines(a);
}

// A space has no ink to measure, so its width is derived from the inked width of M, scaled by the
// ratio of the two advance widths. Both characters are rendered afresh, so M need not belong to
// the exported range.
int32_t TOrvexMicrochipFilter::EstimateSpaceWidth() const {
  TPixelGridModel grid;
  TGLCDFont m(Font->Name, Font->Size, Font->Style);
  m.BuildChars(Font->Name, Font->Size, Font->Style, 77, 77);
  grid.LoadFromChar(*m.Glyph(77));
  const int32_t mw = grid.LastUsedColumn() + 1;
  const int32_t em = TFontRenderer(Font->Name, m.Height(), 0).TextExtent('M').Width;
  TGLCDFont s(Font->Name, Font->Size, Font->Style);
  s.BuildChars(Font->Name, Font->Size, Font->Style, 32, 32);
  const int32_t es = TFontRenderer(Font->Name, s.Height(), 0).TextExtent(' ').Width;
  // Guards the division below.
  if (em <= 0) return 1;
  const double x = static_cast<double>(mw) * es / em;
  const double whole = std::floor(x);
  // Rounds up only above a fraction of 0.65: an ink width of 10 with advances 4 and 15 gives 2.67
  // and so 3, while 9 with 4 and 14 gives 2.57 and so 2.
  return static_cast<int32_t>(whole) + (x - whole > 0.65 ? 1 : 0);
}

void TOrvexMicrochipFilter::WriteTableScanX(TStrings& lines) {
  struct TGlyphData {
    int32_t Width;
    int32_t RowBytes;
    std::vector<uint8_t> Bytes;
  };
  lines.clear();
  TPixelGridModel grid;
  const std::string c = CommentMarker();
  const int32_t h = Font->Height();
  const int32_t count = std::max(0, LastChar - FirstChar + 1);
  int32_t spaceWidth = -1;
  std::vector<TGlyphData> glyphs;
  glyphs.reserve(static_cast<size_t>(count));
  int32_t maxRowBytes = 0;
  // Eight bytes of font header and four of directory per glyph; the loop adds the pixel data.
  long long total = 8 + 4LL * count;
  for (int32_t code = FirstChar; code <= LastChar; ++code) {
    LoadGlyph(grid, *Font, code);
    TGlyphData g;
    const int32_t fullWidth = grid.HorizCellCount();
    if (code == 32 && !OnePixelSpace) {
      if (spaceWidth < 0) spaceWidth = EstimateSpaceWidth();
      g.Width = spaceWidth;
    } else {
      g.Width = grid.LastUsedColumn() + 1;
    }
    // With Mode set, rows cover the full cell; otherwise only the glyph's own width. A glyph 5
    // wide in a cell of 11 takes two bytes per row in the first case and one in the second.
    const int32_t rowBits = Mode ? fullWidth : g.Width;
    g.RowBytes = (rowBits + 7) / 8;
    for (int32_t row = 0; row < grid.VertCellCount(); ++row)
      for (int32_t k = 0; k < g.RowBytes; ++k) {
        uint8_t b = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int32_t col = 8 * k + bit;
          // Mode also turns the bit order: the leftmost column is 0x80 when it is set and 0x01
          // when not. The bounds test keeps bits past the cell clear, also where an estimated
          // space is wider than the cell.
          if (col < fullWidth && grid.IsCellSet(col, row))
            b |= static_cast<uint8_t>(Mode ? 0x80 >> bit : 1 << bit);
        }
        g.Bytes.push_back(b);
      }
    maxRowBytes = std::max(maxRowBytes, g.RowBytes);
    total += static_cast<long long>(h) * g.RowBytes;
    glyphs.push_back(std::move(g));
  }

  // Header.
  WriteHeader(lines);
  // Font header.
  lines.push_back(Declaration(static_cast<int32_t>(total)));
  lines.push_back("   " + Hex(0) + ",");
  lines.push_back("   " + Hex(0) + ",");
  lines.push_back("   " + Hex(FirstChar & 0xFF) + "," + Hex((FirstChar >> 8) & 0xFF) + ",");
  lines.push_back("   " + Hex(LastChar & 0xFF) + "," + Hex((LastChar >> 8) & 0xFF) + ",");
  lines.push_back("   " + Hex(static_cast<uint32_t>(h)) + ",");
  // The widest row rounded up to whole bytes, in pixels: 11 columns give 2 bytes and so 16.
  lines.push_back("   " + Hex(static_cast<uint32_t>(maxRowBytes * 8)) + ",");
  // Glyph directory.
  long long offset = 8 + 4LL * count;
  // An entry is the width and a 24-bit offset from the start of the table, low byte first. With
  // two glyphs of height 13 and rows of 1 and 2 bytes, the offsets are 16 and 29, and the table
  // ends at 55 bytes, which equals the declared total.
  for (const TGlyphData& g : glyphs) {
    lines.push_back("   " + Hex(static_cast<uint32_t>(g.Width)) + "," + Hex(offset & 0xFF) + "," +
                    Hex((offset >> 8) & 0xFF) + "," + Hex((offset >> 16) & 0xFF) + ",");
    offset += static_cast<long long>(h) * g.RowBytes;
  }
  // Glyph data.
  for (int32_t i = 0; i < count; ++i) {
    const TGlyphData& g = glyphs[static_cast<size_t>(i)];
    std::string values;
    for (size_t k = 0; k < g.Bytes.size(); ++k) {
      if (k) values += ",";
      values += Hex(g.Bytes[k]);
    }
    if (i + 1 < count) values += ",";
    lines.push_back(PadTo("   " + values, 80) + " " + c + " Code for char num " + std::to_string(FirstChar + i));
  }
  lines.push_back(std::string("        ") + Closing());
}

}  // namespace glyphforge
