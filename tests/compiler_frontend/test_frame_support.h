// A compiler with its messages captured, for the tests of the compiler frame,
// literals, lookup and specifiers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/frontend/compiler_avr.h"
#include "compiler/frontend/scanner.h"

namespace qb::testing_support {

struct Message {
  int32_t Number;
  int32_t Line;
  int32_t Column;
  std::string File;
  std::string Text;
};

class CompilerFixture : public ::testing::Test {
 protected:
  std::vector<Message> messages;

  // Captures every message of the compiler (hints too when withHints).
  void Capture(TPascalCompiler& c, bool withHints = false) {
    c.SetMessageHandler([this](PErrorStructure e) {
      messages.push_back({e->Number, e->Line, e->Column, e->FileName, e->Text});
    });
    if (withHints) c.OnHint = [](PErrorStructure) {};
  }

  // Gives the compiler a source and fills the token window, as a compile
  // does before the grammar starts.
  static void Tokens(TPascalCompiler& c, const std::string& text) {
    c.SetSource(text, 1);
    c.RestartScanner();
  }

  int CountOf(int32_t number) const {
    int n = 0;
    for (const Message& m : messages) n += m.Number == number;
    return n;
  }
};

}  // namespace qb::testing_support
