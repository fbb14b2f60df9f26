// Whole-file writes from the window side: the same replace-whole write as
// WriteFileReplacing (platform/paths.h), for names and contents held in Qt's
// types. A name is the file name's bytes as the system keeps them
// (QFile::encodeName).
#pragma once

#include <QByteArray>
#include <QString>

class QImage;

namespace qb::platform {

// False when the file could not be written whole; the old file then stays as
// it was and `error` (when given) gets the system's reason.
bool WriteBytesReplacing(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

// The image in the named format ("PNG", "BMP") written the same way.
bool SaveImageReplacing(const QImage& image, const QString& fileName, const char* format,
                        QString* error = nullptr);

}  // namespace qb::platform
