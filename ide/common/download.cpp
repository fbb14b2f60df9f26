/*
 * Fetches an http or https address with Qt's network classes and stores the body in a file,
 * blocking the caller in a local event loop until the reply has finished. The body is held whole
 * in memory, and only an error-free reply reaches the file write.
 */
#include "ide/common/download.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "platform/paths.h"
#include "platform/qt/qt_file_names.h"

namespace qb::ide {

bool DownloadUrlToFile(const QString& url, const QString& fileName, int timeoutMs) {
  try {
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != "http" && scheme != "https") || u.host().isEmpty() || fileName.isEmpty())
      return false;
    QNetworkAccessManager manager;
    QNetworkRequest request(u);
    // Redirects are followed, but one from https down to http ends the request with an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished sends no further signal, so entering the loop then would
    // wait forever.
    if (!reply->isFinished()) loop.exec();
    const bool ok = reply->error() == QNetworkReply::NoError;
    const QByteArray body = ok ? reply->readAll() : QByteArray();
    // The body was copied out above, so the reply can go before its manager does.
    delete reply;
    if (!ok) return false;
    // Written beside the target and moved into place: a reader never sees
    // half a file, and a failed write keeps the old one.
    return qb::platform::WriteFileReplacing(qb::platform::QStringToFileName(fileName),
                                            std::string_view(body.constData(), size_t(body.size())));
  } catch (...) {
    return false;
  }
}

}  // namespace qb::ide
