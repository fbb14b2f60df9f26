// The image array of an 800 x 480 picture of 256 colours (8 bits a pixel)
// on an AVR board, as the resources generator writes it. The converter
// finds each pixel's palette index through a hash map; a reference that
// looks each pixel up in the list of palette texts, one entry after the
// other, is timed beside it and must give the same lines. Target: below
// 50 ms a picture.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "designer/core/image_convert.h"
#include "designer/core/project_pnra.h"

using namespace qb::designer;

namespace {

TBitmap MakePicture() {
  TBitmap bitmap;
  bitmap.Width = 800;
  bitmap.Height = 480;
  bitmap.BitCount = 8;
  for (uint32_t i = 0; i < 256; ++i) bitmap.Palette.push_back((i * 0x3F1D07u) & 0xF8FCF8u);
  for (int32_t y = 0; y < bitmap.Height; ++y)
    for (int32_t x = 0; x < bitmap.Width; ++x) bitmap.Pixels.push_back(bitmap.Palette[size_t(x * 7 + y * 13) % 256]);
  return bitmap;
}

// The data lines as a palette of decimal texts searched entry by entry
// gives them (the 8-bit path only).
TStringList Reference(const TBitmap& bitmap) {
  TStringList palette;
  for (int32_t x = 0; x < bitmap.Width && palette.size() < 256; ++x)
    for (int32_t y = 0; y < bitmap.Height && palette.size() < 256; ++y) {
      const std::string text = std::to_string(ColorToDisplayColor(bitmap.Pixel(x, y), false));
      bool known = false;
      for (const auto& entry : palette) known = known || entry == text;
      if (!known) palette.push_back(text);
    }
  TStringList lines;
  std::string line;
  int onLine = 0;
  char hex[8];
  for (int32_t y = 0; y < bitmap.Height; ++y)
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      const std::string text = std::to_string(ColorToDisplayColor(bitmap.Pixel(x, y), true));
      for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == text) {
          std::snprintf(hex, sizeof hex, "0x%02X,", unsigned(i));
          line += hex;
          if (++onLine == 25) lines.push_back(line), line.clear(), onLine = 0;
          break;
        }
    }
  lines.push_back(line);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (!it->empty()) {
      it->pop_back();
      break;
    }
  return lines;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
  TProjectPNRA project;
  project.Board()->Controller = "ILI9341_8bit";
  project.Board()->Architecture = _arAVR;
  ActiveDesignerProject = &project;
  const TBitmap bitmap = MakePicture();

  TStringList lines;
  const int runs = 10;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    lines.clear();
    BitmapToPixelArray(&bitmap, "picture", &lines);
  }
  const double ours = Milliseconds(std::chrono::steady_clock::now() - start) / runs;

  start = std::chrono::steady_clock::now();
  const TStringList reference = Reference(bitmap);
  const double linear = Milliseconds(std::chrono::steady_clock::now() - start);

  // Our data lines sit between the 260 header and palette lines and the two
  // closing lines.
  const TStringList data(lines.begin() + 260, lines.end() - 2);
  const bool same = data == reference;
  std::printf("BitmapToPixelArray 800x480, 256 colours: %.1f ms a picture (target below 50 ms)\n", ours);
  std::printf("palette texts searched entry by entry: %.1f ms (%.0f times as long)\n", linear, linear / ours);
  std::printf("data lines %s (%zu lines)\n", same ? "identical" : "DIFFER", data.size());
  ActiveDesignerProject = nullptr;
  return same && ours < 50 ? 0 : 1;
}
