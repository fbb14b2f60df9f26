// The build of the current project: saves what needs saving, runs qbavr as
// a child with an argument list from the IDE folder, reads its messages into
// the Messages window while the main thread keeps processing events, writes
// the ".log" file and updates the project's output-file list. The steps that
// belong to the main window are callbacks of TBuildHost.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ide/shell/build/build_core.h"

namespace qb::ide {

class TfrmBuildStatus;
class TIdeProject;

struct TBuildHost {
  // Saves the project's modified editor pages; 0 when all were saved.
  std::function<int()> SaveModifiedProjectSources;
  // The project manager saves the project file.
  std::function<void()> SaveProject;
  std::function<void()> StoreCheckedLibraries;
  // Build actions re-evaluate; the flag tells whether a build runs.
  std::function<void(bool building)> UpdateBuildActions;
  std::function<bool()> MessagesPanelVisible;
  std::function<void()> ShowMessagesPanel;
  std::function<void(const std::string& device)> AddRecentDevice;
  std::function<void()> RefreshProjectNode;
  std::function<void()> RefreshSpellWords;
  std::function<std::vector<std::string>()> PackageUsesFolders;
  std::function<TBootChoice()> BootChoice;
  std::function<TBuildOptions()> Options;
  // The error dialog (instruction, content, details).
  std::function<void(const std::string&, const std::string&, const std::string&)> ShowError;
};

class TBuildRoad {
 public:
  TBuildRoad(TfrmBuildStatus& messages, TBuildHost host);

  void SetProject(TIdeProject* project) { FProject = project; }
  TIdeProject* Project() const { return FProject; }
  // The compiler program; by default "qbavr" in the IDE folder, which is
  // also the child's current folder.
  void SetCompilerPath(std::string path) { FCompilerPath = std::move(path); }
  std::string CompilerPath() const;
  // The IDE folder (ends with "/"): the child's current folder and the
  // compiler's folder; by default the running program's folder.
  void SetIdeFolder(std::string folder) { FIdeFolder = std::move(folder); }

  // 0 when the build succeeded; non-zero when nothing was built, the
  // compiler could not run, reported errors or never reported success.
  int Build(bool library, bool rebuild, bool clearMessages, bool rebuildAll);

  bool Building() const { return FBuilding; }
  // A message line of the IDE's own (the designer's code generation).
  void AddBuildMessage(std::string_view line) { FReader.AddBuildMessage(line); }
  // The project was built to its end (the child ended).
  bool Built() const { return FBuilt; }
  // ... and without errors: the status bar says "Compiled" only then.
  bool Compiled() const { return FBuilt && FSucceeded; }
  // The HEX file was handed to the programmer since the last build.
  bool Programmed() const { return FProgrammed; }
  void SetProgrammed(bool on) { FProgrammed = on; }
  // The first error of a run of several builds is looked for anew.
  void ResetFirstError() { FReader.ResetFirstError(); }
  // The compiled and programmed marks go when the sources change.
  void ClearMarks() {
    FBuilt = false;
    FSucceeded = false;
    FProgrammed = false;
  }
  const TBuildMessages& Reader() const { return FReader; }
  // The command line a build of `project` would run now, as Build starts it
  // for Build and for the debugger's start.
  TCommandLine CurrentCommandLine(const TIdeProject& project) const;
  // The arguments of the last run (for the tests and the status bar).
  const TCommandLine& LastCommandLine() const { return FLastCommand; }

 private:
  std::string IdeFolderPath() const;
  int RunCompiler(const TCommandLine& command, bool& ended);
  // Names in the Messages window each file of the command line's lists that
  // is missing or is no regular file; their number. `refuse` is set when
  // one is no regular file: qbavr is then not started.
  int NameUnusableFiles(TIdeProject& project, bool& refuse);
  void SaveLog();
  void UpdateOutputFiles(const TBuildOptions& options);

  TfrmBuildStatus& FMessages;
  TBuildHost FHost;
  TBuildMessages FReader;
  TIdeProject* FProject = nullptr;
  std::string FCompilerPath;
  std::string FIdeFolder;
  bool FBuilding = false;
  bool FBuilt = false;
  bool FSucceeded = false;
  bool FProgrammed = false;
  int32_t FLogStartIndex = 0;
  TCommandLine FLastCommand;
};

}  // namespace qb::ide
