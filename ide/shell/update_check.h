// The update check and the downloads of the start page. The update
// information is a small INI text of our own at the address [UPDATE_URL]
// URL of "UpdateVersion.ini":
//   [UPDATE]
//   Version=7.1.0.0
//   Date=2026-11-30
//   Page=https://...        (optional: where the new version is described)
// The check only reports: an available update is offered as a web page the
// browser opens; nothing is ever downloaded to be run. The software-links
// file and the news feed lie beside the update information on the same
// server; with no update address there is nothing to fetch.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QSystemTrayIcon;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace qb::ide {

// ---- downloads ---------------------------------------------------------------

enum class TFetchStatus { Ok, NotOnline, ServerError, TooLarge, BadAddress };

// The largest file any of the IDE's downloads may have.
inline constexpr qint64 kMaxDownloadBytes = 4 * 1024 * 1024;
inline constexpr int kDownloadTimeoutMs = 15000;

// Fetches an http or https address, waiting for the end (window messages
// are processed meanwhile). A host that cannot be reached or a stalled
// transfer is NotOnline; an HTTP error status is ServerError; a body over
// `maxBytes` is abandoned as TooLarge.
TFetchStatus FetchUrl(const QString& url, QByteArray& body, int timeoutMs = kDownloadTimeoutMs,
                      qint64 maxBytes = kMaxDownloadBytes);
// The same into a file (written whole or not at all); true on success. A
// failed download removes an older copy of the file, so a later reader
// never takes a stale one for the fresh download.
bool FetchUrlToFile(const QString& url, const QString& fileName, int timeoutMs = kDownloadTimeoutMs,
                    qint64 maxBytes = kMaxDownloadBytes);
// A file that lies in the same folder of the server as `baseUrl`; empty
// when `baseUrl` is empty or no http(s) address.
QString SiblingUrl(const QString& baseUrl, const QString& fileName);

// ---- the update information ----------------------------------------------------

struct TUpdateInfo {
  QString Version, Date, Page;
};
// False when the text holds no [UPDATE] Version.
bool ParseUpdateInfo(const QByteArray& text, TUpdateInfo& info);
// Compares dotted version numbers part by part (missing parts are 0):
// negative, 0 or positive.
int CompareVersions(const QString& a, const QString& b);
// Breaks the text at blanks, tabs and hyphens so that no line is longer
// than `columns` (a longer word stays whole); lines are joined by CR LF.
// Existing CR LF breaks are kept.
QString WrapText(const QString& text, int columns = 40);

enum class TUpdateEvent { Available, NoUpdate, NotOnline, DownloadError, UpdateError };

struct TUpdateResult {
  TUpdateEvent Event = TUpdateEvent::NotOnline;
  TUpdateInfo Info;
};
// One check against the address: the installed version is compared with
// the server's.
TUpdateResult CheckForUpdate(const QString& url, const QString& installedVersion);

// The message of each outcome as the update window shows it.
QString UpdateMessage(const TUpdateResult& result);

// ---- the update window ----------------------------------------------------------

// The small window that rises from the bottom right corner of the screen.
// Mode 1: the check at start-up (a result without news stays invisible);
// mode 0: the check the menu asked for.
class TfrmUpdate : public QWidget {
  Q_OBJECT
 public:
  struct TSetup {
    int Mode = 0;
    QString Url;               // empty: no address, nothing is asked
    QString InstalledVersion;  // compared with the server's
    QString ApplicationName;
    // Opens a web page (the launcher); "Yes" hands it the update's page.
    std::function<void(const QString&)> OpenWebPage;
    QString ProductPage;  // the page "Yes" opens when the update names none
  };
  explicit TfrmUpdate(TSetup setup, QWidget* parent = nullptr);
  ~TfrmUpdate() override;

  // Runs the check (the constructor does not, so a caller can connect
  // first); the result arrives through Finished.
  void Start();
  int Mode() const { return FSetup.Mode; }
  bool SlidingIn() const { return FSlideIn; }
  // True once the window has been asked to slide in.
  bool SlideRequested() const { return FSlideRequested; }
  const TUpdateResult& Result() const { return FResult; }
  QLabel* MessageLabel() const { return FMessage; }
  QPushButton* YesButton() const { return FYes; }
  QPushButton* NoButton() const { return FNo; }
  QPushButton* CloseButton() const { return FClose; }

  std::function<void(const TUpdateResult&)> Finished;

  void glowYesBtnClick();
  void glowNoBtnClick();

 private:
  void Apply(const TUpdateResult& result);
  void ShowButtons();
  void HideButtons();
  void SlideIn();
  void Timer1Timer();
  void RemoveTrayIcon();

  TSetup FSetup;
  TUpdateResult FResult;
  bool FSlideIn = true;
  bool FSlideRequested = false;
  QLabel* FTitle = nullptr;
  QLabel* FMessage = nullptr;
  QPushButton *FYes = nullptr, *FNo = nullptr, *FClose = nullptr;
  QTimer* Timer1 = nullptr;
  QSystemTrayIcon* FTray = nullptr;
};

}  // namespace qb::ide
