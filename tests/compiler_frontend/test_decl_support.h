// A compiler for declaration tests: it compiles whole units but stops before
// the unit finish (code generation and the library file are tested with the
// unit finish itself), and answers the symbols it declared.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "test_frame_support.h"

namespace qb::testing_support {

class DeclCompiler : public TPascalCompilerAVR {
 public:
  int32_t FinishUnit() override { return ErrorCount; }
};

class DeclFixture : public CompilerFixture {
 protected:
  DeclCompiler c;

  void SetUp() override { Capture(c, true); }

  // Compiles a unit from the beginning; answers Compile's result.
  int32_t Compile(const std::string& text, bool isModule = true,
                  const std::string& fileName = "unit.qbas") {
    messages.clear();
    c.Reset();
    c.SetFileName(fileName);
    c.SetSource(text, 1);
    return c.Compile(isModule);
  }

  // Errors only (message numbers below 1000).
  std::vector<Message> Errors() const {
    std::vector<Message> out;
    for (const Message& m : messages)
      if (m.Number < 1000) out.push_back(m);
    return out;
  }

  std::string ErrorText() const {
    std::string out;
    for (const Message& m : Errors())
      out += std::to_string(m.Number) + " " + std::to_string(m.Line) + ":" +
             std::to_string(m.Column) + " " + m.Text + "\n";
    return out;
  }

  TSymbol* Global(const std::string& name) const {
    int32_t i = c.Globals->IndexOf(name);
    return i < 0 ? nullptr : static_cast<TSymbol*>(c.Globals->Objects(i));
  }
  TSymbol* Type(const std::string& name) const {
    int32_t i = c.Types->IndexOf(name);
    return i < 0 ? nullptr : static_cast<TSymbol*>(c.Types->Objects(i));
  }
  TSymbol* Routine(const std::string& name) const {
    for (const TMyHashedStringList* list :
         {c.Routines.get(), c.InterfaceRoutines.get(), c.ForwardRoutines.get(),
          c.ExternalRoutines.get()}) {
      int32_t i = list->IndexOf(name);
      if (i >= 0) return static_cast<TSymbol*>(list->Objects(i));
    }
    return nullptr;
  }

  // A device description of the build's compiler folder.
  static std::unique_ptr<TMcuInfoAvr> Device(const std::string& name) {
    auto mcu = std::make_unique<TMcuInfoAvr>();
    if (!mcu->LoadFromFile(std::string(QB_COMPILER_DIR) + "/Defs/" + name + ".qlk")) return nullptr;
    return mcu;
  }
};

}  // namespace qb::testing_support
