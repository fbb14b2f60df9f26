/*
 * Runs one build of the current project from saving to result code. Build prepares the project and
 * makes the command line. RunCompiler then starts qbavr and feeds its output to FReader, which
 * sorts it into messages for the list that FMessages shows. Because a nested event loop runs
 * meanwhile, the rest of the program stays live and FBuilding keeps a second build out. The result
 * is a running sum of failures, and the marks FBuilt and FSucceeded are taken from it at two
 * different points. SaveLog relies on FLogStartIndex, which Build sets before the compiler runs.
 */
#include "ide/shell/build/build_road.h"

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QProcess>
#include <QStringList>

#include "ide/projects/project.h"
#include "ide/shell/build/messages_window.h"
#include "platform/paths.h"
#include "platform/qt/qt_process.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb::ide {

TBuildRoad::TBuildRoad(TfrmBuildStatus& messages, TBuildHost host)
    : FMessages(messages), FHost(std::move(host)), FReader(messages.Messages()) {
  // The callback holds this, so a copy of the object would go on calling the original's host.
  FReader.OnFirstError = [this] {
    if (FHost.MessagesPanelVisible && !FHost.MessagesPanelVisible() && FHost.ShowMessagesPanel)
      FHost.ShowMessagesPanel();
  };
}

// The trailing delimiter lets CompilerPath append the program name directly: "/opt/ide" gives
// "/opt/ide/qbavr".
std::string TBuildRoad::IdeFolderPath() const {
  return platform::IncludeTrailingPathDelimiter(FIdeFolder.empty() ? platform::IdeFolder() : FIdeFolder);
}

std::string TBuildRoad::CompilerPath() const {
  return FCompilerPath.empty() ? IdeFolderPath() + "qbavr" : FCompilerPath;
}

int TBuildRoad::Build(bool library, bool rebuild, bool clearMessages, bool rebuildAll) {
  if (FProject == nullptr || FBuilding) return 1;
  TIdeProject& project = *FProject;
  FBuilding = true;
  if (FHost.UpdateBuildActions) FHost.UpdateBuildActions(true);
  // Clears the flag and re-enables the build actions on every way out, including the early returns
  // below and an exception.
  struct TGuard {
    TBuildRoad& Road;
    ~TGuard() {
      Road.FBuilding = false;
      if (Road.FHost.UpdateBuildActions) Road.FHost.UpdateBuildActions(false);
    }
  } guard{*this};

  FReader.StartBuild();
  // Without clearing, the first error's row of an earlier build in the same run is kept, so a run
  // of several builds ends at its first error.
  if (clearMessages) {
    FMessages.ClearMessages();
    FReader.ResetFirstError();
  }
  std::remove(project.DebugFile.c_str());
  FBuilt = false;
  FSucceeded = false;
  FProgrammed = false;
  int result = 0;
  if (FHost.StoreCheckedLibraries) {
    // Storing the libraries may mark the project modified. Putting the old flag back keeps that
    // alone from causing a save below.
    const bool modified = project.Modified;
    FHost.StoreCheckedLibraries();
    project.SetModified(modified);
  }
  // A source that could not be saved must not be built over, nor may a
  // caller program the HEX file of an earlier build.
  if (FHost.SaveModifiedProjectSources && FHost.SaveModifiedProjectSources() != 0) return 1;
  // SaveProject returns nothing, so a flag that is still set afterwards is the sign that the save
  // did not happen.
  if (project.Modified) {
    if (FHost.SaveProject) FHost.SaveProject();
    if (project.Modified) return 1;
  }
  const TBuildOptions options = FHost.Options ? FHost.Options() : TBuildOptions{};
  if (options.AlwaysShowMessages && FHost.MessagesPanelVisible && !FHost.MessagesPanelVisible() &&
      FHost.ShowMessagesPanel)
    FHost.ShowMessagesPanel();
  if (FHost.AddRecentDevice) FHost.AddRecentDevice(platform::AnsiUpperCase(project.DeviceName));
  std::string deviceUnit = project.DeviceName + ".qcl";
  const bool deviceFound = project.FindInSearchPaths(deviceUnit, false);
  // Lines already in the list belong to earlier builds, and SaveLog starts behind them.
  FLogStartIndex = int32_t(FMessages.Messages().Lines().size());
  result = project.LoadDeviceModules();

  const TBootChoice boot = FHost.BootChoice ? FHost.BootChoice() : TBootChoice{};
  const std::vector<std::string> uses =
      library && FHost.PackageUsesFolders ? FHost.PackageUsesFolders() : std::vector<std::string>{};
  FLastCommand = BuildCommandLine(&project, options, boot, library, rebuild,
                                  options.AlwaysBuildAll ? true : rebuildAll, uses);
  bool ended = false;
  if (!FLastCommand.Empty()) {
    // A source that is missing is named before the compiler's messages; a
    // folder listed as a source is named and never handed to qbavr.
    bool refuse = false;
    // Missing files raise the result, yet qbavr still runs unless refuse is set. The build then
    // counts as failed even if the compiler reports success.
    result += NameUnusableFiles(project, refuse);
    try {
      if (refuse) {
        FReader.Finish(FProject->BareName, BuildTimeText());
        SaveLog();
      } else {
        result += RunCompiler(FLastCommand, ended);
      }
    } catch (...) {
      result += 1;
    }
  }
  // Taken before the compiler's errors are added: a child that ended with 3 errors leaves FBuilt
  // true, while the result becomes 3 and FSucceeded false.
  FBuilt = ended && result == 0;
  result += FReader.ErrorCount();
  // A run that never reported success is a failed build, also without a
  // single error message.
  if (result == 0 && FReader.BuildFailed()) result = 1;
  FSucceeded = result == 0;

  if (result == 0) UpdateOutputFiles(options);
  if (result != 0 && FReader.FirstErrorIndex() != -1) FMessages.ShowMessageAt(FReader.FirstErrorIndex());
  // An exception here is dropped, so the result of the finished build stands.
  try {
    project.RebuildDictionary();
    if (FHost.RefreshSpellWords) FHost.RefreshSpellWords();
    if (!deviceFound) project.SetDevice(project.DeviceName);
  } catch (...) {
  }
  return result;
}

// Library and rebuild are passed as false, so the text matches that of a plain build; the host's
// current options and boot choice are read at each call.
TCommandLine TBuildRoad::CurrentCommandLine(const TIdeProject& project) const {
  const TBuildOptions options = FHost.Options ? FHost.Options() : TBuildOptions{};
  const TBootChoice boot = FHost.BootChoice ? FHost.BootChoice() : TBootChoice{};
  return BuildCommandLine(&project, options, boot, false, false, options.AlwaysBuildAll, {});
}

// Goes through three lists and returns how many entries it named; a file that stands in two of
// them is named and counted twice.
int TBuildRoad::NameUnusableFiles(TIdeProject& project, bool& refuse) {
  int named = 0;
  for (const TquorFileList* list : {&project.Binaries, &project.Files, &project.Defines})
    for (int32_t i = 0; i < list->Count(); ++i) {
      // Where qbavr finds it: at its place in the project or on a search path.
      const std::string full = (*list)[i].FullName();
      std::string there = (*list)[i].Name;
      if (platform::FileExists(full)) there = full;
      else if (!project.FindInSearchPaths(there, false)) there.clear();
      platform::TReadError why;
      // When neither lookup succeeds, the full name is still probed, so something that is there
      // but is no regular file is not reported as missing.
      why.Name = there.empty() ? full : there;
      why.Kind = platform::NonRegularFileKind(why.Name);
      if (there.empty() && why.Kind.empty()) {
        why.Failure = platform::TReadFailure::Missing;
      } else if (!why.Kind.empty()) {
        why.Failure = platform::TReadFailure::NotRegular;
        refuse = true;
      } else {
        continue;
      }
      auto m = std::make_unique<TIdeMessage>();
      m->Kind = imkError;
      m->FileName = why.Name;
      m->Text = platform::ReadErrorText(why);
      // This bypasses FReader, whose error count stays as it was; the returned number carries the
      // entry into Build's result instead.
      FMessages.AddMessage(std::move(m));
      ++named;
    }
  return named;
}

int TBuildRoad::RunCompiler(const TCommandLine& command, bool& ended) {
  const std::string program = CompilerPath();
  QProcess child;
  // The program, its folder and the arguments (file names and plain flags)
  // reach the child as the file system's bytes.
  platform::SetChildCommand(child, {program, command.Arguments, IdeFolderPath()});
  child.setProcessChannelMode(QProcess::SeparateChannels);
  // Error output is discarded, so it can neither mix with the messages nor fill a pipe that nobody
  // reads.
  child.setStandardErrorFile(QProcess::nullDevice());
  bool done = false;
  bool startFailed = false;
  // Declared after child and used as the context of the connections. It is destroyed first, which
  // drops them before child's own destructor could signal into dead locals.
  QEventLoop loop;
  auto read = [&] {
    const QByteArray piece = child.readAllStandardOutput();
    FReader.Feed(std::string_view(piece.constData(), size_t(piece.size())));
  };
  QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, read);
  QObject::connect(&child, &QProcess::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  // QProcess emits no finished signal when the start fails, so this handler has to end the wait.
  // Other errors are left to finished.
  QObject::connect(&child, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) {
      startFailed = true;
      done = true;
      loop.quit();
    }
  });
  // The command line is the build's first message.
  FReader.AddBuildMessage("1\t0\t \t" + command.Text);
  child.start();
  if (!startFailed && child.waitForStarted(-1)) {
    // A child that reads its input gets one empty line and then end of file, so it cannot wait for
    // a key.
    child.write("\r\n");
    child.closeWriteChannel();
  }
  // The child may already have ended or failed inside waitForStarted. A quit before exec has no
  // effect, so entering the loop then would wait forever.
  if (!done) loop.exec();
  if (startFailed) {
    auto m = std::make_unique<TIdeMessage>();
    m->Kind = imkError;
    m->FileName = " ";
    m->Text = "The compiler \"" + program + "\" could not be started: " +
              platform::QStringToAnsi(child.errorString());
    FMessages.AddMessage(std::move(m));
    FReader.Finish(FProject->BareName, BuildTimeText());
    SaveLog();
    return 1;
  }
  // Takes output still buffered when the child ended; it must come before Finish, which handles
  // the last unterminated message.
  read();
  // Set whatever the exit code is. Failure is judged from the messages FReader has read, hence the
  // 0 returned here.
  ended = true;
  FReader.Finish(FProject->BareName, BuildTimeText());
  SaveLog();
  return 0;
}

void TBuildRoad::SaveLog() {
  const auto& lines = FMessages.Messages().Lines();
  const size_t from = int32_t(lines.size()) > FLogStartIndex ? size_t(FLogStartIndex) : 0;
  std::string text;
  for (size_t i = from; i < lines.size(); ++i) text += lines[i] + "\r\n";
  const std::string& log = FProject->LogFile;
  if (!platform::WriteFileReplacing(log, text) && FHost.ShowError)
    FHost.ShowError("File not saved.", "\"" + log + "\" could not be saved.",
                    "IDE attempted to write to \"" + log + "\", but\r\nthe following error occured: \"" +
                        std::string(std::strerror(errno)) + "\"");
}

// Build calls this after a result of 0, so a failed build leaves the output list as it was.
void TBuildRoad::UpdateOutputFiles(const TBuildOptions& options) {
  TIdeProject& project = *FProject;
  NameListAddUnique(project.OutputFiles, project.HexFile);
  if (options.GenerateAsm) {
    for (int32_t i = 0; i < project.Files.Count(); ++i) {
      const std::string name = project.Files[i].FullName();
      // The extension is compared without regard to case: "Main.QBAS" adds "Main.asm", and files
      // of other types add nothing.
      if (platform::SameText(platform::ExtractFileExt(name), ".qbas"))
        NameListAddUnique(project.OutputFiles, platform::ChangeFileExt(name, ".asm"));
    }
  } else {
    // The names are copied first, so that RemoveFile is not called while OutputFiles is being
    // walked.
    std::vector<std::string> asmFiles;
    for (const auto& name : project.OutputFiles)
      if (platform::SameText(platform::ExtractFileExt(name), ".asm")) asmFiles.push_back(name);
    for (const auto& name : asmFiles) project.RemoveFile(name);
  }
  NameListAddUnique(project.OutputFiles, project.ListFile);
  NameListAddUnique(project.OutputFiles, project.LogFile);
  if (FHost.RefreshProjectNode) FHost.RefreshProjectNode();
}

}  // namespace qb::ide
