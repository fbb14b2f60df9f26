/*
 * Measures text with Qt font metrics for the layout steps, in the font DrawerFont gives at scale
 * 1, so that measured sizes and drawn text come from the same font mapping.
 */
#include "designer/diagram/qt/qt_measurer.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include "designer/diagram/qt/qt_drawer.h"
#include "platform/qt/qt_text.h"

namespace qb::diagram {

namespace {

QString Measured(const std::string& text) {
  QString s = platform::AnsiToQString(text);
  // A CR LF pair becomes one line feed, so "A\r\nB" is measured as two lines with no stray
  // carriage return.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

}  // namespace

double TQtTextMeasurer::TextWidth(const TDiagramFont& font, const std::string& text) {
  return QFontMetricsF(DrawerFont(font)).horizontalAdvance(Measured(text));
}

double TQtTextMeasurer::TextHeight(const TDiagramFont& font) { return QFontMetricsF(DrawerFont(font)).height(); }

TTextBounds TQtTextMeasurer::MeasureText(const TDiagramFont& font, const std::string& text) {
  const QSizeF size = QFontMetricsF(DrawerFont(font)).size(0, Measured(text));
  return {0, 0, size.width(), size.height()};
}

bool TQtTextMeasurer::IsTrueTypeFont(const TDiagramFont& font) {
  const QFontInfo info(DrawerFont(font));
  return QFontDatabase::isScalable(info.family(), info.styleName());
}

}  // namespace qb::diagram
