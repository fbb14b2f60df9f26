// One running instance per user over a local socket. The running instance
// listens on a socket file; a second start connects, hands over its message
// (one request per connection) and reads a 32-bit answer. A request is the
// message number, a tag and the data length (three 32-bit little-endian
// words) followed by the data. Only the socket's owner may connect.
//
// The answer 1 means the request was taken and will be carried out. A
// running instance that is closing takes nothing: it answers kAnswerClosing,
// and the second start waits until that instance has either ended (it then
// runs as the instance itself) or stayed (and takes the request after all).
//
// The server is careful with what it receives: a request larger than the
// limit, one that does not arrive in time, or one with an unknown message
// number is dropped without an effect, and the connection is closed.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace qb::platform {

// The message numbers of the former window messages.
inline constexpr uint32_t kMsgCopyData = 0x004A;   // data hand-over
inline constexpr uint32_t kMsgRestore = 0x0401;    // bring the window to the front
inline constexpr uint32_t kHandOverTag = 0xDE1F1DAB;
inline constexpr int kMaxRequestData = 64 * 1024;
inline constexpr int kRequestTimeoutMs = 2000;
// The answer of an instance that is closing: not taken, ask again.
inline constexpr int32_t kAnswerClosing = 2;
// How often a second start asks again while the instance is closing.
inline constexpr int kClosingPollMs = 200;

// The data of a file hand-over: every argument (8-bit, as the file system
// names it) followed by one NUL byte, then one more NUL byte.
QByteArray EncodeArgumentList(const QStringList& arguments);
// Every name of such data, in order: the bytes before each NUL up to the
// empty name that ends the list (a last name without its NUL counts).
QStringList ArgumentList(const QByteArray& data);

// One request as sent over the socket.
QByteArray EncodeRequest(uint32_t message, uint32_t tag, const QByteArray& data);

// The socket file of `name` in `folder` (a full path).
QString InstanceSocketPath(const QString& folder, const QString& name);

class TSingleInstanceServer : public QObject {
  Q_OBJECT
 public:
  explicit TSingleInstanceServer(QObject* parent = nullptr);
  ~TSingleInstanceServer() override;

  // Listens on `socketPath` (owner-only access). A socket file left by an
  // instance that is gone (nobody answers on it) is removed first. False
  // when another instance is listening there or the socket cannot be made.
  bool Listen(const QString& socketPath);
  QString SocketPath() const;

  // While it says yes, every request is answered kAnswerClosing and passed
  // on to no handler (the program is closing and would not carry it out).
  std::function<bool()> Closing;
  // Handlers of the two messages; the answer of a hand-over is what the
  // handler returns. The restore message is answered with 1.
  std::function<int32_t(uint32_t tag, const QByteArray& data)> OnCopyData;
  std::function<void()> OnRestore;
  // A hand-over whose answer comes later: when set, it takes the place of
  // OnCopyData. The handler gets a reply function to call once; the
  // connection stays open until then (a reply after the sender went away is
  // dropped).
  std::function<void(uint32_t tag, const QByteArray& data, std::function<void(int32_t)> reply)> OnCopyDataDeferred;

 private:
  void Accept();
  void Serve(QLocalSocket* socket);
  QLocalServer* FServer;
};

// The running instance's side for a program that takes every hand-over at
// once and acts on it when it can. Each hand-over is answered 1 as soon as
// it has arrived, so the second start ends at once whatever this program is
// doing (a question open, its window not made yet). The hand-overs and the
// restores are then passed on in the order they came, each only while
// CanAct says yes; while it says no they wait, asked again every kPollMs.
class THandOverQueue : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPollMs = 100;
  // Takes over the server's two handlers.
  explicit THandOverQueue(TSingleInstanceServer& server, QObject* parent = nullptr);

  // Nil: while no modal window and no pop-up is up.
  std::function<bool()> CanAct;
  std::function<void(const QByteArray& data)> OnHandOver;
  std::function<void()> OnRestore;

  // How many wait.
  int Pending() const { return int(FItems.size()); }
  // Passes on whatever may go now; what is left is tried again later.
  // A handler that opens a question of its own is not entered again
  // meanwhile.
  void Deliver();

 private:
  struct TItem {
    bool Restore = false;
    QByteArray Data;
  };
  void Schedule(int delayMs);
  bool MayAct() const;
  std::deque<TItem> FItems;
  QTimer* FTimer;
  bool FDelivering = false;
};

// The second start: connects to `socketPath`. With no arguments only the
// restore message is sent; otherwise the argument list, and the restore
// message follows when it was answered exactly 1. The result is true when
// the instance took the start. While the instance answers kAnswerClosing
// the start waits, asking again every kClosingPollMs (`onWait` is told once
// when the waiting begins); false when no instance answers there, or no
// longer does (this process then runs as the instance).
bool HandOverToRunningInstance(const QString& socketPath, const QStringList& arguments,
                               int timeoutMs = kRequestTimeoutMs, const std::function<void()>& onWait = {});

// Sends one request and waits for its answer; false when there is no
// instance or no answer in time.
bool SendInstanceRequest(const QString& socketPath, const QByteArray& request, int32_t& answer,
                         int timeoutMs = kRequestTimeoutMs);

}  // namespace qb::platform
