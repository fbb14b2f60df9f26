/*
 * Vets a target by its kind and, when it passes, hands it to the desktop. Launch runs Check first,
 * shows a non-empty reason as an error and stops there; a local file then also needs a Yes from
 * the user before FOpener gets the target. Check uses neither the dialogs nor the opener, so it
 * can be called alone to learn whether a target would be refused. Local names are normalised in
 * the same way for the check and for the opening, so both steps speak of the same path.
 */
#include "ide/common/launcher.h"

#include <sys/stat.h>

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "ide/common/dialogs.h"
#include "platform/paths.h"
#include "platform/qt/qt_file_names.h"

namespace qb::ide {

namespace {

// Endings of files that a desktop handler would run rather than show.
const char* const kRunnableExtensions[] = {
    "desktop", "sh",  "bash", "zsh",  "csh",  "ksh", "fish",   "py",  "pyw", "pl",  "rb",  "php",
    "lua",     "tcl", "js",   "mjs",  "jar",  "exe", "com",    "bat", "cmd", "msi", "ps1", "vbs",
    "wsf",     "run", "bin",  "appimage", "deb", "rpm", "flatpakref", "command", "scr", "pif"};

QString LocalName(const QString& target) {
  QString name = target;
  name.replace('\\', '/');
  return name;
}

}  // namespace

bool TDesktopOpener::Open(TLaunchKind kind, const QString& target) {
  if (kind == TLaunchKind::WebAddress) return QDesktopServices::openUrl(QUrl(target, QUrl::StrictMode));
  return QDesktopServices::openUrl(QUrl::fromLocalFile(LocalName(target)));
}

QString TLauncher::Check(TLaunchKind kind, const QString& target) {
  if (target.trimmed().isEmpty()) return "No target given.";
  switch (kind) {
    case TLaunchKind::WebAddress: {
      // Trimmed here and again in Launch, so surrounding blanks neither fail the strict parse nor
      // reach the opener.
      const QUrl url(target.trimmed(), QUrl::StrictMode);
      const QString scheme = url.scheme().toLower();
      if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
        return "Only http and https addresses are opened as web addresses.";
      return QString();
    }
    case TLaunchKind::LocalFile: {
      const QString name = LocalName(target);
      struct stat st {};
      const std::string native = platform::QStringToFileName(name);
      if (::stat(native.c_str(), &st) != 0) return "The file does not exist.";
      if (!S_ISREG(st.st_mode)) return "This is not a regular file.";
      // One exec bit of owner, group or others is enough: mode 0644 passes, 0744 is refused. stat
      // follows symbolic links, so the mode is that of the link's target.
      if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return "The file is a program and is not opened.";
      // suffix() takes what follows the last dot, lowered here to match the table: "Setup.EXE"
      // gives "exe", "a.sh.txt" gives "txt".
      const QString suffix = QFileInfo(name).suffix().toLower();
      for (const char* ext : kRunnableExtensions)
        if (suffix == QLatin1String(ext)) return "The file is a program or script and is not opened.";
      std::string head;
      if (platform::ReadFileHead(native, head, 2) && head == "#!") return "The file is a script and is not opened.";
      return QString();
    }
    case TLaunchKind::Folder: {
      struct stat st {};
      const std::string native = platform::QStringToFileName(LocalName(target));
      if (::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "The folder does not exist.";
      return QString();
    }
  }
  // Reached only by a value outside the three enumerators, as each case returns.
  return "Unknown target kind.";
}

TLaunchResult TLauncher::Launch(TLaunchKind kind, const QString& target) {
  const QString reason = Check(kind, target);
  if (!reason.isEmpty()) {
    FDialogs.ShowError("Cannot open \"" + target + "\"", reason, QString());
    return TLaunchResult::Refused;
  }
  QString t = kind == TLaunchKind::WebAddress ? target.trimmed() : LocalName(target);
  // Asked only after Check has passed; an answer other than idYes ends in Declined without calling
  // the opener.
  if (kind == TLaunchKind::LocalFile &&
      FDialogs.ConfirmYesNo("Open this file with its associated program?", t, QString()) != idYes)
    return TLaunchResult::Declined;
  if (!FOpener.Open(kind, t)) {
    FDialogs.ShowError("Cannot open \"" + target + "\"", "The desktop has no program for it.", QString());
    return TLaunchResult::Failed;
  }
  return TLaunchResult::Opened;
}

}  // namespace qb::ide
