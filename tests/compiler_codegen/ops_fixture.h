// Fixture of the operation-family tests: one intermediate instruction run
// through its handler, and its records as avr-objdump reads them back, with
// the generator's own labels renamed L1, L2, ... in order of appearance and
// the instruction's jump target shown as T.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/compiler_codegen/codegen_fixture.h"

namespace qb::test {

using Lines = std::vector<std::string>;

class OpsTest : public CodegenTest {
 protected:
  std::vector<std::unique_ptr<TinstMIR>> Own;
  int32_t Target = -1;

  TinstMIR* Instr(uint8_t kind, uint8_t op, TSymbol* d, TSymbol* a, TSymbol* b, int width) {
    auto i = std::make_unique<TinstMIR>();
    i->Kind = kind;
    i->Operator = op;
    i->Dest = d;
    i->Src1 = a;
    i->Src2 = b;
    i->Width = width >= 0 ? width : TypeIndexOf(d != nullptr ? d->TypeCode : a->TypeCode);
    i->OwnWidth = 1;
    Own.push_back(std::move(i));
    return Own.back().get();
  }

  // D := a op b through the operation table.
  Lines Op(uint8_t op, TSymbol* d, TSymbol* a, TSymbol* b = nullptr, int width = -1) {
    const size_t from = Image().Code.size();
    TinstMIR* i = Instr(ikAssign, op, d, a, b, width);
    (Gen.get()->*(Gen->OperationTable[op]))(*i);
    return Normalised(Transcript(from));
  }

  // if a op b then goto T.
  Lines If(uint8_t op, TSymbol* a, TSymbol* b, int width = -1) {
    const size_t from = Image().Code.size();
    TinstMIR* i = Instr(ikCondJump, op, nullptr, a, b, width);
    Target = Labels.NewLabel();
    i->Target = Target;
    Gen->GenIf(*i);
    return Normalised(Transcript(from));
  }

  Lines Normalised(const Lines& input) {
    // Relative branches as objdump shows them (".+n", ".-n") point at the
    // first label placed at their target.
    Lines lines = input;
    std::vector<int64_t> word(lines.size() + 1, 0);
    std::map<int64_t, std::string> labelAt;
    for (size_t n = 0; n < lines.size(); ++n) {
      const std::string& l = lines[n];
      int64_t size = 1;
      if (!l.empty() && l.back() == ':') {
        size = 0;
        labelAt.emplace(word[n], l.substr(0, l.size() - 1));
      } else if (l.rfind("call ", 0) == 0 || l.rfind("jmp ", 0) == 0 || l.rfind("lds ", 0) == 0 ||
                 l.rfind("sts ", 0) == 0) {
        size = 2;
      } else if (l.find(' ') == std::string::npos && l.find(':') != std::string::npos) {
        size = 0;
      } else if (l.rfind("line ", 0) == 0 || l.rfind("kind ", 0) == 0 || l.rfind("bind ", 0) == 0) {
        size = 0;
      }
      word[n + 1] = word[n] + size;
    }
    for (size_t n = 0; n < lines.size(); ++n) {
      const size_t p = lines[n].find(" .");
      if (p == std::string::npos || p + 2 >= lines[n].size()) continue;
      const char sign = lines[n][p + 2];
      if (sign != '+' && sign != '-') continue;
      const int64_t distance = std::strtoll(lines[n].c_str() + p + 2, nullptr, 10);
      auto it = labelAt.find(word[n] + 1 + distance / 2);
      if (it != labelAt.end()) lines[n] = lines[n].substr(0, p + 1) + it->second;
    }
    std::map<std::string, std::string> names;
    if (Target >= 0) names[Labels.Strings(Target)] = "T";
    auto rename = [&](const std::string& label) {
      auto it = names.find(label);
      if (it != names.end()) return it->second;
      const std::string n = "L" + std::to_string(names.size() + (Target >= 0 ? 0 : 1));
      names[label] = n;
      return n;
    };
    Lines out;
    for (const std::string& line : lines) {
      const size_t p = line.find("L_");
      if (line.size() > 1 && line.back() == ':' && p == 0) {
        out.push_back(rename(line.substr(0, line.size() - 1)) + ":");
      } else if (p != std::string::npos && p > 0 && line[p - 1] == ' ') {
        out.push_back(line.substr(0, p) + rename(line.substr(p)));
      } else {
        out.push_back(line);
      }
    }
    return out;
  }

  static std::string Join(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += (s.empty() ? "" : "; ") + l;
    return s;
  }
};

}  // namespace qb::test
