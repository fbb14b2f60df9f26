// The one way the IDE opens anything outside itself. Every caller names
// the kind of target; a target that does not fit its kind is refused and
// reported. Nothing is ever run as a program: a web address goes to the
// browser, a document to the desktop's handler for its type (after the
// user confirmed), a folder to the file manager.
#pragma once

#include <QString>
#include <vector>

namespace qb::ide {

class IDialogs;

enum class TLaunchKind { WebAddress, LocalFile, Folder };

enum class TLaunchResult { Opened, Refused, Declined, Failed };

// What actually hands a checked target to the desktop.
class IDesktopOpener {
 public:
  virtual ~IDesktopOpener() = default;
  virtual bool Open(TLaunchKind kind, const QString& target) = 0;
};

// The desktop's handlers (QDesktopServices).
class TDesktopOpener : public IDesktopOpener {
 public:
  bool Open(TLaunchKind kind, const QString& target) override;
};

// Records kind and target of every call; answers with `Succeeds`.
class TRecordingOpener : public IDesktopOpener {
 public:
  struct TCall {
    TLaunchKind Kind;
    QString Target;
  };
  bool Open(TLaunchKind kind, const QString& target) override {
    Calls.push_back({kind, target});
    return Succeeds;
  }
  std::vector<TCall> Calls;
  bool Succeeds = true;
};

class TLauncher {
 public:
  TLauncher(IDialogs& dialogs, IDesktopOpener& opener) : FDialogs(dialogs), FOpener(opener) {}

  // WebAddress: an http or https address with a host. LocalFile: an
  // existing regular file that is not executable (no exec bit, no
  // ".desktop", no script), opened only when the user says Yes. Folder: an
  // existing folder. Refusals and failures are shown through the dialogs.
  TLaunchResult Launch(TLaunchKind kind, const QString& target);

  // The reason a target does not fit its kind; empty when it fits.
  static QString Check(TLaunchKind kind, const QString& target);

 private:
  IDialogs& FDialogs;
  IDesktopOpener& FOpener;
};

}  // namespace qb::ide
