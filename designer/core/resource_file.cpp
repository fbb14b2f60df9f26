/*
 * Packs fonts and pictures into one binary stream and writes the source declarations that give
 * each resource's offset in it. Generate first registers every resource as a record with its
 * declaration lines, then writes the optional table of entries, and then appends the data. Placing
 * a resource goes through SetOffset, which stores the offset in the entry and completes the
 * matching declarations. Table entries are written before their offsets are known and are patched
 * once the data is in place.
 */
#include "designer/core/resource_file.h"

#include <algorithm>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/image_convert.h"
#include "designer/core/project_pnra.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::designer {

namespace {

void PutByte(std::string& stream, uint8_t value) { stream.push_back(static_cast<char>(value)); }

// Words and longs are stored low byte first, whatever the host's byte order: 0x1234 becomes 34 12.
void PutWord(std::string& stream, uint32_t value) {
  PutByte(stream, uint8_t(value));
  PutByte(stream, uint8_t(value >> 8));
}

void PutLong(std::string& stream, uint32_t value) {
  PutWord(stream, value & 0xFFFF);
  PutWord(stream, value >> 16);
}

// Overwrites four bytes that are already in the stream, in the byte order of PutLong; it never
// extends the stream.
void PatchLong(std::string& stream, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) stream[at + size_t(i)] = static_cast<char>(uint8_t(value >> (8 * i)));
}

// The two limits keep an entry's length within its single length byte: 12 + 200 + 10 = 222. Length
// and WriteTo must both use the cut texts, or the stored length would not match the bytes written.
std::string WrittenName(const std::string& name) { return name.substr(0, 200); }
std::string WrittenType(const std::string& type) { return type.substr(0, 10); }

// The file name without folder and without anything from its first ".".
std::string BareName(std::string_view fileName) {
  std::string name = platform::ExtractFileName(fileName);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The constant a declaration line names: the word before the keyword, cut
// before any "[". Empty without the keyword.
std::string DeclaredName(const std::string& line, uint8_t language) {
  const std::string keyword = language == kResourceLanguageBasic    ? " as "
                              : language == kResourceLanguagePascal ? ":"
                                                                    : "=";
  // For Basic only the search ignores case; the name itself is cut from the original line. In C,
  // "const char Arrow[10] = {" yields the word "Arrow[10]" and then "Arrow".
  const size_t at = language == kResourceLanguageBasic ? platform::LowerCase(line).find(keyword) : line.find(keyword);
  if (at == std::string::npos) return {};
  size_t end = at;
  while (end > 0 && line[end - 1] == ' ') --end;
  size_t begin = end;
  while (begin > 0 && line[begin - 1] != ' ') --begin;
  std::string name = line.substr(begin, end - begin);
  const size_t bracket = name.find('[');
  return bracket == std::string::npos ? name : name.substr(0, bracket);
}

std::string Hex8(int32_t value) { return platform::IntToHex(value, 8); }

}  // namespace

// ---- entries ----------------------------------------------------------------------------

uint8_t TREntry::Length() const {
  // The 12 fixed bytes are the length, the flags, the offset (4), the size (4) and one count byte
  // each for name and type. Name "Arrow" with type "bmp" gives 20.
  return uint8_t(12 + WrittenName(Name).size() + WrittenType(ResType).size());
}

void TREntry::WriteTo(std::string& stream) {
  // Remembers where the entry starts, so that Generate can come back and patch the offset and
  // size, which are still provisional here.
  Position = int64_t(stream.size());
  const std::string name = WrittenName(Name), type = WrittenType(ResType);
  PutByte(stream, Length());
  PutByte(stream, Flags);
  PutLong(stream, uint32_t(Offset));
  PutLong(stream, uint32_t(Size));
  PutByte(stream, uint8_t(name.size()));
  stream += name;
  PutByte(stream, uint8_t(type.size()));
  stream += type;
}

// ---- settings ----------------------------------------------------------------------------

TResourceSettings TResourceSettings::FromActiveProject() {
  TResourceSettings settings;
  // Without an active project the defaults are returned. Language is not set here in either case,
  // so it keeps its default until the caller changes it.
  if (ActiveDesignerProject == nullptr) return settings;
  if (const TBoard* board = ActiveDesignerProject->Board()) {
    settings.FileSystem = board->ExtMem.FileSystem;
    settings.JpegToBmp = board->ExtMem.JpegToBmp;
  }
  settings.FT8xx = IsFT8xxController();
  settings.ProjectName = BareName(ActiveDesignerProject->FileName);
  return settings;
}

std::string ResourceImageType(std::string_view fileName, bool jpegToBmp) {
  std::string type = platform::ExtractFileExt(fileName);
  type.erase(std::remove(type.begin(), type.end(), '.'), type.end());
  const std::string lower = platform::LowerCase(type);
  // The type has to name what will be stored: with conversion on, a JPEG goes into the stream as a
  // bitmap.
  if (jpegToBmp && (lower == "jpg" || lower == "jpeg")) return "bmp";
  return type;
}

std::string ResourceImageType(std::string_view fileName) {
  return ResourceImageType(fileName, TResourceSettings::FromActiveProject().JpegToBmp);
}

// ---- building ------------------------------------------------------------------------------

TResource::TResource(TResourceSettings settings) : FSettings(std::move(settings)) {}

bool TResource::ParseSourceBytes(const TStringList& lines, uint8_t language, std::string& bytes,
                                 std::string* error) {
  const std::string comment = language == kResourceLanguageBasic ? "'" : "//";
  // The first line (the declaration) and the last (its end) hold no data and are skipped. Writing
  // the test as i + 1 < size also keeps an empty list from wrapping below zero.
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    std::string line = lines[i];
    const size_t cut = line.find(comment);
    if (cut != std::string::npos) line.resize(cut);
    // Rewrites C-style hexadecimal to the "$" form before the number parser sees it, so "0x1F" is
    // read as "$1F".
    for (size_t at = line.find("0x"); at != std::string::npos; at = line.find("0x", at + 1))
      line.replace(at, 2, "$");
    size_t pos = 0;
    while (pos < line.size()) {
      const size_t end = line.find_first_of(", \t", pos);
      const std::string item = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end == std::string::npos ? line.size() : end + 1;
      if (item.empty()) continue;
      int32_t value = 0;
      if (!platform::TryStrToInt(item, value)) {
        if (error != nullptr) *error = "\"" + item + "\" in line " + std::to_string(i + 1) + " is not a number";
        return false;
      }
      // Only the low byte is kept, so -1 is stored as 0xFF and 256 as 0. Bytes appended before a
      // later item fails stay in the caller's buffer.
      bytes.push_back(static_cast<char>(uint8_t(value)));
    }
  }
  return true;
}

// Returns the record's index, or size_t(-1) when the source lines do not parse; nothing has been
// registered then, because the record joins the list only at the end.
size_t TResource::AddResource(const std::string& name, const std::string& resType, const TStringList* lines,
                              const std::string& identifier, std::string* error) {
  auto record = std::make_unique<TRObject>();
  record->Entry.Name = name;
  record->Entry.ResType = resType;
  if (lines != nullptr) {
    if (!ParseSourceBytes(*lines, FSettings.Language, record->Data, error)) return size_t(-1);
    record->Entry.Size = int32_t(record->Data.size());
  }
  std::string constant;
  if (lines != nullptr && !lines->empty()) constant = DeclaredName(lines->front(), FSettings.Language);
  // The name declared in the source comes first, then the identifier, then the resource name. The
  // result also replaces the entry's name, so table and declarations agree.
  if (constant.empty()) constant = identifier.empty() ? name : identifier;
  record->Entry.Name = constant;

  // Declarations refer to the entry by address. The record is allocated on its own, so the address
  // stays valid when the list of records grows.
  TREntry* entry = &record->Entry;
  switch (FSettings.Language) {
    case kResourceLanguageBasic:
      FModuleLines.push_back({"const " + constant + " as longword", entry});
      FHeaderLines.push_back({FModuleLines.back().Text + " external", entry});
      break;
    case kResourceLanguagePascal:
      FModuleLines.push_back({"const " + constant + ": dword", entry});
      FHeaderLines.push_back({FModuleLines.back().Text + ": external;", entry});
      break;
    default:
      FModuleLines.push_back({"const unsigned long " + constant, entry});
      FHeaderLines.push_back({"#define " + constant, entry});
      break;
  }
  // The widths must cover all declarations before the first offset is set, since the lines are
  // padded to them at that moment.
  FModuleWidth = std::max(FModuleWidth, FModuleLines.back().Text.size());
  FHeaderWidth = std::max(FHeaderWidth, FHeaderLines.back().Text.size());
  FRecords.push_back(std::move(record));
  return FRecords.size() - 1;
}

void TResource::SetOffset(TREntry& entry, int32_t offset) {
  entry.Offset = offset;
  EntryOffsetChanged(entry);
}

// Completes the entry's declarations in place. Each call appends another value, so it may run only
// once per entry between two clearings of the lines.
void TResource::EntryOffsetChanged(const TREntry& entry) {
  auto find = [&entry](std::vector<TDeclaration>& lines) -> std::string* {
    for (auto& line : lines)
      if (line.Entry == &entry) return &line.Text;
    return nullptr;
  };
  std::string* module = find(FModuleLines);
  if (module == nullptr) return;
  std::string* header = find(FHeaderLines);
  const std::string offset = Hex8(entry.Offset);
  // Pads the line with blanks before `split` (or at its end) up to `width`.
  auto lineUp = [](std::string& line, size_t width, const std::string& split) {
    // With "const Logo as longword" as the longest line, "const A as longword" gets three blanks
    // before " as ", which puts the keywords in one column.
    const size_t pad = width > line.size() ? width - line.size() : 0;
    const size_t at = split.empty() ? std::string::npos : line.find(split);
    if (at == std::string::npos)
      line.append(pad, ' ');
    else
      line.insert(at, pad, ' ');
  };
  switch (FSettings.Language) {
    case kResourceLanguageBasic:
      lineUp(*module, FModuleWidth, " as ");
      if (header != nullptr) lineUp(*header, FHeaderWidth, " as ");
      *module += " = 0x" + offset;
      break;
    case kResourceLanguagePascal:
      lineUp(*module, FModuleWidth, ": ");
      if (header != nullptr) lineUp(*header, FHeaderWidth, ": ");
      *module += " = 0x" + offset + ";";
      break;
    default:
      lineUp(*module, FModuleWidth, "");
      *module += " = 0x" + offset + ";";
      // Only the C header carries the value itself, because it is a macro; the Basic and Pascal
      // headers are external declarations and are merely aligned.
      if (header != nullptr) {
        lineUp(*header, FHeaderWidth, "");
        *header += " 0x" + offset;
      }
      break;
  }
}

// Writes a six-byte header (zero, format, height, width), then the palette if one is kept, then
// the pixels: RGB565 words without a palette, packed palette indexes with one.
void TResource::WriteBitmapImage(std::string& stream, const TBitmap& bitmap, TREntry& entry) {
  int bits = 0;
  switch (bitmap.BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: bits = bitmap.BitCount; break;
    default: bits = 0; break;
  }
  std::vector<uint16_t> palette;
  if (bits < 16 && !bitmap.Palette.empty()) {
    for (uint32_t colour : bitmap.Palette) {
      const uint32_t c = ResolveColor(colour);
      // On FT8xx a palette survives only if all its colours are grey. The first colour with
      // unequal components drops the palette and turns the picture into 16-bit pixels.
      if (FSettings.FT8xx && !((c & 0xFF) == (c >> 8 & 0xFF) && (c & 0xFF) == (c >> 16 & 0xFF))) {
        palette.clear();
        bits = 16;
        break;
      }
      palette.push_back(uint16_t(ColorToRGB565(colour)));
    }
  }
  // Starts 16-bit pictures at an even offset; the even-sized header then keeps the pixels even
  // too. The filler byte comes before the recorded start and counts in no entry's size.
  if (bits >= 16 && stream.size() % 2 != 0) PutByte(stream, 0);
  const size_t start = stream.size();
  SetOffset(entry, int32_t(start));
  PutByte(stream, 0);
  uint8_t format = 0;
  if (FSettings.FT8xx)
    format = bits == 1 ? 1 : bits == 4 ? 2 : bits == 8 ? 3 : 7;
  else
    format = uint8_t(bits > 16 ? 16 : bits);
  PutByte(stream, format);
  PutWord(stream, uint32_t(bitmap.Height) & 0xFFFF);
  PutWord(stream, uint32_t(bitmap.Width) & 0xFFFF);
  for (uint16_t colour : palette) PutWord(stream, colour);
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    uint8_t byte = 0;
    int filled = 0;
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      // Palette and pixels pass through the same reduction to RGB565, so they can be compared
      // directly; of equal palette colours the first index is used.
      const uint16_t colour = uint16_t(ColorToRGB565(bitmap.Pixel(x, y)));
      if (palette.empty()) {
        PutWord(stream, colour);
        continue;
      }
      const auto found = std::find(palette.begin(), palette.end(), colour);
      if (found == palette.end()) {
        ++FLeftOutPixels;
        continue;
      }
      // The leftmost pixel takes the highest bits: at 4 bits, indexes 3 and 10 make 0x3A.
      byte = uint8_t(byte | (uint32_t(found - palette.begin()) << (8 - filled - bits)));
      filled += bits;
      if (filled >= 8) {
        PutByte(stream, byte);
        byte = 0;
        filled = 0;
      }
    }
    // Each row ends on a byte boundary, so ten 1-bit pixels take two bytes, the last six bits
    // zero.
    if (filled > 0) PutByte(stream, byte);
  }
  entry.Size = int32_t(stream.size() - start);
}

void TResource::WriteJpegImage(std::string& stream, const TPicture& picture, TREntry& entry) {
  if (FSettings.JpegToBmp) {
    WriteBitmapImage(stream, picture.Bitmap, entry);
    return;
  }
  const size_t start = stream.size();
  SetOffset(entry, int32_t(start));
  // Without conversion the file's own bytes are stored unchanged, with no header and no alignment.
  stream += picture.FileBytes;
  entry.Size = int32_t(stream.size() - start);
}

bool TResource::WriteImage(std::string& stream, const TResourceImage& image, TREntry& entry, std::string& error) {
  const std::string extension = platform::LowerCase(platform::ExtractFileExt(image.PicturePath));
  const bool bitmap = extension == ".bmp";
  if (!bitmap && extension != ".jpg" && extension != ".jpeg") return true;
  TPicture picture;
  // Bytes already in memory take precedence over the file, but the path's extension still decides
  // the decoder. A JPEG is decoded even when stored unchanged, so a damaged one is reported.
  if (image.Bytes.empty()) {
    if (!LoadPictureFile(image.PicturePath, picture, &error)) return false;
  } else if (!(bitmap ? DecodeBmp(image.Bytes, picture.Bitmap, &error)
                      : DecodeJpeg(image.Bytes, picture.Bitmap, &error))) {
    return false;
  } else {
    picture.FileBytes = image.Bytes;
  }
  if (bitmap)
    WriteBitmapImage(stream, picture.Bitmap, entry);
  else
    WriteJpegImage(stream, picture, entry);
  return true;
}

// Returns an empty string on success, otherwise the message. After a failure the stream is empty
// and both output lists are as they were, because results are handed over only at the end.
std::string TResource::Generate(TStringList& moduleOut, TStringList& headerOut, std::string& stream) {
  stream.clear();
  FRecords.clear();
  FModuleLines.clear();
  FHeaderLines.clear();
  FModuleWidth = FHeaderWidth = 0;
  FLeftOutPixels = 0;
  // The explicit length is needed because the text contains zero bytes. Offsets count from this
  // header: without a table, a font placed first starts at 7, a 24-bit picture at 8.
  std::string out("RSC\x01\x00\x00\x00", 7);

  for (const TResourceFont& font : Fonts) {
    std::string why;
    if (AddResource(font.Name, "fnt", &font.Source, "", &why) == size_t(-1))
      return "the font " + font.Name + " cannot be stored: " + why + ".";
  }
  std::vector<std::pair<size_t, const TResourceImage*>> pictures;
  for (const TResourceImage& image : Images)
    pictures.emplace_back(AddResource(BareName(image.FileName), ResourceImageType(image.FileName, FSettings.JpegToBmp),
                                      nullptr, image.Identifier),
                          &image);

  const bool table = FSettings.FileSystem;
  // Must be set before the table is written, as only offset and size are patched afterwards.
  if (!FRecords.empty()) FRecords.back()->Entry.Flags = 0x80;
  if (table)
    for (auto& record : FRecords) record->Entry.WriteTo(out);

  for (size_t i = 0; i < FRecords.size(); ++i) {
    TRObject& record = *FRecords[i];
    TREntry& entry = record.Entry;
    if (!record.Data.empty()) {
      SetOffset(entry, int32_t(out.size()));
      entry.Size = int32_t(record.Data.size());
      out += record.Data;
    } else {
      const std::string type = platform::LowerCase(entry.ResType);
      const TResourceImage* image = nullptr;
      for (const auto& [index, info] : pictures)
        if (index == i) image = info;
      // An empty type has to be excluded explicitly, since searching for an empty text succeeds at
      // position 0.
      const bool picture = image != nullptr && !type.empty() &&
                           std::string_view("bmp jpg jpeg").find(type) != std::string_view::npos;
      if (picture && image->Placeholder) {
        TBitmap empty;
        empty.BitCount = 24;
        WriteBitmapImage(out, empty, entry);
      } else if (picture && !image->PicturePath.empty()) {
        std::string why;
        if (!WriteImage(out, *image, entry, why))
          return "the picture " + image->FileName + " (" + image->Identifier + ") cannot be stored: " + why + ".";
      }
    }
    if (table) {
      // Offset and size follow the length and flags bytes, hence +2 and +6.
      PatchLong(out, size_t(entry.Position) + 2, uint32_t(entry.Offset));
      PatchLong(out, size_t(entry.Position) + 6, uint32_t(entry.Size));
    }
  }

  TStringList module;
  for (const auto& line : FModuleLines) module.push_back(line.Text);
  switch (FSettings.Language) {
    case kResourceLanguageBasic:
      module.insert(module.begin(), "module " + FSettings.ProjectName + "_resources");
      module.insert(module.end(), {"implements", "", "end."});
      break;
    case kResourceLanguagePascal:
      module.insert(module.begin(), "unit " + FSettings.ProjectName + "_resources;");
      module.insert(module.end(), {"implementation", "", "end."});
      break;
    default:
      break;
  }
  moduleOut = std::move(module);
  // For Basic and Pascal the caller's header list is left untouched.
  if (FSettings.Language == kResourceLanguageC) {
    headerOut.clear();
    for (const auto& line : FHeaderLines) headerOut.push_back(line.Text);
  }
  stream = std::move(out);
  return {};
}

}  // namespace qb::designer
