// File names between Qt and the IDE's cores: the cores keep a file name as
// the file system's bytes (std::string), the windows as a QString.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

#include "platform/qt/qt_file_names.h"

namespace qb::ide {

// A window's file name as the file system's bytes.
inline std::string Path8(const QString& name) { return platform::QStringToFileName(name); }

// A core's file name for a window.
inline QString QPath(const std::string& name) { return platform::FileNameToQString(name); }

// A message for a window that may hold file names: texts are 8-bit code
// page, but file names are the file system's bytes (UTF-8), so a text that
// reads as UTF-8 with letters beyond ASCII shows so.
inline QString TextForWindow(const std::string& text) { return platform::MessageToQString(text); }

}  // namespace qb::ide
