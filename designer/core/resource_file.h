// The binary resource file of a generation (".RES") and the resources
// module that declares where each resource lies in it.
//
// The file starts with the 7 bytes "RSC" 01 00 00 00; then, when the
// board's external memory keeps a file system, the table of entries (one
// per resource, the last flagged 0x80); then the data of each resource:
// the glyph bytes of a font, the record of a bitmap or the bytes of a JPEG
// file. Every resource is declared as a longword constant holding the
// offset of its data, the declarations lined up at their " as ".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "designer/core/diagram_utils.h"
#include "designer/core/picture.h"

namespace qb::designer {

// The output languages, numbered as the generators number them.
inline constexpr uint8_t kResourceLanguageC = 1;
inline constexpr uint8_t kResourceLanguagePascal = 2;
inline constexpr uint8_t kResourceLanguageBasic = 3;

// The table entry of one resource.
class TREntry {
 public:
  // Writes the entry at the end of the stream and remembers where
  // (Position): length, flags, offset and size (32 bits little-endian), the
  // name (at most 200 characters) and the type (at most 10), each after its
  // length byte.
  void WriteTo(std::string& stream);
  // The entry's length in the table: 12 + the written lengths of name and
  // type.
  uint8_t Length() const;

  int32_t Offset = 0;
  int64_t Position = 0;
  uint8_t Flags = 0;
  int32_t Size = 0;
  std::string Name;
  std::string ResType;
};

// One resource: its entry and its data bytes (a font's glyph table; empty
// for a picture, whose data goes straight into the file).
struct TRObject {
  TREntry Entry;
  std::string Data;
};

// A font of the generation: its identifier and the glyph table the font
// library wrote for it (declaration line first, closing bracket last).
struct TResourceFont {
  std::string Name;
  TStringList Source;
};

// A picture of the generation: the file name and identifier of the image
// list and the picture file of the first widget that shows it, already
// resolved against the project folder (empty when no widget shows it or the
// widget has no picture). The placeholder of widgets without a picture
// ("no_image_TFT_bmp") is stored as an empty bitmap, 0 x 0 pixels, as the
// picture arrays of the generated code hold it.
struct TResourceImage {
  std::string FileName;
  std::string Identifier;
  std::string PicturePath;
  bool Placeholder = false;
  // The picture's bytes when the generation has them (the widget's copy of
  // a file that cannot be read); empty: the file at PicturePath is read.
  std::string Bytes{};
};

// What the build reads from the designer project and its board.
struct TResourceSettings {
  uint8_t Language = kResourceLanguageBasic;
  // The entry table is written (the board's external memory keeps a file
  // system).
  bool FileSystem = true;
  // JPEG pictures are stored as bitmaps.
  bool JpegToBmp = true;
  // The display controller is an FT8xx: grey palettes only, FT8xx format
  // bytes.
  bool FT8xx = false;
  // The project file's name without folder and extension.
  std::string ProjectName;

  // The settings of the active designer project and its board (BASIC).
  static TResourceSettings FromActiveProject();
};

// The type of a picture resource: the file's extension without its dots,
// case kept, but "bmp" for ".jpg" and ".jpeg" (any case) when JPEG
// pictures become bitmaps.
std::string ResourceImageType(std::string_view fileName, bool jpegToBmp);
// The same with the JPEG setting of the active project's board.
std::string ResourceImageType(std::string_view fileName);

class TResource {
 public:
  explicit TResource(TResourceSettings settings);
  TResource(const TResource&) = delete;
  TResource& operator=(const TResource&) = delete;

  // The fonts and pictures to build, in order.
  std::vector<TResourceFont> Fonts;
  std::vector<TResourceImage> Images;

  // Adds one resource and returns the index of its record. With source
  // lines their bytes become the record's data and the constant is named by
  // the declaration in their first line; otherwise it is named Identifier,
  // or Name when that is empty. size_t(-1), with `error` saying why and
  // nothing added, when a source line holds an item that is not a number.
  size_t AddResource(const std::string& name, const std::string& resType, const TStringList* lines,
                     const std::string& identifier, std::string* error = nullptr);

  // Builds the resources module (and for C the header lines) and the bytes
  // of the resource file. An empty result is success. Otherwise the result
  // names the font or picture that failed and why; the stream is then empty
  // and moduleOut and headerOut are left as they were.
  std::string Generate(TStringList& moduleOut, TStringList& headerOut, std::string& stream);

  // The pixels of palette bitmaps whose colour the palette lacks; they are
  // left out of the records.
  int64_t LeftOutPixels() const { return FLeftOutPixels; }

  const std::vector<std::unique_ptr<TRObject>>& Records() const { return FRecords; }

  // The bytes of source lines: every line but the first and the last, cut
  // at the comment marker, "0x" read as "$", items separated by commas or
  // blanks, each a decimal or "$" hexadecimal number of which the low 8 bits
  // count. False, with `error` naming the item, for an item that is not a
  // number.
  static bool ParseSourceBytes(const TStringList& lines, uint8_t language, std::string& bytes, std::string* error);

  // A picture record: padding to an even position for 16 bits and more,
  // then 0, the format byte, height and width (16 bits each), the RGB565
  // palette and the pixels (packed palette indices, or RGB565 values).
  void WriteBitmapImage(std::string& stream, const TBitmap& bitmap, TREntry& entry);

 private:
  struct TDeclaration {
    std::string Text;
    TREntry* Entry;
  };
  void SetOffset(TREntry& entry, int32_t offset);
  void EntryOffsetChanged(const TREntry& entry);
  bool WriteImage(std::string& stream, const TResourceImage& image, TREntry& entry, std::string& error);
  void WriteJpegImage(std::string& stream, const TPicture& picture, TREntry& entry);

  TResourceSettings FSettings;
  std::vector<std::unique_ptr<TRObject>> FRecords;
  std::vector<TDeclaration> FModuleLines, FHeaderLines;
  size_t FModuleWidth = 0, FHeaderWidth = 0;
  int64_t FLeftOutPixels = 0;
};

}  // namespace qb::designer
