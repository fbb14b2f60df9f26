// qbir: compiles one BASIC source for a device and prints the intermediate
// code of the unit, one instruction a line, as the parser emitted it (or,
// with -opt, after the optimizer ran). Messages go to standard error.
//
//   qbir [-m] [-opt | -avr | -pass <name>] [-O<level>] [-ssa] [-dev <Device>] [-c <compiler folder>] <source.qbas>
//
// -m compiles the source as a module. -avr runs the AVR optimizer and
// prints every routine as it stands when register allocation starts,
// headed by "routine <name>"; -O sets the optimisation level (default 3),
// -ssa asks for SSA form. -pass prints every routine as it stands when
// the AVR optimizer's pass of that name starts (-pass AllocateVariables is
// -avr). The device description is read from
// <compiler folder>/Defs/<Device>.qlk; the compiler folder defaults to the
// folder "qbavr" next to the folder of this program. Names of the device's
// definition unit (its registers) are not known to qbir.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "compiler/avr/opt/optimizer_avr.h"
#include "compiler/frontend/compiler_avr.h"
#include "compiler/ir/mir_dump.h"
#include "compiler/model/file_limits.h"
#include "compiler/model/mcu_info.h"
#include "platform/paths.h"

namespace {

class TIrCompiler : public qb::TPascalCompilerAVR {
 public:
  bool Optimized = false;
  bool AtAllocation = false;
  bool Ssa = false;
  int32_t Level = 3;
  std::string Pass = "AllocateVariables";

  // Prints the unit's code in place of writing its library file.
  int32_t FinishUnit() override {
    if (!Optimized && !AtAllocation) {
      std::cout << qb::DumpMachine(*Machine, LabelList.get());
      return 0;
    }
    auto* optimizer = dynamic_cast<qb::ToptimizerAvr*>(Machine->Optimizer.get());
    if (optimizer == nullptr) {
      std::cerr << "qbir: no AVR optimizer\n";
      return 1;
    }
    optimizer->SetLevel(Level);
    optimizer->SetSsaEnabled(Ssa);
    optimizer->SetLabels(LabelList.get());
    optimizer->SetSourceFiles(&Machine->SourceFiles);
    optimizer->SetDevice(McuInfo);
    optimizer->SetRoutineLookup(
        [](void* context, std::string_view name) {
          return static_cast<TIrCompiler*>(context)->FindRoutineByAssemblerName(name);
        },
        this);
    if (AtAllocation) {
      optimizer->OnPass = [this](const char* pass, const qb::TOptimRoutine& routine) {
        if (std::string_view(pass) != Pass) return;
        const qb::TSymbol* symbol = routine.RoutineSymbol;
        std::cout << "routine " << (symbol != nullptr ? symbol->Name : std::string("?")) << "\n"
                  << qb::DumpRange(routine.Code != nullptr ? *routine.Code : *Machine, routine.BeginIndex,
                                   routine.EndIndex, LabelList.get());
      };
    }
    const int32_t failures = Machine->Optimize();
    optimizer->OnPass = nullptr;
    if (Optimized) std::cout << qb::DumpMachine(*Machine, LabelList.get());
    return failures;
  }
};

int Usage() {
  std::cerr << "usage: qbir [-m] [-opt | -avr | -pass <name>] [-O<level>] [-ssa] [-dev <Device>] [-c <compiler folder>] <source.qbas>\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  qb::SetAvrOptimizerFactory(&qb::NewAvrOptimizer);
  bool module = false;
  bool optimize = false;
  bool atAllocation = false;
  bool ssa = false;
  int32_t level = 3;
  std::string pass = "AllocateVariables";
  std::string device = "ATmega328P";
  std::string folder;
  std::string source;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "-m") {
      module = true;
    } else if (arg == "-opt") {
      optimize = true;
    } else if (arg == "-avr") {
      atAllocation = true;
    } else if (arg == "-pass" && k + 1 < argc) {
      atAllocation = true;
      pass = argv[++k];
    } else if (arg == "-ssa") {
      ssa = true;
    } else if (arg.size() == 3 && arg[0] == '-' && arg[1] == 'O' && arg[2] >= '0' && arg[2] <= '6') {
      level = arg[2] - '0';
    } else if ((arg == "-dev" || arg == "-c") && k + 1 < argc) {
      (arg == "-dev" ? device : folder) = argv[++k];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      source = arg;
    }
  }
  if (source.empty()) return Usage();
  if (folder.empty()) {
    std::error_code ec;
    fs::path self = fs::canonical(fs::path(argv[0]), ec);
    folder = (ec ? fs::path(argv[0]) : self).parent_path().parent_path().append("qbavr").string();
  }

  std::string text;
  qb::platform::TReadError unread;
  if (!qb::platform::ReadFileBytes(source, text, qb::kSourceFileLimit, &unread)) {
    std::cerr << "qbir: " << qb::platform::ReadErrorText(unread) << "\n";
    return 1;
  }

  auto mcu = std::make_unique<qb::TMcuInfoAvr>();
  const std::string description = (fs::path(folder) / "Defs" / (device + ".qlk")).string();
  if (!mcu->LoadFromFile(description)) {
    std::cerr << "qbir: cannot read the device description " << description
              << (mcu->LoadErrors().empty() ? std::string() : ": " + mcu->LoadErrors().front()) << "\n";
    return 1;
  }

  TIrCompiler compiler;
  compiler.Optimized = optimize;
  compiler.AtAllocation = atAllocation;
  compiler.Ssa = ssa;
  compiler.Level = level;
  compiler.Pass = pass;
  compiler.SetSsa(ssa ? 1 : 0);
  compiler.Reset();
  compiler.SetMcuInfo(mcu.get());
  compiler.SetDeviceName(device);
  compiler.SetFileName(source);
  compiler.CompilerFolder = folder + "/";
  compiler.SetMessageHandler([](qb::PErrorStructure e) {
    std::cerr << e->FileName << "(" << e->Line << "," << e->Column << ") " << e->Number << " "
              << e->Text << "\n";
  });
  compiler.SetSource(text, 1);
  const int32_t failures = compiler.Compile(module);
  return failures == 0 && compiler.ErrorCount == 0 ? 0 : 1;
}
