/*
 * Hands output bytes to a sink held in one process-wide slot or, while that slot is empty, to
 * standard output through plain write calls. Break signals share one handler, which calls the
 * installed function and then ends the process.
 */
#include "platform/console.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qb::platform {

namespace {

std::function<void(std::string_view)>& Sink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

TConsoleBreakHandler gBreakHandler = nullptr;

void OnBreakSignal(int signal) {
  if (gBreakHandler) gBreakHandler(signal);
  // _exit skips atexit functions and stream flushing, which must not run inside a signal handler.
  _exit(0);
}

void IgnoreBrokenPipe() {
  static bool done = false;
  if (done) return;
  done = true;
  struct sigaction sa{};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPIPE, &sa, nullptr);
}

}  // namespace

void ConsoleWrite(std::string_view bytes) {
  if (auto& sink = Sink()) {
    sink(bytes);
    return;
  }
  // With SIGPIPE ignored, a write to a closed pipe fails with EPIPE and the loop below returns.
  IgnoreBrokenPipe();
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= size_t(n);
  }
}

void ConsoleWriteLine(std::string_view content) {
  std::string line;
  line.reserve(content.size() + 2);
  line.append(content);
  line.append("\r\n");
  ConsoleWrite(line);
}

void SetConsoleSink(std::function<void(std::string_view)> sink) { Sink() = std::move(sink); }

void InstallConsoleBreakHandler(TConsoleBreakHandler handler) {
  // Stored before sigaction, so the first signal caught already finds it.
  gBreakHandler = handler;
  struct sigaction sa{};
  sa.sa_handler = OnBreakSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGHUP, SIGTERM}) sigaddset(&sa.sa_mask, sig);
  for (int sig : {SIGINT, SIGHUP, SIGTERM}) sigaction(sig, &sa, nullptr);
}

}  // namespace qb::platform
