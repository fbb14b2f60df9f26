// A scope that must end in time: a test that would hang fails instead.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace qb::test {

// Turns a hang into a failure: when the scope has not ended within the
// time, `onTimeout` runs (killing a child that waits for good, say); by
// default the test program ends with a message naming what hung.
class TWatchdog {
 public:
  explicit TWatchdog(std::string what, std::function<void()> onTimeout = {}, int seconds = 60)
      : thread_([this, what = std::move(what), onTimeout = std::move(onTimeout), seconds] {
          std::unique_lock lock(mutex_);
          if (done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return ended_; })) return;
          std::fprintf(stderr, "Watchdog: %s did not end within %d s\n", what.c_str(), seconds);
          if (onTimeout) onTimeout();
          else std::_Exit(1);
        }) {}
  ~TWatchdog() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  TWatchdog(const TWatchdog&) = delete;
  TWatchdog& operator=(const TWatchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace qb::test
