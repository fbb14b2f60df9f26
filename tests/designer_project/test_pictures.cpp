// Pictures: our BMP reader and the JPEG decoding checked against pictures
// ImageMagick and libjpeg-turbo's tools write, the header readers against
// ImageMagick's identify, and damaged files.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "designer/core/picture.h"
#include "tests/designer_project/project_fixture.h"

namespace qb::designer::test {
namespace test_pictures {
namespace {

namespace fs = std::filesystem;
using qb::test::RunTool;

struct TSource {
  int32_t Width, Height;
  std::vector<uint32_t> Pixels;  // colour values (red in the low byte)
};

// A picture of random pixels drawn from `colours` (all colours when empty).
TSource RandomSource(int32_t width, int32_t height, const std::vector<uint32_t>& colours, unsigned seed) {
  std::mt19937 random(seed);
  TSource source{width, height, {}};
  for (int32_t i = 0; i < width * height; ++i)
    source.Pixels.push_back(colours.empty() ? random() & 0xFFFFFF : colours[random() % colours.size()]);
  return source;
}

void WritePpm(const fs::path& file, const TSource& source) {
  std::string bytes = "P6 " + std::to_string(source.Width) + " " + std::to_string(source.Height) + " 255\n";
  for (const uint32_t c : source.Pixels) {
    bytes += char(c & 0xFF);
    bytes += char(c >> 8 & 0xFF);
    bytes += char(c >> 16 & 0xFF);
  }
  WriteAll(file, bytes);
}

// What ImageMagick's identify says the size is.
std::string Identify(const fs::path& file) {
  return RunTool({"identify", "-format", "%w %h", file.string()}).Output;
}

// What identify says the sizes of several files are, in one run: one line
// "W H" per file, in the order given (a file it cannot read leaves its
// message in the output, and the line count or a size no longer fits).
std::vector<std::string> IdentifyEach(const std::vector<fs::path>& files) {
  std::vector<std::string> args = {"identify", "-format", "%w %h\\n"};
  for (const fs::path& file : files) args.push_back(file.string());
  std::vector<std::string> lines;
  std::istringstream output(RunTool(args).Output);
  for (std::string line; std::getline(output, line);) lines.push_back(line);
  return lines;
}

std::string SizeText(const fs::path& file) {
  int32_t width = -1, height = -1;
  if (!GetImageFileSize(file.string(), width, height)) return "false " + std::to_string(width) + "x" + std::to_string(height);
  return std::to_string(width) + " " + std::to_string(height);
}

// The BMPs with their rows stored from the top, made by one Python run:
// for each uncompressed FILE.bmp a FILE_top.bmp with the height negated and
// the rows reversed (run-length files cannot be stored so and get none).
void MakeTopDown(const std::vector<fs::path>& files) {
  const std::string script =
      "import struct, sys\n"
      "for name in sys.argv[1:]:\n"
      "    b = bytearray(open(name, 'rb').read())\n"
      "    if struct.unpack_from('<I', b, 30)[0] in (1, 2): continue\n"
      "    off = struct.unpack_from('<I', b, 10)[0]\n"
      "    w, h = struct.unpack_from('<ii', b, 18)\n"
      "    bpp = struct.unpack_from('<H', b, 28)[0]\n"
      "    stride = ((w * bpp + 31) // 32) * 4\n"
      "    rows = [b[off + i * stride: off + (i + 1) * stride] for i in range(h)]\n"
      "    b[off: off + h * stride] = b''.join(reversed(rows))\n"
      "    struct.pack_into('<i', b, 22, -h)\n"
      "    open(name[:-4] + '_top.bmp', 'wb').write(b)\n";
  std::vector<std::string> args = {"python3", "-c", script};
  for (const auto& file : files) args.push_back(file.string());
  const auto run = RunTool(args);
  ASSERT_EQ(run.Code, 0) << run.Output;
}

struct TBmpKind {
  const char* Name;
  int Bits;
  std::vector<std::string> ConvertOptions;
  std::vector<uint32_t> Colours;
};

std::vector<uint32_t> ManyColours(size_t count) {
  std::vector<uint32_t> colours;
  for (size_t i = 0; i < count; ++i) colours.push_back(uint32_t(i * 0x0A0B0C + 0x102030) & 0xFFFFFF);
  return colours;
}

TEST(DesignerPictures, BmpReaderAgreesWithImageMagick) {
  const fs::path folder = qb::test::ScratchFolder("bmp");
  const std::vector<TBmpKind> kinds = {
      {"1bit", 1, {"-type", "Bilevel", "BMP3:"}, {0x000000, 0xFFFFFF}},
      {"4bit", 4, {"-type", "Palette", "BMP3:"}, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x000000, 0x382210}},
      {"8bit", 8, {"-type", "Palette", "BMP3:"}, ManyColours(40)},
      {"24bit", 24, {"-type", "TrueColor", "BMP3:"}, {}},
      {"32bit", 32, {"-alpha", "set", "-type", "TrueColorAlpha", "BMP:"}, {}},
  };
  struct TMade {
    const TBmpKind* Kind;
    TSource Source;
    fs::path File;
  };
  std::vector<TMade> made;
  // One convert run writes every BMP: each picture is read, converted and
  // written inside its own parentheses, so no setting reaches the next one.
  std::vector<std::string> convert = {"convert", "-respect-parentheses"};
  unsigned seed = 1;
  for (const TBmpKind& kind : kinds) {
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{100, 50}, {7, 5}, {1, 1}, {33, 3}}) {
      const TSource source = RandomSource(width, height, kind.Colours, seed++);
      const std::string stem = std::string(kind.Name) + "_" + std::to_string(width) + "x" + std::to_string(height);
      WritePpm(folder / (stem + ".ppm"), source);
      const fs::path bmp = folder / (stem + ".bmp");
      convert.insert(convert.end(), {"(", (folder / (stem + ".ppm")).string()});
      convert.insert(convert.end(), kind.ConvertOptions.begin(), kind.ConvertOptions.end() - 1);
      convert.insert(convert.end(), {"-write", kind.ConvertOptions.back() + bmp.string(), ")"});
      made.push_back({&kind, source, bmp});
    }
  }
  convert.push_back("null:");
  const auto run = RunTool(convert);
  ASSERT_EQ(run.Code, 0) << run.Output;
  std::vector<fs::path> files;
  for (const TMade& m : made) files.push_back(m.File);
  MakeTopDown(files);
  std::vector<std::vector<fs::path>> checkedOf;
  std::vector<fs::path> allChecked;
  for (const TMade& m : made) {
    fs::path top = m.File;
    top.replace_filename(m.File.stem().string() + "_top.bmp");
    checkedOf.push_back({m.File});
    if (fs::exists(top)) checkedOf.back().push_back(top);
    allChecked.insert(allChecked.end(), checkedOf.back().begin(), checkedOf.back().end());
  }
  const std::vector<std::string> identified = IdentifyEach(allChecked);
  ASSERT_EQ(identified.size(), allChecked.size());
  size_t checkedIndex = 0;
  int topDown = 0, runLength = 0;
  for (size_t i = 0; i < made.size(); ++i) {
    const TMade& m = made[i];
    const std::vector<fs::path>& checked = checkedOf[i];
    if (checked.size() > 1) ++topDown;
    const std::string bytes = ReadAll(m.File);
    if (bytes[30] == 1 || bytes[30] == 2) ++runLength;
    for (const fs::path& file : checked) {
      SCOPED_TRACE(file.filename().string());
      EXPECT_EQ(SizeText(file), identified[checkedIndex++]);
      TBitmap bitmap;
      std::string error;
      ASSERT_TRUE(DecodeBmp(ReadAll(file), bitmap, &error)) << error;
      // (A one-pixel picture has one colour and is written with 1 bit.)
      if (m.Source.Width > 1) {
        EXPECT_EQ(bitmap.BitCount, m.Kind->Bits);
      }
      EXPECT_EQ(bitmap.Width, m.Source.Width);
      EXPECT_EQ(bitmap.Height, m.Source.Height);
      EXPECT_EQ(bitmap.Pixels, m.Source.Pixels);
      EXPECT_EQ(bitmap.Palette.empty(), bitmap.BitCount > 8);
    }
  }
  // Both row orders and ImageMagick's run-length files were among them.
  EXPECT_GT(topDown, 10);
  EXPECT_GT(runLength, 0);
}

TEST(DesignerPictures, JpegSizesAndPixelsAgreeWithLibjpegTurboTools) {
  const fs::path folder = qb::test::ScratchFolder("jpeg");
  const TSource source = RandomSource(37, 21, {}, 7);
  WritePpm(folder / "in.ppm", source);
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const fs::path jpeg = folder / (progressive ? "p.jpeg" : "b.JPG");
    std::vector<std::string> args = {"cjpeg", "-quality", "90"};
    if (progressive) args.push_back("-progressive");
    args.insert(args.end(), {"-outfile", jpeg.string(), (folder / "in.ppm").string()});
    ASSERT_EQ(RunTool(args).Code, 0);
    EXPECT_EQ(SizeText(jpeg), Identify(jpeg));
    EXPECT_EQ(SizeText(jpeg), "37 21");
    // The decoded pixels are what djpeg writes.
    ASSERT_EQ(RunTool({"djpeg", "-ppm", "-outfile", (folder / "out.ppm").string(), jpeg.string()}).Code, 0);
    const std::string ppm = ReadAll(folder / "out.ppm");
    const std::string pixels = ppm.substr(ppm.size() - 37 * 21 * 3);
    TPicture picture;
    std::string error;
    ASSERT_TRUE(LoadPictureFile(jpeg.string(), picture, &error)) << error;
    EXPECT_EQ(picture.FileBytes, ReadAll(jpeg));
    ASSERT_EQ(picture.Bitmap.Pixels.size(), 37u * 21u);
    EXPECT_EQ(picture.Bitmap.BitCount, 24);
    for (size_t i = 0; i < picture.Bitmap.Pixels.size(); ++i) {
      const uint32_t expected = uint8_t(pixels[i * 3]) | uint8_t(pixels[i * 3 + 1]) << 8 | uint8_t(pixels[i * 3 + 2]) << 16;
      ASSERT_EQ(picture.Bitmap.Pixels[i], expected) << i;
    }
  }
}

TEST(DesignerPictures, FilesThatAreNoPicturesGiveFalseAndNoSize) {
  const fs::path folder = qb::test::ScratchFolder("nopic");
  WriteAll(folder / "ba.bmp", "BA" + std::string(52, '\0'));
  // A JPEG whose first marker after the start of image is a start of scan.
  WriteAll(folder / "sos.jpg", std::string("\xFF\xD8\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 12));
  WriteAll(folder / "eoi.jpg", std::string("\xFF\xD8\xFF\xD9", 4));
  WriteAll(folder / "short.bmp", "BM\x36");
  WriteAll(folder / "empty.jpg", "");
  WriteAll(folder / "picture.png", "\x89PNG");
  for (const char* name : {"ba.bmp", "sos.jpg", "eoi.jpg", "short.bmp", "empty.jpg", "picture.png", "missing.bmp"})
    EXPECT_EQ(SizeText(folder / name), "false 0x0") << name;
  // A header size or bit count the reader does not know.
  std::string odd = "BM" + std::string(12, '\0') + std::string("\x29\0\0\0", 4) + std::string(36, '\0');
  WriteAll(folder / "odd.bmp", odd);
  EXPECT_EQ(SizeText(folder / "odd.bmp"), "false 0x0");
}

TEST(DesignerPictures, DamagedFilesNeverReadPastTheirEnd) {
  // Cut and mangled copies of real pictures: the readers say no or decode
  // something, and the sanitizers watch every read.
  const fs::path folder = qb::test::ScratchFolder("damaged");
  WritePpm(folder / "in.ppm", RandomSource(19, 11, ManyColours(30), 3));
  ASSERT_EQ(RunTool({"convert", "-respect-parentheses", "(", (folder / "in.ppm").string(), "-type", "Palette", "-write",
                     "BMP3:" + (folder / "a.bmp").string(), ")", "(", (folder / "in.ppm").string(), "-alpha", "set",
                     "-write", "BMP:" + (folder / "b.bmp").string(), ")", "null:"})
                .Code,
            0);
  ASSERT_EQ(RunTool({"cjpeg", "-progressive", "-outfile", (folder / "c.jpg").string(), (folder / "in.ppm").string()}).Code, 0);
  std::mt19937 random(11);
  for (const char* name : {"a.bmp", "b.bmp", "c.jpg"}) {
    const std::string whole = ReadAll(folder / name);
    const bool isBmp = name[2] == 'b';
    for (size_t cut = 0; cut < whole.size(); cut += 1 + cut / 16) {
      const std::string part = whole.substr(0, cut);
      TBitmap bitmap;
      const bool decoded = isBmp ? DecodeBmp(part, bitmap) : DecodeJpeg(part, bitmap);
      if (!decoded) {
        EXPECT_TRUE(bitmap.Pixels.empty() && bitmap.Width == 0);
      }
      WriteAll(folder / (std::string("cut_") + name), part);
      int32_t width = -1, height = -1;
      if (!GetImageFileSize((folder / (std::string("cut_") + name)).string(), width, height)) {
        EXPECT_TRUE(width == 0 && height == 0) << name << " cut at " << cut;
      }
    }
    for (int round = 0; round < 300; ++round) {
      std::string mangled = whole;
      for (int i = 0; i < 4; ++i) mangled[random() % mangled.size()] = char(random());
      TBitmap bitmap;
      const bool decoded = isBmp ? DecodeBmp(mangled, bitmap) : DecodeJpeg(mangled, bitmap);
      if (decoded) {
        EXPECT_EQ(bitmap.Pixels.size(), size_t(bitmap.Width) * size_t(bitmap.Height));
      }
    }
  }
  // Sizes that would need more memory than the picture could hold.
  std::string huge = ReadAll(folder / "a.bmp");
  huge[18] = '\xFF', huge[19] = '\xFF', huge[20] = '\xFF', huge[21] = '\x7F';
  TBitmap bitmap;
  EXPECT_FALSE(DecodeBmp(huge, bitmap));
}

}  // namespace
}  // namespace test_pictures
}  // namespace qb::designer::test
