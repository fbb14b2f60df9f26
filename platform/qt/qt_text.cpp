#include "platform/qt/qt_text.h"

#include <QList>

#include "platform/text.h"

namespace qb::platform {

QString AnsiToQString(std::string_view text) {
  QString out;
  out.reserve(qsizetype(text.size()));
  for (char c : text) {
    char32_t cp = Cp1252ToCodePoint(static_cast<unsigned char>(c));
    // Every code point of the code page lies in the basic plane.
    out.append(QChar(char16_t(cp)));
  }
  return out;
}

std::string QStringToAnsi(const QString& text, char replacement) {
  std::string out;
  out.reserve(size_t(text.size()));
  for (char32_t cp : text.toUcs4()) {
    unsigned char b = 0;
    out.push_back(CodePointToCp1252(cp, b) ? char(b) : replacement);
  }
  return out;
}

}  // namespace qb::platform
