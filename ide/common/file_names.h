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

// A message with every run of more than 100 letters without a blank (a
// file name wider than a message box) cut in its middle: its first 60 and
// last 40 letters stay, joined by "...".
inline QString ShortenedForWindow(const QString& text) {
  constexpr qsizetype kLongest = 100, kHead = 60, kTail = 40;
  QString out;
  qsizetype run = 0;  // start of the run of letters without a blank
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !text[i].isSpace()) continue;
    const qsizetype length = i - run;
    if (length > kLongest) {
      // A letter of two UTF-16 units is kept whole.
      const qsizetype head = text[run + kHead - 1].isHighSurrogate() ? kHead + 1 : kHead;
      const qsizetype tail = text[i - kTail].isLowSurrogate() ? kTail + 1 : kTail;
      out += text.mid(run, head) + "..." + text.mid(i - tail, tail);
    } else {
      out += text.mid(run, length);
    }
    if (i < text.size()) out += text[i];
    run = i + 1;
  }
  return out;
}

}  // namespace qb::ide
