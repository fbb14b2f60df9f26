/*
 * Converts view colours to and from QColor and derives the caret line's text colour from its
 * background.
 */
#include "ide/editor/view/view_colors.h"

#include "platform/qt/colors.h"

namespace qb::ide::editor {

QColor SynQColor(TSynColor color, const QPalette& palette) { return platform::ColorToQColor(color, palette); }

TSynColor SynColorOf(const QColor& color) { return platform::QColorToColor(color); }

TSynColor ActiveLineTextColor(TSynColor background, const QPalette& palette) {
  const QColor line = SynQColor(background, palette);
  // A background of clNone gives an invalid QColor and counts as light, so the result is navy.
  return line.isValid() && line.lightness() < 128 ? syncolor::clNone : syncolor::clNavy;
}

}  // namespace qb::ide::editor
