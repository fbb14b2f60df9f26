// A small HTTP server on the loopback interface for the download tests:
// fixed bodies per path, 404 for anything else; it counts the requests.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QString>

namespace qb::test {

class TLoopbackServer : public QObject {
 public:
  TLoopbackServer() {
    FServer.listen(QHostAddress::LocalHost, 0);
    connect(&FServer, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = FServer.nextPendingConnection()) {
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          *buffer += socket->readAll();
          const int end = buffer->indexOf("\r\n\r\n");
          if (end < 0) return;
          const QByteArray path = buffer->split(' ').value(1);
          ++Requests;
          Paths << QString::fromLatin1(path);
          const bool found = Bodies.contains(path);
          const QByteArray body = found ? Bodies.value(path) : QByteArray("not here");
          socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                        QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
          socket->disconnectFromHost();
          buffer->clear();
        });
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
          delete buffer;
          socket->deleteLater();
        });
      }
    });
  }
  // The address of a path on this server ("/UpdateVersion.ini").
  QString Url(const QString& path) const {
    return QString("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path);
  }
  // Closes the listening socket: later requests are refused.
  void Stop() { FServer.close(); }

  QHash<QByteArray, QByteArray> Bodies;
  int Requests = 0;
  QStringList Paths;

 private:
  QTcpServer FServer;
};

}  // namespace qb::test
