#include "platform/qt/qt_file_names.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include "platform/qt/qt_text.h"

namespace qb::platform {

QString FileNameToQString(std::string_view name) {
  return QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())));
}

std::string QStringToFileName(const QString& name) { return QFile::encodeName(name).toStdString(); }

QString MessageToQString(std::string_view text) {
  bool wide = false;
  for (unsigned char c : text) wide = wide || c >= 0x80;
  if (wide) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    if (!utf8.hasError()) return decoded;
  }
  return AnsiToQString(text);
}

}  // namespace qb::platform
