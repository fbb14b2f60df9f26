// File names between Qt and the IDE's cores: the cores keep a file name as
// the file system's bytes (std::string), the windows as a QString.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

namespace qb::ide {

// A window's file name as the file system's bytes.
inline std::string Path8(const QString& name) { return QFile::encodeName(name).toStdString(); }

// A core's file name for a window.
inline QString QPath(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

}  // namespace qb::ide
