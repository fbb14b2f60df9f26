// The text measurer a block's layout step asks for text sizes. The drawing
// side supplies one over real fonts; FixedWidthMeasurer is the fake for
// tests and headless tools.
#pragma once

#include <string>

namespace qb::diagram {

class TDiagramFont;

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual double TextWidth(const TDiagramFont& font, const std::string& text) = 0;
  virtual double TextHeight(const TDiagramFont& font) = 0;
};

// Every character is CharWidth wide and a line LineHeight high, whatever
// the font.
class FixedWidthMeasurer : public TextMeasurer {
 public:
  FixedWidthMeasurer(double charWidth = 6, double lineHeight = 10) : CharWidth(charWidth), LineHeight(lineHeight) {}
  double TextWidth(const TDiagramFont&, const std::string& text) override { return CharWidth * double(text.size()); }
  double TextHeight(const TDiagramFont&) override { return LineHeight; }
  double CharWidth, LineHeight;
};

}  // namespace qb::diagram
