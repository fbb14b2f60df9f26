// The text measurer over real fonts (QFontMetricsF), for the blocks' layout
// steps and the caption measuring.
#pragma once

#include "designer/diagram/text_measurer.h"

namespace qb::diagram {

class TQtTextMeasurer : public TextMeasurer {
 public:
  double TextWidth(const TDiagramFont& font, const std::string& text) override;
  double TextHeight(const TDiagramFont& font) override;
  // The size of the laid-out text from (0, 0), every line break honoured.
  TTextBounds MeasureText(const TDiagramFont& font, const std::string& text) override;
  // Whether the font that Qt picks for it is scalable.
  bool IsTrueTypeFont(const TDiagramFont& font) override;
};

}  // namespace qb::diagram
