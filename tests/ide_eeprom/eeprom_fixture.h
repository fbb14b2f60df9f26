// A scripted stand-in for the EEPROM editor's messages and questions: every
// message is recorded, questions take the queued answers (Yes / Ignore / OK
// when the queue is empty).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "ide/debugger-tools/core/eeprom_image.h"

namespace qb::ide::tools::testing {

struct TScriptedPrompts : IEepromPrompts {
  std::vector<std::string> Messages;  // every text shown, in order
  std::deque<bool> Answers;
  void Warning(const std::string& t) override { Messages.push_back("W:" + t); }
  void Information(const std::string& t) override { Messages.push_back("I:" + t); }
  void Error(const std::string& t) override { Messages.push_back("E:" + t); }
  bool Answer(const std::string& t) {
    Messages.push_back("Q:" + t);
    if (Answers.empty()) return true;
    const bool a = Answers.front();
    Answers.pop_front();
    return a;
  }
  bool YesNo(const std::string& t) override { return Answer(t); }
  bool OkCancel(const std::string& t) override { return Answer(t); }
  bool AbortIgnore(const std::string& t) override { return Answer(t); }
};

}  // namespace qb::ide::tools::testing
