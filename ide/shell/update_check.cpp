/*
 * Downloads small files over http or https, decides from an INI text whether a newer version
 * exists, and shows the outcome in a small sliding window. FetchUrl turns the asynchronous
 * download into a blocking call by running a local event loop, so other events can arrive in the
 * middle of a check. TfrmUpdate::Start goes through CheckForUpdate, which fetches, parses and
 * compares, to Apply, which stores the result, sets the text and buttons and starts the slide.
 * Timer1 then moves the window step by step, with FSlideIn giving the direction.
 */
#include "ide/shell/update_check.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "ide/common/ide_utils.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"
#include "platform/user_folders.h"

namespace qb::ide {

namespace {

// The host test turns away addresses such as "http:news.xml", which have a web scheme but name no
// server.
bool WebAddress(const QUrl& u) {
  const QString scheme = u.scheme().toLower();
  return u.isValid() && (scheme == "http" || scheme == "https") && !u.host().isEmpty();
}

// One download in flight; `done` runs once with the outcome.
void FetchAsync(QNetworkAccessManager& manager, const QString& url, int timeoutMs, qint64 maxBytes,
                std::function<void(TFetchStatus, const QByteArray&)> done) {
  const QUrl u(url.trimmed(), QUrl::StrictMode);
  if (!WebAddress(u)) {
    // Here `done` runs before FetchAsync returns, so callers must be ready for an outcome that
    // comes at once.
    done(TFetchStatus::BadAddress, {});
    return;
  }
  QNetworkRequest request(u);
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // This limits the time without progress, not the whole download, so a slow transfer that keeps
  // moving may take longer.
  request.setTransferTimeout(timeoutMs);
  QNetworkReply* reply = manager.get(request);
  // The flag and the buffer are shared because both handlers use them after this function has
  // returned.
  auto tooLarge = std::make_shared<bool>(false);
  auto body = std::make_shared<QByteArray>();
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLarge, maxBytes] {
    *body += reply->readAll();
    // The flag is set before abort(), because abort() itself emits finished and that handler reads
    // the flag.
    if (body->size() > maxBytes && !*tooLarge) {
      *tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, tooLarge, done] {
    *body += reply->readAll();
    // Stays 0 when no HTTP response arrived at all.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    TFetchStatus result = TFetchStatus::Ok;
    // The size comes first: abort() also leaves an error on the reply, which would otherwise be
    // reported as a server or connection failure. For other errors the status decides: with one
    // the server did answer, without one it counts as NotOnline.
    if (*tooLarge)
      result = TFetchStatus::TooLarge;
    else if (status >= 400)
      result = TFetchStatus::ServerError;
    else if (reply->error() != QNetworkReply::NoError)
      result = status > 0 ? TFetchStatus::ServerError : TFetchStatus::NotOnline;
    // The reply is still emitting its signal here, so it can only be deleted later, from the event
    // loop.
    reply->deleteLater();
    done(result, result == TFetchStatus::Ok ? *body : QByteArray());
  });
}

}  // namespace

// On any failure `body` ends up empty. The lambda may capture locals by reference because the loop
// keeps this frame alive until the outcome is in.
TFetchStatus FetchUrl(const QString& url, QByteArray& body, int timeoutMs, qint64 maxBytes) {
  QNetworkAccessManager manager;
  QEventLoop loop;
  bool finished = false;
  TFetchStatus status = TFetchStatus::NotOnline;
  FetchAsync(manager, url, timeoutMs, maxBytes, [&](TFetchStatus s, const QByteArray& b) {
    status = s;
    body = b;
    finished = true;
    loop.quit();
  });
  // A bad address has already finished by now; a quit() before exec() has no effect, so entering
  // the loop would wait forever.
  if (!finished) loop.exec();
  return status;
}

bool FetchUrlToFile(const QString& url, const QString& fileName, int timeoutMs, qint64 maxBytes) {
  QByteArray body;
  const std::string target = platform::QStringToFileName(fileName);
  if (FetchUrl(url, body, timeoutMs, maxBytes) != TFetchStatus::Ok) {
    QFile::remove(fileName);
    return false;
  }
  const size_t slash = target.rfind('/');
  // The folder part keeps its slash: "a/b/news.xml" makes sure that "a/b/" exists.
  if (slash != std::string::npos) platform::ForceFolder(target.substr(0, slash + 1));
  return platform::WriteFileReplacing(target, std::string_view(body.constData(), size_t(body.size())));
}

QString SiblingUrl(const QString& baseUrl, const QString& fileName) {
  const QUrl u(baseUrl.trimmed(), QUrl::StrictMode);
  if (baseUrl.trimmed().isEmpty() || !WebAddress(u)) return QString();
  return u.resolved(QUrl(fileName)).toString();
}

// The fields of `info` are filled before the version is checked, so they may hold text even when
// the result is false.
bool ParseUpdateInfo(const QByteArray& text, TUpdateInfo& info) {
  if (text.contains('\0')) return false;
  platform::TIniFile ini;
  ini.LoadFromText(std::string_view(text.constData(), size_t(text.size())));
  info.Version = platform::AnsiToQString(ini.ReadString("UPDATE", "Version", "")).trimmed();
  info.Date = platform::AnsiToQString(ini.ReadString("UPDATE", "Date", "")).trimmed();
  info.Page = platform::AnsiToQString(ini.ReadString("UPDATE", "Page", "")).trimmed();
  if (info.Version.isEmpty()) return false;
  for (const QString& part : info.Version.split('.')) {
    bool ok = false;
    part.toUInt(&ok);
    if (!ok) return false;
  }
  return true;
}

int CompareVersions(const QString& a, const QString& b) {
  const QStringList pa = a.trimmed().split('.'), pb = b.trimmed().split('.');
  for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const qulonglong x = i < pa.size() ? pa[i].toULongLong() : 0, y = i < pb.size() ? pb[i].toULongLong() : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Each word carries the blank before it, so the length test includes the gap. With 10 columns "one
// two three" becomes "one", " two", " three"; the first two make 7 characters, the third would
// make 13, so the lines are "one two" and "three".
QString WrapText(const QString& text, int columns) {
  QStringList out;
  for (const QString& paragraph : text.split("\r\n")) {
    QString line;
    QString word;
    auto flushWord = [&] {
      if (line.size() + word.size() > columns && !line.isEmpty()) {
        // Trailing blanks of a broken line go.
        while (line.endsWith(' ') || line.endsWith('\t')) line.chop(1);
        out << line;
        line.clear();
        while (word.startsWith(' ') || word.startsWith('\t')) word.remove(0, 1);
      }
      line += word;
      word.clear();
    };
    for (QChar c : paragraph) {
      if (c == ' ' || c == '\t') {
        flushWord();
        word += c;
      } else if (c == '-') {
        // The hyphen joins the word before the flush, so a break falls after it and not before.
        word += c;
        flushWord();
      } else {
        word += c;
      }
    }
    flushWord();
    // Added even when empty, which keeps blank lines between paragraphs.
    out << line;
  }
  return out.join("\r\n");
}

TUpdateResult CheckForUpdate(const QString& url, const QString& installedVersion) {
  TUpdateResult result;
  QByteArray body;
  switch (FetchUrl(url, body)) {
    case TFetchStatus::Ok: break;
    case TFetchStatus::NotOnline:
    case TFetchStatus::BadAddress: result.Event = TUpdateEvent::NotOnline; return result;
    case TFetchStatus::ServerError:
    case TFetchStatus::TooLarge: result.Event = TUpdateEvent::DownloadError; return result;
  }
  if (!ParseUpdateInfo(body, result.Info)) {
    result.Event = TUpdateEvent::UpdateError;
    return result;
  }
  // Only a strictly higher server version counts; an installed version that is ahead gives
  // NoUpdate.
  result.Event = CompareVersions(result.Info.Version, installedVersion) > 0 ? TUpdateEvent::Available
                                                                            : TUpdateEvent::NoUpdate;
  return result;
}

QString UpdateMessage(const TUpdateResult& result) {
  switch (result.Event) {
    case TUpdateEvent::Available:
      return WrapText("Update  v." + result.Info.Version.left(5) + " is available.\r\nWould you like to dowload it?");
    case TUpdateEvent::NoUpdate: return "quorBasic Tavik for AVR is up to date.";
    case TUpdateEvent::NotOnline: return "No internet connection available.\r\nUpdating application is not possible.";
    case TUpdateEvent::DownloadError: return "Download Error.\r\nServer connection problem.";
    case TUpdateEvent::UpdateError: return "Update Error. Updating application is not possible.";
  }
  return {};
}

// ---------------------------------------------------------------------------

TfrmUpdate::TfrmUpdate(TSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                          Qt::WindowDoesNotAcceptFocus),
      FSetup(std::move(setup)) {
  setObjectName("frmUpdate");
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(343, 150);
  const auto [from, to] = GetTitleGradientColors();
  // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
  const QColor c1 = QColor(from & 0xFF, (from >> 8) & 0xFF, (from >> 16) & 0xFF);
  const QColor c2 = QColor(to & 0xFF, (to >> 8) & 0xFF, (to >> 16) & 0xFF);
  // The selectors go by object name, so "frmUpdate" and "Label2" must stay equal to the names set
  // in this constructor.
  setStyleSheet(QString("QWidget#frmUpdate { background: white; border: 1px solid %1; }"
                        "QLabel#Label2 { color: white; font-weight: bold; padding: 4px;"
                        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); }"
                        "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);"
                        " color: white; }")
                    .arg(c1.name(), c2.name()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  auto* top = new QHBoxLayout;
  FTitle = new QLabel(FSetup.ApplicationName.isEmpty() ? platform::AnsiToQString(GetProductTitle()) : FSetup.ApplicationName, this);
  FTitle->setObjectName("Label2");
  top->addWidget(FTitle, 1);
  FClose = new QPushButton("X", this);
  FClose->setObjectName("glowCloseBtn");
  FClose->setFixedWidth(24);
  top->addWidget(FClose);
  layout->addLayout(top);
  FMessage = new QLabel("Checking for updates...", this);
  FMessage->setObjectName("Label1");
  FMessage->setAlignment(Qt::AlignCenter);
  layout->addWidget(FMessage, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  FYes = new QPushButton("Yes", this);
  FYes->setObjectName("glowYesBtn");
  FNo = new QPushButton("No", this);
  FNo->setObjectName("glowNoBtn");
  bottom->addWidget(FYes);
  bottom->addWidget(FNo);
  layout->addLayout(bottom);
  connect(FYes, &QPushButton::clicked, this, [this] { glowYesBtnClick(); });
  connect(FNo, &QPushButton::clicked, this, [this] { glowNoBtnClick(); });
  connect(FClose, &QPushButton::clicked, this, [this] { glowNoBtnClick(); });
  Timer1 = new QTimer(this);
  Timer1->setInterval(10);
  // Each shot makes one step and Timer1Timer starts the next, so the slide ends by simply not
  // restarting it.
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // Just below the visible screen at its right edge.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // QRect::right() and bottom() are the last pixels inside, hence the + 1. On a 1920 by 1080
    // screen at the origin the window starts at 1577, 1080.
    move(area.right() + 1 - width(), area.bottom() + 1);
  }
  HideButtons();
}

TfrmUpdate::~TfrmUpdate() { RemoveTrayIcon(); }

void TfrmUpdate::Start() {
  if (QSystemTrayIcon::isSystemTrayAvailable() && !FTray) {
    FTray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    FTray->setToolTip("quorBasic Tavik for AVR is checking for update...");
    FTray->show();
  }
  if (FSetup.Url.trimmed().isEmpty()) {
    // No address: there is no server to ask.
    TUpdateResult none;
    none.Event = TUpdateEvent::NotOnline;
    Apply(none);
    return;
  }
  QPointer<TfrmUpdate> self(this);
  // The busy cursor while the server is asked (window messages go on).
  QApplication::setOverrideCursor(Qt::BusyCursor);
  TUpdateResult result = CheckForUpdate(FSetup.Url, FSetup.InstalledVersion);
  // Override cursors stack, so each one set needs exactly one restore.
  QApplication::restoreOverrideCursor();
  if (self) Apply(result);
}

void TfrmUpdate::Apply(const TUpdateResult& result) {
  // Kept for glowYesBtnClick, which later takes the page from it.
  FResult = result;
  FMessage->setText(UpdateMessage(result));
  switch (result.Event) {
    case TUpdateEvent::Available:
      ShowButtons();
      SlideIn();
      break;
    case TUpdateEvent::NoUpdate:
      HideButtons();
      // Only this outcome depends on the mode; the others slide in for a start-up check too.
      if (FSetup.Mode == 0) SlideIn();
      RemoveTrayIcon();
      break;
    case TUpdateEvent::NotOnline:
    case TUpdateEvent::DownloadError:
      HideButtons();
      FClose->setVisible(true);
      SlideIn();
      break;
    case TUpdateEvent::UpdateError: SlideIn(); break;
  }
  // Called last, so the callback already sees the new Result() and SlideRequested().
  if (Finished) Finished(result);
}

void TfrmUpdate::ShowButtons() {
  for (QPushButton* b : {FYes, FNo}) {
    b->setVisible(true);
    b->setEnabled(true);
  }
}

void TfrmUpdate::HideButtons() {
  for (QPushButton* b : {FYes, FNo}) {
    b->setVisible(false);
    b->setEnabled(false);
  }
}

// Does not show the window itself; the first timer step does.
void TfrmUpdate::SlideIn() {
  FSlideIn = true;
  FSlideRequested = true;
  Timer1->start();
}

void TfrmUpdate::glowYesBtnClick() {
  RemoveTrayIcon();
  // The new version is not fetched here: its page opens in the browser,
  // where the user downloads and installs it.
  const QString page = FResult.Info.Page.isEmpty() ? FSetup.ProductPage : FResult.Info.Page;
  // With no launcher or no page nothing opens, but the window still closes.
  if (FSetup.OpenWebPage && !page.isEmpty()) FSetup.OpenWebPage(page);
  FClose->setVisible(false);
  HideButtons();
  close();
}

// Reverses the slide; the window hides only once it has sunk below the screen.
void TfrmUpdate::glowNoBtnClick() {
  FSlideIn = false;
  Timer1->start();
  RemoveTrayIcon();
}

void TfrmUpdate::Timer1Timer() {
  Timer1->stop();
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  const QRect work = screen ? screen->availableGeometry() : area;
  const int taskbar = area.height() - work.height();
  // This one pixel up comes on top of the five below, so a step is 6 up when sliding in and 4 down
  // when sliding out.
  move(x(), y() - 1);
  if (isHidden()) show();
  if (FSlideIn) {
    // Stops just above the taskbar. With a 1080 high screen, a 40 high taskbar and the 150 high
    // window the limit is 890; starting from 1080 the window comes to rest at 887.
    if (y() < area.height() - height() - taskbar) return;
    move(x(), y() - 5);
  } else {
    if (y() > area.height()) {
      hide();
      return;
    }
    move(x(), y() + 5);
  }
  Timer1->start();
}

void TfrmUpdate::RemoveTrayIcon() {
  if (FTray) {
    FTray->hide();
    FTray->deleteLater();
    // Clearing the pointer makes repeated calls harmless and lets a later Start create a new icon.
    FTray = nullptr;
  }
}

}  // namespace qb::ide
