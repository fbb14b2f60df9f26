// The real quorIDE on the offscreen platform, given names on its command
// line: each is taken byte for byte, made absolute against the folder it was
// started in, at the first start and when a second start hands it over; a
// "\" is a letter of a name, so "back\slash.qbas" opens that file, never
// "back/slash.qbas" beside it. The stand-in of the file open writes each
// call to a log file.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "devkit/scratch.h"

namespace qb::ide {
namespace test_command_line {
namespace {

namespace fs = std::filesystem;

class CommandLineTest : public ::testing::Test {
 protected:
  // Each wait ends with the event it waits for; its bound only stops a test
  // that would hang (a sanitizer build starting on a loaded machine).
  static constexpr int kPatience = 180000;  // ms

  void SetUp() override {
    FRoot = test::ScratchFolder("cmdline");
    fs::create_directories(FRoot / "rt");
    fs::permissions(FRoot / "rt", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(FRoot / "cfg");
    fs::create_directories(FRoot / "back");
    std::ofstream(FRoot / "back\\slash.qbas") << "module exact\n";
    std::ofstream(FRoot / "back" / "slash.qbas") << "module decoy\n";
  }
  void TearDown() override {
    for (auto& p : FProcesses)
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
  }
  QString Path(const std::string& name) const { return QString::fromStdString((FRoot / name).string()); }

  // A start in the scratch folder with these arguments.
  QProcess* Launch(const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QB_IDE_CONFIG_DIR", Path("cfg"));
    env.insert("QB_IDE_OPENFILE_LOG", Path("log"));
    env.insert("XDG_RUNTIME_DIR", Path("rt"));
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(QString::fromStdString(FRoot.string()));
    p->setProgram(QString(QB_COMPILER_DIR) + "/quorIDE");
    p->setArguments(args);
    p->start();
    EXPECT_TRUE(p->waitForStarted(kPatience));
    FProcesses.push_back(std::move(p));
    return FProcesses.back().get();
  }
  QStringList Log() const {
    QFile f(Path("log"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  bool WaitForLog(int count) {
    for (int i = 0; i < kPatience / 50 && Log().size() < count; ++i) QTest::qWait(50);
    return Log().size() >= count;
  }

  fs::path FRoot;
  std::vector<std::unique_ptr<QProcess>> FProcesses;
};

TEST_F(CommandLineTest, ANameWithABackslashIsTakenAsItIsAtEveryStart) {
  Launch({"back\\slash.qbas", "./back/../back\\slash.qbas"});
  ASSERT_TRUE(WaitForLog(3));
  EXPECT_EQ(Log(), (QStringList{"open " + Path("back\\slash.qbas"), "open " + Path("back\\slash.qbas"), "started"}));
  // A second start hands the name over as it is.
  QProcess* second = Launch({"back\\slash.qbas"});
  ASSERT_TRUE(second->waitForFinished(kPatience));
  EXPECT_EQ(second->exitCode(), 0);
  ASSERT_TRUE(WaitForLog(4));
  EXPECT_EQ(Log()[3], "open " + Path("back\\slash.qbas"));
}

}  // namespace
}  // namespace test_command_line
}  // namespace qb::ide
