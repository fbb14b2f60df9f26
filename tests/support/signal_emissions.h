// The signals the thread that made the watch is emitting at a moment,
// through Qt's hook for watching emissions (the one its test library's
// signal dumper uses): a test sees whether a handler runs inside a signal
// of some object. Other threads' signals are not counted. One watch at a
// time; it ends with its scope.
#pragma once

#include <QAbstractSocket>
#include <QLocalSocket>
#include <QObject>
#include <QThread>

#include <atomic>

#include <algorithm>
#include <vector>

struct QSignalSpyCallbackSet {
  typedef void (*BeginCallback)(QObject* caller, int signal_or_method_index, void** argv);
  typedef void (*EndCallback)(QObject* caller, int signal_or_method_index);
  BeginCallback signal_begin_callback, slot_begin_callback;
  EndCallback signal_end_callback, slot_end_callback;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callback_set);

namespace qb::test {

class TEmissionWatch {
 public:
  TEmissionWatch() {
    Stack().clear();
    Watched() = QThread::currentThread();
    qt_register_signal_spy_callbacks(&FCallbacks);
  }
  ~TEmissionWatch() {
    qt_register_signal_spy_callbacks(nullptr);
    Watched() = nullptr;
  }
  TEmissionWatch(const TEmissionWatch&) = delete;
  TEmissionWatch& operator=(const TEmissionWatch&) = delete;

  // Whether a signal of the object is on its way out now.
  static bool Emitting(const QObject* object) {
    return std::any_of(Stack().begin(), Stack().end(), [&](const TEmission& e) { return e.Caller == object; });
  }
  // Whether a signal of a socket is on its way out now.
  static bool SocketEmitting() {
    return std::any_of(Stack().begin(), Stack().end(), [](const TEmission& e) { return e.Socket; });
  }

 private:
  struct TEmission {
    const QObject* Caller;
    bool Socket;
  };
  static std::vector<TEmission>& Stack() {
    static std::vector<TEmission> stack;
    return stack;
  }
  static std::atomic<QThread*>& Watched() {
    static std::atomic<QThread*> thread{nullptr};
    return thread;
  }
  QSignalSpyCallbackSet FCallbacks{
      [](QObject* caller, int, void**) {
        if (QThread::currentThread() != Watched()) return;
        Stack().push_back({caller, qobject_cast<QAbstractSocket*>(caller) != nullptr ||
                                       qobject_cast<QLocalSocket*>(caller) != nullptr});
      },
      nullptr,
      [](QObject*, int) {
        if (QThread::currentThread() == Watched() && !Stack().empty()) Stack().pop_back();
      },
      nullptr};
};

}  // namespace qb::test
