/*
 * Turns BMP and JPEG data into a bitmap of 32-bit colours with rows from the top, or reads just a
 * picture's size. LoadPictureFile reads the whole file, picks the decoder by extension and keeps
 * the file's bytes beside the pixels. BMP data is decoded here, JPEG pixels by libjpeg, while a
 * JPEG's size comes from a walk over its markers. A decoder that fails leaves an empty bitmap and,
 * if the caller asked for it, a text with the reason.
 */
#include "designer/core/picture.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <memory>

#include "platform/paths.h"
#include "platform/text.h"

namespace qb::designer {

namespace {

// Reads a little-endian value: bytes 34 12 (hex) give 0x1234. The casts through uint8_t stop a
// byte from 0x80 up from being sign-extended. No bounds check here, so the caller must know that
// at + 1 lies inside the data.
uint32_t Get16(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t Get32(std::string_view b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

// Red sits in the low byte, so pure red is 0x0000FF and pure blue 0xFF0000. The parts are not
// masked and must be within 0..255.
uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) { return red | green << 8 | blue << 16; }

bool Fail(std::string* error, const std::string& text, TBitmap& bitmap) {
  // Drops whatever was filled in before the failure, such as a palette already read.
  bitmap = TBitmap();
  if (error) *error = text;
  return false;
}

// One colour channel of a bit-field pixel, scaled to 0..255.
struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;
  // Mask 0x07E0 gives Shift 5 and Max 63. A zero mask has to leave before the loop, which would
  // find no set bit to stop at; Max then stays 0.
  explicit TChannel(uint32_t mask) : Mask(mask) {
    if (mask == 0) return;
    while (((mask >> Shift) & 1) == 0) ++Shift;
    Max = mask >> Shift;
  }
  uint32_t Of(uint32_t pixel) const {
    // A channel without a mask reads as 0, which also avoids dividing by zero.
    if (Max == 0) return 0;
    // With a 5-bit channel 31 becomes 255 and 16 becomes 131. The product is taken in 64 bits
    // because a wide mask times 255 does not fit in 32.
    return uint32_t(uint64_t((pixel & Mask) >> Shift) * 255 / Max);
  }
};

// Run-length pixel data (8 bits, or 4 bits with two indices a byte) into
// palette indices, rows from the top. Runs and absolute blocks are clipped
// at the row's end; pixels the data skips keep index 0. False when the
// data ends before its end-of-picture mark or a block runs past it.
bool DecodeRunLength(std::string_view data, int32_t width, int32_t height, bool fourBits,
                     std::vector<uint8_t>& indices) {
  indices.assign(size_t(width) * size_t(height), 0);
  int64_t x = 0, y = height - 1;  // file rows run from the bottom
  size_t at = 0;
  const auto put = [&](uint8_t index) {
    // A clipped pixel still advances x, so later moves within the row count from the right place.
    if (x < width && y >= 0 && y < height) indices[size_t(y) * size_t(width) + size_t(x)] = index;
    ++x;
  };
  // A pass consumes at least two bytes or returns, so damaged data cannot keep the loop running.
  while (true) {
    if (at + 2 > data.size()) return false;
    const uint8_t count = uint8_t(data[at]), value = uint8_t(data[at + 1]);
    at += 2;
    if (count > 0) {
      // With 4 bits the two indices alternate, high half first: count 5 and value 0x3A give 3, A,
      // 3, A, 3.
      for (int i = 0; i < count; ++i) put(fourBits ? uint8_t(i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      --y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // move right and up
      if (at + 2 > data.size()) return false;
      x += uint8_t(data[at]);
      y -= uint8_t(data[at + 1]);
      at += 2;
    } else {  // absolute block, padded to a 16-bit boundary
      // Five 4-bit pixels take 3 bytes and are padded to 4; an 8-bit block of three pixels is
      // padded the same way. The padded length is checked before the block is read.
      const size_t bytes = fourBits ? (size_t(value) + 1) / 2 : value;
      const size_t padded = bytes + (bytes % 2);
      if (at + padded > data.size()) return false;
      for (int i = 0; i < value; ++i) {
        const uint8_t byte = uint8_t(data[at + (fourBits ? size_t(i) / 2 : size_t(i))]);
        put(fourBits ? uint8_t(i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
      }
      at += padded;
    }
    // An end-of-line after the top row leaves y at -1 just before the end-of-picture mark, so that
    // much is accepted and anything lower is damage.
    if (y < -1) return false;
  }
}

}  // namespace

// Validates the headers, then the masks and colour table, and checks that the pixel rows fit in
// the data before reading them. Run-length pictures take their own path through DecodeRunLength.
bool DecodeBmp(std::string_view b, TBitmap& bitmap, std::string* error) {
  bitmap = TBitmap();
  // 14 bytes of file header plus the smallest information header, 12 bytes. The length test comes
  // first so that the two letters can be read.
  if (b.size() < 14 + 12 || b[0] != 'B' || b[1] != 'M') return Fail(error, "not a BMP file", bitmap);
  const size_t dataOffset = Get32(b, 10);
  const size_t headerSize = Get32(b, 14);
  const size_t info = 14;
  if (headerSize < 12 || info + headerSize > b.size()) return Fail(error, "the BMP header is cut short", bitmap);
  int64_t width = 0, height = 0;
  uint32_t bitCount = 0, compression = 0, colorsUsed = 0;
  size_t paletteEntrySize = 4;
  if (headerSize == 12) {
    // The 12-byte header stores 16-bit sizes and palette entries of three bytes, without the
    // fourth byte of the later headers.
    width = int16_t(Get16(b, info + 4));
    height = int16_t(Get16(b, info + 6));
    bitCount = Get16(b, info + 10);
    paletteEntrySize = 3;
  } else if (headerSize >= 40) {
    width = int32_t(Get32(b, info + 4));
    height = int32_t(Get32(b, info + 8));
    bitCount = Get16(b, info + 14);
    compression = Get32(b, info + 16);
    colorsUsed = Get32(b, info + 32);
  } else {
    return Fail(error, "unknown BMP header size " + std::to_string(headerSize), bitmap);
  }
  // A negative height marks rows stored from the top. It is held in 64 bits, so even the lowest
  // 32-bit value can be negated.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width < 0) return Fail(error, "negative BMP width", bitmap);
  // Two 32-bit sizes multiplied in 64 bits cannot overflow. The check stands ahead of the pixel
  // allocations, so a header cannot ask for more than the limit.
  if (width * height > kMaxPicturePixels) return Fail(error, "the BMP picture is too large", bitmap);
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return Fail(error, "unsupported BMP bit count " + std::to_string(bitCount), bitmap);
  const bool bitFields = compression == 3 || compression == 6;
  // Run-length data counts as such only with the matching depth; compression 1 with 4 bits, for
  // example, is refused below as unsupported.
  const bool runLength = (compression == 1 && bitCount == 8) || (compression == 2 && bitCount == 4);
  if (topDown && runLength) return Fail(error, "a run-length BMP cannot be stored from the top", bitmap);
  if (compression != 0 && !runLength && !(bitFields && (bitCount == 16 || bitCount == 32)))
    return Fail(error, "unsupported BMP compression " + std::to_string(compression), bitmap);

  // Bit-field masks: in the header from 52 bytes on, else right after it.
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  // Defaults for uncompressed pixels: eight bits a channel at 32 bits, five a channel at 16.
  // Bit-field files replace them below.
  if (bitCount == 32) masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  if (bitFields) {
    // A 40-byte header and one of 52 or more both lead to offset 54: in the first the masks follow
    // the header, in the second they are part of it.
    const size_t at = info + (headerSize >= 52 ? 40 : headerSize);
    if (at + 12 > b.size()) return Fail(error, "the BMP colour masks are cut short", bitmap);
    for (int i = 0; i < 3; ++i) masks[i] = Get32(b, at + size_t(i) * 4);
  }

  if (bitCount <= 8) {
    // Zero means a full table, 16 entries at 4 bits. A larger count than the depth can index is
    // cut to that number.
    size_t count = colorsUsed != 0 ? colorsUsed : size_t(1) << bitCount;
    if (count > (size_t(1) << bitCount)) count = size_t(1) << bitCount;
    size_t at = info + headerSize + (bitFields && headerSize == 40 ? 12 : 0);
    if (at + count * paletteEntrySize > b.size()) return Fail(error, "the BMP colour table is cut short", bitmap);
    for (size_t i = 0; i < count; ++i, at += paletteEntrySize)
      bitmap.Palette.push_back(Rgb(uint8_t(b[at + 2]), uint8_t(b[at + 1]), uint8_t(b[at])));
  }

  // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8, so 32
  // bytes for 30 bytes of pixels.
  const size_t stride = ((size_t(width) * bitCount + 31) / 32) * 4;
  if (dataOffset > b.size()) return Fail(error, "the BMP pixel data is cut short", bitmap);
  if (runLength) {
    std::vector<uint8_t> indices;
    if (!DecodeRunLength(b.substr(dataOffset), int32_t(width), int32_t(height), bitCount == 4, indices))
      return Fail(error, "the BMP run-length data is damaged", bitmap);
    bitmap.Width = int32_t(width);
    bitmap.Height = int32_t(height);
    bitmap.BitCount = int(bitCount);
    bitmap.Pixels.reserve(indices.size());
    // An index beyond a short colour table becomes black instead of reading past it.
    for (const uint8_t index : indices)
      bitmap.Pixels.push_back(index < bitmap.Palette.size() ? bitmap.Palette[index] : 0);
    return true;
  }
  // Compares by division, so no product of stride and height can overflow, and the height test
  // avoids dividing by zero. After this the pixel loop reads b without further checks; the last
  // row's padding must be present too.
  if (height > 0 && stride > (b.size() - dataOffset) / size_t(height))
    return Fail(error, "the BMP pixel data is cut short", bitmap);

  const TChannel red(masks[0]), green(masks[1]), blue(masks[2]);
  bitmap.Width = int32_t(width);
  bitmap.Height = int32_t(height);
  bitmap.BitCount = int(bitCount);
  bitmap.Pixels.resize(size_t(width * height));
  for (int64_t y = 0; y < height; ++y) {
    // Rows normally run from the bottom: with height 4, picture row 0 is read from file row 3.
    const size_t row = dataOffset + size_t(topDown ? y : height - 1 - y) * stride;
    for (int64_t x = 0; x < width; ++x) {
      uint32_t colour = 0;
      if (bitCount <= 8) {
        const size_t bit = size_t(x) * bitCount;
        const uint32_t byte = uint8_t(b[row + bit / 8]);
        // The leftmost pixel is in the high bits. At 4 bits, x = 3 starts at bit 12, so byte 1 is
        // shifted by 8 - 4 - 4 = 0 and its low half is taken; x = 2 is shifted by 4.
        const uint32_t index = (byte >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
        colour = index < bitmap.Palette.size() ? bitmap.Palette[index] : 0;
      } else if (bitCount == 24) {
        const size_t at = row + size_t(x) * 3;
        // File order is blue, green, red.
        colour = Rgb(uint8_t(b[at + 2]), uint8_t(b[at + 1]), uint8_t(b[at]));
      } else {
        const uint32_t pixel = bitCount == 16 ? Get16(b, row + size_t(x) * 2) : Get32(b, row + size_t(x) * 4);
        colour = Rgb(red.Of(pixel), green.Of(pixel), blue.Of(pixel));
      }
      bitmap.Pixels[size_t(y * width + x)] = colour;
    }
  }
  return true;
}

namespace {

// Manager must stay the first member: libjpeg hands back a pointer to it, and JpegErrorExit casts
// that to the whole structure to reach Jump and Message.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  (*info->err->format_message)(info, error->Message);
  // libjpeg does not expect its error_exit to return, so control jumps back to the setjmp in
  // DecodeJpeg. The message is formatted first, while the decoder's state still exists.
  std::longjmp(error->Jump, 1);
}

// Replaces the library's default, which prints messages to stderr.
void JpegNoOutput(j_common_ptr) {}

}  // namespace

bool DecodeJpeg(std::string_view bytes, TBitmap& bitmap, std::string* error) {
  bitmap = TBitmap();
  jpeg_decompress_struct info{};
  TJpegError failure{};
  // The handlers are in place before jpeg_create_decompress, since that call can already report an
  // error through them.
  info.err = jpeg_std_error(&failure.Manager);
  failure.Manager.error_exit = JpegErrorExit;
  failure.Manager.output_message = JpegNoOutput;
  // Everything the decoder touches between setjmp and longjmp lives outside
  // this frame or is plain data.
  std::vector<uint32_t> pixels;
  std::vector<unsigned char> row;
  int32_t width = 0, height = 0;
  // Returns 0 when first reached; an error in a later libjpeg call comes back here with 1. The
  // zeroed info lets the destroy call work even if creation failed early.
  if (setjmp(failure.Jump)) {
    jpeg_destroy_decompress(&info);
    return Fail(error, std::string("damaged JPEG file: ") + failure.Message, bitmap);
  }
  jpeg_create_decompress(&info);
  // The decoder reads straight from the caller's bytes, which must stay in place until it is
  // destroyed.
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Must follow jpeg_read_header, which sets its own default colour space. With RGB output a pixel
  // takes three bytes in row, as the copy loop expects.
  info.out_color_space = JCS_RGB;
  // Checked before jpeg_start_decompress, which allocates the working buffers.
  if (int64_t(info.image_width) * int64_t(info.image_height) > kMaxPicturePixels) {
    jpeg_destroy_decompress(&info);
    return Fail(error, "the JPEG picture is too large", bitmap);
  }
  jpeg_start_decompress(&info);
  width = int32_t(info.output_width);
  height = int32_t(info.output_height);
  pixels.resize(size_t(width) * size_t(height));
  row.resize(size_t(width) * size_t(info.output_components));
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    const size_t y = info.output_scanline;
    jpeg_read_scanlines(&info, rows, 1);
    for (size_t x = 0; x < size_t(width); ++x)
      pixels[y * size_t(width) + x] = Rgb(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  bitmap.Width = width;
  bitmap.Height = height;
  // Describes the decoded RGB output, so a greyscale JPEG reports 24 as well.
  bitmap.BitCount = 24;
  bitmap.Pixels = std::move(pixels);
  return true;
}

namespace {

// Why a picture file was not read, as the designer says it.
std::string UnreadPictureText(const std::string& fileName, const platform::TReadError& unread) {
  return "Cannot read the picture '" + fileName + "': " + platform::ReadErrorText(unread) + ".";
}

// A BMP file's header and the start of its information header: all that
// tells its size.
constexpr uint64_t kBmpHeadBytes = 14 + 40;

}  // namespace

// The extension alone chooses the decoder, so a JPEG named .bmp fails as no BMP file. The picture
// is emptied on entry and again after a failed decode, so a false return leaves nothing of an
// earlier picture.
bool LoadPictureFile(const std::string& fileName, TPicture& picture, std::string* error) {
  picture = TPicture();
  std::string bytes;
  platform::TReadError unread;
  if (!platform::ReadFileBytes(platform::NormalizePath(fileName), bytes, kMaxPictureFileBytes, &unread)) {
    if (error) *error = UnreadPictureText(fileName, unread);
    return false;
  }
  const std::string ext = platform::AnsiUpperCase(platform::ExtractFileExt(fileName));
  std::string why;
  bool decoded = false;
  if (ext == ".BMP")
    decoded = DecodeBmp(bytes, picture.Bitmap, &why);
  else if (ext == ".JPG" || ext == ".JPEG")
    decoded = DecodeJpeg(bytes, picture.Bitmap, &why);
  else
    why = "not a BMP or JPEG file";
  if (!decoded) {
    if (error) *error = "Cannot load the picture '" + fileName + "': " + why + ".";
    picture = TPicture();
    return false;
  }
  // Moved last, because the decoders read from these bytes.
  picture.FileBytes = std::move(bytes);
  return true;
}

// False with an empty readError means an unsupported extension or contents that yield no size; a
// filled readError means the file could not be read.
bool GetImageFileSize(const std::string& fileName, int32_t& width, int32_t& height, std::string* readError) {
  width = height = 0;
  if (readError != nullptr) readError->clear();
  const std::string ext = platform::AnsiUpperCase(platform::ExtractFileExt(fileName));
  const bool bmp = ext == ".BMP";
  if (!bmp && ext != ".JPG" && ext != ".JPEG") return false;
  // A BMP tells its size in its headers; a JPEG's frame may follow large
  // blocks of other data, so all of it is read.
  std::string bytes;
  platform::TReadError unread;
  const std::string name = platform::NormalizePath(fileName);
  if (!(bmp ? platform::ReadFileHead(name, bytes, kBmpHeadBytes, &unread)
            : platform::ReadFileBytes(name, bytes, kMaxPictureFileBytes, &unread))) {
    if (readError != nullptr) *readError = UnreadPictureText(fileName, unread);
    return false;
  }
  if (!bmp) return ReadJpegSizeBytes(bytes, width, height);
  TBmpHeader header;
  const bool ok = ReadBmpHeaderBytes(bytes, header, false);
  width = header.Width;
  height = header.Height;
  return ok;
}

namespace {

// The headers of a BMP picture; the colour table only with `withPalette`.
bool ReadBmpHeaders(std::istream& in, TBmpHeader& header, bool withPalette) {
  header = TBmpHeader();
  if (!in) return false;
  char raw[14 + 40];
  // A core header (12 bytes) is shorter than the 40 bytes read here; a
  // file that small holds no picture of any size but 0 x 0 anyway.
  in.read(raw, sizeof raw);
  // A short read is no failure yet: 26 bytes are enough for the 12-byte header, and the longer
  // ones are checked again below.
  const size_t got = size_t(in.gcount());
  const std::string_view b(raw, got);
  if (got < 14 + 12 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t headerSize = Get32(b, 14);
  int64_t w = 0, h = 0;
  uint32_t bitCount = 0, compression = 0, colorsUsed = 0;
  size_t paletteEntrySize = 4;
  if (headerSize == 12) {
    // Offsets here count from the start of the file: 18 is 14 for the file header plus 4 into the
    // information header.
    w = int16_t(Get16(b, 18));
    h = int16_t(Get16(b, 20));
    bitCount = Get16(b, 24);
    paletteEntrySize = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108 ||
             headerSize == 124 || headerSize == 240) {
    if (got < sizeof raw) return false;
    w = int32_t(Get32(b, 18));
    h = int32_t(Get32(b, 22));
    bitCount = Get16(b, 28);
    compression = Get32(b, 30);
    colorsUsed = Get32(b, 46);
  } else {
    return false;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return false;
  std::vector<uint32_t> palette;
  if (withPalette && bitCount <= 8) {
    // The colour table follows the information header (and the three bit
    // masks of a 40-byte header with bit fields).
    size_t count = colorsUsed != 0 ? colorsUsed : size_t(1) << bitCount;
    if (count > (size_t(1) << bitCount)) count = size_t(1) << bitCount;
    const bool bitFields = compression == 3 || compression == 6;
    // A first read that ran into the end of the data leaves the stream failed, and seekg would
    // then do nothing.
    in.clear();
    in.seekg(std::streamoff(14 + headerSize + (bitFields && headerSize == 40 ? 12 : 0)));
    std::string table(count * paletteEntrySize, '\0');
    in.read(table.data(), std::streamsize(table.size()));
    // A colour table cut short fails the call, with header still as it was reset at the top.
    if (size_t(in.gcount()) != table.size()) return false;
    for (size_t at = 0; at < table.size(); at += paletteEntrySize)
      palette.push_back(Rgb(uint8_t(table[at + 2]), uint8_t(table[at + 1]), uint8_t(table[at])));
  }
  // Rows stored from the top carry a negative height; the picture is as
  // high either way.
  header.Width = int32_t(w);
  header.Height = int32_t(h < 0 ? -h : h);
  header.BitCount = int(bitCount);
  header.Palette = std::move(palette);
  return true;
}

}  // namespace

bool ReadBmpHeaderBytes(std::string_view bytes, TBmpHeader& header, bool withPalette) {
  std::istringstream in{std::string(bytes)};
  return ReadBmpHeaders(in, header, withPalette);
}

namespace {

// Steps from marker to marker until a frame header gives the size, skipping other segments by
// their stored length. Width and height stay 0 when the data ends or breaks off first.
bool ReadJpegSizeFrom(std::istream& in, int32_t& width, int32_t& height) {
  width = height = 0;
  if (!in) return false;
  const auto readByte = [&](int& value) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) return false;
    value = c;
    return true;
  };
  int a = 0, b = 0;
  if (!readByte(a) || !readByte(b) || a != 0xFF || b != 0xD8) return false;
  int prefix = 0;
  if (!readByte(prefix)) return false;
  // At the top of a pass prefix holds the byte before a marker; anything but 0xFF there means the
  // walk has lost its place, and it fails.
  while (prefix == 0xFF) {
    int marker = 0;
    if (!readByte(marker)) return false;
    // These three start a baseline, extended or progressive frame, the ones whose size is read.
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      unsigned char frame[8];
      if (!in.read(reinterpret_cast<char*>(frame), sizeof frame)) return false;
      const int components = frame[7];
      in.ignore(3 * components);
      if (in.gcount() != 3 * components) return false;
      // After two length bytes and one for precision come height and width, high byte first: 02 58
      // (hex) is 600.
      height = frame[3] << 8 | frame[4];
      width = frame[5] << 8 | frame[6];
      return true;
    }
    // The picture's end or its scan data came before a frame header, so there is no size to find.
    if (marker == 0xD9 || marker == 0xDA) return false;
    // These markers stand alone, with no length after them; reading one would swallow the next
    // marker.
    if (marker != 0x01 && !(marker >= 0xD0 && marker <= 0xD7)) {
      int high = 0, low = 0;
      if (!readByte(high) || !readByte(low)) return false;
      const int length = high << 8 | low;
      // The length counts its own two bytes, so a segment of length 16 has 14 left to skip.
      if (length > 2) {
        in.ignore(length - 2);
        if (in.gcount() != length - 2) return false;
      }
    }
    if (!readByte(prefix)) return false;
  }
  return false;
}

}  // namespace

bool ReadJpegSizeBytes(std::string_view bytes, int32_t& width, int32_t& height) {
  std::istringstream in{std::string(bytes)};
  return ReadJpegSizeFrom(in, width, height);
}

}  // namespace qb::designer
