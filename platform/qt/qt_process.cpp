#include "platform/qt/qt_process.h"

#include <unistd.h>

#include <memory>

#include "platform/qt/qt_file_names.h"

namespace qb::platform {

namespace {

// The command and its argument vector, made in the parent: the child only
// reads them.
struct TPreparedCommand {
  TChildCommand Command;
  std::vector<char*> Argv;
};

}  // namespace

void SetChildCommand(QProcess& process, const TChildCommand& command) {
  auto prepared = std::make_shared<TPreparedCommand>();
  prepared->Command = command;
  prepared->Argv = ChildArgv(prepared->Command);
  QStringList arguments;
  for (const std::string& a : command.Arguments) arguments << FileNameToQString(a);
  process.setProgram(FileNameToQString(command.Program));
  process.setArguments(arguments);
  // The folder is entered by the child itself: QProcess would try the
  // encoded form of a name that may not be UTF-8.
  process.setWorkingDirectory(QString());
  process.setChildProcessModifier([prepared] {
    const TChildCommand& c = prepared->Command;
    // A folder that cannot be entered ends the child.
    if (!c.Folder.empty() && ::chdir(c.Folder.c_str()) != 0) ::_exit(127);
    ::execv(c.Program.c_str(), prepared->Argv.data());
    // Only reached when the program could not run: QProcess then tries its
    // own form of the name, which fails as well and is reported as a start
    // that failed.
  });
}

}  // namespace qb::platform
