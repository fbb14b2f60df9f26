// File names at the Qt boundary. On Linux a file name is the file system's
// bytes: cores keep them in std::string as they are, windows show them as
// the locale decodes them (UTF-8) and hand them back encoded the same way,
// so a name with letters beyond ASCII reaches the file system and child
// programs unchanged. A byte that is not part of a UTF-8 letter (a name
// written in another code page) becomes the lone UTF-16 unit 0xDC00 + byte,
// which the way back turns into that byte again: every name the file system
// holds comes back byte for byte. Such a QString is for the windows and the
// way back only; Qt's own file classes would not find that file. The code
// page conversions of qt_text.h are for the contents of files, never for
// their names.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace qb::platform {

QString FileNameToQString(std::string_view name);
std::string QStringToFileName(const QString& name);

// What the file system holds under a window's file name (one made by
// FileNameToQString), looked up by its bytes: Qt's own file classes would
// miss a name that is not UTF-8. The name is taken exactly as it is (no
// lookup without regard to case); a symbolic link counts as what it names.
enum class TFileNameKind { None, RegularFile, Folder, Other };
TFileNameKind FileNameKind(const QString& name);
// Anything but a folder: a regular file, a FIFO, a device, a socket.
bool FileNameExists(const QString& name);
bool IsFolderName(const QString& name);
// Why a window's file name, taken exactly as it is, names no file to open,
// in the read helper's words: "File 'x' does not exist", "File 'x' is not a
// regular file (folder)", "File 'x' cannot be read: File name too long".
// Empty when it names anything but a folder (what is then not a regular
// file is refused by its reader, which says so).
QString FileNameProblem(const QString& name);

// The whole of a file named by a window's file name, through the one read
// helper (ReadFileBytes): what is not a regular file is refused before it
// is read, and so is a file of more than `maxBytes` bytes. False with the
// reason, naming the file, in `error` (when given); `bytes` is then left as
// it was.
bool ReadNamedFile(const QString& name, QByteArray& bytes, uint64_t maxBytes, QString* error = nullptr);

// The process's working folder as a window's file name.
QString CurrentFolderName();

// A message in the code page that may hold file names: a text that reads as
// UTF-8 with letters beyond ASCII is shown so, any other as the code page.
QString MessageToQString(std::string_view text);

}  // namespace qb::platform
