// The fixture of the FT8xx generator tests: the screen fixture's project,
// screens, stand-in widgets and recorded dialogs, on an FT8xx board whose
// project lies in a scratch folder, with the FT8xx BASIC generator on it;
// and the tiny picture files the tests write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "designer/generators/ft8xx/code_generator_ft800_basic.h"
#include "tests/support/widget_resources.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {

// A picture widget whose original size is the picture's.
class TSizedImage : public TImageStandIn {
 public:
  using TImageStandIn::TImageStandIn;
  int GetOriginalWidth() override { return Width_; }
  int GetOriginalHeight() override { return Height_; }
  int Width_ = 0, Height_ = 0;
};

// The board of an FT8xx fixture: the chip, the device and the pins.
struct TFt8xxSpec {
  std::string Chip = "FT800";
  std::string Device = "ATmega2560";
  std::vector<std::string> Pins = {"RST=PORTD.B0", "CS=PORTD.B1", "RST_DIRECTION=DDRD.B0", "CS_DIRECTION=DDRD.B1"};
  // The compiler folder whose Defs/<Device>.qbas declares the names taken;
  // empty: not checked.
  std::string CompilerFolder{};
};

inline TBoardSpec BoardSpecOf(const TFt8xxSpec& spec) {
  TBoardSpec b;
  b.Name = "Test_" + spec.Chip + "_480x272";
  b.Controller = spec.Chip;
  b.TouchController = "FT80x";
  b.Size = "480x272";
  b.Device = spec.Device;
  return b;
}

class TFt8xxFixture {
 public:
  explicit TFt8xxFixture(const TFt8xxSpec& spec = {}, IFontEngine* engine = nullptr)
      : Folder(qb::test::ScratchFolder("ft8xx")),
        Active(Project, BoardSpecOf(spec)),
        Context(olBasic, Dialogs,
                {[] { return std::string("01.02.2024 03:04:05"); }, engine != nullptr ? engine : &Fonts, {},
                 spec.CompilerFolder}),
        Generator((Prepare(spec), Context)) {
    // Images take their placeholder picture from the program's resources.
    qb::test::InstallSourceWidgetResources();
    Generator.SetScreens(&Screens);
    Generator.SetProjectFile(ProjectFile().string());
  }
  TFt8xxFixture(const TFt8xxFixture&) = delete;
  TFt8xxFixture& operator=(const TFt8xxFixture&) = delete;

  std::filesystem::path ProjectFile() const { return Folder / "Demo.qbpav"; }
  qb::designer::TBoard& Board() { return *Project.Board(); }

  TFixtureScreen& AddScreen(const std::string& name, bool isStatic = false) {
    auto screen = std::make_unique<TFixtureScreen>();
    screen->Name = name;
    screen->Static_ = isStatic;
    Screens.push_back(screen.get());
    Owned.push_back(std::move(screen));
    return *static_cast<TFixtureScreen*>(Owned.back().get());
  }
  // A widget of the object type (a stand-in of its class).
  TStandInWidget& AddWidget(TatDiagram& screen, const std::string& name, int type) {
    const int ram = IsStaticObjType(type) ? type - 1 : type;
    const bool hasConstant = IsStaticObjType(type) || IsStaticObjType(type + 1);
    auto& w = static_cast<TStandInWidget&>(screen.AddControl(std::make_unique<TStandInWidget>(
        std::string(ObjTypeClass(type)), TObjTypes(ram), hasConstant ? TObjTypes(ram + 1) : qb::designer::_otUnknown)));
    w.Name = name;
    w.Static = IsStaticObjType(type);
    return w;
  }
  // A text widget of the object type with a custom font.
  TTextStandIn& AddText(TatDiagram& screen, const std::string& name, int type, const std::string& font, int size,
                        uint8_t first = 32, uint8_t last = 127) {
    const int ram = IsStaticObjType(type) ? type - 1 : type;
    const bool hasConstant = IsStaticObjType(type) || IsStaticObjType(type + 1);
    auto& w = static_cast<TTextStandIn&>(screen.AddControl(std::make_unique<TTextStandIn>(
        std::string(ObjTypeClass(type)), TObjTypes(ram), hasConstant ? TObjTypes(ram + 1) : qb::designer::_otUnknown)));
    w.Name = name;
    w.Static = IsStaticObjType(type);
    w.SetFontName(font);
    w.SetFontSize(size);
    w.StartChar = first;
    w.EndChar = last;
    return w;
  }
  // A picture widget showing the file at its own size.
  TSizedImage& AddImage(TatDiagram& screen, const std::string& name, const std::filesystem::path& file, int width,
                        int height, bool isStatic = true) {
    auto& w = static_cast<TSizedImage&>(screen.AddControl(
        std::make_unique<TSizedImage>("TDgrImage", qb::designer::_otImage, qb::designer::_otStaticImage)));
    w.Name = name;
    w.Path = file.string();
    w.Static = isStatic;
    w.Width_ = width;
    w.Height_ = height;
    return w;
  }

  // The dialogs' contents joined, for searching.
  std::string Shown() const {
    std::string text;
    for (const auto& s : Dialogs.Shown) text += s.Instruction + " | " + s.Content + " | " + s.Detail + "\n";
    return text;
  }

  std::filesystem::path Folder;
  qb::designer::TProjectPNRA Project;
  TActiveProject Active;
  TRecordingDialogs Dialogs;
  TStubFontEngine Fonts;
  TGenerationContext Context;
  TScreenList Screens;
  ft8xx::TCodeGeneratorFT800_Basic Generator;

 private:
  // The board's FT8xx records and the project file in the scratch folder,
  // before the generator reads the board.
  void Prepare(const TFt8xxSpec& spec) {
    Project.SetFileName(ProjectFile().string());
    Board().CreateConfigs(true, true);
    if (auto* display = Board().GetFT800Parameters()) {
      display->Pins = spec.Pins;
      for (const char* pin : {"SPI_NO=1", "OSCILLATOR=INTERNAL", "SHARED_SPI_LINES=false"})
        display->Pins.push_back(pin);
      // The timing of a 480 x 272 panel.
      for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
               {"VSYNCH0", "0"},       {"VSYNCH1", "10"},     {"VOFFSET", "12"},
               {"VCYCLE", "292"},      {"HSYNCH0", "0"},      {"HSYNCH1", "41"},
               {"HOFFSET", "43"},      {"HCYCLE", "548"},     {"RENDER", "NORMAL"},
               {"SCANLINE", "0"},      {"ROTATE", "0"},       {"CLOCK_FREQUENCY", "48000000"},
               {"CLOCK_POLARITY", "RISE"}, {"CLOCK_PRESCALER", "5"}, {"CLOCK_SPREAD", "ENABLED"},
               {"BACKLIGHT_FREQUENCY", "250"}, {"BACKLIGHT_INTENSITY", "128"}})
        display->SetParameter(key, value);
    }
    if (auto* touch = Board().GetTPFT800Config()) {
      touch->TouchModeResistive = touch->TouchModeCapacitive = "CONTINUOUS";
      touch->TouchAdcMode = "DIFFERENTIAL";
      touch->TouchCharge = "6000";
      touch->TouchSettle = "3";
      touch->TouchOversample = "7";
      touch->TouchThreshold = "1200";
      touch->TouchOperationMode = "COMPATIBILITY(SINGLE-TOUCH)";
      touch->Transform = {"34470", "-392", "-965088", "-282", "-18860", "17785136"};
    }
  }
  std::vector<std::unique_ptr<TatDiagram>> Owned;
};

// ---- picture files --------------------------------------------------------------------------

inline void Put16(std::string& b, uint32_t v) {
  b += char(v & 0xFF);
  b += char(v >> 8 & 0xFF);
}
inline void Put32(std::string& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A BMP with a 40-byte header; the palette's entries as 0xRRGGBB, pixels
// all 0.
inline std::string BmpBytes(int width, int height, int bitCount, const std::vector<uint32_t>& palette = {}) {
  const uint32_t stride = ((uint32_t(width) * uint32_t(bitCount) + 31) / 32) * 4;
  const uint32_t offset = 14 + 40 + 4 * uint32_t(palette.size());
  const uint32_t size = offset + stride * uint32_t(height);
  std::string b = "BM";
  Put32(b, size);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, uint32_t(width));
  Put32(b, uint32_t(height));
  Put16(b, 1);
  Put16(b, uint16_t(bitCount));
  Put32(b, 0);
  Put32(b, stride * uint32_t(height));
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, uint32_t(palette.size()));
  Put32(b, 0);
  for (uint32_t c : palette) {
    b += char(c & 0xFF);
    b += char(c >> 8 & 0xFF);
    b += char(c >> 16 & 0xFF);
    b += char(0);
  }
  b.append(stride * uint32_t(height), '\0');
  return b;
}

// The head of a JPEG file (start of image, a baseline frame header of
// width x height, three components), filled up to `total` bytes.
inline std::string JpegHead(int width, int height, size_t total) {
  std::string b = "\xFF\xD8\xFF\xC0";
  b += std::string("\x00\x11\x08", 3);
  Put16(b, 0);
  b[b.size() - 2] = char(height >> 8), b[b.size() - 1] = char(height & 0xFF);
  b += char(width >> 8);
  b += char(width & 0xFF);
  b += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  if (b.size() < total) b.append(total - b.size(), '\0');
  return b;
}

}  // namespace qb::generators::test
