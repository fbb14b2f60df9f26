// The console compiler's build: the build objects, the driver's state, the
// message posters and printers (Tbuilder) and the build sequence from the
// command line to the linked program.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/driver/build_services.h"
#include "compiler/driver/messages.h"
#include "compiler/model/error_structure.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/project_info.h"
#include "platform/paths.h"

namespace qb {

class TConsoleCompiler;

class TPascalBaseBuilder {
 public:
  // The clock symbol "__FOSC_<Hz>__" and the product symbols.
  static std::vector<std::string> PredefinedSymbols(const TProjectInfo& settings);
  static void AddPredefinedSymbols(IUnitCompiler& compiler, const TProjectInfo& settings);
};

class Tbuilder : public TPascalBaseBuilder {
 public:
  explicit Tbuilder(TConsoleCompiler& owner);
  ~Tbuilder();

  // The project reader of option -PF.
  TProject& Project() { return *FProject; }
  // 1 after option -MSF: the driver's errors and warnings print short.
  uint8_t ShortFormat = 0;

  // Printers: each writes one line and frees the record.
  void PrintTabMessage(PErrorStructure e);
  void PrintShortMessage(PErrorStructure e);
  void PrintLongMessage(PErrorStructure e);
  // The same printers bound to this builder.
  TMessageCallback TabPrinter();
  TMessageCallback ShortPrinter();
  TMessageCallback LongPrinter();

  // Posters: a driver catalogue number, the line (the driver passes 0), the
  // file column and two arguments.
  void PostInfo(int32_t number, int32_t line, std::string fileName, std::string_view arg1 = {},
                std::string_view arg2 = {});
  void PostError(int32_t number, int32_t line, std::string fileName, std::string_view arg1 = {},
                 std::string_view arg2 = {});
  void PostWarning(int32_t number, int32_t line, std::string fileName,
                   std::string_view arg1 = {}, std::string_view arg2 = {});

  // Compiles one source file; 0 on success, else the compiler's error count
  // or 1.
  int32_t CompileUnit(const std::string& fileName, bool clearProgress, bool asLibrary);
  // Resets the compiler and gives it what every unit of the build gets:
  // settings, options, callbacks, search paths, device and the predefined
  // names. False when a define file could not be read (the error posted
  // once, at the first unit).
  bool SetUpCompiler(const std::string& fileName);
  // A file that could not be read: "not found" (40) when it is missing,
  // else the reason, naming the file (4).
  void PostReadError(const platform::TReadError& error);

 private:
  PErrorStructure MakeRecord(int32_t number, uint8_t kind, int32_t line, std::string fileName,
                             std::string_view arg1, std::string_view arg2);

  // Reads every define file of the settings into FDefineNames; false, each
  // failure posted with the file's name, when one could not be read.
  bool ReadDefineFiles();

  TConsoleCompiler& FOwner;
  std::unique_ptr<TProject> FProject;
  // The lines of the build's define files, read once.
  std::vector<std::string> FDefineNames;
  bool FDefinesRead = false;
  bool FDefinesUnread = false;
  // A damaged library or debug file is named once per run, however many
  // readers (build context, compilers of the units that use it, linker) meet
  // it; the texts of the messages printed so far.
  std::vector<std::string> FDamageReported;
  bool RepeatedDamage(const TErrorStructure& e);
};

// One run of the console compiler.
class TConsoleCompiler {
 public:
  // The services default to those of this build of qbavr; tests pass their
  // own.
  explicit TConsoleCompiler(TBuildServicesFactory factory = CreateBuildServices);
  ~TConsoleCompiler();

  // The main routine: builds what the command line asks for and returns the
  // process exit code, 0 when the program was built and linked, else 1.
  int Run(const std::vector<std::string>& args);

  // Build objects (present between CreateBuildObjects and
  // ReleaseBuildObjects).
  std::unique_ptr<IUnitCompiler> Compiler;
  std::unique_ptr<ILinker> Linker;
  std::unique_ptr<TMcuInfoAvr> McuInfo;
  std::unique_ptr<IBuildContext> Processor;
  std::unique_ptr<TProjectInfo> Settings;
  std::unique_ptr<Tbuilder> Builder;
  std::vector<std::string> LinkFiles;
  std::unique_ptr<TUnitHeaderCache> UnitHeaderCache;

  // Driver state.
  int32_t ErrorCount = 0;
  long double Clock = 0;  // MHz
  int32_t OptimizationLevel = 3;
  int32_t OutputOptions = 0;
  TProgressPrinter Progress;
  std::vector<std::string> Args;
  // A project file named with -PF could not be read (the error posted): the
  // run ends after the command line.
  bool ProjectFileUnread = false;
  // Folder of the running program, with trailing "/"; tests may point it
  // elsewhere before Run.
  std::string CompilerFolder;

  void CreateBuildObjects();
  void ReleaseBuildObjects();
  void PrepareBuild();
  int32_t CompileMainSource();
  int32_t CollectLinkFiles();
  int32_t LinkProject();

  // Loads the device model from the description beside the definition
  // source; false, after error 40 naming device + ".qlk" with the given file
  // column, when it does not load.
  bool LoadDeviceDescription(const std::string& definitionSource,
                             const std::string& fileColumn = "");
  // Where a define file is read from: an absolute name as it stands; a
  // relative one beside the project (the program when there is no project
  // file), else along the search paths, else as typed, from the current
  // folder (where reading it then tells that it is missing).
  std::string DefineFilePath(const std::string& name) const;
  // The definition unit of the device: compiler folder + "Defs/" + device +
  // ext, else the search paths' file of that name; "" when neither exists.
  std::string DefinitionFile(const std::string& ext) const;

  int64_t MillisecondsSince(std::chrono::steady_clock::time_point t) const;

 private:
  int RunSteps();

  TBuildServicesFactory FFactory;
  std::chrono::steady_clock::time_point FStartTick;
};

}  // namespace qb
