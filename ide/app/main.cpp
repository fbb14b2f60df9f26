// quorIDE: hands its command line to a running instance when there is one
// and ends at once, before it shows anything; otherwise shows the splash,
// creates the main window and runs. The running instance answers every
// hand-over at once and opens the files when no question of its own is open;
// once it has begun to close it takes none, and a start meanwhile waits.
//
// Every argument is a file to open, never an option. QB_IDE_OPENFILE_LOG
// names a file to which the main window appends each file it is asked to
// open ("open <name>") and each bring-to-front ("restore"), so that the
// start-up can be watched from outside.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "ide/shell/instance_service.h"
#include "ide/shell/main_window.h"
#include "ide/shell/shell_core.h"
#include "ide/shell/splash.h"
#include "platform/paths.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/single_instance.h"
#include "platform/user_folders.h"

using namespace qb::ide;

namespace {

// A line that may hold a file name: written as the file system's bytes.
void Record(const QString& line) {
  const char* log = std::getenv("QB_IDE_OPENFILE_LOG");
  if (!log || !*log) return;
  QFile f(QString::fromLocal8Bit(log));
  if (f.open(QIODevice::WriteOnly | QIODevice::Append))
    f.write(QByteArray::fromStdString(qb::platform::QStringToFileName(line) + "\n"));
}

}  // namespace

int main(int argc, char** argv) {
  QStringList arguments;
  // Each name as the file system's bytes (which need not be UTF-8), taken
  // byte for byte: a "\" is a letter of a name, no delimiter.
  for (int i = 1; i < argc; ++i)
    arguments.append(qb::platform::FileNameToQString(qb::platform::AbsoluteFileName(argv[i])));

  // A running instance takes the files and comes to the front.
  QString socketPath;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime)
    socketPath = qb::platform::InstanceSocketPath(QFile::decodeName(runtime),
                                                 QString::fromUtf8(kMainWindowClass.data(), int(kMainWindowClass.size())));
  // The running IDE may be busy (a loaded machine, a long command): the
  // hand-over waits for its answer up to 15 s before this start runs on its
  // own; a crashed instance refuses the connection at once.
  constexpr int kHandOverWaitMs = 15000;
  // A running IDE that is closing (its exit questions are open) takes
  // nothing: this start waits for it to end, then runs as the IDE, or hands
  // over after all when the user keeps it open.
  if (!socketPath.isEmpty() &&
      qb::platform::HandOverToRunningInstance(socketPath, arguments, kHandOverWaitMs, [] {
        std::fprintf(stderr, "quorIDE: the running IDE is closing; this start waits for it to end\n");
      }))
    return 0;

  // Qt's own options are not taken from the command line: every argument
  // is a file name.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName("quorIDE");
  // No display name: the window system would append it to every caption,
  // which names the product already.
  QApplication::setApplicationVersion(QString::fromStdString(FileVersionText()));
  QLocale::setDefault(QLocale::c());
  QApplication::setWindowIcon(ProgramIcon());

  // The server answers every hand-over at once, also while the splash shows
  // or a question is open; the files wait until the main window can open
  // them.
  qb::platform::TSingleInstanceServer server;
  qb::platform::THandOverQueue handOver(server);
  ServeInstanceUntilTheWindowIsMade(server, handOver);
  if (socketPath.isEmpty())
    std::fprintf(stderr, "quorIDE: XDG_RUNTIME_DIR is not set; running without single-instance hand-over\n");
  else if (!server.Listen(socketPath))
    std::fprintf(stderr, "quorIDE: the single-instance socket %s could not be opened\n",
                 socketPath.toLocal8Bit().constData());

  TfrmSplash splash;
  TMainWindowSetup setup;
  setup.IdeFolder = qb::platform::IdeFolder();
  setup.ConfigFolder = qb::platform::IdeConfigFolder();
  setup.Arguments = arguments;
  QString version = qb::platform::AnsiToQString(ReadUpdateVersionText(setup.ConfigFolder, setup.IdeFolder));
  splash.Execute(version);
  // The picture fades in before the forms are made.
  while (splash.Fading()) app.processEvents(QEventLoop::AllEvents, 20);

  TfrmMain main(setup);
  // The extensions the program was linked with join before the window shows
  // (a project of theirs reopened at start-up opens as theirs).
  main.InstallExtensions();
  main.OnOpenFile = [](const QString& name) { Record("open " + name); };
  ServeInstance(main, server, handOver);
  handOver.OnRestore = [&main] {
    Record("restore");
    main.WMRestoreInstance();
  };
  main.resize(1280, 820);
  main.show();
  main.RunStartupTools();
  splash.Timer1.start();
  Record("started");
  // What was handed over while the window was made is opened now.
  handOver.Deliver();
  const int result = app.exec();
  StopServingInstance(server, handOver);
  handOver.OnRestore = nullptr;
  return result;
}
