// Two real quorIDE processes on the offscreen platform: the second start
// hands its files to the first one and ends; the first one opens every file
// in order, comes to the front, and shrugs off garbage and oversized
// requests; a socket file left by a crashed instance does not stop a new
// start; a start while the IDE asks its exit questions waits for it to end
// or stay. The stand-in of the file open writes each call to a log file.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "ide/shell/instance_service.h"
#include "ide/common/dialogs.h"
#include "ide/shell/main_window.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/single_instance.h"
#include "devkit/scratch.h"
#include "tests/support/run_tool.h"

namespace qb::ide {
namespace test_instance {
namespace {

namespace fs = std::filesystem;

class InstanceTest : public ::testing::Test {
 protected:
  // Each wait below ends with the event it waits for; its bound only stops
  // a test that would hang, and is wide enough for a sanitizer build of the
  // IDE starting on a loaded machine.
  static constexpr int kPatience = 180000;  // ms

  void SetUp() override {
    FRoot = test::ScratchFolder("inst");
    fs::create_directories(FRoot / "rt");
    fs::permissions(FRoot / "rt", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(FRoot / "cfg");
    std::ofstream(FRoot / "one.qbas") << "program one\n";
    std::ofstream(FRoot / "two.qbas") << "program two\n";
    std::ofstream(FRoot / "three.qbas") << "program three\n";
  }
  void TearDown() override {
    for (auto& p : FProcesses)
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
  }
  QString Path(const char* name) const { return QString::fromStdString((FRoot / name).string()); }
  QString Socket() const { return Path("rt/Orvex.Basic.Tavik.AVR"); }

  QProcess* Launch(const QStringList& args, bool withRuntime = true) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QB_IDE_CONFIG_DIR", Path("cfg"));
    env.insert("QB_IDE_OPENFILE_LOG", Path("log"));
    if (withRuntime)
      env.insert("XDG_RUNTIME_DIR", Path("rt"));
    else
      env.remove("XDG_RUNTIME_DIR");
    p->setProcessEnvironment(env);
    p->setProgram(QString(QB_COMPILER_DIR) + "/quorIDE");
    p->setArguments(args);
    p->start();
    EXPECT_TRUE(p->waitForStarted(kPatience));
    FProcesses.push_back(std::move(p));
    return FProcesses.back().get();
  }

  // Runs a start that should end by itself; its exit code.
  int Run(const QStringList& args) {
    QProcess* p = Launch(args);
    EXPECT_TRUE(p->waitForFinished(kPatience));
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
  }
  QStringList Log() const {
    QFile f(Path("log"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  // Runs a start whose arguments are the file system's bytes (QProcess
  // would pass them through the locale); its exit code and everything it
  // printed. A start that hangs is stopped after two minutes (exit 124).
  qb::test::TToolRun RunBytes(const std::vector<std::string>& args) {
    const std::pair<const char*, QString> vars[] = {{"QT_QPA_PLATFORM", "offscreen"},
                                                    {"QB_IDE_CONFIG_DIR", Path("cfg")},
                                                    {"QB_IDE_OPENFILE_LOG", Path("log")},
                                                    {"XDG_RUNTIME_DIR", Path("rt")}};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name);
      saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name, value.toStdString().c_str(), 1);
    }
    std::vector<std::string> command = {"timeout", "120", std::string(QB_COMPILER_DIR) + "/quorIDE"};
    command.insert(command.end(), args.begin(), args.end());
    qb::test::TToolRun run = qb::test::RunTool(command);
    for (const auto& [name, value] : saved)
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    return run;
  }
  QList<QByteArray> RawLog() const {
    QFile f(Path("log"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
  // A main window in this process, its dialogs scripted.
  std::unique_ptr<TfrmMain> MainWindow(TScriptedDialogs& dialogs) {
    TMainWindowSetup setup;
    setup.IdeFolder = test::ScratchFolder("ide").string() + "/";
    setup.ConfigFolder = (FRoot / "cfg").string() + "/";
    setup.Dialogs = &dialogs;
    setup.ChoiceDialog = &dialogs;
    auto main = std::make_unique<TfrmMain>(setup);
    main->resize(1000, 700);
    main->show();
    return main;
  }
  // A main window in this process that serves the socket as the IDE does;
  // the names it opens are listed.
  struct TServed {
    TScriptedDialogs Dialogs;
    std::unique_ptr<TfrmMain> Main;
    QStringList Opened;
    platform::TSingleInstanceServer Server;
    std::unique_ptr<platform::THandOverQueue> Queue;
  };
  std::unique_ptr<TServed> Serve() {
    auto served = std::make_unique<TServed>();
    served->Main = MainWindow(served->Dialogs);
    served->Main->OnOpenFile = [opened = &served->Opened](const QString& name) { *opened << name; };
    EXPECT_TRUE(served->Server.Listen(Socket()));
    served->Queue = std::make_unique<platform::THandOverQueue>(served->Server);
    ServeInstance(*served->Main, served->Server, *served->Queue);
    return served;
  }
  bool WaitForLog(int count) {
    for (int i = 0; i < kPatience / 50 && Log().size() < count; ++i) QTest::qWait(50);
    return Log().size() >= count;
  }

  fs::path FRoot;
  std::vector<std::unique_ptr<QProcess>> FProcesses;
};

TEST_F(InstanceTest, SecondStartHandsOverAndEnds) {
  QProcess* a = Launch({});
  ASSERT_TRUE(WaitForLog(1));
  EXPECT_EQ(Log(), QStringList{"started"});
  // Only the owner may reach the socket.
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(Socket()).constData(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(st.st_uid, ::getuid());

  // Two files, then three: each is opened, in order, then A comes to the
  // front.
  EXPECT_EQ(Run({Path("one.qbas"), Path("two.qbas")}), 0);
  ASSERT_TRUE(WaitForLog(4));
  EXPECT_EQ(Log(), (QStringList{"started", "open " + Path("one.qbas"), "open " + Path("two.qbas"), "restore"}));
  EXPECT_EQ(Run({Path("three.qbas"), Path("one.qbas"), Path("two.qbas")}), 0);
  ASSERT_TRUE(WaitForLog(8));
  EXPECT_EQ(Log().mid(4), (QStringList{"open " + Path("three.qbas"), "open " + Path("one.qbas"),
                                       "open " + Path("two.qbas"), "restore"}));
  // No files: only to the front.
  EXPECT_EQ(Run({}), 0);
  ASSERT_TRUE(WaitForLog(9));
  EXPECT_EQ(Log().last(), "restore");

  // Garbage and an oversized request get no answer and change nothing.
  int32_t answer = -1;
  EXPECT_FALSE(platform::SendInstanceRequest(Socket(), "this is not a request at all", answer, 3000));
  QByteArray huge = platform::EncodeRequest(platform::kMsgCopyData, platform::kHandOverTag,
                                            QByteArray(1 << 20, 'x') + QByteArray(2, '\0'));
  EXPECT_FALSE(platform::SendInstanceRequest(Socket(), huge, answer, 3000));
  EXPECT_EQ(a->state(), QProcess::Running);
  EXPECT_EQ(Log().size(), 9);
  // A connection that sends nothing is dropped after its time is up; A
  // answers the next start meanwhile.
  QLocalSocket idle;
  idle.connectToServer(Socket());
  ASSERT_TRUE(idle.waitForConnected(kPatience));
  EXPECT_EQ(Run({Path("two.qbas")}), 0);
  ASSERT_TRUE(WaitForLog(11));
  EXPECT_EQ(Log().mid(9), (QStringList{"open " + Path("two.qbas"), "restore"}));
  EXPECT_TRUE(idle.waitForDisconnected(kPatience));

  // A crashed instance leaves its socket file; the next start takes over.
  a->kill();
  a->waitForFinished(5000);
  ASSERT_TRUE(QFile::exists(Socket()));
  QProcess* b = Launch({Path("one.qbas")});
  ASSERT_TRUE(WaitForLog(13));
  EXPECT_EQ(Log().mid(11), (QStringList{"open " + Path("one.qbas"), "started"}));
  EXPECT_EQ(b->state(), QProcess::Running);
  EXPECT_TRUE(platform::SendInstanceRequest(Socket(), platform::EncodeRequest(platform::kMsgRestore, 0, {}), answer,
                                            kPatience));
  EXPECT_EQ(answer, 1);
}

// A second start ends at once and shows nothing, also while the running IDE
// shows a box (here the error of a project it was handed); a name that is not
// UTF-8 reaches the running IDE as its bytes.
TEST_F(InstanceTest, ASecondStartEndsAtOnceAlsoWhileTheRunningIdeShowsABox) {
  const std::string latin = (FRoot / "caf\xE9.qbas").string();
  std::ofstream(latin) << "program latin\n";
  std::ofstream(FRoot / "bad.qbpav", std::ios::binary) << std::string("\0\0\0", 3);
  Launch({});
  ASSERT_TRUE(WaitForLog(1));
  auto second = [this](const std::vector<std::string>& args) {
    const qb::test::TToolRun run = RunBytes(args);
    EXPECT_EQ(run.Output, "") << "a second start shows nothing";
    return run.Code;
  };
  EXPECT_EQ(second({latin}), 0);
  ASSERT_TRUE(WaitForLog(3));
  EXPECT_EQ(RawLog().mid(1), (QList<QByteArray>{QByteArray::fromStdString("open " + latin), "restore"}));
  // The project cannot be read: the running IDE shows why and waits for the
  // user. Each start meanwhile ends by itself, and no second IDE starts.
  EXPECT_EQ(second({(FRoot / "bad.qbpav").string()}), 0);
  ASSERT_TRUE(WaitForLog(4));
  EXPECT_EQ(Log().last(), "open " + Path("bad.qbpav"));
  EXPECT_EQ(second({(FRoot / "one.qbas").string()}), 0);
  EXPECT_EQ(second({}), 0);
  EXPECT_EQ(Log().count("started"), 1);
  EXPECT_FALSE(Log().contains("open " + Path("one.qbas")));
}

TEST_F(InstanceTest, WithoutARunningInstanceOrRuntimeFolderTheStartRunsOnItsOwn) {
  QProcess* b = Launch({Path("two.qbas")});
  ASSERT_TRUE(WaitForLog(2));
  EXPECT_EQ(Log(), (QStringList{"open " + Path("two.qbas"), "started"}));
  b->kill();
  b->waitForFinished(5000);
  QFile::remove(Path("log"));
  QProcess* c = Launch({}, false);
  ASSERT_TRUE(WaitForLog(1));
  c->kill();
  c->waitForFinished(5000);
  QString err = QString::fromLocal8Bit(c->readAllStandardError());
  EXPECT_EQ(err.count("XDG_RUNTIME_DIR is not set"), 1) << err.toStdString();
}

// The running IDE opens what a second start handed over once the box it
// shows is gone: the second start (a real one) has ended long before. When
// the user exits right after the box (before the IDE got round to it), the
// file is opened before the exit's questions: nothing taken is lost.
class AFileHandedOverWhileABoxIsShown : public InstanceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AFileHandedOverWhileABoxIsShown, OpensWhenTheBoxClosesOrBeforeTheExit) {
  const bool exitAtOnce = GetParam();
  std::unique_ptr<TServed> served = Serve();
  TfrmMain& main = *served->Main;
  const QStringList& opened = served->Opened;
  platform::TSingleInstanceServer& server = served->Server;
  platform::THandOverQueue& queue = *served->Queue;
  QDialog box(&main);
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  QProcess* second = Launch({Path("one.qbas")});
  for (int i = 0; i < kPatience / 20 && second->state() != QProcess::NotRunning; ++i) QTest::qWait(20);
  ASSERT_EQ(second->state(), QProcess::NotRunning);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(queue.Pending(), 2);
  EXPECT_EQ(main.FindEditorByFileName(Path("one.qbas")), nullptr);
  box.close();
  if (exitAtOnce) {
    // No event is processed between the box and the exit.
    EXPECT_TRUE(main.close());
    EXPECT_EQ(opened, QStringList{Path("one.qbas")});
    EXPECT_EQ(queue.Pending(), 0);
    StopServingInstance(server, queue);
    return;
  }
  for (int i = 0; i < kPatience / 20 && queue.Pending() > 0; ++i) QTest::qWait(20);
  EXPECT_NE(main.FindEditorByFileName(Path("one.qbas")), nullptr);
  main.close();
}

INSTANTIATE_TEST_SUITE_P(Exit, AFileHandedOverWhileABoxIsShown, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ExitRightAfterTheBox" : "TheBoxCloses");
                         });

// The IDE asks its exit questions ("Save File" of a changed page) when a
// second start comes with a file: the start is told to wait, not that the
// file was taken. No ends the IDE; the waiting start then runs as the IDE
// and opens the file. Cancel keeps the IDE, which then takes the file, and
// the start ends.
class AHandOverDuringTheExitQuestion : public InstanceTest, public ::testing::WithParamInterface<bool> {};

// The scripted answers, with a step run when a question comes.
class TAnsweringDialogs : public TScriptedDialogs {
 public:
  std::function<void(const TTaskQuestion&)> OnAsk;
  TTaskAnswer Ask(const TTaskQuestion& question) override {
    if (OnAsk) OnAsk(question);
    return TScriptedDialogs::Ask(question);
  }
};

TEST_P(AHandOverDuringTheExitQuestion, IsCarriedOutByTheIdeThatRunsAfterIt) {
  const bool keep = GetParam();
  TAnsweringDialogs dialogs;
  std::unique_ptr<TfrmMain> main = MainWindow(dialogs);
  auto server = std::make_unique<platform::TSingleInstanceServer>();
  ASSERT_TRUE(server->Listen(Socket()));
  platform::THandOverQueue queue(*server);
  ServeInstance(*main, *server, queue);
  // Each start told to wait is counted.
  int waiting = 0;
  server->Closing = [&, closing = server->Closing] {
    const bool c = closing();
    waiting += c;
    return c;
  };
  ASSERT_EQ(main->OpenFile(Path("one.qbas")), 0);
  editor::TfrmEditor* page = main->FindEditorByFileName(Path("one.qbas"));
  ASSERT_NE(page, nullptr);
  page->SrcEditor->SetModified(true);
  QProcess* second = nullptr;
  // A start that was not told to wait runs as the IDE itself (its log says
  // "started"): no wait below goes on for it.
  const auto ranAlone = [this] { return Log().contains("started"); };
  dialogs.OnAsk = [&](const TTaskQuestion& q) {
    if (q.Instruction != "Save File" || second) return;
    second = Launch({Path("two.qbas")});
    for (int i = 0; i < kPatience / 20 && waiting == 0 && second->state() != QProcess::NotRunning && !ranAlone(); ++i)
      QTest::qWait(20);
    EXPECT_GT(waiting, 0) << "the start was not told to wait";
    EXPECT_EQ(second->state(), QProcess::Running);
  };
  dialogs.Answer(keep ? idCancel : idNo);
  EXPECT_EQ(main->close(), !keep);
  ASSERT_NE(second, nullptr);
  if (keep) {
    // The start asks again and is taken (this IDE answers from its event
    // loop); the file opens here.
    for (int i = 0; i < kPatience / 20 && second->state() != QProcess::NotRunning && !ranAlone(); ++i)
      QTest::qWait(20);
    ASSERT_EQ(second->state(), QProcess::NotRunning);
    EXPECT_EQ(second->exitCode(), 0);
    for (int i = 0; i < kPatience / 20 && !main->FindEditorByFileName(Path("two.qbas")); ++i) QTest::qWait(20);
    EXPECT_NE(main->FindEditorByFileName(Path("two.qbas")), nullptr);
    EXPECT_FALSE(Log().contains("started"));
    main->FindEditorByFileName(Path("one.qbas"))->SrcEditor->SetModified(false);
    EXPECT_TRUE(main->close());
    return;
  }
  // The IDE ends: its socket goes with it, and the waiting start runs as the
  // IDE and opens the file.
  StopServingInstance(*server, queue);
  main.reset();
  server.reset();
  ASSERT_TRUE(WaitForLog(2));
  EXPECT_EQ(Log(), (QStringList{"open " + Path("two.qbas"), "started"}));
  EXPECT_EQ(second->state(), QProcess::Running);
  EXPECT_NE(QString::fromLocal8Bit(second->readAllStandardError()).indexOf("waits for it to end"), -1);
}

INSTANTIATE_TEST_SUITE_P(Answers, AHandOverDuringTheExitQuestion, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "CancelKeepsTheIde" : "NoEndsTheIde");
                         });

// A hand-over opens its names as a first start does: what can be opened is,
// in order, and one box says which names opened nothing and why.
TEST_F(InstanceTest, AHandOverSaysWhichNamesOpenedNothing) {
  std::unique_ptr<TServed> served = Serve();
  const TScriptedDialogs& dialogs = served->Dialogs;
  platform::THandOverQueue& queue = *served->Queue;
  fs::create_directories(FRoot / "afolder");
  QProcess* second = Launch({Path("missing.qbpav"), Path("one.qbas"), Path("afolder"), Path("two.qbas")});
  for (int i = 0; i < kPatience / 20 && second->state() != QProcess::NotRunning; ++i) QTest::qWait(20);
  ASSERT_EQ(second->state(), QProcess::NotRunning);
  EXPECT_EQ(second->exitCode(), 0);
  for (int i = 0; i < kPatience / 20 && queue.Pending() > 0; ++i) QTest::qWait(20);
  EXPECT_EQ(served->Opened, (QStringList{Path("one.qbas"), Path("two.qbas")}));
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  const QString said = dialogs.Shown()[0].Instruction + dialogs.Shown()[0].Content;
  EXPECT_TRUE(said.contains("missing.qbpav") && said.contains("does not exist")) << said.toStdString();
  EXPECT_TRUE(said.contains("afolder") && said.contains("folder")) << said.toStdString();
  StopServingInstance(served->Server, queue);
  served->Main->close();
}

// A "\" is a letter of a name: "back\slash.qbas" given at the first start
// and handed over by a second one opens that file, as it is, never
// "back/slash.qbas" beside it.
TEST_F(InstanceTest, ANameWithABackslashIsTakenAsItIsAtEveryStart) {
  fs::create_directories(FRoot / "back");
  std::ofstream(FRoot / "back\\slash.qbas") << "program exact\n";
  std::ofstream(FRoot / "back" / "slash.qbas") << "program decoy\n";
  const QString exact = Path("back\\slash.qbas");
  Launch({exact, Path("back/../back\\slash.qbas")});
  ASSERT_TRUE(WaitForLog(3));
  EXPECT_EQ(Log(), (QStringList{"open " + exact, "open " + exact, "started"}));
  EXPECT_EQ(Run({exact}), 0);
  ASSERT_TRUE(WaitForLog(4));
  EXPECT_EQ(Log()[3], "open " + exact);
}

}  // namespace
}  // namespace test_instance
}  // namespace qb::ide

namespace qb::platform {
namespace test_instance {
namespace {

TEST(HandOverPayload, ArgumentsFollowedByNulAndOneMore) {
  QByteArray data = EncodeArgumentList({"/tmp/a b.qbas", "/tmp/c.qbas"});
  EXPECT_EQ(data, QByteArray("/tmp/a b.qbas\0/tmp/c.qbas\0\0", 27));
  EXPECT_EQ(ArgumentList(data), (QStringList{"/tmp/a b.qbas", "/tmp/c.qbas"}));
  EXPECT_EQ(EncodeArgumentList({}), QByteArray(1, '\0'));
  EXPECT_TRUE(ArgumentList(EncodeArgumentList({})).isEmpty());
  // A last name without its NUL counts; nothing after the empty name does.
  EXPECT_EQ(ArgumentList(QByteArray("a\0no end", 8)), (QStringList{"a", "no end"}));
  EXPECT_EQ(ArgumentList(QByteArray("a\0\0b\0", 6)), QStringList{"a"});
  QByteArray request = EncodeRequest(kMsgCopyData, kHandOverTag, data);
  ASSERT_EQ(request.size(), 12 + data.size());
  EXPECT_EQ(request.left(12), QByteArray("\x4A\0\0\0\xAB\x1D\x1F\xDE\x1B\0\0\0", 12));
}

}  // namespace
}  // namespace test_instance
}  // namespace qb::platform
