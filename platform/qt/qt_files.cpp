/*
 * Writes whole files for the windows: SaveImageReplacing encodes an image and hands the finished
 * bytes to WriteBytesReplacing, which turns the name into bytes and reports the system's reason on
 * failure.
 */
#include "platform/qt/qt_files.h"

#include <QBuffer>
#include <QImage>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/qt/qt_file_names.h"

namespace qb::platform {

bool WriteBytesReplacing(const QString& fileName, const QByteArray& bytes, QString* error) {
  if (WriteFileReplacing(QStringToFileName(fileName), std::string_view(bytes.constData(), size_t(bytes.size()))))
    return true;
  if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
  return false;
}

bool SaveImageReplacing(const QImage& image, const QString& fileName, const char* format, QString* error) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoding goes to memory, so a null image or a failed encoder returns before the file is
  // touched.
  if (image.isNull() || !image.save(&buffer, format)) {
    if (error) *error = QStringLiteral("The image cannot be encoded as %1.").arg(QString::fromLatin1(format));
    return false;
  }
  return WriteBytesReplacing(fileName, bytes, error);
}

}  // namespace qb::platform
