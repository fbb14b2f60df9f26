// The builder of the binary resource file that generations use: hands the
// fonts and pictures of a generation to TResource with the settings of the
// active designer project and its board.
#pragma once

#include <cstdint>
#include <string>

#include "designer/generators/resources.h"

namespace qb::generators {

class TResourceBuilder : public IResourceBuilder {
 public:
  explicit TResourceBuilder(uint8_t language = olBasic) : FLanguage(language) {}
  // Fonts with their identifier and glyph table; pictures with their
  // identifier and the picture file of their first widget (resolved against
  // the project folder). An empty result is success.
  std::string Generate(const TFontList& fonts, const TMyImageList& images, TStringList& moduleLines,
                       TStringList& headerLines, std::string& stream) override;
  // Pixels of palette bitmaps that the last build left out because the
  // palette lacks their colour.
  int64_t LeftOutPixels() const { return FLeftOutPixels; }

 private:
  uint8_t FLanguage;
  int64_t FLeftOutPixels = 0;
};

}  // namespace qb::generators
