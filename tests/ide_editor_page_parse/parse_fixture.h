// The background parser over the real compiler front end, with the build
// context of a real device: the generated definition unit of Defs/ is
// compiled once by the built qbavr (as on its first use) and its public
// symbols are loaded as the IDE hands them to an editor page's parser.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "compiler/driver/processor.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/project_info.h"
#include "ide/editor/control/code_folding.h"
#include "ide/editor/control/syn_edit_string_list.h"
#include "ide/editor/parse/no_emit_compiler.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

namespace qb::test {

inline std::string CompilerFolder() { return std::string(QB_COMPILER_DIR) + "/"; }

// The device context of ATmega328P, made once for the test program.
class TDeviceContext {
 public:
  static TDeviceContext& Get() {
    static TDeviceContext context;
    return context;
  }
  TProcessor Processor;
  TMcuInfoAvr Mcu;
  TProjectInfo Settings;
  bool Loaded = false;
  std::string Failure;

 private:
  TDeviceContext() {
    const std::string device = "ATmega328P";
    if (!Mcu.LoadFromFile(CompilerFolder() + "Defs/" + device + ".qlk")) {
      Failure = "no device description";
      return;
    }
    // The definition unit is compiled on first use: one program build does it.
    const std::filesystem::path folder = ScratchFolder("parse-defs");
    {
      std::ofstream(folder / "first.qbas", std::ios::binary) << "program first\r\nmain:\r\nend.\r\n";
    }
    TToolRun run = RunTool({CompilerFolder() + "qbavr", "-P" + device, "-FO8",
                            (folder / "first.qbas").string()});
    if (run.Code != 0) {
      Failure = "qbavr: " + run.Output;
      return;
    }
    Processor.SetMcuInfo(&Mcu);
    Processor.SetCompilerFolder(CompilerFolder());
    Processor.SetDevice(device);
    Processor.SetLibraryFiles({}, {});
    Loaded = Processor.BuildLibraries() == 0 && Processor.DeviceSymbols()->Count() > 0;
    if (!Loaded) Failure = "device symbols not loaded";
  }
};

// The editor's eight fold definitions, in the order the options apply them.
inline std::unique_ptr<ide::editor::TFoldDefinitions> EditorFoldDefinitions() {
  auto list = std::make_unique<ide::editor::TFoldDefinitions>();
  const char* pairs[][2] = {{"if", "end if"},         {"asm", "end asm"},   {"while", "wend"},
                            {"do", "loop until"},     {"for", "next"},      {"sub", "end sub"},
                            {"structure", "end structure"}, {"select", "end select"}};
  for (auto& pair : pairs) {
    auto d = std::make_unique<ide::editor::TFoldRangeDefinition>();
    d->SetOpenText(pair[0]);
    d->SetCloseText(pair[1]);
    list->push_back(std::move(d));
  }
  return list;
}

// One page's parser as the parse tick drives it.
class ParseFixture : public ::testing::Test {
 protected:
  std::unique_ptr<ide::editor::TFoldDefinitions> Definitions = EditorFoldDefinitions();
  ide::editor::TNoEmitCompilerQPQB Parser;
  TSymbol ErrorSymbol;
  std::vector<std::string> Errors;  // "number line:column text"
  int32_t Result = -1;

  void SetUp() override {
    TDeviceContext& device = TDeviceContext::Get();
    ASSERT_TRUE(device.Loaded) << device.Failure;
    Parser.SetFoldDefinitions(Definitions.get());
  }

  // Parses the text (lines joined with CR LF) as the page's file.
  int32_t Parse(const std::vector<std::string>& lines, const std::string& fileName = "/work/page.qbas") {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    TDeviceContext& device = TDeviceContext::Get();
    ide::editor::TParseSetup setup;
    setup.Processor = &device.Processor;
    setup.MessageHandler = [this](PErrorStructure e) {
      if (e->Kind == ekError && e->Number < 1000)
        Errors.push_back(std::to_string(e->Number) + " " + std::to_string(e->Line) + ":" +
                         std::to_string(e->Column) + " " + e->Text);
      ide::editor::TNoEmitCompilerQPQB::RecordFirstError(Parser.ErrorCount, *e, ErrorSymbol);
    };
    setup.ProjectInfo = &device.Settings;
    setup.CompilerFolder = CompilerFolder();
    setup.McuInfo = &device.Mcu;
    setup.HasProject = true;
    setup.FileName = fileName;
    setup.Text = text;
    Errors.clear();
    Result = Parser.Parse(setup);
    return Result;
  }

  std::string ErrorText() const {
    std::string out;
    for (const std::string& e : Errors) out += e + "\n";
    return out;
  }

  // "start-end:endcolumn open-word" of every region.
  std::vector<std::string> Regions() const {
    std::vector<std::string> out;
    for (const ide::editor::TFoldRegion* r : Parser.FoldRegions())
      out.push_back(std::to_string(r->StartLine) + "-" + std::to_string(r->EndLine) + ":" +
                    std::to_string(r->EndColumn) + " " + r->Definition->OpenText());
    return out;
  }

  TSymbol* Global(const std::string& name) const {
    int32_t i = Parser.Globals->IndexOf(name);
    return i < 0 ? nullptr : static_cast<TSymbol*>(Parser.Globals->Objects(i));
  }
};

inline void FillLines(ide::editor::TSynEditStringList& list, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) list.Add(l);
}

}  // namespace qb::test
