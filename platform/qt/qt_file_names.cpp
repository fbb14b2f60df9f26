/*
 * Converts file names between raw bytes and QString without loss, and looks files up by those
 * bytes. Utf8Sequence decides what becomes a letter and what becomes an escaped byte, and
 * QStringToFileName undoes exactly that choice, so the two must change together. The lookups and
 * ReadNamedFile turn the window's name back into bytes before they reach the file system.
 * FileNameProblem and ReadNamedFile put a failure into a TReadError, whose text comes back through
 * MessageToQString.
 */
#include "platform/qt/qt_file_names.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/paths.h"
#include "platform/qt/qt_text.h"

namespace qb::platform {

namespace {

// The length of the UTF-8 sequence at `at` (1 to 4) with its letter, or 0
// when the bytes there are no valid sequence (a stray or missing follow-on
// byte, a long form, a surrogate, a letter beyond U+10FFFF).
size_t Utf8Sequence(std::string_view s, size_t at, char32_t& letter) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    letter = lead;
    return 1;
  }
  size_t length;
  char32_t low, high;  // the range the letter must lie in
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, letter = lead & 0x1F, low = 0x80, high = 0x7FF;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, letter = lead & 0x0F, low = 0x800, high = 0xFFFF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, letter = lead & 0x07, low = 0x10000, high = 0x10FFFF;
  } else {
    return 0;
  }
  if (at + length > s.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    letter = (letter << 6) | (byte(at + i) & 0x3F);
  }
  // E0 80 AF, for example, adds up to 0x2F, below the 0x800 minimum, and is refused. Surrogates
  // must be refused too: otherwise ED B3 A9 would decode to 0xDCE9, the unit that stands for a
  // lone byte E9, and the way back would give one byte for three.
  if (letter < low || letter > high || (letter >= 0xD800 && letter <= 0xDFFF)) return 0;
  return length;
}

constexpr char16_t kEscapedByte = 0xDC00;

}  // namespace

QString FileNameToQString(std::string_view name) {
  QString text;
  text.reserve(qsizetype(name.size()));
  for (size_t at = 0; at < name.size();) {
    char32_t letter = 0;
    if (const size_t length = Utf8Sequence(name, at, letter)) {
      text.append(QString::fromUcs4(&letter, 1));
      at += length;
    } else {
      // Only one byte is taken, so the next may still start a letter: E9 41 becomes 0xDCE9 and
      // then A.
      text.append(QChar(char16_t(kEscapedByte + static_cast<unsigned char>(name[at++]))));
    }
  }
  return text;
}

std::string QStringToFileName(const QString& name) {
  std::string bytes;
  bytes.reserve(size_t(name.size()));
  qsizetype run = 0;  // start of the letters not yet encoded
  const auto flush = [&](qsizetype end) {
    if (end > run) bytes += name.mid(run, end - run).toUtf8().toStdString();
  };
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i].unicode();
    // The second half of a surrogate pair can fall in the same range: U+1F4E9 is D83D DCE9, and
    // its DCE9 must stay with its letter instead of becoming byte E9.
    const bool paired = i > 0 && name[i - 1].isHighSurrogate();
    if (unit >= kEscapedByte + 0x80 && unit <= kEscapedByte + 0xFF && !paired) {
      flush(i);
      bytes += char(unit - kEscapedByte);
      run = i + 1;
    }
  }
  flush(name.size());
  return bytes;
}

TFileNameKind FileNameKind(const QString& name) {
  struct stat st {};
  if (name.isEmpty() || ::stat(QStringToFileName(name).c_str(), &st) != 0) return TFileNameKind::None;
  if (S_ISREG(st.st_mode)) return TFileNameKind::RegularFile;
  if (S_ISDIR(st.st_mode)) return TFileNameKind::Folder;
  return TFileNameKind::Other;
}

bool FileNameExists(const QString& name) {
  const TFileNameKind kind = FileNameKind(name);
  return kind == TFileNameKind::RegularFile || kind == TFileNameKind::Other;
}

bool IsFolderName(const QString& name) { return FileNameKind(name) == TFileNameKind::Folder; }

QString FileNameProblem(const QString& name) {
  TReadError why;
  why.Name = QStringToFileName(name);
  struct stat st {};
  // An empty name skips stat, and the next branch tests for it before errno, so errno is read only
  // after a stat that failed.
  if (!why.Name.empty() && ::stat(why.Name.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return QString();
    why.Failure = TReadFailure::NotRegular;
    why.Kind = "folder";
  } else if (why.Name.empty() || errno == ENOENT || errno == ENOTDIR) {
    why.Failure = TReadFailure::Missing;
  } else {
    why.Failure = TReadFailure::Unreadable;
    why.Errno = errno;
  }
  return MessageToQString(ReadErrorText(why));
}

bool ReadNamedFile(const QString& name, QByteArray& bytes, uint64_t maxBytes, QString* error) {
  std::string content;
  TReadError why;
  if (!ReadFileBytes(QStringToFileName(name), content, maxBytes, &why)) {
    if (error) *error = MessageToQString(ReadErrorText(why));
    return false;
  }
  bytes = QByteArray::fromStdString(content);
  return true;
}

QString CurrentFolderName() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (!::getcwd(buffer.data(), buffer.size())) return QString();
  return FileNameToQString(buffer.data());
}

QString MessageToQString(std::string_view text) {
  bool wide = false;
  for (unsigned char c : text) wide = wide || c >= 0x80;
  if (wide) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    // One invalid sequence sends the whole text to the code page, so a valid C3 A9 elsewhere in it
    // then shows as two characters.
    if (!utf8.hasError()) return decoded;
  }
  return AnsiToQString(text);
}

}  // namespace qb::platform
