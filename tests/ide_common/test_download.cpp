// Downloads from a small HTTP server on the loopback interface.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ide/common/download.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_download {
namespace {

namespace fs = std::filesystem;

// Answers every request with a fixed status and body.
class TServer : public QTcpServer {
 public:
  TServer(QByteArray status, QByteArray body) : FStatus(std::move(status)), FBody(std::move(body)) {
    // No port is given, so the system picks a free one and tests cannot collide; Url reads it
    // back. The server lives in the test's thread and can answer only while the download call
    // processes events.
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
      QTcpSocket* s = nextPendingConnection();
      connect(s, &QTcpSocket::readyRead, s, [this, s] {
        if (!s->readAll().contains("\r\n\r\n")) return;
        s->write("HTTP/1.1 " + FStatus + "\r\nContent-Length: " + QByteArray::number(FBody.size()) +
                 "\r\nConnection: close\r\n\r\n" + FBody);
        // The socket closes only after the pending bytes are written, and its disconnected signal
        // then deletes it.
        s->disconnectFromHost();
      });
      connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    });
  }
  QString Url(const char* path) const { return QString("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }

 private:
  QByteArray FStatus, FBody;
};

using qb::test::ReadAll;

TEST(Download, WritesTheBodyOrNothing) {
  const fs::path dir = qb::test::ScratchFolder("dl");
  const QString target = QString::fromStdString((dir / "UpdateVersion.ini").string());
  {
    // The server ends with its block, so each case talks to its own.
    TServer ok("200 OK", "[Version]\r\nBuild=42\r\n");
    ASSERT_TRUE(ok.isListening());
    EXPECT_TRUE(DownloadUrlToFile(ok.Url("/UpdateVersion.ini"), target, 5000));
    EXPECT_EQ(ReadAll(dir / "UpdateVersion.ini"), "[Version]\r\nBuild=42\r\n");
  }
  {
    TServer missing("404 Not Found", "gone");
    EXPECT_FALSE(DownloadUrlToFile(missing.Url("/x"), target, 5000));
    EXPECT_EQ(ReadAll(dir / "UpdateVersion.ini"), "[Version]\r\nBuild=42\r\n");  // kept
  }
  // Other schemes and text that is no address are refused, even where the file may exist.
  EXPECT_FALSE(DownloadUrlToFile("file:///etc/hostname", target));
  EXPECT_FALSE(DownloadUrlToFile("ftp://127.0.0.1/x", target));
  EXPECT_FALSE(DownloadUrlToFile("not a url", target));
  // Nobody listens: a failure, not a hang.
  QTcpServer closed;
  // Listening and closing again yields a port number that was free a moment ago, so the connection
  // is refused.
  closed.listen(QHostAddress::LocalHost);
  const quint16 port = closed.serverPort();
  closed.close();
  EXPECT_FALSE(DownloadUrlToFile(QString("http://127.0.0.1:%1/").arg(port), target, 5000));
}

}  // namespace
}  // namespace test_download
}  // namespace qb::ide
