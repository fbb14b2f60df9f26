// Kept apart from the painting code: the colour helpers of platform/qt and
// the highlighter base both name their colour type in the same namespace.
#include "ide/editor/view/view_colors.h"

#include "platform/qt/colors.h"

namespace qb::ide::editor {

QColor SynQColor(TSynColor color, const QPalette& palette) {
  return platform::ColorToQColor(static_cast<platform::TColor>(color), palette);
}

TSynColor SynColorOf(const QColor& color) { return static_cast<TSynColor>(platform::QColorToColor(color)); }

}  // namespace qb::ide::editor
