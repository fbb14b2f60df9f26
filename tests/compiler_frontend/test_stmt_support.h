// A compiler for statement and expression tests: it compiles whole programs
// but stops before the unit finish, so that the intermediate code stays as
// the parser emitted it, and shows that code as readable text.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/ir/mir_dump.h"
#include "test_frame_support.h"

namespace qb::testing_support {

class StmtCompiler : public TPascalCompilerAVR {
 public:
  int32_t FinishUnit() override { return ErrorCount; }
};

class StmtFixture : public CompilerFixture {
 protected:
  StmtCompiler c;

  void SetUp() override { Capture(c, true); }

  // Compiles a program from the beginning; answers Compile's result.
  int32_t Compile(const std::string& text) {
    messages.clear();
    c.Reset();
    c.SetFileName("prog.qbas");
    c.SetSource(text, 1);
    return c.Compile(false);
  }

  // A program with these declarations and this body of main.
  static std::string Program(const std::string& dims, const std::string& body) {
    return "program p\n" + dims + "main:\n" + body + "end.\n";
  }

  // The intermediate code of the unit, one instruction a line.
  std::string Ir() const { return DumpMachine(*c.Machine, c.LabelList.get()); }

  // The instructions between the main routine's begin and end marks.
  std::string MainBody() const {
    std::string out;
    std::istringstream lines(Ir());
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
      if (line.rfind("begin main", 0) == 0) {
        inside = true;
        continue;
      }
      if (line.rfind("end main", 0) == 0) break;
      if (inside && line.rfind("  label L_end_", 0) != 0) out += line + "\n";
    }
    return out;
  }

  std::vector<Message> Errors() const {
    std::vector<Message> out;
    for (const Message& m : messages)
      if (m.Number < 1000) out.push_back(m);
    return out;
  }

  std::string MessageText() const {
    std::string out;
    for (const Message& m : messages)
      out += std::to_string(m.Number) + " " + std::to_string(m.Line) + ":" +
             std::to_string(m.Column) + " " + m.Text + "\n";
    return out;
  }

  bool HasMessage(int32_t number, const std::string& textPart = "") const {
    for (const Message& m : messages)
      if (m.Number == number && m.Text.find(textPart) != std::string::npos) return true;
    return false;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

}  // namespace qb::testing_support
