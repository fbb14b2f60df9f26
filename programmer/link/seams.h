// What the programmer link needs of its surroundings: the time, a way to let
// the rest of the program run while it waits, and a way to show a message.
// The program gives the system clock, its event loop and message boxes; the
// tests give a clock that moves only when the link lets events run, and
// scripted answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qb::programmer {

class LinkClock {
 public:
  virtual ~LinkClock() = default;
  // Seconds since an arbitrary start; never goes back.
  virtual double Now() = 0;
  // The date and time now, in days since 30.12.1899 (a time stamp).
  virtual double NowDays() = 0;
  // Lets the given time pass (a device that answers late).
  virtual void Wait(double seconds) = 0;
};

class SystemClock final : public LinkClock {
 public:
  double Now() override;
  double NowDays() override;
  void Wait(double seconds) override;
};

// Time that moves only when told to.
class FakeClock final : public LinkClock {
 public:
  double Now() override { return now_; }
  double NowDays() override { return days0_ + now_ / 86400.0; }
  void Wait(double seconds) override { now_ += seconds; }
  void Advance(double seconds) { now_ += seconds; }
  void SetDays(double days) { days0_ = days - now_ / 86400.0; }

 private:
  double now_ = 0;
  double days0_ = 46000.0;
};

// Runs whatever is pending in the program (window messages, timers, key
// presses) and returns.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void ProcessMessages() = 0;
};

// Each call moves a fake clock on by a step and then runs the scripted
// events that are due: the pump of the tests and of the emulated tool.
class FakeEventPump final : public EventPump {
 public:
  explicit FakeEventPump(FakeClock& clock, double step = 0.01) : clock_(clock), step_(step) {}
  void ProcessMessages() override;
  // Runs `event` at the pump call number `call` (1 = the next call).
  void At(int call, std::function<void()> event);
  int Calls() const { return calls_; }

 private:
  FakeClock& clock_;
  double step_;
  int calls_ = 0;
  std::vector<std::pair<int, std::function<void()>>> events_;
};

// Message-box flags and answers as the link uses them.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class Prompt {
 public:
  virtual ~Prompt() = default;
  // Shows the text and returns the pressed button.
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

// Records every message and answers from a script (IDOK, or IDYES for a
// question, once the script is used up).
class ScriptedPrompt final : public Prompt {
 public:
  struct Shown {
    std::string Text, Caption;
    unsigned Flags;
  };
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  std::vector<Shown> Messages;
  std::deque<int> Answers;
};

}  // namespace qb::programmer
