// The text measurer a block's layout step asks for text sizes. The drawing
// side supplies one over real fonts; FixedWidthMeasurer is the fake for
// tests and headless tools.
#pragma once

#include <string>

namespace qb::diagram {

class TDiagramFont;

// The rectangle a measured text takes, from the layout's origin.
struct TTextBounds {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The width of one line and the height of a line of the font (the plain
  // canvas's text width and height).
  virtual double TextWidth(const TDiagramFont& font, const std::string& text) = 0;
  virtual double TextHeight(const TDiagramFont& font) = 0;
  // The bounds of the text (line breaks included) laid out from (0, 0) in an
  // unbounded rectangle (the smooth drawer's measuring).
  virtual TTextBounds MeasureText(const TDiagramFont& font, const std::string& text) {
    return {0, 0, TextWidth(font, text), TextHeight(font)};
  }
  // Whether the font is an outline font that scales to any size.
  virtual bool IsTrueTypeFont(const TDiagramFont&) { return true; }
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
