#include "platform/qt/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/qt/qt_file_names.h"

namespace qb::platform {

namespace {

void PutWord(QByteArray& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

uint32_t GetWord(const QByteArray& in, int at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(in[at + i])) << (8 * i);
  return v;
}

constexpr int kHeader = 12;

}  // namespace

QByteArray EncodeArgumentList(const QStringList& arguments) {
  QByteArray data;
  for (const QString& a : arguments) {
    const std::string name = QStringToFileName(a);
    data.append(name.data(), qsizetype(name.size()));
    data.append('\0');
  }
  data.append('\0');
  return data;
}

QStringList ArgumentList(const QByteArray& data) {
  QStringList names;
  for (qsizetype at = 0; at < data.size();) {
    qsizetype end = data.indexOf('\0', at);
    if (end < 0) end = data.size();
    if (end == at) break;  // the empty name that ends the list
    names.append(FileNameToQString(std::string_view(data.constData() + at, size_t(end - at))));
    at = end + 1;
  }
  return names;
}

QByteArray EncodeRequest(uint32_t message, uint32_t tag, const QByteArray& data) {
  QByteArray out;
  PutWord(out, message);
  PutWord(out, tag);
  PutWord(out, uint32_t(data.size()));
  out.append(data);
  return out;
}

QString InstanceSocketPath(const QString& folder, const QString& name) {
  return QDir(folder).absoluteFilePath(name);
}

TSingleInstanceServer::TSingleInstanceServer(QObject* parent) : QObject(parent), FServer(new QLocalServer(this)) {
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(FServer, &QLocalServer::newConnection, this, &TSingleInstanceServer::Accept);
}

TSingleInstanceServer::~TSingleInstanceServer() { FServer->close(); }

QString TSingleInstanceServer::SocketPath() const { return FServer->fullServerName(); }

bool TSingleInstanceServer::Listen(const QString& socketPath) {
  if (FServer->listen(socketPath)) {
    ::chmod(QFile::encodeName(socketPath).constData(), S_IRUSR | S_IWUSR);
    return true;
  }
  if (FServer->serverError() != QAbstractSocket::AddressInUseError) return false;
  // Someone answering there is a running instance; a file nobody answers on
  // was left by an instance that ended without removing it.
  QLocalSocket probe;
  probe.connectToServer(socketPath);
  if (probe.waitForConnected(500)) {
    probe.abort();
    return false;
  }
  QFileInfo info(socketPath);
  if (info.isSymLink() || (info.exists() && !info.isFile() && !info.isDir())) {
    QLocalServer::removeServer(socketPath);
  } else {
    return false;  // a regular file or folder of that name is not ours to remove
  }
  if (!FServer->listen(socketPath)) return false;
  ::chmod(QFile::encodeName(socketPath).constData(), S_IRUSR | S_IWUSR);
  return true;
}

void TSingleInstanceServer::Accept() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) Serve(socket);
}

void TSingleInstanceServer::Serve(QLocalSocket* socket) {
  auto* buffer = new QByteArray;
  auto* timer = new QTimer(socket);
  timer->setSingleShot(true);
  auto finish = [socket, buffer, timer] {
    timer->stop();
    delete buffer;
    socket->disconnect();
    socket->disconnectFromServer();
    socket->deleteLater();
  };
  connect(timer, &QTimer::timeout, socket, [finish] { finish(); });
  connect(socket, &QLocalSocket::disconnected, socket, [socket, buffer, timer] {
    // The sender went away before its request was complete.
    if (timer->isActive()) {
      timer->stop();
      delete buffer;
      socket->disconnect();
      socket->deleteLater();
    }
  });
  connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer, timer, finish] {
    buffer->append(socket->read(kHeader + kMaxRequestData + 1 - buffer->size()));
    if (buffer->size() < kHeader) return;
    uint32_t message = GetWord(*buffer, 0);
    uint32_t tag = GetWord(*buffer, 4);
    uint32_t length = GetWord(*buffer, 8);
    if ((message != kMsgCopyData && message != kMsgRestore) || length > uint32_t(kMaxRequestData)) {
      finish();
      return;
    }
    if (uint32_t(buffer->size()) < kHeader + length) return;
    if (Closing && Closing()) {
      // Nothing is taken while the program closes; the sender asks again.
      QByteArray reply;
      PutWord(reply, uint32_t(kAnswerClosing));
      socket->write(reply);
      socket->flush();
      finish();
      return;
    }
    if (message == kMsgCopyData) {
      // The request is complete: the time limit ends and the connection
      // waits for the answer. The handler may run a nested event loop (a
      // question to the user), in which the sender may go away and the
      // socket be deleted: the reply goes out only through a guard, and the
      // handler runs from the event loop once this signal of the socket has
      // returned, so that the socket's own code never goes on with a socket
      // deleted under it.
      timer->stop();
      const QByteArray data = buffer->mid(kHeader, int(length));
      delete buffer;
      socket->disconnect();
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QPointer<QLocalSocket> guard(socket);
      auto reply = [guard](int32_t answer) {
        if (!guard) return;
        QByteArray bytes;
        PutWord(bytes, uint32_t(answer));
        guard->write(bytes);
        guard->flush();
        guard->disconnect();
        guard->disconnectFromServer();
        guard->deleteLater();
      };
      QMetaObject::invokeMethod(
          this,
          [this, tag, data, reply] {
            if (OnCopyDataDeferred) {
              OnCopyDataDeferred(tag, data, reply);
            } else {
              reply(OnCopyData ? OnCopyData(tag, data) : 0);
            }
          },
          Qt::QueuedConnection);
      return;
    }
    // A restore request: answer, close, then bring the window up.
    QByteArray reply;
    PutWord(reply, 1u);
    socket->write(reply);
    socket->flush();
    finish();
    if (OnRestore) OnRestore();
  });
  timer->start(kRequestTimeoutMs);
  if (socket->bytesAvailable() > 0) emit socket->readyRead();
}

THandOverQueue::THandOverQueue(TSingleInstanceServer& server, QObject* parent)
    : QObject(parent), FTimer(new QTimer(this)) {
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, &THandOverQueue::Deliver);
  // Both are taken as they come and answered 1; they are acted on from the
  // event loop, never inside the socket's own handler.
  server.OnCopyDataDeferred = nullptr;
  server.OnCopyData = [this](uint32_t, const QByteArray& data) {
    FItems.push_back({false, data});
    Schedule(0);
    return 1;
  };
  server.OnRestore = [this] {
    FItems.push_back({true, {}});
    Schedule(0);
  };
}

void THandOverQueue::Schedule(int delayMs) {
  if (!FTimer->isActive() || delayMs < FTimer->remainingTime()) FTimer->start(delayMs);
}

bool THandOverQueue::MayAct() const {
  if (CanAct) return CanAct();
  return !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

void THandOverQueue::Deliver() {
  if (FDelivering) {
    Schedule(kPollMs);
    return;
  }
  FDelivering = true;
  while (!FItems.empty() && MayAct()) {
    const TItem item = FItems.front();
    FItems.pop_front();
    if (item.Restore) {
      if (OnRestore) OnRestore();
    } else if (OnHandOver) {
      OnHandOver(item.Data);
    }
  }
  FDelivering = false;
  if (!FItems.empty()) Schedule(kPollMs);
}

bool SendInstanceRequest(const QString& socketPath, const QByteArray& request, int32_t& answer, int timeoutMs) {
  answer = 0;
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(request);
  QElapsedTimer clock;
  clock.start();
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(int(std::max<qint64>(1, timeoutMs - clock.elapsed())))) return false;
  }
  QByteArray reply;
  while (reply.size() < 4) {
    if (socket.bytesAvailable() == 0 &&
        !socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - clock.elapsed()))))
      return false;
    reply.append(socket.read(4 - reply.size()));
  }
  answer = int32_t(GetWord(reply, 0));
  socket.disconnectFromServer();
  return true;
}

bool HandOverToRunningInstance(const QString& socketPath, const QStringList& arguments, int timeoutMs,
                               const std::function<void()>& onWait) {
  const QByteArray request = arguments.isEmpty()
                                 ? EncodeRequest(kMsgRestore, 0, {})
                                 : EncodeRequest(kMsgCopyData, kHandOverTag, EncodeArgumentList(arguments));
  bool told = false;
  for (;;) {
    int32_t answer = 0;
    if (!SendInstanceRequest(socketPath, request, answer, timeoutMs)) return false;
    if (answer != kAnswerClosing) {
      if (answer != 1) return false;
      if (!arguments.isEmpty()) SendInstanceRequest(socketPath, EncodeRequest(kMsgRestore, 0, {}), answer, timeoutMs);
      return true;
    }
    // The instance is closing: it either ends (the next connection finds
    // nobody) or stays and takes the request.
    if (!told && onWait) onWait();
    told = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kClosingPollMs));
  }
}

}  // namespace qb::platform
