// Pages that start, cancel and restart identifier scans, read the results
// and close while a scan runs, each with its own worker; run under
// ThreadSanitizer, which reports any race and fails the run.
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ide/editor/control/synchro_tokens.h"

using qb::ide::editor::TTokenizerThread;

namespace {

std::atomic<int> failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "tsan_synchro: %s\n", what);
    ++failures;
  }
}

// One page's window thread.
void Page(int seed) {
  std::string text;
  for (int i = 0; i < 400 + seed * 50; ++i) text += "value_" + std::to_string(i % 7) + " = count + value_1\r\n";
  auto worker = std::make_unique<TTokenizerThread>();
  std::atomic<int> ready = 0;
  worker->OnPassStart = [&] { ready = 0; };
  worker->OnPassEnd = [&] { ready = 1; };
  worker->SetExclusions({"count"});
  for (int round = 0; round < 40; ++round) {
    worker->ClearAndWait();
    worker->SetCaseSensitive(round % 2 == 0);
    worker->SetText(text);
    worker->SetStart(round + 1, 1);
    worker->StartPass();
    if (round % 3 == 0) continue;  // restarted: the next clear cancels it
    worker->WaitIdle();
    Check(worker->GroupCount() == 7, "a finished pass holds value_0 to value_6");
    Check(ready == 1, "the end of the pass was announced");
    Check(worker->Tokens().FindTokenAt(round + 1, 1) != nullptr, "the first token");
  }
  // Closed while a scan runs.
  worker->ClearAndWait();
  worker->SetText(text + text + text);
  worker->StartPass();
  worker.reset();
}

}  // namespace

int main() {
  std::vector<std::thread> pages;
  for (int i = 0; i < 4; ++i) pages.emplace_back(Page, i);
  for (std::thread& t : pages) t.join();
  if (failures == 0) std::puts("tsan_synchro: no failure");
  return failures == 0 ? 0 : 1;
}
