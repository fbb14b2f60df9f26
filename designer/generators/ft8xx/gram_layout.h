// The graphics-RAM layout of the FT8xx generators: screen by screen, where
// the static pictures and the glyph tables of the custom fonts lie in the
// display chip's memory, and which bitmap handle each custom font takes.
//
// Every screen's layout starts at address 0 (the program reloads a screen's
// resources when it shows the screen): pictures first, in diagram order,
// then the fonts of static text objects, then those of RAM text objects,
// which get a handle but no address (the program allocates them at run
// time). The highest end address of the static resources is the screen's
// static resource size: the start of the memory the program may allocate.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "designer/generators/code_generator_abstract.h"

namespace qb::generators::ft8xx {

// One placed resource: the object it belongs to (not owned), its address
// in graphics RAM (0 when none was given) and its size in bytes.
struct TFT800GRamInfoItem {
  virtual ~TFT800GRamInfoItem() = default;
  TCustomDiagramBlock* Control = nullptr;
  uint32_t Address = 0;
  uint32_t Size = 0;
};

// A font's item adds its bitmap handle on the screen: 1..14, 0 for the
// fifteenth and every further custom font of the screen.
struct TFontFT800GRamInfoItem : TFT800GRamInfoItem {
  uint32_t Handle = 0;
};

// The handles a screen can give to custom fonts.
inline constexpr uint32_t kMaxFontHandle = 14;

class TFT800GRamInfoList {
 public:
  // The layout of the generator's screens over its font list (both read
  // when a screen is computed). Problems with a picture file are reported
  // through the generator's dialogs.
  explicit TFT800GRamInfoList(const TCodeGeneratorAbstract& generator);

  // Lays one screen out for the set of object types whose objects occupy
  // graphics RAM, appending its items (the items of earlier screens stay),
  // and records the screen's static resource size (also in a published
  // StaticResourceSize of the screen, when it has one). Nothing for no
  // screen.
  void Compute(TatDiagram* screen, const TObjTypeSet& types);

  // The first item of the control (of any kind), or null.
  const TFT800GRamInfoItem* FindItem(const TCustomDiagramBlock* control) const;
  // The first item of the control when it is a font item, or null.
  const TFontFT800GRamInfoItem* FindFontItem(const TCustomDiagramBlock* control) const;
  // The last computed screen uses no custom font.
  bool NoFonts() const { return FontNames.empty(); }
  // The static resource size of a computed screen (0 for any other).
  uint32_t StaticResourceSize(const TatDiagram* screen) const;
  // The font identifiers of the last computed screen, in handle order.
  const std::vector<std::string>& ScreenFontNames() const { return FontNames; }

  const std::vector<std::unique_ptr<TFT800GRamInfoItem>>& Items() const { return FItems; }
  uint32_t StaticSize = 0;

  // The glyph table size of a text object's custom font: the identifier's
  // trailing "<width>x<height>" (width raised to a multiple of 8), one bit
  // per pixel for every character from StartChar to EndChar, plus the 152
  // bytes of the font's header block. 0 without the text capability.
  uint32_t FontGRamSize(TCustomDiagramBlock* control) const;
  // The size in graphics RAM of the picture a widget shows under `path`
  // (WidgetPictureBytes: its file, else the picture it holds) for `pixels`
  // pixels (the widget's width x height): BMP by its bit count (a paletted
  // BMP with a colour entry that is not grey counts as 16-bit), JPEG by its
  // size. 0, after a dialog naming the file, for a picture that cannot be
  // read, a damaged header, or another format.
  uint32_t PictureGRamSize(const std::string& path, int64_t pixels, const TCustomDiagramBlock* control) const;

 private:
  void PlaceImage(TCustomDiagramBlock* control);
  void PlaceFont(TCustomDiagramBlock* control, int type);
  std::string FontNameOf(TCustomDiagramBlock* control) const;
  // The first text object (screens in order, then the resource screen)
  // whose font is that of the font list's entry; null when none.
  TCustomDiagramBlock* FontOwner(size_t entry) const;
  void ReportPicture(const std::string& path, const std::string& owner, const std::string& why) const;

  const TCodeGeneratorAbstract& Generator;
  std::vector<std::unique_ptr<TFT800GRamInfoItem>> FItems;
  size_t ScreenStart = 0;  // the first item of the current screen
  std::vector<std::string> ImageFiles;
  std::vector<std::string> FontNames;
  uint32_t NextFontAddress = 0;
  uint32_t NextImageAddress = 0;
  std::map<const TatDiagram*, uint32_t> ScreenSizes;
};

// value raised to a multiple of 4.
uint32_t AlignUp(uint32_t value);

}  // namespace qb::generators::ft8xx
