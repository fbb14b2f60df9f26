// A board with its serial bootloader, played by a thread on the master side
// of a pseudo-terminal; the slave's path is the serial port the program
// opens. After Reset() (the board's reset button) it sends its 16-bit ID,
// low byte first, again and again until it reads "r"; then it prompts 'y'
// and 'x' in turn and records every byte it gets. It can put noise before
// each prompt, go silent or close the master after a number of bytes.
//
// Tests wait on its events (bytes recorded, the slave closed), never on a
// clock; the safety limits of those waits only turn a hang into a failure.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace qb::test {

// What the emulated board does, set in a chain:
// TBootDeviceOptions().WithId(103).WithSilentAfter(5).
struct TBootDeviceOptions {
  uint16_t Id = 0x1311;
  // Sleep this long between the ID's two bytes, so that they arrive in
  // separate reads (0: both in one write).
  int IdPauseMs = 0;
  // Sent before every prompt.
  std::string Noise;
  // After this many bytes after "r", no more prompts (-1: never).
  int SilentAfter = -1;
  // After this many bytes after "r", the master is closed (-1: never).
  int CloseAfter = -1;

  TBootDeviceOptions& WithId(uint16_t id) { Id = id; return *this; }
  TBootDeviceOptions& WithIdPauseMs(int ms) { IdPauseMs = ms; return *this; }
  TBootDeviceOptions& WithNoise(std::string noise) { Noise = std::move(noise); return *this; }
  TBootDeviceOptions& WithSilentAfter(int n) { SilentAfter = n; return *this; }
  TBootDeviceOptions& WithCloseAfter(int n) { CloseAfter = n; return *this; }
};

class TBootDeviceEmulator {
 public:
  using TOptions = TBootDeviceOptions;

  explicit TBootDeviceEmulator(TOptions options = TOptions()) : FOptions(std::move(options)) {
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
      throw std::runtime_error("no pseudo-terminal");
    FSlavePath = ::ptsname(FMaster);
    FThread = std::thread([this] { Run(); });
  }
  ~TBootDeviceEmulator() {
    FQuit = true;
    FThread.join();
    CloseMaster();
  }

  const std::string& SlavePath() const { return FSlavePath; }
  int Master() const { return FMaster; }

  // The board resets: it starts sending its ID.
  void Reset() {
    std::lock_guard lock(FMutex);
    FPhase = TPhase::SendingId;
    FNextIdAt = {};
  }
  // Writes bytes to the port now, from the caller's thread.
  void Inject(const std::string& bytes) {
    std::lock_guard lock(FMutex);
    WriteMaster(bytes);
  }
  // Everything the board received so far ("r" and every byte after it).
  std::string Received() {
    std::lock_guard lock(FMutex);
    return FReceived;
  }
  // The prompts sent so far, one character each.
  std::string Prompts() {
    std::lock_guard lock(FMutex);
    return FPrompts;
  }
  int SlaveCloses() {
    std::lock_guard lock(FMutex);
    return FCloses;
  }
  // Waits until the slave has been closed `count` times (every byte it sent
  // before is then recorded); false when that did not happen within the
  // safety limit.
  bool WaitSlaveClosed(int count = 1) { return WaitFor([&] { return FCloses >= count; }); }
  // Waits until `count` bytes have been received.
  bool WaitReceived(size_t count) { return WaitFor([&] { return FReceived.size() >= count; }); }

 private:
  enum class TPhase { Idle, SendingId, Prompting, Silent, Closed };

  bool WaitFor(const std::function<bool()>& done) {
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, std::chrono::seconds(60), done);
  }

  void WriteMaster(const std::string& bytes) {
    if (FMaster >= 0 && !bytes.empty()) (void)!::write(FMaster, bytes.data(), bytes.size());
  }
  void CloseMaster() {
    if (FMaster >= 0) ::close(FMaster);
    FMaster = -1;
  }

  void Prompt() {
    WriteMaster(FOptions.Noise);
    const char prompt = FPrompts.size() % 2 == 0 ? 'y' : 'x';
    FPrompts += prompt;
    WriteMaster(std::string(1, prompt));
  }

  // One byte from the program.
  void Take(char byte) {
    FReceived += byte;
    if (FPhase == TPhase::SendingId) {
      if (byte != 'r') return;
      FPhase = TPhase::Prompting;
      FDataBytes = 0;
      Prompt();
      return;
    }
    if (FPhase != TPhase::Prompting && FPhase != TPhase::Silent) return;
    ++FDataBytes;
    if (FOptions.CloseAfter >= 0 && FDataBytes >= FOptions.CloseAfter) {
      CloseMaster();
      FPhase = TPhase::Closed;
      return;
    }
    if (FOptions.SilentAfter >= 0 && FDataBytes >= FOptions.SilentAfter) FPhase = TPhase::Silent;
    if (FPhase == TPhase::Prompting) Prompt();
  }

  void Run() {
    using Clock = std::chrono::steady_clock;
    while (!FQuit) {
      pollfd wait{FMaster, POLLIN, 0};
      {
        std::lock_guard lock(FMutex);
        if (FPhase == TPhase::Closed || FMaster < 0) wait.fd = -1;
      }
      const int ready = ::poll(&wait, 1, 2);
      std::lock_guard lock(FMutex);
      if (FMaster < 0) continue;
      if (ready > 0 && (wait.revents & POLLIN) != 0) {
        char chunk[256];
        ssize_t got;
        while ((got = ::read(FMaster, chunk, sizeof chunk)) > 0)
          for (ssize_t i = 0; i < got && FMaster >= 0; ++i) Take(chunk[i]);
        FChanged.notify_all();
      }
      const bool hungUp = ready > 0 && (wait.revents & POLLHUP) != 0 && (wait.revents & POLLIN) == 0;
      if (hungUp) {
        if (FSlaveOpen) {
          FSlaveOpen = false;
          ++FCloses;
          if (FPhase != TPhase::Closed) FPhase = TPhase::Idle;
          FChanged.notify_all();
        }
      } else if (ready >= 0) {
        FSlaveOpen = true;
      }
      if (FPhase == TPhase::SendingId && Clock::now() >= FNextIdAt) {
        const char low = static_cast<char>(FOptions.Id & 0xFF), high = static_cast<char>(FOptions.Id >> 8);
        if (FOptions.IdPauseMs > 0) {
          WriteMaster(std::string(1, low));
          std::this_thread::sleep_for(std::chrono::milliseconds(FOptions.IdPauseMs));
          WriteMaster(std::string(1, high));
        } else {
          WriteMaster(std::string{low, high});
        }
        FNextIdAt = Clock::now() + std::chrono::milliseconds(20);
      }
      if (hungUp) {
        // Nothing to read until the slave opens again.
        FMutex.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FMutex.lock();
      }
    }
  }

  TOptions FOptions;
  int FMaster = -1;
  std::string FSlavePath;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::atomic<bool> FQuit{false};
  TPhase FPhase = TPhase::Idle;
  std::chrono::steady_clock::time_point FNextIdAt{};
  std::string FReceived, FPrompts;
  int FDataBytes = 0;
  bool FSlaveOpen = false;
  int FCloses = 0;
  std::thread FThread;
};

}  // namespace qb::test
