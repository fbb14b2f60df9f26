/*
 * Takes the link's time from the system clocks and supplies a scripted pump and prompt; each pump
 * call moves the fake clock one step, then runs the events that are due.
 */
#include "programmer/link/seams.h"

#include <thread>

namespace qb::programmer {

double SystemClock::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double SystemClock::NowDays() {
  // 25569 days lie between 30.12.1899 and 1.1.1970.
  const double unix = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  return 25569.0 + unix / 86400.0;
}

void SystemClock::Wait(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void FakeEventPump::ProcessMessages() {
  ++calls_;
  clock_.Advance(step_);
  for (std::size_t i = 0; i < events_.size();) {
    if (events_[i].first <= calls_) {
      // Moved out and erased before it runs, since an event may call At and make the vector
      // reallocate. The index stays, as the next entry slides into this place.
      auto event = std::move(events_[i].second);
      events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(i));
      event();
    } else {
      ++i;
    }
  }
}

void FakeEventPump::At(int call, std::function<void()> event) {
  // After three pump calls, a `call` of 1 is stored as 4.
  events_.emplace_back(calls_ + call, std::move(event));
}

int ScriptedPrompt::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  Messages.push_back({text, caption, flags});
  if (!Answers.empty()) {
    const int answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  return (flags & MB_YESNO) ? IDYES : IDOK;
}

}  // namespace qb::programmer
