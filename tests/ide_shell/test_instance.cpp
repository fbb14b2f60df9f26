// Two real quorIDE processes on the offscreen platform: the second start
// hands its files to the first one and ends; the first one takes only the
// first file, comes to the front, and shrugs off garbage and oversized
// requests; a socket file left by a crashed instance does not stop a new
// start. The stand-in of the file open writes each call to a log file.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qt/single_instance.h"
#include "devkit/scratch.h"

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

  // Two files: only the first is opened, then A comes to the front.
  EXPECT_EQ(Run({Path("one.qbas"), Path("two.qbas")}), 0);
  ASSERT_TRUE(WaitForLog(3));
  EXPECT_EQ(Log(), (QStringList{"started", "open " + Path("one.qbas"), "restore"}));
  // No files: only to the front.
  EXPECT_EQ(Run({}), 0);
  ASSERT_TRUE(WaitForLog(4));
  EXPECT_EQ(Log().last(), "restore");

  // Garbage and an oversized request get no answer and change nothing.
  int32_t answer = -1;
  EXPECT_FALSE(platform::SendInstanceRequest(Socket(), "this is not a request at all", answer, 3000));
  QByteArray huge = platform::EncodeRequest(platform::kMsgCopyData, platform::kHandOverTag,
                                            QByteArray(1 << 20, 'x') + QByteArray(2, '\0'));
  EXPECT_FALSE(platform::SendInstanceRequest(Socket(), huge, answer, 3000));
  EXPECT_EQ(a->state(), QProcess::Running);
  EXPECT_EQ(Log().size(), 4);
  // A connection that sends nothing is dropped after its time is up; A
  // answers the next start meanwhile.
  QLocalSocket idle;
  idle.connectToServer(Socket());
  ASSERT_TRUE(idle.waitForConnected(kPatience));
  EXPECT_EQ(Run({Path("two.qbas")}), 0);
  ASSERT_TRUE(WaitForLog(6));
  EXPECT_EQ(Log().mid(4), (QStringList{"open " + Path("two.qbas"), "restore"}));
  EXPECT_TRUE(idle.waitForDisconnected(kPatience));

  // A crashed instance leaves its socket file; the next start takes over.
  a->kill();
  a->waitForFinished(5000);
  ASSERT_TRUE(QFile::exists(Socket()));
  QProcess* b = Launch({Path("one.qbas")});
  ASSERT_TRUE(WaitForLog(8));
  EXPECT_EQ(Log().mid(6), (QStringList{"open " + Path("one.qbas"), "started"}));
  EXPECT_EQ(b->state(), QProcess::Running);
  EXPECT_TRUE(platform::SendInstanceRequest(Socket(), platform::EncodeRequest(platform::kMsgRestore, 0, {}), answer,
                                            kPatience));
  EXPECT_EQ(answer, 1);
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

}  // namespace
}  // namespace test_instance
}  // namespace qb::ide

namespace qb::platform {
namespace test_instance {
namespace {

TEST(HandOverPayload, ArgumentsFollowedByNulAndOneMore) {
  QByteArray data = EncodeArgumentList({"/tmp/a b.qbas", "/tmp/c.qbas"});
  EXPECT_EQ(data, QByteArray("/tmp/a b.qbas\0/tmp/c.qbas\0\0", 27));
  EXPECT_EQ(FirstArgument(data), "/tmp/a b.qbas");
  EXPECT_EQ(EncodeArgumentList({}), QByteArray(1, '\0'));
  EXPECT_EQ(FirstArgument(QByteArray("no end")), "no end");
  QByteArray request = EncodeRequest(kMsgCopyData, kHandOverTag, data);
  ASSERT_EQ(request.size(), 12 + data.size());
  EXPECT_EQ(request.left(12), QByteArray("\x4A\0\0\0\xAB\x1D\x1F\xDE\x1B\0\0\0", 12));
}

}  // namespace
}  // namespace test_instance
}  // namespace qb::platform
